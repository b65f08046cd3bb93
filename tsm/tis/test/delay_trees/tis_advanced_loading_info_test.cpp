// Loading list of a driver: records as given, growth when full, sorting by position, pruning,
// the finds, deletion and reuse, and the dump.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "msg_test.h"
#include "dygr.h"
#include "tis_advanced_loading_info.h"
#include "tis_test_tree.h"

namespace
{
// Builds loading lists one record at a time and reads them back by index after sorting, pruning,
// searching, deleting, resetting or dumping. Two insertion helpers fix the arguments a test does
// not vary: one varies position and load number, for order and growth, the other gid, switch type,
// mode, capacitance and second part, for pruning and the finds. A negative capacitance stands for
// a load without one. Records move when the list is sorted, pruned or shortened, so the tests
// fetch them by index again after such a step.
DEV_ROUTING_SWITCH_ENUM advanced_loading_info_sw(int value)
{
    return static_cast<DEV_ROUTING_SWITCH_ENUM>(value);
}

// Position and load number are set independently, so a test can pass the insertion index as load
// number and still recognise a record after it has moved.
void insert(TIS_ADVANCED_LOADING_INFO& loading, int position, int load_number)
{
    loading.create_and_insert_load(false, 5u, position, 0, advanced_loading_info_sw(3), TIS_SWITCH_OFF, 0.5, load_number, -1, -1, -1, false,
                                   nullptr, 0, DTM_NODE_NONE, -1.0);
}

TEST(TisAdvancedLoadingInfo, FreshListAndRecordsAsGiven)
{
    TIS_ADVANCED_LOADING_INFO loading;
    EXPECT_EQ(loading.get_load_vector_size(), 0);
    // The count of valid loads is -1 until prepare_for_nlspc_circuit_conversion has run; a
    // prepared empty list gives 0 instead.
    EXPECT_EQ(loading.get_num_valid_loads(), -1);
    EXPECT_EQ(loading.get_gid(), ~0u);
    EXPECT_EQ(loading.get_length(), 0u);

    // The integers passed differ from one another (77, 120, 4, 9, 3, 11, 21, 22, 6, 162), so two
    // of them landing in each other's field would show below.
    loading.create_and_insert_load(true, 77u, 120, 4, advanced_loading_info_sw(9), TIS_SWITCH_ON, 0.7, 3, 11, 21, 22, true, nullptr, 6,
                                   static_cast<DTM_NODE_ENUM>(162), 2e-15);
    ASSERT_EQ(loading.get_load_vector_size(), 1);
    const TIS_LOAD* load = loading.get_load(0);
    EXPECT_TRUE(load->m_is_secondary);
    EXPECT_EQ(load->m_driver_gid, 77u);
    EXPECT_EQ(load->m_position, 120);
    EXPECT_EQ(load->m_switch_index, 4);
    EXPECT_EQ(load->m_switch_type, 9);
    EXPECT_EQ(load->m_switch_mode, TIS_SWITCH_ON);
    EXPECT_DOUBLE_EQ(load->m_switch_value, 0.7);
    EXPECT_EQ(load->m_load_number, 3);
    EXPECT_EQ(load->m_interface_index, 11);
    EXPECT_EQ(load->m_aux_short_1, 21);
    EXPECT_EQ(load->m_aux_short_2, 22);
    EXPECT_TRUE(load->m_is_second_part);
    EXPECT_EQ(load->m_leim_sub_loc, 6);
    EXPECT_EQ(load->m_power_mode, 162);
    EXPECT_DOUBLE_EQ(load->m_capacitance, 2e-15);
    // From here on the fields are not arguments. The load went in as TIS_SWITCH_ON, yet m_is_on is
    // false: insertion stores only the mode, and the validity and on fields are filled in by the
    // circuit preparation.
    EXPECT_EQ(load->m_count, 1);
    EXPECT_EQ(load->m_load_index, -1);
    EXPECT_EQ(load->m_on_index, -1);
    EXPECT_FALSE(load->m_is_valid);
    EXPECT_FALSE(load->m_is_on);
    EXPECT_EQ(load->m_equivalent_destinations, nullptr);
}

TEST(TisAdvancedLoadingInfo, GrowsWhenFullAndKeepsEveryRecord)
{
    TIS_ADVANCED_LOADING_INFO loading;
    // Positions fall from 1000 to 751 while load numbers rise, so the check below also shows that
    // insertion appends and does not sort by position.
    for (int i = 0; i < 250; ++i)
        insert(loading, 1000 - i, i);
    ASSERT_EQ(loading.get_load_vector_size(), 250);
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(loading.get_load(i)->m_load_number, i);
}

TEST(TisAdvancedLoadingInfo, SortsByPositionKeepingTheOrderOfEqualPositions)
{
    TIS_ADVANCED_LOADING_INFO loading;
    // Positions 5, 1 and 3 occur twice. The load number is the insertion index, so within an equal
    // pair it must still rise after sorting: position 5 was inserted as loads 0 and 4 and must end
    // as {5, 0}, {5, 4}.
    const int positions[] = {5, 1, 3, 1, 5, 0, 3};
    for (int i = 0; i < 7; ++i)
        insert(loading, positions[i], i);
    loading.sort_loading();
    const std::vector<std::pair<int, int>> expected = {{0, 5}, {1, 1}, {1, 3}, {3, 2}, {3, 6}, {5, 0}, {5, 4}};
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(loading.get_load(i)->m_position, expected[static_cast<size_t>(i)].first);
        EXPECT_EQ(loading.get_load(i)->m_load_number, expected[static_cast<size_t>(i)].second);
        // Sorting also renumbers m_load_index to the new place in the list; it was -1 after
        // insertion.
        EXPECT_EQ(loading.get_load(i)->m_load_index, i);
    }
}

// Each record gets position 0 and load number -1, so the gid is what tells the records apart.
void insert_load(TIS_ADVANCED_LOADING_INFO& loading, unsigned gid, int switch_type, TIS_SWITCH_MODE_ENUM mode,
                 double capacitance, bool second_part = false)
{
    loading.create_and_insert_load(false, gid, 0, 0, advanced_loading_info_sw(switch_type), mode, 0.0, -1, -1, -1, -1, second_part, nullptr,
                                   0, DTM_NODE_NONE, capacitance);
}

TEST(TisAdvancedLoadingInfo, PruningKeepsCapacitiveAndSwitchedLoads)
{
    TIS_ADVANCED_LOADING_INFO loading;
    insert_load(loading, 10, 1, TIS_SWITCH_OFF, 2e-15);      // capacitive: kept
    insert_load(loading, 11, 1, TIS_SWITCH_OFF, -1.0);       // switch type 1 without capacitance: dropped
    insert_load(loading, 12, 0, TIS_SWITCH_ON, -1.0);        // switch type 0 without capacitance: dropped
    insert_load(loading, 13, 5, TIS_SWITCH_ON, -1.0);        // a switched-on load: kept
    // Record 1 is about to be dropped, and the switched-on load then moves from index 3 to index
    // 1. A vector left behind in the slot would turn up on that load.
    loading.get_load(1)->add_equivalent_destination(99);
    loading.prepare_for_nlspc_circuit_conversion();
    ASSERT_EQ(loading.get_load_vector_size(), 2);
    EXPECT_EQ(loading.get_num_valid_loads(), 2);
    // The two indices count differently: m_load_index runs over all kept loads, m_on_index over
    // the switched-on ones alone. Gid 13 is therefore load 1 but on-load 0, and the OFF load keeps
    // -1.
    const TIS_LOAD* cap = loading.get_load(0);
    const TIS_LOAD* on = loading.get_load(1);
    EXPECT_EQ(cap->m_driver_gid, 10u);
    EXPECT_EQ(cap->m_load_index, 0);
    EXPECT_TRUE(cap->m_is_valid);
    EXPECT_FALSE(cap->m_is_on);
    EXPECT_EQ(cap->m_on_index, -1);
    EXPECT_EQ(on->m_driver_gid, 13u);
    EXPECT_EQ(on->m_load_index, 1);
    EXPECT_EQ(on->m_on_index, 0);
    EXPECT_TRUE(on->m_is_on);
    EXPECT_EQ(on->m_equivalent_destinations, nullptr);  // the dropped record's vector went with it

    TIS_ADVANCED_LOADING_INFO empty;
    empty.prepare_for_nlspc_circuit_conversion();
    EXPECT_EQ(empty.get_num_valid_loads(), 0);
}

TEST(TisAdvancedLoadingInfo, FindsThroughGidsAndEquivalents)
{
    TIS_ADVANCED_LOADING_INFO loading;
    insert_load(loading, 20, 5, TIS_SWITCH_OFF, -1.0);
    insert_load(loading, 21, 5, TIS_SWITCH_ON, -1.0, true);
    insert_load(loading, 22, 5, TIS_SWITCH_ON, -1.0);
    // With every position at 0 the stable sort leaves the order 20, 21, 22, so the indices used
    // below still match the insertions.
    loading.sort_loading();
    // Gid 30 is made an equivalent of both the OFF load 0 and the ON load 2, so the general find
    // and the on-load find must give different answers for it.
    loading.get_load(0)->add_equivalent_destination(30);
    loading.get_load(2)->add_equivalent_destination(30);
    loading.get_load(1)->add_equivalent_destination(31);

    // The start value -7 is no list index, so a find that failed to write the index would be
    // noticed.
    int index = -7;
    EXPECT_EQ(loading.find_load_with_gid(30, &index, false), loading.get_load(0));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(loading.find_load_with_gid(31, &index, false), nullptr);  // second part only with any_part
    EXPECT_EQ(loading.find_load_with_gid(31, &index, true), loading.get_load(1));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(loading.find_on_load_with_gid(30), loading.get_load(2));  // never the OFF record
    EXPECT_EQ(loading.find_on_load_with_gid(20), nullptr);
    // Load 1 is a second part, yet the on-load find returns it without any flag; the restriction
    // seen with find_load_with_gid does not apply here.
    EXPECT_EQ(loading.find_on_load_with_gid(21), loading.get_load(1));
}

TEST(TisAdvancedLoadingInfo, DeleteAndReset)
{
    msg_test_start_capture();
    TIS_ADVANCED_LOADING_INFO loading;
    // An empty list fails its own size check, with a different message from the index range check
    // below.
    EXPECT_FATAL_INTERNAL_ERROR(loading.delete_load(0), "m_load_vector_current_size>0", "TIS");
    for (int i = 0; i < 150; ++i)
        insert(loading, i, i);
    // The vector hangs on the last record, so deleting record 0 has to carry it along from index
    // 149 to 148.
    loading.get_load(149)->add_equivalent_destination(5);
    // With 150 records the last valid index is 149, so 150 is the first one out of range.
    EXPECT_FATAL_INTERNAL_ERROR(loading.delete_load(150), "index>=0 && index<m_load_vector_current_size", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(loading.delete_load(-1), "index>=0 && index<m_load_vector_current_size", "TIS");
    loading.delete_load(0);
    ASSERT_EQ(loading.get_load_vector_size(), 149);
    EXPECT_EQ(loading.get_load(0)->m_load_number, 1);
    EXPECT_EQ(loading.get_load(148)->m_equivalent_destinations->size(), 1u);

    // Gid and wire resistance are moved off their initial values first, otherwise the checks after
    // the reset would hold even if it left them alone.
    loading.set_gid(4);
    loading.set_wire_R(3.0);
    loading.reset_loading_info();
    EXPECT_EQ(loading.get_load_vector_size(), 0);
    EXPECT_EQ(loading.get_gid(), ~0u);
    EXPECT_EQ(loading.get_wire_R(), 0.0);
    EXPECT_EQ(loading.get_num_valid_loads(), -1);
    // The grown array is kept: another 150 loads go in without a second growth.
    for (int i = 0; i < 150; ++i)
        insert(loading, i, i);
    EXPECT_EQ(loading.get_load(0)->m_equivalent_destinations, nullptr);
    msg_test_stop_capture();
}

class TisAdvancedLoadingInfoDump : public ::testing::Test
{
protected:
    void SetUp() override
    {
        msg_test_start_capture();
        tis_test_tree_setup();
    }
    void TearDown() override
    {
        tis_test_tree_reset();
        msg_test_stop_capture();
    }
};

TEST_F(TisAdvancedLoadingInfoDump, DriverAndLoadLines)
{
    TIS_ADVANCED_LOADING_INFO loading;
    loading.set_gid(TIS_TEST_WIRE_0);
    loading.set_wire_R(2.5);
    loading.set_wire_C(1e-15);
    loading.set_length(40);
    loading.set_driver_position(3);
    // This load has no gid, so its line shows n/a and its capacitance in place of a switch, and
    // carries neither location nor delays.
    loading.create_and_insert_load(false, ~0u, 7, 0, advanced_loading_info_sw(0), TIS_SWITCH_OFF, 0.0, -1, -1, -1, -1, false, nullptr, 0,
                                   DTM_NODE_NONE, 2e-15);
    loading.create_and_insert_load(false, TIS_TEST_WIRE_1, 9, 0, advanced_loading_info_sw(1), TIS_SWITCH_ON, 0.0, -1, -1, -1, -1, false,
                                   nullptr, 0, DTM_NODE_NONE, -1.0);
    // Delays are dumped in whole picoseconds, rounded to nearest: 12.4 ps and 30.6 ps appear as
    // {12, 31}, and the driver's 1.2 ps and 2.6 ps, passed to the dump call, as {1, 3}.
    loading.get_load(1)->m_on_delay_1 = 12.4e-12;
    loading.get_load(1)->m_on_delay_2 = 30.6e-12;
    loading.get_load(1)->add_equivalent_destination(150);
    loading.get_load(1)->add_equivalent_destination(151);
    std::ostringstream text;
    loading.dump_loading_info(&text, 1.2e-12, 2.6e-12, true);
    // The element kind is printed as a number inside the location, so it is taken from the enum
    // and not written into the expected text.
    const int kind = static_cast<int>(DEV_ELEMENT_HHL);
    const std::string expected = "D\t0\tnone\t2.5\t1e-15\t40\t3\t(0, 0, " + std::to_string(kind) +
                                 ", 0)\t{1, 3}\n"
                                 "L\tn/a \tcap_2e-15\tOFF\t7\n"
                                 "L\t1\tnone\tON\t9\t(0, 1, " + std::to_string(kind) +
                                 ", 0)\t{12, 31}    equiv [ 150 151 ]\n"
                                 "\n";
    EXPECT_EQ(text.str(), expected);
}
}  // namespace
