// Error injection of the bitstream converter: which listed bits belong to a frame of the
// stream, their inversion, and the error-verify pattern of the on-chip flash data.
#include "pgmio_f2p.h"

#include "dstr_enums.h"
#include "msg.h"
#include "pgmio_bit_vector.h"
#include "pgmio_f2p_internal.h"
#include "pgmio_image_sources.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <memory>


// Finds the bit inversions requested for one frame, applies them to that frame's buffer, and
// separately writes an alternating check pattern into flash data. The serial builder does its
// lookup before reorder_frames runs, so for families whose address-counter frames are rearranged
// the index is first translated, and m_flipped_bits is matched against the translated value. The
// bit numbers found go to flip_frame_bits, which adds the caller's offset for what precedes the
// data. The flash pattern shares no state with the other two.
std::uint32_t PGMIO_F2P::get_flipped_bits_list(std::uint32_t frame_index, DEV_FAMILY_ENUM family,
                                               std::list<std::uint32_t>& bits) const
{
    bits.clear();
    const int f = static_cast<int>(family);
    if (pgmio_f2p_in_set(f, {7, 8, 9, 18, 45, 51, 54, 55}))
    {
        if (!pgmio_device_has_pcf_info(*m_device))
            PGMIO_INTERNAL_ERROR("m_device->get_pcf_info() != NULL");
        const PGMIO_PCF_FILE_INFO* set = pgmio_f2p_first_pcf_set(m_device);
        const PGMIO_ERAM_LOCATIONS* eram_locations = set->get_eram_locations();
        PGMIO_ASSERT(eram_locations != NULL);
        const unsigned n_locations = set->get_n_eram_locations();
        if (f == 8 || f == 18)
        {
            for (unsigned i = 0; i < n_locations; ++i)
            {
                const PGMIO_ERAM_LOCATIONS& location = eram_locations[i];
                const std::uint32_t n_add_cnt_bits = location.m_n_add_cnt_bits;
                const std::uint64_t base = std::uint64_t(location.m_start_column) + location.m_eram_offset;
                // Frames below the base must be skipped here, or the unsigned subtraction below
                // would wrap.
                if (n_add_cnt_bits == 0 || frame_index < base)
                    continue;
                const std::uint32_t n_lutram_map = set->get_lutram_map_size();
                const std::int32_t* lutram_map_offset = set->get_lutram_map_offset();
                PGMIO_ASSERT(n_lutram_map > 0);
                PGMIO_ASSERT(lutram_map_offset != NULL);
                // The search below indexes the map by counter position, so both counts have to
                // agree.
                PGMIO_ASSERT(n_add_cnt_bits == n_lutram_map);
                const std::uint64_t offset = frame_index - base;
                if (offset < n_add_cnt_bits)
                {
                    // Inverse lookup: entry j holds a signed displacement, and the j that lands on
                    // offset is wanted. With base 100 and map {1, -1}, frame 101 has offset 1, j =
                    // 0 matches, and the index becomes 100. Without a match the index stays as it
                    // was.
                    for (std::uint32_t j = 0; j < n_add_cnt_bits; ++j)
                        if (std::int64_t(j) + lutram_map_offset[j] == std::int64_t(offset))
                        {
                            frame_index = static_cast<std::uint32_t>(base + j);
                            break;
                        }
                    break;
                }
            }
        }
        else
        {
            for (unsigned i = 0; i < n_locations; ++i)
            {
                const PGMIO_ERAM_LOCATIONS& location = eram_locations[i];
                // An empty range starting at 0 would make hi wrap and match every frame.
                if (location.m_n_add_cnt_bits == 0)
                    continue;
                const std::uint64_t lo = std::uint64_t(location.m_start_column) + location.m_add_cnt_rev_offset;
                const std::uint64_t hi = lo + location.m_n_add_cnt_bits - 1;
                if (lo <= frame_index && frame_index <= hi)
                {
                    // Mirrors the index within its range: lo 100 and hi 103 turn 101 into 102.
                    // Leaving the loop keeps a later range from moving it again.
                    frame_index = static_cast<std::uint32_t>(lo + hi - frame_index);
                    break;
                }
            }
        }
    }
    // Negative frame numbers are dropped before the cast, which would turn them into large
    // valid-looking indexes.
    for (const auto& pair : m_flipped_bits)
        if (pair.first >= 0 && std::uint32_t(pair.first) == frame_index)
            bits.push_back(static_cast<std::uint32_t>(pair.second));
    return frame_index;
}

// For an ordinary frame, frame_trailer calls this after writing the error-detection CRC but before
// computing the frame CRC, so only the latter covers the inverted bits. A bit listed twice is
// inverted twice and ends unchanged.
void PGMIO_F2P::flip_frame_bits(PGMIO_BIT_VECTOR* bitvector, const std::list<std::uint32_t>& bits,
                                std::uint32_t offset, std::uint32_t frame_number, bool redundancy_frame) const
{
    PGMIO_ASSERT(bitvector != nullptr);
    const int family = static_cast<int>(m_device->get_user_family_type());
    if (!pgmio_f2p_in_set(family, {6, 7, 8, 9, 11, 14, 15, 16, 17, 18, 45, 47, 49, 50, 51, 53, 54, 55, 56, 60}))
        PGMIO_INTERNAL_ERROR("Unsupported family");
    unsigned char* bytes = bitvector->get_base_address();
    for (std::uint32_t bit : bits)
    {
        std::unique_ptr<MSG_POST> msg(redundancy_frame
                                          ? msg_WPGMIO_PGMIO_FLIPPING_W4_BIT(int(bit), int(frame_number))
                                          : msg_WPGMIO_PGMIO_FLIPPING_BIT(int(bit), int(frame_number)));
        if (msg)
            msg->post();
        // A listed bit beyond the frame comes from the switch: announced, then left alone.
        const std::uint64_t p = std::uint64_t(bit) + offset;
        if (p >= bitvector->get_bit_size())
            continue;
        // Bit 13 with offset 8 gives p = 21: byte 2, mask 0x20.
        bytes[p / 8] = static_cast<unsigned char>(bytes[p / 8] ^ (1u << (p % 8)));
    }
}

// Sizes count bits, and data must hold flash_size of them. Only the leading verify bits of each
// shift are written.
void PGMIO_F2P::init_hlr_error_verify_bits(std::uint32_t flash_size, const PGMIO_HOLLERD_CONSTANTS* hlr_consts,
                                           unsigned char* data)
{
    PGMIO_ASSERT(hlr_consts != nullptr && data != nullptr);
    PGMIO_ASSERT(hlr_consts->m_n_bits_per_shift != 0);
    PGMIO_ASSERT((flash_size % hlr_consts->m_n_bits_per_shift) == 0);
    const std::uint32_t shift_bits = hlr_consts->m_n_bits_per_shift;
    // Capped so that the pattern cannot spill into the next shift.
    const std::uint32_t n_verify = hlr_consts->m_n_error_verify_bits < shift_bits ? hlr_consts->m_n_error_verify_bits
                                                                                 : shift_bits;
    const std::uint32_t n_shifts = flash_size / shift_bits;
    for (std::uint32_t i = 0; i < n_shifts; ++i)
    {
        // Even shifts get bit 0 clear and bit 1 set, odd shifts the reverse; verify bits 2 to 7
        // are cleared.
        const unsigned value = (i % 2 == 0) ? 2 : 1;
        for (std::uint32_t k = 0; k < n_verify && k < 8; ++k)
        {
            const std::uint64_t at = std::uint64_t(i) * shift_bits + k;
            const unsigned char mask = static_cast<unsigned char>(1u << (at % 8));
            if ((value >> k) & 1)
                data[at / 8] = static_cast<unsigned char>(data[at / 8] | mask);
            else
                data[at / 8] = static_cast<unsigned char>(data[at / 8] & ~mask);
        }
    }
}
