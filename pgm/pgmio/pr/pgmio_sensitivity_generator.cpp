// SEU sensitivity definition generator: fills a definition's frame tables from its scheme and
// the device's frame constants (constant database or option-bit device data), and prints the
// size estimates.  Runs offline, when the device database is built.
#include "pgmio_sensitivity_map.h"

#include "pgmio_debug_print.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_sensitivity_check.h"
#include "vessick_internal_error.h"

#include "dstr_translator_enums_auto.h"
#include "msg.h"
#include "npcf.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
// Marks an address with no frame in m_badd_to_asd_frame and a data bit with no position in
// m_bdata_to_boffset. count_from_max leaves it out, and it lies above MAX_FRAME_BITS, so it can
// never pass for a real bit offset.
constexpr std::uint32_t SENSITIVITY_GENERATOR_NO_FRAME = 0xFFFFFFFFu;
// A frame of more bit positions than this is taken as broken device data: every offset map
// holds one entry per position.
constexpr std::uint64_t MAX_FRAME_BITS = std::uint64_t(1) << 24;

const char PCF_SOURCE[] = "constant database";

// Rounds up, so a started word counts in full: 32 bits give 1, 33 bits give 2.
std::uint64_t words32(std::uint64_t bits)
{
    return (bits + 31) / 32;
}

// Looks only at the first entry of the list. A non-null result promises a padding table and a
// width of 8, 16 or 32, so callers can divide by the width without checking for zero.
const PGMIO_F2P_CONSTANTS* first_f2p(std::vector<PGMIO_PCF_FILE_INFO*>* infos)
{
    if (infos == nullptr || infos->empty() || infos->front() == nullptr)
        return nullptr;
    const PGMIO_F2P_CONSTANTS* f2p = infos->front()->get_f2p_constants();
    if (f2p == nullptr || f2p->m_parallel_padding_bits == nullptr)
        return nullptr;
    const std::uint32_t w = f2p->m_cb_data_width;
    return w == 8 || w == 16 || w == 32 ? f2p : nullptr;
}

// The single array of kind `type` (selector 73) of the device's argument list, of `width`
// values; null when there is none of that shape.
const std::vector<std::uint32_t>* device_map(const NPCF_DEVICE_INFO& info, unsigned type, unsigned width,
                                             std::vector<std::vector<std::uint32_t>>& arrays)
{
    const std::vector<NPCF_ARGUMENT*>* list = info.get_argument_list();
    if (list == nullptr || list->empty())
        return nullptr;
    const NPCF_ARGUMENT* argument = NPCF_MANAGER::search_argument_from_list(list, NPCF_ARG_TYPE(type), 73);
    unsigned arg_width = 0;
    if (!NPCF_MANAGER::get_uint_arg_list(argument, &arrays, &arg_width) || arrays.size() != 1 || arg_width != width)
        return nullptr;
    // The result points into the caller's `arrays`, so that vector must outlive every use of the
    // pointer.
    return &arrays.front();
}

// 1 + the largest value other than 0xFFFFFFFF (1 when there is none).
std::uint64_t count_from_max(const std::vector<std::uint32_t>& values)
{
    std::uint64_t top = 0;
    for (std::uint32_t v : values)
        if (v != SENSITIVITY_GENERATOR_NO_FRAME)
            top = std::max<std::uint64_t>(top, v);
    return top + 1;
}
} // namespace

// Always returns false, so a caller can report and leave in one statement. The rule text goes only
// to the debug print; the posted message names just the source.
bool PGMIO_SENSITIVITY_DEFINITION::refuse_device_data(const std::string& source, const char* rule)
{
    pgmio_debug_print("ASD: %s: %s", source.c_str(), rule);
    std::unique_ptr<MSG_E> message(msg_EPGMIO_INVALID_FILE(source, "SEU sensitivity definition"));
    message->post();
    return false;
}

// Needs the size members to be filled already, so both create_sensitivity_definition methods call
// it last. Compression is the share of the CRAM size that is saved: 250000 bits of ASD data for
// 1000000 bits of CRAM print as 75.0%, and a total larger than the CRAM prints as negative.
void PGMIO_SENSITIVITY_DEFINITION::print_sizes(bool npcf) const
{
    static const char* const PCF_LABELS[] = {"   Header size:           ", "   Frame info size:       ",
                                             "   Offset map size:       ", "   Sensitivity data size: ",
                                             "   Total ASD data size:   ", "   CRAM size:             ",
                                             "   Compression            "};
    static const char* const NPCF_LABELS[] = {"        header size:           ", "        frame info size:       ",
                                              "        offset map size:       ", "        sensitivity data size: ",
                                              "        total ASD data size:   ", "        CRAM size:             ",
                                              "        compression            "};
    const char* const* labels = npcf ? NPCF_LABELS : PCF_LABELS;
    const std::uint64_t cram = std::uint64_t(m_sensitivity_scheme->m_rows) * m_sensitivity_scheme->m_cols;
    // The order must match the first six labels of both tables; the seventh label belongs to the
    // percentage printed after the loop.
    const std::uint32_t values[] = {m_header_bits,          m_frame_info_bits,      m_offset_map_bits,
                                    m_sensitivity_data_bits, m_total_asd_data_size, std::uint32_t(cram)};
    for (std::size_t i = 0; i < std::size(values); ++i)
        std::printf("%s%d bits\n", labels[i], int(values[i]));
    // The quotient in single precision.
    std::printf("%s%2.1f%%\n", labels[6], double(100.0f - float(m_total_asd_data_size) * 100.0f / float(cram)));
}

// Gives each used frame two indexes: one into the distinct rectangle lists (m_badd_to_data_offset)
// and one into the distinct layouts (m_offset_map). m_bdata_to_boffset and m_frame_bits must be
// filled first and, when `pcf` is false, m_badd_to_asd_frame too, because the loop reads them. On
// a refusal the tables may be left partly filled.
bool PGMIO_SENSITIVITY_DEFINITION::build_offset_maps(bool pcf)
{
    PGMIO_SENSITIVITY_SCHEME& scheme = *m_sensitivity_scheme;
    // Constant database frames always run along columns; for device data m_horisontal_frames
    // decides. The same flag picks which rectangle edges start_of and end_of read, so the lists
    // and the edges must agree.
    const bool column_frames = pcf || !m_horisontal_frames;
    const unsigned frames = pcf ? scheme.m_cols : get_badd_width();
    const unsigned bdata_width = pcf ? scheme.m_rows : get_bdata_width();
    PGMIO_SENSITIVITY_RECT_LISTS lists(frames);
    if (column_frames)
        scheme.build_column_rects_list(lists);
    else
        scheme.build_row_rects_list(lists);
    if (pcf)
        scheme.create_skip_columns_map();
    // The -1 stays in place for frames that the loop skips.
    m_badd_to_offset_map.assign(frames, -1);
    m_badd_to_data_offset.assign(frames, -1);
    m_offset_map.clear();
    m_offset_map_entries.clear();
    std::uint64_t data_bytes = 0;
    std::uint64_t offset_map_bits = 0;
    // Holds pointers into `lists`, which keeps its size for the whole loop, so they stay valid. A
    // list is sorted before it is compared and not changed afterwards.
    std::vector<const std::vector<PGMIO_SENSITIVITY_RECT*>*> distinct;
    const auto start_of = [column_frames](const PGMIO_SENSITIVITY_RECT* r) {
        return column_frames ? r->m_start_row : r->m_start_col;
    };
    const auto end_of = [column_frames](const PGMIO_SENSITIVITY_RECT* r) {
        return column_frames ? r->m_end_row : r->m_end_col;
    };
    for (unsigned a = 0; a < frames; ++a)
    {
        if (pcf ? bool(scheme.get_skip_columns_map()[a]) : m_badd_to_asd_frame[a] == SENSITIVITY_GENERATOR_NO_FRAME)
            continue;
        std::vector<PGMIO_SENSITIVITY_RECT*>& list = lists[a];
        // Stable, so that equal keys keep the list's order and a second run gives the same tables.
        std::stable_sort(list.begin(), list.end(), [&](const PGMIO_SENSITIVITY_RECT* x, const PGMIO_SENSITIVITY_RECT* y) {
            return start_of(x) < start_of(y) || (start_of(x) == start_of(y) && end_of(x) < end_of(y));
        });
        bool new_block = true;
        // Lists are equal when they hold the same rectangle pointers in the same order; rectangles
        // with equal coordinates but different objects do not match. The stored value is the index
        // of the distinct list, not a byte position.
        for (std::size_t p = 0; p < distinct.size() && new_block; ++p)
            if (*distinct[p] == list)
            {
                m_badd_to_data_offset[a] = std::int32_t(p);
                new_block = false;
            }
        if (new_block)
        {
            m_badd_to_data_offset[a] = std::int32_t(distinct.size());
            distinct.push_back(&list);
        }
        // One entry per bit position of the frame. Zero means no rectangle covers the position;
        // otherwise the value is 1 + the rectangle's index in the sorted list.
        std::vector<std::int32_t> layout(m_frame_bits, 0);
        // One past the last data bit already covered. With sorted rectangles 0-9, 5-12 and 10-19,
        // the first writes 1, the second is passed over because 5 < 10, and the third writes 3: a
        // passed-over rectangle still uses up its number.
        std::int64_t cursor = 0;
        for (std::size_t k = 0; k < list.size(); ++k)
        {
            const std::int64_t s = start_of(list[k]);
            if (s < cursor)
                continue;  // overlaps a rectangle before it
            for (std::int64_t b = s; b <= end_of(list[k]); ++b)
            {
                // Must come before the lookup, since `b` indexes m_bdata_to_boffset, which has
                // bdata_width entries.
                if (b < 0 || b >= std::int64_t(bdata_width))
                    return refuse_device_data(pcf ? PCF_SOURCE : "device data", pcf ? "row < cram_rows" : "bdata < bdata_width");
                // Data bits without a position in the frame are left out. The other values are
                // below m_frame_bits, as the reorder step or its caller makes sure, so they can
                // index `layout`.
                const std::uint32_t boffset = m_bdata_to_boffset[std::size_t(b)];
                if (boffset != SENSITIVITY_GENERATOR_NO_FRAME)
                    layout[boffset] = std::int32_t(k + 1);
                cursor = b + 1;
            }
        }
        // Compares whole layouts, so frames with different rectangle lists can still share one
        // offset map.
        const auto same = std::find(m_offset_map.begin(), m_offset_map.end(), layout);
        if (same != m_offset_map.end())
        {
            const std::size_t q = std::size_t(same - m_offset_map.begin());
            m_badd_to_offset_map[a] = std::int32_t(q);
            if (new_block)
                data_bytes += (std::uint64_t(m_offset_map_entries[q]) + 7) / 8;
        }
        else
        {
            m_badd_to_offset_map[a] = std::int32_t(m_offset_map.size());
            m_offset_map.push_back(std::move(layout));
            m_offset_map_entries.push_back(std::uint32_t(list.size() + 1));
            // Sensitivity data takes one bit per entry, rounded up to bytes, and the entries are
            // the rectangles plus one for value 0. Seven rectangles make 8 entries and 1 byte;
            // eight make 9 entries and 2 bytes. A frame that repeats an earlier list adds nothing.
            if (new_block)
                data_bytes += (list.size() + 8) / 8;
            // Each bit position costs 16 bits in the offset map, and only a new layout is counted.
            offset_map_bits += std::uint64_t(m_frame_bits) * 16;
        }
    }
    // The byte limit is lower because callers multiply by 8 in 32 bits: 0x1FFFFFFF * 8 is
    // 0xFFFFFFF8, which still fits.
    if (data_bytes > 0x1FFFFFFFu || offset_map_bits > 0xFFFFFFFFu)
        return refuse_device_data(pcf ? PCF_SOURCE : "device data", "sizes beyond 32 bits");
    m_sensitivity_data_bytes = std::uint32_t(data_bytes);
    m_offset_map_bits = std::uint32_t(offset_map_bits);
    std::printf(pcf ? "   Compressed %u frames to %u\n" : "        compressed %u frames to %u\n", frames,
                unsigned(distinct.size()));
    std::printf(pcf ? "   Built %u offset maps\n" : "        built %u offset maps\n", unsigned(m_offset_map.size()));
    return true;
}

// ---------------------------------------------------------------------------
// Constant database
// ---------------------------------------------------------------------------

unsigned PGMIO_SENSITIVITY_DEFINITION_PCF::create_asd_frames_reorder(std::vector<PGMIO_PCF_FILE_INFO*>* infos)
{
    PGMIO_SENSITIVITY_SCHEME& scheme = *m_sensitivity_scheme;
    const unsigned cols = scheme.m_cols;
    const unsigned skipped = scheme.create_skip_columns_map();
    const PGMIO_F2P_CONSTANTS* f2p = first_f2p(infos);
    if (f2p == nullptr || skipped > cols)
        return 0;
    const bool eight_bit = f2p->m_cb_data_width == 8;
    const unsigned frames = eight_bit ? cols : cols - skipped;
    m_badd_to_asd_frame.assign(cols, SENSITIVITY_GENERATOR_NO_FRAME);
    unsigned n = 0;
    for (unsigned c = 0; c < cols; ++c)
    {
        if (scheme.get_skip_columns_map()[c])
        {
            if (eight_bit)
                ++m_num_skip_frames;
            continue;
        }
        m_badd_to_asd_frame[c] = eight_bit ? cols - c - 1 : n++;
    }
    // The zero test comes first because `cols - 1` would wrap for an empty scheme. The second test
    // fails when the last column is skipped and, for wider data, when the skip count disagrees
    // with the skip map.
    if (frames == 0 || m_badd_to_asd_frame[cols - 1] != (eight_bit ? 0 : frames - 1))
        return 0;
    return frames;
}

// Maps each CRAM row to a bit position of the frame. The frame is a run of words of `w` bits, one
// bit per lane, so a position is w * word + lane. Lane `i` leaves its first pad[i] words unused
// and holds p - pad[i] rows; `h` further rows go into the `g` words after word p - 1. The padding
// must not exceed `p`, or the unsigned subtractions wrap; create_sensitivity_definition checks
// this beforehand.
void PGMIO_SENSITIVITY_DEFINITION_PCF::create_offset_map_reorder(std::vector<PGMIO_PCF_FILE_INFO*>* infos)
{
    const PGMIO_F2P_CONSTANTS* f2p = first_f2p(infos);
    PGMIO_ASSERT(f2p != nullptr);
    const std::uint32_t w = f2p->m_cb_data_width;
    const std::uint64_t p = f2p->m_parallel_frame_size;
    const std::uint32_t* pad = f2p->m_parallel_padding_bits;
    const std::uint64_t h = w == 8 ? 16 : 32;
    // Words needed for the `h` extra rows, rounded up: 2 for widths 8 and 16, 1 for width 32.
    const std::uint64_t g = (w + h - 1) / w;
    const unsigned rows = m_sensitivity_scheme->m_rows;
    m_frame_bits = std::uint32_t(w * (p + g));
    m_bdata_to_boffset.assign(rows, SENSITIVITY_GENERATOR_NO_FRAME);
    if (w == 8)
    {
        std::uint64_t j = 0;
        // `c` is one past the last row of lane `j`. Lanes fill from 0 upwards, and inside a lane
        // the word number falls. With p = 100 and pad[0] = 4, `c` is 96: row 0 goes to word 99,
        // position 792, and row 95 to word 4, position 32.
        std::uint64_t c = p - pad[0];
        for (std::uint64_t k = 0; k < rows; ++k)
        {
            if (k == c && j < w - 1)
            {
                ++j;
                c += p - pad[j];
            }
            std::uint64_t word;
            std::uint64_t lane;
            if (k < c)
            {
                word = pad[j] + c - k - 1;
                lane = j;
            }
            else
            {
                // Rows after the last lane fill the extra words, `g` rows to a lane and the higher
                // word first: p + 1, then p.
                lane = (k - c) / g;
                word = p + 1 - (k - c) % g;
            }
            // Works in 64 bits and clamps, so a value too large cannot wrap into a plausible
            // position. The clamped value is not below m_frame_bits, so
            // create_sensitivity_definition refuses it.
            m_bdata_to_boffset[k] = std::uint32_t(std::min<std::uint64_t>(w * word + lane, SENSITIVITY_GENERATOR_NO_FRAME));
        }
        return;
    }
    // For wider data the extra rows come first, then the lanes from w - 1 down to 0 with rising
    // word numbers. `e` is the first row of lane `i` and `d` is one past its last. With w = 16, p
    // = 100 and pad[15] = 4, row 3 goes to lane 1 of word 101, position 1617; row 32 goes to lane
    // 15 of word 4, position 79; and lane 14 starts at row 128.
    std::uint64_t i = w - 1;
    std::uint64_t e = h;
    std::uint64_t d = p + h - pad[w - 1];
    for (std::uint64_t k = 0; k < rows; ++k)
    {
        if (k == d && i != 0)
        {
            --i;
            e = d;
            d += p - pad[i];
        }
        std::uint64_t word;
        std::uint64_t lane;
        if (k < h)
        {
            lane = k / g;
            word = p + k % g;
        }
        else
        {
            lane = i;
            word = pad[i] + k - e;
        }
        m_bdata_to_boffset[k] = std::uint32_t(std::min<std::uint64_t>(w * word + lane, SENSITIVITY_GENERATOR_NO_FRAME));
    }
}

void PGMIO_SENSITIVITY_DEFINITION_PCF::create_offset_maps()
{
    build_offset_maps(true);
}

// The checks run before the steps that rely on them: the scheme before its columns are walked, and
// padding and frame size before the reorder map is built. Any refusal posts a message and returns
// false, possibly after some members have been set.
bool PGMIO_SENSITIVITY_DEFINITION_PCF::create_sensitivity_definition(std::vector<PGMIO_PCF_FILE_INFO*>* infos,
                                                                     DEV_FAMILY_ENUM family)
{
    if (m_sensitivity_scheme == nullptr)
        PGMIO_INTERNAL_ERROR("m_sensitivity_scheme");
    if (!PGMIO_SENSITIVITY_CHECK::scheme_is_valid(*m_sensitivity_scheme))
        return refuse_device_data(PCF_SOURCE, "scheme");
    const PGMIO_F2P_CONSTANTS* f2p = first_f2p(infos);
    if (f2p == nullptr)
        return refuse_device_data(PCF_SOURCE, "m_cb_data_width != 0");
    const std::uint32_t w = f2p->m_cb_data_width;
    const std::uint64_t p = f2p->m_parallel_frame_size;
    for (std::uint32_t lane = 0; lane < w; ++lane)
        if (f2p->m_parallel_padding_bits[lane] > p)
            return refuse_device_data(PCF_SOURCE, "padding beyond the frame");
    // The same product that create_offset_map_reorder stores in m_frame_bits, tested before it is
    // narrowed to 32 bits and used to size the layouts. For w = 8 and p = 100 it is 8 * 102 = 816.
    if (w * (p + (w + (w == 8 ? 16 : 32) - 1) / w) > MAX_FRAME_BITS)
        return refuse_device_data(PCF_SOURCE, "frame size");
    m_horisontal_frames = false;
    m_frames = create_asd_frames_reorder(infos);
    if (m_frames == 0)
        return refuse_device_data(PCF_SOURCE, "m_badd_to_asd_frame[cram_cols-1] == (use_8bits_control_block ? 0 : "
                                              "asd_frames-1)");
    create_offset_map_reorder(infos);
    // build_offset_maps writes to layout[offset] without a range check of its own, so every row
    // must land inside the frame here.
    for (std::uint32_t offset : m_bdata_to_boffset)
        if (offset >= m_frame_bits)
            return refuse_device_data(PCF_SOURCE, "offset < m_frame_bits");
    if (!build_offset_maps(true))
        return false;
    const bool tags = pgmio_sensitivity_family_reads_tags(family);
    m_header_bits = tags ? 256 : 160;
    const std::uint64_t tag_bits = tags ? 16 : 0;
    m_sensitivity_data_bits = m_sensitivity_data_bytes * 8;
    m_frame_info_bits = m_frames * 32;
    // Each section is rounded up to whole 32-bit words on its own, so the 16 tag bits cost a full
    // word and the total can exceed the sum of the printed sizes.
    const std::uint64_t total = 32 * (words32(m_header_bits) + words32(m_sensitivity_data_bits) +
                                      words32(m_frame_info_bits) + words32(m_offset_map_bits) + words32(tag_bits));
    m_total_asd_data_size = std::uint32_t(total);
    print_sizes(false);
    return true;
}

// ---------------------------------------------------------------------------
// Option-bit device data
// ---------------------------------------------------------------------------

unsigned PGMIO_SENSITIVITY_DEFINITION_NPCF::create_asd_frames_reorder(NPCF_DEVICE_INFO& info)
{
    const unsigned badd_width = get_badd_width();
    if (info.get_const_uint(NPCF_PARAMETER_TYPE(5)) != badd_width)
        return 0;
    std::vector<std::vector<std::uint32_t>> arrays;
    const std::vector<std::uint32_t>* map = device_map(info, 13, badd_width, arrays);
    if (map == nullptr)
        return 0;
    const std::uint64_t frames = count_from_max(*map);
    if (frames > badd_width)
        return 0;
    m_badd_to_asd_frame = *map;
    return unsigned(frames);
}

void PGMIO_SENSITIVITY_DEFINITION_NPCF::create_offset_map_reorder(NPCF_DEVICE_INFO& info)
{
    const unsigned bdata_width = get_bdata_width();
    // Cleared before any check, so m_frame_bits stays 0 on every early return. The caller takes 0
    // as failure, which is unambiguous because count_from_max returns at least 1.
    m_bdata_to_boffset.clear();
    m_frame_bits = 0;
    if (info.get_const_uint(NPCF_PARAMETER_TYPE(6)) != bdata_width)
        return;
    std::vector<std::vector<std::uint32_t>> arrays;
    const std::vector<std::uint32_t>* map = device_map(info, 20, bdata_width, arrays);
    if (map == nullptr)
        return;
    // One more than the largest position, so every mapped data bit can index a layout of this
    // length.
    const std::uint64_t frame_bits = count_from_max(*map);
    if (frame_bits > MAX_FRAME_BITS)
        return;
    m_bdata_to_boffset = *map;
    m_frame_bits = std::uint32_t(frame_bits);
}

void PGMIO_SENSITIVITY_DEFINITION_NPCF::create_offset_maps()
{
    build_offset_maps(false);
}

bool PGMIO_SENSITIVITY_DEFINITION_NPCF::create_sensitivity_definition(NPCF_DEVICE_INFO& info, DEV_FAMILY_ENUM family)
{
    if (m_sensitivity_scheme == nullptr)
        PGMIO_INTERNAL_ERROR("m_sensitivity_scheme");
    const std::string& source = info.get_name();
    if (!PGMIO_SENSITIVITY_CHECK::scheme_is_valid(*m_sensitivity_scheme))
        return refuse_device_data(source, "scheme");
    // The range is checked before the family is passed on to pgmio_sensitivity_family_reads_tags.
    if (!(family != DEV_FAMILY_INVALID && family < DEV_FAMILY_MAX))
        return refuse_device_data(source, "family_enum!=DEV_FAMILY_INVALID && family_enum<DEV_FAMILY_MAX");
    if (!pgmio_sensitivity_family_reads_tags(family))
        return refuse_device_data(source, "Advanced Sensitivity detection is not supported for the family");
    // The parameter is inverted: true means frames run along columns. It must be set before
    // build_offset_maps, which picks its rectangle lists by it.
    m_horisontal_frames = !info.get_const_boolean(NPCF_PARAMETER_TYPE(54));
    m_frames = create_asd_frames_reorder(info);
    if (m_frames == 0)
        return refuse_device_data(source, "sof2edcrc_arg_list.size() == 1 && arg_width == badd_width");
    create_offset_map_reorder(info);
    if (m_frame_bits == 0)
        return refuse_device_data(source, "sof2edcrc_arg_list.size() == 1 && arg_width == bdata_width");
    if (!build_offset_maps(false))
        return false;
    m_header_bits = 256;
    m_sensitivity_data_bits = m_sensitivity_data_bytes * 8;
    // A frame takes 48 bits here against 32 for the constant database, so the section may end
    // inside a word: 3 frames are 144 bits and count as 5 words in the total.
    m_frame_info_bits = m_frames * 48;
    // The 9 is the 256-bit header, 8 words, plus one word for the tag bits, the same as the
    // constant database total for families that read tags. A change to m_header_bits must be
    // carried over here by hand.
    const std::uint64_t total =
        32 * (words32(m_offset_map_bits) + words32(m_frame_info_bits) + words32(m_sensitivity_data_bits) + 9);
    m_total_asd_data_size = std::uint32_t(total);
    print_sizes(true);
    return true;
}
