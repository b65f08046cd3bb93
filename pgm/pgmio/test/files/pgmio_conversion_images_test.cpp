// Configuration-device images of a conversion: the mapping of each device kind, serial-flash
// POFs with their mode word, automatic RPD files and image names, the dummy-clock threshold,
// option 3 from an empty chain position, names that would leave the output folder, devices
// that do not fit, and the appended update image.
#include "pgmio_conversion_writer.h"

#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_asc_mapping.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_brannow_mapping.h"
#include "pgmio_ccf.h"
#include "pgmio_cfi_mapping.h"
#include "pgmio_conversion_services.h"
#include "pgmio_f2p.h"
#include "pgmio_internal_configuration_mapping.h"
#include "pgmio_logical_addr_data.h"
#include "pgmio_old_cfg_dev_mapping.h"
#include "pgmio_options.h"
#include "pgmio_pof_test_world.h"
#include "pgmio_ptags.h"
#include "test_folder.h"
#include "cfg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr unsigned CUR = 0xFFFFFFFFu;
typedef PGMIO_FLASH_MAPPING MAP;

// A page of one lane holding `bytes` bytes of `fill` in one frame (the page owns it).
std::unique_ptr<PGMIO_LOGICAL_PAGE> page_of(std::size_t bytes, unsigned char fill = 0x5A)
{
    auto page = std::make_unique<PGMIO_LOGICAL_PAGE>(1);
    auto* frame = new PGMIO_BIT_VECTOR(8 * bytes, false, PGMIO_CORE_FRAME);
    std::fill(frame->get_base_address(), frame->get_base_address() + bytes, fill);
    std::deque<PGMIO_BIT_VECTOR*> lane{frame};
    page->set_lane(lane, 0);
    return page;
}

// A serial configuration flash `name` of `bits` bits and an FPGA (not of an advanced family)
// that reaches `cascade` flashes, with dummy clocks x1 3 / 9 and x4 5 / 11 (128 / 256 Mbit);
// a setup in active-serial mode writing a POF into a private folder.
struct SERIAL_WORLD
{
    CHAIN_TEST_WORLD world;
    TEST_FOLDER folder{"conversion_images_"};
    // The setup is built with the address of this object, so it is declared above setup and
    // outlives it. A test may still change the options after construction, as the dummy-clock test
    // does with the mode, and the conversion sees the change.
    PGMIO_FILE_OPTIONS options;
    PGMIO_ASC_INFO asc_flags;
    PGMIO_PCF_FILE_INFO* flash_info = nullptr;
    const ZUR_UROICE* fpga = nullptr;
    std::unique_ptr<PGMIO_CCF> setup;
    std::vector<std::string> receipt;

    // Registers the flash and the FPGA, then builds a setup with one element with an image for
    // each page. A cascade above 1 adds bit 17 to the flash's flags. With zero pages the chain
    // stays empty, which UPDATE uses because it builds a setup of its own.
    SERIAL_WORLD(const std::string& name, std::uint32_t bits, unsigned cascade = 1, unsigned pages = 1)
        : asc_flags(cascade > 1 ? 0x20001u : 1u, 256, 64, 0x14, 0)
    {
        CHAIN_TEST_DEVICE flash;
        flash.name = name;
        flash.user_family = 10;
        flash.die = 100;  // a serial configuration device
        const ZUR_UROICE* device = world.add(flash);
        flash_info = world.give(device, bits, (1u << 7) | (1u << 13));
        flash_info->set_asc_info(&asc_flags);
        PGMIO_PCF_FILE_INFO::PTAG_MAP tags;
        tags["pof"] = {1, 2, 3, 17, PGMIO_PTAG_ASC_MODE_INFO, 8};
        flash_info->set_ptag_list(tags);
        CHAIN_TEST_DEVICE f;
        f.name = "TKFPGA";
        f.user_family = 7;
        f.info.supported_max_cascaded_asc_count = cascade;
        f.info.support_asc = true;
        // Four different counts, so the value found in a mode word tells which of them was taken.
        f.info.spi_dummy_clk_x1_128mb = 3;
        f.info.spi_dummy_clk_x1_256mb = 9;
        f.info.spi_dummy_clk_x4_128mb = 5;
        f.info.spi_dummy_clk_x4_256mb = 11;
        fpga = world.add(f);
        world.give(fpga, 64, (1u << 7) | (1u << 13));
        options.set_mode(PGMIO_CONFIG_SCHEME(7));
        options.set_create_pof_file(true);
        options.set_create_pfl_file(false);
        options.set_configuration_eprom(name);
        // The other outputs take their names from design.pof: design_auto.rpd, design.map,
        // design.rbf and, for further flashes, design_1.pof.
        setup = std::make_unique<PGMIO_CCF>(FIO_PATH(folder.file("design.pof")), name, &options, 1, pages);
        for (unsigned p = 0; p < pages; ++p)
            add_element(p, true);
    }
    // With with_image false the element has a path but no bitfield, which is the empty position of
    // the option 3 test.
    void add_element(unsigned page, bool with_image)
    {
        auto* e = new PGM_CHAIN_ELEMENT(fpga);
        e->set_path(FIO_PATH("/tmp/in/a.sof"));
        if (with_image)
            e->set_bitfield(new PGMIO_BITFIELD("t", 64));
        setup->add_chain_element(e, CUR, 0, page);
    }
};

// Reads the payload's first four bytes, lowest first: 67 06 00 00 gives 0x667. The cast to
// unsigned char keeps a byte of 0x80 or more from being sign-extended over the higher bits.
// Missing bytes count as zero.
std::uint32_t le32(const std::string& data)
{
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4 && k < data.size(); ++k)
        v |= std::uint32_t(static_cast<unsigned char>(data[k])) << (8 * k);
    return v;
}

// Gives the first packet with the tag, or null. The pointer leads into the caller's vector, so
// that vector has to stay alive and unchanged while the pointer is used.
const POF_TEST_PACKET* packet(const std::vector<POF_TEST_PACKET>& packets, std::uint16_t tag)
{
    for (const POF_TEST_PACKET& p : packets)
        if (p.tag == tag)
            return &p;
    return nullptr;
}

// Trailing zero bytes are dropped, so a zero-padded name compares equal to the plain one. A null
// packet gives a marker text instead, and the comparison then fails with a message rather than a
// crash.
std::string text_of(const POF_TEST_PACKET* p)
{
    if (p == nullptr)
        return "<none>";
    std::string s = p->payload;
    while (!s.empty() && s.back() == '\0')
        s.pop_back();
    return s;
}
}  // namespace

TEST(PgmioConversionImages, MappingFollowsTheDeviceKind)
{
    struct ROW
    {
        int user_family;
        int mode;
        std::function<bool(const PGMIO_FLASH_MAPPING*)> is_kind;
        const char* kind;
    } rows[] = {
        {10, 7, [](const MAP* m) { return dynamic_cast<const PGMIO_ASC_MAPPING*>(m) != nullptr; }, "serial"},
        {21, 0, [](const MAP* m) { return dynamic_cast<const PGMIO_OLD_CFG_DEV_MAPPING*>(m) != nullptr; }, "older 1"},
        {22, 0, [](const MAP* m) { return dynamic_cast<const PGMIO_OLD_CFG_DEV_MAPPING*>(m) != nullptr; }, "older 2"},
        {34, 0, [](const MAP* m) { return dynamic_cast<const PGMIO_CFI_MAPPING*>(m) != nullptr; }, "CFI"},
        {58, 0, [](const MAP* m) { return dynamic_cast<const PGMIO_BRANNOW_MAPPING*>(m) != nullptr; }, "config flash"},
        {61, 14,
         [](const MAP* m) { return dynamic_cast<const PGMIO_INTERNAL_CONFIGURATION_MAPPING*>(m) != nullptr; },
         "on-chip"},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.kind);
        CHAIN_TEST_WORLD world;
        const ZUR_UROICE* device = world.add("TKDEV", row.user_family);
        world.give(device, 1u << 16);
        PGMIO_FILE_OPTIONS options;
        options.set_mode(PGMIO_CONFIG_SCHEME(row.mode));
        options.set_create_pfl_file(false);
        options.set_configuration_eprom("TKDEV");
        PGMIO_CCF setup(FIO_PATH("/tmp/out/design.pof"), "TKDEV", &options, 1, 1);
        // Needed by the on-chip row: the second loop shows mode 14 refused when this step is left
        // out.
        setup.set_internal_configuration_option(options.get_internal_configuration_option());
        PGMIO_FLASH_MAPPING* raw = nullptr;
        pgmio_create_flash_mapping(setup, device, &raw, nullptr);
        // Takes the mapping over at once, so it is freed even when an assertion below ends the
        // test.
        std::unique_ptr<PGMIO_FLASH_MAPPING> mapping(raw);
        ASSERT_NE(mapping, nullptr);
        EXPECT_TRUE(row.is_kind(mapping.get()));
    }
    // Refused with one error: outside mode 14 an on-chip device is no configuration device;
    // in mode 14 it needs the setup's internal configuration options.
    for (const int mode : {0, 14})
    {
        SCOPED_TRACE(mode);
        CHAIN_TEST_WORLD world;
        // In mode 0 the device is of family 7, which has no row above. In mode 14 it is of family
        // 61 as in the on-chip row, but the setup is never given its internal configuration
        // options.
        const ZUR_UROICE* device = world.add("TKDEV", mode == 0 ? 7 : 61);
        world.give(device, 1u << 16);
        PGMIO_FILE_OPTIONS options;
        options.set_mode(PGMIO_CONFIG_SCHEME(mode));
        options.set_configuration_eprom("TKDEV");
        PGMIO_CCF setup(FIO_PATH("/tmp/out/design.pof"), "TKDEV", &options, 1, 1);
        PGMIO_FLASH_MAPPING* raw = nullptr;
        MSG_TEST_CAPTURE capture;
        pgmio_create_flash_mapping(setup, device, &raw, nullptr);
        EXPECT_EQ(raw, nullptr);
        EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
        if (mode == 14)
        {
            EXPECT_EQ(capture.messages().back().text,
                      "Can't generate the programming files -- the setup gives no internal configuration options "
                      "for device TKDEV");
        }
    }
}

TEST(PgmioConversionImages, SerialFlashPofWithModeWordAndAutomaticRpd)
{
    SERIAL_WORLD w("TKQ16", 16u << 20);
    w.setup->set_auto_create_rpd(true);
    auto page = page_of(0x40);
    ASSERT_TRUE(pgmio_write_conversion_files({page.get()}, *w.setup, &w.receipt, 0));
    const std::vector<POF_TEST_PACKET> packets = pof_test_packets(test_read_file(w.folder.file("design.pof")));
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(text_of(packet(packets, PGMIO_PTAG_DEVICE_NAME)), "TKQ16");
    const POF_TEST_PACKET* mode = packet(packets, PGMIO_PTAG_ASC_MODE_INFO);
    ASSERT_NE(mode, nullptr);
    // Mode 7, an FPGA outside the advanced families (bit 5), bit 6, the x1 dummy clocks of a
    // flash below 256 Mbit at bit 9, and a chain in use (bit 13 clear).
    EXPECT_EQ(le32(mode->payload), 7u | 0x20u | 0x40u | (3u << 9));
    // The automatic RPD: the used bytes of the one flash, the page after a byte of read padding
    // (eight dummy clocks of the FPGA's first read).
    const std::string rpd = test_read_file(w.folder.file("design_auto.rpd"));
    ASSERT_EQ(rpd.size(), 0x41u);
    EXPECT_EQ(rpd.substr(1), std::string(0x40, '\x5A'));
    ASSERT_EQ(w.receipt.size(), 1u);
    EXPECT_NE(w.receipt[0].find(w.folder.file("design.pof")), std::string::npos);
    EXPECT_EQ(w.options.get_n_pof_files(), 1u);
}

TEST(PgmioConversionImages, DummyClocksSwitchAt256Mbit)
{
    struct ROW
    {
        // Bits of flash: 0x08000000 is 128 Mbit and 0x10000000 is 256 Mbit. Mode 7 takes the x1
        // counts, 3 at the smaller size and 9 at the larger, and mode 13 takes an x4 count, 5 at
        // 128 Mbit.
        std::uint32_t bits;
        int mode;
        unsigned dummy;
    } rows[] = {
        {0x08000000u, 7, 3},
        {0x10000000u, 7, 9},
        {0x08000000u, 13, 5},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << row.bits << " mode " << std::dec << row.mode);
        SERIAL_WORLD w("TKQ", row.bits);
        w.options.set_mode(PGMIO_CONFIG_SCHEME(row.mode));
        w.setup->set_mem_map_file(true);
        auto page = page_of(0x20);
        ASSERT_TRUE(pgmio_write_conversion_files({page.get()}, *w.setup, nullptr, 0));
        const std::vector<POF_TEST_PACKET> packets = pof_test_packets(test_read_file(w.folder.file("design.pof")));
        const POF_TEST_PACKET* mode = packet(packets, PGMIO_PTAG_ASC_MODE_INFO);
        ASSERT_NE(mode, nullptr);
        // Bits 9 to 12 are read as the dummy clocks and bits 0 to 4 as the mode. For the second
        // row 9 << 9 is 0x1200, and shifting back and masking with 0xF gives 9.
        EXPECT_EQ((le32(mode->payload) >> 9) & 0xFu, row.dummy);
        EXPECT_EQ(le32(mode->payload) & 0x1Fu, static_cast<unsigned>(row.mode));
        // The map file states the same count in words, so both outputs must come to one value.
        const std::string map = test_read_file(w.folder.file("design.map"));
        EXPECT_NE(map.find("dummy clock cycle: " + std::to_string(row.dummy)), std::string::npos) << map;
    }
}

TEST(PgmioConversionImages, CascadedFlashesGetNumberedImagesAndRpdFiles)
{
    // 8u << 20 bits is 1 MB for each of the three flashes. The 2.5 MB page fills the first two and
    // puts the remaining half megabyte in the third.
    SERIAL_WORLD w("TKQ8", 8u << 20, 3);
    w.setup->set_auto_create_rpd(true);
    // Three flashes of 1 MB: a page of 2.5 MB runs into the third.
    auto page = page_of((5u << 20) / 2);
    ASSERT_TRUE(pgmio_write_conversion_files({page.get()}, *w.setup, &w.receipt, 0));
    for (const char* name : {"design.pof", "design_1.pof", "design_2.pof"})
    {
        SCOPED_TRACE(name);
        const std::vector<POF_TEST_PACKET> packets = pof_test_packets(test_read_file(w.folder.file(name)));
        ASSERT_FALSE(packets.empty());
        EXPECT_EQ(text_of(packet(packets, PGMIO_PTAG_DEVICE_NAME)), "TKQ8");
    }
    // The first two flashes are full, so their RPD files have the whole 1 MB. The first file has
    // no number; in the second, _auto follows the number.
    EXPECT_EQ(test_read_file(w.folder.file("design_auto.rpd")).size(), 1u << 20);
    EXPECT_EQ(test_read_file(w.folder.file("design_1_auto.rpd")).size(), 1u << 20);
    EXPECT_EQ(w.options.get_n_pof_files(), 3u);
    // One line for each POF; as with a single flash, the RPD files are not listed.
    EXPECT_EQ(w.receipt.size(), 3u);
}

TEST(PgmioConversionImages, EmptyChainPositionSetsOptionThree)
{
    for (const bool empty : {false, true})
    {
        SCOPED_TRACE(empty);
        SERIAL_WORLD w("TKQ16", 16u << 20, 1, 1);
        // The constructor has already put an element with an image on page 0, so this is a second
        // one on the same page. Only its missing image differs between the two passes.
        w.add_element(0, !empty);
        auto page = page_of(0x10);
        ASSERT_TRUE(pgmio_write_conversion_files({page.get()}, *w.setup, nullptr, 0));
        EXPECT_EQ(static_cast<bool>(w.options.get_option_value(PGMIO_PCF_OPTIONS_ENUM(3))), empty);
    }
}

TEST(PgmioConversionImages, PageNamesMustStayInTheOutputFolder)
{
    cfg_set_value("PGM_DUMP_RAW_RPD_PAGE", "on");
    SERIAL_WORLD w("TKQ16", 16u << 20);
    auto page = page_of(0x10);
    w.setup->set_page_user_name("inner", 0);
    ASSERT_TRUE(pgmio_write_conversion_files({page.get()}, *w.setup, nullptr, 0));
    // 0x10 bytes of page and one of read padding. The name is put together from design_auto_, the
    // page's user name and _page0.
    EXPECT_EQ(test_read_file(w.folder.file("design_auto_inner_page0.rpd")).size(), 0x11u);

    // Put into the file name this gives design_auto_x/../../escaped_page0.rpd: the first ..
    // cancels design_auto_x and the second leaves the output folder, so the file would land at
    // ../escaped_page0.rpd.
    w.setup->set_page_user_name("x/../../escaped", 0);
    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(pgmio_write_conversion_files({page.get()}, *w.setup, nullptr, 0));
    // Switched off before the ASSERT below, which could otherwise end the test with the setting
    // still on.
    cfg_set_value("PGM_DUMP_RAW_RPD_PAGE", "off");
    ASSERT_EQ(msg_test_get_messages().size(), 1u);
    EXPECT_EQ(msg_test_get_messages()[0].name, "EPGMIO_FILE_IO_ERROR");
    EXPECT_FALSE(std::filesystem::exists(w.folder.file("../escaped_page0.rpd")));
    EXPECT_FALSE(std::filesystem::exists(w.folder.file("design_auto_x/../../escaped_page0.rpd")));
}

TEST(PgmioConversionImages, DoesNotFitStillWritesStreamsWithASummary)
{
    for (const bool summary : {true, false})
    {
        SCOPED_TRACE(summary);
        SERIAL_WORLD w("TKQ1", 1u << 20);
        w.setup->set_compiler_flow(true);  // the assembler's flow asks for both files
        w.options.set_create_rbf_file(true);
        // The flash has 1u << 20 bits, which is 1u << 17 bytes, so this page is one byte too long.
        auto page = page_of((1u << 17) + 1);
        MSG_TEST_CAPTURE capture;
        // Both passes fail and write no POF. The receipt decides about the rest: with one the RBF
        // is still written, without it is not.
        EXPECT_FALSE(pgmio_write_conversion_files({page.get()}, *w.setup, summary ? &w.receipt : nullptr, 0));
        EXPECT_EQ(chain_test_count("WPGMIO_CANT_FIT_ASM"), 1u);
        EXPECT_FALSE(std::filesystem::exists(w.folder.file("design.pof")));
        EXPECT_EQ(std::filesystem::exists(w.folder.file("design.rbf")), summary);
    }
}

TEST(PgmioConversionImages, RefusedSetupWritesNothingAndFails)
{
    SERIAL_WORLD w("TKQ16", 16u << 20);
    w.options.set_mode(PGMIO_CONFIG_SCHEME(0));  // a scheme neither device takes
    auto page = page_of(0x10);
    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(pgmio_write_conversion_files({page.get()}, *w.setup, &w.receipt, 0));
    EXPECT_FALSE(msg_test_get_messages().empty());
    EXPECT_TRUE(w.folder.names().empty());
    EXPECT_TRUE(w.receipt.empty());
}

namespace
{
// Values copied out of a block while the mapping is at hand, so a test can read them after the
// write has finished.
struct BLOCK_SEEN
{
    std::string name;
    std::uint32_t start;
    std::uint32_t bits;
    // The second byte of a block of more than 8 bits, not the first: the first byte of a new page
    // is read padding and would not tell its fill.
    unsigned char first;
    bool updated;
};

// Hands out a mapping that records the main blocks it is asked to place and answers with one
// blank image of the flash.
class RECORDING_MAPPINGS final : public PGMIO_CONVERSION_MAPPING_SOURCE
{
public:
    // Registers this object and keeps the source it replaces, which the destructor puts back.
    // m_replaced is declared last, so seen and boot are already constructed when the object
    // becomes reachable through the registration.
    RECORDING_MAPPINGS() : m_replaced(pgmio_register_conversion_mapping_source(this)) {}
    ~RECORDING_MAPPINGS() override { pgmio_register_conversion_mapping_source(m_replaced); }
    std::vector<BLOCK_SEEN> seen;
    BLOCK_SEEN boot{};

    PGMIO_FLASH_MAPPING* create_mapping(PGMIO_CCF&, const ZUR_UROICE*, const PGMIO_PCF_FILE_INFO* pcf) override
    {
        return new MAPPING(*this, pcf);
    }

private:
    class MAPPING final : public PGMIO_FLASH_MAPPING
    {
    public:
        MAPPING(RECORDING_MAPPINGS& owner, const PGMIO_PCF_FILE_INFO* pcf) : m_owner(owner) { set_pcf_file_info(pcf); }
        // Records the boot-information block if there is one, then the main blocks in index order,
        // so seen[2] is main block 2. The blocks are not placed in the returned image, which has
        // the device's size; tests therefore check the recorded blocks, not the flash contents.
        bool create_flash_image(std::vector<PGMIO_BITFIELD*>& images, PGMIO_CCF*, bool* cant_fit, std::uint32_t*,
                                bool, std::uint32_t*, std::uint32_t*) override
        {
            if (cant_fit != nullptr)
                *cant_fit = false;
            if (const PGMIO_LOGICAL_ADDR_DATA* b = get_cmf_data_ptr())
                m_owner.boot = {b->get_name(), b->get_page_start_address(), b->get_size(),
                                static_cast<unsigned char>(b->get_size() > 8 ? b->get_data()[1] : 0), b->is_updated()};
            for (unsigned i = 0; i < get_n_pages(PGMIO_MAIN_BLOCK); ++i)
            {
                const PGMIO_LOGICAL_ADDR_DATA* b = get_block(PGMIO_MAIN_BLOCK, i);
                m_owner.seen.push_back({b->get_name(), b->get_page_start_address(), b->get_size(),
                                        static_cast<unsigned char>(b->get_data() != nullptr ? b->get_data()[b->get_size() > 8 ? 1 : 0] : 0),
                                        b->is_updated()});
            }
            images.push_back(new PGMIO_BITFIELD("Programmer", get_pcf_file_info()->get_device_bit_count(), true));
            return true;
        }

    private:
        RECORDING_MAPPINGS& m_owner;
    };
    PGMIO_CONVERSION_MAPPING_SOURCE* m_replaced;
};

// An appended update of the flash of `w`: page 0 holds the existing image (blocks Page_0 to
// Page_2 of 0x100 bytes at 0, 0x1000 and 0x2000, filled 0x11, 0x22, 0x33; a block may be moved
// with `third_start`), page 1 the new configuration.
struct UPDATE
{
    // Zero pages leave the chain of w.setup empty; the tests of this struct use the setup below. w
    // comes first, since the constructor looks TKQ1 up in the catalogue that w fills.
    SERIAL_WORLD w{"TKQ1", 1u << 20, 1, 0};
    std::unique_ptr<PGMIO_CCF> setup;
    // Also attached to the existing image; kept here so that a test can set the image's mode word
    // after construction.
    PGMIO_SEC_BITFIELD* sec = nullptr;
    // One byte is enough, because the content of page 0 is taken from the blocks of the existing
    // image and not from this page.
    std::unique_ptr<PGMIO_LOGICAL_PAGE> old_page = page_of(1);
    std::unique_ptr<PGMIO_LOGICAL_PAGE> new_page = page_of(0x40);

    explicit UPDATE(std::uint32_t third_start = 0x2000)
    {
        setup = std::make_unique<PGMIO_CCF>(FIO_PATH(w.folder.file("update.pof")), "TKQ1", &w.options, 1, 2);
        auto* image = new PGMIO_BITFIELD("t", 1u << 20);
        std::fill(image->get_base_address(), image->get_base_address() + (1u << 17), 0xFF);
        auto* old_map = new PGMIO_FLASH_MAPPING();
        const std::uint32_t starts[3] = {0, 0x1000, third_start};
        for (unsigned i = 0; i < 3; ++i)
        {
            const std::vector<unsigned char> data(0x100, static_cast<unsigned char>(0x11 * (i + 1)));
            old_map->add_block(MAP::PGMIO_MAIN_BLOCK,
                               new PGMIO_LOGICAL_ADDR_DATA(starts[i], 0xFFFFFFFFu, data.data(), 0x800, 0x800,
                                                           "Page_" + std::to_string(i), 0, 0, false, false, false));
            // A start past the image's 1u << 17 bytes is not copied, as it would write outside the
            // buffer. The mapping lists the block all the same, which is the mismatch the
            // invalid-file test needs.
            if (starts[i] < (1u << 17))
                std::copy(data.begin(), data.end(), image->get_base_address() + starts[i]);
        }
        sec = new PGMIO_SEC_BITFIELD(0, false);
        sec->set_flash_mapping(old_map);
        image->set_sec_bitfield(sec);
        auto* existing = new PGM_CHAIN_ELEMENT(ZUR_UROICE_INDEX::lookup_device("TKQ1"));
        existing->set_path(FIO_PATH(w.folder.file("old.pof")));
        existing->set_bitfield(image);
        setup->add_chain_element(existing, CUR, 0, 0);
        auto* fresh = new PGM_CHAIN_ELEMENT(w.fpga);
        fresh->set_path(FIO_PATH("/tmp/in/new.sof"));
        fresh->set_bitfield(new PGMIO_BITFIELD("t", 64));
        setup->add_chain_element(fresh, CUR, 0, 1);
        setup->set_apnd_remote_update(true);
    }
    bool write() { return pgmio_write_update_image_files({old_page.get(), new_page.get()}, *setup); }
    // The flash image of the written POF.
    std::string image() const
    {
        const std::vector<POF_TEST_PACKET> packets = pof_test_packets(test_read_file(w.folder.file("update.pof")));
        const POF_TEST_PACKET* data = packet(packets, PGMIO_PTAG_CRAM_DATA);
        return data != nullptr && data->payload.size() > 12 ? data->payload.substr(12) : std::string();
    }
    std::uint32_t mode_word() const
    {
        const std::vector<POF_TEST_PACKET> packets = pof_test_packets(test_read_file(w.folder.file("update.pof")));
        const POF_TEST_PACKET* mode = packet(packets, PGMIO_PTAG_ASC_MODE_INFO);
        // Without the packet the result is a value no row expects, so a missing packet cannot pass
        // for a mode word of 0.
        return mode != nullptr ? le32(mode->payload) : 0xDEADBEEFu;
    }
};
}  // namespace

TEST(PgmioUpdateImage, PageFlagsPickTheBlockToReplace)
{
    RECORDING_MAPPINGS mappings;
    UPDATE u;
    u.setup->set_page_number(2, 1);  // page flags 4: main block 2
    ASSERT_TRUE(u.write());
    ASSERT_EQ(mappings.seen.size(), 3u);
    // The other blocks are copied from the existing image at their old places; block 2 holds
    // the new page (second byte: data after the byte of read padding) and keeps its address.
    EXPECT_EQ(mappings.seen[0].name, "Page_0");
    EXPECT_EQ(mappings.seen[0].first, 0x11);
    EXPECT_FALSE(mappings.seen[0].updated);
    EXPECT_EQ(mappings.seen[1].start, 0x1000u);
    EXPECT_EQ(mappings.seen[1].first, 0x22);
    EXPECT_EQ(mappings.seen[2].start, 0x2000u);
    EXPECT_EQ(mappings.seen[2].first, 0x5A);
    EXPECT_TRUE(mappings.seen[2].updated);
    // No start address was set for page 1; the write has stored the replaced block's address in
    // the setup.
    EXPECT_EQ(u.setup->get_start_address(1), 0x2000u);
    EXPECT_TRUE(std::filesystem::exists(u.w.folder.file("update.pof")));
}

TEST(PgmioUpdateImage, UnmatchedPageBecomesANewBlock)
{
    RECORDING_MAPPINGS mappings;
    UPDATE u;
    u.setup->set_page_number(5, 1);  // no block 5 in the existing image
    ASSERT_TRUE(u.write());
    // The three old blocks, block 2 with its old fill, and the new page after them.
    ASSERT_EQ(mappings.seen.size(), 4u);
    EXPECT_EQ(mappings.seen[2].first, 0x33);
    EXPECT_FALSE(mappings.seen[2].updated);
    EXPECT_EQ(mappings.seen[3].first, 0x5A);
    EXPECT_TRUE(mappings.seen[3].updated);
}

TEST(PgmioUpdateImage, GivenStartOtherThanTheBlockIsRefused)
{
    UPDATE u;
    u.setup->set_page_number(2, 1);
    u.setup->set_addr_scheme(1, PGMIO_PAGE_ADDRESS_MODE(1));
    // 0x3000 against the 0x2000 where block 2 lies. A page that replaces a block cannot move it,
    // so the write is refused instead of one of the two addresses being picked.
    u.setup->set_start_address(0x3000, 1);
    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(u.write());
    EXPECT_EQ(chain_test_count("OPGMIO_INVALID_START_ADDR_SPECIFIED"), 1u);
    EXPECT_FALSE(std::filesystem::exists(u.w.folder.file("update.pof")));
}

TEST(PgmioUpdateImage, BlockOutsideTheExistingImageIsAnInvalidFile)
{
    UPDATE u(0x100000);  // past the 128 KB of the existing image
    // Page 1 replaces block 0, so block 2 is among those to be copied from the existing image,
    // where 0x100000 lies beyond its 0x20000 bytes.
    u.setup->set_page_number(0, 1);
    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(u.write());
    ASSERT_EQ(msg_test_get_messages().size(), 1u);
    EXPECT_EQ(msg_test_get_messages()[0].name, "EPGMIO_INVALID_FILE");
    EXPECT_FALSE(std::filesystem::exists(u.w.folder.file("update.pof")));
}

TEST(PgmioUpdateImage, ModeWordOfTheExistingImageIsKept)
{
    struct ROW
    {
        // In the first row the kept word is 0xA4D, with mode 13 although the options say mode 7.
        // In the second, 0 is no active-serial word, so one is made from mode 7 and bit 5: 0x27.
        std::uint32_t existing;
        std::uint32_t expected;
    } rows[] = {
        {13u | (5u << 9) | 0x40u, 13u | (5u << 9) | 0x40u},  // an active-serial word is kept
        {0u, 7u | 0x20u},                                     // otherwise the mode, not advanced
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.existing);
        RECORDING_MAPPINGS mappings;
        UPDATE u;
        u.sec->set_asc_mode_info(row.existing);
        u.setup->set_page_number(5, 1);
        ASSERT_TRUE(u.write());
        EXPECT_EQ(u.mode_word(), row.expected);
    }
}

TEST(PgmioUpdateImage, DifferenceFileOfASerialFlashIsRefused)
{
    RECORDING_MAPPINGS mappings;
    UPDATE u;
    u.setup->set_page_number(2, 1);
    // The same page number succeeds in PageFlagsPickTheBlockToReplace, so the difference path
    // alone causes the refusal, and the ordinary update.pof is not written either.
    u.setup->set_diff_path(FIO_PATH(u.w.folder.file("update_diff.pof")));
    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(u.write());
    ASSERT_EQ(msg_test_get_messages().size(), 1u);
    EXPECT_EQ(msg_test_get_messages()[0].name, "EPGMIO_INVALID_CONVERSION_SETTING");
    EXPECT_FALSE(std::filesystem::exists(u.w.folder.file("update.pof")));
    EXPECT_FALSE(std::filesystem::exists(u.w.folder.file("update_diff.pof")));
}

TEST(PgmioConversionImages, BootInformationPageComesFirst)
{
    RECORDING_MAPPINGS mappings;
    SERIAL_WORLD w("TKQ16", 16u << 20);
    w.setup->set_is_cmf_reg_used(true);
    // A fill other than 0x5A, so the two pages cannot be mistaken for each other.
    auto boot = page_of(0x20, 0xB0);
    auto page = page_of(0x40);
    // With the boot-information page, entry 0 is that page and entry 1 the setup's page 0.
    ASSERT_TRUE(pgmio_write_conversion_files({boot.get(), page.get()}, *w.setup, nullptr, 0));
    EXPECT_EQ(mappings.boot.name, "BOOT_INFO");
    EXPECT_EQ(mappings.boot.first, 0xB0);
    // One main block for two pages: the boot page is kept apart and does not shift the numbering,
    // so the setup's page is still Page_0.
    ASSERT_EQ(mappings.seen.size(), 1u);
    EXPECT_EQ(mappings.seen[0].name, "Page_0");
    EXPECT_EQ(mappings.seen[0].first, 0x5A);
}
