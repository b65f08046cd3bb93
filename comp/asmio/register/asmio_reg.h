// The register setting classes of the I/O blocks: one class per register feature of an I/O
// (inversions of clock, clock enable, data, clears and output enable; the LAB lines that drive
// the registers; the output path, power-up level and pin mode), the per-family rules some of
// them choose at construction, and the pieces they share.
//
// The factories create them with the group they serve (and, for some, the register kind they
// configure); the assembler hands them every atom of the phase and, where query_end_of_phase
// asks for it, calls process_end_of_phase once to settle the pins without atoms.  Each
// process_atom resolves the atom's I/O in the group's block (an atom outside it returns at
// once), reads the I/O's usage mask, tries its cases in order and writes at most one value.
// Constructors read the families once; an unsupported family or block type is fatal and no
// object is handed back.  Netlist and device data are the compile's and trusted: a
// contradiction is a fatal internal error.  One thread at a time.
#pragma once

#include "asm_model.h"
#include "asmio_pin_model.h"
#include "cdb_atom_netlist.h"

#include <initializer_list>
#include <string>

class CDB_RE_NODE;

namespace asmio_reg
{

using USAGE = ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_IO_USAGE_ENUM;
using MASK = ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_IO_USAGE_MASK;

constexpr auto port(int number) { return static_cast<DB_INPUT_PORT_TYPE>(number); }
constexpr auto phys(int number) { return static_cast<DEV_PHYS_IMPL_ENUM>(number); }
constexpr auto element(int number) { return static_cast<DEV_ELEMENT_ENUM>(number); }

// Ports of the register, DDIO and buffer atoms.
constexpr DB_INPUT_PORT_TYPE PORT_CLOCK = port(7);
constexpr DB_INPUT_PORT_TYPE PORT_CLOCK_ENABLE = port(8);  // DB_CLOCK_ENABLE
constexpr DB_INPUT_PORT_TYPE PORT_OBUF_DATA = port(9);
constexpr DB_INPUT_PORT_TYPE PORT_PSEUDO_DIFF_IN = port(10);
constexpr DB_INPUT_PORT_TYPE PORT_DATA = port(20);
constexpr DB_INPUT_PORT_TYPE PORT_OUTPUT_ENABLE = port(22);
constexpr DB_INPUT_PORT_TYPE PORT_DDIO_CLOCK_HI = port(581);
constexpr DB_INPUT_PORT_TYPE NO_PORT = port(14177);

// Register kinds.
constexpr DEV_PHYS_IMPL_ENUM IO_IN_FF = phys(396);
constexpr DEV_PHYS_IMPL_ENUM IO_OUT_FF = phys(397);
constexpr DEV_PHYS_IMPL_ENUM IO_OE_FF = phys(398);
constexpr DEV_PHYS_IMPL_ENUM IO_RESYNC_FF = phys(556);

// Physical implementations of locations.
constexpr DEV_PHYS_IMPL_ENUM HALF_RATE_OUTPUT_LO = phys(439);
constexpr DEV_PHYS_IMPL_ENUM HALF_RATE_OUTPUT_HI = phys(440);
constexpr DEV_PHYS_IMPL_ENUM HALF_RATE_OE = phys(441);
constexpr DEV_PHYS_IMPL_ENUM PHYS_LO = phys(446);
constexpr DEV_PHYS_IMPL_ENUM PHYS_HI = phys(447);
constexpr DEV_PHYS_IMPL_ENUM PHYS_T9_OUT = phys(452);
constexpr DEV_PHYS_IMPL_ENUM PHYS_T9_OE = phys(453);
constexpr DEV_PHYS_IMPL_ENUM PHYS_T10_OUT = phys(456);
constexpr DEV_PHYS_IMPL_ENUM PHYS_T10_OE = phys(457);

// Location elements.
constexpr DEV_ELEMENT_ENUM MP_DDIO_IN = element(614);
constexpr DEV_ELEMENT_ENUM MP_DDIO_OUT = element(615);
constexpr DEV_ELEMENT_ENUM MP_DDIO_OE = element(616);
constexpr DEV_ELEMENT_ENUM IR_FIFO_USERDES = element(2571);

// The compile's base family is one of `families`; require_base_family reports "Unsupported
// Family" (fatal) when it is not.
bool base_family_is(std::initializer_list<int> families);
void require_base_family(std::initializer_list<int> families);

// Configuration values of an atom by number; a missing one is fatal with the text `missing`.
int read_enum(const CDB_ATOM_NODE* atom, int item, const char* missing);
bool read_bool(const CDB_ATOM_NODE* atom, int item, const char* missing);
unsigned read_uint(const CDB_ATOM_NODE* atom, int item, const char* missing);
// Whether the atom carries the boolean value at all.
bool has_bool(const CDB_ATOM_NODE* atom, int item);

// The compile's pin model (fatal without one).
ASMIO_MODULAR_IO_PIN_MODEL& pin_model();
// The usage mask of I/O `io_index` of the group's block.
MASK io_mask(const ASM_ARCH_GROUP& group, long io_index);
// The pad atom of I/O `io_index` of the group's block.
CDB_ATOM_NODE* io_pad(const ASM_ARCH_GROUP& group, long io_index);
// The usage kind of the atom itself; ASMIO_USAGE_END when no rule classifies it.
USAGE usage_of(CDB_ATOM_NODE* atom);
// The physical implementation of the atom's location (fatal when the die has none).
DEV_PHYS_IMPL_ENUM phys_impl_of(const CDB_ATOM_NODE* atom);
// The qualified name of a usage kind ("ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_OE").
std::string usage_name(USAGE kind);

// Exclusive-kind and companion assertions, fatal with the text generated from the kind names:
// "!(mask.test(K))", the bare form "!mask.test(K)", and "(mask.test(A)) || (mask.test(B))".
void assert_absent(const MASK& mask, USAGE kind);
void assert_absent_bare(const MASK& mask, USAGE kind);
void assert_any(const MASK& mask, std::initializer_list<USAGE> kinds);
// The companions that a half-rate output kind needs: ASMIO_DDIO_OUT_HR_LO with DDIO OUT, OPA
// OUT or OPA OUT LO; ASMIO_DDIO_OUT_HR_HI with DDIO OUT, OUT FF, OPA OUT or OPA OUT HI.
void assert_half_rate_lo_companion(const MASK& mask);
void assert_half_rate_hi_companion(const MASK& mask);

// Register matches.  The FF and DDIO forms assert the absence of the paired kind first when
// `assert_pair` is set and the mask has the kind.
bool matches_ff(const MASK& mask, const CDB_ATOM_NODE* atom, DEV_PHYS_IMPL_ENUM reg_kind, bool assert_pair = true);
bool matches_resync_ff(const MASK& mask, const CDB_ATOM_NODE* atom);
bool matches_ddio_oe(const MASK& mask, const CDB_ATOM_NODE* atom, bool assert_pair = true, bool element_test = true);
bool matches_ddio_out(const MASK& mask, const CDB_ATOM_NODE* atom, bool assert_pair = true, bool element_test = true);
bool matches_ddio_in(const MASK& mask, const CDB_ATOM_NODE* atom, bool assert_pair = true, bool element_test = true);
bool matches_opa_out(const MASK& mask, const CDB_ATOM_NODE* atom);
bool matches_opa_oe(const MASK& mask, const CDB_ATOM_NODE* atom);
bool matches_ipa(const MASK& mask, const CDB_ATOM_NODE* atom, bool high);
bool matches_usage(const MASK& mask, USAGE atom_usage, USAGE kind);

// The term of input (port, literal) that is there and connected; null otherwise.
const CDB_ATOM_ITERM* connected_term(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, int literal = 0);

// The port inversion rule: false (write nothing) for an absent or unconnected port; a tie
// gives 1 when the port's float level differs from the tie, a driven port its inversion.
bool port_inversion(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, int literal, int& value);

// What a routing-element type of a LAB-line source leads to, per class.
enum class RE_OUTCOME
{
    WRITE,
    SKIP,
    ILLEGAL_FATAL,
    ILLEGAL_NON_FATAL
};
using RE_TABLE = RE_OUTCOME (*)(int re_type);
// The LAB-line source rule: false (write nothing) for an absent, unconnected or tied port, a
// source the table skips and a non-fatal illegal type (reported); `value` the line index.
// An element of type 448 is looked through to the element driving its single input when
// `look_through_448` is set, which must be of type 191 ("Illegal source").
bool lab_line_value(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, int literal, RE_TABLE table, int& value,
                    bool look_through_448 = false);
// The clock-line rule of the fast-mux classes: false for an unconnected or tied clock; types
// 191 -> 0, 220 and 226 -> index + 1, 810 -> 7; a type outside `legal` is fatal.
bool clock_line_value(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, std::initializer_list<int> legal,
                      int& value);

}  // namespace asmio_reg

// Helpers of the per-family classes (the I/O index of the group is resolved; callers exclude
// an atom outside the group's block).
bool asmio_w5_clk_invert_applies(ASM_ARCH_GROUP* group, CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE& port);
bool asmio_w5_clkin0_enable_applies(ASM_ARCH_GROUP* group, CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE& port);
bool asmio_reg_reset_is_synchronous(ASM_ARCH_GROUP* group, CDB_ATOM_NODE* atom, unsigned long io_index);

// The per-family rule bodies, chosen by the constructors.
using ASMIO_REG_RULE = void (*)(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
void asmio_clr_invert_rule_a(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
void asmio_clr_invert_rule_b(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
void asmio_sclr_invert_rule_a(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
void asmio_sclr_invert_rule_b(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
void asmio_oereg_select_rule_a(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
void asmio_oereg_select_rule_b(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
void asmio_clk_selection_rule_a(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
void asmio_clk_selection_rule_b(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
void asmio_rate_selection_rule_a(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
void asmio_rate_selection_rule_b(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
void asmio_ce_tie_off_rule_a(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
void asmio_ce_tie_off_rule_b(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);

// The tests read the members that the constructors set.
struct ASMIO_REG_TEST_ACCESS;

// ---- Clock, clock-enable, data and clear inversions ----

class ASMIO_MIO_CE_INVERT : public ASM_ARCH_GROUP
{
public:
    ASMIO_MIO_CE_INVERT(const ASMDB_ARCH_GROUP_BASE* group, DEV_PHYS_IMPL_ENUM reg_kind);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

private:
    friend struct ASMIO_REG_TEST_ACCESS;
    DEV_PHYS_IMPL_ENUM m_reg_kind;
    bool m_include_out_reg = false;
};

class ASMIO_MIO_CLK_INVERT : public ASM_ARCH_GROUP
{
public:
    ASMIO_MIO_CLK_INVERT(const ASMDB_ARCH_GROUP_BASE* group, DEV_PHYS_IMPL_ENUM reg_kind);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

private:
    friend struct ASMIO_REG_TEST_ACCESS;
    DEV_PHYS_IMPL_ENUM m_reg_kind;
    bool m_follow_oe_clkout0_inversion = false;
};

class ASMIO_MIO_DATA_INVERT : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_DATA_INVERT(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
    void process_end_of_phase(ASMDB_SETTING_STREAMS& streams) override;
    int query_end_of_phase() override;

private:
    friend struct ASMIO_REG_TEST_ACCESS;
    bool m_data_invert_default = false;
    bool m_swap_data_ports = false;
    ASMDB_ARCH_GROUP_BLOCK_TYPE m_io_block_type = BLOCK_NO_TYPE;
};

class ASMIO_MIO_CLR_SELECT_DDIO_OE : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_CLR_SELECT_DDIO_OE(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

private:
    friend struct ASMIO_REG_TEST_ACCESS;
    bool m_skip_opa_case = false;
    bool m_invert_value = false;
    bool m_use_ddio_oe_mode = false;
};

class ASMIO_MIO_CLR_INVERT : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_CLR_INVERT(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override
    {
        m_process_atom_rule(this, atom, streams);
    }
    int query_atom() override { return 1; }
    ASMIO_REG_RULE get_process_atom_rule() const { return m_process_atom_rule; }
    // The rule's write for I/O `io_index` of the group.
    void write(long io_index, int value, ASMDB_SETTING_STREAMS& streams) const { mux_select(io_index, value, streams); }

private:
    ASMIO_REG_RULE m_process_atom_rule;
};

class ASMIO_MIO_SCLR_INVERT : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_SCLR_INVERT(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override
    {
        m_process_atom_rule(this, atom, streams);
    }
    int query_atom() override { return 1; }
    ASMIO_REG_RULE get_process_atom_rule() const { return m_process_atom_rule; }
    // The rule's write for I/O `io_index` of the group.
    void write(long io_index, int value, ASMDB_SETTING_STREAMS& streams) const { mux_select(io_index, value, streams); }

private:
    ASMIO_REG_RULE m_process_atom_rule;
};

// ---- Output path and per-family selections ----

class ASMIO_MIO_REG_OEREG_SELECT_OUTPUT : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_REG_OEREG_SELECT_OUTPUT(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override
    {
        m_process_atom_rule(this, atom, streams);
    }
    int query_atom() override { return 1; }
    ASMIO_REG_RULE get_process_atom_rule() const { return m_process_atom_rule; }
    // The rule's write for I/O `io_index` of the group.
    void write(long io_index, int value, ASMDB_SETTING_STREAMS& streams) const { mux_select(io_index, value, streams); }

private:
    ASMIO_REG_RULE m_process_atom_rule;
};

class ASMIO_MIO_DQS_CLK_SELECTION_MUX : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_DQS_CLK_SELECTION_MUX(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override
    {
        m_process_atom_rule(this, atom, streams);
    }
    int query_atom() override { return 1; }
    ASMIO_REG_RULE get_process_atom_rule() const { return m_process_atom_rule; }
    // The rule's write for I/O `io_index` of the group.
    void write(long io_index, int value, ASMDB_SETTING_STREAMS& streams) const { mux_select(io_index, value, streams); }
    ASMDB_ARCH_GROUP_BLOCK_TYPE get_io_block_type() const { return m_io_block_type; }

private:
    ASMDB_ARCH_GROUP_BLOCK_TYPE m_io_block_type = BLOCK_NO_TYPE;
    ASMIO_REG_RULE m_process_atom_rule;
};

class ASMIO_MIO_HALF_RATE_SELECTION_MUX : public ASM_ARCH_GROUP
{
public:
    ASMIO_MIO_HALF_RATE_SELECTION_MUX(const ASMDB_ARCH_GROUP_BASE* group, DEV_PHYS_IMPL_ENUM reg_kind);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override
    {
        m_process_atom_rule(this, atom, streams);
    }
    int query_atom() override { return 1; }
    ASMIO_REG_RULE get_process_atom_rule() const { return m_process_atom_rule; }
    // The rule's write for I/O `io_index` of the group.
    void write(long io_index, int value, ASMDB_SETTING_STREAMS& streams) const { mux_select(io_index, value, streams); }
    DEV_PHYS_IMPL_ENUM get_reg_kind() const { return m_reg_kind; }

private:
    DEV_PHYS_IMPL_ENUM m_reg_kind;
    ASMIO_REG_RULE m_process_atom_rule;
};

class ASMIO_MIO_SET_CE_TO_TIE_OFF : public ASM_ARCH_GROUP
{
public:
    ASMIO_MIO_SET_CE_TO_TIE_OFF(const ASMDB_ARCH_GROUP_BASE* group, DEV_PHYS_IMPL_ENUM reg_kind);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override
    {
        m_process_atom_rule(this, atom, streams);
    }
    int query_atom() override { return 1; }
    ASMIO_REG_RULE get_process_atom_rule() const { return m_process_atom_rule; }
    // The rule's write for I/O `io_index` of the group.
    void write(long io_index, int value, ASMDB_SETTING_STREAMS& streams) const { mux_select(io_index, value, streams); }
    DEV_PHYS_IMPL_ENUM get_reg_kind() const { return m_reg_kind; }
    bool ties_off_when_unconnected() const { return m_tie_off_when_unconnected; }

private:
    DEV_PHYS_IMPL_ENUM m_reg_kind;
    ASMIO_REG_RULE m_process_atom_rule;
    bool m_tie_off_when_unconnected = false;
};

class ASMIO_MIO_DDIO_SELECT_REG : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_DDIO_SELECT_REG(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group) {}
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
};

class ASMIO_MIO_REG_FEEDS_PIN_OUT : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_REG_FEEDS_PIN_OUT(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

private:
    friend struct ASMIO_REG_TEST_ACCESS;
    bool m_tco_one_selects_bypass = false;
};

class ASMIO_MIO_REG_FEEDS_PIN_OUT_GORSE : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_REG_FEEDS_PIN_OUT_GORSE(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
};

class ASMIO_MIO_REG_OUTREG_SELECT_OUTPUT : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_REG_OUTREG_SELECT_OUTPUT(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group) {}
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
};

class ASMIO_MIO_POWERS_UP_HIGH : public ASM_ARCH_GROUP
{
public:
    ASMIO_MIO_POWERS_UP_HIGH(const ASMDB_ARCH_GROUP_BASE* group, DEV_PHYS_IMPL_ENUM reg_kind)
        : ASM_ARCH_GROUP(group), m_reg_kind(reg_kind)
    {
    }
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

private:
    friend struct ASMIO_REG_TEST_ACCESS;
    DEV_PHYS_IMPL_ENUM m_reg_kind;
};

class ASMIO_MIO_PIN_MODE : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_PIN_MODE(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
    void process_end_of_phase(ASMDB_SETTING_STREAMS& streams) override;
    int query_end_of_phase() override;

private:
    friend struct ASMIO_REG_TEST_ACCESS;
    ASMDB_ARCH_GROUP_BLOCK_TYPE m_io_block_type = BLOCK_NO_TYPE;
};

class ASMIO_MIO_CFF_SCAN_CHAIN_SELECTION : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_CFF_SCAN_CHAIN_SELECTION(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group) {}
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
};

// Writes nothing per atom; at the end of the phase it bypasses the scan chain of every pin
// without an atom.
class ASMIO_MIO_BF_SCAN_CHAIN_BYPASS : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_BF_SCAN_CHAIN_BYPASS(const ASMDB_ARCH_GROUP_BASE* group);
    void process_end_of_phase(ASMDB_SETTING_STREAMS& streams) override;
    int query_end_of_phase() override { return 1; }

private:
    friend struct ASMIO_REG_TEST_ACCESS;
    ASMDB_ARCH_GROUP_BLOCK_TYPE m_io_block_type = BLOCK_NO_TYPE;
};

// ---- Output-enable inversion ----

struct ASMIO_OE_INVERT_CASE;

class ASMIO_MIO_OE_INVERT : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_OE_INVERT(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
    void process_end_of_phase(ASMDB_SETTING_STREAMS& streams) override;
    int query_end_of_phase() override;

private:
    friend struct ASMIO_REG_TEST_ACCESS;
    // The output buffers of a differential pair drive their output enables alike, and (unless
    // the family's flags say otherwise) the two I/Os register them alike.
    void check_pair_output_enables(const CDB_ATOM_NODE* pad_atom, const CDB_ATOM_NODE* comp_pad,
                                   const asmio_reg::MASK& mask) const;
    // The steps of process_atom, over the case of one atom.
    void read_io_facts(ASMIO_OE_INVERT_CASE& k) const;
    void select_oe_case(ASMIO_OE_INVERT_CASE& k) const;
    bool pair_step(ASMIO_OE_INVERT_CASE& k) const;
    void path_check(ASMIO_OE_INVERT_CASE& k) const;
    void polarity_step(ASMIO_OE_INVERT_CASE& k) const;

    bool m_oe_flag_a = false;
    bool m_can_have_bidir_differential_pins = false;
    bool m_oe_flag_c = false;
    bool m_unused_oe_invert = false;
    bool m_oe_flag_e = false;
    bool m_oe_flag_f = false;
    bool m_oe_flag_g = true;
    bool m_oe_flag_h = false;
    bool m_invert_oe0 = false;
    bool m_oe_flag_j = false;
    ASMDB_ARCH_GROUP_BLOCK_TYPE m_io_block_type = BLOCK_NO_TYPE;
};

// ---- LAB-line connections ----

class ASMIO_MIO_LABLINE_TO_CLR : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_LABLINE_TO_CLR(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
};

class ASMIO_MIO_LABLINE_TO_SCLR : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_LABLINE_TO_SCLR(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

private:
    void process_clock_divider(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
};

class ASMIO_MIO_LABLINE_TO_DATA : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_LABLINE_TO_DATA(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

private:
    friend struct ASMIO_REG_TEST_ACCESS;
    DB_INPUT_PORT_TYPE m_port;
};

class ASMIO_MIO_LABLINE_TO_INPUT : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_LABLINE_TO_INPUT(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

private:
    friend struct ASMIO_REG_TEST_ACCESS;
    DB_INPUT_PORT_TYPE m_port;
};

class ASMIO_MIO_LABLINE_TO_OE : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_LABLINE_TO_OE(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

private:
    friend struct ASMIO_REG_TEST_ACCESS;
    DB_INPUT_PORT_TYPE m_port;
};

class ASMIO_MIO_LABLINE_TO_OUTPUT : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_LABLINE_TO_OUTPUT(const ASMDB_ARCH_GROUP_BASE* group);
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

private:
    friend struct ASMIO_REG_TEST_ACCESS;
    DB_INPUT_PORT_TYPE m_port;
};

class ASMIO_MIO_AT_CLKDIV_PIA_TO_PHASEINVERTCTRL : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_AT_CLKDIV_PIA_TO_PHASEINVERTCTRL(const ASMDB_ARCH_GROUP_BASE* group)
        : ASM_ARCH_GROUP(group)
    {
    }
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
};
