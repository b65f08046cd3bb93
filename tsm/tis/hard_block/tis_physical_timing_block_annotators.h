// The annotator classes of the block types whose timing needs rules of its own beyond the base
// annotator, and the table that picks the class of a netlist type.  Each derives from
// TIS_PHYSICAL_TIMING_ANNOTATOR (the PHY clock trees through the uncertainty they share) and keeps
// no state between blocks.
#pragma once

#include "tis_physical_timing_annotator.h"

class CGA_INTERFACE;
class DEV_DEVICE;

// A new annotator of the class that the netlist type names (the base class for every type
// without a class of its own).  `device` is the current device, which the fractional PLL
// annotator of type 103 keeps.
TIS_PHYSICAL_TIMING_ANNOTATOR* tis_create_block_annotator(int netlist_type, B2T_GENERIC_ATOM_TRANSLATOR* translator,
                                                          TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
                                                          bool prefit_enabled, const DEV_DEVICE* device);

// LUTRAM slice of a logic array block (netlist type 65): arcs from the slice's internal
// outputs and clocks to its local outputs are not mapped.
class TIS_WV_LUTRAM_LA_MLAB_PHYSICAL_TIMING_ANNOTATOR : public TIS_PHYSICAL_TIMING_ANNOTATOR
{
public:
    TIS_WV_LUTRAM_LA_MLAB_PHYSICAL_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
        bool prefit_enabled);    bool map_physical_arcs(BCM_TIMING_NETLIST* netlist, const B2T_PORT_MAP_DATA& port_map,
                           const std::vector<BCM_TIMING_ARC>& arcs, std::vector<TIS_INPUT_ARC>& input_arcs,
                           std::vector<TIS_P2P_ARC>& p2p_arcs, std::vector<TIS_RE_ARC>& re_arcs,
                           std::vector<BCM_TIMING_ARC>& unmapped) override;
};

// Logic array blocks (netlist types 68, 69, 130, 131, 155, 156): clock-enable arcs into the
// register, the hold adder of self-feeding registers, the jitter of locally routed clocks and
// the check that the block's arcs exist.
class LAB_TIMING_ANNOTATOR : public TIS_PHYSICAL_TIMING_ANNOTATOR
{
public:
    LAB_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
        bool prefit_enabled);
    void annotate_atom_delay_hacks(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE& table) override;
    void validate_block_delays(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE& table) override;
    bool process_unknown_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                              const B2T_PORT_MAP_DATA& port_map, const std::vector<BCM_TIMING_ARC>& unmapped,
                              TIS_CELL_ARC_TABLE& table) override;
    bool post_process_cell_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                                const B2T_PORT_MAP_DATA& port_map, const std::vector<TIS_P2P_ARC>& p2p_arcs,
                                TIS_CELL_ARC_TABLE& table) override;

    // A register whose clock comes from another atom than a clock buffer.
    static bool tis_lab_ff_has_local_routed_clock(const CDB_ATOM_NODE* atom);
    // Widens the register's clock-to-register arcs by the family's jitter (minimum delays
    // clamped at 0 where the jitter made them negative).
    static void tis_lab_add_local_routed_clock_jitter(const CDB_ATOM_NODE* atom, TIS_CELL_ARC_TABLE& table);
    // An atom that drives an atom one or two sub-locations above it at its own X and Y.
    bool tis_lab_has_adjacent_fanout(const CDB_ATOM_NODE* atom) const;
};

// The clock uncertainty that the four PHY clock tree classes share: +-20 ps on every used
// input of usage 71 (adder type 3) and on every connected output of usage 22.
class TIS_PHYCLK_TIMING_ANNOTATOR : public TIS_PHYSICAL_TIMING_ANNOTATOR
{
public:
    using TIS_PHYSICAL_TIMING_ANNOTATOR::TIS_PHYSICAL_TIMING_ANNOTATOR;
    void annotate_clock_uncertainty(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE& table) override;
};

// PHY clock tree (netlist type 80): every arc takes its rising-to-rising delays for all edges.
class PC_Z1441_PHYCLK_T_TIMING_ANNOTATOR : public TIS_PHYCLK_TIMING_ANNOTATOR
{
public:
    PC_Z1441_PHYCLK_T_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
        bool prefit_enabled);    void modify_physical_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                              const B2T_PORT_MAP_DATA& port_map, std::vector<BCM_TIMING_ARC>& arcs) override;
};

// PHY clock tree (netlist type 81).
class PC_Z1454_PHYCLK_T_TIMING_ANNOTATOR : public TIS_PHYCLK_TIMING_ANNOTATOR
{
public:
    PC_Z1454_PHYCLK_T_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
        bool prefit_enabled);
};

// PHY clock tree (netlist type 82).
class PC_Z1453_PHYCLK_T_TIMING_ANNOTATOR : public TIS_PHYCLK_TIMING_ANNOTATOR
{
public:
    PC_Z1453_PHYCLK_T_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
        bool prefit_enabled);
};

// The I/O register ring (netlist types 83, 84, 86, 88, 90, 110, 112): each class puts the delay of
// its block's clock, enable and reset generators, recognised by the name of one physical port of
// an arc, in front of fixed cell arcs of the arc's atom (tis_physical_timing_wv_ir_rules.h).  The
// clock generator and the input delay chains scale the delays they derive with the timing
// model's on-die-variation and end-of-life factor.

// I/O input register (netlist type 83).
class WV_IR_IREG_ANNOTATOR : public TIS_PHYSICAL_TIMING_ANNOTATOR
{
public:
    WV_IR_IREG_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
        bool prefit_enabled);    // +-20 ps on the used read clocks (usage 3206) of the block's read-FIFO atoms (type 214).
    void annotate_clock_uncertainty(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE& table) override;
    bool post_process_cell_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                                const B2T_PORT_MAP_DATA& port_map, const std::vector<TIS_P2P_ARC>& p2p_arcs,
                                TIS_CELL_ARC_TABLE& table) override;
};

// I/O output register (netlist type 84).
class WV_IR_OREG_ANNOTATOR : public TIS_PHYSICAL_TIMING_ANNOTATOR
{
public:
    WV_IR_OREG_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
        bool prefit_enabled);    bool post_process_cell_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                                const B2T_PORT_MAP_DATA& port_map, const std::vector<TIS_P2P_ARC>& p2p_arcs,
                                TIS_CELL_ARC_TABLE& table) override;
};

// I/O clock generator (netlist type 86).
class WV_IR_CLK_GEN_ANNOTATOR : public TIS_PHYSICAL_TIMING_ANNOTATOR
{
public:
    WV_IR_CLK_GEN_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
        bool prefit_enabled);    bool post_process_cell_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                                const B2T_PORT_MAP_DATA& port_map, const std::vector<TIS_P2P_ARC>& p2p_arcs,
                                TIS_CELL_ARC_TABLE& table) override;
};

// I/O input delay chains (netlist type 88).
class WV_IR_IN_DLY_CHNS_ANNOTATOR : public TIS_PHYSICAL_TIMING_ANNOTATOR
{
public:
    WV_IR_IN_DLY_CHNS_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
        bool prefit_enabled);    bool post_process_cell_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                                const B2T_PORT_MAP_DATA& port_map, const std::vector<TIS_P2P_ARC>& p2p_arcs,
                                TIS_CELL_ARC_TABLE& table) override;
};

// DQS clock generator (netlist type 90).
class WV_IR_DQS_CLK_GEN_ANNOTATOR : public TIS_PHYSICAL_TIMING_ANNOTATOR
{
public:
    WV_IR_DQS_CLK_GEN_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
        bool prefit_enabled);    bool post_process_cell_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                                const B2T_PORT_MAP_DATA& port_map, const std::vector<TIS_P2P_ARC>& p2p_arcs,
                                TIS_CELL_ARC_TABLE& table) override;
};

// PLL output counter (netlist type 98): registers a copy of the model's counter node per atom.
class PL_CCNT_TIMING_ANNOTATOR : public TIS_PHYSICAL_TIMING_ANNOTATOR
{
public:
    PL_CCNT_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
        bool prefit_enabled);    void annotate_atom_delay_hacks(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE& table) override;
};

// PLL reference clock switch (netlist type 99): +-50 ps on the arcs into the switchover output.
class PL_CLKIN_SW_TIMING_ANNOTATOR : public TIS_PHYSICAL_TIMING_ANNOTATOR
{
public:
    PL_CLKIN_SW_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
        bool prefit_enabled);    void annotate_atom_delay_hacks(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE& table) override;
};

// PLL external clock output (netlist type 102): +-75 ps on the arcs into the external-clock output.
class PL_EXTCLK_TIMING_ANNOTATOR : public TIS_PHYSICAL_TIMING_ANNOTATOR
{
public:
    PL_EXTCLK_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
        bool prefit_enabled);    void annotate_atom_delay_hacks(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE& table) override;
};

// Fractional PLL (netlist type 103): jitter on its reference inputs, a timing node per atom, and
// reference-to-output arcs through its internal points.
class PL_FPLL_TIMING_ANNOTATOR : public TIS_PHYSICAL_TIMING_ANNOTATOR
{
public:
    // `device` (the current device, not owned) must not be null.
    PL_FPLL_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
        bool prefit_enabled, const DEV_DEVICE* device);
    void annotate_clock_uncertainty(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE& table) override;
    void annotate_atom_delay_hacks(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE& table) override;
    // The reference jitter in picoseconds of M divider m at VCO period fvco (ps), before the
    // location and mode additions.
    static int reference_jitter(int m, int fvco);

private:
    const DEV_DEVICE* m_device;
};

// Fractional PLL blocks (netlist types 104, 105, 106): the PLL's compensated reference-to-output
// delay and its correlation adjustment, the delay chains of the output counters and the LVDS
// output, the external-clock output's widening, and the reference-input jitter.  Arcs without
// logical equivalent are dropped.
class JV_FFPLL_TIMING_ANNOTATOR : public TIS_PHYSICAL_TIMING_ANNOTATOR
{
public:
    enum FEEDBACK_MODE
    {
        DIRECT_FEEDBACK,
        NORMAL,
        ZERO_DELAY_BUFFER,
        LVDS
    };

    JV_FFPLL_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
        bool prefit_enabled);
    void annotate_clock_uncertainty(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE& table) override;
    void annotate_atom_delay_hacks(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE& table) override;
    bool process_unknown_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                              const B2T_PORT_MAP_DATA& port_map, const std::vector<BCM_TIMING_ARC>& unmapped,
                              TIS_CELL_ARC_TABLE& table) override;

    // The reference-to-output arcs of the PLL from its feedback compensation, and the PLL's
    // timing node.
    void annotate_fractional_pll_atom_delay_hacks(const CDB_ATOM_NODE* atom, TIS_CELL_ARC_TABLE& table,
                                                  const CGA_INTERFACE* iface);
    void hack_correlation_fpll(const CDB_ATOM_NODE* atom, TIS_CELL_ARC_TABLE& table, const CGA_INTERFACE* iface);
    void annotate_lvds_output_atom_delay_hacks(const CDB_ATOM_NODE* atom, TIS_CELL_ARC_TABLE& table,
                                               const CGA_INTERFACE* iface);
    void hack_jv_zv_lvds_output(const CDB_ATOM_NODE* atom, TIS_CELL_ARC_TABLE& table, const CGA_INTERFACE* iface);
    void annotate_ccnt_output_atom_delay_hacks(const CDB_ATOM_NODE* atom, TIS_CELL_ARC_TABLE& table,
                                               const CGA_INTERFACE* iface);
    void hack_uncertainty_extclk(const CDB_ATOM_NODE* atom, TIS_CELL_ARC_TABLE& table);
    static FEEDBACK_MODE get_fractional_pll_mode(const CDB_ATOM_NODE* atom, const CGA_INTERFACE* iface);
    // The reference jitter in picoseconds of M divider m at VCO period fvco (ps) in a device
    // family, before the location and mode adders.
    static int reference_jitter(int family, int m, int fvco);
};

// PHY clock tree (netlist type 109).
class PC_Z1440_PHYCLK_T_TIMING_ANNOTATOR : public TIS_PHYCLK_TIMING_ANNOTATOR
{
public:
    PC_Z1440_PHYCLK_T_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
        bool prefit_enabled);
};

// DQS top block (netlist type 110).
class WV_IR_DQS_TOP_X2_ANNOTATOR : public TIS_PHYSICAL_TIMING_ANNOTATOR
{
public:
    WV_IR_DQS_TOP_X2_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
        bool prefit_enabled);    bool post_process_cell_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                                const B2T_PORT_MAP_DATA& port_map, const std::vector<TIS_P2P_ARC>& p2p_arcs,
                                TIS_CELL_ARC_TABLE& table) override;
};

// Leveling top block (netlist type 112).
class WV_IR_LVL_TOP_ANNOTATOR : public TIS_PHYSICAL_TIMING_ANNOTATOR
{
public:
    WV_IR_LVL_TOP_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
        bool prefit_enabled);    bool post_process_cell_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                                const B2T_PORT_MAP_DATA& port_map, const std::vector<TIS_P2P_ARC>& p2p_arcs,
                                TIS_CELL_ARC_TABLE& table) override;
};

// DQS I/O-register block (netlist types 119, 120, 148, 149): tolerates the arcs of its source
// and destination lists, and gives its read FIFOs' clocks an uncertainty by device.
class TIS_JV_IR_IOREGDQS16_TIMING_ANNOTATOR : public TIS_PHYSICAL_TIMING_ANNOTATOR
{
public:
    TIS_JV_IR_IOREGDQS16_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
        bool prefit_enabled);    void annotate_clock_uncertainty(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE& table) override;
    bool process_unknown_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                              const B2T_PORT_MAP_DATA& port_map, const std::vector<BCM_TIMING_ARC>& unmapped,
                              TIS_CELL_ARC_TABLE& table) override;
};

// Memory PHY (netlist types 121, 150): drops every unmapped arc after tracing it.
class TIS_JV_IR_MEM_PHY_32_TIMING_ANNOTATOR : public TIS_PHYSICAL_TIMING_ANNOTATOR
{
public:
    TIS_JV_IR_MEM_PHY_32_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
        bool prefit_enabled);    bool process_unknown_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                              const B2T_PORT_MAP_DATA& port_map, const std::vector<BCM_TIMING_ARC>& unmapped,
                              TIS_CELL_ARC_TABLE& table) override;
};

// Memory block (netlist types 127, 154): tolerates the write-enable arcs of RAM modes 4 and 1
// that have no logical equivalent.
class TIS_JV_M10K_PHYSICAL_TIMING_ANNOTATOR : public TIS_PHYSICAL_TIMING_ANNOTATOR
{
public:
    TIS_JV_M10K_PHYSICAL_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
        bool prefit_enabled);    bool process_unknown_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                              const B2T_PORT_MAP_DATA& port_map, const std::vector<BCM_TIMING_ARC>& unmapped,
                              TIS_CELL_ARC_TABLE& table) override;
};

// Hard processor system interface (netlist types 145, 146): tolerates arcs into three clocks.
class TIS_JV_HS_HPS_TIMING_ANNOTATOR : public TIS_PHYSICAL_TIMING_ANNOTATOR
{
public:
    TIS_JV_HS_HPS_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
        bool prefit_enabled);    bool process_unknown_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                              const B2T_PORT_MAP_DATA& port_map, const std::vector<BCM_TIMING_ARC>& unmapped,
                              TIS_CELL_ARC_TABLE& table) override;
};
