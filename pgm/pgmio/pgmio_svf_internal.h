// Bit helpers shared by the SVF writer's sources.  Internal to vessick.
//
// A scan buffer holds bit i in byte i / 8 at bit i mod 8; the callers size the buffers.
#pragma once

#include <cstdint>
#include <cstring>

inline void pgmio_svf_set_bit(unsigned char* buffer, std::uint64_t index, bool value)
{
    const unsigned char bit = static_cast<unsigned char>(1u << (index % 8));
    if (value)
        buffer[index / 8] |= bit;
    else
        buffer[index / 8] &= static_cast<unsigned char>(~bit);
}

inline bool pgmio_svf_get_bit(const unsigned char* buffer, std::uint64_t index)
{
    return (buffer[index / 8] >> (index % 8)) & 1u;
}

// Copies `n` bits of `source` from bit 0 into `destination` from bit `at`.
inline void pgmio_svf_copy_bits(unsigned char* destination, std::uint64_t at, const unsigned char* source,
                                std::uint64_t n)
{
    if (n == 0)
        return;
    std::uint64_t i = 0;
    if (at % 8 == 0)
    {
        std::memcpy(destination + at / 8, source, n / 8);
        i = n / 8 * 8;
    }
    for (; i < n; ++i)
        pgmio_svf_set_bit(destination, at + i, pgmio_svf_get_bit(source, i));
}
