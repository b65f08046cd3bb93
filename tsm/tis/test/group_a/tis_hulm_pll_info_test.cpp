// Group-A PLL information: estimates from the timing model, placed values from the store.
#include <gtest/gtest.h>

#include "cdb_atom_test.h"
#include "cfg.h"
#include "cfg_test.h"
#include "cut_attributes.h"
#include "dtm_test.h"
#include "msg_test.h"
#include "tis_delay_map.h"
#include "tis_hulm_pll_info.h"
#include "tis_manager_impl.h"
#include "tis_test_enums.h"

namespace
{
TIS_PLL_BLOCK_TYPE_ENUM hulm_bt(int value)
{
    return static_cast<TIS_PLL_BLOCK_TYPE_ENUM>(value);
}

// A PLL fed on its primary clock (literal 1) and its feedback input, driving a clock buffer that
// drives a register; the clock buffer is fed from the PLL.
struct NETLIST
{
    // The builder has to stay the first member: members are initialised in declaration order, and
    // the atom pointers below come from its add_atom calls.
    CDB_TEST_NETLIST_BUILDER builder{static_cast<DEV_FAMILY_ENUM>(14)};
    CDB_ATOM_NODE* pll = builder.add_atom(CDB_ATOM_HULM_PLL_ENUM);
    CDB_ATOM_NODE* clkbuf = builder.add_atom(CDB_ATOM_HULM_CLKBUF_ENUM);
    CDB_ATOM_NODE* reg = builder.add_atom(CDB_ATOM_HULM_FF_ENUM);
    CDB_ATOM_NODE* other_reg = builder.add_atom(CDB_ATOM_HULM_FF_ENUM);
    // This PLL gets no terms, attributes or store entries, so the tests use it for the answers
    // given when nothing is recorded about an atom.
    CDB_ATOM_NODE* bare = builder.add_atom(CDB_ATOM_HULM_PLL_ENUM);
    CDB_ATOM_ITERM* reg_clock = nullptr;
    CDB_ATOM_ITERM* other_clock = nullptr;
    NETLIST()
    {
        // The attribute's value 1 picks literal 1 of port 7. Literals 0 and 1 are both added, so a
        // lookup that ignored the attribute would land on a real but wrong term.
        CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_PRIMARY_CLOCK, 1);
        CDB_TEST_NETLIST_BUILDER::add_iterm(pll, in(7), 0);
        CDB_TEST_NETLIST_BUILDER::add_iterm(pll, in(7), 1);
        CDB_TEST_NETLIST_BUILDER::add_iterm(pll, in(57), 0);
        CDB_TEST_NETLIST_BUILDER::connect(pll, static_cast<DB_OUTPUT_PORT_TYPE>(22), clkbuf, in(71));
        CDB_TEST_NETLIST_BUILDER::connect(clkbuf, static_cast<DB_OUTPUT_PORT_TYPE>(22), reg, in(7));
        CDB_TEST_NETLIST_BUILDER::connect(pll, static_cast<DB_OUTPUT_PORT_TYPE>(22), other_reg, in(7));
        // The terms can be looked up only after the connect calls, which give the registers their
        // port 7 inputs.
        reg_clock = reg->get_input_term_by_type(in(7));
        other_clock = other_reg->get_input_term_by_type(in(7));
    }
};

// Writes one delay into all four value slots of the term's base delay, so an expected number does
// not depend on which slot is read.
void hulm_set_term_delay(TIS_MANAGER_IMPL& store, const CDB_ATOM_NODE* atom, int port, int literal, int delay)
{
    store.set_iterm_delay_by_gid(static_cast<unsigned>(atom->get_id()), in(port), 0, static_cast<unsigned short>(literal),
                                 TIS_BASE_DELAY, delay, delay, delay, delay);
}

TEST(TisHulmPllInfo, EstimatesFromTheTimingModel)
{
    DTM_TEST_TREE_BUILDER model;
    const DTM_ENUM lvttl = DTM_NODE::get_io_standard_dtm_enum_from_dev_enum(static_cast<DEV_IO_STANDARD_ENUM>(4));
    // This value and the buried arc from 20 to 121 under {8, 47} are the two parts of the output
    // estimate: 700 + 40 = 740.
    model.at({8, 47, 101}).value(263, {lvttl}, 700);
    model.at({}).value(215, {259, 397}, 12).value(431, {233}, 9);
    model.at({8, 47}).arc(DTM_TEST_INPUT_BURIED, 20, 121, 40);
    DTM_TEST_TREE_BUILDER empty;
    TIS_MANAGER_IMPL store(0);
    TIS_HULM_PLL_INFO info(model.root(), &store);
    TIS_HULM_PLL_INFO bare(empty.root(), &store);

    EXPECT_EQ(info.get_atom_output_delay(nullptr, true), 740);
    // An empty model makes the output estimate illegal, while the routing estimate further down
    // falls back to 0: the two kinds of estimate report a missing value differently.
    EXPECT_EQ(bare.get_atom_output_delay(nullptr, true), DTM_ILLEGAL_DELAY);
    // Estimated routing delays: 0 where the model has no value, and for ports other than 7 and 57.
    EXPECT_EQ(info.get_input_routing_delay(nullptr, in(7), true, hulm_bt(2)), 12);
    EXPECT_EQ(info.get_input_routing_delay(nullptr, in(57), true, hulm_bt(1)), 0);
    EXPECT_EQ(info.get_input_routing_delay(nullptr, in(20), true, hulm_bt(1)), 0);
    EXPECT_EQ(info.get_output_routing_delay(nullptr, true), 9);
    EXPECT_EQ(bare.get_output_routing_delay(nullptr, true), 0);

    EXPECT_FATAL_INTERNAL_ERROR(TIS_HULM_PLL_INFO(nullptr, &store), "Must supply a timing node to TIS_PLL_INFO", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(TIS_HULM_PLL_INFO(model.root(), nullptr),
                                "Must supply a TIS_MANAGER_IMPL to TIS_PLL_INFO", "TIS");
}

TEST(TisHulmPllInfo, PlacedValuesFromTheStore)
{
    NETLIST n;
    // The model root is left empty, so the placed values expected below can come only from what
    // the test puts into the store.
    DTM_NODE root;
    TIS_MANAGER_IMPL store(0);
    TIS_HULM_PLL_INFO info(&root, &store);

    // The atoms' own timing nodes.
    DTM_TEST_TREE_BUILDER pll_node;
    pll_node.at({}).arc(DTM_TEST_INPUT_OUTPUT, 9, 114, 55).value(277, {396}, 17);
    store.add_dtm_node(pll_node.take(), static_cast<unsigned>(n.pll->get_id()), nullptr);

    EXPECT_EQ(info.get_atom_output_delay(n.pll, false), 55);
    EXPECT_EQ(info.get_pad_to_inreg_delay_chain_delay(n.pll), 17);
    // An atom without a timing node in the store: no value.
    EXPECT_EQ(info.get_atom_output_delay(n.bare, false), DTM_ILLEGAL_DELAY);
    EXPECT_EQ(info.get_pad_to_inreg_delay_chain_delay(n.bare), DTM_ILLEGAL_DELAY);
    EXPECT_EQ(info.get_atom_output_delay(nullptr, false), DTM_ILLEGAL_DELAY);

    // Input routing: the primary clock's literal.
    hulm_set_term_delay(store, n.pll, 7, 0, 5);
    // Literal 0 holds 5 and literal 1 holds 300, so an answer of 5 would mean that the primary
    // clock attribute was not followed.
    hulm_set_term_delay(store, n.pll, 7, 1, 300);
    EXPECT_EQ(info.get_input_routing_delay(n.pll, in(7), false, hulm_bt(1)), 300);
    EXPECT_EQ(info.get_input_routing_delay(n.bare, in(7), false, hulm_bt(1)), DTM_ILLEGAL_DELAY);

    // Output routing through a clock buffer: r + e + f, each only when present.
    const struct
    {
        const char* name;
        bool buffer_node;
        bool buffer_input;
        bool register_input;
        // A missing delay into the register voids the sum: the last case expects DTM_ILLEGAL_DELAY
        // and not 30 + 20 = 50. A missing buffer node or buffer input just drops its own part,
        // giving 120 or 130.
        int expected;
    } cases[] = {
        {"all three", true, true, true, 100 + 30 + 20},
        {"buffer without timing node", false, true, true, 100 + 20},
        {"buffer input without delay", true, false, true, 100 + 30},
        {"routing delay into the register missing", true, true, false, DTM_ILLEGAL_DELAY},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh store for each case keeps the delays and nodes of the previous case from filling
        // the gap that this one tests.
        TIS_MANAGER_IMPL placed(0);
        TIS_HULM_PLL_INFO placed_info(&root, &placed);
        if (c.buffer_node)
        {
            DTM_TEST_TREE_BUILDER clkbuf_node;
            clkbuf_node.at({}).arc(DTM_TEST_INPUT_OUTPUT, 71, 22, 30);
            placed.add_dtm_node(clkbuf_node.take(), static_cast<unsigned>(n.clkbuf->get_id()), nullptr);
        }
        if (c.buffer_input)
            hulm_set_term_delay(placed, n.clkbuf, 71, 0, 20);
        hulm_set_term_delay(placed, n.reg, 7, 0, c.register_input ? 100 : DTM_ILLEGAL_DELAY);
        EXPECT_EQ(placed_info.get_output_routing_delay(n.reg_clock, false), c.expected);
    }
    // Driven by the PLL itself: the routing delay alone.
    hulm_set_term_delay(store, n.other_reg, 7, 0, 70);
    EXPECT_EQ(info.get_output_routing_delay(n.other_clock, false), 70);
    // Without TAPI_IE_WHEN_NO_CLKBUF switched on, a null term gives an illegal delay; the next
    // test makes the same call fail with the switch on.
    EXPECT_EQ(info.get_output_routing_delay(nullptr, false), DTM_ILLEGAL_DELAY);
}

TEST(TisHulmPllInfo, NullTermIsAnErrorWithTheSwitchOn)
{
    cfg_set_on("TAPI_IE_WHEN_NO_CLKBUF", true);
    DTM_NODE root;
    TIS_MANAGER_IMPL store(0);
    TIS_HULM_PLL_INFO info(&root, &store);
    EXPECT_FATAL_INTERNAL_ERROR(info.get_output_routing_delay(nullptr, false),
                                "DAT get_output_routing_delay()'s iterm cannot be NULL", "TIS");
    // The override outlives the test's own objects, so it is cleared here. A failed EXPECT does
    // not leave the function, so this line is reached even then.
    cfg_test_clear_overrides();
}
}  // namespace
