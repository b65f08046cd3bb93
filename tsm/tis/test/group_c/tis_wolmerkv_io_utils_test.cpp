// The group-C input and output buffer utils.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cfg.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "msg_test.h"
#include "sin_test.h"
#include "tis_manager_impl.h"
#include "tis_wolmerkv_util.h"

namespace
{
// One transition serves as both input and output transition in these tests, so each value and each
// arc is looked up under the pair (61, 61); a model value entered under another pair would not be
// found.
constexpr DTM_NODE_ENUM WIO_RISE = static_cast<DTM_NODE_ENUM>(61);
constexpr auto WOLMERKV_IO_UTILS_BUFFER_IN = static_cast<DB_INPUT_PORT_TYPE>(9);
constexpr auto PAD_IN = static_cast<DB_INPUT_PORT_TYPE>(10);
constexpr auto WOLMERKV_IO_UTILS_OUTPUT_ENABLE = static_cast<DB_INPUT_PORT_TYPE>(22);
constexpr auto WOLMERKV_IO_UTILS_BUFFER_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(114);
constexpr auto WOLMERKV_IO_UTILS_BUFFER_OUTN = static_cast<DB_OUTPUT_PORT_TYPE>(115);

// A device of the family (device 0: the family alone; the input buffer needs a device).
void set_device(int family, int device)
{
    // The device becomes process-wide state through dmgr_test_set_current_device. The tests call
    // this before they create a util, so that the calculation sees the family of the current case
    // and not that of the case before.
    DEV_TEST_DEVICE_BUILDER d;
    d.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), static_cast<DEV_DEVICE_ENUM>(device), DEV_PART_GENERIC);
    dmgr_test_set_current_device(d.build());
}

int wio_setting(int index)
{
    // A delay chain's values are filed in the model under a key made from the setting number, so
    // the same conversion is needed wherever a chain value is entered; the raw number would be a
    // different key.
    return DTM_NODE::get_dtm_enum_for_index(index);
}

// An output buffer's node: offsets (235, 140) 20, (239, 140) 30, (1039, 140) 7; chains T9 (833)
// of setting 1 = 11 and T10 (834) of setting 2 = 13.
void wolmerkv_io_utils_obuf_node(DTM_TEST_TREE_BUILDER& tree)
{
    // The amounts are chosen so that each sum shows which parts went in: 20 belongs to the data
    // path, 30 to the enable path, 7 is the extra offset that both can take, and 11 and 13 tell
    // the two chains apart.
    tree.value(235, {140}, 20).value(239, {140}, 30).value(1039, {140}, 7);
    tree.value(833, {wio_setting(1), WIO_RISE, WIO_RISE}, 11).value(834, {wio_setting(2), WIO_RISE, WIO_RISE}, 13);
}
}  // namespace

TEST(TisWolmerkvIo, OutputBufferByFamily)
{
    // Worked sums: family 9 gives 500 + 20 + 11 + 13 = 544 for data and 300 + 30 + 11 + 13 = 354
    // for enable. Family 8 trades the 13 for the extra 7, giving 538 and 348. With the output
    // register in family 12 the data path drops both 20 and 11 and keeps 500 + 7 = 507, while its
    // enable path still has 300 + 30 + 11 + 7 = 348.
    const struct
    {
        const char* name;
        int family;
        bool out_register;
        int data;    // 9 -> 114 and 115
        int enable;  // 22 -> 114 and 115
    } cases[] = {
        // 500 + 20 + T9 11 + T10 13; OE 300 + 30 + T9_OE (T9's) + T10_OE (T10's).
        {"family 9: both chains, no extra offset", 9, false, 544, 354},
        {"family 8: T9 alone and the extra offset", 8, false, 538, 348},
        {"family 12 with an output register: no offset, no chain", 12, true, 507, 348},
        {"family 18", 18, false, 538, 348},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        set_device(c.family, 0);
        // Each case gets a new tree, because calc_util writes its arcs into the root and results
        // of the previous family would otherwise still be there.
        DTM_TEST_TREE_BUILDER tree(8);
        wolmerkv_io_utils_obuf_node(tree);
        TIS_WOLMERKV_IO_OBUF_UTIL util(tree.root(), 0);
        util.set_pin_delay(0);
        util.set_slew_rate(1);
        util.set_oe_port_connected(true);
        util.set_reg_used_in_io_decoder_out_path(c.out_register);
        // The rising data sums start from the first time, 500, and the enable sums from the last,
        // 300. The other four differ from these, so picking the wrong time would shift a sum by at
        // least 10.
        util.set_aiot_times(500, 600, 310, 320, 330, 300);
        // Chain 152 at setting 1 finds the 11 under 833, and chain 153 at setting 2 finds the 13
        // under 834. The enable arcs reuse these two settings, as no separate chain is set for
        // them.
        util.set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(152), 1);
        util.set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(153), 2);
        util.calc_util(WIO_RISE, WIO_RISE);
        const DTM_NODE* n = tree.root();
        EXPECT_EQ(n->get_p2p_node_delay(WOLMERKV_IO_UTILS_BUFFER_IN, WOLMERKV_IO_UTILS_BUFFER_OUT, DTM_NONE, WIO_RISE, WIO_RISE), c.data);
        EXPECT_EQ(n->get_p2p_node_delay(WOLMERKV_IO_UTILS_BUFFER_IN, WOLMERKV_IO_UTILS_BUFFER_OUTN, DTM_NONE, WIO_RISE, WIO_RISE), c.data);
        EXPECT_EQ(n->get_p2p_node_delay(WOLMERKV_IO_UTILS_OUTPUT_ENABLE, WOLMERKV_IO_UTILS_BUFFER_OUT, DTM_NONE, WIO_RISE, WIO_RISE), c.enable);
        EXPECT_EQ(n->get_p2p_node_delay(WOLMERKV_IO_UTILS_OUTPUT_ENABLE, WOLMERKV_IO_UTILS_BUFFER_OUTN, DTM_NONE, WIO_RISE, WIO_RISE), c.enable);
        // No output rate in the model: the value says so.
        EXPECT_EQ(n->get_node_delay(static_cast<DTM_ENUM>(23)), DTM_ILLEGAL_DELAY);
    }

    // A chain setting without a delay in the model stops with the chain's name.
    set_device(9, 0);
    DTM_TEST_TREE_BUILDER tree(8);
    wolmerkv_io_utils_obuf_node(tree);
    TIS_WOLMERKV_IO_OBUF_UTIL util(tree.root(), 0);
    util.set_pin_delay(0);
    util.set_slew_rate(1);
    util.set_aiot_times(500, 600, 0, 0, 0, 0);
    // The model has chain values for settings 1 and 2 alone, so setting 5 of chain 299 finds
    // nothing. The calculation must stop here rather than add an illegal delay to the sum.
    util.set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(299), 5);
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(WIO_RISE, WIO_RISE), "Invalid delay chain. Chain: T10_OE\tSetting: 5", "TIS");
}

TEST(TisWolmerkvIo, OutputBufferWithoutAdvancedIoTimingHasZeroTimes)
{
    set_device(9, 0);
    // Switching trait 101 off for family 9 turns off the simulation path. A usable result is
    // registered below all the same, so the zeros come from the trait and not from an absent
    // result.
    dev_test_override_family_trait(static_cast<DEV_FAMILY_ENUM>(9), static_cast<DEV_FAMILY_TRAIT_ENUM>(101), false);
    TIS_MANAGER_IMPL manager(0);
    // The process model and the result are both registered under the manager's own timing model
    // and corner, since the util looks them up through that manager.
    sin_test_add_process_model(manager.get_timing_model(), manager.get_timing_corner());
    static char atom;
    // The address of this char serves as the atom's identity for the registered result. No atom is
    // constructed behind it, so code reached from here must not read through the pointer.
    auto* obuf = reinterpret_cast<CDB_ATOM_NODE*>(&atom);
    sin_test_set_result(SIN_TEST_OUTPUT, obuf, manager.get_timing_model(), manager.get_timing_corner(), true,
                        {100e-12, 200e-12});
    // A util built without a node is enough here, because the simulation step fills the six times
    // and writes no arcs; calc_util would need a tree.
    TIS_WOLMERKV_IO_OBUF_UTIL util;
    util.set_manager(&manager);
    util.set_oe_port_connected(true);
    util.conduct_aiot_simulations(obuf);
    for (int time : {util.get_aiot_trise(), util.get_aiot_tfall(), util.get_aiot_tzh(), util.get_aiot_tzl(),
                     util.get_aiot_thz(), util.get_aiot_tlz()})
        EXPECT_EQ(time, 0);

    // With the trait the simulation's times arrive in picoseconds.
    dev_test_clear_trait_overrides();
    util.conduct_aiot_simulations(obuf);
    EXPECT_EQ(util.get_aiot_trise(), 100);
    EXPECT_EQ(util.get_aiot_tfall(), 200);
    // Process models taken for a simulation have to be given back; a util that held on to one
    // would leave this count above zero.
    EXPECT_EQ(sin_test_get_live_process_models(), 0);
    sin_test_reset();
}

namespace
{
// An input buffer's node: offsets (234, 140) 40 and (1038, 140) 5, input T9 chain (827) of
// setting 3 = 17, the HSSI table delay of standard 1 = 90.
void wolmerkv_io_utils_ibuf_node(DTM_TEST_TREE_BUILDER& tree)
{
    tree.value(234, {140}, 40).value(1038, {140}, 5).value(827, {wio_setting(3), WIO_RISE, WIO_RISE}, 17);
    tree.value(DTM_NODE::get_io_standard_dtm_enum_from_dev_enum(static_cast<DEV_IO_STANDARD_ENUM>(1)),
               {234, 100, WIO_RISE, WIO_RISE}, 90);
}

int ibuf_arc(int family, int device, bool driving_core, int buffer_type)
{
    // Device first, then model, then util: the helper repeats the whole set-up per call, so two
    // calls share nothing but process-wide state such as the annotation switch.
    set_device(family, device);
    DTM_TEST_TREE_BUILDER tree(8);
    wolmerkv_io_utils_ibuf_node(tree);
    TIS_WOLMERKV_IO_IBUF_UTIL util(tree.root(), 0);
    util.set_pin_delay(1000);
    // Rise and fall differ, so a result built on 1200 shows that the rise delay was taken; the
    // fall delay would give 1150.
    util.set_input_rise_delay(200);
    util.set_input_fall_delay(150);
    util.set_is_driving_core(driving_core);
    util.set_io_buffer_type(static_cast<DTM_NODE_ENUM>(buffer_type));
    // Chain 146 at setting 3 finds the 17 in the model. It is set on every call, so a result
    // without the 17 means that the calculation left the chain out.
    util.set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(146), 3);
    util.calc_util(WIO_RISE, WIO_RISE);
    return tree.root()->get_p2p_node_delay(PAD_IN, WOLMERKV_IO_UTILS_BUFFER_OUT, DTM_NONE, WIO_RISE, WIO_RISE);
}
}  // namespace

// Pin 1000 + buffer 200 + core offset.
TEST(TisWolmerkvIo, InputBufferCoreOffsetWithTheSwitchOn)
{
    EXPECT_EQ(ibuf_arc(9, 234, true, 0), 1200);          // no core offset outside 8, 12, 18
    EXPECT_EQ(ibuf_arc(12, 33, true, 0), 1222);         // T9 17 + (1038, 140) 5
    EXPECT_EQ(ibuf_arc(12, 33, false, 0), 1205);        // not driving the core: only (1038, 140)
    EXPECT_TRUE(tis_wolmerkv_is_local_clock_routing_delay_annotation_from_ibuf_on());
}

TEST(TisWolmerkvIo, InputBufferSwitchOffOnBaseDevice47)
{
    // The switch has to be set before the first buffer is calculated, because its value is then
    // kept for the process. A test that expects it off therefore cannot follow one that has
    // already read it as on.
    cfg_set_on("tis_enable_local_clock_routing_delay_annotation_from_ibuf", false);
    EXPECT_EQ(ibuf_arc(8, 47, true, 48), 1205);   // clock-capable pin: only (1038, 140)
    // With the switch off, base device 47 adds the 40 as well: 1000 + 200 + 17 + 40 + 5 = 1262.
    // Buffer type 48 in the call above loses both 17 and 40.
    EXPECT_EQ(ibuf_arc(8, 47, true, 0), 1262);    // T9 17 + (234, 140) 40 + 5
    EXPECT_EQ(ibuf_arc(9, 234, true, 0), 1200);
    EXPECT_FALSE(tis_wolmerkv_is_local_clock_routing_delay_annotation_from_ibuf_on());
}

// Family 18 treats the switch as on and keeps it on for the process.
TEST(TisWolmerkvIo, InputBufferSwitchOffIsForcedOnByFamily18)
{
    cfg_set_on("tis_enable_local_clock_routing_delay_annotation_from_ibuf", false);
    // Asking for the switch before any family-18 buffer proves that the setting itself was taken
    // as off, so the later change can be put down to the calculation.
    EXPECT_FALSE(tis_wolmerkv_is_local_clock_routing_delay_annotation_from_ibuf_on());
    EXPECT_EQ(ibuf_arc(18, 211, true, 0), 1222);
    EXPECT_TRUE(tis_wolmerkv_is_local_clock_routing_delay_annotation_from_ibuf_on());
    // 1222 instead of 1262: the 40 is gone, although the configuration still says off. Results for
    // device 47 thus depend on whether a family-18 buffer was calculated earlier in the process.
    EXPECT_EQ(ibuf_arc(8, 47, true, 0), 1222);  // now on for base device 47 as well
}

TEST(TisWolmerkvIo, InputBufferHssiTableFallsBackToStandard1)
{
    set_device(51, 93);
    MSG_TEST_CAPTURE capture;
    msg_test_set_debug_level(2);
    DTM_TEST_TREE_BUILDER tree(8);
    wolmerkv_io_utils_ibuf_node(tree);
    TIS_WOLMERKV_IO_IBUF_UTIL util(tree.root(), 0);
    util.set_pin_delay(0);
    // The model has a table delay for standard 1 and none for standard 3. With a pin delay of 0
    // the arc equals the 90 of standard 1, and no simulated rise or fall delay is needed on this
    // path.
    util.set_io_standard(static_cast<DEV_IO_STANDARD_ENUM>(3));
    util.set_is_hssi_differential(true);
    util.calc_util(WIO_RISE, WIO_RISE);
    EXPECT_EQ(tree.root()->get_p2p_node_delay(PAD_IN, WOLMERKV_IO_UTILS_BUFFER_OUT, DTM_NONE, WIO_RISE, WIO_RISE), 90);

    // Without simulated delays a buffer that is not HSSI differential cannot compute.
    TIS_WOLMERKV_IO_IBUF_UTIL plain(tree.root(), 0);
    plain.set_pin_delay(0);
    EXPECT_FATAL_INTERNAL_ERROR(plain.calc_util(WIO_RISE, WIO_RISE),
                                "m_input_rise_delay != DTM_ILLEGAL_DELAY && m_input_fall_delay != DTM_ILLEGAL_DELAY",
                                "TIS");
}

// The buffers' scripted set-up: refusals leave the util as it was.
TEST(TisWolmerkvIo, ScriptedSetUp)
{
    set_device(9, 0);
    DTM_TEST_TREE_BUILDER tree;
    // The model holds the side node (8, 46) and no other side. With it PADTYPE HPAD is accepted
    // and VPAD is refused.
    tree.at({8, 46});
    DTM_NODE* root = tree.root();
    // The words are taken by value and the list points into that copy. The copy must not grow once
    // the pointers are taken, and whatever the util does to the strings stays away from the case
    // table.
    auto push = [root](TIS_UTIL& util, std::vector<std::string> words, DTM_TCL_REPORT& report) {
        std::vector<std::string*> list;
        for (std::string& w : words)
            list.push_back(&w);
        return util.push_string_set(&report, &list, root);
    };
    // The dump stands in for the util's state: comparing two dumps catches a change in any member
    // that the util prints, without a getter for each.
    auto dump = [](TIS_UTIL& util) {
        std::ostringstream out;
        util.dump_util(out);
        return out.str();
    };
    const char* padtype_first = "Could not perform requested action.\nPlease specify IO mode (HPAD, VPAD, CLKPAD, "
                                "etc).\nExample:  set_timing_variable PADTYPE HPAD\n";
    // A case first replays its accepted steps and then pushes the words under test. The chain
    // number 4294967296 is 2^32, one more than 32 unsigned bits hold; cut to 32 bits it would
    // become 0 and look like a valid setting, so it has to be refused, and it is refused without a
    // message.
    const struct
    {
        const char* name;
        bool output;
        std::vector<std::vector<std::string>> before;  // accepted first
        std::vector<std::string> words;
        bool accepted;
        const char* message;
    } cases[] = {
        {"OE_DELAY_VALID", true, {}, {"OE_DELAY_VALID", "TRUE"}, true, ""},
        {"OE_DELAY_VALID bad", true, {}, {"OE_DELAY_VALID", "YES"}, false,
         "Invalid value for OE_DELAY_VALID.  Should be either TRUE or FALSE.\n"},
        {"standard before a side", true, {}, {"STANDARD", "x"}, false, padtype_first},
        {"unknown side", true, {}, {"PADTYPE", "VPAD"}, false, "Could not perform requested action.\n"},
        {"unknown standard", true, {{"PADTYPE", "HPAD"}}, {"STANDARD", "NO_SUCH_STANDARD"}, false,
         "Could not perform requested action.\n"},
        {"huge chain number", true, {{"PADTYPE", "HPAD"}}, {"DELAYCHAIN", "CGA_UINT_TCO_DELAY_CHAIN", "4294967296"},
         false, ""},
        {"other word", true, {{"PADTYPE", "HPAD"}}, {"SLEW"}, false,
         "Could not perform requested action - may not be supported yet.\n"},
        {"output DONE without a slew rate", true, {{"PADTYPE", "HPAD"}}, {"DONE"}, false,
         "Could not perform requested action.\n"},
        {"input DONE without simulated delays", false, {{"PADTYPE", "HPAD"}}, {"DONE"}, false,
         "Could not perform requested action.\n"},
        {"input DELAYCHAIN", false, {{"PADTYPE", "HPAD"}}, {"DELAYCHAIN", "CGA_UINT_TCO_DELAY_CHAIN", "1"}, false,
         "Could not perform requested action - may not be supported yet.\n"},
        {"input PADTYPE", false, {}, {"PADTYPE", "HPAD"}, true, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TIS_UTIL> util;
        if (c.output)
            util = std::make_unique<TIS_WOLMERKV_IO_OBUF_UTIL>();
        else
            util = std::make_unique<TIS_WOLMERKV_IO_IBUF_UTIL>();
        for (const auto& words : c.before)
        {
            // Each step has its own report, so text from the preparation cannot mix with the
            // message compared below.
            DTM_TCL_REPORT report;
            ASSERT_TRUE(push(*util, words, report));
        }
        const std::string before = dump(*util);
        // The node is compared by address, next to the dump, since a refused word must not leave
        // the util pointing at another node either.
        DTM_NODE* node_before = util->get_dtm_timing_node();
        DTM_TCL_REPORT report;
        EXPECT_EQ(push(*util, c.words, report), c.accepted);
        EXPECT_EQ(report.get_msg(), c.message);
        if (!c.accepted)
        {
            EXPECT_EQ(dump(*util), before);
            EXPECT_EQ(util->get_dtm_timing_node(), node_before);
        }
    }
}

TEST(TisWolmerkvIo, DumpsAndEquality)
{
    TIS_WOLMERKV_IO_IBUF_UTIL in_a, in_b;
    in_a.set_index(3);
    std::ostringstream dump;
    in_a.dump_util(dump);
    EXPECT_NE(dump.str().find("\n3 : TIS_WOLMERKV_IO_IBUF_UTIL\n"), std::string::npos);
    EXPECT_NE(dump.str().find("\tm_enable_port_rate_report = 1\n\tm_is_driving_core = 0\n\tDelay Chain Settings:\n"),
              std::string::npos);
    // HSSI differential is not compared; driving the core and the chains are.
    in_b.set_is_hssi_differential(true);
    // Equality holds although in_a was given index 3 and in_b was not, so the index does not take
    // part in the comparison.
    EXPECT_TRUE(in_a.util_equals(&in_b));
    in_b.set_is_driving_core(true);
    EXPECT_FALSE(in_a.util_equals(&in_b));
    TIS_WOLMERKV_IO_IBUF_UTIL in_c;
    in_c.set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(146), 2);
    // Both directions are checked because in_a has no chain set: a comparison that walked just the
    // left side's chains would find nothing to compare and call the two equal.
    EXPECT_FALSE(in_a.util_equals(&in_c));
    EXPECT_FALSE(in_c.util_equals(&in_a));

    TIS_WOLMERKV_IO_OBUF_UTIL out_a, out_b;
    out_a.set_index(4);
    std::ostringstream out_dump;
    out_a.dump_util(out_dump);
    // Searching backwards from position 0 can match at the very start alone, so the header must
    // open the dump. The input buffer's header above may stand anywhere in the text.
    EXPECT_EQ(out_dump.str().rfind("\n4 : TIS_WOLMERKV_IO_OBUF_UTIL\n", 0), 0u);
    // A util whose times were not set prints them as -2147483647, the value that stands for an
    // absent delay.
    EXPECT_NE(out_dump.str().find("\tm_aiot_tlz = -2147483647\n\tm_enable_port_rate_reporting = 1\n"),
              std::string::npos);
    EXPECT_TRUE(out_a.util_equals(&out_b));
    out_b.set_slew_rate(2);
    EXPECT_FALSE(out_a.util_equals(&out_b));
    EXPECT_TRUE(out_a.get_is_buf_in_driven_by_core());
    // The core counts as the driver unless a register in the decoder path is reported, so setting
    // the OE register flag is enough to turn the OE answer to false.
    out_a.set_reg_used_in_io_decoder_oe_path(true);
    EXPECT_FALSE(out_a.get_is_oe_driven_by_core());
    EXPECT_FATAL_INTERNAL_ERROR(out_a.util_equals(nullptr), "util != 0", "TIS");
}
