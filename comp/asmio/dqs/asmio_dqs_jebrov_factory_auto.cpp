// The base-family-8 (JEBROV) DQS factory: the setting class of each DQS architecture-group type,
// with the user-family flag where the class takes it; some types take the framework's plain
// group (recognised, nothing to set), every other type has none.  Generated from the table of
// group types; do not edit by hand.
#include "asmio_dqs_jebrov.h"
#include "asmio_dqs_w5.h"
#include "asmio_search.h"
#include "quessa_internal_error.h"

ASM_ARCH_GROUP* asmio_search_for_jebrov_dqs_arch_groups(const ASMDB_ARCH_GROUP_BASE* group, const CDB_CHIP_DB_ENTRY*,
                                                        const FIO_PATH*, bool is_jebrov_user_family)
{
    ASMIO_ASSERT(group != NULL);
    switch (static_cast<int>(group->get_type()))
    {
    case 342: case 346: case 487: case 911: case 2688:
        return new ASMIO_MIO_JEBROV_DQS_CGA_BOOL(group);
    case 349: case 350:
        return new ASMIO_MIO_JEBROV_DQS_DELAY_CHAIN_INPUT_SELECT(group);
    case 368: case 426: case 909: case 919: case 2662: case 2673: case 2679: case 2680:
    case 2685: case 4524: case 4525: case 4528: case 4529:
        return new ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT(group);
    case 377:
        return new ASMIO_MIO_JEBROV_DQS_DELAY_DQS_ENABLE_SELECTION(group);
    case 390: case 2661: case 2663: case 2664: case 2665: case 2667: case 2668: case 2669:
    case 2670: case 2671: case 2672: case 2674: case 2675: case 2676: case 2677: case 2678:
    case 2681: case 2682: case 2683: case 2686: case 2687: case 2689: case 2691: case 2693:
    case 2695: case 2697: case 2698:
        return new ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM(group);
    case 391: case 427: case 467: case 478: case 489:
        return new ASMIO_MIO_W5_DQS_CGA_ENUM(group);
    case 452: case 469:
        return new ASMIO_MIO_JEBROV_DQS_CLK_PHASE_CGA_INT(group);
    case 501:
        return new ASMIO_MIO_JEBROV_LEVELING_DLL_SELECT(group);
    case 503: case 504: case 907: case 928: case 940: case 941: case 955: case 2659:
    case 2660: case 2699: case 2700: case 2701: case 2702: case 2703: case 2705: case 2706:
    case 2707: case 2708: case 2709: case 2710: case 2711: case 2712: case 2716: case 2785:
    case 2786:
        return new ASM_ARCH_GROUP(group);
    case 937: case 947:
        return new ASMIO_MIO_JEBROV_DQS_DFT_SELECT(group);
    case 2658:
        return new ASMIO_MIO_JEBROV_DQS_LOCAL_DQS_BUS_SELECT(group);
    case 2666:
        return new ASMIO_MIO_RB_BYP_SEL_OCT(group);
    case 2684:
        return new ASMIO_MIO_JEBROV_DQS_CGA_INT(group);
    case 2690: case 2692: case 2694: case 2696:
        return new ASMIO_MIO_JEBROV_DQS_CGA_UINT(group);
    case 2713: case 2714:
        return new ASMIO_MIO_JEBROV_SERDES_LOADEN_FCLK_SELECT(group, is_jebrov_user_family);
    case 4531:
        return new ASMIO_MIO_JEBROV_DELAY_CHAIN_POWER_SAVING(group);
    default:
        return nullptr;
    }
}
