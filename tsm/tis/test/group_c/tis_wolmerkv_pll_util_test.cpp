// Group-C PLL utils: the non-fractional compensation by mode, compensation and corner, its
// missing-data errors, board-delay sums and the partial-delay copies; the fractional mux table;
// the output and counter arcs; equality, accessors and dumps.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "astr_names.h"
#include "cfg_test.h"
#include "dtm_test.h"
#include "msg_test.h"
#include "tis_common_util.h"
#include "tis_test_enums.h"
#include "tis_wolmerkv_pll_util.h"

namespace
{
// Setting-dependent values are keyed by this enum and not by the bare setting number, so a tree
// that stores a delay for setting 3 has to translate the 3 here first or the value ends up under a
// different key.
DTM_ENUM pll_test_setting(int index)
{
    return DTM_NODE::get_dtm_enum_for_index(index);
}

// Port 194, used with this cast below, is the point inside the PLL where the path from input 7
// ends and the paths to the clock outputs begin.
DB_BURIED_PORT_TYPE pll_test_buried(int port)
{
    return static_cast<DB_BURIED_PORT_TYPE>(port);
}

std::string pll_test_dump(TIS_UTIL& util)
{
    std::ostringstream out;
    util.dump_util(out);
    return out.str();
}

// A PLL node under the pair (0, 0): e = 10, the feedback values, cascade 649 = 7, chain 689 at
// settings 0 (4), 1 (a = 300), 2 (n = 50), 3 (K0 = 9), 5 (g = 11), 910 at 0 (t = 100), 911 at
// 0 (b = 200).  `skip` leaves kinds out; a setting-chain kind is named as 100000 + kind * 10 +
// setting.
DTM_NODE* pll_test_node(std::set<int> skip = {}, int corner_global = 7000)
{
    // The numbers are chosen so that a wrong pick shows: the feedback values differ by whole
    // thousands and name their source in the result, while the chain delays are small enough not
    // to blur that. The caller owns the returned tree, and the tests hold it in a unique_ptr.
    DTM_TEST_TREE_BUILDER tree;
    auto put = [&](int kind, int value) {
        // A skipped kind is left out of the tree altogether instead of being stored as 0, because
        // the util treats an absent value as an error or a reason to fall back, while 0 would be
        // an ordinary delay.
        if (!skip.count(kind))
            tree.at({}).value(kind, {}, value);
    };
    auto chain = [&](int kind, int setting, int value) {
        // The offset of 100000 keeps setting-chain keys apart from plain kinds in the same set.
        // Kind 689 at setting 1 becomes 100000 + 6890 + 1 = 106891, so it can be dropped while the
        // other settings of 689 stay.
        if (!skip.count(100000 + kind * 10 + setting))
            tree.at({}).value(kind, {pll_test_setting(setting)}, value);
    };
    put(989, 10);
    put(625, 1000);
    put(626, 2000);
    put(627, 3000);
    put(628, 4000);
    put(624, 5000);
    put(629, 6000);
    put(1053, corner_global);
    put(649, 7);
    chain(689, 0, 4);
    chain(689, 1, 300);
    chain(689, 2, 50);
    chain(689, 3, 9);
    chain(689, 5, 11);
    chain(910, 0, 100);
    chain(911, 0, 200);
    return tree.take();
}

// A util of block type 1 with settings a = 1, n = 2, K0 = 3, g = 5, cascade depth 2 on output 2.
void pll_test_configure(TIS_WOLMERKV_PLL_UTIL& util, int block, int mode, int compensation, bool corner)
{
    // The enums are passed as plain integers and cast here, which lets a table row hold values
    // such as block types 6 and 7 that the util is expected to reject.
    util.set_block_type(static_cast<TIS_PLL_BLOCK_TYPE_ENUM>(block));
    util.set_operation_mode(static_cast<TIS_PLL_MODE_ENUM>(mode));
    util.set_compensation_type(static_cast<TIS_PLL_COMPENSATION_ENUM>(compensation));
    util.set_is_corner_pll(corner);
    // The first argument is the chain's index in the util, the second the setting stored for it.
    // Index 6 with setting 1 therefore selects the 300 stored for 689 at setting 1. Indexes not
    // set here stay at 0, which is why 910 and 911, and 689 for output 2, are stored at setting 0.
    util.set_eng_delay_chain_bit_setting(6, 1);
    util.set_eng_delay_chain_bit_setting(7, 2);
    util.set_eng_delay_chain_bit_setting(14, 3);
    util.set_eng_delay_chain_bit_setting(12, 5);
    util.set_num_extra_casc_counters(2, 2);
}

// Arcs to the clock outputs share one port type, so the output's index goes in as a third key.
// Index 0 and index 2 on port 22 are two separate arcs.
int pll_test_arc(const DTM_NODE* node, int from, int to, int index)
{
    return node->get_p2p_node_delay(in(from), out(to), DTM_NODE::get_dtm_enum_for_index(index));
}
}  // namespace

TEST(WolmerkvPllUtil, CompensationByModeCompensationAndCorner)
{
    // c = a - n - t + b = 350 for block types 1 and 2, g - n + a = 261 for type 3; L = l + c + f.
    const struct
    {
        const char* name;
        int block, mode, compensation;
        bool corner;
        int corner_global;  // value 1053 (0: absent)
        int expected;
    } rows[] = {
        {"normal, global", 1, 1, 1, false, 7000, 1000 + 360},
        {"normal, global, corner", 1, 1, 1, true, 7000, 7000 + 360},
        {"normal, global, corner without 1053", 1, 1, 1, true, 0, 6000 + 360},
        {"source-synchronous, local", 2, 5, 2, false, 7000, 2000 + 360},
        {"normal, local, corner", 1, 1, 2, true, 7000, 6000 + 360},
        {"normal, lvds", 1, 1, 3, false, 7000, 3000 + 360},
        {"zero-delay buffer without input buffer", 1, 2, 0, false, 7000, 4000 + 360},
        {"internal feedback", 2, 4, 0, false, 7000, 5000 + 360},
        {"lvds feedback block", 3, 4, 0, false, 7000, 5000 + 261 + 10},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        // Only whether corner_global is 0 matters here: 0 drops 1053 from the tree, any other
        // number keeps the node's default of 7000. Without 1053 a corner PLL with global
        // compensation falls back to 629, hence 6000 in the third row.
        std::unique_ptr<DTM_NODE> node(pll_test_node(r.corner_global ? std::set<int>{} : std::set<int>{1053}));
        TIS_WOLMERKV_PLL_UTIL util(node.get(), 3);
        pll_test_configure(util, r.block, r.mode, r.compensation, r.corner);
        // Both transitions are NONE, so a single pass runs on the unconditioned values the node
        // was built with.
        util.calc_util(DTM_NODE_NONE, DTM_NODE_NONE);
        const int l = r.expected;
        EXPECT_EQ(node->get_node_delay(static_cast<DTM_ENUM>(533)), l);
        // The compensation is taken off the way in: the arc carries f - L, for the first row 10 -
        // 1360 = -1350. A negative delay is the normal outcome here.
        EXPECT_EQ(node->get_p2p_node_delay(in(7), pll_test_buried(194)), 10 - l);
        // Output 0: K0 = 9; output 2: two cascaded counters of m (0 for block type 3) plus 4.
        const int m = r.block == 3 ? 0 : 7;
        // The full path is the sum of its two halves, so for the first row output 0 gets 9 + 10 -
        // 1360 = -1341. The arc from the buried port checked next holds the 9 alone; if the
        // compensation were applied there as well, it would count twice.
        EXPECT_EQ(pll_test_arc(node.get(), 7, 22, 0), 9 + 10 - l);
        EXPECT_EQ(node->get_p2p_node_delay(pll_test_buried(194), out(22), DTM_NODE::get_dtm_enum_for_index(0)), 9);
        // A cascade depth of 2 adds the 649 delay twice: 2 * 7 + 4 + 10 - 1360 = -1332 in the
        // first row. Block type 3 ignores the depth although it is configured, which leaves 4 + 10
        // - 5271 = -5257.
        EXPECT_EQ(pll_test_arc(node.get(), 7, 22, 2), 2 * m + 4 + 10 - l);
        // No feedback tree was handed to the util, so after the calculation it has to point at its
        // own node.
        EXPECT_EQ(util.get_fb_dtm_timing_node(), node.get());
    }
}

TEST(WolmerkvPllUtil, ExternalFeedbackSumsTheBoardDelayInRange)
{
    const struct
    {
        int extclk, fbin, board;
        int expected;  // L
    } rows[] = {
        {1, 2, 3000, 3003 + 360},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {-2000000000, -2000000000, 0, DTM_ILLEGAL_DELAY + 1 + 360},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.board);
        std::unique_ptr<DTM_NODE> node(pll_test_node());
        TIS_WOLMERKV_PLL_UTIL util(node.get(), 3);
        pll_test_configure(util, 1, 3, 0, false);
        // In mode 3 the feedback delay comes from these three fields and not from the tree, so the
        // values 624 to 629 stored in the node play no part in the expected results.
        util.set_extclk_delay(r.extclk);
        util.set_fbin_delay(r.fbin);
        util.set_board_delay(r.board);
        util.calc_util(DTM_NODE_NONE, DTM_NODE_NONE);
        EXPECT_EQ(node->get_node_delay(static_cast<DTM_ENUM>(533)), r.expected);
        // The negated delay has its own chance of hitting the illegal marker, which readers of the
        // arc would take for no arc at all. For the second row it is 10 - INT_MAX, still a valid
        // int.
        EXPECT_NE(node->get_p2p_node_delay(in(7), pll_test_buried(194)), DTM_ILLEGAL_DELAY);
    }
}

TEST(WolmerkvPllUtil, MissingDataIsFatal)
{
    // Rows differ from a working configuration in one respect: a value is dropped, or a mode,
    // compensation or block type is given that has no branch. The second row drops both 1053 and
    // 629, since losing 1053 alone still leaves the corner fallback. Setting 5 of 689 is tested
    // with block type 3 because the other supported types do not use it.
    const struct
    {
        std::set<int> skip;
        int block, mode, compensation;
        bool corner;
        const char* fatal;
    } rows[] = {
        {{625}, 1, 1, 1, false, "No global feedback delay"},
        {{1053, 629}, 1, 1, 1, true, "No global feedback delay"},
        {{629}, 1, 1, 2, true, "No corner local feedback delay"},
        {{626}, 1, 1, 2, false, "No local feedback delay"},
        {{627}, 1, 1, 3, false, "No lvds feedback delay"},
        {{}, 1, 1, 0, false, "Unknown feedback mode"},
        {{628}, 1, 2, 0, false, "No ZDB feedback delay"},
        {{624}, 1, 4, 0, false, "No internal feedback delay"},
        {{}, 1, 0, 0, false, "Unknown PLL operation mode"},
        {{649}, 2, 4, 0, false, "Cascade Counter Delay not found"},
        {{100000 + 6890 + 1}, 1, 4, 0, false, "Cannot find delay of one of the engineering delay chains"},
        {{100000 + 9110}, 1, 4, 0, false, "Cannot find delay of one of the engineering delay chains"},
        {{100000 + 6890 + 5}, 3, 4, 0, false, "Cannot find delay of one of the engineering delay chains"},
        {{}, 6, 4, 0, false, "Unsupported PLL type"},
        {{}, 7, 4, 0, false, "Unsupported PLL type"},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.fatal);
        std::unique_ptr<DTM_NODE> node(pll_test_node(r.skip));
        TIS_WOLMERKV_PLL_UTIL util(node.get(), 3);
        pll_test_configure(util, r.block, r.mode, r.compensation, r.corner);
        MSG_TEST_CAPTURE capture;
        // The trace naming the block type is a debug message, so the level is raised before the
        // calculation runs; the capture has to exist by then too.
        msg_test_set_debug_level(2);
        EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(DTM_NODE_NONE, DTM_NODE_NONE), r.fatal, "TIS");
        // The conversion to std::string makes this a comparison of text. Comparing two const char
        // pointers would compare addresses, and equal literals need not share one.
        if (std::string(r.fatal) != "Unsupported PLL type")
            continue;
        // The trace names the block type by its debug string.
        const std::string trace =
            std::string("Unsupported PLL type: ") + astr_get_debug_string(static_cast<TIS_PLL_BLOCK_TYPE_ENUM>(r.block));
        bool traced = false;
        // Checking the message kind matters because the fatal error also contains "Unsupported PLL
        // type". Only a debug message that carries the block type's name as well counts as the
        // trace.
        for (const MSG_TEST_RECORD& m : capture.messages())
            traced = traced || (m.kind == MSG_TEST_DEBUG && m.text.find(trace) != std::string::npos);
        EXPECT_TRUE(traced) << trace;
    }
}

// A zero-delay-buffer PLL fed through an input buffer needs both buffers' nodes.
TEST(WolmerkvPllUtil, ZeroDelayBufferThroughTheFeedbackBuffers)
{
    std::unique_ptr<DTM_NODE> node(pll_test_node());
    DTM_TEST_TREE_BUILDER fbin, fbout;
    fbin.at({}).arc(DTM_TEST_INPUT_OUTPUT, 10, 114, 70);
    fbout.at({}).arc(DTM_TEST_INPUT_OUTPUT, 9, 114, 80);
    // 999 is not among the values of pll_test_node, so it is added here. The expected feedback
    // delay is then 70 for the input buffer, 80 for the output buffer and 5 for this value, 155 in
    // total before the 360.
    node->add_node_delay(5, static_cast<DTM_ENUM>(999));
    TIS_WOLMERKV_PLL_UTIL util(node.get(), 3);
    pll_test_configure(util, 1, 2, 0, false);
    // This flag moves the mode away from value 628. With it off the same PLL would get 4000, as
    // the zero-delay row of the first test shows.
    util.set_is_fbin_driven_by_ibuf(true);
    // The builders keep ownership of these two trees and the util only borrows them, so fbin and
    // fbout have to outlive the calculation.
    util.set_fb_fbin_dtm_timing_node(fbin.root());
    util.set_fb_fbout_dtm_timing_node(fbout.root());
    util.calc_util(DTM_NODE_NONE, DTM_NODE_NONE);
    EXPECT_EQ(node->get_node_delay(static_cast<DTM_ENUM>(533)), 70 + 80 + 5 + 360);

    // Losing one buffer is fatal even though the tree still holds 628: once the feedback is known
    // to run through an input buffer, there is no fallback to the fixed value.
    util.set_fb_fbout_dtm_timing_node(nullptr);
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(DTM_NODE_NONE, DTM_NODE_NONE), "No ZDB feedback delay", "TIS");
}

// In the (0, 0) pass the 182 -> 257 and 73 -> 257 delays are copied to the other pairs, an
// absent one not at all.
TEST(WolmerkvPllUtil, PartialDelayCopies)
{
    for (bool with_q : {true, false})
    {
        SCOPED_TRACE(with_q);
        DTM_TEST_TREE_BUILDER tree;
        // The pass over all transitions runs the calculation once for each of these pairs, and a
        // pair without its feedback, cascade or chain values would end in one of the fatal errors
        // tested above.
        for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
        {
            const int a = DTM_NODE::m_input_condition[i], b = DTM_NODE::m_output_condition[i];
            tree.at({}).value(625, {a, b}, 1000).value(989, {a, b}, 10).value(649, {a, b}, 7);
            for (int setting : {0, 1, 2})
                tree.at({}).value(689, {pll_test_setting(setting), a, b}, 1);
            tree.at({}).value(910, {pll_test_setting(0), a, b}, 1).value(911, {pll_test_setting(0), a, b}, 1);
        }
        // These arcs carry no transitions and so belong to the (0, 0) pair, which is the source of
        // the copies.
        tree.at({}).arc(DTM_TEST_INPUT_OUTPUT, 182, 257, 40);
        if (with_q)
            tree.at({}).arc(DTM_TEST_INPUT_OUTPUT, 73, 257, 60);
        std::unique_ptr<DTM_NODE> node(tree.take());
        TIS_WOLMERKV_PLL_UTIL util(node.get(), 3);
        pll_test_configure(util, 1, 1, 1, false);
        TIS_COMMON_UTIL::calc_util_all_transitions(&util);
        const DTM_NODE_ENUM r = static_cast<DTM_NODE_ENUM>(61), f = static_cast<DTM_NODE_ENUM>(60);
        // The lookup does not fall back from a given pair to the unconditioned arc. That makes the
        // illegal delay a reliable sign that no copy was written, even while the (0, 0) arc itself
        // holds 40 or 60.
        auto p = [&](int from, DTM_NODE_ENUM a, DTM_NODE_ENUM b) {
            return node->get_p2p_node_delay(in(from), out(257), DTM_NONE, a, b);
        };
        // Each of the two delays leaves out one pair, and not the same one: 182 skips (r, r) and
        // 73 skips (f, f). With the 73 arc absent its three targets stay illegal, so the marker is
        // not copied as if it were a delay.
        EXPECT_EQ(p(182, r, f), 40);
        EXPECT_EQ(p(182, f, r), 40);
        EXPECT_EQ(p(182, f, f), 40);
        EXPECT_EQ(p(182, r, r), DTM_ILLEGAL_DELAY);
        EXPECT_EQ(p(73, r, r), with_q ? 60 : DTM_ILLEGAL_DELAY);
        EXPECT_EQ(p(73, r, f), with_q ? 60 : DTM_ILLEGAL_DELAY);
        EXPECT_EQ(p(73, f, r), with_q ? 60 : DTM_ILLEGAL_DELAY);
        EXPECT_EQ(p(73, f, f), DTM_ILLEGAL_DELAY);
    }
}

// With the switch off the feedback delays come from the util's own tree.
TEST(WolmerkvPllUtil, FeedbackFromOwnTreeWithTheSwitchOff)
{
    cfg_set_on("TIS_ENABLE_PROPER_FEEDBACK_MINMAX", false);
    std::unique_ptr<DTM_NODE> node(pll_test_node());
    std::unique_ptr<DTM_NODE> other(pll_test_node({}, 7000));
    // The second tree differs from the first in this one value. If it were still used, the result
    // would be 1 + 360 = 361 and not 1360.
    other->set_node_delay(1, static_cast<DTM_ENUM>(625));
    TIS_WOLMERKV_PLL_UTIL util(node.get(), 3);
    pll_test_configure(util, 1, 1, 1, false);
    util.set_fb_dtm_timing_node(other.get());
    util.calc_util(DTM_NODE_NONE, DTM_NODE_NONE);
    // The calculation replaces the feedback tree that was set, so the getter returns the util's
    // own node afterwards.
    EXPECT_EQ(util.get_fb_dtm_timing_node(), node.get());
    EXPECT_EQ(node->get_node_delay(static_cast<DTM_ENUM>(533)), 1000 + 360);
    // The switch is global state; without this call the tests that run later would also see it
    // off.
    cfg_test_clear_overrides();
}

TEST(WolmerkvPllUtil, FractionalMuxTable)
{
    // r = 1000, n = 300 on the node; q = 40, m = 200 and the feedback values on the feedback tree.
    const struct
    {
        const char* name;
        int mux1, mux2, clock_type;
        bool io_nodes;
        int board;
        int c;
        const char* trace;
    } rows[] = {
        {"direct", 0, 1, 1, false, 0, 1000 + 300 - 10 - 200, nullptr},
        {"unsupported mux 2", 0, 5, 1, false, 0, 1090, "Unsupported PLL_FBCLK_MUX_2 settings: 5"},
        {"global", 0, 0, 1, false, 0, 1000 + 300 - 20 - 200 - 40, nullptr},
        {"regional", 0, 0, 2, false, 0, 1000 + 300 - 30 - 200 - 40, nullptr},
        {"lvds", 2, 0, 1, false, 0, 1000 + 300 - 50 - 200 - 40, nullptr},
        {"cpri", 3, 0, 1, false, 0, 1000 + 300 - 10 - 200 - 40, "HACK: CPRI FB not supported yet"},
        {"unsupported mux 1", 7, 0, 1, false, 0, 1050, "Unsupported PLL_FBCLK_MUX_1 settings: 7"},
        {"io path with board", 1, 0, 1, true, 100, 1000 + 300 - (7 + 8 + 5 + 100) - 200 - 40, nullptr},
        {"io path without board", 1, 0, 1, true, DTM_ILLEGAL_DELAY, 1000 + 300 - 20 - 200 - 40, nullptr},
        {"io path without its buffers", 1, 0, 1, false, 100, 0, "BAD FB delay"},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        msg_test_start_capture();
        msg_test_set_debug_level(2);
        DTM_TEST_TREE_BUILDER n, f, fbin, fbout;
        // Compensation splits over two trees: r and n are read from the util's own node, q, m and
        // the feedback values from the feedback tree. Each value is stored in one of them only, so
        // a read from the wrong tree finds nothing.
        n.at({}).value(910, {pll_test_setting(0)}, 1000).value(689, {pll_test_setting(7)}, 300);
        f.at({}).value(911, {pll_test_setting(1)}, 40).value(689, {pll_test_setting(6)}, 200);
        f.at({}).value(624, {}, 10).value(625, {}, 20).value(626, {}, 30).value(627, {}, 50).value(999, {}, 5);
        fbin.at({}).arc(DTM_TEST_INPUT_OUTPUT, 10, 114, 7);
        fbout.at({}).arc(DTM_TEST_INPUT_OUTPUT, 9, 114, 8);
        TIS_WOLMERKV_FRACTIONAL_PLL_UTIL util(n.root(), 4);
        // Every index gets its own number as setting, so the four chain values can be told apart
        // by key: 910 is found at 0, 911 at 1, and 689 at 6 for m but at 7 for n. Two swapped
        // indexes would change the result.
        for (int setting = 0; setting < 24; ++setting)
            util.set_eng_delay_chain_bit_setting(setting, static_cast<short>(setting));
        util.set_fbclk_mux_1(r.mux1);
        util.set_fbclk_mux_2(r.mux2);
        util.set_compensation_clk_type(r.clock_type);
        util.set_board_delay(r.board);
        util.set_fb_dtm_timing_node(f.root());
        if (r.io_nodes)
        {
            util.set_fb_fbin_dtm_timing_node(fbin.root());
            util.set_fb_fbout_dtm_timing_node(fbout.root());
        }
        util.calc_util(DTM_NODE_NONE, DTM_NODE_NONE);
        EXPECT_EQ(n.root()->get_p2p_node_delay(in(3261), out(4350)), r.c);
        // The second output gets m back on top of c. In the row without buffers this still holds,
        // giving 0 + 200.
        EXPECT_EQ(n.root()->get_p2p_node_delay(in(3261), out(4516)), r.c + 200);
        if (r.trace != nullptr)
        {
            bool traced = false;
            for (const auto& message : msg_test_get_messages())
                traced = traced || message.text.find(r.trace) != std::string::npos;
            EXPECT_TRUE(traced) << r.trace;
        }
        // Capture starts and stops within a row, so a trace left by one row cannot satisfy the
        // check of the next.
        msg_test_stop_capture();
    }
    // A default-constructed util has neither its own node nor a feedback tree, and the calculation
    // stops on the missing feedback node before it reads any delay.
    TIS_WOLMERKV_FRACTIONAL_PLL_UTIL orphan;
    EXPECT_FATAL_INTERNAL_ERROR(orphan.calc_util(DTM_NODE_NONE, DTM_NODE_NONE), "m_fb_dtm_node", "TIS");
}

TEST(WolmerkvPllUtil, OutputAndCounterArcs)
{
    const struct
    {
        const char* name;
        int kind;  // 0 Wolmerk LVDS, 1 Jebro LVDS outside a corner, 2 Jebro in a corner, 3 counter
        int to_4359, to_4379, to_4427;
    } rows[] = {
        {"wolmerk lvds", 0, 100 + 15, 200 + 25, 300},
        {"jebro lvds", 1, 100 + 15 + 25, 200, 300},
        {"jebro lvds in a corner", 2, 100, 200 + 15 + 25, 300},
        {"counter", 3, 100, 200, 300 + 5},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        DTM_TEST_TREE_BUILDER tree;
        tree.at({}).value(689, {pll_test_setting(2)}, 15).value(689, {pll_test_setting(3)}, 25);
        tree.at({}).value(689, {pll_test_setting(4)}, 5);
        tree.at({}).arc(DTM_TEST_INPUT_OUTPUT, 3311, 4359, 100).arc(DTM_TEST_INPUT_OUTPUT, 3311, 4379, 200);
        for (int from : {834, 7007, 7008})
            tree.at({}).arc(DTM_TEST_INPUT_OUTPUT, from, 4427, 300);
        // The setters exist on the concrete classes only, so each branch configures a typed
        // pointer first and then hands it to this owner. The tree is declared earlier and
        // therefore outlives the util that points into it.
        std::unique_ptr<TIS_UTIL> util;
        if (r.kind == 0)
        {
            auto* lvds = new TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL(tree.root(), 1);
            lvds->set_lvdsclk_delay(2);
            lvds->set_loaden_delay(3);
            util.reset(lvds);
        }
        else if (r.kind < 3)
        {
            auto* lvds = new TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL(tree.root(), 1);
            lvds->set_lvdsclk_delay(2);
            lvds->set_loaden_delay(3);
            lvds->set_is_corner_pll(r.kind == 2);
            util.reset(lvds);
        }
        else
        {
            auto* counter = new TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL(tree.root(), 1);
            counter->set_cnt_delay(4);
            util.reset(counter);
        }
        util->calc_util(DTM_NODE_NONE, DTM_NODE_NONE);
        EXPECT_EQ(tree.root()->get_p2p_node_delay(in(3311), out(4359)), r.to_4359);
        EXPECT_EQ(tree.root()->get_p2p_node_delay(in(3311), out(4379)), r.to_4379);
        // The counter delay has to reach all three inputs; for the LVDS kinds the same loop shows
        // that 4427 stays at 300.
        for (int from : {834, 7007, 7008})
            EXPECT_EQ(tree.root()->get_p2p_node_delay(in(from), out(4427)), r.to_4427);
    }
    // A setting the model has no delay for leaves the arcs alone.
    DTM_TEST_TREE_BUILDER tree;
    tree.at({}).arc(DTM_TEST_INPUT_OUTPUT, 834, 4427, 300);
    TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL counter(tree.root(), 1);
    // Nothing is stored for setting 9. Unlike a missing chain delay in the PLL util, this is not
    // an error: the arc keeps its 300 and no illegal marker is added to it.
    counter.set_cnt_delay(9);
    counter.calc_util(DTM_NODE_NONE, DTM_NODE_NONE);
    EXPECT_EQ(tree.root()->get_p2p_node_delay(in(834), out(4427)), 300);
}

TEST(WolmerkvPllUtil, EqualityAccessorsAndDumps)
{
    TIS_WOLMERKV_PLL_UTIL a, b;
    // Feedback source and output compensation are carried for the dump but left out of the
    // comparison, so two PLLs that differ in them alone can share a util. The cascade depth
    // changes the calculated delays and does count.
    b.set_feedback_source(3);
    b.set_output_compensation(5);
    EXPECT_TRUE(a.util_equals(&b));
    b.set_num_extra_casc_counters(9, 1);
    EXPECT_FALSE(a.util_equals(&b));
    TIS_WOLMERKV_FRACTIONAL_PLL_UTIL fa, fb;
    // The location type is likewise ignored by equality, while the mux setting in the next step
    // separates the two.
    fb.set_location_type(TIS_WOLMERKV_FRACTIONAL_PLL_TOP_BOTTOM);
    EXPECT_TRUE(fa.util_equals(&fb));
    fb.set_fbclk_mux_2(1);
    EXPECT_FALSE(fa.util_equals(&fb));
    EXPECT_FALSE(fa.util_equals(&a));
    TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL ja, jb;
    jb.set_is_corner_pll(true);
    EXPECT_FALSE(ja.util_equals(&jb));
    TIS_WOLMERKV_PLL_RECONFIG_UTIL plain;
    // This comparison does not look at the other object's class, so it answers true even for a PLL
    // util. Callers have to compare within one util type.
    EXPECT_TRUE(plain.util_equals(&a));
    EXPECT_TRUE(plain.push_string_set(nullptr, nullptr, nullptr));
    EXPECT_TRUE(a.push_string_set(nullptr, nullptr, nullptr));

    // There are 24 chain settings, 0 to 23, and they start at 0. The checks that follow step just
    // outside either end, through both the getter and the setter. The cascade depths have 10
    // entries and report a bad index with a different message.
    EXPECT_EQ(a.get_eng_delay_chain_bit_setting(23), 0);
    EXPECT_FATAL_INTERNAL_ERROR(a.get_eng_delay_chain_bit_setting(24), "PLL engineering delay chain index out of range",
                                "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(fa.set_eng_delay_chain_bit_setting(-1, 1),
                                "PLL engineering delay chain index out of range", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(fa.get_eng_delay_chain_bit_setting(24), "PLL engineering delay chain index out of range",
                                "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(a.get_num_extra_casc_counters(10), "invalid vector<T> subscript", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(a.set_num_extra_casc_counters(-1, 1), "invalid vector<T> subscript", "TIS");

    // The leading number is the util's index, -1 when none was given to the constructor.
    EXPECT_EQ(pll_test_dump(plain), "\n-1 : TIS_WOLMERKV_PLL_RECONFIG_UTIL\n");
    TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL counter(nullptr, 6);
    counter.set_cnt_delay(12);
    EXPECT_EQ(pll_test_dump(counter), "\n6 : TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL\n\tm_cnt_delay = 12\n");
    jb.set_loaden_delay(2);
    EXPECT_EQ(pll_test_dump(jb),
              "\n-1 : TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL\n\tm_loaden_delay = 2\n\tm_lvdsclk_delay = 0\n"
              "\tm_is_corner_pll = 1\n");
    const std::string pll = pll_test_dump(b);
    // rfind with position 0 can match at the very start only, so this tests a prefix without
    // scanning the rest of the dump.
    EXPECT_EQ(pll.rfind("\n-1 : TIS_WOLMERKV_PLL_UTIL\n\tm_block_type = 0\n", 0), 0u) << pll;
    EXPECT_NE(pll.find("\tm_num_extra_casc_counters:\n\t\t0: 0\n"), std::string::npos);
    // Searching across the line break ties entry 9 to the heading that follows, which shows that
    // the list of cascade depths ends there.
    EXPECT_NE(pll.find("\t\t9: 1\n\tm_eng_delay_chain_bit_setting:\n\t\t0: 0\n"), std::string::npos);
    EXPECT_NE(pll.find("\tm_feedback_source = 3\n"), std::string::npos);
    EXPECT_NE(pll.find("\tm_fbout_obuf_atom_id = -1\n"), std::string::npos);
}
