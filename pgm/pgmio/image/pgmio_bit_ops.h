// Bit copies over byte buffers, shared by the library's bit containers (bit arrays, images,
// flash-map blocks, bit vectors).  Bit numbering: bit k of a buffer is bit (k mod 8) of byte
// k / 8.  Positions and counts are 64-bit, so that no bound computed by a caller wraps.
// Callers guarantee that every addressed bit lies inside its buffer.  Internal to the library.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

static_assert(std::endian::native == std::endian::little, "the word copies below assume a little-endian host");

inline std::uint64_t pgmio_load64(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void pgmio_store64(std::uint8_t* p, std::uint64_t v)
{
    std::memcpy(p, &v, sizeof(v));
}

// k bits (1 to 8) from bit pos of src, reading only the bytes that hold them.
inline unsigned pgmio_read_bits8(const std::uint8_t* src, std::uint64_t pos, unsigned k)
{
    const std::uint8_t* p = src + (pos >> 3);
    const unsigned shift = static_cast<unsigned>(pos & 7);
    unsigned v = p[0] >> shift;
    if (shift + k > 8)
        v |= static_cast<unsigned>(p[1]) << (8 - shift);
    return v & ((1u << k) - 1);
}

// k bits (1 to 8) written at bit pos of dst; the other bits of the byte are kept.
inline void pgmio_write_bits8(std::uint8_t* dst, std::uint64_t pos, unsigned k, unsigned v)
{
    std::uint8_t& d = dst[pos >> 3];
    const unsigned shift = static_cast<unsigned>(pos & 7);
    const unsigned mask = ((1u << k) - 1) << shift;
    d = static_cast<std::uint8_t>((d & ~mask) | ((v << shift) & mask));
}

// Bit dst_pos + k of dst receives bit src_pos + k of src, for k below n_bits.  Only the
// bytes holding source bits are read and only the destination bits change.  The
// destination is brought to a byte boundary, then filled 64 bits at a time from two
// shifted source reads.  The buffers must not overlap unless both offsets are the same
// multiple of 8.
inline void pgmio_copy_bits(std::uint8_t* dst, std::uint64_t dst_pos, const std::uint8_t* src, std::uint64_t src_pos,
                     std::uint64_t n_bits)
{
    if (n_bits == 0)
        return;
    const unsigned dst_shift = static_cast<unsigned>(dst_pos & 7);
    if (dst_shift != 0)
    {
        const unsigned k = static_cast<unsigned>(std::min<std::uint64_t>(8 - dst_shift, n_bits));
        pgmio_write_bits8(dst, dst_pos, k, pgmio_read_bits8(src, src_pos, k));
        dst_pos += k;
        src_pos += k;
        n_bits -= k;
    }
    std::uint8_t* d = dst + (dst_pos >> 3);
    const std::uint8_t* s = src + (src_pos >> 3);
    const unsigned shift = static_cast<unsigned>(src_pos & 7);
    const std::uint64_t n_bytes = n_bits >> 3;
    if (shift == 0)
    {
        std::memmove(d, s, n_bytes);
    }
    else
    {
        // Output byte i takes source bytes i and i + 1; both hold source bits, so the 8
        // output bytes from i read source bytes i to i + 8.  While whole 8-byte source
        // words up to i + 16 hold source bits, the word at i + 8 supplies the top bits.
        std::uint64_t i = 0;
        const std::uint64_t n_src_bytes = (shift + n_bits + 7) >> 3;
        const unsigned back = 64 - shift;
        for (; i + 16 <= n_src_bytes && i + 8 <= n_bytes; i += 8)
            pgmio_store64(d + i, (pgmio_load64(s + i) >> shift) | (pgmio_load64(s + i + 8) << back));
        for (; i + 8 <= n_bytes; i += 8)
            pgmio_store64(d + i, (pgmio_load64(s + i) >> shift) | (static_cast<std::uint64_t>(s[i + 8]) << (64 - shift)));
        for (; i < n_bytes; ++i)
            d[i] = static_cast<std::uint8_t>((s[i] >> shift) | (s[i + 1] << (8 - shift)));
    }
    const unsigned rest = static_cast<unsigned>(n_bits & 7);
    if (rest != 0)
        pgmio_write_bits8(d, n_bytes * 8, rest, pgmio_read_bits8(s, n_bytes * 8 + shift, rest));
}

// As pgmio_copy_bits, for buffers that may overlap.
inline void pgmio_copy_bits_any(std::uint8_t* dst, std::uint64_t dst_pos, const std::uint8_t* src, std::uint64_t src_pos,
                         std::uint64_t n_bits)
{
    if (n_bits == 0)
        return;
    const std::uint8_t* dst_first = dst + (dst_pos >> 3);
    const std::uint8_t* dst_end = dst + ((dst_pos + n_bits + 7) >> 3);
    const std::uint8_t* src_first = src + (src_pos >> 3);
    const std::uint8_t* src_end = src + ((src_pos + n_bits + 7) >> 3);
    const bool overlap = std::less<const std::uint8_t*>()(dst_first, src_end) &&
                         std::less<const std::uint8_t*>()(src_first, dst_end);
    if (!overlap)
    {
        pgmio_copy_bits(dst, dst_pos, src, src_pos, n_bits);
        return;
    }
    // Overlapping ranges, even byte-aligned ones, go through a copy: the last partial
    // byte of the source may lie in bytes that the whole-byte move has already written.
    if (dst_first == src_first && (dst_pos & 7) == (src_pos & 7))
        return;
    std::unique_ptr<std::uint8_t[]> tmp(new std::uint8_t[(n_bits + 7) / 8]());
    pgmio_copy_bits(tmp.get(), 0, src, src_pos, n_bits);
    pgmio_copy_bits(dst, dst_pos, tmp.get(), 0, n_bits);
}

// Sets or clears n_bits bits from bit pos.
inline void pgmio_fill_bits(std::uint8_t* dst, std::uint64_t pos, std::uint64_t n_bits, bool value)
{
    const unsigned v = value ? 0xFFu : 0u;
    const unsigned shift = static_cast<unsigned>(pos & 7);
    if (n_bits == 0)
        return;
    if (shift != 0)
    {
        const unsigned k = static_cast<unsigned>(std::min<std::uint64_t>(8 - shift, n_bits));
        pgmio_write_bits8(dst, pos, k, v);
        pos += k;
        n_bits -= k;
    }
    std::memset(dst + (pos >> 3), static_cast<int>(v), n_bits >> 3);
    if ((n_bits & 7) != 0)
        pgmio_write_bits8(dst, pos + (n_bits & ~std::uint64_t(7)), static_cast<unsigned>(n_bits & 7), v);
}

// The sum of n bytes, wrapping at 32 bits, read a 64-bit word at a time.
std::uint32_t pgmio_byte_sum(const std::uint8_t* p, std::uint64_t n);

// Reverses the byte order inside every group of g bytes (g >= 2) of the n bytes at p; n is a
// multiple of g.  Groups of 2, 4 and 8 bytes run a 64-bit word at a time.
void pgmio_reverse_byte_groups(std::uint8_t* p, std::uint64_t n, std::uint64_t g);
