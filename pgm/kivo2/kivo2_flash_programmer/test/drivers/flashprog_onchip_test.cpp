// The on-chip flash driver against the stand-in's on-chip flash and JTAG chain, with the FPGAs of
// the device catalogue and their constants from a constant database of the test's own.
#include "flashprog_onchip.h"

#include "gen.h"
#include "kivo2_programmer_engine.h"
#include "kivo2_state.h"
#include "kivo2flash.h"
#include "memarea.h"
#include "msg_test.h"
#include "nandrel_test_target.h"
#include "pgmio_pcf_data_server.h"
#include "pgmio_pcf_entry.h"
#include "pgmio_pcf_info_export.h"
#include "runcorrel_test.h"
#include "tarrocky_test.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace
{
constexpr std::uint32_t CSR = 0x05000000;
constexpr std::uint32_t WINDOW = 0x06000000;
const char* const CABLE = "USB-Kivo [1-1]";

// FPGAs of the catalogue, by the IDCODE they answer.
constexpr std::uint32_t TK3QX8DA = 0x002B00DD;   // 2 KB pages; all five blocks
constexpr std::uint32_t TK3QX4DA = 0x002B60DD;   // 2 KB pages; blocks 1, 2 and 5
constexpr std::uint32_t TK3QX8DF = 0x002B10DD;   // one constant set, so no block table
constexpr std::uint32_t TK3QX8DC = 0x002B20DD;   // a block table without blocks 1 to 5
constexpr std::uint32_t TK3QX4DF = 0x002B70DD;   // no constant database at all
constexpr std::uint32_t TK3QX2DA = 0x002BC0DD;   // a die without a page size
constexpr std::uint32_t TK1WK16 = 0x000150DD;    // not of the on-chip flash family
constexpr std::uint32_t UNKNOWN = 0x0FFFF0FF;

// A constant set whose block table has (identifier, size in bytes) entries.
std::unique_ptr<PGMIO_PCF_FILE_INFO> block_table(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& blocks)
{
    auto set = std::make_unique<PGMIO_PCF_FILE_INFO>();
    const auto n = static_cast<std::uint32_t>(blocks.size());
    // Plain arrays, because the constants object below takes pointers; they are handed over and
    // not freed here.
    auto* enums = new std::uint32_t[n];
    auto* sizes = new std::uint32_t[n];
    auto* addresses = new std::uint32_t[n];
    std::uint32_t address = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        enums[i] = blocks[i].first;
        // The table holds sizes in bits: 65536 bytes are stored as 524288. Addresses stay in
        // bytes.
        sizes[i] = blocks[i].second * 8;
        addresses[i] = address;
        // Blocks follow each other in the order of the list, not of their identifiers: with 5, 1,
        // 2 of 2048, 4096 and 8192 bytes, block 1 is at 2048 and block 2 at 6144.
        address += blocks[i].second;
    }
    set->set_internal_flash_constants(new PGMIO_INTERNAL_FLASH_CONSTANTS(n, enums, sizes, addresses));
    return set;
}

// Stores the sets as the constant database of `name` through the server's write mode.
void write_database(const std::string& name, std::vector<std::unique_ptr<PGMIO_PCF_FILE_INFO>> sets)
{
    // The server is global and has one mode at a time. Each database is written between
    // begin_write and end_write, and reading is switched on again at the end for the catalogue
    // lookups that follow.
    PGMIO_PCF_DATA_SERVER::begin_write();
    auto* list = new std::vector<PGMIO_PCF_FILE_INFO*>();
    // Ownership leaves the unique pointers here; from this point the raw list carries the sets.
    for (auto& set : sets)
        list->push_back(set.release());
    PGMIO_PCF_ENTRY* entry = nullptr;
    EXPECT_TRUE(PGMIO_PCF_DATA_SERVER::insert_pcf_file_info(name, list, &entry));
    EXPECT_TRUE(PGMIO_PCF_DATA_SERVER::end_write(entry));
    delete entry;
    PGMIO_PCF_DATA_SERVER::begin_read();
}

// A device database of its own: the installation's device information and the constant
// databases of the FPGAs above.  The device catalogue keeps a device's constants once asked, so
// the databases are written once, before any test asks.
class ONCHIP_DEVICE_DB
{
public:
    // The installed path is remembered first, as it is both the source of the copy and what the
    // destructor puts back.
    ONCHIP_DEVICE_DB() : m_installed(gen_get_device_db_fullpath())
    {
        // The copy below does not create directories, so this one has to exist beforehand.
        std::filesystem::create_directories(m_folder.file("programmer"));
        std::filesystem::copy_file(m_installed + "/programmer/fandle_info.pcf",
                                   m_folder.file("programmer/fandle_info.pcf"));
        // Switched before the sets are written, so that they belong to the test's folder and not
        // to the installation.
        gen_set_device_db_fullpath(m_folder.path());
        std::vector<std::unique_ptr<PGMIO_PCF_FILE_INFO>> sets;
        // An empty set comes first because the block table is looked for in the second one. The
        // same filler is used wherever a table is meant to be found or examined.
        sets.push_back(std::make_unique<PGMIO_PCF_FILE_INFO>());
        sets.push_back(block_table({{1, 65536}, {2, 65536}, {3, 131072}, {4, 131072}, {5, 131072}}));
        write_database("qx8_non_vr_analog", std::move(sets));
        // The vector was moved from, which leaves its contents unspecified; clear gives it a known
        // state before it is filled again.
        sets.clear();
        sets.push_back(std::make_unique<PGMIO_PCF_FILE_INFO>());
        // Listed out of order on purpose. The driver is expected to lay the blocks out by number
        // from 0, so neither this order nor the table's addresses may show in the regions.
        sets.push_back(block_table({{5, 2048}, {1, 4096}, {2, 8192}}));
        write_database("qx4_non_vr_analog", std::move(sets));
        sets.clear();
        // A complete table, but in the first and only set, where it does not count.
        sets.push_back(block_table({{1, 65536}}));
        write_database("qx8_non_vr_flash", std::move(sets));
        sets.clear();
        sets.push_back(std::make_unique<PGMIO_PCF_FILE_INFO>());
        // Neither entry gives a region: 6 is outside the blocks 1 to 5, and block 1 has no size.
        sets.push_back(block_table({{6, 65536}, {1, 0}}));
        write_database("qx8_non_vr_cpld", std::move(sets));
    }
    ~ONCHIP_DEVICE_DB()
    {
        // Reading is ended before the path changes and begun again after it, so the server does
        // not go on with the test's folder, which is removed with this object.
        PGMIO_PCF_DATA_SERVER::end_read();
        gen_set_device_db_fullpath(m_installed);
        PGMIO_PCF_DATA_SERVER::begin_read();
    }

private:
    std::string m_installed;
    TEST_FOLDER m_folder{"onchipdb_"};
};

// The stand-in's on-chip flash with the pages of the catalogue's FPGAs.
RUNCORREL_ONCHIP onchip_flash()
{
    RUNCORREL_ONCHIP flash;
    flash.page_bytes = 2048;
    return flash;
}

// The device database is shared by the whole suite, while the JTAG chain, the target, the session
// and the driver are made new for each test. identify needs them all: the chain position gives the
// IDCODE, that leads to the catalogue's constants, and these give the layout of the flash behind
// WINDOW.
class FlashprogOnchip : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_database = std::make_unique<ONCHIP_DEVICE_DB>(); }
    static void TearDownTestSuite() { s_database.reset(); }

    void SetUp() override
    {
        tarrocky_test_reset();
        // Positions in the chain count from 1. The first device is unknown to the catalogue and
        // the FPGA comes second, hence the index 2 in most builds.
        tarrocky_test_add_cable(CABLE, {{0x12345001, 10}, {TK3QX8DA, 10}});
        build(2);
    }
    void TearDown() override
    {
        kivo2_set_flags(false, false, false);  // the runs through execute leave the quiet flag set
        msg_test_stop_capture();
        driver.reset();
        session.reset();
        runcorrel_test_reset();
        tarrocky_test_reset();
    }
    // The flash's real registers stay at CSR; the csr argument changes only where the driver looks
    // for them. With status_in_ram there is plain memory at 0x07000000 for it to find instead.
    void build(int device_index, std::uint32_t csr = CSR, bool status_in_ram = false)
    {
        driver.reset();
        session.reset();
        RUNCORREL_TARGET_BUILDER builder;
        builder.link(CABLE, device_index, 0).ram("ram", 0, 0x10000).onchip("onchip", CSR, WINDOW, onchip_flash());
        if (status_in_ram)
            builder.ram("csr", 0x07000000, 0x100);
        builder.install();
        session = std::make_unique<TEST_FLASH_SESSION>();
        driver = std::make_unique<FLASHPROG_ONCHIP>(session->get(), &engine, WINDOW, csr);
        msg_test_start_capture();
    }
    std::vector<std::string> lines(MSG_TEST_KIND kind)
    {
        std::vector<std::string> out;
        for (const MSG_TEST_RECORD& record : msg_test_get_messages())
            if (record.kind == kind)
                out.push_back(record.text);
        return out;
    }
    // Compares the whole text and accepts a message of any kind.
    bool has_error(const std::string& text)
    {
        for (const MSG_TEST_RECORD& record : msg_test_get_messages())
            if (record.text == text)
                return true;
        return false;
    }

    // Held in a pointer so that the suite's teardown decides when the installed database comes
    // back, not the end of the program.
    static std::unique_ptr<ONCHIP_DEVICE_DB> s_database;
    KIVO2_PROGRAMMER_ENGINE engine;
    std::unique_ptr<TEST_FLASH_SESSION> session;
    std::unique_ptr<FLASHPROG_ONCHIP> driver;
};
std::unique_ptr<ONCHIP_DEVICE_DB> FlashprogOnchip::s_database;
}  // namespace

TEST_F(FlashprogOnchip, IdentifiesTheDeviceAndItsLayout)
{
    struct ROW
    {
        const char* trace;
        std::uint32_t idcode;
        int index;
        int result;
        const char* message;
        std::vector<ERASE_REGION> regions;
    };
    // Counts are block sizes divided by the page of 2048: 65536 gives 32 and 131072 gives 64. For
    // TK3QX4DA the blocks 1, 2 and 5 give 2, 4 and 1 pages, each starting where the one before
    // ends: 0, 4096 and 12288. The failing rows follow the lookup from the family through the
    // constants to the chain.
    const ROW rows[] = {
        {"all five blocks", TK3QX8DA, 2, 0, nullptr,
         {{0, 32, 2048}, {65536, 32, 2048}, {131072, 64, 2048}, {262144, 64, 2048}, {393216, 64, 2048}}},
        {"blocks 1, 2 and 5 only", TK3QX4DA, 2, 0, nullptr, {{0, 2, 2048}, {4096, 4, 2048}, {12288, 1, 2048}}},
        {"family not 61", TK1WK16, 2, 8, "On-chip flash programming is not supported for this device family", {}},
        {"device 700", TK3QX2DA, 2, 8, "Missing page size information", {}},
        {"one constant set", TK3QX8DF, 2, 8, "No on-chip flash layout for device TK3QX8DF", {}},
        {"no block of 1 to 5", TK3QX8DC, 2, 8, "No on-chip flash layout for device TK3QX8DC", {}},
        {"no constant database", TK3QX4DF, 2, 8, "No on-chip flash layout for device TK3QX4DF", {}},
        {"index past the chain", TK3QX8DA, 3, 8, "Failed to identify device", {}},
        {"index 0", TK3QX8DA, 0, 8, "Failed to identify device", {}},
        {"device not in the catalogue", TK3QX8DA, 1, 8, "Failed to identify device", {}},
        {"unknown IDCODE", UNKNOWN, 2, 8, "Failed to identify device", {}},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.trace);
        tarrocky_test_add_cable(CABLE, {{0x12345001, 10}, {row.idcode, 10}});  // unscanned again
        build(row.index);
        EXPECT_EQ(driver->identify(), row.result);
        // The on-chip monitor is selected whatever the outcome.
        EXPECT_EQ(session->get()->m_flash_monitor, kivo2_monitor(KIVO2_MONITOR_ONCHIP));
        // A row with a message is a failure, which leaves no layout to compare.
        if (row.message != nullptr) {
            EXPECT_TRUE(has_error(row.message));
            continue;
        }
        ASSERT_EQ(driver->m_regions.size(), row.regions.size());
        for (std::size_t i = 0; i < row.regions.size(); ++i) {
            EXPECT_EQ(driver->m_regions[i].offset, row.regions[i].offset) << i;
            EXPECT_EQ(driver->m_regions[i].count, row.regions[i].count) << i;
            EXPECT_EQ(driver->m_regions[i].size, row.regions[i].size) << i;
        }
    }
}

TEST_F(FlashprogOnchip, TracesTheDeviceSectorsAndRegions)
{
    // Done by hand instead of through build, because this flash has sectors that are read only.
    driver.reset();
    session.reset();
    RUNCORREL_ONCHIP flash = onchip_flash();
    // One bit for each sector in the order of the trace, so 0x5 marks the first and the third.
    flash.read_only = 0x5;  // UFM1 and CFM2
    RUNCORREL_TARGET_BUILDER().link(CABLE, 2, 0).onchip("onchip", CSR, WINDOW, flash).install();
    session = std::make_unique<TEST_FLASH_SESSION>();
    driver = std::make_unique<FLASHPROG_ONCHIP>(session->get(), &engine, WINDOW, CSR);
    // Raised just around identify, so the debug lines collected describe the identification.
    msg_test_set_debug_level(2);
    ASSERT_EQ(driver->identify(), 0);
    msg_test_set_debug_level(0);
    const std::vector<std::string> traces = lines(MSG_TEST_DEBUG);
    // The offset 60000 is hex for 393216, the start of the fifth block; 512 KByte are 4 Mbit.
    for (const char* line : {"Device name is TK3QX8DA", "Looking for control and status registers at address 0x05000000",
                             "  Valid registers found", "Sectors are:", "  UFM1: Read only / Hidden",
                             "  UFM0: Read and write", "  CFM2: Read only / Hidden", "  CFM0: Read and write",
                             "Page size is 2048 bytes", "Device size is 512KByte (4Mbit)", "Erase regions are:",
                             "  offset        0:  32 x 2K", "  offset    60000:  64 x 2K"})
        EXPECT_NE(std::find(traces.begin(), traces.end(), line), traces.end()) << line;
}

TEST_F(FlashprogOnchip, ChainFailures)
{
    // A chain count past anything real is refused, not allocated.
    std::vector<TARROCKY_CHAIN_DEVICE> long_chain(4097, TARROCKY_CHAIN_DEVICE{TK3QX8DA, 10});
    tarrocky_test_add_cable(CABLE, long_chain);
    build(2);
    EXPECT_EQ(driver->identify(), 8);
    EXPECT_TRUE(has_error("Failed to read device chain"));

    tarrocky_test_add_cable(CABLE, {{TK3QX8DA, 10}});
    build(1);
    // Armed after build, so it is identify that meets the failure and not the opening of the
    // session.
    tarrocky_test_fail(TARROCKY_FIND_HARDWARE, JSRV_ERROR_NOT_FOUND);
    EXPECT_EQ(driver->identify(), 8);
    EXPECT_TRUE(has_error("Failed to find chain"));

    // The run before stopped at finding the cable and did not get to the scan, so this one still
    // has to scan the chain and meets the second failure.
    build(1);
    tarrocky_test_fail(TARROCKY_SCAN_DEVICE_CHAIN, JSRV_ERROR_NOT_FOUND);
    EXPECT_EQ(driver->identify(), 8);
    EXPECT_TRUE(has_error("Failed to read device chain"));
}

TEST_F(FlashprogOnchip, ProbeRestoresAStatusRegisterThatKeepsPatterns)
{
    build(2, 0x07000000, true);
    // All ones pass the check of the reserved fields, so the probe goes on to write its patterns.
    // Memory keeps what is written to it, which gives it away as not being the status register.
    runcorrel_test_fill("csr", 0, std::vector<std::uint8_t>(8, 0xFF));
    EXPECT_EQ(driver->identify(), 8);
    EXPECT_TRUE(has_error("No CSR found at address 0x07000000"));
    const auto csr = runcorrel_test_contents("csr");
    // The probe must leave foreign memory as it was, so the first four bytes have to be all ones
    // again.
    EXPECT_EQ(std::vector<std::uint8_t>(csr.begin(), csr.begin() + 4), std::vector<std::uint8_t>(4, 0xFF));

    // Reserved fields that are not all ones.
    build(2, 0x07000000, true);
    EXPECT_EQ(driver->identify(), 8);
    EXPECT_TRUE(has_error("No CSR found at address 0x07000000"));
}

TEST_F(FlashprogOnchip, ErasesProgramsAndReadsBackThroughTheSession)
{
    for (bool single : {false, true}) {
        SCOPED_TRACE(single ? "single access" : "monitor");
        build(2);
        session->get()->m_single_access = single;
        ASSERT_EQ(driver->identify(), 0);
        EXPECT_EQ(driver->m_device_size, 524288u);
        // Gives the erase something to remove; programming over 0x33 without it could not produce
        // the data on a flash, where writing just clears bits.
        runcorrel_test_fill("onchip", 65536, std::vector<std::uint8_t>(2048, 0x33));
        std::vector<std::uint8_t> data(2048);
        // Adding the loop's bool makes the two passes program different bytes.
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i * 7 + single);
        ASSERT_EQ(driver->erase_block(65536), 0);
        // Returns the number of bytes written, unlike erase_block and verify, where 0 means
        // success.
        ASSERT_EQ(driver->program(65536, 65536, data.data(), 2048), 2048);
        std::vector<std::uint8_t> back(2048);
        EXPECT_EQ(driver->read(65536, back.data(), 2048), 2048);
        EXPECT_EQ(back, data);
        EXPECT_EQ(driver->verify(65536, data.data(), 2048), 0);
        const auto contents = runcorrel_test_contents("onchip");
        EXPECT_EQ(std::vector<std::uint8_t>(contents.begin() + 65536, contents.begin() + 65536 + 2048), data);
    }
}

TEST_F(FlashprogOnchip, ReadStopsAtAFailedLinkRead)
{
    ASSERT_EQ(driver->identify(), 0);
    RUNCORREL_TARGET_BUILDER().link(CABLE, 2, 0).onchip("onchip", CSR, WINDOW, onchip_flash())
        .failing_address(WINDOW + 5000).install();
    session = std::make_unique<TEST_FLASH_SESSION>();
    // This driver is not identified before the read: reading needs the window's address and not
    // the layout.
    driver = std::make_unique<FLASHPROG_ONCHIP>(session->get(), &engine, WINDOW, CSR);
    std::vector<std::uint8_t> back(8192);
    // The bytes before the failing address, not the length asked.
    EXPECT_EQ(driver->read(0, back.data(), 8192), 5000);
}

TEST_F(FlashprogOnchip, RunsThroughExecute)
{
    TEST_FOLDER folder{"onchip_"};
    // The driver goes first, as it points into the session.
    driver.reset();
    session.reset();  // the engine opens its own
    // Unlike a command line with defaults, preserving is off here until a run asks for it. A csr
    // of all ones means that none is given.
    struct RUN
    {
        const char* read_file = nullptr;
        bool erase_all = false;
        bool program = false;
        bool verify = false;
        bool preserve = false;
        unsigned long csr = CSR;
    };
    auto execute = [&](const RUN& r, const std::vector<std::uint8_t>& data, std::uint32_t address) {
        KIVO2_PROGRAMMER_ENGINE run_engine;
        run_engine.arguments_parser(nullptr, r.read_file, nullptr, WINDOW, r.csr, 0, 0, 0, 0, 0xFFFFFFFF, 0, 0, -1,
                                    -1, 0, false, false, true, false, false, false, r.erase_all, r.program, r.verify,
                                    r.preserve, false, false, false, false, false, false, false, true, false, false);
        if (!data.empty()) {
            MEMAREA image;
            image.insert_data(address, data.data(), static_cast<std::uint32_t>(data.size()));
            // One name for all runs; each run writes the file anew before reading it.
            const std::string path = folder.file("in.srec");
            EXPECT_EQ(image.write_file(path.c_str()), 0);
            EXPECT_EQ(run_engine.process_file_input(path.c_str()), 0);
        }
        return run_engine.execute();
    };

    // Program without preserve: the rest of the page is erased.
    runcorrel_test_fill("onchip", 0x10000, std::vector<std::uint8_t>(8192, 0x11));
    // From 0x10100 on, 3000 bytes end at 0x10CB7 and so touch the pages at 0x10000 and 0x10800,
    // neither of which is filled completely.
    const std::vector<std::uint8_t> data(3000, 0x5A);
    RUN program;
    program.program = true;
    program.verify = true;
    EXPECT_EQ(execute(program, data, 0x10100), 0);
    auto contents = runcorrel_test_contents("onchip");
    EXPECT_EQ(std::vector<std::uint8_t>(contents.begin() + 0x10100, contents.begin() + 0x10100 + 3000), data);
    // Was 0x11 and lies in the same page as the start of the data, so it went with the erase.
    EXPECT_EQ(contents[0x10000], 0xFF);

    // With preserve the bytes around the data stay.
    runcorrel_test_fill("onchip", 0x20000, std::vector<std::uint8_t>(8192, 0x22));
    program.preserve = true;
    EXPECT_EQ(execute(program, {1, 2, 3, 4}, 0x20010), 0);
    contents = runcorrel_test_contents("onchip");
    // The bytes directly before and after the four programmed ones are looked at, where an error
    // in putting the page together would show first.
    EXPECT_EQ(contents[0x2000F], 0x22);
    EXPECT_EQ(contents[0x20010], 1);
    EXPECT_EQ(contents[0x20014], 0x22);

    // Verify only (no CSR needed) finds a changed byte.
    RUN verify;
    verify.verify = true;
    verify.csr = 0xFFFFFFFF;
    EXPECT_EQ(execute(verify, data, 0x10100), 0);
    // Offset 0x100 of the data, where 0x5A is changed to 0.
    runcorrel_test_fill("onchip", 0x10200, {0x00});
    EXPECT_NE(execute(verify, data, 0x10100), 0);

    // Read back the whole device into a file.
    const std::string back = folder.file("back.srec");
    RUN read;
    read.read_file = back.c_str();
    // Reading goes through the window alone, so this run too does without the registers.
    read.csr = 0xFFFFFFFF;
    EXPECT_EQ(execute(read, {}, 0), 0);
    MEMAREA image;
    ASSERT_EQ(image.read_file(back.c_str()), 0);
    std::uint32_t address = 0;
    std::uint32_t length = 0;
    const std::uint8_t* bytes = nullptr;
    ASSERT_TRUE(image.extract_data(0, 0xFFFFFFFF, address, length, bytes));
    EXPECT_EQ(address, 0u);
    // No read length was set, and the result has to be the whole device: 256 pages of 2048 bytes.
    ASSERT_EQ(length, 524288u);
    contents = runcorrel_test_contents("onchip");
    EXPECT_TRUE(std::equal(bytes, bytes + length, contents.begin()));

    // Erase all.
    RUN erase;
    erase.erase_all = true;
    EXPECT_EQ(execute(erase, {}, 0), 0);
    contents = runcorrel_test_contents("onchip");
    EXPECT_EQ(std::count(contents.begin(), contents.end(), 0xFF), 524288);

    // A link failure during read back: 4, and no file.
    RUNCORREL_TARGET_BUILDER().link(CABLE, 2, 0).onchip("onchip", CSR, WINDOW, onchip_flash())
        .failing_address(WINDOW + 0x30000).install();
    const std::string failed = folder.file("failed.srec");
    read.read_file = failed.c_str();
    // The failing address lies well inside the device, so part of it has already been read when
    // the run gives up.
    EXPECT_EQ(execute(read, {}, 0), 4);
    EXPECT_TRUE(has_error("Unable to read from address 0x06030000"));
}
