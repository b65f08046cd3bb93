// The configuration-flash device mapping: wrap-around at the device's end, the page table in
// the option register, the overlap check over wrapped and touching blocks, the update-page
// comparison, local-update pages and the refusal of a register that cannot hold the table.
#include "pgmio_brannow_mapping.h"

#include "cfg.h"
#include "msg_test.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_options.h"
#include "pgmio_pcf_fixtures.h"
#include "pgmio_pcf_info_export.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
typedef PGMIO_FLASH_MAPPING MAP;

struct RECORD
{
    int kind;
    std::int32_t addr;
    std::uint16_t size;
    bool polarity;
};

// A 512-bit register: page table (8 x 48 bits), slot enables (ones), slot codes (8 bits
// each), update flags (ones), user code and a filler.
std::vector<RECORD> register_records()
{
    return {{35, 0, 384, true}, {30, 384, 8, false}, {31, 392, 64, true},
            {11, 456, 8, false}, {10, 464, 32, true}, {12, 496, 16, true}};
}
constexpr std::uint32_t REGISTER_BYTES = 64;

// A subclass that reaches the page helpers.
class OPEN_BRANNOW_MAPPING : public PGMIO_BRANNOW_MAPPING
{
public:
    using PGMIO_BRANNOW_MAPPING::PGMIO_BRANNOW_MAPPING;
    using PGMIO_BRANNOW_MAPPING::check_update_page;
    using PGMIO_BRANNOW_MAPPING::place_local_update_page;
};

PGMIO_LOGICAL_ADDR_DATA* block(const std::string& name, std::uint32_t start, std::uint32_t bytes, unsigned char fill,
                               std::uint8_t kind = 0)
{
    std::vector<unsigned char> data(bytes, fill);
    return new PGMIO_LOGICAL_ADDR_DATA(start, 0xFFFFFFFFu, data.data(), bytes * 8, bytes * 8, name, kind, 0, false,
                                       false, false);
}

// A configuration-flash device "ZPD16" of `rows` x 65536 bits with its register at O and its
// last byte L, and a setup (programmer flow: page 0 is the boot page) with one page per size.
struct BRANNOW_WORLD
{
    TEST_FOLDER folder;
    CHAIN_TEST_WORLD world;
    PGMIO_FILE_OPTIONS options;
    PGMIO_PCF_FILE_INFO* info = nullptr;
    std::unique_ptr<PGMIO_CCF> setup;
    std::unique_ptr<OPEN_BRANNOW_MAPPING> mapping;
    std::vector<PGMIO_BITFIELD*> images;
    bool cant_fit = false;

    BRANNOW_WORLD(std::uint32_t o, std::uint32_t l, std::vector<std::uint32_t> sizes, std::uint16_t rows = 1,
                  std::vector<RECORD> records = register_records(), std::vector<std::uint32_t> blocks = {})
    {
        CHAIN_TEST_DEVICE device;
        device.name = "ZPD16";
        device.user_family = 58;
        const ZUR_UROICE* added = world.add(device);
        auto made = pgmio_test_make_brannow_device(o, l, blocks);
        pgmio_test_set_bit_count(*made, rows, 0);
        auto* list = new std::vector<PGMIO_PCF_OPTIONS*>();
        for (const RECORD& r : records)
            list->push_back(new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(r.kind), r.addr, r.size, r.polarity, 0xFF, 0));
        made->set_options_list(list);
        info = world.give(added, std::move(made));
        options.set_configuration_eprom("ZPD16");
        options.set_mode(PGMIO_CONFIG_SCHEME(0));
        setup = std::make_unique<PGMIO_CCF>(FIO_PATH(folder.file("design.pof")), "ZPD16", &options, 1,
                                            unsigned(sizes.size()));
        setup->set_tcpf_flow(true);
        mapping = std::make_unique<OPEN_BRANNOW_MAPPING>(info);
        for (unsigned i = 0; i < sizes.size(); ++i)
        {
            mapping->add_block(MAP::PGMIO_MAIN_BLOCK,
                               block("Page_" + std::to_string(i), 0, sizes[i], (unsigned char)(0x10 + i), 3));
            setup->set_page_number(i, i);
            setup->get_rankings()->push_back({2, i});
        }
    }
    ~BRANNOW_WORLD()
    {
        for (auto* image : images)
            delete image;
    }
    bool run() { return mapping->create_flash_image(images, setup.get(), &cant_fit, nullptr, false, nullptr, nullptr); }
    const unsigned char* image() const { return images.at(0)->get_base_address(); }
    // The map file, closed by deleting the mapping.
    std::string map_text()
    {
        mapping.reset();
        return test_read_file<std::string>(folder.file("design.map"));
    }
};

std::uint32_t brannow_mapping_bits_at(const unsigned char* data, std::uint64_t first, unsigned n)
{
    std::uint32_t v = 0;
    for (unsigned i = 0; i < n; ++i)
        v |= std::uint32_t((data[(first + i) / 8] >> ((first + i) % 8)) & 1) << i;
    return v;
}
}  // namespace

TEST(PgmioBrannowMapping, PageRunningPastTheEndWrapsBelowTheRegister)
{
    BRANNOW_WORLD w(0x1000, 0x1FFF, {0x1000});
    w.setup->set_mem_map_file(true);
    ASSERT_TRUE(w.run());
    const unsigned char* image = w.image();
    EXPECT_EQ(image[0x1040], 0x10);
    EXPECT_EQ(image[0x1FFF], 0x10);
    EXPECT_EQ(image[0x0000], 0x10);
    EXPECT_EQ(image[0x003F], 0x10);
    EXPECT_EQ(image[0x0040], 0xFF);
    EXPECT_EQ(w.mapping->get_block(MAP::PGMIO_MAIN_BLOCK, 0)->get_start_address(), 0x1040u);
    EXPECT_EQ(w.mapping->get_block(MAP::PGMIO_MAIN_BLOCK, 0)->get_end_address(), 0x3Fu);
    EXPECT_TRUE(w.mapping->is_wrap_used());

    // The page table: start / 2, length in nibbles of the data less the 16-bit postamble,
    // slot 0 enabled, its code the page's code byte - 1.
    const std::uint64_t reg = 0x1000 * 8;
    EXPECT_EQ(brannow_mapping_bits_at(image, reg, 23), 0x1040u / 2);
    EXPECT_EQ(brannow_mapping_bits_at(image, reg + 23, 25), (0x1000u * 8 - 16) / 16 * 4);
    EXPECT_EQ(brannow_mapping_bits_at(image, reg + 384, 8), 0xFEu);
    EXPECT_EQ(brannow_mapping_bits_at(image, reg + 392, 8), 2u);
    EXPECT_EQ(brannow_mapping_bits_at(image, reg + 400, 8), 0u);  // slot 1 unused
    EXPECT_EQ(brannow_mapping_bits_at(image, reg + 48, 23), 0u);

    const std::string map = w.map_text();
    EXPECT_NE(map.find("Page_0\t\t0x00001040\t\t0x0000003F\t(wrapped around)\n"), std::string::npos) << map;
    EXPECT_NE(map.find("OPTION BITS\t0x00001000\t\t0x0000103F\n"), std::string::npos) << map;
}

TEST(PgmioBrannowMapping, SecondWrapAndBlockBeyondTheEndAreRefused)
{
    {
        BRANNOW_WORLD w(0x1000, 0x1FFF, {0x1000, 0x100});
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(w.run());
        EXPECT_TRUE(w.cant_fit);
        EXPECT_TRUE(w.images.empty());
        const auto messages = capture.messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages.back().text.find("Main block"), std::string::npos);
    }
    {
        // Nothing of this block lies before the end: there is nothing to wrap.
        BRANNOW_WORLD w(0x1000, 0x1FFF, {});
        std::vector<unsigned char> image(0x2000, 0xFF);
        MAP::BLOCK_LIST list{block("late", 0x2100, 0x10, 0x55)};
        std::uint32_t end = 0xFFFFFFFFu;
        EXPECT_EQ(w.mapping->map_blocks(list, end, image.data(), false, 1, nullptr), 1);
        EXPECT_FALSE(w.mapping->is_wrap_used());
        delete list[0];
    }
    {
        cfg_set_on("PGM_ALLOW_MEMORY_WRAP_AROUND", false);
        BRANNOW_WORLD w(0x1000, 0x1FFF, {0x1000});
        EXPECT_FALSE(w.run());
        EXPECT_TRUE(w.cant_fit);
        cfg_reload();
    }
}

TEST(PgmioBrannowMapping, OverlapOfWrappedAndTouchingBlocks)
{
    struct ROW
    {
        const char* what;
        std::uint32_t a_start, a_bytes, b_start, b_bytes;
        int expected;
    } rows[] = {
        {"block below the wrapped rest", 0x1800, 0x1000, 0x400, 0x100, 7},
        {"block starting at the wrapped rest's end", 0x1800, 0x1000, 0x7FF, 0x100, 0},
        {"plain blocks touching", 0x100, 0x100, 0x1FF, 0x10, 0},
        {"plain blocks overlapping", 0x100, 0x100, 0x1FE, 0x10, 7},
        {"a single wrapped block", 0x1800, 0x1000, 0, 0, 0},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        BRANNOW_WORLD w(0x1000, 0x1FFF, {});
        MSG_TEST_CAPTURE capture;
        std::vector<unsigned char> image(0x2000, 0xFF);
        w.mapping->add_block(MAP::PGMIO_MAIN_BLOCK, block("A", row.a_start, row.a_bytes, 0x11));
        if (row.b_bytes != 0)
            w.mapping->add_block(MAP::PGMIO_HEX_BLOCK, block("B", row.b_start, row.b_bytes, 0x22));
        std::uint32_t end = 0xFFFFFFFFu;
        MAP::BLOCK_LIST all = w.mapping->get_block_list(MAP::PGMIO_MAIN_BLOCK);
        if (row.b_bytes != 0)
            all.push_back(w.mapping->get_block(MAP::PGMIO_HEX_BLOCK, 0));
        ASSERT_EQ(w.mapping->map_blocks(all, end, image.data(), false, 1, nullptr), 0);
        EXPECT_EQ(w.mapping->check_data_overlap(false), row.expected);
        EXPECT_EQ(capture.messages().size(), row.expected == 7 ? 1u : 0u);
    }
}

TEST(PgmioBrannowMapping, UpdatePageComparison)
{
    BRANNOW_WORLD w(0x1000, 0x1FFF, {});
    MSG_TEST_CAPTURE capture;
    EXPECT_EQ(w.mapping->check_update_page(0x7FFFFF, 0x1FFFFFF, 0x2000, 800), 0);
    EXPECT_EQ(w.mapping->check_update_page(0x2000, 801, 0x2000, 816), 0);  // the same 16-bit words
    EXPECT_TRUE(capture.messages().empty());
    EXPECT_EQ(w.mapping->check_update_page(0x2000, 800, 0x2000, 817), 2);
    EXPECT_EQ(w.mapping->check_update_page(0x2002, 800, 0x2000, 800), 2);
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].text.find("size 103 do not match original page start address 2000 and size 100"),
              std::string::npos)
        << messages[0].text;
}

TEST(PgmioBrannowMapping, LocalUpdatePageSitsAtTheEndOfItsArea)
{
    BRANNOW_WORLD w(0, 0x7FFF, {0x40, 0x100}, 4, register_records(), {0x800, 0x1000});
    w.setup->set_complete_local_update(true);
    w.setup->set_page(1);
    w.setup->set_end_address(0x3FFF, 1);
    std::uint32_t start = 0x0F00;
    ASSERT_EQ(w.mapping->place_local_update_page(1, 0x100, w.setup.get(), start), 0);
    EXPECT_EQ(start, 0x1000u);  // the next physical block
    EXPECT_EQ(w.setup->get_start_address(1), 0x1000u);
    const PGMIO_LOGICAL_ADDR_DATA* page = w.mapping->get_block(MAP::PGMIO_MAIN_BLOCK, 1);
    const std::uint32_t top = 12280;  // 0x3000 rounded down to a multiple of 10
    EXPECT_EQ(page->get_size(), top * 8);
    EXPECT_EQ(page->get_offset(), (top - 0x100) * 8);
    EXPECT_EQ(page->get_kind(), 16);
    EXPECT_EQ(page->get_data()[top - 0x100], 0x11);
    EXPECT_EQ(page->get_data()[top - 1], 0x11);
    EXPECT_EQ(page->get_data()[top - 0x101], 0xFF);

    // Needing more than the space up to the page's end fails.
    std::uint32_t again = 0x0F00;
    EXPECT_EQ(w.mapping->place_local_update_page(0, 0x3001, w.setup.get(), again), 1);

    // A page end far beyond the device gives an area larger than the device: refused.
    w.setup->set_end_address(0x1FFFFFF0, 1);
    std::uint32_t far = 0x0F00;
    EXPECT_EQ(w.mapping->place_local_update_page(1, 0x100, w.setup.get(), far), 1);
}

TEST(PgmioBrannowMapping, RegisterWithoutRoomForThePageTableIsRefused)
{
    std::vector<RECORD> records = register_records();
    records[2] = {12, 392, 64, true};  // no slot-code field
    BRANNOW_WORLD w(0x1000, 0x1FFF, {0x100}, 1, records);
    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(w.run());
    EXPECT_FALSE(w.cant_fit);
    const auto messages = capture.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("ZPD16"), std::string::npos);

    // L past the image, and a device without a register, are refused the same way.
    BRANNOW_WORLD past(0x1000, 0x2000, {0x100});
    EXPECT_FALSE(past.run());
    BRANNOW_WORLD bare(0x1000, 0x1FFF, {0x100}, 1, {});
    MSG_TEST_CAPTURE bare_capture;
    EXPECT_FALSE(bare.run());
    ASSERT_EQ(bare_capture.messages().size(), 1u);
    EXPECT_NE(bare_capture.messages()[0].text.find("ZPD16"), std::string::npos);
}
