// The CFI flash driver against the stand-in's CFI parts: probing on every bus, the tables and
// their bounds, override data, and programming through the monitors and by single accesses.
#include "flashprog_cfi.h"

#include "kivo2_override.h"
#include "kivo2_programmer_engine.h"
#include "kivo2_state.h"
#include "kivo2flash.h"
#include "memarea.h"
#include "msg_test.h"
#include "nandrel_test_target.h"
#include "runcorrel_test.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <string>

namespace
{
// Fills in the geometry first and makes the query table last, because the table helper is handed
// the flash as it stands at that moment. A field changed afterwards, as paired_part and with_query
// do, leaves the part's behaviour and its table describing different things. The top_boot argument
// goes to the table alone.
RUNCORREL_CFI part(int bits, int command_set, std::vector<std::pair<std::uint32_t, std::uint32_t>> blocks,
                   std::uint32_t write_buffer = 0, bool top_boot = false)
{
    RUNCORREL_CFI flash;
    flash.part_bits = bits;
    flash.command_set = command_set;
    flash.blocks = std::move(blocks);
    flash.write_buffer_bytes = write_buffer;
    flash.query = runcorrel_test_cfi_table(flash, top_boot);
    return flash;
}

// The table is made before paired_x16 is set, so it describes one 16-bit part, while the bus
// carries two of them side by side. The driver is therefore expected to double the block size
// itself: 4 blocks of 65536 in the table become 4 of 131072 on the bus.
RUNCORREL_CFI paired_part(std::vector<std::pair<std::uint32_t, std::uint32_t>> blocks, int command_set = 1)
{
    RUNCORREL_CFI flash = part(16, command_set, std::move(blocks));
    flash.paired_x16 = true;
    return flash;
}

RUNCORREL_CFI with_query(RUNCORREL_CFI flash, std::function<void(std::vector<std::uint8_t>&)> change)
{
    change(flash.query);
    return flash;
}

// Matches anywhere in the text. Callers append a newline to the line they look for, which pins its
// end; its start stays open.
bool contains(const std::string& text, const std::string& line)
{
    return text.find(line) != std::string::npos;
}

// Each test calls build, which installs a target and opens a session on it, and then identify,
// which fills in the geometry and the monitor that the later program, read and verify calls work
// with. The driver holds pointers to the session's flash object and to the engine, so it is
// declared last and destroyed first.
class FlashprogCfi : public ::testing::Test
{
protected:
    void TearDown() override
    {
        kivo2_set_flags(false, false, false);
        msg_test_set_debug_level(0);
        msg_test_stop_capture();
        driver.reset();
        session.reset();
        runcorrel_test_reset();
    }
    // May be called repeatedly in one test; each call gives a new target, so nothing programmed
    // earlier is carried over. A width of 0 means that the user named none, and a failing address
    // of 0 means that no access is made to fail.
    void build(const RUNCORREL_CFI& flash, int width = 0, bool single_access = false, bool dual_die = false,
               std::uint32_t failing = 0, bool big_endian = false)
    {
        // The old driver and session are dropped while their target is still installed, driver
        // first.
        driver.reset();
        session.reset();
        RUNCORREL_TARGET_BUILDER builder;
        builder.processor(big_endian, 5, 0).ram("ram", TEST_RAM_BASE, 0x10000).cfi("flash", TEST_FLASH_BASE, flash);
        if (failing != 0)
            builder.failing_address(failing);
        builder.install();
        session = std::make_unique<TEST_FLASH_SESSION>();
        session->get()->m_single_access = single_access;
        driver = std::make_unique<FLASHPROG_CFI>(session->get(), &engine, TEST_FLASH_BASE, width);
        // Set before identify runs, since identify is what adds the regions of the second die.
        driver->m_dual_die = dual_die;
    }
    // identify, with what it printed on standard output and the error lines it posted.
    int identify(std::string& printed, std::vector<std::string>* errors = nullptr)
    {
        msg_test_start_capture();
        // Messages of earlier calls are dropped, so the error lines returned belong to this
        // identify alone.
        msg_test_clear_messages();
        testing::internal::CaptureStdout();
        const int result = driver->identify();
        printed = testing::internal::GetCapturedStdout();
        // The caller's list is emptied first and can be reused from row to row; a null pointer
        // means that the errors are not wanted.
        if (errors != nullptr) {
            errors->clear();
            for (const MSG_TEST_RECORD& m : msg_test_get_messages())
                if (m.kind == MSG_TEST_ERROR)
                    errors->push_back(m.text);
        }
        return result;
    }

    KIVO2_PROGRAMMER_ENGINE engine;
    std::unique_ptr<TEST_FLASH_SESSION> session;
    std::unique_ptr<FLASHPROG_CFI> driver;
};

std::string override_file(TEST_FOLDER& folder, const std::string& text)
{
    const std::string path = folder.file("override.ini");
    // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be used
    // in a function that returns one. A failed write still shows up when the caller reads the
    // file.
    EXPECT_TRUE(test_write_file(path, text));
    return path;
}
}  // namespace

TEST_F(FlashprogCfi, IdentifiesPartsOnEveryBus)
{
    // A part without a query table, described by override data found by its autoselect codes.
    RUNCORREL_CFI described = part(16, 2, {{8, 8192}, {7, 65536}});
    // The section name is made of the manufacturer and device codes in four hex digits each. The
    // device code is set to match below; the manufacturer code is the part's default.
    std::string section = "[FLASH-0001-22C4]\n";
    // Copies the table bytes 0x13 to 0x34 into keys, 34 lines such as CFI[0x13]=0x02. Region
    // descriptors take four bytes each from 0x2D on, so 0x34 is the last byte of the second one
    // and both regions of this part are covered. This has to run before the table is cleared
    // below.
    for (unsigned at = 0x13; at <= 0x34; ++at) {
        char line[32];
        std::snprintf(line, sizeof(line), "CFI[0x%02X]=0x%02X\n", at, described.query[at]);
        section += line;
    }
    section += "PRI[15]=2\n";  // bottom boot
    described.query.clear();
    described.device = 0x22C4;
    TEST_FOLDER folder("flashprog_cfi_");
    // The override data must be loaded before identify looks for it. A fatal check, since the row
    // that depends on it would otherwise fail for a misleading reason.
    ASSERT_TRUE(read_override_file(override_file(folder, section).c_str()));

    // A table the built-in section corrects: algorithm 1 and a second region that is not there.
    RUNCORREL_CFI corrected = with_query(part(16, 2, {{8, 65536}}), [](std::vector<std::uint8_t>& q) {
        q[0x13] = 1;
        // Two regions are announced where the part has one. A descriptor holds the block count
        // less one and the block size in units of 256 bytes, so the 3 and the 1 below stand for 4
        // blocks of 256 bytes.
        q[0x2C] = 2;
        q[0x31] = 3;
        q[0x33] = 1;
    });
    // These two codes select the built-in section, which has to bring the algorithm back to 2 and
    // the region count back to 1 for the row below to pass.
    corrected.manufacturer = 0xBF;
    corrected.device = 0x2789;

    RUNCORREL_CFI no_table = part(16, 2, {{8, 65536}});
    // The codes stay at their defaults, for which no section exists, so neither source of geometry
    // is left.
    no_table.query.clear();

    // Eight blocks of 8192 bytes fill 65536, which is where the second region starts; together
    // with 7 blocks of 65536 the part has 524288 bytes.
    const std::vector<ERASE_REGION> boot = {{0, 8, 8192}, {65536, 7, 65536}};
    // The members from data_width on have defaults because a failing row leaves them out: they are
    // compared only after a result of 0.
    struct ROW
    {
        const char* trace;
        RUNCORREL_CFI flash;
        int width;
        bool dual_die;
        int result;
        const char* printed;  // a line on standard output
        // The bus width as a power of two: 3 for 8 bits, 4 for 16 and 5 for 32. A pair of 16-bit
        // parts counts as 5.
        std::uint32_t data_width = 0;
        std::uint32_t algorithm = 0;
        bool paired = false;
        KIVO2_MONITOR monitor = KIVO2_MONITOR_COUNT;
        std::vector<ERASE_REGION> regions = {};
    };
    // Successful geometries come first, refused ones after them. In the dual die row the second
    // die starts at 524288 with its regions in reverse order: 7 blocks of 65536 end at 983040,
    // where the 8 small blocks follow. Small blocks thus lie at both ends of the device.
    const ROW rows[] = {
        {"8-bit set 2", part(8, 2, {{8, 8192}, {7, 65536}}), 0, false, 0, nullptr, 3, 2, false,
         KIVO2_MONITOR_CFI2_8_WORD, boot},
        {"16-bit set 2", part(16, 2, {{8, 8192}, {7, 65536}}), 0, false, 0, nullptr, 4, 2, false,
         KIVO2_MONITOR_CFI2_16_WORD, boot},
        {"16-bit set 2 with a write buffer", part(16, 2, {{8, 8192}, {7, 65536}}, 32), 0, false, 0, nullptr, 4, 2,
         false, KIVO2_MONITOR_CFI2_16_BUFFER, boot},
        {"32-bit set 2", part(32, 2, {{8, 65536}}), 0, false, 0, nullptr, 5, 2, false, KIVO2_MONITOR_CFI2_32_WORD,
         {{0, 8, 65536}}},
        {"32-bit set 1", part(32, 1, {{4, 131072}}), 0, false, 0, nullptr, 5, 1, false, KIVO2_MONITOR_CFI1_32,
         {{0, 4, 131072}}},
        {"paired x16: doubled sizes", paired_part({{4, 65536}}), 0, false, 0, nullptr, 5, 1, true,
         KIVO2_MONITOR_CFI1_PAIRED_X16, {{0, 4, 131072}}},
        {"top boot set 2: small blocks last", part(16, 2, {{7, 65536}, {8, 8192}}, 0, true), 0, false, 0, nullptr,
         4, 2, false, KIVO2_MONITOR_CFI2_16_WORD, {{0, 7, 65536}, {458752, 8, 8192}}},
        {"dual die: mirrored regions", part(16, 2, {{8, 8192}, {7, 65536}}), 0, true, 0, "Setting die to dualdie",
         4, 2, false, KIVO2_MONITOR_CFI2_16_WORD,
         {{0, 8, 8192}, {65536, 7, 65536}, {524288, 7, 65536}, {983040, 8, 8192}}},
        {"width 16 over an x8/x16 table read in 8 bits",
         with_query(part(8, 2, {{8, 65536}}), [](std::vector<std::uint8_t>& q) { q[0x28] = 2; }), 16, false, 0,
         "Found 8 bit CFI table but user provided \"--width 16\" so using that instead", 4, 2, false,
         KIVO2_MONITOR_CFI2_16_WORD, {{0, 8, 65536}}},
        {"no table: override data by autoselect codes", described, 0, false, 0,
         "No CFI table found at address 0x01000000", 4, 2, false, KIVO2_MONITOR_CFI2_16_WORD, boot},
        {"built-in FLASH-00BF-2789", corrected, 0, false, 0, nullptr, 4, 2, false, KIVO2_MONITOR_CFI2_16_WORD,
         {{0, 8, 65536}}},
        {"width 8 over a 16-bit table", part(16, 2, {{8, 65536}}), 8, false, 8,
         "Ignored CFI table which claims support for 16 because command line includes \"--width 8\""},
        {"no table and no override data", no_table, 0, false, 8, "No CFI table found at address 0x01000000"},
        {"regions past the table",
         with_query(part(16, 2, {{8, 65536}}), [](std::vector<std::uint8_t>& q) { q[0x2C] = 5; }), 0, false, 8,
         "CFI erase region definitions don't match device size"},
        {"regions that miss the size", with_query(part(16, 2, {{8, 65536}}), [](std::vector<std::uint8_t>& q) {
             // A count byte of 6 means 7 blocks. They cover 458752 bytes, while the size byte
             // still says 524288.
             q[0x2D] = 6;
         }),
         0, false, 8, "CFI erase region definitions don't match device size"},
        {"a size of 2^40", with_query(part(16, 2, {{8, 65536}}), [](std::vector<std::uint8_t>& q) { q[0x27] = 40; }),
         0, false, 8, "CFI erase region definitions don't match device size"},
        {"2^31 doubled by the second die", with_query(part(16, 2, {{8, 65536}}), [](std::vector<std::uint8_t>& q) {
             // 2^31 still fits in 32 bits, but the second die doubles it to 2^32, one more than
             // the largest 32-bit value. The case checks that the doubled size is refused and does
             // not wrap to 0.
             q[0x27] = 31;
             q[0x2C] = 0;
         }),
         0, true, 8, "CFI erase region definitions don't match device size"},
        {"a write buffer of 2^40 bytes",
         with_query(part(16, 2, {{8, 65536}}), [](std::vector<std::uint8_t>& q) { q[0x2A] = 40; }), 0, false, 8,
         "CFI erase region definitions don't match device size"},
        {"an unknown algorithm",
         with_query(part(16, 2, {{8, 65536}}), [](std::vector<std::uint8_t>& q) { q[0x13] = 5; }), 0, false, 8,
         "No support for CFI algorithm 5 on 16 bit flash"},
    };
    // Every row gets its own target, session and driver, so the monitor and the regions found for
    // one part cannot stand in for those of the next.
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.trace);
        build(row.flash, row.width, false, row.dual_die);
        std::string printed;
        std::vector<std::string> errors;
        EXPECT_EQ(identify(printed, &errors), row.result) << printed;
        // A failure posts its own error line; what a success says is information.
        const bool posted = row.printed != nullptr &&
                            std::find(errors.begin(), errors.end(), std::string(row.printed)) != errors.end();
        if (row.printed != nullptr) {
            // A success must have its line on standard output. A failure may have it there or
            // among the posted errors: "No CFI table found" and the refusals reach the user by
            // different ways.
            EXPECT_TRUE(contains(printed, std::string(row.printed) + "\n") || (row.result != 0 && posted)) << printed;
        }
        // Works in both directions: a failure without an error line is as wrong as a success that
        // posts one.
        EXPECT_EQ(errors.empty(), row.result == 0) << printed;
        if (row.result != 0)
            continue;
        EXPECT_EQ(driver->m_data_width, row.data_width);
        EXPECT_EQ(driver->m_algorithm, row.algorithm);
        // Pairing is kept as global state and not in the driver, so the rows after the paired one
        // also check that it is switched off again.
        EXPECT_EQ(kivo2_paired_x16(), row.paired);
        EXPECT_EQ(session->get()->m_flash_monitor, kivo2_monitor(row.monitor));
        // Fatal, because the loop below indexes both lists by the expected count.
        ASSERT_EQ(driver->m_regions.size(), row.regions.size());
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < row.regions.size(); ++i) {
            EXPECT_EQ(driver->m_regions[i].offset, row.regions[i].offset) << i;
            EXPECT_EQ(driver->m_regions[i].count, row.regions[i].count) << i;
            EXPECT_EQ(driver->m_regions[i].size, row.regions[i].size) << i;
            // One factor is widened before the multiplication; the product would otherwise be
            // formed in 32 bits and could wrap.
            total += std::uint64_t(row.regions[i].count) * row.regions[i].size;
        }
        // The size must equal the sum of the regions, and the session must hold the same number as
        // the driver. With two dies that is the doubled size.
        EXPECT_EQ(driver->m_device_size, total);
        EXPECT_EQ(session->get()->m_device_size, total);
    }
}

TEST_F(FlashprogCfi, TracesTheLayoutAndTimeouts)
{
    build(part(16, 2, {{8, 8192}, {7, 65536}}, 32));
    // Set after build and not touched by it, so it also holds for the two later builds in this
    // test.
    kivo2_set_flags(true, false, false);
    std::string printed;
    ASSERT_EQ(identify(printed), 0);
    // The numbers follow from the part: 8 x 8K and 7 x 64K make 512K, and the second region's
    // offset of 65536 is printed in hex as 10000. Times are cut to whole units, so 1024 us appears
    // as 1ms.
    for (const char* line :
         {"Found CFI table in 16 bit mode", "Raw CFI query table read from device:", "CFI query table read from device:",
          "CFI extended table read from device:", "Device size is 512KByte", "Erase regions are:",
          "  offset        0:   8 x 8K", "  offset    10000:   7 x 64K", "Device supports AMD style programming algorithm",
          "Multi-byte programming with 32 byte buffer", "Sector erase timeout is 8s", "Word program timeout is 256us",
          "Buffer program timeout is 1ms"})
        EXPECT_TRUE(contains(printed, std::string(line) + "\n")) << line;
    // Buffer program time per byte: 1024 us over a 32-byte buffer.
    EXPECT_EQ(session->get()->m_program_time_per_byte, 32u);

    // Exponents past 32 bits saturate.
    build(with_query(part(16, 2, {{8, 65536}}), [](std::vector<std::uint8_t>& q) {
        // The typical time and the factor for its maximum are both stored as powers of two, so the
        // word program time would be 2^400 us and the erase time 2^60 ms. Shifting by such amounts
        // without a check would give a meaningless small timeout.
        q[0x1F] = q[0x23] = 200;
        q[0x21] = q[0x25] = 30;
    }));
    ASSERT_EQ(identify(printed), 0);
    EXPECT_EQ(driver->m_word_program_timeout, 0xFFFFFFFFu);
    EXPECT_EQ(driver->m_erase_timeout, 0xFFFFFFFFu);
    // The limit of 4294967295 us, cut to whole seconds.
    EXPECT_TRUE(contains(printed, "Word program timeout is 4294s\n"));

    // Without a table the original contents and the distinct probe dumps are shown.
    RUNCORREL_CFI bare = part(16, 2, {{8, 65536}});
    bare.query.clear();
    // Matches no override section, so the probe runs through its attempts, reports them and fails
    // with 8.
    bare.device = 0x7777;
    build(bare);
    EXPECT_EQ(identify(printed), 8);
    EXPECT_TRUE(contains(printed, "Original contents (after writing 0xF0 and 0xFF to address 0x01000000):\n"));
    // The query command 0x98 belongs at word 0x55, which is byte address 0xAA on a 16-bit bus.
    // Writing it as 8 bits and as 16 bits leaves the same contents, so the second attempt is
    // reported as "Same" and its dump is not repeated.
    EXPECT_TRUE(contains(printed, "Contents after writing       0x98 to address 0x010000AA:\n"));
    EXPECT_TRUE(contains(printed, "    Same after writing     0x0098 to address 0x010000AA:\n"));
}

TEST_F(FlashprogCfi, OverrideKeysAreBoundedAndTraced)
{
    // identify is not called here. The keys are applied to a table that is still empty, which
    // makes the lengths below depend on the keys alone.
    build(part(16, 2, {{8, 65536}}));
    msg_test_start_capture();
    // The refused keys are reported as debug messages, which are needed at the end of the test to
    // tell a refusal from a silent loss.
    msg_test_set_debug_level(2);
    // The first two keys are good. The others fail one by one: an index past each table, a value
    // of 256 that does not fit a byte, an empty index, an index padded with zeros that is refused
    // although it equals 1, and an unknown table name.
    OVERRIDE_SECTION section{"FLASH-TEST", nullptr,
                             {{"CFI[0x2C]", "0x01"},
                              {"PRI[63]", "7"},
                              {"CFI[256]", "1"},
                              {"PRI[64]", "1"},
                              {"CFI[0x10]", "256"},
                              {"CFI[]", "1"},
                              {"CFI[00000000000001]", "1"},
                              {"XYZ[1]", "1"}}};
    driver->apply_override_keys(section);
    EXPECT_EQ(driver->m_query[0x2C], 1);
    // A length is the highest index written plus one: 0x2C gives 0x2D, and 63 gives 64 below, the
    // full extended table. Refused keys must not move it.
    EXPECT_EQ(driver->m_query_length, 0x2Du);
    EXPECT_EQ(driver->m_extended[63], 7);
    EXPECT_EQ(driver->m_extended_length, 64u);
    const std::vector<std::string> traces = captured(MSG_TEST_DEBUG);
    EXPECT_TRUE(has_line(traces, "Applied override CFI[0x2C] = 0x01"));
    for (const char* line : {"Ignored override CFI[256] = 1", "Ignored override PRI[64] = 1",
                             "Ignored override CFI[0x10] = 256", "Ignored override CFI[] = 1",
                             "Ignored override CFI[00000000000001] = 1", "Ignored override XYZ[1] = 1"})
        EXPECT_TRUE(has_line(traces, line)) << line;
}

// Runs the same data through both ways of programming and compares the whole flash afterwards, so
// a difference outside the data counts too.
TEST_F(FlashprogCfi, MonitorsAndSingleAccessesProgramTheSameContents)
{
    struct ROW
    {
        const char* trace;
        RUNCORREL_CFI flash;
    };
    RUNCORREL_CFI locked16 = part(16, 1, {{8, 8192}, {7, 65536}});
    // The data covers 0x1F00 to 0x42FF and so touches blocks 0, 1 and 2 of 8192 bytes. Both locked
    // blocks lie in its way and have to be unlocked before they can change.
    locked16.locked_blocks = {0, 1};
    RUNCORREL_CFI locked_pair = paired_part({{8, 8192}, {7, 65536}});
    // Blocks of a pair are twice as large, 16384 bytes, so block 0 alone holds most of the data
    // and block 1 takes the rest from 0x4000 on.
    locked_pair.locked_blocks = {0};
    const ROW rows[] = {
        {"8-bit set 2", part(8, 2, {{8, 8192}, {7, 65536}})},
        {"16-bit set 2 buffer programming", part(16, 2, {{8, 8192}, {7, 65536}}, 32)},
        {"32-bit set 2", part(32, 2, {{8, 8192}, {7, 65536}})},
        {"16-bit set 1 with locked blocks", locked16},
        {"paired set 1 with a locked block", locked_pair},
        {"32-bit set 1", part(32, 1, {{8, 8192}, {7, 65536}})},
    };
    // Long enough, from its odd start at 0x1F00, to begin and end in the middle of a block and to
    // cover one whole block in between.
    std::vector<std::uint8_t> data(0x2400);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.trace);
        // Indexed by the bool of the inner loop: 0 holds the monitor's result, 1 that of the
        // single accesses.
        std::vector<std::uint8_t> contents[2];
        for (bool single : {false, true}) {
            SCOPED_TRACE(single ? "single accesses" : "monitor");
            // A new flash for each way, so the second run cannot pass on what the first one left
            // behind.
            build(row.flash, 0, single);
            std::string printed;
            // Fatal, since programming without the regions and the monitor from identify would say
            // nothing.
            ASSERT_EQ(identify(printed), 0) << printed;
            MEMAREA image;
            image.insert_data(0x1F00, data.data(), static_cast<std::uint32_t>(data.size()));
            EXPECT_EQ(program_region(driver.get(), 0, 0, &image, true), 0);
            // Taken before the byte is spoilt below, so the comparison after the loop sees what
            // programming left.
            contents[single] = runcorrel_test_contents("flash");
            ASSERT_GE(contents[single].size(), 0x1F00 + data.size());
            EXPECT_TRUE(std::equal(data.begin(), data.end(), contents[single].begin() + 0x1F00));
            EXPECT_EQ(driver->verify(0x1F00, data.data(), static_cast<std::uint32_t>(data.size())), 0);
            // Offset 0x2000 is byte 0x100 of the data, whose value is 3 (256 * 7 + 3, cut to a
            // byte). Writing 0 there is a real change, which verify has to find.
            runcorrel_test_fill("flash", 0x2000, {0x00});
            EXPECT_NE(driver->verify(0x1F00, data.data(), static_cast<std::uint32_t>(data.size())), 0);
        }
        EXPECT_EQ(contents[0], contents[1]);
    }
}

// A big-endian processor reaches the same flash lines as a little-endian one (the bus is
// byte-addressed), and a part smaller than the unlock pattern's reach decodes it folded into its
// own address lines.
TEST_F(FlashprogCfi, BigEndianProcessorsAndSmallPartsProgram)
{
    struct ROW
    {
        const char* trace;
        RUNCORREL_CFI flash;
        bool big_endian;
        std::uint32_t at;
        std::uint32_t length;
    };
    // The 2 KiB row that starts at 0x10 leaves 16 bytes free at each end; the other small parts
    // are filled completely. The large parts use the block-crossing range of the test above, once
    // for each bus and command set in big-endian order.
    const ROW rows[] = {
        {"2 KiB 8-bit set 2", part(8, 2, {{2, 1024}}), false, 0x10, 0x7E0},
        {"2 KiB 16-bit set 2", part(16, 2, {{2, 1024}}), false, 0, 0x800},
        {"big-endian, 8-bit set 2", part(8, 2, {{8, 8192}, {7, 65536}}), true, 0x1F00, 0x2400},
        {"big-endian, 16-bit set 2", part(16, 2, {{8, 8192}, {7, 65536}}), true, 0x1F00, 0x2400},
        {"big-endian, 16-bit set 2 buffer programming", part(16, 2, {{8, 8192}, {7, 65536}}, 32), true, 0x1F00,
         0x2400},
        {"big-endian, 32-bit set 2", part(32, 2, {{8, 8192}, {7, 65536}}), true, 0x1F00, 0x2400},
        {"big-endian, 32-bit set 1", part(32, 1, {{8, 8192}, {7, 65536}}), true, 0x1F00, 0x2400},
        {"big-endian, paired set 1", paired_part({{8, 8192}, {7, 65536}}), true, 0x1F00, 0x2400},
        {"1 KiB 32-bit set 2, big-endian", part(32, 2, {{1, 1024}}), true, 0, 0x400},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.trace);
        std::vector<std::uint8_t> data(row.length);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i * 13 + 5);
        for (bool single : {false, true}) {
            SCOPED_TRACE(single ? "single accesses" : "monitor");
            build(row.flash, 0, single, false, 0, row.big_endian);
            std::string printed;
            ASSERT_EQ(identify(printed), 0) << printed;
            MEMAREA image;
            image.insert_data(row.at, data.data(), row.length);
            EXPECT_EQ(program_region(driver.get(), 0, 0, &image, true), 0);
            const std::vector<std::uint8_t> contents = runcorrel_test_contents("flash");
            ASSERT_GE(contents.size(), row.at + data.size());
            EXPECT_TRUE(std::equal(data.begin(), data.end(), contents.begin() + row.at));
            EXPECT_EQ(driver->verify(row.at, data.data(), row.length), 0);
            // A byte that differs in the third lane (the second part of a pair) fails the compare.
            runcorrel_test_fill("flash", row.at + 0x102, {static_cast<std::uint8_t>(~data[0x102])});
            EXPECT_NE(driver->verify(row.at, data.data(), row.length), 0);
        }
    }
}

// After identify every part is back in read mode: a read (the read-back path, which runs no
// monitor) gives the array, on each bus and in either byte order.  Both parts of a pair take the
// commands of a 32-bit access, which reach the second part in the access's third byte.
TEST_F(FlashprogCfi, IdentifyLeavesEveryPartReadingItsArray)
{
    // Values 0x30 to 0x6F, each different, so swapped byte lanes show as well as a part that still
    // answers with its table or its codes.
    std::vector<std::uint8_t> data(64);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(0x30 + i);
    const RUNCORREL_CFI flashes[] = {part(8, 2, {{8, 65536}}),  part(16, 1, {{8, 65536}}),  part(16, 2, {{8, 65536}}),
                                     part(32, 1, {{8, 65536}}), part(32, 2, {{8, 65536}}), paired_part({{8, 65536}}),
                                     paired_part({{8, 65536}}, 2)};
    for (bool big_endian : {false, true})
        for (const RUNCORREL_CFI& flash : flashes) {
            SCOPED_TRACE(std::string(big_endian ? "big-endian, " : "little-endian, ") +
                         (flash.paired_x16 ? "paired" : std::to_string(flash.part_bits) + "-bit") + " set " +
                         std::to_string(flash.command_set));
            build(flash, 0, false, false, 0, big_endian);
            // Placed after build, which installs a new flash, and before identify, so the array
            // already holds the data while the driver switches modes.
            runcorrel_test_fill("flash", 0, data);
            std::string printed;
            ASSERT_EQ(identify(printed), 0) << printed;
            std::vector<std::uint8_t> back(data.size());
            // The count is checked first: a short read would leave zeros in the buffer and blur
            // the comparison.
            ASSERT_EQ(driver->read(0, back.data(), static_cast<std::uint32_t>(back.size())), int(back.size()));
            EXPECT_EQ(back, data);
        }
}

TEST_F(FlashprogCfi, ChecksumsBlocksAndSegmentsOnTheTarget)
{
    build(part(16, 2, {{8, 8192}, {7, 65536}}));
    std::string printed;
    ASSERT_EQ(identify(printed), 0);
    // Makes block 0 all 0xFF, so its blank flag can be expected below.
    ASSERT_EQ(driver->erase_block(0), 0);
    const std::vector<std::uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8};
    // 0x2010 is offset 0x10 of the block at 8192. Segment offsets count from their block, which is
    // why the first segment below names 0x10.
    runcorrel_test_fill("flash", 0x2010, data);
    const std::uint32_t sum = checksum_words(data.data(), 8, false);
    const std::vector<std::uint8_t> erased(8, 0xFF);
    std::vector<FLASH_BLOCK> blocks(2);
    blocks[0].offset = 0;
    blocks[0].size = 8192;
    // A segment is its offset in the block, its length and the checksum expected. Eight erased
    // bytes have a checksum of their own, so a blank segment can still match.
    blocks[0].segments = {{0x100, 8, checksum_words(erased.data(), 8, false)}};
    blocks[1].offset = 8192;
    blocks[1].size = 8192;
    blocks[1].segments = {{0x10, 8, sum}, {0x20, 8, sum}};
    // Returns 0 although block 1 does not match: differing contents are reported through the
    // flags, and the result tells only whether the target answered.
    ASSERT_EQ(driver->checksum_blocks(blocks), 0);
    EXPECT_TRUE(blocks[0].blank);
    EXPECT_TRUE(blocks[0].contents_match);
    EXPECT_TRUE(blocks[0].segments[0].blank);
    EXPECT_FALSE(blocks[1].blank);
    EXPECT_FALSE(blocks[1].contents_match);  // the second segment differs
    EXPECT_FALSE(blocks[1].segments[0].blank);

    // An answer that never comes leaves the flags as they were.
    blocks[1].segments.pop_back();
    blocks[1].contents_match = false;
    // Affects one command: the same call succeeds straight afterwards, without a new session.
    runcorrel_test_hang_command(1);
    EXPECT_NE(driver->checksum_blocks(blocks), 0);
    EXPECT_FALSE(blocks[1].contents_match);
    ASSERT_EQ(driver->checksum_blocks(blocks), 0);
    EXPECT_TRUE(blocks[1].contents_match);
}

TEST_F(FlashprogCfi, ReadStopsAtAFailedAccess)
{
    build(part(16, 2, {{8, 65536}}), 0, false, false, TEST_FLASH_BASE + 0x1800);
    std::string printed;
    ASSERT_EQ(identify(printed), 0);
    std::vector<std::uint8_t> buffer(0x4000);
    const int read = driver->read(0, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    // The count returned is what arrived before the failure. A range is accepted because the
    // transfer is split into pieces, and the piece holding the bad address may be lost as a whole.
    EXPECT_GE(read, 0x1000);
    EXPECT_LE(read, 0x1800);
    // A range that ends before the bad address is still read in full, so the earlier failure does
    // not stick to the driver.
    EXPECT_EQ(driver->read(0, buffer.data(), 0x1000), 0x1000);
}

TEST(FlashprogCfiDump, FormatsLinesOfSixteenBytes)
{
    // Nineteen bytes: one full line of sixteen and a rest of three, the last of which is not
    // printable and appears as a dot.
    const std::string bytes = "0123456789ABCDEFGH\x01";
    testing::internal::CaptureStdout();
    dump_bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), 0x10);
    const std::string printed = testing::internal::GetCapturedStdout();
    // The padding keeps the text column in place: 13 missing bytes at 3 characters each are 39,
    // the extra space in the middle of the line adds 1 and the gap before the text 2, which makes
    // 42.
    EXPECT_EQ(printed, "  10: 30 31 32 33 34 35 36 37  38 39 41 42 43 44 45 46  0123456789ABCDEF\n"
                       "  20: 47 48 01" + std::string(42, ' ') + "GH.\n");
}
