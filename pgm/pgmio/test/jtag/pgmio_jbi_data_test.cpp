// Loading and checking byte-code files: capability flags, device names, key files, the CRC
// question, files that cannot be read, and the "MULTIPLE" device of the precheck.
#include "pgmio_jbi_data.h"

#include "cfg.h"
#include "cfg_test.h"
#include "gen.h"
#include "msg_test.h"
#include "pgmio_bitfield.h"
#include "pgmio_jbc_builder.h"
#include "test_folder.h"
#include "zur_uroice_catalogue_test.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

namespace
{
// Writes byte-code files with a builder, has the real loader read them, and compares the flags,
// names, image contents and messages that result. Most tests go through `load`, which stores the
// bytes in the fixture's folder, calls `load_jam_file` and keeps the image beside the data object
// that reads it. Loading and passing the check are separate results: a damaged file may load and
// still leave `is_checked()` false. Configuration overrides, queued prompt answers and the UI flag
// are shared between tests, so the fixture resets them before and after each one.
constexpr unsigned JBI_DATA_INVALID_FILE_ID = 210001;

// Member order matters here: members are destroyed in reverse order, so `data`, which reads the
// image's bytes, goes before `image`.
struct LOADED
{
    // Holds only the return value of `load_jam_file`. Whether the content was accepted is a
    // separate question, answered by `data.is_checked()`.
    bool loaded = false;
    std::unique_ptr<PGMIO_BITFIELD> image;
    PGMIO_JBI_DATA data;
};

class PgmioJbiCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This path lies in the test's own folder and no test here writes the file, so settings of
        // the machine do not decide the results.
        cfg_test_set_ini_file(m_folder.file("none.ini").c_str());
        cfg_test_clear_overrides();
        msg_test_clear_prompt_answers();
        // Batch mode is the starting point, in which a CRC mismatch is refused without a question.
        // Only `CrcMismatch` turns the UI flag on.
        gen_set_is_ui_process(false);
    }
    // A test may end early through an ASSERT, so the shared state is put back here and not at the
    // end of the test bodies.
    void TearDown() override
    {
        gen_set_is_ui_process(false);
        msg_test_clear_prompt_answers();
        cfg_test_clear_overrides();
    }

    // Writes `bytes` under `name` and loads that file. Repeated calls with the default name
    // overwrite the same file, which is fine because each caller looks at the result of its own
    // load. `time` is passed on unchanged and may be null.
    std::unique_ptr<LOADED> load(const std::vector<unsigned char>& bytes, const std::string& name = "f.jbc",
                                 long long* time = nullptr)
    {
        const std::string path = m_folder.file(name);
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns one.
        EXPECT_TRUE(test_write_file(path, std::string(bytes.begin(), bytes.end())));
        auto result = std::make_unique<LOADED>();
        PGMIO_BITFIELD* image = nullptr;
        result->loaded = result->data.load_jam_file(path, time, &image);
        // Takes ownership of the raw pointer that the loader hands out. If the load fails, the
        // pointer is still null and `image` stays empty, so callers check `loaded` before they use
        // it.
        result->image.reset(image);
        return result;
    }

    // Counts the invalid-file errors recorded so far, not those of the last load. Loops that
    // expect one error per case therefore clear the messages first.
    static std::size_t invalid_files() { return msg_test_count(MSG_TEST_ERROR, JBI_DATA_INVALID_FILE_ID); }

    MSG_TEST_CAPTURE m_capture;
    TEST_FOLDER m_folder{"jbi_"};
};

// The smallest file here that passes as a program file: one device, a PROGRAM action and 64 bits
// of data, giving flags 0x5. Tests append notes, arrays and integers to it to move one condition
// at a time.
JBC_BUILDER program_file(const std::string& device = "QV100")
{
    return JBC_BUILDER(2).note("DEVICE", device).action("PROGRAM").array("A21", 64);
}

// Counts up through the hexadecimal digits from `first` and wraps after F, so each byte's position
// can be told from its value. With `first` '5' and 32 digits the text starts with "56" and ends
// with "34". `first` has to be a decimal digit, because the index is its distance from '0'.
std::string hex_text(std::size_t digits, char first = '0')
{
    std::string text;
    for (std::size_t i = 0; i < digits; ++i)
        text += "0123456789ABCDEF"[(first - '0' + i) % 16];
    return text;
}

// A program key file that passes with flags 0x21. The key has 40 bits, so it takes the whole first
// word and the low byte of the second. `secure` adds the note that raises the flags to 0xA1, and
// `nominal_frequency` is text so that a test can pass "0".
JBC_BUILDER key_file(bool secure = false, const char* nominal_frequency = "10000000")
{
    JBC_BUILDER b(2);
    b.note("DEVICE", "QV300")
        .note("MAX_FREQUENCY", "25000000")
        .note("MIN_FREQUENCY", "1000000")
        .note("NOM_FREQUENCY", nominal_frequency)
        .action("KEY_PROGRAM")
        .array("key_data", 40, {0x89ABCDEF, 0x67});
    if (secure)
        b.note("KEY_SECURE", "enabled");
    return b;
}
// A configure key file of the second form: key data in "A110".
JBC_BUILDER second_form_key_file()
{
    // There is no KEY_PROGRAM action here, unlike in `key_file`. The flag table adds a PROGRAM
    // action to this file and gets 0x61, the same flags as a `key_file` with KEY_CONFIGURE.
    return JBC_BUILDER(2)
        .note("DEVICE", "QV300")
        .note("MAX_FREQUENCY", "2")
        .note("MIN_FREQUENCY", "1")
        .note("NOM_FREQUENCY", "1")
        .action("KEY_CONFIGURE")
        .array("A110", 8);
}
}  // namespace

// The capability flags of one file each: what the file offers, and whether the check passes.
TEST_F(PgmioJbiCheck, CapabilityFlags)
{
    struct CASE
    {
        const char* what;
        JBC_BUILDER file;
        // A row that does not pass expects flags 0 in both the image and the data object, although
        // the file itself loads.
        bool passes;
        // Neighbouring rows show what one change does to the flags. A second device turns 0x5 into
        // 0x4, the secure note turns 0x21 into 0xA1, a configure key turns 0x21 into 0x61, and a
        // nominal frequency of 0 turns that into 0x41. The fallback row ends at 0x15, which is 0x5
        // with 0x10 added.
        std::uint32_t flags;
        // The name after the check, which can differ from the note. With A99 present, A12 equal to
        // 34 and bit 0x1000 of A13 clear, "QV5X" becomes "QV5XES". A name that ends in S or has E
        // before its last character stays as it is, and so do the excepted device and a list of
        // two devices.
        std::string device;
    };
    // Most rows change one thing against a row near them, so a failure points at a single rule.
    // When a rule changes, add the passing and the failing form side by side, as the rows with
    // four and with three program scalars do.
    const std::vector<CASE> cases = {
        {"no DEVICE note", JBC_BUILDER(2).action("PROGRAM"), true, 0x14, ""},
        {"program action and data", program_file(), true, 0x5, "QV100"},
        {"program scalars and data",
         JBC_BUILDER(2)
             .note("DEVICE", "QV100")
             .boolean("DO_ERASE", true)
             .boolean("DO_BLANKCHECK", false)
             .boolean("DO_PROGRAM", true)
             .boolean("DO_VERIFY", true)
             .array("A172", 9),
         true, 0x5, "QV100"},
        {"three of the four program scalars",
         JBC_BUILDER(2)
             .note("DEVICE", "QV100")
             .boolean("DO_ERASE", true)
             .boolean("DO_PROGRAM", true)
             .boolean("DO_VERIFY", true)
             .array("A172", 9),
         false, 0, "QV100"},
        {"program action without data", JBC_BUILDER(2).note("DEVICE", "QV100").action("PROGRAM"), false, 0, "QV100"},
        {"configure scalar and data",
         JBC_BUILDER(2).note("DEVICE", "QV100").boolean("DO_CONFIGURE", true).array("J2", 2), true, 0x9, "QV100"},
        {"configure data of one bit is a scalar",
         JBC_BUILDER(2).note("DEVICE", "QV100").action("CONFIGURE").array("A42", 1), false, 0, "QV100"},
        {"an integer array is no data",
         JBC_BUILDER(2).note("DEVICE", "QV100").action("CONFIGURE").symbol({"A42", 0x1C, 0, 1, {0, 0, 0, 1}}),
         false, 0, "QV100"},
        {"two devices", program_file("QV100, QV200"), true, 0x4, "QV100, QV200"},
        {"two devices by ';'", program_file("QV100;QV200"), true, 0x4, "QV100;QV200"},
        {"a trailing separator is one device", program_file("QV100; "), true, 0x5, "QV100; "},
        {"program key file", key_file(), true, 0x21, "QV300"},
        {"secure program key file", key_file(true), true, 0xA1, "QV300"},
        {"configure key file", key_file().action("KEY_CONFIGURE"), true, 0x61, "QV300"},
        {"fuse data clears the configure key",
         key_file().action("KEY_CONFIGURE").array("fuse_data", 8), true, 0x21, "QV300"},
        {"key data beside program data is no key file", key_file().array("A21", 8), true, 0x5, "QV300"},
        {"second form", second_form_key_file().action("PROGRAM"), true, 0x61, "QV300"},
        {"second form, A108 clears the configure key", second_form_key_file().array("A108", 8), false, 0, "QV300"},
        {"frequency 0, configure key kept", key_file(false, "0").action("KEY_CONFIGURE"), true,
         0x41, "QV300"},
        {"frequency note missing, no configure key: fallback",
         JBC_BUILDER(2)
             .note("DEVICE", "QV300")
             .note("NOM_FREQUENCY", "5")
             .action("PROGRAM")
             .array("key_data", 8)
             .array("fuse_data", 8),
         true, 0x15, "QV300"},
        {"frequency 0, configure key set: no fallback",
         JBC_BUILDER(2)
             .note("DEVICE", "QV300")
             .note("MAX_FREQUENCY", "2")
             .note("MIN_FREQUENCY", "1")
             .note("NOM_FREQUENCY", "0")
             .action("PROGRAM")
             .array("key_data", 8),
         false, 0, "QV300"},
        {"engineering sample",
         program_file("QV5X").array("A99", 8).integer("A12", 34).integer("A13", 0x0FFF), true, 0x5, "QV5XES"},
        {"engineering sample ending in S",
         program_file("QV5S").array("A99", 8).integer("A12", 34).integer("A13", 0), true, 0x5, "QV5S"},
        {"engineering sample with E before the last",
         program_file("QV5EX").array("A99", 8).integer("A12", 34).integer("A13", 0), true, 0x5, "QV5EX"},
        {"the excepted device",
         program_file("6q1270y").array("A99", 8).integer("A12", 34).integer("A13", 0), true, 0x5, "6q1270y"},
        {"A13 with bit 0x1000",
         program_file("QV5X").array("A99", 8).integer("A12", 34).integer("A13", 0x1000), true, 0x5, "QV5X"},
        {"A12 not 34", program_file("QV5X").array("A99", 8).integer("A12", 35).integer("A13", 0), true, 0x5, "QV5X"},
        {"engineering sample of two devices",
         program_file("QV5X,QV6X").array("A99", 8).integer("A12", 34).integer("A13", 0), true, 0x4, "QV5X,QV6X"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto loaded = load(c.file.bytes());
        // ASSERT ends the test here because the lines below dereference the image, which is null
        // after a failed load.
        ASSERT_TRUE(loaded->loaded);
        EXPECT_EQ(loaded->data.is_checked(), c.passes);
        // The flags are kept in two places, the image and the data object, and both have to agree
        // after the check.
        EXPECT_EQ(loaded->image->get_jam_device_type(), c.flags);
        EXPECT_EQ(loaded->data.get_jam_device_type(), c.flags);
        // The row with flags 0x14 is the file without a DEVICE note, so there is no name from the
        // file to compare.
        if (c.flags != 0x14)
        {
            EXPECT_EQ(loaded->data.get_device_name(), c.device);
        }
    }
    // Rows that fail the check do so silently. A file that offers nothing usable is not reported
    // as invalid; that error is kept for damaged content, as in `MalformedKeyFileData`.
    EXPECT_EQ(invalid_files(), 0u);
}

// What a passing check writes into the image.
TEST_F(PgmioJbiCheck, DescribesTheImage)
{
    // The bytes are kept in a variable because the CRC expected below is computed from the same
    // bytes that were loaded.
    const std::vector<unsigned char> bytes = program_file()
                                                 .note("CREATOR", "torvane writer")
                                                 .note("USERCODE", "0xC0FFEE")
                                                 .note("CHECKSUM", "00ABCDEF")
                                                 .bytes();
    const auto plain = load(bytes);
    ASSERT_TRUE(plain->data.is_checked());
    EXPECT_EQ(plain->image->get_read_file_creator(), "torvane writer");
    // The user code is read as hexadecimal with a "0x" prefix, while the checksum on the next line
    // is hexadecimal without one.
    EXPECT_EQ(plain->image->get_jtag_user_code(), 0xC0FFEEu);
    EXPECT_EQ(plain->image->get_jam_checksum(), 0xABCDEFu);
    // The last two bytes of the file hold the stored CRC, so they are left out of the computation.
    EXPECT_EQ(plain->image->get_crc_value(), jbc_crc16(bytes.data(), bytes.size() - 2));

    // Two devices: no user code.
    const auto two = load(program_file("QV1 QV2").note("USERCODE", "1234").bytes());
    // The note says "1234", yet the image keeps 0, since one user code cannot belong to two
    // devices. The blank between the names is enough to make two devices of them.
    EXPECT_EQ(two->image->get_jtag_user_code(), 0u);

    // A key file: key, fuse and IV bits packed into bytes, the frequency, the recovery data.
    const std::string icb = hex_text(256), backup = hex_text(32, '5'), address = "0ABCDE";
    const auto keys = load(key_file()
                               .array("fuse_data", 12, {0xABC})
                               .array("init_iv_data", 16, {0x1234})
                               .array("swizzled_iv_data", 16, {0x4321})
                               .note("QX_ICB_DATA", icb)
                               .note("QX_ICB_BACKUP_DATA", backup)
                               .note("QX_ICB_BACKUP_ADDRESS", address)
                               .bytes());
    ASSERT_TRUE(keys->data.is_checked());
    const PGMIO_BITFIELD& image = *keys->image;
    EXPECT_EQ(image.get_n_key_bits(), 40u);
    // Words are unpacked low byte first: 0x89ABCDEF gives EF CD AB 89, and the remaining eight
    // bits come from 0x67.
    EXPECT_EQ(std::vector<unsigned char>(image.get_key_data_base_address(), image.get_key_data_base_address() + 5),
              (std::vector<unsigned char>{0xEF, 0xCD, 0xAB, 0x89, 0x67}));
    EXPECT_EQ(image.get_n_fuse_bits(), 12u);
    // Twelve bits take two bytes: 0xABC is stored as BC and then 0A, with the upper half of the
    // second byte zero.
    EXPECT_EQ(image.get_fuse_data_base_address()[0], 0xBC);
    EXPECT_EQ(image.get_fuse_data_base_address()[1], 0x0A);
    EXPECT_EQ(image.get_n_iv_bits(), 16u);
    EXPECT_EQ(image.get_init_iv_data_base_address()[0], 0x34);
    EXPECT_EQ(image.get_swizzled_iv_data_base_address()[1], 0x43);
    // The clock frequency comes from NOM_FREQUENCY, not from the maximum of 25000000 or the
    // minimum of 1000000 in the same file.
    EXPECT_EQ(image.get_tck_freq(), 10000000u);
    ASSERT_NE(image.get_qx_ekp_icb_data(), nullptr);
    // The texts hold the bytes most significant first: the last pair is byte 0.
    EXPECT_EQ(image.get_qx_ekp_icb_data()[0], 0xEF);
    // 256 digits are 128 bytes, so the first pair of the text, "01", lands in byte 127.
    EXPECT_EQ(image.get_qx_ekp_icb_data()[127], 0x01);
    // "0ABCDE" is three bytes, stored as DE, BC, 0A.
    EXPECT_EQ(image.get_qx_ekp_backup_address()[0], 0xDE);
    EXPECT_EQ(image.get_qx_ekp_backup_address()[2], 0x0A);
    EXPECT_EQ(image.get_qx_ekp_backup_data()[15], 0x56);

    // A frequency of 0 is stored as it is.
    const auto zero = load(key_file(false, "0").action("KEY_CONFIGURE").bytes());
    EXPECT_EQ(zero->image->get_tck_freq(), 0u);
}

// Malformed key-file data fails the check with a message about the file.
TEST_F(PgmioJbiCheck, MalformedKeyFileData)
{
    // These are the accepted sizes: 256, 32 and 6 digits. The rows below break one of them, the
    // digits, or the rule that the three notes come together.
    const std::string icb = hex_text(256), backup = hex_text(32), address = "000010";
    struct CASE
    {
        const char* what;
        JBC_BUILDER file;
    };
    // "0x0010" has the required six characters, so it is the 'x' that fails it and not the length.
    // The short recovery data has 254 digits, the long address seven, and the swizzled IV has 17
    // bits against 16.
    const std::vector<CASE> cases = {
        {"recovery data too short", key_file().note("QX_ICB_DATA", icb.substr(2))},
        {"backup address too long",
         key_file().note("QX_ICB_DATA", icb).note("QX_ICB_BACKUP_DATA", backup).note("QX_ICB_BACKUP_ADDRESS", "0000100")},
        {"not hexadecimal", key_file()
                                .note("QX_ICB_DATA", icb)
                                .note("QX_ICB_BACKUP_DATA", "G" + backup.substr(1))
                                .note("QX_ICB_BACKUP_ADDRESS", address)},
        {"prefix counted as digits", key_file()
                                         .note("QX_ICB_DATA", icb)
                                         .note("QX_ICB_BACKUP_DATA", backup)
                                         .note("QX_ICB_BACKUP_ADDRESS", "0x0010")},
        {"only two of three", key_file().note("QX_ICB_DATA", icb).note("QX_ICB_BACKUP_DATA", backup)},
        {"swizzled IV of another size",
         key_file().array("init_iv_data", 16).array("swizzled_iv_data", 17)},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        msg_test_clear_messages();
        const auto loaded = load(c.file.bytes());
        EXPECT_TRUE(loaded->loaded);
        EXPECT_FALSE(loaded->data.is_checked());
        EXPECT_EQ(loaded->image->get_jam_device_type(), 0u);
        // Nothing is left half done: even where the first note is well formed and a later one is
        // bad, the image holds no recovery data.
        EXPECT_EQ(loaded->image->get_qx_ekp_icb_data(), nullptr);
        EXPECT_EQ(invalid_files(), 1u);
        // Bad content is an error of the file and must not show up as an internal error, which
        // would point at the program.
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
    }
}

// Recovery data already in the image: reported, and the file falls back to an accepted one.
TEST_F(PgmioJbiCheck, RecoveryDataAlreadyPresent)
{
    // This test calls the loader itself because it has to change the image between the load and a
    // second check of the same file.
    const std::vector<unsigned char> bytes = key_file().bytes();
    const std::string path = m_folder.file("k.jbc");
    ASSERT_TRUE(test_write_file(path, std::string(bytes.begin(), bytes.end())));
    PGMIO_JBI_DATA data;
    PGMIO_BITFIELD* loaded = nullptr;
    ASSERT_TRUE(data.load_jam_file(path, nullptr, &loaded));
    std::unique_ptr<PGMIO_BITFIELD> image(loaded);
    // 128 bytes is the size that the 256-digit note unpacks to. The file has no recovery notes;
    // the data already present is enough to cause the report.
    image->set_qx_ekp_icb_data(new unsigned char[128]());
    EXPECT_TRUE(data.check_jam_file(path, image.get()));
    // The same file gives 0x21 on a fresh image. Here it ends at 0x15, as the fallback row of
    // `CapabilityFlags` does, and the check still passes.
    EXPECT_EQ(data.get_jam_device_type(), 0x15u);
    EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 1u);
}

// The action alone is not enough: SetUp has cleared the overrides, so the switch is off and
// neither object reports the action.
TEST_F(PgmioJbiCheck, ReadChecksumActionNeedsTheSwitch)
{
    const auto off = load(program_file().action("READ_CHECKSUM").bytes());
    EXPECT_FALSE(off->data.is_checksum_action());
    EXPECT_FALSE(off->image->get_checksum_action());
}

TEST_F(PgmioJbiCheck, ReadChecksumActionWithTheSwitchOn)
{
    cfg_set_on("jam_read_checksum");
    // The action is written in lower case here and in upper case in the test above, so its name
    // has to match in either case.
    const auto on = load(program_file().action("read_checksum").bytes());
    EXPECT_TRUE(on->data.is_checksum_action());
    EXPECT_TRUE(on->image->get_checksum_action());
    // The switch alone is not enough either; a file without the action reports none.
    const auto without = load(program_file().bytes());
    EXPECT_FALSE(without->data.is_checksum_action());
}

// A CRC that does not match: the question names the stored CRC first, then the computed one.
TEST_F(PgmioJbiCheck, CrcMismatch)
{
    std::vector<unsigned char> bytes = program_file().bytes();
    // Computed before the stored CRC is overwritten, but the order does not matter, since those
    // two bytes are not part of the computation.
    const std::uint16_t computed = jbc_crc16(bytes.data(), bytes.size() - 2);
    // The CRC is stored high byte first, so 0x12 and 0x34 read as 1234 in the question.
    bytes[bytes.size() - 2] = 0x12;
    bytes[bytes.size() - 1] = 0x34;
    struct CASE
    {
        const char* what;
        // In batch mode no question may be asked. That row queues a yes all the same, so a wrongly
        // asked question would let the file pass and be noticed.
        bool ui;
        MSG_PROMPT::MSG_VALUE answer;
        bool passes;
    };
    const CASE cases[] = {
        {"answered yes", true, MSG_PROMPT::MSG_YES, true},
        {"answered no", true, MSG_PROMPT::MSG_NO, false},
        {"batch mode", false, MSG_PROMPT::MSG_YES, false},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        msg_test_clear_messages();
        // An answer that was not used stays queued and would be taken by the next case.
        msg_test_clear_prompt_answers();
        gen_set_is_ui_process(c.ui);
        // The answer has to be queued before the load, because the question is asked while the
        // file is being checked.
        msg_test_push_prompt_answer(c.answer);
        const auto loaded = load(bytes);
        EXPECT_TRUE(loaded->loaded);
        EXPECT_EQ(loaded->data.is_checked(), c.passes);
        EXPECT_EQ(loaded->image->get_jam_device_type(), c.passes ? 0x5u : 0u);
        const std::vector<MSG_TEST_RECORD> messages = msg_test_get_messages();
        const auto question = std::find_if(messages.begin(), messages.end(),
                                           [](const MSG_TEST_RECORD& m) { return m.kind == MSG_TEST_YN_PROMPT; });
        // Checks both directions at once: a question with the UI, none without. It is an ASSERT
        // because the text is read through the iterator below.
        ASSERT_EQ(question != messages.end(), c.ui);
        if (c.ui)
        {
            char expected[64];
            std::snprintf(expected, sizeof(expected), "code 1234 that does not match expected CRC code %x", computed);
            EXPECT_NE(question->text.find(expected), std::string::npos) << question->text;
        }
        if (c.passes)
        {
            // After a yes the image keeps the computed CRC and not the 1234 stored in the file.
            EXPECT_EQ(loaded->image->get_crc_value(), computed);
        }
    }
}

// Files that cannot be loaded, and those that load but do not pass.
TEST_F(PgmioJbiCheck, Loading)
{
    PGMIO_BITFIELD* image = nullptr;
    {
        // What is not a regular file is refused at once, as a missing file is: with the
        // file-I/O error, not as content.
        const std::string fifo = m_folder.file("fifo.jam");
        // Opening a FIFO for reading blocks until a writer appears, and there is none. The alarm
        // in the loop ends the process after 20 seconds if the loader tries, so the test run
        // cannot hang.
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::filesystem::create_directories(m_folder.file("folder.jbc"));
        // The folder carries a ".jbc" name and /dev/null can be opened and read, so neither the
        // extension nor a successful open is enough to be accepted.
        for (const std::string& path : {m_folder.file("missing.jbc"), m_folder.file("folder.jbc"), fifo,
                                        std::string("/dev/null")})
        {
            SCOPED_TRACE(path);
            PGMIO_JBI_DATA data;
            msg_test_clear_messages();
            ::alarm(20);
            EXPECT_FALSE(data.load_jam_file(path, nullptr, &image));
            ::alarm(0);
            EXPECT_EQ(image, nullptr);
            EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
            EXPECT_EQ(invalid_files(), 0u);
        }
    }
    {
        // 512 MiB would not fit the image's bit count (a sparse file: nothing is written).
        const std::string big = m_folder.file("big.jbc");
        ASSERT_TRUE(test_write_file(big, "JAM"));
        // 512 MiB are 2^29 bytes or 2^32 bits, the first size whose bit count needs 33 bits.
        std::filesystem::resize_file(big, 512ull << 20);
        PGMIO_JBI_DATA data;
        msg_test_clear_messages();
        EXPECT_FALSE(data.load_jam_file(big, nullptr, &image));
        EXPECT_EQ(image, nullptr);
        // Unlike a missing file, this one is reported as invalid, and yet no image is handed out.
        EXPECT_EQ(invalid_files(), 1u);
    }
    {
        msg_test_clear_messages();
        // An empty file can be read, so the load succeeds; it is the check that refuses it.
        const auto empty = load({});
        EXPECT_TRUE(empty->loaded);
        EXPECT_FALSE(empty->data.is_checked());
        EXPECT_EQ(invalid_files(), 1u);
    }
    {
        msg_test_clear_messages();
        std::vector<unsigned char> bytes = program_file().bytes();
        // A format-2 header takes 68 bytes, so a cut at 60 leaves the header itself incomplete.
        bytes.resize(60);
        const auto truncated = load(bytes);
        EXPECT_TRUE(truncated->loaded);
        EXPECT_FALSE(truncated->data.is_checked());
        EXPECT_EQ(truncated->image->get_jam_device_type(), 0u);
        EXPECT_EQ(invalid_files(), 1u);
    }

    // The time stamp of a ".jbc" file, whatever the case of its extension.
    const std::vector<unsigned char> good = program_file().bytes();
    for (const char* name : {"t.jbc", "u.JBC", "v.jam"})
    {
        SCOPED_TRACE(name);
        // The value -1 shows whether the loader wrote a time at all: it must survive for the
        // ".jam" name and be replaced for both spellings of ".jbc".
        long long time = -1;
        const auto loaded = load(good, name, &time);
        EXPECT_TRUE(loaded->data.is_checked());
        FIO_STAT status;
        ASSERT_TRUE(FIO_FILE_SYSTEM::status(m_folder.file(name), &status));
        EXPECT_EQ(time, std::string(name) == "v.jam" ? -1 : status.mtime);
    }
}

// Copies describe the same file and own their own reader.
TEST_F(PgmioJbiCheck, CopiesKeepWhatTheCheckFound)
{
    const auto loaded = load(program_file("QV7").bytes());
    PGMIO_JBI_DATA copy(loaded->data);
    PGMIO_JBI_DATA assigned;
    assigned = copy;
    // Replaces the original data object while its image stays alive in `loaded`. A copy that
    // shared the original's reader would now fail, while the bytes it reads are still there.
    loaded.get()->data = PGMIO_JBI_DATA();
    for (const PGMIO_JBI_DATA* d : {&copy, &assigned})
    {
        EXPECT_EQ(d->get_device_name(), "QV7");
        EXPECT_EQ(d->get_jam_device_type(), 0x5u);
        std::string name;
        // The stored name and flags alone would not prove much; the precheck reads the file again
        // and so needs a working reader in each copy.
        EXPECT_TRUE(d->precheck_jam_file(&name));
        EXPECT_EQ(name, "QV7");
    }
}

// A fixture of its own, because the precheck looks up and adds devices in the catalogue, which the
// other tests do not need.
class PgmioJbiPrecheck : public ZurUroiceCatalogue
{
};

// Several devices are named "MULTIPLE", which the catalogue gets once.
TEST_F(PgmioJbiPrecheck, MultipleIsAddedOnce)
{
    catalogue(zur_uroice_record("MAKER_DEV", 21));
    const std::vector<unsigned char> bytes = program_file("QV1 QV2").bytes();
    const std::string path = m_folder.file("m.jbc");
    ASSERT_TRUE(test_write_file(path, std::string(bytes.begin(), bytes.end())));
    // The first round adds the device, and the second has to find it there and not add another. A
    // fresh data object each time keeps the result from being remembered in it.
    for (int round = 0; round < 2; ++round)
    {
        PGMIO_JBI_DATA data;
        PGMIO_BITFIELD* image = nullptr;
        ASSERT_TRUE(data.load_jam_file(path, nullptr, &image));
        std::unique_ptr<PGMIO_BITFIELD> owned(image);  // the data reads the image's bytes
        std::string name;
        EXPECT_TRUE(data.precheck_jam_file(&name));
        EXPECT_EQ(name, "MULTIPLE");
    }
    const ZUR_UROICE* multiple = named("MULTIPLE");
    ASSERT_NE(multiple, nullptr);
    std::size_t n = 0;
    // Adds 1 for each device with that name, so a duplicate would give 2, which the lookup by name
    // above would not reveal.
    for (const ZUR_UROICE* device : ZUR_UROICE_INDEX::get_device_list())
        n += device->get_name() == "MULTIPLE";
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(count(MSG_TEST_PROMPT), 0u);

    // One device: the note, with the engineering-sample rule (the device count is not asked).
    const std::vector<unsigned char> es =
        program_file("QV5X,QV6X").array("A99", 8).integer("A12", 34).integer("A13", 0).bytes();
    ASSERT_TRUE(test_write_file(path, std::string(es.begin(), es.end())));
    PGMIO_JBI_DATA data;
    PGMIO_BITFIELD* image = nullptr;
    ASSERT_TRUE(data.load_jam_file(path, nullptr, &image));
    std::unique_ptr<PGMIO_BITFIELD> owned(image);
    std::string name;
    EXPECT_TRUE(data.precheck_jam_file(&name));
    // The suffix goes on the end of the whole note, "QV5X,QV6X" becoming "QV5X,QV6XES". The full
    // check leaves the same list unchanged, as the last row of `CapabilityFlags` shows.
    EXPECT_EQ(name, "QV5X,QV6XES");
    // A data object that has loaded nothing must answer false.
    EXPECT_FALSE(PGMIO_JBI_DATA().precheck_jam_file(&name));
}
