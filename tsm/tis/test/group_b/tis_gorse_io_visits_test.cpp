// Group-B I/O visits: the buffers' states from their pads and assignments, and the visits of the
// LVDS, pseudo-differential, DDIO, DQS and phase-alignment blocks through the atoms' accept.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "acf_test.h"
#include "cdb_atom_test.h"
#include "cga_interface.h"
#include "cut_attributes.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "msg_test.h"
#include "sin_test.h"
#include "tis_gorse_atom_calculator.h"
#include "tis_gorse_device.h"
#include "tis_gorse_io_util.h"
#include "tis_manager_impl.h"

namespace
{
// The four casts below let the tests hold node, port and setting keys as plain ints in tables,
// paths and loops. They check nothing, so a wrong number compiles and shows up later as a failed
// lookup or expectation.
DTM_NODE_ENUM gvis_ne(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}
DB_INPUT_PORT_TYPE gvis_in(int port)
{
    return static_cast<DB_INPUT_PORT_TYPE>(port);
}
DB_OUTPUT_PORT_TYPE gvis_out(int port)
{
    return static_cast<DB_OUTPUT_PORT_TYPE>(port);
}
CGA_UINT_DATA_ENUM gvis_chain(int key)
{
    return static_cast<CGA_UINT_DATA_ENUM>(key);
}

// The using-declarations make these members public here, so a test can run one state setter on a
// util of its own without a timing model, and can count messages still waiting in the calculator.
// The inherited constructors keep the argument list the same as the base's.
class GVIS_CALCULATOR : public TIS_GORSE_ATOM_CALCULATOR
{
public:
    using TIS_GORSE_ATOM_CALCULATOR::TIS_GORSE_ATOM_CALCULATOR;
    using TIS_GORSE_ATOM_CALCULATOR::get_io_buffer_mode;
    using TIS_GORSE_ATOM_CALCULATOR::get_io_pad_mode;
    using TIS_GORSE_ATOM_CALCULATOR::is_dqs_pad;
    using TIS_GORSE_ATOM_CALCULATOR::m_input_transition_time_messages;
    using TIS_GORSE_ATOM_CALCULATOR::m_output_pin_load_messages;
    using TIS_GORSE_ATOM_CALCULATOR::set_ggx_io_ibuf_state;
    using TIS_GORSE_ATOM_CALCULATOR::set_ggx_io_obuf_state;
    using TIS_GORSE_ATOM_CALCULATOR::set_io_ibuf_state;
    using TIS_GORSE_ATOM_CALCULATOR::set_io_obuf_state;
};

// SetUp gives this standard and the next one 2500 mV, while GVIS_NO_VOLTAGE gets no entry, which
// is what the "standard without voltage" row depends on.
constexpr auto GVIS_STANDARD = static_cast<DEV_IO_STANDARD_ENUM>(3);
constexpr auto GVIS_DIFFERENTIAL = static_cast<DEV_IO_STANDARD_ENUM>(4);
constexpr auto GVIS_NO_VOLTAGE = static_cast<DEV_IO_STANDARD_ENUM>(5);
// Must stay equal to the number of rows in GVIS_PLACES: set_device numbers the pads 0 to 7, and
// SetUp adds one die location per row in the same order.
constexpr int GVIS_PADS = 8;
// Pads 0 .. 7 sit at these places; pad 0 on the left edge (side 46 needs the pad's bool 3).
constexpr int GVIS_PLACES[][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {5, 5}};

// A node and its MIN subtree at the path.
void gvis_block(DTM_TEST_TREE_BUILDER& tree, std::vector<int> path)
{
    // Walks down from the root one path element at a time and creates what is not there yet, so
    // parents need no call of their own.
    DTM_NODE* node = tree.root();
    for (int e : path)
    {
        // Looking before adding lets calls share a prefix: {220} followed by {220, 46} puts 46
        // under the existing 220 and makes no second 220.
        if (node->get_node(gvis_ne(e)) == nullptr)
            node->add_node(new DTM_NODE(gvis_ne(e)));
        node = node->get_node(gvis_ne(e));
    }
    // Node 170 goes under the last node of the path and not under those passed on the way. After
    // {129, 46}, node 46 has a MIN subtree and 129 has none, and SharedAndSideBlocks relies on
    // that difference.
    if (node->get_node(gvis_ne(170)) == nullptr)
        node->add_node(new DTM_NODE(gvis_ne(170)));
}

// Each test gets a new store and netlist, but the device, die, assignments, simulation results and
// message capture are global test state. SetUp fills that state and TearDown resets it. Tests then
// build pads and buffers with the helpers and either call a state setter directly or send the
// calculator through an atom's accept.
class GorseIoVisits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Capture starts first, so messages posted during the rest of the set-up are caught as
        // well.
        msg_test_start_capture();
        // Family 55 is the default; a test that needs family 54, pad bools or basic bools calls
        // set_device again in its body and replaces this device.
        set_device(55);
        DYGR_TEST_DIE_BUILDER die;
        for (const auto& place : GVIS_PLACES)
            die.add_location(place[0], place[1], 0);
        // On a 10 by 10 grid the places with x = 0 lie on the left edge, and pad 7 at (5, 5) lies
        // inside the die.
        die.set_grid(10, 10);
        std::string error;
        auto description = die.build(&error);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a die that
        // failed to build.
        ASSERT_TRUE(description) << error;
        dygr_test_install_die(description);
        acf_test_set_project_open(true);
        sin_test_set_io_voltage(GVIS_STANDARD, 2500);
        sin_test_set_io_voltage(GVIS_DIFFERENTIAL, 2500);
        sin_test_set_differential(GVIS_DIFFERENTIAL, true, true);
        // The model has to be set before the next line, which reads it back to register the
        // process model under the store's own model and corner.
        m_store.set_timing_model(static_cast<dat_timing_models>(0));
        sin_test_add_process_model(m_store.get_timing_model(), m_store.get_timing_corner());
        m_store.set_device(new TIS_GORSE_DEVICE(4));
    }
    void TearDown() override
    {
        // This state would otherwise leak into the next test, for example an assignment on "pin0",
        // a name most tests use again. TearDown runs before the fixture's members are destroyed,
        // so m_store and m_netlist still exist here.
        acf_test_reset();
        sin_test_reset();
        dygr_test_reset();
        dmgr_test_reset();
        msg_test_stop_capture();
    }

    // The device of the family with pads 0 .. 7; pad bools and basic-information bools to set.
    void set_device(int family, std::vector<std::pair<int, int>> pad_bools = {}, std::vector<int> basic_bools = {},
                    std::vector<std::pair<int, std::string>> pad_groups = {})
    {
        // Replaces the current device and touches neither m_store nor m_netlist. The netlist
        // therefore stays one of family 55 even in the tests that switch the device to family 54.
        DEV_TEST_DEVICE_BUILDER b;
        b.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
        b.create_die_info();
        b.create_pad_info();
        b.create_pkg_info(static_cast<DEV_PKG_ENUM>(0));
        // The global id equals the pad index, so the location number given to add_pad, the row in
        // GVIS_PLACES and the pad in pad_bools all mean the same pad.
        for (int pad = 0; pad < GVIS_PADS; ++pad)
            b.set_pad_int(pad, DEV_PAD_INT_GLOBAL_ID, pad);
        for (const auto& [pad, item] : pad_bools)
            b.set_pad_bool(pad, static_cast<DEV_PAD_BOOL_DATA_ENUM>(item), true);
        // The items are stored as false, and that is enough: an item counts as valid by being set,
        // whatever its value. An item left out of the list stays not valid.
        for (int item : basic_bools)
            b.set_basic_bool(static_cast<DEV_BASIC_INFO_BOOL_DATA_ENUM>(item), false);
        for (const auto& [pad, group] : pad_groups)
            b.set_pad_string(pad, static_cast<DEV_PAD_STRING_DATA_ENUM>(8), group);
        dmgr_test_set_current_device(b.build());
        // An empty root is installed for timing model 0. The trees that the tests examine are
        // handed to the calculator directly and do not come from here.
        DTM_TEST_TREE_BUILDER model;
        dmgr_test_set_dtm_root_node(static_cast<dat_timing_models>(0), model.take());
    }

    // Reads m_store, so the tests that make a store per table row cannot use it or util() and
    // spell out the casts on their own store.
    TIS_GORSE_DEVICE* device() { return dynamic_cast<TIS_GORSE_DEVICE*>(m_store.get_device()); }
    // The store keeps nodes by atom id. The result is null for an atom whose visit was refused, as
    // the end of the last test checks.
    DTM_NODE* node_of(const CDB_ATOM_NODE* atom) { return m_store.get_dtm_node(static_cast<unsigned>(atom->get_id())); }
    // Utils are numbered in the order in which visits create them, so index 0 belongs to the first
    // atom of that type. The cast yields null if the util is of another class.
    template <class UTIL>
    UTIL* util(TIS_GORSE_UTIL_TYPE type, int i)
    {
        return dynamic_cast<UTIL*>(device()->get_util(type, i));
    }

    // The name "pin" plus the number is the key that assignments are matched by. Two calls with
    // the same number give two atoms with one name and one location, which several tests use to
    // put a fresh buffer on the same pad.
    CDB_ATOM_NODE* add_pad(int pad, DEV_IO_STANDARD_ENUM standard = GVIS_STANDARD,
                           CDB_ATOM_TYPE type = CDB_ATOM_GORSE_IO_PAD_ENUM)
    {
        CDB_ATOM_NODE* atom = m_netlist.add_atom(type, "pin" + std::to_string(pad));
        CDB_TEST_NETLIST_BUILDER::add_kind(atom, CDB_ATOM_KIND_IO_PAD);
        CDB_TEST_NETLIST_BUILDER::set_location(atom, pad, static_cast<DEV_ELEMENT_ENUM>(163));
        CDB_TEST_NETLIST_BUILDER::set_enum_setting(atom, CGA_ENUM_IO_STANDARD, standard);
        return atom;
    }
    // The pad's output 1 drives input 9. Output 114 is added by hand because nothing is connected
    // to it yet; a test can later wire it onward, as the DQS test does.
    CDB_ATOM_NODE* add_ibuf(CDB_ATOM_NODE* pad, CDB_ATOM_TYPE type = CDB_ATOM_GORSE_IO_IBUF_ENUM)
    {
        CDB_ATOM_NODE* ibuf = m_netlist.add_atom(type);
        CDB_TEST_NETLIST_BUILDER::connect(pad, gvis_out(1), ibuf, gvis_in(9));
        CDB_TEST_NETLIST_BUILDER::add_oterm(ibuf, gvis_out(114));
        return ibuf;
    }
    // Output 114 drives the pad's input 1. Slew setting 0 is a starting value that a test may
    // overwrite, and it reads back as slew rate 4 in OutputBufferState.
    CDB_ATOM_NODE* add_obuf(CDB_ATOM_NODE* pad, CDB_ATOM_TYPE type = CDB_ATOM_GORSE_IO_OBUF_ENUM)
    {
        CDB_ATOM_NODE* obuf = m_netlist.add_atom(type);
        CDB_TEST_NETLIST_BUILDER::connect(obuf, gvis_out(114), pad, gvis_in(1));
        CDB_TEST_NETLIST_BUILDER::set_int_setting(obuf, CGA_INT_SLEW_RATE, 0);
        return obuf;
    }

    TIS_MANAGER_IMPL m_store{0};
    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(55)};
};
}  // namespace

// --- Input-buffer state ------------------------------------------------------------------------------

TEST_F(GorseIoVisits, InputBufferStateFromTheTransitionTimes)
{
    // Each row gives a standard and an optional rise-time assignment, then the expected rate,
    // message and delay. The accepted rates fit 2000 / time: 400 ps gives 5.0, and the default of
    // 2000 ps gives 1.0. A refused time therefore shows as rate 1.0 plus a message. The same "400"
    // is refused for the differential standard on family 55 and accepted on 54.
    const struct
    {
        const char* what;
        int family;
        DEV_IO_STANDARD_ENUM standard;
        const char* rise_time;  // null: no assignment
        float rise_rate;
        unsigned message;  // 0: none
        const char* text;
        // Rows with DTM_ILLEGAL_DELAY show that the simulated 250 ps was not taken. It is taken in
        // the family 54 row, while standards 0 and 1 on family 55 give a fixed 1000.
        int input_delay;  // the simulated (or family-55 "NONE") rise delay
    } cases[] = {
        {"0 ps", 55, GVIS_STANDARD, "0", 1.0f, 337004, "\"0\" ps on \"pin0\"", DTM_ILLEGAL_DELAY},
        {"none", 55, GVIS_STANDARD, nullptr, 1.0f, 0, nullptr, DTM_ILLEGAL_DELAY},
        {"negative", 55, GVIS_STANDARD, "-5", 1.0f, 337004, "\"-5\" ps", DTM_ILLEGAL_DELAY},
        {"100 ps at 2500 mV", 55, GVIS_STANDARD, "100", 1.0f, 337004,
         "minimum value of input transition time for the current I/O standard is \"200\" ps. Using the default "
         "input transition time, \"2000\" ps",
         DTM_ILLEGAL_DELAY},
        {"400 ps", 55, GVIS_STANDARD, "400", 5.0f, 0, nullptr, DTM_ILLEGAL_DELAY},
        {"true differential on 55", 55, GVIS_DIFFERENTIAL, "400", 1.0f, 337005, "for IO standard", DTM_ILLEGAL_DELAY},
        {"true differential on 54", 54, GVIS_DIFFERENTIAL, "400", 5.0f, 0, nullptr, 250},
        {"standard 1 on 55", 55, static_cast<DEV_IO_STANDARD_ENUM>(1), "0", 1.0f, 0, nullptr, 1000},
        {"standard 0 on 55", 55, static_cast<DEV_IO_STANDARD_ENUM>(0), "0", 1.0f, 0, nullptr, 1000},
        {"standard without voltage", 55, GVIS_NO_VOLTAGE, "400", 1.0f, 0, nullptr, DTM_ILLEGAL_DELAY},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        set_device(c.family);
        // Drops the assignment of the row before, so that the "none" row does not inherit the "0"
        // of the first one. The project is then marked open again, as in SetUp.
        acf_test_reset();
        acf_test_set_project_open(true);
        // The assignment covers the rise time alone. The fall rate has none in any row, which is
        // why 1.0 is expected for it throughout.
        if (c.rise_time != nullptr)
            acf_test_add_assignment(641, "pin0", c.rise_time);
        // An empty root is enough, since the state setter is called directly and no timing node is
        // looked up in this test.
        DTM_NODE root;
        GVIS_CALCULATOR calc(&root, &m_store, nullptr, true);
        CDB_ATOM_NODE* ibuf = add_ibuf(add_pad(0, c.standard));
        // The result is registered in each row, including those that must ignore it. The values
        // are in seconds: the fifth, 250e-12, becomes a rise delay of 250 ps.
        sin_test_set_result(SIN_TEST_INPUT, ibuf, m_store.get_timing_model(), m_store.get_timing_corner(), true,
                            {0, 0, 0, 0, 250e-12, 240e-12});
        TIS_GORSE_IO_IBUF_UTIL util;
        util.set_manager(&m_store);
        calc.set_io_ibuf_state(&util, ibuf);
        EXPECT_FLOAT_EQ(util.get_rise_input_slew_rate(), c.rise_rate);
        EXPECT_FLOAT_EQ(util.get_fall_input_slew_rate(), 1.0f);
        EXPECT_EQ(util.get_rise_delay(), c.input_delay);
        // Pad 0 sits on the left edge of the die, yet the type is 47 and not 46, because the
        // device does not set bool 3 for it.
        EXPECT_EQ(util.get_io_type(), 47);
        if (c.message == 0)
        {
            // The message would wait in this list until it is posted, so an empty list proves that
            // the row raised none.
            EXPECT_TRUE(calc.m_input_transition_time_messages.empty());
            continue;
        }
        // Messages stay in the calculator until post_all_messages. Clearing the capture just
        // before leaves only what that call posts: two records, of which the second carries the
        // row's id and text.
        msg_test_clear_messages();
        calc.post_all_messages();
        const auto messages = msg_test_get_messages();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[1].id, c.message);
        EXPECT_NE(messages[1].text.find(c.text), std::string::npos) << messages[1].text;
    }
}

TEST_F(GorseIoVisits, InputBufferPadKinds)
{
    // Pad 1: clock-capable (bool 9) on the left (bool 3), DQS (bool 24), group "B1"; pad 2 HSSI.
    set_device(54, {{1, 9}, {1, 3}, {1, 24}}, {}, {{1, "B1"}, {2, "A2"}});
    // The state setters need no model here either. The test compares what two pads of one device
    // yield, one with pad bools and a group, the other with an attribute on its atom.
    DTM_NODE root;
    GVIS_CALCULATOR calc(&root, &m_store, nullptr, true);
    CDB_ATOM_NODE* clock_pin = add_ibuf(add_pad(1), CDB_ATOM_GGX_IO_IBUF_ENUM);
    CDB_ATOM_NODE* hssi_pad = add_pad(2);
    // The attribute sits on the pad and not on the buffer, so the util's flag shows that the
    // setter went from the buffer back to its pad.
    CDB_TEST_NETLIST_BUILDER::set_attribute(hssi_pad, CUT_ATTR_HSSI_DIFFERENTIAL_PIN, 1);
    CDB_ATOM_NODE* hssi_pin = add_ibuf(hssi_pad);
    // Only the clock pin gets a simulation result. The other buffer has none, which makes its
    // illegal rise delay below a real check that nothing was looked up for it.
    sin_test_set_result(SIN_TEST_INPUT, clock_pin, m_store.get_timing_model(), m_store.get_timing_corner(), true,
                        {0, 0, 0, 0, 250e-12, 240e-12});

    TIS_GORSE_IO_IBUF_UTIL clock;
    clock.set_manager(&m_store);
    calc.set_ggx_io_ibuf_state(&clock, clock_pin);
    // Each value traces back to one fact about pad 1: 46 to bool 3, 48 to bool 9, 923 to group
    // "B1" and 1029 to bool 24. The fall delay of 240 is the sixth simulated value, 240e-12 s, in
    // picoseconds.
    EXPECT_EQ(clock.get_io_type(), 46);
    EXPECT_EQ(clock.get_io_buffer_type(), 48);
    EXPECT_EQ(clock.get_io_pad_type(), 923);
    EXPECT_EQ(clock.get_io_pad_dqs_type(), 1029);
    EXPECT_EQ(clock.get_fall_delay(), 240);

    // An HSSI-differential pin needs no simulation on family 54.
    TIS_GORSE_IO_IBUF_UTIL hssi;
    hssi.set_manager(&m_store);
    calc.set_io_ibuf_state(&hssi, hssi_pin);
    EXPECT_TRUE(hssi.get_is_hssi_differential());
    EXPECT_EQ(hssi.get_rise_delay(), DTM_ILLEGAL_DELAY);
    EXPECT_EQ(hssi.get_io_pad_type(), 0);  // "A2" is no group

    // This is a new pad atom with no buffer attached, so the answer comes from the device's bool
    // 24 at location 1 and not from any connection.
    EXPECT_TRUE(calc.is_dqs_pad(add_pad(1)));
    EXPECT_FALSE(calc.is_dqs_pad(hssi_pad));
    // The buffer is connected to nothing, so there is no pad to read a standard or a side from,
    // and the setter stops with a fatal error.
    CDB_ATOM_NODE* lonely = m_netlist.add_atom(CDB_ATOM_GORSE_IO_IBUF_ENUM);
    TIS_GORSE_IO_IBUF_UTIL none;
    EXPECT_FATAL_INTERNAL_ERROR(calc.set_io_ibuf_state(&none, lonely), "Cannot find PAD node from IBUF", "TIS");
}

// --- Output-buffer state -----------------------------------------------------------------------------

TEST_F(GorseIoVisits, OutputBufferState)
{
    // With basic bools 87 and 88 valid, the pad settings 152 and 153 are read. Setting 148 is
    // present on the pad as well but stays at -1, because a value without its basic bool is
    // ignored.
    set_device(54, {}, {87, 88});
    DTM_NODE root;
    GVIS_CALCULATOR calc(&root, &m_store, nullptr, true);

    // Pin 0: an assigned load (obsolete: one message), a register on the output path, the OE in
    // use, and the chains T9 and T10 on its pad.
    CDB_ATOM_NODE* pad = add_pad(0);
    CDB_TEST_NETLIST_BUILDER::set_uint_setting(pad, 152, 3);
    CDB_TEST_NETLIST_BUILDER::set_uint_setting(pad, 153, 4);
    CDB_TEST_NETLIST_BUILDER::set_uint_setting(pad, 148, 5);  // basic bool 83 is not valid
    acf_test_add_assignment(640, "pin0", "5");
    CDB_ATOM_NODE* obuf = add_obuf(pad);
    // Connecting a driver to input 22 is what makes the output enable count as connected. The
    // buffers in the slew-rate loop leave that input open and expect false.
    CDB_TEST_NETLIST_BUILDER::connect(m_netlist.add_atom(CDB_ATOM_GORSE_LCELL_COMB_ENUM), gvis_out(1), obuf, gvis_in(22));
    // Overwrites the 0 from add_obuf. Setting 1 reads back as slew rate 3 and fits the map tested
    // further down.
    CDB_TEST_NETLIST_BUILDER::set_int_setting(obuf, CGA_INT_SLEW_RATE, 1);
    TIS_GORSE_IO_OBUF_UTIL util;
    util.set_manager(&m_store);
    calc.set_io_obuf_state(&util, obuf);
    EXPECT_TRUE(util.is_oe_port_connected());
    EXPECT_EQ(util.get_slew_rate(), 3);
    EXPECT_EQ(util.get_delay_chain_setting(gvis_chain(152)), 3);
    EXPECT_EQ(util.get_delay_chain_setting(gvis_chain(153)), 4);
    EXPECT_EQ(util.get_delay_chain_setting(gvis_chain(148)), -1);
    EXPECT_NE(util.get_report_output_load(), -1);
    EXPECT_EQ(util.get_report_output_load(), util.get_report_output_load_for_fmax_derating());
    // No simulation results: every simulated time 0.
    EXPECT_EQ(util.get_aiot_trise(), 0);
    EXPECT_EQ(util.get_aiot_tlz(), 0);
    // The single entry comes from the load assignment on "pin0". It is checked while still waiting
    // in the calculator, so nothing has to be posted first.
    ASSERT_EQ(calc.m_output_pin_load_messages.size(), 1u);

    // The slew-rate map.
    for (const auto& [setting, slew] : {std::pair<int, int>{0, 4}, {2, 2}, {7, 1}})
    {
        CDB_ATOM_NODE* other = add_obuf(add_pad(3));
        CDB_TEST_NETLIST_BUILDER::set_int_setting(other, CGA_INT_SLEW_RATE, setting);
        TIS_GORSE_IO_OBUF_UTIL mapped;
        mapped.set_manager(&m_store);
        calc.set_ggx_io_obuf_state(&mapped, other);
        EXPECT_EQ(mapped.get_slew_rate(), slew);
        EXPECT_FALSE(mapped.is_oe_port_connected());
    }

    // Standard "NONE": the loads keep -1.
    TIS_GORSE_IO_OBUF_UTIL none;
    none.set_manager(&m_store);
    // Standard 1 has no load to report, so -1 means "no load" here and must not be read as a
    // number.
    calc.set_io_obuf_state(&none, add_obuf(add_pad(4, static_cast<DEV_IO_STANDARD_ENUM>(1))));
    EXPECT_EQ(none.get_report_output_load(), -1);
    EXPECT_EQ(none.get_measured_output_load(), -1);

    // A pad of atom type 133 must have both Tco and Tcoe settings.
    CDB_ATOM_NODE* tco_pad = add_pad(5, GVIS_STANDARD, static_cast<CDB_ATOM_TYPE>(133));
    // Tco is given and Tcoe is left out, so the first read succeeds and the second stops the
    // setter. The expected text is the very condition that failed, so rewording that check in the
    // calculator breaks this test.
    CDB_TEST_NETLIST_BUILDER::set_uint_setting(tco_pad, CGA_UINT_TCO_DELAY_CHAIN, 2);
    TIS_GORSE_IO_OBUF_UTIL tco;
    tco.set_manager(&m_store);
    EXPECT_FATAL_INTERNAL_ERROR(
        calc.set_io_obuf_state(&tco, add_obuf(tco_pad)),
        "cga_interface->get_uint_data(pad_node, CGA_UINT_TCOE_DELAY_CHAIN, &delay_setting)", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(calc.set_io_obuf_state(&tco, m_netlist.add_atom(CDB_ATOM_GORSE_IO_OBUF_ENUM)),
                                "Invalid connectivity of the IO_OBUF", "TIS");
}

TEST_F(GorseIoVisits, OutputBufferBehindAPseudoDifferentialOutputTakesItsPadsSettings)
{
    set_device(54, {}, {87});
    DTM_NODE root;
    GVIS_CALCULATOR calc(&root, &m_store, nullptr, true);
    // The two pads hold different values for setting 152, 1 and 6, so the result tells which of
    // them was read.
    CDB_ATOM_NODE* own_pad = add_pad(0);
    CDB_TEST_NETLIST_BUILDER::set_uint_setting(own_pad, 152, 1);
    CDB_ATOM_NODE* settings_pad = add_pad(1);
    CDB_TEST_NETLIST_BUILDER::set_uint_setting(settings_pad, 152, 6);
    CDB_ATOM_NODE* pseudo = m_netlist.add_atom(CDB_ATOM_GORSE_PSEUDO_DIFF_OUT_ENUM);
    // The settings pad is found by a detour: from the buffer under test back to its driver, then
    // out through that driver's output 114 to this buffer and its pad. The buffer under test hangs
    // on output 115.
    CDB_ATOM_NODE* main_obuf = add_obuf(settings_pad);
    CDB_TEST_NETLIST_BUILDER::connect(pseudo, gvis_out(114), main_obuf, gvis_in(9));
    CDB_ATOM_NODE* obuf = add_obuf(own_pad);
    CDB_TEST_NETLIST_BUILDER::connect(pseudo, gvis_out(115), obuf, gvis_in(9));
    TIS_GORSE_IO_OBUF_UTIL util;
    util.set_manager(&m_store);
    calc.set_io_obuf_state(&util, obuf);
    EXPECT_EQ(util.get_delay_chain_setting(gvis_chain(152)), 6);
}

// --- Block visits ----------------------------------------------------------------------------------------

TEST_F(GorseIoVisits, LvdsShareBySettingAndPseudoDifferentialSideFallback)
{
    DTM_TEST_TREE_BUILDER tree;
    gvis_block(tree, {14});
    gvis_block(tree, {220});
    // A side node 46 exists under 220 but no 47, so a visit for side 47 has to fall back to 220
    // itself and must not pick the side that happens to be there.
    gvis_block(tree, {220, 46});
    for (int setting : {0, 3})
    {
        for (bool min : {false, true})
        {
            DTM_NODE* node = tree.root()->get_node(gvis_ne(14));
            if (min)
                node = node->get_node(gvis_ne(170));
            // Delays are stored per pair of input and output condition. The two arrays run in
            // parallel, so one index p gives a matching pair. Both the node and its MIN subtree
            // get the full set.
            for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
            {
                const DTM_NODE_ENUM in = DTM_NODE::m_input_condition[p];
                const DTM_NODE_ENUM out = DTM_NODE::m_output_condition[p];
                // The offset 7 is filed under the index of the setting, 0 or 3, which gives both
                // receiver variants an entry to find.
                node->add_node_delay(7, static_cast<DTM_ENUM>(601), static_cast<DTM_NODE_ENUM>(DTM_NODE::get_dtm_enum_for_index(setting)), in, out);
                for (int b : {161, 162})
                    node->add_p2p_node_delay(10, gvis_in(20), static_cast<DB_BURIED_PORT_TYPE>(b), DTM_NONE, in, out);
            }
        }
    }
    // The test takes over the tree from the builder. It is declared before the calculator and so
    // is destroyed after it.
    std::unique_ptr<DTM_NODE> root(tree.take());
    GVIS_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    CDB_ATOM_NODE* rx[3];
    for (int i = 0; i < 3; ++i)
    {
        rx[i] = m_netlist.add_atom(CDB_ATOM_GORSE_LVDS_RX_ENUM);
        // Receivers 0 and 1 leave setting 95 alone and end up on one node. Receiver 2 asks for 3
        // and gets its own, hence two utils for three atoms.
        if (i == 2)
            CDB_TEST_NETLIST_BUILDER::set_int_setting(rx[i], 95, 3);
        rx[i]->accept(&calc);
    }
    EXPECT_EQ(device()->get_num_utils(TIS_GORSE_LVDS_RX_UTIL_ENUM), 2);
    EXPECT_EQ(node_of(rx[1]), node_of(rx[0]));
    EXPECT_NE(node_of(rx[2]), node_of(rx[0]));
    // 10 from the arc plus 7 from the setting. The arc is added again in the pass for setting 3,
    // and 17 shows that the repeated value does not add up.
    EXPECT_EQ(node_of(rx[0])->get_p2p_node_delay(gvis_in(20), static_cast<DB_BURIED_PORT_TYPE>(161)), 17);
    // The atom's node is one the calculator builds, and its link leads to the model node it was
    // made from. Tests compare links to see which model node was chosen.
    EXPECT_EQ(node_of(rx[0])->get_link(), root->get_node(gvis_ne(14)));

    // Pad 0 lies on side 47 (no side bool): the model has no (220, 47) node, so the output takes
    // (220) and records side 0; without a pad the side is 47 too.
    CDB_ATOM_NODE* with_pad = m_netlist.add_atom(CDB_ATOM_GORSE_PSEUDO_DIFF_OUT_ENUM);
    CDB_TEST_NETLIST_BUILDER::connect(with_pad, gvis_out(114), add_obuf(add_pad(0)), gvis_in(9));
    with_pad->accept(&calc);
    CDB_ATOM_NODE* without = m_netlist.add_atom(CDB_ATOM_GGX_PSEUDO_DIFF_OUT_ENUM);
    without->accept(&calc);
    // Fatal on purpose, since the next line dereferences util 0. One util for two atoms also shows
    // that the GORSE and GGX types share when side and model node agree.
    ASSERT_EQ(device()->get_num_utils(TIS_GORSE_PSEUDO_DIFF_OUT_UTIL_ENUM), 1);
    EXPECT_EQ(util<TIS_GORSE_PSEUDO_DIFF_OUT_UTIL>(TIS_GORSE_PSEUDO_DIFF_OUT_UTIL_ENUM, 0)->get_io_type(), 0);
    EXPECT_EQ(node_of(with_pad)->get_link(), root->get_node(gvis_ne(220)));
    EXPECT_EQ(node_of(without), node_of(with_pad));
}

TEST_F(GorseIoVisits, DdioOutputStateAndSharing)
{
    set_device(55, {}, {});
    DTM_TEST_TREE_BUILDER tree;
    // The two leaves under side 47 are the two output types: 166 for the plain output and 215 for
    // the half-rate one.
    gvis_block(tree, {172, 47, 166});
    gvis_block(tree, {172, 47, 215});
    std::unique_ptr<DTM_NODE> root(tree.take());
    GVIS_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    // Builds the chain from DDIO output through buffer to pad, then visits it. The accept comes
    // last because the visit follows the connections to the pad to find the side and setting 306.
    // A negative setting leaves 306 unset on the pad.
    auto add_ddio_out = [&](int pad_index, int setting, bool half_rate) {
        CDB_ATOM_NODE* pad = add_pad(pad_index);
        if (setting >= 0)
            CDB_TEST_NETLIST_BUILDER::set_uint_setting(pad, 306, static_cast<unsigned>(setting));
        CDB_ATOM_NODE* ddio = m_netlist.add_atom(CDB_ATOM_GORSE_DDIO_OUT_ENUM);
        CDB_TEST_NETLIST_BUILDER::connect(ddio, gvis_out(3), add_obuf(pad), gvis_in(9));
        if (half_rate)
            CDB_TEST_NETLIST_BUILDER::set_bool_setting(ddio, 278, true);
        ddio->accept(&calc);
        return ddio;
    };
    CDB_ATOM_NODE* first = add_ddio_out(0, 2, false);
    CDB_ATOM_NODE* second = add_ddio_out(1, 5, false);  // another setting: shares the node
    CDB_ATOM_NODE* unreadable = add_ddio_out(2, -1, false);
    CDB_ATOM_NODE* half = add_ddio_out(3, 4, true);
    // Four atoms give two utils: the three plain outputs share one, whatever their setting, and
    // the half-rate output has its own.
    ASSERT_EQ(device()->get_num_utils(TIS_GORSE_DDIO_OUT_UTIL_ENUM), 2);
    EXPECT_EQ(node_of(second), node_of(first));
    EXPECT_EQ(node_of(unreadable), node_of(first));
    auto* shared = util<TIS_GORSE_DDIO_OUT_UTIL>(TIS_GORSE_DDIO_OUT_UTIL_ENUM, 0);
    // The shared util keeps the 2 of the first atom visited; the later 5 is not recorded. The
    // order of the calls above therefore decides this value.
    EXPECT_EQ(shared->get_delay_chain_setting(gvis_chain(306)), 2);
    auto* own = util<TIS_GORSE_DDIO_OUT_UTIL>(TIS_GORSE_DDIO_OUT_UTIL_ENUM, 1);
    EXPECT_EQ(own->get_ddio_out_type(), 215);
    // The pad does carry setting 306 = 4, but for the half-rate output it is not recorded and
    // stays at -1.
    EXPECT_EQ(own->get_delay_chain_setting(gvis_chain(306)), -1);
    EXPECT_EQ(node_of(half)->get_link(), root->get_node(gvis_ne(172), gvis_ne(47), gvis_ne(215)));

    // An output enable without a pad takes side 47, whose node the model lacks.
    CDB_ATOM_NODE* lonely = m_netlist.add_atom(CDB_ATOM_GGX_DDIO_OE_ENUM);
    EXPECT_FATAL_INTERNAL_ERROR(lonely->accept(&calc), "Can't find the DDIO_OE timing node", "TIS");
}

TEST_F(GorseIoVisits, DqsSettingsFromTheStrobePad)
{
    // The first row holds both 149 and 19 and expects 3, so 149 wins and 19 serves when 149 is
    // absent. The last row has 304 = 2 on the pad but expects -1, because basic bool 134 is not
    // valid there.
    const struct
    {
        const char* what;
        std::vector<std::pair<int, unsigned>> settings;
        bool fine_valid;
        int t7, t7_fine;
    } cases[] = {
        {"149 before 19", {{149, 3}, {19, 7}, {304, 2}}, true, 3, 2},
        {"19 alone", {{19, 7}}, true, 7, -1},
        {"bool 134 not valid", {{149, 1}, {304, 2}}, false, 1, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Basic bool 134 is valid when the device has it set (to either value).
        set_device(55, {}, c.fine_valid ? std::vector<int>{134} : std::vector<int>{});
        // Each row gets its own store, so util 0 is the one made in this row. In a shared store it
        // would remain the util of the first row, with that row's settings.
        TIS_MANAGER_IMPL store(0);
        store.set_timing_model(static_cast<dat_timing_models>(0));
        store.set_device(new TIS_GORSE_DEVICE(4));
        DTM_TEST_TREE_BUILDER tree;
        gvis_block(tree, {125});
        gvis_block(tree, {126});
        // Visits both blocks and their MIN subtrees. Node 125 serves the strobe's delay chain and
        // 126 the enable, and the flag strobe selects the delay kinds and the arc each one gets.
        for (const std::vector<int>& path : {std::vector<int>{125}, {125, 170}, {126}, {126, 170}})
        {
            DTM_NODE* node = tree.root();
            for (int e : path)
                node = node->get_node(gvis_ne(e));
            const bool strobe = path.front() == 125;
            for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
            {
                const DTM_NODE_ENUM in = DTM_NODE::m_input_condition[p];
                const DTM_NODE_ENUM out = DTM_NODE::m_output_condition[p];
                // Indexes 0 to 9 must all be present: the rows use settings up to 7, and the
                // enable further down uses 9, the last one.
                for (int i = 0; i < 10; ++i)
                    for (int kind : strobe ? std::vector<int>{831, 1043} : std::vector<int>{835, 1046})
                        node->add_node_delay(1, static_cast<DTM_ENUM>(kind), static_cast<DTM_NODE_ENUM>(DTM_NODE::get_dtm_enum_for_index(i)), in,
                                             out);
                if (strobe)
                    node->add_p2p_node_delay(100, gvis_in(558), gvis_out(260), DTM_NONE, in, out);
                else
                    node->add_p2p_node_delay(100, gvis_in(560), static_cast<DB_BURIED_PORT_TYPE>(28), DTM_NONE, in, out);
            }
        }
        std::unique_ptr<DTM_NODE> root(tree.take());
        GVIS_CALCULATOR calc(root.get(), &store, nullptr, true);
        CDB_ATOM_NODE* pad = add_pad(0);
        for (const auto& [item, value] : c.settings)
            CDB_TEST_NETLIST_BUILDER::set_uint_setting(pad, item, value);
        CDB_ATOM_NODE* chain = m_netlist.add_atom(CDB_ATOM_GORSE_DQS_DELAY_CHAIN_ENUM);
        CDB_TEST_NETLIST_BUILDER::add_kind(chain, CDB_ATOM_KIND_DQS_DELAY_CHAIN);
        // Completes the path from pad through input buffer to delay chain. The visit walks it
        // backwards to reach the pad's settings, so it must be in place before accept.
        CDB_TEST_NETLIST_BUILDER::connect(add_ibuf(pad), gvis_out(114), chain, gvis_in(558));
        chain->accept(&calc);
        auto* util = dynamic_cast<TIS_GORSE_DQS_DELAY_CHAIN_UTIL*>(
            dynamic_cast<TIS_GORSE_DEVICE*>(store.get_device())->get_util(TIS_GORSE_DQS_DELAY_CHAIN_UTIL_ENUM, 0));
        ASSERT_NE(util, nullptr);
        EXPECT_EQ(util->get_delay_chain_setting(gvis_chain(149)), c.t7);
        EXPECT_EQ(util->get_delay_chain_setting(gvis_chain(304)), c.t7_fine);
        EXPECT_EQ(util->get_io_type(), 47);

        // A DQS enable behind a plain delay chain reads the strobe pad behind the DQS delay chain.
        CDB_TEST_NETLIST_BUILDER::set_uint_setting(pad, 295, 9);
        CDB_ATOM_NODE* plain = m_netlist.add_atom(CDB_ATOM_GORSE_DELAY_CHAIN_ENUM);
        CDB_TEST_NETLIST_BUILDER::add_kind(plain, CDB_ATOM_KIND_DELAY_CHAIN);
        // The enable now lies behind two chains: pad, input buffer, DQS chain, plain chain,
        // enable. Finding the 9 proves that the search passes through both and does not stop at
        // the plain one.
        CDB_TEST_NETLIST_BUILDER::connect(chain, gvis_out(260), plain, gvis_in(20));
        CDB_ATOM_NODE* enable = m_netlist.add_atom(CDB_ATOM_GORSE_DQS_ENABLE_ENUM);
        CDB_TEST_NETLIST_BUILDER::connect(plain, gvis_out(3), enable, gvis_in(558));
        enable->accept(&calc);
        auto* enable_util = dynamic_cast<TIS_GORSE_DQS_ENABLE_UTIL*>(
            dynamic_cast<TIS_GORSE_DEVICE*>(store.get_device())->get_util(TIS_GORSE_DQS_ENABLE_UTIL_ENUM, 0));
        ASSERT_NE(enable_util, nullptr);
        EXPECT_EQ(enable_util->get_delay_chain_setting(gvis_chain(156)), 9);
    }
    // An empty model does here, because the check for a driving input buffer stops the visit
    // before any timing node is needed.
    DTM_NODE root;
    GVIS_CALCULATOR calc(&root, &m_store, nullptr, true);
    CDB_ATOM_NODE* undriven = m_netlist.add_atom(CDB_ATOM_GORSE_DQS_DELAY_CHAIN_ENUM);
    EXPECT_FATAL_INTERNAL_ERROR(undriven->accept(&calc), "DQSIN of DQS_DELAY_CHAIN must be driven by IBUF", "TIS");
}

TEST_F(GorseIoVisits, SharedAndSideBlocks)
{
    DTM_TEST_TREE_BUILDER tree;
    // These five are made as bare nodes without a MIN subtree, and the visits of the shared blocks
    // below still succeed.
    for (int block : {123, 124, 128, 133, 134})
        tree.at({block});
    gvis_block(tree, {127});
    // Since 46 is the end of the path, it gets the MIN subtree and its parent 129 does not. The
    // last divider in this test fails for that reason.
    gvis_block(tree, {129, 46});
    std::unique_ptr<DTM_NODE> root(tree.take());
    GVIS_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    const struct
    {
        CDB_ATOM_TYPE atom;
        TIS_GORSE_UTIL_TYPE type;
    } shared[] = {
        {CDB_ATOM_GORSE_DLL_ENUM, TIS_GORSE_DLL_UTIL_ENUM},
        {CDB_ATOM_GORSE_DLL_OFFSET_CTRL_ENUM, TIS_GORSE_DLL_OFFSET_CTRL_UTIL_ENUM},
        {CDB_ATOM_GORSE_DELAY_CHAIN_ENUM, TIS_GORSE_DELAY_CHAIN_UTIL_ENUM},
        {CDB_ATOM_GORSE_IO_CONFIG_ENUM, TIS_GORSE_IO_CONFIG_UTIL_ENUM},
        {CDB_ATOM_GORSE_DQS_CONFIG_ENUM, TIS_GORSE_DQS_CONFIG_UTIL_ENUM},
    };
    // Two atoms of each type are visited and must end on one util and one node, whatever their
    // place.
    for (const auto& s : shared)
    {
        CDB_ATOM_NODE* a = m_netlist.add_atom(s.atom);
        CDB_ATOM_NODE* b = m_netlist.add_atom(s.atom);
        a->accept(&calc);
        b->accept(&calc);
        EXPECT_EQ(device()->get_num_utils(s.type), 1);
        // Needed before the comparison below it, which two null nodes would pass as well.
        EXPECT_NE(node_of(a), nullptr);
        EXPECT_EQ(node_of(b), node_of(a));
    }
    // A control at the left edge finds no (127, 46): node 127 and side 0.  A clock divider at
    // the left edge takes (129, 46); one inside the die takes (129), which has no MIN subtree.
    CDB_ATOM_NODE* ctrl = m_netlist.add_atom(CDB_ATOM_GORSE_DQS_ENABLE_CTRL_ENUM);
    // For this block the side comes from the place in the die: location 0 is at (0, 1), on the
    // left edge. The device sets no pad bool 3 in this test, so the side does not depend on one as
    // it does for buffers.
    CDB_TEST_NETLIST_BUILDER::set_location(ctrl, 0, static_cast<DEV_ELEMENT_ENUM>(163));
    ctrl->accept(&calc);
    EXPECT_EQ(util<TIS_GORSE_DQS_ENABLE_CTRL_UTIL>(TIS_GORSE_DQS_ENABLE_CTRL_UTIL_ENUM, 0)->get_io_type(), 0);
    CDB_ATOM_NODE* divider = m_netlist.add_atom(CDB_ATOM_GORSE_IO_CLOCK_DIVIDER_ENUM);
    CDB_TEST_NETLIST_BUILDER::set_location(divider, 0, static_cast<DEV_ELEMENT_ENUM>(163));
    divider->accept(&calc);
    EXPECT_EQ(util<TIS_GORSE_IO_CLOCK_DIVIDER_UTIL>(TIS_GORSE_IO_CLOCK_DIVIDER_UTIL_ENUM, 0)->get_io_type(), 46);
    CDB_ATOM_NODE* inside = m_netlist.add_atom(CDB_ATOM_GORSE_IO_CLOCK_DIVIDER_ENUM);
    // Location 7 is at (5, 5), away from the edges, so the divider looks for 129 itself and not
    // for a side node under it.
    CDB_TEST_NETLIST_BUILDER::set_location(inside, 7, static_cast<DEV_ELEMENT_ENUM>(163));
    EXPECT_FATAL_INTERNAL_ERROR(inside->accept(&calc), "Can't find the IO_CLOCK_DIVIDER MIN timing tree", "TIS");
}

TEST_F(GorseIoVisits, OutputPhaseAlignmentModesAndClocks)
{
    DTM_TEST_TREE_BUILDER tree;
    gvis_block(tree, {130});
    // The modes get nodes but no side nodes below them, so the search for side 47 finds nothing
    // and records side 0.
    for (int mode : {83, 166, 167})
        gvis_block(tree, {130, mode});
    std::unique_ptr<DTM_NODE> root(tree.take());
    // Mode values pair up: 0 and 1 give 166, 2 and 3 give 167, 4 and 5 give 83. Value 6 gives 0,
    // and an unreadable mode counts like 0. Bool 246 selects the input clock, 1029 when set and
    // 1030 when not. Bool 245 makes the output clock follow the input clock, and without it the
    // output clock is 1031. Row 1 has 245 alone, hence 1030 twice.
    const struct
    {
        int mode_value;  // -1: unreadable
        int mode;
        bool b245, b246;
        int input_clock, output_clock;
    } cases[] = {
        {0, 166, false, false, 1030, 1031}, {1, 166, true, false, 1030, 1030}, {2, 167, true, true, 1029, 1029},
        {3, 167, false, true, 1029, 1031},  {4, 83, false, false, 1030, 1031}, {5, 83, false, false, 1030, 1031},
        {6, 0, false, false, 1030, 1031},   {-1, 166, false, false, 1030, 1031},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode_value);
        // A store per row keeps util 0 the one built from this row's settings; the model tree is
        // the same for all rows.
        TIS_MANAGER_IMPL store(0);
        store.set_timing_model(static_cast<dat_timing_models>(0));
        store.set_device(new TIS_GORSE_DEVICE(4));
        GVIS_CALCULATOR calc(root.get(), &store, nullptr, true);
        CDB_ATOM_NODE* atom = m_netlist.add_atom(CDB_ATOM_GORSE_OUTPUT_PHASE_ALIGNMENT_ENUM);
        // For -1 the setting is left off the atom, which makes it unreadable rather than storing a
        // -1.
        if (c.mode_value >= 0)
            CDB_TEST_NETLIST_BUILDER::set_enum_setting(atom, 94, c.mode_value);
        CDB_TEST_NETLIST_BUILDER::set_bool_setting(atom, 245, c.b245);
        CDB_TEST_NETLIST_BUILDER::set_bool_setting(atom, 246, c.b246);
        CDB_ATOM_NODE* ddio = m_netlist.add_atom(CDB_ATOM_GORSE_DDIO_OUT_ENUM);
        // The atom is driven by a DDIO output in each row, which is why the driver is expected to
        // be 958 regardless of mode.
        CDB_TEST_NETLIST_BUILDER::connect(ddio, gvis_out(3), atom, gvis_in(20));
        atom->accept(&calc);
        auto* util = dynamic_cast<TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL*>(
            dynamic_cast<TIS_GORSE_DEVICE*>(store.get_device())->get_util(TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL_ENUM, 0));
        ASSERT_NE(util, nullptr);
        EXPECT_EQ(util->get_mode(), c.mode);
        EXPECT_EQ(util->get_driver(), 958);
        EXPECT_EQ(util->get_input_ff_clk(), c.input_clock);
        EXPECT_EQ(util->get_output_ff_clk(), c.output_clock);
        // No pad: side 47, which the model lacks: side 0 (mode 0 ends the path before the side);
        // setting 306 = 0.
        EXPECT_EQ(util->get_io_type(), c.mode == 0 ? 47 : 0);
        EXPECT_EQ(util->get_delay_chain_setting(gvis_chain(306)), 0);
    }
}

TEST_F(GorseIoVisits, InputBufferNodesOnPlainAndClockPins)
{
    // Pad 1 is clock-capable (bool 9).
    set_device(55, {{1, 9}});
    DTM_TEST_TREE_BUILDER tree;
    // The tree files its delays under the model's own number for the standard, so the device's
    // number has to be converted first.
    const int k = DTM_NODE::get_io_standard_dtm_enum_from_dev_enum(GVIS_STANDARD);
    for (int block : {47, 48})
    {
        gvis_block(tree, {8, block});
        for (bool min : {false, true})
        {
            std::vector<int> at = {8, block};
            if (min)
                at.push_back(170);
            for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
            {
                const int in = DTM_NODE::m_input_condition[p];
                const int out = DTM_NODE::m_output_condition[p];
                DTM_NODE* node = tree.root();
                for (int e : at)
                    node = node->get_node(gvis_ne(e));
                // Three coefficients per condition pair, under 986, 987 and 988. All are 100 in
                // block 47 and 200 in block 48, so the sum tells which block was used.
                for (int i = 0; i < 3; ++i)
                    node->add_node_delay(block == 48 ? 200 : 100, static_cast<DTM_ENUM>(k), gvis_ne(986 + i),
                                         gvis_ne(219), gvis_ne(in), gvis_ne(out));
                // Children 56 and 100 are put under block 47 alone. When they turn up on the clock
                // pin's node, whose link leads to 48, they can only have been taken over from 47.
                if (block == 47)
                {
                    // The per-transition children the clock pad takes over.
                    auto* child = new DTM_NODE(gvis_ne(56));
                    // The pair without a condition goes through the one-argument add_node; the
                    // others are filed under their input and output conditions.
                    if (in == 0)
                        node->add_node(child);
                    else
                        node->add_node(child, gvis_ne(in), gvis_ne(out));
                }
            }
        }
    }
    tree.at({8, 47, 100});
    for (int e : {61, 60})
    {
        // Each value repeats its key, with 100 added in the MIN subtree: rise 61, fall 60, minimum
        // rise 161, minimum fall 160. A mix-up of edges or of the MIN tree thus shows in the
        // number itself.
        tree.at({}).value(965, {8, 165, 216, e}, e);
        tree.at({}).value(965, {8, 165, 216, 170, e}, e + 100);
    }
    std::unique_ptr<DTM_NODE> root(tree.take());
    GVIS_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    CDB_ATOM_NODE* plain = add_ibuf(add_pad(0));
    CDB_ATOM_NODE* twin = add_ibuf(add_pad(2));
    CDB_ATOM_NODE* clock = add_ibuf(add_pad(1));
    CDB_ATOM_NODE* marbeck = add_ibuf(add_pad(1), CDB_ATOM_MARBECK_IO_IBUF_ENUM);
    // The plain buffer goes first and creates the node that its twin on pad 2 then shares.
    for (CDB_ATOM_NODE* atom : {plain, twin, clock, marbeck})
        atom->accept(&calc);

    // B/sqrt(1) + A + C/1 with all three 100: 300 on the plain block, 600 on the clock block.
    EXPECT_EQ(node_of(plain)->get_link(), root->get_node(gvis_ne(8), gvis_ne(47)));
    // The divisors are 1 because no pin here has a transition-time assignment, so the default rate
    // of 1.0 applies. On the clock pin the same sum is 3 times 200, which gives 600.
    EXPECT_EQ(node_of(plain)->get_p2p_node_delay(gvis_in(10), gvis_out(114)), 300);
    EXPECT_EQ(node_of(twin), node_of(plain));
    DTM_NODE* clock_node = node_of(clock);
    EXPECT_EQ(clock_node->get_link(), root->get_node(gvis_ne(8), gvis_ne(48)));
    EXPECT_EQ(clock_node->get_p2p_node_delay(gvis_in(10), gvis_out(114)), 600);
    EXPECT_NE(clock_node->get_node(gvis_ne(100)), nullptr);
    EXPECT_NE(clock_node->get_node(gvis_ne(61), gvis_ne(60), gvis_ne(56)), nullptr);
    EXPECT_NE(clock_node->get_node(gvis_ne(170), gvis_ne(56)), nullptr);
    // The marbeck buffer's kind is forced to 0: the plain block, but its own util (rate reporting).
    EXPECT_EQ(node_of(marbeck)->get_link(), root->get_node(gvis_ne(8), gvis_ne(47)));
    EXPECT_NE(node_of(marbeck), node_of(plain));
    // Plain and twin share one util, and the clock and marbeck buffers have one each.
    EXPECT_EQ(device()->get_num_utils(TIS_GORSE_IO_IBUF_UTIL_ENUM), 3);

    // Uncertainties are looked up by atom id, so the twin is asked as well although it shares its
    // node with the first buffer.
    for (CDB_ATOM_NODE* atom : {plain, twin})
    {
        int rise = 0, fall = 0, min_rise = 0, min_fall = 0;
        ASSERT_TRUE(m_store.get_uncertainty_by_gid(static_cast<unsigned>(atom->get_id()), gvis_out(114), 0, 0,
                                                   static_cast<tis_delay_adder_types>(3), &rise, &fall, &min_rise,
                                                   &min_fall));
        EXPECT_EQ(rise, 61);
        EXPECT_EQ(min_fall, 160);
    }
}

TEST_F(GorseIoVisits, OutputBufferNodeOnAClockPinAndTheUncertaintiesOfBothOutputs)
{
    // Pad 1 is clock-capable (bool 9); the output buffer drives it from both outputs.
    set_device(54, {{1, 9}});
    DTM_TEST_TREE_BUILDER tree;
    for (int block : {47, 48})
    {
        gvis_block(tree, {8, block});
        for (bool min : {false, true})
        {
            DTM_NODE* node = tree.root()->get_node(gvis_ne(8), gvis_ne(block));
            if (min)
                node = node->get_node(gvis_ne(170));
            // Both blocks have the same offset of 5, so the delay cannot tell them apart. The link
            // and the children taken over from block 47 do that.
            node->add_node_delay(5, static_cast<DTM_ENUM>(235), gvis_ne(140));
            // Block 48 gets no children 102 or 56. Finding 102 on the clock pin's node therefore
            // shows that it was brought over from block 47.
            if (block == 48)
                continue;
            node->add_node(new DTM_NODE(gvis_ne(102)));
            for (int p = 0; p < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++p)
            {
                const DTM_NODE_ENUM in = DTM_NODE::m_input_condition[p];
                auto* child = new DTM_NODE(gvis_ne(56));
                if (in == DTM_NODE_NONE)
                    node->add_node(child);
                else
                    node->add_node(child, in, DTM_NODE::m_output_condition[p]);
            }
        }
    }
    for (int e : {61, 60})
    {
        // The same scheme as for the input buffer, value equal to key and 100 more for MIN, but
        // below 166, where the output buffer's uncertainties are found.
        tree.at({}).value(965, {8, 166, 216, e}, e);
        tree.at({}).value(965, {8, 166, 216, 170, e}, e + 100);
    }
    std::unique_ptr<DTM_NODE> root(tree.take());
    GVIS_CALCULATOR calc(root.get(), &m_store, nullptr, true);
    CDB_ATOM_NODE* pad = add_pad(1);
    CDB_ATOM_NODE* obuf = add_obuf(pad);
    // The second output goes to pad 2, which is not clock-capable. The buffer still takes block
    // 48, so the pad on output 114 decides. Both connections must exist before accept.
    CDB_TEST_NETLIST_BUILDER::connect(obuf, gvis_out(115), add_pad(2), gvis_in(1));
    obuf->accept(&calc);
    DTM_NODE* node = node_of(obuf);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->get_link(), root->get_node(gvis_ne(8), gvis_ne(48)));
    EXPECT_NE(node->get_node(gvis_ne(102)), nullptr);
    EXPECT_NE(node->get_node(gvis_ne(170), gvis_ne(102)), nullptr);
    // No simulation results: the data arcs hold the offset only.
    EXPECT_EQ(node->get_p2p_node_delay(gvis_in(9), gvis_out(114)), 5);
    for (int port : {114, 115})
    {
        int rise = 0, fall = 0, min_rise = 0, min_fall = 0;
        ASSERT_TRUE(m_store.get_uncertainty_by_gid(static_cast<unsigned>(obuf->get_id()), gvis_out(port), 0, 0,
                                                   static_cast<tis_delay_adder_types>(3), &rise, &fall, &min_rise,
                                                   &min_fall));
        EXPECT_EQ(fall, 60);
        EXPECT_EQ(min_rise, 161);
    }

    // A setting outside its values is refused where it enters, so that no store holds it: an
    // error names the atom that holds it, the setting and the value, and the buffer gets no node.
    const struct
    {
        const char* setting;
        bool on_pad;
        int id;
        int value;
    } refused[] = {
        {"I/O standard", true, CGA_ENUM_IO_STANDARD, DEV_IO_STANDARD_GENERIC},
        {"I/O standard", true, CGA_ENUM_IO_STANDARD, -1},
        {"current strength", true, CGA_ENUM_CURRENT_STRENGTH, DEV_CURRENT_STRENGTH_GENERIC},
        {"on-chip termination", false, 19, DEV_OCT_IMPEDANCE_MATCHING_GENERIC},
    };
    for (const auto& r : refused)
    {
        SCOPED_TRACE(std::string(r.setting) + " " + std::to_string(r.value));
        CDB_ATOM_NODE* odd_pad = add_pad(1);
        CDB_ATOM_NODE* odd = add_obuf(odd_pad);
        // For the standard this replaces the valid value that add_pad stored, so the bad setting
        // is the only thing that differs from the buffer visited above.
        CDB_TEST_NETLIST_BUILDER::set_enum_setting(r.on_pad ? odd_pad : odd, static_cast<CGA_ENUM_DATA_ENUM>(r.id),
                                                   r.value);
        // The calculator is shared by all rows and its count keeps growing, so each row compares
        // with the value just before its own visit.
        const int count = calc.get_unknown_atom_count();
        msg_test_clear_messages();
        odd->accept(&calc);
        EXPECT_EQ(node_of(odd), nullptr);
        EXPECT_EQ(calc.get_unknown_atom_count(), count + 1);
        const std::vector<MSG_TEST_RECORD> messages = msg_test_get_messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].id, 337019u);
        // Pads were added with a name and are reported by it. Buffers were added without one and
        // are reported as "#" and their id.
        const std::string atom = r.on_pad ? "pin1" : "#" + std::to_string(odd->get_id());
        // Requiring position 0 means the text must begin with these words, not merely contain
        // them.
        EXPECT_EQ(messages[0].text.find("Atom " + atom + " has " + r.setting + " " + std::to_string(r.value) + ", "),
                  0u)
            << messages[0].text;
    }
}
