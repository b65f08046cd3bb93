// Page images: the bit-slice interleave against a plain bit-by-bit reference, lane start
// positions and their pre-padding, the tail of ones, page names, the read-padding switches and
// the serial-flash template walk.
#include "pgmio_conversion_writer.h"

#include "cfg.h"
#include "gfpdb.h"
#include "msg_test.h"
#include "pgmio_bit_vector.h"
#include "pgmio_ccf.h"
#include "pgmio_conversion_services.h"
#include "pgmio_image_allocator.h"
#include "pgmio_image_memory.h"
#include "pgmio_logical_addr_data.h"
#include "pgmio_options.h"
#include "pgm_chain_element_doubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Holds plain pointers and owns nothing; the vectors of a lane must outlive its use.
typedef std::deque<PGMIO_BIT_VECTOR*> LANE;

// Lanes given in stream order; the deque holds them back to front, as the generator does.
struct LANES
{
    // The index is the lane number, and the number of lanes is the interleave width n. A lane may
    // stay empty and still takes its place in the interleave.
    std::vector<LANE> lanes;
    // Keeps the vectors alive for the raw pointers in lanes. It is in order of adding, so owned[0]
    // is the first frame added, whereas the front of a lane is the last one.
    std::vector<std::unique_ptr<PGMIO_BIT_VECTOR>> owned;

    explicit LANES(unsigned n) : lanes(n) {}
    // Adds at the front, so the frame added last is lanes[lane].front() and comes last in the
    // stream. The returned pointer stays valid as more frames are added, because owned moves its
    // unique_ptrs and not the vectors; the caller must not delete it.
    PGMIO_BIT_VECTOR* add(unsigned lane, std::uint32_t bits, std::mt19937& rng, std::uint32_t padding = 0,
                          PGMIO_BIT_VECTOR_TYPE type = PGMIO_CORE_FRAME)
    {
        owned.push_back(std::make_unique<PGMIO_BIT_VECTOR>(bits, false, type));
        PGMIO_BIT_VECTOR* v = owned.back().get();
        // Fills whole bytes, so a frame ending mid-byte also gets random bits above its end: 13
        // bits take two bytes, with three stray bits on top. A page builder that copies those bits
        // along fails the comparison.
        for (std::uint32_t b = 0; b < (bits + 7) / 8; ++b)
            v->get_base_address()[b] = static_cast<unsigned char>(rng());
        v->set_padding(padding);
        lanes[lane].push_front(v);
        return v;
    }
};

// Bit 0 is the least significant bit of byte 0, so bit 13 is bit 5 of byte 1. The layouts in these
// tests count this way.
bool bit(const unsigned char* d, std::uint64_t i)
{
    return ((d[i / 8] >> (i % 8)) & 1u) != 0;
}

// The layout by its plain definition, one bit at a time (no device, no trim, no paddings).
std::vector<unsigned char> reference(const LANES& l, bool pre_padding, std::uint64_t& used)
{
    // With n lanes, position k of lane i lands on page bit i + n * k. For four lanes, position 5
    // of lane 2 is page bit 22.
    const unsigned n = static_cast<unsigned>(l.lanes.size());
    std::vector<std::uint64_t> len(n, 0);
    std::uint64_t m = 0;
    for (unsigned i = 0; i < n; ++i)
    {
        // Walks from the back of the deque, which is stream order.
        for (auto it = l.lanes[i].rbegin(); it != l.lanes[i].rend(); ++it)
            len[i] += (*it)->get_bit_size();
        // Padding counts for the front frame alone, the last in the stream; a padding on an
        // earlier frame is ignored here. The lane must be checked for frames first, as front() on
        // an empty deque is undefined.
        if (!l.lanes[i].empty())
            len[i] -= l.lanes[i].front()->get_padding();
        // The longest lane sets the page length, which makes m a multiple of n and m / n below
        // exact.
        m = std::max(m, n * len[i]);
    }
    // Starts from zeros because the loops below can only set bits, never clear them.
    std::vector<unsigned char> out((m + 7) / 8, 0);
    used = 0;
    for (unsigned i = 0; i < n; ++i)
    {
        // Shorter lanes start late so that the lanes end together. With lanes of 100 and 80 bits
        // among four, m is 400 and the shorter one starts at position 20. An empty lane gets the
        // full m / n as its start.
        std::uint64_t pos = n > 1 ? m / n - len[i] : 0;
        for (std::uint64_t k = 0; k < pos && pre_padding; ++k)
            out[(i + n * k) / 8] |= static_cast<unsigned char>(1u << ((i + n * k) % 8));
        for (auto it = l.lanes[i].rbegin(); it != l.lanes[i].rend(); ++it)
        {
            // Compares addresses, not contents, so two equal frames in one lane are still told
            // apart.
            const bool last = *it == l.lanes[i].front();
            const std::uint64_t bits = (*it)->get_bit_size() - (last ? (*it)->get_padding() : 0);
            for (std::uint64_t j = 0; j < bits; ++j, ++pos)
                if (bit((*it)->get_base_address(), j))
                    out[(i + n * pos) / 8] |= static_cast<unsigned char>(1u << ((i + n * pos) % 8));
        }
        // pos has reached m / n for each lane by now, empty ones included, so the sum comes to m.
        // The late starts count as used bits even when they are left at zero.
        used += pos;
    }
    // Sets at most seven bits, those between the last used bit and the end of its byte.
    for (std::uint64_t b = used; b < out.size() * 8; ++b)
        out[b / 8] |= static_cast<unsigned char>(1u << (b % 8));
    return out;
}

struct SETUP
{
    // Must stay declared before ccf, which gets its address: members are destroyed in reverse
    // order, so the options outlive the conversion setup. Tests also change options after
    // construction and expect the page builder to see it.
    PGMIO_FILE_OPTIONS options;
    std::unique_ptr<PGMIO_CCF> ccf;
    explicit SETUP(unsigned width, unsigned pages = 1)
    {
        options.set_mode(PGMIO_CONFIG_SCHEME(0));
        ccf = std::make_unique<PGMIO_CCF>(FIO_PATH("/tmp/out/design.pof"), "NONE", &options, width, pages);
    }
};

// Takes ownership of the created block, and returns null when none was made. It checks the result
// with EXPECT, since ASSERT cannot be used in a function that returns a value; callers that go on
// to read the block must test it for null themselves.
std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA> build(const LANES& l, PGMIO_CCF& setup, bool expect_ok = true)
{
    PGMIO_LOGICAL_ADDR_DATA* block = nullptr;
    EXPECT_EQ(pgmio_create_bitslice_page_data(l.lanes, &block, setup, true, 0), expect_ok);
    return std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA>(block);
}
}  // namespace

TEST(PgmioPageImage, InterleaveEqualsBitByBitDefinition)
{
    // A fixed seed makes the sequence of cases repeatable, so the round number in the trace is
    // enough to find a failing one again.
    std::mt19937 rng(20261214);
    for (int round = 0; round < 200; ++round)
    {
        const unsigned width = 1 + rng() % 8;
        const bool pre_padding = (rng() & 1) != 0;
        cfg_set_value("PGMIO_BITSLICE_PRE_PADDING", pre_padding ? "1" : "0");
        SCOPED_TRACE(::testing::Message() << "round " << round << " width " << width << " pre " << pre_padding);
        LANES l(width);
        for (unsigned i = 0; i < width; ++i)
        {
            // Zero frames is a wanted case: it gives empty lanes, and now and then a page with no
            // bits.
            const unsigned frames = rng() % 4;
            for (unsigned f = 0; f < frames; ++f)
            {
                // Byte-aligned and odd frame sizes; padding on the lane's last frame.
                const std::uint32_t bits = (rng() & 1) ? 8 * (1 + rng() % 24) : 1 + rng() % 150;
                // The padding is left at 0 here because the lane's last frame is known only after
                // the loop.
                l.add(i, bits, rng, 0);
            }
            // The modulus is one more than the frame size, so the padding can reach the whole
            // frame. An 8-bit frame with padding 8 then adds nothing to the lane.
            if (!l.lanes[i].empty())
                l.lanes[i].front()->set_padding(rng() % (l.lanes[i].front()->get_bit_size() + 1));
        }
        SETUP s(width);
        auto block = build(l, *s.ccf);
        ASSERT_NE(block, nullptr);
        std::uint64_t used = 0;
        const std::vector<unsigned char> expected = reference(l, pre_padding, used);
        // No device is set, so nothing extends the page beyond its data. This and the size check
        // below are ASSERTs because the comparison reads expected.size() bytes from the block.
        ASSERT_EQ(block->get_size(), block->get_n_bits_used());
        EXPECT_EQ(block->get_n_bits_used(), used);
        ASSERT_EQ((block->get_size() + 7) / 8, expected.size());
        // An empty page has no bytes to compare, and its data pointer is not used.
        if (!expected.empty())
        {
            EXPECT_EQ(std::vector<unsigned char>(block->get_data(), block->get_data() + expected.size()), expected);
        }
        // The kind is the used bit count modulo 16; 300 used bits give 12.
        EXPECT_EQ(block->get_kind(), used % 16);
    }
}

// Eight lanes of many whole words take the run-wise weave: frames of a few KB, lanes of
// different lengths (so that most start a few bits late), odd sizes and paddings at the end.
TEST(PgmioPageImage, EightLongLanesEqualBitByBitDefinition)
{
    std::mt19937 rng(20261215);
    for (int round = 0; round < 6; ++round)
    {
        // Alternates the switch, so that both frame shapes below, the fixed one of rounds 0 and 1
        // and the random one after them, run with and without pre-padding.
        const bool pre_padding = round % 2 == 0;
        cfg_set_value("PGMIO_BITSLICE_PRE_PADDING", pre_padding ? "1" : "0");
        SCOPED_TRACE(::testing::Message() << "round " << round);
        LANES l(8);
        for (unsigned i = 0; i < 8; ++i)
        {
            const unsigned frames = 1 + rng() % 3;
            // In the first two rounds the frames are exactly 2048 bytes, so lanes differ by whole
            // frames and start on byte boundaries. Later rounds use 512 to 1535 bytes plus up to
            // seven bits, which puts starts and frame joins at odd positions.
            for (unsigned f = 0; f < frames; ++f)
                l.add(i, round < 2 ? 8 * 2048 : 8 * (512 + rng() % 1024) + rng() % 8, rng, 0);
            // At most 199 bits, well below the smallest frame of 4096 bits, so no lane becomes
            // empty.
            if (round >= 2)
                l.lanes[i].front()->set_padding(rng() % 200);
        }
        SETUP s(8);
        auto block = build(l, *s.ccf);
        ASSERT_NE(block, nullptr);
        std::uint64_t used = 0;
        const std::vector<unsigned char> expected = reference(l, pre_padding, used);
        EXPECT_EQ(block->get_n_bits_used(), used);
        ASSERT_EQ((block->get_size() + 7) / 8, expected.size());
        EXPECT_EQ(std::vector<unsigned char>(block->get_data(), block->get_data() + expected.size()), expected);
    }
}

TEST(PgmioPageImage, ShorterLanesStartLaterAndEndTogether)
{
    for (const bool pre_padding : {true, false})
    {
        SCOPED_TRACE(pre_padding);
        cfg_set_value("PGMIO_BITSLICE_PRE_PADDING", pre_padding ? "1" : "0");
        std::mt19937 rng(5);
        LANES l(4);
        const std::uint32_t sizes[4] = {100, 96, 100, 80};
        for (unsigned i = 0; i < 4; ++i)
        {
            PGMIO_BIT_VECTOR* v = l.add(i, sizes[i], rng);
            // With zero data, a one found in the page can only be pre-padding.
            std::fill(v->get_base_address(), v->get_base_address() + (sizes[i] + 7) / 8, 0);  // data all zero
        }
        SETUP s(4);
        auto block = build(l, *s.ccf);
        ASSERT_NE(block, nullptr);
        // Four lanes at the longest length, 4 * 100. That is a whole number of bytes, so there is
        // no tail of ones to mix up with the pre-padding.
        EXPECT_EQ(block->get_size(), 400u);
        // The longest length less each lane's own: 100 - 96 = 4 and 100 - 80 = 20.
        const unsigned starts[4] = {0, 4, 0, 20};
        for (unsigned i = 0; i < 4; ++i)
            for (unsigned k = 0; k < 100; ++k)
            {
                const bool expected = k < starts[i] && pre_padding;
                ASSERT_EQ(bit(block->get_data(), i + 4 * k), expected) << "lane " << i << " position " << k;
            }
    }
}

TEST(PgmioPageImage, OneLaneTailIsOnesAndPagesAreNamed)
{
    std::mt19937 rng(9);
    LANES l(1);
    PGMIO_BIT_VECTOR* v = l.add(0, 13, rng);
    // Cleared so that the ones expected below cannot come from the random fill.
    v->get_base_address()[0] = 0;
    v->get_base_address()[1] = 0;
    SETUP s(1, 3);
    s.ccf->set_page(2);
    auto block = build(l, *s.ccf);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->get_n_bits_used(), 13u);
    EXPECT_EQ(block->get_data()[0], 0x00);
    EXPECT_EQ(block->get_data()[1], 0xE0);  // bits 13-15 above the last used bit
    EXPECT_EQ(block->get_name(), "Page_2");
    // The name is given for page 2, the current page, and replaces the default name in the next
    // block built; the block made before is not looked at again.
    s.ccf->set_page_user_name("boot image", 2);
    EXPECT_EQ(build(l, *s.ccf)->get_name(), "boot image");
}

TEST(PgmioPageImage, FrontPaddingSwitchesPadOrDropBits)
{
    std::mt19937 rng(3);
    LANES l(1);
    PGMIO_BIT_VECTOR* v = l.add(0, 16, rng);
    // In stream order this is twelve zeros and then four ones, so a shift in either direction
    // shows in the expected bytes.
    v->get_base_address()[0] = 0x00;
    v->get_base_address()[1] = 0xF0;
    // These settings are not undone at the end of the test; tests that need them off call
    // plain_switches.
    cfg_set_value("PGM_OVERWRITE_BS_FOR_ALL_SCHEME", "on");
    cfg_set_value("PGM_OVERWRITE_CB_READ_FOR_ALL_FAMILY", "off");
    {
        cfg_set_value("PGM_OVERWRITE_FIRST_READ_PADDING_BITS", "3");
        SETUP s(1);
        auto block = build(l, *s.ccf);
        ASSERT_NE(block, nullptr);
        // 16 page bits behind 3 padding bits. The page's four ones move from bits 12-15 to bits
        // 15-18: one in the top of byte 1, three in byte 2, whose upper five bits are the tail of
        // ones.
        EXPECT_EQ(block->get_size(), 19u);
        EXPECT_EQ(s.ccf->get_extra_front_padding_bit_count(), 3u);
        EXPECT_EQ(block->get_data()[0], 0x07);  // three ones, then the zero bits of the page
        EXPECT_EQ(block->get_data()[1], 0x80);
        EXPECT_EQ(block->get_data()[2], 0xFF);
    }
    {
        // A negative padding drops the first bits of the page; the setup's padding stays 0.
        cfg_set_value("PGM_OVERWRITE_FIRST_READ_PADDING_BITS", "-4");
        SETUP s(1);
        auto block = build(l, *s.ccf);
        ASSERT_NE(block, nullptr);
        // 16 less the 4 dropped bits. The first eight left are zeros, and the page's four ones now
        // fill the low half of byte 1.
        EXPECT_EQ(block->get_size(), 12u);
        EXPECT_EQ(s.ccf->get_extra_front_padding_bit_count(), 0u);
        EXPECT_EQ(block->get_data()[0], 0x00);
        EXPECT_EQ(block->get_data()[1] & 0x0F, 0x0F);
    }
}

TEST(PgmioPageImage, UnsoundPaddingSwitchesAreRefused)
{
    struct ROW
    {
        const char* first_padding;
        const char* byte_offset;
        const char* byte_addr;
    } rows[] = {
        {"40", "off", "0"},   // front padding above 32
        {"0", "on", "0"},     // an offset without extra bytes
        {"0", "on", "9999"},  // a second read outside the page
    };
    std::mt19937 rng(4);
    LANES l(1);
    // A page of 8 bytes, far short of the address 9999 in the last row.
    l.add(0, 64, rng);
    cfg_set_value("PGM_OVERWRITE_BS_FOR_ALL_SCHEME", "on");
    cfg_set_value("PGM_OVERWRITE_CB_READ_FOR_ALL_FAMILY", "on");
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.first_padding);
        // Made anew for each row, so that the count of one message below belongs to that row
        // alone.
        MSG_TEST_CAPTURE capture;
        cfg_set_value("PGM_OVERWRITE_FIRST_READ_PADDING_BITS", row.first_padding);
        cfg_set_value("PGM_OVERWRITE_SECOND_READ_BYTE_OFFSET", row.byte_offset);
        cfg_set_value("PGM_OVERWRITE_SECOND_READ_BYTE_ADDR", row.byte_addr);
        SETUP s(1);
        // A refusal must both return false, which build checks, and leave no block behind.
        EXPECT_EQ(build(l, *s.ccf, false), nullptr);
        ASSERT_EQ(msg_test_get_messages().size(), 1u);
        EXPECT_EQ(msg_test_get_messages()[0].name, "EPGMIO_INVALID_CONVERSION_SETTING");
    }
}

TEST(PgmioPageImage, OnChipFlashPageConcatenatesLaneZero)
{
    std::mt19937 rng(8);
    LANES l(1);
    PGMIO_BIT_VECTOR* a = l.add(0, 4, rng);
    PGMIO_BIT_VECTOR* b = l.add(0, 8, rng);
    // The frame has four bits, so the next one starts in the middle of this byte.
    a->get_base_address()[0] = 0x0A;
    b->get_base_address()[0] = 0xC3;
    SETUP s(1, 2);
    s.ccf->set_page(1);
    PGMIO_LOGICAL_ADDR_DATA* raw = nullptr;
    ASSERT_TRUE(pgmio_create_cfm_page_data(l.lanes, &raw, *s.ccf));
    std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA> block(raw);
    EXPECT_EQ(block->get_name(), "CFM1");
    // 12 bits of data in a size of 16. Byte 0 is 0xA with the low half of 0xC3 above it, 0x3A;
    // byte 1 holds the other half, 0xC. The unused upper bits are zeros here, not the ones of a
    // bit-slice page.
    EXPECT_EQ(block->get_size(), 16u);
    EXPECT_EQ(block->get_data()[0], 0x3A);
    EXPECT_EQ(block->get_data()[1], 0x0C);
}

TEST(PgmioPageImage, MicronTemplateWalkStopsAtCycles)
{
    // The fourth argument names the next template. A reaches the wanted name through B, C and D
    // point at each other, E points at itself, and G ends at another name. The two end names have
    // no entries of their own.
    const std::map<std::string, GFPDB_QSPI_FLASH> table = {
        {"A", GFPDB_QSPI_FLASH("A", 1, 1, "B", 8, 10, false)},
        {"B", GFPDB_QSPI_FLASH("B", 1, 1, "Micron", 8, 10, false)},
        {"C", GFPDB_QSPI_FLASH("C", 1, 1, "D", 8, 10, false)},
        {"D", GFPDB_QSPI_FLASH("D", 1, 1, "C", 8, 10, false)},
        {"E", GFPDB_QSPI_FLASH("E", 1, 1, "E", 8, 10, false)},
        {"G", GFPDB_QSPI_FLASH("G", 1, 1, "Generic", 8, 6, false)},
    };
    // Returns null for an unknown name. The pointers go into table, which outlives the walk.
    auto lookup = [&table](const std::string& name) -> const GFPDB_QSPI_FLASH* {
        auto it = table.find(name);
        return it != table.end() ? &it->second : nullptr;
    };
    const std::pair<const char*, bool> rows[] = {{"A", true}, {"B", true}, {"C", false}, {"E", false}, {"G", false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(pgmio_flash_is_micron_type(row.first, lookup), row.second);
    }
    // The shipped database: a chain of templates ending at "Micron".
    const GFPDB_QSPI_MGR database;
    EXPECT_TRUE(pgmio_flash_is_micron_type("MT25QU02G", [&](const std::string& n) { return database.get_flash(n, true); }));
}

// Switches the tests above may have left on.
void plain_switches()
{
    // Of the overwrite settings, this one alone is put back; the tests below count on the others
    // having no effect while it is off.
    cfg_set_value("PGM_OVERWRITE_BS_FOR_ALL_SCHEME", "off");
    cfg_set_value("PGMIO_BITSLICE_PRE_PADDING", "1");
}

// A one-lane page made in memory that held other bytes (image blocks given back with zeros), on
// a device larger than its data: the data as the plain definition lays it out, and every bit
// above it up to the device's size a one all the same.
TEST(PgmioPageImage, OneLanePageInReusedMemoryIsOnesAboveItsData)
{
    plain_switches();
    constexpr std::size_t block = std::size_t(2) << 20;
    // Both blocks are taken before either is given back, so they are two different pieces of
    // memory.
    void* given[2] = {pgmio_image_allocate(block), pgmio_image_allocate(block)};
    for (void* g : given)
    {
        // Zeros are the telling content: a stretch of the page that is not filled with ones would
        // read as zero and fail.
        std::memset(g, 0, block);
        pgmio_image_free(g, block);
    }
    // 4096 bytes less than the blocks given back above.
    constexpr std::uint32_t device_bits = 8 * ((std::uint32_t(2) << 20) - 4096);
    CHAIN_TEST_WORLD world;
    world.give(world.add("TKBIG", 21), device_bits);
    std::mt19937 rng(15);
    LANES l(1);
    // A frame 13 bits short ends 3 bits into a byte, so the frames after it must be shifted into
    // place. Each further short frame changes the shift, to 6 bits after the second and 1 after
    // the third.
    for (int f = 0; f < 24; ++f)
        l.add(0, f % 3 != 0 ? 8 * 65536 : 8 * 65536 - 13, rng);  // ~1.5 MB, some frames end mid-byte
    SETUP s(1);
    s.ccf->set_device("TKBIG");
    PGMIO_LOGICAL_ADDR_DATA* raw = nullptr;
    ASSERT_TRUE(pgmio_create_bitslice_page_data(l.lanes, &raw, *s.ccf, false, 0));
    const std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA> page(raw);
    std::uint64_t used = 0;
    // The pre-padding flag makes no difference with one lane, which always starts at position 0.
    std::vector<unsigned char> expected = reference(l, false, used);
    // Extends the expected page with ones to the device's size, while used still counts the data
    // alone.
    expected.resize(device_bits / 8, 0xFF);
    EXPECT_EQ(page->get_n_bits_used(), used);
    ASSERT_EQ(page->get_size(), device_bits);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), page->get_data()));
}

// One-lane pages below and above the size from which their frames are streamed into place: the
// frames' bytes one after another (their ends falling anywhere in a cache line), then the bits
// of a last frame that ends mid-byte, and ones after it.
TEST(PgmioPageImage, OneLanePageOfAnySizeHoldsItsFramesInOrder)
{
    plain_switches();
    // 65531 bytes, five short of a multiple of 64, so each frame starts at a different place in a
    // cache line than the one before.
    constexpr std::uint32_t frame_bytes = 65536 - 5;
    // The division rounds down, so adding 2 puts the second page more than one whole frame above
    // the threshold, whatever its value.
    for (const std::size_t frames : {std::size_t(16), PGMIO_STREAMING_FROM / frame_bytes + 2})
    {
        SCOPED_TRACE(testing::Message() << frames << " frames");
        std::mt19937 rng(16);
        LANES l(1);
        std::vector<unsigned char> expected;
        for (std::size_t f = 0; f < frames; ++f)
        {
            const PGMIO_BIT_VECTOR* frame = l.add(0, 8 * frame_bytes, rng);
            expected.insert(expected.end(), frame->get_base_address(), frame->get_base_address() + frame_bytes);
        }
        const PGMIO_BIT_VECTOR* last = l.add(0, 8 * 100 + 3, rng);
        expected.insert(expected.end(), last->get_base_address(), last->get_base_address() + 101);
        // The last frame has 3 bits in its final byte. Bits 3-7 hold random fill in the frame but
        // must be ones in the page.
        expected.back() |= 0xF8;
        SETUP s(1);
        PGMIO_LOGICAL_ADDR_DATA* raw = nullptr;
        ASSERT_TRUE(pgmio_create_bitslice_page_data(l.lanes, &raw, *s.ccf, false, 0));
        const std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA> page(raw);
        EXPECT_EQ(page->get_n_bits_used(), 8 * (expected.size() - 1) + 3);
        ASSERT_EQ((page->get_size() + 7) / 8, expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), page->get_data()));
    }
}

TEST(PgmioPageImage, OlderDeviceOverflowsIntoTheNextDevice)
{
    plain_switches();
    // An older configuration device of 256 bits: frames of 200 (or 197: its last byte's other
    // bits stay ones) and 100 bits.
    struct ROW
    {
        bool partial;
        std::uint32_t first;      // bits of the first frame
        std::uint32_t used;
        std::uint32_t second_at;  // where the second frame starts
    } rows[] = {{false, 200, 356, 256}, {true, 200, 300, 200}, {false, 197, 356, 256}, {true, 197, 297, 197}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << row.partial << " " << row.first);
        // A new world for each row, as each adds the same device name. It is declared first and so
        // outlives the setup and the page.
        CHAIN_TEST_WORLD world;
        world.give(world.add("TKOLD", 21), 256);
        std::mt19937 rng(11);
        LANES l(1);
        PGMIO_BIT_VECTOR* a = l.add(0, row.first, rng);
        PGMIO_BIT_VECTOR* b = l.add(0, 100, rng);
        // 25 bytes cover both 200 and 197 bits, and 13 bytes cover the 100 of the second frame.
        std::fill(a->get_base_address(), a->get_base_address() + 25, 0x00);
        std::fill(b->get_base_address(), b->get_base_address() + 13, 0x00);
        SETUP s(1);
        s.ccf->set_device("TKOLD");
        s.options.allow_partial_frame(row.partial);
        PGMIO_LOGICAL_ADDR_DATA* raw = nullptr;
        ASSERT_TRUE(pgmio_create_bitslice_page_data(l.lanes, &raw, *s.ccf, false, 0));
        std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA> block(raw);
        // Two devices of 256 bits, in full, however few bits of the second are used.
        EXPECT_EQ(block->get_size(), 512u);
        EXPECT_EQ(block->get_n_bits_used(), row.used);
        for (std::uint32_t k = 0; k < 512; ++k)
        {
            // Zeros mark the frames and everything else must be one: the gap before bit 256 where
            // the second frame moved, and the rest of the second device.
            const bool data = k < row.first || (k >= row.second_at && k < row.second_at + 100);
            ASSERT_EQ(bit(block->get_data(), k), !data) << "bit " << k;
        }
    }
    // A frame larger than the device cannot start on one.
    CHAIN_TEST_WORLD world;
    world.give(world.add("TKOLD", 21), 256);
    std::mt19937 rng(12);
    LANES l(1);
    // Longer than the 256 bits of one device, so moving it on to the next would not help.
    l.add(0, 300, rng);
    SETUP s(1);
    s.ccf->set_device("TKOLD");
    MSG_TEST_CAPTURE capture;
    PGMIO_LOGICAL_ADDR_DATA* raw = nullptr;
    EXPECT_FALSE(pgmio_create_bitslice_page_data(l.lanes, &raw, *s.ccf, false, 0));
    EXPECT_EQ(raw, nullptr);
    ASSERT_EQ(msg_test_get_messages().size(), 1u);
    EXPECT_EQ(msg_test_get_messages()[0].name, "OPGMIO_CANT_FIT");
}

TEST(PgmioPageImage, CompressionThatGainsNothing)
{
    plain_switches();
    for (const bool compiler_flow : {false, true})
    {
        SCOPED_TRACE(compiler_flow);
        CHAIN_TEST_WORLD world;
        // 65536 bits, so the page of 4096 fits easily and the failure can only come from the
        // compression.
        world.give(world.add("TKCF", 58), 1u << 16);
        std::mt19937 rng(13);
        LANES l(1);
        l.add(0, 4096, rng);  // random bytes do not compress
        SETUP s(1);
        s.ccf->set_device("TKCF");
        s.ccf->set_compiler_flow(compiler_flow);
        s.ccf->set_use_compression(true);
        s.options.set_option_value(PGMIO_PCF_OPTIONS_ENUM(28), true);
        MSG_TEST_CAPTURE capture;
        PGMIO_LOGICAL_ADDR_DATA* raw = nullptr;
        const bool ok = pgmio_create_bitslice_page_data(l.lanes, &raw, *s.ccf, false, 0);
        // Takes the block before the checks, so it is released whichever way the call went.
        std::unique_ptr<PGMIO_LOGICAL_ADDR_DATA> block(raw);
        // Outside the compiler flow, compression without gain fails the call with one message. In
        // the compiler flow the call succeeds and that message is not given.
        EXPECT_EQ(ok, compiler_flow);
        EXPECT_EQ(chain_test_count("OPGMIO_COMPRESSION_FAILED"), compiler_flow ? 0u : 1u);
        if (compiler_flow)
        {
            // The page stays whole and uncompressed.
            ASSERT_NE(block, nullptr);
            // The size of the data, not of the device: this page is not extended to 65536 bits.
            EXPECT_EQ(block->get_size(), 4096u);
            // 4096 bits are 512 bytes, and with one lane and one frame the page must equal the
            // frame byte for byte.
            EXPECT_EQ(std::vector<unsigned char>(block->get_data(), block->get_data() + 512),
                      std::vector<unsigned char>(l.owned[0]->get_base_address(), l.owned[0]->get_base_address() + 512));
        }
    }
}
