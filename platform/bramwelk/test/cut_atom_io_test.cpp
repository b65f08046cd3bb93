#include "cut_atom_io.h"

#include "cdb_atom_test.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

const DEV_FAMILY_ENUM FAMILY = static_cast<DEV_FAMILY_ENUM>(12);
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
    CDB_TEST_NETLIST_BUILDER::add_kind(in_reg, CDB_ATOM_KIND_IO_REG);
    CDB_TEST_NETLIST_BUILDER::add_kind(out_reg, CDB_ATOM_KIND_IO_REG);
    CDB_TEST_NETLIST_BUILDER::connect(pad, OUT, ibuf, IN);
    CDB_TEST_NETLIST_BUILDER::connect(ibuf, OUT, in_reg, IN);
    CDB_TEST_NETLIST_BUILDER::connect(core, OUT, out_reg, IN);
    CDB_TEST_NETLIST_BUILDER::connect(out_reg, OUT, chain, IN);
    CDB_TEST_NETLIST_BUILDER::connect(chain, OUT, obuf, IN);
    CDB_TEST_NETLIST_BUILDER::connect(obuf, OUT, pad, IN);

    std::unique_ptr<CUT_ATOM_IO> io(CUT_ATOM_IO::create_util(FAMILY));
    EXPECT_EQ(io->get_pad_from_buffer(ibuf, true), pad);
    EXPECT_EQ(io->get_pad_from_buffer(obuf, true), pad);
    EXPECT_EQ(io->get_pad_from_buffer(obuf, false), nullptr);
    EXPECT_EQ(io->get_pad_from_buffer(lonely, true), nullptr);
    EXPECT_EQ(io->get_pad_from_buffer(core, true), nullptr);
    EXPECT_EQ(io->get_pad_from_io_ff(in_reg, true), pad);
    EXPECT_EQ(io->get_pad_from_io_ff(out_reg, true), pad);
    EXPECT_EQ(io->get_pad_from_ddio(core, true), nullptr);  // drives the pin, but is no I/O atom
    EXPECT_EQ(io->get_pad_from_io_ff(core, true), nullptr);
    EXPECT_EQ(io->get_pad_from_ddio(out_reg, true), nullptr);  // an I/O register is no DDIO
    EXPECT_EQ(io->get_input_buffer(pad), ibuf);
    EXPECT_EQ(io->get_output_buffer(pad), obuf);
    EXPECT_EQ(io->get_input_buffer(nullptr), nullptr);
    EXPECT_EQ(io->get_pad_from_ddio(nullptr, true), nullptr);
}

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
