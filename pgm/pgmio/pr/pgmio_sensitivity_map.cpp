// SEU sensitivity schemes and definitions: rectangles, blocks, translation, skip map, column
// and row lists, loading and checking of the ".seu" archives, the marking walk, and the
// sensitivity map of a design.
#include "pgmio_sensitivity_map.h"

#include "pgmio_bitfield.h"
#include "pgmio_debug_print.h"
#include "pgmio_f2p_internal.h"
#include "pgmio_hex_writer.h"
#include "pgmio_image_sources.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_pcf_data_server.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pdb_root.h"
#include "pgmio_pr_mask.h"
#include "pgmio_sensitivity_check.h"
#include "suite_path_walk.h"
#include "pgmio_sensitivity_data.h"
#include "pgmio_te_img.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include "asherbyl.h"
#include "cfg.h"
#include "fio.h"
#include "gen.h"
#include "pdb.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <type_traits>

namespace
{
// Turns a sensitivity definition loaded for a device into the SEU sensitivity map of a design. A
// definition joins a scheme, which lays rectangles and placed blocks over a rows by columns grid
// of bits, to tables that translate frame addresses and bit positions. Loading reads the archive,
// checks it and attaches the device; create_asd_data then sizes the map data, marks the scheme's
// rectangles region by region and passes the result to the layout writer. That writer indexes the
// tables directly, so a definition has to pass the checks first. Schemes cache their translated
// rectangles and skip map on first request.
constexpr std::uint32_t SENSITIVITY_MAP_NO_FRAME = 0xFFFFFFFFu;

void post_invalid_definition(const std::string& path)
{
    std::unique_ptr<MSG_E> message(msg_EPGMIO_INVALID_FILE(path, "SEU sensitivity definition"));
    message->post();
}

// End coordinates are inclusive: with 10 rows an end row of 9 passes and 10 fails. The sign and
// order tests together prove that the ends are not negative, which the casts to unsigned rely on.
// The 64-bit parameters let a caller pass sums of block and rectangle positions that would wrap in
// 32 bits.
bool rect_inside(std::int64_t start_row, std::int64_t start_col, std::int64_t end_row, std::int64_t end_col,
                 std::uint64_t rows, std::uint64_t cols)
{
    return start_row >= 0 && start_col >= 0 && start_row <= end_row && start_col <= end_col &&
           std::uint64_t(end_row) < rows && std::uint64_t(end_col) < cols;
}

// The reflected CRC-32 of the first `bits` bits (polynomial 0xC8DF352F, initial value 0, no
// final XOR).
std::uint32_t sensitivity_id_of_bits(const unsigned char* bytes, std::uint64_t bits)
{
    // An empty input gets the ID 0 without reaching the CRC routine, so bytes may be null in that
    // case.
    return bits == 0 ? 0 : ASHERBYL::lsb_calculate_crc32(bytes, 0, bits, 0, 0xC8DF352Fu, false, true);
}

bool rect_inside(const PGMIO_SENSITIVITY_RECT& r, std::uint64_t rows, std::uint64_t cols)
{
    return rect_inside(r.m_start_row, r.m_start_col, r.m_end_row, r.m_end_col, rows, cols);
}
} // namespace

// ---------------------------------------------------------------------------
// Rectangles, blocks, block definitions
// ---------------------------------------------------------------------------

PGMIO_SENSITIVITY_RECT::PGMIO_SENSITIVITY_RECT(int start_row, int start_col, int end_row, int end_col)
    : m_start_row(start_row), m_start_col(start_col), m_end_row(end_row), m_end_col(end_col)
{
}

// Moves a rectangle from block-local to device coordinates by adding the block's start: rows 2 to
// 5 in a block starting at row 100 become 102 to 105. The block's own end plays no part, so bounds
// have to be checked elsewhere. The links are not carried over; code that needs them reads m_links
// of the untranslated rectangle.
PGMIO_SENSITIVITY_RECT::PGMIO_SENSITIVITY_RECT(const PGMIO_SENSITIVITY_RECT& rect, const PGMIO_SENSITIVITY_BLOCK& block)
    : m_start_row(int(block.get_start_row() + unsigned(rect.m_start_row))),
      m_start_col(int(block.get_start_col() + unsigned(rect.m_start_col))),
      m_end_row(int(block.get_start_row() + unsigned(rect.m_end_row))),
      m_end_col(int(block.get_start_col() + unsigned(rect.m_end_col)))
{
}

// Compares coordinates only. Two rectangles with different links count as equal, which decides
// what add_rect treats as a duplicate.
bool PGMIO_SENSITIVITY_RECT::operator==(const PGMIO_SENSITIVITY_RECT& other) const
{
    return m_start_row == other.m_start_row && m_end_row == other.m_end_row && m_start_col == other.m_start_col &&
           m_end_col == other.m_end_col;
}

bool PGMIO_SENSITIVITY_RECT::overlap(const PGMIO_SENSITIVITY_RECT& other) const
{
    // An identical rectangle does not count as an overlap. It needs this early exit because its
    // edges would otherwise lie inside the other's spans.
    if (*this == other)
        return false;
    const auto in_rows = [&](int row) { return row >= other.m_start_row && row <= other.m_end_row; };
    const auto in_cols = [&](int col) { return col >= other.m_start_col && col <= other.m_end_col; };
    // One of this rectangle's row edges and one of its column edges must fall within the other's
    // inclusive spans. Rows 0 to 4 against rows 3 to 8 satisfy the row half, since 4 lies between
    // 3 and 8.
    return (in_rows(m_start_row) || in_rows(m_end_row)) && (in_cols(m_start_col) || in_cols(m_end_col));
}

// Orders by start row, then end row. Columns are ignored, so rectangles covering the same rows are
// equivalent here and a sort may leave them in either order.
bool PGMIO_SENSITIVITY_RECT::sort_by_row(const PGMIO_SENSITIVITY_RECT& other) const
{
    return m_start_row < other.m_start_row || (m_start_row == other.m_start_row && m_end_row < other.m_end_row);
}

bool PGMIO_SENSITIVITY_RECT::sort_by_col(const PGMIO_SENSITIVITY_RECT& other) const
{
    return m_start_col < other.m_start_col || (m_start_col == other.m_start_col && m_end_col < other.m_end_col);
}

PGMIO_SENSITIVITY_BLOCK::PGMIO_SENSITIVITY_BLOCK(std::string name, unsigned start_row, unsigned start_col,
                                                 unsigned end_row, unsigned end_col)
    : m_start_row(start_row), m_start_col(start_col), m_end_row(end_row), m_end_col(end_col), m_name(std::move(name))
{
}

// The name takes no part in the order, so a set or map keyed on blocks treats two differently
// named blocks at the same coordinates as one.
bool PGMIO_SENSITIVITY_BLOCK::operator<(const PGMIO_SENSITIVITY_BLOCK& other) const
{
    // Lexicographic, so that sorted containers get a strict weak order; wherever "any
    // coordinate smaller" is asymmetric this agrees with it.
    if (m_start_row != other.m_start_row)
        return m_start_row < other.m_start_row;
    if (m_start_col != other.m_start_col)
        return m_start_col < other.m_start_col;
    if (m_end_row != other.m_end_row)
        return m_end_row < other.m_end_row;
    return m_end_col < other.m_end_col;
}

PGMIO_SENSITIVITY_BLOCK_DEFINITION::PGMIO_SENSITIVITY_BLOCK_DEFINITION(std::string name, unsigned size_row,
                                                                       unsigned size_col)
    : m_size_row(size_row), m_size_col(size_col), m_name(std::move(name))
{
}

// Returns the position of the rectangle in m_rects, the same numbering that m_links uses. A
// rectangle with known coordinates yields the existing position and is not stored again; a new one
// goes to the end, so positions handed out earlier stay valid. With three distinct rectangles
// stored, the next new one gets 3.
unsigned PGMIO_SENSITIVITY_BLOCK_DEFINITION::add_rect(PGMIO_SENSITIVITY_RECT& rect)
{
    for (std::size_t i = 0; i < m_rects.size(); ++i)
        if (m_rects[i] == rect)
            return unsigned(i);
    m_rects.push_back(rect);
    return unsigned(m_rects.size() - 1);
}

// ---------------------------------------------------------------------------
// Scheme
// ---------------------------------------------------------------------------

PGMIO_SENSITIVITY_SCHEME::PGMIO_SENSITIVITY_SCHEME() = default;
PGMIO_SENSITIVITY_SCHEME::~PGMIO_SENSITIVITY_SCHEME() = default;

// Written by hand because the vector of unique_ptr cannot be copied by default; the assignment
// below makes the deep copy.
PGMIO_SENSITIVITY_SCHEME::PGMIO_SENSITIVITY_SCHEME(const PGMIO_SENSITIVITY_SCHEME& other)
{
    *this = other;
}

// Copies member by member, so a field added to the scheme has to be added here too, or copies
// silently lose it.
PGMIO_SENSITIVITY_SCHEME& PGMIO_SENSITIVITY_SCHEME::operator=(const PGMIO_SENSITIVITY_SCHEME& other)
{
    if (this == &other)
        return *this;
    m_rows = other.m_rows;
    m_cols = other.m_cols;
    m_never_rects = other.m_never_rects;
    m_always_rects = other.m_always_rects;
    m_skip_columns = other.m_skip_columns;
    m_block_definitions = other.m_block_definitions;
    m_blocks = other.m_blocks;
    // The cached rectangles are cloned rather than shared, because each scheme owns its own.
    // Clearing first matters for a target that already has a cache, as its old rectangles would
    // otherwise stay in front of the copied ones.
    m_translated_rects.clear();
    for (const auto& rect : other.m_translated_rects)
        m_translated_rects.push_back(std::make_unique<PGMIO_SENSITIVITY_RECT>(*rect));
    m_skip_columns_map = other.m_skip_columns_map;
    m_num_skip_columns = other.m_num_skip_columns;
    return *this;
}

// Linear search in which the first definition of that name wins. The pointer refers into
// m_block_definitions and is invalidated when that vector grows or is replaced; an unknown name
// gives null.
const PGMIO_SENSITIVITY_BLOCK_DEFINITION* PGMIO_SENSITIVITY_SCHEME::get_block_definition(std::string name) const
{
    for (const PGMIO_SENSITIVITY_BLOCK_DEFINITION& def : m_block_definitions)
        if (def.m_name == name)
            return &def;
    return nullptr;
}

// Places the rectangles of each block's definition on the device and keeps them for later calls. A
// non-empty cache counts as complete, so blocks changed after the first call are not picked up.
// Three blocks sharing a definition of four rectangles give twelve entries, in block order.
void PGMIO_SENSITIVITY_SCHEME::create_translated_rects()
{
    if (!m_translated_rects.empty())
        return;
    for (const PGMIO_SENSITIVITY_BLOCK& block : m_blocks)
    {
        const PGMIO_SENSITIVITY_BLOCK_DEFINITION* def = get_block_definition(block.m_name);
        if (def == nullptr)
            PGMIO_INTERNAL_ERROR("block_def != NULL");
        for (const PGMIO_SENSITIVITY_RECT& rect : def->m_rects)
        {
            auto translated = std::make_unique<PGMIO_SENSITIVITY_RECT>(rect, block);
            // The cast keeps the comparison signed. With an unsigned one, a negative end row would
            // be converted to a large number before being compared.
            if (!(translated->get_end_row() < (int)m_rows))
                PGMIO_INTERNAL_ERROR("translated_rect->get_end_row() < (int)m_rows");
            if (!(translated->get_end_col() < (int)m_cols))
                PGMIO_INTERNAL_ERROR("translated_rect->get_end_col() < (int)m_cols");
            m_translated_rects.push_back(std::move(translated));
        }
    }
}

const std::vector<std::unique_ptr<PGMIO_SENSITIVITY_RECT>>& PGMIO_SENSITIVITY_SCHEME::get_translated_rects()
{
    create_translated_rects();
    return m_translated_rects;
}

// Files a pointer to each always-rectangle and translated rectangle under the lines it covers: by
// column, a rectangle spanning columns 3 to 5 lands in lists 3, 4 and 5. The caller sizes the
// lists beforehand, and entries are appended, so they should start empty. The pointers are
// borrowed from the scheme and dangle once its rectangle vectors change. Never-rectangles are left
// out.
void PGMIO_SENSITIVITY_SCHEME::build_rects_list(PGMIO_SENSITIVITY_RECT_LISTS& lists, bool by_column)
{
    // The cache has to exist before the second loop below, which reads m_translated_rects
    // directly.
    create_translated_rects();
    PGMIO_ASSERT(lists.size() == (by_column ? m_cols : m_rows));
    const auto add = [&](PGMIO_SENSITIVITY_RECT* rect) {
        const int first = by_column ? rect->m_start_col : rect->m_start_row;
        const int last = by_column ? rect->m_end_col : rect->m_end_row;
        for (int line = first; line <= last; ++line)
            lists.at(std::size_t(line)).push_back(rect);
    };
    for (PGMIO_SENSITIVITY_RECT& rect : m_always_rects)
        add(&rect);
    for (const auto& rect : m_translated_rects)
        add(rect.get());
}

void PGMIO_SENSITIVITY_SCHEME::build_column_rects_list(PGMIO_SENSITIVITY_RECT_LISTS& lists)
{
    build_rects_list(lists, true);
}

void PGMIO_SENSITIVITY_SCHEME::build_row_rects_list(PGMIO_SENSITIVITY_RECT_LISTS& lists)
{
    build_rects_list(lists, false);
}

// Flags the columns covered by m_skip_columns and returns the summed widths of those rectangles,
// so one spanning columns 3 to 5 adds three. The row coordinates are not looked at, which matches
// scheme_is_valid, where they are not checked either.
unsigned PGMIO_SENSITIVITY_SCHEME::create_skip_columns_map()
{
    // The count is a member that the loop adds to, so running it a second time would count the
    // same columns again.
    if (!m_skip_columns_map.empty())
        return m_num_skip_columns;
    m_skip_columns_map.assign(m_cols, false);
    for (const PGMIO_SENSITIVITY_RECT& rect : m_skip_columns)
        for (int col = rect.m_start_col; col <= rect.m_end_col; ++col)
        {
            m_skip_columns_map.at(std::size_t(col)) = true;
            ++m_num_skip_columns;
        }
    return m_num_skip_columns;
}

// The bitmap is row by row with the lowest bit of a byte first. With 100 columns, row 2 column 5
// is bit 205, which is bit 5 of byte 25. The product is formed in 64 bits so that row times
// columns cannot wrap. The caller guarantees the size of the bitmap.
void PGMIO_SENSITIVITY_SCHEME::set_bit(unsigned char* bitmap, unsigned row, unsigned col) const
{
    const std::uint64_t index = col + std::uint64_t(row) * m_cols;
    bitmap[index / 8] |= static_cast<unsigned char>(1u << (index % 8));
}

void PGMIO_SENSITIVITY_SCHEME::set_coverage_rect(unsigned char* bitmap, const PGMIO_SENSITIVITY_RECT& rect) const
{
    for (int row = rect.m_start_row; row <= rect.m_end_row; ++row)
        for (int col = rect.m_start_col; col <= rect.m_end_col; ++col)
            set_bit(bitmap, unsigned(row), unsigned(col));
}

// Writes an image in which a bit is set when an always, never or translated block rectangle covers
// it, so zero bits show what the scheme does not describe. Overlaps leave no trace, since the bits
// are only ever set.
bool PGMIO_SENSITIVITY_SCHEME::create_coverage_data(const ZUR_UROICE* device)
{
    PGMIO_ASSERT(device != nullptr);
    create_skip_columns_map();
    create_translated_rects();
    const std::uint64_t bits = std::uint64_t(m_rows) * m_cols;
    std::vector<unsigned char> bitmap((bits + 7) / 8, 0);
    for (const PGMIO_SENSITIVITY_RECT& rect : m_always_rects)
        set_coverage_rect(bitmap.data(), rect);
    for (const PGMIO_SENSITIVITY_RECT& rect : m_never_rects)
        set_coverage_rect(bitmap.data(), rect);
    for (const auto& rect : m_translated_rects)
        set_coverage_rect(bitmap.data(), *rect);
    // The PCF name becomes part of the output file name, so a name that is not plain is reported
    // and refused before the file name is formed.
    if (!PGMIO_PCF_DATA_SERVER::is_plain_name(device->get_pcf()))
    {
        pgmio_post_file_io_error(device->get_pcf());
        return false;
    }
    return pgmio_sensitivity_write_img(bitmap.data(), bits, device, "asd_coverage_" + device->get_pcf() + ".img");
}

// Marks the rectangles in each region and reports for each placed block rectangle which regions it
// touches. Always-rectangles go to every region without a touch test and form no group. Returns
// false when the data offers no regions or the groups cannot be finished.
bool PGMIO_SENSITIVITY_SCHEME::expand_set_array(PGMIO_SENSITIVITY_MAP_DATA* data,
                                                const std::vector<unsigned>& badd_to_asd_frame)
{
    PGMIO_ASSERT(data != nullptr);
    const bool compress = cfg_is_on("pgmio_asd_compress_smh_data", false);
    // The frame address count is passed when compression is on, zero otherwise. The same option
    // later selects the compressed writer in generate, so both steps have to see the same setting.
    const unsigned n = data->init_regions(compress ? unsigned(badd_to_asd_frame.size()) : 0);
    if (n == 0)
        return false;
    if (!cfg_is_on("pgmio_asd_ignore_always_regions", false))
        for (const PGMIO_SENSITIVITY_RECT& rect : m_always_rects)
            for (unsigned i = 0; i < n; ++i)
                data->mark_rect(i, rect, badd_to_asd_frame, false);
    for (const PGMIO_SENSITIVITY_BLOCK& block : m_blocks)
    {
        const PGMIO_SENSITIVITY_BLOCK_DEFINITION* def = get_block_definition(block.m_name);
        if (def == nullptr)
            PGMIO_INTERNAL_ERROR("block_def != NULL");
        for (const PGMIO_SENSITIVITY_RECT& rect : def->m_rects)
        {
            // Translated afresh instead of taken from the cache, because the loop also needs the
            // links and the definition they index, and the cached copies have neither.
            const PGMIO_SENSITIVITY_RECT translated(rect, block);
            unsigned set = 0;
            for (unsigned i = 0; i < n; ++i)
            {
                // A region the rectangle does not touch gets neither the rectangle nor its links.
                if (!data->rect_touches_region(i, translated))
                    continue;
                data->mark_rect(i, translated, badd_to_asd_frame, compress);
                // Links are positions within the same definition, so the linked rectangles are
                // moved by the same block. They are marked as a consequence of this rectangle
                // being touched, without a touch test of their own.
                for (std::uint32_t link : rect.m_links)
                    data->mark_rect(i, PGMIO_SENSITIVITY_RECT(def->m_rects.at(link), block), badd_to_asd_frame,
                                    compress);
                // Regions are collected as a bit set: touching regions 0 and 2 gives 5. This needs
                // n to be no more than the number of bits in an unsigned.
                set |= 1u << i;
            }
            // A rectangle that no region touches forms no group.
            if (set != 0)
                data->assign_group(set);
        }
    }
    return data->finish_groups();
}

// ---------------------------------------------------------------------------
// Definition
// ---------------------------------------------------------------------------

PGMIO_SENSITIVITY_DEFINITION::PGMIO_SENSITIVITY_DEFINITION(PGMIO_SENSITIVITY_SCHEME* scheme)
{
    if (scheme == nullptr)
        PGMIO_INTERNAL_ERROR("sensitivity_scheme != NULL");
    // The pointer is kept, not copied, and assignment deletes it. Pass a scheme created with new
    // that has no other owner.
    m_sensitivity_scheme = scheme;
}

// Assignment deletes the scheme held so far, so this needs m_sensitivity_scheme to start out null.
// The base is named explicitly because the assignment copies only the members of this class.
PGMIO_SENSITIVITY_DEFINITION::PGMIO_SENSITIVITY_DEFINITION(const PGMIO_SENSITIVITY_DEFINITION& other)
    : PDB_VIRTUAL_OBJECT(other)
{
    *this = other;
}

PGMIO_SENSITIVITY_DEFINITION& PGMIO_SENSITIVITY_DEFINITION::operator=(const PGMIO_SENSITIVITY_DEFINITION& other)
{
    if (this == &other)
        return *this;
    // The new scheme is built before the old one is deleted, so a failed allocation leaves the
    // target with its scheme intact.
    PGMIO_SENSITIVITY_SCHEME* scheme =
        other.m_sensitivity_scheme == nullptr ? nullptr : new PGMIO_SENSITIVITY_SCHEME(*other.m_sensitivity_scheme);
    delete m_sensitivity_scheme;
    m_sensitivity_scheme = scheme;
    m_horisontal_frames = other.m_horisontal_frames;
    m_frames = other.m_frames;
    m_frame_bits = other.m_frame_bits;
    m_bdata_to_boffset = other.m_bdata_to_boffset;
    m_badd_to_asd_frame = other.m_badd_to_asd_frame;
    m_badd_to_offset_map = other.m_badd_to_offset_map;
    m_badd_to_data_offset = other.m_badd_to_data_offset;
    m_offset_map = other.m_offset_map;
    m_offset_map_entries = other.m_offset_map_entries;
    m_sensitivity_data_bytes = other.m_sensitivity_data_bytes;
    m_sensitivity_data_bits = other.m_sensitivity_data_bits;
    m_total_asd_data_size = other.m_total_asd_data_size;
    m_header_bits = other.m_header_bits;
    m_frame_info_bits = other.m_frame_info_bits;
    m_offset_map_bits = other.m_offset_map_bits;
    m_num_skip_frames = other.m_num_skip_frames;
    // The device is referred to, not owned, so copies share the same pointer.
    m_device = other.m_device;
    return *this;
}

// Number of frame addresses. A frame runs along a row when frames are horizontal and along a
// column otherwise: 100 rows by 40 columns with vertical frames give 40 addresses of 100 bits
// each.
unsigned PGMIO_SENSITIVITY_DEFINITION::get_badd_width() const
{
    PGMIO_ASSERT(m_sensitivity_scheme != nullptr);
    return m_horisontal_frames ? m_sensitivity_scheme->m_rows : m_sensitivity_scheme->m_cols;
}

// The counterpart of get_badd_width; the two together cover rows times columns in either
// orientation.
unsigned PGMIO_SENSITIVITY_DEFINITION::get_bdata_width() const
{
    PGMIO_ASSERT(m_sensitivity_scheme != nullptr);
    return m_horisontal_frames ? m_sensitivity_scheme->m_cols : m_sensitivity_scheme->m_rows;
}

// Skipped addresses have no entry in m_badd_to_asd_frame, so their frame is found by counting
// columns from the far end: with 40 columns, address 3 gives frame 36. The address must be below
// the column count, or the subtraction wraps; definition_is_valid checks this. Without skipped
// frames the result is the no-frame value, which must not be used as an index.
unsigned PGMIO_SENSITIVITY_DEFINITION::get_frame_for_skipped_badd(unsigned badd) const
{
    if (m_num_skip_frames == 0)
        return SENSITIVITY_MAP_NO_FRAME;
    PGMIO_ASSERT(m_sensitivity_scheme != nullptr);
    return m_sensitivity_scheme->m_cols - badd - 1;
}

// The order is fixed: the dimensions must be set before anything is marked, and marking must be
// finished before the writer reads the bit tags. The first step that fails ends the run with
// false, and the data then holds an incomplete map.
bool PGMIO_SENSITIVITY_DEFINITION::create_asd_data(PGMIO_SENSITIVITY_MAP_DATA* data, unsigned long sensitivity_id)
{
    if (m_sensitivity_scheme == nullptr)
        PGMIO_INTERNAL_ERROR("m_sensitivity_scheme");
    PGMIO_ASSERT(data != nullptr);
    if (!data->set_dimensions(int(m_sensitivity_scheme->m_rows), int(m_sensitivity_scheme->m_cols),
                              m_horisontal_frames))
        return false;
    data->write_test_points(m_horisontal_frames);
    if (!m_sensitivity_scheme->expand_set_array(data, m_badd_to_asd_frame))
        return false;
    if (!compress_asd_data(data, sensitivity_id))
        return false;
    // The validity check keeps the skipped frames at or below the frame count, so the subtraction
    // cannot wrap. With 40 frames, 4 of them skipped, and 100 rows, the total passed is 3600.
    data->report_sensitivity(unsigned((m_frames - m_num_skip_frames) * m_sensitivity_scheme->m_rows));
    if (cfg_is_on("pgmio_asd_debug_img", false))
        data->dump_images(m_device, true);
    return true;
}

// Derives the ID from the image bits and passes it on; the ID ends up in the header of the tagged
// layouts.
bool PGMIO_SENSITIVITY_DEFINITION::create_asd_data(PGMIO_SENSITIVITY_MAP_DATA* data, const PGMIO_BITFIELD* image)
{
    PGMIO_ASSERT(image != nullptr);
    return create_asd_data(data, sensitivity_id_of_bits(image->get_base_address(), image->get_bit_size()));
}

PGMIO_SENSITIVITY_DEFINITION_PCF::PGMIO_SENSITIVITY_DEFINITION_PCF(PGMIO_SENSITIVITY_SCHEME* scheme)
    : PGMIO_SENSITIVITY_DEFINITION(scheme)
{
}

PGMIO_SENSITIVITY_DEFINITION_NPCF::PGMIO_SENSITIVITY_DEFINITION_NPCF(PGMIO_SENSITIVITY_SCHEME* scheme)
    : PGMIO_SENSITIVITY_DEFINITION(scheme)
{
}

// Gives the first position along a frame, using the same axis choice as get_bdata_width: columns
// for horizontal frames, rows for vertical ones.
int PGMIO_SENSITIVITY_DEFINITION_NPCF::get_start_bdata(const PGMIO_SENSITIVITY_RECT& rect) const
{
    return m_horisontal_frames ? rect.m_start_col : rect.m_start_row;
}

int PGMIO_SENSITIVITY_DEFINITION_NPCF::get_end_bdata(const PGMIO_SENSITIVITY_RECT& rect) const
{
    return m_horisontal_frames ? rect.m_end_col : rect.m_end_row;
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

namespace
{
// The largest contents of a definition archive.  The catalogue's largest CRAM has 21,184 frames
// of at most 4,776 bits: a definition of it holds some 300 KB of frame and bit tables and 19 KB
// for each offset map, so the bound holds over six hundred offset maps of such frames.
constexpr std::uint64_t PGMIO_SENSITIVITY_MAX_DEFINITION_SIZE = std::uint64_t(12) << 20;

// Reads and checks the definition archive named after the device's PCF. The caller owns the
// result; null means that it could not be read or did not pass the checks.
template <class T>
T* load_sensitivity_definition(const ZUR_UROICE* device)
{
    PGMIO_ASSERT(device != nullptr);
    const std::string& pcf = device->get_pcf();
    const std::string path = suite_path_in_folder(gen_get_device_db_fullpath(), "programmer/" + pcf);
    // The name is part of the archive path, so it is checked before the archive is opened.
    if (!PGMIO_PCF_DATA_SERVER::is_plain_name(pcf))
    {
        post_invalid_definition(gen_get_device_db_fullpath() + "/programmer/" + pcf);
        return nullptr;
    }
    PDB_ARCHIVE archive(path.c_str());
    T* def = nullptr;
    bool read = false;
    try
    {
        // The size limit is passed to the reader, so a larger archive is refused while reading and
        // not after its tables have been allocated.
        read = pgmio_pdb_read_root(def, &archive, ".seu", PGMIO_SENSITIVITY_MAX_DEFINITION_SIZE);
    }
    catch (const PDB_DATABASE_EXCEPTION& e)
    {
        pgmio_debug_print("ASD: %s", e.what());
        archive.close();
        post_invalid_definition(path);
        return nullptr;
    }
    archive.close();
    if (!read)
    {
        // A read that reports failure may still have left an object behind; deleting a null
        // pointer is harmless.
        delete def;
        return nullptr;
    }
    // Constant-database definitions, and any definition of a family that reads only the base
    // layout, are written with 4-byte frame entries.
    const bool four_byte_entries = std::is_same_v<T, PGMIO_SENSITIVITY_DEFINITION_PCF> ||
                                   !pgmio_sensitivity_family_reads_tags(device->get_family_type()) ||
                                   cfg_is_on("pgmio_asd_force_smh_rev1", false);
    std::string why;
    // The layout writer indexes the tables with values taken from the archive, so nothing may use
    // the definition before this point. The entry size affects the limit on offset map numbers and
    // has to allow for the layout that compress_asd_data can pick for this device.
    if (!PGMIO_SENSITIVITY_CHECK::definition_is_valid(*def, four_byte_entries, &why))
    {
        pgmio_debug_print("ASD: %s: %s", path.c_str(), why.c_str());
        delete def;
        post_invalid_definition(path);
        return nullptr;
    }
    // The device is needed later, when compress_asd_data picks the layout by its family; without
    // one the base layout is used.
    def->set_device(device);
    return def;
}
} // namespace

PGMIO_SENSITIVITY_DEFINITION_PCF* PGMIO_SENSITIVITY_DEFINITION_PCF::load_definition(const ZUR_UROICE* device)
{
    PGMIO_SENSITIVITY_DEFINITION_PCF* def = load_sensitivity_definition<PGMIO_SENSITIVITY_DEFINITION_PCF>(device);
    // The coverage image is a by-product: its result is not looked at, so a failed write does not
    // fail the load.
    if (def != nullptr && cfg_is_on("pgmio_asd_coverage_img", false))
        def->get_sensitivity_scheme()->create_coverage_data(device);
    return def;
}

PGMIO_SENSITIVITY_DEFINITION_NPCF* PGMIO_SENSITIVITY_DEFINITION_NPCF::load_definition(const ZUR_UROICE* device)
{
    PGMIO_SENSITIVITY_DEFINITION_NPCF* def = load_sensitivity_definition<PGMIO_SENSITIVITY_DEFINITION_NPCF>(device);
    if (def != nullptr && cfg_is_on("pgmio_asd_coverage_img", false))
        pgmio_debug_print("Dumping sensitivity data is not supported yet for NPCF devices");
    return def;
}

// ---------------------------------------------------------------------------
// Checks of a loaded definition
// ---------------------------------------------------------------------------

bool PGMIO_SENSITIVITY_CHECK::scheme_is_valid(const PGMIO_SENSITIVITY_SCHEME& scheme)
{
    // Widened to 64 bits so that the product in the next test cannot wrap and slip under the
    // limit.
    const std::uint64_t rows = scheme.m_rows;
    const std::uint64_t cols = scheme.m_cols;
    if (rows == 0 || cols == 0 || rows * cols > PGMIO_SENSITIVITY_MAX_CRAM_BITS)
        return false;
    for (const auto* list : {&scheme.m_never_rects, &scheme.m_always_rects})
        for (const PGMIO_SENSITIVITY_RECT& rect : *list)
            if (!rect_inside(rect, rows, cols))
                return false;
    // Skip rectangles count by their columns alone, so a dummy row 0 out of 1 stands in for their
    // rows.
    for (const PGMIO_SENSITIVITY_RECT& rect : scheme.m_skip_columns)
        if (!rect_inside(0, rect.m_start_col, 0, rect.m_end_col, 1, cols))
            return false;
    for (const PGMIO_SENSITIVITY_BLOCK_DEFINITION& def : scheme.m_block_definitions)
        for (const PGMIO_SENSITIVITY_RECT& rect : def.m_rects)
        {
            // This tests the block-local coordinates on their own; the placed positions follow in
            // the loop over the blocks. Links must name a rectangle of the same definition.
            if (!rect_inside(rect, rows, cols))
                return false;
            for (std::uint32_t link : rect.m_links)
                if (link >= def.m_rects.size())
                    return false;
        }
    for (const PGMIO_SENSITIVITY_BLOCK& block : scheme.m_blocks)
    {
        const PGMIO_SENSITIVITY_BLOCK_DEFINITION* def = scheme.get_block_definition(block.m_name);
        if (def == nullptr)
            return false;
        // The sums are formed in 64 bits because a start row of 4294967290 plus 10 would wrap to 4
        // in 32 bits and look valid. Passing here also means that translating these rectangles
        // later cannot leave the grid. Linked rectangles are covered as well, being members of the
        // same definition.
        for (const PGMIO_SENSITIVITY_RECT& rect : def->m_rects)
            if (!rect_inside(std::int64_t(block.m_start_row) + rect.m_start_row,
                             std::int64_t(block.m_start_col) + rect.m_start_col,
                             std::int64_t(block.m_start_row) + rect.m_end_row,
                             std::int64_t(block.m_start_col) + rect.m_end_col, rows, cols))
                return false;
    }
    return true;
}

// Runs the tests in dependency order: the scheme comes first because the widths and block
// definitions used afterwards are read from it, and table lengths come before table contents. The
// first broken rule is stored in why, which may be null.
bool PGMIO_SENSITIVITY_CHECK::definition_is_valid(const PGMIO_SENSITIVITY_DEFINITION& def, bool four_byte_entries,
                                                   std::string* why)
{
    const auto fail = [why](const char* rule) {
        if (why != nullptr)
            *why = rule;
        return false;
    };
    if (def.m_sensitivity_scheme == nullptr)
        return fail("no scheme");
    const PGMIO_SENSITIVITY_SCHEME& scheme = *def.m_sensitivity_scheme;
    if (!scheme_is_valid(scheme))
        return fail("geometry or rectangles");
    const std::uint64_t badd_width = def.get_badd_width();
    const std::uint64_t bdata_width = def.get_bdata_width();
    if (def.m_bdata_to_boffset.size() != bdata_width || def.m_badd_to_asd_frame.size() != badd_width ||
        def.m_badd_to_offset_map.size() != badd_width || def.m_badd_to_data_offset.size() != badd_width)
        return fail("table lengths");
    if (def.m_frame_bits == 0 || def.m_frames == 0 || def.m_frames > badd_width || def.m_num_skip_frames > def.m_frames)
        return fail("frame counts");
    // The no-frame value marks a position that has no bit in the frame; the writer passes over it.
    // Other values index an offset map, whose length is checked below to be m_frame_bits.
    for (std::uint32_t boffset : def.m_bdata_to_boffset)
        if (boffset != SENSITIVITY_MAP_NO_FRAME && boffset >= def.m_frame_bits)
            return fail("frame bit positions");
    const std::size_t maps = def.m_offset_map.size();
    if (maps == 0 || def.m_offset_map_entries.size() != maps)
        return fail("offset map count");
    // A frame's list holds always-rectangles and translated rectangles; its slot count is
    // bounded by them.
    std::uint64_t max_entries = scheme.m_always_rects.size() + 1;
    // The lookup cannot return null here, since scheme_is_valid has found a definition for each
    // block. Two always-rectangles and blocks of 3 and 4 rectangles give a limit of 2 + 1 + 3 + 4
    // = 10.
    for (const PGMIO_SENSITIVITY_BLOCK& block : scheme.m_blocks)
        max_entries += scheme.get_block_definition(block.m_name)->m_rects.size();
    for (std::size_t k = 0; k < maps; ++k)
    {
        const std::uint32_t entries = def.m_offset_map_entries[k];
        if (entries == 0 || entries > max_entries || def.m_offset_map[k].size() != def.m_frame_bits)
            return fail("offset map entries");
        // A slot is a position inside a frame's data block, so keeping it below the entry count
        // keeps fill_frame_data within that block.
        for (std::int32_t slot : def.m_offset_map[k])
            if (slot < 0 || std::uint32_t(slot) >= entries)
                return fail("offset map slots");
    }
    // Data numbers first appear in increasing order along the frame addresses; the frames of
    // one data block share its offset map.
    std::vector<std::int32_t> block_map;
    std::uint64_t data_bytes = 0;
    for (std::size_t badd = 0; badd < badd_width; ++badd)
    {
        const std::uint32_t frame = def.m_badd_to_asd_frame[badd];
        if (frame == SENSITIVITY_MAP_NO_FRAME)
        {
            // Repeats the arithmetic of get_frame_for_skipped_badd, so that the entry written for
            // a skipped address lies inside the frame table.
            if (def.m_num_skip_frames != 0 &&
                (badd >= scheme.m_cols || scheme.m_cols - badd - 1 >= def.m_frames))
                return fail("skipped frame outside the frame table");
            continue;
        }
        if (frame >= def.m_frames)
            return fail("ASD frame numbers");
        const std::int32_t map = def.m_badd_to_offset_map[badd];
        const std::int32_t data = def.m_badd_to_data_offset[badd];
        // Four-byte entries hold the map number in one byte, where 0xFF is taken by skipped
        // frames, so 0xFE is the largest usable number. Six-byte entries have two bytes and allow
        // up to 0xFFFE.
        if (map < 0 || std::size_t(map) >= maps || std::size_t(map) > (four_byte_entries ? 0xFEu : 0xFFFEu))
            return fail("offset map numbers");
        // A data number may repeat an earlier one or be the next new one: 0, 0, 1, 0, 2 passes,
        // while 0, 2 fails. The writer assigns offsets in one pass and depends on this.
        if (data < 0 || std::size_t(data) > block_map.size())
            return fail("data numbers");
        if (std::size_t(data) == block_map.size())
        {
            block_map.push_back(map);
            // A block is rounded up to whole bytes, so 13 entries take 2. It is counted once, at
            // its first appearance, however many frames share it.
            data_bytes += (std::uint64_t(def.m_offset_map_entries[std::size_t(map)]) + 7) / 8;
        }
        else if (block_map[std::size_t(data)] != map)
            return fail("data block with two offset maps");
    }
    // The writer sizes its data section from m_sensitivity_data_bytes but places blocks by their
    // entry counts. A stored total that is too small would let the blocks run past the section.
    if (block_map.empty() || data_bytes != def.m_sensitivity_data_bytes)
        return fail("sensitivity data bytes");
    // The largest image (6-byte entries, 8-bit tags) must fit 32-bit positions.
    const std::uint64_t image = 32 + std::uint64_t(def.m_frames) * 6 + 3 +
                                std::uint64_t(maps) * 2 * def.m_frame_bits + 3 + data_bytes * 8 + 3 + 512;
    // The terms are the 32-byte header, the frame table, the offset maps, the data and the tag
    // map, with up to 3 bytes of padding after each of the middle three. The tag map reaches 512
    // bytes at 8-bit tags.
    if (image > 0xFFFFFFFFu)
        return fail("image size");
    return true;
}

// Returns false without a message when the device lacks the PCF information the writer needs. The
// bitmap must hold at least the given number of bits.
bool pgmio_sensitivity_write_img(const unsigned char* bitmap, std::uint64_t bits, const ZUR_UROICE* device,
                                 const std::string& file_name)
{
    if (device == nullptr || !pgmio_device_has_pcf_info(*device))
        return false;
    const PGMIO_PCF_FILE_INFO* set = pgmio_f2p_first_pcf_set(device);
    const PGMIO_F2P_CONSTANTS* f2p = set == nullptr ? nullptr : set->get_f2p_constants();
    if (f2p == nullptr || set->get_spare_row_constants() == nullptr || f2p->m_n_frames == 0)
        return false;
    // The writer reads the device's whole CRAM: pad the bitmap to it.
    const std::uint64_t layout_bits = std::uint64_t(f2p->m_frame_bits) * f2p->m_n_frames;
    std::vector<unsigned char> cram((std::max(bits, layout_bits) + 7) / 8, 0);
    // The copy fits because the buffer was sized from the larger of the two bit counts; what lies
    // beyond the bitmap stays zero.
    std::memcpy(cram.data(), bitmap, (bits + 7) / 8);
    return PGMIO_TE_IMG::write(cram.data(), nullptr, device, file_name);
}

// ---------------------------------------------------------------------------
// Sensitivity map of a design, sensitivity ID
// ---------------------------------------------------------------------------

PGMIO_SENSITIVITY_MAP::PGMIO_SENSITIVITY_MAP(const std::vector<unsigned char>& mask_bytes)
    : m_data(pgmio_create_pcf_sensitivity_map_data(mask_bytes))
{
}

// Delegating means the object counts as constructed once the first constructor returns, so the
// destructor still releases m_data if set_device_name throws.
PGMIO_SENSITIVITY_MAP::PGMIO_SENSITIVITY_MAP(const std::vector<unsigned char>& mask_bytes, std::string& device_name)
    : PGMIO_SENSITIVITY_MAP(mask_bytes)
{
    set_device_name(device_name);
}

// Null input gives a map without data, which pgmio_write_smh_hex accepts as nothing to write.
PGMIO_SENSITIVITY_MAP::PGMIO_SENSITIVITY_MAP(PGMIO_ASD_DATA* asd_data)
    : m_data(asd_data == nullptr ? nullptr : pgmio_create_pcf_sensitivity_map_data_for_asd(asd_data))
{
}

PGMIO_SENSITIVITY_MAP::~PGMIO_SENSITIVITY_MAP()
{
    delete m_data;
    delete m_definition;
}

// May be called again to switch devices. The old definition is deleted and the pointer cleared
// before loading, so an unknown name or a failed load leaves null and not a dangling pointer.
void PGMIO_SENSITIVITY_MAP::set_device_name(const std::string& name)
{
    m_device = ZUR_UROICE_INDEX::lookup_device(name);
    delete m_definition;
    m_definition = nullptr;
    if (m_device != nullptr)
        m_definition = PGMIO_SENSITIVITY_DEFINITION_PCF::load_definition(m_device);
}

// The length counts bits, not bytes. Zero or a negative length gives the ID 0.
std::uint32_t pgmio_compute_sensitivity_id(const char* bytes, int length)
{
    return sensitivity_id_of_bits(reinterpret_cast<const unsigned char*>(bytes), length <= 0 ? 0 : unsigned(length));
}

bool pgmio_write_smh_hex(const FIO_PATH& path, PGMIO_SENSITIVITY_MAP_DATA* data)
{
    // Having no image is not an error: no file is written and the caller sees success.
    if (data == nullptr || data->get_bytes() == nullptr)
        return true;
    FIO_PATH smh(path);
    // Works on a copy, so the caller's path keeps its extension.
    smh.set_extension("smh");
    // The HEX writer counts bits in 32 bits.
    if (data->get_num_bytes() > 0x1FFFFFFFu)
    {
        // At the limit, 0x1FFFFFFF bytes are 0xFFFFFFF8 bits and still fit; one byte more makes
        // 0x100000000, which does not.
        pgmio_post_file_io_error(smh.fullpath());
        return false;
    }
    PGMIO_FILE_OPTIONS options;
    options.set_hex_address_count_up(true);
    return pgmio_write_hex_file(smh, data->get_bytes(), data->get_num_bytes() * 8, &options, false, true, false);
}
