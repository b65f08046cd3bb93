#include "dmgr_test.h"
#include "dmgr_utility.h"

#include "dev_part_manager.h"
#include "dev_test.h"
#include "msg_test.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Installs device data for the part ZPDS1SI8 (device ZPDS1, PDIP, 8 pins) and answers the part.
int install_zpds1_si8()
{
    DEV_TEST_DEVICE_BUILDER b;
    b.create_basic_info(DEV_FAMILY_ASC, DEV_DEVICE_ZPDS1, DEV_PART_GENERIC);
    b.create_pad_info();
    b.create_pkg_info(DEV_PKG_PDIP);
    for (int i = 0; i < 8; ++i)
        b.add_pin("P" + std::to_string(i + 1), {i});
    b.install();
    return DEV_PART_MANAGER::get_part_enum_by_string("ZPDS1SI8");
}

DEV_DEVICE* host_device()
{
    DEV_TEST_DEVICE_BUILDER b;
    b.create_basic_info(DEV_FAMILY_HULM, DEV_DEVICE_HULM6, DEV_PART_GENERIC);
    return b.build();
}

}  // namespace

TEST(DmgrUtility, CreatedDevicesStackOverTheHostDevice)
{
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), nullptr);
    EXPECT_FALSE(DMGR_UTILITY::destroy_device());

    DEV_DEVICE* host = host_device();
    dmgr_test_set_current_device(host);
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), host);

    const int part = install_zpds1_si8();
    ASSERT_TRUE(DMGR_UTILITY::create_device(part));
    DEV_DEVICE* first = DMGR_UTILITY::get_current_device();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first, host);
    EXPECT_EQ(first->get_basic_info()->get_part_enum(), part);
    EXPECT_EQ(first->get_pkg_info()->get_number_of_pins(), 8);

    ASSERT_TRUE(DMGR_UTILITY::create_device(part));
    DEV_DEVICE* second = DMGR_UTILITY::get_current_device();
    EXPECT_NE(second, first);

    EXPECT_TRUE(DMGR_UTILITY::destroy_device());
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), first);
    EXPECT_TRUE(DMGR_UTILITY::destroy_device());
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), host);
    EXPECT_FALSE(DMGR_UTILITY::destroy_device());  // the host's device is not the manager's to destroy
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), host);

    // Setting the current device drops the created ones.
    ASSERT_TRUE(DMGR_UTILITY::create_device(part));
    dmgr_test_set_current_device(nullptr);
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), nullptr);
    EXPECT_FALSE(DMGR_UTILITY::destroy_device());
}

TEST(DmgrUtility, FailedCreationPostsAnErrorAndKeepsTheCurrentDevice)
{
    DEV_DEVICE* host = host_device();
    dmgr_test_set_current_device(host);
    MSG_TEST_CAPTURE capture;

    for (int bad : {DEV_PART_INVALID, DEV_PART_GENERIC, DEV_PART_MAX, -1})
    {
        msg_test_clear_messages();
        EXPECT_FALSE(DMGR_UTILITY::create_device(bad)) << bad;
        ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u) << bad;
        const MSG_TEST_RECORD m = capture.messages().at(0);
        EXPECT_EQ(m.name, "EDMGR_ILLEGAL_PART");
        EXPECT_EQ(m.text, std::to_string(bad) + " is not a part number of the device database");
        EXPECT_EQ(DMGR_UTILITY::get_current_device(), host);
    }

    // A part of the catalogue whose device data is not installed.
    msg_test_clear_messages();
    const int part = DEV_PART_MANAGER::get_part_enum_by_string("ZPDS1SI8");
    EXPECT_FALSE(DMGR_UTILITY::create_device(part));
    ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
    const MSG_TEST_RECORD m = capture.messages().at(0);
    EXPECT_EQ(m.name, "EDMGR_DEVICE_DATA_NOT_INSTALLED");
    EXPECT_EQ(m.text, "Device data of part ZPDS1SI8 is not installed -- can't create its device");
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), host);
    EXPECT_FALSE(DMGR_UTILITY::destroy_device());
}

TEST(DmgrUtility, FloorplanLoadingSetting)
{
    EXPECT_TRUE(DMGR_UTILITY::get_load_fdi_when_creating_device());
    DMGR_UTILITY::set_load_fdi_when_creating_device(false);
    EXPECT_FALSE(DMGR_UTILITY::get_load_fdi_when_creating_device());

    // Creating a device does not change the setting.
    ASSERT_TRUE(DMGR_UTILITY::create_device(install_zpds1_si8()));
    EXPECT_FALSE(DMGR_UTILITY::get_load_fdi_when_creating_device());
    DMGR_UTILITY::set_load_fdi_when_creating_device(true);
    EXPECT_TRUE(DMGR_UTILITY::get_load_fdi_when_creating_device());

    dmgr_test_reset();
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), nullptr);
    EXPECT_TRUE(DMGR_UTILITY::get_load_fdi_when_creating_device());
}

#include "dtm_test.h"

TEST(DmgrUtility, TimingModelTreesSpeedGradesAndCorners)
{
    dmgr_test_reset();
    EXPECT_EQ(DMGR_UTILITY::retrieve_dtm_root_node_for_model(0), nullptr);
    EXPECT_EQ(DMGR_UTILITY::get_speed_enum_for_model(0), DEV_SPEED_INVALID);

    DTM_TEST_TREE_BUILDER slow(1);
    slow.at({674}).value(845, {}, 90);
    DTM_NODE* root = slow.take();
    dmgr_test_set_dtm_root_node(0, root);
    dmgr_test_set_speed_enum_for_model(0, DEV_SPEED_1);
    EXPECT_EQ(DMGR_UTILITY::retrieve_dtm_root_node_for_model(0), root);
    EXPECT_EQ(DMGR_UTILITY::retrieve_dtm_root_node_for_model(1), nullptr);
    EXPECT_EQ(DMGR_UTILITY::get_speed_enum_for_model(0), DEV_SPEED_1);

    // Replacing the tree deletes the old one.
    const int alive = dtm_test_live_node_count();
    dmgr_test_set_dtm_root_node(0, DTM_TEST_TREE_BUILDER(2).take());
    EXPECT_EQ(dtm_test_live_node_count(), alive - 1);

    dmgr_test_add_timing_corner(77, 2, 900, 0, 85, static_cast<DEV_OPERATING_CONDITIONS_ENUM>(3));
    MSG_TEST_CAPTURE capture;
    EXPECT_EQ(DMGR_UTILITY::get_timing_corner_for_operating_conditions(77, 2, 900, 0, 85, false), 3);
    EXPECT_EQ(DMGR_UTILITY::get_timing_corner_for_operating_conditions(77, 2, 900, 0, 100, true),
              DEV_OPERATING_CONDITIONS_INVALID);
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 0u);
    EXPECT_EQ(DMGR_UTILITY::get_timing_corner_for_operating_conditions(77, 1, 900, 0, 85, false),
              DEV_OPERATING_CONDITIONS_INVALID);
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);

    dmgr_test_reset();
    EXPECT_EQ(dtm_test_live_node_count(), alive - 2);
    EXPECT_EQ(DMGR_UTILITY::retrieve_dtm_root_node_for_model(0), nullptr);
    EXPECT_EQ(DMGR_UTILITY::get_speed_enum_for_model(0), DEV_SPEED_INVALID);
}
