// Group-C visits of block RAMs, control blocks, clock buffers and selects, DSP blocks, SERDES,
// LVDS, pseudo-differential outputs and oscillators, through the atoms' accept.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cdb_atom_test.h"
#include "cdb_re_test.h"
#include "cga_interface.h"
#include "cga_test.h"
#include "cut_block_util.h"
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

namespace
{
// Sends atoms through the calculator's visits and checks what they leave behind in the store and
// its device. A visit turns an atom's settings into a util; if an equal one is registered the atom
// shares its timing node, otherwise a node is cloned from the calculator's template tree and
// linked to it. The tests therefore count utils, compare node pointers and follow links, and some
// read back the clock uncertainty stored per port. The fixture installs the device, die and timing
// model before a test and resets them afterwards. Tests that need an empty registry or another
// family make their own store or netlist.
DTM_NODE_ENUM wbv_ne(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}
DB_INPUT_PORT_TYPE wbv_in(int port)
{
    return static_cast<DB_INPUT_PORT_TYPE>(port);
}
DB_OUTPUT_PORT_TYPE wbv_out(int port)
{
    return static_cast<DB_OUTPUT_PORT_TYPE>(port);
}

// Inherits the constructors and makes two switches public through using-declarations, so that a
// test can turn them on or off directly. Nothing is overridden: the visits that run are those of
// the base class.
class WBV_CALCULATOR : public TIS_WOLMERKV_ATOM_CALCULATOR
{
public:
    using TIS_WOLMERKV_ATOM_CALCULATOR::TIS_WOLMERKV_ATOM_CALCULATOR;
    using TIS_WOLMERKV_ATOM_CALCULATOR::m_acf_variable_222_on;
    using TIS_WOLMERKV_ATOM_CALCULATOR::m_annotate_local_routing_jitter;
};

// A node with a MIN subtree at every path.
DTM_NODE* wbv_model(std::initializer_list<std::vector<int>> paths, bool with_min = true)
{
    DTM_TEST_TREE_BUILDER tree;
    for (const auto& path : paths)
    {
        // Each path starts again at the root and reuses the nodes that are already there, so {111}
        // and {111, 89, 46} share one node 111.
        DTM_NODE* node = tree.root();
        for (int e : path)
        {
            if (node->get_node(wbv_ne(e)) == nullptr)
                node->add_node(new DTM_NODE(wbv_ne(e)));
            node = node->get_node(wbv_ne(e));
        }
        // Only the last node of a path gets child 170; the nodes passed on the way do not, unless
        // they are listed as paths themselves. With with_min false the child is left out, which is
        // how the missing MIN tree error is provoked.
        if (with_min && node->get_node(wbv_ne(170)) == nullptr)
            node->add_node(new DTM_NODE(wbv_ne(170)));
    }
    // The caller gets ownership of the tree; the tests keep it in a unique_ptr that has to live as
    // long as the calculator using it.
    return tree.take();
}

// What the LVDS receiver (14) and the SERDES (16) read when they compute, in the block node
// and its MIN subtree: the chain delays of the receiver's settings and the arcs they add to.
DTM_NODE* wbv_chain_model(std::initializer_list<int> rx_settings)
{
    DTM_TEST_TREE_BUILDER tree;
    // The first pass fills the block nodes and the second their child 170, with the same numbers
    // in both.
    for (bool min : {false, true})
    {
        const std::vector<int> rx = min ? std::vector<int>{14, 170} : std::vector<int>{14};
        const std::vector<int> serdes = min ? std::vector<int>{16, 170} : std::vector<int>{16};
        for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
        {
            const int in = DTM_NODE::m_input_condition[p];
            const int out = DTM_NODE::m_output_condition[p];
            auto& rx_node = min ? tree.at({14, 170}) : tree.at({14});
            // One delay per listed setting, 5 plus the setting: {0, 3} stores 5 for index 0 and 8
            // for index 3. A receiver that is visited must have a setting from this list, so that
            // its delay can be found.
            for (int setting : rx_settings)
                rx_node.value(601, {DTM_NODE::get_dtm_enum_for_index(setting), in, out}, 5 + setting);
            rx_node.arc(DTM_TEST_INPUT_BURIED, 20, 161, 10, 0, in, out).arc(DTM_TEST_INPUT_BURIED, 20, 162, 10, 0, in, out);
            auto& serdes_node = min ? tree.at({16, 170}) : tree.at({16});
            // The SERDES gets delays for index 0 only. Atoms visited with this model therefore use
            // 0 for both chains; other values are tried through set_serdes_dpa_state, which does
            // not compute.
            serdes_node.value(601, {DTM_NODE::get_dtm_enum_for_index(0), in, out}, 5);
            serdes_node.value(602, {DTM_NODE::get_dtm_enum_for_index(0), in, out}, 5);
            for (int b : {161, 162})
                serdes_node.arc(DTM_TEST_INPUT_BURIED, 3377, b, 10, 0, in, out);
            serdes_node.arc(DTM_TEST_BURIED_OUTPUT, 22, 4631, 10, 0, in, out)
                .arc(DTM_TEST_INPUT_OUTPUT, 3376, 4631, 10, 0, in, out);
        }
    }
    return tree.take();
}

// The PLL information is not part of these tests: the PLL util gets none.
class WBV_NO_PLL_INFO : public TIS_PLL_INFO_PROVIDER
{
public:
    TIS_PLL_INFO* create_pll_info(DEV_FAMILY_ENUM, const DTM_NODE*, TIS_MANAGER_IMPL*) override { return nullptr; }
};

// Locations: 0 on the left column (side 46), 1 on the top row (47), 2 inside (0).
constexpr int WBV_PLACES[][2] = {{0, 1}, {2, 0}, {1, 1}};

// Gives each test a complete small environment: a device of family 51, a die with the three places
// above, one timing model and an empty store. Much of this is installed through global functions,
// so what SetUp puts in place TearDown has to take out again.
class WolmerkvBlockVisits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        msg_test_start_capture();
        // Registers a pointer to a member of this fixture, which is why TearDown has to replace it
        // with null before the object goes away.
        tis_register_pll_info_provider(&m_no_pll_info);
        set_device(51, DEV_DEVICE_HULM6);
        DYGR_TEST_DIE_BUILDER die;
        // The order in which the places are added gives the location numbers: a test that sets
        // location 1 means the entry {2, 0} on the top row.
        for (const auto& place : WBV_PLACES)
            die.add_location(place[0], place[1], 0);
        die.set_grid(4, 4);
        std::string error;
        auto description = die.build(&error);
        ASSERT_TRUE(description) << error;
        dygr_test_install_die(description);
        // The root node registered for the model is empty. The calculators in these tests get
        // their template tree through the constructor instead.
        DTM_TEST_TREE_BUILDER tree;
        dmgr_test_set_dtm_root_node(static_cast<dat_timing_models>(0), tree.take());
        dmgr_test_set_loaded_timing_model_enum(static_cast<dat_timing_models>(0), DEV_TIMING_MODEL_1100MV_85C);
        sin_test_add_process_model(static_cast<dat_timing_models>(0), DEV_TIMING_MODEL_1100MV_85C);
        // The store, the loaded model and the process model must all name the same model, here 0.
        m_store.set_timing_model(static_cast<dat_timing_models>(0));
        m_store.set_device(new TIS_WOLMERKV_DEVICE(4));
    }
    // Undoes the global set-up, so that refusals, the die or the device of one test do not reach
    // the next.
    void TearDown() override
    {
        sin_test_reset();
        cga_test_clear_refusals();
        tis_register_pll_info_provider(nullptr);
        dygr_test_reset();
        dmgr_test_reset();
        msg_test_stop_capture();
    }
    // Replaces the current device with one of the given family and base device. Tests call it
    // again after SetUp when a visit depends on either of them; they then need a netlist of the
    // same family as well.
    void set_device(int family, DEV_DEVICE_ENUM device)
    {
        DEV_TEST_DEVICE_BUILDER b;
        b.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), device, DEV_PART_GENERIC);
        b.create_die_info();
        b.create_pad_info();
        dmgr_test_set_current_device(b.build());
    }

    TIS_WOLMERKV_DEVICE* device() { return dynamic_cast<TIS_WOLMERKV_DEVICE*>(m_store.get_device()); }
    // Finds the node through the atom's id. The result is null for an atom whose util has no
    // timing node, and it is the same pointer for atoms that share a util.
    DTM_NODE* node_of(const CDB_ATOM_NODE* atom) { return m_store.get_dtm_node(static_cast<unsigned>(atom->get_id())); }
    // The number of different configurations registered for a util type, not the number of atoms
    // visited: two equal atoms count once.
    int count(int type) { return device()->get_num_utils(static_cast<TIS_WOLMERKV_UTIL_TYPE>(type)); }
    // Utils are numbered in the order they were registered. The cast gives null if the util at
    // that place is of another class, so a test can check the class with it too.
    template <class UTIL>
    UTIL* util(int type, int i)
    {
        return dynamic_cast<UTIL*>(device()->get_util(static_cast<TIS_WOLMERKV_UTIL_TYPE>(type), i));
    }
    // The clock uncertainty stored for an input or output port of the atom, or -1 for none.
    template <class PORT>
    int uncertainty(const CDB_ATOM_NODE* atom, PORT port)
    {
        int r = 0, f = 0, mr = 0, mf = 0;
        if (!m_store.get_uncertainty_by_gid(static_cast<unsigned>(atom->get_id()), port, 0, 0,
                                            static_cast<tis_delay_adder_types>(5), &r, &f, &mr, &mf))
            return -1;
        // The four stored values must be symmetric, for example 30, 30, -30, -30, which is why
        // returning the first one is enough.
        EXPECT_EQ(f, r);
        EXPECT_EQ(mr, -r);
        EXPECT_EQ(mf, -r);
        return r;
    }

    WBV_NO_PLL_INFO m_no_pll_info;
    TIS_MANAGER_IMPL m_store{0};
    // Its family matches the device that SetUp installs. Tests that switch the family build a
    // netlist of their own.
    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(51)};
};
}  // namespace

// --- Control blocks ---------------------------------------------------------------------------------

TEST_F(WolmerkvBlockVisits, ControlBlocksShareOneLinkedCloneOfTheirNode)
{
    // Two atom types per row must lead to the same util, except for the last row, which repeats
    // one type. The node is the key below the root, and the block text is the name used in the
    // error messages.
    const struct
    {
        CDB_ATOM_TYPE first;
        CDB_ATOM_TYPE second;
        int type;
        int node;
        const char* block;
        const char* link_variable;
    } cases[] = {
        {CDB_ATOM_WOLMERKV_JTAG_ENUM, CDB_ATOM_JEBROV_JTAG_ENUM, 19, 23, "JTAG", "jtag_dtm_node"},
        {CDB_ATOM_WOLMERKV_CRCBLOCK_ENUM, CDB_ATOM_JEBROV_CRCBLOCK_ENUM, 17, 168, "CRC", "crc_dtm_node"},
        {CDB_ATOM_WOLMERKV_RUBLOCK_ENUM, CDB_ATOM_JEBROV_RUBLOCK_ENUM, 16, 95, "RU", "ru_dtm_node"},
        {CDB_ATOM_WOLMERKV_TSDBLOCK_ENUM, CDB_ATOM_JEBROV_TSDBLOCK_ENUM, 42, 203, "TSD", "tsd_dtm_node"},
        {CDB_ATOM_WOLMERKV_BIAS_BLOCK_ENUM, CDB_ATOM_JEBROV_BIAS_BLOCK_ENUM, 33, 204, "BIASGEN", "bg_dtm_node"},
        {CDB_ATOM_WOLMERKV_TERMINATION_ENUM, CDB_ATOM_ZENNOCKV_TERMINATION_ENUM, 55, 83, "OCT", "oct_dtm_node"},
        {CDB_ATOM_WOLMERKV_OSCILLATOR_ENUM, CDB_ATOM_JEBROV_OSCILLATOR_ENUM, 100, 206, "OSC", "osc_dtm_node"},
        {CDB_ATOM_JEBROV_IR_FIFO_USERDES_ENUM, CDB_ATOM_JEBROV_IR_FIFO_USERDES_ENUM, 99, 17, "IR_FIFO_USERDES",
         "ir_fifo_userdes_dtm_node"},
    };
    std::unique_ptr<DTM_NODE> root(wbv_model({{23}, {168}, {95}, {203}, {204}, {83}, {206}, {17}}));
    std::unique_ptr<DTM_NODE> without_min(wbv_model({{23}, {168}, {95}, {203}, {204}, {83}, {206}, {17}}, false));
    DTM_NODE empty;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.block);
        // Each row has its own calculator, but they all use the fixture's store; the rows do not
        // disturb each other because each has a util type of its own.
        WBV_CALCULATOR calc(root.get(), &m_store, nullptr, true);
        CDB_ATOM_NODE* a = m_netlist.add_atom(c.first);
        CDB_ATOM_NODE* b = m_netlist.add_atom(c.second);
        a->accept(&calc);
        b->accept(&calc);
        ASSERT_EQ(count(c.type), 1);
        ASSERT_NE(node_of(a), nullptr);
        EXPECT_EQ(node_of(b), node_of(a));
        // The atoms hold a clone, not the template: the link leads back to the node in the
        // calculator's tree, and the util below must point to the very same clone.
        EXPECT_EQ(node_of(a)->get_link(), root->get_node(wbv_ne(c.node)));
        EXPECT_EQ(device()->get_util(static_cast<TIS_WOLMERKV_UTIL_TYPE>(c.type), 0)->get_dtm_timing_node(),
                  node_of(a));

        // The errors need an empty registry. In the fixture's store this configuration is
        // registered by now, and an atom that finds an equal util gets that util's node without a
        // clone being made.
        TIS_MANAGER_IMPL fresh(0);
        fresh.set_timing_model(static_cast<dat_timing_models>(0));
        fresh.set_device(new TIS_WOLMERKV_DEVICE(4));
        WBV_CALCULATOR no_min(without_min.get(), &fresh, nullptr, true);
        EXPECT_FATAL_INTERNAL_ERROR(m_netlist.add_atom(c.first)->accept(&no_min),
                                    std::string("Can't find the ") + c.block + " MIN timing tree", "TIS");
        // With no block node at all the message speaks of the timing node; with the node but
        // without child 170 it speaks of the MIN timing tree.
        WBV_CALCULATOR no_node(&empty, &fresh, nullptr, true);
        EXPECT_FATAL_INTERNAL_ERROR(m_netlist.add_atom(c.first)->accept(&no_node),
                                    std::string("Can't find the ") + c.block + " timing node", "TIS");
    }
}

// These blocks are registered as utils but have no timing node to look up, so a tree that contains
// only node 23 is enough and node_of gives null. Four atoms lead to three utils, because both
// termination logic types share type 56.
TEST_F(WolmerkvBlockVisits, TerminationLogicSpiAndPadGetUtilsWithoutNodes)
{
    std::unique_ptr<DTM_NODE> root(wbv_model({{23}}));
    WBV_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    const struct
    {
        CDB_ATOM_TYPE type;
        int util_type;
    } cases[] = {{CDB_ATOM_WOLMERKV_TERMINATION_LOGIC_ENUM, 56},
                 {CDB_ATOM_ZENNOCKV_TERMINATION_LOGIC_ENUM, 56},
                 {CDB_ATOM_JEBROV_SPIBLOCK_ENUM, 15},
                 {CDB_ATOM_WOLMERKV_IO_PAD_ENUM, 0}};
    for (const auto& c : cases)
    {
        CDB_ATOM_NODE* atom = m_netlist.add_atom(c.type);
        atom->accept(&calc);
        EXPECT_EQ(node_of(atom), nullptr);
        EXPECT_GE(m_store.get_tree_index_from_tis_director(static_cast<unsigned>(atom->get_id())), -1);
    }
    EXPECT_EQ(count(56), 1);
    EXPECT_EQ(count(15), 1);
    EXPECT_EQ(count(0), 1);
    EXPECT_NE(util<TIS_WOLMERKV_TERMINATION_LOGIC_UTIL>(56, 0), nullptr);
    EXPECT_NE(util<TIS_WOLMERKV_SPIBLOCK_UTIL>(15, 0), nullptr);
    EXPECT_NE(util<TIS_WOLMERKV_IO_PAD_UTIL>(0, 0), nullptr);
}

// --- Clock buffer and clock select ---------------------------------------------------------------------

TEST_F(WolmerkvBlockVisits, ClockBufferKeyFromTheClockTypeSetting)
{
    // Keyed nodes for every clock type on side 46 (no location); the unkeyed node (111).
    std::unique_ptr<DTM_NODE> root(wbv_model({{111}, {111, 89, 46}, {111, 90, 46}, {111, 91, 46}, {111, 92, 46}}));
    // Several settings lead to the same key: 0 and 1 to 89, 2 and 4 to 90, while 3 gives 92 and 6
    // gives 91. Setting 5 and a missing setting have no key and use node 111 itself.
    const struct
    {
        int setting;  // -1: absent
        int clock;    // the key the util records, 0 for the unkeyed node
    } cases[] = {{0, 89}, {1, 89}, {2, 90}, {3, 92}, {4, 90}, {5, 0}, {6, 91}, {-1, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.setting);
        // A new store per row makes index 0 the util of this row; in a shared store, equal
        // configurations would be merged and the indexes would shift.
        TIS_MANAGER_IMPL store(0);
        store.set_timing_model(static_cast<dat_timing_models>(0));
        store.set_device(new TIS_WOLMERKV_DEVICE(4));
        WBV_CALCULATOR calc(root.get(), &store, nullptr, true);
        CDB_ATOM_NODE* atom = m_netlist.add_atom(CDB_ATOM_WOLMERKV_CLKBUF_ENUM);
        if (c.setting >= 0)
            CDB_TEST_NETLIST_BUILDER::set_enum_setting(atom, 41, c.setting);
        // The uncertainty is stored for output port 22, so the atom needs that terminal; the next
        // test shows that without it nothing is stored.
        CDB_TEST_NETLIST_BUILDER::add_oterm(atom, wbv_out(22));
        atom->accept(&calc);
        auto* u = dynamic_cast<TIS_WOLMERKV_CLKBUF_UTIL*>(
            dynamic_cast<TIS_WOLMERKV_DEVICE*>(store.get_device())->get_util(TIS_WOLMERKV_CLKBUF_UTIL_ENUM, 0));
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->get_clock_type(), c.clock);
        // The side is recorded only together with a clock key. An unkeyed buffer has 0 for both,
        // so buffers on different sides can share one util.
        EXPECT_EQ(u->get_io_type(), c.clock == 0 ? 0 : 46);
        const DTM_NODE* node = store.get_dtm_node(static_cast<unsigned>(atom->get_id()));
        ASSERT_NE(node, nullptr);
        // Setting 3 on an atom without a location, for example, must link to 111, then 92, then
        // 46.
        EXPECT_EQ(node->get_link(), c.clock == 0 ? root->get_node(wbv_ne(111))
                                                 : root->get_node(wbv_ne(111), wbv_ne(c.clock), wbv_ne(46)));
        int r = 0, f = 0, mr = 0, mf = 0;
        ASSERT_TRUE(store.get_uncertainty_by_gid(static_cast<unsigned>(atom->get_id()), wbv_out(22), 0, 0,
                                                 static_cast<tis_delay_adder_types>(5), &r, &f, &mr, &mf));
        EXPECT_EQ((std::vector<int>{r, f, mr, mf}), (std::vector<int>{30, 30, -30, -30}));
    }
    WBV_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    CDB_ATOM_NODE* unknown = m_netlist.add_atom(CDB_ATOM_JEBROV_CLKBUF_ENUM);
    // Setting 7 is not among the known clock types and is a fatal error, unlike setting 5, which
    // is accepted and goes to the unkeyed node.
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(unknown, 41, 7);
    EXPECT_FATAL_INTERNAL_ERROR(unknown->accept(&calc), "Unknown clock type of CGA_ENUM_CLKBUF_CLOCK_TYPE", "TIS");
}

TEST_F(WolmerkvBlockVisits, ClockBufferWithoutKeyedNodeSharesTheUnkeyedUtil)
{
    // Only (111) and (111, 89, 47): a buffer of type 0 on side 46 falls back to the unkeyed
    // node and shares the util of a buffer without setting; one on side 47 is keyed.
    std::unique_ptr<DTM_NODE> root(wbv_model({{111}, {111, 89, 47}}));
    WBV_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    CDB_ATOM_NODE* plain = m_netlist.add_atom(CDB_ATOM_WOLMERKV_CLKBUF_ENUM);
    // Without a location the buffer counts as side 46, and the tree has no 46 below 89.
    CDB_ATOM_NODE* left = m_netlist.add_atom(CDB_ATOM_WOLMERKV_CLKBUF_ENUM);
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(left, 41, 0);
    CDB_ATOM_NODE* top = m_netlist.add_atom(CDB_ATOM_JEBROV_CLKBUF_ENUM);
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(top, 41, 1);
    CDB_TEST_NETLIST_BUILDER::set_location(top, 1, static_cast<DEV_ELEMENT_ENUM>(1));
    for (CDB_ATOM_NODE* atom : {plain, left, top})
        atom->accept(&calc);
    // Three atoms, two utils: the unkeyed one shared by the first two, and the one for 89 on side
    // 47.
    ASSERT_EQ(count(9), 2);
    EXPECT_EQ(node_of(left), node_of(plain));
    EXPECT_EQ(node_of(top)->get_link(), root->get_node(wbv_ne(111), wbv_ne(89), wbv_ne(47)));
    // No output port 22: no uncertainty and no failure.
    EXPECT_EQ(uncertainty(plain, wbv_out(22)), -1);
}

TEST_F(WolmerkvBlockVisits, ClockSelectFallsBackToTheUnkeyedNode)
{
    // Only side 47 has a node of its own. The left atom on side 46 and the inner one on side 0
    // both fall back to 160 and record io type 0, so they share the first util, and the top atom
    // gets the second.
    std::unique_ptr<DTM_NODE> root(wbv_model({{160}, {160, 47}}));
    WBV_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    CDB_ATOM_NODE* left = m_netlist.add_atom(CDB_ATOM_WOLMERKV_CLKSELECT_ENUM);
    CDB_ATOM_NODE* inside = m_netlist.add_atom(CDB_ATOM_JEBROV_CLKSELECT_ENUM);
    CDB_TEST_NETLIST_BUILDER::set_location(inside, 2, static_cast<DEV_ELEMENT_ENUM>(1));
    CDB_ATOM_NODE* top = m_netlist.add_atom(CDB_ATOM_WOLMERKV_CLKSELECT_ENUM);
    CDB_TEST_NETLIST_BUILDER::set_location(top, 1, static_cast<DEV_ELEMENT_ENUM>(1));
    for (CDB_ATOM_NODE* atom : {left, inside, top})
        atom->accept(&calc);
    ASSERT_EQ(count(10), 2);
    EXPECT_EQ(util<TIS_WOLMERKV_CLKSELECT_UTIL>(10, 0)->get_io_type(), 0);
    EXPECT_EQ(node_of(inside), node_of(left));
    EXPECT_EQ(util<TIS_WOLMERKV_CLKSELECT_UTIL>(10, 1)->get_io_type(), 47);
    EXPECT_EQ(node_of(top)->get_link(), root->get_node(wbv_ne(160), wbv_ne(47)));

    DTM_NODE empty;
    WBV_CALCULATOR lacking(&empty, &m_store, nullptr, true);
    // A configuration already registered needs no template; a new one does.
    CDB_ATOM_NODE* again = m_netlist.add_atom(CDB_ATOM_WOLMERKV_CLKSELECT_ENUM);
    // The empty tree has no keyed node either, so the atom again ends up with io type 0. That
    // equals the util registered first, and its node is reused without a look for the template.
    again->accept(&lacking);
    EXPECT_EQ(node_of(again), node_of(left));
}

// --- Block RAM -----------------------------------------------------------------------------------------

TEST_F(WolmerkvBlockVisits, RamStateFromItsFlagsAndPorts)
{
    // An empty tree is enough, because set_ram_state reads the atom's flags, attributes and ports
    // and needs no timing node.
    DTM_NODE root;
    WBV_CALCULATOR calc(&root, &m_store, nullptr, true);
    const struct
    {
        const char* what;
        std::vector<int> flags;  // of port 0
        int physical_port;       // attribute, -1: none
        // Port 102 is coded in the same way. In a true dual port RAM an absent input counts like
        // one tied to VCC: only if both are absent or high is the state mode 4 on port 2. One
        // input that is driven or tied low is enough for mode 3 and port 0.
        int tie_90;              // -1 absent, 0 driven, 1 tied to VCC, 2 tied to GND
        int tie_102;
        int port;
        int mode;
        int write_mode;
        bool ecc;
    } cases[] = {
        {"read only on port 1", {1}, 1, -1, -1, 2, 4, 0, false},
        {"single port on port 0", {4, 81}, 0, -1, -1, 1, 1, 1, false},
        {"single port on an unknown port", {4}, 5, -1, -1, 0, 1, 0, false},
        {"true dual port, both absent", {30, 79}, -1, -1, -1, 2, 4, 3, false},
        {"true dual port, both tied high", {30}, -1, 1, 1, 2, 4, 0, false},
        {"true dual port, one driven", {30}, -1, 1, 0, 0, 3, 0, false},
        {"true dual port, one tied low", {30}, -1, -1, 2, 0, 3, 0, false},
        {"simple dual port with ECC", {3, 80, 82}, 1, -1, -1, 0, 2, 2, true},
        {"no mode", {}, -1, -1, -1, 0, 0, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CDB_ATOM_NODE* ram = m_netlist.add_atom(CDB_ATOM_WOLMERKV_RAM_ENUM);
        for (int flag : c.flags)
            ASSERT_TRUE(CUT_RAM_UTIL::set_ram_mode(ram, 0, flag));
        // An attribute value that is not known, such as 5, gives port 0. The simple dual port row
        // has the attribute set to 1 and still expects port 0.
        if (c.physical_port >= 0)
            CDB_TEST_NETLIST_BUILDER::set_attribute(ram, 42, c.physical_port);
        CDB_ATOM_NODE* driver = m_netlist.add_atom(CDB_ATOM_WOLMERKV_FF_ENUM);
        // Builds the three kinds of input: a terminal driven by a flip-flop, a terminal tied to a
        // constant, or no terminal at all when the code is -1.
        for (const auto& [port, tie] : {std::pair<int, int>{90, c.tie_90}, {102, c.tie_102}})
        {
            if (tie == 0)
                CDB_TEST_NETLIST_BUILDER::connect(driver, wbv_out(3), ram, wbv_in(port));
            else if (tie > 0)
                CDB_TEST_NETLIST_BUILDER::tie(CDB_TEST_NETLIST_BUILDER::add_iterm(ram, wbv_in(port)), tie == 1);
        }
        TIS_WOLMERKV_RAM_UTIL u;
        calc.set_ram_state(&u, ram);
        EXPECT_EQ(u.get_ram_physical_port(), c.port);
        EXPECT_EQ(u.get_ram_mode(), c.mode);
        EXPECT_EQ(u.get_ram_write_mode(), c.write_mode);
        EXPECT_EQ(u.get_ram_ecc(), c.ecc);
        EXPECT_FALSE(u.get_ram_ecc_pipeline_stage_enabled());
    }
    CDB_ATOM_NODE* piped = m_netlist.add_atom(CDB_ATOM_WOLMERKV_RAM_ENUM);
    // A value of 0 in attribute 44 turns the pipeline stage on. The atoms in the loop above lack
    // the attribute and report it as off, so it is the absence that means off.
    CDB_TEST_NETLIST_BUILDER::set_attribute(piped, 44, 0);
    TIS_WOLMERKV_RAM_UTIL u;
    calc.set_ram_state(&u, piped);
    EXPECT_TRUE(u.get_ram_ecc_pipeline_stage_enabled());
}

TEST_F(WolmerkvBlockVisits, RamFlowThroughQueries)
{
    DTM_NODE root;
    WBV_CALCULATOR calc(&root, &m_store, nullptr, true);
    // Flow-through on one port depends on the mode, the feed-through attribute and the
    // read-during-write flags of that port. In the fifth row port 0 has flag 78 and port 1 has
    // flag 77, and only B flows through.
    const struct
    {
        std::vector<int> mode_flags;
        int feed_through;
        std::vector<int> port0;
        std::vector<int> port1;
        bool a;
        bool b;
    } cases[] = {
        {{4}, 0, {}, {}, true, false},           // single port, no read-during-write flags
        {{4}, 0, {56}, {}, false, false},        // old data
        {{4}, 0, {77}, {}, true, false},         // new data
        {{30}, 0, {}, {}, false, false},         // no mixed-port feed-through
        {{30}, 1, {78}, {77}, false, true},      // new data with byte enables on A
        {{3}, 1, {}, {}, false, false},          // simple dual port never flows through
    };
    for (const auto& c : cases)
    {
        CDB_ATOM_NODE* ram = m_netlist.add_atom(CDB_ATOM_WOLMERKV_RAM_ENUM);
        for (int flag : c.mode_flags)
            CUT_RAM_UTIL::set_ram_mode(ram, 0, flag);
        for (int flag : c.port0)
            CUT_RAM_UTIL::set_ram_mode(ram, 0, flag);
        for (int flag : c.port1)
            CUT_RAM_UTIL::set_ram_mode(ram, 1, flag);
        CDB_TEST_NETLIST_BUILDER::set_attribute(ram, 43, c.feed_through);
        EXPECT_EQ(calc.get_ram_porta_flow_thru(ram), c.a) << ram->get_id();
        EXPECT_EQ(calc.get_ram_portb_flow_thru(ram), c.b) << ram->get_id();
    }
    // Flag 77 may not be combined with 56 or 78. With all three set the check on old data stops
    // first; with 77 and 78 alone the check on byte enables does.
    CDB_ATOM_NODE* contradictory = m_netlist.add_atom(CDB_ATOM_WOLMERKV_RAM_ENUM);
    for (int flag : {77, 56, 78})
        CUT_RAM_UTIL::set_ram_mode(contradictory, 0, flag);
    EXPECT_FATAL_INTERNAL_ERROR(calc.get_ram_same_port_flow_thru(contradictory, 0), "old_data == false", "TIS");
    CDB_ATOM_NODE* with_byte_enable = m_netlist.add_atom(CDB_ATOM_WOLMERKV_RAM_ENUM);
    for (int flag : {77, 78})
        CUT_RAM_UTIL::set_ram_mode(with_byte_enable, 0, flag);
    EXPECT_FATAL_INTERNAL_ERROR(calc.get_ram_same_port_flow_thru(with_byte_enable, 0), "new_data_w_be == false", "TIS");
}

TEST_F(WolmerkvBlockVisits, RamJitterOnLocallyRoutedClocksOnly)
{
    // The first two rows meet every condition: family 18 or base device 77, the switch on, and the
    // route 826, 606, 448 counted from the RAM outwards. Each later row breaks exactly one of them
    // and must store nothing.
    const struct
    {
        const char* what;
        int family;
        DEV_DEVICE_ENUM device;
        bool switch_on;
        std::vector<int> route;  // nearest first
        int expected;            // on clock 0; clock 1 is never local
    } cases[] = {
        {"family 18", 18, DEV_DEVICE_HULM6, true, {826, 606, 448}, 135},
        {"base device 77", 51, static_cast<DEV_DEVICE_ENUM>(77), true, {826, 606, 448}, 135},
        {"family 51", 51, DEV_DEVICE_HULM6, true, {826, 606, 448}, -1},
        {"switch off", 18, DEV_DEVICE_HULM6, false, {826, 606, 448}, -1},
        {"other route", 18, DEV_DEVICE_HULM6, true, {826, 448, 606}, -1},
        {"short route", 18, DEV_DEVICE_HULM6, true, {826, 606}, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        set_device(c.family, c.device);
        TIS_MANAGER_IMPL store(0);
        store.set_timing_model(static_cast<dat_timing_models>(0));
        store.set_device(new TIS_WOLMERKV_DEVICE(4));
        // The block's node is there; the RAM of the walk finds an equal util already registered.
        std::unique_ptr<DTM_NODE> root(wbv_model({{6, 79}}));
        WBV_CALCULATOR calc(root.get(), &store, nullptr, true);
        calc.m_annotate_local_routing_jitter = c.switch_on;
        CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(c.family));
        CDB_ATOM_NODE* earlier = netlist.add_atom(CDB_ATOM_WOLMERKV_RAM_ENUM);
        // Registers a util with the state of a plain RAM by hand. The RAM visited below has the
        // same state, so its visit finds this util and takes over the shared node, which leaves
        // the jitter as the thing under test.
        auto* registered = new TIS_WOLMERKV_RAM_UTIL();
        calc.set_ram_state(registered, earlier);
        auto* shared = new DTM_NODE(wbv_ne(6));
        registered->set_dtm_timing_node(shared);
        calc.add_util_and_timing_node(registered, TIS_WOLMERKV_RAM_UTIL_ENUM, shared, earlier);

        CDB_ATOM_NODE* ram = netlist.add_atom(CDB_ATOM_WOLMERKV_RAM_ENUM);
        CDB_ATOM_NODE* clock = netlist.add_atom(CDB_ATOM_WOLMERKV_CLKBUF_ENUM);
        // Both clock ports hang on the same buffer, but only port 35 gets a route below. Port 36
        // must therefore stay without an uncertainty in every row.
        CDB_TEST_NETLIST_BUILDER::connect(clock, wbv_out(22), ram, wbv_in(35));
        CDB_TEST_NETLIST_BUILDER::connect(clock, wbv_out(22), ram, wbv_in(36));
        CDB_TEST_RE_NETLIST_BUILDER routing;
        routing.add_node(100, static_cast<CDB_RE_TYPE>(1), ram);
        CDB_RE_NODE* previous = nullptr;
        unsigned gid = 1;
        // The row lists the route from the RAM outwards, while it is built from the far end. For
        // {826, 606, 448} the elements are created as 448, 606 and 826 with ids 1, 2 and 3. The
        // last one is the sink: it belongs to the RAM and is connected to the terminal of port 35.
        for (auto it = c.route.rbegin(); it != c.route.rend(); ++it, ++gid)
        {
            const bool sink = std::next(it) == c.route.rend();
            CDB_RE_NODE* element = routing.add_node(gid, static_cast<CDB_RE_TYPE>(*it), sink ? ram : nullptr, sink);
            if (previous != nullptr)
                routing.connect(routing.add_single_output(previous, wbv_out(0)), element, sink ? wbv_in(35) : wbv_in(0),
                                0, sink ? ram->get_input_term_by_type(wbv_in(35), 0) : nullptr);
            previous = element;
        }
        // The message below is a debug trace, so the level is raised first. Clearing the earlier
        // messages makes sure that a match comes from this visit.
        msg_test_set_debug_level(2);
        msg_test_clear_messages();
        ram->accept(&calc);
        EXPECT_EQ(store.get_dtm_node(static_cast<unsigned>(ram->get_id())), shared);
        int r = 0, f = 0, mr = 0, mf = 0;
        const bool stored = store.get_uncertainty_by_gid(static_cast<unsigned>(ram->get_id()), wbv_in(35), 0, 0,
                                                         static_cast<tis_delay_adder_types>(5), &r, &f, &mr, &mf);
        EXPECT_EQ(stored ? r : -1, c.expected);
        if (stored)
        {
            EXPECT_EQ((std::vector<int>{r, f, mr, mf}), (std::vector<int>{135, 135, -135, -135}));
        }
        EXPECT_FALSE(store.get_uncertainty_by_gid(static_cast<unsigned>(ram->get_id()), wbv_in(36), 0, 0,
                                                  static_cast<tis_delay_adder_types>(5), &r, &f, &mr, &mf));
        bool traced = false;
        for (const auto& m : msg_test_get_messages())
            traced = traced || m.text == "Adding 135ps uncertainty to ram with locally routed clock0";
        // The trace and the stored value must go together: the message appears exactly in the rows
        // that expect 135.
        EXPECT_EQ(traced, c.expected > 0);
    }
}

TEST_F(WolmerkvBlockVisits, RamJitterNeedsTheBlockNodeEvenOnAHit)
{
    // Family 18 is one for which the RAM jitter applies. The equal util is registered below, so
    // the visit is a hit, and it still stops because the tree has no node for the block.
    set_device(18, DEV_DEVICE_HULM6);
    DTM_NODE empty;
    WBV_CALCULATOR calc(&empty, &m_store, nullptr, true);
    CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(18));
    CDB_ATOM_NODE* earlier = netlist.add_atom(CDB_ATOM_WOLMERKV_RAM_ENUM);
    auto* registered = new TIS_WOLMERKV_RAM_UTIL();
    calc.set_ram_state(registered, earlier);
    auto* shared = new DTM_NODE(wbv_ne(6));
    registered->set_dtm_timing_node(shared);
    calc.add_util_and_timing_node(registered, TIS_WOLMERKV_RAM_UTIL_ENUM, shared, earlier);
    EXPECT_FATAL_INTERNAL_ERROR(netlist.add_atom(CDB_ATOM_WOLMERKV_RAM_ENUM)->accept(&calc), "dtm_node_m10k != NULL",
                                "TIS");
    // A new configuration without the node stops at the flow's own check.
    CDB_ATOM_NODE* single = netlist.add_atom(CDB_ATOM_WOLMERKV_RAM_ENUM);
    // Flag 4 makes this a single port RAM, which is not equal to the registered one. The visit
    // then needs a template for a new util and stops with that error instead of the check on the
    // jitter's node.
    CUT_RAM_UTIL::set_ram_mode(single, 0, 4);
    EXPECT_FATAL_INTERNAL_ERROR(single->accept(&calc), "Can't find the RAM timing node", "TIS");
}

// --- DSP block -------------------------------------------------------------------------------------------

namespace
{
// The settings of a DSP atom. The tests fill it by position, so the order of the fields matters,
// and the width of ay comes before that of ax: {1, 1, 9, 18, 27, 0, 0} means mode 9 with ay 18 and
// ax 27 bits wide. An empty {} gives the defaults.
struct WBV_MAC_SETTINGS
{
    int ax = 1;
    int ay = 1;
    int mode = 0;
    int ay_width = -1;  // -1: absent
    int ax_width = -1;
    int sub_location = 0;
    int chain = 0;  // -1: absent
};

// Creates an atom with these settings. The two sources, the mode and the sub-location are always
// set, while the widths and the chain flag are left out when negative. For the chain flag, 0 is an
// explicit false and differs from -1, which makes reading the flag fail.
CDB_ATOM_NODE* wbv_mac(CDB_TEST_NETLIST_BUILDER& netlist, const WBV_MAC_SETTINGS& s)
{
    CDB_ATOM_NODE* mac = netlist.add_atom(CDB_ATOM_WOLMERKV_MAC_ENUM);
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(mac, 175, s.ax);
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(mac, 160, s.ay);
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(mac, 140, s.mode);
    if (s.ay_width >= 0)
        CDB_TEST_NETLIST_BUILDER::set_uint_setting(mac, 326, static_cast<unsigned>(s.ay_width));
    if (s.ax_width >= 0)
        CDB_TEST_NETLIST_BUILDER::set_uint_setting(mac, 320, static_cast<unsigned>(s.ax_width));
    CDB_TEST_NETLIST_BUILDER::set_uint_setting(mac, 324, static_cast<unsigned>(s.sub_location));
    if (s.chain >= 0)
        CDB_TEST_NETLIST_BUILDER::set_bool_setting(mac, 473, s.chain == 1);
    return mac;
}
}  // namespace

TEST_F(WolmerkvBlockVisits, MacStateFromItsSettings)
{
    // Nothing is looked up in this tree: the test calls set_mac_state directly and does not visit
    // the atom.
    DTM_NODE root;
    // Read together, the rows show what is mapped and what becomes 0: sub-locations 1 and 2 give
    // 365 and 366 but 3 gives 0, and mode 16 has no enum. Only mode 9 looks at the widths: 18 and
    // 27 give 346, and 27 and 27 give 347. On family 9, or with a pre-adder, it gives 347 although
    // the widths are absent.
    const struct
    {
        const char* what;
        int family;
        WBV_MAC_SETTINGS s;
        int preadder;
        int mode;
        int sub_location;
        int chain;
    } cases[] = {
        {"ax 0 ay 1", 51, {0, 1, 0, -1, -1, 1, 1}, 361, 336, 365, 176},
        {"ax 0 ay 2", 51, {0, 2, 7, -1, -1, 2, 0}, 363, 343, 366, 0},
        {"ax 1 ay 2", 51, {1, 2, 8, -1, -1, 3, 0}, 362, 345, 0, 0},
        {"ax 2 ay 2", 51, {2, 2, 10, -1, -1, 0, 0}, 362, 348, 0, 0},
        {"ax 2 ay 1", 51, {2, 1, 15, -1, -1, 0, 0}, 0, 353, 0, 0},
        {"unknown mode", 51, {1, 1, 16, -1, -1, 0, 0}, 0, 0, 0, 0},
        {"mode 9, 18 + 27 on family 18", 18, {1, 1, 9, 18, 27, 0, 0}, 0, 346, 0, 0},
        {"mode 9, 27 + 27 on family 18", 18, {1, 1, 9, 27, 27, 0, 0}, 0, 347, 0, 0},
        {"mode 9, huge widths on family 8", 8, {1, 1, 9, -2, 0, 0, 0}, 0, 347, 0, 0},
        {"mode 9 on family 9 reads no width", 9, {1, 1, 9, -1, -1, 0, 0}, 0, 347, 0, 0},
        {"mode 9 with a pre-adder reads no width", 18, {0, 1, 9, -1, -1, 0, 0}, 361, 347, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(c.family));
        WBV_MAC_SETTINGS s = c.s;
        // The -2 is a marker in the table and not a width. It is replaced by 0 so that wbv_mac
        // creates the setting, and both widths are then overwritten with the largest unsigned
        // value. The expected 347 is that of the wide case, so these widths must not be taken for
        // -1.
        const bool huge = s.ay_width == -2;
        if (huge)
            s.ay_width = 0;
        CDB_ATOM_NODE* mac = wbv_mac(netlist, s);
        if (huge)
        {
            CDB_TEST_NETLIST_BUILDER::set_uint_setting(mac, 326, 0xFFFFFFFFu);
            CDB_TEST_NETLIST_BUILDER::set_uint_setting(mac, 320, 0xFFFFFFFFu);
        }
        WBV_CALCULATOR calc(&root, &m_store, nullptr, true);
        TIS_WOLMERKV_MAC_UTIL u;
        calc.set_mac_state(&u, mac);
        EXPECT_EQ(u.get_preadder_coeff_mode(), c.preadder);
        EXPECT_EQ(u.get_mac_mode_enum(), c.mode);
        EXPECT_EQ(u.get_sub_location(), c.sub_location);
        EXPECT_EQ(u.get_acc_chain_mode(), c.chain);
        EXPECT_EQ(u.get_cascade_mode(), 0);
    }
}

TEST_F(WolmerkvBlockVisits, MacForTheFitterAndMissingSettings)
{
    DTM_NODE root;
    // The flag is true only in the first row: family 8, variable 222 on and not post-fit. Each
    // other row changes one of these and must give false.
    const struct
    {
        int family;
        bool acf_222;
        bool post_fit;
        bool for_fitter;
    } fitter[] = {{8, true, false, true}, {8, false, false, false}, {8, true, true, false}, {18, true, false, false}};
    for (const auto& c : fitter)
    {
        CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(c.family));
        WBV_CALCULATOR calc(&root, &m_store, nullptr, c.post_fit);
        calc.m_acf_variable_222_on = c.acf_222;
        TIS_WOLMERKV_MAC_UTIL u;
        calc.set_mac_state(&u, wbv_mac(netlist, {}));
        EXPECT_EQ(u.is_for_fitter(), c.for_fitter) << c.family << c.acf_222 << c.post_fit;
    }

    const struct
    {
        int setting;
        const char* error;
    } missing[] = {
        {175, "Failed to get operand_source_ax of Wolmerk V MAC atom"},
        {160, "Failed to get operand_source_ay of Wolmerk V MAC atom"},
        {140, "Failed to get operation_mode of Wolmerk V MAC atom"},
        {326, "Failed to get ay_width of a MAC atom"},
        {320, "Failed to get ax_width of a MAC atom"},
        {324, "Failed to get sub_location of Wolmerk V MAC atom"},
        {473, "Failed to get use_chain_adder of Wolmerk V MAC atom"},
    };
    // Family 18 with mode 9 and both sources at 1 is a combination that reads both widths, so
    // every setting in the list is really asked for.
    WBV_CALCULATOR calc(&root, &m_store, nullptr, true);
    CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(18));
    for (const auto& c : missing)
    {
        SCOPED_TRACE(c.error);
        WBV_MAC_SETTINGS s;
        s.mode = 9;
        // A setting can be missing in two ways. The widths and the chain flag are simply not set
        // on the atom. The others are always set by wbv_mac, so their reading is made to fail
        // through cga_test_refuse further down.
        s.ay_width = c.setting == 326 ? -1 : 18;
        s.ax_width = c.setting == 320 ? -1 : 18;
        s.chain = c.setting == 473 ? -1 : 0;
        CDB_ATOM_NODE* mac = wbv_mac(netlist, s);
        if (c.setting == 175 || c.setting == 160 || c.setting == 140)
            cga_test_refuse(CGA_TEST_ENUM, c.setting);
        if (c.setting == 324)
            cga_test_refuse(CGA_TEST_UINT, 324);
        EXPECT_FATAL_INTERNAL_ERROR(mac->accept(&calc), c.error, "TIS");
        // A refusal stays in force until it is cleared; without this the next row would stop at
        // the earlier setting's message.
        cga_test_clear_refusals();
    }
    // All the visits stopped while reading the settings, before a util was registered.
    EXPECT_EQ(count(5), 0);
}

TEST_F(WolmerkvBlockVisits, MacModeWithoutNodeKeepsTheGenericMac)
{
    // An operation mode without enum names no node below 335: the clone is the generic one.
    std::unique_ptr<DTM_NODE> root(wbv_model({{335}}));
    WBV_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    CDB_ATOM_NODE* a = wbv_mac(m_netlist, {1, 1, 16, -1, -1, 0, 0});
    CDB_ATOM_NODE* b = wbv_mac(m_netlist, {1, 1, 16, -1, -1, 0, 0});
    // Mode 0 with the chain adder on differs from the two atoms above, so this one cannot reuse
    // their util. Visited with the empty tree it has to look for a template and fails.
    CDB_ATOM_NODE* chained = wbv_mac(m_netlist, {1, 1, 0, -1, -1, 0, 1});
    a->accept(&calc);
    b->accept(&calc);
    ASSERT_EQ(count(5), 1);
    ASSERT_NE(node_of(a), nullptr);
    EXPECT_EQ(node_of(b), node_of(a));
    EXPECT_EQ(node_of(a)->get_link(), root->get_node(wbv_ne(335)));
    // The generic node is taken as it is, with no child for a mode such as 336.
    EXPECT_EQ(node_of(a)->get_node(wbv_ne(336)), nullptr);
    DTM_NODE empty;
    WBV_CALCULATOR lacking(&empty, &m_store, nullptr, true);
    EXPECT_FATAL_INTERNAL_ERROR(chained->accept(&lacking), "Can't find the MAC timing node", "TIS");
}

// --- SERDES, LVDS, pseudo-differential output ------------------------------------------------------------

TEST_F(WolmerkvBlockVisits, SerdesNeedsBothEngineeringBits)
{
    std::unique_ptr<DTM_NODE> root(wbv_chain_model({0}));
    WBV_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    CDB_ATOM_NODE* both = m_netlist.add_atom(CDB_ATOM_JEBROV_SERDES_DPA_ENUM);
    // Setting 96 belongs to the TX chain and 95 to the RX chain. Both are 0, the only index for
    // which the model holds SERDES delays.
    CDB_TEST_NETLIST_BUILDER::set_int_setting(both, 96, 0);
    CDB_TEST_NETLIST_BUILDER::set_int_setting(both, 95, 0);
    both->accept(&calc);
    ASSERT_EQ(count(98), 1);
    // The state is read without a visit, so values without delays in the model can be used.
    // Negative settings are kept as they are.
    TIS_JEBROV_SERDES_DPA_UTIL state;
    CDB_ATOM_NODE* other = m_netlist.add_atom(CDB_ATOM_JEBROV_SERDES_DPA_ENUM);
    CDB_TEST_NETLIST_BUILDER::set_int_setting(other, 96, 3);
    CDB_TEST_NETLIST_BUILDER::set_int_setting(other, 95, -2);
    calc.set_serdes_dpa_state(&state, other);
    EXPECT_EQ(state.get_tx_delay_chain_setting(), 3);
    EXPECT_EQ(state.get_rx_delay_chain_setting(), -2);
    EXPECT_EQ(node_of(both)->get_link(), root->get_node(wbv_ne(16)));

    // An absent setting is not taken as 0, in contrast to the LVDS receiver in the next test:
    // either one missing is fatal and names its direction.
    CDB_ATOM_NODE* no_tx = m_netlist.add_atom(CDB_ATOM_JEBROV_SERDES_DPA_ENUM);
    CDB_TEST_NETLIST_BUILDER::set_int_setting(no_tx, 95, 1);
    EXPECT_FATAL_INTERNAL_ERROR(no_tx->accept(&calc), "Failed to get TX output path delay engineering bit!", "TIS");
    CDB_ATOM_NODE* no_rx = m_netlist.add_atom(CDB_ATOM_JEBROV_SERDES_DPA_ENUM);
    CDB_TEST_NETLIST_BUILDER::set_int_setting(no_rx, 96, 1);
    EXPECT_FATAL_INTERNAL_ERROR(no_rx->accept(&calc), "Failed to get RX input path delay engineering bit!", "TIS");
    // Still the single util from the first atom, so the two failed visits have registered nothing.
    EXPECT_EQ(count(98), 1);
}

TEST_F(WolmerkvBlockVisits, LvdsWithoutSettingSharesWithSettingZero)
{
    // The visits compute, so the model needs delays for both settings used here, 0 and 3.
    std::unique_ptr<DTM_NODE> root(wbv_chain_model({0, 3}));
    WBV_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    CDB_ATOM_NODE* zero = m_netlist.add_atom(CDB_ATOM_WOLMERKV_LVDS_RX_ENUM);
    CDB_TEST_NETLIST_BUILDER::set_int_setting(zero, 95, 0);
    CDB_ATOM_NODE* unset = m_netlist.add_atom(CDB_ATOM_WOLMERKV_LVDS_RX_ENUM);
    CDB_ATOM_NODE* three = m_netlist.add_atom(CDB_ATOM_WOLMERKV_LVDS_RX_ENUM);
    CDB_TEST_NETLIST_BUILDER::set_int_setting(three, 95, 3);
    // The order fixes the indexes: the atom with 0 registers util 0, the one without a setting
    // reuses it, and the one with 3 becomes util 1.
    for (CDB_ATOM_NODE* atom : {zero, unset, three})
        atom->accept(&calc);
    ASSERT_EQ(count(40), 2);
    EXPECT_EQ(node_of(unset), node_of(zero));
    EXPECT_EQ(util<TIS_WOLMERKV_LVDS_RX_UTIL>(40, 1)->get_delay_chain_setting(), 3);
    EXPECT_EQ(node_of(three)->get_link(), root->get_node(wbv_ne(14)));

    DTM_NODE empty;
    WBV_CALCULATOR lacking(&empty, &m_store, nullptr, true);
    // No transmitter has been visited in this store yet, so this atom cannot reuse a util and
    // needs the node that the empty tree lacks.
    CDB_ATOM_NODE* other_tx = m_netlist.add_atom(CDB_ATOM_WOLMERKV_LVDS_TX_ENUM);
    EXPECT_FATAL_INTERNAL_ERROR(other_tx->accept(&lacking), "Can't find the LVSD_TX timing node", "TIS");
}

TEST_F(WolmerkvBlockVisits, PseudoDifferentialOutputsKeyedByTheirPadSide)
{
    // Pad 0 says it is on side 46 (bool 3); the other output has no pad (side 47).
    DEV_TEST_DEVICE_BUILDER b;
    // The device from SetUp is replaced by one whose pad 0 carries a global id and the side flag.
    b.create_basic_info(static_cast<DEV_FAMILY_ENUM>(51), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
    b.create_die_info();
    b.create_pad_info();
    b.set_pad_int(0, DEV_PAD_INT_GLOBAL_ID, 0);
    b.set_pad_bool(0, static_cast<DEV_PAD_BOOL_DATA_ENUM>(3), true);
    dmgr_test_set_current_device(b.build());
    // Builds the chain by which an output gets its side: output to buffer to pad, with the pad at
    // location 0. Each call adds new atoms, so it can be used for both stores.
    auto with_pad = [&]() {
        CDB_ATOM_NODE* out = m_netlist.add_atom(CDB_ATOM_WOLMERKV_PSEUDO_DIFF_OUT_ENUM);
        CDB_ATOM_NODE* obuf = m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_OBUF_ENUM);
        CDB_ATOM_NODE* pad = m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_PAD_ENUM, "pin0");
        CDB_TEST_NETLIST_BUILDER::add_kind(pad, CDB_ATOM_KIND_IO_PAD);
        CDB_TEST_NETLIST_BUILDER::set_location(pad, 0, static_cast<DEV_ELEMENT_ENUM>(163));
        CDB_TEST_NETLIST_BUILDER::connect(out, wbv_out(114), obuf, wbv_in(9));
        CDB_TEST_NETLIST_BUILDER::connect(obuf, wbv_out(114), pad, wbv_in(1));
        return out;
    };

    std::unique_ptr<DTM_NODE> keyed(wbv_model({{220}, {220, 46}, {220, 47}}));
    {
        WBV_CALCULATOR calc(keyed.get(), &m_store, nullptr, true);
        CDB_ATOM_NODE* side_46 = with_pad();
        CDB_ATOM_NODE* side_47 = m_netlist.add_atom(CDB_ATOM_WOLMERKV_PSEUDO_DIFF_OUT_ENUM);
        side_46->accept(&calc);
        side_47->accept(&calc);
        ASSERT_EQ(count(54), 2);
        EXPECT_EQ(util<TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL>(54, 0)->get_io_type(), 46);
        EXPECT_EQ(util<TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL>(54, 1)->get_io_type(), 47);
        EXPECT_EQ(node_of(side_47)->get_link(), keyed->get_node(wbv_ne(220), wbv_ne(47)));
    }
    // A second store, because the first one already holds the keyed utils of both sides.
    TIS_MANAGER_IMPL store(0);
    store.set_timing_model(static_cast<dat_timing_models>(0));
    store.set_device(new TIS_WOLMERKV_DEVICE(4));
    std::unique_ptr<DTM_NODE> unkeyed(wbv_model({{220}}));
    WBV_CALCULATOR calc(unkeyed.get(), &store, nullptr, true);
    CDB_ATOM_NODE* side_46 = with_pad();
    CDB_ATOM_NODE* side_47 = m_netlist.add_atom(CDB_ATOM_WOLMERKV_PSEUDO_DIFF_OUT_ENUM);
    side_46->accept(&calc);
    side_47->accept(&calc);
    auto* registry = dynamic_cast<TIS_WOLMERKV_DEVICE*>(store.get_device());
    // With only the unkeyed node 220 in the tree the side no longer separates the outputs, so the
    // two atoms share one util and one node.
    ASSERT_EQ(registry->get_num_utils(TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL_ENUM), 1);
    EXPECT_EQ(store.get_dtm_node(static_cast<unsigned>(side_47->get_id())),
              store.get_dtm_node(static_cast<unsigned>(side_46->get_id())));

    DTM_NODE empty;
    WBV_CALCULATOR lacking(&empty, &store, nullptr, true);
    // Registered already: no template needed; the first of a new store needs one.
    m_netlist.add_atom(CDB_ATOM_WOLMERKV_PSEUDO_DIFF_OUT_ENUM)->accept(&lacking);
    TIS_MANAGER_IMPL other(0);
    other.set_timing_model(static_cast<dat_timing_models>(0));
    other.set_device(new TIS_WOLMERKV_DEVICE(4));
    WBV_CALCULATOR first(&empty, &other, nullptr, true);
    EXPECT_FATAL_INTERNAL_ERROR(m_netlist.add_atom(CDB_ATOM_WOLMERKV_PSEUDO_DIFF_OUT_ENUM)->accept(&first),
                                "Can't find the PSEUDO_DIFF_OUT timing node", "TIS");
}
