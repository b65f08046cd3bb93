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
#include "pgmio_ccf.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A chain whose elements get their frames from the test generator. add() appends elements in chain
// order, and run() assembles them into out, whose frames the caller frees with clear(). The
// elements keep frame lists of their own, so a later run() can reuse them after clear(out).
struct CHAIN_FIXTURE
{
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_F2P f2p;
    // Frees the elements, while chain holds the same pointers in the form the assembly call takes.
    // Members are destroyed in reverse order of declaration, so the elements go before the world
    // that supplied their devices.
    std::vector<std::unique_ptr<PGM_CHAIN_ELEMENT>> owned;
    std::vector<PGM_CHAIN_ELEMENT*> chain;

    CHAIN_FIXTURE()
    {
        msg_test_start_capture();
        // Bit count and block type in stream order. The generated frames carry their number,
        // counted from 1, in the first byte; later tests read it to see whether a frame was left
        // as generated.
        f2p.frames = {{64, 33}, {32, 37}, {32, 37}};
    }
    ~CHAIN_FIXTURE()
    {
        // The destructor body runs before the members are destroyed, so the frame lists are
        // emptied while the elements and their devices still exist.
        for (auto& element : owned)
            element->clear_bv_list();
        for (auto* element : chain)
            (void)element;
    }
    // With with_image false the element joins the chain with a device but no image, which is the
    // case that the missing-image test needs.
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
        // The move above leaves the local element null, so the pointer is returned from chain.
        return chain.back();
    }
    // By default jtag is false, the way programming files are built, and an element's key or
    // compression request counts. With jtag true such requests are passed over, so tests of a
    // refusal must leave the default.
    bool run(std::deque<PGMIO_BIT_VECTOR*>& out, int scheme, bool jtag = false)
    {
        return PGMIO_F2P::create_concatenated_bitstream(&chain, out, jtag, false, PGMIO_CONFIG_SCHEME(scheme), nullptr);
    }
};

// Deletes the frames and empties the deque, so the next run() starts from an empty out and a
// second clear() deletes nothing twice.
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
    EXPECT_EQ(out.size(), 3u);
    // Reverse stream order: the first frame of the stream is the deque's last.
    EXPECT_EQ(out.back()->get_bit_size(), 64u);
    clear(out);
    ASSERT_TRUE(fx.run(out, 0, true));
    // Still one call to the generator: the second run used the element's stored frames, although
    // the frames handed out by the first run were freed in between.
    EXPECT_EQ(fx.f2p.calls.size(), 1u);
    clear(out);
    ASSERT_TRUE(fx.run(out, 6, true));
    EXPECT_EQ(fx.f2p.calls.size(), 2u) << "another scheme rebuilds";
    clear(out);
}

TEST(PgmioF2pChain, AllowConfdoneIgnoreFollowsSchemeAndPosition)
{
    struct ROW { int scheme; std::size_t n; bool first; bool second; };
    // Under schemes 7 and 13 a device with another one after it loses the flag and the last device
    // keeps it; a single device counts as the last. Scheme 0 leaves the flag on for both. In the
    // row with n = 1 the value of second is not used, as there is no element 1.
    const ROW rows[] = {{7, 2, false, true}, {13, 2, false, true}, {0, 2, true, true}, {7, 1, true, true}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.scheme);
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
        // The middle device has no image. The whole run fails and gives no frames, not even those
        // of TKA and TKC.
        fx.add("TKB", 30, false);
        fx.add("TKC", 30);
        std::deque<PGMIO_BIT_VECTOR*> out;
        EXPECT_FALSE(fx.run(out, 0, true));
        EXPECT_TRUE(out.empty());
        const auto messages = msg_test_get_messages();
        ASSERT_FALSE(messages.empty());
        // The blank after the 2 in the searched text keeps an index such as 20 from matching.
        EXPECT_NE(messages.back().text.find("Device index 2 "), std::string::npos) << messages.back().text;
    }
    {
        // The new fixture starts a new capture, so the single error counted below belongs to this
        // block.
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
    // An empty chain is not an error: both calls return true. After scheme 8 a caller therefore
    // finds an empty deque together with success, and must not take the empty deque for a failure.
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
    // The first device is of family 44 in both rounds. What follows it, family 30 or 44 again, is
    // the one difference, so the change of the frame must come from the follower.
    for (bool mixed : {true, false})
    {
        SCOPED_TRACE(mixed);
        CHAIN_FIXTURE fx;
        fx.f2p.frames = {{64, 33}, {32, 37}};
        fx.add("JM1", 44);
        fx.add("JM2", mixed ? 30 : 44);
        std::deque<PGMIO_BIT_VECTOR*> out;
        ASSERT_TRUE(fx.run(out, 0, true));
        // Element 0's last frame is its second generated frame: first byte 2 before the rule.
        const unsigned char* data = fx.chain[0]->get_bv_list()->back()->get_base_address();
        // The first and the last byte of the 32-bit frame are checked, so overwriting a part of it
        // would show. Without the rule the first byte is still the generator's frame number 2.
        EXPECT_EQ(data[0], mixed ? 0xFF : 0x02);
        EXPECT_EQ(data[3], mixed ? 0xFF : 0x00);
        clear(out);
    }
}

TEST(PgmioF2pChain, PostChainOverrideIsAnnouncedAndApplied)
{
    CHAIN_FIXTURE fx;
    fx.add("TKA", 30);
    cfg_set_value("PGMIO_POST_CHAIN_BITSTREAM_PAD_BYTES", "3");
    std::deque<PGMIO_BIT_VECTOR*> out;
    ASSERT_TRUE(fx.run(out, 0, true));
    ASSERT_EQ(out.size(), 4u);
    // The front of the deque is the end of the stream, so the padding goes out after the last
    // device. Three bytes are 24 bits, and the three generated frames become four.
    EXPECT_EQ(out.front()->get_type(), PGMIO_PADDING_FRAME);
    EXPECT_EQ(out.front()->get_bit_size(), 24u);
    EXPECT_EQ(msg_test_count(MSG_TEST_INFO), 1u);
    clear(out);
}

TEST(PgmioF2pChain, CompressionRequestOfAFamilyWithoutCompressionIsRefused)
{
    CHAIN_FIXTURE fx;
    PGM_CHAIN_ELEMENT* element = fx.add("TKP", 11);
    // The request is set on the element's own image, after add() has attached it. The run below is
    // not a JTAG run, so the request counts and family 11 is refused by an error message, not by a
    // fatal check.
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
    // Eight zero nibbles need just two headers, one byte, which is rounded up to four bytes or
    // eight nibbles. The six spare nibbles are filled by storing zeros that could have been left
    // out. Read low half first, the result is F 0 0 0 0 3 0 0: a header with four stored zeros,
    // then one with two.
    const unsigned char zeros[4] = {0, 0, 0, 0};
    std::uint32_t size = 0;
    // The buffer comes back as an array that the caller owns, hence the unique_ptr of array type;
    // the size is returned through the reference.
    std::unique_ptr<unsigned char[]> packed(PGMIO_F2P::compress_jm5es2(zeros, 4, size, true, 0));
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(std::vector<unsigned char>(packed.get(), packed.get() + 4), (std::vector<unsigned char>{0x0F, 0x00, 0x30, 0x00}));

    // Without pack only the size comes back: 12 non-zero nibbles and 4 headers fill 8 bytes.
    const unsigned char sparse[8] = {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x00, 0x00};
    EXPECT_EQ(PGMIO_F2P::compress_jm5es2(sparse, 8, size, false, 0), nullptr);
    EXPECT_EQ(size, 8u);
    packed.reset(PGMIO_F2P::compress_jm5es2(sparse, 8, size, true, 0));
    // Read low half first, this is three times header F with four 1s, then header 0 for the four
    // zeros. The 16 nibbles fill the 8 bytes exactly, so no zero has to be stored.
    EXPECT_EQ(std::vector<unsigned char>(packed.get(), packed.get() + 8),
              (std::vector<unsigned char>{0x1F, 0x11, 0xF1, 0x11, 0x11, 0x1F, 0x11, 0x01}));
    // Growth to a requested size keeps the first zero nibbles.
    packed.reset(PGMIO_F2P::compress_jm5es2(zeros, 4, size, true, 4));
    EXPECT_EQ(size, 4u);

    // Dense data cannot fill the rounded size with kept zeros.
    const unsigned char dense[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    // 16 non-zero nibbles and 4 headers make 10 bytes, rounded up to 12. That leaves 4 nibbles to
    // fill with stored zeros, and the data has none. The check fires even though pack is false,
    // because the size is worked out first.
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::compress_jm5es2(dense, 8, size, false, 0),
                                "zero_nibble_count >= ((dest_byte_count * 2) - nibble_count)", "PGMIO");
}

TEST(PgmioF2pJm5es2, SkipCommandLayout)
{
    // A head of 12 bytes and, for a skip count of 4, 16 bytes behind it, which the loop below
    // expects to be zero.
    unsigned char buffer[12 + 16] = {};
    PGMIO_F2P::create_jm5es_skip_frame(buffer, 4, true, false, false, 0);
    const std::vector<unsigned char> head(buffer, buffer + 10);
    EXPECT_EQ(head, (std::vector<unsigned char>{0xF2, 0x0C, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}));
    for (int i = 12; i < 28; ++i)
        EXPECT_EQ(buffer[i], 0);
    // Written over the first command in the same buffer: with the third argument false the head
    // starts 0x34 0xAD in place of 0xF2 0x0C.
    PGMIO_F2P::create_jm5es_skip_frame(buffer, 2, false, false, false, 0);
    EXPECT_EQ(buffer[0], 0x34);
    EXPECT_EQ(buffer[1], 0xAD);
    // The count must be positive and even, so 3 stops the call before a frame is made.
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::create_jm5es_skip_frame(buffer, 3, false, false, false, 0),
                                "(skip_count > 0) && ((skip_count % 2) == 0)", "PGMIO");
}

}  // namespace

// ---- Compression stage

namespace
{

// Decoder of the nibble packets: a 4-bit header (bit k set: element k follows), then the
// elements present, 4 bits each, least significant bit first.
std::vector<unsigned char> nibble_decode(const unsigned char* data, std::uint32_t n_bits, std::uint32_t out_bits)
{
    // The output has its full size from the start and is zero, so elements whose header bit is
    // clear need no write, and a stream that ends early gives zeros at the end.
    std::vector<unsigned char> out((out_bits + 7) / 8, 0);
    std::uint32_t in = 0, o = 0;
    // Reads n bits from the current position, the first one into bit 0 of the result. From the
    // byte 0x52 the first call gives header 2 and the next gives 5, which is element 1 of the
    // group: the decoded bytes are 0x50 0x00.
    auto get = [&](unsigned n) {
        unsigned v = 0;
        for (unsigned i = 0; i < n; ++i, ++in)
            v |= ((data[in / 8] >> (in % 8)) & 1u) << i;
        return v;
    };
    // Ends once out_bits are written, so trailing pad bits are not taken for headers. Fewer than
    // four bits left over cannot be a header and end the loop too.
    while (o < out_bits && in + 4 <= n_bits)
    {
        const unsigned header = get(4);
        for (unsigned k = 0; k < 4 && o < out_bits; ++k)
        {
            const unsigned nibble = (header >> k) & 1u ? get(4) : 0;
            for (unsigned b = 0; b < 4 && o < out_bits; ++b, ++o)
                if ((nibble >> b) & 1u)
                    out[o / 8] |= static_cast<unsigned char>(1u << (o % 8));
        }
    }
    return out;
}

// Frames for a direct call of the compression stage. Here the front of the deque is the start of
// the stream, head frames first, unlike the output of the chain assembly, whose front is the end.
// body collects the plain core bytes in that order, as the expected result of decoding.
struct CMP_FIXTURE
{
    CHAIN_TEST_WORLD world;
    std::deque<PGMIO_BIT_VECTOR*> frames;
    std::vector<unsigned char> body;

    // The alignment and the pad value come from the device's record, so a test picks them here;
    // the family chooses further rules inside the compression stage.
    const ZUR_UROICE* device(int family, std::uint32_t alignment, bool ones)
    {
        CHAIN_TEST_DEVICE d;
        d.name = "CMP" + std::to_string(family);
        d.user_family = family;
        d.info.cmp_end_padding_alignement = alignment;
        d.info.cmp_end_pad_with_one = ones;
        return world.add(d);
    }
    // An option frame, a CFF frame and two sparse core frames of 256 bits.
    void sparse(bool dense = false)
    {
        frames.push_back(new PGMIO_BIT_VECTOR(64, true, PGMIO_OPTION_FRAME));
        frames.push_back(new PGMIO_BIT_VECTOR(32, true, PGMIO_CFF_FRAME));
        for (int f = 0; f < 2; ++f)
        {
            auto* core = new PGMIO_BIT_VECTOR(256, false, PGMIO_CORE_FRAME);
            // Sparse frames have five bytes out of 32 with two non-zero nibbles each (0, 7, 14,
            // 21, 28). Both frames together are 128 nibbles: 32 headers and 20 stored nibbles, 208
            // bits before padding. Dense bytes run from 0x11 to 0xFF without a zero nibble, so 128
            // stored nibbles and 32 headers need 640 bits, more than the 512 of the plain data.
            for (int i = 0; i < 32; ++i)
                core->get_base_address()[i] = dense ? static_cast<unsigned char>(0x11 * ((i + f) % 15 + 1))
                                                    : (i % 7 == 0 ? static_cast<unsigned char>(0x5A + f) : 0);
            body.insert(body.end(), core->get_base_address(), core->get_base_address() + 32);
            frames.push_back(core);
        }
    }
    // Frees what the deque holds at the end of the test, be it the frames pushed by sparse() or
    // those that compression put in their place.
    ~CMP_FIXTURE() { clear(frames); }
};

}  // namespace

TEST(PgmioF2pCompress, HeadCopiesThenOnePaddedCoreFrameThatDecodesToTheBody)
{
    CMP_FIXTURE fx;
    const ZUR_UROICE* device = fx.device(7, 32, true);
    fx.sparse();
    bool not_compressed = false;
    PGMIO_F2P::compress_bitstream(not_compressed, fx.frames, device, false, PGMIO_CONFIG_SCHEME(7), false);
    EXPECT_FALSE(not_compressed);
    // The two core frames of 256 bits became one, behind the option frame and the CFF frame.
    ASSERT_EQ(fx.frames.size(), 3u);
    EXPECT_EQ(fx.frames[0]->get_type(), PGMIO_OPTION_FRAME);
    EXPECT_TRUE(fx.frames[0]->is_dev_cfg_compressed_only());
    EXPECT_EQ(fx.frames[1]->get_type(), PGMIO_CFF_FRAME);
    const PGMIO_BIT_VECTOR* core = fx.frames[2];
    EXPECT_EQ(core->get_fbgen_block_type(), 37u);
    EXPECT_TRUE(core->is_encrypted_compressed());
    EXPECT_EQ(core->get_bit_size() % 32, 0u);
    EXPECT_LT(core->get_padding(), 32u);
    EXPECT_LT(core->get_bit_size(), 512u);
    // The padding is counted in the bit size, so the packed data ends this many bits before the
    // end of the frame. The device asks for ones, and the loop checks each pad bit for that.
    const std::uint32_t data_bits = core->get_bit_size() - core->get_padding();
    for (std::uint32_t b = data_bits; b < core->get_bit_size(); ++b)
        EXPECT_TRUE((core->get_base_address()[b / 8] >> (b % 8)) & 1u) << "pad bit " << b;
    EXPECT_EQ(nibble_decode(core->get_base_address(), data_bits, 512), fx.body);
}

TEST(PgmioF2pCompress, AlignmentByFamilySchemeAndSwitch)
{
    struct ROW { int family; int scheme; const char* key; unsigned multiple; };
    // The device's own alignment is 1 in these rows, so a larger multiple must come from the
    // family, the scheme or the switch. The 208 bits of packed data already fit a multiple of 16,
    // while 32 needs at least 224 and 80 at least 240. The QDWORD switch is expected to give
    // multiples of 80 bits.
    const ROW rows[] = {
        {51, 6, nullptr, 32}, {51, 0, nullptr, 32}, {6, 7, nullptr, 80}, {49, 7, nullptr, 80},
        {7, 7, "PGMIO_ALIGN_CMP_DATA_TO_WORD", 16}, {7, 7, "PGMIO_ALIGN_CMP_DATA_TO_DWORD", 32},
        {7, 7, "PGMIO_ALIGN_CMP_DATA_TO_QDWORD", 80},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.family) + " " + std::to_string(row.scheme));
        CMP_FIXTURE fx;
        const ZUR_UROICE* device = fx.device(row.family, 1, false);
        fx.sparse();
        if (row.key != nullptr)
            cfg_set_on(row.key);
        bool not_compressed = false;
        PGMIO_F2P::compress_bitstream(not_compressed, fx.frames, device, false, PGMIO_CONFIG_SCHEME(row.scheme), false);
        // The switch goes off before the first ASSERT, because a failing ASSERT leaves the test at
        // once and the switch would stay on for what runs next.
        if (row.key != nullptr)
            cfg_set_on(row.key, false);
        ASSERT_FALSE(not_compressed);
        const PGMIO_BIT_VECTOR* core = fx.frames.back();
        EXPECT_EQ(core->get_bit_size() % row.multiple, 0u);
        // Decodes up to the full size, padding included; the decoder stops by itself after the 512
        // bits of the body.
        EXPECT_EQ(nibble_decode(core->get_base_address(), core->get_bit_size(), 512), fx.body);
    }
}

TEST(PgmioF2pCompress, ByteAdjustmentAndNotCompressedFallback)
{
    {
        CMP_FIXTURE fx;
        const ZUR_UROICE* device = fx.device(7, 8, false);
        fx.sparse();
        cfg_set_value("PGMIO_COMPRESSED_POSTAMBLE_BYTE_ADJUSTMENT", "-2");
        bool not_compressed = false;
        PGMIO_F2P::compress_bitstream(not_compressed, fx.frames, device, false, PGMIO_CONFIG_SCHEME(7), false);
        const PGMIO_BIT_VECTOR* core = fx.frames.back();
        // An adjustment of -2 takes the last two of the 64 body bytes away before packing, which
        // leaves 62 bytes or 496 bits to decode.
        fx.body.resize(fx.body.size() - 2);
        EXPECT_EQ(nibble_decode(core->get_base_address(), core->get_bit_size(), 496), fx.body);
    }
    {
        CMP_FIXTURE fx;
        const ZUR_UROICE* device = fx.device(7, 8, false);
        fx.sparse();
        cfg_set_value("PGMIO_COMPRESSED_POSTAMBLE_BYTE_ADJUSTMENT", "1");
        bool not_compressed = false;
        PGMIO_F2P::compress_bitstream(not_compressed, fx.frames, device, false, PGMIO_CONFIG_SCHEME(7), false);
        // A positive adjustment appends bytes of 0xFF: 65 bytes, 520 bits.
        fx.body.push_back(0xFF);
        EXPECT_EQ(nibble_decode(fx.frames.back()->get_base_address(), fx.frames.back()->get_bit_size(), 520), fx.body);
    }
    {
        // Family 6 aligns to 80 bits; dense data has too few zero nibbles and stays plain.
        CMP_FIXTURE fx;
        // Packed, the dense body would take 640 bits, which is a multiple of 80 already but longer
        // than the 512 plain bits.
        const ZUR_UROICE* device = fx.device(6, 8, false);
        fx.sparse(true);
        bool not_compressed = false;
        PGMIO_F2P::compress_bitstream(not_compressed, fx.frames, device, false, PGMIO_CONFIG_SCHEME(7), false);
        EXPECT_TRUE(not_compressed);
        const PGMIO_BIT_VECTOR* core = fx.frames.back();
        EXPECT_FALSE(core->is_encrypted_compressed());
        // The flags of the head frames must agree with the core data. A head that announced
        // compression would have the plain data read as nibble packets.
        for (const PGMIO_BIT_VECTOR* frame : fx.frames)
            EXPECT_FALSE(frame->is_dev_cfg_compressed_only() || frame->is_dev_cfg_encrypted_compressed())
                << "a head frame says the plain data is compressed";
        EXPECT_EQ(core->get_n_valid_last_cmp_bits(), 0u);
        // Also without compression the two core frames are joined: one frame holds all 64 body
        // bytes.
        EXPECT_EQ(std::vector<unsigned char>(core->get_base_address(), core->get_base_address() + 64), fx.body);
    }
    {
        CMP_FIXTURE fx;
        // Family 11 has no compression. Chain assembly refuses it with a message, but a direct
        // call of this stage is a fatal error, so callers have to check the family first.
        const ZUR_UROICE* device = fx.device(11, 8, false);
        fx.sparse();
        bool not_compressed = false;
        EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::compress_bitstream(not_compressed, fx.frames, device, false,
                                                                  PGMIO_CONFIG_SCHEME(7), false),
                                    "Device doesn't support compression", "PGMIO");
    }
}

// Frame-generator streams are compressed from the start block (37) through the last end block
// (39); a stream whose end block is gone (or comes first) stays as it is.
TEST(PgmioF2pCompress, FrameGeneratorStreamWithoutItsEndBlockStaysPlain)
{
    // blocks lists the block types from the start of the stream on. In the third row the one end
    // block stands ahead of the start block, so there is no range from start to end to pack.
    struct ROW
    {
        const char* name;
        std::vector<std::uint32_t> blocks;
        bool compressed;
    } rows[] = {
        {"start to end", {33, 37, 37, 39}, true},
        {"end block dropped", {33, 37, 37}, false},
        {"end before start", {39, 33, 37}, false},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        CMP_FIXTURE fx;
        CHAIN_TEST_DEVICE d;
        d.name = "CMPFB";
        d.user_family = 51;
        d.fbgen = true;
        d.info.cmp_end_padding_alignement = 32;
        d.info.cmp_fbgen_start_block = 37;
        d.info.cmp_fbgen_end_block = 39;
        const ZUR_UROICE* device = fx.world.add(d);
        // Remembers the frame pointers for the plain rows. They are not used in the compressed
        // row, where other frames take the places of these.
        std::vector<const PGMIO_BIT_VECTOR*> before;
        for (std::uint32_t block : row.blocks)
        {
            auto* frame = new PGMIO_BIT_VECTOR(256, false, PGMIO_CORE_FRAME);  // all zero: compresses
            frame->set_fbgen_block_type(block);
            fx.frames.push_back(frame);
            before.push_back(frame);
        }
        bool not_compressed = false;
        PGMIO_F2P::compress_bitstream(not_compressed, fx.frames, device, false, PGMIO_CONFIG_SCHEME(0), false);
        EXPECT_EQ(not_compressed, !row.compressed);
        if (row.compressed)
        {
            // The head's copy, then the start through the end block packed into one frame.
            ASSERT_EQ(fx.frames.size(), 2u);
            EXPECT_TRUE(fx.frames[1]->is_compressed_only());
            // The packed range is 3 * 256 = 768 zero bits, or 192 nibbles. These need 48 headers
            // and no stored nibble, 192 bits before padding.
            EXPECT_LT(fx.frames[1]->get_bit_size(), 3 * 256u);
        }
        else
        {
            // Compares pointers and not contents: a refusal must leave the same frame objects in
            // the same order, not copies of them.
            EXPECT_EQ(std::vector<const PGMIO_BIT_VECTOR*>(fx.frames.begin(), fx.frames.end()), before);
            for (const PGMIO_BIT_VECTOR* frame : fx.frames)
                EXPECT_FALSE(frame->is_dev_cfg_compressed_only() || frame->is_compressed_only());
        }
    }
}

TEST(PgmioF2pCompress, RatioOfAnEmptyDequeOrWithoutImageIsZero)
{
    CHAIN_TEST_WORLD world;
    world.add("RATIO", 7);
    const std::deque<PGMIO_BIT_VECTOR*> empty;
    PGMIO_BITFIELD image("t", 64);
    EXPECT_EQ(PGMIO_F2P::calculate_compression_ratio(&image, "RATIO", empty), 0u);
    // A frame of 0 bits gives the sum 0, like the empty deque, and the ratio must not divide by
    // it.
    std::deque<PGMIO_BIT_VECTOR*> one{new PGMIO_BIT_VECTOR(0, false, PGMIO_CORE_FRAME)};
    EXPECT_EQ(PGMIO_F2P::calculate_compression_ratio(&image, "RATIO", one), 0u);
    clear(one);
    one.push_back(new PGMIO_BIT_VECTOR(32, false, PGMIO_CORE_FRAME));
    EXPECT_EQ(PGMIO_F2P::calculate_compression_ratio(nullptr, "RATIO", one), 0u);
    CHAIN_TEST_F2P f2p;
    f2p.frames = {{128, 33}, {128, 37}};
    // The generator's plain frames have 128 + 128 = 256 bits against 32 bits in the deque, a ratio
    // of 8.
    EXPECT_EQ(PGMIO_F2P::calculate_compression_ratio(&image, "RATIO", one), 8u);
    clear(one);
}

// ---- Program length count, read from the fine-tuning message (knob -8: "L - 8 instead of L")

TEST(PgmioF2pProgramLength, CountByFamilySchemeAndFrames)
{
    // One stream and the count it must give before the knob. expected is written as the sum of its
    // terms, so a row shows which correction applies: 128 - 5 is the bit total less the padding of
    // the deque's first frame.
    struct ROW
    {
        const char* name;
        int family;
        bool fbgen;
        int scheme;
        std::vector<std::pair<std::uint32_t, int>> frames;  // bits, type; deque order
        std::uint32_t first_padding;
        long long expected;
        bool advanced = false;
        bool compressed = false;    // the element's image asks for compression
        int compressed_frame = -1;  // index of the compressed frame: padding 4, 10 valid last bits
        bool cut_excess = false;
        bool iocsr = false;
    };
    // In serial rows the count starts from the total bits; for the frame generator scheme 13
    // divides it by four, 192 / 4 = 48. In the cut row 2 and 4 are the two paddings and 6 is 16 -
    // 10, the unused bits of the compressed frame's end: 192 - 12 - 9 = 171. Without the cut the 6
    // stays in, which gives 177. For compressed advanced devices and I/O streams scheme 13 divides
    // just the last correction, so 416 becomes 104 and 32 becomes 8.
    const ROW rows[] = {
        {"frame generator", 30, true, 7, {{96, 3}, {64, 3}, {32, 0}}, 0, 192},
        {"frame generator x4", 30, true, 13, {{96, 3}, {64, 3}, {32, 0}}, 0, 48},
        {"other family", 30, false, 7, {{96, 3}, {32, 0}}, 5, 128 - 5},
        {"option family", 7, false, 7, {{96, 3}, {32, 2}, {32, 0}}, 3, 160 - 3 - 7},
        {"active parallel, one option frame", 14, false, 8, {{96, 3}, {32, 0}}, 0, (2 * 128 - 128 - 1) / 16},
        {"active parallel, two option frames", 14, false, 8, {{96, 3}, {32, 0}, {64, 3}, {32, 0}}, 0,
         (2 * 224 - 0 - 1) / 16},
        // The cut: paddings up to the compressed frame and its unused bits; 9 off a compressed image.
        {"compressed, cut to the compressed frame", 7, false, 7, {{96, 3}, {64, 3}, {32, 0}}, 2, 192 - (2 + 4 + 6) - 9,
         false, true, 1, true},
        {"compressed, paddings only", 7, false, 7, {{96, 3}, {64, 3}, {32, 0}}, 2, 192 - (2 + 4) - 9, false, true, 1},
        {"advanced, two option frames", 30, false, 7, {{96, 3}, {32, 0}, {64, 3}, {32, 0}}, 0, 224 - 18, true},
        {"advanced option family 8, two option frames", 8, false, 7, {{96, 3}, {32, 0}, {64, 3}, {32, 0}}, 0,
         224 - 7 - 18 + 20, true},
        {"advanced and compressed", 30, false, 7, {{512, 3}, {64, 3}, {32, 0}}, 0, 608 - 4 - 416, true, true, 1},
        {"advanced and compressed, x4", 30, false, 13, {{512, 3}, {64, 3}, {32, 0}}, 0, 608 - 4 - 104, true, true, 1},
        {"I/O configuration stream", 30, false, 7, {{96, 3}, {32, 0}}, 3, 128 - 3 - 32, false, false, -1, false, true},
        {"I/O configuration stream, x4", 30, false, 13, {{96, 3}, {32, 0}}, 3, 128 - 3 - 8, false, false, -1, false, true},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        CHAIN_TEST_WORLD world;
        CHAIN_TEST_F2P engine;
        engine.field(0, 32, 0);
        msg_test_start_capture();
        CHAIN_TEST_DEVICE d;
        d.name = "PLC";
        d.user_family = row.family;
        d.fbgen = row.fbgen;
        d.info.support_ob = true;
        d.info.advanced_family = row.advanced;
        const ZUR_UROICE* device = world.add(d);
        PGM_CHAIN_ELEMENT element(device);
        PGMIO_BITFIELD image("t", 64);
        PGM_CHAIN_ELEMENT::create_chain_element(&element, device, &image, false);
        element.set_compress_bitstream(row.compressed);
        std::deque<PGMIO_BIT_VECTOR*> frames;
        for (const auto& [bits, type] : row.frames)
        {
            frames.push_back(new PGMIO_BIT_VECTOR(bits, false, PGMIO_BIT_VECTOR_TYPE(type)));
            // Type 0 marks the head block of a device here and gets block 33; the other types
            // count as block 37. As the deque is in reverse stream order, the head frame stands
            // behind the core frames of its device.
            frames.back()->set_fbgen_block_type(type == 0 ? 33 : 37);
        }
        frames.front()->set_padding(row.first_padding);
        if (row.compressed_frame >= 0)
        {
            // The compressed frame is set up by hand, not by running compression, so that its
            // padding and its valid last bits are known numbers.
            PGMIO_BIT_VECTOR* compressed = frames[std::size_t(row.compressed_frame)];
            compressed->set_padding(4);
            compressed->set_encrypted_compressed(true);
            compressed->set_n_valid_last_cmp_bits(10);
        }
        PGMIO_F2P f2p(device, "PLC");
        f2p.set_pgm_mode(PGMIO_CONFIG_SCHEME(row.scheme));
        cfg_set_value("PGMIO_PLC_FINE_TUNING_KNOB", "-8");
        // Sets the switch in each row, on or off, so a row does not depend on what the one before
        // it left.
        cfg_set_on("PGM_CUT_CMP_DATA_EXCESS_FROM_PLC", row.cut_excess);
        f2p.update_bitstream_count(&element, frames, &element, nullptr, row.iocsr);
        char expected[160];
        // For the first row the text is 0xB8 instead of 0xC0, 184 against 192. The first active
        // parallel row has the count (256 - 128 - 1) / 16 = 7, so 7 - 8 is negative and the
        // conversion to unsigned prints it as 0xFFFFFFFF.
        std::snprintf(expected, sizeof expected, "0x%X instead of 0x%X", unsigned(row.expected - 8), unsigned(row.expected));
        const auto messages = msg_test_get_messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].text.find(expected), std::string::npos) << messages[0].text;
        clear(frames);
    }
}

// ---- Ignore-ID flag from the configuration device, read from the CBI header's ID-check field
// (option 41 at byte 0: all ones when the check is ignored, else its default 0)

TEST(PgmioF2pProgramLength, IgnoreIdFollowsTheConfigurationDevice)
{
    // One choice of flash and output file. pfl selects a PFL file in place of a POF, setup_ignores
    // is the setup's own flag, and asc_word goes into the catalogue records. In the POF rows bit
    // 15 forces the check to be ignored; otherwise it is ignored when bit 12 and advanced differ.
    struct ROW
    {
        const char* name;
        const char* eprom;
        bool pfl;
        bool setup_ignores;
        bool advanced;          // the element's device
        std::uint32_t asc_word; // first record of the catalogue's family-10 flash
        unsigned char expected;
    };
    // "MT25QU512" and "MX66L512" are non-legacy flashes of the programmer's database; only the
    // first is also a family-10 device of the catalogue, whose record may ask to ignore the ID.
    const ROW rows[] = {
        {"database flash only, PFL: temporary device, setup flag used", "MX66L512", true, true, false, 0, 0xFF},
        {"database flash, PFL: temporary device has no family-10 rule", "MT25QU512", true, false, false, 1u << 15, 0x00},
        {"database flash, POF: catalogue device and its record", "MT25QU512", false, false, false, 1u << 15, 0xFF},
        {"unknown flash: no device, setup flag unused", "TKNONE", true, true, false, 0, 0x00},
        {"family 10, bit 12 with a plain family", "TKASC", false, false, false, 1u << 12, 0xFF},
        {"family 10, bit 12 with an advanced family", "TKASC", false, false, true, 1u << 12, 0x00},
        {"family 10, no bit 12 with an advanced family", "TKASC", false, false, true, 0, 0xFF},
        {"family 10, no bits with a plain family", "TKASC", false, false, false, 0, 0x00},
        {"family 10, bit 15 wins over the XOR", "TKASC", false, false, true, (1u << 15) | (1u << 12), 0xFF},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        CHAIN_TEST_WORLD world;
        CHAIN_TEST_F2P engine;
        // MX66L512 is left out on purpose, so the catalogue does not know it. The same word goes
        // into both records, so it applies to whichever of the two the row names.
        for (const char* flash : {"MT25QU512", "TKASC"})
        {
            CHAIN_TEST_DEVICE f;
            f.name = flash;
            f.user_family = 10;
            const ZUR_UROICE* eprom = world.add(f);
            PGMIO_ASC_INFO flags(row.asc_word, 0, 0, 0, 0);
            world.give(eprom, 1024)->set_asc_info(&flags);
        }
        CHAIN_TEST_DEVICE d;
        d.name = "TKCBI";
        d.user_family = 16;
        d.info.support_ob = true;
        d.info.advanced_family = row.advanced;
        const ZUR_UROICE* device = world.add(d);
        world.give(device, 64, 0, true, {new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(41), 0, 8, false, 0xFF, 0xFFFF)});
        PGM_CHAIN_ELEMENT element(device);
        PGMIO_BITFIELD image("t", 64);
        PGM_CHAIN_ELEMENT::create_chain_element(&element, device, &image, false);

        PGMIO_FILE_OPTIONS options;
        options.set_create_pof_file(!row.pfl);
        options.set_create_pfl_file(row.pfl);
        options.set_configuration_eprom(row.eprom);
        PGMIO_CCF ccf(FIO_PATH("/tmp/out/design.pof"), row.eprom, &options, 1, 1);
        ccf.set_ignore_zpds_id_check(row.setup_ignores);

        std::deque<PGMIO_BIT_VECTOR*> frames{new PGMIO_BIT_VECTOR(96, false, PGMIO_CORE_FRAME),
                                             new PGMIO_BIT_VECTOR(32, false, PGMIO_CBI_OPTION_FRAME)};
        // Neither of the two possible results: 0xFF and 0x00 both differ from 0x5A, so the check
        // passes only if the call has written the byte.
        frames.back()->get_base_address()[0] = 0x5A;
        PGMIO_F2P f2p(device, "TKCBI");
        f2p.update_bitstream_count(&element, frames, &element, &ccf, false);
        EXPECT_EQ(frames.back()->get_base_address()[0], row.expected);
        clear(frames);
    }
}

TEST(PgmioF2pChain, EncryptionOfAFamilyWithoutModeIsRefused)
{
    CHAIN_FIXTURE fx;
    PGM_CHAIN_ELEMENT* element = fx.add("TKE", 12);
    // 256 bits match the 32 bytes of the key below.
    element->set_n_key_bits(256);
    const unsigned char key[32] = {1};
    element->set_key_for_pr(key, PGM_AES_KEY_TYPE(0));
    // Makes sure that the element does ask for encryption; without that the run would have nothing
    // to refuse and the test would fail for another reason.
    ASSERT_TRUE(element->encrypt_bitstream());
    std::deque<PGMIO_BIT_VECTOR*> out;
    EXPECT_FALSE(fx.run(out, 0));
    EXPECT_TRUE(out.empty());
    const auto messages = msg_test_get_messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().text.find("Device TKE does not support using bitstream encryption during 1-bit Passive Serial mode"),
              std::string::npos)
        << messages.back().text;
}

// A frame-generator device of a family that encrypts with the counter mode: the generator's
// option block carries the element's IV itself, so nothing is read back from option bits;
// the blocks before the CRAM stay plain and the CRAM frames become one encrypted frame.
TEST(PgmioF2pChain, FrameGeneratorDeviceEncryptsWithTheElementsIv)
{
    for (int family : {8, 18})
    {
        SCOPED_TRACE(family);
        CHAIN_FIXTURE fx;
        // Built by hand and not with add(), which takes just a name and a family: this device must
        // have fbgen set before it enters the world. The steps after that follow add().
        CHAIN_TEST_DEVICE d;
        d.name = "TKW" + std::to_string(family);
        d.user_family = family;
        d.fbgen = true;
        const ZUR_UROICE* device = fx.world.add(d);
        auto owned = std::make_unique<PGM_CHAIN_ELEMENT>(device);
        PGM_CHAIN_ELEMENT* element = owned.get();
        element->set_device(device);
        PGMIO_BITFIELD image("t", 64);
        PGM_CHAIN_ELEMENT::create_chain_element(element, device, &image, false);
        element->init_bv_list();
        fx.chain.push_back(element);
        fx.owned.push_back(std::move(owned));
        element->set_n_key_bits(256);
        const unsigned char key[32] = {7, 1, 2, 3};
        element->set_key_for_pr(key, PGM_AES_KEY_TYPE(0));
        ASSERT_TRUE(element->encrypt_bitstream());

        std::deque<PGMIO_BIT_VECTOR*> out;
        ASSERT_TRUE(fx.run(out, 0)) << (msg_test_get_messages().empty() ? "" : msg_test_get_messages().back().text);
        // Stream order from the deque's back: the option block as generated, then the cipher
        // (post-chain padding aside).
        std::vector<const PGMIO_BIT_VECTOR*> stream;
        for (auto it = out.rbegin(); it != out.rend(); ++it)
            if ((*it)->get_type() != PGMIO_PADDING_FRAME)
                stream.push_back(*it);
        // Three frames were generated. The 64-bit option block stays as it is, and the two frames
        // of 32 bits are joined into the encrypted one.
        ASSERT_EQ(stream.size(), 2u);
        EXPECT_EQ(stream[0]->get_bit_size(), 64u);
        // Still the generator's frame number 1, so the option block was not encrypted.
        EXPECT_EQ(stream[0]->get_base_address()[0], 1u);
        EXPECT_EQ(stream[1]->get_type(), PGMIO_CORE_FRAME);
        EXPECT_TRUE(stream[1]->is_encrypted_only());
        EXPECT_EQ(element->get_swizzled_iv(), nullptr) << "no option bits were mixed into the IV";
        clear(out);
    }
}

// JTAG configuration takes the image's own frames even when the element carries a key or its
// image asks for on-chip compression (both are for programming files).
TEST(PgmioF2pChain, JtagConfigurationKeepsThePlainFramesOfAKeyOrCompression)
{
    for (const char* request : {"key", "compression"})
    {
        SCOPED_TRACE(request);
        CHAIN_FIXTURE fx;
        PGM_CHAIN_ELEMENT* element = fx.add("TKJ", 7);
        // One request per round: a 256-bit key set on the element, or the compression flag set on
        // its image. Family 7 is one that the compression stage accepts, so plain frames here are
        // not due to a family without compression.
        if (std::string(request) == "key")
        {
            element->set_n_key_bits(256);
            const unsigned char key[32] = {9, 8, 7};
            element->set_key_for_pr(key, PGM_AES_KEY_TYPE(0));
            ASSERT_TRUE(element->encrypt_bitstream());
        }
        else
            element->get_bitfield()->set_on_chip_cmp(true);
        std::deque<PGMIO_BIT_VECTOR*> out;
        ASSERT_TRUE(fx.run(out, 0, true));
        std::vector<std::uint32_t> sizes;
        // Walks from the back to follow the stream. Padding frames are skipped, as they are not
        // generated frames and would upset the numbering.
        for (auto it = out.rbegin(); it != out.rend(); ++it)
            if ((*it)->get_type() != PGMIO_PADDING_FRAME)
            {
                sizes.push_back((*it)->get_bit_size());
                // sizes has just grown, so its size is the number of this frame counted from 1,
                // the value the generator put into the first byte. Encrypted or packed data would
                // not keep these numbers.
                EXPECT_EQ((*it)->get_base_address()[0], sizes.size()) << "frame " << sizes.size() << " as generated";
                EXPECT_FALSE((*it)->is_encrypted_only());
            }
        // The sizes of the three generated frames in stream order: nothing was joined or
        // shortened.
        EXPECT_EQ(sizes, (std::vector<std::uint32_t>{64, 32, 32}));
        clear(out);
    }
}

TEST(PgmioF2pJm5es2, WriteLastFrameCommandIsFoundBeforeTheFirstEramFrame)
{
    // Takes bytes, while the frame's constructor takes bits. The frames start out zero, so the
    // test writes just the bytes that matter.
    auto frame = [](std::uint32_t bytes, std::uint32_t block) {
        auto* f = new PGMIO_BIT_VECTOR(bytes * 8, false, PGMIO_CORE_FRAME);
        f->set_fbgen_block_type(block);
        return f;
    };
    // In reverse stream order: the 8-byte frame at the back goes out first and the 16-byte frame
    // of block 6 last. The command is put into the 64-byte frame, the last one ahead of block 6.
    std::deque<PGMIO_BIT_VECTOR*> frames{frame(16, 6), frame(64, 37), frame(8, 38), frame(4, 5), frame(8, 37)};
    unsigned char* b = frames[1]->get_base_address();
    b[8] = 0x00;
    b[10] = 0x04;  // b = 1 (bits 18..31), f = 0: the command starts at 4 * (4 * 1) + 16 = 32
    // The head goes to byte 32, the place worked out above, and the next command's bytes to 48.
    // The extracted data is the 16 bytes between, with b[40] as a mark in the part behind the
    // head.
    const unsigned char head[] = {0xEC, 0x64, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    std::memcpy(b + 32, head, sizeof head);
    b[40] = 0x5A;
    const unsigned char tail[] = {0xAE, 0xFB, 0x00, 0x00};
    std::memcpy(b + 48, tail, sizeof tail);
    std::uint32_t data_bytes = 0, n_frames = 0, byte_count = 0;
    std::unique_ptr<unsigned char[]> data(
        PGMIO_F2P::extract_write_last_frame(frames, data_bytes, n_frames, byte_count, false));
    ASSERT_EQ(data_bytes, 16u);
    EXPECT_EQ(std::vector<unsigned char>(data.get(), data.get() + 16), std::vector<unsigned char>(b + 32, b + 48));
    EXPECT_EQ(n_frames, 2u);
    // Summed in stream order, 84 bytes: the frames ahead of block 6, whose own 16 bytes are not
    // counted.
    EXPECT_EQ(byte_count, 8u + 4u + 8u + 64u);
    // Packed: the command's 16 bytes hold 7 non-zero nibbles, 8 headers: 16 nibbles, 8 bytes.
    data.reset(PGMIO_F2P::extract_write_last_frame(frames, data_bytes, n_frames, byte_count, true));
    // 7 + 8 = 15 nibbles are one short of 8 bytes, so one zero nibble is stored to fill the last
    // half byte.
    EXPECT_EQ(data_bytes, 8u);
    clear(frames);
}
