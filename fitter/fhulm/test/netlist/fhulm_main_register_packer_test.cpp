// The family's register-packer hooks: the connection delay rule, the synchronous-load
// multiplexer, the MAC ports and polarities, the packers' lifetime and the I/O packer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bpm_boundary_port_manager.h"
#include "dev_part_manager.h"
#include "fhulm_main_register_packer.h"
#include "fhulm_test_fit.h"
#include "kelmarsk_test.h"
#include "pemberlyn_test.h"

namespace
{

// Kinds of atom the delay table names for a driver or a sink. packer_test_atom() turns each into a
// netlist atom, so a new kind needs a case there; otherwise it returns nullptr and
// packer_check_delay() dereferences it. The trace text prints these as numbers, so reordering them
// changes how a failure reads.
enum PACKER_TEST_KIND
{
    PK_LCELL,
    PK_FF,
    PK_PAD,
    PK_IBUF,
    PK_OBUF,
    PK_RAM,
    PK_MULT,
    PK_MAC_OUT,
    PK_OTHER
};

// Adds one atom of the given kind to the fit. The name is fixed per kind, so a row with the same
// kind on both ends, such as PK_LCELL to PK_LCELL, gets two atoms with the same name.
CDB_ATOM_NODE* packer_test_atom(FHULM_TEST_FIT& fit, PACKER_TEST_KIND kind)
{
    switch (kind) {
    case PK_LCELL: return fit.add_comb("lcell");
    case PK_FF: return fit.add_ff("ff");
    case PK_PAD: return fit.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "pad");
    case PK_IBUF: return fit.add_atom(CDB_ATOM_HULM_IO_IBUF_ENUM, "ibuf");
    case PK_OBUF: return fit.add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM, "obuf");
    case PK_RAM: {
        // The type is a bare number here, so the RAM kind is attached by hand on the next line.
        CDB_ATOM_NODE* ram = fit.add_atom(static_cast<CDB_ATOM_TYPE>(600), "ram");
        CDB_TEST_NETLIST_BUILDER::add_kind(ram, CDB_ATOM_KIND_RAM);
        return ram;
    }
    case PK_MULT: return fit.add_atom(CDB_ATOM_HULM_MAC_MULT_ENUM, "mult");
    case PK_MAC_OUT: return fit.add_atom(CDB_ATOM_HULM_MAC_OUT_ENUM, "mac_out");
    // A PLL serves as the atom with no rule of its own: each row that has it as driver or sink
    // expects 676.
    case PK_OTHER: return fit.add_atom(CDB_ATOM_HULM_PLL_ENUM, "pll");
    }
    // Reached only for a value outside the enumerators, since each of those returns above.
    return nullptr;
}

// One row of the delay table: a driver terminal, a sink terminal, the family to build the fit for,
// and either the expected delay and flag or the expected fatal error.
struct FHULM_DELAY_CASE
{
    PACKER_TEST_KIND driver;
    int driver_port;  // also its usage
    PACKER_TEST_KIND sink;
    int sink_port;
    // Set apart from the port because the two are separate properties of the terminal; the rows
    // here give both the same number.
    int sink_usage;
    int family;
    int delay;  // -1: a fatal internal error with `error`
    // Not compared when delay is -1, because the call is then expected to end in a fatal error.
    bool dedicated;
    const char* error;
};

// Runs one case on a fit of its own; the dedicated flag starts clear.
void packer_check_delay(const FHULM_DELAY_CASE& c)
{
    FHULM_TEST_FIT fit(c.family);
    CDB_ATOM_NODE* from = packer_test_atom(fit, c.driver);
    CDB_ATOM_NODE* to = packer_test_atom(fit, c.sink);
    // The terminals are made directly on the atoms and handed to the rule as a pair, so a row can
    // describe a connection that the family does not allow.
    CDB_ATOM_OTERM* driver = from->create_oterm_if_necessary(static_cast<DB_OUTPUT_PORT_TYPE>(c.driver_port));
    CDB_ATOM_ITERM* sink = CDB_TEST_NETLIST_BUILDER::add_iterm(to, static_cast<DB_INPUT_PORT_TYPE>(c.sink_port), 7);
    CDB_TEST_NETLIST_BUILDER::set_usage(sink, static_cast<DB_INPUT_PORT_TYPE>(c.sink_usage));
    // The netlist is finished before install(), and the rules object is created after it. The
    // other tests keep the same order.
    fit.install();
    FHULM_REGISTER_PACKER_OP_INTERFACE rules;
    bool dedicated = false;
    // Any negative delay selects the error branch, so -1 cannot be used as an expected delay.
    if (c.delay < 0) {
        EXPECT_FATAL_INTERNAL_ERROR(rules.estimate_connection_delay(driver, sink, &dedicated), c.error, "FHULM");
    } else {
        EXPECT_EQ(rules.estimate_connection_delay(driver, sink, &dedicated), c.delay);
        EXPECT_EQ(dedicated, c.dedicated);
    }
}

// Walks the table through packer_check_delay(). The first rows cover accepted pairs by driver
// kind, and the last block covers pairs that must raise a fatal error.
TEST(FhulmRegisterPackerTest, ConnectionDelaysByDriverAndSink)
{
    // The ports matter as well as the kinds. From lcell port 9 a register costs 104 on port 20,
    // 416 on ports 0 and 32, and 488 on port 33. A multiplier driving an lcell is dedicated with
    // delay 0 from port 106, but costs 676 from port 1. An lcell may drive an input buffer on port
    // 3648 in family 61 (1284), while the same pair in family 14 is fatal.
    const FHULM_DELAY_CASE cases[] = {
        {PK_LCELL, 9, PK_OBUF, 5, 5, 14, 1284, false, ""},
        {PK_LCELL, 9, PK_RAM, 5, 5, 14, 717, false, ""},
        {PK_LCELL, 9, PK_MULT, 5, 5, 14, 729, false, ""},
        {PK_LCELL, 0, PK_LCELL, 2, 2, 14, 45, false, ""},
        {PK_LCELL, 252, PK_LCELL, 12, 12, 14, 320, false, ""},
        {PK_LCELL, 9, PK_LCELL, 12, 12, 14, 488, false, ""},
        {PK_LCELL, 9, PK_FF, 0, 0, 14, 416, false, ""},
        {PK_LCELL, 9, PK_FF, 32, 32, 14, 416, false, ""},
        {PK_LCELL, 9, PK_FF, 20, 20, 14, 104, false, ""},
        {PK_LCELL, 9, PK_FF, 33, 33, 14, 488, false, ""},
        {PK_LCELL, 9, PK_OTHER, 5, 5, 14, 676, false, ""},
        {PK_LCELL, 9, PK_IBUF, 3648, 3648, 61, 1284, false, ""},
        {PK_FF, 10, PK_IBUF, 3648, 3648, 61, 1284, false, ""},
        {PK_FF, 10, PK_OBUF, 5, 5, 14, 1284, false, ""},
        {PK_FF, 10, PK_RAM, 5, 5, 14, 717, false, ""},
        {PK_FF, 10, PK_MULT, 5, 5, 14, 729, false, ""},
        {PK_FF, 10, PK_LCELL, 12, 12, 14, 488, false, ""},
        {PK_FF, 10, PK_FF, 20, 20, 14, 488, false, ""},
        {PK_FF, 10, PK_OTHER, 5, 5, 14, 676, false, ""},
        {PK_PAD, 1, PK_IBUF, 5, 5, 14, 0, true, ""},
        {PK_IBUF, 1, PK_OBUF, 5, 5, 14, 1015, false, ""},
        {PK_IBUF, 1, PK_RAM, 5, 5, 14, 1517, false, ""},
        {PK_IBUF, 1, PK_MULT, 5, 5, 14, 1383, false, ""},
        {PK_IBUF, 1, PK_LCELL, 12, 12, 14, 1021, false, ""},
        {PK_IBUF, 1, PK_FF, 20, 20, 14, 1021, false, ""},
        {PK_IBUF, 1, PK_OTHER, 5, 5, 14, 676, false, ""},
        {PK_OBUF, 1, PK_PAD, 5, 5, 14, 0, true, ""},
        {PK_RAM, 1, PK_OBUF, 5, 5, 14, 1581, false, ""},
        {PK_RAM, 1, PK_LCELL, 12, 12, 14, 706, false, ""},
        {PK_RAM, 1, PK_FF, 20, 20, 14, 706, false, ""},
        {PK_RAM, 1, PK_OTHER, 5, 5, 14, 676, false, ""},
        {PK_MAC_OUT, 3, PK_LCELL, 12, 12, 14, 479, false, ""},
        {PK_MAC_OUT, 3, PK_FF, 20, 20, 14, 479, false, ""},
        {PK_MAC_OUT, 3, PK_OTHER, 5, 5, 14, 676, false, ""},
        {PK_MULT, 1, PK_MAC_OUT, 5, 5, 14, 0, true, ""},
        {PK_MULT, 106, PK_LCELL, 12, 12, 14, 0, true, ""},
        {PK_MULT, 107, PK_FF, 20, 20, 14, 0, true, ""},
        {PK_MULT, 1, PK_LCELL, 12, 12, 14, 676, false, ""},
        {PK_OTHER, 1, PK_LCELL, 12, 12, 14, 676, false, ""},
        // Connections the family cannot have.
        {PK_LCELL, 9, PK_IBUF, 3648, 3648, 14, -1, false, "lcells can only drive io_obufs, not pads or ibufs"},
        {PK_LCELL, 9, PK_PAD, 5, 5, 61, -1, false, "lcells can only drive io_obufs, not pads or ibufs"},
        {PK_FF, 10, PK_IBUF, 5, 5, 61, -1, false, "ffs can only drive io_obufs, not pads or ibufs"},
        {PK_PAD, 1, PK_LCELL, 12, 12, 14, -1, false, "Hulm IO pad should only drive ibufs"},
        {PK_IBUF, 1, PK_PAD, 5, 5, 14, -1, false, "Hulm IBUF cannot drive a pad"},
        {PK_OBUF, 1, PK_LCELL, 12, 12, 14, -1, false, "Hulm IO output buffer should only drive pads"},
        {PK_RAM, 1, PK_IBUF, 5, 5, 14, -1, false, "lcell cannot drive pads or ibufs, only obufs"},
    };
    for (const FHULM_DELAY_CASE& c : cases) {
        // Names the failing row by enumerator number and port: the first row reads "driver 0.9
        // sink 4.5 family 14", that is PK_LCELL port 9 to PK_OBUF port 5.
        SCOPED_TRACE("driver " + std::to_string(c.driver) + "." + std::to_string(c.driver_port) + " sink " +
                     std::to_string(c.sink) + "." + std::to_string(c.sink_port) + " family " +
                     std::to_string(c.family));
        packer_check_delay(c);
    }
}

// Builds input buffer, inverter and then one or two registers. The delay of the first hop stays
// 1021 in both cases; the number of registers behind the inverter decides whether the hop counts
// as dedicated.
TEST(FhulmRegisterPackerTest, AnInputBufferFeedingAnInverterOfOneRegisterIsDedicated)
{
    for (const int fanouts : {1, 2}) {
        FHULM_TEST_FIT fit;
        CDB_ATOM_NODE* ibuf = fit.add_atom(CDB_ATOM_HULM_IO_IBUF_ENUM, "ibuf");
        // Mask 0x5555 has its even bits set, so the output is high exactly when LUT input 0 is
        // low. Port 12 is that input, which makes the cell a plain inverter of the buffer.
        CDB_ATOM_NODE* inverter = fit.add_comb("not", 0x5555);
        FHULM_TEST_FIT::connect(ibuf, 1, inverter, 12);
        for (int i = 0; i < fanouts; ++i)
            FHULM_TEST_FIT::connect(inverter, 9, fit.add_ff("r" + std::to_string(i)), 20);
        fit.install();
        FHULM_REGISTER_PACKER_OP_INTERFACE rules;
        bool dedicated = false;
        // 1021 is also what the table expects for an input buffer driving an lcell on port 12, so
        // looking through the inverter changes the flag and not the delay.
        EXPECT_EQ(rules.estimate_connection_delay(ibuf->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(1)),
                                                  inverter->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(12)),
                                                  &dedicated),
                  1021);
        EXPECT_EQ(dedicated, fanouts == 1) << fanouts;
        // The flag is only ever set.
        dedicated = true;
        rules.estimate_connection_delay(ibuf->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(1)),
                                        inverter->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(12)),
                                        &dedicated);
        // The case with two registers carries the proof: there the rule does not set the flag
        // itself, so a true value here means it left the caller's value alone.
        EXPECT_TRUE(dedicated);
    }
}

// A register whose sload (33), sdata (32) and data (20) are wired by the case.
struct FHULM_SLOAD_MUX_FIT
{
    FHULM_TEST_FIT fit;
    CDB_ATOM_NODE* reg = nullptr;
    CDB_ATOM_NODE* sload_driver = nullptr;
    CDB_ATOM_NODE* sdata_driver = nullptr;
    CDB_ATOM_NODE* data_driver = nullptr;
    FHULM_SLOAD_MUX_FIT()
    {
        // All three drivers are created but none is wired. A case connects the ones it needs and
        // ties the other inputs, so a driver may stay unused.
        reg = fit.add_ff("count|q");
        sload_driver = fit.add_comb("load");
        sdata_driver = fit.add_comb("value");
        data_driver = fit.add_comb("next");
    }
    // Looks the terminal up on the register at each call, so the tests can use it both to prepare
    // an input and to inspect it after create_sload_mux() has rewired the register.
    CDB_ATOM_ITERM* input(int port) const
    {
        return reg->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(port));
    }
};

// The same lookup on the created cell. Ports 12, 13 and 14 are LUT inputs 0, 1 and 2.
CDB_ATOM_ITERM* sload_mux_input(const CDB_ATOM_NODE* mux, int port)
{
    return mux->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(port));
}

// A tied input takes no LUT input. With sload tied high, sdata moves to port 12 and data to port
// 13, and the mask has to be reduced to match that shift.
TEST(FhulmRegisterPackerTest, SloadMuxWithTiedSloadTakesSdataAndDataOnItsFirstInputs)
{
    FHULM_SLOAD_MUX_FIT t;
    FHULM_TEST_FIT::tie(t.reg, 33, true);
    FHULM_TEST_FIT::connect(t.sdata_driver, 9, t.reg, 32);
    FHULM_TEST_FIT::connect(t.data_driver, 9, t.reg, 20);
    // Put on the data input beforehand so that the check below can show that the setting is gone
    // once the new cell drives this input.
    t.input(20)->set_connected_to_delay_chain(8, true);
    FITCC_ENV* env = t.fit.install();
    FHULM_IO_RP_LCELL_ATOM_UTIL util(env);

    CDB_ATOM_NODE* mux = util.create_sload_mux(t.reg);
    // An ASSERT, because the lines below dereference the cell.
    ASSERT_NE(mux, nullptr);
    EXPECT_EQ(mux->get_string_hpath(), "count|q~SLOAD_MUX");
    EXPECT_TRUE(mux->is_synthesized());
    EXPECT_EQ(sload_mux_input(mux, 12)->get_source()->get_my_node(), t.sdata_driver);
    // Data keeps its connection although the reduced mask no longer depends on it.
    EXPECT_EQ(sload_mux_input(mux, 13)->get_source()->get_my_node(), t.data_driver);
    EXPECT_FALSE(sload_mux_input(mux, 14)->is_connected());
    CDB_LUTMASK expected;
    // 0xD8D8 is "sload ? sdata : data" with sload on input 0, sdata on input 1 and data on input
    // 2. In the low byte bits 3, 4, 6 and 7 are set: index 3 has sload and sdata high, index 4 has
    // sload low and data high.
    expected.set_value(4, 0xD8D8);
    // Fixes sload high and drops it. Sdata becomes input 0, and a mask that just follows input 0
    // is 0xAAAA.
    expected.make_independent_of(0);
    EXPECT_EQ(mux->cast_to_hulm_lcell_comb()->get_lutmask().get_bits(), expected.get_bits());
    // With sload high the cell passes sdata.
    EXPECT_EQ(expected.get_bits(), 0xAAAA);

    // The selection now happens in the cell: it drives the data port, and the register's own sdata
    // and sload inputs end up disconnected.
    EXPECT_EQ(t.input(20)->get_source()->get_my_node(), mux);
    EXPECT_FALSE(t.input(20)->is_connected_to_delay_chain(8));
    EXPECT_FALSE(t.input(32)->is_connected());
    EXPECT_FALSE(t.input(33)->is_connected());
}

// With no wired input left, the three ties fold completely into the mask, yet the cell is still
// created and still drives the register.
TEST(FhulmRegisterPackerTest, SloadMuxWithAllInputsTiedIsAConstantCell)
{
    FHULM_SLOAD_MUX_FIT t;
    FHULM_TEST_FIT::tie(t.reg, 33, false);
    FHULM_TEST_FIT::tie(t.reg, 32, true);
    FHULM_TEST_FIT::tie(t.reg, 20, true);
    FHULM_IO_RP_LCELL_ATOM_UTIL util(t.fit.install());

    CDB_ATOM_NODE* mux = util.create_sload_mux(t.reg);
    for (const int port : {12, 13, 14})
        EXPECT_FALSE(sload_mux_input(mux, port)->is_connected()) << port;
    // Each tie removes LUT input 0 and moves the later inputs down.
    CDB_LUTMASK expected;
    // Traced through the ties: 0xD8D8 with sload low leaves data on input 1, 0xCCCC; removing
    // sdata, tied high, moves data to input 0, 0xAAAA; removing data, also high, leaves 0xFFFF.
    expected.set_value(4, 0xD8D8);
    expected.make_independent_of_bar(0);
    expected.make_independent_of(0);
    expected.make_independent_of(0);
    EXPECT_EQ(mux->cast_to_hulm_lcell_comb()->get_lutmask().get_bits(), expected.get_bits());
    EXPECT_EQ(expected.get_bits(), 0xFFFF);  // sload low: data, which is high
    EXPECT_EQ(t.input(20)->get_source()->get_my_node(), mux);
}

// With all three inputs wired nothing shifts: sload, sdata and data land on ports 12, 13 and 14.
// An inversion on a register input goes into the mask, and the boundary port ids move from the
// register's inputs to the cell's.
TEST(FhulmRegisterPackerTest, SloadMuxFoldsInvertedInputsAndPassesBoundaryPortsOn)
{
    // Created here and destroyed at the end of the test. The checks in between are EXPECTs, which
    // do not leave the function; a failing ASSERT would return early and skip destroy_instance().
    BPM_BOUNDARY_PORT_MANAGER* ports = BPM_BOUNDARY_PORT_MANAGER::create_instance();
    {
        // The inner block ends the fit, whose environment was given the manager, before the
        // manager is destroyed.
        FHULM_SLOAD_MUX_FIT t;
        FHULM_TEST_FIT::connect(t.sload_driver, 9, t.reg, 33);
        FHULM_TEST_FIT::connect(t.sdata_driver, 9, t.reg, 32);
        FHULM_TEST_FIT::connect(t.data_driver, 9, t.reg, 20);
        CDB_TEST_NETLIST_BUILDER::set_inverted(t.input(32), true);
        // Must come before install(), which hands out the environment that the utility works on.
        t.fit.env_builder().set_boundary_port_manager(ports);
        ports->set_boundary_port_id(t.reg->get_id(), 7);
        // Each input's id equals its port number, so the expectations below show directly which
        // register input an id came from.
        ports->set_boundary_port_id(t.input(33), 33);
        ports->set_boundary_port_id(t.input(32), 32);
        ports->set_boundary_port_id(t.input(20), 20);
        FHULM_IO_RP_LCELL_ATOM_UTIL util(t.fit.install());

        CDB_ATOM_NODE* mux = util.create_sload_mux(t.reg);
        CDB_LUTMASK expected;
        expected.set_value(4, 0xD8D8);
        // Inverting input 1 swaps the mask bits that differ only in sdata, turning 0xD8D8 into
        // 0x7272: "sload ? not sdata : data".
        expected.invert_input(1);
        EXPECT_EQ(mux->cast_to_hulm_lcell_comb()->get_lutmask().get_bits(), expected.get_bits());
        // The cell's own terminals must not be inverted too, or the inversion would apply twice.
        for (const int port : {12, 13, 14})
            EXPECT_FALSE(sload_mux_input(mux, port)->is_inverted()) << port;
        EXPECT_EQ(sload_mux_input(mux, 12)->get_source()->get_my_node(), t.sload_driver);

        EXPECT_EQ(ports->get_boundary_port_id(mux->get_id()), 7);
        EXPECT_EQ(ports->get_boundary_port_id(sload_mux_input(mux, 12)), 33);
        EXPECT_EQ(ports->get_boundary_port_id(sload_mux_input(mux, 13)), 32);
        EXPECT_EQ(ports->get_boundary_port_id(sload_mux_input(mux, 14)), 20);
        // The ids are moved and not copied: the register's three inputs end at BPM_OPEN.
        for (const int port : {33, 32, 20})
            EXPECT_EQ(ports->get_boundary_port_id(t.input(port)), BPM_OPEN) << port;
    }
    BPM_BOUNDARY_PORT_MANAGER::destroy_instance();
}

// Sdata is left neither tied nor wired. A tie does count as connected, as the constant-cell test
// shows, so the missing sdata is what trips the check.
TEST(FhulmRegisterPackerTest, SloadMuxNeedsAllThreeInputsConnected)
{
    FHULM_SLOAD_MUX_FIT t;
    FHULM_TEST_FIT::tie(t.reg, 33, true);
    FHULM_TEST_FIT::connect(t.data_driver, 9, t.reg, 20);
    FHULM_IO_RP_LCELL_ATOM_UTIL util(t.fit.install());
    // The expected text is the asserted condition itself, so rewording that condition in the
    // packer means changing this string too.
    EXPECT_FATAL_INTERNAL_ERROR(
        util.create_sload_mux(t.reg),
        "::cdb_is_connected( sload_iterm ) && ::cdb_is_connected( sdata_iterm ) && ::cdb_is_connected( data_iterm )",
        "FHULM");
    EXPECT_FATAL_INTERNAL_ERROR(util.create_sload_mux(nullptr), "lcell_atom != 0", "FHULM");
}

// Checks two queries of the lcell utility: which data port a register can be packed through, and
// which input an inverter LUT uses.
TEST(FhulmRegisterPackerTest, RegisterDataPortAndInverterInput)
{
    FHULM_TEST_FIT fit;
    CDB_ATOM_NODE* plain = fit.add_ff("plain");
    CDB_ATOM_NODE* loaded = fit.add_ff("loaded");
    // A connected sload, even a tied one, makes the query answer false; so does bit 41 on the next
    // register.
    FHULM_TEST_FIT::tie(loaded, 33, true);
    CDB_ATOM_NODE* flagged = fit.add_ff("flagged");
    CDB_TEST_NETLIST_BUILDER::set_bit(flagged, 41);
    // The complement of 0xF0F0 in 16 bits is 0x0F0F, high when LUT input 2 is low. That input is
    // port 14, where the driver is connected. The cast cuts off the upper bits that integer
    // promotion adds.
    CDB_ATOM_NODE* inverter = fit.add_comb("not", static_cast<std::uint16_t>(~0xF0F0));
    FHULM_TEST_FIT::connect(fit.add_comb("in"), 9, inverter, 14);
    FHULM_IO_RP_LCELL_ATOM_UTIL util(fit.install());

    const struct
    {
        const CDB_ATOM_NODE* reg;
        bool answer;
        int port;
    } cases[] = {{plain, true, 20}, {loaded, false, 14177}, {flagged, false, 14177}};
    for (const auto& c : cases) {
        // Both outputs start with values that differ from the expected ones, true and 0, so the
        // checks prove that the call writes them even when it answers false.
        bool flag = true;
        DB_INPUT_PORT_TYPE port = static_cast<DB_INPUT_PORT_TYPE>(0);
        EXPECT_EQ(util.get_register_data_port(c.reg, &flag, &port), c.answer);
        EXPECT_EQ(static_cast<int>(port), c.port);
        EXPECT_FALSE(flag);
    }
    DB_INPUT_PORT_TYPE port = DB_MAX_INPUT_PORT_TYPE;
    EXPECT_TRUE(util.is_inverter_lut(inverter, &port));
    EXPECT_EQ(static_cast<int>(port), 14);
    // A register is not a LUT, so the query answers false for it.
    EXPECT_FALSE(util.is_inverter_lut(plain, &port));
}

// Base families 14 and 47 are accepted and 15 is refused. The accepted ones go through the
// polarity comparison, the port lists and the scan-chain refusal.
TEST(FhulmRegisterPackerTest, MacPortsAndRegisterPolarities)
{
    for (const int base_family : {14, 47, 15}) {
        SCOPED_TRACE(base_family);
        FHULM_TEST_FIT fit;
        auto* reg = static_cast<CDB_ATOM_HULM_FF*>(fit.add_ff("reg"));
        CDB_ATOM_NODE* mult = fit.add_atom(CDB_ATOM_HULM_MAC_MULT_ENUM, "mult");
        CDB_ATOM_NODE* mac_out = fit.add_atom(CDB_ATOM_HULM_MAC_OUT_ENUM, "out");
        // Makes port 6 active low on the output atom only, so the multiplier and the output atom
        // disagree and the same register can match just one of them.
        CDB_TEST_NETLIST_BUILDER::set_active_high(mac_out, static_cast<DB_INPUT_PORT_TYPE>(6), false);
        // Overrides the base family of a fit built with its default family, and has to precede
        // install().
        fit.env_builder().set_base_family(static_cast<DEV_FAMILY_ENUM>(base_family));
        FHULM_MAC_REGISTER_PACKER_INTERFACE mac(fit.install());
        if (base_family == 15) {
            EXPECT_FATAL_INTERNAL_ERROR(mac.register_polarities_match(reg, mult),
                                        "m_env->get_base_family_code() == DEV_FAMILY_HULM || "
                                        "m_env->get_base_family_code() == DEV_FAMILY_LARKSPUR",
                                        "FHULM");
            // The remaining checks need an accepted base family.
            continue;
        }
        EXPECT_TRUE(mac.register_polarities_match(reg, mult));
        EXPECT_FALSE(mac.register_polarities_match(reg, mac_out));
        // The register's polarity in LAB mode is the one compared.
        CDB_TEST_NETLIST_BUILDER::set_port_active_high_in(reg, static_cast<DB_INPUT_PORT_TYPE>(6),
                                                          FHULM_TEST_FIT::LAB, false);
        // With the register now active low, both answers flip compared with the pair above.
        EXPECT_FALSE(mac.register_polarities_match(reg, mult));
        EXPECT_TRUE(mac.register_polarities_match(reg, mac_out));

        // The two input lists start with an entry that is not expected back, which shows that
        // get_packing_ports() replaces the contents instead of appending.
        std::vector<DB_INPUT_PORT_TYPE> mult_inputs{static_cast<DB_INPUT_PORT_TYPE>(1)};
        std::vector<DB_INPUT_PORT_TYPE> mac_out_inputs{static_cast<DB_INPUT_PORT_TYPE>(1)};
        std::vector<DB_OUTPUT_PORT_TYPE> mac_out_outputs;
        mac.get_packing_ports(mult_inputs, mac_out_inputs, mac_out_outputs);
        EXPECT_EQ(mult_inputs, (std::vector<DB_INPUT_PORT_TYPE>{static_cast<DB_INPUT_PORT_TYPE>(12),
                                                                static_cast<DB_INPUT_PORT_TYPE>(13),
                                                                static_cast<DB_INPUT_PORT_TYPE>(171),
                                                                static_cast<DB_INPUT_PORT_TYPE>(172)}));
        EXPECT_TRUE(mac_out_inputs.empty());
        EXPECT_EQ(mac_out_outputs, std::vector<DB_OUTPUT_PORT_TYPE>{static_cast<DB_OUTPUT_PORT_TYPE>(3)});
        // Fatal even for the two accepted base families.
        EXPECT_FATAL_INTERNAL_ERROR(mac.build_scan_chains(), "Invalid family for scan chains", "FHULM");
    }
}

// Number of live objects of a class, by name. A name absent from the map counts as 0, so a
// misspelled name would pass a check for 0.
int packer_live(const std::string& class_name)
{
    // Held in a local so that the iterator and end() below belong to the same map.
    const auto live = fmain_test_live_objects();
    const auto found = live.find(class_name);
    return found == live.end() ? 0 : found->second;
}

// Creates packers through the interface and uses the live-object counts to check that
// delete_register_packers() releases them together with their helpers.
TEST(FhulmRegisterPackerTest, SlotFiveDeletesWhatWasCreated)
{
    FHULM_TEST_FIT fit;
    FITCC_ENV* env = fit.install();
    FHULM_REGISTER_PACKER_OP_INTERFACE packers;
    EXPECT_TRUE(FSAC_RP_UTIL::family_has_multipliers_instead_of_dsps());

    // Only the RAM packer exists in this round, so deletion must cope with the I/O and MAC packers
    // never having been created.
    packers.create_ram_register_packer(env);
    EXPECT_EQ(packer_live("FSAC_FF_RAM_REGISTER_PACKER"), 1);
    packers.delete_register_packers();
    EXPECT_EQ(packer_live("FSAC_FF_RAM_REGISTER_PACKER"), 0);

    // The same interface object is used again after a deletion, this time with all three packers.
    packers.create_io_register_packer_op(env, env->get_design());
    packers.create_ram_register_packer(env);
    FSAC_FF_MAC_REGISTER_PACKER* mac = packers.create_mac_register_packer(env);
    EXPECT_NE(dynamic_cast<FHULM_MAC_REGISTER_PACKER_INTERFACE*>(mac->get_interface()), nullptr);
    // From here on mac points to a deleted object and must not be used.
    packers.delete_register_packers();
    for (const char* name : {"FSAC_FF_SPLIT_IO_REGISTER_PACKER_OP", "FSAC_IO_RP_IO_ATOM_UTIL",
                             "FSAC_IO_RP_LCELL_ATOM_UTIL", "FSAC_FF_RAM_REGISTER_PACKER", "FSAC_FF_MAC_REGISTER_PACKER",
                             "FSAC_FF_MAC_REGISTER_PACKER_INTERFACE"})
        EXPECT_EQ(packer_live(name), 0) << name;

    // Asked after the deletion, so the answer needs no live packer. The initial entry 1 must be
    // replaced by the data port 20 and the sdata port 32.
    std::vector<DB_INPUT_PORT_TYPE> ports{static_cast<DB_INPUT_PORT_TYPE>(1)};
    packers.get_register_data_input_ports(ports);
    EXPECT_EQ(ports, (std::vector<DB_INPUT_PORT_TYPE>{static_cast<DB_INPUT_PORT_TYPE>(20),
                                                      static_cast<DB_INPUT_PORT_TYPE>(32)}));
}

// Builds the I/O packer for six accepted families and then for family 40, where the constructor
// itself must raise the fatal error.
TEST(FhulmRegisterPackerTest, TheIoPackerServesTheFamilyGroupOnly)
{
    for (const int family : {14, 15, 17, 47, 53, 61}) {
        FHULM_TEST_FIT fit(family);
        FITCC_ENV* env = fit.install();
        FHULM_IO_REGISTER_PACKER_OP packer(env, env->get_design());
        EXPECT_TRUE(packer.allows_packing_despite_invalid_fast_io_assignments());
        EXPECT_EQ(packer.get_input_register_delay_setting(), 865);
        EXPECT_EQ(packer.get_output_register_delay_setting(), 870);
        // An ASSERT, since the following checks go through this pointer.
        ASSERT_NE(dynamic_cast<FHULM_IO_RP_HULM_IO_ATOM_UTIL*>(packer.get_io_atom_util()), nullptr);
        EXPECT_EQ(packer.get_io_atom_util()->get_io_pad_atom_type(), CDB_ATOM_HULM_IO_PAD_ENUM);
        EXPECT_FALSE(packer.get_io_atom_util()->io_atom_has_registers());
        // The null arguments do no harm because the call is expected to fail for any input in this
        // architecture.
        EXPECT_FATAL_INTERNAL_ERROR(packer.get_io_atom_util()->add_register(nullptr, nullptr, 0),
                                    "add_register(): Invalid Architecture", "FHULM");
        EXPECT_EQ(packer.get_lcell_atom_util()->get_register_phys_impl(), FHULM_TEST_FIT::LAB);
    }
    FHULM_TEST_FIT fit(40);
    FITCC_ENV* env = fit.install();
    EXPECT_FATAL_INTERNAL_ERROR(FHULM_IO_REGISTER_PACKER_OP(env, env->get_design()),
                                "New family.  Please check functionality in FHULM_IO_RP_IO_ATOM_UTIL", "FHULM");
}

// The I/O atom utility asks the device data whether the chip is one of the larger dies of the
// on-chip-flash family.
TEST(FhulmRegisterPackerTest, TheIoAtomUtilityKnowsTheLargerOnChipFlashDies)
{
    FHULM_TEST_FIT fit(61);
    FITCC_ENV* env = fit.install();
    FHULM_IO_REGISTER_PACKER_OP packer(env, env->get_design());
    // The packer already exists at this point. is_bigger_device() looks the chip up when it is
    // called, so the one packer can give different answers as the chip entry changes below.
    cdb_test_reset();
    EXPECT_FALSE(packer.get_io_atom_util()->is_bigger_device());  // no compilation chip
    cdb_test_open_revision("top");
    for (const auto& [part, bigger] : {std::pair<const char*, bool>{"TK3QX8DAF17C6N", false},
                                       std::pair<const char*, bool>{"TK3QX25DAF17C6N", true}}) {
        CDB_TEST_CHIP_ENTRY chip;
        chip.part = DEV_PART_MANAGER::get_part_enum_by_string(part);
        // Replaces the entry of the previous round, so the second part turns the answer from false
        // to true.
        cdb_test_set_chip_entry(chip);
        EXPECT_EQ(packer.get_io_atom_util()->is_bigger_device(), bigger) << part;
    }
    // The revision and chip entry live outside the fit, so they are cleared here to keep them from
    // reaching later tests.
    cdb_test_reset();
}

}  // namespace
