/*
 * Builds small netlists with hand-made clock routing, runs one FIFO setting class at a time over a
 * chosen atom, and compares the settings it yields or the internal error it stops with. Each test
 * first adds its atoms, flags and connections, then calls build_51, and only then wraps an
 * arch_group in a setting and runs it. The group type passed to arch_group selects the rule in the
 * inversion class, while the placement decides whether the atom belongs to a DQS group at all. An
 * empty result means nothing was written, which is distinct from writing 0.
 */
#include "asmio_dqs_test_fixture.h"

#include "asmio_fifo.h"

namespace
{

constexpr const char* FIFO_SOURCE = "comp/asmio/dqs/asmio_fifo.cpp";

// A routing element on the way into a clock input: its type and line name.
struct FIFO_ELEMENT
{
    int type;
    const char* line_name;
};

// Drives input `port` of `atom` from `source` through the elements, farthest first.
CDB_ATOM_ITERM* route(CDB_TEST_RE_NETLIST_BUILDER& rb, CDB_ATOM_NODE* source, CDB_ATOM_NODE* atom, int port,
                      std::initializer_list<FIFO_ELEMENT> elements)
{
    // Static, so ids keep rising over all calls and two routes in the same builder never share a
    // node id.
    static unsigned next_gid = 100;
    NB::connect(source, port_out(1), atom, port_in(port));
    CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(port_in(port));
    CDB_RE_OBJECT* previous = nullptr;
    for (const FIFO_ELEMENT& e : elements)
    {
        CDB_RE_NODE* node = rb.add_node(next_gid++, static_cast<CDB_RE_TYPE>(e.type));
        rb.set_blc_names(node, DEV_ELEMENT_FF, "element", e.line_name, 0);
        // The farthest element gets no routing input; the source is tied to the atom only through
        // the netlist connection above.
        if (previous != nullptr)
            rb.connect(previous, node, port_in(1));
        previous = rb.add_single_output(node, port_out(1));
    }
    // The path ends in a local line owned by the atom, tied to the input term. previous is set
    // only if elements is not empty, so a path needs at least one entry.
    rb.connect(previous, rb.add_node(next_gid++, CDB_RE_LOCAL_LINE_ENUM, atom, true), port_in(port), 0, iterm);
    return iterm;
}

// A base-family-51 compile whose FIFO-control registers and DDIO outputs the pin model
// classifies (I/O types 60 and 59); DQS group 0 is served by HIO 0.
class FIFO_COMPILE : public DQS_COMPILE
{
public:
    // Registers and DDIO outputs get the same element and path here, so the atom kind is what
    // separates them.
    CDB_ATOM_NODE* fifo(CDB_ATOM_KIND kind)
    {
        CDB_ATOM_NODE* a = c.atom(kind, DEV_ELEMENT_MP_DDIO_OUT, 1);
        c.on_path(a, DEV_ELEMENT_FIFO_CONTROL_PATH);
        return a;
    }
    // Call this after the atoms and connections exist. The conversion must stay, because dqs_at(0)
    // and the GPIO test both rely on group 0.
    void build_51(std::initializer_list<int> usages)
    {
        build(51);
        convert(52, 5, 0, 0);
        mask(5, 0, usages);
    }
    // Shared source of every connected input, so inputs of one atom differ only in routing or
    // inversion.
    CDB_ATOM_NODE* driver = atom(-1);
};

}  // namespace

TEST(AsmioFifo, WriteClockSelectionByTheClockPath)
{
    struct ROW
    {
        std::initializer_list<FIFO_ELEMENT> path;
        // Ignored when fatal is set.
        SETTINGS expected;
        const char* fatal;
    };
    // Exactly one of HR_RSC_CLK and DQS_BUS may lie on the path: the fourth row has both and the
    // fifth neither, and both stop on the exclusive-or check. HR_RSC_CLK gives 0, DQS_BUS gives 1,
    // and NDQS_BUS ahead of DQS_BUS raises that to 2.
    const ROW rows[] = {
        {{{12, "CORE"}, {783, "HR_RSC_CLK"}}, {{0, 0}}, nullptr},
        {{{783, "DQS_BUS"}}, {{0, 1}}, nullptr},
        {{{779, "NDQS_BUS"}, {783, "DQS_BUS"}}, {{0, 2}}, nullptr},
        {{{783, "DQS_BUS"}, {783, "HR_RSC_CLK"}}, {}, "hr_rsc_clk ^ dqsbus"},
        {{{12, "CORE"}}, {}, "hr_rsc_clk ^ dqsbus"},
    };
    for (const ROW& row : rows)
    {
        FIFO_COMPILE f;
        CDB_ATOM_NODE* ff = f.fifo(CDB_ATOM_KIND_FF);
        route(f.rb, f.driver, ff, 7, row.path);
        CDB_ATOM_NODE* ddio = f.fifo(CDB_ATOM_KIND_DDIO_OUT);
        route(f.rb, f.driver, ddio, 581, row.path);
        f.build_51({59, 60});
        const ASMDB_ARCH_GROUP_BASE group = arch_group(490);
        ASM_FIFO_WRCLK_SELECTION setting(&group);
        // The register is followed from port 7 and the DDIO output from port 581; the same path
        // has to give the same answer for both.
        for (CDB_ATOM_NODE* a : {ff, ddio})
        {
            if (row.fatal != nullptr)
                EXPECT_FATAL_INTERNAL_ERROR_IN(f.run(&setting, a, dqs_at(0)), row.fatal, "ASMIO", FIFO_SOURCE);
            else
                EXPECT_EQ(f.run(&setting, a, dqs_at(0)), row.expected);
        }
    }
}

TEST(AsmioFifo, WriteEnableDelayControlAndStalledReadEnable)
{
    FIFO_COMPILE f;
    CDB_ATOM_NODE* ff = f.fifo(CDB_ATOM_KIND_FF);
    CDB_ATOM_NODE* ddio = f.fifo(CDB_ATOM_KIND_DDIO_OUT);
    CDB_ATOM_NODE* stalled = f.atom(CDB_ATOM_KIND_READ_FIFO_READ_ENABLE, 1, DEV_ELEMENT_READ_FIFO_READ_ENABLE);
    CDB_ATOM_NODE* plain = f.atom(CDB_ATOM_KIND_READ_FIFO_READ_ENABLE, 1, DEV_ELEMENT_READ_FIFO_READ_ENABLE);
    // Setting 493 is left unset on this atom, so reading it fails, which is different from reading
    // false.
    CDB_ATOM_NODE* unreadable = f.atom(CDB_ATOM_KIND_READ_FIFO_READ_ENABLE, 1, DEV_ELEMENT_READ_FIFO_READ_ENABLE);
    NB::set_bool_setting(stalled, 493, true);
    NB::set_bool_setting(plain, 493, false);
    f.build_51({41, 59});

    const ASMDB_ARCH_GROUP_BASE group = arch_group(490);
    ASM_FIFO_CTRL_WRITE_ENABLE write_enable(&group);
    EXPECT_EQ(f.run(&write_enable, ff, dqs_at(0)), (SETTINGS{{0, 1}}));
    EXPECT_EQ(f.run(&write_enable, ddio, dqs_at(0)), (SETTINGS{{0, 1}}));
    EXPECT_TRUE(f.run(&write_enable, stalled, dqs_at(0)).empty());
    // The same register that wrote 1 above writes nothing once its placement names no DQS group.
    EXPECT_TRUE(f.run(&write_enable, ff, ASM_ATOM_PLACEMENT()).empty());

    ASM_FIFO_CTRL_DDIO_OUT_DLY_CNTRL delay(&group);
    EXPECT_EQ(f.run(&delay, ddio, dqs_at(0)), (SETTINGS{{0, 0}}));
    EXPECT_TRUE(f.run(&delay, ff, dqs_at(0)).empty());

    ASM_FIFO_CTRL_READ_EN_REG_BYPASS bypass(&group);
    // The bypass is the inverse of the stalled flag: true gives 0, false gives 1.
    EXPECT_EQ(f.run(&bypass, stalled, dqs_at(0)), (SETTINGS{{0, 0}}));
    EXPECT_EQ(f.run(&bypass, plain, dqs_at(0)), (SETTINGS{{0, 1}}));
    EXPECT_FATAL_INTERNAL_ERROR_IN(
        f.run(&bypass, unreadable, dqs_at(0)),
        "s_cga_interface->get_bool_data(atom, CGA_BOOL_USE_STALLED_READ_ENABLE, &use_stalled_read_enable)", "ASMIO",
        FIFO_SOURCE);
}

TEST(AsmioFifo, ProgrammableInversionPerGroupType)
{
    struct ROW
    {
        int type;
        int atom;       // 0 FIFO register, 1 FIFO DDIO output, 2 read enable
        int port;       // the input followed, inverted in the netlist; -1: none
        const char* fatal;
    };
    // Atom and port together show which input each group type follows; for type 2656 the register
    // uses port 6 but the other two use port 73. A port of -1 without a fatal text marks an atom
    // kind the group type ignores.
    const ROW rows[] = {
        {490, 0, 7, nullptr},     {490, 1, 581, nullptr},  {953, 2, 3206, nullptr}, {953, 0, -1, nullptr},
        {2652, 1, 551, nullptr},  {2653, 0, 20, nullptr},  {2653, 1, 550, nullptr}, {2655, 2, 46, nullptr},
        {2656, 0, 6, nullptr},    {2656, 1, 73, nullptr},  {2656, 2, 73, nullptr},  {2657, 2, 3211, nullptr},
        {2654, 0, -1, "unknown case for ASM_FIFO_CTRL_PROGRAMMABLE_INVERT"},
    };
    for (const ROW& row : rows)
    {
        FIFO_COMPILE f;
        CDB_ATOM_NODE* a = row.atom == 0   ? f.fifo(CDB_ATOM_KIND_FF)
                           : row.atom == 1 ? f.fifo(CDB_ATOM_KIND_DDIO_OUT)
                                           : f.atom(CDB_ATOM_KIND_READ_FIFO_READ_ENABLE, 1, DEV_ELEMENT_READ_FIFO_READ_ENABLE);
        // All ten ports are connected but only the row's own is inverted, so a result of 1 proves
        // that the class looked at that port and no other.
        for (int port : {7, 581, 3206, 551, 20, 550, 46, 6, 73, 3211})
        {
            NB::connect(f.driver, port_out(1), a, port_in(port));
            NB::set_inverted(a->get_input_term_by_type(port_in(port)), port == row.port);
        }
        f.build_51({41, 59, 60});
        // Type 490 stops when group 0 has no leveling record, so an empty one is supplied and the
        // result depends on the input's inversion alone.
        f.model->m_w5_leveling_mux_usage_cache[0] = {};
        const ASMDB_ARCH_GROUP_BASE group = arch_group(row.type);
        ASM_FIFO_CTRL_PROGRAMMABLE_INVERT setting(&group);
        if (row.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR_IN(f.run(&setting, a, dqs_at(0)), row.fatal, "ASMIO", FIFO_SOURCE);
        else
        {
            const SETTINGS expected = row.port == -1 ? SETTINGS{} : SETTINGS{{0, 1}};
            EXPECT_EQ(f.run(&setting, a, dqs_at(0)), expected) << row.type << " atom " << row.atom;
        }
    }
}

TEST(AsmioFifo, LevelingRecordOfType490)
{
    FIFO_COMPILE f;
    CDB_ATOM_NODE* ff = f.fifo(CDB_ATOM_KIND_FF);
    NB::connect(f.driver, port_out(1), ff, port_in(7));
    f.build_51({60});
    const ASMDB_ARCH_GROUP_BASE group = arch_group(490);
    ASM_FIFO_CTRL_PROGRAMMABLE_INVERT setting(&group);
    // No record has been stored yet, so this check has to run before the assignments below.
    EXPECT_FATAL_INTERNAL_ERROR_IN(f.run(&setting, ff, dqs_at(0)), "usage != NULL", "ASMIO", FIFO_SOURCE);
    // Core-routed resync clock with an inverted DQS-enable clock and a FIFO clock from it.
    f.model->m_w5_leveling_mux_usage_cache[0] = {true, true, false, false};
    EXPECT_EQ(f.run(&setting, ff, dqs_at(0)), (SETTINGS{{0, 1}}));
    // Only the fourth flag differs from the record above, and it turns the 1 into 0. Port 7 was
    // never inverted here, so that 1 came from the record.
    f.model->m_w5_leveling_mux_usage_cache[0] = {true, true, false, true};
    EXPECT_EQ(f.run(&setting, ff, dqs_at(0)), (SETTINGS{{0, 0}}));
    f.model->m_w5_leveling_mux_usage_cache[0] = {false, true, false, false};
    EXPECT_EQ(f.run(&setting, ff, dqs_at(0)), (SETTINGS{{0, 0}}));
}

TEST(AsmioFifo, ReadFifoOfAGpioGoesToItsGroupAndOutsideEveryGroupToNone)
{
    FIFO_COMPILE f;
    CDB_ATOM_NODE* read_fifo = f.atom(CDB_ATOM_KIND_READ_FIFO, 1, DEV_ELEMENT_READ_FIFO);
    NB::set_bool_setting(read_fifo, 492, true);
    NB::connect(f.driver, port_out(1), read_fifo, port_in(73));
    NB::set_inverted(read_fifo->get_input_term_by_type(port_in(73)), true);
    CDB_ATOM_NODE* unreadable = f.atom(CDB_ATOM_KIND_READ_FIFO, 1, DEV_ELEMENT_READ_FIFO);
    f.build_51({59});
    // Links GPIO 4 to HIO 0, which build_51 already tied to DQS group 0. GPIO 5 has no such link
    // and therefore yields no settings.
    f.convert(132, 52, 4, 0);
    const auto gpio = [](long index) { return ASM_ATOM_PLACEMENT().at(132, index); };

    const ASMDB_ARCH_GROUP_BASE group = arch_group(2656);
    ASM_FIFO_CTRL_WRITE_EN_HALF_RATE half_rate(&group);
    EXPECT_EQ(f.run(&half_rate, read_fifo, gpio(4)), (SETTINGS{{0, 1}}));
    EXPECT_TRUE(f.run(&half_rate, read_fifo, gpio(5)).empty());
    EXPECT_FATAL_INTERNAL_ERROR_IN(f.run(&half_rate, unreadable, gpio(4)), "Illegal use half rate read value", "ASMIO",
                                   FIFO_SOURCE);

    ASM_FIFO_CTRL_PROGRAMMABLE_INVERT invert(&group);
    // Port 73 was inverted before the build, so the read FIFO writes 1 in its group.
    EXPECT_EQ(f.run(&invert, read_fifo, gpio(4)), (SETTINGS{{0, 1}}));
    EXPECT_TRUE(f.run(&invert, read_fifo, gpio(5)).empty());
}
