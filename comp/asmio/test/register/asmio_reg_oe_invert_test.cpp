#include "asmio_reg_test_fixture.h"

#include "dmgr_test.h"

using namespace asmio_reg_test;

namespace
{

constexpr int OE_INVERT_LVTTL = 4;
constexpr int OE_INVERT_DIFF_STD = 40;
constexpr int OE_INVERT_BUS_LVDS = 62;

// One I/O of the output-enable tests: its pad atom, output buffer and OE register, with the
// device pad of the output buffer's location (where the standard's description is read).
struct OE_INVERT_IO
{
    CDB_ATOM_NODE* pad = nullptr;
    CDB_ATOM_NODE* obuf = nullptr;
    CDB_ATOM_NODE* oe_ff = nullptr;
    CDB_ATOM_NODE* ibuf = nullptr;
    int obuf_pad = -1;
};

OE_INVERT_IO oe_invert_io(REG_COMPILE& f)
{
    OE_INVERT_IO io;
    io.pad = f.pad();
    io.obuf = f.obuf();
    io.oe_ff = f.ff(REG_OE_FF);
    io.ibuf = f.ibuf();
    io.obuf_pad = f.device_pad(io.obuf);
    return io;
}

void oe_invert_standard_flag(REG_COMPILE& f, int pad_id, int standard, int item)
{
    f.c.device().set_pad_io_standard_bool(pad_id, static_cast<DEV_IO_STANDARD_ENUM>(standard),
                                          static_cast<DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM>(item), true);
}

// Runs without the end of the phase.
REG_WRITES oe_invert_run(REG_COMPILE& f, ASM_MODEL& setting, std::initializer_list<CDB_ATOM_NODE*> atoms)
{
    const ASMCC_NETLIST_FAQ faq(false);
    ASM_MODEL::s_netlist_faq = &faq;
    REG_WRITES writes;
    try
    {
        writes = f.run(setting, atoms);
    }
    catch (...)
    {
        ASM_MODEL::s_netlist_faq = nullptr;
        throw;
    }
    ASM_MODEL::s_netlist_faq = nullptr;
    return writes;
}

}  // namespace

// A registered output enable writes the register's data inversion; the output buffer writes
// nothing and must take the enable uninverted.
TEST(AsmioRegOeInvert, RegisteredOutputEnable)
{
    for (int obuf_state : {0, 1, 2})  // unconnected, driven, driven inverted
    {
        SCOPED_TRACE(obuf_state);
        REG_COMPILE f;
        OE_INVERT_IO io = oe_invert_io(f);
        f.build(45, 45);
        f.io(0, {1, 2, 6}, io.pad);
        NB::set_enum_setting(io.pad, 15, OE_INVERT_LVTTL);
        f.drive(io.oe_ff, 20, true);
        if (obuf_state != 0)
            f.drive(io.obuf, 22, obuf_state == 2);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_OE_INVERT setting(&group);
        if (obuf_state == 2)
        {
            EXPECT_FATAL_INTERNAL_ERROR(oe_invert_run(f, setting, {io.oe_ff, io.obuf}), "!(obuf_iterm->is_inverted())",
                                        "ASMIO");
            continue;
        }
        EXPECT_EQ(oe_invert_run(f, setting, {io.oe_ff, io.obuf}), (REG_WRITES{{0, 1}}));
        EXPECT_EQ(REG_COMPILE::reports(),
                  obuf_state == 0 ? std::vector<std::string>{"OBUF MUST BE CONNECTED!!!"} : std::vector<std::string>{});
    }
}

// The output buffer's own enable: its default polarity when unconnected (reversed for a
// differential output), its inversion when driven, which a differential standard forbids
// unless the family or the standard allows it.
TEST(AsmioRegOeInvert, OutputBufferEnable)
{
    struct CASE
    {
        const char* what;
        int family;
        int standard;
        bool differential;
        bool diff_output;
        bool driven;
        REG_WRITES expected;
        const char* fatal;
    };
    const CASE cases[] = {
        {"single-ended, unconnected", 45, OE_INVERT_LVTTL, false, false, false, {{0, 1}}, nullptr},
        {"single-ended, driven", 45, OE_INVERT_LVTTL, false, false, true, {{0, 0}}, nullptr},
        {"differential output, unconnected", 45, OE_INVERT_DIFF_STD, true, true, false, {{0, 0}}, nullptr},
        {"differential, driven, family 47", 47, OE_INVERT_DIFF_STD, true, false, true, {},
         "CANNOT HAVE OE SIGNAL CONNECTED FOR I/O STANDARD"},
        {"differential output, driven", 45, OE_INVERT_DIFF_STD, true, true, true, {}, "!use_differential"},
        {"differential output use without a differential standard", 45, OE_INVERT_DIFF_STD, false, true, false, {},
         "is_differential"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        REG_COMPILE f;
        OE_INVERT_IO io = oe_invert_io(f);
        if (c.differential)
            oe_invert_standard_flag(f, io.obuf_pad, c.standard, 12);
        if (c.diff_output)
            oe_invert_standard_flag(f, io.obuf_pad, c.standard, 48);
        f.c.device().set_pad_bool(io.obuf_pad, static_cast<DEV_PAD_BOOL_DATA_ENUM>(131), true);
        f.build(c.family, c.family);
        f.io(0, {1, 2}, io.pad);
        NB::set_enum_setting(io.pad, 15, c.standard);
        if (c.driven)
            f.drive(io.obuf, 22, false);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_OE_INVERT setting(&group);
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(oe_invert_run(f, setting, {io.obuf}), c.fatal, "ASMIO");
        else
            EXPECT_EQ(oe_invert_run(f, setting, {io.obuf}), c.expected);
    }
    // A true differential output buffer is required for a differential output.
    REG_COMPILE f;
    OE_INVERT_IO io = oe_invert_io(f);
    oe_invert_standard_flag(f, io.obuf_pad, OE_INVERT_DIFF_STD, 12);
    oe_invert_standard_flag(f, io.obuf_pad, OE_INVERT_DIFF_STD, 48);
    f.build(45, 45);
    f.io(0, {1, 2}, io.pad);
    NB::set_enum_setting(io.pad, 15, OE_INVERT_DIFF_STD);
    const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
    ASMIO_MIO_OE_INVERT setting(&group);
    EXPECT_FATAL_INTERNAL_ERROR(oe_invert_run(f, setting, {io.obuf}),
                                "dev_pad->is_valid_bool_enum(DEV_PAD_BOOL_HAS_TRUE_DIFFERENTIAL_OUT_BUFFER) && "
                                "dev_pad->get_bool_data(DEV_PAD_BOOL_HAS_TRUE_DIFFERENTIAL_OUT_BUFFER)",
                                "ASMIO");
}

// An input-only I/O writes the family's value, flipped for index 0 where family 8 inverts it;
// an I/O without an output path or a pad is a broken mask.
TEST(AsmioRegOeInvert, InputOnlyAndUnknownMask)
{
    for (int family : {45, 8})
    {
        for (int index : {0, 1})
        {
            REG_COMPILE f;
            OE_INVERT_IO io = oe_invert_io(f);
            f.build(family, family);
            f.io(0, {1, 3}, io.pad);
            NB::set_enum_setting(io.pad, 15, OE_INVERT_LVTTL);
            DEV_TEST_DEVICE_BUILDER device;
            device.create_basic_info(static_cast<DEV_FAMILY_ENUM>(8), static_cast<DEV_DEVICE_ENUM>(100), DEV_PART_GENERIC);
            dmgr_test_set_current_device(device.build());
            const ASMDB_ARCH_GROUP_BASE group = reg_group(1, index);
            ASMIO_MIO_OE_INVERT setting(&group);
            const int expected = family == 8 && index == 0 ? 1 : 0;
            EXPECT_EQ(oe_invert_run(f, setting, {io.ibuf}), (REG_WRITES{{0, expected}})) << family << index;
            dmgr_test_reset();
        }
    }
    REG_COMPILE f;
    OE_INVERT_IO io = oe_invert_io(f);
    f.build(45, 45);
    f.io(0, {44}, io.pad);
    NB::set_enum_setting(io.pad, 15, OE_INVERT_LVTTL);
    const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
    ASMIO_MIO_OE_INVERT setting(&group);
    EXPECT_FATAL_INTERNAL_ERROR(oe_invert_run(f, setting, {io.obuf}), "Unknown I/O mask state", "ASMIO");
}

// The pad of a differential pair's negative pin writes the polarity its output buffer's
// enable defaults to; its partner must be the positive pin.
TEST(AsmioRegOeInvert, PairStepOfTheNegativePad)
{
    struct CASE
    {
        const char* what;
        bool neg;
        bool positive_complement;
        REG_WRITES expected;
        const char* fatal;
    };
    const CASE cases[] = {
        {"negative pin", true, true, {{0, 1}}, nullptr},
        {"not the negative pin", false, true, {}, nullptr},
        {"partner not positive", true, false, {}, "has_positive_complement"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        REG_COMPILE f;
        OE_INVERT_IO io = oe_invert_io(f);
        CDB_ATOM_NODE* comp_pad = f.pad();
        const int pad_pad = f.device_pad(io.pad);
        oe_invert_standard_flag(f, pad_pad, OE_INVERT_DIFF_STD, 12);
        oe_invert_standard_flag(f, pad_pad, OE_INVERT_DIFF_STD, 48);
        f.build(45, 45);
        f.io(0, {1}, io.pad);
        NB::set_enum_setting(io.pad, 15, OE_INVERT_DIFF_STD);
        NB::connect(io.obuf, reg_out(1), io.pad, reg_in(25));
        NB::connect(io.obuf, reg_out(1), comp_pad, reg_in(25));
        NB::set_floats_high(io.obuf, reg_in(22), true);
        if (c.neg)
            NB::set_bool_setting(io.pad, 20, false);  // present: its value does not count
        if (c.positive_complement)
            NB::set_bool_setting(comp_pad, 19, false);
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
        ASMIO_MIO_OE_INVERT setting(&group);
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(oe_invert_run(f, setting, {io.pad}), c.fatal, "ASMIO");
        else
            EXPECT_EQ(oe_invert_run(f, setting, {io.pad}), c.expected);
    }
}

// Family 8's output enable of index 1 may come from the receiver FIFO ("OE1 to TXIN"): then it
// reads as 1.
TEST(AsmioRegOeInvert, OutputEnableFromTheReceiverFifo)
{
    for (bool from_fifo : {false, true})
    {
        REG_COMPILE f;
        OE_INVERT_IO io = oe_invert_io(f);
        CDB_ATOM_NODE* fifo = f.atom(CDB_ATOM_KIND_IR_FIFO_USERDES, 2571);
        f.build(8, 8);
        f.io(0, {1, 2}, io.pad);
        NB::set_enum_setting(io.pad, 15, OE_INVERT_LVTTL);
        CDB_ATOM_NODE* source = from_fifo ? fifo : f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
        NB::connect(source, reg_out(1), io.obuf, reg_in(22));
        f.drive(fifo, 6912);
        DEV_TEST_DEVICE_BUILDER device;
        device.create_basic_info(static_cast<DEV_FAMILY_ENUM>(8), static_cast<DEV_DEVICE_ENUM>(100), DEV_PART_GENERIC);
        dmgr_test_set_current_device(device.build());
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1, 1);
        ASMIO_MIO_OE_INVERT setting(&group);
        EXPECT_EQ(oe_invert_run(f, setting, {io.obuf}), (REG_WRITES{{0, from_fifo ? 1 : 0}})) << from_fifo;
        dmgr_test_reset();
    }
}

// Pins without atoms: unbonded ones stay disabled unless the weak pull-up is forced (outside
// the clock blocks); unused ones by the unused pin mode and the pad's configuration.
TEST(AsmioRegOeInvert, PinsWithoutAtoms)
{
    struct CASE
    {
        const char* what;
        int reserved_mode;
        bool pull_up;
        int block_type;
        REG_WRITES expected;
    };
    // Pins: 0 used, 1 unbonded, 2 unbonded with datum 34 = 0, 3 unused, 4 unused configured 2,
    // 5 reference.
    const CASE cases[] = {
        {"tri-stated", 0, false, REG_BLOCK, {{1, 1}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
        {"driving ground", 1, false, REG_BLOCK, {{1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 0}}},
        {"pull-up", 0, true, REG_BLOCK, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
        {"pull-up in a clock block", 0, true, 60, {{1, 1}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        REG_COMPILE f;
        std::vector<std::uint32_t> locations;
        for (int i = 0; i < 6; ++i)
        {
            locations.push_back(static_cast<std::uint32_t>(9000 + i));
            f.c.pad(i, locations.back(), false);
        }
        f.c.device().set_pad_int(2, static_cast<DEV_PAD_INT_DATA_ENUM>(34), 0);
        f.c.gid_map(c.block_type, locations);
        f.c.m_chip.unused_pins_reserved_mode = c.reserved_mode;
        f.c.m_chip.config_at_unused_pad[4] = 2;
        if (c.pull_up)
            cfg_set_on("asm_pe_force_weak_pull_up");
        f.build(45, 45);
        f.model->m_pin_type_list[c.block_type] = {{0, PIN_MODEL::USED}, {3, PIN_MODEL::UNUSED},
                                                  {4, PIN_MODEL::UNUSED}, {5, PIN_MODEL::VREF}};
        const ASMDB_ARCH_GROUP_BASE group = reg_group(1, 0, c.block_type);
        ASMIO_MIO_OE_INVERT setting(&group);
        EXPECT_EQ(f.run(setting, {}), c.expected);
    }
    // A pin without a pad ends the walk.
    REG_COMPILE f;
    f.c.pad(0, 9000, false);
    f.c.gid_map(REG_BLOCK, {9000});
    f.build(45, 45);
    f.model->m_pin_type_list[REG_BLOCK] = {{0, PIN_MODEL::UNUSED}, {2, PIN_MODEL::UNUSED}};
    const ASMDB_ARCH_GROUP_BASE group = reg_group(1);
    ASMIO_MIO_OE_INVERT setting(&group);
    EXPECT_EQ(f.run(setting, {}), (REG_WRITES{{0, 0}}));
    EXPECT_EQ(REG_COMPILE::reports(), std::vector<std::string>{"pad_gid!=DEV_ILLEGAL_GLOBAL_ID"});
}
