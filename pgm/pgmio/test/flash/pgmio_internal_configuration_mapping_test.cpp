// The on-chip configuration flash mapping: regions by scheme, the full image (page words,
// image header and its CRC, internal configuration bits, user flash), inserted memory files,
// the user flash gap, the update image of a dual-image device and the map listing.
#include "pgmio_internal_configuration_mapping.h"

#include "cfg.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_options.h"
#include "pgmio_pcf_fixtures.h"
#include "pgmio_pcf_info_export.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Builds small on-chip flash devices and checks every step from the section table to the finished
// image. `ICM_WORLD` sets up the device, the setup with one SRAM image per page, and the mapping
// under test; a test adjusts these first, then calls `run`, which fills the image list, the fit
// flag, the size and the gap. The helpers `hex_text`, `modbus` and `mirror` produce input files
// and expected bytes within the test. Nearly all addresses checked follow from `sector_table`, so
// changing the table means recomputing them.
typedef PGMIO_FLASH_MAPPING MAP;
typedef PGMIO_INTERNAL_CONFIGURATION_MAPPING::REGION REGION;
constexpr unsigned INTERNAL_CONFIGURATION_MAPPING_CUR = 0xFFFFFFFFu;

// Byte layout: ICB 0x000 (128 bytes), UFM1 0x080 and UFM0 0x180 (0x100 each), CFM2 0x280 and
// CFM1 0x480 (0x200 each), CFM0 0x680 (0x400); 64-bit flash words.
constexpr std::uint32_t DEVICE_BYTES = 0xA80;
// Each entry is an id, a size in bits and a byte address. The sections lie back to back, so
// neighbours can be joined into one region. The last entry is no section: its size is the flash
// word width of 64 bits, and images are refused without it.
std::vector<PGMIO_TEST_FLASH_BLOCK> sector_table()
{
    return {{6, 1024, 0x000},      {1, 0x100 * 8, 0x080}, {2, 0x100 * 8, 0x180}, {3, 0x200 * 8, 0x280},
            {4, 0x200 * 8, 0x480}, {5, 0x400 * 8, 0x680}, {8, 64, 0}};
}

// Makes the two region functions callable from the tests, so that the address arithmetic can be
// checked without building an image.
class OPEN_MAPPING : public PGMIO_INTERNAL_CONFIGURATION_MAPPING
{
public:
    using PGMIO_INTERNAL_CONFIGURATION_MAPPING::PGMIO_INTERNAL_CONFIGURATION_MAPPING;
    using PGMIO_INTERNAL_CONFIGURATION_MAPPING::get_page_region;
    using PGMIO_INTERNAL_CONFIGURATION_MAPPING::get_ufm_region;
};

// The value wraps after 255, so offsets 256 apart hold the same byte.
std::vector<unsigned char> counting(std::uint32_t n, unsigned char from)
{
    std::vector<unsigned char> bytes(n);
    for (std::uint32_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(from + i);
    return bytes;
}

// Ulvek HEX text of `bytes` at `address` (below 64 KB).
std::string hex_text(std::uint16_t address, const std::vector<unsigned char>& bytes)
{
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += 16)
    {
        const std::size_t n = std::min<std::size_t>(16, bytes.size() - at);
        const unsigned a = address + unsigned(at);
        // The checksum covers the length, both address bytes and the data; the record type is 00
        // and adds nothing.
        unsigned sum = unsigned(n) + (a >> 8) + (a & 0xFF);
        char buf[32];
        std::snprintf(buf, sizeof buf, ":%02X%04X00", unsigned(n), a);
        text += buf;
        for (std::size_t i = 0; i < n; ++i)
        {
            std::snprintf(buf, sizeof buf, "%02X", bytes[at + i]);
            text += buf;
            sum += bytes[at + i];
        }
        // The checksum brings the whole record to 0 modulo 256. Four bytes 30 31 32 33 at address
        // 12 sum to 0xD6, so the record ends in 2A. The outer mask turns 0x100 into 0 when the sum
        // is already a multiple of 256.
        std::snprintf(buf, sizeof buf, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        text += buf;
    }
    return text + ":00000001FF\n";
}

// CRC-16/MODBUS, bit by bit.
unsigned short modbus(const std::vector<unsigned char>& bytes)
{
    unsigned short crc = 0xFFFF;
    for (unsigned char b : bytes)
    {
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<unsigned short>((crc >> 1) ^ 0xA001) : static_cast<unsigned short>(crc >> 1);
    }
    return crc;
}

// Reverses the bit order of a byte: 0x01 becomes 0x80, 0x03 becomes 0xC0 and 0xF0 becomes 0x0F.
unsigned char mirror(unsigned char b)
{
    unsigned char m = 0;
    for (int i = 0; i < 8; ++i)
        if ((b >> i) & 1)
            m |= static_cast<unsigned char>(0x80 >> i);
    return m;
}

// An on-chip-flash device "QMF08" (family 61) whose programmer constant set is the second one,
// and a setup of one page per size, each page's first element an SRAM image of `mode` with
// `unvm_bytes` of user flash data counting from 0x40.
struct ICM_WORLD
{
    // Members are destroyed in reverse order, so the folder outlives the setup and the mapping,
    // which work with paths inside it. Likewise the setup, which is given the address of
    // `options`, goes before the options do.
    TEST_FOLDER folder;
    CHAIN_TEST_WORLD world;
    PGMIO_FILE_OPTIONS options;
    DSET_QX_DEV_OPTIONS_INFO icd;
    const ZUR_UROICE* device = nullptr;
    PGMIO_PCF_FILE_INFO* pcf = nullptr;
    std::unique_ptr<PGMIO_CCF> setup;
    std::unique_ptr<OPEN_MAPPING> mapping;
    std::vector<PGMIO_BITFIELD*> images;
    std::vector<PGM_CHAIN_ELEMENT*> elements;
    bool cant_fit = false;
    std::uint32_t size = 0, gap_address = 0, gap_size = 0;

    ICM_WORLD(unsigned mode, std::vector<std::uint32_t> page_bytes, int die = 1, std::uint32_t unvm_bytes = 0x100,
              std::vector<PGMIO_TEST_FLASH_BLOCK> table = sector_table())
    {
        CHAIN_TEST_DEVICE described;
        described.name = "QMF08";
        described.user_family = 61;
        described.die = die;
        device = world.add(described);
        world.give(device, 64);
        auto made = pgmio_test_make_internal_flash_device(table);
        pgmio_test_set_bit_count(*made, 0, DEVICE_BYTES * 8);
        auto* list = new std::vector<PGMIO_PCF_OPTIONS*>();
        auto* zero = new std::uint8_t[1]{0};
        // Gives the device one option field: type 36, two bits at ICB address 0, with two backup
        // bits at address 8. The full image test finds its value in both the ICB and the header.
        auto* cfm_add = new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(36), 0, 2, true, zero, 2, 8);
        cfm_add->m_n_default_data_bits = 1;
        list->push_back(cfm_add);
        made->set_options_list(list);
        pcf = world.give(device, std::move(made));
        options.set_configuration_eprom("QMF08");
        setup = std::make_unique<PGMIO_CCF>(FIO_PATH(folder.file("design.pof")), "QMF08", &options, 1,
                                            unsigned(page_bytes.size()));
        setup->set_internal_configuration_option(&icd);
        mapping = std::make_unique<OPEN_MAPPING>(pcf);
        for (unsigned p = 0; p < page_bytes.size(); ++p)
        {
            auto* e = new PGM_CHAIN_ELEMENT(device);
            e->set_path(FIO_PATH(folder.file("page" + std::to_string(p) + ".sof")));
            auto* sof = new PGMIO_BITFIELD("t", 64);
            sof->set_prog_mode(PGMIO_CONFIG_SCHEME(mode));
            // The buffer has 0x600 bytes whatever `unvm_bytes` says; only the available size set
            // below is meant to be used. Starting at 0x40 + p lets a byte be traced back to its
            // offset and page.
            auto* unvm = new unsigned char[0x600];
            for (unsigned i = 0; i < 0x600; ++i)
                unvm[i] = static_cast<unsigned char>(0x40 + i + p);
            sof->set_unvm_bit_size(0x600 * 8);
            sof->set_unvm_available_bit_size(unvm_bytes * 8);
            sof->set_unvm_base_address(unvm, true);
            e->set_bitfield(sof);
            setup->add_chain_element(e, INTERNAL_CONFIGURATION_MAPPING_CUR, 0, p);
            elements.push_back(e);
            // Page p is filled with 0xF0 + p, which tells the pages apart in the image. This
            // buffer ends with the loop pass, so the block must not rely on it later.
            const std::vector<unsigned char> data(page_bytes[p], static_cast<unsigned char>(0xF0 + p));
            mapping->add_block(MAP::PGMIO_MAIN_BLOCK,
                               new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, data.data(), page_bytes[p] * 8,
                                                           page_bytes[p] * 8, p == 0 ? "CFM0" : "CFM1", 0, 0, false,
                                                           false, false));
        }
    }
    ~ICM_WORLD()
    {
        for (auto* image : images)
            delete image;
    }
    PGMIO_LOGICAL_ADDR_DATA* page(unsigned p) { return mapping->get_block(MAP::PGMIO_MAIN_BLOCK, p); }
    // Can be called once the test has finished its changes to `icd`, the elements and the pages. A
    // false result with `cant_fit` set means too much data; without it, some other refusal.
    bool run(bool update = false)
    {
        return mapping->create_flash_image(images, setup.get(), &cant_fit, &size, update, &gap_address, &gap_size);
    }
    // `at` throws if no image was made, so call this only after a successful run.
    const unsigned char* image() const { return images.at(0)->get_base_address(); }
    std::string write(const std::string& name, const std::string& text)
    {
        test_write_file(folder.file(name), text);
        return folder.file(name);
    }
};
}  // namespace

TEST(PgmioInternalConfigurationMapping, RegionsBySchemeAndDie)
{
    // No pages are needed, since only the region functions are called with the device's table.
    ICM_WORLD w(15, {});
    struct ROW
    {
        unsigned mode, page;
        // The mode decides which sections join into one region: mode 15 takes CFM1 and CFM0 (0x200
        // + 0x400 = 0x600 from 0x480), modes 16 and 18 add CFM2, and mode 17 uses CFM0 alone. In
        // mode 19 page 0 is CFM0, and page 1 is CFM2 with CFM1.
        std::uint32_t address, bytes;
    } rows[] = {
        {15, 0, 0x480, 0x600}, {16, 0, 0x280, 0x800}, {17, 0, 0x680, 0x400},
        {18, 0, 0x280, 0x800}, {19, 0, 0x680, 0x400}, {19, 1, 0x280, 0x400},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.mode << "/" << row.page);
        const REGION region = OPEN_MAPPING::get_page_region(w.pcf, 61, row.mode, row.page);
        EXPECT_EQ(region.address, row.address);
        EXPECT_EQ(region.bits, row.bytes * 8ull);
    }
    // A second page is accepted only in mode 19, and a third not even there.
    EXPECT_FATAL_INTERNAL_ERROR(OPEN_MAPPING::get_page_region(w.pcf, 61, 15, 1), "page_index == 0", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(OPEN_MAPPING::get_page_region(w.pcf, 61, 19, 2),
                                "Unsupport page for internal configuration mapping", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(OPEN_MAPPING::get_page_region(w.pcf, 61, 14, 0),
                                "Unsupport configuration scheme for internal configuration mapping", "PGMIO");

    struct UFM
    {
        int die;
        unsigned mode;
        // The user flash gets the sections the configuration leaves free, so in mode 15 it is
        // 0x100 + 0x100 + 0x200 = 0x400. The region size includes the gap: die 689 still has 0x600
        // bytes, 0x200 of them unusable. No gap is an all-ones address with zero bits. The gap of
        // die 700 does not come from the table, which ends at 2688, below 8192.
        std::uint32_t address, bytes, gap_address, gap_bytes;
    } ufm[] = {
        {1, 15, 0x080, 0x400, 0xFFFFFFFF, 0},   // UFM1, UFM0, CFM2
        {1, 16, 0x080, 0x200, 0xFFFFFFFF, 0},
        {1, 17, 0x080, 0x600, 0xFFFFFFFF, 0},   // and CFM1
        {694, 16, 0x180, 0x100, 0xFFFFFFFF, 0}, // no UFM1 on this die
        {689, 17, 0x080, 0x600, 0x280, 0x200},  // CFM2 is the gap
        {700, 19, 0x080, 0x200, 8192, 81920 / 8},
    };
    for (const UFM& row : ufm)
    {
        SCOPED_TRACE(testing::Message() << row.die << "/" << row.mode);
        REGION region, gap;
        OPEN_MAPPING::get_ufm_region(w.pcf, 61, row.die, row.mode, region, gap);
        EXPECT_EQ(region.address, row.address);
        EXPECT_EQ(region.bits, row.bytes * 8ull);
        EXPECT_EQ(gap.address, row.gap_address);
        EXPECT_EQ(gap.bits, row.gap_bytes * 8ull);
    }
}

TEST(PgmioInternalConfigurationMapping, FullImageLayout)
{
    ICM_WORLD w(17, {400});
    w.setup->set_mem_map_file(true);
    unsigned char* page = w.page(0)->get_data();
    // Marks the first and last byte of the word at offset 16, the first one behind the header.
    // Their distinct values show the byte swap and the bit mirroring together.
    page[16] = 0x01;
    page[23] = 0x03;
    ASSERT_TRUE(w.run());
    EXPECT_FALSE(w.cant_fit);
    EXPECT_EQ(w.size, DEVICE_BYTES);
    EXPECT_EQ(w.gap_size, 0u);
    const unsigned char* image = w.image();

    // Page data in 64-bit words at CFM0: data byte 16 + i lands in byte 23 - i of the word,
    // its bits mirrored.
    EXPECT_EQ(image[0x680 + 23], mirror(0x01));
    EXPECT_EQ(image[0x680 + 16], mirror(0x03));
    EXPECT_EQ(image[0x680 + 24], mirror(0xF0));
    // 400 bytes are exactly 50 flash words, so the next byte is already erased.
    EXPECT_EQ(image[0x680 + 400], 0xFF);

    // Header: letters, backup bytes (CFM_ADD of mode 17 writes 1 into backup bits 8-9), CRC.
    const std::vector<unsigned char> header(image + 0x680, image + 0x690);
    EXPECT_EQ(header[0], 'P');
    EXPECT_EQ(header[10], 'B');
    EXPECT_EQ(header[1], 0xFF);
    // The first two backup bytes are found at header offsets 1 and 3, not next to each other.
    EXPECT_EQ(header[3], 0x01);
    std::vector<unsigned char> covered;
    for (unsigned i = 0; i < 16; ++i)
        if (i != 12 && i != 14)
            covered.push_back(header[i]);
    const unsigned short crc = modbus(covered);
    EXPECT_EQ(header[12], crc & 0xFF);
    EXPECT_EQ(header[14], crc >> 8);

    // ICB: bits 0 and 1 hold 1 (bit 31, 30 of word 0); the rest erased.
    EXPECT_EQ(image[3], 0xBF);
    EXPECT_EQ(image[4], 0xFF);

    // User flash from the image's UNVM data in 32-bit words at UFM1.
    EXPECT_EQ(image[0x080 + 3], mirror(0x40));
    EXPECT_EQ(image[0x080 + 0], mirror(0x43));
    // The 0x100 bytes of user data end at 0x17F, so the rest of the user flash stays erased.
    EXPECT_EQ(image[0x180], 0xFF);

    const MAP* result = w.images[0]->get_sec_bitfield()->get_flash_mapping();
    ASSERT_EQ(result->get_n_pages(MAP::PGMIO_MAIN_BLOCK), 1u);
    EXPECT_EQ(result->get_block_start_address(MAP::PGMIO_MAIN_BLOCK, 0), 0x680u);
    // The block reports the whole CFM0 section of 0x400 bytes, not the 400 bytes of page data. The
    // user flash block, in contrast, has the size of its data.
    EXPECT_EQ(result->get_block_bit_size(MAP::PGMIO_MAIN_BLOCK, 0), 0x400u * 8);
    EXPECT_EQ(result->get_block_name(MAP::PGMIO_BOTTOM_BOOT, 0), "ICB");
    EXPECT_EQ(result->get_block_bit_size(MAP::PGMIO_HEX_BLOCK, 0), 0x100u * 8);
    EXPECT_EQ(w.images[0]->get_sec_bitfield()->get_device_name(), "QMF08");

    // The mapping is destroyed before the map file is read, so the listing is only looked for once
    // the mapping has finished with it.
    w.mapping.reset();
    const std::string map = test_read_file<std::string>(w.folder.file("design.map"));
    // CFM0 is listed with the end of its section, 0xA7F, and in brackets the end of its data:
    // 0x680 + 400 - 1 = 0x80F.
    EXPECT_NE(map.find("ICB\t\t\t0x00000000\t\t\t0x0000007F\n"
                       "UFM\t\t\t0x00000080\t\t\t0x0000017F\n"
                       "CFM0\t\t0x00000680\t\t\t0x00000A7F (0x0000080F)\n"
                       "\n\nQev 10 Setting:\n\n"),
              std::string::npos)
        << map;
}

TEST(PgmioInternalConfigurationMapping, SectorTableWithoutFlashWidthIsRefused)
{
    for (const std::uint32_t width : {0u, 32u})
    {
        SCOPED_TRACE(width);
        std::vector<PGMIO_TEST_FLASH_BLOCK> table = sector_table();
        // A width of 0 stands for a table without the entry; 32 keeps the entry but with a width
        // that is not accepted.
        if (width == 0)
            table.pop_back();
        else
            table.back().size = width;
        ICM_WORLD w(17, {400}, 1, 0x100, table);
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(w.run());
        // The refusal is not a question of space, so the fit flag stays false and a single message
        // names the device.
        EXPECT_FALSE(w.cant_fit);
        EXPECT_TRUE(w.images.empty());
        const auto messages = capture.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].text.find("QMF08"), std::string::npos);
    }
}

TEST(PgmioInternalConfigurationMapping, DualImagesTakeIspSettingsBySource)
{
    struct ROW
    {
        const char* first;
        const char* second;
        // False prefers the first image and true the second. The third row shows the exception: if
        // the first image has no clamp settings, the second one's are used even though the flag is
        // false.
        bool isp_source;
        const char* expected_source;
        const char* expected_clamp;
    } rows[] = {
        {"a,b,1,0", "c,d,0,0", false, "initial", "a,b,1,0"},
        {"a,b,1,0", "c,d,0,0", true, "secondary", "c,d,0,0"},
        {"", "c,d,0,0", false, "secondary", "c,d,0,0"},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.expected_clamp);
        ICM_WORLD w(19, {400, 500});
        MSG_TEST_CAPTURE capture;
        w.elements[0]->get_bitfield()->set_clamp_vector(std::string(row.first));
        w.elements[1]->get_bitfield()->set_clamp_vector(std::string(row.second));
        w.icd.m_isp_source = row.isp_source;
        ASSERT_TRUE(w.run());
        // Offset 24 lies behind the header and the first data word, so it shows the fill byte of
        // page 1.
        EXPECT_EQ(w.image()[0x280 + 24], mirror(0xF1));  // page 1 at CFM2
        ASSERT_EQ(w.images[0]->get_clamp_vector()->size(), 1u);
        EXPECT_EQ(w.images[0]->get_clamp_vector()->at(0), row.expected_clamp);
        const auto messages = capture.messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages[0].text.find(row.expected_source), std::string::npos) << messages[0].text;
    }
}

TEST(PgmioInternalConfigurationMapping, InsertedMemoryFiles)
{
    // CFM0's region is 0x680-0xA7F; a page of 400 bytes ends at 0x80F.
    struct ROW
    {
        const char* what;
        // Address 0 means that none was given, and the file then goes to the end of the region.
        // Any other address must lie inside the region and behind the page data, so 0x80F is still
        // taken and 0x810 is the first free byte.
        std::uint32_t address;
        // A file's size counts from address 0 up to its last byte, including unused space in
        // front. Four bytes at address 12 therefore make 16 bytes, placed at 0xA80 - 16 = 0xA70,
        // and four bytes at 0xF000 make 61444.
        std::string hex;
        bool ok;
        bool cant_fit;
        const char* message;
        std::uint32_t user_address, user_bytes;
    } rows[] = {
        {"one past the region", 0xA80, hex_text(0, counting(4, 0)), false, false, "exceeds page end address 0x00000A7F", 0, 0},
        {"inside the configuration data", 0x80F, hex_text(0, counting(4, 0)), false, false,
         "overlaps with configuration data that end at address 0x0000080F", 0, 0},
        {"at a free address", 0x810, hex_text(0, counting(16, 0x20)), true, false, nullptr, 0x810, 16},
        {"larger than the rest of the region", 0xA70, hex_text(0, counting(32, 0)), false, true,
         "contains 32 bytes. It cannot fit in CFM0 section which has only 16 bytes", 0, 0},
        {"no address: the end of the region, whole flash words", 0, hex_text(12, counting(4, 0x30)), true, false, nullptr,
         0xA70, 16},
        {"data reaching far past the region", 0, hex_text(0xF000, counting(4, 0)), false, true,
         "contains 61444 bytes", 0, 0},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        ICM_WORLD w(17, {400});
        MSG_TEST_CAPTURE capture;
        w.icd.m_cfm0_filepath = w.write("insert.hex", row.hex);
        w.icd.m_cfm0_file_start_addr = row.address;
        EXPECT_EQ(w.run(), row.ok);
        EXPECT_EQ(w.cant_fit, row.cant_fit);
        if (row.ok)
        {
            EXPECT_EQ(w.page(0)->get_user_data_address(), row.user_address);
            EXPECT_EQ(w.page(0)->get_user_data_size(), row.user_bytes);
            // The file's last 4 bytes form the last 32-bit word, mirrored.
            const std::uint32_t last_word = row.user_address + row.user_bytes - 4;
            // Has to repeat the contents of the two accepted rows; only the last four bytes
            // matter, so the leading unused bytes are left out.
            const std::vector<unsigned char> tail = row.address != 0 ? counting(16, 0x20) : counting(4, 0x30);
            // For the row at 0x810 the last word starts at 0x81C, so file byte 0x2C is expected at
            // 0x81F and 0x2F at 0x81C.
            EXPECT_EQ(w.image()[last_word + 3], mirror(tail[tail.size() - 4]));
            EXPECT_EQ(w.image()[last_word], mirror(tail.back()));
            if (row.address == 0)
            {
                EXPECT_EQ(w.image()[0xA70], 0xFF);  // the file's first 12 bytes hold nothing
            }
        }
        else
        {
            // Other messages may be issued as well, so the expected text may appear in any of
            // them.
            bool found = false;
            for (const auto& m : capture.messages())
                found = found || m.text.find(row.message) != std::string::npos;
            EXPECT_TRUE(found);
            EXPECT_TRUE(w.images.empty());
        }
    }
    ICM_WORLD missing(17, {400});
    missing.icd.m_cfm0_filepath = missing.folder.file("absent.hex");
    EXPECT_FALSE(missing.run());
    // A file that cannot be found is a failure, but not one of space.
    EXPECT_FALSE(missing.cant_fit);
}

TEST(PgmioInternalConfigurationMapping, UserFlashAroundItsGap)
{
    struct ROW
    {
        const char* what;
        std::uint32_t unvm_bytes;
        // With 0x300 bytes, 0x200 fill 0x080-0x27F and the other 0x100 continue at 0x480. The
        // block then spans data plus gap, 0x500 bytes. With 0x200 bytes the data end at 0x27F, so
        // the gap is never crossed and is reported as zero.
        std::uint32_t gap_address, gap_bytes, ufm_bits;
    } rows[] = {
        {"split at the gap", 0x300, 0x280, 0x200, (0x300 + 0x200) * 8},
        {"ending exactly at the gap", 0x200, 0, 0, 0x200 * 8},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        ICM_WORLD w(17, {400}, 689, row.unvm_bytes);
        ASSERT_TRUE(w.run());
        EXPECT_EQ(w.gap_address, row.gap_address);
        EXPECT_EQ(w.gap_size, row.gap_bytes);
        EXPECT_EQ(w.mapping->get_block_bit_size(MAP::PGMIO_HEX_BLOCK, 0), row.ufm_bits);
        // The last byte before the gap has source offset 0x1FF and, after the swap, sits at the
        // start of its word, 0x27C. The cast reduces 0x23F to 0x3F, as the fill loop did.
        EXPECT_EQ(w.image()[0x27F - 3], mirror(static_cast<unsigned char>(0x40 + 0x1FF)));
        if (row.gap_bytes != 0)
        {
            EXPECT_EQ(w.image()[0x280], 0xFF);
            // The data go on after the gap with the very next source byte, 0x200; nothing is
            // skipped.
            EXPECT_EQ(w.image()[0x480 + 3], mirror(static_cast<unsigned char>(0x40 + 0x200)));
        }
    }

    // A user flash file reaching past the space of the user data is refused, not cut.
    ICM_WORLD w(17, {400}, 1, 0x100);
    MSG_TEST_CAPTURE capture;
    // Source 2 takes the user flash from the file named below instead of from the SRAM image.
    w.icd.m_ufm_source = 2;
    // 0x104 is 260 bytes, four more than the 256 that the SRAM image declares available. That
    // figure is the limit, although the region itself is larger.
    w.icd.m_ufm_filepath = w.write("ufm.hex", hex_text(0, counting(0x104, 0)));
    EXPECT_FALSE(w.run());
    EXPECT_TRUE(w.cant_fit);
    ASSERT_FALSE(capture.messages().empty());
    EXPECT_NE(capture.messages()[0].text.find("contains 260 bytes. It cannot fit in UFM section which has only 256"),
              std::string::npos);

    ICM_WORLD fits(17, {400}, 1, 0x100);
    fits.icd.m_ufm_source = 2;
    fits.icd.m_ufm_filepath = fits.write("ufm.hex", hex_text(0, counting(0x10, 0x80)));
    ASSERT_TRUE(fits.run());
    EXPECT_EQ(fits.image()[0x080 + 3], mirror(0x80));
    // The file ends after 16 bytes, and the space behind it is erased, not filled up from the SRAM
    // image's own data.
    EXPECT_EQ(fits.image()[0x090], 0xFF);
}

TEST(PgmioInternalConfigurationMapping, UpdateImageReplacesTheSecondImage)
{
    ICM_WORLD w(19, {300, 400});
    // Page 0's element is the device's programmer object file, page 1's the new SRAM image.
    w.elements[0]->set_path(FIO_PATH(w.folder.file("base.pof")));
    auto* pof = new PGMIO_BITFIELD("t", DEVICE_BYTES * 8, true);
    pof->set_prog_mode(PGMIO_CONFIG_SCHEME(19));
    // Recognisable header bytes at CFM0, so that the copy in front of the second image can be
    // followed.
    for (unsigned i = 0; i < 16; ++i)
        pof->get_base_address()[0x680 + i] = static_cast<unsigned char>(0xA0 + i);
    pof->get_base_address()[0x300] = 0x12;  // old second image
    pof->get_base_address()[0x100] = 0x34;  // user flash stays
    w.elements[0]->set_bitfield(pof);
    // The update data are the mapping's first page.
    ASSERT_TRUE(w.run(true));
    const unsigned char* image = w.image();
    EXPECT_EQ(image[0x100], 0x34);
    // 0xF0 is the fill of page 0, which confirms that the first page was used and that the old
    // 0x12 is gone.
    EXPECT_EQ(image[0x300], mirror(0xF0));
    EXPECT_EQ(image[0x280], 0xA0);  // header copied from the first image
    EXPECT_EQ(image[0x28F], 0xAF);
    // 300 bytes are padded to 38 words of 8 bytes, so the data end at offset 303 and 304 is the
    // first erased byte.
    EXPECT_EQ(image[0x280 + 304], 0xFF);  // past the last 64-bit word of data
    const MAP* result = w.images[0]->get_sec_bitfield()->get_flash_mapping();
    EXPECT_EQ(result->get_block_name(MAP::PGMIO_MAIN_BLOCK, 0), "CFM0");
    // The second block covers CFM2 and CFM1 together, and the hex block UFM1 and UFM0.
    EXPECT_EQ(result->get_block_start_address(MAP::PGMIO_MAIN_BLOCK, 1), 0x280u);
    EXPECT_EQ(result->get_block_bit_size(MAP::PGMIO_MAIN_BLOCK, 1), 0x400u * 8);
    EXPECT_EQ(result->get_block_start_address(MAP::PGMIO_HEX_BLOCK, 0), 0x080u);
    EXPECT_EQ(result->get_block_bit_size(MAP::PGMIO_HEX_BLOCK, 0), 0x200u * 8);

    // Update data larger than CFM2 + CFM1 do not fit.
    ICM_WORLD big(19, {0x401, 400});
    EXPECT_FALSE(big.run(true));
    EXPECT_TRUE(big.cant_fit);

    std::vector<PGMIO_TEST_FLASH_BLOCK> no_ufm1 = sector_table();
    // Index 1 is the UFM1 entry. Without it the update stops at its internal check of the update
    // block's address and size, not with an ordinary false result.
    no_ufm1.erase(no_ufm1.begin() + 1);
    ICM_WORLD broken(19, {300, 400}, 1, 0x100, no_ufm1);
    broken.elements[0]->set_path(FIO_PATH(broken.folder.file("base.pof")));
    auto* base = new PGMIO_BITFIELD("t", DEVICE_BYTES * 8, true);
    base->set_prog_mode(PGMIO_CONFIG_SCHEME(19));
    broken.elements[0]->set_bitfield(base);
    EXPECT_FATAL_INTERNAL_ERROR(broken.run(true), "update_block_size != 0 && update_block_addr != UINT(-1)", "PGMIO");
}
