// Bitstream encryption: the frame-deque and buffer forms, the IVs and the random bits.
#include "pgmio_f2p.h"

#include "cfg.h"
#include "cfg_test.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_f2p_form_test_world.h"
#include "pgmio_f2p_internal.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

// Key bytes in the programmer's storage order (typed text "00 01 .. 1f" most significant first).
std::vector<unsigned char> test_key()
{
    // Byte 0 holds 31 and byte 31 holds 0, so the typed text reads from the end of the array to
    // its start. The openssl check relies on this when it writes the key out.
    std::vector<unsigned char> key(32);
    for (unsigned i = 0; i < 32; ++i)
        key[i] = static_cast<unsigned char>(31 - i);
    return key;
}

// Fills whole bytes with seed + 7 * i, cut to 8 bits, so frames with different seeds differ and a
// swap or loss shows in the joined data. Bits past the last whole byte are not written, so sizes
// should be multiples of 8. The caller owns the frame.
PGMIO_BIT_VECTOR* frame_of(PGMIO_BIT_VECTOR_TYPE type, unsigned bits, unsigned char seed, bool cmp = false)
{
    auto* frame = new PGMIO_BIT_VECTOR(bits, false, type);
    for (unsigned i = 0; i < bits / 8; ++i)
        frame->get_base_address()[i] = static_cast<unsigned char>(seed + 7 * i);
    frame->set_compressed_only(cmp);
    return frame;
}

// Owns the frames of one test. The encrypt call changes the deque in place, removing frames and
// adding new ones, so the destructor frees whatever is in the list at the end and not what was
// first put in.
struct FRAMES
{
    std::deque<PGMIO_BIT_VECTOR*> list;
    ~FRAMES()
    {
        for (PGMIO_BIT_VECTOR* f : list)
            delete f;
    }
};

// One option frame and three core frames of 64, 80 and 96 bits.
void option_and_cores(FRAMES& frames, bool cmp)
{
    // The option frame has to come first, as it is the part that stays readable. The three core
    // frames add up to 64 + 80 + 96 = 240 bits, the payload size the tests count with.
    frames.list.push_back(frame_of(PGMIO_OPTION_FRAME, 48, 1));
    frames.list.push_back(frame_of(PGMIO_CORE_FRAME, 64, 2, cmp));
    frames.list.push_back(frame_of(PGMIO_CORE_FRAME, 80, 3, cmp));
    frames.list.push_back(frame_of(PGMIO_CORE_W4_FRAME, 96, 4, cmp));
}

// The option frame must come through with its bytes unchanged, and the three core frames must be
// merged into one encrypted frame. The expected size is the 240 payload bits plus the trailer of
// the mode: 376 with 17 bytes, 496 with 256 bits, or 240 with none.
TEST(PgmioF2pEncrypt, FrameListGivesLeadingCopiesAndOneEncryptedFrame)
{
    struct CASE
    {
        const char* label;
        int mode;
        bool cmp;
        unsigned extra_bits;
    } cases[] = {
        {"mode 1: 17-byte trailer", 1, false, 136},
        {"mode 2: 17-byte trailer", 2, false, 136},
        {"mode 4: 17-byte trailer", 4, false, 136},
        {"mode 3 uncompressed: 256-bit trailer", 3, false, 256},
        {"mode 3 compressed: no trailer", 3, true, 0},
    };
    std::vector<unsigned char> key = test_key();
    unsigned char iv[16] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.label);
        FRAMES frames;
        option_and_cores(frames, c.cmp);
        // Copied before the call, because encryption replaces the frames in the deque and the old
        // pointers cannot be relied on afterwards. Six bytes are the 48 bits of the option frame.
        const std::vector<unsigned char> option(frames.list[0]->get_base_address(),
                                                frames.list[0]->get_base_address() + 6);
        PGMIO_F2P::encrypt(PGMIO_AES_MODE(c.mode), key.data(), 256, iv, 128, frames.list, false);
        ASSERT_EQ(frames.list.size(), 2u);
        const PGMIO_BIT_VECTOR* lead = frames.list[0];
        EXPECT_EQ(lead->get_type(), PGMIO_OPTION_FRAME);
        EXPECT_EQ(std::vector<unsigned char>(lead->get_base_address(), lead->get_base_address() + 6), option);
        // The leading frame is marked as part of an encrypted configuration but not as encrypted
        // itself. Code that reads these flags has to keep the two statements apart.
        EXPECT_TRUE(lead->is_dev_cfg_encrypted_compressed());
        EXPECT_TRUE(lead->is_dev_cfg_encrypted_only());
        EXPECT_FALSE(lead->is_encrypted_only());
        const PGMIO_BIT_VECTOR* enc = frames.list[1];
        // The merged frame takes the plain core type although the last frame joined into it was a
        // W4 frame.
        EXPECT_EQ(enc->get_type(), PGMIO_CORE_FRAME);
        EXPECT_EQ(enc->get_bit_size(), 240u + c.extra_bits);
        EXPECT_TRUE(enc->is_encrypted_compressed() && enc->is_dev_cfg_encrypted_compressed());
        EXPECT_TRUE(enc->is_encrypted_only() && enc->is_dev_cfg_encrypted_only());
        // The compression state of the source frames passes to the merged frame, which is why they
        // all have to agree.
        EXPECT_EQ(enc->is_compressed_only(), c.cmp);
        EXPECT_EQ(enc->is_dev_cfg_compressed_only(), c.cmp);
    }
}

// With the last argument true the split goes by block type and not by frame type. Blocks 33 and 20
// stay as they are, while 37 and 38 are merged into one frame of 2 * 64 + 136 = 264 bits.
TEST(PgmioF2pEncrypt, FrameGeneratorFlowSplitsAtTheFirstCramBlock)
{
    std::vector<unsigned char> key = test_key();
    unsigned char iv[16] = {};
    FRAMES frames;
    for (unsigned block : {33u, 20u, 37u, 38u})
    {
        frames.list.push_back(frame_of(PGMIO_GENERAL_BV_FRAME, 64, static_cast<unsigned char>(block)));
        frames.list.back()->set_fbgen_block_type(block);
    }
    PGMIO_F2P::encrypt(PGMIO_AES_MODE_1, key.data(), 256, iv, 128, frames.list, true);
    ASSERT_EQ(frames.list.size(), 3u);
    EXPECT_EQ(frames.list[0]->get_fbgen_block_type(), 33u);
    EXPECT_EQ(frames.list[1]->get_fbgen_block_type(), 20u);
    EXPECT_EQ(frames.list[2]->get_bit_size(), 128u + 136u);

    // This frame is given no block type, so no CRAM block is found, the list of frames to encrypt
    // stays empty and the run stops.
    FRAMES no_cram;
    no_cram.list.push_back(frame_of(PGMIO_GENERAL_BV_FRAME, 64, 1));
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::encrypt(PGMIO_AES_MODE_1, key.data(), 256, iv, 128, no_cram.list, true),
                                "temp_list.size() > 0", "PGMIO");
}

// Each case breaks one precondition and names the check that must catch it, first for the deque
// form and then for the buffer form.
TEST(PgmioF2pEncrypt, BrokenFrameListsAndModesStopTheRun)
{
    std::vector<unsigned char> key = test_key();
    unsigned char iv[16] = {};
    {
        FRAMES frames;
        frames.list.push_back(frame_of(PGMIO_OPTION_FRAME, 48, 1));
        // No core frame follows the two option frames, so the run meets a type that may not be
        // encrypted.
        frames.list.push_back(frame_of(PGMIO_CBI_OPTION_FRAME, 48, 1));
        EXPECT_FATAL_INTERNAL_ERROR(
            PGMIO_F2P::encrypt(PGMIO_AES_MODE_1, key.data(), 256, iv, 128, frames.list, false),
            "(type == PGMIO_POSTAMBLE) || (type == PGMIO_CORE_FRAME) || (type == PGMIO_CORE_W4_FRAME)", "PGMIO");
    }
    {
        FRAMES frames;
        option_and_cores(frames, true);
        // One uncompressed frame after compressed ones is refused, since the merged frame can
        // carry only one compression state.
        frames.list.back()->set_compressed_only(false);
        EXPECT_FATAL_INTERNAL_ERROR(
            PGMIO_F2P::encrypt(PGMIO_AES_MODE_1, key.data(), 256, iv, 128, frames.list, false), "!cmp_is_enabled",
            "PGMIO");
    }
    {
        FRAMES frames;
        option_and_cores(frames, false);
        EXPECT_FATAL_INTERNAL_ERROR(
            PGMIO_F2P::encrypt(PGMIO_AES_MODE_1, nullptr, 256, iv, 128, frames.list, false), "key_ptr != NULL",
            "PGMIO");
    }
    // Four bytes match the 32 bits passed below. The calls otherwise use good arguments, so each
    // error comes from the one that was changed: the mode, the source or the IV.
    unsigned char data[4] = {};
    unsigned char* out = nullptr;
    unsigned out_len = 0;
    EXPECT_FATAL_INTERNAL_ERROR(
        PGMIO_F2P::encrypt(PGMIO_AES_MODE(5), key.data(), 256, iv, 128, data, 32, &out, out_len),
        "Unsupported AES mode", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(
        PGMIO_F2P::encrypt(PGMIO_AES_MODE_1, key.data(), 256, iv, 128, nullptr, 32, &out, out_len),
        "src_ptr != NULL", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(
        PGMIO_F2P::encrypt(PGMIO_AES_MODE_1, key.data(), 256, nullptr, 128, data, 32, &out, out_len),
        "iv_ptr != NULL", "PGMIO");
}

// A cipher failure is not an internal error, so callers have to look for it: the deque form leaves
// an empty list, and the buffer form returns false with a null output.
TEST(PgmioF2pEncrypt, CipherFailureEmptiesTheDequeAndNullsTheBuffer)
{
    std::vector<unsigned char> key = test_key();
    unsigned char iv[16] = {};
    FRAMES frames;
    option_and_cores(frames, false);
    // 100 key bits: the cipher refuses the key.
    PGMIO_F2P::encrypt(PGMIO_AES_MODE_1, key.data(), 100, iv, 128, frames.list, false);
    EXPECT_TRUE(frames.list.empty());

    unsigned char data[4] = {1, 2, 3, 4};
    // The output pointer starts out non-null, so finding it null afterwards proves that the call
    // reset it.
    unsigned char* out = reinterpret_cast<unsigned char*>(data);
    unsigned out_len = 0;
    EXPECT_FALSE(PGMIO_F2P::encrypt(PGMIO_AES_MODE_1, key.data(), 100, iv, 128, data, 32, &out, out_len));
    EXPECT_EQ(out, nullptr);
}

// Independent check: the platform's openssl decrypts the encrypted frame of a mode-1 run back
// into the joined core frames and the trailer.
TEST(PgmioF2pEncrypt, OpensslDecryptsAModeOneFrame)
{
    if (!outside_tool_installed(OUTSIDE_TOOL::OPENSSL, "the frame is not decrypted by an outside tool"))
        return;
    std::vector<unsigned char> key = test_key();
    unsigned char iv[16] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
    FRAMES frames;
    option_and_cores(frames, false);
    // The expected text is joined before the call, since encryption replaces the core frames. It
    // starts at index 1 because the option frame is not encrypted.
    std::string plain;
    for (std::size_t i = 1; i < frames.list.size(); ++i)
        plain.append(reinterpret_cast<const char*>(frames.list[i]->get_base_address()),
                     frames.list[i]->get_bit_size() / 8);
    // The mode 1 trailer is 17 bytes of 0xFF, encrypted together with the data. With the 30 core
    // bytes this makes 47 bytes.
    plain.append(17, '\xFF');
    PGMIO_F2P::encrypt(PGMIO_AES_MODE_1, key.data(), 256, iv, 128, frames.list, false);
    ASSERT_EQ(frames.list.size(), 2u);
    TEST_FOLDER folder("enc_");
    const PGMIO_BIT_VECTOR* enc = frames.list[1];
    ASSERT_TRUE(test_write_file(folder.file("c.bin"),
                                std::string_view(reinterpret_cast<const char*>(enc->get_base_address()),
                                                 enc->get_bit_size() / 8)));
    char hex[3];
    std::string key_hex;
    // openssl expects the most significant key byte first, so the array is written from index 31
    // down to 0, giving 00 01 up to 1f.
    for (int i = 31; i >= 0; --i)
    {
        std::snprintf(hex, sizeof hex, "%02x", key[i]);
        key_hex += hex;
    }
    std::string iv_hex;
    // Unlike the key, the IV is written in array order; reversing it as well would give a
    // different counter block and the decrypted text would not match.
    for (unsigned char b : iv)
    {
        std::snprintf(hex, sizeof hex, "%02x", b);
        iv_hex += hex;
    }
    // Counter mode works as a stream, so the 47 bytes need no padding to a multiple of 16 and the
    // output is as long as the input.
    const std::string command = outside_tool_path(OUTSIDE_TOOL::OPENSSL) + " enc -d -aes-256-ctr -nopad -K " + key_hex +
                                " -iv " + iv_hex + " -in " + folder.file("c.bin") + " -out " + folder.file("p.bin");
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(test_read_file(folder.file("p.bin")), plain);
}

// ---- IVs

struct IV_FIXTURE
{
    // Builds a tiny device that has every option named in the IV map, then an element with a key
    // and a ready IV. The options come from the map itself, so a new row needs no change here.
    IV_FIXTURE()
    {
        std::vector<F2P_FORM_OPTION> records;
        std::set<std::uint32_t> seen;
        // A row with option 0 ends the map. An option may have several rows but gets one record;
        // the set has already grown when its size is used, so the positions run 4, 8, 12 and so on
        // without a clash.
        for (const PGMIO_IV_OPTION_MAP_ROW* row = pgmio_iv_option_map; row->option != 0; ++row)
            if (seen.insert(row->option).second)
                records.push_back({int(row->option), std::int32_t(4 * seen.size()), 2, 0xFFFF});
        device = world.add_tiny(60, 8, 2, {}, records);
        element = std::make_unique<PGM_CHAIN_ELEMENT>(device);
        // Key characters are numbered from 1, and 32 hex digits make up 128 bits.
        for (unsigned i = 1; i <= 32; ++i)
            EXPECT_TRUE(element->set_key_char(PGM_AES_KEY_TYPE(0), i, "0123456789abcdef"[i % 16]));
        element->initialize_iv();
        f2p = std::make_unique<PGMIO_F2P>(device, "part");
    }
    // The world is declared first and so is destroyed last, after the element and the F2P object
    // that were built on its device.
    F2P_FORM_WORLD world;
    const ZUR_UROICE* device = nullptr;
    std::unique_ptr<PGM_CHAIN_ELEMENT> element;
    std::unique_ptr<PGMIO_F2P> f2p;
};

// Guards the table that the mixing step depends on. Two rows with the same destination would
// overwrite each other, and a destination of 64 or more would fall outside the 64-bit IV.
TEST(PgmioF2pIv, OptionMapRowsAreWellFormed)
{
    std::set<std::uint32_t> options;
    std::set<std::uint32_t> destinations;
    unsigned rows = 0;
    std::uint32_t previous = 0;
    for (const PGMIO_IV_OPTION_MAP_ROW* row = pgmio_iv_option_map; row->option != 0; ++row, ++rows)
    {
        EXPECT_LT(row->dst_bit, 64u);
        EXPECT_TRUE(destinations.insert(row->dst_bit).second) << row->dst_bit;
        // The option is inserted only when it differs from the row before, so one that returns
        // after another option fails to insert and is reported as not adjacent.
        if (row->option != previous)
        {
            EXPECT_TRUE(options.insert(row->option).second) << "rows of option " << row->option << " not adjacent";
        }
        previous = row->option;
    }
    EXPECT_EQ(rows, PGMIO_IV_OPTION_MAP_ROWS);
    EXPECT_EQ(options.size(), 30u);
}

// Without an option frame the plain IV comes back and no swizzled IV is stored. With one, each
// mapped bit is replaced by its option bit, the others keep their value, and the result is also
// kept in the element.
TEST(PgmioF2pIv, OptionFrameBitsAreMixedIntoTheIv)
{
    IV_FIXTURE fx;
    ASSERT_EQ(fx.element->get_n_iv_bits(), 64u);
    // A copy is taken because the later call changes IV bits, and the unmapped ones are compared
    // with these original values.
    const std::vector<unsigned char> plain(fx.element->get_iv(), fx.element->get_iv() + 8);
    unsigned char* iv = fx.f2p->get_iv(fx.element.get(), nullptr);
    EXPECT_EQ(std::vector<unsigned char>(iv, iv + 8), plain);
    EXPECT_EQ(fx.element->get_swizzled_iv(), nullptr);

    PGMIO_BIT_VECTOR frame(4096, false, PGMIO_OPTION_FRAME);
    // The multiplier is odd, so the low byte takes all 256 values before it repeats, which gives
    // the option bits a mix of ones and zeros.
    for (unsigned i = 0; i < 512; ++i)
        frame.get_base_address()[i] = static_cast<unsigned char>(i * 0x9D + 0x31);
    iv = fx.f2p->get_iv(fx.element.get(), &frame);
    std::set<std::uint32_t> mapped;
    for (const PGMIO_IV_OPTION_MAP_ROW* row = pgmio_iv_option_map; row->option != 0; ++row)
    {
        std::uint32_t n_bits = 0;
        // The returned array belongs to the caller, so it is held in a smart pointer and freed
        // after each row.
        std::unique_ptr<unsigned char[]> bits(
            fx.f2p->get_option_data(&frame, PGMIO_PCF_OPTIONS_ENUM(row->option), 8, &n_bits));
        ASSERT_NE(bits, nullptr);
        const bool expected = (bits[row->src_bit / 8] >> (row->src_bit % 8)) & 1;
        EXPECT_EQ(bool((iv[row->dst_bit / 8] >> (row->dst_bit % 8)) & 1), expected) << row->option;
        mapped.insert(row->dst_bit);
    }
    // Goes through the bits that no row names; they must still match the plain IV, so the mixing
    // may not touch anything else.
    for (unsigned bit = 0; bit < 64; ++bit)
        if (!mapped.count(bit))
        {
            EXPECT_EQ((iv[bit / 8] >> (bit % 8)) & 1, (plain[bit / 8] >> (bit % 8)) & 1) << bit;
        }
    ASSERT_NE(fx.element->get_swizzled_iv(), nullptr);
    EXPECT_EQ(std::vector<unsigned char>(fx.element->get_swizzled_iv(), fx.element->get_swizzled_iv() + 8),
              std::vector<unsigned char>(iv, iv + 8));

    PGMIO_BIT_VECTOR core(64, false, PGMIO_CORE_FRAME);
    EXPECT_FATAL_INTERNAL_ERROR(fx.f2p->get_iv(fx.element.get(), &core),
                                "option_register_bit_vector->get_type() == PGMIO_OPTION_FRAME", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(fx.f2p->get_iv(nullptr, nullptr), "element", "PGMIO");
}

// Here the IV is not computed from option bits but taken from imported data, and asking for it
// before the import is an internal error.
TEST(PgmioF2pIv, PartialReconfigurationIvIsTheImportedSwizzledIv)
{
    F2P_FORM_WORLD world;
    F2P_FORM_ELEMENT fe(world.add_tiny(60, 8, 2), 0);
    for (unsigned i = 1; i <= 32; ++i)
        ASSERT_TRUE(fe.element.set_key_char(PGM_AES_KEY_TYPE(0), i, '5'));
    PGMIO_F2P f2p(fe.device(), "part");
    EXPECT_FATAL_INTERNAL_ERROR(f2p.get_iv_for_pr(&fe.element), "element->import_iv()", "PGMIO");
    // The two arrays differ in every byte, so the final comparison tells which of them was
    // returned.
    unsigned char init_iv[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    unsigned char swizzled[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    fe.element.set_imported_iv_data(init_iv, swizzled, 64);
    unsigned char* iv = f2p.get_iv_for_pr(&fe.element);
    EXPECT_EQ(std::vector<unsigned char>(iv, iv + 8), std::vector<unsigned char>(swizzled, swizzled + 8));
}

// ---- Random bits

TEST(PgmioF2pRandom, BitsComeFromTheSystemUnlessFixedForRegressionRuns)
{
    // Starting from all ones makes both the cleared bits and the untouched byte visible. Twelve
    // bits fill byte 0 and the low half of byte 1, the high half of byte 1 is set to zero, and
    // byte 2 stays 0xFF.
    unsigned char data[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    PGMIO_F2P::gen_random_data(data, 12);
    EXPECT_EQ(data[1] & 0xF0, 0);
    EXPECT_EQ(data[2], 0xFF);  // beyond the bits asked for

    // 256 random bits twice: equal only by a 2^-256 chance.
    unsigned char a[32];
    unsigned char b[32];
    PGMIO_F2P::gen_random_data(a, 256);
    PGMIO_F2P::gen_random_data(b, 256);
    EXPECT_NE(std::string(a, a + 32), std::string(b, b + 32));

    // With both settings on, the output is all zeros, which makes regression runs repeatable.
    cfg_set_on("PGMIO_REGTEST", true);
    cfg_set_on("PGMIO_FIXED_F2P_RAND_DATA", true);
    PGMIO_F2P::gen_random_data(a, 256);
    EXPECT_EQ(std::string(a, a + 32), std::string(32, '\0'));
    // The overrides outlast this call unless cleared, and tests that run later in the same process
    // would then get zeros instead of random bits.
    cfg_test_clear_overrides();
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::gen_random_data(nullptr, 8), "data", "PGMIO");
}

}  // namespace
