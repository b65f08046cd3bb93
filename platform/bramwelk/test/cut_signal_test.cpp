/*
 * Checks when CUT_SIGNAL treats two atom inputs as carrying one signal. A small netlist gives one
 * atom's inputs different drivers, constants or nothing at all, and a table then compares pairs of
 * these inputs. The netlist is complete before the first comparison, and the rows only read it.
 */
#include "cut_signal.h"

#include "cdb_atom_test.h"

#include <gtest/gtest.h>

namespace
{

const DEV_FAMILY_ENUM SIGNAL_FAMILY = static_cast<DEV_FAMILY_ENUM>(12);
const auto SIGNAL_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(0);

// Inputs of one DDIO: driven by the same output (one of them inverted), by another output of
// the same atom, by another atom, tied to VCC (twice) and GND, and left undriven.
TEST(CutSignal, InputsCarryTheSameSignalWhenTheirDriverOrConstantIsTheSame)
{
    CDB_TEST_NETLIST_BUILDER b(SIGNAL_FAMILY);
    CDB_ATOM_NODE* clk = b.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM);
    CDB_ATOM_NODE* other = b.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM);
    CDB_ATOM_NODE* ddio = b.add_atom(CDB_ATOM_GORSE_DELAY_CHAIN_ENUM);
    auto in = [&](int port) { return CDB_TEST_NETLIST_BUILDER::add_iterm(ddio, static_cast<DB_INPUT_PORT_TYPE>(port)); };
    CDB_ATOM_ITERM* clkhi = in(581);
    CDB_ATOM_ITERM* clklo = in(582);
    CDB_ATOM_ITERM* muxsel = in(583);
    CDB_ATOM_ITERM* second_output = in(1);
    CDB_ATOM_ITERM* other_atom = in(2);
    CDB_ATOM_ITERM* vcc_a = in(3);
    CDB_ATOM_ITERM* vcc_b = in(4);
    CDB_ATOM_ITERM* gnd = in(5);
    CDB_ATOM_ITERM* open = in(6);
    CDB_ATOM_OTERM* clk_out = CDB_TEST_NETLIST_BUILDER::add_oterm(clk, SIGNAL_OUT);
    CDB_TEST_NETLIST_BUILDER::connect(clk_out, clkhi);
    CDB_TEST_NETLIST_BUILDER::connect(clk_out, clklo);
    CDB_TEST_NETLIST_BUILDER::connect(clk_out, muxsel);
    // The inversion sits on the input, so clklo keeps clk_out as its driver. The second row
    // expects the comparison to look at the driver alone and ignore the inversion.
    CDB_TEST_NETLIST_BUILDER::set_inverted(clklo, true);
    // Port 1 of clk, while clk_out is port 0: the atom is the same but the output differs, so the
    // pair must be unequal.
    CDB_TEST_NETLIST_BUILDER::connect(CDB_TEST_NETLIST_BUILDER::add_oterm(clk, static_cast<DB_OUTPUT_PORT_TYPE>(1)),
                                      second_output);
    CDB_TEST_NETLIST_BUILDER::connect(CDB_TEST_NETLIST_BUILDER::add_oterm(other, SIGNAL_OUT), other_atom);
    CDB_TEST_NETLIST_BUILDER::tie(vcc_a, true);
    CDB_TEST_NETLIST_BUILDER::tie(vcc_b, true);
    CDB_TEST_NETLIST_BUILDER::tie(gnd, false);

    struct ROW
    {
        const char* what;
        const CDB_ATOM_ITERM* a;
        const CDB_ATOM_ITERM* b;
        bool equal;
    } rows[] = {
        {"same output", clkhi, muxsel, true},
        {"same output, one input inverted", clkhi, clklo, true},
        {"another output of the atom", clkhi, second_output, false},
        {"another atom", clkhi, other_atom, false},
        {"both VCC", vcc_a, vcc_b, true},
        {"VCC and GND", vcc_a, gnd, false},
        {"driven and tied", clkhi, vcc_a, false},
        {"undriven with itself", open, open, false},
        {"undriven and null", open, nullptr, false},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Both directions are asked because the answer must not depend on order. It is not
        // reflexive: an input with neither driver nor constant equals nothing, not even itself.
        EXPECT_EQ(CUT_SIGNAL(row.a).is_equal_to(CUT_SIGNAL(row.b)), row.equal);
        EXPECT_EQ(CUT_SIGNAL(row.b).is_equal_to(CUT_SIGNAL(row.a)), row.equal);
    }
}

}  // namespace
