// Group-B transceivers: the fixed-model kinds share a node, the transmit PMA's delay link and
// the receive PCS's alternative arcs on revision-A parts, and the utils' dumps.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "cdb_atom_test.h"
#include "dev_part_manager.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "msg_test.h"
#include "tis_ggx_hssi_util.h"
#include "tis_gorse_atom_calculator.h"
#include "tis_gorse_device.h"
#include "tis_manager_impl.h"

namespace
{
DTM_NODE_ENUM hssi_ne(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}

// The transceiver nodes with MIN subtrees; the transmit PMA's link arcs and value, the receive
// PCS's arcs (plain 1, alternative 862 for the rise pair only).
DTM_NODE* hssi_model(bool with_link_value = true)
{
    DTM_TEST_TREE_BUILDER tree;
    // The four combinations of 61 and 60, plus the pair {0, 0} that the transmit PMA test also
    // reads, each get their own copy of the arcs and the link value.
    const int pairs[][2] = {{61, 61}, {61, 60}, {60, 61}, {60, 60}, {0, 0}};
    // Both nodes and their MIN subtrees, 170, get the same contents, so a calculation that skipped
    // the MIN side would leave 100 there where 107 is expected.
    for (std::initializer_list<int> path : {std::initializer_list<int>{258}, {258, 170}, {254}, {254, 170}})
    {
        tree.at(path);
        for (const auto& t : pairs)
        {
            for (int input : {788, 481})
                tree.arc(DTM_TEST_INPUT_BURIED, input, 129, 100, 0, t[0], t[1])
                    .arc(DTM_TEST_INPUT_OUTPUT, input, 22, 100, 0, t[0], t[1]);
            if (with_link_value)
                tree.value(598, {t[0], t[1]}, 7);
            for (int input : {28, 491, 457})
                tree.arc(DTM_TEST_INPUT_OUTPUT, input, 22, 1, 0, t[0], t[1]);
        }
        // The first number after port 22 is the delay and the next one, 862, marks the arc as the
        // alternative. The two delays differ, 862 for input 491 and 28 for input 28, so a test can
        // tell that each arc got its own; input 457 has no alternative.
        tree.arc(DTM_TEST_INPUT_OUTPUT, 491, 22, 862, 862, 61, 61).arc(DTM_TEST_INPUT_OUTPUT, 28, 22, 28, 862, 61, 61);
    }
    for (int kind : {255, 153, 256, 257, 20})
        tree.at({kind});
    return tree.take();
}

class GgxHssi : public ::testing::Test
{
protected:
    void SetUp() override { msg_test_start_capture(); }
    void TearDown() override
    {
        // The part trait, the die, the current device and the message capture are shared beyond
        // the fixture, so they are reset here; otherwise later tests would run against this one's
        // device.
        dev_test_clear_trait_overrides();
        dygr_test_reset();
        dmgr_test_reset();
        msg_test_stop_capture();
    }
    // Call this before building a calculator: it replaces the store, so utils and nodes gathered
    // before are gone and the counts start again from zero. m_netlist stays as it is, with family
    // 54 whatever family is passed.
    void set_device(int family, bool engineering_sample)
    {
        const int part = DEV_PART_MANAGER::get_part_enum_by_string("TK4ZGX150HM31R7BD");
        // Overriding the trait on one fixed part lets a test vary the engineering sample flag
        // independently of the family.
        dev_test_override_part_trait(part, static_cast<DEV_PART_TRAIT_ENUM>(14), engineering_sample);
        DEV_TEST_DEVICE_BUILDER b;
        b.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), DEV_DEVICE_HULM6, part);
        b.create_die_info();
        dmgr_test_set_current_device(b.build());
        DYGR_TEST_DIE_BUILDER die;
        die.set_grid(4, 4);
        std::string error;
        dygr_test_install_die(die.build(&error));
        m_store = std::make_unique<TIS_MANAGER_IMPL>(0);
        m_store->set_timing_model(static_cast<dat_timing_models>(0));
        m_store->set_device(new TIS_GORSE_DEVICE(4));
        DTM_TEST_TREE_BUILDER empty;
        dmgr_test_set_dtm_root_node(static_cast<dat_timing_models>(0), empty.take());
    }
    TIS_GORSE_DEVICE* device() { return dynamic_cast<TIS_GORSE_DEVICE*>(m_store->get_device()); }
    DTM_NODE* node_of(const CDB_ATOM_NODE* atom) { return m_store->get_dtm_node(static_cast<unsigned>(atom->get_id())); }
    // The transitions default to the rise pair. The lookup asks with DTM_NONE, so an alternative
    // delay such as 862 shows up here only after it has replaced the plain arc.
    int arc(const DTM_NODE* node, int from, int to, int in = 61, int out = 61)
    {
        return node->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(from), static_cast<DB_OUTPUT_PORT_TYPE>(to),
                                        DTM_NONE, hssi_ne(in), hssi_ne(out));
    }

    std::unique_ptr<TIS_MANAGER_IMPL> m_store;
    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(54)};
};
}  // namespace

TEST_F(GgxHssi, TransmitPmaDelayLink)
{
    set_device(54, false);
    std::unique_ptr<DTM_NODE> root(hssi_model());
    TIS_GORSE_ATOM_CALCULATOR calc(root.get(), m_store.get(), nullptr, true);
    CDB_ATOM_NODE* linked = m_netlist.add_atom(CDB_ATOM_GGX_HSSI_TX_PMA_ENUM);
    CDB_TEST_NETLIST_BUILDER::set_bool_setting(linked, 309, true);
    CDB_ATOM_NODE* unlinked = m_netlist.add_atom(CDB_ATOM_GGX_HSSI_TX_PMA_ENUM);
    // Visited after the unlinked atom, this one must find the first atom's util past the one added
    // last, which leaves two utils for three atoms.
    CDB_ATOM_NODE* linked_too = m_netlist.add_atom(CDB_ATOM_GGX_HSSI_TX_PMA_ENUM);
    CDB_TEST_NETLIST_BUILDER::set_bool_setting(linked_too, 309, true);
    for (CDB_ATOM_NODE* atom : {linked, unlinked, linked_too})
        atom->accept(&calc);
    EXPECT_EQ(device()->get_num_utils(TIS_GGX_HSSI_TX_PMA_UTIL_ENUM), 2);
    EXPECT_EQ(node_of(linked_too), node_of(linked));
    EXPECT_NE(node_of(unlinked), node_of(linked));
    // The link value is added to the arc: 100 + 7 = 107, in the MIN subtree as well. The unlinked
    // atom, visited after the first linked one, still gets 100, so the addition does not reach the
    // shared model.
    EXPECT_EQ(arc(node_of(linked), 788, 22), 107);
    EXPECT_EQ(arc(node_of(linked), 481, 22, 0, 0), 107);
    EXPECT_EQ(arc(node_of(linked)->get_node(hssi_ne(170)), 481, 22), 107);
    EXPECT_EQ(arc(node_of(unlinked), 788, 22), 100);

    // Without the link value the arcs stay; without a link arc the model is broken.
    std::unique_ptr<DTM_NODE> no_value(hssi_model(false));
    // Without a calculator there is no clone, so calc_util works directly on the model's node 258
    // and the result is read back from there.
    TIS_GGX_HSSI_TX_PMA_UTIL util(no_value->get_node(hssi_ne(258)), 0);
    util.set_is_delay_link_enabled(true);
    util.calc_util(hssi_ne(61), hssi_ne(61));
    EXPECT_EQ(arc(no_value->get_node(hssi_ne(258)), 788, 22), 100);
    // This tree has the link value but no arc to add it to, so the base delay comes back as
    // DTM_ILLEGAL_DELAY and trips the check.
    DTM_TEST_TREE_BUILDER bare(258);
    bare.at({}).value(598, {61, 61}, 7);
    TIS_GGX_HSSI_TX_PMA_UTIL broken(bare.root(), 0);
    broken.set_is_delay_link_enabled(true);
    EXPECT_FATAL_INTERNAL_ERROR(broken.calc_util(hssi_ne(61), hssi_ne(61)), "base != DTM_ILLEGAL_DELAY", "TIS");
}

TEST_F(GgxHssi, ReceivePcsAlternativeArcsOnlyOnRevisionAParts)
{
    const struct
    {
        int family;
        bool sample;
        // Both conditions are needed: family 54 or 7, and the engineering sample trait. Families
        // 45 and 55 give false in spite of the trait, and family 54 gives false without it.
        bool reva;
    } cases[] = {{54, true, true}, {7, true, true}, {45, true, false}, {55, true, false}, {54, false, false}};
    for (const auto& c : cases)
    {
        // The trace number packs both inputs: family 54 with the sample flag shows as 541, without
        // it as 540.
        SCOPED_TRACE(c.family * 10 + c.sample);
        set_device(c.family, c.sample);
        std::unique_ptr<DTM_NODE> root(hssi_model());
        TIS_GORSE_ATOM_CALCULATOR calc(root.get(), m_store.get(), nullptr, true);
        CDB_ATOM_NODE* first = m_netlist.add_atom(CDB_ATOM_GGX_HSSI_RX_PCS_ENUM);
        CDB_ATOM_NODE* second = m_netlist.add_atom(CDB_ATOM_GGX_HSSI_RX_PCS_ENUM);
        first->accept(&calc);
        second->accept(&calc);
        ASSERT_EQ(device()->get_num_utils(TIS_GGX_HSSI_RX_PCS_UTIL_ENUM), 1);
        auto* util = dynamic_cast<TIS_GGX_HSSI_RX_PCS_UTIL*>(device()->get_util(TIS_GGX_HSSI_RX_PCS_UTIL_ENUM, 0));
        ASSERT_NE(util, nullptr);
        EXPECT_EQ(util->get_is_ggx_reva_part(), c.reva);
        const DTM_NODE* node = node_of(first);
        EXPECT_EQ(node_of(second), node);
        EXPECT_EQ(arc(node, 491, 22), c.reva ? 862 : 1);
        EXPECT_EQ(arc(node, 28, 22), c.reva ? 28 : 1);
        EXPECT_EQ(arc(node, 457, 22), 1);          // no alternative arc: the model's own
        EXPECT_EQ(arc(node, 491, 22, 60, 60), 1);  // the other pairs have none either
    }
}

TEST_F(GgxHssi, FixedModelKindsShareOneNodeAndUntimedKindsFallBack)
{
    set_device(54, false);
    std::unique_ptr<DTM_NODE> root(hssi_model());
    TIS_GORSE_ATOM_CALCULATOR calc(root.get(), m_store.get(), nullptr, true);
    const struct
    {
        CDB_ATOM_TYPE type;
        TIS_GORSE_UTIL_TYPE util;
        int node;
    } kinds[] = {
        {CDB_ATOM_GGX_HSSI_TX_PCS_ENUM, TIS_GGX_HSSI_TX_PCS_UTIL_ENUM, 255},
        {CDB_ATOM_GGX_HSSI_CMU_ENUM, TIS_GGX_HSSI_CMU_UTIL_ENUM, 153},
        {CDB_ATOM_GGX_HSSI_PCIE_HIP_ENUM, TIS_GGX_HSSI_PCIE_HIP_UTIL_ENUM, 256},
        {CDB_ATOM_GGX_HSSI_RX_PMA_ENUM, TIS_GGX_HSSI_RX_PMA_UTIL_ENUM, 257},
        {CDB_ATOM_GGX_HSSI_PLL_ENUM, TIS_GGX_HSSI_PLL_UTIL_ENUM, 20},
    };
    for (const auto& k : kinds)
    {
        SCOPED_TRACE(k.node);
        CDB_ATOM_NODE* a = m_netlist.add_atom(k.type);
        CDB_ATOM_NODE* b = m_netlist.add_atom(k.type);
        a->accept(&calc);
        b->accept(&calc);
        EXPECT_EQ(device()->get_num_utils(k.util), 1);
        // Checked first because two missing nodes would compare equal in the next line.
        ASSERT_NE(node_of(a), nullptr);
        EXPECT_EQ(node_of(b), node_of(a));
        EXPECT_NE(node_of(a), root->get_node(hssi_ne(k.node)));
    }
    // The same type twice still yields two generic utils: the fallback does not share.
    for (CDB_ATOM_TYPE untimed : {CDB_ATOM_GGX_HSSI_CALIBRATION_BLOCK_ENUM, CDB_ATOM_GGX_HSSI_CALIBRATION_BLOCK_ENUM})
        m_netlist.add_atom(untimed)->accept(&calc);
    EXPECT_EQ(device()->get_num_utils(TIS_GORSE_GENERIC_UTIL_ENUM), 2);
    EXPECT_FATAL_INTERNAL_ERROR(calc.visit_atom_ggx_style_hssi_cmu(nullptr),
                                "(cdb_node != 0) && (m_dtm_root_node != 0) && (m_manager != 0)", "TIS");
}

TEST(TisGgxHssiUtil, DumpsAndEquality)
{
    const struct
    {
        std::unique_ptr<TIS_UTIL> util;
        // The texts are compared whole. A util built without arguments dumps index -1, and the two
        // kinds with a flag add a line showing it as 0.
        const char* text;
    } cases[] = {
        {std::make_unique<TIS_GGX_HSSI_TX_PCS_UTIL>(), "\n-1 : TIS_GGX_HSSI_TX_PCS_UTIL\n"},
        {std::make_unique<TIS_GGX_HSSI_PLL_UTIL>(), "\n-1 : TIS_GGX_HSSI_PLL_UTIL\n"},
        {std::make_unique<TIS_GGX_HSSI_TX_PMA_UTIL>(), "\n-1 :TIS_GGX_HSSI_TX_PMA_UTIL\n\tm_is_delay_link_enabled = 0\n"},
        {std::make_unique<TIS_GGX_HSSI_RX_PCS_UTIL>(), "\n-1 :TIS_GGX_HSSI_RX_PCS_UTIL\n\tm_is_ggx_reva_part = 0\n"},
    };
    for (const auto& c : cases)
    {
        std::ostringstream out;
        c.util->dump_util(out);
        EXPECT_EQ(out.str(), c.text);
        DTM_TCL_REPORT report;
        std::vector<std::string*> none;
        EXPECT_TRUE(c.util->push_string_set(&report, &none, nullptr));
    }
    TIS_GGX_HSSI_TX_PMA_UTIL a, b;
    b.set_is_delay_link_enabled(true);
    EXPECT_FALSE(a.util_equals(&b));
    EXPECT_FATAL_INTERNAL_ERROR(a.util_equals(nullptr), "util != 0", "TIS");
    // A transmit PMA util has a flag to compare and refuses a null argument, while the CMU util
    // reports equality even to null. That fits the way CMU atoms share one util.
    TIS_GGX_HSSI_CMU_UTIL cmu;
    EXPECT_TRUE(cmu.util_equals(nullptr));
}
