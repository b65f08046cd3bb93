// PR output stage: segments per flow and their order, the id and enhanced-compression header
// bytes, and the MIF and PR text files from the instruction list and from the written RBF.
#include "pgmio_pr_bits.h"

#include "cfg.h"
#include "cfg_test.h"
#include "msg_test.h"
#include "pgmio_bit_vector.h"
#include "pgmio_pr_test_world.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace pr_test;

namespace
{
// Members are destroyed in reverse order, so bits goes before the fixture whose element and ccf it
// was built on, and the folder goes last. The output path is set before PGMIO_PR_BITS is built,
// and the instruction list is then emptied so that instruction indexes in the tests count from
// their own first add.
struct OUTPUT_FIXTURE
{
    TEST_FOLDER folder{"pr_output_"};
    PR_FIXTURE fx{8};
    std::unique_ptr<PGMIO_PR_BITS> bits;
    OUTPUT_FIXTURE()
    {
        fx.ccf->set_output_file(FIO_PATH(folder.file("pr.rbf")));
        bits = std::make_unique<PGMIO_PR_BITS>(fx.element.get(), fx.ccf.get());
        bits->m_pr_inst_list.clear();
    }
    ~OUTPUT_FIXTURE()
    {
        // Settings are shared by the whole process. Clearing them here also covers a test that
        // leaves early through a failed ASSERT.
        cfg_test_clear_overrides();
    }
    std::string read(const std::string& name) const
    {
        return test_read_file(folder.file(name));
    }
};

// Copies whole bytes; the division by 8 would drop a trailing part of a byte, so it suits vectors
// built from 32-bit words.
std::vector<unsigned char> pr_output_bytes_of(const PGMIO_BIT_VECTOR* bv)
{
    return std::vector<unsigned char>(bv->get_base_address(), bv->get_base_address() + bv->get_bit_size() / 8);
}

// Sums the words of instructions with index in the half-open range [first, last). Multiplied by 32
// it gives the bit size expected of the vector built from that range.
unsigned words_of(const std::list<PGMIO_PR_INST>& list, std::size_t first, std::size_t last)
{
    unsigned n = 0;
    std::size_t i = 0;
    for (const PGMIO_PR_INST& inst : list)
    {
        if (i >= first && i < last)
            n += static_cast<unsigned>(inst.dword_count());
        ++i;
    }
    return n;
}
}  // namespace

// Instruction indexes here are 0 write, 1 done, 2 and 3 writes, 4 done, 5 write. The bodies are
// therefore [0,1) and [2,4), and a done's own words are not counted in the body before it.
TEST(PgmioPrOutput, F2pSegmentsEndAtTheLastDoneAndComeOutReversed)
{
    OUTPUT_FIXTURE o;
    PGMIO_PR_BITS& b = *o.bits;
    b.add_write_last_value();
    b.add_pr_done();
    b.add_write_last_value();
    b.add_write_last_value();
    b.add_pr_done();
    b.add_write_last_value();  // after the last done: never reaches a vector
    b.create_bv_lists_with_f2p();
    ASSERT_EQ(b.m_vec_of_bv_list.size(), 2u);
    EXPECT_EQ(b.m_vec_of_bv_list[0].m_bv_list[0]->get_bit_size(), 32 * words_of(b.m_pr_inst_list, 0, 1));
    EXPECT_EQ(b.m_vec_of_bv_list[1].m_bv_list[0]->get_bit_size(), 32 * words_of(b.m_pr_inst_list, 2, 4));
    // Kept as a pointer because the vectors move between lists later; identity, not content, shows
    // that the last done ends up in front.
    const PGMIO_BIT_VECTOR* last_done = b.m_vec_of_bv_list[1].m_bv_list[1];

    // Two lists are expected only for a double PR pass without a full change mask.
    b.m_use_double_pr = true;
    b.m_full_change_mask = true;
    EXPECT_FATAL_INTERNAL_ERROR(b.process_bv_lists_with_f2p(), "m_vec_of_bv_list.size() == 1", "PGMIO");
    // The same object is used again after the refused call, so the check must fire before the
    // lists are touched.
    b.m_full_change_mask = false;
    EXPECT_TRUE(b.process_bv_lists_with_f2p());
    ASSERT_EQ(b.m_vec_of_bv_list.size(), 1u);
    // Two lists of two vectors, body and done, become one list of four.
    ASSERT_EQ(b.m_vec_of_bv_list[0].size(), 4u);
    EXPECT_EQ(b.m_vec_of_bv_list[0].m_bv_list.front(), last_done);
}

TEST(PgmioPrOutput, FbgenSegmentsAreHeaderBodyAndTail)
{
    TEST_FOLDER folder("pr_output_");
    PR_FIXTURE fx(44);
    PGMIO_PR_BITS b(fx.element.get(), fx.ccf.get());
    // Instructions that exist after construction are dropped, so the sizes taken below are also
    // list indexes. They are read from the list because the number of instructions a block helper
    // adds is not fixed here.
    b.m_pr_inst_list.clear();
    b.add_header_blocks();
    b.add_header_bottom_blocks();
    const std::size_t header = b.m_pr_inst_list.size();
    b.add_write_last_value();
    b.add_write_last_value();
    const std::size_t body_end = b.m_pr_inst_list.size();
    b.add_tail_blocks();
    const std::size_t tail_end = b.m_pr_inst_list.size();
    b.add_write_last_value();  // past the tail: reported, left out
    // Started just before the call under test, so messages from the setup cannot satisfy the
    // search below.
    MSG_TEST_CAPTURE capture;
    b.create_bv_lists_with_fbgen();
    bool reported = false;
    for (const MSG_TEST_RECORD& r : capture.messages())
        reported = reported || r.text == "end_iter == final_iter";
    EXPECT_TRUE(reported);
    ASSERT_EQ(b.m_vec_of_bv_list.size(), 3u);
    // Neighbouring entries bound one segment each: header [0, header), body [header, body_end),
    // tail [body_end, tail_end). The last write has index tail_end and so lies in none of them.
    const std::size_t bounds[4] = {0, header, body_end, tail_end};
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        ASSERT_EQ(b.m_vec_of_bv_list[k].size(), 1u);
        EXPECT_EQ(b.m_vec_of_bv_list[k].m_bv_list[0]->get_bit_size(),
                  32 * words_of(b.m_pr_inst_list, bounds[k], bounds[k + 1]));
    }
    const PGMIO_BIT_VECTOR* tail = b.m_vec_of_bv_list[2].m_bv_list[0];
    // Processing joins the three lists into the first one in reverse, which puts the tail vector
    // at the front.
    EXPECT_TRUE(b.process_bv_lists_with_fbgen());
    ASSERT_EQ(b.m_vec_of_bv_list[0].size(), 3u);
    EXPECT_EQ(b.m_vec_of_bv_list[0].m_bv_list.front(), tail);
}

// With the done at index 0 the run before it is [0,0). There are no words to make a vector from,
// and that is an internal error rather than an empty vector.
TEST(PgmioPrOutput, DoneAtTheStartGivesAnEmptyRun)
{
    OUTPUT_FIXTURE o;
    o.bits->add_pr_done();
    EXPECT_FATAL_INTERNAL_ERROR(o.bits->create_bv_lists_with_f2p(), "!concat_values.empty()", "PGMIO");
}

TEST(PgmioPrOutput, IdAndEnhancedHeaderBytes)
{
    OUTPUT_FIXTURE o;
    PGMIO_PR_BITS& b = *o.bits;
    // Stream order is last vector first in the list.
    PGMIO_PR_BV_LIST list;
    list.m_bv_list.push_back(new PGMIO_BIT_VECTOR(32, false, PGMIO_GENERAL_BV_FRAME));
    auto* head = new PGMIO_BIT_VECTOR(64, false, PGMIO_GENERAL_BV_FRAME);
    // A non-zero byte in the 64-bit vector shows where it lands: it is last in the list, so its 8
    // bytes come first in the stream and the 32-bit vector adds bytes 8 to 11.
    head->get_base_address()[1] = 0x02;
    list.m_bv_list.push_back(head);
    b.m_vec_of_bv_list.push_back(std::move(list));
    b.m_use_compression = true;
    b.m_prpof_id = 0x12;
    b.insert_prpof_id();
    // Inserting the id also joins the vectors into one, so the test reads the result through the
    // list from here on and no longer through head.
    ASSERT_EQ(b.m_vec_of_bv_list[0].size(), 1u);
    EXPECT_EQ(pr_output_bytes_of(b.m_vec_of_bv_list[0].m_bv_list[0]),
              (std::vector<unsigned char>{0, 2, 0, 0, 0x12, 0, 0, 0, 0, 0, 0, 0}));
    b.mark_enhanced_compression_header();
    EXPECT_EQ(b.m_vec_of_bv_list[0].m_bv_list[0]->get_base_address()[2], 0x01);
    // A second id on the same stream finds its bytes taken.
    EXPECT_FATAL_INTERNAL_ERROR(b.insert_prpof_id(), "temp_data[4] == 0", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(b.mark_enhanced_compression_header(), "temp_data[2] == 0x00", "PGMIO");
    // Byte 4 is still taken at this point, yet the flag condition is what gets reported, so the
    // flags are checked before the bytes.
    b.m_use_encryption = true;
    EXPECT_FATAL_INTERNAL_ERROR(b.insert_prpof_id(), "m_use_compression && !m_use_encryption", "PGMIO");
}

TEST(PgmioPrOutput, TextFilesFromInstructions)
{
    OUTPUT_FIXTURE o;
    PGMIO_PR_BITS& b = *o.bits;
    b.add_write_last_value();
    b.add_pr_done();
    // Word count of the write alone, hence also the index in words at which the done begins.
    const unsigned first_words = words_of(b.m_pr_inst_list, 0, 1);
    std::vector<std::uint32_t> words;
    for (const PGMIO_PR_INST& inst : b.m_pr_inst_list)
        inst.serialize(words);
    char line[64];

    // The other MIF test passes the same value in lower case; both spellings select the MIF with
    // comments.
    cfg_set_value("pgmio_write_pr_text_file", "MIF_C");
    ASSERT_TRUE(b.write_pr_text_file());
    std::string mif = o.read("pr.mif");
    // rfind with position 0 tests for a prefix. The MIF is 16 bits wide, so DEPTH is twice the
    // number of 32-bit words.
    EXPECT_EQ(mif.rfind("WIDTH= 16;\nDEPTH= " + std::to_string(2 * words.size()) + ";\n", 0), 0u);
    EXPECT_NE(mif.find("--INFO: pr_write_count = 3 words (96 bits)\n"), std::string::npos);
    // A word is split low half first: word i has its low half at address 2i and its high half at
    // 2i + 1, so address 1 holds the top of word 0.
    std::snprintf(line, sizeof line, "1\t:\t%04X;\n", words[0] >> 16);
    EXPECT_NE(mif.find(line), std::string::npos);
    std::snprintf(line, sizeof line, "%X\t:\t%04X;\n", 2 * first_words, words[first_words] & 0xFFFF);
    EXPECT_NE(mif.find(line), std::string::npos);
    EXPECT_EQ(mif.substr(mif.size() - 5), "END;\n");

    // Every instruction starts again at address 0.
    cfg_set_on("pgmio_pr_reset_address_in_mif");
    ASSERT_TRUE(b.write_text_file_from_instructions(true, false));
    // The done's first word was at address 2 x first_words before; with the restart its low half
    // is at 0.
    std::snprintf(line, sizeof line, "0\t:\t%04X;\n", words[first_words] & 0xFFFF);
    EXPECT_NE(o.read("pr.mif").find(line), std::string::npos);

    // Without the dump only the header and END; while DEPTH still counts every word.
    cfg_set_on("pgmio_dump_prpof_contents_in_text_file", false);
    ASSERT_TRUE(b.write_text_file_from_instructions(true, false));
    EXPECT_EQ(o.read("pr.mif"), "WIDTH= 16;\nDEPTH= " + std::to_string(2 * words.size()) +
                                    ";\nADDRESS_RADIX = HEX;\nDATA_RADIX = HEX;\nCONTENT BEGIN\nEND;\n");

    // Any other value is the PR text file without comments: two lines per word.
    cfg_test_clear_overrides();
    // The overrides had to be cleared first, since the address restart and the disabled dump would
    // otherwise still apply.
    cfg_set_value("pgmio_write_pr_text_file", "txt");
    ASSERT_TRUE(b.write_pr_text_file());
    const std::string pttf = o.read("pr.pttf");
    EXPECT_EQ(static_cast<std::size_t>(std::count(pttf.begin(), pttf.end(), '\n')), 2 * words.size());
    std::snprintf(line, sizeof line, "%04X\n%04X\n", words[0] & 0xFFFF, words[0] >> 16);
    EXPECT_EQ(pttf.rfind(line, 0), 0u);
}

TEST(PgmioPrOutput, MifFromTheRbf)
{
    OUTPUT_FIXTURE o;
    PGMIO_PR_BITS& b = *o.bits;
    b.m_use_compression = true;
    b.m_use_any_compression = true;
    // Five bytes make two full 16-bit words and a half one, which is filled up with a zero high
    // byte: 0201, 0403, 00AB, hence DEPTH 3.
    ASSERT_TRUE(test_write_file(o.folder.file("pr.rbf"), std::string("\x01\x02\x03\x04\xAB", 5)));
    cfg_set_value("pgmio_write_pr_text_file", "mif_c");
    ASSERT_TRUE(b.write_pr_text_file());
    const std::string mif = o.read("pr.mif");
    EXPECT_NE(mif.find("DEPTH= 3;\n"), std::string::npos);
    EXPECT_NE(mif.find("--INFO: Generate compressed PR bitstream\n"), std::string::npos);
    EXPECT_EQ(mif.find("enhanced"), std::string::npos);
    EXPECT_EQ(mif.find("encrypted"), std::string::npos);
    // Compared in lower case so that the test does not depend on the case of the hex digits or of
    // END.
    std::string lower = mif;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(lower.find("0\t:\t0201;\n1\t:\t0403;\n2\t:\t00ab;\nend;\n"), std::string::npos);

    // Checked by an independent reader of the format.
    if (outside_tool_installed(OUTSIDE_TOOL::SREC_CAT, "the MIF is not read by an outside reader"))
    {
        const std::string cmd = outside_tool_path(OUTSIDE_TOOL::SREC_CAT) + " " + o.folder.file("pr.mif") +
                                " -mif -o " + o.folder.file("back.bin") + " -binary > /dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        // The length is given because the filler byte is a zero, which would end a plain C string;
        // the reader returns six bytes for the five put in.
        EXPECT_EQ(o.read("back.bin"), std::string("\x01\x02\x03\x04\xAB\x00", 6));
    }

    // An RBF that cannot be read stops the text file.
    std::remove(o.folder.file("pr.rbf").c_str());
    // The earlier MIF is removed as well, otherwise the final check would find the old file.
    std::remove(o.folder.file("pr.mif").c_str());
    MSG_TEST_CAPTURE capture;
    EXPECT_FALSE(b.write_pr_text_file());
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_NE(capture.messages()[0].text.find(o.folder.file("pr.rbf")), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(o.folder.file("pr.mif")));
}
