#include "../../register/asmio_reg_clock_delay.h"
#include "asmio_reg_test_fixture.h"

using namespace asmio_reg_test;

namespace
{

// An input buffer whose sleep input comes from PIA line `line` (through one more element), fed
// by a pad whose device pad carries datum 2 = `datum`.
REG_WRITES pia_sleep_run(int datum, int line, int source_type = 191)
{
    REG_COMPILE f;
    CDB_ATOM_NODE* ibuf = f.ibuf();
    CDB_ATOM_NODE* pad = f.pad();
    const int pad_id = f.device_pad(pad);
    f.c.device().set_pad_int(pad_id, static_cast<DEV_PAD_INT_DATA_ENUM>(2), datum);
    f.c.num_pia_lines_per_io(8);
    f.build(14, 14);
    NB::connect(pad, reg_out(1), ibuf, reg_in(10));
    f.route(ibuf, 3648, {source_type, 448}, line);
    const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
    ASMIO_PIA_TO_NSLEEP setting(&group);
    return f.run(setting, {ibuf}, -1);
}

}  // namespace

// The sleep line is written at the I/O before the pad's datum, or at 0 below 2.
TEST(AsmioRegClockDivider, PiaSleepLineAtPadIndex)
{
    EXPECT_EQ(pia_sleep_run(0, 3), (REG_WRITES{{0, 3}}));
    EXPECT_EQ(pia_sleep_run(1, 3), (REG_WRITES{{0, 3}}));
    EXPECT_EQ(pia_sleep_run(5, 6), (REG_WRITES{{4, 6}}));
    EXPECT_FATAL_INTERNAL_ERROR(pia_sleep_run(5, 8), "line_index < s_ddb_proxy->get_num_pia_lines_per_io()",
                                "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(pia_sleep_run(5, 1, 220), "Illegal RE type", "ASMIO");
}

// The adjustment's control source: an I/O configuration atom gives 1; a DQS configuration atom
// its value 408 (0 gives 2, 1 gives 3, 2 nothing); inputs from two atoms stop the run.
TEST(AsmioRegClockDivider, DutyCycleAdjustmentSource)
{
    struct CASE
    {
        bool dqs_config;
        int mode;
        bool split;
        REG_WRITES expected;
    };
    const CASE cases[] = {{false, 0, false, {{0, 1}}}, {true, 0, false, {{0, 2}}}, {true, 1, false, {{0, 3}}},
                          {true, 2, false, {}},        {true, 0, true, {}}};
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* dca = f.atom(CDB_ATOM_KIND_DUTY_CYCLE_ADJUSTMENT, EL_DELAY_CHAIN);
        CDB_ATOM_NODE* config = f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
        CDB_ATOM_NODE* other = f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
        NB::add_kind(config, c.dqs_config ? CDB_ATOM_KIND_DQS_CONFIG : CDB_ATOM_KIND_IO_CONFIG);
        f.build(51, 14);
        f.io(0, {2});
        NB::set_int_setting(dca, 408, c.mode);
        for (int literal = 0; literal < 4; ++literal)
        {
            CDB_ATOM_NODE* from = c.split && literal == 3 ? other : config;
            CDB_ATOM_OTERM* out = NB::add_oterm(from, reg_out(930), literal);
            NB::set_usage(out, reg_out(930));
            NB::connect(out, NB::add_iterm(dca, reg_in(271), literal));
        }
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_W5_DUTY_CYCLE_ADJUSTMENT setting(&group);
        if (c.split)
            EXPECT_FATAL_INTERNAL_ERROR(f.run(setting, {dca}), "result == true", "ASMIO");
        else
            EXPECT_EQ(f.run(setting, {dca}), c.expected) << c.dqs_config << " " << c.mode;
    }
}
