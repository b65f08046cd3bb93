// Group-B PLL information: estimated and measured routing delays, the output path through a
// clock buffer of atom type 247, and the pad-to-input-register delay chain.
#include <gtest/gtest.h>

#include <string>

#include "cdb_atom_test.h"
#include "cfg_test.h"
#include "cut_attributes.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "msg_test.h"
#include "tis_delay_map.h"
#include "tis_gorse_pll_info.h"
#include "tis_manager_impl.h"
#include "tis_test_enums.h"

namespace
{
// Casts a raw number to the enum, so the cases below can pass block types 1, 2 and 3 as plain
// integers.
TIS_PLL_BLOCK_TYPE_ENUM gorse_pll_info_bt(int value)
{
    return static_cast<TIS_PLL_BLOCK_TYPE_ENUM>(value);
}

// Stores one delay for a single terminal, picked by atom id, input port and literal. The same
// number fills all four delay arguments, so an expected value does not depend on which of them a
// query reads.
void set_term_delay(TIS_MANAGER_IMPL& store, const CDB_ATOM_NODE* atom, int port, int literal, int delay)
{
    store.set_iterm_delay_by_gid(static_cast<unsigned>(atom->get_id()), in(port), 0, static_cast<unsigned short>(literal),
                                 TIS_BASE_DELAY, delay, delay, delay, delay);
}

// Every test gets a fresh fixture, hence an empty netlist, while the device and die are installed
// globally and have to be put back after each test.
class GorsePllInfo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A 8 x 16 grid: rows 0 .. 3 and 13 .. 15 are the outer quarters (ny / 4 = 4, 3 ny / 4 = 12).
        DEV_TEST_DEVICE_BUILDER b;
        b.create_basic_info(static_cast<DEV_FAMILY_ENUM>(55), DEV_DEVICE_HULM6, DEV_PART_GENERIC);
        b.create_die_info();
        dmgr_test_set_current_device(b.build());
        DYGR_TEST_DIE_BUILDER die;
        // These rows sit on both sides of each boundary: 3 and 13 are the last outer rows next to
        // the middle, 4 and 12 the first and last middle rows. Their order matters, because the
        // tests name a location by its position in this list, 0 to 3.
        for (int y : {3, 4, 12, 13})
            die.add_location(0, y, 0);
        die.set_grid(8, 16);
        std::string error;
        dygr_test_install_die(die.build(&error));
    }
    void TearDown() override
    {
        // Drops switches set through cfg_set_on, which would otherwise carry over into later
        // tests.
        cfg_test_clear_overrides();
        dygr_test_reset();
        dmgr_test_reset();
    }
    // Uses the same family number as the device built in SetUp.
    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(55)};
};
}  // namespace

TEST_F(GorsePllInfo, EstimatedInputAndOutputDelays)
{
    DTM_TEST_TREE_BUILDER model;
    // Each entry has a different delay, so a lookup with the wrong key shows up as a wrong number
    // rather than passing by chance.
    model.at({}).value(215, {259, 397}, 12).value(215, {259, 396}, 21).value(232, {259}, 32);
    model.at({}).value(242, {260}, 42).value(431, {233}, 9);
    DTM_TEST_TREE_BUILDER empty;
    TIS_MANAGER_IMPL store(0);
    TIS_GORSE_PLL_INFO info(model.root(), &store);
    // Shares the store but has no model values, to show that a missing estimate comes back as 0
    // and not as DTM_ILLEGAL_DELAY.
    TIS_GORSE_PLL_INFO bare(empty.root(), &store);

    // Block type 2 by the PLL's row: the outer quarters read (232, 259), the middle (215, 259, 396).
    const struct
    {
        int place;
        int expected;
    } rows[] = {{0, 32}, {1, 21}, {2, 21}, {3, 32}, {-1, 21}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.place);
        CDB_ATOM_NODE* pll = m_netlist.add_atom(CDB_ATOM_GORSE_PLL_ENUM);
        // Place -1 leaves the atom without a location, and the expected 21 shows that an unplaced
        // PLL is treated like one in the middle rows.
        if (r.place >= 0)
            CDB_TEST_NETLIST_BUILDER::set_location(pll, r.place, static_cast<DEV_ELEMENT_ENUM>(161));
        EXPECT_EQ(info.get_input_routing_delay(pll, in(7), true, gorse_pll_info_bt(2)), r.expected);
    }
    // Block type 1 reads (215, 259, 397) and needs no row, so a null atom is accepted here.
    EXPECT_EQ(info.get_input_routing_delay(nullptr, in(7), true, gorse_pll_info_bt(1)), 12);
    EXPECT_EQ(info.get_input_routing_delay(nullptr, in(7), true, gorse_pll_info_bt(3)), 0);
    // Port 57 takes its estimate from (242, 260), unlike port 7 with the same block type; port 20
    // has no estimate and gives 0.
    EXPECT_EQ(info.get_input_routing_delay(nullptr, in(57), true, gorse_pll_info_bt(1)), 42);
    EXPECT_EQ(info.get_input_routing_delay(nullptr, in(20), true, gorse_pll_info_bt(1)), 0);
    EXPECT_EQ(bare.get_input_routing_delay(nullptr, in(7), true, gorse_pll_info_bt(1)), 0);
    EXPECT_EQ(info.get_output_routing_delay(nullptr, true), 9);
    EXPECT_EQ(bare.get_output_routing_delay(nullptr, true), 0);

    // Both arguments are null, yet the message is about the timing node, so that check has to run
    // before the one on the store.
    EXPECT_FATAL_INTERNAL_ERROR(TIS_GORSE_PLL_INFO(nullptr, nullptr), "Must supply a timing node to TIS_PLL_INFO",
                                "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(TIS_GORSE_PLL_INFO(model.root(), nullptr),
                                "Must supply a TIS_MANAGER_IMPL to TIS_PLL_INFO", "TIS");
}

TEST_F(GorsePllInfo, MeasuredDelaysFromTheStore)
{
    // The model stays empty, so the measured values below can only come from the store.
    DTM_NODE root;
    TIS_MANAGER_IMPL store(0);
    TIS_GORSE_PLL_INFO info(&root, &store);
    CDB_ATOM_NODE* pll = m_netlist.add_atom(CDB_ATOM_GORSE_PLL_ENUM);
    CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_PRIMARY_CLOCK, 1);
    CDB_TEST_NETLIST_BUILDER::add_iterm(pll, in(7), 0);
    CDB_TEST_NETLIST_BUILDER::add_iterm(pll, in(7), 1);
    set_term_delay(store, pll, 7, 0, 5);
    set_term_delay(store, pll, 7, 1, 300);
    // With 5 and 300 on the two terminals of port 7 the answer is 300, neither their sum of 305
    // nor the first one's delay.
    EXPECT_EQ(info.get_input_routing_delay(pll, in(7), false, gorse_pll_info_bt(1)), 300);
    // The PLL has no terminal on port 57. A measured query reports that as DTM_ILLEGAL_DELAY,
    // where an estimate without data gives 0.
    EXPECT_EQ(info.get_input_routing_delay(pll, in(57), false, gorse_pll_info_bt(1)), DTM_ILLEGAL_DELAY);

    DTM_TEST_TREE_BUILDER pll_node;
    pll_node.at({}).arc(DTM_TEST_INPUT_OUTPUT, 9, 114, 55);
    // The chain delay is the sum of the three values: 1 + 20 + 300 = 321.
    pll_node.at({}).value(825, {396}, 1).value(826, {396}, 20).value(827, {396}, 300);
    store.add_dtm_node(pll_node.take(), static_cast<unsigned>(pll->get_id()), nullptr);
    EXPECT_EQ(info.get_atom_output_delay(pll, false), 55);
    EXPECT_EQ(info.get_pad_to_inreg_delay_chain_delay(pll), 321);

    // A chain with a value missing, an atom without a node and no atom: no value.
    CDB_ATOM_NODE* partial = m_netlist.add_atom(CDB_ATOM_GORSE_PLL_ENUM);
    DTM_TEST_TREE_BUILDER partial_node;
    // Value 826 is left out. The remaining two would add up to 301, but an incomplete chain must
    // not yield a partial sum.
    partial_node.at({}).value(825, {396}, 1).value(827, {396}, 300);
    store.add_dtm_node(partial_node.take(), static_cast<unsigned>(partial->get_id()), nullptr);
    EXPECT_EQ(info.get_pad_to_inreg_delay_chain_delay(partial), DTM_ILLEGAL_DELAY);
    EXPECT_EQ(info.get_pad_to_inreg_delay_chain_delay(m_netlist.add_atom(CDB_ATOM_GORSE_PLL_ENUM)), DTM_ILLEGAL_DELAY);
    EXPECT_EQ(info.get_pad_to_inreg_delay_chain_delay(nullptr), DTM_ILLEGAL_DELAY);
}

TEST_F(GorsePllInfo, OutputDelayThroughAClockBufferOfType247)
{
    DTM_NODE root;
    CDB_ATOM_NODE* pll = m_netlist.add_atom(CDB_ATOM_GORSE_PLL_ENUM);
    CDB_ATOM_NODE* buffer = m_netlist.add_atom(atom_type(247));
    CDB_ATOM_NODE* other = m_netlist.add_atom(CDB_ATOM_GORSE_CLKBUF_ENUM);
    CDB_ATOM_NODE* reg = m_netlist.add_atom(CDB_ATOM_GORSE_FF_ENUM);
    CDB_ATOM_NODE* other_reg = m_netlist.add_atom(CDB_ATOM_GORSE_FF_ENUM);
    // Builds two paths: PLL to type 247 buffer to register, and a clock buffer of another type
    // straight to a second register.
    CDB_TEST_NETLIST_BUILDER::connect(pll, out(22), buffer, in(71));
    CDB_TEST_NETLIST_BUILDER::connect(buffer, out(22), reg, in(7));
    CDB_TEST_NETLIST_BUILDER::connect(other, out(22), other_reg, in(7));
    // The query starts from the register's clock terminal and works back to its driver, so the
    // buffer is never passed in.
    const CDB_ATOM_ITERM* clock = reg->get_input_term_by_type(in(7));
    const struct
    {
        const char* name;
        bool buffer_node;
        bool buffer_input;
        bool register_input;
        int expected;
    } cases[] = {
        {"all three", true, true, true, 100 + 30 + 20},
        {"buffer without timing node", false, true, true, 100 + 20},
        {"buffer input without delay", true, false, true, 100 + 30},
        {"no routing delay into the register", true, true, false, DTM_ILLEGAL_DELAY},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new store for each case keeps delays set by an earlier case from filling the gap that
        // this one tests.
        TIS_MANAGER_IMPL store(0);
        TIS_GORSE_PLL_INFO info(&root, &store);
        if (c.buffer_node)
        {
            DTM_TEST_TREE_BUILDER node;
            // The buffer's own arc, from input 71 to output 22, contributes the 30.
            node.at({}).arc(DTM_TEST_INPUT_OUTPUT, 71, 22, 30);
            store.add_dtm_node(node.take(), static_cast<unsigned>(buffer->get_id()), nullptr);
        }
        // Without this entry the buffer's input counts as 0 and the total drops from 150 to 130.
        if (c.buffer_input)
            set_term_delay(store, buffer, 71, 0, 20);
        // The delay into the register is the one required part: when it is illegal the whole
        // result is illegal, even though the buffer's 30 and 20 are known.
        set_term_delay(store, reg, 7, 0, c.register_input ? 100 : DTM_ILLEGAL_DELAY);
        EXPECT_EQ(info.get_output_routing_delay(clock, false), c.expected);
    }
    // A driver of another type adds nothing of its own.
    TIS_MANAGER_IMPL store(0);
    TIS_GORSE_PLL_INFO info(&root, &store);
    set_term_delay(store, other_reg, 7, 0, 70);
    // Gives the driver an input delay that must be ignored; counting it would return 90 instead of
    // 70.
    set_term_delay(store, other, 71, 0, 20);
    EXPECT_EQ(info.get_output_routing_delay(other_reg->get_input_term_by_type(in(7)), false), 70);

    // Without a term: no value with the switch off, an internal error with it on.
    EXPECT_EQ(info.get_output_routing_delay(nullptr, false), DTM_ILLEGAL_DELAY);
}

TEST_F(GorsePllInfo, NullTermIsAnErrorWithTheSwitchOn)
{
    // Has to be on before the query: the same call with a null term returns DTM_ILLEGAL_DELAY
    // while the switch is off.
    cfg_set_on("TAPI_IE_WHEN_NO_CLKBUF", true);
    DTM_NODE root;
    TIS_MANAGER_IMPL store(0);
    TIS_GORSE_PLL_INFO info(&root, &store);
    EXPECT_FATAL_INTERNAL_ERROR(info.get_output_routing_delay(nullptr, false),
                                "DAT get_output_routing_delay()'s iterm cannot be NULL", "TIS");
}
