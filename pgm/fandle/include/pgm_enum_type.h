// Kinds of programming items named by text (region kinds, on-chip flash sectors,
// security and option settings) and their name tables. Row i of a table names value i;
// row 0 is the empty string and names no value. The tables live in the programmer device
// catalogue library; every library that names these items reads them from there.
#pragma once

#include "fandle_export.h"

#include <cstdint>

enum PGM_ENUM_TYPE : std::uint32_t
{
    PGM_ENUM_TYPE_REGION_KIND = 0,
    PGM_ENUM_TYPE_FLASH_SECTOR = 1,
    PGM_ENUM_TYPE_SECURITY_OPTION = 2,
    PGM_ENUM_TYPE_MAX = 3
};

constexpr std::uint32_t PGM_REGION_KIND_NAME_COUNT = 76;
constexpr std::uint32_t PGM_FLASH_SECTOR_NAME_COUNT = 9;
constexpr std::uint32_t PGM_SECURITY_OPTION_NAME_COUNT = 43;

FANDLE_EXPORT extern const char* const PGM_REGION_KIND_NAMES[PGM_REGION_KIND_NAME_COUNT];
FANDLE_EXPORT extern const char* const PGM_FLASH_SECTOR_NAMES[PGM_FLASH_SECTOR_NAME_COUNT];
FANDLE_EXPORT extern const char* const PGM_SECURITY_OPTION_NAMES[PGM_SECURITY_OPTION_NAME_COUNT];

// One descriptor per kind, indexed by PGM_ENUM_TYPE: entry count and first name.
struct PGM_ENUM_TYPE_NAME_ENTRY
{
    std::uint32_t count;
    const char* const* names;
};

FANDLE_EXPORT extern const PGM_ENUM_TYPE_NAME_ENTRY PGM_ENUM_TYPE_NAME_TABLE[PGM_ENUM_TYPE_MAX];
