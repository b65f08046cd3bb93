// The engine: option texts, the option check, session answers, the System ID check and whole
// runs against the simulated target with the test driver.
#include "kivo2_programmer_engine.h"

#include "memarea.h"
#include "msg_test.h"
#include "nandrel_test_target.h"
#include "runcorrel_test.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Stands for an address that was not given. It is a 32-bit pattern even where unsigned long has 64
// bits, so ~0UL would be a different value.
constexpr unsigned long ENGINE_NONE = 0xFFFFFFFF;

// The defaults describe a run on CFI flash at the test base with no operation chosen and no
// expected System ID, so a test sets only what differs. The file names are borrowed pointers; the
// tests keep their strings alive until execute has returned.
struct OPTIONS
{
    const char* read_file = nullptr;
    const char* override_file = nullptr;
    unsigned long base = TEST_FLASH_BASE;
    unsigned long csr = ENGINE_NONE;
    unsigned long erase_start = 0;
    unsigned long erase_length = 0;
    unsigned long sysid_address = ENGINE_NONE;
    unsigned long timestamp = 0;
    unsigned long sysid = 0;
    int width = 0;
    bool zpds = false;
    bool onchip = false;
    bool zpdq = false;
    bool mmu = false;
    bool erase_all = false;
    bool program = false;
    bool verify = false;
    bool go = false;
    bool timestamp_given = false;
    bool sysid_given = false;
    bool accept = false;
    bool otp = false;
    bool quiet = false;
};

// Turns the named options into the long positional argument list, where neighbours of the same
// type could be swapped without a compiler message. The two zeros after erase_length are the read
// range and cannot be set from here; a test that needs them calls arguments_parser itself.
void apply(KIVO2_PROGRAMMER_ENGINE& engine, const OPTIONS& o)
{
    engine.arguments_parser(nullptr, o.read_file, o.override_file, o.base, o.csr, o.erase_start, o.erase_length, 0,
                            0, o.sysid_address, o.timestamp, o.sysid, -1, -1, o.width, false, o.zpds, o.onchip,
                            o.zpdq, o.mmu, false, o.erase_all, o.program, o.verify, true, o.go, false,
                            o.timestamp_given, o.sysid_given, o.accept, o.otp, false, o.quiet, false, false);
}

// Each test gets a fresh fixture, and with it a new folder, a new driver provider and a newly
// installed target. The target and the message capture live outside the object, so TearDown has to
// undo them, or flash contents and messages would leak into the next test.
class Kivo2Engine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        install_test_target();
        msg_test_start_capture();
    }
    void TearDown() override
    {
        msg_test_stop_capture();
        runcorrel_test_reset();
    }
    // Writes the bytes as an S-record file placed at the given flash offset and returns its path.
    // The counter gives each call its own name (in0.srec, in1.srec), so one test can prepare
    // several inputs without overwriting the earlier ones.
    std::string input(const std::vector<std::uint8_t>& bytes, std::uint32_t address)
    {
        MEMAREA image;
        image.insert_data(address, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        const std::string path = folder.file("in" + std::to_string(files++) + ".srec");
        EXPECT_EQ(image.write_file(path.c_str()), 0);
        return path;
    }

    TEST_FOLDER folder{"kivo2_engine_"};
    int files = 0;
    // Works in both directions: a test reads from it the settings the engine passed and what was
    // programmed, and sets identify_result to choose how identification ends.
    TEST_DRIVER_PROVIDER provider;
};

TEST(Kivo2EngineOptions, DecodesNumbers)
{
    struct ROW
    {
        const char* text;
        int min;
        int max;
        // Without an end pointer the whole text must be used up, so "0x10u" is refused. With one,
        // decoding stops at the first character that does not belong to the number and hands back
        // the rest, as in "4K+4K", which yields 4096 and "+4K".
        bool with_end;
        bool ok;
        int value;
        const char* rest;
    } rows[] = {
        {"0x10", 0, 100, false, true, 16, ""},
        {"  0X10", 0, 100, false, false, 0, ""},  // only "0x" starts a hexadecimal number
        {"0x1f", 0, 100, false, true, 31, ""},
        {"0x10u", 0, 100, false, false, 0, ""},  // no suffix after a hexadecimal number
        {"0x10u", 0, 100, true, true, 16, "u"},
        {"16u", 0, 100, false, true, 16, ""},
        {" 4K", 0, 1 << 20, false, true, 4096, ""},
        {"2m", 0, 1 << 30, false, true, 2 << 20, ""},
        {"2Ku", 0, 1 << 20, false, true, 2048, ""},
        {"2uK", 0, 1 << 20, false, false, 0, ""},
        {"4K+4K", 0, 1 << 20, true, true, 4096, "+4K"},
        {"-1", -10, 10, false, false, 0, ""},
        {"x", 0, 10, false, false, 0, ""},
        {"", 0, 10, false, false, 0, ""},
        {"11", 0, 10, false, false, 0, ""},
        {"10", 0, 10, false, true, 10, ""},
        {"5", 6, 10, false, false, 0, ""},
        {"0x100000005", 0, 10, false, false, 0, ""},      // does not fit: no wrap to 5
        {"2147483647", 0, 0x7FFFFFFF, false, true, 0x7FFFFFFF, ""},
        {"2147483648", 0, 0x7FFFFFFF, false, false, 0, ""},
        {"4194304K", 0, 0x7FFFFFFF, false, false, 0, ""},  // 4 GiB
        {"4096M", 0, 0x7FFFFFFF, false, false, 0, ""},
        {"99999999999999999999999", 0, 0x7FFFFFFF, false, false, 0, ""},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.text);
        // A value that no row expects, so the check below proves that a refused text leaves the
        // caller's variable untouched. Both limits are inclusive: with a maximum of 10, "10"
        // passes and "11" does not.
        int value = -77;
        const char* end = nullptr;
        EXPECT_EQ(KIVO2_PROGRAMMER_ENGINE::decode_int_option(value, row.text, row.min, row.max,
                                                             row.with_end ? &end : nullptr),
                  row.ok);
        EXPECT_EQ(value, row.ok ? row.value : -77);
        if (row.ok && row.with_end) {
            EXPECT_STREQ(end, row.rest);
        }
    }
}

TEST(Kivo2EngineOptions, DecodesRanges)
{
    // Two notations are covered. "a-b" gives an end that is not included, so 0x1000-0x2000 has
    // length 0x1000 and 5-5 has length 0; "a+n" and "a,n" give the length directly. Start and
    // length may each be at most 0x7FFFFFFF.
    struct ROW
    {
        const char* text;
        bool ok;
        unsigned long start;
        unsigned long length;
    } rows[] = {
        {"0x1000-0x2000", true, 0x1000, 0x1000}, {"0x2000-0x1000", false, 0, 0}, {"4K+4K", true, 4096, 4096},
        {"16,0x20", true, 16, 32},              {"5-5", true, 5, 0},            {"1*2", false, 0, 0},
        {"1+", false, 0, 0},                    {"1+2x", false, 0, 0},          {"0x80000000+1", false, 0, 0},
        {"1+2147483648", false, 0, 0},          {"0+2147483647", true, 0, 0x7FFFFFFF},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.text);
        // Both outputs must keep their 99 when the text is refused, also for "1+" and "1+2x",
        // where the first number alone is valid. The function must not store the start before the
        // whole range is accepted.
        unsigned long start = 99;
        unsigned long length = 99;
        EXPECT_EQ(KIVO2_PROGRAMMER_ENGINE::decode_range(start, length, row.text), row.ok);
        EXPECT_EQ(start, row.ok ? row.start : 99);
        EXPECT_EQ(length, row.ok ? row.length : 99);
    }
}

// The option check has to finish before the target is touched: a refused row ends with 16, holds
// no processor and causes no reset. Messages are compared as a whole list, so one run must report
// all its errors in this order and not stop at the first.
TEST_F(Kivo2Engine, PrecheckRules)
{
    const std::string image_file = input({1, 2, 3, 4}, 0);
    const std::string empty_file = folder.file("empty.srec");
    const std::string back = folder.file("back.srec");
    ASSERT_TRUE(test_write_file(empty_file, ""));
    struct ROW
    {
        const char* name;
        OPTIONS options;
        const std::string* file;
        // An empty list means that the check lets the options through. Such a row really runs, and
        // only the absence of errors is tested for it, not the result code.
        std::vector<std::string> errors;
    };
    // Applies one change to a default OPTIONS, so a row shows just the settings that lead to its
    // errors.
    const auto with = [](auto change) {
        OPTIONS o;
        change(o);
        return o;
    };
    // Several rows sit on an edge. An erase length of 4 counts as an erase without erase_all; the
    // MMU limit is exclusive, so 0x20000000 itself is refused; and the on-chip row with an input
    // file needs a CSR address although neither program nor verify is set, while reading needs
    // none.
    const std::vector<ROW> rows = {
        {"two kinds", with([](OPTIONS& o) { o.zpds = o.onchip = true; }), nullptr,
         {"Only one type of flash must be specified"}},
        {"read and program", with([&](OPTIONS& o) { o.read_file = back.c_str(), o.erase_length = 4; }), nullptr,
         {"--read cannot be specified along with --erase, --program or --verify"}},
        {"program nothing", with([](OPTIONS& o) { o.program = true; }), nullptr,
         {"Input filenames must be specified with --program or --verify"}},
        {"verify an empty file", with([](OPTIONS& o) { o.verify = true; }), &empty_file,
         {"Empty flash content cannot be programmed or verified"}},
        {"no base", with([](OPTIONS& o) { o.base = ENGINE_NONE, o.zpdq = true, o.csr = 0x10; }), nullptr,
         {"The ZPDQ base address must be specified"}},
        {"mmu", with([](OPTIONS& o) { o.mmu = true, o.base = 0x20000000, o.sysid_address = 0x30000000; }), nullptr,
         {"The FLASH base address must be physical memory address below 0x20000000.",
          "The System ID base address must be physical memory address below 0x20000000."}},
        {"zpds", with([](OPTIONS& o) { o.zpds = true, o.width = 8, o.otp = true; }), nullptr,
         {"The width for ZPDS devices is fixed at 1 bit", "ZPDS devices do not have a one-time-programmable area",
          "--otp isn't supported yet.  Giving up"}},
        {"onchip programs without csr", with([](OPTIONS& o) { o.onchip = true; }), &image_file,
         {"The CSR address must be specified with --csr"}},
        {"onchip reads without csr", with([&](OPTIONS& o) { o.onchip = true, o.read_file = back.c_str(); }), nullptr, {}},
        {"zpdq without csr", with([](OPTIONS& o) { o.zpdq = true; }), nullptr,
         {"The CSR address must be specified with --csr"}},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        msg_test_clear_messages();
        KIVO2_PROGRAMMER_ENGINE engine;
        apply(engine, row.options);
        if (row.file != nullptr) {
            // The empty file is accepted here with 0 as well; it is execute that refuses the empty
            // content.
            ASSERT_EQ(engine.process_file_input(row.file->c_str()), 0);
        }
        // Taken anew for each row, because the count runs on through the loop and a row that
        // passes the check may reset the processor.
        const unsigned resets = runcorrel_test_processor().resets;
        const int result = engine.execute();
        EXPECT_EQ(captured(MSG_TEST_ERROR), row.errors);
        if (!row.errors.empty()) {
            EXPECT_EQ(result, 16);
            EXPECT_FALSE(runcorrel_test_processor_held());
            EXPECT_EQ(runcorrel_test_processor().resets, resets);
        }
    }
}

TEST_F(Kivo2Engine, InputFilesImplyProgramAndMmuMovesAddresses)
{
    // With the MMU, physical 0x01000000 is reached at 0xC1000000, which the target does not
    // map: the run must fail there, after posting both address lines.
    const std::vector<std::uint8_t> data = {9, 8, 7, 6, 5, 4, 3, 2};
    KIVO2_PROGRAMMER_ENGINE engine;
    OPTIONS o;
    o.mmu = true;
    o.sysid_address = TEST_SYSID_BASE;
    apply(engine, o);
    ASSERT_EQ(engine.process_file_input(input(data, 0x100).c_str()), 0);
    EXPECT_EQ(engine.execute(), 4);
    const auto info = captured(MSG_TEST_INFO);
    EXPECT_TRUE(has_line(info, "--mmu option was set true, FLASH virtual address is base + offset of 0xC0000000"));
    EXPECT_TRUE(has_line(info, "--mmu option was set true, System ID virtual address is base + offset of 0xC0000000"));
    // The System ID is read before the flash is identified, so its address is the one reported:
    // 0x02000000 + 0xC0000000 = 0xC2000000.
    EXPECT_EQ(captured(MSG_TEST_ERROR), std::vector<std::string>{"Unable to read from address 0xC2000000"});
}

TEST_F(Kivo2Engine, ProgramsVerifiesAndRestartsTheProcessor)
{
    const std::vector<std::uint8_t> data(3000, 0x5A);
    KIVO2_PROGRAMMER_ENGINE engine;
    OPTIONS o;
    o.verify = true;
    o.program = true;
    o.go = true;
    apply(engine, o);
    // The 3000 bytes cover 0x2002 up to 0x2BBA, so neither end lies on a multiple of 4.
    // Programming must cope with partial words on both sides.
    ASSERT_EQ(engine.process_file_input(input(data, 0x2002).c_str()), 0);
    EXPECT_EQ(engine.execute(), 0);
    EXPECT_EQ(captured(MSG_TEST_ERROR), std::vector<std::string>{});
    const auto contents = runcorrel_test_contents("flash");
    EXPECT_EQ(std::vector<std::uint8_t>(contents.begin() + 0x2002, contents.begin() + 0x2002 + 3000), data);
    const RUNCORREL_PROCESSOR cpu = runcorrel_test_processor();
    // Register 32 receives the start address, the same 0x100 that the "Starting processor" line
    // names. Registers 1 and 31 are samples of those filled with a fixed pattern before the start.
    EXPECT_EQ(cpu.registers[32], 0x100u);
    EXPECT_EQ(cpu.registers[1], 0xDEADBEEFu);
    EXPECT_EQ(cpu.registers[31], 0xDEADBEEFu);
    EXPECT_EQ(cpu.starts, 1u);
    EXPECT_FALSE(runcorrel_test_processor_held());
    const auto info = captured(MSG_TEST_INFO);
    EXPECT_TRUE(has_line(info, "Using cable \"USB-Kivo [1-1]\", device 1, instance 0x00"));
    EXPECT_TRUE(has_line(info, "Starting processor at reset vector (0x00000100)"));
    // Only the beginning is compared because the elapsed time varies. Sizes are rounded up to
    // whole KB: 3000 bytes print as 3KB, and the 4 bytes of a later test as 1KB.
    EXPECT_TRUE(has_line_starting(info, "Verified 3KB in "));
    // No kind of flash was chosen in the options, and CFI is what the engine then takes.
    EXPECT_EQ(provider.settings.kind, FLASHPROG_KIND_CFI);
    EXPECT_EQ(provider.settings.base_address, TEST_FLASH_BASE);
}

TEST_F(Kivo2Engine, VerifyFailureAndIdentifyFailure)
{
    const std::vector<std::uint8_t> data(64, 0x11);
    {
        KIVO2_PROGRAMMER_ENGINE engine;
        OPTIONS o;
        o.verify = true;
        apply(engine, o);
        ASSERT_EQ(engine.process_file_input(input(data, 0x40).c_str()), 0);
        EXPECT_EQ(engine.execute(), 4);
        // The address in the message is the offset within the flash, 0x40, without the base
        // address. The blanks that end the second line are part of the message, so they have to
        // match too.
        EXPECT_EQ(captured(MSG_TEST_ERROR),
                  (std::vector<std::string>{"Failed to verify at around 00000040",
                                            "Verify failed                            "}));
        EXPECT_EQ(runcorrel_test_processor().starts, 0u);
    }
    msg_test_clear_messages();
    // The driver's answer to identification is passed on unchanged as the result of the run, here
    // 8.
    provider.identify_result = 8;
    KIVO2_PROGRAMMER_ENGINE engine;
    OPTIONS o;
    o.verify = true;
    apply(engine, o);
    ASSERT_EQ(engine.process_file_input(input(data, 0x40).c_str()), 0);
    EXPECT_EQ(engine.execute(), 8);
    EXPECT_TRUE(has_line(captured(MSG_TEST_INFO), "Leaving target processor paused"));
    EXPECT_FALSE(runcorrel_test_processor_held());
}

TEST_F(Kivo2Engine, SessionAnswersBecomeLinesAndCodes)
{
    // For result -10 the detail selects both message and code: 1 and 37 concern cables, 256 and
    // 258 mean no processor, 3 means too many. The other two results are decided without a detail,
    // so their rows leave it at 0.
    struct ROW
    {
        int result;
        int detail;
        int code;
        const char* start;
    } rows[] = {
        {-10, 1, 8, "There are two or more JTAG cables available but you have not chosen"},
        {-10, 37, 8, "There are no JTAG cables available which match"},
        {-10, 256, 2, "There are no Kivo II processors available"},
        {-10, 258, 2, "There are no Kivo II processors available"},
        {-10, 3, 8, "There are two or more Kivo II processors available"},
        {-6, 0, 4, "Another application is using the target processor"},
        {-3, 0, 8, "There is a problem with the JTAG chain you have chosen"},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.detail);
        msg_test_clear_messages();
        // Replaces the answer to the next attempt to open a session, so no real cable state is
        // needed. The run must end there with exactly one error and no reset.
        runcorrel_test_script_open({{row.result, row.detail}});
        KIVO2_PROGRAMMER_ENGINE engine;
        OPTIONS o;
        o.read_file = "never-written.srec";  // the session never opens
        apply(engine, o);
        EXPECT_EQ(engine.execute(), row.code);
        const auto errors = captured(MSG_TEST_ERROR);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(has_line_starting(errors, row.start)) << errors[0];
        EXPECT_EQ(runcorrel_test_processor().resets, 0u);
    }
}

TEST_F(Kivo2Engine, SystemIdCheck)
{
    // The printed times are local times, so the expected texts hold only in a fixed zone. tzset
    // makes the C library take up the changed variable.
    setenv("TZ", "UTC", 1);
    tzset();
    struct ROW
    {
        const char* name;
        unsigned long sysid;
        unsigned long timestamp;
        bool accept;
        // An accepted mismatch still returns 1, the same as a refused one. What accept changes is
        // the wording and whether the run goes on, which shows in the read-back file.
        int result;
        std::string printed;
    } rows[] = {
        {"equal", TEST_SYSID, TEST_TIMESTAMP, false, 0, ""},
        {"refused", 0x1234, TEST_TIMESTAMP + 60, false, 1,
         "\n    ID value does not match: read 0x12345678; expected 0x00001234\n"
         "    Timestamp value does not match: image on board is older than expected\n"
         "    Read timestamp 22:13:20 2023/11/14; expected 22:14:20 2023/11/14\n"
         "The software you are downloading may not run on the system which is currently\n"
         "configured into the device.  Please download the correct SOF or recompile.\n"},
        {"accepted", TEST_SYSID, TEST_TIMESTAMP - 3600, true, 1,
         "\n    ID value verified\n"
         "    Timestamp value does not match: image on board is newer than expected\n"
         "    Read timestamp 22:13:20 2023/11/14; expected 21:13:20 2023/11/14\n"
         "Warning: The software you are downloading may not run on the system which\n"
         "is currently configured into the device.\n"},
    };
    const std::string read_file = folder.file("back.srec");
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        msg_test_clear_messages();
        KIVO2_PROGRAMMER_ENGINE engine;
        OPTIONS o;
        o.sysid_address = TEST_SYSID_BASE;
        o.sysid = row.sysid;
        o.timestamp = row.timestamp;
        o.sysid_given = o.timestamp_given = true;
        o.accept = row.accept;
        o.read_file = read_file.c_str();
        apply(engine, o);
        testing::internal::CaptureStdout();
        EXPECT_EQ(engine.execute(), row.result);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), row.printed);
        // An accepted mismatch still runs the read-back.
        EXPECT_EQ(std::filesystem::exists(read_file), row.result == 0 || row.accept);
        // All rows share this path. A file left over from the "equal" row would make the refused
        // run look as if it had read the flash.
        std::filesystem::remove(read_file);
    }

    runcorrel_test_reset();
    // Only the second word of the System ID, at base + 4, fails to read. The error still names the
    // base, 0x02000000, and the result is 4 instead of the 1 for a mismatch. No expected value is
    // given here: the address alone is enough to cause the read.
    RUNCORREL_TARGET_BUILDER().cfi("flash", TEST_FLASH_BASE, test_cfi_part()).failing_address(TEST_SYSID_BASE + 4).install();
    msg_test_clear_messages();
    KIVO2_PROGRAMMER_ENGINE engine;
    OPTIONS o;
    o.sysid_address = TEST_SYSID_BASE;
    o.read_file = read_file.c_str();
    apply(engine, o);
    EXPECT_EQ(engine.execute(), 4);
    EXPECT_EQ(captured(MSG_TEST_ERROR), std::vector<std::string>{"Unable to read from address 0x02000000"});
}

TEST_F(Kivo2Engine, ReadsTheDeviceBackIntoAFile)
{
    std::vector<std::uint8_t> bytes(0x2000);
    // Neighbouring bytes differ, and the pattern repeats only after 256 bytes because 13 is odd,
    // so data shifted by a few bytes would not compare equal.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13);
    runcorrel_test_fill("flash", 0x7F000, bytes);
    const std::string read_file = folder.file("back.srec");
    KIVO2_PROGRAMMER_ENGINE engine;
    OPTIONS o;
    o.read_file = read_file.c_str();
    apply(engine, o);
    // Sets the options again, this time with a read range, which apply leaves at 0. The range
    // starts at 0x7F000 and would reach 0x8F000 with its length of 0x10000; the flash ends at
    // 0x80000, so 0x1000 bytes remain.
    engine.arguments_parser(nullptr, read_file.c_str(), nullptr, TEST_FLASH_BASE, ENGINE_NONE, 0, 0, 0x7F000, 0x10000, ENGINE_NONE, 0,
                            0, -1, -1, 0, false, false, false, false, false, false, false, false, false, true, false,
                            false, false, false, false, false, false, false, false, false);
    EXPECT_EQ(engine.execute(), 0);
    MEMAREA back;
    ASSERT_EQ(back.read_file(read_file.c_str()), 0);
    std::uint32_t address = 0;
    std::uint32_t length = 0;
    const std::uint8_t* data = nullptr;
    ASSERT_TRUE(back.extract_data(0, 0xFFFFFFFF, address, length, data));
    // The file holds offsets within the flash and not bus addresses, so it can be given back as an
    // input file for another base.
    EXPECT_EQ(address, 0x7F000u);
    ASSERT_EQ(length, 0x1000u);  // the end is clipped to the device
    EXPECT_TRUE(std::equal(data, data + length, bytes.begin()));
    EXPECT_TRUE(has_line(captured(MSG_TEST_INFO), "Writing FLASH contents to " + read_file));
}

TEST_F(Kivo2Engine, ReadBackIntoAnUnwritableFileFails)
{
    KIVO2_PROGRAMMER_ENGINE engine;
    OPTIONS o;
    // The parent folders do not exist and are not created by the engine, so opening the output
    // must fail.
    const std::string read_file = folder.file("no/such/folder/back.srec");
    o.read_file = read_file.c_str();
    apply(engine, o);
    EXPECT_EQ(engine.execute(), 4);
    EXPECT_TRUE(has_line(captured(MSG_TEST_ERROR), "Unable to write to file " + read_file));
}

TEST_F(Kivo2Engine, InterruptDuringProgrammingStopsWith127)
{
    std::vector<std::uint8_t> data(6 * 8192, 0x33);
    // raise runs the handler in this thread before it returns, so the stop arrives at a fixed
    // point in the middle of programming. The engine must have its own handler in place by then,
    // since the default action of SIGINT would end the test program.
    runcorrel_test_flash_hook(3, [] { std::raise(SIGINT); });
    KIVO2_PROGRAMMER_ENGINE engine;
    OPTIONS o;
    apply(engine, o);
    ASSERT_EQ(engine.process_file_input(input(data, 0).c_str()), 0);
    EXPECT_EQ(engine.execute(), 127);
    EXPECT_TRUE(has_line(captured(MSG_TEST_INFO), "Program cancelled " + std::string(38, ' ')));
    // The data spans six pieces of 8 KiB; fewer than six entries show that the run stopped early
    // and did not merely report the stop at its end.
    EXPECT_LT(provider.programmed.size(), 6u);
    // The handler ignores further interrupts.
    struct sigaction now = {};
    // With a null new action this call only asks for the current one. It comes after execute, so
    // the ignoring must outlast the run.
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
}

TEST_F(Kivo2Engine, StopBeforeReadBackWritesNoFile)
{
    const std::string read_file = folder.file("back.srec");
    KIVO2_PROGRAMMER_ENGINE engine;
    OPTIONS o;
    o.read_file = read_file.c_str();
    apply(engine, o);
    // The flag belongs to the class and not to one engine. It is set before execute, which must
    // therefore notice it and not clear it on entry; the result is the same 127 as for an
    // interrupt.
    KIVO2_PROGRAMMER_ENGINE::set_user_stop(true);
    EXPECT_EQ(engine.execute(), 127);
    EXPECT_FALSE(std::filesystem::exists(read_file));
}

TEST_F(Kivo2Engine, CommonInitKeepsOverrideFileAndImage)
{
    const std::string override_file = folder.file("o.ini");
    ASSERT_TRUE(test_write_file(override_file, "[S]\nk\n"));  // a syntax error: result 4
    KIVO2_PROGRAMMER_ENGINE engine;
    OPTIONS o;
    o.override_file = override_file.c_str();
    apply(engine, o);
    ASSERT_EQ(engine.process_file_input(input({1, 2, 3, 4}, 0x10).c_str()), 0);
    // Prepares the engine for another set of options. The override file's name and the loaded
    // image have to survive it, since neither is given again below; the syntax error that the next
    // run prints proves the first of these.
    engine.common_init();
    OPTIONS again;
    again.verify = true;
    apply(engine, again);  // a null override file keeps the previous one
    testing::internal::CaptureStdout();
    EXPECT_EQ(engine.execute(), 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Syntax error in override file (line 2)\n");

    // Same path, new contents: the run below succeeds only because execute reads the override file
    // again and does not reuse the earlier failure.
    ASSERT_TRUE(test_write_file(override_file, "[S]\nk = 1\n"));
    // Puts the image's own bytes into the flash, as the run only verifies and programs nothing.
    runcorrel_test_fill("flash", 0x10, {1, 2, 3, 4});
    engine.common_init();
    apply(engine, again);
    EXPECT_EQ(engine.execute(), 0);  // verifies the image kept from before
}

TEST_F(Kivo2Engine, AssignmentCopiesTheImage)
{
    runcorrel_test_fill("flash", 0x10, {1, 2, 3, 4});
    // Held by pointer so that the source can be destroyed before the copy runs. If the assignment
    // shared the image, the second engine would then work on freed memory.
    auto first = std::make_unique<KIVO2_PROGRAMMER_ENGINE>();
    OPTIONS o;
    o.verify = true;
    apply(*first, o);
    ASSERT_EQ(first->process_file_input(input({1, 2, 3, 4}, 0x10).c_str()), 0);
    KIVO2_PROGRAMMER_ENGINE second;
    second = *first;
    first.reset();  // the copy keeps an image of its own
    EXPECT_EQ(second.execute(), 0);
    EXPECT_TRUE(has_line_starting(captured(MSG_TEST_INFO), "Verified 1KB in "));
}

// The cable a run found is the engine's own: a second run of the engine, and a run of an engine
// assigned from one that ran and is gone, open the same cable again.
TEST_F(Kivo2Engine, CableFoundByARunOutlivesItsSession)
{
    const std::vector<std::uint8_t> data(64, 0xA5);
    const std::string path = input(data, 0x4000);
    OPTIONS o;
    o.program = true;
    o.verify = true;
    auto first = std::make_unique<KIVO2_PROGRAMMER_ENGINE>();
    apply(*first, o);
    ASSERT_EQ(first->process_file_input(path.c_str()), 0);
    EXPECT_EQ(first->execute(), 0);
    // Wipes the area to the erased state. Without this the check below would also pass on what the
    // first run left behind, even if the second run programmed nothing.
    runcorrel_test_fill("flash", 0x4000, std::vector<std::uint8_t>(data.size(), 0xFF));
    EXPECT_EQ(first->execute(), 0);  // the same engine again
    auto contents = runcorrel_test_contents("flash");
    EXPECT_EQ(std::vector<std::uint8_t>(contents.begin() + 0x4000, contents.begin() + 0x4000 + 64), data);

    KIVO2_PROGRAMMER_ENGINE second;
    // The assignment carries over the options, the image and the cable that was found; nothing is
    // set on the second engine before it runs.
    second = *first;
    first.reset();
    runcorrel_test_fill("flash", 0x4000, std::vector<std::uint8_t>(data.size(), 0xFF));
    EXPECT_EQ(second.execute(), 0);
    contents = runcorrel_test_contents("flash");
    EXPECT_EQ(std::vector<std::uint8_t>(contents.begin() + 0x4000, contents.begin() + 0x4000 + 64), data);
    EXPECT_EQ(captured(MSG_TEST_ERROR), std::vector<std::string>{});
    const auto info = captured(MSG_TEST_INFO);
    // One line for each of the three runs, two by the first engine and one by its copy, all naming
    // the same cable.
    EXPECT_EQ(std::count(info.begin(), info.end(), "Using cable \"USB-Kivo [1-1]\", device 1, instance 0x00"), 3);
}

TEST(Kivo2EngineLines, ConsolePrintsAndSuppressedInfoPostsNothing)
{
    // This test has no fixture, so the capture is an object that lasts for the scope. The target
    // is not needed, because execute is not called.
    MSG_TEST_CAPTURE capture;
    KIVO2_PROGRAMMER_ENGINE engine;
    engine.post_msg(true, "bad %d", 1);
    engine.post_msg(false, "good %s", "x");
    const auto records = capture.messages();
    ASSERT_EQ(records.size(), 2u);
    // The first argument of post_msg selects the message: true posts the error with id 18927,
    // false the info with id 18932. The ids matter below, where suppressing 18932 must silence the
    // info lines and leave errors alone.
    EXPECT_EQ(records[0].id, 18927u);
    EXPECT_EQ(records[0].text, "bad 1");
    EXPECT_EQ(records[0].name, "EKIVO2_FLASH_PROGRAMMER_KIVOII_FLASH_PROGRAMMER_ERROR");
    EXPECT_EQ(records[1].id, 18932u);
    msg_test_clear_messages();
    msg_test_suppress_id(18932);
    engine.post_msg(false, "hidden");
    engine.post_msg(true, "shown");
    EXPECT_EQ(captured(MSG_TEST_ERROR), std::vector<std::string>{"shown"});
    EXPECT_TRUE(captured(MSG_TEST_INFO).empty());

    // Differs from the flags of apply in two places, the one behind otp and the last, which are
    // true here. After that the lines go to the console, info to stdout and errors to stderr, and
    // the static print_debug_msg prints as well.
    engine.arguments_parser(nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, false, false, false,
                            false, false, false, false, false, false, true, false, false, false, false, false, false,
                            true, false, false, true);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    engine.post_msg(false, "to stdout");
    engine.post_msg(true, "to stderr");
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("trace %d", 7);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\ntrace 7\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");

    // Static so that the lambda can reach it without a capture; a lambda without captures also
    // converts to a plain function pointer.
    static std::vector<unsigned> reported;
    engine.set_progress_func([](unsigned p) { reported.push_back(p); });
    engine.set_percent_complete(5);
    // Repeating the same percentage must not call the function again, so 5, 5, 9 is reported as 5,
    // 9.
    engine.set_percent_complete(5);
    engine.set_percent_complete(9);
    EXPECT_EQ(reported, (std::vector<unsigned>{5, 9}));
}
}  // namespace
