// Test interface of the routing and placement graph: a builder for a die description, checked
// when built, and the die installed for the device.  Not for library code.
#pragma once

#include "dygr.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// A whole die as data.  Filled through DYGR_TEST_DIE_BUILDER.
struct DYGR_DIE_DESCRIPTION
{
    // Set 1.
    std::vector<DEV_LOCATION> locations;
    // Set 2.
    std::vector<std::unique_ptr<DYGR_ROUTE_ELEMENT_DESC>> descs;
    std::vector<DYGR_ROUTE_ELEMENT> elements;
    std::vector<std::pair<int, int>> driver_locations;  // per element; (-1, -1) none
    std::vector<std::unique_ptr<DYGR_ROUTE_BLOCK_INTERFACE>> interfaces;
    struct BLC
    {
        DEV_ELEMENT_ENUM block_element;
        std::string block_name;
        std::string port_name;
    };
    std::map<std::pair<int, int>, BLC> blc;  // by (element kind, index)
    // Set 8.
    std::vector<int> timing_of;  // per element: index into timing_nodes, -1 none
    std::vector<DYGR_ROUTE_TIMING_NODE> timing_nodes;
    std::vector<int> sram_base;  // per timing node
    std::vector<int> sram_count;
    int num_srams = 0;
    // Set 4.
    int nx = 0;
    int ny = 0;
    std::vector<unsigned char> properties;  // bit p of entry x * ny + y
    using BLOCK = DYGR_SUBBLOCK_INFO;
    std::vector<BLOCK> blocks;  // gid = number of elements + index
    DYGR_BACK_BIAS_REGION_INFO back_bias;
    bool has_blk_interfaces = false;
    std::map<std::pair<int, std::pair<int, int>>, std::string> interface_names;  // (kind, (x, y))
    std::map<unsigned, int> tiles;                    // gid or location index
    std::map<int, int> block_parents;                 // block index -> parent block index
    std::map<int, std::vector<unsigned>> clock_buffer_gids;  // block index -> listed gids
    std::map<std::pair<unsigned, int>, int> leim_tiles;  // (line gid, LEIM)
};

// Builds a die description.  Every call records; build() checks the whole description and
// either gives it or names the first fault.
class SCARLOWE_EXPORT DYGR_TEST_DIE_BUILDER
{
public:
    DYGR_TEST_DIE_BUILDER();
    ~DYGR_TEST_DIE_BUILDER();

    // A location (set 1); returns its index.
    int add_location(int x, int y, int sub_location);
    // A location with the components as given (a die whose sub-locations are in another
    // component); returns its index.
    int add_location(const DEV_LOCATION& location);
    // A routing element (set 2); returns its gid.
    unsigned add_element(DEV_ELEMENT_ENUM element, int x, int y, int sub_location, int index);
    // Fan-outs of an element: normal, then purely redundant ones.
    void set_fanouts(unsigned gid, const std::vector<unsigned>& normal, const std::vector<unsigned>& redundant = {});
    void set_driver_location(unsigned gid, int x, int y);
    void set_blc_identifiers(DEV_ELEMENT_ENUM element, int index, DEV_ELEMENT_ENUM block_element,
                             const std::string& block_name, const std::string& port_name);
    // Timing of an element (set 8): one fan-out record per fan-out (normal and redundant); SRAM
    // bit numbers 0 (none) .. 1024, load driver indexes 0 .. 7.
    void set_timing(unsigned gid, double r_per_um, double c_per_um, int length,
                    const std::vector<DYGR_ROUTE_TIMING_FANOUT>& fanouts);
    // Placement (set 4).
    void set_grid(int nx, int ny);
    void set_property(int property, int x, int y);
    // A block of the grid; returns its gid (after every routing element: build renumbers).
    int add_block(DEV_ELEMENT_ENUM element, int x, int y, int sub_location, const std::string& name = "");
    // The parent block of a block in the placement hierarchy, and the gids the die lists for a
    // clock-buffer block; both take gids that add_block gave after the last add_element.
    void set_block_parent(int block_gid, int parent_block_gid);
    void set_clock_buffer_gids(int block_gid, const std::vector<unsigned>& gids);
    void set_back_bias_regions(const std::vector<int>& regions, int stride);
    // A block interface (set 2) and where it sits (set 4); node groups are added in order.
    void add_block_interface(int kind, const std::string& name);
    void place_block_interface(int kind, const std::string& name, int x, int y);
    // A node in slot `slot` of a group (slots in between stay empty).
    void add_interface_node(int kind, const std::string& name, DEV_ELEMENT_ENUM group, int slot,
                            const DYGR_ROUTE_BLOCK_INTERFACE_NODE& node);
    void set_tile(unsigned gid_or_location, int tile);
    void set_leim_tile(unsigned gid, int leim, int tile);

    // The checked description, or null with `error` naming the first fault.
    std::shared_ptr<const DYGR_DIE_DESCRIPTION> build(std::string* error) const;

    struct STATE;

private:
    std::unique_ptr<STATE> m_state;
};

// Installs a die for the device and gives its view (nothing loaded yet); the stand-in owns it
// until the next install or dygr_test_reset.  Null installs nothing.
SCARLOWE_EXPORT DYGR_DIE_INFO* dygr_test_install_die(std::shared_ptr<const DYGR_DIE_DESCRIPTION> description);
// The die installed for the device, or null.
SCARLOWE_EXPORT DYGR_DIE_INFO* dygr_test_get_installed_die();
// How often each set was loaded into the installed die since it was installed.
SCARLOWE_EXPORT int dygr_test_get_load_count(int data_set);
SCARLOWE_EXPORT void dygr_test_reset();
