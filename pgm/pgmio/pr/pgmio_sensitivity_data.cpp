// SEU sensitivity map data: region bitmaps, marking, grouping into bit tags, reports, debug
// images and test points.
#include "pgmio_sensitivity_data.h"

#include "pgmio_debug_print.h"
#include "pgmio_msg.h"
#include "pgmio_pof2_sys.h"
#include "pgmio_pr_mask.h"
#include "pgmio_sensitivity_check.h"
#include "pgmio_sensitivity_map.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include "cfg.h"
#include "dstr_translator_enums_auto.h"
#include "msg.h"
#include "suite_file_replace.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

namespace
{
// Region sets index m_region_groups as bit masks, so this limit keeps that table at no more than
// 2^16 = 65536 entries.
constexpr unsigned MAX_SENSITIVE_REGIONS = 16;
// Entry in badd_to_asd_frame for a frame that is to be skipped; mark_rect_bits marks no bits in
// it.
constexpr std::uint32_t NO_FRAME = 0xFFFFFFFFu;

// Bits set in each byte value (the library is built without a population-count instruction).
constexpr std::array<std::uint8_t, 256> BYTE_BITS = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned v = 0; v < 256; ++v)
        table[v] = std::uint8_t(std::popcount(v));
    return table;
}();
} // namespace

// ---------------------------------------------------------------------------
// Base
// ---------------------------------------------------------------------------

PGMIO_SENSITIVITY_MAP_DATA::~PGMIO_SENSITIVITY_MAP_DATA() = default;

// Only stores the size. The overrides in this file call it first and then check their masks.
bool PGMIO_SENSITIVITY_MAP_DATA::set_dimensions(int rows, int cols, bool)
{
    m_rows = rows;
    m_cols = cols;
    return true;
}

// Rounds up to whole bytes: 10 rows of 13 columns are 130 bits and take 17 bytes. The product is
// formed in 64 bits so that it cannot overflow.
std::uint64_t PGMIO_SENSITIVITY_MAP_DATA::cram_bytes() const
{
    return (std::uint64_t(unsigned(m_rows)) * unsigned(m_cols) + 7) / 8;
}

void PGMIO_SENSITIVITY_MAP_DATA::set_image(std::unique_ptr<unsigned char[]> bytes, unsigned num_bytes)
{
    m_bytes = std::move(bytes);
    m_num_bytes = num_bytes;
}

// Gives each region with a non-zero id a dense slot and an empty bitmap, and returns the number of
// slots. Ids 0, 3, 0, 7 give m_region_index {1, 3}. A result of 0 means either no such region or,
// after a message, too many. set_dimensions has to come first, because the bitmaps are sized by
// cram_bytes.
unsigned PGMIO_SENSITIVITY_MAP_DATA::init_regions(unsigned num_frame_addresses)
{
    const unsigned regions = get_num_regions();
    unsigned n = 0;
    for (unsigned r = 0; r < regions; ++r)
        if (get_region_id(r) != 0)
            ++n;
    if (n > MAX_SENSITIVE_REGIONS)
    {
        std::unique_ptr<MSG_E> message(msg_EPGMIO_ADV_SEU_DETECTION_SMH_LIMITED_SUPPORT(int(MAX_SENSITIVE_REGIONS)));
        message->post();
        return 0;
    }
    m_region_bits.assign(n, {});
    m_region_bit_counts.assign(n, 0);
    m_region_index.assign(n, 0);
    unsigned rid = 0;
    for (unsigned r = 0; r < regions; ++r)
    {
        if (get_region_id(r) == 0)
            continue;
        m_region_bits[rid].assign(cram_bytes(), 0);
        m_region_index[rid] = r;
        ++rid;
    }
    if (rid != n)
        PGMIO_INTERNAL_ERROR("rid == sensitive_regions");
    m_used_frames.assign(num_frame_addresses, false);
    // One entry for each set of slots, with bit i standing for slot i: 3 slots give 8 entries. The
    // value 0 means that the set has no group number yet.
    m_region_groups.assign(std::size_t(1) << n, 0);
    m_expand_regions = n;
    return n;
}

// Numbers the sets in the order they first turn up; a set that already has a number keeps it. The
// empty set is refused, so entry 0 stays 0 and an unmarked bit gets tag 0.
void PGMIO_SENSITIVITY_MAP_DATA::assign_group(unsigned region_set)
{
    if (region_set == 0)
        PGMIO_INTERNAL_ERROR("regions_mask");
    if (m_region_groups.at(region_set) == 0)
        m_region_groups[region_set] = m_next_group++;
}

bool PGMIO_SENSITIVITY_MAP_DATA::finish_groups()
{
    if (m_expand_regions == 0)
        PGMIO_INTERNAL_ERROR("regions_mask");
    const unsigned all = (1u << m_expand_regions) - 1;
    if (m_region_groups.at(all) == 0)
        m_region_groups[all] = m_next_group++;
    const unsigned groups = unsigned(m_next_group - 1);
    // The highest number in use decides the width, rounded up to a power of two: 5 groups need 3
    // bits and get 4. More than 255 groups need at least 9 bits, which become 16 and are refused.
    const unsigned bits = unsigned(std::bit_width(groups));
    m_bit_tag_size = std::bit_ceil(std::max(bits, 1u));
    if (m_bit_tag_size > 8)
    {
        std::unique_ptr<MSG_E> message(msg_EPGMIO_ADV_SEU_DETECTION_LIMITED_SUPPORT(255, int(get_num_regions())));
        message->post();
        return false;
    }
    return true;
}

// Reverse lookup: finds the set numbered tag and turns its slots into a mask of region ids, with
// id 1 at bit 0. If the set is slots 0 and 2 with ids 3 and 7, the result is 0x44. A tag that no
// set has gives 0.
unsigned PGMIO_SENSITIVITY_MAP_DATA::get_tag_regions(int tag) const
{
    if (m_region_groups.size() < 2)
        return 0;
    for (std::size_t s = 1; s < m_region_groups.size(); ++s)
    {
        if (m_region_groups[s] != tag)
            continue;
        unsigned regions = 0;
        for (unsigned i = 0; i < m_expand_regions; ++i)
            if ((s >> i) & 1u)
            {
                const unsigned id = std::uint8_t(const_cast<PGMIO_SENSITIVITY_MAP_DATA*>(this)->get_region_id(
                    m_region_index[i]));
                // Other ids have no place in a 32-bit mask, and shifting by 32 or more would be
                // undefined.
                if (id >= 1 && id <= 32)
                    regions |= 1u << (id - 1);
            }
        return regions;
    }
    return 0;
}

// Counts the bit, and notes its frame if asked, only when the bit was clear. Overlapping
// rectangles are thus counted once, and a frame in which nothing new was marked is not noted.
void PGMIO_SENSITIVITY_MAP_DATA::mark_bit(unsigned i, std::uint64_t bit, unsigned badd, bool note_used_frames)
{
    unsigned char& byte = m_region_bits[i][bit / 8];
    const unsigned char mask = static_cast<unsigned char>(1u << (bit % 8));
    if (byte & mask)
        return;
    byte |= mask;
    ++m_region_bit_counts[i];
    if (note_used_frames)
        m_used_frames.at(badd) = true;
}

// Does in steps of up to a byte what mark_bit does bit by bit, without noting frames. A run of 12
// from bit 5 takes 3 bits with mask 0xE0, then 8 with 0xFF, then 1 with 0x01. The caller must keep
// the run inside the bitmap.
void PGMIO_SENSITIVITY_MAP_DATA::mark_run(unsigned i, std::uint64_t first_bit, std::uint64_t count)
{
    unsigned char* bits = m_region_bits[i].data();
    std::uint64_t added = 0;
    std::uint64_t bit = first_bit;
    const std::uint64_t end = first_bit + count;
    while (bit < end)
    {
        const unsigned shift = unsigned(bit % 8);
        const std::uint64_t take = std::min<std::uint64_t>(8 - shift, end - bit);
        const unsigned mask = ((1u << take) - 1) << shift;
        unsigned char& byte = bits[bit / 8];
        added += BYTE_BITS[mask & ~unsigned(byte) & 0xFFu];
        byte = static_cast<unsigned char>(byte | mask);
        bit += take;
    }
    m_region_bit_counts[i] += added;
}

// Marks the rectangle, bounds included, in the bitmap of slot i. frames_are_rows says whether a
// frame address is a row or a column, and so which index badd_to_asd_frame is read with. The
// rectangle must lie inside the CRAM.
void PGMIO_SENSITIVITY_MAP_DATA::mark_rect_bits(unsigned i, const PGMIO_SENSITIVITY_RECT& rect,
                                                const std::vector<unsigned>& badd_to_asd_frame, bool note_used_frames,
                                                bool frames_are_rows)
{
    if (m_expand_regions == 0)
        PGMIO_INTERNAL_ERROR("m_expand_regions");
    // One skipped column is enough to rule out whole runs. Skipped rows need no such scan, because
    // the row loop passes over them.
    bool column_skipped = false;
    for (int col = rect.m_start_col; col <= rect.m_end_col && !frames_are_rows && !column_skipped; ++col)
        column_skipped = badd_to_asd_frame[std::size_t(col)] == NO_FRAME;
    const unsigned width = unsigned(rect.m_end_col - rect.m_start_col + 1);
    for (int row = rect.m_start_row; row <= rect.m_end_row; ++row)
    {
        if (frames_are_rows && badd_to_asd_frame[std::size_t(row)] == NO_FRAME)
            continue;
        const std::uint64_t base = std::uint64_t(row) * unsigned(m_cols);
        // A row of a rectangle is a run of consecutive bits: marked whole unless a column of it
        // is a skipped frame or the frames that receive new bits are noted.
        if (!column_skipped && !note_used_frames)
        {
            mark_run(i, base + unsigned(rect.m_start_col), width);
            continue;
        }
        for (int col = rect.m_start_col; col <= rect.m_end_col; ++col)
        {
            const unsigned badd = frames_are_rows ? unsigned(row) : unsigned(col);
            if (badd_to_asd_frame[badd] == NO_FRAME)
                continue;
            mark_bit(i, base + unsigned(col), badd, note_used_frames);
        }
    }
}

// Collects bit i of the set from the bitmap of slot i and looks the set up. A bit marked in slots
// 0 and 2 gives set 5 and the number stored in m_region_groups[5]; a bit marked nowhere gives set
// 0.
unsigned PGMIO_SENSITIVITY_MAP_DATA::tag_of_bit(std::uint64_t bit) const
{
    if (m_expand_regions == 0)
        PGMIO_INTERNAL_ERROR("m_expand_regions");
    unsigned set = 0;
    const std::size_t byte = bit / 8;
    const unsigned shift = unsigned(bit % 8);
    const std::vector<unsigned char>* maps = m_region_bits.data();
    for (unsigned i = 0; i < m_expand_regions; ++i)
        set |= unsigned((maps[i].data()[byte] >> shift) & 1u) << i;
    return unsigned(m_region_groups[set]);
}

bool PGMIO_SENSITIVITY_MAP_DATA::rect_touches(const unsigned char* use_map, const PGMIO_SENSITIVITY_RECT& rect) const
{
    for (int row = rect.m_start_row; row <= rect.m_end_row; ++row)
    {
        const std::uint64_t base = std::uint64_t(row) * unsigned(m_cols);
        for (int col = rect.m_start_col; col <= rect.m_end_col; ++col)
        {
            const std::uint64_t bit = base + unsigned(col);
            if ((use_map[bit / 8] >> (bit % 8)) & 1u)
                return true;
        }
    }
    return false;
}

// Bits shared by regions count once, because the bitmaps are ORed before counting: 0x0F and 0x3C
// give 0x3F, so 6 bits and not 8. With one slot its running count is already the answer.
std::uint64_t PGMIO_SENSITIVITY_MAP_DATA::count_sensitive_bits() const
{
    if (m_expand_regions == 1)
        return m_region_bit_counts[0];
    std::uint64_t count = 0;
    const std::uint64_t bytes = cram_bytes();
    for (std::uint64_t b = 0; b < bytes; ++b)
    {
        unsigned char any = 0;
        for (unsigned i = 0; i < m_expand_regions; ++i)
            any |= m_region_bits[i][b];
        count += BYTE_BITS[any];
    }
    return count;
}

void PGMIO_SENSITIVITY_MAP_DATA::report_sensitivity(unsigned cram_bits) const
{
    const std::uint64_t sensitive = count_sensitive_bits();
    // Whole percent, rounded down: 1999 of 100000 bits give 1. The product is formed in 64 bits,
    // and a size of 0 gives 0 instead of a division by zero.
    const auto percent = [cram_bits](std::uint64_t bits) {
        return cram_bits == 0 ? 0 : int(bits * 100 / cram_bits);
    };
    auto* self = const_cast<PGMIO_SENSITIVITY_MAP_DATA*>(this);
    if (m_expand_regions < 2)
    {
        pgmio_debug_print("ASD: The design has %d sensitive bits out of %d device CRAM bits", int(sensitive),
                          int(cram_bits));
        std::unique_ptr<MSG_POST> message(msg_IPGMIO_ADV_SEU_DETECTION_SENSITIVITY_PERCENT(percent(sensitive)));
        message->post();
        return;
    }
    pgmio_debug_print("ASD: The design has %d sensitive bits out of %d device CRAM bits, with some bits shared "
                      "across the %d ASD regions:",
                      int(sensitive), int(cram_bits), int(m_expand_regions));
    std::unique_ptr<MSG_POST> parent(
        msg_IPGMIO_ADV_SEU_DETECTION_SENSITIVITY_PERCENT_TOTAL(percent(sensitive), int(m_expand_regions)));
    // The percentages of the regions may add up to more than the total above them, since a shared
    // bit counts for each of its regions.
    for (unsigned i = 0; i < m_expand_regions; ++i)
    {
        const int id = self->get_region_id(m_region_index[i]);
        pgmio_debug_print("ASD:    %d bits are sensitive for ASD region %d", int(m_region_bit_counts[i]), id);
        parent->add_msg(msg_IPGMIO_ADV_SEU_DETECTION_REGION_SENSITIVITY_PERCENT(percent(m_region_bit_counts[i]), id));
    }
    parent->post();
}

// Writes two sets of images: the use maps the regions came with, then the bitmaps marked here,
// each named by region id. The first failed write ends it with false; for the family tested first
// nothing is written and the result is still true.
bool PGMIO_SENSITIVITY_MAP_DATA::dump_images(const ZUR_UROICE* device, bool only_with_id)
{
    if (device != nullptr && device->get_family_type() == DEV_FAMILY_JOSTLEMAR)
    {
        pgmio_debug_print("Dumping sensitivity data is not supported yet for NPCF devices");
        return true;
    }
    const std::uint64_t bits = std::uint64_t(unsigned(m_rows)) * unsigned(m_cols);
    const unsigned regions = get_num_regions();
    char name[64];
    for (unsigned r = 0; r < regions; ++r)
    {
        const int id = get_region_id(r);
        if (only_with_id && id == 0)
            continue;
        std::snprintf(name, sizeof name, "asd_use_map.%d.img", id);
        if (!pgmio_sensitivity_write_img(get_region_use_map(r), bits, device, name))
            return false;
    }
    for (unsigned i = 0; i < m_expand_regions; ++i)
    {
        std::snprintf(name, sizeof name, "asd_sensistivity_map.%d.img", get_region_id(m_region_index[i]));
        if (!pgmio_sensitivity_write_img(m_region_bits[i].data(), bits, device, name))
            return false;
    }
    return true;
}

// Writes sample points, one per line: for each region up to the configured number of CRAM bits
// that this region alone uses. Does nothing when the setting is empty. No result is returned; a
// failed write drops the file.
void PGMIO_SENSITIVITY_MAP_DATA::write_test_points(bool horizontal)
{
    const std::string value = cfg_get_value("pgmio_asd_generate_test_data");
    if (value.empty())
        return;
    const long points_per_region = std::strtol(value.c_str(), nullptr, 10);
    const std::uint64_t total = std::uint64_t(unsigned(m_rows)) * unsigned(m_cols);
    SUITE_FILE_REPLACE out("asd_check_points.txt");
    if (!out.open())
        return;
    // Written as it grows, so that any number of points needs no more than a chunk of memory;
    // a failed write ends the file unwritten.
    std::string text;
    const auto flush = [&out, &text]() {
        const bool ok = out.write(text.data(), text.size());
        text.clear();
        return ok;
    };
    // Uniform over [0, total): a fixed seed gives the same points on every run.
    std::mt19937_64 generator(0x5EED);
    const unsigned regions = get_num_regions();
    for (unsigned r = 0; r < regions && points_per_region > 0 && total > 0; ++r)
    {
        const unsigned char* use = get_region_use_map(r);
        bool any = false;
        // The search below needs a set bit to stop at, so a region with an empty use map is passed
        // over.
        for (std::uint64_t b = 0; b < (total + 7) / 8 && !any; ++b)
            any = use[b] != 0;
        if (!any)
            continue;
        std::uniform_int_distribution<std::uint64_t> draw(0, total - 1);
        long points = 0;
        int attempts = 0;
        // The 100 rejected draws are shared by all points of the region, so a region that overlaps
        // others heavily ends with fewer points and not in an endless loop.
        while (points < points_per_region && attempts < 100)
        {
            // The first used bit at or after the draw, wrapping around to the start.
            std::uint64_t h = draw(generator);
            const std::uint64_t start = h;
            while (!((use[h / 8] >> (h % 8)) & 1u))
            {
                h = h + 1 == total ? 0 : h + 1;
                PGMIO_ASSERT(h != start);
            }
            int users = 0;
            for (unsigned other = 0; other < regions; ++other)
            {
                const unsigned char* map = get_region_use_map(other);
                users += (map[h / 8] >> (h % 8)) & 1u;
            }
            if (users >= 2)
            {
                ++attempts;
                continue;
            }
            const std::uint64_t col = h % unsigned(m_cols);
            const std::uint64_t row = h / unsigned(m_cols);
            char line[96];
            // The frame address comes first, a row if horizontal and a column if not. With 100
            // columns, bit 250 lies in row 2, column 50 and is written as (2,50) or (50,2).
            std::snprintf(line, sizeof line, "(%llu,%llu) %d\n",
                          static_cast<unsigned long long>(horizontal ? row : col),
                          static_cast<unsigned long long>(horizontal ? col : row), get_region_id(r));
            text += line;
            ++points;
            if (text.size() >= 65536 && !flush())
            {
                out.abandon();
                return;
            }
        }
    }
    if (!flush() || !out.commit())
        out.abandon();
}

// ---------------------------------------------------------------------------
// Masks of an SRAM object file
// ---------------------------------------------------------------------------

PGMIO_SENSITIVITY_MAP_DATA_PCF::PGMIO_SENSITIVITY_MAP_DATA_PCF(PGMIO_ASD_DATA* asd_data) : m_asd_data(asd_data)
{
    // The object takes over asd_data and deletes it in its destructor.
    PGMIO_ASSERT(asd_data != nullptr);
}

PGMIO_SENSITIVITY_MAP_DATA_PCF::~PGMIO_SENSITIVITY_MAP_DATA_PCF()
{
    delete m_asd_data;
}

// The caller owns the returned copy, which is never null.
std::vector<unsigned char>* PGMIO_SENSITIVITY_MAP_DATA_PCF::copy_region_mask(unsigned region)
{
    // A region the data does not have has no bytes.
    const std::vector<unsigned char>* mask =
        region < m_asd_data->size() && (*m_asd_data)[region] != nullptr ? (*m_asd_data)[region]->get_mask_ptr()
                                                                         : nullptr;
    return mask == nullptr ? new std::vector<unsigned char>() : new std::vector<unsigned char>(*mask);
}

// Accepts only frames that are columns, and masks of at least cram_bytes; longer masks pass.
// get_region_use_map relies on this check, as it reads the mask pointer without testing it.
bool PGMIO_SENSITIVITY_MAP_DATA_PCF::set_dimensions(int rows, int cols, bool horizontal)
{
    PGMIO_SENSITIVITY_MAP_DATA::set_dimensions(rows, cols, horizontal);
    // The masks of an SRAM object file address frames as CRAM columns.
    for (const PGMIO_ASD_MASK* mask : *m_asd_data)
    {
        const std::vector<unsigned char>* bytes = mask->get_mask_ptr();
        if (horizontal || bytes == nullptr || bytes->size() < cram_bytes())
        {
            std::unique_ptr<MSG_E> message(msg_EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE("SOF"));
            message->post();
            return false;
        }
    }
    return true;
}

// Frames are columns here, so badd is the column and bdata the row: with 100 columns, bdata 2 and
// badd 50 give bit 250.
unsigned PGMIO_SENSITIVITY_MAP_DATA_PCF::get_bit_tag(unsigned bdata, unsigned badd)
{
    return tag_of_bit(badd + std::uint64_t(bdata) * unsigned(m_cols));
}

bool PGMIO_SENSITIVITY_MAP_DATA_PCF::rect_touches_region(unsigned i, const PGMIO_SENSITIVITY_RECT& rect)
{
    if (m_expand_regions == 0)
        PGMIO_INTERNAL_ERROR("m_expand_regions");
    return rect_touches(get_region_use_map(m_region_index[i]), rect);
}

void PGMIO_SENSITIVITY_MAP_DATA_PCF::mark_rect(unsigned i, const PGMIO_SENSITIVITY_RECT& rect,
                                               const std::vector<unsigned>& badd_to_asd_frame, bool note_used_frames)
{
    mark_rect_bits(i, rect, badd_to_asd_frame, note_used_frames, false);
}

unsigned PGMIO_SENSITIVITY_MAP_DATA_PCF::get_num_regions()
{
    return unsigned(m_asd_data->size());
}

const unsigned char* PGMIO_SENSITIVITY_MAP_DATA_PCF::get_region_use_map(unsigned region)
{
    return m_asd_data->at(region)->get_mask_ptr()->data();
}

int PGMIO_SENSITIVITY_MAP_DATA_PCF::get_region_id(unsigned region)
{
    return m_asd_data->at(region)->get_region_id();
}

// ---------------------------------------------------------------------------
// Masks of a second-generation packet file
// ---------------------------------------------------------------------------

PGMIO_SENSITIVITY_MAP_DATA_NPCF::PGMIO_SENSITIVITY_MAP_DATA_NPCF(PGMIO_IPOF2_SENSITIVITY_DATA* data)
    : m_sensitivity_data(data)
{
    PGMIO_ASSERT(data != nullptr);
}

std::vector<unsigned char>* PGMIO_SENSITIVITY_MAP_DATA_NPCF::copy_region_mask(unsigned)
{
    PGMIO_INTERNAL_ERROR("Should not reach here");
}

// m_badd_row is set at the end of a set_dimensions call that succeeded, which the methods testing
// it here rely on for their row-wise addressing.
void PGMIO_SENSITIVITY_MAP_DATA_NPCF::require_rows() const
{
    if (!m_badd_row)
        PGMIO_INTERNAL_ERROR("PGMIO_SENSITIVITY_MAP_DATA_NPCF supports only devices with horizontal Address Register "
                             "for now");
}

// Stricter than the SRAM object file version: frames must be rows, and each mask must have exactly
// this many rows and columns, not just enough bytes.
bool PGMIO_SENSITIVITY_MAP_DATA_NPCF::set_dimensions(int rows, int cols, bool horizontal)
{
    PGMIO_SENSITIVITY_MAP_DATA::set_dimensions(rows, cols, horizontal);
    // Every mask is read by the walk, so every description must fit the definition.
    bool fits = horizontal;
    for (unsigned m = 0; m < m_sensitivity_data->get_num_masks() && fits; ++m)
    {
        const PGMIO_IPOF2_BITSREF& desc = m_sensitivity_data->get_mask(m, PGMIO_IPOF2_BITSDESC::CRAM);
        fits = desc.has_2D() && desc.get_num_add_bits() == unsigned(rows) && desc.get_num_data_bits() == unsigned(cols) &&
               desc.get_data() != nullptr;
    }
    if (!fits)
    {
        std::unique_ptr<MSG_E> message(msg_EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE("POF"));
        message->post();
        return false;
    }
    m_badd_row = horizontal;
    return true;
}

// The mirror image of the column case: badd is the row and bdata the column, so badd 2 and bdata
// 50 with 100 columns give bit 250.
unsigned PGMIO_SENSITIVITY_MAP_DATA_NPCF::get_bit_tag(unsigned bdata, unsigned badd)
{
    require_rows();
    return tag_of_bit(bdata + std::uint64_t(badd) * unsigned(m_cols));
}

bool PGMIO_SENSITIVITY_MAP_DATA_NPCF::rect_touches_region(unsigned i, const PGMIO_SENSITIVITY_RECT& rect)
{
    if (m_expand_regions == 0)
        PGMIO_INTERNAL_ERROR("m_expand_regions");
    require_rows();
    return rect_touches(get_region_use_map(m_region_index[i]), rect);
}

void PGMIO_SENSITIVITY_MAP_DATA_NPCF::mark_rect(unsigned i, const PGMIO_SENSITIVITY_RECT& rect,
                                                const std::vector<unsigned>& badd_to_asd_frame, bool note_used_frames)
{
    require_rows();
    mark_rect_bits(i, rect, badd_to_asd_frame, note_used_frames, true);
}

unsigned PGMIO_SENSITIVITY_MAP_DATA_NPCF::get_num_regions()
{
    return m_sensitivity_data->get_num_masks();
}

const unsigned char* PGMIO_SENSITIVITY_MAP_DATA_NPCF::get_region_use_map(unsigned region)
{
    return m_sensitivity_data->get_mask(region, PGMIO_IPOF2_BITSDESC::CRAM).get_data();
}

int PGMIO_SENSITIVITY_MAP_DATA_NPCF::get_region_id(unsigned region)
{
    return int(m_sensitivity_data->get_mask_value(region));
}

PGMIO_SENSITIVITY_MAP_DATA* pgmio_create_npcf_sensitivity_map_data(PGMIO_IPOF2_SENSITIVITY_DATA* data)
{
    return new PGMIO_SENSITIVITY_MAP_DATA_NPCF(data);
}

// The ASD data built here is deleted by the map data; the caller has only the returned object to
// free.
PGMIO_SENSITIVITY_MAP_DATA* pgmio_create_pcf_sensitivity_map_data(const std::vector<unsigned char>& bytes)
{
    return new PGMIO_SENSITIVITY_MAP_DATA_PCF(new PGMIO_ASD_DATA(bytes));
}

// Ownership of asd_data passes to the returned object, so the caller must not delete it.
PGMIO_SENSITIVITY_MAP_DATA* pgmio_create_pcf_sensitivity_map_data_for_asd(PGMIO_ASD_DATA* asd_data)
{
    return new PGMIO_SENSITIVITY_MAP_DATA_PCF(asd_data);
}

PGMIO_ASD_DATA* PGMIO_ASD_DATA::create_instance_if_needed(std::vector<unsigned char>* bytes)
{
    return bytes == nullptr ? nullptr : new PGMIO_ASD_DATA(*bytes);
}
