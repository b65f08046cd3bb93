// The builder of a timing-model tree: a caller selects nodes by their path below the root
// (making what is missing) and adds values, float values, arcs and register values to the
// selected node, then takes the tree over (DMGR_UTILITY loads such trees as a device's timing
// models; see dmgr_timing_data.h of the device manager).
//
// Misuse (more than 11 qualifiers, a failed add) is a broken program and ends in the fatal
// internal error of the base library: check what comes from outside before it reaches the
// builder.
//
// Threads: a builder and its tree belong to one thread until the tree is handed over.
#pragma once

#include <initializer_list>

#include "dtm.h"

// Port-kind pairs of the builder's arcs.
enum DTM_ARC_KIND : int
{
    DTM_ARC_INPUT_OUTPUT = 0,
    DTM_ARC_INPUT_BURIED = 1,
    DTM_ARC_BURIED_OUTPUT = 2,
    DTM_ARC_BURIED_BURIED = 3,
};

// Builds a tree: at() selects (making what is missing) the node at a path below the root,
// and the data calls add to the selected node. Deletes the tree unless take() handed it out.
class PEWTHORN_EXPORT DTM_TREE_BUILDER
{
public:
    explicit DTM_TREE_BUILDER(int root_id = 0);
    ~DTM_TREE_BUILDER();
    DTM_TREE_BUILDER(const DTM_TREE_BUILDER&) = delete;
    DTM_TREE_BUILDER& operator=(const DTM_TREE_BUILDER&) = delete;

    // {} selects the root.
    DTM_TREE_BUILDER& at(std::initializer_list<int> path);
    // Values are added as add_node_delay adds them (leading qualifiers that name children of the
    // selected node walk down); at most 11 qualifiers.
    DTM_TREE_BUILDER& value(int kind, std::initializer_list<int> qualifiers, int value);
    DTM_TREE_BUILDER& float_value(int kind, std::initializer_list<int> qualifiers, double value);
    DTM_TREE_BUILDER& arc(DTM_ARC_KIND pair, int from, int to, int delay, int condition = 0, int e0 = 0,
                               int e1 = 0);
    DTM_TREE_BUILDER& reg(int buried_port, int kind, int value, int e0 = 0, int e1 = 0);

    DTM_NODE* root() const { return m_root; }
    DTM_NODE* selected() const { return m_selected; }
    // Hands the tree to the caller.
    DTM_NODE* take();

private:
    DTM_NODE* m_root;
    DTM_NODE* m_selected;
};
