/*
 * Builds a five-element die with a known bit layout and makes it the die of the current device.
 * The device and its element descriptions come first, then the routing elements with their
 * fan-outs and timing entries, then the block interfaces with their lines and LEIMs. The finished
 * description is installed and its data loaded; a description that cannot be built ends in an
 * exception.
 */
#include "tis_test_die.h"

#include <stdexcept>
#include <string>

#include "dev_test.h"
#include "dmgr_test.h"
#include "dygr_test.h"

namespace
{
constexpr DEV_ELEMENT_ENUM LINE = DEV_ELEMENT_LAB_LINE;
constexpr DEV_ELEMENT_ENUM LOCAL = DEV_ELEMENT_LOCAL;
constexpr DEV_ELEMENT_ENUM LEIM = DEV_ELEMENT_LEIM;
constexpr DEV_ELEMENT_ENUM PLAIN = DEV_ELEMENT_HHL;  // bool datum 1 set: its bits count
constexpr DEV_ELEMENT_ENUM OTHER = DEV_ELEMENT_HHR;  // no description: its bits never count

}  // namespace

void tis_test_build_die(const TIS_TEST_DIE_OPTIONS& options)
{
    DEV_TEST_DEVICE_BUILDER device;
    device.create_basic_info(static_cast<DEV_FAMILY_ENUM>(12), static_cast<DEV_DEVICE_ENUM>(1), 0);
    device.create_die_info();
    device.set_element_desc_bool(PLAIN, static_cast<DEV_ELEMENT_DESC_BOOL_DATA_ENUM>(1), true);
    device.set_element_desc_bool(LINE, static_cast<DEV_ELEMENT_DESC_BOOL_DATA_ENUM>(1), true);
    dmgr_test_set_current_device(device.build());

    DYGR_TEST_DIE_BUILDER b;
    // The gids and bit numbers in the header's table follow the order of these calls, so an
    // element added in between shifts both.
    const unsigned e0 = b.add_element(OTHER, 0, 1, 0, 0);
    const unsigned e1 = b.add_element(LINE, 0, 0, 0, 0);
    const unsigned e2 = b.add_element(LOCAL, 0, 2, 0, 0);
    const unsigned e3 = b.add_element(PLAIN, 0, 0, 1, 0);
    const unsigned e4 = b.add_element(PLAIN, 0, 0, 2, 0);
    // The fan-outs contain loops, such as 0 to 1 to 0 and 0 to 3 to 4 to 0, so a walk along them
    // needs its own stop.
    b.set_fanouts(e0, {e1, e3});
    b.set_fanouts(e1, {e3, e0});
    b.set_fanouts(e2, {e3}, {e4});
    b.set_fanouts(e3, {e4});
    b.set_fanouts(e4, {e0});
    b.set_timing(e0, 1, 1, 1, {{0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 1, 0}});
    b.set_timing(e1, 1, 1, 1, {{0, 0, 0, 0, 1, 2}, {0, 0, 0, 0, 1, 0}});
    // Timing entries pair with fan-outs by position, the redundant one last. The highest bit
    // number here is 3, so element 2 takes three bits, 3 to 5.
    b.set_timing(e2, 1, 1, 1, {{0, 0, 0, 0, 3, 0}, {0, 0, 0, 0, 0, 0}});
    b.set_timing(e3, 1, 1, 1, {{0, 0, 0, 0, 2, 0}});
    b.set_timing(e4, 1, 1, 1, {{0, 0, 0, 0, 0, 2}});
    b.set_grid(1, 3);
    for (const char* name : {"LAB_A", "LAB_B"})
        b.add_block_interface(0, name);
    for (const char* name : {"LEIM_A", "LEIM_B"})
        b.add_block_interface(1, name);
    b.place_block_interface(0, "LAB_A", 0, 0);
    b.place_block_interface(1, "LEIM_A", 0, 0);
    b.place_block_interface(0, "LAB_B", 0, 2);
    b.place_block_interface(1, "LEIM_B", 0, 2);
    DYGR_ROUTE_BLOCK_INTERFACE_NODE node;
    node.m_connections = {{LEIM, 5, 0, -1, 1, 0}, {LEIM, 2, 0, -1, 3, 1}, {LEIM, 7, 0, -1, 2, 0}};
    b.add_interface_node(0, "LAB_A", LINE, options.gap_in_lab_lines ? 1 : 0, node);
    node.m_sub_location = 3;
    node.m_connections = {{LEIM, 2, 0, -1, 2, 0}};
    b.add_interface_node(0, "LAB_A", LOCAL, 0, node);
    // The node object is used again, so without this reset LAB_B's line would keep sub-location 3.
    node.m_sub_location = 0;
    node.m_connections = {{LEIM, 1, 0, -1, 1, 2}};
    b.add_interface_node(0, "LAB_B", LOCAL, 0, node);
    DYGR_ROUTE_BLOCK_INTERFACE_NODE leim;
    // The connections above name these nodes by index: LAB_A's lines go up to 7 of 0 to 9, LAB_B's
    // uses 1 of 0 to 3.
    for (int k = 0; k < 10; ++k)
        b.add_interface_node(1, "LEIM_A", LEIM, k, leim);
    for (int k = 0; k < 4; ++k)
        b.add_interface_node(1, "LEIM_B", LEIM, k, leim);
    std::string error;
    auto description = b.build(&error);
    if (!description)
        throw std::runtime_error("test die: " + error);
    DYGR_DIE_INFO* die = dygr_test_install_die(description);
    die->load_data(DYGR_DATA_LOCATIONS | DYGR_DATA_ROUTE | DYGR_DATA_ROUTE_TIMING, "");
}

