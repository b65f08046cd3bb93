/*
 * Builds small netlists by hand and checks how CUT_ATOM_IO walks between pads, buffers, I/O
 * registers and DDIO atoms. Each test adds atoms, gives some of them a kind, connects their
 * terminals and then compares the atom a walk ends at with the expected one, or with null where
 * the walk must find nothing. The first test covers a single-ended bidirectional pin, the second
 * differential pairs in both directions, and the last a loop that never reaches a pad.
 */
#include "cut_atom_io.h"

#include "cdb_atom_test.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

const DEV_FAMILY_ENUM FAMILY = static_cast<DEV_FAMILY_ENUM>(12);
// Port 0 serves for most connections, on buffers, pads and registers alike; other port numbers
// appear where an atom needs a second or third terminal.
const auto OUT = static_cast<DB_OUTPUT_PORT_TYPE>(0);
const auto IN = static_cast<DB_INPUT_PORT_TYPE>(0);

// A bidirectional pin: pad -> ibuf -> input register; output register -> delay chain -> obuf
// -> pad; and an unconnected output buffer.
TEST(CutAtomIo, PadAndBufferWalksFollowTheConnections)
{
    CDB_TEST_NETLIST_BUILDER b(FAMILY);
    CDB_ATOM_NODE* pad = b.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "pin");
    CDB_ATOM_NODE* ibuf = b.add_atom(CDB_ATOM_HULM_IO_IBUF_ENUM);
    CDB_ATOM_NODE* obuf = b.add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM);
    CDB_ATOM_NODE* in_reg = b.add_atom(static_cast<CDB_ATOM_TYPE>(396));
    CDB_ATOM_NODE* out_reg = b.add_atom(static_cast<CDB_ATOM_TYPE>(397));
    CDB_ATOM_NODE* chain = b.add_atom(CDB_ATOM_GORSE_DELAY_CHAIN_ENUM);
    CDB_ATOM_NODE* lonely = b.add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM);
    CDB_ATOM_NODE* core = b.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM);
    // The two registers are made from bare type numbers and get the I/O register kind here. core
    // does not get it, and get_pad_from_io_ff must refuse it.
    CDB_TEST_NETLIST_BUILDER::add_kind(in_reg, CDB_ATOM_KIND_IO_REG);
    CDB_TEST_NETLIST_BUILDER::add_kind(out_reg, CDB_ATOM_KIND_IO_REG);
    CDB_TEST_NETLIST_BUILDER::connect(pad, OUT, ibuf, IN);
    CDB_TEST_NETLIST_BUILDER::connect(ibuf, OUT, in_reg, IN);
    // Puts core at the head of the output path, so that a walk starting from it could reach the
    // pad if its kind were not checked first.
    CDB_TEST_NETLIST_BUILDER::connect(core, OUT, out_reg, IN);
    CDB_TEST_NETLIST_BUILDER::connect(out_reg, OUT, chain, IN);
    CDB_TEST_NETLIST_BUILDER::connect(chain, OUT, obuf, IN);
    // Closes the pin: the pad now drives ibuf and is driven by obuf, so get_input_buffer has to
    // look at its loads and get_output_buffer at its driver.
    CDB_TEST_NETLIST_BUILDER::connect(obuf, OUT, pad, IN);

    std::unique_ptr<CUT_ATOM_IO> io(CUT_ATOM_IO::create_util(FAMILY));
    // The last argument picks the pad of the pair: true for the true pad, false for the
    // complementary one.
    EXPECT_EQ(io->get_pad_from_buffer(ibuf, true), pad);
    EXPECT_EQ(io->get_pad_from_buffer(obuf, true), pad);
    EXPECT_EQ(io->get_pad_from_buffer(obuf, false), nullptr);  // a single-ended pin
    EXPECT_EQ(io->get_pad_from_buffer(lonely, true), nullptr);
    EXPECT_EQ(io->get_pad_from_buffer(core, true), nullptr);
    EXPECT_EQ(io->get_pad_from_io_ff(in_reg, true), pad);
    // Unlike in_reg, which hangs directly on its buffer, out_reg reaches obuf through the delay
    // chain, so the walk has to pass through that atom.
    EXPECT_EQ(io->get_pad_from_io_ff(out_reg, true), pad);
    EXPECT_EQ(io->get_pad_from_ddio(core, true), nullptr);  // drives the pin, but is no I/O atom
    EXPECT_EQ(io->get_pad_from_io_ff(core, true), nullptr);
    EXPECT_EQ(io->get_pad_from_ddio(out_reg, true), nullptr);  // an I/O register is no DDIO
    EXPECT_EQ(io->get_input_buffer(pad), ibuf);
    EXPECT_EQ(io->get_output_buffer(pad), obuf);
    EXPECT_EQ(io->get_input_buffer(nullptr), nullptr);
    EXPECT_EQ(io->get_pad_from_ddio(nullptr, true), nullptr);
}

// Differential pins: an input buffer driven by a true and a complementary pad (and a second,
// single-ended input), an output buffer driving both pads of a pair (the true pad connected
// second: term order decides, not connection order), a DDIO behind each buffer.
TEST(CutAtomIo, ComplementaryPadsOfDifferentialPins)
{
    CDB_TEST_NETLIST_BUILDER b(FAMILY);
    CDB_ATOM_NODE* in_p = b.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "in_p");
    CDB_ATOM_NODE* in_n = b.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "in_n");
    CDB_ATOM_NODE* core = b.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM);
    CDB_ATOM_NODE* ibuf = b.add_atom(CDB_ATOM_HULM_IO_IBUF_ENUM);
    CDB_ATOM_NODE* out_p = b.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "out_p");
    CDB_ATOM_NODE* out_n = b.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "out_n");
    CDB_ATOM_NODE* obuf = b.add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM);
    CDB_ATOM_NODE* single = b.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "single");
    CDB_ATOM_NODE* single_ibuf = b.add_atom(CDB_ATOM_HULM_IO_IBUF_ENUM);
    CDB_ATOM_NODE* ddio_in = b.add_atom(CDB_ATOM_GORSE_DELAY_CHAIN_ENUM);
    CDB_ATOM_NODE* ddio_out = b.add_atom(CDB_ATOM_GORSE_DELAY_CHAIN_ENUM);
    // Both atoms have the same type, so the added kind alone tells the input DDIO from the output
    // DDIO, and with it the direction in which the pad lies.
    CDB_TEST_NETLIST_BUILDER::add_kind(ddio_in, CDB_ATOM_KIND_DDIO_IN);
    CDB_TEST_NETLIST_BUILDER::add_kind(ddio_out, CDB_ATOM_KIND_DDIO_OUT);
    CDB_TEST_NETLIST_BUILDER::connect(in_p, OUT, ibuf, IN);
    CDB_TEST_NETLIST_BUILDER::connect(in_n, OUT, ibuf, static_cast<DB_INPUT_PORT_TYPE>(1));
    // A driver that is no pad on the third input: the complement of ibuf must still be in_n, and
    // the pair of in_p too.
    CDB_TEST_NETLIST_BUILDER::connect(core, OUT, ibuf, static_cast<DB_INPUT_PORT_TYPE>(2));
    CDB_TEST_NETLIST_BUILDER::connect(ibuf, OUT, ddio_in, IN);
    CDB_ATOM_OTERM* o = CDB_TEST_NETLIST_BUILDER::add_oterm(obuf, OUT);
    CDB_ATOM_OTERM* obar = CDB_TEST_NETLIST_BUILDER::add_oterm(obuf, static_cast<DB_OUTPUT_PORT_TYPE>(1));
    CDB_TEST_NETLIST_BUILDER::connect(obar, CDB_TEST_NETLIST_BUILDER::add_iterm(out_n, IN));
    CDB_TEST_NETLIST_BUILDER::connect(o, CDB_TEST_NETLIST_BUILDER::add_iterm(out_p, IN));
    CDB_TEST_NETLIST_BUILDER::connect(ddio_out, OUT, obuf, IN);
    CDB_TEST_NETLIST_BUILDER::connect(single, OUT, single_ibuf, IN);

    std::unique_ptr<CUT_ATOM_IO> io(CUT_ATOM_IO::create_util(FAMILY));
    // The lookups run while the table is filled, before the loop. The trace text therefore names
    // the row of a wrong answer, but not that of a lookup that crashes.
    struct ROW
    {
        const char* what;
        CDB_ATOM_NODE* got;
        CDB_ATOM_NODE* expected;
    } rows[] = {
        {"ibuf true", io->get_pad_from_buffer(ibuf, true), in_p},
        {"ibuf complement", io->get_pad_from_buffer(ibuf, false), in_n},
        {"obuf true", io->get_pad_from_buffer(obuf, true), out_p},
        {"obuf complement", io->get_pad_from_buffer(obuf, false), out_n},
        {"ddio in complement", io->get_pad_from_ddio(ddio_in, false), in_n},
        {"ddio out complement", io->get_pad_from_ddio(ddio_out, false), out_n},
        {"pair of in_p", io->get_paired_pad(in_p), in_n},
        {"pair of in_n", io->get_paired_pad(in_n), in_p},
        {"pair of out_p", io->get_paired_pad(out_p), out_n},
        {"pair of out_n", io->get_paired_pad(out_n), out_p},
        {"input buffer of in_n", io->get_input_buffer(in_n), ibuf},
        {"single-ended complement", io->get_pad_from_buffer(single_ibuf, false), nullptr},
        {"single-ended pair", io->get_paired_pad(single), nullptr},
        {"pair of a buffer", io->get_paired_pad(ibuf), nullptr},
        {"pair of null", io->get_paired_pad(nullptr), nullptr},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.got, row.expected);
    }
}

// Two delay chains drive each other, and the walk starts at the one marked as output DDIO. From a
// it comes to c and then back to a without meeting a buffer or pad, so it has to give up with
// null. A walk without a limit would show as a test that hangs, not as a failed expectation.
TEST(CutAtomIo, OutputSideLoopsEnd)
{
    CDB_TEST_NETLIST_BUILDER b(FAMILY);
    CDB_ATOM_NODE* a = b.add_atom(CDB_ATOM_GORSE_DELAY_CHAIN_ENUM);
    CDB_ATOM_NODE* c = b.add_atom(CDB_ATOM_GORSE_DELAY_CHAIN_ENUM);
    CDB_TEST_NETLIST_BUILDER::add_kind(a, CDB_ATOM_KIND_DDIO_OUT);
    CDB_TEST_NETLIST_BUILDER::connect(a, OUT, c, IN);
    CDB_TEST_NETLIST_BUILDER::connect(c, OUT, a, IN);
    std::unique_ptr<CUT_ATOM_IO> io(CUT_ATOM_IO::create_util(FAMILY));
    EXPECT_EQ(io->get_pad_from_ddio(a, true), nullptr);
}

}  // namespace
