// The family descriptions of the device database's data file, as the data server hands them out.
#include "gen.h"
#include "newholme_test.h"
#include "npcf.h"

#include "msg_test.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// A device database folder of its own holding `text` as its option-bit data file.
std::string npcf_file_test_database(const std::string& name, const std::string& text)
{
    // The process number keeps parallel runs apart, and `name` gives each case a path of its own.
    // The library reads the file again only when the path changes, so two cases in a row with one
    // name would share the first one's result.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("newholme_npcf_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::create_directories(folder / "npcf");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the library can open it.
    std::ofstream(folder / "npcf" / "npcf_families.txt", std::ios::binary) << text;
    // The setting holds for the whole process and outlasts the test that made it.
    gen_set_device_db_fullpath(folder.string());
    return folder.string();
}

// The 256 option bits exactly fill their block of 8 words of 32 bits. CHECK_ID takes 3 bits at
// index 5 plus offset 2, so it ends at bit 10, well inside the group. The text ends within FAM_B,
// whose only block has no group yet; a line added after it is read in that state.
const char* const k_npcf_file_test_text =
    "# two families\n"
    "family fam_a 32\n"
    "const CRAM_FRAME_COUNT 420\n"
    "block CB_HEADER1 2\n"
    "block OPTION_BITS 8\n"
    "dyn JTAG_ID 32 0\n"
    "ob JTAG_ID 32 0\n"
    "dyn OPTION_BITS 256 1\n"
    "ob DECOMPRESSION 1 0\n"
    "ob CHECK_ID 3 5 2\n"
    "arg SOF_TO_EDCRC_MAP ALL 1,2;3,4\n"
    "block CRAM 1\n"
    "family FAM_B 8\n"
    "block POSTAMBLE 0x10\n";

TEST(NewholmeNpcfDataFile, DescriptionsAreReadWithEveryPart)
{
    // A description left registered by another test would hide the one in the file.
    newholme_test_clear_families();
    const std::string folder = npcf_file_test_database("good", k_npcf_file_test_text);
    // The file spells this name in lower case, so finding it also shows that case does not matter.
    std::unique_ptr<NPCF_DEVICE_INFO> a(NPCF_DATA_SERVER::torvane_get_npcf_info("FAM_A", true, false, true));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->get_cb_data_width(), 32u);
    EXPECT_EQ(a->get_const_uint(NPCF_PARAMETER_CRAM_FRAME_COUNT), 420u);
    ASSERT_NE(a->get_block_list(), nullptr);
    ASSERT_EQ(a->get_block_list()->size(), 3u);
    const NPCF_BLOCK& options = *(*a->get_block_list())[1];
    EXPECT_EQ(options.get_block_type(), NPCF_BLOCK_OPTION_BITS);
    EXPECT_EQ(options.get_length(), 8u);
    ASSERT_NE(options.get_dyn_datas(), nullptr);
    ASSERT_EQ(options.get_dyn_datas()->size(), 2u);
    const NPCF_DYN_DATA& bits = *(*options.get_dyn_datas())[1];
    EXPECT_EQ(bits.get_dyn_data_type(), NPCF_DYN_DATA_OPTION_BITS);
    EXPECT_TRUE(bits.get_xflip());
    ASSERT_NE(bits.get_ob_datas(), nullptr);
    ASSERT_EQ(bits.get_ob_datas()->size(), 2u);
    const NPCF_OB_DATA& check = *(*bits.get_ob_datas())[1];
    EXPECT_EQ(check.get_ob_data_type(), NPCF_OB_CHECK_ID);
    EXPECT_EQ(check.get_data_length(), 3u);
    EXPECT_EQ(check.get_bit_index(), 5u);
    EXPECT_EQ(check.get_bit_offset(), 2u);
    // ALL in the file becomes the selector NPCF_BLOCK_MAX, and the semicolon separates the two
    // arrays.
    const NPCF_ARGUMENT* map =
        NPCF_MANAGER::search_argument_from_list(a->get_argument_list(), NPCF_ARG_SOF_TO_EDCRC_MAP, NPCF_BLOCK_MAX);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->get_arrays(), (std::vector<std::vector<std::uint32_t>>{{1, 2}, {3, 4}}));

    std::unique_ptr<NPCF_DEVICE_INFO> b(NPCF_DATA_SERVER::torvane_get_npcf_info("fam_b", true, false, true));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->get_cb_data_width(), 8u);
    // The length is written 0x10 in the file: numbers may be hexadecimal.
    EXPECT_EQ((*b->get_block_list())[0]->get_length(), 16u);

    // A registered description comes first.
    newholme_test_register_family(NPCF_DEVICE_INFO("fam_b", 32));
    // The same family now has width 32 instead of the file's 8, which shows which source answered.
    std::unique_ptr<NPCF_DEVICE_INFO> registered(NPCF_DATA_SERVER::torvane_get_npcf_info("FAM_B", true, false, true));
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->get_cb_data_width(), 32u);
    newholme_test_clear_families();
    std::filesystem::remove_all(folder);
}

// A file with one malformed line gives no description at all and one error naming the line;
// the family asked for is then missing.
TEST(NewholmeNpcfDataFile, MalformedFilesGiveNoDescription)
{
    struct ROW
    {
        const char* name;
        // What is added to the good text, sometimes several lines. Rows that open fam_c need a
        // fresh family, either without blocks or with 32-bit words. In field_past_its_group the
        // field ends at 3 + 14 = 17, beyond 16 bits; in field_past_its_block it ends at 8 + 30 =
        // 38, inside the group of 256 but beyond one word of 32. 0x20000000 is twice the longest
        // length allowed, 1 << 28.
        std::string line;
    } rows[] = {
        {"unknown_keyword", "blocks CRAM 1"},
        {"unknown_block", "block NO_SUCH_BLOCK 1"},
        {"width", "family fam_c 16"},
        {"negative", "block CRAM -1"},
        {"too_long_block", "block CRAM 0x20000000"},
        {"group_outside_block", "family fam_c 32\ndyn JTAG_ID 32 0"},
        {"bad_xflip", "dyn OPTION_BITS 8 2"},
        {"field_outside_group", "family fam_c 32\nblock CRAM 1\nob JTAG_ID 32 0"},
        {"field_past_its_group", "family fam_c 32\nblock OPTION_BITS 8\ndyn OPTION_BITS 16 1\nob CHECK_ID 3 14"},
        {"field_past_its_block", "family fam_c 32\nblock OPTION_BITS 1\ndyn OPTION_BITS 256 1\nob CHECK_ID 8 30"},
        {"empty_value", "arg SOF_TO_EDCRC_MAP ALL 1,,2"},
        {"trailing_comma", "arg SOF_TO_EDCRC_MAP ALL 1,2,"},
        {"empty_array", "arg SOF_TO_EDCRC_MAP 37 1;;2"},
        {"twice", "family FAM_A 32"},
        {"trailing_word", "const CRAM_FRAME_COUNT 4 5"},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        newholme_test_clear_families();
        // The bad line comes last, when FAM_A has already been read in full, so a null result
        // shows that the descriptions before it are thrown away too.
        const std::string folder = npcf_file_test_database(row.name, std::string(k_npcf_file_test_text) + row.line + "\n");
        MSG_TEST_CAPTURE capture;
        // The missing-family report is off, which leaves the data file's error as the only message
        // to count.
        EXPECT_EQ(NPCF_DATA_SERVER::torvane_get_npcf_info("FAM_A", false, false, true), nullptr);
        ASSERT_EQ(capture.messages().size(), 1u);
        // The number itself is not compared, because rows with several lines fail at different
        // places.
        EXPECT_NE(capture.messages()[0].text.find("npcf_families.txt, line "), std::string::npos)
            << capture.messages()[0].text;
        std::filesystem::remove_all(folder);
    }
    // No data file, or a FIFO nobody writes in its place (refused at once): no description, no
    // message but the missing family's.
    const std::string fifo_database = npcf_file_test_database("fifo", "");
    const std::string fifo = fifo_database + "/npcf/npcf_families.txt";
    // The helper wrote an ordinary file here, and mkfifo fails when the path already exists.
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& database : {std::string("/nonexistent/newholme_npcf_database"), fifo_database})
    {
        SCOPED_TRACE(database);
        newholme_test_clear_families();
        // The helper's setting is not enough: the first round points the library at a folder that
        // does not exist, so the second has to set the FIFO's folder again.
        gen_set_device_db_fullpath(database);
        MSG_TEST_CAPTURE capture;
        ::alarm(10);  // a reader that waits for a writer ends the test here
        EXPECT_EQ(NPCF_DATA_SERVER::torvane_get_npcf_info("FAM_A", true, false, true), nullptr);
        ::alarm(0);
        // A single message means that neither the absent file nor the FIFO was reported as
        // corrupted.
        ASSERT_EQ(capture.messages().size(), 1u);
        EXPECT_NE(capture.messages()[0].text.find("No option-bit data for family FAM_A"), std::string::npos);
    }
    std::filesystem::remove_all(fifo_database);
}

}  // namespace
