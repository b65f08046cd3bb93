// ASHERBYL_CRC_ENGINE: the one CRC routine of the programmer.  Every CRC over bytes or bit
// ranges (ASHERBYL::calculate_crc16, ASHERBYL::lsb_calculate_crc32, the STAPL text CRC,
// bitstream and programming-file CRCs) runs through it.
//
// Contract.
//   - The engine computes reflected (least significant bit first) CRCs of any width up to
//     32 bits.  The register and the polynomial are given in reflected form: for each
//     incoming bit b, when (register ^ b) & 1 the register becomes
//     (register >> 1) ^ polynomial, otherwise register >> 1.  A CRC of width w < 32 uses
//     its w-bit reflected polynomial (0xA001, 0x8408, ...) and a w-bit register; the bits
//     above w then stay zero.
//   - Bits are taken least significant first: bit k of a buffer is bit (k mod 8) of byte
//     k / 8.  update() feeds whole bytes; update_bits() feeds bits start_bit ..
//     start_bit + n_bits - 1 and reads only the bytes that hold them.
//   - The initial value and any final inversion are the caller's: update() answers the
//     register after the data, so a CRC may be computed in pieces by passing the result of
//     one call as the register of the next.
//   - Results are bit-identical on every machine, for every polynomial, register value,
//     length and alignment.  Whole bytes run through carry-less multiplication where the
//     processor has it (checked once at load) and through 16 lookup tables otherwise.
//
// Threading: an engine is immutable after construction; any number of threads may use
// one engine (or copies of it) at once.  Construction is thread-safe.
#ifndef ASHERBYL_CRC_H
#define ASHERBYL_CRC_H

#include "asherbyl.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct ASHERBYL_CRC_KERNEL;

class ASHERBYL_EXPORT ASHERBYL_CRC_ENGINE
{
public:
    // Engine of a reflected polynomial.  The polynomials of the suite (0xA001, 0x8408,
    // 0xEDB88320, 0xC8DF352F, 0x82F63B78) have their tables built at compile time; the
    // tables of others are built here (about 16 KiB) and kept for later engines of the
    // same polynomial, up to 32 polynomials; past that each engine has its own.
    explicit ASHERBYL_CRC_ENGINE(std::uint32_t polynomial);

    std::uint32_t polynomial() const;

    // The register after feeding `n_bytes` bytes of `data` into register `crc`.
    std::uint32_t update(std::uint32_t crc, const unsigned char* data, std::size_t n_bytes) const;

    // The register after feeding bits `start_bit` .. `start_bit + n_bits - 1` of `data`.
    std::uint32_t update_bits(std::uint32_t crc, const unsigned char* data, std::uint64_t start_bit,
                              std::uint64_t n_bits) const;

private:
    std::shared_ptr<const ASHERBYL_CRC_KERNEL> m_kernel;
};

#endif  // ASHERBYL_CRC_H
