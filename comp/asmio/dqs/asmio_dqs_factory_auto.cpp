// The generic DQS factory: the setting class of each DQS architecture-group type (294 to 504);
// any other type has none.  Generated from the table of types; do not edit by hand.
#include "asmio_dqs.h"
#include "asmio_search.h"
#include "quessa_internal_error.h"

ASM_ARCH_GROUP* asmio_search_for_dqs_arch_groups(const ASMDB_ARCH_GROUP_BASE* group, const CDB_CHIP_DB_ENTRY*,
                                                 const FIO_PATH*)
{
    ASMIO_ASSERT(group != NULL);
    switch (static_cast<int>(group->get_type()))
    {
    case 294:
        return new ASMIO_MIO_SHIFT_REGISTER_LENGTH_SELECTION(group);
    case 321: case 322: case 323: case 324: case 325: case 326:
    case 327: case 328: case 329: case 330: case 331: case 332:
    case 333: case 440:
        return new ASMIO_MIO_DQS_LABLINE_TO_PORT(group);
    case 334: case 335: case 336: case 337: case 338: case 339:
    case 442:
        return new ASMIO_MIO_DQS_FAST_MUX(group);
    case 340: case 358: case 366: case 394: case 398: case 400:
    case 401: case 403: case 404: case 408: case 410: case 444:
        return new ASMIO_MIO_DQS_EXISTS_ATOM(group);
    case 341: case 346: case 359: case 360: case 361: case 370:
    case 393: case 413:
        return new ASMIO_MIO_DQS_CGA_BOOL(group);
    case 342: case 355: case 356: case 357: case 362: case 363:
    case 364: case 369: case 405: case 406: case 407: case 409:
    case 411: case 443:
        return new ASMIO_MIO_DQS_CGA_UINT(group);
    case 345: case 399: case 412: case 423: case 424: case 428:
    case 429: case 430: case 431:
        return new ASMIO_MIO_DQS_CGA_ENUM(group);
    case 349: case 350: case 351:
        return new ASMIO_MIO_DQS_DELAY_CHAIN_INPUT_SELECT(group);
    case 365:
        return new ASMIO_MIO_DQS_DQ_SELECT(group);
    case 367: case 368: case 397: case 420: case 421: case 433:
    case 434: case 435: case 437: case 438: case 441: case 502:
    case 503: case 504:
        return new ASMIO_MIO_DQS_PROGRAMMABLE_INVERT(group);
    case 371:
        return new ASMIO_MIO_DQS_USE_ZERO_DEGREE_CLOCKS(group);
    case 372:
        return new ASMIO_MIO_DQS_HALF_RATE_RESYNC_CLOCK_SELECT(group);
    case 373: case 375: case 416: case 417:
        return new ASMIO_MIO_DQS_LOCAL_DQS_BUS_SELECT(group);
    case 374:
        return new ASMIO_MIO_DQS_CLOCK_DIVIDER_INPUT_SELECT(group);
    case 376:
        return new ASMIO_MIO_DQS_DELAY_DQS_ENABLE_BY_HALF_CYCLE(group);
    case 395:
        return new ASMIO_MIO_DQS_CLOCK_DIVIDER_CLK_INVERT(group);
    case 396:
        return new ASMIO_MIO_DQS_DDIO_OUT_DQSENA_CLK_INVERT(group);
    case 402:
        return new ASMIO_MIO_DQS_OCTRT_OUTPUT_SELECT(group);
    case 414:
        return new ASMIO_MIO_DQS_CONFIG_DFT_OUTPUT_SELECT(group);
    case 415:
        return new ASMIO_MIO_DQS_CONFIG_TEST_CAPTURE(group);
    case 422:
        return new ASMIO_MIO_DQS_DELAY_DQS_ZERO_PHASE_CLK_SELECT(group);
    case 432:
        return new ASMIO_MIO_DQS_USE_MASTERIN(group);
    case 436:
        return new ASMIO_MIO_DQS_OCTRT_REG_CLOCK_SELECT(group);
    case 439: case 445: case 446: case 447: case 448:
        return new ASMIO_MIO_DQS_BUS_SELECT(group);
    case 501:
        return new ASMIO_MIO_LEVELING_DLL_SELECT(group);
    default:
        return nullptr;
    }
}
