// The eight-lane weave of bit-slice page images: a plain form with 64-bit shifts, and a wide
// form (one byte permute and one bit-matrix multiply per 64 output bytes) where the processor
// has the instructions.
#include "pgmio_lane_weave.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define PGMIO_LANE_WEAVE_WIDE 1
#endif

namespace
{
static_assert(std::endian::native == std::endian::little, "the weave reads words least significant byte first");

// Byte j of word i trades places with byte i of word j.
void weave_transpose_bytes(std::array<std::uint64_t, 8>& w)
{
    for (unsigned i : {0u, 2u, 4u, 6u})
    {
        const std::uint64_t t = ((w[i] >> 8) ^ w[i + 1]) & 0x00FF00FF00FF00FFull;
        w[i + 1] ^= t;
        w[i] ^= t << 8;
    }
    for (unsigned i : {0u, 1u, 4u, 5u})
    {
        const std::uint64_t t = ((w[i] >> 16) ^ w[i + 2]) & 0x0000FFFF0000FFFFull;
        w[i + 2] ^= t;
        w[i] ^= t << 16;
    }
    for (unsigned i : {0u, 1u, 2u, 3u})
    {
        const std::uint64_t t = ((w[i] >> 32) ^ w[i + 4]) & 0x00000000FFFFFFFFull;
        w[i + 4] ^= t;
        w[i] ^= t << 32;
    }
}

// Bit k of byte i trades places with bit i of byte k.
std::uint64_t weave_transpose_bits(std::uint64_t x)
{
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    return x;
}

#if defined(PGMIO_LANE_WEAVE_WIDE)
bool weave_wide_available()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("gfni");
}
const bool s_weave_wide = weave_wide_available();

// Byte j of lane i goes to byte 7 - i of output word j, so that the bit-matrix multiply, which
// takes its rows from the top byte down, puts bit k of that byte at bit i of output byte k.
__attribute__((target("avx512f,avx512bw,avx512vbmi,gfni"))) void weave_wide(unsigned char* out,
                                                                              const std::uint64_t* words,
                                                                              std::size_t count)
{
    alignas(64) unsigned char order[64];
    for (unsigned j = 0; j < 8; ++j)
        for (unsigned i = 0; i < 8; ++i)
            order[8 * j + (7 - i)] = static_cast<unsigned char>(8 * i + j);
    const __m512i permute = _mm512_load_si512(order);
    // Byte k of every word selects bit k of each matrix row.
    const __m512i select = _mm512_set1_epi64(static_cast<long long>(0x8040201008040201ull));
    for (std::size_t w = 0; w < count; ++w)
    {
        const __m512i lanes = _mm512_loadu_si512(words + 8 * w);
        const __m512i rows = _mm512_maskz_permutexvar_epi8(~__mmask64(0), permute, lanes);
        _mm512_storeu_si512(out + 64 * w, _mm512_gf2p8affine_epi64_epi8(select, rows, 0));
    }
}

// Byte column c of 64 words, each qword's bytes reversed, then as in weave_wide the bit-matrix
// multiply (bit k of each byte to byte k) and a byte transpose: qword b of the result holds bit b
// of the column's bytes.
__attribute__((target("avx512f,avx512bw,avx512vbmi,gfni"))) void lanes_wide(const unsigned char* words,
                                                                              std::uint64_t lanes[32])
{
    alignas(64) unsigned char gather[4][64];
    alignas(64) unsigned char transpose[64];
    for (unsigned c = 0; c < 4; ++c)
        for (unsigned p = 0; p < 64; ++p)
        {
            const unsigned m = 8 * (p / 8) + 7 - p % 8;
            gather[c][p] = static_cast<unsigned char>((4 * m + c) & 127u);
        }
    for (unsigned b = 0; b < 8; ++b)
        for (unsigned q = 0; q < 8; ++q)
            transpose[8 * b + q] = static_cast<unsigned char>(8 * q + b);
    const __m512i z0 = _mm512_loadu_si512(words);
    const __m512i z1 = _mm512_loadu_si512(words + 64);
    const __m512i z2 = _mm512_loadu_si512(words + 128);
    const __m512i z3 = _mm512_loadu_si512(words + 192);
    const __m512i select = _mm512_set1_epi64(static_cast<long long>(0x8040201008040201ull));
    const __m512i order = _mm512_load_si512(transpose);
    for (unsigned c = 0; c < 4; ++c)
    {
        const __m512i index = _mm512_load_si512(gather[c]);
        const __m512i low = _mm512_permutex2var_epi8(z0, index, z1);
        const __m512i high = _mm512_permutex2var_epi8(z2, index, z3);
        const __m512i column = _mm512_mask_blend_epi8(0xFFFFFFFF00000000ull, low, high);
        const __m512i rows = _mm512_gf2p8affine_epi64_epi8(select, column, 0);
        _mm512_storeu_si512(lanes + 8 * c, _mm512_maskz_permutexvar_epi8(~__mmask64(0), order, rows));
    }
}
#endif
}  // namespace

void pgmio_lanes_of_64_words32_plain(const unsigned char* words, std::uint64_t lanes[32])
{
    for (unsigned c = 0; c < 4; ++c)
    {
        std::array<std::uint64_t, 8> w;
        for (unsigned k = 0; k < 8; ++k)
        {
            // Byte c of words 8k .. 8k + 7, then bit b of each to byte b.
            std::uint64_t x = 0;
            for (unsigned j = 0; j < 8; ++j)
                x |= std::uint64_t(words[4 * (8 * k + j) + c]) << (8 * j);
            w[k] = weave_transpose_bits(x);
        }
        weave_transpose_bytes(w);
        for (unsigned b = 0; b < 8; ++b)
            lanes[8 * c + b] = w[b];
    }
}

void pgmio_lanes_of_64_words32(const unsigned char* words, std::uint64_t lanes[32])
{
#if defined(PGMIO_LANE_WEAVE_WIDE)
    if (s_weave_wide)
    {
        lanes_wide(words, lanes);
        return;
    }
#endif
    pgmio_lanes_of_64_words32_plain(words, lanes);
}

void pgmio_weave_eight_lanes_plain(unsigned char* out, const std::uint64_t* words, std::size_t count)
{
    std::array<std::uint64_t, 8> w;
    for (std::size_t n = 0; n < count; ++n, words += 8)
    {
        std::memcpy(w.data(), words, sizeof w);
        weave_transpose_bytes(w);
        for (unsigned j = 0; j < 8; ++j, out += 8)
        {
            const std::uint64_t value = weave_transpose_bits(w[j]);
            std::memcpy(out, &value, 8);
        }
    }
}

void pgmio_weave_eight_lanes(unsigned char* out, const std::uint64_t* words, std::size_t count)
{
#if defined(PGMIO_LANE_WEAVE_WIDE)
    if (s_weave_wide)
    {
        weave_wide(out, words, count);
        return;
    }
#endif
    pgmio_weave_eight_lanes_plain(out, words, count);
}

#undef PGMIO_LANE_WEAVE_WIDE
