/*
 * Builds small synthetic dies and checks what the DYGR queries answer about routing, placement,
 * timing and tiles. A DYGR_TEST_DIE_BUILDER collects a description, build() turns it into a die or
 * an error text, and dygr_test_install_die() makes that die the current one. A query finds its
 * data once load_data() has loaded the matching set; until then it gives an empty answer such as
 * null, 0 or -1. The installed die is global state shared between tests, so the fixture resets it
 * after each one. Expected numbers follow from gids, which count routing elements first and blocks
 * after them.
 */
#include "dygr.h"
#include "dygr_test.h"

#include "dev_test.h"
#include "dmgr_test.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

constexpr DEV_ELEMENT_ENUM LINE = DEV_ELEMENT_LAB_LINE;
constexpr DEV_ELEMENT_ENUM LOCAL = DEV_ELEMENT_LOCAL;
constexpr DEV_ELEMENT_ENUM LEIM = DEV_ELEMENT_LEIM;
constexpr DEV_ELEMENT_ENUM LAB = DEV_ELEMENT_LAB;

class DygrTest : public ::testing::Test
{
protected:
    // The installed die outlives the test body, so it is dropped here. GoogleTest also runs this
    // when an ASSERT ends a test early, which keeps one test's graph from showing up in the next.
    void TearDown() override { dygr_test_reset(); }

    // A small die: lines 0 and 1 of the same shape fan out to their neighbours; line 0 also
    // has a redundant fan-out.  Timing on 0 and 2; a 4 x 3 grid with two LABs at (1, 2).
    static void fill(DYGR_TEST_DIE_BUILDER& b)
    {
        b.add_location(1, 2, 0);
        // Location records are looked up by the order they are added in: this second one is index
        // 1 and reads back as X 3, Y 0, index 5.
        b.add_location(3, 0, 5);
        // Arguments are kind, x, y, sub-location and index. The four elements take gids 0 to 3 in
        // this order, and the tests use those numbers literally, so adding or reordering elements
        // here shifts the expectations below, the block gids included.
        const unsigned e0 = b.add_element(LINE, 1, 2, 0, 0);
        const unsigned e1 = b.add_element(LINE, 2, 2, 0, 0);
        const unsigned e2 = b.add_element(LEIM, 2, 2, 1, 4);
        const unsigned e3 = b.add_element(LEIM, 3, 2, 1, 4);
        // Fan-outs are kept relative to the element's own gid: for element 0 these are +1 and +2,
        // with +3 in the redundant list. Element 1 gets +1 and +2 and no redundant one, so the two
        // cannot share a descriptor.
        b.set_fanouts(e0, {e1, e2}, {e3});
        b.set_fanouts(e1, {e2, e3});
        b.set_driver_location(e2, 0, 1);
        // One entry per fan-out, redundant ones included, hence three for element 0. The fields
        // are driver position, driver index, driver type, load position and two SRAM bits, where
        // bit 0 stands for none. The bits used here are 1, 2 and 3. Element 2 has no fan-outs, so
        // its empty list matches.
        b.set_timing(e0, 0.5, 0.2, 120, {{10, 1, 218, 30, 1, 2}, {20, 3, 229, 60, 0, 3}, {25, 0, 0, 90, 0, 0}});
        b.set_timing(e2, 1.5, 0.1, 20, {});
        b.set_blc_identifiers(LEIM, 4, DEV_ELEMENT_ENUM(852), "RE", "T2_DCHAIN_RE[0]");
        b.set_grid(4, 3);
        // Property 0 is set at (1, 2) and property 1 at (3, 0), so a lookup that mixes up the
        // property numbers or the coordinates fails.
        b.set_property(0, 1, 2);
        b.set_property(1, 3, 0);
        // Blocks continue the gid count after the elements: lab_a is 4 and lab_b is 5. Both sit at
        // (1, 2) and differ in sub-location, and lab_b is left without a name to cover that case.
        const int lab_a = b.add_block(LAB, 1, 2, 0, "lab_a");
        const int lab_b = b.add_block(LAB, 1, 2, 1);
        b.set_block_parent(lab_b, lab_a);
        // Listed out of numeric order on purpose of the check: the query must return 3 before 1,
        // so the list keeps the order given here and is not sorted.
        b.set_clock_buffer_gids(lab_a, {e3, e1});
        // Four columns of four entries. The stride of 4 is larger than the grid's 3 rows, so the
        // last entry of each column lies outside the grid; a reader has to step by the stride and
        // not by ny.
        b.set_back_bias_regions({0, 0, 1, -1, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}, 4);
        b.add_block_interface(0, "LAB_SIDE");
        b.add_block_interface(1, "LEIM_SIDE");
        b.place_block_interface(0, "LAB_SIDE", 1, 2);
        DYGR_ROUTE_BLOCK_INTERFACE_NODE n;
        n.m_name = "3A";
        n.m_sub_location = 7;
        n.m_x_offset = -1;
        n.m_connections = {{LEIM, 2, 1, 40, 3, 0}, {LEIM, 0, 0, -1, 0, 0}};
        // The node is copied into the builder, so the same variable can be changed and added
        // again: slot 0 still reads back as "3A" after the name is cleared below. The later two
        // nodes keep its sub-location, offset and connections.
        b.add_interface_node(0, "LAB_SIDE", LINE, 0, n);
        n.m_name = "";
        b.add_interface_node(0, "LAB_SIDE", LINE, 3, n);  // slots 1 and 2 stay empty
        b.add_interface_node(0, "LAB_SIDE", LOCAL, 0, n);
        DYGR_ROUTE_BLOCK_INTERFACE_NODE leim;
        leim.m_name = "LEIMB";
        leim.m_driver_types = {0, 218};
        b.add_interface_node(1, "LEIM_SIDE", LEIM, 1, leim);
        b.set_tile(e0, 5);
        b.set_tile(e2, 6);
        b.set_leim_tile(e0, 2, 9);
    }

    // Describes, builds and installs the standard die, with no data set loaded yet. The build
    // check is non-fatal, so a refused description prints its error and still goes on to the
    // install. The builder is local and gone on return, while the die stays in use.
    DYGR_DIE_INFO* install()
    {
        DYGR_TEST_DIE_BUILDER b;
        fill(b);
        std::string error;
        auto d = b.build(&error);
        EXPECT_TRUE(d) << error;
        return dygr_test_install_die(d);
    }
};

// Follows the link from the device manager's current device to the installed graph. The die_info
// pointer is fetched once and asked again after each install and reset, which shows that the graph
// is looked up at the time of the call.
TEST_F(DygrTest, TheCurrentDevicesDieReachesTheInstalledGraph)
{
    DEV_TEST_DEVICE_BUILDER d;
    d.create_basic_info(static_cast<DEV_FAMILY_ENUM>(12), static_cast<DEV_DEVICE_ENUM>(1), 0);
    d.create_die_info();
    // The device has to be current before the next line, which reaches the die info through
    // DMGR_UTILITY. This manager state is separate from the DYGR graph and is cleared by its own
    // reset at the end of the test.
    dmgr_test_set_current_device(d.build());
    const DEV_DIE_INFO* die_info = DMGR_UTILITY::get_current_device()->get_die_info();
    ASSERT_NE(die_info, nullptr);
    EXPECT_EQ(die_info->get_dygr_die_info(), nullptr);

    DYGR_DIE_INFO* die = install();
    EXPECT_EQ(die_info->get_dygr_die_info(), die);
    // A second install replaces the graph; a reset leaves the die without one.
    DYGR_DIE_INFO* again = install();
    EXPECT_EQ(die_info->get_dygr_die_info(), again);
    dygr_test_reset();
    EXPECT_EQ(die_info->get_dygr_die_info(), nullptr);
    dmgr_test_reset();
}

TEST_F(DygrTest, SetsAnswerOnlyOnceLoadedAndLoadsAreCounted)
{
    DYGR_DIE_INFO* die = install();
    ASSERT_NE(die, nullptr);
    EXPECT_EQ(dygr_test_get_installed_die(), die);
    DEV_LOCATION location;
    // Nothing is loaded yet, so the queries must cope with missing data: pointers come back null,
    // counts 0, lookups false and tile ids -1.
    EXPECT_FALSE(die->is_data_loaded(DYGR_DATA_ROUTE));
    EXPECT_EQ(die->get_route_info()->get_route_element(0), nullptr);
    EXPECT_FALSE(die->get_location(0, location));
    EXPECT_EQ(die->get_place_info()->get_nx(), 0);
    EXPECT_FALSE(die->get_route_timing_info()->has_timing_node(0));
    EXPECT_EQ(die->get_place_info()->get_blk_interfaces_info(), nullptr);
    EXPECT_EQ(dygr_get_tile_id(die, 0), -1);

    // The argument is a mask of data sets. An empty mask and the value 16 are both refused, and
    // neither adds to the load counts checked below.
    EXPECT_FALSE(die->load_data(0, ""));
    EXPECT_FALSE(die->load_data(16, ""));
    ASSERT_TRUE(die->load_data(DYGR_DATA_ROUTE | DYGR_DATA_PLACE, ""));
    // Placement is loaded a second time, now through the place info itself. Loading a set that is
    // already there succeeds and is still counted, which is why the count for DYGR_DATA_PLACE is 2
    // and the others are 1.
    ASSERT_TRUE(die->get_place_info()->load_data());
    ASSERT_TRUE(die->load_data(DYGR_DATA_LOCATIONS, ""));
    ASSERT_TRUE(die->load_data(DYGR_DATA_ROUTE_TIMING, ""));
    EXPECT_TRUE(die->is_data_loaded(DYGR_DATA_ROUTE | DYGR_DATA_PLACE | DYGR_DATA_LOCATIONS | DYGR_DATA_ROUTE_TIMING));
    EXPECT_EQ(dygr_test_get_load_count(DYGR_DATA_ROUTE), 1);
    EXPECT_EQ(dygr_test_get_load_count(DYGR_DATA_PLACE), 2);
    EXPECT_EQ(dygr_test_get_load_count(DYGR_DATA_LOCATIONS), 1);
    EXPECT_EQ(dygr_test_get_load_count(DYGR_DATA_ROUTE_TIMING), 1);

    ASSERT_TRUE(die->get_location(1, location));
    EXPECT_EQ(location.get_data(DEV_LOCATION_X), 3);
    EXPECT_EQ(location.get_data(DEV_LOCATION_Y), 0);
    EXPECT_EQ(location.get_data(DEV_LOCATION_INDEX), 5);
    // Two locations were added, so index 2 is the first one past the end.
    EXPECT_FALSE(die->get_location(2, location));
    EXPECT_FALSE(die->get_location(-1, location));

    // Gids: four routing elements, then the two blocks.
    EXPECT_EQ(die->get_num_global_ids(), 6u);
    EXPECT_TRUE(die->is_route_element(3));
    // Bit 31 of a gid is a flag that lookups mask off, so 0x80000003 means gid 3. The same holds
    // for the block, fan-out, SRAM and tile queries tested below.
    EXPECT_TRUE(die->is_route_element(3u | 0x80000000u));
    EXPECT_FALSE(die->is_route_element(4));
    EXPECT_TRUE(die->is_global_id_enabled(5));
    EXPECT_FALSE(die->is_global_id_enabled(6));
    int x = 0, y = 0, sub = 0;
    ASSERT_TRUE(die->get_gid_location(5, &x, &y, &sub));
    EXPECT_EQ((std::vector<int>{x, y, sub}), (std::vector<int>{1, 2, 1}));
    EXPECT_STREQ(die->get_name(4, 1), "lab_a");
    EXPECT_EQ(die->get_name(5, 1), nullptr);  // a block without a name
    EXPECT_EQ(die->get_name(0, 1), nullptr);
    // The same blocks as sub-blocks of their places.
    const DYGR_SUBBLOCK_INFO* block = die->get_place_info()->get_subblock_info(4u | 0x80000000u);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block->get_name(), "lab_a");
    EXPECT_EQ((std::vector<int>{block->get_element_type(), block->get_x(), block->get_y(), block->get_sub_location()}),
              (std::vector<int>{LAB, 1, 2, 0}));
    ASSERT_NE(die->get_place_info()->get_subblock_info(5), nullptr);
    EXPECT_STREQ(die->get_place_info()->get_subblock_info(5)->get_name(), "");
    // Gids 0 and 3 are routing elements and 6 is one past the last block; a sub-block exists for
    // neither case.
    for (unsigned gid : {0u, 3u, 6u})
        EXPECT_EQ(die->get_place_info()->get_subblock_info(gid), nullptr) << gid;

    // Unloading is per set: the routing elements are gone while placement stays loaded.
    die->unload_data(DYGR_DATA_ROUTE);
    EXPECT_EQ(die->get_route_info()->get_num_route_elements(), 0);
    EXPECT_TRUE(die->is_data_loaded(DYGR_DATA_PLACE));
}

TEST_F(DygrTest, FanOutOffsetsRedundantRangesAndSharedDescriptors)
{
    DYGR_DIE_INFO* die = install();
    ASSERT_TRUE(die->load_data(DYGR_DATA_ROUTE, ""));
    const DYGR_ROUTE_INFO* route = die->get_route_info();
    const DYGR_ROUTE_ELEMENT* e0 = route->get_route_element(0x80000000u);  // the top bit is ignored
    ASSERT_NE(e0, nullptr);
    // get_fanout_size() counts the normal fan-outs, here 2, and get_num_fanouts() adds the
    // redundant one to make 3. Indexes run through the normal ones first, so index 2 is the
    // redundant fan-out to gid 3.
    EXPECT_EQ(e0->get_fanout_size(), 2);
    EXPECT_EQ(e0->get_num_fanouts(), 3);
    EXPECT_EQ((std::vector<unsigned>{e0->get_fanout_gid(0), e0->get_fanout_gid(1), e0->get_fanout_gid(2)}),
              (std::vector<unsigned>{1, 2, 3}));
    // An index out of range on either side gives ~0u, since 0 is a valid gid and could not mark a
    // failure.
    EXPECT_EQ(e0->get_fanout_gid(3), ~0u);
    EXPECT_EQ(e0->get_fanout_gid(-1), ~0u);
    EXPECT_FALSE(e0->is_fanout_redundant(1));
    EXPECT_TRUE(e0->is_fanout_redundant(2));
    EXPECT_EQ(e0->find_fanout_index(2), 1);
    EXPECT_EQ(e0->find_fanout_index(3), -1);       // only redundant
    // With the flag set, the search covers the redundant part alone and the result counts from its
    // start. To use it with get_fanout_gid(), add get_fanout_size(): 2 + 0 = 2, which is gid 3.
    EXPECT_EQ(e0->find_fanout_index(3, true), 0);  // counted after the normal ones
    EXPECT_EQ(e0->find_fanout_index(1, true), -1);

    // Elements 0 and 1 differ in fan-outs; each fans out by gid base + offset.
    const DYGR_ROUTE_ELEMENT* e1 = route->get_route_element(1);
    EXPECT_EQ(e1->get_gid_base(), 1u);
    EXPECT_EQ(e1->get_fanout_gid(0), 2u);
    EXPECT_EQ(e1->get_fanout_gid(1), 3u);
    // Elements 2 and 3 have one shape (an LEIM, index 4, no fan-outs): one descriptor.
    EXPECT_EQ(route->get_route_element(2)->get_desc(), route->get_route_element(3)->get_desc());
    // Sharing depends on shape: elements 2 and 3 share although one of them has a driver location,
    // timing and a tile and the other has none of these. Elements 0 and 1 differ by the redundant
    // fan-out.
    EXPECT_NE(e0->get_desc(), e1->get_desc());
    EXPECT_EQ(route->get_route_element(4), nullptr);

    EXPECT_EQ(route->get_global_id(LEIM, 3, 2, 1, 4), 3);
    // Every part of the key has to match; the same place and index with sub-location 0 finds
    // nothing.
    EXPECT_EQ(route->get_global_id(LEIM, 3, 2, 0, 4), -1);
    EXPECT_EQ(route->get_driver_location(2, false), std::make_pair(0, 1));  // recorded
    // The flag asks for a fallback to the element's own coordinates when no driver location is
    // recorded. Element 1 lies at (2, 2), so it answers that with the flag and (-1, -1) without. A
    // missing element has no coordinates, so the flag does not help gid 99.
    EXPECT_EQ(route->get_driver_location(1, true), std::make_pair(2, 2));   // its own
    EXPECT_EQ(route->get_driver_location(1, false), std::make_pair(-1, -1));
    EXPECT_EQ(route->get_driver_location(99, true), std::make_pair(-1, -1));
    DEV_ELEMENT_ENUM block = DEV_ELEMENT_ENUM(0);
    std::string name, port;
    ASSERT_TRUE(route->get_blc_identifiers(LEIM, 4, &block, &name, &port));
    EXPECT_EQ(block, 852);
    EXPECT_EQ(name + "|" + port, "RE|T2_DCHAIN_RE[0]");
    EXPECT_FALSE(route->get_blc_identifiers(LEIM, 5, &block, &name, &port));
}

TEST_F(DygrTest, TimingNodesAndSramIndexBounds)
{
    DYGR_DIE_INFO* die = install();
    ASSERT_TRUE(die->load_data(DYGR_DATA_ROUTE | DYGR_DATA_ROUTE_TIMING, ""));
    const DYGR_ROUTE_TIMING_INFO* timing = die->get_route_timing_info();
    const DYGR_ROUTE_TIMING_NODE n0 = timing->get_timing_node(0);
    EXPECT_DOUBLE_EQ(n0.get_resistance_per_micron(), 0.5);
    EXPECT_DOUBLE_EQ(n0.get_capacitance_per_micron(), 0.2);
    EXPECT_EQ(n0.get_length(), 120);
    // These getters take a fan-out index, not a driver index: fan-out 1 is the second entry, with
    // driver position 20 and driver index 3.
    EXPECT_EQ(n0.get_driver_pos(1), 20);
    EXPECT_EQ(n0.get_load_idriver(1), 3);
    EXPECT_EQ(n0.get_driver_type(0), 218);
    int pos = 0, s1 = 0, s2 = 0;
    ASSERT_TRUE(n0.get_load(1, &pos, &s1, &s2));
    EXPECT_EQ((std::vector<int>{pos, s1, s2}), (std::vector<int>{60, 0, 3}));
    // Element 0 has loads 0 to 2. A failed call also sets the outputs to 0, so the values 60, 0
    // and 3 from the call above do not linger.
    EXPECT_FALSE(n0.get_load(3, &pos, &s1, &s2));
    EXPECT_EQ((std::vector<int>{pos, s1, s2}), (std::vector<int>{0, 0, 0}));
    // No timing node: R and C read -1.
    EXPECT_FALSE(timing->has_timing_node(1));
    EXPECT_EQ(timing->get_timing_node(1).get_resistance_per_micron(), -1.0);

    // Element 0 has SRAM bits 1..3, element 2 none: three regular bits in all.
    EXPECT_EQ(timing->get_num_srams(), 3);
    struct ROW
    {
        unsigned gid;
        int bit;
        int index;
    };
    // Bits are numbered from 1 and indexes from 0, so bit 3 of element 0 gives index 2. The -1
    // rows cover bit 0, a bit past the last one, an element with timing but no bits, one without
    // timing, and a gid that does not exist.
    const ROW rows[] = {{0, 1, 0}, {0, 3, 2}, {0x80000000u, 2, 1}, {0, 0, -1}, {0, 4, -1}, {2, 1, -1}, {1, 1, -1}, {77, 1, -1}};
    for (const ROW& row : rows) {
        SCOPED_TRACE(std::to_string(row.gid) + "/" + std::to_string(row.bit));
        EXPECT_EQ(timing->get_sram_index(row.gid, row.bit), row.index);
    }
}

TEST_F(DygrTest, PlacementGridBlockInterfacesAndTiles)
{
    DYGR_DIE_INFO* die = install();
    ASSERT_TRUE(die->load_data(DYGR_DATA_ROUTE | DYGR_DATA_PLACE | DYGR_DATA_ROUTE_TIMING, ""));
    const DYGR_PLACE_INFO* place = die->get_place_info();
    EXPECT_EQ(place->get_nx(), 4);
    EXPECT_EQ(place->get_ny(), 3);
    EXPECT_TRUE(place->test_property(0, 1, 2));
    EXPECT_FALSE(place->test_property(1, 1, 2));
    EXPECT_TRUE(place->test_property(1, 3, 0));
    EXPECT_FALSE(place->test_property(0, 4, 0));  // outside the grid
    EXPECT_EQ(place->get_global_id(LAB, 1, 2, 1), 5);
    EXPECT_EQ(place->get_global_id(LAB, 1, 1, 0), -1);
    // Gives the lowest and highest gid of that kind at the place, both included; (-1, -1) means
    // there is none.
    EXPECT_EQ(place->get_blocks_at_coordinate(LAB, 1, 2), std::make_pair(4, 5));
    EXPECT_EQ(place->get_blocks_at_coordinate(LAB, 0, 0), std::make_pair(-1, -1));
    EXPECT_EQ(place->get_num_element(LAB), 2);
    // Elements 2 and 3 are LEIMs, but they belong to routing and were not marked placeable, so
    // placement counts none.
    EXPECT_EQ(place->get_num_element(LEIM), 0);

    // Region of block (x, y) is entry x * stride + y.
    const DYGR_BACK_BIAS_REGION_INFO& regions = place->get_back_bias_region_info();
    ASSERT_EQ(regions.m_stride, 4);
    // Block (1, 2) reads entry 1 * 4 + 2 = 6. Entry 3 on the next line is row 3 of column 0,
    // outside the 3 rows of the grid, and holds -1.
    EXPECT_EQ(regions.m_regions[1 * 4 + 2], 1);
    EXPECT_EQ(regions.m_regions[0 * 4 + 3], -1);

    const DYGR_BLK_INTERFACES_INFO* names = place->get_blk_interfaces_info();
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->get_interface_name(0, 1, 2), "LAB_SIDE");
    EXPECT_EQ(names->get_interface_name(1, 1, 2), "");
    const DYGR_ROUTE_BLOCK_INTERFACE* lab = die->get_route_info()->get_block_interface(0, "LAB_SIDE");
    ASSERT_NE(lab, nullptr);
    // The first argument is part of the key: the same name under 1 finds nothing.
    EXPECT_EQ(die->get_route_info()->get_block_interface(1, "LAB_SIDE"), nullptr);
    const auto* group = lab->get_node_group(LINE);
    ASSERT_NE(group, nullptr);
    // A group is as long as its highest used slot plus one: slots 0 and 3 make 4 entries, with
    // null in between. Code walking a group has to check each entry.
    ASSERT_EQ(group->size(), 4u);
    EXPECT_NE((*group)[0], nullptr);
    EXPECT_EQ((*group)[1], nullptr);
    EXPECT_EQ((*group)[2], nullptr);
    EXPECT_NE((*group)[3], nullptr);
    EXPECT_EQ(lab->get_node_group(LEIM), nullptr);
    EXPECT_EQ(lab->get_node(LINE, 4), nullptr);
    // Two LINE nodes and one LOCAL node.
    EXPECT_EQ(lab->get_total_num_nodes(), 3);  // empty slots do not count
    const DYGR_ROUTE_BLOCK_INTERFACE_NODE* node = lab->get_node(LINE, 0);
    EXPECT_STREQ(node->get_name(), "3A");
    EXPECT_EQ(node->get_sub_location(), 7);
    EXPECT_EQ(node->get_x_offset(), -1);
    ASSERT_EQ(node->get_num_connections(), 2);
    EXPECT_EQ(node->get_connection(0)->m_leim_index, 2);
    EXPECT_EQ(node->get_connection(0)->m_load_position, 40);
    EXPECT_EQ(node->get_connection(0)->m_sram_bit_1, 3);
    EXPECT_EQ(node->get_connection(2), nullptr);
    const DYGR_ROUTE_BLOCK_INTERFACE* leim = die->get_route_info()->get_block_interface(1, "LEIM_SIDE");
    const DYGR_BLOCK_INTERFACE_TIMING_NODE lt =
        die->get_route_timing_info()->get_block_interface_timing_node(leim->get_node(LEIM, 1));
    // The driver count is the length of the node's m_driver_types list, {0, 218}. Type 2 lies past
    // its end and reads 0, the same value as a stored 0 at index 0, so the count is needed to tell
    // them apart.
    EXPECT_EQ(lt.get_num_drivers(), 2);
    EXPECT_EQ(lt.get_driver_type(1), 218);
    EXPECT_EQ(lt.get_driver_type(2), 0);

    EXPECT_EQ(dygr_get_tile_id(die, 0), 5);
    EXPECT_EQ(dygr_get_tile_id(die, 0x80000000u), 5);
    EXPECT_EQ(dygr_get_tile_id(die, 1), -1);
    EXPECT_EQ(dygr_get_tile_id_of_implicit_leim(die, 0, 2), 9);
    EXPECT_EQ(dygr_get_tile_id_of_implicit_leim(die, 0, 1), 5);  // the line's own tile
    // Element 1 has neither an entry for the LEIM nor a tile of its own, so the fallback ends at
    // -1.
    EXPECT_EQ(dygr_get_tile_id_of_implicit_leim(die, 1, 0), -1);
    EXPECT_EQ(dygr_get_tile_id(nullptr, 0), -1);
}

TEST_F(DygrTest, PlacementParentsAndClockBufferLists)
{
    DYGR_DIE_INFO* die = install();
    // The place info is fetched before the load and used after it: the pointer stays valid and its
    // answers change once placement is loaded.
    const DYGR_PLACE_INFO* place = die->get_place_info();
    EXPECT_EQ(place->get_parent_global_id(5), -1);  // placement not loaded
    EXPECT_EQ(place->get_clock_buffer_global_ids(4), nullptr);
    ASSERT_TRUE(die->load_data(DYGR_DATA_PLACE, ""));
    // Block 5 was given parent 4. A block without a parent and a gid that is no block both read
    // -1, so the result alone does not tell them apart.
    EXPECT_EQ(place->get_parent_global_id(5 | 0x80000000u), 4);
    EXPECT_EQ(place->get_parent_global_id(4), -1);
    EXPECT_EQ(place->get_parent_global_id(1), -1);  // a routing element
    ASSERT_NE(place->get_clock_buffer_global_ids(4), nullptr);
    EXPECT_EQ(*place->get_clock_buffer_global_ids(4), (std::vector<unsigned>{3, 1}));
    EXPECT_EQ(place->get_clock_buffer_global_ids(5), nullptr);
}

// Each row spoils the standard die in one way and expects build() to refuse it. The setters accept
// bad values without complaint; the error shows up when build() is called.
TEST_F(DygrTest, BuilderRefusesDescriptionsThatWouldLeadQueriesOutOfBounds)
{
    struct ROW
    {
        const char* name;
        std::function<void(DYGR_TEST_DIE_BUILDER&)> spoil;
        // Part of the message that build() must give; it is searched for, so the text around it
        // may differ.
        const char* error;
    };
    const ROW rows[] = {
        {"fan-out to a missing element", [](auto& b) { b.set_fanouts(1, {9}); }, "fans out to missing element 9"},
        {"fan-outs of a missing element", [](auto& b) { b.set_fanouts(9, {1}); }, "no routing element 9"},
        {"timing with too few fan-outs", [](auto& b) { b.set_timing(0, 1, 1, 1, {}); }, "does not match its fan-outs"},
        {"timing with a negative SRAM bit",
         [](auto& b) { b.set_timing(1, 1, 1, 1, {{0, 0, 0, 0, -1, 0}, {0, 0, 0, 0, 0, 0}}); },
         "bad SRAM bit"},
        {"SRAM bit beyond the bits an element can have",
         [](auto& b) { b.set_timing(1, 1, 1, 1, {{0, 0, 0, 0, 0x7fffffff, 0}, {0, 0, 0, 0, 0, 0}}); },
         "bad SRAM bit"},
        {"driver index above 7",
         [](auto& b) { b.set_timing(1, 1, 1, 1, {{0, 8, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}); },
         "bad SRAM bit or driver index"},
        {"property outside the grid", [](auto& b) { b.set_property(0, 4, 0); }, "property outside the grid"},
        {"block outside the grid", [](auto& b) { b.add_block(LAB, 0, 3, 0); }, "block outside the grid"},
        {"parent of a missing block", [](auto& b) { b.set_block_parent(9, 4); }, "set_block_parent: no such block"},
        {"gid list of an element", [](auto& b) { b.set_clock_buffer_gids(1, {0}); },
         "set_clock_buffer_gids: no such block"},
        {"short region grid", [](auto& b) { b.set_back_bias_regions({0, 1}, 4); }, "back-bias region grid"},
        {"region stride below ny", [](auto& b) { b.set_back_bias_regions(std::vector<int>(8, 0), 2); },
         "back-bias region grid"},
        {"placed interface missing", [](auto& b) { b.place_block_interface(1, "NONE", 0, 0); }, "does not exist"},
        {"negative LEIM index",
         [](auto& b) {
             // Slot 5 is free in this group, so the negative LEIM index is the one thing wrong
             // with the node.
             DYGR_ROUTE_BLOCK_INTERFACE_NODE n;
             n.m_connections = {{LEIM, -1, 0, -1, 0, 0}};
             b.add_interface_node(1, "LEIM_SIDE", LEIM, 5, n);
         },
         "bad connection"},
        {"slot used twice",
         [](auto& b) { b.add_interface_node(0, "LAB_SIDE", LINE, 0, DYGR_ROUTE_BLOCK_INTERFACE_NODE()); },
         "node slot used twice"},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh builder per row keeps the damage done by one row out of the next.
        DYGR_TEST_DIE_BUILDER b;
        fill(b);
        row.spoil(b);
        std::string error;
        EXPECT_EQ(b.build(&error), nullptr);
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
    }
}

}  // namespace

// Children are found by parent and kind together. With no routing elements the blocks count from
// gid 0: io_a is 0, io_b 1, pad_b 2, pad_a1 3, buf_a 4 and pad_a0 5. Asking io_a for pads gives
// {3, 5}: buf_a is dropped for its kind and pad_b for its parent.
TEST_F(DygrTest, ChildBlocksOfAKind)
{
    const auto io = DEV_ELEMENT_ENUM(163);
    const auto pad = DEV_ELEMENT_ENUM(610);
    const auto buffer = DEV_ELEMENT_ENUM(607);
    DYGR_TEST_DIE_BUILDER b;
    b.set_grid(2, 2);
    const int io_a = b.add_block(io, 0, 0, 0);
    const int io_b = b.add_block(io, 1, 0, 0);
    const int pad_b = b.add_block(pad, 1, 0, 1);
    const int pad_a1 = b.add_block(pad, 0, 0, 1);
    const int buf_a = b.add_block(buffer, 0, 0, 2);
    const int pad_a0 = b.add_block(pad, 0, 0, 3);
    b.set_block_parent(pad_a1, io_a);
    b.set_block_parent(buf_a, io_a);
    b.set_block_parent(pad_a0, io_a);
    b.set_block_parent(pad_b, io_b);
    std::string error;
    DYGR_DIE_INFO* die = dygr_test_install_die(b.build(&error));
    ASSERT_NE(die, nullptr) << error;
    const DYGR_PLACE_INFO* place = die->get_place_info();
    EXPECT_TRUE(place->get_child_global_ids(io_a, pad).empty());  // placement not loaded
    ASSERT_TRUE(die->load_data(DYGR_DATA_PLACE, ""));

    EXPECT_EQ(place->get_child_global_ids(io_a, pad), (std::vector<int>{pad_a1, pad_a0}));
    EXPECT_EQ(place->get_child_global_ids(io_a | 0x80000000u, buffer), std::vector<int>{buf_a});
    EXPECT_EQ(place->get_child_global_ids(io_b, pad), std::vector<int>{pad_b});
    // A block without children and a gid that does not exist both give an empty list, not an
    // error.
    EXPECT_TRUE(place->get_child_global_ids(pad_b, pad).empty());
    EXPECT_TRUE(place->get_child_global_ids(99, pad).empty());
}

// The position counts blocks of the requested kind alone. The gids are 0, 1 and 2 with the cmu
// block in the middle, so position 1 of rx_pma skips it and gives gid 2. Positions outside the
// range and kinds with no block give -1.
TEST_F(DygrTest, KthBlockOfAKindInGidOrder)
{
    const auto rx_pma = DEV_ELEMENT_ENUM(701);
    const auto cmu = DEV_ELEMENT_ENUM(595);
    DYGR_TEST_DIE_BUILDER b;
    b.set_grid(4, 8);
    const int rx0 = b.add_block(rx_pma, 3, 1, 0);
    b.add_block(cmu, 3, 2, 0);
    const int rx1 = b.add_block(rx_pma, 3, 5, 0);
    std::string error;
    DYGR_DIE_INFO* die = dygr_test_install_die(b.build(&error));
    ASSERT_NE(die, nullptr) << error;
    const DYGR_PLACE_INFO* place = die->get_place_info();
    EXPECT_EQ(place->get_element_global_id(rx_pma, 0), -1);  // placement not loaded
    ASSERT_TRUE(die->load_data(DYGR_DATA_PLACE, ""));
    EXPECT_EQ(place->get_element_global_id(rx_pma, 0), rx0);
    EXPECT_EQ(place->get_element_global_id(rx_pma, 1), rx1);
    EXPECT_EQ(place->get_element_global_id(rx_pma, 2), -1);
    EXPECT_EQ(place->get_element_global_id(rx_pma, -1), -1);
    EXPECT_EQ(place->get_element_global_id(DEV_ELEMENT_ENUM(706), 0), -1);
}

// A routing element placed on keeps its own gid: the placement answers it where no block of
// its kind sits, after the blocks; an element not marked stays a routing element only.
TEST_F(DygrTest, PlaceableRoutingElementsAnswerUnderTheirOwnGid)
{
    const auto clkbuf = DEV_ELEMENT_ENUM(1063);
    const auto line = DEV_ELEMENT_ENUM(692);
    DYGR_TEST_DIE_BUILDER b;
    b.set_grid(4, 4);
    const unsigned buffer = b.add_element(clkbuf, 0, 0, 0, 0);
    b.add_element(clkbuf, 0, 1, 0, 0);  // a buffer not placed on
    const unsigned wire = b.add_element(line, 1, 0, 0, 0);
    b.set_fanouts(buffer, {wire});
    const int block = b.add_block(clkbuf, 2, 2, 0);
    b.set_element_placeable(buffer);
    b.set_element_placeable(buffer);  // once is enough
    std::string error;
    DYGR_DIE_INFO* die = dygr_test_install_die(b.build(&error));
    ASSERT_NE(die, nullptr) << error;
    const DYGR_PLACE_INFO* place = die->get_place_info();
    ASSERT_TRUE(die->load_data(DYGR_DATA_PLACE | DYGR_DATA_ROUTE, ""));
    EXPECT_EQ(place->get_global_id(clkbuf, 0, 0, 0), static_cast<int>(buffer));
    EXPECT_EQ(place->get_global_id(clkbuf, 2, 2, 0), block);
    EXPECT_EQ(place->get_global_id(clkbuf, 0, 1, 0), -1);
    EXPECT_EQ(place->get_global_id(line, 1, 0, 0), -1);
    // One block and one marked element. Marking the element twice above must not count it twice,
    // or this would be 3.
    EXPECT_EQ(place->get_num_element(clkbuf), 2);
    // Blocks come first whatever their gid: the block has gid 3 and takes position 0, the element
    // has gid 0 and takes position 1.
    EXPECT_EQ(place->get_element_global_id(clkbuf, 0), block);
    EXPECT_EQ(place->get_element_global_id(clkbuf, 1), static_cast<int>(buffer));
    EXPECT_EQ(place->get_element_global_id(clkbuf, 2), -1);
    // Being placeable does not turn the element into a sub-block, and its routing data, such as
    // the fan-out checked next, stays as it was.
    EXPECT_EQ(place->get_subblock_info(buffer), nullptr);
    EXPECT_EQ(die->get_route_info()->get_route_element(buffer)->get_num_fanouts(), 1);

    DYGR_TEST_DIE_BUILDER bad;
    // This builder has no elements at all. The bad gid is recorded here and reported by build().
    bad.set_element_placeable(3);
    EXPECT_EQ(bad.build(&error), nullptr);
    EXPECT_NE(error.find("set_element_placeable: no routing element 3"), std::string::npos) << error;
}

// Where several blocks and placed-on routing elements share a place, the first block answers;
// the element only where no block of its kind sits there.
TEST_F(DygrTest, TheFirstBlockAtAPlaceAnswersBeforeARoutingElement)
{
    const auto clkbuf = DEV_ELEMENT_ENUM(1063);
    DYGR_TEST_DIE_BUILDER b;
    b.set_grid(4, 4);
    const unsigned shadowed = b.add_element(clkbuf, 1, 1, 0, 0);
    const unsigned alone = b.add_element(clkbuf, 3, 3, 0, 0);
    // Gid 2, sharing (1, 1) at sub-location 0 with element 0 and with the block of gid 3 added
    // next. The lookup must give 2, neither the lowest gid at the place nor the last block added.
    const int first = b.add_block(clkbuf, 1, 1, 0);
    b.add_block(clkbuf, 1, 1, 0);
    b.set_element_placeable(shadowed);
    b.set_element_placeable(alone);
    std::string error;
    DYGR_DIE_INFO* die = dygr_test_install_die(b.build(&error));
    ASSERT_NE(die, nullptr) << error;
    ASSERT_TRUE(die->load_data(DYGR_DATA_PLACE | DYGR_DATA_ROUTE, ""));
    const DYGR_PLACE_INFO* place = die->get_place_info();
    EXPECT_EQ(place->get_global_id(clkbuf, 1, 1, 0), first);
    EXPECT_EQ(place->get_global_id(clkbuf, 3, 3, 0), static_cast<int>(alone));
    // Sub-location is part of the place, so an element at sub-location 0 does not answer for 1.
    EXPECT_EQ(place->get_global_id(clkbuf, 3, 3, 1), -1);
}
