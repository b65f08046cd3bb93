// The delay chains of an I/O element (input, output, output-enable and register-clock paths):
// values copied from the pad, bits derived from the I/O's usage mask, and on the base family 51
// architecture the dynamic control, power saving and PVT compensation of the chain atoms.
#include "asmio_reg_clock_delay.h"

#include "asmcc.h"
#include "cdb_re_netlist.h"
#include "cga_interface.h"
#include "quessa_internal_error.h"

#include <algorithm>

namespace asmio_reg
{

// Collects the routing nodes that one output port and literal of the atom feed. An atom without a
// routing element, or without a matching output object, gives an empty vector rather than an
// error. The fanout targets are stored unchecked, so a caller has to test each entry for null
// before using it.
std::vector<CDB_RE_NODE*> output_routing_fanouts(const CDB_ATOM_NODE* atom, int output, int literal)
{
    std::vector<CDB_RE_NODE*> nodes;
    const CDB_RE_NODE* re_node = atom->get_routing_element();
    if (re_node == nullptr)
        return nodes;
    for (CDB_RE_OBJECT* object : re_node->get_outputs())
        if (object != nullptr && object->get_port_type() == output && object->get_literal_index() == literal)
        {
            for (const CDB_RE_FANOUT& fanout : object->get_fanouts())
                nodes.push_back(fanout.next);
            // One object stands for a port and literal pair, so the search ends at the first match
            // and later objects are not merged in.
            break;
        }
    return nodes;
}

}  // namespace asmio_reg

using namespace asmio_reg;

namespace
{

using REG_DELAY_CHAIN_PM = ASMIO_MODULAR_IO_PIN_MODEL;

constexpr DB_INPUT_PORT_TYPE PORT_DYNAMIC_CONTROL = port(271);
// This is an input port number. The case 929 in the T10 switch further down is a source type
// returned by config_source_type, so the two must not be folded into one constant.
constexpr DB_INPUT_PORT_TYPE PORT_SECOND_CONTROL = port(929);
// Boolean item of a delay chain atom. The T10 code reads it on the output chain and again on the
// output-enable chain, because the two must agree when the settings are shared.
constexpr int DELAY_CHAIN_FINE_CONTROL = 440;
// The B partners of the delay chains that come in pairs (usage kinds 82 to 84).
constexpr USAGE T1B_DELAY = REG_DELAY_CHAIN_PM::ASMIO_T1B;
constexpr USAGE T9B_DELAY_OUT = REG_DELAY_CHAIN_PM::ASMIO_T9B_OUT;
constexpr USAGE T9B_DELAY_OE = REG_DELAY_CHAIN_PM::ASMIO_T9B_OE;

// One partner alone does not count as a pair. What follows from that is left to the caller: the
// dynamic control raises an error for T1 and only prints a debug message for T9, while power
// saving and PVT compensation simply write nothing.
bool pair_present(const MASK& mask, USAGE a, USAGE b) { return mask.is_set(a) && mask.is_set(b); }
bool t1_pair(const MASK& mask) { return pair_present(mask, REG_DELAY_CHAIN_PM::ASMIO_T1_DELAY, T1B_DELAY); }
bool t9_out_pair(const MASK& mask) { return pair_present(mask, REG_DELAY_CHAIN_PM::ASMIO_T9_DELAY_OUT, T9B_DELAY_OUT); }
bool t9_oe_pair(const MASK& mask) { return pair_present(mask, REG_DELAY_CHAIN_PM::ASMIO_T9_DELAY_OE, T9B_DELAY_OE); }

}  // namespace

// ---- Values of the pad ----

#define ASMIO_REG_PAD_VALUE_CLASS(NAME, ITEM, MISSING)                                   \
    void NAME::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)          \
    {                                                                                     \
        const long io_index = resolve_io_index_for_block();                               \
        if (io_index != -1 && atom->is_io_pad())                                          \
            mux_select(io_index, static_cast<int>(read_uint(atom, ITEM, MISSING)), streams); \
    }

// Each of these classes copies one pad item unchanged into its mux. Atoms other than the pad, and
// blocks without an I/O index (-1), write nothing. A value of 0 is written like any other, unlike
// in the T4 class below, which leaves it out.
ASMIO_REG_PAD_VALUE_CLASS(ASMIO_MIO_SET_T2_DELAY_CHAIN, 145, "Illegal T2 delay setting")
ASMIO_REG_PAD_VALUE_CLASS(ASMIO_MIO_SET_T3_DELAY0_CHAIN, 146, "Illegal T3 delay setting")
ASMIO_REG_PAD_VALUE_CLASS(ASMIO_MIO_SET_T3_DELAY1_CHAIN, 147, "Illegal T3 delay setting")
ASMIO_REG_PAD_VALUE_CLASS(ASMIO_MIO_SET_T8_DELAY_FOR_POS_CLK, 150, "Illegal T8 delay setting")
ASMIO_REG_PAD_VALUE_CLASS(ASMIO_MIO_SET_T8_DELAY_FOR_NEG_CLK, 151, "Illegal T8 delay setting")

#undef ASMIO_REG_PAD_VALUE_CLASS

void ASMIO_MIO_SET_T4_DELAY_CHAIN::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || !atom->is_io_pad())
        return;
    const unsigned delay = read_uint(atom, CGA_UINT_T4_DELAY_CHAIN, "Illegal T4 delay setting");
    const bool is_neg_pin = read_bool(atom, 20, "Illegal HSSI setting");
    // No delay means no setting and no further demands. The return has to stay ahead of the
    // register check, or a pad with a T4 delay of 0 and an unregistered output would raise the
    // error below.
    if (delay == 0)
        return;
    const MASK mask = io_mask(*this, io_index);
    // Only the DDIO output and the phase alignment stages count here. A plain output flip-flop
    // (ASMIO_OUT_FF) does not satisfy the check, though the TCO delay further down accepts it.
    const bool output_registered =
        mask.is_set(REG_DELAY_CHAIN_PM::ASMIO_DDIO_OUT) || mask.is_set(REG_DELAY_CHAIN_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT) ||
        mask.is_set(REG_DELAY_CHAIN_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_LO) || mask.is_set(REG_DELAY_CHAIN_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_HI) ||
        mask.is_set(REG_DELAY_CHAIN_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE);
    // A nonzero delay needs one of the stages above to act on. A pad with the is_neg_pin flag is
    // exempt, so it may carry the delay with none of them in its own mask.
    if (!output_registered && !is_neg_pin)
        ASMIO_INTERNAL_ERROR("(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_OUT)) || "
                             "(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OUT)) || "
                             "(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OUT_LO)) || "
                             "(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OUT_HI)) || "
                             "(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OE)) || is_neg_pin");
    mux_select(io_index, static_cast<int>(delay), streams);
}

// Writes 1 when the pad has a nonzero T4 delay and the output-enable path is registered by a
// flip-flop, a DDIO or a phase alignment stage. In other cases it writes nothing; there is no
// explicit 0.
void ASMIO_MIO_USE_T4_DELAY_OE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    const bool oe_registered = mask.is_set(REG_DELAY_CHAIN_PM::ASMIO_OE_FF) || mask.is_set(REG_DELAY_CHAIN_PM::ASMIO_DDIO_OE) ||
                               mask.is_set(REG_DELAY_CHAIN_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE);
    // The pad test comes first so that the T4 item is read from pad atoms only; read_uint would
    // otherwise be asked for it on other atoms of the I/O.
    if (atom->is_io_pad() && read_uint(atom, CGA_UINT_T4_DELAY_CHAIN, "Illegal T4 delay setting") != 0 &&
        oe_registered)
        mux_select(io_index, 1, streams);
}

// Copies one of four pad delays. The group index picks the item family and the presence of an
// input register picks the item within it. For example, group index 1 with ASMIO_DDIO_IN in the
// mask reads item 296, and the same group without an input register reads item 13.
void ASMIO_MIO_SET_IO_DATAIN_DELAY::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || !atom->is_io_pad())
        return;
    const MASK mask = io_mask(*this, io_index);
    const bool registered = mask.is_set(REG_DELAY_CHAIN_PM::ASMIO_IN_FF) || mask.is_set(REG_DELAY_CHAIN_PM::ASMIO_DDIO_IN);
    int item = 0;
    // Just two group indexes are known here. Supporting a third needs both a registered and an
    // unregistered item.
    switch (get_arch_group()->get_index())
    {
    case 0: item = registered ? 294 : 12; break;
    case 1: item = registered ? 296 : 13; break;
    default: ASMIO_INTERNAL_ERROR("Invalid I/O index");
    }
    mux_select(io_index, static_cast<int>(read_uint(atom, item, "Illegal delay value")), streams);
}

ASMIO_MIO_SET_PAD_TO_INPUT_REG_DELAY::ASMIO_MIO_SET_PAD_TO_INPUT_REG_DELAY(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group)
{
    // The class accepts base families 14 and 47 only, and the limit set next applies to both.
    require_base_family({14, 47});
    // An exclusive bound: process_atom accepts 0 to 7 and raises an error for 8.
    m_max_delay_value = 8;
}

void ASMIO_MIO_SET_PAD_TO_INPUT_REG_DELAY::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    // The delay lies on the way to an input register, so without ASMIO_IN_FF or ASMIO_DDIO_IN in
    // the mask the pad item is not even read, and an out-of-range value there goes unreported.
    if ((!mask.is_set(REG_DELAY_CHAIN_PM::ASMIO_IN_FF) && !mask.is_set(REG_DELAY_CHAIN_PM::ASMIO_DDIO_IN)) || !atom->is_io_pad())
        return;
    const unsigned delay_value = read_uint(atom, 15, "Illegal delay value");
    if (!(delay_value < m_max_delay_value))
        ASMIO_INTERNAL_ERROR("delay_value < m_max_delay_value");
    mux_select(io_index, static_cast<int>(delay_value), streams);
}

// The atom passed in is ignored. The delay comes from the pad found through the I/O index, so the
// result is the same whichever atom of the I/O triggers the call, and an I/O without a pad fails
// the assertion.
void ASMIO_MIO_TCO_DELAY_SELECT::process_atom(CDB_ATOM_NODE* /*atom*/, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    const CDB_ATOM_NODE* pad = io_pad(*this, io_index);
    ASMIO_ASSERT(pad != nullptr);
    // The DDIO output and the plain output flip-flop are alternatives for the same output, so a
    // mask that holds the first must not hold the second.
    if (mask.is_set(REG_DELAY_CHAIN_PM::ASMIO_DDIO_OUT))
        assert_absent(mask, REG_DELAY_CHAIN_PM::ASMIO_OUT_FF);
    const bool reg_exists = mask.is_set(REG_DELAY_CHAIN_PM::ASMIO_DDIO_OUT) || mask.is_set(REG_DELAY_CHAIN_PM::ASMIO_OUT_FF);
    const unsigned delay = read_uint(pad, CGA_UINT_TCO_DELAY_CHAIN, "Illegal delay value");
    // Delays 0 and 1 are accepted on an unregistered output. From 2 upwards an output register
    // must exist: a delay of 2 with neither ASMIO_DDIO_OUT nor ASMIO_OUT_FF in the mask stops
    // here.
    if (delay > 1 && !reg_exists)
        ASMIO_INTERNAL_ERROR("reg_exists");
    mux_select(io_index, static_cast<int>(delay), streams);
}

// Works in three steps: decide whether this atom is the one that carries the input signal, check
// that its output reaches routing belonging to this group's index, then write the delay. The value
// is the constant 7 for a registered input and the pad's own item for an input buffer.
void ASMIO_MIO_SET_PAD_TO_CORE_DUAL_FUNC_DELAY::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    const CDB_ATOM_NODE* pad = io_pad(*this, io_index);
    const int group_index = get_arch_group()->get_index();

    // The variable applies says that the atom itself was recognised. The other flags follow the
    // mask and may be set for an atom that then fails its test, so they mean something only once
    // applies is true.
    bool applies = false;
    bool ff = false;
    bool ddio = false;
    bool ibuf = false;
    if (mask.is_set(REG_DELAY_CHAIN_PM::ASMIO_IN_FF))
    {
        ff = true;
        applies = ASM_MODEL::atom_is_a_ff_in_mode(atom, IO_IN_FF);
    }
    // Tried only when the flip-flop test did not accept the atom, so a mask with both registers
    // still gives each atom its own chance.
    if (!applies && mask.is_set(REG_DELAY_CHAIN_PM::ASMIO_DDIO_IN))
    {
        ddio = true;
        applies = atom->is_ddio_in();
    }
    if (!applies)
    {
        if (mask.is_set(REG_DELAY_CHAIN_PM::ASMIO_IBUF))
        {
            applies = atom->is_io_ibuf();
            ibuf = true;
            // With ASMIO_IN_FF but no ASMIO_DDIO_IN in the mask, ff is already true when the input
            // buffer arrives. Clearing it sends the buffer to port 114 and the pad's delay instead
            // of port 10 and the constant 7.
            ff = false;
        }
        else if (!mask.is_set(REG_DELAY_CHAIN_PM::ASMIO_OBUF) && !mask.is_set(REG_DELAY_CHAIN_PM::ASMIO_PAD))
            ASMIO_INTERNAL_ERROR("Unknown I/O mask state");
    }
    // Reached quietly by the other atoms of the I/O and by I/Os whose mask shows only an output
    // buffer or a pad.
    if (!applies)
        return;

    // The port type to trace depends on the kind of atom. A DDIO input has two outputs, and the
    // group index picks one of them: 509 for index 0 and 510 for index 1.
    int output = 0;
    if (ddio)
    {
        if (group_index == 0)
            output = 509;
        else if (group_index == 1)
            output = 510;
        else
            ASMIO_INTERNAL_ERROR("Invalid I/O index");
    }
    else if (ff)
        output = 10;
    else if (ibuf)
        output = 114;
    else
    {
        ASMIO_INTERNAL_ERROR_NON_FATAL("INVALID INPUT");
        return;
    }

    const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(output));
    // An unused output has no route to delay, so nothing is written.
    if (oterm == nullptr || !oterm->has_fanout())
        return;
    bool matched = false;
    // Looks for a fanout whose routing index equals the group index. The first hit is enough,
    // since the scan only has to show that this path is in use.
    for (const CDB_RE_NODE* node : output_routing_fanouts(atom, output, 0))
    {
        // A null entry becomes -1. That is in neither list of routing types below, so it ends in
        // the error instead of being skipped.
        const int re_type = node != nullptr ? static_cast<int>(node->get_re_type()) : -1;
        if (re_type == 231 || re_type == 2221)
        {
            // Types 231 and 2221 are the only ones whose index is compared. A different index is
            // no error: that fanout belongs to another group and the scan goes on.
            if (ASM_MODEL::s_re_proxy->get_index(node) == group_index)
            {
                matched = true;
                break;
            }
        }
        else if (re_type != 215 && re_type != 232 && re_type != 1771 && re_type != 2043 && re_type != 2226 &&
                 re_type != 2237)
            ASMIO_INTERNAL_ERROR("Unable to handle RE.");
    }
    if (!matched)
        return;
    if (ff || ddio)
    {
        // A registered input gets the fixed setting 7; no delay item of the pad is read for it.
        mux_select(io_index, 7, streams);
        return;
    }
    // The same items, 12 and 13, that ASMIO_MIO_SET_IO_DATAIN_DELAY reads for an unregistered
    // input.
    int item = 0;
    if (group_index == 0)
        item = 12;
    else if (group_index == 1)
        item = 13;
    else
        ASMIO_INTERNAL_ERROR("Invalid I/O index");
    // The pad is checked this late because only the buffer case needs it.
    ASMIO_ASSERT(pad != nullptr);
    mux_select(io_index, static_cast<int>(read_uint(pad, item, "Illegal delay value")), streams);
}

// ---- Static delays ----

void ASMIO_MIO_STATIC_DELAY_SETTING::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || !atom->is_io_pad())
        return;
    // The arch group type gives two pad items. When they differ, the preferred one is used if the
    // pad carries it and the fallback otherwise.
    const ASMIO_STATIC_DELAY_VALUE_ID ids = asmio_static_delay_value_id(static_cast<int>(get_arch_group()->get_type()));
    int item = ids.fallback;
    if (ids.preferred != ids.fallback)
    {
        unsigned carried = 0;
        ASMIO_ASSERT(ASM_MODEL::s_cga_interface != nullptr);
        // Only the success of the call matters; the value fetched into carried is dropped and the
        // chosen item is read again below, so that both choices share the same error handling.
        if (ASM_MODEL::s_cga_interface->get_uint_data(atom, static_cast<CGA_UINT_DATA_ENUM>(ids.preferred), &carried))
            item = ids.preferred;
    }
    mux_select(io_index, static_cast<int>(read_uint(atom, item, "Illegal io pad atom")), streams);
}

// One pad item packs two settings, and the arch group type decides which part is written. Types
// 2631 and 2639 take the low two bits, 2632 and 2640 the four bits above them. The types that have
// no item of their own write 0.
void ASMIO_MIO_STATIC_DESKEW_DELAY_SETTING::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || !atom->is_io_pad())
        return;
    const int type = static_cast<int>(get_arch_group()->get_type());
    unsigned value = 0;
    switch (type)
    {
    case 2631:
    case 2632:
    case 2639:
    case 2640:
        value = read_uint(atom, type == 2631 || type == 2632 ? 144 : 152, "Illegal io pad atom");
        // For a packed value of 46 (binary 101110), the low field is 46 & 3 = 2 and the upper
        // field is (46 >> 2) & 15 = 11. Bits above the sixth are dropped without a message.
        value = type == 2631 || type == 2639 ? value & 3u : (value >> 2) & 15u;
        break;
    case 2633:
    case 2634:
    case 2641:
    case 2642: value = 0; break;
    default: ASMIO_INTERNAL_ERROR("Unlnown delay chain arch group detected.");
    }
    mux_select(io_index, static_cast<int>(value), streams);
}

void ASMIO_MIO_STATIC_TRF_DELAY_SETTING::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || !atom->is_io_pad())
        return;
    // The settings are constants for each arch group type, so the pad serves only as the atom that
    // triggers the write.
    switch (static_cast<int>(get_arch_group()->get_type()))
    {
    case 2629: mux_select(io_index, 3, streams); break;
    case 2630: mux_select(io_index, 0, streams); break;
    default: ASMIO_INTERNAL_ERROR("Unsupported delay chain arch group detected");
    }
}

// ---- T10 output delay shared with the output-enable delay ----

ASMIO_MIO_T10_OUTPUT_SETTINGS_SHARED_WITH_OE_SETTINGS::ASMIO_MIO_T10_OUTPUT_SETTINGS_SHARED_WITH_OE_SETTINGS(
    const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group)
{
    require_base_family({32, 33, 54, 55});
    // Base family 55 skips the comparison of the output and output-enable fine settings; the other
    // three families run it whenever the settings are shared without fine control.
    m_check_fine_settings = !base_family_is({55});
}

// Decides from the control source of the T10 output chain whether it uses the output-enable
// settings (1) or its own (0). Any other delay chain of the I/O is ignored.
void ASMIO_MIO_T10_OUTPUT_SETTINGS_SHARED_WITH_OE_SETTINGS::process_atom(CDB_ATOM_NODE* atom,
                                                                        ASMDB_SETTING_STREAMS& streams)
{
    const DEV_PHYS_IMPL_ENUM impl = phys_impl_of(atom);
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || !atom->is_delay_chain() || impl != PHYS_T10_OUT)
        return;
    bool share_with_oe = false;
    // Literal 0 alone identifies the source: type 530 means shared and 929 means separate.
    switch (config_source_type(atom, PORT_DYNAMIC_CONTROL, 0))
    {
    case 530: share_with_oe = true; break;
    case 929: share_with_oe = false; break;
    default: ASMIO_INTERNAL_ERROR("unknown control source for T10 output delay chain");
    }
    // With fine control on, the second control port names a source too, and it must tell the same
    // story: 925 only goes with shared settings, 927 only with separate ones. Both cases return
    // here, so the static comparison below is left to chains without fine control.
    if (read_bool(atom, DELAY_CHAIN_FINE_CONTROL, "Illegal DELAY_CHAIN atom found"))
    {
        switch (config_source_type(atom, PORT_SECOND_CONTROL, 0))
        {
        case 925:
            if (!share_with_oe)
                ASMIO_INTERNAL_ERROR("share_with_oe");
            mux_select(io_index, 1, streams);
            return;
        case 927:
            if (share_with_oe)
                ASMIO_INTERNAL_ERROR("!share_with_oe");
            mux_select(io_index, 0, streams);
            return;
        default: ASMIO_INTERNAL_ERROR("unknown control source for T10 output delay chain");
        }
    }
    if (share_with_oe && m_check_fine_settings)
        check_oe_fine_settings(io_index);
    mux_select(io_index, share_with_oe ? 1 : 0, streams);
}

// Confirms that sharing loses nothing. It compares the two fine settings on the pad, then walks
// back from the pad through the output buffer and its output-enable input to the T10 output-enable
// chain and checks the fine control there.
void ASMIO_MIO_T10_OUTPUT_SETTINGS_SHARED_WITH_OE_SETTINGS::check_oe_fine_settings(long io_index) const
{
    const CDB_ATOM_NODE* pad_atom = io_pad(*this, io_index);
    if (pad_atom == nullptr)
        ASMIO_INTERNAL_ERROR("pad_atom != NULL");
    // Compared before the mask is consulted, so the two pad items must be equal even in an I/O
    // that has no T10 output-enable chain.
    if (read_uint(pad_atom, 301, "Illegal io pad atom") != read_uint(pad_atom, 303, "Illegal io pad atom"))
        ASMIO_INTERNAL_ERROR("T10 output fine setting must match T10 output enable fine setting in this case");
    // Without that chain there is no second fine control to compare, and the walk below would find
    // nothing to end at.
    if (!io_mask(*this, io_index).is_set(REG_DELAY_CHAIN_PM::ASMIO_T10_DELAY_OE))
        return;
    const CDB_ATOM_ITERM* pad_in = driven_term(pad_atom, port(25));
    if (pad_in == nullptr)
    {
        // An undriven pad input is reported but not fatal, and the rest of the check is given up.
        // From here on, each missing link is an internal error.
        ASMIO_INTERNAL_ERROR_NON_FATAL("cdb_is_connected(pad_in) && !pad_in->is_vcc_or_gnd()");
        return;
    }
    const CDB_ATOM_OTERM* obuf_out = pad_in->get_source();
    const CDB_ATOM_NODE* obuf = obuf_out != nullptr ? obuf_out->get_my_node() : nullptr;
    if (obuf == nullptr || !obuf->is_io_obuf())
        ASMIO_INTERNAL_ERROR("obuf->is_io_obuf()");
    const CDB_ATOM_ITERM* oe = driven_term(obuf, PORT_OUTPUT_ENABLE);
    if (oe == nullptr)
        ASMIO_INTERNAL_ERROR("cdb_is_connected(oe) && !oe->is_vcc_or_gnd()");
    const CDB_ATOM_OTERM* oe_out = oe->get_source();
    const CDB_ATOM_NODE* t10_oe = oe_out != nullptr ? oe_out->get_my_node() : nullptr;
    // The mask has promised a T10 output-enable chain, so it must drive the buffer's enable input
    // directly; another atom in between fails this test.
    if (t10_oe == nullptr || !t10_oe->is_delay_chain())
        ASMIO_INTERNAL_ERROR("t10_oe->is_delay_chain()");
    const DEV_PHYS_IMPL_ENUM t10_oe_phys_impl_type = phys_impl_of(t10_oe);
    if (t10_oe_phys_impl_type != PHYS_T10_OE)
        ASMIO_INTERNAL_ERROR("t10_oe_phys_impl_type == DEV_PHYS_IMPL_T10_OE");
    // The caller comes here only when the output chain has fine control off, so finding it on for
    // the output-enable chain is already a mismatch.
    if (read_bool(t10_oe, DELAY_CHAIN_FINE_CONTROL, "Illegal DELAY_CHAIN atom found"))
        ASMIO_INTERNAL_ERROR("T10 output fine control must match T10 output enable fine control in this case");
}

// ---- Base family 51: dynamic control, power saving, PVT compensation ----

void ASMIO_MIO_W5_DELAY_CHAIN_DYNAMIC_CONTROL::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || !atom->is_delay_chain())
        return;
    const int type = static_cast<int>(get_arch_group()->get_type());
    const MASK mask = io_mask(*this, io_index);
    // Both matter below: the usage tells which chain this atom is, the mask tells whether its
    // partner exists.
    const USAGE usage = usage_of(atom);
    // The switch only fills in the expected source type and the number of control literals; the
    // loop after it does the checking, and the 1 is written only when that passes.
    int dynamic_src_type = 0;
    int count = 0;
    switch (type)
    {
    case 2643:
        if (matches_usage(mask, usage, REG_DELAY_CHAIN_PM::ASMIO_T8A_IN))
            dynamic_src_type = 4523;
        else if (matches_usage(mask, usage, REG_DELAY_CHAIN_PM::ASMIO_T8B_IN))
            dynamic_src_type = 4525;
        else
            return;
        count = 2;
        break;
    case 2646:
        if (usage != REG_DELAY_CHAIN_PM::ASMIO_T1_DELAY && usage != T1B_DELAY)
            return;
        // An incomplete T1 pair is an error, whereas the T9 cases below print a message and leave
        // the setting unwritten.
        if (!t1_pair(mask))
            ASMIO_INTERNAL_ERROR("Found only one T1 delay chain in the input path of IO register.");
        dynamic_src_type = usage == REG_DELAY_CHAIN_PM::ASMIO_T1_DELAY ? 528 : 4524;
        count = 6;
        break;
    case 2647:
        if (usage == REG_DELAY_CHAIN_PM::ASMIO_T9_DELAY_OUT || usage == T9B_DELAY_OUT)
        {
            if (!t9_out_pair(mask))
            {
                asmio_debug_print("Found only one T9 delay chain in the output path of IO register.\n");
                return;
            }
            // The first chain of a T9 pair expects source type 529 and its B partner 530. The
            // output-enable branch uses the same two numbers.
            dynamic_src_type = usage == REG_DELAY_CHAIN_PM::ASMIO_T9_DELAY_OUT ? 529 : 530;
        }
        else if (usage == REG_DELAY_CHAIN_PM::ASMIO_T9_DELAY_OE || usage == T9B_DELAY_OE)
        {
            if (!t9_oe_pair(mask))
            {
                asmio_debug_print("Found only one T9 delay chain in the output enable path of IO register.\n");
                return;
            }
            dynamic_src_type = usage == REG_DELAY_CHAIN_PM::ASMIO_T9_DELAY_OE ? 529 : 530;
        }
        else
            return;
        count = 6;
        break;
    default: ASMIO_INTERNAL_ERROR("Unsupported Dynamic Delay Chain in IO register detected.");
    }
    // The whole control bus must come from the expected kind of source. For T1 that means literals
    // 0 to 5, so a single stray literal raises the error.
    for (int literal = 0; literal < count; ++literal)
        if (config_source_type(atom, PORT_DYNAMIC_CONTROL, literal) != dynamic_src_type)
            ASMIO_INTERNAL_ERROR("port_type == dynamic_src_type");
    mux_select(io_index, 1, streams);
}

void ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || !atom->is_delay_chain())
        return;
    // The decision rests on the mask alone. The usage of the atom is not looked at, so any delay
    // chain of the I/O triggers the same write.
    const MASK mask = io_mask(*this, io_index);
    bool write = false;
    // Where a setting is written it is 0, and that happens only if the chains it belongs to are
    // present. The first eight types are known but need no write; listing them keeps them out of
    // the default report.
    switch (static_cast<int>(get_arch_group()->get_type()))
    {
    case 2589:
    case 2590:
    case 2591:
    case 2608:
    case 2609:
    case 2618:
    case 2619:
    case 2620: break;
    case 2592:
    case 2593: write = t9_oe_pair(mask); break;
    case 2606:
    case 2607: write = t1_pair(mask); break;
    case 2610: write = mask.is_set(REG_DELAY_CHAIN_PM::ASMIO_T8B_IN); break;
    case 2611: write = mask.is_set(REG_DELAY_CHAIN_PM::ASMIO_T8A_IN); break;
    case 2621:
    case 2622: write = t9_out_pair(mask); break;
    // An unknown type is reported without stopping, and since write is still false nothing is set.
    default: ASMIO_INTERNAL_ERROR_NON_FATAL("Unsupported Power Saving attribute in IO register detected."); break;
    }
    if (write)
        mux_select(io_index, 0, streams);
}

void ASMIO_MIO_W5_PVT_DELAY_SETTING::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || !atom->is_delay_chain())
        return;
    // Tested before the arch group type, so a chain without compensation returns early and never
    // reaches the unsupported-group error.
    if (!read_bool(atom, 496, "Not able to fetch use pvt compensation parameter."))
        return;
    const MASK mask = io_mask(*this, io_index);
    const USAGE usage = usage_of(atom);
    bool write = false;
    switch (static_cast<int>(get_arch_group()->get_type()))
    {
    case 2598: write = (usage == REG_DELAY_CHAIN_PM::ASMIO_T1_DELAY || usage == T1B_DELAY) && t1_pair(mask); break;
    case 2627:
        // The atom must be a member of a pair and that same pair must be complete. An output chain
        // is not helped by a complete output-enable pair, nor the other way round.
        write = ((usage == REG_DELAY_CHAIN_PM::ASMIO_T9_DELAY_OUT || usage == T9B_DELAY_OUT) && t9_out_pair(mask)) ||
                ((usage == REG_DELAY_CHAIN_PM::ASMIO_T9_DELAY_OE || usage == T9B_DELAY_OE) && t9_oe_pair(mask));
        break;
    default: ASMIO_INTERNAL_ERROR("Unsupported arch group encountered for pvt compensation.");
    }
    if (write)
        mux_select(io_index, 1, streams);
}
