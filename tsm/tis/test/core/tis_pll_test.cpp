// PLL information and PLL util: block types, modes, closest settings, data spreads, counter
// settings, compensation with a PLL-information double, and the M-counter split.
#include <gtest/gtest.h>

#include "acf_test.h"
#include "cfg.h"
#include "cdb_atom_test.h"
#include "cut_attributes.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "msg_test.h"
#include "tis_manager_impl.h"
#include "tis_pll_info_provider.h"
#include "tis_pll_util.h"

// Checks how PLL delays are looked up, estimated and combined into a compensation figure. The
// first tests build small timing-model trees and a delay store by hand, then ask the PLL
// information object for single delays, with estimates read from the tree and placed delays from
// the store. The later tests put a double with fixed delays behind the PLL util through a
// registered provider, so each expected compensation is a sum that can be worked out by hand. The
// provider has to be registered before a util is built, because the util obtains its information
// object while it is being constructed. The last test covers the split of an LVDS delay into a
// coarse and a fine part.
void tis_split_lvds_m_counter_delay(int lvds_delay_setting, int* coarse, int* fine);

namespace
{
// The plain cast lets the tests write block types as numbers and also pass 8, a value the lookup
// has to reject.
TIS_PLL_BLOCK_TYPE_ENUM pll_bt(int v)
{
    return static_cast<TIS_PLL_BLOCK_TYPE_ENUM>(v);
}

TEST(TisPllInfo, BlockTypeMapAndAdjustmentIndex)
{
    // The position in the array is the block type. Types 2 and 3 share node 28, so a tree built at
    // 28 answers for both of them.
    const int nodes[] = {0, 27, 28, 28, 94, 20, 276, 277};
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(TIS_PLL_INFO::get_dtm_node_enum_from_tis_pll_block_type_enum(pll_bt(t)), nodes[t]);
    // 8 is the first value past the table and must stop with a fatal error instead of returning
    // some node.
    EXPECT_FATAL_INTERNAL_ERROR(TIS_PLL_INFO::get_dtm_node_enum_from_tis_pll_block_type_enum(pll_bt(8)),
                                "Unknown block type", "TIS");

    DTM_TEST_TREE_BUILDER b;
    b.at({24, 28});
    // Stores 10, 20 and 30 at indexes 0, 1 and 2, so each result below shows which index the mode
    // was mapped to.
    for (int i = 0; i < 3; ++i)
        b.value(1060, {DTM_NODE::DTM_INDEX_ENUM_BASE + i}, 10 * (i + 1));
    TIS_MANAGER_IMPL manager(0);
    TIS_PLL_INFO info(b.root(), &manager);
    // Modes 0, 1 and 5 read index 0 (10), modes 2 and 3 read index 2 (30), and mode 4 reads index
    // 1 (20). The mode number is therefore not the index.
    const int expected[] = {10, 10, 30, 30, 20, 10};
    for (int mode = 0; mode <= 5; ++mode)
        EXPECT_EQ(info.get_input_compensation_adjustment(pll_bt(3), static_cast<TIS_PLL_MODE_ENUM>(mode)), expected[mode]);
    // Block type 2 finds node 28, but no feedback value was stored there, and a missing constant
    // reads as 0.
    EXPECT_EQ(info.get_zdb_feedback_delay(pll_bt(2)), 0);
    EXPECT_FATAL_INTERNAL_ERROR(TIS_PLL_INFO(nullptr, &manager), "Must supply a timing node to TIS_PLL_INFO", "TIS");
    // The base class refuses this call. CompensationPerMode relies on the same error to show that
    // the util reaches it.
    EXPECT_FATAL_INTERNAL_ERROR(info.scale_clock_ocv(1, true), "TIS_PLL_INFO::scale_clock_ocv not implemented", "TIS");
}

// Settings of kind 910 below block type 1 (node 27) with the delays given from index `first`.
DTM_NODE* settings_tree(DTM_TEST_TREE_BUILDER& b, std::vector<int> delays, int first, int last)
{
    b.at({24, 27});
    // DTM_ILLEGAL_DELAY stands for a bound that the model lacks, so no value is written for it.
    if (first != DTM_ILLEGAL_DELAY)
        b.value(236, {910}, first);
    if (last != DTM_ILLEGAL_DELAY)
        b.value(237, {910}, last);
    // Delay i goes to index first + i: {120, 80} from first = 3 become settings 3 and 4. This sum
    // needs a real `first`, so callers must not pass DTM_ILLEGAL_DELAY together with delays.
    for (std::size_t i = 0; i < delays.size(); ++i)
        b.value(910, {DTM_NODE::DTM_INDEX_ENUM_BASE + first + static_cast<int>(i)}, delays[i]);
    // The root comes from the caller's builder, which the test keeps alive for as long as the
    // information object reads the tree.
    return b.root();
}

TEST(TisPllInfo, ClosestSetting)
{
    // Every row searches for a delay of 100. On a tie the lower index wins: 120 and 80 are both 20
    // away, and the first is chosen. A missing bound, or a first bound above the last, gives -1.
    // With a last bound of 2147483647 the search still ends and skips the absent settings,
    // returning index 1.
    const struct
    {
        std::vector<int> delays;
        int first, last;
        // When set, the delay must be strictly below the target: {0, 50, 100} then gives index 1
        // with delay 50, although index 2 matches 100 exactly. With only 150 on offer nothing
        // qualifies and the result is -1.
        bool not_above;
        // `diff` is the target minus the delay found, so its sign matters: delay 120 gives 100 -
        // 120 = -20, and delay 50 gives 50. Without a match it is DTM_ILLEGAL_DELAY.
        int index, diff;
    } cases[] = {
        {{0, 50, 100}, 0, 2, false, 2, 0},
        {{0, 50, 100}, 0, 2, true, 1, 50},
        {{120, 80}, 0, 1, false, 0, -20},
        {{120, 80}, 3, 4, false, 3, -20},
        {{0, 50}, DTM_ILLEGAL_DELAY, 1, false, -1, DTM_ILLEGAL_DELAY},
        {{0, 50}, 0, DTM_ILLEGAL_DELAY, false, -1, DTM_ILLEGAL_DELAY},
        {{0, 50}, 1, 0, false, -1, DTM_ILLEGAL_DELAY},
        {{0, 50}, 0, 2147483647, false, 1, 50},
        {{150}, 0, 0, true, -1, DTM_ILLEGAL_DELAY},
        // The last setting the model can name is 144; a bound past it reads no further.
        {{90, 100, 100}, 143, 145, false, 144, 0},
    };
    TIS_MANAGER_IMPL manager(0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        DTM_TEST_TREE_BUILDER b;
        // For the row without a first bound, 0 is passed so that the index sum stays valid. That
        // tree then does have a first bound, so this object is not queried for that row.
        TIS_PLL_INFO info(settings_tree(b, c.delays, c.first == DTM_ILLEGAL_DELAY ? 0 : c.first, c.last), &manager);
        if (c.first == DTM_ILLEGAL_DELAY)
        {
            // A separate tree holds the last bound and one setting but no first bound, which
            // settings_tree cannot produce when it is given 0.
            DTM_TEST_TREE_BUILDER b2;
            b2.at({24, 27}).value(237, {910}, c.last).value(910, {DTM_NODE::DTM_INDEX_ENUM_BASE}, 0);
            TIS_PLL_INFO info2(b2.root(), &manager);
            int diff = 0;
            EXPECT_EQ(info2.find_closest_setting(pll_bt(1), static_cast<DTM_ENUM>(910), c.not_above, 100, &diff), -1);
            EXPECT_EQ(diff, DTM_ILLEGAL_DELAY);
            continue;
        }
        // Starting from 0 shows that a failed search overwrites `diff` with DTM_ILLEGAL_DELAY and
        // does not leave it as it was.
        int diff = 0;
        EXPECT_EQ(info.find_closest_setting(pll_bt(1), static_cast<DTM_ENUM>(910), c.not_above, 100, &diff), c.index);
        EXPECT_EQ(diff, c.diff);
    }
}

// Replaces the delay chain lookup with a constant, so that the spread test needs no chain settings
// on its atoms.
class INFO_WITH_CHAIN : public TIS_PLL_INFO
{
public:
    using TIS_PLL_INFO::TIS_PLL_INFO;
    // The 5 is added once to the path that counts, which makes the expected total 30 + 100 + 5.
    int get_pad_to_inreg_delay_chain_delay(CDB_ATOM_NODE*) override { return 5; }
};

// A register fed by a pad's buffer, and one fed by a plain atom after it: the second adds nothing.
TEST(TisPllInfo, DataSpreadCountsOnlyBufferFedRegisters)
{
    TIS_MANAGER_IMPL manager(0);
    DTM_NODE root;
    CDB_TEST_NETLIST_BUILDER n(static_cast<DEV_FAMILY_ENUM>(14));
    CDB_ATOM_NODE* ibuf = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    CDB_TEST_NETLIST_BUILDER::add_kind(ibuf, CDB_ATOM_KIND_IO_IBUF);
    CDB_ATOM_NODE* other = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    CDB_ATOM_NODE* reg_a = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    CDB_ATOM_NODE* reg_b = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    CDB_TEST_NETLIST_BUILDER::connect(ibuf, static_cast<DB_OUTPUT_PORT_TYPE>(114), reg_a, static_cast<DB_INPUT_PORT_TYPE>(20));
    CDB_TEST_NETLIST_BUILDER::connect(other, static_cast<DB_OUTPUT_PORT_TYPE>(1), reg_b, static_cast<DB_INPUT_PORT_TYPE>(20));
    // Gives each atom a delay of its own, so the total shows which atoms took part. The 1 on reg_b
    // would pull the minimum down if that register were counted.
    for (auto [atom, delay] : {std::pair{ibuf, 30}, std::pair{reg_a, 100}, std::pair{reg_b, 1}})
    {
        auto* node = new DTM_NODE();
        // The buffer's arc starts at port 10, where a pad would drive it, and the registers' arcs
        // start at port 20, where their data arrives.
        node->add_p2p_node_delay(delay, static_cast<DB_INPUT_PORT_TYPE>(atom == ibuf ? 10 : 20),
                                 static_cast<DB_OUTPUT_PORT_TYPE>(114));
        node->add_p2p_node_delay(delay, static_cast<DB_INPUT_PORT_TYPE>(20), static_cast<DB_BURIED_PORT_TYPE>(28));
        // Nodes are stored under the atom's id, which is how the information object finds the
        // delays of a given atom.
        manager.add_dtm_node(node, static_cast<unsigned>(atom->get_id()), nullptr);
    }
    INFO_WITH_CHAIN info(&root, &manager);
    int max = 0, min = 0;
    // The model root is empty, so the result can come only from the stored nodes and the
    // overridden chain delay.
    ASSERT_TRUE(info.get_max_and_min_data_delay_from_iterm_vec(
        {reg_a->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(20)),
         reg_b->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(20))},
        &max, &min, false));
    // Buffer 30, register 100 and chain 5 make 135. Maximum and minimum are equal because only
    // reg_a contributes.
    EXPECT_EQ(max, 135);
    EXPECT_EQ(min, 135);
    TIS_PLL_INFO base(&root, &manager);
    // With no terms the call returns false and still writes both results. They hold 135 from the
    // call above, so the checks below prove the overwrite.
    EXPECT_FALSE(base.get_max_and_min_data_delay_from_iterm_vec({}, &max, &min, false));
    EXPECT_EQ(max, DTM_ILLEGAL_DELAY);
    EXPECT_EQ(min, DTM_ILLEGAL_DELAY);
}

// The model values that the estimates read: I/O-standard values keyed by the model's standard.
int model_standard(int device_standard)
{
    return DTM_NODE::get_io_standard_dtm_enum_from_dev_enum(static_cast<DEV_IO_STANDARD_ENUM>(device_standard));
}

// Input buffers fed by a pad with standard 9, by a pad without standard, and by a plain atom;
// each estimate reads the standard of the pad (5 without one) on its side of the I/O model.
TEST(TisPllInfo, CellDelaysEstimatedAndPlaced)
{
    DTM_TEST_TREE_BUILDER b;
    // This side supplies the input estimates for block type 1: 111 for standard 9, and 55 for
    // standard 5, which is also used when no standard can be found.
    b.at({8, 48, 100}).value(234, {model_standard(9)}, 111).value(234, {model_standard(5)}, 55);
    // This side supplies the first part of the data estimates for block type 1: 90 or 50, to which
    // the arc of 3 stored under node 29 is added, giving 93 or 53.
    b.at({8, 47, 100}).value(234, {model_standard(9)}, 90).value(234, {model_standard(5)}, 50);
    // Block type 2 reads its data estimate from here: 66 plus the same 3 gives 69.
    b.at({8, 46, 100}).value(234, {model_standard(5)}, 66);
    // The output estimate takes this 40 and the arc of 7 on the next line, 47 in all. It uses
    // standard 4 for every atom, whatever standard the pad has.
    b.at({8, 47, 101}).value(263, {model_standard(4)}, 40);
    b.at({8, 47}).arc(DTM_TEST_INPUT_BURIED, 20, 121, 7);
    b.at({8, 29}).arc(DTM_TEST_INPUT_BURIED, 20, 28, 3);

    CDB_TEST_NETLIST_BUILDER n(static_cast<DEV_FAMILY_ENUM>(14));
    // Builds an input buffer whose data input, port 10, is driven by the given atom. The estimate
    // follows this connection back to find the pad and its standard.
    auto buffer_fed_by = [&n](CDB_ATOM_NODE* driver) {
        CDB_ATOM_NODE* ibuf = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
        CDB_TEST_NETLIST_BUILDER::add_kind(ibuf, CDB_ATOM_KIND_IO_IBUF);
        CDB_TEST_NETLIST_BUILDER::connect(driver, static_cast<DB_OUTPUT_PORT_TYPE>(1), ibuf,
                                          static_cast<DB_INPUT_PORT_TYPE>(10));
        return ibuf;
    };
    CDB_ATOM_NODE* pad = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    CDB_TEST_NETLIST_BUILDER::add_kind(pad, CDB_ATOM_KIND_IO_PAD);
    // Enum setting 15 carries the pad's I/O standard. bare_pad below leaves it unset and so falls
    // back to standard 5.
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(pad, 15, 9);
    CDB_ATOM_NODE* bare_pad = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    CDB_TEST_NETLIST_BUILDER::add_kind(bare_pad, CDB_ATOM_KIND_IO_PAD);
    CDB_ATOM_NODE* plain = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    CDB_ATOM_NODE* from_pad = buffer_fed_by(pad);
    CDB_ATOM_NODE* from_bare_pad = buffer_fed_by(bare_pad);
    // This buffer has a driver that is not a pad. It is kept out of the table because estimating
    // its data delay ends in a fatal error.
    CDB_ATOM_NODE* from_plain = buffer_fed_by(plain);

    TIS_MANAGER_IMPL manager(0);
    auto* placed = new DTM_NODE();
    // Port 10 to 114 is read as the placed input delay (17), and port 20 to 7 as the placed output
    // delay (21).
    placed->add_p2p_node_delay(17, static_cast<DB_INPUT_PORT_TYPE>(10), static_cast<DB_OUTPUT_PORT_TYPE>(114));
    placed->add_p2p_node_delay(21, static_cast<DB_INPUT_PORT_TYPE>(20), static_cast<DB_OUTPUT_PORT_TYPE>(7));
    // Only from_pad gets a stored node, so the other atoms have no placed delays and give
    // DTM_ILLEGAL_DELAY.
    manager.add_dtm_node(placed, static_cast<unsigned>(from_pad->get_id()), nullptr);
    TIS_PLL_INFO info(b.root(), &manager);

    const struct
    {
        const char* name;
        CDB_ATOM_NODE* atom;
        // An estimate always has a value here, because an atom that leads to no pad, or no atom at
        // all, reads the values of standard 5. Placed delays have no such fallback.
        int input_estimate, data_estimate, input_placed, output_placed;
    } cases[] = {
        {"buffer of a pad with a standard", from_pad, 111, 93, 17, 21},
        {"buffer of a pad without standard", from_bare_pad, 55, 53, DTM_ILLEGAL_DELAY, DTM_ILLEGAL_DELAY},
        {"no buffer", plain, 55, 53, DTM_ILLEGAL_DELAY, DTM_ILLEGAL_DELAY},
        {"no atom", nullptr, 55, 53, DTM_ILLEGAL_DELAY, DTM_ILLEGAL_DELAY},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(info.get_atom_input_delay(c.atom, pll_bt(1), true), c.input_estimate);
        EXPECT_EQ(info.get_estimated_data_delay(c.atom, pll_bt(1), false), c.data_estimate);
        EXPECT_EQ(info.get_atom_input_delay(c.atom, pll_bt(1), false), c.input_placed);
        EXPECT_EQ(info.get_atom_output_delay(c.atom, false), c.output_placed);
        // The estimate does not depend on the atom: 40 + 7 = 47 in every row, including the one
        // with a null atom.
        EXPECT_EQ(info.get_atom_output_delay(c.atom, true), 47);
    }
    // Block type 2 estimates on the other side.
    EXPECT_EQ(info.get_estimated_data_delay(nullptr, pll_bt(2), false), 69);
    EXPECT_FATAL_INTERNAL_ERROR(info.get_estimated_data_delay(from_plain, pll_bt(1), false),
                                "IBUF should be driven by IOPAD", "TIS");

    // An estimate with one of its two parts missing has no value.
    DTM_TEST_TREE_BUILDER partial;
    // The 40 lacks its arc of 7 and the 66 lacks its arc of 3. Both must come back as
    // DTM_ILLEGAL_DELAY and not as a partial sum.
    partial.at({8, 47, 101}).value(263, {model_standard(4)}, 40);
    partial.at({8, 46, 100}).value(234, {model_standard(5)}, 66);
    TIS_PLL_INFO partial_info(partial.root(), &manager);
    EXPECT_EQ(partial_info.get_atom_output_delay(nullptr, true), DTM_ILLEGAL_DELAY);
    EXPECT_EQ(partial_info.get_estimated_data_delay(nullptr, pll_bt(2), false), DTM_ILLEGAL_DELAY);
    EXPECT_FATAL_INTERNAL_ERROR(TIS_PLL_INFO(b.root(), nullptr), "Must supply a TIS_MANAGER_IMPL to TIS_PLL_INFO",
                                "TIS");
}

// Routing into and out of a PLL: estimates from the model's keyed delays (0 when absent),
// placed delays from the store's input-term records (the clock input by its primary clock).
TEST(TisPllInfo, RoutingDelaysEstimatedAndPlaced)
{
    DTM_TEST_TREE_BUILDER b;
    // The three values differ so that each result names its source: 12 for the clock input of
    // block type 1, 8 for the feedback input and 9 for the output.
    b.at({}).value(215, {259, 397}, 12).value(50, {57}, 8).value(431, {233}, 9);
    DTM_TEST_TREE_BUILDER empty;

    CDB_TEST_NETLIST_BUILDER n(static_cast<DEV_FAMILY_ENUM>(14));
    CDB_ATOM_NODE* pll = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    // The primary clock is 2, so a placed lookup on port 7 must read the term with index 2 and not
    // the first one.
    CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_PRIMARY_CLOCK, 2);
    CDB_TEST_NETLIST_BUILDER::add_iterm(pll, static_cast<DB_INPUT_PORT_TYPE>(7), 0);
    CDB_ATOM_ITERM* clock = CDB_TEST_NETLIST_BUILDER::add_iterm(pll, static_cast<DB_INPUT_PORT_TYPE>(7), 2);
    CDB_ATOM_ITERM* feedback = CDB_TEST_NETLIST_BUILDER::add_iterm(pll, static_cast<DB_INPUT_PORT_TYPE>(57), 0);
    CDB_ATOM_NODE* bare = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));

    TIS_MANAGER_IMPL manager(0);
    const unsigned id = static_cast<unsigned>(pll->get_id());
    // The delay of 1 on clock input 0 is a decoy: it would be the result if the primary clock were
    // ignored.
    manager.set_iterm_delay_by_gid(id, static_cast<DB_INPUT_PORT_TYPE>(7), 0, 0, TIS_BASE_DELAY, 1, 1, 1, 1);
    // The expected result is 300, the larger pair of the record and not the 200s. The feedback
    // record below works the same way with 80 and 60.
    manager.set_iterm_delay_by_gid(id, static_cast<DB_INPUT_PORT_TYPE>(7), 0, 2, TIS_BASE_DELAY, 300, 300, 200, 200);
    manager.set_iterm_delay_by_gid(id, static_cast<DB_INPUT_PORT_TYPE>(57), 0, 0, TIS_BASE_DELAY, 80, 80, 60, 60);
    TIS_PLL_INFO info(b.root(), &manager);
    TIS_PLL_INFO no_values(empty.root(), &manager);

    const struct
    {
        const char* name;
        CDB_ATOM_NODE* atom;
        int port, block_type;
        bool estimated;
        // The last column is the result with an empty model. Estimates drop to 0, while placed
        // delays stay the same because both information objects share one manager.
        int expected, without_model_values;
    } cases[] = {
        {"clock estimate of block type 1", pll, 7, 1, true, 12, 0},
        {"clock estimate of another block type", pll, 7, 3, true, 0, 0},
        {"feedback estimate", pll, 57, 1, true, 8, 0},
        {"estimate of another port", pll, 20, 1, true, 0, 0},
        {"placed clock at the primary clock", pll, 7, 1, false, 300, 300},
        {"placed feedback", pll, 57, 2, false, 80, 80},
        {"placed term that does not exist", bare, 57, 1, false, DTM_ILLEGAL_DELAY, DTM_ILLEGAL_DELAY},
        {"placed without atom", nullptr, 57, 1, false, DTM_ILLEGAL_DELAY, DTM_ILLEGAL_DELAY},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto port = static_cast<DB_INPUT_PORT_TYPE>(c.port);
        EXPECT_EQ(info.get_input_routing_delay(c.atom, port, c.estimated, pll_bt(c.block_type)), c.expected);
        EXPECT_EQ(no_values.get_input_routing_delay(c.atom, port, c.estimated, pll_bt(c.block_type)),
                  c.without_model_values);
    }
    // Unlike block type 3, which yields 0 in the table, block type 2 has no clock estimate at all
    // and ends in a fatal error.
    EXPECT_FATAL_INTERNAL_ERROR(info.get_input_routing_delay(pll, static_cast<DB_INPUT_PORT_TYPE>(7), true, pll_bt(2)),
                                "Unknown family for TIS_PLL_INFO", "TIS");

    EXPECT_EQ(info.get_output_routing_delay(nullptr, true), 9);
    EXPECT_EQ(no_values.get_output_routing_delay(nullptr, true), 0);
    // The placed output delay is read from the record of the term passed in, so the feedback term
    // gives 80 and the clock term 300.
    EXPECT_EQ(info.get_output_routing_delay(feedback, false), 80);
    EXPECT_EQ(info.get_output_routing_delay(clock, false), 300);
    EXPECT_EQ(info.get_output_routing_delay(nullptr, false), DTM_ILLEGAL_DELAY);
}

// With "TAPI_IE_WHEN_NO_CLKBUF" on, a placed output routing delay without term is a broken call.
TEST(TisPllInfo, OutputRoutingWithoutTermUnderTheSwitch)
{
    cfg_set_on("TAPI_IE_WHEN_NO_CLKBUF");
    DTM_NODE root;
    TIS_MANAGER_IMPL manager(0);
    TIS_PLL_INFO info(&root, &manager);
    // The switch does not affect estimates: they need no term, and the empty model gives 0.
    EXPECT_EQ(info.get_output_routing_delay(nullptr, true), 0);
    EXPECT_FATAL_INTERNAL_ERROR(info.get_output_routing_delay(nullptr, false),
                                "DAT get_output_routing_delay()'s iterm cannot be NULL", "TIS");
}

// The PLL constants of a block: 0 when the block or the value is absent.
TEST(TisPllInfo, BlockConstants)
{
    DTM_TEST_TREE_BUILDER b;
    // All three constants sit under node 27, so only block type 1 finds them. Block type 2 leads
    // to node 28, which this tree lacks, and block type 0 has no values either.
    b.at({24, 27}).value(677, {}, 5).value(628, {}, 6).value(999, {}, 7);
    TIS_MANAGER_IMPL manager(0);
    TIS_PLL_INFO info(b.root(), &manager);
    const struct
    {
        int block_type, clkin_mux, zdb, zdb_bidir;
    } cases[] = {{1, 5, 6, 7}, {2, 0, 0, 0}, {0, 0, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.block_type);
        EXPECT_EQ(info.get_clkin_mux_to_pfd_delay(pll_bt(c.block_type)), c.clkin_mux);
        EXPECT_EQ(info.get_zdb_feedback_delay(pll_bt(c.block_type)), c.zdb);
        EXPECT_EQ(info.get_zdb_using_bidir_feedback_delay(pll_bt(c.block_type)), c.zdb_bidir);
    }
}

// --- PLL util ---------------------------------------------------------------------------------

class DOUBLE_INFO : public TIS_PLL_INFO
{
public:
    using TIS_PLL_INFO::TIS_PLL_INFO;
    // The fixed delays of this double differ from each other, so a part that is left out or
    // counted twice shows up in the total.
    int get_atom_input_delay(CDB_ATOM_NODE*, TIS_PLL_BLOCK_TYPE_ENUM, bool) override { return 100; }
    int get_input_routing_delay(CDB_ATOM_NODE*, DB_INPUT_PORT_TYPE, bool, TIS_PLL_BLOCK_TYPE_ENUM) override
    {
        return m_routing;
    }
    int get_clkin_mux_to_pfd_delay(TIS_PLL_BLOCK_TYPE_ENUM) override { return 30; }
    // The adjustment of 1 tells a compensation that was computed and adjusted from one that was
    // abandoned, which stays exactly 0.
    int get_input_compensation_adjustment(TIS_PLL_BLOCK_TYPE_ENUM, TIS_PLL_MODE_ENUM) override { return 1; }
    int get_estimated_data_delay(CDB_ATOM_NODE*, TIS_PLL_BLOCK_TYPE_ENUM, bool) override { return 70; }
    // Tests change this field after the util has been built, for example to DTM_ILLEGAL_DELAY to
    // act as a missing routing delay.
    int m_routing = 20;
};

// Hands the util a DOUBLE_INFO and remembers it, so a test can reach the object that the util is
// working with.
class PLL_PROVIDER : public TIS_PLL_INFO_PROVIDER
{
public:
    TIS_PLL_INFO* create_pll_info(DEV_FAMILY_ENUM, const DTM_NODE* node, TIS_MANAGER_IMPL* manager) override
    {
        last = new DOUBLE_INFO(node, manager);
        return last;
    }
    // Stays null until a util asks for an information object, so read it only after constructing
    // one.
    DOUBLE_INFO* last = nullptr;
};

// Sets up a current device of family 14, the family of the netlists in these tests, and registers
// the provider of the double before the test body builds its util.
class TisPllUtil : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DEV_TEST_DEVICE_BUILDER d;
        d.create_basic_info(static_cast<DEV_FAMILY_ENUM>(14), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
        dmgr_test_set_current_device(d.build());
        tis_register_pll_info_provider(&m_provider);
    }
    void TearDown() override
    {
        // The registry holds a plain pointer to a member of this fixture, so it has to be cleared
        // before the fixture is destroyed.
        tis_register_pll_info_provider(nullptr);
        dmgr_test_reset();
    }
    PLL_PROVIDER m_provider;
    TIS_MANAGER_IMPL m_manager{0};
    DTM_NODE m_root;
};

TEST_F(TisPllUtil, BlockTypesModesAndCorners)
{
    TIS_PLL_UTIL util(&m_root, &m_manager);
    CDB_TEST_NETLIST_BUILDER n(static_cast<DEV_FAMILY_ENUM>(14));
    // Types 0 and 2 both give block 1. Type 1 gives block 3 only when it is used as an HSSI PLL
    // and the LVDS check is not skipped; otherwise it gives block 2.
    const struct
    {
        int type;
        bool hssi, skip;
        int block;
    } types[] = {{0, false, false, 1}, {2, false, false, 1}, {1, true, false, 3}, {1, true, true, 2},
                 {1, false, false, 2}, {16, false, false, 7}, {15, false, false, 6}};
    for (const auto& t : types)
    {
        CDB_ATOM_NODE* pll = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
        CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_TYPE, t.type);
        CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_USED_AS_HSSI_PLL, t.hssi);
        CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_SKIP_LVDS_COMPENSATION_CHECK, t.skip);
        EXPECT_EQ(util.get_pll_block_type(pll), t.block) << t.type;
    }
    CDB_ATOM_NODE* odd = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    CDB_TEST_NETLIST_BUILDER::set_attribute(odd, CUT_ATTR_PLL_TYPE, 3);
    EXPECT_FATAL_INTERNAL_ERROR(util.get_pll_block_type(odd), "Unknown PLL type from CDB_ATOM", "TIS");

    // When several bits are set there is an order of precedence: 20 wins over 18 (mode 3), and 18
    // wins over 45 (mode 2). With no bit set the mode is 1.
    const struct
    {
        std::vector<int> bits;
        int mode;
    } modes[] = {{{}, 1}, {{20, 18}, 3}, {{21}, 4}, {{18, 45}, 2}, {{45}, 5}};
    for (const auto& m : modes)
    {
        CDB_ATOM_NODE* pll = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
        for (int bit : m.bits)
            CDB_TEST_NETLIST_BUILDER::set_bit(pll, bit);
        EXPECT_EQ(util.get_pll_operation_mode(pll), m.mode);
    }
    EXPECT_TRUE(TIS_PLL_UTIL::is_closer_to_corner(1, 1, 10, 10));
    EXPECT_FALSE(TIS_PLL_UTIL::is_closer_to_corner(1, 5, 10, 10));
    EXPECT_FALSE(TIS_PLL_UTIL::is_closer_to_corner(2, 1, 10, 10));

    DB_OUTPUT_PORT_TYPE port{};
    short index = 0;
    // Clock type 15 is the third output of port 37, as indexes start at 0. An unknown type, such
    // as 11 below, is a fatal error.
    util.get_pll_clock_port_and_index(static_cast<CDB_PLL_CLOCK_TYPE_ENUM>(15), &port, &index);
    EXPECT_EQ(port, 37);
    EXPECT_EQ(index, 2);
    EXPECT_FATAL_INTERNAL_ERROR(util.get_pll_clock_port_and_index(static_cast<CDB_PLL_CLOCK_TYPE_ENUM>(11), &port, &index),
                                "Unknown clock type", "TIS");
    EXPECT_EQ(TIS_PLL_UTIL::convert_cga_int_data_enum_to_tis_pll_eng_delay_chain_enum(static_cast<CGA_INT_DATA_ENUM>(173)), 23);
    EXPECT_EQ(TIS_PLL_UTIL::convert_cga_int_data_enum_to_tis_pll_eng_delay_chain_enum(static_cast<CGA_INT_DATA_ENUM>(178)), 8);
    // Here an unknown value is reported as -1 and not by a fatal error, so callers have to test
    // for it.
    EXPECT_EQ(TIS_PLL_UTIL::convert_cga_int_data_enum_to_tis_pll_eng_delay_chain_enum(static_cast<CGA_INT_DATA_ENUM>(174)), -1);
}

TEST_F(TisPllUtil, CounterSettings)
{
    TIS_PLL_UTIL util(&m_root, &m_manager);
    CDB_TEST_NETLIST_BUILDER n(static_cast<DEV_FAMILY_ENUM>(14));
    CDB_ATOM_NODE* pll = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    // Ties output port 350 to counter 10 and port 112 to counter 13, both at index 0. The lookup
    // goes from port and index to the counter, and from there to its setting.
    CDB_TEST_NETLIST_BUILDER::set_attribute(pll, cut_pll_clk_counter_key(350, 0), 10);
    CDB_TEST_NETLIST_BUILDER::set_attribute(pll, cut_pll_clk_counter_key(112, 0), 13);
    CDB_TEST_NETLIST_BUILDER::set_int_setting(pll, 174, 9);
    CDB_TEST_NETLIST_BUILDER::set_int_setting(pll, 167, 4);
    // The 9 can only come from setting 174, found through counter 10. Port 112 below gives 0, so
    // the 4 in setting 167 is not what that lookup returns.
    EXPECT_EQ(util.get_eng_delay_chain_bit_setting_from_port_and_index(pll, static_cast<DB_OUTPUT_PORT_TYPE>(350), 0), 9);
    EXPECT_EQ(util.get_eng_delay_chain_bit_setting_from_port_and_index(pll, static_cast<DB_OUTPUT_PORT_TYPE>(112), 0), 0);
}

// Normal and source-synchronous compensation through the double; a PLL fed by a PLL.
TEST_F(TisPllUtil, CompensationPerMode)
{
    TIS_PLL_UTIL util(&m_root, &m_manager);
    // Shows that the util's constructor has already asked the provider for its information object.
    // The test needs that pointer further down.
    ASSERT_NE(m_provider.last, nullptr);
    CDB_TEST_NETLIST_BUILDER n(static_cast<DEV_FAMILY_ENUM>(14));
    CDB_ATOM_NODE* ibuf = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    CDB_TEST_NETLIST_BUILDER::add_kind(ibuf, CDB_ATOM_KIND_IO_IBUF);
    CDB_ATOM_NODE* pll = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_TYPE, 0);
    CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_COMPENSATE_CLOCK, 12);
    // The buffer drives clock input 7, so the input cell, the routing and the clock mux all take
    // part in the sums below.
    CDB_TEST_NETLIST_BUILDER::connect(ibuf, static_cast<DB_OUTPUT_PORT_TYPE>(114), pll, static_cast<DB_INPUT_PORT_TYPE>(7));
    // 100 + 20 - 30 + 0, plus the adjustment 1.
    EXPECT_EQ(util.get_input_compensation_delay(false, pll, pll_bt(0), static_cast<TIS_PLL_MODE_ENUM>(1)), 91);
    // 100 + 20 - 30 - 70 + 0 + 1.
    EXPECT_EQ(util.get_input_compensation_delay(false, pll, pll_bt(0), static_cast<TIS_PLL_MODE_ENUM>(5)), 21);
    // The same PLL treated as block type 3 gets no compensation in mode 5, and the adjustment is
    // not added either.
    EXPECT_EQ(util.get_input_compensation_delay(false, pll, pll_bt(3), static_cast<TIS_PLL_MODE_ENUM>(5)), 0);
    // One missing part cancels the whole compensation: the result is 0, not a sum of the remaining
    // parts and not the bare adjustment 1.
    m_provider.last->m_routing = DTM_ILLEGAL_DELAY;
    EXPECT_EQ(util.get_input_compensation_delay(false, pll, pll_bt(0), static_cast<TIS_PLL_MODE_ENUM>(1)), 0);

    CDB_ATOM_NODE* feeder = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    CDB_ATOM_NODE* fed = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    CDB_TEST_NETLIST_BUILDER::set_attribute(fed, CUT_ATTR_PLL_TYPE, 0);
    CDB_TEST_NETLIST_BUILDER::set_attribute(fed, CUT_ATTR_PLL_COMPENSATE_CLOCK, 12);
    // The clock now comes from another atom's output port 22 and not from an input buffer, which
    // drops the cell, routing and mux delays from the sum. Only the data delay of 70 and the
    // adjustment remain. The routing delay is still DTM_ILLEGAL_DELAY from above, so it cannot
    // have been used.
    CDB_TEST_NETLIST_BUILDER::connect(feeder, static_cast<DB_OUTPUT_PORT_TYPE>(22), fed, static_cast<DB_INPUT_PORT_TYPE>(7));
    EXPECT_EQ(util.get_input_compensation_delay(false, fed, pll_bt(0), static_cast<TIS_PLL_MODE_ENUM>(5)), -70 + 1);
    // This PLL has nothing connected to its feedback input, so there is no pad to carry a board
    // delay.
    EXPECT_EQ(util.get_user_board_delay(fed), 0);
    int first = 0, second = 0;
    // The double does not override scale_clock_ocv, so the error of the base class shows that
    // scaling goes through the information object.
    EXPECT_FATAL_INTERNAL_ERROR(util.scale_p2p_delay(pll, pll_bt(0), static_cast<TIS_PLL_MODE_ENUM>(1), 5, first, second, true),
                                "TIS_PLL_INFO::scale_clock_ocv not implemented", "TIS");
}

// Every delay of the ZDB and external-feedback paths, by port where it matters; slot 2 can be
// made missing.
class FEEDBACK_INFO : public DOUBLE_INFO
{
public:
    using DOUBLE_INFO::DOUBLE_INFO;
    int get_input_routing_delay(CDB_ATOM_NODE*, DB_INPUT_PORT_TYPE port, bool, TIS_PLL_BLOCK_TYPE_ENUM) override
    {
        // Port 57 is the feedback input. Its 8 differs from the 20 of the clock input, so the two
        // routings cannot be mixed up unnoticed.
        return port == 57 ? 8 : 20;
    }
    int get_atom_output_delay(CDB_ATOM_NODE* atom, bool) override
    {
        // A null atom counts as missing, so a test fails if the util did not find the output
        // buffer it should pass.
        return atom == nullptr || m_output_missing ? DTM_ILLEGAL_DELAY : 40;
    }
    int get_output_routing_delay(const CDB_ATOM_ITERM*, bool) override { return 15; }
    int get_zdb_feedback_delay(TIS_PLL_BLOCK_TYPE_ENUM) override { return 25; }
    int get_zdb_using_bidir_feedback_delay(TIS_PLL_BLOCK_TYPE_ENUM) override { return 5; }
    // Makes the output cell delay missing for every atom, which must bring the ZDB compensation
    // down to 0.
    bool m_output_missing = false;
};

// Does the same for FEEDBACK_INFO: `last` is the object given to the most recently built util.
class FEEDBACK_PROVIDER : public TIS_PLL_INFO_PROVIDER
{
public:
    TIS_PLL_INFO* create_pll_info(DEV_FAMILY_ENUM, const DTM_NODE* node, TIS_MANAGER_IMPL* manager) override
    {
        last = new FEEDBACK_INFO(node, manager);
        return last;
    }
    FEEDBACK_INFO* last = nullptr;
};

// Reuses the device and manager of TisPllUtil, but swaps in the feedback double and adds a netlist
// and a clean set of assignments.
class TisPllFeedback : public TisPllUtil
{
protected:
    void SetUp() override
    {
        TisPllUtil::SetUp();
        // Must follow the base SetUp, which registers its own provider; in the other order the
        // util would receive a plain DOUBLE_INFO.
        tis_register_pll_info_provider(&m_feedback);
        acf_test_reset();
    }
    void TearDown() override
    {
        acf_test_reset();
        // The base TearDown clears the registered provider, which here is m_feedback, before this
        // fixture's members are destroyed.
        TisPllUtil::TearDown();
    }

    // The name matters only where an assignment refers to the atom; board delays are looked up by
    // the name of the pad.
    CDB_ATOM_NODE* add(CDB_ATOM_KIND kind, const std::string& name = "")
    {
        CDB_ATOM_NODE* atom = m_netlist.add_atom(static_cast<CDB_ATOM_TYPE>(500), name);
        CDB_TEST_NETLIST_BUILDER::add_kind(atom, kind);
        return atom;
    }
    // A PLL in mode `bit` (18 ZDB, 20 external feedback) clocked from an input buffer, whose counter
    // output 0 reaches an output pad through a clock buffer; its feedback input is driven by the
    // input buffer of the pad "fb_pad" (with an output buffer of its own) when `bidir`.
    CDB_ATOM_NODE* add_pll(int bit, bool bidir)
    {
        CDB_ATOM_NODE* pll = m_netlist.add_atom(static_cast<CDB_ATOM_TYPE>(500));
        CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_TYPE, 0);
        // Compensated clock 0 selects the counter output on port 22, index 0, which is the one
        // connected to the clock buffer below.
        CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_COMPENSATE_CLOCK, 0);
        CDB_TEST_NETLIST_BUILDER::set_bit(pll, bit);
        CDB_TEST_NETLIST_BUILDER::connect(add(CDB_ATOM_KIND_IO_IBUF), static_cast<DB_OUTPUT_PORT_TYPE>(114), pll,
                                          static_cast<DB_INPUT_PORT_TYPE>(7));
        CDB_ATOM_NODE* clkbuf = add(CDB_ATOM_KIND_CLKBUF);
        CDB_TEST_NETLIST_BUILDER::connect(pll, static_cast<DB_OUTPUT_PORT_TYPE>(22), clkbuf,
                                          static_cast<DB_INPUT_PORT_TYPE>(71));
        CDB_ATOM_NODE* obuf = add(CDB_ATOM_KIND_IO_OBUF);
        CDB_TEST_NETLIST_BUILDER::connect(clkbuf, static_cast<DB_OUTPUT_PORT_TYPE>(22), obuf,
                                          static_cast<DB_INPUT_PORT_TYPE>(20));
        CDB_TEST_NETLIST_BUILDER::connect(obuf, static_cast<DB_OUTPUT_PORT_TYPE>(7), add(CDB_ATOM_KIND_IO_PAD),
                                          static_cast<DB_INPUT_PORT_TYPE>(1));
        CDB_ATOM_NODE* fb_pad = add(CDB_ATOM_KIND_IO_PAD, "fb_pad");
        // Without `bidir` the feedback input is still driven, but by a logic cell, so the search
        // for an input buffer fails there.
        CDB_ATOM_NODE* fb_in = add(bidir ? CDB_ATOM_KIND_IO_IBUF : CDB_ATOM_KIND_LCELL_COMB);
        CDB_TEST_NETLIST_BUILDER::connect(fb_pad, static_cast<DB_OUTPUT_PORT_TYPE>(1), fb_in,
                                          static_cast<DB_INPUT_PORT_TYPE>(10));
        // This buffer drives the feedback pad and provides the output cell delay of 40 that
        // belongs to the bidirectional feedback path.
        CDB_ATOM_NODE* fb_out = add(CDB_ATOM_KIND_IO_OBUF);
        CDB_TEST_NETLIST_BUILDER::connect(fb_out, static_cast<DB_OUTPUT_PORT_TYPE>(7), fb_pad,
                                          static_cast<DB_INPUT_PORT_TYPE>(2));
        CDB_TEST_NETLIST_BUILDER::connect(fb_in, static_cast<DB_OUTPUT_PORT_TYPE>(114), pll,
                                          static_cast<DB_INPUT_PORT_TYPE>(57));
        return pll;
    }

    FEEDBACK_PROVIDER m_feedback;
    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(14)};
};

// ZDB: input 100 + 20, output cell 40 and routing 15, less the feedback (25 plain; 100 + 40 + 5
// through the bidirectional pin).  External feedback: input 120 less the feedback input 100 + 8.
// The adjustment 1 is added to a compensation that is not 0.
TEST_F(TisPllFeedback, ZdbAndExternalFeedbackCompensation)
{
    TIS_PLL_UTIL util(&m_root, &m_manager);
    // Worked through: plain ZDB is 100 + 20 + 40 + 15 - 25 + 1 = 151, the bidirectional one 175 -
    // 145 + 1 = 31, and external feedback 120 - 108 + 1 = 13. With the output cell missing the
    // result is 0, without the adjustment.
    const struct
    {
        int bit;
        bool bidir, output_missing;
        int compensation;
    } rows[] = {
        {18, false, false, 151}, {18, true, false, 31}, {18, false, true, 0}, {20, true, false, 13},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.bit) + (row.bidir ? " bidir" : "") + (row.output_missing ? " missing" : ""));
        // All rows share one double, so the flag is written for each row, also when it is false.
        // Otherwise the third row would spoil the fourth and the checks after the loop.
        m_feedback.last->m_output_missing = row.output_missing;
        CDB_ATOM_NODE* pll = add_pll(row.bit, row.bidir);
        // The mode passed is 0 in all rows, yet the results differ with the bit, so the util takes
        // the mode from the PLL atom itself.
        EXPECT_EQ(util.get_input_compensation_delay(false, pll, pll_bt(0), static_cast<TIS_PLL_MODE_ENUM>(0)),
                  row.compensation);
    }
    // External feedback has to return through an input buffer, and here a logic cell drives port
    // 57.
    EXPECT_FATAL_INTERNAL_ERROR(util.get_input_compensation_delay(false, add_pll(20, false), pll_bt(0),
                                                                  static_cast<TIS_PLL_MODE_ENUM>(0)),
                                "Input of External Feedback PLL is not an IBUF", "TIS");

    // A reference clock through a clock buffer must come from an I/O pin.
    CDB_ATOM_NODE* pll = add_pll(18, false);
    CDB_ATOM_NODE* clkbuf = add(CDB_ATOM_KIND_CLKBUF);
    // A logic cell drives the clock buffer, so tracing back the reference clock of `other` ends at
    // something that is not an I/O.
    CDB_TEST_NETLIST_BUILDER::connect(add(CDB_ATOM_KIND_LCELL_COMB), static_cast<DB_OUTPUT_PORT_TYPE>(1), clkbuf,
                                      static_cast<DB_INPUT_PORT_TYPE>(71));
    CDB_ATOM_NODE* other = m_netlist.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    CDB_TEST_NETLIST_BUILDER::set_attribute(other, CUT_ATTR_PLL_TYPE, 0);
    CDB_TEST_NETLIST_BUILDER::set_attribute(other, CUT_ATTR_PLL_COMPENSATE_CLOCK, 0);
    CDB_TEST_NETLIST_BUILDER::set_bit(other, 18);
    CDB_TEST_NETLIST_BUILDER::connect(clkbuf, static_cast<DB_OUTPUT_PORT_TYPE>(22), other,
                                      static_cast<DB_INPUT_PORT_TYPE>(7));
    // This is the counterpart: a ZDB PLL clocked straight from an input buffer still gets a
    // compensation, so the error below is due to the clock source alone.
    EXPECT_NE(util.get_input_compensation_delay(false, pll, pll_bt(0), static_cast<TIS_PLL_MODE_ENUM>(0)), 0);
    EXPECT_FATAL_INTERNAL_ERROR(util.get_input_compensation_delay(false, other, pll_bt(0), static_cast<TIS_PLL_MODE_ENUM>(0)),
                                "ZDB/External Feedback PLL is not driven by an IO", "TIS");
}

// The board delays are the user's texts on the feedback pad: 239 first, then 240; a text that
// reads as no delay counts as none.
TEST_F(TisPllFeedback, UserBoardDelay)
{
    TIS_PLL_UTIL util(&m_root, &m_manager);
    // Results are in picoseconds: "1.5 ns" becomes 1500 and wins over the 200 of the second text.
    // A text such as "soon" does not block the second one, which is then used.
    const struct
    {
        const char* a239;
        const char* a240;
        int delay;
    } rows[] = {
        {"1.5 ns", "200 ps", 1500}, {nullptr, "200 ps", 200}, {"soon", "200 ps", 200},
        {"soon", nullptr, 0},       {"", "later", 0},        {nullptr, nullptr, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.a239 ? row.a239 : "-") + " / " + (row.a240 ? row.a240 : "-"));
        // Clears the texts of the previous row, which would otherwise still apply, since every PLL
        // built here has a pad with the same name.
        acf_test_reset();
        acf_test_set_project_open(true);
        // Null means that the assignment does not exist at all, as opposed to one whose text
        // cannot be read as a delay.
        if (row.a239 != nullptr)
            acf_test_add_assignment(239, "fb_pad", row.a239);
        if (row.a240 != nullptr)
            acf_test_add_assignment(240, "fb_pad", row.a240);
        EXPECT_EQ(util.get_user_board_delay(add_pll(20, true)), row.delay);
    }
    // A feedback input without a pad has no board delay.
    acf_test_add_assignment(239, "fb_pad", "1 ns");
    // An assignment for the pad does exist, so the 0 comes from the logic cell on the feedback
    // input, which gives no way to reach the pad.
    EXPECT_EQ(util.get_user_board_delay(add_pll(20, false)), 0);
}

TEST(TisPllDelayChains, LvdsMCounterSplit)
{
    int coarse = 0, fine = 0;
    // The two parts add up to the setting: 600 + 150 = 750.
    tis_split_lvds_m_counter_delay(750, &coarse, &fine);
    EXPECT_EQ(coarse, 600);
    EXPECT_EQ(fine, 150);
    // 730 is within the range but not a multiple of 50, so only the step check can fail.
    EXPECT_FATAL_INTERNAL_ERROR(tis_split_lvds_m_counter_delay(730, &coarse, &fine),
                                "lvds_delay_setting % 50 == 0", "TIS");
    // 1200 is a multiple of 50, so it passes the step check and fails only on the upper limit of
    // 1150.
    EXPECT_FATAL_INTERNAL_ERROR(tis_split_lvds_m_counter_delay(1200, &coarse, &fine),
                                "lvds_delay_setting <= 1150", "TIS");
}
}  // namespace
