// Conversion pipeline: the HEX and RPD short paths of page 0's first image, the missing-image
// refusal of the short paths and of the main path, and the dual user-code rule.
#include "pgmio_f2p.h"

#include "cfg_test.h"
#include "fio.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_flash_mapping.h"
#include "pgmio_logical_addr_data.h"
#include "pgmio_options.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

// Runs the conversion of a chain of images into output files and checks both the files and the
// messages. The fixture sets up message capture, an INI file and the conversion object; element()
// then puts an image on a page, and the tests choose their options before they start the
// conversion. With CHAIN_TEST_F2P in place the frames come from a double, whose calls and frames
// the tests can read or set. Refusals are checked by the message that is posted and, on the main
// path, by the output file that must not exist.
struct PIPELINE_FIXTURE
{
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_F2P f2p;
    TEST_FOLDER folder{"pipeline_"};
    PGMIO_FILE_OPTIONS options;
    std::unique_ptr<PGMIO_CCF> ccf;

    PIPELINE_FIXTURE(const std::string& output, unsigned n_pages = 1)
    {
        msg_test_start_capture();
        test_write_file(folder.file("test.ini"), std::string("\n"));
        cfg_test_set_ini_file(folder.file("test.ini").c_str());
        ccf = std::make_unique<PGMIO_CCF>(FIO_PATH(folder.file(output)), "NONE", &options, 1, n_pages);
    }
    ~PIPELINE_FIXTURE() { cfg_test_set_ini_file(nullptr); }
    // Builds an element whose image holds exactly the given bytes and adds it to the page. The
    // image object is local, so the element is filled from it first; the user code goes on the
    // element's own bitfield afterwards, and the frame list is set up before the element joins the
    // chain. The caller gets a plain pointer to go on preparing the element and does not delete
    // it.
    PGM_CHAIN_ELEMENT* element(unsigned page, int family, std::vector<unsigned char> bytes, std::uint32_t user_code = 0)
    {
        const ZUR_UROICE* device = world.add("PIPE" + std::to_string(page), family);
        auto* e = new PGM_CHAIN_ELEMENT(device);
        PGMIO_BITFIELD image("t", bytes.size() * 8);
        std::memcpy(image.get_base_address(), bytes.data(), bytes.size());
        PGM_CHAIN_ELEMENT::create_chain_element(e, device, &image, false);
        e->get_bitfield()->set_jtag_user_code(user_code);
        e->init_bv_list();
        EXPECT_TRUE(ccf->add_chain_element(e, 0xFFFFFFFFu, 0, page));
        return e;
    }
};

TEST(PgmioF2pPipeline, ShortPathsNeedAnImageOnPageZero)
{
    // Path 0 asks for HEX, 1 for raw programming data and 2 for the third option; nothing is added
    // to page 0, so each must stop with the same single message.
    for (int path = 0; path < 3; ++path)
    {
        SCOPED_TRACE(path);
        PIPELINE_FIXTURE fx("out.hex");
        if (path == 0)
            fx.ccf->set_pof_hex(true);
        else if (path == 1)
            fx.options.set_create_zpds_bin_file(true);
        else
            fx.options.set_create_hiof_file(true);
        EXPECT_FALSE(PGMIO_F2P::convert_sram_files(*fx.ccf));
        const auto messages = msg_test_get_messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].text.find("Device index 1 is not associated"), std::string::npos);
    }
}

TEST(PgmioF2pPipeline, RawProgrammingDataOfTheFirstImage)
{
    for (bool little_endian : {false, true})
    {
        SCOPED_TRACE(little_endian);
        PIPELINE_FIXTURE fx("out.rpd");
        fx.options.set_create_zpds_bin_file(true);
        fx.ccf->set_rpd_little_endian(little_endian);
        fx.element(0, 30, {0x01, 0x80, 0x0F, 0xF0});
        ASSERT_TRUE(PGMIO_F2P::convert_sram_files(*fx.ccf));
        const auto bytes = test_read_file(fx.folder.file("out.rpd"));
        // Without little-endian order the expected bytes are the input with the bits of each byte
        // mirrored: 0x01 becomes 0x80 and 0x0F becomes 0xF0.
        const std::vector<unsigned char> expected =
            little_endian ? std::vector<unsigned char>{0x01, 0x80, 0x0F, 0xF0} : std::vector<unsigned char>{0x80, 0x01, 0xF0, 0x0F};
        EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.end()), expected);
    }
}

TEST(PgmioF2pPipeline, RawDumpsOfTheMappedRange)
{
    // Each row names two dumps: one from address 0 and one from the first mapped address, both
    // ending at the last address that counts. Leaving the HEX block out moves that end from 5 to
    // 3.
    struct ROW { const char* ini; const char* whole; const char* range; std::vector<unsigned char> range_bytes; };
    for (const ROW& row : {ROW{"PGM_DUMP_RAW_RPD=on\n", "out_auto_raw_start_0_end_00000005.rpd",
                               "out_auto_raw_start_00000002_end_00000005.rpd", {2, 3, 4, 5}},
                           ROW{"PGM_DUMP_RAW_RPD=on\nPGM_DUMP_RAW_RPD_INCLUDE_HEX=off\n",
                               "out_auto_raw_start_0_end_00000003.rpd", "out_auto_raw_start_00000002_end_00000003.rpd",
                               {2, 3}}})
    {
        SCOPED_TRACE(row.ini);
        PIPELINE_FIXTURE fx("out.rpd");
        // The fixture has already set an INI file with no switches, so the row's text replaces it
        // and the file is named again before the conversion.
        test_write_file(fx.folder.file("test.ini"), std::string(row.ini));
        cfg_test_set_ini_file(fx.folder.file("test.ini").c_str());
        fx.options.set_create_zpds_bin_file(true);
        fx.ccf->set_rpd_little_endian(true);
        // Each byte equals its address, so a dumped byte shows where it was read.
        PGM_CHAIN_ELEMENT* e = fx.element(0, 30, {0, 1, 2, 3, 4, 5, 6, 7});
        auto* mapping = new PGMIO_FLASH_MAPPING();
        auto* main_block = new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, nullptr, 16, 16, "Page_0", 2, 0, false, false, false);
        main_block->set_address_range(2, 3);
        auto* hex_block = new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, nullptr, 8, 8, "HEX", 3, 0, false, false, false);
        // Address 4 lies in neither block, yet the range dump holds it: the dump runs from the
        // lowest to the highest address, 2 to 5, without skipping gaps.
        hex_block->set_address_range(5, 5);
        mapping->add_block(2, main_block);
        mapping->add_block(3, hex_block);
        // The mapping reaches the conversion through the element's bitfield, so it has to be
        // attached there before the call.
        auto* sec = new PGMIO_SEC_BITFIELD(8, false);
        sec->set_flash_mapping(mapping);
        e->get_bitfield()->set_sec_bitfield(sec);
        ASSERT_TRUE(PGMIO_F2P::convert_sram_files(*fx.ccf));
        const std::string whole = test_read_file(fx.folder.file(row.whole));
        // The last byte is also the last address, so adding one gives the length from zero: 5
        // gives 6 bytes and 3 gives 4.
        EXPECT_EQ(whole.size(), row.range_bytes.back() + 1u);
        const std::string range = test_read_file(fx.folder.file(row.range));
        EXPECT_EQ(std::vector<unsigned char>(range.begin(), range.end()), row.range_bytes);
        // The dumps are extra files; the ordinary output still holds the whole 8-byte image.
        EXPECT_EQ(test_read_file(fx.folder.file("out.rpd")).size(), 8u);
    }
}

TEST(PgmioF2pPipeline, HexOfTheFirstImageIsWrittenWithoutBuildingBitstreams)
{
    PIPELINE_FIXTURE fx("out.hex");
    fx.ccf->set_pof_hex(true);
    fx.options.set_hex_address_count_up(true);
    fx.options.set_hex_start_address(0);
    fx.element(0, 30, {0x12, 0x34});
    ASSERT_TRUE(PGMIO_F2P::convert_sram_files(*fx.ccf)) << (msg_test_get_messages().empty() ? "" : msg_test_get_messages()[0].text);
    const auto text = test_read_file(fx.folder.file("out.hex"));
    EXPECT_NE(std::string(text.begin(), text.end()).find("1234"), std::string::npos);
    // An empty call record on the double shows that no frames were built for the HEX file.
    EXPECT_TRUE(fx.f2p.calls.empty());
}

TEST(PgmioF2pPipeline, MainPathStopsAtAChainWithoutImage)
{
    PIPELINE_FIXTURE fx("out.rbf");
    const ZUR_UROICE* device = fx.world.add("NOIMG", 30);
    // The element is made from the device alone and gets no image, unlike those of element().
    fx.ccf->add_chain_element(new PGM_CHAIN_ELEMENT(device), 0xFFFFFFFFu, 0, 0);
    EXPECT_FALSE(PGMIO_F2P::convert_sram_files(*fx.ccf));
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
    EXPECT_FALSE(std::filesystem::exists(fx.folder.file("out.rbf")));
}

TEST(PgmioF2pPipeline, ImageWithoutBitstreamNamesTheDeviceNotAMissingFile)
{
    PIPELINE_FIXTURE fx("out.rbf");
    fx.options.set_create_rbf_file(true);
    fx.element(0, 30, {0x12, 0x34});  // the converter makes no frames of it
    EXPECT_FALSE(PGMIO_F2P::convert_sram_files(*fx.ccf));
    const auto messages = msg_test_get_messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].name, "EPGMIO_UNSUPPORTED_DEVICE");
    EXPECT_NE(messages[0].text.find("PIPE0"), std::string::npos) << messages[0].text;
    EXPECT_FALSE(std::filesystem::exists(fx.folder.file("out.rbf")));
}

TEST(PgmioF2pPipeline, DeviceWithoutConstantSetsIsUnsupportedNotAnAbort)
{
    // The built-in converter, not the double: it needs the device's constant sets.
    CHAIN_TEST_WORLD world;
    TEST_FOLDER folder{"pipeline_"};
    test_write_file(folder.file("test.ini"), std::string("\n"));
    cfg_test_set_ini_file(folder.file("test.ini").c_str());
    PGMIO_FILE_OPTIONS options;
    options.set_create_rbf_file(true);
    PGMIO_CCF ccf(FIO_PATH(folder.file("out.rbf")), "NONE", &options, 1, 1);
    const ZUR_UROICE* device = world.add("PIPE0", 30);
    auto* e = new PGM_CHAIN_ELEMENT(device);
    PGMIO_BITFIELD image("t", 16);
    PGM_CHAIN_ELEMENT::create_chain_element(e, device, &image, false);
    e->init_bv_list();
    ASSERT_TRUE(ccf.add_chain_element(e, 0xFFFFFFFFu, 0, 0));
    // The element is built and added while the device is known. Withdrawing the device afterwards
    // moves the failure into the conversion, and clearing the messages keeps those of the setup
    // out of the count.
    world.withdraw(device);
    msg_test_clear_messages();
    EXPECT_FALSE(PGMIO_F2P::convert_sram_files(ccf));
    cfg_test_set_ini_file(nullptr);
    EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 0u);
    const auto messages = msg_test_get_messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Device PIPE0 is not supported");
    EXPECT_FALSE(std::filesystem::exists(folder.file("out.rbf")));
}

TEST(PgmioF2pPipeline, DualImagesWithDifferentUserCodesWarnOnce)
{
    PIPELINE_FIXTURE fx("out.pof", 2);
    fx.element(0, 61, {0, 0, 0, 0}, 0x1);
    fx.element(1, 61, {0, 0, 0, 0}, 0x2);
    PGMIO_F2P::check_qx_jtag_user_code(*fx.ccf);
    const auto messages = msg_test_get_messages();
    ASSERT_EQ(messages.size(), 1u);
    // The two codes appear in page order, each as eight hexadecimal digits.
    EXPECT_NE(messages[0].text.find("0x00000001 and 0x00000002"), std::string::npos) << messages[0].text;
}

TEST(PgmioF2pPipeline, CvpOnALaterPageIsRefused)
{
    PIPELINE_FIXTURE fx("out.rbf", 2);
    fx.f2p.frames = {{64, 0}, {32, 0}};
    fx.element(0, 30, std::vector<unsigned char>(64, 0));
    fx.element(1, 30, std::vector<unsigned char>(64, 0));
    test_write_file(fx.folder.file("test.ini"), std::string("PGMIO_CREATE_CVP_FILES=on\nUPDATE_OB_DATA_POF_LENGTH=off\n"));
    cfg_test_set_ini_file(fx.folder.file("test.ini").c_str());
    EXPECT_FALSE(PGMIO_F2P::convert_sram_files(*fx.ccf));
    const auto messages = msg_test_get_messages();
    ASSERT_FALSE(messages.empty());
    // Other messages may come before the refusal, so the last one is compared.
    EXPECT_NE(messages.back().text.find("is not compiled for CvP"), std::string::npos) << messages.back().text;
    EXPECT_FALSE(std::filesystem::exists(fx.folder.file("out.rbf")));
}

}  // namespace
