// The region driver against the simulated CFI part: what it erases and programs, what the device
// holds afterwards, and its lines and results.
#include "flashprog.h"
#include "kivo2_programmer_engine.h"
#include "memarea.h"
#include "msg_test.h"
#include "nandrel_memory_flash.h"
#include "nandrel_test_target.h"
#include "runcorrel_test.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
// Runs program_region on a simulated flash and checks the value it returns, the bytes the part
// then holds and the lines it printed. The fixture installs the target, opens a session on it and
// identifies the driver before a test body starts; the test then fills the device, builds an image
// and makes the call. The driver records its erases and programs, so a test can tell a skipped
// block from one rewritten with the same bytes. The last two tests do without the target: one uses
// a flash held in memory, the other sums a small array.
std::vector<std::uint8_t> region_pattern(std::uint32_t length, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(length);
    for (std::uint32_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

// The members depend on each other in order: the driver is built from the session's pointer, the
// engine and the checksums flag, so the session and engine have to outlive it.
class FlashprogRegion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        install_test_target();
        session = std::make_unique<TEST_FLASH_SESSION>();
        driver = std::make_unique<TEST_DRIVER>(session->get(), &engine, checksums);
        // The fit checks need the device size, so a failed identification is fatal here and the
        // test body does not run.
        ASSERT_EQ(driver->identify(), 0);
        // Capture starts after identify, which keeps its lines out of the tests that compare the
        // complete list of errors.
        msg_test_start_capture();
    }
    void TearDown() override
    {
        msg_test_stop_capture();
        // The driver goes before the session it points into, and the target is reset only when
        // neither is left.
        driver.reset();
        session.reset();
        runcorrel_test_reset();
    }
    void add(std::uint32_t address, const std::vector<std::uint8_t>& bytes)
    {
        image.insert_data(address, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    // Copies a slice out of the simulated part itself, not through the driver, so a driver that
    // reads wrongly cannot hide a wrong write. The offset plus the length must stay within the
    // part, as the iterators are not checked.
    std::vector<std::uint8_t> device(std::uint32_t offset, std::uint32_t length)
    {
        const auto all = runcorrel_test_contents("flash");
        return {all.begin() + offset, all.begin() + offset + length};
    }

    bool checksums = true;
    KIVO2_PROGRAMMER_ENGINE engine;
    std::unique_ptr<TEST_FLASH_SESSION> session;
    std::unique_ptr<TEST_DRIVER> driver;
    MEMAREA image;
};

class FlashprogRegionNoChecksums : public FlashprogRegion
{
protected:
    // The constructor runs before SetUp, which is where the flag is handed to the driver; changing
    // it in a test body would come too late.
    FlashprogRegionNoChecksums() { checksums = false; }
};

TEST_F(FlashprogRegion, ProgramsChangedBlocksOnlyAndChecksOK)
{
    const auto old_data = region_pattern(8192, 1);
    runcorrel_test_fill("flash", 0, old_data);            // block 0 already right
    runcorrel_test_fill("flash", 8192, region_pattern(8192, 9));  // block 1 holds other data
    add(0, old_data);
    add(8192, region_pattern(8192, 3));
    add(3 * 8192, region_pattern(100 * 4, 5));  // block 3 is blank: programmed without an erase

    EXPECT_EQ(program_region(driver.get(), 0, 0, &image, true), 0);
    // Block 0 already matches and block 3 is blank, so only block 1, which needs bits set back to
    // one, is erased.
    EXPECT_EQ(driver->erased, (std::vector<std::uint32_t>{8192}));
    ASSERT_EQ(driver->programmed.size(), 2u);
    EXPECT_EQ(driver->programmed[0], std::make_pair(8192u, 8192u));
    // Block 3 gets just the 400 bytes of the image, not a whole block of 8192.
    EXPECT_EQ(driver->programmed[1], std::make_pair(3u * 8192, 400u));
    EXPECT_EQ(device(8192, 8192), region_pattern(8192, 3));
    EXPECT_EQ(device(3 * 8192, 400), region_pattern(400, 5));
    const auto info = captured(MSG_TEST_INFO);
    EXPECT_TRUE(has_line(info, "Device contents checksummed OK"));
    // The summary counts the whole image, including block 0 which was left alone: 8192 + 8192 +
    // 400 = 16784 bytes, or 16.4 KB, shown rounded up to 17.
    EXPECT_TRUE(has_line_starting(info, "Programmed 17KB in "));
}

TEST_F(FlashprogRegion, AllEqualChangesNothing)
{
    // 0x3000 bytes from 0x4000 cover block 2 and the first half of block 3, so the comparison also
    // has to handle a block that the image fills only in part.
    runcorrel_test_fill("flash", 0x4000, region_pattern(0x3000, 2));
    add(0x4000, region_pattern(0x3000, 2));
    EXPECT_EQ(program_region(driver.get(), 0, 0, &image, true), 0);
    EXPECT_TRUE(driver->erased.empty());
    EXPECT_TRUE(driver->programmed.empty());
    const auto info = captured(MSG_TEST_INFO);
    EXPECT_TRUE(has_line(info, "Erase not required"));
    EXPECT_TRUE(has_line(info, "No change to device contents"));
}

TEST_F(FlashprogRegion, EraseRangeWithoutDataLeavesBlocksBlank)
{
    runcorrel_test_fill("flash", 0, region_pattern(4 * 8192, 4));
    // Erase blocks 1 and 2 and the first bytes of block 3 where the data sits.
    add(3 * 8192 + 0x100, region_pattern(0x100, 6));
    // The range starts at 8192 and ends at 3 * 8192 + 0x100, exactly where the image data begins,
    // so block 3 is touched by both the erase range and the image.
    EXPECT_EQ(program_region(driver.get(), 8192, 2 * 8192 + 0x100, &image, false), 0);
    EXPECT_EQ(driver->erased, (std::vector<std::uint32_t>{8192, 2 * 8192, 3 * 8192}));
    EXPECT_EQ(device(8192, 2 * 8192), std::vector<std::uint8_t>(2 * 8192, 0xFF));
    // The erase range's bytes before the data in block 3 end up erased, the rest of the block
    // (outside the range, preserve off) too; block 0 is untouched.
    EXPECT_EQ(device(3 * 8192, 0x100), std::vector<std::uint8_t>(0x100, 0xFF));
    EXPECT_EQ(device(3 * 8192 + 0x100, 0x100), region_pattern(0x100, 6));
    EXPECT_EQ(device(0, 8192), region_pattern(8192, 4));
    EXPECT_TRUE(has_line(captured(MSG_TEST_INFO), "Device contents checksummed OK"));
}

TEST_F(FlashprogRegion, EraseRangeCrossingOneBoundaryIsErasedToItsEnd)
{
    // Erase 0x100 + 0x2000 without data: the range ends 0x100 bytes into block 1.
    for (const bool preserve : {true, false}) {
        SCOPED_TRACE(preserve);
        // Filled again on each pass, because the pass before has left erased bytes behind.
        runcorrel_test_fill("flash", 0, region_pattern(2 * 8192, 4));
        msg_test_clear_messages();
        MEMAREA none;
        // The range is shorter than two blocks yet touches both: 0x100 to 0x2000 in block 0 and
        // 0x2000 to 0x2100 in block 1. Taking the block count from the length alone, 0x2000 / 8192
        // = 1, would miss the second.
        EXPECT_EQ(program_region(driver.get(), 0x100, 0x2000, &none, preserve), 0);
        EXPECT_EQ(device(0x100, 0x2000), std::vector<std::uint8_t>(0x2000, 0xFF));
        const auto before = region_pattern(2 * 8192, 4);
        // Gives the bytes expected outside the range, for offsets from (included) to to
        // (excluded): the old pattern when preserving, otherwise 0xFF, since the erase takes the
        // whole block.
        const auto kept = [&](std::uint32_t from, std::uint32_t to) {
            return preserve ? std::vector<std::uint8_t>(before.begin() + from, before.begin() + to)
                            : std::vector<std::uint8_t>(to - from, 0xFF);
        };
        EXPECT_EQ(device(0, 0x100), kept(0, 0x100));
        // 0x2100 + 0x1F00 = 0x4000, so this checks the rest of block 1 up to its end.
        EXPECT_EQ(device(0x2100, 0x1F00), kept(0x2100, 0x4000));
        EXPECT_TRUE(has_line(captured(MSG_TEST_INFO), "Device contents checksummed OK"));
    }
}

TEST_F(FlashprogRegion, OddStartFillsTheWordFromDeviceOrWithErasedBytes)
{
    for (const bool preserve : {true, false}) {
        SCOPED_TRACE(preserve);
        runcorrel_test_fill("flash", 0, region_pattern(8192, 8));
        msg_test_clear_messages();
        MEMAREA odd;
        const auto data = region_pattern(0x401, 1);
        // The data runs from 0x203 to 0x604. With words of 4 bytes the first word starts at 0x200
        // and lacks three bytes, while the end is already on a word boundary.
        odd.insert_data(0x203, data.data(), 0x401);
        EXPECT_EQ(program_region(driver.get(), 0, 0, &odd, preserve), 0);
        const auto expected_before = preserve ? region_pattern(8192, 8) : std::vector<std::uint8_t>(8192, 0xFF);
        const auto now = device(0, 8192);
        EXPECT_EQ(std::vector<std::uint8_t>(now.begin(), now.begin() + 0x203),
                  std::vector<std::uint8_t>(expected_before.begin(), expected_before.begin() + 0x203));
        EXPECT_EQ(std::vector<std::uint8_t>(now.begin() + 0x203, now.begin() + 0x604), data);
        // The summary counts the 0x401 image bytes and the added ones.
        EXPECT_TRUE(has_line_starting(captured(MSG_TEST_INFO), preserve ? "Programmed 2KB +7KB in " : "Programmed 2KB +1KB in "));
    }
}

TEST_F(FlashprogRegion, AllOnesBlockIsErasedNotProgrammed)
{
    runcorrel_test_fill("flash", 8192, region_pattern(8192, 3));
    // An erased block already reads as 0xFF throughout, so once the old pattern is erased nothing
    // is left to program.
    add(8192, std::vector<std::uint8_t>(8192, 0xFF));
    EXPECT_EQ(program_region(driver.get(), 0, 0, &image, true), 0);
    EXPECT_EQ(driver->erased, (std::vector<std::uint32_t>{8192}));
    EXPECT_TRUE(driver->programmed.empty());
    EXPECT_EQ(device(8192, 8192), std::vector<std::uint8_t>(8192, 0xFF));
}

TEST_F(FlashprogRegion, FitChecks)
{
    const std::uint32_t size = driver->m_device_size;
    struct ROW
    {
        std::uint32_t image_at;
        std::uint32_t erase_start;
        std::uint32_t erase_length;
        int result;
        const char* error;
    } rows[] = {
        {0, 0, size, 0, nullptr},
        {0, 0, size + 1, 8, "Can't erase past end of device (device size = 0x80000)"},
        {0, 0xFFFFFFFF, 2, 8, "Can't erase past end of device (device size = 0x80000)"},
        {size - 2, 0, 0, 8, "Input file is too large to fit (device size = 0x80000)"},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.erase_length);
        msg_test_clear_messages();
        MEMAREA one;
        one.insert_data(row.image_at, "abcd", 4);
        EXPECT_EQ(program_region(driver.get(), row.erase_start, row.erase_length, &one, true), row.result);
        const auto errors = captured(MSG_TEST_ERROR);
        if (row.error != nullptr)
            EXPECT_EQ(errors, std::vector<std::string>{row.error});
        else
            EXPECT_TRUE(errors.empty());
    }
}

TEST_F(FlashprogRegionNoChecksums, ReadsBackAndNeverClaimsAVerify)
{
    runcorrel_test_fill("flash", 0, region_pattern(8192, 1));
    add(0, region_pattern(8192, 1));
    add(8192, region_pattern(0x200, 2));
    EXPECT_EQ(program_region(driver.get(), 0, 0, &image, true), 0);
    EXPECT_EQ(device(8192, 0x200), region_pattern(0x200, 2));
    // With no checksums to ask for, comparing old contents with the image takes real reads of the
    // device.
    EXPECT_GT(driver->reads, 0u);
    EXPECT_TRUE(has_line(captured(MSG_TEST_INFO), "Did not attempt to verify device contents\n"));
}

// Without checksums a block that is only to be erased is read first: one that reads blank is
// left alone, so a second run erases nothing.
TEST_F(FlashprogRegionNoChecksums, ErasesOnlyBlocksThatDoNotReadBlank)
{
    // Sixteen bytes inside block 1 are the only ones that are not blank, so a blank check that
    // looks only at the start of a block would miss them.
    runcorrel_test_fill("flash", 8192 + 100, region_pattern(16, 5));
    add(0, std::vector<std::uint8_t>(2 * 8192, 0xFF));  // blocks 0 and 1 to hold erased bytes
    // Operations are counted from here, and the second run below is measured against the same
    // start: a total still at 1 means that it erased nothing.
    const unsigned before = runcorrel_test_flash_operations();
    EXPECT_EQ(program_region(driver.get(), 0, 3 * 8192, &image, true), 0);  // and block 2 to be erased
    EXPECT_EQ(runcorrel_test_flash_operations() - before, 1u) << "only block 1 held data";
    EXPECT_EQ(device(0, 3 * 8192), std::vector<std::uint8_t>(3 * 8192, 0xFF));

    msg_test_clear_messages();
    EXPECT_EQ(program_region(driver.get(), 0, 3 * 8192, &image, true), 0);
    EXPECT_EQ(runcorrel_test_flash_operations() - before, 1u);
    EXPECT_TRUE(has_line(captured(MSG_TEST_INFO), "Erase not required"));
}

TEST_F(FlashprogRegion, EraseFailurePassesItsValueOn)
{
    runcorrel_test_fill("flash", 8192, region_pattern(8192, 3));
    runcorrel_test_fail_flash("flash", 8192, 100);
    add(8192, region_pattern(16, 1));
    EXPECT_EQ(program_region(driver.get(), 0, 0, &image, true), 1);
    // The offset is printed in hexadecimal, 8192 being 2000, and the 40 trailing spaces are part
    // of the line, as the comparison is exact.
    EXPECT_EQ(captured(MSG_TEST_ERROR), std::vector<std::string>{"Erase failed at offset 2000 " + std::string(40, ' ')});
    EXPECT_TRUE(driver->programmed.empty());
}

TEST_F(FlashprogRegion, ShortProgramFailsWithItsOffset)
{
    // The failing offset lies 16 bytes into the 0x40 bytes to be programmed, so the message has to
    // name where programming stopped and not where the data began.
    runcorrel_test_fail_flash("flash", 0x4010, 100);
    add(0x4000, region_pattern(0x40, 1));
    EXPECT_EQ(program_region(driver.get(), 0, 0, &image, true), 4);
    EXPECT_EQ(captured(MSG_TEST_ERROR),
              std::vector<std::string>{"Program failed at offset 4010 " + std::string(40, ' ')});
}

// Checksums that say the device is wrong after programming, or that cannot be taken.
class LYING_DRIVER : public TEST_DRIVER
{
public:
    using TEST_DRIVER::TEST_DRIVER;
    // Counts its calls so that a test can spoil a chosen one: the first comes before programming,
    // the second after it. A failing call returns before the real checksums are taken and leaves
    // the blocks as they were passed in.
    int checksum_blocks(std::vector<FLASH_BLOCK>& blocks) override
    {
        ++calls;
        if (calls == fail_call)
            return 4;
        const int result = TEST_DRIVER::checksum_blocks(blocks);
        // Only the first block is made to mismatch, which is why the error expected below names
        // offset 0.
        if (calls == 2 && wrong_after)
            blocks.front().contents_match = false;
        return result;
    }
    int calls = 0;
    // Calls are numbered from 1, so 0 means that none fails.
    int fail_call = 0;
    bool wrong_after = false;
};

TEST_F(FlashprogRegion, ChecksumsAfterProgrammingDecideTheResult)
{
    struct ROW
    {
        int fail_call;
        bool wrong_after;
        int result;
        std::vector<std::string> errors;
    } rows[] = {
        {0, true, 5, {"Verify failed at offset 0"}},
        {1, false, 0, {}},  // no checksums before: read back and compared, then checked OK
        {2, false, 4, {"Verify failed at offset 0"}},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.fail_call);
        // Each row starts from a blank block; otherwise the data left by the row before would
        // already match and nothing would be programmed.
        runcorrel_test_fill("flash", 0, std::vector<std::uint8_t>(8192, 0xFF));
        msg_test_clear_messages();
        LYING_DRIVER lying(session->get(), &engine);
        lying.identify();
        lying.fail_call = row.fail_call;
        lying.wrong_after = row.wrong_after;
        MEMAREA one;
        const auto data = region_pattern(0x100, 4);
        one.insert_data(0, data.data(), 0x100);
        EXPECT_EQ(program_region(&lying, 0, 0, &one, true), row.result);
        EXPECT_EQ(captured(MSG_TEST_ERROR), row.errors);
        // The data is right on the device in every row, so the failures come only from what the
        // checksums reported.
        EXPECT_EQ(device(0, 0x100), data);
    }
}

TEST_F(FlashprogRegion, UserStopCancelsTheErase)
{
    runcorrel_test_fill("flash", 0, region_pattern(4 * 8192, 3));
    // The hook raises the stop request from within a flash operation, so it arrives while the
    // erase loop is running, with three of the four blocks still to do.
    runcorrel_test_flash_hook(1, [] { KIVO2_PROGRAMMER_ENGINE::set_user_stop(true); });
    add(0, region_pattern(4 * 8192, 5));
    // A stop by the user counts as success: the result is 0, and only the message and the skipped
    // programming show it.
    EXPECT_EQ(program_region(driver.get(), 0, 0, &image, true), 0);
    EXPECT_EQ(driver->erased.size(), 1u);
    EXPECT_TRUE(driver->programmed.empty());
    EXPECT_TRUE(has_line(captured(MSG_TEST_INFO), "Erase cancelled " + std::string(38, ' ')));
    // The flag is set through the class and not through one engine, so leaving it raised would
    // stop later tests too.
    KIVO2_PROGRAMMER_ENGINE::set_user_stop(false);
}

TEST(FlashprogRegionPartWords, PreservedTailOfAPartWordBlockIsProgrammedAgain)
{
    // Blocks of 6 bytes: an all-ones word to program in block 0, whose last two bytes must be kept.
    KIVO2_PROGRAMMER_ENGINE engine;
    msg_test_start_capture();
    // Two blocks of 6 bytes mean that the second word, bytes 4 to 7, straddles both. Turning the
    // zeros of block 0 into ones takes an erase, which also wipes 0xAB and 0xCD; those must be
    // written back even though the image's own word is all ones and needs no programming.
    MEMORY_FLASH flash(&engine, {{2, 6}}, {0, 0, 0, 0, 0xAB, 0xCD, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
    MEMAREA image;
    image.insert_data(0, "\xFF\xFF\xFF\xFF", 4);
    EXPECT_EQ(program_region(&flash, 0, 0, &image, true), 0);
    EXPECT_EQ(flash.cells,
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xAB, 0xCD, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}));
    EXPECT_FALSE(flash.misused);
    msg_test_stop_capture();
}

TEST(FlashprogChecksumWords, SumsWordsInTheProcessorsByteOrder)
{
    const std::uint8_t data[] = {1, 0, 0, 0, 0, 0, 0, 2, 0xAA};
    // The two words are 1 and 0x02000000 in little-endian order, and 0x01000000 and 2 in
    // big-endian order.
    EXPECT_EQ(checksum_words(data, 8, false), 1u + 0x02000000u);
    EXPECT_EQ(checksum_words(data, 8, true), 0x01000000u + 2u);
    // A short tail reads as padded with erased bytes.
    EXPECT_EQ(checksum_words(data, 9, false), 1u + 0x02000000u + 0xFFFFFFAAu);
}
}  // namespace
