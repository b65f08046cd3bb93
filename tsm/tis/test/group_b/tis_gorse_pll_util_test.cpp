// Group-B PLLs: the util's compensation by feedback mode, engineering chains, counter arcs and
// partial-delay arcs, and the calculator's PLL state fill, visits and input-clock uncertainty.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "acf_test.h"
#include "cdb_atom_test.h"
#include "cfg.h"
#include "cfg_test.h"
#include "cut_attributes.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "msg_test.h"
#include "tis_gorse_atom_calculator.h"
#include "tis_gorse_device.h"
#include "tis_gorse_pll_util.h"
#include "tis_manager_impl.h"

namespace
{
// Offset for two kinds of tag. In the timing values it is added to a chain setting, so setting 3
// is looked up under 0x10003. In the counter arcs it is added to the counter's index.
constexpr int PLL_TAG_BASE = 0x10000;
// Every combination of 61 and 60, plus the pair {0, 0}. Values stored for each of them let a test
// calculate with whichever pair it needs.
constexpr int PLL_PAIRS[][2] = {{61, 61}, {61, 60}, {60, 61}, {60, 60}, {0, 0}};

DTM_NODE_ENUM pll_ne(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}

// The values every computation reads, for every pair: VCO adder 989 = 100, cascade delay 649 =
// 7, the chains 910[1] = 11, 911[2] = 22, 689[3] = 50, 689[4] = 44 (E = 17), 689[12] = 60
// without pair, and the counter chains 689[20 + k] = 20 + k without pair.
void pll_common_values(DTM_TEST_TREE_BUILDER& tree)
{
    // The adder, the cascade delay and the first four chain values are stored once per pair
    // because the lookup is made with the pair of the calculation.
    for (const auto& t : PLL_PAIRS)
    {
        tree.value(989, {t[0], t[1]}, 100).value(649, {t[0], t[1]}, 7);
        tree.value(910, {PLL_TAG_BASE + 1, t[0], t[1]}, 11).value(911, {PLL_TAG_BASE + 2, t[0], t[1]}, 22);
        // With these numbers 17 = 11 + 50 - 44. The 22 of the second chain is not part of that
        // sum.
        tree.value(689, {PLL_TAG_BASE + 3, t[0], t[1]}, 50).value(689, {PLL_TAG_BASE + 4, t[0], t[1]}, 44);
    }
    tree.value(689, {PLL_TAG_BASE + 12}, 60);
    // The delay equals the chain setting, and each counter has its own, so the result of a counter
    // arc shows which counter's chain was read.
    for (int k = 0; k < 10; ++k)
        tree.value(689, {PLL_TAG_BASE + 20 + k}, 20 + k);
}

// A util of block type 1 whose chains point at the common values.
void pll_chains(TIS_GORSE_PLL_UTIL& util)
{
    // A test that needs another block type sets it after this helper, since the helper overwrites
    // the type.
    util.set_block_type(static_cast<TIS_PLL_BLOCK_TYPE_ENUM>(1));
    util.set_eng_delay_chain_bit_setting(0, 1);
    util.set_eng_delay_chain_bit_setting(1, 2);
    // Chains 6 and 7 both look up kind 689, so they need different settings, 3 and 4, to be told
    // apart.
    util.set_eng_delay_chain_bit_setting(6, 3);
    util.set_eng_delay_chain_bit_setting(7, 4);
    util.set_eng_delay_chain_bit_setting(12, 12);
    // The counter chains start at index 14, after the compensation chains. Counter 3 uses chain
    // 17, which holds setting 23 and so gives a delay of 23.
    for (int k = 0; k < 10; ++k)
        util.set_eng_delay_chain_bit_setting(14 + k, static_cast<short>(20 + k));
}

int pll_value(const DTM_NODE* node, int kind)
{
    // Reads the pair 61/61 only, so the util must have been calculated for that pair first.
    return node->get_node_delay(static_cast<DTM_ENUM>(kind), pll_ne(61), pll_ne(61));
}

int pll_counter_arc(const DTM_NODE* node, bool from_input, int k)
{
    // The tag separates the counters, which share one output port. The arc from input port 7 also
    // contains G, while the arc from buried port 194 holds just the counter's cascade and chain
    // delays.
    const auto tag = static_cast<DTM_ENUM>(PLL_TAG_BASE + k);
    return from_input ? node->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(7), static_cast<DB_OUTPUT_PORT_TYPE>(22),
                                                 tag, pll_ne(61), pll_ne(61))
                      : node->get_p2p_node_delay(static_cast<DB_BURIED_PORT_TYPE>(194),
                                                 static_cast<DB_OUTPUT_PORT_TYPE>(22), tag, pll_ne(61), pll_ne(61));
}

TEST(GorsePllUtil, CompensationAndCounterArcs)
{
    DTM_TEST_TREE_BUILDER tree;
    pll_common_values(tree);
    // Only the pair 61/61 has a feedback delay here, so the calculation below has to use that
    // pair.
    tree.value(625, {61, 61}, 1000);
    TIS_GORSE_PLL_UTIL util(tree.root(), 0);
    pll_chains(util);
    util.set_operation_mode(static_cast<TIS_PLL_MODE_ENUM>(1));
    util.set_compensation_type(TIS_PLL_COMPENSATION_GLOBAL);
    // Gives counter 3 two cascade delays of 7 and leaves the other counters at zero, so that the
    // arcs below show the delay lands on one counter alone.
    util.set_num_extra_casc_counters(3, 2);
    util.calc_util(pll_ne(61), pll_ne(61));
    // C = D 1000 + E 17 + B 100; G = A 100 - C.
    EXPECT_EQ(pll_value(tree.root(), 533), 1117);
    // The arc from the input clock to the buried port carries G itself: 100 - 1117 = -1017. A
    // negative delay is a normal result here, because compensation subtracts the feedback path.
    EXPECT_EQ(tree.root()->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(7), static_cast<DB_BURIED_PORT_TYPE>(194),
                                              DTM_NONE, pll_ne(61), pll_ne(61)),
              -1017);
    EXPECT_EQ(pll_counter_arc(tree.root(), false, 0), 20);
    // Two cascade delays and the chain of counter 3: 14 + 23 = 37.
    EXPECT_EQ(pll_counter_arc(tree.root(), false, 3), 2 * 7 + 23);
    // The same 37 seen from the input clock, with G in front: -1017 + 37 = -980.
    EXPECT_EQ(pll_counter_arc(tree.root(), true, 3), -1017 + 37);
    // Counter 9 is the last one. It has no extra cascade, so only its chain value 29 is added to
    // G.
    EXPECT_EQ(pll_counter_arc(tree.root(), true, 9), -1017 + 29);
}

TEST(GorsePllUtil, FeedbackDelayOfEachMode)
{
    // Modes 1 and 5 choose the feedback value by compensation type and corner flag, whereas modes
    // 2 and 4 read 628 and 624 whatever the compensation. A corner PLL with global compensation
    // prefers 1053 and falls back to 629, but does not accept 625. With local compensation it
    // reads 629 and does not accept 626. Each failing row has either no value or one that its
    // choice must not use.
    const struct
    {
        int mode;
        TIS_PLL_COMPENSATION_ENUM compensation;
        bool corner;
        std::vector<std::pair<int, int>> values;  // feedback values present
        int feedback;                             // D, or -1: the fatal error `text`
        const char* text;
    } cases[] = {
        {1, TIS_PLL_COMPENSATION_GLOBAL, true, {{1053, 300}, {629, 400}}, 300, nullptr},
        {1, TIS_PLL_COMPENSATION_GLOBAL, true, {{629, 400}}, 400, nullptr},
        {1, TIS_PLL_COMPENSATION_GLOBAL, true, {{625, 400}}, -1, "No global feedback delay"},
        {5, TIS_PLL_COMPENSATION_GLOBAL, false, {{1053, 400}}, -1, "No global feedback delay"},
        {5, TIS_PLL_COMPENSATION_LOCAL, true, {{629, 310}, {626, 320}}, 310, nullptr},
        {1, TIS_PLL_COMPENSATION_LOCAL, true, {{626, 320}}, -1, "No corner local feedback delay"},
        {1, TIS_PLL_COMPENSATION_LOCAL, false, {{626, 320}}, 320, nullptr},
        {1, TIS_PLL_COMPENSATION_LOCAL, false, {}, -1, "No local feedback delay"},
        {1, TIS_PLL_COMPENSATION_LVDS, false, {{627, 330}}, 330, nullptr},
        {1, TIS_PLL_COMPENSATION_LVDS, false, {}, -1, "No lvds feedback delay"},
        {1, TIS_PLL_COMPENSATION_NONE, false, {{625, 1}}, -1, "Unknown feedback mode"},
        {2, TIS_PLL_COMPENSATION_NONE, false, {{628, 340}}, 340, nullptr},
        {2, TIS_PLL_COMPENSATION_NONE, false, {}, -1, "No ZDB feedback delay"},
        {4, TIS_PLL_COMPENSATION_NONE, false, {{624, 350}}, 350, nullptr},
        {4, TIS_PLL_COMPENSATION_NONE, false, {}, -1, "No internal feedback delay"},
        {6, TIS_PLL_COMPENSATION_NONE, false, {{624, 350}}, -1, "Unknown PLL operation mode"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.compensation) + (c.corner ? " corner" : ""));
        // A fresh tree for each row, otherwise a feedback value left by an earlier row could
        // satisfy one that has to fail.
        DTM_TEST_TREE_BUILDER tree;
        pll_common_values(tree);
        for (const auto& [kind, value] : c.values)
            tree.value(kind, {61, 61}, value);
        TIS_GORSE_PLL_UTIL util(tree.root(), 0);
        pll_chains(util);
        util.set_operation_mode(static_cast<TIS_PLL_MODE_ENUM>(c.mode));
        util.set_compensation_type(c.compensation);
        util.set_is_corner_pll(c.corner);
        // A failing row ends after the error check, so its feedback of -1 never enters the sum
        // below.
        if (c.text != nullptr)
        {
            EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(pll_ne(61), pll_ne(61)), c.text, "TIS");
            continue;
        }
        util.calc_util(pll_ne(61), pll_ne(61));
        // The 117 is the chain sum 17 plus the VCO adder 100. The first row therefore gives 300 +
        // 117 = 417.
        EXPECT_EQ(pll_value(tree.root(), 533), c.feedback + 117);
    }
}

TEST(GorsePllUtil, FeedbackThroughBuffersAndTheExternalPath)
{
    DTM_TEST_TREE_BUILDER tree;
    pll_common_values(tree);
    // This delay of 5 is added to the path through the two buffers in both modes tested here: 200
    // + 300 + 5 = 505.
    tree.value(999, {61, 61}, 5);
    DTM_TEST_TREE_BUILDER fbin, fbout;
    fbin.arc(DTM_TEST_INPUT_OUTPUT, 10, 114, 200, 0, 61, 61);
    fbout.arc(DTM_TEST_INPUT_OUTPUT, 9, 114, 300, 0, 61, 61);

    TIS_GORSE_PLL_UTIL zdb(tree.root(), 0);
    pll_chains(zdb);
    // The tree holds no 628 value, so in mode 2 the feedback delay can come only from the two
    // buffer nodes.
    zdb.set_operation_mode(static_cast<TIS_PLL_MODE_ENUM>(2));
    zdb.set_is_fbin_driven_by_ibuf(true);
    zdb.set_fb_fbin_dtm_timing_node(fbin.root());
    zdb.set_fb_fbout_dtm_timing_node(fbout.root());
    zdb.calc_util(pll_ne(61), pll_ne(61));
    EXPECT_EQ(pll_value(tree.root(), 533), 505 + 117);

    // External feedback: the buffers' path with the board delay, else the estimates with it,
    // taken as they are.
    TIS_GORSE_PLL_UTIL ext(tree.root(), 0);
    pll_chains(ext);
    ext.set_operation_mode(static_cast<TIS_PLL_MODE_ENUM>(3));
    ext.set_board_delay(1000);
    ext.set_fb_fbin_dtm_timing_node(fbin.root());
    ext.set_fb_fbout_dtm_timing_node(fbout.root());
    ext.calc_util(pll_ne(61), pll_ne(61));
    // Board delay 1000 plus the buffer path 505 gives 1505, with the chains and the adder on top.
    EXPECT_EQ(pll_value(tree.root(), 533), 1505 + 117);
    // Without the output buffer's node the path is incomplete, and the 200 of the input buffer,
    // whose node is still set, is not used either. The result is 1000 - 40 + 70 = 1030, without
    // the 5 of value 999.
    ext.set_fb_fbout_dtm_timing_node(nullptr);
    // A negative estimate is deliberate: it has to enter the sum with its sign and not be cut off
    // at zero.
    ext.set_extclk_delay(-40);
    ext.set_fbin_delay(70);
    ext.calc_util(pll_ne(61), pll_ne(61));
    EXPECT_EQ(pll_value(tree.root(), 533), 1030 + 117);

    // Mode 2 has no estimates to fall back on, so losing one buffer node is fatal here, unlike in
    // the external mode above.
    zdb.set_fb_fbout_dtm_timing_node(nullptr);
    EXPECT_FATAL_INTERNAL_ERROR(zdb.calc_util(pll_ne(61), pll_ne(61)), "No ZDB feedback delay", "TIS");
}

TEST(GorsePllUtil, EngineeringChainsByBlockType)
{
    DTM_TEST_TREE_BUILDER tree;
    pll_common_values(tree);
    // A feedback delay of zero is present, not missing. It passes the lookup and leaves just the
    // chain sum and the adder in the result.
    tree.value(628, {61, 61}, 0);
    TIS_GORSE_PLL_UTIL util(tree.root(), 0);
    pll_chains(util);
    util.set_operation_mode(static_cast<TIS_PLL_MODE_ENUM>(2));
    // Block type 3: E = e12 60 - e7 44 + e6 50, no cascade delay.
    util.set_block_type(static_cast<TIS_PLL_BLOCK_TYPE_ENUM>(3));
    // Four cascades would add 28 to counter 1 if this block type used them. The arc below stays at
    // its chain value 21.
    util.set_num_extra_casc_counters(1, 4);
    util.calc_util(pll_ne(61), pll_ne(61));
    EXPECT_EQ(pll_value(tree.root(), 533), 66 + 100);
    EXPECT_EQ(pll_counter_arc(tree.root(), false, 1), 21);

    util.set_block_type(static_cast<TIS_PLL_BLOCK_TYPE_ENUM>(4));
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(pll_ne(61), pll_ne(61)), "Unsupported PLL type", "TIS");
    util.set_block_type(static_cast<TIS_PLL_BLOCK_TYPE_ENUM>(2));
    // No 910 value exists for setting 9, so the lookup of chain 0 fails. This also shows that
    // block type 2 reads chain 0.
    util.set_eng_delay_chain_bit_setting(0, 9);
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(pll_ne(61), pll_ne(61)),
                                "Cannot find delay of one of the engineering delay chains", "TIS");

    // This tree has the feedback delay and nothing else. The adder and the chain values are
    // missing too, yet the error names the cascade delay, so that lookup has to fail before the
    // others are reported.
    DTM_TEST_TREE_BUILDER no_cascade;
    no_cascade.value(628, {61, 61}, 0);
    TIS_GORSE_PLL_UTIL bare(no_cascade.root(), 0);
    pll_chains(bare);
    bare.set_operation_mode(static_cast<TIS_PLL_MODE_ENUM>(2));
    EXPECT_FATAL_INTERNAL_ERROR(bare.calc_util(pll_ne(61), pll_ne(61)), "Cascade Counter Delay not found", "TIS");
}

TEST(GorsePllUtil, PartialDelayArcsOnlyOnTheUntransitionedCall)
{
    DTM_TEST_TREE_BUILDER tree;
    pll_common_values(tree);
    // Both calculations below need a feedback delay, and they use different pairs, so it is stored
    // for all of them. Its size does not matter to the arcs being checked.
    for (const auto& t : PLL_PAIRS)
        tree.value(624, {t[0], t[1]}, 10);
    // These source arcs are stored without a transition pair. The util has to spread them over the
    // pairs they apply to.
    tree.arc(DTM_TEST_INPUT_OUTPUT, 182, 257, 5).arc(DTM_TEST_INPUT_OUTPUT, 73, 257, 6);
    TIS_GORSE_PLL_UTIL util(tree.root(), 0);
    pll_chains(util);
    util.set_operation_mode(static_cast<TIS_PLL_MODE_ENUM>(4));
    // Reads the arc from the given input port to port 257 for one transition pair. An absent arc
    // shows up as DTM_ILLEGAL_DELAY.
    auto arc = [&](int from, int in, int out) {
        return tree.root()->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(from), static_cast<DB_OUTPUT_PORT_TYPE>(257),
                                               DTM_NONE, pll_ne(in), pll_ne(out));
    };
    // A calculation for a real pair must leave the partial arcs alone, even for 61/60, which the
    // untransitioned call fills afterwards.
    util.calc_util(pll_ne(61), pll_ne(60));
    EXPECT_EQ(arc(182, 61, 60), DTM_ILLEGAL_DELAY);
    util.calc_util(DTM_NODE_NONE, DTM_NODE_NONE);
    EXPECT_EQ(arc(182, 61, 60), 5);
    EXPECT_EQ(arc(182, 60, 61), 5);
    EXPECT_EQ(arc(182, 60, 60), 5);
    // Each arc leaves out one pair: the arc from port 182 has no 61/61 and the arc from port 73
    // has no 60/60. Filling all four would create paths that the rule excludes.
    EXPECT_EQ(arc(182, 61, 61), DTM_ILLEGAL_DELAY);
    EXPECT_EQ(arc(73, 61, 61), 6);
    EXPECT_EQ(arc(73, 61, 60), 6);
    EXPECT_EQ(arc(73, 60, 61), 6);
    EXPECT_EQ(arc(73, 60, 60), DTM_ILLEGAL_DELAY);
}

TEST(GorsePllUtil, ProperFeedbackMinMaxOffReadsTheOwnNode)
{
    // The override is global to the process. It has to be in place before the calculation and is
    // cleared at the end so that later tests see the default.
    cfg_set_on("TIS_ENABLE_PROPER_FEEDBACK_MINMAX", false);
    DTM_TEST_TREE_BUILDER tree, feedback;
    pll_common_values(tree);
    tree.value(624, {61, 61}, 10);
    // 900 against 10 makes the source obvious: reading the feedback node would give 1017 instead
    // of 127.
    feedback.value(624, {61, 61}, 900);
    TIS_GORSE_PLL_UTIL util(tree.root(), 0);
    pll_chains(util);
    util.set_operation_mode(static_cast<TIS_PLL_MODE_ENUM>(4));
    util.set_fb_dtm_timing_node(feedback.root());
    util.calc_util(pll_ne(61), pll_ne(61));
    EXPECT_EQ(pll_value(tree.root(), 533), 10 + 117);
    // The calculation also replaces the stored feedback pointer by the util's own node, so a
    // caller cannot expect the node it set to survive.
    EXPECT_EQ(util.get_fb_dtm_timing_node(), tree.root());
    cfg_test_clear_overrides();
}

TEST(GorsePllUtil, IndexGuardsEqualityAndDump)
{
    TIS_GORSE_PLL_UTIL a, b;
    // The cascade counts have indices 0 to 9. Both the getter and the setter check the index, at
    // the upper end and for negative values.
    EXPECT_FATAL_INTERNAL_ERROR(a.get_num_extra_casc_counters(10), "invalid vector<T> subscript", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(a.set_num_extra_casc_counters(-1, 1), "invalid vector<T> subscript", "TIS");
    // The chain settings have indices 0 to 23, so 24 is the first one refused. Index 23 is
    // accepted further down.
    EXPECT_FATAL_INTERNAL_ERROR(a.set_eng_delay_chain_bit_setting(24, 1),
                                "PLL engineering delay chain index out of range", "TIS");
    // The feedback source and the output compensation are not compared. Two utils that differ only
    // in these still count as equal and may be shared.
    a.set_feedback_source(4);
    a.set_output_compensation(7);
    EXPECT_TRUE(a.util_equals(&b));
    b.set_num_extra_casc_counters(9, 1);
    EXPECT_FALSE(a.util_equals(&b));
    // Restores the cascade count so that chain 23 is the only compared difference left.
    b.set_num_extra_casc_counters(9, 0);
    b.set_eng_delay_chain_bit_setting(23, 1);
    EXPECT_FALSE(a.util_equals(&b));
    std::ostringstream dump;
    a.dump_util(dump);
    // rfind with position 0 matches only at the start of the text, so this checks a prefix. It
    // stops before the board delay's value.
    EXPECT_EQ(dump.str().rfind("\n-1 : TIS_GORSE_PLL_UTIL\n\tm_block_type = 0\n\tm_operation_mode = 0\n"
                               "\tm_compensation = 0\n\n\tm_output_compensation = 7\n\tm_board_delay = ",
                               0),
              0u);
    EXPECT_NE(dump.str().find("\tm_feedback_source = 4\n"), std::string::npos);
}

// --- Calculator ------------------------------------------------------------------------------

// Places on a 16 x 16 grid: index 0 a corner (1, 1), index 1 the middle (8, 8).
class GorsePllCalculator : public ::testing::Test
{
protected:
    // The family, die and timing root are installed globally before the device is created, so that
    // everything built later finds them.
    void SetUp() override
    {
        msg_test_start_capture();
        acf_test_reset();
        set_family(54);
        m_store.set_timing_model(static_cast<dat_timing_models>(0));
        m_store.set_device(new TIS_GORSE_DEVICE(4));
    }
    // Device, grid, assignments and message capture are shared by the whole process. Without these
    // resets one test's set-up would leak into the next.
    void TearDown() override
    {
        acf_test_reset();
        dygr_test_reset();
        dmgr_test_reset();
        msg_test_stop_capture();
    }
    // Can be called again within a test to switch family. It replaces the current device, the die
    // and the timing root together.
    void set_family(int family)
    {
        DEV_TEST_DEVICE_BUILDER b;
        b.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
        b.create_die_info();
        dmgr_test_set_current_device(b.build());
        DYGR_TEST_DIE_BUILDER die;
        die.add_location(1, 1, 0);
        die.add_location(8, 8, 0);
        die.set_grid(16, 16);
        std::string error;
        auto description = die.build(&error);
        // A failed assertion returns from this helper only, which is why it returns void. The
        // caller carries on after it.
        ASSERT_TRUE(description) << error;
        dygr_test_install_die(description);
        DTM_TEST_TREE_BUILDER tree;
        dmgr_test_set_dtm_root_node(static_cast<dat_timing_models>(0), tree.take());
    }
    // A PLL of type 0 (block type 1) with its delay chains set, `clocks` output clocks and the
    // compensate clock.
    CDB_ATOM_NODE* pll(int clocks, int compensate_clock = 10, int place = -1)
    {
        CDB_ATOM_NODE* atom = m_netlist.add_atom(CDB_ATOM_GORSE_PLL_ENUM);
        CDB_TEST_NETLIST_BUILDER::set_attribute(atom, CUT_ATTR_PLL_TYPE, 0);
        CDB_TEST_NETLIST_BUILDER::set_attribute(atom, CUT_ATTR_PLL_NUM_OF_CLK, clocks);
        CDB_TEST_NETLIST_BUILDER::set_attribute(atom, CUT_ATTR_PLL_COMPENSATE_CLOCK, compensate_clock);
        // Settings 146 and 147 end up in chains 0 and 1 of the util, here as 1 and 2, for which
        // the common values have delays.
        CDB_TEST_NETLIST_BUILDER::set_int_setting(atom, 146, 1);
        CDB_TEST_NETLIST_BUILDER::set_int_setting(atom, 147, 2);
        // A place of -1 leaves the atom without a location. Such a PLL does not count as a corner
        // PLL.
        if (place >= 0)
            CDB_TEST_NETLIST_BUILDER::set_location(atom, place, static_cast<DEV_ELEMENT_ENUM>(523));
        return atom;
    }
    TIS_GORSE_PLL_UTIL state_of(TIS_GORSE_ATOM_CALCULATOR& calc, CDB_ATOM_NODE* atom)
    {
        TIS_GORSE_PLL_UTIL util;
        calc.set_pll_state(&util, atom);
        return util;
    }
    TIS_GORSE_DEVICE* device() { return dynamic_cast<TIS_GORSE_DEVICE*>(m_store.get_device()); }
    DTM_NODE* node_of(const CDB_ATOM_NODE* atom) { return m_store.get_dtm_node(static_cast<unsigned>(atom->get_id())); }

    TIS_MANAGER_IMPL m_store{0};
    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(54)};
};

TEST_F(GorsePllCalculator, CascadeCountersAndTheTenClockGuard)
{
    DTM_TEST_TREE_BUILDER root;
    TIS_GORSE_ATOM_CALCULATOR calc(root.root(), &m_store, nullptr, false);
    CDB_ATOM_NODE* atom = pll(4);
    // Counters 12 and 13 take their input from the counter before them. A clock on 13 thus passes
    // through two cascades (11 to 12 to 13), a clock on 12 through one and a clock on 11 through
    // none.
    for (int counter : {12, 13})
        CDB_TEST_NETLIST_BUILDER::set_attribute(atom, cut_pll_counter_use_casc_in_key(counter), 1);
    CDB_TEST_NETLIST_BUILDER::set_attribute(atom, cut_pll_clk_counter_key(22, 0), 11);
    CDB_TEST_NETLIST_BUILDER::set_attribute(atom, cut_pll_clk_counter_key(22, 2), 12);
    CDB_TEST_NETLIST_BUILDER::set_attribute(atom, cut_pll_clk_counter_key(22, 3), 13);
    CDB_TEST_NETLIST_BUILDER::set_int_setting(atom, 166, 5);
    CDB_TEST_NETLIST_BUILDER::set_int_setting(atom, 167, 6);
    const TIS_GORSE_PLL_UTIL util = state_of(calc, atom);
    // Indexed by clock, not by counter: clock 2 uses counter 12 and clock 3 counter 13. Clock 1
    // has no counter attribute and stays at zero, as do the entries beyond the four clocks.
    const short expected[] = {0, 0, 1, 2, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(util.get_num_extra_casc_counters(i), expected[i]) << i;
    // Counter chains of the clocks' counters (164 + counter - 10), and the compensation chains.
    EXPECT_EQ(util.get_eng_delay_chain_bit_setting(14), 0);
    // Clock 2 uses counter 12, whose setting is 164 + 12 - 10 = 166 with value 5. It is stored
    // under the clock's own chain, 14 + 2 = 16.
    EXPECT_EQ(util.get_eng_delay_chain_bit_setting(16), 5);
    EXPECT_EQ(util.get_eng_delay_chain_bit_setting(17), 6);
    EXPECT_EQ(util.get_eng_delay_chain_bit_setting(0), 1);
    EXPECT_EQ(util.get_eng_delay_chain_bit_setting(1), 2);
    EXPECT_EQ(util.get_output_compensation(), 0);

    // The util has room for ten clocks, so an eleventh is stopped by the index check.
    EXPECT_FATAL_INTERNAL_ERROR(state_of(calc, pll(11)), "invalid vector<T> subscript", "TIS");
    CDB_ATOM_NODE* odd = pll(2);
    CDB_TEST_NETLIST_BUILDER::set_attribute(odd, cut_pll_clk_counter_key(22, 1), 25);
    EXPECT_FATAL_INTERNAL_ERROR(state_of(calc, odd), "Unknown output counter type", "TIS");
}

TEST_F(GorsePllCalculator, CompensationByClockAndGlobalType)
{
    DTM_TEST_TREE_BUILDER root;
    TIS_GORSE_ATOM_CALCULATOR calc(root.root(), &m_store, nullptr, false);
    // Compensate clocks 10, 11, 12 and 17 decide by themselves. For an ordinary clock number such
    // as 0 or 3 the global type decides: 4 is global, 5 and 9 are local, 7 is LVDS and 10 is none.
    // The corner flag follows the place alone.
    const struct
    {
        int clock;
        int global_type;  // -1: none
        int place;
        TIS_PLL_COMPENSATION_ENUM compensation;
        bool corner;
    } cases[] = {
        {10, -1, 1, TIS_PLL_COMPENSATION_GLOBAL, false}, {11, -1, 0, TIS_PLL_COMPENSATION_LOCAL, true},
        {12, -1, -1, TIS_PLL_COMPENSATION_LVDS, false},  {17, -1, 1, TIS_PLL_COMPENSATION_NONE, false},
        {0, 4, 0, TIS_PLL_COMPENSATION_GLOBAL, true},    {3, 5, 1, TIS_PLL_COMPENSATION_LOCAL, false},
        {0, 7, 1, TIS_PLL_COMPENSATION_LVDS, false},     {0, 9, 1, TIS_PLL_COMPENSATION_LOCAL, false},
        {0, 10, 1, TIS_PLL_COMPENSATION_NONE, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.clock) + "/" + std::to_string(c.global_type));
        CDB_ATOM_NODE* atom = pll(1, c.clock, c.place);
        if (c.global_type >= 0)
            CDB_TEST_NETLIST_BUILDER::set_attribute(atom, CUT_ATTR_PLL_COMPENSATED_CLKOUT_GLOBAL_TYPE, c.global_type);
        const TIS_GORSE_PLL_UTIL util = state_of(calc, atom);
        EXPECT_EQ(util.get_compensation_type(), c.compensation);
        EXPECT_EQ(util.get_is_corner_pll(), c.corner);
    }
    EXPECT_FATAL_INTERNAL_ERROR(state_of(calc, pll(1, 14)), "EXTCLK compensation is not supported in Gorse", "TIS");

    // Other global types: the clock buffers that the compensated output drives decide.
    auto driving = [&](std::vector<int> kinds) {
        // Clock 0 without a global type attribute, so the choice has to come from the buffers
        // connected here.
        CDB_ATOM_NODE* atom = pll(1, 0, 1);
        CDB_TEST_NETLIST_BUILDER::add_oterm(atom, static_cast<DB_OUTPUT_PORT_TYPE>(22));
        for (int kind : kinds)
        {
            CDB_ATOM_NODE* clkbuf = m_netlist.add_atom(CDB_ATOM_GORSE_CLKBUF_ENUM);
            CDB_TEST_NETLIST_BUILDER::set_int_setting(clkbuf, 41, kind);
            CDB_TEST_NETLIST_BUILDER::connect(atom, static_cast<DB_OUTPUT_PORT_TYPE>(22), clkbuf,
                                              static_cast<DB_INPUT_PORT_TYPE>(71));
        }
        return atom;
    };
    EXPECT_EQ(state_of(calc, driving({2, 3})).get_compensation_type(), TIS_PLL_COMPENSATION_LOCAL);
    EXPECT_EQ(state_of(calc, driving({4, 1})).get_compensation_type(), TIS_PLL_COMPENSATION_GLOBAL);
    // An output terminal that drives no clock buffer is not an error and gives global
    // compensation. A PLL without the terminal fails below.
    EXPECT_EQ(state_of(calc, driving({})).get_compensation_type(), TIS_PLL_COMPENSATION_GLOBAL);
    EXPECT_FATAL_INTERNAL_ERROR(state_of(calc, driving({5})), "Unsupported clock type enum", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(state_of(calc, pll(1, 0, 1)), "Compensating clk is unconnected", "TIS");

    // A corner PLL of family 55 compensates the local network whatever its clock drives.
    set_family(55);
    TIS_GORSE_ATOM_CALCULATOR gorse(root.root(), &m_store, nullptr, false);
    EXPECT_EQ(state_of(gorse, driving({1})).get_compensation_type(), TIS_PLL_COMPENSATION_GLOBAL);
    // This PLL has no output terminal, which was fatal for the one in the middle. Being in a
    // corner has to decide before the output is looked at.
    CDB_ATOM_NODE* corner = pll(1, 0, 0);
    EXPECT_EQ(state_of(gorse, corner).get_compensation_type(), TIS_PLL_COMPENSATION_LOCAL);
}

TEST_F(GorsePllCalculator, ExternalFeedbackWarnsOncePerPllAndKeepsTheBoardDelay)
{
    DTM_TEST_TREE_BUILDER root;
    root.value(503, {24, 27}, 2500);
    TIS_GORSE_ATOM_CALCULATOR calc(root.root(), &m_store, nullptr, false);
    acf_test_set_project_open(true);
    // The assignment is found through the pad's name, so it must match the pad created below. Its
    // 3 ns become 3000 in the util.
    acf_test_add_assignment(239, "fb_pad", "3 ns");
    auto external = [&]() {
        CDB_ATOM_NODE* atom = pll(1);
        CDB_TEST_NETLIST_BUILDER::set_bit(atom, 20);
        CDB_ATOM_NODE* pad = m_netlist.add_atom(CDB_ATOM_GORSE_IO_PAD_ENUM, "fb_pad");
        CDB_ATOM_NODE* fbin = m_netlist.add_atom(CDB_ATOM_GORSE_IO_IBUF_ENUM);
        // The chain pad, input buffer, PLL feedback input is what leads from the PLL back to the
        // pad that carries the board delay.
        CDB_TEST_NETLIST_BUILDER::connect(pad, static_cast<DB_OUTPUT_PORT_TYPE>(1), fbin,
                                          static_cast<DB_INPUT_PORT_TYPE>(10));
        CDB_TEST_NETLIST_BUILDER::connect(fbin, static_cast<DB_OUTPUT_PORT_TYPE>(114), atom,
                                          static_cast<DB_INPUT_PORT_TYPE>(57));
        return atom;
    };
    // The capture has to exist before the state is filled, since the warning is issued during that
    // call.
    MSG_TEST_CAPTURE capture;
    const TIS_GORSE_PLL_UTIL util = state_of(calc, external());
    EXPECT_EQ(util.get_board_delay(), 3000);
    // Filling the state records neither the atom id nor the timing node of the feedback buffer,
    // although one is connected.
    EXPECT_EQ(util.get_fbin_ibuf_atom_id(), -1);
    EXPECT_EQ(util.get_fb_fbin_dtm_timing_node(), nullptr);
    int warnings = 0;
    for (const auto& msg : capture.messages())
        if (msg.id == 337000)
        {
            ++warnings;
            EXPECT_EQ(msg.text, "Found board delay larger than 2 ns");
        }
    EXPECT_EQ(warnings, 1);

    // A default util is not in external feedback mode. The mode must be set before this method is
    // called.
    TIS_GORSE_PLL_UTIL wrong_mode;
    EXPECT_FATAL_INTERNAL_ERROR(calc.set_pll_extfbk_param(&wrong_mode, pll(1)), "Must be in External feedback mode",
                                "TIS");
}

TEST_F(GorsePllCalculator, VisitsShareEqualPllsAndSetTheInputClockUncertainty)
{
    DTM_TEST_TREE_BUILDER root;
    for (std::vector<int> path : {std::vector<int>{24, 27}, std::vector<int>{24, 27, 170}})
    {
        // at() selects the node that the following values go to. The feedback delay is 1000 in the
        // node and 800 in its child 170, so the results show which of the two was read.
        if (path.size() == 2)
            root.at({24, 27});
        else
            root.at({24, 27, 170});
        pll_common_values(root);
        for (const auto& t : PLL_PAIRS)
            root.value(625, {t[0], t[1]}, path.size() == 2 ? 1000 : 800);
    }
    // The chain settings of the atoms: 910[1], 911[2], 689[3], 689[4] and the counters' 689[0].
    root.at({24, 27}).value(689, {PLL_TAG_BASE}, 20);
    root.at({24, 27, 170}).value(689, {PLL_TAG_BASE}, 20);
    TIS_GORSE_ATOM_CALCULATOR calc(root.root(), &m_store, nullptr, false);
    auto atom = [&](int period) {
        CDB_ATOM_NODE* a = pll(1);
        CDB_TEST_NETLIST_BUILDER::set_int_setting(a, 162, 3);
        CDB_TEST_NETLIST_BUILDER::set_int_setting(a, 163, 4);
        CDB_TEST_NETLIST_BUILDER::set_attribute(a, CUT_ATTR_PLL_NUM_OF_INCLK, 2);
        CDB_TEST_NETLIST_BUILDER::set_attribute(a, CUT_ATTR_PLL_NOMINAL_VCO_PERIOD, period);
        CDB_TEST_NETLIST_BUILDER::set_attribute(a, cut_pll_counter_total_count_key(20), 10);
        // Two input clocks that differ in being routed: only the terminal with literal 0 gets the
        // flag, and only that one is expected to receive an uncertainty.
        for (int literal : {0, 1})
        {
            CDB_ATOM_ITERM* inclk = CDB_TEST_NETLIST_BUILDER::add_iterm(a, static_cast<DB_INPUT_PORT_TYPE>(7), literal);
            CDB_TEST_NETLIST_BUILDER::set_usage(inclk, static_cast<DB_INPUT_PORT_TYPE>(7));
            if (literal == 0)
                CDB_TEST_NETLIST_BUILDER::set_flags(inclk, CDB_ATOM_ITERM_ROUTED);
        }
        return a;
    };
    CDB_ATOM_NODE* first = atom(1000);
    CDB_ATOM_NODE* second = atom(2000);
    first->accept(&calc);
    second->accept(&calc);
    // The two PLLs differ only in their VCO period, which the util does not compare, so they share
    // one util and one timing node. The uncertainty is kept per atom and still differs.
    ASSERT_EQ(device()->get_num_utils(TIS_GORSE_PLL_UTIL_ENUM), 1);
    EXPECT_EQ(node_of(first), node_of(second));
    // The MIN subtree reads its feedback delay from the whole clone, the clone from its MIN subtree.
    EXPECT_EQ(pll_value(node_of(first), 533), 800 + 117);
    EXPECT_EQ(pll_value(node_of(first)->get_node(pll_ne(170)), 533), 1000 + 117);

    // J = ((0.7675 N - 0.013 N^2 + 35.945) x 1300 / F + 15) / 2 with N = 10, F = 10^6 / P.
    auto uncertainty = [&](const CDB_ATOM_NODE* a, int literal, int* v) {
        return m_store.get_uncertainty_by_gid(static_cast<unsigned>(a->get_id()), static_cast<DB_INPUT_PORT_TYPE>(7), 0,
                                              static_cast<unsigned short>(literal),
                                              static_cast<tis_delay_adder_types>(3), &v[0], &v[1], &v[2], &v[3]);
    };
    // For N = 10 the bracket is 7.675 - 1.3 + 35.945 = 42.32. A period of 1000 gives F = 1000 and
    // (55.016 + 15) / 2 = 35.008, so 35. A period of 2000 gives F = 500 and (110.032 + 15) / 2 =
    // 62.516, which is cut to 62, not rounded to 63.
    const struct
    {
        const CDB_ATOM_NODE* atom;
        int j;
    } uncertainties[] = {{first, 35}, {second, 62}};
    for (const auto& u : uncertainties)
    {
        int v[4] = {};
        ASSERT_TRUE(uncertainty(u.atom, 0, v));
        EXPECT_EQ(v[0], u.j);
        EXPECT_EQ(v[1], u.j);
        EXPECT_EQ(v[2], -u.j);
        EXPECT_EQ(v[3], -u.j);
        EXPECT_FALSE(uncertainty(u.atom, 1, v));
    }

    // A large N turns J negative: no uncertainty.
    CDB_ATOM_NODE* large = atom(1000);
    // N = 200 makes the square term dominate: 153.5 - 520 + 35.945 = -330.555, so J is about -207.
    CDB_TEST_NETLIST_BUILDER::set_attribute(large, cut_pll_counter_total_count_key(20), 200);
    large->accept(&calc);
    int v[4] = {};
    EXPECT_FALSE(uncertainty(large, 0, v));

    DTM_TEST_TREE_BUILDER empty;
    TIS_GORSE_ATOM_CALCULATOR bare(empty.root(), &m_store, nullptr, false);
    CDB_ATOM_NODE* other = atom(1000);
    // A chain setting of 9 makes this PLL unequal to the util already in the store. It cannot
    // share that one and has to look for a timing node in the empty tree.
    CDB_TEST_NETLIST_BUILDER::set_int_setting(other, 163, 9);
    EXPECT_FATAL_INTERNAL_ERROR(other->accept(&bare), "Can't find the PLL timing node", "TIS");
}
}  // namespace
