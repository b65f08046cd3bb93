/*
 * Checks the device manager's static calls against state that the dmgr_test_ functions set up: the
 * host's device with created devices stacked over it, and, for each timing model, a tree, speed
 * grade, grade revision and corner. Tests build devices and trees with builders, hand them to the
 * manager, then read the results back as pointers, enums and captured messages. That state
 * outlives a single call, so the order of steps inside a test matters, and dmgr_test_reset is what
 * returns it to its defaults. The last two tests work on real folders and files, writing timing
 * data and loading it back.
 */
#include "dmgr_test.h"
#include "dmgr_utility.h"

#include "dev_part_manager.h"
#include "dev_test.h"
#include "msg_test.h"
#include "dmgr_timing_data.h"
#include "dtm_test.h"
#include "test_superuser_places.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Installs device data for the part ZPDS1SI8 (device ZPDS1, PDIP, 8 pins) and answers the part.
int install_zpds1_si8()
{
    DEV_TEST_DEVICE_BUILDER b;
    b.create_basic_info(DEV_FAMILY_ASC, DEV_DEVICE_ZPDS1, DEV_PART_GENERIC);
    b.create_pad_info();
    b.create_pkg_info(DEV_PKG_PDIP);
    // Names count from 1 while the pads count from 0: i = 0 gives pin P1 on pad 0, and i = 7 gives
    // pin P8 on pad 7.
    for (int i = 0; i < 8; ++i)
        b.add_pin("P" + std::to_string(i + 1), {i});
    b.install();
    // The builder was only given DEV_PART_GENERIC, so the part number that create_device needs is
    // looked up by name.
    return DEV_PART_MANAGER::get_part_enum_by_string("ZPDS1SI8");
}

// Builds a device without installing its data, so it serves only as the current device that a test
// hands to the manager. Its family differs from that of install_zpds1_si8, which keeps the two
// apart.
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
    // With no device created there is nothing to take off, and the call answers false.
    EXPECT_FALSE(DMGR_UTILITY::destroy_device());

    DEV_DEVICE* host = host_device();
    dmgr_test_set_current_device(host);
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), host);

    const int part = install_zpds1_si8();
    ASSERT_TRUE(DMGR_UTILITY::create_device(part));
    DEV_DEVICE* first = DMGR_UTILITY::get_current_device();
    // These two are assertions because the lines below dereference the pointer, and because a
    // create that left the host's device current would make the pin and part checks meaningless.
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first, host);
    EXPECT_EQ(first->get_basic_info()->get_part_enum(), part);
    EXPECT_EQ(first->get_pkg_info()->get_number_of_pins(), 8);

    ASSERT_TRUE(DMGR_UTILITY::create_device(part));
    DEV_DEVICE* second = DMGR_UTILITY::get_current_device();
    // Creating the same part twice gives two devices. The first is still alive here, so its
    // address can't have been reused and the comparison is sound.
    EXPECT_NE(second, first);

    // Devices come off in the reverse order of creation: second, then first, until the host's
    // device is current again.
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
    // A false answer shows that the created device was really removed, not just hidden behind the
    // null current device.
    EXPECT_FALSE(DMGR_UTILITY::destroy_device());
}

TEST(DmgrUtility, FailedCreationPostsAnErrorAndKeepsTheCurrentDevice)
{
    DEV_DEVICE* host = host_device();
    dmgr_test_set_current_device(host);
    MSG_TEST_CAPTURE capture;

    // None of these is a usable part number, and -1 checks that a negative value is refused too;
    // its message begins "-1 is not a part number".
    for (int bad : {DEV_PART_INVALID, DEV_PART_GENERIC, DEV_PART_MAX, -1})
    {
        msg_test_clear_messages();
        EXPECT_FALSE(DMGR_UTILITY::create_device(bad)) << bad;
        // Asserted, since at(0) below throws when nothing was captured. The clear at the top of
        // the loop makes the count and the first record belong to this value alone.
        ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u) << bad;
        const MSG_TEST_RECORD m = capture.messages().at(0);
        EXPECT_EQ(m.name, "EDMGR_ILLEGAL_PART");
        EXPECT_EQ(m.text, std::to_string(bad) + " is not a part number of the device database");
        EXPECT_EQ(DMGR_UTILITY::get_current_device(), host);
    }

    // A part of the catalogue whose device data is not installed.
    msg_test_clear_messages();
    // The name lookup works from the catalogue and needs no installed data, so this number is
    // valid and creation fails at a later check than in the loop above, with a different message.
    const int part = DEV_PART_MANAGER::get_part_enum_by_string("ZPDS1SI8");
    EXPECT_FALSE(DMGR_UTILITY::create_device(part));
    ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
    const MSG_TEST_RECORD m = capture.messages().at(0);
    EXPECT_EQ(m.name, "EDMGR_DEVICE_DATA_NOT_INSTALLED");
    EXPECT_EQ(m.text, "Device data of part ZPDS1SI8 is not installed -- can't create its device");
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), host);
    // The failed calls left nothing on the stack of created devices.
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
    // The device created above was never destroyed by the test; the reset drops it.
    EXPECT_EQ(DMGR_UTILITY::get_current_device(), nullptr);
    EXPECT_TRUE(DMGR_UTILITY::get_load_fdi_when_creating_device());
}

#include "dtm_test.h"

namespace
{

constexpr dat_timing_models SLOW = DAT_TIMING_MODEL_SLOW;
constexpr dat_timing_models FAST = DAT_TIMING_MODEL_FAST;

}  // namespace

TEST(DmgrUtility, TimingModelTreesSpeedGradesAndCorners)
{
    // The checks that follow expect no tree and no speed grade, so the state is cleared first.
    dmgr_test_reset();
    EXPECT_EQ(DMGR_UTILITY::retrieve_dtm_root_node_for_model(SLOW), nullptr);
    EXPECT_EQ(DMGR_UTILITY::get_speed_enum_for_model(SLOW), DEV_SPEED_INVALID);

    DTM_TEST_TREE_BUILDER slow(1);
    slow.at({674}).value(845, {}, 90);
    DTM_NODE* root = slow.take();
    // The manager owns the tree from here on: it deletes it when another replaces it or on a
    // reset, so the test must not.
    dmgr_test_set_dtm_root_node(SLOW, root);
    dmgr_test_set_speed_enum_for_model(SLOW, DEV_SPEED_1);
    EXPECT_EQ(DMGR_UTILITY::retrieve_dtm_root_node_for_model(SLOW), root);
    EXPECT_EQ(DMGR_UTILITY::retrieve_dtm_root_node_for_model(FAST), nullptr);
    EXPECT_EQ(DMGR_UTILITY::get_speed_enum_for_model(SLOW), DEV_SPEED_1);

    // Replacing the tree deletes the old one.
    const int alive = dtm_test_live_node_count();
    dmgr_test_set_dtm_root_node(SLOW, DTM_TEST_TREE_BUILDER(2).take());
    // The count falls by the old tree's nodes less the new one's. The old tree has two nodes, its
    // root and the one under 674; the new one has only a root, so the change is 1 - 2 = -1.
    EXPECT_EQ(dtm_test_live_node_count(), alive - 1);

    dmgr_test_add_timing_corner(77, DAT_TIMING_MODEL_FASTEST_SLOW, 900, 0, 85, DEV_TIMING_MODEL_900MV_85C);
    MSG_TEST_CAPTURE capture;
    // The lookup answers the corner when all five values equal those registered above.
    EXPECT_EQ(DMGR_UTILITY::get_timing_corner_for_operating_conditions(77, DAT_TIMING_MODEL_FASTEST_SLOW, 900, 0, 85,
                                                                       false),
              DEV_TIMING_MODEL_900MV_85C);
    // Only the last value differs, 100 for 85, and there is no fallback to the nearest entry. The
    // final argument true keeps the miss from posting an error.
    EXPECT_EQ(DMGR_UTILITY::get_timing_corner_for_operating_conditions(77, DAT_TIMING_MODEL_FASTEST_SLOW, 900, 0, 100,
                                                                       true),
              DEV_TIMING_MODEL_INVALID);
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 0u);
    // The same miss, now by model and with the final argument false, posts one error. The captured
    // count was 0 just before, so it becomes 1.
    EXPECT_EQ(DMGR_UTILITY::get_timing_corner_for_operating_conditions(77, FAST, 900, 0, 85, false),
              DEV_TIMING_MODEL_INVALID);
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);

    dmgr_test_reset();
    // The reset also deletes the replacement tree's single node, giving alive - 1 - 1.
    EXPECT_EQ(dtm_test_live_node_count(), alive - 2);
    EXPECT_EQ(DMGR_UTILITY::retrieve_dtm_root_node_for_model(SLOW), nullptr);
    EXPECT_EQ(DMGR_UTILITY::get_speed_enum_for_model(SLOW), DEV_SPEED_INVALID);
}

TEST(DmgrUtility, LoadingTakesTheInstalledTreeOnce)
{
    MSG_TEST_CAPTURE capture;

    // Nothing installed: an error, nothing loaded.
    EXPECT_FALSE(DMGR_UTILITY::load_timing_info_for_model(FAST));
    ASSERT_EQ(msg_test_count(MSG_TEST_ERROR), 1u);
    EXPECT_EQ(capture.messages().at(0).name, "EDMGR_TIMING_DATA_NOT_INSTALLED");
    // The message gives the model by its number, which is 1 for DAT_TIMING_MODEL_FAST.
    EXPECT_EQ(capture.messages().at(0).text, "Timing data of timing model 1 is not installed for the device -- can't "
                                             "load it");
    EXPECT_EQ(DMGR_UTILITY::retrieve_dtm_root_node_for_model(FAST), nullptr);

    DTM_NODE* fast = DTM_TEST_TREE_BUILDER(1).take();
    dmgr_test_install_timing_info(FAST, fast);
    EXPECT_EQ(DMGR_UTILITY::retrieve_dtm_root_node_for_model(FAST), nullptr);  // installed, not loaded
    msg_test_clear_messages();
    EXPECT_TRUE(DMGR_UTILITY::load_timing_info_for_model(FAST));
    EXPECT_TRUE(DMGR_UTILITY::load_timing_info_for_model(FAST));  // already loaded
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 0u);
    // The second call answered true without loading again, so the count stays at 1.
    EXPECT_EQ(dmgr_test_get_load_count(FAST), 1);
    EXPECT_EQ(DMGR_UTILITY::retrieve_dtm_root_node_for_model(FAST), fast);
    // The flag selects the model: true reads the fast tree, false the slow one, which is not
    // loaded yet.
    EXPECT_EQ(DMGR_UTILITY::retrieve_dtm_root_node(true), fast);
    EXPECT_EQ(DMGR_UTILITY::retrieve_dtm_root_node(false), nullptr);

    // A tree the host loaded is not loaded again.
    DTM_NODE* slow = DTM_TEST_TREE_BUILDER(1).take();
    dmgr_test_set_dtm_root_node(SLOW, slow);
    dmgr_test_install_timing_info(SLOW, DTM_TEST_TREE_BUILDER(1).take());
    EXPECT_TRUE(DMGR_UTILITY::load_timing_info_for_model(SLOW));
    // The tree that was set directly satisfies the call, so the installed one stays unused and the
    // count stays 0.
    EXPECT_EQ(dmgr_test_get_load_count(SLOW), 0);
    EXPECT_EQ(DMGR_UTILITY::retrieve_dtm_root_node(false), slow);

    const int alive = dtm_test_live_node_count();
    dmgr_test_reset();
    // Three single-node trees go: the loaded fast one, the slow one set directly and the slow one
    // still waiting as installed. The fast tree counts once, as loading handed over the installed
    // tree itself and not a copy.
    EXPECT_EQ(dtm_test_live_node_count(), alive - 3);  // loaded and installed trees alike
    EXPECT_EQ(dmgr_test_get_load_count(FAST), 0);
    // The reset forgets installed trees too, so loading fails as it did at the start.
    EXPECT_FALSE(DMGR_UTILITY::load_timing_info_for_model(FAST));
}

TEST(DmgrUtility, GradeRevisionAndLoadedCornerPerModel)
{
    dmgr_test_set_grade_revision_enum_for_model(FAST, DEV_GRADE_REVISION_REVB);
    dmgr_test_set_loaded_timing_model_enum(FAST, DEV_TIMING_MODEL_1100MV_0C);
    EXPECT_EQ(DMGR_UTILITY::get_grade_revision_enum_for_model(FAST), DEV_GRADE_REVISION_REVB);
    EXPECT_EQ(DMGR_UTILITY::get_loaded_timing_model_enum(FAST), DEV_TIMING_MODEL_1100MV_0C);
    // Values are kept per model, so setting them for FAST leaves SLOW at its invalid defaults.
    EXPECT_EQ(DMGR_UTILITY::get_grade_revision_enum_for_model(SLOW), DEV_GRADE_REVISION_INVALID);
    EXPECT_EQ(DMGR_UTILITY::get_loaded_timing_model_enum(SLOW), DEV_TIMING_MODEL_INVALID);

    dmgr_test_reset();
    EXPECT_EQ(DMGR_UTILITY::get_grade_revision_enum_for_model(FAST), DEV_GRADE_REVISION_INVALID);
    EXPECT_EQ(DMGR_UTILITY::get_loaded_timing_model_enum(FAST), DEV_TIMING_MODEL_INVALID);
}

TEST(DmgrUtility, SpeedGradeAndTimingModelString)
{
    dmgr_test_set_speed_enum_for_model(SLOW, DEV_SPEED_6);
    dmgr_test_set_speed_enum_for_model(DAT_TIMING_MODEL_FASTEST_SLOW, DEV_SPEED_8_H7);
    // The invalid model gets a speed grade so that its case below can fail only because of the
    // model, not for want of a grade.
    dmgr_test_set_speed_enum_for_model(DAT_INVALID_MODEL, DEV_SPEED_6);
    struct CASE
    {
        dat_timing_models model;
        int corner;
        const char* expected;  // "" posts an error
    };
    // The string joins speed grade, model and corner with underscores: 8_H7, FASTEST_SLOW and
    // NOMINAL give 8_H7_FASTEST_SLOW_NOMINAL.
    const CASE cases[] = {
        {SLOW, DEV_TIMING_MODEL_1100MV_85C, "6_SLOW_1100MV_85C"},
        {DAT_TIMING_MODEL_FASTEST_SLOW, DEV_TIMING_MODEL_NOMINAL, "8_H7_FASTEST_SLOW_NOMINAL"},
        {FAST, DEV_TIMING_MODEL_1100MV_0C, ""},                // no speed grade
        {DAT_INVALID_MODEL, DEV_TIMING_MODEL_1100MV_0C, ""},   // no model
        {SLOW, DEV_TIMING_MODEL_INVALID, ""},                  // no corner
        {SLOW, DEV_TIMING_MODEL_GENERIC, ""},
    };
    MSG_TEST_CAPTURE capture;
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.model) + " " + std::to_string(c.corner));
        const auto corner = static_cast<DEV_TIMING_MODEL_ENUM>(c.corner);
        const bool fails = *c.expected == '\0';
        // The returned string must be the same either way; quiet only decides whether a failure
        // posts its error.
        for (bool quiet : {true, false})
        {
            msg_test_clear_messages();
            EXPECT_EQ(DMGR_UTILITY::get_speed_grade_timing_model_string(c.model, corner, quiet), c.expected);
            EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), fails && !quiet ? 1u : 0u);
        }
    }
    // Each pass clears the messages first, so this record comes from the very last one, the
    // generic corner with quiet false.
    EXPECT_EQ(capture.messages().at(0).name, "EDMGR_NO_TIMING_MODEL_STRING");
}

#include "dmgr_timing_data.h"
#include "gen.h"
#include "pdb_test_util.h"

#include <cstdlib>
#include <filesystem>

// The family's default tree is read from the device database folder: a tree within the bound
// loads; a small compressed file whose contents inflate past the bound is refused by the
// framework's message, naming the file and the bound, and nothing loads.
TEST(DmgrUtility, DefaultTimingDataIsBoundedByWhatATreeCanBe)
{
    // mkdtemp replaces the X's in place, so this must be a writable array, and the folder name is
    // copied only after the call.
    char folder_template[] = "/tmp/dmgrtestXXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    const std::string folder = folder_template;
    gen_set_device_db_fullpath(folder);
    // The default tree is looked up by the current device's family, so the host's device must be
    // of the family whose file is written below.
    dmgr_test_set_current_device(host_device());
    const std::string file =
        dmgr_timing_data_path(folder, DEV_FAMILY_HULM, FAST) + PDB_DDB_SEG_BASE::extension();
    ASSERT_FALSE(file.empty());
    // Unlike the calls that install or set a tree, the writer takes no ownership, so the test
    // frees it.
    const std::unique_ptr<DTM_NODE> root(DTM_TEST_TREE_BUILDER(2).take());  // the writer only reads it
    ASSERT_TRUE(dmgr_write_timing_data(folder, DEV_FAMILY_HULM, FAST, root.get()));
    // 12 << 20 is 12582912 bytes, over the bound of 8388608, which is 8 << 20. Zeros compress so
    // well that the file itself stays small, so only the inflated size can cause the refusal.
    const std::vector<unsigned char> zeros(std::size_t(12) << 20, 0);  // some 12 KB compressed
    struct CASE
    {
        const char* label;
        bool overwrite;
        const char* refusal;  // in the posted message; null when the tree loads
    };
    // The order matters: the first case reads the file the writer made, and the second overwrites
    // that file.
    const CASE cases[] = {
        {"tree written by the build's writer", false, nullptr},
        {"contents inflating past the bound", true,
         "its contents are 12582912 bytes, more than the 8388608 bytes that a file of its kind holds"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.label);
        if (c.overwrite)
            test_write_bytes(file, test_segment_file(zeros, true));
        MSG_TEST_CAPTURE capture;
        const bool loaded = DMGR_UTILITY::load_timing_info_for_model(FAST);
        EXPECT_EQ(loaded, c.refusal == nullptr);
        EXPECT_EQ(DMGR_UTILITY::retrieve_dtm_root_node_for_model(FAST) != nullptr, c.refusal == nullptr);
        if (c.refusal != nullptr)
        {
            // Other messages may accompany the refusal, so all are searched, but a single one must
            // hold both the file name and the reason.
            bool named = false;
            for (const auto& m : capture.messages())
                named = named || (m.text.find(file) != std::string::npos && m.text.find(c.refusal) != std::string::npos);
            EXPECT_TRUE(named) << "no message names " << file << " and the bound";
        }
        // Without this the second case would find the first case's tree already loaded and answer
        // true without reading the overwritten file.
        dmgr_unload_timing_info(FAST);
    }
    dmgr_test_reset();
    std::filesystem::remove_all(folder);
}

// A run as the superuser writes no timing data where another user controls the way to the
// folder: through a user's link into a folder only the superuser writes, or in a user's folder,
// no folder is made and an error is posted; in its own folder the data is written.
TEST(DmgrUtility, TheSuperuserWritesNoTimingDataWhereAnotherUserControlsTheWay)
{
    // Making folders that belong to another user needs superuser rights, so an ordinary run skips
    // the test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no folder of another user to be refused";
    TEST_SUPERUSER_PLACES places("kollardy_root_");
    ASSERT_TRUE(places.make()) << std::strerror(errno);
    // In the first row the link leads to the system folder, so the check looks for the folder at
    // that target and not under the link's own path.
    const struct
    {
        const char* what;
        std::string folder;
        std::string made;  // where the timing folder would land
        bool allowed;
    } rows[] = {
        {"through a user's link", places.link + "/devices", places.system + "/devices", false},
        {"in a user's folder", places.user + "/devices", places.user + "/devices", false},
        {"in the superuser's own folder", places.system + "/own", places.system + "/own/timing", true},
    };
    const std::unique_ptr<DTM_NODE> root(DTM_TEST_TREE_BUILDER(1).take());
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        MSG_TEST_CAPTURE capture;
        EXPECT_EQ(dmgr_write_timing_data(row.folder, DEV_FAMILY_ASC, DAT_TIMING_MODEL_SLOW, root.get()), row.allowed);
        EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), row.allowed ? 0u : 1u);
        struct stat st;
        // lstat does not follow links, so even a dangling link left at that path would count as
        // something made. For the refused rows this checks the devices folder itself, one level
        // above where the timing folder would go.
        EXPECT_EQ(::lstat(row.made.c_str(), &st) == 0, row.allowed);
    }
}
