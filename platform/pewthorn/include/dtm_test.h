// Test interface of the timing model: injected failures and a count of the nodes alive.  The
// tree builder is the installed interface (dtm_tree_builder.h); tests name it by its earlier
// names too.  Not for library code.
#pragma once

#include <initializer_list>

#include "dtm_tree_builder.h"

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

using DTM_TEST_TREE_BUILDER = DTM_TREE_BUILDER;
using DTM_TEST_ARC_KIND = DTM_ARC_KIND;
constexpr DTM_ARC_KIND DTM_TEST_INPUT_OUTPUT = DTM_ARC_INPUT_OUTPUT;
constexpr DTM_ARC_KIND DTM_TEST_INPUT_BURIED = DTM_ARC_INPUT_BURIED;
constexpr DTM_ARC_KIND DTM_TEST_BURIED_OUTPUT = DTM_ARC_BURIED_OUTPUT;
constexpr DTM_ARC_KIND DTM_TEST_BURIED_BURIED = DTM_ARC_BURIED_BURIED;
