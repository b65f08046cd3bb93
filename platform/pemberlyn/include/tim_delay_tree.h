// The fitter's timing tree of one net: a tree of records, the root standing for the net's
// driver, every other record for one routing element or destination that the route reaches.
// The fitter builds the tree and owns its records; the timing service fills in the four
// delays of every record (seconds, each the sum along the path from the root).
#pragma once

#include <cstdint>

#define PEMBERLYN_EXPORT __attribute__((visibility("default")))

enum DEV_ELEMENT_ENUM : int;
enum DB_INPUT_PORT_TYPE : int;
enum DB_OUTPUT_PORT_TYPE : int;

struct s_tim_delay_tree_node
{
    std::uint32_t gid;               // routing-graph global id of the element
    DEV_ELEMENT_ENUM elem_type;      // DEV_ELEMENT_MAX (2717) when not set
    DB_OUTPUT_PORT_TYPE oterm_type;  // 15141: none
    DB_INPUT_PORT_TYPE iterm_type;   // 14177: none
    std::uint16_t iterm_literal_idx;
    std::uint32_t num_children;
    s_tim_delay_tree_node** children;
    float max_rise_delay;
    float max_fall_delay;
    float min_rise_delay;
    float min_fall_delay;
};

// A record with nothing set: element DEV_ELEMENT_MAX, no ports, no children, delays 0.
PEMBERLYN_EXPORT s_tim_delay_tree_node tim_make_delay_tree_node(std::uint32_t gid);
