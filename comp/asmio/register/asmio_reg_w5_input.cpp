// How the input side of an I/O element is clocked and fed on the base family 51 architecture:
// the inversion and enable of the input register clock, which clock line feeds it, how the read
// FIFO behind it is fed and clocked, which DQS input a DDIO or register takes and which
// zero-phase clock drives an output phase alignment.
#include "asmio_reg_clock_delay.h"

#include "cdb_re_netlist.h"
#include "quessa_internal_error.h"

using namespace asmio_reg;

namespace
{

using REG_W5_INPUT_PM = ASMIO_MODULAR_IO_PIN_MODEL;

// The second clock port of an input DDIO. for_clock_ports visits it after PORT_CLOCK, and the
// clock select of type 2563 reads it in place of PORT_CLOCK.
constexpr DB_INPUT_PORT_TYPE REG_W5_INPUT_PORT_NEG_CLOCK = port(552);
constexpr int LINE_RE_TYPE = 591;
// Read through uses_neg_clock where the atom may be of another kind, and directly in
// ASMIO_MIO_SELECT_NDQS_CLK_INPUT, which has already tested for a DDIO.
constexpr int USE_NEG_CLOCK = 237;

// Whether an input DDIO uses its negative clock as well.
bool uses_neg_clock(const CDB_ATOM_NODE* atom)
{
    // The kind is tested first, so the setting is read on input DDIOs only and other atoms answer
    // false.
    return atom->is_ddio_in() && read_bool(atom, USE_NEG_CLOCK, "Illegal DQS value");
}

// Exactly one of the input register and the input DDIO.
void check_ddio_xor_ff(const MASK& mask)
{
    // Equal bits mean both or neither, and either case ends in the error.
    if (mask.is_set(REG_W5_INPUT_PM::ASMIO_IN_FF) == mask.is_set(REG_W5_INPUT_PM::ASMIO_DDIO_IN))
        ASMIO_INTERNAL_ERROR("ddio^ff");
}

using APPLIES = bool (*)(ASM_ARCH_GROUP*, CDB_ATOM_NODE*, DB_INPUT_PORT_TYPE&);

// The clock port and then, for a DDIO on both edges, the negative clock port: each write is the
// port's inversion (or 1, with `enable_only`) when the helper applies and the port is connected.
template <typename WRITE>
void for_clock_ports(ASM_ARCH_GROUP* group, CDB_ATOM_NODE* atom, const MASK& mask, APPLIES applies, WRITE write)
{
    // A plain variable, because `applies` takes the port by non-const reference and may change it.
    // The connection test and the write come after the call and use the port it leaves.
    DB_INPUT_PORT_TYPE clock_port = PORT_CLOCK;
    if (applies(group, atom, clock_port) && connected_term(atom, clock_port) != nullptr)
        write(clock_port);
    if (!mask.is_set(REG_W5_INPUT_PM::ASMIO_DDIO_IN) || !uses_neg_clock(atom))
        return;
    // Set afresh, since the first helper call may have changed the variable.
    clock_port = REG_W5_INPUT_PORT_NEG_CLOCK;
    if (applies(group, atom, clock_port) && connected_term(atom, clock_port) != nullptr)
        write(clock_port);
}

}  // namespace

// Writes the inversion of each clock port that passes for_clock_ports. asmio_w5_clk_invert_applies
// decides from group and atom whether a port counts, so one class can serve several group types.
void ASMIO_MIO_W5_CLK_INVERT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    for_clock_ports(this, atom, mask, asmio_w5_clk_invert_applies, [&](DB_INPUT_PORT_TYPE clock_port) {
        int value = 0;
        // When port_inversion returns false nothing is written, and the mux is left alone rather
        // than set to 0.
        if (port_inversion(atom, clock_port, 0, value))
            mux_select(io_index, value, streams);
    });
}

// Takes the same walk over the ports as the inversion, but writes a constant 1. A port that does
// not apply or is not connected causes no write, so this method never writes 0.
void ASMIO_MIO_W5_INPUT_REGISTER_CLKIN0_ENABLE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    for_clock_ports(this, atom, mask, asmio_w5_clkin0_enable_applies,
                    [&](DB_INPUT_PORT_TYPE) { mux_select(io_index, 1, streams); });
}

// Writes 0 for CLKIN0, 1 for DQSCLK and 2 for NDQSCLK. It first settles whether this atom is the
// register or DDIO of the element, then which of its clock ports the group type looks at, and last
// which line feeds that port.
void ASMIO_MIO_W5_INPUT_REGISTER_CLOCK_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    const int type = static_cast<int>(get_arch_group()->get_type());
    const USAGE usage = usage_of(atom);
    bool selected = false;
    if (mask.is_set(REG_W5_INPUT_PM::ASMIO_IN_FF))
    {
        assert_absent_bare(mask, REG_W5_INPUT_PM::ASMIO_DDIO_IN);
        // The element may hold other atoms too, so the mask bit alone is not enough: the atom's
        // own usage must be the input register.
        selected = usage == REG_W5_INPUT_PM::ASMIO_IN_FF;
    }
    if (!selected && mask.is_set(REG_W5_INPUT_PM::ASMIO_DDIO_IN))
    {
        assert_absent(mask, REG_W5_INPUT_PM::ASMIO_IN_FF);
        selected = atom->is_ddio_in();
    }
    if (!selected)
        return;

    DB_INPUT_PORT_TYPE clock_port = PORT_CLOCK;
    // Type 2563 writes for DDIO atoms only, and looks at the negative clock port if the DDIO uses
    // it. Type 2564 stays on PORT_CLOCK for registers and DDIOs alike.
    if (type == 2563)
    {
        if (uses_neg_clock(atom))
            clock_port = REG_W5_INPUT_PORT_NEG_CLOCK;
        if (!atom->is_ddio_in())
            return;
    }
    else if (type != 2564)
        ASMIO_INTERNAL_ERROR("ASMIO_MIO_W5_INPUT_REGISTER_CLOCK_SELECT");

    const bool ndqs = line_on_input_path(atom, clock_port, LINE_RE_TYPE, "NDQSCLK");
    const bool dqs = line_on_input_path(atom, clock_port, LINE_RE_TYPE, "DQSCLK");
    bool clk0 = line_on_input_path(atom, clock_port, LINE_RE_TYPE, "CLKIN0");
    // An undriven port counts as CLKIN0 and gives 0. A driven port needs exactly one line: with
    // none found, false == false raises the error, and so does CLKIN0 together with one DQS line.
    // All three at once give true == false and pass here, but stop at the next check.
    if (driven_term(atom, clock_port) == nullptr)
        clk0 = true;
    else if (clk0 == (ndqs != dqs))
        ASMIO_INTERNAL_ERROR("ndqs^dqs^clk0");

    int value = 0;
    if (ndqs)
    {
        if (dqs || clk0)
            ASMIO_INTERNAL_ERROR("!dqs && !clk0");
        value = 2;
    }
    else if (dqs)
    {
        // Reached with clk0 set only for an undriven port, where clk0 was forced to true although
        // a DQSCLK line was found.
        if (clk0)
            ASMIO_INTERNAL_ERROR("!ndqs && !clk0");
        value = 1;
    }
    mux_select(io_index, value, streams);
}

// ---- Read FIFO ----

void ASMIO_MIO_W5_INPUT_REGISTER_FIFO_DATAIN_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    if (mask.is_set(REG_W5_INPUT_PM::ASMIO_READ_FIFO))
    {
        // Runs for each atom of an element with a read FIFO, before the atom's kind is looked at,
        // so a bad combination is reported whichever atom comes first.
        check_ddio_xor_ff(mask);
        assert_absent_bare(mask, REG_W5_INPUT_PM::ASMIO_INPUT_PHASE_ALIGN_HI);
        assert_absent_bare(mask, REG_W5_INPUT_PM::ASMIO_INPUT_PHASE_ALIGN_LO);
        if (atom->is_read_fifo())
            mux_select(io_index, 1, streams);
    }
    else if (mask.is_set(REG_W5_INPUT_PM::ASMIO_INPUT_PHASE_ALIGN_HI) || mask.is_set(REG_W5_INPUT_PM::ASMIO_INPUT_PHASE_ALIGN_LO))
        ASMIO_INTERNAL_ERROR_NON_FATAL("Input phase alignment to fifo connections are not supported");
}

void ASMIO_MIO_W5_INPUT_REGISTER_FIFO_HALF_RATE_MODE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    // Unlike the data input select, this writes 0 as well as 1, so the FIFO atom always states its
    // mode.
    if (io_mask(*this, io_index).is_set(REG_W5_INPUT_PM::ASMIO_READ_FIFO) && atom->is_read_fifo())
        mux_select(io_index, read_bool(atom, 492, "Illegal use half rate read value") ? 1 : 0, streams);
}

void ASMIO_MIO_W5_INPUT_REGISTER_FIFO_RCLK_EN::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    if (!mask.is_set(REG_W5_INPUT_PM::ASMIO_READ_FIFO) && !mask.is_set(REG_W5_INPUT_PM::ASMIO_IR_FIFO_USERDES))
        return;
    // The rule of one register or one DDIO is applied to the plain read FIFO only; an element with
    // the USERDES FIFO skips it.
    if (!mask.is_set(REG_W5_INPUT_PM::ASMIO_IR_FIFO_USERDES))
        check_ddio_xor_ff(mask);
    const bool userdes = atom->is_ir_fifo_userdes();
    if (!atom->is_read_fifo() && !userdes)
        return;
    // The port number follows the kind of the atom: 6908 for the USERDES FIFO, 3206 for the read
    // FIFO. An unconnected port is written as 0, not skipped.
    mux_select(io_index, connected_term(atom, port(userdes ? 6908 : 3206)) != nullptr ? 1 : 0, streams);
}

void ASMIO_MIO_W5_INPUT_REGISTER_FIFO_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    if (mask.is_set(REG_W5_INPUT_PM::ASMIO_READ_FIFO))
    {
        // The phase alignment bits are not looked at here; the data input select covers them.
        check_ddio_xor_ff(mask);
        if (atom->is_read_fifo())
            mux_select(io_index, 1, streams);
    }
    else if (mask.is_set(REG_W5_INPUT_PM::ASMIO_HALF_RATE_INPUT))
        ASMIO_INTERNAL_ERROR_NON_FATAL("Half rate input to cdata#in connections are not supported");
}

void ASMIO_MIO_W5_INPUT_REGISTER_FIFO_WRITE_CLK_SELECT_RSC_0PHASE_CLK::process_atom(CDB_ATOM_NODE* atom,
                                                                                   ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    constexpr DB_INPUT_PORT_TYPE PORT_WRITE_CLOCK = port(3202);
    // An undriven write clock writes nothing. A driven one gives 1 for RSC_0PHASE_CLK and 0 for
    // another source.
    if (io_mask(*this, io_index).is_set(REG_W5_INPUT_PM::ASMIO_READ_FIFO) && atom->is_read_fifo() &&
        driven_term(atom, PORT_WRITE_CLOCK) != nullptr)
        mux_select(io_index, line_on_input_path(atom, PORT_WRITE_CLOCK, 592, "RSC_0PHASE_CLK") ? 1 : 0, streams);
}

// ---- DQS clock inputs ----

void ASMIO_MIO_SELECT_DQS_INPUT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    // Remembers that the atom is a DDIO, since only then is the result compared with setting 130
    // below.
    bool ddio_case = false;
    if (mask.is_set(REG_W5_INPUT_PM::ASMIO_DDIO_IN))
    {
        assert_absent(mask, REG_W5_INPUT_PM::ASMIO_IN_FF);
        if (!atom->is_ddio_in())
            return;
        ddio_case = true;
    }
    else if (!mask.is_set(REG_W5_INPUT_PM::ASMIO_IN_FF) || atom->get_location_element() != MP_DDIO_IN)
        return;

    int value = 0;
    const CDB_ATOM_ITERM* term = driven_term(atom, PORT_CLOCK);
    if (term != nullptr)
    {
        // The type of the first routing element behind the clock decides: 313, 314 and 321 give 1,
        // the first group gives 0, and an unlisted type is fatal. An undriven clock skips the
        // switch and keeps 0.
        switch (static_cast<int>(first_re_source(term)->get_re_type()))
        {
        case 191:
        case 220:
        case 223:
        case 226:
        case 295:
        case 398:
        case 1788: value = 0; break;
        case 313:
        case 314:
        case 321: value = 1; break;
        default: ASMIO_INTERNAL_ERROR("Illegal RE type");
        }
    }
    // The setting is optional, but if present it must agree with the routing. Source type 313
    // gives 1, so true passes and false is fatal; with an undriven clock, true is fatal.
    if (ddio_case && has_bool(atom, 130) && read_bool(atom, 130, "Bad usage of DQS input clock") != (value == 1))
        ASMIO_INTERNAL_ERROR("Bad usage of DQS input clock");
    mux_select(io_index, value, streams);
}

void ASMIO_MIO_SELECT_NDQS_CLK_INPUT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    if (!mask.is_set(REG_W5_INPUT_PM::ASMIO_DDIO_IN))
        return;
    assert_absent(mask, REG_W5_INPUT_PM::ASMIO_IN_FF);
    if (atom->is_ddio_in())
        mux_select(io_index, read_bool(atom, USE_NEG_CLOCK, "Illegal DQS value") ? 1 : 0, streams);
}

// Acts on output phase alignment atoms of the high, low or enable usage. DQ_0PHASE_CLK gives 1 and
// DQS_0PHASE_CLK gives 0.
void ASM_MIO_OE_0PHASE_CLK::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    const USAGE usage = usage_of(atom);
    if (!matches_usage(mask, usage, REG_W5_INPUT_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_HI) &&
        !matches_usage(mask, usage, REG_W5_INPUT_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_LO) &&
        !matches_usage(mask, usage, REG_W5_INPUT_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE))
        return;
    const bool dq_0phs = line_on_input_path(atom, PORT_CLOCK, LINE_RE_TYPE, "DQ_0PHASE_CLK");
    const bool dqs_0phs = line_on_input_path(atom, PORT_CLOCK, LINE_RE_TYPE, "DQS_0PHASE_CLK");
    // The value kept when the clock is undriven, the same as for DQ_0PHASE_CLK.
    int value = 1;
    if (driven_term(atom, PORT_CLOCK) != nullptr)
    {
        // Both lines or neither is fatal, so past this point exactly one of the two flags is set.
        if (dq_0phs == dqs_0phs)
            ASMIO_INTERNAL_ERROR("dq_0phs^dqs_0phs");
        if (dq_0phs)
            value = 1;
        else if (dqs_0phs)
            value = 0;
        else
            ASMIO_INTERNAL_ERROR("No valid clock found for IO reg");
    }
    else if (dqs_0phs)
        ASMIO_INTERNAL_ERROR("!dqs_0phs");
    mux_select(io_index, value, streams);
}
