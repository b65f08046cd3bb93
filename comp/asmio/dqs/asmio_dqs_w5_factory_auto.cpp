// The W5 DQS factory: the setting class of each DQS architecture-group type of base family 51;
// some types take the framework's plain group, every other type has none.  Generated from the
// table of group types; do not edit by hand.
#include "asmio_dqs_w5.h"
#include "asmio_search.h"
#include "quessa_internal_error.h"

ASM_ARCH_GROUP* asmio_search_for_w5_dqs_arch_groups(const ASMDB_ARCH_GROUP_BASE* group, const CDB_CHIP_DB_ENTRY*,
                                                    const FIO_PATH*)
{
    ASMIO_ASSERT(group != NULL);
    switch (static_cast<int>(group->get_type()))
    {
    case 343: case 379:
        return new ASMIO_MIO_W5_DQS_CGA_INT(group);
    case 347: case 380: case 425: case 457: case 466: case 470:
    case 471: case 472: case 473: case 487: case 491: case 492:
    case 495: case 516: case 518: case 520: case 949:
        return new ASMIO_MIO_W5_DQS_CGA_BOOL(group);
    case 349: case 352:
        return new ASMIO_MIO_W5_DQS_DELAY_CHAIN_INPUT_SELECT(group);
    case 367: case 368: case 397: case 426: case 433: case 434:
    case 435: case 449: case 482: case 502: case 503: case 504:
    case 517: case 909: case 919: case 932: case 950: case 975:
    case 985:
        return new ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT(group);
    case 377:
        return new ASMIO_MIO_W5_DQS_DELAY_DQS_ENABLE_SELECTION(group);
    case 378: case 381: case 386: case 390: case 394: case 498:
    case 911: case 925: case 956: case 959:
        return new ASMIO_MIO_W5_DQS_EXISTS_ATOM(group);
    case 382: case 383: case 384: case 385:
        return new ASMIO_MIO_DQS_STATIC_T11_DELAY_SETTING(group);
    case 387: case 511: case 514: case 515: case 519: case 521:
    case 903: case 907: case 921: case 928: case 929: case 933:
    case 937: case 941: case 942: case 944: case 946: case 947:
    case 952: case 955: case 957: case 962: case 963: case 965:
    case 966: case 967: case 968: case 969: case 970: case 971:
    case 974: case 980: case 981: case 982: case 983: case 986:
        return new ASM_ARCH_GROUP(group);
    case 388: case 389:
        return new ASMIO_MIO_W5_DQS_PSTAMBLE_EXTRA_DELAY(group);
    case 391: case 427: case 450: case 454: case 456: case 458:
    case 462: case 463: case 464: case 467: case 468: case 478:
    case 481: case 483: case 484: case 485: case 489: case 493:
    case 496: case 497: case 915: case 935: case 938:
        return new ASMIO_MIO_W5_DQS_CGA_ENUM(group);
    case 392: case 904:
        return new ASMIO_MIO_W5_DQS_CGA_UINT(group);
    case 418: case 419: case 486: case 512: case 513: case 936:
        return new ASMIO_MIO_W5_DQS_LOCAL_DQS_BUS_SELECT(group);
    case 451: case 452: case 453: case 455: case 459: case 461:
    case 469: case 474: case 477: case 480: case 488:
        return new ASMIO_MIO_W5_DQS_CLK_PHASE_CGA_INT(group);
    case 465:
        return new ASMIO_MIO_W5_DQS_CLOCK_DIVIDER_INPUT_SELECT(group);
    case 475: case 476: case 972: case 973:
        return new ASMIO_MIO_DQS_W5_DYNAMIC_DELAY_SETTING(group);
    case 479:
        return new ASMIO_MIO_W5_DQS_USE_MASTER_IN(group);
    case 494:
        return new ASMIO_MIO_W5_DYN_OCT_HR_CLK_SOURCE_SEL(group);
    case 499:
        return new ASMIO_MIO_W5_DQS_HALF_RATE_RSC_CLOCK_SELECT(group);
    case 501:
        return new ASMIO_MIO_W5_LEVELING_DLL_SELECT(group);
    case 926:
        return new ASMIO_MIO_W5_DQS_OCTRT_OUT_SEL(group);
    case 930:
        return new ASMIO_MIO_W5_OCT_OUT_CYCLE_DLY_SELECT(group);
    case 934: case 958:
        return new ASMIO_MIO_DQS_W5_PVT_DELAY_SETTING(group);
    case 939: case 945: case 993: case 996:
        return new ASMIO_MIO_DQS_W5_POWER_SAVING_SETTING(group);
    case 940:
        return new ASMIO_MIO_DQS_DELAY_CHAIN_RB_CO(group);
    case 943:
        return new ASMIO_MIO_W5_DYN_OCT_LVL_CLK_SOURCE_SEL(group);
    case 948:
        return new ASMIO_MIO_W5_DQS_PST_HALF_RATE_RESYNC_CLOCK_SELECT(group);
    case 951: case 964:
        return new ASMIO_MIO_DQS_W5_DYNAMIC_DCC(group);
    case 954:
        return new ASMIO_MIO_DQS_DFT_RDFT2_ITG(group);
    case 960:
        return new ASMIO_MIO_DQS_RBL_IP_SC_CLK_PWR_SVG_N(group);
    case 961:
        return new ASMIO_MIO_DQS_RBL_PHYCLK_PWR_SVG_N(group);
    case 984:
        return new ASMIO_MIO_DQS_W5_PVT_COMP_RECONFIG(group);
    case 2604:
        return new ASMIO_MIO_DQS_W5_ENABLE_VT_TRACKING(group);
    default:
        return nullptr;
    }
}
