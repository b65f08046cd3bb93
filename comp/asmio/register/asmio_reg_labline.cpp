// The LAB lines that drive the I/O registers: the line of the neighbouring logic block (or of
// the peripheral interconnect) that reaches a clear, synchronous clear, data, clock or clock
// enable of a register, and the phase-invert control of the I/O clock divider.
#include "asmio_reg.h"

#include "asmcc.h"
#include "cdb_re_netlist.h"
#include "quessa_internal_error.h"

using namespace asmio_reg;

namespace
{

using REG_LABLINE_PM = ASMIO_MODULAR_IO_PIN_MODEL;

// These two ports form a pair picked by group index. In the data class, index 0 of a DDIO output
// follows 550 and index 1 follows 551, and the output-enable class splits its half-rate case the
// same way.
constexpr DB_INPUT_PORT_TYPE PORT_DATA_550 = port(550);
constexpr DB_INPUT_PORT_TYPE PORT_DATA_551 = port(551);
constexpr DB_INPUT_PORT_TYPE PORT_CLEAR = port(73);
constexpr DB_INPUT_PORT_TYPE PORT_SYNC_CLEAR = port(74);
constexpr DB_INPUT_PORT_TYPE PORT_PHASE_INVERT = port(574);

bool listed(int re_type, std::initializer_list<int> types)
{
    for (int type : types)
        if (type == re_type)
            return true;
    return false;
}

// Classifies a routing element type for lab_line_value, which the clear and synchronous clear
// classes call with this table. Types 14 and 191 give WRITE and 431 gives SKIP. Everything else is
// fatal, so 220, which the input and output tables skip, is ILLEGAL_FATAL here.
RE_OUTCOME clear_table(int re_type)
{
    if (listed(re_type, {14, 191}))
        return RE_OUTCOME::WRITE;
    return re_type == 431 ? RE_OUTCOME::SKIP : RE_OUTCOME::ILLEGAL_FATAL;
}

// Writes on the same two types as clear_table but also skips 2030 and 2222. An unlisted type is
// still fatal, unlike in the input, output and data tables.
RE_OUTCOME oe_table(int re_type)
{
    if (listed(re_type, {14, 191}))
        return RE_OUTCOME::WRITE;
    return listed(re_type, {431, 2030, 2222}) ? RE_OUTCOME::SKIP : RE_OUTCOME::ILLEGAL_FATAL;
}

// An unlisted type is non-fatal here. The skip list is that of output_table plus 314 and 321, so a
// type 314 element is skipped on an input register's line but is illegal on an output register's.
RE_OUTCOME input_table(int re_type)
{
    if (listed(re_type, {14, 191}))
        return RE_OUTCOME::WRITE;
    return listed(re_type, {220, 226, 314, 321, 431, 810}) ? RE_OUTCOME::SKIP : RE_OUTCOME::ILLEGAL_NON_FATAL;
}

RE_OUTCOME output_table(int re_type)
{
    if (listed(re_type, {14, 191}))
        return RE_OUTCOME::WRITE;
    return listed(re_type, {220, 226, 431, 810}) ? RE_OUTCOME::SKIP : RE_OUTCOME::ILLEGAL_NON_FATAL;
}

// Type 191 is the sole type that gives WRITE. Type 14, which the other tables write, is not in the
// skip list either, so on a data line it comes out as ILLEGAL_NON_FATAL.
RE_OUTCOME data_table(int re_type)
{
    if (re_type == 191)
        return RE_OUTCOME::WRITE;
    return listed(re_type, {431, 1771, 2223, 2226, 1910, 1911, 1914, 1915, 1918, 1936, 1999, 2001, 2004, 2005, 2012,
                            2019, 2020, 2028, 2030, 2041, 2044})
               ? RE_OUTCOME::SKIP
               : RE_OUTCOME::ILLEGAL_NON_FATAL;
}

// The families of the LAB-line classes.
constexpr std::initializer_list<int> LABLINE_FAMILIES = {14, 32, 33, 45, 47, 54, 55};
// The LAB-line families without 32 and 33. The clear and synchronous clear constructors check
// against this shorter list, while the clock, data and output-enable classes accept the longer
// one.
constexpr std::initializer_list<int> CLEAR_LINE_FAMILIES = {14, 45, 47, 54, 55};

}  // namespace

// ---- Clear and synchronous clear ----

ASMIO_MIO_LABLINE_TO_CLR::ASMIO_MIO_LABLINE_TO_CLR(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group)
{
    require_base_family(CLEAR_LINE_FAMILIES);
}

// Matches the atom against the kinds of I/O register set in the mask and traces at most one clear
// port. The flip-flop kinds are tested first because their clear sits on other ports than the
// PORT_CLEAR used by the DDIO, half-rate and phase-alignment kinds. An atom that matches nothing
// writes nothing.
void ASMIO_MIO_LABLINE_TO_CLR::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    const DEV_PHYS_IMPL_ENUM phys_impl = phys_impl_of(atom);
    auto trace = [&](DB_INPUT_PORT_TYPE line_port) {
        int line_index = 0;
        if (lab_line_value(atom, line_port, 0, clear_table, line_index))
            mux_select(io_index, line_index, streams);
    };
    // A flip-flop can have its clear on port 1 or port 6. Port 1 wins when it has a connected
    // term, and port 6 is traced otherwise, even if nothing is connected there.
    if (matches_ff(mask, atom, IO_OE_FF) || matches_ff(mask, atom, IO_OUT_FF) || matches_ff(mask, atom, IO_IN_FF) ||
        matches_resync_ff(mask, atom))
        return trace(connected_term(atom, port(1)) != nullptr ? port(1) : port(6));

    // The assertion runs as soon as the half-rate kind is set in the mask, before the atom is
    // looked at. A half-rate output must therefore come with a DDIO or phase-aligned output in the
    // same mask, even when this atom is a different one.
    auto half_rate_output = [&](USAGE kind, DEV_PHYS_IMPL_ENUM required) {
        if (!mask.is_set(kind))
            return false;
        assert_any(mask, {REG_LABLINE_PM::ASMIO_DDIO_OUT, REG_LABLINE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT});
        return atom->is_ddio_out() && phys_impl == required;
    };
    if (matches_ddio_oe(mask, atom) || matches_ddio_out(mask, atom) || matches_ddio_in(mask, atom) ||
        half_rate_output(REG_LABLINE_PM::ASMIO_DDIO_OUT_HR_LO, HALF_RATE_OUTPUT_LO) ||
        half_rate_output(REG_LABLINE_PM::ASMIO_DDIO_OUT_HR_HI, HALF_RATE_OUTPUT_HI) ||
        (mask.is_set(REG_LABLINE_PM::ASMIO_DDIO_OUT_HR_OE) && atom->is_ddio_out() && phys_impl == HALF_RATE_OE) ||
        (mask.is_set(REG_LABLINE_PM::ASMIO_HALF_RATE_INPUT) && atom->is_half_rate_input()) || matches_ipa(mask, atom, true) ||
        matches_ipa(mask, atom, false) || matches_opa_out(mask, atom) || matches_opa_oe(mask, atom))
        return trace(PORT_CLEAR);
}

ASMIO_MIO_LABLINE_TO_SCLR::ASMIO_MIO_LABLINE_TO_SCLR(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group)
{
    require_base_family(CLEAR_LINE_FAMILIES);
}

void ASMIO_MIO_LABLINE_TO_SCLR::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    // The I/O clock divider's line is written whatever the group's own block makes of the atom.
    process_clock_divider(atom, streams);
    // An index of -1 ends the work for the group's own block, but the clock divider call above has
    // already run and may have written its own setting.
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    auto trace = [&](DB_INPUT_PORT_TYPE line_port) {
        int line_index = 0;
        if (lab_line_value(atom, line_port, 0, clear_table, line_index))
            mux_select(io_index, line_index, streams);
    };
    // Checked for each atom that gets this far, whatever its kind: a plain output-enable flip-flop
    // and a DDIO output enable cannot share one I/O.
    if (mask.is_set(REG_LABLINE_PM::ASMIO_OE_FF))
        assert_absent(mask, REG_LABLINE_PM::ASMIO_DDIO_OE);
    // Port 33 is preferred and port 30 is the fallback. The resync flip-flop, which the clear
    // class accepts in its matching test, is left out here, as are the half-rate and input
    // phase-alignment kinds further down.
    if (matches_ff(mask, atom, IO_OE_FF) || matches_ff(mask, atom, IO_OUT_FF) || matches_ff(mask, atom, IO_IN_FF))
        return trace(connected_term(atom, port(33)) != nullptr ? port(33) : port(30));
    if (matches_ddio_oe(mask, atom) || matches_ddio_out(mask, atom) || matches_ddio_in(mask, atom) ||
        matches_opa_out(mask, atom) || matches_opa_oe(mask, atom))
        return trace(PORT_SYNC_CLEAR);
}

// Writes the synchronous clear line for an atom whose computed block type equals this group's. The
// static divider index serves purely as a gate, with -1 meaning there is nothing to do. The mux is
// written at the index computed from the atom, not at the static one.
void ASMIO_MIO_LABLINE_TO_SCLR::process_clock_divider(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (ASM_MODEL::s_io_clock_div_index == -1)
        return;
    // Starts as no type and is compared after the call, so an atom whose block type differs from
    // the group's is dropped before anything is traced.
    ASMDB_ARCH_GROUP_BLOCK_TYPE block_type = BLOCK_NO_TYPE;
    const long io_index =
        asmcc_calculate_io_index(atom, 14, ASM_MODEL::s_ddb_proxy, ASM_MODEL::s_modular_io_pin_model, block_type);
    if (block_type != get_block_type())
        return;
    auto trace = [&](DB_INPUT_PORT_TYPE line_port) {
        int line_index = 0;
        if (lab_line_value(atom, line_port, 0, clear_table, line_index))
            mux_select(io_index, line_index, streams);
    };
    return trace(PORT_SYNC_CLEAR);
}

// ---- Register clock and clock enable ----

ASMIO_MIO_LABLINE_TO_INPUT::ASMIO_MIO_LABLINE_TO_INPUT(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group)
{
    require_base_family(LABLINE_FAMILIES);
    // The group type fixes which register pin this object follows, 257 for the clock enable and
    // 258 for the clock. process_atom then uses m_port unchanged for each atom.
    switch (static_cast<int>(group->get_type()))
    {
    case 257: m_port = PORT_CLOCK_ENABLE; break;
    case 258: m_port = PORT_CLOCK; break;
    default: ASMIO_INTERNAL_ERROR("Unsupported archgroup");
    }
}

void ASMIO_MIO_LABLINE_TO_INPUT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    auto trace = [&](DB_INPUT_PORT_TYPE line_port) {
        int line_index = 0;
        if (lab_line_value(atom, line_port, 0, input_table, line_index))
            mux_select(io_index, line_index, streams);
    };
    // The three input register kinds share one port, so the match decides just whether to trace.
    // Where the line goes was settled by the group type in the constructor.
    if (matches_ff(mask, atom, IO_IN_FF) || (mask.is_set(REG_LABLINE_PM::ASMIO_DDIO_IN) && atom->is_ddio_in()) ||
        matches_resync_ff(mask, atom))
        return trace(m_port);
}

ASMIO_MIO_LABLINE_TO_OUTPUT::ASMIO_MIO_LABLINE_TO_OUTPUT(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group)
{
    require_base_family(LABLINE_FAMILIES);
    // Sets the starting port, 261 for the clock enable and 262 for the clock. Unlike in the input
    // class, process_atom can move the clock to PORT_DDIO_CLOCK_HI, so m_port is working state
    // here and not a constant.
    switch (static_cast<int>(group->get_type()))
    {
    case 261: m_port = PORT_CLOCK_ENABLE; break;
    case 262: m_port = PORT_CLOCK; break;
    default: ASMIO_INTERNAL_ERROR("Unsupported archgroup");
    }
}

void ASMIO_MIO_LABLINE_TO_OUTPUT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    // The group index splits the cases. Flip-flops and DDIO registers need -1 or 0, half-rate
    // registers need 1, and phase-alignment atoms need -1. With index 1, for example, an output
    // flip-flop matches its kind but is not traced.
    const long i = get_arch_group()->get_index();
    const bool allowed = i == -1 || i == 0;
    // The DDIO and half-rate cases clock through the second clock; the port they leave behind
    // is the clock again for the next atom.
    if (m_port == PORT_DDIO_CLOCK_HI)
        m_port = PORT_CLOCK;
    auto trace = [&](DB_INPUT_PORT_TYPE line_port) {
        int line_index = 0;
        if (lab_line_value(atom, line_port, 0, output_table, line_index))
            mux_select(io_index, line_index, streams);
    };
    // Changes m_port only when it is the plain clock. A type 261 group holds PORT_CLOCK_ENABLE and
    // passes through untouched, so callers need not check which group they serve.
    auto second_clock = [this]() {
        if (m_port == PORT_CLOCK)
            m_port = PORT_DDIO_CLOCK_HI;
    };

    // The kinds asserted absent are other ways to build the output path. Finding one beside a
    // plain output flip-flop would leave it unclear which atom owns the line.
    if (mask.is_set(REG_LABLINE_PM::ASMIO_OUT_FF))
    {
        for (USAGE kind : {REG_LABLINE_PM::ASMIO_DDIO_OUT, REG_LABLINE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT, REG_LABLINE_PM::ASMIO_DDIO_OUT_HR_HI,
                           REG_LABLINE_PM::ASMIO_DDIO_OUT_HR_LO})
            assert_absent(mask, kind);
        if (ASM_MODEL::atom_is_a_ff_in_mode(atom, IO_OUT_FF) && allowed)
            return trace(m_port);
    }
    if (mask.is_set(REG_LABLINE_PM::ASMIO_OE_FF))
    {
        assert_absent(mask, REG_LABLINE_PM::ASMIO_DDIO_OE);
        assert_absent(mask, REG_LABLINE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE);
        if (ASM_MODEL::atom_is_a_ff_in_mode(atom, IO_OE_FF) && allowed)
            return trace(m_port);
    }
    if (mask.is_set(REG_LABLINE_PM::ASMIO_DDIO_OUT))
    {
        assert_absent(mask, REG_LABLINE_PM::ASMIO_OUT_FF);
        assert_absent(mask, REG_LABLINE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT);
        if (atom->is_ddio_out() && atom->get_location_element() == MP_DDIO_OUT && allowed)
        {
            second_clock();
            return trace(m_port);
        }
    }
    // The output-enable DDIO keeps the group's own port and does not switch to the second clock.
    // The earlier DDIO output case switches just before it returns, so m_port is still unswitched
    // here.
    if (mask.is_set(REG_LABLINE_PM::ASMIO_DDIO_OE))
    {
        assert_absent(mask, REG_LABLINE_PM::ASMIO_OE_FF);
        assert_absent(mask, REG_LABLINE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE);
        if (atom->is_ddio_oe() && atom->get_location_element() == MP_DDIO_OE && allowed)
            return trace(m_port);
    }
    // Excluding PORT_CLOCK_ENABLE means a type 261 group traces no half-rate atom. The test still
    // holds after a switch to the second clock, since PORT_DDIO_CLOCK_HI also differs from the
    // clock enable.
    auto half_rate = [&](DEV_PHYS_IMPL_ENUM required) {
        return atom->is_ddio_out() && phys_impl_of(atom) == required && m_port != PORT_CLOCK_ENABLE && i == 1;
    };
    if (mask.is_set(REG_LABLINE_PM::ASMIO_DDIO_OUT_HR_LO))
    {
        assert_any(mask, {REG_LABLINE_PM::ASMIO_DDIO_OUT, REG_LABLINE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT});
        if (half_rate(HALF_RATE_OUTPUT_LO))
        {
            second_clock();
            return trace(m_port);
        }
    }
    if (mask.is_set(REG_LABLINE_PM::ASMIO_DDIO_OUT_HR_HI))
    {
        assert_any(mask, {REG_LABLINE_PM::ASMIO_DDIO_OUT, REG_LABLINE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT});
        const bool m = half_rate(HALF_RATE_OUTPUT_HI);
        // Unlike the other half-rate cases this one switches to the second clock for the
        // cases that follow, whether or not it traces.
        second_clock();
        if (m)
            return trace(m_port);
    }
    if (mask.is_set(REG_LABLINE_PM::ASMIO_DDIO_OUT_HR_OE) && half_rate(HALF_RATE_OE))
    {
        second_clock();
        return trace(m_port);
    }
    // The port depends on the high half-rate case above. For a type 262 group with index -1,
    // half_rate is false because it needs index 1, yet if ASMIO_DDIO_OUT_HR_HI is set the switch
    // has happened and this traces PORT_DDIO_CLOCK_HI. Without that kind it traces PORT_CLOCK.
    // Reordering these blocks would change the result.
    if (i == -1 && (matches_opa_out(mask, atom) || matches_opa_oe(mask, atom)))
        return trace(m_port);
}

// ---- Output data and output enable ----

ASMIO_MIO_LABLINE_TO_DATA::ASMIO_MIO_LABLINE_TO_DATA(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group)
{
    require_base_family(LABLINE_FAMILIES);
    // Indices 0 to 3 are accepted and anything else, including -1, is an internal error. The port
    // chosen here is a starting value, because trace in process_atom stores the port it follows
    // over it.
    const long index = group->get_index();
    if (index == 0)
        m_port = PORT_OBUF_DATA;
    else if (index >= 1 && index <= 3)
        m_port = NO_PORT;
    else
        ASMIO_INTERNAL_ERROR("Unsupported index");
}

// Tries the register kinds in order, from half-rate atoms through phase alignment, flip-flop and
// DDIO to the delay chains and the output buffer, and traces the first that matches both the atom
// and the group index. Each match returns, so an atom selects at most one line.
void ASMIO_MIO_LABLINE_TO_DATA::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    const long i = get_arch_group()->get_index();
    const bool neg_pin = read_bool(io_pad(*this, io_index), 20, "Illegal neg pin setting");
    // When either half-rate kind is set, the phase-alignment and DDIO cases below refuse to match.
    // The data line is then traced from the half-rate atoms instead.
    const bool half_rate = mask.is_set(REG_LABLINE_PM::ASMIO_DDIO_OUT_HR_HI) || mask.is_set(REG_LABLINE_PM::ASMIO_DDIO_OUT_HR_LO);

    // Traces the port it chose (kept for the next atom), looking through a block boundary to
    // the line behind it.
    auto trace = [&](DB_INPUT_PORT_TYPE data_port, int literal) {
        m_port = data_port;
        int line_index = 0;
        if (lab_line_value(atom, data_port, literal, data_table, line_index, true))
            mux_select(io_index, line_index, streams);
    };

    const USAGE half_rate_kinds[] = {REG_LABLINE_PM::ASMIO_DDIO_OUT_HR_LO, REG_LABLINE_PM::ASMIO_DDIO_OUT_HR_HI};
    for (USAGE kind : half_rate_kinds)
    {
        if (!mask.is_set(kind))
            continue;
        assert_any(mask, {REG_LABLINE_PM::ASMIO_DDIO_OUT, REG_LABLINE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT});
        const bool low = kind == REG_LABLINE_PM::ASMIO_DDIO_OUT_HR_LO;
        const bool m = atom->is_ddio_out() && phys_impl_of(atom) == (low ? HALF_RATE_OUTPUT_LO : HALF_RATE_OUTPUT_HI);
        // The low atom serves indices 0 and 2 and the high atom 1 and 3. For the high atom first
        // is 1, so index 1 traces port 550 and index 3, being first + 2, traces port 551. Index 2
        // matches the low atom alone.
        const long first = low ? 0 : 1;
        // Tested before the atom match counts, so a bad index raises the error even for an atom
        // that would not be traced.
        if (i < 0 || i > 3)
            ASMIO_INTERNAL_ERROR("Illegal index");
        if ((i == first || i == first + 2) && m)
            return trace(i == first ? PORT_DATA_550 : PORT_DATA_551, 0);
    }
    if (mask.is_set(REG_LABLINE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT))
    {
        const bool m = matches_opa_out(mask, atom) && !half_rate;
        if (i < 0 || i > 3)
            ASMIO_INTERNAL_ERROR("Illegal index");
        // Both data inputs of a phase-alignment atom use PORT_DATA and are told apart by the
        // literal, 0 or 1, taken from the index. The DDIO case below uses two ports with literal
        // 0. Indices 2 and 3 are legal in both but trace nothing.
        if (i <= 1 && m)
            return trace(PORT_DATA, static_cast<int>(i));
    }
    if (mask.is_set(REG_LABLINE_PM::ASMIO_OUT_FF))
    {
        for (USAGE kind : {REG_LABLINE_PM::ASMIO_DDIO_OUT, REG_LABLINE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT, REG_LABLINE_PM::ASMIO_DDIO_OUT_HR_HI,
                           REG_LABLINE_PM::ASMIO_DDIO_OUT_HR_LO})
            assert_absent(mask, kind);
        if (ASM_MODEL::atom_is_a_ff_in_mode(atom, IO_OUT_FF) && i == 0)
            return trace(PORT_DATA, 0);
    }
    if (mask.is_set(REG_LABLINE_PM::ASMIO_DDIO_OUT))
    {
        assert_absent(mask, REG_LABLINE_PM::ASMIO_OUT_FF);
        assert_absent(mask, REG_LABLINE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT);
        const bool m = atom->is_ddio_out() && atom->get_location_element() == MP_DDIO_OUT && !half_rate;
        if (i != 0 && i != 1 && i != 2 && i != 3)
            ASMIO_INTERNAL_ERROR("Illegal Data Index!");
        if (i <= 1 && m)
            return trace(i == 1 ? PORT_DATA_551 : PORT_DATA_550, 0);
    }
    if (mask.is_set(REG_LABLINE_PM::ASMIO_PSEUDO_DIFF_OUT) && atom->is_pseudo_diff_out() && i == 0)
        return trace(PORT_PSEUDO_DIFF_IN, 0);
    if (mask.is_set(REG_LABLINE_PM::ASMIO_T9_DELAY_OUT) && atom->is_delay_chain() && i == 0 && phys_impl_of(atom) == PHYS_T9_OUT)
        return trace(PORT_DATA, 0);
    if (mask.is_set(REG_LABLINE_PM::ASMIO_T10_DELAY_OUT) && atom->is_delay_chain() && i == 0 && phys_impl_of(atom) == PHYS_T10_OUT)
        return trace(PORT_DATA, 0);
    // The output buffer is followed for index 0 alone, and not when the pad is marked as the
    // negative pin.
    if (mask.is_set(REG_LABLINE_PM::ASMIO_OBUF) && atom->is_io_obuf() && i == 0 && !neg_pin)
        return trace(PORT_OBUF_DATA, 0);
}

ASMIO_MIO_LABLINE_TO_OE::ASMIO_MIO_LABLINE_TO_OE(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group)
{
    require_base_family(LABLINE_FAMILIES);
    // Type 259 picks its port afresh for each atom, so it starts with none. Type 260 has to stay
    // on the clock enable, which require_clock_enable checks in process_atom.
    switch (static_cast<int>(group->get_type()))
    {
    case 259: m_port = NO_PORT; break;
    case 260: m_port = PORT_CLOCK_ENABLE; break;
    default: ASMIO_INTERNAL_ERROR("Unsupported archgroup");
    }
}

// Serves two groups with one walk over the kinds: type 259 traces the output-enable data and type
// 260 the clock enable. kind_found records that a register kind was set even if this atom did not
// match it, which keeps the buffer fallback at the end from running.
void ASMIO_MIO_LABLINE_TO_OE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    const long i = get_arch_group()->get_index();
    const bool allowed = i == -1 || i == 0;
    const bool data_group = static_cast<int>(get_arch_group()->get_type()) == 259;
    const bool half_rate = mask.is_set(REG_LABLINE_PM::ASMIO_DDIO_OUT_HR_OE);
    bool kind_found = false;

    auto trace = [&](DB_INPUT_PORT_TYPE oe_port) {
        m_port = oe_port;
        int line_index = 0;
        if (lab_line_value(atom, oe_port, 0, oe_table, line_index))
            mux_select(io_index, line_index, streams);
    };
    // Type 260 reaches trace with PORT_CLOCK_ENABLE in each of its branches, so the value stored
    // by an earlier atom still passes this check.
    auto require_clock_enable = [this]() {
        if (m_port != PORT_CLOCK_ENABLE)
            ASMIO_INTERNAL_ERROR("m_port == DB_CLOCK_ENABLE");
    };

    // Only the data group traces the half-rate atom, with index 0 on port 550 and index 1 on port
    // 551. A type 260 group falls through to the flip-flop and DDIO blocks, whose clock-enable
    // branches ignore half_rate.
    if (half_rate)
    {
        kind_found = true;
        if (data_group)
        {
            const bool m = atom->is_ddio_out() && phys_impl_of(atom) == HALF_RATE_OE;
            if (i != 0 && i != 1)
                ASMIO_INTERNAL_ERROR("Invalid Index");
            if (m)
                return trace(i == 0 ? PORT_DATA_550 : PORT_DATA_551);
        }
    }
    if (mask.is_set(REG_LABLINE_PM::ASMIO_OE_FF))
    {
        assert_absent(mask, REG_LABLINE_PM::ASMIO_DDIO_OE);
        kind_found = true;
        const bool f = ASM_MODEL::atom_is_a_ff_in_mode(atom, IO_OE_FF);
        if (data_group)
        {
            if (f && !half_rate && allowed)
                return trace(PORT_DATA);
        }
        else
        {
            require_clock_enable();
            if (f)
                return trace(m_port);
        }
    }
    if (mask.is_set(REG_LABLINE_PM::ASMIO_DDIO_OE))
    {
        assert_absent(mask, REG_LABLINE_PM::ASMIO_OE_FF);
        kind_found = true;
        const bool d = atom->is_ddio_oe();
        if (data_group)
        {
            if (d && !half_rate && allowed)
                return trace(PORT_OUTPUT_ENABLE);
        }
        else
        {
            require_clock_enable();
            if (d)
                return trace(m_port);
        }
    }
    // Returns whether or not the atom matched, so a phase-aligned output enable excludes the
    // buffer fallback. Its data line needs index 0 exactly, while the flip-flop and DDIO cases
    // also accept -1.
    if (mask.is_set(REG_LABLINE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE))
    {
        assert_absent(mask, REG_LABLINE_PM::ASMIO_OE_FF);
        assert_absent(mask, REG_LABLINE_PM::ASMIO_DDIO_OE);
        const bool o = atom->is_output_phase_alignment() && atom->get_location_element() == MP_DDIO_OE;
        if (data_group)
        {
            if (o && !half_rate && i == 0)
                trace(PORT_DATA);
        }
        else if (o)
            trace(PORT_CLOCK_ENABLE);
        return;
    }
    // Without an output-enable register, the data group follows the enable back from the buffer
    // side. A T9 delay takes precedence over a T10 one, and the buffer itself is traced only when
    // neither is set. With T9 set, for example, the buffer atom writes nothing.
    if (kind_found || !mask.is_set(REG_LABLINE_PM::ASMIO_OBUF) || !data_group)
        return;
    if (mask.is_set(REG_LABLINE_PM::ASMIO_T9_DELAY_OE))
    {
        if (atom->is_delay_chain() && phys_impl_of(atom) == PHYS_T9_OE)
            trace(PORT_DATA);
    }
    else if (mask.is_set(REG_LABLINE_PM::ASMIO_T10_DELAY_OE))
    {
        if (atom->is_delay_chain() && phys_impl_of(atom) == PHYS_T10_OE)
            trace(PORT_DATA);
    }
    else if (atom->is_io_obuf())
        trace(PORT_OUTPUT_ENABLE);
}

// ---- Phase-invert control of the I/O clock divider ----

void ASMIO_MIO_AT_CLKDIV_PIA_TO_PHASEINVERTCTRL::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (ASM_MODEL::s_io_clock_div_index == -1)
        return;
    const CDB_ATOM_ITERM* term = connected_term(atom, PORT_PHASE_INVERT);
    // A missing or constant term has no line to select. The constant test is repeated after the
    // polarity call, so a term that reads as constant by then is dropped before any routing
    // lookup.
    if (term == nullptr || term->is_vcc_or_gnd())
        return;
    asm_validate_port_polarity(atom, term, PORT_PHASE_INVERT);
    if (term->is_vcc_or_gnd())
        return;
    ASMIO_ASSERT(ASM_MODEL::s_re_proxy != nullptr);
    const ASM_RE_PROXY& re_proxy = *ASM_MODEL::s_re_proxy;
    // The source is reached in two hops, from the atom's term to a boundary node and from that
    // node's single input to the line behind it. The second node must be of type 191, and a null
    // or any other type is an internal error.
    const CDB_RE_NODE* boundary = re_proxy.get_first_useful_re_source(term->get_equivalent_re_iterm());
    ASMIO_ASSERT(boundary != nullptr);
    const CDB_RE_NODE* source = re_proxy.get_first_useful_re_source(boundary->get_single_iterm());
    if (source == nullptr || static_cast<int>(source->get_re_type()) != 191)
        ASMIO_INTERNAL_ERROR("Illegal RE type");
    const int line_index = re_proxy.get_index(source);
    const ASM_DDB_PROXY* s_ddb_proxy = ASM_MODEL::s_ddb_proxy;
    // The line index must be below the number of lines per I/O given by the device data before it
    // is used as a mux selection.
    ASMIO_ASSERT(line_index < s_ddb_proxy->get_num_pia_lines_per_io());
    // Written at the static divider index, which the first test showed is not -1. The synchronous
    // clear class instead computes its index from the atom.
    mux_select(ASM_MODEL::s_io_clock_div_index, line_index, streams);
}
