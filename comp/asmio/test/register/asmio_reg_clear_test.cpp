#include "../../register/asmio_reg_clock_delay.h"
#include "asmio_reg_test_fixture.h"

using namespace asmio_reg_test;

namespace
{

// A register of `kind` with the given clear inputs driven.
REG_WRITES clear_run_register(bool sync, std::initializer_list<int> ports, bool powers_up_high)
{
    REG_COMPILE f;
    CDB_ATOM_NODE* reg = f.ff(REG_IN_FF);
    f.build(14, 14);
    f.io(0, {5});
    NB::set_powers_up(reg, powers_up_high);
    for (int p : ports)
        f.drive(reg, p);
    const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
    if (sync)
    {
        ASMIO_MIO_USE_SCLR setting(&group, reg_kind(REG_IN_FF));
        return f.run(setting, {reg});
    }
    ASMIO_MIO_USE_CLR setting(&group, reg_kind(REG_IN_FF));
    return f.run(setting, {reg});
}

}  // namespace

TEST(AsmioRegClear, AsynchronousClearOfRegister)
{
    EXPECT_EQ(clear_run_register(false, {}, false), (REG_WRITES{{0, 0}}));
    EXPECT_EQ(clear_run_register(false, {1}, true), (REG_WRITES{{0, 1}}));
    EXPECT_EQ(clear_run_register(false, {6}, false), (REG_WRITES{{0, 1}}));
    EXPECT_FATAL_INTERNAL_ERROR(clear_run_register(false, {1}, false), "atom->powers_up()", "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(clear_run_register(false, {6}, true), "!(atom->powers_up())", "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(clear_run_register(false, {1, 6}, true), "!(atom->powers_up())", "ASMIO");
}

TEST(AsmioRegClear, SynchronousClearOfRegister)
{
    EXPECT_EQ(clear_run_register(true, {}, false), (REG_WRITES{{0, 0}}));
    EXPECT_EQ(clear_run_register(true, {30}, false), (REG_WRITES{{0, 1}}));
    EXPECT_EQ(clear_run_register(true, {33}, false), (REG_WRITES{{0, 2}}));
    EXPECT_FATAL_INTERNAL_ERROR(clear_run_register(true, {30, 33}, false), "Illegal synchronous reset state", "ASMIO");
}

// The clear of a DDIO output: tied to its inactive level it is unused; tied to GND the clear
// mode is read and the clear is used.
TEST(AsmioRegClear, DdioClearTies)
{
    for (bool vcc : {true, false})
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* ddio = f.atom(CDB_ATOM_KIND_DDIO_OUT, EL_MP_DDIO_OUT);
        f.build(14, 14);
        f.io(0, {8});
        REG_COMPILE::tie(ddio, 73, vcc);
        NB::set_active_high(ddio, reg_in(73), false);
        NB::set_floats_high(ddio, reg_in(73), true);
        NB::set_enum_setting(ddio, 93, 0);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_USE_CLR setting(&group, reg_kind(REG_OUT_FF));
        EXPECT_EQ(f.run(setting, {ddio}), (REG_WRITES{{0, vcc ? 0 : 1}})) << vcc;
    }
}

// An IR_FIFO_USERDES block writes 1 for clear modes 2 to 4, nothing for 0 and 1, and reports an
// unknown mode without writing.
TEST(AsmioRegClear, FifoClearModes)
{
    struct CASE
    {
        int mode;
        REG_WRITES expected;
        bool reported;
    };
    const CASE cases[] = {{3, {{0, 1}}, false}, {1, {}, false}, {9, {}, true}};
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* fifo = f.atom(CDB_ATOM_KIND_IR_FIFO_USERDES, 2571);
        f.build(51, 14);
        f.io(0, {42});
        f.drive(fifo, 5931);
        NB::set_enum_setting(fifo, 5051, c.mode);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_USE_CLR setting(&group, reg_kind(REG_IN_FF));
        EXPECT_EQ(f.run(setting, {fifo}), c.expected) << c.mode;
        EXPECT_EQ(REG_COMPILE::reports(),
                  c.reported ? std::vector<std::string>{"Unhandled fifo mode"} : std::vector<std::string>{});
    }
}

// Step B of the synchronous clear: once the compile has an I/O clock divider, any atom with
// port 74 connected writes its synchronous clear mode at the I/O index of its pad, when that pad
// lies in the group's block; the atom need not be placed in the block by the phase.
TEST(AsmioRegClear, SynchronousClearDividerStep)
{
    struct CASE
    {
        long divider_index;
        int block_type;  // of the pad's location
        bool port74;
        int mode;  // -1: absent
        REG_WRITES expected;
        const char* fatal;
    };
    const CASE cases[] = {
        {0, REG_BLOCK, true, 3, {{2, 3}}, nullptr},
        {4, REG_BLOCK, true, 0, {{2, 0}}, nullptr},
        {-1, REG_BLOCK, true, 3, {}, nullptr},
        {0, REG_BLOCK, false, 3, {}, nullptr},
        {0, REG_BLOCK + 1, true, 3, {}, nullptr},
        {0, REG_BLOCK, true, -1, {}, "Illegal reset state"},
    };
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* pad = f.pad();
        f.c.gid_map(c.block_type, {900001u, 900002u, static_cast<std::uint32_t>(pad->get_location_index())});
        f.build(14, 14);
        if (c.port74)
            f.drive(pad, 74);
        if (c.mode != -1)
            NB::set_enum_setting(pad, 92, c.mode);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_USE_SCLR setting(&group, reg_kind(REG_IN_FF));
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {pad}, -1, c.divider_index), c.fatal, "ASMIO");
        else
            EXPECT_EQ(f.run(setting, {pad}, -1, c.divider_index), c.expected)
                << c.divider_index << " " << c.block_type << " " << c.port74;
    }
}
