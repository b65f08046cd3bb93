// The generic DQS setting classes: which input of an atom carries a DQS group's signal, and
// the classes that turn the DQS logic, delay chains, DQS enable, clock dividers, phase
// alignment and OCT registers of a group into its settings.
#include "asmio_dqs.h"

#include "asmcc.h"
#include "cdb_re_netlist.h"
#include "cfg.h"
#include "cga_interface.h"
#include "quessa_internal_error.h"

namespace
{

using PIN_MODEL = ASMIO_MODULAR_IO_PIN_MODEL;
using USAGE = PIN_MODEL::ASMIO_IO_USAGE_ENUM;

// The rules, templates and tables below keep ports as plain ints, so that -1 can stand for "no
// port" and a port can be a template argument. These casts are applied where a number is handed to
// the netlist.
constexpr auto in_port(int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); }
constexpr auto out_port(int port) { return static_cast<DB_OUTPUT_PORT_TYPE>(port); }

// Ports of the atom netlist.
constexpr int DB_DATA_OUT = 3;
constexpr int DB_CLOCK = 7;
constexpr int DB_CLOCK_ENABLE = 8;
constexpr int DB_REG_OUT = 10;
constexpr int DB_DATA_IN = 20;
constexpr int DB_OUTPUT_ENABLE = 22;
constexpr int DB_ARESET = 73;
constexpr int DB_SRESET = 74;
constexpr int DB_DELAY_CTRL_IN = 271;
constexpr int DB_OFFSET_CTRL_IN = 272;
constexpr int DB_DQS_ENABLE_OUT = 525;
constexpr int DB_DQS_ENABLE = 560;
constexpr int DB_DQS_ENABLE_IN = 562;
constexpr int DB_DYNAMIC_TERMINATION_CONTROL = 569;
constexpr int DB_MASTER_IN = 571;
constexpr int DB_CLKHI = 581;
constexpr int DB_SLAVE_OUT = 549;
constexpr int DB_DIVIDER_PHASE_SETTING = 531;
constexpr int DB_DELAY_CTRL_OUT = 251;
constexpr int DB_LEVELING_CLOCK_IN = 3081;

// Physical implementations.
constexpr int HALF_RATE_RTENA = 442;
// This value and 442 tell apart the two placements of a DDIO output that matter here: 443 is the
// one in the DQS-enable path, 442 the one in the OCT path. The atom kind alone does not separate
// them.
constexpr int HALF_RATE_DQSENA = 443;
constexpr int T7 = 449;
constexpr int T9_RTENA = 454;
constexpr int T10_RTENA = 458;
constexpr int T11 = 459;

// A location element, compared with get_location_element(), not a physical implementation like the
// numbers above. It is compared by at_oct_control_reg().
constexpr int MP_OCT_CONTROL_REG = 646;

// Input selects and DLL selections.
constexpr int ASM_DDR_IO_CLK_DIVIDER_INPUT_SELECT_MAX = 3;
// The value reported for a delay-chain input whose driver is neither a constant nor a DLL. The VCC
// and GND values that follow are the one pair allowed to mix on the same bus; see
// ASMIO_MIO_DQS_DELAY_CHAIN_INPUT_SELECT.
constexpr int ASM_DDR_INPUT_SELECT_OTHER = 2;
constexpr int ASM_DDR_INPUT_SELECT_VCC = 3;
constexpr int ASM_DDR_INPUT_SELECT_GND = 4;

// Group type 401 turns these two modes into its setting: 4 gives 0 and 5 gives 1. Another mode on
// a phase alignment in the OCT register location is reported as an error.
constexpr int CDB_ATOM_OUTPUT_PHASE_ALIGNMENT_OPERATION_MODE_RTENA = 4;
constexpr int CDB_ATOM_OUTPUT_PHASE_ALIGNMENT_OPERATION_MODE_EXTENDED_RTENA = 5;

constexpr auto key_bool(int key) { return static_cast<CGA_BOOL_DATA_ENUM>(key); }
constexpr auto key_enum(int key) { return static_cast<CGA_ENUM_DATA_ENUM>(key); }
constexpr auto key_uint(int key) { return static_cast<CGA_UINT_DATA_ENUM>(key); }

// Each configuration read in this file goes through this accessor, so the static interface pointer
// has to be set before the first atom is processed.
const CGA_INTERFACE* cga()
{
    ASMIO_ASSERT(ASM_MODEL::s_cga_interface != NULL);
    return ASM_MODEL::s_cga_interface;
}

// Usages are passed as bare bit numbers throughout. In the OCT path, for example, 18 is the DDIO
// output, 19 the DDIO output enable, 20 the flip-flop, 21 the phase alignment, 23 the T9 chain and
// 24 the T10 chain.
bool has(const ASMIO_IO_USAGE_MASK& mask, int usage) { return mask.is_set(static_cast<USAGE>(usage)); }

// Flip-flops, DDIO output enables and phase alignments are accepted as OCT registers by their
// place, because the same kinds of atom can also sit elsewhere in an I/O. Callers combine this
// test with an atom-kind test.
bool at_oct_control_reg(const CDB_ATOM_NODE* atom)
{
    return static_cast<int>(atom->get_location_element()) == MP_OCT_CONTROL_REG;
}

bool phys_impl_is(const CDB_ATOM_NODE* atom, int phys_impl)
{
    return static_cast<int>(asmio_read_phys_impl(atom)) == phys_impl;
}

// Reads of configuration values that must be there; a missing one reports `text`.
bool read_bool(const CDB_ATOM_NODE* atom, int key, const char* text)
{
    bool value = false;
    // The return value says whether the atom has the key at all, and is separate from the value
    // read. A stored false is a normal result; a key that is absent is the error. Callers must
    // therefore check the atom kind before they read a key that belongs to one kind.
    if (!cga()->get_bool_data(atom, key_bool(key), &value))
        ASMIO_INTERNAL_ERROR(text);
    return value;
}

int read_enum(const CDB_ATOM_NODE* atom, int key, const char* text)
{
    int value = 0;
    // As in read_bool, failure is judged by the return value, so a stored 0 passes as an ordinary
    // value.
    if (!cga()->get_enum_data(atom, key_enum(key), &value))
        ASMIO_INTERNAL_ERROR(text);
    return value;
}

unsigned read_uint(const CDB_ATOM_NODE* atom, int key, const char* text)
{
    unsigned value = 0;
    if (!cga()->get_uint_data(atom, key_uint(key), &value))
        ASMIO_INTERNAL_ERROR(text);
    return value;
}

// The text of a failed read is its error message. These four are shared by several classes and are
// undefined again at the end of the file.
#define USE_PHASECTRL_CLOCK_CALL "s_cga_interface->get_bool_data(atom, CGA_BOOL_USE_PHASECTRL_CLOCK, &use_phasectrl_clock)"
#define USE_PRIMARY_CLOCK_CALL "s_cga_interface->get_bool_data(atom, CGA_BOOL_USE_PRIMARY_CLOCK, &use_primary_clock)"
#define BYPASS_INPUT_REGISTER_CALL \
    "s_cga_interface->get_bool_data(atom, CGA_BOOL_BYPASS_INPUT_REGISTER, &bypass_input_register)"
#define USE_PHASECTRLIN_CALL "s_cga_interface->get_bool_data(atom, CGA_BOOL_USE_PHASECTRLIN, &use_phasectrlin)"

// The routing element that drives a routed input directly (its routing object's source).
const CDB_RE_NODE* routing_source(const CDB_ATOM_ITERM* iterm)
{
    // This takes exactly one step back in the routing, unlike asmio_first_useful_source, which
    // other classes use. The input must already be routed: each link, from the routing input to
    // its source and on to that source's node, is asserted.
    const CDB_RE_OBJECT* re_iterm = iterm->get_equivalent_re_iterm();
    ASMIO_ASSERT(re_iterm != NULL);
    const CDB_RE_OBJECT* re_source = re_iterm->get_source();
    ASMIO_ASSERT(re_source != NULL);
    const CDB_RE_NODE* re_node = re_source->get_re_node();
    ASMIO_ASSERT(re_node != NULL);
    return re_node;
}

// The dynamic-source check: input (port, index) must be driven directly by an output of usage
// `usage` of a DQS configuration atom.
void check_dynamic_source(const CDB_ATOM_NODE* atom, int port, int index, int usage, const char* missing,
                          const char* usage_text)
{
    // The order of the tests matters: the input must be driven before its source can be followed,
    // and the source must be a DQS configuration atom before its output usage means anything. The
    // last test rejects a correct source that reaches the input by an indirect route.
    const CDB_ATOM_ITERM* iterm = asmio_driven_input(atom, port, index);
    if (iterm == nullptr)
        ASMIO_INTERNAL_ERROR(missing);
    const CDB_ATOM_OTERM* oterm = iterm->get_source();
    const CDB_ATOM_NODE* source = oterm->get_my_node();
    ASMIO_ASSERT(source->is_dqs_config());
    if (static_cast<int>(oterm->get_any_usage_as()) != usage)
        ASMIO_INTERNAL_ERROR(usage_text);
    ASMIO_ASSERT(asm_is_direct_connection(source, iterm));
}

// Checks indices 0 to count - 1 of the port, so a count of 3 checks 0, 1 and 2. One undriven bit
// is enough to report `missing`, because a dynamic control needs its whole bus.
void check_dynamic_sources(const CDB_ATOM_NODE* atom, int port, int count, int usage, const char* missing,
                           const char* usage_text)
{
    for (int index = 0; index < count; ++index)
        check_dynamic_source(atom, port, index, usage, missing, usage_text);
}

// Output `out` of the atom feeds exactly one non-inverted input (in, 0) of an atom of `usage`,
// directly; each failure reports the call.
#define CHECK_SINGLE_DIRECT_CONNECT(atom, out, usage, in)                                                         \
    do                                                                                                            \
    {                                                                                                             \
        if (!asmio_get_pin_model()->is_single_direct_connect(atom, out_port(out), 0, PIN_MODEL::usage, in_port(in), \
                                                             0, PIN_MODEL::ASMIO_INV_POS))                        \
            ASMIO_INTERNAL_ERROR("s_modular_io_pin_model->is_single_direct_connect(atom, " #out ", 0, " #usage ", " #in \
                                 ", 0, ASMIO_INV_POS)");                                                          \
    } while (false)

// Whether `atom`'s input (port, 0) is driven directly by an I/O clock divider.
bool fed_directly_by_divider(const CDB_ATOM_ITERM* iterm)
{
    // Both parts are needed: a divider that reaches the input by an indirect route does not count.
    // The input must have a source, which holds for the one caller because it passes the result of
    // asmio_driven_input after a null test.
    const CDB_ATOM_NODE* source_atom = iterm->get_source()->get_my_node();
    ASMIO_ASSERT(source_atom != NULL);
    return source_atom->is_io_clock_divider() && asm_is_direct_connection(source_atom, iterm);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Which input carries the group's signal.
// ---------------------------------------------------------------------------------------------

// What a rule of get_dqs_input_port_status works on: the atom, the usage mask of its DQS group,
// the group's type and index, and the input (and input index) the rule chooses, -1 for none.
struct ASMIO_DQS_PORT_QUERY
{
    // Held by reference for the one question a rule puts back to the group, the input select of a
    // clock divider. The query is a local of get_dqs_input_port_status and does not outlive the
    // group.
    const ASMIO_MIO_DQS_ARCH_GROUP& group;
    CDB_ATOM_NODE* atom;
    ASMIO_IO_USAGE_MASK mask;
    int type = 0;
    int index = 0;
    // A rule leaves this at -1 when the atom is not the one its group type is about, or when the
    // input is fed from inside the group. The caller then returns false, which is a normal
    // outcome.
    int chosen = -1;
    // Stays 0 except in rule_delay_ctrl_in, where the port is a bus and the group index names the
    // bit.
    int port_index = 0;

    bool m(int usage) const { return has(mask, usage); }
    // Usage `usage` must be set, else `text` is the broken invariant.
    void req(int usage, const char* text) const
    {
        // Called once the atom kind is known. The atom being processed proves that the stage
        // exists, so a clear bit means that the mask and the netlist disagree.
        if (!m(usage))
            ASMIO_INTERNAL_ERROR(text);
    }
    // The T-check of the OCT control path on an output.
    void t_check(int out) const
    {
        // T9 comes before T10 in the path, so it is tested first. With bits 23 and 24 both set, a
        // register must feed T9, and the link from T9 to T10 is checked when the T9 atom itself is
        // processed. With neither set there is nothing to check.
        if (m(23))
            CHECK_SINGLE_DIRECT_CONNECT(atom, out, ASMIO_DQS_T9_DELAY_RTENA, DB_DATA_IN);
        else if (m(24))
            CHECK_SINGLE_DIRECT_CONNECT(atom, out, ASMIO_DQS_T10_DELAY_RTENA, DB_DATA_IN);
    }
    int io_clock_divider_input_select() const { return group.get_io_clock_divider_input_select(atom); }
};

namespace
{

// Types 321 and 434, 322 and 397, 330, 336 and 433: one input of an I/O or DQS configuration.
template <int PORT>
void rule_config_input(ASMIO_DQS_PORT_QUERY& q)
{
    // Both configuration atoms share this rule, and the port comes from the rule table: 567, 20 or
    // 7 depending on the row.
    if (q.atom->is_io_config() || q.atom->is_dqs_config())
        q.chosen = PORT;
}

// Step list A: the post-amble path of group index 0.
void post_amble_path(ASMIO_DQS_PORT_QUERY& q)
{
    // The stages run in the order DDIO output (15), enable control (14), T11 chain (13), enable
    // (12). The signal enters at the first stage that exists, so each stage chooses its input only
    // if the earlier bits are clear, and checks that its output feeds the next stage present. With
    // 14, 12 and 10 set, the enable control chooses port 562 and must feed port 560 of the enable
    // directly; the enable atom then chooses nothing.
    CDB_ATOM_NODE* atom = q.atom;
    // The optional stages lead up to the enable, so having one of them requires both the enable
    // (12) and the DQS delay chain (10). This is tested for each atom, whatever its kind.
    if (q.m(15) || q.m(14) || q.m(13))
    {
        q.req(12, "exists_enable");
        q.req(10, "exists_dqs_delay_chain");
    }
    if (atom->is_ddio_out() && phys_impl_is(atom, HALF_RATE_DQSENA))
    {
        q.req(15, "exists_ddio_out");
        // The DDIO output heads the path, so its input is chosen without looking at other bits.
        // Index 0 takes port 550 here, and index 1 takes 551 in rule_post_amble.
        q.chosen = 550;
        // Finds the nearest later stage: the enable control if there is one, otherwise the T11
        // chain, otherwise the enable itself.
        if (q.m(14))
            CHECK_SINGLE_DIRECT_CONNECT(atom, DB_DATA_OUT, ASMIO_DQS_ENABLE_CTRL, DB_DQS_ENABLE_IN);
        else if (!q.m(13))
            CHECK_SINGLE_DIRECT_CONNECT(atom, DB_DATA_OUT, ASMIO_DQS_ENABLE, DB_DQS_ENABLE);
        else
            CHECK_SINGLE_DIRECT_CONNECT(atom, DB_DATA_OUT, ASMIO_DQS_T11_DELAY_CHAIN, DB_DATA_IN);
    }
    else if (atom->is_dqs_enable_ctrl())
    {
        q.req(14, "exists_enable_ctrl");
        // With a DDIO output in front, the enable control is fed from inside the group and there
        // is no group input to choose. The output check below applies in both cases.
        if (!q.m(15))
            q.chosen = DB_DQS_ENABLE_IN;
        if (!q.m(13))
            CHECK_SINGLE_DIRECT_CONNECT(atom, DB_DQS_ENABLE_OUT, ASMIO_DQS_ENABLE, DB_DQS_ENABLE);
        else
            CHECK_SINGLE_DIRECT_CONNECT(atom, DB_DQS_ENABLE_OUT, ASMIO_DQS_T11_DELAY_CHAIN, DB_DATA_IN);
    }
    else if (atom->is_delay_chain() && phys_impl_is(atom, T11))
    {
        q.req(13, "exists_delay_chain");
        // T11 is the head of the path only when neither the DDIO output nor the enable control
        // exists. Only the enable can follow it, so the check after this needs no choice of
        // destination.
        if (!q.m(15) && !q.m(14))
            q.chosen = DB_DATA_IN;
        CHECK_SINGLE_DIRECT_CONNECT(atom, DB_DATA_OUT, ASMIO_DQS_ENABLE, DB_DQS_ENABLE);
    }
    else if (atom->is_dqs_enable())
    {
        q.req(12, "exists_enable");
        if (!q.m(15) && !q.m(14) && !q.m(13))
            q.chosen = DB_DQS_ENABLE;
    }
}

// Types 323 and 421: the post-amble enable.
void rule_post_amble(ASMIO_DQS_PORT_QUERY& q)
{
    // Index 1 exists for the second data input of the DDIO output. The other stages have no
    // counterpart, so for them index 1 chooses nothing.
    if (q.index == 1)
    {
        if (q.atom->is_ddio_out() && phys_impl_is(q.atom, HALF_RATE_DQSENA))
            q.chosen = 551;
    }
    else if (q.index == 0)
    {
        post_amble_path(q);
    }
    else
    {
        ASMIO_INTERNAL_ERROR("unknown LABLINE_TO_POST_AMBLE index");
    }
}

// Step list B: the OCT control path of group index 0.
void oct_control_path(ASMIO_DQS_PORT_QUERY& q)
{
    CDB_ATOM_NODE* atom = q.atom;
    // True when no register stage of the OCT path exists: no DDIO output (18), DDIO output enable
    // (19), flip-flop (20) or phase alignment (21). The delay chains and the output buffer can
    // only be the head of the path in that case.
    const bool rest_clear = !q.m(18) && !q.m(19) && !q.m(20) && !q.m(21);
    if (atom->is_ddio_out() && phys_impl_is(atom, HALF_RATE_RTENA))
    {
        q.req(18, "exists_ddio_out");
        q.chosen = 550;
        // The DDIO output may feed any of three register kinds. If the mask has none of them it
        // must feed the first delay chain present, and if there is no chain either, its output is
        // not checked here.
        if (q.m(21))
            CHECK_SINGLE_DIRECT_CONNECT(atom, DB_DATA_OUT, ASMIO_DQS_OUTPUT_PHASE_ALIGN_RTENA, DB_DATA_IN);
        else if (q.m(19))
            CHECK_SINGLE_DIRECT_CONNECT(atom, DB_DATA_OUT, ASMIO_DQS_DDIO_OE_RTENA, DB_OUTPUT_ENABLE);
        else if (q.m(20))
            CHECK_SINGLE_DIRECT_CONNECT(atom, DB_DATA_OUT, ASMIO_DQS_FF_RTENA, DB_DATA_IN);
        else
            q.t_check(DB_DATA_OUT);
    }
    else if (atom->is_ff() && at_oct_control_reg(atom))
    {
        q.req(20, "exists_ff");
        // The flip-flop, the phase alignment and the output enable follow the same pattern: the
        // register is the head of the path unless a DDIO output (18) feeds it. With 20 and 24 set,
        // the flip-flop chooses port 20, its output port 10 must feed T10 directly, and the T10
        // atom chooses nothing.
        if (!q.m(18))
            q.chosen = DB_DATA_IN;
        q.t_check(DB_REG_OUT);
    }
    else if (atom->is_output_phase_alignment() && at_oct_control_reg(atom))
    {
        q.req(21, "exists_out_phase_align");
        if (!q.m(18))
            q.chosen = DB_DATA_IN;
        q.t_check(DB_DATA_OUT);
    }
    else if (atom->is_ddio_oe() && at_oct_control_reg(atom))
    {
        q.req(19, "exists_ddio_oe");
        if (!q.m(18))
            q.chosen = DB_OUTPUT_ENABLE;
        q.t_check(DB_DATA_OUT);
    }
    else if (atom->is_delay_chain() && phys_impl_is(atom, T9_RTENA))
    {
        q.req(23, "exists_t9_delay");
        // Bit 24 is not part of this test, because T10 comes after T9 and cannot feed it.
        if (rest_clear)
            q.chosen = DB_DATA_IN;
        if (q.m(24))
            CHECK_SINGLE_DIRECT_CONNECT(atom, DB_DATA_OUT, ASMIO_DQS_T10_DELAY_RTENA, DB_DATA_IN);
    }
    else if (atom->is_delay_chain() && phys_impl_is(atom, T10_RTENA))
    {
        q.req(24, "exists_t10_delay");
        // T10 is the last chain, so T9 must be missing too before the group's signal can enter
        // here.
        if (rest_clear && !q.m(23))
            q.chosen = DB_DATA_IN;
    }
    else if (atom->is_io_obuf())
    {
        // The buffer takes the group's signal directly when the path has no stage at all.
        // Otherwise its control comes from the group's own atoms and no input is chosen, but a
        // driven control must not be inverted. An undriven control is accepted.
        if (rest_clear && !q.m(23) && !q.m(24))
        {
            q.chosen = DB_DYNAMIC_TERMINATION_CONTROL;
        }
        else
        {
            const CDB_ATOM_ITERM* dyn_term_ctrl = asmio_driven_input(atom, DB_DYNAMIC_TERMINATION_CONTROL);
            if (dyn_term_ctrl != nullptr)
                ASMIO_ASSERT(!dyn_term_ctrl->is_inverted());
        }
    }
}

// Types 324 and 420: the OCT control.
void rule_oct_control(ASMIO_DQS_PORT_QUERY& q)
{
    if (q.index == 1)
    {
        // As in rule_post_amble, index 1 concerns the second data input of the DDIO output alone,
        // here the one placed for the OCT path.
        if (q.atom->is_ddio_out() && phys_impl_is(q.atom, HALF_RATE_RTENA))
            q.chosen = 551;
    }
    else if (q.index == 0)
    {
        oct_control_path(q);
    }
    else
    {
        ASMIO_INTERNAL_ERROR("unknown LABLINE_TO_OCT_CONTROL index");
    }
}

// Types 325 and 368: the delay control of a DQS delay chain, by what drives its DELAYCTRL element.
void rule_delay_ctrl_in(ASMIO_DQS_PORT_QUERY& q)
{
    if (!q.atom->is_dqs_delay_chain())
        return;
    // The group index is the bit of the delay-control bus. An undriven bit has no source to
    // classify and leaves the query without a choice.
    const CDB_ATOM_ITERM* iterm = asmio_driven_input(q.atom, DB_DELAY_CTRL_IN, q.index);
    if (iterm == nullptr)
        return;
    const CDB_RE_OBJECT* re_iterm = iterm->get_equivalent_re_iterm();
    ASMIO_ASSERT(re_iterm != NULL);
    const CDB_RE_OBJECT* src_re_oterm = re_iterm->get_source();
    ASMIO_ASSERT(src_re_oterm != NULL);
    const CDB_RE_NODE* src_re_node = src_re_oterm->get_re_node();
    ASMIO_ASSERT(src_re_node != NULL);
    const int src_re_type = static_cast<int>(src_re_node->get_re_type());
    // The input must be reached through a routing element of type 439. That element has a single
    // input, and it is the driver of this input, one step further back, that decides the result.
    if (src_re_type != 439)
        ASMIO_INTERNAL_ERROR("src_re_type == CDB_RE_DQS_DELAYCTRL_ENUM");
    const CDB_RE_OBJECT* delayctrl_iterm = src_re_node->get_single_iterm();
    ASMIO_ASSERT(delayctrl_iterm != NULL && delayctrl_iterm->get_source() != NULL);
    switch (static_cast<int>(delayctrl_iterm->get_source()->get_re_node()->get_re_type()))
    {
    // These drivers make the bit an input to be set, so both port and index are filled in: group
    // index 2 gives port 271 with index 2.
    case 398: case 448:
        q.chosen = DB_DELAY_CTRL_IN;
        q.port_index = q.index;
        break;
    // A known driver for which no input is chosen. It has its own case so that it is not reported
    // as unknown.
    case 523:
        break;
    default:
        ASMIO_INTERNAL_ERROR("unknown DELAYCTRLIN source");
    }
}

// Types 326 and 367: the update enable of a DQS delay chain, by its routing source.
void rule_update_enable(ASMIO_DQS_PORT_QUERY& q)
{
    if (!q.atom->is_dqs_delay_chain())
        return;
    const CDB_ATOM_ITERM* iterm = asmio_driven_input(q.atom, 76);
    if (iterm == nullptr)
        return;
    // The decision rests on the immediate routing driver. Types 398 and 529 choose port 76, type
    // 2023 is accepted without a choice, and anything else is reported so that a new kind of
    // source cannot pass unnoticed.
    switch (static_cast<int>(routing_source(iterm)->get_re_type()))
    {
    case 398: case 529:
        q.chosen = 76;
        break;
    case 2023:
        break;
    default:
        ASMIO_INTERNAL_ERROR("unknown DQS UPDATE_ENABLE source");
    }
}

// Types 327 and 435: the clock enable of the DQS configuration (index 0) or of the I/O
// configuration of the group's index.
void rule_config_clock_enable(ASMIO_DQS_PORT_QUERY& q)
{
    // Index 0 is reserved for the DQS configuration atom. The I/O configuration atoms are numbered
    // from 1.
    if (q.atom->is_dqs_config() && q.index == 0)
    {
        q.chosen = DB_CLOCK_ENABLE;
    }
    else if (q.atom->is_io_config() && q.index >= 1)
    {
        int io_block = 0;
        const long io_index = asmio_first_io_index(&io_block);
        if (io_index == -1)
            ASMIO_INTERNAL_ERROR("can't resolve this IO config atom");
        // Turns the atom's I/O index into its position among the I/O configurations. Position 2
        // matches group index 3, since index 0 belongs to the DQS configuration. Other positions
        // belong to another group index and choose nothing.
        const long config_index = asmio_convert_index(io_index, io_block, 59);
        ASMIO_ASSERT(config_index != -1);
        if (q.index == 1 + config_index)
            q.chosen = DB_CLOCK_ENABLE;
    }
}

// Types 328, 334 and 437 (step list C): the clock of the DQS-enable or OCT registers, unless an
// I/O clock divider drives it directly.
void rule_register_clock(ASMIO_DQS_PORT_QUERY& q)
{
    CDB_ATOM_NODE* atom = q.atom;
    // Set for the two kinds of atom whose clock may come from a clock divider, the DDIO output and
    // the half-rate input. Both set `chosen` at the same time, so the divider test below always
    // has a real port to look up.
    bool check_divider = false;
    if (atom->is_ddio_out() && phys_impl_is(atom, HALF_RATE_DQSENA))
    {
        q.req(15, "exists_ddio_out_dqsena");
        // Type 437 shares this rule for the other registers, but takes no clock from the DDIO
        // output.
        if (q.type != 437)
        {
            q.chosen = DB_CLKHI;
            check_divider = true;
        }
    }
    else if (atom->is_half_rate_input())
    {
        q.chosen = DB_CLOCK;
        check_divider = true;
    }
    else if (atom->is_ff() && at_oct_control_reg(atom))
    {
        q.req(20, "exists_ff_rtena");
        q.chosen = DB_CLOCK;
    }
    else if (atom->is_ddio_oe() && at_oct_control_reg(atom))
    {
        q.req(19, "exists_ddio_oe_rtena");
        q.chosen = DB_CLOCK;
    }
    // A clock that comes straight from a divider is not an input of the group, so the choice made
    // above is withdrawn. Atoms in the OCT register location skip this test and keep their choice.
    if (check_divider && !at_oct_control_reg(atom))
    {
        const CDB_ATOM_ITERM* iterm = asmio_driven_input(atom, q.chosen);
        if (iterm != nullptr && fed_directly_by_divider(iterm))
        {
            q.req(22, "exists_io_clock_divider");
            // The half-rate input must take the divider's clock uninverted. An inverted high clock
            // of the DDIO output is allowed, and ASMIO_MIO_DQS_DDIO_OUT_DQSENA_CLK_INVERT turns it
            // into a setting.
            if (q.chosen == DB_CLOCK)
                ASMIO_ASSERT(!iterm->is_inverted());
            q.chosen = -1;
        }
    }
}

// Types 329, 335 and 438: the high clock of the OCT enable's DDIO output.
void rule_rtena_clock(ASMIO_DQS_PORT_QUERY& q)
{
    // The DDIO output in the OCT path has a rule of its own and, unlike the one in the DQS-enable
    // path, is not tested for a divider as its source.
    if (q.atom->is_ddio_out() && phys_impl_is(q.atom, HALF_RATE_RTENA))
        q.chosen = DB_CLKHI;
}

// Types 331, 337 and 502: the leveling clock of source 1, or the clock of the enable control,
// the input phase alignment or an I/O clock divider.
void rule_capture_clock(ASMIO_DQS_PORT_QUERY& q)
{
    CDB_ATOM_NODE* atom = q.atom;
    const auto* const s_io_atom_proxy = ASM_MODEL::s_io_atom_proxy;
    ASMIO_ASSERT(s_io_atom_proxy != NULL);
    // The clock source number of a leveling delay chain decides which of three rules takes its
    // clock: 1 belongs here, 2 to rule_secondary_clock and 0 to rule_primary_clock. A given chain
    // therefore matches at most one of them.
    if (atom->is_leveling_delay_chain() && s_io_atom_proxy->get_leveling_delay_clock_source(atom) == 1)
    {
        q.chosen = DB_LEVELING_CLOCK_IN;
    }
    else if (atom->is_dqs_enable_ctrl() || atom->is_input_phase_alignment())
    {
        if (atom->is_dqs_enable_ctrl())
            q.req(14, "exists_dqs_ena_ctrl");
        q.chosen = DB_CLOCK;
    }
    else if (atom->is_io_clock_divider())
    {
        q.req(22, "exists_io_clock_divider");
        // An input select of 0 means that the divider runs from the DQS bus, so its clock is not
        // one of the group's inputs. Type 502 leaves dividers out whatever their select.
        if (q.type != 502 && q.io_clock_divider_input_select() != 0)
            q.chosen = DB_CLOCK;
    }
}

// Types 332, 338 and 503: the secondary clock of an output phase alignment, or the leveling
// clock of source 2.
void rule_secondary_clock(ASMIO_DQS_PORT_QUERY& q)
{
    CDB_ATOM_NODE* atom = q.atom;
    if (atom->is_output_phase_alignment())
    {
        // This flag splits phase alignments between two rules: false chooses the clock here, true
        // chooses it in rule_primary_clock. Changing one test without the other would make both
        // rules, or neither, claim the same clock.
        const bool use_primary_clock = read_bool(atom, 246, USE_PRIMARY_CLOCK_CALL);
        if (!at_oct_control_reg(atom))
        {
            if (!use_primary_clock)
                q.chosen = DB_CLOCK;
        }
        else
        {
            // A phase alignment used as an OCT register must run on the primary clock, so the
            // secondary clock has no claim on it.
            ASMIO_ASSERT(use_primary_clock);
        }
    }
    else if (atom->is_leveling_delay_chain())
    {
        const auto* const s_io_atom_proxy = ASM_MODEL::s_io_atom_proxy;
        ASMIO_ASSERT(s_io_atom_proxy != NULL);
        if (s_io_atom_proxy->get_leveling_delay_clock_source(atom) == 2)
            q.chosen = DB_LEVELING_CLOCK_IN;
    }
}

// Types 333, 339 and 504: the primary clock of an output phase alignment, or the leveling clock
// of source 0.
void rule_primary_clock(ASMIO_DQS_PORT_QUERY& q)
{
    CDB_ATOM_NODE* atom = q.atom;
    if (atom->is_output_phase_alignment())
    {
        // The location is not tested here, so phase alignments in the OCT register location are
        // covered as well.
        if (read_bool(atom, 246, USE_PRIMARY_CLOCK_CALL))
            q.chosen = DB_CLOCK;
    }
    else if (atom->is_leveling_delay_chain())
    {
        const auto* const s_io_atom_proxy = ASM_MODEL::s_io_atom_proxy;
        ASMIO_ASSERT(s_io_atom_proxy != NULL);
        if (s_io_atom_proxy->get_leveling_delay_clock_source(atom) == 0)
            q.chosen = DB_LEVELING_CLOCK_IN;
    }
}

// Types 440, 441 and 442: the clock of the enable control.
void rule_enable_ctrl_clock(ASMIO_DQS_PORT_QUERY& q)
{
    if (q.atom->is_dqs_enable_ctrl())
        q.chosen = DB_CLOCK;
}

// The rule of each group type (-1 fills a row of fewer types).
struct ASMIO_DQS_PORT_RULE
{
    int types[3];
    void (*rule)(ASMIO_DQS_PORT_QUERY& q);
};

// No type occurs in two rows, so the order of the rows does not affect the lookup. A new group
// type needs an entry here, or get_dqs_input_port_status reports it as unknown.
const ASMIO_DQS_PORT_RULE ASMIO_DQS_PORT_RULES[] = {
    {{321, 434, -1}, rule_config_input<567>},
    {{322, 397, -1}, rule_config_input<DB_DATA_IN>},
    {{323, 421, -1}, rule_post_amble},
    {{324, 420, -1}, rule_oct_control},
    {{325, 368, -1}, rule_delay_ctrl_in},
    {{326, 367, -1}, rule_update_enable},
    {{327, 435, -1}, rule_config_clock_enable},
    {{328, 334, 437}, rule_register_clock},
    {{329, 335, 438}, rule_rtena_clock},
    {{330, 336, 433}, rule_config_input<DB_CLOCK>},
    {{331, 337, 502}, rule_capture_clock},
    {{332, 338, 503}, rule_secondary_clock},
    {{333, 339, 504}, rule_primary_clock},
    {{440, 441, 442}, rule_enable_ctrl_clock},
};

// Returns a pointer to the rule function, or nullptr when no row lists the type. The caller must
// test for that before it calls the rule.
void (*asmio_dqs_port_rule(int type))(ASMIO_DQS_PORT_QUERY&)
{
    for (const ASMIO_DQS_PORT_RULE& row : ASMIO_DQS_PORT_RULES)
        for (int row_type : row.types)
            if (row_type == type)
                return row.rule;
    return nullptr;
}

}  // namespace

// Returns true with port and port_index set when this atom carries the group's signal. On false,
// `port` is left as it was, so callers must not use it. One group type is asked about many atoms,
// and false is the ordinary answer for atoms it does not concern.
bool ASMIO_MIO_DQS_ARCH_GROUP::get_dqs_input_port_status(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE& port,
                                                         int& port_index) const
{
    // The DQS group of the atom: the current one, that of its I/O, or that of its leveling chain.
    long dqs_index = s_dqs_index;
    // An I/O index takes priority over the leveling chain. Once there is one, its conversion to a
    // DQS group must succeed, and the leveling index is not tried as a second chance.
    if (dqs_index == -1)
    {
        int io_block = 0;
        const long io_index = asmio_first_io_index(&io_block);
        if (io_index != -1)
        {
            dqs_index = asmio_convert_index(io_index, io_block, 58);
            ASMIO_ASSERT(dqs_index != -1);
        }
        else if (s_leveling_index != -1)
        {
            dqs_index = s_leveling_index;
        }
        else
        {
            ASMIO_INTERNAL_ERROR("non-I/O atom found in DQS input processing");
        }
    }
    // Its usage mask, then the rule of the group's type.
    ASMIO_DQS_PORT_QUERY q{*this, atom, ASMIO_IO_USAGE_MASK()};
    // The mask has to be filled before the rule runs, because the rules use its bits to tell which
    // stages exist.
    get_dqs_io_mask(dqs_index, q.mask);
    port_index = 0;
    q.type = group_type();
    q.index = group_index();
    void (*rule)(ASMIO_DQS_PORT_QUERY&) = asmio_dqs_port_rule(q.type);
    if (rule == nullptr)
        ASMIO_INTERNAL_ERROR("don't know how to process this archgroup in get_dqs_input_port_status");
    rule(q);
    port_index = q.port_index;
    if (q.chosen == -1)
        return false;
    port = in_port(q.chosen);
    return true;
}

namespace
{

// The input that get_dqs_input_port_status chose; the atom must have it.
CDB_ATOM_ITERM* chosen_input(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE input_port, int port_index)
{
    // The rules choose a port from the atom's kind and the mask, and this is where the atom is
    // shown to have it. A term that exists may still be unconnected, so each caller tests for that
    // itself.
    CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(input_port, port_index);
    if (iterm == nullptr)
        ASMIO_INTERNAL_ERROR("atom->implements(input_port)");
    return iterm;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// LAB lines, fast multiplexers and programmable inversion of the group's inputs.
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_DQS_LABLINE_TO_PORT::ASMIO_MIO_DQS_LABLINE_TO_PORT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_LABLINE_TO_PORT::~ASMIO_MIO_DQS_LABLINE_TO_PORT() = default;

// Asks for the group's input, follows it back to its first useful routing source, and writes that
// source's index if it is of type 191. The other accepted types write nothing here; for types 220
// and 226, ASMIO_MIO_DQS_FAST_MUX writes the selection.
void ASMIO_MIO_DQS_LABLINE_TO_PORT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_dqs_io_index();
    DB_INPUT_PORT_TYPE input_port{};
    int port_index = 0;
    if (io_index == -1 || !get_dqs_input_port_status(atom, input_port, port_index))
        return;
    CDB_ATOM_ITERM* iterm = chosen_input(atom, input_port, port_index);
    if (!iterm->is_connected())
        return;
    // Done before constants are dropped, so the polarity of a tied input is validated too, even
    // though it needs no routing setting.
    asm_validate_port_polarity(atom, iterm, input_port);
    if (iterm->is_vcc_or_gnd())
        return;
    const CDB_RE_NODE* re_source = asmio_first_useful_source(iterm);
    ASMIO_ASSERT(re_source != NULL);
    switch (static_cast<int>(re_source->get_re_type()))
    {
    case 191:
        mux_select(io_index, asmio_routing_index(re_source), streams);
        break;
    case 220: case 226: case 431:
        break;
    default:
        ASMIO_INTERNAL_ERROR("Illegal RE type found in DQS LEIM processing");
    }
}

ASMIO_MIO_DQS_FAST_MUX::ASMIO_MIO_DQS_FAST_MUX(const ASMDB_ARCH_GROUP_BASE* group) : ASMIO_MIO_DQS_ARCH_GROUP(group) {}
ASMIO_MIO_DQS_FAST_MUX::~ASMIO_MIO_DQS_FAST_MUX() = default;

void ASMIO_MIO_DQS_FAST_MUX::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_dqs_io_index();
    DB_INPUT_PORT_TYPE input_port{};
    int port_index = 0;
    if (io_index == -1 || !get_dqs_input_port_status(atom, input_port, port_index))
        return;
    CDB_ATOM_ITERM* iterm = chosen_input(atom, input_port, port_index);
    if (iterm->get_source() == nullptr)
        return;
    const CDB_RE_NODE* re_source = asmio_first_useful_source(iterm);
    ASMIO_ASSERT(re_source != NULL);
    int value = 0;
    switch (static_cast<int>(re_source->get_re_type()))
    {
    case 191:
        // 0 stands for the type 191 source. The other sources start at 1, hence the + 1 below:
        // routing index 0 gives 1 and routing index 3 gives 4.
        value = 0;
        break;
    case 220: case 226:
        value = asmio_routing_index(re_source) + 1;
        break;
    default:
        ASMIO_INTERNAL_ERROR("Illegal RE type found in DQS FAST MUX processing");
    }
    // Prints the selection for group type 337 when the option is on. It has no effect on the value
    // written below.
    const bool dump_rsc_clk_atoms = cfg_is_on("asmio_dump_rsc_clk_atoms", false);
    if (dump_rsc_clk_atoms && group_type() == 337)
        asmio_debug_print("RSC_CLOCK_FAST_MUX setting: atom=%d, io index=%d, value = %d", atom->get_id(),
                          static_cast<int>(io_index), value);
    mux_select(io_index, value, streams);
}

ASMIO_MIO_DQS_PROGRAMMABLE_INVERT::ASMIO_MIO_DQS_PROGRAMMABLE_INVERT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_PROGRAMMABLE_INVERT::~ASMIO_MIO_DQS_PROGRAMMABLE_INVERT() = default;

void ASMIO_MIO_DQS_PROGRAMMABLE_INVERT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_dqs_io_index();
    DB_INPUT_PORT_TYPE input_port{};
    int port_index = 0;
    if (io_index == -1 || !get_dqs_input_port_status(atom, input_port, port_index))
        return;
    const CDB_ATOM_ITERM* iterm = chosen_input(atom, input_port, port_index);
    // An unconnected input writes no setting at all, which is different from writing 0 for an
    // input that is not inverted.
    if (iterm->is_connected())
        mux_select(io_index, asmio_input_inverted(atom, iterm) ? 1 : 0, streams);
}

// ---------------------------------------------------------------------------------------------
// Configuration values of the DQS logic.
// ---------------------------------------------------------------------------------------------

namespace
{

constexpr const char* ILLEGAL_DQS_ATOM_STATE = "Illegal DQS atom state";

// An output-phase-alignment atom whose phase-control clock is used, and whether it runs on the
// group's DQS clock.
bool uses_phasectrl_clock(const CDB_ATOM_NODE* atom) { return read_bool(atom, 245, USE_PHASECTRL_CLOCK_CALL); }

// The index is converted to unsigned, so -1 would become a huge group number. Callers return or
// assert on -1 before they come here.
bool uses_dqs_clock(CDB_ATOM_NODE* atom, long index)
{
    return asmio_get_pin_model()->out_phase_align_uses_dqs_clk(atom, static_cast<unsigned long>(index));
}

}  // namespace

ASMIO_MIO_DQS_CGA_BOOL::ASMIO_MIO_DQS_CGA_BOOL(const ASMDB_ARCH_GROUP_BASE* group) : ASMIO_MIO_DQS_ARCH_GROUP(group) {}
ASMIO_MIO_DQS_CGA_BOOL::~ASMIO_MIO_DQS_CGA_BOOL() = default;

void ASMIO_MIO_DQS_CGA_BOOL::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_dqs_io_index();
    if (io_index == -1)
        return;
    // The switch filters out atoms the group type does not concern and fills in what to read. The
    // read, the wiring check and the write at the end are then shared by all types. A count of 0
    // means that the value needs no wiring check.
    int key = 0;
    int dynamic_count = 0;
    int dynamic_usage = 0;
    switch (group_type())
    {
    case 341:
        if (!atom->is_dqs_delay_chain())
            return;
        key = 242, dynamic_count = 3, dynamic_usage = 537;
        break;
    case 346:
        if (!atom->is_dqs_delay_chain())
            return;
        key = 128;
        break;
    case 359:
        // Phase controls of a clock divider apply when its input select is 1. A divider with
        // another select is skipped, as are other atoms.
        if (!atom->is_input_phase_alignment() &&
            !(atom->is_io_clock_divider() && get_io_clock_divider_input_select(atom) == 1))
            return;
        key = 242, dynamic_count = 4, dynamic_usage = 541;
        break;
    case 360:
    case 361:
        // The atom kind must be tested first, because reading the phase-control flag from an atom
        // without that key reports an error. Types 360 and 361 then divide the remaining atoms:
        // 361 takes those on the DQS clock, 360 the others.
        if (!atom->is_output_phase_alignment() || !uses_phasectrl_clock(atom) ||
            uses_dqs_clock(atom, io_index) != (group_type() == 361))
            return;
        key = 242, dynamic_count = 4, dynamic_usage = group_type() == 361 ? 539 : 540;
        break;
    case 370:
        if (!atom->is_dqs_enable_ctrl())
            return;
        key = 242, dynamic_count = 4, dynamic_usage = 538;
        break;
    case 393:
        if (!atom->is_dqs_enable_ctrl())
            return;
        key = 248;
        break;
    case 413:
        if (!atom->is_dqs_delay_chain())
            return;
        key = 281;
        break;
    default:
        ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_DQS_CGA_BOOL archgroup");
    }
    const bool value = read_bool(atom, key, ILLEGAL_DQS_ATOM_STATE);
    // Only a true value makes the phase depend on live inputs, so the wiring is checked in that
    // case alone. For type 361, bits 0 to 3 of port 559 must each come directly from a DQS
    // configuration output of usage 539.
    if (value && dynamic_count != 0)
        check_dynamic_sources(atom, 559, dynamic_count, dynamic_usage,
                              "found missing PHASE_CTRL_IN connections to DQS Logic Block atom",
                              "source_type == port_type");
    mux_select(io_index, value ? 1 : 0, streams);
}

ASMIO_MIO_DQS_CGA_ENUM::ASMIO_MIO_DQS_CGA_ENUM(const ASMDB_ARCH_GROUP_BASE* group) : ASMIO_MIO_DQS_ARCH_GROUP(group) {}
ASMIO_MIO_DQS_CGA_ENUM::~ASMIO_MIO_DQS_CGA_ENUM() = default;

void ASMIO_MIO_DQS_CGA_ENUM::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_dqs_io_index();
    if (io_index == -1)
        return;
    // Same plan as in ASMIO_MIO_DQS_CGA_BOOL: the switch selects the atom and the key, and the
    // code below reads, checks and writes. A dynamic_port of 0 marks a setting without a dynamic
    // form, as with type 345.
    int key = 0;
    int dynamic_port = 0;
    int dynamic_usage = 0;
    switch (group_type())
    {
    case 345:
        if (!atom->is_dqs_delay_chain())
            return;
        key = 31;
        break;
    case 399:
        // With the input register bypassed there is no setting to write, so the atom is skipped.
        // The two tests before it guard the read, which is meant for phase alignments.
        if (!atom->is_output_phase_alignment() || !at_oct_control_reg(atom) ||
            read_bool(atom, 282, BYPASS_INPUT_REGISTER_CALL))
            return;
        key = 96, dynamic_port = 563, dynamic_usage = 532;
        break;
    case 412:
    {
        if (!atom->is_io_clock_divider())
            return;
        // This setting comes from the wiring and not from a configuration key, so the case writes
        // it and returns. An undriven port 561 gives 0; one driven directly by the DQS
        // configuration's phase-setting output gives 4.
        int value = 0;
        if (const CDB_ATOM_ITERM* iterm = asmio_driven_input(atom, 561))
        {
            const CDB_ATOM_OTERM* oterm = iterm->get_source();
            const CDB_ATOM_NODE* source = oterm->get_my_node();
            ASMIO_ASSERT(source->is_dqs_config());
            if (static_cast<int>(oterm->get_any_usage_as()) != DB_DIVIDER_PHASE_SETTING)
                ASMIO_INTERNAL_ERROR("source_type == DB_DIVIDER_PHASE_SETTING");
            ASMIO_ASSERT(asm_is_direct_connection(source, iterm));
            value = 4;
        }
        mux_select(io_index, value, streams);
        return;
    }
    case 423:
        if (!atom->is_output_phase_alignment() || !at_oct_control_reg(atom))
            return;
        key = 97, dynamic_port = 572, dynamic_usage = 558;
        break;
    case 424:
        // Besides the atom kind, boolean 248 must be true for this setting to exist. It is the
        // same value that type 393 writes out.
        if (!atom->is_dqs_enable_ctrl() || !read_bool(atom, 248, ILLEGAL_DQS_ATOM_STATE))
            return;
        key = 97, dynamic_port = 572, dynamic_usage = 557;
        break;
    case 428:
        if (!atom->is_input_phase_alignment() &&
            !(atom->is_io_clock_divider() && get_io_clock_divider_input_select(atom) == 1))
            return;
        key = 99, dynamic_port = 574, dynamic_usage = 562;
        break;
    case 429:
        if (!atom->is_dqs_enable_ctrl())
            return;
        key = 99, dynamic_port = 574, dynamic_usage = 559;
        break;
    case 430:
    case 431:
        if (!atom->is_output_phase_alignment() || !uses_phasectrl_clock(atom) ||
            uses_dqs_clock(atom, io_index) != (group_type() == 431))
            return;
        key = 99, dynamic_port = 574, dynamic_usage = group_type() == 431 ? 560 : 561;
        break;
    default:
        ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_DQS_CGA_ENUM archgroup");
    }
    const int value = read_enum(atom, key, ILLEGAL_DQS_ATOM_STATE);
    // The value 4 means that the choice is made at run time by an input, so that input must come
    // directly from the DQS configuration. For type 429, a value of 4 requires port 574 to be
    // driven by usage 559. Other values are fixed choices and leave the port unchecked.
    if (value == 4 && dynamic_port != 0)
    {
        // There are three dynamic ports, 563, 572 and 574, and the last branch covers 574. A new
        // dynamic port needs its own text here.
        const char* missing = dynamic_port == 563   ? "found missing ENA_OUTPUT_CYCLE_DELAY connection to DQS Logic atom"
                              : dynamic_port == 572 ? "found missing ENA_PHASE_TRANSFER_REG connection to DQS Logic atom"
                                                    : "found missing PHASE_INVERT_CTRL connection to DQS Logic atom";
        check_dynamic_source(atom, dynamic_port, 0, dynamic_usage, missing, "source_type == dyn_port");
    }
    mux_select(io_index, value, streams);
}

ASMIO_MIO_DQS_CGA_UINT::ASMIO_MIO_DQS_CGA_UINT(const ASMDB_ARCH_GROUP_BASE* group) : ASMIO_MIO_DQS_ARCH_GROUP(group) {}
ASMIO_MIO_DQS_CGA_UINT::~ASMIO_MIO_DQS_CGA_UINT() = default;

void ASMIO_MIO_DQS_CGA_UINT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_dqs_io_index();
    if (io_index == -1)
        return;
    // The I/O that serves the group, whose pad carries the group's own delay settings.
    int dqs_io_block = 5;
    // The group's index is tried against three kinds of I/O block in turn, 5, 6 and 132, and the
    // first that yields an index wins. Block and index must change together, since the pad is
    // looked up by the pair: if 5 gives -1 and 6 gives 12, the pad is (6, 12).
    long dqs_io_index = asmio_convert_index(io_index, 52, 5);
    for (int next : {6, 132})
    {
        if (dqs_io_index != -1)
            break;
        dqs_io_block = next;
        dqs_io_index = asmio_convert_index(io_index, 52, next);
    }
    ASMIO_ASSERT(dqs_io_index != -1);
    // A function rather than a value, so the pad is looked up, and required to exist, only for the
    // types that read from it. The index above is required for every type.
    auto group_pad = [&]() {
        CDB_ATOM_NODE* result_atom = asmio_get_pin_model()->exists_io_pad_pointer(
                                         static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(dqs_io_block), dqs_io_index)
                                         ? asmio_get_pin_model()->get_io_pad_pointer(
                                               static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(dqs_io_block), dqs_io_index)
                                         : nullptr;
        ASMIO_ASSERT(result_atom != NULL);
        return result_atom;
    };

    const CDB_ATOM_NODE* target = nullptr;
    int key = 0;
    const int type = group_type();
    switch (type)
    {
    case 342: case 357:
        if (!atom->is_dqs_delay_chain())
            return;
        target = atom, key = type == 342 ? 141 : 159;
        break;
    case 355: case 356: case 443:
        if (!atom->is_dqs_delay_chain())
            return;
        // These delays are stored on the pad that serves the group, although the delay-chain atom
        // triggers the write. Types 405 to 407 do the same with the enable atom.
        target = group_pad(), key = type == 355 ? 149 : type == 356 ? 19 : 304;
        break;
    case 362:
        // The fixed phase is written only when the phase does not come from the phase-control
        // inputs. In the dynamic case, type 359 writes the flag and checks the wiring, and no
        // number is written here.
        if ((!atom->is_input_phase_alignment() &&
             !(atom->is_io_clock_divider() && get_io_clock_divider_input_select(atom) == 1)) ||
            read_bool(atom, 242, USE_PHASECTRLIN_CALL))
            return;
        target = atom, key = 141;
        break;
    case 363: case 364:
        // The phase-control flag is read after the atom-kind test for the same reason as in
        // ASMIO_MIO_DQS_CGA_BOOL. Type 364 takes the phase alignments on the DQS clock and 363 the
        // rest.
        if (!atom->is_output_phase_alignment() || read_bool(atom, 242, USE_PHASECTRLIN_CALL) ||
            !uses_phasectrl_clock(atom) || uses_dqs_clock(atom, io_index) != (type == 364))
            return;
        target = atom, key = 141;
        break;
    case 369:
        if (!atom->is_dqs_enable_ctrl())
            return;
        target = atom, key = 141;
        break;
    case 405: case 406: case 407:
        if (!atom->is_dqs_enable())
            return;
        target = group_pad(), key = type == 405 ? 156 : type == 406 ? 295 : 302;
        break;
    case 409: case 411:
    {
        if (!atom->is_io_obuf() || asmio_driven_input(atom, DB_DYNAMIC_TERMINATION_CONTROL) == nullptr)
            return;
        ASMIO_IO_USAGE_MASK mask;
        get_dqs_io_mask(io_index, mask);
        // These types cover a group without the chain's own atom: T10 (bit 24) for 409, T9 (bit
        // 23) for 411. If the atom exists, nothing is written from the pad here, and types 408 and
        // 410 of ASMIO_MIO_DQS_EXISTS_ATOM check that atom instead.
        if (has(mask, type == 409 ? 24 : 23))
            return;
        int oct_block = 0;
        // The delay is read from the output buffer's own pad, not from the pad that serves the
        // group, so the lookup uses the current I/O and its block. The setting is still written at
        // the group's index.
        const long oct_local_index = asmio_first_io_index(&oct_block);
        ASMIO_ASSERT(oct_local_index != -1);
        const auto block = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(oct_block);
        const CDB_ATOM_NODE* result_atom = asmio_get_pin_model()->exists_io_pad_pointer(block, oct_local_index)
                                               ? asmio_get_pin_model()->get_io_pad_pointer(block, oct_local_index)
                                               : nullptr;
        ASMIO_ASSERT(result_atom != NULL);
        target = result_atom, key = type == 409 ? 155 : 154;
        break;
    }
    default:
        ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_DQS_CGA_UINT archgroup");
    }
    mux_select(io_index, static_cast<int>(read_uint(target, key, ILLEGAL_DQS_ATOM_STATE)), streams);
}

// ---------------------------------------------------------------------------------------------
// Existence of the group's atoms.
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_DQS_EXISTS_ATOM::ASMIO_MIO_DQS_EXISTS_ATOM(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_EXISTS_ATOM::~ASMIO_MIO_DQS_EXISTS_ATOM() = default;

namespace
{

constexpr const char* DELAY_CTRL_MISSING = "found missing DELAY_CTRL_IN connections to DELAY_CHAIN atom";

bool delay_chain_in(const CDB_ATOM_NODE* atom, int phys_impl)
{
    return atom->is_delay_chain() && phys_impl_is(atom, phys_impl);
}

// The enhanced-mode check of a delay chain: 1 when it runs in enhanced mode from a DQS
// configuration atom that does too, 0 when it does not.
int enhanced_mode_value(const CDB_ATOM_NODE* atom, int usage)
{
    // A chain that is not in enhanced mode needs no control input, so the result is 0 and port 929
    // is not looked at.
    if (!read_bool(atom, 440, ILLEGAL_DQS_ATOM_STATE))
        return 0;
    const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(in_port(929));
    if (!(iterm != nullptr && cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()))
        ASMIO_INTERNAL_ERROR("cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()");
    const CDB_ATOM_OTERM* oterm = iterm->get_source();
    const CDB_ATOM_NODE* source = oterm->get_my_node();
    ASMIO_ASSERT(source->is_dqs_config());
    if (static_cast<int>(oterm->get_any_usage_as()) != usage)
        ASMIO_INTERNAL_ERROR("source_type == dyn_source");
    ASMIO_ASSERT(asm_is_direct_connection(source, iterm));
    // Both ends must agree: a chain in enhanced mode fed by a configuration atom that is not in
    // that mode fails the assertion.
    const bool enhanced_mode = read_bool(source, 441, "Illegal DQS_CONFIG atom state");
    ASMIO_ASSERT(enhanced_mode);
    return 1;
}

// The register inputs of a DDIO output or OCT-control phase alignment: unconnected or tied off.
void check_register_controls(const CDB_ATOM_NODE* atom)
{
    // The clock enable must be tied to its active level, so that the register is always enabled.
    // An active-high enable has to be at VCC (true == true), an active-low one at GND (false ==
    // false). An unconnected input passes.
    if (const CDB_ATOM_ITERM* iterm = asmio_connected_input(atom, DB_CLOCK_ENABLE))
        if (!(iterm->is_vcc_or_gnd() && (iterm->is_vcc() == atom->is_active_high(in_port(DB_CLOCK_ENABLE)))))
            ASMIO_INTERNAL_ERROR("!cdb_is_connected(iterm) || (iterm->is_vcc_or_gnd() && (iterm->is_vcc() == "
                                 "atom->is_active_high(DB_CLOCK_ENABLE)))");
    // The resets are tested the other way round, since they must be tied to their inactive level:
    // an active-high reset has to be at GND, an active-low one at VCC.
    if (const CDB_ATOM_ITERM* iterm = asmio_connected_input(atom, DB_ARESET))
        if (!(iterm->is_vcc_or_gnd() && (iterm->is_gnd() == atom->is_active_high(in_port(DB_ARESET)))))
            ASMIO_INTERNAL_ERROR("!cdb_is_connected(iterm) || (iterm->is_vcc_or_gnd() && (iterm->is_gnd() == "
                                 "atom->is_active_high(DB_ARESET)))");
    if (const CDB_ATOM_ITERM* iterm = asmio_connected_input(atom, DB_SRESET))
        if (!(iterm->is_vcc_or_gnd() && (iterm->is_gnd() == atom->is_active_high(in_port(DB_SRESET)))))
            ASMIO_INTERNAL_ERROR("!cdb_is_connected(iterm) || (iterm->is_vcc_or_gnd() && (iterm->is_gnd() == "
                                 "atom->is_active_high(DB_SRESET)))");
    // The half-rate requirement is for DDIO outputs alone; the phase alignments that also come
    // here are finished after the tie-off checks.
    if (atom->is_ddio_out())
    {
        const bool half_rate_mode =
            read_bool(atom, 278, "s_cga_interface->get_bool_data(atom, CGA_BOOL_HALF_RATE_MODE, &half_rate_mode)");
        if (!half_rate_mode)
            ASMIO_INTERNAL_ERROR("DDIO_OUT placed in DQSENA or OCT locations must have half_rate_mode=TRUE");
    }
}

}  // namespace

void ASMIO_MIO_DQS_EXISTS_ATOM::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_dqs_io_index();
    if (io_index == -1)
        return;
    // For most types, reaching the end of the switch already means that the atom exists, and 1 is
    // written. Types 404, 444 and 401 replace this value. No 0 is written for a missing atom,
    // because the function runs per atom that is present.
    int value = 1;
    switch (group_type())
    {
    case 340:
        if (!atom->is_dqs_enable())
            return;
        break;
    case 366:
        if (!atom->is_dqs_delay_chain())
            return;
        break;
    case 358:
        if (!delay_chain_in(atom, T7))
            return;
        // The chain must take its delay from the DQS configuration, bit by bit. The number of bits
        // depends on the chain: 4 for T7 and T9, 3 for T10 and T11, each with its own source
        // usage.
        check_dynamic_sources(atom, DB_DELAY_CTRL_IN, 4, 536, DELAY_CTRL_MISSING, "source_type == dyn_source");
        break;
    case 403:
        if (!delay_chain_in(atom, T11))
            return;
        check_dynamic_sources(atom, DB_DELAY_CTRL_IN, 3, 542, DELAY_CTRL_MISSING, "source_type == dyn_source");
        break;
    case 408:
        if (!delay_chain_in(atom, T10_RTENA))
            return;
        check_dynamic_sources(atom, DB_DELAY_CTRL_IN, 3, 544, DELAY_CTRL_MISSING, "source_type == dyn_source");
        break;
    case 410:
        if (!delay_chain_in(atom, T9_RTENA))
            return;
        check_dynamic_sources(atom, DB_DELAY_CTRL_IN, 4, 543, DELAY_CTRL_MISSING, "source_type == dyn_source");
        break;
    case 404:
    case 444:
        if (!delay_chain_in(atom, group_type() == 404 ? T11 : T7))
            return;
        // The two chains take the mode from different outputs of the DQS configuration: usage 932
        // for T11 and 931 for T7.
        value = enhanced_mode_value(atom, group_type() == 404 ? 932 : 931);
        break;
    case 394:
    case 398:
        if (!atom->is_ddio_out() || !phys_impl_is(atom, group_type() == 394 ? HALF_RATE_DQSENA : HALF_RATE_RTENA))
            return;
        break;
    case 400:
        if (!atom->is_output_phase_alignment() || !at_oct_control_reg(atom) ||
            read_bool(atom, 282, BYPASS_INPUT_REGISTER_CALL))
            return;
        break;
    case 401:
        // For type 401 the value does not mean presence; it tells which form of register sits in
        // the OCT location. A DDIO output enable gives 1, a flip-flop 0, and a phase alignment
        // follows its operating mode.
        if (!at_oct_control_reg(atom))
            return;
        if (atom->is_ddio_oe())
        {
            value = 1;
        }
        else if (atom->is_ff())
        {
            value = 0;
        }
        else
        {
            // Three kinds of atom are accepted in the OCT register location. A fourth kind would
            // stop here before its operating mode is read.
            ASMIO_ASSERT(atom->is_output_phase_alignment());
            const int opa_mode = read_enum(
                atom, 94,
                "s_cga_interface->get_enum_data(atom, CGA_ENUM_OUTPUT_PHASE_ALIGNMENT_OPERATION_MODE, &opa_mode)");
            if (opa_mode == CDB_ATOM_OUTPUT_PHASE_ALIGNMENT_OPERATION_MODE_EXTENDED_RTENA)
                value = 1;
            else if (opa_mode == CDB_ATOM_OUTPUT_PHASE_ALIGNMENT_OPERATION_MODE_RTENA)
                value = 0;
            else
                ASMIO_INTERNAL_ERROR("(opa_mode == CDB_ATOM_OUTPUT_PHASE_ALIGNMENT_OPERATION_MODE_RTENA) || (opa_mode == "
                                     "CDB_ATOM_OUTPUT_PHASE_ALIGNMENT_OPERATION_MODE_EXTENDED_RTENA)");
        }
        break;
    default:
        ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_DQS_EXISTS_ATOM archgroup");
    }
    // This is reached only by atoms their group type accepted. It covers DDIO outputs in both
    // placements and phase alignments used as OCT registers; flip-flops and output enables are not
    // checked.
    if (atom->is_ddio_out() || (atom->is_output_phase_alignment() && at_oct_control_reg(atom)))
        check_register_controls(atom);
    mux_select(io_index, value, streams);
}

// ---------------------------------------------------------------------------------------------
// Clock dividers and their clock inversion.
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_DQS_CLOCK_DIVIDER_INPUT_SELECT::ASMIO_MIO_DQS_CLOCK_DIVIDER_INPUT_SELECT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_CLOCK_DIVIDER_INPUT_SELECT::~ASMIO_MIO_DQS_CLOCK_DIVIDER_INPUT_SELECT() = default;

void ASMIO_MIO_DQS_CLOCK_DIVIDER_INPUT_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (!atom->is_io_clock_divider())
        return;
    const long io_index = resolve_dqs_io_index();
    // A clock divider must belong to a DQS group, so a missing index is an error here, where many
    // other classes just skip the atom.
    ASMIO_ASSERT(io_index != -1);
    const int result = get_io_clock_divider_input_select(atom);
    // The value 3 is the upper bound and not a selection, so it must not be written as a setting.
    ASMIO_ASSERT(result != ASM_DDR_IO_CLK_DIVIDER_INPUT_SELECT_MAX);
    mux_select(io_index, result, streams);
}

namespace
{

void size_vectors(std::uint32_t count, std::vector<bool>& a, std::vector<bool>& b, std::vector<bool>& c)
{
    a.assign(count, false);
    b.assign(count, false);
    c.assign(count, false);
}

}  // namespace

ASMIO_MIO_DQS_CLOCK_DIVIDER_CLK_INVERT::ASMIO_MIO_DQS_CLOCK_DIVIDER_CLK_INVERT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
    // The three vectors have one entry per DQS group and start out false. A group in which no
    // matching atom turns up therefore keeps "not inverted" and "not fed by the bus".
    m_num_dqs_groups = asmio_read_num_dqs_groups();
    size_vectors(m_num_dqs_groups, m_divider_fed_by_dqs_bus, m_other_clock_inverted, m_divider_clock_inverted);
}
ASMIO_MIO_DQS_CLOCK_DIVIDER_CLK_INVERT::~ASMIO_MIO_DQS_CLOCK_DIVIDER_CLK_INVERT() = default;

void ASMIO_MIO_DQS_CLOCK_DIVIDER_CLK_INVERT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS&)
{
    // The setting depends on the divider and on the other clocked atoms of the same group, so this
    // method only collects facts, in whatever order the atoms arrive. process_end_of_phase
    // combines them after the last atom.
    const bool other = atom->is_input_phase_alignment() || atom->is_dqs_enable_ctrl();
    const bool divider = !other && atom->is_io_clock_divider();
    if (!other && !divider)
        return;
    const long dqs_index = resolve_dqs_io_index();
    if (dqs_index == -1)
        return;
    // The index addresses the vectors directly below, so it is checked against the group count
    // read in the constructor.
    if (!(dqs_index >= 0 && static_cast<unsigned long>(dqs_index) < m_num_dqs_groups))
        ASMIO_INTERNAL_ERROR("dqs_index < m_num_dqs_groups");
    const auto group = static_cast<std::size_t>(dqs_index);
    if (divider && get_io_clock_divider_input_select(atom) == 0)
        m_divider_fed_by_dqs_bus[group] = true;
    // The divider and the other atoms record their inversion in separate vectors, which the final
    // step compares. An unconnected clock leaves the entry as it was.
    if (const CDB_ATOM_ITERM* iterm = asmio_connected_input(atom, DB_CLOCK))
        (divider ? m_divider_clock_inverted : m_other_clock_inverted)[group] = asmio_input_inverted(atom, iterm);
}

void ASMIO_MIO_DQS_CLOCK_DIVIDER_CLK_INVERT::process_end_of_phase(ASMDB_SETTING_STREAMS& streams)
{
    for (std::uint32_t i = 0; i < m_num_dqs_groups; ++i)
    {
        // If the divider runs from the DQS bus, its own inversion is the setting. Otherwise the
        // setting is the difference from the group's other atoms: both inverted gives 0, just one
        // of them inverted gives 1. Each group is written, also one without any matching atom,
        // which gets 0.
        const bool value = m_divider_fed_by_dqs_bus[i] ? m_divider_clock_inverted[i]
                                                       : m_divider_clock_inverted[i] != m_other_clock_inverted[i];
        mux_select(i, value ? 1 : 0, streams);
    }
}

ASMIO_MIO_DQS_DDIO_OUT_DQSENA_CLK_INVERT::ASMIO_MIO_DQS_DDIO_OUT_DQSENA_CLK_INVERT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
    m_num_dqs_groups = asmio_read_num_dqs_groups();
    size_vectors(m_num_dqs_groups, m_register_clock_inverted, m_ddio_out_clock_inverted, m_ddio_out_fed_by_divider);
}
ASMIO_MIO_DQS_DDIO_OUT_DQSENA_CLK_INVERT::~ASMIO_MIO_DQS_DDIO_OUT_DQSENA_CLK_INVERT() = default;

void ASMIO_MIO_DQS_DDIO_OUT_DQSENA_CLK_INVERT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS&)
{
    // The same collect-then-combine scheme as for the clock divider. One side is the group's
    // registers, meaning half-rate inputs and the flip-flops or output enables in the OCT
    // location; the other side is the DDIO output in the DQS-enable path.
    const bool register_clock = atom->is_half_rate_input() ||
                                ((atom->is_ff() || atom->is_ddio_oe()) && at_oct_control_reg(atom));
    const bool ddio_clock = !register_clock && atom->is_ddio_out() && phys_impl_is(atom, HALF_RATE_DQSENA);
    if (!register_clock && !ddio_clock)
        return;
    const long dqs_index = resolve_dqs_io_index();
    if (dqs_index == -1)
        return;
    if (!(dqs_index >= 0 && static_cast<unsigned long>(dqs_index) < m_num_dqs_groups))
        ASMIO_INTERNAL_ERROR("dqs_index < m_num_dqs_groups");
    const auto group = static_cast<std::size_t>(dqs_index);
    // The two sides have their clock on different ports: port 7 for the registers, port 581 for
    // the DDIO output. An unconnected clock leaves the group's entries untouched.
    const CDB_ATOM_ITERM* iterm = asmio_connected_input(atom, register_clock ? DB_CLOCK : DB_CLKHI);
    if (iterm == nullptr)
        return;
    if (register_clock)
    {
        m_register_clock_inverted[group] = asmio_input_inverted(atom, iterm);
        return;
    }
    m_ddio_out_clock_inverted[group] = asmio_input_inverted(atom, iterm);
    // A constant has no driving atom to examine, so the divider flag keeps its value. The
    // inversion has already been recorded at this point.
    if (!iterm->is_vcc_or_gnd())
    {
        const CDB_ATOM_OTERM* oterm = iterm->get_source();
        ASMIO_ASSERT(oterm != NULL);
        const CDB_ATOM_NODE* source = oterm->get_my_node();
        ASMIO_ASSERT(source != NULL);
        m_ddio_out_fed_by_divider[group] = source->is_io_clock_divider() && asm_is_direct_connection(source, iterm);
    }
}

void ASMIO_MIO_DQS_DDIO_OUT_DQSENA_CLK_INVERT::process_end_of_phase(ASMDB_SETTING_STREAMS& streams)
{
    for (std::uint32_t i = 0; i < m_num_dqs_groups; ++i)
    {
        // With a divider as direct source, the DDIO output's own inversion counts. Otherwise it is
        // compared with the registers' clock: DDIO inverted and registers not gives 1, both
        // inverted gives 0.
        const bool value = m_ddio_out_fed_by_divider[i] ? m_ddio_out_clock_inverted[i]
                                                        : m_ddio_out_clock_inverted[i] != m_register_clock_inverted[i];
        mux_select(i, value ? 1 : 0, streams);
    }
}

// ---------------------------------------------------------------------------------------------
// Test and DFT outputs of the DQS configuration.
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_DQS_CONFIG_TEST_CAPTURE::ASMIO_MIO_DQS_CONFIG_TEST_CAPTURE(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_CONFIG_TEST_CAPTURE::~ASMIO_MIO_DQS_CONFIG_TEST_CAPTURE() = default;

void ASMIO_MIO_DQS_CONFIG_TEST_CAPTURE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_dqs_io_index();
    // The value is a fixed 0, written for each DQS or I/O configuration atom that belongs to a
    // group.
    if (io_index != -1 && (atom->is_dqs_config() || atom->is_io_config()))
        mux_select(io_index, 0, streams);
}

ASMIO_MIO_DQS_CONFIG_DFT_OUTPUT_SELECT::ASMIO_MIO_DQS_CONFIG_DFT_OUTPUT_SELECT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_CONFIG_DFT_OUTPUT_SELECT::~ASMIO_MIO_DQS_CONFIG_DFT_OUTPUT_SELECT() = default;

void ASMIO_MIO_DQS_CONFIG_DFT_OUTPUT_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    // This class uses the current DQS group itself and does not derive one from the I/O, so atoms
    // processed outside a current group are skipped.
    if (s_dqs_index == -1)
        return;
    ASMIO_IO_USAGE_MASK mask;
    get_dqs_io_mask(s_dqs_index, mask);
    int out_port_type = -1;
    // Looks for the last stage of the OCT path, whose output leaves the group: T10 if present,
    // otherwise T9, otherwise the register in the OCT location. With bits 23 and 24 both set, the
    // T9 atom is ignored because T10 comes after it.
    if (has(mask, 24))
    {
        if (atom->is_delay_chain() && phys_impl_is(atom, T10_RTENA))
            out_port_type = DB_DATA_OUT;
    }
    else if (!has(mask, 23))
    {
        if (!at_oct_control_reg(atom))
            return;
        if (atom->is_ff())
            out_port_type = DB_REG_OUT;
        else if (atom->is_ddio_oe() || atom->is_output_phase_alignment())
            out_port_type = DB_DATA_OUT;
        else
            ASMIO_INTERNAL_ERROR("unknown atom in MP_OCT_CONTROL_REG");
    }
    else if (atom->is_delay_chain() && phys_impl_is(atom, T9_RTENA))
    {
        out_port_type = DB_DATA_OUT;
    }
    if (out_port_type == -1)
        return;
    // The output term is dereferenced in the loop header, so the port must be known to exist
    // first.
    ASMIO_ASSERT(atom->implements(out_port(out_port_type)));
    // Looks for a destination other than the direct connection to the dynamic termination control
    // of an output buffer. The first one found writes 3 and ends the search, so the setting is
    // written at most once per atom. If every fanout is such a connection, or there are none,
    // nothing is written.
    for (const CDB_ATOM_ITERM* fanout : atom->get_output_term_by_type(out_port(out_port_type))->get_fanouts())
    {
        const CDB_ATOM_NODE* destination = fanout->get_my_node();
        const bool to_dynamic_termination = static_cast<int>(fanout->get_port_type()) == DB_DYNAMIC_TERMINATION_CONTROL &&
                                            destination->is_io_obuf() && asm_is_direct_connection(atom, fanout);
        if (!to_dynamic_termination)
        {
            mux_select(s_dqs_index, 3, streams);
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Delay-chain inputs and DQS enable.
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_DQS_DELAY_CHAIN_INPUT_SELECT::ASMIO_MIO_DQS_DELAY_CHAIN_INPUT_SELECT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_DELAY_CHAIN_INPUT_SELECT::~ASMIO_MIO_DQS_DELAY_CHAIN_INPUT_SELECT() = default;

void ASMIO_MIO_DQS_DELAY_CHAIN_INPUT_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (s_dqs_index == -1 || !atom->is_dqs_delay_chain())
        return;
    const bool dqs_offsetctrl_enable = read_bool(
        atom, 127, "s_cga_interface->get_bool_data(atom, CGA_BOOL_DQS_OFFSET_CTRL_ENABLE, &dqs_offsetctrl_enable)");
    int port = 0;
    // The delay and offset controls are six-bit buses. Type 349 looks at the single input 76
    // instead.
    int count = 6;
    switch (group_type())
    {
    case 349:
        port = 76, count = 1;
        break;
    case 350:
        port = DB_DELAY_CTRL_IN;
        break;
    case 351:
        // With offset control switched off, type 351 falls back to the delay-control bus and gives
        // the same selection as type 350.
        port = dqs_offsetctrl_enable ? DB_OFFSET_CTRL_IN : DB_DELAY_CTRL_IN;
        break;
    default:
        ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_DQS_DELAY_CHAIN_INPUT_SELECT");
    }

    // -1 means that no connected bit has been seen yet. Unconnected bits are skipped, and if all
    // are unconnected no setting is written.
    int result = -1;
    for (int index = 0; index < count; ++index)
    {
        const CDB_ATOM_ITERM* iterm = asmio_connected_input(atom, port, index);
        if (iterm == nullptr)
            continue;
        int temp_result = ASM_DDR_INPUT_SELECT_OTHER;
        if (iterm->is_vcc_or_gnd())
        {
            // Offset control that is enabled but tied to a constant contradicts itself, so it is
            // reported. For the other ports a constant is a valid source.
            if (port == DB_OFFSET_CTRL_IN)
                ASMIO_INTERNAL_ERROR("dqs_delay_chain error:  dqs_offsetctrl_enable==true but offsetctrlin is connected "
                                     "to vcc/gnd");
            // The selection follows the level the atom sees, after its port polarity. An
            // active-high input tied to VCC and an active-low one tied to GND both give VCC (3);
            // the two mixed cases give GND (4).
            temp_result = atom->is_active_high(in_port(port)) == iterm->is_vcc() ? ASM_DDR_INPUT_SELECT_VCC
                                                                                 : ASM_DDR_INPUT_SELECT_GND;
        }
        else
        {
            const CDB_ATOM_OTERM* oterm = iterm->get_source();
            ASMIO_ASSERT(oterm != NULL);
            const CDB_ATOM_NODE* source = oterm->get_my_node();
            ASMIO_ASSERT(source != NULL);
            if (source->is_dll() || source->is_dll_offset_ctrl())
            {
                // The selection depends on which DLL drives the bit and through which of its
                // outputs, so the output's usage is passed along. A control bit from a DLL must
                // arrive uninverted.
                temp_result = get_dll_source(source, atom, in_port(port), static_cast<int>(oterm->get_any_usage_as()));
                ASMIO_ASSERT(!iterm->is_inverted());
            }
        }
        // One selection serves the whole bus, so its bits must agree. Constants are the exception,
        // since single bits may be tied high or low: 3, 4, 3 is accepted and the first bit
        // decides, giving 3. A constant followed by a driven bit fails the assertion.
        if (result == -1)
            result = temp_result;
        else if (result == ASM_DDR_INPUT_SELECT_VCC || result == ASM_DDR_INPUT_SELECT_GND)
            ASMIO_ASSERT((temp_result == ASM_DDR_INPUT_SELECT_VCC) || (temp_result == ASM_DDR_INPUT_SELECT_GND));
        else
            ASMIO_ASSERT(temp_result == result);
    }
    if (result != -1)
        mux_select(s_dqs_index, result, streams);
}

ASMIO_MIO_DQS_DELAY_DQS_ENABLE_BY_HALF_CYCLE::ASMIO_MIO_DQS_DELAY_DQS_ENABLE_BY_HALF_CYCLE(
    const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_DELAY_DQS_ENABLE_BY_HALF_CYCLE::~ASMIO_MIO_DQS_DELAY_DQS_ENABLE_BY_HALF_CYCLE() = default;

void ASMIO_MIO_DQS_DELAY_DQS_ENABLE_BY_HALF_CYCLE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_dqs_io_index();
    if (io_index == -1)
        return;
    if (atom->is_dqs_enable_ctrl())
    {
        const bool by_half_cycle = read_bool(atom, 249,
                                             "s_cga_interface->get_bool_data(atom, CGA_BOOL_DELAY_DQS_ENABLE_BY_HALF_CYCLE, "
                                             "&delay_dqs_enable_by_half_cycle)");
        // The three values are shared by two kinds of atom: 2 for the half-cycle delay, 1 for an
        // enable control without it, and 0 for a group that has no enable control.
        mux_select(io_index, by_half_cycle ? 2 : 1, streams);
    }
    else if (atom->is_dqs_enable())
    {
        ASMIO_IO_USAGE_MASK mask;
        get_dqs_io_mask(io_index, mask);
        // The enable atom speaks for the group only when there is no enable control (bit 14).
        // Without this test it would write 0 for a group whose enable control writes 1 or 2.
        if (!has(mask, 14))
            mux_select(io_index, 0, streams);
    }
}

// ---------------------------------------------------------------------------------------------
// Output phase alignment.
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_DQS_DELAY_DQS_ZERO_PHASE_CLK_SELECT::ASMIO_MIO_DQS_DELAY_DQS_ZERO_PHASE_CLK_SELECT(
    const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_DELAY_DQS_ZERO_PHASE_CLK_SELECT::~ASMIO_MIO_DQS_DELAY_DQS_ZERO_PHASE_CLK_SELECT() = default;

void ASMIO_MIO_DQS_DELAY_DQS_ZERO_PHASE_CLK_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (!atom->is_output_phase_alignment())
        return;
    const long io_index = resolve_dqs_io_index();
    ASMIO_ASSERT(io_index != -1);
    const bool use_delayed_clock =
        read_bool(atom, 244, "s_cga_interface->get_bool_data(atom, CGA_BOOL_USE_DELAYED_CLOCK, &use_delayed_clock)");
    const bool use_phasectrl_clock = read_bool(atom, 245, USE_PHASECTRL_CLOCK_CALL);
    const bool bypass_input_register = read_bool(atom, 282, BYPASS_INPUT_REGISTER_CALL);
    const unsigned phase_setting_for_delayed_clock =
        read_uint(atom, 142,
                  "s_cga_interface->get_uint_data(atom, CGA_UINT_PHASE_SETTING_FOR_DELAYED_CLOCK, "
                  "&phase_setting_for_delayed_clock)");
    const int add_phase_transfer_reg = read_enum(
        atom, 97, "s_cga_interface->get_enum_data(atom, CGA_ENUM_ADD_PHASE_TRANSFER_REG, &add_phase_transfer_reg)");
    // No setting is written for this combination: input register bypassed, phase transfer value 1
    // and phase-control clock in use. All five values have been read by then, so a missing one is
    // reported even if the atom is skipped here.
    if (bypass_input_register && add_phase_transfer_reg == 1 && use_phasectrl_clock)
        return;
    // The phase setting counts only if the delayed clock is used. A stored phase of 2 gives 2 when
    // it is used, and 0 when it is not.
    mux_select(io_index, use_delayed_clock ? static_cast<int>(phase_setting_for_delayed_clock) : 0, streams);
}

ASMIO_MIO_DQS_DQ_SELECT::ASMIO_MIO_DQS_DQ_SELECT(const ASMDB_ARCH_GROUP_BASE* group) : ASMIO_MIO_DQS_ARCH_GROUP(group) {}
ASMIO_MIO_DQS_DQ_SELECT::~ASMIO_MIO_DQS_DQ_SELECT() = default;

void ASMIO_MIO_DQS_DQ_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (!atom->is_output_phase_alignment())
        return;
    const long io_index = resolve_dqs_io_index();
    ASMIO_ASSERT(io_index != -1);
    // Phase alignments on the group's DQS clock are left out, and the choice between primary and
    // secondary clock is written for the rest.
    if (uses_dqs_clock(atom, io_index))
        return;
    mux_select(io_index, read_bool(atom, 246, USE_PRIMARY_CLOCK_CALL) ? 1 : 0, streams);
}

ASMIO_MIO_DQS_HALF_RATE_RESYNC_CLOCK_SELECT::ASMIO_MIO_DQS_HALF_RATE_RESYNC_CLOCK_SELECT(
    const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_HALF_RATE_RESYNC_CLOCK_SELECT::~ASMIO_MIO_DQS_HALF_RATE_RESYNC_CLOCK_SELECT() = default;

void ASMIO_MIO_DQS_HALF_RATE_RESYNC_CLOCK_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_dqs_io_index();
    if (io_index == -1)
        return;
    int port = -1;
    // The two half-rate atoms have their clock on different ports, and any other atom leaves -1,
    // which ends in the same early return as an unconnected clock.
    if (atom->is_ddio_out() && phys_impl_is(atom, HALF_RATE_DQSENA))
        port = DB_CLKHI;
    else if (atom->is_half_rate_input())
        port = DB_CLOCK;
    const CDB_ATOM_ITERM* iterm = port != -1 ? asmio_connected_input(atom, port) : nullptr;
    if (iterm == nullptr)
        return;
    int value = 0;
    // A tied clock has no routing to follow, so it takes 0 directly and skips the lookup.
    if (!iterm->is_vcc_or_gnd())
    {
        const CDB_RE_OBJECT* re_iterm = iterm->get_equivalent_re_iterm();
        ASMIO_ASSERT(re_iterm != NULL);
        const CDB_RE_NODE* re_source = asmio_first_useful_source(iterm);
        ASMIO_ASSERT(re_source != NULL);
        switch (static_cast<int>(re_source->get_re_type()))
        {
        case 2029:
            // Type 2029 is the one source that selects 1. The other accepted types give 0 and are
            // listed one by one, so that an unknown source is reported and does not silently
            // become 0.
            value = 1;
            break;
        case 191: case 220: case 226: case 398: case 431: case 1788:
            value = 0;
            break;
        default:
            ASMIO_INTERNAL_ERROR("unknown RE source for input half-rate resync clock");
        }
    }
    mux_select(io_index, value, streams);
}

// ---------------------------------------------------------------------------------------------
// OCT registers of the group.
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_DQS_OCTRT_OUTPUT_SELECT::ASMIO_MIO_DQS_OCTRT_OUTPUT_SELECT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_OCTRT_OUTPUT_SELECT::~ASMIO_MIO_DQS_OCTRT_OUTPUT_SELECT() = default;

void ASMIO_MIO_DQS_OCTRT_OUTPUT_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_dqs_io_index();
    if (io_index == -1 || !atom->is_io_obuf() || asmio_driven_input(atom, DB_DYNAMIC_TERMINATION_CONTROL) == nullptr)
        return;
    int local_block = 0;
    // Two indices are in use here: the local one finds the buffer's own pad, while io_index names
    // the DQS group for the mask and the setting.
    const long local_io_index = asmio_first_io_index(&local_block);
    ASMIO_ASSERT(local_io_index != -1);
    ASMIO_IO_USAGE_MASK usage_flag;
    get_dqs_io_mask(io_index, usage_flag);
    // With an OCT register in the path (19, 20 or 21), the result depends on the T4 delay of the
    // pad: a delay of 0 gives 3, any other delay gives 2.
    if (has(usage_flag, 20) || has(usage_flag, 19) || has(usage_flag, 21))
    {
        const auto block = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(local_block);
        const CDB_ATOM_NODE* pad_atom = asmio_get_pin_model()->exists_io_pad_pointer(block, local_io_index)
                                            ? asmio_get_pin_model()->get_io_pad_pointer(block, local_io_index)
                                            : nullptr;
        ASMIO_ASSERT(pad_atom != NULL);
        const unsigned t4_delay_chain =
            read_uint(pad_atom, 148, "s_cga_interface->get_uint_data(pad_atom, CGA_UINT_T4_DELAY_CHAIN, &t4_delay_chain)");
        mux_select(io_index, t4_delay_chain == 0 ? 3 : 2, streams);
    }
    else if (!has(usage_flag, 18))
    {
        // Without a register the control reaches the buffer unregistered and 4 is written. This is
        // valid only if there is no DDIO output either; a DDIO output (18) with no register after
        // it is reported below.
        mux_select(io_index, 4, streams);
    }
    else
    {
        ASMIO_INTERNAL_ERROR("!usage_flag.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DQS_DDIO_OUT_RTENA)");
    }
}

ASMIO_MIO_DQS_OCTRT_REG_CLOCK_SELECT::ASMIO_MIO_DQS_OCTRT_REG_CLOCK_SELECT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_OCTRT_REG_CLOCK_SELECT::~ASMIO_MIO_DQS_OCTRT_REG_CLOCK_SELECT() = default;

void ASMIO_MIO_DQS_OCTRT_REG_CLOCK_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (s_dqs_index == -1 || !at_oct_control_reg(atom))
        return;
    // A phase alignment in the OCT register location selects 1; a flip-flop or a DDIO output
    // enable there selects 0.
    const bool phase_aligned = atom->is_output_phase_alignment() && !atom->is_ff() && !atom->is_ddio_oe();
    mux_select(s_dqs_index, phase_aligned ? 1 : 0, streams);
}

// ---------------------------------------------------------------------------------------------
// Clocks of the group: master/slave dividers, zero-degree clocks, leveling DLLs.
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_DQS_USE_MASTERIN::ASMIO_MIO_DQS_USE_MASTERIN(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group),
      m_skip_clk_div_identical_clocks_check(cfg_is_on("asmio_skip_clk_div_identical_clocks_check", false))
{
}
ASMIO_MIO_DQS_USE_MASTERIN::~ASMIO_MIO_DQS_USE_MASTERIN() = default;

void ASMIO_MIO_DQS_USE_MASTERIN::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (s_dqs_index == -1 || !atom->is_io_clock_divider())
        return;
    const bool use_masterin = read_bool(atom, 243, "Illegal IO_CLOCK_DIVIDER atom state");
    // The setting is written first, and what follows only verifies the link to the master divider.
    // A divider that does not use the master input needs no such check.
    mux_select(s_dqs_index, use_masterin ? 1 : 0, streams);
    if (!use_masterin)
        return;
    // The master input must come directly from the slave output of another clock divider, because
    // the two are meant to work as a pair.
    const CDB_ATOM_ITERM* iterm = asmio_driven_input(atom, DB_MASTER_IN);
    if (iterm == nullptr)
        ASMIO_INTERNAL_ERROR("found missing MASTERIN connection to IO_CLOCK_DIVIDER atom");
    const CDB_ATOM_OTERM* oterm = iterm->get_source();
    const CDB_ATOM_NODE* source = oterm->get_my_node();
    ASMIO_ASSERT(source->is_io_clock_divider());
    if (static_cast<int>(oterm->get_any_usage_as()) != DB_SLAVE_OUT)
        ASMIO_INTERNAL_ERROR("source_type == DB_SLAVE_OUT");
    ASMIO_ASSERT(asm_is_direct_connection(source, iterm));
    // The option, read once in the constructor, turns off only the comparison of the two clocks.
    // The wiring of the master input has been checked by now in either case.
    if (m_skip_clk_div_identical_clocks_check)
        return;

    const CDB_ATOM_ITERM* master_clk = source->get_input_term_by_type(in_port(DB_CLOCK));
    const CDB_ATOM_ITERM* slave_clk = atom->get_input_term_by_type(in_port(DB_CLOCK));
    if (!(master_clk != nullptr && cdb_is_connected(master_clk) && slave_clk != nullptr && cdb_is_connected(slave_clk)))
        ASMIO_INTERNAL_ERROR("cdb_is_connected(master_clk) && cdb_is_connected(slave_clk)");
    const int master_input_type = get_io_clock_divider_input_select(source);
    const int slave_input_type = get_io_clock_divider_input_select(atom);
    ASMIO_ASSERT(master_input_type == slave_input_type);
    // The phase settings matter for an input select of 1, the same condition under which the other
    // classes write a divider's phase. For other selects, an equal select is all that is compared.
    if (master_input_type != 1)
        return;
    const CDB_ATOM_NODE* master = source;
    const int invert_phase_master = read_enum(
        master, 99, "s_cga_interface->get_enum_data(master, CGA_ENUM_INVERT_PHASE, &invert_phase_master)");
    const int invert_phase_slave =
        read_enum(atom, 99, "s_cga_interface->get_enum_data(atom, CGA_ENUM_INVERT_PHASE, &invert_phase_slave)");
    const unsigned master_phase_setting = read_uint(
        master, 141, "s_cga_interface->get_uint_data(master, CGA_UINT_PHASE_SETTING, &master_phase_setting)");
    const unsigned slave_phase_setting =
        read_uint(atom, 141, "s_cga_interface->get_uint_data(atom, CGA_UINT_PHASE_SETTING, &slave_phase_setting)");
    const bool master_use_phasectrlin = read_bool(
        master, 242, "s_cga_interface->get_bool_data(master, CGA_BOOL_USE_PHASECTRLIN, &master_use_phasectrlin)");
    const bool slave_use_phasectrlin =
        read_bool(atom, 242, "s_cga_interface->get_bool_data(atom, CGA_BOOL_USE_PHASECTRLIN, &slave_use_phasectrlin)");
    ASMIO_ASSERT(invert_phase_slave == invert_phase_master);
    ASMIO_ASSERT(slave_use_phasectrlin == master_use_phasectrlin);
    // A fixed phase has to match between master and slave. With phase-control inputs in use the
    // stored number is not what sets the phase, so a difference is accepted.
    if (!slave_use_phasectrlin)
        ASMIO_ASSERT(slave_phase_setting == master_phase_setting);
}

ASMIO_MIO_DQS_USE_ZERO_DEGREE_CLOCKS::ASMIO_MIO_DQS_USE_ZERO_DEGREE_CLOCKS(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_USE_ZERO_DEGREE_CLOCKS::~ASMIO_MIO_DQS_USE_ZERO_DEGREE_CLOCKS() = default;

void ASMIO_MIO_DQS_USE_ZERO_DEGREE_CLOCKS::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_dqs_io_index();
    if (io_index == -1)
        return;
    // A divider with input select 0 runs from the DQS bus and writes nothing; the other atoms
    // listed write 1 regardless of their settings.
    if ((atom->is_io_clock_divider() && get_io_clock_divider_input_select(atom) != 0) || atom->is_dqs_enable_ctrl() ||
        atom->is_input_phase_alignment() || atom->is_output_phase_alignment())
        mux_select(io_index, 1, streams);
}

ASMIO_MIO_LEVELING_DLL_SELECT::ASMIO_MIO_LEVELING_DLL_SELECT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_LEVELING_DLL_SELECT::~ASMIO_MIO_LEVELING_DLL_SELECT() = default;

void ASMIO_MIO_LEVELING_DLL_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_dqs_io_index();
    if (io_index == -1 || !(atom->is_output_phase_alignment() || atom->is_input_phase_alignment() ||
                            atom->is_dqs_enable_ctrl() || atom->is_io_clock_divider()))
        return;
    int dll_loc = -1;
    // Looks at the six delay-control bits and skips undriven ones. Each driven bit must come from
    // a DLL's delay-control output; other drivers are an error here, whereas the delay chain's
    // input select accepts them.
    for (int index = 0; index < 6; ++index)
    {
        const CDB_ATOM_ITERM* iterm = asmio_driven_input(atom, DB_DELAY_CTRL_IN, index);
        if (iterm == nullptr)
            continue;
        const CDB_ATOM_OTERM* oterm = iterm->get_source();
        ASMIO_ASSERT(oterm != NULL);
        const CDB_ATOM_NODE* source = oterm->get_my_node();
        ASMIO_ASSERT(source != NULL);
        const int out_type = static_cast<int>(oterm->get_any_usage_as());
        if (out_type != DB_DELAY_CTRL_OUT)
            ASMIO_INTERNAL_ERROR("out_type == DB_DELAY_CTRL_OUT");
        ASMIO_ASSERT(source->is_dll());
        const int location = get_dll_source(source, atom, in_port(DB_DELAY_CTRL_IN), DB_DELAY_CTRL_OUT);
        // The first driven bit fixes the DLL and the later ones must name the same one, since a
        // single setting covers the bus. If no bit is driven, nothing is written.
        if (dll_loc == -1)
            dll_loc = location;
        else if (dll_loc != location)
            ASMIO_INTERNAL_ERROR("dll_loc == this->get_dll_source(source, atom, DB_DELAY_CTRL_IN, DB_DELAY_CTRL_OUT)");
    }
    if (dll_loc != -1)
        mux_select(io_index, dll_loc, streams);
}

ASMIO_MIO_SHIFT_REGISTER_LENGTH_SELECTION::ASMIO_MIO_SHIFT_REGISTER_LENGTH_SELECTION(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group), m_is_enhanced_mode_valid(false)
{
    // Whether enhanced mode is allowed depends on the device family and is settled once at
    // construction. A family missing from both lists is reported, so support for a new one starts
    // here.
    switch (static_cast<int>(s_base_family))
    {
    case 14: case 47: case 55:
        m_is_enhanced_mode_valid = false;
        break;
    case 32: case 33: case 54:
        m_is_enhanced_mode_valid = true;
        break;
    default:
        ASMIO_INTERNAL_ERROR("Unknown Family");
    }
}
ASMIO_MIO_SHIFT_REGISTER_LENGTH_SELECTION::~ASMIO_MIO_SHIFT_REGISTER_LENGTH_SELECTION() = default;

void ASMIO_MIO_SHIFT_REGISTER_LENGTH_SELECTION::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_dqs_io_index();
    if (io_index == -1 || !(atom->is_dqs_config() || atom->is_io_config()))
        return;
    // Without enhanced mode no setting is written. An atom that asks for the mode in a family that
    // does not have it fails the assertion below, before anything is written.
    if (!read_bool(atom, 441, "s_cga_interface->get_bool_data(atom, CGA_BOOL_ENHANCED_MODE, &set_bits)"))
        return;
    ASMIO_ASSERT(m_is_enhanced_mode_valid);
    mux_select(io_index, 1, streams);
}

#undef USE_PHASECTRL_CLOCK_CALL
#undef USE_PRIMARY_CLOCK_CALL
#undef BYPASS_INPUT_REGISTER_CALL
#undef USE_PHASECTRLIN_CALL
#undef CHECK_SINGLE_DIRECT_CONNECT
