// Reflected CRCs over bytes and bit ranges: carry-less multiplication where the processor
// has it (512 bits at a time on long runs where it has the wide form), slicing by 16
// otherwise.
//
// Both paths use the same algebra.  Data bit k of a range is the coefficient of
// x^(N-1-k) of the message polynomial M (N bits), and feeding M into register R gives
// (R * x^N + M * x^32) mod P, P being x^32 plus the reflected polynomial read as the
// lower terms.  A w-bit CRC is the 32-bit CRC of P * x^(32-w), so one engine serves
// every width.
#include "asherbyl.h"
#include "asherbyl_crc.h"
#include "asherbyl_crc_kernel.h"
#include "asherbyl_test.h"

#include <atomic>
#include <bit>
#include <cstring>
#include <map>
#include <mutex>

#if defined(__x86_64__)
#include <immintrin.h>
#define ASHERBYL_CRC_CLMUL 1
#endif

namespace {

// x^e mod P, reflected: bit 31 is the coefficient of x^0, bit 0 that of x^31.
constexpr std::uint32_t x_power(std::uint32_t polynomial, unsigned e)
{
    std::uint32_t r = 0x80000000u;
    for (unsigned i = 0; i < e; ++i)
        r = (r & 1u) ? (r >> 1) ^ polynomial : r >> 1;
    return r;
}

constexpr ASHERBYL_CRC_KERNEL make_kernel(std::uint32_t polynomial)
{
    ASHERBYL_CRC_KERNEL k{};
    k.polynomial = polynomial;
    // A 64-bit lane of data times (x^(e-1) mod P) lands, after carry-less multiplication
    // of the reflected forms, where the product with x^e belongs (the reflected product
    // comes out one place short); the low lane of a 128-bit block carries an extra x^64.
    k.fold512_low = static_cast<std::uint64_t>(x_power(polynomial, 512 + 64 - 1)) << 32;
    k.fold512_high = static_cast<std::uint64_t>(x_power(polynomial, 512 - 1)) << 32;
    k.fold128_low = static_cast<std::uint64_t>(x_power(polynomial, 128 + 64 - 1)) << 32;
    k.fold128_high = static_cast<std::uint64_t>(x_power(polynomial, 128 - 1)) << 32;
    k.fold2048_low = static_cast<std::uint64_t>(x_power(polynomial, 2048 + 64 - 1)) << 32;
    k.fold2048_high = static_cast<std::uint64_t>(x_power(polynomial, 2048 - 1)) << 32;
    k.fold384_low = static_cast<std::uint64_t>(x_power(polynomial, 384 + 64 - 1)) << 32;
    k.fold384_high = static_cast<std::uint64_t>(x_power(polynomial, 384 - 1)) << 32;
    k.fold256_low = static_cast<std::uint64_t>(x_power(polynomial, 256 + 64 - 1)) << 32;
    k.fold256_high = static_cast<std::uint64_t>(x_power(polynomial, 256 - 1)) << 32;
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t r = b;
        for (int i = 0; i < 8; ++i)
            r = (r & 1u) ? (r >> 1) ^ polynomial : r >> 1;
        k.t[0][b] = r;
    }
    for (std::size_t s = 1; s < k.t.size(); ++s)
        for (std::uint32_t b = 0; b < 256; ++b)
            k.t[s][b] = (k.t[s - 1][b] >> 8) ^ k.t[0][k.t[s - 1][b] & 0xFFu];
    return k;
}

// The polynomials the suite uses, built at compile time.
constexpr ASHERBYL_CRC_KERNEL s_crc16_a001 = make_kernel(0xA001u);
constexpr ASHERBYL_CRC_KERNEL s_crc16_8408 = make_kernel(0x8408u);
constexpr ASHERBYL_CRC_KERNEL s_crc32_edb88320 = make_kernel(0xEDB88320u);
constexpr ASHERBYL_CRC_KERNEL s_crc32_c8df352f = make_kernel(0xC8DF352Fu);
constexpr ASHERBYL_CRC_KERNEL s_crc32_82f63b78 = make_kernel(0x82F63B78u);

// Kernels of other polynomials, built on first use; at most this many are kept.
constexpr std::size_t MAX_CACHED_POLYNOMIALS = 32;
std::mutex s_cache_mutex;
std::map<std::uint32_t, std::shared_ptr<const ASHERBYL_CRC_KERNEL>> s_cache;

std::shared_ptr<const ASHERBYL_CRC_KERNEL> unowned(const ASHERBYL_CRC_KERNEL& k)
{
    return std::shared_ptr<const ASHERBYL_CRC_KERNEL>(std::shared_ptr<void>(), &k);
}

// Whether whole bytes go through carry-less multiplication.
#if defined(ASHERBYL_CRC_CLMUL)
bool detect_clmul()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}
const bool s_clmul_available = detect_clmul();
// Whether long runs go through 512-bit carry-less multiplication (four blocks at once).
bool detect_wide_clmul()
{
    __builtin_cpu_init();
    return detect_clmul() && __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512bw");
}
const bool s_wide_clmul_available = detect_wide_clmul();
#else
const bool s_clmul_available = false;
#endif
std::atomic<bool> s_tables_only{false};

// Below this many bytes the tables are as fast as folding.
constexpr std::size_t CLMUL_MIN_BYTES = 64;
// From this many bytes on, the wide folding pays for its set-up.
constexpr std::size_t WIDE_CLMUL_MIN_BYTES = 256;

inline std::uint64_t load_le64(const unsigned char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        w = __builtin_bswap64(w);
    return w;
}

// Data byte j of a range that starts `shift` bits into p[0] is made of bits shift .. 7
// of p[j] and bits 0 .. shift-1 of p[j+1]; with shift > 0 both bytes hold bits of the
// range.  This reads eight such data bytes (p[0] .. p[8]).
template <bool SHIFTED>
inline std::uint64_t data_word(const unsigned char* p, unsigned shift)
{
    if constexpr (SHIFTED)
        return (load_le64(p) >> shift) | (load_le64(p + 1) << (8 - shift));
    else
        return load_le64(p);
}

template <bool SHIFTED>
inline unsigned data_byte(const unsigned char* p, unsigned shift)
{
    if constexpr (SHIFTED)
        return ((p[0] >> shift) | (p[1] << (8 - shift))) & 0xFFu;
    else
        return p[0];
}

template <bool SHIFTED>
std::uint32_t update_tables(const ASHERBYL_CRC_KERNEL& k, std::uint32_t crc, const unsigned char* p, std::size_t n,
                            unsigned shift)
{
    const auto& t = k.t;
    while (n >= 16) {
        const std::uint64_t a = data_word<SHIFTED>(p, shift) ^ crc;
        const std::uint64_t b = data_word<SHIFTED>(p + 8, shift);
        crc = t[15][a & 0xFFu] ^ t[14][(a >> 8) & 0xFFu] ^ t[13][(a >> 16) & 0xFFu] ^ t[12][(a >> 24) & 0xFFu] ^
              t[11][(a >> 32) & 0xFFu] ^ t[10][(a >> 40) & 0xFFu] ^ t[9][(a >> 48) & 0xFFu] ^ t[8][a >> 56] ^
              t[7][b & 0xFFu] ^ t[6][(b >> 8) & 0xFFu] ^ t[5][(b >> 16) & 0xFFu] ^ t[4][(b >> 24) & 0xFFu] ^
              t[3][(b >> 32) & 0xFFu] ^ t[2][(b >> 40) & 0xFFu] ^ t[1][(b >> 48) & 0xFFu] ^ t[0][b >> 56];
        p += 16;
        n -= 16;
    }
    while (n--) {
        crc = (crc >> 8) ^ t[0][(crc ^ data_byte<SHIFTED>(p, shift)) & 0xFFu];
        ++p;
    }
    return crc;
}

#if defined(ASHERBYL_CRC_CLMUL)

template <bool SHIFTED>
__attribute__((target("pclmul,sse4.1"))) inline __m128i data_block(const unsigned char* p, unsigned shift)
{
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (SHIFTED) {
        // As data_word, in both 64-bit lanes at once.
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        return _mm_or_si128(_mm_srl_epi64(w, _mm_cvtsi32_si128(static_cast<int>(shift))),
                            _mm_sll_epi64(next, _mm_cvtsi32_si128(static_cast<int>(8 - shift))));
    }
    return w;
}

// The block x, a polynomial of degree < 128, times x^s (mod P); `k` holds the constants
// of s for the low and the high 64-bit lane.
__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i x, __m128i k)
{
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

// Whole data bytes by folding: four 128-bit accumulators each advance by 512 bits per
// step; they are then folded into one, which takes the remaining whole blocks.  The last
// accumulator, congruent to the message so far, is reduced by feeding its 16 bytes to the
// tables from a zero register; bytes short of a block follow through the tables.
// n >= 64.
template <bool SHIFTED>
__attribute__((target("pclmul,sse4.1"))) std::uint32_t update_clmul(const ASHERBYL_CRC_KERNEL& k, std::uint32_t crc,
                                                                   const unsigned char* p, std::size_t n,
                                                                   unsigned shift)
{
    const __m128i k512 = _mm_set_epi64x(static_cast<long long>(k.fold512_high), static_cast<long long>(k.fold512_low));
    const __m128i k128 = _mm_set_epi64x(static_cast<long long>(k.fold128_high), static_cast<long long>(k.fold128_low));

    // The register enters as the first 32 data bits.
    __m128i x0 = _mm_xor_si128(data_block<SHIFTED>(p, shift), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x1 = data_block<SHIFTED>(p + 16, shift);
    __m128i x2 = data_block<SHIFTED>(p + 32, shift);
    __m128i x3 = data_block<SHIFTED>(p + 48, shift);
    p += 64;
    n -= 64;
    while (n >= 64) {
        x0 = _mm_xor_si128(fold(x0, k512), data_block<SHIFTED>(p, shift));
        x1 = _mm_xor_si128(fold(x1, k512), data_block<SHIFTED>(p + 16, shift));
        x2 = _mm_xor_si128(fold(x2, k512), data_block<SHIFTED>(p + 32, shift));
        x3 = _mm_xor_si128(fold(x3, k512), data_block<SHIFTED>(p + 48, shift));
        p += 64;
        n -= 64;
    }
    __m128i x = _mm_xor_si128(fold(x0, k128), x1);
    x = _mm_xor_si128(fold(x, k128), x2);
    x = _mm_xor_si128(fold(x, k128), x3);
    while (n >= 16) {
        x = _mm_xor_si128(fold(x, k128), data_block<SHIFTED>(p, shift));
        p += 16;
        n -= 16;
    }
    unsigned char bytes[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), x);
    crc = update_tables<false>(k, 0, bytes, sizeof bytes, 0);
    return update_tables<SHIFTED>(k, crc, p, n, shift);
}

// A 64-byte block of data (data_block four times).
template <bool SHIFTED>
__attribute__((target("pclmul,sse4.1,avx512f,avx512bw,vpclmulqdq"))) inline __m512i
wide_data_block(const unsigned char* p, unsigned shift)
{
    const __m512i w = _mm512_loadu_si512(p);
    if constexpr (SHIFTED) {
        const __m512i next = _mm512_loadu_si512(p + 1);
        return _mm512_or_si512(_mm512_maskz_srl_epi64(0xFF, w, _mm_cvtsi32_si128(static_cast<int>(shift))),
                               _mm512_maskz_sll_epi64(0xFF, next, _mm_cvtsi32_si128(static_cast<int>(8 - shift))));
    }
    return w;
}

// fold, on four blocks at once.
__attribute__((target("pclmul,sse4.1,avx512f,avx512bw,vpclmulqdq"))) inline __m512i wide_fold(__m512i x, __m512i k)
{
    return _mm512_xor_si512(_mm512_clmulepi64_epi128(x, k, 0x00), _mm512_clmulepi64_epi128(x, k, 0x11));
}

// As update_clmul, four 128-bit blocks to a register: four 512-bit accumulators each advance
// by 2048 bits per step; they are folded into one, which takes the remaining whole 64-byte
// blocks; its four blocks are folded into one 128-bit accumulator, which update_clmul's tail
// finishes.  n >= 256.
template <bool SHIFTED>
__attribute__((target("pclmul,sse4.1,avx512f,avx512bw,vpclmulqdq"))) std::uint32_t
update_wide_clmul(const ASHERBYL_CRC_KERNEL& k, std::uint32_t crc, const unsigned char* p, std::size_t n, unsigned shift)
{
    alignas(64) const std::uint64_t c2048[8] = {k.fold2048_low, k.fold2048_high, k.fold2048_low, k.fold2048_high,
                                                k.fold2048_low, k.fold2048_high, k.fold2048_low, k.fold2048_high};
    alignas(64) const std::uint64_t c512[8] = {k.fold512_low, k.fold512_high, k.fold512_low, k.fold512_high,
                                               k.fold512_low, k.fold512_high, k.fold512_low, k.fold512_high};
    const __m512i k2048 = _mm512_load_si512(c2048);
    const __m512i k512 = _mm512_load_si512(c512);

    // The register enters as the first 32 data bits.
    __m512i x0 = _mm512_xor_si512(wide_data_block<SHIFTED>(p, shift),
                                  _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(crc))));
    __m512i x1 = wide_data_block<SHIFTED>(p + 64, shift);
    __m512i x2 = wide_data_block<SHIFTED>(p + 128, shift);
    __m512i x3 = wide_data_block<SHIFTED>(p + 192, shift);
    p += 256;
    n -= 256;
    while (n >= 256) {
        x0 = _mm512_xor_si512(wide_fold(x0, k2048), wide_data_block<SHIFTED>(p, shift));
        x1 = _mm512_xor_si512(wide_fold(x1, k2048), wide_data_block<SHIFTED>(p + 64, shift));
        x2 = _mm512_xor_si512(wide_fold(x2, k2048), wide_data_block<SHIFTED>(p + 128, shift));
        x3 = _mm512_xor_si512(wide_fold(x3, k2048), wide_data_block<SHIFTED>(p + 192, shift));
        p += 256;
        n -= 256;
    }
    __m512i x = _mm512_xor_si512(wide_fold(x0, k512), x1);
    x = _mm512_xor_si512(wide_fold(x, k512), x2);
    x = _mm512_xor_si512(wide_fold(x, k512), x3);
    while (n >= 64) {
        x = _mm512_xor_si512(wide_fold(x, k512), wide_data_block<SHIFTED>(p, shift));
        p += 64;
        n -= 64;
    }
    // The register's four blocks, earliest first, brought to the last one.
    const __m128i k384 = _mm_set_epi64x(static_cast<long long>(k.fold384_high), static_cast<long long>(k.fold384_low));
    const __m128i k256 = _mm_set_epi64x(static_cast<long long>(k.fold256_high), static_cast<long long>(k.fold256_low));
    const __m128i k128 = _mm_set_epi64x(static_cast<long long>(k.fold128_high), static_cast<long long>(k.fold128_low));
    alignas(64) unsigned char blocks[64];
    _mm512_store_si512(blocks, x);
    const auto block = [&](int b) { return _mm_load_si128(reinterpret_cast<const __m128i*>(blocks + 16 * b)); };
    __m128i y = block(3);
    y = _mm_xor_si128(y, fold(block(0), k384));
    y = _mm_xor_si128(y, fold(block(1), k256));
    y = _mm_xor_si128(y, fold(block(2), k128));
    while (n >= 16) {
        y = _mm_xor_si128(fold(y, k128), data_block<SHIFTED>(p, shift));
        p += 16;
        n -= 16;
    }
    unsigned char bytes[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), y);
    crc = update_tables<false>(k, 0, bytes, sizeof bytes, 0);
    return update_tables<SHIFTED>(k, crc, p, n, shift);
}

#endif

template <bool SHIFTED>
std::uint32_t update_whole_bytes(const ASHERBYL_CRC_KERNEL& k, std::uint32_t crc, const unsigned char* p, std::size_t n,
                                 unsigned shift)
{
#if defined(ASHERBYL_CRC_CLMUL)
    if (n >= CLMUL_MIN_BYTES && s_clmul_available && !s_tables_only.load(std::memory_order_relaxed))
        return n >= WIDE_CLMUL_MIN_BYTES && s_wide_clmul_available ? update_wide_clmul<SHIFTED>(k, crc, p, n, shift)
                                                                   : update_clmul<SHIFTED>(k, crc, p, n, shift);
#endif
    return update_tables<SHIFTED>(k, crc, p, n, shift);
}

}  // namespace

namespace asherbyl_crc {

std::shared_ptr<const ASHERBYL_CRC_KERNEL> kernel_for(std::uint32_t polynomial)
{
    switch (polynomial) {
    case 0xA001u: return unowned(s_crc16_a001);
    case 0x8408u: return unowned(s_crc16_8408);
    case 0xEDB88320u: return unowned(s_crc32_edb88320);
    case 0xC8DF352Fu: return unowned(s_crc32_c8df352f);
    case 0x82F63B78u: return unowned(s_crc32_82f63b78);
    default: break;
    }
    std::lock_guard<std::mutex> lock(s_cache_mutex);
    auto it = s_cache.find(polynomial);
    if (it != s_cache.end())
        return it->second;
    auto built = std::make_shared<const ASHERBYL_CRC_KERNEL>(make_kernel(polynomial));
    if (s_cache.size() < MAX_CACHED_POLYNOMIALS)
        s_cache.emplace(polynomial, built);
    return built;
}

std::uint32_t update_bytes(const ASHERBYL_CRC_KERNEL& k, std::uint32_t crc, const unsigned char* p, std::size_t n_bytes)
{
    return update_whole_bytes<false>(k, crc, p, n_bytes, 0);
}

std::uint32_t update_bits(const ASHERBYL_CRC_KERNEL& k, std::uint32_t crc, const unsigned char* data,
                          std::uint64_t start_bit, std::uint64_t n_bits)
{
    const unsigned char* p = data + start_bit / 8;
    const unsigned shift = static_cast<unsigned>(start_bit % 8);
    const std::uint64_t n_bytes = n_bits / 8;
    if (shift == 0)
        crc = update_whole_bytes<false>(k, crc, p, static_cast<std::size_t>(n_bytes), 0);
    else
        crc = update_whole_bytes<true>(k, crc, p, static_cast<std::size_t>(n_bytes), shift);
    p += n_bytes;
    // The last bits, one at a time.
    unsigned bit = shift;
    for (std::uint64_t i = n_bits % 8; i > 0; --i) {
        const unsigned b = (*p >> bit) & 1u;
        crc = ((crc ^ b) & 1u) ? (crc >> 1) ^ k.polynomial : crc >> 1;
        if (++bit == 8) {
            bit = 0;
            ++p;
        }
    }
    return crc;
}

}  // namespace asherbyl_crc

ASHERBYL_CRC_ENGINE::ASHERBYL_CRC_ENGINE(std::uint32_t polynomial) : m_kernel(asherbyl_crc::kernel_for(polynomial)) {}

std::uint32_t ASHERBYL_CRC_ENGINE::polynomial() const
{
    return m_kernel->polynomial;
}

std::uint32_t ASHERBYL_CRC_ENGINE::update(std::uint32_t crc, const unsigned char* data, std::size_t n_bytes) const
{
    return asherbyl_crc::update_bytes(*m_kernel, crc, data, n_bytes);
}

std::uint32_t ASHERBYL_CRC_ENGINE::update_bits(std::uint32_t crc, const unsigned char* data, std::uint64_t start_bit,
                                               std::uint64_t n_bits) const
{
    return asherbyl_crc::update_bits(*m_kernel, crc, data, start_bit, n_bits);
}

unsigned short ASHERBYL::calculate_crc16(const unsigned char* data, std::uint64_t start_bit, std::uint64_t n_bits,
                                         unsigned short initial_value, unsigned short polynomial)
{
    if (data == nullptr || n_bits == 0)
        return initial_value;
    const auto k = asherbyl_crc::kernel_for(polynomial);
    return static_cast<unsigned short>(asherbyl_crc::update_bits(*k, initial_value, data, start_bit, n_bits) & 0xFFFFu);
}

std::uint32_t ASHERBYL::lsb_calculate_crc32(const unsigned char* data, std::uint64_t start_bit, std::uint64_t length,
                                            std::uint32_t initial_value, std::uint32_t polynomial, bool invert_result,
                                            bool length_in_bits)
{
    std::uint32_t crc = initial_value;
    const std::uint64_t n_bits = length_in_bits ? length : length * 8;
    if (data != nullptr && n_bits != 0 && (length_in_bits || length < (UINT64_MAX / 8))) {
        const auto k = asherbyl_crc::kernel_for(polynomial);
        crc = asherbyl_crc::update_bits(*k, crc, data, start_bit, n_bits);
    }
    return invert_result ? ~crc : crc;
}

bool asherbyl_test_crc_fast_path_available()
{
    return s_clmul_available;
}

void asherbyl_test_crc_tables_only(bool on)
{
    s_tables_only.store(on, std::memory_order_relaxed);
}

#undef ASHERBYL_CRC_CLMUL
