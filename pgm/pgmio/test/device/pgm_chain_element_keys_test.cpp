/*
 * Exercises a chain element through its public calls: first the key slots, then the IV built once
 * a key is present, then the key words copied from an EKP file into the element's image. Digits go
 * in through type_key, and the results are read back as raw bytes, so the tests fix the storage
 * order as well as the values. Slots 0 and 1 hold keys, and slots 2 and 3 hold their second
 * typing. The IV tests swap the random source for a scripted one whose draws sit in globals, so
 * one script can be live at a time. The EKP tests run against scripted files, and an element must
 * have its device, path and image before it takes key words.
 */
#include "pgm_chain_element.h"

#include "cfg.h"
#include "msg_test.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_chain_element_internal.h"
#include "winreg_test.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The cast is unchecked, so tests can also pass numbers that name no slot, such as -1 and 4.
PGM_AES_KEY_TYPE key(int k)
{
    return PGM_AES_KEY_TYPE(k);
}

// Digit positions count from 1, hence i + 1. No init_key call is needed first, because the first
// accepted digit makes the slot. A failed ASSERT_TRUE returns from this helper only; the calling
// test runs on with a partly typed key.
void type_key(PGM_CHAIN_ELEMENT& element, int slot, const std::string& digits)
{
    for (unsigned i = 0; i < digits.size(); ++i)
        ASSERT_TRUE(element.set_key_char(key(slot), i + 1, static_cast<unsigned char>(digits[i])));
}

std::vector<unsigned char> bytes(const unsigned char* p, std::size_t n)
{
    return std::vector<unsigned char>(p, p + n);
}

// 64 hex digits fill a 256-bit key, and the first 32 fill a 128-bit one. Upper and lower case are
// mixed so that the lower-case read-back can be told from a plain echo of the typing.
const char* const DIGITS_64 = "0123456789ABCDEFfedcba9876543210a5a5a5a55a5a5a5a00112233445566ff";
}  // namespace

// ---- Key slots

TEST(PgmChainElementKeys, GeometryFollowsTheUserFamily)
{
    CHAIN_TEST_WORLD world;
    struct CASE
    {
        int family;
        bool hps;
        unsigned keys, iv_bits, key_bits;
    };
    // Family 61 appears twice because its geometry depends on the hps flag: 64-bit IV and 128-bit
    // key without it, 128 and 256 with it.
    const CASE cases[] = {
        {7, false, 2, 64, 256},  {53, false, 2, 64, 256}, {55, false, 2, 64, 256},  {8, false, 1, 128, 256},
        {44, false, 1, 128, 256}, {61, false, 1, 64, 128}, {61, true, 1, 128, 256}, {1, false, 2, 64, 128},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.family) + (c.hps ? " hps" : ""));
        PGM_CHAIN_ELEMENT element(world.add("TK" + std::to_string(c.family), c.family));
        // Set before init_key so that the slot is made, and its sizes are read, with the flag
        // already in place.
        element.set_hps_data_encryption(c.hps);
        ASSERT_TRUE(element.init_key(key(1)));
        EXPECT_EQ(element.get_n_keys(), c.keys);
        EXPECT_EQ(element.get_n_iv_bits(), c.iv_bits);
        EXPECT_EQ(element.get_n_key_bits(), c.key_bits);
        // The view is read as 64 bytes whatever the key size, so even a 16-byte key has zeros
        // behind it. Only the slot asked for is made: slot 0 still gives null.
        EXPECT_EQ(bytes(element.get_key(key(1)), 64), std::vector<unsigned char>(64, 0));
        EXPECT_EQ(element.get_key(key(0)), nullptr);
        EXPECT_TRUE(element.encrypt_bitstream());
    }
}

TEST(PgmChainElementKeys, DigitsAreStoredFromTheLastByteAndReadBackInBothOrders)
{
    CHAIN_TEST_WORLD world;
    PGM_CHAIN_ELEMENT element(world.add("TK7", 7));
    type_key(element, 0, DIGITS_64);
    const unsigned char* k = element.get_key(key(0));
    ASSERT_NE(k, nullptr);
    // Each pair of digits makes one byte, and pair n lands in byte 32 - n. Digits 1 and 2, "01",
    // give byte 31; digits 61 and 62, "66", give byte 1; the last pair, "ff", gives byte 0. Byte
    // 32 lies past the 256-bit key and stays zero.
    EXPECT_EQ(k[31], 0x01);
    EXPECT_EQ(k[30], 0x23);
    EXPECT_EQ(k[0], 0xFF);
    EXPECT_EQ(k[1], 0x66);
    EXPECT_EQ(k[32], 0x00);

    // Starts non-empty to show that a successful read replaces the text and does not append to it.
    std::string text = "previous";
    ASSERT_TRUE(element.get_key_string(key(0), text, true));
    std::string lower(DIGITS_64);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(text, lower);
    // With false the text starts from byte 0, so it begins "ff66" where the typed order begins
    // "0123". The two digits inside a pair keep their order; only the pairs are reversed.
    ASSERT_TRUE(element.get_key_string(key(0), text, false));
    std::string pairs_reversed;
    for (std::size_t i = lower.size(); i >= 2; i -= 2)
        pairs_reversed += lower.substr(i - 2, 2);
    EXPECT_EQ(text, pairs_reversed);

    // Confirmation slots are not read as text; an empty first/second slot leaves the text.
    EXPECT_FALSE(element.get_key_string(key(2), text, true));
    EXPECT_FALSE(element.get_key_string(key(4), text, true));
    text = "kept";
    EXPECT_TRUE(element.get_key_string(key(1), text, true));
    EXPECT_EQ(text, "kept");
}

TEST(PgmChainElementKeys, IndexesAndCharactersOutsideTheKeyChangeNothing)
{
    CHAIN_TEST_WORLD world;
    // A 128-bit key has 32 digits: 33 to 64 would address bytes before the view.
    PGM_CHAIN_ELEMENT element(world.add("TK1", 1));
    type_key(element, 0, std::string(DIGITS_64).substr(0, 32));
    const std::vector<unsigned char> before = bytes(element.get_key(key(0)), 64);
    // An index that is too high is ignored and still reports true, unlike a bad character, which
    // reports false. Index 33 is the first digit of pair 17, which would fall in byte 16 - 17 =
    // -1.
    for (unsigned index : {33u, 64u, 65u, 1000u})
    {
        SCOPED_TRACE(index);
        EXPECT_TRUE(element.set_key_char(key(0), index, 'f'));
    }
    EXPECT_FALSE(element.set_key_char(key(0), 1, 'g'));
    // Digit 2 holds 1, the low half of byte 15, so a refused character that cleared its digit
    // would show up in the comparison below.
    EXPECT_FALSE(element.set_key_char(key(0), 2, ' '));
    EXPECT_EQ(bytes(element.get_key(key(0)), 64), before);

    // Past 64 nothing is made either.
    EXPECT_TRUE(element.set_key_char(key(1), 65, '1'));
    EXPECT_EQ(element.get_key(key(1)), nullptr);

    // Misuse by the caller is fatal, where bad typing is merely refused: position 0 does not
    // exist, slots run from 0 to 3, and check_confirm_key does not accept confirmation slot 2.
    EXPECT_FATAL_INTERNAL_ERROR(element.set_key_char(key(0), 0, '1'), "index > 0", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(element.set_key_char(key(4), 1, '1'), "bad key type value", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(element.get_key(key(-1)), "bad key type value", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(element.check_confirm_key(key(2)), "bad key type value", "PGMIO");
}

TEST(PgmChainElementKeys, ConfirmationComparesAKeyWithItsSecondTyping)
{
    CHAIN_TEST_WORLD world;
    PGM_CHAIN_ELEMENT element(world.add("TK7", 7));
    type_key(element, 0, DIGITS_64);
    // Key 0 is checked against slot 2, which is still empty, so a key typed once does not count as
    // confirmed.
    EXPECT_FALSE(element.check_confirm_key(key(0)));
    type_key(element, 2, DIGITS_64);
    EXPECT_TRUE(element.check_confirm_key(key(0)));
    // Slots 1 and 3 are both empty here, and two empty slots are not a match.
    EXPECT_FALSE(element.check_confirm_key(key(1)));

    type_key(element, 1, DIGITS_64);
    std::string other(DIGITS_64);
    // Changes only the last digit, so byte 0 is 0xF7 in slot 3 against 0xFF in slot 1. One
    // differing half-byte is enough to fail the check.
    other[63] = '7';
    type_key(element, 3, other);
    EXPECT_FALSE(element.check_confirm_key(key(1)));
}

TEST(PgmChainElementKeys, WholeKeysAreLoadedForPartialReconfiguration)
{
    CHAIN_TEST_WORLD world;
    PGM_CHAIN_ELEMENT element(world.add("TK1", 1));
    // Leaves 0xFF in byte 15, which the loaded key must overwrite with given[15] = 16.
    type_key(element, 0, "ff");
    unsigned char given[32];
    for (int i = 0; i < 32; ++i)
        given[i] = static_cast<unsigned char>(i + 1);
    // The bytes are stored in the order given, byte 0 first, unlike typed digits, which fill from
    // the last byte. The caller offers 32 bytes, but a 128-bit key takes only the first 16.
    element.set_key_for_pr(given, key(0));
    // The slot is made afresh: 16 bytes for a 128-bit key, the rest zero.
    std::vector<unsigned char> expected(given, given + 16);
    expected.resize(64, 0);
    EXPECT_EQ(bytes(element.get_key(key(0)), 64), expected);
    EXPECT_FATAL_INTERNAL_ERROR(element.set_key_for_pr(nullptr, key(0)), "key != NULL", "PGMIO");
}

TEST(PgmChainElementKeys, ViewsAreProtectedAndReleasedWithTheSlotOrTheElement)
{
    CHAIN_TEST_WORLD world;
    // Mappings are counted against this starting value, so others that are already live do not
    // matter.
    const std::size_t live = winreg_test_live_mappings();
    {
        PGM_CHAIN_ELEMENT element(world.add("TK7", 7));
        for (int slot = 0; slot < 4; ++slot)
            type_key(element, slot, "12");
        EXPECT_EQ(winreg_test_live_mappings(), live + 4);
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_TRUE(winreg_test_view_is_protected(element.get_key(key(slot))));
        // A slot made again releases its old view first.
        ASSERT_TRUE(element.init_key(key(0)));
        EXPECT_EQ(winreg_test_live_mappings(), live + 4);
        element.delete_key(key(0));
        // Deleting an empty slot is harmless: the count below drops by one, not two.
        element.delete_key(key(0));
        EXPECT_EQ(element.get_key(key(0)), nullptr);
        EXPECT_EQ(winreg_test_live_mappings(), live + 3);
    }
    // The element's lifetime ended with the block, and its destructor gave back the three views
    // that were left.
    EXPECT_EQ(winreg_test_live_mappings(), live);
}

// ---- IV

namespace
{
// scripted_words receives nothing but its two output words, so the script and its position have to
// live outside it.
std::vector<std::pair<std::uint32_t, std::uint32_t>> g_draws;
std::size_t g_next_draw = 0;

void scripted_words(std::uint32_t& low, std::uint32_t& high)
{
    // The index is held at the last entry while g_next_draw keeps counting, so tests can read it
    // as the number of draws made. The list must not be empty, or at() throws.
    const auto& d = g_draws.at(std::min(g_next_draw, g_draws.size() - 1));
    ++g_next_draw;
    low = d.first;
    high = d.second;
}

// The random source draws the given words in turn (the last one again) while it lives.
struct SCRIPTED_RANDOM
{
    // Fills the script and resets the position before registering the function, so the first draw
    // already sees them. The source that was replaced is kept and put back by the destructor. A
    // second object made while one is alive would overwrite its draws.
    explicit SCRIPTED_RANDOM(std::vector<std::pair<std::uint32_t, std::uint32_t>> draws)
    {
        g_draws = std::move(draws);
        g_next_draw = 0;
        m_replaced = pgmio_register_iv_random_source(scripted_words);
    }
    ~SCRIPTED_RANDOM() { pgmio_register_iv_random_source(m_replaced); }
    PGMIO_IV_RANDOM_SOURCE m_replaced;
};

// A device of a 128-bit IV family whose constant set carries a parallel frame size of 0x120.
const ZUR_UROICE* wide_iv_device(CHAIN_TEST_WORLD& world)
{
    const ZUR_UROICE* device = world.add("TK8", 8);
    PGMIO_PCF_FILE_INFO* pcf = world.give(device, 64);
    const PGMIO_F2P_CONSTANTS constants(64, 1, 0x120, "ZPDS16", 4, 256, 32);
    pcf->set_f2p_constants(&constants);
    return device;
}
}  // namespace

TEST(PgmChainElementIv, WithoutAKeyTheIvStaysZero)
{
    CHAIN_TEST_WORLD world;
    PGM_CHAIN_ELEMENT element(wide_iv_device(world));
    ASSERT_TRUE(element.init_key(key(2)));  // a confirmation slot is not a key
    element.initialize_iv();
    // All 16 bytes are checked, because the frame size word must stay out as well when there is no
    // key.
    EXPECT_EQ(bytes(element.get_iv(), 16), std::vector<unsigned char>(16, 0));
}

TEST(PgmChainElementIv, RandomWordsAreBitReversedForA128BitIvWithTheFrameSizeWord)
{
    CHAIN_TEST_WORLD world;
    PGM_CHAIN_ELEMENT element(wide_iv_device(world));
    // One digit is enough to make the slot, and initialize_iv needs a key slot before it draws.
    type_key(element, 0, "1");
    {
        // The first draw is all zero and is drawn again.
        SCRIPTED_RANDOM random({{0, 0}, {0x00000001, 0x80000000}});
        element.initialize_iv();
        EXPECT_EQ(g_next_draw, 2u);
    }
    // These words form 0x8000000000000001, which reads the same with its bits reversed, so this
    // case fixes the byte order and the frame size word. The next draw is the one that shows the
    // reversal.
    EXPECT_EQ(bytes(element.get_iv(), 16),
              (std::vector<unsigned char>{0x01, 0, 0, 0, 0, 0, 0, 0x80, 0x28, 0x01, 0, 0, 0, 0, 0, 0}));
    {
        SCRIPTED_RANDOM random({{0x12345678, 0x9ABCDEF0}});
        element.initialize_iv();
    }
    // 0x9ABCDEF012345678 reversed is 0x1E6A2C480F7B3D59.
    EXPECT_EQ(bytes(element.get_iv(), 8), (std::vector<unsigned char>{0x59, 0x3D, 0x7B, 0x0F, 0x48, 0x2C, 0x6A, 0x1E}));

    // The system's own source: two IVs differ, neither degenerate.
    element.initialize_iv();
    // The scripted source went away with the block above, so the remaining calls use the restored
    // one.
    const std::vector<unsigned char> first = bytes(element.get_iv(), 16);
    element.initialize_iv();
    EXPECT_NE(bytes(element.get_iv(), 16), first);
}

TEST(PgmChainElementIv, RegressionModeUsesTheFixedWordsUnreversed)
{
    CHAIN_TEST_WORLD world;
    PGM_CHAIN_ELEMENT element(wide_iv_device(world));
    type_key(element, 0, "1");
    cfg_set_on("PGMIO_REGTEST");
    // Each setting supplies 16 bits of the IV, lowest part first: 0x1234 becomes bytes 0x34, 0x12
    // and 0x5678 becomes 0x78, 0x56. The two HDW settings are not set yet and come out as 0xFFFF
    // each.
    cfg_set_value("PGMIO_FIXED_LDWLW_ICV", "0x1234");
    cfg_set_value("PGMIO_FIXED_LDWHW_ICV", "0x5678");
    element.initialize_iv();
    EXPECT_EQ(bytes(element.get_iv(), 16), (std::vector<unsigned char>{0x34, 0x12, 0x78, 0x56, 0xFF, 0xFF, 0xFF, 0xFF,
                                                                       0x28, 0x01, 0, 0, 0, 0, 0, 0}));

    // Fixed words that give an all-zero IV are refused: the IV stays zero, an error is posted.
    cfg_set_value("PGMIO_FIXED_LDWLW_ICV", "0");
    cfg_set_value("PGMIO_FIXED_LDWHW_ICV", "0");
    cfg_set_value("PGMIO_FIXED_HDWLW_ICV", "0");
    cfg_set_value("PGMIO_FIXED_HDWHW_ICV", "0");
    msg_test_clear_messages();
    element.initialize_iv();
    // The IV was non-zero before this call, so a refusal clears the old value and the frame size
    // word instead of keeping them.
    EXPECT_EQ(bytes(element.get_iv(), 16), std::vector<unsigned char>(16, 0));
    EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 1u);

    // All four at -1: the random source again.
    for (const char* name : {"PGMIO_FIXED_LDWLW_ICV", "PGMIO_FIXED_LDWHW_ICV", "PGMIO_FIXED_HDWLW_ICV",
                             "PGMIO_FIXED_HDWHW_ICV"})
        cfg_set_value(name, "-1");
    // Low word 1 sets bit 0, which reversal moves to bit 63, the top bit of byte 7. Random words
    // are thus still reversed while regression mode is on.
    SCRIPTED_RANDOM random({{1, 0}});
    element.initialize_iv();
    EXPECT_EQ(element.get_iv()[7], 0x80);
}

TEST(PgmChainElementIv, SollanMixesItsOptionBitsIntoTheLowWord)
{
    CHAIN_TEST_WORLD world;
    const ZUR_UROICE* device = world.add("TK53", 53);
    // The last argument of each option is its bit position in the option register. The entry at
    // position 4 is three bits wide and covers bits 4 to 6.
    world.give(device, 64, 0, true,
               {new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(47), 0, 1, false, 0xFF, 0),
                new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(62), 0, 1, false, 0xFF, 1),
                new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(66), 0, 3, false, 0xFF, 4),
                new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(81), 0, 1, false, 0xFF, 2),
                new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(95), 0, 1, false, 0xFF, 3),
                new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(54), 0, 1, false, 0xFF, 200)});
    PGM_CHAIN_ELEMENT element(device);
    auto* image = new PGMIO_BITFIELD("t", 64);
    // Must come before set_compress_bitstream, which is a fatal error on an element without an
    // image. The raw pointer is kept to write the option register afterwards, and that has to
    // happen before initialize_iv reads it.
    element.set_bitfield(image);
    element.set_compress_bitstream(false);
    // Option register: bit 1 (error detection), bits 4 and 6 (divisor bits 0 and 2), bit 2.
    image->get_option_reg_base_address()[0] = 0x56;
    type_key(element, 0, "1");
    // The 64 random bits are shifted left by 17, which frees the low 17 bits for option bits. The
    // low word has only bits 15 and 16 set, so both move out of L and come back as the 3 in H, and
    // L shows the mixed-in bits alone.
    SCRIPTED_RANDOM random({{0x00018000, 0x00000001}});
    element.initialize_iv();
    // L = (0x00018000 << 17) | 0x4 | 0x800 | 0x8 | 0x20 | 0x1 = 0x82D (bit 200 lies past the
    // register and counts as clear); H = (1 << 17) | (0x00018000 >> 15) = 0x20003.
    EXPECT_EQ(bytes(element.get_iv(), 8), (std::vector<unsigned char>{0x2D, 0x08, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00}));
    EXPECT_TRUE(element.get_iv()[0] & 0x04);
}

TEST(PgmChainElementIv, SwizzledAndImportedIvsAreCopies)
{
    CHAIN_TEST_WORLD world;
    PGM_CHAIN_ELEMENT element(world.add("TK1", 1));
    ASSERT_TRUE(element.init_key(key(0)));
    unsigned char swizzled[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    element.set_swizzled_iv(swizzled);
    // Changing the caller's array after the call would show through if the element had kept the
    // pointer.
    swizzled[0] = 9;
    EXPECT_EQ(bytes(element.get_swizzled_iv(), 8), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8}));

    EXPECT_FALSE(element.import_iv());
    element.set_bitfield(new PGMIO_BITFIELD("t", 64));
    // The image takes IVs of its own IV size (128 bits here).
    unsigned char init[16] = {0xA0, 0xA1};
    unsigned char imported_swizzled[16] = {9};
    // Import needs both the initial and the swizzled IV. Passing null leaves that half as it was,
    // so the two calls together complete the set, and the 0xA1 from this call is still there after
    // the second.
    element.set_imported_iv_data(init, nullptr, 128);
    EXPECT_FALSE(element.import_iv());
    element.set_imported_iv_data(nullptr, imported_swizzled, 0);
    imported_swizzled[0] = 7;
    EXPECT_TRUE(element.import_iv());
    EXPECT_EQ(element.get_imported_init_iv()[1], 0xA1);
    EXPECT_EQ(element.get_imported_swizzled_iv()[0], 9);
    EXPECT_EQ(element.get_bitfield()->get_n_iv_bits(), 128u);

    element.set_decrypt_pr_bitstream(true);
    element.set_decompress_pr_bitstream(true);
    EXPECT_TRUE(element.decrypt_pr_bitstream());
    EXPECT_TRUE(element.decompress_pr_bitstream());
    PGM_CHAIN_ELEMENT bare;
    EXPECT_FALSE(bare.compress_bitstream());
    EXPECT_FATAL_INTERNAL_ERROR(bare.set_compress_bitstream(true), "m_bitfield != 0", "PGMIO");
}

// ---- EKP key words

namespace
{
// An on-chip-flash device (die 5) whose key block is `size` bits, its own POF with words
// 0x11111111 * (w + 1) (w = word index), and EKP files of the same die, another die and another
// family, each carrying key words 0xE0 + w in its key-programming buffer.
struct EKP_FIXTURE
{
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_READER reader;
    CHAIN_TEST_F2P f2p;
    const ZUR_UROICE* quill = nullptr;
    static constexpr unsigned WORDS = 32;

    static PGMIO_BITFIELD* own_image()
    {
        auto* image = new PGMIO_BITFIELD("t", WORDS * 32);
        // memset repeats one byte, so the multiplier wraps after 15 to keep the value between 0x11
        // and 0xFF. Word 15 is 0x11111111 again, and word 20 is 0x66666666.
        for (unsigned w = 0; w < WORDS; ++w)
            std::memset(image->get_base_address() + 4 * w, static_cast<int>(0x11 * ((w % 15) + 1)), 4);
        return image;
    }
    static PGMIO_BITFIELD* ekp_image()
    {
        auto* image = new PGMIO_BITFIELD("t", 64);
        // The key words go into this separate 128-byte buffer, 32 words of 4 bytes, and not into
        // the image data. Their values differ from the element's own at every word index, so a
        // copied word can be told from one left alone.
        auto* data = new unsigned char[128];
        for (unsigned w = 0; w < 32; ++w)
            std::memset(data + 4 * w, static_cast<int>(0xE0 + (w % 16)), 4);
        image->set_qx_ekp_icb_data(data);
        return image;
    }
    const ZUR_UROICE* device(const std::string& name, int family, int die, std::uint32_t size)
    {
        CHAIN_TEST_DEVICE described;
        described.name = name;
        described.user_family = family;
        described.die = die;
        described.pcf = "NONE";  // no constant tree is built for it
        const ZUR_UROICE* d = world.add(described);
        world.give(d, 64);
        world.give(d, pgmio_test_make_internal_flash_device({{8, 32, 0}, {8, size, 0x10}}));
        return d;
    }
    explicit EKP_FIXTURE(std::uint32_t size)
    {
        // The factory's integrity check of the element's own POF is accepted.
        cfg_set_on("PGM_INI_BOOLEAN_3");
        quill = device("TK9Q", 61, 5, size);
        reader.script("/ekp/own.pof", {own_image, quill, "TK9Q", false, ""});
        reader.script("/ekp/keys.ekp", {ekp_image, quill, "TK9Q", false, ""});
        // This file differs from the accepted one in its die, 6 instead of 5, and the next one in
        // its family, 7 instead of 61, so each refusal has its own cause.
        reader.script("/ekp/die.ekp", {ekp_image, device("TK9R", 61, 6, size), "TK9R", false, ""});
        reader.script("/ekp/family.ekp", {ekp_image, device("TK7E", 7, 5, size), "TK7E", false, ""});
    }
    void load(PGM_CHAIN_ELEMENT& element)
    {
        // The path goes in first because create_chain_element is not given one and reads the file
        // the element names.
        element.set_path(FIO_PATH("/ekp/own.pof"));
        ASSERT_TRUE(PGM_CHAIN_ELEMENT::create_chain_element(&element, false, nullptr, false, PGMIO_CONFIG_SCHEME(0),
                                                            false, false));
    }
};

// Reads from the element's current image on each call, so it shows the words as they are after the
// latest set_ekp_path.
std::uint32_t word(const PGM_CHAIN_ELEMENT& element, unsigned w)
{
    return pgmio_le32(element.get_bitfield()->get_base_address() + 4 * w);
}
}  // namespace

TEST(PgmChainElementEkp, KeyWordsAreTakenFromAFileOfTheSameDie)
{
    struct CASE
    {
        std::uint32_t size;
        std::vector<unsigned> words;
    };
    // With n = size / 32 words per block, the key words are 0, 1, n, n + 1 and 5n. For 64 bits n
    // is 2, giving 0, 1, 2, 3 and 10; for 128 bits n is 4, giving 0, 1, 4, 5 and 20.
    for (const CASE& c : {CASE{64, {0, 1, 2, 3, 10}}, CASE{128, {0, 1, 4, 5, 20}}})
    {
        SCOPED_TRACE(c.size);
        EKP_FIXTURE fixture(c.size);
        PGM_CHAIN_ELEMENT element;
        fixture.load(element);
        std::vector<std::uint32_t> before;
        for (unsigned w = 0; w < EKP_FIXTURE::WORDS; ++w)
            before.push_back(word(element, w));
        ASSERT_TRUE(element.set_ekp_path(FIO_PATH("/ekp/keys.ekp")));
        EXPECT_EQ(element.get_ekp_path().fullpath(), "/ekp/keys.ekp");
        for (unsigned w = 0; w < EKP_FIXTURE::WORDS; ++w)
        {
            SCOPED_TRACE(w);
            const bool key_word = std::find(c.words.begin(), c.words.end(), w) != c.words.end();
            // Word 10 becomes 0xEAEAEAEA and word 20 becomes 0xE4E4E4E4. Words outside the list
            // must keep their earlier value.
            EXPECT_EQ(word(element, w), key_word ? 0x01010101u * (0xE0 + (w % 16)) : before[w]);
        }

        // Another die or family, or an unreadable file: the element's own words come back.
        for (const char* path : {"/ekp/die.ekp", "/ekp/family.ekp", "/ekp/missing.ekp"})
        {
            SCOPED_TRACE(path);
            // The good file is loaded again in each round, so that every refusal starts from a
            // keyed image. Otherwise the own words would already be back after the first path and
            // the later ones would prove nothing.
            ASSERT_TRUE(element.set_ekp_path(FIO_PATH("/ekp/keys.ekp")));
            EXPECT_FALSE(element.set_ekp_path(FIO_PATH(path)));
            for (unsigned w = 0; w < EKP_FIXTURE::WORDS; ++w)
                EXPECT_EQ(word(element, w), before[w]);
            EXPECT_EQ(element.get_ekp_path().fullpath(), "");
        }
    }
}

TEST(PgmChainElementEkp, AFailedRestoreLeavesTheImageAndReportsTheReader)
{
    EKP_FIXTURE fixture(64);
    PGM_CHAIN_ELEMENT element;
    fixture.load(element);
    ASSERT_TRUE(element.set_ekp_path(FIO_PATH("/ekp/keys.ekp")));
    // Copied while the EKP words are in place, because that is the state a failed restore has to
    // leave.
    const std::vector<unsigned char> keyed(element.get_bitfield()->get_base_address(),
                                           element.get_bitfield()->get_base_address() + 4 * EKP_FIXTURE::WORDS);
    // The element's own file is gone.
    element.set_path(FIO_PATH("/ekp/gone.pof"));
    msg_test_clear_messages();
    EXPECT_FALSE(element.set_ekp_path(FIO_PATH("/ekp/die.ekp")));
    EXPECT_EQ(std::vector<unsigned char>(element.get_bitfield()->get_base_address(),
                                         element.get_bitfield()->get_base_address() + 4 * EKP_FIXTURE::WORDS),
              keyed);
    // The failure surfaces once, as the reader's missing-file message, and not as an internal
    // error.
    EXPECT_EQ(chain_test_count("EPGMIO_PARTIAL_MISSING_FILE"), 1u);
    EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
}

TEST(PgmChainElementEkp, OnlyOnChipFlashImagesHoldingTheWordsTakeThem)
{
    EKP_FIXTURE fixture(128);
    // Another family's element, and an element without an image.
    PGM_CHAIN_ELEMENT other(fixture.world.add("TK1", 1));
    other.set_path(FIO_PATH("/x/a.pof"));
    // 1024 bits are 32 words, long enough for every key word, so the refusal comes from the family
    // and not from the length.
    other.set_bitfield(new PGMIO_BITFIELD("t", 1024));
    EXPECT_FALSE(other.set_ekp_path(FIO_PATH("/ekp/keys.ekp")));
    EXPECT_EQ(other.get_bitfield()->get_base_address()[0], 0);
    PGM_CHAIN_ELEMENT bare(fixture.quill);
    bare.set_path(FIO_PATH("/ekp/own.pof"));
    EXPECT_FALSE(bare.set_ekp_path(FIO_PATH("/ekp/keys.ekp")));
    // An image too short for word 20.
    PGM_CHAIN_ELEMENT short_image(fixture.quill);
    short_image.set_path(FIO_PATH("/ekp/own.pof"));
    // With 128-bit blocks the highest key word is 20, and 20 * 32 bits hold only words 0 to 19.
    short_image.set_bitfield(new PGMIO_BITFIELD("t", 20 * 32));
    EXPECT_FALSE(short_image.set_ekp_path(FIO_PATH("/ekp/keys.ekp")));
    // All three refusals happen before any file is opened. fixture.load is not used in this test,
    // since its read would be recorded here.
    EXPECT_TRUE(fixture.reader.reads().empty());
    // A missing device is a caller's error and fatal, while a missing or short image only returns
    // false.
    EXPECT_FATAL_INTERNAL_ERROR(PGM_CHAIN_ELEMENT().set_ekp_path(FIO_PATH()), "m_device != NULL", "PGMIO");
}
