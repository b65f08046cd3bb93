#include "../../register/asmio_reg_clock_delay.h"
#include "asmio_reg_test_fixture.h"
#include "tollandry_test.h"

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
    ASMDB_TEST_BUILDER::set_die_table_entry(&f.c.m_die, "rx_subindex", 12, 0);
    if (module >= 0)
    {
        ASMDB_TEST_BUILDER::set_die_table_entry(&f.c.m_die, "rx_module", 12, module);
        f.model->add_conversion(132, 269, "rx_module", 12);
    }
    f.model->add_conversion(132, 270, "rx_subindex", 12);
    for (int j = 0; j < 4; ++j)
        if (module >= 0)
            ASMDB_TEST_BUILDER::set_die_table_entry(&f.c.m_die, "io_4iomodule_to_gpio", 4L * module + j, 100 + j);
    for (const auto& [output, literal] : connected)
        NB::connect(NB::add_oterm(rx, reg_out(output), literal),
                    NB::add_iterm(f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898)), reg_in(1)));
    const ASMDB_ARCH_GROUP_BASE group = reg_group(group_type);
    ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE setting(&group);

    ASM_TEST_PHASE_RUNNER runner;
    runner.add_model(&setting);
    ASM_TEST_PLACEMENT placement;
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
