// Chain assembly with the frame builders replaced by the test generator: reuse and rebuild,
// allow_confdone_ignore, the post-chain override, JM sync, missing and refused images, the
// empty chain, and refusals of encryption and compression by family.  Nibble packing of the
// hold-time workaround against its worked examples.
#include "pgmio_f2p.h"

#include "cfg.h"
#include "cfg_test.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Holds a chain for PGMIO_F2P. The vector owned keeps the elements alive, while chain holds plain
// pointers in chain order, as the call under test takes them. Elements are destroyed before the
// world with their devices, because the members go in reverse order.
struct CHAIN_FIXTURE
{
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_F2P f2p;
    std::vector<std::unique_ptr<PGM_CHAIN_ELEMENT>> owned;
    std::vector<PGM_CHAIN_ELEMENT*> chain;

    CHAIN_FIXTURE()
    {
        msg_test_start_capture();
        // The generator gives three frames for an image, of 64, 32 and 32 bits. Tests change this
        // list before they run the chain, and their frame counts follow from it.
        f2p.frames = {{64, 33}, {32, 37}, {32, 37}};
    }
    ~CHAIN_FIXTURE()
    {
        // Empties the frame lists that add() set up, while the elements still exist.
        for (auto& element : owned)
            element->clear_bv_list();
        for (auto* element : chain)
            (void)element;
    }
    // Appends an element; without an image it stays in the chain as the missing-image case. The
    // image is local to the inner block, so the element can't rely on that object after the call.
    // The pointer goes into chain before the move, since the move leaves the local one empty, and
    // for that reason the return value is taken from chain.
    PGM_CHAIN_ELEMENT* add(const std::string& name, int family, bool with_image = true)
    {
        const ZUR_UROICE* device = world.add(name, family);
        auto element = std::make_unique<PGM_CHAIN_ELEMENT>(device);
        element->set_device(device);
        if (with_image)
        {
            PGMIO_BITFIELD image("t", 64);
            PGM_CHAIN_ELEMENT::create_chain_element(element.get(), device, &image, false);
        }
        element->init_bv_list();
        chain.push_back(element.get());
        owned.push_back(std::move(element));
        return chain.back();
    }
    // The frames that end up in out are the test's to delete, with clear() below.
    bool run(std::deque<PGMIO_BIT_VECTOR*>& out, int scheme, bool jtag = false)
    {
        return PGMIO_F2P::create_concatenated_bitstream(&chain, out, jtag, false, PGMIO_CONFIG_SCHEME(scheme), nullptr);
    }
};

// Also empties the deque, so it can serve the next run without holding deleted pointers.
void clear(std::deque<PGMIO_BIT_VECTOR*>& frames)
{
    for (auto* f : frames)
        delete f;
    frames.clear();
}

TEST(PgmioF2pChain, RebuildsOnceAndReusesWithTheSameScheme)
{
    CHAIN_FIXTURE fx;
    fx.add("TKA", 30);
    std::deque<PGMIO_BIT_VECTOR*> out;
    ASSERT_TRUE(fx.run(out, 0, true));
    // One element with the fixture's three frames and nothing added.
    EXPECT_EQ(out.size(), 3u);
    // Reverse stream order: the first frame of the stream is the deque's last.
    EXPECT_EQ(out.back()->get_bit_size(), 64u);
    clear(out);
    ASSERT_TRUE(fx.run(out, 0, true));
    // calls counts how often the frames were built: still 1 after two runs with scheme 0, then 2
    // after the run with scheme 6.
    EXPECT_EQ(fx.f2p.calls.size(), 1u);
    clear(out);
    ASSERT_TRUE(fx.run(out, 6, true));
    EXPECT_EQ(fx.f2p.calls.size(), 2u) << "another scheme rebuilds";
    clear(out);
}

TEST(PgmioF2pChain, AllowConfdoneIgnoreFollowsSchemeAndPosition)
{
    // In these rows schemes 7 and 13 let only the last element ignore it, while scheme 0 lets
    // both. With a single element the first is also the last, so scheme 7 gives true; the second
    // value of that row is not looked at.
    struct ROW { int scheme; std::size_t n; bool first; bool second; };
    const ROW rows[] = {{7, 2, false, true}, {13, 2, false, true}, {0, 2, true, true}, {7, 1, true, true}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.scheme);
        // New elements for each row, because an element may keep its frames from an earlier run.
        CHAIN_FIXTURE fx;
        for (std::size_t i = 0; i < row.n; ++i)
            fx.add("TK" + std::to_string(i), 30);
        std::deque<PGMIO_BIT_VECTOR*> out;
        ASSERT_TRUE(fx.run(out, row.scheme, true));
        EXPECT_EQ(fx.chain[0]->allow_confdone_ignore(), row.first);
        if (row.n > 1)
        {
            EXPECT_EQ(fx.chain[1]->allow_confdone_ignore(), row.second);
        }
        clear(out);
    }
}

TEST(PgmioF2pChain, MissingOrRefusedImageFailsWithIndexFromTheEnd)
{
    {
        CHAIN_FIXTURE fx;
        fx.add("TKA", 30);
        // The second of three elements has no image, so the message must name index 2. The good
        // elements around it must not leave any frames in out.
        fx.add("TKB", 30, false);
        fx.add("TKC", 30);
        std::deque<PGMIO_BIT_VECTOR*> out;
        EXPECT_FALSE(fx.run(out, 0, true));
        EXPECT_TRUE(out.empty());
        const auto messages = msg_test_get_messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages.back().text.find("Device index 2 "), std::string::npos) << messages.back().text;
    }
    {
        CHAIN_FIXTURE fx;
        fx.f2p.frames.clear();  // the forms refuse the image: no frames
        fx.add("TKA", 30);
        std::deque<PGMIO_BIT_VECTOR*> out;
        EXPECT_FALSE(fx.run(out, 0, true));
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
    }
}

TEST(PgmioF2pChain, EmptyChainGivesThreeZeroWordsExceptActiveParallel)
{
    // Nothing is added to the chain. Scheme 0 still yields three 16-bit frames, while scheme 8
    // succeeds with none, so success alone doesn't mean that there is data.
    CHAIN_FIXTURE fx;
    std::deque<PGMIO_BIT_VECTOR*> out;
    ASSERT_TRUE(fx.run(out, 0));
    ASSERT_EQ(out.size(), 3u);
    for (auto* f : out)
        EXPECT_EQ(f->get_bit_size(), 16u);
    clear(out);
    ASSERT_TRUE(fx.run(out, 8));
    EXPECT_TRUE(out.empty());
}

TEST(PgmioF2pChain, JmSyncOverwritesOnlyWhenAnotherFamilyFollows)
{
    for (bool mixed : {true, false})
    {
        SCOPED_TRACE(mixed);
        CHAIN_FIXTURE fx;
        // Two frames per element, so the last one is the 32-bit frame, whose four bytes are looked
        // at below.
        fx.f2p.frames = {{64, 33}, {32, 37}};
        fx.add("JM1", 44);
        // The family number decides and not the name: JM2 is of family 30 in the mixed round and
        // of 44, like its neighbour, in the other.
        fx.add("JM2", mixed ? 30 : 44);
        std::deque<PGMIO_BIT_VECTOR*> out;
        ASSERT_TRUE(fx.run(out, 0, true));
        // Element 0's last frame is its second generated frame: first byte 2 before the rule.
        const unsigned char* data = fx.chain[0]->get_bv_list()->back()->get_base_address();
        // Bytes 0 and 3 are the first and last of the 32-bit frame, so the overwrite is seen at
        // both ends. With the same family following, the generated bytes stay.
        EXPECT_EQ(data[0], mixed ? 0xFF : 0x02);
        EXPECT_EQ(data[3], mixed ? 0xFF : 0x00);
        clear(out);
    }
}

TEST(PgmioF2pChain, PostChainOverrideIsAnnouncedAndApplied)
{
    CHAIN_FIXTURE fx;
    fx.add("TKA", 30);
    // Has to be set before the run. 3 bytes become one padding frame of 24 bits, and the frame
    // count goes from 3 to 4.
    cfg_set_value("PGMIO_POST_CHAIN_BITSTREAM_PAD_BYTES", "3");
    std::deque<PGMIO_BIT_VECTOR*> out;
    ASSERT_TRUE(fx.run(out, 0, true));
    ASSERT_EQ(out.size(), 4u);
    // The deque is in reverse stream order, so its front is the end of the stream, after the
    // chain's own frames.
    EXPECT_EQ(out.front()->get_type(), PGMIO_PADDING_FRAME);
    EXPECT_EQ(out.front()->get_bit_size(), 24u);
    EXPECT_EQ(msg_test_count(MSG_TEST_INFO), 1u);
    clear(out);
}

TEST(PgmioF2pChain, CompressionRequestOfAFamilyWithoutCompressionIsRefused)
{
    CHAIN_FIXTURE fx;
    PGM_CHAIN_ELEMENT* element = fx.add("TKP", 11);
    // Asks for compression on the element's image after add() has made it and before the run,
    // which must then refuse and leave no frames.
    element->get_bitfield()->set_on_chip_cmp(true);
    std::deque<PGMIO_BIT_VECTOR*> out;
    EXPECT_FALSE(fx.run(out, 0));
    EXPECT_TRUE(out.empty());
    const auto messages = msg_test_get_messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().text.find("Device TKP is not supported"), std::string::npos) << messages.back().text;
}

// ---- Nibble packing and skip commands

TEST(PgmioF2pJm5es2, PacksTheWorkedExamples)
{
    const unsigned char zeros[4] = {0, 0, 0, 0};
    std::uint32_t size = 0;
    // The result is an array that the caller must free. Nibbles are read low half first, and a
    // header nibble marks which of the next four are stored. Two headers alone would fill 1 byte;
    // the size is 4, so six zeros are kept: F 0 0 0 0, then 3 0 0.
    std::unique_ptr<unsigned char[]> packed(PGMIO_F2P::compress_jm5es2(zeros, 4, size, true, 0));
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(std::vector<unsigned char>(packed.get(), packed.get() + 4), (std::vector<unsigned char>{0x0F, 0x00, 0x30, 0x00}));

    // Without pack only the size comes back: 12 non-zero nibbles and 4 headers fill 8 bytes.
    const unsigned char sparse[8] = {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x00, 0x00};
    EXPECT_EQ(PGMIO_F2P::compress_jm5es2(sparse, 8, size, false, 0), nullptr);
    EXPECT_EQ(size, 8u);
    // Read low half first, the bytes below are F 1 1 1 1 three times and then a header 0 for the
    // four zero nibbles, which are left out: 16 nibbles in 8 bytes.
    packed.reset(PGMIO_F2P::compress_jm5es2(sparse, 8, size, true, 0));
    EXPECT_EQ(std::vector<unsigned char>(packed.get(), packed.get() + 8),
              (std::vector<unsigned char>{0x1F, 0x11, 0xF1, 0x11, 0x11, 0x1F, 0x11, 0x01}));
    // Growth to a requested size keeps the first zero nibbles.
    packed.reset(PGMIO_F2P::compress_jm5es2(zeros, 4, size, true, 4));
    EXPECT_EQ(size, 4u);

    // Dense data cannot fill the rounded size with kept zeros.
    const unsigned char dense[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::compress_jm5es2(dense, 8, size, false, 0),
                                "zero_nibble_count >= ((dest_byte_count * 2) - nibble_count)", "PGMIO");
}

TEST(PgmioF2pJm5es2, SkipCommandLayout)
{
    // 12 bytes for the command and 16 after it, which must still be zero when the call returns.
    unsigned char buffer[12 + 16] = {};
    PGMIO_F2P::create_jm5es_skip_frame(buffer, 4, true, false, false, 0);
    const std::vector<unsigned char> head(buffer, buffer + 10);
    EXPECT_EQ(head, (std::vector<unsigned char>{0xF2, 0x0C, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}));
    for (int i = 12; i < 28; ++i)
        EXPECT_EQ(buffer[i], 0);
    // With the third argument false the command starts with other bytes, which overwrite those of
    // the first call. The count must be positive and even: 2 and 4 pass, 3 stops at the check.
    PGMIO_F2P::create_jm5es_skip_frame(buffer, 2, false, false, false, 0);
    EXPECT_EQ(buffer[0], 0x34);
    EXPECT_EQ(buffer[1], 0xAD);
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::create_jm5es_skip_frame(buffer, 3, false, false, false, 0),
                                "(skip_count > 0) && ((skip_count % 2) == 0)", "PGMIO");
}

}  // namespace
