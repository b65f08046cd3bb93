// Flash-loader packets, word-wide splicing, the active-parallel stitch, and the frame order of
// the device's address counter.
#include "pgmio_f2p.h"

#include "msg_test.h"
#include "pgmio_bit_vector.h"
#include "pgmio_f2p_test_world.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

namespace
{
using BYTES = std::vector<unsigned char>;

// Makes a frame of whole bytes on the heap. The caller owns it, in these tests by putting it into
// an F2P_PACKETS_FRAMES list or a page lane.
PGMIO_BIT_VECTOR* frame_of(const BYTES& bytes, PGMIO_BIT_VECTOR_TYPE type = PGMIO_GENERAL_BV_FRAME)
{
    auto* frame = new PGMIO_BIT_VECTOR(static_cast<unsigned long>(bytes.size() * 8), false, type);
    std::copy(bytes.begin(), bytes.end(), frame->get_base_address());
    return frame;
}

BYTES f2p_packets_bytes_of(const PGMIO_BIT_VECTOR* frame)
{
    // Rounds up to whole bytes, so a frame ending inside a byte still shows its last bits. A frame
    // of 0 bits gives an empty vector.
    return BYTES(frame->get_base_address(), frame->get_base_address() + (frame->get_bit_size() + 7) / 8);
}

// Owns the frames that are in the list when it goes out of scope. Code under test may replace, add
// or reorder list entries. A frame deleted by hand must also leave the list, or it would be
// deleted twice.
struct F2P_PACKETS_FRAMES
{
    std::deque<PGMIO_BIT_VECTOR*> list;
    ~F2P_PACKETS_FRAMES()
    {
        for (PGMIO_BIT_VECTOR* f : list)
            delete f;
    }
};
}  // namespace

// ---------------------------------------------------------------------------------------------
// Packetizer
// ---------------------------------------------------------------------------------------------

TEST(PgmioF2pPackets, PacketizesFrames)
{
    F2P_PACKETS_FRAMES f;
    f.list.push_back(frame_of({0xAA, 0xBB, 0xCC}, PGMIO_CORE_FRAME));
    // Sets one property of each kind, to see which the packet takes over: padding, frame type and
    // the encryption flag stay, the block type goes back to 0.
    f.list[0]->set_encrypted_compressed(true);
    f.list[0]->set_padding(5);
    f.list[0]->set_fbgen_block_type(37);
    // 8192 bytes is the largest payload of one packet. The next frame has one byte more and must
    // be split.
    BYTES exact(8192, 0x5A);
    f.list.push_back(frame_of(exact));
    BYTES over(8193, 0x6B);
    f.list.push_back(frame_of(over));
    f.list.push_back(new PGMIO_BIT_VECTOR(0ul, false, PGMIO_POSTAMBLE));
    PGMIO_F2P::packetize_bitstream(f.list);
    ASSERT_EQ(f.list.size(), 4u);

    // The header is two little-endian 16-bit numbers: type 0x0101 and length 3. The payload has an
    // odd number of bytes, so one 0xFF follows to make it even. The length does not count that
    // filler.
    EXPECT_EQ(f2p_packets_bytes_of(f.list[0]), (BYTES{0x01, 0x01, 0x03, 0x00, 0xAA, 0xBB, 0xCC, 0xFF}));
    EXPECT_EQ(f.list[0]->get_bit_size(), 64u);
    EXPECT_EQ(f.list[0]->get_type(), PGMIO_CORE_FRAME);
    EXPECT_EQ(f.list[0]->get_padding(), 5u);
    EXPECT_TRUE(f.list[0]->is_encrypted_compressed());
    EXPECT_EQ(f.list[0]->get_fbgen_block_type(), 0u);

    const BYTES one = f2p_packets_bytes_of(f.list[1]);
    // An even payload that fits exactly gets its 4-byte header and nothing else. The length bytes
    // 0x00, 0x20 are 8192.
    ASSERT_EQ(f.list[1]->get_bit_size(), 65536u + 32u);
    EXPECT_EQ(BYTES(one.begin(), one.begin() + 4), (BYTES{0x01, 0x00, 0x00, 0x20}));
    EXPECT_EQ(BYTES(one.begin() + 4, one.end()), exact);

    const BYTES two = f2p_packets_bytes_of(f.list[2]);
    // 8193 bytes need two headers and one filler byte, 8202 bytes in all. The packets stay
    // together in one frame, so the list keeps its length.
    ASSERT_EQ(f.list[2]->get_bit_size(), 65544u + 64u + 8u);
    // The second header starts at 4 + 8192 = 8196. Its length is 1, for the single byte left over.
    EXPECT_EQ(BYTES(two.begin() + 8196, two.end()), (BYTES{0x01, 0x00, 0x01, 0x00, 0x6B, 0xFF}));

    // An empty frame gets no header and keeps its place and type in the list.
    EXPECT_EQ(f.list[3]->get_bit_size(), 0u);
    EXPECT_EQ(f.list[3]->get_type(), PGMIO_POSTAMBLE);
}

TEST(PgmioF2pPackets, TypeCodeFollowsTheFlags)
{
    struct CASE
    {
        const char* name;
        bool advanced, enc_cmp, dev_enc_cmp, enc_only, dev_enc_only, cmp_only, dev_cmp_only;
        unsigned code;
    };
    // The code is built from parts: 0x0001 for plain data, 0x0400 for an advanced family, 0x0100
    // for compression and 0x0800 for encryption, so 0x0D01 has all four. Advanced frames read the
    // separate flags, others the combined one. The frame flag and the device flag count alike.
    const CASE cases[] = {
        {"plain", false, false, false, false, false, false, false, 0x0001},
        {"encrypted and compressed", false, true, false, false, false, false, false, 0x0101},
        {"device encrypted and compressed", false, false, true, false, false, false, false, 0x0101},
        {"compressed-only ignored", false, false, false, false, false, true, false, 0x0001},
        {"advanced plain", true, false, false, false, false, false, false, 0x0401},
        {"advanced compressed", true, false, false, false, false, true, false, 0x0501},
        {"advanced device compressed, encrypted", true, false, false, false, true, false, true, 0x0D01},
        {"advanced compressed and encrypted", true, false, false, true, false, true, false, 0x0D01},
        {"advanced encrypted-compressed ignored", true, true, true, false, false, false, false, 0x0401},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        F2P_PACKETS_FRAMES f;
        f.list.push_back(frame_of({0x12, 0x34}));
        PGMIO_BIT_VECTOR* frame = f.list[0];
        frame->set_advanced_family(c.advanced);
        frame->set_encrypted_compressed(c.enc_cmp);
        frame->set_dev_cfg_encrypted_compressed(c.dev_enc_cmp);
        frame->set_encrypted_only(c.enc_only);
        frame->set_dev_cfg_encrypted_only(c.dev_enc_only);
        frame->set_compressed_only(c.cmp_only);
        frame->set_dev_cfg_compressed_only(c.dev_cmp_only);
        PGMIO_F2P::packetize_bitstream(f.list);
        // Read through the list again, not through the pointer taken before the call, since
        // packetizing may put another frame in its place.
        const BYTES out = f2p_packets_bytes_of(f.list[0]);
        EXPECT_EQ(out[0] | out[1] << 8, c.code);
        // The family mark is not carried over to the packet frame, although the type code was
        // chosen by it. The compression and encryption flags checked below are.
        EXPECT_FALSE(f.list[0]->is_advanced_family());
        EXPECT_EQ(f.list[0]->is_compressed_only(), c.cmp_only);
        EXPECT_EQ(f.list[0]->is_dev_cfg_encrypted_only(), c.dev_enc_only);
    }
}

TEST(PgmioF2pPackets, FrameOfPartialBytesIsFatal)
{
    F2P_PACKETS_FRAMES f;
    // 12 bits are one and a half bytes. The packet length counts whole bytes, so such a frame is
    // refused instead of being rounded.
    f.list.push_back(new PGMIO_BIT_VECTOR(12ul, false, PGMIO_CORE_FRAME));
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::packetize_bitstream(f.list), "(num_bits % 8) == 0", "PGMIO");
}

// ---------------------------------------------------------------------------------------------
// Word-wide splice and active-parallel stitch
// ---------------------------------------------------------------------------------------------

TEST(PgmioF2pPackets, WordWideSplice)
{
    F2P_PACKETS_FRAMES hb, lb, out;
    hb.list = {frame_of({0x12, 0x34}), frame_of({0x01, 0x02})};
    lb.list = {frame_of({0x56, 0x78}), frame_of({0x0A})};
    // The first frame of each list holds 16 bits and is split into two output frames, one high and
    // one low byte in each. The remaining frames are joined into a third one.
    PGMIO_F2P::word_wide_splice(hb.list, lb.list, out.list);
    ASSERT_EQ(out.list.size(), 3u);
    EXPECT_EQ(f2p_packets_bytes_of(out.list[0]), (BYTES{0x12, 0x56}));
    EXPECT_EQ(f2p_packets_bytes_of(out.list[1]), (BYTES{0x34, 0x78}));
    // High bytes come first in each pair. The low list runs out after 0x0A, so the partner of 0x02
    // is filled with 0xFF.
    EXPECT_EQ(f2p_packets_bytes_of(out.list[2]), (BYTES{0x01, 0x0A, 0x02, 0xFF}));

    // Data frames from the last back to the second.
    F2P_PACKETS_FRAMES hb2, out2;
    hb2.list = {frame_of({0x12, 0x34}), frame_of({0x01}), frame_of({0x02, 0x03})};
    // Without low frames each low byte is 0xFF, also in the two frames made from the first 16
    // bits.
    PGMIO_F2P::word_wide_splice(hb2.list, {}, out2.list);
    ASSERT_EQ(out2.list.size(), 3u);
    EXPECT_EQ(f2p_packets_bytes_of(out2.list[0]), (BYTES{0x12, 0xFF}));
    EXPECT_EQ(f2p_packets_bytes_of(out2.list[1]), (BYTES{0x34, 0xFF}));
    EXPECT_EQ(f2p_packets_bytes_of(out2.list[2]), (BYTES{0x02, 0xFF, 0x03, 0xFF, 0x01, 0xFF}));

    F2P_PACKETS_FRAMES out3;
    PGMIO_F2P::word_wide_splice({}, {}, out3.list);
    // Even two empty lists give three frames: the first two are filler and the data frame has 0
    // bits. Code that takes frames by position can rely on that.
    ASSERT_EQ(out3.list.size(), 3u);
    EXPECT_EQ(f2p_packets_bytes_of(out3.list[0]), (BYTES{0xFF, 0xFF}));
    EXPECT_EQ(out3.list[2]->get_bit_size(), 0u);
}

TEST(PgmioF2pPackets, WordWideSpliceRefusesBadFudgeFrames)
{
    F2P_PACKETS_FRAMES wide, padded, partial, out;
    // Each list breaks one rule: a first frame of 24 bits instead of 16, a first frame with
    // padding, and a data frame of 4 bits.
    wide.list = {frame_of({0x12, 0x34, 0x56})};
    padded.list = {frame_of({0x12, 0x34})};
    padded.list[0]->set_padding(1);
    partial.list = {frame_of({0x12, 0x34}), new PGMIO_BIT_VECTOR(4ul, false, PGMIO_CORE_FRAME)};
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::word_wide_splice(wide.list, {}, out.list),
                                "(*hb_fudge)->get_bit_size() == 16", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::word_wide_splice({}, padded.list, out.list),
                                "(*lb_fudge)->get_padding() == 0", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::word_wide_splice(partial.list, {}, out.list), "buffer_bit_size % 8 == 0",
                                "PGMIO");
    for (PGMIO_BIT_VECTOR* f : out.list)
        delete f;
    // The list's destructor deletes what it still holds, so the pointers freed above have to be
    // removed from it.
    out.list.clear();
}

TEST(PgmioF2pPackets, ActiveParallelStitch)
{
    // Covers an odd and an even number of master bytes, since this parity decides whether a filler
    // byte is needed.
    for (unsigned master_bytes : {3u, 4u})
    {
        SCOPED_TRACE(master_bytes);
        auto* page = new PGMIO_LOGICAL_PAGE(3);
        std::deque<PGMIO_BIT_VECTOR*> master = {frame_of(BYTES(master_bytes - 1, 0x77)), frame_of({0x88})};
        std::deque<PGMIO_BIT_VECTOR*> high = {frame_of({0x12, 0x34}), frame_of({0x01})};
        std::deque<PGMIO_BIT_VECTOR*> low = {frame_of({0x56, 0x78}), frame_of({0x0A})};
        // Lane 0 holds the master's frames, lane 1 the high bytes and lane 2 the low bytes. The
        // result lists the spliced frames first and the master's frames after them.
        page->set_lane(master, 0);
        page->set_lane(high, 1);
        page->set_lane(low, 2);
        // The page is passed by address, and afterwards the test reads and deletes whatever page
        // the pointer then holds.
        PGMIO_F2P::active_parallel_stitch(&page, nullptr);
        ASSERT_EQ(page->get_n_lanes(), 1u);
        // This copies the pointers, not the frames, which go away with the page at the end of the
        // round.
        const std::deque<PGMIO_BIT_VECTOR*> lane = page->get_lane(0);
        const bool half_word = master_bytes == 3;
        // Splicing gives 3 frames and the master adds 2. With 3 master bytes a frame with one 0xFF
        // comes between them, so both cases end at 10 bytes: 6 + 1 + 3 or 6 + 4.
        ASSERT_EQ(lane.size(), half_word ? 6u : 5u);
        EXPECT_EQ(f2p_packets_bytes_of(lane[0]), (BYTES{0x12, 0x56}));
        EXPECT_EQ(f2p_packets_bytes_of(lane[2]), (BYTES{0x01, 0x0A}));
        if (half_word)
        {
            EXPECT_EQ(f2p_packets_bytes_of(lane[3]), (BYTES{0xFF}));
        }
        EXPECT_EQ(f2p_packets_bytes_of(lane[lane.size() - 2]), BYTES(master_bytes - 1, 0x77));
        EXPECT_EQ(f2p_packets_bytes_of(lane.back()), (BYTES{0x88}));
        delete page;
    }
}

// ---------------------------------------------------------------------------------------------
// Address-counter order, memory-frame removal, LUTRAM-mode mask
// ---------------------------------------------------------------------------------------------

namespace
{
// Describes a block by the three values reversal uses: its start frame, the offset from there to
// the run, and the number of frames in the run.
PGMIO_ERAM_LOCATIONS reversed(std::uint16_t start, std::uint16_t rev_offset, std::uint16_t n)
{
    return PGMIO_ERAM_LOCATIONS(start, 0, 0, 0, 0, 0, rev_offset, n, 0, 0, true, PGMIO_MEMORY_TYPE_ENUM(0));
}

// Sets up a converter for the given memory blocks and a list of frames, the first c0 of them
// option frames and the others core frames. Block positions count from the first core frame, so
// tests add c0 to get a list index.
struct ORDER_CASE
{
    F2P_TEST_WORLD world;
    std::unique_ptr<PGMIO_F2P> f2p;
    F2P_PACKETS_FRAMES frames;
    std::vector<PGMIO_BIT_VECTOR*> original;
    ORDER_CASE(const std::vector<PGMIO_ERAM_LOCATIONS>& eram, std::size_t n_frames, std::size_t c0,
               const std::vector<std::int32_t>& lutram_map = {})
    {
        PGMIO_TEST_F2P_SET set = pgmio_test_family_f2p_geometry(55);
        set.eram = eram;
        set.lutram_map = lutram_map;
        F2P_TEST_DEVICE described;
        described.family = 55;
        f2p = std::make_unique<PGMIO_F2P>(world.add(described, pgmio_test_make_f2p_set(set)), "p");
        for (std::size_t i = 0; i < n_frames; ++i)
            frames.list.push_back(new PGMIO_BIT_VECTOR(8ul, false, i < c0 ? PGMIO_OPTION_FRAME : PGMIO_CORE_FRAME));
        // Remembers the frames by address before the call under test. The frames look alike, so
        // identity is the one way to tell where each has gone.
        original.assign(frames.list.begin(), frames.list.end());
    }
    // Positions of the original frames now in the deque.
    std::vector<int> order() const
    {
        std::vector<int> out;
        // A frame that was not in the original list gives the number of original frames, an index
        // that no expected list contains.
        for (const PGMIO_BIT_VECTOR* f : frames.list)
            out.push_back(static_cast<int>(std::find(original.begin(), original.end(), f) - original.begin()));
        return out;
    }
};

// Expected order as a difference from "nothing moved": each pair gives a position and the original
// index of the frame now found there.
std::vector<int> identity_with(std::size_t n, const std::vector<std::pair<int, int>>& changes)
{
    std::vector<int> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<int>(i);
    for (auto [pos, value] : changes)
        out[static_cast<std::size_t>(pos)] = value;
    return out;
}
}  // namespace

TEST(PgmioF2pReorder, ReversesAddressCounterFrames)
{
    {
        SCOPED_TRACE("reversal at C0 + start + offset, repeated start once");
        // The run starts at 2 + 10 + 1 = 13 and covers frames 13 to 16. The third block repeats
        // the first, and reversing twice would restore the old order, so the expected result
        // proves it is done once. The middle block has length 0 and changes nothing.
        ORDER_CASE c({reversed(10, 1, 4), reversed(0, 0, 0), reversed(10, 1, 4)}, 20, 2);
        c.f2p->reverse_address_counter_frames(c.frames.list);
        EXPECT_EQ(c.order(), identity_with(20, {{13, 16}, {14, 15}, {15, 14}, {16, 13}}));
    }
    {
        SCOPED_TRACE("past the end");
        // The same run needs index 16, but 16 frames end at index 15.
        ORDER_CASE c({reversed(10, 1, 4)}, 16, 2);
        EXPECT_FATAL_INTERNAL_ERROR(c.f2p->reverse_address_counter_frames(c.frames.list),
                                    "invalid deque<T> subscript", "PGMIO");
    }
    {
        SCOPED_TRACE("no core frame: unchanged");
        ORDER_CASE c({reversed(1, 0, 2)}, 4, 4);
        c.f2p->reverse_address_counter_frames(c.frames.list);
        EXPECT_EQ(c.order(), identity_with(4, {}));
    }
}

TEST(PgmioF2pReorder, PermutesByTheLutramMap)
{
    auto location = [](std::uint16_t start, std::uint16_t eram_offset, std::uint16_t n)
    { return PGMIO_ERAM_LOCATIONS(start, 0, 0, 0, 0, 0, 0, n, eram_offset, 0, true, PGMIO_MEMORY_TYPE_ENUM(0)); };
    {
        // The run starts at 2 + 15 + 3 = 20. The entry -1 takes no frame, so 1 and 0 swap frames
        // 20 and 21, and frame 22 stays. The repeated block must not swap them back.
        ORDER_CASE c({location(15, 3, 3), location(15, 3, 3)}, 24, 2, {1, -1, 0});
        c.f2p->jebrov_reverse_address_counter_frames(c.frames.list);
        EXPECT_EQ(c.order(), identity_with(24, {{20, 21}, {21, 20}}));
    }
    {
        // Two entries are not negative, so two frames take part, at offsets 0 and 1. The entry 2
        // points past them, even though the list itself is long enough.
        ORDER_CASE c({location(15, 3, 3)}, 24, 2, {1, -1, 2});
        EXPECT_FATAL_INTERNAL_ERROR(c.f2p->jebrov_reverse_address_counter_frames(c.frames.list),
                                    "invalid deque<T> subscript", "PGMIO");
    }
    {
        // The block's count has to equal the length of the map with its -1 entries included: 2
        // does not match 3.
        ORDER_CASE c({location(15, 3, 2)}, 24, 2, {1, -1, 0});
        EXPECT_FATAL_INTERNAL_ERROR(c.f2p->jebrov_reverse_address_counter_frames(c.frames.list),
                                    "n_add_cnt_bits == n_lutram_map", "PGMIO");
    }
}

TEST(PgmioF2pReorder, RemovesMemoryFrames)
{
    auto memory = [](std::uint16_t start, int kind)
    { return PGMIO_ERAM_LOCATIONS(start, 0, 0, 0, 3, 0, 0, 0, 0, 0, true, PGMIO_MEMORY_TYPE_ENUM(kind)); };
    // Blocks of kind 1 are taken out and the one of kind 2 stays. With three frames each, starts 5
    // and 40 mean frames 7 to 9 and 42 to 44.
    ORDER_CASE c({memory(5, 1), memory(20, 2), memory(40, 1)}, 50, 2);
    c.f2p->remove_memory_frames(c.frames.list);
    std::vector<int> expected;
    for (int i = 0; i < 50; ++i)
        if (!(i >= 7 && i < 10) && !(i >= 42 && i < 45))
            expected.push_back(i);
    EXPECT_EQ(c.order(), expected);

    // Removal would need frame 44, but the last index is 43.
    ORDER_CASE past({memory(40, 1)}, 44, 2);
    EXPECT_FATAL_INTERNAL_ERROR(past.f2p->remove_memory_frames(past.frames.list), "invalid deque<T> subscript",
                                "PGMIO");
    ORDER_CASE no_core({memory(1, 1)}, 4, 4);
    // Without a core frame this is fatal, unlike the reversal above, which then leaves the list as
    // it is.
    EXPECT_FATAL_INTERNAL_ERROR(no_core.f2p->remove_memory_frames(no_core.frames.list), "type == PGMIO_CORE_FRAME",
                                "PGMIO");
}

TEST(PgmioF2pReorder, LutramModeMask)
{
    // Rows 3000 and 3700 of frame 10 (family geometry 4776 bits, 70 frames).
    const PGMIO_ERAM_LOCATIONS lutram(10, 3000, 0, 700, 4, 700, 0, 0, 0, 4, true, PGMIO_PCF_LUTRAM);
    const PGMIO_ERAM_LOCATIONS other(30, 0, 0, 100, 4, 0, 0, 0, 0, 4, true, PGMIO_MEMORY_TYPE_ENUM(1));
    // No frames are needed, as the mask comes from the memory blocks and the frame geometry.
    ORDER_CASE c({lutram, other}, 0, 0);
    const PGMIO_F2P& f2p = *c.f2p;
    ASSERT_EQ(f2p.get_frame_bits(), 4776u);
    // One bit for each row and frame: 4776 * 70 / 8 = 41790 bytes with no remainder. The converter
    // derives the frames per row from this size, so it must match the geometry.
    std::vector<unsigned char> mask(std::size_t(4776) * 70 / 8, 0);
    f2p.generate_mlab_mode_mask_for_pr(&mask);
    std::vector<std::uint64_t> set_bits;
    for (std::size_t i = 0; i < mask.size() * 8; ++i)
        if (mask[i / 8] >> (i % 8) & 1)
            set_bits.push_back(i);
    const std::uint64_t col = 10 + f2p.get_rscnt26_col_offset();
    const std::uint64_t row = f2p.get_rscnt26_row_offset();
    // The mask is laid out row by row with 70 bits to a row, so a bit is row * 70 + column. The
    // list must match exactly, which also shows that the block of the other memory type sets
    // nothing.
    EXPECT_EQ(set_bits, (std::vector<std::uint64_t>{(3000 + row) * 70 + col, (3700 + row) * 70 + col}));

    std::vector<unsigned char> small(1, 0);  // no whole frame: every bit lands on its column
    EXPECT_FATAL_INTERNAL_ERROR(f2p.generate_mlab_mode_mask_for_pr(&small), "mlab_mode_bit < mask_bits", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(f2p.generate_mlab_mode_mask_for_pr(nullptr), "mask_array != NULL", "PGMIO");
}
