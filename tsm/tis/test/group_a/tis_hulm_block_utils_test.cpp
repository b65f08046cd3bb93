// The group-A block utils: equality, scripted set-up, the half-cycle adder and the dumps.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dbs_translator.h"
#include "dtm_test.h"
#include "msg_test.h"
#include "tis_hulm_util.h"

namespace
{
// One row per util class. The whole expectation of the first test follows from these fields, so a
// new class needs a new row and, if it takes a node, its kind in the tree built by that test.
struct CLASS_CASE
{
    // Not only a label: the first test compares it with "TERMINATION" and "PAD" to pick the
    // classes that refuse without a message, so renaming those rows changes what is expected of
    // them.
    const char* name;
    // A factory and not an object, because the test compares two separate utils of the same class.
    // The caller owns what it returns.
    std::function<TIS_UTIL*()> create;
    bool equal;       // what util_equals answers for two fresh utils
    int node_kind;    // the node the set-up takes below the root (0: none)
    const char* dump; // the dump of index 7
};

// T must be named at the call, have a default constructor and derive from TIS_UTIL. Nothing is
// created until the returned function is called.
template <class T>
std::function<TIS_UTIL*()> make()
{
    return [] { return new T(); };
}

const std::vector<CLASS_CASE>& classes()
{
    // Built on the first call and then shared. The dump texts are compared character by character:
    // the first five have no space after the colon, the others have one.
    static const std::vector<CLASS_CASE> cases = {
        {"JTAG", make<TIS_HULM_JTAG_UTIL>(), true, 23, "\n7 :TIS_HULM_JTAG_UTIL\n"},
        {"CRC", make<TIS_HULM_CRC_UTIL>(), true, 168, "\n7 :TIS_HULM_CRC_UTIL\n"},
        {"RU", make<TIS_HULM_RU_UTIL>(), true, 95, "\n7 :TIS_HULM_RU_UTIL\n"},
        {"APF", make<TIS_HULM_APF_UTIL>(), true, 205, "\n7 :TIS_HULM_APF_UTIL\n"},
        {"OSC", make<TIS_HULM_OSC_UTIL>(), true, 206, "\n7 :TIS_HULM_OSC_UTIL\n"},
        {"TERMINATION", make<TIS_HULM_TERMINATION_UTIL>(), false, 0, "\n7 : TIS_HULM_TERMINATION_UTIL\n"},
        {"PAD", make<TIS_HULM_IO_PAD_UTIL>(), true, 0, "\n7 : TIS_HULM_IO_PAD_UTIL\n"},
        {"MAC_OUT", make<TIS_HULM_MAC_OUT_UTIL>(), true, 2, "\n7 : TIS_HULM_MAC_OUT_UTIL\n"},
        {"CMU", make<TIS_LARKSPUR_HSSI_CMU_UTIL>(), true, 0, "\n7 : TIS_LARKSPUR_HSSI_CMU_UTIL\n"},
        {"PCIE", make<TIS_LARKSPUR_HSSI_PCIE_HIP_UTIL>(), true, 0, "\n7 : TIS_LARKSPUR_HSSI_PCIE_HIP_UTIL\n"},
        {"PHASE", make<TIS_QUILLSTOKE_PHASE_DETECTOR_UTIL>(), true, 0, "\n7 : TIS_QUILLSTOKE_PHASE_DETECTOR_UTIL\n"},
        {"Q_DDIO_OUT", make<TIS_QUILLSTOKE_DDIO_OUT_UTIL>(), false, 0, "\n7 : TIS_QUILLSTOKE_DDIO_OUT_UTIL\n"},
        {"Q_DDIO_IN", make<TIS_QUILLSTOKE_DDIO_IN_UTIL>(), false, 0, "\n7 : TIS_QUILLSTOKE_DDIO_IN_UTIL\n"},
    };
    return cases;
}

// The result points into storage, so the vector passed in must outlive the list and must not grow
// while the list is in use.
std::vector<std::string*> pointers(std::vector<std::string>& storage)
{
    std::vector<std::string*> list;
    for (std::string& w : storage)
        list.push_back(&w);
    return list;
}

// What push_string_set answers for a class: "JTAG" style (DONE only), nothing, anything.
bool push(TIS_UTIL& util, DTM_NODE* root, std::vector<std::string> words, DTM_TCL_REPORT& report)
{
    // The words came in by value, so the pointers stay valid until push returns, which covers the
    // whole push_string_set call.
    const std::vector<std::string*> list = pointers(words);
    return util.push_string_set(&report, &list, root);
}
}  // namespace

TEST(TisHulmBlockUtils, EqualityDumpAndSetUpPerClass)
{
    DTM_TEST_TREE_BUILDER tree;
    // These are the non-zero node_kind values of the table. A kind left out here would make the
    // matching util fail its set-up for want of a node.
    for (int kind : {23, 168, 95, 205, 206, 2})
        tree.at({kind});
    for (const CLASS_CASE& c : classes())
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TIS_UTIL> a(c.create());
        std::unique_ptr<TIS_UTIL> b(c.create());
        // Not every class calls two fresh utils equal: TERMINATION and the two Q_DDIO classes
        // answer false here.
        EXPECT_EQ(a->util_equals(b.get()), c.equal);
        // Set on one util only, and after the comparison, so the index cannot influence the
        // equality result above.
        a->set_index(7);
        std::ostringstream out;
        a->dump_util(out);
        EXPECT_EQ(out.str(), c.dump);

        DTM_TCL_REPORT report;
        // True for the blocks that insist on an upper-case "DONE". CRC with kind 168 is special;
        // MAC_OUT also takes a node, of kind 2, but accepts other words and an empty list as well.
        const bool special = c.node_kind != 0 && c.node_kind != 2;
        const bool silent = std::string(c.name) == "TERMINATION" || std::string(c.name) == "PAD";
        // An empty list: special blocks answer false (after taking their node), the silent ones
        // false, MAC_OUT and the accepting ones true.
        EXPECT_EQ(push(*a, tree.root(), {}, report), !special && !silent);
        // Refusing an empty list is not an error: the status stays 0 even where the call returned
        // false.
        EXPECT_EQ(report.get_status(), 0);
        // The node is checked after the empty push, which shows that a special block keeps its
        // node although that push returned false.
        if (c.node_kind != 0)
        {
            EXPECT_EQ(a->get_dtm_timing_node(), tree.root()->get_node(static_cast<DTM_NODE_ENUM>(c.node_kind)));
        }
        // Lower-case "done": refused by the special blocks, accepted by the accepting ones.
        EXPECT_EQ(push(*a, tree.root(), {"done"}, report), !special && !silent);
        // A silent class returns false and still leaves no text, so the return value and the
        // message have to be checked separately.
        EXPECT_EQ(report.get_msg(), special ? "Could not perform requested action.\n" : "");
        // A fresh report, because the refused "done" has already left its message in the other
        // one.
        DTM_TCL_REPORT done;
        EXPECT_EQ(push(*a, tree.root(), {"DONE"}, done), !silent);
        EXPECT_EQ(done.get_status(), 0);
    }
}

TEST(TisHulmBlockUtils, SpecialBlockWithoutItsNodeIsRefused)
{
    // A root with no children, so the node of kind 23 cannot be found. The word "DONE" would
    // otherwise be accepted, which leaves the missing node as the only cause of the refusal.
    DTM_NODE root;
    TIS_HULM_JTAG_UTIL jtag;
    DTM_TCL_REPORT report;
    EXPECT_FALSE(push(jtag, &root, {"DONE"}, report));
    EXPECT_EQ(report.get_status(), 3);
    EXPECT_EQ(report.get_msg(), "Could not perform requested action.\n");
    // A failed set-up leaves the util without a node, not with the root.
    EXPECT_EQ(jtag.get_dtm_timing_node(), nullptr);
    std::vector<std::string> words{"DONE"};
    const std::vector<std::string*> list = pointers(words);
    // A null root is a broken precondition and ends in an internal error, whereas a root that
    // merely lacks the node gives false and a message.
    EXPECT_FATAL_INTERNAL_ERROR(jtag.push_string_set(&report, &list, nullptr),
                                "(report != 0) && (str_vector != 0) && (node != 0)", "TIS");
}

TEST(TisHulmBlockUtils, DdioRegistersByPadType)
{
    // There is no path {172, 47, 166}, so VPAD, whose type is 47, has to fall back to {172, 166},
    // while HPAD finds its own path through 46.
    DTM_TEST_TREE_BUILDER tree;
    tree.at({172, 46, 166});  // HPAD output register
    tree.at({172, 166});      // the output register of any pad
    // No row expects this node: a util that took 167 in place of 166 would fail the pointer
    // comparison.
    tree.at({172, 167});
    const struct
    {
        std::vector<std::string> words;
        bool result;
        std::vector<int> node;  // path of the node the util then has (empty: none)
        // The pad type is kept even when the register without type is used: VPAD ends with 47
        // although its node is {172, 166}. Refused rows leave it at 0.
        int io_type;
    } cases[] = {
        {{"PADTYPE", "HPAD"}, true, {172, 46, 166}, 46},
        {{"PADTYPE", "VPAD"}, true, {172, 166}, 47},       // falls back to the register without type
        {{"PADTYPE", "NO_SUCH_KIND"}, false, {}, 0},        // names no node kind
        {{"PADTYPE"}, false, {}, 0},
        {{"DONE"}, false, {}, 0},                           // no node yet
        {{"SIDE"}, false, {}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.words[0] + (c.words.size() > 1 ? " " + c.words[1] : ""));
        // A new util for each row, so that "DONE" meets a util that has not been given a node by
        // an earlier PADTYPE.
        TIS_HULM_DDIO_OUT_UTIL util;
        DTM_TCL_REPORT report;
        EXPECT_EQ(push(util, tree.root(), c.words, report), c.result);
        EXPECT_EQ(report.get_msg(), c.result ? "" : "Could not perform requested action.\n");
        // Stays null for the refused rows, whose path is empty. Otherwise the path length, 2 or 3,
        // chooses the look-up.
        DTM_NODE* expected = nullptr;
        if (c.node.size() == 3)
            expected = tree.root()->get_node(static_cast<DTM_NODE_ENUM>(c.node[0]), static_cast<DTM_NODE_ENUM>(c.node[1]),
                                             static_cast<DTM_NODE_ENUM>(c.node[2]));
        else if (c.node.size() == 2)
            expected = tree.root()->get_node(static_cast<DTM_NODE_ENUM>(c.node[0]), static_cast<DTM_NODE_ENUM>(c.node[1]));
        EXPECT_EQ(util.get_dtm_timing_node(), expected);
        EXPECT_EQ(util.get_io_type(), c.io_type);
    }
    // The pad's own output-enable register is missing and so is any other: refused.
    DTM_NODE bare;
    TIS_HULM_DDIO_OE_UTIL oe;
    DTM_TCL_REPORT report;
    EXPECT_FALSE(push(oe, &bare, {"PADTYPE", "HPAD"}, report));
    EXPECT_EQ(report.get_status(), 3);

    TIS_HULM_DDIO_OUT_UTIL a;
    TIS_HULM_DDIO_OUT_UTIL b;
    EXPECT_TRUE(a.util_equals(&b));
    // The pad type is now the only difference between the two utils, so the next check shows that
    // it takes part in equality.
    a.set_io_type(static_cast<DTM_NODE_ENUM>(46));
    EXPECT_FALSE(a.util_equals(&b));
    a.set_index(7);
    std::ostringstream out;
    a.dump_util(out);
    // The type name is taken from the translator at run time, so this check fixes the layout of
    // the dump and not the spelling of the name.
    EXPECT_EQ(out.str(), "\n7 :TIS_HULM_DDIO_OUT_UTIL\n\tm_dtm_io_type = " +
                             DBS_TRANSLATOR::get_debug_string_name(static_cast<DTM_NODE_ENUM>(46)) + "\n");
}

TEST(TisHulmBlockUtils, HalfCycleAdderGrowsTheFiveArcs)
{
    // All data sits on the root itself: one adder of 25 under 559 for the pair 61/61, and five
    // arcs with distinct delays, 100 to 104, so that a mixed-up arc shows in the result.
    DTM_TEST_TREE_BUILDER tree;
    tree.at({})
        .value(559, {61, 61}, 25)
        .arc(DTM_TEST_INPUT_BURIED, 7, 158, 100, 0, 61, 61)
        .arc(DTM_TEST_INPUT_BURIED, 7, 159, 101, 0, 61, 61)
        .arc(DTM_TEST_INPUT_BURIED, 7, 28, 102, 0, 61, 61)
        .arc(DTM_TEST_INPUT_BURIED, 552, 28, 103, 0, 61, 61)
        .arc(DTM_TEST_INPUT_OUTPUT, 7, 384, 104, 0, 61, 61);
    TIS_QUILLSTOKE_DDIO_IN_UTIL util(tree.root(), 0);
    const auto rise = static_cast<DTM_NODE_ENUM>(61);
    // Reads the five delays back from the tree in the order in which they were added: four arcs to
    // buried ports, then the one to output 384.
    auto arcs = [&] {
        DTM_NODE* n = tree.root();
        auto in = [](int p) { return static_cast<DB_INPUT_PORT_TYPE>(p); };
        auto buried = [](int p) { return static_cast<DB_BURIED_PORT_TYPE>(p); };
        return std::vector<int>{n->get_p2p_node_delay(in(7), buried(158), DTM_NONE, rise, rise),
                                n->get_p2p_node_delay(in(7), buried(159), DTM_NONE, rise, rise),
                                n->get_p2p_node_delay(in(7), buried(28), DTM_NONE, rise, rise),
                                n->get_p2p_node_delay(in(552), buried(28), DTM_NONE, rise, rise),
                                n->get_p2p_node_delay(in(7), static_cast<DB_OUTPUT_PORT_TYPE>(384), DTM_NONE, rise,
                                                      rise)};
    };
    // Without the half-cycle flag calc_util must leave the delays alone, even though the adder is
    // present.
    util.calc_util(rise, rise);
    EXPECT_EQ(arcs(), (std::vector<int>{100, 101, 102, 103, 104}));
    util.set_ddio_in_for_half_cycle_transfer(true);
    util.calc_util(rise, rise);
    // Each arc grew by the adder once, for example 100 + 25 = 125. The values are read from the
    // root, so calc_util changes the tree and not a private copy in the util.
    EXPECT_EQ(arcs(), (std::vector<int>{125, 126, 127, 128, 129}));
    // A pair without an adder changes nothing.
    util.calc_util(static_cast<DTM_NODE_ENUM>(60), static_cast<DTM_NODE_ENUM>(60));
    // The flag is still on, but 559 has no value for 60/60. The arcs of 61/61 must not grow a
    // second time either.
    EXPECT_EQ(arcs(), (std::vector<int>{125, 126, 127, 128, 129}));
}
