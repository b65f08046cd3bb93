/*
 * Runs the annotators of PLL blocks on hand-built atoms, arcs and model nodes and compares the
 * results with worked figures. annotate_atom_delay_hacks() rewrites arcs in the cell arc table or
 * registers a delay node for the atom in the store, while annotate_clock_uncertainty() writes
 * jitter to the store. Both draw on global test state: the model's root node, the current device
 * and the installed die. The tests set these before a call and take them away again to reach the
 * fatal checks, so the order of the statements within a test matters.
 */
#include <gtest/gtest.h>

#include <memory>

#include "cdb_atom_test.h"
#include "cga_interface.h"
#include "cut_attributes.h"
#include "dev_test.h"
#include "dygr_test.h"
#include "dmgr_test.h"
#include "dmgr_utility.h"
#include "dtm.h"
#include "msg_test.h"
#include "tis_manager_impl.h"
#include "tis_physical_timing_api.h"
#include "tis_physical_timing_block_annotators.h"
#include "tis_test_hard_block.h"

#include "tis_delay_map.h"

namespace
{
using B = CDB_TEST_NETLIST_BUILDER;

// One picosecond in seconds, the unit of the arc delays: 100 * PLL_PS is 1e-10.
constexpr float PLL_PS = 1e-12f;

// A PLL neighbour block of one atom, its annotator made by the type table.
class TisPllNeighbourTest : public ::testing::Test
{
protected:
    // The caller owns the annotator. The device argument stays null, which the types tested with
    // this fixture accept; type 103 further down does not.
    std::unique_ptr<TIS_PHYSICAL_TIMING_ANNOTATOR> annotator(int type)
    {
        return std::unique_ptr<TIS_PHYSICAL_TIMING_ANNOTATOR>(
            tis_create_block_annotator(type, nullptr, &m_api, false, false, false, nullptr));
    }

    U2B_ATOM_CONTENT atoms() const
    {
        U2B_ATOM_CONTENT content;
        content.push_back(m_atom);
        return content;
    }

    TIS_TEST_HARD_BLOCK m_world;
    // Initialised from m_world, which therefore has to be declared above it.
    CDB_ATOM_NODE* m_atom = m_world.add_atom(400, "top|pll_out", {});
    TIS_MANAGER_IMPL m_store;
    TIS_PHYSICAL_TIMING_API m_api{&m_store, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER};
    TIS_CELL_ARC_TABLE m_table;
};

// Follows type 98 from no model at all, through a model without the node 297, to one that has it.
// Whatever is registered goes into the store under the atom's id.
TEST_F(TisPllNeighbourTest, OutputCounterRegistersOneCopyOfTheModelsCounterNode)
{
    // At this point the model has no root node, and the atom has no node of its own to fall back
    // on.
    EXPECT_FATAL_INTERNAL_ERROR(annotator(98)->annotate_atom_delay_hacks(atoms(), m_table), "dtm_node != 0", "TIS");

    // A model without counter node: no node, no error.
    dmgr_test_set_dtm_root_node(TIS_TEST_HARD_BLOCK::MODEL, new DTM_NODE(static_cast<DTM_NODE_ENUM>(1)));
    annotator(98)->annotate_atom_delay_hacks(atoms(), m_table);
    EXPECT_EQ(m_store.get_dtm_node(static_cast<unsigned>(m_atom->get_id())), nullptr);

    DTM_NODE* root = new DTM_NODE(static_cast<DTM_NODE_ENUM>(1));
    DTM_NODE* counter = new DTM_NODE(static_cast<DTM_NODE_ENUM>(297));
    ASSERT_TRUE(root->add_node(counter));
    dmgr_test_set_dtm_root_node(TIS_TEST_HARD_BLOCK::MODEL, root);
    // The second run finds the atom's node in the store and adds none, which the size of 1 below
    // confirms.
    for (int run = 0; run < 2; ++run)
        annotator(98)->annotate_atom_delay_hacks(atoms(), m_table);
    const DTM_NODE* node = m_store.get_dtm_node(static_cast<unsigned>(m_atom->get_id()));
    ASSERT_NE(node, nullptr);
    // The store must hold a copy with the same id, not the model's own node.
    EXPECT_NE(node, counter);
    EXPECT_EQ(static_cast<int>(node->get_id()), 297);
    EXPECT_EQ(m_store.get_dtm_nodes_size(), 1u);

    // An atom with a node needs no model.
    dmgr_test_set_dtm_root_node(TIS_TEST_HARD_BLOCK::MODEL, nullptr);
    // The same missing root was fatal at the start of the test. It passes now because the stored
    // node is found before the model is asked for.
    annotator(98)->annotate_atom_delay_hacks(atoms(), m_table);
}

// The jitter is taken off the minimum delays and added to the maximum ones, but only on arcs from
// a used input into the type's own output. Type 102 uses 75 ps on output 4439, type 99 uses 50 ps
// on output 4513.
TEST_F(TisPllNeighbourTest, ExternalClockAndSwitchoverWidenArcsIntoTheirOutputWithoutClamp)
{
    const struct
    {
        int type;
        int output;
        float jitter_ps;
    } rows[] = {{102, 4439, 75.0f}, {99, 4513, 50.0f}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.type);
        // Each row builds its own world, table and store, so nothing written for one type is seen
        // by the other. The fixture's members are not used here.
        TIS_TEST_HARD_BLOCK world;
        CDB_ATOM_NODE* atom = world.add_atom(400, "top|pll_out", {});
        CDB_ATOM_NODE* sink = world.add_atom(401, "top|sink", {});
        CDB_ATOM_ITERM* clock = B::add_iterm(atom, static_cast<DB_INPUT_PORT_TYPE>(30), 2);
        B::set_flags(clock, 0x40u);
        // No flags are set on this input, so the annotator must pass over its arc even though that
        // arc leads into the right output.
        CDB_ATOM_ITERM* unused = B::add_iterm(atom, static_cast<DB_INPUT_PORT_TYPE>(31));
        CDB_ATOM_OTERM* out = B::add_oterm(atom, static_cast<DB_OUTPUT_PORT_TYPE>(row.output), 1);
        B::connect(out, B::add_iterm(sink, static_cast<DB_INPUT_PORT_TYPE>(1)));
        CDB_ATOM_OTERM* other = B::add_oterm(atom, static_cast<DB_OUTPUT_PORT_TYPE>(4440));
        B::connect(other, B::add_iterm(sink, static_cast<DB_INPUT_PORT_TYPE>(2)));
        (void)unused;

        const unsigned id = static_cast<unsigned>(atom->get_id());
        const DB_PORT_ID in = tis_test_port(0, 30, 2);
        const DB_PORT_ID unused_in = tis_test_port(0, 31, 0);
        const DB_PORT_ID to_out = tis_test_port(1, row.output, 1);
        const DB_PORT_ID to_other = tis_test_port(1, 4440, 0);
        // Only the RR and FF edges are given. The two mixed edges stay at the illegal value, to
        // check that the jitter is not added to a delay that does not exist.
        const TAPI_TIMING_EDGE_DELAYS d = tis_test_delays({{TAPI_DELAY_MIN_RR, 100 * PLL_PS},
                                                           {TAPI_DELAY_MIN_FF, 50 * PLL_PS},
                                                           {TAPI_DELAY_MAX_RR, 200 * PLL_PS},
                                                           {TAPI_DELAY_MAX_FF, 20 * PLL_PS}});
        TIS_CELL_ARC_TABLE table;
        table.set_delay(id, in, to_out, d, 1);
        table.set_delay(id, unused_in, to_out, d, 1);
        // A used input into an output with another number: the second case that has to stay
        // untouched.
        table.set_delay(id, in, to_other, d, 1);

        TIS_MANAGER_IMPL store;
        TIS_PHYSICAL_TIMING_API api(&store, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER);
        std::unique_ptr<TIS_PHYSICAL_TIMING_ANNOTATOR> hook(
            tis_create_block_annotator(row.type, nullptr, &api, false, false, false, nullptr));
        U2B_ATOM_CONTENT content;
        content.push_back(atom);
        hook->annotate_atom_delay_hacks(content, table);

        TAPI_TIMING_EDGE_DELAYS got;
        int unateness = -1;
        ASSERT_TRUE(table.get_delay(id, in, to_out, &got, &unateness));
        // All arcs were stored with unateness 1, so the 0 shows that this one was written again.
        EXPECT_EQ(unateness, 0);
        EXPECT_FLOAT_EQ(got.m_delays[TAPI_DELAY_MIN_RR], (100 - row.jitter_ps) * PLL_PS);
        // For type 102 this is 50 - 75 = -25 ps: a negative minimum is kept and not raised to
        // zero.
        EXPECT_FLOAT_EQ(got.m_delays[TAPI_DELAY_MIN_FF], (50 - row.jitter_ps) * PLL_PS);  // below zero
        EXPECT_FLOAT_EQ(got.m_delays[TAPI_DELAY_MAX_RR], (200 + row.jitter_ps) * PLL_PS);
        EXPECT_FLOAT_EQ(got.m_delays[TAPI_DELAY_MAX_FF], (20 + row.jitter_ps) * PLL_PS);
        // An edge without delay keeps the illegal marker exactly, hence the plain comparison.
        EXPECT_EQ(got.m_delays[TAPI_DELAY_MIN_RF], DTM_ILLEGAL_FLOAT_DELAY);
        EXPECT_EQ(got.m_delays[TAPI_DELAY_MAX_FR], DTM_ILLEGAL_FLOAT_DELAY);
        // From an unused input, and into another output: untouched.
        for (const auto& [from, to] : {std::pair{unused_in, to_out}, std::pair{in, to_other}})
        {
            ASSERT_TRUE(table.get_delay(id, from, to, &got, &unateness));
            EXPECT_EQ(unateness, 1);
            EXPECT_FLOAT_EQ(got.m_delays[TAPI_DELAY_MIN_RR], 100 * PLL_PS);
        }

        // A block without the arcs stays as it is; an arc without minimum delays stops the run.
        TIS_CELL_ARC_TABLE empty;
        hook->annotate_atom_delay_hacks(content, empty);
        EXPECT_FALSE(empty.get_delay(id, in, to_out, &got, &unateness));
        // Only a maximum is given, so the check for a minimum fails. The arc stored next has only
        // a minimum and fails at the check for the maximum.
        table.set_delay(id, in, to_out, tis_test_delays({{TAPI_DELAY_MAX_RR, 200 * PLL_PS}}), 0);
        EXPECT_FATAL_INTERNAL_ERROR(hook->annotate_atom_delay_hacks(content, table),
                                    "cell_dly.get_min_delay() != DTM_ILLEGAL_FLOAT_DELAY", "TIS");
        table.set_delay(id, in, to_out, tis_test_delays({{TAPI_DELAY_MIN_RR, 200 * PLL_PS}}), 0);
        EXPECT_FATAL_INTERNAL_ERROR(hook->annotate_atom_delay_hacks(content, table),
                                    "cell_dly.get_max_delay() != DTM_ILLEGAL_FLOAT_DELAY", "TIS");
    }
}

// --- Fractional PLL --------------------------------------------------------------------------

TEST(TisFractionalPll, ReferenceJitterFromDividerAndVcoPeriod)
{
    // The arguments are the divider and the VCO period in picoseconds. A period of 0 is a valid
    // input and gives 20 for divider 10.
    EXPECT_EQ(PL_FPLL_TIMING_ANNOTATOR::reference_jitter(10, 0), 20);
    EXPECT_EQ(PL_FPLL_TIMING_ANNOTATOR::reference_jitter(10, 1000), 17);  // 17.88425, truncated
    // The sum comes to 79.80 / 4 = 19.95, so cutting off gives 19 where rounding would give 20.
    EXPECT_EQ(PL_FPLL_TIMING_ANNOTATOR::reference_jitter(100, 2000), 19);  // (99.695 * 0.65 + 15) / 4
}

// A current device with die information and a 5 x 4 placement grid with a PLL at the bottom
// and one in the core.
class TisFractionalPllTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DYGR_TEST_DIE_BUILDER die;
        die.set_grid(5, 4);
        // Row 0 of the grid is the bottom edge and row 2 lies inside it. The returned location
        // numbers are what set_location() takes later.
        m_bottom = die.add_location(2, 0, 0);
        m_core = die.add_location(2, 2, 0);
        std::string error;
        auto description = die.build(&error);
        ASSERT_TRUE(description) << error;
        make_device(true);
        dygr_test_install_die(description);
        // Divider 10, the one used in the first two checks of reference_jitter() above, so their
        // results 20 and 17 come back as the base values of the tests below.
        B::set_attribute(m_pll, CUT_ATTR_FFPLL_M_DIVIDER, 10);
        B::set_enum_setting(m_pll, CGA_ENUM_PHYSICAL_PORT, 0);
        m_reference = B::add_iterm(m_pll, static_cast<DB_INPUT_PORT_TYPE>(3261));
        B::set_flags(m_reference, 0x40u);
    }
    // The installed die is global, so it is removed before another test can pick it up.
    void TearDown() override { dygr_test_reset(); }

    // Replaces the current device. Without die information it still has its basic information,
    // which leaves the missing die as the only reason for a failure.
    void make_device(bool with_die)
    {
        DEV_TEST_DEVICE_BUILDER device;
        device.create_basic_info(static_cast<DEV_FAMILY_ENUM>(51), static_cast<DEV_DEVICE_ENUM>(1), 1);
        if (with_die)
            device.create_die_info();
        dmgr_test_set_current_device(device.build());
    }

    // The device is read at the time of the call, so each new annotator sees the device set just
    // before it.
    std::unique_ptr<TIS_PHYSICAL_TIMING_ANNOTATOR> annotator()
    {
        return std::unique_ptr<TIS_PHYSICAL_TIMING_ANNOTATOR>(tis_create_block_annotator(
            103, nullptr, &m_api, false, false, false, DMGR_UTILITY::get_current_device()));
    }

    U2B_ATOM_CONTENT atoms() const
    {
        U2B_ATOM_CONTENT content;
        content.push_back(m_pll);
        return content;
    }

    // Reads index 0 of port 3261 under adder type 6; an empty vector means that nothing was
    // stored.
    std::vector<int> reference_uncertainty()
    {
        int v[4] = {};
        if (!m_store.get_uncertainty_by_gid(static_cast<unsigned>(m_pll->get_id()), static_cast<DB_INPUT_PORT_TYPE>(3261),
                                            0, 0, static_cast<tis_delay_adder_types>(6), &v[0], &v[1], &v[2], &v[3]))
            return {};
        return std::vector<int>(v, v + 4);
    }

    TIS_TEST_HARD_BLOCK m_world;
    CDB_ATOM_NODE* m_pll = m_world.add_atom(410, "top|fpll", {});
    CDB_ATOM_ITERM* m_reference = nullptr;
    int m_bottom = -1;
    int m_core = -1;
    TIS_MANAGER_IMPL m_store;
    TIS_PHYSICAL_TIMING_API m_api{&m_store, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER};
    TIS_CELL_ARC_TABLE m_table;
};

// The base value is reference_jitter(10, period). A place in the core adds 12 and fractional mode
// adds 27: at 1000 ps the base 17 becomes 29 in the core or 44 in fractional mode, and the first
// row has both, 20 + 12 + 27 = 59.
TEST_F(TisFractionalPllTest, ReferenceInputsTakeTheJitterWithLocationAndModeAdders)
{
    const struct
    {
        const char* name;
        int khz;
        bool core;
        bool integer_mode;
        int jitter;
    } rows[] = {
        {"period 0, core, fractional", 2147483647, true, false, 59},  // 0.47 ps rounds to 0
        {"1000 ps, bottom, integer", 1000000, false, true, 17},
        {"1000 ps, core, integer", 1000000, true, true, 29},
        {"1000 ps, bottom, fractional", 1000000, false, false, 44},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A frequency of 1000000 kHz has a period of 1000 ps. All three settings are written for
        // each row, as the atom is shared.
        B::set_attribute(m_pll, CUT_ATTR_FFPLL_OUTPUT_FREQUENCY_KHZ, row.khz);
        B::set_attribute(m_pll, CUT_ATTR_FFPLL_INTEGER_MODE, row.integer_mode ? 1 : 0);
        B::set_location(m_pll, row.core ? m_core : m_bottom, static_cast<DEV_ELEMENT_ENUM>(1));
        TIS_CELL_ARC_TABLE table;
        annotator()->annotate_clock_uncertainty(atoms(), table);
        // The store is shared by the rows too, so a row's value must replace the one written
        // before it.
        EXPECT_EQ(reference_uncertainty(), (std::vector<int>{row.jitter, row.jitter, -row.jitter, -row.jitter}));
    }
}

// Takes away one requirement after another, from the frequency down to the device itself. Each
// step reaches a different check.
TEST_F(TisFractionalPllTest, JitterNeedsAFrequencyAndTheDiesGraph)
{
    TIS_CELL_ARC_TABLE table;
    B::set_attribute(m_pll, CUT_ATTR_FFPLL_OUTPUT_FREQUENCY_KHZ, 0);  // a zero frequency has no period
    EXPECT_FATAL_INTERNAL_ERROR(annotator()->annotate_clock_uncertainty(atoms(), table),
                                "fvco != BIG_ILLEGAL_TSM_DELAY", "TIS");
    // A valid frequency again, so that the next failure comes from the missing graph and not from
    // the period.
    B::set_attribute(m_pll, CUT_ATTR_FFPLL_OUTPUT_FREQUENCY_KHZ, 1000000);
    dygr_test_reset();
    EXPECT_FATAL_INTERNAL_ERROR(annotator()->annotate_clock_uncertainty(atoms(), table), "dygr_die_info != 0", "TIS");
    make_device(false);
    EXPECT_FATAL_INTERNAL_ERROR(annotator()->annotate_clock_uncertainty(atoms(), table), "die_info != 0", "TIS");
    dmgr_test_set_current_device(nullptr);
    // Without a device the constructor itself fails, before any annotation is asked for.
    EXPECT_FATAL_INTERNAL_ERROR(annotator(), "m_device != 0", "TIS");
}

// The arcs named A, B, X and Y below feed the rule. With 100, 30 and 50 ps the arc into out_x
// becomes 100 + (50 - 30) = 120 ps, and the one into out_y becomes 100 + 7 = 107 ps. Output 4517
// is outside the rule and keeps its 9 ps.
TEST_F(TisFractionalPllTest, OutputArcsRunThroughTheInternalPointsAndTheNodeIsMadeOnce)
{
    const DB_PORT_ID reference = tis_test_port(0, 3261);
    // Kind 2 stands for the internal points, neither inputs nor outputs of the atom.
    const DB_PORT_ID first = tis_test_port(2, 1);
    const DB_PORT_ID second = tis_test_port(2, 2);
    const DB_PORT_ID out_x = tis_test_port(1, 4350, 1);
    const DB_PORT_ID out_y = tis_test_port(1, 4516, 0);
    const DB_PORT_ID out_other = tis_test_port(1, 4517, 0);
    CDB_ATOM_NODE* sink = m_world.add_atom(411, "top|sink", {});
    for (const DB_PORT_ID& out : {out_x, out_y, out_other})
    {
        CDB_ATOM_OTERM* oterm = B::add_oterm(m_pll, static_cast<DB_OUTPUT_PORT_TYPE>(out.m_port_enum), out.m_index);
        B::connect(oterm, B::add_iterm(sink, static_cast<DB_INPUT_PORT_TYPE>(out.m_port_enum), out.m_index));
    }
    B::add_oterm(m_pll, static_cast<DB_OUTPUT_PORT_TYPE>(4350), 2);  // not connected: no arc needed

    const unsigned id = static_cast<unsigned>(m_pll->get_id());
    // The maximum is twice the minimum, so both must follow the same sum: 200 + (100 - 60) = 240
    // ps for out_x.
    auto arc = [](float ps) {
        return tis_test_delays({{TAPI_DELAY_MIN_RR, ps * PLL_PS}, {TAPI_DELAY_MAX_RR, 2 * ps * PLL_PS}});
    };
    // Kept as a function because the annotation overwrites the arc X. A second run on the changed
    // table would give 100 + (120 - 30) = 190 ps instead of 120.
    auto write_arcs = [&] {
        m_table.set_delay(id, reference, second, arc(100), 0);  // A
        m_table.set_delay(id, reference, first, arc(30), 0);    // B
        m_table.set_delay(id, reference, out_x, arc(50), 1);    // X
        m_table.set_delay(id, first, out_y, arc(7), 1);         // Y
        m_table.set_delay(id, reference, out_other, arc(9), 1);
    };
    write_arcs();

    DTM_NODE* root = new DTM_NODE(static_cast<DTM_NODE_ENUM>(1));
    DTM_NODE* pll = new DTM_NODE(static_cast<DTM_NODE_ENUM>(291));
    ASSERT_TRUE(root->add_node(pll));
    // Two different delays, so the result tells which was chosen: with the clock network attribute
    // set to 1, the 111 is the one written to the arc from 145 to 24.
    ASSERT_TRUE(pll->add_node_delay(111, static_cast<DTM_ENUM>(280), static_cast<DTM_NODE_ENUM>(281)));
    ASSERT_TRUE(pll->add_node_delay(222, static_cast<DTM_ENUM>(280), static_cast<DTM_NODE_ENUM>(282)));
    dmgr_test_set_dtm_root_node(TIS_TEST_HARD_BLOCK::MODEL, root);
    B::set_attribute(m_pll, CUT_ATTR_PLL_CLOCKED_BY_CLOCK_NETWORK, 1);
    annotator()->annotate_atom_delay_hacks(atoms(), m_table);

    const DB_INPUT_PORT_TYPE from = static_cast<DB_INPUT_PORT_TYPE>(145);
    const DB_OUTPUT_PORT_TYPE to = static_cast<DB_OUTPUT_PORT_TYPE>(24);
    EXPECT_EQ(pll->get_p2p_node_delay(from, to), 111);  // the model's node, written in place
    const DTM_NODE* node = m_store.get_dtm_node(id);
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node, pll);
    // The atom's own node carries the chosen delay as well, although it is a separate object.
    EXPECT_EQ(node->get_p2p_node_delay(from, to), 111);

    TAPI_TIMING_EDGE_DELAYS d;
    int unateness = -1;
    ASSERT_TRUE(m_table.get_delay(id, reference, out_x, &d, &unateness));  // A + (X - B)
    EXPECT_EQ(unateness, 0);
    EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MIN_RR], 120 * PLL_PS);
    EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MAX_RR], 240 * PLL_PS);
    ASSERT_TRUE(m_table.get_delay(id, reference, out_y, &d, &unateness));  // A + Y, a new arc
    EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MIN_RR], 107 * PLL_PS);
    ASSERT_TRUE(m_table.get_delay(id, reference, out_other, &d, &unateness));
    EXPECT_EQ(unateness, 1);
    EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MIN_RR], 9 * PLL_PS);

    // A second annotation finds the atom's node; the arcs are rewritten all the same.
    B::set_attribute(m_pll, CUT_ATTR_PLL_CLOCKED_BY_CLOCK_NETWORK, 0);
    write_arcs();
    annotator()->annotate_atom_delay_hacks(atoms(), m_table);
    EXPECT_EQ(m_store.get_dtm_nodes_size(), 1u);
    EXPECT_EQ(pll->get_p2p_node_delay(from, to), 111);
    ASSERT_TRUE(m_table.get_delay(id, reference, out_x, &d, &unateness));
    EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MIN_RR], 120 * PLL_PS);

    // Each arc the rule reads must be there.
    const std::pair<DB_PORT_ID, DB_PORT_ID> needed[] = {{reference, second}, {reference, first}, {reference, out_x},
                                                        {first, out_y}};
    // Leaves out one arc at a time and stores the other three. The arc into output 4517 is not in
    // the list because the rule does not read it.
    for (const auto& [from_port, to_port] : needed)
    {
        TIS_CELL_ARC_TABLE partial;
        for (const auto& [s, t] : needed)
            if (!(s == from_port && t == to_port))
                partial.set_delay(id, s, t, arc(10), 0);
        EXPECT_FATAL_INTERNAL_ERROR(annotator()->annotate_atom_delay_hacks(atoms(), partial), "delay_status == true",
                                    "TIS");
    }
}

// No output is connected here, so the two arcs into the internal points are all the table needs.
// With them in place, the failure expected next comes from the missing model root and not from a
// missing arc.
TEST_F(TisFractionalPllTest, NodeNeedsTheModelButNotItsPllNode)
{
    const DB_PORT_ID reference = tis_test_port(0, 3261);
    const unsigned id = static_cast<unsigned>(m_pll->get_id());
    m_table.set_delay(id, reference, tis_test_port(2, 2), tis_test_delays({{TAPI_DELAY_MIN_RR, PLL_PS}}), 0);
    m_table.set_delay(id, reference, tis_test_port(2, 1), tis_test_delays({{TAPI_DELAY_MIN_RR, PLL_PS}}), 0);
    EXPECT_FATAL_INTERNAL_ERROR(annotator()->annotate_atom_delay_hacks(atoms(), m_table), "dtm_node != 0", "TIS");
    // A root without a node 291 below it is accepted: the annotation goes through and the atom
    // simply gets no node.
    dmgr_test_set_dtm_root_node(TIS_TEST_HARD_BLOCK::MODEL, new DTM_NODE(static_cast<DTM_NODE_ENUM>(1)));
    annotator()->annotate_atom_delay_hacks(atoms(), m_table);
    EXPECT_EQ(m_store.get_dtm_node(id), nullptr);
}
}  // namespace
