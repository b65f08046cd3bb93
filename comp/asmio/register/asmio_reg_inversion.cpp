// The inversions of the signals that enter the I/O registers: clock enable, clock, data of the
// output path, the clear the output-enable DDIO uses, and the asynchronous and synchronous
// clears with their per-family rules.
#include "asmio_reg.h"

#include "asmio_end_of_phase.h"
#include "quessa_internal_error.h"

using namespace asmio_reg;

namespace
{

using REG_INVERSION_PM = ASMIO_MODULAR_IO_PIN_MODEL;

// The inversion of port 552 never reaches a mux. The clock code reads it only to check that it
// agrees with the inversion of the input DDIO's main clock.
constexpr DB_INPUT_PORT_TYPE PORT_NEG_CLOCK = port(552);
constexpr DB_INPUT_PORT_TYPE PORT_FIFO_CLOCK_ENABLE = port(6903);
constexpr DB_INPUT_PORT_TYPE PORT_DDIO_DATA_550 = port(550);
constexpr DB_INPUT_PORT_TYPE PORT_DDIO_DATA_551 = port(551);

// Called for the buffer atom of an I/O that has an output register. There the data mux takes its
// value from the register's input, so an inversion on the buffer's own input would be written
// nowhere; the assertion rules that out. A buffer with no data connection is reported as a
// non-fatal error and the assertion is skipped.
void check_obuf_data_port(const CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_ITERM* obuf_iterm = connected_term(atom, PORT_OBUF_DATA);
    if (obuf_iterm == nullptr)
    {
        ASMIO_INTERNAL_ERROR_NON_FATAL("OBUF MUST BE CONNECTED!!!");
        return;
    }
    ASMIO_ASSERT(!(obuf_iterm->is_inverted()));
}

}  // namespace

// ---- Clock enable ----

ASMIO_MIO_CE_INVERT::ASMIO_MIO_CE_INVERT(const ASMDB_ARCH_GROUP_BASE* group, DEV_PHYS_IMPL_ENUM reg_kind)
    : ASM_ARCH_GROUP(group), m_reg_kind(reg_kind)
{
    require_base_family({6, 8, 14, 16, 31, 32, 33, 45, 47, 51, 54, 55, 60});
    // On these two families an output register may also decide the output-enable clock-enable mux,
    // see the fallback in process_atom().
    m_include_out_reg = base_family_is({8, 51});
}

// The register kind given to the constructor selects which atoms count. Each test takes both the
// I/O's mask and the atom, so of all the atoms at one I/O only those holding the wanted register
// write the mux. An atom that does not match leaves the setting as it was.
void ASMIO_MIO_CE_INVERT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    DB_INPUT_PORT_TYPE ce_port = PORT_CLOCK_ENABLE;
    bool matched = false;
    if (m_reg_kind == IO_OE_FF)
        matched = matches_ff(mask, atom, IO_OE_FF) || matches_ddio_oe(mask, atom) || matches_opa_oe(mask, atom);
    else if (m_reg_kind == IO_OUT_FF)
        matched = matches_ff(mask, atom, IO_OUT_FF) || matches_ddio_out(mask, atom) || matches_opa_out(mask, atom);
    else if (m_reg_kind == IO_IN_FF)
    {
        matched = matches_ff(mask, atom, IO_IN_FF, false) || matches_ddio_in(mask, atom);
        // A FIFO takes its clock enable on another port than the registers, so ce_port has to
        // change together with the match; otherwise port_inversion() below would look at the wrong
        // port.
        if (!matched && mask.is_set(REG_INVERSION_PM::ASMIO_IR_FIFO_USERDES))
        {
            ce_port = PORT_FIFO_CLOCK_ENABLE;
            matched = atom->is_ir_fifo_userdes() && atom->get_location_element() == IR_FIFO_USERDES;
        }
    }
    // Where the output-enable register has no clock enable of its own it follows the output
    // register's.
    if (!matched && m_include_out_reg && m_reg_kind == IO_OE_FF)
    {
        // Only the plain output register and the output DDIO stand in here. The phase-alignment
        // output atoms that the IO_OUT_FF branch accepts are not taken.
        ce_port = PORT_CLOCK_ENABLE;
        matched = matches_ff(mask, atom, IO_OUT_FF) || matches_ddio_out(mask, atom);
    }
    int value = 0;
    // port_inversion() returning false means there is no value to write, so the mux is left alone
    // rather than set to 0.
    if (matched && port_inversion(atom, ce_port, 0, value))
        mux_select(io_index, value, streams);
}

// ---- Clock ----

ASMIO_MIO_CLK_INVERT::ASMIO_MIO_CLK_INVERT(const ASMDB_ARCH_GROUP_BASE* group, DEV_PHYS_IMPL_ENUM reg_kind)
    : ASM_ARCH_GROUP(group), m_reg_kind(reg_kind)
{
    require_base_family({8, 14, 32, 33, 45, 47, 51, 54, 55});
    // Makes process_atom() flip the output clock of index 0 when the pin model reports the
    // output-enable clkout0 as inverted.
    m_follow_oe_clkout0_inversion = base_family_is({51});
}

// Finds which clock port of the atom belongs to this group, reads its inversion and writes it. The
// group index separates the rates: -1 or 0 serves the full-rate registers and 1 the half-rate
// outputs. With index 1, for example, a plain output register writes nothing, while a half-rate
// low atom writes the inversion of PORT_DDIO_CLOCK_HI.
void ASMIO_MIO_CLK_INVERT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    const USAGE usage = usage_of(atom);
    const long i = get_arch_group()->get_index();
    const bool allowed = i == -1 || i == 0;

    DB_INPUT_PORT_TYPE clk_port = PORT_CLOCK;
    bool matched = false;
    // Stays false for the half-rate cases, which keeps them out of the clkout0 correction at the
    // end.
    bool output_register = false;  // cases of the output register and the output DDIO
    bool check_neg_clock = false;
    if (m_reg_kind == IO_OE_FF)
    {
        matched = (matches_ff(mask, atom, IO_OE_FF) && allowed) || (matches_ddio_oe(mask, atom) && allowed);
        if (!matched && matches_usage(mask, usage, REG_INVERSION_PM::ASMIO_DDIO_OUT_HR_OE) && i == 1)
        {
            matched = true;
            clk_port = PORT_DDIO_CLOCK_HI;
        }
    }
    else if (m_reg_kind == IO_OUT_FF)
    {
        if (matches_ff(mask, atom, IO_OUT_FF) && allowed)
            matched = output_register = true;
        else if (matches_ddio_out(mask, atom) && allowed)
        {
            matched = output_register = true;
            clk_port = PORT_DDIO_CLOCK_HI;
        }
        else
        {
            if (mask.is_set(REG_INVERSION_PM::ASMIO_DDIO_OUT_HR_LO))
            {
                // The companion check depends on the mask alone, so it runs for whichever atom of
                // the I/O is being processed and at index 0 as well, before the usage and the
                // index are compared.
                assert_half_rate_lo_companion(mask);
                matched = usage == REG_INVERSION_PM::ASMIO_DDIO_OUT_HR_LO && i == 1;
            }
            if (!matched && mask.is_set(REG_INVERSION_PM::ASMIO_DDIO_OUT_HR_HI))
            {
                assert_half_rate_hi_companion(mask);
                matched = usage == REG_INVERSION_PM::ASMIO_DDIO_OUT_HR_HI && i == 1;
            }
            if (matched)
                clk_port = PORT_DDIO_CLOCK_HI;
        }
    }
    else if (m_reg_kind == IO_IN_FF)
    {
        matched = matches_ff(mask, atom, IO_IN_FF) && allowed;
        if (!matched && mask.is_set(REG_INVERSION_PM::ASMIO_DDIO_IN))
        {
            // An I/O has either an input register or an input DDIO. Both would drive this one mux,
            // so finding the two together is an error.
            assert_absent(mask, REG_INVERSION_PM::ASMIO_IN_FF);
            matched = atom->is_ddio_in() && allowed;
            // Item 237 of the atom tells whether the second clock, port 552, has to be compared.
            // User family 61 skips both the read and the comparison.
            if (matched && static_cast<int>(ASM_MODEL::s_user_family) != 61)
                check_neg_clock = read_bool(atom, 237, "Illegal DQS value");
        }
    }
    else if (m_reg_kind == IO_RESYNC_FF)
        matched = matches_resync_ff(mask, atom);

    int use_invert = 0;
    if (!matched || !port_inversion(atom, clk_port, 0, use_invert))
        return;
    int neg_invert = 0;
    // One mux value serves both clocks, so they must be inverted alike. The comparison comes
    // before the clkout0 correction, while use_invert still holds the atom's own inversion. When
    // port 552 gives no inversion, nothing is compared.
    if (check_neg_clock && port_inversion(atom, PORT_NEG_CLOCK, 0, neg_invert))
        ASMIO_ASSERT(neg_invert == use_invert);
    // The correction toggles the value instead of setting it: with clkout0 inverted, an atom
    // inversion of 1 is written as 0 and one of 0 as 1. Index -1 is not corrected, although it
    // passes the match above.
    if (m_follow_oe_clkout0_inversion && output_register && i == 0 &&
        pin_model().is_wv_oe_clkout0_inverted(static_cast<unsigned long>(io_index)))
        use_invert = !use_invert;
    mux_select(io_index, use_invert, streams);
}

// ---- Data of the output path ----

ASMIO_MIO_DATA_INVERT::ASMIO_MIO_DATA_INVERT(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group)
{
    require_base_family({8, 14, 32, 33, 45, 47, 51, 54, 55});
    m_data_invert_default = true;
    // Decides which of ports 550 and 551 each group index reads, for the output DDIO and for the
    // half-rate outputs alike.
    m_swap_data_ports = !base_family_is({8, 51});
    if (base_family_is({8, 51}))
        m_io_block_type = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(132);
    else if (base_family_is({32, 33}))
    {
        // These families come with a group of block type 185, but the pins are walked as type 132.
        // The check makes sure that this replacement is applied only to the block type it is meant
        // for.
        if (static_cast<int>(group->get_block_type()) != 185)
            ASMIO_INTERNAL_ERROR("Unknown Blek Form Block Type");
        m_io_block_type = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(132);
    }
    else
        m_io_block_type = group->get_block_type();
}

namespace
{

// The data port of a half-rate output for group index i; NO_PORT where the index has none.
DB_INPUT_PORT_TYPE half_rate_data_port(long i, bool swap, bool high)
{
    // Index -1 is an error here, so a group that meets a half-rate I/O must carry a real index.
    if (i < 0 || i > 3)
        ASMIO_INTERNAL_ERROR("Illegal index");
    // Without the swap the low half is written by indexes 1 and 3, the high half by 0 and 2,
    // through ports 551 then 550; with it the halves trade indexes and the ports run 550, 551.
    const long first = swap ? (high ? 1 : 0) : (high ? 0 : 1);
    if (i == first)
        return swap ? PORT_DDIO_DATA_550 : PORT_DDIO_DATA_551;
    // With the swap the high half has first = 1, so index 3 ends here and gives port 551, while
    // indexes 0 and 2 fall through to NO_PORT.
    if (i == first + 2)
        return swap ? PORT_DDIO_DATA_551 : PORT_DDIO_DATA_550;
    return NO_PORT;
}

}  // namespace

// Walks the kinds of output path from half-rate down to the bare buffer. The I/O's mask selects
// the branch, and the branch then decides whether this atom is the one to write. From the
// phase-alignment kinds on, a branch that is entered for a set mask bit returns, so the order of
// the branches is the priority of the kinds.
void ASMIO_MIO_DATA_INVERT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    const long i = get_arch_group()->get_index();
    const USAGE usage = usage_of(atom);
    const DEV_ELEMENT_ENUM location_element = atom->get_location_element();
    const bool half_rate = mask.is_set(REG_INVERSION_PM::ASMIO_DDIO_OUT_HR_HI) || mask.is_set(REG_INVERSION_PM::ASMIO_DDIO_OUT_HR_LO);
    const bool swap = m_swap_data_ports;

    DB_INPUT_PORT_TYPE data_port = NO_PORT;
    int literal = 0;
    // Captures data_port and literal by reference. A branch must set data_port, and literal where
    // it is not 0, before the call.
    auto write_inversion = [&]() {
        int value = 0;
        if (port_inversion(atom, data_port, literal, value))
            mux_select(io_index, value, streams);
    };

    // An atom that is not the half-rate atom goes on to the branches below. Any data_port left
    // over from here does no harm, since each later branch assigns its own before writing. The
    // half_rate flag then stops the phase-alignment, register and DDIO branches from writing the
    // same mux.
    if (mask.is_set(REG_INVERSION_PM::ASMIO_DDIO_OUT_HR_LO))
    {
        assert_half_rate_lo_companion(mask);
        data_port = half_rate_data_port(i, swap, false);
        if (data_port != NO_PORT && usage == REG_INVERSION_PM::ASMIO_DDIO_OUT_HR_LO)
            return write_inversion();
    }
    if (mask.is_set(REG_INVERSION_PM::ASMIO_DDIO_OUT_HR_HI))
    {
        assert_half_rate_hi_companion(mask);
        data_port = half_rate_data_port(i, swap, true);
        if (data_port != NO_PORT && usage == REG_INVERSION_PM::ASMIO_DDIO_OUT_HR_HI)
            return write_inversion();
    }

    const USAGE opa_kinds[] = {REG_INVERSION_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT, REG_INVERSION_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_LO,
                               REG_INVERSION_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_HI};
    for (USAGE kind : opa_kinds)
    {
        if (!mask.is_set(kind))
            continue;
        if (usage != kind || half_rate)
            return;
        if (i < 0 || i > 3)
            ASMIO_INTERNAL_ERROR("Illegal index");
        // Indexes 0 and 1 select bit 0 and bit 1 of PORT_DATA. Indexes 2 and 3 are legal for the
        // group but have no data bit on these atoms, so nothing is written.
        if (i > 1)
            return;
        data_port = PORT_DATA;
        literal = static_cast<int>(i);
        return write_inversion();
    }

    if (mask.is_set(REG_INVERSION_PM::ASMIO_OUT_FF))
    {
        assert_absent(mask, REG_INVERSION_PM::ASMIO_DDIO_OUT);
        assert_absent(mask, REG_INVERSION_PM::ASMIO_DDIO_OUT_HR_LO);
        if (ASM_MODEL::atom_is_a_ff_in_mode(atom, IO_OUT_FF) && i == 0 && !half_rate)
        {
            data_port = PORT_DATA;
            write_inversion();
        }
        // With a register on the path, the mux value comes from the register's data input. The
        // buffer atom is only checked and writes nothing.
        if (atom->is_io_obuf())
            check_obuf_data_port(atom);
        return;
    }
    if (mask.is_set(REG_INVERSION_PM::ASMIO_DDIO_OUT))
    {
        if (!atom->is_ddio_out() || location_element != MP_DDIO_OUT || half_rate)
            return;
        // Without the swap index 1 reads port 550 and index 0 port 551; with it the two change
        // places. Indexes 2 and 3 exist for half-rate use only, and any other index, -1 included,
        // is an error.
        if (i == 1)
            data_port = swap ? PORT_DDIO_DATA_551 : PORT_DDIO_DATA_550;
        else if (i == 0)
            data_port = swap ? PORT_DDIO_DATA_550 : PORT_DDIO_DATA_551;
        else if (i == 2 || i == 3)
            return;
        else
            ASMIO_INTERNAL_ERROR("Illegal Data Index!");
        return write_inversion();
    }
    if (mask.is_set(REG_INVERSION_PM::ASMIO_PSEUDO_DIFF_OUT))
    {
        if (atom->is_pseudo_diff_out() && i == 0)
        {
            data_port = PORT_PSEUDO_DIFF_IN;
            write_inversion();
        }
        return;
    }
    // Reached only when the I/O has no phase alignment, register, DDIO or pseudo-differential
    // output, so the buffer's own input is the one whose inversion the mux must carry.
    if (mask.is_set(REG_INVERSION_PM::ASMIO_OBUF) && atom->is_io_obuf() && i == 0)
    {
        data_port = PORT_OBUF_DATA;
        write_inversion();
    }
}

int ASMIO_MIO_DATA_INVERT::query_end_of_phase() { return asmio_query_end_of_phase(); }

// Gives a value to pins that have no atom to set one. The default is 1: unbonded pins and unused
// pins in output mode get 1, unused pins in input mode get 0.
void ASMIO_MIO_DATA_INVERT::process_end_of_phase(ASMDB_SETTING_STREAMS& streams)
{
    const int default_value = m_data_invert_default ? 1 : 0;
    asmio_walk_pin_types(m_io_block_type, [&](std::uint32_t io_index, REG_INVERSION_PM::IO_PIN_TYPE pin_type) {
        switch (pin_type)
        {
        case REG_INVERSION_PM::UNBONDED: mux_select(io_index, default_value, streams); return true;
        case REG_INVERSION_PM::UNUSED:
            switch (pin_model().get_unused_pin_mode())
            {
            case ASM_IO_PIN_MODE_INPUT: mux_select(io_index, !default_value, streams); return true;
            case ASM_IO_PIN_MODE_OUTPUT: mux_select(io_index, default_value, streams); return true;
            default: ASMIO_INTERNAL_ERROR_NON_FATAL("Unsupported unused pin mode"); return false;
            }
        // Used pins keep what process_atom() wrote; a write here would overwrite the design's
        // inversion.
        case REG_INVERSION_PM::USED:
        case REG_INVERSION_PM::VREF: return true;
        }
        ASMIO_INTERNAL_ERROR("Unhandled pin type");
    });
}

// ---- The clear of the output-enable DDIO ----

ASMIO_MIO_CLR_SELECT_DDIO_OE::ASMIO_MIO_CLR_SELECT_DDIO_OE(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group)
{
    require_base_family({8, 14, 32, 33, 45, 47, 51, 54, 55});
    // Both flags belong to the same family. There the phase-alignment case writes nothing and the
    // remaining value is inverted.
    m_skip_opa_case = m_invert_value = base_family_is({51});
    if (base_family_is({14}))
    {
        // Only user family 61 reads the mode from the DDIO atom. The other listed families decide
        // by the I/O's mask, and an unlisted one stops here instead of falling back silently to
        // the mask rule.
        switch (static_cast<int>(ASM_MODEL::s_user_family))
        {
        case 61: m_use_ddio_oe_mode = true; break;
        case 14:
        case 15:
        case 17:
        case 47:
        case 53: break;
        default: ASMIO_INTERNAL_ERROR("Unsupported Family");
        }
    }
}

// The value comes from one of three sources: the mode stored in the DDIO atom, the mere presence
// of an output-enable DDIO in the mask, or the mode of a phase-alignment atom placed at the
// output-enable DDIO element.
void ASMIO_MIO_CLR_SELECT_DDIO_OE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    bool value = false;
    if (m_use_ddio_oe_mode && atom->is_ddio_oe())
        value = read_bool(atom, 587, "Illegal Operation Mode");
    else if (!m_use_ddio_oe_mode && mask.is_set(REG_INVERSION_PM::ASMIO_DDIO_OE))
    {
        assert_absent(mask, REG_INVERSION_PM::ASMIO_OE_FF);
        // This follows from the mask and not from the atom, so whichever atom of the I/O is
        // processed writes the same value and their order does not matter.
        value = true;
    }
    else
    {
        if (m_skip_opa_case || !mask.is_set(REG_INVERSION_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE))
            return;
        assert_absent(mask, REG_INVERSION_PM::ASMIO_OE_FF);
        assert_absent(mask, REG_INVERSION_PM::ASMIO_DDIO_OE);
        if (!atom->is_output_phase_alignment() || atom->get_location_element() != MP_DDIO_OE)
            return;
        // Mode 2 gives 0 and mode 3 gives 1; no other mode is accepted.
        switch (read_enum(atom, 94, "Illegal Operation Mode"))
        {
        case 2: value = false; break;
        case 3: value = true; break;
        default: ASMIO_INTERNAL_ERROR("Illegal operation mode for output phase alignment");
        }
    }
    // Since the phase-alignment case is skipped whenever this flag is set, what arrives here is
    // the 1 of an output-enable DDIO, and 0 is written.
    if (m_invert_value)
        value = !value;
    mux_select(io_index, value ? 1 : 0, streams);
}

// ---- Asynchronous and synchronous clears ----

ASMIO_MIO_CLR_INVERT::ASMIO_MIO_CLR_INVERT(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group)
{
    require_base_family({8, 14, 32, 33, 45, 47, 51, 54, 55});
    // The rules differ in the atoms they accept: rule b also takes the clear of phase-alignment
    // atoms, rule a does not.
    m_process_atom_rule = base_family_is({8}) ? asmio_clr_invert_rule_a : asmio_clr_invert_rule_b;
}

ASMIO_MIO_SCLR_INVERT::ASMIO_MIO_SCLR_INVERT(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group)
{
    require_base_family({8, 14, 32, 33, 45, 47, 51, 54, 55});
    m_process_atom_rule = base_family_is({8}) ? asmio_sclr_invert_rule_a : asmio_sclr_invert_rule_b;
}

namespace
{

// The clear port of a register atom: `first` when connected, else `second` when connected;
// NO_PORT when neither is.
DB_INPUT_PORT_TYPE ff_clear_port(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE first, DB_INPUT_PORT_TYPE second)
{
    if (connected_term(atom, first) != nullptr)
        return first;
    if (connected_term(atom, second) != nullptr)
        return second;
    return NO_PORT;
}

// The DDIO, half-rate and phase-alignment atoms whose clear is port 73 (74 for the synchronous
// clear of rule a).
bool has_block_clear(const CDB_ATOM_NODE* atom, USAGE usage, bool phase_alignment)
{
    const DEV_ELEMENT_ENUM e = atom->get_location_element();
    // A DDIO atom counts only when placed at its own element. The half-rate and phase-alignment
    // kinds below are recognised without looking at the location.
    if ((atom->is_ddio_oe() && e == MP_DDIO_OE) || (atom->is_ddio_out() && e == MP_DDIO_OUT) ||
        (atom->is_ddio_in() && e == MP_DDIO_IN))
        return true;
    if (usage == REG_INVERSION_PM::ASMIO_DDIO_OUT_HR_OE || usage == REG_INVERSION_PM::ASMIO_DDIO_OUT_HR_LO || usage == REG_INVERSION_PM::ASMIO_DDIO_OUT_HR_HI ||
        atom->is_half_rate_input())
        return true;
    return phase_alignment &&
           (atom->is_input_phase_alignment() || usage == REG_INVERSION_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE ||
            usage == REG_INVERSION_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT || usage == REG_INVERSION_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_LO ||
            usage == REG_INVERSION_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_HI);
}

// The object must be an ASMIO_MIO_CLR_INVERT, because the cast at the end is unchecked. Registers
// use port 6 or else port 1; other atoms need port 73 connected and must pass has_block_clear().
// Atoms without a usable clear write nothing.
void clr_invert_rule(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams, bool rule_b)
{
    const long io_index = object->resolve_index();
    if (io_index == -1)
        return;
    const USAGE usage = usage_of(atom);
    DB_INPUT_PORT_TYPE clear_port = NO_PORT;
    if (atom->is_ff())
        clear_port = ff_clear_port(atom, port(6), port(1));
    else if (connected_term(atom, port(73)) != nullptr && has_block_clear(atom, usage, rule_b))
        clear_port = port(73);
    int value = 0;
    if (clear_port != NO_PORT && port_inversion(atom, clear_port, 0, value))
        static_cast<ASMIO_MIO_CLR_INVERT*>(object)->write(io_index, value, streams);
}

// The object must be an ASMIO_MIO_SCLR_INVERT, as the cast is unchecked. This works like
// clr_invert_rule() with ports 30, 33 and 74, but adds a last condition on the kind of reset.
void sclr_invert_rule(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams, bool rule_b)
{
    const long io_index = object->resolve_index();
    if (io_index == -1)
        return;
    const USAGE usage = usage_of(atom);
    const DEV_ELEMENT_ENUM e = atom->get_location_element();
    DB_INPUT_PORT_TYPE clear_port = NO_PORT;
    if (atom->is_ff())
        clear_port = ff_clear_port(atom, port(30), port(33));
    else if (connected_term(atom, port(74)) != nullptr)
    {
        bool block_clear = false;
        // Rule b has its own list: the output-enable and input DDIO count at any location, and
        // half-rate atoms do not count, although has_block_clear() would accept them.
        if (rule_b)
            block_clear = atom->is_ddio_oe() || (atom->is_ddio_out() && e == MP_DDIO_OUT) || atom->is_ddio_in() ||
                          usage == REG_INVERSION_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE || usage == REG_INVERSION_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT ||
                          usage == REG_INVERSION_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_LO || usage == REG_INVERSION_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_HI;
        else
            block_clear = has_block_clear(atom, usage, false);
        if (block_clear)
            clear_port = port(74);
    }
    int value = 0;
    if (clear_port == NO_PORT || !port_inversion(atom, clear_port, 0, value))
        return;
    // A connected clear port is not enough. The value is written only if the register's reset is
    // synchronous at this I/O, so the mux stays untouched for an asynchronous one.
    if (asmio_reg_reset_is_synchronous(object, atom, static_cast<unsigned long>(io_index)))
        static_cast<ASMIO_MIO_SCLR_INVERT*>(object)->write(io_index, value, streams);
}

}  // namespace

// The constructors store one of these four functions as the rule, and their signature has no room
// for the rule flag, so each function fixes the flag and forwards.
void asmio_clr_invert_rule_a(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    clr_invert_rule(object, atom, streams, false);
}

void asmio_clr_invert_rule_b(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    clr_invert_rule(object, atom, streams, true);
}

void asmio_sclr_invert_rule_a(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    sclr_invert_rule(object, atom, streams, false);
}

void asmio_sclr_invert_rule_b(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    sclr_invert_rule(object, atom, streams, true);
}
