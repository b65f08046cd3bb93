// Util and device bases: offsets and replacements of arcs, delay-chain settings, the scripting
// word lists, the illegal-float band.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "astr_names.h"
#include "cga_interface.h"
#include "dtm_test.h"
#include "msg_test.h"
#include "tis_util.h"

namespace
{
constexpr DB_INPUT_PORT_TYPE IN = static_cast<DB_INPUT_PORT_TYPE>(12);
constexpr DB_OUTPUT_PORT_TYPE UTIL_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(9);
constexpr DB_BURIED_PORT_TYPE BURIED = static_cast<DB_BURIED_PORT_TYPE>(4);
constexpr DTM_NODE_ENUM UTIL_RISE = static_cast<DTM_NODE_ENUM>(61);
constexpr DTM_NODE_ENUM UTIL_FALL = static_cast<DTM_NODE_ENUM>(60);

// Reaches the protected arc operations.
class ARC_UTIL : public TIS_UTIL
{
public:
    explicit ARC_UTIL(DTM_NODE* node) : TIS_UTIL(node, 0, nullptr, 0) {}
    using TIS_UTIL::add_offset;
    using TIS_UTIL::replace_p2p_delay;
};

std::vector<std::string*> words(std::vector<std::string>& storage)
{
    std::vector<std::string*> pointers;
    for (std::string& word : storage)
        pointers.push_back(&word);
    return pointers;
}
}  // namespace

TEST(TisUtilArcs, AddOffsetChangesAnExistingArcOnly)
{
    DTM_TEST_TREE_BUILDER tree(DTM_MT_LCELL_COMB);
    tree.arc(DTM_TEST_INPUT_OUTPUT, IN, UTIL_OUT, 100, 0, UTIL_RISE, UTIL_FALL);
    tree.arc(DTM_TEST_BURIED_BURIED, BURIED, BURIED, 7, 0, UTIL_RISE, UTIL_RISE);
    ARC_UTIL util(tree.root());
    util.add_offset(25, IN, UTIL_OUT, UTIL_RISE, UTIL_FALL);
    EXPECT_EQ(tree.root()->get_p2p_node_delay(IN, UTIL_OUT, DTM_NONE, UTIL_RISE, UTIL_FALL), 125);
    util.add_offset(0, IN, UTIL_OUT, UTIL_RISE, UTIL_FALL);
    EXPECT_EQ(tree.root()->get_p2p_node_delay(IN, UTIL_OUT, DTM_NONE, UTIL_RISE, UTIL_FALL), 125);
    util.add_offset(-10, BURIED, BURIED, UTIL_RISE, UTIL_RISE);
    EXPECT_EQ(tree.root()->get_p2p_node_delay(BURIED, BURIED, DTM_NONE, UTIL_RISE, UTIL_RISE), -3);
    EXPECT_FATAL_INTERNAL_ERROR(util.add_offset(5, IN, UTIL_OUT, UTIL_FALL, UTIL_FALL), "base != DTM_ILLEGAL_DELAY", "TIS");

    ARC_UTIL without_node(nullptr);
    without_node.add_offset(5, IN, UTIL_OUT, UTIL_RISE, UTIL_FALL);  // nothing to change
}

TEST(TisUtilArcs, ReplaceWritesOrAddsAndIgnoresIllegalDelays)
{
    DTM_TEST_TREE_BUILDER tree(DTM_MT_LCELL_COMB);
    tree.arc(DTM_TEST_INPUT_OUTPUT, IN, UTIL_OUT, 100, 0, UTIL_RISE, UTIL_FALL);
    ARC_UTIL util(tree.root());
    util.replace_p2p_delay(DTM_ILLEGAL_DELAY, IN, UTIL_OUT, UTIL_RISE, UTIL_FALL);
    EXPECT_EQ(tree.root()->get_p2p_node_delay(IN, UTIL_OUT, DTM_NONE, UTIL_RISE, UTIL_FALL), 100);
    util.replace_p2p_delay(80, IN, UTIL_OUT, UTIL_RISE, UTIL_FALL);
    EXPECT_EQ(tree.root()->get_p2p_node_delay(IN, UTIL_OUT, DTM_NONE, UTIL_RISE, UTIL_FALL), 80);
    util.replace_p2p_delay(33, IN, BURIED, UTIL_FALL, UTIL_FALL);
    EXPECT_EQ(tree.root()->get_p2p_node_delay(IN, BURIED, DTM_NONE, UTIL_FALL, UTIL_FALL), 33);
    util.replace_p2p_delay(44, BURIED, UTIL_OUT, UTIL_FALL, UTIL_RISE);
    EXPECT_EQ(tree.root()->get_p2p_node_delay(BURIED, UTIL_OUT, DTM_NONE, UTIL_FALL, UTIL_RISE), 44);
}

TEST(TisUtilDelayChains, SettingsReplaceAndCompareBothWaysRound)
{
    TIS_UTIL_WITH_DELAY_CHAIN_INFO a;
    TIS_UTIL_WITH_DELAY_CHAIN_INFO b;
    EXPECT_EQ(a.get_index(), -1);
    EXPECT_EQ(a.get_delay_chain_setting(CGA_UINT_TCO_DELAY_CHAIN), -1);
    EXPECT_TRUE(a.util_delay_chains_equals(&b));  // none against none
    b.set_delay_chain_setting(CGA_UINT_TCO_DELAY_CHAIN, 3);
    // Whichever util is asked: none against some, some against none.
    EXPECT_FALSE(a.util_delay_chains_equals(&b));
    EXPECT_FALSE(b.util_delay_chains_equals(&a));
    a.set_delay_chain_setting(CGA_UINT_TCO_DELAY_CHAIN, 2);
    EXPECT_FALSE(a.util_delay_chains_equals(&b));  // one value apart
    EXPECT_FALSE(b.util_delay_chains_equals(&a));
    a.set_delay_chain_setting(CGA_UINT_TCO_DELAY_CHAIN, 3);
    EXPECT_EQ(a.get_delay_chain_setting(CGA_UINT_TCO_DELAY_CHAIN), 3);
    EXPECT_TRUE(a.util_delay_chains_equals(&b));
    EXPECT_TRUE(b.util_delay_chains_equals(&a));
    a.set_delay_chain_setting(CGA_UINT_T4_DELAY_CHAIN, -1);
    EXPECT_TRUE(a.util_delay_chains_equals(&b));  // -1 equals "absent", both ways
    EXPECT_TRUE(b.util_delay_chains_equals(&a));
    a.set_delay_chain_setting(CGA_UINT_T4_DELAY_CHAIN, 0);
    EXPECT_FALSE(a.util_delay_chains_equals(&b));
    EXPECT_FALSE(b.util_delay_chains_equals(&a));
    EXPECT_FATAL_INTERNAL_ERROR(a.util_delay_chains_equals(nullptr), "util != 0", "TIS");

    std::ostringstream out;
    a.dump_delay_chain_info(out);
    EXPECT_EQ(out.str(), std::string("\tDelay Chain Settings:\n\t\t") + astr_get_debug_string(CGA_UINT_TCO_DELAY_CHAIN) +
                             ": 3\n\t\t" + astr_get_debug_string(CGA_UINT_T4_DELAY_CHAIN) + ": 0\n");
}

TEST(TisUtilDelayChains, WordListsOfTheDelayChainCommand)
{
    const std::string chain = astr_get_debug_string(CGA_UINT_TCO_DELAY_CHAIN);
    const struct
    {
        std::vector<std::string> words;
        bool accepted;
        int stored;  // the setting afterwards (-1: none)
        const char* trace;
    } cases[] = {
        {{"DELAYCHAIN", chain, "12"}, true, 12, "setting"},
        {{"DELAYCHAIN_X", chain, "12"}, true, 12, "setting"},
        {{"DELAYCHAIN", chain, "  -7"}, true, -7, "setting"},
        {{"DELAYCHAIN", chain, "abc"}, true, 0, "setting"},
        {{"DELAYCHAIN", chain, "2147483647"}, true, 2147483647, "setting"},
        {{"DELAYCHAIN", chain, "-2147483648"}, true, -2147483647 - 1, "setting"},
        {{"DELAYCHAIN", chain, "2147483648"}, false, -1, "Value out of range: 2147483648"},
        {{"DELAYCHAIN", chain, "99999999999999999999"}, false, -1, "Value out of range"},
        {{"DELAYCHAIN", chain}, false, -1, "Wrong DELAYCHAIN vector size"},
        {{"DELAYCHAIN", "NO_SUCH_CHAIN", "1"}, false, -1, "No such enum: NO_SUCH_CHAIN"},
        {{"DELAYCHAI", chain, "1"}, false, -1, "First string should be DELAYCHAIN but it is DELAYCHAI"},
        {{}, false, -1, "Wrong vector size"},
    };
    DTM_TCL_REPORT report;
    DTM_NODE node;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.trace);
        MSG_TEST_CAPTURE capture;
        msg_test_set_debug_level(2);
        TIS_UTIL_WITH_DELAY_CHAIN_INFO util;
        std::vector<std::string> storage = c.words;
        const std::vector<std::string*> list = words(storage);
        EXPECT_EQ(util.push_string_set(&report, &list, &node), c.accepted);
        EXPECT_EQ(util.get_delay_chain_setting(CGA_UINT_TCO_DELAY_CHAIN), c.stored);
        const auto messages = capture.messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_NE(messages.back().text.find(c.trace), std::string::npos) << messages.back().text;
    }
    // A null first or third word is refused as well.
    TIS_UTIL_WITH_DELAY_CHAIN_INFO util;
    std::string first = "DELAYCHAIN";
    const std::vector<std::string*> holes = {&first, nullptr, nullptr};
    EXPECT_FALSE(util.push_string_set(&report, &holes, &node));
    const std::vector<std::string*> none = {nullptr};
    EXPECT_FALSE(util.push_string_set(&report, &none, &node));
    EXPECT_FATAL_INTERNAL_ERROR(util.push_string_set(&report, nullptr, &node),
                                "(report != 0) && (str_vector != 0) && (node != 0)", "TIS");
}

TEST(TisUtilIoType, WordListsOfTheSideCommand)
{
    DTM_TCL_REPORT report;
    DTM_NODE node;
    TIS_UTIL_WITH_IO_TYPE util;
    EXPECT_EQ(util.get_io_type(), DTM_NODE_NONE);
    std::vector<std::string> side_only = {"SIDE"};
    std::vector<std::string*> list = words(side_only);
    EXPECT_FALSE(util.push_string_set(&report, &list, &node));
    EXPECT_EQ(util.get_io_type(), DTM_NODE_NONE);
    std::vector<std::string> other = {"SID", "VPAD"};
    list = words(other);
    EXPECT_FALSE(util.push_string_set(&report, &list, &node));
    std::vector<std::string> good = {"SIDES", "VPAD"};
    list = words(good);
    EXPECT_TRUE(util.push_string_set(&report, &list, &node));
    EXPECT_EQ(util.get_io_type(), DTM_STRING::get_dtm_node_enum("VPAD"));

    TIS_UTIL_WITH_IO_TYPE same;
    same.set_io_type(util.get_io_type());
    EXPECT_TRUE(util.util_io_type_equals(&same));
    const TIS_UTIL_WITH_IO_TYPE unset;
    EXPECT_FALSE(util.util_io_type_equals(&unset));
    EXPECT_FATAL_INTERNAL_ERROR(util.util_io_type_equals(nullptr), "util != 0", "TIS");
    std::ostringstream out;
    util.dump_io_type(out);
    EXPECT_EQ(out.str().rfind("\tm_dtm_io_type = ", 0), 0u);
    // The base refuses every word list.
    TIS_UTIL base;
    EXPECT_FALSE(base.push_string_set(&report, &list, &node));
}

TEST(TisIsIllegalFloat, ClosedBandAroundTheUnsetPowerValue)
{
    const struct
    {
        double value;
        bool illegal;
    } cases[] = {
        {-123456789.9, true},    {-123456790.0, true},  {-123456789.8, true},
        {-123456789.79, false},  {-123456790.01, false}, {0.0, false},
        {static_cast<double>(static_cast<float>(-123456789.9)), false},
        {std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(tis_is_illegal_float(c.value), c.illegal);
    }
}
