// Whole runs of the engine with the library's own drivers on the stand-in's flashes: read back
// into a file, program with and without preserving, verify, erase all, and the failures.
#include "kivo2_programmer_engine.h"

#include "kivo2_state.h"
#include "memarea.h"
#include "msg_test.h"
#include "nandrel_test_target.h"
#include "runcorrel_test.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
// All ones marks an address that was not given on the command line.
constexpr unsigned long NONE = 0xFFFFFFFF;
constexpr std::uint32_t ZPDQ_CSR = 0x04000000;
constexpr std::uint32_t ZPDQ_WINDOW = 0x05000000;

// The defaults are a run on the CFI flash with no action chosen, so a test sets just what it is
// about. Preserving is on unless switched off, and a read length of 0 does not limit the
// read-back.
struct RUN
{
    const char* read_file = nullptr;
    unsigned long base = TEST_FLASH_BASE;
    unsigned long csr = NONE;
    unsigned long read_start = 0;
    unsigned long read_length = 0;
    bool zpds = false;
    bool zpdq = false;
    bool direct_access = false;
    bool erase_all = false;
    bool program = false;
    bool verify = false;
    bool preserve = true;
};

RUNCORREL_CFI cfi_part()
{
    RUNCORREL_CFI flash = test_cfi_part();
    flash.query = runcorrel_test_cfi_table(flash);
    return flash;
}

// The step of 13 is odd, so 256 successive bytes are all different before the pattern repeats; the
// seed sets one run's data apart from another's.
std::vector<std::uint8_t> pattern(std::uint32_t length, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(length);
    for (std::uint32_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 13);
    return bytes;
}

class FlashprogExecute : public ::testing::Test
{
protected:
    void SetUp() override
    {
        install(false);
        msg_test_start_capture();
    }
    void TearDown() override
    {
        kivo2_set_flags(false, false, false);
        // The stop request is a static of the engine and outlives the run that was interrupted.
        // Left set, it would stop the next test's run too.
        KIVO2_PROGRAMMER_ENGINE::set_user_stop(false);
        msg_test_stop_capture();
        runcorrel_test_reset();
    }
    // Both flashes are present in every target; the base and csr of a run decide which one it
    // works on. The failing address lies 0x30000 into the CFI flash, far enough for a read-back to
    // get under way first.
    static void install(bool failing_read)
    {
        RUNCORREL_TARGET_BUILDER builder;
        builder.ram("ram", TEST_RAM_BASE, 0x10000).cfi("flash", TEST_FLASH_BASE, cfi_part());
        builder.zpdq("zpdq", ZPDQ_CSR, ZPDQ_WINDOW, RUNCORREL_SERIAL_FLASH{0x202013, 0x12, 65536, 8, {}});
        if (failing_read)
            builder.failing_address(TEST_FLASH_BASE + 0x30000);
        builder.install();
    }
    // Goes the way a command line does: arguments by position, then an input file, then execute. A
    // new engine is made each time, so no option or image is left from the run before. The address
    // is an offset in the flash, not a bus address.
    int execute(const RUN& r, const std::vector<std::uint8_t>& data = {}, std::uint32_t address = 0)
    {
        KIVO2_PROGRAMMER_ENGINE engine;
        engine.arguments_parser(nullptr, r.read_file, nullptr, r.base, r.csr, 0, 0, r.read_start, r.read_length, NONE,
                                0, 0, -1, -1, 0, false, r.zpds, false, r.zpdq, false, r.direct_access, r.erase_all,
                                r.program, r.verify, r.preserve, false, false, false, false, false, false, false,
                                false, false, false);
        // Without data no file is given at all, as for a read-back or an erase.
        if (!data.empty()) {
            MEMAREA image;
            image.insert_data(address, data.data(), static_cast<std::uint32_t>(data.size()));
            // Numbered, so a later run in the same test does not write over an earlier input.
            const std::string path = folder.file("in" + std::to_string(inputs++) + ".srec");
            EXPECT_EQ(image.write_file(path.c_str()), 0);
            EXPECT_EQ(engine.process_file_input(path.c_str()), 0);
        }
        return engine.execute();
    }
    // The caller must keep offset plus length inside the device; the range is not checked here.
    static std::vector<std::uint8_t> device(const char* name, std::uint32_t offset, std::uint32_t length)
    {
        const std::vector<std::uint8_t> all = runcorrel_test_contents(name);
        return {all.begin() + offset, all.begin() + offset + length};
    }

    TEST_FOLDER folder{"flashprog_execute_"};
    int inputs = 0;
};
}  // namespace

TEST_F(FlashprogExecute, ProgramsWithAndWithoutPreservingAndVerifies)
{
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "single accesses" : "monitors");
        // The second pass starts from a new flash, so it cannot succeed on what the first pass
        // programmed.
        install(false);
        // Non-erased contents in two blocks: the first shows that neighbours survive, the second
        // that they do not once preserving is off.
        runcorrel_test_fill("flash", 0x2000, std::vector<std::uint8_t>(8192, 0x11));
        runcorrel_test_fill("flash", 0x4000, std::vector<std::uint8_t>(8192, 0x22));
        RUN program;
        program.program = true;
        program.verify = true;
        program.direct_access = direct;
        EXPECT_EQ(execute(program, {1, 2, 3, 4}, 0x2010), 0);
        // The slice starts 4 bytes before the data and ends 4 after it. The old 0x11 on both sides
        // shows that the rest of the block was put back after the erase.
        EXPECT_EQ(device("flash", 0x200C, 12),
                  (std::vector<std::uint8_t>{0x11, 0x11, 0x11, 0x11, 1, 2, 3, 4, 0x11, 0x11, 0x11, 0x11}));

        program.preserve = false;
        const std::vector<std::uint8_t> data = pattern(0x900, 7);
        EXPECT_EQ(execute(program, data, 0x4100), 0);
        EXPECT_EQ(device("flash", 0x4100, 0x900), data);
        EXPECT_EQ(device("flash", 0x40FF, 1)[0], 0xFF);  // the rest of the block is erased

        RUN verify;
        verify.verify = true;
        EXPECT_EQ(execute(verify, data, 0x4100), 0);
        // Byte 0x100 of the data, which is 7 in this pattern, becomes 0.
        runcorrel_test_fill("flash", 0x4200, {0x00});
        EXPECT_EQ(execute(verify, data, 0x4100), 4);
        // The message names 0x4100, where the data starts, and not the changed byte at 0x4200;
        // "around" is meant literally.
        EXPECT_TRUE(has_line(captured(MSG_TEST_ERROR), "Failed to verify at around 00004100"));
    }

    RUN erase;
    erase.erase_all = true;
    EXPECT_EQ(execute(erase), 0);
    const std::vector<std::uint8_t> all = runcorrel_test_contents("flash");
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

TEST_F(FlashprogExecute, ReadsBackWhatWasProgrammed)
{
    const std::vector<std::uint8_t> data = pattern(0x3000, 1);
    RUN program;
    program.program = true;
    ASSERT_EQ(execute(program, data, 0), 0);

    const std::string back = folder.file("back.srec");
    RUN read;
    read.read_file = back.c_str();
    read.read_length = 0x3000;
    // A separate engine reads the flash back, so the bytes come from the device and not from the
    // image that was programmed.
    ASSERT_EQ(execute(read), 0);
    MEMAREA image;
    ASSERT_EQ(image.read_file(back.c_str()), 0);
    std::uint32_t address = 0;
    std::uint32_t length = 0;
    const std::uint8_t* bytes = nullptr;
    // The first stretch of data must start at 0 and hold all 0x3000 bytes, which shows that the
    // file has no gap.
    ASSERT_TRUE(image.extract_data(0, 0xFFFFFFFF, address, length, bytes));
    EXPECT_EQ(address, 0u);
    ASSERT_EQ(length, 0x3000u);
    EXPECT_TRUE(std::equal(bytes, bytes + length, data.begin()));

    // An outside tool converts the file to exactly the bytes programmed.
    if (!outside_tool_installed(OUTSIDE_TOOL::SREC_CAT, "the file is not converted by an outside tool"))
        return;
    const std::string binary = folder.file("back.bin");
    const std::string command =
        outside_tool_path(OUTSIDE_TOOL::SREC_CAT) + " '" + back + "' -o '" + binary + "' -binary";
    // Fatal, because the binary file read next would not exist if the tool failed.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(binary, std::ios::binary);
    const std::vector<std::uint8_t> converted{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(converted, data);
}

TEST_F(FlashprogExecute, ProgramsAndVerifiesTheSerialFlashBehindTheNewerController)
{
    const std::vector<std::uint8_t> data = pattern(0x1800, 4);
    RUN program;
    program.zpdq = true;
    // The base is the window through which the flash is read, and csr the controller's registers.
    // The offset 0x10000 given to execute counts from the window's start.
    program.base = ZPDQ_WINDOW;
    program.csr = ZPDQ_CSR;
    program.program = true;
    program.verify = true;
    ASSERT_EQ(execute(program, data, 0x10000), 0);
    EXPECT_EQ(device("zpdq", 0x10000, 0x1800), data);
}

TEST_F(FlashprogExecute, LinkFailureDuringReadBackAndUserStop)
{
    install(true);
    const std::string back = folder.file("back.srec");
    RUN read;
    read.read_file = back.c_str();
    EXPECT_EQ(execute(read), 4);
    // The prefix fixes the top digits, 0x01000000 plus 0x30000, and leaves open at which address
    // the failed piece began.
    EXPECT_TRUE(has_line_starting(captured(MSG_TEST_ERROR), "Unable to read from address 0x0103"));

    install(false);
    // Raises the signal inside the process while the flash is being worked on. The engine must
    // have its handler in place by then, since the default action of SIGINT would end the test
    // program.
    runcorrel_test_flash_hook(3, [] { std::raise(SIGINT); });
    RUN program;
    program.program = true;
    const std::vector<std::uint8_t> data = pattern(6 * 8192, 3);
    // 127 is the result of a run the user stopped, distinct from the 4 of a failed access.
    EXPECT_EQ(execute(program, data, 0), 127);
    // The stop came before the last block.
    EXPECT_NE(device("flash", 5 * 8192, 8192), std::vector<std::uint8_t>(data.begin() + 5 * 8192, data.end()));
}
