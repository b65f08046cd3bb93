// Sessions, the address space, the clock, and the monitors run over the link.
#include "runcorrel_test_session.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Checks KIVO2DEBUG and KIVO2OCI against a simulated target that each test describes with
// RUNCORREL_TARGET_BUILDER and installs before it opens a session. The target is global state
// behind the runcorrel_test_ functions: through them a test sets faults, latency or scripted
// answers and reads back contents, counters and the clock. The monitor tests share one path:
// select_custom_monitor loads the code, input goes into debug memory with write_ocimem, a command
// of two or three words starts the run, and check_pending delivers the queued reads. TearDown
// resets the target, so nothing carries over into the next test.
constexpr std::uint32_t RAM = 0x10000, FLASH = 0x01000000;

class RuncorrelLink : public ::testing::Test
{
protected:
    void TearDown() override { runcorrel_test_reset(); }
};

TEST_F(RuncorrelLink, OpenAnswersForCableProcessorAndHolder)
{
    RUNCORREL_TARGET_BUILDER().link("USB-Kivo [2-1]", 2, 3).install();
    // One attempt to open a session. A null cable and -1 for a number match whatever is there: the
    // first row finds device 2, instance 3 without naming them.
    struct ROW
    {
        const char* cable;
        int device;
        int instance;
        std::vector<std::pair<int, int>> script;
        int result;
        int detail;
    };
    // Rows three to five each ask for one thing the target does not have, and the detail tells
    // which: 37 for the cable, 256 for the device, 258 for the instance. The last three fail only
    // through their script, whose pair is result and detail.
    const ROW rows[] = {
        {nullptr, -1, -1, {}, 0, 0},
        {"USB-Kivo [2-1]", 2, 3, {}, 0, 0},
        {"USB-Kivo [9-9]", -1, -1, {}, -10, 37},
        {nullptr, 1, -1, {}, -10, 256},
        {nullptr, -1, 7, {}, -10, 258},
        {nullptr, -1, -1, {{-10, 1}}, -10, 1},
        {nullptr, -1, -1, {{-6, 0}}, -6, 0},
        {nullptr, -1, -1, {{-3, 0}}, -3, 0},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(std::to_string(&row - rows));
        runcorrel_test_script_open(row.script);
        KIVO2DEBUG session(row.cable, row.device, row.instance);
        int detail = -1;
        EXPECT_EQ(session.open_internal("test", detail, false), row.result);
        EXPECT_EQ(detail, row.detail);
        if (row.result == 0) {
            const char* cable = nullptr;
            int device = 0, instance = 0;
            ASSERT_EQ(session.get_info(cable, device, instance), 0);
            EXPECT_STREQ(cable, "USB-Kivo [2-1]");
            EXPECT_EQ(device, 2);
            EXPECT_EQ(instance, 3);
            KIVO2DEBUG other(nullptr, -1, -1);
            EXPECT_EQ(other.open_internal("other", detail, false), -6) << "the processor is held";
        }
    }
    // Both sessions end with their pass of the loop, so this shows that destroying a session gives
    // the processor back.
    EXPECT_FALSE(runcorrel_test_processor_held());
}

TEST_F(RuncorrelLink, ResetLockRegistersAndRestart)
{
    RUNCORREL_TARGET_BUILDER().processor(false, 5, 0x00800020).install();
    runcorrel_test_fail_reset(1);
    runcorrel_test_fail_lock(1);
    KIVO2DEBUG s(nullptr, -1, -1);
    int detail = 0;
    ASSERT_EQ(s.open_internal("test", detail, false), 0);
    EXPECT_FALSE(s.lock());
    EXPECT_TRUE(s.lock());
    std::uint32_t value = 0;
    EXPECT_EQ(s.read_register(s.get_regid(32, 0), value, 32), -1) << "not halted";
    EXPECT_EQ(s.reset_and_enter_debug_mode(), -1);
    ASSERT_EQ(s.reset_and_enter_debug_mode(), 0);
    ASSERT_EQ(s.read_register(s.get_regid(32, 0), value, 32), 0);
    EXPECT_EQ(value, 0x00800020u);
    // The bare 32 is refused, although get_regid(32, 0) was accepted just above for the same
    // register.
    EXPECT_EQ(s.read_register(32, value, 32), -1) << "register numbers are not identifiers";
    EXPECT_EQ(s.write_register(s.get_regid(5, 0), 0xDEADBEEF, 16), -1);
    EXPECT_EQ(s.write_register(s.get_regid(5, 0), 0xDEADBEEF, 32), 0);
    EXPECT_EQ(s.get_regid(33, 0), -1);
    EXPECT_EQ(runcorrel_test_processor().registers[5], 0xDEADBEEFu);
    EXPECT_EQ(s.leave_debug_mode(), 0);
    // A copy taken after the processor was let go. The failed first reset is not counted, so
    // resets is 1 although the call was made twice.
    const RUNCORREL_PROCESSOR p = runcorrel_test_processor();
    EXPECT_FALSE(p.halted);
    EXPECT_EQ(p.starts, 1u);
    EXPECT_EQ(p.resets, 1u);
}

TEST_F(RuncorrelLink, AddressSpaceReportsTheBytesDoneAndReachesDevicesAsBusWords)
{
    RUNCORREL_CFI nor;
    nor.part_bits = 16;
    nor.blocks = {{2, 0x1000}};
    nor.query = runcorrel_test_cfi_table(nor);
    RUNCORREL_TARGET_BUILDER()
        .ram("ram", RAM, 0x100)
        .ram("top", 0xFFFFFF00u, 0x100)
        .cfi("nor", FLASH, nor)
        .sysid("sysid", 0x20000, 0xCAFE, 0x5F000000)
        .failing_address(RAM + 0x80)
        .install();
    TEST_SESSION s;
    struct ROW
    {
        std::uint32_t address;
        std::uint32_t length;
        int result;
        std::uint32_t done;
    };
    // The second row starts two bytes below the failing address 0x10080, so 0x1007E and 0x1007F
    // arrive and the count is 2. The third has 0x100 - 0xF0 = 0x10 bytes left in the RAM. The last
    // has 0x10 bytes left before the address space ends and must not wrap to address 0.
    const ROW rows[] = {
        {RAM, 0x80, 0, 0x80},
        {RAM + 0x7E, 4, -1, 2},          // the failing address
        {RAM + 0xF0, 0x20, -1, 0x10},    // past the end of the RAM
        {0x5000, 4, -1, 0},              // nothing mapped
        {0xFFFFFFF0u, 0x20, -1, 0x10},   // past 2^32
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(std::to_string(&row - rows));
        std::vector<std::uint8_t> buffer(row.length);
        // 99 is no row's count, so a call that leaves done untouched is noticed, even where 0 is
        // expected.
        std::uint32_t done = 99;
        EXPECT_EQ(s->read_memory(row.address, buffer.data(), row.length, done, 0), row.result);
        EXPECT_EQ(done, row.done);
        EXPECT_EQ(s->write_memory(row.address, buffer.data(), row.length, 0), row.result);
    }
    EXPECT_EQ(s.read(0x20000), 0xCAFEu);
    EXPECT_EQ(s.read(0x20004), 0x5F000000u);

    // A 32-bit access to a 16-bit flash reaches it as two bus words: the query command in the
    // upper half lands at word 0x55, and the read gives table words 0x10 and 0x11.
    s.write(FLASH + 0xA8, 0x00980000);
    // Byte offset 0x20 is word 0x10 of the 16-bit part. The lower word lands in the lower half, so
    // 0x0051 ('Q') comes from word 0x10 and 0x0052 ('R') from word 0x11.
    EXPECT_EQ(s.read(FLASH + 0x20), 0x00520051u);

    const std::uint64_t before = runcorrel_test_now();
    s.read(RAM, 4);
    const std::uint64_t one = runcorrel_test_now() - before;
    s.bytes(RAM, 64);
    EXPECT_GT(runcorrel_test_now() - before - one, one) << "a longer access takes longer";
    s->jtag_wait(5000);
    EXPECT_GE(runcorrel_test_now() - before, 5000u);
}

TEST_F(RuncorrelLink, StuckHighBusReadsAllOnes)
{
    RUNCORREL_SERIAL_FLASH f;
    RUNCORREL_TARGET_BUILDER().spi("spi", 0x2000, 1, f).stuck_high("spi").install();
    TEST_SESSION s;
    EXPECT_EQ(s.read(0x2004), 0xFFFFFFFFu);
    EXPECT_EQ(s.read(0x2010), 0xFFFFFFFFu);
}

// Patches used by the monitor records below.
std::uint32_t g_patch_value = 0;

// Puts g_patch_value at the given word index. The result packs the patched range, its first word
// in the low 12 bits and the number of words above them: position 97 gives 97 + 4096 = 4193, one
// word at 97.
unsigned patch_word(KIVO2OCI*, std::uint32_t* code, unsigned position)
{
    code[position] = g_patch_value;
    return position + (1u << 12);
}

// The data-width adaptation: offsets of the load and store words relative to register 20
// shifted by log2 width - 5.
unsigned patch_width(KIVO2OCI* session, std::uint32_t* code, unsigned)
{
    const int shift = session->get_log2_dwidth() - 5;
    unsigned first = 0, last = 0;
    bool any = false;
    for (unsigned i = 0; i < 93; ++i) {
        // The mask keeps the top five bits, which hold register 20, and the low six without bit 1,
        // so 0x35 and 0x37 both match and one test takes in loads and stores. With a shift of 0
        // every word is skipped and the function returns 0.
        if ((code[i] & 0xF800003Du) != 0xA0000035u || shift == 0)
            continue;
        // The offset is the 16-bit field from bit 6 up. A shift of -1 turns offset 8 into 4, and
        // -2 turns it into 2.
        const std::uint32_t offset = (code[i] >> 6) & 0xFFFF;
        const std::uint32_t moved = shift > 0 ? offset << shift : offset >> -shift;
        code[i] = (code[i] & ~(0xFFFFu << 6)) | ((moved & 0xFFFF) << 6);
        first = any ? first : i;
        last = i;
        any = true;
    }
    // The range runs from the first changed word to the last and takes in unchanged words between
    // them. Changes at 10 and 14 would give 10 + (5 << 12).
    return any ? first + ((last - first + 1) << 12) : 0;
}

// When the write fails, ASSERT_EQ leaves only this helper; the calling test is marked as failed
// but goes on.
void put_words(TEST_SESSION& s, const std::vector<std::uint32_t>& words, unsigned address)
{
    ASSERT_EQ(s->write_ocimem(words.data(), address, static_cast<unsigned>(words.size()), true), 0);
}

// A 16-bit flash of 8 * 0x2000 + 7 * 0x10000 = 0x80000 bytes. Block 2 therefore starts at 0x4000,
// and the mask 0x7FFFF patched in below is the size less one.
RUNCORREL_CFI nor_16(int set, std::uint32_t buffer)
{
    RUNCORREL_CFI c;
    c.part_bits = 16;
    c.command_set = set;
    c.write_buffer_bytes = buffer;
    c.blocks = {{8, 0x2000}, {7, 0x10000}};
    return c;
}

TEST_F(RuncorrelLink, CfiMonitorsProgramAndEraseOnlyWithTheirPatchedWords)
{
    struct ROW
    {
        const char* name;
        RUNCORREL_CFI flash;
        std::uint32_t role;
        unsigned words;
        unsigned patch_at;
        std::uint32_t patch_value;  // 0: not patched
        std::uint32_t first_word;   // of the program command
        std::uint32_t log2_buffer;
        bool works;
    };
    const std::uint32_t size_mask = 0x7FFFF;
    // In the working rows the patched word is the last one of the code, words - 1. The set 2
    // monitors need the size mask there, the set 1 monitor a number of wait loops. The fourth row
    // has the right value, but at 97 instead of 115.
    const ROW rows[] = {
        {"set 2 word", nor_16(2, 0), RUNCORREL_ROLE_CFI2_16_WORD, 98, 97, size_mask, FLASH, 0, true},
        {"set 2 word, unpatched", nor_16(2, 0), RUNCORREL_ROLE_CFI2_16_WORD, 98, 97, 0, FLASH, 0, false},
        {"set 2 buffer", nor_16(2, 32), RUNCORREL_ROLE_CFI2_16_BUFFER, 116, 115, size_mask, FLASH, 5, true},
        {"set 2 buffer, mask at the word program's place", nor_16(2, 32), RUNCORREL_ROLE_CFI2_16_BUFFER, 116, 97,
         size_mask, FLASH, 5, false},
        {"set 1", nor_16(1, 0), RUNCORREL_ROLE_CFI1_16, 84, 83, 1000, FLASH + 0x4000, 0, true},
        {"set 1, no wait loops", nor_16(1, 0), RUNCORREL_ROLE_CFI1_16, 84, 83, 0, FLASH + 0x4000, 0, false},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        // A copy, since the rows are constant. With block 2, at 0x4000, locked, programming
        // succeeds only if the set 1 monitor unlocks it.
        RUNCORREL_CFI flash = row.flash;
        if (flash.command_set == 1)
            flash.locked_blocks = {2};
        RUNCORREL_TARGET_BUILDER().cfi("nor", FLASH, flash).install();
        TEST_SESSION s;
        // patch_word is a plain function that gets no value passed in, so the global has to be set
        // before the monitor is selected.
        g_patch_value = row.patch_value;
        TEST_MONITOR monitor(row.role, row.words, 125, 252, &patch_word, row.patch_at);
        ASSERT_EQ(s->select_custom_monitor(&monitor.info), 0);
        EXPECT_EQ(runcorrel_test_debug_memory()[row.patch_at], row.patch_value);

        // Word i holds 0x01020304 * (i + 1), stored low byte first. The first byte programmed is
        // 0x04; the last word is 0x01020304 * 100 = 0x64C92D90, so byte 399 is 0x64.
        std::vector<std::uint32_t> data;
        for (std::uint32_t i = 0; i < 100; ++i)
            data.push_back(0x01020304u * (i + 1));
        put_words(s, data, 125);
        const std::uint32_t result =
            s.command({row.first_word, FLASH + 0x4010, 12 | (row.log2_buffer << 8) | (400u << 16)});
        const std::vector<std::uint8_t> contents = runcorrel_test_contents("nor");
        if (row.works) {
            EXPECT_EQ(result, 0u);
            EXPECT_EQ(contents[0x4010], 0x04);
            EXPECT_EQ(contents[0x4010 + 399], 0x64);
            EXPECT_FALSE(runcorrel_test_block_locked("nor", 0x4000)) << "the set-1 monitor unlocks";
        } else {
            // The top six bits mark a failure in the result. The monitor itself has run to its
            // end, so the status below is completed in the failing rows too.
            EXPECT_EQ(result & 0xFC000000u, 0xFC000000u);
            if (row.flash.command_set == 2) {
                EXPECT_EQ(contents[0x4010], 0xFF) << "no unlock cycle reached the flash";
            }
        }
        EXPECT_EQ(s->get_monitor_status(), KIVO2OCI::MONITOR_COMPLETED);
        if (row.works) {
            EXPECT_EQ(s.command({FLASH, FLASH + 0x4000, 8}), 0u);
            EXPECT_EQ(runcorrel_test_contents("nor")[0x4010], 0xFF);
        }
    }
}

TEST_F(RuncorrelLink, MonitorRetriesCountAndPersistentFailuresReportTheirOffset)
{
    RUNCORREL_ONCHIP chip;
    chip.read_only = 1u << 4;
    RUNCORREL_TARGET_BUILDER().onchip("ufm", 0x3000, 0x00200000, chip).install();
    // The write at offset 0x10, the fifth word, fails twice and then takes. The command therefore
    // ends with the retry count 2, and the word reads 5.
    runcorrel_test_fail_flash("ufm", 0x10, 2);
    TEST_SESSION s;
    TEST_MONITOR monitor(RUNCORREL_ROLE_ONCHIP, 90, 125, 252);
    ASSERT_EQ(s->select_custom_monitor(&monitor.info), 0);
    put_words(s, {1, 2, 3, 4, 5, 6, 7, 8}, 125);
    EXPECT_EQ(s.command({0x3000, 0x00200000, 12 | (32u << 16)}), 2u) << "two retries";
    EXPECT_EQ(s.read(0x00200010), 5u);
    EXPECT_EQ(s.read(0x3004), 0xFFFFFFFFu) << "protected again";
    // CFM0 (the last sector) is read-only.
    const std::uint32_t cfm0 = 65536 + 65536 + 131072 + 131072;
    // A write that keeps failing gives 0x04000000 with the offset in the flash, here 0x60000 + 16
    // = 0x60010. Programming names the mapped address, 0x00200000 included, while the erase below
    // names the bare offset.
    EXPECT_EQ(s.command({0x3000, 0x00200000 + cfm0 + 16, 12 | (8u << 16)}), 0x04000000u | (cfm0 + 16));
    EXPECT_EQ(s.command({0x3000, cfm0, 8}), 0x04000000u | cfm0);
    EXPECT_EQ(s.command({0x3000, 0x10000, 8}), 0u);
}

TEST_F(RuncorrelLink, ZpdqMonitorVerifiesEachWord)
{
    RUNCORREL_SERIAL_FLASH f;
    f.sector_count = 4;
    RUNCORREL_TARGET_BUILDER().zpdq("zpdq", 0x3000, 0x04000000, f).install();
    // So many failures that the monitor gives up there: the second command starts at 0x20000, and
    // its third word, at 0x20008, ends it with that offset in the result.
    runcorrel_test_fail_flash("zpdq", 0x20008, 100);
    TEST_SESSION s;
    TEST_MONITOR monitor(RUNCORREL_ROLE_ZPDQ, 64, 125, 252);
    ASSERT_EQ(s->select_custom_monitor(&monitor.info), 0);
    put_words(s, {0x11111111, 0x22222222, 0x33333333, 0x44444444}, 125);
    EXPECT_EQ(s.command({0x3000, 0x04000000, 12 | (16u << 16)}), 0u);
    EXPECT_EQ(s.read(0x0400000C), 0x44444444u);
    EXPECT_EQ(s.command({0x3000, 0x04020000, 12 | (16u << 16)}), 0x80000000u | 0x20008);
    EXPECT_EQ(s.command({0x3000, 0x00000, 8}), 0u);
    EXPECT_EQ(s.read(0x0400000C), 0xFFFFFFFFu);
}

// Reads the serial flash's identifier through an SPI monitor with its registers at 0x2000:
// 0x9F sent from the last word, three bytes back at the buffer start (word 125); `works`: the
// monitor answers, else it fails.
void read_serial_identifier(TEST_SESSION& s, std::uint8_t (&got)[3], bool works)
{
    const std::uint8_t id = 0x9F;
    ASSERT_EQ(s->write_ocimem(&id, 253, 1, true), 0);
    // Bits 22 and up say how many bytes go out, here 1, and bits 12 and up how many come back,
    // here 3.
    const std::uint32_t send[2] = {0x2000, (1u << 22) | (3u << 12)};
    ASSERT_EQ(s->send_command(send, 10000, 2), 0);
    // The read is only queued. got is filled when check_pending has waited for the command, so the
    // array must live until then.
    s->read_ocimem(new PENDING_OCIMEM_BYTE(s.session.get(), got, 125, 3));
    EXPECT_EQ(s->check_pending(true), works);
    if (!works) {
        EXPECT_EQ(s->get_monitor_status(), KIVO2OCI::MONITOR_FAILED);
    }
}

TEST_F(RuncorrelLink, SpiMonitorNeedsOffsetsForTheProcessorWidth)
{
    struct ROW
    {
        int log2_dwidth;
        bool patched;
        bool works;
    };
    // The offsets in the monitor's code suit a 32-bit processor, log2 width 5. The 16-bit row
    // without the patch must fail, which shows that the patch is what makes the next row work.
    for (const ROW row : {ROW{5, false, true}, ROW{4, false, false}, ROW{4, true, true}, ROW{3, true, true}}) {
        SCOPED_TRACE(std::to_string(row.log2_dwidth) + (row.patched ? " patched" : ""));
        RUNCORREL_SERIAL_FLASH f;
        f.sector_count = 4;
        f.timing.program_us = 3000;
        RUNCORREL_TARGET_BUILDER().processor(false, row.log2_dwidth, 0).spi("spi", 0x2000, 4, f).install();
        TEST_SESSION s;
        TEST_MONITOR monitor(RUNCORREL_ROLE_SPI, 93, 125, 253, row.patched ? &patch_width : nullptr);
        ASSERT_EQ(s->select_custom_monitor(&monitor.info), 0);
        std::uint8_t got[3] = {};
        ASSERT_NO_FATAL_FAILURE(read_serial_identifier(s, got, row.works));
        if (!row.works)
            continue;
        EXPECT_EQ(got[0], 0x20);
        EXPECT_EQ(got[2], 0x15);
        // Page program with write enable and wait: the monitor returns once the flash is idle.
        const std::uint8_t page[8] = {0x02, 0x00, 0x01, 0x00, 0xAB, 0xCD, 0, 0};
        // Eight bytes fill words 252 and 253. The first six are sent: 0x02, the address 0x000100
        // with its high byte first, and two data bytes. The last two only fill up the word.
        ASSERT_EQ(s->write_ocimem(page, 252, 8, true), 0);
        EXPECT_EQ(s.command({0x2000, (6u << 22) | 0x800 | 0x400}), 0u);
        const std::vector<std::uint8_t> contents = runcorrel_test_contents("spi");
        EXPECT_EQ(contents[0x100], 0xAB);
        EXPECT_EQ(contents[0x101], 0xCD);
        const std::uint8_t status = 0x05;
        ASSERT_EQ(s->write_ocimem(&status, 253, 1, true), 0);
        s.command({0x2000, (1u << 22) | (1u << 12)});
        EXPECT_EQ(runcorrel_test_debug_memory()[125] & 0xFF, 0u) << "not busy any more";
    }
}

// The SPI monitor's transfers answer as the controller's registers do, word by word: a failing
// register stops the monitor, lines stuck high answer 0xFF, a failing word beside the two
// registers it shifts through changes nothing.
TEST_F(RuncorrelLink, SpiMonitorTransfersMeetFaultsAsWordAccessesDo)
{
    // failing is a byte address: 0x2003 is the last byte of the receive register, which is enough
    // to fail a word access. id0 is not looked at where works is false.
    struct ROW
    {
        const char* name;
        std::uint32_t failing;  // 0: none
        bool stuck;
        bool works;
        std::uint8_t id0;
    };
    for (const ROW row : {ROW{"plain", 0, false, true, 0x20}, ROW{"stuck high", 0, true, true, 0xFF},
                          ROW{"receive register fails", 0x2003, false, false, 0},
                          ROW{"transmit register fails", 0x2004, false, false, 0},
                          ROW{"status register fails", 0x2008, false, true, 0x20}}) {
        SCOPED_TRACE(row.name);
        RUNCORREL_SERIAL_FLASH f;
        f.sector_count = 4;
        RUNCORREL_TARGET_BUILDER builder;
        builder.spi("spi", 0x2000, 4, f);
        if (row.failing != 0)
            builder.failing_address(row.failing);
        if (row.stuck)
            builder.stuck_high("spi");
        builder.install();
        TEST_SESSION s;
        TEST_MONITOR monitor(RUNCORREL_ROLE_SPI, 93, 125, 253);
        ASSERT_EQ(s->select_custom_monitor(&monitor.info), 0);
        std::uint8_t got[3] = {};
        ASSERT_NO_FATAL_FAILURE(read_serial_identifier(s, got, row.works));
        if (!row.works)
            continue;
        EXPECT_EQ(got[0], row.id0);
        EXPECT_EQ(got[2], row.stuck ? 0xFF : 0x15);
    }
}

// A read command's answers, bytes of the array from the address on, wrapping at its end.
TEST_F(RuncorrelLink, SpiMonitorReadsTheArrayAndWrapsAtItsEnd)
{
    RUNCORREL_SERIAL_FLASH f;
    f.sector_count = 2;
    RUNCORREL_TARGET_BUILDER().spi("spi", 0x2000, 4, f).install();
    const std::uint32_t size = static_cast<std::uint32_t>(runcorrel_test_contents("spi").size());
    std::vector<std::uint8_t> pattern(size);
    // i * 7 alone repeats every 256 bytes. Adding i >> 8 sets the pages apart, byte 0 being 0 and
    // byte 256 being 1, so a read from a neighbouring page is noticed.
    for (std::uint32_t i = 0; i < size; ++i)
        pattern[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    runcorrel_test_fill("spi", 0, pattern);
    TEST_SESSION s;
    TEST_MONITOR monitor(RUNCORREL_ROLE_SPI, 93, 125, 253);
    ASSERT_EQ(s->select_custom_monitor(&monitor.info), 0);
    // From size - 5 the twelve bytes are the array's last five and its first seven; from size - 1
    // they are one and eleven.
    for (const std::uint32_t from : {0x10u, size - 5, size - 1}) {
        SCOPED_TRACE(from);
        const std::uint8_t read[4] = {0x03, static_cast<std::uint8_t>(from >> 16), static_cast<std::uint8_t>(from >> 8),
                                      static_cast<std::uint8_t>(from)};
        ASSERT_EQ(s->write_ocimem(read, 253, 4, true), 0);
        EXPECT_EQ(s.command({0x2000, (4u << 22) | (12u << 12)}), 0u);
        std::uint8_t got[12] = {};
        s->read_ocimem(new PENDING_OCIMEM_BYTE(s.session.get(), got, 125, 12));
        ASSERT_TRUE(s->check_pending(true));
        for (std::uint32_t i = 0; i < 12; ++i)
            EXPECT_EQ(got[i], pattern[(from + i) % size]) << i;
    }
}

TEST_F(RuncorrelLink, ChecksumAndCompareOnTheTarget)
{
    RUNCORREL_TARGET_BUILDER().ram("ram", RAM, 0x1000).install();
    TEST_SESSION s;
    // Four words of ones sum to 4 * 0xFFFFFFFF = 0xFFFFFFFC in 32 bits and count as blank. The
    // second range holds 1 and 2, so its sum is 3 and its blank flag 0.
    runcorrel_test_fill("ram", 0, std::vector<std::uint8_t>(16, 0xFF));
    runcorrel_test_fill("ram", 16, {1, 0, 0, 0, 2, 0, 0, 0});
    TEST_MONITOR monitor(RUNCORREL_ROLE_CHECKSUM, 92, 100, 253);
    ASSERT_EQ(s->select_custom_monitor(&monitor.info), 0);
    put_words(s, {RAM, 16, RAM + 16, 8}, 100);
    std::uint32_t results[4] = {};
    const std::uint32_t send[2] = {RAM, (2u << 16) | 4};
    ASSERT_EQ(s->send_command(send, 500, 2), 0);
    s->read_ocimem(new PENDING_OCIMEM_DWORD(s.session.get(), results, 100, 4));
    ASSERT_TRUE(s->check_pending(true));
    EXPECT_EQ(results[0], 0xFFFFFFFCu);
    EXPECT_EQ(results[1], 1u) << "blank";
    EXPECT_EQ(results[2], 3u);
    EXPECT_EQ(results[3], 0u);

    // Operation 12 compares target memory with the words at the start of the buffer and leaves its
    // answer in word 100, 0 for equal. The second try expects 3 where the RAM holds 2.
    put_words(s, {1, 2}, 100);
    s.command({RAM + 16, (2u << 16) | 12}, 500);
    EXPECT_EQ(runcorrel_test_debug_memory()[100], 0u);
    put_words(s, {1, 3}, 100);
    s.command({RAM + 16, (2u << 16) | 12}, 500);
    EXPECT_EQ(runcorrel_test_debug_memory()[100], 1u);
    // 78 ranges do not fit the buffer: the monitor cannot run the command.
    EXPECT_EQ(s.command({RAM, (78u << 16) | 4}), 0xFFFFFFFFu);
    // The 78 ranges need 156 words, two more than words 100 to 253 hold; 77 would just have
    // fitted.
    EXPECT_EQ(s->get_monitor_status(), KIVO2OCI::MONITOR_FAILED);
}

TEST_F(RuncorrelLink, ScriptedAnswersReplaceTheBytesReadInOrder)
{
    RUNCORREL_TARGET_BUILDER().ram("ram", RAM, 0x1000).install();
    TEST_SESSION s;
    runcorrel_test_fill("ram", 0, {1, 2, 3, 4, 5, 6, 7, 8});
    // Read 1 as it is; read 2 gets two bytes from its second word; read 3 (debug memory) gets
    // one byte; read 4 asks for three bytes from its first word while the script has one left.
    runcorrel_test_script_answers({0x00, 0x12, 0xAA, 0xBB, 0x01, 0xCC, 0x03, 0xDD});
    // Each answer in the script starts with a control byte: the first word in its high four bits,
    // the number of bytes in its low four. 0x12 means two bytes from word 1, so bytes 4 and 5
    // become 0xAA and 0xBB. 0x00 changes nothing but uses up its read.
    EXPECT_EQ(s.bytes(RAM, 8), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(s.bytes(RAM, 8), (std::vector<std::uint8_t>{1, 2, 3, 4, 0xAA, 0xBB, 7, 8}));
    std::uint32_t word = 0;
    s->read_ocimem(new PENDING_OCIMEM_DWORD(s.session.get(), &word, 10, 1));
    ASSERT_TRUE(s->check_pending(true));
    EXPECT_EQ(word & 0xFF, 0xCCu);
    // 0x03 asks for three bytes, but only 0xDD is left, so the rest of the answer is the RAM's
    // own.
    EXPECT_EQ(s.bytes(RAM, 4), (std::vector<std::uint8_t>{0xDD, 2, 3, 4}));
    EXPECT_EQ(s.bytes(RAM, 4), (std::vector<std::uint8_t>{1, 2, 3, 4})) << "past the script";
    EXPECT_EQ(runcorrel_test_scripted_changes(), 3u);
    EXPECT_EQ(runcorrel_test_contents("ram")[4], 5) << "the device keeps its contents";
}

TEST_F(RuncorrelLink, LatencyHangsTimeoutsAndTheStopWord)
{
    RUNCORREL_TARGET_BUILDER().ram("ram", RAM, 0x100).install();
    TEST_SESSION s;
    runcorrel_test_set_command_latency(50000);
    TEST_MONITOR monitor(RUNCORREL_ROLE_CHECKSUM, 92, 100, 253);
    ASSERT_EQ(s->select_custom_monitor(&monitor.info), 0);
    put_words(s, {RAM, 4}, 100);
    std::uint32_t result = 0xFFFFFFFF;
    const std::uint32_t send[2] = {RAM, (1u << 16) | 4};
    ASSERT_EQ(s->send_command(send, 500, 2), 0);
    s->read_ocimem(new PENDING_OCIMEM_DWORD(s.session.get(), &result, 100, 1));
    // A command still running is no failure: check_pending(false) returns true and leaves the read
    // queued.
    EXPECT_TRUE(s->check_pending(false));
    EXPECT_EQ(result, 0xFFFFFFFFu) << "not finished yet";
    EXPECT_EQ(s->get_command_state(), KIVO2OCI::COMMAND_RUNNING);
    s->jtag_wait(60000);
    EXPECT_TRUE(s->check_pending(false));
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(s->get_command_state(), KIVO2OCI::COMMAND_NONE);

    // A hanging command times out when waited for, and stays so until the stop word.
    runcorrel_test_hang_command(1);
    result = 0x12345678;
    const std::uint64_t sent = runcorrel_test_now();
    ASSERT_EQ(s->send_command(send, 500, 2), 0);
    s->read_ocimem(new PENDING_OCIMEM_DWORD(s.session.get(), &result, 99, 1));
    EXPECT_FALSE(s->check_pending(true));
    EXPECT_EQ(s->get_command_state(), KIVO2OCI::COMMAND_TIMED_OUT);
    // The limit given to send_command is in milliseconds and the clock runs in microseconds, so
    // 500 becomes 500000.
    EXPECT_GE(runcorrel_test_now() - sent, 500000u);
    EXPECT_EQ(result, 0x12345678u);
    std::uint32_t dummy = 0;
    EXPECT_EQ(s->read_memory(RAM, &dummy, 4, dummy, 0), -1) << "the link is busy";
    // The timed-out state is cleared by hand before the stop word goes out. The hanging monitor
    // then ends as failed, and the link takes commands again.
    s->set_command_state(0);
    const std::uint32_t stop = 4;
    ASSERT_EQ(s->send_command(&stop, 500, 1), 0);
    s->jtag_wait(100000);
    EXPECT_TRUE(s->check_pending(true));
    EXPECT_EQ(s->get_command_state(), KIVO2OCI::COMMAND_NONE);
    EXPECT_EQ(s->get_monitor_status(), KIVO2OCI::MONITOR_FAILED);
    EXPECT_EQ(s.command({RAM, (1u << 16) | 4}), 0u) << "the link works again";
}

TEST_F(RuncorrelLink, FlashThatNeverFinishesHangsItsMonitor)
{
    RUNCORREL_CFI c = nor_16(2, 0);
    c.timing.never_finishes = true;
    RUNCORREL_TARGET_BUILDER().cfi("nor", FLASH, c).install();
    TEST_SESSION s;
    // Without the right mask no unlock cycle would reach the flash, so no operation would start
    // and none could hang.
    g_patch_value = 0x7FFFF;
    TEST_MONITOR monitor(RUNCORREL_ROLE_CFI2_16_WORD, 98, 125, 252, &patch_word, 97);
    ASSERT_EQ(s->select_custom_monitor(&monitor.info), 0);
    EXPECT_EQ(s.command({FLASH, FLASH, 8}, 20000), 0xFFFFFFFFu);
    EXPECT_EQ(s->get_command_state(), KIVO2OCI::COMMAND_TIMED_OUT);
    EXPECT_EQ(runcorrel_test_flash_operations(), 1u);
}

TEST_F(RuncorrelLink, CalibrationCountsLoopsUntilStopped)
{
    RUNCORREL_TIMINGS timings;
    timings.loops_per_second = 2500000;
    RUNCORREL_TARGET_BUILDER().timings(timings).ram("ram", RAM, 0x100).install();
    TEST_SESSION s;
    TEST_MONITOR monitor(RUNCORREL_ROLE_CALIBRATION, 43, 125, 252);
    ASSERT_EQ(s->select_custom_monitor(&monitor.info), 0);
    std::uint32_t count = 0;
    const std::uint32_t start[3] = {RAM, RAM, 12};
    ASSERT_EQ(s->send_command(start, 0, 3), 0);
    s->read_ocimem(new PENDING_OCIMEM_DWORD(s.session.get(), &count, 124, 1));
    s->jtag_wait(100000);
    const std::uint32_t stop = 4;
    ASSERT_EQ(s->send_command(&stop, 500, 1), 0);
    s->read_ocimem(new PENDING_OCIMEM_DWORD(s.session.get(), &count, 124, 1));
    ASSERT_TRUE(s->check_pending(true));
    // 0.1 s at 2500000 loops a second makes 250000, hence the factor 10. One percent allows counts
    // from 247500 to 252500.
    EXPECT_NEAR(count * 10.0, 2500000.0, 2500000.0 * 0.01);
}

TEST_F(RuncorrelLink, UnknownRoleFailsAndTheHookCountsFlashOperations)
{
    RUNCORREL_ONCHIP chip;
    RUNCORREL_TARGET_BUILDER().onchip("ufm", 0x3000, 0x00200000, chip).install();
    TEST_SESSION s;
    TEST_MONITOR bad(99, 10, 125, 252);
    ASSERT_EQ(s->select_custom_monitor(&bad.info), 0);
    EXPECT_EQ(s.command({0x3000, 0, 8}), 0xFFFFFFFFu);
    EXPECT_EQ(s->get_monitor_status(), KIVO2OCI::MONITOR_FAILED);

    int calls = 0;
    // The hook is tied to the third flash operation. 16 bytes make four word writes, and calls
    // still ends at 1.
    runcorrel_test_flash_hook(3, [&calls] { ++calls; });
    TEST_MONITOR monitor(RUNCORREL_ROLE_ONCHIP, 90, 125, 252);
    ASSERT_EQ(s->select_custom_monitor(&monitor.info), 0);
    EXPECT_EQ(s.command({0x3000, 0x00200000, 12 | (16u << 16)}), 0u);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(runcorrel_test_flash_operations(), 4u);
}

}  // namespace

TEST_F(RuncorrelLink, AccessLogOfANewTargetHoldsOnlyItsOwnAccesses)
{
    // The same session on two targets in turn, the first reset after its run: the second log
    // is the first one again, nothing of the first target's left in it.
    const auto run = [] {
        RUNCORREL_TARGET_BUILDER().ram("ram", RAM, 0x1000).install();
        {
            // The inner block closes the session before the log is copied, so whatever closing
            // does belongs to both runs alike. The copy has to come before the reset.
            TEST_SESSION s;
            s.write(RAM + 8, 0x12345678);
            EXPECT_EQ(s.bytes(RAM, 16)[8], 0x78);
        }
        std::vector<RUNCORREL_ACCESS> log = runcorrel_test_access_log();
        runcorrel_test_reset();
        return log;
    };
    const std::vector<RUNCORREL_ACCESS> first = run();
    ASSERT_FALSE(first.empty());
    const std::vector<RUNCORREL_ACCESS> second = run();
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(second[i].kind, first[i].kind);
        EXPECT_EQ(second[i].address, first[i].address);
        EXPECT_EQ(second[i].length, first[i].length);
        EXPECT_EQ(second[i].data, first[i].data);
        EXPECT_EQ(second[i].words, first[i].words);
        // Equal times mean that the clock, too, starts anew with each target.
        EXPECT_EQ(second[i].time_us, first[i].time_us);
    }
}

TEST_F(RuncorrelLink, AccessLogTakesNothingWhileLoggingIsOff)
{
    RUNCORREL_TARGET_BUILDER().ram("ram", RAM, 0x1000).install();
    TEST_SESSION s;
    runcorrel_test_log_accesses(false);
    s.write(RAM + 8, 0x12345678);
    EXPECT_EQ(s.bytes(RAM, 16)[8], 0x78) << "the accesses themselves go on";
    runcorrel_test_log_accesses(true);
    EXPECT_TRUE(runcorrel_test_access_log().empty());
    s.write(RAM + 12, 0x9ABCDEF0);
    const std::vector<RUNCORREL_ACCESS> log = runcorrel_test_access_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, RUNCORREL_WRITE);
    EXPECT_EQ(log[0].address, RAM + 12);
}
