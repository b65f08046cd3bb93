// Flash models and controllers driven by single accesses over the link.
#include "runcorrel_test_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Checks simulated flash devices by sending them the bus accesses a flash programmer would. A test
// describes a device, installs it through RUNCORREL_TARGET_BUILDER, then opens a TEST_SESSION,
// whose reads and writes go over the debug link. Results are judged by what the bus reads back
// and, for some devices, by runcorrel_test_contents, which shows the stored bytes without a bus
// access. The installed target is shared state outside the fixture, so install comes before the
// session and the fixture resets it after each test. The last two tests turn from command handling
// to long reads and compare them with short ones.
constexpr std::uint32_t FLASH_BASE = 0x01000000;

class RuncorrelFlash : public ::testing::Test
{
protected:
    // Runs even when an expectation failed or an ASSERT left the test early, so an installed
    // target does not reach the next test.
    void TearDown() override { runcorrel_test_reset(); }
};

// Four blocks of 0x2000 and three of 0x8000 make 0x20000 bytes, 128 KB; block 1 therefore starts
// at 0x2000 and block 2 at 0x4000, offsets the tests rely on.
RUNCORREL_CFI small_cfi(int bits, int set)
{
    RUNCORREL_CFI c;
    c.part_bits = bits;
    c.command_set = set;
    c.blocks = {{4, 0x2000}, {3, 0x8000}};
    c.timing.program_us = 1000;
    c.timing.erase_us = 3000;
    // The table is built from the fields set so far, so it has to come last. A test that changes a
    // field the table describes must build it again, as the buffer test does.
    c.query = runcorrel_test_cfi_table(c);
    return c;
}

// Reads until the part is idle; the number of reads it took.
int wait_idle(TEST_SESSION& s, std::uint32_t address, unsigned bytes)
{
    // Each round reads twice: bit 6 toggles on every read while a set 2 part is busy, so two equal
    // answers mean it has settled. The result counts rounds, not single reads, and is -1 after 999
    // rounds without a match.
    for (int n = 1; n < 1000; ++n) {
        const std::uint32_t a = s.read(address, bytes);
        if (a == s.read(address, bytes))
            return n;
    }
    return -1;
}

TEST_F(RuncorrelFlash, CfiSet2DecodesUnlockCyclesProgramsBitsOnlyAndIgnoresCommandsWhileBusy)
{
    RUNCORREL_TARGET_BUILDER().cfi("nor", FLASH_BASE, small_cfi(16, 2)).install();
    TEST_SESSION s;
    // Query mode at word 0x55, autoselect after the unlock cycles.
    s.write(FLASH_BASE + 0xAA, 0x98, 2);
    // On a 16-bit part a word number is doubled to get the byte address: the query command at word
    // 0x55 goes to 0xAA, and word 0x10, the first of the signature, is read at 0x20.
    EXPECT_EQ(s.read(FLASH_BASE + 0x20, 2), 'Q');
    EXPECT_EQ(s.read(FLASH_BASE + 0x4E, 2), 17u);  // byte 0x27: 128 KB
    s.write(FLASH_BASE, 0xF0, 2);
    // Byte addresses 0xAAAA and 0x5554 are words 0x5555 and 0x2AAA. Only after this pair does the
    // third write count as a command.
    s.write(FLASH_BASE + 0xAAAA, 0xAA, 2);
    s.write(FLASH_BASE + 0x5554, 0x55, 2);
    s.write(FLASH_BASE + 0xAAAA, 0x90, 2);
    EXPECT_EQ(s.read(FLASH_BASE + 0, 2), 0x01u);
    EXPECT_EQ(s.read(FLASH_BASE + 2, 2), 0x227Eu);
    s.write(FLASH_BASE, 0xF0, 2);
    EXPECT_EQ(s.read(FLASH_BASE, 2), 0xFFFFu);

    // Returns right after the data cycle without waiting, so that the caller can look at the part
    // while it is still busy.
    const auto program = [&s](std::uint32_t offset, std::uint32_t value) {
        s.write(FLASH_BASE + 0xAAAA, 0xAA, 2);
        s.write(FLASH_BASE + 0x5554, 0x55, 2);
        s.write(FLASH_BASE + 0xAAAA, 0xA0, 2);
        s.write(FLASH_BASE + offset, value, 2);
    };
    // An unlock address outside the decoded low bits is no unlock cycle.
    s.write(FLASH_BASE + 0xAAAC, 0xAA, 2);
    // The first cycle went to word 0x5556, so this 0x55 and the 0xA0 after it complete nothing,
    // and the write of 0x0000 is not taken as data.
    s.write(FLASH_BASE + 0x5554, 0x55, 2);
    s.write(FLASH_BASE + 0xAAAC, 0xA0, 2);
    s.write(FLASH_BASE + 0x100, 0x0000, 2);
    EXPECT_EQ(s.read(FLASH_BASE + 0x100, 2), 0xFFFFu);

    program(0x100, 0x12F0);
    // Bit 7 of the data 0x12F0 is 1, so a busy part shows 0 there. Two separate reads are needed
    // because the toggle only shows between them.
    const std::uint32_t status1 = s.read(FLASH_BASE + 0x100, 2);
    const std::uint32_t status2 = s.read(FLASH_BASE + 0x100, 2);
    EXPECT_EQ(status1 & 0x80, 0u) << "data polling shows the complement of bit 7";
    EXPECT_NE(status1 & 0x40, status2 & 0x40) << "bit 6 toggles while busy";
    program(0x200, 0x0000);  // ignored: the part is busy
    EXPECT_GT(wait_idle(s, FLASH_BASE + 0x100, 2), 0);
    // Both addresses are read only after the part is idle, since a busy part would answer status.
    // 0x200 is still erased, so the second program was dropped and not queued.
    EXPECT_EQ(s.read(FLASH_BASE + 0x100, 2), 0x12F0u);
    EXPECT_EQ(s.read(FLASH_BASE + 0x200, 2), 0xFFFFu);

    // A 1 into a 0 bit: bits are only cleared, and the part reports the failure until reset.
    program(0x100, 0x00FF);
    wait_idle(s, FLASH_BASE + 0x100, 2);
    EXPECT_EQ(s.read(FLASH_BASE + 0x100, 2) & 0x20, 0x20u);
    s.write(FLASH_BASE, 0xF0, 2);
    // 0x12F0 & 0x00FF = 0x00F0: the upper byte was cleared, while bits 0 to 3 stayed 0 although 1
    // was asked for. The 0xF0 before this read is what ends the failure status.
    EXPECT_EQ(s.read(FLASH_BASE + 0x100, 2), 0x00F0u);

    // Sector erase: the block holding the address only.
    program(0x2000, 0x1234);
    wait_idle(s, FLASH_BASE + 0x2000, 2);
    // Unlock pair, 0x80 as setup, then a second unlock pair; 0x55 goes to 0x5554 and the others to
    // 0xAAAA. The sixth cycle, 0x30, is written inside the block to erase and so selects it.
    for (std::uint32_t c : {0xAAu, 0x55u, 0x80u, 0xAAu, 0x55u}) {
        s.write(FLASH_BASE + (c == 0x55 ? 0x5554 : 0xAAAA), c, 2);
    }
    s.write(FLASH_BASE + 0x10, 0x30, 2);
    EXPECT_EQ(s.read(FLASH_BASE + 0x10, 2) & 0x80, 0u);
    wait_idle(s, FLASH_BASE + 0x10, 2);
    EXPECT_EQ(s.read(FLASH_BASE + 0x100, 2), 0xFFFFu);
    // 0x2000 is the first word of block 1, directly behind the erased block 0, so an erase that
    // ran too far would show here.
    EXPECT_EQ(s.read(FLASH_BASE + 0x2000, 2), 0x1234u);
}

TEST_F(RuncorrelFlash, CfiSet2BufferProgramsWithinItsBufferAndSector)
{
    RUNCORREL_CFI c = small_cfi(16, 2);
    c.write_buffer_bytes = 32;
    // small_cfi made its table before the buffer size was set, so the table is built again to
    // include it.
    c.query = runcorrel_test_cfi_table(c);
    RUNCORREL_TARGET_BUILDER().cfi("nor", FLASH_BASE, c).install();
    TEST_SESSION s;
    // After the unlock pair come 0x25, the word count less one (2 for three words), the data at
    // rising addresses, and 0x29 to start programming. The wait's result is not checked here; the
    // callers judge by what they read afterwards.
    const auto buffer_program = [&s](std::uint32_t offset, const std::vector<std::uint32_t>& words) {
        s.write(FLASH_BASE + 0xAAAA, 0xAA, 2);
        s.write(FLASH_BASE + 0x5554, 0x55, 2);
        s.write(FLASH_BASE + offset, 0x25, 2);
        s.write(FLASH_BASE + offset, static_cast<std::uint32_t>(words.size() - 1), 2);
        for (std::size_t i = 0; i < words.size(); ++i)
            s.write(FLASH_BASE + offset + 2 * static_cast<std::uint32_t>(i), words[i], 2);
        s.write(FLASH_BASE + offset, 0x29, 2);
        wait_idle(s, FLASH_BASE + offset, 2);
    };
    buffer_program(0x40, {0x1111, 0x2222, 0x3333});
    EXPECT_EQ(s.read(FLASH_BASE + 0x40, 4), 0x22221111u);
    EXPECT_EQ(s.read(FLASH_BASE + 0x44, 2), 0x3333u);
    // Data that leaves the 32-byte buffer page aborts: nothing is written, and it fails.
    buffer_program(0x5C, {0x4444, 0x5555, 0x6666});
    // The buffer page is 0x40 to 0x5F. The words go to 0x5C, 0x5E and 0x60, so the third falls
    // outside, and the first two must stay unwritten as well.
    EXPECT_EQ(s.read(FLASH_BASE + 0x5C, 2) & 0x20, 0x20u);
    s.write(FLASH_BASE, 0xF0, 2);
    EXPECT_EQ(s.read(FLASH_BASE + 0x5C, 4), 0xFFFFFFFFu);
}

TEST_F(RuncorrelFlash, CfiSet1LockBitsStatusAndIdentifier)
{
    RUNCORREL_CFI c = small_cfi(8, 1);
    c.locked_blocks = {1};
    RUNCORREL_TARGET_BUILDER().cfi("nor", FLASH_BASE, c).install();
    TEST_SESSION s;
    s.write(FLASH_BASE, 0x90, 1);
    EXPECT_EQ(s.read(FLASH_BASE + 0, 1), 0x01u);
    EXPECT_EQ(s.read(FLASH_BASE + 2, 1), 0x7Eu);
    // Identifier mode answers per block: the lock state is at offset 4 from the block's start, so
    // 0x2000 asks about block 1 and 0x4000 about block 2.
    EXPECT_EQ(s.read(FLASH_BASE + 0x2000 + 4, 1), 1u) << "lock bit of block 1";
    EXPECT_EQ(s.read(FLASH_BASE + 0x4000 + 4, 1), 0u);

    // Program into the locked block: refused with the lock and program error bits.
    s.write(FLASH_BASE + 0x2010, 0x40, 1);
    s.write(FLASH_BASE + 0x2010, 0x5A, 1);
    // 0x80 is ready, 0x10 the program error and 0x02 the lock error. The error bits stay until
    // 0x50 clears them, so without that write they would spoil the later status checks.
    EXPECT_EQ(s.read(FLASH_BASE + 0x2010, 1), 0x80u | 0x12u);
    s.write(FLASH_BASE, 0x50, 1);
    EXPECT_EQ(s.read(FLASH_BASE, 1), 0x80u);
    s.write(FLASH_BASE + 0x2000, 0x60, 1);
    s.write(FLASH_BASE + 0x2000, 0xD0, 1);
    // Takes the offset within the flash, not the bus address.
    EXPECT_FALSE(runcorrel_test_block_locked("nor", 0x2000));
    s.write(FLASH_BASE + 0x2010, 0x40, 1);
    s.write(FLASH_BASE + 0x2010, 0x5A, 1);
    EXPECT_EQ(s.read(FLASH_BASE + 0x2010, 1) & 0x80, 0u) << "busy";
    // wait_idle does not fit command set 1: its status has no toggling bit, so two equal reads
    // would end the wait while the part is still busy. Time is let pass instead, and bit 7 is
    // checked afterwards.
    s->jtag_wait(10000);
    EXPECT_EQ(s.read(FLASH_BASE + 0x2010, 1), 0x80u);
    // The part keeps answering status after a program or erase; 0xFF brings the contents back.
    s.write(FLASH_BASE, 0xFF, 1);
    EXPECT_EQ(s.read(FLASH_BASE + 0x2010, 1), 0x5Au);

    // An erase without its confirmation is a sequence error.
    s.write(FLASH_BASE + 0x2000, 0x20, 1);
    s.write(FLASH_BASE + 0x2000, 0xFF, 1);
    // The 0xFF in place of 0xD0 is taken as a wrong confirmation, not as a return to reading.
    // Program and erase error together, 0x10 | 0x20, report the sequence error.
    EXPECT_EQ(s.read(FLASH_BASE + 0x2000, 1), 0x80u | 0x30u);
    s.write(FLASH_BASE, 0x50, 1);
    s.write(FLASH_BASE + 0x2000, 0x20, 1);
    s.write(FLASH_BASE + 0x2000, 0xD0, 1);
    s->jtag_wait(10000);
    s.write(FLASH_BASE, 0xFF, 1);
    EXPECT_EQ(s.read(FLASH_BASE + 0x2010, 1), 0xFFu);
}

TEST_F(RuncorrelFlash, PairedX16PartsTakeTheirOwnHalves)
{
    RUNCORREL_CFI c = small_cfi(16, 1);
    c.paired_x16 = true;
    RUNCORREL_TARGET_BUILDER().cfi("nor", FLASH_BASE, c).install();
    TEST_SESSION s;
    // Each 16-bit half carries the command for its own part, and word numbers are scaled by 4:
    // word 0x55 is at 0x154, and word 0x10 at 0x40.
    s.write(FLASH_BASE + 0x154, 0x00980098);
    EXPECT_EQ(s.read(FLASH_BASE + 0x40), ('Q' << 16) | 'Q');
    s.write(FLASH_BASE, 0x00FF00FF);
    s.write(FLASH_BASE + 8, 0x00400040);
    // The first part gets 0x5678 from the low half and the second 0x1234 from the high half, both
    // at their word 2.
    s.write(FLASH_BASE + 8, 0x12345678);
    s->jtag_wait(10000);
    s.write(FLASH_BASE, 0x00FF00FF);
    EXPECT_EQ(s.read(FLASH_BASE + 8), 0x12345678u);
    // A command in the low half reaches the first part only.
    s.write(FLASH_BASE, 0x90, 2);
    // The low half is the first part's identifier word; the high half is the second part still
    // showing its contents, erased at offset 0.
    EXPECT_EQ(s.read(FLASH_BASE), 0xFFFF0001u);
    EXPECT_EQ(runcorrel_test_contents("nor").size(), 2u * 0x20000);
}

// One select cycle of the older controller at `r`: the bytes out, then `in` bytes back.
std::vector<std::uint8_t> spi(TEST_SESSION& s, std::uint32_t r, const std::vector<std::uint8_t>& out, unsigned in)
{
    s.write(r + 20, 1);
    // 0x400 holds the select active until the control register is cleared at the end, so all bytes
    // belong to one command. Clearing it ends the command.
    s.write(r + 12, 0x400);
    for (std::uint8_t b : out) {
        s.write(r + 4, b);
        // Every byte sent brings one back. Reading and dropping those that arrive during the
        // command keeps the later replies in step with the zeros sent to fetch them.
        s.read(r);
    }
    std::vector<std::uint8_t> got;
    for (unsigned i = 0; i < in; ++i) {
        s.write(r + 4, 0);
        got.push_back(static_cast<std::uint8_t>(s.read(r)));
    }
    s.write(r + 12, 0);
    return got;
}

TEST_F(RuncorrelFlash, OlderSpiControllerRegistersAndSerialCommands)
{
    constexpr std::uint32_t R = 0x2000;
    RUNCORREL_SERIAL_FLASH f;
    f.sector_count = 4;
    f.timing.program_us = 2000;
    RUNCORREL_TARGET_BUILDER().spi("spi", R, 8, f).install();
    TEST_SESSION s;
    EXPECT_EQ(s.read(R + 4), 0u);
    EXPECT_EQ(s.read(R + 16), 0u);
    s.write(R + 20, 0xFFFFFFFF);
    EXPECT_EQ(s.read(R + 20), 0xFFu) << "eight working select bits";
    s.write(R + 12, 0xFFFFFFFF);
    EXPECT_EQ(s.read(R + 12), 0x5D8u);
    // The value just written includes the 0x400 that holds the select, so it must be cleared
    // before the commands start.
    s.write(R + 12, 0);

    EXPECT_EQ(spi(s, R, {0x9F}, 3), (std::vector<std::uint8_t>{0x20, 0x20, 0x15}));
    EXPECT_EQ(spi(s, R, {0xAB, 0, 0, 0}, 1), std::vector<std::uint8_t>{0x14});
    // Without the select held each byte is a command of its own.
    s.write(R + 4, 0x9F);
    s.read(R);
    s.write(R + 4, 0);
    EXPECT_EQ(s.read(R), 0xFFu);

    // Page program at 0x0000F0 with the bytes 0 to 31. Sixteen fit before 0x100; byte 16 then
    // lands at 0x00 and byte 31 at 0x0F.
    std::vector<std::uint8_t> page = {0x02, 0x00, 0x00, 0xF0};
    for (int i = 0; i < 32; ++i)
        page.push_back(static_cast<std::uint8_t>(i));
    spi(s, R, page, 0);  // no write enable: ignored
    EXPECT_EQ(runcorrel_test_contents("spi")[0xF0], 0xFF);
    spi(s, R, {0x06}, 0);
    EXPECT_EQ(spi(s, R, {0x05}, 1)[0], 0x02);
    spi(s, R, page, 0);
    EXPECT_EQ(spi(s, R, {0x05}, 1)[0] & 1, 1) << "write in progress";
    spi(s, R, {0x06}, 0);  // ignored while busy
    while (spi(s, R, {0x05}, 1)[0] & 1) {
    }
    // 0 rather than 0x02: finishing the program cleared the write enable, and the 0x06 sent
    // meanwhile did not set it again. The erase below therefore needs its own.
    EXPECT_EQ(spi(s, R, {0x05}, 1)[0], 0);
    const std::vector<std::uint8_t> contents = runcorrel_test_contents("spi");
    EXPECT_EQ(contents[0xF0], 0);
    EXPECT_EQ(contents[0xFF], 15);
    EXPECT_EQ(contents[0x00], 16) << "the page wraps";
    EXPECT_EQ(contents[0x0F], 31);
    EXPECT_EQ(contents[0x100], 0xFF);
    // Unlike a program, a read runs on across the page end: 0xFE and 0xFF give 14 and 15, and
    // 0x100 is still erased.
    EXPECT_EQ(spi(s, R, {0x03, 0x00, 0x00, 0xFE}, 3), (std::vector<std::uint8_t>{14, 15, 0xFF}));

    spi(s, R, {0x06}, 0);
    // Any address inside the sector selects it: 0x10 is given, and 0xF0 is erased too.
    spi(s, R, {0xD8, 0x00, 0x00, 0x10}, 0);
    while (spi(s, R, {0x05}, 1)[0] & 1) {
    }
    EXPECT_EQ(runcorrel_test_contents("spi")[0xF0], 0xFF);
}

// A flash built after others were used and ended is erased and of its own size, whichever
// array it is built on.
TEST_F(RuncorrelFlash, NewFlashesAreErasedAndSizedAfterEarlierOnes)
{
    const struct
    {
        const char* name;
        unsigned sectors;
    } rows[] = {{"first", 4}, {"smaller", 1}, {"larger", 8}, {"same", 8}};
    // The order matters: the sizes shrink, grow and then repeat, so an array left from an earlier
    // row would be too long, too short or exactly fitting.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RUNCORREL_SERIAL_FLASH f;
        f.sector_count = row.sectors;
        RUNCORREL_TARGET_BUILDER().spi("spi", 0x2000, 8, f).install();
        const std::vector<std::uint8_t> before = runcorrel_test_contents("spi");
        EXPECT_EQ(before.size(), row.sectors * std::size_t(f.sector_bytes));
        EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](std::uint8_t b) { return b == 0xFF; }));
        // Leaves the flash all zeros, so leftover contents would fail the erased check of the next
        // row.
        runcorrel_test_fill("spi", 0, std::vector<std::uint8_t>(before.size(), 0x00));
        runcorrel_test_reset();
    }
}

TEST_F(RuncorrelFlash, SerialFlashReachesPast16MBOnlyWithFourByteAddresses)
{
    constexpr std::uint32_t R = 0x2000;
    RUNCORREL_SERIAL_FLASH f;
    f.identifier = 0x20BA19;
    f.sector_count = 512;
    RUNCORREL_TARGET_BUILDER().spi("spi", R, 1, f).install();
    TEST_SESSION s;
    const auto program = [&](const std::vector<std::uint8_t>& command) {
        spi(s, R, {0x06}, 0);
        spi(s, R, command, 0);
        while (spi(s, R, {0x05}, 1)[0] & 1) {
        }
    };
    program({0x02, 0x01, 0x00, 0x00, 0x11});  // 3 bytes: 0x010000
    spi(s, R, {0xB7}, 0);
    EXPECT_TRUE(runcorrel_test_four_byte_mode("spi"));
    program({0x02, 0x01, 0x00, 0x00, 0x10, 0x22});  // 4 bytes: 0x01000010
    spi(s, R, {0xE9}, 0);
    const std::vector<std::uint8_t> contents = runcorrel_test_contents("spi");
    // Had the four-byte command been read with a three-byte address, 0x10 and 0x22 would have been
    // programmed from 0x010000 and changed this 0x11. Had the top address byte been dropped, 0x22
    // would be at 0x000010.
    EXPECT_EQ(contents[0x010000], 0x11);
    EXPECT_EQ(contents[0x01000010], 0x22);
    EXPECT_EQ(contents[0x000010], 0xFF);
}

TEST_F(RuncorrelFlash, NewerControllerProgramsItsWindowOnlyAfterWriteEnable)
{
    constexpr std::uint32_t CSR = 0x3000, WINDOW = 0x04000000;
    RUNCORREL_SERIAL_FLASH f;
    f.identifier = 0x20BA18;
    f.signature = 0x17;
    f.sector_count = 4;
    RUNCORREL_TARGET_BUILDER().zpdq("zpdq", CSR, WINDOW, f).install();
    TEST_SESSION s;
    const std::uint32_t reserved[7] = {0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00, 0xFF0000F8, 0xFFFFFFFC, 0xFFFFFFFC, 0xFFFFFFF8};
    for (unsigned i = 0; i < 7; ++i) {
        // Register 3 takes operations, as the writes below show, so it gets 0 instead of all ones.
        // The masks name the bits that must read 0 whatever was written.
        s.write(CSR + 4 * i, i == 3 ? 0 : 0xFFFFFFFF);
        EXPECT_EQ(s.read(CSR + 4 * i) & reserved[i], 0u) << i;
    }
    // The low byte of the identifier 0x20BA18; like the signature in the next check, it is
    // unchanged by the all ones written in the loop.
    EXPECT_EQ(s.read(CSR + 8), 0x18u);
    EXPECT_EQ(s.read(CSR + 4), 0x17u);
    s.write(WINDOW + 0x10000, 0x12345678);
    EXPECT_EQ(s.read(WINDOW + 0x10000), 0xFFFFFFFFu);
    s.write(CSR + 12, 4);
    EXPECT_EQ(s.read(CSR) & 2, 2u);
    s.write(WINDOW + 0x10000, 0x12345678);
    while (s.read(CSR) & 1) {
    }
    EXPECT_EQ(s.read(WINDOW + 0x10000), 0x12345678u);
    s.write(CSR + 12, (1 << 8) | 2);  // no write enable: ignored
    EXPECT_EQ(s.read(CSR) & 1, 0u);
    s.write(CSR + 12, 4);
    // Bits 8 and up give the sector and 2 asks for its erase: sector 1 starts at 0x10000, where
    // the word was programmed. The earlier program used up its write enable, hence the new 4
    // before this.
    s.write(CSR + 12, (1 << 8) | 2);
    EXPECT_EQ(s.read(CSR) & 1, 1u);
    while (s.read(CSR) & 1) {
    }
    EXPECT_EQ(s.read(WINDOW + 0x10000), 0xFFFFFFFFu);
}

TEST_F(RuncorrelFlash, OnchipSectorsProtectionAndPageErase)
{
    constexpr std::uint32_t CSR = 0x3000, WINDOW = 0x00200000;
    RUNCORREL_ONCHIP f;
    // Sectors lie one after another in the window: UFM1 at 0, UFM0 at 0x4000, CFM2 at 0x8000 and
    // CFM0 at 0x10000, as the empty entry 3 takes no space.
    f.sector_bytes[0] = 0x4000;  // UFM1
    f.sector_bytes[1] = 0x4000;  // UFM0
    f.sector_bytes[2] = 0x8000;  // CFM2
    f.sector_bytes[3] = 0;
    f.sector_bytes[4] = 0x8000;  // CFM0
    f.page_bytes = 0x800;
    f.read_only = 1u << 4;       // CFM0
    RUNCORREL_TARGET_BUILDER().onchip("ufm", CSR, WINDOW, f).install();
    TEST_SESSION s;
    // The read-only mask shows from bit 5 of the status: 1 << 4 for CFM0 becomes 0x200.
    EXPECT_EQ(s.read(CSR), 0xFFFFFC00u | (0x10u << 5));
    s.write(CSR, 0);
    EXPECT_EQ(s.read(CSR), 0xFFFFFC00u | (0x10u << 5)) << "status is read-only";
    EXPECT_EQ(s.read(CSR + 4), 0xFFFFFFFFu);

    // Waits for the two busy bits to clear and returns a fresh status, where 8 reports a
    // successful write and 0x10 a successful erase.
    const auto wait = [&s] {
        while (s.read(CSR) & 3) {
        }
        return s.read(CSR);
    };
    s.write(WINDOW + 0x4000, 0x11223344);  // UFM0 protected
    EXPECT_EQ(wait() & 8, 0u);
    EXPECT_EQ(s.read(WINDOW + 0x4000), 0xFFFFFFFFu);
    // Bits 23 to 27 protect the sectors in order, so bit 24 is UFM0. The ones left in the low 23
    // bits name no page or sector, so this write starts no erase.
    s.write(CSR + 4, 0x0FFFFFFF & ~(1u << 24));  // unprotect UFM0
    s.write(WINDOW + 0x4000, 0x11223344);
    s.write(WINDOW + 0x4800, 0x55667788);
    EXPECT_EQ(wait() & 8, 8u);
    EXPECT_EQ(s.read(WINDOW + 0x4000), 0x11223344u);
    // Page erase by word address: only the page at 0x4800.
    s.write(CSR + 4, (0x4800 / 4) | (0x0FF00000 & ~(1u << 24)));
    EXPECT_EQ(wait() & 0x10, 0x10u);
    EXPECT_EQ(s.read(WINDOW + 0x4800), 0xFFFFFFFFu);
    EXPECT_EQ(s.read(WINDOW + 0x4000), 0x11223344u);
    // CFM0 is read-only: unprotected, it still refuses.
    s.write(CSR + 4, 0x007FFFFF);
    s.write(WINDOW + 0x10000, 0);
    EXPECT_EQ(wait() & 8, 0u);
    // Bits 23 to 27 are 0, so CFM0 is not protected here, and the refusal comes from its read-only
    // bit alone.
    s.write(CSR + 4, (0x10000 / 4) | 0x00700000);
    EXPECT_EQ(wait() & 0x10, 0u);
}

}  // namespace

// A read of many words answers what reading each byte alone answers, for every device whose
// contents read back plainly, from a start and to an end off the bus word; the flash's contents
// are the same bytes.
TEST_F(RuncorrelFlash, LongReadsAnswerWhatShortReadsAnswer)
{
    constexpr std::uint32_t CSR = 0x3000, WINDOW = 0x00200000;
    struct ROW
    {
        const char* trace;
        // Adds the device to a builder when its row runs, so each row gets a target of its own.
        // Every row calls it "dev", which lets one loop body fill and check them all.
        std::function<void(RUNCORREL_TARGET_BUILDER&)> device;
        std::uint32_t base;
        std::uint32_t bytes;
    };
    const auto cfi = [](int bits, int set, bool paired) {
        RUNCORREL_CFI c = small_cfi(bits, set);
        // Two blocks of 0x1000 give 0x2000 bytes for each part, so the paired row covers 0x4000.
        c.blocks = {{2, 0x1000}};
        c.paired_x16 = paired;
        return c;
    };
    RUNCORREL_SERIAL_FLASH serial;
    serial.sector_count = 1;
    RUNCORREL_ONCHIP onchip;
    for (std::uint32_t& bytes : onchip.sector_bytes)
        bytes = 0;
    onchip.sector_bytes[0] = 0x1000;
    onchip.sector_bytes[1] = 0x1000;
    onchip.page_bytes = 0x800;
    const ROW rows[] = {
        {"ram", [](RUNCORREL_TARGET_BUILDER& b) { b.ram("dev", FLASH_BASE, 0x2000); }, FLASH_BASE, 0x2000},
        {"cfi x8 set 2", [&](RUNCORREL_TARGET_BUILDER& b) { b.cfi("dev", FLASH_BASE, cfi(8, 2, false)); }, FLASH_BASE, 0x2000},
        {"cfi x16 set 1", [&](RUNCORREL_TARGET_BUILDER& b) { b.cfi("dev", FLASH_BASE, cfi(16, 1, false)); }, FLASH_BASE, 0x2000},
        {"cfi x32 set 2", [&](RUNCORREL_TARGET_BUILDER& b) { b.cfi("dev", FLASH_BASE, cfi(32, 2, false)); }, FLASH_BASE, 0x2000},
        {"cfi paired x16", [&](RUNCORREL_TARGET_BUILDER& b) { b.cfi("dev", FLASH_BASE, cfi(16, 1, true)); }, FLASH_BASE, 0x4000},
        {"serial window", [&](RUNCORREL_TARGET_BUILDER& b) { b.zpdq("dev", CSR, WINDOW, serial); }, WINDOW, 0x10000},
        {"on-chip window", [&](RUNCORREL_TARGET_BUILDER& b) { b.onchip("dev", CSR, WINDOW, onchip); }, WINDOW, 0x2000},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.trace);
        RUNCORREL_TARGET_BUILDER builder;
        row.device(builder);
        builder.install();
        TEST_SESSION s;
        std::vector<std::uint8_t> pattern(row.bytes);
        // i * 7 alone repeats every 256 bytes and would hide a read that is off by such a step; i
        // / 256 shifts each page, so offset 0 holds 0 and offset 256 holds 1.
        for (std::size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
        runcorrel_test_fill("dev", 0, pattern);
        ASSERT_EQ(runcorrel_test_contents("dev"), pattern);
        // For 0x2000 bytes this covers offsets 1 to 0x1FFD, so both the first and the last bus
        // word are read only in part.
        const std::vector<std::uint8_t> whole = s.bytes(row.base + 1, row.bytes - 3);
        EXPECT_TRUE(std::equal(whole.begin(), whole.end(), pattern.begin() + 1));
        for (std::uint32_t at : {0u, 1u, 2u, 3u, 0x7FEu, row.bytes - 1})
            EXPECT_EQ(s.read(row.base + at, 1), pattern[at]) << at;
    }
}

// Reads that answer status change what the next read answers, in a long read as in short ones;
// a failing address and a device stuck at all ones end or spoil a long read where short reads
// would.
TEST_F(RuncorrelFlash, LongReadsKeepStatusFaultsAndTheirOrder)
{
    RUNCORREL_TARGET_BUILDER().cfi("nor", FLASH_BASE, small_cfi(16, 2)).install();
    TEST_SESSION s;
    for (std::uint32_t c : {0xAAu, 0x55u, 0x80u, 0xAAu, 0x55u})
        s.write(FLASH_BASE + (c == 0x55 ? 0x5554 : 0xAAAA), c, 2);
    s.write(FLASH_BASE, 0x30, 2);  // sector erase: busy, bit 6 toggles on every read
    const std::vector<std::uint8_t> status = s.bytes(FLASH_BASE, 16);
    // Each 16-bit word is one read of the part, so bit 6 must differ between neighbouring low
    // bytes. A word read twice or answered from a copy would break the alternation.
    for (std::size_t i = 0; i + 2 < status.size(); i += 2)
        EXPECT_NE(status[i] & 0x40, status[i + 2] & 0x40) << i;

    RUNCORREL_CFI query = small_cfi(16, 1);
    RUNCORREL_TARGET_BUILDER().cfi("nor", FLASH_BASE, query).failing_address(FLASH_BASE + 0x106).install();
    TEST_SESSION q;
    q.write(FLASH_BASE + 0xAA, 0x98, 2);
    const std::vector<std::uint8_t> table = q.bytes(FLASH_BASE + 0x20, 8);
    // Query words 0x10 to 0x13 in byte order: each character is followed by the zero upper half of
    // its word.
    EXPECT_EQ(std::vector<std::uint8_t>(table.begin(), table.end()),
              std::vector<std::uint8_t>({'Q', 0, 'R', 0, 'Y', 0, query.query[0x13], 0}));
    q.write(FLASH_BASE, 0xFF, 2);
    std::vector<std::uint8_t> bytes(0x200, 0);
    std::uint32_t done = 0;
    // Calls the session directly because TEST_SESSION::bytes expects success. The count stops at
    // the failing address: offsets 0 to 0x105 were delivered, and the buffer started as zeros, so
    // the 0xFF at 0x105 was really read.
    EXPECT_NE(q->read_memory(FLASH_BASE, bytes.data(), 0x200, done, 0), 0);
    EXPECT_EQ(done, 0x106u);
    EXPECT_EQ(bytes[0x105], 0xFF);

    RUNCORREL_TARGET_BUILDER().ram("ram", 0, 0x100).stuck_high("ram").install();
    TEST_SESSION r;
    // The contents differ from 0xFF, so the all ones read back come from the stuck device and not
    // from its memory.
    runcorrel_test_fill("ram", 0, std::vector<std::uint8_t>(0x100, 0x5A));
    EXPECT_EQ(r.bytes(0, 0x100), std::vector<std::uint8_t>(0x100, 0xFF));
}
