/*
 * Runs settings of the modular I/O registers on small compiles built in memory and compares what
 * they write, as pairs of index and value, or the text of the fatal assertion they stop with. A
 * case adds its atoms to a fresh REG_COMPILE, builds it for a device family, gives I/O 0 a mask of
 * usages, and passes the setting and the atom under test to f.run. The cases sit in tables, where
 * the mask, the atom's ports and settings and the family together decide the expected value.
 * Expected values are tied to the family, so a row cannot be moved to another one without checking
 * its result.
 */
#include "asmio_reg_test_fixture.h"

using namespace asmio_reg_test;

namespace
{

// Drives the clock of `atom` over clock-line elements (type 591) with these line names.
void family_rules_clock_lines(REG_COMPILE& f, CDB_ATOM_NODE* atom, std::initializer_list<const char*> names)
{
    std::vector<CDB_RE_NODE*> nodes;
    // The route gets one element per name, so the list must hold one to three names. An empty list
    // would land in the default branch and route three unnamed lines, which is not the same as an
    // unconnected clock; the caller skips the call then.
    switch (names.size())
    {
    case 1: nodes = f.route(atom, 7, {591}, 0); break;
    case 2: nodes = f.route(atom, 7, {591, 591}, 0); break;
    default: nodes = f.route(atom, 7, {591, 591, 591}, 0); break;
    }
    // Names go to the nodes by position: with DQ_CLK and DQS_CLK, nodes[0] becomes DQ_CLK and
    // nodes[1] DQS_CLK.
    std::size_t i = 0;
    for (const char* name : names)
        f.rb.set_blc_names(nodes[i++], static_cast<DEV_ELEMENT_ENUM>(1), "clk", name, 0);
}

// The clock settings of an output phase alignment (its phase-control clock aside).
void family_rules_clock_profile(CDB_ATOM_NODE* opa)
{
    // Setting 245 is left to the caller because the cases vary it. All the values here are
    // constant, so two profiles made through this helper can differ in 245 alone.
    NB::set_bool_setting(opa, 242, false);
    NB::set_bool_setting(opa, 244, true);
    NB::set_bool_setting(opa, 246, true);
    NB::set_uint_setting(opa, 141, 0);
    NB::set_uint_setting(opa, 142, 0);
    NB::set_enum_setting(opa, 99, 1);
}

}  // namespace

// Families 8 and 51: the clock line that reaches the I/O register's clock.
TEST(AsmioRegFamilyRules, ClockSelectionOfTheRegister)
{
    struct CASE
    {
        const char* what;
        std::initializer_list<const char*> lines;  // empty: the clock is unconnected
        REG_WRITES expected;
        // Text expected in the fatal assertion. When it is null the run must finish and `expected`
        // is compared; otherwise `expected` is ignored.
        const char* fatal;
    };
    // An unconnected clock gives 4, the same as CLKOUT0. The last three rows need two different
    // assertions: no known name gives an XOR of 0 and two names give 1^1 = 0, so both fail the XOR
    // check, but three names give 1^1^1 = 1 and pass it. The second assertion, which looks at the
    // other flags once DQ is found, has to stop that row.
    const CASE cases[] = {
        {"unconnected clock", {}, {{0, 4}}, nullptr},
        {"DQ clock", {"DQ_CLK"}, {{0, 1}}, nullptr},
        {"DQS clock", {"DQS_CLK"}, {{0, 0}}, nullptr},
        {"clock out", {"CLKOUT0"}, {{0, 4}}, nullptr},
        {"DQS zero-phase clock", {"DQS_0PHASE_CLK"}, {{0, 2}}, nullptr},
        {"address clock", {"ADDR_CLK"}, {{0, 5}}, nullptr},
        {"no named line", {"OTHER"}, {}, "dq^dqs^clk0^dqsoph^addr"},
        {"two lines", {"DQ_CLK", "DQS_CLK"}, {}, "dq^dqs^clk0^dqsoph^addr"},
        {"three lines", {"DQ_CLK", "DQS_CLK", "CLKOUT0"}, {}, "!dqs && !clk0 && !dqsoph && !addr"},
    };
    for (int family : {8, 51})
    {
        for (const CASE& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(family));
            REG_COMPILE f;
            CDB_ATOM_NODE* out_ff = f.ff(REG_OUT_FF);
            f.build(family, family);
            // Usage 4 satisfies the check for an output or output-enable usage, which the end of
            // this test trips with usage 56.
            f.io(0, {4});
            if (c.lines.size() != 0)
                family_rules_clock_lines(f, out_ff, c.lines);
            const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
            ASMIO_MIO_DQS_CLK_SELECTION_MUX setting(&group);
            if (c.fatal != nullptr)
                EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {out_ff}), c.fatal, "ASMIO");
            else
                EXPECT_EQ(f.run(setting, {out_ff}), c.expected);
        }
    }
    // Here the mask alone makes the run fail: the same register with an unconnected clock writes 4
    // in the table above when its usage is 4.
    REG_COMPILE f;
    CDB_ATOM_NODE* out_ff = f.ff(REG_OUT_FF);
    f.build(8, 8);
    f.io(0, {56});
    const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
    ASMIO_MIO_DQS_CLK_SELECTION_MUX setting(&group);
    EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {out_ff}),
                                "(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_OE) || "
                                "mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OE_FF) || "
                                "mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUT_FF) || "
                                "mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_OUT) )",
                                "ASMIO");
}

// The other families: the phase alignment's clock (DQS or DQ clock of its group) and its
// phase-control clock.
TEST(AsmioRegFamilyRules, ClockSelectionOfThePhaseAlignment)
{
    struct CASE
    {
        bool dqs_clock;
        bool phasectrl;
        int value;
    };
    // The value adds two choices: 0 for the DQS clock or 1 for the DQ clock, plus 2 when setting
    // 245 is off. The DQ clock without phase control thus gives 1 + 2 = 3.
    const CASE cases[] = {{true, true, 0}, {true, false, 2}, {false, true, 1}, {false, false, 3}};
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* opa = f.atom(CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT, EL_MP_DDIO_OUT);
        f.build(54, 54);
        f.io(0, {28});
        // Has to come before create_opa_clock_profile below, which records the atom's settings as
        // they are at that moment.
        NB::set_bool_setting(opa, 245, c.phasectrl);
        family_rules_clock_profile(opa);
        // Prefills conversion 52 so that index 0 becomes 3, the key under which the usage is
        // stored below. The two numbers must agree, or the search for a matching clock usage finds
        // nothing.
        f.model->m_conversion_map_cache[REG_BLOCK][52].emplace(0, 3);
        PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGNMENT_CLOCK_USAGE usage;
        // The usage is taken from the very atom that is run afterwards, so the stored profile
        // matches it. Which of the two maps it is stored in then decides between the DQS and the
        // DQ value.
        f.model->create_opa_clock_profile(opa, &usage);
        (c.dqs_clock ? f.model->m_opa_dqs_clock_usage : f.model->m_opa_dq_clock_usage)[3] = usage;
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_DQS_CLK_SELECTION_MUX setting(&group);
        EXPECT_EQ(f.run(setting, {opa}), (REG_WRITES{{0, c.value}})) << c.dqs_clock << c.phasectrl;
    }
    // Without a DQS group the index converts to -1, which the pin model does not know.
    REG_COMPILE f;
    CDB_ATOM_NODE* opa = f.atom(CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT, EL_MP_DDIO_OUT);
    f.build(54, 54);
    f.io(0, {28});
    const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
    ASMIO_MIO_DQS_CLK_SELECTION_MUX setting(&group);
    // This first run must precede the settings below: with the phase-control setting not yet made,
    // it stops at that check and does not get as far as the usage search.
    EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {opa}), "Illegal Phasectrl Clock value", "ASMIO");
    // With 245 and the rest of the profile in place, the same atom passes the first check and
    // fails in the search instead, as no usage was stored for this compile.
    NB::set_bool_setting(opa, 245, true);
    family_rules_clock_profile(opa);
    EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {opa}), "can't find match for OUTPUT_PHASE_ALIGNMENT atom clock usage",
                                "ASMIO");
}

// Checks which value the half-rate multiplexer takes from the family, the register kind, the I/O's
// usages and the atom's delay mode. All four atoms exist in each case; the mask says what the I/O
// uses and `atom` picks the one that is run.
TEST(AsmioRegFamilyRules, HalfRateSelection)
{
    struct CASE
    {
        const char* what;
        int family;
        int kind;
        std::initializer_list<int> mask;
        // 0 output phase alignment (OE), 1 output phase alignment (OUT), 2 half-rate OE DDIO, 3 the
        // output alignment that families 8 and 51 classify as the OE phase alignment
        int atom;
        int delay_mode;
        bool bypass;
        REG_WRITES expected;
        const char* fatal;
    };
    // Rule a is shown with family 14 and rule b with family 8. Rule a heeds the register kind: the
    // half-rate OE atom writes 1 for REG_OE_FF and nothing for REG_OUT_FF, while rule b writes
    // even for REG_IN_FF. The accepted delay modes differ as well: mode 0 gives 3 and mode 4 gives
    // 2 under rule a, mode 3 gives 4 under rule b. A bypassed alignment, or mode 5 on a half-rate
    // I/O, falls back to the half-rate value 1.
    const CASE cases[] = {
        {"rule a, half-rate OE", 14, REG_OE_FF, {29}, 2, 0, false, {{0, 1}}, nullptr},
        {"rule a, half-rate OE, output kind", 14, REG_OUT_FF, {29}, 2, 0, false, {}, nullptr},
        {"rule a, OE phase alignment, mode 0", 14, REG_OE_FF, {27}, 0, 0, false, {{0, 3}}, nullptr},
        {"rule a, OE phase alignment, mode 4", 14, REG_OE_FF, {27}, 0, 4, false, {{0, 2}}, nullptr},
        {"rule a, OE phase alignment, bypassed", 14, REG_OE_FF, {27, 29}, 0, 0, true, {{0, 1}}, nullptr},
        {"rule a, other atom of a phase-aligned half-rate OE", 14, REG_OE_FF, {27, 29}, 2, 0, false, {}, nullptr},
        {"rule a, mode 2", 14, REG_OE_FF, {27}, 0, 2, false, {}, "Unknown delay mode"},
        {"rule b, half rate, any kind", 8, REG_IN_FF, {29}, 2, 0, false, {{0, 1}}, nullptr},
        {"rule b, OE phase alignment, mode 3", 8, REG_IN_FF, {27}, 3, 3, false, {{0, 4}}, nullptr},
        {"rule b, OE phase alignment, mode 5 of a half-rate I/O", 8, REG_IN_FF, {27, 29}, 3, 5, false, {{0, 1}}, nullptr},
        {"rule b, mode 6", 8, REG_IN_FF, {27}, 3, 6, false, {}, "Unknown delay mode"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        REG_COMPILE f;
        // The order here is what the `atom` numbers in the table refer to, so a new atom belongs
        // at the end.
        CDB_ATOM_NODE* atoms[] = {f.atom(CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT, EL_MP_DDIO_OE),
                                  f.atom(CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT, EL_MP_DDIO_OUT),
                                  f.atom(CDB_ATOM_KIND_DDIO_OUT, EL_DDIO_OUT, 441),
                                  f.atom(CDB_ATOM_KIND_OUTPUT_ALIGNMENT, EL_MP_DDIO_OE)};
        f.build(c.family, c.family);
        f.io(0, c.mask);
        // Settings go on all the atoms alike, which keeps the table free of rules about which atom
        // owns a mode; the run sees just the chosen one.
        for (CDB_ATOM_NODE* a : atoms)
        {
            NB::set_enum_setting(a, 96, c.delay_mode);
            NB::set_bool_setting(a, 282, c.bypass);
        }
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_HALF_RATE_SELECTION_MUX setting(&group, reg_kind(c.kind));
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {atoms[c.atom]}), c.fatal, "ASMIO");
        else
            EXPECT_EQ(f.run(setting, {atoms[c.atom]}), c.expected);
    }
}

// Checks when the clock enable is replaced by a tie-off, for an enable that is absent, tied or
// driven.
TEST(AsmioRegFamilyRules, ClockEnableTieOff)
{
    struct CASE
    {
        const char* what;
        int family;
        int group_type;
        int clock_enable;  // 0 absent, 1 VCC, 2 driven
        bool floats_high;
        REG_WRITES expected;
        // Marks the row whose group type is unknown to the setting. That is no fatal error: the
        // run goes on, writes nothing and leaves a report.
        bool reported;
    };
    // An absent enable gives 1 under both rules. A tied one gives 0 under rule a and in family 51
    // even if the port floats high, but in family 8 it follows the float: high gives 1, low gives
    // 0. Group type 276 is passed over in silence, whereas 600 is reported.
    const CASE cases[] = {
        {"rule a, absent", 14, 1, 0, false, {{0, 1}}, false},
        {"rule a, tied", 14, 1, 1, true, {{0, 0}}, false},
        {"rule a, driven", 14, 1, 2, false, {{0, 0}}, false},
        {"rule b, family 8, tied high floating high", 8, 509, 1, true, {{0, 1}}, false},
        {"rule b, family 8, tied high floating low", 8, 509, 1, false, {{0, 0}}, false},
        {"rule b, family 51, tied", 51, 509, 1, true, {{0, 0}}, false},
        {"rule b, family 51, absent", 51, 509, 0, false, {{0, 1}}, false},
        {"rule b, OE group", 8, 276, 0, false, {}, false},
        {"rule b, other group", 8, 600, 0, false, {}, true},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        REG_COMPILE f;
        CDB_ATOM_NODE* out_ff = f.ff(REG_OUT_FF);
        f.build(c.family, c.family);
        f.io(0, {4});
        NB::set_floats_high(out_ff, reg_in(8), c.floats_high);
        // Value 0 matches neither branch and leaves port 8 unconnected, which is the absent case.
        if (c.clock_enable == 1)
            REG_COMPILE::tie(out_ff, 8, true);
        else if (c.clock_enable == 2)
            f.drive(out_ff, 8);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(c.group_type);
        ASMIO_MIO_SET_CE_TO_TIE_OFF setting(&group, reg_kind(REG_OUT_FF));
        EXPECT_EQ(f.run(setting, {out_ff}), c.expected);
        // Compared in each case and not just the reported one, so a stray report fails a row that
        // expects none.
        EXPECT_EQ(REG_COMPILE::reports(),
                  c.reported ? std::vector<std::string>{"unknown archtype in ASMIO_MIO_SET_CE_TO_TIE_OFF::process_atom_w5"}
                             : std::vector<std::string>{});
    }
}
