// Group-B lcell_comb utils: the LUT arcs by configuration, the LUT-AB slowdown, the chain arcs
// of both families, equality, the dump and the analyser's words.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dtm_test.h"
#include "msg_test.h"
#include "tis_gorse_lcell_comb_util.h"
#include "tis_manager_impl.h"

namespace
{
// The transition numbers are plain ints because the tree builder takes ints; calls on nodes and
// utils convert them with lcell_ne.
constexpr int GORSE_LCELL_COMB_UTIL_LCELL_RISE = 61;
constexpr int GORSE_LCELL_COMB_UTIL_LCELL_FALL = 60;
// Stored in the model as value 1040 of the rise pair and expected on top of the DATAA and DATAB
// arcs: 100 becomes 140 and 101 becomes 141.
constexpr int LCELL_SLOWDOWN = 40;
// Used both as a tag of chain arcs in the model and as the mode set on a util; the lookup finds
// the tagged arcs because the two agree.
constexpr int LCELL_CHAIN_MODE = 803;

DB_INPUT_PORT_TYPE lcell_in(int port)
{
    return static_cast<DB_INPUT_PORT_TYPE>(port);
}
DB_OUTPUT_PORT_TYPE lcell_out(int port)
{
    return static_cast<DB_OUTPUT_PORT_TYPE>(port);
}
DTM_NODE_ENUM lcell_ne(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}

// The LUT arcs DATAA .. DATAG to COMBOUT of a node for the rise pair: `base` + k for input 12 + k.
void lcell_lut_arcs(DTM_TEST_TREE_BUILDER& tree, std::initializer_list<int> path, int base)
{
    tree.at(path);
    // The value tells the input: with base 340, input 14 has k = 2 and gets 342 on its arc to
    // output 9.
    for (int k = 0; k < 7; ++k)
        tree.arc(DTM_TEST_INPUT_OUTPUT, 12 + k, 9, base + k, 0, GORSE_LCELL_COMB_UTIL_LCELL_RISE, GORSE_LCELL_COMB_UTIL_LCELL_RISE);
}

// An lcell_comb node (96) with its variant subtrees, each with LUT arcs of its own number, the
// memory-LAB arcs, the feedback and cascade values and the chain arcs (plain 1, the chain-mode
// variant 5000 + input, the "BASE" variant 6000 + input) of both outputs 0 and 252 and of SUMOUT.
DTM_NODE* lcell_model(int id = 96)
{
    DTM_TEST_TREE_BUILDER tree(id);
    lcell_lut_arcs(tree, {}, 100);
    // Subtree 34 gets 340 to 346 and subtree 238 gets 2380 to 2386, so a value found on the cell
    // after a calculation names the subtree and the input it was read from.
    for (int subtree : {34, 237, 238, 239})
        lcell_lut_arcs(tree, {subtree}, subtree * 10);
    // Another 20000 keeps the nested subtrees apart: path 237, 239 holds 22390 to 22396, while
    // subtree 239 directly below the cell holds 2390 to 2396.
    for (int subtree : {238, 239, 34})
        lcell_lut_arcs(tree, {237, subtree}, 20000 + subtree * 10);
    // These memory-LAB subtrees hold inputs 14 and 15 and no other LUT arc, so the remaining
    // inputs have to keep the value found elsewhere, such as 344 for DATAE under light loading.
    for (std::initializer_list<int> path : {std::initializer_list<int>{236}, {34, 236}, {237, 236}})
    {
        tree.at(path);
        tree.arc(DTM_TEST_INPUT_OUTPUT, 14, 9, 3614, 0, GORSE_LCELL_COMB_UTIL_LCELL_RISE, GORSE_LCELL_COMB_UTIL_LCELL_RISE);
        tree.arc(DTM_TEST_INPUT_OUTPUT, 15, 9, 3615, 0, GORSE_LCELL_COMB_UTIL_LCELL_RISE, GORSE_LCELL_COMB_UTIL_LCELL_RISE);
    }
    // The builder still stands in the last subtree, and the values below belong to the cell
    // itself.
    tree.at({});
    // Kind 615 gets 6150, kind 811 gets 8110, so an expected number points back to the value that
    // replaced the arc.
    for (int kind : {616, 812, 615, 651, 811, 813, 614})
        tree.value(kind, {GORSE_LCELL_COMB_UTIL_LCELL_RISE, GORSE_LCELL_COMB_UTIL_LCELL_RISE}, kind * 10);
    tree.value(1040, {GORSE_LCELL_COMB_UTIL_LCELL_RISE, GORSE_LCELL_COMB_UTIL_LCELL_RISE}, LCELL_SLOWDOWN);
    // The chain arcs exist for every transition pair that a computation visits.
    const int pairs[][2] = {{61, 61}, {61, 60}, {60, 61}, {60, 60}, {0, 0}};
    // Three arcs share ports and transitions and differ by tag. The untagged one, value 1, is what
    // lcell_arc reads and what a calculation overwrites; the tagged ones are the sources.
    for (const auto& t : pairs)
        for (int input : {12, 13, 14, 15, 17, 2, 273})
            for (int output : {0, 8, 252})
            {
                tree.arc(DTM_TEST_INPUT_OUTPUT, input, output, 1, 0, t[0], t[1]);
                tree.arc(DTM_TEST_INPUT_OUTPUT, input, output, 5000 + input, LCELL_CHAIN_MODE, t[0], t[1]);
                // Tag 638 is the chain mode a new util starts with, as the equality test checks.
                tree.arc(DTM_TEST_INPUT_OUTPUT, input, output, 6000 + input, 638, t[0], t[1]);
            }
    // Subtree 237 has chain arcs to output 0 for the rise pair, and 236 has just the one from
    // input 12. The GGX test relies on that gap to see the fallback.
    tree.at({237});
    for (int input : {12, 13, 14, 15, 17, 2, 273})
        tree.arc(DTM_TEST_INPUT_OUTPUT, input, 0, 7000 + input, LCELL_CHAIN_MODE, GORSE_LCELL_COMB_UTIL_LCELL_RISE, GORSE_LCELL_COMB_UTIL_LCELL_RISE);
    tree.at({236});
    tree.arc(DTM_TEST_INPUT_OUTPUT, 12, 0, 8012, LCELL_CHAIN_MODE, GORSE_LCELL_COMB_UTIL_LCELL_RISE, GORSE_LCELL_COMB_UTIL_LCELL_RISE);
    // The builder gives the tree up here: callers hold it in a unique_ptr or pass it to another
    // tree with add_node.
    return tree.take();
}

// Reads the untagged arc of the rise pair, where calc_util leaves its result; the tagged source
// arcs do not show here.
int lcell_arc(const DTM_NODE* node, int from, int to)
{
    return node->get_p2p_node_delay(lcell_in(from), lcell_out(to), DTM_NONE, lcell_ne(GORSE_LCELL_COMB_UTIL_LCELL_RISE),
                                    lcell_ne(GORSE_LCELL_COMB_UTIL_LCELL_RISE));
}

// Word list in the form push_string_set takes, a vector of string pointers. The strings belong to
// `storage`, so the object has to live until the call is over.
struct LCELL_WORDS
{
    explicit LCELL_WORDS(std::vector<const char*> list)
    {
        for (const char* w : list)
            storage.push_back(std::make_unique<std::string>(w));
        for (auto& s : storage)
            pointers.push_back(s.get());
    }
    std::vector<std::unique_ptr<std::string>> storage;
    std::vector<std::string*> pointers;
};

struct LCELL_CONFIG
{
    const char* name;
    int ble;
    int mux_loading;
    bool fractured, extended, datad_reg, datae_reg, datad_cascade;
    int element;
    int lut[7];  // expected DATAA .. DATAG to COMBOUT (the slowdown on A and B included)
    int sumout;  // expected DATAD to SUMOUT
};
}  // namespace

TEST(TisGorseLcellCombUtil, LutArcsFollowTheConfiguration)
{
    const int s = LCELL_SLOWDOWN;
    // Two rows traced: "ble 1 extended" reads path 237, 239 for 22390 to 22396 and then swaps the
    // third and the last, giving 22396 on DATAC and 22392 on DATAG. "fractured, both" reads
    // subtree 238 for 2380 to 2386, then DATAD becomes 6150 from kind 615 and SUMOUT 6510 from
    // kind 651.
    const LCELL_CONFIG cases[] = {
        // Heavy mux loading, nothing special: the cloned arcs stay; only the slowdown joins.
        {"plain", 0, 2, false, false, false, false, false, 605, {100 + s, 101 + s, 102, 103, 104, 105, 106}, 1},
        {"light mux loading", 0, 1, false, false, false, false, false, 605, {340 + s, 341 + s, 342, 343, 344, 345, 346}, 1},
        {"ble 1", 0 + 1, 2, false, false, false, false, false, 605,
         {2370 + s, 2371 + s, 2372, 2373, 2374, 2375, 2376}, 1},
        // BLE 1 in extended mode exchanges DATAC and DATAG after the subtree reads.
        {"ble 1 extended", 1, 2, false, true, false, false, false, 605,
         {22390 + s, 22391 + s, 22396, 22393, 22394, 22395, 22392}, 1},
        // Both DATAD flags of a fractured cell: the register feedback wins.
        {"fractured, both", 0, 2, true, false, true, false, true, 605,
         {2380 + s, 2381 + s, 2382, 6150, 2384, 2385, 2386}, 6510},
        {"fractured, cascade", 0, 2, true, false, false, false, true, 605,
         {2380 + s, 2381 + s, 2382, 8110, 2384, 2385, 2386}, 8130},
        // Outside fractured mode DATAD register feedback changes no LUT arc.
        {"datad feedback", 0, 2, false, false, true, false, false, 605, {100 + s, 101 + s, 102, 103, 104, 105, 106}, 1},
        {"datae feedback, cascade", 0, 2, false, false, false, true, true, 605,
         {100 + s, 101 + s, 102, 8120, 6160, 105, 106}, 1},
        {"memory lab", 0, 1, false, false, false, false, false, 606, {340 + s, 341 + s, 3614, 3615, 344, 345, 346}, 1},
    };
    // The util learns the timing model from its manager, and the model decides whether the
    // slowdown applies; model 0 allows it.
    TIS_MANAGER_IMPL manager(0);
    manager.set_timing_model(static_cast<dat_timing_models>(0));
    for (const LCELL_CONFIG& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A calculation writes into the node it is given, so a tree reused between cases would
        // start from the results of the case before.
        std::unique_ptr<DTM_NODE> node(lcell_model());
        TIS_GORSE_LCELL_COMB_UTIL util(node.get(), 3);
        util.set_manager(&manager);
        util.set_ble_index(c.ble);
        util.set_mux_loading(c.mux_loading);
        util.set_is_fractured_mode(c.fractured);
        util.set_extended_lut(c.extended);
        util.set_is_datad_reg_feedback(c.datad_reg);
        util.set_is_datae_reg_feedback(c.datae_reg);
        util.set_is_datad_lut_cascade(c.datad_cascade);
        util.set_dev_element(static_cast<DEV_ELEMENT_ENUM>(c.element));
        util.set_output_chain_mode(DTM_NONE);
        util.set_lutab_slowdown(true);
        util.calc_util(lcell_ne(GORSE_LCELL_COMB_UTIL_LCELL_RISE), lcell_ne(GORSE_LCELL_COMB_UTIL_LCELL_RISE));
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(lcell_arc(node.get(), 12 + k, 9), c.lut[k]) << "input " << 12 + k;
        EXPECT_EQ(lcell_arc(node.get(), 15, 8), c.sumout);
        // The other transition pairs have no values in the model and stay untouched.
        util.calc_util(lcell_ne(GORSE_LCELL_COMB_UTIL_LCELL_FALL), lcell_ne(GORSE_LCELL_COMB_UTIL_LCELL_FALL));
        // Value 1040 exists for the rise pair alone, so the second calculation must not add it
        // again: the plain case has to stay at 140 and not reach 180.
        EXPECT_EQ(lcell_arc(node.get(), 12, 9), c.lut[0]);
    }
}

TEST(TisGorseLcellCombUtil, SlowdownOnlyOnTheMaximumTreeOfTheSlowModels)
{
    // Models 0 and 3 slow node 96 down; model 1, the minimum node 170 and a cleared option each
    // leave the arc at 100.
    const struct
    {
        int model;
        int node_id;
        bool option;
        int expected;
    } cases[] = {{0, 96, true, 100 + LCELL_SLOWDOWN}, {1, 96, true, 100}, {0, 170, true, 100}, {0, 96, false, 100},
                 {3, 96, true, 100 + LCELL_SLOWDOWN}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.model * 1000 + c.node_id);
        TIS_MANAGER_IMPL manager(0);
        manager.set_timing_model(static_cast<dat_timing_models>(c.model));
        std::unique_ptr<DTM_NODE> node(lcell_model(c.node_id));
        TIS_GORSE_LCELL_COMB_UTIL util(node.get(), 0);
        util.set_manager(&manager);
        util.set_lutab_slowdown(c.option);
        util.set_output_chain_mode(DTM_NONE);
        util.calc_util(lcell_ne(GORSE_LCELL_COMB_UTIL_LCELL_RISE), lcell_ne(GORSE_LCELL_COMB_UTIL_LCELL_RISE));
        // The mux loading keeps its starting value 2, so the cell's own arcs are read: 140 and 141
        // with the slowdown, 100 and 101 without.
        EXPECT_EQ(lcell_arc(node.get(), 12, 9), c.expected);
        EXPECT_EQ(lcell_arc(node.get(), 13, 9), c.expected + 1);
    }
}

TEST(TisGorseLcellCombUtil, ChainArcsTakeTheirCrossingVariantAndTheFeedbackOffset)
{
    std::unique_ptr<DTM_NODE> node(lcell_model());
    TIS_GORSE_LCELL_COMB_UTIL util(node.get(), 0);
    // The untagged arc takes over the delay of its sibling with tag 803, for example 5012 in place
    // of 1 for input 12 to output 0.
    util.set_output_chain_mode(static_cast<DTM_ENUM>(LCELL_CHAIN_MODE));
    util.set_is_datad_reg_feedback(true);
    util.calc_util(lcell_ne(GORSE_LCELL_COMB_UTIL_LCELL_RISE), lcell_ne(GORSE_LCELL_COMB_UTIL_LCELL_RISE));
    // Offset: value 615 (6150) minus value 614 (6140) on the DATAD arcs.
    for (int input : {12, 13, 14, 17, 2, 273})
        EXPECT_EQ(lcell_arc(node.get(), input, 0), 5000 + input) << input;
    // The offset is 6150 - 6140 = 10, so DATAD reads 5025, while the inputs checked above carry no
    // offset.
    EXPECT_EQ(lcell_arc(node.get(), 15, 0), 5015 + 10);
    for (int input : {12, 13, 14})
        EXPECT_EQ(lcell_arc(node.get(), input, 252), 5000 + input) << input;
    EXPECT_EQ(lcell_arc(node.get(), 15, 252), 5015 + 10);
    EXPECT_EQ(lcell_arc(node.get(), 17, 252), 1);  // not a chain arc of the gorse cell
    EXPECT_EQ(lcell_arc(node.get(), 12, 8), 1);

    // A chain arc the model lacks is a broken model.
    DTM_TEST_TREE_BUILDER bare(96);
    // This cell has a LUT arc and no chain arc, so the calculation fails at the chain lookup.
    bare.at({}).arc(DTM_TEST_INPUT_OUTPUT, 12, 9, 1, 0, GORSE_LCELL_COMB_UTIL_LCELL_RISE, GORSE_LCELL_COMB_UTIL_LCELL_RISE);
    TIS_GORSE_LCELL_COMB_UTIL broken(bare.root(), 0);
    EXPECT_FATAL_INTERNAL_ERROR(broken.calc_util(lcell_ne(GORSE_LCELL_COMB_UTIL_LCELL_RISE), lcell_ne(GORSE_LCELL_COMB_UTIL_LCELL_RISE)), "Bad IE!", "TIS");
}

TEST(TisGorseLcellCombUtil, GgxChainArcsPreferTheBleAndMemoryLabVariants)
{
    // BLE 1 in a plain LAB reads subtree 237 and gets 7012 and 7013. In a memory LAB subtree 236
    // goes first, but it has input 12 alone: that arc gets 8012, and input 13 falls back to the
    // cell's 5013, not to 7013, even on BLE 1.
    const struct
    {
        int ble;
        int element;
        int arc_12_to_0;
        int arc_13_to_0;
    } cases[] = {
        {0, 605, 5012, 5013},
        {1, 605, 7012, 7013},
        {0, 606, 8012, 5013},  // memory LAB variant where the model has it, else the cell's own
        {1, 606, 8012, 5013},  // no (237, 236) variant: the memory LAB one
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ble * 1000 + c.element);
        std::unique_ptr<DTM_NODE> node(lcell_model());
        TIS_GGX_LCELL_COMB_UTIL util;
        // A util built without a node has to be bound before the calculation, which otherwise does
        // nothing.
        util.set_dtm_timing_node(node.get());
        util.set_ble_index(c.ble);
        util.set_dev_element(static_cast<DEV_ELEMENT_ENUM>(c.element));
        util.set_output_chain_mode(static_cast<DTM_ENUM>(LCELL_CHAIN_MODE));
        util.set_mux_loading(1);
        util.calc_util(lcell_ne(GORSE_LCELL_COMB_UTIL_LCELL_RISE), lcell_ne(GORSE_LCELL_COMB_UTIL_LCELL_RISE));
        EXPECT_EQ(lcell_arc(node.get(), 12, 0), c.arc_12_to_0);
        EXPECT_EQ(lcell_arc(node.get(), 13, 0), c.arc_13_to_0);
        // The adder output takes the untagged arcs: they stay as they were.
        EXPECT_EQ(lcell_arc(node.get(), 273, 8), 1);
    }
}

TEST(TisGorseLcellCombUtil, MissingVariantSubtreeIsABrokenModel)
{
    // The cell has LUT arcs and no subtree, so a configuration that needs a variant has to stop
    // with the number of that subtree and not carry on with the cell's own values.
    DTM_TEST_TREE_BUILDER tree(96);
    lcell_lut_arcs(tree, {}, 100);
    TIS_GORSE_LCELL_COMB_UTIL util(tree.root(), 0);
    util.set_is_fractured_mode(true);
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(lcell_ne(GORSE_LCELL_COMB_UTIL_LCELL_RISE), lcell_ne(GORSE_LCELL_COMB_UTIL_LCELL_RISE)),
                                "Can't find the LCELL_COMB subtree 238", "TIS");
    TIS_GORSE_LCELL_COMB_UTIL light(tree.root(), 0);
    // A loading of 0 counts as light, just as 1 does in the other tests.
    light.set_mux_loading(0);
    EXPECT_FATAL_INTERNAL_ERROR(light.calc_util(lcell_ne(GORSE_LCELL_COMB_UTIL_LCELL_RISE), lcell_ne(GORSE_LCELL_COMB_UTIL_LCELL_RISE)),
                                "Can't find the LCELL_COMB subtree 34", "TIS");
    // Without a node nothing is computed.
    TIS_GORSE_LCELL_COMB_UTIL unbound;
    // Fractured mode would raise the error above if the subtree were looked up; returning quietly
    // shows that the missing node ends the calculation first.
    unbound.set_is_fractured_mode(true);
    unbound.calc_util(lcell_ne(GORSE_LCELL_COMB_UTIL_LCELL_RISE), lcell_ne(GORSE_LCELL_COMB_UTIL_LCELL_RISE));
}

TEST(TisGorseLcellCombUtil, EqualityCoversThePersistedMembers)
{
    TIS_GORSE_LCELL_COMB_UTIL a;
    TIS_GORSE_LCELL_COMB_UTIL b;
    EXPECT_TRUE(a.util_equals(&b));
    // Other tests set a few members and rely on these starting values for the rest, such as mux
    // loading 2, which reads the cell's own arcs.
    EXPECT_EQ(a.get_index(), -1);
    EXPECT_EQ(a.get_output_chain_mode(), 638);
    EXPECT_EQ(a.get_dev_element(), 605);
    EXPECT_EQ(a.get_mux_loading(), 2);
    EXPECT_EQ(a.get_speed(), 161);
    // Each entry moves one member off its starting value, so a member left out of the comparison
    // fails with its index, 6 for the speed. A newly compared member needs an entry here.
    const std::vector<void (*)(TIS_GORSE_LCELL_COMB_UTIL&)> changes = {
        [](TIS_GORSE_LCELL_COMB_UTIL& u) { u.set_is_fractured_mode(true); },
        [](TIS_GORSE_LCELL_COMB_UTIL& u) { u.set_is_datad_reg_feedback(true); },
        [](TIS_GORSE_LCELL_COMB_UTIL& u) { u.set_is_datae_reg_feedback(true); },
        [](TIS_GORSE_LCELL_COMB_UTIL& u) { u.set_is_datad_lut_cascade(true); },
        [](TIS_GORSE_LCELL_COMB_UTIL& u) { u.set_output_chain_mode(static_cast<DTM_ENUM>(804)); },
        [](TIS_GORSE_LCELL_COMB_UTIL& u) { u.set_extended_lut(true); },
        [](TIS_GORSE_LCELL_COMB_UTIL& u) { u.set_speed(lcell_ne(162)); },
        [](TIS_GORSE_LCELL_COMB_UTIL& u) { u.set_dev_element(static_cast<DEV_ELEMENT_ENUM>(606)); },
        [](TIS_GORSE_LCELL_COMB_UTIL& u) { u.set_mux_loading(1); },
        [](TIS_GORSE_LCELL_COMB_UTIL& u) { u.set_ble_index(1); },
        [](TIS_GORSE_LCELL_COMB_UTIL& u) { u.set_lutab_slowdown(true); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i)
    {
        TIS_GORSE_LCELL_COMB_UTIL changed;
        changes[i](changed);
        EXPECT_FALSE(changed.util_equals(&a)) << i;
        EXPECT_FALSE(a.util_equals(&changed)) << i;
    }
    // The transitions in progress are not part of the configuration.
    TIS_GORSE_LCELL_COMB_UTIL computed;
    // The util has no node and gets two different transitions, which it may remember but must not
    // compare.
    computed.calc_util(lcell_ne(GORSE_LCELL_COMB_UTIL_LCELL_FALL), lcell_ne(GORSE_LCELL_COMB_UTIL_LCELL_RISE));
    EXPECT_TRUE(computed.util_equals(&a));
    EXPECT_FATAL_INTERNAL_ERROR(a.util_equals(nullptr), "util != 0", "TIS");
}

TEST(TisGorseLcellCombUtil, DumpLines)
{
    TIS_GGX_LCELL_COMB_UTIL util;
    util.set_index(7);
    util.set_is_datae_reg_feedback(true);
    util.set_dev_element(static_cast<DEV_ELEMENT_ENUM>(606));
    util.set_mux_loading(3);
    util.set_ble_index(1);
    util.set_speed(lcell_ne(162));
    std::ostringstream out;
    util.dump_util(out);
    const std::string text = out.str();
    // With position 0, rfind tries no later match, so this asks whether the text starts with the
    // block. The block ends before the name of the chain mode, and the second check resumes after
    // it.
    EXPECT_EQ(text.rfind("\n7 : TIS_GORSE_LCELL_COMB_UTIL\n\tm_is_fractured_mode = 0\n\tm_is_datad_reg_feedback = 0\n"
                         "\tm_is_datae_reg_feedback = 1\n\tm_is_datad_lut_cascade = 0\n\tm_output_chain_mode = ",
                         0),
              0u);
    EXPECT_NE(text.find("\tm_extended_lut = 0\n\tm_dev_element = MP_MLAB_COMB\n\tm_mux_loading = 3\n\tm_ble_index = 1\n"
                        "\tm_lutab_slowdown = FALSE\n\tm_speed = LOW_SPEED\n"),
              std::string::npos)
        << text;
}

TEST(TisGorseLcellCombUtil, AnalyserWords)
{
    // Both speeds hold a cell of the same shape, so the node pointer shows which speed a util is
    // bound to.
    DTM_TEST_TREE_BUILDER tree;
    ASSERT_TRUE(tree.root()->add_node(lcell_model(), lcell_ne(161)));
    ASSERT_TRUE(tree.root()->add_node(lcell_model(), lcell_ne(162)));
    DTM_NODE* high = tree.root()->get_node(lcell_ne(161), lcell_ne(96));
    DTM_NODE* low = tree.root()->get_node(lcell_ne(162), lcell_ne(96));
    // Words are matched exactly, with case and blanks: "done" and "DONE " are refused. An empty
    // list is reported as an empty word, and a second word after a flag does not matter.
    const struct
    {
        std::vector<const char*> words;
        bool accepted;
        const char* message;
    } cases[] = {
        {{"SPEED", "LOW_SPEED"}, true, ""},
        {{"SPEED"}, false, "Please supply the 2nd string for speed\n"},
        {{"SPEED", "MEDIUM"}, false, "Unknown SPEED \"MEDIUM\"\n"},
        {{"DONE "}, false, "Unknown action \"DONE \"\n"},
        {{"done"}, false, "Unknown action \"done\"\n"},
        {{}, false, "Unknown action \"\"\n"},
        {{"OUTPUT_CHAIN_MODE"}, false, "Please supply the 2nd string for output chain mode\n"},
        {{"OUTPUT_CHAIN_MODE", "LAB_TOP"}, true, ""},
        {{"OUTPUT_CHAIN_MODE", "lab_top"}, false, "Unknown OUTPUT_CHAIN_MODE \"lab_top\"\n"},
        {{"EXTENDED_LUT"}, true, ""},
        {{"IS_DATAD_LUT_CASCADE", "ignored"}, true, ""},
        {{"DONE"}, true, ""},
    };
    for (const auto& c : cases)
    {
        // The empty list has no first word to read, hence the test before the index.
        SCOPED_TRACE(c.words.empty() ? "(none)" : c.words[0]);
        TIS_GORSE_LCELL_COMB_UTIL util;
        LCELL_WORDS words(c.words);
        DTM_TCL_REPORT report;
        EXPECT_EQ(util.push_string_set(&report, &words.pointers, tree.root()), c.accepted);
        EXPECT_EQ(report.get_msg(), c.message);
        EXPECT_EQ(report.get_status(), c.accepted ? 0 : 3);
        // The util took the high-speed cell first; only an accepted speed moves it.
        const bool moved = c.accepted && c.words[0] == std::string("SPEED");
        EXPECT_EQ(util.get_dtm_timing_node(), moved ? low : high);
        EXPECT_EQ(util.get_speed(), moved ? 162 : 161);
    }
    TIS_GORSE_LCELL_COMB_UTIL chained;
    LCELL_WORDS mode({"OUTPUT_CHAIN_MODE", "LAB_LE_RED"});
    DTM_TCL_REPORT report;
    ASSERT_TRUE(chained.push_string_set(&report, &mode.pointers, tree.root()));
    EXPECT_EQ(chained.get_output_chain_mode(), 808);

    // A model without the low-speed cell, or without any cell, refuses and leaves the util.
    DTM_TEST_TREE_BUILDER partial;
    // Moving to a path creates its nodes, so this model has the cell for speed 161 and none for
    // 162. The refused change must leave the speed at 161.
    partial.at({161, 96});
    TIS_GORSE_LCELL_COMB_UTIL util;
    LCELL_WORDS low_speed({"SPEED", "LOW_SPEED"});
    EXPECT_FALSE(util.push_string_set(&report, &low_speed.pointers, partial.root()));
    EXPECT_EQ(report.get_status(), 3);
    EXPECT_EQ(util.get_speed(), 161);
    DTM_TEST_TREE_BUILDER empty;
    TIS_GORSE_LCELL_COMB_UTIL unbound;
    LCELL_WORDS done({"DONE"});
    DTM_TCL_REPORT empty_report;
    // "DONE" was accepted above; here it is refused because there is no cell to bind, and the util
    // stays without a node.
    EXPECT_FALSE(unbound.push_string_set(&empty_report, &done.pointers, empty.root()));
    EXPECT_EQ(empty_report.get_status(), 3);
    EXPECT_EQ(unbound.get_dtm_timing_node(), nullptr);
    // A null report is a fatal error of the caller, unlike an unknown word, which is reported and
    // answered with false.
    EXPECT_FATAL_INTERNAL_ERROR(unbound.push_string_set(nullptr, &done.pointers, empty.root()),
                                "(report != 0) && (str_vector != 0) && (node != 0)", "TIS");
}
