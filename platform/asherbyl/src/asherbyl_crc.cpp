// Bit-range CRCs of the programmer, table driven (slicing by 8).
#include "asherbyl.h"
#include "asherbyl_crc_tables.h"

#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

using CRC_TABLES = asherbyl_crc::CRC_TABLES;

constexpr CRC_TABLES make_tables(std::uint32_t polynomial)
{
    CRC_TABLES t{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t r = b;
        for (int k = 0; k < 8; ++k)
            r = (r & 1u) ? (r >> 1) ^ polynomial : r >> 1;
        t[0][b] = r;
    }
    for (int k = 1; k < 8; ++k)
        for (std::uint32_t b = 0; b < 256; ++b)
            t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFFu];
    return t;
}

// The polynomials the suite uses, built at compile time.
constexpr CRC_TABLES s_crc16_a001 = make_tables(0xA001u);
constexpr CRC_TABLES s_crc16_8408 = make_tables(0x8408u);
constexpr CRC_TABLES s_crc32_edb88320 = make_tables(0xEDB88320u);
constexpr CRC_TABLES s_crc32_c8df352f = make_tables(0xC8DF352Fu);
constexpr CRC_TABLES s_crc32_82f63b78 = make_tables(0x82F63B78u);

// Tables of other polynomials, built on first use; at most this many are kept.
constexpr std::size_t MAX_CACHED_POLYNOMIALS = 32;
std::mutex s_cache_mutex;
std::map<std::uint32_t, std::unique_ptr<CRC_TABLES>> s_cache;

inline std::uint64_t load_le64(const unsigned char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        w = __builtin_bswap64(w);
    return w;
}

inline std::uint32_t slice8(const CRC_TABLES& t, std::uint32_t crc, std::uint64_t w)
{
    w ^= crc;
    return t[7][w & 0xFFu] ^ t[6][(w >> 8) & 0xFFu] ^ t[5][(w >> 16) & 0xFFu] ^ t[4][(w >> 24) & 0xFFu] ^
           t[3][(w >> 32) & 0xFFu] ^ t[2][(w >> 40) & 0xFFu] ^ t[1][(w >> 48) & 0xFFu] ^ t[0][w >> 56];
}

inline std::uint32_t step_byte(const CRC_TABLES& t, std::uint32_t crc, unsigned byte)
{
    return (crc >> 8) ^ t[0][(crc ^ byte) & 0xFFu];
}

}  // namespace

namespace asherbyl_crc {

const CRC_TABLES* tables_for(std::uint32_t polynomial, std::unique_ptr<CRC_TABLES>& scratch)
{
    switch (polynomial) {
    case 0xA001u: return &s_crc16_a001;
    case 0x8408u: return &s_crc16_8408;
    case 0xEDB88320u: return &s_crc32_edb88320;
    case 0xC8DF352Fu: return &s_crc32_c8df352f;
    case 0x82F63B78u: return &s_crc32_82f63b78;
    default: break;
    }
    std::lock_guard<std::mutex> lock(s_cache_mutex);
    auto it = s_cache.find(polynomial);
    if (it != s_cache.end())
        return it->second.get();
    auto built = std::make_unique<CRC_TABLES>(make_tables(polynomial));
    if (s_cache.size() < MAX_CACHED_POLYNOMIALS) {
        const CRC_TABLES* p = built.get();
        s_cache.emplace(polynomial, std::move(built));
        return p;
    }
    scratch = std::move(built);
    return scratch.get();
}

std::uint32_t update_bytes(const CRC_TABLES& t, std::uint32_t crc, const unsigned char* p, std::size_t n)
{
    while (n >= 8) {
        crc = slice8(t, crc, load_le64(p));
        p += 8;
        n -= 8;
    }
    while (n--)
        crc = step_byte(t, crc, *p++);
    return crc;
}

std::uint32_t update_bits(const CRC_TABLES& t, std::uint32_t polynomial, std::uint32_t crc, const unsigned char* data,
                          std::uint64_t start_bit, std::uint64_t n_bits)
{
    const unsigned char* p = data + start_bit / 8;
    const unsigned shift = static_cast<unsigned>(start_bit % 8);
    std::uint64_t n_bytes = n_bits / 8;
    if (shift == 0) {
        crc = update_bytes(t, crc, p, static_cast<std::size_t>(n_bytes));
        p += n_bytes;
    } else {
        // Output byte j is made of bits shift .. 7 of p[j] and 0 .. shift-1 of p[j+1];
        // both bytes hold bits of the range.
        while (n_bytes >= 8) {
            const std::uint64_t w =
                (load_le64(p) >> shift) | (static_cast<std::uint64_t>(p[8]) << (64 - shift));
            crc = slice8(t, crc, w);
            p += 8;
            n_bytes -= 8;
        }
        while (n_bytes--) {
            const unsigned byte = ((p[0] >> shift) | (p[1] << (8 - shift))) & 0xFFu;
            crc = step_byte(t, crc, byte);
            ++p;
        }
    }
    // The last bits, one at a time.
    unsigned bit = shift;
    for (std::uint64_t k = n_bits % 8; k > 0; --k) {
        const unsigned b = (*p >> bit) & 1u;
        crc = ((crc ^ b) & 1u) ? (crc >> 1) ^ polynomial : crc >> 1;
        if (++bit == 8) {
            bit = 0;
            ++p;
        }
    }
    return crc;
}

}  // namespace asherbyl_crc

unsigned short ASHERBYL::calculate_crc16(const unsigned char* data, std::uint64_t start_bit, std::uint64_t n_bits,
                                         unsigned short initial_value, unsigned short polynomial)
{
    if (data == nullptr || n_bits == 0)
        return initial_value;
    std::unique_ptr<CRC_TABLES> scratch;
    const CRC_TABLES* t = asherbyl_crc::tables_for(polynomial, scratch);
    return static_cast<unsigned short>(
        asherbyl_crc::update_bits(*t, polynomial, initial_value, data, start_bit, n_bits) & 0xFFFFu);
}

std::uint32_t ASHERBYL::lsb_calculate_crc32(const unsigned char* data, std::uint64_t start_bit, std::uint64_t length,
                                            std::uint32_t initial_value, std::uint32_t polynomial, bool invert_result,
                                            bool length_in_bits)
{
    std::uint32_t crc = initial_value;
    const std::uint64_t n_bits = length_in_bits ? length : length * 8;
    if (data != nullptr && n_bits != 0 && (length_in_bits || length < (UINT64_MAX / 8))) {
        std::unique_ptr<CRC_TABLES> scratch;
        const CRC_TABLES* t = asherbyl_crc::tables_for(polynomial, scratch);
        crc = asherbyl_crc::update_bits(*t, polynomial, crc, data, start_bit, n_bits);
    }
    return invert_result ? ~crc : crc;
}
