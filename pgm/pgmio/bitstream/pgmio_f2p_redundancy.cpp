// Redundancy frames: the stage list of a frame, the four-bit codes of its word pairs and the
// code of one spare row.
#include "pgmio_f2p.h"

#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <cstdint>
#include <vector>

// Finds the stage list by deriving a 16-bit map key from the frame number. Null means either that
// the family has no case here or that the map has no entry for the key, and encode_w4_red_frame
// asserts a non-null list, so test the result first. The list is the map's own, not a copy.
std::vector<PGMIO_W4_II_STAGE*>* PGMIO_F2P::engage_w4_red(PGMIO_ARM_REDUNDANCY* w4_map, std::uint32_t frame)
{
    const int family = static_cast<int>(m_device->get_user_family_type());
    std::uint16_t key;
    switch (family)
    {
    case 6:   // WICKENDER
    case 7:   // JEBROIIGZ
    case 45:  // MARBECK
    case 49:  // WOLMERKIIGX
    case 50:  // WOLMERKIIGXLITE
    case 54:  // GGX
    case 55:  // GORSE
        // These families key the map from the last frame backwards: with 100 frames, frame 0 looks
        // up 99 and frame 99 looks up 0.
        key = static_cast<std::uint16_t>(m_n_frames - frame - 1);
        break;
    case 9:   // JEBROVGZ
    case 51:  // WOLMERKV
        key = static_cast<std::uint16_t>(frame);
        break;
    default:
        return nullptr;
    }
    PGMIO_ASSERT(w4_map != NULL);
    const auto it = w4_map->m_w4_cram_map.find(key);
    return it == w4_map->m_w4_cram_map.end() ? nullptr : it->second;
}

// The first listed address whose image bit is set decides the code, so list order matters. The low
// two bits are 3 for up and 1 otherwise, the high two are the distance modulo 4: up with distance
// 6 gives 3 + 4 * 2 = 11. With no bit set, defaults 2 and 1 give 8 and 4, the same codes the
// encoder uses for an empty row.
unsigned char PGMIO_F2P::w4_encoding(const PGMIO_BITFIELD* image, const std::vector<PGMIO_W4_I_STAGE_ADDR*>* list,
                                     unsigned char default_value) const
{
    PGMIO_ASSERT(image != nullptr && image->get_base_address() != nullptr && m_frame_bits != 0);
    const std::uint64_t n = image->get_bit_size() / m_frame_bits;
    const unsigned char* bytes = image->get_base_address();
    if (list != nullptr)
        for (const PGMIO_W4_I_STAGE_ADDR* address : *list)
        {
            if (address == nullptr)
                continue;
            // The image is m_frame_bits rows of n bits: with n = 10, y = 3 and x = 4 the bit is
            // 34, which is bit 2 of byte 4.
            const std::uint64_t bit = n * address->m_y_cord + address->m_x_cord;
            PGMIO_ASSERT(bit < image->get_bit_size());
            if ((bytes[bit / 8] >> (bit % 8)) & 1)
                return static_cast<unsigned char>((address->m_dir_up ? 3 : 1) + 4 * (address->m_dist % 4));
        }
    return static_cast<unsigned char>(4 * default_value);
}

void PGMIO_F2P::create_w4_red_frame(const PGMIO_BITFIELD* image, std::vector<PGMIO_W4_II_STAGE*>* w4_list,
                                    const PGMIO_BIT_VECTOR* bit_vector, unsigned char* w4_red_data)
{
    PGMIO_ASSERT(bit_vector != NULL);
    PGMIO_ASSERT(w4_red_data != NULL);
    if (const char* broken = encode_w4_red_frame(image, w4_list, bit_vector, w4_red_data))
        PGMIO_INTERNAL_ERROR(broken);
}

// Returns null on success, otherwise the text of the first broken condition, which
// create_w4_red_frame raises as an internal error. A null w4_red_data runs the same checks without
// storing. Codes are ORed in, so the buffer must arrive zeroed and hold 2 * P words of W bits;
// after a failure it may be partly filled.
const char* PGMIO_F2P::encode_w4_red_frame(const PGMIO_BITFIELD* image, std::vector<PGMIO_W4_II_STAGE*>* w4_list,
                                           const PGMIO_BIT_VECTOR* bit_vector, unsigned char* w4_red_data) const
{
    PGMIO_ASSERT(bit_vector != NULL);
    PGMIO_ASSERT(w4_list != NULL);
    PGMIO_ASSERT((bit_vector->get_bit_size() % 8) == 0);
    const std::uint32_t F = m_frame_bits, P = m_parallel_frame_size, W = m_cb_data_width;

    // Indexed by row for direct lookup. If two stages name the same row, the later one wins.
    std::vector<const std::vector<PGMIO_W4_I_STAGE_ADDR*>*> first_stage(F, nullptr);
    for (auto iter = w4_list->begin(); iter != w4_list->end(); ++iter)
    {
        if (*iter == nullptr)
            continue;
        PGMIO_ASSERT((*iter)->m_y_cord < m_frame_bits);
        first_stage[(*iter)->m_y_cord] = (*iter)->m_first_stage_mux_list;
    }
    const auto empty_at = [&](std::int64_t row) {
        PGMIO_ASSERT(row >= 0 && row < std::int64_t(F));
        const auto* list = first_stage[static_cast<std::size_t>(row)];
        return list == nullptr || list->empty();
    };

    PGMIO_ASSERT((m_parallel_frame_size % 2) == 0);
    const unsigned char* frame = bit_vector->get_base_address();
    const std::uint64_t first_word = std::uint64_t(get_frame_start_pad_words(false)) + 1;
    const std::uint32_t word_bytes = W / 8;
    const auto data_bit = [&](std::uint32_t word, std::uint32_t line) {
        const std::uint64_t b = (first_word + word) * W + line;
        PGMIO_ASSERT(b < bit_vector->get_bit_size());
        return ((frame[b / 8] >> (b % 8)) & 1) != 0;
    };

    for (std::uint32_t d = 0; d < W; ++d)
    {
        const std::uint32_t ph = m_parallel_padding_bits[d];
        PGMIO_ASSERT((m_parallel_padding_bits[d] % 2) == 0);
        std::int64_t r = 0;
        if (W == 8)
        {
            for (std::uint32_t j = 0; j <= d; ++j)
                r += std::int64_t(P) - m_parallel_padding_bits[j];
            r -= 1;
        }
        else
        {
            r = m_n_edcrc_bits;
            for (std::uint32_t j = d + 1; j < W; ++j)
                r += std::int64_t(P) - m_parallel_padding_bits[j];
        }
        // Counts unpadded pairs only, so padding uses up no rows, while k still fixes the output
        // position and leaves a padding pair's four bits untouched.
        std::int64_t taken = 0;
        for (std::uint32_t k = 0; k < P / 2; ++k)
        {
            if (k < ph / 2)
                continue;
            const unsigned two_bit_value = (data_bit(2 * k, d) ? 1u : 0u) + (data_bit(2 * k + 1, d) ? 2u : 0u);
            const std::int64_t current_row = W == 8 ? r - 2 * taken : r + 2 * taken;
            const std::int64_t next_row = W == 8 ? current_row - 1 : current_row + 1;
            ++taken;
            unsigned code = 0;
            switch (two_bit_value)
            {
            case 0:
                break;
            case 3:
                if (!m_allow_11_redund && !m_allow_all_redund)
                    return "two_bit_value != 0x03";
                // Equals 8 | 4, the two single-bit codes for empty rows combined.
                code = 12;
                break;
            case 1:
                // When only the 11 pair is allowed, a single set bit is accepted solely on a row
                // without first-stage addresses.
                if (m_allow_11_redund && !m_allow_all_redund)
                {
                    if (!empty_at(current_row))
                        return "first_stage[current_row] == 0";
                    code = 8;
                }
                else
                    code = empty_at(current_row)
                               ? 8
                               : w4_encoding(image, first_stage[static_cast<std::size_t>(current_row)], 2);
                break;
            default:  // 2
                if (m_allow_11_redund && !m_allow_all_redund)
                {
                    if (!empty_at(next_row))
                        return "first_stage[current_row+1] == 0";
                    code = 4;
                }
                else
                    code = empty_at(next_row) ? 4 : w4_encoding(image, first_stage[static_cast<std::size_t>(next_row)], 1);
                break;
            }
            if (w4_red_data == nullptr)
                continue;
            for (unsigned b = 0; b < 4; ++b)
                if ((code >> b) & 1u)
                {
                    // Bit b of the code goes to output word 4 * k + b on line d: for W = 32, k =
                    // 2, b = 1 and d = 10 that is word 9, byte 37, bit 2.
                    unsigned char& out = w4_red_data[(std::uint64_t(4) * k + b) * word_bytes + d / 8];
                    out = static_cast<unsigned char>(out | (1u << (d % 8)));
                }
        }
    }
    return nullptr;
}
