// The PLL, memory, multiplier and clock-buffer utils of group A.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cfg.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "msg_test.h"
#include "tis_hulm_util.h"

namespace
{
constexpr DTM_NODE_ENUM PLL_RISE = static_cast<DTM_NODE_ENUM>(61);
constexpr DTM_NODE_ENUM PLL_FALL = static_cast<DTM_NODE_ENUM>(60);
constexpr DTM_NODE_ENUM PLL_NONE = DTM_NODE_NONE;

int idx(int index)
{
    return DTM_NODE::get_dtm_enum_for_index(index);
}

// A PLL's own node: V 400, with the settings s[i] = i: CLKCOMP 20 (index 0), N counter 10
// (index 7), outputs 1 .. 5 (indexes 14 .. 18).  Its feedback node: FB (global) 100, FBCOMP 30
// (index 1), M counter 50 (index 6), no V.
void pll_node(DTM_TEST_TREE_BUILDER& tree)
{
    // The same values are stored for five edge pairs, so one tree can serve calc_util calls for
    // different edges.
    for (int p = 0; p < 5; ++p)
    {
        const int in = DTM_NODE::m_input_condition[p];
        const int out = DTM_NODE::m_output_condition[p];
        // The counters and the outputs share kind 689 and are told apart only by the index enum,
        // so a chain's setting decides which entry it reads.
        tree.at({}).value(989, {in, out}, 400).value(910, {idx(0), in, out}, 20).value(689, {idx(7), in, out}, 10);
        for (int k = 0; k < 5; ++k)
            tree.at({}).value(689, {idx(14 + k), in, out}, k + 1);
    }
}

void feedback_node(DTM_TEST_TREE_BUILDER& tree)
{
    for (int p = 0; p < 5; ++p)
    {
        const int in = DTM_NODE::m_input_condition[p];
        const int out = DTM_NODE::m_output_condition[p];
        tree.at({}).value(625, {in, out}, 100).value(911, {idx(1), in, out}, 30).value(689, {idx(6), in, out}, 50);
    }
}

// Gives each chain the setting equal to its own index, so chain 7 reads the entry under idx(7) and
// the trees can name an entry by chain number. It also sets mode 1, which uses the global feedback
// delay; a test that needs another mode must set it afterwards.
TIS_HULM_PLL_UTIL& settings(TIS_HULM_PLL_UTIL& util)
{
    for (int i = 0; i < TIS_PLL_ENG_DELAY_CHAIN_MAX; ++i)
        util.set_eng_delay_chain_bit_setting(i, static_cast<short>(i));
    util.set_operation_mode(static_cast<TIS_PLL_MODE_ENUM>(1));
    return util;
}

// Reads the arc to clock output k. These arcs share port 22 and differ by the condition 396 + k.
// They start at buried port 194 if from_buried is not zero, else at input 7; the two port enums
// need separate calls.
int clock_arc(DTM_NODE* n, int from_buried, int k, DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    const auto clock_out = static_cast<DB_OUTPUT_PORT_TYPE>(22);
    const auto condition = static_cast<DTM_ENUM>(396 + k);
    return from_buried ? n->get_p2p_node_delay(static_cast<DB_BURIED_PORT_TYPE>(194), clock_out, condition, in, out)
                       : n->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(7), clock_out, condition, in, out);
}
}  // namespace

TEST(TisHulmPll, CompensationAndClockArcs)
{
    DTM_TEST_TREE_BUILDER tree;
    pll_node(tree);
    DTM_TEST_TREE_BUILDER feedback;
    feedback_node(feedback);
    TIS_HULM_PLL_UTIL util(tree.root(), 0);
    settings(util).set_block_type(static_cast<TIS_PLL_BLOCK_TYPE_ENUM>(7));
    util.set_fb_dtm_timing_node(feedback.root());
    util.calc_util(PLL_RISE, PLL_FALL);
    DTM_NODE* n = tree.root();
    // P = 100 + 30 + 50 + 0 - 20 - 10 = 150; D = 400 - 150 = 250.
    EXPECT_EQ(n->get_node_delay(static_cast<DTM_ENUM>(533), PLL_RISE, PLL_FALL), 150);
    EXPECT_EQ(n->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(7), static_cast<DB_BURIED_PORT_TYPE>(194),
                                    DTM_NONE, PLL_RISE, PLL_FALL),
              250);
    // An arc from input 7 carries D plus the delay of its output chain, 251 for k = 0 up to 255
    // for k = 4. An arc from buried port 194 carries the chain delay alone, since D is already on
    // the arc that leads to 194.
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ(clock_arc(n, false, k, PLL_RISE, PLL_FALL), 250 + k + 1) << k;
        EXPECT_EQ(clock_arc(n, true, k, PLL_RISE, PLL_FALL), k + 1) << k;
    }
    EXPECT_EQ(n->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(7), static_cast<DB_OUTPUT_PORT_TYPE>(4142),
                                    DTM_NONE, PLL_RISE, PLL_FALL),
              250);
    EXPECT_EQ(util.get_fb_dtm_timing_node(), feedback.root());
}

TEST(TisHulmPll, MissingChainDelaysCountAsZero)
{
    // One node without V, compensation inputs, N counter or outputs, which is its own feedback.
    DTM_TEST_TREE_BUILDER tree;
    feedback_node(tree);
    // The node is also its own feedback, so this V enters twice: once in P and once in D = V - P.
    tree.at({}).value(989, {61, 61}, 400);
    DTM_NODE* n = tree.root();
    TIS_HULM_PLL_UTIL util(n, 0);
    settings(util).calc_util(PLL_RISE, PLL_RISE);
    EXPECT_EQ(util.get_fb_dtm_timing_node(), n);
    // P = 100 + 30 + 50 + 400 (the feedback node's V) - 0 - 0; D = 400 - 580.
    EXPECT_EQ(n->get_node_delay(static_cast<DTM_ENUM>(533), PLL_RISE, PLL_RISE), 580);
    // The negative delay is stored as it is. With no output chain on the node, the arc from input
    // 7 is D + 0 and the one from 194 is 0, not an illegal delay.
    EXPECT_EQ(clock_arc(n, false, 3, PLL_RISE, PLL_RISE), -180);
    EXPECT_EQ(clock_arc(n, true, 3, PLL_RISE, PLL_RISE), 0);
}

TEST(TisHulmPll, FeedbackNodeModesAndFaults)
{
    DTM_TEST_TREE_BUILDER own;
    pll_node(own);
    DTM_TEST_TREE_BUILDER feedback;
    // This node has a delay for mode 2 (628) and one for CPRI feedback (627), but no global one
    // (625), so the runs below show which value each mode looks for.
    feedback.at({}).value(628, {61, 61}, 130).value(689, {idx(6), 61, 61}, 50).value(627, {61, 61}, 90);
    TIS_HULM_PLL_UTIL util(own.root(), 0);
    settings(util).set_operation_mode(static_cast<TIS_PLL_MODE_ENUM>(2));
    util.set_fb_dtm_timing_node(feedback.root());
    util.calc_util(PLL_RISE, PLL_RISE);
    // The feedback node's ZDB delay and M counter; its compensation input is missing: 130 + 50 - 20 - 10.
    EXPECT_EQ(own.root()->get_node_delay(static_cast<DTM_ENUM>(533), PLL_RISE, PLL_RISE), 150);
    EXPECT_EQ(util.get_fb_dtm_timing_node(), feedback.root());

    // CPRI feedback: the keyed delay, else the plain one (keys of PLL 1 .. 8 lie beyond the
    // settings the model's tables hold, so the plain value answers here).
    util.set_is_cpri_feedback(true);
    util.set_pll_index(2);
    util.set_quad_index(1);
    util.set_channel_index(3);
    util.calc_util(PLL_RISE, PLL_RISE);
    EXPECT_EQ(own.root()->get_node_delay(static_cast<DTM_ENUM>(533), PLL_RISE, PLL_RISE), 110);

    util.set_is_cpri_feedback(false);
    // The same util is used again after each failure with only the mode changed. Mode 3 is not
    // known at all, while modes 4 and 1 are known but find no delay on this feedback node.
    util.set_operation_mode(static_cast<TIS_PLL_MODE_ENUM>(3));
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(PLL_RISE, PLL_RISE), "Unknown PLL operation mode", "TIS");
    util.set_operation_mode(static_cast<TIS_PLL_MODE_ENUM>(4));
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(PLL_RISE, PLL_RISE), "No internal FB delay", "TIS");
    util.set_operation_mode(static_cast<TIS_PLL_MODE_ENUM>(1));
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(PLL_RISE, PLL_RISE), "No global FB delay", "TIS");
    util.set_operation_mode(static_cast<TIS_PLL_MODE_ENUM>(2));
    // Mode 2 is back, so the feedback delay is found and the M counter is what fails: chain 6 now
    // asks for idx(9), which the node does not hold. That is fatal, while the missing compensation
    // input counted as zero.
    util.set_eng_delay_chain_bit_setting(6, 9);
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(PLL_RISE, PLL_RISE), "Cannot find delay of one of the engineering delay chains",
                                "TIS");
    // Valid indexes run from 0 to 23, and the getter and the setter both check the range.
    EXPECT_FATAL_INTERNAL_ERROR(util.get_eng_delay_chain_bit_setting(24), "PLL engineering delay chain index out of range",
                                "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(util.set_eng_delay_chain_bit_setting(-1, 0),
                                "PLL engineering delay chain index out of range", "TIS");
}

TEST(TisHulmPll, FeedbackNodeReplacedWhenTheSwitchIsOff)
{
    cfg_set_on("TIS_ENABLE_PROPER_FEEDBACK_MINMAX", false);
    DTM_TEST_TREE_BUILDER own;
    pll_node(own);
    // One node holds its own delays and the feedback ones, because with the switch off calc_util
    // drops the node it was given and takes its own; the empty one could not supply a global
    // delay.
    feedback_node(own);
    DTM_NODE other;
    TIS_HULM_PLL_UTIL util(own.root(), 0);
    settings(util).set_fb_dtm_timing_node(&other);
    util.calc_util(PLL_RISE, PLL_RISE);
    EXPECT_EQ(util.get_fb_dtm_timing_node(), own.root());
}

TEST(TisHulmPll, PartialDelayCopiesTheUnconditionedArcs)
{
    DTM_TEST_TREE_BUILDER tree;
    pll_node(tree);
    feedback_node(tree);
    tree.at({}).arc(DTM_TEST_INPUT_OUTPUT, 182, 257, 70).arc(DTM_TEST_INPUT_OUTPUT, 73, 257, 80);
    TIS_HULM_PLL_UTIL util(tree.root(), 0);
    settings(util).calc_util(PLL_RISE, PLL_RISE);
    DTM_NODE* n = tree.root();
    auto arc = [&](int from, DTM_NODE_ENUM in, DTM_NODE_ENUM out) {
        return n->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(from), static_cast<DB_OUTPUT_PORT_TYPE>(257),
                                     DTM_NONE, in, out);
    };
    EXPECT_EQ(arc(182, PLL_FALL, PLL_FALL), DTM_ILLEGAL_DELAY);  // only the pair (0, 0) copies
    // The copies split by edge: the arc from 182 goes to the three pairs with a falling edge, the
    // arc from 73 to rising/rising and not to falling/falling. A pair that gets no copy reads as
    // illegal, not as the unconditioned delay.
    util.calc_util(PLL_NONE, PLL_NONE);
    EXPECT_EQ(arc(182, PLL_RISE, PLL_FALL), 70);
    EXPECT_EQ(arc(182, PLL_FALL, PLL_RISE), 70);
    EXPECT_EQ(arc(182, PLL_FALL, PLL_FALL), 70);
    EXPECT_EQ(arc(182, PLL_RISE, PLL_RISE), DTM_ILLEGAL_DELAY);
    EXPECT_EQ(arc(73, PLL_RISE, PLL_RISE), 80);
    EXPECT_EQ(arc(73, PLL_FALL, PLL_FALL), DTM_ILLEGAL_DELAY);

    TIS_HULM_PLL_UTIL a;
    TIS_HULM_PLL_UTIL b;
    b.set_fb_dtm_timing_node(n);
    EXPECT_TRUE(a.util_equals(&b));  // the feedback node is not compared
    // Only the last chain is changed, so the comparison has to reach the end of the settings.
    b.set_eng_delay_chain_bit_setting(23, 1);
    EXPECT_FALSE(a.util_equals(&b));
}

// --- Memory, multiplier, clock buffer ------------------------------------------------------------

namespace
{
// The current device is shared by the tests of this program, so a test that sets one ends with
// dmgr_test_reset; otherwise the next test would run with this family.
void set_device(int family)
{
    DEV_TEST_DEVICE_BUILDER d;
    d.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
    dmgr_test_set_current_device(d.build());
}
}  // namespace

TEST(TisHulmEc, WritesTheSetUpTimeAndTheRegisterValues)
{
    set_device(14);
    const struct
    {
        // The minimum time, stored as kind 770. The registers get the larger of it and the 300
        // stored as kind 540: 250 gives 300, and 320 stays 320.
        int tmin;
        int expected;
    } cases[] = {{250, 300}, {320, 320}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tmin);
        DTM_TEST_TREE_BUILDER tree;
        // The set-up time is what is left of 300 after the register's 40 and the 60 of the arc
        // into it: 300 - 40 - 60 = 200. The minimum time has no part in it, so both cases expect
        // 200.
        tree.at({}).value(540, {61, 61}, 300).reg(88, 7, 40, 61, 61).arc(DTM_TEST_INPUT_BURIED, 35, 88, 60, 0, 61, 61);
        tree.at({}).value(770, {61, 61}, c.tmin);
        TIS_HULM_EC_UTIL util(tree.root(), 0);
        util.set_ec_block_type(TIS_HULM_EC_UTIL::TIS_MEAB);
        util.calc_util(PLL_RISE, PLL_RISE);
        EXPECT_EQ(tree.root()->get_node_delay(static_cast<DTM_ENUM>(769), PLL_RISE, PLL_RISE), 200);
        // One run writes the same value to these ten registers, although the tree has data for
        // register 88 only.
        for (int reg : {88, 87, 86, 89, 90, 93, 92, 91, 94, 95})
            EXPECT_EQ(tree.root()->get_ff_node_delay(static_cast<DB_BURIED_PORT_TYPE>(reg), static_cast<DTM_ENUM>(24),
                                                     PLL_RISE, PLL_RISE),
                      c.expected)
                << reg;
    }
    // Without c, d or e no set-up value is written; a missing c leaves t.
    DTM_TEST_TREE_BUILDER partial;
    partial.at({}).value(770, {61, 61}, 250);
    TIS_HULM_EC_UTIL util(partial.root(), 0);
    util.set_ec_block_type(TIS_HULM_EC_UTIL::TIS_MEAB);
    util.calc_util(PLL_RISE, PLL_RISE);
    EXPECT_EQ(partial.root()->get_node_delay(static_cast<DTM_ENUM>(769), PLL_RISE, PLL_RISE), DTM_ILLEGAL_DELAY);
    EXPECT_EQ(partial.root()->get_ff_node_delay(static_cast<DB_BURIED_PORT_TYPE>(95), static_cast<DTM_ENUM>(24), PLL_RISE,
                                                PLL_RISE),
              250);
    // The minimum time is the one value the run cannot do without: the node has it for rising
    // edges only, so the falling pair stops.
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(PLL_FALL, PLL_FALL), "tmin != DTM_ILLEGAL_DELAY", "TIS");
    dmgr_test_reset();
}

TEST(TisHulmEc, ScriptedSetUpAndDump)
{
    DTM_TEST_TREE_BUILDER tree;
    // Creates the nodes without values. The path is enough for the util to find its block, so the
    // second DONE fails on the missing time and not on a missing node.
    tree.at({6, 79});
    const struct
    {
        // One util goes through the steps, so their order matters: the first DONE comes before
        // MEAB has set the block type, and the mode set by ROM must survive the later steps.
        std::vector<std::string> words;
        bool result;
        const char* message;
    } steps[] = {
        {{"DONE"}, false, "Could not perform requested action.\n"},  // not a MEAB yet
        {{"MODE", "DUAL_PORT"}, false, "Unknown MODE \"DUAL_PORT\"\n"},
        {{"MODE"}, false, "Please supply the 2nd string for mode\n"},
        {{"MODE", "ROM"}, true, ""},
        {{"MEAB"}, true, ""},
        {{"DONE"}, false, "Could not perform requested action.\n"},  // the model has no minimum time
        {{"RAM"}, false, "Could not perform requested action.\n"},
    };
    set_device(14);
    TIS_HULM_EC_UTIL util;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.words[0]);
        std::vector<std::string> storage = step.words;
        std::vector<std::string*> list;
        for (std::string& w : storage)
            list.push_back(&w);
        DTM_TCL_REPORT report;
        EXPECT_EQ(util.push_string_set(&report, &list, tree.root()), step.result);
        EXPECT_EQ(report.get_msg(), step.message);
    }
    EXPECT_EQ(util.get_dtm_timing_node(), tree.root()->get_node(static_cast<DTM_NODE_ENUM>(6), static_cast<DTM_NODE_ENUM>(79)));
    util.set_index(7);
    std::ostringstream out;
    util.dump_util(out);
    // ROM is shown as READ ONLY, and MEAB is still the block type although RAM came last, because
    // the refused word left it as it was. The physical port was not set and prints as ILLEGAL.
    EXPECT_EQ(out.str(), "\n7 :TIS_HULM_EC_UTIL\n\tm_block_type = MEAB\n\tm_mode = READ ONLY\n"
                         "\tm_physical_port = ILLEGAL\n");
    EXPECT_EQ(TIS_HULM_EC_UTIL::get_mode_dtm_enum(TIS_HULM_EC_UTIL::TIS_EC_READ_ONLY), 579);
    // A mode outside the known ones gives 0 and no failure.
    EXPECT_EQ(TIS_HULM_EC_UTIL::get_mode_dtm_enum(static_cast<TIS_HULM_EC_UTIL::TIS_EC_RAM_MODE>(9)), 0);
    dmgr_test_reset();
}

TEST(TisHulmMacMult, NineBitModeWritesTheArcs)
{
    set_device(14);
    DTM_TEST_TREE_BUILDER tree;
    const int kinds[] = {211, 212, 215, 216, 219, 220, 223, 224};
    // Each delay kind gets its own value, 100 to 107, so an expected arc delay names its source.
    for (int i = 0; i < 8; ++i)
        tree.at({}).value(kinds[i], {61, 61}, 100 + i);
    // The minimum times have no edges in their key, only an entry for the width: 71 is read in 18
    // x 18 mode and 72 in 9 x 9 mode.
    tree.at({}).value(770, {71}, 33).value(770, {72}, 44);
    TIS_HULM_MAC_MULT_UTIL util(tree.root(), 0);
    util.calc_util(PLL_RISE, PLL_RISE);  // 18 x 18: registers only
    const auto data_out = static_cast<DB_OUTPUT_PORT_TYPE>(3);
    EXPECT_EQ(tree.root()->get_p2p_node_delay(static_cast<DB_BURIED_PORT_TYPE>(0), data_out, DTM_NONE, PLL_RISE, PLL_RISE),
              DTM_ILLEGAL_DELAY);
    EXPECT_EQ(tree.root()->get_ff_node_delay(static_cast<DB_BURIED_PORT_TYPE>(3), static_cast<DTM_ENUM>(24), PLL_RISE, PLL_RISE), 33);
    // The same node is computed again in the other mode: the registers now read 44, and the arcs
    // appear, 101 from kind 212 and 107 from kind 224.
    util.set_is_9b_multiplier(true);
    util.calc_util(PLL_RISE, PLL_RISE);
    EXPECT_EQ(tree.root()->get_p2p_node_delay(static_cast<DB_BURIED_PORT_TYPE>(1), data_out, DTM_NONE, PLL_RISE, PLL_RISE), 101);
    EXPECT_EQ(tree.root()->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(172), data_out, DTM_NONE, PLL_RISE, PLL_RISE), 107);
    EXPECT_EQ(tree.root()->get_ff_node_delay(static_cast<DB_BURIED_PORT_TYPE>(0), static_cast<DTM_ENUM>(24), PLL_RISE, PLL_RISE), 44);
    // The arc delays exist for rising edges only, so this mode fails for the falling pair.
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(PLL_FALL, PLL_FALL), "delay != DTM_ILLEGAL_DELAY", "TIS");
    std::ostringstream out;
    util.dump_util(out);
    EXPECT_EQ(out.str(), "\n0 : TIS_HULM_MAC_MULT_UTIL\n\tm_is_9b_multiplier = true (9x9 bit multiplication mode)\n");
    dmgr_test_reset();
}

// A scripted DONE on a model that lacks a value the computation reads is refused, in either mode,
// and computes once the model holds it.
TEST(TisHulmMacMult, ScriptedDoneNeedsTheModelsValues)
{
    set_device(14);
    DTM_TEST_TREE_BUILDER tree;
    tree.at({1});
    TIS_HULM_MAC_MULT_UTIL util;
    // Runs one word on the shared util, so a flag set by one push holds for the next. The word is
    // taken by value because the list needs the address of a string that is not const and lives
    // through the call.
    auto push = [&](std::string word) {
        std::vector<std::string*> list{&word};
        DTM_TCL_REPORT report;
        const bool result = util.push_string_set(&report, &list, tree.root());
        EXPECT_EQ(report.get_msg(), result ? "" : "Could not perform requested action.\n") << word;
        return result;
    };
    EXPECT_FALSE(push("DONE"));  // 18 x 18: no minimum time at (770, 71)
    const auto data_out = static_cast<DB_OUTPUT_PORT_TYPE>(3);
    const auto tco = static_cast<DTM_ENUM>(24);
    DTM_NODE* block = tree.root()->get_node(static_cast<DTM_NODE_ENUM>(1));
    tree.at({1}).value(770, {71}, 33).value(770, {72}, 44);
    EXPECT_TRUE(push("DONE"));
    // No edges were given to DONE or to the minimum time, yet falling/rising has a value: DONE
    // goes through edge pairs by itself.
    EXPECT_EQ(block->get_ff_node_delay(static_cast<DB_BURIED_PORT_TYPE>(2), tco, PLL_FALL, PLL_RISE), 33);

    EXPECT_TRUE(push("9B_MULTIPLIER"));
    const int kinds[] = {211, 212, 215, 216, 219, 220, 223, 224};
    for (int i = 0; i < 8; ++i)
        for (const auto& [in, out] : {std::pair{61, 61}, std::pair{61, 60}, std::pair{60, 61}, std::pair{60, 60}})
            tree.at({1}).value(kinds[i], {in, out}, 100 + i);
    EXPECT_FALSE(push("DONE"));  // the unconditioned pair has no arc values
    // The rising/rising delay is present, yet its arc is still missing: the refusal comes before
    // that pair is computed.
    EXPECT_EQ(block->get_p2p_node_delay(static_cast<DB_BURIED_PORT_TYPE>(0), data_out, DTM_NONE, PLL_RISE, PLL_RISE),
              DTM_ILLEGAL_DELAY);
    for (int i = 0; i < 8; ++i)
        tree.at({1}).value(kinds[i], {}, 100 + i);
    EXPECT_TRUE(push("DONE"));
    EXPECT_EQ(block->get_p2p_node_delay(static_cast<DB_BURIED_PORT_TYPE>(0), data_out, DTM_NONE, PLL_RISE, PLL_RISE), 100);
    // 44 replaces the 33 of the first DONE, since 9 x 9 mode reads the entry at 72.
    EXPECT_EQ(block->get_ff_node_delay(static_cast<DB_BURIED_PORT_TYPE>(2), tco, PLL_FALL, PLL_RISE), 44);
    dmgr_test_reset();
}

TEST(TisHulmClkBuf, PciClockFromTheSideTable)
{
    TIS_HULM_CLK_BUF_UTIL plain;
    EXPECT_FALSE(plain.get_is_source_dqs_pci_pin());
    EXPECT_EQ(plain.get_pin_index(), 0);
    EXPECT_EQ(plain.get_pci_delay_chain_setting(), 0);
    EXPECT_EQ(plain.get_pin_side(), DTM_NONE);

    DTM_TEST_TREE_BUILDER tree;
    // The delay is a sum from two tables: kind 46 for the pin's side, where pin index 3 reads
    // idx(13), and kind 103 for the delay chain, where setting 2 reads idx(2); 300 + 45 = 345.
    tree.at({}).value(46, {idx(13), 61, 61}, 300).value(103, {idx(2), 61, 61}, 45);
    TIS_HULM_CLK_BUF_UTIL util;
    util.set_dtm_timing_node(tree.root());
    util.set_pin_side(static_cast<DTM_ENUM>(46));
    util.set_pin_index(3);
    util.set_pci_delay_chain_setting(2);
    const auto in_clk = static_cast<DB_INPUT_PORT_TYPE>(71);
    const auto clock_out = static_cast<DB_OUTPUT_PORT_TYPE>(22);
    // Side, pin and setting are already in place, so the flag alone decides: while it is off,
    // calc_util returns without writing or failing.
    util.calc_util(PLL_RISE, PLL_RISE);  // not fed by a DQS PCI pin: nothing
    EXPECT_EQ(tree.root()->get_p2p_node_delay(in_clk, clock_out, DTM_NONE, PLL_RISE, PLL_RISE), DTM_ILLEGAL_DELAY);
    util.set_is_source_dqs_pci_pin(true);
    util.calc_util(PLL_RISE, PLL_RISE);
    EXPECT_EQ(tree.root()->get_p2p_node_delay(in_clk, clock_out, DTM_NONE, PLL_RISE, PLL_RISE), 345);
    EXPECT_FALSE(util.util_equals(&plain));
    // Once the flag is on, missing table values are fatal; both are stored for rising edges only.
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(PLL_FALL, PLL_FALL), "Cannot find P2P delay for DQS pin to CLKBUF", "TIS");
}
