// The routing and placement graph of a device's die.
//
// DYGR_DIE_INFO is the die's view; its data comes in sets that are loaded on demand from the
// die description installed for the device: 1 locations, 2 routing (elements, fan-outs, block
// interfaces), 4 placement (grid, properties, blocks, back-bias regions, tiles), 8 routing
// timing (wire R and C, driver and load data, SRAM bits).  A query on a set that is not
// loaded answers as an empty die does.
//
// Global ids (gids): routing elements are numbered 0..n-1, the blocks of the placement grid
// follow them.  The top bit of a gid is a flag of the caller and is ignored by every lookup.
// Lookups of a gid or an index that the die does not have answer null, -1 or false; the die
// description was checked when it was built, so every element, fan-out and timing node it
// holds refers to something that exists, and the numbers of a block-interface connection are
// not negative (the LEIM it names is looked up with DYGR_ROUTE_BLOCK_INTERFACE::get_node,
// which answers null for one that is not there).
//
// The die of the device's die information (DEV_DIE_INFO::get_dygr_die_info of tamselt) is the
// one installed through dygr_test_install_die.  A location (set 1) carries x in component 13
// (DEV_LOCATION_X), y in 14 (DEV_LOCATION_Y) and the sub-location in 1 (DEV_LOCATION_INDEX).
//
// Threads: after loading, every query only reads and may be called from several threads;
// loading and unloading belong to one thread while no query runs.
#pragma once

#include "dev_die_info.h"
#include "dstr_translator_enums_auto.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#define SCARLOWE_EXPORT __attribute__((visibility("default")))

struct DYGR_DIE_DESCRIPTION;
class DYGR_DIE_INFO;

constexpr unsigned DYGR_GID_MASK = 0x7fffffffu;

// Data sets of a die.
enum DYGR_DATA_SET : int
{
    DYGR_DATA_LOCATIONS = 1,
    DYGR_DATA_ROUTE = 2,
    DYGR_DATA_PLACE = 4,
    DYGR_DATA_ROUTE_TIMING = 8
};

// What routing elements of one shape share: kind, sub-location, index within the block and
// the fan-outs as gid offsets from the element's gid base, normal fan-outs first, then the
// purely redundant ones.
class SCARLOWE_EXPORT DYGR_ROUTE_ELEMENT_DESC
{
public:
    DEV_ELEMENT_ENUM get_element_type() const { return m_element_type; }
    int get_sub_location() const { return m_sub_location; }
    int get_element_index() const { return m_element_index; }
    int get_fanout_size() const { return m_fanout_size; }
    int get_num_fanouts() const { return static_cast<int>(m_fanout_offsets.size()); }
    const std::vector<int>& get_fanout_offsets() const { return m_fanout_offsets; }

    DEV_ELEMENT_ENUM m_element_type = DEV_ELEMENT_ENUM(0);
    int m_sub_location = 0;
    int m_element_index = 0;
    int m_fanout_size = 0;
    std::vector<int> m_fanout_offsets;
};

class SCARLOWE_EXPORT DYGR_ROUTE_ELEMENT
{
public:
    short get_x() const { return m_x; }
    short get_y() const { return m_y; }
    unsigned get_gid_base() const { return m_gid_base; }
    const DYGR_ROUTE_ELEMENT_DESC* get_desc() const { return m_desc; }

    DEV_ELEMENT_ENUM get_element_type() const { return m_desc->get_element_type(); }
    int get_sub_location() const { return m_desc->get_sub_location(); }
    int get_element_index() const { return m_desc->get_element_index(); }
    // Normal fan-outs.
    int get_fanout_size() const { return m_desc->get_fanout_size(); }
    // Normal followed by purely redundant fan-outs.
    int get_num_fanouts() const { return m_desc->get_num_fanouts(); }
    bool is_fanout_redundant(int i) const { return i >= get_fanout_size(); }
    // Gid of fan-out i (0 <= i < get_num_fanouts()); all ones for an index out of range.
    unsigned get_fanout_gid(int i) const;
    // Index of `gid` among the normal fan-outs (redundant false) or among the redundant ones
    // (counted from 0 after the normal ones, redundant true); -1 when it is not there.
    int find_fanout_index(unsigned gid, bool redundant = false) const;

    short m_x = 0;
    short m_y = 0;
    unsigned m_gid_base = 0;
    const DYGR_ROUTE_ELEMENT_DESC* m_desc = nullptr;
};

// One connection of a block-interface node to an LEIM.
struct DYGR_BLOCK_CONNECTION
{
    DEV_ELEMENT_ENUM m_node_group = DEV_ELEMENT_ENUM(0);  // node group of the LEIM
    int m_leim_index = 0;       // the LEIM's index in that group
    int m_driver_index = 0;     // the switch at the LEIM
    int m_load_position = -1;   // along the line; -1 when not given
    int m_sram_bit_1 = 0;       // 0 when absent
    int m_sram_bit_2 = 0;
};

class SCARLOWE_EXPORT DYGR_ROUTE_BLOCK_INTERFACE_NODE
{
public:
    const char* get_name() const { return m_name.c_str(); }
    short get_sub_location() const { return m_sub_location; }
    int get_x_offset() const { return m_x_offset; }
    int get_num_connections() const { return static_cast<int>(m_connections.size()); }
    // Connection i; null for an index out of range.
    const DYGR_BLOCK_CONNECTION* get_connection(int i) const;

    std::string m_name;
    short m_sub_location = 0;
    int m_x_offset = 0;
    std::vector<DYGR_BLOCK_CONNECTION> m_connections;
    // Driver switch types of the node as an LEIM (its block-interface timing).
    std::vector<int> m_driver_types;
};

// A block interface: kind 0 the LAB-line side, kind 1 the LEIM side.  Its nodes are grouped
// by element kind; a group may have empty (null) slots.
class SCARLOWE_EXPORT DYGR_ROUTE_BLOCK_INTERFACE
{
public:
    const std::string& get_name() const { return m_name; }
    int get_kind() const { return m_kind; }
    // The node group of an element kind, or null when the interface has none.
    const std::vector<const DYGR_ROUTE_BLOCK_INTERFACE_NODE*>* get_node_group(DEV_ELEMENT_ENUM element) const;
    // Node `index` of a group; null for a missing group, an index out of range or an empty slot.
    const DYGR_ROUTE_BLOCK_INTERFACE_NODE* get_node(DEV_ELEMENT_ENUM element, int index) const;
    // Nodes over all groups, empty slots not counted.
    int get_total_num_nodes() const;

    std::string m_name;
    int m_kind = 0;
    std::vector<std::pair<DEV_ELEMENT_ENUM, std::vector<const DYGR_ROUTE_BLOCK_INTERFACE_NODE*>>> m_groups;
    std::vector<std::unique_ptr<DYGR_ROUTE_BLOCK_INTERFACE_NODE>> m_nodes;
};

class SCARLOWE_EXPORT DYGR_ROUTE_INFO
{
public:
    explicit DYGR_ROUTE_INFO(const DYGR_DIE_INFO* die) : m_die(die) {}

    // The routing element of a gid (top bit ignored); null when there is none.
    const DYGR_ROUTE_ELEMENT* get_route_element(unsigned gid) const;
    const std::vector<DYGR_ROUTE_ELEMENT>& get_route_elements() const;
    int get_num_route_elements() const { return static_cast<int>(get_route_elements().size()); }
    // Location of the element that drives a gid's line.  With use_own, an element without a
    // recorded driver location answers its own; otherwise, and for an unknown gid, (-1, -1).
    std::pair<int, int> get_driver_location(unsigned gid, bool use_own) const;
    // The block interface of a kind and name; null when there is none.
    const DYGR_ROUTE_BLOCK_INTERFACE* get_block_interface(int kind, const std::string& name) const;
    // The gid of the routing element of a kind at (x, y, sub-location) with an index; -1 when
    // there is none.
    int get_global_id(DEV_ELEMENT_ENUM element, int x, int y, int sub_location, int index) const;
    // The block-level identifiers of a routing element kind and index: the block's element
    // kind, block name and port name.  False when the die has none.
    bool get_blc_identifiers(DEV_ELEMENT_ENUM element, int index, DEV_ELEMENT_ENUM* block_element,
                             std::string* block_name, std::string* port_name) const;

private:
    const DYGR_DIE_INFO* m_die;
};

// Per-fan-out timing data of a routing element.
struct DYGR_ROUTE_TIMING_FANOUT
{
    int m_driver_position = 0;
    int m_load_idriver = 0;
    int m_driver_type = 0;
    int m_load_position = 0;
    int m_sram_bit_1 = 0;
    int m_sram_bit_2 = 0;
};

// The timing node of a routing element, by value.  A node that the die does not have reads
// R and C -1, length 0 and no fan-outs.
class SCARLOWE_EXPORT DYGR_ROUTE_TIMING_NODE
{
public:
    double get_resistance_per_micron() const { return m_r_per_um; }
    double get_capacitance_per_micron() const { return m_c_per_um; }
    int get_length() const { return m_length; }
    int get_num_fanouts() const { return static_cast<int>(m_fanouts.size()); }
    // Per fan-out i; 0 for an index out of range.
    int get_driver_pos(int i) const;
    int get_load_idriver(int i) const;
    int get_driver_type(int i) const;
    // Position and the two SRAM bit numbers of fan-out i; false (all 0) out of range.
    bool get_load(int i, int* position, int* sram_bit_1, int* sram_bit_2) const;

    double m_r_per_um = -1.0;
    double m_c_per_um = -1.0;
    int m_length = 0;
    std::vector<DYGR_ROUTE_TIMING_FANOUT> m_fanouts;
};

// Timing of a block-interface node as an LEIM: its driver switches.
class SCARLOWE_EXPORT DYGR_BLOCK_INTERFACE_TIMING_NODE
{
public:
    int get_num_drivers() const { return static_cast<int>(m_driver_types.size()); }
    // Driver switch type i; 0 out of range.
    int get_driver_type(int i) const;

    std::vector<int> m_driver_types;
};

class SCARLOWE_EXPORT DYGR_ROUTE_TIMING_INFO
{
public:
    explicit DYGR_ROUTE_TIMING_INFO(const DYGR_DIE_INFO* die) : m_die(die) {}

    bool has_timing_node(unsigned gid) const;
    DYGR_ROUTE_TIMING_NODE get_timing_node(unsigned gid) const;
    // The regular SRAM bit index of bit number `bit` (1-based) of a gid's element, below
    // get_num_srams(); -1 when the element has no such bit.
    int get_sram_index(unsigned gid, int bit) const;
    int get_num_srams() const;
    DYGR_BLOCK_INTERFACE_TIMING_NODE get_block_interface_timing_node(const DYGR_ROUTE_BLOCK_INTERFACE_NODE* node) const;

private:
    const DYGR_DIE_INFO* m_die;
};

class SCARLOWE_EXPORT DYGR_BLK_INTERFACES_INFO
{
public:
    explicit DYGR_BLK_INTERFACES_INFO(const DYGR_DIE_INFO* die) : m_die(die) {}
    // Name of the interface of a kind at block location (x, y); empty when there is none.
    std::string get_interface_name(int kind, int x, int y) const;

private:
    const DYGR_DIE_INFO* m_die;
};

// The back-bias region grid: entry x * stride + y is the region of block (x, y), -1 none.
struct DYGR_BACK_BIAS_REGION_INFO
{
    std::vector<int> m_regions;
    int m_stride = 0;
};

// A block of the placement grid, one sub-block of its place: kind, place and design name.
struct DYGR_SUBBLOCK_INFO
{
    DEV_ELEMENT_ENUM get_element_type() const { return element; }
    int get_x() const { return x; }
    int get_y() const { return y; }
    int get_sub_location() const { return sub; }
    // The design name; "" when the block has none.
    const char* get_name() const { return name.c_str(); }

    DEV_ELEMENT_ENUM element;
    int x, y, sub;
    std::string name;
};

class SCARLOWE_EXPORT DYGR_PLACE_INFO
{
public:
    explicit DYGR_PLACE_INFO(DYGR_DIE_INFO* die) : m_die(die) {}

    bool load_data();
    int get_nx() const;
    int get_ny() const;
    // Property 0 "bottom half skippable", 1 "top half skippable" of column x at row y.
    bool test_property(int property, int x, int y) const;
    // Gid of the block of a kind at (x, y, sub-location); -1 when there is none.
    int get_global_id(DEV_ELEMENT_ENUM element, int x, int y, int sub_location) const;
    // First and last gid of the blocks of a kind at (x, y); (-1, -1) when there is none.
    std::pair<int, int> get_blocks_at_coordinate(DEV_ELEMENT_ENUM element, int x, int y) const;
    int get_num_element(DEV_ELEMENT_ENUM element) const;
    // The gid of the k-th block of a kind (0-based, in gid order); -1 when there are not k + 1.
    int get_element_global_id(DEV_ELEMENT_ENUM element, int k) const;
    // The block of a gid (top bit ignored); null for a gid that is no block.
    const DYGR_SUBBLOCK_INFO* get_subblock_info(unsigned gid) const;
    // The gid of the block's parent in the placement hierarchy; -1 when it has none.
    int get_parent_global_id(unsigned gid) const;
    // The gids of the blocks of a kind whose parent is the block `gid`, ascending; empty for
    // a gid that is no block or has no such children.
    std::vector<int> get_child_global_ids(unsigned gid, DEV_ELEMENT_ENUM element) const;
    // The gids the die lists for a clock-buffer block, in order; null when it lists none.
    const std::vector<unsigned>* get_clock_buffer_global_ids(unsigned gid) const;
    const DYGR_BACK_BIAS_REGION_INFO& get_back_bias_region_info() const;
    // The block interfaces; null when the die has none (or placement is not loaded).
    const DYGR_BLK_INTERFACES_INFO* get_blk_interfaces_info() const;

private:
    DYGR_DIE_INFO* m_die;
};

class SCARLOWE_EXPORT DYGR_DIE_INFO
{
public:
    explicit DYGR_DIE_INFO(std::shared_ptr<const DYGR_DIE_DESCRIPTION> description);
    ~DYGR_DIE_INFO();
    DYGR_DIE_INFO(const DYGR_DIE_INFO&) = delete;
    DYGR_DIE_INFO& operator=(const DYGR_DIE_INFO&) = delete;

    // Whether every set named in `kind` (an OR of DYGR_DATA_SET values) is loaded.
    bool is_data_loaded(int kind) const;
    // Loads the sets named in `kind` from the installed die description (the path is not
    // used: the description is already at hand).  False for a kind naming no set or an
    // unknown one.
    bool load_data(int kind, const char* path);
    void unload_data(int kind);

    DYGR_ROUTE_INFO* get_route_info() { return &m_route_info; }
    DYGR_ROUTE_TIMING_INFO* get_route_timing_info() { return &m_route_timing_info; }
    DYGR_PLACE_INFO* get_place_info() { return &m_place_info; }
    const DYGR_ROUTE_INFO* get_route_info() const { return &m_route_info; }
    const DYGR_ROUTE_TIMING_INFO* get_route_timing_info() const { return &m_route_timing_info; }
    const DYGR_PLACE_INFO* get_place_info() const { return &m_place_info; }

    // Whether a gid (top bit ignored) is a routing element / any element of the die.
    bool is_route_element(unsigned gid) const;
    bool is_global_id_enabled(unsigned gid) const;
    // Number of gids: routing elements, then blocks.
    unsigned get_num_global_ids() const;
    // Location `index` (set 1, or set 4, which brings the locations along); false, location
    // untouched, when there is none.
    bool get_location(int index, DEV_LOCATION& location) const;
    // Location (x, y, sub-location) of a gid; false when unknown.
    bool get_gid_location(unsigned gid, int* x, int* y, int* sub_location) const;
    // Name of a gid of a name kind (1: the block's design name); null when there is none.
    const char* get_name(unsigned gid, int kind) const;

    // For the stand-in's own use.
    const DYGR_DIE_DESCRIPTION& description() const { return *m_description; }

private:
    friend class DYGR_PLACE_INFO;
    // Look-ups of the placement grid by place and by parent, built once from the description.
    struct PLACE_INDEX;
    std::shared_ptr<const DYGR_DIE_DESCRIPTION> m_description;
    std::unique_ptr<const PLACE_INDEX> m_place_index;
    int m_loaded = 0;
    DYGR_ROUTE_INFO m_route_info;
    DYGR_ROUTE_TIMING_INFO m_route_timing_info;
    DYGR_PLACE_INFO m_place_info;
    DYGR_BLK_INTERFACES_INFO m_blk_interfaces_info;
};

// Tile of a gid or location index of the die; -1 when it has none.
SCARLOWE_EXPORT int dygr_get_tile_id(const DYGR_DIE_INFO* die, unsigned gid);
// Tile of the implicit LEIM `leim` of a line gid; the line's own tile when the LEIM has none
// recorded; -1 when neither has one.
SCARLOWE_EXPORT int dygr_get_tile_id_of_implicit_leim(const DYGR_DIE_INFO* die, unsigned gid, int leim);
