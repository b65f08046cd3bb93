// SEU sensitivity map image writers (layouts 0x00, 0x12, 0x16) and the layout choice.
#include "pgmio_sensitivity_scribe.h"

#include "pgmio_debug_print.h"
#include "pgmio_msg.h"
#include "pgmio_sensitivity_check.h"
#include "pgmio_sensitivity_data.h"
#include "pgmio_sensitivity_map.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include "cfg.h"
#include "dev_part_manager.h"
#include "dstr_translator_enums_auto.h"
#include "msg.h"

#include <cstring>
#include <memory>

namespace
{
// Packs marked sensitivity data into a binary image of header, frame table, offset maps and tag
// data, followed in the tagged layouts by a map from tags to regions. The definition picks a
// writer by device family and calls generate, which computes the section lengths, allocates the
// image, fills the sections and writes the header last. The derived writers replace the steps that
// differ, such as entry size, magic and tag map. A frame entry names an offset map, which gives
// each frame bit its slot, and a data block, which holds the tags by slot. Frames can share both.
constexpr std::uint32_t SENSITIVITY_SCRIBE_NO_FRAME = 0xFFFFFFFFu;

// 5 becomes 8 and 8 stays 8. Zero stays zero, which lets the checks for empty sections run on the
// rounded lengths.
std::uint64_t round_up4(std::uint64_t n)
{
    return (n + 3) & ~std::uint64_t(3);
}

// Stores the low bytes first whatever the byte order of the host; higher bytes of the value are
// dropped. 0x1234 in two bytes becomes 34 12. The caller checks the range where it matters.
void put_le(unsigned char* p, std::uint64_t value, unsigned bytes)
{
    for (unsigned i = 0; i < bytes; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}
} // namespace

// The range test comes first so that the trait lookup is not asked about an out-of-range family.
bool pgmio_sensitivity_family_reads_tags(DEV_FAMILY_ENUM family)
{
    return family > DEV_FAMILY_INVALID && family < DEV_FAMILY_MAX &&
           DEV_FAMILY_MANAGER::test_trait_of(family, DEV_FAMILY_TRAIT_HAS_ERROR_DETECTION_SUPPORT);
}

// ---------------------------------------------------------------------------
// Layout choice
// ---------------------------------------------------------------------------

bool PGMIO_SENSITIVITY_DEFINITION::compress_asd_data(PGMIO_SENSITIVITY_MAP_DATA* data, unsigned long sensitivity_id)
{
    // A definition without a device falls to the invalid family and so to the base layout.
    const DEV_FAMILY_ENUM family = m_device == nullptr ? DEV_FAMILY_INVALID : m_device->get_family_type();
    std::unique_ptr<PGMIO_SENSITIVITY_SCRIBE> scribe;
    // Forcing the base layout takes effect only with one-bit tags, because its header has no field
    // for the tag size and the layout has no tag map.
    if (!pgmio_sensitivity_family_reads_tags(family) ||
        (cfg_is_on("pgmio_asd_force_smh_rev1", false) && data->get_bit_tag_size() == 1))
        scribe = std::make_unique<PGMIO_SENSITIVITY_SCRIBE>(data, this);
    else
        scribe.reset(create_sensitivity_scribe(data, sensitivity_id));
    return scribe->generate();
}

// Called from compress_asd_data when the family reads tags. The caller takes ownership of the
// writer.
PGMIO_SENSITIVITY_SCRIBE* PGMIO_SENSITIVITY_DEFINITION_PCF::create_sensitivity_scribe(PGMIO_SENSITIVITY_MAP_DATA* data,
                                                                                     unsigned long sensitivity_id)
{
    return new PGMIO_SENSITIVITY_SCRIBE_1(data, this, sensitivity_id);
}

PGMIO_SENSITIVITY_SCRIBE* PGMIO_SENSITIVITY_DEFINITION_NPCF::create_sensitivity_scribe(
    PGMIO_SENSITIVITY_MAP_DATA* data, unsigned long sensitivity_id)
{
    return new PGMIO_SENSITIVITY_SCRIBE_2(data, this, sensitivity_id);
}

// ---------------------------------------------------------------------------
// Base layout
// ---------------------------------------------------------------------------

PGMIO_SENSITIVITY_SCRIBE::PGMIO_SENSITIVITY_SCRIBE(PGMIO_SENSITIVITY_MAP_DATA* data, PGMIO_SENSITIVITY_DEFINITION* def)
    : m_def(def), m_data(data)
{
    if (m_def == nullptr)
        PGMIO_INTERNAL_ERROR("m_def");
    // The widths are cached because the writers loop over them; the definition must stay unchanged
    // and alive while the writer is in use.
    m_bdata_width = m_def->get_bdata_width();
    m_badd_width = m_def->get_badd_width();
}

PGMIO_SENSITIVITY_SCRIBE::~PGMIO_SENSITIVITY_SCRIBE() = default;

// Stored low byte first, the value ends with the layout number in its fourth byte, 0x00 here. The
// other three bytes are the same in the derived layouts.
std::uint32_t PGMIO_SENSITIVITY_SCRIBE::get_magic() const
{
    return 0x00445341u;
}

unsigned PGMIO_SENSITIVITY_SCRIBE::get_header_len() const
{
    // Five fields of four bytes, as set in write_header.
    return 20;
}

void PGMIO_SENSITIVITY_SCRIBE::compute_lengths()
{
    compute_base_lengths(4);
    trace_lengths();
}

// Needs m_bit_tag_size to be final, since it scales the data section. A length of zero means an
// empty definition table and is an internal error, because the sections are located by adding
// these lengths up.
void PGMIO_SENSITIVITY_SCRIBE::compute_base_lengths(unsigned entry_bytes)
{
    m_header_len = get_header_len();
    if (m_header_len == 0)
        PGMIO_INTERNAL_ERROR("m_header_len");
    // Seven frames with 6-byte entries take 42 bytes, padded to 44, so that the next section
    // starts on a multiple of four from the header.
    m_frame_info_len = round_up4(std::uint64_t(m_def->m_frames) * entry_bytes);
    if (m_frame_info_len == 0)
        PGMIO_INTERNAL_ERROR("m_frame_info_len");
    m_single_offset_map_len = std::uint64_t(m_def->m_frame_bits) * 2;
    // Only the group of maps is padded, not the single map. With 101 frame bits a map takes 202
    // bytes, so three take 606 and the section 608.
    m_offset_maps_len = round_up4(m_def->m_offset_map.size() * m_single_offset_map_len);
    if (m_offset_maps_len == 0)
        PGMIO_INTERNAL_ERROR("m_offset_maps_len");
    // The definition counts one bit per slot; tags of 4 bits therefore turn 100 bytes into 400.
    m_sensitivity_data_len = round_up4(std::uint64_t(m_def->m_sensitivity_data_bytes) * m_bit_tag_size);
    if (m_sensitivity_data_len == 0)
        PGMIO_INTERNAL_ERROR("m_sensitivity_data_len");
}

void PGMIO_SENSITIVITY_SCRIBE::trace_lengths() const
{
    pgmio_debug_print("ASD: header_len = %d, frame_info_len = %d, single_offset_map_len = %d, offset_maps_len = %d, "
                      "sensitivity_data_len = %d ",
                      int(m_header_len), int(m_frame_info_len), int(m_single_offset_map_len), int(m_offset_maps_len),
                      int(m_sensitivity_data_len));
}

std::uint64_t PGMIO_SENSITIVITY_SCRIBE::base_total_len() const
{
    return m_header_len + m_frame_info_len + m_offset_maps_len + m_sensitivity_data_len;
}

std::uint64_t PGMIO_SENSITIVITY_SCRIBE::get_total_len() const
{
    return base_total_len();
}

// Stores the position of each section counted from the start of the image. With a 20-byte header
// and 40 bytes of frame table, the offset maps are at 60.
bool PGMIO_SENSITIVITY_SCRIBE::write_header(unsigned char* image)
{
    put_le(image + 0, get_magic(), 4);
    put_le(image + 4, m_header_len, 4);
    put_le(image + 8, m_header_len + m_frame_info_len, 4);
    put_le(image + 12, m_header_len + m_frame_info_len + m_offset_maps_len, 4);
    put_le(image + 16, m_single_offset_map_len, 4);
    return true;
}

// An entry is one byte of map number followed by a three-byte position in the data section. The
// offset arrives in units for one-bit tags and is scaled here: offset 100 with 4-bit tags is
// stored as 400, bytes 90 01 00.
bool PGMIO_SENSITIVITY_SCRIBE::write_frame_info(unsigned char* table, unsigned frame, unsigned offset_map,
                                                std::uint64_t offset)
{
    if (!(offset_map < 0xFF))
        PGMIO_INTERNAL_ERROR("offset_map < 0xFF");
    const std::uint64_t value = offset * m_bit_tag_size;
    // The position must fit three bytes. How large it gets depends on the design's tag size, so
    // this is reported as a message, and false stops the generation.
    if (value > 0xFFFFFF)
    {
        std::unique_ptr<MSG_E> message(msg_EPGMIO_ADV_SEU_DETECTION_LIMITED_SUPPORT(15, int(m_data->get_num_regions())));
        message->post();
        return false;
    }
    unsigned char* entry = table + std::uint64_t(frame) * 4;
    entry[0] = static_cast<unsigned char>(offset_map);
    put_le(entry + 1, value, 3);
    return true;
}

// The base layout ends after the data, so there is nothing to write.
bool PGMIO_SENSITIVITY_SCRIBE::write_tag_map(unsigned char*)
{
    return true;
}

// Returns false when a section cannot be written. By then the data object already holds the partly
// filled image, so callers must go by the result and not by the presence of bytes.
bool PGMIO_SENSITIVITY_SCRIBE::generate()
{
    compute_lengths();
    std::uint64_t total = get_total_len();
    // Positions in the header are four bytes wide, which limits the whole image.
    PGMIO_ASSERT(total <= 0xFFFFFFFFu);
    // The array starts zeroed. fill_frame_data relies on that because it only sets bits, and
    // padding and unused table entries keep the zeros.
    auto owned = std::make_unique<unsigned char[]>(total);
    unsigned char* image = owned.get();
    // Ownership moves to the data object here, while the raw pointer taken above is used to fill
    // the image in place.
    m_data->set_image(std::move(owned), unsigned(total));
    {
        std::unique_ptr<MSG_POST> message(msg_IPGMIO_ADV_SEU_DETECTION_DATA_SIZE(int(total)));
        message->post();
    }
    unsigned char* table = image + m_header_len;
    unsigned char* maps = table + m_frame_info_len;
    unsigned char* data = maps + m_offset_maps_len;
    bool ok;
    if (cfg_is_on("pgmio_asd_compress_smh_data", false))
    {
        ok = write_frames_compressed(table, data);
        // The compressed writer has shortened m_sensitivity_data_len, so the total is computed
        // again and the byte count lowered. The buffer keeps its original size.
        total = get_total_len();
        m_data->set_num_bytes(unsigned(total));
        std::unique_ptr<MSG_POST> message(msg_IPGMIO_ADV_SEU_DETECTION_COMPRESSED_DATA_SIZE(int(total)));
        message->post();
    }
    else
        ok = write_frames(table, data);
    if (ok)
        ok = write_offset_maps(maps);
    if (!ok)
        return false;
    // Both calls come last because they depend on the final data length: the tag map follows
    // directly after the data, and the tagged header records where it begins.
    return write_tag_map(data + m_sensitivity_data_len) && write_header(image);
}

// Gives each frame address the offset of its data block and returns the number of distinct blocks.
// Offsets are bytes for one-bit tags, to be multiplied by the tag size. Blocks of 13 and 20
// entries take 2 and 3 bytes, so they start at 0 and 2 and the next one at 5.
unsigned PGMIO_SENSITIVITY_SCRIBE::assign_data_offsets()
{
    m_data_offsets.assign(m_badd_width, 0);
    std::vector<std::uint64_t> seen;
    std::uint64_t end = 0;
    unsigned count = 0;
    for (unsigned badd = 0; badd < m_badd_width; ++badd)
    {
        if (m_def->m_badd_to_asd_frame[badd] == SENSITIVITY_SCRIBE_NO_FRAME)
            continue;
        const std::int32_t d = m_def->m_badd_to_data_offset[badd];
        // New data numbers must appear in increasing order without gaps; otherwise seen would be
        // read past its end.
        if (!(d >= 0 && unsigned(d) <= count))
            PGMIO_INTERNAL_ERROR("sensitivity_data_num <= max_sensitivity_data_num_seen");
        if (unsigned(d) == count)
        {
            const std::int32_t map = m_def->m_badd_to_offset_map[badd];
            if (map == -1)
                PGMIO_INTERNAL_ERROR("offset_map_num != -1");
            m_data_offsets[badd] = end;
            seen.push_back(end);
            end += (std::uint64_t(m_def->m_offset_map_entries.at(std::size_t(map))) + 7) / 8;
            ++count;
        }
        else
            m_data_offsets[badd] = seen[std::size_t(d)];
    }
    return count;
}

// Sets the tags of one frame address in its data block, which must be zeroed beforehand. Positions
// that share a slot are merged by OR, so tags 1 and 2 in one slot read back as 3.
void PGMIO_SENSITIVITY_SCRIBE::fill_frame_data(unsigned char* block, unsigned badd, unsigned offset_map)
{
    const std::vector<std::int32_t>& map = m_def->m_offset_map.at(offset_map);
    const unsigned tag_mask = (1u << m_bit_tag_size) - 1;
    for (unsigned b = 0; b < m_bdata_width; ++b)
    {
        const std::uint32_t boffset = m_def->m_bdata_to_boffset[b];
        if (boffset == SENSITIVITY_SCRIBE_NO_FRAME)
            continue;
        const unsigned tag = m_data->get_bit_tag(b, badd);
        if (tag == 0)
            continue;
        // With 2-bit tags, slot 3 starts at bit 6 and fills the top of byte 0. Only one byte is
        // touched per tag, so tags have to fit within a byte, as they do for sizes 1, 2, 4 and 8.
        const std::uint64_t p = std::uint64_t(unsigned(map[boffset])) * m_bit_tag_size;
        block[p / 8] |= static_cast<unsigned char>((tag & tag_mask) << (p % 8));
    }
}

void PGMIO_SENSITIVITY_SCRIBE::write_skipped_frame(unsigned char* table, unsigned badd)
{
    // Without skipped frames get_frame_for_skipped_badd returns 0xFFFFFFFF, which would point far
    // outside the table.
    if (m_def->m_num_skip_frames != 0)
        std::memset(table + 4 * std::uint64_t(m_def->get_frame_for_skipped_badd(badd)), 0xFF, 4);
}

// Writes an entry for each frame address but fills a shared data block once, from the first
// address that refers to it. Stops at the first entry whose position does not fit.
bool PGMIO_SENSITIVITY_SCRIBE::write_frames(unsigned char* table, unsigned char* data)
{
    const unsigned blocks = assign_data_offsets();
    std::vector<bool> written(blocks, false);
    for (unsigned badd = 0; badd < m_badd_width; ++badd)
    {
        const std::uint32_t frame = m_def->m_badd_to_asd_frame[badd];
        if (frame == SENSITIVITY_SCRIBE_NO_FRAME)
        {
            write_skipped_frame(table, badd);
            continue;
        }
        const unsigned map = unsigned(m_def->m_badd_to_offset_map[badd]);
        if (!write_frame_info(table, frame, map, m_data_offsets[badd]))
            return false;
        const unsigned d = unsigned(m_def->m_badd_to_data_offset[badd]);
        if (!written[d])
        {
            fill_frame_data(data + m_data_offsets[badd] * m_bit_tag_size, badd, map);
            written[d] = true;
        }
    }
    return true;
}

// Drops data blocks that repeat an earlier one. It numbers blocks as assign_data_offsets does, but
// end advances only when a block is kept, so the result cannot outgrow the space reserved for the
// uncompressed form.
bool PGMIO_SENSITIVITY_SCRIBE::write_frames_compressed(unsigned char* table, unsigned char* data)
{
    std::vector<std::vector<std::uint64_t>> written_by_map(m_def->m_offset_map.size());
    std::vector<std::uint64_t> seen;
    std::uint64_t end = 0;
    unsigned count = 0;
    bool ok = true;
    std::vector<unsigned char> scratch;
    for (unsigned badd = 0; badd < m_badd_width && ok; ++badd)
    {
        const std::uint32_t frame = m_def->m_badd_to_asd_frame[badd];
        if (frame == SENSITIVITY_SCRIBE_NO_FRAME)
        {
            write_skipped_frame(table, badd);
            continue;
        }
        const std::int32_t d = m_def->m_badd_to_data_offset[badd];
        if (!(d >= 0 && unsigned(d) <= count))
            PGMIO_INTERNAL_ERROR("sensitivity_data_num <= max_sensitivity_data_num_seen");
        const std::int32_t map = m_def->m_badd_to_offset_map[badd];
        if (map == -1)
            PGMIO_INTERNAL_ERROR("offset_map_num != -1");
        std::uint64_t offset;
        if (unsigned(d) == count)
        {
            const std::uint64_t size =
                std::uint64_t(m_bit_tag_size) * ((std::uint64_t(m_def->m_offset_map_entries[std::size_t(map)]) + 7) / 8);
            // A used frame is written straight to a block of its own and is not entered in
            // written_by_map, so later unused frames are not matched against it.
            if (m_data->is_frame_used(badd))
            {
                fill_frame_data(data + end * m_bit_tag_size, badd, unsigned(map));
                offset = end;
                end += size / m_bit_tag_size;
            }
            else
            {
                // Building the block aside keeps the image clean: a duplicate leaves nothing
                // behind after end.
                scratch.assign(size, 0);
                fill_frame_data(scratch.data(), badd, unsigned(map));
                bool shared = false;
                // Comparing within one offset map guarantees equal sizes and the same meaning of
                // the slots. The loop need not stop at a match, because blocks in the list differ
                // from one another and at most one can be equal.
                for (std::uint64_t previous : written_by_map[std::size_t(map)])
                    if (std::memcmp(data + previous * m_bit_tag_size, scratch.data(), size) == 0)
                    {
                        offset = previous;
                        shared = true;
                    }
                if (!shared)
                {
                    std::memcpy(data + end * m_bit_tag_size, scratch.data(), size);
                    written_by_map[std::size_t(map)].push_back(end);
                    offset = end;
                    end += size / m_bit_tag_size;
                }
            }
            // Remembers the final offset by data number, so later addresses with the same number
            // find the block whether it was kept or replaced by an earlier one.
            seen.push_back(offset);
            ++count;
        }
        else
            offset = seen[std::size_t(d)];
        ok = write_frame_info(table, frame, unsigned(map), offset);
    }
    // Two kept blocks of 2 and 3 bytes with 2-bit tags leave end at 5 and a section of 10 bytes,
    // padded to 12. generate uses this length to place the tag map.
    m_sensitivity_data_len = round_up4(end * m_bit_tag_size);
    if (m_sensitivity_data_len == 0)
        PGMIO_INTERNAL_ERROR("m_sensitivity_data_len");
    return ok;
}

// Maps follow one another without padding, two bytes for each frame bit, so map k starts at k
// times the single length.
bool PGMIO_SENSITIVITY_SCRIBE::write_offset_maps(unsigned char* maps)
{
    for (std::size_t k = 0; k < m_def->m_offset_map.size(); ++k)
    {
        const std::vector<std::int32_t>& map = m_def->m_offset_map[k];
        for (std::size_t j = 0; j < map.size(); ++j)
            put_le(maps + k * m_single_offset_map_len + 2 * j, std::uint32_t(map[j]) & 0xFFFFu, 2);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Layout 0x12
// ---------------------------------------------------------------------------

PGMIO_SENSITIVITY_SCRIBE_1::PGMIO_SENSITIVITY_SCRIBE_1(PGMIO_SENSITIVITY_MAP_DATA* data,
                                                       PGMIO_SENSITIVITY_DEFINITION* def, unsigned long sensitivity_id)
    : PGMIO_SENSITIVITY_SCRIBE(data, def), m_sensitivity_id(std::uint32_t(sensitivity_id))
{
    if (m_data == nullptr)
        PGMIO_INTERNAL_ERROR("m_data");
    // Read here because compute_lengths and the frame writers scale by it; m_data has to be
    // checked first.
    m_bit_tag_size = m_data->get_bit_tag_size();
    // A tag must fit one byte of the data section, and the tag map is sized for at most 8 bits.
    if (!(m_bit_tag_size <= 8))
        PGMIO_INTERNAL_ERROR("m_bit_tag_size <= 8");
}

std::uint32_t PGMIO_SENSITIVITY_SCRIBE_1::get_magic() const
{
    return 0x12445341u;
}

unsigned PGMIO_SENSITIVITY_SCRIBE_1::get_header_len() const
{
    // The five base fields plus tag size, tag map position and sensitivity ID, four bytes each.
    return 32;
}

void PGMIO_SENSITIVITY_SCRIBE_1::compute_lengths()
{
    compute_base_lengths(4);
    // Room for two bytes per non-zero tag, in multiples of four. One-bit tags give 5 cut down to
    // 4, for one entry of 2 bytes; 8-bit tags give 513 cut down to 512, for 255 entries of 510
    // bytes. A tag size of 0 gives 0 and is caught below.
    m_sensitivity_tag_map_len = ((std::uint64_t(1) << m_bit_tag_size) * 2 + 1) & ~std::uint64_t(3);
    if (m_sensitivity_tag_map_len == 0)
        PGMIO_INTERNAL_ERROR("m_sensitivity_tag_map_len");
    trace_lengths();
    pgmio_debug_print("ASD: bit_tag_size = %d, sensitivity_tag_map_len = %d", int(m_bit_tag_size),
                      int(m_sensitivity_tag_map_len));
}

std::uint64_t PGMIO_SENSITIVITY_SCRIBE_1::get_total_len() const
{
    return base_total_len() + m_sensitivity_tag_map_len;
}

// Extends the base header, whose fields keep their places. It must run after the frames are
// written, since compression changes the data length used for the tag map position.
bool PGMIO_SENSITIVITY_SCRIBE_1::write_header(unsigned char* image)
{
    PGMIO_SENSITIVITY_SCRIBE::write_header(image);
    put_le(image + 20, m_bit_tag_size, 4);
    put_le(image + 24, m_header_len + m_frame_info_len + m_offset_maps_len + m_sensitivity_data_len, 4);
    put_le(image + 28, m_sensitivity_id, 4);
    return true;
}

bool PGMIO_SENSITIVITY_SCRIBE_1::write_tag_map(unsigned char* tag_map)
{
    // Tag 0 marks a bit that belongs to no slot data and has no entry, so tag t sits at index t -
    // 1. With 2-bit tags, tags 1 to 3 take bytes 0 to 5.
    const unsigned tags = (1u << m_bit_tag_size) - 1;
    for (unsigned tag = 1; tag <= tags; ++tag)
        put_le(tag_map + 2 * (tag - 1), m_data->get_tag_regions(int(tag)) & 0xFFFFu, 2);
    return true;
}

// ---------------------------------------------------------------------------
// Layout 0x16
// ---------------------------------------------------------------------------

PGMIO_SENSITIVITY_SCRIBE_2::PGMIO_SENSITIVITY_SCRIBE_2(PGMIO_SENSITIVITY_MAP_DATA* data,
                                                       PGMIO_SENSITIVITY_DEFINITION* def, unsigned long sensitivity_id)
    : PGMIO_SENSITIVITY_SCRIBE_1(data, def, sensitivity_id)
{
}

std::uint32_t PGMIO_SENSITIVITY_SCRIBE_2::get_magic() const
{
    // Differs from layout 0x12 in the layout byte alone; the header is inherited unchanged.
    return 0x16445341u;
}

// Repeats the computation of layout 0x12 with 6-byte frame entries. This has to match the stride
// in write_frame_info below, or entries would run into the offset maps.
void PGMIO_SENSITIVITY_SCRIBE_2::compute_lengths()
{
    compute_base_lengths(6);
    m_sensitivity_tag_map_len = ((std::uint64_t(1) << m_bit_tag_size) * 2 + 1) & ~std::uint64_t(3);
    if (m_sensitivity_tag_map_len == 0)
        PGMIO_INTERNAL_ERROR("m_sensitivity_tag_map_len");
    pgmio_debug_print("ASD: header_len = %d, frame_info_len = %d, single_offset_map_len = %d, offset_maps_len = %d, "
                      "sensitivity_data_len = %d, bit_tag_size = %d, sensitivity_tag_map_len = %d",
                      int(m_header_len), int(m_frame_info_len), int(m_single_offset_map_len), int(m_offset_maps_len),
                      int(m_sensitivity_data_len), int(m_bit_tag_size), int(m_sensitivity_tag_map_len));
}

// Two bytes of map number, then four bytes of offset. Unlike the base layout, the offset is stored
// without the tag size, so a reader has to multiply by the tag size from the header. Map 300 at
// offset 100 becomes 2C 01 64 00 00 00.
bool PGMIO_SENSITIVITY_SCRIBE_2::write_frame_info(unsigned char* table, unsigned frame, unsigned offset_map,
                                                  std::uint64_t offset)
{
    if (!(offset_map < 0xFFFF))
        PGMIO_INTERNAL_ERROR("offset_map < 0xFFFF");
    // An internal error and not a message, because definition_is_valid has already limited the
    // whole image to 32-bit positions.
    if (!(offset < 0xFFFFFFFFu))
        PGMIO_INTERNAL_ERROR("base_data_offset < 0xFFFFFFFF");
    unsigned char* entry = table + std::uint64_t(frame) * 6;
    put_le(entry, offset_map, 2);
    put_le(entry + 2, offset, 4);
    return true;
}
