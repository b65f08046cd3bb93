// LUT-input-to-combinational-output delays: initial values, populate's extremes, refusals.
#include <gtest/gtest.h>

#include "dtm_test.h"
#include "msg_test.h"
#include "tis_lut_input_to_combout_index_delays.h"

namespace
{
constexpr DB_INPUT_PORT_TYPE DATAB = static_cast<DB_INPUT_PORT_TYPE>(13);
constexpr DTM_NODE_ENUM RISE = static_cast<DTM_NODE_ENUM>(61);
constexpr DTM_NODE_ENUM FALL = static_cast<DTM_NODE_ENUM>(60);
// Used as an ordinary index argument, SUMMARY selects the cell that keeps running extremes for a
// port and edge pair. It is also the highest index get_delay accepts.
constexpr int SUMMARY = TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS::TIS_MIN_MAX_DELAY;

// An LCELL_COMB node with arcs from input 13 to the combinational output (9) at three indexes,
// rising in and falling out.
DTM_TEST_TREE_BUILDER& lcell_comb(DTM_TEST_TREE_BUILDER& tree)
{
    // The extremes sit in the middle on purpose: 30 is the largest minimum and 40 the smallest
    // maximum, both at index 5. A summary that merely kept the first or last value would give 10
    // or 20, and 50 or 60.
    const int mins[3] = {10, 30, 20};
    const int maxes[3] = {50, 40, 60};
    const int indexes[3] = {0, 5, 15};
    for (int i = 0; i < 3; ++i)
    {
        const int index_enum = DTM_NODE::get_dtm_enum_for_index(indexes[i]);
        // Maximum delays hang directly under the root, while minimum delays go into its DTM_MT_MIN
        // subtree. Both use the same index enum, so a minimum and a maximum meet at one index of
        // the table.
        tree.at({}).arc(DTM_TEST_INPUT_OUTPUT, DATAB, 9, maxes[i], index_enum, RISE, FALL);
        tree.at({DTM_MT_MIN}).arc(DTM_TEST_INPUT_OUTPUT, DATAB, 9, mins[i], index_enum, RISE, FALL);
    }
    return tree;
}
}  // namespace

TEST(TisLutInputDelays, FreshTableHoldsIllegalCellsAndSummaryStarts)
{
    const TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS table;
    for (int port = 12; port <= 15; ++port)
    {
        SCOPED_TRACE(port);
        const auto p = static_cast<DB_INPUT_PORT_TYPE>(port);
        EXPECT_EQ(table.get_delay(p, 0, DTM_MT_MAX, RISE, RISE), DTM_ILLEGAL_DELAY);
        EXPECT_EQ(table.get_delay(p, 15, DTM_MT_MIN, FALL, FALL), DTM_ILLEGAL_DELAY);
        // The summary starts are the reverse of what a minimum and maximum suggest. The minimum
        // starts very low so that a found delay can raise it, and the maximum starts very high so
        // that a found delay can lower it.
        EXPECT_EQ(table.get_delay(p, SUMMARY, DTM_MT_MIN, FALL, RISE), -2147483612);
        EXPECT_EQ(table.get_delay(p, SUMMARY, DTM_MT_MAX, RISE, FALL), 2147483612);
    }
}

TEST(TisLutInputDelays, PopulateKeepsTheSummaryExtremes)
{
    DTM_TEST_TREE_BUILDER tree(DTM_MT_LCELL_COMB);
    lcell_comb(tree);
    TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS table;
    table.populate(tree.root());
    EXPECT_EQ(table.get_delay(DATAB, 5, DTM_MT_MIN, RISE, FALL), 30);
    EXPECT_EQ(table.get_delay(DATAB, 15, DTM_MT_MAX, RISE, FALL), 60);
    // No arc was built for index 1, so its cell keeps the illegal marker it was constructed with.
    EXPECT_EQ(table.get_delay(DATAB, 1, DTM_MT_MAX, RISE, FALL), DTM_ILLEGAL_DELAY);
    // The summary minimum is the largest of 10, 30 and 20.
    EXPECT_EQ(table.get_delay(DATAB, SUMMARY, DTM_MT_MIN, RISE, FALL), 30);
    // The summary maximum is the smallest of 50, 40 and 60.
    EXPECT_EQ(table.get_delay(DATAB, SUMMARY, DTM_MT_MAX, RISE, FALL), 40);
    // Other inputs and edges stay as they were.
    EXPECT_EQ(table.get_delay(static_cast<DB_INPUT_PORT_TYPE>(12), 5, DTM_MT_MIN, RISE, FALL), DTM_ILLEGAL_DELAY);
    EXPECT_EQ(table.get_delay(DATAB, SUMMARY, DTM_MT_MAX, FALL, FALL), 2147483612);

    // A second populate overwrites only what it finds; the summary keeps its extremes.
    DTM_TEST_TREE_BUILDER second(DTM_MT_LCELL_COMB);
    // Index 5 goes from 40 up to 45. Recomputing the summary from the cells 50, 45 and 60 would
    // give 45, so the 40 expected below shows that the extreme carries over from the first
    // populate.
    second.at({}).arc(DTM_TEST_INPUT_OUTPUT, DATAB, 9, 45, DTM_NODE::get_dtm_enum_for_index(5), RISE, FALL);
    // Selecting the minimum subtree creates it without arcs. It has to exist because populate
    // refuses a node that lacks one.
    second.at({DTM_MT_MIN});
    table.populate(second.root());
    EXPECT_EQ(table.get_delay(DATAB, 5, DTM_MT_MAX, RISE, FALL), 45);
    EXPECT_EQ(table.get_delay(DATAB, 0, DTM_MT_MAX, RISE, FALL), 50);
    EXPECT_EQ(table.get_delay(DATAB, SUMMARY, DTM_MT_MAX, RISE, FALL), 40);
}

TEST(TisLutInputDelays, RefusesBadNodesAndArguments)
{
    TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS table;
    EXPECT_FATAL_INTERNAL_ERROR(table.populate(nullptr), "dtm_lcell_comb_node != 0", "TIS");
    DTM_TEST_TREE_BUILDER wrong_id(DTM_MT_LCELL_FF);
    // The arcs are complete here, which leaves the node id as the reason for the refusal.
    lcell_comb(wrong_id);
    EXPECT_FATAL_INTERNAL_ERROR(table.populate(wrong_id.root()),
                                "dtm_lcell_comb_node->get_id() == DTM_MT_LCELL_COMB", "TIS");
    EXPECT_EQ(table.get_delay(DATAB, 5, DTM_MT_MIN, RISE, FALL), DTM_ILLEGAL_DELAY);  // nothing changed
    DTM_TEST_TREE_BUILDER no_min(DTM_MT_LCELL_COMB);
    EXPECT_FATAL_INTERNAL_ERROR(table.populate(no_min.root()), "dtm_min_lcell_comb_node != 0", "TIS");

    // Each row spoils one argument and keeps the others valid, so the expected text identifies the
    // check that fired. Ports 11 and 16 lie just outside the accepted 12 to 15, and indexes -1 and
    // 17 just outside the accepted range.
    const struct
    {
        int port;
        int index;
        int min_max;
        int in;
        int out;
        const char* text;
    } cases[] = {
        {16, 0, DTM_MT_MAX, 61, 61, "Invalid DB LUT input type"},
        {11, 0, DTM_MT_MAX, 61, 61, "Invalid DB LUT input type"},
        {12, 0, 172, 61, 61, "Invalid DTM MIN/MAX enum"},
        {12, 0, DTM_MT_MAX, 62, 61, "Invalid DTM condition"},
        {12, 0, DTM_MT_MAX, 61, 0, "Invalid DTM condition"},
        {12, 17, DTM_MT_MAX, 61, 61, "index >= 0 && index <= TIS_MIN_MAX_DELAY"},
        {15, -1, DTM_MT_MIN, 60, 60, "index >= 0 && index <= TIS_MIN_MAX_DELAY"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_FATAL_INTERNAL_ERROR(table.get_delay(static_cast<DB_INPUT_PORT_TYPE>(c.port), c.index,
                                                    static_cast<DTM_NODE_ENUM>(c.min_max),
                                                    static_cast<DTM_NODE_ENUM>(c.in), static_cast<DTM_NODE_ENUM>(c.out)),
                                    c.text, "TIS");
    }
}
