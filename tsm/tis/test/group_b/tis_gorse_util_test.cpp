// Group-B control-block and clock utils: equality, the scripted set-up and the dumps.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dtm_test.h"
#include "msg_test.h"
#include "tis_gorse_util.h"

namespace
{
DTM_NODE_ENUM util_ne(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}

// A control util whose computation counts its transition pairs.
template <class UTIL>
class COUNTING : public UTIL
{
public:
    // Replaces the real calculation, so the tests can see how often the set-up asks for one
    // without needing any delay values.
    void calc_util(DTM_NODE_ENUM, DTM_NODE_ENUM) override { ++calls; }
    int calls = 0;
};

struct WORDS
{
    explicit WORDS(std::vector<const char*> list)
    {
        // A null entry stays null in the list, which lets a test pass a missing word as opposed to
        // an empty one.
        for (const char* w : list)
            storage.push_back(w != nullptr ? std::make_unique<std::string>(w) : nullptr);
        // The pointers refer to strings owned by storage, so a WORDS object has to outlive the
        // call that uses its list.
        for (auto& s : storage)
            pointers.push_back(s.get());
    }
    std::vector<std::unique_ptr<std::string>> storage;
    std::vector<std::string*> pointers;
};
}  // namespace

TEST(TisGorseUtil, ControlBlocksEqualEveryUtilOfTheirKind)
{
    TIS_GORSE_JTAG_UTIL jtag;
    TIS_GORSE_SPIBLOCK_UTIL spi;
    // Control blocks carry no state to compare, so even null and a util of another kind count as
    // equal. The clock utils below treat null as fatal.
    EXPECT_TRUE(jtag.util_equals(nullptr));
    EXPECT_TRUE(jtag.util_equals(&spi));
    EXPECT_TRUE(spi.util_equals(&jtag));
    EXPECT_EQ(jtag.get_index(), -1);
    EXPECT_EQ(jtag.get_dtm_timing_node(), nullptr);
    EXPECT_EQ(jtag.get_key(), 0u);
    EXPECT_EQ(jtag.get_manager(), nullptr);
}

TEST(TisGorseUtil, DumpLines)
{
    // Declared before the table because some of the utils in it keep a pointer to this node.
    DTM_NODE node;
    // The spacing after the colon differs between the classes and is matched exactly. The texts of
    // the two clock utils end before the value of the I/O type.
    const struct
    {
        std::unique_ptr<TIS_UTIL> util;
        const char* text;
    } cases[] = {
        {std::make_unique<TIS_GORSE_JTAG_UTIL>(&node, 4), "\n4 :TIS_GORSE_JTAG_UTIL\n"},
        {std::make_unique<TIS_GORSE_TERMINATION_UTIL>(&node, 2), "\n2 :TIS_GORSE_TERMINATION_UTIL\n"},
        {std::make_unique<TIS_MARBECK_OSCILLATOR_UTIL>(), "\n-1 :TIS_MARBECK_OSCILLATOR_UTIL\n"},
        {std::make_unique<TIS_GORSE_TERMINATION_LOGIC_UTIL>(), "\n-1 : TIS_GORSE_TERMINATION_LOGIC_UTIL\n"},
        {std::make_unique<TIS_GORSE_SPIBLOCK_UTIL>(), "\n-1 : TIS_GORSE_SPIBLOCK_UTIL\n"},
        {std::make_unique<TIS_GORSE_CLK_SELECT_UTIL>(), "\n-1 : TIS_GORSE_CLK_SELECT_UTIL\n\tm_dtm_io_type = "},
        {std::make_unique<TIS_GORSE_CLK_BUF_UTIL>(), "\n-1 : TIS_GORSE_CLK_BUF_UTIL\n\tm_dtm_io_type = "},
    };
    for (const auto& c : cases)
    {
        std::ostringstream out;
        c.util->dump_util(out);
        EXPECT_EQ(out.str().rfind(c.text, 0), 0u) << out.str();
    }
    std::ostringstream clock;
    TIS_GORSE_CLK_BUF_UTIL buffer;
    buffer.dump_util(clock);
    EXPECT_NE(clock.str().find("\n\tm_dtm_clock_type = "), std::string::npos) << clock.str();
}

TEST(TisGorseUtil, ControlBlockScriptedSetUp)
{
    DTM_TEST_TREE_BUILDER tree;
    tree.at({23}).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, 100);
    DTM_NODE* jtag_node = tree.root()->get_node(util_ne(23));

    // Only the exact word "DONE" starts the calculations, five of them. Case, a trailing space or
    // a shortened word lead to a refusal with status 3. An empty list or a null word is turned
    // down silently, with status 0 and no message.
    const struct
    {
        std::vector<const char*> words;
        bool accepted;
        bool refused;  // status 3 and the refusal text
        int calls;
    } cases[] = {
        {{"DONE"}, true, false, 5},
        {{"DONE "}, false, true, 0},
        {{"DON"}, false, true, 0},
        {{"done"}, false, true, 0},
        {{}, false, false, 0},
        {{nullptr}, false, false, 0},
    };
    for (const auto& c : cases)
    {
        // Util and report are new for each row, so neither the call count nor a status carries
        // over.
        COUNTING<TIS_GORSE_JTAG_UTIL> util;
        WORDS words(c.words);
        DTM_TCL_REPORT report;
        EXPECT_EQ(util.push_string_set(&report, &words.pointers, tree.root()), c.accepted);
        // The timing node is set even when the words are refused, so it says nothing about
        // success.
        EXPECT_EQ(util.get_dtm_timing_node(), jtag_node);
        EXPECT_EQ(report.get_status(), c.refused ? 3 : 0);
        EXPECT_EQ(report.get_msg(), c.refused ? "Could not perform requested action.\n" : "");
        EXPECT_EQ(util.calls, c.calls);
    }
    EXPECT_EQ(tree.root()->get_node(util_ne(23))->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(1),
                                                                static_cast<DB_OUTPUT_PORT_TYPE>(2)),
              100);

    // A timing model without the block's node cannot serve the request: refused, not fatal.
    TIS_GORSE_CRC_UTIL crc;
    WORDS done({"DONE"});
    DTM_TCL_REPORT report;
    // The tree has only node 23, so the CRC block finds nothing. This fails even with the correct
    // word and leaves the node pointer null.
    EXPECT_FALSE(crc.push_string_set(&report, &done.pointers, tree.root()));
    EXPECT_EQ(report.get_status(), 3);
    EXPECT_EQ(crc.get_dtm_timing_node(), nullptr);

    // The three arguments are checked together by one condition, so a null in any of them gives
    // the same text.
    EXPECT_FATAL_INTERNAL_ERROR(crc.push_string_set(nullptr, &done.pointers, tree.root()),
                                "(report != 0) && (str_vector != 0) && (node != 0)", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(crc.push_string_set(&report, nullptr, tree.root()),
                                "(report != 0) && (str_vector != 0) && (node != 0)", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(crc.push_string_set(&report, &done.pointers, nullptr),
                                "(report != 0) && (str_vector != 0) && (node != 0)", "TIS");
}

TEST(TisGorseUtil, ClockUtilsCompareSideAndClockKind)
{
    TIS_GORSE_CLK_BUF_UTIL a, b;
    a.set_io_type(util_ne(46));
    a.set_clock_type(util_ne(90));
    b.set_io_type(util_ne(46));
    b.set_clock_type(util_ne(90));
    EXPECT_TRUE(a.util_equals(&b));
    b.set_clock_type(util_ne(92));
    EXPECT_FALSE(a.util_equals(&b));
    // Restores the clock type first, so that the next comparison differs in the I/O type alone.
    b.set_clock_type(util_ne(90));
    b.set_io_type(util_ne(47));
    EXPECT_FALSE(a.util_equals(&b));
    EXPECT_FATAL_INTERNAL_ERROR(a.util_equals(nullptr), "util != 0", "TIS");

    TIS_GORSE_CLK_SELECT_UTIL s, t;
    EXPECT_TRUE(s.util_equals(&t));
    t.set_io_type(util_ne(47));
    EXPECT_FALSE(s.util_equals(&t));

    // The side comes from the scripting command's "SIDE" word.
    DTM_NODE root;
    // "SIDE" is followed by its value, and "HPAD" stands for type 46. No "DONE" is needed for the
    // command to be accepted.
    WORDS side({"SIDE", "HPAD"});
    DTM_TCL_REPORT report;
    EXPECT_TRUE(s.push_string_set(&report, &side.pointers, &root));
    EXPECT_EQ(s.get_io_type(), util_ne(46));
}
