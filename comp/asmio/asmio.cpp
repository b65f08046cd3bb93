// What the assembler I/O library sets up for the whole module (its memory tag and its debug
// trace), and its entry: the setting object of one architecture group, chosen by the device's
// base family from an MIO factory and, when that has no class for the group, a DQS factory.
#include <cstdarg>

#include "asmio_pin_model.h"
#include "asmio_search.h"
#include "buffer/asmio_buf.h"
#include "cdb_chip_db_entry.h"
#include "dqs/asmio_dqs.h"
#include "dqs/asmio_dqs_w5.h"
#include "dqs/asmio_fifo.h"
#include "dqs/asmio_leveling.h"
#include "dqs/asmio_oct.h"
#include "mem.h"
#include "msg.h"
#include "quessa_internal_error.h"
#include "register/asmio_reg.h"
#include "register/asmio_reg_clock_delay.h"

namespace
{

// Declared at load, released at unload.
MEM_INITIALIZER s_asmio_memory_tag(ASMIO_MODULE_TAG);

// The base families whose I/O settings this library writes: 1 to 60 without these.
bool asmio_is_supported_base_family(int family)
{
    switch (family)
    {
    case 9: case 12: case 18: case 42: case 43: case 44: case 46: case 52:
        return false;
    default:
        return family >= 1 && family <= 60;
    }
}

// Base family 8 serves two user families; the flag its factories take tells them apart.
bool asmio_check_user_family(const CDB_CHIP_DB_ENTRY* chip)
{
    ASMIO_ASSERT(chip != NULL);
    switch (static_cast<int>(chip->get_user_family_enum()))
    {
    case 8:
        return true;
    case 18:
        return false;
    default:
        ASMIO_INTERNAL_ERROR("Unsupported user family");
    }
}

}  // namespace

bool asmio_debug_print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool written = msg_local_vdebug(ASMIO_MODULE_TAG, 2, format, args);
    va_end(args);
    return written;
}

ASM_ARCH_GROUP* asmio_search_for_arch_groups(const ASMDB_ARCH_GROUP_BASE* group, const CDB_CHIP_DB_ENTRY* chip,
                                             const FIO_PATH* path)
{
    ASMIO_ASSERT(chip != NULL);
    const int family = static_cast<int>(chip->get_base_family_enum());
    if (!asmio_is_supported_base_family(family))
        ASMIO_INTERNAL_ERROR("Unknown Family");

    if (family == 8)
    {
        ASM_ARCH_GROUP* object = asmio_search_for_jebrov_mio_arch_groups(group, chip, path, asmio_check_user_family(chip));
        if (object != nullptr)
            return object;
        return asmio_search_for_jebrov_dqs_arch_groups(group, chip, path, asmio_check_user_family(chip));
    }
    if (ASM_ARCH_GROUP* object = asmio_search_for_mio_arch_groups(group, chip, path))
        return object;
    if (family == 51)
        return asmio_search_for_w5_dqs_arch_groups(group, chip, path);
    return asmio_search_for_dqs_arch_groups(group, chip, path);
}

// The generic MIO factory: the setting class of each architecture-group type, with the register
// it serves where the class takes one; some types take the framework's plain group (recognised,
// nothing to set), every other type has none.  The switch is generated from the table of types;
// do not edit it by hand.
ASM_ARCH_GROUP* asmio_search_for_mio_arch_groups(const ASMDB_ARCH_GROUP_BASE* group, const CDB_CHIP_DB_ENTRY*,
                                                 const FIO_PATH*)
{
    ASMIO_ASSERT(group != NULL);
    switch (static_cast<int>(group->get_type()))
    {
    case 147:
        return new ASMIO_MIO_SSTL_LVDS_BUFFER_USED(group);
    case 148:
        return new ASMIO_MIO_INPUT_BUFFER_IOCSR_STD(group);
    case 149:
        return new ASMIO_MIO_CORE_PLL_SELECT(group);
    case 150:
        return new ASMIO_MIO_GORSE_CORE_PLL_SELECT(group);
    case 151:
        return new ASMIO_MIO_MARBECK_CORE_PLL_SELECT(group);
    case 152:
        return new ASMIO_MIO_TERMINATION_CONTROL_SELECT(group);
    case 153:
        return new ASMIO_MIO_OCT_RUP(group);
    case 154:
        return new ASMIO_MIO_OCT_RDN(group);
    case 155:
        return new ASMIO_MIO_TERMINATION_CONTROL_ENABLE(group);
    case 156:
        return new ASMIO_MIO_TERMINATION_CONTROL_RUPDN(group);
    case 157:
        return new ASMIO_MIO_TERMINATION_CONTROL_SHIFT(group);
    case 158:
        return new ASMIO_MIO_PARALLEL_TERMINATION_CONTROL(group);
    case 159:
        return new ASMIO_MIO_DYNAMIC_TERMINATION_CONTROL(group);
    case 160:
        return new ASMIO_MIO_TERMINATION_MODE(group);
    case 199:
        return new ASMIO_MIO_ENABLE_INPUT_CYCLE_DELAY(group);
    case 200:
        return new ASMIO_MIO_SET_DYNAMIC_OUTPUT_CYCLE_DELAY(group);
    case 201: case 204: case 211: case 212: case 215: case 216: case 219: case 220:
    case 226: case 2588: case 2617: case 2635: case 2636:
        return new ASMIO_MIO_STATIC_DELAY_SETTING(group);
    case 202: case 203: case 210: case 213: case 214: case 217: case 218: case 224:
        return new ASMIO_MIO_DELAY_CHAIN_DYNAMIC_CONTROL(group);
    case 205:
        return new ASMIO_MIO_SET_T2_DELAY_CHAIN(group);
    case 206:
        return new ASMIO_MIO_SET_T3_DELAY0_CHAIN(group);
    case 207:
        return new ASMIO_MIO_SET_T3_DELAY1_CHAIN(group);
    case 208:
        return new ASMIO_MIO_SET_T4_DELAY_CHAIN(group);
    case 209:
        return new ASMIO_MIO_T10_OUTPUT_SETTINGS_SHARED_WITH_OE_SETTINGS(group);
    case 221:
        return new ASMIO_MIO_USE_T4_DELAY_OE(group);
    case 222:
        return new ASMIO_MIO_SET_T8_DELAY_FOR_POS_CLK(group);
    case 223:
        return new ASMIO_MIO_SET_T8_DELAY_FOR_NEG_CLK(group);
    case 225:
        return new ASMIO_MIO_SET_OUTPUT_DUTY_CYCLE_EDGE_SELECTION(group);
    case 227:
        return new ASMIO_MIO_SET_DYNAMIC_PHASE_TRANSFER_REG(group);
    case 228:
        return new ASMIO_MIO_ENABLE_PHASE_TRANSFER_REG(group);
    case 229: case 230: case 231:
        return new ASMIO_MIO_SET_SLEW_RATE(group);
    case 232:
        return new ASMIO_MIO_USE_INPUT_ENABLE(group);
    case 233:
        return new ASMIO_MIO_SET_CORE_PLL_SELECT(group);
    case 234:
        return new ASMIO_MIO_SET_VOD(group);
    case 235:
        return new ASMIO_MIO_SET_PRE_EMPHASIS_AMPLITUDE(group);
    case 236:
        return new ASMIO_MIO_USE_DIFFERENTIAL_OUTPUT(group);
    case 237:
        return new ASMIO_MIO_LVDS_TERMINATION_ENABLE(group);
    case 238: case 239:
        return new ASMIO_MIO_SELECT_INPUT_REGISTER_MODE(group);
    case 240: case 241: case 242: case 243: case 244: case 245:
        return new ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER_MODE(group);
    case 246:
        return new ASMIO_MIO_USE_PCI_DIODE_CLAMP(group);
    case 247:
        return new ASMIO_MIO_SET_PULLDOWN_STRENGTH(group);
    case 248:
        return new ASMIO_MIO_SET_PULLUP_STRENGTH(group);
    case 249:
        return new ASMIO_MIO_SET_DRIVE_STRENGTH(group);
    case 250:
        return new ASMIO_MIO_LVDS_IN_EQUALIZER(group);
    case 251:
        return new ASMIO_MIO_LVDS_OUTPUT_TERMINATION_RESISTANCE(group);
    case 252:
        return new ASMIO_MIO_LABLINE_TO_DATA(group);
    case 253:
        return new ASMIO_MIO_USE_PSEUDO_DIFFERENTIAL_OUTPUT(group);
    case 254:
        return new ASMIO_MIO_SELECT_IOST_DIRT(group);
    case 255:
        return new ASMIO_MIO_LABLINE_TO_CLR(group);
    case 256:
        return new ASMIO_MIO_LABLINE_TO_SCLR(group);
    case 257: case 258:
        return new ASMIO_MIO_LABLINE_TO_INPUT(group);
    case 259: case 260:
        return new ASMIO_MIO_LABLINE_TO_OE(group);
    case 261: case 262:
        return new ASMIO_MIO_LABLINE_TO_OUTPUT(group);
    case 263:
        return new ASMIO_MIO_INREG_CLK_FAST_MUX(group);
    case 264:
        return new ASMIO_MIO_OUTREG_CLK_FAST_MUX(group);
    case 265:
        return new ASMIO_MIO_CLR_SELECT_DDIO_OE(group);
    case 266:
        return new ASMIO_MIO_DDIO_SELECT_REG(group);
    case 267:
        return new ASMIO_MIO_OE_DELAY_SELECT(group);
    case 268:
        return new ASMIO_MIO_TCO_DELAY_SELECT(group);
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
    case 279:
        return new ASMIO_MIO_OE_2X_CLK(group);
    case 280:
        return new ASMIO_MIO_CLK_INVERT(group, static_cast<DEV_PHYS_IMPL_ENUM>(397));
    case 281:
        return new ASMIO_MIO_CE_INVERT(group, static_cast<DEV_PHYS_IMPL_ENUM>(396));
    case 282:
        return new ASMIO_MIO_CLK_INVERT(group, static_cast<DEV_PHYS_IMPL_ENUM>(556));
    case 283:
        return new ASMIO_MIO_CLK_INVERT(group, static_cast<DEV_PHYS_IMPL_ENUM>(396));
    case 284:
        return new ASMIO_MIO_CE_INVERT(group, static_cast<DEV_PHYS_IMPL_ENUM>(397));
    case 285:
        return new ASMIO_MIO_SELECT_DQS_INPUT(group);
    case 286:
        return new ASMIO_MIO_SELECT_NDQS_CLK_INPUT(group);
    case 287:
        return new ASMIO_MIO_OPA_OE_CLK_SELECTION(group);
    case 288:
        return new ASMIO_MIO_DYNAMIC_OE_CYCLE_DELAY_SELECTION(group);
    case 289:
        return new ASMIO_MIO_DYNAMIC_OUTPUT_CYCLE_DELAY_SELECTION(group);
    case 290:
        return new ASMIO_MIO_DYNAMIC_INPUT_CYCLE_DELAY_SELECTION(group);
    case 291:
        return new ASMIO_MIO_DYNAMIC_PHASE_TRANSFER_SELECTION(group, static_cast<DEV_PHYS_IMPL_ENUM>(396));
    case 292:
        return new ASMIO_MIO_DYNAMIC_PHASE_TRANSFER_SELECTION(group, static_cast<DEV_PHYS_IMPL_ENUM>(397));
    case 293:
        return new ASMIO_MIO_CFF_SCAN_CHAIN_SELECTION(group);
    case 295:
        return new ASMIO_MIO_USE_HALF_RATE_MUX(group, static_cast<DEV_PHYS_IMPL_ENUM>(398));
    case 296:
        return new ASMIO_MIO_USE_HALF_RATE_MUX(group, static_cast<DEV_PHYS_IMPL_ENUM>(397));
    case 297:
        return new ASMIO_MIO_INPUT_OPA_SELECTION(group);
    case 298:
        return new ASMIO_MIO_HALF_RATE_SELECTION_MUX(group, static_cast<DEV_PHYS_IMPL_ENUM>(397));
    case 299:
        return new ASMIO_MIO_HALF_RATE_SELECTION_MUX(group, static_cast<DEV_PHYS_IMPL_ENUM>(398));
    case 300:
        return new ASMIO_MIO_DQS_OPA_CLK_SELECTION_MUX(group, static_cast<DEV_PHYS_IMPL_ENUM>(397));
    case 301:
        return new ASMIO_MIO_DQS_CLK_SELECTION_MUX(group);
    case 302:
        return new ASMIO_MIO_DQS_CLK_SELECTION_MUX_ENA(group);
    case 303:
        return new ASMIO_MIO_DQS_LOCAL_CLOCK_DELAY_CHAIN(group);
    case 304:
        return new ASMIO_MIO_NDQS_LOCAL_CLOCK_DELAY_CHAIN(group);
    case 305:
        return new ASMIO_MIO_USE_BUS_HOLD(group);
    case 306:
        return new ASMIO_MIO_USE_PULL_UP(group);
    case 307:
        return new ASMIO_MIO_OUTPUT_DUTY_CYCLE(group);
    case 308:
        return new ASMIO_MIO_SELECT_NEG_EDGE_OUT_REG(group);
    case 309:
        return new ASMIO_MIO_DATA_INVERT(group);
    case 310:
        return new ASMIO_MIO_USE_CLR(group, static_cast<DEV_PHYS_IMPL_ENUM>(396));
    case 311:
        return new ASMIO_MIO_USE_CLR(group, static_cast<DEV_PHYS_IMPL_ENUM>(397));
    case 312:
        return new ASMIO_MIO_REG_FEEDS_PIN_OUT(group);
    case 313:
        return new ASMIO_MIO_REG_FEEDS_PIN_OUT_GORSE(group);
    case 314:
        return new ASMIO_MIO_REG_OUTREG_SELECT_OUTPUT(group);
    case 315:
        return new ASMIO_MIO_REG_OEREG_SELECT_OUTPUT(group);
    case 316:
        return new ASMIO_MIO_SET_PAD_TO_CORE_DUAL_FUNC_DELAY(group);
    case 317:
        return new ASMIO_MIO_SET_IO_DATAIN_DELAY(group);
    case 318:
        return new ASMIO_MIO_POWERS_UP_HIGH(group, static_cast<DEV_PHYS_IMPL_ENUM>(396));
    case 319:
        return new ASMIO_MIO_POWERS_UP_HIGH(group, static_cast<DEV_PHYS_IMPL_ENUM>(397));
    case 320:
        return new ASMIO_MIO_USE_SCLR(group, static_cast<DEV_PHYS_IMPL_ENUM>(396));
    case 460:
        return new ASM_FIFO_WRCLK_SELECTION(group);
    case 490: case 953: case 2652: case 2653: case 2655: case 2656: case 2657:
        return new ASM_FIFO_CTRL_PROGRAMMABLE_INVERT(group);
    case 505:
        return new ASMIO_MIO_USE_SCLR(group, static_cast<DEV_PHYS_IMPL_ENUM>(397));
    case 506: case 507: case 508:
        return new ASMIO_MIO_PIN_MODE(group);
    case 509:
        return new ASMIO_MIO_SET_CE_TO_TIE_OFF(group, static_cast<DEV_PHYS_IMPL_ENUM>(397));
    case 510:
        return new ASMIO_MIO_SET_PAD_TO_INPUT_REG_DELAY(group);
    case 976: case 977: case 978: case 979: case 994: case 995: case 997: case 998:
        return new ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING(group);
    case 2469:
        return new ASMIO_MIO_BFX_CORE_PLL_SELECT(group);
    case 2485:
        return new ASMIO_MIO_BF_SCAN_CHAIN_BYPASS(group);
    case 2556:
        return new ASMIO_MIO_OUTPUT_ENABLE(group);
    case 2557: case 2558: case 2570: case 2572: case 2573: case 2574: case 2575: case 2576:
    case 2577: case 2578: case 2579: case 2580: case 2581: case 2582: case 2583: case 2584:
    case 2585: case 2586: case 2594: case 2595: case 2596: case 2597: case 2599: case 2601:
    case 2602: case 2603: case 2605: case 2612: case 2613: case 2614: case 2615: case 2623:
    case 2626: case 2628: case 2638: case 2644: case 2645: case 2785: case 2787: case 2790:
    case 4608: case 4609: case 4610: case 4616: case 4617: case 4620: case 4621: case 4622:
    case 4623:
        return new ASM_ARCH_GROUP(group);
    case 2559:
        return new ASMIO_MIO_W5_INPUT_REGISTER_CLKIN0_ENABLE(group);
    case 2560: case 2561: case 2562: case 2567:
        return new ASMIO_MIO_W5_CLK_INVERT(group);
    case 2563: case 2564:
        return new ASMIO_MIO_W5_INPUT_REGISTER_CLOCK_SELECT(group);
    case 2565:
        return new ASMIO_MIO_W5_INPUT_REGISTER_FIFO_DATAIN_SELECT(group);
    case 2566:
        return new ASMIO_MIO_W5_INPUT_REGISTER_FIFO_RCLK_EN(group);
    case 2568:
        return new ASMIO_MIO_W5_INPUT_REGISTER_FIFO_HALF_RATE_MODE(group);
    case 2569:
        return new ASMIO_MIO_W5_INPUT_REGISTER_FIFO_WRITE_CLK_SELECT_RSC_0PHASE_CLK(group);
    case 2571:
        return new ASM_MIO_OE_0PHASE_CLK(group);
    case 2587:
        return new ASMIO_MIO_HALF_RATE_CORE_OR_PHY_CLK_SELECT(group, static_cast<DEV_PHYS_IMPL_ENUM>(398));
    case 2589: case 2590: case 2591: case 2592: case 2593: case 2606: case 2607: case 2608:
    case 2609: case 2610: case 2611: case 2618: case 2619: case 2620: case 2621: case 2622:
        return new ASMIO_MIO_W5_DELAY_CHAIN_POWER_SAVING(group);
    case 2598: case 2627:
        return new ASMIO_MIO_W5_PVT_DELAY_SETTING(group);
    case 2600:
        return new ASMIO_MIO_W5_INPUT_REGISTER_FIFO_SELECT(group);
    case 2616:
        return new ASMIO_MIO_HALF_RATE_CORE_OR_PHY_CLK_SELECT(group, static_cast<DEV_PHYS_IMPL_ENUM>(397));
    case 2624:
        return new ASMIO_MIO_W5_DUTY_CYCLE_ADJUSTMENT_ENA(group);
    case 2625:
        return new ASMIO_MIO_W5_RBOE_LVL_CLK_NOBLK(group);
    case 2629: case 2630:
        return new ASMIO_MIO_STATIC_TRF_DELAY_SETTING(group);
    case 2631: case 2632: case 2633: case 2634: case 2639: case 2640: case 2641: case 2642:
        return new ASMIO_MIO_STATIC_DESKEW_DELAY_SETTING(group);
    case 2637:
        return new ASMIO_MIO_W5_DUTY_CYCLE_DELAY_MODE(group);
    case 2643: case 2646: case 2647:
        return new ASMIO_MIO_W5_DELAY_CHAIN_DYNAMIC_CONTROL(group);
    case 2648:
        return new ASMIO_MIO_W5_DUTY_CYCLE_ADJUSTMENT(group);
    case 2649:
        return new ASM_FIFO_CTRL_DDIO_OUT_DLY_CNTRL(group);
    case 2650:
        return new ASM_FIFO_CTRL_WRITE_ENABLE(group);
    case 2651:
        return new ASM_FIFO_CTRL_WRITE_EN_HALF_RATE(group);
    case 2654:
        return new ASM_FIFO_CTRL_READ_EN_REG_BYPASS(group);
    case 2781:
        return new ASMIO_LEVELING_DELAY_CHAIN_CLK_SEL(group);
    case 2782:
        return new ASMIO_LEVELING_DELAY_CHAIN_PLL_SEL(group);
    case 2783:
        return new ASMIO_LEVELING_DELAY_CHAIN_INPUT_DELAY(group);
    case 2784:
        return new ASMIO_LEVELING_DELAY_CHAIN_POWER_SVG(group);
    case 2786:
        return new ASMIO_LEVELING_DELAY_CHAIN_CO(group);
    case 2788:
        return new ASMIO_LEVELING_DELAY_CHAIN_DQS_DCC(group);
    case 2789:
        return new ASMIO_LEVELING_DELAY_CHAIN_DQ_DCC(group);
    case 3208:
        return new ASMIO_PHYCLK_2X1_MUX(group);
    case 4599:
        return new ASMIO_MIO_CGA_BOOL(group);
    case 4600:
        return new ASMIO_MIO_IN_PATH_SELECT(group);
    case 4601: case 4602:
        return new ASMIO_MIO_QX_PHY_CLK(group);
    case 4603:
        return new ASMIO_MIO_QX_EXISTS_ATOM(group);
    case 4604: case 4605: case 4606:
        return new ASMIO_MIO_CLK_DIV_CGA_BOOL(group);
    case 4611: case 4612: case 4613: case 4614: case 4615:
        return new ASMIO_MIO_PD_PROG_INV(group);
    case 4618: case 4619:
        return new ASMIO_MIO_QX_PD_PHY_CLK(group);
    case 4624:
        return new ASMIO_MIO_PD_RESYNC_CLK_MUX(group);
    case 4625:
        return new ASMIO_MIO_PD_MEMDQ_CLK_MUX(group);
    case 4628:
        return new ASMIO_MIO_AT_CLKDIV_PIA_TO_PHASEINVERTCTRL(group);
    case 4629:
        return new ASMIO_PIA_TO_NSLEEP(group);
    case 4630: case 4631:
        return new ASMIO_MIO_PD_LEIM(group);
    default:
        return nullptr;
    }
}
