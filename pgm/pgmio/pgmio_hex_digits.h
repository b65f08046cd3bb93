// The hexadecimal digits of the library's text writers (HEX records, SVF scans, dumps): the two
// digits of every byte value, most significant first, in a constant table per letter case, so
// that a writer copies two characters a byte.  Internal to the library; not exported.
#pragma once

#include <cstring>

struct PGMIO_HEX_BYTE_DIGITS
{
    char pairs[2 * 256];

    constexpr explicit PGMIO_HEX_BYTE_DIGITS(bool upper_case) : pairs()
    {
        const char* const digits = upper_case ? "0123456789ABCDEF" : "0123456789abcdef";
        for (unsigned v = 0; v < 256; ++v)
        {
            pairs[2 * v] = digits[v >> 4];
            pairs[2 * v + 1] = digits[v & 0xF];
        }
    }

    // Writes the two digits of the low byte of `value` at `out` (no terminator).
    void put(char* out, unsigned value) const { std::memcpy(out, pairs + 2 * (value & 0xFF), 2); }
    // The one digit of the low four bits of `value`.
    constexpr char digit(unsigned value) const { return pairs[2 * (value & 0xF) + 1]; }
};

inline constexpr PGMIO_HEX_BYTE_DIGITS PGMIO_HEX_DIGIT_PAIRS{true};
inline constexpr PGMIO_HEX_BYTE_DIGITS PGMIO_HEX_DIGIT_PAIRS_LOWER{false};
