// CRCs of the bitstream converter: frame CRC and EDCRC by family, the lane-major CRC-32 of a
// parallel frame, the LUTRAM EDCRC, the CRAM CRC, and the zero-EDCRC search of the last GORSE
// frame.  Every CRC runs through the programmer's one CRC engine; strided bits (lanes of a
// parallel frame) are first gathered into bytes, then fed a byte at a time.
#include "pgmio_f2p.h"

#include "asherbyl.h"
#include "asherbyl_crc.h"
#include "cfg.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_f2p_internal.h"
#include "pgmio_image_sources.h"
#include "pgmio_lane_weave.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
const ASHERBYL_CRC_ENGINE& crc32_autosar_engine()
{
    static const ASHERBYL_CRC_ENGINE engine(0xC8DF352Fu);
    return engine;
}

const ASHERBYL_CRC_ENGINE& crc32_ieee_engine()
{
    static const ASHERBYL_CRC_ENGINE engine(0xEDB88320u);
    return engine;
}

const ASHERBYL_CRC_ENGINE& crc8_engine()
{
    static const ASHERBYL_CRC_ENGINE engine(0x88u);
    return engine;
}

bool is_family(int family, std::initializer_list<int> set)
{
    for (int f : set)
        if (f == family)
            return true;
    return false;
}

// Rows of bytes 0..7 of x transposed: bit k of output byte b is bit b of input byte k.
inline std::uint64_t transpose8(std::uint64_t x)
{
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x = x ^ t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x = x ^ t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x = x ^ t ^ (t << 28);
    return x;
}

// Bytes of m[0..7] transposed in place: byte c of m[r] becomes byte r of m[c].
inline void transpose8x8_bytes(std::uint64_t m[8])
{
    constexpr std::uint64_t k_masks[3] = {0x00FF00FF00FF00FFull, 0x0000FFFF0000FFFFull, 0x00000000FFFFFFFFull};
    for (unsigned stage = 0; stage < 3; ++stage)
    {
        const unsigned d = 1u << stage;
        const unsigned shift = 8u << stage;
        const std::uint64_t mask = k_masks[stage];
        for (unsigned r = 0; r < 8; ++r)
        {
            if ((r & d) != 0)
                continue;
            const std::uint64_t a = m[r];
            const std::uint64_t b = m[r + d];
            m[r] = (a & mask) | ((b & mask) << shift);
            m[r + d] = ((a >> shift) & mask) | (b & ~mask);
        }
    }
}

// ORs the 64 bits of `bits` into the zeroed stream from bit `at` on (first bit in bit 0).
inline void or_bits64(unsigned char* stream, std::uint64_t at, std::uint64_t bits)
{
    unsigned char* p = stream + at / 8;
    const unsigned s = static_cast<unsigned>(at % 8);
    if constexpr (std::endian::native == std::endian::little)
    {
        std::uint64_t old;
        std::memcpy(&old, p, 8);
        old |= bits << s;
        std::memcpy(p, &old, 8);
    }
    else
    {
        for (unsigned i = 0; i < 8; ++i)
            p[i] |= static_cast<unsigned char>((bits << s) >> (8 * i));
    }
    if (s != 0)
        p[8] |= static_cast<unsigned char>(bits >> (64 - s));
}

// Lane-major layout of a parallel frame of `n_words` words of `bytes_per_word` bytes: lane l
// (bit l % 8 of byte l / 8 of each word) becomes bits (W - 1 - l) * n_words ... of the stream.
// Sixty-four words at a time, each byte column's eight lanes are gathered by 8 x 8 bit
// transposes of eight words each, then one 8 x 8 byte transpose, into one 64-bit word a lane,
// which is ORed into the lane's place.  The stream is
// zeroed and has at least 9 bytes to spare behind its last bit.
template <unsigned BPW>
void gather_lanes(const unsigned char* words, std::uint32_t bytes_per_word_any, std::uint32_t n_words,
                  unsigned char* stream)
{
    const std::uint32_t bytes_per_word = BPW != 0 ? BPW : bytes_per_word_any;
    const std::uint32_t W = 8 * bytes_per_word;
    for (std::uint32_t first = 0; first < n_words; first += 64)
    {
        const std::uint32_t in_block = n_words - first < 64 ? n_words - first : 64;
        const unsigned char* block = words + std::size_t(first) * bytes_per_word;
        for (std::uint32_t c = 0; c < bytes_per_word; ++c)
        {
            std::uint64_t lane_bits[8] = {};  // one 8-word group's lane bytes a word, then lanes
            for (std::uint32_t k = 0; k * 8 < in_block; ++k)
            {
                const unsigned char* word = block + std::size_t(k) * 8 * bytes_per_word + c;
                std::uint64_t x = 0;
                if (in_block - k * 8 >= 8)
                {
                    for (unsigned j = 0; j < 8; ++j)
                        x |= std::uint64_t(word[j * bytes_per_word]) << (8 * j);
                }
                else
                {
                    for (std::uint32_t j = 0; j < in_block - k * 8; ++j)
                        x |= std::uint64_t(word[j * bytes_per_word]) << (8 * j);
                }
                lane_bits[k] = transpose8(x);
            }
            transpose8x8_bytes(lane_bits);
            for (unsigned b = 0; b < 8; ++b)
            {
                const std::uint32_t lane = c * 8 + b;
                or_bits64(stream, std::uint64_t(W - 1 - lane) * n_words + first, lane_bits[b]);
            }
        }
    }
}

// Bit k of x becomes bit 31 - k.
inline std::uint32_t reverse_bits32(std::uint32_t x)
{
    x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
    x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
    x = ((x >> 4) & 0x0F0F0F0Fu) | ((x & 0x0F0F0F0Fu) << 4);
    return __builtin_bswap32(x);
}

// gather_lanes for words of 32 bits: each block of 64 words to its 32 lane words at once (a short
// last block from a zero-padded copy).
void gather_lanes32(const unsigned char* words, std::uint32_t n_words, unsigned char* stream)
{
    std::uint64_t lanes[32];
    for (std::uint32_t first = 0; first < n_words; first += 64)
    {
        const std::uint32_t in_block = n_words - first < 64 ? n_words - first : 64;
        const unsigned char* block = words + std::size_t(first) * 4;
        unsigned char padded[256];
        if (in_block < 64)
        {
            std::memset(padded, 0, sizeof padded);
            std::memcpy(padded, block, std::size_t(in_block) * 4);
            block = padded;
        }
        pgmio_lanes_of_64_words32(block, lanes);
        for (std::uint32_t lane = 0; lane < 32; ++lane)
            or_bits64(stream, std::uint64_t(31 - lane) * n_words + first, lanes[lane]);
    }
}

inline bool get_bit(const unsigned char* data, std::uint64_t bit)
{
    return ((data[bit / 8] >> (bit % 8)) & 1) != 0;
}

// The eight bits starting at `bit` as one byte (first bit in bit 0).
inline unsigned char get_byte_at(const unsigned char* data, std::uint64_t bit)
{
    const std::uint64_t q = bit / 8;
    const unsigned s = static_cast<unsigned>(bit % 8);
    if (s == 0)
        return data[q];
    return static_cast<unsigned char>((data[q] >> s) | (data[q + 1] << (8 - s)));
}
}  // namespace

void PGMIO_F2P::compute_crc_tables()
{
    for (unsigned i = 0; i < 256; ++i)
    {
        std::uint16_t reg = static_cast<std::uint16_t>(i);
        for (int k = 0; k < 8; ++k)
            reg = static_cast<std::uint16_t>((reg & 1) ? (reg >> 1) ^ 0xA001 : reg >> 1);
        m_crc_table[i] = reg;
    }
}

std::uint32_t PGMIO_F2P::edcrc_start_value() const
{
    const int die = static_cast<int>(m_device->get_die_type());
    const std::uint32_t default_value = (die == 575 || die == 580 || die == 581 || die == 582) ? 0u : 0x80000000u;
    const std::string text = cfg_get_value("PGMIO_CRC32_IV", "");
    if (text.empty())
        return default_value;
    bool ok = false;
    const std::uint32_t value = ASHERBYL::convert_string_to_dword(text, true, &ok);
    return ok ? value : default_value;
}

std::uint32_t PGMIO_F2P::calculate_crc(const unsigned char* data, std::uint32_t first_bit, std::uint32_t n_bits,
                                       PGMIO_CRC_TYPE type) const
{
    const int family = static_cast<int>(m_device->get_family_type());
    const bool crc32_family = is_family(family, {8, 9, 18, 51});
    if (crc32_family && type == PGMIO_CRC_EDCRC)
    {
        const std::uint32_t reg = calculate_crc32_reverse(data, first_bit, n_bits, edcrc_start_value());
        // The register's low `width` bits in reverse order.
        const std::uint32_t width = m_cb_data_width > 32 ? 32 : m_cb_data_width;
        return width == 0 ? 0u : reverse_bits32(reg) >> (32 - width);
    }
    if (crc32_family ||
        is_family(family, {6, 7, 11, 14, 15, 16, 17, 45, 47, 49, 50, 53, 54, 55, 56, 60}))
        return ASHERBYL::calculate_crc16(data, first_bit, n_bits, 0xFFFF, 0xA001);
    return calculate_crc8(data, first_bit, n_bits, 0xFF);
}

std::uint8_t PGMIO_F2P::calculate_crc8(const unsigned char* data, std::uint32_t first_bit, std::uint32_t n_bits,
                                       std::uint8_t start) const
{
    if (data == nullptr || n_bits == 0)
        return start;
    return static_cast<std::uint8_t>(crc8_engine().update_bits(start, data, first_bit, n_bits));
}

std::uint32_t PGMIO_F2P::calculate_hps_crc(const unsigned char* data, std::uint32_t n_bits, std::uint32_t start)
{
    if (data == nullptr || n_bits == 0)
        return start;
    return crc32_autosar_engine().update_bits(start, data, 0, n_bits);
}

std::uint32_t PGMIO_F2P::calculate_crc32_reverse(const unsigned char* data, std::uint32_t first_bit, std::uint32_t,
                                                 std::uint32_t start) const
{
    const std::uint32_t W = m_cb_data_width;
    const std::uint32_t F = m_parallel_frame_size;
    if (W == 0 || F == 0)
        return start;
    const ASHERBYL_CRC_ENGINE& engine = crc32_autosar_engine();
    const std::uint64_t w0 = first_bit / W;
    std::uint32_t crc = start;
    if (W % 8 != 0)
    {
        for (std::uint32_t lane = W; lane-- > 0;)
            for (std::uint64_t w = w0; w < w0 + F; ++w)
            {
                const std::uint64_t bit = (w * W / 8 + lane / 8) * 8 + lane % 8;
                const std::uint32_t b = get_bit(data, bit) ? 1u : 0u;
                crc = ((crc ^ b) & 1) ? (crc >> 1) ^ engine.polynomial() : crc >> 1;
            }
        return crc;
    }
    // Gather each lane's bits and lay the lanes out one after another from the highest, so
    // that the whole frame is fed in one run.
    const std::uint64_t total_bits = std::uint64_t(W) * F;
    thread_local std::vector<unsigned char> stream;
    stream.assign(static_cast<std::size_t>((total_bits + 7) / 8 + 16), 0);
    const unsigned char* base = data + w0 * (W / 8);
    switch (W)
    {
    case 8:
        gather_lanes<1>(base, 1, F, stream.data());
        break;
    case 32:
        gather_lanes32(base, F, stream.data());
        break;
    default:
        gather_lanes<0>(base, W / 8, F, stream.data());
        break;
    }
    return engine.update_bits(crc, stream.data(), 0, total_bits);
}

std::uint32_t PGMIO_F2P::calculate_edcrc(const PGMIO_BITFIELD* image, const PGMIO_BIT_VECTOR* frame,
                                         std::uint32_t frame_index, std::uint32_t first_bit,
                                         std::uint32_t n_bits) const
{
    if (!pgmio_device_has_pcf_info(*m_device))
        PGMIO_INTERNAL_ERROR("m_device->get_pcf_info() != NULL");
    const PGMIO_PCF_FILE_INFO* set = pgmio_f2p_first_pcf_set(m_device);
    const PGMIO_ERAM_LOCATIONS* eram_locations = set->get_eram_locations();
    PGMIO_ASSERT(eram_locations != NULL);
    const unsigned n_locations = set->get_n_eram_locations();
    for (unsigned i = 0; i < n_locations; ++i)
    {
        const PGMIO_ERAM_LOCATIONS& location = eram_locations[i];
        const std::uint64_t lo = std::uint64_t(location.m_start_column) + location.m_eram_offset;
        if (frame_index < lo || frame_index >= lo + location.m_n_col)
            continue;
        const int kind = static_cast<int>(location.m_mem_type);
        if (kind == 1 || kind == 2)
            return 0;
        if (kind == PGMIO_PCF_LUTRAM)
            return calculate_lutram_edcrc(image, frame, first_bit, n_bits, i);
        PGMIO_INTERNAL_ERROR("!found_eram_location");
    }
    PGMIO_ASSERT(frame != nullptr);
    return calculate_crc(frame->get_base_address(), first_bit, n_bits, PGMIO_CRC_EDCRC);
}

std::uint32_t PGMIO_F2P::calculate_edcrc_for_pr(const PGM_CHAIN_ELEMENT* element, const PGMIO_BIT_VECTOR* frame,
                                                std::uint32_t frame_index, std::uint32_t first_bit,
                                                std::uint32_t n_bits) const
{
    PGMIO_ASSERT(element != nullptr);
    return calculate_edcrc(element->get_bitfield(), frame, frame_index, first_bit, n_bits);
}

std::uint32_t PGMIO_F2P::calculate_lutram_edcrc(const PGMIO_BITFIELD* image, const PGMIO_BIT_VECTOR* frame,
                                                std::uint32_t first_bit, std::uint32_t n_bits,
                                                unsigned location_index) const
{
    const PGMIO_PCF_FILE_INFO* set = pgmio_f2p_first_pcf_set(m_device);
    const PGMIO_ERAM_LOCATIONS* eram_locations = set->get_eram_locations();
    PGMIO_ASSERT(eram_locations != NULL);
    PGMIO_ASSERT(location_index < set->get_n_eram_locations());
    const PGMIO_ERAM_LOCATIONS& L = eram_locations[location_index];
    PGMIO_ASSERT(L.m_mem_type == PGMIO_PCF_LUTRAM);
    PGMIO_ASSERT(image != nullptr && frame != nullptr);
    PGMIO_ASSERT(m_frame_bits != 0);
    PGMIO_ASSERT(L.m_n_row != 0 && L.m_row_size != 0);
    const std::uint32_t W = m_cb_data_width;
    const std::uint32_t F = m_parallel_frame_size;
    const std::int64_t n_frames = image->get_bit_size() / m_frame_bits;

    const std::int64_t rscnt26_bit_col = W == 8 ? std::int64_t(m_rscnt26_col_offset) + n_frames - L.m_col_size -
                                                      L.m_start_column
                                                : std::int64_t(L.m_start_column) + m_rscnt26_col_offset;
    PGMIO_ASSERT(rscnt26_bit_col > 0);

    std::vector<std::uint32_t> rows;
    if (m_frame_bits > L.m_start_row)
    {
        const std::uint32_t count = (m_frame_bits - L.m_start_row) / L.m_n_row;
        for (std::uint32_t i = 0; i < count; ++i)
            rows.push_back(L.m_start_row + i * L.m_n_row);
    }
    const unsigned char* image_bits = image->get_base_address();
    std::vector<bool> mode(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const std::uint64_t at = (std::uint64_t(rows[i]) + m_rscnt26_row_offset) * n_frames + rscnt26_bit_col;
        PGMIO_ASSERT(image_bits != nullptr && at < image->get_bit_size());
        mode[i] = get_bit(image_bits, at);
    }

    const int user_family = static_cast<int>(m_device->get_user_family_type());
    const std::uint32_t start_pad_words = is_family(user_family, {8, 9, 18, 51}) ? get_frame_start_pad_words(false) : 0;
    const std::uint32_t n_non_w4_frame_start_pad_bits = start_pad_words * W;
    if (!(frame->get_bit_size() == m_frame_bits + m_n_serial_crc_bits + m_n_random_frame_filler_bits +
                                       m_n_serial_start_bits + m_n_phantom_bits + n_non_w4_frame_start_pad_bits))
        PGMIO_INTERNAL_ERROR("bit_vector->get_bit_size() == m_frame_bits + m_n_serial_crc_bits + "
                             "m_n_random_frame_filler_bits + m_n_serial_start_bits + m_n_phantom_bits + "
                             "n_non_w4_frame_start_pad_bits");

    PGMIO_BIT_VECTOR copy(*frame);
    unsigned char* bytes = copy.get_base_address();
    const std::uint64_t n_bytes = (std::uint64_t(copy.get_bit_size()) + 7) / 8;
    const std::int64_t h = W == 8 ? 0 : m_n_edcrc_bits;
    const std::uint32_t groups = L.m_n_row / L.m_row_size;
    const bool family_8_or_18 = is_family(static_cast<int>(m_device->get_family_type()), {8, 18});
    PGMIO_ASSERT(W == 8 || W == 32);

    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::uint32_t j = 0; j < groups; ++j)
            for (std::uint32_t k = 0; k < L.m_row_size; ++k)
            {
                const std::int64_t u =
                    std::int64_t(rows[i]) + std::int64_t(j) * (L.m_row_size + L.m_row_step) + k - h;
                std::int64_t lane = -1;
                std::int64_t word = 0;
                if (W == 8)
                {
                    std::int64_t pads_before = 0;
                    for (std::uint32_t l = 0; l < 8; ++l)
                    {
                        const std::int64_t S = std::int64_t(l) * F - pads_before;
                        if (u >= S && u < S + std::int64_t(F) - m_parallel_padding_bits[l])
                        {
                            lane = l;
                            word = std::int64_t(F) - ((u + pads_before) % F);
                            break;
                        }
                        pads_before += m_parallel_padding_bits[l];
                    }
                }
                else
                {
                    std::int64_t pads_above = 0;
                    for (std::uint32_t l = 32; l-- > 0;)
                    {
                        const std::int64_t T = std::int64_t(31 - l) * F - pads_above;
                        if (u >= T && u <= T + std::int64_t(F) - m_parallel_padding_bits[l] - 1)
                        {
                            lane = l;
                            word = ((u + pads_above + m_parallel_padding_bits[l]) % F) + start_pad_words +
                                   m_n_serial_start_bits / W;
                            break;
                        }
                        pads_above += m_parallel_padding_bits[l];
                    }
                }
                // Every position of the memory must lie in a lane, cleared or not.
                if (lane < 0)
                    PGMIO_INTERNAL_ERROR("segment != static_cast<DWORD> (-1)");
                if (!(mode[i] || (!family_8_or_18 && (k % 4 == 1 || k % 4 == 2))))
                    continue;
                const std::uint64_t byte = std::uint64_t(word) * (W / 8) + std::uint64_t(lane) / 8;
                PGMIO_ASSERT(byte < n_bytes);
                bytes[byte] = static_cast<unsigned char>(bytes[byte] & ~(1u << (lane % 8)));
            }
    return calculate_crc(bytes, first_bit, n_bits, PGMIO_CRC_EDCRC);
}

void PGMIO_F2P::calculate_dln_cram_crc(const unsigned char* data, std::uint32_t first_bit, std::uint16_t frame_index,
                                       std::uint32_t n_bits, std::uint32_t* crc) const
{
    PGMIO_ASSERT(crc != nullptr);
    PGMIO_ASSERT(m_cb_data_width >= 8 && m_parallel_padding_bits != nullptr);
    const std::int64_t F = m_parallel_frame_size;
    const std::uint32_t e = static_cast<std::uint32_t>((std::uint64_t(n_bits) + 7) / 8);
    if (e == 0)
        return;
    const std::uint32_t* pad = m_parallel_padding_bits.get();

    // Word j of lane k carries frame bit base[k] - j.
    std::int64_t base[8];
    std::int64_t lanes_before = 0;
    for (unsigned k = 0; k < 8; ++k)
    {
        base[k] = lanes_before + F - pad[k] - 1;
        lanes_before += F - pad[k];
    }

    // Input bytes: bit k of byte j is data bit first_bit + 8 (j + pad[k]) + k.  Lanes with the
    // same padding read the same shifted byte.
    std::vector<unsigned char> input(e, 0);
    unsigned done = 0;
    for (unsigned k = 0; k < 8; ++k)
    {
        if (done & (1u << k))
            continue;
        unsigned char lane_mask = 0;
        for (unsigned m = k; m < 8; ++m)
            if (pad[m] == pad[k])
                lane_mask = static_cast<unsigned char>(lane_mask | (1u << m));
        done |= lane_mask;
        for (std::uint32_t j = 0; j + 1 < e; ++j)
            input[j] = static_cast<unsigned char>(
                input[j] | (get_byte_at(data, std::uint64_t(first_bit) + 8 * (std::uint64_t(j) + pad[k])) & lane_mask));
    }
    // The last word bit by bit: lanes with padding carry no data there.
    for (unsigned k = 0; k < 8; ++k)
        if (pad[k] == 0 && get_bit(data, std::uint64_t(first_bit) + 8 * (std::uint64_t(e) - 1) + k))
            input[e - 1] = static_cast<unsigned char>(input[e - 1] | (1u << k));

    // Embedded-memory rows of the frame's columns count as zeros.
    const PGMIO_PCF_FILE_INFO* set = pgmio_f2p_first_pcf_set(m_device);
    const PGMIO_ERAM_LOCATIONS* locations = set->get_eram_locations();
    const unsigned n_locations = locations != nullptr ? set->get_n_eram_locations() : 0;
    for (unsigned i = 0; i < n_locations; ++i)
    {
        const PGMIO_ERAM_LOCATIONS& L = locations[i];
        if (frame_index < L.m_start_column || frame_index >= std::uint32_t(L.m_start_column) + L.m_col_size)
            continue;
        for (std::uint32_t m = 0; m < L.m_n_row; ++m)
        {
            const std::int64_t a = std::int64_t(L.m_start_row) + std::int64_t(m) * L.m_row_step;
            const std::int64_t b = a + L.m_row_size;  // exclusive
            if (b <= a)
                continue;
            for (unsigned k = 0; k < 8; ++k)
            {
                // base[k] - j in [a, b)  <=>  j in (base[k] - b, base[k] - a]
                std::int64_t j_lo = base[k] - b + 1;
                std::int64_t j_hi = base[k] - a;
                if (j_lo < 0)
                    j_lo = 0;
                if (j_hi > std::int64_t(e) - 1)
                    j_hi = std::int64_t(e) - 1;
                for (std::int64_t j = j_lo; j <= j_hi; ++j)
                    input[j] = static_cast<unsigned char>(input[j] & ~(1u << k));
            }
        }
    }
    *crc = crc32_ieee_engine().update(*crc, input.data(), input.size());
}

void PGMIO_F2P::hack_last_gorse_frame_edcrc(unsigned char* base_address, std::uint32_t first_bit,
                                            std::uint32_t n_bits) const
{
    PGMIO_ASSERT(base_address != nullptr);
    PGMIO_ASSERT(m_cb_data_width >= 8 && m_parallel_padding_bits != nullptr);
    const unsigned hack_bit = 7;
    const std::uint64_t p7 = m_parallel_padding_bits[7];
    const std::uint64_t spare_first = p7 + 37;
    const std::uint64_t spare_last = p7 + 52;
    unsigned short result_edcrc = ASHERBYL::calculate_crc16(base_address, first_bit, n_bits, 0xFFFF, 0xA001);

    // The CRC is linear in the bits it reads: setting spare byte n's bit changes the result by
    // flip[n], that bit's change after the bytes that follow it.  So one pass gives the CRC with
    // no spare bit set and each flip, and the CRC of a choice of spare bits is that CRC XOR the
    // flips of the bits chosen.
    std::uint16_t crc = 0xFFFF;
    std::uint16_t flip[16] = {};
    unsigned tree_bits = 0;
    const std::uint64_t end = (std::uint64_t(first_bit) + n_bits) / 8;
    for (std::uint64_t i = first_bit / 8; i < end; ++i)
    {
        for (unsigned n = 0; n < tree_bits; ++n)
            flip[n] = single_crc(flip[n], 0);
        if (i >= spare_first && i <= spare_last)
        {
            if (!((base_address[i] & (1 << hack_bit)) == false))
                PGMIO_INTERNAL_ERROR("(base_address[i] & (1<<hack_bit)) == false");
            PGMIO_ASSERT(tree_bits < 16);
            flip[tree_bits++] = single_crc(0, static_cast<unsigned char>(1u << hack_bit));
        }
        crc = single_crc(crc, base_address[i]);
    }
    PGMIO_ASSERT(tree_bits == 16);
    PGMIO_ASSERT(crc == result_edcrc);
    // The first choice, in the order of its bit mask (bit n: spare byte n), whose CRC is 0.
    std::uint16_t low[256], high[256];
    for (unsigned m = 0; m < 256; ++m)
    {
        low[m] = high[m] = 0;
        for (unsigned n = 0; n < 8; ++n)
            if (m & (1u << n))
            {
                low[m] = static_cast<std::uint16_t>(low[m] ^ flip[n]);
                high[m] = static_cast<std::uint16_t>(high[m] ^ flip[n + 8]);
            }
    }
    unsigned int i = 0;
    while (i < (1u << 16) && (crc ^ low[i & 0xFF] ^ high[i >> 8]) != 0)
        ++i;
    // clang-format off
    PGMIO_ASSERT(i != (unsigned int)1<<16);
    // clang-format on
    for (unsigned n = 0; n < 16; ++n)
        if (i & (1u << n))
            base_address[spare_first + n] = static_cast<unsigned char>(base_address[spare_first + n] | (1u << hack_bit));
    result_edcrc = ASHERBYL::calculate_crc16(base_address, first_bit, n_bits, 0xFFFF, 0xA001);
    PGMIO_ASSERT(result_edcrc == 0);
}
