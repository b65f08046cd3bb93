/*
 * Each test wires a small compile by hand and compares the (index, value) pairs that one LAB line
 * setting writes with the expected list. The REG_COMPILE fixture makes the atoms first, then
 * builds, places them in an I/O by usage mask and routes a port through given routing types to a
 * numbered line. A group from reg_group goes to the setting under test, and run feeds it the
 * atoms. The line number given to route comes back as the written value, so distinct numbers show
 * which port was traced.
 */
#include "asmio_reg_test_fixture.h"

#include <functional>

using namespace asmio_reg_test;

namespace
{

// One class with an atom it traces: the group, the setting, the atom and its traced port.
struct LABLINE_SUBJECT
{
    const char* name;
    int group_type;
    // Builds the setting late, because each case has its own group. The lambdas pass the group's
    // address on, so the group must outlive the returned setting.
    std::function<std::unique_ptr<ASM_ARCH_GROUP>(const ASMDB_ARCH_GROUP_BASE&)> make;
    int reg;     // the register atom
    int port;    // the port it traces
    int usage;   // the I/O's mask
};

// The order is part of the test data: the outcome columns below are matched to these rows by
// position. A row added or moved here needs the same change in each outcome list.
const LABLINE_SUBJECT labline_subjects[] = {
    {"clear", 1, [](const ASMDB_ARCH_GROUP_BASE& g) { return std::make_unique<ASMIO_MIO_LABLINE_TO_CLR>(&g); },
     REG_OUT_FF, 1, 4},
    {"synchronous clear", 1,
     [](const ASMDB_ARCH_GROUP_BASE& g) { return std::make_unique<ASMIO_MIO_LABLINE_TO_SCLR>(&g); }, REG_OUT_FF, 30, 4},
    {"output enable", 259, [](const ASMDB_ARCH_GROUP_BASE& g) { return std::make_unique<ASMIO_MIO_LABLINE_TO_OE>(&g); },
     REG_OE_FF, 20, 6},
    {"input clock", 258, [](const ASMDB_ARCH_GROUP_BASE& g) { return std::make_unique<ASMIO_MIO_LABLINE_TO_INPUT>(&g); },
     REG_IN_FF, 7, 5},
    {"output clock", 262,
     [](const ASMDB_ARCH_GROUP_BASE& g) { return std::make_unique<ASMIO_MIO_LABLINE_TO_OUTPUT>(&g); }, REG_OUT_FF, 7, 4},
    {"output data", 1, [](const ASMDB_ARCH_GROUP_BASE& g) { return std::make_unique<ASMIO_MIO_LABLINE_TO_DATA>(&g); },
     REG_OUT_FF, 20, 4},
};

// What one run must show. LL_WRITES expects the single pair {0, 5}. LL_NOTHING and LL_REPORTED
// both expect no writes and differ only in whether the message is in reports(). LL_FATAL expects
// an internal error instead of a result.
enum LABLINE_OUTCOME
{
    LL_WRITES,
    LL_NOTHING,
    LL_FATAL,
    LL_REPORTED
};

}  // namespace

// Crosses each routing type with each subject, since the same type can be a line for one class,
// ignored by another and an error for a third. Type 2030, for example, is fatal for the two
// clears, ignored by output enable and output data, and reported by the two clocks.
TEST(AsmioRegLabLine, OutcomeByRoutingType)
{
    struct CASE
    {
        int type;
        LABLINE_OUTCOME outcome[6];  // per subject, in the order of labline_subjects
    };
    const CASE cases[] = {
        {191, {LL_WRITES, LL_WRITES, LL_WRITES, LL_WRITES, LL_WRITES, LL_WRITES}},
        {14, {LL_WRITES, LL_WRITES, LL_WRITES, LL_WRITES, LL_WRITES, LL_REPORTED}},
        {431, {LL_NOTHING, LL_NOTHING, LL_NOTHING, LL_NOTHING, LL_NOTHING, LL_NOTHING}},
        {2030, {LL_FATAL, LL_FATAL, LL_NOTHING, LL_REPORTED, LL_REPORTED, LL_NOTHING}},
        {220, {LL_FATAL, LL_FATAL, LL_FATAL, LL_NOTHING, LL_NOTHING, LL_REPORTED}},
        {314, {LL_FATAL, LL_FATAL, LL_FATAL, LL_NOTHING, LL_REPORTED, LL_REPORTED}},
        {1999, {LL_FATAL, LL_FATAL, LL_FATAL, LL_REPORTED, LL_REPORTED, LL_NOTHING}},
    };
    for (const CASE& c : cases)
    {
        for (std::size_t s = 0; s < std::size(labline_subjects); ++s)
        {
            const LABLINE_SUBJECT& subject = labline_subjects[s];
            SCOPED_TRACE(std::string(subject.name) + " " + std::to_string(c.type));
            // A new fixture for each pair keeps the atoms and routes of one case out of the next.
            REG_COMPILE f;
            CDB_ATOM_NODE* reg = f.ff(subject.reg);
            CDB_ATOM_NODE* pad = f.pad();
            f.build(45, 45);
            f.io(0, {subject.usage}, pad);
            // Set for all subjects, though it matters to the data class: DataOfOutputBuffer shows
            // that true suppresses the write for an output buffer and that leaving it unset is
            // fatal there.
            NB::set_bool_setting(pad, 20, false);
            f.route(reg, subject.port, {c.type}, 5);
            const ASMDB_ARCH_GROUP_BASE group = reg_group(subject.group_type);
            std::unique_ptr<ASM_ARCH_GROUP> setting = subject.make(group);
            const LABLINE_OUTCOME expected = c.outcome[s];
            if (expected == LL_FATAL)
            {
                EXPECT_FATAL_INTERNAL_ERROR(f.run(*setting, {reg}), "Illegal RE type", "ASMIO");
                // A fatal run returns no writes to compare, so the checks below are skipped.
                continue;
            }
            const REG_WRITES writes = expected == LL_WRITES ? REG_WRITES{{0, 5}} : REG_WRITES{};
            EXPECT_EQ(f.run(*setting, {reg}), writes);
            // Checked for the writing and silent outcomes too, where the list must be empty.
            // Without this, LL_NOTHING and LL_REPORTED would look the same.
            EXPECT_EQ(REG_COMPILE::reports(),
                      expected == LL_REPORTED ? std::vector<std::string>{"Illegal RE type"} : std::vector<std::string>{});
        }
    }
}

// The output data of an output buffer is traced unless the pad is the negative pin; a block
// boundary is looked through to the line behind it.
TEST(AsmioRegLabLine, DataOfOutputBuffer)
{
    for (bool neg_pin : {false, true})
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* obuf = f.obuf();
        CDB_ATOM_NODE* pad = f.pad();
        f.build(47, 47);
        f.io(0, {2}, pad);
        NB::set_bool_setting(pad, 20, neg_pin);
        f.route(obuf, 9, {191, 448}, 11);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_LABLINE_TO_DATA setting(&group);
        const REG_WRITES writes = neg_pin ? REG_WRITES{} : REG_WRITES{{0, 11}};
        EXPECT_EQ(f.run(setting, {obuf}), writes) << neg_pin;
    }
    // Same setup, but the pad never gets setting 20. The run must stop with an error rather than
    // take a default, and it does so with no route present.
    REG_COMPILE f;
    CDB_ATOM_NODE* obuf = f.obuf();
    CDB_ATOM_NODE* pad = f.pad();
    f.build(47, 47);
    f.io(0, {2}, pad);
    const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
    ASMIO_MIO_LABLINE_TO_DATA setting(&group);
    EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {obuf}), "Illegal neg pin setting", "ASMIO");
}

// The DDIO output's data ports by index: 0 takes 550, 1 takes 551, 2 and 3 nothing.
TEST(AsmioRegLabLine, DataOfDdioOutputByIndex)
{
    struct CASE
    {
        int index;
        REG_WRITES expected;
    };
    // Both ports are routed in each case, so the empty results for 2 and 3 come from the index and
    // not from a missing route.
    const CASE cases[] = {{0, {{0, 1}}}, {1, {{0, 2}}}, {2, {}}, {3, {}}};
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* ddio = f.atom(CDB_ATOM_KIND_DDIO_OUT, EL_MP_DDIO_OUT);
        CDB_ATOM_NODE* pad = f.pad();
        f.build(14, 14);
        f.io(0, {8}, pad);
        NB::set_bool_setting(pad, 20, false);
        f.route(ddio, 550, {191}, 1);
        f.route(ddio, 551, {191}, 2);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1, c.index);
        ASMIO_MIO_LABLINE_TO_DATA setting(&group);
        EXPECT_EQ(f.run(setting, {ddio}), c.expected) << c.index;
    }
}

// The second clock that a DDIO output used is the clock again for the next atom.
TEST(AsmioRegLabLine, OutputClockPortIsResetForTheNextAtom)
{
    REG_COMPILE f;
    CDB_ATOM_NODE* ddio = f.atom(CDB_ATOM_KIND_DDIO_OUT, EL_MP_DDIO_OUT);
    CDB_ATOM_NODE* oe_ff = f.ff(REG_OE_FF);
    f.build(55, 55);
    f.io(0, {8, 6});
    // Four different lines identify the port used by each atom. The DDIO output must give 2, from
    // port 581, and the register 3, from port 7. A port left over from the first atom would give 4
    // instead.
    f.route(ddio, 7, {191}, 1);
    f.route(ddio, 581, {191}, 2);
    f.route(oe_ff, 7, {191}, 3);
    f.route(oe_ff, 581, {191}, 4);
    const ASMDB_ARCH_GROUP_BASE group = reg_group(262);
    ASMIO_MIO_LABLINE_TO_OUTPUT setting(&group);
    EXPECT_EQ(f.run(setting, {ddio, oe_ff}), (REG_WRITES{{0, 2}, {0, 3}}));
    EXPECT_EQ(ASMIO_REG_TEST_ACCESS::lab_port(setting), 7);
}

// A half-rate high output switches to the second clock for the phase alignment behind it; a
// half-rate low one does not.
TEST(AsmioRegLabLine, OutputClockOfPhaseAlignmentBehindHalfRate)
{
    for (int half_rate : {33, 34})
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* opa = f.atom(CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT, EL_MP_DDIO_OUT);
        f.build(54, 54);
        f.io(0, {half_rate, 28});
        f.route(opa, 7, {191}, 1);
        f.route(opa, 581, {191}, 2);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(262, -1);
        ASMIO_MIO_LABLINE_TO_OUTPUT setting(&group);
        EXPECT_EQ(f.run(setting, {opa}), (REG_WRITES{{0, half_rate == 34 ? 2 : 1}})) << half_rate;
    }
}

// The synchronous-clear class writes the I/O clock divider's line at the divider's I/O, even
// for an atom outside the group's block.
TEST(AsmioRegLabLine, SynchronousClearOfTheClockDivider)
{
    for (long divider_index : {-1L, 2L})
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* divider = f.pad();
        // The same atom is both pad and clock divider, so it can be registered with device_pad and
        // still be found as a divider.
        NB::add_kind(divider, CDB_ATOM_KIND_IO_CLOCK_DIVIDER);
        f.c.gid_map(REG_BLOCK, {static_cast<std::uint32_t>(divider->get_location_index())});
        f.device_pad(divider);
        f.build(14, 14);
        f.route(divider, 74, {14}, 6);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_LABLINE_TO_SCLR setting(&group);
        const REG_WRITES writes = divider_index == -1 ? REG_WRITES{} : REG_WRITES{{0, 6}};
        EXPECT_EQ(f.run(setting, {divider}, -1, divider_index), writes);
    }
}

// The divider's line is written at the divider's own index, here {3, 2}, after two checks: the
// route must end in an accepted type, and the line must be below the number of lines per I/O.
TEST(AsmioRegLabLine, PhaseInvertControlOfTheClockDivider)
{
    struct CASE
    {
        const char* what;
        long divider_index;
        std::initializer_list<int> types;
        int line;
        REG_WRITES expected;
        // Text expected in the internal error, or null when the run should finish and its writes
        // are compared.
        const char* fatal;
    };
    // The second case repeats the first route without a divider, so only the index explains the
    // empty result. The last one uses type 14, which the clear settings accept as a line but this
    // class rejects.
    const CASE cases[] = {
        {"two hops to a line", 3, {191, 448}, 2, {{3, 2}}, nullptr},
        {"no divider", -1, {191, 448}, 2, {}, nullptr},
        {"line beyond the I/O's lines", 3, {191, 448}, 4, {}, "line_index < s_ddb_proxy->get_num_pia_lines_per_io()"},
        {"no line", 3, {14, 448}, 2, {}, "Illegal RE type"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        REG_COMPILE f;
        CDB_ATOM_NODE* divider = f.atom(CDB_ATOM_KIND_IO_CLOCK_DIVIDER, 1);
        f.build(14, 14);
        f.route(divider, 574, c.types, c.line);
        const ASM_DDB_PROXY proxy(nullptr, false, 4);
        ASM_MODEL::s_ddb_proxy = &proxy;
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_AT_CLKDIV_PIA_TO_PHASEINVERTCTRL setting(&group);
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {divider}, -1, c.divider_index), c.fatal, "ASMIO");
        else
            EXPECT_EQ(f.run(setting, {divider}, -1, c.divider_index), c.expected);
    }
}
