// The base-family-8 MIO factory: the setting class of each architecture-group type, with the
// register kind or the user-family flag where the class takes one; any other type has none.
// Generated from the table of types; do not edit by hand.
#include "../buffer/asmio_buf.h"
#include "../dqs/asmio_leveling.h"
#include "../dqs/asmio_oct.h"
#include "asmio_reg_clock_delay.h"
#include "asmio_reg_jebrov.h"
#include "asmio_search.h"
#include "quessa_internal_error.h"

ASM_ARCH_GROUP* asmio_search_for_jebrov_mio_arch_groups(const ASMDB_ARCH_GROUP_BASE* group, const CDB_CHIP_DB_ENTRY*,
                                                        const FIO_PATH*, bool is_jebrov_user_family)
{
    ASMIO_ASSERT(group != NULL);
    switch (static_cast<int>(group->get_type()))
    {
    case 147:
        return new ASMIO_MIO_SSTL_LVDS_BUFFER_USED(group);
    case 148:
        return new ASMIO_MIO_INPUT_BUFFER_IOCSR_STD(group);
    case 150:
        return new ASMIO_MIO_GORSE_CORE_PLL_SELECT(group);
    case 156:
        return new ASMIO_MIO_TERMINATION_CONTROL_RUPDN(group);
    case 157:
        return new ASMIO_MIO_TERMINATION_CONTROL_SHIFT(group);
    case 160:
        return new ASMIO_MIO_TERMINATION_MODE(group);
    case 206:
        return new ASMIO_MIO_SET_T3_DELAY0_CHAIN(group);
    case 207:
        return new ASMIO_MIO_SET_T3_DELAY1_CHAIN(group);
    case 231:
        return new ASMIO_MIO_SET_SLEW_RATE(group);
    case 234:
        return new ASMIO_MIO_SET_VOD(group);
    case 235:
        return new ASMIO_MIO_SET_PRE_EMPHASIS_AMPLITUDE(group);
    case 236:
        return new ASMIO_MIO_USE_DIFFERENTIAL_OUTPUT(group);
    case 237:
        return new ASMIO_MIO_LVDS_TERMINATION_ENABLE(group);
    case 246:
        return new ASMIO_MIO_USE_PCI_DIODE_CLAMP(group);
    case 249:
        return new ASMIO_MIO_SET_DRIVE_STRENGTH(group);
    case 253:
        return new ASMIO_MIO_USE_PSEUDO_DIFFERENTIAL_OUTPUT(group);
    case 265:
        return new ASMIO_MIO_CLR_SELECT_DDIO_OE(group);
    case 269:
        return new ASMIO_MIO_OE_INVERT(group);
    case 270:
        return new ASMIO_MIO_CE_INVERT(group, static_cast<DEV_PHYS_IMPL_ENUM>(398));
    case 271:
        return new ASMIO_MIO_CLR_INVERT(group);
    case 272:
        return new ASMIO_MIO_SCLR_INVERT(group);
    case 273:
        return new ASMIO_MIO_USE_CLR(group, static_cast<DEV_PHYS_IMPL_ENUM>(398));
    case 274:
        return new ASMIO_MIO_POWERS_UP_HIGH(group, static_cast<DEV_PHYS_IMPL_ENUM>(398));
    case 275:
        return new ASMIO_MIO_USE_SCLR(group, static_cast<DEV_PHYS_IMPL_ENUM>(398));
    case 276:
        return new ASMIO_MIO_SET_CE_TO_TIE_OFF(group, static_cast<DEV_PHYS_IMPL_ENUM>(398));
    case 277:
        return new ASMIO_MIO_CLK_INVERT(group, static_cast<DEV_PHYS_IMPL_ENUM>(398));
    case 278:
        return new ASMIO_MIO_OEREG_CLK_INVERT_ENA(group);
    case 280:
        return new ASMIO_MIO_CLK_INVERT(group, static_cast<DEV_PHYS_IMPL_ENUM>(397));
    case 281:
        return new ASMIO_MIO_CE_INVERT(group, static_cast<DEV_PHYS_IMPL_ENUM>(396));
    case 284:
        return new ASMIO_MIO_CE_INVERT(group, static_cast<DEV_PHYS_IMPL_ENUM>(397));
    case 301:
        return new ASMIO_MIO_DQS_CLK_SELECTION_MUX(group);
    case 305:
        return new ASMIO_MIO_USE_BUS_HOLD(group);
    case 306:
        return new ASMIO_MIO_USE_PULL_UP(group);
    case 307:
        return new ASMIO_MIO_OUTPUT_DUTY_CYCLE(group);
    case 309:
        return new ASMIO_MIO_DATA_INVERT(group);
    case 310:
        return new ASMIO_MIO_USE_CLR(group, static_cast<DEV_PHYS_IMPL_ENUM>(396));
    case 311:
        return new ASMIO_MIO_USE_CLR(group, static_cast<DEV_PHYS_IMPL_ENUM>(397));
    case 314:
        return new ASMIO_MIO_REG_OUTREG_SELECT_OUTPUT(group);
    case 315:
        return new ASMIO_MIO_REG_OEREG_SELECT_OUTPUT(group);
    case 318:
        return new ASMIO_MIO_POWERS_UP_HIGH(group, static_cast<DEV_PHYS_IMPL_ENUM>(396));
    case 319:
        return new ASMIO_MIO_POWERS_UP_HIGH(group, static_cast<DEV_PHYS_IMPL_ENUM>(397));
    case 320:
        return new ASMIO_MIO_USE_SCLR(group, static_cast<DEV_PHYS_IMPL_ENUM>(396));
    case 505:
        return new ASMIO_MIO_USE_SCLR(group, static_cast<DEV_PHYS_IMPL_ENUM>(397));
    case 508:
        return new ASMIO_MIO_PIN_MODE(group);
    case 509:
        return new ASMIO_MIO_SET_CE_TO_TIE_OFF(group, static_cast<DEV_PHYS_IMPL_ENUM>(397));
    case 2566:
        return new ASMIO_MIO_W5_INPUT_REGISTER_FIFO_RCLK_EN(group);
    case 2587:
        return new ASMIO_MIO_HALF_RATE_CORE_OR_PHY_CLK_MUX_SELECT(group);
    case 2625:
        return new ASMIO_MIO_W5_RBOE_LVL_CLK_NOBLK(group);
    case 2704:
        return new ASMIO_MIO_LEVELING_CLK_ENA(group, is_jebrov_user_family);
    case 2710:
        return new ASMIO_JEBROV_LEVELING_DELAY_CHAIN_PHYCLK_ENA(group);
    case 2711:
        return new ASMIO_JEBROV_LEVELING_DELAY_CHAIN_AC_CLK_INVERT(group);
    case 2712:
        return new ASMIO_JEBROV_LEVELING_DELAY_CHAIN_AC_CLK_SEL(group);
    case 2715:
        return new ASMIO_JEBROV_LEVELING_DELAY_CHAIN_CLK_SEL(group, is_jebrov_user_family);
    case 2717:
        return new ASMIO_JEBROV_LEVELING_DELAY_CHAIN_PLL_SEL(group, is_jebrov_user_family);
    case 4496:
        return new ASMIO_MIO_BITSLIP_CFG(group);
    case 4497:
        return new ASMIO_MIO_TXOUT_FCLK_SELECT(group);
    case 4498:
        return new ASMIO_MIO_INPUT_PATH_CE_EN(group);
    case 4499:
        return new ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER(group, is_jebrov_user_family);
    case 4500:
        return new ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER(group, is_jebrov_user_family);
    case 4501:
        return new ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER(group, is_jebrov_user_family);
    case 4502:
        return new ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER(group, is_jebrov_user_family);
    case 4503:
        return new ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER(group, is_jebrov_user_family);
    case 4507:
        return new ASMIO_MIO_IP_SC_OR_FIFO_MODE_SEL(group);
    case 4508:
        return new ASMIO_MIO_FIFO_MODE_SEL(group);
    case 4509:
        return new ASMIO_MIO_LEVELING_PROGRAMMABLE_INVERT(group);
    case 4510:
        return new ASMIO_MIO_JEBROV_EXISTS_ATOM(group);
    case 4511:
        return new ASMIO_MIO_JEBROV_PROGRAMMABLE_INVERT(group);
    case 4512:
        return new ASMIO_MIO_FIFO_WCLK_SELECT(group);
    case 4518:
        return new ASMIO_MIO_OE_2X_CLK_EN(group);
    case 4519:
        return new ASMIO_MIO_OE_2X_CLK_INV(group);
    case 4520:
        return new ASMIO_MIO_OE_HALF_RATE_BYP_MUX(group);
    case 4521:
        return new ASMIO_MIO_JEBROV_EXISTS_ATOM(group);
    case 4522:
        return new ASMIO_MIO_FIFO_RCLK_SEL_MUX(group);
    case 4523:
        return new ASMIO_MIO_JEBROV_EXISTS_ATOM(group);
    case 4530:
        return new ASMIO_MIO_JEBROV_IOREG_DELAY_CHAIN_POWER_SAVING(group);
    case 4535:
        return new ASMIO_MIO_JEBROV_PROGRAMMABLE_INVERT(group);
    case 4536:
        return new ASMIO_MIO_RB_IREG_T1T3_BYPASS(group, is_jebrov_user_family);
    case 4537:
        return new ASMIO_MIO_DELAY_CHAIN_IPSC_CONTROL_ENABLE(group);
    case 4538:
        return new ASMIO_MIO_DESKEW_DELAY_CHAIN_CFF_SETTING(group);
    case 4539:
        return new ASMIO_MIO_DELAY_CHAIN_IPSC_CONTROL_ENABLE(group);
    case 4540:
        return new ASMIO_MIO_DESKEW_DELAY_CHAIN_CFF_SETTING(group);
    case 4541:
        return new ASMIO_MIO_DELAY_CHAIN_IPSC_CONTROL_ENABLE(group);
    case 4542:
        return new ASMIO_MIO_DESKEW_DELAY_CHAIN_CFF_SETTING(group);
    case 4569:
        return new ASMIO_MIO_RB_OE0_INV(group);
    case 4640:
        return new ASMIO_ZENNOCKV_RX_ENABLE_LOOPBACK_PATH(group);
    default:
        return nullptr;
    }
}
