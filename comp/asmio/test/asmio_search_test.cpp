/*
 * Checks which class the arch group factories create for a group type, both through the entry
 * asmio_search_for_arch_groups and by calling the generic MIO factory directly. SEARCH_COMPILE
 * supplies the chip entry and the current device, and each test sets the families on it before it
 * asks for an object, because the choice of factory and some constructors depend on them. The
 * created object is compared by its exact dynamic type, and by its register kind where the class
 * keeps one. Families and types that are not served must end in a fatal error or in null, as the
 * case requires.
 */
#include "../buffer/asmio_buf.h"
#include "../dqs/asmio_dqs.h"
#include "../dqs/asmio_dqs_jebrov.h"
#include "../dqs/asmio_dqs_w5.h"
#include "../dqs/asmio_fifo.h"
#include "../dqs/asmio_leveling.h"
#include "../dqs/asmio_oct.h"
#include "../register/asmio_reg.h"
#include "../register/asmio_reg_clock_delay.h"
#include "../register/asmio_reg_jebrov.h"
#include "asmio_search.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "kelmarsk_test.h"
#include "register/asmio_reg_test_fixture.h"

#include <memory>
#include <set>
#include <typeinfo>

namespace
{

using asmio_reg_test::REG_BLOCK;
using asmio_reg_test::REG_COMPILE;
using asmio_reg_test::reg_group;

// The source path that the entry's fatal errors are expected to carry. If those checks move to
// another source file, this constant has to follow.
constexpr const char* SEARCH_SOURCE = "comp/asmio/asmio.cpp";

// One expected result of the generic MIO factory. Several types share a class and differ only in
// the register kind: ASMIO_MIO_CE_INVERT stands at 270 with 398, at 281 with 396 and at 284 with
// 397. The class alone would not show two such rows swapped, so both are compared.
struct SEARCH_MIO_ROW
{
    // Also collected while the rows are tested, so that the sweep over the remaining numbers knows
    // which types to leave out.
    int type;
    // A pointer, because std::type_info cannot be copied. The object that typeid refers to lives
    // until the program ends, so the address stays valid.
    const std::type_info* cls;
    // Compared with the result of search_reg_kind_of, which uses the same -1 for a class that it
    // does not know.
    int reg_kind;  // -1: the class takes none
};

// Generated from the table of types of the generic MIO factory.
const SEARCH_MIO_ROW search_mio_rows[] = {
    {147, &typeid(ASMIO_MIO_SSTL_LVDS_BUFFER_USED), -1},
    {148, &typeid(ASMIO_MIO_INPUT_BUFFER_IOCSR_STD), -1},
    {149, &typeid(ASMIO_MIO_CORE_PLL_SELECT), -1},
    {150, &typeid(ASMIO_MIO_GORSE_CORE_PLL_SELECT), -1},
    {151, &typeid(ASMIO_MIO_MARBECK_CORE_PLL_SELECT), -1},
    {152, &typeid(ASMIO_MIO_TERMINATION_CONTROL_SELECT), -1},
    {153, &typeid(ASMIO_MIO_OCT_RUP), -1},
    {154, &typeid(ASMIO_MIO_OCT_RDN), -1},
    {155, &typeid(ASMIO_MIO_TERMINATION_CONTROL_ENABLE), -1},
    {156, &typeid(ASMIO_MIO_TERMINATION_CONTROL_RUPDN), -1},
    {157, &typeid(ASMIO_MIO_TERMINATION_CONTROL_SHIFT), -1},
    {158, &typeid(ASMIO_MIO_PARALLEL_TERMINATION_CONTROL), -1},
    {159, &typeid(ASMIO_MIO_DYNAMIC_TERMINATION_CONTROL), -1},
    {160, &typeid(ASMIO_MIO_TERMINATION_MODE), -1},
    {199, &typeid(ASMIO_MIO_ENABLE_INPUT_CYCLE_DELAY), -1},
    {200, &typeid(ASMIO_MIO_SET_DYNAMIC_OUTPUT_CYCLE_DELAY), -1},
    {201, &typeid(ASMIO_MIO_STATIC_DELAY_SETTING), -1},
    {202, &typeid(ASMIO_MIO_DELAY_CHAIN_DYNAMIC_CONTROL), -1},
    {203, &typeid(ASMIO_MIO_DELAY_CHAIN_DYNAMIC_CONTROL), -1},
    {204, &typeid(ASMIO_MIO_STATIC_DELAY_SETTING), -1},
    {205, &typeid(ASMIO_MIO_SET_T2_DELAY_CHAIN), -1},
    {206, &typeid(ASMIO_MIO_SET_T3_DELAY0_CHAIN), -1},
    {207, &typeid(ASMIO_MIO_SET_T3_DELAY1_CHAIN), -1},
    {208, &typeid(ASMIO_MIO_SET_T4_DELAY_CHAIN), -1},
    {209, &typeid(ASMIO_MIO_T10_OUTPUT_SETTINGS_SHARED_WITH_OE_SETTINGS), -1},
    {210, &typeid(ASMIO_MIO_DELAY_CHAIN_DYNAMIC_CONTROL), -1},
    {211, &typeid(ASMIO_MIO_STATIC_DELAY_SETTING), -1},
    {212, &typeid(ASMIO_MIO_STATIC_DELAY_SETTING), -1},
    {213, &typeid(ASMIO_MIO_DELAY_CHAIN_DYNAMIC_CONTROL), -1},
    {214, &typeid(ASMIO_MIO_DELAY_CHAIN_DYNAMIC_CONTROL), -1},
    {215, &typeid(ASMIO_MIO_STATIC_DELAY_SETTING), -1},
    {216, &typeid(ASMIO_MIO_STATIC_DELAY_SETTING), -1},
    {217, &typeid(ASMIO_MIO_DELAY_CHAIN_DYNAMIC_CONTROL), -1},
    {218, &typeid(ASMIO_MIO_DELAY_CHAIN_DYNAMIC_CONTROL), -1},
    {219, &typeid(ASMIO_MIO_STATIC_DELAY_SETTING), -1},
    {220, &typeid(ASMIO_MIO_STATIC_DELAY_SETTING), -1},
    {221, &typeid(ASMIO_MIO_USE_T4_DELAY_OE), -1},
    {222, &typeid(ASMIO_MIO_SET_T8_DELAY_FOR_POS_CLK), -1},
    {223, &typeid(ASMIO_MIO_SET_T8_DELAY_FOR_NEG_CLK), -1},
    {224, &typeid(ASMIO_MIO_DELAY_CHAIN_DYNAMIC_CONTROL), -1},
    {225, &typeid(ASMIO_MIO_SET_OUTPUT_DUTY_CYCLE_EDGE_SELECTION), -1},
    {226, &typeid(ASMIO_MIO_STATIC_DELAY_SETTING), -1},
    {227, &typeid(ASMIO_MIO_SET_DYNAMIC_PHASE_TRANSFER_REG), -1},
    {228, &typeid(ASMIO_MIO_ENABLE_PHASE_TRANSFER_REG), -1},
    {229, &typeid(ASMIO_MIO_SET_SLEW_RATE), -1},
    {230, &typeid(ASMIO_MIO_SET_SLEW_RATE), -1},
    {231, &typeid(ASMIO_MIO_SET_SLEW_RATE), -1},
    {232, &typeid(ASMIO_MIO_USE_INPUT_ENABLE), -1},
    {233, &typeid(ASMIO_MIO_SET_CORE_PLL_SELECT), -1},
    {234, &typeid(ASMIO_MIO_SET_VOD), -1},
    {235, &typeid(ASMIO_MIO_SET_PRE_EMPHASIS_AMPLITUDE), -1},
    {236, &typeid(ASMIO_MIO_USE_DIFFERENTIAL_OUTPUT), -1},
    {237, &typeid(ASMIO_MIO_LVDS_TERMINATION_ENABLE), -1},
    {238, &typeid(ASMIO_MIO_SELECT_INPUT_REGISTER_MODE), -1},
    {239, &typeid(ASMIO_MIO_SELECT_INPUT_REGISTER_MODE), -1},
    {240, &typeid(ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE), -1},
    {241, &typeid(ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE), -1},
    {242, &typeid(ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE), -1},
    {243, &typeid(ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE), -1},
    {244, &typeid(ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE), -1},
    {245, &typeid(ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE), -1},
    {246, &typeid(ASMIO_MIO_USE_PCI_DIODE_CLAMP), -1},
    {247, &typeid(ASMIO_MIO_SET_PULLDOWN_STRENGTH), -1},
    {248, &typeid(ASMIO_MIO_SET_PULLUP_STRENGTH), -1},
    {249, &typeid(ASMIO_MIO_SET_DRIVE_STRENGTH), -1},
    {250, &typeid(ASMIO_MIO_LVDS_IN_EQUALIZER), -1},
    {251, &typeid(ASMIO_MIO_LVDS_OUTPUT_TERMINATION_RESISTANCE), -1},
    {252, &typeid(ASMIO_MIO_LABLINE_TO_DATA), -1},
    {253, &typeid(ASMIO_MIO_USE_PSEUDO_DIFFERENTIAL_OUTPUT), -1},
    {254, &typeid(ASMIO_MIO_SELECT_IOST_DIRT), -1},
    {255, &typeid(ASMIO_MIO_LABLINE_TO_CLR), -1},
    {256, &typeid(ASMIO_MIO_LABLINE_TO_SCLR), -1},
    {257, &typeid(ASMIO_MIO_LABLINE_TO_INPUT), -1},
    {258, &typeid(ASMIO_MIO_LABLINE_TO_INPUT), -1},
    {259, &typeid(ASMIO_MIO_LABLINE_TO_OE), -1},
    {260, &typeid(ASMIO_MIO_LABLINE_TO_OE), -1},
    {261, &typeid(ASMIO_MIO_LABLINE_TO_OUTPUT), -1},
    {262, &typeid(ASMIO_MIO_LABLINE_TO_OUTPUT), -1},
    {263, &typeid(ASMIO_MIO_INREG_CLK_FAST_MUX), -1},
    {264, &typeid(ASMIO_MIO_OUTREG_CLK_FAST_MUX), -1},
    {265, &typeid(ASMIO_MIO_CLR_SELECT_DDIO_OE), -1},
    {266, &typeid(ASMIO_MIO_DDIO_SELECT_REG), -1},
    {267, &typeid(ASMIO_MIO_OE_DELAY_SELECT), -1},
    {268, &typeid(ASMIO_MIO_TCO_DELAY_SELECT), -1},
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
    {279, &typeid(ASMIO_MIO_OE_2X_CLK), -1},
    {280, &typeid(ASMIO_MIO_CLK_INVERT), 397},
    {281, &typeid(ASMIO_MIO_CE_INVERT), 396},
    {282, &typeid(ASMIO_MIO_CLK_INVERT), 556},
    {283, &typeid(ASMIO_MIO_CLK_INVERT), 396},
    {284, &typeid(ASMIO_MIO_CE_INVERT), 397},
    {285, &typeid(ASMIO_MIO_SELECT_DQS_INPUT), -1},
    {286, &typeid(ASMIO_MIO_SELECT_NDQS_CLK_INPUT), -1},
    {287, &typeid(ASMIO_MIO_OPA_OE_CLK_SELECTION), -1},
    {288, &typeid(ASMIO_MIO_DYNAMIC_OE_CYCLE_DELAY_SELECTION), -1},
    {289, &typeid(ASMIO_MIO_DYNAMIC_OUTPUT_CYCLE_DELAY_SELECTION), -1},
    {290, &typeid(ASMIO_MIO_DYNAMIC_INPUT_CYCLE_DELAY_SELECTION), -1},
    {291, &typeid(ASMIO_MIO_DYNAMIC_PHASE_TRANSFER_SELECTION), 396},
    {292, &typeid(ASMIO_MIO_DYNAMIC_PHASE_TRANSFER_SELECTION), 397},
    {293, &typeid(ASMIO_MIO_CFF_SCAN_CHAIN_SELECTION), -1},
    {295, &typeid(ASMIO_MIO_USE_HALF_RATE_MUX), 398},
    {296, &typeid(ASMIO_MIO_USE_HALF_RATE_MUX), 397},
    {297, &typeid(ASMIO_MIO_INPUT_OPA_SELECTION), -1},
    {298, &typeid(ASMIO_MIO_HALF_RATE_SELECTION_MUX), 397},
    {299, &typeid(ASMIO_MIO_HALF_RATE_SELECTION_MUX), 398},
    {300, &typeid(ASMIO_MIO_DQS_OPA_CLK_SELECTION_MUX), 397},
    {301, &typeid(ASMIO_MIO_DQS_CLK_SELECTION_MUX), -1},
    {302, &typeid(ASMIO_MIO_DQS_CLK_SELECTION_MUX_ENA), -1},
    {303, &typeid(ASMIO_MIO_DQS_LOCAL_CLOCK_DELAY_CHAIN), -1},
    {304, &typeid(ASMIO_MIO_NDQS_LOCAL_CLOCK_DELAY_CHAIN), -1},
    {305, &typeid(ASMIO_MIO_USE_BUS_HOLD), -1},
    {306, &typeid(ASMIO_MIO_USE_PULL_UP), -1},
    {307, &typeid(ASMIO_MIO_OUTPUT_DUTY_CYCLE), -1},
    {308, &typeid(ASMIO_MIO_SELECT_NEG_EDGE_OUT_REG), -1},
    {309, &typeid(ASMIO_MIO_DATA_INVERT), -1},
    {310, &typeid(ASMIO_MIO_USE_CLR), 396},
    {311, &typeid(ASMIO_MIO_USE_CLR), 397},
    {312, &typeid(ASMIO_MIO_REG_FEEDS_PIN_OUT), -1},
    {313, &typeid(ASMIO_MIO_REG_FEEDS_PIN_OUT_GORSE), -1},
    {314, &typeid(ASMIO_MIO_REG_OUTREG_SELECT_OUTPUT), -1},
    {315, &typeid(ASMIO_MIO_REG_OEREG_SELECT_OUTPUT), -1},
    {316, &typeid(ASMIO_MIO_SET_PAD_TO_CORE_DUAL_FUNC_DELAY), -1},
    {317, &typeid(ASMIO_MIO_SET_IO_DATAIN_DELAY), -1},
    {318, &typeid(ASMIO_MIO_POWERS_UP_HIGH), 396},
    {319, &typeid(ASMIO_MIO_POWERS_UP_HIGH), 397},
    {320, &typeid(ASMIO_MIO_USE_SCLR), 396},
    {460, &typeid(ASM_FIFO_WRCLK_SELECTION), -1},
    {490, &typeid(ASM_FIFO_CTRL_PROGRAMMABLE_INVERT), -1},
    {505, &typeid(ASMIO_MIO_USE_SCLR), 397},
    {506, &typeid(ASMIO_MIO_PIN_MODE), -1},
    {507, &typeid(ASMIO_MIO_PIN_MODE), -1},
    {508, &typeid(ASMIO_MIO_PIN_MODE), -1},
    {509, &typeid(ASMIO_MIO_SET_CE_TO_TIE_OFF), 397},
    {510, &typeid(ASMIO_MIO_SET_PAD_TO_INPUT_REG_DELAY), -1},
    {953, &typeid(ASM_FIFO_CTRL_PROGRAMMABLE_INVERT), -1},
    {976, &typeid(ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING), -1},
    {977, &typeid(ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING), -1},
    {978, &typeid(ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING), -1},
    {979, &typeid(ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING), -1},
    {994, &typeid(ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING), -1},
    {995, &typeid(ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING), -1},
    {997, &typeid(ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING), -1},
    {998, &typeid(ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING), -1},
    {2469, &typeid(ASMIO_MIO_BFX_CORE_PLL_SELECT), -1},
    {2485, &typeid(ASMIO_MIO_BF_SCAN_CHAIN_BYPASS), -1},
    {2556, &typeid(ASMIO_MIO_OUTPUT_ENABLE), -1},
    {2557, &typeid(ASM_ARCH_GROUP), -1},
    {2558, &typeid(ASM_ARCH_GROUP), -1},
    {2559, &typeid(ASMIO_MIO_W5_INPUT_REGISTER_CLKIN0_ENABLE), -1},
    {2560, &typeid(ASMIO_MIO_W5_CLK_INVERT), -1},
    {2561, &typeid(ASMIO_MIO_W5_CLK_INVERT), -1},
    {2562, &typeid(ASMIO_MIO_W5_CLK_INVERT), -1},
    {2563, &typeid(ASMIO_MIO_W5_INPUT_REGISTER_CLOCK_SELECT), -1},
    {2564, &typeid(ASMIO_MIO_W5_INPUT_REGISTER_CLOCK_SELECT), -1},
    {2565, &typeid(ASMIO_MIO_W5_INPUT_REGISTER_FIFO_DATAIN_SELECT), -1},
    {2566, &typeid(ASMIO_MIO_W5_INPUT_REGISTER_FIFO_RCLK_EN), -1},
    {2567, &typeid(ASMIO_MIO_W5_CLK_INVERT), -1},
    {2568, &typeid(ASMIO_MIO_W5_INPUT_REGISTER_FIFO_HALF_RATE_MODE), -1},
    {2569, &typeid(ASMIO_MIO_W5_INPUT_REGISTER_FIFO_WRITE_CLK_SELECT_RSC_0PHASE_CLK), -1},
    {2570, &typeid(ASM_ARCH_GROUP), -1},
    {2571, &typeid(ASM_MIO_OE_0PHASE_CLK), -1},
    {2572, &typeid(ASM_ARCH_GROUP), -1},
    {2573, &typeid(ASM_ARCH_GROUP), -1},
    {2574, &typeid(ASM_ARCH_GROUP), -1},
    {2575, &typeid(ASM_ARCH_GROUP), -1},
    {2576, &typeid(ASM_ARCH_GROUP), -1},
    {2577, &typeid(ASM_ARCH_GROUP), -1},
    {2578, &typeid(ASM_ARCH_GROUP), -1},
    {2579, &typeid(ASM_ARCH_GROUP), -1},
    {2580, &typeid(ASM_ARCH_GROUP), -1},
    {2581, &typeid(ASM_ARCH_GROUP), -1},
    {2582, &typeid(ASM_ARCH_GROUP), -1},
    {2583, &typeid(ASM_ARCH_GROUP), -1},
    {2584, &typeid(ASM_ARCH_GROUP), -1},
    {2585, &typeid(ASM_ARCH_GROUP), -1},
    {2586, &typeid(ASM_ARCH_GROUP), -1},
    {2587, &typeid(ASMIO_MIO_HALF_RATE_CORE_OR_PHY_CLK_SELECT), 398},
    {2588, &typeid(ASMIO_MIO_STATIC_DELAY_SETTING), -1},
    {2589, &typeid(ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING), -1},
    {2590, &typeid(ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING), -1},
    {2591, &typeid(ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING), -1},
    {2592, &typeid(ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING), -1},
    {2593, &typeid(ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING), -1},
    {2594, &typeid(ASM_ARCH_GROUP), -1},
    {2595, &typeid(ASM_ARCH_GROUP), -1},
    {2596, &typeid(ASM_ARCH_GROUP), -1},
    {2597, &typeid(ASM_ARCH_GROUP), -1},
    {2598, &typeid(ASMIO_MIO_W5_PVT_DELAY_SETTING), -1},
    {2599, &typeid(ASM_ARCH_GROUP), -1},
    {2600, &typeid(ASMIO_MIO_W5_INPUT_REGISTER_FIFO_SELECT), -1},
    {2601, &typeid(ASM_ARCH_GROUP), -1},
    {2602, &typeid(ASM_ARCH_GROUP), -1},
    {2603, &typeid(ASM_ARCH_GROUP), -1},
    {2605, &typeid(ASM_ARCH_GROUP), -1},
    {2606, &typeid(ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING), -1},
    {2607, &typeid(ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING), -1},
    {2608, &typeid(ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING), -1},
    {2609, &typeid(ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING), -1},
    {2610, &typeid(ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING), -1},
    {2611, &typeid(ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING), -1},
    {2612, &typeid(ASM_ARCH_GROUP), -1},
    {2613, &typeid(ASM_ARCH_GROUP), -1},
    {2614, &typeid(ASM_ARCH_GROUP), -1},
    {2615, &typeid(ASM_ARCH_GROUP), -1},
    {2616, &typeid(ASMIO_MIO_HALF_RATE_CORE_OR_PHY_CLK_SELECT), 397},
    {2617, &typeid(ASMIO_MIO_STATIC_DELAY_SETTING), -1},
    {2618, &typeid(ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING), -1},
    {2619, &typeid(ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING), -1},
    {2620, &typeid(ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING), -1},
    {2621, &typeid(ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING), -1},
    {2622, &typeid(ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING), -1},
    {2623, &typeid(ASM_ARCH_GROUP), -1},
    {2624, &typeid(ASMIO_MIO_W5_DUTY_CYCLE_ADJUSTMENT_ENA), -1},
    {2625, &typeid(ASMIO_MIO_W5_RBOE_LVL_CLK_NOBLK), -1},
    {2626, &typeid(ASM_ARCH_GROUP), -1},
    {2627, &typeid(ASMIO_MIO_W5_PVT_DELAY_SETTING), -1},
    {2628, &typeid(ASM_ARCH_GROUP), -1},
    {2629, &typeid(ASMIO_MIO_STATIC_TRF_DELAY_SETTING), -1},
    {2630, &typeid(ASMIO_MIO_STATIC_TRF_DELAY_SETTING), -1},
    {2631, &typeid(ASMIO_MIO_STATIC_DESKEW_DELAY_SETTING), -1},
    {2632, &typeid(ASMIO_MIO_STATIC_DESKEW_DELAY_SETTING), -1},
    {2633, &typeid(ASMIO_MIO_STATIC_DESKEW_DELAY_SETTING), -1},
    {2634, &typeid(ASMIO_MIO_STATIC_DESKEW_DELAY_SETTING), -1},
    {2635, &typeid(ASMIO_MIO_STATIC_DELAY_SETTING), -1},
    {2636, &typeid(ASMIO_MIO_STATIC_DELAY_SETTING), -1},
    {2637, &typeid(ASMIO_MIO_W5_DUTY_CYCLE_DELAY_MODE), -1},
    {2638, &typeid(ASM_ARCH_GROUP), -1},
    {2639, &typeid(ASMIO_MIO_STATIC_DESKEW_DELAY_SETTING), -1},
    {2640, &typeid(ASMIO_MIO_STATIC_DESKEW_DELAY_SETTING), -1},
    {2641, &typeid(ASMIO_MIO_STATIC_DESKEW_DELAY_SETTING), -1},
    {2642, &typeid(ASMIO_MIO_STATIC_DESKEW_DELAY_SETTING), -1},
    {2643, &typeid(ASMIO_MIO_W5_DELAY_CHAIN_DYNAMIC_CONTROL), -1},
    {2644, &typeid(ASM_ARCH_GROUP), -1},
    {2645, &typeid(ASM_ARCH_GROUP), -1},
    {2646, &typeid(ASMIO_MIO_W5_DELAY_CHAIN_DYNAMIC_CONTROL), -1},
    {2647, &typeid(ASMIO_MIO_W5_DELAY_CHAIN_DYNAMIC_CONTROL), -1},
    {2648, &typeid(ASMIO_MIO_W5_DUTY_CYCLE_ADJUSTMENT), -1},
    {2649, &typeid(ASM_FIFO_CTRL_DDIO_OUT_DLY_CNTRL), -1},
    {2650, &typeid(ASM_FIFO_CTRL_WRITE_ENABLE), -1},
    {2651, &typeid(ASM_FIFO_CTRL_WRITE_EN_HALF_RATE), -1},
    {2652, &typeid(ASM_FIFO_CTRL_PROGRAMMABLE_INVERT), -1},
    {2653, &typeid(ASM_FIFO_CTRL_PROGRAMMABLE_INVERT), -1},
    {2654, &typeid(ASM_FIFO_CTRL_READ_EN_REG_BYPASS), -1},
    {2655, &typeid(ASM_FIFO_CTRL_PROGRAMMABLE_INVERT), -1},
    {2656, &typeid(ASM_FIFO_CTRL_PROGRAMMABLE_INVERT), -1},
    {2657, &typeid(ASM_FIFO_CTRL_PROGRAMMABLE_INVERT), -1},
    {2781, &typeid(ASMIO_LEVELING_DELAY_CHAIN_CLK_SEL), -1},
    {2782, &typeid(ASMIO_LEVELING_DELAY_CHAIN_PLL_SEL), -1},
    {2783, &typeid(ASMIO_LEVELING_DELAY_CHAIN_INPUT_DELAY), -1},
    {2784, &typeid(ASMIO_LEVELING_DELAY_CHAIN_POWER_SVG), -1},
    {2785, &typeid(ASM_ARCH_GROUP), -1},
    {2786, &typeid(ASMIO_LEVELING_DELAY_CHAIN_CO), -1},
    {2787, &typeid(ASM_ARCH_GROUP), -1},
    {2788, &typeid(ASMIO_LEVELING_DELAY_CHAIN_DQS_DCC), -1},
    {2789, &typeid(ASMIO_LEVELING_DELAY_CHAIN_DQ_DCC), -1},
    {2790, &typeid(ASM_ARCH_GROUP), -1},
    {3208, &typeid(ASMIO_PHYCLK_2X1_MUX), -1},
    {4599, &typeid(ASMIO_MIO_CGA_BOOL), -1},
    {4600, &typeid(ASMIO_MIO_IN_PATH_SELECT), -1},
    {4601, &typeid(ASMIO_MIO_QX_PHY_CLK), -1},
    {4602, &typeid(ASMIO_MIO_QX_PHY_CLK), -1},
    {4603, &typeid(ASMIO_MIO_QX_EXISTS_ATOM), -1},
    {4604, &typeid(ASMIO_MIO_CLK_DIV_CGA_BOOL), -1},
    {4605, &typeid(ASMIO_MIO_CLK_DIV_CGA_BOOL), -1},
    {4606, &typeid(ASMIO_MIO_CLK_DIV_CGA_BOOL), -1},
    {4608, &typeid(ASM_ARCH_GROUP), -1},
    {4609, &typeid(ASM_ARCH_GROUP), -1},
    {4610, &typeid(ASM_ARCH_GROUP), -1},
    {4611, &typeid(ASMIO_MIO_PD_PROG_INV), -1},
    {4612, &typeid(ASMIO_MIO_PD_PROG_INV), -1},
    {4613, &typeid(ASMIO_MIO_PD_PROG_INV), -1},
    {4614, &typeid(ASMIO_MIO_PD_PROG_INV), -1},
    {4615, &typeid(ASMIO_MIO_PD_PROG_INV), -1},
    {4616, &typeid(ASM_ARCH_GROUP), -1},
    {4617, &typeid(ASM_ARCH_GROUP), -1},
    {4618, &typeid(ASMIO_MIO_QX_PD_PHY_CLK), -1},
    {4619, &typeid(ASMIO_MIO_QX_PD_PHY_CLK), -1},
    {4620, &typeid(ASM_ARCH_GROUP), -1},
    {4621, &typeid(ASM_ARCH_GROUP), -1},
    {4622, &typeid(ASM_ARCH_GROUP), -1},
    {4623, &typeid(ASM_ARCH_GROUP), -1},
    {4624, &typeid(ASMIO_MIO_PD_RESYNC_CLK_MUX), -1},
    {4625, &typeid(ASMIO_MIO_PD_MEMDQ_CLK_MUX), -1},
    {4628, &typeid(ASMIO_MIO_AT_CLKDIV_PIA_TO_PHASEINVERTCTRL), -1},
    {4629, &typeid(ASMIO_PIA_TO_NSLEEP), -1},
    {4630, &typeid(ASMIO_MIO_PD_LEIM), -1},
    {4631, &typeid(ASMIO_MIO_PD_LEIM), -1},
};

// The register kind that a factory object keeps; -1 for a class without one.
int search_reg_kind_of(ASM_ARCH_GROUP* object)
{
    // Each cast gives null unless the object is of that class, and control then falls to the next
    // one. The kinds in this first group are read through ASMIO_REG_TEST_ACCESS.
    if (auto* s = dynamic_cast<ASMIO_MIO_CE_INVERT*>(object))
        return ASMIO_REG_TEST_ACCESS::reg_kind(*s);
    // CLK_INVERT has the widest spread of kinds in the table: 398 for type 277, 397 for 280, 556
    // for 282 and 396 for 283.
    if (auto* s = dynamic_cast<ASMIO_MIO_CLK_INVERT*>(object))
        return ASMIO_REG_TEST_ACCESS::reg_kind(*s);
    // Types 274, 318 and 319 must give 398, 396 and 397 here.
    if (auto* s = dynamic_cast<ASMIO_MIO_POWERS_UP_HIGH*>(object))
        return ASMIO_REG_TEST_ACCESS::reg_kind(*s);
    if (auto* s = dynamic_cast<ASMIO_MIO_USE_CLR*>(object))
        return ASMIO_REG_TEST_ACCESS::reg_kind(*s);
    if (auto* s = dynamic_cast<ASMIO_MIO_USE_SCLR*>(object))
        return ASMIO_REG_TEST_ACCESS::reg_kind(*s);
    if (auto* s = dynamic_cast<ASMIO_MIO_USE_HALF_RATE_MUX*>(object))
        return ASMIO_REG_TEST_ACCESS::reg_kind(*s);
    if (auto* s = dynamic_cast<ASMIO_MIO_DYNAMIC_PHASE_TRANSFER_SELECTION*>(object))
        return ASMIO_REG_TEST_ACCESS::reg_kind(*s);
    // Types 2587 and 2616 differ only in this value, 398 against 397.
    if (auto* s = dynamic_cast<ASMIO_MIO_HALF_RATE_CORE_OR_PHY_CLK_SELECT*>(object))
        return ASMIO_REG_TEST_ACCESS::reg_kind(*s);
    if (auto* s = dynamic_cast<ASMIO_MIO_DQS_OPA_CLK_SELECTION_MUX*>(object))
        return ASMIO_REG_TEST_ACCESS::reg_kind(*s);
    // This class and the next offer get_reg_kind themselves, so no test access is needed; the cast
    // brings the result to the int of the table.
    if (auto* s = dynamic_cast<ASMIO_MIO_HALF_RATE_SELECTION_MUX*>(object))
        return static_cast<int>(s->get_reg_kind());
    if (auto* s = dynamic_cast<ASMIO_MIO_SET_CE_TO_TIE_OFF*>(object))
        return static_cast<int>(s->get_reg_kind());
    // A class that keeps a kind but has no branch above also ends here. With -1 in its row the
    // test would pass without checking the kind, so a new class of that sort needs a branch as
    // well as a row.
    return -1;
}

// The base family (and block type) under which the constructor of a type's class accepts the
// group: most classes serve any family, a few only their own.
std::pair<int, int> search_family_of(int type)
{
    // The pair is base family, then block type. Type 2485 gives {32, 182}, type 249 gives {51,
    // REG_BLOCK}, and a type without a case of its own, such as 234, gives {14, REG_BLOCK}.
    switch (type)
    {
    case 209: case 238: case 239: case 313: return {32, REG_BLOCK};
    // The one entry with a block type other than REG_BLOCK. The refusal check in
    // GenericMioFactoryRows passes the same 182, so a change here must be made there too.
    case 2485: return {32, 182};
    case 249: case 301: return {51, REG_BLOCK};
    // A new type whose constructor refuses family 14 needs its own case; otherwise its row stops
    // the run with a fatal error instead of a failed comparison.
    default: return {14, REG_BLOCK};
    }
}

// The compile of the entry: a chip entry of a base and a user family, and the device the
// constructors read.
class SEARCH_COMPILE
{
public:
    // Sets up the chip first and the device second. The default user family of 14 serves the tests
    // that do not care about it.
    explicit SEARCH_COMPILE(int base_family, int user_family = 14)
    {
        // Written before the build, so that the chip entry already holds the base family when the
        // rest of the compile is built.
        f.c.m_chip.base_family = base_family;
        f.build(base_family, user_family);
        DEV_TEST_DEVICE_BUILDER builder;
        // The device family does not follow the chip: only base family 8 gets device family 8,
        // while 14, 51, 54 and others get 14. A test that changes the chip's families afterwards
        // keeps the device made here.
        builder.create_basic_info(static_cast<DEV_FAMILY_ENUM>(base_family == 8 ? 8 : 14), static_cast<DEV_DEVICE_ENUM>(38),
                                  DEV_PART_GENERIC);
        // The current device is a global setting, not a member, so two of these objects alive
        // together would replace each other's device.
        dmgr_test_set_current_device(builder.build());
    }
    // Takes the device back out, so that the next test or loop pass does not start with the device
    // of this one.
    ~SEARCH_COMPILE() { dmgr_test_set_current_device(nullptr); }

    // What the entry creates for group type `type`.
    std::unique_ptr<ASM_ARCH_GROUP> search(int type, int index = 0, int block_type = 52)
    {
        // Block type 52 is only the default of this method; the tests that call the generic
        // factory directly build their groups themselves.
        const ASMDB_ARCH_GROUP_BASE group = reg_group(type, index, block_type);
        // The group goes to the heap and stays with the compile. When the vector grows it moves
        // only the unique_ptrs, so the address handed to an earlier object remains valid. An
        // object must not outlive the compile if it keeps that pointer.
        m_groups.push_back(std::make_unique<ASMDB_ARCH_GROUP_BASE>(group));
        // The entry returns a raw pointer, which the unique_ptr takes over for the caller. Null is
        // a normal result and means that no factory has a class for the type.
        return std::unique_ptr<ASM_ARCH_GROUP>(asmio_search_for_arch_groups(m_groups.back().get(), f.c.chip(), nullptr));
    }

    // Public because the tests rewrite the families in the chip entry after construction,
    // including families that the constructor is never given.
    REG_COMPILE f;

private:
    // The groups passed to the entry, kept until the compile is destroyed. Nothing is removed
    // earlier, even when the search gave null.
    std::vector<std::unique_ptr<ASMDB_ARCH_GROUP_BASE>> m_groups;
};

}  // namespace

// The entry picks its factories by base family: the base-family-8 pair with the user-family
// flag, the generic MIO factory then the W5 DQS factory for 51, the generic pair for the rest.
TEST(AsmioSearch, EntryByFamily)
{
    // One call of the entry: the family pair and type that go in, and the class and flag that
    // should come out.
    struct CASE
    {
        // Picks the factories. Type 2604 shows the difference: under 51 the W5 DQS factory creates
        // an object for it, under 54 the result is null.
        int base_family;
        // Matters to the expected result for base family 8 only, where 8 should set the flag and
        // 18 should clear it.
        int user_family;
        int type;
        const std::type_info* cls;  // null: no object
        // Read only when the object is an ASMIO_MIO_JEBROV_SERDES_LOADEN_FCLK_SELECT. In the other
        // rows the -1 is a filler that is never compared.
        int user_family_flag;       // -1: the class keeps none
    };
    // Some types appear under more than one family on purpose. Type 234 must give
    // ASMIO_MIO_SET_VOD under both 8 and 51, although different MIO factories create it, and 149,
    // which the generic table lists, must give null under 8.
    const CASE cases[] = {
        // Base family 8: its own MIO factory first (type 234, and 2710 that its DQS factory
        // would take for a plain group), then its DQS factory with the flag; the generic MIO
        // table is never read (149).
        {8, 8, 234, &typeid(ASMIO_MIO_SET_VOD), -1},
        {8, 18, 2710, &typeid(ASMIO_JEBROV_LEVELING_DELAY_CHAIN_PHYCLK_ENA), -1},
        {8, 8, 2713, &typeid(ASMIO_MIO_JEBROV_SERDES_LOADEN_FCLK_SELECT), 1},
        {8, 18, 2714, &typeid(ASMIO_MIO_JEBROV_SERDES_LOADEN_FCLK_SELECT), 0},
        {8, 8, 149, nullptr, -1},
        // Base family 51: a type of the MIO table never reaches the W5 factory.
        {51, 51, 234, &typeid(ASMIO_MIO_SET_VOD), -1},
        {51, 51, 161, nullptr, -1},
        {51, 51, 2604, &typeid(ASMIO_MIO_DQS_W5_ENABLE_VT_TRACKING), -1},
        // Other families: plain groups stop at the MIO factory; types between the MIO
        // factory's values reach the generic DQS factory, which has none for them.
        {54, 54, 2570, &typeid(ASM_ARCH_GROUP), -1},
        {54, 54, 2785, &typeid(ASM_ARCH_GROUP), -1},
        {54, 54, 4607, nullptr, -1},
        {54, 54, 2604, nullptr, -1},
        {54, 54, 285, &typeid(ASMIO_MIO_SELECT_DQS_INPUT), -1},
    };
    for (const CASE& c : cases)
    {
        // A new compile for each case, so neither the families nor the device of one case reach
        // the next. It is declared before the object and therefore destroyed after it.
        SEARCH_COMPILE compile(c.base_family, c.user_family);
        // The user family is also written straight into the chip entry, and the entry is handed
        // over only after that, so the search sees the pair of this case.
        compile.f.c.m_chip.user_family = c.user_family;
        cdb_test_set_chip_entry(compile.f.c.m_chip);
        std::unique_ptr<ASM_ARCH_GROUP> object = compile.search(c.type);
        // A null class asks for a null result. The loop then goes on to the next case, because the
        // checks below need an object.
        if (c.cls == nullptr)
        {
            EXPECT_EQ(object, nullptr) << c.base_family << " " << c.type;
            continue;
        }
        // An ASSERT, not an EXPECT: the next line dereferences the object, so a null has to end
        // the test here. The message names the base family and the type.
        ASSERT_NE(object, nullptr) << c.base_family << " " << c.type;
        // Through a reference to a polymorphic class, typeid gives the dynamic type. The
        // comparison is exact, so an object of a derived class would fail where a dynamic_cast
        // would accept it.
        const ASM_ARCH_GROUP& found = *object;
        EXPECT_EQ(typeid(found), *c.cls) << c.base_family << " " << c.type;
        // Only this class carries the user family flag. The cast gives null for the others, and
        // their flag column is left alone.
        if (auto* serdes = dynamic_cast<ASMIO_MIO_JEBROV_SERDES_LOADEN_FCLK_SELECT*>(object.get()))
        {
            // The bool becomes 1 or 0 to match the column: type 2713 under user family 8 expects
            // 1, type 2714 under user family 18 expects 0.
            EXPECT_EQ(serdes->is_jebrov_user_family() ? 1 : 0, c.user_family_flag) << c.type;
        }
    }
}

// Families the library does not serve, and a base family 8 chip of another user family, stop
// the run before any factory creates anything.
TEST(AsmioSearch, EntryRefusesUnknownFamilies)
{
    // The list includes 18, which is accepted as a user family of base family 8 but must be
    // refused as a base family.
    for (int family : {0, 9, 12, 18, 42, 43, 44, 46, 52, 61})
    {
        // Built with the served family 14, so that the set-up itself works. Only the base family
        // is then replaced, which leaves the entry as the place where the refusal must come from.
        SEARCH_COMPILE compile(14);
        compile.f.c.m_chip.base_family = family;
        cdb_test_set_chip_entry(compile.f.c.m_chip);
        // Adds the family to the message of a failure inside this pass, since the check below does
        // not print it.
        SCOPED_TRACE(family);
        // Type 234 is one that the entry does create under families 8 and 51, so the error can
        // only be due to the family and not to an unlisted type.
        EXPECT_FATAL_INTERNAL_ERROR_IN(compile.search(234), "Unknown Family", "ASMIO", SEARCH_SOURCE);
    }
    // Base family 8 is served, but only user families 8 and 18 appear with it in the accepted
    // cases; 9 must be refused.
    SEARCH_COMPILE compile(8, 9);
    // Written into the chip entry directly, as in the loop above, before the entry is handed over.
    compile.f.c.m_chip.user_family = 9;
    cdb_test_set_chip_entry(compile.f.c.m_chip);
    // The text differs from the one for an unknown base family, so the test tells the two checks
    // apart and would notice if the wrong one fired.
    EXPECT_FATAL_INTERNAL_ERROR_IN(compile.search(234), "Unsupported user family", "ASMIO", SEARCH_SOURCE);
}

// Every type of the generic MIO table gives its class with the register kind of its row; every
// other type gives null.
TEST(AsmioSearch, GenericMioFactoryRows)
{
    // One compile serves the whole test. Each row changes the families in place, while the device
    // stays the one made for family 14, also for rows tested under 32 or 51.
    SEARCH_COMPILE compile(14);
    // Filled by the first loop and read by the last one, so the order of the two loops matters:
    // with an empty set the sweep would expect null for the listed types too.
    std::set<int> listed;
    for (const SEARCH_MIO_ROW& row : search_mio_rows)
    {
        listed.insert(row.type);
        // The block type goes into the group and the family into the compile; both have to suit
        // the class before its constructor runs.
        const auto [family, block_type] = search_family_of(row.type);
        // Set for each row, since the previous row may have left another family behind. Type 2485
        // needs 32, and the next row, 2556, needs 14 again.
        compile.f.c.set_families(family, 14);
        // Declared before the object, so it is destroyed after it and a pointer to the group that
        // the object may keep stays valid for the object's whole life.
        const ASMDB_ARCH_GROUP_BASE group = reg_group(row.type, 0, block_type);
        // Calls the generic MIO factory itself and not the entry, so the choice of factory by
        // family plays no part. This allows rows to run under 32 or 14, whatever the entry makes
        // of those families.
        std::unique_ptr<ASM_ARCH_GROUP> object(asmio_search_for_mio_arch_groups(&group, nullptr, nullptr));
        // Ends the whole test at the first row without an object, because the lines below
        // dereference it. The rows after it are then not tested.
        ASSERT_NE(object, nullptr) << row.type;
        const ASM_ARCH_GROUP& found = *object;
        EXPECT_EQ(typeid(found), *row.cls) << row.type;
        // Checked for every row, also those with -1, so an object of a class with a kind fails if
        // its row claims none. Types 273, 310 and 311 share USE_CLR and must give 398, 396 and
        // 397.
        EXPECT_EQ(search_reg_kind_of(object.get()), row.reg_kind) << row.type;
    }
    // A constructor that refuses its group ends the run; the half-built object is released
    // (the sanitizer builds see no leak).
    compile.f.c.set_families(14, 14);
    // Block type 182 is the one that 2485 accepts under family 32, so the family, now 14, is the
    // only thing left to refuse.
    const ASMDB_ARCH_GROUP_BASE refused = reg_group(2485, 0, 182);
    // This form of the check names no source file, unlike the one used for the entry, because the
    // error comes from the constructor of the class.
    EXPECT_FATAL_INTERNAL_ERROR(asmio_search_for_mio_arch_groups(&refused, nullptr, nullptr), "Unsupported Family",
                                "ASMIO");
    // The range starts below the lowest listed type, 147, and runs past the highest, 4631, so it
    // covers both ends as well as the gaps between the rows. Type 294, for example, lies between
    // 293 and 295 and must give null. A type added above 5000 would need a wider range.
    for (int type = -1; type <= 5000; ++type)
    {
        // Listed types were tested above under their own family and block type. Under family 14
        // some of them, such as 2485, would end the run.
        if (listed.count(type) != 0)
            continue;
        const ASMDB_ARCH_GROUP_BASE group = reg_group(type);
        // A type added to the factory without a row fails here, and the printed number shows which
        // row the table lacks.
        EXPECT_EQ(asmio_search_for_mio_arch_groups(&group, nullptr, nullptr), nullptr) << type;
    }
}
