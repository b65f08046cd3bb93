// The group-C block utils: dumps, equality and the scripted set-up of every class.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dbs_translator.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "msg_test.h"
#include "tis_wolmerkv_util.h"

namespace
{
// Checks the block utils through the TIS_UTIL interface: what they dump, when two of them are
// equal, and which script words they accept. A table pairs each class with a factory, the dump of
// a fresh object and an optional change; the equality test walks it. The scripted tests build a
// timing tree, push words through wolmerkv_block_utils_push and then look at the return value, the
// report, the util's timing node and its dump. Tests that compute delays set the device family
// first. A "DONE" can change the tree's own nodes, so a tree carries changes from one push to the
// next.
template <class T>
std::function<TIS_UTIL*()> wolmerkv_block_utils_make()
{
    // Every call hands out a new object that the caller owns; the tests put it into a unique_ptr
    // at once. The lambda captures nothing, so one factory can be called again and again, as the
    // equality test does to get two independent utils of a class.
    return [] { return new T(); };
}

// The text with "{N}" replaced by the debug name of node enumeration 0 and "{D}" by that of
// data enumeration 0.
std::string names(std::string text)
{
    // The names are looked up at run time, so the expected dumps do not depend on how the
    // translator spells enumeration 0.
    const std::string n = DBS_TRANSLATOR::get_debug_string_name(DTM_NODE_NONE);
    const std::string d = DBS_TRANSLATOR::get_debug_string_name(DTM_NONE);
    // The search restarts at the beginning after each replacement, so the loop ends only because
    // the inserted name does not itself contain the placeholder. The clock buffer's dump holds
    // "{N}" twice and takes two passes. The 3 is the length of the placeholder, braces included.
    for (std::size_t at; (at = text.find("{N}")) != std::string::npos;)
        text.replace(at, 3, n);
    for (std::size_t at; (at = text.find("{D}")) != std::string::npos;)
        text.replace(at, 3, d);
    return text;
}

// Turns the util's state into one string, so that a single comparison covers every field that
// dump_util writes. The scripted tests take it before and after a push to show that a refusal
// changed nothing.
std::string dump(TIS_UTIL& util)
{
    std::ostringstream out;
    util.dump_util(out);
    return out.str();
}

// Makes a device with nothing but its basic information the current one. The family comes in as a
// plain number and is cast, so a caller can name it without the enum. Nothing here puts the former
// device back, so a test that depends on the family has to set it itself.
void wolmerkv_block_utils_set_family(int family)
{
    DEV_TEST_DEVICE_BUILDER d;
    d.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
    dmgr_test_set_current_device(d.build());
}

// One row of the per-class table. The create and make_different members must be for the same
// class, because the change casts the util down without a check.
struct WOLMERKV_BLOCK_UTILS_CLASS_CASE
{
    const char* name;
    std::function<TIS_UTIL*()> create;
    // Holds "{N}" and "{D}" placeholders and has to go through names() before it is compared. The
    // leading 7 is the index that the test sets just before it dumps.
    const char* dump;                                  // of a fresh util at index 7
    std::function<void(TIS_UTIL*)> make_different;     // null: every two utils are equal
};

// Wraps a change written for the concrete class so that it fits the table's TIS_UTIL signature. T
// has to be spelled out at the call, since it cannot be deduced from a lambda. The static_cast
// trusts the row: T must be the class that the row's factory creates. The function is captured by
// value, so the wrapper outlives the temporary it was made from.
template <class T>
std::function<void(TIS_UTIL*)> change(std::function<void(T*)> f)
{
    return [f](TIS_UTIL* u) { f(static_cast<T*>(u)); };
}

const std::vector<WOLMERKV_BLOCK_UTILS_CLASS_CASE>& wolmerkv_block_utils_classes()
{
    // Built once, on first use, and handed out by reference. The dumps are compared character by
    // character, so the spacing counts: some classes write "7 :" directly before their name and
    // others "7 : " with a blank. A new class needs a row with its exact text, and a change that
    // touches a field its equality looks at, or null if it has none.
    static const std::vector<WOLMERKV_BLOCK_UTILS_CLASS_CASE> cases = {
        {"JTAG", wolmerkv_block_utils_make<TIS_WOLMERKV_JTAG_UTIL>(), "\n7 :TIS_WOLMERKV_JTAG_UTIL\n", nullptr},
        {"CRC", wolmerkv_block_utils_make<TIS_WOLMERKV_CRCBLOCK_UTIL>(), "\n7 :TIS_WOLMERKV_CRCBLOCK_UTIL\n", nullptr},
        {"RU", wolmerkv_block_utils_make<TIS_WOLMERKV_RUBLOCK_UTIL>(), "\n7 :TIS_WOLMERKV_RUBLOCK_UTIL\n", nullptr},
        {"TSD", wolmerkv_block_utils_make<TIS_WOLMERKV_TSDBLOCK_UTIL>(), "\n7 :TIS_WOLMERKV_TSDBLOCK_UTIL\n", nullptr},
        {"BIAS", wolmerkv_block_utils_make<TIS_WOLMERKV_BIAS_BLOCK_UTIL>(), "\n7 :TIS_WOLMERKV_BIAS_BLOCK_UTIL\n", nullptr},
        {"TERMINATION", wolmerkv_block_utils_make<TIS_WOLMERKV_TERMINATION_UTIL>(), "\n7 :TIS_WOLMERKV_TERMINATION_UTIL\n", nullptr},
        {"OSC", wolmerkv_block_utils_make<TIS_WOLMERKV_OSC_UTIL>(), "\n7 :TIS_WOLMERKV_OSC_UTIL\n", nullptr},
        {"TERMINATION_LOGIC", wolmerkv_block_utils_make<TIS_WOLMERKV_TERMINATION_LOGIC_UTIL>(),
         "\n7 : TIS_WOLMERKV_TERMINATION_LOGIC_UTIL\n", nullptr},
        {"SPI", wolmerkv_block_utils_make<TIS_WOLMERKV_SPIBLOCK_UTIL>(), "\n7 : TIS_WOLMERKV_SPIBLOCK_UTIL\n", nullptr},
        {"PAD", wolmerkv_block_utils_make<TIS_WOLMERKV_IO_PAD_UTIL>(), "\n7 : TIS_WOLMERKV_IO_PAD_UTIL\n", nullptr},
        {"DLL", wolmerkv_block_utils_make<TIS_WOLMERKV_DLL_UTIL>(), "\n7 : TIS_WOLMERKV_DLL_UTIL\n", nullptr},
        {"DLL_OFFSET", wolmerkv_block_utils_make<TIS_WOLMERKV_DLL_OFFSET_CTRL_UTIL>(), "\n7 : TIS_WOLMERKV_DLL_OFFSET_CTRL_UTIL\n", nullptr},
        {"DELAY_CHAIN", wolmerkv_block_utils_make<TIS_WOLMERKV_DELAY_CHAIN_UTIL>(), "\n7 : TIS_WOLMERKV_DELAY_CHAIN_UTIL\n", nullptr},
        {"IO_CONFIG", wolmerkv_block_utils_make<TIS_WOLMERKV_IO_CONFIG_UTIL>(), "\n7 : TIS_WOLMERKV_IO_CONFIG_UTIL\n", nullptr},
        {"DQS_CONFIG", wolmerkv_block_utils_make<TIS_WOLMERKV_DQS_CONFIG_UTIL>(), "\n7 : TIS_WOLMERKV_DQS_CONFIG_UTIL\n", nullptr},
        {"LEVELING", wolmerkv_block_utils_make<TIS_WOLMERKV_LEVELING_DELAY_CHAIN_UTIL>(), "\n7 : TIS_WOLMERKV_LEVELING_DELAY_CHAIN_UTIL\n",
         nullptr},
        {"CLK_PHASE", wolmerkv_block_utils_make<TIS_WOLMERKV_CLK_PHASE_SELECT_UTIL>(), "\n7 : TIS_WOLMERKV_CLK_PHASE_SELECT_UTIL\n", nullptr},
        {"DUTY", wolmerkv_block_utils_make<TIS_WOLMERKV_DUTY_CYCLE_ADJUSTMENT_UTIL>(), "\n7 : TIS_WOLMERKV_DUTY_CYCLE_ADJUSTMENT_UTIL\n",
         nullptr},
        {"READ_FIFO", wolmerkv_block_utils_make<TIS_WOLMERKV_READ_FIFO_UTIL>(), "\n7 : TIS_WOLMERKV_READ_FIFO_UTIL\n", nullptr},
        {"READ_FIFO_RE", wolmerkv_block_utils_make<TIS_WOLMERKV_READ_FIFO_READ_ENABLE_UTIL>(),
         "\n7 : TIS_WOLMERKV_READ_FIFO_READ_ENABLE_UTIL\n", nullptr},
        {"CLKBUF", wolmerkv_block_utils_make<TIS_WOLMERKV_CLKBUF_UTIL>(),
         "\n7 : TIS_WOLMERKV_CLKBUF_UTIL\n\tm_dtm_io_type = {N}\n\tm_dtm_clock_type = {N}\n",
         change<TIS_WOLMERKV_CLKBUF_UTIL>([](auto* u) { u->set_clock_type(static_cast<DTM_NODE_ENUM>(111)); })},
        {"CLKSELECT", wolmerkv_block_utils_make<TIS_WOLMERKV_CLKSELECT_UTIL>(), "\n7 : TIS_WOLMERKV_CLKSELECT_UTIL\n\tm_dtm_io_type = {N}\n",
         change<TIS_WOLMERKV_CLKSELECT_UTIL>([](auto* u) { u->set_io_type(static_cast<DTM_NODE_ENUM>(46)); })},
        {"LVDS_RX", wolmerkv_block_utils_make<TIS_WOLMERKV_LVDS_RX_UTIL>(), "\n7 :TIS_WOLMERKV_LVDS_RX_UTIL\n\tm_delay_chain_setting = 0\n",
         change<TIS_WOLMERKV_LVDS_RX_UTIL>([](auto* u) { u->set_delay_chain_setting(3); })},
        {"LVDS_TX", wolmerkv_block_utils_make<TIS_WOLMERKV_LVDS_TX_UTIL>(), "\n7 :TIS_WOLMERKV_LVDS_TX_UTIL\n\tm_delay_chain_setting = 0\n",
         change<TIS_WOLMERKV_LVDS_TX_UTIL>([](auto* u) { u->set_delay_chain_setting(3); })},
        {"PSEUDO_DIFF", wolmerkv_block_utils_make<TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL>(),
         "\n7 : TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL\n\tm_dtm_io_type = {N}\n",
         change<TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL>([](auto* u) { u->set_io_type(static_cast<DTM_NODE_ENUM>(47)); })},
        {"SERDES", wolmerkv_block_utils_make<TIS_JEBROV_SERDES_DPA_UTIL>(),
         "\n7 :TIS_JEBROV_SERDES_DPA_UTIL\n\tm_rx_delay_chain_setting = 0\n\tm_tx_delay_chain_setting = 0\n",
         change<TIS_JEBROV_SERDES_DPA_UTIL>([](auto* u) { u->set_tx_delay_chain_setting(2); })},
        {"FIFO", wolmerkv_block_utils_make<TIS_JEBROV_IR_FIFO_USERDES_UTIL>(), "\n7 :TIS_JEBROV_IR_FIFO_USERDES_UTIL\n", nullptr},
        {"DDIO_IN", wolmerkv_block_utils_make<TIS_WOLMERKV_DDIO_IN_UTIL>(),
         "\n7 :TIS_WOLMERKV_DDIO_IN_UTIL\n\tm_dtm_io_type = {N}\n\tm_is_clk_from_dqs = 0\n\tDelay Chain Settings:\n",
         change<TIS_WOLMERKV_DDIO_IN_UTIL>([](auto* u) { u->set_is_clk_from_dqs(true); })},
        {"DDIO_OUT", wolmerkv_block_utils_make<TIS_WOLMERKV_DDIO_OUT_UTIL>(),
         "\n7 :TIS_WOLMERKV_DDIO_OUT_UTIL\n\tm_dtm_io_type = {N}\n\tm_dtm_ddio_out_type = {N}\n"
         "\tm_is_datain_driven_by_half_rate_ddio_out = 0\n\tm_is_clk_port_driven_by_phy_clkbuf = 0\n",
         change<TIS_WOLMERKV_DDIO_OUT_UTIL>([](auto* u) { u->set_is_clk_port_driven_by_phy_clkbuf(true); })},
        {"DDIO_OE", wolmerkv_block_utils_make<TIS_WOLMERKV_DDIO_OE_UTIL>(),
         "\n7 :TIS_WOLMERKV_DDIO_OE_UTIL\n\tm_dtm_io_type = {N}\n"
         "\tm_is_datain_driven_by_half_rate_ddio_out = 0\n\tm_is_clk_port_driven_by_phy_clkbuf = 0\n",
         change<TIS_WOLMERKV_DDIO_OE_UTIL>([](auto* u) { u->set_is_clk_port_driven_by_phy_clkbuf(true); })},
        {"DQS_DELAY_CHAIN", wolmerkv_block_utils_make<TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL>(),
         "\n7 : TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL\n\tm_dtm_io_type = {N}\n\tDelay Chain Settings:\n",
         change<TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL>([](auto* u) { u->set_io_type(static_cast<DTM_NODE_ENUM>(46)); })},
        {"OUTPUT_ALIGNMENT", wolmerkv_block_utils_make<TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL>(),
         "\n7 : TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL\n\tm_mode_enum = {N}\n\tm_driver_enum = {D}\n"
         "\tm_dtm_io_type = {N}\n\tm_input_ff_clk_enum = {D}\n\tDelay Chain Settings:\n",
         change<TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL>([](auto* u) { u->set_driver_enum(static_cast<DTM_ENUM>(9)); })},
        {"DQS_ENABLE_CTRL", wolmerkv_block_utils_make<TIS_WOLMERKV_DQS_ENABLE_CTRL_UTIL>(),
         "\n7 : TIS_WOLMERKV_DQS_ENABLE_CTRL_UTIL\n\tm_dtm_io_type = {N}\n",
         change<TIS_WOLMERKV_DQS_ENABLE_CTRL_UTIL>([](auto* u) { u->set_io_type(static_cast<DTM_NODE_ENUM>(46)); })},
        {"IO_CLOCK_DIVIDER", wolmerkv_block_utils_make<TIS_WOLMERKV_IO_CLOCK_DIVIDER_UTIL>(),
         "\n7 : TIS_WOLMERKV_IO_CLOCK_DIVIDER_UTIL\n\tm_dtm_io_type = {N}\n",
         change<TIS_WOLMERKV_IO_CLOCK_DIVIDER_UTIL>([](auto* u) { u->set_io_type(static_cast<DTM_NODE_ENUM>(46)); })},
        {"INPUT_PHASE_ALIGNMENT", wolmerkv_block_utils_make<TIS_WOLMERKV_INPUT_PHASE_ALIGNMENT_UTIL>(),
         "\n7 : TIS_WOLMERKV_INPUT_PHASE_ALIGNMENT_UTIL\n\tm_dtm_io_type = {N}\n",
         change<TIS_WOLMERKV_INPUT_PHASE_ALIGNMENT_UTIL>([](auto* u) { u->set_io_type(static_cast<DTM_NODE_ENUM>(46)); })},
        {"HALF_RATE_INPUT", wolmerkv_block_utils_make<TIS_WOLMERKV_HALF_RATE_INPUT_UTIL>(),
         "\n7 : TIS_WOLMERKV_HALF_RATE_INPUT_UTIL\n\tm_dtm_io_type = {N}\n",
         change<TIS_WOLMERKV_HALF_RATE_INPUT_UTIL>([](auto* u) { u->set_io_type(static_cast<DTM_NODE_ENUM>(46)); })},
        {"RAM", wolmerkv_block_utils_make<TIS_WOLMERKV_RAM_UTIL>(),
         "\n7 :TIS_WOLMERKV_RAM_UTIL\n\tm_mode = ILLEGAL\n\tm_physical_port = ILLEGAL\n\tm_write_mode = ILLEGAL\n"
         "\tm_ecc = FALSE\n\tm_ecc_pipeline_stage_enabled = FALSE\n",
         change<TIS_WOLMERKV_RAM_UTIL>([](auto* u) { u->set_ram_ecc_pipeline_stage_enabled(true); })},
        {"MAC", wolmerkv_block_utils_make<TIS_WOLMERKV_MAC_UTIL>(),
         "\n7 : TIS_WOLMERKV_MAC_UTIL\n\tm_is_for_fitter = false\n\tm_mac_mode_enum = {N}\n\tm_sub_location = {N}\n"
         "\tm_preadder_coeff_mode = {N}\n\tm_acc_chain_mode = {N}\n\tm_cascade_mode = {N}\n",
         change<TIS_WOLMERKV_MAC_UTIL>([](auto* u) { u->set_sub_location(static_cast<DTM_NODE_ENUM>(2)); })},
    };
    return cases;
}

// The result points into the storage passed in, so that vector must outlive the list and must not
// grow or shrink while the list is in use: a reallocation would leave the pointers dangling. The
// reference is not const because the list is made of pointers to mutable strings.
std::vector<std::string*> wolmerkv_block_utils_pointers(std::vector<std::string>& storage)
{
    std::vector<std::string*> list;
    for (std::string& w : storage)
        list.push_back(&w);
    return list;
}

// Pushes words the way a script would and returns whether the util accepted them. The words are
// taken by value, so the pointers handed to push_string_set refer to this function's own copy and
// are good only until it returns. An empty list is passed on as an empty vector, not as null,
// which would be a fatal error.
bool wolmerkv_block_utils_push(TIS_UTIL& util, DTM_NODE* root, std::vector<std::string> words, DTM_TCL_REPORT& report)
{
    const std::vector<std::string*> list = wolmerkv_block_utils_pointers(words);
    return util.push_string_set(&report, &list, root);
}
}  // namespace

TEST(TisWolmerkvBlockUtils, DumpAndEqualityPerClass)
{
    // Two objects per row are enough: one is dumped and kept as it was, the other takes the
    // change.
    for (const WOLMERKV_BLOCK_UTILS_CLASS_CASE& c : wolmerkv_block_utils_classes())
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TIS_UTIL> a(c.create());
        std::unique_ptr<TIS_UTIL> b(c.create());
        // A fresh util belongs to no registry yet, which shows as index -1 and no timing node.
        // This has to be checked before set_index below.
        EXPECT_EQ(a->get_index(), -1);
        EXPECT_EQ(a->get_dtm_timing_node(), nullptr);
        a->set_index(7);
        EXPECT_EQ(dump(*a), names(c.dump));
        // At this point the first util has index 7 and the second still has -1, and they must be
        // equal all the same: the index is not part of a util's identity.
        EXPECT_TRUE(a->util_equals(b.get()));
        if (c.make_different)
        {
            // Only the second util is changed, and the comparison is then made from both sides, so
            // a util_equals that is not symmetric is caught. Rows with a null change skip this,
            // since their utils carry no state to tell them apart.
            c.make_different(b.get());
            EXPECT_FALSE(a->util_equals(b.get()));
            EXPECT_FALSE(b->util_equals(a.get()));
        }
    }
}

// A chain setting held by one util only makes the two different, whichever is asked.
TEST(TisWolmerkvBlockUtils, DelayChainEqualityBothWaysRound)
{
    // Both utils start without any chain setting. With 149 set to 3 on one side they differ in
    // both directions; once the other side gets the same 3 they are equal again. A comparison that
    // walked only its own settings would miss the case in which the other util holds the extra
    // one.
    const auto chain = static_cast<CGA_UINT_DATA_ENUM>(149);
    TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL with, without;
    with.set_delay_chain_setting(chain, 3);
    EXPECT_FALSE(with.util_equals(&without));
    EXPECT_FALSE(without.util_equals(&with));
    without.set_delay_chain_setting(chain, 3);
    EXPECT_TRUE(without.util_equals(&with));

    TIS_WOLMERKV_DDIO_IN_UTIL pad_settings, none;
    // The value is 0 on purpose: a chain set to 0 is not the same as a chain that was not set, so
    // the two utils must still differ.
    pad_settings.set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(150), 0);
    EXPECT_FALSE(none.util_equals(&pad_settings));
    EXPECT_FALSE(pad_settings.util_equals(&none));

    // The DDIO output compares no settings.
    TIS_WOLMERKV_DDIO_OUT_UTIL out_a, out_b;
    // The setting of 4 is on one side only, and the two still count as equal. Outputs that differ
    // in nothing else would therefore be taken for the same configuration.
    out_a.set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(306), 4);
    EXPECT_TRUE(out_b.util_equals(&out_a));
}

// Comparing with null does not return false: it stops with the text of the failed check, here
// "util != 0" from the TIS module. Two classes with their own io type comparison are tried.
TEST(TisWolmerkvBlockUtils, NullComparisonsAreFatal)
{
    TIS_WOLMERKV_CLKSELECT_UTIL select;
    EXPECT_FATAL_INTERNAL_ERROR(select.util_equals(nullptr), "util != 0", "TIS");
    TIS_WOLMERKV_DQS_ENABLE_CTRL_UTIL enable;
    EXPECT_FATAL_INTERNAL_ERROR(enable.util_equals(nullptr), "util != 0", "TIS");
}

// The scripted set-up of every class: what it accepts, and refusals that leave the util as it was.
TEST(TisWolmerkvBlockUtils, ScriptedSetUpPerClass)
{
    // The family has to be set before any words are pushed, because the "DONE" rows compute delays
    // for the current device.
    wolmerkv_block_utils_set_family(9);
    DTM_TEST_TREE_BUILDER tree;
    for (int kind : {23, 168, 95, 203, 204, 83, 206, 14, 15, 16, 17, 6, 1})
        tree.at({kind});
    // The pad sides live one level down, under 172. The row that pushes "PADTYPE" with "HPAD" must
    // end up at child 165 of that node.
    tree.at({172, 165});
    tree.at({172, 166});
    tree.at({172, 167});
    tree.at({6, 79});
    tree.at({1, 161});
    // What "DONE" reads, for every transition pair.
    for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
    {
        const int in = DTM_NODE::m_input_condition[p];
        const int out = DTM_NODE::m_output_condition[p];
        // Index 0 is used because fresh LVDS and SERDES utils have chain settings of 0, as their
        // dumps in the table show. The receiver's node 14 gets a chain delay of 5 and two arcs of
        // 10 for that setting.
        tree.at({14}).value(601, {DTM_NODE::get_dtm_enum_for_index(0), in, out}, 5);
        tree.at({14}).arc(DTM_TEST_INPUT_BURIED, 20, 161, 10, 0, in, out).arc(DTM_TEST_INPUT_BURIED, 20, 162, 10, 0, in, out);
        tree.at({16}).value(601, {DTM_NODE::get_dtm_enum_for_index(0), in, out}, 5);
        tree.at({16}).value(602, {DTM_NODE::get_dtm_enum_for_index(0), in, out}, 5);
        for (int b : {161, 162})
            tree.at({16}).arc(DTM_TEST_INPUT_BURIED, 3377, b, 10, 0, in, out);
        tree.at({16}).arc(DTM_TEST_BURIED_OUTPUT, 22, 4631, 10, 0, in, out).arc(DTM_TEST_INPUT_OUTPUT, 3376, 4631, 10, 0, in, out);
        // The only arc that this tree gives node 6, with the condition 0, 0 instead of the pair.
        // With it the fresh RAM accepts "DONE", while the RAM preset to TIS_RAM_READ_ONLY is
        // refused.
        tree.at({6}).arc(DTM_TEST_INPUT_OUTPUT, 898, 878, 2000, 0, 0, 0);
    }
    // All the rows below push into this one tree, and the tree builder has to stay alive as long
    // as they do. A "DONE" may add delays to the arcs in place, so a row that computes on a node
    // again would start from the changed values.
    DTM_NODE* root = tree.root();

    const struct
    {
        const char* name;
        std::function<TIS_UTIL*()> create;
        std::vector<std::string> words;
        bool accepted;
        std::vector<int> node;  // the path of the node taken below the root (empty: none)
        // An empty text stands for a silent refusal: the push returns false but leaves the
        // report's status at 0.
        const char* message;  // of a refusal
    } cases[] = {
        {"JTAG DONE", wolmerkv_block_utils_make<TIS_WOLMERKV_JTAG_UTIL>(), {"DONE"}, true, {23}, ""},
        {"JTAG other word", wolmerkv_block_utils_make<TIS_WOLMERKV_JTAG_UTIL>(), {"DONEX"}, false, {}, "Could not perform requested action.\n"},
        {"JTAG empty", wolmerkv_block_utils_make<TIS_WOLMERKV_JTAG_UTIL>(), {}, false, {}, ""},
        {"OSC DONE", wolmerkv_block_utils_make<TIS_WOLMERKV_OSC_UTIL>(), {"DONE"}, true, {206}, ""},
        {"TERMINATION DONE", wolmerkv_block_utils_make<TIS_WOLMERKV_TERMINATION_UTIL>(), {"DONE"}, true, {83}, ""},
        {"BIAS DONE", wolmerkv_block_utils_make<TIS_WOLMERKV_BIAS_BLOCK_UTIL>(), {"DONE"}, true, {204}, ""},
        {"SPI refuses", wolmerkv_block_utils_make<TIS_WOLMERKV_SPIBLOCK_UTIL>(), {"DONE"}, false, {}, ""},
        {"DLL refuses", wolmerkv_block_utils_make<TIS_WOLMERKV_DLL_UTIL>(), {"DONE"}, false, {}, ""},
        {"READ_FIFO accepts", wolmerkv_block_utils_make<TIS_WOLMERKV_READ_FIFO_UTIL>(), {"ANY"}, true, {}, ""},
        {"CLKBUF SIDE", wolmerkv_block_utils_make<TIS_WOLMERKV_CLKBUF_UTIL>(), {"SIDE", "HPAD"}, true, {}, ""},
        {"LVDS_RX DONE", wolmerkv_block_utils_make<TIS_WOLMERKV_LVDS_RX_UTIL>(), {"DONE"}, true, {14}, ""},
        {"LVDS_RX other", wolmerkv_block_utils_make<TIS_WOLMERKV_LVDS_RX_UTIL>(), {"MODE"}, false, {}, "Could not perform requested action.\n"},
        {"LVDS_TX other word", wolmerkv_block_utils_make<TIS_WOLMERKV_LVDS_TX_UTIL>(), {"X"}, false, {},
         "Could not perform requested action.\n"},
        {"SERDES DONE", wolmerkv_block_utils_make<TIS_JEBROV_SERDES_DPA_UTIL>(), {"DONE"}, true, {16}, ""},
        {"FIFO DONE", wolmerkv_block_utils_make<TIS_JEBROV_IR_FIFO_USERDES_UTIL>(), {"DONE"}, true, {17}, ""},
        {"PSEUDO_DIFF accepts", wolmerkv_block_utils_make<TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL>(), {"ANY"}, true, {}, ""},
        {"DDIO_IN PADTYPE", wolmerkv_block_utils_make<TIS_WOLMERKV_DDIO_IN_UTIL>(), {"PADTYPE", "HPAD"}, true, {172, 165}, ""},
        {"DDIO_OUT PADTYPE unknown side", wolmerkv_block_utils_make<TIS_WOLMERKV_DDIO_OUT_UTIL>(), {"PADTYPE", "NOWHERE"}, false, {},
         "Could not perform requested action.\n"},
        {"DDIO_OE PADTYPE alone", wolmerkv_block_utils_make<TIS_WOLMERKV_DDIO_OE_UTIL>(), {"PADTYPE"}, false, {},
         "Could not perform requested action.\n"},
        {"DDIO_OE DONE without node", wolmerkv_block_utils_make<TIS_WOLMERKV_DDIO_OE_UTIL>(), {"DONE"}, false, {},
         "Could not perform requested action.\n"},
        {"DDIO_IN DELAYCHAIN beyond 32 bits", wolmerkv_block_utils_make<TIS_WOLMERKV_DDIO_IN_UTIL>(),
         {"DELAYCHAIN", "CGA_UINT_DQS_LOCAL_CLOCK_DELAY_CHAIN", "99999999999"}, false, {}, ""},
        {"DQS_DELAY_CHAIN unknown chain", wolmerkv_block_utils_make<TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL>(), {"DELAYCHAIN", "NO_SUCH", "1"},
         false, {}, ""},
        {"OUTPUT_ALIGNMENT accepts", wolmerkv_block_utils_make<TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL>(), {"ANY"}, true, {}, ""},
        {"RAM MODE", wolmerkv_block_utils_make<TIS_WOLMERKV_RAM_UTIL>(), {"MODE", "SIMPLE_DUAL_PORT"}, true, {6}, ""},
        {"RAM MODE alone", wolmerkv_block_utils_make<TIS_WOLMERKV_RAM_UTIL>(), {"MODE"}, false, {}, "Please supply the 2nd string for mode\n"},
        {"RAM MODE unknown", wolmerkv_block_utils_make<TIS_WOLMERKV_RAM_UTIL>(), {"MODE", "DUAL"}, false, {}, "Unknown MODE \"DUAL\"\n"},
        {"RAM MRAM", wolmerkv_block_utils_make<TIS_WOLMERKV_RAM_UTIL>(), {"MRAM"}, false, {}, "Could not perform requested action.\n"},
        {"RAM MEAB", wolmerkv_block_utils_make<TIS_WOLMERKV_RAM_UTIL>(), {"MEAB"}, true, {}, ""},
        {"RAM DONE", wolmerkv_block_utils_make<TIS_WOLMERKV_RAM_UTIL>(), {"DONE"}, true, {6}, ""},
        {"RAM DONE without its cycle arc",
         [] {
             // The mode is set inside the factory, before the test takes its first dump, so the
             // preset mode counts as the state that the refusal must preserve.
             auto* ram = new TIS_WOLMERKV_RAM_UTIL();
             ram->set_ram_mode(TIS_WOLMERKV_RAM_UTIL::TIS_RAM_READ_ONLY);
             return ram;
         },
         {"DONE"}, false, {}, "Could not perform requested action.\n"},
        {"MAC DONE without its mode node", wolmerkv_block_utils_make<TIS_WOLMERKV_MAC_UTIL>(), {"DONE"}, false, {},
         "Could not perform requested action.\n"},
        {"MAC MODE known", wolmerkv_block_utils_make<TIS_WOLMERKV_MAC_UTIL>(), {"MODE", "HIGH_SPEED"}, true, {}, ""},
        {"MAC MODE unknown", wolmerkv_block_utils_make<TIS_WOLMERKV_MAC_UTIL>(), {"MODE", "72"}, false, {},
         "Could not perform requested action - may not be supported yet.\n"},
        {"MAC other", wolmerkv_block_utils_make<TIS_WOLMERKV_MAC_UTIL>(), {"RUN"}, false, {},
         "Could not perform requested action - may not be supported yet.\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TIS_UTIL> util(c.create());
        // Taken before the push, to be compared with the dump after a refusal.
        const std::string before = dump(*util);
        DTM_TCL_REPORT report;
        EXPECT_EQ(wolmerkv_block_utils_push(*util, root, c.words, report), c.accepted);
        if (c.accepted)
        {
            EXPECT_EQ(report.get_status(), 0);
            // An empty path leaves the node unchecked; such a row is judged by its acceptance and
            // the status alone.
            if (!c.node.empty())
            {
                // Follows the path from the root, for example root to 172 to 165. The pointers are
                // compared, so the util must hold the tree's own node and not a copy. Every step
                // of a path has to exist in the tree above, as the result is used to take the next
                // step.
                const DTM_NODE* taken = root;
                for (int kind : c.node)
                    taken = taken->get_node(static_cast<DTM_NODE_ENUM>(kind));
                EXPECT_EQ(util->get_dtm_timing_node(), taken);
            }
        }
        else
        {
            EXPECT_EQ(report.get_msg(), c.message);
            // A refusal with a message sets status 3, one without leaves 0: "DONEX" on the JTAG
            // gives 3, while "DONE" on the DLL just returns false.
            EXPECT_EQ(report.get_status(), c.message[0] != '\0' ? 3 : 0);
            EXPECT_EQ(util->get_dtm_timing_node(), nullptr);
            EXPECT_EQ(dump(*util), before);
        }
    }
}

// A node that lacks the block's child refuses instead of stopping; null arguments stay fatal.
TEST(TisWolmerkvBlockUtils, MissingBlockNodeIsRefused)
{
    // Has no children at all, so every lookup of a block's node below it fails.
    DTM_NODE empty;
    std::vector<std::function<TIS_UTIL*()>> creators = {
        wolmerkv_block_utils_make<TIS_WOLMERKV_JTAG_UTIL>(),          wolmerkv_block_utils_make<TIS_WOLMERKV_OSC_UTIL>(),
        wolmerkv_block_utils_make<TIS_WOLMERKV_LVDS_RX_UTIL>(),       wolmerkv_block_utils_make<TIS_WOLMERKV_LVDS_TX_UTIL>(),
        wolmerkv_block_utils_make<TIS_JEBROV_SERDES_DPA_UTIL>(),      wolmerkv_block_utils_make<TIS_JEBROV_IR_FIFO_USERDES_UTIL>(),
        wolmerkv_block_utils_make<TIS_WOLMERKV_RAM_UTIL>(),           wolmerkv_block_utils_make<TIS_WOLMERKV_MAC_UTIL>(),
        wolmerkv_block_utils_make<TIS_WOLMERKV_DDIO_IN_UTIL>(),
    };
    for (const auto& create : creators)
    {
        std::unique_ptr<TIS_UTIL> util(create());
        // The creators carry no names, so the dump, which contains the class name, identifies the
        // failing one.
        SCOPED_TRACE(dump(*util));
        // Each class gets all three word lists, including those it does not know, and must refuse
        // them with status 3. "MEAB" matters for the RAM, which accepts it when the tree has a
        // node 6 with child 79, and "PADTYPE" for the DDIO input, which accepts "HPAD" when 172
        // has child 165.
        for (const std::vector<std::string>& words :
             {std::vector<std::string>{"DONE"}, std::vector<std::string>{"PADTYPE", "HPAD"},
              std::vector<std::string>{"MEAB"}})
        {
            DTM_TCL_REPORT report;
            EXPECT_FALSE(wolmerkv_block_utils_push(*util, &empty, words, report));
            EXPECT_EQ(report.get_status(), 3);
            EXPECT_EQ(util->get_dtm_timing_node(), nullptr);
        }
        DTM_TCL_REPORT report;
        // Empty but not null, so that the null report or the null node is the only thing that can
        // trip the combined check.
        const std::vector<std::string*> none;
        EXPECT_FATAL_INTERNAL_ERROR(util->push_string_set(nullptr, &none, &empty),
                                    "(report != 0) && (str_vector != 0) && (node != 0)", "TIS");
        EXPECT_FATAL_INTERNAL_ERROR(util->push_string_set(&report, &none, nullptr),
                                    "(report != 0) && (str_vector != 0) && (node != 0)", "TIS");
    }
}

// The scripted "DONE" computes over the five transition pairs.
TEST(TisWolmerkvBlockUtils, DoneRunsTheFivePairs)
{
    wolmerkv_block_utils_set_family(9);
    DTM_TEST_TREE_BUILDER tree;
    for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
    {
        const int in = DTM_NODE::m_input_condition[p];
        const int out = DTM_NODE::m_output_condition[p];
        // The delay is stored for index 2, the setting given to the util below, and grows by one
        // per pair. A "DONE" that used one pair's delay for another would give a wrong sum.
        tree.at({14}).value(601, {DTM_NODE::get_dtm_enum_for_index(2), in, out}, 7 + p);
        tree.at({14}).arc(DTM_TEST_INPUT_BURIED, 20, 161, 100, 0, in, out).arc(DTM_TEST_INPUT_BURIED, 20, 162, 200, 0, in, out);
    }
    TIS_WOLMERKV_LVDS_RX_UTIL util;
    util.set_delay_chain_setting(2);
    DTM_TCL_REPORT report;
    ASSERT_TRUE(wolmerkv_block_utils_push(util, tree.root(), {"DONE"}, report));
    // The results are read from the tree itself, because "DONE" adds the chain delay to the arcs
    // of the node it was given.
    const DTM_NODE* node = tree.root()->get_node(static_cast<DTM_NODE_ENUM>(14));
    for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
    {
        const DTM_NODE_ENUM in = DTM_NODE::m_input_condition[p];
        const DTM_NODE_ENUM out = DTM_NODE::m_output_condition[p];
        // Arc delay plus the chain delay of the same pair: for p = 3 the chain gives 7 + 3 = 10,
        // so the arc to 161 reads 100 + 10 = 110 and the arc to 162 reads 200 + 10 = 210.
        EXPECT_EQ(node->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(20), static_cast<DB_BURIED_PORT_TYPE>(161),
                                           DTM_NONE, in, out),
                  107 + p);
        EXPECT_EQ(node->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(20), static_cast<DB_BURIED_PORT_TYPE>(162),
                                           DTM_NONE, in, out),
                  207 + p);
    }
}
