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
            EXPECT_EQ(typeid(*object), *row.cls) << row.type;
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
