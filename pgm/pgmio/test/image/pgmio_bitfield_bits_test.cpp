// Programming images: checksums, user codes, the option register, the internal-configuration
// block, PR option bits, clamp texts and dumps.
#include "pgmio_bitfield.h"

#include "fio.h"
#include "msg_test.h"
#include "pgmio_image_doubles.h"
#include "pgmio_options.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A bit count of 0 stands for eight bits per byte given. Any other count must leave room for all
// the bytes, since the copy takes every one of them. The result passes through the copy
// constructor, so the tests using this helper depend on that too.
PGMIO_BITFIELD image_of(const std::vector<unsigned char>& bytes, unsigned long bits = 0)
{
    PGMIO_BITFIELD image("quartz", bits != 0 ? bits : bytes.size() * 8);
    std::memcpy(image.get_base_address(), bytes.data(), bytes.size());
    return PGMIO_BITFIELD(image);
}

// The id is a plain number cast to the enum. The object comes from new and is not deleted here;
// the tests put it in a list that goes to the device's container.
PGMIO_PCF_OPTIONS* option(int id, std::int32_t addr, std::uint16_t size, std::uint8_t mask = 0xFF,
                          std::uint16_t position = 0)
{
    return new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(id), addr, size, false, mask, position);
}

// The default value is a single byte, so bits can describe at most eight option bits. The position
// is the register bit where the first of them goes, and the address is fixed at 0.
PGMIO_PCF_OPTIONS* option_with_default(int id, std::uint16_t size, std::uint8_t bits, std::uint16_t position)
{
    return new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(id), 0, size, false, new std::uint8_t[1]{bits}, 0xFF,
                                 position);
}
}  // namespace

// ---------------------------------------------------------------------------
// compute_checksum
// ---------------------------------------------------------------------------

TEST(PgmioBitfieldChecksum, WindowsLeaveOutTheirBits)
{
    // No two of these bytes share a set bit, so together they sum to 0xFF and each byte or bit
    // left out lowers the sum by an amount of its own.
    const std::vector<unsigned char> bytes = {0x11, 0x22, 0x44, 0x88};
    // start and bits describe the window that is left out of the sum, not the part that is summed.
    struct ROW
    {
        const char* what;
        bool include_all;
        std::uint32_t start;
        std::uint32_t bits;
        std::uint32_t sum;
    };
    // For the window of 8 bits at bit 4, byte 0 keeps its low nibble, 0x01, and byte 1 its high
    // nibble, 0x20. For the 3 bits at bit 9, byte 1 loses the mask 0x0E, and 0x22 becomes 0x20.
    const ROW rows[] = {
        {"all bytes", true, 0, 0, 0xFF},
        {"all bytes ignores the window", true, 8, 8, 0xFF},
        {"empty window leaves its byte out", false, 0, 0, 0x22 + 0x44 + 0x88},
        {"empty window in the middle", false, 16, 0, 0x11 + 0x22 + 0x88},
        {"whole middle byte", false, 8, 8, 0x11 + 0x44 + 0x88},
        {"window across a byte boundary", false, 4, 8, 0x01 + 0x20 + 0x44 + 0x88},
        {"window inside one byte", false, 9, 3, 0x11 + 0x20 + 0x44 + 0x88},
        {"window ending in the last byte", false, 24, 8, 0x11 + 0x22 + 0x44},
        {"window starting in the last byte", false, 30, 2, 0x11 + 0x22 + 0x44},
        {"start window", false, 0, 16, 0x44 + 0x88},
    };
    const PGMIO_BITFIELD image = image_of(bytes);
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(image.compute_checksum(nullptr, row.include_all, row.start, row.bits), row.sum);
    }
    // The first window ends at bit 33 of a 32-bit image. The second call shows that the bound is
    // checked even when all bytes are asked for and the window is otherwise ignored.
    EXPECT_FATAL_INTERNAL_ERROR(image.compute_checksum(nullptr, false, 25, 8), "end_byte <= i", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(image.compute_checksum(nullptr, true, 40, 0), "end_byte <= i", "PGMIO");
    // A window whose bound would wrap in 32 bits is refused, not read.
    EXPECT_FATAL_INTERNAL_ERROR(image.compute_checksum(nullptr, false, 0xFFFFFFF0u, 0x20), "end_byte <= i", "PGMIO");
}

TEST(PgmioBitfieldChecksum, LastBytesAndCffCountTheirValidBitsOnly)
{
    struct ROW
    {
        const char* what;
        unsigned long bits;
        unsigned long cff_bits;
        std::uint32_t sum;
    };
    // 30 bits are three full bytes and six bits, 0x3F. The 12 CFF bits add 0xFF and 0x0F to the
    // image's own 0xFF.
    const ROW rows[] = {
        {"one byte of 5 bits", 5, 0, 0x1F},
        {"30 bits", 30, 0, 3 * 0xFF + 0x3F},
        {"empty image", 0, 0, 0},
        {"empty image with CFF", 0, 3, 0x07},
        {"image and CFF", 8, 12, 0xFF + 0xFF + 0x0F},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        const PGMIO_BITFIELD image("quartz", row.bits, true, row.cff_bits, true);
        // Fill every byte, the bits past the size too: they must not count.
        if (image.get_byte_size() != 0)
            std::memset(const_cast<unsigned char*>(image.get_base_address()), 0xFF, image.get_byte_size());
        // An empty part is not written to, so the test assumes nothing about its base address.
        if (row.cff_bits != 0)
            std::memset(image.get_cff_base_address(), 0xFF, (row.cff_bits + 7) / 8);
        EXPECT_EQ(image.compute_checksum(nullptr, true, 0, 0), row.sum);
    }
}

TEST(PgmioBitfieldChecksum, AllBytesSumWrapsAt32BitsLikePlainAddition)
{
    std::mt19937 random(7);
    // The lengths lie around 8 and 1024, with a long odd one at the end, so a sum taken in blocks
    // has to deal with leftover bytes as well.
    for (std::size_t n : {1u, 7u, 8u, 9u, 1023u, 1024u, 70001u})
    {
        SCOPED_TRACE(n);
        PGMIO_BITFIELD image("quartz", n * 8);
        std::uint32_t expected = 0;
        for (std::size_t i = 0; i < n; ++i)
        {
            image.get_base_address()[i] = static_cast<unsigned char>(random());
            expected += image.get_base_address()[i];
        }
        EXPECT_EQ(image.compute_checksum(nullptr, true, 0, 0), expected);
    }
    // 17 million 0xFF bytes pass 2^32.
    const unsigned long n = 17'000'000;
    // 17,000,000 x 255 is 4,335,000,000. The product is formed in 64 bits and then cut to 32,
    // which leaves 40,032,704.
    const PGMIO_BITFIELD big("quartz", n * 8, true);
    EXPECT_EQ(big.compute_checksum(nullptr, true, 0, 0), static_cast<std::uint32_t>(std::uint64_t(n) * 255));
}

TEST(PgmioBitfieldChecksum, AllBytesSumAgreesWithPython)
{
    if (!outside_tool_installed(OUTSIDE_TOOL::PYTHON3, "the sum is not computed by python"))
        return;
    TEST_FOLDER folder;
    std::mt19937 random(11);
    // The largest possible sum, 300001 x 255, stays far below 2^32. This test therefore checks the
    // adding, and the one above the wrap.
    std::vector<unsigned char> bytes(300001);
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(random());
    const std::string path = folder.file("image.bin");
    ASSERT_TRUE(test_write_file(path, bytes));
    // Python integers do not wrap, so the remainder by 2**32 brings the result into the range of
    // the checksum.
    const std::string command = outside_tool_path(OUTSIDE_TOOL::PYTHON3) +
                                " -c \"import sys; print(sum(open(sys.argv[1], 'rb').read()) % 2**32)\" " + path;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[64] = {};
    // fgets gives null when the command prints nothing, so a Python that fails to start ends the
    // test here instead of being read as a sum of 0.
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    pclose(pipe);
    const PGMIO_BITFIELD image = image_of(bytes);
    // strtoul stops at the newline that print adds.
    EXPECT_EQ(image.compute_checksum(nullptr, true, 0, 0), std::strtoul(line, nullptr, 10));
}

TEST(PgmioBitfieldChecksum, TaintedImagesAreSummedUntainted)
{
    PGMIO_TEST_PCF_SOURCE pcf;
    const ZUR_UROICE* device = pcf.device("ZQ10", 5);
    PGMIO_BITFIELD image = image_of({0x01, 0x03, 0x10});
    image.set_tainted_flag(true);
    // The library's own column swap leaves a family without MEAB RAM columns as it is.
    EXPECT_EQ(image.compute_checksum(device, true, 0, 0), 0x01u + 0x03u + 0x10u);
    // With this swap in place the first two bytes are expected with their bits reversed, 0x01 as
    // 0x80 and 0x03 as 0xC0. The third stays 0x10, where a reversal would give 0x08.
    PGMIO_TEST_MEAB_SWAP swap(0, 2);
    EXPECT_EQ(image.compute_checksum(device, true, 0, 0), 0x80u + 0xC0u + 0x10u);
    EXPECT_EQ(image.get_base_address()[0], 0x01);  // the image itself is not changed
    EXPECT_EQ(image.compute_checksum(nullptr, true, 0, 0), 0x14u);  // no device: as it is
    image.set_tainted_flag(false);
    EXPECT_EQ(image.compute_checksum(device, true, 0, 0), 0x14u);
    // Of the three sums taken since the swap was set up, just the first had both a device and the
    // tainted flag, so one call is expected.
    EXPECT_EQ(swap.calls(), 1);
}

// ---------------------------------------------------------------------------
// get_checksum and user codes by family
// ---------------------------------------------------------------------------

TEST(PgmioBitfieldChecksum, GetChecksumTakesTheWindowOfTheUserFamily)
{
    PGMIO_TEST_PCF_SOURCE pcf;
    // The bytes run 0x10, 0x21, 0x32 up to 0x87 and are all different, so a shifted window changes
    // the sum.
    PGMIO_BITFIELD image("quartz", 64);
    for (unsigned i = 0; i < 8; ++i)
        image.get_base_address()[i] = static_cast<unsigned char>(0x10 * (i + 1) + i);

    PGMIO_DEVICE_INFO assembled;
    assembled.support_ba_flow = true;
    const ZUR_UROICE* db_flash = pcf.device("MT25QL512", 10, 10, &assembled);
    pcf.give(db_flash, 64, {});
    const ZUR_UROICE* ba = pcf.device("ZB1", 70, 70, &assembled);
    const ZUR_UROICE* f21 = pcf.device("Z21", 21);
    pcf.give(f21, 64, {});
    const ZUR_UROICE* f22 = pcf.device("Z22", 22);
    // The window must come from option 10, at bit 8 with 16 bits. Option 1 is there to be passed
    // over.
    pcf.give(f22, 64, {option(10, 8, 16), option(1, 0, 8)});
    const ZUR_UROICE* f58 = pcf.device("Z58", 58);
    // For this device the expected window starts at 16 + 8: the option's address is 8, and 16 is
    // added to it.
    pcf.give(f58, pgmio_test_make_brannow_device(2, 0x1000, {0}))->set_options_list(
        new std::vector<PGMIO_PCF_OPTIONS*>{option(10, 8, 8)});
    const ZUR_UROICE* f35 = pcf.device("Z35", 35);
    // The window is counted back from the end of the device's own bit count, not of the image: 48
    // - 32 = 16 here, and 40 - 16 = 24 for family 39.
    pcf.give(f35, 48, {});
    const ZUR_UROICE* f39 = pcf.device("Z39", 39);
    pcf.give(f39, 40, {});
    const ZUR_UROICE* f41 = pcf.device("Z41", 41);
    // These options mark single bits by byte address and mask instead of one window. Their bits
    // are taken off the full sum: 0x21 & 0x0F from byte 1 and 0x87 & 0x80 from byte 7.
    pcf.give(f41, 64, {option(67, 1, 1, 0x0F), option(67, 7, 1, 0x80)});
    const ZUR_UROICE* other = pcf.device("Z5", 5);
    pcf.give(other, 64, {});

    struct ROW
    {
        const ZUR_UROICE* device;
        bool include_all;
        std::uint32_t expected;
    };
    // Most expected values come from compute_checksum with the window spelled out, so this table
    // tests the choice of window and relies on the tests above for the sums themselves. The ba row
    // expects a constant that is no sum of these bytes, which add up to 0x25C.
    const ROW rows[] = {
        {db_flash, false, image.compute_checksum(db_flash, true, 0, 0)},
        {ba, false, 0x12345678u},
        {f21, false, image.compute_checksum(f21, true, 0, 0)},
        {f22, false, image.compute_checksum(f22, false, 8, 16)},
        {f58, false, image.compute_checksum(f58, false, 16 + 8, 8)},
        {f35, false, image.compute_checksum(f35, false, 16, 32)},
        {f35, true, image.compute_checksum(f35, true, 0, 0)},
        {f39, false, image.compute_checksum(f39, false, 24, 16)},
        {f41, false, image.compute_checksum(f41, true, 0, 0) - (0x21 & 0x0F) - (0x87 & 0x80)},
        {f41, true, image.compute_checksum(f41, true, 0, 0)},
        {other, false, image.compute_checksum(other, false, 0, 0)},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.device->get_name() + (row.include_all ? " all" : ""));
        EXPECT_EQ(image.get_checksum(row.device, row.include_all, false), row.expected);
    }
    // The windows differ from one another, so a wrong dispatch shows.
    EXPECT_NE(rows[3].expected, rows[5].expected);

    const ZUR_UROICE* bare = pcf.device("ZBARE", 5);
    // Without a container there is no bit count or option list to take a window from, so the call
    // must end in a fatal error.
    pcf.withdraw_container(bare);
    EXPECT_FATAL_INTERNAL_ERROR(image.get_checksum(bare, false, false), "device->get_pcf_info()!= NULL", "PGMIO");
    const ZUR_UROICE* long_count = pcf.device("ZLONG", 35);
    // A count of 72 bits would put the 32-bit window at bits 40 to 71, past the 64 bits of the
    // image.
    pcf.give(long_count, 72, {});
    EXPECT_FATAL_INTERNAL_ERROR(image.get_checksum(long_count, false, false), "device bit count inside the image",
                                "PGMIO");
}

TEST(PgmioBitfieldChecksum, HollerdChecksumOfTheUserFlash)
{
    PGMIO_TEST_PCF_SOURCE pcf;
    const ZUR_UROICE* device = pcf.device("Z57", 57);
    pcf.give(device, 16, {option(67, 0, 1, 0xFF)});
    // The image holds 16 one bits, and the area behind it 12. With the last argument true the sum
    // is that of the area, 0xFF + 0x0F. With false it is the image's, less the bits that option 67
    // marks, which leaves byte 1.
    PGMIO_BITFIELD image("quartz", 16, true, 0, false, 12, true);
    EXPECT_EQ(image.compute_hollerd_checksum(device, false, true), 0xFFu + 0x0Fu);
    EXPECT_EQ(image.compute_hollerd_checksum(device, false, false), 0xFFu);  // byte 0 cleared
    pcf.give(device, 16, {option(67, 0, 2)});  // a second set is not read: the first counts
    // A fresh device is needed for the two-byte option, because the first set given to a device
    // stays in force.
    const ZUR_UROICE* wide = pcf.device("Z41", 41);
    pcf.give(wide, 16, {option(67, 0, 2)});
    EXPECT_FATAL_INTERNAL_ERROR(image.compute_hollerd_checksum(wide, false, false), "option->m_size == 1", "PGMIO");
}

TEST(PgmioBitfieldUserCode, ReadFromTheImageBitsByFamily)
{
    PGMIO_TEST_PCF_SOURCE pcf;
    PGMIO_BITFIELD image = image_of({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF});
    // This is the stored code, which families that keep no code in the image bits are expected to
    // return.
    image.set_jtag_user_code(0x5555);

    const ZUR_UROICE* f22 = pcf.device("Z22", 22);
    pcf.give(f22, 64, {option(10, 12, 32)});
    const ZUR_UROICE* f37 = pcf.device("Z37", 37);
    pcf.give(f37, 64, {});
    const ZUR_UROICE* f36 = pcf.device("Z36", 36);
    pcf.give(f36, 64, {});
    const ZUR_UROICE* f62 = pcf.device("Z62", 5, 62);
    const ZUR_UROICE* other = pcf.device("Z5", 5);
    pcf.give(other, 64, {});
    const ZUR_UROICE* f41 = pcf.device("Z41", 41);
    std::vector<PGMIO_PCF_OPTIONS*> bits;
    // Each of the 32 options stands for one bit of the code, four to a byte, and their order in
    // the list gives the bit number.
    for (int i = 0; i < 32; ++i)
        bits.push_back(option(67, i / 4, 1, static_cast<std::uint8_t>(1u << (i % 4))));
    pcf.give(f41, 64, bits);
    const ZUR_UROICE* f41_short = pcf.device("Z41S", 41);
    // Clearing drops the pointers without deleting the options, which the first device's list
    // still uses.
    bits.clear();
    // One option short of 32, so the count check must fail.
    for (int i = 0; i < 31; ++i)
        bits.push_back(option(67, 0, 1, 1));
    pcf.give(f41_short, 64, bits);

    struct ROW
    {
        const ZUR_UROICE* device;
        std::uint32_t code;
    };
    // Field bits 12..43: 0x89674523 >> 4 with the nibble of byte 5 on top.
    const ROW rows[] = {
        {f22, 0xB8967452u},
        {f37, 0xEFCDAB89u},
        {f36, 0x0000EFCDu},
        {f62, 0x5555u},
        {other, 0x5555u},
        // Bit i is bit i % 4 of byte i / 4: the low nibbles 1, 3, 5, ... F, then complemented.
        {f41, ~0xFDB97531u},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.device->get_name());
        // Reading by device also stores the code that was read, as the last check in this loop
        // shows. Without this reset, the rows expecting 0x5555 would get the code of the row
        // before.
        image.set_jtag_user_code(0x5555);
        EXPECT_EQ(image.get_jtag_user_code(row.device), row.code);
        EXPECT_EQ(image.get_jtag_user_code(), row.code);
    }
    EXPECT_FATAL_INTERNAL_ERROR(image.get_jtag_user_code(f41_short), "jtag_uc_bit_count == 32", "PGMIO");

    const ZUR_UROICE* outside = pcf.device("Z22O", 22);
    // The field would end at bit 72 of a 64-bit image.
    pcf.give(outside, 64, {option(10, 40, 32)});
    EXPECT_FATAL_INTERNAL_ERROR(image.get_jtag_user_code(outside), "user-code field inside the image", "PGMIO");
}

TEST(PgmioBitfieldUserCode, AutoUserCodeIsTheChecksumWrittenIntoTheImage)
{
    PGMIO_TEST_PCF_SOURCE pcf;
    const ZUR_UROICE* f35 = pcf.device("Z35", 35);
    pcf.give(f35, 64, {});
    const ZUR_UROICE* f39 = pcf.device("Z39", 39);
    pcf.give(f39, 48, {});
    const ZUR_UROICE* other = pcf.device("Z5", 5);
    pcf.give(other, 64, {});

    // For family 35 the window is the last four bytes, so the sum is 0x10 + 0x20 + 0x30 + 0x40 =
    // 0xA0. The code is written into the window itself, which the sum leaves out, so storing it
    // does not change the checksum it came from.
    PGMIO_BITFIELD image = image_of({0x10, 0x20, 0x30, 0x40, 0xAA, 0xBB, 0xCC, 0xDD});
    image.set_auto_usercode(f35);
    EXPECT_EQ(image.get_jtag_user_code(), 0xA0u);
    EXPECT_EQ(std::vector<unsigned char>(image.get_base_address() + 4, image.get_base_address() + 8),
              (std::vector<unsigned char>{0xA0, 0, 0, 0}));
    EXPECT_EQ(image.get_jtag_user_code(f35), 0xA0u);  // read back from the bits written

    PGMIO_BITFIELD sixteen = image_of({0x10, 0x20, 0x30, 0x40, 0xAA, 0xBB, 0xCC, 0xDD});
    sixteen.set_auto_usercode(f39);
    // Bytes 4 and 5 hold the window; bytes 6 and 7 lie past it and count.
    EXPECT_EQ(sixteen.get_jtag_user_code(), 0x10u + 0x20 + 0x30 + 0x40 + 0xCC + 0xDD);
    // The sum is 0xA0 + 0xCC + 0xDD = 0x249, stored low byte first.
    EXPECT_EQ(sixteen.get_base_address()[4], 0x49);
    EXPECT_EQ(sixteen.get_base_address()[5], 0x02);
    EXPECT_EQ(sixteen.get_base_address()[6], 0xCC);

    PGMIO_BITFIELD plain = image_of({0x10, 0x20, 0x30, 0x40, 0xAA, 0xBB, 0xCC, 0xDD});
    // This family has no place for the code in the image bits: the code is stored beside them and
    // byte 4 keeps its 0xAA.
    plain.set_auto_usercode(other);
    EXPECT_EQ(plain.get_jtag_user_code(), plain.compute_checksum(other, false, 0, 0));
    EXPECT_EQ(plain.get_base_address()[4], 0xAA);

    EXPECT_FATAL_INTERNAL_ERROR(plain.set_auto_usercode(nullptr), "device != NULL", "PGMIO");
}

// ---------------------------------------------------------------------------
// Option register
// ---------------------------------------------------------------------------

TEST(PgmioBitfieldOptionRegister, SixteenAndThirtyTwoBitValues)
{
    // reg_bits is the register size before the write, and wide chooses between the 32-bit and the
    // 16-bit setter.
    struct ROW
    {
        unsigned long reg_bits;
        bool wide;
        std::uint32_t value;
        std::vector<unsigned char> bytes;
        std::uint32_t reg_bits_after;
        std::uint32_t read_back;
    };
    // A write raises the register to 16 or 32 bits when it is smaller, as with 8 to 16 and 20 to
    // 32, but does not shrink one of 64. A 16-bit write leaves the upper two bytes at 0xFF, which
    // is why 0x1234 reads back as 0xFFFF1234.
    const ROW rows[] = {
        {0, false, 0x1234, {0x34, 0x12, 0xFF, 0xFF}, 16, 0xFFFF1234u},
        {8, false, 0xABCD, {0xCD, 0xAB, 0xFF, 0xFF}, 16, 0xFFFFABCDu},
        {0, true, 0x11223344, {0x44, 0x33, 0x22, 0x11}, 32, 0x11223344u},
        {20, true, 0x01020304, {0x04, 0x03, 0x02, 0x01}, 32, 0x01020304u},
        {64, false, 0x1234, {0x34, 0x12, 0xFF, 0xFF}, 64, 0xFFFF1234u},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.reg_bits << (row.wide ? " wide" : " narrow"));
        PGMIO_BITFIELD image("quartz", 8, false, 0, false, 0, false, row.reg_bits, false);
        if (row.wide)
            image.set_option_reg(static_cast<unsigned long>(row.value));
        else
            image.set_option_reg(static_cast<unsigned short>(row.value));
        // Four bytes are read even when the size afterwards is 16 bits, so the storage must not be
        // shorter than that.
        EXPECT_EQ(std::vector<unsigned char>(image.get_option_reg_base_address(),
                                             image.get_option_reg_base_address() + 4),
                  row.bytes);
        EXPECT_NE(image.get_option_reg_shadow_base_address(), nullptr);
        EXPECT_EQ(image.get_option_reg_bit_size(), row.reg_bits_after);
        EXPECT_EQ(image.get_option_reg(), row.read_back);
    }
}

TEST(PgmioBitfieldOptionRegister, StorageFollowsTheRegisterSizeAndKeepsItsBytes)
{
    // Reads as many bytes as the size claims, so storage that had not grown with the size would be
    // overrun here.
    const auto register_bytes = [](const PGMIO_BITFIELD& image) {
        const unsigned char* r = image.get_option_reg_base_address();
        return std::vector<unsigned char>(r, r + (image.get_option_reg_bit_size() + 7) / 8);
    };
    {
        SCOPED_TRACE("size raised after the value was set");
        PGMIO_BITFIELD image("quartz", 8);
        image.set_option_reg(static_cast<unsigned long>(0x11223344));
        // The four bytes already set must survive the growth, and the new ones must be zero. The
        // copy constructor and the dump are then held to the same eight bytes.
        image.set_option_reg_bit_size(64);
        const std::vector<unsigned char> expected{0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0};
        EXPECT_EQ(register_bytes(image), expected);
        EXPECT_EQ(register_bytes(PGMIO_BITFIELD(image)), expected);
        std::ostringstream text;
        image.dump(text, nullptr, true);
        EXPECT_NE(text.str().find("\tOption Register\n"), std::string::npos);
        EXPECT_NE(text.str().find("\t       7\t00\n"), std::string::npos);
    }
    {
        SCOPED_TRACE("a shorter shadow handed in leaves the register alone");
        PGMIO_BITFIELD image("quartz", 8);
        image.set_option_reg(static_cast<unsigned short>(0x1234));
        // Two bytes are handed in, yet byte 3 is read below and must be 0, so the shadow has to be
        // extended to the four bytes of the register storage.
        image.set_option_reg_shadow_base_address(new unsigned char[2]{1, 2});
        EXPECT_EQ(image.get_option_reg(), 0xFFFF1234u);
        EXPECT_EQ(image.get_option_reg_shadow_base_address()[1], 2);
        EXPECT_EQ(image.get_option_reg_shadow_base_address()[3], 0);
    }
    {
        SCOPED_TRACE("a register handed in before its size");
        PGMIO_BITFIELD image("quartz", 8);
        // Setting the size afterwards must keep the array's bytes instead of replacing them with
        // fresh storage.
        image.set_option_reg_base_address(new unsigned char[4]{1, 2, 3, 4});
        image.set_option_reg_bit_size(32);
        EXPECT_EQ(image.get_option_reg(), 0x04030201u);
    }
}

// ---------------------------------------------------------------------------
// Internal-configuration block and PR option bits
// ---------------------------------------------------------------------------

TEST(PgmioBitfieldIcb, WrittenThenReadGivesTheRecordBack)
{
    PGMIO_BITFIELD image("quartz", 8);
    const DSET_QX_DEV_OPTIONS_INFO defaults;
    // The write creates the 64-bit block. Reading from an image without one is a fatal error, as
    // the end of this test shows.
    image.write_qx_icb_data_for_sof(&defaults);
    ASSERT_EQ(image.get_icb_data_bit_size(), 64u);
    // Pull-ups (2, 3), CFM0 (4), SSM clock (10), disable test (12).
    EXPECT_EQ(std::vector<unsigned char>(image.get_icb_data(), image.get_icb_data() + 8),
              (std::vector<unsigned char>{0x1C, 0x14, 0, 0, 0, 0, 0, 0}));

    // Several values are wider than their fields, to show that the extra bits are cut off and do
    // not spill into the neighbouring fields.
    DSET_QX_DEV_OPTIONS_INFO record;
    record.m_por = 0x7;               // 2 bits kept
    record.m_io_pullup = false;
    record.m_isp_source = true;
    record.m_epof = true;
    record.m_watchdog_enabled = true;
    record.m_watchdog_value = 0x1ABC;  // 12 bits kept
    record.m_fallback_address_enabled = true;
    record.m_fallback_address = 0x9876543;  // 24 bits kept
    record.m_enable_test = true;
    record.m_disable_test = false;
    image.write_qx_icb_data_for_sof(&record);
    // The address's 24 bits take positions 27 to 50, so byte 6 holds its top three. For 0x876543
    // these are 0, 0 and 1 from the lowest up, which gives 0x04.
    EXPECT_EQ(image.get_icb_data()[6], 0x04);  // bit 50, the fallback address's top bit
    EXPECT_EQ(image.get_icb_data()[7], 0x00);  // bits 51 to 63 stay 0

    DSET_QX_DEV_OPTIONS_INFO back;
    // Preset to the opposite of what was written, so the reader must clear flags as well as set
    // them.
    back.m_spi = true;
    image.read_qx_icb_data_for_sof(&back);
    EXPECT_EQ(back.m_por, 0x3u);
    EXPECT_FALSE(back.m_io_pullup);
    EXPECT_TRUE(back.m_spi_io_pullup);
    EXPECT_TRUE(back.m_isp_source);
    EXPECT_TRUE(back.m_epof);
    EXPECT_FALSE(back.m_spi);
    EXPECT_TRUE(back.m_watchdog_enabled);
    // 0x1ABC loses its top digit in the 12-bit field, as 0x9876543 does in the 24-bit one below.
    EXPECT_EQ(back.m_watchdog_value, 0xABCu);
    EXPECT_TRUE(back.m_fallback_address_enabled);
    EXPECT_EQ(back.m_fallback_address, 0x876543u);
    EXPECT_TRUE(back.m_enable_test);
    EXPECT_FALSE(back.m_disable_test);

    const PGMIO_BITFIELD without("quartz", 8);
    EXPECT_FATAL_INTERNAL_ERROR(without.read_qx_icb_data_for_sof(&back), "icb_data != NULL", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(image.write_qx_icb_data_for_sof(nullptr), "internal_configuration_option != NULL",
                                "PGMIO");
}

TEST(PgmioBitfieldPrOptions, DefaultBitsGoToTheirRegisterPositions)
{
    PGMIO_TEST_PCF_SOURCE pcf;
    const ZUR_UROICE* device = pcf.device("Z18", 18);
    pcf.give(device, 8,
             {option_with_default(133, 3, 0b101, 4), option_with_default(140, 3, 0b111, 0),
              option_with_default(151, 3, 0b111, 14)});
    PGMIO_BITFIELD image("quartz", 8, false, 0, false, 0, false, 16, false);
    image.write_pr_options_bits_for_sof(device);
    // Bits 4 and 6 from option 133; bits 14 and 15 from option 151, whose third bit would be
    // bit 16, the register's size, and is left out; option 140 is not a PR option.
    EXPECT_EQ(std::vector<unsigned char>(image.get_option_reg_base_address(), image.get_option_reg_base_address() + 4),
              (std::vector<unsigned char>{0x50, 0xC0, 0, 0}));

    const ZUR_UROICE* other = pcf.device("Z3", 3);
    PGMIO_BITFIELD untouched("quartz", 8, false, 0, false, 0, false, 16, false);
    // Family 3 writes no PR option bits, so the register keeps its zeros.
    untouched.write_pr_options_bits_for_sof(other);
    EXPECT_EQ(untouched.get_option_reg(), 0u);

    const ZUR_UROICE* beyond = pcf.device("Z8", 8);
    // Position 17 is already past the 16-bit register. A start beyond the size is fatal, while an
    // option that starts inside and runs over the end, like 151 above, is just cut.
    pcf.give(beyond, 8, {option_with_default(152, 2, 0b11, 17)});
    EXPECT_FATAL_INTERNAL_ERROR(image.write_pr_options_bits_for_sof(beyond), "start_index <= m_option_reg_bit_size",
                                "PGMIO");
}

// ---------------------------------------------------------------------------
// Texts and dumps
// ---------------------------------------------------------------------------

TEST(PgmioBitfieldText, ClampTextsAreCutAtSemicolons)
{
    struct ROW
    {
        std::string text;
        std::vector<std::string> list;
    };
    // Each semicolon closes an entry, and text left after the last one forms an entry too. A
    // semicolon at the very end adds no empty entry, but two in a row do.
    const ROW rows[] = {
        {"", {}},
        {"S", {"S"}},
        {"S;a,b,1,0;", {"S", "a,b,1,0"}},
        {"Z;;c,d,0,1;", {"Z", "", "c,d,0,1"}},
        {";", {""}},
    };
    PGMIO_BITFIELD image("quartz", 8);
    // The list starts out filled, so the first row shows that an empty text clears it.
    image.set_clamp_vector(std::string("X;Y"));
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.text);
        // The pointer form empties the string it is given, so each row hands over a copy.
        std::string text = row.text;
        image.set_clamp_vector(&text);
        EXPECT_EQ(*image.get_clamp_vector(), row.list);
        EXPECT_TRUE(text.empty());
    }
    EXPECT_FATAL_INTERNAL_ERROR(image.set_clamp_vector(static_cast<std::string*>(nullptr)), "clamp_string != NULL",
                                "PGMIO");

    // The parts are joined by commas, with the flag as 1 or 0. An empty name or a null character
    // leaves its place empty but keeps the commas.
    EXPECT_EQ(PGMIO_BITFIELD::format_clamp_tag_string("PIN_A1", "led", '1', true), "PIN_A1,led,1,1");
    EXPECT_EQ(PGMIO_BITFIELD::format_clamp_tag_string("PIN_A1", "", '\0', false), "PIN_A1,,,0");

    // The length is given because a hash is raw bytes. Each byte becomes two lowercase digits:
    // 0x0a keeps its leading zero, and 0xff must not be widened as a negative char.
    image.set_project_hash(std::string("\x0a\xff", 2));
    EXPECT_EQ(image.get_project_hash_string(), "0x0aff");
    image.set_project_hash("");
    EXPECT_EQ(image.get_project_hash_string(), "0x");
}

TEST(PgmioBitfieldDump, TextWithAndWithoutData)
{
    PGMIO_TEST_PCF_SOURCE pcf;
    const ZUR_UROICE* device = pcf.device("ZQ10", 5);
    // Both parts are filled with ones but end inside a byte, so the dump has to mask the last one:
    // 12 bits print as ff and 0f, and 4 CFF bits as 0f.
    PGMIO_BITFIELD image("quartz", 12, true, 4, true);
    image.set_read_file_creator("reader");
    image.set_jtag_user_code(0xBEEF);
    image.set_security(2);
    image.set_remote_update(true);
    image.set_clamp_vector(std::string("S;p,u,1,0"));
    // The characters have no terminating null, so the dump must go by the count. It breaks the
    // line after 33 characters, which leaves the last one, h, on a line of its own.
    char sld[34];
    for (int i = 0; i < 34; ++i)
        sld[i] = static_cast<char>('a' + i % 26);
    image.set_sld_tag_data(34, sld);
    image.set_sec_bitfield(new PGMIO_SEC_BITFIELD(8, true));

    std::ostringstream text;
    image.dump(text, device, true);
    const std::string header = "\tbyte address\tb7 b6 b5 b4 b3 b2 b1 b0\n\t____________\t_______________________\n\n";
    EXPECT_EQ(text.str(), "Device: ZQ10\n"
                          "Creator: reader\n"
                          "Comment: Untitled\n"
                          "Option Register: 0x0\n"
                          "JTAG User Code: 0xbeef\n"
                          "Security: 2\n"
                          "POF ID: 1\n"
                          "Bits: 12\n"
                          "CFF Bits: 4\n"
                          "UNVM Bits: 0\n"
                          "Remote Update: ON\n"
                          "Local Update: OFF\n"
                          "ISP Clamp: S;\n\t\tp,u,1,0;\n\t\t"
                          "SLD characters: 34abcdefghijklmnopqrstuvwxyzabcdefg\nh\n" +
                              header + "\t       0\tff\n\t       1\t0f\n" + "\tCFF\n" + header + "\t       0\t0f\n" +
                              "\tSEC BITFIELD DATA\n" + header + "\t       0\tff\n");

    // For a register of 40 bits the dump gives the size after the other bit counts instead of a
    // value near the top. Without a device, clamps, SLD characters or the data flag, their lines
    // are left out.
    const PGMIO_BITFIELD wide("quartz", 8, false, 0, false, 0, false, 40, false);
    std::ostringstream brief;
    wide.dump(brief, nullptr, false);
    EXPECT_EQ(brief.str(), "Creator: \nComment: Untitled\nJTAG User Code: 0x0\nSecurity: 0\nPOF ID: 1\nBits: 8\n"
                           "CFF Bits: 0\nUNVM Bits: 0\nOption Register Bits: 40\nRemote Update: OFF\n"
                           "Local Update: OFF\n");
}

TEST(PgmioBitfieldDump, ToAFileBesideThePath)
{
    MSG_TEST_CAPTURE capture;
    TEST_FOLDER folder;
    const PGMIO_BITFIELD image("quartz", 8);
    // The text goes to the given path with txt added to its end, and no other file may appear in
    // the folder.
    ASSERT_TRUE(image.dump(FIO_PATH(folder.file("design.pof")), nullptr, false));
    // The form that writes to a stream supplies the expected text, so both forms must produce the
    // same content.
    std::ostringstream expected;
    image.dump(expected, nullptr, false);
    EXPECT_EQ(test_read_file(folder.file("design.poftxt")), expected.str());
    EXPECT_EQ(folder.names(), std::vector<std::string>{"design.poftxt"});

    // The folder does not exist, so opening fails. The call must return false and report one error
    // that names the full output path.
    EXPECT_FALSE(image.dump(FIO_PATH(folder.file("missing/design.pof")), nullptr, false));
    ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
    EXPECT_NE(msg_test_get_messages()[0].text.find("missing/design.poftxt"), std::string::npos);
    EXPECT_EQ(msg_test_get_messages()[0].name, "EPGMIO_FILE_IO_ERROR");
}

// The dump's byte lines against the same lines spelled out with printf, over enough bytes for
// indices of one to six digits and many blocks of output.
TEST(PgmioBitfieldDump, ByteLinesEqualPrintfFormatting)
{
    // The last index is 150000, the first range with six digits.
    const std::uint32_t n_bytes = 150001;
    PGMIO_BITFIELD image("quartz", 8 * n_bytes);
    std::mt19937 bitfield_dump_random(98);
    for (std::uint32_t i = 0; i < n_bytes; ++i)
        image.get_base_address()[i] = static_cast<unsigned char>(bitfield_dump_random());
    std::ostringstream text;
    image.dump(text, nullptr, true);
    const std::string header = "\tbyte address\tb7 b6 b5 b4 b3 b2 b1 b0\n\t____________\t_______________________\n\n";
    std::string expected = header;
    char line[32];
    for (std::uint32_t i = 0; i < n_bytes; ++i)
    {
        // The index is right-aligned in eight places, so a line has 13 characters for every index
        // used here and fits the buffer.
        std::snprintf(line, sizeof line, "\t%8u\t%02x\n", i, image.get_base_address()[i]);
        expected += line;
    }
    // The summary lines before the header are skipped. From the header on, the text must match to
    // its very end, so nothing may follow the byte lines.
    const std::size_t at = text.str().find(header);
    ASSERT_NE(at, std::string::npos);
    // Comparing to a plain true or false keeps two texts of about 2 MB each out of the failure
    // message.
    EXPECT_TRUE(text.str().compare(at, std::string::npos, expected) == 0);
}
