// The on-chip flash driver against the stand-in's on-chip flash and JTAG chain, with the device
// data from a source of the test's own.
#include "flashprog_onchip.h"

#include "kivo2_programmer_engine.h"
#include "kivo2_state.h"
#include "kivo2flash.h"
#include "memarea.h"
#include "msg_test.h"
#include "nandrel_test_target.h"
#include "runcorrel_test.h"
#include "tarrocky_test.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
constexpr std::uint32_t CSR = 0x05000000;
constexpr std::uint32_t WINDOW = 0x06000000;
constexpr std::uint32_t IDCODE = 0x020F30DD;
const char* const CABLE = "USB-Kivo [1-1]";

class TEST_SOURCE final : public ONCHIP_DEVICE_SOURCE
{
public:
    bool lookup(std::uint32_t idcode, ONCHIP_DEVICE& device) const override
    {
        auto it = devices.find(idcode);
        if (it == devices.end())
            return false;
        device = it->second;
        return true;
    }
    bool blocks(const ONCHIP_DEVICE& device, std::uint32_t (&bits)[5]) const override
    {
        if (!has_table)
            return false;
        (void)device;
        std::copy(std::begin(block_bits), std::end(block_bits), bits);
        return true;
    }
    std::map<std::uint32_t, ONCHIP_DEVICE> devices;
    bool has_table = true;
    std::uint32_t block_bits[5] = {65536 * 8, 65536 * 8, 131072 * 8, 131072 * 8, 131072 * 8};
};

class FlashprogOnchip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        source.devices[IDCODE] = ONCHIP_DEVICE{"TK4ZB", 61, 717, nullptr};
        flashprog_onchip_register_source(&source);
        tarrocky_test_reset();
        tarrocky_test_add_cable(CABLE, {{0x12345001, 10}, {IDCODE, 10}});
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
        flashprog_onchip_register_source(nullptr);
    }
    void build(int device_index, std::uint32_t csr = CSR, bool status_in_ram = false)
    {
        driver.reset();
        session.reset();
        RUNCORREL_TARGET_BUILDER builder;
        builder.link(CABLE, device_index, 0).ram("ram", 0, 0x10000).onchip("onchip", CSR, WINDOW, RUNCORREL_ONCHIP{});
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
    bool has_error(const std::string& text)
    {
        for (const MSG_TEST_RECORD& record : msg_test_get_messages())
            if (record.text == text)
                return true;
        return false;
    }

    TEST_SOURCE source;
    KIVO2_PROGRAMMER_ENGINE engine;
    std::unique_ptr<TEST_FLASH_SESSION> session;
    std::unique_ptr<FLASHPROG_ONCHIP> driver;
};
}  // namespace

TEST_F(FlashprogOnchip, IdentifiesTheDeviceAndItsLayout)
{
    struct ROW
    {
        const char* trace;
        int family;
        int die;
        std::uint32_t bits[5];
        bool table;
        int index;
        int result;
        const char* message;
        std::vector<ERASE_REGION> regions;
    };
    const ROW rows[] = {
        {"all five blocks", 61, 717, {65536 * 8, 65536 * 8, 131072 * 8, 131072 * 8, 131072 * 8}, true, 2, 0, nullptr,
         {{0, 8, 8192}, {65536, 8, 8192}, {131072, 16, 8192}, {262144, 16, 8192}, {393216, 16, 8192}}},
        {"blocks 1, 2 and 5 only", 61, 690, {4096 * 8, 8192 * 8, 0, 0, 2048 * 8}, true, 2, 0, nullptr,
         {{0, 2, 2048}, {4096, 4, 2048}, {12288, 1, 2048}}},
        {"family not 61", 47, 717, {}, true, 2, 8, "On-chip flash programming is not supported for this device family",
         {}},
        {"device 700", 61, 700, {}, true, 2, 8, "Missing page size information", {}},
        {"no block table", 61, 717, {}, false, 2, 8, "No on-chip flash layout for device TK4ZB", {}},
        {"no block of any size", 61, 717, {0, 0, 0, 0, 0}, true, 2, 8, "No on-chip flash layout for device TK4ZB", {}},
        {"index past the chain", 61, 717, {}, true, 3, 8, "Failed to identify device", {}},
        {"index 0", 61, 717, {}, true, 0, 8, "Failed to identify device", {}},
        {"device not in the catalogue", 61, 717, {}, true, 1, 8, "Failed to identify device", {}},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.trace);
        source.devices[IDCODE] = ONCHIP_DEVICE{"TK4ZB", row.family, row.die, nullptr};
        source.has_table = row.table;
        std::copy(std::begin(row.bits), std::end(row.bits), source.block_bits);
        tarrocky_test_add_cable(CABLE, {{0x12345001, 10}, {IDCODE, 10}});  // unscanned again
        build(row.index);
        EXPECT_EQ(driver->identify(), row.result);
        // The on-chip monitor is selected whatever the outcome.
        EXPECT_EQ(session->get()->m_flash_monitor, kivo2_monitor(KIVO2_MONITOR_ONCHIP));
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
    driver.reset();
    session.reset();
    RUNCORREL_ONCHIP flash;
    flash.read_only = 0x5;  // UFM1 and CFM2
    RUNCORREL_TARGET_BUILDER().link(CABLE, 2, 0).onchip("onchip", CSR, WINDOW, flash).install();
    session = std::make_unique<TEST_FLASH_SESSION>();
    driver = std::make_unique<FLASHPROG_ONCHIP>(session->get(), &engine, WINDOW, CSR);
    msg_test_set_debug_level(2);
    ASSERT_EQ(driver->identify(), 0);
    msg_test_set_debug_level(0);
    const std::vector<std::string> traces = lines(MSG_TEST_DEBUG);
    for (const char* line : {"Device name is TK4ZB", "Looking for control and status registers at address 0x05000000",
                             "  Valid registers found", "Sectors are:", "  UFM1: Read only / Hidden",
                             "  UFM0: Read and write", "  CFM2: Read only / Hidden", "  CFM0: Read and write",
                             "Page size is 8192 bytes", "Device size is 512KByte (4Mbit)", "Erase regions are:",
                             "  offset        0:   8 x 8K", "  offset    60000:  16 x 8K"})
        EXPECT_NE(std::find(traces.begin(), traces.end(), line), traces.end()) << line;
}

TEST_F(FlashprogOnchip, ChainFailures)
{
    // A chain count past anything real is refused, not allocated.
    std::vector<TARROCKY_CHAIN_DEVICE> long_chain(4097, TARROCKY_CHAIN_DEVICE{IDCODE, 10});
    tarrocky_test_add_cable(CABLE, long_chain);
    build(2);
    EXPECT_EQ(driver->identify(), 8);
    EXPECT_TRUE(has_error("Failed to read device chain"));

    tarrocky_test_add_cable(CABLE, {{IDCODE, 10}});
    build(1);
    tarrocky_test_fail(TARROCKY_FIND_HARDWARE, JSRV_ERROR_NOT_FOUND);
    EXPECT_EQ(driver->identify(), 8);
    EXPECT_TRUE(has_error("Failed to find chain"));

    build(1);
    tarrocky_test_fail(TARROCKY_SCAN_DEVICE_CHAIN, JSRV_ERROR_NOT_FOUND);
    EXPECT_EQ(driver->identify(), 8);
    EXPECT_TRUE(has_error("Failed to read device chain"));
}

TEST_F(FlashprogOnchip, ProbeRestoresAStatusRegisterThatKeepsPatterns)
{
    build(2, 0x07000000, true);
    runcorrel_test_fill("csr", 0, std::vector<std::uint8_t>(8, 0xFF));
    EXPECT_EQ(driver->identify(), 8);
    EXPECT_TRUE(has_error("No CSR found at address 0x07000000"));
    const auto csr = runcorrel_test_contents("csr");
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
        std::vector<std::uint8_t> data(8192);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i * 7 + single);
        ASSERT_EQ(driver->erase_block(65536), 0);
        ASSERT_EQ(driver->program(65536, 65536, data.data(), 8192), 8192);
        std::vector<std::uint8_t> back(8192);
        EXPECT_EQ(driver->read(65536, back.data(), 8192), 8192);
        EXPECT_EQ(back, data);
        EXPECT_EQ(driver->verify(65536, data.data(), 8192), 0);
        const auto contents = runcorrel_test_contents("onchip");
        EXPECT_EQ(std::vector<std::uint8_t>(contents.begin() + 65536, contents.begin() + 65536 + 8192), data);
    }
}

TEST_F(FlashprogOnchip, ReadStopsAtAFailedLinkRead)
{
    ASSERT_EQ(driver->identify(), 0);
    RUNCORREL_TARGET_BUILDER().link(CABLE, 2, 0).onchip("onchip", CSR, WINDOW, RUNCORREL_ONCHIP{})
        .failing_address(WINDOW + 5000).install();
    session = std::make_unique<TEST_FLASH_SESSION>();
    driver = std::make_unique<FLASHPROG_ONCHIP>(session->get(), &engine, WINDOW, CSR);
    std::vector<std::uint8_t> back(8192);
    // The bytes before the failing address, not the length asked.
    EXPECT_EQ(driver->read(0, back.data(), 8192), 5000);
}

TEST_F(FlashprogOnchip, RunsThroughExecute)
{
    TEST_FOLDER folder{"onchip_"};
    driver.reset();
    session.reset();  // the engine opens its own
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
            const std::string path = folder.file("in.srec");
            EXPECT_EQ(image.write_file(path.c_str()), 0);
            EXPECT_EQ(run_engine.process_file_input(path.c_str()), 0);
        }
        return run_engine.execute();
    };

    // Program without preserve: the rest of the page is erased.
    runcorrel_test_fill("onchip", 0x10000, std::vector<std::uint8_t>(8192, 0x11));
    const std::vector<std::uint8_t> data(3000, 0x5A);
    RUN program;
    program.program = true;
    program.verify = true;
    EXPECT_EQ(execute(program, data, 0x10100), 0);
    auto contents = runcorrel_test_contents("onchip");
    EXPECT_EQ(std::vector<std::uint8_t>(contents.begin() + 0x10100, contents.begin() + 0x10100 + 3000), data);
    EXPECT_EQ(contents[0x10000], 0xFF);

    // With preserve the bytes around the data stay.
    runcorrel_test_fill("onchip", 0x20000, std::vector<std::uint8_t>(8192, 0x22));
    program.preserve = true;
    EXPECT_EQ(execute(program, {1, 2, 3, 4}, 0x20010), 0);
    contents = runcorrel_test_contents("onchip");
    EXPECT_EQ(contents[0x2000F], 0x22);
    EXPECT_EQ(contents[0x20010], 1);
    EXPECT_EQ(contents[0x20014], 0x22);

    // Verify only (no CSR needed) finds a changed byte.
    RUN verify;
    verify.verify = true;
    verify.csr = 0xFFFFFFFF;
    EXPECT_EQ(execute(verify, data, 0x10100), 0);
    runcorrel_test_fill("onchip", 0x10200, {0x00});
    EXPECT_NE(execute(verify, data, 0x10100), 0);

    // Read back the whole device into a file.
    const std::string back = folder.file("back.srec");
    RUN read;
    read.read_file = back.c_str();
    read.csr = 0xFFFFFFFF;
    EXPECT_EQ(execute(read, {}, 0), 0);
    MEMAREA image;
    ASSERT_EQ(image.read_file(back.c_str()), 0);
    std::uint32_t address = 0;
    std::uint32_t length = 0;
    const std::uint8_t* bytes = nullptr;
    ASSERT_TRUE(image.extract_data(0, 0xFFFFFFFF, address, length, bytes));
    EXPECT_EQ(address, 0u);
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
    RUNCORREL_TARGET_BUILDER().link(CABLE, 2, 0).onchip("onchip", CSR, WINDOW, RUNCORREL_ONCHIP{})
        .failing_address(WINDOW + 0x30000).install();
    const std::string failed = folder.file("failed.srec");
    read.read_file = failed.c_str();
    EXPECT_EQ(execute(read, {}, 0), 4);
    EXPECT_TRUE(has_error("Unable to read from address 0x06030000"));
}

TEST_F(FlashprogOnchip, AnIdcodeTheCatalogueDoesNotKnowIsNoDevice)
{
    flashprog_onchip_register_source(nullptr);
    tarrocky_test_add_cable(CABLE, {{0x0FFFF0FF, 10}, {0x0FFFF0FF, 10}});
    build(2);
    EXPECT_EQ(driver->identify(), 8);
    EXPECT_TRUE(has_error("Failed to identify device"));
}
