// Group-C visits of the memory-interface blocks: the kinds that share one util, the side- and
// pad-keyed kinds, the DQS delay chain and the output alignment.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cdb_atom_test.h"
#include "cga_interface.h"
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
// The tests name tree keys, ports and settings by plain integers. These four casts turn them into
// the enum types the interfaces take; they check nothing, so a wrong number only shows up as a
// failed lookup or expectation.
DTM_NODE_ENUM wdv_ne(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}
DB_INPUT_PORT_TYPE wdv_in(int port)
{
    return static_cast<DB_INPUT_PORT_TYPE>(port);
}
DB_OUTPUT_PORT_TYPE wdv_out(int port)
{
    return static_cast<DB_OUTPUT_PORT_TYPE>(port);
}
CGA_UINT_DATA_ENUM wdv_chain(int key)
{
    return static_cast<CGA_UINT_DATA_ENUM>(key);
}

class WDV_CALCULATOR : public TIS_WOLMERKV_ATOM_CALCULATOR
{
public:
    using TIS_WOLMERKV_ATOM_CALCULATOR::TIS_WOLMERKV_ATOM_CALCULATOR;
};

// Answers each request for PLL data with null, so the visits run without PLL information. The
// fixture registers its own instance by address.
class WDV_NO_PLL_INFO : public TIS_PLL_INFO_PROVIDER
{
public:
    TIS_PLL_INFO* create_pll_info(DEV_FAMILY_ENUM, const DTM_NODE*, TIS_MANAGER_IMPL*) override { return nullptr; }
};

// A node with a MIN subtree at every path.
DTM_NODE* wdv_model(std::initializer_list<std::vector<int>> paths)
{
    // The paths {127}, {127, 46} give node 127 with children 170 and 46, and node 46 with its own
    // child 170. The caller takes over the finished tree and holds it in a unique_ptr.
    DTM_TEST_TREE_BUILDER tree;
    for (const auto& path : paths)
    {
        DTM_NODE* node = tree.root();
        for (int e : path)
        {
            // An existing node is reused, so paths with a common prefix share it instead of
            // producing twin nodes with the same key.
            if (node->get_node(wdv_ne(e)) == nullptr)
                node->add_node(new DTM_NODE(wdv_ne(e)));
            node = node->get_node(wdv_ne(e));
        }
        // Only the last node of a path gets the MIN child. A node that is merely passed through
        // has none unless its own path is listed too.
        if (node->get_node(wdv_ne(170)) == nullptr)
            node->add_node(new DTM_NODE(wdv_ne(170)));
    }
    return tree.take();
}

// Die locations: 0 on the left column (side 46), 1 on the top row (47), 2 inside (0); pads 0
// and 1 sit at locations 0 and 1.
constexpr int WDV_PLACES[][2] = {{0, 1}, {2, 0}, {1, 1}};

// Combines state owned by the fixture (store, netlist, pads) with process-wide test state: current
// device, die, process model, PLL provider and message capture. SetUp installs the global part and
// TearDown takes it away, so no test sees the settings of the one before.
class WolmerkvDdrVisits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        msg_test_start_capture();
        tis_register_pll_info_provider(&m_no_pll_info);
        set_device({});
        // The order of add_location fixes the location numbers: (0, 1) becomes 0, (2, 0) becomes 1
        // and (1, 1) becomes 2. Tests place atoms by these numbers, so reordering WDV_PLACES
        // changes the side each atom lies on.
        DYGR_TEST_DIE_BUILDER die;
        for (const auto& place : WDV_PLACES)
            die.add_location(place[0], place[1], 0);
        die.set_grid(4, 4);
        std::string error;
        auto description = die.build(&error);
        // A fatal assertion in SetUp makes gtest skip the test body, while TearDown still runs and
        // undoes the steps already taken.
        ASSERT_TRUE(description) << error;
        dygr_test_install_die(description);
        // Model 0 is also the one for which set_device installs the tree root. The process model
        // below is registered for the store's own model and corner, so this call has to come
        // first.
        m_store.set_timing_model(static_cast<dat_timing_models>(0));
        sin_test_add_process_model(m_store.get_timing_model(), m_store.get_timing_corner());
        m_store.set_device(new TIS_WOLMERKV_DEVICE(4));
    }
    void TearDown() override
    {
        // The provider is a member of the fixture, so it is unregistered here, before the member
        // is destroyed and the registered address would dangle.
        tis_register_pll_info_provider(nullptr);
        sin_test_reset();
        dygr_test_reset();
        dmgr_test_reset();
        msg_test_stop_capture();
    }
    // A family-18 device (its DQS delay chains add no chain delay) with pad 0 on side 46 and the
    // basic-information items declared.
    void set_device(std::vector<int> basic_bools)
    {
        // Makes a new device the current one, so a test may call this again between cases. Each
        // call also installs an empty tree root for timing model 0; the trees that the tests
        // search go straight to the calculator.
        DEV_TEST_DEVICE_BUILDER b;
        b.create_basic_info(static_cast<DEV_FAMILY_ENUM>(18), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
        b.create_die_info();
        b.create_pad_info();
        for (int pad = 0; pad < 2; ++pad)
            b.set_pad_int(pad, DEV_PAD_INT_GLOBAL_ID, pad);
        // Only pad 0 gets this flag. Pad 1 is left without it, and the tests expect side 47 there.
        b.set_pad_bool(0, static_cast<DEV_PAD_BOOL_DATA_ENUM>(3), true);
        // Each listed item is set to false. A case that lists an item therefore differs from one
        // that doesn't by the item being declared, not by its being true.
        for (int item : basic_bools)
            b.set_basic_bool(static_cast<DEV_BASIC_INFO_BOOL_DATA_ENUM>(item), false);
        dmgr_test_set_current_device(b.build());
        DTM_TEST_TREE_BUILDER model;
        dmgr_test_set_dtm_root_node(static_cast<dat_timing_models>(0), model.take());
    }

    TIS_WOLMERKV_DEVICE* device() { return dynamic_cast<TIS_WOLMERKV_DEVICE*>(m_store.get_device()); }
    // Gives the timing node the store holds for the atom's id, or null when a visit found no
    // template, as for node 370 in the shared-kinds test.
    DTM_NODE* node_of(const CDB_ATOM_NODE* atom) { return m_store.get_dtm_node(static_cast<unsigned>(atom->get_id())); }
    int count(int type) { return device()->get_num_utils(static_cast<TIS_WOLMERKV_UTIL_TYPE>(type)); }
    template <class UTIL>
    UTIL* util(int type, int i)
    {
        // The cast yields null if the util at this index has another class, and callers
        // dereference the result at once, so UTIL has to match the type number.
        return dynamic_cast<UTIL*>(device()->get_util(static_cast<TIS_WOLMERKV_UTIL_TYPE>(type), i));
    }
    // Returns the captured texts in the order they were issued. Tests that compare the whole list
    // thus also fail on an extra or repeated message.
    std::vector<std::string> traces()
    {
        std::vector<std::string> texts;
        for (const auto& m : msg_test_get_messages())
            texts.push_back(m.text);
        return texts;
    }

    CDB_ATOM_NODE* add_pad(int pad)
    {
        // The pad number serves as name suffix and as die location, so pad 0 lies on the left
        // column and pad 1 on the top row.
        CDB_ATOM_NODE* atom = m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_PAD_ENUM, "pin" + std::to_string(pad));
        CDB_TEST_NETLIST_BUILDER::add_kind(atom, CDB_ATOM_KIND_IO_PAD);
        CDB_TEST_NETLIST_BUILDER::set_location(atom, pad, static_cast<DEV_ELEMENT_ENUM>(163));
        return atom;
    }
    // A DQS delay chain whose strobe input comes from the input buffer of the pad (none: -1).
    CDB_ATOM_NODE* add_dqs_delay_chain(int pad, CDB_ATOM_TYPE type = CDB_ATOM_WOLMERKV_DQS_DELAY_CHAIN_ENUM)
    {
        // The buffer is created even for pad -1. The chain is then still driven by an input buffer
        // and passes that check, so the search goes on to the missing pad. For other values m_pads
        // must be filled beforehand, since at() throws on a bad index.
        CDB_ATOM_NODE* ibuf = m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_IBUF_ENUM);
        if (pad >= 0)
            CDB_TEST_NETLIST_BUILDER::connect(m_pads.at(pad), wdv_out(1), ibuf, wdv_in(9));
        CDB_ATOM_NODE* chain = m_netlist.add_atom(type);
        CDB_TEST_NETLIST_BUILDER::connect(ibuf, wdv_out(114), chain, wdv_in(558));
        return chain;
    }

    WDV_NO_PLL_INFO m_no_pll_info;
    TIS_MANAGER_IMPL m_store{0};
    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(18)};
    // Filled by each test that needs pads; the index is the pad number used in the case tables and
    // by add_dqs_delay_chain.
    std::vector<CDB_ATOM_NODE*> m_pads;
};
}  // namespace

// Visits two atoms per row, of two families where the row names two types, and expects the second
// to find the util and timing node of the first.
TEST_F(WolmerkvDdrVisits, SharedKindsOneUtilAcrossFamilies)
{
    const struct
    {
        CDB_ATOM_TYPE first;
        CDB_ATOM_TYPE second;
        // The util types differ from row to row, so one store can serve the whole table and each
        // count still has to be exactly 1.
        int type;
        int node;
    } cases[] = {
        {CDB_ATOM_WOLMERKV_DLL_ENUM, CDB_ATOM_JEBROV_DLL_ENUM, 22, 123},
        {CDB_ATOM_WOLMERKV_DLL_OFFSET_CTRL_ENUM, CDB_ATOM_WOLMERKV_DLL_OFFSET_CTRL_ENUM, 23, 124},
        {CDB_ATOM_WOLMERKV_DELAY_CHAIN_ENUM, CDB_ATOM_JEBROV_DELAY_CHAIN_ENUM, 21, 128},
        {CDB_ATOM_WOLMERKV_IO_CONFIG_ENUM, CDB_ATOM_JEBROV_IO_CONFIG_ENUM, 39, 133},
        {CDB_ATOM_WOLMERKV_DQS_CONFIG_ENUM, CDB_ATOM_JEBROV_DQS_CONFIG_ENUM, 38, 134},
        {CDB_ATOM_WOLMERKV_LEVELING_DELAY_CHAIN_ENUM, CDB_ATOM_JEBROV_LEVELING_DELAY_CHAIN_ENUM, 29, 303},
        {CDB_ATOM_WOLMERKV_CLK_PHASE_SELECT_ENUM, CDB_ATOM_JEBROV_CLK_PHASE_SELECT_ENUM, 20, 304},
        {CDB_ATOM_WOLMERKV_DUTY_CYCLE_ADJUSTMENT_ENUM, CDB_ATOM_WOLMERKV_DUTY_CYCLE_ADJUSTMENT_ENUM, 26, 306},
        {CDB_ATOM_WOLMERKV_READ_FIFO_ENUM, CDB_ATOM_WOLMERKV_READ_FIFO_ENUM, 31, 369},
        {CDB_ATOM_WOLMERKV_READ_FIFO_READ_ENABLE_ENUM, CDB_ATOM_WOLMERKV_READ_FIFO_READ_ENABLE_ENUM, 32, 370},
    };
    // Every node but the read FIFO's read enable.
    std::unique_ptr<DTM_NODE> root(
        wdv_model({{123}, {124}, {128}, {133}, {134}, {303}, {304}, {306}, {369}}));
    WDV_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        CDB_ATOM_NODE* a = m_netlist.add_atom(c.first);
        CDB_ATOM_NODE* b = m_netlist.add_atom(c.second);
        a->accept(&calc);
        b->accept(&calc);
        ASSERT_EQ(count(c.type), 1);
        EXPECT_EQ(node_of(b), node_of(a));
        // The model has no node 370. The visit still registers a single util but leaves both atoms
        // without a timing node, and it raises no fatal error.
        if (c.node == 370)
        {
            EXPECT_EQ(node_of(a), nullptr);
            continue;
        }
        // The generic visit's clone is not linked.
        ASSERT_NE(node_of(a), nullptr);
        // The atom's node is a copy, not the template itself, and finding key 170 in it shows that
        // the MIN subtree came along.
        EXPECT_NE(node_of(a), root->get_node(wdv_ne(c.node)));
        EXPECT_NE(node_of(a)->get_node(wdv_ne(170)), nullptr);
    }
}

// Runs each kind against a model with nodes for sides 46 and 47 and against one with the plain
// node only, then checks when a missing template is fatal.
TEST_F(WolmerkvDdrVisits, SideKeyedBlocksFallBackToTheUnkeyedNode)
{
    const struct
    {
        CDB_ATOM_TYPE type;
        int util_type;
        int node;
        const char* block;
    } cases[] = {{CDB_ATOM_WOLMERKV_DQS_ENABLE_CTRL_ENUM, 25, 127, "DQS_ENABLE_CTRL"},
                 {CDB_ATOM_JEBROV_DQS_ENABLE_CTRL_ENUM, 25, 127, "DQS_ENABLE_CTRL"},
                 {CDB_ATOM_WOLMERKV_IO_CLOCK_DIVIDER_ENUM, 28, 129, "IO_CLOCK_DIVIDER"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        for (bool keyed : {true, false})
        {
            // A new store per run starts with no utils registered. With the shared store, utils
            // from the keyed run would spoil the count of the unkeyed one.
            TIS_MANAGER_IMPL store(0);
            store.set_timing_model(static_cast<dat_timing_models>(0));
            store.set_device(new TIS_WOLMERKV_DEVICE(4));
            auto* registry = dynamic_cast<TIS_WOLMERKV_DEVICE*>(store.get_device());
            std::unique_ptr<DTM_NODE> root(keyed ? wdv_model({{c.node}, {c.node, 46}, {c.node, 47}})
                                                 : wdv_model({{c.node}}));
            WDV_CALCULATOR calc(root.get(), &store, nullptr, true);
            CDB_ATOM_NODE* left = m_netlist.add_atom(c.type);
            CDB_TEST_NETLIST_BUILDER::set_location(left, 0, static_cast<DEV_ELEMENT_ENUM>(1));
            CDB_ATOM_NODE* top = m_netlist.add_atom(c.type);
            CDB_TEST_NETLIST_BUILDER::set_location(top, 1, static_cast<DEV_ELEMENT_ENUM>(1));
            CDB_ATOM_NODE* inside = m_netlist.add_atom(c.type);
            CDB_TEST_NETLIST_BUILDER::set_location(inside, 2, static_cast<DEV_ELEMENT_ENUM>(1));
            for (CDB_ATOM_NODE* atom : {left, top, inside})
                atom->accept(&calc);
            const auto type = static_cast<TIS_WOLMERKV_UTIL_TYPE>(c.util_type);
            // In the keyed model the three atoms resolve to 46, 47 and the unkeyed node, which
            // makes three utils. Without side nodes all of them fall back to the unkeyed node and
            // share one.
            ASSERT_EQ(registry->get_num_utils(type), keyed ? 3 : 1);
            const DTM_NODE* left_node = store.get_dtm_node(static_cast<unsigned>(left->get_id()));
            const DTM_NODE* top_node = store.get_dtm_node(static_cast<unsigned>(top->get_id()));
            ASSERT_NE(left_node, nullptr);
            if (keyed)
            {
                // Unlike the generic kinds, these nodes keep a link to their template, so the link
                // tells which node of the model was chosen.
                EXPECT_EQ(left_node->get_link(), root->get_node(wdv_ne(c.node), wdv_ne(46)));
                EXPECT_EQ(top_node->get_link(), root->get_node(wdv_ne(c.node), wdv_ne(47)));
            }
            else
            {
                EXPECT_EQ(top_node, left_node);
                EXPECT_EQ(left_node->get_link(), root->get_node(wdv_ne(c.node)));
            }
            // Registered configurations need no template; a new one does.
            DTM_NODE empty;
            WDV_CALCULATOR lacking(&empty, &store, nullptr, true);
            // Location 2 lies inside the die, with side 0. That is the configuration `inside`
            // registered in both runs, so the lookup succeeds in the store although this
            // calculator's model is empty.
            CDB_ATOM_NODE* again = m_netlist.add_atom(c.type);
            CDB_TEST_NETLIST_BUILDER::set_location(again, 2, static_cast<DEV_ELEMENT_ENUM>(1));
            again->accept(&lacking);
            EXPECT_EQ(store.get_dtm_node(static_cast<unsigned>(again->get_id())),
                      store.get_dtm_node(static_cast<unsigned>(inside->get_id())));
            // With no util registered in this store, the same empty model has to end in the fatal
            // error on the first visit.
            TIS_MANAGER_IMPL fresh(0);
            fresh.set_timing_model(static_cast<dat_timing_models>(0));
            fresh.set_device(new TIS_WOLMERKV_DEVICE(4));
            WDV_CALCULATOR first(&empty, &fresh, nullptr, true);
            EXPECT_FATAL_INTERNAL_ERROR(m_netlist.add_atom(c.type)->accept(&first),
                                        std::string("Can't find the ") + c.block + " timing node", "TIS");
        }
    }
}

TEST_F(WolmerkvDdrVisits, PadKeyedBlocksAssumeTheHpadWithoutPad)
{
    m_pads = {add_pad(0), add_pad(1)};
    // Block 131 has nodes for both sides, while 132 has only the unkeyed one. This is what makes
    // the two halves of the test come out differently.
    std::unique_ptr<DTM_NODE> root(wdv_model({{131}, {131, 46}, {131, 47}, {132}}));
    WDV_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    msg_test_set_debug_level(2);
    // Drops what was logged so far, because the final check compares the complete list of
    // messages.
    msg_test_clear_messages();
    // Input phase alignments: behind a DDIO input of pad 1 (side 47), and without source.
    CDB_ATOM_NODE* ibuf = m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_IBUF_ENUM);
    CDB_TEST_NETLIST_BUILDER::connect(m_pads[1], wdv_out(1), ibuf, wdv_in(9));
    CDB_ATOM_NODE* ddio = m_netlist.add_atom(CDB_ATOM_WOLMERKV_DDIO_IN_ENUM);
    CDB_TEST_NETLIST_BUILDER::connect(ibuf, wdv_out(114), ddio, wdv_in(20));
    CDB_ATOM_NODE* aligned = m_netlist.add_atom(CDB_ATOM_WOLMERKV_INPUT_PHASE_ALIGNMENT_ENUM);
    CDB_TEST_NETLIST_BUILDER::connect(ddio, wdv_out(3), aligned, wdv_in(20));
    CDB_ATOM_NODE* lone = m_netlist.add_atom(CDB_ATOM_WOLMERKV_INPUT_PHASE_ALIGNMENT_ENUM);
    // The visiting order sets the util indexes checked below: `aligned` gets 0 and `lone` gets 1.
    aligned->accept(&calc);
    lone->accept(&calc);
    ASSERT_EQ(count(11), 2);
    // Side 47 is found by walking back from the alignment through the DDIO input and the input
    // buffer to pad 1. The atom without a source gets 46, the side assumed when no pad is found.
    EXPECT_EQ(util<TIS_WOLMERKV_INPUT_PHASE_ALIGNMENT_UTIL>(11, 0)->get_io_type(), 47);
    EXPECT_EQ(util<TIS_WOLMERKV_INPUT_PHASE_ALIGNMENT_UTIL>(11, 1)->get_io_type(), 46);
    EXPECT_EQ(node_of(lone)->get_link(), root->get_node(wdv_ne(131), wdv_ne(46)));
    // Half-rate inputs: the model has no pad-keyed node, so all share the unkeyed one.
    CDB_ATOM_NODE* half = m_netlist.add_atom(CDB_ATOM_WOLMERKV_HALF_RATE_INPUT_ENUM);
    CDB_TEST_NETLIST_BUILDER::connect(ddio, wdv_out(3), half, wdv_in(20));
    CDB_ATOM_NODE* lone_half = m_netlist.add_atom(CDB_ATOM_WOLMERKV_HALF_RATE_INPUT_ENUM);
    half->accept(&calc);
    lone_half->accept(&calc);
    // One atom reaches pad 1 and the other assumes side 46, but 132 has a node for neither. Both
    // drop to type 0 and so end up in the same util.
    ASSERT_EQ(count(27), 1);
    EXPECT_EQ(util<TIS_WOLMERKV_HALF_RATE_INPUT_UTIL>(27, 0)->get_io_type(), 0);
    EXPECT_EQ(node_of(lone_half), node_of(half));
    // One message comes from each atom without a source, in visiting order, and none from the two
    // that reach pad 1. The texts are compared letter for letter.
    EXPECT_EQ(traces(), (std::vector<std::string>{
                            "WARNING!!! Couldn't find the pad for this INPUT_PHASE_ALIGNMENT, assuming HPAD",
                            "WARNIONG!!! Couldn't find the pad for this HALF_RATE_INPUT, assuming HPAD"}));
}

// Checks how settings of the strobe pad are turned into the util's chain settings, by calling the
// state method directly instead of visiting an atom.
TEST_F(WolmerkvDdrVisits, DqsDelayChainSettingsFromItsStrobePad)
{
    const struct
    {
        const char* what;
        bool item_134;
        // Setting number and value as put on pad 0. With {149, 4} and {19, 9} the util holds 9
        // under key 149: the value of 19 is stored there and wins over 149's own.
        std::vector<std::pair<int, unsigned>> pad_settings;
        // A value of 0 is a real setting and differs from -1, as the row "19 alone" shows.
        int key_149;  // -1: none
        int key_304;
    } cases[] = {
        {"149 only", true, {{149, 4}}, 4, -1},
        {"19 replaces 149", true, {{149, 4}, {19, 9}}, 9, -1},
        {"19 alone", false, {{19, 0}}, 0, -1},
        {"304 with item 134", true, {{304, 7}}, -1, 7},
        {"304 without item 134", false, {{304, 7}}, -1, -1},
        {"nothing", true, {}, -1, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The device is rebuilt for each row because item 134 decides whether setting 304 is taken
        // over: the same value 7 yields 7 with the item and -1 without it.
        set_device(c.item_134 ? std::vector<int>{134} : std::vector<int>{});
        // New pads per row keep the settings of an earlier row from leaking into this one.
        m_pads = {add_pad(0), add_pad(1)};
        for (const auto& [setting, value] : c.pad_settings)
            CDB_TEST_NETLIST_BUILDER::set_uint_setting(m_pads[0], setting, value);
        // An empty model is enough here, since computing the state into a local util needs no
        // template.
        DTM_NODE root;
        WDV_CALCULATOR calc(&root, &m_store, nullptr, true);
        TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL u;
        calc.set_dqs_delay_chain_state(&u, add_dqs_delay_chain(0));
        EXPECT_EQ(u.get_io_type(), 46);
        EXPECT_EQ(u.get_delay_chain_setting(wdv_chain(149)), c.key_149);
        EXPECT_EQ(u.get_delay_chain_setting(wdv_chain(304)), c.key_304);
        // Setting 19 is expected under key 149 only, in no row under its own key.
        EXPECT_EQ(u.get_delay_chain_setting(wdv_chain(19)), -1);
    }
}

TEST_F(WolmerkvDdrVisits, DqsDelayChainVisitAndBrokenStrobes)
{
    m_pads = {add_pad(0), add_pad(1)};
    std::unique_ptr<DTM_NODE> root(wdv_model({{125}}));
    WDV_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    msg_test_set_debug_level(2);
    msg_test_clear_messages();
    // Two chains without pad behind their buffers: side 47, no settings, one util.
    CDB_ATOM_NODE* a = add_dqs_delay_chain(-1);
    CDB_ATOM_NODE* b = add_dqs_delay_chain(-1, CDB_ATOM_JEBROV_DQS_DELAY_CHAIN_ENUM);
    CDB_ATOM_NODE* padded = add_dqs_delay_chain(0);
    for (CDB_ATOM_NODE* atom : {a, b, padded})
        atom->accept(&calc);
    // The two chains without pad agree in side and settings although their families differ, so
    // they share util 0. The chain of pad 0 has side 46 and gets util 1.
    ASSERT_EQ(count(24), 2);
    EXPECT_EQ(util<TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL>(24, 0)->get_io_type(), 47);
    EXPECT_EQ(util<TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL>(24, 1)->get_io_type(), 46);
    EXPECT_EQ(node_of(b), node_of(a));
    // The side tells utils apart but is no key in the model here: this chain has side 46 and still
    // links to the plain node 125.
    EXPECT_EQ(node_of(padded)->get_link(), root->get_node(wdv_ne(125)));
    EXPECT_EQ(traces(), (std::vector<std::string>(2, "CUT_ATOM_IO::get_pad_from_buffer(io_ibuf) didn't return a PAD node")));

    CDB_ATOM_NODE* undriven = m_netlist.add_atom(CDB_ATOM_WOLMERKV_DQS_DELAY_CHAIN_ENUM);
    EXPECT_FATAL_INTERNAL_ERROR(undriven->accept(&calc), "DQSIN of DQS_DELAY_CHAIN must be driven by IBUF", "TIS");
    CDB_ATOM_NODE* from_register = m_netlist.add_atom(CDB_ATOM_WOLMERKV_DQS_DELAY_CHAIN_ENUM);
    // The strobe has a driver this time, but it is a register and not an input buffer, which ends
    // in the same error as no driver.
    CDB_TEST_NETLIST_BUILDER::connect(m_netlist.add_atom(CDB_ATOM_WOLMERKV_FF_ENUM), wdv_out(3), from_register,
                                      wdv_in(558));
    EXPECT_FATAL_INTERNAL_ERROR(from_register->accept(&calc), "DQSIN of DQS_DELAY_CHAIN must be driven by IBUF", "TIS");
    DTM_NODE empty;
    WDV_CALCULATOR lacking(&empty, &m_store, nullptr, true);
    // The setting makes this configuration new. Without it, pad 1 would give side 47 and no
    // settings, which the first two chains have already registered, and the visit would need no
    // template.
    CDB_TEST_NETLIST_BUILDER::set_uint_setting(m_pads[1], 149, 2);
    EXPECT_FATAL_INTERNAL_ERROR(add_dqs_delay_chain(1)->accept(&lacking), "Can't find the DQS_DELAY_CHAIN timing node",
                                "TIS");
}

// Checks the state computed for an output alignment: driver kind, side and clock choice, each
// taken from a different part of the atom's surroundings.
TEST_F(WolmerkvDdrVisits, OutputAlignmentState)
{
    m_pads = {add_pad(0), add_pad(1)};
    // The model knows (305, 166, 46) only.
    std::unique_ptr<DTM_NODE> root(wdv_model({{305, 166}, {305, 166, 46}}));
    WDV_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    msg_test_set_debug_level(2);
    const struct
    {
        const char* what;
        CDB_ATOM_TYPE driver;  // 0: none
        int pad;               // -1: none
        int setting_246;       // -1: absent
        // 958 stands for a DDIO output as driver and 957 for the other driver tried here; without
        // a driver the value stays 0.
        int driver_enum;
        int io;
        // 1029 is expected only where setting 246 is true. False and absent both give 1030.
        int clock;
    } cases[] = {
        {"DDIO output driver, side 46", CDB_ATOM_WOLMERKV_DDIO_OUT_ENUM, 0, 1, 958, 46, 1029},
        {"other driver, side 47 unknown", CDB_ATOM_WOLMERKV_FF_ENUM, 1, 0, 957, 0, 1030},
        {"no driver, no pad", static_cast<CDB_ATOM_TYPE>(0), -1, -1, 0, 0, 1030},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CDB_ATOM_NODE* atom = m_netlist.add_atom(CDB_ATOM_WOLMERKV_OUTPUT_ALIGNMENT_ENUM);
        if (c.driver != 0)
            CDB_TEST_NETLIST_BUILDER::connect(m_netlist.add_atom(c.driver), wdv_out(3), atom, wdv_in(20));
        if (c.pad >= 0)
        {
            CDB_ATOM_NODE* obuf = m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_OBUF_ENUM);
            // Here the pad is found forwards, from the alignment through the output buffer,
            // whereas the input blocks are traced back to theirs.
            CDB_TEST_NETLIST_BUILDER::connect(atom, wdv_out(3), obuf, wdv_in(9));
            CDB_TEST_NETLIST_BUILDER::connect(obuf, wdv_out(114), m_pads[c.pad], wdv_in(1));
        }
        if (c.setting_246 >= 0)
            CDB_TEST_NETLIST_BUILDER::set_bool_setting(atom, 246, c.setting_246 == 1);
        // Clearing per row ensures that a pad message found below was issued for this row.
        msg_test_clear_messages();
        TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL u;
        calc.set_output_alignment_state(&u, atom);
        EXPECT_EQ(u.get_mode_enum(), 166);
        EXPECT_EQ(u.get_driver_enum(), c.driver_enum);
        // Pad 1 lies on side 47, which the model lacks under (305, 166), so the second row falls
        // back to 0, the value the row without a pad also gets.
        EXPECT_EQ(u.get_io_type(), c.io);
        EXPECT_EQ(u.get_input_ff_clk_enum(), c.clock);
        bool traced = false;
        for (const auto& text : traces())
            traced = traced || text == "Couldn't find the pad for this OUTPUT_ALIGNMENT";
        // The message separates the two ways to type 0: it appears when there is no pad, but not
        // when the pad's side is merely unknown to the model.
        EXPECT_EQ(traced, c.pad < 0);
    }
}

// Visits one alignment with a pad and one without, and checks that only the first receives the
// output buffer's transition nodes in its own timing node.
TEST_F(WolmerkvDdrVisits, OutputAlignmentVisitCopiesTheBufferTransitions)
{
    m_pads = {add_pad(0), add_pad(1)};
    DTM_TEST_TREE_BUILDER tree;
    for (std::vector<int> path : {std::vector<int>{305, 166}, std::vector<int>{305, 166, 46}})
    {
        DTM_NODE* node = tree.root();
        for (int e : path)
        {
            if (node->get_node(wdv_ne(e)) == nullptr)
                node->add_node(new DTM_NODE(wdv_ne(e)));
            node = node->get_node(wdv_ne(e));
        }
        node->add_node(new DTM_NODE(wdv_ne(170)));
    }
    // The output buffer's transition nodes under key 69, in (8, 46, 166) and its MIN subtree.
    for (bool min : {false, true})
    {
        // The two condition arrays are read in parallel, one input and output pair per index. A
        // pair adds two levels, as in 8, 46, 166, input, output, 69; an entry of DTM_NODE_NONE
        // adds none, so 69 hangs directly below 166, or below its MIN child in the second pass.
        for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
        {
            std::vector<int> path{8, 46, 166};
            if (min)
                path.push_back(170);
            if (DTM_NODE::m_input_condition[p] != DTM_NODE_NONE)
            {
                path.push_back(DTM_NODE::m_input_condition[p]);
                path.push_back(DTM_NODE::m_output_condition[p]);
            }
            path.push_back(69);
            DTM_NODE* node = tree.root();
            for (int e : path)
            {
                // The paths share their leading nodes, so only missing ones are added; the
                // buffer's transitions thus collect in a single subtree.
                if (node->get_node(wdv_ne(e)) == nullptr)
                    node->add_node(new DTM_NODE(wdv_ne(e)));
                node = node->get_node(wdv_ne(e));
            }
        }
    }
    std::unique_ptr<DTM_NODE> root(tree.take());
    WDV_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    // Builds an output alignment that feeds the given pad through an output buffer, or one with no
    // fan-out for -1.
    auto aligned_to = [&](int pad) {
        CDB_ATOM_NODE* atom = m_netlist.add_atom(CDB_ATOM_WOLMERKV_OUTPUT_ALIGNMENT_ENUM);
        if (pad >= 0)
        {
            CDB_ATOM_NODE* obuf = m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_OBUF_ENUM);
            CDB_TEST_NETLIST_BUILDER::connect(atom, wdv_out(3), obuf, wdv_in(9));
            CDB_TEST_NETLIST_BUILDER::connect(obuf, wdv_out(114), m_pads[pad], wdv_in(1));
        }
        return atom;
    };
    CDB_ATOM_NODE* keyed = aligned_to(0);
    CDB_ATOM_NODE* unkeyed = aligned_to(-1);
    keyed->accept(&calc);
    unkeyed->accept(&calc);
    ASSERT_EQ(count(30), 2);
    EXPECT_EQ(node_of(keyed)->get_link(), root->get_node(wdv_ne(305), wdv_ne(166), wdv_ne(46)));
    // The template (305, 166, 46) has no such nodes itself, so finding them here shows they were
    // copied from the buffer's subtree, both at the top level and below MIN.
    EXPECT_NE(node_of(keyed)->get_node(wdv_ne(61), wdv_ne(60), wdv_ne(69)), nullptr);
    EXPECT_NE(node_of(keyed)->get_node(wdv_ne(170), wdv_ne(69)), nullptr);
    EXPECT_EQ(node_of(unkeyed)->get_link(), root->get_node(wdv_ne(305), wdv_ne(166)));
    // Without a pad the type is 0, and the model holds buffer transitions for side 46 only, so
    // nothing is copied.
    EXPECT_EQ(node_of(unkeyed)->get_node(wdv_ne(61), wdv_ne(60), wdv_ne(69)), nullptr);
    DTM_NODE empty;
    WDV_CALCULATOR lacking(&empty, &m_store, nullptr, true);
    CDB_ATOM_NODE* other = aligned_to(1);
    // With an empty model side 47 falls back to 0, which would match the configuration `unkeyed`
    // has registered. Setting 246 changes the clock from 1030 to 1029, so the configuration is new
    // and the missing template is noticed.
    CDB_TEST_NETLIST_BUILDER::set_bool_setting(other, 246, true);
    EXPECT_FATAL_INTERNAL_ERROR(other->accept(&lacking), "Can't find the OUTPUT_ALIGNMENT timing node", "TIS");
}
