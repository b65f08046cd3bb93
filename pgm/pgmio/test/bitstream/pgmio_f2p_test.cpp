// The bitstream converter: family geometry, start words, the engineering-sample and device-ID
// rules, the flip list and its use, the frame-generator flow, the logical page and the members
// not offered yet.
#include "pgmio_f2p.h"

#include "cfg_test.h"
#include "gen_test.h"
#include "msg_test.h"
#include "newholme_test.h"
#include "npcf.h"
#include "pgmio_bit_vector.h"
#include "pgmio_f2p_internal.h"
#include "pgmio_f2p_test_world.h"

#include <gtest/gtest.h>

#include <list>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__ itself, while Clang answers through __has_feature, so both
// routes lead to the same switch for allocated_bytes() below.
#define PGMIO_TEST_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The __has_feature call sits in its own nested #if because a preprocessor without that operator
// would fail to parse it if it shared a condition with the defined() test.
#define PGMIO_TEST_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifdef PGMIO_TEST_SANITIZER_ALLOCATOR
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC's sanitizer runtime keeps the count too but installs no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif
#endif

namespace
{
// Expected geometry of one family. The table fills it by position, so a field that is added or
// moved here has to be added or moved at the same place in the rows, or the later numbers silently
// land in the wrong members.
struct GEOMETRY_ROW
{
    const char* label;
    int family;
    std::uint32_t width;
    std::uint32_t header, preamble_bits, preamble, option_reg, device_id_bits, pof_id_bits, user_code, postamble;
    std::uint32_t serial_start, parallel_start, serial_crc, parallel_crc, filler, edcrc, edcrc_words;
    // The columns hang together. For DORLIN the header 256, preamble 8, option register 72 and
    // frame data 4440 add up to 4776, the bit limit that SwitchesFeedTheConverter uses for the
    // same family. In the rows with 24 phantom bits, option_reg plus frame_data stays 4512, so a
    // longer option register shortens the frame data by the same amount.
    std::uint32_t rscnt26_row, rscnt26_col, phantom, frame_padding, frame_data, option_filler;
};

// Builds one converter per row and compares its getters with the table. Families that share a
// group are covered by one representative, and the width is part of the row because it scales
// results: the start bits are 8 at width 8 and 32 at width 32.
TEST(PgmioF2pGeometry, EachFamilyGroupGetsItsRow)
{
    const GEOMETRY_ROW rows[] = {
        // label, fam, W, hdr, pre, preamble, opt, id, pof, uc, post, s, p, crc s, crc p, fill, E, Ew, row, col, Ph,
        // Pad, data, option filler
        {"legacy straight", 26, 8, 16, 8, 98, 8, 5, 11, 8, 16, 1, 0, 8, 0, 0, 0, 0, 0, 0, 0, 16, 24, 8},
        {"legacy reversed", 5, 8, 16, 8, 98, 9, 8, 7, 32, 16, 1, 1, 8, 8, 0, 0, 0, 0, 0, 0, 16, 0, 0},
        {"PLOV6K", 29, 8, 16, 8, 98, 8, 4, 4, 0, 16, 1, 0, 8, 0, 0, 0, 0, 0, 0, 0, 16, 40, 24},
        {"DORLIN", 60, 8, 256, 8, 98, 72, 8, 8, 32, 296, 8, 8, 16, 16, 0, 0, 0, 0, 0, 24, 48, 4440, 240},
        {"WICKENDER", 6, 8, 256, 8, 98, 160, 8, 8, 32, 296, 8, 8, 16, 16, 0, 0, 0, 0, 0, 24, 48, 4352, 152},
        {"GORSE", 55, 8, 256, 8, 106, 200, 8, 8, 32, 2096, 8, 8, 16, 16, 0, 16, 2, 41, 10, 40, 64, 4328, 112},
        {"ZENNOCKII", 16, 8, 256, 8, 98, 16, 8, 8, 32, 288, 8, 8, 16, 16, 0, 0, 0, 0, 0, 24, 48, 4496, 296},
        {"HULM", 14, 8, 256, 8, 106, 160, 8, 8, 32, 472, 8, 8, 16, 16, 0, 0, 0, 0, 0, 24, 48, 4352, 152},
        {"SOLLAN", 53, 8, 256, 8, 106, 240, 8, 8, 32, 472, 8, 8, 16, 16, 0, 0, 0, 0, 0, 24, 48, 4272, 72},
        {"ZENNOCKV at 8", 18, 8, 256, 8, 0x6A6A6A6A, 440, 8, 8, 32, 0, 8, 8, 16, 16, 16, 32, 4, 43, 42, 56, 96, 5720,
         72},
        {"JEBROVGZ at 8", 9, 8, 256, 8, 0x6A6A6A6A, 440, 8, 8, 32, 0, 8, 8, 16, 16, 16, 32, 4, 41, 2, 56, 96, 5720,
         72},
        // postamble 32 x (19 + 2 + 1 + 3) from the options 117, 118 and 150
        {"JEBROV at 32", 8, 32, 1024, 32, 0x6A6A6A6A, 440, 8, 8, 32, 800, 32, 32, 16, 16, 16, 32, 1, 43, 42, 64, 128,
         1800, 1764},
    };
    for (const GEOMETRY_ROW& row : rows)
    {
        SCOPED_TRACE(row.label);
        // World and message capture are made anew for each row, so the check for zero internal
        // errors further down speaks for this family alone.
        F2P_TEST_WORLD world;
        MSG_TEST_CAPTURE capture;
        const PGMIO_F2P f2p(world.add_family(row.family, row.width), "part");
        EXPECT_EQ(f2p.get_cb_data_width(), row.width);
        EXPECT_EQ(f2p.get_num_header_bits(), row.header);
        EXPECT_EQ(f2p.get_num_option_preamble_bits(), row.preamble_bits);
        EXPECT_EQ(f2p.get_option_preamble(), row.preamble);
        EXPECT_EQ(f2p.get_num_option_reg_bits(), row.option_reg);
        EXPECT_EQ(f2p.get_num_device_id_bits(), row.device_id_bits);
        EXPECT_EQ(f2p.get_num_pof_id_bits(), row.pof_id_bits);
        EXPECT_EQ(f2p.get_num_jtag_user_code_bits(), row.user_code);
        EXPECT_EQ(f2p.get_num_device_postamble_bits(), row.postamble);
        EXPECT_EQ(f2p.get_num_serial_start_bits(), row.serial_start);
        EXPECT_EQ(f2p.get_num_parallel_start_bits(), row.parallel_start);
        EXPECT_EQ(f2p.get_num_serial_crc_bits(), row.serial_crc);
        EXPECT_EQ(f2p.get_num_parallel_crc_bits(), row.parallel_crc);
        EXPECT_EQ(f2p.get_n_random_frame_filler_bits(), row.filler);
        EXPECT_EQ(f2p.get_num_edcrc_bits(), row.edcrc);
        EXPECT_EQ(f2p.get_num_edcrc_words(), row.edcrc_words);
        EXPECT_EQ(f2p.get_rscnt26_row_offset(), row.rscnt26_row);
        EXPECT_EQ(f2p.get_rscnt26_col_offset(), row.rscnt26_col);
        EXPECT_EQ(f2p.get_num_phantom_bits(), row.phantom);
        EXPECT_EQ(f2p.get_frame_padding_bits(), row.frame_padding);
        EXPECT_EQ(f2p.get_num_frame_data_bits(), row.frame_data);
        EXPECT_EQ(f2p.get_num_option_frame_filler_bits(), row.option_filler);
        EXPECT_EQ(f2p.get_device_id(), 0x12345678u);
        EXPECT_EQ(f2p.single_crc(0, 1), 0xC0C1);  // the CRC table is built
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
        // The access object must report the same geometry as the converter it was built from, so
        // two of its getters are compared with the same row.
        const PGMIO_F2P_DATA_ACCESS access(f2p);
        EXPECT_EQ(access.get_num_header_bits(), row.header);
        EXPECT_EQ(access.get_frame_padding_bits(), row.frame_padding);
    }
}

// The header values are read by index 0 to 5. A family without this header answers 0 for those
// indexes instead of raising an error.
TEST(PgmioF2pGeometry, CbiHeaderOnlyForTheCbiFamilies)
{
    F2P_TEST_WORLD world;
    const PGMIO_F2P cbi(world.add_family(56), "p");
    const std::uint32_t expected[6] = {8, 106, 64, 8, 0, 128};
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(cbi.get_cbi_header_value(i), expected[i]) << i;
    const PGMIO_F2P other(world.add_family(60), "p");
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(other.get_cbi_header_value(i), 0u) << i;
}

// An unknown family is reported as an internal error, but construction still completes. The object
// that results must read as zero throughout, including the device ID that the world's device
// otherwise supplies.
TEST(PgmioF2pGeometry, UnsupportedFamilyReportsAndLeavesEverythingZero)
{
    F2P_TEST_WORLD world;
    MSG_TEST_CAPTURE capture;
    const PGMIO_F2P f2p(world.add_family(34), "p");
    // This has to be an ASSERT: the next line calls front() on the messages, which is undefined
    // when none was posted.
    ASSERT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 1u);
    EXPECT_EQ(msg_test_get_messages().front().text, "Unsupported family");
    EXPECT_EQ(f2p.get_cb_data_width(), 0u);
    EXPECT_EQ(f2p.get_frame_bits(), 0u);
    EXPECT_EQ(f2p.get_num_header_bits(), 0u);
    EXPECT_EQ(f2p.get_frame_padding_bits(), 0u);
    EXPECT_EQ(f2p.get_device_id(), 0u);
    EXPECT_EQ(f2p.single_crc(0, 1), 0u);  // no CRC table
}

// Unlike an unsupported family, contradictory device data stops construction. Each geometry case
// starts from a family's good set and spoils one value, so that the check named in the expected
// text is the one that fires.
TEST(PgmioF2pGeometry, InconsistentDeviceDataIsFatal)
{
    F2P_TEST_WORLD world;
    PGMIO_TEST_F2P_SET bad_phantom = pgmio_test_family_f2p_geometry(60);
    bad_phantom.pad = 4;
    const ZUR_UROICE* phantom = world.add(F2P_TEST_DEVICE{}, pgmio_test_make_f2p_set(bad_phantom));
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P(phantom, "p"),
                                "m_n_phantom_bits == ((m_parallel_frame_size * m_cb_data_width) - m_frame_bits)",
                                "PGMIO");
    // Family 55 has EDCRC bits (16 in the geometry table), so its phantom check adds
    // m_n_edcrc_bits, and the failing expression has a different text from the one for family 60.
    PGMIO_TEST_F2P_SET bad_edcrc = pgmio_test_family_f2p_geometry(55);
    bad_edcrc.pad = 3;
    F2P_TEST_DEVICE gorse;
    gorse.family = 55;
    const ZUR_UROICE* edcrc = world.add(gorse, pgmio_test_make_f2p_set(bad_edcrc));
    EXPECT_FATAL_INTERNAL_ERROR(
        PGMIO_F2P(edcrc, "p"),
        "m_n_phantom_bits == ((m_parallel_frame_size * m_cb_data_width) - m_frame_bits + m_n_edcrc_bits)", "PGMIO");
    // Family 26 is a width 8 family in the table; 16 is a width the converter refuses for it.
    PGMIO_TEST_F2P_SET odd_width = pgmio_test_family_f2p_geometry(26);
    odd_width.width = 16;
    F2P_TEST_DEVICE legacy;
    legacy.family = 26;
    const ZUR_UROICE* width16 = world.add(legacy, pgmio_test_make_f2p_set(odd_width));
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P(width16, "p"), "Illegal control block data width", "PGMIO");
    const ZUR_UROICE* no_set = world.add(F2P_TEST_DEVICE{}, nullptr);
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P(no_set, "p"), "device->get_pcf_info() != NULL", "PGMIO");
}

// The start word depends on the frame's position. Frame 0 and frame 69, the first and last of 70,
// have words of their own, frame 5 stands for those between, and 0xFFFFFFFF is a special frame
// number with its own word.
TEST(PgmioF2pGeometry, StartWordsOfThe28nmFamiliesAndOthers)
{
    F2P_TEST_WORLD world;
    const PGMIO_F2P f2p(world.add_family(18), "p");  // 70 frames
    // For real frames the alternate word is the plain word XOR 223425: frame 0 gives 81540 ^
    // 223425 = 153157, frame 69 gives 40770 ^ 223425 = 259971, and frame 5 gives 0 ^ 223425 =
    // 223425. The special number 0xFFFFFFFF yields 116010 in both modes.
    struct
    {
        std::uint32_t frame;
        bool alternate;
        std::uint32_t word;
    } const cases[] = {{0, false, 81540},       {69, false, 40770},      {5, false, 0},
                       {0xFFFFFFFF, false, 116010}, {0xFFFFFFFF, true, 116010}, {0, true, 153157},
                       {69, true, 259971},      {5, true, 223425}};
    for (const auto& c : cases)
        EXPECT_EQ(f2p.get_frame_start_word(c.frame, c.alternate), c.word) << c.frame << " " << c.alternate;
    EXPECT_EQ(f2p.get_frame_start_pad_words(false), 6u);
    EXPECT_EQ(f2p.get_frame_start_pad_words(true), 4u);

    // For family 55 the position makes no difference: the first, last and a middle frame give the
    // same alternate word, and the plain word is 0 with no pad words.
    const PGMIO_F2P other(world.add_family(55), "p");
    EXPECT_EQ(other.get_frame_start_word(0, false), 0u);
    EXPECT_EQ(other.get_frame_start_word(0, true), 255u);
    EXPECT_EQ(other.get_frame_start_word(69, true), 255u);
    EXPECT_EQ(other.get_frame_start_word(3, true), 255u);
    EXPECT_EQ(other.get_frame_start_pad_words(false), 0u);
}

// Copy construction and assignment must both duplicate the buffers behind the per-index getters. A
// shallow copy would leave these objects pointing at memory that the original frees.
TEST(PgmioF2pGeometry, CopiesOwnTheirBuffers)
{
    F2P_TEST_WORLD world;
    auto original = std::make_unique<PGMIO_F2P>(world.add_family(60), "p");
    PGMIO_F2P copy(*original);
    // The target starts as a family 26 converter with a 16-bit header, so the assignment has to
    // replace existing state as well as fill it; the header reads 256 afterwards.
    PGMIO_F2P assigned(world.add_family(26), "q");
    assigned = *original;
    // The original is destroyed before the copies are read, so a shared buffer would be read after
    // its release and a sanitizer build would report it.
    original.reset();
    EXPECT_EQ(copy.get_parallel_padding_bits(7), 3u);
    EXPECT_EQ(copy.get_dorlin_cff_bits(7), 17u);
    EXPECT_EQ(assigned.get_parallel_padding_bits(0), 3u);
    EXPECT_EQ(assigned.get_num_header_bits(), 256u);
}

// ---- Engineering-sample and device-ID rules

TEST(PgmioF2pRules, DlnEngineeringSampleFormAndItsForcing)
{
    // A forced name counts only if it is itself a recognised part name, compared without regard to
    // case. The message appears only when forcing changes the form: LGES forced to LGES stays
    // silent, "something else" is ignored, and an unknown part counts as non-ES, so forcing ES on
    // it does post.
    struct
    {
        const char* part;
        const char* forced;
        bool es;
        const char* message;  // the form named in the message, or null for none
    } const cases[] = {
        {"TK1WD9H35I3LGES", nullptr, true, nullptr},
        {"TK1WD9H35I3SG", nullptr, false, nullptr},
        {"TK1WD9H35I3LGES", "TK1WD9H35I3SG", false, "NON-ES"},
        {"TK1WD9H35I3SG", "tk1wd9h35i3lges", true, "ES"},
        {"TK1WD9H35I3LGES", "TK1WD9H35I3LGES", true, nullptr},
        {"TK1WD9H35I3SG", "tk1wd9h35i3sg", false, nullptr},
        {"TK1WD9H35I3SG", "something else", false, nullptr},
        {"no such part", "TK1WD9H35I3LGES", true, "ES"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.part) + " / " + (c.forced ? c.forced : "-"));
        // Overrides outlive the loop body, so without this a row with no forced name would inherit
        // the one set by the row before.
        cfg_test_clear_overrides();
        if (c.forced != nullptr)
            cfg_set_value("pgm_force_bitstream", c.forced);
        F2P_TEST_WORLD world;
        MSG_TEST_CAPTURE capture;
        const PGMIO_F2P f2p(world.add_family(60, 8, 676), c.part);
        EXPECT_EQ(f2p.is_es_bitstream(), c.es);
        const auto posted = f2p_test_messages("IPGMIO_FORCING_GEN_BITSTREAM");
        if (c.message == nullptr)
            EXPECT_TRUE(posted.empty());
        else
        {
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0].text, std::string("Design compiled for ") + c.part +
                                          " device, but torvane.ini file specifies use of " + c.message +
                                          " bitstream");
        }
    }
}

TEST(PgmioF2pRules, EngineeringSampleDevicesByDieAndName)
{
    // Die and name must both qualify. Die 234 is refused in spite of its ES name, and die 235
    // lacks the suffix. Lower case and a trailing digit, as in "zv240es2", are still accepted.
    struct
    {
        int die;
        const char* name;
        bool es;
    } const cases[] = {{233, "ZV233ES", true}, {240, "zv240es2", true}, {235, "ZV235", false}, {234, "ZV234ES", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        F2P_TEST_WORLD world;
        F2P_TEST_DEVICE described;
        described.family = 18;
        described.die = c.die;
        described.name = c.name;
        const ZUR_UROICE* device = world.add(described, pgmio_test_make_f2p_set(pgmio_test_family_f2p_geometry(18)));
        const PGMIO_F2P f2p(device, c.name);
        EXPECT_EQ(f2p.is_es_device(), c.es);
        // Option 135 (not in the set) reads 4 on an engineering-sample device.
        EXPECT_EQ(PGMIO_F2P::get_pcf_option_value(device, PGMIO_PCF_OPTIONS_ENUM(135)), c.es ? 4u : 0u);
        // Option 150 is present in the set, so its stored value 3 is returned whether or not the
        // device is an engineering sample.
        EXPECT_EQ(PGMIO_F2P::get_pcf_option_value(device, PGMIO_PCF_OPTIONS_ENUM(150)), 3u);
    }
}

// The override is taken only if the whole text is a number that fits 32 bits, decimal or 0x
// hexadecimal. A trailing letter, a 33-bit value or a minus sign leaves the true ID in place
// without a message. 305419896 equals 0x12345678, so nothing changes and nothing is posted.
TEST(PgmioF2pRules, DeviceIdOverride)
{
    struct
    {
        int die;
        const char* key;
        const char* value;
        std::uint32_t id;
        bool message;
    } const cases[] = {
        {610, "PGMIO_SET_GGX2_DEVICE_ID", "0x1234", 0x1234, true},
        {611, "PGMIO_SET_DEVICE_ID", "0x1234", 0x12345678, false},  // the GGX2 dies read their own switch
        {1, "PGMIO_SET_DEVICE_ID", "0xFFFFFFFF", 0xFFFFFFFF, true},
        {1, "PGMIO_SET_DEVICE_ID", "305419896", 0x12345678, false},  // equal: nothing
        {1, "PGMIO_SET_DEVICE_ID", "12x", 0x12345678, false},
        {1, "PGMIO_SET_DEVICE_ID", "0x100000000", 0x12345678, false},
        {1, "PGMIO_SET_DEVICE_ID", "-1", 0x12345678, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        cfg_test_clear_overrides();
        cfg_set_value(c.key, c.value);
        F2P_TEST_WORLD world;
        MSG_TEST_CAPTURE capture;
        const PGMIO_F2P f2p(world.add_family(60, 8, c.die), "p");
        EXPECT_EQ(f2p.get_device_id(), c.id);
        const auto posted = f2p_test_messages("IPGMIO_USING_INI_SPECIFIED_DEVICE_ID_VALUE");
        // The count is asserted before posted[0] is read, and it also proves that a rejected or
        // equal value stays silent.
        ASSERT_EQ(posted.size(), c.message ? 1u : 0u);
        if (c.message)
        {
            EXPECT_NE(posted[0].text.find("overriding the true Device ID value of 0x12345678"), std::string::npos)
                << posted[0].text;
        }
    }
}

// ---- Flip list

using FLIPS = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The parser keeps the pairs read so far and stops at the first thing it can't accept. Commas and
// spaces may separate pairs, but a semicolon, a letter or no separator at all ends the list. A
// space is allowed after the bracket and after the inner comma, but not before that comma or ahead
// of the first bracket.
TEST(PgmioF2pFlips, ListTexts)
{
    // Random places come from r1 = 75 and r2 = 12: frame 75 mod 70, bit 12 mod 64.
    struct
    {
        const char* text;
        std::uint32_t n_frames;
        FLIPS flips;
    } const cases[] = {
        {"", 70, {}},
        {"(3,10), (3,11) (7,0)", 70, {{3, 10}, {3, 11}, {7, 0}}},
        {"(1,2),,  ,(3,4)", 70, {{1, 2}, {3, 4}}},
        {"(3,10);(4,1)", 70, {{3, 10}}},
        {"(3,5)x(4,4)", 70, {{3, 5}}},
        {"(1,2)(3,4)", 70, {{1, 2}}},
        {"( 1, +2) ", 70, {{1, 2}}},
        {" (1,2)", 70, {}},
        {"(1 ,2)", 70, {}},
        {"(1,2", 70, {}},
        {"(3,5) (-1,0)", 70, {{3, 5}, {5, 12}}},
        {"(-1,-1)", 70, {{5, 12}}},
        {"(4,-7)", 70, {{5, 12}}},
        {"(-2147483648,0)", 70, {{5, 12}}},
        {"(2147483647,0)", 70, {{2147483647, 0}}},
        {"(2147483648,0), (1,1)", 70, {}},
        {"(1,1), (1,99999999999999999999)", 70, {{1, 1}}},
        {"(-1,-1), (1,2)", 0, {{1, 2}}},  // no geometry: the random pair is dropped
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The sequence is restarted for each row so that a random pair draws 75 for the frame and
        // then 12 for the bit, whatever earlier rows consumed.
        gen_test_set_rand_sequence({75, 12});
        FLIPS flips;
        pgmio_f2p_parse_flip_list(c.text, c.n_frames, c.n_frames == 0 ? 0 : 64, flips);
        EXPECT_EQ(flips, c.flips);
    }
    // Clears the scripted numbers so that later tests in this program don't draw from them.
    gen_test_set_rand_sequence({});
}

// The switches are read when a converter is constructed, which is why each change below is
// followed by a new object.
TEST(PgmioF2pFlips, SwitchesFeedTheConverter)
{
    F2P_TEST_WORLD world;
    const ZUR_UROICE* device = world.add_family(60);
    cfg_set_value("PGMIO_F2P_FLIP_BITS", "(3,5) (4,4)");
    EXPECT_EQ(PGMIO_F2P(device, "p").get_flipped_bits(), (FLIPS{{3, 5}, {4, 4}}));
    // The random flip takes the place of the listed pairs instead of joining them: one entry
    // remains, not three. Switching it off brings the two listed pairs back.
    cfg_set_value("PGMIO_F2P_RANDOM_FLIP", "on");
    const PGMIO_F2P random(device, "p");
    ASSERT_EQ(random.get_flipped_bits().size(), 1u);
    // The place is truly random here, so just its limits can be checked: 70 frames of 4776 bits
    // for this family.
    EXPECT_LT(random.get_flipped_bits()[0].first, 70);
    EXPECT_LT(random.get_flipped_bits()[0].second, 4776);
    cfg_set_value("PGMIO_F2P_RANDOM_FLIP", "off");
    EXPECT_EQ(PGMIO_F2P(device, "p").get_flipped_bits().size(), 2u);
}

// get_flipped_bits_list takes a frame number in stream order, returns the device frame it stands
// for, and fills the list with the bits to flip in that device frame.
TEST(PgmioF2pFlips, StreamFramesTranslateThroughMemoryRanges)
{
    F2P_TEST_WORLD world;
    cfg_set_value("PGMIO_F2P_FLIP_BITS", "(12,1), (10,2), (20,3), (31,4), (30,5)");
    // Mirrored range of family 55: frames 10 .. 13 (start 8 + reverse offset 2, 4 frames).
    PGMIO_TEST_F2P_SET mirrored = pgmio_test_family_f2p_geometry(55);
    mirrored.eram = {PGMIO_ERAM_LOCATIONS(8, 0, 0, 0, 0, 0, 2, 4, 0, 0, true, PGMIO_MEMORY_TYPE_ENUM(1))};
    F2P_TEST_DEVICE gorse;
    gorse.family = 55;
    const PGMIO_F2P f2p(world.add(gorse, pgmio_test_make_f2p_set(mirrored)), "p");
    // The list starts with a stray 99 to show that the call replaces its contents instead of
    // appending.
    std::list<std::uint32_t> bits{99};
    // In the mirrored range 10 to 13 a stream frame maps to 10 + 13 minus itself, so 11 becomes 12
    // and picks up the flip (12,1), while 13 becomes 10 and picks up (10,2). Frames 20 and 21 lie
    // outside the range and keep their numbers.
    EXPECT_EQ(f2p.get_flipped_bits_list(11, DEV_FAMILY_ENUM(55), bits), 12u);
    EXPECT_EQ(bits, (std::list<std::uint32_t>{1}));
    EXPECT_EQ(f2p.get_flipped_bits_list(13, DEV_FAMILY_ENUM(55), bits), 10u);
    EXPECT_EQ(bits, (std::list<std::uint32_t>{2}));
    EXPECT_EQ(f2p.get_flipped_bits_list(20, DEV_FAMILY_ENUM(55), bits), 20u);
    EXPECT_EQ(bits, (std::list<std::uint32_t>{3}));
    EXPECT_EQ(f2p.get_flipped_bits_list(21, DEV_FAMILY_ENUM(55), bits), 21u);
    EXPECT_TRUE(bits.empty());
    // A family outside the memory-range set keeps its numbers.
    EXPECT_EQ(f2p.get_flipped_bits_list(12, DEV_FAMILY_ENUM(60), bits), 12u);

    // LUTRAM map of family 18: frames 30 .. 32 (start 28 + offset 2); stream offset j + map[j].
    PGMIO_TEST_F2P_SET lutram = pgmio_test_family_f2p_geometry(18);
    // The two records overlap on purpose. The second starts at frame 31, where stream frame 32
    // would be offset 1 and translate to 31, so the last check below can tell whether the search
    // went on past the first record.
    lutram.eram = {PGMIO_ERAM_LOCATIONS(28, 0, 0, 0, 0, 0, 0, 3, 2, 3, true, PGMIO_PCF_LUTRAM),
                   PGMIO_ERAM_LOCATIONS(31, 0, 0, 0, 0, 0, 0, 3, 0, 3, true, PGMIO_PCF_LUTRAM)};
    lutram.lutram_map = {1, 2, -2};
    F2P_TEST_DEVICE zv;
    zv.family = 18;
    const PGMIO_F2P lut(world.add(zv, pgmio_test_make_f2p_set(lutram)), "p");
    EXPECT_EQ(lut.get_flipped_bits_list(31, DEV_FAMILY_ENUM(18), bits), 30u);  // offset 1 = 0 + map[0]
    EXPECT_EQ(bits, (std::list<std::uint32_t>{5}));
    EXPECT_EQ(lut.get_flipped_bits_list(30, DEV_FAMILY_ENUM(18), bits), 32u);  // offset 0 = 2 + map[2]
    // Offset 2 has no map entry pointing at it: it keeps its number and no later record is tried.
    EXPECT_EQ(lut.get_flipped_bits_list(32, DEV_FAMILY_ENUM(18), bits), 32u);
}

TEST(PgmioF2pFlips, FlipsAnnounceAndSkipBitsBeyondTheFrame)
{
    F2P_TEST_WORLD world;
    MSG_TEST_CAPTURE capture;
    const PGMIO_F2P f2p(world.add_family(60), "p");
    PGMIO_BIT_VECTOR frame(24, false, PGMIO_CORE_FRAME);
    // The fourth argument, 3, would read as an offset added to each bit: 0, 9 and 20 land on 3, 12
    // and 23. Bits count from the least significant end of each byte, which gives 0x08, 0x10 and
    // 0x80.
    f2p.flip_frame_bits(&frame, {0, 9, 20}, 3, 7, false);
    EXPECT_EQ(frame.get_base_address()[0], 0x08);
    EXPECT_EQ(frame.get_base_address()[1], 0x10);
    EXPECT_EQ(frame.get_base_address()[2], 0x80);
    const auto warnings = f2p_test_messages("WPGMIO_PGMIO_FLIPPING_BIT");
    ASSERT_EQ(warnings.size(), 3u);
    // The message names the bit as listed, 9, and not the shifted position 12 that is actually
    // changed.
    EXPECT_EQ(warnings[1].text, "Inserting error at bit 9 in frame 7.");

    PGMIO_BIT_VECTOR small(8, false, PGMIO_CORE_W4_FRAME);
    // Bit 40 is outside this 8-bit frame, so it changes nothing but is still announced, hence two
    // warnings for one flipped bit. The final true selects the W4 form of the message.
    f2p.flip_frame_bits(&small, {2, 40}, 0, 1, true);
    EXPECT_EQ(small.get_base_address()[0], 0x04);
    EXPECT_EQ(f2p_test_messages("WPGMIO_PGMIO_FLIPPING_W4_BIT").size(), 2u);

    // The legacy family can be constructed, but flipping bits in its frames is a fatal error.
    const PGMIO_F2P legacy(world.add_family(26), "p");
    EXPECT_FATAL_INTERNAL_ERROR(legacy.flip_frame_bits(&small, {1}, 0, 0, false), "Unsupported family", "PGMIO");
}

// The flash size is cut into shifts of m_n_bits_per_shift bits, and the low m_n_error_verify_bits
// of each are overwritten in place.
TEST(PgmioF2pFlips, ErrorVerifyPatternOfTheFlashShifts)
{
    PGMIO_HOLLERD_CONSTANTS hlr;
    hlr.m_n_bits_per_shift = 4;
    hlr.m_n_error_verify_bits = 2;
    // One byte of ones and one of zeros show that the other two bits of each shift survive: F
    // becomes E and D in the first byte, 0 becomes 2 and 1 in the second.
    unsigned char data[2] = {0xFF, 0x00};
    PGMIO_F2P::init_hlr_error_verify_bits(16, &hlr, data);
    // shifts 0..3 get 2, 1, 2, 1 in their first two bits
    EXPECT_EQ(data[0], 0xDE);  // 1101 1110
    EXPECT_EQ(data[1], 0x12);  // 0001 0010
    // 18 bits would leave 2 over after four shifts of 4, and a partial shift is refused.
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::init_hlr_error_verify_bits(18, &hlr, data),
                                "(flash_size % hlr_consts->m_n_bits_per_shift) == 0", "PGMIO");
}

// ---- Frame-generator flow

TEST(PgmioF2pFbgen, OptionBitsDescriptionAndNoRandomFlip)
{
    NPCF_DEVICE_INFO family("fam_gen", 32);
    family.add_block(NPCF_BLOCK(NPCF_BLOCK_TYPE(2), 4));
    NPCF_BLOCK options(NPCF_BLOCK_OPTION_BITS, 12);
    NPCF_DYN_DATA other(NPCF_DYN_DATA_TYPE(3), 8, false);
    NPCF_DYN_DATA bits(NPCF_DYN_DATA_TYPE(10), 64, true);
    bits.add_ob_data(NPCF_OB_DATA(NPCF_OB_DATA_TYPE(51), 24, 8));
    options.add_dyn_data(other);
    options.add_dyn_data(bits);
    family.add_block(options);
    // The family must be registered before a converter is built, because the constructor looks it
    // up. It is registered as "fam_gen" and requested as "FAM_GEN", so the lookup ignores case.
    newholme_test_register_family(family);
    // The frame-generator flow has no frame size, so the random pair has no range to draw from and
    // is dropped, as in the last row of ListTexts; the explicit (2,3) stays.
    cfg_set_value("PGMIO_F2P_FLIP_BITS", "(-1,-1),(2,3)");

    F2P_TEST_WORLD world;
    F2P_TEST_DEVICE described;
    described.fbgen = true;
    described.support_ob = true;
    described.family_pcf = "FAM_GEN";
    described.family = 61;
    const PGMIO_F2P f2p(world.add(described, pgmio_test_make_fbgen_fpga()), "p");
    EXPECT_EQ(f2p.get_cb_data_width(), 32u);
    EXPECT_EQ(f2p.get_fbgen_option_bits_parallel_length(), 12u);
    ASSERT_NE(f2p.get_fbgen_option_bits(), nullptr);
    ASSERT_EQ(f2p.get_fbgen_option_bits()->get_ob_datas()->size(), 1u);
    EXPECT_EQ(f2p.get_fbgen_option_bits()->get_ob_datas()->front()->get_bit_index(), 8u);
    EXPECT_EQ(f2p.get_num_jtag_user_code_bits(), 32u);  // 4 bytes
    EXPECT_EQ(f2p.get_frame_bits(), 0u);
    EXPECT_EQ(f2p.get_flipped_bits(), (FLIPS{{2, 3}}));

    // Option-field writes check their arguments first, by the callers' texts.
    PGMIO_F2P writer(f2p);
    unsigned char data[2] = {};
    unsigned char base[16] = {};
    std::uint32_t n_bits = 0;
    // Exactly one destination, bit vector or base address, must be given; here both are null. The
    // next two calls pass a base address, so they get beyond this check and reach the ones for
    // data and n_bits.
    EXPECT_FATAL_INTERNAL_ERROR(
        writer.modify_fbgen_option_frame(nullptr, 51, data, 2, &n_bits, nullptr),
        "(bit_vector != NULL && base_addr == NULL) || (bit_vector == NULL && base_addr != NULL)", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(writer.modify_fbgen_option_frame(nullptr, 51, nullptr, 2, &n_bits, base),
                                "data != NULL", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(writer.modify_fbgen_option_frame(nullptr, 51, data, 2, nullptr, base),
                                "n_bits != NULL", "PGMIO");

    // The device's flag and the family description must agree: this family still has an
    // option-bits block, so a device that claims no option-bits support is fatal.
    described.support_ob = false;
    described.name = "NOOB";
    const ZUR_UROICE* without = world.add(described, pgmio_test_make_fbgen_fpga());
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P(without, "p"), "iter == block_list->end()", "PGMIO");
    described.family_pcf = "missing";
    const ZUR_UROICE* missing = world.add(described, pgmio_test_make_fbgen_fpga());
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P(missing, "p"), "Invalid family pcf file", "PGMIO");
}

// ---- Logical page

// Bytes the allocator holds for the program (the sanitizer's allocator keeps its own count, as
// mallinfo2 keeps none there).
#ifdef PGMIO_TEST_SANITIZER_ALLOCATOR
std::size_t allocated_bytes()
{
    return __sanitizer_get_current_allocated_bytes();
}
#else
std::size_t allocated_bytes()
{
    // glibc counts ordinary heap blocks in uordblks and blocks it maps separately in hblkhd. Large
    // requests such as the 1 MiB frames below may go either way, so the sum is needed to see them
    // released.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
#endif

// The page takes over the frame pointers given to set_lane and deletes them when a lane is
// replaced or the page is destroyed. Ownership is proved by watching the allocated bytes fall.
TEST(PgmioLogicalPage, OwnsItsLanesFrames)
{
    // The frames are made this large so that their release stands out clearly from small
    // allocations made by the page or the test.
    constexpr unsigned long k_bits = 8ul * 1024 * 1024;  // 1 MiB a frame
    std::size_t before_destruction = 0;
    {
        PGMIO_LOGICAL_PAGE page(3);
        std::deque<PGMIO_BIT_VECTOR*> lanes[3];
        for (unsigned lane : {0u, 0u, 2u})
            lanes[lane].push_back(new PGMIO_BIT_VECTOR(k_bits, true, PGMIO_CORE_FRAME));
        PGMIO_BIT_VECTOR* first = lanes[0].front();
        for (unsigned n = 0; n < 3; ++n)
            page.set_lane(lanes[n], n);
        // set_lane leaves the caller's deque empty, so the caller holds no pointer that it might
        // delete a second time.
        EXPECT_TRUE(lanes[0].empty());
        EXPECT_EQ(page.get_lane(0).size(), 2u);
        EXPECT_EQ(page.get_lane(0).front(), first);
        EXPECT_TRUE(page.get_lane(1).empty());

        // Replacing a lane deletes the frame it held.
        std::deque<PGMIO_BIT_VECTOR*> replacement{new PGMIO_BIT_VECTOR(8, false, PGMIO_CORE_FRAME)};
        PGMIO_BIT_VECTOR* kept = replacement.front();
        // Measured after the replacement frame is allocated, so the difference shows the release
        // of the old lane 2 frame without the cost of the new one.
        const std::size_t before_replacing = allocated_bytes();
        page.set_lane(replacement, 2);
        EXPECT_GE(before_replacing - allocated_bytes(), k_bits / 8);
        EXPECT_EQ(page.get_lane(2).front(), kept);
        EXPECT_EQ(page.get_lane(2).front()->get_bit_size(), 8u);
        // Three lanes have the indexes 0 to 2, so 3 is the first value that both the setter and
        // the getter must refuse.
        EXPECT_FATAL_INTERNAL_ERROR(page.set_lane(replacement, 3), "n < m_n_lanes", "PGMIO");
        EXPECT_FATAL_INTERNAL_ERROR(page.get_lane(3), "n < m_n_lanes", "PGMIO");
        // Taken as the last step inside the scope, so the drop measured after the closing brace is
        // due to the page's destruction.
        before_destruction = allocated_bytes();
    }
    // The two frames of lane 0 and the one of lane 2.
    EXPECT_GE(before_destruction - allocated_bytes(), 2 * (k_bits / 8));
}

// ---- Broken caller contracts of the chain forms

TEST(PgmioF2pChainContracts, NullArgumentsStopWithTheirCheck)
{
    F2P_TEST_WORLD world;
    PGMIO_F2P f2p(world.add_family(60), "p");
    EXPECT_FATAL_INTERNAL_ERROR(f2p.create_bitstream(nullptr, nullptr, nullptr), "bitfield != NULL", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_F2P::create_concatenated_bitstream(nullptr, nullptr, false, false,
                                                                         PGMIO_CONFIG_SCHEME(0)),
                                "return_status != NULL", "PGMIO");
}
}  // namespace
