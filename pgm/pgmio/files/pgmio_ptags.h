// Packet tags of the POF-family tagged files (POF, SOF, MSF, PMSF, PSM, JIC) and of the
// packet container that reads the same files: one 16-bit number per packet kind.  The first
// 42 are the container's named tags; the seven after them are written and read by the POF
// writer and reader only.  Numbers not listed here have no meaning in a POF-family file.
// Internal to the library.
#pragma once

#include <cstdint>

constexpr std::uint16_t PGMIO_PTAG_CREATOR_ID = 1;
constexpr std::uint16_t PGMIO_PTAG_DEVICE_NAME = 2;
constexpr std::uint16_t PGMIO_PTAG_ICD_DEVICE_NAME = 43;
constexpr std::uint16_t PGMIO_PTAG_ICD_DEVICE_NAME2 = 47;
constexpr std::uint16_t PGMIO_PTAG_COMMENT_TEXT = 3;
constexpr std::uint16_t PGMIO_PTAG_CRAM_DATA = 17;
constexpr std::uint16_t PGMIO_PTAG_CFF_DATA = 21;
constexpr std::uint16_t PGMIO_PTAG_ERAM_DATA = 41;
constexpr std::uint16_t PGMIO_PTAG_MCU_DATA = 42;
constexpr std::uint16_t PGMIO_PTAG_OPTIONS = 44;
constexpr std::uint16_t PGMIO_PTAG_TERMINATOR = 8;
constexpr std::uint16_t PGMIO_PTAG_TURBO_BIT = 4;
constexpr std::uint16_t PGMIO_PTAG_SECURITY_BIT = 5;
constexpr std::uint16_t PGMIO_PTAG_LOGICAL_ADDRESS_DATA = 6;
constexpr std::uint16_t PGMIO_PTAG_ADDRESS_AND_DATA = 7;
constexpr std::uint16_t PGMIO_PTAG_SYMBOL_TABLE = 9;
constexpr std::uint16_t PGMIO_PTAG_TEST_VECTORS = 10;
constexpr std::uint16_t PGMIO_PTAG_JTAG_USER = 19;
constexpr std::uint16_t PGMIO_PTAG_MEMORY_IMAGE = 20;
constexpr std::uint16_t PGMIO_PTAG_CORE_STRINGS = 22;
constexpr std::uint16_t PGMIO_PTAG_POFID = 23;
constexpr std::uint16_t PGMIO_PTAG_PROJECT_HASH = 59;
constexpr std::uint16_t PGMIO_PTAG_UNVM_DATA = 24;
constexpr std::uint16_t PGMIO_PTAG_CLAMP_STRING = 25;
constexpr std::uint16_t PGMIO_PTAG_FLASH_OPTIONS = 26;
constexpr std::uint16_t PGMIO_PTAG_FLASH_DEVICE_NAME = 27;
constexpr std::uint16_t PGMIO_PTAG_FLASH_LOGICAL_ADDR_DATA = 28;
constexpr std::uint16_t PGMIO_PTAG_SLD_DATA = 29;
constexpr std::uint16_t PGMIO_PTAG_JIC_SCHEME = 30;
constexpr std::uint16_t PGMIO_PTAG_SENSITIVITY_MAP = 31;
constexpr std::uint16_t PGMIO_PTAG_PR_MASK = 32;
constexpr std::uint16_t PGMIO_PTAG_PR_FREEZE_HIGH = 33;
constexpr std::uint16_t PGMIO_PTAG_PR_FREEZE_RAM_HIGH = 37;
constexpr std::uint16_t PGMIO_PTAG_PR_RAM_POWERDOWN_HIGH = 34;
constexpr std::uint16_t PGMIO_PTAG_ASC_MODE_INFO = 35;
constexpr std::uint16_t PGMIO_PTAG_DEBUG_FILES = 36;
constexpr std::uint16_t PGMIO_PTAG_PR_INITIALIZED_BLOCK_RAM = 38;
constexpr std::uint16_t PGMIO_PTAG_HPS_IOCSR_INFO = 39;
constexpr std::uint16_t PGMIO_PTAG_PR_ERAM_MASK = 48;
constexpr std::uint16_t PGMIO_PTAG_PR_LUTRAM_HIGH = 49;
constexpr std::uint16_t PGMIO_PTAG_PR_LUTRAM_PREV_HIGH = 50;
constexpr std::uint16_t PGMIO_PTAG_PR_RE_BIDIR_HIGH = 57;

// Written and read by the POF writer and reader only.
constexpr std::uint16_t PGMIO_PTAG_OPTION_REGISTER = 18;
constexpr std::uint16_t PGMIO_PTAG_SP_MASK = 45;
constexpr std::uint16_t PGMIO_PTAG_SP_CFF_MASK = 46;
constexpr std::uint16_t PGMIO_PTAG_PRPOF_ID = 51;
constexpr std::uint16_t PGMIO_PTAG_PROG_MODE = 52;
constexpr std::uint16_t PGMIO_PTAG_UNVM_AVAILABLE_SIZE = 53;
constexpr std::uint16_t PGMIO_PTAG_ICB_INFO = 56;

// The tags of the nine masks of a PR mask set.
inline bool pgmio_is_pr_mask_tag(std::uint16_t tag)
{
    switch (tag)
    {
    case PGMIO_PTAG_PR_MASK:
    case PGMIO_PTAG_PR_FREEZE_HIGH:
    case PGMIO_PTAG_PR_RAM_POWERDOWN_HIGH:
    case PGMIO_PTAG_PR_FREEZE_RAM_HIGH:
    case PGMIO_PTAG_PR_INITIALIZED_BLOCK_RAM:
    case PGMIO_PTAG_PR_ERAM_MASK:
    case PGMIO_PTAG_PR_LUTRAM_HIGH:
    case PGMIO_PTAG_PR_LUTRAM_PREV_HIGH:
    case PGMIO_PTAG_PR_RE_BIDIR_HIGH: return true;
    default: return false;
    }
}
