/*
 * Checks the flash ini store from its bytes up. The first tests write and read sections through
 * the fixture and compare the file with one built by hand: a 16-byte magic, a 4-byte section
 * count, 8 bytes of offset and length per section, then the payloads without gaps. Later ones feed
 * in damaged, truncated or odd files, special files and refused rows, where reads must report an
 * absent section and writes must fail with a message. The codec and text tests need no file and
 * call the static conversion functions directly on buffers and strings. Many results start with a
 * wrong value, so a function that forgets to set them is caught.
 */
#include "fandle_mgr.h"
#include "fandle_test_support.h"

#include "msg_test.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <limits>

namespace
{
// The two payloads differ in length and share no byte value, so a section at the wrong offset or
// with the wrong length shows up in a comparison.
const BYTES TEN = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const BYTES FIVE = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4};

// TEST_F takes the suite name from the fixture class, so the alias gives these tests a suite name
// of their own without adding to the fixture.
typedef FANDLE_MODULE_DIR_TEST FlashIniFile;

TEST_F(FlashIniFile, WritesByteExactFilesAndReadsThemBack)
{
    // Nothing has been written yet: a missing file reads as three empty sections, not as a
    // failure.
    for (std::uint32_t s = 0; s < 3; ++s)
        EXPECT_TRUE(read_section(static_cast<FANDLE_FLASH_INI_ENUM>(s)).empty());

    ASSERT_TRUE(write_section(FANDLE_FLASH_INI_HPS_SPI, TEN));
    // The table for three sections ends at 16 + 4 + 3 * 8 = 44, where the first payload starts. An
    // absent section is stored as offset 0 and length 0. The total is 44 + 10 = 54 bytes.
    const BYTES only_spi = make_file(3, {{0, 0}, {44, 10}, {0, 0}}, TEN);
    EXPECT_EQ(only_spi.size(), 54u);
    EXPECT_EQ(get_file(), only_spi);

    ASSERT_TRUE(write_section(FANDLE_FLASH_INI_SFL_FLASH, FIVE));
    // Payloads lie in section order, not in the order they were written. Section 0 was written
    // second but takes offset 44, which pushes the ten bytes of section 1 to 44 + 5 = 49.
    BYTES payload = FIVE;
    payload.insert(payload.end(), TEN.begin(), TEN.end());
    EXPECT_EQ(get_file(), make_file(3, {{44, 5}, {49, 10}, {0, 0}}, payload));
    EXPECT_EQ(read_section(FANDLE_FLASH_INI_SFL_FLASH), FIVE);
    EXPECT_EQ(read_section(FANDLE_FLASH_INI_HPS_SPI), TEN);
    // Starts as true so that the check below proves read_section() cleared it. An empty result
    // alone would not tell an absent section from a flag that was left alone.
    bool present = true;
    read_section(FANDLE_FLASH_INI_HPS_NAND, &present);
    EXPECT_FALSE(present);

    // Removing a section moves the others down.
    ASSERT_TRUE(FANDLE_FLASH_INI::write_flash_ini_data(FANDLE_FLASH_INI_SFL_FLASH, nullptr, 0));
    // A null pointer with length 0 removes a section. The remaining one returns from offset 49 to
    // 44, so the file must equal the first one byte for byte.
    EXPECT_EQ(get_file(), only_spi);

    // Only the file itself is left: the temporary files were renamed into place.
    EXPECT_EQ(m_folder.names(), std::vector<std::string>{"pgm_flash.ini"});
}

TEST_F(FlashIniFile, WrittenFileIsReadableByOtherUsersAndKeepsItsPermissions)
{
    // Only the nine permission bits are kept, because st_mode also carries the file type.
    auto mode = [this] {
        struct stat st;
        EXPECT_EQ(::stat(ini_path().c_str(), &st), 0);
        return st.st_mode & 0777;
    };
    ASSERT_TRUE(write_section(FANDLE_FLASH_INI_HPS_SPI, TEN));
    EXPECT_EQ(mode(), 0644u);
    // The mode is set to something other than the 0644 a new file got. The next write replaces the
    // file by a rename, so 0640 survives only if the writer carries the old mode over.
    ASSERT_EQ(::chmod(ini_path().c_str(), 0640), 0);
    ASSERT_TRUE(write_section(FANDLE_FLASH_INI_HPS_NAND, FIVE));
    EXPECT_EQ(mode(), 0640u);

    // A new file is never wider than the umask allows.
    ASSERT_EQ(::unlink(ini_path().c_str()), 0);
    // The umask belongs to the whole process, so the old one is kept and put back right after the
    // write. With 077 the usual 0644 becomes 0600.
    const mode_t saved = ::umask(077);
    // The result is stored and asserted later: a failing ASSERT_TRUE here would leave the test
    // function with the narrow umask still set for the tests that follow.
    const bool written = write_section(FANDLE_FLASH_INI_HPS_SPI, TEN);
    ::umask(saved);
    ASSERT_TRUE(written);
    EXPECT_EQ(mode(), 0600u);
}

TEST_F(FlashIniFile, DamagedFilesReadAsEmpty)
{
    // Eight bytes of payload make the intact file 44 + 8 = 52 bytes long, the number the table
    // entries below are measured against.
    const BYTES good_payload = BYTES{1, 2, 3, 4, 5, 6, 7, 8};
    struct CASE
    {
        const char* what;
        BYTES file;
    };
    // The table of this file is consistent, so the changed first byte is the one thing that can
    // make it unreadable.
    BYTES bad_magic = make_file(3, {{44, 8}, {0, 0}, {0, 0}}, good_payload);
    bad_magic[0] = 'X';
    // Most entries break one rule while the rest still adds up. {45, 7} ends at 52 like a good
    // file but starts one byte late, and {44, 4}, {49, 3} also ends at 52 but skips byte 48. 44 +
    // 0xFFFFFFF0 wraps to 28 in 32 bits and would pass a simple "end within file" test. A count of
    // 0xFFFFFFFF gives a table end of 0xFFFFFFFF * 8 + 20, which wraps to 12, so these sums need
    // more than 32 bits.
    const CASE cases[] = {
        {"first section not right after the table", make_file(3, {{45, 7}, {0, 0}, {0, 0}}, BYTES(8, 1))},
        {"lengths overshoot the file", make_file(3, {{44, 9}, {0, 0}, {0, 0}}, good_payload)},
        {"lengths undershoot the file", make_file(3, {{44, 7}, {0, 0}, {0, 0}}, good_payload)},
        {"offset 0 with a length", make_file(3, {{44, 8}, {0, 4}, {0, 0}}, good_payload)},
        {"present section of length 0", make_file(3, {{44, 8}, {52, 0}, {0, 0}}, good_payload)},
        {"gap between sections", make_file(3, {{44, 4}, {49, 3}, {0, 0}}, good_payload)},
        {"offset and length wrap 32 bits", make_file(3, {{44, 0xFFFFFFF0u}, {0, 0}, {0, 0}}, good_payload)},
        {"section count beyond the file", make_file(0xFFFFFFFFu, {{44, 8}, {0, 0}, {0, 0}}, good_payload)},
        {"table only, every section absent", make_file(3, {{0, 0}, {0, 0}, {0, 0}}, BYTES())},
        {"wrong magic", bad_magic},
        {"magic only", BYTES(FANDLE_FLASH_INI_MAGIC, FANDLE_FLASH_INI_MAGIC + 16)},
        {"empty file", BYTES()},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        put_file(c.file);
        // One bad entry voids the whole file. In "offset 0 with a length" section 0 is {44, 8},
        // which is fine by itself, yet it must read as absent too.
        for (std::uint32_t s = 0; s < 3; ++s)
        {
            // Set again for each section, since the previous read has left it false.
            bool present = true;
            read_section(static_cast<FANDLE_FLASH_INI_ENUM>(s), &present);
            EXPECT_FALSE(present) << "section " << s;
        }
    }
}

TEST_F(FlashIniFile, EveryTruncationOfAGoodFileReadsAsEmpty)
{
    ASSERT_TRUE(write_section(FANDLE_FLASH_INI_HPS_SPI, TEN));
    ASSERT_TRUE(write_section(FANDLE_FLASH_INI_HPS_NAND, FIVE));
    const BYTES whole = get_file();
    // The whole file has 44 + 10 + 5 = 59 bytes, so the sizes tried are 0 to 58. At 54 the ten
    // bytes of the first stored section are complete, yet it must read as absent because the
    // lengths no longer add up to the file size.
    for (std::size_t size = 0; size < whole.size(); ++size)
    {
        put_file(BYTES(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
        for (std::uint32_t s = 0; s < 3; ++s)
        {
            bool present = true;
            read_section(static_cast<FANDLE_FLASH_INI_ENUM>(s), &present);
            EXPECT_FALSE(present) << "size " << size << " section " << s;
        }
    }
}

TEST_F(FlashIniFile, SectionCountOtherThanThree)
{
    // Five sections: the first three are read, and the writer keeps only those.
    put_file(make_file(5, {{0, 0}, {60, 2}, {62, 1}, {63, 1}, {0, 0}}, BYTES{7, 8, 9, 10}));
    // Five entries push the table end to 20 + 5 * 8 = 60, so the reader has to derive the payload
    // start from the stored count rather than assume 44.
    EXPECT_EQ(read_section(FANDLE_FLASH_INI_HPS_SPI), (BYTES{7, 8}));
    EXPECT_EQ(read_section(FANDLE_FLASH_INI_HPS_NAND), (BYTES{9}));
    ASSERT_TRUE(write_section(FANDLE_FLASH_INI_SFL_FLASH, BYTES{1}));
    // Rewriting shrinks the table to three entries and the payload start to 44. The new byte comes
    // first, 7 and 8 move to 45, and 9 moves to 47. The 10 belonged to the fourth section and is
    // gone.
    EXPECT_EQ(get_file(), make_file(3, {{44, 1}, {45, 2}, {47, 1}}, BYTES{1, 7, 8, 9}));

    // Two sections: section 2 does not exist.
    put_file(make_file(2, {{36, 1}, {37, 1}}, BYTES{1, 2}));
    // With two entries the table ends at 20 + 2 * 8 = 36. A count below three is valid, and the
    // sections it covers stay readable.
    EXPECT_EQ(read_section(FANDLE_FLASH_INI_HPS_SPI), (BYTES{2}));
    bool present = true;
    read_section(FANDLE_FLASH_INI_HPS_NAND, &present);
    EXPECT_FALSE(present);
}

TEST_F(FlashIniFile, WritingOverADamagedFileKeepsOnlyTheNewSection)
{
    // Section 0 ends at 46 but section 1 starts at 47, so the file counts as damaged. The two
    // bytes at 44 look usable but are not rescued: the write below starts from an empty set of
    // sections.
    put_file(make_file(3, {{44, 2}, {47, 2}, {0, 0}}, BYTES{1, 2, 3, 4}));
    ASSERT_TRUE(write_section(FANDLE_FLASH_INI_HPS_NAND, FIVE));
    EXPECT_EQ(get_file(), make_file(3, {{0, 0}, {0, 0}, {44, 5}}, FIVE));
}

TEST_F(FlashIniFile, SpecialFilesAreNotRead)
{
    // Opening a FIFO for reading normally waits until some process opens it for writing. Nobody
    // does so here, so a plain open would hang the test.
    ASSERT_EQ(::mkfifo(ini_path().c_str(), 0600), 0);
    bool present = true;
    read_section(FANDLE_FLASH_INI_SFL_FLASH, &present);  // must not block
    EXPECT_FALSE(present);
}

TEST_F(FlashIniFile, FailedWriteReportsAndLeavesNothingBehind)
{
    // What stands in the file's place cannot be replaced; no folder at all neither.  Each
    // failure is the suite's "Can't save or open file" with its id.
    struct CASE
    {
        const char* what;
        // Puts the obstacle in place. The return type has to be void, because ASSERT_EQ leaves the
        // function it stands in with a bare return; a failure there ends the lambda, not the test.
        std::function<void()> make;
        // True where something still occupies the path after the failed write, so the folder can
        // be listed and the entry checked.
        bool stays;
    };
    // Taken once up front, because the last case changes the module path. That case has to stay
    // last: nothing in the loop sets the path back for a case after it.
    const std::string path = ini_path();
    const CASE cases[] = {
        {"folder", [&] { std::filesystem::create_directory(path); }, true},
        {"fifo", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, true},
        {"no folder", [&] { gen_test_set_module_path(m_folder.file("missing")); }, false},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left at the path, be it a folder or a FIFO, so that each
        // obstacle can be created afresh.
        std::filesystem::remove_all(path);
        c.make();
        // Created after the obstacle and once per case, so the message count below covers this one
        // write.
        MSG_TEST_CAPTURE capture;
        ::alarm(20);
        // A writer that blocked on the FIFO would wait forever. The alarm around the call then
        // ends the process after 20 seconds; alarm(0) cancels it once the call has returned.
        EXPECT_FALSE(write_section(FANDLE_FLASH_INI_HPS_SPI, TEN));
        ::alarm(0);
        const std::vector<MSG_TEST_RECORD> posted = capture.messages();
        // Has to be an ASSERT, since posted[0] is read next and does not exist in an empty list.
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].id, 210006u);
        EXPECT_NE(posted[0].text.find("Can't save or open file "), std::string::npos);
        if (c.stays)
        {
            // The obstacle is the single name in the folder, so no temporary file was left behind
            // by the failed write.
            EXPECT_EQ(m_folder.names(), std::vector<std::string>{"pgm_flash.ini"});
            // The entry must still be the folder or FIFO and not a regular file that was renamed
            // over it.
            EXPECT_FALSE(std::filesystem::is_regular_file(path));
        }
    }
}

TEST_F(FlashIniFile, WriterRejectsBadSectionAndMismatchedData)
{
    // Valid sections are 0 to 2, so 3 is the first number past the end. It is refused by the
    // return value, before a file is created.
    EXPECT_FALSE(write_section(static_cast<FANDLE_FLASH_INI_ENUM>(3), TEN));
    EXPECT_TRUE(m_folder.names().empty());

    // Provides a pointer that is not null for the second check. Data and length must agree: null
    // goes with 0, and a real pointer goes with a length above 0. Either mismatch is a fatal
    // internal error rather than a false result.
    unsigned char byte = 0;
    EXPECT_FATAL_INTERNAL_ERROR_IN(FANDLE_FLASH_INI::write_flash_ini_data(FANDLE_FLASH_INI_HPS_SPI, nullptr, 4),
                                   "data != NULL", "FANDLE", "pgm/fandle/fandle_flash_ini.cpp");
    EXPECT_FATAL_INTERNAL_ERROR(FANDLE_FLASH_INI::write_flash_ini_data(FANDLE_FLASH_INI_HPS_SPI, &byte, 0),
                                "data == NULL", "FANDLE");
}

TEST_F(FlashIniFile, UserRowsThatMatchEveryDeviceAreNotStored)
{
    ASSERT_TRUE(write_section(FANDLE_FLASH_INI_HPS_SPI, TEN));

    FANDLE_SFL_FLASH_STRUCTURE good = FANDLE_SFL_FLASH_TABLE[5];
    good.unique_device_name = "MY_FLASH";
    struct CASE
    {
        std::uint32_t id;
        std::uint32_t mask;
        bool stored;
    };
    // A row is refused if its id under the mask is all zeros or all ones, or if the mask is 0.
    // 0x00FF0000 under 0xFF000000 leaves 0 and is refused although the id is not 0; 0xFFFFFFFF
    // under 0xFFFF leaves 0xFFFF, the whole mask, and is refused too. 0x12000000 under 0xFF000000
    // keeps 0x12000000 and is stored.
    const CASE cases[] = {
        {0x182020, 0xFFFFFF, true},    {0x182020, 0, false},        {0, 0xFFFFFF, false},
        {0xFFFFFF, 0xFFFFFF, false},   {0xFFFFFFFF, 0xFFFF, false}, {0x12000000, 0xFF000000, true},
        {0x00FF0000, 0xFF000000, false},
    };
    for (const CASE& c : cases)
    {
        MSG_TEST_CAPTURE capture;
        // Read anew for each case, because the accepted cases change the file in between.
        const BYTES before = get_file();
        FANDLE_SFL_FLASH_STRUCTURE row = good;
        row.id = c.id;
        row.id_mask = c.mask;
        // The row under test comes second, after a good one. The check has to look past the first
        // record, and one bad row refuses the whole section.
        const BYTES section = encode_section(FANDLE_SFL_FLASH_TAG, std::vector<FANDLE_SFL_FLASH_STRUCTURE>{good, row},
                                             FANDLE_SFL_FLASH_PARAM_COUNT, FANDLE_SFL_FLASH_PARAM_TYPE);
        EXPECT_EQ(write_section(FANDLE_FLASH_INI_SFL_FLASH, section), c.stored) << std::hex << c.id << "/" << c.mask;
        // A refusal posts exactly one error and an accepted section posts none. The capture lives
        // inside the loop, so the counts do not add up across cases.
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), c.stored ? 0u : 1u);
        if (!c.stored)
        {
            EXPECT_EQ(get_file(), before);
        }
    }

    FANDLE_HPS_SPI_STRUCTURE spi = FANDLE_HPS_SPI_TABLE[0];
    // A mask of 0 ignores every id bit, so such a row would match whatever device is present.
    spi.mask = 0;
    EXPECT_FALSE(write_section(FANDLE_FLASH_INI_HPS_SPI,
                               encode_section(FANDLE_HPS_SPI_TAG, std::vector<FANDLE_HPS_SPI_STRUCTURE>{spi},
                                              FANDLE_HPS_SPI_PARAM_COUNT, FANDLE_HPS_SPI_PARAM_TYPE)));
    spi.mask = 0xFFFFFFFF;  // a full 32-bit mask is a real choice
    EXPECT_TRUE(write_section(FANDLE_FLASH_INI_HPS_SPI,
                              encode_section(FANDLE_HPS_SPI_TAG, std::vector<FANDLE_HPS_SPI_STRUCTURE>{spi},
                                             FANDLE_HPS_SPI_PARAM_COUNT, FANDLE_HPS_SPI_PARAM_TYPE)));

    // The second constructor argument is refused when it is 0 or all ones, and all ones means both
    // 0xFF in 8 bits and 0xFFFFFFFF in 32 bits. The other two arguments stay the same in each
    // round.
    for (std::uint32_t bad : {0u, 0xFFu, 0xFFFFFFFFu})
    {
        FANDLE_HPS_NAND_STRUCTURE nand(0x2C, bad, 0x40000000);
        EXPECT_FALSE(write_section(FANDLE_FLASH_INI_HPS_NAND,
                                   encode_section(FANDLE_HPS_NAND_TAG, std::vector<FANDLE_HPS_NAND_STRUCTURE>{nand},
                                                  FANDLE_HPS_NAND_PARAM_COUNT, FANDLE_HPS_NAND_PARAM_TYPE)));
    }
}

// ---------------------------------------------------------------------------
// Parameter codec
// ---------------------------------------------------------------------------

struct ALL_TYPES
{
    // One member per parameter type. The pointer table below refers to the members of this very
    // object, so a copied ALL_TYPES would still point into the original; the tests use each object
    // in place.
    std::string text;
    bool flag = false;
    std::uint8_t byte = 0;
    std::uint16_t word = 0;
    std::uint32_t dword = 0;
    std::uint64_t qword = 0;
    // The order has to match ALL_TYPE_LIST index by index, because the codec casts each untyped
    // pointer according to the type at the same position.
    void* param_ptr[6] = {&text, &flag, &byte, &word, &dword, &qword};
};
const FANDLE_PARAM_TYPE ALL_TYPE_LIST[6] = {FANDLE_PARAM_STRING, FANDLE_PARAM_BOOL,  FANDLE_PARAM_BYTE,
                                            FANDLE_PARAM_WORD,   FANDLE_PARAM_DWORD, FANDLE_PARAM_QWORD};

TEST(FlashIniCodec, EncodesEveryTypeLittleEndianAndDecodesIt)
{
    ALL_TYPES in;
    in.text = "N25Q";
    in.flag = true;
    in.byte = 0xAB;
    in.word = 0x1234;
    in.dword = 0x89ABCDEF;
    in.qword = 0x0102030405060708ull;

    // The size function adds to its argument instead of setting it, so the total must start at 0.
    std::uint32_t size = 0;
    for (int i = 0; i < 6; ++i)
        FANDLE_FLASH_INI::calculate_flash_ini_data_size(size, ALL_TYPE_LIST[i], in.param_ptr[i]);
    // The text needs 4 characters and a closing 0 byte, hence 5; the sum is 21. This must be an
    // ASSERT: the buffer is allocated from the size, and too small a value would make the encoder
    // write past its end.
    ASSERT_EQ(size, 5u + 1 + 1 + 2 + 4 + 8);
    BYTES buffer(size, 0);
    // Each call writes at position and moves it forward, so the fields follow each other without
    // padding and position ends up equal to size.
    std::uint32_t position = 0;
    for (int i = 0; i < 6; ++i)
        FANDLE_FLASH_INI::fillup_flash_ini_data(buffer.data(), position, ALL_TYPE_LIST[i], in.param_ptr[i]);
    EXPECT_EQ(position, size);
    EXPECT_EQ(buffer, (BYTES{'N', '2', '5', 'Q', 0, 1, 0xAB, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 8, 7, 6, 5, 4, 3,
                             2, 1}));

    // Index 5 is the flag, right behind the four characters and their 0 byte.
    buffer[5] = 7;  // any non-zero byte is true
    ALL_TYPES out;
    // The decoder advances the same kind of cursor, so it must go back to the start of the buffer.
    position = 0;
    EXPECT_TRUE(FANDLE_FLASH_INI::assign_flash_ini_data(buffer.data(), position, size, 6, ALL_TYPE_LIST,
                                                        out.param_ptr));
    EXPECT_EQ(position, size);
    EXPECT_EQ(out.text, in.text);
    EXPECT_TRUE(out.flag);
    EXPECT_EQ(out.byte, in.byte);
    EXPECT_EQ(out.word, in.word);
    EXPECT_EQ(out.dword, in.dword);
    EXPECT_EQ(out.qword, in.qword);
}

TEST(FlashIniCodec, DecodingStopsAtTheEndOfTheBuffer)
{
    // A string without its 0 byte fails and leaves the target as it was.
    const BYTES no_zero = {'A', 'B', 'C'};
    // The old content shows whether a failed decode touched its target.
    std::string text = "kept";
    void* text_ptr[1] = {&text};
    const FANDLE_PARAM_TYPE string_type[1] = {FANDLE_PARAM_STRING};
    std::uint32_t position = 0;
    EXPECT_FALSE(FANDLE_FLASH_INI::assign_flash_ini_data(no_zero.data(), position, 3, 1, string_type, text_ptr));
    EXPECT_EQ(text, "kept");

    // An empty string is a lone 0 byte.
    const BYTES empty_string = {0};
    position = 0;
    EXPECT_TRUE(FANDLE_FLASH_INI::assign_flash_ini_data(empty_string.data(), position, 1, 1, string_type, text_ptr));
    EXPECT_EQ(text, "");
    EXPECT_EQ(position, 1u);

    // A qword that starts 5 bytes before the end does not fit.
    const BYTES five(5, 0xFF);
    // A known value, so that a partly copied qword would be noticed after the failed decode.
    std::uint64_t qword = 42;
    void* qword_ptr[1] = {&qword};
    const FANDLE_PARAM_TYPE qword_type[1] = {FANDLE_PARAM_QWORD};
    position = 0;
    EXPECT_FALSE(FANDLE_FLASH_INI::assign_flash_ini_data(five.data(), position, 5, 1, qword_type, qword_ptr));
    EXPECT_EQ(qword, 42u);

    // Fewer bytes than parameters: not all of the record was decoded.
    ALL_TYPES out;
    // The string takes two bytes and the flag the third. The byte parameter then starts at
    // position 3, the end of the buffer, so decoding fails after two of six parameters.
    const BYTES short_record = {'X', 0, 1};
    position = 0;
    EXPECT_FALSE(FANDLE_FLASH_INI::assign_flash_ini_data(short_record.data(), position, 3, 6, ALL_TYPE_LIST,
                                                         out.param_ptr));

    // No parameter asked for: nothing is read.
    position = 0;
    // The null buffer shows that the data pointer is not used when the count is 0.
    EXPECT_TRUE(FANDLE_FLASH_INI::assign_flash_ini_data(nullptr, position, 0, 0, ALL_TYPE_LIST, out.param_ptr));

    // An unknown type fails.
    const FANDLE_PARAM_TYPE bad_type[1] = {static_cast<FANDLE_PARAM_TYPE>(9)};
    position = 0;
    // Here an unknown type gives false, since a type list is checked while decoding. The encoding
    // functions below treat the same situation as an internal error.
    EXPECT_FALSE(FANDLE_FLASH_INI::assign_flash_ini_data(five.data(), position, 5, 1, bad_type, qword_ptr));
}

TEST(FlashIniCodec, UnsupportedTypeIsAnInternalError)
{
    std::uint32_t value = 0;
    std::uint32_t size = 0;
    unsigned char buffer[8] = {};
    std::uint32_t position = 0;
    // The value 0 is not one of the supported types, so each function falls through to its error
    // path.
    const FANDLE_PARAM_TYPE bad = static_cast<FANDLE_PARAM_TYPE>(0);
    EXPECT_FATAL_INTERNAL_ERROR(FANDLE_FLASH_INI::calculate_flash_ini_data_size(size, bad, &value),
                                "Unsupport param type", "FANDLE");
    EXPECT_FATAL_INTERNAL_ERROR(FANDLE_FLASH_INI::fillup_flash_ini_data(buffer, position, bad, &value),
                                "Unsupport param type", "FANDLE");

    MSG_TEST_CAPTURE capture;
    // Printing is milder than encoding: it posts the internal error, returns an empty string and
    // lets the caller go on. That is why a message count is checked here instead of a fatal error.
    EXPECT_EQ(FANDLE_FLASH_INI::print_flash_ini_data(bad, true, &value), "");
    EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 1u);
}

// ---------------------------------------------------------------------------
// Text conversions
// ---------------------------------------------------------------------------

TEST(FlashIniText, PrintsValues)
{
    std::uint16_t word = 0x1A;
    bool flag = true;
    std::uint8_t byte = 0xF;
    std::uint64_t qword = 0xABull;
    std::uint32_t dword = 0xFFFFFFFF;
    std::string text = "SPI_4";
    // Hex output is padded to the full width of the type, two digits per byte: 0x1A as a word
    // prints four digits. The hex flag has no effect on strings.
    EXPECT_EQ(FANDLE_FLASH_INI::print_flash_ini_data(FANDLE_PARAM_WORD, true, &word), "0x001A");
    EXPECT_EQ(FANDLE_FLASH_INI::print_flash_ini_data(FANDLE_PARAM_WORD, false, &word), "26");
    EXPECT_EQ(FANDLE_FLASH_INI::print_flash_ini_data(FANDLE_PARAM_BOOL, false, &flag), "True");
    EXPECT_EQ(FANDLE_FLASH_INI::print_flash_ini_data(FANDLE_PARAM_BYTE, true, &byte), "0x0F");
    EXPECT_EQ(FANDLE_FLASH_INI::print_flash_ini_data(FANDLE_PARAM_QWORD, true, &qword), "0x00000000000000AB");
    EXPECT_EQ(FANDLE_FLASH_INI::print_flash_ini_data(FANDLE_PARAM_DWORD, false, &dword), "4294967295");
    EXPECT_EQ(FANDLE_FLASH_INI::print_flash_ini_data(FANDLE_PARAM_STRING, true, &text), "SPI_4");

    EXPECT_EQ(FANDLE_FLASH_INI::convert_qword_to_hex_string(0xAB, 4, true), "0x00AB");
    // The second argument is the number of digits. Only the lowest digits are kept when the value
    // is longer, so 0x123456789 with 3 digits gives "789".
    EXPECT_EQ(FANDLE_FLASH_INI::convert_qword_to_hex_string(0x123456789ull, 3, false), "789");
    EXPECT_EQ(FANDLE_FLASH_INI::convert_qword_to_string(std::numeric_limits<std::uint64_t>::max()),
              "18446744073709551615");

    MSG_TEST_CAPTURE capture;
    // A dword has at most 8 hex digits, so 9 is refused, and so is a width of 0 below. Both return
    // an empty string and post one internal error each.
    EXPECT_EQ(FANDLE_FLASH_INI::convert_dword_to_hex_string(1, 9, true), "");
    EXPECT_EQ(FANDLE_FLASH_INI::convert_qword_to_hex_string(1, 0, true), "");
    EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 2u);
}

TEST(FlashIniText, ConvertsTextToNumbers)
{
    struct CASE
    {
        const char* text;
        bool valid;
        std::uint64_t value;
    };
    // Hex needs the lower-case prefix "0x"; without it the text is read as decimal, so "1f" fails.
    // An empty text and a bare "0x" count as 0. The largest 64-bit value passes, one more fails
    // instead of wrapping to 0, and blanks or signs are not skipped. A failed conversion returns
    // 0.
    const CASE cases[] = {
        {"0x1f", true, 31},
        {"1f", false, 0},
        {"0X1F", false, 0},
        {"", true, 0},
        {"0x", true, 0},
        {"18446744073709551615", true, std::numeric_limits<std::uint64_t>::max()},
        {"0xFFFFFFFFFFFFFFFF", true, std::numeric_limits<std::uint64_t>::max()},
        {"18446744073709551616", false, 0},
        {"0x10000000000000000", false, 0},
        {" 12", false, 0},
        {"-5", false, 0},
    };
    for (const CASE& c : cases)
    {
        // Starts as the opposite of the expected flag, so the check fails if the function leaves
        // it unset.
        bool ok = !c.valid;
        EXPECT_EQ(FANDLE_FLASH_INI::convert_string_to_qword(c.text, false, &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.valid) << c.text;
    }
    EXPECT_FATAL_INTERNAL_ERROR(FANDLE_FLASH_INI::convert_string_to_qword("", true, nullptr),
                                "!no_empty || !string.empty()", "FANDLE");
    // Without a flag to report through, a bad text becomes a fatal internal error.
    EXPECT_FATAL_INTERNAL_ERROR(FANDLE_FLASH_INI::convert_string_to_qword("zz", false, nullptr),
                                "Invalid string to integer conversion", "FANDLE");
}

TEST(FlashIniText, ChecksTypedUserInput)
{
    // The first number is the count of low and high pairs that follow, both ends included. {1, 1,
    // 64} allows 1 to 64. A list with count 0 allows nothing, whereas a null pointer means no
    // range check.
    const std::uint32_t range_1_64[] = {1, 1, 64};
    const std::uint32_t range_1_900[] = {1, 1, 900};
    const std::uint32_t no_ranges[] = {0};
    const std::uint32_t all_ones[] = {1, 0xFFFFFFFF, 0xFFFFFFFF};
    struct CASE
    {
        FANDLE_PARAM_TYPE type;
        bool hex;
        const char* text;
        bool power_of_2;
        const std::uint32_t* ranges;
        // Same layout as the ranges, but a value inside one of the pairs is refused.
        const std::uint32_t* forbidden;
        // When set, the typed number is used as a power of two: "3" becomes 8.
        bool exponent;
        // The typed number is multiplied by this, so 1 leaves it as it is.
        std::uint32_t multiple;
        bool ok;
        std::uint64_t value;
        const char* error;
    };
    // "-1" stands for all ones of the type, so a byte gives 255. As a byte exponent, "9" gives 512
    // and overflows. 4096 * 1048576 is 2 to the 32nd and one too many for a dword, while 2048 *
    // 1048576 fits a qword. Hex text works with or without its prefix. Cut to 32 bits, 0x100000005
    // would be 5 and wrongly in range; 18446744073709551617 would wrap to 1 and wrongly fit a
    // byte.
    const CASE cases[] = {
        {FANDLE_PARAM_BYTE, false, "-1", false, nullptr, nullptr, false, 1, true, 255, ""},
        {FANDLE_PARAM_BYTE, false, "256", false, nullptr, nullptr, false, 1, false, 0,
         "Conversion overflow compare to type"},
        {FANDLE_PARAM_WORD, true, "FFFF", false, nullptr, nullptr, false, 1, true, 65535, ""},
        {FANDLE_PARAM_WORD, false, "1x", false, nullptr, nullptr, false, 1, false, 0, "Invalid QWORD conversion"},
        {FANDLE_PARAM_DWORD, false, "6", true, nullptr, nullptr, false, 1, false, 0, "Input must be power of 2"},
        {FANDLE_PARAM_DWORD, false, "65", false, range_1_64, nullptr, false, 1, false, 0, "Input is out of range"},
        {FANDLE_PARAM_DWORD, false, "64", false, range_1_64, nullptr, false, 1, true, 64, ""},
        {FANDLE_PARAM_DWORD, false, "5", false, no_ranges, nullptr, false, 1, false, 0, "Input is out of range"},
        {FANDLE_PARAM_DWORD, true, "FFFFFFFF", false, nullptr, all_ones, false, 1, false, 0, "Input is invalid (hit)"},
        {FANDLE_PARAM_DWORD, false, "3", false, nullptr, nullptr, true, 1, true, 8, ""},
        {FANDLE_PARAM_BYTE, false, "9", false, nullptr, nullptr, true, 1, false, 0,
         "Calculation overflow compare to type"},
        {FANDLE_PARAM_DWORD, false, "4096", false, nullptr, nullptr, false, 1048576, false, 0,
         "Calculation overflow compare to type"},
        {FANDLE_PARAM_QWORD, false, "2048", false, nullptr, nullptr, false, 1048576, true, 2147483648ull, ""},
        // Every bit of a 64-bit value counts: a value with high bits set is out of a 32-bit range.
        {FANDLE_PARAM_QWORD, true, "100000005", false, range_1_900, nullptr, false, 1, false, 0,
         "Input is out of range"},
        // A product beyond 64 bits is an overflow, not a wrapped small number.
        {FANDLE_PARAM_QWORD, true, "8000000000000000", false, nullptr, nullptr, false, 2, false, 0,
         "Calculation overflow compare to type"},
        {FANDLE_PARAM_QWORD, false, "-1", false, nullptr, nullptr, false, 1024, false, 0,
         "Calculation overflow compare to type"},
        // A number beyond 64 bits never fits a type.
        {FANDLE_PARAM_QWORD, false, "99999999999999999999", false, nullptr, nullptr, false, 1, false, 0,
         "Conversion overflow compare to type"},
        {FANDLE_PARAM_BYTE, false, "18446744073709551617", false, nullptr, nullptr, false, 1, false, 0,
         "Conversion overflow compare to type"},
        {FANDLE_PARAM_QWORD, true, "0x8000000000000000", true, nullptr, nullptr, false, 1, true,
         0x8000000000000000ull, ""},
        {FANDLE_PARAM_STRING, false, "anything", false, nullptr, nullptr, false, 0, true, 0, ""},
    };
    for (const CASE& c : cases)
    {
        // Neither start value is an expected result: success has to clear the old error text, and
        // the string case has to set the value to 0.
        std::uint64_t value = 77;
        std::string error = "stale";
        const bool ok = FANDLE_FLASH_INI::convert_string_to_qword(c.type, value, c.hex, c.text, c.power_of_2,
                                                                  c.ranges, c.forbidden, c.exponent, c.multiple, error);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        if (c.ok)
        {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    std::uint64_t value = 0;
    std::string error;
    // A multiple of 0 is a caller's mistake for a number type and ends in a fatal internal error,
    // though the string case above accepts it.
    EXPECT_FATAL_INTERNAL_ERROR(FANDLE_FLASH_INI::convert_string_to_qword(FANDLE_PARAM_BYTE, value, false, "1", false,
                                                                          nullptr, nullptr, false, 0, error),
                                "multiple != 0", "FANDLE");
}
}  // namespace
