#include "../../buffer/asmio_buf.h"
#include "../../dqs/asmio_leveling.h"
#include "../../dqs/asmio_oct.h"
#include "../../register/asmio_reg_clock_delay.h"
#include "../../register/asmio_reg_jebrov.h"
#include "asmio_reg_test_fixture.h"
#include "asmio_search.h"
#include "cfg_test.h"
#include "dev_part_manager.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dmgr_utility.h"
#include "asmdb.h"

#include <memory>
#include <typeinfo>

using namespace asmio_reg_test;

namespace
{

struct JEBROV_FACTORY_ROW
{
    int type;
    const std::type_info* cls;
    int reg_kind;  // -1: the class takes none
};

// Generated from the table of types of the base-family-8 MIO factory.
const JEBROV_FACTORY_ROW jebrov_factory_rows[] = {
    {147, &typeid(ASMIO_MIO_SSTL_LVDS_BUFFER_USED), -1},
    {148, &typeid(ASMIO_MIO_INPUT_BUFFER_IOCSR_STD), -1},
    {150, &typeid(ASMIO_MIO_GORSE_CORE_PLL_SELECT), -1},
    {156, &typeid(ASMIO_MIO_TERMINATION_CONTROL_RUPDN), -1},
    {157, &typeid(ASMIO_MIO_TERMINATION_CONTROL_SHIFT), -1},
    {160, &typeid(ASMIO_MIO_TERMINATION_MODE), -1},
    {206, &typeid(ASMIO_MIO_SET_T3_DELAY0_CHAIN), -1},
    {207, &typeid(ASMIO_MIO_SET_T3_DELAY1_CHAIN), -1},
    {231, &typeid(ASMIO_MIO_SET_SLEW_RATE), -1},
    {234, &typeid(ASMIO_MIO_SET_VOD), -1},
    {235, &typeid(ASMIO_MIO_SET_PRE_EMPHASIS_AMPLITUDE), -1},
    {236, &typeid(ASMIO_MIO_USE_DIFFERENTIAL_OUTPUT), -1},
    {237, &typeid(ASMIO_MIO_LVDS_TERMINATION_ENABLE), -1},
    {246, &typeid(ASMIO_MIO_USE_PCI_DIODE_CLAMP), -1},
    {249, &typeid(ASMIO_MIO_SET_DRIVE_STRENGTH), -1},
    {253, &typeid(ASMIO_MIO_USE_PSEUDO_DIFFERENTIAL_OUTPUT), -1},
    {265, &typeid(ASMIO_MIO_CLR_SELECT_DDIO_OE), -1},
    {269, &typeid(ASMIO_MIO_OE_INVERT), -1},
    {270, &typeid(ASMIO_MIO_CE_INVERT), 398},
    {271, &typeid(ASMIO_MIO_CLR_INVERT), -1},
    {272, &typeid(ASMIO_MIO_SCLR_INVERT), -1},
    {273, &typeid(ASMIO_MIO_USE_CLR), 398},
    {274, &typeid(ASMIO_MIO_POWERS_UP_HIGH), 398},
    {275, &typeid(ASMIO_MIO_USE_SCLR), 398},
    {276, &typeid(ASMIO_MIO_SET_CE_TO_TIE_OFF), 398},
    {277, &typeid(ASMIO_MIO_CLK_INVERT), 398},
    {278, &typeid(ASMIO_MIO_OEREG_CLK_INVERT_ENA), -1},
    {280, &typeid(ASMIO_MIO_CLK_INVERT), 397},
    {281, &typeid(ASMIO_MIO_CE_INVERT), 396},
    {284, &typeid(ASMIO_MIO_CE_INVERT), 397},
    {301, &typeid(ASMIO_MIO_DQS_CLK_SELECTION_MUX), -1},
    {305, &typeid(ASMIO_MIO_USE_BUS_HOLD), -1},
    {306, &typeid(ASMIO_MIO_USE_PULL_UP), -1},
    {307, &typeid(ASMIO_MIO_OUTPUT_DUTY_CYCLE), -1},
    {309, &typeid(ASMIO_MIO_DATA_INVERT), -1},
    {310, &typeid(ASMIO_MIO_USE_CLR), 396},
    {311, &typeid(ASMIO_MIO_USE_CLR), 397},
    {314, &typeid(ASMIO_MIO_REG_OUTREG_SELECT_OUTPUT), -1},
    {315, &typeid(ASMIO_MIO_REG_OEREG_SELECT_OUTPUT), -1},
    {318, &typeid(ASMIO_MIO_POWERS_UP_HIGH), 396},
    {319, &typeid(ASMIO_MIO_POWERS_UP_HIGH), 397},
    {320, &typeid(ASMIO_MIO_USE_SCLR), 396},
    {505, &typeid(ASMIO_MIO_USE_SCLR), 397},
    {508, &typeid(ASMIO_MIO_PIN_MODE), -1},
    {509, &typeid(ASMIO_MIO_SET_CE_TO_TIE_OFF), 397},
    {2566, &typeid(ASMIO_MIO_W5_INPUT_REGISTER_FIFO_RCLK_EN), -1},
    {2587, &typeid(ASMIO_MIO_HALF_RATE_CORE_OR_PHY_CLK_MUX_SELECT), -1},
    {2625, &typeid(ASMIO_MIO_W5_RBOE_LVL_CLK_NOBLK), -1},
    {2704, &typeid(ASMIO_MIO_LEVELING_CLK_ENA), -1},
    {2710, &typeid(ASMIO_JEBROV_LEVELING_DELAY_CHAIN_PHYCLK_ENA), -1},
    {2711, &typeid(ASMIO_JEBROV_LEVELING_DELAY_CHAIN_AC_CLK_INVERT), -1},
    {2712, &typeid(ASMIO_JEBROV_LEVELING_DELAY_CHAIN_AC_CLK_SEL), -1},
    {2715, &typeid(ASMIO_JEBROV_LEVELING_DELAY_CHAIN_CLK_SEL), -1},
    {2717, &typeid(ASMIO_JEBROV_LEVELING_DELAY_CHAIN_PLL_SEL), -1},
    {4496, &typeid(ASMIO_MIO_BITSLIP_CFG), -1},
    {4497, &typeid(ASMIO_MIO_TXOUT_FCLK_SELECT), -1},
    {4498, &typeid(ASMIO_MIO_INPUT_PATH_CE_EN), -1},
    {4499, &typeid(ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER), -1},
    {4500, &typeid(ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER), -1},
    {4501, &typeid(ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER), -1},
    {4502, &typeid(ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER), -1},
    {4503, &typeid(ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER), -1},
    {4507, &typeid(ASMIO_MIO_IP_SC_OR_FIFO_MODE_SEL), -1},
    {4508, &typeid(ASMIO_MIO_FIFO_MODE_SEL), -1},
    {4509, &typeid(ASMIO_MIO_LEVELING_PROGRAMMABLE_INVERT), -1},
    {4510, &typeid(ASMIO_MIO_JEBROV_EXISTS_ATOM), -1},
    {4511, &typeid(ASMIO_MIO_JEBROV_PROGRAMMABLE_INVERT), -1},
    {4512, &typeid(ASMIO_MIO_FIFO_WCLK_SELECT), -1},
    {4518, &typeid(ASMIO_MIO_OE_2X_CLK_EN), -1},
    {4519, &typeid(ASMIO_MIO_OE_2X_CLK_INV), -1},
    {4520, &typeid(ASMIO_MIO_OE_HALF_RATE_BYP_MUX), -1},
    {4521, &typeid(ASMIO_MIO_JEBROV_EXISTS_ATOM), -1},
    {4522, &typeid(ASMIO_MIO_FIFO_RCLK_SEL_MUX), -1},
    {4523, &typeid(ASMIO_MIO_JEBROV_EXISTS_ATOM), -1},
    {4530, &typeid(ASMIO_MIO_JEBROV_IOREG_DELAY_CHAIN_POWER_SAVING), -1},
    {4535, &typeid(ASMIO_MIO_JEBROV_PROGRAMMABLE_INVERT), -1},
    {4536, &typeid(ASMIO_MIO_RB_IREG_T1T3_BYPASS), -1},
    {4537, &typeid(ASMIO_MIO_DELAY_CHAIN_IPSC_CONTROL_ENABLE), -1},
    {4538, &typeid(ASMIO_MIO_DESKEW_DELAY_CHAIN_CFF_SETTING), -1},
    {4539, &typeid(ASMIO_MIO_DELAY_CHAIN_IPSC_CONTROL_ENABLE), -1},
    {4540, &typeid(ASMIO_MIO_DESKEW_DELAY_CHAIN_CFF_SETTING), -1},
    {4541, &typeid(ASMIO_MIO_DELAY_CHAIN_IPSC_CONTROL_ENABLE), -1},
    {4542, &typeid(ASMIO_MIO_DESKEW_DELAY_CHAIN_CFF_SETTING), -1},
    {4569, &typeid(ASMIO_MIO_RB_OE0_INV), -1},
    {4640, &typeid(ASMIO_ZENNOCKV_RX_ENABLE_LOOPBACK_PATH), -1},
};

// The register kind that a factory object keeps; -1 for a class without one.
int jebrov_reg_kind_of(ASM_ARCH_GROUP* object)
{
    if (auto* s = dynamic_cast<ASMIO_MIO_CE_INVERT*>(object))
        return ASMIO_REG_TEST_ACCESS::reg_kind(*s);
    if (auto* s = dynamic_cast<ASMIO_MIO_CLK_INVERT*>(object))
        return ASMIO_REG_TEST_ACCESS::reg_kind(*s);
    if (auto* s = dynamic_cast<ASMIO_MIO_POWERS_UP_HIGH*>(object))
        return ASMIO_REG_TEST_ACCESS::reg_kind(*s);
    if (auto* s = dynamic_cast<ASMIO_MIO_USE_CLR*>(object))
        return ASMIO_REG_TEST_ACCESS::reg_kind(*s);
    if (auto* s = dynamic_cast<ASMIO_MIO_USE_SCLR*>(object))
        return ASMIO_REG_TEST_ACCESS::reg_kind(*s);
    if (auto* s = dynamic_cast<ASMIO_MIO_SET_CE_TO_TIE_OFF*>(object))
        return static_cast<int>(s->get_reg_kind());
    return -1;
}

// The user-family flag of the five classes that keep it; -1 for the others.
int jebrov_flag_of(ASM_ARCH_GROUP* object)
{
    if (auto* s = dynamic_cast<ASMIO_MIO_LEVELING_CLK_ENA*>(object))
        return s->is_jebrov_user_family();
    if (auto* s = dynamic_cast<ASMIO_JEBROV_LEVELING_DELAY_CHAIN_CLK_SEL*>(object))
        return s->is_jebrov_user_family();
    if (auto* s = dynamic_cast<ASMIO_JEBROV_LEVELING_DELAY_CHAIN_PLL_SEL*>(object))
        return s->is_jebrov_user_family();
    if (auto* s = dynamic_cast<ASMIO_MIO_RB_IREG_T1T3_BYPASS*>(object))
        return s->is_jebrov_user_family();
    if (auto* s = dynamic_cast<ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER*>(object))
        return s->is_jebrov_user_family();
    return -1;
}

// The current device for the output-enable rule: device `device` made for `part`.
struct JEBROV_CURRENT_DEVICE
{
    JEBROV_CURRENT_DEVICE(int device, int part)
    {
        DEV_TEST_DEVICE_BUILDER builder;
        builder.create_basic_info(static_cast<DEV_FAMILY_ENUM>(8), static_cast<DEV_DEVICE_ENUM>(device), part);
        dmgr_test_set_current_device(builder.build());
    }
    ~JEBROV_CURRENT_DEVICE() { dmgr_test_set_current_device(nullptr); }
};

// The first catalogue part of a device; DEV_PART_GENERIC when it has none.
int jebrov_first_part_of(int device)
{
    for (int part = 1; part < DEV_PART_GENERIC; ++part)
        if (static_cast<int>(DEV_PART_MANAGER::get_device_of(part)) == device)
            return part;
    return DEV_PART_GENERIC;
}

}  // namespace

// Every type of the factory's table gives its class, with the register kind of its row and the
// user-family flag where the class keeps one; types outside the table give null.
TEST(AsmioRegJebrov, FactoryRows)
{
    REG_COMPILE f;
    f.build(8, 8);
    JEBROV_CURRENT_DEVICE device(38, DEV_PART_GENERIC);
    for (const bool user_family_8 : {true, false})
        for (const JEBROV_FACTORY_ROW& row : jebrov_factory_rows)
        {
            const ASMDB_ARCH_GROUP_BASE group = reg_group(row.type);
            std::unique_ptr<ASM_ARCH_GROUP> object(
                asmio_search_for_jebrov_mio_arch_groups(&group, nullptr, nullptr, user_family_8));
            ASSERT_NE(object, nullptr) << row.type;
            const ASM_ARCH_GROUP& found = *object;
            EXPECT_EQ(typeid(found), *row.cls) << row.type;
            EXPECT_EQ(jebrov_reg_kind_of(object.get()), row.reg_kind) << row.type;
            const int flag = jebrov_flag_of(object.get());
            if (flag != -1)
            {
                EXPECT_EQ(flag, user_family_8 ? 1 : 0) << row.type;
            }
            if (auto* cdatain = dynamic_cast<ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER*>(object.get()))
            {
                EXPECT_EQ(cdatain->cdatain_index(), row.type - 4499);
            }
        }
    for (int type : {146, 149, 4504, 4506, 0, 5000})
    {
        const ASMDB_ARCH_GROUP_BASE group = reg_group(type);
        EXPECT_EQ(asmio_search_for_jebrov_mio_arch_groups(&group, nullptr, nullptr, true), nullptr) << type;
    }
    const ASMDB_ARCH_GROUP_BASE wrong = reg_group(4504);
    EXPECT_FATAL_INTERNAL_ERROR(ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER(&wrong, true), "Unhandled arch type", "ASMIO");
}

// The output-enable inversion of bank 0 is off on engineering samples of the listed devices and
// whenever the switch asks for the original setting.
TEST(AsmioRegJebrov, OutputEnableInversionByDevice)
{
    REG_COMPILE f;
    f.build(8, 8);
    const int sample_part = jebrov_first_part_of(36);
    ASSERT_NE(sample_part, DEV_PART_GENERIC);
    ASSERT_TRUE(DEV_PART_MANAGER::test_part_trait_of(sample_part, DEV_PART_TRAIT_ENGINEERING_SAMPLE));
    const ASMDB_ARCH_GROUP_BASE group = reg_group(4569);
    struct CASE
    {
        int device;
        int part;
        bool original_setting;
        bool expected;
    };
    const CASE cases[] = {
        {36, sample_part, false, false}, {36, DEV_PART_GENERIC, false, true}, {38, DEV_PART_GENERIC, false, true},
        {38, DEV_PART_GENERIC, true, false}, {36, DEV_PART_GENERIC, true, false},
    };
    for (const CASE& c : cases)
    {
        JEBROV_CURRENT_DEVICE device(c.device, c.part);
        cfg_set_on("asmio_original_oe0_setting", c.original_setting);
        EXPECT_EQ(ASMIO_MIO_RB_OE0_INV(&group).enable_oe0_invert(), c.expected) << c.device << " " << c.part;
    }
    dmgr_test_set_current_device(nullptr);
    EXPECT_FATAL_INTERNAL_ERROR(ASMIO_MIO_RB_OE0_INV{&group}, "m_dev_device != NULL", "ASMIO");
    f.c.set_families(51, 51);
    EXPECT_FATAL_INTERNAL_ERROR(ASMIO_MIO_RB_OE0_INV{&group}, "Unknown Family", "ASMIO");
}

namespace
{

constexpr int JEBROV_EL_DESERIALIZER = 2571;

enum JEBROV_SOURCE
{
    JEBROV_NO_SOURCE,
    JEBROV_DPA,
    JEBROV_PLL_LVDS,
    JEBROV_PLAIN,
};

// An atom that drives input (port, literal) of `to`: a plain atom, or one of the given kind.
CDB_ATOM_NODE* jebrov_drive(REG_COMPILE& f, CDB_ATOM_NODE* to, int port, JEBROV_SOURCE kind, int literal = 0)
{
    if (kind == JEBROV_NO_SOURCE)
        return nullptr;
    CDB_ATOM_NODE* source = f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
    if (kind == JEBROV_DPA)
        NB::add_kind(source, CDB_ATOM_KIND_SERDES_DPA);
    else if (kind == JEBROV_PLL_LVDS)
        NB::add_kind(source, CDB_ATOM_KIND_PLL_LVDS_OUTPUT);
    NB::connect(NB::add_oterm(source, reg_out(1)), NB::add_iterm(to, reg_in(port), literal));
    return source;
}

// One phase of a setting of group `type` over `atom` at I/O 0.
template <typename SETTING, typename... ARGS>
REG_WRITES jebrov_run(REG_COMPILE& f, CDB_ATOM_NODE* atom, int type, ARGS... args)
{
    const ASMDB_ARCH_GROUP_BASE group = reg_group(type);
    SETTING setting(&group, args...);
    return f.run(setting, {atom});
}

}  // namespace

// The FIFO mode of a deserializer: 0 and 1 at once, 2 to 4 (written 2, 3, 5) after checking
// that its clock comes from a PLL LVDS output (user family 18) or a DPA SERDES (otherwise).
TEST(AsmioRegJebrov, FifoModeByClockSource)
{
    struct CASE
    {
        int mode;  // -1: no mode
        JEBROV_SOURCE clock;
        int user_family;
        REG_WRITES expected;
        const char* fatal;
    };
    const CASE cases[] = {
        {0, JEBROV_NO_SOURCE, 8, {{0, 0}}, nullptr},
        {1, JEBROV_NO_SOURCE, 8, {{0, 1}}, nullptr},
        {2, JEBROV_DPA, 8, {{0, 2}}, nullptr},
        {3, JEBROV_DPA, 8, {{0, 3}}, nullptr},
        {4, JEBROV_DPA, 8, {{0, 5}}, nullptr},
        {2, JEBROV_PLL_LVDS, 18, {{0, 2}}, nullptr},
        {2, JEBROV_DPA, 18, {}, "lvds_atom->is_pll_lvds_output()"},
        {2, JEBROV_PLL_LVDS, 8, {}, "lvds_atom->is_serdes_dpa()"},
        {4, JEBROV_NO_SOURCE, 8, {}, "cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()"},
        {5, JEBROV_DPA, 8, {}, "Unhandled fifo mode"},
        {-1, JEBROV_DPA, 8, {}, "Illegal FIFO atom state"},
    };
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* des = f.atom(CDB_ATOM_KIND_IR_FIFO_USERDES, JEBROV_EL_DESERIALIZER);
        f.build(8, c.user_family);
        ASSERT_EQ(static_cast<int>(asmio_reg::usage_of(des)), 42);
        f.io(0, {42});
        if (c.mode != -1)
            NB::set_enum_setting(des, 5051, c.mode);
        jebrov_drive(f, des, 6913, c.clock);
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(jebrov_run<ASMIO_MIO_FIFO_MODE_SEL>(f, des, 4508), c.fatal, "ASMIO");
        else
            EXPECT_EQ(jebrov_run<ASMIO_MIO_FIFO_MODE_SEL>(f, des, 4508), c.expected) << c.mode << " " << c.clock;
    }
}

// The deserializer's configuration values: bit slip and the dynamic FIFO mode must be there,
// the transmitter clock select counts as off without a value, the clock-enable bit follows the
// enable input; none of them writes for an input register.
TEST(AsmioRegJebrov, DeserializerValues)
{
    for (const bool with_values : {true, false})
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* des = f.atom(CDB_ATOM_KIND_IR_FIFO_USERDES, JEBROV_EL_DESERIALIZER);
        CDB_ATOM_NODE* reg = f.ff(REG_IN_FF);
        f.build(8, 8);
        f.io(0, {42});
        if (with_values)
        {
            NB::set_uint_setting(des, 524, 3);
            NB::set_bool_setting(des, 677, true);
            NB::set_bool_setting(des, 679, true);
            jebrov_drive(f, des, 6903, JEBROV_PLAIN);
            EXPECT_EQ(jebrov_run<ASMIO_MIO_BITSLIP_CFG>(f, des, 4496), (REG_WRITES{{0, 3}}));
            EXPECT_EQ(jebrov_run<ASMIO_MIO_IP_SC_OR_FIFO_MODE_SEL>(f, des, 4507), (REG_WRITES{{0, 1}}));
        }
        else
        {
            EXPECT_FATAL_INTERNAL_ERROR(jebrov_run<ASMIO_MIO_BITSLIP_CFG>(f, des, 4496), "Illegal FIFO atom state",
                                        "ASMIO");
            EXPECT_FATAL_INTERNAL_ERROR(
                jebrov_run<ASMIO_MIO_IP_SC_OR_FIFO_MODE_SEL>(f, des, 4507),
                "s_cga_interface->get_bool_data(atom, CGA_BOOL_IR_FIFO_USERDES_A_USE_DYNAMIC_FIFO_MODE, "
                "&use_dynamic_fifo_mode)",
                "ASMIO");
        }
        const int on = with_values ? 1 : 0;
        EXPECT_EQ(jebrov_run<ASMIO_MIO_TXOUT_FCLK_SELECT>(f, des, 4497), (REG_WRITES{{0, on}}));
        EXPECT_EQ(jebrov_run<ASMIO_MIO_INPUT_PATH_CE_EN>(f, des, 4498), (REG_WRITES{{0, on}}));
        EXPECT_EQ(jebrov_run<ASMIO_MIO_BITSLIP_CFG>(f, reg, 4496), REG_WRITES{});
        EXPECT_EQ(jebrov_run<ASMIO_MIO_TXOUT_FCLK_SELECT>(f, reg, 4497), REG_WRITES{});
    }
}

// The T1/T3 bypass: only deserializers of user family 8 clocked by a DPA SERDES whose value 572
// is clear write 1.
TEST(AsmioRegJebrov, InputRegisterBypassForDpaClocks)
{
    struct CASE
    {
        bool flag;
        JEBROV_SOURCE clock;
        int dpa_value;  // -1: absent
        REG_WRITES expected;
        const char* fatal;
    };
    const CASE cases[] = {
        {true, JEBROV_DPA, 0, {{0, 1}}, nullptr},
        {true, JEBROV_DPA, 1, {}, nullptr},
        {false, JEBROV_DPA, 0, {}, nullptr},
        {true, JEBROV_PLL_LVDS, 0, {}, nullptr},
        {true, JEBROV_NO_SOURCE, 0, {}, nullptr},
        {true, JEBROV_DPA, -1, {}, "Illegal serdes dpa atom"},
    };
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* des = f.atom(CDB_ATOM_KIND_IR_FIFO_USERDES, JEBROV_EL_DESERIALIZER);
        f.build(8, 8);
        f.io(0, {42});
        CDB_ATOM_NODE* source = jebrov_drive(f, des, 6913, c.clock);
        if (source != nullptr && c.dpa_value != -1)
            NB::set_bool_setting(source, 572, c.dpa_value != 0);
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(jebrov_run<ASMIO_MIO_RB_IREG_T1T3_BYPASS>(f, des, 4536, c.flag), c.fatal,
                                        "ASMIO");
        else
            EXPECT_EQ(jebrov_run<ASMIO_MIO_RB_IREG_T1T3_BYPASS>(f, des, 4536, c.flag), c.expected)
                << c.flag << " " << c.clock << " " << c.dpa_value;
    }
}

// The clock enable of the input path: a missing enable writes 0, a driven one or a tie to
// ground 1, a tie to VCC on a port that floats high nothing.
TEST(AsmioRegJebrov, InputPathClockEnable)
{
    enum
    {
        MISSING,
        DRIVEN,
        TIED_GND,
        TIED_VCC,
    };
    struct CASE
    {
        int enable;
        bool floats_high;
        REG_WRITES expected;
    };
    const CASE cases[] = {
        {MISSING, true, {{0, 0}}}, {DRIVEN, true, {{0, 1}}},   {TIED_GND, true, {{0, 1}}},
        {TIED_VCC, true, {}},      {TIED_VCC, false, {{0, 1}}},
    };
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* reg = f.ff(REG_IN_FF);
        f.build(8, 8);
        ASSERT_EQ(static_cast<int>(asmio_reg::usage_of(reg)), 5);
        f.io(0, {5});
        NB::set_floats_high(reg, reg_in(8), c.floats_high);
        if (c.enable == DRIVEN)
            f.drive(reg, 8);
        else if (c.enable != MISSING)
            REG_COMPILE::tie(reg, 8, c.enable == TIED_VCC);
        EXPECT_EQ(jebrov_run<ASMIO_MIO_INPUT_PATH_CE_EN>(f, reg, 4498), c.expected) << c.enable;
    }
}

// Half-rate outputs: the bypass mux writes 0 only for a VCC tie of input 75, the core-or-PHY
// clock select 1 when both clock inputs come from a PHY clock buffer, and the existence bit
// whether input 75 is driven.  The double-rate registers enable their clock and copy its
// inversion.
TEST(AsmioRegJebrov, HalfRateAndDoubleRateClocks)
{
    enum
    {
        MISSING,
        DRIVEN,
        TIED_GND,
        TIED_VCC,
    };
    for (int input_75 : {MISSING, DRIVEN, TIED_GND, TIED_VCC})
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* ddio = f.atom(CDB_ATOM_KIND_DDIO_OUT, EL_DDIO_OUT, 440);
        f.build(8, 8);
        const int usage = static_cast<int>(asmio_reg::usage_of(ddio));
        ASSERT_EQ(usage, 34);
        f.io(0, {usage});
        if (input_75 == DRIVEN)
            f.drive(ddio, 75);
        else if (input_75 != MISSING)
            REG_COMPILE::tie(ddio, 75, input_75 == TIED_VCC);
        EXPECT_EQ(jebrov_run<ASMIO_MIO_OE_HALF_RATE_BYP_MUX>(f, ddio, 4520),
                  (REG_WRITES{{0, input_75 == TIED_VCC ? 0 : 1}}))
            << input_75;
        EXPECT_EQ(jebrov_run<ASMIO_MIO_JEBROV_EXISTS_ATOM>(f, ddio, 4521),
                  (REG_WRITES{{0, input_75 == DRIVEN ? 1 : 0}}))
            << input_75;
        EXPECT_EQ(jebrov_run<ASMIO_MIO_HALF_RATE_CORE_OR_PHY_CLK_MUX_SELECT>(f, ddio, 2587), (REG_WRITES{{0, 0}}));
    }
    // Clock input 582: 0 missing, 1 driven by another atom, 2 by the PHY clock buffer of 581.
    for (int lo : {0, 1, 2})
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* ddio = f.atom(CDB_ATOM_KIND_DDIO_OUT, EL_DDIO_OUT, 440);
        f.build(8, 8);
        f.io(0, {34});
        CDB_ATOM_NODE* clock = f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
        NB::add_kind(clock, CDB_ATOM_KIND_PHY_CLKBUF);
        CDB_ATOM_OTERM* out = NB::add_oterm(clock, reg_out(1));
        NB::connect(out, NB::add_iterm(ddio, reg_in(581)));
        if (lo == 1)
            jebrov_drive(f, ddio, 582, JEBROV_PLAIN);
        else if (lo == 2)
            NB::connect(out, NB::add_iterm(ddio, reg_in(582)));
        if (lo == 0)
            EXPECT_FATAL_INTERNAL_ERROR(jebrov_run<ASMIO_MIO_HALF_RATE_CORE_OR_PHY_CLK_MUX_SELECT>(f, ddio, 2587),
                                        "cdb_is_connected(iterm_lo) && !iterm_lo->is_vcc_or_gnd()", "ASMIO");
        else if (lo == 1)
            EXPECT_FATAL_INTERNAL_ERROR(jebrov_run<ASMIO_MIO_HALF_RATE_CORE_OR_PHY_CLK_MUX_SELECT>(f, ddio, 2587),
                                        "source_atom_hi == source_atom_lo", "ASMIO");
        else
        {
            EXPECT_EQ(jebrov_run<ASMIO_MIO_HALF_RATE_CORE_OR_PHY_CLK_MUX_SELECT>(f, ddio, 2587), (REG_WRITES{{0, 1}}));
            // Without the mask bit of its kind the atom is no half-rate output.
            f.model->m_index_to_atom[REG_BLOCK][0].clear(reg_usage(34));
            EXPECT_EQ(jebrov_run<ASMIO_MIO_HALF_RATE_CORE_OR_PHY_CLK_MUX_SELECT>(f, ddio, 2587), REG_WRITES{});
        }
    }
    for (const bool inverted : {false, true})
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* oe_2x = f.atom(CDB_ATOM_KIND_FF, EL_FF, 398);
        f.c.on_path(oe_2x, 850);
        f.build(8, 8);
        ASSERT_EQ(static_cast<int>(asmio_reg::usage_of(oe_2x)), 66);
        EXPECT_EQ(jebrov_run<ASMIO_MIO_OE_2X_CLK_EN>(f, oe_2x, 4518), (REG_WRITES{{0, 1}}));
        f.drive(oe_2x, 7, inverted);
        f.io(0, {65});
        EXPECT_EQ(jebrov_run<ASMIO_MIO_OE_2X_CLK_INV>(f, oe_2x, 4519), REG_WRITES{});
        f.io(0, {66});
        EXPECT_EQ(jebrov_run<ASMIO_MIO_OE_2X_CLK_INV>(f, oe_2x, 4519), (REG_WRITES{{0, inverted ? 1 : 0}}));
    }
}

namespace
{

// Routing behind input `port` of `atom` through elements of the (type, line name) pairs,
// farthest first.
void jebrov_route_lines(REG_COMPILE& f, CDB_ATOM_NODE* atom, int port,
                        const std::vector<std::pair<int, const char*>>& lines)
{
    std::vector<CDB_RE_NODE*> nodes;
    if (lines.empty())
        return;
    std::vector<int> types;
    for (const auto& line : lines)
        types.push_back(line.first);
    switch (types.size())
    {
    case 1: nodes = f.route(atom, port, {types[0]}, 0); break;
    case 2: nodes = f.route(atom, port, {types[0], types[1]}, 0); break;
    default: nodes = f.route(atom, port, {types[0], types[1], types[2]}, 0); break;
    }
    for (std::size_t i = 0; i < nodes.size(); ++i)
        f.rb.set_blc_names(nodes[i], static_cast<DEV_ELEMENT_ENUM>(1), "re", lines[i].second, 0);
}

}  // namespace

// The FIFO write clock: exactly one of "CLKIN0", "DQS_BUS" and "FCLK" (or all three) must feed
// the clock; "FCLK" writes nothing, "CLKIN0" 0 and the DQS bus 1.
TEST(AsmioRegJebrov, FifoWriteClockByLine)
{
    struct CASE
    {
        std::vector<std::pair<int, const char*>> lines;
        REG_WRITES expected;
        bool fatal;
    };
    const CASE cases[] = {
        {{{591, "CLKIN0"}}, {{0, 0}}, false},
        {{{592, "DQS_BUS"}}, {{0, 1}}, false},
        {{{591, "FCLK"}}, {}, false},
        {{{591, "CLKIN0"}, {592, "DQS_BUS"}, {591, "FCLK"}}, {}, false},
        {{{591, "CLKIN0"}, {592, "DQS_BUS"}}, {}, true},
        {{{592, "CLKIN0"}}, {}, true},
        {{}, {}, true},
    };
    for (const CASE& c : cases)
        for (const bool deserializer : {false, true})
        {
            REG_COMPILE f;
            CDB_ATOM_NODE* atom = deserializer ? f.atom(CDB_ATOM_KIND_IR_FIFO_USERDES, JEBROV_EL_DESERIALIZER)
                                               : f.atom(CDB_ATOM_KIND_DDIO_IN, EL_MP_DDIO_IN);
            f.build(8, 8);
            f.io(0, {deserializer ? 42 : 9});
            jebrov_route_lines(f, atom, deserializer ? 6913 : 7, c.lines);
            if (c.fatal)
                EXPECT_FATAL_INTERNAL_ERROR(jebrov_run<ASMIO_MIO_FIFO_WCLK_SELECT>(f, atom, 4512),
                                            "found_clkin0 ^ found_dqsbus ^ found_fclk", "ASMIO");
            else
                EXPECT_EQ(jebrov_run<ASMIO_MIO_FIFO_WCLK_SELECT>(f, atom, 4512), c.expected)
                    << c.lines.size() << " " << deserializer;
        }
}

// The FIFO read clock: a tie writes 3 whatever the lines; else "CLKIN1" 0, "DQS_CLK" 1,
// "SEQ_HR_CLK" 2; a read-clock select driven by an I/O configuration atom writes nothing, any
// other source stops the run.
TEST(AsmioRegJebrov, FifoReadClockByLine)
{
    enum
    {
        LINES,
        TIED,
        SELECT_FROM_CONFIG,
        SELECT_UNDRIVEN,
        PLAIN_SOURCE,
    };
    struct CASE
    {
        int kind;
        std::vector<std::pair<int, const char*>> lines;
        REG_WRITES expected;
        const char* fatal;
    };
    const CASE cases[] = {
        {LINES, {{591, "CLKIN1"}}, {{0, 0}}, nullptr},
        {LINES, {{779, "DQS_CLK"}}, {{0, 1}}, nullptr},
        {LINES, {{779, "SEQ_HR_CLK"}, {779, "DQS_CLK"}}, {{0, 1}}, nullptr},
        {LINES, {{779, "SEQ_HR_CLK"}}, {{0, 2}}, nullptr},
        {TIED, {}, {{0, 3}}, nullptr},
        {SELECT_FROM_CONFIG, {}, {}, nullptr},
        {SELECT_UNDRIVEN, {}, {}, "cdb_is_connected(dest_atom_iterm)"},
        {PLAIN_SOURCE, {}, {}, "unknown clock source for MIO_FIFO_RCLK_SEL_MUX archgroup"},
    };
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* des = f.atom(CDB_ATOM_KIND_IR_FIFO_USERDES, JEBROV_EL_DESERIALIZER);
        f.build(8, 8);
        f.io(0, {42});
        if (c.kind == LINES)
            jebrov_route_lines(f, des, 6908, c.lines);
        else if (c.kind == TIED)
            REG_COMPILE::tie(des, 6908, false);
        else if (c.kind == PLAIN_SOURCE)
            jebrov_drive(f, des, 6908, JEBROV_PLAIN);
        else
        {
            CDB_ATOM_NODE* select = jebrov_drive(f, des, 6908, JEBROV_PLAIN);
            NB::add_kind(select, CDB_ATOM_KIND_READ_FIFO_READ_CLOCK_SELECT);
            if (c.kind == SELECT_FROM_CONFIG)
            {
                CDB_ATOM_NODE* config = jebrov_drive(f, select, 3407, JEBROV_PLAIN);
                NB::add_kind(config, CDB_ATOM_KIND_IO_CONFIG);
            }
        }
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(jebrov_run<ASMIO_MIO_FIFO_RCLK_SEL_MUX>(f, des, 4522), c.fatal, "ASMIO");
        else
            EXPECT_EQ(jebrov_run<ASMIO_MIO_FIFO_RCLK_SEL_MUX>(f, des, 4522), c.expected) << c.kind;
    }
}

// Delay chains: the dynamic control of T1 and T9 chains needs five control literals from the
// expected configuration output; the power-saving bit is written when the I/O uses none of the
// chains; the deskew values of the pad by group type.
TEST(AsmioRegJebrov, DelayChainSettings)
{
    struct CASE
    {
        int type;
        const char* name;
        int path;
        int usage;
        bool in_mask;
        int source;
        int literals;  // wired
        REG_WRITES expected;
        const char* fatal;
    };
    const CASE cases[] = {
        {4537, "DELAY_CHAIN_T1", 852, 46, true, 528, 5, {{0, 1}}, nullptr},
        {4539, "DELAY_CHAIN_T9", 851, 47, true, 4676, 5, {{0, 1}}, nullptr},
        {4541, "DELAY_CHAIN_T9", 850, 48, true, 4675, 5, {{0, 1}}, nullptr},
        {4539, "DELAY_CHAIN_T1", 852, 46, true, 528, 5, {}, nullptr},
        {4537, "DELAY_CHAIN_T1", 852, 46, false, 528, 5, {}, "set_bit"},
        {4537, "DELAY_CHAIN_T1", 852, 46, true, 4676, 5, {}, "port_type == dynamic_src_type"},
        {4537, "DELAY_CHAIN_T1", 852, 46, true, 528, 2, {}, "cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()"},
        {4538, "DELAY_CHAIN_T1", 852, 46, true, 528, 5, {}, "Unsupported Dynamic Delay Chain in IO register detected."},
    };
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* chain = f.c.atom(CDB_ATOM_KIND_DELAY_CHAIN, static_cast<DEV_ELEMENT_ENUM>(EL_DELAY_CHAIN), 1,
                                        c.name);
        f.c.on_path(chain, c.path);
        CDB_ATOM_NODE* config = f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
        NB::add_kind(config, CDB_ATOM_KIND_IO_CONFIG);
        f.build(8, 8);
        ASSERT_EQ(static_cast<int>(asmio_reg::usage_of(chain)), c.usage) << c.name;
        f.io(0, {c.in_mask ? c.usage : 3});
        for (int literal = 0; literal < c.literals; ++literal)
        {
            CDB_ATOM_OTERM* out = NB::add_oterm(config, reg_out(c.source), literal);
            NB::set_usage(out, reg_out(c.source));
            NB::connect(out, NB::add_iterm(chain, reg_in(271), literal));
        }
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(jebrov_run<ASMIO_MIO_DELAY_CHAIN_IPSC_CONTROL_ENABLE>(f, chain, c.type),
                                        c.fatal, "ASMIO");
        else
            EXPECT_EQ(jebrov_run<ASMIO_MIO_DELAY_CHAIN_IPSC_CONTROL_ENABLE>(f, chain, c.type), c.expected)
                << c.type << " " << c.name;
        // Power saving: 1 only while the I/O uses none of the T1 and T9 chains.
        EXPECT_EQ(jebrov_run<ASMIO_MIO_JEBROV_IOREG_DELAY_CHAIN_POWER_SAVING>(f, chain, 4530),
                  c.in_mask ? REG_WRITES{} : (REG_WRITES{{0, 1}}));
    }
    REG_COMPILE f;
    CDB_ATOM_NODE* chain = f.atom(CDB_ATOM_KIND_DELAY_CHAIN, EL_DELAY_CHAIN, 1);
    CDB_ATOM_NODE* pad = f.pad();
    f.build(8, 8);
    f.io(0, {2}, pad);
    EXPECT_FATAL_INTERNAL_ERROR(jebrov_run<ASMIO_MIO_JEBROV_IOREG_DELAY_CHAIN_POWER_SAVING>(f, chain, 4531),
                                "Unsupported Power Saving attribute in IO register detected.", "ASMIO");
    NB::set_uint_setting(pad, 144, 1);
    NB::set_uint_setting(pad, 152, 2);
    NB::set_uint_setting(pad, 298, 3);
    EXPECT_EQ(jebrov_run<ASMIO_MIO_DESKEW_DELAY_CHAIN_CFF_SETTING>(f, pad, 4538), (REG_WRITES{{0, 1}}));
    EXPECT_EQ(jebrov_run<ASMIO_MIO_DESKEW_DELAY_CHAIN_CFF_SETTING>(f, pad, 4540), (REG_WRITES{{0, 2}}));
    EXPECT_EQ(jebrov_run<ASMIO_MIO_DESKEW_DELAY_CHAIN_CFF_SETTING>(f, pad, 4542), (REG_WRITES{{0, 3}}));
    EXPECT_EQ(jebrov_run<ASMIO_MIO_DESKEW_DELAY_CHAIN_CFF_SETTING>(f, chain, 4542), REG_WRITES{});
    EXPECT_FATAL_INTERNAL_ERROR(jebrov_run<ASMIO_MIO_DESKEW_DELAY_CHAIN_CFF_SETTING>(f, pad, 4539),
                                "Unknown delay chain arch group detected.", "ASMIO");
}

// Existence bits and the DQS-input inversion by usage.
TEST(AsmioRegJebrov, ExistenceAndInversionByUsage)
{
    REG_COMPILE f;
    CDB_ATOM_NODE* reg = f.ff(REG_IN_FF);
    CDB_ATOM_NODE* des = f.atom(CDB_ATOM_KIND_IR_FIFO_USERDES, JEBROV_EL_DESERIALIZER);
    CDB_ATOM_NODE* ibuf = f.ibuf();
    CDB_ATOM_NODE* select = f.atom(CDB_ATOM_KIND_READ_FIFO_READ_CLOCK_SELECT, 1120);
    f.build(8, 8);
    ASSERT_EQ(static_cast<int>(asmio_reg::usage_of(select)), 43);
    f.io(0, {5, 42, 3, 43});
    EXPECT_EQ(jebrov_run<ASMIO_MIO_JEBROV_EXISTS_ATOM>(f, reg, 4510), (REG_WRITES{{0, 1}}));
    EXPECT_EQ(jebrov_run<ASMIO_MIO_JEBROV_EXISTS_ATOM>(f, des, 4510), (REG_WRITES{{0, 1}}));
    EXPECT_EQ(jebrov_run<ASMIO_MIO_JEBROV_EXISTS_ATOM>(f, ibuf, 4510), REG_WRITES{});
    EXPECT_EQ(jebrov_run<ASMIO_MIO_JEBROV_EXISTS_ATOM>(f, select, 4523), (REG_WRITES{{0, 0}}));
    jebrov_drive(f, select, 3407, JEBROV_PLAIN);
    EXPECT_EQ(jebrov_run<ASMIO_MIO_JEBROV_EXISTS_ATOM>(f, select, 4523), (REG_WRITES{{0, 1}}));
    EXPECT_FATAL_INTERNAL_ERROR(jebrov_run<ASMIO_MIO_JEBROV_EXISTS_ATOM>(f, reg, 4522),
                                "unknown arch_type for MIO_DQS_EXISTS_ATOM archgroup", "ASMIO");

    EXPECT_FATAL_INTERNAL_ERROR(jebrov_run<ASMIO_MIO_JEBROV_PROGRAMMABLE_INVERT>(f, reg, 4511),
                                "atom->implements(input_port)", "ASMIO");
    f.drive(reg, 7, true);
    EXPECT_EQ(jebrov_run<ASMIO_MIO_JEBROV_PROGRAMMABLE_INVERT>(f, reg, 4511), (REG_WRITES{{0, 1}}));
    EXPECT_EQ(jebrov_run<ASMIO_MIO_JEBROV_PROGRAMMABLE_INVERT>(f, reg, 4535), REG_WRITES{});
    NB::set_floats_high(des, reg_in(6908), true);
    REG_COMPILE::tie(des, 6908, false);
    EXPECT_EQ(jebrov_run<ASMIO_MIO_JEBROV_PROGRAMMABLE_INVERT>(f, des, 4535), (REG_WRITES{{0, 1}}));
    NB::add_iterm(des, reg_in(6913));
    EXPECT_EQ(jebrov_run<ASMIO_MIO_JEBROV_PROGRAMMABLE_INVERT>(f, des, 4511), REG_WRITES{});
    EXPECT_FATAL_INTERNAL_ERROR(jebrov_run<ASMIO_MIO_JEBROV_PROGRAMMABLE_INVERT>(f, des, 4512),
                                "don't know how to process this archgroup in get_jebrov_dqs_input_port_status",
                                "ASMIO");
}

namespace
{

enum CDATAIN_ATOM
{
    CDATAIN_IN_FF,
    CDATAIN_DDIO_IN,
    CDATAIN_IBUF,
    CDATAIN_DESERIALIZER,
};

// The core data line of group `type` over an atom of `kind` at I/O 0 with `usages`, whose
// output (port, literal) reaches a routing element of `re_type` on line `line`.
REG_WRITES cdatain_register_run(CDATAIN_ATOM kind, const std::vector<int>& usages, int type, int port, int literal,
                                const char* line, int re_type = 591)
{
    REG_COMPILE f;
    CDB_ATOM_NODE* a = kind == CDATAIN_IN_FF         ? f.ff(REG_IN_FF)
                       : kind == CDATAIN_DDIO_IN     ? f.atom(CDB_ATOM_KIND_DDIO_IN, EL_MP_DDIO_IN)
                       : kind == CDATAIN_IBUF        ? f.ibuf()
                                                     : f.atom(CDB_ATOM_KIND_IR_FIFO_USERDES, JEBROV_EL_DESERIALIZER);
    f.build(8, 8);
    for (int usage : usages)
        f.io(0, {usage});
    NB::connect(NB::add_oterm(a, reg_out(port), literal),
                NB::add_iterm(f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898)), reg_in(1)));
    CDB_RE_OBJECT* out = f.rb.add_output(f.rb.add_node(70000, static_cast<CDB_RE_TYPE>(14), a), reg_out(port), literal);
    CDB_RE_NODE* node = f.rb.add_node(70001, static_cast<CDB_RE_TYPE>(re_type));
    f.rb.set_blc_names(node, static_cast<DEV_ELEMENT_ENUM>(1), "re", line, 0);
    f.rb.connect(out, node, reg_in(1));
    return jebrov_run<ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER>(f, a, type, true);
}

}  // namespace

// The register path: the candidate of the I/O's usage writes its value when its output reaches
// the core data line of the group's index; input buffers serve only lines 0 and 1.
TEST(AsmioRegJebrov, CdatainRegisterPathByLine)
{
    struct CASE
    {
        CDATAIN_ATOM kind;
        std::vector<int> usages;
        int type;
        int port;
        int literal;
        const char* line;
        int re_type;
        REG_WRITES expected;
    };
    const CASE cases[] = {
        {CDATAIN_IN_FF, {5}, 4501, 10, 0, "CDATA2IN", 591, {{0, 2}}},
        {CDATAIN_IN_FF, {5}, 4501, 10, 0, "CDATA1IN", 591, {}},
        {CDATAIN_IN_FF, {5}, 4501, 10, 0, "CDATA2IN", 592, {}},
        {CDATAIN_IN_FF, {5}, 4503, 10, 0, "CDATA4IN", 591, {}},
        {CDATAIN_IBUF, {3}, 4500, 114, 0, "CDATA1IN", 591, {{0, 0}}},
        {CDATAIN_IBUF, {3}, 4502, 114, 0, "CDATA3IN", 591, {}},
        {CDATAIN_DDIO_IN, {9}, 4499, 510, 0, "CDATA0IN", 591, {{0, 2}}},
        {CDATAIN_DDIO_IN, {9}, 4500, 509, 0, "CDATA1IN", 591, {{0, 2}}},
        {CDATAIN_DDIO_IN, {9}, 4500, 510, 0, "CDATA1IN", 591, {}},
        {CDATAIN_DESERIALIZER, {42}, 4502, 4198, 3, "CDATA3IN", 591, {{0, 12}}},
        {CDATAIN_DESERIALIZER, {42}, 4499, 4198, 1, "CDATA0IN", 591, {{0, 8}}},
        {CDATAIN_IN_FF, {42}, 4499, 10, 0, "CDATA0IN", 591, {}},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(cdatain_register_run(c.kind, c.usages, c.type, c.port, c.literal, c.line, c.re_type), c.expected)
            << c.kind << " " << c.type << " " << c.line;
    EXPECT_FATAL_INTERNAL_ERROR(cdatain_register_run(CDATAIN_IN_FF, {5, 9}, 4499, 10, 0, "CDATA0IN"),
                                "!(mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DDIO_IN))", "ASMIO");
}

namespace
{

enum CDATAIN_TEST_SOURCE
{
    CDATAIN_SOURCE_MISSING,
    CDATAIN_SOURCE_TIED,
    CDATAIN_SOURCE_PLAIN,
    CDATAIN_SOURCE_DFT,
    CDATAIN_SOURCE_NO_DFT,
    CDATAIN_SOURCE_DFT_NO_PAD_DESC,
};

// The test path of the fifth input (group 4503) on an output buffer at I/O 0: its data input
// missing, tied, driven by a plain atom, or driven by a DQS delay chain through routing whose
// farthest element (named "DFT_PATH" or not) lies in the I/O element of the I/O pad at index 3.
REG_WRITES cdatain_test_path_run(CDATAIN_TEST_SOURCE source)
{
    REG_COMPILE f;
    CDB_ATOM_NODE* obuf = f.obuf();
    CDB_ATOM_NODE* chain = f.atom(CDB_ATOM_KIND_DQS_DELAY_CHAIN, 635);
    const unsigned io_gid = 91000;
    const unsigned pad_gid = 91001;
    f.c.device().add_die_site(io_gid, static_cast<DEV_ELEMENT_ENUM>(163), "io", {});
    f.c.device().add_die_site(pad_gid, static_cast<DEV_ELEMENT_ENUM>(610), "pad", {});
    if (source != CDATAIN_SOURCE_DFT_NO_PAD_DESC)
        f.c.device().add_element(static_cast<DEV_ELEMENT_ENUM>(610));
    f.c.gid_map(5, {1, 2, 3, pad_gid});
    f.build(8, 8);
    f.io(0, {4});
    switch (source)
    {
    case CDATAIN_SOURCE_MISSING: break;
    case CDATAIN_SOURCE_TIED: REG_COMPILE::tie(obuf, 9, false); break;
    case CDATAIN_SOURCE_PLAIN: f.drive(obuf, 9); break;
    default:
    {
        NB::connect(NB::add_oterm(chain, reg_out(1)), NB::add_iterm(obuf, reg_in(9)));
        const std::vector<CDB_RE_NODE*> nodes = f.route(obuf, 9, {1, 1}, 0);
        f.rb.set_blc_names(nodes[0], static_cast<DEV_ELEMENT_ENUM>(1), "re",
                           source == CDATAIN_SOURCE_NO_DFT ? "PATH" : "DFT_PATH", 0);
        f.rb.set_blc_names(nodes[1], static_cast<DEV_ELEMENT_ENUM>(1), "re", "LINE", 0);
        f.c.chip_model.enclose(nodes[0]->get_global_id(), 163, static_cast<int>(io_gid));
    }
    }
    return jebrov_run<ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER>(f, obuf, 4503, true);
}

}  // namespace

// The test path: a tied data input writes 36 at the buffer's I/O; a DQS delay chain whose
// routing passes a DFT element writes 36 at the I/O of that element's pad.
TEST(AsmioRegJebrov, CdatainTestPath)
{
    EXPECT_EQ(cdatain_test_path_run(CDATAIN_SOURCE_MISSING), REG_WRITES{});
    EXPECT_EQ(cdatain_test_path_run(CDATAIN_SOURCE_TIED), (REG_WRITES{{0, 36}}));
    EXPECT_EQ(cdatain_test_path_run(CDATAIN_SOURCE_PLAIN), REG_WRITES{});
    EXPECT_EQ(cdatain_test_path_run(CDATAIN_SOURCE_DFT), (REG_WRITES{{3, 36}}));
    EXPECT_FATAL_INTERNAL_ERROR(cdatain_test_path_run(CDATAIN_SOURCE_NO_DFT), "re_is_useful", "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(cdatain_test_path_run(CDATAIN_SOURCE_DFT_NO_PAD_DESC), "io_pad_desc != NULL", "ASMIO");
}

namespace
{

struct CDATAIN_MODULE_CASE
{
    int type;
    bool user_family_8;
    const char* pin;  // pad string 8 of the receiving deserializer
    int mode;         // its FIFO mode
    int module;       // of the GPIO index in the first map; -1: no map answers
};

// A deserializer of a four-I/O module (GPIO index 12, sub-index 0) outside the group's block
// whose output 7878 drives a deserializer at a pad named `pin`; that deserializer's outputs 7888
// (0 to 9) drive something; the die maps 4 × module + j of "io_4iomodule_to_gpio_a" to 100 + j.
REG_WRITES cdatain_deserializer_run(const CDATAIN_MODULE_CASE& c)
{
    REG_COMPILE f;
    CDB_ATOM_NODE* des = f.atom(CDB_ATOM_KIND_IR_FIFO_USERDES, JEBROV_EL_DESERIALIZER);
    CDB_ATOM_NODE* target = f.atom(CDB_ATOM_KIND_IR_FIFO_USERDES, JEBROV_EL_DESERIALIZER);
    const int pad = f.device_pad(target);
    f.c.device().set_pad_string(pad, static_cast<DEV_PAD_STRING_DATA_ENUM>(8), c.pin);
    f.build(8, 8);
    if (c.module >= 0)
    {
        ASMDB_BUILDER::set_die_table_entry(&f.c.m_die, "cdatain_module", 12, c.module);
        f.model->add_conversion(132, 269, "cdatain_module", 12);
        for (int j = 0; j < 4; ++j)
            ASMDB_BUILDER::set_die_table_entry(&f.c.m_die, "io_4iomodule_to_gpio_a", 4L * c.module + j, 100 + j);
    }
    ASMDB_BUILDER::set_die_table_entry(&f.c.m_die, "cdatain_subindex", 12, 0);
    f.model->add_conversion(132, 270, "cdatain_subindex", 12);
    NB::set_enum_setting(target, 5051, c.mode);
    NB::connect(NB::add_oterm(des, reg_out(7878)), NB::add_iterm(target, reg_in(1)));
    for (int literal = 0; literal < 10; ++literal)
        NB::connect(NB::add_oterm(target, reg_out(7888), literal),
                    NB::add_iterm(f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898)), reg_in(1)));
    const ASMDB_ARCH_GROUP_BASE group = reg_group(c.type);
    ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER setting(&group, c.user_family_8);
    ASM_PHASE_RUNNER runner;
    runner.add_model(&setting);
    ASM_ATOM_PLACEMENT placement;
    placement.at(132, 12);
    runner.add_atom(des, placement);
    ASMDB_SETTING_STREAMS streams;
    runner.run(streams);
    REG_WRITES writes;
    for (const ASMDB_SETTING_RECORD& record : streams.get_records())
        writes.emplace_back(record.refused ? -1 : record.index, record.value);
    return writes;
}

}  // namespace

// A deserializer in a four-I/O module (user family 18) writes the group's direct value at the
// register its pad names and the partner value at the partner register.
TEST(AsmioRegJebrov, CdatainDeserializerModule)
{
    const char* mode_check = "atom_node->is_ir_fifo_userdes() && fifo_mode_enum ==CDB_A_RB_FIFO_MODE_DESERIALIZER_MODE";
    struct CASE
    {
        CDATAIN_MODULE_CASE run;
        REG_WRITES expected;
        const char* fatal;
    };
    const CASE cases[] = {
        {{4499, false, "B1", 3, 2}, {{103, 26}, {102, 31}}, nullptr},
        {{4501, false, "A0", 3, 0}, {{100, 28}, {101, 33}}, nullptr},
        {{4503, false, "A1", 3, 1}, {{101, 30}, {100, 35}}, nullptr},
        {{4499, true, "B1", 3, 2}, {}, nullptr},
        {{4499, false, "B1", 2, 2}, {}, mode_check},
        {{4499, false, "C0", 3, 2}, {}, "Unknown io4moudle pin name"},
        {{4499, false, "B1", 3, -1}, {}, "Bad Io index"},
    };
    for (const CASE& c : cases)
    {
        if (c.fatal != nullptr)
            EXPECT_FATAL_INTERNAL_ERROR(cdatain_deserializer_run(c.run), c.fatal, "ASMIO");
        else
            EXPECT_EQ(cdatain_deserializer_run(c.run), c.expected) << c.run.type << " " << c.run.pin;
    }
}

namespace
{

// A receiver atom without an I/O index (receiver index 0 → high-speed I/O 12 → module
// `module`, -1: the pin model has none) whose output 4627 drives an atom whose output 7878
// drives a deserializer at a pad named "A0"; that deserializer's outputs 7888 drive something.
REG_WRITES cdatain_receiver_run(int module)
{
    REG_COMPILE f;
    CDB_ATOM_NODE* rx = f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
    CDB_ATOM_NODE* middle = f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898));
    CDB_ATOM_NODE* target = f.atom(CDB_ATOM_KIND_IR_FIFO_USERDES, JEBROV_EL_DESERIALIZER);
    const int pad = f.device_pad(target);
    f.c.device().set_pad_string(pad, static_cast<DEV_PAD_STRING_DATA_ENUM>(8), "A0");
    f.build(8, 8);
    f.c.chip_model.conversion(355, 132, 0, 12);
    if (module >= 0)
    {
        ASMDB_BUILDER::set_die_table_entry(&f.c.m_die, "cdatain_rx_module", 12, module);
        f.model->add_conversion(132, 269, "cdatain_rx_module", 12);
        for (int j = 0; j < 4; ++j)
            ASMDB_BUILDER::set_die_table_entry(&f.c.m_die, "io_4iomodule_to_gpio", 4L * module + j, 100 + j);
    }
    ASMDB_BUILDER::set_die_table_entry(&f.c.m_die, "cdatain_rx_subindex", 12, 0);
    f.model->add_conversion(132, 270, "cdatain_rx_subindex", 12);
    NB::set_enum_setting(target, 5051, 3);
    NB::connect(NB::add_oterm(rx, reg_out(4627)), NB::add_iterm(middle, reg_in(1)));
    NB::connect(NB::add_oterm(middle, reg_out(7878)), NB::add_iterm(target, reg_in(1)));
    for (int literal = 0; literal < 10; ++literal)
        NB::connect(NB::add_oterm(target, reg_out(7888), literal),
                    NB::add_iterm(f.c.netlist.add_atom(static_cast<CDB_ATOM_TYPE>(898)), reg_in(1)));
    const ASMDB_ARCH_GROUP_BASE group = reg_group(4500);
    ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER setting(&group, true);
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

// The receiver path writes the direct and partner values at the module's registers; a module
// of -1 gives negative register numbers, which the die answers with -1 and the framework
// refuses.
TEST(AsmioRegJebrov, CdatainReceiverPath)
{
    EXPECT_EQ(cdatain_receiver_run(1), (REG_WRITES{{100, 27}, {101, 32}}));
    EXPECT_EQ(cdatain_receiver_run(-1), (REG_WRITES{{-1, 27}, {-1, 32}}));
}

// HPS DDR pins (pads with data 8 and 157 on a system-on-chip device) get no output-enable
// inversion; at the end of the phase, with the switch on, every such pin of the block is
// written 0.
TEST(AsmioRegJebrov, OutputEnableInversionOfHpsDdrPins)
{
    struct CASE
    {
        bool soc;
        bool hps_pad;
        bool overrides;
        REG_WRITES expected;
    };
    const CASE cases[] = {
        {true, true, true, {{0, 0}, {1, 0}}},  {true, true, false, {{0, 0}}},  {true, false, true, {{0, 1}}},
        {false, true, true, {{0, 1}}},
    };
    for (const CASE& c : cases)
    {
        REG_COMPILE f;
        CDB_ATOM_NODE* plain = f.obuf();
        CDB_ATOM_NODE* hps = f.obuf();
        f.device_pad(plain);
        const int pad = f.device_pad(hps);
        f.c.device().set_pad_bool(pad, static_cast<DEV_PAD_BOOL_DATA_ENUM>(8), true);
        f.c.device().set_pad_bool(pad, static_cast<DEV_PAD_BOOL_DATA_ENUM>(157), c.hps_pad);
        f.c.gid_map(REG_BLOCK, {static_cast<std::uint32_t>(plain->get_location_index()),
                                static_cast<std::uint32_t>(hps->get_location_index())});
        f.build(8, 8, c.soc);
        f.io(0, {4});
        f.io(1, {4});
        f.model->m_pin_type_list[REG_BLOCK][0] = static_cast<ASMIO_MODULAR_IO_PIN_MODEL::IO_PIN_TYPE>(0);
        f.model->m_pin_type_list[REG_BLOCK][1] = static_cast<ASMIO_MODULAR_IO_PIN_MODEL::IO_PIN_TYPE>(0);
        cfg_set_on("enable_cs_and_cke_overides_for_soc", c.overrides);
        JEBROV_CURRENT_DEVICE device(38, DEV_PART_GENERIC);
        EXPECT_EQ(jebrov_run<ASMIO_MIO_RB_OE0_INV>(f, hps, 4569), c.expected) << c.soc << c.hps_pad << c.overrides;
    }
}

namespace
{

// The loopback enable of an input buffer at GPIO index 12 with value 526 `loopback` (-1:
// absent), for a group of block type `block`; the pin model maps 12 to `module_468` in block
// 468 and to `module_470` in block 470 (-1: no entry).
REG_WRITES jebrov_loopback_run(int loopback, int block, int module_468, int module_470, bool ibuf = true)
{
    REG_COMPILE f;
    CDB_ATOM_NODE* atom = ibuf ? f.ibuf() : f.obuf();
    f.build(8, 8);
    if (module_468 != -1)
    {
        ASMDB_BUILDER::set_die_table_entry(&f.c.m_die, "loopback_468", 12, module_468);
        f.model->add_conversion(132, 468, "loopback_468", 12);
    }
    if (module_470 != -1)
    {
        ASMDB_BUILDER::set_die_table_entry(&f.c.m_die, "loopback_470", 12, module_470);
        f.model->add_conversion(132, 470, "loopback_470", 12);
    }
    if (loopback != -1)
        NB::set_bool_setting(atom, 526, loopback != 0);
    const ASMDB_ARCH_GROUP_BASE group = reg_group(4640, 0, block);
    ASMIO_ZENNOCKV_RX_ENABLE_LOOPBACK_PATH setting(&group);
    ASM_PHASE_RUNNER runner;
    runner.add_model(&setting);
    ASM_ATOM_PLACEMENT placement;
    placement.at(132, 12);
    runner.add_atom(atom, placement);
    ASMDB_SETTING_STREAMS streams;
    runner.run(streams);
    REG_WRITES writes;
    for (const ASMDB_SETTING_RECORD& record : streams.get_records())
        writes.emplace_back(record.refused ? -1 : record.index, record.value);
    return writes;
}

}  // namespace

// The receiver loopback of an input buffer writes 1 at its four-I/O module, found in block 468
// or, when that answers -2, in block 470, for the group of that block only.
TEST(AsmioRegJebrov, ReceiverLoopbackByModuleBlock)
{
    EXPECT_EQ(jebrov_loopback_run(1, 468, 5, -1), (REG_WRITES{{5, 1}}));
    EXPECT_EQ(jebrov_loopback_run(1, 470, 5, 7), REG_WRITES{});
    EXPECT_EQ(jebrov_loopback_run(1, 470, -2, 7), (REG_WRITES{{7, 1}}));
    EXPECT_EQ(jebrov_loopback_run(1, 468, -2, 7), REG_WRITES{});
    EXPECT_EQ(jebrov_loopback_run(0, 468, 5, -1), REG_WRITES{});
    EXPECT_EQ(jebrov_loopback_run(-1, 468, 5, -1), REG_WRITES{});
    EXPECT_EQ(jebrov_loopback_run(1, 468, 5, -1, false), REG_WRITES{});
    const char* invalid =
        "(io_4iomodule_index != static_cast<DWORD>(-2)) && (io_4iomodule_index != static_cast<DWORD>(-1))";
    EXPECT_FATAL_INTERNAL_ERROR(jebrov_loopback_run(1, 468, -1, -1), invalid, "ASMIO");
    EXPECT_FATAL_INTERNAL_ERROR(jebrov_loopback_run(1, 470, -2, -2), invalid, "ASMIO");
}
