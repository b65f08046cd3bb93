/*
 * Checks the enum name tables and the family lookup of npcf.h. One test walks chosen numbers of
 * each enum kind and compares the names given back. The other registers the family built by
 * sample_family, then fetches it under different flag combinations and reads its blocks, constants
 * and arguments. The registered families are state shared through the newholme_test helpers, so
 * clearing and registering must come before any fetch.
 */
#include "npcf.h"
#include "newholme_test.h"

#include "msg_test.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(NewholmeNpcf, NumberingAndNames)
{
    struct ROW
    {
        // The same number means different things per kind, so a row needs both: OPTION_BITS is
        // block 33 but also a dynamic data entry.
        NPCF_ENUM_TYPE type;
        unsigned value;
        const char* name;
    };
    const ROW rows[] = {
        {NPCF_ENUM_TYPE_BLOCK, NPCF_BLOCK_CB_HEADER2, "CB_HEADER2"},
        {NPCF_ENUM_TYPE_BLOCK, 33, "OPTION_BITS"},
        {NPCF_ENUM_TYPE_BLOCK, NPCF_BLOCK_CRAM, "CRAM"},
        {NPCF_ENUM_TYPE_BLOCK, 72, "BITASM_GENERAL_DATA"},
        {NPCF_ENUM_TYPE_BLOCK, NPCF_BLOCK_INVALID, ""},
        {NPCF_ENUM_TYPE_DYN_DATA, NPCF_DYN_DATA_OPTION_BITS, "OPTION_BITS"},
        {NPCF_ENUM_TYPE_DYN_DATA, 36, "SECTOR_GROUP_HALF"},
        {NPCF_ENUM_TYPE_OB_DATA, 70, "DISABLE_COL_BITS_UPDATED"},
        {NPCF_ENUM_TYPE_OB_DATA, NPCF_OB_POF_LENGTH, "POF_LENGTH"},
        {NPCF_ENUM_TYPE_OB_DATA, 244, "EN_PR_DECOMP"},
        {NPCF_ENUM_TYPE_OB_DATA, 356, "ERAM_HDR_SIZE"},
        {NPCF_ENUM_TYPE_PARAMETER, 5, "CRAM_FRAME_COUNT"},
        {NPCF_ENUM_TYPE_PARAMETER, NPCF_PARAMETER_COL_AS_FRAME, "COL_AS_FRAME"},
        {NPCF_ENUM_TYPE_PARAMETER, 78, "BOSKO_PACKET_DELAY"},
        {NPCF_ENUM_TYPE_ARG, NPCF_ARG_CRAM_SOF_FRAME_TO_BS_FRAME_MAP, "CRAM_SOF_FRAME_TO_BS_FRAME_MAP"},
        {NPCF_ENUM_TYPE_ARG, 20, "SOF_TO_EDCRC_MAP"},
        {NPCF_ENUM_TYPE_ARG, 34, "CLK_NTW_SEGMENTS"},
    };
    for (const ROW& r : rows) {
        // Starts non-empty so that the NPCF_BLOCK_INVALID row, whose name is "", passes only if
        // the call really overwrites the string.
        std::string name = "x";
        EXPECT_TRUE(NPCF_MANAGER::check_type_enum_supported(r.type, r.value, &name)) << r.name;
        EXPECT_EQ(name, r.name);
    }
    // Each limit is one past the highest number in the rows above, such as block 72 and limit 73.
    // Adding an enumerator before a limit breaks the build here.
    static_assert(NPCF_BLOCK_MAX == 73 && NPCF_DYN_DATA_MAX == 37 && NPCF_OB_DATA_MAX == 357 &&
                  NPCF_PARAMETER_MAX == 79 && NPCF_ARG_TYPE_MAX == 35);
    // A refused lookup must leave the caller's string alone, whether the value or the kind is out
    // of range.
    std::string untouched = "keep";
    EXPECT_FALSE(NPCF_MANAGER::check_type_enum_supported(NPCF_ENUM_TYPE_OB_DATA, NPCF_OB_DATA_MAX, &untouched));
    EXPECT_FALSE(NPCF_MANAGER::check_type_enum_supported(NPCF_ENUM_TYPE_MAX, 0, &untouched));
    EXPECT_EQ(untouched, "keep");
}

// The order of the add calls matters, because the test finds the option-bit block and its
// option-bit group by index 1 in their lists.
NPCF_DEVICE_INFO sample_family()
{
    NPCF_DEVICE_INFO info("fam_pcf", 32);
    // Built from the inside out: fields go into ob, ob into block, block into info, so each part
    // is complete when it is added.
    NPCF_DYN_DATA ob(NPCF_DYN_DATA_OPTION_BITS, 96, true);
    ob.add_ob_data(NPCF_OB_DATA(NPCF_OB_POF_LENGTH, 32, 0));
    ob.add_ob_data(NPCF_OB_DATA(NPCF_OB_CHECK_ID, 1, 32, 0));
    NPCF_BLOCK block(NPCF_BLOCK_OPTION_BITS, 3);
    block.add_dyn_data(NPCF_DYN_DATA(NPCF_DYN_DATA_JTAG_ID, 32, false));
    block.add_dyn_data(ob);
    info.add_block(NPCF_BLOCK(NPCF_BLOCK_CB_HEADER1, 4));
    info.add_block(block);
    info.set_const(NPCF_PARAMETER_CRAM_FRAME_COUNT, 4);
    info.set_const(NPCF_PARAMETER_COL_AS_FRAME, 1);
    info.add_argument(NPCF_ARGUMENT(NPCF_ARG_CRAM_SOF_FRAME_TO_BS_FRAME_MAP, NPCF_BLOCK_MAX, {{0, 1, 0xFFFFFFFF, 2}}));
    info.add_argument(NPCF_ARGUMENT(NPCF_ARG_SOF_TO_EDCRC_MAP, NPCF_BLOCK_MAX, {{1, 2}, {3}}));
    return info;
}

TEST(NewholmeNpcf, DataServerHandsOutOwnedCopies)
{
    newholme_test_clear_families();
    newholme_test_register_family(sample_family());
    // The upper-case name must find "fam_pcf". The caller owns the returned description, hence the
    // unique_ptr.
    std::unique_ptr<NPCF_DEVICE_INFO> info(NPCF_DATA_SERVER::torvane_get_npcf_info("FAM_PCF", false, false, true));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->get_cb_data_width(), 32u);
    ASSERT_NE(info->get_block_list(), nullptr);
    ASSERT_EQ(info->get_block_list()->size(), 2u);
    const NPCF_BLOCK* ob_block = (*info->get_block_list())[1];
    EXPECT_EQ(ob_block->get_block_type(), NPCF_BLOCK_OPTION_BITS);
    EXPECT_EQ(ob_block->get_length(), 3u);
    const NPCF_DYN_DATA* group = (*ob_block->get_dyn_datas())[1];
    EXPECT_EQ(group->get_dyn_data_type(), NPCF_DYN_DATA_OPTION_BITS);
    EXPECT_TRUE(group->get_xflip());
    NPCF_DYN_DATA copy(*group);  // deep: outlives the description
    // From here ob_block and group must not be used, since they were reached through the
    // description being destroyed.
    info.reset();
    ASSERT_NE(copy.get_ob_datas(), nullptr);
    EXPECT_EQ((*copy.get_ob_datas())[1]->get_ob_data_type(), NPCF_OB_CHECK_ID);
    EXPECT_EQ((*copy.get_ob_datas())[1]->get_bit_index(), 32u);

    // Constants and argument data.
    info.reset(NPCF_DATA_SERVER::torvane_get_npcf_info("fam_pcf", false, false, false));
    ASSERT_NE(info, nullptr);
    // The last flag was false this time, which leaves out the block list while constants and
    // arguments stay available.
    EXPECT_EQ(info->get_block_list(), nullptr);
    EXPECT_EQ(info->get_const_uint(NPCF_PARAMETER_CRAM_FRAME_COUNT), 4u);
    EXPECT_TRUE(info->get_const_boolean(NPCF_PARAMETER_COL_AS_FRAME));
    // sample_family never sets this constant, so an absent one reads as false.
    EXPECT_FALSE(info->get_const_boolean(NPCF_PARAMETER_CRAM_BIT_COUNT));
    const NPCF_ARGUMENT* frames = NPCF_MANAGER::search_argument_from_list(
        info->get_argument_list(), NPCF_ARG_CRAM_SOF_FRAME_TO_BS_FRAME_MAP, NPCF_BLOCK_MAX);
    std::vector<std::vector<std::uint32_t>> arrays;
    unsigned width = 0;
    ASSERT_TRUE(NPCF_MANAGER::get_uint_arg_list(frames, &arrays, &width));
    // The width is the common length of the arrays, here 4 for {0, 1, 0xFFFFFFFF, 2}.
    EXPECT_EQ(width, 4u);
    EXPECT_EQ(arrays.size(), 1u);
    EXPECT_EQ(arrays[0][2], 0xFFFFFFFFu);
    EXPECT_FALSE(NPCF_MANAGER::get_uint_arg_list(
        NPCF_MANAGER::search_argument_from_list(info->get_argument_list(), NPCF_ARG_SOF_TO_EDCRC_MAP, NPCF_BLOCK_MAX),
        &arrays, &width));  // arrays of different lengths
    // Kind and selector must both match: the argument was added with NPCF_BLOCK_MAX, so selector
    // 37 finds nothing.
    EXPECT_EQ(NPCF_MANAGER::search_argument_from_list(info->get_argument_list(), NPCF_ARG_SOF_TO_EDCRC_MAP, 37),
              nullptr);
    // With the third flag true, the arguments are left out.
    info.reset(NPCF_DATA_SERVER::torvane_get_npcf_info("fam_pcf", false, true, true));
    EXPECT_EQ(info->get_argument_list(), nullptr);

    // Must exist before the two failing lookups. An unknown family gives null both times, but only
    // the call with the second flag true posts an error.
    MSG_TEST_CAPTURE capture;
    EXPECT_EQ(NPCF_DATA_SERVER::torvane_get_npcf_info("other", false, false, true), nullptr);
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 0u);
    EXPECT_EQ(NPCF_DATA_SERVER::torvane_get_npcf_info("other", true, false, true), nullptr);
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
}

}  // namespace
