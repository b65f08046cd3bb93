// PLL information and PLL util: block types, modes, closest settings, data spreads, counter
// settings, compensation with a PLL-information double, and the M-counter split.
#include <gtest/gtest.h>

#include "cdb_atom_test.h"
#include "cut_attributes.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "msg_test.h"
#include "tis_manager_impl.h"
#include "tis_pll_info_provider.h"
#include "tis_pll_util.h"

// Declared by hand, so the signature must stay in step with the definition. It stands outside the
// unnamed namespace below, because inside it the name would refer to a different function local to
// this file.
void tis_split_lvds_m_counter_delay(int lvds_delay_setting, int* coarse, int* fine);

namespace
{
// Lets the tables use plain numbers, and lets a test pass a value such as 8 that is not a valid
// block type.
TIS_PLL_BLOCK_TYPE_ENUM bt(int v)
{
    return static_cast<TIS_PLL_BLOCK_TYPE_ENUM>(v);
}

TEST(TisPllInfo, BlockTypeMapAndAdjustmentIndex)
{
    // Indexed by block type. Types 2 and 3 share node 28, so a tree built below that node serves
    // both.
    const int nodes[] = {0, 27, 28, 28, 94, 20, 276, 277};
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(TIS_PLL_INFO::get_dtm_node_enum_from_tis_pll_block_type_enum(bt(t)), nodes[t]);
    EXPECT_FATAL_INTERNAL_ERROR(TIS_PLL_INFO::get_dtm_node_enum_from_tis_pll_block_type_enum(bt(8)),
                                "Unknown block type", "TIS");

    DTM_TEST_TREE_BUILDER b;
    b.at({24, 28});
    // Stores 10, 20 and 30 at the indices 0, 1 and 2 above the index base, so each result tells
    // which index was read.
    for (int i = 0; i < 3; ++i)
        b.value(1060, {DTM_NODE::DTM_INDEX_ENUM_BASE + i}, 10 * (i + 1));
    TIS_MANAGER_IMPL manager(0);
    TIS_PLL_INFO info(b.root(), &manager);
    // Indexed by mode: modes 0, 1 and 5 read index 0, mode 4 reads index 1, and modes 2 and 3 read
    // index 2.
    const int expected[] = {10, 10, 30, 30, 20, 10};
    for (int mode = 0; mode <= 5; ++mode)
        EXPECT_EQ(info.get_input_compensation_adjustment(bt(3), static_cast<TIS_PLL_MODE_ENUM>(mode)), expected[mode]);
    // The tree holds no feedback delay, and the result is then 0 and not DTM_ILLEGAL_DELAY.
    EXPECT_EQ(info.get_zdb_feedback_delay(bt(2)), 0);
    EXPECT_FATAL_INTERNAL_ERROR(TIS_PLL_INFO(nullptr, &manager), "Must supply a timing node to TIS_PLL_INFO", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(info.scale_clock_ocv(1, true), "TIS_PLL_INFO::scale_clock_ocv not implemented", "TIS");
}

// Settings of kind 910 below block type 1 (node 27) with the delays given from index `first`.
DTM_NODE* settings_tree(DTM_TEST_TREE_BUILDER& b, std::vector<int> delays, int first, int last)
{
    // The entry 236 holds the first valid index and 237 the last. Passing DTM_ILLEGAL_DELAY for
    // either leaves that entry out of the tree.
    b.at({24, 27});
    if (first != DTM_ILLEGAL_DELAY)
        b.value(236, {910}, first);
    if (last != DTM_ILLEGAL_DELAY)
        b.value(237, {910}, last);
    // Delays are numbered from first and do not look at last, so a row can state a last index
    // beyond the delays that exist. A real number is needed for first here, even when the test is
    // about a missing one.
    for (std::size_t i = 0; i < delays.size(); ++i)
        b.value(910, {DTM_NODE::DTM_INDEX_ENUM_BASE + first + static_cast<int>(i)}, delays[i]);
    return b.root();
}

// The target is 100 and diff is the target minus the chosen delay, so a delay of 120 gives -20.
// With not_above set, a delay equal to the target is passed over too: from 0, 50 and 100 the
// setting 50 is taken, with diff 50. In 120 and 80 both are 20 away and the earlier one wins. The
// index returned counts from the tree's own numbering, 3 in the fourth row. No usable setting
// gives -1 and DTM_ILLEGAL_DELAY.
TEST(TisPllInfo, ClosestSetting)
{
    const struct
    {
        std::vector<int> delays;
        int first, last;
        bool not_above;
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
    };
    TIS_MANAGER_IMPL manager(0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        DTM_TEST_TREE_BUILDER b;
        TIS_PLL_INFO info(settings_tree(b, c.delays, c.first == DTM_ILLEGAL_DELAY ? 0 : c.first, c.last), &manager);
        // The tree built above was given 0 as its first index, so it cannot show the missing case.
        // A second tree is built with a last index and one delay but without the first index.
        if (c.first == DTM_ILLEGAL_DELAY)
        {
            DTM_TEST_TREE_BUILDER b2;
            b2.at({24, 27}).value(237, {910}, c.last).value(910, {DTM_NODE::DTM_INDEX_ENUM_BASE}, 0);
            TIS_PLL_INFO info2(b2.root(), &manager);
            int diff = 0;
            EXPECT_EQ(info2.find_closest_setting(bt(1), static_cast<DTM_ENUM>(910), c.not_above, 100, &diff), -1);
            EXPECT_EQ(diff, DTM_ILLEGAL_DELAY);
            continue;
        }
        int diff = 0;
        EXPECT_EQ(info.find_closest_setting(bt(1), static_cast<DTM_ENUM>(910), c.not_above, 100, &diff), c.index);
        EXPECT_EQ(diff, c.diff);
    }
}

// Replaces the delay chain between pad and input register by a fixed 5, so that the sum below can
// be worked out by hand.
class INFO_WITH_CHAIN : public TIS_PLL_INFO
{
public:
    using TIS_PLL_INFO::TIS_PLL_INFO;
    int get_pad_to_inreg_delay_chain_delay(CDB_ATOM_NODE*) override { return 5; }
};

// A register fed by a pad's buffer, and one fed by a plain atom after it: the second adds nothing.
TEST(TisPllInfo, DataSpreadCountsOnlyBufferFedRegisters)
{
    TIS_MANAGER_IMPL manager(0);
    DTM_NODE root;
    CDB_TEST_NETLIST_BUILDER n(static_cast<DEV_FAMILY_ENUM>(14));
    CDB_ATOM_NODE* ibuf = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    // The buffer kind is what sets this atom apart from the plain one that feeds the second
    // register.
    CDB_TEST_NETLIST_BUILDER::add_kind(ibuf, CDB_ATOM_KIND_IO_IBUF);
    CDB_ATOM_NODE* other = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    CDB_ATOM_NODE* reg_a = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    CDB_ATOM_NODE* reg_b = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    CDB_TEST_NETLIST_BUILDER::connect(ibuf, static_cast<DB_OUTPUT_PORT_TYPE>(114), reg_a, static_cast<DB_INPUT_PORT_TYPE>(20));
    CDB_TEST_NETLIST_BUILDER::connect(other, static_cast<DB_OUTPUT_PORT_TYPE>(1), reg_b, static_cast<DB_INPUT_PORT_TYPE>(20));
    // Every atom gets its own node with two arcs of the same delay: to output 114, from input 10
    // for the buffer and 20 for the registers, and from input 20 to buried port 28. The nodes are
    // filed under the atom id, which is how the manager finds them.
    for (auto [atom, delay] : {std::pair{ibuf, 30}, std::pair{reg_a, 100}, std::pair{reg_b, 1}})
    {
        auto* node = new DTM_NODE();
        node->add_p2p_node_delay(delay, static_cast<DB_INPUT_PORT_TYPE>(atom == ibuf ? 10 : 20),
                                 static_cast<DB_OUTPUT_PORT_TYPE>(114));
        node->add_p2p_node_delay(delay, static_cast<DB_INPUT_PORT_TYPE>(20), static_cast<DB_BURIED_PORT_TYPE>(28));
        manager.add_dtm_node(node, static_cast<unsigned>(atom->get_id()), nullptr);
    }
    INFO_WITH_CHAIN info(&root, &manager);
    int max = 0, min = 0;
    // Only the first register counts: 30 through the buffer, 100 in the register and 5 for the
    // chain make 135. The second has a delay of 1, which would pull the minimum down if it were
    // included.
    ASSERT_TRUE(info.get_max_and_min_data_delay_from_iterm_vec(
        {reg_a->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(20)),
         reg_b->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(20))},
        &max, &min, false));
    EXPECT_EQ(max, 135);
    EXPECT_EQ(min, 135);
    TIS_PLL_INFO base(&root, &manager);
    // An empty list returns false and overwrites both results, which still held 135, with
    // DTM_ILLEGAL_DELAY.
    EXPECT_FALSE(base.get_max_and_min_data_delay_from_iterm_vec({}, &max, &min, false));
    EXPECT_EQ(max, DTM_ILLEGAL_DELAY);
    EXPECT_EQ(min, DTM_ILLEGAL_DELAY);
}

// --- PLL util ---------------------------------------------------------------------------------

class DOUBLE_INFO : public TIS_PLL_INFO
{
public:
    using TIS_PLL_INFO::TIS_PLL_INFO;
    // The fixed delays differ from one another, so a term that is missing or has the wrong sign
    // changes the sum in a recognisable way.
    int get_atom_input_delay(CDB_ATOM_NODE*, TIS_PLL_BLOCK_TYPE_ENUM, bool) override { return 100; }
    int get_input_routing_delay(CDB_ATOM_NODE*, DB_INPUT_PORT_TYPE, bool, TIS_PLL_BLOCK_TYPE_ENUM) override
    {
        return m_routing;
    }
    int get_clkin_mux_to_pfd_delay(TIS_PLL_BLOCK_TYPE_ENUM) override { return 30; }
    int get_input_compensation_adjustment(TIS_PLL_BLOCK_TYPE_ENUM, TIS_PLL_MODE_ENUM) override { return 1; }
    int get_estimated_data_delay(CDB_ATOM_NODE*, TIS_PLL_BLOCK_TYPE_ENUM, bool) override { return 70; }
    // Can be changed during a test, to make the routing delay illegal after the object has been
    // handed out.
    int m_routing = 20;
};

// Supplies the double when TIS_PLL_UTIL asks for its PLL information, and remembers it so that a
// test can adjust it afterwards.
class PROVIDER : public TIS_PLL_INFO_PROVIDER
{
public:
    TIS_PLL_INFO* create_pll_info(DEV_FAMILY_ENUM, const DTM_NODE* node, TIS_MANAGER_IMPL* manager) override
    {
        last = new DOUBLE_INFO(node, manager);
        return last;
    }
    // Points at the latest object handed out. The provider does not delete it, so it may be used
    // only while that object is alive.
    DOUBLE_INFO* last = nullptr;
};

// The provider has to be registered before a test constructs its TIS_PLL_UTIL, which is why SetUp
// does it and the tests create the util themselves.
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
        // Withdrawn before the fixture and its m_provider are destroyed, so no pointer to a dead
        // provider stays registered.
        tis_register_pll_info_provider(nullptr);
        dmgr_test_reset();
    }
    PROVIDER m_provider;
    TIS_MANAGER_IMPL m_manager{0};
    DTM_NODE m_root;
};

TEST_F(TisPllUtil, BlockTypesModesAndCorners)
{
    TIS_PLL_UTIL util(&m_root, &m_manager);
    CDB_TEST_NETLIST_BUILDER n(static_cast<DEV_FAMILY_ENUM>(14));
    // Types 0 and 2 both give block 1. Type 1 gives block 3 only when it is used as an HSSI PLL
    // and the compensation check is not skipped; otherwise it gives block 2.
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

    // The bits are not independent of each other. Bit 45 alone gives mode 5, but together with bit
    // 18 it gives 2, and bit 18 together with 20 gives 3. Without any of them the mode is 1.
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
    // Against the same pair of 10s only the point 1, 1 qualifies; raising the first coordinate to
    // 2 is already enough to fail.
    EXPECT_TRUE(TIS_PLL_UTIL::is_closer_to_corner(1, 1, 10, 10));
    EXPECT_FALSE(TIS_PLL_UTIL::is_closer_to_corner(1, 5, 10, 10));
    EXPECT_FALSE(TIS_PLL_UTIL::is_closer_to_corner(2, 1, 10, 10));

    DB_OUTPUT_PORT_TYPE port{};
    short index = 0;
    // Clock type 15 gives both a port and an index within it. Type 11 has no such pair and is
    // fatal.
    util.get_pll_clock_port_and_index(static_cast<CDB_PLL_CLOCK_TYPE_ENUM>(15), &port, &index);
    EXPECT_EQ(port, 37);
    EXPECT_EQ(index, 2);
    EXPECT_FATAL_INTERNAL_ERROR(util.get_pll_clock_port_and_index(static_cast<CDB_PLL_CLOCK_TYPE_ENUM>(11), &port, &index),
                                "Unknown clock type", "TIS");
    EXPECT_EQ(TIS_PLL_UTIL::convert_cga_int_data_enum_to_tis_pll_eng_delay_chain_enum(static_cast<CGA_INT_DATA_ENUM>(173)), 23);
    EXPECT_EQ(TIS_PLL_UTIL::convert_cga_int_data_enum_to_tis_pll_eng_delay_chain_enum(static_cast<CGA_INT_DATA_ENUM>(178)), 8);
    // Unlike the lookups above, an unknown value here gives -1 and no fatal error, so callers must
    // test for it.
    EXPECT_EQ(TIS_PLL_UTIL::convert_cga_int_data_enum_to_tis_pll_eng_delay_chain_enum(static_cast<CGA_INT_DATA_ENUM>(174)), -1);
}

// Port 350 leads to counter 10, whose delay chain setting is read from 174 and gives 9. Port 112
// leads to counter 13, which gives 0: neither the 9 nor the 4 stored under 167 is picked up.
TEST_F(TisPllUtil, CounterSettings)
{
    TIS_PLL_UTIL util(&m_root, &m_manager);
    CDB_TEST_NETLIST_BUILDER n(static_cast<DEV_FAMILY_ENUM>(14));
    CDB_ATOM_NODE* pll = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    CDB_TEST_NETLIST_BUILDER::set_attribute(pll, cut_pll_clk_counter_key(350, 0), 10);
    CDB_TEST_NETLIST_BUILDER::set_attribute(pll, cut_pll_clk_counter_key(112, 0), 13);
    CDB_TEST_NETLIST_BUILDER::set_int_setting(pll, 174, 9);
    CDB_TEST_NETLIST_BUILDER::set_int_setting(pll, 167, 4);
    EXPECT_EQ(util.get_eng_delay_chain_bit_setting_from_port_and_index(pll, static_cast<DB_OUTPUT_PORT_TYPE>(350), 0), 9);
    EXPECT_EQ(util.get_eng_delay_chain_bit_setting_from_port_and_index(pll, static_cast<DB_OUTPUT_PORT_TYPE>(112), 0), 0);
}

// Normal and source-synchronous compensation through the double; a PLL fed by a PLL.
TEST_F(TisPllUtil, CompensationPerMode)
{
    TIS_PLL_UTIL util(&m_root, &m_manager);
    // The util asks the provider for its information in the constructor, so the double must exist
    // by now; the test writes through this pointer later.
    ASSERT_NE(m_provider.last, nullptr);
    CDB_TEST_NETLIST_BUILDER n(static_cast<DEV_FAMILY_ENUM>(14));
    CDB_ATOM_NODE* ibuf = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    CDB_TEST_NETLIST_BUILDER::add_kind(ibuf, CDB_ATOM_KIND_IO_IBUF);
    CDB_ATOM_NODE* pll = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_TYPE, 0);
    CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_COMPENSATE_CLOCK, 12);
    CDB_TEST_NETLIST_BUILDER::connect(ibuf, static_cast<DB_OUTPUT_PORT_TYPE>(114), pll, static_cast<DB_INPUT_PORT_TYPE>(7));
    // 100 + 20 - 30 + 0, plus the adjustment 1.
    EXPECT_EQ(util.get_input_compensation_delay(false, pll, bt(0), static_cast<TIS_PLL_MODE_ENUM>(1)), 91);
    // 100 + 20 - 30 - 70 + 0 + 1.
    EXPECT_EQ(util.get_input_compensation_delay(false, pll, bt(0), static_cast<TIS_PLL_MODE_ENUM>(5)), 21);
    // For block type 3 the same mode and the same PLL give no compensation at all.
    EXPECT_EQ(util.get_input_compensation_delay(false, pll, bt(3), static_cast<TIS_PLL_MODE_ENUM>(5)), 0);
    // An illegal routing delay makes the whole result 0; it must not enter the sum as if it were a
    // number.
    m_provider.last->m_routing = DTM_ILLEGAL_DELAY;
    EXPECT_EQ(util.get_input_compensation_delay(false, pll, bt(0), static_cast<TIS_PLL_MODE_ENUM>(1)), 0);

    // The source is now an atom without the buffer kind, driving from port 22. The input, routing
    // and multiplexer terms drop out, which leaves only the data delay, subtracted, and the
    // adjustment: -70 + 1 = -69.
    CDB_ATOM_NODE* feeder = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    CDB_ATOM_NODE* fed = n.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    CDB_TEST_NETLIST_BUILDER::set_attribute(fed, CUT_ATTR_PLL_TYPE, 0);
    CDB_TEST_NETLIST_BUILDER::set_attribute(fed, CUT_ATTR_PLL_COMPENSATE_CLOCK, 12);
    CDB_TEST_NETLIST_BUILDER::connect(feeder, static_cast<DB_OUTPUT_PORT_TYPE>(22), fed, static_cast<DB_INPUT_PORT_TYPE>(7));
    EXPECT_EQ(util.get_input_compensation_delay(false, fed, bt(0), static_cast<TIS_PLL_MODE_ENUM>(5)), -70 + 1);
    EXPECT_EQ(util.get_user_board_delay(fed), 0);
    int first = 0, second = 0;
    // The double does not override the clock scaling, so the call ends in the base class, which
    // refuses it.
    EXPECT_FATAL_INTERNAL_ERROR(util.scale_p2p_delay(pll, bt(0), static_cast<TIS_PLL_MODE_ENUM>(1), 5, first, second, true),
                                "TIS_PLL_INFO::scale_clock_ocv not implemented", "TIS");
}

// The two parts add up to the setting: 600 + 150 = 750. A setting must be a multiple of 50, which
// 730 is not, and at most 1150; 1200 passes the first rule and fails the second.
TEST(TisPllDelayChains, LvdsMCounterSplit)
{
    int coarse = 0, fine = 0;
    tis_split_lvds_m_counter_delay(750, &coarse, &fine);
    EXPECT_EQ(coarse, 600);
    EXPECT_EQ(fine, 150);
    EXPECT_FATAL_INTERNAL_ERROR(tis_split_lvds_m_counter_delay(730, &coarse, &fine),
                                "lvds_delay_setting % 50 == 0", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(tis_split_lvds_m_counter_delay(1200, &coarse, &fine),
                                "lvds_delay_setting <= 1150", "TIS");
}
}  // namespace
