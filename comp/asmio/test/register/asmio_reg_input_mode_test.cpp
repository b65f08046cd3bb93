#include "../../register/asmio_reg_clock_delay.h"
#include "asmio_reg_test_fixture.h"
#include "asmdb.h"

using namespace asmio_reg_test;

namespace
{

// The receiver path of a cdatain object: the atom outside the block, the compile's receiver
// index 0 converted to I/O index 12, which module `module` (-1: the pin model has none) and
// sub-index 0 of the pin model map to; the die maps 4 × module + j to 100 + j.  The atom's receiver outputs of `connected`
// (output, literal) drive something.
REG_WRITES input_mode_rx_run(int group_type, int module, std::initializer_list<std::pair<int, int>> connected)
{
    REG_COMPILE f;
    CDB_ATOM_NODE* rx = f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
    f.build(55, 14);
    f.c.chip_model.conversion(127, 132, 0, 12);
    ASMDB_BUILDER::set_die_table_entry(&f.c.m_die, "rx_subindex", 12, 0);
    if (module >= 0)
    {
        ASMDB_BUILDER::set_die_table_entry(&f.c.m_die, "rx_module", 12, module);
        f.model->add_conversion(132, 269, "rx_module", 12);
    }
    f.model->add_conversion(132, 270, "rx_subindex", 12);
    for (int j = 0; j < 4; ++j)
        if (module >= 0)
            ASMDB_BUILDER::set_die_table_entry(&f.c.m_die, "io_4iomodule_to_gpio", 4L * module + j, 100 + j);
    for (const auto& [output, literal] : connected)
        NB::connect(NB::add_oterm(rx, reg_out(output), literal),
                    NB::add_iterm(f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898)), reg_in(1)));
    const ASMDB_ARCH_GROUP_BASE group = reg_group(group_type);
    ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE setting(&group);

    ASM_PHASE_RUNNER runner;
    runner.add_model(&setting);
    ASM_ATOM_PLACEMENT placement;
    placement.rx_index = 0;
    runner.add_atom(rx, placement);
    ASMDB_SETTING_STREAMS streams;
    runner.run(streams);
    REG_WRITES writes;
    for (const ASMDB_SETTING_RECORD& record : streams.get_records())
        writes.emplace_back(record.refused ? -1 : record.index, record.value);
    return writes;
}

}  // namespace

// One write per connected receiver output, at the converted I/O of its position, in order.
TEST(AsmioRegInputMode, ReceiverPathWritesPerConnectedOutput)
{
    EXPECT_EQ(input_mode_rx_run(242, 2, {{3, 8}, {3, 0}, {3, 2}, {3, 4}}),
              (REG_WRITES{{103, 3}, {100, 3}, {101, 3}, {102, 3}}));
    EXPECT_EQ(input_mode_rx_run(242, 2, {{3, 2}}), (REG_WRITES{{101, 3}}));
    EXPECT_EQ(input_mode_rx_run(240, 1, {{3, 6}, {14, 0}}), (REG_WRITES{{103, 19}, {100, 19}}));
    EXPECT_EQ(input_mode_rx_run(245, 1, {{13, 0}, {3, 7}}), (REG_WRITES{{100, 0}, {103, 0}}));
    EXPECT_EQ(input_mode_rx_run(243, 0, {}), REG_WRITES{});
}

// A module of -1 gives negative register numbers; the die answers -1 and nothing is written
// at a real index.
TEST(AsmioRegInputMode, ReceiverPathWithoutModule)
{
    const REG_WRITES writes = input_mode_rx_run(242, -1, {{3, 8}, {3, 0}});
    EXPECT_EQ(writes, (REG_WRITES{{-1, 3}, {-1, 3}}));
}

namespace
{

enum INPUT_MODE_ATOM
{
    IMODE_IBUF,
    IMODE_IN_FF,
    IMODE_DDIO_IN,
    IMODE_HALF_RATE,
    IMODE_IPA_HI,
    IMODE_IPA_LO,
};

// The input register mode of register r (group 239 index r, or 238 index r - 2): an atom of
// `kind` at I/O 0 with `usages`, whose output (port, literal) drives a register and, in the
// routing, elements of the (type, line index) pairs in order.
REG_WRITES input_mode_reg_run(INPUT_MODE_ATOM kind, const std::vector<int>& usages, int r, int port, int literal,
                              const std::vector<std::pair<int, int>>& fanouts)
{
    REG_COMPILE f;
    CDB_ATOM_NODE* a = nullptr;
    switch (kind)
    {
    case IMODE_IBUF: a = f.ibuf(); break;
    case IMODE_IN_FF: a = f.ff(REG_IN_FF); break;
    case IMODE_DDIO_IN: a = f.atom(CDB_ATOM_KIND_DDIO_IN, EL_MP_DDIO_IN); break;
    case IMODE_HALF_RATE: a = f.atom(CDB_ATOM_KIND_HALF_RATE_INPUT, EL_MP_DDIO_IN); break;
    case IMODE_IPA_HI: a = f.atom(CDB_ATOM_KIND_INPUT_PHASE_ALIGNMENT, EL_MP_DDIO_IN, 447); break;
    case IMODE_IPA_LO: a = f.atom(CDB_ATOM_KIND_INPUT_PHASE_ALIGNMENT, EL_MP_DDIO_IN, 446); break;
    }
    f.build(45, 14);
    for (int usage : usages)
        f.io(0, {usage});
    NB::connect(NB::add_oterm(a, reg_out(port), literal),
                NB::add_iterm(f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898)), reg_in(1)));
    unsigned gid = 60000;
    CDB_RE_OBJECT* out = f.rb.add_output(f.rb.add_node(gid++, static_cast<CDB_RE_TYPE>(14), a), reg_out(port), literal);
    for (const auto& [type, line] : fanouts)
    {
        CDB_RE_NODE* node = f.rb.add_node(gid++, static_cast<CDB_RE_TYPE>(type));
        f.rb.set_index(node, line);
        f.rb.connect(out, node, reg_in(1));
    }
    const ASMDB_ARCH_GROUP_BASE group = r >= 2 ? reg_group(238, r - 2) : reg_group(239, r);
    ASMIO_MIO_SELECT_INPUT_REGISTER_MODE setting(&group);
    return f.run(setting, {a});
}

}  // namespace

// The mode is written when the atom's output for register r reaches a line of type 231 with
// index r; other listed types are passed over, an unlisted type stops the run.
TEST(AsmioRegInputMode, RegisterModeByRouting)
{
    struct CASE
    {
        INPUT_MODE_ATOM kind;
        std::vector<int> usages;
        int r;
        int port;
        int literal;
        std::vector<std::pair<int, int>> fanouts;
        REG_WRITES expected;
    };
    const CASE cases[] = {
        {IMODE_IBUF, {3}, 0, 114, 0, {{231, 0}}, {{0, 0}}},
        {IMODE_IBUF, {3}, 2, 114, 0, {{231, 0}, {231, 1}}, {}},
        {IMODE_IBUF, {3}, 2, 114, 0, {{53, 2}, {2025, 0}, {231, 2}}, {{0, 0}}},
        {IMODE_IN_FF, {5}, 0, 10, 0, {{231, 0}}, {{0, 3}}},
        {IMODE_IN_FF, {5}, 3, 10, 0, {{1914, 0}, {231, 3}}, {{0, 3}}},
        {IMODE_IN_FF, {5}, 1, 10, 0, {{231, 1}}, {}},
        {IMODE_DDIO_IN, {9}, 0, 510, 0, {{231, 0}}, {{0, 3}}},
        {IMODE_DDIO_IN, {9}, 2, 509, 0, {{231, 2}}, {{0, 3}}},
        {IMODE_DDIO_IN, {9}, 1, 510, 0, {{231, 1}}, {}},
        {IMODE_HALF_RATE, {9, 30}, 0, 3, 3, {{231, 0}}, {{0, 1}}},
        {IMODE_HALF_RATE, {9, 30}, 2, 3, 1, {{231, 2}}, {{0, 1}}},
        {IMODE_HALF_RATE, {9, 30}, 3, 3, 0, {{231, 3}}, {{0, 1}}},
        {IMODE_HALF_RATE, {9, 30}, 0, 3, 0, {{231, 0}}, {}},
        {IMODE_IPA_HI, {32}, 3, 3, 0, {{231, 3}}, {{0, 2}}},
        {IMODE_IPA_HI, {32}, 1, 3, 0, {{231, 1}}, {}},
        {IMODE_IPA_LO, {31}, 1, 3, 0, {{231, 1}}, {{0, 2}}},
        {IMODE_IPA_LO, {31}, 0, 3, 0, {{231, 0}}, {}},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(input_mode_reg_run(c.kind, c.usages, c.r, c.port, c.literal, c.fanouts), c.expected)
            << c.kind << " r " << c.r << " port " << c.port;
    EXPECT_FATAL_INTERNAL_ERROR(input_mode_reg_run(IMODE_IBUF, {3}, 0, 114, 0, {{777, 0}, {231, 0}}),
                                "Unable to handle RE.", "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(input_mode_reg_run(IMODE_IBUF, {46}, 0, 114, 0, {{231, 0}}), "Unknown I/O mask state",
                                "ASMIO");
}
