// Word-at-a-time byte sums and byte-group reversal.
#include "pgmio_bit_ops.h"

#include <utility>

std::uint32_t pgmio_byte_sum(const std::uint8_t* p, std::uint64_t n)
{
    // Each 64-bit word is split into its even and odd bytes, added into four 16-bit lanes
    // of an accumulator.  A lane grows by at most 2 x 255 per word, so 128 words fit in 16
    // bits before the lanes are folded into the total.
    constexpr std::uint64_t LOW = 0x00FF00FF00FF00FFull;
    std::uint64_t total = 0;
    std::uint64_t i = 0;
    while (n - i >= 8)
    {
        std::uint64_t lanes = 0;
        const std::uint64_t words = std::min<std::uint64_t>((n - i) / 8, 128);
        for (std::uint64_t w = 0; w < words; ++w, i += 8)
        {
            const std::uint64_t v = pgmio_load64(p + i);
            lanes += (v & LOW) + ((v >> 8) & LOW);
        }
        total += (lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48);
    }
    for (; i < n; ++i)
        total += p[i];
    return static_cast<std::uint32_t>(total);
}

void pgmio_reverse_byte_groups(std::uint8_t* p, std::uint64_t n, std::uint64_t g)
{
    std::uint64_t i = 0;
    if (g == 2 || g == 4 || g == 8)
    {
        for (; i + 8 <= n; i += 8)
        {
            std::uint64_t v = pgmio_load64(p + i);
            if (g == 2)
                v = ((v & 0x00FF00FF00FF00FFull) << 8) | ((v >> 8) & 0x00FF00FF00FF00FFull);
            else if (g == 4)
                v = std::rotr(__builtin_bswap64(v), 32);
            else
                v = __builtin_bswap64(v);
            pgmio_store64(p + i, v);
        }
    }
    for (; i + g <= n; i += g)
        for (std::uint64_t j = 0; j < g / 2; ++j)
            std::swap(p[i + j], p[i + g - 1 - j]);
}
