// How the output path of an I/O is built and how its registers start: the DDIO output select,
// the register-to-pin path of two family generations, the blocks that drive the output buffer
// and its output enable, the power-up level, the pin mode with its end-of-phase defaults, the
// data-out bypass of the half-rate input and the scan-chain bypass of pins without atoms.
#include "asmio_reg.h"

#include "../buffer/asmio_buf_facts.h"
#include "asmio_end_of_phase.h"
#include "cfg.h"
#include "cga_interface.h"
#include "quessa_internal_error.h"

using namespace asmio_reg;

namespace
{

using REG_OUTPUT_PATH_PM = ASMIO_MODULAR_IO_PIN_MODEL;

constexpr int CGA_BOOL_NEG_PIN = 20;
constexpr int CGA_BOOL_OPEN_DRAIN = 24;

// The output-phase-alignment mode: 0 through the register, 1 through the DDIO.
bool opa_mode_uses_ddio(const CDB_ATOM_NODE* atom)
{
    // The mode is read from the atom itself, so callers first make sure that the atom is an output
    // phase alignment.
    switch (read_enum(atom, CGA_ENUM_OUTPUT_PHASE_ALIGNMENT_OPERATION_MODE, "Illegal Operation Mode"))
    {
    case 0: return false;
    case 1: return true;
    default: ASMIO_INTERNAL_ERROR("Illegal operation mode for output phase alignment");
    }
}

ASMDB_ARCH_GROUP_BLOCK_TYPE reg_output_path_block(int type) { return static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(type); }

}  // namespace

// ---- DDIO output select ----

void ASMIO_MIO_DDIO_SELECT_REG::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    // The presence of the DDIO in the mask is enough, so any atom of the I/O writes the same 1 and
    // no test of the atom is needed.
    if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_DDIO_OUT))
    {
        assert_absent(mask, REG_OUTPUT_PATH_PM::ASMIO_OUT_FF);
        assert_absent(mask, REG_OUTPUT_PATH_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT);
        mux_select(io_index, 1, streams);
    }
    else if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT))
    {
        assert_absent(mask, REG_OUTPUT_PATH_PM::ASMIO_OUT_FF);
        // Only the phase-alignment atom holds the mode. Other atoms of the I/O write nothing, and
        // so does an I/O with neither block.
        if (usage_of(atom) == REG_OUTPUT_PATH_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT)
            mux_select(io_index, opa_mode_uses_ddio(atom) ? 1 : 0, streams);
    }
}

// ---- Register to pin ----

ASMIO_MIO_REG_FEEDS_PIN_OUT::ASMIO_MIO_REG_FEEDS_PIN_OUT(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group)
{
    require_base_family({14, 45, 47});
    // Family 45 treats a delay setting of 1 like 0. The other two families bypass the chain only
    // at 0.
    m_tco_one_selects_bypass = base_family_is({45});
}

void ASMIO_MIO_REG_FEEDS_PIN_OUT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    bool registered = false;
    if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_OUT_FF))
    {
        assert_absent(mask, REG_OUTPUT_PATH_PM::ASMIO_DDIO_OUT);
        // The I/O may hold several atoms, and only the output register itself goes on to the delay
        // test below.
        registered = ASM_MODEL::atom_is_a_ff_in_mode(atom, IO_OUT_FF);
    }
    else if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_DDIO_OUT))
        registered = atom->is_ddio_out();
    else if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_OBUF))
    {
        if (atom->is_io_obuf())
            mux_select(io_index, 0, streams);
        // An unregistered output has no register path to choose, so the delay setting of the pad
        // is not read.
        return;
    }
    else if (!mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_IBUF) && !mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_PAD))
        ASMIO_INTERNAL_ERROR("Unknown I/O mask state");
    if (!registered)
        return;
    const unsigned tco = read_uint(io_pad(*this, io_index), CGA_UINT_TCO_DELAY_CHAIN, "Illegal delay value");
    // With a setting of 1, family 45 gets 2, while families 14 and 47 get 3. A setting of 0 gives
    // 2 in all three, and 2 or more gives 3.
    const bool bypass = tco == 0 || (tco == 1 && m_tco_one_selects_bypass);
    mux_select(io_index, bypass ? 2 : 3, streams);
}

ASMIO_MIO_REG_FEEDS_PIN_OUT_GORSE::ASMIO_MIO_REG_FEEDS_PIN_OUT_GORSE(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group)
{
    require_base_family({32, 33, 54, 55});
}

void ASMIO_MIO_REG_FEEDS_PIN_OUT_GORSE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    bool registered = false;
    bool out_buf = false;
    bool fast = false;
    if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_OUT_FF))
    {
        assert_absent(mask, REG_OUTPUT_PATH_PM::ASMIO_DDIO_OUT);
        registered = ASM_MODEL::atom_is_a_ff_in_mode(atom, IO_OUT_FF);
    }
    else if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_DDIO_OUT))
        fast = atom->is_ddio_out() && atom->get_location_element() == MP_DDIO_OUT;
    else if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT))
    {
        if (atom->is_output_phase_alignment() && atom->get_location_element() == MP_DDIO_OUT)
            (opa_mode_uses_ddio(atom) ? fast : registered) = true;
    }
    else if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_OBUF))
        out_buf = atom->is_io_obuf();
    else if (!mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_IBUF) && !mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_PAD))
        ASMIO_INTERNAL_ERROR("Unknown I/O mask state");

    const CDB_ATOM_NODE* pad = io_pad(*this, io_index);
    // The pad is read for every atom of the I/O, including those that write nothing, so an illegal
    // setting is reported whichever atom comes first.
    const unsigned t4 = read_uint(pad, CGA_UINT_T4_DELAY_CHAIN, "Illegal T4 delay setting");
    const bool neg_pin = read_bool(pad, CGA_BOOL_NEG_PIN, "Illegal Negative Pin");
    // The delay is ignored on a negative pin and for an atom that is a plain output buffer. This
    // is what keeps the assertion below true, as such a buffer is never `fast` either.
    const unsigned delay = neg_pin || out_buf ? 0 : t4;
    // A nonzero delay leads to 3 even for an atom that is not a register. For example, a register
    // with a T4 setting of 5 gives 3 on a positive pin but 2 on a negative one.
    if (fast || delay != 0)
    {
        const bool is_out_buf = out_buf;
        ASMIO_ASSERT(!is_out_buf);
        mux_select(io_index, 3, streams);
    }
    else if (registered)
        mux_select(io_index, 2, streams);
    else if (out_buf)
        mux_select(io_index, 0, streams);
}

// ---- What drives the output buffer ----

void ASMIO_MIO_REG_OUTREG_SELECT_OUTPUT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    const USAGE usage = usage_of(atom);
    // The double-rate register is tested first because it can be combined with a DDIO output. Its
    // atom writes 4 with the DDIO and 3 without it.
    if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_OUT_2X_FF))
    {
        if (usage == REG_OUTPUT_PATH_PM::ASMIO_OUT_2X_FF)
            mux_select(io_index, mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_DDIO_OUT) ? 4 : 3, streams);
    }
    else if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_OUT_FF))
    {
        if (matches_ff(mask, atom, IO_OUT_FF))
            mux_select(io_index, 1, streams);
    }
    else if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_DDIO_OUT))
    {
        if (matches_ddio_out(mask, atom))
            mux_select(io_index, 2, streams);
    }
    else if (usage == REG_OUTPUT_PATH_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_LO || usage == REG_OUTPUT_PATH_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_HI)
        mux_select(io_index, opa_mode_uses_ddio(atom) ? 2 : 1, streams);
    else if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_PSEUDO_DIFF_OUT))
    {
        if (!atom->is_pseudo_diff_out())
            return;
        const CDB_ATOM_ITERM* input = connected_term(atom, PORT_PSEUDO_DIFF_IN);
        // A tied input has no source to follow. It is treated like an unconnected one and leads to
        // the ordinary output buffer value.
        const CDB_ATOM_OTERM* source = input != nullptr && !input->is_vcc_or_gnd() ? input->get_source() : nullptr;
        // A pseudo-differential output fed directly by an LVDS transmitter gets 5. Any other
        // source needs an output buffer in the I/O and gets 0.
        if (source != nullptr && source->get_my_node()->is_lvds_tx())
            mux_select(io_index, 5, streams);
        else
        {
            if (!mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_OBUF))
                ASMIO_INTERNAL_ERROR("mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OBUF)");
            mux_select(io_index, 0, streams);
        }
    }
    else if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_OBUF) && atom->is_io_obuf())
        mux_select(io_index, 0, streams);
}

// ---- What drives the output enable ----

ASMIO_MIO_REG_OEREG_SELECT_OUTPUT::ASMIO_MIO_REG_OEREG_SELECT_OUTPUT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group)
{
    // These are the families for which one of the two rules is known to apply; the choice between
    // the rules is made right after.
    require_base_family({8, 14, 32, 33, 45, 47, 51, 54, 55});
    // The rule is stored as a function pointer, so the family is tested once here and not for each
    // atom. Family 8 gets rule a, and the others get rule b.
    m_process_atom_rule = base_family_is({8}) ? asmio_oereg_select_rule_a : asmio_oereg_select_rule_b;
}

namespace
{

void require_connected(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE input_port)
{
    const CDB_ATOM_ITERM* atom_iterm = atom->get_input_term_by_type(input_port);
    if (atom_iterm == nullptr || !cdb_is_connected(atom_iterm))
        ASMIO_INTERNAL_ERROR("cdb_is_connected(atom_iterm)");
}

// The value of a registered output enable: 6 with `delayed`, else 2.
int oe_register_value(bool delayed) { return delayed ? 6 : 2; }

// The shared body of both rules. It finds the block that drives the output enable, checks that the
// block's input is connected, and writes 4 for a double-rate register, 2 or 6 for the other
// registers, and 0 for a plain buffer.
void oereg_select_rule(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams, bool rule_b)
{
    const long io_index = object->resolve_index();
    if (io_index == -1)
        return;
    // The cast is unchecked, so the function may be called only for an object of this class.
    const auto* setting = static_cast<const ASMIO_MIO_REG_OEREG_SELECT_OUTPUT*>(object);
    const DEV_ELEMENT_ENUM e = atom->get_location_element();
    const MASK mask = io_mask(*object, io_index);
    const USAGE usage = usage_of(atom);
    // Rule a does not use the pad, so it is looked up for rule b alone. The lambda below relies on
    // that when it reads the T4 setting.
    const CDB_ATOM_NODE* pad = rule_b ? io_pad(*object, io_index) : nullptr;
    // Rule a delays the output enable with the DDIO output; rule b with the pad's T4 chain.
    auto delayed = [&]() {
        if (rule_b)
            return read_uint(pad, CGA_UINT_T4_DELAY_CHAIN, "Illegal T4 delay setting") != 0;
        // The DDIO output and the output register exclude each other. This is tested only when the
        // delay is actually asked for.
        if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_DDIO_OUT))
            assert_absent(mask, REG_OUTPUT_PATH_PM::ASMIO_OUT_FF);
        return mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_DDIO_OUT);
    };

    if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_OE_2X_FF))
    {
        if (usage == REG_OUTPUT_PATH_PM::ASMIO_OE_2X_FF)
            setting->write(io_index, 4, streams);
        // The return applies to every atom of such an I/O, so its other output-enable blocks do
        // not write a second value.
        return;
    }
    bool applies = false;
    int value = 0;
    if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_OE_FF))
    {
        assert_absent(mask, REG_OUTPUT_PATH_PM::ASMIO_DDIO_OE);
        applies = ASM_MODEL::atom_is_a_ff_in_mode(atom, IO_OE_FF);
        if (applies)
            require_connected(atom, PORT_DATA);
        // Rule b works out the delay for each atom, which also validates the pad's T4 setting.
        // Rule a does so only for the driving atom. The value is written in neither case unless
        // `applies` is true.
        if (applies || rule_b)
            value = oe_register_value(delayed());
    }
    else if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_DDIO_OE))
    {
        applies = atom->is_ddio_oe() && e == MP_DDIO_OE;
        if (applies)
            require_connected(atom, PORT_OUTPUT_ENABLE);
        if (applies || rule_b)
            value = oe_register_value(delayed());
    }
    else if (rule_b && mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE))
    {
        applies = usage == REG_OUTPUT_PATH_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE;
        if (applies)
            require_connected(atom, PORT_DATA);
        value = oe_register_value(delayed());
    }
    else if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_OBUF))
        applies = atom->is_io_obuf();
    if (applies)
        setting->write(io_index, value, streams);
}

}  // namespace

void asmio_oereg_select_rule_a(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    oereg_select_rule(object, atom, streams, false);
}

void asmio_oereg_select_rule_b(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    oereg_select_rule(object, atom, streams, true);
}

// ---- Power-up level ----

void ASMIO_MIO_POWERS_UP_HIGH::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    // The location's implementation is read before anything else, for every atom.
    phys_impl_of(atom);
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    const USAGE u = usage_of(atom);
    // The object serves one kind of register, and this kind decides which atoms of the I/O count.
    // An atom of another kind writes nothing.
    const DEV_PHYS_IMPL_ENUM k = m_reg_kind;
    bool matched = false;
    if (k == IO_OE_FF)
        matched = matches_ff(mask, atom, IO_OE_FF) || matches_ddio_oe(mask, atom) ||
                  matches_usage(mask, u, REG_OUTPUT_PATH_PM::ASMIO_DDIO_OUT_HR_OE) || matches_usage(mask, u, REG_OUTPUT_PATH_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE);
    else if (k == IO_OUT_FF)
    {
        matched = matches_ff(mask, atom, IO_OUT_FF) || matches_ddio_out(mask, atom);
        // The companion check is made only if nothing has matched so far, because it asserts
        // conditions on the mask that belong to the half-rate case.
        if (!matched && mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_DDIO_OUT_HR_LO))
        {
            assert_half_rate_lo_companion(mask);
            matched = u == REG_OUTPUT_PATH_PM::ASMIO_DDIO_OUT_HR_LO;
        }
        if (!matched && mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_DDIO_OUT_HR_HI))
        {
            assert_half_rate_hi_companion(mask);
            matched = u == REG_OUTPUT_PATH_PM::ASMIO_DDIO_OUT_HR_HI;
        }
        matched = matched || matches_usage(mask, u, REG_OUTPUT_PATH_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT) ||
                  matches_usage(mask, u, REG_OUTPUT_PATH_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_LO) ||
                  matches_usage(mask, u, REG_OUTPUT_PATH_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_HI);
    }
    else if (k == IO_IN_FF)
    {
        matched = matches_ff(mask, atom, IO_IN_FF) || matches_resync_ff(mask, atom) || matches_ddio_in(mask, atom) ||
                  (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_HALF_RATE_INPUT) && atom->is_half_rate_input()) ||
                  matches_ipa(mask, atom, true) || matches_ipa(mask, atom, false);
        // A FIFO takes its level from its mode and not from powers_up. Modes 2 to 4 write 0, while
        // modes 0 and 1 write nothing.
        if (!matched && mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_IR_FIFO_USERDES) && atom->is_ir_fifo_userdes() &&
            connected_term(atom, port(5931)) != nullptr)
        {
            const int fifo_mode = read_enum(atom, 5051, "Illegal FIFO atom state");
            if (fifo_mode >= 2 && fifo_mode <= 4)
                mux_select(io_index, 0, streams);
            else if (fifo_mode != 0 && fifo_mode != 1)
                ASMIO_INTERNAL_ERROR_NON_FATAL("Unhandled fifo mode");
            // Leaving here keeps the FIFO from the general write below in each mode.
            return;
        }
    }
    if (matched)
        mux_select(io_index, atom->powers_up() ? 1 : 0, streams);
}

// ---- Pin mode ----

ASMIO_MIO_PIN_MODE::ASMIO_MIO_PIN_MODE(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group)
{
    require_base_family({8, 14, 32, 33, 45, 47, 51, 54, 55});
    // Outside families 32 and 33 the group's own block type is also the type its pins are listed
    // under.
    if (!base_family_is({32, 33}))
    {
        m_io_block_type = group->get_block_type();
        return;
    }
    // The end-of-phase walk needs the pins' block type. Types 143 and 146 both map to 132, while
    // 144 maps to 60 and 145 to 61.
    switch (static_cast<int>(group->get_block_type()))
    {
    case 143:
    case 146: m_io_block_type = reg_output_path_block(132); break;
    case 144: m_io_block_type = reg_output_path_block(60); break;
    case 145: m_io_block_type = reg_output_path_block(61); break;
    default: ASMIO_INTERNAL_ERROR("Unknown Blek Form Block Type");
    }
}

void ASMIO_MIO_PIN_MODE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    bool is_reg = false;
    bool in_only = false;
    if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE))
    {
        is_reg = true;
        // The I/O counts as registered for all its atoms, but only the atom that holds the input
        // can be asked whether it is connected.
        if (usage_of(atom) == REG_OUTPUT_PATH_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE)
            require_connected(atom, PORT_DATA);
    }
    else if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_OE_FF))
    {
        assert_absent(mask, REG_OUTPUT_PATH_PM::ASMIO_DDIO_OE);
        is_reg = true;
        if (ASM_MODEL::atom_is_a_ff_in_mode(atom, IO_OE_FF))
            require_connected(atom, PORT_DATA);
    }
    else if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_DDIO_OE))
    {
        is_reg = true;
        if (atom->is_ddio_oe() && atom->get_location_element() == MP_DDIO_OE)
            require_connected(atom, PORT_OUTPUT_ENABLE);
    }
    else
        in_only = mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_IBUF) && !mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_OBUF);
    const bool is_bidir = mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_IBUF) && mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_OBUF);
    bool obuf = false;
    bool is_open_drain = false;
    if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_OBUF))
    {
        // The open-drain setting belongs to the output buffer, so it is read from that atom alone.
        // The other atoms keep false.
        obuf = atom->is_io_obuf();
        if (obuf)
            is_open_drain = read_bool(atom, CGA_BOOL_OPEN_DRAIN, "Illegal open_drain atom state");
    }
    if (in_only)
    {
        ASMIO_ASSERT(!is_open_drain);
        // Any atom of a pure input writes the mode, since there is no output buffer to do it.
        mux_select(io_index, ASM_IO_PIN_MODE_INPUT, streams);
        return;
    }
    // From here on the output buffer is the only atom that writes, as the mode depends on its
    // open-drain setting and its output enable.
    if (!obuf)
        return;
    const DEV_IO_STANDARD_ENUM standard = asmio_buf::read_io_standard(io_pad(*this, io_index));
    // A standard with this flag allows only a plain output: no input buffer, no open drain and no
    // registered output enable.
    if (asmio_buf::standard_flag(asmio_buf::pad_of(atom), standard, asmio_buf::STD_48))
    {
        ASMIO_ASSERT(!is_bidir);
        ASMIO_ASSERT(!is_open_drain);
        ASMIO_ASSERT(!is_reg);
    }
    int mode;
    if (connected_term(atom, PORT_OUTPUT_ENABLE) == nullptr)
    {
        // A register on the output enable makes no sense if the buffer's enable input is
        // unconnected, so the two may not occur together.
        ASMIO_ASSERT(!is_reg);
        mode = is_open_drain ? ASM_IO_PIN_MODE_OPEN_DRAIN : ASM_IO_PIN_MODE_OUTPUT;
    }
    else if (is_reg)
        mode = is_open_drain ? ASM_IO_PIN_MODE_REG_TRISTATE_OPEN_DRAIN : ASM_IO_PIN_MODE_REG_TRISTATE_OUTPUT;
    else
        mode = is_open_drain ? ASM_IO_PIN_MODE_TRISTATE_OPEN_DRAIN : ASM_IO_PIN_MODE_TRISTATE_OUTPUT;
    mux_select(io_index, mode, streams);
}

int ASMIO_MIO_PIN_MODE::query_end_of_phase() { return asmio_query_end_of_phase(); }

void ASMIO_MIO_PIN_MODE::process_end_of_phase(ASMDB_SETTING_STREAMS& streams)
{
    const int unbonded_mode = pin_model().get_unbonded_pin_mode();
    const int unused_mode = pin_model().get_unused_pin_mode();
    // The option replaces both configured modes with 0. It does not affect used pins, and VREF
    // pins get 0 anyway.
    const bool weak_pull_up = cfg_is_on("asm_pe_force_weak_pull_up", false);
    asmio_walk_pin_types(m_io_block_type, [&](std::uint32_t io_index, REG_OUTPUT_PATH_PM::IO_PIN_TYPE pin_type) {
        switch (pin_type)
        {
        case REG_OUTPUT_PATH_PM::UNBONDED: mux_select(io_index, weak_pull_up ? 0 : unbonded_mode, streams); return true;
        case REG_OUTPUT_PATH_PM::UNUSED: mux_select(io_index, weak_pull_up ? 0 : unused_mode, streams); return true;
        // The mode of a used pin comes from process_atom, so it is left alone here.
        case REG_OUTPUT_PATH_PM::USED: return true;
        case REG_OUTPUT_PATH_PM::VREF: mux_select(io_index, 0, streams); return true;
        }
        // Each listed case returns, so this is reached only by a pin type outside the four.
        ASMIO_INTERNAL_ERROR_NON_FATAL("Unhandled pin type");
        return false;
    });
}

// ---- Data-out bypass of the half-rate input ----

void ASMIO_MIO_CFF_SCAN_CHAIN_SELECTION::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    // The atom test comes before the read because the bypass setting belongs to the half-rate
    // input. Other atoms of the I/O write nothing.
    if (mask.is_set(REG_OUTPUT_PATH_PM::ASMIO_HALF_RATE_INPUT) && atom->is_half_rate_input())
        mux_select(io_index, read_bool(atom, 252, "Illegal dataout bypass value") ? 1 : 0, streams);
}

// ---- Scan-chain bypass of pins without atoms ----

ASMIO_MIO_BF_SCAN_CHAIN_BYPASS::ASMIO_MIO_BF_SCAN_CHAIN_BYPASS(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group)
{
    require_base_family({32, 33});
    // Two block types map to each pin type: 182 and 186 to 60, 183 and 187 to 61, and 184 and 188
    // to 132. The walk at the end of the phase uses the result.
    switch (static_cast<int>(group->get_block_type()))
    {
    case 182:
    case 186: m_io_block_type = reg_output_path_block(60); break;
    case 183:
    case 187: m_io_block_type = reg_output_path_block(61); break;
    case 184:
    case 188: m_io_block_type = reg_output_path_block(132); break;
    default: ASMIO_INTERNAL_ERROR("Unknown Blek Form Block Type");
    }
}

// Pins that are unbonded, unused or taken by VREF have no atom to set their bypass, so they get a
// fixed 1 here. Used pins are skipped and nothing is written for them.
void ASMIO_MIO_BF_SCAN_CHAIN_BYPASS::process_end_of_phase(ASMDB_SETTING_STREAMS& streams)
{
    asmio_walk_pin_types(m_io_block_type, [&](std::uint32_t io_index, REG_OUTPUT_PATH_PM::IO_PIN_TYPE pin_type) {
        switch (pin_type)
        {
        case REG_OUTPUT_PATH_PM::UNBONDED:
        case REG_OUTPUT_PATH_PM::UNUSED:
        case REG_OUTPUT_PATH_PM::VREF: mux_select(io_index, 1, streams); return true;
        case REG_OUTPUT_PATH_PM::USED: return true;
        }
        ASMIO_INTERNAL_ERROR_NON_FATAL("Unhandled pin type");
        return false;
    });
}
