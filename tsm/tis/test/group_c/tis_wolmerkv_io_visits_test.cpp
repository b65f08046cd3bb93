// Group-C visits of input and output buffers and DDIO registers: the buffers' states from their
// pads, assignments and surroundings, the clock-pad nodes, the messages and the clock
// uncertainties.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "acf_test.h"
#include "cdb_atom_test.h"
#include "cfg.h"
#include "cga_interface.h"
#include "cga_test.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "msg_test.h"
#include "sin_test.h"
#include "tis_common_util.h"
#include "tis_manager_impl.h"
#include "tis_pll_info_provider.h"
#include "tis_wolmerkv_atom_calculator.h"
#include "tis_wolmerkv_device.h"

namespace
{
DTM_NODE_ENUM wiv_ne(int value)
{
    // A plain cast with no lookup: a mistyped number still compiles and shows up later as a node
    // or port that is not found.
    return static_cast<DTM_NODE_ENUM>(value);
}
DB_INPUT_PORT_TYPE wiv_in(int port)
{
    return static_cast<DB_INPUT_PORT_TYPE>(port);
}
DB_OUTPUT_PORT_TYPE wiv_out(int port)
{
    return static_cast<DB_OUTPUT_PORT_TYPE>(port);
}

// The using declarations stand in the public part, so the tests can call the uncertainty lookup
// and look at the two queued message lists directly. The inherited constructors keep this class
// free of state of its own.
class WIV_CALCULATOR : public TIS_WOLMERKV_ATOM_CALCULATOR
{
public:
    using TIS_WOLMERKV_ATOM_CALCULATOR::TIS_WOLMERKV_ATOM_CALCULATOR;
    using TIS_WOLMERKV_ATOM_CALCULATOR::get_io_clock_uncertainty;
    using TIS_WOLMERKV_ATOM_CALCULATOR::IO_UNCERTAINTY_DDIO;
    using TIS_WOLMERKV_ATOM_CALCULATOR::IO_UNCERTAINTY_IBUF;
    using TIS_WOLMERKV_ATOM_CALCULATOR::IO_UNCERTAINTY_OBUF;
    using TIS_WOLMERKV_ATOM_CALCULATOR::m_input_transition_time_messages;
    using TIS_WOLMERKV_ATOM_CALCULATOR::m_output_pin_load_messages;
};

class WIV_NO_PLL_INFO : public TIS_PLL_INFO_PROVIDER
{
public:
    // Answering null for every request keeps PLL data out of these visits. The fixture registers
    // the provider by address, so the object has to live until TearDown has unregistered it.
    TIS_PLL_INFO* create_pll_info(DEV_FAMILY_ENUM, const DTM_NODE*, TIS_MANAGER_IMPL*) override { return nullptr; }
};

constexpr auto WIV_STANDARD = static_cast<DEV_IO_STANDARD_ENUM>(3);
// The die's locations and the device's pad numbers are both made from this count. A test that
// needs pad 4 has to raise it here, so that both grow together.
constexpr int WIV_PADS = 4;

// Linked-clone sources of a node: the transition nodes of `kind` under every transition pair,
// in the node and in its MIN subtree.
void wiv_transition_nodes(DTM_TEST_TREE_BUILDER& tree, std::vector<int> base, int kind)
{
    // The path is the base, then 170 for the MIN copy, then the transition pair, then the kind.
    // Base (8, 47) with kind 69 and the pair 61, 60 gives 8, 47, 61, 60, 69 and also 8, 47, 170,
    // 61, 60, 69.
    for (bool min : {false, true})
    {
        for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
        {
            std::vector<int> path = base;
            if (min)
                path.push_back(170);
            // The entry without a transition adds no pair, so the kind hangs directly below the
            // base or below its MIN node.
            if (DTM_NODE::m_input_condition[p] != DTM_NODE_NONE)
            {
                path.push_back(DTM_NODE::m_input_condition[p]);
                path.push_back(DTM_NODE::m_output_condition[p]);
            }
            path.push_back(kind);
            DTM_NODE* node = tree.root();
            for (int e : path)
            {
                // Nodes already present are reused. A second call with another kind thus puts it
                // beside the first one under the same transition nodes instead of building a
                // parallel branch.
                if (node->get_node(wiv_ne(e)) == nullptr)
                    node->add_node(new DTM_NODE(wiv_ne(e)));
                node = node->get_node(wiv_ne(e));
            }
        }
    }
}

DTM_NODE* wiv_walk(DTM_TEST_TREE_BUILDER& tree, std::vector<int> path)
{
    // Missing steps are created on the way and existing ones are kept, so paths with a common
    // start can be given in any order. The caller gets the last node and can add delays or
    // children to it.
    DTM_NODE* node = tree.root();
    for (int e : path)
    {
        if (node->get_node(wiv_ne(e)) == nullptr)
            node->add_node(new DTM_NODE(wiv_ne(e)));
        node = node->get_node(wiv_ne(e));
    }
    return node;
}

class WolmerkvIoVisits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        msg_test_start_capture();
        // The provider is a member of the fixture, so this registration must be undone in
        // TearDown, before the member is destroyed.
        tis_register_pll_info_provider(&m_no_pll_info);
        set_device(51);
        DYGR_TEST_DIE_BUILDER die;
        // Pads are numbered from 0 but placed from 1 in the second coordinate, so pad 3 has
        // position 4, inside the 10 by 10 grid.
        for (int pad = 0; pad < WIV_PADS; ++pad)
            die.add_location(0, pad + 1, 0);
        die.set_grid(10, 10);
        std::string error;
        auto description = die.build(&error);
        // A die that does not build ends SetUp with a fatal failure; gtest then skips the test
        // body but still runs TearDown, so the global state is reset in that case too.
        ASSERT_TRUE(description) << error;
        dygr_test_install_die(description);
        acf_test_set_project_open(true);
        sin_test_set_io_voltage(WIV_STANDARD, 2500);
        // The timing model has to be chosen before the next line, which registers the process
        // model under the store's current model and corner.
        m_store.set_timing_model(static_cast<dat_timing_models>(0));
        sin_test_add_process_model(m_store.get_timing_model(), m_store.get_timing_corner());
        m_store.set_device(new TIS_WOLMERKV_DEVICE(4));
    }
    void TearDown() override
    {
        // Unregistering comes first, while the provider still exists. The resets that follow clear
        // process-wide test state, which would otherwise carry assignments, refusals or simulation
        // results into the next test.
        tis_register_pll_info_provider(nullptr);
        cga_test_clear_refusals();
        acf_test_reset();
        sin_test_reset();
        dygr_test_reset();
        dmgr_test_reset();
        msg_test_stop_capture();
    }

    // The device with pads 0 .. 3; pad bools and basic-information bools that it declares.
    void set_device(int family, std::vector<std::pair<int, int>> pad_bools = {}, std::vector<int> basic_bools = {},
                    DEV_DEVICE_ENUM device = DEV_DEVICE_HULM6)
    {
        // Tests may call this again after SetUp to replace the device; the die, the store and the
        // netlist from SetUp stay as they are.
        DEV_TEST_DEVICE_BUILDER b;
        b.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), device, DEV_PART_GENERIC);
        b.create_die_info();
        b.create_pad_info();
        b.create_pkg_info(static_cast<DEV_PKG_ENUM>(0));
        for (int pad = 0; pad < WIV_PADS; ++pad)
            b.set_pad_int(pad, DEV_PAD_INT_GLOBAL_ID, pad);
        for (const auto& [pad, item] : pad_bools)
            b.set_pad_bool(pad, static_cast<DEV_PAD_BOOL_DATA_ENUM>(item), true);
        // Basic items are declared with the value false, whereas pad items are set to true. For
        // the basic items it is being declared that counts: with 87 and 83 declared this way the
        // chains 152 and 148 are read.
        for (int item : basic_bools)
            b.set_basic_bool(static_cast<DEV_BASIC_INFO_BOOL_DATA_ENUM>(item), false);
        dmgr_test_set_current_device(b.build());
        // An empty model is installed as the root for timing model 0. Tests that need templates
        // hand their own root to the calculator instead.
        DTM_TEST_TREE_BUILDER model;
        dmgr_test_set_dtm_root_node(static_cast<dat_timing_models>(0), model.take());
    }

    TIS_WOLMERKV_DEVICE* device() { return dynamic_cast<TIS_WOLMERKV_DEVICE*>(m_store.get_device()); }
    DTM_NODE* node_of(const CDB_ATOM_NODE* atom) { return m_store.get_dtm_node(static_cast<unsigned>(atom->get_id())); }
    template <class UTIL>
    UTIL* util(int type, int i)
    {
        // The cast gives null when the entry at this type and index is of another class, so a
        // wrong type number shows up at the first use of the result.
        return dynamic_cast<UTIL*>(device()->get_util(static_cast<TIS_WOLMERKV_UTIL_TYPE>(type), i));
    }
    template <class PORT>
    int uncertainty(const CDB_ATOM_NODE* atom, PORT port)
    {
        // Returns the rise value, or -1 when the port has no uncertainty recorded. It also checks
        // the symmetry on the way: an uncertainty of 25 must be stored as 25, 25, -25, -25.
        int r = 0, f = 0, mr = 0, mf = 0;
        if (!m_store.get_uncertainty_by_gid(static_cast<unsigned>(atom->get_id()), port, 0, 0,
                                            static_cast<tis_delay_adder_types>(5), &r, &f, &mr, &mf))
            return -1;
        EXPECT_EQ((std::vector<int>{f, mr, mf}), (std::vector<int>{r, -r, -r}));
        return r;
    }

    CDB_ATOM_NODE* add_pad(int pad, DEV_IO_STANDARD_ENUM standard = WIV_STANDARD)
    {
        // The name is what assignments are matched by, so an assignment for "pin0" reaches each
        // pad made with number 0. Calling this twice with one number gives two atoms with the same
        // name and location.
        CDB_ATOM_NODE* atom = m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_PAD_ENUM, "pin" + std::to_string(pad));
        CDB_TEST_NETLIST_BUILDER::add_kind(atom, CDB_ATOM_KIND_IO_PAD);
        CDB_TEST_NETLIST_BUILDER::set_location(atom, pad, static_cast<DEV_ELEMENT_ENUM>(163));
        CDB_TEST_NETLIST_BUILDER::set_enum_setting(atom, CGA_ENUM_IO_STANDARD, standard);
        return atom;
    }
    CDB_ATOM_NODE* add_ibuf(CDB_ATOM_NODE* pad)
    {
        CDB_ATOM_NODE* ibuf = m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_IBUF_ENUM);
        CDB_TEST_NETLIST_BUILDER::connect(pad, wiv_out(1), ibuf, wiv_in(9));
        CDB_TEST_NETLIST_BUILDER::add_oterm(ibuf, wiv_out(114));
        // The fifth and sixth values are the ones that come back as the buffer's rise and fall
        // delay, 250 ps and 240 ps. They are registered for m_store's model and corner, so a
        // calculator on another store must use the same ones.
        sin_test_set_result(SIN_TEST_INPUT, ibuf, m_store.get_timing_model(), m_store.get_timing_corner(), true,
                            {0, 0, 0, 0, 250e-12, 240e-12});
        return ibuf;
    }
    CDB_ATOM_NODE* add_obuf(CDB_ATOM_NODE* pad, int slew_rate = 0)
    {
        // Only the connection to the pad and the slew rate setting are made here. The data input,
        // port 9, stays open, and a test that needs a driver connects it.
        CDB_ATOM_NODE* obuf = m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_OBUF_ENUM);
        CDB_TEST_NETLIST_BUILDER::connect(obuf, wiv_out(114), pad, wiv_in(1));
        CDB_TEST_NETLIST_BUILDER::set_int_setting(obuf, CGA_INT_SLEW_RATE, slew_rate);
        return obuf;
    }

    WIV_NO_PLL_INFO m_no_pll_info;
    TIS_MANAGER_IMPL m_store{0};
    // The netlist stays in family 51 whatever device set_device installs. Expected uncertainties
    // follow from this family, even in tests that run on a family-18 device.
    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(51)};
};
}  // namespace

// --- Input buffers ---------------------------------------------------------------------------------

TEST_F(WolmerkvIoVisits, InputTransitionTimesTakeOneBranchEach)
{
    // The rate is 2000 ps, the default time, divided by the assigned time: 400 ps gives 5 and 200
    // ps gives 10, the highest rate accepted. 199 ps would give about 10.05, so it is refused and
    // the rate stays 1. Zero and negative times are refused too, -2147483647 counts as no
    // assignment, and with standards 0 and 1 a bad time is dropped without a message.
    const struct
    {
        const char* what;
        DEV_IO_STANDARD_ENUM standard;
        const char* rise;  // null: no assignment
        float rise_rate;
        const char* message;  // the start of the rise message's text, null: none
    } cases[] = {
        {"0 ps", WIV_STANDARD, "0", 1.0f,
         "Input Transition Time \"rise\" assignment of \"0\" ps on \"pin0\" is ignored because the value is too small. "
         "The minimum value of input transition time for the current I/O standard is \"200\" ps. Using the default "
         "input transition time, \"2000\" ps, for this I/O standard."},
        {"negative", WIV_STANDARD, "-5", 1.0f, "Input Transition Time \"rise\" assignment of \"-5\" ps"},
        {"no assignment", WIV_STANDARD, nullptr, 1.0f, nullptr},
        {"the absent value", WIV_STANDARD, "-2147483647", 1.0f, nullptr},
        {"1 ps: rate 2000", WIV_STANDARD, "1", 1.0f, "Input Transition Time \"rise\" assignment of \"1\" ps"},
        {"199 ps: rate above 10", WIV_STANDARD, "199", 1.0f, "Input Transition Time \"rise\" assignment of \"199\" ps"},
        {"200 ps: rate 10", WIV_STANDARD, "200", 10.0f, nullptr},
        {"400 ps", WIV_STANDARD, "400", 5.0f, nullptr},
        {"huge", WIV_STANDARD, "2147483646", static_cast<float>(2000.0 / 2147483646), nullptr},
        {"standard 0", static_cast<DEV_IO_STANDARD_ENUM>(0), "0", 1.0f, nullptr},
        {"standard 1", static_cast<DEV_IO_STANDARD_ENUM>(1), "-5", 1.0f, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Assignments stay in force until they are reset, so without this the time of the previous
        // case would still apply to "pin0". The project is opened again right after the reset, as
        // SetUp did.
        acf_test_reset();
        acf_test_set_project_open(true);
        if (c.rise != nullptr)
            acf_test_add_assignment(641, "pin0", c.rise);
        DTM_NODE root;
        // A calculator per case starts with an empty message list, which the check for cases
        // without a message depends on.
        WIV_CALCULATOR calc(&root, &m_store, nullptr, true);
        CDB_ATOM_NODE* ibuf = add_ibuf(add_pad(0, c.standard));
        TIS_WOLMERKV_IO_IBUF_UTIL u;
        u.set_manager(&m_store);
        calc.set_io_ibuf_state(&u, ibuf);
        EXPECT_FLOAT_EQ(u.get_rise_input_slew_rate(), c.rise_rate);
        EXPECT_FLOAT_EQ(u.get_fall_input_slew_rate(), 1.0f);
        EXPECT_EQ(u.get_rise_delay(), 250);
        EXPECT_EQ(u.get_fall_delay(), 240);
        if (c.message == nullptr)
        {
            EXPECT_TRUE(calc.m_input_transition_time_messages.empty());
            continue;
        }
        // Messages are queued during the visit and posted together. Clearing the capture just
        // before leaves the summary, 337003, and one detail line, 337004.
        msg_test_clear_messages();
        calc.post_all_messages();
        const auto messages = msg_test_get_messages();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].id, 337003u);
        EXPECT_EQ(messages[1].id, 337004u);
        // The search from position 0 makes this a prefix test, so most cases need to spell out
        // just the start of the text.
        EXPECT_EQ(messages[1].text.rfind(c.message, 0), 0u) << messages[1].text;
    }
}

TEST_F(WolmerkvIoVisits, InputMessagesInVisitOrderWithAnyPinName)
{
    // The odd name contains a control character, a bar and a quote, so it would come out damaged
    // if pin name and value were packed into one string with such separators. In the literal the
    // hex escape ends at the bar, which is not a hex digit.
    acf_test_add_assignment(641, "pin0", "0");
    acf_test_add_assignment(642, "pin0", "1");
    acf_test_add_assignment(642, "pin\x01|\"1", "-1");
    DTM_NODE root;
    WIV_CALCULATOR calc(&root, &m_store, nullptr, true);
    CDB_ATOM_NODE* first = add_ibuf(add_pad(0));
    // Built by hand with the same steps as add_pad, because that helper makes the name from the
    // pad number.
    CDB_ATOM_NODE* odd_pad = m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_PAD_ENUM, "pin\x01|\"1");
    CDB_TEST_NETLIST_BUILDER::add_kind(odd_pad, CDB_ATOM_KIND_IO_PAD);
    CDB_TEST_NETLIST_BUILDER::set_location(odd_pad, 1, static_cast<DEV_ELEMENT_ENUM>(163));
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(odd_pad, CGA_ENUM_IO_STANDARD, WIV_STANDARD);
    CDB_ATOM_NODE* second = add_ibuf(odd_pad);
    // The visiting order fixes the expected order of the messages: both of pin0 come first, rise
    // before fall, and then the one of the odd pin.
    for (CDB_ATOM_NODE* ibuf : {first, second})
    {
        TIS_WOLMERKV_IO_IBUF_UTIL u;
        u.set_manager(&m_store);
        calc.set_io_ibuf_state(&u, ibuf);
    }
    msg_test_clear_messages();
    calc.post_all_messages();
    const auto messages = msg_test_get_messages();
    // One summary and three details. The 3 in the summary counts refused assignments, not pins:
    // pin0 contributes two and the odd pin one.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].text.rfind("Following 3 input pins", 0), 0u);
    EXPECT_NE(messages[1].text.find("\"rise\" assignment of \"0\" ps on \"pin0\""), std::string::npos);
    EXPECT_NE(messages[2].text.find("\"fall\" assignment of \"1\" ps on \"pin0\""), std::string::npos);
    EXPECT_NE(messages[3].text.find("\"fall\" assignment of \"-1\" ps on \"pin\x01|\"1\""), std::string::npos);
}

TEST_F(WolmerkvIoVisits, FixedPinDelayFromTheProjectOption)
{
    DTM_NODE root;
    WIV_CALCULATOR calc(&root, &m_store, nullptr, true);
    // The fallback value is measured on pad 1, which has no option assigned, and then expected on
    // pad 0. This relies on both pads having the same pin delay.
    const CDB_ATOM_NODE* reference = add_pad(1);
    const int pad_delay = TIS_COMMON_UTIL::get_pin_delay(reference);
    // If the pad's own delay were 39 as well, the case "on" could not be told from the others, so
    // the test stops here in that event.
    ASSERT_NE(pad_delay, 39);
    const struct
    {
        const char* option;  // null: none
        int pin_delay;
    } cases[] = {{"on", 39}, {"off", pad_delay}, {"\x01garbage", pad_delay}, {nullptr, pad_delay}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.option != nullptr ? c.option : "none");
        acf_test_reset();
        acf_test_set_project_open(true);
        if (c.option != nullptr)
            acf_test_add_assignment(297, "pin0", c.option);
        // One pad serves an input and an output buffer in turn, which shows that both states read
        // the option from the pad's name. Just the text "on" selects 39; "off", garbage and no
        // option give the pad's own delay.
        CDB_ATOM_NODE* pad = add_pad(0);
        TIS_WOLMERKV_IO_IBUF_UTIL in;
        in.set_manager(&m_store);
        calc.set_io_ibuf_state(&in, add_ibuf(pad));
        EXPECT_EQ(in.get_pin_delay(), c.pin_delay);
        TIS_WOLMERKV_IO_OBUF_UTIL out;
        out.set_manager(&m_store);
        calc.set_io_obuf_state(&out, add_obuf(pad));
        EXPECT_EQ(out.get_pin_delay(), c.pin_delay);
    }
    // This buffer has no pad, so no pin name can be found. The util is null as well, which means
    // the name check has to come before the util is used.
    EXPECT_FATAL_INTERNAL_ERROR(calc.set_io_ibuf_state(nullptr, m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_IBUF_ENUM)),
                                "iname != NULL", "TIS");
}

// With the switch off, a family-9 buffer whose data reaches a DDIO input through a delay chain
// drives no core logic and records no T9 chain.  (The switch is read once per process.)
TEST_F(WolmerkvIoVisits, CaptureWalkWithTheSwitchOff)
{
    // This must come before the first buffer state is calculated, as the value is then kept for
    // the whole process.
    cfg_set_on("tis_enable_local_clock_routing_delay_annotation_from_ibuf", false);
    set_device(9, {}, {82});
    DTM_NODE root;
    WIV_CALCULATOR calc(&root, &m_store, nullptr, true);
    // The walk goes from the buffer through the delay chain to its end. A DDIO input or a read
    // FIFO captures the data at the pin, so the core is not driven and the chain setting stays at
    // -1; the core register counts as core logic, and the 3 from the pad is recorded.
    const struct
    {
        const char* what;
        CDB_ATOM_TYPE end;
        bool driving_core;
    } cases[] = {{"DDIO input", CDB_ATOM_WOLMERKV_DDIO_IN_ENUM, false},
                 {"read FIFO", CDB_ATOM_WOLMERKV_READ_FIFO_ENUM, false},
                 {"core register", CDB_ATOM_WOLMERKV_FF_ENUM, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CDB_ATOM_NODE* pad = add_pad(0);
        // The pad has the chain setting in all three cases, so the -1 results from where the data
        // goes and not from an unset chain.
        CDB_TEST_NETLIST_BUILDER::set_uint_setting(pad, 146, 3);
        CDB_ATOM_NODE* ibuf = add_ibuf(pad);
        CDB_ATOM_NODE* chain = m_netlist.add_atom(CDB_ATOM_WOLMERKV_DELAY_CHAIN_ENUM);
        CDB_ATOM_NODE* end = m_netlist.add_atom(c.end);
        CDB_TEST_NETLIST_BUILDER::connect(ibuf, wiv_out(114), chain, wiv_in(20));
        CDB_TEST_NETLIST_BUILDER::connect(chain, wiv_out(3), end, wiv_in(20));
        TIS_WOLMERKV_IO_IBUF_UTIL u;
        u.set_manager(&m_store);
        calc.set_io_ibuf_state(&u, ibuf);
        EXPECT_EQ(u.get_is_driving_core(), c.driving_core);
        EXPECT_EQ(u.get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(146)), c.driving_core ? 3 : -1);
    }
    // Family 9 leaves the switch as configured; a family-18 buffer in this place would have turned
    // it on.
    EXPECT_FALSE(tis_wolmerkv_is_local_clock_routing_delay_annotation_from_ibuf_on());
}

TEST_F(WolmerkvIoVisits, UsageWalkByThePortTheDataReaches)
{
    // Family 18 makes the switch count as on, which selects the walk by port usage instead of the
    // walk by atom type used in the test above.
    set_device(18, {}, {82});
    DTM_NODE root;
    WIV_CALCULATOR calc(&root, &m_store, nullptr, true);
    // The same DDIO input gives different answers by port: on data port 20 it keeps the core out,
    // on clock port 7 it counts as core, unless the clock comes through a DQS delay chain. A plain
    // delay chain before port 7 does not change the answer.
    const struct
    {
        const char* what;
        CDB_ATOM_TYPE chain;  // CDB_ATOM_TYPE(0): none
        CDB_ATOM_TYPE end;
        int usage;
        bool driving_core;
    } cases[] = {
        {"DDIO input data", static_cast<CDB_ATOM_TYPE>(0), CDB_ATOM_WOLMERKV_DDIO_IN_ENUM, 20, false},
        {"DDIO input clock", static_cast<CDB_ATOM_TYPE>(0), CDB_ATOM_WOLMERKV_DDIO_IN_ENUM, 7, true},
        {"through a delay chain", CDB_ATOM_WOLMERKV_DELAY_CHAIN_ENUM, CDB_ATOM_WOLMERKV_DDIO_IN_ENUM, 6913, false},
        {"DQS bus clock", CDB_ATOM_WOLMERKV_DQS_DELAY_CHAIN_ENUM, CDB_ATOM_WOLMERKV_DDIO_IN_ENUM, 7, false},
        {"clock phase select", CDB_ATOM_WOLMERKV_DQS_DELAY_CHAIN_ENUM, CDB_ATOM_WOLMERKV_CLK_PHASE_SELECT_ENUM, 552,
         false},
        {"plain delay chain clock", CDB_ATOM_WOLMERKV_DELAY_CHAIN_ENUM, CDB_ATOM_WOLMERKV_DDIO_IN_ENUM, 7, true},
        {"core logic", static_cast<CDB_ATOM_TYPE>(0), CDB_ATOM_WOLMERKV_LCELL_COMB_ENUM, 20, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CDB_ATOM_NODE* pad = add_pad(0);
        CDB_TEST_NETLIST_BUILDER::set_uint_setting(pad, 146, 5);
        CDB_ATOM_NODE* ibuf = add_ibuf(pad);
        CDB_ATOM_NODE* end = m_netlist.add_atom(c.end);
        // Usage and port are the same number except for 6913, which is a usage on the ordinary
        // data port 20. The usage is therefore set separately on the next line.
        CDB_ATOM_ITERM* data = CDB_TEST_NETLIST_BUILDER::add_iterm(end, wiv_in(c.usage == 6913 ? 20 : c.usage));
        CDB_TEST_NETLIST_BUILDER::set_usage(data, wiv_in(c.usage));
        if (c.chain != 0)
        {
            CDB_ATOM_NODE* chain = m_netlist.add_atom(c.chain);
            CDB_TEST_NETLIST_BUILDER::connect(ibuf, wiv_out(114), chain, wiv_in(558));
            // The two chain types drive their load from different output ports, 260 for the DQS
            // chain and 3 for the plain one, and the walk has to follow the right one.
            const bool dqs = c.chain == CDB_ATOM_WOLMERKV_DQS_DELAY_CHAIN_ENUM;
            CDB_TEST_NETLIST_BUILDER::connect(CDB_TEST_NETLIST_BUILDER::add_oterm(chain, wiv_out(dqs ? 260 : 3)), data);
        }
        else
            CDB_TEST_NETLIST_BUILDER::connect(ibuf->get_output_term_by_type(wiv_out(114), 0), data);
        TIS_WOLMERKV_IO_IBUF_UTIL u;
        u.set_manager(&m_store);
        calc.set_io_ibuf_state(&u, ibuf);
        EXPECT_EQ(u.get_is_driving_core(), c.driving_core);
        // The pad's setting 5 is recorded just when the buffer drives the core; -1 means that no
        // setting was recorded.
        EXPECT_EQ(u.get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(146)), c.driving_core ? 5 : -1);
    }
    EXPECT_TRUE(tis_wolmerkv_is_local_clock_routing_delay_annotation_from_ibuf_on());
}

TEST_F(WolmerkvIoVisits, ClockPadInputBufferNodeFromTheClockTemplate)
{
    // Pads 1 and 2 are clock-capable (bool 9), on side 47; pad 3 is on side 46.
    set_device(51, {{1, 9}, {2, 9}, {3, 4}});
    // The first round gives the buffer template the optional children 100 and 219, the second
    // leaves them out. Both must succeed, so these children are copied when present and not
    // demanded.
    for (bool children : {true, false})
    {
        SCOPED_TRACE(children);
        DTM_TEST_TREE_BUILDER tree;
        // Both the buffer template (8, 47) and the clock template (8, 48) get a MIN node, as the
        // node for a clock pad is put together from the two.
        wiv_walk(tree, {8, 47, 170});
        wiv_walk(tree, {8, 48, 170});
        if (children)
        {
            wiv_walk(tree, {8, 47, 100});
            wiv_walk(tree, {8, 47, 219});
            wiv_walk(tree, {8, 47, 170, 100});
        }
        wiv_transition_nodes(tree, {8, 47}, 69);
        wiv_transition_nodes(tree, {8, 47}, 56);
        // Declared before the store, and so destroyed after it: the nodes kept in the store link
        // into this tree.
        std::unique_ptr<DTM_NODE> root(tree.take());
        TIS_MANAGER_IMPL store(0);
        // Timing model 0 is also the model of m_store, under which add_ibuf registers the
        // simulated delays; with another model this store would not match them.
        store.set_timing_model(static_cast<dat_timing_models>(0));
        store.set_device(new TIS_WOLMERKV_DEVICE(4));
        WIV_CALCULATOR calc(root.get(), &store, nullptr, true);
        CDB_ATOM_NODE* ibuf = add_ibuf(add_pad(children ? 1 : 2));
        ibuf->accept(&calc);
        const DTM_NODE* node = store.get_dtm_node(static_cast<unsigned>(ibuf->get_id()));
        ASSERT_NE(node, nullptr);
        // The node as a whole links to the clock template 48 although the pad is on side 47. What
        // the clock template lacks is then added from the buffer template, as the next checks
        // show.
        EXPECT_EQ(node->get_link(), root->get_node(wiv_ne(8), wiv_ne(48)));
        const DTM_NODE* copy = node->get_node(wiv_ne(100));
        EXPECT_EQ(copy != nullptr, children);
        if (copy != nullptr)
        {
            // The copied child is itself a link to the buffer template's child, so the delays
            // below it are shared and not duplicated.
            EXPECT_EQ(copy->get_link(), root->get_node(wiv_ne(8), wiv_ne(47), wiv_ne(100)));
        }
        EXPECT_EQ(node->get_node(wiv_ne(219)) != nullptr, children);
        EXPECT_EQ(node->get_node(wiv_ne(170), wiv_ne(100)) != nullptr, children);
        // One transition node below a pair and one below no pair stand for the nodes that
        // wiv_transition_nodes created for kinds 69 and 56.
        EXPECT_NE(node->get_node(wiv_ne(61), wiv_ne(60), wiv_ne(69)), nullptr);
        EXPECT_NE(node->get_node(wiv_ne(56)), nullptr);
        int r = 0, f = 0, mr = 0, mf = 0;
        ASSERT_TRUE(store.get_uncertainty_by_gid(static_cast<unsigned>(ibuf->get_id()), wiv_out(114), 0, 0,
                                                 static_cast<tis_delay_adder_types>(5), &r, &f, &mr, &mf));
        // 15 is the input buffer uncertainty of family 51, the family of the netlist, with the
        // sign turned for the MIN pair.
        EXPECT_EQ((std::vector<int>{r, f, mr, mf}), (std::vector<int>{15, 15, -15, -15}));
    }
    // Without the clock template.
    DTM_TEST_TREE_BUILDER tree;
    wiv_walk(tree, {8, 47, 170});
    std::unique_ptr<DTM_NODE> root(tree.take());
    WIV_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    // Pad 1 finds its side template (8, 47) and stops at the clock template. Pad 3, on side 46,
    // already stops at the side template, hence the different message.
    EXPECT_FATAL_INTERNAL_ERROR(add_ibuf(add_pad(1))->accept(&calc), "Can't find the IO_IBUF CLKBUF timing node", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(add_ibuf(add_pad(3))->accept(&calc), "Can't find the IO_IBUF timing node", "TIS");
}

// --- Output buffers --------------------------------------------------------------------------------

TEST_F(WolmerkvIoVisits, OutputBufferStateFromItsPadAndSurroundings)
{
    // Device items 87 and 83 declared: chains 152 and 148 are read.
    set_device(51, {{0, 24}}, {87, 83});
    acf_test_add_assignment(640, "pin0", "5");
    DTM_NODE root;
    WIV_CALCULATOR calc(&root, &m_store, nullptr, true);
    // The slew rate counts against the setting: 4 minus the setting, so 0 gives 4 and 3 gives 1.
    // The setting -7 lies outside 0 to 3 and gives 1 instead of 11.
    for (const auto& [setting, slew] : {std::pair<int, int>{0, 4}, {1, 3}, {2, 2}, {3, 1}, {-7, 1}})
    {
        CDB_ATOM_NODE* obuf = add_obuf(add_pad(0), setting);
        TIS_WOLMERKV_IO_OBUF_UTIL u;
        u.set_manager(&m_store);
        calc.set_io_obuf_state(&u, obuf);
        EXPECT_EQ(u.get_slew_rate(), slew) << setting;
        EXPECT_EQ(u.get_io_pad_dqs_type(), 1029);
    }
    // All five buffers have a pad named pin0 and each queued its own load message, so messages are
    // not merged by pin name.
    ASSERT_EQ(calc.m_output_pin_load_messages.size(), 5u);

    // Behind a pseudo-differential output the chains come from the pad the output drives.
    CDB_ATOM_NODE* own_pad = add_pad(1);
    // The own pad says 1 for chain 152 and the other pad 6, so the expected 6 shows which of the
    // two pads was read.
    CDB_TEST_NETLIST_BUILDER::set_uint_setting(own_pad, 152, 1);
    CDB_ATOM_NODE* obuf = add_obuf(own_pad);
    CDB_ATOM_NODE* pseudo = m_netlist.add_atom(CDB_ATOM_WOLMERKV_PSEUDO_DIFF_OUT_ENUM);
    // Port 3 drives the buffer under test and port 114 the buffer of the other pad. The state has
    // to go back from the buffer to the pseudo-differential atom and out again through the other
    // port.
    CDB_TEST_NETLIST_BUILDER::connect(pseudo, wiv_out(3), obuf, wiv_in(9));
    CDB_ATOM_NODE* other_pad = add_pad(2);
    CDB_TEST_NETLIST_BUILDER::set_uint_setting(other_pad, 152, 6);
    CDB_TEST_NETLIST_BUILDER::set_uint_setting(other_pad, 148, 2);
    CDB_TEST_NETLIST_BUILDER::set_uint_setting(other_pad, 153, 9);  // item 88 not declared
    CDB_TEST_NETLIST_BUILDER::connect(pseudo, wiv_out(114), add_obuf(other_pad), wiv_in(9));
    TIS_WOLMERKV_IO_OBUF_UTIL behind;
    behind.set_manager(&m_store);
    calc.set_io_obuf_state(&behind, obuf);
    EXPECT_EQ(behind.get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(152)), 6);
    EXPECT_EQ(behind.get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(148)), 2);
    EXPECT_EQ(behind.get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(153)), -1);

    // Standard 1 posts no load message; a buffer without slew rate or pad is a broken netlist.
    acf_test_add_assignment(640, "pin3", "5");
    TIS_WOLMERKV_IO_OBUF_UTIL plain;
    plain.set_manager(&m_store);
    calc.set_io_obuf_state(&plain, add_obuf(add_pad(3, static_cast<DEV_IO_STANDARD_ENUM>(1))));
    EXPECT_EQ(calc.m_output_pin_load_messages.size(), 5u);
    // The buffer is built before the refusal is set, so its slew rate setting is in place and it
    // is the read in set_io_obuf_state that fails.
    CDB_ATOM_NODE* no_slew = add_obuf(add_pad(0));
    cga_test_refuse(CGA_TEST_INT, CGA_INT_SLEW_RATE);
    EXPECT_FATAL_INTERNAL_ERROR(calc.set_io_obuf_state(&plain, no_slew),
                                "cga_interface->get_int_data(cdb_node, CGA_INT_SLEW_RATE, &int_slew_rate)", "TIS");
    // Without clearing the refusal the next buffer could stop at the slew rate, and the pad check
    // would not be reached.
    cga_test_clear_refusals();
    EXPECT_FATAL_INTERNAL_ERROR(calc.set_io_obuf_state(&plain, m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_OBUF_ENUM)),
                                "Invalid connectivity of the IO_OBUF", "TIS");
    msg_test_clear_messages();
    calc.post_all_messages();
    // The buffer without slew rate had posted its message before it stopped.
    EXPECT_EQ(msg_test_count(MSG_TEST_WARNING, 337001), 1u);
    // Six details come from the five slew rate cases and the buffer that stopped at its slew rate;
    // the buffer with standard 1 added none. One warning heads them all.
    EXPECT_EQ(msg_test_count(MSG_TEST_INFO, 337002), 6u);
}

TEST_F(WolmerkvIoVisits, OutputBufferNodeAndUncertainties)
{
    set_device(18, {{1, 9}});
    DTM_TEST_TREE_BUILDER tree;
    // Sides 47 and 48 are given with their MIN nodes, and each of the four gets the data offset
    // (235, 140), so the ordinary buffer finds complete templates.
    for (std::vector<int> path : {std::vector<int>{8, 47}, std::vector<int>{8, 47, 170}, std::vector<int>{8, 48},
                                  std::vector<int>{8, 48, 170}})
        wiv_walk(tree, path)->add_node_delay(10, static_cast<DTM_ENUM>(235), wiv_ne(140));
    std::unique_ptr<DTM_NODE> root(tree.take());
    WIV_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    CDB_ATOM_NODE* obuf = add_obuf(add_pad(0));
    CDB_ATOM_NODE* bar_pad = add_pad(2);
    // Port 115 gets a pad of its own here, and this connection is what earns it an uncertainty
    // further down.
    CDB_TEST_NETLIST_BUILDER::connect(obuf, wiv_out(115), bar_pad, wiv_in(1));
    obuf->accept(&calc);
    ASSERT_NE(node_of(obuf), nullptr);
    EXPECT_EQ(node_of(obuf)->get_link(), root->get_node(wiv_ne(8), wiv_ne(47)));
    // The netlist's family (51) decides, not the device's.
    EXPECT_EQ(uncertainty(obuf, wiv_out(114)), 25);
    EXPECT_EQ(uncertainty(obuf, wiv_out(115)), 25);
    CDB_ATOM_NODE* single = add_obuf(add_pad(3));
    CDB_TEST_NETLIST_BUILDER::add_oterm(single, wiv_out(115));
    single->accept(&calc);
    // Pads 0 and 3 differ, but both buffers end up in the same state, so the store gives them one
    // common node. Changing that node for one atom would change it for the other.
    EXPECT_EQ(node_of(single), node_of(obuf));
    EXPECT_EQ(uncertainty(single, wiv_out(114)), 25);
    // The second buffer has a port 115 that leads nowhere, so no uncertainty is recorded for it
    // and the helper answers -1.
    EXPECT_EQ(uncertainty(single, wiv_out(115)), -1);
    // A clock pad needs the buffer template's child 102.
    EXPECT_FATAL_INTERNAL_ERROR(add_obuf(add_pad(1))->accept(&calc), "io_temp_node != 0", "TIS");
}

TEST_F(WolmerkvIoVisits, ClockUncertaintyByBaseDeviceThenFamily)
{
    // The device is looked at first: device 77 with family 51 gives 50, 120, 30, whereas family 51
    // on the default device gives 15, 25, 20. Devices 251 and 271 share one set of values although
    // their families differ.
    const struct
    {
        int family;
        int device;
        int ibuf;
        int obuf;
        int ddio;
    } cases[] = {
        {51, 77, 50, 120, 30}, {8, 251, 80, 180, 30}, {18, 271, 80, 180, 30}, {8, 0, 25, 60, 15},
        {9, 0, 15, 25, 20},    {51, 0, 15, 25, 20},   {12, 0, 40, 90, 15},    {18, 0, 40, 90, 15},
    };
    DTM_NODE root;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.family * 1000 + c.device);
        // The installed device keeps family 51 in every case and only its device number varies.
        // The family under test comes from the netlist built on the next line, so a lookup by the
        // device's family would fail for the rows of families 8, 12 and 18.
        set_device(51, {}, {}, c.device != 0 ? static_cast<DEV_DEVICE_ENUM>(c.device) : DEV_DEVICE_HULM6);
        CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(c.family));
        const CDB_ATOM_NODE* atom = netlist.add_atom(CDB_ATOM_WOLMERKV_IO_IBUF_ENUM);
        WIV_CALCULATOR calc(&root, &m_store, nullptr, true);
        EXPECT_EQ(calc.get_io_clock_uncertainty(WIV_CALCULATOR::IO_UNCERTAINTY_IBUF, atom), c.ibuf);
        EXPECT_EQ(calc.get_io_clock_uncertainty(WIV_CALCULATOR::IO_UNCERTAINTY_OBUF, atom), c.obuf);
        EXPECT_EQ(calc.get_io_clock_uncertainty(WIV_CALCULATOR::IO_UNCERTAINTY_DDIO, atom), c.ddio);
    }
    // The default device is restored so that no device-specific values apply and the lookup
    // reaches the family, where 55 is refused.
    set_device(51);
    CDB_TEST_NETLIST_BUILDER other(static_cast<DEV_FAMILY_ENUM>(55));
    WIV_CALCULATOR calc(&root, &m_store, nullptr, true);
    EXPECT_FATAL_INTERNAL_ERROR(
        calc.get_io_clock_uncertainty(WIV_CALCULATOR::IO_UNCERTAINTY_DDIO, other.add_atom(CDB_ATOM_GORSE_JTAG_ENUM)),
        "Unsupported family", "TIS");
}

// --- DDIO registers ----------------------------------------------------------------------------------

TEST_F(WolmerkvIoVisits, DdioOutputStateHalfRateAndPhyClock)
{
    DTM_NODE root;
    WIV_CALCULATOR calc(&root, &m_store, nullptr, true);
    // The note about a DDIO register without a pad is expected below, so the debug level is raised
    // before the states are calculated.
    msg_test_set_debug_level(2);
    // A half-rate DDIO output without pad: side 47, keyed 215, no chain 306, and it drives the
    // data input of a full-rate one.
    CDB_ATOM_NODE* half = m_netlist.add_atom(CDB_ATOM_WOLMERKV_DDIO_OUT_ENUM);
    // Bool 278 marks the register as half-rate. It decides the template key, 215 instead of 166,
    // and also how the clock is traced back.
    CDB_TEST_NETLIST_BUILDER::set_bool_setting(half, 278, true);
    CDB_ATOM_NODE* full = m_netlist.add_atom(CDB_ATOM_WOLMERKV_DDIO_OUT_ENUM);
    CDB_TEST_NETLIST_BUILDER::connect(half, wiv_out(3), full, wiv_in(551));
    // The full-rate one is clocked by a PHY clock buffer through a clock phase select and a
    // leveling delay chain.
    CDB_ATOM_NODE* phy = m_netlist.add_atom(CDB_ATOM_WOLMERKV_PLL_DLL_OUTPUT_ENUM);
    CDB_TEST_NETLIST_BUILDER::add_kind(phy, CDB_ATOM_KIND_PHY_CLKBUF);
    CDB_ATOM_NODE* leveling = m_netlist.add_atom(CDB_ATOM_WOLMERKV_LEVELING_DELAY_CHAIN_ENUM);
    CDB_ATOM_NODE* select = m_netlist.add_atom(CDB_ATOM_WOLMERKV_CLK_PHASE_SELECT_ENUM);
    // The clock runs from the PHY buffer to the leveling chain, to the phase select, to port 583
    // of the full-rate register. The search goes the opposite way and accepts this order of atoms.
    CDB_TEST_NETLIST_BUILDER::connect(phy, wiv_out(3), leveling, wiv_in(3081));
    CDB_TEST_NETLIST_BUILDER::connect(leveling, wiv_out(3), select, wiv_in(3081));
    CDB_TEST_NETLIST_BUILDER::connect(select, wiv_out(3), full, wiv_in(583));

    // Building the netlist may have left messages; clearing them makes the first one in the
    // capture belong to set_ddio_out_state.
    msg_test_clear_messages();
    TIS_WOLMERKV_DDIO_OUT_UTIL half_util;
    calc.set_ddio_out_state(&half_util, half);
    // Without a pad there is no side to read, and the state falls back to 47.
    EXPECT_EQ(half_util.get_io_type(), 47);
    EXPECT_EQ(half_util.get_ddio_out_type(), 215);
    EXPECT_EQ(half_util.get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(306)), -1);
    EXPECT_FALSE(half_util.get_is_clk_port_driven_by_phy_clkbuf());
    ASSERT_FALSE(msg_test_get_messages().empty());
    EXPECT_EQ(msg_test_get_messages()[0].text, "Couldn't find the pad for this DDIO_OUT");

    TIS_WOLMERKV_DDIO_OUT_UTIL full_util;
    calc.set_ddio_out_state(&full_util, full);
    EXPECT_EQ(full_util.get_ddio_out_type(), 166);
    EXPECT_TRUE(full_util.get_is_datain_driven_by_half_rate_ddio_out());
    EXPECT_TRUE(full_util.get_is_clk_port_driven_by_phy_clkbuf());
    // 0 means that chain 306 was recorded with setting 0 for the full-rate register; the half-rate
    // one above has -1, so it has no such chain recorded.
    EXPECT_EQ(full_util.get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(306)), 0);

    // A half-rate DDIO output takes its PHY clock buffer directly.
    CDB_ATOM_NODE* direct = m_netlist.add_atom(CDB_ATOM_JEBROV_DDIO_OUT_ENUM);
    CDB_TEST_NETLIST_BUILDER::set_bool_setting(direct, 278, true);
    // The PHY buffer's output now feeds two loads, the leveling chain and this register. The
    // half-rate register needs no phase select or leveling chain in between.
    CDB_TEST_NETLIST_BUILDER::connect(phy, wiv_out(3), direct, wiv_in(583));
    EXPECT_TRUE(calc.is_clk_port_driven_by_phy_clkbuf(direct, wiv_in(583), 0));
    // Broken links give false; a broken atom kind is fatal.
    EXPECT_FALSE(calc.is_clk_port_driven_by_phy_clkbuf(half, wiv_in(583), 0));
    CDB_ATOM_NODE* through_leveling_only = m_netlist.add_atom(CDB_ATOM_WOLMERKV_DDIO_OE_ENUM);
    CDB_TEST_NETLIST_BUILDER::connect(leveling, wiv_out(3), through_leveling_only, wiv_in(7));
    // With the phase select left out the path is incomplete, so the PHY buffer behind the leveling
    // chain does not count.
    EXPECT_FALSE(calc.is_clk_port_driven_by_phy_clkbuf(through_leveling_only, wiv_in(7), 0));
    // The phase select is part of such a path but not a register at its end, and asking about it
    // is treated as a caller's mistake.
    EXPECT_FATAL_INTERNAL_ERROR(calc.is_clk_port_driven_by_phy_clkbuf(select, wiv_in(3081), 0),
                                "node->is_ddio_out() || node->is_ff() || node->is_output_alignment() || node->is_ddio_oe()",
                                "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(calc.is_input_port_driven_by_half_rate_ddio_out(nullptr, wiv_in(22), 0),
                                "CDB_ATOM_NODE cannot be NULL to check the input port", "TIS");
}

TEST_F(WolmerkvIoVisits, DdioVisitsAndTheirUncertainties)
{
    // A family-18 device has no input T8 chains to look up.
    set_device(18);
    DTM_TEST_TREE_BUILDER tree;
    // The last key tells the register kinds apart: 165 for the input, 215 for the half-rate output
    // and 167 for the output enable. Each of them gets a MIN node, which the visits demand.
    for (std::vector<int> path : {std::vector<int>{172, 47, 165}, std::vector<int>{172, 47, 215},
                                  std::vector<int>{172, 47, 167}})
        wiv_walk(tree, path)->add_node(new DTM_NODE(wiv_ne(170)));
    wiv_walk(tree, {172, 47, 166});  // no MIN subtree
    // The DDIO input's clock arcs, which it rewrites.
    for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
    {
        const int in = DTM_NODE::m_input_condition[p];
        const int out = DTM_NODE::m_output_condition[p];
        // Every transition pair gets the same arcs in the node and in its MIN subtree, from clock
        // 7 to outputs 28, 158 and 159 and from 552 to 28.
        for (bool min : {false, true})
            (min ? tree.at({172, 47, 165, 170}) : tree.at({172, 47, 165}))
                .arc(DTM_TEST_INPUT_BURIED, 7, 28, 10, 0, in, out)
                .arc(DTM_TEST_INPUT_BURIED, 7, 158, 10, 0, in, out)
                .arc(DTM_TEST_INPUT_BURIED, 7, 159, 10, 0, in, out)
                .arc(DTM_TEST_INPUT_BURIED, 552, 28, 10, 0, in, out);
    }
    std::unique_ptr<DTM_NODE> root(tree.take());
    WIV_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    msg_test_set_debug_level(2);
    msg_test_clear_messages();

    CDB_ATOM_NODE* ddio_in = m_netlist.add_atom(CDB_ATOM_WOLMERKV_DDIO_IN_ENUM);
    ddio_in->accept(&calc);
    // The input has no pad either, so it is placed on side 47, and this is why the templates above
    // stand under 47.
    EXPECT_EQ(util<TIS_WOLMERKV_DDIO_IN_UTIL>(51, 0)->get_io_type(), 47);
    EXPECT_EQ(node_of(ddio_in)->get_link(), root->get_node(wiv_ne(172), wiv_ne(47), wiv_ne(165)));

    CDB_ATOM_NODE* half = m_netlist.add_atom(CDB_ATOM_WOLMERKV_DDIO_OUT_ENUM);
    CDB_TEST_NETLIST_BUILDER::set_bool_setting(half, 278, true);
    // Both clock-like inputs exist on the atom, but the visit records an uncertainty for 581
    // alone; 582 has to stay without one.
    CDB_TEST_NETLIST_BUILDER::add_iterm(half, wiv_in(581));
    CDB_TEST_NETLIST_BUILDER::add_iterm(half, wiv_in(582));
    half->accept(&calc);
    EXPECT_EQ(node_of(half)->get_link(), root->get_node(wiv_ne(172), wiv_ne(47), wiv_ne(215)));
    // 20 is the DDIO uncertainty of the netlist's family 51, not the 15 of the family-18 device.
    EXPECT_EQ(uncertainty(half, wiv_in(581)), 20);
    EXPECT_EQ(uncertainty(half, wiv_in(582)), -1);

    CDB_ATOM_NODE* oe = m_netlist.add_atom(CDB_ATOM_JEBROV_DDIO_OE_ENUM);
    CDB_TEST_NETLIST_BUILDER::add_iterm(oe, wiv_in(7));
    oe->accept(&calc);
    EXPECT_EQ(node_of(oe)->get_link(), root->get_node(wiv_ne(172), wiv_ne(47), wiv_ne(167)));
    EXPECT_EQ(uncertainty(oe, wiv_in(7)), 20);
    EXPECT_EQ(util<TIS_WOLMERKV_DDIO_OE_UTIL>(52, 0)->get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(306)), 0);

    // The whole list is compared, so each of the three visits must leave exactly one note and in
    // visiting order. It is collected before the failing visits below, which could add notes of
    // their own.
    std::vector<std::string> traces;
    for (const auto& m : msg_test_get_messages())
        traces.push_back(m.text);
    EXPECT_EQ(traces, (std::vector<std::string>{"Couldn't find the pad for this DDIO_IN",
                                                "Couldn't find the pad for this DDIO_OUT",
                                                "Couldn't find the pad for this DDIO_OE"}));

    // A full-rate output whose template lacks the MIN subtree; an input without template.
    CDB_ATOM_NODE* full = m_netlist.add_atom(CDB_ATOM_WOLMERKV_DDIO_OUT_ENUM);
    // The template (172, 47, 166) exists, so the visit gets past the first lookup and stops at the
    // MIN subtree.
    EXPECT_FATAL_INTERNAL_ERROR(full->accept(&calc), "Can't find the DDIO_OUT MIN timing tree", "TIS");
    DTM_NODE empty;
    WIV_CALCULATOR lacking(&empty, &m_store, nullptr, true);
    CDB_ATOM_NODE* clocked_from_dqs = m_netlist.add_atom(CDB_ATOM_WOLMERKV_DDIO_IN_ENUM);
    CDB_ATOM_NODE* dqs = m_netlist.add_atom(CDB_ATOM_WOLMERKV_DQS_DELAY_CHAIN_ENUM);
    // The clock comes through a DQS delay chain, which sets this input apart from the one visited
    // earlier. The store is the same, and equal states can share a node that is already there, in
    // which case the empty root might not be searched.
    CDB_TEST_NETLIST_BUILDER::connect(dqs, wiv_out(260), clocked_from_dqs, wiv_in(7));
    EXPECT_FATAL_INTERNAL_ERROR(clocked_from_dqs->accept(&lacking), "Can't find the DDIO_IN timing node", "TIS");
}
