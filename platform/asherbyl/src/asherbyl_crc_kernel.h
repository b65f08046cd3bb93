// The CRC kernel behind ASHERBYL_CRC_ENGINE (library-internal).
#ifndef ASHERBYL_CRC_KERNEL_H
#define ASHERBYL_CRC_KERNEL_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// Everything the fast and the table path need for one reflected polynomial.  Immutable
// once built.
struct ASHERBYL_CRC_KERNEL
{
    std::uint32_t polynomial;
    // Fold constants of the carry-less path: (x^e mod P) in reflected form, placed in the
    // upper half of a 64-bit lane, for e = 575, 511 (a 512-bit fold) and 191, 127 (a
    // 128-bit fold); for the wide path also 2111, 2047 (2048 bits), 447, 383 (384 bits) and
    // 319, 255 (256 bits).
    std::uint64_t fold512_low, fold512_high, fold128_low, fold128_high;
    std::uint64_t fold2048_low, fold2048_high, fold384_low, fold384_high, fold256_low, fold256_high;
    // t[0][b]: the register after feeding byte b into a zero register; t[k][b]: after
    // feeding byte b followed by k zero bytes.
    std::array<std::array<std::uint32_t, 256>, 16> t;
};

namespace asherbyl_crc {

// The kernel of a reflected polynomial: a compile-time one for the suite's polynomials,
// else a cached (or, once the cache is full, a fresh) one.
std::shared_ptr<const ASHERBYL_CRC_KERNEL> kernel_for(std::uint32_t polynomial);

// Feeds `n_bytes` whole bytes.
std::uint32_t update_bytes(const ASHERBYL_CRC_KERNEL& k, std::uint32_t crc, const unsigned char* p,
                           std::size_t n_bytes);

// Feeds bits start_bit .. start_bit + n_bits - 1.
std::uint32_t update_bits(const ASHERBYL_CRC_KERNEL& k, std::uint32_t crc, const unsigned char* data,
                          std::uint64_t start_bit, std::uint64_t n_bits);

}  // namespace asherbyl_crc

#endif
