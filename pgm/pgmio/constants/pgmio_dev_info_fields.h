// The 78 fields of a device-information record, in file and column order, with the type name
// that the source table declares for each column.  Shared by the database reader and its
// generator.
#pragma once

#include "pgmio_dev_info_manager.h"

#include <cstdint>
#include <string>
#include <variant>

enum PGMIO_DEV_INFO_SOURCE
{
    PGMIO_DEV_INFO_SRC_DEVID_ENUM,
    PGMIO_DEV_INFO_SRC_DEVID_STR,
    PGMIO_DEV_INFO_SRC_STL_STRING,
    PGMIO_DEV_INFO_SRC_BOOL,
    PGMIO_DEV_INFO_SRC_BYTE,
    PGMIO_DEV_INFO_SRC_WORD,
    PGMIO_DEV_INFO_SRC_DWORD,
    PGMIO_DEV_INFO_SRC_ENUM
};

typedef std::variant<std::uint32_t PGMIO_DEVICE_INFO::*, std::string PGMIO_DEVICE_INFO::*, bool PGMIO_DEVICE_INFO::*,
                     std::uint8_t PGMIO_DEVICE_INFO::*, std::uint16_t PGMIO_DEVICE_INFO::*>
    PGMIO_DEV_INFO_MEMBER;

struct PGMIO_DEV_INFO_FIELD
{
    const char* key;
    PGMIO_DEV_INFO_SOURCE source;
    PGMIO_DEV_INFO_MEMBER member;
};

extern const PGMIO_DEV_INFO_FIELD PGMIO_DEV_INFO_FIELDS[PGMIO_DEV_INFO_MANAGER::TOTAL_DEVICE_DATABASE_MEMBER];

// The type name of a source type as the source table writes it ("DEVID_ENUM", "bool", ...).
const char* pgmio_dev_info_source_name(PGMIO_DEV_INFO_SOURCE source);

// Longest string value, and the bytes of the record and end marks around the values.
constexpr std::size_t PGMIO_DEV_INFO_MAX_STRING = 255;
// Bytes of one record in the payload.
std::size_t pgmio_dev_info_record_size(const PGMIO_DEVICE_INFO& record);
// Bytes of the largest record the format can carry.
std::size_t pgmio_dev_info_max_record_size();
