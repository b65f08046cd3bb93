// Group-B I/O utils: the buffer delays, output-enable paths, chains and rates, the LVDS, DDIO,
// DQS and phase-alignment computations, and the scripted set-up's refusals.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "cfg.h"
#include "cfg_test.h"
#include "cga_interface.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "msg_test.h"
#include "sin_test.h"
#include "tis_factory.h"
#include "tis_gorse_io_util.h"
#include "tis_manager_impl.h"

namespace
{
// These casts let the tests write node, port and chain keys as plain numbers, matching the numbers
// given to the tree builder. A static_cast does no range check, so a mistyped number still
// compiles and simply addresses another entry.
DTM_NODE_ENUM gio_ne(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}
DB_INPUT_PORT_TYPE gio_in(int port)
{
    return static_cast<DB_INPUT_PORT_TYPE>(port);
}
DB_OUTPUT_PORT_TYPE gio_out(int port)
{
    return static_cast<DB_OUTPUT_PORT_TYPE>(port);
}
DB_BURIED_PORT_TYPE gio_buried(int port)
{
    return static_cast<DB_BURIED_PORT_TYPE>(port);
}
CGA_UINT_DATA_ENUM gio_chain(int key)
{
    return static_cast<CGA_UINT_DATA_ENUM>(key);
}

// The three standards play fixed roles: SetUp registers the differential one with the
// standard-information test double, and the input-buffer test gives a table delay to the fall-back
// one alone. Tables are filled and utils set up from the same constants, so changing a value keeps
// both sides in step.
constexpr auto GIO_STANDARD = static_cast<DEV_IO_STANDARD_ENUM>(3);
constexpr auto GIO_DIFFERENTIAL = static_cast<DEV_IO_STANDARD_ENUM>(4);
constexpr auto GIO_FALLBACK = static_cast<DEV_IO_STANDARD_ENUM>(1);
// These are the two transition conditions. They are used both as table keys when a tree is built
// and as the input and output arguments of calc_util, so both uses must agree or the lookup finds
// no entry.
constexpr int GIO_RISE = 61;
constexpr int GIO_FALL = 60;

// The utils are given the device enum, but the delay tables are keyed by the node enum. Table
// entries must go through this conversion, or a computation for the same standard would look under
// another key.
int gio_standard_kind(DEV_IO_STANDARD_ENUM standard)
{
    return DTM_NODE::get_io_standard_dtm_enum_from_dev_enum(standard);
}

// The scripting command's words; a null entry is a null word.
struct GIO_WORDS
{
    // The first pass creates the owned strings and the second collects raw pointers to them in the
    // same order. Because the strings live on the heap, growth of either vector does not move
    // them. A null entry yields a null pointer in the list, which the null-word step of the
    // input-buffer script relies on.
    explicit GIO_WORDS(std::vector<const char*> list)
    {
        for (const char* w : list)
            storage.push_back(w != nullptr ? std::make_unique<std::string>(w) : nullptr);
        for (auto& s : storage)
            pointers.push_back(s.get());
    }
    // This vector owns the strings and the one below only borrows them, so the pointers are good
    // just as long as this object lives.
    std::vector<std::unique_ptr<std::string>> storage;
    std::vector<std::string*> pointers;
};

class GorseIoUtils : public ::testing::Test
{
protected:
    // Each test starts with message capture on, one standard registered as differential and family
    // 55 as the current device. Tests about another family call set_family themselves before they
    // compute.
    void SetUp() override
    {
        msg_test_start_capture();
        sin_test_set_differential(GIO_DIFFERENTIAL, true, true);
        set_family(55);
    }
    // The differential flag, the current device and the message capture are state outside the
    // fixture object. Without these resets they would carry over into whichever test runs next.
    void TearDown() override
    {
        sin_test_reset();
        dmgr_test_reset();
        msg_test_stop_capture();
    }
    // Replaces the current device as a whole. An existing util is affected too:
    // InputBufferScriptedSetUp gets one "DONE" accepted, switches to family 54, and the next
    // "DONE" on the same util is refused.
    void set_family(int family)
    {
        DEV_TEST_DEVICE_BUILDER b;
        b.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
        dmgr_test_set_current_device(b.build());
    }
    // Runs the scripting command; the report's status and message.
    bool push(TIS_UTIL& util, std::vector<const char*> words, DTM_NODE* node, DTM_TCL_REPORT* report)
    {
        // The words are destroyed when this function returns. A util therefore has to take what it
        // needs during the call and must not keep the string pointers.
        GIO_WORDS w(std::move(words));
        return util.push_string_set(report, &w.pointers, node);
    }
};
}  // namespace

// --- Input buffer --------------------------------------------------------------------------------

TEST_F(GorseIoUtils, InputBufferDelayByFamilyAndStandard)
{
    // For the first row, A is 100 + 30 at (61, 61), giving 50 + 130 + 20 = 200, plus 7 and 3 =
    // 210. At (60, 60) A is 150, giving 230. The pair (0, 0) expects the larger of the two
    // results, as the simulated row also shows with 250 + 10 = 260. Table rows read 400 + 7 + 3 =
    // 410.
    const struct
    {
        const char* what;
        int family;
        DEV_IO_STANDARD_ENUM standard;
        bool hssi;
        int a, b, c;  // slew coefficients at every pair (the (61, 61) A gets +30, (60, 60) A +50)
        int rise, fall;  // simulated delays
        int at_rise, at_fall, at_none;  // the arc 10 -> 114 at (61, 61), (60, 60) and (0, 0)
    } cases[] = {
        // 50/sqrt(1) + 100 + 20/1 = 170; pin 7 and pad offset 3 on top.
        {"family 55 slew formula", 55, GIO_STANDARD, false, 100, 50, 20, 0, 0, 210, 230, 230},
        {"negative formula counts 0", 55, GIO_STANDARD, false, -1000, 50, 20, 0, 0, 10, 10, 10},
        // Family 55 true differential: the table (234, 100), never the formula.
        {"family 55 true differential", 55, GIO_DIFFERENTIAL, false, 100, 50, 20, 0, 0, 410, 410, 410},
        {"family 54 simulated", 54, GIO_STANDARD, false, 0, 0, 0, 250, 240, 260, 250, 260},
        {"family 54 hssi table", 54, GIO_STANDARD, true, 0, 0, 0, 250, 240, 410, 410, 410},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        set_family(c.family);
        DTM_TEST_TREE_BUILDER tree;
        // The coefficients are entered for each condition pair the node class lists, since every
        // calc_util call below looks up its own pair or, for (0, 0), needs the rise and fall
        // results.
        for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
        {
            const int in = DTM_NODE::m_input_condition[p];
            const int out = DTM_NODE::m_output_condition[p];
            // The extra amount makes the rise and fall pairs differ from each other and from the
            // rest. A computation that read the coefficients of the wrong pair would then miss the
            // expected value.
            const int extra = in == GIO_RISE && out == GIO_RISE ? 30 : in == GIO_FALL && out == GIO_FALL ? 50 : 0;
            const int k = gio_standard_kind(c.standard);
            tree.at({}).value(k, {986, 219, in, out}, c.a + extra).value(k, {987, 219, in, out}, c.b);
            tree.at({}).value(k, {988, 219, in, out}, c.c);
            // Only the fall-back standard has a table delay.
            tree.at({}).value(gio_standard_kind(GIO_FALLBACK), {234, 100, in, out}, 400);
            tree.at({}).value(234, {921, in, out}, 3);
        }
        // The builder hands over ownership of the tree. The util gets a plain pointer and writes
        // its results into this node, so the node is declared first and outlives it.
        std::unique_ptr<DTM_NODE> node(tree.take());
        TIS_GORSE_IO_IBUF_UTIL util(node.get(), 1);
        util.set_io_standard(c.standard);
        util.set_pin_delay(7);
        util.set_io_pad_type(static_cast<DTM_ENUM>(921));
        util.set_rise_input_slew_rate(1.0f);
        util.set_fall_input_slew_rate(1.0f);
        util.set_is_hssi_differential(c.hssi);
        // The simulated delays are set in every row, as 0 for family 55. A slew-formula or table
        // row that wrongly used them would give 10 for family 55, or 260 and 250 for the hssi row,
        // instead of the expected value.
        util.set_input_rise_delay(c.rise);
        util.set_input_fall_delay(c.fall);
        util.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE));
        util.calc_util(gio_ne(GIO_FALL), gio_ne(GIO_FALL));
        util.calc_util(DTM_NODE_NONE, DTM_NODE_NONE);
        EXPECT_EQ(node->get_p2p_node_delay(gio_in(10), gio_out(114), DTM_NONE, gio_ne(GIO_RISE), gio_ne(GIO_RISE)),
                  c.at_rise);
        EXPECT_EQ(node->get_p2p_node_delay(gio_in(10), gio_out(114), DTM_NONE, gio_ne(GIO_FALL), gio_ne(GIO_FALL)),
                  c.at_fall);
        // Without condition arguments the query reads the arc stored for no transition, the one
        // written by the third calc_util call.
        EXPECT_EQ(node->get_p2p_node_delay(gio_in(10), gio_out(114)), c.at_none);
    }
}

TEST_F(GorseIoUtils, InputBufferSlewFormulaSaturates)
{
    // A very small rate gives a delay past the 32-bit range: saturated, never undefined.
    DTM_TEST_TREE_BUILDER tree;
    const int k = gio_standard_kind(GIO_STANDARD);
    tree.at({}).value(k, {986, 219, GIO_RISE, GIO_RISE}, 1).value(k, {987, 219, GIO_RISE, GIO_RISE}, 1);
    // With a rate of 1e-6 the square-root term is 1/0.001 = 1000, but the last term is
    // 2000000000/0.000001 = 2e15. That is far above 2147483647, so the sum has to be limited
    // before it becomes an integer delay.
    tree.at({}).value(k, {988, 219, GIO_RISE, GIO_RISE}, 2000000000);
    std::unique_ptr<DTM_NODE> node(tree.take());
    TIS_GORSE_IO_IBUF_UTIL util(node.get(), 1);
    util.set_io_standard(GIO_STANDARD);
    util.set_pin_delay(0);
    util.set_rise_input_slew_rate(1e-6f);
    util.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE));
    EXPECT_EQ(node->get_p2p_node_delay(gio_in(10), gio_out(114), DTM_NONE, gio_ne(GIO_RISE), gio_ne(GIO_RISE)),
              2147483647);
    // A unit without the rates has nothing to compute from.
    TIS_GORSE_IO_IBUF_UTIL unfilled(node.get(), 2);
    unfilled.set_io_standard(GIO_STANDARD);
    unfilled.set_pin_delay(0);
    EXPECT_FATAL_INTERNAL_ERROR(unfilled.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE)),
                                "buffer_input_delay != DTM_ILLEGAL_DELAY", "TIS");
}

TEST_F(GorseIoUtils, InputBufferScriptedSetUp)
{
    // The tables sit under child {8, 46} because the scripted util starts without a node and has
    // to find one from the root. "PADTYPE HPAD" leads to 46; there is no vertical child, so "VPAD"
    // is refused although the word itself is understood.
    DTM_TEST_TREE_BUILDER tree;
    const int k = gio_standard_kind(GIO_STANDARD);
    for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
    {
        const int in = DTM_NODE::m_input_condition[p];
        const int out = DTM_NODE::m_output_condition[p];
        tree.at({8, 46}).value(k, {986, 219, in, out}, 100).value(k, {987, 219, in, out}, 50);
        tree.at({8, 46}).value(k, {988, 219, in, out}, 20);
    }
    std::unique_ptr<DTM_NODE> root(tree.take());
    TIS_GORSE_IO_IBUF_UTIL util;
    // The steps run on one util and build on each other. "STANDARD" before an accepted "PADTYPE"
    // is refused with a request for the IO mode, and refused steps must leave the util usable for
    // the following ones.
    const struct
    {
        std::vector<const char*> words;
        bool accepted;
        const char* message;
    } steps[] = {
        {{"DONE"}, false, "Could not perform requested action.\n"},
        {{"STANDARD", "LVDS"}, false, "Please specify IO mode"},
        {{"PADTYPE", "NOTHING"}, false, "Could not perform requested action.\n"},
        {{"PADTYPE", "VPAD"}, false, "Could not perform requested action.\n"},
        {{"PADTYPE", "HPAD"}, true, ""},
        {{"STANDARD", "NO_SUCH_STANDARD"}, false, "Could not perform requested action.\n"},
        {{"DRIVE_STRENGTH", "x"}, false, "may not be supported yet"},
        {{nullptr}, false, ""},
        {{"DONE"}, false, "Could not perform requested action.\n"},  // standard 0 has no coefficients
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.words[0] != nullptr ? s.words[0] : "null");
        DTM_TCL_REPORT report;
        EXPECT_EQ(push(util, s.words, root.get(), &report), s.accepted);
        // An empty expected text is found in any message, so for the null word this line checks
        // nothing. The refusal and the link between status and message are what that step tests.
        EXPECT_NE(report.get_msg().find(s.message), std::string::npos) << report.get_msg();
        // The status follows the message: an empty message goes with 0 and any text with 3. This
        // holds for the null word too, whether or not it produces a message.
        EXPECT_EQ(report.get_status(), report.get_msg().empty() ? 0 : 3);
    }
    EXPECT_EQ(util.get_io_type(), 46);
    EXPECT_EQ(util.get_pin_delay(), DTM_ILLEGAL_DELAY);  // the refused DONE changed nothing
    util.set_io_standard(GIO_STANDARD);
    DTM_TCL_REPORT report;
    // The accepted "DONE" fills in the values the script did not give. The pin delay becomes 0,
    // and the result 170 = 50/sqrt(1) + 100 + 20/1 shows that the slew rates come out as 1.
    EXPECT_TRUE(push(util, {"DONE"}, root.get(), &report));
    EXPECT_EQ(util.get_pin_delay(), 0);
    EXPECT_EQ(root->get_node(gio_ne(8), gio_ne(46))->get_p2p_node_delay(gio_in(10), gio_out(114)), 170);

    // Families 7, 45 and 54 compute from the simulated delays, which a scripted util lacks.
    set_family(54);
    EXPECT_FALSE(push(util, {"DONE"}, root.get(), &report));
    EXPECT_EQ(report.get_status(), 3);
}

// --- Output buffer -------------------------------------------------------------------------------

namespace
{
// An output-buffer node with the offsets (235/239, 140), the pad-type delays and the arcs the
// chains lengthen.
DTM_NODE* gio_obuf_node(int offset = 5)
{
    DTM_TEST_TREE_BUILDER tree;
    tree.at({}).value(235, {140}, offset).value(239, {140}, 11);
    for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
    {
        const int in = DTM_NODE::m_input_condition[p];
        const int out = DTM_NODE::m_output_condition[p];
        tree.at({}).value(235, {921, in, out}, 2).value(239, {1029, in, out}, 4).value(239, {921, in, out}, 9);
        for (int i = 0; i < 4; ++i)
        {
            tree.at({}).value(834, {DTM_NODE::get_dtm_enum_for_index(i), in, out}, 100 * i);
            tree.at({}).value(833, {DTM_NODE::get_dtm_enum_for_index(i), in, out}, 1000 * i);
        }
    }
    return tree.take();
}

// Gives the util what a computation needs; a slew rate of 0 instead of 4 would be fatal. The last
// four times are enable to high 300, enable to low 310, disable from high 200 and disable from low
// 190. They are all different, so each expected sum tells which one was used.
void gio_fill_obuf(TIS_GORSE_IO_OBUF_UTIL& util, int pin_delay, int trise, int tfall)
{
    util.set_io_standard(GIO_STANDARD);
    util.set_pin_delay(pin_delay);
    util.set_slew_rate(4);
    util.set_io_pad_type(static_cast<DTM_ENUM>(921));
    util.set_aiot_times(trise, tfall, 300, 310, 200, 190);
}

// Reads an input-to-output arc without a condition. An arc that was not written reads as the
// illegal delay, which tests use to prove that a path was left alone.
int gio_arc(const DTM_NODE* node, int from, int to, int in, int out)
{
    return node->get_p2p_node_delay(gio_in(from), gio_out(to), DTM_NONE, gio_ne(in), gio_ne(out));
}
}  // namespace

TEST_F(GorseIoUtils, OutputBufferDataPathAndPinAdjustment)
{
    set_family(54);
    // The adjustment of 61 appears only in the rows with pin delay 100 and time 500. With pin
    // delay 10 and time 20, or with pin delay 0, nothing is added. When a register is in the
    // decoder output path, the offset of 5 drops out while the pad delay and the adjustment stay:
    // 500 + 2 + 61 = 563.
    const struct
    {
        int pin_delay;
        int time;
        bool reg_in_path;
        int expected;  // 9 -> 114 and 115 at (61, 61): time + offset 5 + pad delay 2 + adjustment
    } cases[] = {
        {100, 500, false, 500 + 5 + 2 + 61},
        {10, 20, false, 20 + 5 + 2},
        {0, 500, false, 500 + 5 + 2},
        {100, 500, true, 500 + 2 + 61},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pin_delay);
        std::unique_ptr<DTM_NODE> node(gio_obuf_node());
        TIS_GORSE_IO_OBUF_UTIL util(node.get(), 1);
        // The falling time is one more than the rising time, so an output-rise result that took
        // the falling time would be off by one.
        gio_fill_obuf(util, c.pin_delay, c.time, c.time + 1);
        util.set_reg_used_in_io_decoder_out_path(c.reg_in_path);
        util.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE));
        EXPECT_EQ(gio_arc(node.get(), 9, 114, GIO_RISE, GIO_RISE), c.expected);
        EXPECT_EQ(gio_arc(node.get(), 9, 115, GIO_RISE, GIO_RISE), c.expected);
        // The output enable is not in use: nothing from port 22.
        EXPECT_EQ(gio_arc(node.get(), 22, 114, GIO_RISE, GIO_RISE), DTM_ILLEGAL_DELAY);
    }
}

TEST_F(GorseIoUtils, OutputBufferNoTransitionPairByTimingModel)
{
    // With no transition given, one of the two output times has to be picked. Models 0 and 3 take
    // the larger, 410 + 2 = 412, and models 1 and 2 the smaller, 400 + 2 = 402. The node is built
    // with offset 0, so only the pad delay of 2 is added.
    set_family(54);
    for (const auto& [model, expected] : {std::pair<int, int>{0, 412}, {1, 402}, {2, 402}, {3, 412}})
    {
        SCOPED_TRACE(model);
        // The util keeps a plain pointer to the manager to learn the timing model, so the store is
        // declared before the util and outlives it.
        TIS_MANAGER_IMPL store(0);
        store.set_timing_model(static_cast<dat_timing_models>(model));
        std::unique_ptr<DTM_NODE> node(gio_obuf_node(0));
        TIS_GORSE_IO_OBUF_UTIL util(node.get(), 1);
        util.set_manager(&store);
        gio_fill_obuf(util, 0, 400, 410);
        util.calc_util(DTM_NODE_NONE, DTM_NODE_NONE);
        EXPECT_EQ(gio_arc(node.get(), 9, 114, 0, 0), expected);
    }
}

TEST_F(GorseIoUtils, OutputEnablePathsOfBothStyles)
{
    // ggx style: one time per pair, the DQS pad delay first, no 106/107.
    set_family(54);
    std::unique_ptr<DTM_NODE> ggx(gio_obuf_node());
    TIS_GORSE_IO_OBUF_UTIL ggx_util(ggx.get(), 1);
    gio_fill_obuf(ggx_util, 0, 500, 500);
    ggx_util.set_oe_port_connected(true);
    // With a DQS pad type set, its delay of 4 replaces the 9 of the ordinary pad type 921. The sum
    // is therefore 300 + 11 + 4 = 315 and not 320.
    ggx_util.set_io_pad_dqs_type(static_cast<DTM_ENUM>(1029));
    ggx_util.calc_util(gio_ne(GIO_FALL), gio_ne(GIO_RISE));  // Z to high: 300
    EXPECT_EQ(gio_arc(ggx.get(), 22, 114, GIO_FALL, GIO_RISE), 300 + 11 + 4);
    EXPECT_EQ(gio_arc(ggx.get(), 22, 115, GIO_FALL, GIO_RISE), 300 + 11 + 4);
    EXPECT_EQ(ggx->get_node_delay(static_cast<DTM_ENUM>(106), gio_ne(GIO_FALL), gio_ne(GIO_RISE)), DTM_ILLEGAL_DELAY);

    // gorse style (family 55): the larger of enable and disable, the full pin delay, the load
    // adjustment, and the enable/disable difference in 106 or 107.
    set_family(55);
    std::unique_ptr<DTM_NODE> gorse(gio_obuf_node());
    // The load factor must be stored under the same drive key the util will look up. If strength 1
    // has no node enum, 235 takes its place. The util is not told a strength here, so the last
    // check of this test shows that the computation settles on this same key.
    DTM_NODE_ENUM drive =
        DTM_NODE::get_current_strength_dtm_enum_from_dev_enum(static_cast<DEV_CURRENT_STRENGTH_ENUM>(1));
    if (drive == DTM_NODE_NONE)
        drive = gio_ne(235);
    gorse->add_node_delay(3, static_cast<DTM_ENUM>(gio_standard_kind(GIO_STANDARD)), drive, gio_ne(102));
    TIS_GORSE_IO_OBUF_UTIL util(gorse.get(), 1);
    gio_fill_obuf(util, 20, 500, 500);
    util.set_oe_port_connected(true);
    // Only the load beyond the measured one counts: 10 - 6 = 4 units, at the factor of 3 stored
    // above, adds 12 to the output-enable path.
    util.set_report_output_load(10);
    util.set_measured_output_load(6);
    for (int in : {GIO_RISE, GIO_FALL})
        util.calc_util(gio_ne(in), gio_ne(GIO_RISE));
    // Rise: enable tzh 300, disable tlz 190: 300 + pad 9 + pin 20 + offset 11 + load 3 x 4.
    EXPECT_EQ(gio_arc(gorse.get(), 22, 114, GIO_RISE, GIO_RISE), 300 + 9 + 20 + 11 + 12);
    // Node delay 106 holds enable minus disable: 300 - 190 = 110 for the rising input, and 310 -
    // 200 = 110 for the falling one. Since enable is the larger, 107 is 0 for the rising input.
    EXPECT_EQ(gorse->get_node_delay(static_cast<DTM_ENUM>(106), gio_ne(GIO_RISE), gio_ne(GIO_RISE)), 110);
    EXPECT_EQ(gorse->get_node_delay(static_cast<DTM_ENUM>(107), gio_ne(GIO_RISE), gio_ne(GIO_RISE)), 0);
    // Fall: enable tzl 310, disable thz 200.
    EXPECT_EQ(gorse->get_node_delay(static_cast<DTM_ENUM>(106), gio_ne(GIO_FALL), gio_ne(GIO_RISE)), 110);
    EXPECT_EQ(util.get_oct_or_drive_strength(), static_cast<DTM_ENUM>(drive));
}

TEST_F(GorseIoUtils, OutputDelayChains)
{
    set_family(54);
    // T10 setting 2 finds 200 in table 834. The output enable borrows that setting until it has
    // one of its own, and then uses 100 for setting 1. T9 setting 1 finds 1000 in table 833 and
    // lengthens both paths. A setting of -1 means the chain is not there, so it needs no table
    // entry.
    const struct
    {
        const char* what;
        std::vector<std::pair<int, int>> settings;
        int data;  // the chain delay on 9 -> 114
        int oe;    // on 22 -> 114
    } cases[] = {
        {"none", {}, 0, 0},
        {"T10 reused by the output enable", {{153, 2}}, 200, 200},
        {"T10_OE of its own", {{153, 2}, {299, 1}}, 200, 100},
        {"T9 on both, negative T10 absent", {{152, 1}, {153, -1}}, 1000, 1000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh node and util, so neither an earlier setting nor an already
        // lengthened arc can leak into the next sum.
        std::unique_ptr<DTM_NODE> node(gio_obuf_node());
        TIS_GORSE_IO_OBUF_UTIL util(node.get(), 1);
        gio_fill_obuf(util, 0, 500, 500);
        util.set_oe_port_connected(true);
        for (const auto& [key, value] : c.settings)
            util.set_delay_chain_setting(gio_chain(key), value);
        util.calc_util(gio_ne(GIO_FALL), gio_ne(GIO_RISE));
        EXPECT_EQ(gio_arc(node.get(), 9, 114, GIO_FALL, GIO_RISE), 500 + 5 + 2 + c.data);
        EXPECT_EQ(gio_arc(node.get(), 22, 114, GIO_FALL, GIO_RISE), 300 + 11 + 9 + c.oe);
    }

    // A Tco setting without delay is only traced (the switch defaults on); another chain's is
    // fatal in the computation and refuses the scripted "DONE".
    std::unique_ptr<DTM_NODE> node(gio_obuf_node());
    TIS_GORSE_IO_OBUF_UTIL util(node.get(), 1);
    gio_fill_obuf(util, 0, 500, 500);
    util.set_delay_chain_setting(CGA_UINT_TCO_DELAY_CHAIN, 7);
    util.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE));
    EXPECT_EQ(gio_arc(node.get(), 9, 114, GIO_RISE, GIO_RISE), 500 + 5 + 2);
    // The Tco setting 7 stays in place while T10 gets the invalid 9. The failure must name T10,
    // which shows that the Tco setting is passed over and that the chains are judged separately.
    util.set_delay_chain_setting(gio_chain(153), 9);
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE)),
                                "Invalid delay chain. Chain: T10\tSetting: 9", "TIS");
    DTM_TCL_REPORT report;
    // The scripted path finds the same invalid setting but returns false with the text in the
    // report, so a script user gets a refusal where a direct computation is fatal.
    EXPECT_FALSE(push(util, {"DONE"}, node.get(), &report));
    EXPECT_EQ(report.get_msg(), "Invalid delay chain. Chain: T10\tSetting: 9");
}

TEST_F(GorseIoUtils, OutputRateWithTheLoadSlope)
{
    set_family(54);
    const int k = gio_standard_kind(GIO_STANDARD);
    // The base rate is 500, the load limit 20 and the slope 4 for each unit above it. A load of 30
    // gives 500 + (30 - 20) x 4 = 540. A load equal to the limit adds nothing, and -1 also leaves
    // the base rate as it is.
    for (const auto& [load, expected] : {std::pair<int, int>{30, 500 + 10 * 4}, {20, 500}, {-1, 500}})
    {
        SCOPED_TRACE(load);
        std::unique_ptr<DTM_NODE> node(gio_obuf_node());
        // Without a drive enum of its own (ggx style) the lookups take drive 0.
        node->add_node_delay(500, static_cast<DTM_ENUM>(k), DTM_NODE_NONE, gio_ne(86), gio_ne(263));
        node->add_node_delay(20, static_cast<DTM_ENUM>(k), DTM_NODE_NONE, gio_ne(141), gio_ne(37));
        node->add_node_delay(4, static_cast<DTM_ENUM>(k), DTM_NODE_NONE, gio_ne(141), gio_ne(142));
        TIS_GORSE_IO_OBUF_UTIL util(node.get(), 1);
        gio_fill_obuf(util, 0, 500, 500);
        util.set_report_output_load_for_fmax_derating(load);
        util.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE));
        EXPECT_EQ(node->get_node_delay(static_cast<DTM_ENUM>(23)), expected);
        // Without rate reporting the rate holds the illegal delay.
        util.set_enable_port_rate_reporting(false);
        util.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE));
        EXPECT_EQ(node->get_node_delay(static_cast<DTM_ENUM>(23)), DTM_ILLEGAL_DELAY);
    }
    std::unique_ptr<DTM_NODE> node(gio_obuf_node());
    TIS_GORSE_IO_OBUF_UTIL unfilled(node.get(), 1);
    gio_fill_obuf(unfilled, 0, 500, 500);
    // The fill helper has just set the slew rate to 4; this puts it back to 0, so the slew rate is
    // the one thing that makes the computation stop.
    unfilled.set_slew_rate(0);
    EXPECT_FATAL_INTERNAL_ERROR(unfilled.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE)),
                                "Illegal IO OBUF slew rate setting", "TIS");
}

TEST_F(GorseIoUtils, OutputBufferScriptedSetUp)
{
    set_family(54);
    DTM_TEST_TREE_BUILDER tree;
    // Child {8, 46} is created without any delays. "PADTYPE HPAD" only needs a node to attach to,
    // and the script fails on the slew rate rather than on the pad type.
    tree.at({8, 46});
    std::unique_ptr<DTM_NODE> root(tree.take());
    TIS_GORSE_IO_OBUF_UTIL util;
    // The steps share one util. "OE_DELAY_VALID" is accepted before a pad type is chosen, while
    // "STANDARD" is not. The chain command is accepted here with a trailing X, and its setting is
    // stored without checking whether the model has a delay for it.
    const struct
    {
        std::vector<const char*> words;
        bool accepted;
        const char* message;
    } steps[] = {
        {{"OE_DELAY_VALID", "MAYBE"}, false, "Invalid value for OE_DELAY_VALID.  Should be either TRUE or FALSE.\n"},
        {{"OE_DELAY_VALID", "TRUE"}, true, ""},
        {{"STANDARD", "LVDS"}, false, "Example:  set_timing_variable PADTYPE HPAD\n"},
        {{"PADTYPE", "CLKPAD"}, false, "Could not perform requested action.\n"},
        {{"PADTYPE", "HPAD"}, true, ""},
        {{"DRIVE_STRENGTH", "NO_SUCH_STRENGTH"}, false, "Could not perform requested action.\n"},
        {{"DELAYCHAINX", "CGA_UINT_TCO_DELAY_CHAIN", "3"}, true, ""},
        {{"DONE"}, false, "Could not perform requested action.\n"},  // no slew rate
        {{"WHAT"}, false, "Could not perform requested action - may not be supported yet.\n"},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.words[0]);
        DTM_TCL_REPORT report;
        EXPECT_EQ(push(util, s.words, root.get(), &report), s.accepted);
        EXPECT_NE(report.get_msg().find(s.message), std::string::npos) << report.get_msg();
    }
    // The refused "DONE" and the unknown command after it must not undo earlier accepted steps, so
    // the enable flag and the chain setting are still there.
    EXPECT_TRUE(util.is_oe_port_connected());
    EXPECT_EQ(util.get_delay_chain_setting(CGA_UINT_TCO_DELAY_CHAIN), 3);
    // A bad script is answered through the report, but a null report or word list is a caller's
    // error and stops with an assertion. The node is valid here, so the other two arguments cause
    // it.
    EXPECT_FATAL_INTERNAL_ERROR(util.push_string_set(nullptr, nullptr, root.get()),
                                "(report != 0) && (str_vector != 0) && (node != 0)", "TIS");
}

// --- LVDS --------------------------------------------------------------------------------------------

TEST_F(GorseIoUtils, LvdsChainDelays)
{
    DTM_TEST_TREE_BUILDER tree;
    // Setting 2 is turned into the node enum that keys the chain tables. Both blocks use a chain
    // delay of 50, under table 602 in child 15 for the transmitter and table 601 in child 14 for
    // the receiver.
    const int chain = DTM_NODE::get_dtm_enum_for_index(2);
    for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
    {
        const int in = DTM_NODE::m_input_condition[p];
        const int out = DTM_NODE::m_output_condition[p];
        tree.at({15}).value(602, {chain, in, out}, 50);
        tree.at({15}).arc(DTM_TEST_BURIED_OUTPUT, 96, 3, 100, 0, in, out).arc(DTM_TEST_BURIED_OUTPUT, 21, 3, 300, 0, in, out);
        tree.at({14}).value(601, {chain, in, out}, 50);
        tree.at({14}).arc(DTM_TEST_INPUT_BURIED, 20, 161, 10, 0, in, out).arc(DTM_TEST_INPUT_BURIED, 20, 162, 20, 0, in, out);
    }
    std::unique_ptr<DTM_NODE> root(tree.take());
    TIS_GORSE_LVDS_TX_UTIL tx(root->get_node(gio_ne(15)), 1);
    tx.set_delay_chain_setting(2);
    tx.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_FALL));
    const DTM_NODE* tx_node = root->get_node(gio_ne(15));
    // The chain's 50 is added to the existing arcs: 300 + 50 = 350 from 21 and 100 + 50 = 150 from
    // 96.
    EXPECT_EQ(tx_node->get_p2p_node_delay(gio_buried(21), gio_out(3), DTM_NONE, gio_ne(GIO_RISE), gio_ne(GIO_FALL)), 350);
    EXPECT_EQ(tx_node->get_p2p_node_delay(gio_buried(96), gio_out(3), DTM_NONE, gio_ne(GIO_RISE), gio_ne(GIO_FALL)), 150);
    // The tree has no arc from input 35 to output 3; the computation creates it.
    EXPECT_EQ(tx_node->get_p2p_node_delay(gio_in(35), gio_out(3), DTM_NONE, gio_ne(GIO_RISE), gio_ne(GIO_FALL)), 400);

    // The scripted "DONE" attaches child 14 first, then sets the arcs.
    TIS_GORSE_LVDS_RX_UTIL rx;
    // The setting is given before the util has a node, which is allowed because it is only looked
    // up when "DONE" runs. No calc_util call follows: the arc read below, 20 + 50 = 70 at (60,
    // 60), was written by "DONE" itself.
    rx.set_delay_chain_setting(2);
    DTM_TCL_REPORT report;
    EXPECT_TRUE(push(rx, {"DONE"}, root.get(), &report));
    EXPECT_EQ(rx.get_dtm_timing_node(), root->get_node(gio_ne(14)));
    EXPECT_EQ(rx.get_dtm_timing_node()->get_p2p_node_delay(gio_in(20), gio_buried(162), DTM_NONE, gio_ne(GIO_FALL),
                                                           gio_ne(GIO_FALL)),
              70);
    EXPECT_FALSE(push(rx, {"DONE!"}, root.get(), &report));
    EXPECT_EQ(report.get_msg(), "Could not perform requested action.\n");

    // Two utils have the same invalid setting 9. The one without a node stops at the node check,
    // and the one with a node gets as far as the chain lookup, so the node is checked first.
    TIS_GORSE_LVDS_RX_UTIL other;
    other.set_delay_chain_setting(9);
    EXPECT_FATAL_INTERNAL_ERROR(other.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE)), "m_dtm_node != 0", "TIS");
    TIS_GORSE_LVDS_RX_UTIL bare(root->get_node(gio_ne(14)), 3);
    bare.set_delay_chain_setting(9);
    EXPECT_FATAL_INTERNAL_ERROR(bare.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE)),
                                "Cannot find delay for the LVDS_RX delay chain setting 9", "TIS");
    // A util without a node and a model without the block: refused.
    DTM_NODE empty;
    TIS_GORSE_LVDS_TX_UTIL lonely;
    EXPECT_FALSE(push(lonely, {"DONE"}, &empty, &report));
    EXPECT_EQ(report.get_status(), 3);
}

// --- DDIO registers ------------------------------------------------------------------------------------

TEST_F(GorseIoUtils, DdioInputPadChains)
{
    DTM_TEST_TREE_BUILDER tree;
    // A chain that has not been set is looked up with setting -1. The entry with delay 0 gives
    // that lookup a valid answer, so the unset chain adds nothing and does not count as an invalid
    // setting.
    tree.at({172, 165}).value(832, {DTM_NODE::get_dtm_enum_for_index(-1)}, 0);
    tree.at({172, 165}).value(832, {DTM_NODE::get_dtm_enum_for_index(3)}, 30);
    for (const auto& [from, to] : {std::pair<int, int>{7, 28}, {7, 158}, {7, 159}, {552, 28}})
        tree.at({172, 165}).arc(DTM_TEST_INPUT_BURIED, from, to, 100, 0, GIO_RISE, GIO_RISE);
    std::unique_ptr<DTM_NODE> root(tree.take());
    TIS_GORSE_DDIO_IN_UTIL util;
    DTM_TCL_REPORT report;
    EXPECT_TRUE(push(util, {"PADTYPE", "VPAD"}, root.get(), &report));  // no side level
    EXPECT_EQ(util.get_io_type(), 47);
    // A chain can be named by its number inside the enum's type name. Setting 3 finds 30, so the
    // arc from 7 to 158 becomes 100 + 30 = 130, while 7 to 28 belongs to the other, unset chain
    // and stays at 100.
    EXPECT_TRUE(push(util, {"DELAYCHAIN", "CGA_UINT_DATA_ENUM(150)", "3"}, root.get(), &report));
    util.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE));
    const DTM_NODE* node = root->get_node(gio_ne(172), gio_ne(165));
    EXPECT_EQ(node->get_p2p_node_delay(gio_in(7), gio_buried(158), DTM_NONE, gio_ne(GIO_RISE), gio_ne(GIO_RISE)), 130);
    EXPECT_EQ(node->get_p2p_node_delay(gio_in(7), gio_buried(28), DTM_NONE, gio_ne(GIO_RISE), gio_ne(GIO_RISE)), 100);

    // A setting the model has no delay for refuses "DONE" and is fatal in the computation.
    EXPECT_TRUE(push(util, {"DELAYCHAIN", "CGA_UINT_DATA_ENUM(151)", "5"}, root.get(), &report));
    EXPECT_FALSE(push(util, {"DONE"}, root.get(), &report));
    EXPECT_EQ(report.get_msg(), "Invalid delay chain. Chain: t8_1\tSetting: 5");
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE)), "t8_1_delay != DTM_ILLEGAL_DELAY",
                                "TIS");
    // The root does contain the DDIO block, but this util was not given a pad type first and so
    // has no node. That alone is enough for "DONE" to be refused.
    TIS_GORSE_DDIO_IN_UTIL no_node;
    EXPECT_FALSE(push(no_node, {"DONE"}, root.get(), &report));
    EXPECT_FALSE(push(no_node, {"PADTYPE", "SIDEWAYS"}, root.get(), &report));
    EXPECT_FALSE(push(no_node, {"DONEX"}, root.get(), &report));
    // The report was used for several refusals before this one, yet it holds just the last text.
    // Each command replaces the message instead of adding to it.
    EXPECT_EQ(report.get_msg(), "Could not perform requested action.\n");
}

TEST_F(GorseIoUtils, DdioOutputAndOutputEnable)
{
    DTM_TEST_TREE_BUILDER tree;
    const int chain = DTM_NODE::get_dtm_enum_for_index(1);
    tree.at({}).value(1016, {chain, GIO_RISE, GIO_RISE}, 5);
    // These two arcs exist only under condition 958. With the half-rate flag set, the util copies
    // their delays to the unconditioned arcs, which is why the plain queries below find 70 and 80.
    tree.at({}).arc(DTM_TEST_INPUT_BURIED, 551, 158, 70, 958, GIO_RISE, GIO_RISE);
    tree.at({}).arc(DTM_TEST_INPUT_BURIED, 550, 159, 80, 958, GIO_RISE, GIO_RISE);
    for (const auto& [from, to] : {std::pair<int, int>{581, 158}, {7, 158}, {582, 159}, {7, 159}, {7, 160}})
        tree.at({}).arc(DTM_TEST_INPUT_BURIED, from, to, 100, 0, GIO_RISE, GIO_RISE);
    for (int from : {583, 7})
        tree.at({}).arc(DTM_TEST_INPUT_OUTPUT, from, 3, 200, 0, GIO_RISE, GIO_RISE);
    tree.at({}).arc(DTM_TEST_INPUT_BURIED, 22, 158, 40, 0, GIO_RISE, GIO_RISE);
    std::unique_ptr<DTM_NODE> node(tree.take());

    TIS_GORSE_DDIO_OUT_UTIL out(node.get(), 1);
    out.set_is_datain_driven_by_half_rate_ddio_out(true);
    out.set_delay_chain_setting(gio_chain(306), 1);
    out.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE));
    // The lambda holds the node by reference and reads it afresh on each call, so the later
    // expectations see what the output-enable util has added to the same node.
    auto in_buried = [&](int from, int to) {
        return node->get_p2p_node_delay(gio_in(from), gio_buried(to), DTM_NONE, gio_ne(GIO_RISE), gio_ne(GIO_RISE));
    };
    EXPECT_EQ(in_buried(551, 158), 70);
    EXPECT_EQ(in_buried(550, 159), 80);
    // Chain 306 at setting 1 is worth 5. It is added to the clock arcs, 100 + 5 = 105 and 200 + 5
    // = 205, but not to the data arcs from 551 and 550.
    EXPECT_EQ(in_buried(581, 158), 105);
    EXPECT_EQ(in_buried(7, 159), 105);
    EXPECT_EQ(gio_arc(node.get(), 583, 3, GIO_RISE, GIO_RISE), 205);

    // The output enable: a half-rate driver whose model lacks the condition-958 arc keeps the
    // arc's delay; the chain lengthens the three clock arcs once more.
    TIS_GORSE_DDIO_OE_UTIL oe(node.get(), 2);
    oe.set_is_datain_driven_by_half_rate_ddio_out(true);
    oe.set_delay_chain_setting(gio_chain(306), 1);
    oe.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE));
    EXPECT_EQ(in_buried(22, 158), 40);
    EXPECT_EQ(in_buried(7, 160), 105);
    // A computation adds the chain to whatever delay the arc holds at that time. The output util
    // had already made this arc 105, and the output-enable util adds its own 5. The arc to 160 was
    // touched only by the second util and so stands at 105. Computing twice on one node is
    // therefore not neutral while a chain has a delay.
    EXPECT_EQ(in_buried(7, 158), 110);
    // A setting without delay adds nothing.
    oe.set_delay_chain_setting(gio_chain(306), 2);
    oe.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE));
    EXPECT_EQ(in_buried(7, 160), 105);
    // Settings do not take part in the equality.
    TIS_GORSE_DDIO_OE_UTIL other;
    other.set_is_datain_driven_by_half_rate_ddio_out(true);
    EXPECT_TRUE(oe.util_equals(&other));
    other.set_io_type(gio_ne(46));
    EXPECT_FALSE(oe.util_equals(&other));
}

TEST_F(GorseIoUtils, MarbeckDdioInputRegisterOutputsAndChains)
{
    DTM_TEST_TREE_BUILDER tree;
    // Condition 958 has a delay for both register outputs, 510 and 509, while 957 has one for 510
    // only. The flag set below selects 958 and clearing it selects 957.
    tree.at({}).arc(DTM_TEST_BURIED_OUTPUT, 158, 510, 11, 958, GIO_RISE, GIO_RISE);
    tree.at({}).arc(DTM_TEST_BURIED_OUTPUT, 159, 509, 12, 958, GIO_RISE, GIO_RISE);
    tree.at({}).arc(DTM_TEST_BURIED_OUTPUT, 158, 510, 21, 957, GIO_RISE, GIO_RISE);
    tree.at({}).value(277, {DTM_NODE::get_dtm_enum_for_index(4)}, 40);
    for (const auto& [from, to] : {std::pair<int, int>{20, 158}, {20, 28}, {7, 158}, {7, 159}, {7, 28}, {552, 158},
                                   {552, 159}, {552, 28}})
        tree.at({}).arc(DTM_TEST_INPUT_BURIED, from, to, 100, 0, GIO_RISE, GIO_RISE);
    std::unique_ptr<DTM_NODE> node(tree.take());
    TIS_MARBECK_DDIO_IN_UTIL util(node.get(), 1);
    util.set_is_regout_driving_resync_ff_only(true);
    util.set_delay_chain_setting(gio_chain(294), 4);
    util.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE));
    EXPECT_EQ(node->get_p2p_node_delay(gio_buried(158), gio_out(510), DTM_NONE, gio_ne(GIO_RISE), gio_ne(GIO_RISE)), 11);
    // Chain 294 at setting 4 finds 40 in table 277, so the data arc becomes 100 + 40 = 140. The
    // arc from clock input 7 to 28 is not lengthened by this chain and keeps its 100.
    EXPECT_EQ(node->get_p2p_node_delay(gio_in(20), gio_buried(158), DTM_NONE, gio_ne(GIO_RISE), gio_ne(GIO_RISE)), 140);
    EXPECT_EQ(node->get_p2p_node_delay(gio_in(7), gio_buried(28), DTM_NONE, gio_ne(GIO_RISE), gio_ne(GIO_RISE)), 100);
    // Condition 957 has only the high output: neither is written.
    util.set_is_regout_driving_resync_ff_only(false);
    util.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE));
    EXPECT_EQ(node->get_p2p_node_delay(gio_buried(158), gio_out(510), DTM_NONE, gio_ne(GIO_RISE), gio_ne(GIO_RISE)), 11);
}

// --- Phase alignment and DQS ------------------------------------------------------------------------------

TEST_F(GorseIoUtils, OutputPhaseAlignmentConditionsAndChain)
{
    // The tree is built anew for each mode because the chain delay is added to the stored arcs; a
    // second pass over the same node would count it twice.
    for (int mode : {166, 167})
    {
        SCOPED_TRACE(mode);
        DTM_TEST_TREE_BUILDER tree;
        tree.at({}).arc(DTM_TEST_INPUT_BURIED, 20, 18, 31, 958, GIO_RISE, GIO_RISE);
        // The same arc is stored with 31 under 958 and 32 under 957. Setting the driver to 957
        // must pick the 32.
        tree.at({}).arc(DTM_TEST_INPUT_BURIED, 20, 18, 32, 957, GIO_RISE, GIO_RISE);
        tree.at({}).arc(DTM_TEST_INPUT_BURIED, 7, 19, 41, 1029, GIO_RISE, GIO_RISE);
        tree.at({}).arc(DTM_TEST_INPUT_BURIED, 7, 22, 51, 1031, GIO_RISE, GIO_RISE);
        tree.at({}).arc(DTM_TEST_INPUT_BURIED, 7, 23, 52, 1031, GIO_RISE, GIO_RISE);
        tree.at({}).arc(DTM_TEST_INPUT_OUTPUT, 7, 3, 61, 1031, GIO_RISE, GIO_RISE);
        // Setting 0 has a delay of 5 here, so 0 is a real setting and does not mean that the chain
        // is off. It turns 51 into 56 and 52 into 57 on the arcs of the output clock, while the
        // input-clock arc to 19 stays at 41.
        tree.at({}).value(1016, {DTM_NODE::get_dtm_enum_for_index(0), GIO_RISE, GIO_RISE}, 5);
        std::unique_ptr<DTM_NODE> node(tree.take());
        TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL util(node.get(), 1);
        util.set_mode(gio_ne(mode));
        // The driver, the input clock and the output clock each name the condition under which
        // their arcs are looked up. All three must be set before calc_util, which copies the
        // chosen delays to the unconditioned arcs.
        util.set_driver(static_cast<DTM_ENUM>(957));
        util.set_input_ff_clk(static_cast<DTM_ENUM>(1029));
        util.set_output_ff_clk(static_cast<DTM_ENUM>(1031));
        util.set_delay_chain_setting(gio_chain(306), 0);
        util.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE));
        auto in_buried = [&](int from, int to) {
            return node->get_p2p_node_delay(gio_in(from), gio_buried(to), DTM_NONE, gio_ne(GIO_RISE), gio_ne(GIO_RISE));
        };
        EXPECT_EQ(in_buried(20, 18), 32);
        EXPECT_EQ(in_buried(7, 19), 41);
        EXPECT_EQ(in_buried(7, 22), 56);
        EXPECT_EQ(in_buried(7, 23), 57);
        // The clock-to-output arc gets the chain in mode 166 only.
        EXPECT_EQ(gio_arc(node.get(), 7, 3, GIO_RISE, GIO_RISE), mode == 166 ? 66 : 61);
    }
}

TEST_F(GorseIoUtils, DqsChainsAndSharedBlocks)
{
    DTM_TEST_TREE_BUILDER tree;
    tree.at({}).value(831, {DTM_NODE::get_dtm_enum_for_index(2), GIO_RISE, GIO_RISE}, 20);
    tree.at({}).arc(DTM_TEST_INPUT_OUTPUT, 558, 260, 300, 0, GIO_RISE, GIO_RISE);
    tree.at({}).arc(DTM_TEST_INPUT_BURIED, 560, 28, 400, 0, GIO_RISE, GIO_RISE);
    std::unique_ptr<DTM_NODE> node(tree.take());
    TIS_GORSE_DQS_DELAY_CHAIN_UTIL chain(node.get(), 1);
    chain.set_io_type(gio_ne(46));
    chain.set_delay_chain_setting(gio_chain(149), 2);
    // The fine chain at -1 counts as absent, so only setting 2 of the first chain acts: 300 + 20 =
    // 320. Once the fine chain is set to 3, which has no table entry, the same computation is
    // fatal.
    chain.set_delay_chain_setting(gio_chain(304), -1);
    chain.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE));
    EXPECT_EQ(gio_arc(node.get(), 558, 260, GIO_RISE, GIO_RISE), 320);
    chain.set_delay_chain_setting(gio_chain(304), 3);
    EXPECT_FATAL_INTERNAL_ERROR(chain.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE)),
                                "Invalid delay chain. Chain: T7_FINE\tSetting: 3", "TIS");
    // The enable util works on the same node without any chain set and must leave the arc at 400.
    TIS_GORSE_DQS_ENABLE_UTIL enable(node.get(), 2);
    enable.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE));
    EXPECT_EQ(node->get_p2p_node_delay(gio_in(560), gio_buried(28), DTM_NONE, gio_ne(GIO_RISE), gio_ne(GIO_RISE)), 400);

    TIS_GORSE_DLL_UTIL dll;
    TIS_GORSE_DELAY_CHAIN_UTIL delay_chain;
    TIS_GORSE_DQS_ENABLE_CTRL_UTIL ctrl_a;
    TIS_GORSE_DQS_ENABLE_CTRL_UTIL ctrl_b;
    ctrl_b.set_io_type(gio_ne(47));
    DTM_TCL_REPORT report;
    // Equality here compares shared fields and not the class: a DLL util and a delay-chain util
    // with default values are equal. The two still behave differently, since the first refuses
    // "DONE" and the second accepts it.
    EXPECT_TRUE(dll.util_equals(&delay_chain));
    EXPECT_FALSE(push(dll, {"DONE"}, node.get(), &report));
    EXPECT_TRUE(push(delay_chain, {"DONE"}, node.get(), &report));
    EXPECT_FALSE(ctrl_a.util_equals(&ctrl_b));
    // Comparing with null is a caller's error and stops with an assertion; it does not return
    // false.
    EXPECT_FATAL_INTERNAL_ERROR(ctrl_a.util_equals(nullptr), "util != 0", "TIS");
}

TEST_F(GorseIoUtils, DumpLinesAndUnsavedUtils)
{
    // The utils are built with defaults, so each dump begins with index -1. The expected texts are
    // exact, including the space after the colon, which some classes print and others do not.
    const struct
    {
        std::unique_ptr<TIS_UTIL> util;
        const char* text;
    } cases[] = {
        {std::make_unique<TIS_GORSE_IO_PAD_UTIL>(), "\n-1 : TIS_GORSE_IO_PAD_UTIL\n"},
        {std::make_unique<TIS_GORSE_IO_IBUF_UTIL>(), "\n-1 : TIS_GORSE_IO_IBUF_UTIL\n\tm_standard = "},
        {std::make_unique<TIS_GORSE_IO_OBUF_UTIL>(), "\n-1 : TIS_GORSE_IO_OBUF_UTIL\n\tm_drive_strength = "},
        {std::make_unique<TIS_GORSE_LVDS_TX_UTIL>(), "\n-1 :TIS_GORSE_LVDS_TX_UTIL\n\tm_delay_chain_setting = 0\n"},
        {std::make_unique<TIS_GORSE_PSEUDO_DIFF_OUT_UTIL>(), "\n-1 : TIS_GORSE_PSEUDO_DIFF_OUT_UTIL\n\tm_dtm_io_type = "},
        {std::make_unique<TIS_GORSE_DDIO_IN_UTIL>(), "\n-1 :TIS_GORSE_DDIO_IN_UTIL\n\tm_dtm_io_type = "},
        {std::make_unique<TIS_MARBECK_DDIO_IN_UTIL>(), "\n-1 :TIS_MARBECK_DDIO_IN_UTIL\n"},
        {std::make_unique<TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL>(),
         "\n-1 : TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL\n\tm_mode_enum = "},
        {std::make_unique<TIS_GORSE_HALF_RATE_INPUT_UTIL>(), "\n-1 : TIS_GORSE_HALF_RATE_INPUT_UTIL\n\tm_dtm_io_type = "},
        {std::make_unique<TIS_GORSE_DQS_DELAY_CHAIN_UTIL>(), "\n-1 : TIS_GORSE_DQS_DELAY_CHAIN_UTIL\n\tm_dtm_io_type = "},
        {std::make_unique<TIS_GORSE_DQS_CONFIG_UTIL>(), "\n-1 : TIS_GORSE_DQS_CONFIG_UTIL\n"},
    };
    for (const auto& c : cases)
    {
        std::ostringstream out;
        c.util->dump_util(out);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix check. Text after the prefix may change without breaking the test.
        EXPECT_EQ(out.str().rfind(c.text, 0), 0u) << out.str();
    }
    std::ostringstream ibuf;
    TIS_GORSE_IO_IBUF_UTIL().dump_util(ibuf);
    // Rate reporting is on by default, which the output-rate test also depends on when it expects
    // a rate before switching it off.
    EXPECT_NE(ibuf.str().find("\tm_enable_port_rate_report = 1\n"), std::string::npos);
}

TEST_F(GorseIoUtils, ChainAssertionSwitchesOff)
{
    // Both switches are read once per process: this test sets them before any computation.
    cfg_set_on("tis_disable_tco_delay_chain_assertion", false);
    cfg_set_on("tis_disable_ddio_delay_chain_assertion", false);
    set_family(54);
    std::unique_ptr<DTM_NODE> node(gio_obuf_node());
    TIS_GORSE_IO_OBUF_UTIL util(node.get(), 1);
    gio_fill_obuf(util, 0, 500, 500);
    // This is the setting that OutputDelayChains computes without complaint. With the switch off,
    // the same 7 is refused by "DONE" and fatal in calc_util.
    util.set_delay_chain_setting(CGA_UINT_TCO_DELAY_CHAIN, 7);
    DTM_TCL_REPORT report;
    EXPECT_FALSE(push(util, {"DONE"}, node.get(), &report));
    EXPECT_EQ(report.get_msg(), "Invalid delay chain. Chain: Tco\tSetting: 7");
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE)),
                                "Invalid delay chain. Chain: Tco\tSetting: 7", "TIS");

    DTM_TEST_TREE_BUILDER tree;
    // The block exists but holds no delay at all, so even an unset chain at -1 finds nothing.
    // DATAHI is the chain named in the refusal and in the fatal check.
    tree.at({172, 165});
    std::unique_ptr<DTM_NODE> root(tree.take());
    TIS_MARBECK_DDIO_IN_UTIL marbeck(root->get_node(gio_ne(172), gio_ne(165)), 1);
    EXPECT_FALSE(push(marbeck, {"DONE"}, root.get(), &report));
    EXPECT_EQ(report.get_msg(), "Invalid delay chain. Chain: DATAHI\tSetting: -1");
    EXPECT_FATAL_INTERNAL_ERROR(marbeck.calc_util(gio_ne(GIO_RISE), gio_ne(GIO_RISE)),
                                "datahi_delay != DTM_ILLEGAL_DELAY", "TIS");
    // The EXPECT checks above carry on after a failure, so this line is reached even then and the
    // overrides do not stay in the configuration for later tests.
    cfg_test_clear_overrides();
}

TEST_F(GorseIoUtils, TheFactoryCreatesTheIoUtilsOfGroupB)
{
    const TIS_FACTORY factory(static_cast<DEV_FAMILY_ENUM>(55));
    // Each row pairs an element number with the class the factory must create for family 55. The
    // type_info objects live for the whole program, so holding references to them is fine.
    const struct
    {
        int element;
        const std::type_info& type;
    } rows[] = {
        {66, typeid(TIS_GORSE_LVDS_RX_UTIL)},   {67, typeid(TIS_GORSE_LVDS_TX_UTIL)},
        {607, typeid(TIS_GORSE_IO_IBUF_UTIL)},  {608, typeid(TIS_GORSE_IO_OBUF_UTIL)},
        {611, typeid(TIS_GORSE_DDIO_IN_UTIL)},  {612, typeid(TIS_GORSE_DDIO_OUT_UTIL)},
        {613, typeid(TIS_GORSE_DDIO_OE_UTIL)},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.element);
        std::unique_ptr<TIS_UTIL> util(factory.create_util(static_cast<DEV_ELEMENT_ENUM>(row.element)));
        // A null result ends the test here, because the following lines dereference the util.
        ASSERT_NE(util, nullptr);
        // Applied to a reference to a polymorphic base, typeid gives the class of the object
        // actually created. Binding the reference first keeps the smart pointer's operator out of
        // the typeid expression.
        const TIS_UTIL& made = *util;
        EXPECT_EQ(typeid(made), row.type);
        EXPECT_EQ(util->get_index(), -1);
        // A new util has index -1 and default fields, so a second one for the same element must
        // compare equal to it. A field left unset by a constructor could show up here as a
        // difference.
        std::unique_ptr<TIS_UTIL> twin(factory.create_util(static_cast<DEV_ELEMENT_ENUM>(row.element)));
        EXPECT_TRUE(util->util_equals(twin.get()));
    }
}
