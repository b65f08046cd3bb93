// Whether the clears of an I/O register are used: the asynchronous clear, the synchronous
// clear (which also configures the I/O clock divider) and the half-rate multiplexer in front of
// the output and output-enable registers.  Each object serves one register kind.
#include "asmio_reg_clock_delay.h"

#include "cga_interface.h"
#include "quessa_internal_error.h"

using namespace asmio_reg;

namespace
{

using PM = ASMIO_MODULAR_IO_PIN_MODEL;

// The register cases (a) to (c): the FF of the object's kind.
bool matches_kind_ff(const MASK& mask, const CDB_ATOM_NODE* atom, DEV_PHYS_IMPL_ENUM kind)
{
    // Any kind other than these three gives false before matches_ff runs; the resynchronisation FF
    // is therefore tested separately in the asynchronous clear.
    return (kind == IO_OE_FF || kind == IO_OUT_FF || kind == IO_IN_FF) && matches_ff(mask, atom, kind);
}

// The DDIO of the object's kind at its element.
bool matches_kind_ddio(const MASK& mask, const CDB_ATOM_NODE* atom, DEV_PHYS_IMPL_ENUM kind)
{
    // The matchers run with their default pair assertion, so an I/O whose mask also holds the
    // paired kind is reported rather than matched.
    if (kind == IO_OE_FF)
        return matches_ddio_oe(mask, atom);
    if (kind == IO_OUT_FF)
        return matches_ddio_out(mask, atom);
    if (kind == IO_IN_FF)
        return matches_ddio_in(mask, atom);
    return false;
}

// The output phase alignment of the object's kind.
bool matches_kind_opa(const MASK& mask, USAGE usage, DEV_PHYS_IMPL_ENUM kind)
{
    // An output register can be fed by the whole alignment block or by its low or high half, while
    // output enable has a single kind and the input kind has none.
    if (kind == IO_OUT_FF)
        return matches_usage(mask, usage, PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT) ||
               matches_usage(mask, usage, PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_LO) ||
               matches_usage(mask, usage, PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_HI);
    return kind == IO_OE_FF && matches_usage(mask, usage, PM::ASMIO_OUTPUT_PHASE_ALIGN_OE);
}

bool port_connected(const CDB_ATOM_NODE* atom, int number) { return connected_term(atom, port(number)) != nullptr; }

// The other clearable atoms of step 3 of the asynchronous clear.
bool matches_clearable(const MASK& mask, CDB_ATOM_NODE* atom, USAGE usage, DEV_PHYS_IMPL_ENUM kind,
                       DEV_PHYS_IMPL_ENUM phys)
{
    if (matches_kind_ddio(mask, atom, kind))
        return true;
    if (kind == IO_OUT_FF && mask.is_set(PM::ASMIO_DDIO_OUT_HR_LO))
    {
        // The companion check runs as soon as the mask holds the half-rate kind, even if the atom
        // at hand is another one, so an inconsistent I/O is caught from whichever atom arrives
        // first.
        assert_half_rate_lo_companion(mask);
        if (usage == PM::ASMIO_DDIO_OUT_HR_LO)
            return true;
    }
    if (kind == IO_OUT_FF && mask.is_set(PM::ASMIO_DDIO_OUT_HR_HI))
    {
        assert_half_rate_hi_companion(mask);
        if (usage == PM::ASMIO_DDIO_OUT_HR_HI)
            return true;
    }
    if (kind == IO_OE_FF && matches_usage(mask, usage, PM::ASMIO_DDIO_OUT_HR_OE))
        return true;
    if (kind == IO_IN_FF)
    {
        if (mask.is_set(PM::ASMIO_HALF_RATE_INPUT) && atom->is_half_rate_input())
            return true;
        // Both halves answer to the same atom test, so only the physical implementation of the
        // location tells high from low.
        if (mask.is_set(PM::ASMIO_INPUT_PHASE_ALIGN_HI) && atom->is_input_phase_alignment() && phys == PHYS_HI)
            return true;
        if (mask.is_set(PM::ASMIO_INPUT_PHASE_ALIGN_LO) && atom->is_input_phase_alignment() && phys == PHYS_LO)
            return true;
    }
    return matches_kind_opa(mask, usage, kind);
}

// The clear of a clearable atom is used unless it is absent, unconnected or tied to its
// inactive level.
bool clear_used(const CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_ITERM* term = connected_term(atom, port(73));
    if (term == nullptr)
        return false;
    // Example: a port tied to VCC that is not active high and floats high counts as unused and
    // leads to 0. Make the same port active high and it counts as used. A port driven by logic is
    // used whatever its polarity.
    return !(term->is_vcc() && !atom->is_active_high(port(73)) && atom->floats_high(port(73)));
}

}  // namespace

// ---- Asynchronous clear ----

void ASMIO_MIO_USE_CLR::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    const USAGE usage = usage_of(atom);
    const DEV_PHYS_IMPL_ENUM phys = phys_impl_of(atom);

    // Resynchronisation registers belong to the input kind and share the FF rules below; either
    // the high or the low bit in the mask is enough.
    const bool resync = m_reg_kind == IO_IN_FF && ASM_MODEL::atom_is_a_ff_in_mode(atom, IO_RESYNC_FF) &&
                        (mask.is_set(PM::ASMIO_IN_RESYNC_HI) || mask.is_set(PM::ASMIO_IN_RESYNC_LO));
    if (matches_kind_ff(mask, atom, m_reg_kind) || resync)
    {
        // Port 6 requires powers_up() to be false and port 1 requires it to be true, so the two
        // cannot be used together. Either one gives 1, and neither gives an explicit 0.
        const bool c6 = port_connected(atom, 6);
        const bool c1 = port_connected(atom, 1);
        if (c6 && atom->powers_up())
            ASMIO_INTERNAL_ERROR("!(atom->powers_up())");
        if (c1)
        {
            if (!atom->powers_up())
                ASMIO_INTERNAL_ERROR("atom->powers_up()");
            if (c6)
                ASMIO_INTERNAL_ERROR("Illegal asynchronous reset state");
        }
        mux_select(io_index, c6 || c1 ? 1 : 0, streams);
        return;
    }

    // Reached only by atoms that are not the FF; the return at the end of each case keeps it to
    // one write per atom.
    if (matches_clearable(mask, atom, usage, m_reg_kind, phys))
    {
        int value = 0;
        if (clear_used(atom))
        {
            ASMIO_ASSERT(ASM_MODEL::s_cga_interface != nullptr);
            int async_mode = 0;
            // Item 91 is tried first and CGA_ENUM_ASYNC_MODE only if the atom lacks it; having
            // neither is an error. An unused clear skips this lookup, so such an atom needs no
            // mode at all.
            if (!ASM_MODEL::s_cga_interface->get_enum_data(atom, static_cast<CGA_ENUM_DATA_ENUM>(91), &async_mode) &&
                !ASM_MODEL::s_cga_interface->get_enum_data(atom, CGA_ENUM_ASYNC_MODE, &async_mode))
                ASMIO_INTERNAL_ERROR("s_cga_interface->get_enum_data(atom, CGA_ENUM_ASYNC_MODE, &async_mode)");
            // Mode 1 must go with powers_up() false and mode 2 with true. A mismatch in mode 2 is
            // reported as non-fatal, and the 1 is still written.
            if (async_mode == 1 && atom->powers_up())
                ASMIO_INTERNAL_ERROR("!(atom->powers_up())");
            if (async_mode == 2 && !atom->powers_up())
                ASMIO_INTERNAL_ERROR_NON_FATAL("atom->powers_up()");
            value = 1;
        }
        mux_select(io_index, value, streams);
        return;
    }

    // Unlike the cases above, an unconnected port writes nothing here instead of 0.
    if (m_reg_kind == IO_IN_FF && mask.is_set(PM::ASMIO_IR_FIFO_USERDES) && atom->is_ir_fifo_userdes() &&
        port_connected(atom, 5931))
    {
        switch (read_enum(atom, 5051, "Illegal FIFO atom state"))
        {
        // Modes 0 and 1 leave the setting untouched, modes 2 to 4 write 1, and any other value is
        // reported without a write.
        case 0:
        case 1: break;
        case 2:
        case 3:
        case 4: mux_select(io_index, 1, streams); break;
        default: ASMIO_INTERNAL_ERROR_NON_FATAL("Unhandled fifo mode"); break;
        }
    }
}

// ---- Synchronous clear ----

void ASMIO_MIO_USE_SCLR::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    // No early return for an atom outside the block, because the clock divider step below must
    // still run for it.
    if (io_index != -1)
    {
        const MASK mask = io_mask(*this, io_index);
        const USAGE usage = usage_of(atom);
        if (matches_kind_ff(mask, atom, m_reg_kind))
        {
            const bool c30 = port_connected(atom, 30);
            const bool c33 = port_connected(atom, 33);
            if (c33 && c30)
                ASMIO_INTERNAL_ERROR("Illegal synchronous reset state");
            // Port 33 gives 2, port 30 gives 1 and neither gives 0; having both was rejected just
            // above.
            mux_select(io_index, c33 ? 2 : c30 ? 1 : 0, streams);
        }
        else
        {
            // -1 means that the atom is neither a DDIO nor a phase alignment of this kind. The two
            // keep their mode under different items, and the mode read is written unchanged as the
            // setting.
            int mode_item = -1;
            if (matches_kind_ddio(mask, atom, m_reg_kind))
                mode_item = CGA_ENUM_DDIO_SYNCH_MODE;
            else if (matches_kind_opa(mask, usage, m_reg_kind))
                mode_item = CGA_ENUM_SYNC_MODE;
            // With port 74 unconnected nothing is written, whereas an FF without a clear writes 0.
            if (mode_item != -1 && port_connected(atom, 74))
                mux_select(io_index, read_enum(atom, mode_item, "Illegal reset state"), streams);
        }
    }

    // The I/O clock divider, for atoms anywhere.
    if (ASM_MODEL::s_io_clock_div_index == -1)
        return;
    // The divider has its own index, separate from io_index, and -1 means there is nothing to set
    // for this atom.
    const long divider_index = clock_divider_io_index(*this, atom);
    if (divider_index != -1 && port_connected(atom, 74))
        mux_select(divider_index, read_enum(atom, CGA_ENUM_SYNC_MODE, "Illegal reset state"), streams);
}

// ---- Half-rate multiplexer ----

void ASMIO_MIO_USE_HALF_RATE_MUX::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    const USAGE usage = usage_of(atom);
    // Only 1 is ever written: an I/O without a matching half-rate atom gets no value from here. An
    // object of the input kind matches neither branch and writes nothing.
    if ((m_reg_kind == IO_OE_FF && matches_usage(mask, usage, PM::ASMIO_DDIO_OUT_HR_OE)) ||
        (m_reg_kind == IO_OUT_FF && (matches_usage(mask, usage, PM::ASMIO_DDIO_OUT_HR_LO) ||
                                     matches_usage(mask, usage, PM::ASMIO_DDIO_OUT_HR_HI))))
        mux_select(io_index, 1, streams);
}
