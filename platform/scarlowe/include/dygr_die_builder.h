// The die of a device as a caller describes it: the die description (routing elements, their
// fan-outs and timing, block interfaces, the placement grid and its blocks) built and checked by
// DYGR_DIE_BUILDER, and the installation that makes it the die of the device's die information
// (DEV_DIE_INFO::get_dygr_die_info), so that DYGR_DIE_INFO reads it.
//
// Threads: a builder belongs to one thread; a description is constant once built.  Installing
// replaces the die of the process and belongs to one thread while no query of the old die runs.
#pragma once

#include "dygr.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A whole die as data.  Filled through DYGR_DIE_BUILDER.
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
    std::vector<unsigned> placeable_elements;                // routing elements placed on, by gid
    std::map<std::pair<unsigned, int>, int> leim_tiles;  // (line gid, LEIM)
};

// Builds a die description.  Every call records; build() checks the whole description and
// either gives it or names the first fault (an element outside the coordinate range, a fan-out
// to an element that does not exist, timing that does not match the fan-outs or is not
// finite, a bad SRAM bit or driver index, a grid of more than 10,000,000 blocks, a block or
// interface outside the grid, ...).  Nothing a caller passes ends in an internal error.
//
// Elements come one by one (add_element, with their own fan-outs and timing) or, for large
// regular dies, by shape: a shape is an element kind, sub-location and index with fan-outs as
// gid offsets and one timing shared by every element of the shape, and an element of a shape
// costs a few bytes.  Both kinds of element may be mixed; gids are given in the order of the
// calls.
class SCARLOWE_EXPORT DYGR_DIE_BUILDER
{
public:
    DYGR_DIE_BUILDER();
    ~DYGR_DIE_BUILDER();
    DYGR_DIE_BUILDER(const DYGR_DIE_BUILDER&) = delete;
    DYGR_DIE_BUILDER& operator=(const DYGR_DIE_BUILDER&) = delete;

    // A location (set 1); returns its index.
    int add_location(int x, int y, int sub_location);
    // A location with the components as given (a die whose sub-locations are in another
    // component); returns its index.
    int add_location(const DEV_LOCATION& location);
    // A routing element (set 2); returns its gid.
    unsigned add_element(DEV_ELEMENT_ENUM element, int x, int y, int sub_location, int index);
    // A shape (see above); returns its number.  Offsets are from the gid of each element of the
    // shape; build() checks that each lands on an element.
    int add_shape(DEV_ELEMENT_ENUM element, int sub_location, int index, const std::vector<int>& normal_offsets,
                  const std::vector<int>& redundant_offsets = {});
    // The timing of every element of the shape: one fan-out record per fan-out offset.
    void set_shape_timing(int shape, double r_per_um, double c_per_um, int length,
                          const std::vector<DYGR_ROUTE_TIMING_FANOUT>& fanouts);
    // An element of a shape; returns its gid.  Its fan-outs and timing are the shape's
    // (set_fanouts and set_timing do not apply to it).
    unsigned add_shaped_element(int shape, int x, int y);
    // Room for this many elements.
    void reserve_elements(std::size_t count);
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
    // A routing element that is also a site of the placement grid under its own gid (a clock
    // buffer that a fitter places and whose fan-outs it follows): DYGR_PLACE_INFO's
    // get_global_id, get_num_element and get_element_global_id answer it for its kind and
    // location, after the blocks.  It has no block information (get_subblock_info is null).
    void set_element_placeable(unsigned gid);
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
// until the next install (or the test interface's reset).  Null installs nothing and removes
// the die installed before.
SCARLOWE_EXPORT DYGR_DIE_INFO* dygr_install_die(std::shared_ptr<const DYGR_DIE_DESCRIPTION> description);
// The digest of the installed die's content (every set of its description: locations, routing,
// RC timing, placement), taken once at its install; zero while none is installed.  The same
// description gives the same digest in every process.
SCARLOWE_EXPORT void dygr_get_die_digest(std::uint64_t (&digest)[2]);
