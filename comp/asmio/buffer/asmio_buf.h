// The buffer setting classes of the I/O blocks: one class per buffer setting of a pad, an input
// buffer or an output buffer (I/O standard, input-buffer class, differential and
// pseudo-differential outputs, drive and pull strengths, VOD, pre-emphasis, slew rate, PLL
// clock-out, bus hold, pull-up, input enable, PCI clamp, output enable, duty cycle), and the
// helpers they share.
//
// The factories create them with the group they serve; the assembler hands them every atom of
// the phase (process_atom) and, where query_end_of_phase asks for it, calls process_end_of_phase
// once after the last atom to settle the pins without atoms.  Constructors read the families,
// the device and their switches once.  Netlist, configuration and device data are the
// compile's and trusted: a contradiction is a fatal internal error; the forced-setting
// switches are the user's and get an error message instead.  One thread at a time.
#pragma once

#include "asm_model.h"
#include "asmio_pin_model.h"
#include "cdb_atom_netlist.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class DEV_PAD;

// The io indices a setting class wrote during the phase, for its end of phase: one bit per
// index from 0 up to the largest written (io indices run from 0 over the device's I/Os), a set
// for any other.
class ASMIO_WRITTEN_INDEXES
{
public:
    void insert(long index)
    {
        if (index >= 0 && index < DENSE_LIMIT)
        {
            if (static_cast<std::size_t>(index) >= m_bits.size())
                m_bits.resize(static_cast<std::size_t>(index) + 1, false);
            m_bits[static_cast<std::size_t>(index)] = true;
        }
        else
            m_other.insert(index);
    }
    std::size_t count(long index) const
    {
        if (index >= 0 && index < DENSE_LIMIT)
            return static_cast<std::size_t>(index) < m_bits.size() && m_bits[static_cast<std::size_t>(index)] ? 1 : 0;
        return m_other.count(index);
    }

private:
    static constexpr long DENSE_LIMIT = 1L << 26;
    std::vector<bool> m_bits;
    std::set<long> m_other;
};

// The SoC DDR pins of the device that keep a fixed drive or pull-up: true, with the value
// (261120 or 255), for a pad named in the set of the device's base device; -1 in `value` for a
// base device in no set.  False on a device without a hard processor system.
bool asmio_get_soc_pad_override(std::uint32_t location_id, const ASM_DDB_PROXY* ddb_proxy, int& value);

// Whether the input buffer atom on an OCT RUP or RDN pad is that pad's calibration input: its
// fan-outs at the calibration port types (`port_a`, `port_b`; one of them may be -1) feed
// termination blocks.  A calibration input that also drives something else is fatal.
bool is_oct_calibration_ibuf(const CDB_ATOM_NODE* atom, int port_a, int port_b);

// The DIRT setting stored for a standard in the group's node; with `enable_oct_rd_for_blvds`,
// BUS_LVDS reads the setting of DIFF_SSTL_2_I.  A standard the node lacks is reported
// ("Unsupported i/o standard") and gives 0.
int lookup_dirt_io_standard_setting(const ASMDB_ARCH_GROUP_BASE* group, DEV_IO_STANDARD_ENUM standard,
                                    bool enable_oct_rd_for_blvds);
// The same look-up without the report: false, `value` untouched, for a standard the node lacks.
bool find_dirt_io_standard_setting(const ASMDB_ARCH_GROUP_BASE* group, DEV_IO_STANDARD_ENUM standard,
                                   bool enable_oct_rd_for_blvds, int& value);

// 1 for a standard the pseudo-differential output can carry, 0 for one it cannot; any other
// standard is fatal.
int is_pseudo_diff_capable_standard(DEV_IO_STANDARD_ENUM standard);

// Forced settings from the switches.  A pin list is a text of pin names separated by commas,
// semicolons or white space; a pin is named by it when its (non-empty) name is one whole entry
// ("top|pin_10" does not name "top|pin_1").  A strength is a decimal number from 0 to 255 and
// nothing else.
bool asmio_buf_list_names_pin(const std::string& list, const std::string& pin_name);
// The entries of a pin list, in order.
std::vector<std::string> asmio_buf_list_entries(const std::string& list);
bool asmio_buf_read_forced_strength(const std::string& text, int& strength);

// The error messages of the forced settings (posted at once).
void asmio_buf_post_forced_drive_strength_family_error(DEV_FAMILY_ENUM base_family);
void asmio_buf_post_forced_strength_value_error(const char* key, const std::string& text);
void asmio_buf_post_conflicting_duty_cycle_error(const std::string& pin_name, const std::string& first_list,
                                                 const std::string& second_list);
// An entry of a forced-setting pin list that names no pin of the design (the entry is ignored).
void asmio_buf_post_unknown_pin_in_list_error(const char* key, const std::string& entry);
// A pad whose I/O standard the group's device information does not hold: the pad's I/O
// standard is not written.  `standard` is the design's, `looked_for` the one its buffer takes
// in its place (the plain standard of an output-only xSTL pin, the single-ended one of a
// differential input without its complement) or the same; the message names both, or the
// one when they are the same.
void asmio_buf_post_unsupported_io_standard_error(const std::string& pin_name, DEV_IO_STANDARD_ENUM standard,
                                                  DEV_IO_STANDARD_ENUM looked_for);
// A differential pad assigned "input unused" (option 821) whose input buffer drives logic: the
// assignment contradicts the design, and the pad's I/O standard is not written.
void asmio_buf_post_input_unused_but_driven_error(const std::string& pin_name);

// ---- I/O standard and input-buffer class ----

class ASMIO_MIO_SELECT_IOST_DIRT : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_SELECT_IOST_DIRT(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    void process_end_of_phase(ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
    int query_end_of_phase() override { return 1; }

private:
    bool m_obuf_only = false;
    bool m_check_pad_pair = false;
    ASMDB_ARCH_GROUP_BLOCK_TYPE m_io_block_type = BLOCK_NO_TYPE;
    unsigned m_reserved_value = 3;
    unsigned m_vref_value = 1;
    bool m_check_oct_calibration = false;
    bool m_check_target_atom = false;
    bool m_enable_oct_rd_for_blvds = false;
};

class ASMIO_MIO_INPUT_BUFFER_IOCSR_STD : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_INPUT_BUFFER_IOCSR_STD(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    void process_end_of_phase(ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
    int query_end_of_phase() override;

private:
    ASMDB_ARCH_GROUP_BLOCK_TYPE m_io_block_type;
    ASMIO_WRITTEN_INDEXES m_written_indexes;
    bool m_soc_overrides;
};

// ---- Differential, pseudo-differential and LVDS/SSTL input ----

class ASMIO_MIO_USE_DIFFERENTIAL_OUTPUT : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_USE_DIFFERENTIAL_OUTPUT(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

private:
    bool m_true_differential = false;
};

class ASMIO_MIO_USE_PSEUDO_DIFFERENTIAL_OUTPUT : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_USE_PSEUDO_DIFFERENTIAL_OUTPUT(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

private:
    // The routing element that feeds the output path of a pad (or its paired pad's) when the
    // term is driven; with m_deep_source one atom further up, and the source mode of that atom.
    const CDB_RE_NODE* source_element(const CDB_ATOM_ITERM* term, int& source_mode) const;

    bool m_deep_source = false;
    bool m_enable_oct_rd_for_blvds = false;
    bool m_walk_inputs = false;
    bool m_use_dirt_values = true;
    bool m_partner_id_rule = false;
};

class ASMIO_MIO_SSTL_LVDS_BUFFER_USED : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_SSTL_LVDS_BUFFER_USED(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

private:
    using RULE = void (ASMIO_MIO_SSTL_LVDS_BUFFER_USED::*)(CDB_ATOM_NODE*, ASMDB_SETTING_STREAMS&);
    void process_atom_standard_rule(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
    void process_atom_lvds_rule_a(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
    void process_atom_lvds_rule_c(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
    void process_atom_nothing(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
    void process_atom_lvds_rule(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams, bool rule_a);

    bool m_check_target_atom = false;
    bool m_wide_standard_table = false;
    bool m_check_input = false;
    RULE m_process_atom_rule = &ASMIO_MIO_SSTL_LVDS_BUFFER_USED::process_atom_nothing;
};

// ---- Drive, pull-up and pull-down strength ----

class ASMIO_MIO_SET_DRIVE_STRENGTH : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_SET_DRIVE_STRENGTH(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    void process_end_of_phase(ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
    int query_end_of_phase() override;

private:
    // The forced drive of the switches; true when it was written for the atom.
    bool write_forced_drive(CDB_ATOM_NODE* atom, long index, ASMDB_SETTING_STREAMS& streams);
    void record_written(long index);

    unsigned m_default_drive = 0;
    bool m_zero_vref_pins = false;
    ASMDB_ARCH_GROUP_BLOCK_TYPE m_io_block_type;
    bool m_zero_unused_pins = false;
    std::map<long, int> m_written_by_atom;
    ASMIO_WRITTEN_INDEXES m_written_indexes;
    bool m_soc_overrides = false;
    bool m_force_family_reported = false;
    std::set<std::string> m_pin_names;  // the pads' names, with the forced drive on
};

// The pull-up and pull-down strength classes: twins that differ in the value they read.
class ASMIO_MIO_SET_PULL_STRENGTH : public ASM_ARCH_GROUP
{
public:
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    void process_end_of_phase(ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
    int query_end_of_phase() override { return 1; }

protected:
    ASMIO_MIO_SET_PULL_STRENGTH(const ASMDB_ARCH_GROUP_BASE* group, bool pull_up);

private:
    bool m_pull_up;
    unsigned m_default_strength = 0;
};

class ASMIO_MIO_SET_PULLDOWN_STRENGTH : public ASMIO_MIO_SET_PULL_STRENGTH
{
public:
    explicit ASMIO_MIO_SET_PULLDOWN_STRENGTH(const ASMDB_ARCH_GROUP_BASE* group)
        : ASMIO_MIO_SET_PULL_STRENGTH(group, false)
    {
    }
};

class ASMIO_MIO_SET_PULLUP_STRENGTH : public ASMIO_MIO_SET_PULL_STRENGTH
{
public:
    explicit ASMIO_MIO_SET_PULLUP_STRENGTH(const ASMDB_ARCH_GROUP_BASE* group)
        : ASMIO_MIO_SET_PULL_STRENGTH(group, true)
    {
    }
};

// ---- VOD, pre-emphasis and slew rate ----

class ASMIO_MIO_SET_VOD : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_SET_VOD(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    void process_end_of_phase(ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
    int query_end_of_phase() override { return 1; }

private:
    bool m_force_medium = false;
    ASMIO_WRITTEN_INDEXES m_written_indexes;
    int m_medium_value = 0;
};

class ASMIO_MIO_SET_PRE_EMPHASIS_AMPLITUDE : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_SET_PRE_EMPHASIS_AMPLITUDE(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group) {}
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
};

class ASMIO_MIO_SET_SLEW_RATE : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_SET_SLEW_RATE(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group) {}
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
};

// ---- Core PLL selection ----

class ASMIO_MIO_CORE_PLL_SELECT : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_CORE_PLL_SELECT(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
};

class ASMIO_MIO_MARBECK_CORE_PLL_SELECT : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_MARBECK_CORE_PLL_SELECT(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
};

class ASMIO_MIO_GORSE_CORE_PLL_SELECT : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_GORSE_CORE_PLL_SELECT(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
};

class ASMIO_MIO_SET_CORE_PLL_SELECT : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_SET_CORE_PLL_SELECT(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group) {}
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
};

class ASMIO_MIO_BFX_CORE_PLL_SELECT : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_BFX_CORE_PLL_SELECT(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group) {}
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
};

// ---- Bus hold, pull-up, input enable, PCI clamp, output enable, duty cycle ----

class ASMIO_MIO_USE_BUS_HOLD : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_USE_BUS_HOLD(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    void process_end_of_phase(ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
    int query_end_of_phase() override;

private:
    ASMDB_ARCH_GROUP_BLOCK_TYPE m_io_block_type = BLOCK_NO_TYPE;
};

class ASMIO_MIO_USE_PULL_UP : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_USE_PULL_UP(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    void process_end_of_phase(ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
    int query_end_of_phase() override;

private:
    ASMDB_ARCH_GROUP_BLOCK_TYPE m_io_block_type = BLOCK_NO_TYPE;
    ASMIO_WRITTEN_INDEXES m_written_indexes;
    bool m_soc_overrides = false;
};

class ASMIO_MIO_USE_INPUT_ENABLE : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_USE_INPUT_ENABLE(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

private:
    bool m_use_input_enable = false;
};

class ASMIO_MIO_USE_PCI_DIODE_CLAMP : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_USE_PCI_DIODE_CLAMP(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group) {}
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
};

class ASMIO_MIO_OUTPUT_ENABLE : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_OUTPUT_ENABLE(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group) {}
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
};

class ASMIO_MIO_OUTPUT_DUTY_CYCLE : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_OUTPUT_DUTY_CYCLE(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
    // With the forced lists on, the end of the phase names each list entry that is no pin
    // (no pad atom of the phase has that name).
    void process_end_of_phase(ASMDB_SETTING_STREAMS& streams) override;
    int query_end_of_phase() override { return m_forced ? 1 : 0; }

private:
    // The value of the forced duty-cycle lists for the atom's pin (0: none names it, or
    // several do).
    int forced_delay_value(const CDB_ATOM_NODE* atom, long index) const;

    bool m_use_duty_cycle = false;
    bool m_double_delay = false;
    bool m_forced = false;
    std::set<std::string> m_pin_names;  // the pads' names, with the forced lists on
};

// The duty-cycle value of the forced lists that name `pin_name`: 1 to 6, 0 when none does;
// -1 when several do, with the first two lists' keys in `first` and `second`.
int asmio_buf_forced_duty_cycle_value(const std::string& pin_name, const char*& first, const char*& second);
// The switches of those lists.
std::vector<const char*> asmio_buf_forced_duty_cycle_lists();
