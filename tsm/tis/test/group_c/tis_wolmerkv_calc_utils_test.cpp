// What the group-C utils compute into their timing nodes: LVDS, SERDES, DQS delay chain, output
// alignment, DDIO registers, RAM and DSP.
#include <gtest/gtest.h>

#include <string>

#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "msg_test.h"
#include "tis_common_util.h"
#include "tis_wolmerkv_util.h"

namespace
{
// Arcs and lookups are keyed by a pair of edges. Nearly all the tests use RISE to RISE; only the
// MAC fitter test files its arcs under RISE to FALL. A delay stored under one pair is not found
// under another, so the edges given to the tree, to calc_util and to the readers below must agree.
constexpr DTM_NODE_ENUM WOLMERKV_CALC_UTILS_RISE = static_cast<DTM_NODE_ENUM>(61);
constexpr DTM_NODE_ENUM WOLMERKV_CALC_UTILS_FALL = static_cast<DTM_NODE_ENUM>(60);
constexpr DTM_NODE_ENUM WOLMERKV_CALC_UTILS_NONE = DTM_NODE_NONE;

DB_INPUT_PORT_TYPE calc_in(int port)
{
    return static_cast<DB_INPUT_PORT_TYPE>(port);
}
DB_OUTPUT_PORT_TYPE calc_out(int port)
{
    return static_cast<DB_OUTPUT_PORT_TYPE>(port);
}
DB_BURIED_PORT_TYPE buried(int port)
{
    return static_cast<DB_BURIED_PORT_TYPE>(port);
}
// Turns a chain setting index into the enum that keys the model's delay rows. The utils take the
// plain index: a row stored under setting(4) is the one found after set_delay_chain_setting(4).
int setting(int index)
{
    return DTM_NODE::get_dtm_enum_for_index(index);
}

// Replaces the current device, which is state outside the test's own objects and outlives this
// call. Tests whose result depends on the family call it before they build the tree and the util,
// so that no family from an earlier case carries over.
void calc_set_family(int family)
{
    DEV_TEST_DEVICE_BUILDER d;
    d.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
    dmgr_test_set_current_device(d.build());
}

// Reads one arc from an input to a buried port. Condition 0 means the plain arc; an arc that
// exists only under another condition is not returned and the result is DTM_ILLEGAL_DELAY, which
// the tests use to prove that nothing was written.
int ib(const DTM_NODE* n, int from, int to, int condition = 0)
{
    return n->get_p2p_node_delay(calc_in(from), buried(to), static_cast<DTM_ENUM>(condition), WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
}
int io(const DTM_NODE* n, int from, int to, int condition = 0)
{
    return n->get_p2p_node_delay(calc_in(from), calc_out(to), static_cast<DTM_ENUM>(condition), WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
}
int bo(const DTM_NODE* n, int from, int to)
{
    return n->get_p2p_node_delay(buried(from), calc_out(to), DTM_NONE, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
}
// Reads a value held at a register rather than on an arc. The tests ask only for kind 24, the
// minimum period.
int reg(const DTM_NODE* n, int port, int kind)
{
    return n->get_ff_node_delay(buried(port), static_cast<DTM_ENUM>(kind), WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
}
}  // namespace

// calc_util writes its results back into the node it was given, so the tests read the same tree
// before and after. The chain row holds 50: the two buried-to-output arcs gain it once, 300 to 350
// and 100 to 150.
TEST(TisWolmerkvCalcUtils, LvdsTransmitterAddsTheChainTwiceToTheInputArc)
{
    DTM_TEST_TREE_BUILDER tree(15);
    tree.value(602, {setting(4), WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE}, 50)
        .arc(DTM_TEST_BURIED_OUTPUT, 21, 3, 300, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE)
        .arc(DTM_TEST_BURIED_OUTPUT, 96, 3, 100, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
    TIS_WOLMERKV_LVDS_TX_UTIL util(tree.root(), 0);
    util.set_delay_chain_setting(4);
    util.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
    EXPECT_EQ(bo(tree.root(), 21, 3), 350);
    EXPECT_EQ(bo(tree.root(), 96, 3), 150);
    // The tree starts with no arc 35 -> 3, so the util has to create it: 300 from arc 21 -> 3 plus
    // the chain of 50 twice gives 400.
    EXPECT_EQ(io(tree.root(), 35, 3), 400);

    // Only setting 4 has a row in this tree, so setting 5 has no delay to add, and the run stops
    // instead of treating the chain as zero.
    util.set_delay_chain_setting(5);
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE), "Cannot find delay for the LVDS_TX delay chain setting 5",
                                "TIS");
}

// The receive chain of 15 goes on the input-to-buried arcs (100 to 115, 110 to 125) and the
// transmit chain of 40 on the arcs that end at output 4631 (200 to 240, 60 to 100). Different
// sizes make a mix-up of the two chains visible.
TEST(TisWolmerkvCalcUtils, SerdesAddsBothChains)
{
    DTM_TEST_TREE_BUILDER tree(16);
    tree.value(601, {setting(1), WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE}, 15)
        .value(602, {setting(22), WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE}, 40)
        .arc(DTM_TEST_INPUT_BURIED, 3377, 161, 100, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE)
        .arc(DTM_TEST_INPUT_BURIED, 3377, 162, 110, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE)
        .arc(DTM_TEST_BURIED_OUTPUT, 22, 4631, 200, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE)
        .arc(DTM_TEST_INPUT_OUTPUT, 3376, 4631, 60, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
    TIS_JEBROV_SERDES_DPA_UTIL util(tree.root(), 0);
    util.set_rx_delay_chain_setting(1);
    // Here 22 is a chain setting; the 22 in the buried-to-output arc is a port. The two are
    // unrelated.
    util.set_tx_delay_chain_setting(22);
    util.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
    EXPECT_EQ(ib(tree.root(), 3377, 161), 115);
    EXPECT_EQ(ib(tree.root(), 3377, 162), 125);
    EXPECT_EQ(bo(tree.root(), 22, 4631), 240);
    EXPECT_EQ(io(tree.root(), 3376, 4631), 100);
    // This arc is not in the starting tree. It is built from the buried arc 22 -> 4631 with the
    // transmit chain counted twice: 200 + 40 + 40 = 280.
    EXPECT_EQ(io(tree.root(), 3368, 4631), 280);

    // The transmit setting stays at 22, which has a row, so the failure can come only from the
    // receive chain, as the message confirms.
    util.set_rx_delay_chain_setting(9);
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE), "Cannot find delay for the LVDS_RX delay chain setting 9",
                                "TIS");
}

// Families 9 and 51 add the T7 chain to DQSIN -> DQSBUSOUT; the others keep the model's delay.
TEST(TisWolmerkvCalcUtils, DqsDelayChainByFamily)
{
    const struct
    {
        int family;
        int expected;
    } cases[] = {{9, 530}, {51, 530}, {8, 500}, {12, 500}, {18, 500}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.family);
        calc_set_family(c.family);
        // A new tree for each family, because calc_util changes the arcs in place and a second run
        // on the same tree would start from the first run's results.
        DTM_TEST_TREE_BUILDER tree(24);
        // The chain row of 30 is present for every family. The result of 500 in families 8, 12 and
        // 18 therefore shows that the family decides, not a lack of data: 500 + 30 = 530 is
        // expected only in 9 and 51.
        tree.value(831, {setting(6), WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE}, 30).arc(DTM_TEST_INPUT_OUTPUT, 558, 260, 500, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
        TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL util(tree.root(), 0);
        util.set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(149), 6);
        util.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
        EXPECT_EQ(io(tree.root(), 558, 260), c.expected);
    }

    // The arc qualified by the util's side wins; an unknown chain setting stops.
    calc_set_family(51);
    DTM_TEST_TREE_BUILDER tree(24);
    tree.arc(DTM_TEST_INPUT_OUTPUT, 558, 260, 500, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE).arc(DTM_TEST_INPUT_OUTPUT, 558, 260, 700, 46, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
    TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL util(tree.root(), 0);
    // Both arcs join the same ports, one plain and one under condition 46. With the side set to 46
    // the plain arc ends up holding 700 instead of 500. No chain setting has been given yet, so
    // family 51 adds nothing and needs no row.
    util.set_io_type(static_cast<DTM_NODE_ENUM>(46));
    util.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
    EXPECT_EQ(io(tree.root(), 558, 260), 700);
    // Key 149 is the chain reported as T7. This tree has no chain rows at all, so once a setting
    // is given the lookup fails and the run stops.
    util.set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(149), 2);
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE), "Invalid delay chain. Chain: T7\tSetting: 2", "TIS");
}

TEST(TisWolmerkvCalcUtils, OutputAlignmentTurnsConditionedArcsPlain)
{
    DTM_TEST_TREE_BUILDER tree(848);
    tree.arc(DTM_TEST_INPUT_BURIED, 20, 18, 10, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE)
        .arc(DTM_TEST_INPUT_BURIED, 20, 18, 70, 901, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE)
        .arc(DTM_TEST_INPUT_OUTPUT, 20, 3, 80, 901, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE)
        .arc(DTM_TEST_INPUT_BURIED, 7, 19, 20, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE)
        .arc(DTM_TEST_INPUT_BURIED, 7, 19, 90, 902, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE)
        .value(1016, {setting(1), WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE}, 5);
    TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL util(tree.root(), 0);
    // The chain has a valid row of 5, yet it appears in none of the results below: the conditioned
    // delays arrive as 70, 80 and 90, with nothing added.
    util.set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(306), 1);

    // Zero enums write nothing, even with a chain setting.
    util.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
    EXPECT_EQ(ib(tree.root(), 20, 18), 10);
    EXPECT_EQ(ib(tree.root(), 7, 19), 20);
    EXPECT_EQ(io(tree.root(), 20, 3), DTM_ILLEGAL_DELAY);

    // Each enum names the condition whose arcs are copied over the plain ones: 901 for the arcs
    // from port 20, 902 for the clock arc 7 -> 19. Output 3 had no plain arc before, so the copy
    // also creates arcs and does not only overwrite them.
    util.set_driver_enum(static_cast<DTM_ENUM>(901));
    util.set_input_ff_clk_enum(static_cast<DTM_ENUM>(902));
    util.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
    EXPECT_EQ(ib(tree.root(), 20, 18), 70);
    EXPECT_EQ(io(tree.root(), 20, 3), 80);
    EXPECT_EQ(ib(tree.root(), 7, 19), 90);
    // No conditioned arc leads to 166, so the plain one stays absent and the run goes on without
    // stopping.
    EXPECT_EQ(ib(tree.root(), 20, 166), DTM_ILLEGAL_DELAY);
}

namespace
{
// A DDIO input node: clock arcs, DQS-bus arcs, the minimum period and, optionally, t8 delays.
void ddio_in_node(DTM_TEST_TREE_BUILDER& tree, bool t8)
{
    tree.arc(DTM_TEST_INPUT_BURIED, 7, 28, 100, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE)
        .arc(DTM_TEST_INPUT_BURIED, 7, 158, 110, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE)
        .arc(DTM_TEST_INPUT_BURIED, 7, 159, 120, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE)
        .arc(DTM_TEST_INPUT_BURIED, 552, 28, 130, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE)
        .arc(DTM_TEST_INPUT_BURIED, 377, 158, 300, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE)
        .value(129, {24, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE}, 1500);
    if (t8)
        tree.value(832, {setting(2)}, 7).value(832, {setting(3)}, 9);
}
}  // namespace

// Chain 150 (setting 2, delay 7) goes to register 158 and chain 151 (setting 3, delay 9) to
// register 28, in families 9 and 51 only. Family 9 gives 110 + 7 = 117 and 100 + 9 = 109. With the
// clock from DQS, 158 takes the 300 of arc 377 -> 158 first, so family 51 gives 307, while 28
// still starts from its own clock arc. The minimum period is written only when family 51 and a DQS
// clock come together.
TEST(TisWolmerkvCalcUtils, DdioInputByFamily)
{
    const struct
    {
        int family;
        bool from_dqs;
        int clock_158;   // DB_CLOCK -> 158 after the run
        int clock_28;    // DB_CLOCK -> 28
        int min_period;  // register value 24 of 158 (illegal: none written)
    } cases[] = {
        {9, false, 117, 109, DTM_ILLEGAL_DELAY},
        {51, true, 307, 109, 1500},
        {8, true, 300, 100, DTM_ILLEGAL_DELAY},
        {12, false, 110, 100, DTM_ILLEGAL_DELAY},
        {18, false, 110, 100, DTM_ILLEGAL_DELAY},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.family);
        calc_set_family(c.family);
        // The rows must match the family: the util stops if they are missing in 9 or 51, and also
        // if a set chain finds a row in the other families.
        const bool t8 = c.family == 9 || c.family == 51;
        DTM_TEST_TREE_BUILDER tree(165);
        ddio_in_node(tree, t8);
        TIS_WOLMERKV_DDIO_IN_UTIL util(tree.root(), 0);
        util.set_is_clk_from_dqs(c.from_dqs);
        util.set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(150), 2);
        util.set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(151), 3);
        util.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
        EXPECT_EQ(ib(tree.root(), 7, 158), c.clock_158);
        EXPECT_EQ(ib(tree.root(), 7, 28), c.clock_28);
        EXPECT_EQ(reg(tree.root(), 158, 24), c.min_period);
        EXPECT_EQ(reg(tree.root(), 28, 24), c.min_period);
    }

    // A t8 delay in a family without the chains, and a missing one where they exist, stop.
    for (int family : {8, 12, 18})
    {
        calc_set_family(family);
        DTM_TEST_TREE_BUILDER tree(165);
        ddio_in_node(tree, true);
        TIS_WOLMERKV_DDIO_IN_UTIL util(tree.root(), 0);
        util.set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(150), 2);
        EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE), "t8_0_delay == DTM_ILLEGAL_DELAY", "TIS");
    }
    calc_set_family(9);
    DTM_TEST_TREE_BUILDER tree(165);
    ddio_in_node(tree, false);
    TIS_WOLMERKV_DDIO_IN_UTIL util(tree.root(), 0);
    // No setting is given here either. Families 9 and 51 require a t8 delay even when the caller
    // never chose one.
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE), "t8_0_delay != DTM_ILLEGAL_DELAY", "TIS");
}

// Both output utils add chain 306 to the clock arcs, here 15 for setting 1. Unlike the LVDS and
// DQS chains, a setting without a row is tolerated: setting 5 leaves the clock at 110. The minimum
// period of 800 is written only when the PHY clock buffer drives the port and the family is 9 or
// 51.
TEST(TisWolmerkvCalcUtils, DdioOutputAndOutputEnable)
{
    const struct
    {
        const char* name;
        int family;
        bool phy_clkbuf;
        int setting_306;  // -1: absent
        int clock_158;
        int min_period;
    } cases[] = {
        {"chain added", 12, false, 1, 125, DTM_ILLEGAL_DELAY},
        {"no setting 306, PHY clock in 9", 9, true, -1, 110, 800},
        {"illegal chain delay, PHY clock in 51", 51, true, 5, 110, 800},
        {"PHY clock outside 9 and 51", 8, true, 1, 125, DTM_ILLEGAL_DELAY},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        calc_set_family(c.family);
        DTM_TEST_TREE_BUILDER tree(166);
        tree.arc(DTM_TEST_INPUT_BURIED, 7, 158, 110, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE)
            .arc(DTM_TEST_INPUT_BURIED, 7, 159, 120, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE)
            .arc(DTM_TEST_INPUT_BURIED, 7, 160, 130, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE)
            .arc(DTM_TEST_INPUT_BURIED, 581, 158, 10, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE)
            .arc(DTM_TEST_INPUT_BURIED, 582, 159, 10, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE)
            .arc(DTM_TEST_INPUT_OUTPUT, 583, 3, 10, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE)
            .arc(DTM_TEST_INPUT_OUTPUT, 7, 3, 10, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE)
            .value(1016, {setting(1), WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE}, 15)
            .value(129, {24, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE}, 800);
        // The two utils share one root, so the second works on arcs the first has already changed.
        // The expectations after each run depend on this order.
        TIS_WOLMERKV_DDIO_OUT_UTIL ddio_out(tree.root(), 0);
        TIS_WOLMERKV_DDIO_OE_UTIL ddio_oe(tree.root(), 0);
        // The casts give both pointers the base type, since a braced list in a range-for needs
        // elements of one type.
        for (TIS_UTIL_WITH_DELAY_CHAIN_INFO* u : {static_cast<TIS_UTIL_WITH_DELAY_CHAIN_INFO*>(&ddio_out),
                                                  static_cast<TIS_UTIL_WITH_DELAY_CHAIN_INFO*>(&ddio_oe)})
        {
            if (c.setting_306 >= 0)
                u->set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(306), c.setting_306);
        }
        ddio_out.set_is_clk_port_driven_by_phy_clkbuf(c.phy_clkbuf);
        ddio_oe.set_is_clk_port_driven_by_phy_clkbuf(c.phy_clkbuf);

        ddio_out.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
        EXPECT_EQ(ib(tree.root(), 7, 158), c.clock_158);
        EXPECT_EQ(reg(tree.root(), 159, 24), c.min_period);
        ddio_oe.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
        const int added = c.clock_158 - 110;
        // The output-enable run adds the chain again to 158: 110 + 15 + 15 = 140 when the chain
        // counts. Register 160 gains it once, 130 to 145, which shows that the output util leaves
        // that arc alone.
        EXPECT_EQ(ib(tree.root(), 7, 158), c.clock_158 + added);
        EXPECT_EQ(ib(tree.root(), 7, 160), 130 + added);
    }

    // Half-rate data inputs take the arcs of condition 958; the output register needs them.
    calc_set_family(12);
    DTM_TEST_TREE_BUILDER tree(166);
    // Only arcs under condition 958 exist here, so the plain arcs read below must have been made
    // by the run.
    tree.arc(DTM_TEST_INPUT_BURIED, 551, 158, 44, 958, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE).arc(DTM_TEST_INPUT_BURIED, 550, 159, 55, 958, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
    TIS_WOLMERKV_DDIO_OUT_UTIL half_rate(tree.root(), 0);
    half_rate.set_is_datain_driven_by_half_rate_ddio_out(true);
    half_rate.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
    EXPECT_EQ(ib(tree.root(), 551, 158), 44);
    EXPECT_EQ(ib(tree.root(), 550, 159), 55);
    TIS_WOLMERKV_DDIO_OE_UTIL half_rate_oe(tree.root(), 0);
    half_rate_oe.set_is_datain_driven_by_half_rate_ddio_out(true);
    half_rate_oe.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);  // no condition-958 arc: the plain one stays absent
    EXPECT_EQ(ib(tree.root(), 22, 158), DTM_ILLEGAL_DELAY);
    // With no arcs at all, the same flag stops the output util, whereas the output-enable util
    // above accepted the missing arc.
    DTM_TEST_TREE_BUILDER bare(166);
    TIS_WOLMERKV_DDIO_OUT_UTIL missing(bare.root(), 0);
    missing.set_is_datain_driven_by_half_rate_ddio_out(true);
    EXPECT_FATAL_INTERNAL_ERROR(missing.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE), "Cannot find DATAINHI DDIO delay", "TIS");
}

namespace
{
// A RAM node with cycle arcs to every output type of simple dual port, and ECC values.
void ram_node(DTM_TEST_TREE_BUILDER& tree)
{
    tree.arc(DTM_TEST_INPUT_OUTPUT, 898, 419, 2000, 0, 0, 0)
        .arc(DTM_TEST_INPUT_OUTPUT, 898, 513, 2500, 0, 0, 0)
        .arc(DTM_TEST_INPUT_OUTPUT, 898, 876, 4000, 0, 0, 0)
        .value(809, {WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE}, 90)
        .value(774, {WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE}, 60)
        .reg(88, 7, 100, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE)
        .arc(DTM_TEST_INPUT_BURIED, 35, 88, 50, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
    // The value 1 is a stand-by minimum period that the run has to replace with the cycle time.
    for (int r : {88, 87, 86, 89, 90, 93, 92, 91, 94, 95, 157})
        tree.reg(r, 24, 1, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
    for (int r : {93, 91, 94})
        tree.arc(DTM_TEST_BURIED_BURIED, r, 95, 300, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE).arc(DTM_TEST_BURIED_OUTPUT, r, 42, 400, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
}
}  // namespace

// With ECC, the pipeline stage decides between 2000 and 2500; without it, the write mode selects
// 4000. ECC also raises the port B arcs by the difference of its two values, 90 - 60 = 30, so 400
// becomes 430.
TEST(TisWolmerkvCalcUtils, RamCycleTimeAndPortBCorrection)
{
    const struct
    {
        const char* name;
        bool ecc;
        bool pipeline;
        int tmin;
        int port_b;  // 93 -> 42 after the run
    } cases[] = {
        {"ECC with the pipeline stage", true, true, 2000, 430},
        {"ECC without it", true, false, 2500, 430},
        {"no ECC, delayed write", false, false, 4000, 400},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DTM_TEST_TREE_BUILDER tree(80);
        ram_node(tree);
        TIS_WOLMERKV_RAM_UTIL util(tree.root(), 0);
        util.set_ram_mode(TIS_WOLMERKV_RAM_UTIL::TIS_RAM_SIMPLE_DUAL_PORT);
        // Delayed write is set in every case, so the two ECC cases also show that ECC outranks the
        // write mode when the cycle arc is chosen.
        util.set_ram_write_mode(TIS_WOLMERKV_RAM_UTIL::TIS_RAM_DELAYED_WRITE);
        util.set_ram_ecc(c.ecc);
        util.set_ram_ecc_pipeline_stage_enabled(c.pipeline);
        util.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
        const DTM_NODE* n = tree.root();
        EXPECT_EQ(reg(n, 157, 24), c.tmin);
        EXPECT_EQ(reg(n, 88, 24), c.tmin);
        EXPECT_EQ(n->get_node_delay(static_cast<DTM_ENUM>(540)), c.tmin);
        // The cycle time is also stored as a rate by integer division: 2000 gives 500, 2500 gives
        // 400 and 4000 gives 250.
        EXPECT_EQ(n->get_node_delay(static_cast<DTM_ENUM>(770)), 1000000 / c.tmin);
        EXPECT_EQ(n->get_node_delay(static_cast<DTM_ENUM>(769)), c.tmin - 150);
        EXPECT_EQ(bo(n, 93, 42), c.port_b);
        // This arc starts at 300, which is 100 below the port B output arc, and gets the same
        // correction, so it ends at 330 with ECC and 300 without.
        EXPECT_EQ(n->get_p2p_node_delay(buried(94), buried(95), DTM_NONE, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE), c.port_b - 100);
    }

    // A cycle arc the model lacks stops.
    DTM_TEST_TREE_BUILDER tree(80);
    TIS_WOLMERKV_RAM_UTIL util(tree.root(), 0);
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE), "tmin != DTM_ILLEGAL_DELAY", "TIS");
}

// The util walks down from the mode node through the pre-adder, accumulator and cascade children,
// then copies the minimum period it finds to the root. Each level holds a different period, 900,
// 800 and 700, so the result shows how deep the walk went. Pre-adder modes 361 and 362 are both
// looked up as child 363.
TEST(TisWolmerkvCalcUtils, MacMinimumPeriodFromTheNarrowedModeNode)
{
    DTM_TEST_TREE_BUILDER tree(1);
    tree.at({72}).reg(28, 24, 900, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
    tree.at({72, 363}).reg(28, 24, 800, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
    tree.at({72, 363, 176}).reg(28, 24, 700, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
    const struct
    {
        const char* name;
        int preadder;
        int acc_chain;
        int cascade;
        int expected;
    } cases[] = {
        {"mode node", 0, 0, 0, 900},
        {"pre-adder 362", 362, 0, 0, 800},
        {"pre-adder and accumulator chain", 361, 176, 0, 700},
        {"cascade child absent keeps the node", 363, 0, 271, 800},
    };
    // The cases share one tree, and each run overwrites the root's period. Neighbouring cases
    // expect different values, so a result left over from the case before would fail.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TIS_WOLMERKV_MAC_UTIL util(tree.root(), 0);
        util.set_mac_mode_enum(static_cast<DTM_NODE_ENUM>(72));
        util.set_preadder_coeff_mode(static_cast<DTM_NODE_ENUM>(c.preadder));
        util.set_acc_chain_mode(static_cast<DTM_NODE_ENUM>(c.acc_chain));
        util.set_cascade_mode(static_cast<DTM_NODE_ENUM>(c.cascade));
        util.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
        EXPECT_EQ(reg(tree.root(), 28, 24), c.expected);
    }

    // Pre-adder 362 without child 363: the mode node itself.
    DTM_TEST_TREE_BUILDER flat(1);
    flat.at({73}).reg(28, 24, 650, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
    TIS_WOLMERKV_MAC_UTIL util(flat.root(), 0);
    util.set_mac_mode_enum(static_cast<DTM_NODE_ENUM>(73));
    util.set_preadder_coeff_mode(static_cast<DTM_NODE_ENUM>(362));
    util.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE);
    EXPECT_EQ(reg(flat.root(), 28, 24), 650);
    // The children are optional but the mode node is not: no node 74 exists, so there is nothing
    // to fall back on.
    util.set_mac_mode_enum(static_cast<DTM_NODE_ENUM>(74));
    EXPECT_FATAL_INTERNAL_ERROR(util.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_RISE), "mode_dependent_dtm_node != 0", "TIS");
}

// The expected values fit eleven tenths of the delay, cut toward zero, plus 75: 101 gives 111 + 75
// = 186, and -68 gives -74 + 75 = 1.
TEST(TisWolmerkvCalcUtils, MacFitterScaling)
{
    const struct
    {
        int delay;
        int expected;
    } cases[] = {{100, 185}, {101, 186}, {0, 75}, {-68, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(TIS_WOLMERKV_MAC_UTIL::scale_for_fitter(c.delay), c.expected) << c.delay;

    // The maximum tree's 17 clock arcs are rescaled; the MIN subtree is not.
    const int ports[] = {240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 253, 254, 255, 160, 230};
    DTM_TEST_TREE_BUILDER tree(1);
    for (int p : ports)
    {
        tree.at({}).arc(DTM_TEST_INPUT_BURIED, 7, p, 100, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_FALL);
        // Child 170 is the subtree that get_node(DTM_MT_MIN) returns below. It gets the same arcs
        // as the root, so only the choice of tree can make the results differ.
        tree.at({170}).arc(DTM_TEST_INPUT_BURIED, 7, p, 100, 0, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_FALL);
    }
    TIS_WOLMERKV_MAC_UTIL max_util(tree.root(), 0);
    max_util.set_for_fitter(true);
    TIS_WOLMERKV_MAC_UTIL min_util(tree.root()->get_node(DTM_MT_MIN), 0);
    min_util.set_for_fitter(true);
    // Both utils carry the fitter flag, so it is the node a util was built on that keeps the MIN
    // arcs at 100 while the root's become 185.
    min_util.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_FALL);
    max_util.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_FALL);
    for (int p : ports)
    {
        EXPECT_EQ(tree.root()->get_p2p_node_delay(calc_in(7), buried(p), DTM_NONE, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_FALL), 185) << p;
        EXPECT_EQ(tree.root()->get_node(DTM_MT_MIN)->get_p2p_node_delay(calc_in(7), buried(p), DTM_NONE, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_FALL), 100)
            << p;
    }
    // Without the fitter flag nothing is rescaled; a missing arc stops the fitter's run.
    TIS_WOLMERKV_MAC_UTIL plain(tree.root(), 0);
    // The root's arcs are already scaled. Another scaling would move them off 185, so the
    // unchanged value proves that this run did nothing to them.
    plain.calc_util(WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_FALL);
    EXPECT_EQ(tree.root()->get_p2p_node_delay(calc_in(7), buried(240), DTM_NONE, WOLMERKV_CALC_UTILS_RISE, WOLMERKV_CALC_UTILS_FALL), 185);
    // The arcs exist only for RISE to FALL, so asking for FALL to FALL finds none of them, and the
    // fitter's run stops at the missing delay.
    EXPECT_FATAL_INTERNAL_ERROR(max_util.calc_util(WOLMERKV_CALC_UTILS_FALL, WOLMERKV_CALC_UTILS_FALL), "new_p2p_delay != DTM_ILLEGAL_DELAY", "TIS");
    (void)WOLMERKV_CALC_UTILS_NONE;
}
