// The flash session against the simulated target: erase and program through each flash monitor
// and by single accesses, the pipelined loop, result words, timeouts, checksums, compare, SPI
// transfers, calibration and traced accesses.
#include "kivo2flash.h"

#include "flashprog.h"
#include "kivo2_programmer_engine.h"
#include "msg_test.h"
#include "nandrel_test_target.h"
#include "runcorrel_test.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// These bases go both to the target builder in install_all and to the erase, program and SPI calls
// of the tests, so changing one here moves both sides together.
constexpr std::uint32_t FLASH_ZPDQ_CSR = 0x03000000;
constexpr std::uint32_t FLASH_ZPDQ_WINDOW = 0x04000000;
constexpr std::uint32_t ONCHIP_CSR = 0x05000000;
constexpr std::uint32_t ONCHIP_WINDOW = 0x06000000;
constexpr std::uint32_t SPI_REGISTERS = 0x07000000;

// Installs one simulated target with four kinds of flash. log2_dwidth is the base-2 logarithm of
// the data width in bits, so 5 is a 32-bit bus and 3 an 8-bit one. The target stays installed
// until runcorrel_test_reset, so each caller has to pair the two.
void install_all(int log2_dwidth = 5)
{
    RUNCORREL_SERIAL_FLASH serial;
    RUNCORREL_ONCHIP onchip;
    RUNCORREL_TARGET_BUILDER()
        .processor(false, log2_dwidth, 0)
        .cfi("flash", TEST_FLASH_BASE, test_cfi_part())
        .zpdq("zpdq", FLASH_ZPDQ_CSR, FLASH_ZPDQ_WINDOW, serial)
        .onchip("onchip", ONCHIP_CSR, ONCHIP_WINDOW, onchip)
        .spi("spi", SPI_REGISTERS, 1, serial)
        .install();
}

std::vector<std::uint8_t> flash_pattern(std::uint32_t length, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(length);
    // The product i * 5 repeats every 256 bytes, so i >> 8 is added to make each following page
    // differ. With seed 0, byte 0 is 0 while byte 256 is 1280 + 1, cut to 1. Data written one page
    // off therefore fails the comparison.
    for (std::uint32_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed ^ (i * 5 + (i >> 8)));
    return bytes;
}

std::vector<std::uint8_t> slice(const std::string& device, std::uint32_t offset, std::uint32_t length)
{
    // Both iterators must come from one container, hence the local. The range is not checked, so
    // offset + length must lie within the device.
    const auto all = runcorrel_test_contents(device);
    return {all.begin() + offset, all.begin() + offset + length};
}

// The debug setting outlives the temporary engine, which is why TearDown has to switch it off
// again for the next test.
void set_debug(bool debug)
{
    KIVO2_PROGRAMMER_ENGINE engine;
    // The arguments are positional, and debug is the fourth from the end. A parameter added to
    // arguments_parser shifts it.
    engine.arguments_parser(nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, false, false, false,
                            false, false, false, false, false, false, true, false, false, false, false, false, false,
                            debug, false, false, false);
}

class Kivo2Flash : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The target has to be there before the session is made on it, and TearDown undoes the two
        // in the opposite order.
        install_all();
        session = std::make_unique<TEST_FLASH_SESSION>();
    }
    void TearDown() override
    {
        session.reset();
        runcorrel_test_reset();
        set_debug(false);
    }
    // The fixture keeps ownership; the pointer is good until TearDown resets the session.
    KIVO2FLASH* s() const { return session->get(); }
    // Sets by hand what the CFI tests need, where the other two flash types have a select
    // function. The size covers the highest block used here: 300 pieces of 512 bytes from 0x10000
    // end at 0x35800, below 0x80000.
    void use_cfi()
    {
        s()->m_device_size = 0x80000;
        s()->m_flash_monitor = kivo2_monitor(KIVO2_MONITOR_CFI2_16_WORD);
        s()->m_program_time_per_byte = 20;
    }
    // Keeps the order of the log, so a test can index the result. Clear the log first, or commands
    // from earlier steps are counted too.
    std::vector<std::vector<std::uint32_t>> commands()
    {
        std::vector<std::vector<std::uint32_t>> out;
        for (const RUNCORREL_ACCESS& access : runcorrel_test_access_log())
            if (access.kind == RUNCORREL_COMMAND)
                out.push_back(access.words);
        return out;
    }

    std::unique_ptr<TEST_FLASH_SESSION> session;
};

// Each row fills its block with a pattern, erases it, then programs part of it, so the block shows
// both results: new data near the start and 0xFF at the end.
TEST_F(Kivo2Flash, EraseAndProgramThroughEachFlashMonitorAndBySingleAccesses)
{
    struct ROW
    {
        const char* name;
        const char* device;
        // Goes into m_single_access. The select function is still called for such a row, so the
        // same calls are run both ways.
        bool single;
        std::uint32_t block;
        std::uint32_t block_size;
    } rows[] = {
        {"cfi monitor", "flash", false, 0x10000, 65536},
        {"zpdq monitor", "zpdq", false, 0x20000, 65536},
        {"zpdq single", "zpdq", true, 0x30000, 65536},
        {"onchip monitor", "onchip", false, 0x4000, 8192},
        {"onchip single", "onchip", true, 0x8000, 8192},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        runcorrel_test_fill(row.device, row.block, flash_pattern(row.block_size, 0x3C));
        const std::string device = row.device;
        // Set on every pass because the rows share one session, and the value of the row before
        // would otherwise stay.
        s()->m_single_access = row.single;
        const auto data = flash_pattern(1500, 0x5A);
        std::vector<std::uint8_t> padded = data;
        padded.resize(1500 + 4, 0xEE);  // whole words for the serial and on-chip flash
        // Starts at a value no expectation below accepts, so a row that reaches no erase or
        // program call fails.
        int erased = -2;
        int programmed = -2;
        if (device == "flash") {
            use_cfi();
            erased = erase_cfi_block(s(), TEST_FLASH_BASE, row.block);
            // Starts 2 bytes into the block, off a four-byte boundary. The other two devices start
            // at 4 and take whole words.
            programmed = program_cfi(s(), TEST_FLASH_BASE, row.block, row.block + 2, data.data(), 1500);
        } else if (device == "zpdq") {
            select_zpdq_monitor(s());
            erased = erase_zpdq_block(s(), FLASH_ZPDQ_CSR, row.block);
            programmed = program_zpdq(s(), FLASH_ZPDQ_CSR, FLASH_ZPDQ_WINDOW, row.block + 4, padded.data(), 1504);
        } else {
            select_onchip_monitor(s());
            erased = erase_onchip_block(s(), ONCHIP_CSR, row.block);
            programmed = program_onchip(s(), ONCHIP_CSR, ONCHIP_WINDOW, row.block + 4, padded.data(), 1504);
        }
        EXPECT_EQ(erased, 0);
        const std::uint32_t at = row.block + (device == "flash" ? 2 : 4);
        EXPECT_EQ(programmed, device == "flash" ? 1500 : 1504);
        // Compares 1500 bytes; the four 0xEE filler bytes that pad the other devices to 1504 are
        // left out.
        EXPECT_EQ(slice(row.device, at, 1500), data);
        // Programming ends at most 1508 bytes into the block, far short of its last 16 bytes even
        // with a block size of 8192. These held the fill pattern, so 0xFF shows that the erase
        // reached the end.
        EXPECT_EQ(slice(row.device, row.block + row.block_size - 16, 16), std::vector<std::uint8_t>(16, 0xFF));
    }
}

TEST_F(Kivo2Flash, ThreeHundredPiecesSumTheirRetries)
{
    use_cfi();
    // One failure at the first byte of piece 10 and two in piece 200 must be added up over all
    // pieces, giving the 3 in the message. The data must still be complete.
    runcorrel_test_fail_flash("flash", 0x10000 + 512 * 10, 1);
    runcorrel_test_fail_flash("flash", 0x10000 + 512 * 200 + 2, 2);
    runcorrel_test_clear_access_log();
    msg_test_set_debug_level(2);
    MSG_TEST_CAPTURE capture;
    const auto data = flash_pattern(300 * 512, 0x11);
    EXPECT_EQ(program_cfi(s(), TEST_FLASH_BASE, 0x10000, 0x10000, data.data(), 300 * 512), 300 * 512);
    EXPECT_EQ(slice("flash", 0x10000, 300 * 512), data);
    EXPECT_EQ(commands().size(), 300u);
    EXPECT_EQ(captured(MSG_TEST_DEBUG), std::vector<std::string>{"    3 retries programming this block"});
}

// The failure count of 100 is meant to outlast the retries, so programming gives up and returns
// how far it got.
TEST_F(Kivo2Flash, FailingResultWordsGiveTheBytesBeforeTheFailure)
{
    select_onchip_monitor(s());
    runcorrel_test_fail_flash("onchip", 16, 100);
    const auto data = flash_pattern(64, 1);
    EXPECT_EQ(program_onchip(s(), ONCHIP_CSR, ONCHIP_WINDOW, 0, data.data(), 64), 16);

    use_cfi();
    runcorrel_test_fail_flash("flash", 0x20000 + 1030, 100);
    const auto more = flash_pattern(4096, 2);
    // 1030 is 2 * 512 + 6, so the count is exact within the third piece and not rounded down to
    // whole pieces.
    EXPECT_EQ(program_cfi(s(), TEST_FLASH_BASE, 0x20000, 0x20000, more.data(), 4096), 1030);
}

TEST_F(Kivo2Flash, TimedOutEraseIsStoppedAndFails)
{
    use_cfi();
    // Hangs a single command, so the later erase can succeed.
    runcorrel_test_hang_command(1);
    runcorrel_test_clear_access_log();
    EXPECT_EQ(erase_cfi_block(s(), TEST_FLASH_BASE, 0), 1);
    const auto sent = commands();
    ASSERT_EQ(sent.size(), 2u);
    // The second command is the single word 4, sent to stop the hung erase.
    EXPECT_EQ(sent[1], std::vector<std::uint32_t>{4});
    EXPECT_EQ(s()->get_command_state(), KIVO2OCI::COMMAND_NONE);
    // The link is usable again.
    runcorrel_test_fill("flash", 0, {0});
    EXPECT_EQ(erase_cfi_block(s(), TEST_FLASH_BASE, 0), 0);
}

TEST_F(Kivo2Flash, LockFailuresAndEmptyPrograms)
{
    use_cfi();
    // The order matters here. The empty program must leave the armed lock failure unused, so that
    // the erase after it is the call that meets it and returns -1.
    runcorrel_test_fail_lock(1);
    EXPECT_EQ(program_cfi(s(), TEST_FLASH_BASE, 0, 0, nullptr, 0), 0);  // does not lock
    EXPECT_EQ(erase_cfi_block(s(), TEST_FLASH_BASE, 0), -1);
    // The erase used up the first failure, so it is armed again for the checksum call.
    runcorrel_test_fail_lock(1);
    KIVO2_CHECKSUM_RANGE range{0, 4};
    KIVO2_CHECKSUM_RESULT result{};
    EXPECT_EQ(checksum_ranges(s(), TEST_FLASH_BASE, &range, &result, 1), -1);
}

TEST_F(Kivo2Flash, ChecksumsGoInBatchesOf77)
{
    const auto data = flash_pattern(100 * 64, 9);
    runcorrel_test_fill("flash", 0, data);
    std::vector<KIVO2_CHECKSUM_RANGE> ranges;
    for (std::uint32_t i = 0; i < 100; ++i)
        ranges.push_back({i * 64, 64});
    ranges.push_back({0x40000, 4096});  // still erased
    std::vector<KIVO2_CHECKSUM_RESULT> results(ranges.size());
    runcorrel_test_clear_access_log();
    // 101 ranges split into 77 and 24. The second word of each command holds the range count in
    // its upper half, as the two expectations below show.
    ASSERT_EQ(checksum_ranges(s(), TEST_FLASH_BASE, ranges.data(), results.data(), 101), 0);
    const auto sent = commands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (std::vector<std::uint32_t>{TEST_FLASH_BASE, (77u << 16) | 4}));
    EXPECT_EQ(sent[1], (std::vector<std::uint32_t>{TEST_FLASH_BASE, (24u << 16) | 4}));
    for (std::uint32_t i = 0; i < 100; ++i) {
        EXPECT_EQ(results[i].checksum, checksum_words(data.data() + i * 64, 64, false)) << i;
        EXPECT_FALSE(results[i].blank);
    }
    EXPECT_TRUE(results[100].blank);

    // A hung checksum command gives 4, where a hung erase gives 1.
    runcorrel_test_hang_command(1);
    EXPECT_EQ(checksum_ranges(s(), TEST_FLASH_BASE, ranges.data(), results.data(), 1), 4);
}

TEST_F(Kivo2Flash, CompareOnTarget)
{
    const auto data = flash_pattern(1000, 3);
    runcorrel_test_fill("flash", 0x100, data);
    EXPECT_EQ(compare_on_target(s(), TEST_FLASH_BASE, 0x100, data.data(), 1000), 0);
    EXPECT_EQ(compare_on_target(s(), TEST_FLASH_BASE, 0x100, data.data(), 998), 0);  // a tail of 2 bytes
    auto changed = data;
    // Byte 900 lies among the whole words of the data.
    changed[900] ^= 1;
    EXPECT_EQ(compare_on_target(s(), TEST_FLASH_BASE, 0x100, changed.data(), 1000), 1);
    // Starts again from the good data, so byte 997 is the one difference. A length of 998 is 249
    // words and 2 bytes, and 997 is the last byte of that tail.
    changed = data;
    changed[997] ^= 1;
    EXPECT_EQ(compare_on_target(s(), TEST_FLASH_BASE, 0x100, changed.data(), 998), 1);
}

// Stands outside the fixture because each pass needs a target of another width, so it installs,
// closes and resets by itself.
TEST(Kivo2FlashSpi, TransfersOnEveryProcessorWidth)
{
    for (const int log2_dwidth : {5, 4, 3}) {
        SCOPED_TRACE(log2_dwidth);
        install_all(log2_dwidth);
        TEST_FLASH_SESSION session;
        const std::uint8_t read_id = 0x9F;
        std::uint8_t id[3] = {};
        ASSERT_EQ(spi_transfer(session.get(), SPI_REGISTERS, &read_id, 1, id, 3, false, false), 0);
        EXPECT_EQ(id[0], 0x20);
        EXPECT_EQ(id[1], 0x20);
        EXPECT_EQ(id[2], 0x15);
        // The loaded program addresses the registers at the bus width: register 3 (control)
        // at 3, 6 or 12 bytes.
        const auto memory = runcorrel_test_debug_memory();
        // Takes the 16 bits from bit 6 up in the fifth loaded word, which hold the register
        // offset. Register 3 gives 3 << 2 = 12 on 32 bits, 6 on 16 bits and 3 on 8 bits.
        EXPECT_EQ((memory[4] >> 6) & 0xFFFF, 3u << (log2_dwidth - 3));
        // The session object lives until the end of the pass, after the reset, so it is closed
        // while its target still exists.
        session.session->close();
        runcorrel_test_reset();
    }
}

TEST_F(Kivo2Flash, SpiHostModeDoesWriteEnableAndWaitingItself)
{
    set_debug(true);
    s()->m_single_access = true;
    runcorrel_test_fill("spi", 0x10000, flash_pattern(16, 1));
    // The opcode is followed by a 24-bit address, highest byte first: 01 00 00 is 0x10000, the
    // place filled above.
    const std::uint8_t erase[] = {0xD8, 0x01, 0x00, 0x00};
    testing::internal::CaptureStdout();
    EXPECT_EQ(spi_transfer(s(), SPI_REGISTERS, erase, 4, nullptr, 0, true, true), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // The caller passes just the erase, yet 06 must come before it and 05 after it. Searching
    // backwards from position 0 makes rfind a test of the prefix.
    EXPECT_EQ(out.rfind("  SPI command 06 \n  SPI command D8 01 00 00 \n  SPI command 05 => ", 0), 0u) << out;
    // The number of status reads is left open; one of them has to return 00.
    EXPECT_NE(out.find("  SPI command 05 => 00 \n"), std::string::npos);
    EXPECT_EQ(slice("spi", 0x10000, 16), std::vector<std::uint8_t>(16, 0xFF));
}

TEST_F(Kivo2Flash, CalibrationCountsLoopsPerSecond)
{
    const unsigned loops = calibrate_timeout_loops(s(), TEST_FLASH_BASE);
    // Accepts ten per cent either side of a million loops.
    EXPECT_GT(loops, 900000u);
    EXPECT_LT(loops, 1100000u);
}

TEST_F(Kivo2Flash, PatchesTheSizeMaskAndTheWaitLoops)
{
    // Both fields are set before a monitor is selected, since they are patched into the program as
    // it is loaded. The mask is size minus one, 0x7FFFF. The word indexes 115 and 83 belong to
    // these two monitor programs and move if their code changes.
    s()->m_device_size = 0x80000;
    s()->m_timeout_loops = 1234;
    ASSERT_EQ(s()->select_custom_monitor(kivo2_monitor(KIVO2_MONITOR_CFI2_8_BUFFER)), 0);
    EXPECT_EQ(runcorrel_test_debug_memory()[115], 0x7FFFFu);
    ASSERT_EQ(s()->select_custom_monitor(kivo2_monitor(KIVO2_MONITOR_CFI1_PAIRED_X16)), 0);
    EXPECT_EQ(runcorrel_test_debug_memory()[83], 1234u);
}

TEST_F(Kivo2Flash, TracedAccesses)
{
    set_debug(true);
    std::uint8_t bytes[2] = {};
    const std::uint8_t word[4] = {0x78, 0x56, 0x34, 0x12};
    testing::internal::CaptureStdout();
    EXPECT_EQ(traced_read(s(), TEST_FLASH_BASE, bytes, 2), 0);
    // The failed write is still traced. Its bytes 78 56 34 12 print as 0x12345678, lowest byte
    // first in memory.
    EXPECT_EQ(traced_write(s(), TEST_RAM_BASE + 0x10, word, 4), -1);  // no RAM on this target
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  Read  address 0x01000000 => 0xFFFF\n  Write address 0x00000010 <= 0x12345678\n");
}
}  // namespace
