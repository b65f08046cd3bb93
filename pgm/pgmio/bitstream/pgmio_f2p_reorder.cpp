// Frame order for the device's address counter: reversed or permuted memory-block frames,
// removal of the frames of removable memory, and the LUTRAM-mode mask of partial
// reconfiguration.  Positions come from the device's constant set; one that falls outside the
// frame deque is a fatal internal error of that data.
#include "pgmio_bit_vector.h"
#include "pgmio_f2p.h"
#include "pgmio_f2p_internal.h"
#include "pgmio_image_sources.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace
{
// Rearranges, deletes or marks configuration data at the places listed in the ERAM location table
// of the device's first constant set. The three frame methods add a location's start column and an
// offset to the index of the first core frame; the mask method works on a flat bit array instead.
// Reordering only moves pointers, while removal also deletes frames and shortens the deque, so
// table columns behind a removed block no longer match and work that relies on them has to run
// first.
constexpr int k_removable_memory = 1;

// Index of the first core frame (plain or W4); false, with a non-fatal report, when none.
bool find_first_core_frame(const std::deque<PGMIO_BIT_VECTOR*>& frames, std::size_t& c0)
{
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        const PGMIO_BIT_VECTOR_TYPE type = frames[i]->get_type();
        if (type == PGMIO_CORE_FRAME || type == PGMIO_CORE_W4_FRAME)
        {
            c0 = i;
            return true;
        }
    }
    // Reached for an empty deque too; the reordering callers then return with the frames
    // untouched.
    PGMIO_INTERNAL_ERROR_NON_FATAL("(type == PGMIO_CORE_FRAME) || (type == PGMIO_CORE_W4_FRAME)");
    return false;
}

// Frames first .. first + count - 1 must lie inside the deque.
void check_frame_range(const std::deque<PGMIO_BIT_VECTOR*>& frames, std::uint64_t first, std::uint64_t count)
{
    // A range may end exactly at the deque's end: with 20 frames, first 16 and count 4 pass, first
    // 17 and count 4 do not.
    if (first + count > frames.size())
        PGMIO_INTERNAL_ERROR("invalid deque<T> subscript");
}

const PGMIO_PCF_FILE_INFO* constant_set(const ZUR_UROICE* device)
{
    // Callers use the returned set without a null check, so a device lacking this data has to be
    // stopped here.
    if (!pgmio_device_has_pcf_info(*device))
        PGMIO_INTERNAL_ERROR("m_device->get_pcf_info() != NULL");
    return pgmio_f2p_first_pcf_set(device);
}
}  // namespace

// Turns each counter block end for end in place. With the first core frame at 2, start column 10,
// reversal offset 3 and 4 counter bits, d is 15 and frames 15 to 18 are reversed.
void PGMIO_F2P::reverse_address_counter_frames(std::deque<PGMIO_BIT_VECTOR*>& frames) const
{
    const PGMIO_PCF_FILE_INFO* set = constant_set(m_device);
    const PGMIO_ERAM_LOCATIONS* eram_locations = set->get_eram_locations();
    PGMIO_ASSERT(eram_locations != NULL);
    std::size_t c0 = 0;
    if (!find_first_core_frame(frames, c0))
        return;
    std::set<std::uint64_t> handled;
    for (unsigned i = 0; i < set->get_n_eram_locations(); ++i)
    {
        const PGMIO_ERAM_LOCATIONS& location = eram_locations[i];
        const std::uint32_t n = location.m_n_add_cnt_bits;
        if (n == 0)
            continue;
        const std::uint64_t d = c0 + location.m_start_column + location.m_add_cnt_rev_offset;
        // A second reversal would restore the old order, so a start shared by several locations is
        // handled once, with the length of the first.
        if (!handled.insert(d).second)
            continue;
        check_frame_range(frames, d, n);
        std::reverse(frames.begin() + static_cast<std::ptrdiff_t>(d), frames.begin() + static_cast<std::ptrdiff_t>(d + n));
    }
}

// Fills slot d + k with the frame from d + k + offset[k]; offsets 1 and -1 swap two neighbours.
// The offsets must permute the block: a source used twice would leave one pointer in two slots and
// lose another.
void PGMIO_F2P::jebrov_reverse_address_counter_frames(std::deque<PGMIO_BIT_VECTOR*>& frames) const
{
    const PGMIO_PCF_FILE_INFO* set = constant_set(m_device);
    const PGMIO_ERAM_LOCATIONS* eram_locations = set->get_eram_locations();
    PGMIO_ASSERT(eram_locations != NULL);
    const std::uint32_t n_lutram_map = set->get_lutram_map_size();
    const std::int32_t* lutram_map_offset = set->get_lutram_map_offset();
    PGMIO_ASSERT(n_lutram_map > 0);
    PGMIO_ASSERT(lutram_map_offset != NULL);
    std::size_t c0 = 0;
    if (!find_first_core_frame(frames, c0))
        return;
    std::set<std::uint64_t> handled;
    std::vector<PGMIO_BIT_VECTOR*> taken;
    for (unsigned i = 0; i < set->get_n_eram_locations(); ++i)
    {
        const PGMIO_ERAM_LOCATIONS& location = eram_locations[i];
        const std::uint32_t n_add_cnt_bits = location.m_n_add_cnt_bits;
        if (n_add_cnt_bits == 0)
            continue;
        // k runs up to the counter width and indexes the map, so the sizes must agree.
        PGMIO_ASSERT(n_add_cnt_bits == n_lutram_map);
        const std::uint64_t d = c0 + location.m_start_column + location.m_eram_offset;
        if (!handled.insert(d).second)
            continue;
        check_frame_range(frames, d, n_add_cnt_bits);
        taken.assign(n_add_cnt_bits, nullptr);
        for (std::uint32_t k = 0; k < n_add_cnt_bits; ++k)
        {
            // Signed, so that an offset leading before the deque's start shows as negative before
            // the conversion to unsigned.
            const std::int64_t from = std::int64_t(d) + k + lutram_map_offset[k];
            if (from < 0)
                PGMIO_INTERNAL_ERROR("invalid deque<T> subscript");
            check_frame_range(frames, std::uint64_t(from), 1);
            taken[k] = frames[static_cast<std::size_t>(from)];
        }
        // Stored only once the whole block is gathered; writing directly would overwrite frames a
        // later k still has to read.
        for (std::uint32_t k = 0; k < n_add_cnt_bits; ++k)
            frames[static_cast<std::size_t>(d + k)] = taken[k];
    }
}

void PGMIO_F2P::remove_memory_frames(std::deque<PGMIO_BIT_VECTOR*>& frames) const
{
    const PGMIO_PCF_FILE_INFO* set = constant_set(m_device);
    const PGMIO_ERAM_LOCATIONS* eram_locations = set->get_eram_locations();
    PGMIO_ASSERT(eram_locations != NULL);
    const auto core = std::find_if(frames.begin(), frames.end(),
                                   [](const PGMIO_BIT_VECTOR* f) { return f->get_type() == PGMIO_CORE_FRAME; });
    // Only a plain core frame counts as the origin here, and finding none is fatal, unlike in the
    // reordering methods.
    if (core == frames.end())
        PGMIO_INTERNAL_ERROR("type == PGMIO_CORE_FRAME");
    const std::uint64_t c0 = static_cast<std::uint64_t>(core - frames.begin());

    std::vector<const PGMIO_ERAM_LOCATIONS*> removable;
    for (unsigned i = 0; i < set->get_n_eram_locations(); ++i)
        if (static_cast<int>(eram_locations[i].m_mem_type) == k_removable_memory)
            removable.push_back(&eram_locations[i]);
    // From the highest start down, so the positions still to be handled stay valid.
    std::stable_sort(removable.begin(), removable.end(),
                     [](const PGMIO_ERAM_LOCATIONS* a, const PGMIO_ERAM_LOCATIONS* b)
                     { return a->m_start_column > b->m_start_column; });
    for (const PGMIO_ERAM_LOCATIONS* location : removable)
    {
        const std::uint64_t first = c0 + location->m_start_column + location->m_add_cnt_rev_offset;
        check_frame_range(frames, first, location->m_col_size);
        const auto begin = frames.begin() + static_cast<std::ptrdiff_t>(first);
        const auto end = begin + location->m_col_size;
        // The deque holds raw pointers, so erasing alone would leak the frames.
        for (auto it = begin; it != end; ++it)
            delete *it;
        frames.erase(begin, end);
    }
}

void PGMIO_F2P::generate_mlab_mode_mask_for_pr(std::vector<unsigned char>* mask_array) const
{
    PGMIO_ASSERT(mask_array != NULL);
    const PGMIO_PCF_FILE_INFO* set = constant_set(m_device);
    const PGMIO_ERAM_LOCATIONS* eram_locations = set->get_eram_locations();
    // A missing table leaves the mask unchanged, where the frame methods assert.
    if (eram_locations == nullptr)
        return;
    const std::uint64_t mask_bits = std::uint64_t(mask_array->size()) * 8;
    for (unsigned i = 0; i < set->get_n_eram_locations(); ++i)
    {
        const PGMIO_ERAM_LOCATIONS& location = eram_locations[i];
        if (location.m_mem_type != PGMIO_PCF_LUTRAM)
            continue;
        PGMIO_ASSERT(m_frame_bits > 0);
        const std::uint64_t n_frames = mask_bits / m_frame_bits;
        const std::uint64_t rscnt26_bit_col = std::uint64_t(location.m_start_column) + m_rscnt26_col_offset;
        PGMIO_ASSERT(rscnt26_bit_col > 0);
        PGMIO_ASSERT(location.m_n_row > 0);
        // Keeps the subtraction below from going under zero.
        if (location.m_start_row >= m_frame_bits)
            continue;
        // Whole row blocks only: 80 frame bits, start row 4 and 20 rows per block give 3, and the
        // last 16 rows get no bit.
        const std::uint32_t n_rows = (m_frame_bits - location.m_start_row) / location.m_n_row;
        for (std::uint32_t r = 0; r < n_rows; ++r)
        {
            const std::uint64_t row = std::uint64_t(location.m_start_row) + std::uint64_t(r) * location.m_n_row;
            // The mask holds n_frames bits per row. A 100-byte mask with 80 frame bits has 10; row
            // 24, row offset 2 and column 4 give 26 * 10 + 4 = 264, bit 0 of byte 33.
            const std::uint64_t bit = (row + m_rscnt26_row_offset) * n_frames + rscnt26_bit_col;
            if (bit >= mask_bits)
                PGMIO_INTERNAL_ERROR("mlab_mode_bit < mask_bits");
            (*mask_array)[static_cast<std::size_t>(bit / 8)] |= static_cast<unsigned char>(1u << (bit % 8));
        }
    }
}
