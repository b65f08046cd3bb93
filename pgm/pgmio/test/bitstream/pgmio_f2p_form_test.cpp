// The serial and parallel bitstream forms: whole bitstreams of tiny devices per family group
// against expected data, the 28 nm start words, CRC coverage and postamble, the rev-A merge,
// pad bytes, the check of device and image, and the forced CRAM CRC.
#include "pgmio_f2p.h"

#include "asherbyl.h"
#include "cfg_test.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_f2p_form_test_world.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{
// Returns the whole file as one string. A file that cannot be opened reads as an empty string and
// raises no error here, so a missing data file shows up only as a difference in the comparison.
std::string read_text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct GROUP_CASE
{
    // Used both as the trace text and as the stem of the expected file, so "lane_bit8" is compared
    // with f2p_forms/lane_bit8.txt. Renaming a label means renaming its file.
    const char* label;
    int family;
};

TEST(PgmioF2pSerialForm, EachFamilyGroupGivesTheExpectedBitstream)
{
    const GROUP_CASE cases[] = {{"legacy_straight", 26}, {"legacy_reversed", 5}, {"lane_no_crc", 6},
                                {"lane_bit8", 14},       {"lane_bit9", 60},       {"lane_cbi", 16}};
    for (const GROUP_CASE& c : cases)
    {
        SCOPED_TRACE(c.label);
        F2P_FORM_WORLD world;
        // The tiny device has 8 data lines and 3 frames. The option register value 0x300 sets bits
        // 8 and 9, and bit 9 set means that the image asks for no CRC.
        F2P_FORM_ELEMENT element(world.add_tiny(c.family, 8, 3), 0x300);
        PGMIO_F2P f2p(element.device(), "part");
        f2p.create_serial_bitstream(&element.element, nullptr);
        EXPECT_EQ(f2p_form_dump(element.element),
                  read_text(std::string(PGMIO_TEST_DATA_DIR) + "/f2p_forms/" + c.label + ".txt"));
        // With no CRC asked for, the list's CRC value is all ones. The forced CRC test at the end
        // clears bit 9 and expects a different value.
        EXPECT_EQ(element.element.get_bv_list_crc_value(), 0xFFFFFFFFu);
    }
}

// With a single frame, the first frame is also the last one. The test pins down which start word
// wins in that case.
TEST(PgmioF2pSerialForm, OneFrame28nmImageStartsWithTheFirstFrameWord)
{
    F2P_FORM_WORLD world;
    F2P_FORM_ELEMENT element(world.add_tiny(9, 32, 1), 0x300);
    PGMIO_F2P f2p(element.device(), "part");
    f2p.create_serial_bitstream(&element.element, nullptr);
    const auto frames = f2p_form_frames(element.element, PGMIO_CORE_FRAME);
    ASSERT_EQ(frames.size(), 1u);
    const unsigned char* b = frames[0]->get_base_address();
    // The word is stored low byte first: 81540 is 0x13E84, so the frame begins with the bytes 84
    // 3E 01 00.
    EXPECT_EQ(std::uint32_t(b[0] | (b[1] << 8) | (b[2] << 16) | (b[3] << 24)), 81540u);
}

// The frame CRC of a plain frame: over the start word and pad words at W = 32 (a 28 nm
// device), after the start bits at W = 8 (a lane device).
TEST(PgmioF2pSerialForm, FrameCrcCoverageFollowsTheBusWidth)
{
    for (std::uint32_t width : {8u, 32u})
    {
        SCOPED_TRACE(width);
        F2P_FORM_WORLD world;
        F2P_FORM_ELEMENT element(world.add_tiny(width == 8 ? 60 : 9, width, 3), 0x300);
        PGMIO_F2P f2p(element.device(), "part");
        f2p.create_serial_bitstream(&element.element, nullptr);
        const auto frames = f2p_form_frames(element.element, PGMIO_CORE_FRAME);
        ASSERT_EQ(frames.size(), 3u);
        // The sizes are read from the converter, so the expected layout follows the device: pad
        // words, start bits, phantom bits, frame bits, filler bits and then the CRC.
        const std::uint32_t W = width, T = f2p.get_frame_start_pad_words(false);
        const std::uint32_t S = f2p.get_num_serial_start_bits(), F = f2p.get_frame_bits();
        const std::uint32_t Ph = f2p.get_num_phantom_bits(), R = f2p.get_n_random_frame_filler_bits();
        for (const PGMIO_BIT_VECTOR* frame : frames)
        {
            const unsigned char* b = frame->get_base_address();
            const std::uint32_t first = W == 8 ? S : 0;
            // At W = 32 the length takes in everything ahead of the CRC, so it equals the CRC's
            // position. At W = 8 it stops after the frame bits, which leaves the filler bits
            // uncovered although they come before the CRC.
            const std::uint32_t n = W == 8 ? Ph + F : Ph + F + R + S + T * W;
            const std::uint32_t expected = ASHERBYL::calculate_crc16(b, first, n, 0xFFFF, 0xA001);
            std::uint32_t stored = 0;
            // The stored CRC follows the filler bits at both widths; only the range it covers
            // differs.
            const std::uint32_t at = T * W + S + Ph + F + R;
            for (unsigned i = 0; i < 16; ++i)
                stored |= std::uint32_t((b[(at + i) / 8] >> ((at + i) % 8)) & 1) << i;
            EXPECT_EQ(stored, expected);
        }
    }
}

TEST(PgmioF2pSerialForm, Postamble28nmCarriesItsWordsAndCrcs)
{
    // The last piece: Post - count - 96 ones, or Post - 32 x (option words) in the passive modes.
    const std::pair<int, std::uint32_t> modes[] = {{7, 800 - 64 - 96}, {13, 800 - 64 - 96}, {0, 800}, {6, 800}, {12, 800}};
    // In modes 7 and 13 the last piece makes up the difference: 64 + 96 + 640 = 800 bits in all.
    // In modes 0, 6 and 12 the first two pieces are not deducted, so the three add up to 64 + 96 +
    // 800 = 960.
    for (const auto& [mode, last] : modes)
    {
        SCOPED_TRACE(mode);
        F2P_FORM_WORLD world;
        F2P_FORM_ELEMENT element(world.add_tiny(9, 32, 2), 0x300);
        PGMIO_F2P f2p(element.device(), "part");
        // The mode must be set before the bitstream is created, since the size of the last piece
        // depends on it.
        f2p.set_pgm_mode(PGMIO_CONFIG_SCHEME(mode));
        f2p.create_serial_bitstream(&element.element, nullptr);
        const auto post = f2p_form_frames(element.element, PGMIO_POSTAMBLE);
        ASSERT_EQ(post.size(), 3u);
        // Options 134 .. 138 and 155 are absent: count = 32 x 2.
        ASSERT_EQ(post[0]->get_bit_size(), 64u);
        const unsigned char* a = post[0]->get_base_address();
        EXPECT_EQ(a[0] | (a[1] << 8) | (a[2] << 16) | (a[3] << 24), 0x64EC);
        // The first piece ends in its own CRC: 48 covered bits, then 16 CRC bits in bytes 6 and 7,
        // low byte first.
        EXPECT_EQ(unsigned(a[6] | (a[7] << 8)), ASHERBYL::calculate_crc16(a, 0, 48, 0xFFFF, 0xA001));
        ASSERT_EQ(post[1]->get_bit_size(), 96u);
        const unsigned char* b = post[1]->get_base_address();
        EXPECT_EQ(b[0] | (b[1] << 8) | (b[2] << 16) | (b[3] << 24), 0xFBAE);
        // The second piece has the same shape with 80 covered bits, which puts the CRC in bytes 10
        // and 11.
        EXPECT_EQ(unsigned(b[10] | (b[11] << 8)), ASHERBYL::calculate_crc16(b, 0, 80, 0xFFFF, 0xA001));
        // The sizes in the table are worked out from 800, so this guards the assumption behind
        // them.
        ASSERT_EQ(f2p.get_num_device_postamble_bits(), 800u);
        EXPECT_EQ(post[2]->get_bit_size(), last);
        EXPECT_EQ(post[2]->get_base_address()[0], 0xFF);
    }
}

TEST(PgmioF2pSerialForm, Postamble28nmTooShortIsFatal)
{
    F2P_FORM_WORLD world;
    // Options 134 and 135 make count = 32 x (10 + 13 + 2) = 800, the whole postamble.
    F2P_FORM_ELEMENT element(world.add_tiny(9, 32, 2, {{134, 10}, {135, 13}}), 0x300);
    PGMIO_F2P f2p(element.device(), "part");
    ASSERT_EQ(f2p.get_num_device_postamble_bits(), 800u);
    // The check wants the postamble strictly longer than the count. Here both are 800, so even an
    // exact fit with nothing left over is fatal.
    EXPECT_FATAL_INTERNAL_ERROR(f2p.create_serial_bitstream(&element.element, nullptr), "postamble > count", "PGMIO");
}

TEST(PgmioF2pSerialForm, PadBytesComeBeforeTheLast16PostambleBits)
{
    struct PAD_CASE
    {
        const char* value;
        std::uint32_t pad_bits;
    };
    // Only "3" gives padding, 3 * 8 = 24 bits. A negative count gives none, and neither does
    // 536870912: that is 2^29 bytes, or 2^32 bits, one more than a 32-bit bit count can hold.
    const PAD_CASE cases[] = {{"3", 24}, {"0", 0}, {"-4", 0}, {"536870912", 0}};
    for (const PAD_CASE& c : cases)
    {
        SCOPED_TRACE(c.value);
        cfg_set_value("PGMIO_POST_DEVICE_BITSTREAM_PAD_BYTES", c.value);
        F2P_FORM_WORLD world;
        F2P_FORM_ELEMENT element(world.add_tiny(60, 8, 2), 0x300);
        PGMIO_F2P f2p(element.device(), "part");
        f2p.create_serial_bitstream(&element.element, nullptr);
        const auto post = f2p_form_frames(element.element, PGMIO_POSTAMBLE);
        std::vector<std::uint32_t> sizes;
        for (const PGMIO_BIT_VECTOR* p : post)
            sizes.push_back(p->get_bit_size());
        // The device's postamble is 296 bits, split so that its last 16 stay at the very end. With
        // "3" the pieces are 280, 24 and 16. Without padding they are 280 and 16, with no
        // zero-length piece between them.
        std::vector<std::uint32_t> expected = {296 - 16};
        if (c.pad_bits != 0)
            expected.push_back(c.pad_bits);
        expected.push_back(16);
        EXPECT_EQ(sizes, expected);
        // Clears the setting at the end of each case so that it does not carry over into later
        // tests.
        cfg_test_clear_overrides();
    }
}

// Builds the same device and image twice, with the switch on and off, and derives the expected
// merged frame from the separate ones.
TEST(PgmioF2pSerialForm, RevASiliconMergesFrame1490IntoItsPredecessor)
{
    cfg_set_on("pgmio_use_yurn20k_rev_a_silicon");
    F2P_FORM_WORLD world;
    // Frames are numbered from 0, so 1492 of them end at 1491. Frame 1490 thus has both a
    // predecessor to merge into and a successor that must move up.
    F2P_FORM_ELEMENT merged(world.add_tiny(5, 8, 1492), 0x300);
    PGMIO_F2P f2p(merged.device(), "part");
    f2p.create_serial_bitstream(&merged.element, nullptr);
    const auto frames = f2p_form_frames(merged.element, PGMIO_CORE_FRAME);
    ASSERT_EQ(frames.size(), 1491u);
    // The converter built while the switch was on is used again for the plain image and then gives
    // all 1492 frames. The switch is therefore read when a bitstream is created, not when the
    // converter is constructed.
    cfg_test_clear_overrides();
    F2P_FORM_ELEMENT plain(merged.device(), 0x300);
    f2p.create_serial_bitstream(&plain.element, nullptr);
    const auto separate = f2p_form_frames(plain.element, PGMIO_CORE_FRAME);
    ASSERT_EQ(separate.size(), 1492u);
    // Frame 1489's slot holds the OR of frames 1489 and 1490, and its CRC covers that OR.
    const PGMIO_BIT_VECTOR* m = frames[1489];
    const unsigned char* a = separate[1489]->get_base_address();
    const unsigned char* b = separate[1490]->get_base_address();
    // Holds the OR in the same bit positions as in the frame, so the CRC can be computed
    // independently of the merged frame under test.
    std::vector<unsigned char> both(8 * 8 + 2, 0);
    // Bit 0 is the start bit, bits 1 to 64 are the data and the 8-bit CRC begins at bit 65.
    for (unsigned bit = 1; bit <= 64; ++bit)
    {
        const bool set = ((a[bit / 8] | b[bit / 8]) >> (bit % 8)) & 1;
        EXPECT_EQ(((m->get_base_address()[bit / 8] >> (bit % 8)) & 1) != 0, set) << bit;
        if (set)
            both[bit / 8] = static_cast<unsigned char>(both[bit / 8] | (1u << (bit % 8)));
    }
    std::uint32_t stored = 0;
    for (unsigned i = 0; i < 8; ++i)
        stored |= std::uint32_t((m->get_base_address()[(65 + i) / 8] >> ((65 + i) % 8)) & 1) << i;
    EXPECT_EQ(stored, f2p.calculate_crc(both.data(), 1, 64, PGMIO_CRC_FRAME));
    // After the merge, the frames behind it move up one slot: slot 1490 now holds what was frame
    // 1491.
    EXPECT_EQ(frames[1490]->get_bit_size(), separate[1491]->get_bit_size());
}

// ---- The check of device and image

TEST(PgmioF2pFormCheck, BadDeviceOrImagePostsAndAppendsNothing)
{
    // One way for a device or image to be refused. The members with defaults let a row state only
    // what it changes, so most rows keep the register value 0x300 and have no option records.
    struct CHECK_CASE
    {
        const char* label;
        int family;
        bool fpp;
        std::int64_t core_delta;  // bits added to the image
        std::uint32_t cff_bits;   // CFF section (the tiny 8-line devices read 108 bits)
        const char* message;
        std::uint32_t option_reg = 0x300;
        std::vector<F2P_FORM_OPTION> records = {};
        const char* text = "";  // a part of the message's text
    };
    const CHECK_CASE cases[] = {
        // Bit 9 clear asks for the CRC, but option 62 (absent) does not say error detection is on.
        {"CRC flag without error detection", 60, false, 0, 108, "EPGMIO_INVALID_CONVERSION_SETTING", 0x000, {},
         "tiny.sof: bit 9 is 0 (CRC error detection on), but user-mode error detection is off; the bit must be 1"},
        // Option 62 (register bit 12, clear) turns error detection on; bit 9 set says no CRC.
        {"error detection without CRC flag", 60, false, 0, 108, "EPGMIO_INVALID_CONVERSION_SETTING", 0x300,
         {{62, 0, 1, 12}}, "bit 9 is 1 (CRC error detection off), but user-mode error detection is on; the bit must be 0"},
        {"short core", 60, false, -8, 108, "EPGMIO_UNSUPPORTED_CONFIG_FILE"},
        {"long core", 60, false, 8, 108, "EPGMIO_UNSUPPORTED_CONFIG_FILE"},
        {"FPP core not a multiple of F", 60, true, 8, 108, "EPGMIO_UNSUPPORTED_CONFIG_FILE"},
        {"short CFF section", 60, false, 0, 107, "EPGMIO_UNSUPPORTED_CONFIG_FILE"},
        {"unsupported family", 34, false, 0, 108, "EPGMIO_UNSUPPORTED_DEVICE"},
        {"CBI family in FPP", 16, true, 0, 108, "EPGMIO_UNSUPPORTED_DEVICE"},
        {"legacy family in FPP", 26, true, 0, 108, "EPGMIO_UNSUPPORTED_DEVICE"},
    };
    // Families 16 and 26 build without trouble in the serial test above; in this table it is the
    // FPP form that refuses them.
    for (const CHECK_CASE& c : cases)
    {
        SCOPED_TRACE(c.label);
        F2P_FORM_WORLD world;
        // Opened before the device and the converter are made, so the error count at the end of
        // the loop also includes errors posted during setup.
        MSG_TEST_CAPTURE capture;
        const ZUR_UROICE* device = world.add_tiny(c.family, 8, 2, {}, c.records);
        PGMIO_F2P f2p(device, "part");
        // Two frames' worth of bits plus the row's change. The floor of 64 gives an image of
        // useful size even for a device that reports fewer frame bits. A change of -8 wraps in
        // unsigned arithmetic and still comes out as 8 bits less.
        const std::uint64_t core = std::uint64_t(std::max<std::uint32_t>(f2p.get_frame_bits(), 64)) * 2 + c.core_delta;
        F2P_FORM_ELEMENT element(device, c.option_reg, core, c.cff_bits);
        if (c.fpp)
            f2p.create_fpp_bitstream(&element.element, nullptr);
        else
            f2p.create_serial_bitstream(&element.element, nullptr);
        EXPECT_TRUE(element.element.get_bv_list()->empty());
        // The list is empty and the refusal can also be asked for afterwards, so a caller need not
        // infer it from the missing output.
        EXPECT_TRUE(f2p.image_refused());
        const std::vector<MSG_TEST_RECORD> posted = f2p_test_messages(c.message);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_NE(posted[0].text.find(c.text), std::string::npos) << posted[0].text;
        // Counts errors of every kind, so the refusal must stop after its first message and not
        // add others.
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
    }
}

TEST(PgmioF2pFormCheck, ShortOptionRegisterIsAnInvalidFile)
{
    F2P_FORM_WORLD world;
    MSG_TEST_CAPTURE capture;
    // Option 107 reads option-register bits 200 .. 207; the image holds 160.
    F2P_FORM_ELEMENT element(world.add_tiny(60, 8, 2, {}, {{107, 0, 8, 200}}), 0x300);
    PGMIO_F2P f2p(element.device(), "part");
    // A register that is too short is treated as a bad input file: the call returns with a message
    // that names the file and leaves the list empty, and is not a fatal internal error.
    f2p.create_serial_bitstream(&element.element, nullptr);
    EXPECT_TRUE(element.element.get_bv_list()->empty());
    const auto posted = f2p_test_messages("EPGMIO_UNSUPPORTED_CONFIG_FILE");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_NE(posted[0].text.find("tiny.sof"), std::string::npos);
}

// The last GORSE frame's spare bits (line 7, words ph[7] + 37 .. ph[7] + 52) zero its EDCRC;
// an image with data there is refused, one without builds with an EDCRC of 0.
TEST(PgmioF2pFormCheck, GorseSpareBitsMustBeClearInTheImage)
{
    for (bool data_in_spare : {true, false})
    {
        SCOPED_TRACE(data_in_spare);
        F2P_FORM_WORLD world;
        MSG_TEST_CAPTURE capture;
        const ZUR_UROICE* device = world.add_tiny(55, 8, 2);
        F2P_FORM_ELEMENT element(device, 0x300);
        PGMIO_F2P f2p(device, "part");
        // The image interleaves the two frames bit by bit, hence the factor M. Fp is the frame's
        // length without its EDCRC bits.
        const std::uint64_t M = 2, Fp = f2p.get_frame_bits() - f2p.get_num_edcrc_bits();
        unsigned char* image = element.element.get_bitfield()->get_base_address();
        for (std::uint64_t k = 36; k <= 51; ++k)
        {
            // Gives 16 image bits that lie M = 2 apart: k = 36 is bit 2 * Fp - 74 and k = 51 is
            // bit 2 * Fp - 104.
            const std::uint64_t b = M * (Fp - k) - M;
            // All 16 are cleared first, whatever the image held there, so the two runs differ in a
            // single bit.
            image[b / 8] = static_cast<unsigned char>(image[b / 8] & ~(1u << (b % 8)));
            // One set bit among the 16, at image bit 2 * Fp - 90, must be enough for the refusal.
            if (data_in_spare && k == 44)
                image[b / 8] = static_cast<unsigned char>(image[b / 8] | (1u << (b % 8)));
        }
        f2p.create_serial_bitstream(&element.element, nullptr);
        EXPECT_EQ(element.element.get_bv_list()->empty(), data_in_spare);
        EXPECT_EQ(f2p_test_messages("EPGMIO_UNSUPPORTED_CONFIG_FILE").size(), data_in_spare ? 1u : 0u);
        if (!data_in_spare)
        {
            // No memory locations to reorder: the last data frame is the second.
            const auto frames = f2p_form_frames(element.element, PGMIO_CORE_FRAME);
            ASSERT_EQ(frames.size(), 2u);
            const std::uint32_t S = 8, Ph = f2p.get_num_phantom_bits(), F = f2p.get_frame_bits(), E = 16;
            // The range starts after the start bits and stops E bits short of the frame's end, so
            // it covers all that the EDCRC covers but not the EDCRC itself.
            EXPECT_EQ(f2p.calculate_crc(frames[1]->get_base_address(), S, Ph + F - E, PGMIO_CRC_FRAME), 0u);
        }
    }
}

// ---- Forced CRAM CRC

TEST(PgmioF2pSerialForm, ForcedCramCrcTakesOnlyAWholeHexNumber)
{
    struct FORCE_CASE
    {
        const char* text;
        bool forced;
        std::uint32_t value;
    };
    // Letter case does not matter and a 0x prefix is accepted. "123456789" has nine digits and
    // exceeds 32 bits, "12zz" has trailing characters and "-5" has a sign; such texts are ignored
    // as a whole, not used in part.
    const FORCE_CASE cases[] = {{"1A2b3C4d", true, 0x1A2B3C4D}, {"0x10", true, 0x10}, {"123456789", false, 0},
                                {"12zz", false, 0},             {"", false, 0},        {"-5", false, 0}};
    for (const FORCE_CASE& c : cases)
    {
        SCOPED_TRACE(c.text);
        cfg_set_value("pgm_force_cram_crc", c.text);
        F2P_FORM_WORLD world;
        // Bit 9 clear: DORLIN detects the CRC automatically; option 62 reads 0.
        F2P_FORM_ELEMENT element(world.add_tiny(60, 8, 2, {}, {{62, 0, 1, 3}}), 0x0);
        PGMIO_F2P f2p(element.device(), "part");
        std::vector<std::string> report;
        f2p.create_serial_bitstream(&element.element, &report);
        // The forced value replaces the list's CRC directly, so it can be compared exactly. For
        // ignored texts the test only asks that some computed value took the place of all ones.
        const std::uint32_t crc = element.element.get_bv_list_crc_value();
        if (c.forced)
            EXPECT_EQ(crc, c.value);
        else
            EXPECT_NE(crc, 0xFFFFFFFFu);  // the computed value
        // Exactly one line is reported, and it must show the value in effect, whether forced or
        // computed.
        ASSERT_EQ(report.size(), 1u);
        char line[32];
        // The value is padded to eight upper-case digits, so 0x10 is reported as 0x00000010.
        std::snprintf(line, sizeof line, "CRAM CRC = 0x%08X", crc);
        EXPECT_EQ(report[0], line);
        cfg_test_clear_overrides();
    }
}
}  // namespace
