// Group-C transceiver utils and visits: one util and one clone per transceiver kind, the
// interface kinds' separate clones of node 313, the block names of the flow errors, and the
// recorded transition pair.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "cdb_atom_test.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "msg_test.h"
#include "sin_test.h"
#include "tis_manager_impl.h"
#include "tis_pll_info_provider.h"
#include "tis_wolmerkv_atom_calculator.h"
#include "tis_wolmerkv_device.h"
#include "tis_wolmerkv_hssi_util.h"

namespace
{
std::string hssi_test_dump(TIS_UTIL& util)
{
    std::ostringstream out;
    util.dump_util(out);
    return out.str();
}

// Answers null to every request for PLL information. The fixture holds it as a member, so the
// pointer registered in SetUp stays valid until TearDown takes it back.
class HSSI_TEST_NO_PLL_INFO : public TIS_PLL_INFO_PROVIDER
{
public:
    TIS_PLL_INFO* create_pll_info(DEV_FAMILY_ENUM, const DTM_NODE*, TIS_MANAGER_IMPL*) override { return nullptr; }
};

// Every transceiver block node with a MIN subtree; `skip` leaves one out, `no_min` keeps one
// without MIN subtree.
DTM_NODE* hssi_test_model(int skip = 0, int no_min = 0)
{
    // Each block node sits directly below the root with one arc from port 1 to port 2 whose delay
    // is the block number, so a delay read from a clone tells which node it came from. The MIN
    // subtree under key 170 gets half of it in integer division, 153 for block 307. A 0 for `skip`
    // or `no_min` matches no block. The caller owns the returned tree.
    DTM_TEST_TREE_BUILDER tree;
    for (int block : {307, 308, 309, 310, 313, 333, 377, 378})
    {
        if (block == skip)
            continue;
        tree.at({block}).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, block);
        if (block != no_min)
            tree.at({block, 170}).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, block / 2);
    }
    return tree.take();
}

// One expectation: visiting an atom of type `atom` stores a util of type `type`, which prints the
// class name `util` and works on a clone of the model node `node`.
struct HSSI_TEST_KIND
{
    CDB_ATOM_TYPE atom;
    TIS_WOLMERKV_UTIL_TYPE type;
    int node;
    const char* util;
};

// Some atom types share a util type, for example both 8G TX PCS atoms, so their rows must find the
// util of the earlier row and not add a second one. The six rows of node 313 have six different
// util types.
const HSSI_TEST_KIND HSSI_TEST_KINDS[] = {
    {CDB_ATOM_WOLMERKV_HSSI_8G_TX_PCS_ENUM, TIS_WOLMERKV_HSSI_8G_TX_PCS_UTIL_ENUM, 307,
     "TIS_WOLMERKV_HSSI_8G_TX_PCS_UTIL"},
    {CDB_ATOM_JEBROV_HSSI_8G_TX_PCS_ENUM, TIS_WOLMERKV_HSSI_8G_TX_PCS_UTIL_ENUM, 307,
     "TIS_WOLMERKV_HSSI_8G_TX_PCS_UTIL"},
    {CDB_ATOM_WOLMERKV_HSSI_8G_RX_PCS_ENUM, TIS_WOLMERKV_HSSI_8G_RX_PCS_UTIL_ENUM, 308,
     "TIS_WOLMERKV_HSSI_8G_RX_PCS_UTIL"},
    {CDB_ATOM_JEBROV_HSSI_8G_RX_PCS_ENUM, TIS_WOLMERKV_HSSI_8G_RX_PCS_UTIL_ENUM, 308,
     "TIS_WOLMERKV_HSSI_8G_RX_PCS_UTIL"},
    {CDB_ATOM_WOLMERKV_HSSI_10G_TX_PCS_ENUM, TIS_WOLMERKV_HSSI_10G_TX_PCS_UTIL_ENUM, 309,
     "TIS_WOLMERKV_HSSI_10G_TX_PCS_UTIL"},
    {CDB_ATOM_WOLMERKV_HSSI_10G_RX_PCS_ENUM, TIS_WOLMERKV_HSSI_10G_RX_PCS_UTIL_ENUM, 310,
     "TIS_WOLMERKV_HSSI_10G_RX_PCS_UTIL"},
    {CDB_ATOM_WOLMERKV_HSSI_GEN3_PCIE_HIP_ENUM, TIS_WOLMERKV_HSSI_GEN3_PCIE_HIP_UTIL_ENUM, 333,
     "TIS_WOLMERKV_HSSI_GEN3_PCIE_HIP_UTIL"},
    {CDB_ATOM_JEBROV_HD_DOVPE2_HIP_TOP_ENUM, TIS_WOLMERKV_HSSI_GEN3_PCIE_HIP_UTIL_ENUM, 333,
     "TIS_WOLMERKV_HSSI_GEN3_PCIE_HIP_UTIL"},
    {CDB_ATOM_WOLMERKV_HSSI_PMA_SER_ATT_ENUM, TIS_WOLMERKV_HSSI_PMA_SER_ATT_UTIL_ENUM, 377,
     "TIS_WOLMERKV_HSSI_PMA_SER_ATT_UTIL"},
    {CDB_ATOM_WOLMERKV_HSSI_PMA_DESER_ATT_ENUM, TIS_WOLMERKV_HSSI_PMA_DESER_ATT_UTIL_ENUM, 378,
     "TIS_WOLMERKV_HSSI_PMA_DESER_ATT_UTIL"},
    {CDB_ATOM_JEBROV_HSSI_RX_PLD_PCS_INTERFACE_ENUM, TIS_JEBROV_HSSI_RX_PLD_PCS_INTERFACE_UTIL_ENUM, 313,
     "TIS_JEBROV_HSSI_RX_PLD_PCS_INTERFACE_UTIL"},
    {CDB_ATOM_JEBROV_HSSI_TX_PLD_PCS_INTERFACE_ENUM, TIS_JEBROV_HSSI_TX_PLD_PCS_INTERFACE_UTIL_ENUM, 313,
     "TIS_JEBROV_HSSI_TX_PLD_PCS_INTERFACE_UTIL"},
    {CDB_ATOM_WOLMERKV_HSSI_RX_PLD_PCS_INTERFACE_ENUM, TIS_WOLMERKV_HSSI_RX_PLD_PCS_INTERFACE_UTIL_ENUM, 313,
     "TIS_WOLMERKV_HSSI_RX_PLD_PCS_INTERFACE_UTIL"},
    {CDB_ATOM_WOLMERKV_HSSI_TX_PLD_PCS_INTERFACE_ENUM, TIS_WOLMERKV_HSSI_TX_PLD_PCS_INTERFACE_UTIL_ENUM, 313,
     "TIS_WOLMERKV_HSSI_TX_PLD_PCS_INTERFACE_UTIL"},
    {CDB_ATOM_WOLMERKV_HSSI_RX_PCS_PMA_INTERFACE_ENUM, TIS_WOLMERKV_HSSI_RX_PCS_PMA_INTERFACE_UTIL_ENUM, 313,
     "TIS_WOLMERKV_HSSI_RX_PCS_PMA_INTERFACE_UTIL"},
    {CDB_ATOM_WOLMERKV_HSSI_TX_PCS_PMA_INTERFACE_ENUM, TIS_WOLMERKV_HSSI_TX_PCS_PMA_INTERFACE_UTIL_ENUM, 313,
     "TIS_WOLMERKV_HSSI_TX_PCS_PMA_INTERFACE_UTIL"},
};

// Sets up the global state a visit reads: a device of family 51, a small die, an empty timing tree
// for model 0 and its process model. The store starts with an empty group-C registry; each test
// brings its own model tree for the calculator.
class WolmerkvHssi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        msg_test_start_capture();
        tis_register_pll_info_provider(&m_no_pll_info);
        DEV_TEST_DEVICE_BUILDER d;
        d.create_basic_info(static_cast<DEV_FAMILY_ENUM>(51), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
        d.create_die_info();
        dmgr_test_set_current_device(d.build());
        DYGR_TEST_DIE_BUILDER die;
        die.add_location(0, 0, 0);
        die.set_grid(4, 4);
        std::string error;
        auto description = die.build(&error);
        ASSERT_TRUE(description) << error;
        dygr_test_install_die(description);
        DTM_TEST_TREE_BUILDER tree;
        dmgr_test_set_dtm_root_node(static_cast<dat_timing_models>(0), tree.take());
        dmgr_test_set_loaded_timing_model_enum(static_cast<dat_timing_models>(0), DEV_TIMING_MODEL_1100MV_85C);
        sin_test_add_process_model(static_cast<dat_timing_models>(0), DEV_TIMING_MODEL_1100MV_85C);
        m_store.set_timing_model(static_cast<dat_timing_models>(0));
        // The fixture keeps no pointer to the registry; device() reads it back from the store.
        m_store.set_device(new TIS_WOLMERKV_DEVICE(4));
    }
    void TearDown() override
    {
        // The provider is a member of the fixture, so it must be unregistered before the fixture
        // is destroyed.
        tis_register_pll_info_provider(nullptr);
        sin_test_reset();
        dygr_test_reset();
        dmgr_test_reset();
        msg_test_stop_capture();
    }
    TIS_WOLMERKV_DEVICE* device() { return dynamic_cast<TIS_WOLMERKV_DEVICE*>(m_store.get_device()); }
    // Looks the clone up by atom id; the result is null as long as no visit has stored a node for
    // the atom.
    DTM_NODE* node_of(const CDB_ATOM_NODE* atom) { return m_store.get_dtm_node(static_cast<unsigned>(atom->get_id())); }

    TIS_MANAGER_IMPL m_store{0};
    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(51)};
    HSSI_TEST_NO_PLL_INFO m_no_pll_info;
};
}  // namespace

TEST(WolmerkvHssiUtil, FreshUtilRecordsNothingAndEqualsAnyUtil)
{
    TIS_WOLMERKV_HSSI_RX_PCS_PMA_INTERFACE_UTIL util;
    // A util without a position prints index -1.
    EXPECT_EQ(hssi_test_dump(util), "\n-1 : TIS_WOLMERKV_HSSI_RX_PCS_PMA_INTERFACE_UTIL\n");
    // Both transitions read 406 until calc_util has stored a pair, as it does with (61, 60) below.
    EXPECT_EQ(static_cast<int>(util.get_last_in_transition()), 406);
    EXPECT_EQ(static_cast<int>(util.get_last_out_transition()), 406);
    TIS_JEBROV_HSSI_TX_PLD_PCS_INTERFACE_UTIL other;
    TIS_UTIL plain;
    // The comparison holds for a util of another class and even for a plain TIS_UTIL.
    EXPECT_TRUE(util.util_equals(&other));
    EXPECT_TRUE(util.util_equals(&plain));
    EXPECT_TRUE(util.push_string_set(nullptr, nullptr, nullptr));
    EXPECT_EQ(util.get_dtm_timing_node(), nullptr);

    DTM_NODE node;
    TIS_WOLMERKV_HSSI_PMA_SER_ATT_UTIL placed(&node, 12);
    // The util hands back the very node it was given, not a clone; cloning is done by the visit.
    EXPECT_EQ(placed.get_dtm_timing_node(), &node);
    EXPECT_EQ(hssi_test_dump(placed), "\n12 : TIS_WOLMERKV_HSSI_PMA_SER_ATT_UTIL\n");
    placed.calc_util(static_cast<DTM_NODE_ENUM>(61), static_cast<DTM_NODE_ENUM>(60));
    EXPECT_EQ(static_cast<int>(placed.get_last_in_transition()), 61);
    EXPECT_EQ(static_cast<int>(placed.get_last_out_transition()), 60);
}

// Every kind, visited twice: one util of its type, of its class, on one clone of its node whose
// delays are the model's; the interface kinds share node 313 but not a clone.
TEST_F(WolmerkvHssi, OneUtilAndCloneEachKind)
{
    std::unique_ptr<DTM_NODE> root(hssi_test_model());
    TIS_WOLMERKV_ATOM_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    // Collects the clones of node 313 in table order for the checks after the loop.
    std::vector<DTM_NODE*> interface_clones;
    for (const auto& kind : HSSI_TEST_KINDS)
    {
        SCOPED_TRACE(kind.util);
        // The first atom makes the util and the clone, the second has to reuse both.
        CDB_ATOM_NODE* first = m_netlist.add_atom(kind.atom);
        CDB_ATOM_NODE* second = m_netlist.add_atom(kind.atom);
        first->accept(&calc);
        second->accept(&calc);
        ASSERT_EQ(device()->get_num_utils(kind.type), 1);
        auto* util = device()->get_util(kind.type, 0);
        DTM_NODE* clone = node_of(first);
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(node_of(second), clone);
        EXPECT_EQ(util->get_dtm_timing_node(), clone);
        // The clone is a separate node that keeps a link to the model node it was copied from.
        EXPECT_EQ(clone->get_link(), root->get_node(static_cast<DTM_NODE_ENUM>(kind.node)));
        // The model gave the arc from port 1 to port 2 the node number as delay, so 307 here
        // proves a clone of node 307.
        EXPECT_EQ(clone->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(1), static_cast<DB_OUTPUT_PORT_TYPE>(2)),
                  kind.node);
        const std::string dump = hssi_test_dump(*util);
        EXPECT_EQ(dump, "\n" + std::to_string(util->get_index()) + " : " + kind.util + "\n");
        EXPECT_NE(util->get_index(), -1);
        // Drops a clone only when it equals the one pushed last. A clone shared by two kinds
        // further apart would be pushed twice and still be counted.
        if (kind.node == 313 && (interface_clones.empty() || interface_clones.back() != clone))
            interface_clones.push_back(clone);
    }
    // Six interface kinds, six clones of node 313.
    EXPECT_EQ(interface_clones.size(), 6u);
    // Comparing all 15 pairs finds a clone shared by kinds that are not neighbours in the table,
    // which the count of six would miss.
    for (std::size_t i = 0; i < interface_clones.size(); ++i)
        for (std::size_t j = i + 1; j < interface_clones.size(); ++j)
            EXPECT_NE(interface_clones[i], interface_clones[j]);

    // The visits leave the last pair of the second round: (0, 0).
    auto* util = dynamic_cast<TIS_WOLMERKV_HSSI_8G_TX_PCS_UTIL*>(
        device()->get_util(TIS_WOLMERKV_HSSI_8G_TX_PCS_UTIL_ENUM, 0));
    // The cast also checks the concrete class. The assertion must stop the test here because the
    // next lines read through the pointer.
    ASSERT_NE(util, nullptr);
    // A util that had never been calculated would read 406 here.
    EXPECT_EQ(static_cast<int>(util->get_last_in_transition()), 0);
    EXPECT_EQ(static_cast<int>(util->get_last_out_transition()), 0);
}

TEST_F(WolmerkvHssi, FlowErrorsNameTheirBlock)
{
    // `skip` removes the block node and `no_min` keeps the node but drops its MIN subtree; 0
    // switches either off. The PCS-PMA and PLD-PCS interface kinds report the same block name,
    // HSSI_PLD_INTERFACE, since they share node 313.
    const struct
    {
        CDB_ATOM_TYPE atom;
        int skip, no_min;
        const char* fatal;
    } rows[] = {
        {CDB_ATOM_WOLMERKV_HSSI_TX_PCS_PMA_INTERFACE_ENUM, 313, 0, "Can't find the HSSI_PLD_INTERFACE timing node"},
        {CDB_ATOM_JEBROV_HSSI_RX_PLD_PCS_INTERFACE_ENUM, 313, 0, "Can't find the HSSI_PLD_INTERFACE timing node"},
        {CDB_ATOM_WOLMERKV_HSSI_GEN3_PCIE_HIP_ENUM, 333, 0, "Can't find the HSSI_GEN3_PCIE_HIP timing node"},
        {CDB_ATOM_WOLMERKV_HSSI_GEN3_PCIE_HIP_ENUM, 0, 333, "Can't find the GEN3_PCIE_HIP MIN timing tree"},
        {CDB_ATOM_WOLMERKV_HSSI_PMA_SER_ATT_ENUM, 0, 377, "Can't find the PMA_SER_ATT MIN timing tree"},
        {CDB_ATOM_WOLMERKV_HSSI_8G_TX_PCS_ENUM, 307, 0, "Can't find the HSSI_8G_TX_PCS timing node"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.fatal);
        std::unique_ptr<DTM_NODE> root(hssi_test_model(row.skip, row.no_min));
        TIS_WOLMERKV_ATOM_CALCULATOR calc(root.get(), &m_store, nullptr, true);
        CDB_ATOM_NODE* atom = m_netlist.add_atom(row.atom);
        EXPECT_FATAL_INTERNAL_ERROR(atom->accept(&calc), row.fatal, "TIS");
        // A visit that fails must not leave a node stored for the atom.
        EXPECT_EQ(node_of(atom), nullptr);
    }
    // The model is complete now, so the errors below can come only from the failures injected into
    // the clone and link steps.
    std::unique_ptr<DTM_NODE> root(hssi_test_model());
    TIS_WOLMERKV_ATOM_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    dtm_test_fail_next(DTM_TEST_FAIL_CLONE);
    EXPECT_FATAL_INTERNAL_ERROR(m_netlist.add_atom(CDB_ATOM_WOLMERKV_HSSI_GEN3_PCIE_HIP_ENUM)->accept(&calc),
                                "Can't clone the GEN3_PCIE_HIP timing tree", "TIS");
    dtm_test_fail_next(DTM_TEST_FAIL_LINK);
    EXPECT_FATAL_INTERNAL_ERROR(m_netlist.add_atom(CDB_ATOM_WOLMERKV_HSSI_10G_RX_PCS_ENUM)->accept(&calc),
                                "dtm_node->link_clone(temp_dtm_node)", "TIS");
    // Removes a failure that may still be armed, so that it can't hit a later test.
    dtm_test_clear_failures();
}
