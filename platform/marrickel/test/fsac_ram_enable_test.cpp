/*
 * Checks how the RAM enable conversion moves a block RAM's write and read enables onto its clock
 * enable input. A test subclass supplies the conversions and bare atoms, while the base class goes
 * through the ports and wires the gates. The overrides append numbers to a shared list, so a test
 * can compare the order of calls and then follow the wires in the netlist. The netlist has to be
 * built and installed in an environment before the utility is created from that environment.
 */
#include "halvardt_test.h"
#include "marrickel_test.h"
#include "msg_test.h"

#include "cdb_atom_test.h"

#include <gtest/gtest.h>

namespace {

constexpr auto RAM_ENABLE_COMBOUT = static_cast<DB_OUTPUT_PORT_TYPE>(9);
constexpr auto RAM_ENABLE_REGOUT = static_cast<DB_OUTPUT_PORT_TYPE>(10);
constexpr auto WREN_A = static_cast<DB_INPUT_PORT_TYPE>(90);
constexpr auto RDEN_A = static_cast<DB_INPUT_PORT_TYPE>(91);
constexpr auto CLK0 = static_cast<DB_INPUT_PORT_TYPE>(35);

// The family's block RAMs are hard blocks of the RAM kind.
CDB_ATOM_NODE* add_ram(CDB_TEST_NETLIST_BUILDER& netlist)
{
    CDB_ATOM_NODE* ram = netlist.add_atom(CDB_ATOM_HULM_EC_ENUM, "ram");
    CDB_TEST_NETLIST_BUILDER::add_kind(ram, CDB_ATOM_KIND_RAM);
    return ram;
}

// A family that wires the conversions with the base's builders and makes plain atoms.
class TEST_RAM_ENABLE_UTIL : public FSAC_RAM_ENABLE_CONVERSION_UTIL
{
public:
    using FSAC_RAM_ENABLE_CONVERSION_UTIL::FSAC_RAM_ENABLE_CONVERSION_UTIL;
    bool convert_write_enable(CDB_ATOM_NODE* ram, int port) override
    {
        // Numbers 3 to 5 mark the conversions and 6 to 11 the atom makers, so {3, 4, 11, 6, 7}
        // reads as write conversion, read conversion, flip-flop, inverter, two-input OR.
        slots.push_back(3);
        // Both base checks must pass before the input is copied. If either fails, the clock enable
        // is left as it was and the method still returns true.
        if (wren_conversion_is_feasible(ram, port) && normal_clock_enable_is_available(ram, port))
            copy_input(ram, WREN_A, FSAC_RAM_UTILITY::m_ce_info_map[0].port);
        return true;
    }
    bool convert_read_enable(CDB_ATOM_NODE* ram, int) override
    {
        slots.push_back(4);
        const CDB_ATOM_ITERM* rden = ram->get_input_term_by_type(RDEN_A);
        // The order register, inverter, OR gate is visible to the tests, both as 11, 6, 7 in slots
        // and in the ids the atoms receive.
        CDB_ATOM_NODE* reg = create_dff(ram, rden, ram->get_input_term_by_type(CLK0));
        CDB_ATOM_NODE* inverter = create_inverter(ram, rden);
        // The two flags follow the order of the two inputs: the inverter's output enters unchanged
        // and the register's output enters inverted.
        CDB_ATOM_NODE* gate = create_or_gate(ram, inverter->get_output_term_by_type(RAM_ENABLE_COMBOUT),
                                             reg->get_output_term_by_type(RAM_ENABLE_REGOUT), false, true);
        // After a write conversion the RAM already has this input term, and the gate takes over as
        // its source. Without one, as in the second test, the term is created here.
        gate->get_output_term_by_type(RAM_ENABLE_COMBOUT)->insert_fanout(
            ram->create_iterm_if_necessary(FSAC_RAM_UTILITY::m_ce_info_map[0].port));
        return true;
    }
    bool convert_dual_enable(CDB_ATOM_NODE* ram, int) override
    {
        slots.push_back(5);
        // new_dual_atom returns null, which ends in a fatal internal error that throws, so the
        // return below is not reached.
        create_dual_gate(ram, nullptr, nullptr, nullptr);
        return false;
    }
    CDB_ATOM_NODE* new_inverter_atom(CDB_ATOM_NODE*) override { return lcell(6); }
    CDB_ATOM_NODE* new_or2_atom(CDB_ATOM_NODE*) override { return lcell(7); }
    CDB_ATOM_NODE* new_or4_atom(CDB_ATOM_NODE*) override { return lcell(8); }
    CDB_ATOM_NODE* new_and_atom(CDB_ATOM_NODE*) override { return lcell(9); }
    CDB_ATOM_NODE* new_dual_atom(CDB_ATOM_NODE*) override
    {
        slots.push_back(10);
        return nullptr;
    }
    CDB_ATOM_NODE* new_dff_atom(CDB_ATOM_NODE*) override
    {
        slots.push_back(11);
        CDB_ATOM_NODE* reg = m_design->insert_atom(CDB_ATOM_FACTORY::create_node(CDB_ATOM_HULM_FF_ENUM, true), false);
        // The output term must exist before the atom is handed back, because convert_read_enable
        // looks it up to feed the OR gate.
        reg->create_oterm_if_necessary(RAM_ENABLE_REGOUT);
        return reg;
    }
    // Both flip-flop makers record 11, so slots cannot tell which of them was called.
    CDB_ATOM_NODE* new_dffe_atom(CDB_ATOM_NODE* ram) override { return new_dff_atom(ram); }
    // Never cleared, so a repeated conversion by the same object would add to the earlier entries.
    // The second test relies on this.
    std::vector<int> slots;

private:
    CDB_ATOM_NODE* lcell(int slot)
    {
        slots.push_back(slot);
        CDB_ATOM_NODE* cell = m_design->insert_atom(CDB_ATOM_FACTORY::create_node(CDB_ATOM_HULM_LCELL_COMB_ENUM, true), false);
        // convert_read_enable dereferences the OR gate's output term straight after the lookup, so
        // a cell without one would break it.
        cell->create_oterm_if_necessary(RAM_ENABLE_COMBOUT);
        return cell;
    }
};

TEST(FsacRamEnableConversionUtil, ConvertsScriptedPortsWithRealGates)
{
    fmain_test_reset();
    CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(17));
    CDB_ATOM_NODE* ram = add_ram(netlist);
    CDB_ATOM_NODE* wren = netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "wren");
    CDB_ATOM_NODE* rden = netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "rden");
    CDB_ATOM_NODE* clock = netlist.add_atom(CDB_ATOM_HULM_CLKBUF_ENUM, "clk");
    CDB_TEST_NETLIST_BUILDER::connect(wren, RAM_ENABLE_COMBOUT, ram, WREN_A);
    CDB_TEST_NETLIST_BUILDER::connect(rden, RAM_ENABLE_COMBOUT, ram, RDEN_A);
    CDB_TEST_NETLIST_BUILDER::connect(clock, static_cast<DB_OUTPUT_PORT_TYPE>(0), ram, CLK0);
    CDB_TEST_NETLIST_BUILDER::set_inverted(ram->get_input_term_by_type(WREN_A), true);
    FITCC_TEST_ENV_BUILDER builder;
    builder.set_netlist(netlist.get_netlist());
    FITCC_ENV* env = builder.install();

    // Counted after the setup but before the utility exists, so the comparison at the end shows
    // that destroy_utility released it.
    const auto before = fmain_test_live_objects();
    FSAC_RAM_ENABLE_CONVERSION_UTIL::s_utility = new TEST_RAM_ENABLE_UTIL(env);
    auto* util = static_cast<TEST_RAM_ENABLE_UTIL*>(FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility());
    // The write port comes first so that the read conversion runs last and its OR gate ends up as
    // the clock enable's source.
    fsac_test_set_ram_enable_ports({{0, 0, FSAC_TEST_RAM_PORT::WRITE_ENABLE}, {0, 0, FSAC_TEST_RAM_PORT::READ_ENABLE}});
    EXPECT_TRUE(util->perform_ram_enable_conversion());
    EXPECT_EQ(util->slots, (std::vector<int>{3, 4, 11, 6, 7}));

    // Write enable copied into the clock enable, inversion kept.
    const CDB_ATOM_ITERM* ce = ram->get_input_term_by_type(FSAC_RAM_UTILITY::m_ce_info_map[0].port);
    ASSERT_NE(ce, nullptr);
    // The read conversion then drove the clock enable from the OR gate (atom 6).
    ASSERT_NE(ce->get_source(), nullptr);
    const CDB_ATOM_NODE* gate = ce->get_source()->get_my_node();
    // Ids count from 0: the four atoms of the setup take 0 to 3, the register 4, the inverter 5
    // and the OR gate 6.
    EXPECT_EQ(gate->get_id(), 6);
    // Input 12 carries the first argument of create_or_gate and input 13 the second.
    const CDB_ATOM_NODE* inverter = gate->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(12))->get_source()->get_my_node();
    EXPECT_EQ(inverter->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(12))->get_source()->get_my_node(), rden);
    const CDB_ATOM_ITERM* from_reg = gate->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(13));
    EXPECT_TRUE(from_reg->is_inverted());
    const CDB_ATOM_NODE* reg = from_reg->get_source()->get_my_node();
    EXPECT_EQ(reg->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(7))->get_source()->get_my_node(), clock);
    EXPECT_EQ(reg->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(20))->get_source()->get_my_node(), rden);

    // A slot that gives no atom stops the compile.
    fsac_test_set_ram_enable_ports({{0, 1, FSAC_TEST_RAM_PORT::DUAL_ENABLE}});
    EXPECT_FATAL_INTERNAL_ERROR(util->perform_ram_enable_conversion(), "atom != NULL", "MARRICKEL");

    FSAC_RAM_ENABLE_CONVERSION_UTIL::destroy_utility();
    EXPECT_EQ(FSAC_RAM_ENABLE_CONVERSION_UTIL::get_utility(), nullptr);
    EXPECT_EQ(fmain_test_live_objects(), before);
    // Leaves no scripted ports behind for later tests, which take them from the netlist.
    fsac_test_set_ram_enable_ports({});
    fmain_test_reset();
}

// Unscripted, the ports whose enables the netlist drives are converted; once logic the fitter
// made drives the RAM's clock enable, a later fit of the same netlist leaves the RAM alone.
TEST(FsacRamEnableConversionUtil, ARamAnEarlierFitConvertedIsNotConvertedAgain)
{
    fmain_test_reset();
    CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(17));
    CDB_ATOM_NODE* ram = add_ram(netlist);
    CDB_ATOM_NODE* rden = netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "rden");
    CDB_ATOM_NODE* clock = netlist.add_atom(CDB_ATOM_HULM_IO_IBUF_ENUM, "clk");
    CDB_TEST_NETLIST_BUILDER::connect(rden, RAM_ENABLE_COMBOUT, ram, RDEN_A);
    CDB_TEST_NETLIST_BUILDER::connect(clock, static_cast<DB_OUTPUT_PORT_TYPE>(0), ram, CLK0);
    FITCC_TEST_ENV_BUILDER builder;
    builder.set_netlist(netlist.get_netlist());
    TEST_RAM_ENABLE_UTIL util(builder.install());
    EXPECT_TRUE(util.perform_ram_enable_conversion());
    // There is no 3 because WREN_A is not connected here, so no write conversion is requested.
    EXPECT_EQ(util.slots, (std::vector<int>{4, 11, 6, 7}));
    const int atoms = netlist.get_netlist()->get_max_atom_id(false);

    EXPECT_TRUE(util.perform_ram_enable_conversion());
    EXPECT_EQ(util.slots, (std::vector<int>{4, 11, 6, 7}));
    // An unchanged highest id covers atoms added by any route, not only through the overrides.
    EXPECT_EQ(netlist.get_netlist()->get_max_atom_id(false), atoms);
    fmain_test_reset();
}

TEST(FsacRamEnableConversionUtil, CopyInputFollowsTheSource)
{
    fmain_test_reset();
    CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(17));
    CDB_ATOM_NODE* ram = add_ram(netlist);
    // A tied input has no driving atom, so the copy has to carry over the constant itself.
    CDB_TEST_NETLIST_BUILDER::tie(CDB_TEST_NETLIST_BUILDER::add_iterm(ram, WREN_A), true);
    FITCC_TEST_ENV_BUILDER builder;
    builder.set_netlist(netlist.get_netlist());
    TEST_RAM_ENABLE_UTIL util(builder.install());
    EXPECT_TRUE(util.convert_write_enable(ram, 0));
    EXPECT_TRUE(ram->get_input_term_by_type(FSAC_RAM_UTILITY::m_ce_info_map[0].port)->is_vcc());
    fmain_test_script_results("FSAC_RAM_ENABLE_CONVERSION_UTIL", "wren_conversion_is_feasible", {0});
    // Removes the constant left by the first call; otherwise the last check could not tell a
    // skipped copy from an old connection.
    ram->get_input_term_by_type(FSAC_RAM_UTILITY::m_ce_info_map[0].port)->disconnect();
    EXPECT_TRUE(util.convert_write_enable(ram, 0));
    EXPECT_FALSE(ram->get_input_term_by_type(FSAC_RAM_UTILITY::m_ce_info_map[0].port)->is_connected());
    fmain_test_reset();
}

}  // namespace
