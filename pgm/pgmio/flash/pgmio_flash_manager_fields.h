// The 31 columns of a serial-flash record, in column order, with their value types.  Shared by
// the database reader, its generator and the external flash entries.
#pragma once

#include "pgmio_flash_manager.h"

#include <cstdint>
#include <string>
#include <variant>

typedef std::variant<std::string PGMIO_SFL_FLASH_INFO::*, bool PGMIO_SFL_FLASH_INFO::*,
                     std::uint8_t PGMIO_SFL_FLASH_INFO::*, std::uint32_t PGMIO_SFL_FLASH_INFO::*>
    PGMIO_SFL_MEMBER;

struct PGMIO_SFL_FIELD
{
    const char* key;
    PGMIO_MANAGER_TYPE type;
    PGMIO_SFL_MEMBER member;
};

extern const PGMIO_SFL_FIELD PGMIO_SFL_FIELDS[PGMIO_FLASH_MANAGER::TOTAL_DATABASE_MEMBER];

// Bytes of a record without its strings: 31 type bytes, the fixed-size values, the three
// length bytes and "END1".
constexpr std::size_t PGMIO_SFL_RECORD_FIXED_SIZE = 81;
// Payload bytes around the records: version, count, columns, "END2".
constexpr std::size_t PGMIO_SFL_PAYLOAD_FRAME_SIZE = 16;
// Head of the file: magic, identifier, payload size; and the two closing bytes.
constexpr std::size_t PGMIO_SFL_HEADER_SIZE = 8 + 32 + 4;
constexpr std::size_t PGMIO_SFL_TRAILER_SIZE = 2;

// The value of a record field as the external flash entry and the debug print write it.
std::uint32_t pgmio_sfl_field_number(const PGMIO_SFL_FIELD& field, const PGMIO_SFL_FLASH_INFO& info);

// Decimal text of a 32-bit value: an optional '-' and at least one digit, nothing else;
// negative values down to -2^31 wrap as in two's complement.  False for any other text.
bool pgmio_sfl_decimal(const std::string& text, std::uint32_t& value);
