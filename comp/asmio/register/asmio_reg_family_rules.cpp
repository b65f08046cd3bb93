// The classes whose process_atom is a per-family rule chosen at construction: the clock line
// of the I/O registers, the half-rate selection and the tie-off of unused clock enables.
#include "asmio_reg.h"

#include "asmcc.h"
#include "cga_interface.h"
#include "quessa_internal_error.h"

using namespace asmio_reg;

namespace
{

using REG_FAMILY_RULES_PM = ASMIO_MODULAR_IO_PIN_MODEL;

// The input from which rule b traces the clock when the I/O has a duty cycle adjustment; otherwise
// it uses the clock input of a register.
constexpr DB_INPUT_PORT_TYPE PORT_DUTY_CYCLE_CLOCK = port(3081);

ASMDB_ARCH_GROUP_BLOCK_TYPE block(int type) { return static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(type); }

}  // namespace

// ---- Constructors ----

ASMIO_MIO_DQS_CLK_SELECTION_MUX::ASMIO_MIO_DQS_CLK_SELECTION_MUX(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group)
{
    require_base_family({8, 32, 33, 51, 54, 55});
    // Rule a needs this type to convert the I/O index into a DQS group index. Rule b doesn't read
    // it, which is why families 8 and 51 return before the mapping below.
    m_io_block_type = group->get_block_type();
    if (base_family_is({8, 51}))
    {
        m_process_atom_rule = asmio_clk_selection_rule_b;
        return;
    }
    m_process_atom_rule = asmio_clk_selection_rule_a;
    // Families 54 and 55 keep the group's own block type. For 32 and 33 it is replaced: 186
    // becomes 60, 187 becomes 61, and 188 to 190 become 132. Another type is an error, as there
    // would be no block to convert from.
    if (!base_family_is({32, 33}))
        return;
    switch (static_cast<int>(group->get_block_type()))
    {
    case 186: m_io_block_type = block(60); break;
    case 187: m_io_block_type = block(61); break;
    case 188:
    case 189:
    case 190: m_io_block_type = block(132); break;
    default: ASMIO_INTERNAL_ERROR("Unknown Block Type");
    }
}

ASMIO_MIO_HALF_RATE_SELECTION_MUX::ASMIO_MIO_HALF_RATE_SELECTION_MUX(const ASMDB_ARCH_GROUP_BASE* group,
                                                                     DEV_PHYS_IMPL_ENUM reg_kind)
    : ASM_ARCH_GROUP(group), m_reg_kind(reg_kind)
{
    require_base_family({8, 14, 32, 33, 45, 47, 51, 54, 55});
    // The rules are free functions called with the base object. Each casts it back to this class,
    // so a rule may be installed only by the constructor of the class it casts to.
    m_process_atom_rule = base_family_is({8, 51}) ? asmio_rate_selection_rule_b : asmio_rate_selection_rule_a;
}

ASMIO_MIO_SET_CE_TO_TIE_OFF::ASMIO_MIO_SET_CE_TO_TIE_OFF(const ASMDB_ARCH_GROUP_BASE* group, DEV_PHYS_IMPL_ENUM reg_kind)
    : ASM_ARCH_GROUP(group), m_reg_kind(reg_kind)
{
    require_base_family({8, 14, 32, 33, 45, 47, 51, 54, 55});
    m_process_atom_rule = base_family_is({8, 51}) ? asmio_ce_tie_off_rule_b : asmio_ce_tie_off_rule_a;
    // Only rule b reads this flag, and it serves families 8 and 51. So the flag separates those
    // two: false for 8, true for 51.
    m_tie_off_when_unconnected = !base_family_is({8});
}

// ---- Clock line of the I/O registers ----

void asmio_clk_selection_rule_a(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = object->resolve_index();
    if (io_index == -1)
        return;
    // The cast is unchecked. It holds because this class's constructor is what installs the rule.
    const auto* setting = static_cast<const ASMIO_MIO_DQS_CLK_SELECTION_MUX*>(object);
    const MASK mask = io_mask(*object, io_index);
    const USAGE u = usage_of(atom);
    // Registers and other atoms of the I/O are skipped; the clock choice is read from its output
    // or OE phase alignment.
    if (!matches_usage(mask, u, REG_FAMILY_RULES_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT) && !matches_usage(mask, u, REG_FAMILY_RULES_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE))
        return;
    const bool phasectrl_clock = read_bool(atom, CGA_BOOL_USE_PHASECTRL_CLOCK, "Illegal Phasectrl Clock value");
    // An I/O without a DQS group converts to -1, which the pin model does not know.
    const std::int32_t dqs_index =
        pin_model().convert_index(static_cast<std::int32_t>(io_index), setting->get_io_block_type(), block(52));
    // The cast turns an index of -1 into the largest unsigned long, which can't match a real
    // group.
    const bool dqs_clock = pin_model().out_phase_align_uses_dqs_clk(atom, static_cast<unsigned long>(dqs_index));
    // The four combinations are: DQS clock with phase control 0, DQS clock alone 2, phase control
    // alone 1, neither 3.
    const int value = dqs_clock ? (phasectrl_clock ? 0 : 2) : (phasectrl_clock ? 1 : 3);
    setting->write(io_index, value, streams);
}

void asmio_clk_selection_rule_b(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = object->resolve_index();
    if (io_index == -1)
        return;
    const auto* setting = static_cast<const ASMIO_MIO_DQS_CLK_SELECTION_MUX*>(object);
    const MASK mask = io_mask(*object, io_index);
    const USAGE u = usage_of(atom);
    const DEV_ELEMENT_ENUM e = atom->get_location_element();

    // The work has three steps: find the input that carries the I/O's clock, see which named clock
    // lines lie on the path into it, and turn the one line found into a setting. NO_PORT marks an
    // atom that doesn't stand for the I/O's clock.
    DB_INPUT_PORT_TYPE clk_port = NO_PORT;
    if (mask.is_set(REG_FAMILY_RULES_PM::ASMIO_OUT_ENA_DUTY_CYCLE_ADJ))
    {
        if (!mask.is_set(REG_FAMILY_RULES_PM::ASMIO_DDIO_OE) && !mask.is_set(REG_FAMILY_RULES_PM::ASMIO_OE_FF) && !mask.is_set(REG_FAMILY_RULES_PM::ASMIO_OUT_FF) &&
            !mask.is_set(REG_FAMILY_RULES_PM::ASMIO_DDIO_OUT))
            ASMIO_INTERNAL_ERROR("(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_OE) || "
                                 "mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OE_FF) || "
                                 "mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUT_FF) || "
                                 "mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_OUT) )");
        // With a duty cycle adjustment in the I/O, the clock is traced from that atom and the
        // registers are skipped; otherwise both could write the same setting.
        if (!atom->is_duty_cycle_adjustment())
            return;
        clk_port = PORT_DUTY_CYCLE_CLOCK;
    }
    else
    {
        // The mask is tested in a fixed order: OE flip-flop, output flip-flop, DDIO OE, DDIO
        // output. The first kind present decides. In an I/O with both flip-flops, the output one
        // finds no port here and returns, so the OE flip-flop sets the clock line.
        if (mask.is_set(REG_FAMILY_RULES_PM::ASMIO_OE_FF))
        {
            assert_absent(mask, REG_FAMILY_RULES_PM::ASMIO_DDIO_OE);
            if (ASM_MODEL::atom_is_a_ff_in_mode(atom, IO_OE_FF))
                clk_port = PORT_CLOCK;
        }
        else if (mask.is_set(REG_FAMILY_RULES_PM::ASMIO_OUT_FF))
        {
            assert_absent(mask, REG_FAMILY_RULES_PM::ASMIO_DDIO_OUT);
            if (ASM_MODEL::atom_is_a_ff_in_mode(atom, IO_OUT_FF))
                clk_port = PORT_CLOCK;
        }
        else if (!mask.is_set(REG_FAMILY_RULES_PM::ASMIO_DDIO_OE))
        {
            // Reached when the I/O has neither flip-flop nor a DDIO OE. The output DDIO is traced
            // from its high clock input, while the DDIO OE uses the plain clock input.
            if (mask.is_set(REG_FAMILY_RULES_PM::ASMIO_DDIO_OUT) && atom->is_ddio_out() && e == MP_DDIO_OUT)
                clk_port = PORT_DDIO_CLOCK_HI;
        }
        else if (atom->is_ddio_oe() && e == MP_DDIO_OE)
            clk_port = PORT_CLOCK;
        // Atoms used as 2X registers are left out even when a port was found for them.
        if (clk_port == NO_PORT || u == REG_FAMILY_RULES_PM::ASMIO_OUT_2X_FF || u == REG_FAMILY_RULES_PM::ASMIO_OE_2X_FF)
            return;
    }

    auto line_on_path = [&](const char* name) {
        return asmcc_check_for_specific_re_on_input_path(atom, clk_port, 0, static_cast<CDB_RE_TYPE>(591), name, 0, true,
                                                         nullptr);
    };
    const bool dq = line_on_path("DQ_CLK");
    const bool dqs = line_on_path("DQS_CLK");
    bool clk0 = line_on_path("CLKOUT0");
    const bool dqsoph = line_on_path("DQS_0PHASE_CLK");
    const bool addr = line_on_path("ADDR_CLK");
    const CDB_ATOM_ITERM* term = connected_term(atom, clk_port);
    // For a driven clock this is a parity test: it fails when an even number of the five lines is
    // on the path. No line gives 0 == 0, and DQ with DQS gives 0 == 0, both errors. DQ alone gives
    // 0 == 1 and passes. Three lines pass too, and are caught by the checks below.
    if (term == nullptr || term->is_vcc_or_gnd())
        clk0 = true;  // an undriven clock reads as the default clock line
    else if (addr == (dq ^ dqs ^ clk0 ^ dqsoph))
        ASMIO_INTERNAL_ERROR("dq^dqs^clk0^dqsoph^addr");

    // Exactly one line drives the clock.
    int value;
    // The branches repeat the exclusivity checks because parity lets three or five lines through,
    // and because an undriven clock skipped it. The values are 1 for DQ, 0 for DQS, 4 for CLKOUT0,
    // 2 for the DQS zero phase and 5 for the address clock.
    if (dq)
    {
        if (dqs || clk0 || dqsoph || addr)
            ASMIO_INTERNAL_ERROR("!dqs && !clk0 && !dqsoph && !addr");
        value = 1;
    }
    else if (dqs)
    {
        if (clk0 || dqsoph || addr)
            ASMIO_INTERNAL_ERROR("!dq && !clk0 && !dqsoph && !addr");
        value = 0;
    }
    else if (clk0)
    {
        if (dqsoph || addr)
            ASMIO_INTERNAL_ERROR("!dq && !dqs && !dqsoph && !addr");
        value = 4;
    }
    else if (dqsoph)
    {
        if (addr)
            ASMIO_INTERNAL_ERROR("!dq &&!dqs && !clk0 && !addr");
        value = 2;
    }
    else if (addr)
        value = 5;
    else
    {
        ASMIO_INTERNAL_ERROR_NON_FATAL("No valid clock found for IO reg");
        return;
    }
    setting->write(io_index, value, streams);
}

// ---- Half-rate selection ----

void asmio_rate_selection_rule_a(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = object->resolve_index();
    if (io_index == -1)
        return;
    const auto* setting = static_cast<const ASMIO_MIO_HALF_RATE_SELECTION_MUX*>(object);
    const DEV_PHYS_IMPL_ENUM k = setting->get_reg_kind();
    const MASK mask = io_mask(*object, io_index);
    const USAGE u = usage_of(atom);
    // Half rate counts only on the side this object serves: the OE bit for an OE register, the LO
    // or HI bit for an output register. For another register kind it stays false.
    const bool h = (mask.is_set(REG_FAMILY_RULES_PM::ASMIO_DDIO_OUT_HR_OE) && k == IO_OE_FF) ||
                   ((mask.is_set(REG_FAMILY_RULES_PM::ASMIO_DDIO_OUT_HR_LO) || mask.is_set(REG_FAMILY_RULES_PM::ASMIO_DDIO_OUT_HR_HI)) && k == IO_OUT_FF);
    bool other_phase_alignment = false;
    bool phase_alignment_atom = false;
    // Two outcomes are kept apart when the I/O has an OE alignment: this atom is the alignment, or
    // it is some other atom that must leave the write to the alignment.
    if (mask.is_set(REG_FAMILY_RULES_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE) && k == IO_OE_FF)
    {
        phase_alignment_atom = u == REG_FAMILY_RULES_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE;
        other_phase_alignment = !phase_alignment_atom;
    }
    if (!phase_alignment_atom)
    {
        // On the output side the same holds: if the I/O has an output alignment, the other atoms
        // return and the alignment goes on to the delay mode below.
        if (mask.is_set(REG_FAMILY_RULES_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT) && k == IO_OUT_FF)
        {
            if (u != REG_FAMILY_RULES_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT)
                return;
        }
        else
        {
            // Without an alignment on this side, a half-rate I/O gets 1 and a full-rate one gets
            // no write. With an OE alignment present the 1 is held back, or it could overwrite the
            // alignment's value.
            if (!other_phase_alignment && h)
                setting->write(io_index, 1, streams);
            return;
        }
    }
    const int delay_mode = read_enum(atom, 96, "Illegal delay state");
    const bool bypass = read_bool(atom, CGA_BOOL_BYPASS_INPUT_REGISTER, "Illegal input reg state");
    int value;
    // The bypass comes first, so the delay mode then has no influence and half rate alone gives 1
    // or 0. Otherwise mode 0 gives 3, modes 1 and 4 give 2, and another mode is an error.
    if (bypass)
        value = h ? 1 : 0;
    else if (delay_mode == 0)
        value = 3;
    else if (delay_mode == 1 || delay_mode == 4)
        value = 2;
    else
        ASMIO_INTERNAL_ERROR("Unknown delay mode");
    setting->write(io_index, value, streams);
}

void asmio_rate_selection_rule_b(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = object->resolve_index();
    if (io_index == -1)
        return;
    const auto* setting = static_cast<const ASMIO_MIO_HALF_RATE_SELECTION_MUX*>(object);
    const USAGE u = usage_of(atom);
    const MASK mask = io_mask(*object, io_index);
    // Unlike rule a, this rule ignores the register kind: one half-rate bit of the three is
    // enough, whether on the OE or the output side.
    const bool h = mask.is_set(REG_FAMILY_RULES_PM::ASMIO_DDIO_OUT_HR_OE) || mask.is_set(REG_FAMILY_RULES_PM::ASMIO_DDIO_OUT_HR_LO) ||
                   mask.is_set(REG_FAMILY_RULES_PM::ASMIO_DDIO_OUT_HR_HI);
    bool other_phase_alignment = false;
    bool phase_alignment_atom = false;
    // An atom that matches one of the two kinds goes on to the delay mode. If the mask has both,
    // the OE atom matches in the first pass and the HI atom in the second, so both can write.
    for (USAGE kind : {REG_FAMILY_RULES_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE, REG_FAMILY_RULES_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_HI})
    {
        if (!phase_alignment_atom && mask.is_set(kind))
        {
            phase_alignment_atom = u == kind;
            other_phase_alignment = other_phase_alignment || !phase_alignment_atom;
        }
    }
    // An LO alignment gets its chance here, even when the loop has already noted an OE or HI
    // alignment elsewhere in the I/O.
    if (!phase_alignment_atom)
    {
        if (mask.is_set(REG_FAMILY_RULES_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_LO))
        {
            if (u != REG_FAMILY_RULES_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_LO)
                return;
        }
        else
        {
            if (!other_phase_alignment && h)
                setting->write(io_index, 1, streams);
            return;
        }
    }
    const int delay_mode = read_enum(atom, 96, "Illegal delay state");
    int value = 0;
    // Only modes 1 and 5 depend on the rate, giving 1 for half rate and 0 otherwise. Mode 2 gives
    // 3, mode 3 gives 4, and modes 0 and 4 give 2.
    switch (delay_mode)
    {
    case 1:
    case 5: value = h ? 1 : 0; break;
    case 2: value = 3; break;
    case 3: value = 4; break;
    case 0:
    case 4: value = 2; break;
    default: ASMIO_INTERNAL_ERROR("Unknown delay mode");
    }
    setting->write(io_index, value, streams);
}

// ---- Clock-enable tie-off ----

namespace
{

// 1 for a clock enable that nothing drives; else 0, or with `float_level` the level a tie to
// VCC floats at.
int tie_off_value(const CDB_ATOM_NODE* atom, bool float_level)
{
    const CDB_ATOM_ITERM* term = connected_term(atom, PORT_CLOCK_ENABLE);
    if (term == nullptr)
        return 1;
    // Without `float_level` an enable tied to VCC gives 0, just like one driven by a signal. With
    // it, such an enable gives 1 if the atom floats high.
    if (float_level && term->is_vcc())
        return atom->floats_high(PORT_CLOCK_ENABLE) ? 1 : 0;
    return 0;
}

}  // namespace

void asmio_ce_tie_off_rule_a(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = object->resolve_index();
    if (io_index == -1)
        return;
    const auto* setting = static_cast<const ASMIO_MIO_SET_CE_TO_TIE_OFF*>(object);
    const DEV_PHYS_IMPL_ENUM k = setting->get_reg_kind();
    const MASK mask = io_mask(*object, io_index);
    const DEV_ELEMENT_ENUM e = atom->get_location_element();
    bool applies = false;
    // The enable may sit on a flip-flop, a DDIO or a phase alignment. The alignment must also be
    // placed at the OE element, since output alignments are atoms of the same kind.
    if (k == IO_OE_FF)
        applies = matches_ff(mask, atom, IO_OE_FF) || matches_ddio_oe(mask, atom) ||
                  (mask.is_set(REG_FAMILY_RULES_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE) && atom->is_output_phase_alignment() && e == MP_DDIO_OE);
    else if (k == IO_OUT_FF)
    {
        applies = matches_ff(mask, atom, IO_OUT_FF) || matches_ddio_out(mask, atom);
        // Looked at only when this atom matched no output register. An I/O with an output
        // alignment may not also have an output flip-flop or DDIO, so those bits are checked
        // first.
        if (!applies && mask.is_set(REG_FAMILY_RULES_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT))
        {
            assert_absent(mask, REG_FAMILY_RULES_PM::ASMIO_DDIO_OUT);
            assert_absent(mask, REG_FAMILY_RULES_PM::ASMIO_OUT_FF);
            applies = atom->is_output_phase_alignment() && e == MP_DDIO_OUT;
        }
    }
    else if (k == IO_IN_FF)
        applies = matches_ff(mask, atom, IO_IN_FF) || matches_ddio_in(mask, atom);
    if (applies)
        setting->write(io_index, tie_off_value(atom, false), streams);
}

void asmio_ce_tie_off_rule_b(ASM_ARCH_GROUP* object, CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = object->resolve_index();
    if (io_index == -1)
        return;
    const auto* setting = static_cast<const ASMIO_MIO_SET_CE_TO_TIE_OFF*>(object);
    const MASK mask = io_mask(*object, io_index);
    const USAGE u = usage_of(atom);
    USAGE ff_kind;
    USAGE ddio_kind;
    // The group's type, not the register kind, picks the side here: 276 for the output enable, 509
    // for the output. Both kinds are unset until then, so an unknown type has to return.
    switch (static_cast<int>(object->get_arch_group()->get_type()))
    {
    case 276:
        ff_kind = REG_FAMILY_RULES_PM::ASMIO_OE_FF;
        ddio_kind = REG_FAMILY_RULES_PM::ASMIO_DDIO_OE;
        break;
    case 509:
        ff_kind = REG_FAMILY_RULES_PM::ASMIO_OUT_FF;
        ddio_kind = REG_FAMILY_RULES_PM::ASMIO_DDIO_OUT;
        break;
    default:
        ASMIO_INTERNAL_ERROR_NON_FATAL("unknown archtype in ASMIO_MIO_SET_CE_TO_TIE_OFF::process_atom_w5");
        return;
    }
    bool applies = false;
    // The flip-flop and the DDIO exclude each other, and the atom must be the one that the mask
    // names. Phase alignments are not considered, unlike in rule a.
    if (mask.is_set(ff_kind))
    {
        assert_absent(mask, ddio_kind);
        applies = u == ff_kind;
    }
    else if (mask.is_set(ddio_kind))
        applies = u == ddio_kind;
    // The flag is passed negated. For family 8 an enable tied to VCC follows the floating level
    // and can give 1; for family 51 the same tie gives 0.
    if (applies)
        setting->write(io_index, tie_off_value(atom, !setting->ties_off_when_unconnected()), streams);
}
