// Lookup tables of the reflected CRCs (library-internal).
#ifndef ASHERBYL_CRC_TABLES_H
#define ASHERBYL_CRC_TABLES_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace asherbyl_crc {

// t[0][b]: the register after feeding byte b into a zero register; t[k][b]: after feeding
// byte b followed by k zero bytes.
using CRC_TABLES = std::array<std::array<std::uint32_t, 256>, 8>;

// Tables of a reflected polynomial; `scratch` owns them when they could not be cached.
const CRC_TABLES* tables_for(std::uint32_t polynomial, std::unique_ptr<CRC_TABLES>& scratch);

std::uint32_t update_bytes(const CRC_TABLES& t, std::uint32_t crc, const unsigned char* p, std::size_t n);

std::uint32_t update_bits(const CRC_TABLES& t, std::uint32_t polynomial, std::uint32_t crc, const unsigned char* data,
                          std::uint64_t start_bit, std::uint64_t n_bits);

}  // namespace asherbyl_crc

#endif
