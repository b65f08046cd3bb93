// The setting classes of DQS groups: the intermediate base ASMIO_MIO_DQS_ARCH_GROUP with the
// operations the DQS, FIFO and family DQS classes share, and the classes that the generic DQS
// factory (asmio_search_for_dqs_arch_groups) and the generic MIO factory create for the DQS
// logic, delay chains, clock dividers, phase alignment, OCT registers, DQS buses and the
// programmable-delay blocks of the I/Os.
//
// Every class serves one architecture group: the assembler hands it every atom of the phase
// (query_atom answers 1), and each process_atom writes at most the settings its rule names
// through mux_select.  Only the two clock-invert classes keep state between atoms; they write
// one setting per DQS group at the end of the phase.  Netlist, device data and settings come
// from the compile: a contradiction among them is a fatal internal error (tag "ASMIO").
#pragma once

#include "asm_model.h"
#include "asmio_pin_model.h"
#include "cdb_atom_netlist.h"

#include <cstdint>
#include <vector>

class CDB_RE_NODE;
class CDB_RE_OBJECT;
struct ASMIO_DQS_PORT_QUERY;

using ASMIO_IO_USAGE_MASK = ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_IO_USAGE_MASK;

class ASMIO_MIO_DQS_ARCH_GROUP : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_DQS_ARCH_GROUP(const ASMDB_ARCH_GROUP_BASE* group);
    ~ASMIO_MIO_DQS_ARCH_GROUP() override;

protected:
    // The rules of get_dqs_input_port_status ask the group for an I/O clock divider's input select.
    friend struct ASMIO_DQS_PORT_QUERY;

    // The current atom's index for this group (by the group's block type); -1 when none.
    long resolve_dqs_io_index() const;
    // The usage mask of the I/O that serves DQS group `dqs_index`; all clear when it has none.
    void get_dqs_io_mask(long dqs_index, ASMIO_IO_USAGE_MASK& mask) const;
    // Which input of the atom carries the group's signal (false: none).
    bool get_dqs_input_port_status(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE& port, int& port_index) const;
    // Which DLL (0 or 1; 5 or 6 for the offset control of usage 345) feeds input `port` of
    // `atom` from `source`.
    int get_dll_source(const CDB_ATOM_NODE* source, const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port,
                       int usage) const;
    // The input select (0 to 3) of an I/O clock divider.
    int get_io_clock_divider_input_select(const CDB_ATOM_NODE* atom) const;
    // The bank orientation (0: case A, 1: case B) of a DQS pad.
    int get_dqs_io_bank_orientation(unsigned location_id) const;

    int group_type() const;
    int group_index() const;

    // Operations of the base-family-51 (W5) DQS classes.
    // The current atom's index for this group by the W5 rules; -1 when none.
    long resolve_w5_dqs_io_index() const;
    // Writes `value` at `index`, and on engineering-sample parts also at its complementary index.
    void write_with_complementary(long index, int value, ASMDB_SETTING_STREAMS& streams) const;
    // The clock-phase-select type (0 to 12) of a clock-phase select by its sub-block name; other
    // atoms leave `type` unchanged.
    void get_w5_clk_phase_select_type(const CDB_ATOM_NODE* atom, int& type) const;
    // The phase setting (0 to 11) of a clock-phase select from its leveling clock and phase.
    int get_w5_clk_phase_select_setting(const CDB_ATOM_NODE* atom) const;
    // Whether the routing behind input (port, port_index) passes an element whose line name is
    // `name` with index `name_index`; `element` gets the block kind of the last element read.
    bool has_named_re_on_input_path(const CDB_ATOM_NODE* atom, int port, int port_index, const char* name,
                                    int name_index, DEV_ELEMENT_ENUM& element) const;
    bool has_named_re_on_input_path(const CDB_ATOM_NODE* atom, int port, int port_index, const char* name) const;
    // The input select (0: DQS bus, 1: resync clock, 2: zero-phase resync clock) of an I/O
    // clock divider by the named element its clock passes.
    int get_w5_io_clock_divider_input_select(const CDB_ATOM_NODE* atom) const;
    // The index of an I/O configuration atom from its sub-block name.
    int get_w5_io_config_index(const CDB_ATOM_NODE* atom) const;

    // Operations of the base-family-8 (JEBROV) DQS classes.
    // The current atom's DQS index by the JEBROV rules; -1 when none.
    long resolve_jebrov_dqs_io_index() const;
    // Which DLL (0 or 1) feeds input `port` of `atom` from `source`: the first name on the
    // routing back from the input that names a DLL decides.
    int get_jebrov_dll_source(const CDB_ATOM_NODE* source, const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port,
                              int port_index = 0) const;

    bool m_is_engineering_sample;
};

// Shared reads of the compile for the setting classes.
// The compile's pin model (it must have one).
ASMIO_MODULAR_IO_PIN_MODEL* asmio_get_pin_model();
// The index in block type `to` of index `index` of block type `from`; -1 for -1 and for an index
// without a counterpart.
long asmio_convert_index(long index, int from, int to);
// The physical implementation at the atom's location.
DEV_PHYS_IMPL_ENUM asmio_read_phys_impl(const CDB_ATOM_NODE* atom);
// The current atom's I/O index: the first of its HIO, VIO and HSIO indices that is not -1, with
// that block type; -1 when it has none.
long asmio_first_io_index(int* block_type = nullptr);
// The number of DQS groups in the DQS cache of the device information tree.
std::uint32_t asmio_read_num_dqs_groups();
// The routing element that drives a routed input, looking past pass-through elements; and its
// index among the lines of its block.
CDB_RE_NODE* asmio_first_useful_source(const CDB_ATOM_ITERM* iterm);
int asmio_routing_index(const CDB_RE_NODE* node);

// The inversion of a connected input: a tie is inverted when it differs from the level the port
// floats at, a driven input when the netlist inverts it.
inline bool asmio_input_inverted(const CDB_ATOM_NODE* atom, const CDB_ATOM_ITERM* iterm)
{
    if (iterm->is_vcc_or_gnd())
        return atom->floats_high(iterm->get_port_type()) != iterm->is_vcc();
    return iterm->is_inverted();
}

// The input (port, index) when it exists and is connected (driven or tied); null otherwise.
inline CDB_ATOM_ITERM* asmio_connected_input(const CDB_ATOM_NODE* atom, int port, int index = 0)
{
    CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(port), index);
    return iterm != nullptr && iterm->is_connected() ? iterm : nullptr;
}

// The input (port, index) when it is driven by a signal; null otherwise.
inline CDB_ATOM_ITERM* asmio_driven_input(const CDB_ATOM_NODE* atom, int port, int index = 0)
{
    CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(port), index);
    return iterm != nullptr && iterm->get_source() != nullptr ? iterm : nullptr;
}

// A DQS setting class of one group type: constructor, destructor and the per-atom pass; every
// family's DQS headers declare theirs with it.
#define ASMIO_DQS_SETTING_CLASS(NAME)                                          \
    class NAME : public ASMIO_MIO_DQS_ARCH_GROUP                               \
    {                                                                          \
    public:                                                                    \
        explicit NAME(const ASMDB_ARCH_GROUP_BASE* group);                     \
        ~NAME() override;                                                      \
        void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override; \
        int query_atom() override { return 1; }                                \
    };

ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_LABLINE_TO_PORT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_FAST_MUX)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_PROGRAMMABLE_INVERT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_CGA_BOOL)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_CGA_ENUM)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_CGA_UINT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_EXISTS_ATOM)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_CLOCK_DIVIDER_INPUT_SELECT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_CONFIG_TEST_CAPTURE)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_CONFIG_DFT_OUTPUT_SELECT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_DELAY_CHAIN_INPUT_SELECT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_DELAY_DQS_ENABLE_BY_HALF_CYCLE)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_DELAY_DQS_ZERO_PHASE_CLK_SELECT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_DQ_SELECT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_HALF_RATE_RESYNC_CLOCK_SELECT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_OCTRT_OUTPUT_SELECT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_OCTRT_REG_CLOCK_SELECT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_USE_ZERO_DEGREE_CLOCKS)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_LEVELING_DLL_SELECT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_BUS_SELECT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_PD_PROG_INV)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_QX_PD_PHY_CLK)


class ASMIO_MIO_SHIFT_REGISTER_LENGTH_SELECTION : public ASMIO_MIO_DQS_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_SHIFT_REGISTER_LENGTH_SELECTION(const ASMDB_ARCH_GROUP_BASE* group);
    ~ASMIO_MIO_SHIFT_REGISTER_LENGTH_SELECTION() override;
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

protected:
    bool m_is_enhanced_mode_valid;
};

class ASMIO_MIO_DQS_USE_MASTERIN : public ASMIO_MIO_DQS_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_DQS_USE_MASTERIN(const ASMDB_ARCH_GROUP_BASE* group);
    ~ASMIO_MIO_DQS_USE_MASTERIN() override;
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

protected:
    bool m_skip_clk_div_identical_clocks_check;
};

class ASMIO_MIO_DQS_LOCAL_DQS_BUS_SELECT : public ASMIO_MIO_DQS_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_DQS_LOCAL_DQS_BUS_SELECT(const ASMDB_ARCH_GROUP_BASE* group);
    ~ASMIO_MIO_DQS_LOCAL_DQS_BUS_SELECT() override;
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

protected:
    bool m_locate_pin_at_z1;
};

// The two clock-invert classes keep three bits per DQS group, filled per atom and written for
// every group at the end of the phase; the DQS cache of the device information tree gives the
// number of groups.
class ASMIO_MIO_DQS_CLOCK_DIVIDER_CLK_INVERT : public ASMIO_MIO_DQS_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_DQS_CLOCK_DIVIDER_CLK_INVERT(const ASMDB_ARCH_GROUP_BASE* group);
    ~ASMIO_MIO_DQS_CLOCK_DIVIDER_CLK_INVERT() override;
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    void process_end_of_phase(ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
    int query_end_of_phase() override { return 1; }

protected:
    std::vector<bool> m_divider_fed_by_dqs_bus;
    std::vector<bool> m_other_clock_inverted;
    std::vector<bool> m_divider_clock_inverted;
    std::uint32_t m_num_dqs_groups = 0;
};

class ASMIO_MIO_DQS_DDIO_OUT_DQSENA_CLK_INVERT : public ASMIO_MIO_DQS_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_DQS_DDIO_OUT_DQSENA_CLK_INVERT(const ASMDB_ARCH_GROUP_BASE* group);
    ~ASMIO_MIO_DQS_DDIO_OUT_DQSENA_CLK_INVERT() override;
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    void process_end_of_phase(ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
    int query_end_of_phase() override { return 1; }

protected:
    std::vector<bool> m_register_clock_inverted;
    std::vector<bool> m_ddio_out_clock_inverted;
    std::vector<bool> m_ddio_out_fed_by_divider;
    std::uint32_t m_num_dqs_groups = 0;
};

// The programmable-delay classes that derive from the plain architecture group.
#define ASMIO_PD_SETTING_CLASS(NAME)                                           \
    class NAME : public ASM_ARCH_GROUP                                         \
    {                                                                          \
    public:                                                                    \
        explicit NAME(const ASMDB_ARCH_GROUP_BASE* group);                     \
        ~NAME() override;                                                      \
        void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override; \
        int query_atom() override { return 1; }                                \
    };

ASMIO_PD_SETTING_CLASS(ASMIO_MIO_PD_LEIM)
ASMIO_PD_SETTING_CLASS(ASMIO_MIO_PD_MEMDQ_CLK_MUX)
ASMIO_PD_SETTING_CLASS(ASMIO_MIO_PD_RESYNC_CLK_MUX)

#undef ASMIO_PD_SETTING_CLASS
