/*
 * Exercises the SEU sensitivity map code on a CRAM small enough to work out by hand, from
 * rectangles up to the HEX file. A scheme says which bits matter, a definition adds the tables
 * that map columns or rows to ASD frames, and create_asd_data joins a definition with region masks
 * into a binary image. Tables written by hand serve as input for the archive and image tests and
 * as the expected result for the generator tests. Most refusals are recognised by the posted
 * message, so a capture, often the one in SEU_WORLD, must be alive first. Settings are
 * process-wide and are cleared when a SEU_WORLD ends.
 */
#include "pgmio_sensitivity_map.h"

#include "pgmio_bitfield.h"
#include "pgmio_pcf_archive_util.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pdb_root.h"
#include "pgmio_pof2_sys.h"
#include "pgmio_pr_mask.h"
#include "pgmio_sensitivity_check.h"
#include "pgmio_sensitivity_data.h"
#include "pgmio_sensitivity_scribe.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"
#include "zur_uroice_index_test.h"
#include "zur_uroice_provider.h"

#include "asherbyl.h"
#include "cfg.h"
#include "cfg_test.h"
#include "dstr_translator_enums_auto.h"
#include "fio.h"
#include "gen.h"
#include "msg_test.h"
#include "pdb_test_util.h"
#include "npcf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using BYTES = std::vector<unsigned char>;
// Marks a frame address that has no ASD frame. It is all ones, as is the frame entry written for a
// skipped frame.
constexpr std::uint32_t NO_FRAME = 0xFFFFFFFFu;

// A 4-row, 3-column CRAM: row 3 is always sensitive; block "B" (rows 0-1 of one column) is
// placed on columns 0 and 2.  Frames are columns; ASD frames run 2, 0, 1.
PGMIO_SENSITIVITY_SCHEME* tiny_scheme()
{
    // The caller owns the result: tests hold it in a unique_ptr or hand it to a definition.
    auto* scheme = new PGMIO_SENSITIVITY_SCHEME();
    scheme->m_rows = 4;
    scheme->m_cols = 3;
    // Corners are start row, start column, end row, end column, both ends included, so this is row
    // 3 over columns 0 to 2.
    scheme->m_always_rects.emplace_back(3, 0, 3, 2);
    PGMIO_SENSITIVITY_BLOCK_DEFINITION def("B", 2, 1);
    PGMIO_SENSITIVITY_RECT rect(0, 0, 1, 0);
    def.add_rect(rect);
    // The definition is copied into the scheme here, so its rectangle has to be added before this
    // line.
    scheme->m_block_definitions.push_back(def);
    scheme->m_blocks.emplace_back("B", 0, 0, 1, 0);
    scheme->m_blocks.emplace_back("B", 0, 2, 1, 2);
    return scheme;
}

// The frame tables of the tiny scheme, as the generator makes them (checked against it below).
template <class T>
std::unique_ptr<T> tiny_definition()
{
    auto def = std::make_unique<T>(tiny_scheme());
    // One frame per column and one frame bit per row; the two arrays below that describe bits have
    // 4 entries and the ones that describe frame addresses have 3.
    def->m_frames = 3;
    def->m_frame_bits = 4;
    def->m_bdata_to_boffset = {0, 1, 2, 3};
    // Indexed by column: column 0 is written as ASD frame 2, column 1 as frame 0 and column 2 as
    // frame 1.
    def->m_badd_to_asd_frame = {2, 0, 1};
    // Columns 0 and 2 have the same layout of rectangles and share map 0; column 1 has row 3 alone
    // and uses map 1.
    def->m_badd_to_offset_map = {0, 1, 0};
    // Sharing a layout is not enough to share data: the three columns hold different rectangles,
    // so each has its own data block.
    def->m_badd_to_data_offset = {0, 1, 2};
    // Entry b of a map is the data slot of frame bit b, with 0 for a bit that no rectangle covers.
    // In map 0, rows 0 and 1 are the block in slot 1, row 2 is uncovered and row 3 is slot 2.
    def->m_offset_map = {{1, 1, 0, 2}, {0, 0, 0, 1}};
    // Slot 0 is counted too, so map 0 with slots 0, 1 and 2 has 3 entries and map 1 has 2.
    def->m_offset_map_entries = {3, 2};
    // Three blocks of one byte: with one-bit tags the 3 or 2 entries of a block fit in a byte.
    def->m_sensitivity_data_bytes = 3;
    return def;
}

// Map data of masks (region ID, bytes).
std::unique_ptr<PGMIO_SENSITIVITY_MAP_DATA> map_data(const std::vector<std::pair<int, BYTES>>& masks)
{
    // A mask is a row-major bitmap of the CRAM with the lowest bit first: bit (row, column) is
    // number row x columns + column. On the 3-column CRAM, (1,2) is bit 5, which is 0x20 of byte
    // 0, and (3,0) is bit 9, which is 0x02 of byte 1.
    auto* asd = new PGMIO_ASD_DATA();
    for (const auto& [id, bytes] : masks)
        asd->push_back(new PGMIO_ASD_MASK(bytes, id));
    return std::unique_ptr<PGMIO_SENSITIVITY_MAP_DATA>(pgmio_create_pcf_sensitivity_map_data_for_asd(asd));
}

// Takes a copy, so the bytes compared are those of this moment even if the map data is built
// again.
BYTES image_of(const PGMIO_SENSITIVITY_MAP_DATA& data)
{
    return BYTES(data.get_bytes(), data.get_bytes() + data.get_num_bytes());
}

// Lowest byte first: 0x12445341 becomes 41 53 44 12. That is why tests read the layout number from
// byte 3 of an image.
BYTES le32(std::uint32_t v)
{
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

BYTES sensitivity_cat(std::initializer_list<BYTES> parts)
{
    BYTES all;
    for (const BYTES& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Counts over the whole list of captured messages, so a test that repeats a case clears the list
// first or expects a running total.
std::size_t count_named(const std::string& name)
{
    std::size_t n = 0;
    for (const MSG_TEST_RECORD& record : msg_test_get_messages())
        if (record.name == name)
            ++n;
    return n;
}

// Returns the first match. With no such message the text is empty, and a search for a phrase in it
// fails the check as it should.
std::string text_of(const std::string& name)
{
    for (const MSG_TEST_RECORD& record : msg_test_get_messages())
        if (record.name == name)
            return record.text;
    return "";
}

// A catalogue device of a family and PCF name; a device database folder of its own, where
// archives are written as the loaders read them.
class SEU_WORLD
{
public:
    SEU_WORLD() : m_folder("seu_")
    {
        // Archives are stored one level down, under "programmer", while the database path names
        // the folder above it.
        std::filesystem::create_directories(m_folder.path() + "/programmer");
        gen_set_device_db_fullpath(m_folder.path());
    }
    ~SEU_WORLD() { cfg_test_clear_overrides(); }

    const ZUR_UROICE* device(DEV_FAMILY_ENUM family, const std::string& pcf)
    {
        // Devices are named by how many exist already, SEUDEV0 first, and the world owns them. A
        // definition that was given such a device must not use it after the world has gone.
        m_devices.emplace_back(ZUR_UROICE_FACTORY::create_device("SEUDEV" + std::to_string(m_devices.size()),
                                                                 DEV_DEVICE_ENUM(0), family, family, DEV_PKG_INVALID,
                                                                 0, pcf, "NONE", false, false, false, true, false,
                                                                 nullptr, 0, 0, 0, 0, 0));
        return m_devices.back().get();
    }
    std::string archive_file(const std::string& pcf) const { return m_folder.path() + "/programmer/" + pcf + ".seu"; }
    template <class T>
    void store(T* def, const std::string& pcf)
    {
        PDB_ARCHIVE archive((m_folder.path() + "/programmer/" + pcf).c_str());
        // The ASSERT leaves just this helper; the calling test goes on and then fails on its own
        // read.
        ASSERT_TRUE(pgmio_pdb_write_root(def, &archive, ".seu", 7));
        archive.close();
    }
    const std::string& path() const { return m_folder.path(); }

private:
    TEST_FOLDER m_folder;
    std::vector<std::unique_ptr<ZUR_UROICE>> m_devices;
    // Lives as long as the world, so the message helpers work anywhere in a test that has one.
    MSG_TEST_CAPTURE m_capture;
};

// Compares the frame tables and the size estimates but neither the scheme nor the device, so
// callers check those themselves where they matter.
void expect_same_tables(const PGMIO_SENSITIVITY_DEFINITION& a, const PGMIO_SENSITIVITY_DEFINITION& b)
{
    EXPECT_EQ(a.m_horisontal_frames, b.m_horisontal_frames);
    EXPECT_EQ(a.m_frames, b.m_frames);
    EXPECT_EQ(a.m_frame_bits, b.m_frame_bits);
    EXPECT_EQ(a.m_bdata_to_boffset, b.m_bdata_to_boffset);
    EXPECT_EQ(a.m_badd_to_asd_frame, b.m_badd_to_asd_frame);
    EXPECT_EQ(a.m_badd_to_offset_map, b.m_badd_to_offset_map);
    EXPECT_EQ(a.m_badd_to_data_offset, b.m_badd_to_data_offset);
    EXPECT_EQ(a.m_offset_map, b.m_offset_map);
    EXPECT_EQ(a.m_offset_map_entries, b.m_offset_map_entries);
    EXPECT_EQ(a.m_sensitivity_data_bytes, b.m_sensitivity_data_bytes);
    EXPECT_EQ(a.m_sensitivity_data_bits, b.m_sensitivity_data_bits);
    EXPECT_EQ(a.m_total_asd_data_size, b.m_total_asd_data_size);
    EXPECT_EQ(a.m_header_bits, b.m_header_bits);
    EXPECT_EQ(a.m_frame_info_bits, b.m_frame_info_bits);
    EXPECT_EQ(a.m_offset_map_bits, b.m_offset_map_bits);
    EXPECT_EQ(a.m_num_skip_frames, b.m_num_skip_frames);
}

// Reflected CRC-32, one bit at a time.
std::uint32_t reference_crc(const BYTES& data, std::uint64_t bits, std::uint32_t init, std::uint32_t poly,
                            std::uint32_t xorout)
{
    std::uint32_t reg = init;
    for (std::uint64_t i = 0; i < bits; ++i)
    {
        // Bits are taken lowest first within a byte, and the count need not be a multiple of 8:
        // with 13 bits, the upper three bits of the second byte are ignored.
        const std::uint32_t bit = (data[i / 8] >> (i % 8)) & 1u;
        // The low bit of the register and the incoming bit decide whether the polynomial is
        // applied after the right shift, so the polynomial must be given in bit-reversed form.
        reg = ((reg ^ bit) & 1u) ? (reg >> 1) ^ poly : reg >> 1;
    }
    return reg ^ xorout;
}

PGMIO_PCF_FILE_INFO* constants(std::uint32_t width, std::uint32_t frame_size, const std::vector<std::uint32_t>& pads)
{
    PGMIO_F2P_CONSTANTS f2p(1, 0, frame_size, "ZPDS16", 1, 1, width);
    // Lanes beyond the end of pads get padding 0, so {1} on an 8-bit bus pads lane 0 by one and
    // leaves lanes 1 to 7 without any.
    for (std::uint32_t i = 0; i < width; ++i)
        f2p.set_parallel_padding_data(i, i < pads.size() ? pads[i] : 0);
    auto* info = new PGMIO_PCF_FILE_INFO();
    info->set_f2p_constants(&f2p);
    return info;
}

// Owns the infos behind the raw pointers that the generator reads through the list. One object can
// serve several generator calls but must not be copied, since its destructor deletes what the list
// points to.
struct PCF_INFOS
{
    explicit PCF_INFOS(PGMIO_PCF_FILE_INFO* info) { list.push_back(info); }
    ~PCF_INFOS()
    {
        for (auto* info : list)
            delete info;
    }
    std::vector<PGMIO_PCF_FILE_INFO*> list;
};

// Option-bit device data for the tiny scheme: column frames, ASD frames 2, 0, 1, data index
// b at frame bit b.
NPCF_DEVICE_INFO tiny_device_data()
{
    NPCF_DEVICE_INFO info("seu_family", 32);
    // Constant 5 is the number of frame addresses and constant 6 the number of data bits in a
    // frame. They have to agree with the 3 columns and 4 rows of the scheme, and the refusal table
    // of the generator test breaks each in turn.
    info.set_const(NPCF_PARAMETER_TYPE(5), 3);
    info.set_const(NPCF_PARAMETER_TYPE(6), 4);
    // Goes with frames that are columns; row_frames_definition, whose frames are rows, leaves it
    // out.
    info.set_const(NPCF_PARAMETER_TYPE(54), 1);
    // Argument 13 lists the ASD frame of each frame address and argument 20 the frame bit of each
    // data index, the same values as in tiny_definition.
    info.add_argument(NPCF_ARGUMENT(NPCF_ARG_TYPE(13), 73, {{2, 0, 1}}));
    info.add_argument(NPCF_ARGUMENT(NPCF_ARG_TYPE(20), 73, {{0, 1, 2, 3}}));
    return info;
}
// How often a refused read made, unlinked and destroyed the counting definition below.
struct SEU_REFUSED_COUNTS
{
    int constructed = 0;
    int unlinked = 0;
    int destroyed = 0;
};

// A definition of constant-database frames that counts its lives; archives hold it under a
// class id of its own.
class SEU_REFUSED_DEFINITION : public PGMIO_SENSITIVITY_DEFINITION_PCF
{
public:
    // Both constructors count, so an object is seen however it was made; the one with a scheme is
    // what tiny_definition calls.
    SEU_REFUSED_DEFINITION() { ++s_counts.constructed; }
    explicit SEU_REFUSED_DEFINITION(PGMIO_SENSITIVITY_SCHEME* scheme) : PGMIO_SENSITIVITY_DEFINITION_PCF(scheme)
    {
        ++s_counts.constructed;
    }
    ~SEU_REFUSED_DEFINITION() override { ++s_counts.destroyed; }
    // Counts first and then forwards, so the base class still lets go of what it holds.
    void pdb_unlink() noexcept
    {
        ++s_counts.unlinked;
        PGMIO_SENSITIVITY_DEFINITION_PCF::pdb_unlink();
    }
    void serialize(PDB_SEGMENT& seg) override { PGMIO_SENSITIVITY_DEFINITION_PCF::serialize(seg); }
    // Returning its own thunk is what stores the object under this class's id. With the inherited
    // one a read would make a plain definition and nothing would be counted.
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override { return &s_thunk; }
    void* pdb_this_ptr() const override { return const_cast<SEU_REFUSED_DEFINITION*>(this); }
    static PDB_CLASS_THUNK<SEU_REFUSED_DEFINITION> s_thunk;
    // Static because a refused read returns no object that could be asked. The test sets the
    // counts to zero just before the read.
    static inline SEU_REFUSED_COUNTS s_counts;
};
PDB_CLASS_THUNK<SEU_REFUSED_DEFINITION> SEU_REFUSED_DEFINITION::s_thunk(&PGMIO_SENSITIVITY_DEFINITION::s_thunk,
                                                                        0x5E0A0001u, "PGMIO",
                                                                        "pgmio_sensitivity_test", 1);
} // namespace

// ---------------------------------------------------------------------------
// Rectangles and blocks
// ---------------------------------------------------------------------------

TEST(PgmioSensitivityRect, Predicates)
{
    const PGMIO_SENSITIVITY_RECT base(2, 2, 5, 5);
    struct ROW
    {
        PGMIO_SENSITIVITY_RECT other;
        bool overlap;
        bool equal;
    };
    // The overlap relation is narrower than sharing a bit and depends on which rectangle is asked.
    // An equal rectangle, a crossing strip and one enclosed by base all give false, while a
    // rectangle that encloses base gives true. It cannot be used to prove two rectangles disjoint.
    const ROW rows[] = {
        {{2, 2, 5, 5}, false, true},    // itself
        {{4, 4, 8, 8}, true, false},    // base's end corner inside other
        {{3, 0, 4, 9}, false, false},   // a crossing strip: neither of base's row edges in its rows
        {{0, 0, 3, 3}, true, false},    // base's start corner inside other
        {{0, 0, 9, 9}, true, false},    // other encloses base
        {{3, 3, 4, 4}, false, false},   // base encloses other without an edge inside it
        {{6, 6, 7, 7}, false, false},   // apart
        {{2, 5, 5, 9}, true, false},    // shares base's end column
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.other.m_start_row) + "," + std::to_string(row.other.m_start_col));
        EXPECT_EQ(base.overlap(row.other), row.overlap);
        EXPECT_EQ(base == row.other, row.equal);
    }
    PGMIO_SENSITIVITY_RECT linked(2, 2, 5, 5);
    linked.add_link(7);
    EXPECT_TRUE(base == linked);  // links are not compared

    // Orders by start row and then end row without looking at columns: both start at row 1, and 3
    // is less than 4 although column 9 is greater than 0.
    EXPECT_TRUE(PGMIO_SENSITIVITY_RECT(1, 9, 3, 9).sort_by_row(PGMIO_SENSITIVITY_RECT(1, 0, 4, 0)));
    EXPECT_FALSE(PGMIO_SENSITIVITY_RECT(1, 0, 4, 0).sort_by_row(PGMIO_SENSITIVITY_RECT(1, 9, 3, 9)));
    EXPECT_FALSE(base.sort_by_row(base));
    // The same rule for columns: the starts are equal and end column 3 is below 4, so row 9
    // against row 0 plays no part.
    EXPECT_TRUE(PGMIO_SENSITIVITY_RECT(9, 1, 9, 3).sort_by_col(PGMIO_SENSITIVITY_RECT(0, 1, 0, 4)));
    EXPECT_FALSE(base.sort_by_col(base));

    // Translation adds the block's start to both corners: (2,2)-(5,5) with start (10,20) becomes
    // (12,22)-(15,25). The block's end of 99 has no effect, and links are dropped.
    const PGMIO_SENSITIVITY_RECT moved(linked, PGMIO_SENSITIVITY_BLOCK("B", 10, 20, 99, 99));
    EXPECT_TRUE(moved == PGMIO_SENSITIVITY_RECT(12, 22, 15, 25));
    EXPECT_TRUE(moved.get_links().empty());

    PGMIO_SENSITIVITY_BLOCK_DEFINITION def("B", 4, 4);
    PGMIO_SENSITIVITY_RECT first(0, 0, 1, 1);
    PGMIO_SENSITIVITY_RECT second(2, 2, 3, 3);
    second.add_link(0);
    EXPECT_EQ(def.add_rect(first), 0u);
    EXPECT_EQ(def.add_rect(second), 1u);
    PGMIO_SENSITIVITY_RECT again(2, 2, 3, 3);
    // Adding an equal rectangle returns the index of the one already there. The stored links stay
    // as they were, although the new rectangle has none.
    EXPECT_EQ(def.add_rect(again), 1u);
    EXPECT_EQ(def.get_rect(1).get_links(), std::vector<std::uint32_t>{0});
}

// The block order is a strict weak order, and agrees with "some coordinate smaller" wherever
// that relation is asymmetric.
TEST(PgmioSensitivityBlock, OrderIsStrictWeak)
{
    // A fixed seed keeps the chosen blocks the same from run to run.
    std::mt19937 random(7);
    // Three values for four coordinates allow 81 different blocks, so 60 draws give plenty of ties
    // and near misses, where an ordering is most easily wrong.
    std::uniform_int_distribution<unsigned> coordinate(0, 2);
    std::vector<PGMIO_SENSITIVITY_BLOCK> blocks;
    for (int i = 0; i < 60; ++i)
        blocks.emplace_back("B", coordinate(random), coordinate(random), coordinate(random), coordinate(random));
    // This relation alone is no ordering: (0,1) and (1,0) are each smaller in one coordinate, so
    // it holds both ways. It therefore binds the block order just in pairs where it holds one way.
    const auto any_smaller = [](const PGMIO_SENSITIVITY_BLOCK& a, const PGMIO_SENSITIVITY_BLOCK& b) {
        return a.m_start_row < b.m_start_row || a.m_end_row < b.m_end_row || a.m_start_col < b.m_start_col ||
               a.m_end_col < b.m_end_col;
    };
    const auto equivalent = [](const PGMIO_SENSITIVITY_BLOCK& a, const PGMIO_SENSITIVITY_BLOCK& b) {
        return !(a < b) && !(b < a);
    };
    for (const auto& a : blocks)
    {
        EXPECT_FALSE(a < a);
        for (const auto& b : blocks)
        {
            EXPECT_FALSE(a < b && b < a);
            if (any_smaller(a, b) && !any_smaller(b, a))
            {
                EXPECT_TRUE(a < b);
            }
            // Goes through all 216000 triples. Transitivity of the order and of equivalence is
            // what sorting and ordered containers rely on; without the second, equal keys could
            // compare as different through a third one.
            for (const auto& c : blocks)
            {
                if (a < b && b < c)
                {
                    EXPECT_TRUE(a < c);
                }
                if (equivalent(a, b) && equivalent(b, c))
                {
                    EXPECT_TRUE(equivalent(a, c));
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Scheme: translation, lists, skip map
// ---------------------------------------------------------------------------

TEST(PgmioSensitivityScheme, TranslationListsAndSkipMap)
{
    std::unique_ptr<PGMIO_SENSITIVITY_SCHEME> scheme(tiny_scheme());
    // The second pass shows that translating the blocks is done once and kept, while the lists
    // themselves are filled from scratch.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        // The caller sizes the lists, one entry per column here and one per row further down.
        PGMIO_SENSITIVITY_RECT_LISTS lists(3);
        scheme->build_column_rects_list(lists);
        ASSERT_EQ(scheme->get_translated_rects().size(), 2u);  // not duplicated by the second pass
        ASSERT_EQ(lists[0].size(), 2u);
        // The lists point into the scheme instead of holding copies, so they are of use while the
        // scheme lives and its rectangle vectors are not resized.
        EXPECT_EQ(lists[0][0], &scheme->m_always_rects[0]);  // always-rectangles first
        EXPECT_TRUE(*lists[0][1] == PGMIO_SENSITIVITY_RECT(0, 0, 1, 0));
        // Column 1 has no block on it, which leaves row 3's rectangle alone.
        EXPECT_EQ(lists[1].size(), 1u);
        EXPECT_TRUE(*lists[2][1] == PGMIO_SENSITIVITY_RECT(0, 2, 1, 2));
    }
    PGMIO_SENSITIVITY_RECT_LISTS rows(4);
    scheme->build_row_rects_list(rows);
    // Row 0 meets the block twice, in columns 0 and 2; row 2 meets nothing; row 3 meets the
    // always-rectangle once although it spans three columns.
    EXPECT_EQ(rows[0].size(), 2u);
    EXPECT_EQ(rows[2].size(), 0u);
    EXPECT_EQ(rows[3].size(), 1u);

    // A copy is deep: it owns translated rectangles of its own.
    const PGMIO_SENSITIVITY_SCHEME copy(*scheme);
    PGMIO_SENSITIVITY_SCHEME other(copy);
    EXPECT_NE(other.get_translated_rects()[0].get(), scheme->get_translated_rects()[0].get());

    PGMIO_SENSITIVITY_SCHEME wide;
    wide.m_cols = 10;
    // Columns 3 to 5 with both ends included, so three are skipped.
    wide.m_skip_columns.emplace_back(0, 3, 0, 5);
    EXPECT_EQ(wide.create_skip_columns_map(), 3u);
    EXPECT_EQ(wide.get_skip_columns_map(),
              (std::vector<bool>{false, false, false, true, true, true, false, false, false, false}));
    wide.m_skip_columns.emplace_back(0, 7, 0, 7);
    EXPECT_EQ(wide.create_skip_columns_map(), 3u);  // built once

    // The definition gets a scheme of its own, copied from wide, which is a local object.
    PGMIO_SENSITIVITY_DEFINITION_PCF def(new PGMIO_SENSITIVITY_SCHEME(wide));
    // With no frames counted as skipped, a skipped address has no place in the frame table at all.
    EXPECT_EQ(def.get_frame_for_skipped_badd(0), NO_FRAME);
    def.m_num_skip_frames = 1;
    // When skipped frames do take up room, the position is counted from the far end: 10 columns -
    // 1 - address 0 = 9.
    EXPECT_EQ(def.get_frame_for_skipped_badd(0), 9u);
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_SENSITIVITY_DEFINITION_PCF(nullptr), "sensitivity_scheme != NULL", "PGMIO");
}

// ---------------------------------------------------------------------------
// Archives
// ---------------------------------------------------------------------------

TEST(PgmioSensitivityArchive, BothSubclassesRoundTrip)
{
    SEU_WORLD world;
    auto pcf = tiny_definition<PGMIO_SENSITIVITY_DEFINITION_PCF>();
    // These sizes, the never-rectangle and the skip column are set to values of their own so that
    // a member lost in the archive shows up.
    pcf->m_total_asd_data_size = 1440;
    pcf->m_header_bits = 256;
    pcf->m_sensitivity_scheme->m_never_rects.emplace_back(0, 1, 0, 1);
    pcf->m_sensitivity_scheme->m_skip_columns.emplace_back(0, 1, 0, 1);
    auto npcf = tiny_definition<PGMIO_SENSITIVITY_DEFINITION_NPCF>();
    npcf->m_frame_info_bits = 144;
    world.store(pcf.get(), "tinyp");
    world.store(npcf.get(), "tinyn");

    // The archive is found by the device's PCF name, so it has to match the name used in store.
    const ZUR_UROICE* device = world.device(DEV_FAMILY_JEBROIIGZ, "tinyp");
    std::unique_ptr<PGMIO_SENSITIVITY_DEFINITION_PCF> read(PGMIO_SENSITIVITY_DEFINITION_PCF::load_definition(device));
    ASSERT_NE(read, nullptr);
    expect_same_tables(*read, *pcf);
    // The device is not part of the archive; loading sets it on the definition.
    EXPECT_EQ(read->get_device(), device);
    const PGMIO_SENSITIVITY_SCHEME& scheme = *read->get_sensitivity_scheme();
    EXPECT_EQ(scheme.m_rows, 4u);
    ASSERT_EQ(scheme.m_block_definitions.size(), 1u);
    EXPECT_EQ(scheme.m_block_definitions[0].get_name(), "B");
    ASSERT_EQ(scheme.m_blocks.size(), 2u);
    EXPECT_EQ(scheme.m_blocks[1].get_start_col(), 2u);
    EXPECT_TRUE(scheme.m_never_rects.at(0) == PGMIO_SENSITIVITY_RECT(0, 1, 0, 1));

    std::unique_ptr<PGMIO_SENSITIVITY_DEFINITION_NPCF> read_n(
        PGMIO_SENSITIVITY_DEFINITION_NPCF::load_definition(world.device(DEV_FAMILY_JOSTLEMAR, "tinyn")));
    ASSERT_NE(read_n, nullptr);
    expect_same_tables(*read_n, *npcf);

    // No archive: no definition and no message; a name that leaves its folder is refused.
    EXPECT_EQ(PGMIO_SENSITIVITY_DEFINITION_PCF::load_definition(world.device(DEV_FAMILY_JEBROIIGZ, "absent")), nullptr);
    EXPECT_EQ(count_named("EPGMIO_INVALID_FILE"), 0u);
    // A readable copy is put where "../tinyp" leads. A missing file gives no message, so the
    // message below shows that the name itself was refused.
    std::filesystem::copy_file(world.archive_file("tinyp"), world.path() + "/tinyp.seu");
    EXPECT_EQ(PGMIO_SENSITIVITY_DEFINITION_PCF::load_definition(world.device(DEV_FAMILY_JEBROIIGZ, "../tinyp")),
              nullptr);
    EXPECT_EQ(count_named("EPGMIO_INVALID_FILE"), 1u);
    // The two subclasses share a class id, yet an archive of one is no definition of the other.
    EXPECT_EQ(PGMIO_SENSITIVITY_DEFINITION_PCF::load_definition(world.device(DEV_FAMILY_JEBROIIGZ, "tinyn")), nullptr);
    // The count runs on through the test: none for the absent archive, one for the name, and now
    // one for the wrong subclass.
    EXPECT_EQ(count_named("EPGMIO_INVALID_FILE"), 2u);
}

TEST(PgmioSensitivityArchive, EveryTruncationIsRefused)
{
    SEU_WORLD world;
    auto def = tiny_definition<PGMIO_SENSITIVITY_DEFINITION_PCF>();
    world.store(def.get(), "tinyp");
    const std::string good = test_read_file<std::string>(world.archive_file("tinyp"));
    ASSERT_FALSE(good.empty());
    const ZUR_UROICE* device = world.device(DEV_FAMILY_JEBROIIGZ, "tinyp");
    // Starts at 0, the empty file, and stops one byte short of the whole archive.
    for (std::size_t n = 0; n < good.size(); ++n)
    {
        SCOPED_TRACE(n);
        ASSERT_TRUE(test_write_file(world.archive_file("tinyp"), std::string_view(good).substr(0, n)));
        // Cleared on each pass, since exactly one message is expected for each length.
        msg_test_clear_messages();
        std::unique_ptr<PGMIO_SENSITIVITY_DEFINITION_PCF> read(PGMIO_SENSITIVITY_DEFINITION_PCF::load_definition(device));
        EXPECT_EQ(read, nullptr);
        EXPECT_EQ(count_named("EPGMIO_INVALID_FILE"), 1u);
    }
}

// A read refused part way has made the definition and its scheme: each is destroyed once (the
// definition's destructor may not free the scheme the read releases on its own).  The archive
// is whole (lengths and checksums right) but one table's count is one more than it holds.
TEST(PgmioSensitivityArchive, RefusedReadsDestroyWhatTheyMade)
{
    // The data-index table {0, 1, 2, 3}: its count, the group and its items.
    const BYTES table = sensitivity_cat({le32(4), {0xB1}, le32(0), le32(1), le32(2), le32(3), {0xE1}});
    BYTES longer = table;
    // Changes the low byte of the count from 4 to 5 while four items follow.
    longer[0] = 5;
    const struct
    {
        const char* what;
        BYTES to;
        // The first row replaces the table by itself. It shows that patching does not cause the
        // refusal and gives the counts of a successful read.
        bool reads;
    } rows[] = {{"as written", table, true}, {"table count one too large", longer, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        SEU_WORLD world;
        {
            // The definition that is written dies at the end of this block, before the counts are
            // set to zero, so what remains is counted for the read alone.
            auto def = tiny_definition<SEU_REFUSED_DEFINITION>();
            def->m_sensitivity_scheme->m_never_rects.emplace_back(0, 1, 0, 1);
            world.store(def.get(), "tinyp");
        }
        ASSERT_TRUE(pcf_patch_archive(world.archive_file("tinyp"), table, row.to));
        const ZUR_UROICE* device = world.device(DEV_FAMILY_JEBROIIGZ, "tinyp");
        SEU_REFUSED_DEFINITION::s_counts = {};
        // The temporary pointer deletes the definition within this statement, so destroyed is 1
        // after a successful read too and the two rows can be compared.
        const bool read = std::unique_ptr<PGMIO_SENSITIVITY_DEFINITION_PCF>(
                              PGMIO_SENSITIVITY_DEFINITION_PCF::load_definition(device)) != nullptr;
        const SEU_REFUSED_COUNTS counts = SEU_REFUSED_DEFINITION::s_counts;
        EXPECT_EQ(read, row.reads);
        EXPECT_EQ(count_named("EPGMIO_INVALID_FILE"), row.reads ? 0u : 1u);
        EXPECT_EQ(counts.constructed, 1);
        EXPECT_EQ(counts.destroyed, 1);
        // Unlinking belongs to the refused path: it detaches the scheme before the definition is
        // deleted, so that the scheme is not freed twice.
        EXPECT_EQ(counts.unlinked, row.reads ? 0 : 1);
    }
}

TEST(PgmioSensitivityArchive, DamagedDefinitionsAreRefused)
{
    using DEF = PGMIO_SENSITIVITY_DEFINITION;
    struct ROW
    {
        const char* what;
        std::function<void(DEF&)> damage;
    };
    // Each row breaks a valid definition in one respect. Block 1 moved to start row 3 puts rows
    // 0-1 on rows 3-4 of a 4-row CRAM. Data numbers {0, 2, 1} skip 1 when first used, as new
    // numbers must go up by one along the columns. Data numbers {0, 0, 1} make columns 0 and 1
    // share a block although their offset maps differ, so its slots would have two meanings.
    const ROW rows[] = {
        {"no scheme", [](DEF& d) { delete d.m_sensitivity_scheme; d.m_sensitivity_scheme = nullptr; }},
        {"CRAM beyond the bound", [](DEF& d) { d.m_sensitivity_scheme->m_rows = 0x10000; d.m_sensitivity_scheme->m_cols = 0x10000; }},
        {"rows x columns beyond 64 bits", [](DEF& d) { d.m_sensitivity_scheme->m_rows = 0xFFFFFFFF; d.m_sensitivity_scheme->m_cols = 0xFFFFFFFF; }},
        {"always-rectangle start after end", [](DEF& d) { d.m_sensitivity_scheme->m_always_rects[0].m_start_col = 3; }},
        {"never-rectangle outside", [](DEF& d) { d.m_sensitivity_scheme->m_never_rects.emplace_back(0, 0, 4, 0); }},
        {"skip columns outside", [](DEF& d) { d.m_sensitivity_scheme->m_skip_columns.emplace_back(0, 2, 0, 3); }},
        {"negative rectangle", [](DEF& d) { d.m_sensitivity_scheme->m_block_definitions[0].m_rects[0].m_start_row = -1; }},
        {"translated rectangle outside", [](DEF& d) { d.m_sensitivity_scheme->m_blocks[1].m_start_row = 3; }},
        {"translation overflows", [](DEF& d) { d.m_sensitivity_scheme->m_blocks[1].m_start_col = 0xFFFFFFFF; }},
        {"block without definition", [](DEF& d) { d.m_sensitivity_scheme->m_blocks[0].m_name = "C"; }},
        {"link outside its definition", [](DEF& d) { d.m_sensitivity_scheme->m_block_definitions[0].m_rects[0].add_link(1); }},
        {"data-index table length", [](DEF& d) { d.m_bdata_to_boffset.push_back(0); }},
        {"frame-address table length", [](DEF& d) { d.m_badd_to_data_offset.pop_back(); }},
        {"frame bit position", [](DEF& d) { d.m_bdata_to_boffset[2] = 4; }},
        {"ASD frame beyond the frames", [](DEF& d) { d.m_badd_to_asd_frame[0] = 3; }},
        {"frames beyond the frame addresses", [](DEF& d) { d.m_frames = 4; }},
        {"data number skips one", [](DEF& d) { d.m_badd_to_data_offset = {0, 2, 1}; }},
        {"data block with two offset maps", [](DEF& d) { d.m_badd_to_data_offset = {0, 0, 1}; d.m_sensitivity_data_bytes = 2; }},
        {"offset map number", [](DEF& d) { d.m_badd_to_offset_map[1] = 2; }},
        {"offset map length", [](DEF& d) { d.m_offset_map[1].push_back(0); }},
        {"offset map slot", [](DEF& d) { d.m_offset_map[1][0] = 2; }},
        {"entry count beyond the rectangles", [](DEF& d) { d.m_offset_map_entries[0] = 0x10000; }},
        {"data bytes", [](DEF& d) { d.m_sensitivity_data_bytes = 4; }},
        {"skipped frame outside the frame table",
         [](DEF& d) { d.m_badd_to_asd_frame = {NO_FRAME, 0, 1}; d.m_frames = 2; d.m_num_skip_frames = 1;
                      // Column 0 is skipped but counted, so its place is 3 columns - 1 - 0 = 2,
                      // while the table has frames 0 and 1. The data numbers are adjusted to fit,
                      // which leaves the position as the thing to refuse.
                      d.m_badd_to_data_offset = {-1, 0, 1}; d.m_sensitivity_data_bytes = 2; }},
        {"offset map 255 for 4-byte entries",
         [](DEF& d) { d.m_offset_map.resize(256, d.m_offset_map[0]); d.m_offset_map_entries.resize(256, 3);
                      // The table is grown to 256 maps so that number 255 exists. What is left to
                      // refuse is the number itself, which the 4-byte frame entry keeps out of
                      // use.
                      d.m_badd_to_offset_map[2] = 255; }},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        SEU_WORLD world;
        auto def = tiny_definition<PGMIO_SENSITIVITY_DEFINITION_PCF>();
        row.damage(*def);
        // Writing does not check the definition, so the damage reaches the file and it is up to
        // the read to refuse it.
        world.store(def.get(), "tinyp");
        std::unique_ptr<PGMIO_SENSITIVITY_DEFINITION_PCF> read(
            PGMIO_SENSITIVITY_DEFINITION_PCF::load_definition(world.device(DEV_FAMILY_JEBROIIGZ, "tinyp")));
        EXPECT_EQ(read, nullptr);
        EXPECT_EQ(count_named("EPGMIO_INVALID_FILE"), 1u);
        EXPECT_NE(text_of("EPGMIO_INVALID_FILE").find("SEU sensitivity definition"), std::string::npos);
    }
    // A small compressed archive whose contents inflate past what a definition can be is refused
    // by its header, before it is inflated; the trace names the bound.
    {
        SEU_WORLD world;
        const std::vector<unsigned char> zeros(std::size_t(14) << 20, 0);  // some 14 KB compressed
        test_write_bytes(world.archive_file("tinyp"), test_segment_file(zeros, true));
        // The size bound is named in a debug trace and not in the error, so the level is raised
        // for this one read and put back straight after.
        msg_test_set_debug_level(2);
        std::unique_ptr<PGMIO_SENSITIVITY_DEFINITION_PCF> read(
            PGMIO_SENSITIVITY_DEFINITION_PCF::load_definition(world.device(DEV_FAMILY_JEBROIIGZ, "tinyp")));
        msg_test_set_debug_level(0);
        EXPECT_EQ(read, nullptr);
        EXPECT_EQ(count_named("EPGMIO_INVALID_FILE"), 1u);
        bool bound_named = false;
        // 14 x 1048576 = 14680064 bytes against a bound of 12 x 1048576 = 12582912. File name and
        // both sizes must stand in the same record.
        for (const MSG_TEST_RECORD& m : msg_test_get_messages())
            bound_named = bound_named ||
                          (m.kind == MSG_TEST_DEBUG && m.text.find(world.archive_file("tinyp")) != std::string::npos &&
                           m.text.find("its contents are 14680064 bytes, more than the 12582912 bytes") !=
                               std::string::npos);
        EXPECT_TRUE(bound_named) << "inflating past the bound";
    }
    // Offset map 255 is fine for the 6-byte entries of an option-bit definition.
    SEU_WORLD world;
    auto def = tiny_definition<PGMIO_SENSITIVITY_DEFINITION_NPCF>();
    // Takes the last row of the table by position, so the row for offset map 255 has to stay last.
    rows[std::size(rows) - 1].damage(*def);
    world.store(def.get(), "tinyn");
    std::unique_ptr<PGMIO_SENSITIVITY_DEFINITION_NPCF> read(
        PGMIO_SENSITIVITY_DEFINITION_NPCF::load_definition(world.device(DEV_FAMILY_JOSTLEMAR, "tinyn")));
    EXPECT_NE(read, nullptr);
}

// ---------------------------------------------------------------------------
// Map data: regions, groups, tags, reports
// ---------------------------------------------------------------------------

TEST(PgmioSensitivityData, TagSizesFollowTheGroupCount)
{
    MSG_TEST_CAPTURE capture;
    struct ROW
    {
        unsigned groups;
        unsigned tag_size;
    };
    // Tag 0 means not sensitive, so n groups need the values 1 to n, and the width goes up in the
    // steps 1, 2, 4 and 8. Three groups fit in 2 bits, four need the value 4 and get 4 bits, 255
    // fill 8 bits, and 256 are refused.
    for (const ROW& row : {ROW{1, 1}, ROW{2, 2}, ROW{3, 2}, ROW{4, 4}, ROW{15, 4}, ROW{16, 8}, ROW{255, 8}, ROW{256, 0}})
    {
        SCOPED_TRACE(row.groups);
        msg_test_clear_messages();
        std::vector<std::pair<int, BYTES>> masks;
        // Nine regions give 511 possible sets. Eight would stop at 255 and the refused case could
        // not be reached.
        for (int id = 1; id <= 9; ++id)
            masks.emplace_back(id, BYTES{0});
        auto data = map_data(masks);
        ASSERT_TRUE(data->set_dimensions(1, 8, false));
        ASSERT_EQ(data->init_regions(0), 9u);
        // Assigns one group fewer than the row names, because finish_groups adds the set of all
        // regions, 511 here, which the loop does not reach. With one group the loop assigns
        // nothing.
        for (unsigned set = 1; set < row.groups; ++set)
            data->assign_group(set);
        if (row.groups > 1)
            data->assign_group(1);  // a set seen again keeps its group
        EXPECT_EQ(data->finish_groups(), row.tag_size != 0);
        if (row.tag_size != 0)
        {
            EXPECT_EQ(data->get_bit_tag_size(), row.tag_size);
        }
        else
        {
            EXPECT_NE(text_of("EPGMIO_ADV_SEU_DETECTION_LIMITED_SUPPORT").find("more than 255 groupings for 9 ASD"),
                      std::string::npos);
        }
    }
}

TEST(PgmioSensitivityData, SixteenRegionsAtMost)
{
    MSG_TEST_CAPTURE capture;
    for (int n : {16, 17})
    {
        SCOPED_TRACE(n);
        // For n = 16 there are 17 masks in the list and still no refusal.
        std::vector<std::pair<int, BYTES>> masks{{0, BYTES{0}}};  // an ID-0 region does not count
        for (int id = 1; id <= n; ++id)
            masks.emplace_back(id, BYTES{0});
        auto data = map_data(masks);
        data->set_dimensions(1, 8, false);
        // A refused set of regions gives 0, and the message count below shows that the case with
        // 16 posted nothing.
        EXPECT_EQ(data->init_regions(0), n == 16 ? 16u : 0u);
    }
    EXPECT_EQ(count_named("EPGMIO_ADV_SEU_DETECTION_SMH_LIMITED_SUPPORT"), 1u);
    EXPECT_NE(text_of("EPGMIO_ADV_SEU_DETECTION_SMH_LIMITED_SUPPORT").find("more than 16 ASD regions"),
              std::string::npos);
}

TEST(PgmioSensitivityData, MarkingAlwaysRectanglesSkippedFramesAndTagRegions)
{
    SEU_WORLD world;
    // Region 1 uses bit (0,0); region 3 uses bit (1,2).
    const BYTES use1{0x01, 0x00};
    // Row 1, column 2 is bit 1 x 3 + 2 = 5.
    const BYTES use3{0x20, 0x00};
    {
        auto def = tiny_definition<PGMIO_SENSITIVITY_DEFINITION_PCF>();
        // The mask with ID 0 uses every bit, yet it is left out: region index 0 is ID 1 and index
        // 1 is ID 3.
        auto data = map_data({{1, use1}, {0, BYTES{0xFF, 0xFF}}, {3, use3}});
        ASSERT_TRUE(def->create_asd_data(data.get(), 0ul));
        // Block rectangles mark their region; row 3 is marked for both.
        EXPECT_EQ(data->get_region_bits(0), (BYTES{0x09, 0x0E}));
        // One used bit marks its whole rectangle. For region 1 that is bits 0 and 3, rows 0-1 of
        // column 0, giving 0x09; for region 3 it is bits 2 and 5, giving 0x24. Row 3 is bits 9 to
        // 11, which is 0x0E in the second byte of both.
        EXPECT_EQ(data->get_region_bits(1), (BYTES{0x24, 0x0E}));
        // Groups: {1} -> 1, {3} -> 2, {1,3} -> 3; tag size 2.
        EXPECT_EQ(data->get_bit_tag_size(), 2u);
        // The result has bit ID - 1 set for each region of the group, so IDs 1 and 3 give 1 + 4 =
        // 5. A tag that no group has, such as 7, gives 0.
        EXPECT_EQ(data->get_tag_regions(3), 5u);
        EXPECT_EQ(data->get_tag_regions(2), 4u);
        EXPECT_EQ(data->get_tag_regions(7), 0u);
        // Two bits for each block rectangle and three for row 3, which is counted once although
        // both regions have it.
        EXPECT_EQ(data->count_sensitive_bits(), 7u);
        EXPECT_NE(text_of("IPGMIO_ADV_SEU_DETECTION_SENSITIVITY_PERCENT_TOTAL").find("58% of device bits"),
                  std::string::npos);  // 7 of 12 bits, truncated
    }
    {
        // Without always-rectangles the all-regions group still gets its number; a skipped
        // frame is never marked.
        cfg_set_on("pgmio_asd_ignore_always_regions");
        auto def = tiny_definition<PGMIO_SENSITIVITY_DEFINITION_PCF>();
        // Column 2 loses its frame. The mask below uses (0,0) and (0,2), but just the rectangle in
        // column 0 is marked, bits 0 and 3.
        def->m_badd_to_asd_frame[2] = NO_FRAME;
        auto data = map_data({{1, BYTES{0x05, 0x00}}});
        ASSERT_TRUE(def->create_asd_data(data.get(), 0ul));
        EXPECT_EQ(data->get_region_bits(0), (BYTES{0x09, 0x00}));
        // With a single region, the set {1} and the set of all regions are the same group, so one
        // bit is enough.
        EXPECT_EQ(data->get_bit_tag_size(), 1u);
        EXPECT_EQ(data->get_tag_regions(1), 1u);
    }
}

TEST(PgmioSensitivityData, PercentagesTruncate)
{
    MSG_TEST_CAPTURE capture;
    auto data = map_data({{1, BYTES(125, 0)}});
    // 10 x 100 = 1000 bits, the 125 bytes of the mask.
    data->set_dimensions(10, 100, false);
    ASSERT_EQ(data->init_regions(0), 1u);
    PGMIO_SENSITIVITY_RECT bit(0, 0, 0, 0);
    data->mark_rect(0, bit, std::vector<unsigned>(100, 0), false);
    data->report_sensitivity(1000);
    // One marked bit in 1000 is 0.1 percent, reported as 0.
    EXPECT_EQ(text_of("IPGMIO_ADV_SEU_DETECTION_SENSITIVITY_PERCENT"), "Device has 0% critical bits");
}

TEST(PgmioSensitivityData, BadMasksAreRefused)
{
    SEU_WORLD world;
    auto def = tiny_definition<PGMIO_SENSITIVITY_DEFINITION_PCF>();
    // A mask shorter than the CRAM bitmap.
    auto short_mask = map_data({{1, BYTES{0x01}}});
    // The CRAM has 12 bits and so needs two bytes. The refusal comes before an image is made,
    // which leaves get_bytes null.
    EXPECT_FALSE(def->create_asd_data(short_mask.get(), 0ul));
    EXPECT_EQ(count_named("EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE"), 1u);
    EXPECT_NE(text_of("EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE").find("SOF"), std::string::npos);
    EXPECT_EQ(short_mask->get_bytes(), nullptr);
    // Regions without IDs: nothing to build, nothing to say.
    msg_test_clear_messages();
    auto no_ids = map_data({{0, BYTES{0xFF, 0xFF}}});
    // Returns false as an error would, but silently; callers have to tell the two apart by the
    // messages.
    EXPECT_FALSE(def->create_asd_data(no_ids.get(), 0ul));
    EXPECT_EQ(msg_test_get_messages().size(), 0u);
}

// ---------------------------------------------------------------------------
// Map images
// ---------------------------------------------------------------------------

namespace
{
// Frame entries of the tiny definition in ASD-frame order (frame 0 = column 1, data block 1;
// frame 1 = column 2, block 2; frame 2 = column 0, block 0) and its offset maps.
const BYTES TINY_TABLE_4 = {1, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0};
// The two maps of the tiny definition, {1,1,0,2} and {0,0,0,1}, as 16-bit numbers with the low
// byte first.
const BYTES TINY_MAPS = {1, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0};
// Region 1 uses bit (0,0): block 0 has slots 1 (rows 0-1) and 2 (row 3) sensitive, block 1
// slot 1 (row 3), block 2 slot 2 (row 3).
const BYTES TINY_DATA_1 = {0x06, 0x02, 0x04, 0x00};
} // namespace

// The layouts differ in header, frame entry size and tag map, while maps and data are the same
// bytes. In the data, slot n of a block is bit n with one-bit tags: slots 1 and 2 give 0x06, and a
// zero byte fills the three blocks up to a 32-bit word.
TEST(PgmioSensitivityImage, ThreeLayoutsByteForByte)
{
    SEU_WORLD world;
    const std::uint32_t id = 0xA1B2C3D4;
    {
        SCOPED_TRACE("base layout: a family without tagged layouts");
        auto def = tiny_definition<PGMIO_SENSITIVITY_DEFINITION_PCF>();
        def->set_device(world.device(DEV_FAMILY_WICKENDER, "tinyp"));
        auto data = map_data({{1, BYTES{0x01, 0x00}}});
        ASSERT_TRUE(def->create_asd_data(data.get(), id));
        // Five header words make 20 bytes. The table is at 20, the maps at 20 + 12 = 32 and the
        // data at 32 + 16 = 48, which with 4 data bytes gives the 52 reported. The ID is passed in
        // but has no place in this layout.
        EXPECT_EQ(image_of(*data), sensitivity_cat({le32(0x00445341), le32(20), le32(32), le32(48), le32(8), TINY_TABLE_4,
                                        TINY_MAPS, TINY_DATA_1}));
        EXPECT_NE(text_of("IPGMIO_ADV_SEU_DETECTION_DATA_SIZE").find("52 bytes"), std::string::npos);
    }
    // The region mask of tag 1, with bit 0 set for region ID 1, as a 32-bit word.
    const BYTES tag_map_1 = {1, 0, 0, 0};
    {
        SCOPED_TRACE("layout 0x12");
        auto def = tiny_definition<PGMIO_SENSITIVITY_DEFINITION_PCF>();
        def->set_device(world.device(DEV_FAMILY_JEBROIIGZ, "tinyp"));
        auto data = map_data({{1, BYTES{0x01, 0x00}}});
        ASSERT_TRUE(def->create_asd_data(data.get(), id));
        // The header grows to 8 words, so the same parts are at 32, 44 and 60. The tag map follows
        // the data at 64, and the last header word is the ID.
        EXPECT_EQ(image_of(*data), sensitivity_cat({le32(0x12445341), le32(32), le32(44), le32(60), le32(8), le32(1), le32(64),
                                        le32(id), TINY_TABLE_4, TINY_MAPS, TINY_DATA_1, tag_map_1}));
    }
    {
        SCOPED_TRACE("forced base layout only for one-bit tags");
        cfg_set_on("pgmio_asd_force_smh_rev1");
        auto def = tiny_definition<PGMIO_SENSITIVITY_DEFINITION_PCF>();
        def->set_device(world.device(DEV_FAMILY_JEBROIIGZ, "tinyp"));
        auto one = map_data({{1, BYTES{0x01, 0x00}}});
        ASSERT_TRUE(def->create_asd_data(one.get(), id));
        EXPECT_EQ(image_of(*one)[3], 0x00);
        // Two regions give the groups {1}, {2} and {1,2} and so two-bit tags, which the base
        // layout cannot express; the setting is then passed over.
        auto two = map_data({{1, BYTES{0x01, 0x00}}, {2, BYTES{0x20, 0x00}}});
        ASSERT_TRUE(def->create_asd_data(two.get(), id));
        EXPECT_EQ(image_of(*two)[3], 0x12);
        // Cleared by hand because the next block runs in the same world and must see the default.
        cfg_test_clear_overrides();
    }
    {
        SCOPED_TRACE("layout 0x16");
        auto def = tiny_definition<PGMIO_SENSITIVITY_DEFINITION_NPCF>();
        def->set_device(world.device(DEV_FAMILY_JOSTLEMAR, "tinyn"));
        auto data = map_data({{1, BYTES{0x01, 0x00}}});
        ASSERT_TRUE(def->create_asd_data(data.get(), id));
        // Entries are 6 bytes, a 16-bit map number and a 32-bit data number. Three of them are 18
        // bytes, and two zero bytes bring the maps to a 32-bit boundary at 32 + 20 = 52.
        const BYTES table = {1, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(image_of(*data), sensitivity_cat({le32(0x16445341), le32(32), le32(52), le32(68), le32(8), le32(1), le32(72),
                                        le32(id), table, TINY_MAPS, TINY_DATA_1, tag_map_1}));
    }
}

TEST(PgmioSensitivityImage, CompressedFramesShareEqualBlocks)
{
    SEU_WORLD world;
    cfg_set_on("pgmio_asd_compress_smh_data");
    auto def = tiny_definition<PGMIO_SENSITIVITY_DEFINITION_PCF>();
    // Columns 2 and 3 have lists of their own but the offset map of column 0, and no design
    // bits: their equal blocks are written once.  Column 0 holds design bits and is never shared.
    def->m_sensitivity_scheme->m_cols = 4;
    // The always-rectangle is widened to the new column, and block, frame and data tables are
    // extended with it, because they must agree with the 4 columns.
    def->m_sensitivity_scheme->m_always_rects[0].m_end_col = 3;
    def->m_sensitivity_scheme->m_blocks.emplace_back("B", 0, 3, 1, 3);
    def->m_frames = 4;
    def->m_badd_to_asd_frame = {2, 0, 1, 3};
    def->m_badd_to_offset_map = {0, 1, 0, 0};
    def->m_badd_to_data_offset = {0, 1, 2, 3};
    def->m_sensitivity_data_bytes = 4;
    def->set_device(world.device(DEV_FAMILY_WICKENDER, "tinyp"));
    // With 4 columns, bit (0,0) is still bit 0, and 16 bits still fit in two bytes.
    auto data = map_data({{1, BYTES{0x01, 0x00}}});
    ASSERT_TRUE(def->create_asd_data(data.get(), 0ul));
    const BYTES image = image_of(*data);
    // 20 + 16 + 16 + 4: three blocks written, the fourth frame points at the third.
    ASSERT_EQ(image.size(), 56u);
    const BYTES table(image.begin() + 20, image.begin() + 36);
    // The entries are in ASD-frame order: columns 1, 2, 0 and 3. The second and the fourth both
    // name data block 2, which is the shared one.
    EXPECT_EQ(table, (BYTES{1, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0}));
    EXPECT_EQ(BYTES(image.begin() + 52, image.end()), (BYTES{0x06, 0x02, 0x04, 0x00}));
    // 20 header bytes, 16 for four frame entries and 16 for the maps.
    EXPECT_EQ(image[12], 52);  // data position in the header
    EXPECT_NE(text_of("IPGMIO_ADV_SEU_DETECTION_COMPRESSED_DATA_SIZE").find("56 bytes"), std::string::npos);
}

TEST(PgmioSensitivityImage, EntryLimits)
{
    MSG_TEST_CAPTURE capture;
    auto def = tiny_definition<PGMIO_SENSITIVITY_DEFINITION_NPCF>();
    // Five groups: tag size 4.
    auto data = map_data({{1, BYTES{0}}, {2, BYTES{0}}, {3, BYTES{0}}});
    data->set_dimensions(1, 8, false);
    data->init_regions(0);
    // With three regions these sets are {1}, {2}, {1,2} and {3}; the set of all regions is the
    // fifth group.
    for (unsigned set : {1u, 2u, 3u, 4u})
        data->assign_group(set);
    ASSERT_TRUE(data->finish_groups());
    ASSERT_EQ(data->get_bit_tag_size(), 4u);

    // Holds three 4-byte or two 6-byte entries, enough for the frame numbers used below.
    BYTES table(12, 0);
    PGMIO_SENSITIVITY_SCRIBE_1 tagged(data.get(), def.get(), 0);
    ASSERT_TRUE(tagged.write_frame_info(table.data(), 1, 254, 3));
    // Frame 1 starts at byte 4. The map number takes one byte and the data position three, here in
    // units of bits: block 3 x tag size 4 = 12.
    EXPECT_EQ(BYTES(table.begin() + 4, table.begin() + 8), (BYTES{254, 12, 0, 0}));  // 3 x tag size
    // 255 is kept out because the entry of a skipped frame is all ones.
    EXPECT_FATAL_INTERNAL_ERROR(tagged.write_frame_info(table.data(), 1, 255, 3), "offset_map < 0xFF", "PGMIO");

    PGMIO_SENSITIVITY_SCRIBE_2 wide(data.get(), def.get(), 0);
    ASSERT_TRUE(wide.write_frame_info(table.data(), 1, 255, 3));
    // Frame 1 starts at byte 6. The wide entry stores the block number 3 as it is, not multiplied
    // by the tag size.
    EXPECT_EQ(BYTES(table.begin() + 6, table.begin() + 12), (BYTES{255, 0, 3, 0, 0, 0}));
    EXPECT_FATAL_INTERNAL_ERROR(wide.write_frame_info(table.data(), 0, 0xFFFF, 3), "offset_map < 0xFFFF", "PGMIO");

    PGMIO_SENSITIVITY_SCRIBE base(data.get(), def.get());
    // 0xFFFFFF is the largest number the three data bytes can hold. One more is refused with a
    // message and a false result, not an internal error, since a large design can get there.
    ASSERT_TRUE(base.write_frame_info(table.data(), 0, 0, 0xFFFFFF));
    EXPECT_EQ(BYTES(table.begin(), table.begin() + 4), (BYTES{0, 0xFF, 0xFF, 0xFF}));
    EXPECT_FALSE(base.write_frame_info(table.data(), 0, 0, 0x1000000));
    EXPECT_NE(text_of("EPGMIO_ADV_SEU_DETECTION_LIMITED_SUPPORT").find("more than 15 groupings for 3 ASD"),
              std::string::npos);
}

// ---------------------------------------------------------------------------
// Sensitivity ID
// ---------------------------------------------------------------------------

TEST(PgmioSensitivityId, ReflectedCrcWithoutFinalXor)
{
    const BYTES check{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The routine's catalogued form (initial value and final XOR all ones).
    EXPECT_EQ(reference_crc(check, 72, 0xFFFFFFFF, 0xC8DF352F, 0xFFFFFFFF), 0x1697D06Au);
    // Ties the library routine and the reference to a known check value before the reference is
    // used to judge the ID.
    EXPECT_EQ(ASHERBYL::lsb_calculate_crc32(check.data(), 0, 72, 0xFFFFFFFF, 0xC8DF352F, true, true), 0x1697D06Au);
    std::mt19937 random(3);
    BYTES image(257);
    for (auto& b : image)
        b = std::uint8_t(random());
    // Covers a single byte, a count that ends inside a byte, nine bytes and the whole 257-byte
    // image.
    for (int bits : {8, 13, 72, 2056})
    {
        SCOPED_TRACE(bits);
        // The ID starts from 0 and has no final XOR, unlike the form checked above.
        EXPECT_EQ(pgmio_compute_sensitivity_id(reinterpret_cast<const char*>(image.data()), bits),
                  reference_crc(image, unsigned(bits), 0, 0xC8DF352F, 0));
    }
    // The ID of an image is the one in the tagged header.
    SEU_WORLD world;
    PGMIO_BITFIELD bitfield("t", 2056);
    std::copy(image.begin(), image.end(), bitfield.get_base_address());
    auto def = tiny_definition<PGMIO_SENSITIVITY_DEFINITION_PCF>();
    def->set_device(world.device(DEV_FAMILY_JEBROIIGZ, "tinyp"));
    auto data = map_data({{1, BYTES{0x01, 0x00}}});
    // This overload takes the image and computes the ID from it, where other tests pass the ID as
    // a number.
    ASSERT_TRUE(def->create_asd_data(data.get(), &bitfield));
    // Bytes 28 to 31 are the eighth header word.
    EXPECT_EQ(BYTES(data->get_bytes() + 28, data->get_bytes() + 32), le32(reference_crc(image, 2056, 0, 0xC8DF352F, 0)));
}

// ---------------------------------------------------------------------------
// Generator
// ---------------------------------------------------------------------------

TEST(PgmioSensitivityGenerator, FrameBitPositions)
{
    struct ROW
    {
        std::uint32_t width;
        std::uint32_t frame_size;
        std::vector<std::uint32_t> pads;
        unsigned rows;
        std::uint32_t frame_bits;
        std::vector<std::pair<unsigned, std::uint32_t>> expected;  // row, frame bit
    };
    // A frame bit is word x width + lane. On the 32-bit bus, row 32 is word 0 of lane 31, hence
    // bit 31. On the 8-bit bus, lane 0 has padding 1 and takes rows 0-2 in words 3, 2 and 1 (row 2
    // is 1 x 8 = 8); lanes 1-7 take four rows each, up to row 30. Rows 31-33 then go to words 5, 4
    // and 5, giving 40, 32 and 41.
    const ROW rows[] = {
        // 32-bit bus: rows 0-31 in word 100 of lanes 0-31, then lane 31 words 0-99, lane 30 ...
        {32, 100, {}, 3232, 3232, {{0, 3200}, {31, 3231}, {32, 31}, {131, 99 * 32 + 31}, {132, 30}, {3231, 99 * 32}}},
        // 8-bit bus: lane j fills words P-1 down to its padding; the last rows go to words P+1, P.
        {8, 4, {1}, 34, 48, {{0, 24}, {2, 8}, {3, 25}, {6, 1}, {30, 7}, {31, 40}, {32, 32}, {33, 41}}},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.width);
        MSG_TEST_CAPTURE capture;
        auto* scheme = new PGMIO_SENSITIVITY_SCHEME();
        scheme->m_rows = row.rows;
        scheme->m_cols = 1;
        PGMIO_SENSITIVITY_DEFINITION_PCF def(scheme);
        PCF_INFOS infos(constants(row.width, row.frame_size, row.pads));
        // The generator prints a size report. The capture is closed before the ASSERT so that a
        // failure does not leave standard output redirected.
        testing::internal::CaptureStdout();
        const bool ok = def.create_sensitivity_definition(&infos.list, DEV_FAMILY_WICKENDER);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(ok);
        EXPECT_EQ(def.m_frame_bits, row.frame_bits);
        for (const auto& [r, bit] : row.expected)
        {
            SCOPED_TRACE(r);
            // at() throws if the table is too short, where indexing would read past its end.
            EXPECT_EQ(def.m_bdata_to_boffset.at(r), bit);
        }
    }
}

TEST(PgmioSensitivityGenerator, AsdFrameOrders)
{
    struct ROW
    {
        std::uint32_t width;
        int skipped;
        std::vector<std::uint32_t> frames;
        unsigned count;
        unsigned skip_frames;
    };
    // On the 8-bit bus frames run backwards, column c to frame 3 - c, and a skipped column still
    // takes up its place, so 4 frames remain. On the 32-bit bus frames run forwards and a skipped
    // column takes no number: columns 0, 2 and 3 become frames 0, 1 and 2.
    const ROW rows[] = {
        {8, -1, {3, 2, 1, 0}, 4, 0},
        {8, 1, {3, NO_FRAME, 1, 0}, 4, 1},
        {32, 1, {0, NO_FRAME, 1, 2}, 3, 0},
        {32, 3, {}, 0, 0},  // the last column skipped: refused
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.width) + " skip " + std::to_string(row.skipped));
        SEU_WORLD world;
        auto* scheme = new PGMIO_SENSITIVITY_SCHEME();
        scheme->m_rows = 4;
        scheme->m_cols = 4;
        // Covers the whole CRAM, so all four columns have the same layout and the rows differ just
        // in what is skipped.
        scheme->m_always_rects.emplace_back(0, 0, 3, 3);
        if (row.skipped >= 0)
            scheme->m_skip_columns.emplace_back(0, row.skipped, 0, row.skipped);
        PGMIO_SENSITIVITY_DEFINITION_PCF def(scheme);
        PCF_INFOS infos(constants(row.width, 4, {}));
        testing::internal::CaptureStdout();
        const bool ok = def.create_sensitivity_definition(&infos.list, DEV_FAMILY_JEBROIIGZ);
        testing::internal::GetCapturedStdout();
        if (row.count == 0)
        {
            EXPECT_FALSE(ok);
            EXPECT_EQ(count_named("EPGMIO_INVALID_FILE"), 1u);
            // A refused definition has no tables worth looking at, so the row ends here.
            continue;
        }
        ASSERT_TRUE(ok);
        EXPECT_EQ(def.m_badd_to_asd_frame, row.frames);
        EXPECT_EQ(def.m_frames, row.count);
        EXPECT_EQ(def.m_num_skip_frames, row.skip_frames);
        // The generated tables must pass the same kind of check that an archive is held to.
        ASSERT_TRUE(PGMIO_SENSITIVITY_CHECK::definition_is_valid(def, true));
        // The image: a skipped frame of the 8-bit case is all ones at its reversed position.
        def.set_device(world.device(DEV_FAMILY_WICKENDER, "x"));
        auto data = map_data({{1, BYTES{0x01, 0x00}}});
        ASSERT_TRUE(def.create_asd_data(data.get(), 0ul));
        if (row.skip_frames != 0)
        {
            // Column 1 of 4 has the reversed position 4 - 1 - 1 = 2. Its 4-byte entry is therefore
            // 8 bytes into the table, which follows the 20-byte base header.
            EXPECT_EQ(BYTES(data->get_bytes() + 20 + 8, data->get_bytes() + 20 + 12), (BYTES{0xFF, 0xFF, 0xFF, 0xFF}));
        }
    }
}

TEST(PgmioSensitivityGenerator, SharedBlocksEstimatesAndReport)
{
    MSG_TEST_CAPTURE capture;
    PGMIO_SENSITIVITY_DEFINITION_PCF def(tiny_scheme());
    // Frame size 0 leaves a single 32-bit word per frame, so the four rows take its first bits
    // while the offset maps still have 32 entries.
    PCF_INFOS infos(constants(32, 0, {}));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(def.create_sensitivity_definition(&infos.list, DEV_FAMILY_JEBROIIGZ));
    const std::string printed = testing::internal::GetCapturedStdout();
    // Columns 0 and 2 have equal layouts (one offset map) but different rectangles (two blocks).
    EXPECT_EQ(def.m_badd_to_offset_map, (std::vector<std::int32_t>{0, 1, 0}));
    EXPECT_EQ(def.m_badd_to_data_offset, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(def.m_offset_map_entries, (std::vector<std::uint32_t>{3, 2}));
    EXPECT_EQ(def.m_sensitivity_data_bytes, 3u);
    // Two maps of 32 frame bits with 16 bits for each.
    EXPECT_EQ(def.m_offset_map_bits, 2u * 32 * 16);
    // The total is 256 + 96 + 1024, plus the 24 data bits rounded up to 32, plus 32 for the tag
    // map, which makes 1440. Against 12 CRAM bits that is 120 times the size, so the saving comes
    // out as 1 - 120 = -119, or -11900%.
    EXPECT_EQ(printed, "   Compressed 3 frames to 3\n"
                       "   Built 2 offset maps\n"
                       "   Header size:           256 bits\n"
                       "   Frame info size:       96 bits\n"
                       "   Offset map size:       1024 bits\n"
                       "   Sensitivity data size: 24 bits\n"
                       "   Total ASD data size:   1440 bits\n"
                       "   CRAM size:             12 bits\n"
                       "   Compression            -11900.0%\n");

    // Without the tagged layouts the header term is 160 bits and there is no tag term.
    PGMIO_SENSITIVITY_DEFINITION_PCF plain(tiny_scheme());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(plain.create_sensitivity_definition(&infos.list, DEV_FAMILY_WICKENDER));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(plain.m_header_bits, 160u);
    // 160 + 96 + 1024 + 32 for the rounded data = 1312.
    EXPECT_EQ(plain.m_total_asd_data_size, 1312u);

    // Two columns with the same rectangles share one data block; generating again gives the
    // same tables.
    auto* shared = tiny_scheme();
    // Without the block on column 2, columns 1 and 2 both have row 3 alone and can use the same
    // data block.
    shared->m_blocks.pop_back();
    PGMIO_SENSITIVITY_DEFINITION_PCF first(shared);
    // Works on a deep copy, as each definition has a scheme of its own.
    PGMIO_SENSITIVITY_DEFINITION_PCF second(new PGMIO_SENSITIVITY_SCHEME(*shared));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(first.create_sensitivity_definition(&infos.list, DEV_FAMILY_WICKENDER));
    ASSERT_TRUE(second.create_sensitivity_definition(&infos.list, DEV_FAMILY_WICKENDER));
    // The output of both runs is captured together; the first 27 characters are the opening line
    // of the first run.
    EXPECT_EQ(testing::internal::GetCapturedStdout().substr(0, 27), "   Compressed 3 frames to 2");
    EXPECT_EQ(first.m_badd_to_data_offset, (std::vector<std::int32_t>{0, 1, 1}));
    EXPECT_EQ(first.m_sensitivity_data_bytes, 2u);
    expect_same_tables(first, second);
}

TEST(PgmioSensitivityGenerator, DeviceDataGivesTheTinyDefinition)
{
    MSG_TEST_CAPTURE capture;
    NPCF_DEVICE_INFO info = tiny_device_data();
    PGMIO_SENSITIVITY_DEFINITION_NPCF def(tiny_scheme());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(def.create_sensitivity_definition(info, DEV_FAMILY_JOSTLEMAR));
    const std::string printed = testing::internal::GetCapturedStdout();
    auto expected = tiny_definition<PGMIO_SENSITIVITY_DEFINITION_NPCF>();
    expected->m_header_bits = 256;
    // Three data blocks of 8 bits. Below, 144 is three 48-bit frame entries and 128 is two maps of
    // four 16-bit numbers.
    expected->m_sensitivity_data_bits = 24;
    expected->m_frame_info_bits = 144;
    expected->m_offset_map_bits = 128;
    // Counted in 32-bit words: 4 for the maps, 5 for 144 bits of frame entries rounded up, 1 for
    // the data, and 9 for the 8-word header with one word of tag map.
    expected->m_total_asd_data_size = 32 * (4 + 5 + 1 + 9);
    expect_same_tables(def, *expected);
    EXPECT_NE(printed.find("        compressed 3 frames to 3\n        built 2 offset maps\n        header size:"),
              std::string::npos);

    struct ROW
    {
        const char* what;
        DEV_FAMILY_ENUM family;
        std::function<void(NPCF_DEVICE_INFO&)> damage;
    };
    // The first two rows leave the device data as it is and fail on the family; the others keep a
    // supported family and damage the data.
    const ROW rows[] = {
        {"family without tagged layouts", DEV_FAMILY_WICKENDER, [](NPCF_DEVICE_INFO&) {}},
        {"no family", DEV_FAMILY_INVALID, [](NPCF_DEVICE_INFO&) {}},
        {"frame count", DEV_FAMILY_JOSTLEMAR, [](NPCF_DEVICE_INFO& i) { i.set_const(NPCF_PARAMETER_TYPE(5), 4); }},
        {"data width", DEV_FAMILY_JOSTLEMAR, [](NPCF_DEVICE_INFO& i) { i.set_const(NPCF_PARAMETER_TYPE(6), 3); }},
        {"no arguments", DEV_FAMILY_JOSTLEMAR, [](NPCF_DEVICE_INFO& i) { i.clear_arguments(); }},
        {"ASD frame beyond the frames", DEV_FAMILY_JOSTLEMAR,
         [](NPCF_DEVICE_INFO& i) {
             // The old arguments are removed first so that the damaged table is the one of its
             // type that is read.
             i.clear_arguments();
             // 0xFFFFFFFE is one below the value for no frame, so it must be refused as out of
             // range and not be taken for a skipped column.
             i.add_argument(NPCF_ARGUMENT(NPCF_ARG_TYPE(13), 73, {{2, 0, 0xFFFFFFFE}}));
             i.add_argument(NPCF_ARGUMENT(NPCF_ARG_TYPE(20), 73, {{0, 1, 2, 3}}));
         }},
        {"huge frame", DEV_FAMILY_JOSTLEMAR,
         [](NPCF_DEVICE_INFO& i) {
             i.clear_arguments();
             i.add_argument(NPCF_ARGUMENT(NPCF_ARG_TYPE(13), 73, {{2, 0, 1}}));
             // The number of frame bits follows from the highest position, so this value would ask
             // for an enormous offset map.
             i.add_argument(NPCF_ARGUMENT(NPCF_ARG_TYPE(20), 73, {{0, 1, 2, 0xFFFFFFF0}}));
         }},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        msg_test_clear_messages();
        // Built anew for each row so that damage does not add up.
        NPCF_DEVICE_INFO bad = tiny_device_data();
        row.damage(bad);
        PGMIO_SENSITIVITY_DEFINITION_NPCF refused(tiny_scheme());
        EXPECT_FALSE(refused.create_sensitivity_definition(bad, row.family));
        EXPECT_EQ(count_named("EPGMIO_INVALID_FILE"), 1u);
    }
}

// ---------------------------------------------------------------------------
// ".smh" HEX file
// ---------------------------------------------------------------------------

TEST(PgmioSensitivityHex, OutsideReaderGetsTheImageBack)
{
    SEU_WORLD world;
    auto def = tiny_definition<PGMIO_SENSITIVITY_DEFINITION_PCF>();
    def->set_device(world.device(DEV_FAMILY_JEBROIIGZ, "tinyp"));
    auto data = map_data({{1, BYTES{0x01, 0x00}}});
    // No image yet: nothing is written.
    const std::string base = world.path() + "/design";
    // The call counts as a success although there is no image, so the check for the file is what
    // shows that nothing was written.
    EXPECT_TRUE(pgmio_write_smh_hex(FIO_PATH(base + ".sof"), data.get()));
    EXPECT_FALSE(std::filesystem::exists(base + ".smh"));
    ASSERT_TRUE(def->create_asd_data(data.get(), 0x1234ul));
    // The name passed in ends in .sof; the writer replaces the extension and puts the .smh beside
    // it.
    ASSERT_TRUE(pgmio_write_smh_hex(FIO_PATH(base + ".sof"), data.get()));
    ASSERT_TRUE(std::filesystem::exists(base + ".smh"));
    // Without the tool the test ends here and has still checked that the file is written.
    if (!outside_tool_installed(OUTSIDE_TOOL::SREC_CAT, "the HEX is not read by an outside reader"))
        return;
    const std::string command = outside_tool_path(OUTSIDE_TOOL::SREC_CAT) + " -disable-sequence-warnings '" + base +
                                ".smh' -i -o '" + base + ".bin' -binary 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Compares the whole content, so bytes missing or added at either end would show as well.
    EXPECT_EQ(test_read_file<BYTES>(base + ".bin"), image_of(*data));
}

// ---------------------------------------------------------------------------
// Masks of a second-generation packet file
// ---------------------------------------------------------------------------

namespace
{
// CRAM masks in the packet container's own sensitivity data; the buffers stay here.
class POF2_MASKS
{
public:
    explicit POF2_MASKS(unsigned num_masks)
        : m_sensitivity(pgmio_pof2_get_factory()->create_sensitivity()),
          m_data(m_sensitivity->create_sensitivity_data(num_masks))
    {
    }
    void add(std::uint32_t id, unsigned add_bits, unsigned data_bits, BYTES bytes)
    {
        // The container is given a raw pointer, so the bytes are kept here for as long as the
        // object lives. Holding each buffer on the heap keeps it in place when the list grows.
        m_buffers.push_back(std::make_unique<BYTES>(std::move(bytes)));
        // The container takes the data width before the address width, the other way round from
        // this function's parameters.
        m_data->add_mask(PGMIO_IPOF2_BITSDESC::CRAM, data_bits, add_bits, id, m_buffers.back()->data());
    }
    PGMIO_IPOF2_SENSITIVITY_DATA* get() { return m_data.get(); }

private:
    // Declared before m_data because the initialiser list makes m_data from it, and members are
    // initialised in order of declaration.
    std::unique_ptr<PGMIO_IPOF2_SENSITIVITY> m_sensitivity;
    std::unique_ptr<PGMIO_IPOF2_SENSITIVITY_DATA> m_data;
    std::vector<std::unique_ptr<BYTES>> m_buffers;
};
// The tiny scheme with frames along its 4 rows, as the generator makes it from device data:
// ASD frames 1, 0, -, 2; data index c at bit c.  Null when the generator refuses.
std::unique_ptr<PGMIO_SENSITIVITY_DEFINITION_NPCF> row_frames_definition()
{
    NPCF_DEVICE_INFO info("seu_rows", 32);
    // Four frame addresses of three data bits, the reverse of tiny_device_data: an address is a
    // row here and a data index is a column.
    info.set_const(NPCF_PARAMETER_TYPE(5), 4);
    info.set_const(NPCF_PARAMETER_TYPE(6), 3);
    info.add_argument(NPCF_ARGUMENT(NPCF_ARG_TYPE(13), 73, {{1, 0, NO_FRAME, 2}}));
    info.add_argument(NPCF_ARGUMENT(NPCF_ARG_TYPE(20), 73, {{0, 1, 2}}));
    auto def = std::make_unique<PGMIO_SENSITIVITY_DEFINITION_NPCF>(tiny_scheme());
    testing::internal::CaptureStdout();
    const bool made = def->create_sensitivity_definition(info, DEV_FAMILY_JOSTLEMAR);
    testing::internal::GetCapturedStdout();
    // An ASSERT cannot be used in a function that returns a value, so failure is passed on as null
    // and callers check for it.
    if (!made)
        def.reset();
    return def;
}
} // namespace

TEST(PgmioSensitivityPof2, RowFramesFromDeviceData)
{
    SEU_WORLD world;
    const std::unique_ptr<PGMIO_SENSITIVITY_DEFINITION_NPCF> made = row_frames_definition();
    ASSERT_NE(made, nullptr);
    PGMIO_SENSITIVITY_DEFINITION_NPCF& def = *made;
    EXPECT_TRUE(def.m_horisontal_frames);
    // Four rows less the skipped row 2.
    EXPECT_EQ(def.m_frames, 3u);
    // A skipped address has no offset map, shown by -1.
    EXPECT_EQ(def.m_badd_to_offset_map[2], -1);
    ASSERT_TRUE(PGMIO_SENSITIVITY_CHECK::definition_is_valid(def, false));
    def.set_device(world.device(DEV_FAMILY_JOSTLEMAR, "rows"));

    // Region 5 uses bit (1,0): block rectangle rows 0-1 of column 0; row 2 is a skipped frame.
    POF2_MASKS pof(1);
    // Four addresses of three bits make the same row-major bitmap as before, so (1,0) is bit 3, or
    // 0x08.
    pof.add(5, 4, 3, BYTES{0x08, 0x00});
    std::unique_ptr<PGMIO_SENSITIVITY_MAP_DATA> data(pgmio_create_npcf_sensitivity_map_data(pof.get()));
    ASSERT_TRUE(def.create_asd_data(data.get(), 0ul));
    // Bits 0 and 3 come from the block in column 0 and bits 9 to 11 from row 3. Row 2 adds
    // nothing.
    EXPECT_EQ(data->get_region_bits(0), (BYTES{0x09, 0x0E}));
    EXPECT_EQ(image_of(*data)[3], 0x16);
    // Region ID 5 is bit 4 of the tag's region mask.
    EXPECT_EQ(data->get_tag_regions(1), 1u << 4);
    // Map data made from packet masks cannot hand out a copy of a mask; asking for one is a
    // programming error.
    EXPECT_FATAL_INTERNAL_ERROR(data->copy_region_mask(0), "Should not reach here", "PGMIO");

    struct ROW
    {
        const char* what;
        unsigned add_bits;
        unsigned data_bits;
        bool horizontal;
    };
    for (const ROW& row : {ROW{"address bits", 3, 3, true}, ROW{"data bits", 4, 4, true},
                           ROW{"frames are columns", 4, 3, false}})
    {
        SCOPED_TRACE(row.what);
        msg_test_clear_messages();
        POF2_MASKS bad(2);
        bad.add(1, 4, 3, BYTES{0x08, 0x00});
        // The first mask fits, so in the first two rows the refusal must come from checking the
        // second one too. In the third row both masks are 4 x 3, but a definition with column
        // frames expects 3 addresses of 4 bits.
        bad.add(2, row.add_bits, row.data_bits, BYTES{0x08, 0x00});
        std::unique_ptr<PGMIO_SENSITIVITY_MAP_DATA> refused(pgmio_create_npcf_sensitivity_map_data(bad.get()));
        // A copy, so that changing the frame direction does not carry over to the next row.
        PGMIO_SENSITIVITY_DEFINITION_NPCF other(def);
        other.m_horisontal_frames = row.horizontal;
        EXPECT_FALSE(other.create_asd_data(refused.get(), 0ul));
        EXPECT_NE(text_of("EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE").find("POF"), std::string::npos);
    }
}

TEST(PgmioSensitivityPof2, PacketFileWritesTheMapOfItsDevice)
{
    SEU_WORLD world;
    const std::unique_ptr<PGMIO_SENSITIVITY_DEFINITION_NPCF> def = row_frames_definition();
    ASSERT_NE(def, nullptr);
    world.store(def.get(), "rows");
    const ZUR_UROICE* device = world.device(DEV_FAMILY_JOSTLEMAR, "rows");
    // Stands in for the device catalogue: the map writer has just a device name from the metadata,
    // and any other name finds nothing.
    ZUR_UROICE_INDEX_TEST catalogue([device](const std::string& name, bool*) {
        return name == "SEU_ROWS" ? device : nullptr;
    });

    std::unique_ptr<PGMIO_IPOF2_IO> io(pgmio_pof2_get_factory()->create_io());
    std::unique_ptr<PGMIO_IPOF2_DATA> image(io->create_data());
    BYTES cram{0xA5, 0x0C};
    image->set_section(PGMIO_IPOF2_BITSDESC::CRAM, 12, 0x0001, cram.data());
    // Computed over the 12 CRAM bits, so the upper half of the second byte has no part in it.
    const std::uint32_t id = reference_crc(cram, 12, 0, 0xC8DF352Fu, 0);
    POF2_MASKS pof(1);
    pof.add(5, 4, 3, BYTES{0x08, 0x00});
    std::unique_ptr<PGMIO_IPOF2_SENSITIVITY> sensitivity(pgmio_pof2_get_factory()->create_sensitivity());
    std::unique_ptr<PGMIO_IPOF2_METADATA> metadata(sensitivity->create_metadata());
    metadata->set_device_name("SEU_ROWS");
    // Returns the ID and writes d.smh as a side effect, using the definition stored under the
    // device's PCF name.
    EXPECT_EQ(sensitivity->write_sensitivity_map(FIO_PATH(world.path() + "/d.sof"), *metadata, *image, pof.get()), id);

    // The same map made by hand from the device's stored definition and the ID.
    const std::unique_ptr<PGMIO_SENSITIVITY_DEFINITION_NPCF> stored(
        PGMIO_SENSITIVITY_DEFINITION_NPCF::load_definition(device));
    ASSERT_NE(stored, nullptr);
    std::unique_ptr<PGMIO_SENSITIVITY_MAP_DATA> expected(pgmio_create_npcf_sensitivity_map_data(pof.get()));
    ASSERT_TRUE(stored->create_asd_data(expected.get(), id));
    ASSERT_TRUE(pgmio_write_smh_hex(FIO_PATH(world.path() + "/e.sof"), expected.get()));
    // Equal files show that the packet writer uses the stored definition and puts the computed ID
    // into the header.
    EXPECT_EQ(test_read_file<BYTES>(world.path() + "/d.smh"), test_read_file<BYTES>(world.path() + "/e.smh"));
    EXPECT_EQ(count_named("EPGMIO_UNSUPPORTED_DEVICE"), 0u);

    // Masks that do not fit the definition: refused, nothing written, the ID still given.
    POF2_MASKS bad(1);
    // Three addresses where the definition has four rows.
    bad.add(5, 3, 3, BYTES{0x08, 0x00});
    EXPECT_EQ(sensitivity->write_sensitivity_map(FIO_PATH(world.path() + "/f.sof"), *metadata, *image, bad.get()), id);
    EXPECT_FALSE(std::filesystem::exists(world.path() + "/f.smh"));
    EXPECT_EQ(count_named("EPGMIO_MISMATCH_ON_INPUT_DATA_SIZE"), 1u);
}

TEST(PgmioSensitivityMap, DeviceNameLoadsTheDefinition)
{
    SEU_WORLD world;
    auto def = tiny_definition<PGMIO_SENSITIVITY_DEFINITION_PCF>();
    world.store(def.get(), "tinyp");
    const ZUR_UROICE* device = world.device(DEV_FAMILY_JEBROIIGZ, "tinyp");
    // The device is the first one of this world and is therefore called SEUDEV0.
    ZUR_UROICE_INDEX_TEST catalogue([device](const std::string& name, bool*) {
        return name == "SEUDEV0" ? device : nullptr;
    });
    std::string name = "SEUDEV0";
    PGMIO_SENSITIVITY_MAP map(BYTES{0x01, 0x00}, name);
    ASSERT_NE(map.get_definition(), nullptr);
    EXPECT_EQ(map.get_device(), device);
    ASSERT_NE(map.get_data(), nullptr);
    EXPECT_EQ(map.get_data()->get_num_regions(), 1u);
    // A bare mask without an ID becomes a single region with ID 1.
    EXPECT_EQ(map.get_data()->get_region_id(0), 1);
    // The copy belongs to the caller.
    std::unique_ptr<std::vector<unsigned char>> copy(map.get_data()->copy_region_mask(0));
    EXPECT_EQ(*copy, (BYTES{0x01, 0x00}));
    ASSERT_TRUE(map.get_definition()->create_asd_data(map.get_data(), 0ul));
    EXPECT_EQ(image_of(*map.get_data())[3], 0x12);
    // Another name: no device, no definition.
    map.set_device_name("OTHER");
    // The definition from the earlier name must not linger, or a map could be built for the wrong
    // device.
    EXPECT_EQ(map.get_definition(), nullptr);

    // Without a mask there is no map data, and a null buffer gives a null ASD list rather than an
    // empty one.
    EXPECT_EQ(PGMIO_SENSITIVITY_MAP(nullptr).get_data(), nullptr);
    EXPECT_EQ(PGMIO_ASD_DATA::create_instance_if_needed(nullptr), nullptr);
    BYTES bytes{7, 8};
    std::unique_ptr<PGMIO_ASD_DATA> asd(PGMIO_ASD_DATA::create_instance_if_needed(&bytes));
    ASSERT_EQ(asd->size(), 1u);
    EXPECT_EQ(*asd->at(0)->get_mask_ptr(), bytes);
    EXPECT_EQ(asd->at(0)->get_region_id(), 1);
}

TEST(PgmioSensitivityDebugFiles, TestPointsAndImages)
{
    SEU_WORLD world;
    const std::filesystem::path previous = std::filesystem::current_path();
    // The check-point file is written to the current directory, so the test moves into its own
    // folder and goes back before it ends.
    std::filesystem::current_path(world.path());
    cfg_set_value("pgmio_asd_generate_test_data", "3");
    // Bit 0 is used by regions 1 and 2 (never a test point); bit 5 (row 1, column 2) by
    // region 2 alone; region 3 uses nothing.
    auto data = map_data({{1, BYTES{0x01, 0x00}}, {2, BYTES{0x21, 0x00}}, {3, BYTES{0x00, 0x00}}});
    ASSERT_TRUE(data->set_dimensions(4, 3, false));
    data->write_test_points(false);
    // One bit qualifies, so the three draws must all give it; points may repeat. With false the
    // pair is printed as column, row, and with true as row, column.
    EXPECT_EQ(test_read_file<std::string>(world.path() + "/asd_check_points.txt"), "(2,1) 2\n(2,1) 2\n(2,1) 2\n");
    data->write_test_points(true);
    EXPECT_EQ(test_read_file<std::string>(world.path() + "/asd_check_points.txt"), "(1,2) 2\n(1,2) 2\n(1,2) 2\n");
    // Many points are written in chunks as they come, all of them (one region, so no draw
    // is ever refused).
    cfg_set_value("pgmio_asd_generate_test_data", "9000");
    // Bit 5 again, now for a region with ID 7, which shows that the number after the pair is the
    // region's ID and not its index.
    auto single = map_data({{7, BYTES{0x20, 0x00}}});
    ASSERT_TRUE(single->set_dimensions(4, 3, false));
    single->write_test_points(true);
    std::string many;
    for (int i = 0; i < 9000; ++i)
        many += "(1,2) 7\n";
    const std::string written = test_read_file<std::string>(world.path() + "/asd_check_points.txt");
    EXPECT_EQ(written.size(), many.size());
    // Compared as a plain condition so that a mismatch does not print two texts of 9000 x 8 =
    // 72000 characters.
    EXPECT_TRUE(written == many);
    cfg_set_value("pgmio_asd_generate_test_data", "3");

    // Images need the device's CRAM layout: without one nothing is written.
    ASSERT_EQ(data->init_regions(0), 3u);
    EXPECT_FALSE(data->dump_images(world.device(DEV_FAMILY_WICKENDER, "tinyp"), true));
    // Returns true for this family without having written an image, so the result alone does not
    // tell whether files exist.
    EXPECT_TRUE(data->dump_images(world.device(DEV_FAMILY_JOSTLEMAR, "tinyn"), true));
    std::unique_ptr<PGMIO_SENSITIVITY_SCHEME> scheme(tiny_scheme());
    EXPECT_FALSE(scheme->create_coverage_data(world.device(DEV_FAMILY_WICKENDER, "tinyp")));
    // A PCF name that leads out of its folder gets the same answer as a device without a layout.
    EXPECT_FALSE(scheme->create_coverage_data(world.device(DEV_FAMILY_WICKENDER, "../tinyp")));
    std::filesystem::current_path(previous);
    // Looks through the folder that was current during the calls, where an image written under a
    // relative name would have landed.
    for (const auto& entry : std::filesystem::directory_iterator(world.path()))
        EXPECT_NE(entry.path().extension(), ".img");
}
