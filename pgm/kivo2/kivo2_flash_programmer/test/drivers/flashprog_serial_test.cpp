// The serial configuration flash drivers against the stand-in's two controllers: the older
// controller found by probing and driven by SPI transfers (ZPDS), and the newer one with its
// memory window and registers (ZPDQ).
#include "flashprog_zpdq.h"
#include "flashprog_zpds.h"

#include "kivo2_override.h"
#include "kivo2_programmer_engine.h"
#include "kivo2flash.h"
#include "memarea.h"
#include "msg_test.h"
#include "nandrel_test_target.h"
#include "runcorrel_test.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Builds a simulated target with one of two serial flash controllers, lets the matching driver
// identify it, then erases, programs and reads through that driver. Results are compared with the
// contents of the simulated flash, the captured messages and, for the older controller, the log of
// SPI commands. A driver has to identify its device before any other call, since that finds the
// registers and the layout. Several tests run the same work through the target's monitor and by
// single accesses, which must give the same data.
constexpr std::uint32_t ZPDS_BASE = 0x03000000;
// The probe steps through addresses 0x100 apart, so the registers at 0x03000200 are its third try.
constexpr std::uint32_t ZPDS_REGISTERS = ZPDS_BASE + 512;
constexpr std::uint32_t SERIAL_ZPDQ_CSR = 0x04000000;
constexpr std::uint32_t SERIAL_ZPDQ_WINDOW = 0x05000000;

// The identifier and signature decide which layout the driver looks up, while the sector count
// sizes the simulated flash. The two can disagree, as in the rows with a bad layout. Timing keeps
// its defaults unless a test changes it.
RUNCORREL_SERIAL_FLASH serial(std::uint32_t identifier, std::uint8_t signature, std::uint32_t sectors)
{
    RUNCORREL_SERIAL_FLASH flash;
    flash.identifier = identifier;
    flash.signature = signature;
    flash.sector_count = sectors;
    return flash;
}

// A step of 11 is odd, so 256 bytes in a row take each value once.
std::vector<std::uint8_t> serial_pattern(std::uint32_t length, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(length);
    for (std::uint32_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 11);
    return bytes;
}

// SetUp builds no target, because nearly every row needs a different flash; a test calls
// build_zpds or build_zpdq, as often as it likes. The drivers keep a pointer to the engine, which
// stays the same across those calls.
class SerialFlash : public ::testing::Test
{
protected:
    void SetUp() override { msg_test_start_capture(); }
    void TearDown() override
    {
        // Some tests raise the debug level and leave it so, which would add trace lines to the
        // tests that follow.
        msg_test_set_debug_level(0);
        msg_test_stop_capture();
        zpds.reset();
        zpdq.reset();
        session.reset();
        runcorrel_test_reset();
    }
    // The older controller at base + 512, behind 512 bytes of memory that the probe must pass.
    void build_zpds(const RUNCORREL_SERIAL_FLASH& flash, bool single_access = false, bool controller = true)
    {
        // A test may call this in a loop, so the old driver is dropped first and then the session
        // it points into, before a new target takes their place.
        zpds.reset();
        session.reset();
        RUNCORREL_TARGET_BUILDER builder;
        builder.ram("ram", TEST_RAM_BASE, 0x10000).ram("before", ZPDS_BASE, 512);
        // Without the controller only the 512 bytes of plain memory remain, and the probe runs
        // through its whole list of addresses.
        if (controller)
            builder.spi("spi", ZPDS_REGISTERS, 3, flash);
        builder.install();
        session = std::make_unique<TEST_FLASH_SESSION>();
        // Set before the driver is made, so the driver works in one mode from its first access.
        session->get()->m_single_access = single_access;
        zpds = std::make_unique<FLASHPROG_ZPDS>(session->get(), &engine, ZPDS_BASE);
    }
    // With registers_in_ram, plain memory stands at the register address and there is no flash
    // window, so a test can plant any register value and see how identification rejects it.
    void build_zpdq(const RUNCORREL_SERIAL_FLASH& flash, bool single_access = false, bool registers_in_ram = false,
                    bool big_endian = false)
    {
        zpdq.reset();
        session.reset();
        RUNCORREL_TARGET_BUILDER builder;
        builder.processor(big_endian, 5, 0).ram("ram", TEST_RAM_BASE, 0x10000);
        if (registers_in_ram)
            builder.ram("csr", SERIAL_ZPDQ_CSR, 0x40);
        else
            builder.zpdq("zpdq", SERIAL_ZPDQ_CSR, SERIAL_ZPDQ_WINDOW, flash);
        builder.install();
        session = std::make_unique<TEST_FLASH_SESSION>();
        session->get()->m_single_access = single_access;
        zpdq = std::make_unique<FLASHPROG_ZPDQ>(session->get(), &engine, SERIAL_ZPDQ_WINDOW, SERIAL_ZPDQ_CSR);
    }
    // The commands sent to the older controller's SPI monitor since the log was cleared.
    static std::vector<std::uint32_t> spi_commands()
    {
        std::vector<std::uint32_t> out;
        for (const RUNCORREL_ACCESS& access : runcorrel_test_access_log())
            if (access.kind == RUNCORREL_COMMAND && access.words.size() == 2 && access.words[0] == ZPDS_REGISTERS)
                out.push_back(access.words[1]);
        return out;
    }

    KIVO2_PROGRAMMER_ENGINE engine;
    std::unique_ptr<TEST_FLASH_SESSION> session;
    std::unique_ptr<FLASHPROG_ZPDS> zpds;
    std::unique_ptr<FLASHPROG_ZPDQ> zpdq;
};
}  // namespace

TEST_F(SerialFlash, ZpdsIdentifiesByIdentifierOrSignature)
{
    TEST_FOLDER folder("zpds_");
    const std::string path = folder.file("override.ini");
    // Each section breaks one rule: 65536 sectors of 65536 bytes make 2^32, one more than 32 bits
    // can hold; 64K is not a plain decimal number; and 65538 is not a multiple of 4.
    ASSERT_TRUE(test_write_file(path, "[ZPDS-EF4020]\nsector_size=65536\nsector_count=65536\n"
                                      "[ZPDS-EF4021]\nsector_size=64K\nsector_count=8\n"
                                      "[ZPDS-EF4022]\nsector_size=65538\nsector_count=8\n"));
    ASSERT_TRUE(read_override_file(path.c_str()));
    struct ROW
    {
        const char* trace;
        RUNCORREL_SERIAL_FLASH flash;
        int result;
        std::vector<const char*> errors;
        std::uint32_t size = 0;
        bool four_byte = false;
    };
    // An identifier of all ones means none was read, so the signature is used instead. The 32 MB
    // row carries a signature as well, and its identifier wins. That device is larger than the 16
    // MB that three address bytes can reach, hence the four-byte flag.
    const ROW rows[] = {
        {"identifier 0x202015", serial(0x202015, 0x14, 32), 0, {}, 2u << 20, false},
        {"signature only", serial(0xFFFFFF, 0x13, 16), 0, {}, 1u << 20, false},
        {"capacity byte 0x19: 4-byte addresses", serial(0x20BA19, 0x18, 512), 0, {}, 32u << 20, true},
        {"no section",
         serial(0x123456, 0x14, 32),
         8,
         {"No ZPDS layout data - looking for section [ZPDS-123456]", "Unable to use ZPDS device"}},
        {"data stuck high",
         serial(0xFFFFFF, 0xFF, 32),
         8,
         {"ZPDS identifier and signature are all ones - please check for data stuck high",
          "No ZPDS layout data - looking for section [ZPDS-FF]"}},
        {"a layout past 32 bits", serial(0xEF4020, 0x14, 32), 8, {"ZPDS bad sector_count value in section [ZPDS-EF4020]"}},
        {"a size that is not decimal", serial(0xEF4021, 0x14, 32), 8, {"ZPDS bad sector_size in section [ZPDS-EF4021]"}},
        {"a size of part words", serial(0xEF4022, 0x14, 32), 8, {"ZPDS bad sector_size in section [ZPDS-EF4022]"}},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.trace);
        msg_test_clear_messages();
        build_zpds(row.flash);
        EXPECT_EQ(zpds->identify(), row.result);
        // Checked for the failing rows too: the registers are found before the layout is looked
        // up, so a bad layout does not undo the probe.
        EXPECT_EQ(zpds->m_registers, ZPDS_REGISTERS);
        const std::vector<std::string> errors = captured(MSG_TEST_ERROR);
        // Only the presence of each line is tested, so further errors in the same row do not
        // matter.
        for (const char* error : row.errors)
            EXPECT_TRUE(has_line(errors, error)) << error;
        if (row.result != 0)
            continue;
        EXPECT_EQ(zpds->m_device_size, row.size);
        EXPECT_EQ(zpds->m_four_byte, row.four_byte);
    }

    // Without a controller every address is named.
    msg_test_clear_messages();
    build_zpds(serial(0x202015, 0x14, 32), false, false);
    EXPECT_EQ(zpds->identify(), 8);
    const std::vector<std::string> errors = captured(MSG_TEST_ERROR);
    // Guards the step back by six below, which would run off the front of a shorter list.
    ASSERT_GE(errors.size(), 6u);
    // The message arrives in six pieces, one for each address after the introduction, and has to
    // be the last thing reported.
    EXPECT_EQ(std::vector<std::string>(errors.end() - 6, errors.end()),
              (std::vector<std::string>{"No ZPDS registers found: tried looking at addresses    ", " 0x03000000,",
                                        " 0x03000100,", " 0x03000200,", " 0x03000300 and", " 0x03000400"}));
}

TEST_F(SerialFlash, ZpdsProbeTracesWhyAnAddressIsNotTheController)
{
    build_zpds(serial(0x202015, 0x14, 32));
    // Raised after the target is built, just before identify, whose reasons for rejecting an
    // address appear only as debug lines.
    msg_test_set_debug_level(2);
    ASSERT_EQ(zpds->identify(), 0);
    const std::vector<std::string> traces = captured(MSG_TEST_DEBUG);
    // Address 0x03000000 is the plain memory in front of the controller, where all 32 bits hold,
    // against a limit of 16. The size follows from the layout: 32 x 64K is 2 MByte, or 16 Mbit.
    for (const char* line : {"Looking for ZPDS registers at address 0x03000000 (with 32bit alignment)",
                             "  Not here: SPI_SLAVE_SEL has 32 valid bits (should be between 1 and 16)",
                             "Looking for ZPDS registers at address 0x03000200 (with 32bit alignment)",
                             "  Valid registers found", "ZPDS identifier is 0x202015",
                             "Using ZPDS size information from section [ZPDS-202015]", "Device size is 2MByte (16Mbit)",
                             "  offset  0: 32 x 64K"})
        EXPECT_TRUE(has_line(traces, line)) << line;
}

TEST_F(SerialFlash, ZpdsProgramsReadsAndErasesInEitherAddressMode)
{
    for (bool single : {false, true}) {
        for (std::uint32_t identifier : {0x202015u, 0x20BA19u}) {
            SCOPED_TRACE(std::to_string(identifier) + (single ? " single accesses" : " monitor"));
            const bool four = identifier == 0x20BA19u;
            build_zpds(serial(identifier, 0x14, four ? 512 : 32), single);
            ASSERT_EQ(zpds->identify(), 0);
            // Past 16 MB only a 4-byte address reaches the data.
            const std::uint32_t offset = four ? 0x1000000u + 0x10000 : 0x10000;
            const std::vector<std::uint8_t> data = serial_pattern(1000, 3);
            EXPECT_EQ(zpds->erase_block(offset), 0);
            // The data starts 0x80 into the sector and runs across several 256-byte pages: 128,
            // then three times 256, then 104 bytes. The return value is the number of bytes
            // programmed.
            EXPECT_EQ(zpds->program(offset, offset + 0x80, data.data(), 1000), 1000);
            std::vector<std::uint8_t> back(1000);
            EXPECT_EQ(zpds->read(offset + 0x80, back.data(), 1000), 1000);
            EXPECT_EQ(back, data);
            EXPECT_EQ(zpds->verify(offset + 0x80, data.data(), 1000), 0);
            const std::vector<std::uint8_t> contents = runcorrel_test_contents("spi");
            // Looks at the flash directly, since a program and a read that made the same address
            // mistake would still agree with each other.
            EXPECT_TRUE(std::equal(data.begin(), data.end(), contents.begin() + offset + 0x80));
            // Four-byte mode is entered for an operation and left again afterwards, so the flash
            // is found in its usual mode.
            EXPECT_FALSE(runcorrel_test_four_byte_mode("spi"));
        }
    }
}

// Every page of a flash that stays busy long after its page is sent reaches the flash, and
// the flash is idle again when the call returns: a read straight after finds the data.
TEST_F(SerialFlash, ZpdsProgramsEveryPageOfAFlashThatStaysBusy)
{
    RUNCORREL_SERIAL_FLASH slow = serial(0x202015, 0x14, 32);
    slow.timing.program_us = 5000;
    for (bool single : {false, true}) {
        SCOPED_TRACE(single ? "single accesses" : "monitor");
        build_zpds(slow, single);
        ASSERT_EQ(zpds->identify(), 0);
        // Cleared after identify, so the log holds only the commands that the program call sends.
        runcorrel_test_clear_access_log();
        const std::vector<std::uint8_t> data = serial_pattern(300, 9);
        EXPECT_EQ(zpds->program(0, 0xF0, data.data(), 300), 300);
        // Taken before the read below, whose own commands would otherwise end the list.
        const std::vector<std::uint32_t> commands = spi_commands();
        std::vector<std::uint8_t> back(300);
        EXPECT_EQ(zpds->read(0xF0, back.data(), 300), 300);
        EXPECT_EQ(back, data);
        // Fatal when empty, because back() on an empty vector is undefined.
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.back(), 1u << 22);  // the final status command, nothing awaited
        // The exact list holds for the monitor only; with single accesses just the final status
        // command is compared.
        if (single)
            continue;
        // Pieces of 16, 256 and 28 bytes after the command and its address, each with
        // write-enable and none waited for by itself.
        EXPECT_EQ(commands, (std::vector<std::uint32_t>{(20u << 22) | 0x800, (260u << 22) | 0x800,
                                                        (32u << 22) | 0x800, 1u << 22}));
    }
}

// Through the monitor, an erase or a page that outlasts the SPI command's 10 s fails where it
// happens (the erase, the program call), not in the next read, and the link is usable after.
TEST_F(SerialFlash, ZpdsOperationOutlastingItsCommandTimeoutFails)
{
    struct ROW
    {
        const char* trace;
        std::uint64_t erase_us;
        std::uint64_t program_us;
        std::uint32_t length;
    } const rows[] = {
        {"erase of 11 s", 11000000, 0, 0},
        {"last of several pages 11 s", 0, 11000000, 300},
        {"one page 11 s", 0, 11000000, 16},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.trace);
        RUNCORREL_SERIAL_FLASH slow = serial(0x202015, 0x14, 32);
        // A zero in the row leaves that timing at its default, so only the operation under test is
        // slow.
        if (row.erase_us != 0)
            slow.timing.erase_us = row.erase_us;
        if (row.program_us != 0)
            slow.timing.program_us = row.program_us;
        build_zpds(slow);
        ASSERT_EQ(zpds->identify(), 0);
        // A length of 0 marks the row that erases instead of programming.
        if (row.length == 0) {
            EXPECT_NE(zpds->erase_block(0x10000), 0);
        } else {
            const std::vector<std::uint8_t> data = serial_pattern(row.length, 3);
            // Failure shows as a short count, not as a negative result; the count is an int, hence
            // the cast.
            EXPECT_LT(zpds->program(0, 0xF0, data.data(), row.length), static_cast<int>(row.length));
        }
        std::uint8_t back[4] = {};
        // Reads from another sector and checks only that all four bytes arrive, which shows that
        // the link still works after the timeout.
        EXPECT_EQ(zpds->read(0x20000, back, 4), 4);
    }
}

TEST_F(SerialFlash, ZpdsFailedEntryIntoFourByteModeStopsTheOperation)
{
    // The 32 MB flash is needed here, because only a device with four-byte addresses has a mode to
    // enter.
    build_zpds(serial(0x20BA19, 0x14, 512));
    ASSERT_EQ(zpds->identify(), 0);
    // The value 0x5A is a marker: an erase would turn it into 0xFF and programming would clear
    // some of its bits.
    runcorrel_test_fill("spi", 0x1010000, std::vector<std::uint8_t>(16, 0x5A));
    // Entry takes two steps, a write enable and then the mode command, and a failure of either is
    // accepted.
    const auto entry_failed = [] {
        const std::vector<std::string> errors = captured(MSG_TEST_ERROR);
        return has_line(errors, "ZPDS write-enable command to enter 4-byte mode failed.") ||
               has_line(errors, "ZPDS enable 4-byte mode failed.");
    };
    const std::uint8_t data[4] = {1, 2, 3, 4};
    std::uint8_t back[4];
    for (const char* operation : {"erase", "program", "read"}) {
        SCOPED_TRACE(operation);
        msg_test_clear_messages();
        // Armed again for each operation, as the failure has to hit the entry into four-byte mode
        // and not a later command.
        runcorrel_test_hang_command(1);
        if (operation[0] == 'e')
            EXPECT_EQ(zpds->erase_block(0x1010000), -1);
        else if (operation[0] == 'p')
            EXPECT_EQ(zpds->program(0x1010000, 0x1010000, data, 4), 0);
        else
            EXPECT_EQ(zpds->read(0x1010000, back, 4), -1);
        EXPECT_TRUE(entry_failed());
        EXPECT_EQ(runcorrel_test_contents("spi")[0x1010000], 0x5A);  // nothing erased or programmed
    }
}

TEST_F(SerialFlash, ZpdqIdentifiesItsLayoutFromOverrideData)
{
    TEST_FOLDER folder("zpdq_");
    const std::string path = folder.file("override.ini");
    // The section name ends in the identifier's low byte as two lower-case hex digits, so 0x20201A
    // looks for ZPDQ-1a. That section has a size but no count, the next a count of 0, and the last
    // a count one above the limit of 65535.
    ASSERT_TRUE(test_write_file(path, "[ZPDQ-1a]\nsize=1\n[ZPDQ-1b]\nsector_count=0\n[ZPDQ-1c]\nsector_count=65536\n"));
    ASSERT_TRUE(read_override_file(path.c_str()));
    struct ROW
    {
        const char* trace;
        std::uint32_t identifier;
        bool registers_in_ram;
        int result;
        const char* error;
        std::uint32_t size;
    };
    const ROW rows[] = {
        {"ZPDQ-18: 16 MB", 0x202018, false, 0, nullptr, 16u << 20},
        {"no sector count", 0x20201A, false, 8, "No sector_count found in section [ZPDQ-1a]", 0},
        {"a zero count", 0x20201B, false, 8, "Bad sector_count value in section [ZPDQ-1b]", 0},
        {"a count past 65535", 0x20201C, false, 8, "Bad sector_count value in section [ZPDQ-1c]", 0},
        {"no section", 0x20201D, false, 8, "No ZPDQ layout data - looking for section [ZPDQ-1d]", 0},
        {"a reserved ISR bit", 0x202018, true, 8, "No CSR found at address 0x04000000", 0},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.trace);
        msg_test_clear_messages();
        build_zpdq(serial(row.identifier, 0x14, 256), false, row.registers_in_ram);
        // Puts the value 4 in the word at offset 16 of the memory posing as registers, so that a
        // reserved bit of the ISR reads as set.
        if (row.registers_in_ram)
            runcorrel_test_fill("csr", 16, {4, 0, 0, 0});
        // Debug output is on only around identify, because both the reason for a rejection and the
        // device size are reported as debug lines.
        msg_test_set_debug_level(2);
        EXPECT_EQ(zpdq->identify(), row.result);
        msg_test_set_debug_level(0);
        if (row.error != nullptr) {
            EXPECT_TRUE(has_line(captured(MSG_TEST_ERROR), row.error)) << row.error;
        }
        if (row.registers_in_ram) {
            EXPECT_TRUE(has_line(captured(MSG_TEST_DEBUG), "  Not here: ISR register reserved field is not all zeros"));
        }
        if (row.result != 0)
            continue;
        EXPECT_EQ(zpdq->m_device_size, row.size);
        // A successful identify also selects the monitor that later operations on this session
        // use.
        EXPECT_EQ(session->get()->m_flash_monitor, kivo2_monitor(KIVO2_MONITOR_ZPDQ));
        EXPECT_TRUE(has_line(captured(MSG_TEST_DEBUG), "Device size is 16MByte (128Mbit)"));
    }
}

// The controller's registers are little-endian on either processor: a big-endian one must not
// turn the write enable into another operation or hide the busy bit of the status.
TEST_F(SerialFlash, ZpdqProgramsTheSameByMonitorAndSingleAccess)
{
    const std::vector<std::uint8_t> data = serial_pattern(0x1200, 5);
    for (bool big_endian : {false, true}) {
        std::vector<std::uint8_t> contents[2];
        for (bool single : {false, true}) {
            SCOPED_TRACE(std::string(big_endian ? "big-endian, " : "little-endian, ") +
                         (single ? "single accesses" : "monitor"));
            build_zpdq(serial(0x202018, 0x14, 256), single, false, big_endian);
            ASSERT_EQ(zpdq->identify(), 0);
            // These 16 zero bytes share a 64K sector with the start of the image but lie outside
            // it, so that sector is not blank when programming begins.
            runcorrel_test_fill("zpdq", 0x10000, std::vector<std::uint8_t>(16, 0));
            MEMAREA image;
            // The image runs from 0x1FF00 to 0x21100, so 0x100 bytes fall before the sector
            // boundary at 0x20000 and the other 0x1100 after it.
            image.insert_data(0x1FF00, data.data(), static_cast<std::uint32_t>(data.size()));
            EXPECT_EQ(program_region(zpdq.get(), 0, 0, &image, true), 0);
            contents[single] = runcorrel_test_contents("zpdq");
            EXPECT_TRUE(std::equal(data.begin(), data.end(), contents[single].begin() + 0x1FF00));
            EXPECT_EQ(zpdq->verify(0x1FF00, data.data(), static_cast<std::uint32_t>(data.size())), 0);
        }
        // Compares the whole flash, not just the image, so a stray write or a lost byte in one of
        // the two modes shows up as well.
        EXPECT_EQ(contents[0], contents[1]);
    }
}
