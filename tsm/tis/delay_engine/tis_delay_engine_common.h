// What the sources of the delay engine's front share: the adder of the pad-to-core delay
// chains, the walk over the nodes of a tree that the simulation writes, and the records of the
// threaded passes.
#pragma once

#include <set>
#include <vector>

#include "tis_delay_map.h"
#include "tis_re_delay_tree.h"

// Adder 0 of the routing-element map is the element's own delay; adder 2 the pad-to-core chain.
inline constexpr unsigned TIS_PAD_TO_CORE_ADDER = 2;

// Calls `visit` for every node of the tree below `root` that the simulation writes: each
// child, descending unless the child is a destination.  Iterative: long routing needs no deep
// call stack.
template <class VISIT>
void tis_for_each_annotated_node(TIS_RE_DELAY_TREE_NODE* root, VISIT visit)
{
    std::vector<TIS_RE_DELAY_TREE_NODE*> stack{root};
    while (!stack.empty())
    {
        TIS_RE_DELAY_TREE_NODE* node = stack.back();
        stack.pop_back();
        for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr;
             child = child->get_next_sibling())
        {
            visit(child);
            if (!child->is_dest())
                stack.push_back(child);
        }
    }
}

// The store key of a node, as the simulation writes it.
inline bool tis_get_node_delay(const TIS_DELAY_MAP& map, const TIS_RE_DELAY_TREE_NODE* node, unsigned adder,
                               TIS_DELAY_WRAPPER& delays)
{
    return map.get_delay_by_gid(node->get_gid(), node->get_iterm_type(), node->get_physical_port(),
                                node->get_iterm_literal_idx(), adder, delays);
}
inline bool tis_set_node_delay(TIS_DELAY_MAP& map, const TIS_RE_DELAY_TREE_NODE* node, unsigned adder,
                               const TIS_DELAY_WRAPPER& delays)
{
    return map.insert_delay_by_gid(node->get_gid(), node->get_iterm_type(), node->get_physical_port(),
                                   node->get_iterm_literal_idx(), adder, delays);
}
