// The parallel flash mapping: loader fields and sector sizes, page placement (boot page,
// sectors, loader blocks, block-mode neighbours, NAND reserved block), option entries of both
// table versions, address refusals and the dual-flash halves.
#include "pgmio_cfi_mapping.h"

#include "cfg.h"
#include "msg_test.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace
{
typedef PGMIO_FLASH_MAPPING MAP;
// A row with this scheme has its option bits in the image itself, at address 0 unless a test moves
// them, so page placement has to keep clear of them.
constexpr unsigned PASSIVE = 0;  // a scheme that reads the loader's option bits
// In these tests this scheme keeps the option bits out of the image and gives the boot page the
// fixed address 0x20000.
constexpr unsigned ACTIVE_PARALLEL = 8;

// Sizes go to the block in bits, hence bytes * 8. The fill sits in a local vector that ends with
// this function, so the block has to hold its own copy for the tests to find these bytes in the
// image later.
PGMIO_LOGICAL_ADDR_DATA* cfi_page(const char* name, std::uint32_t bytes, unsigned char fill)
{
    std::vector<unsigned char> data(bytes, fill);
    return new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, data.data(), bytes * 8, bytes * 8, name, 0, 0, false, false,
                                       false);
}

// INI values of one test, dropped at its end.
struct INI
{
    INI& set(const char* key, const char* value)
    {
        cfg_set_value(key, value);
        return *this;
    }
    // The object has to live as long as the code under test reads the values. Declared inside a
    // loop body, it ends with each row, so one row's setting does not reach the next.
    ~INI() { cfg_reload(); }
};

// A parallel flash `name` of `bits` bits and a setup with `sizes.size()` pages ranked in order,
// page i of sizes[i] bytes filled with 0x10 + i.
struct CFI_WORLD
{
    // The order of the members matters: the setup holds a pointer to the options and the mapping
    // one to the flash info, and members are destroyed in reverse order, so both users go before
    // what they point to.
    CHAIN_TEST_WORLD world;
    PGMIO_FILE_OPTIONS options;
    PGMIO_PCF_FILE_INFO* flash_info = nullptr;
    std::unique_ptr<PGMIO_CCF> setup;
    std::unique_ptr<PGMIO_CFI_MAPPING> mapping;
    // Filled by run() and deleted by the destructor, also after a run that failed late. Entry 0 is
    // the whole flash; a dual-flash run adds the upper half as entry 1 and the lower half as entry
    // 2.
    std::vector<PGMIO_BITFIELD*> images;
    bool cant_fit = false;

    CFI_WORLD(const std::string& name, std::uint32_t bits, unsigned scheme, std::vector<std::uint32_t> sizes,
              const std::string& output = "/tmp/out/design.pof")
    {
        flash_info = world.give(world.add(name, 34), bits);
        options.set_mode(PGMIO_CONFIG_SCHEME(scheme));
        setup = std::make_unique<PGMIO_CCF>(FIO_PATH(output), name, &options, 1, unsigned(sizes.size()));
        mapping = std::make_unique<PGMIO_CFI_MAPPING>(flash_info);
        for (unsigned i = 0; i < sizes.size(); ++i)
        {
            const std::string page_name = "Page_" + std::to_string(i);
            // The fill differs per page, so one byte read from the image tells which page landed
            // there: 0x10 for page 0, 0x11 for page 1.
            mapping->add_block(MAP::PGMIO_MAIN_BLOCK, cfi_page(page_name.c_str(), sizes[i], (unsigned char)(0x10 + i)));
            setup->set_page_user_name(page_name, i);
            // The first argument is the page-table value, which selects the entry in the option
            // bits; the second is the page. Here both are equal, so page i uses entry i until a
            // test changes it.
            setup->set_page_table(i, i);
            // The ranking gives the order in which blocks are placed, and automatic placement
            // depends on what was placed before. The pair is 2 with the index of a main block; the
            // bottom-boot block in AddressRefusals is ranked with 3.
            setup->get_rankings()->push_back({2, i});
        }
    }
    ~CFI_WORLD()
    {
        for (auto* image : images)
            delete image;
    }
    // Mode 1 gives the page a block from start to end, with end included; mode 2 gives only the
    // start, so end stays 0. A page not passed here is placed automatically.
    void given(unsigned p, unsigned mode, std::uint32_t start, std::uint32_t end = 0)
    {
        setup->set_addr_scheme(p, PGMIO_PAGE_ADDRESS_MODE(mode));
        setup->set_start_address(start, p);
        setup->set_end_address(end, p);
    }
    // Reserves the bytes from start up to, but not including, start + size.
    void nand(std::uint32_t start, std::uint32_t size)
    {
        setup->set_is_nrb_reg_used(true);
        setup->set_nrb_addr(start);
        setup->set_nrb_size(size);
    }
    // On success the images are in `images` and the chosen addresses have been written back into
    // `mapping`. On failure cant_fit separates a page that has no room from the other refusals.
    bool run() { return mapping->create_flash_image(images, setup.get(), &cant_fit, nullptr, false, nullptr, nullptr); }
    // Reads the input mapping, which run() updates, and not the mapping attached to the image.
    std::uint32_t start_of(unsigned p) const { return mapping->get_block_start_address(MAP::PGMIO_MAIN_BLOCK, p); }
    const unsigned char* image() const { return images.at(0)->get_base_address(); }
    // The mapping carried by the image describes the result: names, addresses and option bits. It
    // is a different object from `mapping`, and its page blocks hold no data.
    const MAP* result_mapping() const { return images.at(0)->get_sec_bitfield()->get_flash_mapping(); }
};
}  // namespace

// A start field is the address divided by 0x1000. An end field is start + bytes rounded up to a
// multiple of 0x2000, then divided by 0x1000: 0x420000 + 0x2345 = 0x422345 rounds up to 0x424000
// and gives 0x0424. Both have to fit in 16 bits or the call returns false.
TEST(PgmioCfiMapping, LoaderFieldsAndSectorSizes)
{
    struct FIELDS
    {
        std::uint32_t start, bytes;
        bool fits;
        std::uint16_t first, last;
    } fields[] = {
        {0x00020000, 0x1F000, true, 0x0020, 0x0040},
        {0x00420000, 0x2345, true, 0x0420, 0x0424},
        {0x00000000, 2, true, 0x0000, 0x0002},
        {0x0FFFC000, 0x2000, true, 0xFFFC, 0xFFFE},
        {0x0FFFE000, 0x1000, false, 0, 0},  // the end rounds up to 2^28: 17 bits
        {0x10000000, 2, false, 0, 0},       // start field needs 17 bits
    };
    for (const FIELDS& row : fields)
    {
        SCOPED_TRACE(row.start);
        std::uint16_t first = 0;
        std::uint16_t last = 0;
        ASSERT_EQ(PGMIO_CFI_MAPPING::option_fields(row.start, row.bytes, first, last), row.fits);
        if (row.fits)
        {
            EXPECT_EQ(first, row.first);
            EXPECT_EQ(last, row.last);
        }
    }

    // A value that cannot be used falls back to 0x20000 instead of failing. 0x30000 parses but is
    // no power of two, and 0x10000x has a character left over after the number.
    struct SECTOR
    {
        const char* value;
        std::uint32_t expected;
    } sectors[] = {
        {nullptr, 0x20000}, {"0x30000", 0x20000}, {"fast", 0x20000}, {"0", 0x20000},
        {"65536", 0x10000}, {"0x4000", 0x4000},   {"0x10000x", 0x20000},
    };
    for (const SECTOR& row : sectors)
    {
        SCOPED_TRACE(row.value != nullptr ? row.value : "absent");
        INI ini;
        if (row.value != nullptr)
            ini.set("PGMIO_FLASH_SECTOR_SIZE", row.value);
        EXPECT_EQ(PGMIO_CFI_MAPPING::sector_size(), row.expected);
    }
}

// Automatic placement goes to the next free sector, and with option bits in the image also to a
// multiple of 0x2000. With 0x1000 sectors, page 0 ends at 0x20FF; the next sector is 0x3000, so
// page 1 starts at 0x4000.
TEST(PgmioCfiMapping, PagePlacement)
{
    struct ROW
    {
        const char* what;
        unsigned scheme;
        bool tcpf;
        const char* sector;
        std::vector<std::uint32_t> sizes;
        // Page 0 in block mode [start, end] when end != 0.
        std::uint32_t given_start, given_end;
        // After a block-mode page the neighbour follows the end of the given range and not the end
        // of the data. A range ending at 0x1FFE leaves 0x1FFF free, and the next even address is
        // 0x2000; one ending at 0x2FFF gives 0x3000, which rounds up to 0x4000.
        std::vector<std::uint32_t> expected;
    } rows[] = {
        {"option bits at 0: first page one sector up", PASSIVE, false, nullptr, {0x100}, 0, 0, {0x20000}},
        {"next sector after the last used byte", PASSIVE, false, nullptr, {0x100, 0x20000, 0x10}, 0, 0,
         {0x20000, 0x40000, 0x60000}},
        {"small sectors still start on loader blocks", PASSIVE, false, "0x1000", {0x100, 0x10}, 0, 0,
         {0x2000, 0x4000}},
        {"boot page last: at 0x20000 whatever came before", ACTIVE_PARALLEL, false, nullptr, {0x10, 0x10}, 0, 0,
         {0x0, 0x20000}},
        {"boot page first in the programmer's flow", ACTIVE_PARALLEL, true, nullptr, {0x10, 0x10}, 0, 0,
         {0x20000, 0x40000}},
        {"after a block-mode page: the next even address", ACTIVE_PARALLEL, true, nullptr, {0x10, 0x10}, 0x1000,
         0x1FFE, {0x1000, 0x2000}},
        {"after a block-mode page with option bits: the next loader block", PASSIVE, false, nullptr, {0x10, 0x10},
         0x2000, 0x2FFF, {0x2000, 0x4000}},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        INI ini;
        if (row.sector != nullptr)
            ini.set("PGMIO_FLASH_SECTOR_SIZE", row.sector);
        // The flash size is in bits: 16 << 20 bits are 0x200000 bytes, enough for the pages of
        // every row.
        CFI_WORLD w("CFI_16MB", 16u << 20, row.scheme, row.sizes);
        w.setup->set_tcpf_flow(row.tcpf);
        if (row.given_end != 0)
            w.given(0, 1, row.given_start, row.given_end);
        ASSERT_TRUE(w.run());
        for (unsigned i = 0; i < row.expected.size(); ++i)
        {
            EXPECT_EQ(w.start_of(i), row.expected[i]) << "page " << i;
            // The recorded address alone would not show that the data went there too, so the first
            // byte of the page is checked in the image.
            EXPECT_EQ(w.image()[row.expected[i]], 0x10 + i) << "page " << i;
        }
    }
}

// Page 0 has 0x1000 bytes at 0x20000, so its start field is 0x0020 and its end field 0x0022,
// stored low byte first. Versions 0 and 1 write only the start, two bytes per page; version 2
// writes start and end, four bytes per page, and its number at byte 128.
TEST(PgmioCfiMapping, OptionEntriesByVersion)
{
    struct ROW
    {
        unsigned version;
        std::vector<unsigned char> table;  // bytes 0 to 15 of the option bits
        unsigned char byte128;
    } rows[] = {
        {1, {0x20, 0x00, 0x40, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFF},
        {0, {0x20, 0x00, 0x40, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFF},
        {2, {0x20, 0x00, 0x22, 0x00, 0x40, 0x00, 0x42, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 2},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.version);
        CFI_WORLD w("CFI_16MB", 16u << 20, PASSIVE, {0x1000, 0x1000});
        w.setup->set_pfl_cfi_pof_version(std::uint16_t(row.version));
        ASSERT_TRUE(w.run());
        // The option bits start at address 0 here, so the image pointer is also the pointer to the
        // table.
        const unsigned char* option = w.image();
        EXPECT_EQ(std::vector<unsigned char>(option, option + 16), row.table);
        // Bytes 120 to 127 belong to the NAND reserved block and stay erased when none is set.
        EXPECT_EQ(std::vector<unsigned char>(option + 120, option + 128), std::vector<unsigned char>(8, 0xFF));
        EXPECT_EQ(option[128], row.byte128);
        EXPECT_EQ(option[129], 0xFF);

        const MAP* result = w.result_mapping();
        EXPECT_EQ(result->get_pfl_pof_version(), row.version);
        ASSERT_NE(result->get_option_data(), nullptr);
        EXPECT_FALSE(result->get_option_data()->is_locked());
        EXPECT_EQ(result->get_option_data()->get_name(), "OPTION_BITS");
        EXPECT_EQ(result->get_option_data()->get_data()[128], row.byte128);
        EXPECT_EQ(result->get_block_name(MAP::PGMIO_MAIN_BLOCK, 1), "Page_1");
        EXPECT_EQ(result->get_block_start_address(MAP::PGMIO_MAIN_BLOCK, 1), 0x40000u);
        EXPECT_EQ(result->get_block(MAP::PGMIO_MAIN_BLOCK, 1)->get_data(), nullptr);
        EXPECT_TRUE(w.images[0]->get_sec_bitfield()->is_pfl());
    }

    // The INI version wins over the setup's; the table sits at page-table value 3.
    INI ini;
    ini.set("pfl_generate_pofs_for_version", "2");
    CFI_WORLD w("CFI_16MB", 16u << 20, PASSIVE, {0x1000});
    w.setup->set_pfl_cfi_pof_version(1);
    // Page 0 now uses entry 3, which at four bytes per entry covers bytes 12 to 15. Entry 0 then
    // belongs to no page, so byte 0 stays 0xFF.
    w.setup->set_page_table(3, 0);
    ASSERT_TRUE(w.run());
    EXPECT_EQ(std::vector<unsigned char>(w.image() + 12, w.image() + 16),
              (std::vector<unsigned char>{0x20, 0x00, 0x22, 0x00}));
    EXPECT_EQ(w.image()[0], 0xFF);
    EXPECT_EQ(w.image()[128], 2);

    // Active parallel: the option bits stay out of the image and are locked in the result.
    CFI_WORLD ap("CFI_16MB", 16u << 20, ACTIVE_PARALLEL, {0x1000});
    ASSERT_TRUE(ap.run());
    EXPECT_EQ(ap.image()[0], 0xFF);
    EXPECT_TRUE(ap.result_mapping()->get_option_data()->is_locked());
}

TEST(PgmioCfiMapping, NandReservedBlock)
{
    TEST_FOLDER folder;
    CFI_WORLD w("CFI_16MB", 16u << 20, PASSIVE, {0x200, 0x100}, folder.file("design.pof"));
    w.setup->set_mem_map_file(true);
    // Moving the option bits away frees address 0; otherwise they would push page 0 up before the
    // reserved block could.
    w.setup->set_option_start_address(0x1F0000);
    // Page 0 would start at 0; the reserved block [0x100, 0x2100) moves it to the next loader block.
    w.nand(0x100, 0x2000);
    ASSERT_TRUE(w.run());
    EXPECT_EQ(w.start_of(0), 0x4000u);
    // Page 0 ends at 0x41FF, so the next sector of 0x20000 bytes holds page 1.
    EXPECT_EQ(w.start_of(1), 0x20000u);
    const unsigned char* image = w.image();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image + 0x100), 10), "DOVPGMNAND");
    const unsigned char* option = image + 0x1F0000;
    // The entry holds the first and the last address of the reserved block, low byte first:
    // 0x00000100 and 0x100 + 0x2000 - 1 = 0x000020FF.
    EXPECT_EQ(std::vector<unsigned char>(option + 120, option + 128),
              (std::vector<unsigned char>{0x00, 0x01, 0x00, 0x00, 0xFF, 0x20, 0x00, 0x00}));
    const PGMIO_LOGICAL_ADDR_DATA* block = w.result_mapping()->get_option_data();
    EXPECT_TRUE(block->is_nand_reserved_block_in_use());
    EXPECT_EQ(block->get_nand_reserved_block_address(), 0x100u);
    EXPECT_EQ(block->get_nand_reserved_block_size(), 0x2000u);
    EXPECT_EQ(block->get_source_name(), "NRB_BITS");
    w.mapping.reset();  // closes the map file
    const std::string map = test_read_file<std::string>(folder.file("design.map"));
    // The end printed in the map is the last byte used: the option bits run from byte 0 to byte
    // 128, hence 0x1F0080.
    EXPECT_NE(map.find("OPTION BITS\t0x001F0000\t\t0x001F0080\n"), std::string::npos) << map;
    EXPECT_NE(map.find("NAND Reserved Block\t0x00000100\t\t0x000020FF\n"), std::string::npos) << map;

    // A page given inside the reserved block is refused.
    CFI_WORLD given("CFI_16MB", 16u << 20, PASSIVE, {0x100});
    given.given(0, 2, 0x20000);
    // The block covers 0x1E000 up to 0x22000 and so includes the page at 0x20000. A page with a
    // given address is not moved out of the way, unlike the automatic one above.
    given.nand(0x1E000, 0x4000);
    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(given.run());
    EXPECT_TRUE(given.images.empty());
    EXPECT_FALSE(given.cant_fit);
    ASSERT_EQ(chain_test_count("OPGMIO_BAD_NRB_ADDRESS"), 1u);
    EXPECT_NE(capture.messages()[0].text.find("(0x0001E000 - 0x00022000) overlaps with the SRAM Object File data in "
                                              "page Page_0 (0x00020000 - 0x000200FF)"),
              std::string::npos)
        << capture.messages()[0].text;
}

TEST(PgmioCfiMapping, AddressRefusals)
{
    constexpr std::uint32_t bytes = 2u << 20;
    struct ROW
    {
        const char* what;
        const char* message;
        // The lambdas capture nothing, which lets them convert to plain function pointers. They
        // can still use `bytes`, because it is a compile-time constant.
        void (*arrange)(CFI_WORLD&);
        // True only where a page lacks room. The range 0x40000 to 0x400FE holds 0xFF bytes for a
        // page of 0x100, and a page of 0x4000 bytes does not fit into the last 0x2000.
        bool cant_fit;
    } rows[] = {
        {"page start off the loader blocks", "OPGMIO_INVALID_BLOCK_ADDR",
         [](CFI_WORLD& w) { w.given(0, 2, 0x21000); }, false},
        {"page-table value reaching the NAND entry (4-byte entries)", "OPGMIO_ILLEGAL_OPTION_ADDRESS",
         [](CFI_WORLD& w) { w.setup->set_page_table(30, 0); }, false},
        {"page-table value reaching the NAND entry (2-byte entries)", "OPGMIO_ILLEGAL_OPTION_ADDRESS",
         [](CFI_WORLD& w)
         {
             // With two-byte entries value 60 lands on byte 120, the first of the NAND entry; with
             // four-byte entries value 30 reaches the same byte.
             w.setup->set_pfl_cfi_pof_version(1);
             w.setup->set_page_table(60, 0);
         },
         false},
        {"option bits past the image", "OPGMIO_ILLEGAL_OPTION_ADDRESS",
         [](CFI_WORLD& w) { w.setup->set_option_start_address(bytes - 0x80); }, false},
        {"reserved block past the image", "OPGMIO_BAD_ADDR_SPECIFIED",
         [](CFI_WORLD& w) { w.nand(bytes - 0x1000, 0x1001); }, false},
        {"reserved block too small for its marker at the end", "OPGMIO_BAD_ADDR_SPECIFIED",
         [](CFI_WORLD& w) { w.nand(bytes - 4, 4); }, false},
        {"reserved block wrapping the address space", "OPGMIO_BAD_ADDR_SPECIFIED",
         [](CFI_WORLD& w) { w.nand(0xFFFFF000u, 0x2000); }, false},
        {"page on the option bits", "OPGMIO_BAD_OPTION_ADDRESS",
         [](CFI_WORLD& w) { w.setup->set_option_start_address(0x20000); }, false},
        {"two given pages overlap", "OPGMIO_DATA_OVERLAP",
         [](CFI_WORLD& w)
         {
             w.given(0, 2, 0x40000);
             w.given(1, 2, 0x40000);
         },
         false},
        {"block range smaller than the page", "OPGMIO_CANT_FIT",
         [](CFI_WORLD& w) { w.given(0, 1, 0x40000, 0x400FE); }, true},
        {"past the end of the flash", "OPGMIO_CANT_FIT", [](CFI_WORLD& w) { w.given(1, 2, bytes - 0x2000); },
         true},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Page 1 matters in the row with option bits at 0x20000: page 0 can then start at 0, and
        // page 1 takes the next sector, right on the option bits.
        CFI_WORLD w("CFI_16MB", bytes * 8, PASSIVE, {0x100, 0x4000});
        row.arrange(w);
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(w.run());
        EXPECT_TRUE(w.images.empty());
        EXPECT_EQ(w.cant_fit, row.cant_fit);
        EXPECT_EQ(chain_test_count(row.message), 1u);
    }

    // A HEX block over the option bits is reported after the images were handed back.
    CFI_WORLD w("CFI_16MB", bytes * 8, PASSIVE, {0x100});
    w.setup->set_option_start_address(0x1F0000);
    auto* user = cfi_page("user.hex", 0x100, 0x77);
    // The block covers 0x1F0010 to 0x1F010F and so meets the option bits at 0x1F0000 to 0x1F0080.
    user->set_page_start_address(0x1F0010);
    w.mapping->add_block(MAP::PGMIO_BOTTOM_BOOT, user);
    w.setup->get_rankings()->push_back({3, 0});
    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(w.run());
    // A caller has to release the images even when the call returns false.
    EXPECT_EQ(w.images.size(), 1u);
    EXPECT_EQ(chain_test_count("OPGMIO_BAD_OPTION_ADDRESS"), 1u);
}

TEST(PgmioCfiMapping, DualFlashHalves)
{
    TEST_FOLDER folder;
    INI ini;
    ini.set("PGMIO_PFL_DUAL_CFI_FILE", "on").set("PGMIO_PFL_DUAL_CFI_HEX_FILE", "on");
    CFI_WORLD w("CFI_16MB", 16u << 20, ACTIVE_PARALLEL, {8}, folder.file("design.pof"));
    // The given address 0 overrides the boot page's 0x20000, so the data is at the very start of
    // both halves.
    w.given(0, 2, 0);
    w.mapping->get_block(MAP::PGMIO_MAIN_BLOCK, 0)->set_data(64, (const unsigned char*)"\x01\x02\x03\x04\x05\x06\x07\x08");
    ASSERT_TRUE(w.run());
    ASSERT_EQ(w.images.size(), 3u);
    const PGMIO_BITFIELD* upper = w.images[1];
    const PGMIO_BITFIELD* lower = w.images[2];
    EXPECT_EQ(upper->get_bit_size(), 8u << 20);
    // The split alternates 16-bit words: bytes 1 2 and 5 6 go to the lower flash, 3 4 and 7 8 to
    // the upper one. Each half is as large as half the flash, and the rest stays erased.
    EXPECT_EQ(std::vector<unsigned char>(lower->get_base_address(), lower->get_base_address() + 6),
              (std::vector<unsigned char>{1, 2, 5, 6, 0xFF, 0xFF}));
    EXPECT_EQ(std::vector<unsigned char>(upper->get_base_address(), upper->get_base_address() + 6),
              (std::vector<unsigned char>{3, 4, 7, 8, 0xFF, 0xFF}));
    for (const PGMIO_BITFIELD* half : {upper, lower})
    {
        const PGMIO_SEC_BITFIELD* sec = half->get_sec_bitfield();
        ASSERT_NE(sec, nullptr);
        EXPECT_EQ(sec->get_device_name(), "CFI_8MB");
        EXPECT_TRUE(sec->is_pfl());
        EXPECT_TRUE(sec->get_pfl_dual_cfi());
        EXPECT_EQ(sec->get_pfl_dual_cfi_lower_word(), half == lower);
        const MAP* mapping = sec->get_flash_mapping();
        // The block name is the stem of the output file with the half appended, which is also the
        // name of its HEX file.
        EXPECT_EQ(mapping->get_block_name(MAP::PGMIO_HEX_BLOCK, 0), half == lower ? "design_lower" : "design_upper");
        EXPECT_EQ(mapping->get_block_bit_size(MAP::PGMIO_HEX_BLOCK, 0), 8u << 20);
        EXPECT_TRUE(mapping->get_option_data()->is_locked());
        EXPECT_EQ(mapping->get_option_data()->get_name(), "DUAL_CFI_SUPPORT");
    }
    const std::string lower_hex = test_read_file<std::string>(folder.file("design_lower.hex"));
    // The first Intel HEX record sets the upper address bits to 0; its checksum FA brings 02 + 04
    // to zero modulo 256. The second carries 0x80 data bytes from address 0.
    const std::string lower_start = ":020000040000FA\n:8000000001020506FFFF";
    EXPECT_EQ(lower_hex.substr(0, lower_start.size()), lower_start);
    EXPECT_TRUE(std::filesystem::exists(folder.file("design_upper.hex")));

    // A flash of 8 megabits never splits; an unwritable HEX folder fails the conversion.
    CFI_WORLD small("CFI_8MB", 8u << 20, ACTIVE_PARALLEL, {8});
    ASSERT_TRUE(small.run());
    EXPECT_EQ(small.images.size(), 1u);
    CFI_WORLD lost("CFI_16MB", 16u << 20, ACTIVE_PARALLEL, {8}, folder.file("missing/design.pof"));
    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(lost.run());
    EXPECT_EQ(chain_test_count("EPGMIO_FILE_IO_ERROR"), 1u);
}
