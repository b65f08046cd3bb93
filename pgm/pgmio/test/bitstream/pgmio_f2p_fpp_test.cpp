// The parallel form, the lane interleaver, redundancy frames and the first DLN engineering
// sample's form.
#include "pgmio_f2p.h"

#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_f2p_form_test_world.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Bits count from the low end of each byte, so bit 13 is bit 5 of byte 1. The expectations below,
// on frames, lanes and images alike, use this order.
bool f2p_fpp_bit_at(const unsigned char* b, std::uint64_t i)
{
    return ((b[i / 8] >> (i % 8)) & 1) != 0;
}

// Uses the same bit order as the reader above. It ORs a bit in and cannot clear one, so a buffer
// that must hold an exact pattern has to start zeroed, as the lane copy in the YURNII test does.
void set_at(unsigned char* b, std::uint64_t i)
{
    b[i / 8] = static_cast<unsigned char>(b[i / 8] | (1u << (i % 8)));
}

// ---- Parallel form

TEST(PgmioF2pFpp, InterleaverPutsLaneIInBitI)
{
    std::deque<PGMIO_BIT_VECTOR*> lanes[8];
    for (unsigned i = 0; i < 8; ++i)
    {
        // The factor repeats one hex digit and the XOR flips bit i, so the eight lanes hold
        // different values (lane 0 is 0x1110, lane 2 is 0x3337) and two swapped lanes would show
        // up.
        lanes[i].push_back(new PGMIO_BIT_VECTOR(16, 0, 0x1111u * (i + 1) ^ (1u << i), PGMIO_CORE_FRAME));
        // Lane i gets padding i, so the sum returned through the second argument must be 0 + 1 +
        // ... + 7 = 28. Equal paddings would not show whether each lane was counted once.
        lanes[i].front()->set_padding(i);
    }
    std::uint32_t padding = 0;
    std::unique_ptr<PGMIO_BIT_VECTOR> frame(PGMIO_F2P::convert_into_fpp_frame(lanes, padding));
    ASSERT_EQ(frame->get_bit_size(), 128u);
    EXPECT_EQ(frame->get_type(), PGMIO_GENERAL_BV_FRAME);
    EXPECT_EQ(padding, 28u);
    // Byte j of the result gathers bit j of the eight lanes, with lane i at bit i. Eight lanes of
    // 16 bits therefore give 128 bits.
    for (unsigned j = 0; j < 16; ++j)
        for (unsigned i = 0; i < 8; ++i)
            EXPECT_EQ(f2p_fpp_bit_at(frame->get_base_address(), 8 * j + i), f2p_fpp_bit_at(lanes[i].front()->get_base_address(), j))
                << j << " " << i;
    for (auto& lane : lanes)
    {
        ASSERT_EQ(lane.size(), 1u);  // the lanes are not changed
        delete lane.front();
    }
}

// YURNII lanes: P + L bits, L = 17 - (P + 1) mod 8, or 9 when (P + 1) mod 8 is 0.  (The
// header fields of YURNII need P of about 70 or more; these P take the three branches.)
TEST(PgmioF2pFpp, YurniiLanesAreWholeBytes)
{
    // A lane is one leading bit, P data bits, 8 CRC bits and a fill of ones up to a whole byte. P
    // = 68 gives 77 bits and 3 of fill, P = 71 gives exactly 80 and no fill, and P = 72 gives 81
    // and 7 of fill, hence 88.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{68, 80}, {71, 80}, {72, 88}};
    for (const auto& [P, lane_bits] : cases)
    {
        SCOPED_TRACE(P);
        F2P_FORM_WORLD world;
        PGMIO_TEST_F2P_SET geometry = pgmio_test_family_f2p_geometry(5, 8);
        geometry.parallel_frame_size = P;
        geometry.n_frames = 3;
        const ZUR_UROICE* device = world.add_geometry(5, geometry);
        F2P_FORM_ELEMENT element(device, 0x1FF);
        const PGMIO_F2P f2p(device, "part");
        f2p.create_fpp_bitstream(&element.element, nullptr);
        const auto option = f2p_form_frames(element.element, PGMIO_OPTION_FRAME);
        ASSERT_EQ(option.size(), 1u);
        EXPECT_EQ(option[0]->get_bit_size(), 8 * (P + f2p.get_frame_parallel_end_padding_bits()));
        const auto frames = f2p_form_frames(element.element, PGMIO_CORE_FRAME);
        ASSERT_EQ(frames.size(), 3u);
        // With three frames, bits of the same row in neighbouring frames are adjacent in the
        // image, and successive rows of one frame lie 3 bits apart, read from the end backwards.
        // Row 0 of frame 0 is bit 3 F - 1, and row 1 is bit 3 F - 4.
        const std::uint32_t F = f2p.get_frame_bits();
        for (std::uint32_t f = 0; f < 3; ++f)
        {
            const unsigned char* b = frames[f]->get_base_address();
            ASSERT_EQ(frames[f]->get_bit_size(), 8 * lane_bits);
            // Lane 7 (no phantom bits) carries image bit 3 (F - j mod F) - f - 1 at lane bit j + 1.
            for (std::uint32_t j = 0; j < P; ++j)
                EXPECT_EQ(f2p_fpp_bit_at(b, 8 * (j + 1) + 7),
                          f2p_fpp_bit_at(element.element.get_bitfield()->get_base_address(), 3 * (F - j % F) - f - 1));
            // Its CRC follows the data: CRC-8 of lane bits 1 .. P at lane bit P + 1.
            unsigned char lane[16] = {};
            // Picks bit 7 out of each byte to rebuild lane 7 as a contiguous bit string, the
            // layout calculate_crc works on. The buffer has room for 128 bits and the longest lane
            // here has 88.
            for (std::uint32_t j = 0; j < lane_bits; ++j)
                if (f2p_fpp_bit_at(b, 8 * j + 7))
                    set_at(lane, j);
            std::uint32_t stored = 0;
            // The CRC is stored low bit first, so bit i of the value comes from lane bit P + 1 +
            // i. The recomputation starts at bit 1 and so leaves the leading bit out.
            for (unsigned i = 0; i < 8; ++i)
                stored |= std::uint32_t(f2p_fpp_bit_at(lane, P + 1 + i)) << i;
            EXPECT_EQ(stored, f2p.calculate_crc(lane, 1, P, PGMIO_CRC_FRAME));
            // Whatever follows the CRC must be ones. For P = 71 the CRC ends the lane at bit 79,
            // so the loop body does not run.
            for (std::uint32_t j = P + 9; j < lane_bits; ++j)
                EXPECT_TRUE(f2p_fpp_bit_at(lane, j)) << j;
        }
    }
}

TEST(PgmioF2pFpp, Form28nmIsTheSerialForm)
{
    F2P_FORM_WORLD world;
    const ZUR_UROICE* device = world.add_tiny(9, 32, 3);
    // Both elements get the same pattern image and option register, so a difference between the
    // two dumps can come only from the form that was built.
    F2P_FORM_ELEMENT serial(device, 0x300), parallel(device, 0x300);
    PGMIO_F2P f2p(device, "part");
    f2p.set_pgm_mode(PGMIO_CONFIG_SCHEME(6));
    f2p.create_serial_bitstream(&serial.element, nullptr);
    f2p.create_fpp_bitstream(&parallel.element, nullptr);
    // Two empty lists would also dump as equal text, so the comparison below means something only
    // once the serial list is known to hold frames.
    ASSERT_FALSE(serial.element.get_bv_list()->empty());
    EXPECT_EQ(f2p_form_dump(parallel.element), f2p_form_dump(serial.element));
}

// The parallel form builds one frame per F image bits, whatever the device's frame count.
TEST(PgmioF2pFpp, LaneFormBuildsOneFramePerFrameOfImage)
{
    F2P_FORM_WORLD world;
    const ZUR_UROICE* device = world.add_tiny(60, 8, 2);
    const PGMIO_F2P f2p(device, "part");
    const std::uint32_t F = f2p.get_frame_bits();
    // The device is described with 2 frames but the image holds 3 F bits. Three core frames must
    // come out, which shows that the count follows the image size.
    F2P_FORM_ELEMENT element(device, 0x300, 3 * std::uint64_t(F));
    f2p.create_fpp_bitstream(&element.element, nullptr);
    const auto frames = f2p_form_frames(element.element, PGMIO_CORE_FRAME);
    ASSERT_EQ(frames.size(), 3u);
    // Line 7, first row: image bit 3 F - f - 1 at frame bit 7 + 8 (ph + 1).
    const std::uint32_t ph = f2p.get_parallel_padding_bits(7);
    for (std::uint32_t f = 0; f < 3; ++f)
        EXPECT_EQ(f2p_fpp_bit_at(frames[f]->get_base_address(), 7 + 8 * (ph + 1)),
                  f2p_fpp_bit_at(element.element.get_bitfield()->get_base_address(), 3 * std::uint64_t(F) - f - 1));
    EXPECT_EQ(f2p_form_frames(element.element, PGMIO_OPTION_FRAME).size(), 1u);
    EXPECT_EQ(f2p_form_frames(element.element, PGMIO_CFF_FRAME).size(), 1u);
}

// ---- Redundancy frames

struct REDUNDANCY_FIXTURE
{
    // A WICKENDER device of P = 600 with the given phantom bits per line.
    explicit REDUNDANCY_FIXTURE(std::vector<std::uint32_t> pads, std::uint32_t n_frames = 4)
    {
        PGMIO_TEST_F2P_SET geometry = pgmio_test_family_f2p_geometry(6, 8);
        geometry.pads = pads;
        std::uint32_t phantom = 0;
        for (std::uint32_t p : pads)
            phantom += p;
        // Phantom positions take up room in the 600 words of 8 lines, so the real bits are 4800
        // less their sum. Pads of {4, 0, ...} leave 4796.
        geometry.frame_bits = 8 * 600 - phantom;
        geometry.n_frames = n_frames;
        device = world.add_geometry(6, geometry);
        f2p = std::make_unique<PGMIO_F2P>(device, "part");
        image = std::make_unique<PGMIO_BITFIELD>("test", std::uint64_t(f2p->get_frame_bits()) * n_frames);
        frame = std::make_unique<PGMIO_BIT_VECTOR>(f2p->get_frame_padding_bits() + f2p->get_frame_bits(), false,
                                                   PGMIO_CORE_FRAME);
        // Each pair of input words is coded into four output words, so 600 rows become 1200 bytes.
        // The 8 extra bytes at the end are not examined by coded().
        out.assign(2 * 600 + 8, 0);
    }
    void set_word(std::uint32_t word, std::uint32_t line) { set_at(frame->get_base_address(), (word + 1) * 8 + line); }
    // Output words (bytes) that have bit `line` set.
    std::vector<std::uint32_t> coded(std::uint32_t line) const
    {
        // Indexes count from the start of the output with no leading byte, unlike set_word. Input
        // pair k appears at output words 4 k to 4 k + 3, and the result is in ascending order, so
        // it can be compared with a literal list.
        std::vector<std::uint32_t> words;
        for (std::uint32_t w = 0; w < 2 * 600; ++w)
            if ((out[w] >> line) & 1)
                words.push_back(w);
        return words;
    }
    void run(std::vector<PGMIO_W4_II_STAGE*>& stages)
    {
        f2p->create_w4_red_frame(image.get(), &stages, frame.get(), out.data());
    }
    // Must stay the first member: members are destroyed in reverse order, so the world that the
    // device was added to outlives the f2p object built on that device.
    F2P_FORM_WORLD world;
    const ZUR_UROICE* device = nullptr;
    std::unique_ptr<PGMIO_F2P> f2p;
    std::unique_ptr<PGMIO_BITFIELD> image;
    std::unique_ptr<PGMIO_BIT_VECTOR> frame;
    std::vector<unsigned char> out;
};

TEST(PgmioF2pRedundancy, PairCodesFollowTheWordsAndTheSpareRows)
{
    struct CODE_CASE
    {
        const char* label;
        bool first, second;
        bool allow_11;
        bool spare;  // a spare list at the pair's first row, first set address dist 2, down
        // Expected output words, which are the set bits of the code in the label, low bit first.
        // Code 12 is words 2 and 3, and code 9 = 8 + 1 is words 0 and 3.
        std::vector<std::uint32_t> words;
    };
    // The last case has a spare list at the pair's row but neither word set, and still expects no
    // output: a spare alone does not produce a code.
    const CODE_CASE cases[] = {
        {"first word only: 8", true, false, false, false, {3}},
        {"second word only: 4", false, true, false, false, {2}},
        {"both with allow-1:1: 12", true, true, true, false, {2, 3}},
        {"first word over a spare row: 9", true, false, false, true, {0, 3}},
        {"nothing: 0", false, false, false, true, {}},
    };
    for (const CODE_CASE& c : cases)
    {
        SCOPED_TRACE(c.label);
        REDUNDANCY_FIXTURE fx({4, 0, 0, 0, 0, 0, 0, 0});
        // Line 1, pair 0 (words 0 and 1): row (600 - 4) + 600 - 1 = 1195.
        if (c.first)
            fx.set_word(0, 1);
        if (c.second)
            fx.set_word(1, 1);
        if (c.allow_11)
            fx.f2p->set_allow_11_redund();
        auto* spare = new std::vector<PGMIO_W4_I_STAGE_ADDR*>{new PGMIO_W4_I_STAGE_ADDR(0, 0, 1, true),
                                                             new PGMIO_W4_I_STAGE_ADDR(1, 2, 6, false),
                                                             new PGMIO_W4_I_STAGE_ADDR(2, 2, 3, true)};
        // Image bit (1, 2) = 4 x 2 + 1 is set, (0, 0) is not: the second address decides.
        set_at(fx.image->get_base_address(), 4 * 2 + 1);
        // This makes the third address set as well (image bit 10). It comes later in the list, so
        // the second address must still decide the code.
        set_at(fx.image->get_base_address(), 4 * 2 + 2);
        // Row 1195 is the first row of the pair under test. Row 5 belongs to another place in the
        // frame, so in those cases the same list must leave the pair's code unchanged.
        PGMIO_W4_II_STAGE stage(c.spare ? 1195 : 5, spare);
        std::vector<PGMIO_W4_II_STAGE*> stages{&stage};
        fx.run(stages);
        EXPECT_EQ(fx.coded(1), c.words);
        // Detaches the list before it is deleted by hand, because the stage lives until the end of
        // the loop body and would otherwise hold a dangling pointer.
        stage.m_first_stage_mux_list = nullptr;
        for (auto* a : *spare)
            delete a;
        delete spare;
    }
}

TEST(PgmioF2pRedundancy, BrokenCodingRulesAreFatal)
{
    {
        REDUNDANCY_FIXTURE fx({4, 0, 0, 0, 0, 0, 0, 0});
        fx.set_word(0, 1);
        fx.set_word(1, 1);
        // The stage list is empty, so no spare row is involved: both words of a pair being set is
        // fatal by itself unless allow-1:1 is on.
        std::vector<PGMIO_W4_II_STAGE*> stages;
        EXPECT_FATAL_INTERNAL_ERROR(fx.run(stages), "two_bit_value != 0x03", "PGMIO");
    }
    {
        REDUNDANCY_FIXTURE fx({4, 0, 0, 0, 0, 0, 0, 0});
        fx.set_word(0, 1);
        // Allow-1:1 is combined here with a stage list at the pair's own row, 1195. The allow-1:1
        // case of the previous test keeps its list at row 5 and passes, so it is the meeting of
        // the two that must be fatal.
        fx.f2p->set_allow_11_redund();
        auto* spare = new std::vector<PGMIO_W4_I_STAGE_ADDR*>{new PGMIO_W4_I_STAGE_ADDR(0, 0, 0, true)};
        PGMIO_W4_II_STAGE stage(1195, spare);
        std::vector<PGMIO_W4_II_STAGE*> stages{&stage};
        EXPECT_FATAL_INTERNAL_ERROR(fx.run(stages), "first_stage[current_row] == 0", "PGMIO");
    }
    {
        // The phantom sum is still 4, so the frame size is the same as in the other blocks and
        // only the parity differs. An odd count would leave a pair half phantom and half data.
        REDUNDANCY_FIXTURE fx({3, 1, 0, 0, 0, 0, 0, 0});
        std::vector<PGMIO_W4_II_STAGE*> stages;
        EXPECT_FATAL_INTERNAL_ERROR(fx.run(stages), "(m_parallel_padding_bits[d] % 2) == 0", "PGMIO");
    }
}

// ph = 4: the line's first two pairs are phantom pairs; rows start at r(0) = P - 4 - 1.
TEST(PgmioF2pRedundancy, PhantomPairsAreSkipped)
{
    REDUNDANCY_FIXTURE fx({4, 0, 0, 0, 0, 0, 0, 0});
    for (std::uint32_t w = 0; w < 4; ++w)
        fx.set_word(w, 0);
    fx.set_word(4, 0);
    auto* spare = new std::vector<PGMIO_W4_I_STAGE_ADDR*>{new PGMIO_W4_I_STAGE_ADDR(3, 7, 1, true)};
    set_at(fx.image->get_base_address(), 4 * 7 + 3);
    PGMIO_W4_II_STAGE stage(600 - 4 - 1, spare);
    std::vector<PGMIO_W4_II_STAGE*> stages{&stage};
    fx.run(stages);
    // Pair 2 (words 4, 5), first word set, spare at r(0): code 3 + 4 x 1 = 7 in words 8 .. 10.
    EXPECT_EQ(fx.coded(0), (std::vector<std::uint32_t>{8, 9, 10}));
}

TEST(PgmioF2pRedundancy, StageListKeyDependsOnTheFamily)
{
    struct KEY_CASE
    {
        int family;
        std::uint32_t frame;
        std::uint16_t key;
    };
    // Keys are 16 bits wide, so larger values wrap: frame 70000 becomes 70000 - 65536 = 4464.
    // Family 6 counts from the last frame, so frame 3 of 80000 gives 79996, which wraps to 14460.
    // Family 51 uses frame 5 as it is.
    const KEY_CASE cases[] = {{9, 70000, 4464}, {6, 3, 80000 - 3 - 1 - 65536}, {51, 5, 5}};
    for (const KEY_CASE& c : cases)
    {
        SCOPED_TRACE(c.family);
        F2P_FORM_WORLD world;
        PGMIO_TEST_F2P_SET geometry = pgmio_test_family_f2p_geometry(c.family, c.family == 6 ? 8 : 32);
        // More than 65536 frames are needed for the family 6 key to wrap, since it is derived from
        // the frame count.
        geometry.n_frames = 80000;
        PGMIO_F2P f2p(world.add_geometry(c.family, geometry), "part");
        std::vector<PGMIO_W4_II_STAGE*> list;
        PGMIO_W4_CRAM_MAP map;
        PGMIO_ARM_REDUNDANCY redundancy;
        redundancy.m_w4_cram_map[c.key] = &list;
        EXPECT_EQ(f2p.engage_w4_red(&redundancy, c.frame), &list);
        // The next frame maps to a neighbouring key with no entry, and a miss returns null instead
        // of being fatal.
        EXPECT_EQ(f2p.engage_w4_red(&redundancy, c.frame + 1), nullptr);
        // The entry points at a vector on the stack. Emptying the map means the redundancy object
        // goes out of scope without a pointer to it.
        redundancy.m_w4_cram_map.clear();
        EXPECT_FATAL_INTERNAL_ERROR(f2p.engage_w4_red(nullptr, c.frame), "w4_map != NULL", "PGMIO");
    }
    F2P_FORM_WORLD world;
    PGMIO_F2P dorlin(world.add_tiny(60, 8, 2), "part");
    // Family 60 returns null even without a redundancy map, whereas the three families above treat
    // a null map as fatal.
    EXPECT_EQ(dorlin.engage_w4_red(nullptr, 0), nullptr);
}

// A serial WICKENDER bitstream whose frame 1 has a stage list gets a redundancy frame there.
TEST(PgmioF2pRedundancy, SerialFormReplacesTheFrameOfAStageList)
{
    for (bool process : {true, false})
    {
        SCOPED_TRACE(process);
        F2P_FORM_WORLD world;
        PGMIO_TEST_F2P_SET geometry = pgmio_test_family_f2p_geometry(6, 8);
        geometry.n_frames = 3;
        geometry.pads = {4, 4, 4, 4, 2, 2, 2, 2};  // even counts: pairs of rows
        const ZUR_UROICE* device = world.add_geometry(6, geometry);
        PGMIO_ARM_REDUNDANCY* redundancy = pgmio_device_pcf_file_info(*device)->front()->get_redundancy_info();
        // The list is empty, so having an entry for the frame is enough to turn it into a
        // redundancy frame. With three frames the middle one has key 3 - 1 - 1 = 1, equal to its
        // own index.
        redundancy->m_w4_cram_map[1] = new std::vector<PGMIO_W4_II_STAGE*>();  // key M - 1 - 1
        F2P_FORM_ELEMENT element(device, 0x300);
        // Word pairs with both rows set need allow-1:1; an empty image has none.
        PGMIO_BITFIELD* image = element.element.get_bitfield();
        std::memset(image->get_base_address(), 0, image->get_byte_size());
        PGMIO_F2P f2p(device, "part");
        // With redundancy processing cleared, the same entry must be ignored and the frame stay an
        // ordinary core frame.
        if (!process)
            f2p.clear_process_redund();
        f2p.create_serial_bitstream(&element.element, nullptr);
        const auto w4 = f2p_form_frames(element.element, PGMIO_CORE_W4_FRAME);
        ASSERT_EQ(w4.size(), process ? 1u : 0u);
        // The redundancy frame takes the place of a core frame and is not added beside it: 2 + 1
        // or 3 + 0, so three frames either way.
        EXPECT_EQ(f2p_form_frames(element.element, PGMIO_CORE_FRAME).size(), process ? 2u : 3u);
        if (process)
        {
            // The frame is S = 8 leading bits, then 2 (Ph + F) coded bits, since coding doubles
            // the rows including the phantom ones, and then a 16-bit CRC, low bit first. The CRC
            // covers the coded bits and not the leading 8.
            const std::uint32_t F = f2p.get_frame_bits(), Ph = f2p.get_num_phantom_bits(), S = 8;
            EXPECT_EQ(w4[0]->get_bit_size(), 2 * (f2p.get_frame_padding_bits() + F) - 16 - 8);
            std::uint32_t stored = 0;
            for (unsigned i = 0; i < 16; ++i)
                stored |= std::uint32_t(f2p_fpp_bit_at(w4[0]->get_base_address(), 2 * F + 2 * Ph + S + i)) << i;
            EXPECT_EQ(stored, f2p.calculate_crc(w4[0]->get_base_address(), S, 2 * (Ph + F), PGMIO_CRC_FRAME));
        }
    }
}

// An image whose repaired frame holds a pair of rows both set (which the device cannot steer
// without allow-1:1) is refused as a file in both forms, and nothing is left in the list.
TEST(PgmioF2pRedundancy, PairBothSetInARepairedFrameRefusesTheImage)
{
    for (bool fpp : {false, true})
    {
        SCOPED_TRACE(fpp);
        F2P_FORM_WORLD world;
        MSG_TEST_CAPTURE capture;
        PGMIO_TEST_F2P_SET geometry = pgmio_test_family_f2p_geometry(6, 8);
        geometry.n_frames = 3;
        geometry.pads = {4, 4, 4, 4, 2, 2, 2, 2};
        const ZUR_UROICE* device = world.add_geometry(6, geometry);
        pgmio_device_pcf_file_info(*device)->front()->get_redundancy_info()->m_w4_cram_map[1] =
            new std::vector<PGMIO_W4_II_STAGE*>();
        F2P_FORM_ELEMENT element(device, 0x300);
        // Frame 1, line 7, first data pair (words ph + 1, ph + 2): image bits 3 F' - 2 and 3 (F' - 1) - 2.
        PGMIO_F2P f2p(device, "part");
        const std::uint64_t F = f2p.get_frame_bits();
        unsigned char* image = element.element.get_bitfield()->get_base_address();
        set_at(image, 3 * F - 2);
        set_at(image, 3 * (F - 1) - 2);
        if (fpp)
            f2p.create_fpp_bitstream(&element.element, nullptr);
        else
            f2p.create_serial_bitstream(&element.element, nullptr);
        // Frame 0 needs no repair, but the list must still end up empty, so a caller cannot take a
        // partial bitstream for a complete one. The refusal is reported once.
        EXPECT_TRUE(element.element.get_bv_list()->empty());
        EXPECT_EQ(f2p_test_messages("EPGMIO_UNSUPPORTED_CONFIG_FILE").size(), 1u);
    }
}

// ---- First DLN engineering sample

TEST(PgmioF2pDlnEs, PlacementAndCffFramesOfTheEngineeringSampleForm)
{
    F2P_FORM_WORLD world;
    PGMIO_TEST_F2P_SET geometry = pgmio_test_family_f2p_geometry(60, 8);
    geometry.parallel_frame_size = 360;
    geometry.pad = 0;
    geometry.frame_bits = 8 * 360;
    const ZUR_UROICE* device = world.add_geometry(60, geometry);
    const std::uint32_t n = 3;
    // The core section is 4420 bits, three frames of 1440 and 100 left over. The remainder must
    // not start a fourth frame, which the postamble check at index 13 + n confirms.
    F2P_FORM_ELEMENT element(device, 0x300, 1440 * n + 100, 13646);
    const PGMIO_F2P f2p(device, "part");
    f2p.create_dln1es_bitstream(&element.element, nullptr);
    const std::deque<PGMIO_BIT_VECTOR*>& list = *element.element.get_bv_list();
    // Placeholder, 12 CFF frames, n data frames, postamble.
    ASSERT_GE(list.size(), 1u + 12 + n);
    for (std::size_t i = 1; i <= 12; ++i)
    {
        // A CFF frame is made of 4-byte words. Word 0 is zero, and each of the 360 words after it
        // repeats one byte four times, so looking at the first byte of a word is enough.
        const unsigned char* b = list[i]->get_base_address();
        EXPECT_EQ(b[0] | b[1] | b[2] | b[3], 0) << i;
        for (std::uint32_t w = 1; w <= 360; ++w)
            ASSERT_TRUE(b[4 * w] == b[4 * w + 1] && b[4 * w] == b[4 * w + 2] && b[4 * w] == b[4 * w + 3]) << i << " " << w;
    }
    // The last CFF line bit (line 0, bit 2994) is CFF section bit 13645: frame 8, word 115.
    EXPECT_EQ(f2p_fpp_bit_at(list[9]->get_base_address(), 8 * 4 * (2994 - 8 * 360 + 1)),
              f2p_fpp_bit_at(element.element.get_bitfield()->get_cff_base_address(), 13645));
    // Line 7, first row, goes to word o + 1 = 181 bit 7, from image bit 1440 n - 1 - f.
    for (std::uint32_t f = 0; f < n; ++f)
        EXPECT_EQ(f2p_fpp_bit_at(list[13 + f]->get_base_address(), 8 * 181 + 7),
                  f2p_fpp_bit_at(element.element.get_bitfield()->get_base_address(), 1440 * n - 1 - f));
    EXPECT_EQ(list[13 + n]->get_type(), PGMIO_POSTAMBLE);
}

TEST(PgmioF2pDlnEs, ShortLineBuffersAreFatalBeforeAnyWrite)
{
    F2P_FORM_WORLD world;
    // The check asks for 12 P >= 2995, the length of a CFF line, so P must be at least 250. The
    // previous test's 360 gives 4320 and passes, while this family's test geometry falls short.
    const ZUR_UROICE* device = world.add_tiny(26, 8, 2);
    F2P_FORM_ELEMENT element(device, 0x300, 0, 13646);
    const PGMIO_F2P f2p(device, "part");
    EXPECT_FATAL_INTERNAL_ERROR(f2p.make_dln1es_cff_frame(&element.element), "12 * m_parallel_frame_size >= 2995",
                                "PGMIO");
    // The failure has to come before anything is appended, so the list is as empty as it was
    // before the call.
    EXPECT_TRUE(element.element.get_bv_list()->empty());
}
}  // namespace
