// Where the clocks of the I/O registers come from and which clock paths are on: the fast
// clock-network multiplexers of the input and output registers, the clock of the double-rate
// registers, the half-rate clock source, the enable bits of the phase-alignment clock paths and
// the copies of boolean configuration values.  Also the routing helpers of the clock and delay
// classes.
#include "asmio_reg_clock_delay.h"

#include "asmcc.h"
#include "cdb_re_netlist.h"
#include "cga_interface.h"
#include "quessa_internal_error.h"

namespace asmio_reg
{

// A tied input gives null just like an unconnected one, so callers treat a clock held at a
// constant as no clock at all.
const CDB_ATOM_ITERM* driven_term(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, int literal)
{
    const CDB_ATOM_ITERM* term = connected_term(atom, port, literal);
    return term != nullptr && !term->is_vcc_or_gnd() ? term : nullptr;
}

// The term is dereferenced without a test, so callers pass only a term that driven_term returned.
// The result needs no null test, as a missing source is fatal with the caller's text.
const CDB_RE_NODE* first_re_source(const CDB_ATOM_ITERM* term, const char* missing)
{
    ASMIO_ASSERT(ASM_MODEL::s_re_proxy != nullptr);
    const CDB_RE_NODE* source = ASM_MODEL::s_re_proxy->get_first_useful_re_source(term->get_equivalent_re_iterm());
    if (source == nullptr)
        ASMIO_INTERNAL_ERROR(missing);
    return source;
}

bool line_on_input_path(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, int re_type, const char* line)
{
    return asmcc_check_for_specific_re_on_input_path(atom, port, 0, static_cast<CDB_RE_TYPE>(re_type), line, 0, true,
                                                     nullptr);
}

// Each link is checked before the next one is followed, and `config` is filled only after all
// checks have passed. Callers that merely want to know whether the input is driven must ask
// driven_term first, because an undriven input is fatal here.
int config_source_type(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, int literal, CDB_ATOM_NODE** config)
{
    const CDB_ATOM_ITERM* iterm = driven_term(atom, port, literal);
    if (iterm == nullptr)
        ASMIO_INTERNAL_ERROR("cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()");
    const CDB_ATOM_OTERM* oterm = iterm->get_source();
    if (oterm == nullptr)
        ASMIO_INTERNAL_ERROR("oterm != NULL");
    CDB_ATOM_NODE* io_config = oterm->get_my_node();
    if (io_config == nullptr)
        ASMIO_INTERNAL_ERROR("io_config != NULL");
    if (!io_config->is_io_config())
        ASMIO_INTERNAL_ERROR("io_config->is_io_config()");
    if (config != nullptr)
        *config = io_config;
    return static_cast<int>(oterm->get_any_usage_as());
}

// This does not test whether the compile has a clock divider; the callers in this file check
// s_io_clock_div_index before they call it.
long clock_divider_io_index(const ASM_ARCH_GROUP& group, const CDB_ATOM_NODE* atom)
{
    ASMDB_ARCH_GROUP_BLOCK_TYPE block_type = BLOCK_NO_TYPE;
    const long io_index = asmcc_calculate_io_index(atom, 14, ASM_MODEL::s_ddb_proxy, &pin_model(), block_type);
    return block_type == group.get_block_type() ? io_index : -1;
}

}  // namespace asmio_reg

using namespace asmio_reg;

namespace
{

using REG_CLOCK_PATH_PM = ASMIO_MODULAR_IO_PIN_MODEL;

constexpr DB_INPUT_PORT_TYPE PORT_DDIO_CLOCK_LO = port(582);

// The clock-line value of the fast-mux classes (false: nothing to write).
bool fast_mux_line(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE clock_port, int& value)
{
    // The input and output register classes share this list of routing element types, so a change
    // to it affects both. `value` is meaningful only when the result is true.
    return clock_line_value(atom, clock_port, {191, 220, 226, 810}, value);
}

}  // namespace

// ---- Input register clock line ----

void ASMIO_MIO_INREG_CLK_FAST_MUX::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    // An atom outside the block must not return here, because the clock-divider part below finds
    // its index in its own way and still has to run.
    const long io_index = resolve_io_index_for_block();
    if (io_index != -1)
    {
        const MASK mask = io_mask(*this, io_index);
        // The register kinds are tried in order, and a later one is tested only when the earlier
        // ones did not match: input flip-flop, double-rate input, then resynchronization
        // flip-flop.
        bool selected = false;
        if (mask.is_set(REG_CLOCK_PATH_PM::ASMIO_IN_FF))
            selected = matches_ff(mask, atom, IO_IN_FF);
        if (!selected && mask.is_set(REG_CLOCK_PATH_PM::ASMIO_DDIO_IN))
            selected = atom->is_ddio_in();
        if (!selected)
            selected = matches_resync_ff(mask, atom);
        if (selected)
        {
            const CDB_ATOM_ITERM* term = driven_term(atom, PORT_CLOCK);
            if (term != nullptr)
            {
                const int re_type = static_cast<int>(first_re_source(term, "clk_source != NULL")->get_re_type());
                int value = 0;
                // A clock that arrives through an element of type 314 or 321 writes nothing, and
                // the line lookup is not even tried for it.
                if (re_type != 314 && re_type != 321 && fast_mux_line(atom, PORT_CLOCK, value))
                    mux_select(io_index, value, streams);
            }
        }
    }

    // Every atom with a driven clock, wherever it sits, once the compile has a clock divider.
    if (ASM_MODEL::s_io_clock_div_index == -1)
        return;
    const CDB_ATOM_ITERM* term = driven_term(atom, PORT_CLOCK);
    if (term == nullptr)
        return;
    // Stricter than the part above: once there is a divider, a driven clock from any element type
    // other than 810 is fatal, including 314 and 321. The check comes before the block test, so it
    // also holds for atoms of other blocks.
    if (static_cast<int>(first_re_source(term, "clk_source != NULL")->get_re_type()) != 810)
        ASMIO_INTERNAL_ERROR("Illegal RE type");
    const long divider_index = clock_divider_io_index(*this, atom);
    // The value is fixed rather than derived from a line, and it goes to the divider step's index,
    // which is computed separately from the io_index used above.
    if (divider_index != -1)
        mux_select(divider_index, 7, streams);
}

// ---- Output and output-enable register clock line ----

ASMIO_MIO_OUTREG_CLK_FAST_MUX::ASMIO_MIO_OUTREG_CLK_FAST_MUX(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group)
{
    require_base_family({14, 45, 47, 54, 55});
}

// The steps settle two things, which clock input to follow and whether this atom belongs to this
// group's register, and only then is the line looked up. Group index 1 serves the half-rate
// registers; index 0, or -1 for none, serves the full-rate ones.
void ASMIO_MIO_OUTREG_CLK_FAST_MUX::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    const USAGE usage = usage_of(atom);
    const int group_index = get_arch_group()->get_index();
    const bool first_register = group_index == -1 || group_index == 0;
    DB_INPUT_PORT_TYPE clock_port = PORT_CLOCK;
    bool half_rate = false;

    // Set once the low half-rate register has matched, so that the high and output-enable
    // half-rate cases are skipped and the chosen port stays.
    bool to_step_3 = false;
    if (mask.is_set(REG_CLOCK_PATH_PM::ASMIO_DDIO_OUT_HR_LO))
    {
        // A half-rate output register needs a full-rate stage after it, so the I/O must also hold
        // a double-rate output or an output phase-alignment stage.
        assert_any(mask, {REG_CLOCK_PATH_PM::ASMIO_DDIO_OUT, REG_CLOCK_PATH_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT});
        if (usage == REG_CLOCK_PATH_PM::ASMIO_DDIO_OUT_HR_LO && group_index == 1)
        {
            clock_port = PORT_DDIO_CLOCK_HI;
            half_rate = true;
            to_step_3 = true;
        }
    }
    // With group index 1, an atom used as DDIO_OUT_HR_HI gets the high clock input and half_rate
    // true; with index 0 the same atom leaves half_rate false. The output-enable case in the else
    // branch is reached only when the mask has no DDIO_OUT_HR_HI.
    if (!to_step_3 && mask.is_set(REG_CLOCK_PATH_PM::ASMIO_DDIO_OUT_HR_HI))
    {
        assert_any(mask, {REG_CLOCK_PATH_PM::ASMIO_DDIO_OUT, REG_CLOCK_PATH_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT});
        if (usage == REG_CLOCK_PATH_PM::ASMIO_DDIO_OUT_HR_HI && group_index == 1)
        {
            clock_port = PORT_DDIO_CLOCK_HI;
            half_rate = true;
        }
    }
    else if (!to_step_3 && mask.is_set(REG_CLOCK_PATH_PM::ASMIO_DDIO_OUT_HR_OE) && group_index == 1)
    {
        half_rate = usage == REG_CLOCK_PATH_PM::ASMIO_DDIO_OUT_HR_OE;
        if (half_rate)
            clock_port = PORT_DDIO_CLOCK_HI;
    }

    bool trace = false;
    // A plain output flip-flop and a double-rate output exclude each other in one I/O. When the
    // flip-flop is in use, it alone decides `trace` here and half_rate is not consulted.
    if (mask.is_set(REG_CLOCK_PATH_PM::ASMIO_OUT_FF))
    {
        assert_absent(mask, REG_CLOCK_PATH_PM::ASMIO_DDIO_OUT);
        trace = ASM_MODEL::atom_is_a_ff_in_mode(atom, IO_OUT_FF) && first_register;
    }
    else
        trace = half_rate;

    // The remaining registers get their turn, for example the output-enable flip-flop of an I/O
    // whose mask also holds an output flip-flop. The two output-enable cases keep the port chosen
    // so far, which is PORT_CLOCK unless a half-rate case changed it; the double-rate output
    // switches to its high clock input.
    if (!trace)
    {
        if (matches_ff(mask, atom, IO_OE_FF))
            trace = first_register;
        else if (matches_ddio_oe(mask, atom))
            trace = first_register;
        else if (matches_ddio_out(mask, atom) && first_register)
        {
            trace = true;
            clock_port = PORT_DDIO_CLOCK_HI;
        }
    }

    int value = 0;
    // The lookup runs only for a matched register, and a clock without a line value leaves the
    // setting unwritten.
    if (trace && fast_mux_line(atom, clock_port, value))
        mux_select(io_index, value, streams);
}

// ---- Clock of the double-rate registers ----

void ASMIO_MIO_OE_2X_CLK::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const USAGE usage = usage_of(atom);
    if (usage != REG_CLOCK_PATH_PM::ASMIO_OUT_2X_FF && usage != REG_CLOCK_PATH_PM::ASMIO_OE_2X_FF)
        return;
    // The three paths are searched even when the clock is not driven, because the undriven case
    // below checks two of the results.
    const bool dq_2x = line_on_input_path(atom, PORT_CLOCK, 591, "DQ_2X_CLK");
    const bool dqs_2x = line_on_input_path(atom, PORT_CLOCK, 591, "DQS_2X_CLK");
    const bool clk_2x = line_on_input_path(atom, PORT_CLOCK, 591, "CK_2X_CLK");
    int value = 0;
    // An undriven clock writes 0, the same value as DQ_2X_CLK, so only the two lines that would
    // mean another value have to be absent.
    if (driven_term(atom, PORT_CLOCK) == nullptr)
    {
        if (!((dqs_2x == 0) && (clk_2x == 0)))
            ASMIO_INTERNAL_ERROR("(dqs_2x == 0) && (clk_2x == 0)");
    }
    else
    {
        // One line found gives a sum of 1 and passes; none or two give an even sum and are fatal.
        if ((dq_2x + dqs_2x + clk_2x) % 2 == 0)
            ASMIO_INTERNAL_ERROR("Unexpected clock source for the 2x register");
        // DQ_2X_CLK gives 0, DQS_2X_CLK gives 1 and CK_2X_CLK gives 2.
        value = dq_2x ? 0 : dqs_2x ? 1 : 2;
    }
    mux_select_cga_enum(io_index, value, streams);
}

// ---- Half-rate clock source ----

void ASMIO_MIO_HALF_RATE_CORE_OR_PHY_CLK_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    const USAGE usage = usage_of(atom);
    // The factory's register kind splits the work: an IO_OE_FF object takes the half-rate
    // output-enable register and an IO_OUT_FF object the low and high half-rate output registers.
    // An object of any other kind writes nothing.
    const bool qualifies = (m_reg_kind == IO_OE_FF && matches_usage(mask, usage, REG_CLOCK_PATH_PM::ASMIO_DDIO_OUT_HR_OE)) ||
                           (m_reg_kind == IO_OUT_FF && (matches_usage(mask, usage, REG_CLOCK_PATH_PM::ASMIO_DDIO_OUT_HR_LO) ||
                                                        matches_usage(mask, usage, REG_CLOCK_PATH_PM::ASMIO_DDIO_OUT_HR_HI)));
    if (!qualifies)
        return;
    // Zero is also what gets written when the high clock input is not driven; a qualifying atom
    // always has its setting stated.
    int value = 0;
    const CDB_ATOM_ITERM* iterm_hi = driven_term(atom, PORT_DDIO_CLOCK_HI);
    if (iterm_hi != nullptr)
    {
        // Once the high clock is driven, the low one must be too, and both must come from the same
        // atom, since a single bit describes the source of the pair.
        const CDB_ATOM_ITERM* iterm_lo = driven_term(atom, PORT_DDIO_CLOCK_LO);
        if (iterm_lo == nullptr)
            ASMIO_INTERNAL_ERROR("cdb_is_connected(iterm_lo) && !iterm_lo->is_vcc_or_gnd()");
        const CDB_ATOM_OTERM* source_hi = iterm_hi->get_source();
        const CDB_ATOM_OTERM* source_lo = iterm_lo->get_source();
        const CDB_ATOM_NODE* source_atom_hi = source_hi != nullptr ? source_hi->get_my_node() : nullptr;
        const CDB_ATOM_NODE* source_atom_lo = source_lo != nullptr ? source_lo->get_my_node() : nullptr;
        if (source_atom_hi != source_atom_lo)
            ASMIO_INTERNAL_ERROR("source_atom_hi == source_atom_lo");
        // Two missing source atoms compare equal above, so null can still arrive here, and it
        // keeps the value 0. A PHY clock buffer or a clock phase select gives 1.
        if (source_atom_hi != nullptr && (source_atom_hi->is_phy_clkbuf() || source_atom_hi->is_clk_phase_select()))
            value = 1;
    }
    mux_select(io_index, value, streams);
}

// ---- Enable bits ----

namespace
{

// Compares the atom's own usage only, without the I/O's usage mask that matches_usage also takes.
// An empty list gives false.
bool usage_is(USAGE usage, std::initializer_list<USAGE> kinds)
{
    for (USAGE kind : kinds)
        if (usage == kind)
            return true;
    return false;
}

}  // namespace

// The bit is only ever set: an atom of another usage writes nothing, not 0.
// ASMIO_OUTPUT_PHASE_ALIGN_OUT is not in the list; it is the usage that
// ASMIO_MIO_DQS_OPA_CLK_SELECTION_MUX looks for.
void ASMIO_MIO_DQS_CLK_SELECTION_MUX_ENA::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    if (usage_is(usage_of(atom), {REG_CLOCK_PATH_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE, REG_CLOCK_PATH_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_LO,
                                  REG_CLOCK_PATH_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_HI}))
        mux_select(io_index, 1, streams);
}

// Only an object made for IO_OUT_FF can write; for other kinds the test stops before the mask is
// read.
void ASMIO_MIO_DQS_OPA_CLK_SELECTION_MUX::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    if (m_reg_kind == IO_OUT_FF &&
        matches_usage(io_mask(*this, io_index), usage_of(atom), REG_CLOCK_PATH_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT))
        mux_select(io_index, 1, streams);
}

// The output-enable counterpart of the class above. It has no register kind, so the usage alone
// decides.
void ASMIO_MIO_OPA_OE_CLK_SELECTION::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    if (matches_usage(io_mask(*this, io_index), usage_of(atom), REG_CLOCK_PATH_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE))
        mux_select(io_index, 1, streams);
}

// The usage alone sets the bit; the polarity of the atom's clock is not looked at. Double-rate
// registers at full rate are not in the list and write nothing.
void ASMIO_MIO_OEREG_CLK_INVERT_ENA::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    if (usage_is(usage_of(atom), {REG_CLOCK_PATH_PM::ASMIO_OUT_FF, REG_CLOCK_PATH_PM::ASMIO_OE_FF, REG_CLOCK_PATH_PM::ASMIO_DDIO_OUT_HR_OE,
                                  REG_CLOCK_PATH_PM::ASMIO_DDIO_OUT_HR_LO, REG_CLOCK_PATH_PM::ASMIO_DDIO_OUT_HR_HI}))
        mux_select(io_index, 1, streams);
}

// Only a plain input flip-flop selects this path; a double-rate input register leaves the setting
// unwritten.
void ASMIO_MIO_IN_PATH_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    if (usage_of(atom) == REG_CLOCK_PATH_PM::ASMIO_IN_FF)
        mux_select(io_index, 1, streams);
}

// ---- Copies of boolean configuration values ----

void ASMIO_MIO_CGA_BOOL::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    // Reached only for atoms inside the group's block, so a group of the wrong type goes unnoticed
    // until such an atom comes.
    if (static_cast<int>(get_arch_group()->get_type()) != 4599)
        ASMIO_INTERNAL_ERROR("unknown arch_type for ASMIO_MIO_CGA_BOOL archgroup");
    const USAGE usage = usage_of(atom);
    // Unlike the enable bits above, a false value is written as an explicit 0.
    if (usage == REG_CLOCK_PATH_PM::ASMIO_DDIO_OE || usage == REG_CLOCK_PATH_PM::ASMIO_DDIO_OUT)
        mux_select(io_index, read_bool(atom, 586, "Illegal atom state") ? 1 : 0, streams);
}

void ASMIO_MIO_CLK_DIV_CGA_BOOL::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    // Without a clock divider nothing is written, and the group type is not checked either.
    if (ASM_MODEL::s_io_clock_div_index == -1)
        return;
    int item = 0;
    // The group type only chooses which boolean is copied. It is resolved before the index, so an
    // unknown type is fatal for atoms of other blocks as well.
    switch (static_cast<int>(get_arch_group()->get_type()))
    {
    case 4604: item = 588; break;
    case 4605: item = 589; break;
    case 4606: item = CGA_BOOL_USE_PHASECTRLIN; break;
    default: ASMIO_INTERNAL_ERROR("unknown arch_type for ASMIO_MIO_CGA_BOOL archgroup");
    }
    const long io_index = clock_divider_io_index(*this, atom);
    if (io_index == -1)
        return;
    // Written at the divider step's index, with false stated as 0; for example, a group of type
    // 4604 copies item 588.
    mux_select(io_index, read_bool(atom, item, "Illegal atom state") ? 1 : 0, streams);
}
