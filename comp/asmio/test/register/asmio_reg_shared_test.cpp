/*
 * Tests the helpers shared by the register settings: assertions on the usage mask, matching an
 * atom to a register, and reading inversion, LAB line, clock line and reset kind from netlist and
 * routing. The helpers that read a value return whether there is one to write and hand it out
 * through a reference, so the tests look at the value only after a true result. Most helpers are
 * called directly on atoms, whereas the clock-inversion helper runs inside a phase through
 * REG_SHARED_PROBE. As elsewhere in these tests, atoms are created before build, and routing and
 * port states follow it.
 */
#include "asmio_reg_test_fixture.h"

using namespace asmio_reg;
using namespace asmio_reg_test;

namespace
{

// The source file that a failing assert_absent has to name, as the first check of the assertion
// texts demands.
constexpr const char* REG_SHARED_SOURCE = "comp/asmio/register/asmio_reg_shared.cpp";

MASK reg_shared_mask(std::initializer_list<int> usages)
{
    MASK mask;
    for (int usage : usages)
        mask.set(reg_usage(usage));
    return mask;
}

// A table of LAB-line outcomes: 191 writes, 431 is skipped, 500 reported, others fatal.
RE_OUTCOME reg_shared_table(int re_type)
{
    switch (re_type)
    {
    case 191: return RE_OUTCOME::WRITE;
    case 431: return RE_OUTCOME::SKIP;
    case 500: return RE_OUTCOME::ILLEGAL_NON_FATAL;
    // A type without a case of its own ends up here. The illegal and boundary rows below rely on
    // this for 220 and 448, so giving either a case of its own would change what they test.
    default: return RE_OUTCOME::ILLEGAL_FATAL;
    }
}

// Asks the clock-inversion helper about each atom of a phase.
struct REG_SHARED_PROBE : ASM_MODEL
{
    // Borrowed from the test, which must set it before run and keep it alive until run returns.
    ASM_ARCH_GROUP* object = nullptr;
    // Passed to the helper, which may replace it: it starts as port 7 and is 3206 after a query
    // for group type 2567.
    DB_INPUT_PORT_TYPE port = reg_in(7);
    bool result = false;
    int query_atom() override { return 1; }
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS&) override
    {
        // The result is overwritten by each atom processed, so a probe is meant to ask about a
        // single one.
        result = asmio_w5_clk_invert_applies(object, atom, port);
    }
    void run(CDB_ATOM_NODE* atom)
    {
        ASM_PHASE_RUNNER runner;
        runner.add_model(this);
        // The atom is placed at index 0 of REG_BLOCK because the tests set the mask with io(0,
        // ...); at another index the helper would not meet that mask.
        runner.add_atom(atom, ASM_ATOM_PLACEMENT().at(REG_BLOCK, 0));
        ASMDB_SETTING_STREAMS streams;
        runner.run(streams);
    }
};

}  // namespace

TEST(AsmioRegShared, AssertionTextsAreTheQualifiedKindNames)
{
    // Both usages are present, so either absence check below has to fail. The two checks differ in
    // their text: the bare one has no parentheses around the mask test.
    const MASK mask = reg_shared_mask({6, 7});
    EXPECT_FATAL_INTERNAL_ERROR_IN(assert_absent(mask, reg_usage(7)),
                                   "!(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_OE))", "ASMIO", REG_SHARED_SOURCE);
    EXPECT_FATAL_INTERNAL_ERROR(assert_absent_bare(mask, reg_usage(6)), "!mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OE_FF)",
                                "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(assert_half_rate_lo_companion(reg_shared_mask({33})),
                                "(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_OUT)) || "
                                "(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OUT)) || "
                                "(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OUT_LO))",
                                "ASMIO");
    // Usage 54 is the low phase alignment output. It does not count as a companion of the high
    // half, so the assertion still fires, although the same usage satisfies the low half further
    // down.
    EXPECT_FATAL_INTERNAL_ERROR(assert_half_rate_hi_companion(reg_shared_mask({34, 54})),
                                "(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_OUT)) || "
                                "(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUT_FF)) || "
                                "(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OUT)) || "
                                "(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OUT_HI))",
                                "ASMIO");
    // What is there passes.
    assert_absent(mask, reg_usage(8));
    // Each half is given a companion that only its own list accepts: 54 for the low half and the
    // output register, 4, for the high half.
    assert_half_rate_lo_companion(reg_shared_mask({33, 54}));
    assert_half_rate_hi_companion(reg_shared_mask({34, 4}));
    EXPECT_EQ(usage_name(reg_usage(55)), "ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUTPUT_PHASE_ALIGN_OUT_HI");
}

// A match takes both the usage in the mask and an atom of the right kind at the right place. The
// failing cases mostly take away one of these at a time, and the fatal ones add a second register
// that may not share the path.
TEST(AsmioRegShared, RegisterMatchesNeedMaskAtomAndLocation)
{
    REG_COMPILE f;
    CDB_ATOM_NODE* out_ff = f.ff(REG_OUT_FF);
    CDB_ATOM_NODE* ddio_out = f.atom(CDB_ATOM_KIND_DDIO_OUT, EL_MP_DDIO_OUT);
    CDB_ATOM_NODE* ddio_out_elsewhere = f.atom(CDB_ATOM_KIND_DDIO_OUT, EL_DDIO_OUT, 439);
    CDB_ATOM_NODE* opa_oe = f.atom(CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT, EL_MP_DDIO_OE);
    CDB_ATOM_NODE* ipa_hi = f.atom(CDB_ATOM_KIND_INPUT_PHASE_ALIGNMENT, 640, 447);
    CDB_ATOM_NODE* resync = f.ff(REG_RESYNC_FF);
    f.build(14);

    EXPECT_TRUE(matches_ff(reg_shared_mask({4}), out_ff, reg_kind(REG_OUT_FF)));
    EXPECT_FALSE(matches_ff(reg_shared_mask({5}), out_ff, reg_kind(REG_OUT_FF)));  // kind missing
    EXPECT_FALSE(matches_ff(reg_shared_mask({6}), out_ff, reg_kind(REG_OE_FF)));   // other mode
    // The output register and the DDIO output exclude each other by default, and matches_ddio_out
    // below asserts the same from its side. Passing false as the last argument drops the check,
    // after which usages 4 and 8 may stand together.
    EXPECT_FATAL_INTERNAL_ERROR(matches_ff(reg_shared_mask({4, 8}), out_ff, reg_kind(REG_OUT_FF)),
                                "!(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_OUT))", "ASMIO");
    EXPECT_TRUE(matches_ff(reg_shared_mask({4, 8}), out_ff, reg_kind(REG_OUT_FF), false));

    EXPECT_TRUE(matches_ddio_out(reg_shared_mask({8}), ddio_out));
    // Kind and mask are right here and only the location differs. The next call, with its two
    // extra arguments, accepts the very same atom, so the comparison of locations can be switched
    // off.
    EXPECT_FALSE(matches_ddio_out(reg_shared_mask({8}), ddio_out_elsewhere));
    EXPECT_TRUE(matches_ddio_out(reg_shared_mask({8}), ddio_out_elsewhere, true, false));
    EXPECT_FATAL_INTERNAL_ERROR(matches_ddio_out(reg_shared_mask({8, 4}), ddio_out),
                                "!(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_OUT_FF))", "ASMIO");
    EXPECT_TRUE(matches_opa_oe(reg_shared_mask({27}), opa_oe));
    // Output and output-enable phase alignments are atoms of one kind and are told apart by
    // location. That is why the atom fails here even though the mask does hold usage 28.
    EXPECT_FALSE(matches_opa_out(reg_shared_mask({28}), opa_oe));
    EXPECT_TRUE(matches_ipa(reg_shared_mask({32}), ipa_hi, true));
    // The mask names both halves, 31 and 32, so only the atom's location can make this fail: it is
    // the high half, and false asks for the other one.
    EXPECT_FALSE(matches_ipa(reg_shared_mask({31, 32}), ipa_hi, false));
    EXPECT_TRUE(matches_resync_ff(reg_shared_mask({44}), resync));
    EXPECT_FALSE(matches_resync_ff(reg_shared_mask({5}), resync));
}

TEST(AsmioRegShared, PortInversion)
{
    struct CASE
    {
        const char* what;
        int state;  // 0 unconnected, 1 VCC, 2 GND, 3 driven, 4 driven inverted, 5 absent
        bool floats_high;
        bool writes;
        int value;
    };
    // A tied port writes 1 when its constant level differs from the level it floats to: VCC on a
    // port that floats high gives 0, VCC on one that floats low gives 1, and GND gives the
    // reverse. A driven port writes its own inversion. An unconnected or absent port writes
    // nothing.
    const CASE cases[] = {
        {"VCC, floats high", 1, true, true, 0},  {"VCC, floats low", 1, false, true, 1},
        {"GND, floats high", 2, true, true, 1},  {"GND, floats low", 2, false, true, 0},
        {"driven", 3, true, true, 0},            {"driven inverted", 4, false, true, 1},
        {"unconnected", 0, false, false, 0},     {"absent", 5, false, false, 0},
    };
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* a = f.ff(REG_OUT_FF);
        f.build(14);
        NB::set_floats_high(a, reg_in(8), c.floats_high);
        // Unconnected means that the port exists without a signal. State 5 matches none of the
        // branches, so the port is never created, and the helper has to cope with both.
        if (c.state == 0)
            NB::add_iterm(a, reg_in(8));
        else if (c.state == 1 || c.state == 2)
            REG_COMPILE::tie(a, 8, c.state == 1);
        else if (c.state == 3 || c.state == 4)
            f.drive(a, 8, c.state == 4);
        int value = -1;
        EXPECT_EQ(port_inversion(a, reg_in(8), 0, value), c.writes) << c.what;
        // If nothing is written, the expected value is compared with itself, so the helper's
        // output is examined only where it counts.
        EXPECT_EQ(c.writes ? value : c.value, c.value) << c.what;
    }
}

TEST(AsmioRegShared, LabLineByRoutingType)
{
    struct CASE
    {
        const char* what;
        std::initializer_list<int> types;  // farthest first
        bool look_through;
        bool writes;
        const char* fatal;
        bool reported;
    };
    // The last type in a list is the node next to the port. In 191, 77 the helper passes over 77
    // only because that node is marked as a pass-through; the table would call it fatal. Type 448
    // is stepped over when look_through is set, but what lies behind it must then be acceptable:
    // 191 writes, while 14 stops with a message of its own.
    const CASE cases[] = {
        {"line", {191}, false, true, nullptr, false},
        {"line behind pass-through", {191, 77}, false, true, nullptr, false},
        {"skipped", {431}, false, false, nullptr, false},
        {"reported", {500}, false, false, nullptr, true},
        {"illegal", {220}, false, false, "Illegal RE type", false},
        {"boundary, looked through", {191, 448}, true, true, nullptr, false},
        {"boundary, not looked through", {191, 448}, false, false, "Illegal RE type", false},
        {"boundary behind something else", {14, 448}, true, false, "Illegal source", false},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        REG_COMPILE f;
        CDB_ATOM_NODE* a = f.ff(REG_OUT_FF);
        f.build(14);
        // The last argument, 6, is the value that a written line is expected to give back.
        const std::vector<CDB_RE_NODE*> nodes = f.route(a, 20, c.types, 6);
        if (std::string(c.what) == "line behind pass-through")
            f.rb.set_pass_through(nodes[1]);
        int value = -1;
        if (c.fatal != nullptr)
        {
            EXPECT_FATAL_INTERNAL_ERROR(lab_line_value(a, reg_in(20), 0, reg_shared_table, value, c.look_through), c.fatal,
                                        "ASMIO");
            // A run that stopped has no value to compare, so the remaining checks are left out for
            // it.
            continue;
        }
        EXPECT_EQ(lab_line_value(a, reg_in(20), 0, reg_shared_table, value, c.look_through), c.writes);
        EXPECT_EQ(c.writes ? value : 6, 6);
        EXPECT_EQ(REG_COMPILE::reports(), c.reported ? std::vector<std::string>{"Illegal RE type"} : std::vector<std::string>{});
    }
    // A tied or unconnected port traces nothing and fails nothing.
    REG_COMPILE f;
    CDB_ATOM_NODE* a = f.ff(REG_OUT_FF);
    f.build(14);
    // Three ways of having no line to trace: port 20 is tied, port 7 exists without a signal and
    // port 8 was never added. The helper must return false for the three of them without reaching
    // the table.
    REG_COMPILE::tie(a, 20, true);
    NB::add_iterm(a, reg_in(7));
    int value = -1;
    EXPECT_FALSE(lab_line_value(a, reg_in(20), 0, reg_shared_table, value));
    EXPECT_FALSE(lab_line_value(a, reg_in(7), 0, reg_shared_table, value));
    EXPECT_FALSE(lab_line_value(a, reg_in(8), 0, reg_shared_table, value));
}

TEST(AsmioRegShared, ClockLineByRoutingType)
{
    struct CASE
    {
        int type;
        int value;  // -1: fatal
    };
    // The routes are built with the same last argument, 3, so the differences between 0, 4 and 7
    // come from the routing type. Type 14 is not in the list handed to the helper and therefore
    // has to stop the run.
    const CASE cases[] = {{191, 0}, {220, 4}, {226, 4}, {810, 7}, {14, -1}};
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* a = f.ff(REG_IN_FF);
        f.build(14);
        f.route(a, 7, {c.type}, 3);
        int value = -1;
        if (c.value == -1)
            EXPECT_FATAL_INTERNAL_ERROR(clock_line_value(a, reg_in(7), {191, 220, 226, 810}, value), "Illegal RE type",
                                        "ASMIO");
        else
        {
            EXPECT_TRUE(clock_line_value(a, reg_in(7), {191, 220, 226, 810}, value)) << c.type;
            EXPECT_EQ(value, c.value) << c.type;
        }
    }
    REG_COMPILE f;
    CDB_ATOM_NODE* a = f.ff(REG_IN_FF);
    f.build(14);
    REG_COMPILE::tie(a, 7, false);
    int value = -1;
    // A tied clock has no line and simply gives false. The driven port that follows is different:
    // it has a source but no routing, which counts as an error and not as an absent clock.
    EXPECT_FALSE(clock_line_value(a, reg_in(7), {191}, value));
    f.drive(a, 8);  // driven, but not routed
    EXPECT_FATAL_INTERNAL_ERROR(clock_line_value(a, reg_in(8), {191}, value), "clk_source != NULL", "ASMIO");
}

TEST(AsmioRegShared, ResetIsSynchronous)
{
    struct CASE
    {
        const char* what;
        int atom;  // 0 OE register, 1 DDIO input, 2 output phase alignment, 3 output buffer
        std::initializer_list<int> mask;
        std::initializer_list<int> connected;
        int mode;  // -1: none
        int result;  // -1: fatal
        const char* fatal;
    };
    // For a register, ports 30 and 33 decide: neither gives 0, one gives 1 and both are illegal.
    // For the DDIO input, an open port 74 already gives 1 without a mode; once connected, the mode
    // decides, 0 or 1, and a missing mode is fatal. The output buffer gives 1 even with port 74
    // driven.
    const CASE cases[] = {
        {"register, neither clear", 0, {6}, {}, -1, 0, nullptr},
        {"register, port 30", 0, {6}, {30}, -1, 1, nullptr},
        {"register, port 33", 0, {6}, {33}, -1, 1, nullptr},
        {"register, both", 0, {6}, {30, 33}, -1, -1, "Illegal synchronous reset state"},
        {"register and OE DDIO", 0, {6, 7}, {}, -1, -1, "!(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_OE))"},
        {"DDIO, port 74 unconnected", 1, {9}, {}, -1, 1, nullptr},
        {"DDIO, asynchronous", 1, {9}, {74}, 0, 0, nullptr},
        {"DDIO, synchronous", 1, {9}, {74}, 1, 1, nullptr},
        {"DDIO, no mode", 1, {9}, {74}, -1, -1, "Illegal reset state"},
        {"phase alignment, asynchronous", 2, {28}, {74}, 0, 0, nullptr},
        {"anything else", 3, {2}, {74}, -1, 1, nullptr},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        REG_COMPILE f;
        CDB_ATOM_NODE* atoms[] = {f.ff(REG_OE_FF), f.atom(CDB_ATOM_KIND_DDIO_IN, EL_MP_DDIO_IN),
                                  f.atom(CDB_ATOM_KIND_OUTPUT_PHASE_ALIGNMENT, EL_MP_DDIO_OUT), f.obuf()};
        f.build(14);
        f.io(0, c.mask);
        CDB_ATOM_NODE* a = atoms[c.atom];
        for (int p : c.connected)
            f.drive(a, p);
        // The mode is kept in setting 90 for the DDIO input and in setting 92 for the phase
        // alignment. With mode -1 neither is set, which is how the row without a mode reaches its
        // fatal error.
        if (c.mode != -1)
            NB::set_enum_setting(a, c.atom == 1 ? 90 : 92, c.mode);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASM_ARCH_GROUP object(&group);
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(asmio_reg_reset_is_synchronous(&object, a, 0), c.fatal, "ASMIO");
        else
            EXPECT_EQ(asmio_reg_reset_is_synchronous(&object, a, 0), c.result == 1);
    }
}

// The clock-inversion helpers of the input register: the register match, then the named line
// on the clock's routing when the clock is driven.
TEST(AsmioRegShared, W5ClockInversionApplies)
{
    struct CASE
    {
        const char* what;
        int group_type;
        std::initializer_list<int> mask;
        bool read_fifo_atom;
        const char* line;  // on the clock's routing; nullptr: the clock is unconnected
        bool applies;
        int port_after;
    };
    // Group type 2560 accepts CLKIN0, while 2561 refuses that line but accepts DQSCLK. With no
    // clock connected the register match alone is enough. Type 2567 asks for usage 40 and moves
    // the port to 3206 even when the answer is false, so a caller may not assume that a refusal
    // leaves the port as it was.
    const CASE cases[] = {
        {"input register, clock unconnected", 2560, {5}, false, nullptr, true, 7},
        {"input register, its line", 2560, {5}, false, "CLKIN0", true, 7},
        {"input register, another line", 2561, {5}, false, "CLKIN0", false, 7},
        {"DQS clock line", 2561, {5}, false, "DQSCLK", true, 7},
        {"read FIFO missing", 2567, {5}, false, nullptr, false, 3206},
        {"read FIFO", 2567, {40}, true, nullptr, true, 3206},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        REG_COMPILE f;
        CDB_ATOM_NODE* in_ff = f.ff(REG_IN_FF);
        f.build(14);
        // The kind is added to the same atom, so the row passes a register that also counts as a
        // read FIFO.
        if (c.read_fifo_atom)
            NB::add_kind(in_ff, CDB_ATOM_KIND_READ_FIFO);
        f.io(0, c.mask);
        // The line name sits on the first routing node of port 7. Without a name no route is made
        // at all, and the clock stays unconnected.
        if (c.line != nullptr)
        {
            f.rb.set_blc_names(f.route(in_ff, 7, {591}, 0).front(), static_cast<DEV_ELEMENT_ENUM>(1), "clk", c.line, 0);
        }
        const ASMDB_ARCH_GROUP_BASE group = reg_group(c.group_type);
        ASM_ARCH_GROUP object(&group);
        REG_SHARED_PROBE probe;
        probe.object = &object;
        probe.run(in_ff);
        EXPECT_EQ(probe.result, c.applies);
        EXPECT_EQ(probe.port, c.port_after);
    }
    // Mask and atom would match an input register, so the stop comes from the group type, 2570,
    // for which the helper has no case.
    REG_COMPILE f;
    CDB_ATOM_NODE* in_ff = f.ff(REG_IN_FF);
    f.build(14);
    f.io(0, {5});
    const ASMDB_ARCH_GROUP_BASE group = reg_group(2570);
    ASM_ARCH_GROUP object(&group);
    REG_SHARED_PROBE probe;
    probe.object = &object;
    EXPECT_FATAL_INTERNAL_ERROR(probe.run(in_ff), "unknown arch type for ASMIO_MIO_W5_CLK_INVERT", "ASMIO");
}
