/*
 * Checks the ASHERBYL helpers for checksums, text conversion, configuration switches, files and
 * notifications. The CRC tests compare the library with known check values and with a plain
 * bit-by-bit loop, once for each of its two computing paths. The switch tests write a setting with
 * cfg_set_value and read it back through the getters, so each write has to precede the read it
 * serves. Where a message is expected, a capture object is created before the call and the
 * messages are counted afterwards. Tests that need real files share a fixture with a folder of its
 * own.
 */
#include "asherbyl.h"
#include "asherbyl_crc.h"
#include "asherbyl_test.h"
#include "pgm_jam_crc_out_streambuf.h"

#include "cfg.h"
#include "cfg_test.h"
#include "msg_test.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The nine ASCII digits are the customary input for published CRC check values; they make 72 bits.
const unsigned char CHECK[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

// Bit-serial reference of the documented convention.
std::uint32_t reference_crc(const unsigned char* data, std::uint64_t start, std::uint64_t n, std::uint32_t crc,
                            std::uint32_t poly)
{
    // Takes the lowest bit of each byte first and shifts the register right, so polynomials are
    // given in reflected form. Neither an initial value nor a final inversion is applied here;
    // callers supply both.
    for (std::uint64_t k = start; k < start + n; ++k) {
        const unsigned b = (data[k / 8] >> (k % 8)) & 1u;
        crc = ((crc ^ b) & 1u) ? (crc >> 1) ^ poly : crc >> 1;
    }
    return crc;
}

TEST(AsherbylCrc, CatalogueCheckValues)
{
    // The polynomials are bit-reversed: 0xEDB88320 is the reflected form of 0x04C11DB7.
    struct ROW
    {
        const char* name;
        int width;
        std::uint32_t poly, init, xorout, check;
    };
    const ROW rows[] = {
        {"CRC-16/MODBUS", 16, 0xA001, 0xFFFF, 0x0000, 0x4B37},
        {"CRC-16/ARC", 16, 0xA001, 0x0000, 0x0000, 0xBB3D},
        {"CRC-16/KERMIT", 16, 0x8408, 0x0000, 0x0000, 0x2189},
        {"CRC-16/IBM-SDLC (X-25)", 16, 0x8408, 0xFFFF, 0xFFFF, 0x906E},
        {"CRC-16/DNP", 16, 0xA6BC, 0x0000, 0xFFFF, 0xEA82},
        {"CRC-32/ISO-HDLC", 32, 0xEDB88320, 0xFFFFFFFF, 0xFFFFFFFF, 0xCBF43926},
        {"CRC-32/JAMCRC", 32, 0xEDB88320, 0xFFFFFFFF, 0x00000000, 0x340BC6D9},
        {"CRC-32/ISCSI", 32, 0x82F63B78, 0xFFFFFFFF, 0xFFFFFFFF, 0xE3069283},
        {"CRC-32/AUTOSAR", 32, 0xC8DF352F, 0xFFFFFFFF, 0xFFFFFFFF, 0x1697D06A},
    };
    for (const ROW& r : rows) {
        if (r.width == 16) {
            // The 16-bit function has no final XOR of its own, so the test applies xorout to its
            // result.
            const unsigned crc = ASHERBYL::calculate_crc16(CHECK, 0, 72, static_cast<unsigned short>(r.init),
                                                           static_cast<unsigned short>(r.poly));
            EXPECT_EQ(crc ^ r.xorout, r.check) << r.name;
        } else {
            // The 32-bit function takes the final XOR as a yes or no flag, which suffices because
            // xorout is either 0 or all ones in these rows. The last argument makes the length
            // count bits, 72, or bytes, 9 in the call below.
            EXPECT_EQ(ASHERBYL::lsb_calculate_crc32(CHECK, 0, 72, r.init, r.poly, r.xorout != 0, true), r.check)
                << r.name << " (bit count)";
            EXPECT_EQ(ASHERBYL::lsb_calculate_crc32(CHECK, 0, 9, r.init, r.poly, r.xorout != 0, false), r.check)
                << r.name << " (byte count)";
        }
    }
}

TEST(AsherbylCrc, BitRangesMatchBitSerialReference)
{
    std::mt19937 rng(7);
    // 300 bytes are 2400 bits, so the range {0, 2400} covers the whole buffer and no other range
    // goes past its end.
    std::vector<unsigned char> data(300);
    for (auto& b : data)
        b = static_cast<unsigned char>(rng());
    struct RANGE
    {
        std::uint64_t start, n;
    };
    // The ranges mix lengths under one byte, starts in the middle of a byte, an end on a byte
    // boundary as in {3, 5}, and a fully aligned case in {8, 112}.
    const RANGE ranges[] = {{0, 1}, {0, 7}, {3, 5}, {5, 64}, {1, 2000}, {7, 1000}, {0, 2400}, {13, 80}, {8, 112}};
    for (const RANGE& r : ranges) {
        EXPECT_EQ(ASHERBYL::calculate_crc16(data.data(), r.start, r.n, 0xFFFF, 0xA001),
                  reference_crc(data.data(), r.start, r.n, 0xFFFF, 0xA001))
            << r.start << "+" << r.n;
        EXPECT_EQ(ASHERBYL::lsb_calculate_crc32(data.data(), r.start, r.n, 0, 0xC8DF352F, false, true),
                  reference_crc(data.data(), r.start, r.n, 0, 0xC8DF352F))
            << r.start << "+" << r.n;
        EXPECT_EQ(ASHERBYL::calculate_crc16(data.data(), r.start, r.n, 0x1234, 0xA6BC),
                  reference_crc(data.data(), r.start, r.n, 0x1234, 0xA6BC))
            << r.start << "+" << r.n;
    }
    // Byte at a time with a running value equals the whole range.
    unsigned short running = 0xFFFF;
    // Fourteen bytes at 8 bits each match the 112 bits of the comparison below.
    for (int i = 0; i < 14; ++i)
        running = ASHERBYL::calculate_crc16(&data[i], 0, 8, running, 0xA001);
    EXPECT_EQ(running, ASHERBYL::calculate_crc16(data.data(), 0, 112, 0xFFFF, 0xA001));
    // Nothing to do answers the initial value.
    EXPECT_EQ(ASHERBYL::calculate_crc16(nullptr, 0, 8, 0xABCD, 0xA001), 0xABCD);
    // An empty range still gets the final inversion, so the initial 5 comes back as ~5.
    EXPECT_EQ(ASHERBYL::lsb_calculate_crc32(data.data(), 0, 0, 5, 0xEDB88320, true, true), ~5u);
}

// Random ranges (0 to 4 KiB, any byte and bit alignment), registers and polynomials
// against the bit-serial reference, through every entry point; and a range cut in two
// at a random bit gives the same register as the whole.  Each range sits in a buffer
// that ends with its last bit, so a read past the range is a fault under a sanitizer.
void expect_engine_matches_reference()
{
    // The fixed seed gives the same 400 cases on each run, and both CRC paths are tested on the
    // same data.
    std::mt19937 rng(20240611);
    const std::uint32_t polys[] = {0xA001,     0x8408,     0xA6BC, 0xEDB88320, 0xC8DF352F, 0x82F63B78,
                                   0xD5828281, 0x0000001D, 0,      0xFFFFFFFF, 0x12345679, 0x5B3D};
    for (int i = 0; i < 400; ++i) {
        const std::uint32_t poly = polys[rng() % std::size(polys)];
        // A polynomial and initial value within 16 bits keep the register within 16 bits, since it
        // only shifts right and XORs. That makes the 32-bit reference valid for calculate_crc16
        // too.
        const bool narrow = poly <= 0xFFFFu;
        const std::uint32_t init = narrow ? rng() & 0xFFFFu : rng();
        const std::uint64_t start = rng() % 128;
        // Every fourth case stays below 1024 bits, so short ranges turn up often; the others reach
        // up to 32767 bits.
        const std::uint64_t n = (i % 4 == 0) ? rng() % 1024 : rng() % (8 * 4096);
        std::vector<unsigned char> data((start + n + 7) / 8);
        for (auto& b : data)
            b = static_cast<unsigned char>(rng());
        // A failure inside the loop prints these values, which identify the random case.
        SCOPED_TRACE(testing::Message() << "poly 0x" << std::hex << poly << " init 0x" << init << std::dec
                                        << " start bit " << start << " bits " << n);
        const std::uint32_t want = reference_crc(data.data(), start, n, init, poly);
        const ASHERBYL_CRC_ENGINE engine(poly);
        EXPECT_EQ(engine.update_bits(init, data.data(), start, n), want);
        // This call asks for the final inversion, hence the complement of the reference.
        EXPECT_EQ(ASHERBYL::lsb_calculate_crc32(data.data(), start, n, init, poly, true, true), ~want);
        if (narrow) {
            EXPECT_EQ(ASHERBYL::calculate_crc16(data.data(), start, n, static_cast<unsigned short>(init),
                                                static_cast<unsigned short>(poly)),
                      want);
        }
        // update() works on whole bytes, so only cases aligned at both ends qualify: about one in
        // 64, or some six of the 400.
        if (start % 8 == 0 && n % 8 == 0) {
            EXPECT_EQ(engine.update(init, data.data() + start / 8, n / 8), want);
        }
        // The test for zero avoids a modulo by zero. The cut may be 0, which also checks that an
        // empty first part leaves the register unchanged.
        const std::uint64_t cut = n == 0 ? 0 : rng() % n;
        EXPECT_EQ(engine.update_bits(engine.update_bits(init, data.data(), start, cut), data.data(), start + cut,
                                     n - cut),
                  want);
    }
}

TEST(AsherbylCrc, FastPathMatchesBitSerialReference)
{
    // Without the processor feature the fast path cannot run, so the test is skipped rather than
    // passed on the strength of the tables.
    if (!asherbyl_test_crc_fast_path_available())
        GTEST_SKIP() << "no carry-less multiplication on this processor";
    expect_engine_matches_reference();
}

TEST(AsherbylCrc, TablePathMatchesBitSerialReference)
{
    asherbyl_test_crc_tables_only(true);
    expect_engine_matches_reference();
    // Lifts the restriction for later tests. The checks above are EXPECTs, which do not return
    // early, so this line is reached even after a failure.
    asherbyl_test_crc_tables_only(false);
}

TEST(AsherbylCrc, JamStreamBufferKeepsTheStaplCrc)
{
    std::ostringstream sink;
    PGM_JAM_CRC_OUT_STREAMBUF buf(sink);
    std::ostream text(&buf);
    // Text goes in through both operator<< and write(), so formatted and unformatted output must
    // feed the same running CRC.
    text << "12345";
    text.write("6789", 4);
    // get_crc() gives the register without the final XOR; applying 0xFFFF yields the X-25 check
    // value from the catalogue test.
    EXPECT_EQ(buf.get_crc() ^ 0xFFFF, 0x906E);  // before and after the sync
    text.flush();
    EXPECT_EQ(sink.str(), "123456789");
    EXPECT_EQ(buf.get_crc() ^ 0xFFFF, 0x906E);
    // More than the internal buffer.
    std::string big(10000, 'x');
    text << big << std::flush;
    EXPECT_EQ(sink.str().size(), 9u + big.size());
    // The CRC runs on over everything written since the buffer was made, so the comparison
    // includes the first nine characters.
    std::string all = "123456789" + big;
    EXPECT_EQ(buf.get_crc(), ASHERBYL::calculate_crc16(reinterpret_cast<const unsigned char*>(all.data()), 0,
                                                       8ull * all.size(), 0xFFFF, 0x8408));
}

TEST(AsherbylConvert, StringToDword)
{
    struct ROW
    {
        const char* text;
        bool no_empty;
        bool ok;
        std::uint32_t value;
    };
    // The rows cover the edges: 4294967295 is the largest value accepted, an empty text depends on
    // no_empty, and a bare "0x" counts as zero.
    const ROW rows[] = {
        {"0", false, true, 0},           {"4294967295", false, true, 0xFFFFFFFF}, {"4294967296", false, false, 0},
        {"0x1aF", false, true, 0x1AF},   {"0XFFFFFFFF", false, true, 0xFFFFFFFF}, {"0x100000000", false, false, 0},
        {"12a", false, false, 0},        {"-1", false, false, 0},                 {"", false, true, 0},
        {"", true, false, 0},            {" 1", false, false, 0},                 {"0x", false, true, 0},
    };
    for (const ROW& r : rows) {
        // Starts as the opposite of the expected result, so a call that never writes it fails the
        // test.
        bool ok = !r.ok;
        EXPECT_EQ(ASHERBYL::convert_string_to_dword(r.text, r.no_empty, &ok), r.value) << r.text;
        EXPECT_EQ(ok, r.ok) << r.text;
    }
    MSG_TEST_CAPTURE capture;
    // With no flag to report through, the failure has to show up as one posted error.
    EXPECT_EQ(ASHERBYL::convert_string_to_dword("zz", false, nullptr), 0u);
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
}

TEST(AsherbylConvert, HexTextsAndBytes)
{
    // The second argument is a number of hex digits: 4 pads 0xAB with zeros, 2 keeps only the low
    // digits, and 9, more than a 32-bit value has, gives an empty text.
    EXPECT_EQ(ASHERBYL::convert_dword_to_hex_string(0xAB, 4, true), "0x00AB");
    EXPECT_EQ(ASHERBYL::convert_dword_to_hex_string(0x12345678, 2, false), "78");
    EXPECT_EQ(ASHERBYL::convert_dword_to_hex_string(1, 9, false), "");

    unsigned n = 0;
    bool ok = false;
    // The returned array is owned by the caller. A bit count of 0 lets the text set the size: five
    // digits, not counting the prefix and the underscore, need 3 bytes, here with the lowest
    // first.
    std::unique_ptr<unsigned char[]> le(
        ASHERBYL::convert_hex_string_to_byte_array("0x1_2345", 0, &n, true, &ok));
    ASSERT_TRUE(ok);
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(le[0], 0x45);
    EXPECT_EQ(le[1], 0x23);
    EXPECT_EQ(le[2], 0x01);
    // A count of 32 bits forces 4 bytes, and in this byte order the padding zeros come first.
    std::unique_ptr<unsigned char[]> be(ASHERBYL::convert_hex_string_to_byte_array("ABCD", 32, &n, false, &ok));
    ASSERT_TRUE(ok);
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(be[0], 0x00);
    EXPECT_EQ(be[1], 0x00);
    EXPECT_EQ(be[2], 0xAB);
    EXPECT_EQ(be[3], 0xCD);
    // The bytes in memory are 45 23 01. With both flags set they are printed in reverse behind a
    // prefix; with both clear, in memory order.
    EXPECT_EQ(ASHERBYL::convert_byte_array_to_hex_string(le.get(), 3, true, true), "0x012345");
    EXPECT_EQ(ASHERBYL::convert_byte_array_to_hex_string(le.get(), 3, false, false), "452301");

    // n still holds 4 from the call above, so the first round also shows that a failure resets it
    // to 0.
    for (const char* bad : {"", "0x", "12G4", "0x-1"}) {
        EXPECT_EQ(ASHERBYL::convert_hex_string_to_byte_array(bad, 8, &n, true, &ok), nullptr) << bad;
        EXPECT_FALSE(ok) << bad;
        EXPECT_EQ(n, 0u) << bad;
    }
}

TEST(AsherbylIni, NumberedAndHiddenSwitches)
{
    // Read before the setting exists, so the default must come back; the read after cfg_set_value
    // then proves the switch took effect.
    EXPECT_FALSE(ASHERBYL_INI::get_boolean(5, false));
    cfg_set_value(asherbyl_test_switch_name(ASHERBYL_SWITCH_BOOLEAN, 5).c_str(), "on");
    EXPECT_TRUE(ASHERBYL_INI::get_boolean(5, false));
    EXPECT_TRUE(ASHERBYL_INI::get_boolean(99, true));  // out of range: the default

    const std::string hidden = asherbyl_test_switch_name(ASHERBYL_SWITCH_HIDDEN_BOOLEAN, 1);
    ASSERT_FALSE(hidden.empty());
    EXPECT_FALSE(ASHERBYL_INI::get_encrypted_boolean(1, false));
    cfg_set_value(hidden.c_str(), "1");
    EXPECT_TRUE(ASHERBYL_INI::get_encrypted_boolean(1, false));
    // Switch 1 is on by now, so this shows that the numbers do not affect each other.
    EXPECT_FALSE(ASHERBYL_INI::get_encrypted_boolean(2, false));

    EXPECT_EQ(ASHERBYL_INI::get_encrypted_integer(2, -1), -1);
    cfg_set_value(asherbyl_test_switch_name(ASHERBYL_SWITCH_HIDDEN_INTEGER, 2).c_str(), "3");
    EXPECT_EQ(ASHERBYL_INI::get_encrypted_integer(2, -1), 3);

    // Encoded keys round-trip and a general key reads by its decoded name.
    EXPECT_EQ(ASHERBYL_SECURITY::decode_string_data_string(ASHERBYL_SECURITY::encode_string_data_string("RANGE_X")),
              "RANGE_X");
    // A text that cannot be decoded gives an empty string.
    EXPECT_EQ(ASHERBYL_SECURITY::decode_string_data_string("ABC"), "");
    cfg_set_value("RANGE_X_CRAM_DATA", "@1@2@");
    // The key is passed encoded and the setting was stored under its plain name, so the lookup
    // must decode it first.
    EXPECT_EQ(ASHERBYL_INI::get_general_ini(ASHERBYL_SECURITY::encode_string_data_string("RANGE_X_CRAM_DATA"), true,
                                            false),
              "@1@2@");
    cfg_set_value("OB_KEY", "0xab");
    // The last flag turns the value to upper case, including the x of the prefix.
    EXPECT_EQ(ASHERBYL_INI::get_general_ini("OB_KEY", false, true), "0XAB");
}

// Gives a local calendar date as eight digits, the form that follows the @ in a timed switch;
// negative arguments give past dates.
std::string date_text(int days_from_today)
{
    std::time_t t = std::time(nullptr) + static_cast<std::time_t>(days_from_today) * 86400;
    std::tm local{};
    localtime_r(&t, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d", &local);
    return buf;
}

TEST(AsherbylIni, TimedSwitches)
{
    const std::string primary = asherbyl_test_switch_name(ASHERBYL_SWITCH_TIMED_BOOLEAN, 1);
    const std::string alternate = asherbyl_test_switch_name(ASHERBYL_SWITCH_TIMED_BOOLEAN_ALTERNATE, 1);
    ASSERT_NE(primary, alternate);
    // Starts as true, so the check below also proves that the call writes it.
    bool expired = true;
    int days = 0;
    EXPECT_FALSE(ASHERBYL_INI::get_encrypted_timing_boolean(1, false, false, false, &expired, &days));
    EXPECT_FALSE(expired);

    cfg_set_value(alternate.c_str(), "on");
    // The alternate name counts only when the fourth argument is true: the same setting is ignored
    // here and honoured in the next call.
    EXPECT_FALSE(ASHERBYL_INI::get_encrypted_timing_boolean(1, false, false, false, nullptr, nullptr));
    EXPECT_TRUE(ASHERBYL_INI::get_encrypted_timing_boolean(1, false, false, true, nullptr, &days));
    // A switch without a date has no limit, reported as -1 days.
    EXPECT_EQ(days, -1);

    cfg_set_value(primary.c_str(), ("on@" + date_text(9)).c_str());
    EXPECT_TRUE(ASHERBYL_INI::get_encrypted_timing_boolean(1, false, false, false, &expired, &days));
    EXPECT_FALSE(expired);
    // A span of 9 to 11 is accepted, so the test does not depend on how part days are rounded.
    EXPECT_GE(days, 9);
    EXPECT_LE(days, 11);

    MSG_TEST_CAPTURE capture;
    cfg_set_value(primary.c_str(), ("on@" + date_text(-3)).c_str());
    // The default passed is true, yet the answer is false: an expired date overrides the default.
    // The days left stop at 0 and do not go negative.
    EXPECT_FALSE(ASHERBYL_INI::get_encrypted_timing_boolean(1, true, true, false, &expired, &days));
    EXPECT_TRUE(expired);
    EXPECT_EQ(days, 0);
    EXPECT_EQ(msg_test_count(MSG_TEST_WARNING), 1u);

    cfg_set_value(primary.c_str(), "on@20231341");  // not a date: the default
    EXPECT_TRUE(ASHERBYL_INI::get_encrypted_timing_boolean(1, true, false, false, nullptr, nullptr));
}

// GoogleTest builds a new fixture object for each test, so no test sees another's m_folder member.
class AsherbylFiles : public ::testing::Test
{
protected:
    // A failed write marks the test as failed but still returns the path, so the test body runs
    // on.
    std::string write(const std::string& name, const std::string& contents)
    {
        const std::string path = m_folder.file(name);
        EXPECT_TRUE(test_write_file(path, contents));
        return path;
    }
    TEST_FOLDER m_folder{"asherbyl_test_"};
};

TEST_F(AsherbylFiles, PartsFileIsReadWhole)
{
    const std::string text = "# parts\nDEV1 1 2 3 4 5 a:b 0 0 10 0 1 0x1 0xF 0 0x1/0x3 0 0x00000000000000000000\n";
    const std::string path = write("pgm_parts.txt", text);
    unsigned long size = 0;
    // The size comes back through the second argument and the caller owns the array. The
    // comparison below uses that size, so it needs no terminating null.
    std::unique_ptr<unsigned char[]> buf(ASHERBYL::read_pgm_parts(path, size));
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.get()), size), text);

    MSG_TEST_CAPTURE capture;
    // size still holds the length of the first file, so the next check proves that it is reset on
    // failure.
    EXPECT_EQ(ASHERBYL::read_pgm_parts(m_folder.file("missing.txt"), size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(ASHERBYL::read_pgm_parts(m_folder.path(), size), nullptr);  // a folder
    // One error for the missing file and one for the folder.
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 2u);
}

TEST_F(AsherbylFiles, DatDumpLayout)
{
    const std::string path = m_folder.file("out.dat");
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    const unsigned char bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05};
    // Each line holds one group with its last byte first, so 01 02 prints as 0201. The fifth byte
    // has no partner and gets a line of its own.
    EXPECT_TRUE(ASHERBYL::print_dat_file(f, bytes, 5, 2, "CRAM - Index 0 - 5 Bytes"));
    EXPECT_TRUE(ASHERBYL::print_dat_file(f, bytes, 5, 3, "odd"));  // 3 is taken as 2
    EXPECT_TRUE(ASHERBYL::print_dat_file(f, bytes, 4, 4, "four"));
    // Must come before the file is read back, as the output may still sit in the stream's buffer.
    std::fclose(f);
    EXPECT_EQ(test_read_file(path), "# CRAM - Index 0 - 5 Bytes\n0201\n0403\n05\n# odd\n0201\n0403\n05\n# four\n04030201\n");
    EXPECT_FALSE(ASHERBYL::print_dat_file(nullptr, bytes, 5, 2, "x"));
}

TEST(AsherbylNotify, NotificationKeepsItsAddresses)
{
    // The stray spaces, the two kinds of separator and the trailing comma must neither stay in the
    // addresses nor add an empty one.
    cfg_set_value("pgm_auto_email_0", " a@example.invalid ; b@example.invalid,");
    // With no recipient setting named, the call is refused.
    EXPECT_FALSE(ASHERBYL::send_auto_email_file({}, "s", "b", false, "", {}));
    EXPECT_TRUE(ASHERBYL::send_auto_email_file({ASHERBYL_INI_EMAIL_ADDR_DEVELOPERS}, "PGMIO Dev Info Manager notification",
                                               "Missing family", false, "", {}));
    const auto all = asherbyl_test_get_notifications();
    // Exactly one entry shows that the refused call above recorded nothing; the ASSERT also
    // protects the access to all[0].
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].subject, "PGMIO Dev Info Manager notification");
    EXPECT_EQ(all[0].addresses, (std::vector<std::string>{"a@example.invalid", "b@example.invalid"}));
}

}  // namespace
