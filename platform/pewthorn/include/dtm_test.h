// Test interface of the timing model: a tree builder, injected failures and a count of the
// nodes alive. Not for library code.
#pragma once

#include <initializer_list>

#include "dtm.h"

// Operations that a test can make fail.
enum DTM_TEST_FAILURE : int
{
    DTM_TEST_FAIL_CLONE = 0,      // one node copy of clone (a deep clone copies every node)
    DTM_TEST_FAIL_LINK = 1,       // link_clone
    DTM_TEST_FAIL_ADD_NODE = 2,   // add_node
    DTM_TEST_FAIL_ADD_DELAY = 3,  // add_p2p_node_delay, add_node_delay, add_node_float, add_ff_node_delay
};

// Makes the operation fail once, after `skip` further calls of it have succeeded. A later
// call replaces an earlier one of the same operation.
PEWTHORN_EXPORT void dtm_test_fail_next(DTM_TEST_FAILURE what, int skip = 0);
// Withdraws every pending failure.
PEWTHORN_EXPORT void dtm_test_clear_failures();
// Nodes constructed and not yet destroyed in this process.
PEWTHORN_EXPORT int dtm_test_live_node_count();

// Port-kind pairs of the builder's arcs.
enum DTM_TEST_ARC_KIND : int
{
    DTM_TEST_INPUT_OUTPUT = 0,
    DTM_TEST_INPUT_BURIED = 1,
    DTM_TEST_BURIED_OUTPUT = 2,
    DTM_TEST_BURIED_BURIED = 3,
};

// Builds a tree: at() selects (making what is missing) the node at a path below the root,
// and the data calls add to the selected node. Deletes the tree unless take() handed it out.
class PEWTHORN_EXPORT DTM_TEST_TREE_BUILDER
{
public:
    explicit DTM_TEST_TREE_BUILDER(int root_id = 0);
    ~DTM_TEST_TREE_BUILDER();
    DTM_TEST_TREE_BUILDER(const DTM_TEST_TREE_BUILDER&) = delete;
    DTM_TEST_TREE_BUILDER& operator=(const DTM_TEST_TREE_BUILDER&) = delete;

    // {} selects the root.
    DTM_TEST_TREE_BUILDER& at(std::initializer_list<int> path);
    // Values are added as add_node_delay adds them (leading qualifiers that name children of the
    // selected node walk down); at most 11 qualifiers.
    DTM_TEST_TREE_BUILDER& value(int kind, std::initializer_list<int> qualifiers, int value);
    DTM_TEST_TREE_BUILDER& float_value(int kind, std::initializer_list<int> qualifiers, double value);
    DTM_TEST_TREE_BUILDER& arc(DTM_TEST_ARC_KIND pair, int from, int to, int delay, int condition = 0, int e0 = 0,
                               int e1 = 0);
    DTM_TEST_TREE_BUILDER& reg(int buried_port, int kind, int value, int e0 = 0, int e1 = 0);

    DTM_NODE* root() const { return m_root; }
    DTM_NODE* selected() const { return m_selected; }
    // Hands the tree to the caller.
    DTM_NODE* take();

private:
    DTM_NODE* m_root;
    DTM_NODE* m_selected;
};
