// Group-C PLL information: estimated delays for any term, measured output delays through a
// clock buffer of atom type 192, the null term with the switch off and on, and the
// pad-to-input-register delay chain.
#include <gtest/gtest.h>

#include <string>

#include "cdb_atom_test.h"
#include "cfg_test.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "msg_test.h"
#include "tis_delay_map.h"
#include "tis_manager_impl.h"
#include "tis_test_enums.h"
#include "tis_wolmerkv_pll_info.h"

namespace
{
// Stores a routing delay under the atom's id and input port. The same number goes into all four
// delay arguments, so the expected sums do not depend on which of them is read.
void wolmerkv_pll_info_term_delay(TIS_MANAGER_IMPL& store, const CDB_ATOM_NODE* atom, int port, int delay)
{
    store.set_iterm_delay_by_gid(static_cast<unsigned>(atom->get_id()), in(port), 0, 0, TIS_BASE_DELAY, delay, delay,
                                 delay, delay);
}

class WolmerkvPllInfo : public ::testing::Test
{
protected:
    // Without this, the switch that one test turns on could reach the others, and the null term
    // would raise an error where DTM_ILLEGAL_DELAY is expected.
    void TearDown() override { cfg_test_clear_overrides(); }
    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(51)};
};
}  // namespace

TEST_F(WolmerkvPllInfo, EstimateIsTheSameForAnyTerm)
{
    DTM_TEST_TREE_BUILDER model;
    // The estimate is this 9, read from the model's root; the term plays no part. A model without
    // the value gives 0, not DTM_ILLEGAL_DELAY.
    model.at({}).value(431, {233}, 9);
    DTM_TEST_TREE_BUILDER empty;
    TIS_MANAGER_IMPL store(0);
    TIS_WOLMERKV_PLL_INFO info(model.root(), &store);
    TIS_WOLMERKV_PLL_INFO bare(empty.root(), &store);
    CDB_ATOM_NODE* pll = m_netlist.add_atom(CDB_ATOM_WOLMERKV_PLL_ENUM);
    CDB_ATOM_NODE* reg = m_netlist.add_atom(CDB_ATOM_WOLMERKV_FF_ENUM);
    CDB_TEST_NETLIST_BUILDER::connect(pll, out(22), reg, in(7));
    const CDB_ATOM_ITERM* clock = reg->get_input_term_by_type(in(7));
    // The cast is needed because all elements of a braced list in a range-based for must have one
    // type, and a bare nullptr has its own.
    for (const CDB_ATOM_ITERM* term : {static_cast<const CDB_ATOM_ITERM*>(nullptr), clock})
    {
        EXPECT_EQ(info.get_output_routing_delay(term, true), 9);
        EXPECT_EQ(bare.get_output_routing_delay(term, true), 0);
    }
    // With both arguments null the message names the timing node, so that check has to come before
    // the one for the store.
    EXPECT_FATAL_INTERNAL_ERROR(TIS_WOLMERKV_PLL_INFO(nullptr, nullptr), "Must supply a timing node to TIS_PLL_INFO",
                                "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(TIS_WOLMERKV_PLL_INFO(model.root(), nullptr),
                                "Must supply a TIS_MANAGER_IMPL to TIS_PLL_INFO", "TIS");
}

// The measured delay is the routing into the register, plus the buffer's 71 to 22 arc, plus the
// routing into the buffer's input 71.
TEST_F(WolmerkvPllInfo, OutputDelayThroughAClockBufferOfType192)
{
    DTM_NODE root;
    CDB_ATOM_NODE* pll = m_netlist.add_atom(CDB_ATOM_WOLMERKV_PLL_ENUM);
    CDB_ATOM_NODE* buffer = m_netlist.add_atom(atom_type(192));
    CDB_ATOM_NODE* other = m_netlist.add_atom(atom_type(247));
    CDB_ATOM_NODE* reg = m_netlist.add_atom(CDB_ATOM_WOLMERKV_FF_ENUM);
    CDB_ATOM_NODE* other_reg = m_netlist.add_atom(CDB_ATOM_WOLMERKV_FF_ENUM);
    CDB_ATOM_NODE* lone_reg = m_netlist.add_atom(CDB_ATOM_WOLMERKV_FF_ENUM);
    CDB_TEST_NETLIST_BUILDER::connect(pll, out(22), buffer, in(71));
    CDB_TEST_NETLIST_BUILDER::connect(buffer, out(22), reg, in(7));
    CDB_TEST_NETLIST_BUILDER::connect(other, out(22), other_reg, in(7));
    // This input is connected to nothing, which gives the lookup a term without a source.
    CDB_TEST_NETLIST_BUILDER::add_iterm(lone_reg, in(7), 0);
    const CDB_ATOM_ITERM* clock = reg->get_input_term_by_type(in(7));
    // The parts are 100, 30 and 20, so each sum shows which ones were counted. A missing buffer
    // part is left out of the sum, but a missing delay into the register makes the whole result
    // DTM_ILLEGAL_DELAY.
    const struct
    {
        const char* name;
        bool buffer_node;
        bool buffer_arc;
        bool buffer_input;
        int register_input;
        int expected;
    } cases[] = {
        {"all three", true, true, true, 100, 100 + 30 + 20},
        {"buffer without timing node", false, false, true, 100, 100 + 20},
        {"buffer without the 71 -> 22 arc", true, false, true, 100, 100 + 20},
        {"buffer input without delay", true, true, false, 100, 100 + 30},
        {"no routing delay into the register", true, true, true, DTM_ILLEGAL_DELAY, DTM_ILLEGAL_DELAY},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new store for each case keeps delays and nodes of an earlier row from filling the gaps
        // this row is about.
        TIS_MANAGER_IMPL store(0);
        TIS_WOLMERKV_PLL_INFO info(&root, &store);
        if (c.buffer_node)
        {
            DTM_TEST_TREE_BUILDER node;
            // With buffer_arc off, the node still has an arc, but it ends at 23; this tests a
            // failed arc search rather than an empty node.
            node.at({}).arc(DTM_TEST_INPUT_OUTPUT, 71, c.buffer_arc ? 22 : 23, 30);
            store.add_dtm_node(node.take(), static_cast<unsigned>(buffer->get_id()), nullptr);
        }
        if (c.buffer_input)
            wolmerkv_pll_info_term_delay(store, buffer, 71, 20);
        wolmerkv_pll_info_term_delay(store, reg, 7, c.register_input);
        EXPECT_EQ(info.get_output_routing_delay(clock, false), c.expected);
    }
    // A driver of another type adds nothing; a term without source is its own routing delay.
    TIS_MANAGER_IMPL store(0);
    TIS_WOLMERKV_PLL_INFO info(&root, &store);
    wolmerkv_pll_info_term_delay(store, other_reg, 7, 70);
    // This delay is a trap: if the driver of type 247 were treated as a clock buffer, the result
    // would be 90 and not 70.
    wolmerkv_pll_info_term_delay(store, other, 71, 20);
    wolmerkv_pll_info_term_delay(store, lone_reg, 7, 40);
    EXPECT_EQ(info.get_output_routing_delay(other_reg->get_input_term_by_type(in(7)), false), 70);
    EXPECT_EQ(info.get_output_routing_delay(lone_reg->get_input_term_by_type(in(7)), false), 40);
    // With the switch off, a null term is answered with DTM_ILLEGAL_DELAY; the next test covers
    // the same call with the switch on.
    EXPECT_EQ(info.get_output_routing_delay(nullptr, false), DTM_ILLEGAL_DELAY);
}

TEST_F(WolmerkvPllInfo, NullTermIsAnErrorWithTheSwitchOn)
{
    cfg_set_on("TAPI_IE_WHEN_NO_CLKBUF", true);
    DTM_NODE root;
    TIS_MANAGER_IMPL store(0);
    TIS_WOLMERKV_PLL_INFO info(&root, &store);
    EXPECT_FATAL_INTERNAL_ERROR(info.get_output_routing_delay(nullptr, false),
                                "DAT get_output_routing_delay()'s iterm cannot be NULL", "TIS");
}

TEST_F(WolmerkvPllInfo, PadToInputRegisterDelayChain)
{
    DTM_NODE root;
    TIS_MANAGER_IMPL store(0);
    TIS_WOLMERKV_PLL_INFO info(&root, &store);
    const DTM_ENUM setting0 = DTM_NODE::get_dtm_enum_for_index(0);
    // Builds an input atom whose node has a value at setting 0 for each kind given. The values
    // grow by a factor of 20 (1, 20, 400), so the sum 421 proves that all three were added once.
    auto io_with = [&](std::initializer_list<int> kinds) {
        CDB_ATOM_NODE* io = m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_IBUF_ENUM);
        DTM_TEST_TREE_BUILDER node;
        int value = 1;
        for (int kind : kinds)
        {
            node.at({}).value(kind, {setting0}, value);
            value *= 20;
        }
        // A decoy at setting 1. If it were read in place of the 20 at setting 0, the sum would be
        // 1 + 5000 + 400 = 5401.
        node.at({}).value(826, {DTM_NODE::get_dtm_enum_for_index(1)}, 5000);
        store.add_dtm_node(node.take(), static_cast<unsigned>(io->get_id()), nullptr);
        return io;
    };
    EXPECT_EQ(info.get_pad_to_inreg_delay_chain_delay(io_with({825, 826, 827})), 1 + 20 + 400);
    // 826 only at another setting: missing.
    EXPECT_EQ(info.get_pad_to_inreg_delay_chain_delay(io_with({825, 827})), DTM_ILLEGAL_DELAY);
    // This atom has no timing node in the store, which must end in DTM_ILLEGAL_DELAY just like a
    // missing chain value.
    EXPECT_EQ(info.get_pad_to_inreg_delay_chain_delay(m_netlist.add_atom(CDB_ATOM_WOLMERKV_IO_IBUF_ENUM)),
              DTM_ILLEGAL_DELAY);
    EXPECT_EQ(info.get_pad_to_inreg_delay_chain_delay(nullptr), DTM_ILLEGAL_DELAY);
}
