// Ulvek HEX writers: exact records of the address edge cases, a round trip through a plain
// record reader over many starts, sizes and directions, refused wraps, append, the brannow flag
// bit and an outside reader.
#include "pgmio_hex_writer.h"

#include "fio.h"
#include "msg_test.h"
#include "pgmio_bit_vector.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_hex_record.h"
#include "pgmio_hex_test_parse.h"
#include "pgmio_options.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"
#include "test_superuser_places.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
// Byte i is i * 7 + 3 modulo 256, so byte 0 is 0x03, byte 15 is 0x6C and byte 19 is 0x88. As 7 is
// odd, a value comes back only after 256 bytes, so a byte placed at a wrong address nearby shows
// up as a difference.
std::vector<unsigned char> hex_writer_counting_bytes(std::size_t n)
{
    std::vector<unsigned char> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    return bytes;
}

// Sets start and direction together, because the start alone does not say which addresses a block
// covers: four bytes from 0x100 fill 0x100 to 0x103 counting up, but 0xFD to 0x100 counting down.
void hex_writer_set_addresses(PGMIO_FILE_OPTIONS& o, std::uint32_t start, bool up)
{
    o.set_hex_start_address(start);
    o.set_hex_address_count_up(up);
}

// Expected image: byte k at start + k (up) or start - k (down).
std::map<std::uint64_t, unsigned char> hex_writer_placed(const std::vector<unsigned char>& bytes, std::uint64_t start,
                                                         bool up)
{
    // The keys are 64 bits wide, so a sum past 0xFFFFFFFF stays a distinct key instead of folding
    // onto address 0. Counting down from 0x1000F, byte 15 lands at 0x10000 and byte 16 at 0xFFFF.
    // A caller counting down must not pass more than start + 1 bytes, or the subtraction wraps.
    std::map<std::uint64_t, unsigned char> out;
    for (std::size_t k = 0; k < bytes.size(); ++k)
        out[up ? start + k : start - k] = bytes[k];
    return out;
}
} // namespace

// Checks the line sequence by prefix and the contents through hex_test_parse, so a failure tells a
// wrong record cut from a wrong byte. Both crossing cases must split the block at 0x10000, since a
// record holds a 16-bit address and takes its upper half from the extended address record before
// it.
TEST(PgmioHexWriter, RecordsAtSegmentEdgesAreExact)
{
    TEST_FOLDER folder;
    const auto data = hex_writer_counting_bytes(40);
    struct CASE
    {
        const char* name;
        std::uint32_t start;
        bool up;
        std::size_t n;
        std::vector<std::string> lines;  // expected prefixes of each line
    };
    // Up from 0xFFF0, 16 bytes (0x10) reach the boundary and the other 24 (0x18) start at 0000
    // under upper half 1. Down from 0x1000F, bytes 0 to 15 fill 0x10000 to 0x1000F and the last
    // four fill 0xFFFC to 0xFFFF, so the higher segment comes first in the file. In the extended
    // records 02 + 04 + 00 sums to 6, giving checksum FA, and upper half 1 gives F9.
    const CASE cases[] = {
        {"up across 0x10000", 0xFFF0, true, 40,
         {":020000040000FA", ":10FFF000", ":020000040001F9", ":18000000", ":00000001FF"}},
        {"down across 0x10000", 0x1000F, false, 20,
         {":020000040001F9", ":10000000", ":020000040000FA", ":04FFFC00", ":00000001FF"}},
        {"empty block", 0x1234, true, 0, {":00000001FF"}},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file("case.hex");
        PGMIO_FILE_OPTIONS o;
        hex_writer_set_addresses(o, c.start, c.up);
        // The size is passed in bits. Of the three trailing flags the first appends to an existing
        // file, the second writes the end record, and the third, when true, leaves the brannow
        // flag bit as it is in the data.
        ASSERT_TRUE(pgmio_write_hex_file(FIO_PATH(path), data.data(), unsigned(8 * c.n), &o, false, true, false));
        const std::string text = test_read_file<std::string>(path);
        std::vector<std::string> lines;
        // Collects lines that end in a newline. A tail without one would be dropped here, but
        // hex_test_parse below expects a newline after each line and reports it.
        for (std::size_t p = 0, e; (e = text.find('\n', p)) != std::string::npos; p = e + 1)
            lines.push_back(text.substr(p, e - p));
        ASSERT_EQ(lines.size(), c.lines.size()) << text;
        // The count was asserted equal first, so indexing c.lines by the same i stays in range.
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].substr(0, c.lines[i].size()), c.lines[i]) << text;
        EXPECT_EQ(hex_test_parse(text).bytes,
                  hex_writer_placed(std::vector<unsigned char>(data.begin(), data.begin() + long(c.n)), c.start, c.up));
    }
    // Counting down the first record holds data byte 15 first and data byte 0 last; the second
    // holds bytes 19, 18, 17, 16.
    PGMIO_FILE_OPTIONS down;
    hex_writer_set_addresses(down, 0x1000F, false);
    // 160 bits are 20 bytes, the same block as the second case above. This time the data digits
    // are compared, to pin the byte order inside a record: addresses ascend within the line
    // although the block counts down.
    ASSERT_TRUE(pgmio_write_hex_file(FIO_PATH(folder.file("down.hex")), data.data(), 160, &down, false, true, false));
    const std::string down_text = test_read_file<std::string>(folder.file("down.hex"));
    EXPECT_NE(down_text.find(":10000000" "6C655E575049423B342D261F18110A03"), std::string::npos) << down_text;
    EXPECT_NE(down_text.find(":04FFFC00" "88817A73"), std::string::npos) << down_text;

    // An empty bitstream still gets its extended address record.
    PGMIO_BIT_VECTOR empty(0, false, PGMIO_GENERAL_BV_FRAME);
    // The start's upper half is 0x0012, and 02 + 04 + 12 sums to 0x18, so the checksum is E8. This
    // differs from the empty block given to pgmio_write_hex_file, which yields the end record
    // alone.
    PGMIO_FILE_OPTIONS o;
    hex_writer_set_addresses(o, 0x120000, true);
    ASSERT_TRUE(pgmio_write_bitstream_hex_file(FIO_PATH(folder.file("empty.hex")), &empty, &o));
    EXPECT_EQ(test_read_file<std::string>(folder.file("empty.hex")), ":020000040012E8\n:00000001FF\n");
}

// Runs both writers over the same block and compares the parsed address map with the expected one,
// so neither the record cuts nor their order matter here. hex_test_parse also fails on an address
// written twice or a record that crosses 64 KiB.
TEST(PgmioHexWriter, RoundTripPlacesEveryByteAtItsAddress)
{
    TEST_FOLDER folder;
    const auto data = hex_writer_counting_bytes(70000);
    struct CASE
    {
        std::uint32_t start;
        bool up;
        std::size_t n;
    };
    // The cases sit on the limits. 256 bytes up from 0xFFFFFF00 end exactly at 0xFFFFFFFF, and 300
    // down from 299 or 129 down from 0x80 end exactly at 0. Down from 0x2007F, 70000 bytes end at
    // 0xEF10 and so cross both 0x20000 and 0x10000.
    const CASE cases[] = {
        {0, true, 300},          {0, true, 70000},        {0xFFFF, true, 3},     {0x1FF80, true, 1000},
        {0xFFFFFF00, true, 256}, {0xFFFFFFFF, true, 1},   {299, false, 300},     {0x10000, false, 2},
        {0x2007F, false, 70000}, {0xFFFFFFFF, false, 200}, {0, false, 1},        {0x80, false, 129},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.start << (c.up ? " up " : " down ") << std::dec << c.n);
        const std::vector<unsigned char> block(data.begin(), data.begin() + long(c.n));
        const std::string path = folder.file("rt.hex");
        PGMIO_FILE_OPTIONS o;
        hex_writer_set_addresses(o, c.start, c.up);
        ASSERT_TRUE(pgmio_write_hex_file(FIO_PATH(path), block.data(), unsigned(8 * c.n), &o, false, true, false));
        const HEX_TEST_PARSED parsed = hex_test_parse(test_read_file<std::string>(path));
        EXPECT_EQ(parsed.bytes, hex_writer_placed(block, c.start, c.up));
        EXPECT_EQ(parsed.end_records, 1);
        EXPECT_TRUE(parsed.ends_with_eof);
        // 128 data bytes is the longest record the writer may cut. Shorter ones are allowed, as at
        // a segment edge or the end of the block.
        for (unsigned length : parsed.data_lengths)
            EXPECT_LE(length, 128u);

        // The bitstream writer takes its data from a bit vector, so the same bytes are loaded into
        // one. Its output replaces the file just checked and must place the bytes at the same
        // addresses.
        PGMIO_BIT_VECTOR stream(8 * c.n, false, PGMIO_GENERAL_BV_FRAME);
        stream.reset_data(8 * c.n, block.data());
        ASSERT_TRUE(pgmio_write_bitstream_hex_file(FIO_PATH(path), &stream, &o));
        EXPECT_EQ(hex_test_parse(test_read_file<std::string>(path)).bytes, hex_writer_placed(block, c.start, c.up));
    }
    PGMIO_FILE_OPTIONS o;
    hex_writer_set_addresses(o, 0, true);
    // From address 0 no segment edge interferes, so the cut depends on the size alone: 300 = 128 +
    // 128 + 44.
    ASSERT_TRUE(pgmio_write_hex_file(FIO_PATH(folder.file("n.hex")), data.data(), 300 * 8, &o, false, true, false));
    EXPECT_EQ(hex_test_parse(test_read_file<std::string>(folder.file("n.hex"))).data_lengths,
              (std::vector<unsigned>{128, 128, 44}));
}

TEST(PgmioHexWriter, FlashImageRecordsAreTheSameForRecordAlignedBlocks)
{
    // The flash image writer cuts records at 128-byte addresses; from such a start both writers
    // cut alike and must write the same lines.
    TEST_FOLDER folder;
    const auto data = hex_writer_counting_bytes(70000);
    // 0x1FF80 is a multiple of 0x80 and lies 128 bytes below 0x20000, so 300 bytes give a full
    // record, a change of segment, then 128 and 44 bytes. 70000 bytes also pass a segment edge,
    // and the single byte at 0xFF00 makes one short record.
    for (const auto& [start, n] : {std::pair<std::uint32_t, std::uint32_t>{0x1FF80, 300}, {0, 70000}, {0xFF00, 1}})
    {
        SCOPED_TRACE(testing::Message() << std::hex << start << std::dec << " " << n);
        PGMIO_FILE_OPTIONS o;
        hex_writer_set_addresses(o, start, true);
        const std::string path = folder.file("same.hex");
        // The end record is switched off, because append_hex_block_text yields the text of a block
        // without one and the two texts are compared whole.
        ASSERT_TRUE(pgmio_write_hex_file(FIO_PATH(path), data.data(), 8 * n, &o, false, false, true));
        std::string text;
        PGMIO_FLASH_MAPPING::append_hex_block_text(text, data.data(), start, n);
        EXPECT_EQ(test_read_file<std::string>(path), text);
    }
}

// A block must fit between its start and the end of the 32-bit space it runs towards. Both writers
// have to refuse before anything appears in the folder, instead of wrapping to the other end.
TEST(PgmioHexWriter, BlocksThatWrapTheAddressSpaceAreRefused)
{
    TEST_FOLDER folder;
    const auto data = hex_writer_counting_bytes(64);
    struct CASE
    {
        std::uint32_t start;
        bool up;
        std::size_t n;
    };
    // The defaults (start 0, counting down) hold one byte only.
    const CASE cases[] = {{0, false, 2}, {5, false, 7}, {0xFFFFFFFF, true, 2}, {0xFFFFFFC1, true, 64}};
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.start << (c.up ? " up " : " down ") << std::dec << c.n);
        MSG_TEST_CAPTURE capture;
        PGMIO_FILE_OPTIONS o;
        hex_writer_set_addresses(o, c.start, c.up);
        const std::string path = folder.file("wrap.hex");
        EXPECT_FALSE(pgmio_write_hex_file(FIO_PATH(path), data.data(), unsigned(8 * c.n), &o, false, true, false));
        PGMIO_BIT_VECTOR stream(8 * c.n, true, PGMIO_GENERAL_BV_FRAME);
        EXPECT_FALSE(pgmio_write_bitstream_hex_file(FIO_PATH(path), &stream, &o));
        // One message per refusal: the address, not the file, is the cause.
        EXPECT_EQ(msg_test_count(MSG_TEST_PROMPT, 210070), 2u);
        // The total equals the count for id 210070, so no second message, such as a file error,
        // comes along with a refusal.
        EXPECT_EQ(msg_test_get_messages().size(), 2u);
        EXPECT_TRUE(folder.names().empty());
    }
}

// Builds a file in two calls: the first leaves out the end record and the second appends with it.
// An end record in the first call would stand in the middle of the file and make end_records 2.
TEST(PgmioHexWriter, AppendBuildsOneFileWithOneEndRecord)
{
    TEST_FOLDER folder;
    const auto data = hex_writer_counting_bytes(48);
    const std::string path = folder.file("diff");
    PGMIO_FILE_OPTIONS first;
    hex_writer_set_addresses(first, 0, true);
    PGMIO_FILE_OPTIONS second;
    hex_writer_set_addresses(second, 0x30000, true);
    ASSERT_TRUE(pgmio_write_hex_file(FIO_PATH(path), data.data(), 16 * 8, &first, false, false, true));
    // Without extension the file is named .hexout.
    ASSERT_EQ(folder.names(), std::vector<std::string>{"diff.hexout"});
    // The second call gives the full name, with the extension that the first call added. It writes
    // bytes 16 to 47 at 0x30000, so the appended part needs an extended address record of its own.
    ASSERT_TRUE(
        pgmio_write_hex_file(FIO_PATH(path + ".hexout"), data.data() + 16, 32 * 8, &second, true, true, true));
    const HEX_TEST_PARSED parsed = hex_test_parse(test_read_file<std::string>(path + ".hexout"));
    auto expected = hex_writer_placed(std::vector<unsigned char>(data.begin(), data.begin() + 16), 0, true);
    // map::merge leaves a key behind when the target already has it. Nothing is lost here, since 0
    // to 0xF and 0x30000 to 0x3001F do not overlap.
    expected.merge(hex_writer_placed(std::vector<unsigned char>(data.begin() + 16, data.end()), 0x30000, true));
    EXPECT_EQ(parsed.bytes, expected);
    EXPECT_EQ(parsed.end_records, 1);
    EXPECT_TRUE(parsed.ends_with_eof);

    // An empty block writes no records: a new file without end record is empty.
    ASSERT_TRUE(pgmio_write_hex_file(FIO_PATH(folder.file("e.hex")), nullptr, 0, &first, false, false, true));
    EXPECT_EQ(test_read_file<std::string>(folder.file("e.hex")), "");
}

// With the brannow option on, the byte at offset 0x10001 is written with bit 5 cleared, 0xFF
// becoming 0xDF, while the caller's buffer stays as it was. The last flag of pgmio_write_hex_file
// switches this off.
TEST(PgmioHexWriter, BrannowFlagBitIsClearedInTheFileOnly)
{
    TEST_FOLDER folder;
    // The block must reach past offset 0x10001, and filling it with 0xFF makes a single cleared
    // bit visible.
    std::vector<unsigned char> data(0x10010, 0xFF);
    PGMIO_FILE_OPTIONS o;
    // Counting down from 0 would leave room for one byte, so the write succeeds only because the
    // option overrides the direction. The expected maps below are therefore placed counting up.
    hex_writer_set_addresses(o, 0, false);  // brannow forces ascending addresses
    o.set_create_brannow_hex(true);
    const std::string path = folder.file("b.hex");
    ASSERT_TRUE(pgmio_write_hex_file(FIO_PATH(path), data.data(), unsigned(8 * data.size()), &o, false, true, false));
    EXPECT_EQ(data[0x10001], 0xFF);
    auto expected = hex_writer_placed(data, 0, true);
    expected[0x10001] = 0xDF;
    EXPECT_EQ(hex_test_parse(test_read_file<std::string>(path)).bytes, expected);

    // Same options with the last flag true: the bytes reach the file unchanged, bit 5 of offset
    // 0x10001 included.
    ASSERT_TRUE(pgmio_write_hex_file(FIO_PATH(path), data.data(), unsigned(8 * data.size()), &o, false, true, true));
    EXPECT_EQ(hex_test_parse(test_read_file<std::string>(path)).bytes, hex_writer_placed(data, 0, true));

    // 0x10001 bytes are 65537, whose last offset is 0x10000, one short of the flag byte. At least
    // 65538 bytes are needed for offset 0x10001 to exist.
    EXPECT_FATAL_INTERNAL_ERROR(pgmio_write_hex_file(FIO_PATH(path), data.data(), 0x10001 * 8, &o, false, true, false),
                                "bit_count/8 > 65537", "PGMIO");
    // 12 bits are a byte and a half, and the writer takes whole bytes only.
    EXPECT_FATAL_INTERNAL_ERROR(pgmio_write_hex_file(FIO_PATH(path), data.data(), 12, &o, false, true, true),
                                "bitstream_bit_count % 8 == 0", "PGMIO");
}

// A file that cannot be written, replaced whole or appended to, is named with the system's cause:
// a missing folder, and a folder the user may not write (another user's run where this is the
// superuser, whom no folder's mode stops).
TEST(PgmioHexWriter, UnwritableFolderFailsWithTheFileErrorAndItsCause)
{
    TEST_FOLDER folder;
    const auto data = hex_writer_counting_bytes(4);
    PGMIO_FILE_OPTIONS o;
    hex_writer_set_addresses(o, 0, true);
    // Tries the path both replaced whole and appended to, and expects the same text from both. The
    // ASSERT returns from this lambda alone, so the test goes on with the next path.
    const auto expect_cause = [&](const std::string& path, const std::string& cause) {
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(pgmio_write_hex_file(FIO_PATH(path), data.data(), 32, &o, false, true, false));
        EXPECT_FALSE(pgmio_write_hex_file(FIO_PATH(path), data.data(), 32, &o, true, true, false));
        const auto messages = capture.messages();
        ASSERT_EQ(messages.size(), 2u);
        for (const auto& message : messages)
            EXPECT_EQ(message.text, "Can't save or open file " + path + ": " + cause);
    };
    expect_cause(folder.file("missing/x.hex"), "No such file or directory");
    const std::string read_only = folder.file("read_only");
    ASSERT_EQ(::mkdir(read_only.c_str(), 0555), 0);
    // Gives other users search permission on the test folder, so that the run as another user can
    // get as far as read_only and be stopped there.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    if (::geteuid() != 0)
        expect_cause(read_only + "/x.hex", "Permission denied");
    else
        EXPECT_TRUE(as_another_user([&] { expect_cause(read_only + "/x.hex", "Permission denied"); }));
}

// A run as the superuser writes nothing through another user's link: appended to or replaced
// whole, the root-only file the link points to is untouched, and the message says whose place
// refused the write and what to do.
TEST(PgmioHexWriter, SuperuserWritesNothingThroughAnotherUsersLink)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no other user's link to be refused";
    TEST_SUPERUSER_PLACES places("pgmio_hex_root_");
    ASSERT_TRUE(places.make()) << std::strerror(errno);
    const std::string guarded = places.system + "/out.hex";
    // Differs from the 16-byte block written below, so a write that got through the link would
    // change the content.
    const std::string held = ":00000001FF\n";
    ASSERT_TRUE(test_write_file(guarded, held));
    const std::string link = places.user + "/out.hex";
    ASSERT_EQ(::symlink(guarded.c_str(), link.c_str()), 0);
    // lchown changes the owner of the link itself. chown would follow the link and hand over the
    // guarded file instead.
    ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
    const auto data = hex_writer_counting_bytes(16);
    PGMIO_FILE_OPTIONS o;
    hex_writer_set_addresses(o, 0, true);
    for (const bool append : {false, true})
    {
        SCOPED_TRACE(append ? "appended" : "replaced whole");
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(pgmio_write_hex_file(FIO_PATH(link), data.data(), 16 * 8, &o, append, true, true));
        EXPECT_EQ(test_read_file<std::string>(guarded), held);
        const auto messages = capture.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].id, 210006u);
        // rfind with position 0 can match only at the start, so this tests that the message begins
        // with the link's path, not that of its target.
        EXPECT_EQ(messages[0].text.rfind("Can't save or open file " + link, 0), 0u) << messages[0].text;
        EXPECT_NE(messages[0].text.find("run as nobody"), std::string::npos) << messages[0].text;
    }
}

// Has srec_cat turn the file into a binary and compares that with the data, then damages one
// checksum digit and expects the same command to fail. The second half shows that the tool does
// check the sums, so its first success means something.
TEST(PgmioHexWriter, OutsideReaderAgreesAndRejectsABadChecksum)
{
    if (!outside_tool_installed(OUTSIDE_TOOL::SREC_CAT, "the HEX is not read by an outside reader"))
        return;
    TEST_FOLDER folder;
    const auto data = hex_writer_counting_bytes(1000);
    struct CASE
    {
        std::uint32_t start;
        bool up;
    };
    // Up, the block covers 65520 to 66519 and crosses 0x10000. Down, it starts at 66541 and ends
    // at 65542.
    for (const CASE c : {CASE{0xFFF0, true}, CASE{0x1000F + 990, false}})
    {
        SCOPED_TRACE(c.up ? "up" : "down");
        const std::string hex = folder.file("o.hex");
        const std::string bin = folder.file("o.bin");
        PGMIO_FILE_OPTIONS o;
        hex_writer_set_addresses(o, c.start, c.up);
        ASSERT_TRUE(pgmio_write_hex_file(FIO_PATH(hex), data.data(), 8000, &o, false, true, false));
        // srec_cat's binary output starts at address 0: the bytes land at their addresses.
        const std::string lowest = std::to_string(c.up ? c.start : c.start - 999);
        const std::string command = outside_tool_path(OUTSIDE_TOOL::SREC_CAT) + " -disable-sequence-warnings '" + hex +
                                    "' -i -offset -" + lowest + " -o '" + bin + "' -binary 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        // Counting down puts the last data byte at the lowest address, so the binary holds the
        // block reversed.
        std::vector<unsigned char> expected(data);
        if (!c.up)
            expected.assign(data.rbegin(), data.rend());
        EXPECT_EQ(test_read_file<std::vector<unsigned char>>(bin), expected);

        std::string text = test_read_file<std::string>(hex);
        // The first line is the extended address record, so the damage goes into the first data
        // record. The character before its newline is the low checksum digit, and swapping 0 for
        // 1, or another digit for 0, changes it in each case.
        const std::size_t second_line = text.find('\n') + 1;
        const std::size_t checksum = text.find('\n', second_line) - 1;
        text[checksum] = text[checksum] == '0' ? '1' : '0';
        ASSERT_TRUE(test_write_file(hex, text));
        EXPECT_NE(std::system(command.c_str()), 0);
    }
}

// The table-driven record against the record spelled out digit by digit with printf, for
// every length, every byte value and addresses and types across their range.
TEST(PgmioHexRecord, TableFormattingEqualsPlainDigits)
{
    // A fixed seed repeats the same sequence of random numbers, so a failing length can be run
    // again.
    std::mt19937 hex_record_random(98);
    std::vector<unsigned char> data(255);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i);  // every value once, shuffled per length below
    // The longest line is a colon, 8 header digits, 510 data digits, 2 checksum digits and a
    // newline, 522 characters. The 8 spare characters let a slightly overlong line fail the length
    // check below instead of writing outside the buffer.
    char line[PGMIO_HEX_RECORD_LINE_MAX + 8];
    for (unsigned length = 0; length < 256; ++length)
    {
        std::shuffle(data.begin(), data.end(), hex_record_random);
        const unsigned address16 = hex_record_random() & 0xFFFF;
        // Cycles through types 0 to 5 as the length grows.
        const unsigned type = length % 6;
        std::string plain;
        char pair[16];
        // The checksum counts bytes, so the address goes in as its high and low byte, not as one
        // 16-bit number.
        unsigned sum = length + (address16 >> 8) + (address16 & 0xFF) + type;
        std::snprintf(pair, sizeof pair, ":%02X%04X%02X", length, address16, type);
        plain += pair;
        for (unsigned i = 0; i < length; ++i)
        {
            std::snprintf(pair, sizeof pair, "%02X", data[i]);
            plain += pair;
            sum += data[i];
        }
        // The outer mask matters when the low byte of the sum is 0: 0x100 - 0 would print as three
        // digits, and the record needs 00. A sum of 6 gives FA.
        std::snprintf(pair, sizeof pair, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        plain += pair;
        // The returned pointer marks the end of the line, so the string is built from a length and
        // needs no terminating NUL in the buffer.
        const char* end = pgmio_hex_record(line, address16, type, data.data(), length);
        ASSERT_EQ(std::string(line, std::size_t(end - line)), plain) << "length " << length;
        ASSERT_LE(std::size_t(end - line), PGMIO_HEX_RECORD_LINE_MAX);
    }
}
