// Peripheral/core split: distribution of the frames, padding counts and their INI overrides,
// the remote-update core files kept inside the output folder, and CvP asked on a later page.
#include "pgmio_f2p_pipeline_internal.h"

#include "cfg_test.h"
#include "fio.h"
#include "msg_test.h"
#include "pgm_chain_element.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_f2p.h"
#include "pgmio_options.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

// Checks how a list of frames is divided into a peripheral and a core part, and how a core part is
// written to its own file. The fixture writes the given INI text into its own folder and points
// the settings at it before it creates the conversion object, so each case runs under its own
// overrides. The split hands back frames that the test has to delete, while the writer empties the
// list it is given. The destructor takes the INI setting back before the folder goes.
struct SPLIT_FIXTURE
{
    CHAIN_TEST_WORLD world;
    TEST_FOLDER folder{"split_"};
    PGMIO_FILE_OPTIONS options;
    std::unique_ptr<PGMIO_CCF> ccf;
    explicit SPLIT_FIXTURE(const std::string& ini, unsigned n_pages = 1)
    {
        msg_test_start_capture();
        test_write_file(folder.file("test.ini"), ini);
        cfg_test_set_ini_file(folder.file("test.ini").c_str());
        ccf = std::make_unique<PGMIO_CCF>(FIO_PATH(folder.file("out.pof")), "NONE", &options, 1, n_pages);
    }
    ~SPLIT_FIXTURE() { cfg_test_set_ini_file(nullptr); }
};

PGMIO_BIT_VECTOR* frame(unsigned long bits, bool ones, PGMIO_BIT_VECTOR_TYPE type)
{
    return new PGMIO_BIT_VECTOR(bits, ones, type);
}

TEST(PgmioF2pSplit, CffFramesGoToThePeripheralPartWithPaddingAtBothEnds)
{
    // The counts are in 32-bit words, so 3 gives a padding frame of 96 bits and 7 one of 224. In
    // the last row 2000000000 words would be 64000000000 bits, far over the 4294967295 that 32
    // bits hold, so the device's 5 is expected instead.
    struct ROW { const char* ini; std::uint32_t post, pre; };
    // Overrides that are negative or would not fit 32 bits read as the device's values.
    for (const ROW& row : {ROW{"UPDATE_OB_DATA_POF_LENGTH=off\n", 3, 5},
                           ROW{"UPDATE_OB_DATA_POF_LENGTH=off\nCVP_POST_IOCSR_IOCSR_PADDING_CBWS=7\n"
                               "CVP_PRE_CORE_IOCSR_PADDING_CBWS=2\n", 7, 2},
                           ROW{"UPDATE_OB_DATA_POF_LENGTH=off\nCVP_POST_IOCSR_IOCSR_PADDING_CBWS=-4\n"
                               "CVP_PRE_CORE_IOCSR_PADDING_CBWS=2000000000\n", 3, 5}})
    {
        SCOPED_TRACE(row.ini);
        SPLIT_FIXTURE fx(row.ini);
        CHAIN_TEST_DEVICE described;
        described.name = "SPLITDEV";
        described.user_family = 30;
        described.info.cvp_post_iocsr_padding_cbws = 3;
        described.info.cvp_pre_core_padding_cbws = 5;
        PGM_CHAIN_ELEMENT element(fx.world.add(described));
        std::deque<PGMIO_BIT_VECTOR*> frames = {frame(64, false, PGMIO_CFF_FRAME), frame(96, true, PGMIO_BIT_VECTOR_TYPE(5)),
                                                frame(32, false, PGMIO_CFF_FRAME)};
        std::deque<PGMIO_BIT_VECTOR*> peripheral, core;
        // The type decides the side: the 64-bit and 32-bit frames go to the peripheral list in
        // their old order, the 96-bit one to the core list.
        pgmio_split_peripheral_core(*fx.ccf, &element, frames, 7, false, false, peripheral, core);
        ASSERT_EQ(peripheral.size(), 3u);
        EXPECT_EQ(peripheral[0]->get_type(), PGMIO_PADDING_FRAME);
        EXPECT_EQ(peripheral[0]->get_bit_size(), 32u * row.post);
        EXPECT_EQ(peripheral[1]->get_bit_size(), 64u);
        EXPECT_EQ(peripheral[2]->get_bit_size(), 32u);
        ASSERT_EQ(core.size(), 2u);
        EXPECT_EQ(core[0]->get_bit_size(), 96u);
        EXPECT_EQ(core[1]->get_type(), PGMIO_PADDING_FRAME);
        EXPECT_EQ(core[1]->get_bit_size(), 32u * row.pre);
        EXPECT_EQ(core[1]->get_base_address()[0], 0xFF);
        EXPECT_EQ(frames.size(), 3u);  // the chain deque keeps its own frames
        // The three lists hold eight separate frames, three, three and two, so each pointer is
        // deleted once; a frame shared between lists would be freed twice here.
        for (auto* list : {&frames, &peripheral, &core})
            for (PGMIO_BIT_VECTOR* f : *list)
                delete f;
    }
}

TEST(PgmioF2pSplit, CoreFileNamesStayInTheOutputFolder)
{
    // A backslash has to be refused like a slash, although POSIX file names may contain it as an
    // ordinary character.
    struct ROW { const char* user_name; bool ok; };
    for (const ROW& row : {ROW{"boot", true}, ROW{"../up", false}, ROW{"a/b", false}, ROW{"a\\b", false}})
    {
        SCOPED_TRACE(row.user_name);
        SPLIT_FIXTURE fx("\n", 2);
        fx.ccf->set_page_user_name(row.user_name, 1);
        // Front is the stream's last frame: the file holds back to front.
        std::deque<PGMIO_BIT_VECTOR*> core = {new PGMIO_BIT_VECTOR(8, 0, 0xAB, PGMIO_BIT_VECTOR_TYPE(5)),
                                              new PGMIO_BIT_VECTOR(16, true, PGMIO_PADDING_FRAME)};
        // The list must come back empty on refusal as well as on success, since the test keeps no
        // other pointer to the frames.
        EXPECT_EQ(pgmio_write_core_rbf(*fx.ccf, 1, core), row.ok);
        EXPECT_TRUE(core.empty());
        const std::string expected = fx.folder.file(std::string("out_") + row.user_name + "_page1.core.rbf");
        if (row.ok)
        {
            EXPECT_EQ(test_read_file(expected), std::string("\xFF\xFF\xAB", 3));
            EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 0u);
        }
        else
        {
            EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
            EXPECT_FALSE(std::filesystem::exists(fx.folder.file("up_page1.core.rbf")));
        }
    }
}

}  // namespace
