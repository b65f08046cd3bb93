// The annotators of memory blocks, DQS I/O registers, the hard processor interface, the memory
// PHY, LUTRAM slices and PHY clock trees: which unmapped arcs they tolerate, which arcs they do
// not map, and the clock uncertainties they add.
#include <algorithm>
#include <cstring>
#include <string>

#include "cdb_atom_netlist.h"
#include "cfg.h"
#include "cut_block_util.h"
#include "dev_device.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_physical_timing_api.h"
#include "tis_physical_timing_block_annotators.h"

namespace
{
// The name lists below are transcribed from the block types' rule tables by a script; names
// match anywhere in a physical port's name, whole and with case.
const char* const DQS_TOLERATED_SOURCES[] = {
    "/x1/xir_oreg/fake_oreg_hrate_clk",
    "/x1/xir_oreg/fake_oreg_frate_clk",
    "/x1/xir_ereg/fake_ereg_hrate_clk",
    "/x1/xir_ereg/fake_ereg_frate_clk",
    "/x0/x0/x5/xir_oct_reg/xir_oct/fake_oct_hr_clk",
    "/x0/x0/x5/xir_oct_reg/xir_oct/fake_oct_fr_clk",
    "/x0/x0/x5/xir_fifo_ctrl/fake_seq_hr_clk",
    "/x0/x0/x5/xir_fifo_ctrl/fake_clk_out1",
    "/x0/x0/x5/xir_dqs_path/xir_pstamble_reg/fake_hr_clk",
    "/x0/x0/x5/xir_dqs_path/xir_pstamble_reg/fake_clk_out1",
    "ir_ioregdqs16/sclr_",
    "ir_ioregdqs16/aclr_",
    "ir_ioregdqs16/aclr_fifoctrl",
    "ir_ioregdqs16/aclr_pstamble",
    "ir_ioregdqs16_h/sclr_",
    "ir_ioregdqs16_h/aclr_",
    "ir_ioregdqs16_h/aclr_fifoctrl",
    "ir_ioregdqs16_h/aclr_pstamble",
    "ir_ioregdqs16_z5/sclr_",
    "ir_ioregdqs16_z5/aclr_",
    "ir_ioregdqs16_z5/aclr_fifoctrl",
    "ir_ioregdqs16_z5/aclr_pstamble",
    "ir_ioregdqs16_h_z5/sclr_",
    "ir_ioregdqs16_h_z5/aclr_",
    "ir_ioregdqs16_h_z5/aclr_fifoctrl",
    "ir_ioregdqs16_h_z5/aclr_pstamble",
    "/x0/x0/fake_net212",
    "/x0/x0/x3/postamble_dff",
    "/x0/x0/x3/pos_postamble_dff",
    "ir_ioregdqs16/fake_connectivity_in",
    "ir_ioregdqs16_h/fake_connectivity_in",
    "ir_ioregdqs16_z5/fake_connectivity_in",
    "ir_ioregdqs16_h_z5/fake_connectivity_in",
    "/x0/x0/x5/xir_dqs_path/xir_pstamble_reg/output_dff_0",
    "/x0/x0/x5/xir_dqs_path/xir_pstamble_reg/output_dff_1",
    "/x0/x0/x5/xir_dqs_path/xir_pstamble_reg/vfifo_dc_out_dff",
    "/x0/x0/x5/xir_dqs_path/xir_pstamble_reg/vfifo_rfifo_out_dff",
    "/x0/x0/x5/xir_fifo_ctrl/out_rden_dff",
    "ir_ioregdqs16/iopclk0_a",
    "ir_ioregdqs16/dqs_clk_out1",
    "ir_ioregdqs16/phyct_short_in_clk_6",
    "ir_ioregdqs16_h/iopclk0_a",
    "ir_ioregdqs16_h/dqs_clk_out1",
    "ir_ioregdqs16_h/phyct_short_in_clk_6",
    "ir_ioregdqs16_z5/iopclk0_a",
    "ir_ioregdqs16_z5/dqs_clk_out1",
    "ir_ioregdqs16_z5/phyct_short_in_clk_6",
    "ir_ioregdqs16_h_z5/iopclk0_a",
    "ir_ioregdqs16_h_z5/dqs_clk_out1",
    "ir_ioregdqs16_h_z5/phyct_short_in_clk_6",
};
// A match in this list is enough by itself, whatever the arc's source; the same holds for a match
// in the source list.
const char* const DQS_TOLERATED_DESTINATIONS[] = {
    "/x1/xir_oreg/low_dff",
    "/x1/xir_oreg/high_dff",
    "/x1/xir_oreg/2x_ff",
    "/x1/xir_ereg/pos_ff",
    "/x1/xir_ereg/neg_ff",
    "/x1/xir_ereg/2x_ff",
    "/x0/x0/x5/xir_oct_reg/xir_oct/pos_ff",
    "/x0/x0/x5/xir_oct_reg/xir_oct/neg_ff",
    "/x0/x0/x5/xir_oct_reg/xir_oct/2x_ff",
    "/x1/xir_ireg/read_address_dff",
    "/x0/x0/x5/oct_lfifo",
    "/x0/x0/x5/xir_fifo_ctrl/in_read_en_dff",
    "/x0/x0/x5/xir_dqs_path/xir_pstamble_reg/qvld_in_dff",
    "/x0/x0/x5/xir_dqs_path/xir_pstamble_reg/input_dff",
    "/x0/x0/x5/xir_dqs_path/xir_pstamble_reg/neg_input_dff",
    "ir_ioregdqs16/fake_connectivity_out",
    "ir_ioregdqs16_h/fake_connectivity_out",
    "ir_ioregdqs16_z5/fake_connectivity_out",
    "ir_ioregdqs16_h_z5/fake_connectivity_out",
};
// These count only together with the write-enable source and a suitable RAM mode. Because the
// match is by substring, "mm_m10k/douta_1" also covers "mm_m10k/douta_10" to "mm_m10k/douta_19",
// so the order of the entries does not matter.
const char* const M10K_TOLERATED_DESTINATIONS[] = {
    "mm_m10k/douta_0",
    "mm_m10k/douta_1",
    "mm_m10k/douta_2",
    "mm_m10k/douta_3",
    "mm_m10k/douta_4",
    "mm_m10k/douta_5",
    "mm_m10k/douta_6",
    "mm_m10k/douta_7",
    "mm_m10k/douta_8",
    "mm_m10k/douta_9",
    "mm_m10k/douta_10",
    "mm_m10k/douta_11",
    "mm_m10k/douta_12",
    "mm_m10k/douta_13",
    "mm_m10k/douta_14",
    "mm_m10k/douta_15",
    "mm_m10k/douta_16",
    "mm_m10k/douta_17",
    "mm_m10k/douta_18",
    "mm_m10k/douta_19",
    "mm_m10k/xcore_mux/xcore/xdioa_x0_xdout_xff_",
    "mm_m10k/xcore_mux/xcore/xdioa_x1_xdout_xff_",
    "mm_m10k/xcore_mux/xcore/xdioa_x2_xdout_xff_",
    "mm_m10k/xcore_mux/xcore/xdioa_x3_xdout_xff_",
    "mm_m10k/xcore_mux/xcore/xdioa_x4_xdout_xff_",
    "mm_m10k/xcore_mux/xcore/xdioa_x5_xdout_xff_",
    "mm_m10k/xcore_mux/xcore/xdioa_x6_xdout_xff_",
    "mm_m10k/xcore_mux/xcore/xdioa_x7_xdout_xff_",
    "mm_m10k/xcore_mux/xcore/xdioa_x8_xdout_xff_",
    "mm_m10k/xcore_mux/xcore/xdioa_x9_xdout_xff_",
    "mm_m10k/xcore_mux/xcore/xdioa_x10_xdout_xff_",
    "mm_m10k/xcore_mux/xcore/xdioa_x11_xdout_xff_",
    "mm_m10k/xcore_mux/xcore/xdioa_x12_xdout_xff_",
    "mm_m10k/xcore_mux/xcore/xdioa_x13_xdout_xff_",
    "mm_m10k/xcore_mux/xcore/xdioa_x14_xdout_xff_",
    "mm_m10k/xcore_mux/xcore/xdioa_x15_xdout_xff_",
    "mm_m10k/xcore_mux/xcore/xdioa_x16_xdout_xff_",
    "mm_m10k/xcore_mux/xcore/xdioa_x17_xdout_xff_",
    "mm_m10k/xcore_mux/xcore/xdioa_x18_xdout_xff_",
    "mm_m10k/xcore_mux/xcore/xdioa_x19_xdout_xff_",
};
// Destination half of the LUTRAM skip rule; an arc is left out only if its source also matches
// LUTRAM_SKIPPED_SOURCES.
const char* const LUTRAM_LOCAL_OUTPUTS[] = {
    "nleout",
    "nlocalout",
};
// Source half of the same rule. An arc from one of these sources to another destination is still
// mapped.
const char* const LUTRAM_SKIPPED_SOURCES[] = {
    "leimoute0",
    "leimoutf0",
    "leimouta",
    "leimoutb",
    "leimoutdc0",
    "leimoutdc1",
    "leimoute1",
    "leimoutf1",
    "lab_clk",
    "labclka",
    "labclkb",
    "labclkc",
    "labclkd",
    "simout",
};
// Compared with the destination only. The trailing "-" is part of the text to find, so a name that
// lacks it is not tolerated.
const char* const HPS_TOLERATED_DESTINATIONS[] = {
    "hs_hps/jtag_tck_hps-",
    "hs_hps/gen_qspi_clk-",
    "hs_hps/spi_m_clk-",
};
// The one source from which an unmapped M10K arc can be tolerated.
const char* const M10K_WRITE_ENABLE_SOURCE = "mm_m10k/xcore_mux/xcore/xbotctl_xa_we_xreg_";

constexpr int PHYSICAL_TIMING_MEMORY_ANNOTATORS_PHYSICAL_ATOM_GROUP = 0;
// The two RAM modes in which the M10K annotator can tolerate an unmapped arc; any other mode makes
// each such arc a failure.
constexpr int RAM_MODE_4 = 4;
constexpr int RAM_MODE_1 = 1;
// Bit position handed to test(), not a mask. It is looked up in the flag sets for index 0 and
// index 1, and one hit suffices.
constexpr int RAM_FLAG_32 = 32;
constexpr int READ_FIFO_ATOM_TYPE = 573;  // CDB_ATOM_JEBROV_IR_FIFO_USERDES
constexpr int READ_FIFO_CLOCK_USAGE = 6908;
constexpr int PHYCLK_INPUT_USAGE = 71;
constexpr int PHYCLK_OUTPUT_USAGE = 22;
constexpr unsigned PHYSICAL_TIMING_MEMORY_ANNOTATORS_ITERM_USED = 0x40u;  // bit 6 of an input term's flags

// The array is taken by reference so that N is deduced; lists can grow without a separate length
// to maintain. Since find() locates an empty text in every name, an empty entry would make the
// whole list match everything.
template <std::size_t N>
bool contains_any(const std::string& name, const char* const (&texts)[N])
{
    return std::any_of(std::begin(texts), std::end(texts),
                       [&](const char* text) { return name.find(text) != std::string::npos; });
}

bool physical_timing_memory_annotators_is_used(const CDB_ATOM_ITERM& iterm)
{
    return (iterm.get_flags() & PHYSICAL_TIMING_MEMORY_ANNOTATORS_ITERM_USED) != 0;
}
}  // namespace

TIS_JV_M10K_PHYSICAL_TIMING_ANNOTATOR::TIS_JV_M10K_PHYSICAL_TIMING_ANNOTATOR(
    B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
    bool prefit_enabled)
    : TIS_PHYSICAL_TIMING_ANNOTATOR(translator, api, debug, use_dmfs, prefit_enabled)
{
}

// Tolerates an unmapped arc only if three things hold: its source leads to an atom in a suitable
// RAM mode, the source is the write-enable register, and the destination is in the M10K list. The
// loop does not stop at the first failure, so all refused arcs are reported before the netlist is
// refused and false is returned.
bool TIS_JV_M10K_PHYSICAL_TIMING_ANNOTATOR::process_unknown_arcs(BCM_TIMING_NETLIST* netlist,
                                                                 const TIS_ATOM_LOOKUP& atom_lookup,
                                                                 const B2T_PORT_MAP_DATA& port_map,
                                                                 const std::vector<BCM_TIMING_ARC>& unmapped,
                                                                 TIS_CELL_ARC_TABLE&)
{
    // Gives the same result as an empty loop would, without setting anything up.
    if (unmapped.empty())
        return true;
    std::size_t failed = 0;
    std::vector<U2B_PORT> ports;
    for (const BCM_TIMING_ARC& arc : unmapped)
    {
        // A source without atom port names no atom to ask: such an arc is not expected.
        port_map.get_logical_ports(arc.m_source, ports, PHYSICAL_TIMING_MEMORY_ANNOTATORS_PHYSICAL_ATOM_GROUP);
        bool expected = false;
        // Only the first logical port is consulted; if a source maps to several, that one's atom
        // decides for the arc.
        if (!ports.empty())
        {
            // A port of an atom outside the block is no port of the block's: not expected.
            const CDB_ATOM_NODE* const* atom = atom_lookup.find(ports.front().get_atom_id());
            // The lookup returns a pointer to the table's entry, so null means that the atom id is
            // not in the block, and it must be tested before the entry is dereferenced below.
            if (atom == nullptr)
            {
                report_unknown_arc(arc, true);
                ++failed;
                continue;
            }
            // The conditions short-circuit: the flag sets are read only for an atom that has a
            // routing element and is in mode 4 or 1. For example, mode 4 with flag 32 set only for
            // index 1 is accepted, while mode 2 is refused whatever its flags.
            const int mode = CUT_RAM_UTIL::get_ram_mode(*atom);
            expected = (*atom)->get_routing_element() != nullptr && (mode == RAM_MODE_4 || mode == RAM_MODE_1) &&
                       (CUT_RAM_UTIL::get_ram_mode(*atom, 0).test(RAM_FLAG_32) ||
                        CUT_RAM_UTIL::get_ram_mode(*atom, 1).test(RAM_FLAG_32));
        }
        // Testing `expected` first avoids building port names for arcs that are refused anyway.
        // Source and destination must both match here, unlike in the DQS annotator, where either
        // is enough.
        if (expected && physical_port_name(arc.m_source).find(M10K_WRITE_ENABLE_SOURCE) != std::string::npos &&
            contains_any(physical_port_name(arc.m_destination), M10K_TOLERATED_DESTINATIONS))
            continue;
        report_unknown_arc(arc, true);
        ++failed;
    }
    if (failed != 0)
    {
        // The dump comes before the refusal and is made once for the whole list, not for each arc.
        // The DQS and HPS versions refuse without a dump.
        dump_netlists();
        tis_refuse_unknown_arcs(netlist, failed);
        return false;
    }
    return true;
}

TIS_JV_IR_IOREGDQS16_TIMING_ANNOTATOR::TIS_JV_IR_IOREGDQS16_TIMING_ANNOTATOR(
    B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
    bool prefit_enabled)
    : TIS_PHYSICAL_TIMING_ANNOTATOR(translator, api, debug, use_dmfs, prefit_enabled)
{
}

// Judges by port names alone, so the atom lookup and the port map are unused. An arc passes if its
// source or its destination is in the matching DQS list; the rest are reported one by one and then
// refused together. An empty list of arcs returns true.
bool TIS_JV_IR_IOREGDQS16_TIMING_ANNOTATOR::process_unknown_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP&,
                                                                 const B2T_PORT_MAP_DATA&,
                                                                 const std::vector<BCM_TIMING_ARC>& unmapped,
                                                                 TIS_CELL_ARC_TABLE&)
{
    std::size_t failed = 0;
    for (const BCM_TIMING_ARC& arc : unmapped)
    {
        // The source is tested first, and a hit there skips the destination scan.
        if (contains_any(physical_port_name(arc.m_source), DQS_TOLERATED_SOURCES) ||
            contains_any(physical_port_name(arc.m_destination), DQS_TOLERATED_DESTINATIONS))
            continue;
        report_unknown_arc(arc, false);
        ++failed;
    }
    if (failed != 0)
    {
        tis_refuse_unknown_arcs(netlist, failed);
        return false;
    }
    return true;
}

// Picks one uncertainty from the device and then applies it to the clock inputs of the block's
// read FIFO atoms. The choice comes before the loop, so an unsupported family raises the internal
// error even for a block without such an atom.
void TIS_JV_IR_IOREGDQS16_TIMING_ANNOTATOR::annotate_clock_uncertainty(const U2B_ATOM_CONTENT& atoms,
                                                                       TIS_CELL_ARC_TABLE&)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        TIS_INTERNAL_ERROR("device != NULL");
    const DEV_BASIC_INFO* basic_info = device->get_basic_info();
    if (basic_info == nullptr)
        TIS_INTERNAL_ERROR("device_basic_info != NULL");
    const int family = basic_info->get_family_enum();
    // Variants are judged by their base device, so the device numbers below need not list each
    // variant. A device without a base stands for itself.
    DEV_DEVICE_ENUM base = DEV_PART_MANAGER::get_base_device_of(basic_info->get_device_enum());
    if (base == DEV_DEVICE_INVALID)
        base = basic_info->get_device_enum();

    // The order matters: device numbers are tested before families, so device 77 gets 30 even if
    // its family is 8, which alone would give 15. A new device with a value of its own has to be
    // added ahead of the family tests.
    int uncertainty = 0;
    if (base == 251 || base == 271)
        uncertainty = 80;
    else if (base == 77)
        uncertainty = 30;
    else if (family == 8)
        uncertainty = 15;
    else if (family == 18 || family == 12)
        uncertainty = 40;
    else
        TIS_INTERNAL_ERROR("Unsupported family");

    // The block may hold atoms of other types; they are passed over and get no uncertainty from
    // this method.
    for (const CDB_ATOM_NODE* atom : atoms)
    {
        if (static_cast<int>(atom->get_atom_type()) != READ_FIFO_ATOM_TYPE)
            continue;
        // An input has to be in use and have the FIFO clock usage. The value is applied
        // symmetrically: on device 251 the four amounts are 80, 80, -80, -80.
        for (const auto& iterm : atom->get_iterms())
            if (physical_timing_memory_annotators_is_used(*iterm) && static_cast<int>(iterm->get_any_usage_as()) == READ_FIFO_CLOCK_USAGE)
                m_physical_timing_api->set_uncertainty_by_iterm(iterm.get(), static_cast<tis_delay_adder_types>(5),
                                                                uncertainty, uncertainty, -uncertainty,
                                                                -uncertainty);
    }
}

TIS_JV_HS_HPS_TIMING_ANNOTATOR::TIS_JV_HS_HPS_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator,
                                                               TIS_PHYSICAL_TIMING_API* api, bool debug,
                                                               bool use_dmfs, bool prefit_enabled)
    : TIS_PHYSICAL_TIMING_ANNOTATOR(translator, api, debug, use_dmfs, prefit_enabled)
{
}

// Only the destination decides here; the source is looked at nowhere but in the report. As in the
// DQS version, failures are collected, the netlist is refused once at the end, and an empty list
// succeeds.
bool TIS_JV_HS_HPS_TIMING_ANNOTATOR::process_unknown_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP&,
                                                          const B2T_PORT_MAP_DATA&,
                                                          const std::vector<BCM_TIMING_ARC>& unmapped,
                                                          TIS_CELL_ARC_TABLE&)
{
    std::size_t failed = 0;
    // For example, a destination containing "hs_hps/spi_m_clk-" is skipped, whereas the same name
    // without the dash is reported and counted.
    for (const BCM_TIMING_ARC& arc : unmapped)
    {
        if (contains_any(physical_port_name(arc.m_destination), HPS_TOLERATED_DESTINATIONS))
            continue;
        report_unknown_arc(arc, false);
        ++failed;
    }
    if (failed != 0)
    {
        tis_refuse_unknown_arcs(netlist, failed);
        return false;
    }
    return true;
}

TIS_JV_IR_MEM_PHY_32_TIMING_ANNOTATOR::TIS_JV_IR_MEM_PHY_32_TIMING_ANNOTATOR(
    B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
    bool prefit_enabled)
    : TIS_PHYSICAL_TIMING_ANNOTATOR(translator, api, debug, use_dmfs, prefit_enabled)
{
}

// Never refuses a netlist: unmapped arcs go to the debug output and the result is true regardless.
// The unnamed parameters are unused but needed to match the signature the other annotators share.
bool TIS_JV_IR_MEM_PHY_32_TIMING_ANNOTATOR::process_unknown_arcs(BCM_TIMING_NETLIST*, const TIS_ATOM_LOOKUP&,
                                                                 const B2T_PORT_MAP_DATA&,
                                                                 const std::vector<BCM_TIMING_ARC>& unmapped,
                                                                 TIS_CELL_ARC_TABLE&)
{
    for (const BCM_TIMING_ARC& arc : unmapped)
    {
        // The header line is printed for every arc, so each report in the log stands on its own
        // with its two pins.
        tis_debug_printf("Unknown arcs in IR_MEM_PHY_32:");
        tis_debug_printf("   src pin = %s", physical_port_name(arc.m_source).c_str());
        tis_debug_printf("   dest pin = %s", physical_port_name(arc.m_destination).c_str());
    }
    return true;
}

TIS_WV_LUTRAM_LA_MLAB_PHYSICAL_TIMING_ANNOTATOR::TIS_WV_LUTRAM_LA_MLAB_PHYSICAL_TIMING_ANNOTATOR(
    B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api, bool debug, bool use_dmfs,
    bool prefit_enabled)
    : TIS_PHYSICAL_TIMING_ANNOTATOR(translator, api, debug, use_dmfs, prefit_enabled)
{
}

// Drops arcs from the listed LUTRAM sources to the local outputs before mapping. A dropped arc is
// not handed to map_physical_arc and is not added to `unmapped` either, so it does not show up as
// an unknown arc. The result is true even if some arcs could not be mapped.
bool TIS_WV_LUTRAM_LA_MLAB_PHYSICAL_TIMING_ANNOTATOR::map_physical_arcs(
    BCM_TIMING_NETLIST* netlist, const B2T_PORT_MAP_DATA& port_map, const std::vector<BCM_TIMING_ARC>& arcs,
    std::vector<TIS_INPUT_ARC>& input_arcs, std::vector<TIS_P2P_ARC>& p2p_arcs, std::vector<TIS_RE_ARC>& re_arcs,
    std::vector<BCM_TIMING_ARC>& unmapped)
{
    // An index loop, because the position in `arcs` is passed on as the arc's number. With three
    // arcs of which the second is skipped, the calls carry the numbers 0 and 2.
    for (std::size_t index = 0; index < arcs.size(); ++index)
    {
        const BCM_TIMING_ARC& arc = arcs[index];
        // A skipped arc keeps its number: the next arc's index is still one higher.
        if (contains_any(physical_port_name(arc.m_destination), LUTRAM_LOCAL_OUTPUTS) &&
            contains_any(physical_port_name(arc.m_source), LUTRAM_SKIPPED_SOURCES))
            continue;
        // Sorts the arc into one of the output lists; `unmapped` is passed along so that arcs
        // without a mapping can be collected there.
        map_physical_arc(netlist, port_map, arc, static_cast<int>(index), input_arcs, p2p_arcs, re_arcs, unmapped);
    }
    return true;
}

// Treats the two sides of the clock tree differently: inputs get a fixed amount, while for outputs
// only the terminal is passed and the amount is left to the timing API. The cell arc table is not
// touched.
void TIS_PHYCLK_TIMING_ANNOTATOR::annotate_clock_uncertainty(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE&)
{
    for (const CDB_ATOM_NODE* atom : atoms)
    {
        // Unused inputs are left out even if their usage matches. The amounts are symmetric, 20 up
        // and 20 down, and do not depend on the device, in contrast to the DQS annotator.
        for (const auto& iterm : atom->get_iterms())
            if (physical_timing_memory_annotators_is_used(*iterm) && static_cast<int>(iterm->get_any_usage_as()) == PHYCLK_INPUT_USAGE)
                m_physical_timing_api->set_uncertainty_by_iterm(iterm.get(), static_cast<tis_delay_adder_types>(3),
                                                                20, 20, -20, -20);
        // Outputs are filtered by connection instead of the used flag, which this file reads only
        // from input terminals.
        for (const auto& oterm : atom->get_oterms())
            if (cdb_is_connected(oterm.get(), 1) &&
                static_cast<int>(oterm->get_any_usage_as()) == PHYCLK_OUTPUT_USAGE)
                m_physical_timing_api->set_uncertainty_by_oterm(oterm.get());
    }
}

PC_Z1441_PHYCLK_T_TIMING_ANNOTATOR::PC_Z1441_PHYCLK_T_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator,
                                                                       TIS_PHYSICAL_TIMING_API* api, bool debug,
                                                                       bool use_dmfs, bool prefit_enabled)
    : TIS_PHYCLK_TIMING_ANNOTATOR(translator, api, debug, use_dmfs, prefit_enabled)
{
}

// Makes each arc's delay independent of the edge direction by copying the rise-to-rise value over
// the other three transitions, separately for maximum and minimum. It works in place on `arcs`, so
// whatever reads the list afterwards sees the levelled values.
void PC_Z1441_PHYCLK_T_TIMING_ANNOTATOR::modify_physical_arcs(BCM_TIMING_NETLIST*, const TIS_ATOM_LOOKUP&,
                                                              const B2T_PORT_MAP_DATA&,
                                                              std::vector<BCM_TIMING_ARC>& arcs)
{
    // Read on the first call and kept for the process. It controls only the printing; the delays
    // are changed either way.
    static const bool dump = cfg_is_on_once("dump_wolmerkv_phyclk_modifications", false);
    for (BCM_TIMING_ARC& arc : arcs)
    {
        // Has to be a reference: with a copy, the assignments below would be lost at the end of
        // each pass.
        TAPI_TIMING_EDGE_DELAYS& d = arc.m_delays;
        if (dump)
        {
            tis_debug_printf("***************MODIFYING PHYCLK RISE/FALL DELAYS***************");
            tis_debug_printf("SOURCE: %s", physical_port_name(arc.m_source).c_str());
            tis_debug_printf("DESTINATION: %s", physical_port_name(arc.m_destination).c_str());
            tis_debug_printf("BEFORE MODIFICATION:");
            tis_print_edge_delays(d);
        }
        // Assigned from right to left, and the RR value itself is never written. For example,
        // maxima of RR 1.0, FR 1.2, RF 0.9 and FF 1.1 all become 1.0. If RR holds the
        // missing-value marker, the marker is copied too.
        d.m_delays[TAPI_DELAY_MAX_FR] = d.m_delays[TAPI_DELAY_MAX_RF] = d.m_delays[TAPI_DELAY_MAX_FF] =
            d.m_delays[TAPI_DELAY_MAX_RR];
        // The minima are levelled from the minimum RR and not from the maximum, so the spread
        // between the earliest and the latest arrival survives.
        d.m_delays[TAPI_DELAY_MIN_FR] = d.m_delays[TAPI_DELAY_MIN_RF] = d.m_delays[TAPI_DELAY_MIN_FF] =
            d.m_delays[TAPI_DELAY_MIN_RR];
        if (dump)
        {
            tis_debug_printf("AFTER MODIFICATION:");
            tis_print_edge_delays(d);
        }
    }
}

// Adds nothing to what the shared PHYCLK base sets up, and the two constructors that follow do the
// same.
PC_Z1454_PHYCLK_T_TIMING_ANNOTATOR::PC_Z1454_PHYCLK_T_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator,
                                                                       TIS_PHYSICAL_TIMING_API* api, bool debug,
                                                                       bool use_dmfs, bool prefit_enabled)
    : TIS_PHYCLK_TIMING_ANNOTATOR(translator, api, debug, use_dmfs, prefit_enabled)
{
}

PC_Z1453_PHYCLK_T_TIMING_ANNOTATOR::PC_Z1453_PHYCLK_T_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator,
                                                                       TIS_PHYSICAL_TIMING_API* api, bool debug,
                                                                       bool use_dmfs, bool prefit_enabled)
    : TIS_PHYCLK_TIMING_ANNOTATOR(translator, api, debug, use_dmfs, prefit_enabled)
{
}

PC_Z1440_PHYCLK_T_TIMING_ANNOTATOR::PC_Z1440_PHYCLK_T_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator,
                                                                       TIS_PHYSICAL_TIMING_API* api, bool debug,
                                                                       bool use_dmfs, bool prefit_enabled)
    : TIS_PHYCLK_TIMING_ANNOTATOR(translator, api, debug, use_dmfs, prefit_enabled)
{
}
