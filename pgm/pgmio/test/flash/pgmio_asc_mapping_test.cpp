// The serial configuration flash mapping: cascaded names and header, automatic page
// addresses, images of single and cascaded flashes, and the refusals.
#include "pgmio_asc_mapping.h"

#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_msg.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
constexpr unsigned ASC_MAPPING_CUR = 0xFFFFFFFFu;
typedef PGMIO_FLASH_MAPPING MAP;

// Plain bitwise CRC-16 (reflected 0xA001, initial 0xFFFF): the reference for the header.
unsigned short crc16_modbus(const unsigned char* data, std::size_t n)
{
    // Each byte is XORed into the low end and shifted out lowest bit first, which is what the
    // reflected polynomial requires.
    unsigned crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i)
    {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return static_cast<unsigned short>(crc);
}

// A block of `bytes` equal bytes for add_block; the tests do not delete it themselves. The bit
// size is computed in 32 bits, so `bytes` must stay below 2^29.
PGMIO_LOGICAL_ADDR_DATA* page(const char* name, std::uint32_t bytes, unsigned char fill = 0xA5)
{
    std::vector<unsigned char> data(bytes, fill);
    return new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, data.data(), bytes * 8, bytes * 8, name, 0, 0, false, false,
                                       false);
}

// A serial flash `name` of `bits` bits (cascadable when `cascade`), an FPGA that reaches
// `supported` flashes, a setup in active-serial scheme with `pages` pages on that FPGA.
struct ASC_WORLD
{
    CHAIN_TEST_WORLD world;
    PGMIO_FILE_OPTIONS options;
    PGMIO_ASC_INFO asc_flags;
    PGMIO_PCF_FILE_INFO* flash_info = nullptr;
    // Declared last, so it is destroyed first, while the options whose address it was given still
    // exist.
    std::unique_ptr<PGMIO_CCF> setup;

    // The one `supported` value sets both the flash's cascade flag and the FPGA's limit, so the
    // two agree. The flag is combined with the die count: supported 2 with one die gives 0x20001,
    // supported 1 with two dies gives 2.
    ASC_WORLD(const std::string& name, std::uint32_t bits, unsigned supported, unsigned dies = 1, unsigned pages = 1)
        : asc_flags((supported > 1 ? 0x20000u : 0u) | dies, 0, 0, 0, 0)
    {
        CHAIN_TEST_DEVICE flash;
        flash.name = name;
        flash.user_family = 10;
        const ZUR_UROICE* device = world.add(flash);
        flash_info = world.give(device, bits, 0x80);
        flash_info->set_asc_info(&asc_flags);
        CHAIN_TEST_DEVICE fpga;
        fpga.name = "TKFPGA";
        fpga.user_family = 7;
        fpga.info.supported_max_cascaded_asc_count = supported;
        const ZUR_UROICE* f = world.add(fpga);
        options.set_mode(PGMIO_CONFIG_SCHEME(7));
        setup = std::make_unique<PGMIO_CCF>(FIO_PATH("/tmp/out/design.pof"), name, &options, 1, pages);
        for (unsigned p = 0; p < pages; ++p)
        {
            auto* e = new PGM_CHAIN_ELEMENT(f);
            e->set_path(FIO_PATH("/tmp/in/a.sof"));
            e->set_bitfield(new PGMIO_BITFIELD("t", 64));
            setup->add_chain_element(e, ASC_MAPPING_CUR, 0, p);
        }
    }
    // Fixes the address range of page p in the setup; `end` is the last byte, inclusive. The
    // mapping's block is a separate object, so tests also set the address there.
    void given(unsigned p, std::uint32_t start, std::uint32_t end)
    {
        setup->set_addr_scheme(p, PGMIO_PAGE_ADDRESS_MODE(1));
        setup->set_start_address(start, p);
        setup->set_end_address(end, p);
    }
};

// create_flash_image hands back raw pointers that the caller deletes; clearing the list leaves no
// dangling ones.
void free_images(std::vector<PGMIO_BITFIELD*>& images)
{
    for (auto* image : images)
        delete image;
    images.clear();
}
}  // namespace

TEST(PgmioAscMapping, CascadedNamesAndHeader)
{
    // The expected names end right after the density and lose the rest: at 256 Mbit MX25L25645G
    // keeps 256 and drops 45G.
    struct ROW
    {
        const char* name;
        std::uint64_t bits;
        const char* expected;
    } rows[] = {
        {"ZPDQ256", 256ull << 20, "ZPDQ256*2"},
        {"ZPDQL512X", 512ull << 20, "ZPDQL512*2"},
        {"MT25QU01GBBB", 1ull << 30, "MT25QU01G*2"},
        {"MX25L25645G", 256ull << 20, "MX25L256*2"},
        {"MX66U2G45G", 2ull << 30, "MX66U2G*2"},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PGMIO_ASC_MAPPING::cascaded_device_name(row.name, row.bits, 2), row.expected);
    }

    const unsigned char check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // 0x4B37 is the well-known check value of this CRC for "123456789"; it proves the reference
    // before the header is compared with it.
    ASSERT_EQ(crc16_modbus(check, 9), 0x4B37);
    // Filled with 0xFF so that bytes the header does not write can be recognised.
    std::vector<unsigned char> image(64, 0xFF);
    PGMIO_ASC_MAPPING::write_cascade_header(image.data(), 0x01020304, 256ull << 20, 2);
    // Bytes 11 to 29. Byte 11 is still untouched, the marker takes 12 to 15, and the address
    // 0x01020304 follows low byte first at 16 to 19.
    const std::vector<unsigned char> fixed = {0xFF, 0x6A, 0x6A, 0x6A, 0x6A, 0x04, 0x03, 0x02, 0x01, 3, 0x0A,
                                              8,    2,    8,    2,    8,    2,    0xFF, 0xFF};
    EXPECT_EQ(std::vector<unsigned char>(image.begin() + 11, image.begin() + 30), fixed);
    // The CRC covers the 14 bytes 16 to 29, without the marker, and is stored low byte first at 30
    // and 31. Byte 32 must stay untouched.
    const unsigned short crc = crc16_modbus(image.data() + 16, 14);
    EXPECT_EQ(image[30], crc & 0xFF);
    EXPECT_EQ(image[31], crc >> 8);
    EXPECT_EQ(image[32], 0xFF);
}

TEST(PgmioAscMapping, AutomaticPagesFollowPlacedBlocks)
{
    // The automatic page starts after the fixed one's last byte: end 0x1234 gives 0x1235, rounded
    // up to 0x1300 on the larger flash. With cascading the base is 0x20, just past the 32 bytes
    // that the header reaches, and an end of 0x8 does not move it.
    struct ROW
    {
        const char* what;
        std::uint32_t bits;
        unsigned supported;
        std::uint32_t fixed_start, fixed_end;
        std::uint32_t expected;
    } rows[] = {
        {"two 512-Mbit flashes", 512u << 20, 2, 0x20, 0xFFFF, 0x10000},
        {"256-byte rounding above 128 Mbit", 512u << 20, 2, 0x20, 0x1234, 0x1300},
        {"one 128-Mbit flash: no rounding", 128u << 20, 1, 0x0, 0x1234, 0x1235},
        {"a block below the base leaves the base", 512u << 20, 2, 0x0, 0x8, 0x20},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        ASC_WORLD w("ZPDQ512", row.bits, row.supported, 1, 2);
        PGMIO_ASC_MAPPING mapping(w.flash_info);
        mapping.add_block(MAP::PGMIO_MAIN_BLOCK, page("fixed", 16));
        mapping.add_block(MAP::PGMIO_MAIN_BLOCK, page("auto", 16));
        w.given(0, row.fixed_start, row.fixed_end);
        // The block holds 16 bytes, but the next page follows the end of this range, not the end
        // of the data.
        mapping.get_block(MAP::PGMIO_MAIN_BLOCK, 0)->set_address_range(row.fixed_start, row.fixed_end);
        EXPECT_EQ(mapping.assign_page_addresses(w.setup.get(), 1), 0);
        EXPECT_EQ(mapping.get_block_start_address(MAP::PGMIO_MAIN_BLOCK, 1), row.expected);
        EXPECT_TRUE(mapping.get_block(MAP::PGMIO_MAIN_BLOCK, 1)->is_auto_placed());
    }
}

TEST(PgmioAscMapping, SingleFlashImage)
{
    ASC_WORLD w("ZPDQ16", 16u << 20, 1);
    PGMIO_ASC_MAPPING mapping(w.flash_info);
    mapping.add_block(MAP::PGMIO_MAIN_BLOCK, page("Page_0", 0x100));
    std::vector<PGMIO_BITFIELD*> images;
    // Output values here and in the tests below start as the opposite of what is expected, so a
    // call that never sets them fails.
    bool cant_fit = true;
    std::uint32_t used = 0;
    ASSERT_TRUE(mapping.create_flash_image(images, w.setup.get(), &cant_fit, &used, false, nullptr, nullptr));
    EXPECT_FALSE(cant_fit);
    EXPECT_EQ(used, 0x100u);
    ASSERT_EQ(images.size(), 1u);
    // The image spans the whole flash, 16 Mbit or 2 MiB, although the page uses 0x100 bytes; the
    // remainder reads 0xFF.
    EXPECT_EQ(images[0]->get_bit_size(), 16u << 20);
    // No header on a single flash: the page starts at 0.
    EXPECT_EQ(images[0]->get_base_address()[0], 0xA5);
    EXPECT_EQ(images[0]->get_base_address()[0x100], 0xFF);
    ASSERT_NE(images[0]->get_sec_bitfield(), nullptr);
    EXPECT_EQ(images[0]->get_sec_bitfield()->get_device_name(), "ZPDQ16");
    const MAP* described = images[0]->get_sec_bitfield()->get_flash_mapping();
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(described->get_block_name(MAP::PGMIO_MAIN_BLOCK, 0), "Page_0");
    // Block sizes are in bits: 0x100 bytes x 8 = 0x800.
    EXPECT_EQ(described->get_block_bit_size(MAP::PGMIO_MAIN_BLOCK, 0), 0x800u);
    EXPECT_TRUE(described->is_block_locked(MAP::PGMIO_MAIN_BLOCK, 0));
    free_images(images);
}

TEST(PgmioAscMapping, CascadedImagesPerFlash)
{
    ASC_WORLD w("ZPDQ256", 256u << 20, 2);
    w.options.set_create_pof_file(true);
    PGMIO_ASC_MAPPING mapping(w.flash_info);
    // 256 Mbit / 8 = 32 MiB, the address at which the second flash begins.
    constexpr std::uint32_t flash_bytes = 32u << 20;
    mapping.add_block(MAP::PGMIO_MAIN_BLOCK, page("Page_0", 0x100));
    // The 0x100-byte page straddles the two flashes, with 0x80 bytes in each.
    w.given(0, flash_bytes - 0x80, flash_bytes + 0x7F);
    mapping.get_block(MAP::PGMIO_MAIN_BLOCK, 0)->set_page_start_address(flash_bytes - 0x80);
    std::vector<PGMIO_BITFIELD*> images;
    bool cant_fit = true;
    ASSERT_TRUE(mapping.create_flash_image(images, w.setup.get(), &cant_fit, nullptr, false, nullptr, nullptr));
    ASSERT_EQ(images.size(), 2u);
    // Lengths are in bits. The page reaches the first flash's last byte, giving the full
    // 0x10000000, while the second holds 0x80 bytes, or 0x400 bits.
    EXPECT_EQ(images[0]->get_flash_mapping_text(), "mMULTI0 00000000 10000000;");
    EXPECT_EQ(images[1]->get_flash_mapping_text(), "mMULTI1 00000000 00000400;");
    const unsigned char* first = images[0]->get_base_address();
    EXPECT_EQ(first[22], 8);
    EXPECT_EQ(first[16], 0x80);  // boot address: the lowest page address
    EXPECT_EQ(first[flash_bytes - 0x80], 0xA5);
    EXPECT_EQ(images[1]->get_base_address()[0x7F], 0xA5);
    EXPECT_EQ(images[1]->get_base_address()[0x80], 0xFF);
    // Two images, yet the stored count is 1, so it must not be read as the number of images.
    EXPECT_EQ(w.setup->get_final_cascaded_asc_count(), 1u);
    free_images(images);
}

TEST(PgmioAscMapping, RefusalsAndPrompts)
{
    {
        SCOPED_TRACE("a page across the die boundary");
        // Two dies share 2 MiB, so the boundary lies at 1 MiB (1 << 20); the page below puts 0x10
        // bytes before it and 0xF0 after.
        ASC_WORLD w("ZPDQ16", 16u << 20, 1, 2);
        PGMIO_ASC_MAPPING mapping(w.flash_info);
        mapping.add_block(MAP::PGMIO_MAIN_BLOCK, page("Page_0", 0x100));
        w.given(0, (1u << 20) - 0x10, (1u << 20) + 0xEF);
        mapping.get_block(MAP::PGMIO_MAIN_BLOCK, 0)->set_page_start_address((1u << 20) - 0x10);
        // Drops earlier messages so the count below covers this case alone.
        msg_test_clear_messages();
        std::vector<PGMIO_BITFIELD*> images;
        bool cant_fit = true;
        EXPECT_FALSE(mapping.create_flash_image(images, w.setup.get(), &cant_fit, nullptr, false, nullptr, nullptr));
        // Crossing a die is reported apart from lack of room, so this flag must be false.
        EXPECT_FALSE(cant_fit);
        EXPECT_TRUE(images.empty());
        EXPECT_EQ(chain_test_count("OPGMIO_ADDRESS_ACROSS_DIE"), 1u);
    }
    {
        SCOPED_TRACE("a page that does not fit");
        ASC_WORLD w("ZPDQ1", 1u << 20, 1);
        PGMIO_ASC_MAPPING mapping(w.flash_info);
        // 1 Mbit is 2^17 bytes; the page is one byte longer.
        mapping.add_block(MAP::PGMIO_MAIN_BLOCK, page("Page_0", (1u << 17) + 1));
        msg_test_clear_messages();
        std::vector<PGMIO_BITFIELD*> images;
        bool cant_fit = false;
        EXPECT_FALSE(mapping.create_flash_image(images, w.setup.get(), &cant_fit, nullptr, false, nullptr, nullptr));
        EXPECT_TRUE(cant_fit);
        EXPECT_EQ(chain_test_count("OPGMIO_CANT_FIT"), 1u);
    }
    {
        SCOPED_TRACE("three 2-Gbit flashes reach 2^32 bits");
        // 3 x 2^31 bits is more than a 32-bit bit count can hold. No block is added, so the
        // refusal comes from the flash sizes and not from page data.
        ASC_WORLD w("ZPDQ2048", 0x80000000u, 3);
        PGMIO_ASC_MAPPING mapping(w.flash_info);
        msg_test_clear_messages();
        std::vector<PGMIO_BITFIELD*> images;
        bool cant_fit = true;
        EXPECT_FALSE(mapping.create_flash_image(images, w.setup.get(), &cant_fit, nullptr, false, nullptr, nullptr));
        EXPECT_FALSE(cant_fit);
        EXPECT_EQ(chain_test_count("EPGMIO_UNSUPPORTED_DEVICE"), 1u);
    }
}
