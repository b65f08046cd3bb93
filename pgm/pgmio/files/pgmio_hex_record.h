// One Ulvek HEX record line, shared by every HEX writer of the library: ":", the data length,
// the low 16 address bits, the type (00 data, 01 end of file, 04 extended linear address), the
// data bytes and the two's-complement checksum of all of them, each as two upper-case
// hexadecimal digits, then a line break.  How a block is cut into records is the caller's.
// Internal to vessick; no state.
#pragma once

#include "pgmio_hex_digits.h"
#include "vessick_internal_error.h"

#include <cstddef>

// Room for the longest line (255 data bytes).
constexpr std::size_t PGMIO_HEX_RECORD_LINE_MAX = 1 + 2 * (4 + 255 + 1) + 1;

// Writes the record into `out` (PGMIO_HEX_RECORD_LINE_MAX characters of room) and returns the end
// of the line.  More than 255 data bytes is a caller error.
inline char* pgmio_hex_record(char* out, unsigned address16, unsigned type, const unsigned char* data,
                              unsigned length)
{
    if (!(length < 256))
        PGMIO_INTERNAL_ERROR("data_length < 256");
    const auto put = [](char* at, unsigned value) { PGMIO_HEX_DIGIT_PAIRS.put(at, value); };
    const unsigned high = (address16 >> 8) & 0xFF;
    const unsigned low = address16 & 0xFF;
    unsigned sum = length + high + low + type;
    out[0] = ':';
    put(out + 1, length);
    put(out + 3, high);
    put(out + 5, low);
    put(out + 7, type);
    out += 9;
    for (unsigned i = 0; i < length; ++i)
    {
        sum += data[i];
        put(out + 2 * i, data[i]);
    }
    out += 2 * length;
    put(out, (0x100 - (sum & 0xFF)) & 0xFF);
    out[2] = '\n';
    return out + 3;
}

// The extended linear address record of a 64 KiB segment (the upper 16 address bits).
inline char* pgmio_hex_extended_address_record(char* out, unsigned segment)
{
    const unsigned char upper[2] = {static_cast<unsigned char>((segment >> 8) & 0xFF),
                                    static_cast<unsigned char>(segment & 0xFF)};
    return pgmio_hex_record(out, 0, 4, upper, 2);
}
