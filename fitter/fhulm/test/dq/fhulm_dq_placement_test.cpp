#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "acf_test.h"
#include "cfg.h"
#include "cfg_test.h"
#include "cga_interface.h"
#include "cga_test.h"
#include "cut_atom_io.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "fhulm_dq_placement_op.h"
#include "fhulm_test_fit.h"
#include "fitcc_msgr.h"
#include "fitcc_placement_director.h"
#include "msg_test.h"
#include "pemberlyn_test.h"

#include "fhulm_dq_place_fit.h"

namespace
{

TEST(FhulmDqPlacement, CandidateLocationsFollowTheCurrentConstraint)
{
    struct
    {
        const char* name;
        bool user;
        FMAIN_LOCKED_CONSTRAINT locked;
        std::vector<int> gids;
    } const cases[] = {
        {"floating", false, FMAIN_LOCKED_CONSTRAINT(0, 1, 0), {}},
        {"exact", true, FMAIN_LOCKED_CONSTRAINT(21, 1, 0), {21}},
        {"exact off the die", true, FMAIN_LOCKED_CONSTRAINT(21, 2, 0), {}},
        {"region", true, FMAIN_LOCKED_CONSTRAINT::make_region(20, 0, 22, 2), {20, 21, 22}},
        {"location without a sub-location", true, FMAIN_LOCKED_CONSTRAINT(21, 1), {21}},
        // A bound of -1 is open.
        {"region from -1", true, FMAIN_LOCKED_CONSTRAINT::make_region(-1, 0, 3, 2), {0, 1, 2, 3}},
        {"region open but for its right bound", true, FMAIN_LOCKED_CONSTRAINT::make_region(-1, -1, 3, -1), {0, 1, 2, 3}},
        {"region open to the right", true, FMAIN_LOCKED_CONSTRAINT::make_region(156, 0, -1, -1), {156, 157, 158, 159}},
        {"region past the die", true, FMAIN_LOCKED_CONSTRAINT::make_region(158, 1, 100000000, 100000000), {158, 159}},
        // Only -1 bounds are open: a region with another negative bound holds no block.
        {"region from far before the die", true, FMAIN_LOCKED_CONSTRAINT::make_region(-2000000000, -2000000000, 1, 1), {}},
        {"region from -2", true, FMAIN_LOCKED_CONSTRAINT::make_region(-2, 0, 22, 2), {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FhulmDqPlaceFit fit;
        const int atom = fit.pin("p")->get_id();
        if (c.user)
            fit.assign(atom, c.locked);
        fit.install(false);
        std::vector<int> gids;
        EXPECT_EQ(fit.m_manager->get_candidate_gids(atom, &gids), c.user);
        EXPECT_EQ(gids, c.gids);
    }

    // A placer's constraint is not the user's.
    FhulmDqPlaceFit fit;
    fit.device_group(20, 1);
    const int atom = fit.pin("p")->get_id();
    fit.install(false);
    const FMAIN_LOCATION_CONSTRAINT placed = fit.m_manager->make_gid_constraint(21);
    const FMAIN_CONSTRAINT_SOURCE source(0x100000);
    ASSERT_TRUE(fit.director()->add_location_constraint(atom, &placed, &source, nullptr, nullptr));
    std::vector<int> gids;
    EXPECT_FALSE(fit.m_manager->get_candidate_gids(atom, &gids));
    EXPECT_EQ(gids, std::vector<int>{21});
    EXPECT_EQ(fit.m_manager->get_location_string(atom), placed.get_descriptive_location_string());
}

TEST(FhulmDqPlacement, DqsAndDqPinsMustSitOnTheirDeviceGroup)
{
    // Device groups at 20 (3 DQ locations) and 40 (1); the design group has 2 DQ pins.
    struct
    {
        const char* name;
        int dqs_at;  // -1: not assigned, -2: a user region without blocks
        int dq_at;   // the first DQ pin's location, -1: not assigned
        bool dqs_passes;
        std::vector<std::string> dqs_subs;
        bool dq_passes;
        int dq_messages;
        std::size_t dq_subs;
    } const cases[] = {
        {"floating", -1, -1, true, {}, true, 0, 0},
        {"on a DQS location", 20, 21, true, {}, true, 0, 0},
        {"on a DQ location", 21, -1, false, {"IFHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_INFO"}, true, 0, 0},
        // A location the device does not have lists the legal DQS locations too; the group
        // fails, its DQ pins held to the DQ locations of every legal DQS location.
        {"nowhere", -2, -1, false, {"IFHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_INFO"}, false, 0, 0},
        {"nowhere, DQ pin on a DQ location", -2, 22, false, {"IFHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_INFO"},
         false, 0, 0},
        {"nowhere, DQ pin off every group", -2, 30, false, {"IFHULM_DQS_PIN_PLACED_ON_CORRECT_DQS_PAD_INFO"},
         false, 1, 3},
        {"DQ pin of another group", 20, 41, true, {}, false, 1, 3},
        {"DQ pin beside a floating DQS", -1, 30, true, {}, false, 1, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FhulmDqPlaceFit fit;
        fit.device_group(20, 3);
        fit.device_group(40, 1);
        fit.pad(30);
        const int dqs = fit.group("dqs", 2);
        if (c.dqs_at >= 0)
            fit.assign(dqs, c.dqs_at);
        else if (c.dqs_at == -2)
            fit.assign(dqs, FMAIN_LOCKED_CONSTRAINT::make_region(0, 2, 5, 2));
        if (c.dq_at >= 0)
            fit.assign(dqs + 1, c.dq_at);
        fit.install();
        EXPECT_EQ(fit.m_manager->check_dqs_location(dqs, fit.m_msgr.get()), c.dqs_passes);
        std::vector<std::string> subs;
        for (const MSG_POST* message : fit.m_msgr->get_messages())
            for (const MSG_POST* sub : message->get_sub_msgs())
                subs.push_back(sub->get_name());
        EXPECT_EQ(subs, c.dqs_subs);
        fit.m_msgr->clear();
        EXPECT_EQ(fit.m_manager->check_dq_locations(dqs, fit.m_msgr.get()), c.dq_passes);
        ASSERT_EQ(fit.m_msgr->get_msg_count(), c.dq_messages);
        if (c.dq_messages != 0)
        {
            // The DQ locations of the legal DQS locations that hold the whole group.
            EXPECT_EQ(fit.m_msgr->get_messages()[0]->get_sub_msgs().size(), c.dq_subs);
            EXPECT_EQ(fit.m_msgr->get_atom_ids(fit.m_msgr->get_messages()[0]), std::vector<int>{dqs + 1});
        }
    }
}

TEST(FhulmDqPlacement, RupRdnLocationsAreReservedWhereCalibratedTerminationIsUsed)
{
    // Pad 50 is an RUP location on side 3, pad 60 an ordinary one on side 4, pad 70 one on side 1.
    struct
    {
        const char* name;
        int dqs_at;
        int dq_at;
        int oct_pin_at;  // -1: no pin with termination
        int oct_type;
        int blamed;  // 0 none, 1 the DQS pin, 2 the DQ pin
    } const cases[] = {
        {"DQS on RUP, calibrated termination beside it", 50, -1, 60, 21, 1},
        {"50 ohm calibrated", 50, -1, 60, 22, 1},
        {"termination not calibrated", 50, -1, 60, 3, 0},
        {"termination on the other side pair", 50, -1, 70, 21, 0},
        {"no termination", 50, -1, -1, 0, 0},
        {"DQ pin on RUP", 60, 50, 61, 21, 2},
        {"DQS first", 50, 50, 61, 21, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FhulmDqPlaceFit fit;
        fit.pad(50, {3, 39});
        fit.pad(60, {4});
        fit.pad(61, {4});
        fit.pad(70, {1});
        const int dqs = fit.group("dqs", 1);
        fit.assign(dqs, c.dqs_at);
        if (c.dq_at >= 0)
            fit.assign(dqs + 1, c.dq_at);
        CDB_ATOM_NODE* obuf = nullptr;
        if (c.oct_pin_at >= 0)
        {
            CDB_ATOM_NODE* out = fit.pin("out");
            obuf = fit.m_fit.add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM, "out_obuf");
            FHULM_TEST_FIT::connect(obuf, 0, out, 0);
            fit.assign(out->get_id(), c.oct_pin_at);
        }
        fit.install();
        if (obuf != nullptr)
        {
            ASSERT_TRUE(cga_current_interface()->set_enum_data(obuf, CGA_ENUM_OCT_TYPE, c.oct_type));
        }
        EXPECT_EQ(fit.m_manager->check_rup_rdn_oct(dqs, fit.m_msgr.get()), c.blamed == 0);
        ASSERT_EQ(fit.m_msgr->get_msg_count(), c.blamed == 0 ? 0 : 1);
        if (c.blamed != 0)
        {
            const int blamed = c.blamed == 1 ? dqs : dqs + 1;
            EXPECT_EQ(fit.m_msgr->get_atom_ids(fit.m_msgr->get_messages()[0]), std::vector<int>{blamed});
        }
    }
}

TEST(FhulmDqPlacement, DdrIoSettingsMustBeKnownToTheTimingModel)
{
    // The model knows SSTL-2 Class I at strength 11 (fixture) and at strength 5 on path 47.
    struct
    {
        const char* name;
        int standard;
        int strength;
        bool passes;
        bool model_knows_it = false;  // the row's model also knows the pair
        const char* named = "";       // what the pin's message says of its settings
    } const cases[] = {
        {"known pair", 28, 11, true},
        {"known pair on the other path", 28, 5, true},
        {"Default strength", 28, 1, true},
        {"Maximum Current", 28, 3, true},
        {"unknown strength", 28, 7, false},
        // A pair the previous model knew and the next one does not: each model is asked anew.
        {"pair of this model only", 45, 1, true, true},
        {"unknown standard", 45, 1, false},
        // Values outside their enumerations are said as the numbers.
        {"strength beyond its enumeration", 28, 18, false, false, "\"SSTL-2 Class I\" I/O standard and/or the \"18\""},
        {"strength 0", 28, 0, false, false, "and/or the \"0\" current strength"},
        {"standard beyond its enumeration", 123, 11, false, false, "The \"123\" I/O standard"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FhulmDqPlaceFit fit;
        fit.supported(28, 5, 47, 300);
        if (c.model_knows_it)
            fit.supported(c.standard, c.strength, 46, 300);
        const int dqs = fit.group("dqs", 2);
        fit.install();
        CDB_ATOM_NODE* dq = fit.m_manager->get_io_pad(dqs + 2);
        ASSERT_TRUE(cga_current_interface()->set_enum_data(dq, CGA_ENUM_IO_STANDARD, c.standard));
        ASSERT_TRUE(cga_current_interface()->set_enum_data(dq, CGA_ENUM_CURRENT_STRENGTH, c.strength));
        EXPECT_EQ(fit.m_manager->check_ddr_io_settings(dqs, fit.m_msgr.get()), c.passes);
        ASSERT_EQ(fit.m_msgr->get_msg_count(), c.passes ? 0 : 1);
        if (c.passes)
            continue;
        // One pin at fault, with every supported pair in the model's order.
        const MSG_POST* top = fit.m_msgr->get_messages()[0];
        ASSERT_EQ(top->get_sub_msgs().size(), 1u);
        const MSG_POST* pin_msg = top->get_sub_msgs()[0];
        EXPECT_NE(pin_msg->get_text().find("dqs_dq1"), std::string::npos) << pin_msg->get_text();
        EXPECT_NE(pin_msg->get_text().find(c.named), std::string::npos) << pin_msg->get_text();
        ASSERT_EQ(pin_msg->get_sub_msgs().size(), 2u);
        EXPECT_NE(pin_msg->get_sub_msgs()[0]->get_text().find("SSTL-2 Class I"), std::string::npos);
        EXPECT_EQ(fit.m_msgr->get_atom_ids(pin_msg), std::vector<int>{dqs + 2});
    }
}

TEST(FhulmDqPlacement, DqsFrequencyMustBeReachableAtItsLocation)
{
    // The DQS pin runs at 200 MHz; the model's limit at its location (path 207: no input DQ pin).
    struct
    {
        const char* name;
        bool placed;
        int limit_mhz;  // 0: the model has none
        std::vector<std::string> tops;
    } const cases[] = {
        {"fast enough", true, 250, {}},
        {"exactly", true, 200, {}},
        {"too slow", true, 125, {"WFHULM_DQ_PLACEMENT_DQS_PIN_FREQUENCY_WARNING"}},
        {"no model value", true, 0, {"EFHULM_DQ_PLACEMENT_PIN_IO_DQ_GROUP_ERROR"}},
        {"not placed", false, 150, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FhulmDqPlaceFit fit;
        fit.pad(20);
        if (c.limit_mhz != 0)
            fit.supported(FHULM_DQ_PLACE_STANDARD, FHULM_DQ_PLACE_STRENGTH, 207, c.limit_mhz);
        const int dqs = fit.group("dqs", 1);
        if (c.placed)
            fit.assign(dqs, 20);
        fit.install();
        if (c.limit_mhz == 0)
        {
            // A standard the model does not know at all.
            ASSERT_TRUE(cga_current_interface()->set_enum_data(fit.m_manager->get_io_pad(dqs), CGA_ENUM_IO_STANDARD, 45));
        }
        EXPECT_EQ(fit.m_manager->check_dqs_frequency_at_location(dqs, fit.m_msgr.get()), c.tops.empty());
        std::vector<std::string> tops;
        for (const MSG_POST* message : fit.m_msgr->get_messages())
            tops.push_back(message->get_name());
        EXPECT_EQ(tops, c.tops);
        if (c.limit_mhz == 125)
        {
            const MSG_POST* top = fit.m_msgr->get_messages()[0];
            EXPECT_NE(top->get_text().find("200.00 MHz"), std::string::npos) << top->get_text();
            ASSERT_EQ(top->get_sub_msgs().size(), 1u);
            EXPECT_NE(top->get_sub_msgs()[0]->get_text().find("125.00 MHz"), std::string::npos)
                << top->get_sub_msgs()[0]->get_text();
        }
    }
}

TEST(FhulmDqPlacement, DualPurposeClockPinDelaysAreSetAndChecked)
{
    // Settings 2 to 5; pad 80 takes the setting, pad 81 does not.
    struct
    {
        const char* name;
        const char* setting;
        int at;  // -1: not assigned
        bool passes;
        std::vector<std::string> tops;
    } const cases[] = {
        {"in range", "3", -1, true, {}},
        {"in range at a pad that takes it", "5", 80, true, {}},
        {"out of range", "9", -1, false, {"EFHULM_DUAL_PURPOSE_CLOCK_PIN_DELAY_ERROR"}},
        {"at a pad that does not take it", "2", 81, false, {"EFHULM_DQS_PIN_DUAL_PURPOSE_CLOCK_PIN_ERROR"}},
        {"both", "1", 81, false,
         {"EFHULM_DUAL_PURPOSE_CLOCK_PIN_DELAY_ERROR", "EFHULM_DQS_PIN_DUAL_PURPOSE_CLOCK_PIN_ERROR"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FhulmDqPlaceFit fit;
        fit.pad(80, {55});
        fit.pad(81);
        fit.m_fit.device_builder().set_pad_bool(81, static_cast<DEV_PAD_BOOL_DATA_ENUM>(55), false);
        for (const int gid : {80, 81})
            fit.m_fit.device_builder().set_pin_bool(fit.m_fit.device_builder().add_pin("CLK" + std::to_string(gid), {gid}),
                                                    static_cast<DEV_PIN_BOOL_DATA_ENUM>(0), true);
        const int clk = fit.pin("clk")->get_id();
        fit.pin("other");
        acf_test_add_assignment(866, "clk", c.setting);
        if (c.at >= 0)
            fit.assign(clk, c.at);
        fit.install(false);
        EXPECT_EQ(fit.m_manager->process_dual_purpose_clock_pin_assignments(fit.m_msgr.get()), c.passes);
        std::vector<std::string> tops;
        for (const MSG_POST* message : fit.m_msgr->get_messages())
            tops.push_back(message->get_name());
        EXPECT_EQ(tops, c.tops);
        unsigned setting = 0;
        ASSERT_TRUE(cga_current_interface()->get_uint_data(fit.m_manager->get_io_pad(clk), CGA_UINT_PCI_CLOCK_DELAY_CHAIN,
                                                           &setting));
        EXPECT_EQ(setting, static_cast<unsigned>(std::stoi(c.setting)));
        if (c.at == 81)
        {
            // The legal locations are listed.
            EXPECT_EQ(fit.m_msgr->get_messages().back()->get_sub_msgs().size(), 1u);
        }
    }
}

TEST(FhulmDqPlacement, InitializePostsASummaryOnlyWhenThePassFails)
{
    struct
    {
        const char* name;
        bool groups;
        const char* frequency;
        const char* dual_purpose_setting;  // null: none
        bool result;
        std::vector<std::string> tops;
        std::size_t posted;
    } const cases[] = {
        {"no groups", false, nullptr, nullptr, true, {}, 0},
        {"no groups, bad delay setting", false, nullptr, "9", false, {"EFHULM_DUAL_PURPOSE_CLOCK_PIN_DELAY_ERROR"}, 3},
        {"clean", true, "200 MHz", nullptr, true, {}, 0},
        {"no frequency", true, nullptr, nullptr, false, {"EFHULM_DQ_PLACEMENT_OP_ERROR"}, 2},
        // The delay error is posted at once; the failed result alone makes the pass an error.
        {"bad delay setting", true, "200 MHz", "9", false,
         {"EFHULM_DUAL_PURPOSE_CLOCK_PIN_DELAY_ERROR"}, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FhulmDqPlaceFit fit;
        fit.device_group(20, 2);
        if (c.groups)
            fit.group("dqs", 2, 9, c.frequency);
        fit.pin("clk");
        if (c.dual_purpose_setting != nullptr)
            acf_test_add_assignment(866, "clk", c.dual_purpose_setting);
        fit.install(false);
        msg_test_clear_messages();
        EXPECT_EQ(fit.m_manager->initialize(), c.result);
        EXPECT_EQ(FhulmDqPlaceFit::posted_tops(), c.tops);
        EXPECT_EQ(FhulmDqPlaceFit::posted_count(), c.posted);
        EXPECT_EQ(fit.m_manager->get_dq_group_map().get_entry_count(), c.groups ? 1u : 0u);
    }
}

// Groups: "a" (2 pins, 200 MHz), "b" (3 pins, 200 MHz), "c" (2 pins, 300 MHz), "d" (2 pins,
// 200 MHz, two DQ pins locked by a placer), "e" (6 pins, 200 MHz, one locked and five floating),
// "f" (2 pins, no frequency), "g" (2 pins, 200 MHz: ties with "a").
TEST(FhulmDqPlacement, GroupsArePlacedLockedFirstThenByFrequencyThenBySize)
{
    FhulmDqPlaceFit fit;
    const int a = fit.group("a", 2);
    const int b = fit.group("b", 3);
    const int c = fit.group("c", 2, 9, "300 MHz");
    const int d = fit.group("d", 2);
    const int e = fit.group("e", 6);
    const int f = fit.group("f", 2, 9, nullptr);
    const int g = fit.group("g", 2);
    fit.install();
    FITCC_DESIGN* design = fit.m_env->get_design();
    const FMAIN_CONSTRAINT_SOURCE placer(0x20000000);
    auto constrain = [&](int atom, const FMAIN_LOCKED_CONSTRAINT& locked) {
        design->set_atom_location_constraint(atom, FMAIN_LOCATION_CONSTRAINT(locked, placer));
    };
    constrain(d + 1, FMAIN_LOCKED_CONSTRAINT(1, 1, 0));
    constrain(d + 2, FMAIN_LOCKED_CONSTRAINT(2, 1, 0));
    constrain(e + 1, FMAIN_LOCKED_CONSTRAINT(3, 1, 0));
    for (int i = 2; i <= 6; ++i)
        constrain(e + i, FMAIN_LOCKED_CONSTRAINT::make_region(0, 0, 9, 2));

    std::vector<FHULM_DQ_GROUP> groups;
    fit.m_manager->order_dq_groups(&groups);
    std::vector<int> order;
    for (const FHULM_DQ_GROUP& group : groups)
        order.push_back(group.front().dqs);
    // Groups that tie on every key come in the reverse of table order (keys ascend here).
    EXPECT_EQ(order, (std::vector<int>{d, e, c, b, g, a, f}));
}

TEST(FhulmDqPlacement, DeviceGroupsAreTriedRupRdnFirstThenByDelay)
{
    // Device groups at 20, 40 and 60; the group at 40 sits on side 1 (path 47).
    struct
    {
        const char* name;
        int delay_46;  // MHz, 0: none
        int delay_47;
        bool rup_at_60;
        int expected;
    } const cases[] = {
        {"no delays: device order", 0, 0, false, 20},
        {"no value sorts first", 200, 0, false, 40},
        {"shortest delay", 200, 300, false, 40},
        {"longer delay last", 300, 200, false, 20},
        {"RUP/RDN group first", 300, 200, true, 60},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FhulmDqPlaceFit fit;
        if (c.delay_46 != 0)
            fit.supported(30, 11, 46, c.delay_46);
        if (c.delay_47 != 0)
            fit.supported(30, 11, 47, c.delay_47);
        fit.device_group(20, 2);
        fit.device_group(40, 2, {1}, {1});
        fit.device_group(60, 2);
        if (c.rup_at_60)
            fit.m_fit.device_builder().set_pad_bool(62, static_cast<DEV_PAD_BOOL_DATA_ENUM>(40), true);
        const int dqs = fit.group("dqs", 2);
        fit.install();
        EXPECT_TRUE(fit.m_manager->place_dqs_group(dqs, nullptr));
        EXPECT_EQ(fit.placed_gid(dqs), c.expected);
        EXPECT_EQ(fit.placed_gid(dqs + 1), c.expected + 1);
        EXPECT_EQ(fit.placed_gid(dqs + 2), c.expected + 2);
        EXPECT_EQ(fit.director()->get_snapshot_depth(), 0);
    }
}

TEST(FhulmDqPlacement, TooSmallOrRefusedDeviceGroupsAreUndone)
{
    // 8 DQ locations for 9 pins: refused before any DQ pin is tried.
    {
        FhulmDqPlaceFit fit;
        fit.device_group(20, 8);
        fit.device_group(40, 9);
        const int dqs = fit.group("dqs", 9);
        fit.install();
        EXPECT_TRUE(fit.m_manager->place_dqs_group(dqs, nullptr));
        EXPECT_EQ(fit.placed_gid(dqs), 40);
        EXPECT_EQ(fit.m_manager->get_placed_dq_gids().size(), 9u);
        // The DQS pin at 20, then at 40 twice; the k-th DQ pin finds its place at the k-th try.
        EXPECT_EQ(fmain_test_call_count("FITCC_PLACEMENT_DIRECTOR", "may_add_location_constraint"), 3 + 45);
        EXPECT_EQ(fit.director()->get_snapshot_depth(), 0);
    }
    // The second DQS query (the fifth: the second DQ pin is offered 21 first) refuses after both
    // DQ pins were placed: the next group is tried, and
    // the first group's DQ locations stay in the placed list.
    {
        FhulmDqPlaceFit fit;
        fit.device_group(20, 2);
        fit.device_group(40, 2);
        const int dqs = fit.group("dqs", 2);
        fit.install();
        fmain_test_script_results("FITCC_PLACEMENT_DIRECTOR", "may_add_location_constraint",
                                  {0, 0, 0, 0, FITCC_FAIL_REASON_ILLEGAL_FOR_MANAGER});
        EXPECT_TRUE(fit.m_manager->place_dqs_group(dqs, nullptr));
        EXPECT_EQ(fit.placed_gid(dqs), 40);
        EXPECT_EQ(fit.placed_gid(dqs + 1), 41);
        EXPECT_EQ(fit.placed_gid(dqs + 2), 42);
        EXPECT_EQ(fit.m_manager->get_placed_dq_gids(), (std::vector<std::uint32_t>{21, 22, 41, 42}));
        EXPECT_EQ(fit.director()->get_snapshot_depth(), 0);
        EXPECT_TRUE(fit.m_fit.has_trace("FAILURE   DQS pin dqs cannot be placed at pin location " +
                                        fit.m_manager->get_gid_location_string(20) + "   REASON: " +
                                        fitcc_get_fail_reason_string(FITCC_FAIL_REASON_ILLEGAL_FOR_MANAGER)));
    }
}

// A DQS or DQ pin the user put at a location without a sub-location, or in a region of one
// column, goes where its exact location would put it; a pin whose location no device group holds
// is refused naming the pin and the location.
TEST(FhulmDqPlacement, PinsWithPartialLocationsArePlacedOrRefusedByName)
{
    // One device group: its DQS pad at 20, DQ pads at 21 and 22; pad 30 in no group.
    struct
    {
        const char* name;
        int pin;  // 0: the DQS pin, 1: its first DQ pin
        FMAIN_LOCKED_CONSTRAINT locked;
        bool fits;
        std::string location;  // named in the refusal
    } const cases[] = {
        {"DQS pin at its exact location", 0, FMAIN_LOCKED_CONSTRAINT(20, 1, 0), true, ""},
        {"DQS pin at a partial location", 0, FMAIN_LOCKED_CONSTRAINT(20, 1), true, ""},
        {"DQS pin in a one-column region", 0, FMAIN_LOCKED_CONSTRAINT::make_region(20, 0, 20, 2), true, ""},
        {"DQ pin at its exact location", 1, FMAIN_LOCKED_CONSTRAINT(22, 1, 0), true, ""},
        {"DQ pin at a partial location", 1, FMAIN_LOCKED_CONSTRAINT(22, 1), true, ""},
        {"DQ pin in a one-column region", 1, FMAIN_LOCKED_CONSTRAINT::make_region(21, 1, 21, 1), true, ""},
        {"DQ pin at a partial location off its group", 1, FMAIN_LOCKED_CONSTRAINT(30, 1), false, "X30_Y1"},
        {"DQ pin in a one-column region off its group", 1, FMAIN_LOCKED_CONSTRAINT::make_region(30, 0, 30, 2), false,
         "X30_Y0_TO_X30_Y2"},
        {"DQS pin at a partial location off every group", 0, FMAIN_LOCKED_CONSTRAINT(30, 1), false, "X30_Y1"},
        {"DQ pin at an exact location off its group", 1, FMAIN_LOCKED_CONSTRAINT(30, 1, 0), false, "X30_Y1_N0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FhulmDqPlaceFit fit;
        fit.device_group(20, 2);
        fit.pad(30);
        const int dqs = fit.group("dqs", 2);
        fit.assign(dqs + c.pin, c.locked);
        fit.install();
        MSG_TEST_CAPTURE capture;
        EXPECT_EQ(fit.m_manager->placement_op(), c.fits);
        std::vector<std::string> errors;
        for (const MSG_TEST_RECORD& record : capture.messages())
            if (record.kind == MSG_TEST_ERROR)
                errors.push_back(record.name + " " + record.text);
        if (c.fits)
        {
            EXPECT_EQ(errors, std::vector<std::string>{});
            EXPECT_EQ(fit.placed_gid(dqs), 20);
            continue;
        }
        ASSERT_FALSE(errors.empty());
        const std::string pin = c.pin == 0 ? "dqs" : "dqs_dq0";
        bool named = false;
        for (const std::string& error : errors)
            named = named || (error.find(pin) != std::string::npos && error.find(c.location) != std::string::npos);
        EXPECT_TRUE(named) << ::testing::PrintToString(errors);
    }
}

TEST(FhulmDqPlacement, PlacementStopsAtTheFirstGroupThatDoesNotFit)
{
    FhulmDqPlaceFit fit;
    fit.device_group(20, 2);
    const int big = fit.group("big", 2);
    const int small = fit.group("small", 1, 9, "100 MHz");
    fit.install();
    // The slower group goes second and finds the only device group taken.
    msg_test_clear_messages();
    EXPECT_FALSE(fit.m_manager->placement_op());
    EXPECT_EQ(fit.placed_gid(big), 20);
    EXPECT_EQ(fit.placed_gid(small), -1);
    EXPECT_EQ(fit.director()->get_snapshot_depth(), 0);
    // The director refused nothing it could explain; the user still learns that the placement failed.
    std::vector<std::string> errors;
    for (const MSG_TEST_RECORD& record : msg_test_get_messages())
        if (record.kind == MSG_TEST_ERROR)
            errors.push_back(record.name);
    EXPECT_EQ(errors, std::vector<std::string>{"EFHULM_DQ_PLACEMENT_OP_ERROR"});
}

TEST(FhulmDqPlacement, DualPurposeClockPinsArePlacedEvenWithoutGroupPlacement)
{
    for (const bool checks_off : {false, true})
    {
        SCOPED_TRACE(checks_off);
        if (checks_off)
            cfg_set_on("disable_dq_group_placement_checks");
        FhulmDqPlaceFit fit;
        fit.device_group(20, 2);
        fit.pad(80, {55});
        fit.m_fit.device_builder().set_pin_bool(fit.m_fit.device_builder().add_pin("CLK", {80}),
                                                static_cast<DEV_PIN_BOOL_DATA_ENUM>(0), true);
        const int dqs = fit.group("dqs", 2);
        const int clk = fit.pin("clk")->get_id();
        fit.install();
        ASSERT_TRUE(cga_current_interface()->set_bool_data(fit.m_manager->get_io_pad(clk),
                                                           CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, true));
        EXPECT_TRUE(fit.m_manager->placement_op());
        EXPECT_EQ(fit.placed_gid(dqs), checks_off ? -1 : 20);
        EXPECT_EQ(fit.placed_gid(clk), 80);
    }
    cfg_test_clear_override("disable_dq_group_placement_checks");
}

// Input DQ pins whose DDIO input registers all take one clock: group "top" on pads of side 3,
// group "left" on pads of side 1 (or 4, which keeps both groups on one side pair).
class FhulmDqDelayChainFit : public FhulmDqPlaceFit
{
public:
    FhulmDqDelayChainFit(int left_side, bool user_chains)
    {
        device_group(20, 2, {3}, {3});
        device_group(40, 2, {left_side}, {left_side});
        m_clock = m_fit.add_comb("clk");
        m_top = input_group("top", 20);
        m_left = input_group("left", 40);
        m_user_chains = user_chains;
    }
    int input_group(const std::string& dqs, int dqs_gid)
    {
        const int id = group(dqs, 2);
        assign(id, dqs_gid);
        for (int i = 0; i < 2; ++i)
        {
            const std::string name = dqs + "_dq" + std::to_string(i);
            CDB_ATOM_NODE* pad_atom = m_pins[m_pins.size() - 2 + static_cast<std::size_t>(i)];
            assign(pad_atom->get_id(), dqs_gid + 1 + i);
            CDB_ATOM_NODE* ibuf = m_fit.add_atom(CDB_ATOM_HULM_IO_IBUF_ENUM, name + "_ibuf");
            FHULM_TEST_FIT::connect(pad_atom, 114, ibuf, 0);
            for (const bool negative : {false, true})
            {
                CDB_ATOM_NODE* reg = m_fit.add_ff(name + (negative ? "_neg" : "_pos"));
                FHULM_TEST_FIT::connect(ibuf, 114, reg, 20);
                reg->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(20))
                    ->set_usage(static_cast<DB_INPUT_PORT_TYPE>(20));
                FHULM_TEST_FIT::connect(m_clock, 9, reg, 7);
                reg->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(7))->set_inverted(negative);
                m_registers.push_back(reg);
            }
        }
        return id;
    }
    void install_inputs()
    {
        install();
        for (CDB_ATOM_NODE* pad_atom : m_pins)
            for (const CGA_BOOL_DATA_ENUM chain :
                 {CGA_BOOL_USER_PAD_TO_CORE_DELAY_CHAIN0, CGA_BOOL_USER_PAD_TO_CORE_DELAY_CHAIN1})
                cga_current_interface()->set_bool_data(pad_atom, chain, m_user_chains);
    }
    // Whether the registers of a group's pins (4 from `first`) were moved onto the chain.
    bool on_chain(std::size_t first) const
    {
        return std::all_of(m_registers.begin() + static_cast<std::ptrdiff_t>(first),
                           m_registers.begin() + static_cast<std::ptrdiff_t>(first + 4), [](const CDB_ATOM_NODE* reg) {
                               return reg->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(20))
                                   ->is_connected_to_delay_chain(8);
                           });
    }

    CDB_ATOM_NODE* m_clock = nullptr;
    int m_top = 0;
    int m_left = 0;
    bool m_user_chains = false;
    std::vector<CDB_ATOM_NODE*> m_registers;
};

TEST(FhulmDqPlacement, PadToCoreDelayChainsServeClocksSharedAcrossSides)
{
    struct
    {
        const char* name;
        int left_side;
        bool user_chains;
        bool top_on_chain;
    } const cases[] = {
        {"shared with side 1", 1, false, true},
        {"both user chains set", 1, true, false},
        {"all on one side pair", 4, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FhulmDqDelayChainFit fit(c.left_side, c.user_chains);
        fit.install_inputs();
        fit.m_manager->set_pad_to_core_delay_chains(fit.m_top);
        fit.m_manager->set_pad_to_core_delay_chains(fit.m_left);
        EXPECT_EQ(fit.on_chain(0), c.top_on_chain);
        EXPECT_FALSE(fit.on_chain(4));  // not on side pair 3/4
        unsigned chain = 7;
        const bool has_setting = cga_current_interface()->get_uint_data(fit.m_manager->get_io_pad(fit.m_top + 1),
                                                                        CGA_UINT_PAD_TO_CORE_DELAY_CHAIN0, &chain);
        EXPECT_EQ(has_setting && chain == 0, c.top_on_chain);
    }
}

// The internal errors posted while the capture ran.
std::vector<std::string> internal_errors(const MSG_TEST_CAPTURE& capture)
{
    std::vector<std::string> texts;
    for (const MSG_TEST_RECORD& record : capture.messages())
        if (record.kind == MSG_TEST_INTERNAL_ERROR)
            texts.push_back(record.text);
    return texts;
}

// An input pin that needs the user's pad-to-core settings and has none (a compile built by
// hand) is refused with the pin and the setting named; a pin that does not need them is not.
TEST(FhulmDqPlacement, PadToCoreDelayChainsWithoutTheUsersSettingsAreRefused)
{
    // The left group on side 1 shares the top group's clock across the side pairs; on side 4
    // it does not, and the settings are not read.
    for (const int left_side : {1, 4})
    {
        SCOPED_TRACE(left_side);
        FhulmDqDelayChainFit fit(left_side, false);
        fit.install();
        MSG_TEST_CAPTURE capture;
        EXPECT_EQ(fit.m_manager->set_pad_to_core_delay_chains(fit.m_top), left_side == 4);
        EXPECT_FALSE(fit.on_chain(0));
        const std::vector<std::string> errors = internal_errors(capture);
        if (left_side == 4)
        {
            EXPECT_EQ(errors, std::vector<std::string>{});
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "The I/O pad atom of pin top_dq0 has no CGA_BOOL_USER_PAD_TO_CORE_DELAY_CHAIN0 "
                             "setting, which the DQ placement reads");
    }
}

// A group's pads without a setting that the checks read (a compile built by hand) are refused
// before any check, with the pin and the setting named; with the I/O-standard checks off the
// standard and the strength are not needed.
TEST(FhulmDqPlacement, GroupPadsWithoutTheSettingsTheChecksReadAreRefused)
{
    struct
    {
        CGA_TEST_ITEM_KIND kind;
        int setting;
        bool io_standard_checks_off;
        std::string refusal;  // "" for none
    } const cases[] = {
        {CGA_TEST_UINT, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, true, "pin dqs has no CGA_UINT_PCI_CLOCK_DELAY_CHAIN"},
        {CGA_TEST_BOOL, CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN, false,
         "pin dqs has no CGA_BOOL_USER_PCI_CLOCK_DELAY_CHAIN"},
        {CGA_TEST_ENUM, CGA_ENUM_IO_STANDARD, false, "pin dqs has no CGA_ENUM_IO_STANDARD"},
        {CGA_TEST_ENUM, CGA_ENUM_CURRENT_STRENGTH, false, "pin dqs has no CGA_ENUM_CURRENT_STRENGTH"},
        {CGA_TEST_ENUM, CGA_ENUM_IO_STANDARD, true, ""},
        {CGA_TEST_ENUM, CGA_ENUM_CURRENT_STRENGTH, true, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.setting) + (c.io_standard_checks_off ? ", I/O-standard checks off" : ""));
        if (c.io_standard_checks_off)
            cfg_set_on("disable_dq_group_io_standard_checks");
        FhulmDqPlaceFit fit;
        fit.group("dqs", 2);
        fit.install();
        cga_test_refuse(c.kind, c.setting);
        MSG_TEST_CAPTURE capture;
        EXPECT_EQ(fit.m_manager->check_group_pad_settings(), c.refusal.empty());
        const std::vector<std::string> errors = internal_errors(capture);
        cga_test_clear_refusals();
        cfg_test_clear_override("disable_dq_group_io_standard_checks");
        if (c.refusal.empty())
        {
            EXPECT_EQ(errors, std::vector<std::string>{});
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.refusal), std::string::npos) << errors[0];
    }
}

TEST(FhulmDqPlacement, PostPlacementPostsOneSummary)
{
    struct
    {
        const char* name;
        const char* frequency;  // of the DQS pin
        int limit_mhz;          // the model's at its location (path 207)
        bool output_clocks_differ;
        bool result;
        std::string summary;
        std::vector<std::string> subs;
    } const cases[] = {
        {"clean", "200 MHz", 300, false, true, "IFHULM_DQ_PLACEMENT_OP_INFO", {}},
        {"warning", "200 MHz", 300, true, true, "WFHULM_DQ_PLACEMENT_OP_WARNING",
         {"WFHULM_DDIO_OUTPUT_REGISTERS_COMMON_CLOCK_WARNING"}},
        {"critical warning", "200 MHz", 100, false, true, "WFHULM_DQ_PLACEMENT_OP_CRITICAL_WARNING",
         {"WFHULM_DQ_PLACEMENT_DQS_PIN_FREQUENCY_WARNING"}},
        {"error", nullptr, 300, true, false, "EFHULM_DQ_PLACEMENT_OP_ERROR",
         {"EFHULM_DQS_PIN_MUST_HAVE_DQS_FREQUENCY_ERROR", "WFHULM_DDIO_OUTPUT_REGISTERS_COMMON_CLOCK_WARNING"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FhulmDqPlaceFit fit;
        fit.device_group(20, 2);
        fit.supported(FHULM_DQ_PLACE_STANDARD, FHULM_DQ_PLACE_STRENGTH, 207, c.limit_mhz);
        const int dqs = fit.group("dqs", 2, 9, c.frequency);
        std::vector<CDB_ATOM_NODE*> clocks = {fit.m_fit.add_comb("clk0"), fit.m_fit.add_comb("clk1")};
        for (int i = 0; i < 2; ++i)
        {
            const std::string name = "dqs_dq" + std::to_string(i);
            CDB_ATOM_NODE* obuf = fit.m_fit.add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM, name + "_obuf");
            FHULM_TEST_FIT::connect(obuf, 0, fit.m_pins[static_cast<std::size_t>(i + 1)], 0);
            CDB_ATOM_NODE* ddio = fit.m_fit.add_atom(CDB_ATOM_HULM_DDIO_OUT_ENUM, name + "_ddio");
            FHULM_TEST_FIT::connect(ddio, 0, obuf, 9);
            FHULM_TEST_FIT::connect(clocks[c.output_clocks_differ ? static_cast<std::size_t>(i) : 0], 9, ddio, 581);
        }
        fit.install();
        for (int i = 1; i <= 2; ++i)
        {
            CDB_ATOM_NODE* obuf = fit.m_cut_atom_io->get_output_buffer(fit.m_pins[static_cast<std::size_t>(i)]);
            ASSERT_NE(obuf, nullptr);
            cga_current_interface()->set_enum_data(obuf, CGA_ENUM_OCT_TYPE, 0);
        }
        ASSERT_TRUE(fit.m_manager->place_dqs_group(dqs, nullptr));
        msg_test_clear_messages();
        EXPECT_EQ(fit.m_manager->post_placement_op(), c.result);
        EXPECT_EQ(FhulmDqPlaceFit::posted_tops(), std::vector<std::string>{c.summary});
        std::vector<std::string> subs;
        for (const MSG_TEST_RECORD& record : msg_test_get_messages())
            if (record.kind != MSG_TEST_DEBUG && record.depth == 1)
                subs.push_back(record.name);
        EXPECT_EQ(subs, c.subs);
    }
}
}  // namespace
