// Group-B register, LUT RAM and DSP utils: the delays by implementation and input mode, the I/O
// registers' chains and tags, the guard band, the LAB-clock lumping, the DSP minimum period,
// loopback and rounding arcs, equality, dumps and the analyser's words.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cfg.h"
#include "dtm_test.h"
#include "msg_test.h"
#include "tis_gorse_ff_util.h"
#include "tis_gorse_lutram_util.h"
#include "tis_gorse_mac_util.h"
#include "tis_manager_impl.h"

namespace
{
// Every rise key in this test uses this one number. The builder stores a value under the pair (61,
// 61) and the getters ask for the same pair, so the two sides must change together.
constexpr int FFU_R = 61;

DTM_NODE_ENUM ffu_ne(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}
CGA_UINT_DATA_ENUM ffu_chain(int setting)
{
    return static_cast<CGA_UINT_DATA_ENUM>(setting);
}
// Reads an arc from an input port to a register. Tag 0 is the untagged arc, which is where
// calc_util leaves its result, so most checks use the default. A nonzero tag reads one of the
// model's variants instead.
int ffu_in_buried(const DTM_NODE* n, int from, int to, int tag = 0)
{
    return n->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(from), static_cast<DB_BURIED_PORT_TYPE>(to),
                                 static_cast<DTM_ENUM>(tag), ffu_ne(FFU_R), ffu_ne(FFU_R));
}
int ffu_buried_out(const DTM_NODE* n, int from, int to, int tag = 0)
{
    return n->get_p2p_node_delay(static_cast<DB_BURIED_PORT_TYPE>(from), static_cast<DB_OUTPUT_PORT_TYPE>(to),
                                 static_cast<DTM_ENUM>(tag), ffu_ne(FFU_R), ffu_ne(FFU_R));
}
// Reads an input-to-output arc. An arc the node does not hold reads as DTM_ILLEGAL_DELAY, which
// the DSP test uses to show that a calculation has left an arc alone.
int ffu_in_out(const DTM_NODE* n, int from, int to, int tag = 0)
{
    return n->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(from), static_cast<DB_OUTPUT_PORT_TYPE>(to),
                                 static_cast<DTM_ENUM>(tag), ffu_ne(FFU_R), ffu_ne(FFU_R));
}
// Reads a per-register value by kind. Kind 9, the default, is the hold time. Callers pass 24 for
// the LUT RAM's mode value and for the DSP minimum period.
int ffu_hold(const DTM_NODE* n, int reg, int kind = 9)
{
    return n->get_ff_node_delay(static_cast<DB_BURIED_PORT_TYPE>(reg), static_cast<DTM_ENUM>(kind), ffu_ne(FFU_R),
                                ffu_ne(FFU_R));
}

// A register node (id `id`): arcs 20, 30 and 32 (tagged 1010 .. 1013) to 28, the clock arc, the
// register-output tags, the data-in values by source, the chain values under settings 3 and 5,
// the hold time and its guard band, all for the rise pair.
DTM_NODE* ffu_register_node(int id = 97)
{
    // The numbers are chosen so that a result names its source: value 620 is stored as 6200, and
    // tag 1010 as 10100. The caller owns the returned node and needs a fresh one for each
    // calculation, because calc_util writes its results into the node.
    DTM_TEST_TREE_BUILDER t(id);
    t.at({}).arc(DTM_TEST_INPUT_BURIED, 20, 28, 100, 0, FFU_R, FFU_R).arc(DTM_TEST_INPUT_BURIED, 30, 28, 300, 0, FFU_R, FFU_R);
    t.arc(DTM_TEST_INPUT_BURIED, 7, 28, 700, 0, FFU_R, FFU_R).arc(DTM_TEST_INPUT_BURIED, 7, 160, 760, 0, FFU_R, FFU_R);
    // The tagged twin of the 20 to 28 arc. A half-rate DDIO source makes the calculation put this
    // 958 in place of the untagged 100.
    t.arc(DTM_TEST_INPUT_BURIED, 20, 28, 958, 958, FFU_R, FFU_R);
    for (int tag = 1010; tag <= 1013; ++tag)
        t.arc(DTM_TEST_INPUT_BURIED, 32, 28, tag * 10, tag, FFU_R, FFU_R);
    t.arc(DTM_TEST_BURIED_OUTPUT, 28, 10, 9570, 957, FFU_R, FFU_R).arc(DTM_TEST_BURIED_OUTPUT, 28, 10, 9580, 958, FFU_R, FFU_R);
    for (int kind : {618, 619, 620, 621})
        t.value(kind, {FFU_R, FFU_R}, kind * 10);
    // Delay-chain values are keyed by setting, and get_dtm_enum_for_index turns a setting into its
    // key. Only settings 3 and 144 are filled in, each for particular kinds, so any other
    // combination finds no value.
    const int chain3 = DTM_NODE::get_dtm_enum_for_index(3);
    const int chain144 = DTM_NODE::get_dtm_enum_for_index(144);
    t.value(832, {chain3, FFU_R, FFU_R}, 8).value(285, {chain3, FFU_R, FFU_R}, 40).value(277, {chain144, FFU_R, FFU_R}, 2000);
    t.value(1016, {chain144, FFU_R, FFU_R}, 16);
    // Value 1000 is the guard band and 200 the raw hold time of register 28. With the guard band
    // applied, the hold reads 200 - 30 = 170.
    t.value(1000, {FFU_R, FFU_R}, 30).reg(28, 9, 200, FFU_R, FFU_R);
    return t.take();
}
}  // namespace

TEST(TisGorseFfUtil, LabRegistersByInputModeAndImplementation)
{
    // Without this switch the LE_FF cases would read a hold of 170 instead of 200, as the guard
    // band would be taken off.
    cfg_set_value("tdb_enable_minmax_clock_delays", "off");
    // The expected data-in delay shows which value was used. Modes 1 and 5 take 620 (6200), mode 2
    // takes 621, mode 3 takes 618 and mode 4 takes 619. Modes 0, 6 and 9 keep the plain arc of
    // 100. Modes 6 and 9 also fill the untagged 32 to 28 arc from tags 1010 and 1013. An sdata of
    // -1 means that arc is not checked.
    const struct
    {
        int impl, mode;
        bool swap;
        int data_in, sclr, sdata;
    } cases[] = {
        {1, 1, false, 6200, 300, -1}, {1, 2, false, 6210, 300, -1}, {1, 3, false, 6180, 300, -1},
        {1, 4, false, 6190, 300, -1}, {1, 5, false, 6200, 300, -1}, {1, 0, false, 100, 300, -1},
        {1, 6, false, 100, 300, 10100}, {1, 9, false, 100, 300, 10130},
        {2, 1, false, 100, 300, -1},  {2, 1, true, 300, 100, -1},
    };
    for (const auto& c : cases)
    {
        // Packs the case into one number for the failure message: implementation 2, mode 1 with a
        // swap reads as 211.
        SCOPED_TRACE(c.impl * 100 + c.mode * 10 + c.swap);
        std::unique_ptr<DTM_NODE> node(ffu_register_node());
        TIS_GORSE_FF_UTIL util(node.get(), 0);
        util.set_phys_impl(static_cast<TIS_GORSE_FF_PHYS_IMPL>(c.impl));
        util.set_input_mode(static_cast<TIS_GORSE_FF_INPUT_MODE>(c.mode));
        util.set_swap_lutreg_inputs(c.swap);
        util.calc_util(ffu_ne(FFU_R), ffu_ne(FFU_R));
        EXPECT_EQ(ffu_in_buried(node.get(), 20, 28), c.data_in);
        // Only the swapped LUT_FF case changes this arc: the data-in delay of 100 and the clear
        // delay of 300 trade places.
        EXPECT_EQ(ffu_in_buried(node.get(), 30, 28), c.sclr);
        if (c.sdata != -1)
        {
            EXPECT_EQ(ffu_in_buried(node.get(), 32, 28), c.sdata);
        }
        EXPECT_EQ(ffu_hold(node.get(), 28), 200);  // guard band switched off
    }
    // A swap on a model without the clear arc is a broken model.
    DTM_TEST_TREE_BUILDER bare(158);
    // This node has the data-in arc but no arc from port 30, so a swap has nothing to trade with
    // and the calculation must stop with an internal error.
    bare.at({}).arc(DTM_TEST_INPUT_BURIED, 20, 28, 1, 0, FFU_R, FFU_R);
    TIS_GORSE_FF_UTIL lut(bare.root(), 0);
    lut.set_phys_impl(TIS_GORSE_FF_PHYS_LUT_FF);
    lut.set_swap_lutreg_inputs(true);
    EXPECT_FATAL_INTERNAL_ERROR(lut.calc_util(ffu_ne(FFU_R), ffu_ne(FFU_R)), "sclr_delay != DTM_ILLEGAL_DELAY", "TIS");
}

TEST(TisGorseFfUtil, IoRegistersAddTheirChainsAndTakeTheirTags)
{
    // The clock and data-in columns are sums over the node's base delays of 700 and 100. In the
    // first case both clock chains at setting 3 give 700 + 8 + 40 = 748, and the data-in chain at
    // 144 gives 100 + 2000 = 2100. A reg_out of -1 means the output arc is not checked.
    const struct
    {
        int impl;
        bool resync_only, half_rate;
        std::vector<std::pair<int, int>> settings;
        int clock, data_in, reg_out;
    } cases[] = {
        // T8 and DQS-clock chains at setting 3; the data-in chain at 144 (the top setting).
        {3, false, false, {{150, 3}, {17, 3}, {294, 144}}, 748, 2100, 9570},
        {3, true, false, {}, 700, 100, 9580},
        // A setting past the model's range names no value: nothing is added.
        {3, false, false, {{150, 145}, {294, 1000}}, 700, 100, 9570},
        {4, false, true, {{306, 144}}, 716, 958, -1},
        {5, false, false, {{306, 3}}, 700, 100, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.impl * 10 + c.resync_only * 2 + c.half_rate);
        std::unique_ptr<DTM_NODE> node(ffu_register_node(29));
        TIS_GORSE_FF_UTIL util(node.get(), 0);
        util.set_phys_impl(static_cast<TIS_GORSE_FF_PHYS_IMPL>(c.impl));
        util.set_is_regout_driving_resync_ff_only(c.resync_only);
        util.set_is_datain_driven_by_half_rate_ddio_out(c.half_rate);
        // Settings must be in place before calc_util, which reads them once and writes the sums
        // into the node's arcs.
        for (const auto& [chain, value] : c.settings)
            util.set_delay_chain_setting(ffu_chain(chain), value);
        util.calc_util(ffu_ne(FFU_R), ffu_ne(FFU_R));
        EXPECT_EQ(ffu_in_buried(node.get(), 7, 28), c.clock);
        EXPECT_EQ(ffu_in_buried(node.get(), 20, 28), c.data_in);
        if (c.reg_out != -1)
        {
            // Register-output tag 957 (9570) is the normal choice. Tag 958 (9580) is used when the
            // output drives only a resync register.
            EXPECT_EQ(ffu_buried_out(node.get(), 28, 10), c.reg_out);
        }
        EXPECT_EQ(ffu_hold(node.get(), 28), 200);  // no guard band on I/O registers
    }
    // The same empty node serves both failures. An input register stops on a missing arc, and an
    // output register with a half-rate source stops on the missing DDIO delay.
    DTM_TEST_TREE_BUILDER bare(29);
    TIS_GORSE_FF_UTIL input(bare.root(), 0);
    input.set_phys_impl(TIS_GORSE_FF_PHYS_IO_IN);
    EXPECT_FATAL_INTERNAL_ERROR(input.calc_util(ffu_ne(FFU_R), ffu_ne(FFU_R)), "p2p_delay != DTM_ILLEGAL_DELAY", "TIS");
    TIS_GORSE_FF_UTIL output(bare.root(), 0);
    output.set_phys_impl(TIS_GORSE_FF_PHYS_IO_OUT);
    output.set_is_datain_driven_by_half_rate_ddio_out(true);
    EXPECT_FATAL_INTERNAL_ERROR(output.calc_util(ffu_ne(FFU_R), ffu_ne(FFU_R)), "Cannot find DATAINHI DDIO delay",
                                "TIS");
}

TEST(TisGorseFfUtil, GuardBandOnLabRegistersOutsideTheAnalyserFlow)
{
    std::unique_ptr<DTM_NODE> node(ffu_register_node());
    TIS_GORSE_FF_UTIL util(node.get(), 0);
    util.set_phys_impl(TIS_GORSE_FF_PHYS_LE_FF);
    util.calc_util(ffu_ne(FFU_R), ffu_ne(FFU_R));
    // The raw hold of 200 less the guard band of 30.
    EXPECT_EQ(ffu_hold(node.get(), 28), 170);

    // Once the analyser set the util up, the guard band stays off.
    std::unique_ptr<DTM_NODE> root(new DTM_NODE());
    // The analyser finds its node by path from the root. The register node is therefore hung under
    // 161, the default speed, where LE_FF looks for node 97.
    ASSERT_TRUE(root->add_node(ffu_register_node(), ffu_ne(161)));
    TIS_GORSE_FF_UTIL analysed;
    analysed.set_phys_impl(TIS_GORSE_FF_PHYS_LE_FF);
    std::string word = "COMBOUT";
    std::vector<std::string*> words = {&word};
    DTM_TCL_REPORT report;
    // Any accepted word marks the util as being in the analyser flow. COMBOUT also picks an input
    // mode whose data-in value is 620, which the last check sees as 6200.
    ASSERT_TRUE(analysed.push_string_set(&report, &words, root.get()));
    EXPECT_TRUE(analysed.get_tcl_flow());
    analysed.calc_util(ffu_ne(FFU_R), ffu_ne(FFU_R));
    EXPECT_EQ(ffu_hold(analysed.get_dtm_timing_node(), 28), 200);
    EXPECT_EQ(ffu_in_buried(analysed.get_dtm_timing_node(), 20, 28), 6200);
}

// Under ctest only: the switch is read once per process.
TEST(TisGorseFfUtil, LabClockLumpingTakesTheSmallerArcOnTheMinTree)
{
    // Set before the first calculation in this test, because the switch's first reading holds for
    // the rest of the process.
    cfg_set_value("tis_lump_labclk_delay_to_ff", "on");
    DTM_TEST_TREE_BUILDER root;
    // Two LAB-clock arcs of different size at each level make the choice visible. Under {161} the
    // larger of 11 and 22 is expected. Under the min tree {161, 170} it is the smaller of 5 and 3.
    root.at({161}).arc(DTM_TEST_INPUT_BURIED, 225, 432, 11, 0, FFU_R).arc(DTM_TEST_INPUT_BURIED, 284, 432, 22, 0, FFU_R);
    root.at({161, 170}).arc(DTM_TEST_INPUT_BURIED, 225, 432, 5, 0, FFU_R).arc(DTM_TEST_INPUT_BURIED, 284, 432, 3, 0, FFU_R);
    // The util's own node id decides which tree is read: 97 uses the normal one and 170 the min
    // tree. The same offset must reach both clock arcs, so 700 and 760 become 722 and 782, or 703
    // and 763.
    for (int id : {97, 170})
    {
        SCOPED_TRACE(id);
        std::unique_ptr<DTM_NODE> node(ffu_register_node(id));
        TIS_GORSE_FF_UTIL util(node.get(), 0);
        util.set_phys_impl(TIS_GORSE_FF_PHYS_LE_FF);
        util.set_dtm_root_node(root.root());
        util.calc_util(ffu_ne(FFU_R), ffu_ne(FFU_R));
        EXPECT_EQ(ffu_in_buried(node.get(), 7, 28), 700 + (id == 170 ? 3 : 22));
        EXPECT_EQ(ffu_in_buried(node.get(), 7, 160), 760 + (id == 170 ? 3 : 22));

        // The LUT RAM lumps the same offset onto its registers' clocks.
        DTM_TEST_TREE_BUILDER ram(id);
        // The LUT RAM calculation needs its write-side value as well as the registers. An empty
        // node makes it stop with an internal error.
        ram.at({}).value(769, {FFU_R, FFU_R}, 1);
        for (int reg : {145, 146, 148, 160})
            ram.reg(reg, 9, 0, FFU_R, FFU_R).arc(DTM_TEST_INPUT_BURIED, 7, reg, reg, 0, FFU_R, FFU_R);
        TIS_GORSE_LUTRAM_UTIL lutram(ram.root(), 0);
        lutram.set_dtm_root_node(root.root());
        lutram.calc_util(ffu_ne(FFU_R), ffu_ne(FFU_R));
        EXPECT_EQ(ffu_in_buried(ram.root(), 7, 145), 145 + (id == 170 ? 3 : 22));
    }
    // A util read back from a store has no root: no lumping.
    std::unique_ptr<DTM_NODE> node(ffu_register_node());
    // The lumping switch is still on here. The clock stays at 700 only because set_dtm_root_node
    // was never called, so there are no LAB-clock arcs to look up.
    TIS_GORSE_FF_UTIL restored(node.get(), 0);
    restored.set_phys_impl(TIS_GORSE_FF_PHYS_LE_FF);
    restored.calc_util(ffu_ne(FFU_R), ffu_ne(FFU_R));
    EXPECT_EQ(ffu_in_buried(node.get(), 7, 28), 700);
}

TEST(TisGorseFfUtil, EqualityAndDump)
{
    TIS_GORSE_FF_UTIL a;
    TIS_GORSE_FF_UTIL b;
    std::unique_ptr<DTM_NODE> root(new DTM_NODE());
    ASSERT_TRUE(root->add_node(ffu_register_node(), ffu_ne(161)));
    std::string word = "DONE";
    std::vector<std::string*> words = {&word};
    DTM_TCL_REPORT report;
    // DONE runs a full calculation, which leaves b with the analyser flag, a root and a timing
    // node that a does not have.
    ASSERT_TRUE(b.push_string_set(&report, &words, root.get()));
    b.set_dtm_root_node(root.get());
    EXPECT_TRUE(a.util_equals(&b));  // the analyser flag and the transients do not count
    // Delay-chain settings do count as part of the configuration, so one changed setting is enough
    // to break equality.
    b.set_delay_chain_setting(ffu_chain(306), 2);
    EXPECT_FALSE(a.util_equals(&b));
    TIS_GORSE_FF_UTIL c;
    c.set_is_regout_driving_resync_ff_only(true);
    EXPECT_FALSE(a.util_equals(&c));
    // A util of another type compares unequal, while a null pointer is a fatal error.
    TIS_GORSE_LUTRAM_UTIL lutram;
    EXPECT_FALSE(a.util_equals(&lutram));
    EXPECT_FATAL_INTERNAL_ERROR(a.util_equals(nullptr), "util != 0", "TIS");

    c.set_index(4);
    c.set_phys_impl(TIS_GORSE_FF_PHYS_IO_RESYNC);
    c.set_input_mode(TIS_GORSE_FF_INPUT_PACKED_F1);
    std::ostringstream out;
    c.dump_util(out);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The prefix stops before the I/O type's value, which is therefore left unpinned.
    EXPECT_EQ(out.str().rfind("\n4 : TIS_GORSE_FF_UTIL\n\tm_input_mode = REGISTER PACKED MODE THROUGH F1\n"
                              "\tm_phys_impl =  IO RESYNC REG\n\tm_speed = HIGH_SPEED\n\tm_swap_lutreg_inputs = FALSE\n"
                              "\tm_dtm_io_type = ",
                              0),
              0u)
        << out.str();
    // The dump prints this name and its value with no separator between them, and the check pins
    // that exact text.
    EXPECT_NE(out.str().find("\tm_is_regout_driving_resync_ff_only1\n"), std::string::npos);
}

TEST(TisGorseFfUtil, AnalyserWords)
{
    DTM_TEST_TREE_BUILDER tree;
    // The type is spelled out on the first path because the loop's element type is deduced from
    // it. The bare braces after it could not supply one. The I/O nodes sit four levels deep, the
    // LAB nodes two.
    for (std::initializer_list<int> path : {std::initializer_list<int>{161, 97}, {162, 97}, {161, 158}, {8, 46, 29, 165},
                                            {8, 47, 29, 166}})
        tree.at(path);
    // For a refused command, impl, mode and node give the state the util must still have
    // afterwards. IO_OE is a known implementation but has no node in this tree, so the util falls
    // back to implementation 0 and node {161, 97}.
    const struct
    {
        std::vector<const char*> words;
        bool accepted;
        const char* message;
        int impl, mode;
        int node[4];
    } cases[] = {
        {{"PHYS_IMPL"}, false, "Please supply the 3rd string for the physical implementation\n", 0, 0, {161, 97}},
        {{"PHYS_IMPL", "LE_FF", "XPAD"}, false, "Unknown PAD_TYPE \"XPAD\"\n", 0, 0, {161, 97}},
        {{"PHYS_IMPL", "FF"}, false, "Unknown PHYS_IMPL \"FF\"\n", 0, 0, {161, 97}},
        {{"PHYS_IMPL", "LUT_FF"}, true, "", 2, 0, {161, 158}},
        {{"PHYS_IMPL", "IO_IN"}, true, "", 3, 0, {8, 46, 29, 165}},
        {{"PHYS_IMPL", "IO_OUT", "VPAD"}, true, "", 4, 0, {8, 47, 29, 166}},
        {{"PHYS_IMPL", "IO_OE"}, false, "m_dtm_node != 0\n", 0, 0, {161, 97}},
        {{"SPEED", "LOW_SPEED"}, true, "", 0, 0, {162, 97}},
        {{"SPEED", "MEDIUM"}, false, "Unknown SPEED \"MEDIUM\"\n", 0, 0, {161, 97}},
        {{"REG_CASC_THRU_LCB"}, true, "", 0, 4, {161, 97}},
        {{"LUTREG"}, true, "", 0, 5, {161, 97}},
        {{"PACKED"}, false, "Unknown action \"PACKED\"\n", 0, 0, {161, 97}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.words.size() > 1 ? c.words[1] : c.words[0]);
        // The util takes pointers to strings. Holding each one through a unique_ptr keeps its
        // address fixed while the vector grows.
        std::vector<std::unique_ptr<std::string>> storage;
        std::vector<std::string*> words;
        for (const char* w : c.words)
        {
            storage.push_back(std::make_unique<std::string>(w));
            words.push_back(storage.back().get());
        }
        TIS_GORSE_FF_UTIL util;
        DTM_TCL_REPORT report;
        EXPECT_EQ(util.push_string_set(&report, &words, tree.root()), c.accepted);
        EXPECT_EQ(report.get_msg(), c.message);
        EXPECT_EQ(report.get_status(), c.accepted ? 0 : 3);
        EXPECT_EQ(util.get_phys_impl(), c.impl);
        EXPECT_EQ(util.get_input_mode(), c.mode);
        // A zero in the third place marks a two-level path. Comparing pointers proves that the
        // util chose this very node of the tree and not a similar one.
        const DTM_NODE* expected = c.node[2] != 0 ? tree.root()->get_node(ffu_ne(c.node[0]), ffu_ne(c.node[1]),
                                                                          ffu_ne(c.node[2]), ffu_ne(c.node[3]))
                                                  : tree.root()->get_node(ffu_ne(c.node[0]), ffu_ne(c.node[1]));
        EXPECT_EQ(util.get_dtm_timing_node(), expected);
    }
    // An I/O input register whose node lacks its clock arc refuses "DONE".
    TIS_GORSE_FF_UTIL io;
    std::string phys = "PHYS_IMPL", in = "IO_IN", done = "DONE";
    std::vector<std::string*> set_up = {&phys, &in};
    std::vector<std::string*> compute = {&done};
    DTM_TCL_REPORT report;
    // Choosing the implementation succeeds because the node exists. The missing arc only matters
    // once DONE starts the calculation, and that failure comes back as status 3 instead of
    // stopping the program.
    ASSERT_TRUE(io.push_string_set(&report, &set_up, tree.root()));
    EXPECT_FALSE(io.push_string_set(&report, &compute, tree.root()));
    EXPECT_EQ(report.get_status(), 3);
}

TEST(TisGorseLutramUtil, WriteSideBleOneArcsModeValueAndSlowdown)
{
    // BLE 1 takes its arcs from the tags ten higher, so 396 reads 406. The slowdown adds value
    // 1040, here 50, under timing model 0. In the last case model 1 is set and the slowdown flag
    // has no effect.
    const struct
    {
        int ble;
        bool slowdown;
        int model;
        int tag396, tag397;
    } cases[] = {
        {0, false, 0, 396, 397},
        {1, false, 0, 406, 407},
        {0, true, 0, 396 + 50, 397 + 50},
        {1, true, 1, 406, 407},
    };
    TIS_MANAGER_IMPL manager(0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ble * 10 + c.slowdown);
        manager.set_timing_model(static_cast<dat_timing_models>(c.model));
        DTM_TEST_TREE_BUILDER t(159);
        // Value 769 is added to the register hold times, so register 148, whose raw hold equals
        // its own number, ends at 148 + 5 = 153.
        t.at({}).value(769, {FFU_R, FFU_R}, 5).value(1040, {FFU_R, FFU_R}, 50);
        for (int reg : {145, 146, 148})
            t.reg(reg, 9, reg, FFU_R, FFU_R).arc(DTM_TEST_BURIED_OUTPUT, reg, 3, 3970 + reg, 397, FFU_R, FFU_R);
        // Each arc's delay equals its tag, so a result shows directly which tag it was copied
        // from.
        for (int tag = 396; tag <= 410; ++tag)
            t.arc(DTM_TEST_INPUT_OUTPUT, 38, 3, tag, tag, FFU_R, FFU_R).arc(DTM_TEST_INPUT_BURIED, 38, 145, tag, tag, FFU_R, FFU_R);
        t.value(24, {231}, 2310).value(24, {230}, 2300);
        TIS_GORSE_LUTRAM_UTIL util(t.root(), 0);
        util.set_manager(&manager);
        // The z coordinate is twice the BLE index here: 0 gives BLE 0 at depth 64, and 2 gives BLE
        // 1 at depth 32.
        util.set_ble_index_and_lutram_depth_mode(c.ble * 2, 0);
        util.set_lutab_slowdown(c.slowdown);
        util.calc_util(ffu_ne(FFU_R), ffu_ne(FFU_R));
        EXPECT_EQ(ffu_hold(t.root(), 148), 148 + 5);
        EXPECT_EQ(ffu_hold(t.root(), 145), 145 + 5);
        EXPECT_EQ(ffu_in_out(t.root(), 38, 3, 396), c.tag396);
        EXPECT_EQ(ffu_in_out(t.root(), 38, 3, 397), c.tag397);
        // This input-to-register arc moves by ten tags for BLE 1, but the slowdown leaves it
        // alone: BLE 0 reads 400 with or without it.
        EXPECT_EQ(ffu_in_buried(t.root(), 38, 145, 400), c.ble == 1 ? 410 : 400);
        // Only BLE 1 gets an untagged register-output arc, copied from tag 397. For BLE 0 the arc
        // must stay absent.
        EXPECT_EQ(ffu_buried_out(t.root(), 146, 3), c.ble == 1 ? 3970 + 146 : DTM_ILLEGAL_DELAY);
        // Feed-through mode 2: node kind 230, one more at depth 32 (BLE 1).
        for (int reg : {145, 146, 148, 160})
            EXPECT_EQ(ffu_hold(t.root(), reg, 24), c.ble == 1 ? 2310 : 2300) << reg;
    }
    DTM_TEST_TREE_BUILDER bare(159);
    TIS_GORSE_LUTRAM_UTIL broken(bare.root(), 0);
    EXPECT_FATAL_INTERNAL_ERROR(broken.calc_util(ffu_ne(FFU_R), ffu_ne(FFU_R)), "waddr_th != DTM_ILLEGAL_DELAY", "TIS");
}

TEST(TisGorseLutramUtil, ModesEqualityDumpAndWords)
{
    // The cases fit a BLE index of (z % 4) / 2, so z = 7 gives 1 and z = 4 gives 0. BLE 1 reads
    // depth 32 even at depth setting 0. The mode starts from 232 for feed 0 and from 230 for feeds
    // 2 and 3, and depth 32 adds one: feed 2 at depth 32 gives 231.
    const struct
    {
        int feed, z;
        unsigned depth_setting;
        int ble;
        unsigned depth;
        int mode;
    } cases[] = {
        {0, 0, 0, 0, 64, 232}, {0, 2, 0, 1, 32, 233}, {1, 1, 2, 0, 32, 235},
        {2, 7, 5, 1, 32, 231}, {2, 4, 0, 0, 64, 230}, {3, 0, 0, 0, 64, 230},
    };
    for (const auto& c : cases)
    {
        TIS_GORSE_LUTRAM_UTIL util;
        util.set_ram_feed_mode(static_cast<CDB_RAM_FEED_THROUGH_MODE_ENUM>(c.feed));
        util.set_ble_index_and_lutram_depth_mode(c.z, c.depth_setting);
        EXPECT_EQ(util.get_ble_index(), c.ble) << c.z;
        EXPECT_EQ(util.get_lutram_depth_mode(), c.depth) << c.z;
        EXPECT_EQ(util.get_dtm_lutram_mode(), c.mode) << c.feed << " " << c.z;
    }
    TIS_GORSE_LUTRAM_UTIL a;
    TIS_GORSE_LUTRAM_UTIL b;
    EXPECT_TRUE(a.util_equals(&b));
    b.set_lutab_slowdown(true);
    EXPECT_FALSE(a.util_equals(&b));
    b.set_index(2);
    b.set_ble_index_from_z_coordinate(3);
    std::ostringstream out;
    b.dump_util(out);
    EXPECT_EQ(out.str(), "\n2 : TIS_GORSE_LUTRAM_UTIL\n\tm_speed = HIGH_SPEED\n\tm_ble_index = 1\n"
                         "\tm_lutab_slowdown = TRUE\n");

    DTM_TEST_TREE_BUILDER tree;
    tree.at({161, 159});
    std::string speed = "SPEED", low = "LOW_SPEED", done = "DONE";
    std::vector<std::string*> to_low = {&speed, &low};
    std::vector<std::string*> compute = {&done};
    TIS_GORSE_LUTRAM_UTIL util;
    DTM_TCL_REPORT report;
    // The tree has no branch for the low speed, so the change finds no node. It is refused and the
    // util keeps its old speed, 161.
    EXPECT_FALSE(util.push_string_set(&report, &to_low, tree.root()));
    EXPECT_EQ(report.get_msg(), "m_dtm_node != 0\n");
    EXPECT_EQ(util.get_speed(), 161);
    // The node lacks the write-side values: refused, not stopped.
    DTM_TCL_REPORT done_report;
    EXPECT_FALSE(util.push_string_set(&done_report, &compute, tree.root()));
    EXPECT_EQ(done_report.get_status(), 3);
}

TEST(TisGorseMacUtil, MinimumPeriodLoopbackAndRoundingArcs)
{
    // One node serves both DSP utils, so the order of the steps matters: the output util's checks
    // must come before the multiplier's calculation, which adds the loopback arc to the same node.
    DTM_TEST_TREE_BUILDER t(2);
    t.at({}).value(770, {}, 900);
    t.arc(DTM_TEST_INPUT_OUTPUT, 12, 3, 5, 0, FFU_R, FFU_R).arc(DTM_TEST_INPUT_OUTPUT, 12, 3, 862, 862, FFU_R, FFU_R);
    t.arc(DTM_TEST_INPUT_OUTPUT, 13, 3, 865, 865, FFU_R, FFU_R).arc(DTM_TEST_BURIED_BURIED, 192, 21, 8620, 862, FFU_R, FFU_R);
    TIS_GORSE_MAC_OUT_UTIL out(t.root(), 0);
    out.set_mac_out_mode(ffu_ne(174));
    out.calc_util(ffu_ne(FFU_R), ffu_ne(FFU_R));
    EXPECT_EQ(ffu_in_out(t.root(), 12, 3), 5);  // neither rounding nor saturation
    EXPECT_EQ(ffu_hold(t.root(), 188, 24), 900);
    // Running the same util again with the flag set overwrites the plain 5 with the delay tagged
    // 862. It also creates the untagged 192 to 21 arc, which had only a tagged form.
    out.set_round_saturation_used(true);
    out.calc_util(ffu_ne(FFU_R), ffu_ne(FFU_R));
    EXPECT_EQ(ffu_in_out(t.root(), 12, 3), 862);
    EXPECT_EQ(t.root()->get_p2p_node_delay(static_cast<DB_BURIED_PORT_TYPE>(192), static_cast<DB_BURIED_PORT_TYPE>(21),
                                           DTM_NONE, ffu_ne(FFU_R), ffu_ne(FFU_R)),
              8620);
    EXPECT_EQ(ffu_in_out(t.root(), 13, 3), DTM_ILLEGAL_DELAY);  // the loopback arc is the multiplier's

    TIS_GORSE_MAC_MULT_UTIL mult(t.root(), 0);
    // A multiplier without a mode returns quietly and writes nothing, whereas the output util
    // treats a missing mode as a fatal error.
    mult.calc_util(ffu_ne(FFU_R), ffu_ne(FFU_R));  // no mode: nothing
    EXPECT_EQ(ffu_hold(t.root(), 101, 24), DTM_ILLEGAL_DELAY);
    mult.set_mac_mode_enum(ffu_ne(72));
    mult.set_datab_driven_from_loopback(true);
    mult.calc_util(ffu_ne(FFU_R), ffu_ne(FFU_R));
    EXPECT_EQ(ffu_hold(t.root(), 101, 24), 900);
    EXPECT_EQ(ffu_in_out(t.root(), 13, 3), 865);

    TIS_GORSE_MAC_OUT_UTIL modeless(t.root(), 0);
    EXPECT_FATAL_INTERNAL_ERROR(modeless.calc_util(ffu_ne(FFU_R), ffu_ne(FFU_R)),
                                "m_mac_out_mode_enum != DTM_NODE_NONE", "TIS");
    DTM_TEST_TREE_BUILDER bare(1);
    TIS_GORSE_MAC_MULT_UTIL no_period(bare.root(), 0);
    // With a mode set the multiplier does look for its minimum period, and a node without value
    // 770 stops it.
    no_period.set_mac_mode_enum(ffu_ne(71));
    EXPECT_FATAL_INTERNAL_ERROR(no_period.calc_util(ffu_ne(FFU_R), ffu_ne(FFU_R)),
                                "mode_dependent_tmin != DTM_ILLEGAL_DELAY", "TIS");
}

TEST(TisGorseMacUtil, ModeWords)
{
    DTM_TEST_TREE_BUILDER tree;
    tree.at({2}).value(770, {}, 1);
    tree.at({2, 170}).value(770, {}, 1);
    tree.at({1});
    // Mode 71 is what the output util holds when no mode word was accepted, so a refused word must
    // leave it at 71. HIGH_SPEED is a speed name and is refused as a mode. An empty command fails
    // with no message.
    const struct
    {
        std::vector<const char*> words;
        bool accepted;
        const char* message;
        int mode;
    } cases[] = {
        {{"MODE"}, false, "Could not perform requested action - may not be supported yet.\n", 71},
        {{"MODE", "MIN"}, true, "", 170},
        {{"MODE", "HIGH_SPEED"}, false, "Unknown MODE \"HIGH_SPEED\"\n", 71},
        {{"MODE", "NO_SUCH_MODE"}, false, "Unknown MODE \"NO_SUCH_MODE\"\n", 71},
        {{"DONE"}, true, "", 71},
        {{}, false, "", 71},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.words.size() > 1 ? c.words[1] : c.words.empty() ? "(none)" : c.words[0]);
        std::vector<std::unique_ptr<std::string>> storage;
        std::vector<std::string*> words;
        for (const char* w : c.words)
        {
            storage.push_back(std::make_unique<std::string>(w));
            words.push_back(storage.back().get());
        }
        TIS_GORSE_MAC_OUT_UTIL util;
        DTM_TCL_REPORT report;
        EXPECT_EQ(util.push_string_set(&report, &words, tree.root()), c.accepted);
        EXPECT_EQ(report.get_msg(), c.message);
        EXPECT_EQ(util.get_mac_out_mode(), c.mode);
    }
    // A util that has its node but no mode asks for one.
    TIS_GORSE_MAC_MULT_UTIL mult(tree.root()->get_node(ffu_ne(1)), 0);
    std::string mode = "MODE";
    std::vector<std::string*> words = {&mode};
    DTM_TCL_REPORT report;
    EXPECT_FALSE(mult.push_string_set(&report, &words, tree.root()));
    EXPECT_EQ(report.get_msg(), "Could not perform requested action.\nPlease specify MAC_MULT mode (OUTPUT_ONLY, "
                                "OUTPUT_ONLY_12B, etc).\nExample:  set_timing_variable MODE ONE_LEVEL_ADDER\n");
    // "DONE" on a node without the minimum period is refused.
    std::string done = "DONE";
    std::vector<std::string*> compute = {&done};
    DTM_TCL_REPORT done_report;
    EXPECT_FALSE(mult.push_string_set(&done_report, &compute, tree.root()));
    EXPECT_EQ(done_report.get_status(), 3);
}
