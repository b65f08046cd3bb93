/*
 * Value-initialises a record, which zeroes its delays and iterm_literal_idx, then writes the
 * non-zero markers for unset fields.
 */
#include "tim_delay_tree.h"

s_tim_delay_tree_node tim_make_delay_tree_node(std::uint32_t gid)
{
    s_tim_delay_tree_node node{};
    node.gid = gid;
    node.elem_type = static_cast<DEV_ELEMENT_ENUM>(2717);
    node.oterm_type = static_cast<DB_OUTPUT_PORT_TYPE>(15141);
    node.iterm_type = static_cast<DB_INPUT_PORT_TYPE>(14177);
    node.num_children = 0;
    node.children = nullptr;
    return node;
}
