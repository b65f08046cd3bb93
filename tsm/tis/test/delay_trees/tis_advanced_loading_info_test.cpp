// Loading list of a driver: records as given, growth when full, sorting by position.
#include <gtest/gtest.h>

#include <vector>

#include "msg_test.h"
#include "tis_advanced_loading_info.h"

namespace
{
DEV_ROUTING_SWITCH_ENUM sw(int value)
{
    return static_cast<DEV_ROUTING_SWITCH_ENUM>(value);
}

void insert(TIS_ADVANCED_LOADING_INFO& loading, int position, int load_number)
{
    loading.create_and_insert_load(false, 5u, position, 0, sw(3), TIS_SWITCH_OFF, 0.5, load_number, -1, -1, -1, false,
                                   nullptr, 0, DTM_NODE_NONE, -1.0);
}

TEST(TisAdvancedLoadingInfo, FreshListAndRecordsAsGiven)
{
    TIS_ADVANCED_LOADING_INFO loading;
    EXPECT_EQ(loading.get_load_vector_size(), 0);
    EXPECT_EQ(loading.get_num_valid_loads(), -1);
    EXPECT_EQ(loading.get_gid(), ~0u);
    EXPECT_EQ(loading.get_length(), 0u);

    loading.create_and_insert_load(true, 77u, 120, 4, sw(9), TIS_SWITCH_ON, 0.7, 3, 11, 21, 22, true, nullptr, 6,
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
    for (int i = 0; i < 250; ++i)
        insert(loading, 1000 - i, i);
    ASSERT_EQ(loading.get_load_vector_size(), 250);
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(loading.get_load(i)->m_load_number, i);
}

TEST(TisAdvancedLoadingInfo, SortsByPositionKeepingTheOrderOfEqualPositions)
{
    TIS_ADVANCED_LOADING_INFO loading;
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
        EXPECT_EQ(loading.get_load(i)->m_load_index, i);
    }
}
}  // namespace
