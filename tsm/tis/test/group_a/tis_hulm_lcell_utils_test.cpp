// The logic-element utils: worst-case LUT delays by mask, keys, equality, chain and feedback
// adjustments, register modes and the scripted set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cfg.h"
#include "dbs_translator.h"
#include "dtm_test.h"
#include "msg_test.h"
#include "tis_hulm_lcell_lut_delays.h"
#include "tis_hulm_util.h"
#include "tis_manager_impl.h"
#include "tis_test_enums.h"

namespace
{
constexpr DTM_NODE_ENUM LCELL_RISE = static_cast<DTM_NODE_ENUM>(61);
constexpr DTM_NODE_ENUM LCELL_FALL = static_cast<DTM_NODE_ENUM>(60);
constexpr DTM_NODE_ENUM LCELL_NONE = DTM_NODE_NONE;
constexpr DB_OUTPUT_PORT_TYPE COMBOUT = static_cast<DB_OUTPUT_PORT_TYPE>(9);


// The store's LUT table: every input and edge pair, row i maximum 100 + i, minimum 10 + i; so the
// summary row holds 100 (smallest maximum) and 25 (largest minimum).
void fill_lut_table(TIS_MANAGER_IMPL& manager)
{
    // The tree built here goes away when the function returns, so a later calc_util can only
    // answer from what the manager keeps after the populate call.
    DTM_TEST_TREE_BUILDER tree(DTM_MT_LCELL_COMB);
    for (int port = 12; port <= 15; ++port)
        for (int row = 0; row < 16; ++row)
            for (int k = 0; k < 4; ++k)
            {
                const int index = DTM_NODE::get_dtm_enum_for_index(row);
                const int e0 = DTM_NODE::m_input_condition[k];
                const int e1 = DTM_NODE::m_output_condition[k];
                tree.at({}).arc(DTM_TEST_INPUT_OUTPUT, port, 9, 100 + row, index, e0, e1);
                tree.at({DTM_MT_MIN}).arc(DTM_TEST_INPUT_OUTPUT, port, 9, 10 + row, index, e0, e1);
            }
    manager.populate_lut_input_to_combout_index_delays(tree.root());
}

// Builds the list of string pointers that push_string_set takes. The pointers refer to the
// elements of storage, so the caller must keep that vector alive and must not grow it while the
// list is in use.
std::vector<std::string*> hulm_lcell_utils_words(std::vector<std::string>& storage)
{
    std::vector<std::string*> list;
    for (std::string& w : storage)
        list.push_back(&w);
    return list;
}
}  // namespace

// Bit i of the mask is the output for row i; bit 0 of i is input 12 and bit 1 is input 13. A row
// counts for an edge pair if flipping the chosen input changes the output and the row holds the
// final level of both. A maximum tree takes the largest delay of these rows, a MIN tree the
// smallest; if no row counts, the summary row answers.
TEST(TisHulmLcellComb, WorstCaseLutDelayFollowsTheMask)
{
    TIS_MANAGER_IMPL manager(0);
    fill_lut_table(manager);
    const struct
    {
        unsigned long long mask;
        int input;
        DTM_NODE_ENUM in, out;
        bool min_tree;
        // Traced from the table: mask 0xAAAA with input 12 rising leaves rows 1, 3 .. 15, so the
        // maximum is 100 + 15 = 115 and the minimum 10 + 1 = 11. Mask 0x8888 with input 13 falling
        // leaves rows 1, 5, 9 and 13, hence 113 and 11.
        int expected;
    } cases[] = {
        // Constant 1: no row toggles; the summary's maximum half, also in the MIN tree.
        {0xFFFF, 12, LCELL_RISE, LCELL_RISE, false, 100},
        {0xFFFF, 15, LCELL_FALL, LCELL_FALL, true, 100},
        // Output = input 12: odd rows qualify for (61, 61), even rows for (60, 60).
        {0xAAAA, 12, LCELL_RISE, LCELL_RISE, false, 115},
        {0xAAAA, 12, LCELL_FALL, LCELL_FALL, false, 114},
        {0xAAAA, 12, LCELL_RISE, LCELL_RISE, true, 11},
        {0xAAAA, 12, LCELL_RISE, LCELL_FALL, false, 100},
        {0xAAAA, 13, LCELL_RISE, LCELL_RISE, false, 100},
        // Output = input 12 AND input 13 (rows 3, 7, 11, 15 high): input 13 toggles it in rows
        // with input 12 set; rising input 13 and rising output: rows 3, 7, 11, 15.
        {0x8888, 13, LCELL_RISE, LCELL_RISE, false, 115},
        {0x8888, 13, LCELL_FALL, LCELL_FALL, false, 113},
        {0x8888, 13, LCELL_FALL, LCELL_FALL, true, 11},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mask) + " input " + std::to_string(c.input) + " " + std::to_string(c.in) + "/" +
                     std::to_string(c.out) + (c.min_tree ? " min" : " max"));
        // The kind of the root decides which half of the table is used. A new tree for each case
        // keeps a delay written by an earlier calc_util from being read as this case's result.
        DTM_TEST_TREE_BUILDER tree(c.min_tree ? DTM_MT_MIN : DTM_MT_LCELL_COMB);
        TIS_HULM_LCELL_COMB_UTIL util(&manager, tree.root(), 0);
        util.set_lutmask(c.mask);
        util.calc_util(c.in, c.out);
        EXPECT_EQ(tree.root()->get_p2p_node_delay(in(c.input), COMBOUT, DTM_NONE, c.in, c.out), c.expected);
    }
}

TEST(TisHulmLcellComb, SummaryRowFollowsTheTreeWhenTheSwitchIsOff)
{
    // With mask 0xFFFF no input toggles the output, so only the summary row can answer. With the
    // switch off, a MIN tree takes the minimum half of that row, the largest minimum 10 + 15 = 25,
    // where the test above gets 100 for the same mask.
    cfg_set_on("TIS_HULM_LUTMASK_MODELING_USE_MINIMUM_MAX_DELAY_FOR_INVALID_TRANSITION", false);
    TIS_MANAGER_IMPL manager(0);
    fill_lut_table(manager);
    DTM_TEST_TREE_BUILDER tree(DTM_MT_MIN);
    TIS_HULM_LCELL_COMB_UTIL util(&manager, tree.root(), 0);
    util.set_lutmask(0xFFFF);
    util.calc_util(LCELL_RISE, LCELL_RISE);
    EXPECT_EQ(tree.root()->get_p2p_node_delay(in(12), COMBOUT, DTM_NONE, LCELL_RISE, LCELL_RISE), 25);
}

TEST(TisHulmLcellComb, NoTransitionTakesTheWorstOfTheFourPairs)
{
    DTM_TEST_TREE_BUILDER tree(DTM_MT_LCELL_COMB);
    // The second value is negative as an int, -2147483612, so a plain minimum would pick it; the
    // fast run below shows that it is skipped.
    const int delays[4] = {40, static_cast<int>(0x80000024u), 70, 55};
    for (int port = 12; port <= 15; ++port)
        for (int k = 0; k < 4; ++k)
            tree.at({}).arc(DTM_TEST_INPUT_OUTPUT, port, 9, delays[k], 0, DTM_NODE::m_input_condition[k],
                            DTM_NODE::m_output_condition[k]);
    // This manager's LUT table was not filled and no mask is set: for no transition the delays
    // come from the node's own arcs, here max(40, 70, 55) = 70.
    TIS_MANAGER_IMPL slow(0);
    TIS_HULM_LCELL_COMB_UTIL util(&slow, tree.root(), 0);
    util.calc_util(LCELL_NONE, LCELL_NONE);
    EXPECT_EQ(tree.root()->get_p2p_node_delay(in(14), COMBOUT, DTM_NONE, LCELL_NONE, LCELL_NONE), 70);
    // The fast model takes the smallest; the no-path value counts as no delay.
    TIS_MANAGER_IMPL fast(0);
    // The fast run uses the tree that the slow one wrote 70 to, so 40 also shows that calc_util
    // replaces a (none, none) delay that is already there.
    fast.set_timing_model(static_cast<dat_timing_models>(1));
    TIS_HULM_LCELL_COMB_UTIL fast_util(&fast, tree.root(), 0);
    fast_util.calc_util(LCELL_NONE, LCELL_NONE);
    EXPECT_EQ(tree.root()->get_p2p_node_delay(in(14), COMBOUT, DTM_NONE, LCELL_NONE, LCELL_NONE), 40);
}

TEST(TisHulmLcellComb, InvalidTransitionsAndAMissingStoreAreInternalErrors)
{
    DTM_TEST_TREE_BUILDER tree(DTM_MT_LCELL_COMB);
    TIS_MANAGER_IMPL manager(0);
    TIS_HULM_LCELL_COMB_UTIL util(&manager, tree.root(), 0);
    // Edges go in pairs: both set or both none. One without the other stops calc_util, even with a
    // manager present.
    EXPECT_FATAL_INTERNAL_ERROR(
        util.calc_util(LCELL_RISE, LCELL_NONE),
        "m_rise_or_fall_input != DTM_NODE_NONE && m_rise_or_fall_output != DTM_NODE_NONE", "TIS");
    // Without a manager a real edge pair fails once a mask asks for table rows. The pair (none,
    // none) fails for another reason: the tree is empty and has no arcs to take a worst case from.
    TIS_HULM_LCELL_COMB_UTIL without_store(nullptr, tree.root(), 0);
    without_store.set_lutmask(0xAAAA);
    EXPECT_FATAL_INTERNAL_ERROR(without_store.calc_util(LCELL_RISE, LCELL_RISE), "m_manager != 0", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(without_store.calc_util(LCELL_NONE, LCELL_NONE), "Worst case LUT delay does not exist", "TIS");
}

TEST(TisHulmLcellComb, KeyFlagsAndEqualityIgnoringTheMask)
{
    DTM_TEST_TREE_BUILDER tree(DTM_MT_LCELL_COMB);
    tree.at({}).arc(DTM_TEST_INPUT_OUTPUT, 12, 9, 123, 0, 61, 61).arc(DTM_TEST_INPUT_OUTPUT, 13, 9, 77, 0, 0, 0);
    tree.at({DTM_MT_MIN}).arc(DTM_TEST_INPUT_OUTPUT, 12, 9, 45, 0, 61, 60);
    // Both utils share one node but have different indexes and masks. Neither takes part in the
    // key or in the comparison, so utils that differ only in these count as equal.
    TIS_HULM_LCELL_COMB_UTIL a(nullptr, tree.root(), 0);
    TIS_HULM_LCELL_COMB_UTIL b(nullptr, tree.root(), 1);
    a.set_lutmask(0xAAAA);
    b.set_lutmask(0x1234);
    EXPECT_TRUE(a.util_equals(&b));
    EXPECT_EQ(a.generate_key(), b.generate_key());

    // Each flag is XORed into the key as its own constant, so clearing it restores the old key. A
    // flag is cleared before the next one is set, because the expectations are relative to the
    // plain key. The chain mode enters as its own enum value.
    const unsigned plain = a.generate_key();
    a.set_is_reg_feedback(true);
    EXPECT_EQ(a.generate_key(), plain ^ 0xAF07u);
    EXPECT_FALSE(a.util_equals(&b));
    a.set_is_reg_feedback(false);
    a.set_is_inverting_carry(true);
    EXPECT_EQ(a.generate_key(), plain ^ 0xE0F5u);
    a.set_is_inverting_carry(false);
    a.set_output_chain_mode(static_cast<DTM_ENUM>(798));
    EXPECT_EQ(a.generate_key(), plain ^ 798u);
    EXPECT_FALSE(a.util_equals(&b));

    // One delay apart: not equal.
    DTM_TEST_TREE_BUILDER other(DTM_MT_LCELL_COMB);
    other.at({}).arc(DTM_TEST_INPUT_OUTPUT, 12, 9, 124, 0, 61, 61).arc(DTM_TEST_INPUT_OUTPUT, 13, 9, 77, 0, 0, 0);
    other.at({DTM_MT_MIN}).arc(DTM_TEST_INPUT_OUTPUT, 12, 9, 45, 0, 61, 60);
    TIS_HULM_LCELL_COMB_UTIL c(nullptr, other.root(), 2);
    EXPECT_FALSE(b.util_equals(&c));
    EXPECT_FATAL_INTERNAL_ERROR(b.util_equals(nullptr), "util != 0", "TIS");
}

// A logic visit reads its working copy's LUT-input delays once and derives the key and the
// search for an equal util from them: they answer as generate_key and util_equals do.
TEST(TisHulmLcellComb, DelaysReadOnceGiveTheKeyAndTheEqualityOfTheUtil)
{
    enum class LCELL_SHARED_TREE
    {
        SAME,
        MAX_ARC_APART,
        MIN_ARC_APART,
        WITHOUT_MIN,
        NONE
    };
    // NONE has no branch here: it builds the same tree as SAME, and the constructor calls below
    // pass a null node in its place.
    const auto build = [](DTM_TEST_TREE_BUILDER& tree, LCELL_SHARED_TREE shape) {
        tree.at({}).arc(DTM_TEST_INPUT_OUTPUT, 12, 9, shape == LCELL_SHARED_TREE::MAX_ARC_APART ? 124 : 123, 0, 61, 61);
        tree.at({}).arc(DTM_TEST_INPUT_OUTPUT, 15, 9, 77, 0, 0, 0);
        if (shape != LCELL_SHARED_TREE::WITHOUT_MIN)
            tree.at({DTM_MT_MIN}).arc(DTM_TEST_INPUT_OUTPUT, 14, 9, shape == LCELL_SHARED_TREE::MIN_ARC_APART ? 46 : 45, 0,
                                      60, 61);
    };
    const struct
    {
        LCELL_SHARED_TREE stored;
        LCELL_SHARED_TREE fresh;
        bool feedback_apart, carry_apart, chain_apart;
        bool equal;
    } cases[] = {
        {LCELL_SHARED_TREE::SAME, LCELL_SHARED_TREE::SAME, false, false, false, true},
        {LCELL_SHARED_TREE::SAME, LCELL_SHARED_TREE::MAX_ARC_APART, false, false, false, false},
        {LCELL_SHARED_TREE::MIN_ARC_APART, LCELL_SHARED_TREE::SAME, false, false, false, false},
        {LCELL_SHARED_TREE::WITHOUT_MIN, LCELL_SHARED_TREE::SAME, false, false, false, false},
        {LCELL_SHARED_TREE::WITHOUT_MIN, LCELL_SHARED_TREE::WITHOUT_MIN, false, false, false, true},
        {LCELL_SHARED_TREE::NONE, LCELL_SHARED_TREE::SAME, false, false, false, false},
        {LCELL_SHARED_TREE::NONE, LCELL_SHARED_TREE::NONE, false, false, false, true},
        {LCELL_SHARED_TREE::SAME, LCELL_SHARED_TREE::SAME, true, false, false, false},
        {LCELL_SHARED_TREE::SAME, LCELL_SHARED_TREE::SAME, false, true, false, false},
        {LCELL_SHARED_TREE::SAME, LCELL_SHARED_TREE::SAME, false, false, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.stored) << " / " << static_cast<int>(c.fresh) << " "
                                        << c.feedback_apart << c.carry_apart << c.chain_apart);
        DTM_TEST_TREE_BUILDER stored_tree(DTM_MT_LCELL_COMB);
        DTM_TEST_TREE_BUILDER fresh_tree(DTM_MT_LCELL_COMB);
        build(stored_tree, c.stored);
        build(fresh_tree, c.fresh);
        TIS_HULM_LCELL_COMB_UTIL stored(nullptr, c.stored == LCELL_SHARED_TREE::NONE ? nullptr : stored_tree.root(), 0);
        TIS_HULM_LCELL_COMB_UTIL fresh(nullptr, c.fresh == LCELL_SHARED_TREE::NONE ? nullptr : fresh_tree.root(), 1);
        // Flags go to the fresh util only, so a true value makes the two differ while the stored
        // one keeps its defaults. The mask goes to the stored one only, so the equal rows also
        // show that the mask is ignored on this path.
        fresh.set_is_reg_feedback(c.feedback_apart);
        fresh.set_is_inverting_carry(c.carry_apart);
        fresh.set_output_chain_mode(c.chain_apart ? static_cast<DTM_ENUM>(798) : DTM_NONE);
        stored.set_lutmask(0xAAAA);

        TIS_HULM_LUT_DELAYS delays;
        // The reader accepts a null node, as in the NONE rows, and must run before the calls below
        // that use its result. It sees the node and not the flags, which is why the key function
        // takes the util as well.
        tis_hulm_read_lut_delays(fresh.get_dtm_timing_node(), &delays);
        EXPECT_EQ(tis_hulm_lcell_comb_key(delays, fresh), fresh.generate_key());
        EXPECT_EQ(stored.util_equals(&fresh), c.equal);
        // Both ways to compare must agree. This one takes the delays read above for the fresh util
        // and the kept ones for the stored util.
        EXPECT_EQ(tis_hulm_lcell_comb_equals(stored, fresh, delays), c.equal);
    }
}

// A stored util keeps its node's LUT-input delays for the searches of later visits: every change
// of the node or below it, another node, and a new node where a deleted one was are seen.
TEST(TisHulmLcellComb, KeptDelaysOfAStoredUtilFollowEveryChangeOfItsNode)
{
    const auto lcell_kept_tree = [](DTM_TEST_TREE_BUILDER& tree, int max_delay) {
        tree.at({}).arc(DTM_TEST_INPUT_OUTPUT, 12, 9, max_delay, 0, 61, 61);
        tree.at({DTM_MT_MIN}).arc(DTM_TEST_INPUT_OUTPUT, 14, 9, 45, 0, 60, 61);
    };
    DTM_TEST_TREE_BUILDER fresh_tree(DTM_MT_LCELL_COMB);
    lcell_kept_tree(fresh_tree, 123);
    TIS_HULM_LCELL_COMB_UTIL fresh(nullptr, fresh_tree.root(), 1);
    TIS_HULM_LUT_DELAYS delays;
    tis_hulm_read_lut_delays(fresh_tree.root(), &delays);
    // Checks the kept delays against a new reading of the node before it compares, so an outdated
    // copy fails even where the verdict on equality happens to be right. get_lut_input_delays must
    // give at least COUNT values, because std::equal gets only the start of the second range.
    const auto kept_equal = [&](const TIS_HULM_LCELL_COMB_UTIL& stored) {
        TIS_HULM_LUT_DELAYS now;
        tis_hulm_read_lut_delays(stored.get_dtm_timing_node(), &now);
        EXPECT_TRUE(std::equal(now.m_delays, now.m_delays + TIS_HULM_LUT_DELAYS::COUNT, stored.get_lut_input_delays()));
        return tis_hulm_lcell_comb_equals(stored, fresh, delays);
    };

    // Held by pointer so that the tree can be destroyed and built anew in the middle of the test
    // while the util lives on.
    auto stored_tree = std::make_unique<DTM_TEST_TREE_BUILDER>(DTM_MT_LCELL_COMB);
    lcell_kept_tree(*stored_tree, 123);
    DTM_NODE* node = stored_tree->root();
    TIS_HULM_LCELL_COMB_UTIL stored(nullptr, node, 0);
    EXPECT_TRUE(kept_equal(stored));
    // Asked again without a change: a second search may answer from the kept values and must come
    // to the same result.
    EXPECT_TRUE(kept_equal(stored));

    // A delay of the MIN subtree, then of the node itself, changed and changed back.
    DTM_NODE* min = node->get_node(DTM_MT_MIN);
    // The change is made on the child directly and not through the util or its node, so the util
    // has to notice changes below the node it holds.
    ASSERT_TRUE(min->set_p2p_node_delay(46, in(14), COMBOUT, LCELL_FALL, LCELL_RISE));
    EXPECT_FALSE(kept_equal(stored));
    ASSERT_TRUE(min->set_p2p_node_delay(45, in(14), COMBOUT, LCELL_FALL, LCELL_RISE));
    EXPECT_TRUE(kept_equal(stored));
    ASSERT_TRUE(node->set_p2p_node_delay(124, in(12), COMBOUT, LCELL_RISE, LCELL_RISE));
    EXPECT_FALSE(kept_equal(stored));
    ASSERT_TRUE(node->set_p2p_node_delay(123, in(12), COMBOUT, LCELL_RISE, LCELL_RISE));
    EXPECT_TRUE(kept_equal(stored));

    // The MIN subtree taken away and put back.
    DTM_NODE* taken = node->remove_node(DTM_MT_MIN);
    EXPECT_FALSE(kept_equal(stored));
    ASSERT_TRUE(node->add_node(taken));
    EXPECT_TRUE(kept_equal(stored));

    // Another node, no node, and a new tree (perhaps where the deleted one was) with other delays.
    DTM_TEST_TREE_BUILDER apart_tree(DTM_MT_LCELL_COMB);
    lcell_kept_tree(apart_tree, 7);
    stored.set_dtm_timing_node(apart_tree.root());
    EXPECT_FALSE(kept_equal(stored));
    stored.set_dtm_timing_node(nullptr);
    EXPECT_FALSE(kept_equal(stored));
    stored.set_dtm_timing_node(node);
    EXPECT_TRUE(kept_equal(stored));
    // From here node, min and taken point into a deleted tree, and so does the util until its node
    // is set again; nothing may read through them in between. The new root can have the same
    // address, so an unchanged pointer does not prove that the kept delays still hold: 8 in place
    // of 123 must be seen.
    stored_tree.reset();
    stored_tree = std::make_unique<DTM_TEST_TREE_BUILDER>(DTM_MT_LCELL_COMB);
    lcell_kept_tree(*stored_tree, 8);
    stored.set_dtm_timing_node(stored_tree->root());
    EXPECT_FALSE(kept_equal(stored));
}

TEST(TisHulmLcellComb, ChainAndFeedbackAdjustments)
{
    // The util below has no manager and no mask, so the expected delays come from the values in
    // this node alone.
    cfg_set_on("tis_hulm_disable_aggressive_lut_modeling", true);
    DTM_TEST_TREE_BUILDER tree(DTM_MT_LCELL_COMB);
    tree.at({})
        .value(617, {61, 60}, 333)                            // register feedback delay
        .value(75, {798, 61, 60}, 40)                         // inverting carry, both directions
        .value(75, {798, 60, 61}, 51)
        .arc(DTM_TEST_INPUT_OUTPUT, 12, 0, 90, 798, 61, 60)  // chain mode's carry arcs
        .arc(DTM_TEST_INPUT_OUTPUT, 12, 0, 1, 0, 61, 60)
        .arc(DTM_TEST_INPUT_OUTPUT, 13, 0, 95, 798, 61, 60);
    TIS_HULM_LCELL_COMB_UTIL util(nullptr, tree.root(), 0);
    util.set_is_reg_feedback(true);
    util.set_is_inverting_carry(true);
    util.set_output_chain_mode(static_cast<DTM_ENUM>(798));
    util.calc_util(LCELL_RISE, LCELL_FALL);
    DTM_NODE* n = tree.root();
    EXPECT_EQ(n->get_p2p_node_delay(in(14), COMBOUT, DTM_NONE, LCELL_RISE, LCELL_FALL), 333);
    // The inverting carry delay is the mean of the two directions: (40 + 51) / 2 = 45, with the
    // half dropped.
    EXPECT_EQ(n->get_p2p_node_delay(in(2), static_cast<DB_OUTPUT_PORT_TYPE>(0), DTM_NONE, LCELL_RISE, LCELL_FALL), 45);
    // Input 12 had an unconditioned arc of 1 to this output; the 90 stored under the chain mode's
    // condition replaces it.
    EXPECT_EQ(n->get_p2p_node_delay(in(12), static_cast<DB_OUTPUT_PORT_TYPE>(0), DTM_NONE, LCELL_RISE, LCELL_FALL), 90);
    // Only an unconditioned arc that exists takes the chain mode's delay.
    EXPECT_EQ(n->get_p2p_node_delay(in(13), static_cast<DB_OUTPUT_PORT_TYPE>(0), DTM_NONE, LCELL_RISE, LCELL_FALL),
              DTM_ILLEGAL_DELAY);
}

TEST(TisHulmFf, InputModesAsATable)
{
    const struct
    {
        TIS_HULM_FF_INPUT_MODE mode;
        int expected;
        const char* dump;
    } cases[] = {
        {TIS_HULM_FF_INPUT_MODE_COMBOUT, 620, "COMBOUT"},
        {TIS_HULM_FF_INPUT_MODE_SUMOUT, 621, "SUMOUT"},
        {TIS_HULM_FF_INPUT_MODE_REGISTER_CASCADE, 618, "REGISTER CASCADE"},
        {TIS_HULM_FF_INPUT_MODE_PACKED, 32, "PACKED"},
        {TIS_HULM_FF_INPUT_MODE_IO_INPUT, 1, "IO INPUT"},
        {TIS_HULM_FF_INPUT_MODE_UNKNOWN, 1, "Unknown input mode"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dump);
        DTM_TEST_TREE_BUILDER tree(DTM_MT_LCELL_FF);
        // Each source delay has its own number as its value, so the expected figure tells which
        // one was used. The tree is built for each case because calc_util overwrites the arc from
        // 20 to 28, and the next mode would start from that result.
        tree.at({}).value(620, {61, 61}, 620).value(621, {61, 61}, 621).value(618, {61, 61}, 618);
        tree.at({}).arc(DTM_TEST_INPUT_BURIED, 32, 28, 32, 0, 61, 61).arc(DTM_TEST_INPUT_BURIED, 20, 28, 1, 0, 61, 61);
        TIS_HULM_FF_UTIL util(tree.root(), 7);
        // In each mode the result is read from the arc from 20 to 28. Three modes copy a node
        // value, PACKED copies the arc from 32, and IO INPUT and UNKNOWN leave the 1 that was
        // there.
        util.set_input_mode(c.mode);
        util.calc_util(LCELL_RISE, LCELL_RISE);
        EXPECT_EQ(tree.root()->get_p2p_node_delay(in(20), static_cast<DB_BURIED_PORT_TYPE>(28), DTM_NONE, LCELL_RISE, LCELL_RISE),
                  c.expected);
        std::ostringstream out;
        util.dump_util(out);
        EXPECT_EQ(out.str(), std::string("\n7 : TIS_HULM_FF_UTIL\n\tm_input_mode = ") + c.dump +
                                 "\n\tm_dtm_io_type = " + DBS_TRANSLATOR::get_debug_string_name(DTM_NODE_NONE) + "\n");
    }
}

TEST(TisHulmLcellComb, ScriptedSetUp)
{
    DTM_TEST_TREE_BUILDER tree;
    tree.at({DTM_MT_LCELL_COMB}).value(617, {0, 0}, 5);
    const struct
    {
        // Words are matched in full and by case: "done" and "ACROSS" are unknown although "DONE"
        // and "ACROSS_AR" are accepted.
        std::vector<std::string> words;
        bool result;
        const char* message;
    } cases[] = {
        {{}, false, ""},
        {{"IS_REG_FEEDBACK"}, true, ""},
        {{"INVERTING_CARRY"}, true, ""},
        {{"OUTPUT_CHAIN_MODE", "ACROSS_AR"}, true, ""},
        {{"OUTPUT_CHAIN_MODE", "ACROSS"}, false, "Unknown OUTPUT_CHAIN_MODE \"ACROSS\"\n"},
        {{"OUTPUT_CHAIN_MODE"}, false, "Please supply the 2nd string for output chain mode\n"},
        {{"done"}, false, "Unknown action \"done\"\n"},
        {{"DONE"}, true, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.words.empty() ? "(none)" : c.words[0]);
        std::vector<std::string> storage = c.words;
        const std::vector<std::string*> list = hulm_lcell_utils_words(storage);
        DTM_TCL_REPORT report;
        // A new util for each case: the words do not build on each other, so DONE runs with no
        // flag set.
        TIS_HULM_LCELL_COMB_UTIL util;
        EXPECT_EQ(util.push_string_set(&report, &list, tree.root()), c.result);
        EXPECT_EQ(report.get_msg(), c.message);
        // Status 3 goes with a message. The empty list is refused in silence: false, no text,
        // status 0.
        EXPECT_EQ(report.get_status(), *c.message != '\0' ? 3 : 0);
        // The util finds the logic-cell child under the root by itself and takes it even if the
        // words are refused or missing.
        EXPECT_EQ(util.get_dtm_timing_node(), tree.root()->get_node(DTM_MT_LCELL_COMB));
    }
    // A root without a logic-cell node is refused; null arguments stay fatal.
    DTM_NODE empty;
    // The word is valid, so the refusal comes from the root alone, and it leaves the util without
    // a node.
    std::vector<std::string> storage{"DONE"};
    const std::vector<std::string*> list = hulm_lcell_utils_words(storage);
    DTM_TCL_REPORT report;
    TIS_HULM_LCELL_COMB_UTIL util;
    EXPECT_FALSE(util.push_string_set(&report, &list, &empty));
    EXPECT_EQ(report.get_msg(), "Could not perform requested action.\n");
    EXPECT_EQ(util.get_dtm_timing_node(), nullptr);
    EXPECT_FATAL_INTERNAL_ERROR(util.push_string_set(nullptr, &list, &empty),
                                "(report != 0) && (str_vector != 0) && (node != 0)", "TIS");
}
