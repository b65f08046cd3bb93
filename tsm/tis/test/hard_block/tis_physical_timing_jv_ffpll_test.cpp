/*
 * Checks the timing annotator for fractional PLLs and the LVDS, clock and counter atoms around
 * them. A test builds a small synthetic device, seeds cell arcs into an arc table, runs the
 * annotator on the atoms, then reads the same arcs back and compares the minimum and maximum
 * delays. The annotator also reads a model tree of delays and scale factors and writes to a timing
 * store, so the device, the tree and the seeded arcs have to be in place before it runs. Expected
 * numbers are worked out by hand from the seeds, and broken input is expected to stop with a given
 * message.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "astr_names.h"
#include "big_time.h"
#include "cfg.h"
#include "cga_interface.h"
#include "cut_attributes.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dmgr_utility.h"
#include "dtm.h"
#include "dygr_test.h"
#include "msg_test.h"
#include "tis_manager_impl.h"
#include "tis_physical_timing_api.h"
#include "tis_physical_timing_block_annotators.h"
#include "tis_test_hard_block.h"

namespace
{
using B = CDB_TEST_NETLIST_BUILDER;
using FFPLL = JV_FFPLL_TIMING_ANNOTATOR;

// Arc delays in the table are in seconds while the tests are written in picoseconds; this factor
// converts between the two.
constexpr float PS = 1e-12f;

// In tis_test_port the first argument gives the kind of port: 0 goes with the input types used
// here and 1 with the output types. The tests also use kind 2 for the endpoints 45, 2 and 3 of the
// PLL's inner arcs.
const DB_PORT_ID REFERENCE = tis_test_port(0, 3261);
const DB_PORT_ID OUT_4350 = tis_test_port(1, 4350);
const DB_PORT_ID OUT_4516 = tis_test_port(1, 4516);

// Fills all eight edge slots: 0 to 3 hold the minimum delays and 4 to 7 the maximum ones, so every
// edge combination gets the same value. min_max(30, 40) stores 30e-12 four times, then 40e-12 four
// times.
TAPI_TIMING_EDGE_DELAYS min_max(float min_ps, float max_ps)
{
    TAPI_TIMING_EDGE_DELAYS d;
    for (int k = 0; k < 4; ++k)
    {
        d.m_delays[k] = min_ps * PS;
        d.m_delays[4 + k] = max_ps * PS;
    }
    return d;
}

// Counterpart of min_max that checks each of the eight slots by itself, so a change that touches
// one edge only is noticed. The tolerance of 1e-15 is a thousandth of a picosecond, enough for
// float rounding on the delays used here.
void expect_min_max(const TAPI_TIMING_EDGE_DELAYS& d, float min_ps, float max_ps)
{
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_NEAR(d.m_delays[k], min_ps * PS, 1e-15) << "min " << k;
        EXPECT_NEAR(d.m_delays[4 + k], max_ps * PS, 1e-15) << "max " << k;
    }
}

// The result is cut to an integer, not rounded: 15.875 gives 15. A value above 250 becomes 250,
// but a negative one becomes 20 and not 0, and 20 is no lower limit, since 10 and 15 pass through.
// When the quotient q is 0, the sign of the numerator alone selects 250, 20 or 15.
TEST(TisJvFfpllJitter, ReferenceJitterByFamilyWithBothClampsAndAZeroQuotient)
{
    const struct
    {
        int family;
        int m;
        int fvco;
        int jitter;
    } rows[] = {
        {18, 10, 1000, 15},      // g = 15.875
        {8, 10, 1000, 10},       // g = 10.4625
        {51, 10, 1000, 16},      // g = 16.185
        {18, 100, 1000, 71},     // exactly 71.0
        {51, 1000, 1000, 250},   // above 250
        {8, 10, 1000000, 20},    // below 0
        {51, 10, 0, 20},         // no period
        {51, 10, 2000000, 250},  // q = 0, positive numerator
        {8, 10, 2000000, 20},    // q = 0, negative numerator
        {8, 20, 2000000, 15},    // q = 0, zero numerator: 30 / 2
    };
    for (const auto& row : rows)
        EXPECT_EQ(FFPLL::reference_jitter(row.family, row.m, row.fvco), row.jitter)
            << row.family << "/" << row.m << "/" << row.fvco;
}

// A fractional PLL block: a current device with a 5 x 4 die (places at the bottom, in the core,
// on the left side and in the bottom-left corner), a PLL atom and its neighbours.
class TisJvFfpllTest : public ::testing::Test
{
protected:
    void SetUp() override { make_world(51, 1); }
    void TearDown() override { dygr_test_reset(); }

    // Replaces the whole environment, so a test can change family and device between rows. Atoms,
    // arcs and stored results of the previous world must not be used afterwards. SetUp runs it
    // with family 51, which is what a test gets if it doesn't call it again.
    void make_world(int family, int device)
    {
        // The API object was built on a raw pointer to the store, so it is released before the
        // store, and the world goes last.
        m_table.reset();
        m_api.reset();
        m_store.reset();
        m_world.reset();
        m_world = std::make_unique<TIS_TEST_HARD_BLOCK>(family);
        DYGR_TEST_DIE_BUILDER die;
        die.set_grid(5, 4);
        m_bottom = die.add_location(2, 0, 0);
        m_core = die.add_location(2, 2, 0);
        m_left = die.add_location(0, 2, 0);
        m_corner = die.add_location(0, 0, 0);
        std::string error;
        auto description = die.build(&error);
        // ASSERT_TRUE needs a function returning void, so a die that can't be built is reported as
        // a test failure carrying the builder's text, not through a return value.
        ASSERT_TRUE(description) << error;
        DEV_TEST_DEVICE_BUILDER builder;
        builder.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), static_cast<DEV_DEVICE_ENUM>(device), 1);
        builder.create_die_info();
        dmgr_test_set_current_device(builder.build());
        dygr_test_install_die(description);
        // One shared atom receives the connections of all outputs. Its input counter restarts with
        // it, because the indices belong to this new atom.
        m_sink = m_world->add_atom(411, "top|sink", {});
        m_sink_inputs = 0;
        m_store = std::make_unique<TIS_MANAGER_IMPL>();
        m_api = std::make_unique<TIS_PHYSICAL_TIMING_API>(m_store.get(), TIS_TEST_HARD_BLOCK::MODEL,
                                                          TIS_TEST_HARD_BLOCK::CORNER);
        m_table = std::make_unique<TIS_CELL_ARC_TABLE>();
    }

    // Takes ownership of what the factory returns for block type 105. Each call makes a new
    // annotator, so anything that lasts from one call to the next lives in the store, the arc
    // table or the model tree. Calls that belong together in a test share those through the
    // fixture.
    std::unique_ptr<FFPLL> annotator()
    {
        return std::unique_ptr<FFPLL>(
            dynamic_cast<FFPLL*>(tis_create_block_annotator(105, nullptr, m_api.get(), false, false, false, nullptr)));
    }

    // A PLL atom of `type` in direct-feedback mode with all its time data legal and zero, placed
    // at `location`, with connected outputs 4350 and 4516.
    CDB_ATOM_NODE* make_pll(int type, int location)
    {
        // The name depends on the type only, so two PLLs of one type share it; the tests tell
        // atoms apart by id.
        CDB_ATOM_NODE* pll = m_world->add_atom(type, "top|fpll" + std::to_string(type), {});
        B::add_kind(pll, CDB_ATOM_KIND_FRACTIONAL_PLL);
        B::set_location(pll, location, static_cast<DEV_ELEMENT_ENUM>(1));
        // These data are read as delays and must be in picoseconds, while 8 and 5 below must be
        // frequencies in MHz units and not zero. The test of broken data violates these rules one
        // at a time for 14, 8 and 5.
        for (int datum : {12, 15, 10, 11, 20, 14})
            B::set_time_setting(pll, datum, BIG_TIME(0, BIG_TIME::TU_PS));
        for (int datum : {8, 5})
            B::set_time_setting(pll, datum, BIG_TIME(1000000000, BIG_TIME::TU_MHZ));
        B::set_bool_setting(pll, 514, true);  // no falling-edge correction unless a test asks
        B::set_bool_setting(pll, 519, true);
        B::set_enum_setting(pll, 192, 0);  // M_CNT
        // The outputs get a connection because the annotator's results are checked on the arcs
        // from the reference to each of them.
        for (int port : {4350, 4516})
            B::connect(B::add_oterm(pll, static_cast<DB_OUTPUT_PORT_TYPE>(port)), sink_input());
        return pll;
    }

    // Hands out a fresh input index on each call, so two outputs never end up on the same sink
    // pin.
    CDB_ATOM_ITERM* sink_input() { return B::add_iterm(m_sink, static_cast<DB_INPUT_PORT_TYPE>(1), m_sink_inputs++); }

    unsigned id(const CDB_ATOM_NODE* atom) const { return static_cast<unsigned>(atom->get_id()); }
    void seed(const CDB_ATOM_NODE* atom, const DB_PORT_ID& from, const DB_PORT_ID& to, const TAPI_TIMING_EDGE_DELAYS& d)
    {
        m_table->set_delay(id(atom), from, to, d, 1);
    }
    // A missing arc fails the test here through EXPECT_TRUE, so a later comparison doesn't have to
    // tell a lost arc from a wrong delay.
    TAPI_TIMING_EDGE_DELAYS stored(const CDB_ATOM_NODE* atom, const DB_PORT_ID& from, const DB_PORT_ID& to)
    {
        TAPI_TIMING_EDGE_DELAYS d;
        int unateness = 0;
        EXPECT_TRUE(m_table->get_delay(id(atom), from, to, &d, &unateness));
        return d;
    }

    // Runs the pass under test on the given atoms in the given order. The results replace the
    // seeded delays in m_table, so a second run on the same atom starts from the changed arcs
    // unless they are seeded again.
    void hacks(const std::vector<CDB_ATOM_NODE*>& atoms)
    {
        U2B_ATOM_CONTENT content;
        for (CDB_ATOM_NODE* atom : atoms)
            content.push_back(atom);
        annotator()->annotate_atom_delay_hacks(content, *m_table);
    }

    // A root with the PLL node 291 (adjustments at (1060, i) = 100 + i) and the LVDS node 301.
    static DTM_NODE* model_root()
    {
        DTM_NODE* root = new DTM_NODE(static_cast<DTM_NODE_ENUM>(1));
        DTM_NODE* pll = new DTM_NODE(static_cast<DTM_NODE_ENUM>(291));
        DTM_NODE* lvds = new DTM_NODE(static_cast<DTM_NODE_ENUM>(301));
        root->add_node(pll);
        root->add_node(lvds);
        for (int i = 0; i < 20; ++i)
            pll->add_node_delay(100 + i, static_cast<DTM_ENUM>(1060), static_cast<DTM_NODE_ENUM>(i));
        // Two delays for the same pin pair: the plain entry serves as the maximum of 500 and the
        // one marked 170 as the minimum of 400.
        lvds->add_p2p_node_delay(500, static_cast<DB_INPUT_PORT_TYPE>(3311), static_cast<DB_OUTPUT_PORT_TYPE>(4359));
        lvds->add_p2p_node_delay(400, static_cast<DB_INPUT_PORT_TYPE>(3311), static_cast<DB_OUTPUT_PORT_TYPE>(4359),
                                 static_cast<DTM_ENUM>(170));
        return root;
    }

    std::unique_ptr<TIS_TEST_HARD_BLOCK> m_world;
    CDB_ATOM_NODE* m_sink = nullptr;
    int m_sink_inputs = 0;
    int m_bottom = -1;
    int m_core = -1;
    int m_left = -1;
    int m_corner = -1;
    std::unique_ptr<TIS_MANAGER_IMPL> m_store;
    std::unique_ptr<TIS_PHYSICAL_TIMING_API> m_api;
    std::unique_ptr<TIS_CELL_ARC_TABLE> m_table;
};

// The mode comes from the texts of settings 192 and 199, not from their numbers. Value 7 of each
// and value 8 of 199 are given near misses to show that the match is exact: "fb_1" fails on case,
// "ZDB" is not an accepted text, and "LVDS " fails because the trailing blank is not trimmed.
TEST_F(TisJvFfpllTest, FeedbackModeFromTheTwoSettingsTexts)
{
    astr_test_set_enum_data_debug_string(static_cast<CGA_ENUM_DATA_ENUM>(192), 7, "fb_1");
    astr_test_set_enum_data_debug_string(static_cast<CGA_ENUM_DATA_ENUM>(199), 7, "ZDB");
    astr_test_set_enum_data_debug_string(static_cast<CGA_ENUM_DATA_ENUM>(199), 8, "LVDS ");
    const struct
    {
        int counter;
        int port;
        int mode;  // -1: stops
        const char* message;
    } rows[] = {
        {0, 3, FFPLL::DIRECT_FEEDBACK, ""},  // the port is not read
        {1, 1, FFPLL::ZERO_DELAY_BUFFER, ""},
        {1, 0, FFPLL::NORMAL, ""},
        {1, 2, FFPLL::LVDS, ""},
        {1, 3, -1, "Unsupported feedback port:FBCLK_FPLL"},
        {1, 7, -1, "Unsupported mode"},
        {1, 8, -1, "Unsupported mode"},
        {1, 9, -1, "Unsupported mode"},  // no text
        {7, 0, -1, "value_string == \"FB_1\""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.counter) + "/" + std::to_string(row.port));
        CDB_ATOM_NODE* pll = make_pll(526, m_core);
        B::set_enum_setting(pll, 192, row.counter);
        B::set_enum_setting(pll, 199, row.port);
        // A mode of -1 marks the rows that must stop, so the expected message is compared only
        // there.
        if (row.mode >= 0)
            EXPECT_EQ(FFPLL::get_fractional_pll_mode(pll, cga_current_interface()), row.mode);
        else
            EXPECT_FATAL_INTERNAL_ERROR(FFPLL::get_fractional_pll_mode(pll, cga_current_interface()), row.message,
                                        "TIS");
    }
}

// The base is 20 in each row because the huge frequency leaves a period of 0. A PLL away from the
// bottom adds 5, 10 or 12 depending on family and device, and one not in integer mode adds 37 or
// 74. Row one gives 20 + 5 + 37 = 62; row five, at the bottom and in integer mode, adds nothing.
TEST_F(TisJvFfpllTest, ReferenceJitterTakesTheAddersOfBaseDeviceAndFamily)
{
    const struct
    {
        int family;
        int device;
        bool bottom;
        bool integer_mode;
        int jitter;
    } rows[] = {
        {8, 1, false, false, 62},   // 20 + 5 + 37
        {8, 77, false, false, 104}, // 20 + 10 + 74
        {18, 1, true, false, 57},   // 20 + 37
        {51, 1, false, true, 32},   // 20 + 12
        {9, 251, true, true, 20},
        {12, 271, false, false, 104},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.family) + "/" + std::to_string(row.device));
        make_world(row.family, row.device);
        CDB_ATOM_NODE* pll = make_pll(526, row.bottom ? m_bottom : m_core);
        B::set_attribute(pll, CUT_ATTR_FFPLL_OUTPUT_FREQUENCY_KHZ, 2147483647);  // a period of 0 ps
        B::set_attribute(pll, CUT_ATTR_FFPLL_INTEGER_MODE, row.integer_mode ? 1 : 0);
        CDB_ATOM_ITERM* reference = B::add_iterm(pll, static_cast<DB_INPUT_PORT_TYPE>(3261), 1);
        B::set_flags(reference, 0x40u);
        U2B_ATOM_CONTENT content;
        content.push_back(pll);
        annotator()->annotate_clock_uncertainty(content, *m_table);
        int v[4] = {};
        ASSERT_TRUE(m_store->get_uncertainty_by_gid(id(pll), static_cast<DB_INPUT_PORT_TYPE>(3261), 0, 1,
                                                    static_cast<tis_delay_adder_types>(6), &v[0], &v[1], &v[2], &v[3]));
        // The jitter is stored symmetrically: the first two values carry it as positive and the
        // last two as negative.
        EXPECT_EQ(std::vector<int>(v, v + 4), (std::vector<int>{row.jitter, row.jitter, -row.jitter, -row.jitter}));
    }
    // Family 12 is accepted with device 271 above but refused with device 1. The content is empty,
    // so the stop also shows that the family is checked even when there is no atom to annotate.
    make_world(12, 1);
    EXPECT_FATAL_INTERNAL_ERROR(annotator()->annotate_clock_uncertainty(U2B_ATOM_CONTENT(), *m_table),
                                "Unsupported family", "TIS");
}

// --- Compensation ------------------------------------------------------------------------------

TEST_F(TisJvFfpllTest, DirectFeedbackCompensationWithAndWithoutTheFallingEdgeCorrection)
{
    const struct
    {
        const char* name;
        int type;
        bool feedback_arc;
        bool switch_on;
        float shift_ps;
    } rows[] = {
        {"no feedback arc, switch off", 526, false, false, 0},
        {"feedback arc zeroed", 898, true, false, 0},
        {"switch on", 633, false, true, 1000},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        cfg_set_value("tis_pll_falling_edge_pfd_workaround", row.switch_on ? "on" : "off");
        CDB_ATOM_NODE* pll = make_pll(row.type, m_bottom);  // no correlation adjustment at the bottom
        // S = (2 - 0 - 0) x 1000 / 2 - (0 + 8 - 8) x P5 / 8 = 1000 ps
        B::set_bool_setting(pll, 514, false);
        B::set_int_setting(pll, 350, 2);
        B::set_time_setting(pll, 8, BIG_TIME(1000000000, BIG_TIME::TU_MHZ));
        seed(pll, tis_test_port(2, 45), tis_test_port(2, 2), min_max(100, 120));
        seed(pll, REFERENCE, tis_test_port(2, 3), min_max(30, 40));
        if (row.feedback_arc)
            seed(pll, REFERENCE, OUT_4350, min_max(5, 6));
        dmgr_test_set_dtm_root_node(TIS_TEST_HARD_BLOCK::MODEL, model_root());
        // A new capture for each row keeps a message printed by an earlier row from satisfying the
        // search below. The debug level is raised before the run so that the shift is reported.
        MSG_TEST_CAPTURE capture;
        msg_test_set_debug_level(2);
        hacks({pll});
        for (const DB_PORT_ID& out : {OUT_4350, OUT_4516})
            expect_min_max(stored(pll, REFERENCE, out), 70 + row.shift_ps, 90 + row.shift_ps);
        // The shift is printed whether applied or not.
        bool printed = false;
        for (const MSG_TEST_RECORD& r : capture.messages())
            printed |= r.text.find("pfd_workaround_phase_shift -> |1000.000000|") != std::string::npos;
        EXPECT_TRUE(printed);
    }
}

// Outside direct feedback the path runs through a real input, chosen by the port setting. R takes
// the reference delay to the starting output, less the delay to 4350, plus the delay from the
// feedback input: 25 - 5 + 10 = 30 for the minimum. Again only this minimum is subtracted, so 100
// and 120 become 70 and 90.
TEST_F(TisJvFfpllTest, FeedbackPathsOfTheOtherModes)
{
    const struct
    {
        int port;
        int start_output;
        int feedback_input;
        const char* missing;
    } rows[] = {
        {0, 4516, 3310, "DB_IPORT_CORECLKFB"},
        {1, 4516, 5936, "DB_IPORT_ZDB"},
        {2, 4405, 3283, "DB_IPORT_LVDSFBIN"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.missing);
        dmgr_test_set_dtm_root_node(TIS_TEST_HARD_BLOCK::MODEL, model_root());
        CDB_ATOM_NODE* pll = make_pll(526, m_bottom);
        B::set_enum_setting(pll, 192, 1);
        B::set_enum_setting(pll, 199, row.port);
        seed(pll, tis_test_port(2, 45), tis_test_port(2, 2), min_max(100, 120));
        seed(pll, REFERENCE, OUT_4350, min_max(5, 5));
        // For ports 0 and 1 the path starts at 4516, the very output checked below, so this seed
        // is an input to the calculation and is then overwritten by the result.
        seed(pll, REFERENCE, tis_test_port(1, row.start_output), min_max(25, 45));
        // R = (D - FB) then the feedback input: min 20 + 10 = 30.
        seed(pll, tis_test_port(0, row.feedback_input), tis_test_port(2, 3), min_max(10, 11));
        hacks({pll});
        expect_min_max(stored(pll, REFERENCE, OUT_4516), 70, 90);

        // The second PLL gets the intrinsic arc but none of the path arcs, so the run passes the
        // intrinsic check and must stop on the feedback path, naming the input port of the mode.
        CDB_ATOM_NODE* missing = make_pll(526, m_bottom);
        B::set_enum_setting(missing, 192, 1);
        B::set_enum_setting(missing, 199, row.port);
        seed(missing, tis_test_port(2, 45), tis_test_port(2, 2), min_max(100, 120));
        try
        {
            hacks({missing});
            ADD_FAILURE() << "no stop";
        }
        catch (const std::exception& e)
        {
            EXPECT_NE(std::string(e.what()).find(row.missing), std::string::npos) << e.what();
        }
    }
}

// Each step repairs the fault that caused the previous stop, so the order of the seeds matters:
// the intrinsic arc is looked up first, then the reference arc, and only with both present can the
// time data be shown to stop the run.
TEST_F(TisJvFfpllTest, CompensationStopsOnBrokenDataAndRegistersTheNode)
{
    dmgr_test_set_dtm_root_node(TIS_TEST_HARD_BLOCK::MODEL, model_root());
    CDB_ATOM_NODE* pll = make_pll(526, m_bottom);
    EXPECT_FATAL_INTERNAL_ERROR(hacks({pll}), "delay_status", "TIS");  // no intrinsic arc
    seed(pll, tis_test_port(2, 45), tis_test_port(2, 2), min_max(100, 120));
    EXPECT_FATAL_INTERNAL_ERROR(hacks({pll}), "dly_cell.get_max_delay() != DTM_ILLEGAL_FLOAT_DELAY", "TIS");  // no D
    seed(pll, REFERENCE, tis_test_port(2, 3), min_max(30, 40));

    const struct
    {
        int datum;
        BIG_TIME value;
        const char* message;
    } rows[] = {
        {14, BIG_TIME(1, BIG_TIME::TU_NS), "wrong delay unit"},
        {8, BIG_TIME(5, BIG_TIME::TU_PS), "wrong delay unit"},
        {5, BIG_TIME(0, BIG_TIME::TU_MHZ), "illegal time value"},
    };
    for (const auto& row : rows)
    {
        B::set_time_setting(pll, row.datum, row.value);
        EXPECT_FATAL_INTERNAL_ERROR(hacks({pll}), row.message, "TIS");
        // Puts the legal value back in the unit this datum needs, so that the next row stops for
        // its own reason and the successful run further down can go through.
        B::set_time_setting(pll, row.datum, row.datum == 14 ? BIG_TIME(0, BIG_TIME::TU_PS)
                                                             : BIG_TIME(1000000000, BIG_TIME::TU_MHZ));
    }
    B::remove_kind(pll, CDB_ATOM_KIND_FRACTIONAL_PLL);
    EXPECT_FATAL_INTERNAL_ERROR(hacks({pll}), "atom->is_fractional_pll()", "TIS");
    B::add_kind(pll, CDB_ATOM_KIND_FRACTIONAL_PLL);

    // Family 51 writes the scale at 916 into 912 and 913 of the model's node, and the atom gets a copy.
    DTM_NODE* root = model_root();
    // The 2.5 at 912 is there to be overwritten: after the run 912 and 913 both hold the 1.25 of
    // entry 916, and the absent 914 and 915 have been created as 1.0.
    root->add_node_float(1.25, static_cast<DTM_ENUM>(674), static_cast<DTM_NODE_ENUM>(916));
    root->add_node_float(2.5, static_cast<DTM_ENUM>(674), static_cast<DTM_NODE_ENUM>(912));
    dmgr_test_set_dtm_root_node(TIS_TEST_HARD_BLOCK::MODEL, root);
    hacks({pll});
    // Reading through the test's own root works because the annotator changes the installed tree
    // in place. The node in the store must be a different object with the same id.
    const DTM_NODE* shared = root->get_node(static_cast<DTM_NODE_ENUM>(291));
    for (int at : {912, 913})
        EXPECT_FLOAT_EQ(shared->get_node_float(static_cast<DTM_ENUM>(674), static_cast<DTM_NODE_ENUM>(at)), 1.25);
    for (int at : {914, 915})  // missing: 1.0
        EXPECT_FLOAT_EQ(shared->get_node_float(static_cast<DTM_ENUM>(674), static_cast<DTM_NODE_ENUM>(at)), 1.0);
    const DTM_NODE* node = m_store->get_dtm_node(id(pll));
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node, shared);
    EXPECT_EQ(static_cast<int>(node->get_id()), 291);
}

// --- Correlation, delay chains, external clock ---------------------------------------------------

TEST_F(TisJvFfpllTest, CorrelationAdjustmentByLocationAndMode)
{
    const struct
    {
        const char* name;
        int location;
        int counter;
        int port;
        int adjustment;  // 100 + index, or 0
    } rows[] = {
        {"core, zero-delay buffer", 1, 1, 1, 114},
        {"left side, normal", 2, 1, 0, 107},
        {"corner, LVDS", 3, 1, 2, 115},
        {"bottom: no place", 0, 0, 0, 0},
        {"core, direct", 1, 0, 0, 104},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        dmgr_test_set_dtm_root_node(TIS_TEST_HARD_BLOCK::MODEL, model_root());
        // The location column of the rows is an index into this array, because the real location
        // numbers exist only once SetUp has built the die.
        const int places[] = {m_bottom, m_core, m_left, m_corner};
        CDB_ATOM_NODE* pll = make_pll(526, places[row.location]);
        B::set_enum_setting(pll, 192, row.counter);
        B::set_enum_setting(pll, 199, row.port);
        m_table = std::make_unique<TIS_CELL_ARC_TABLE>();
        seed(pll, REFERENCE, OUT_4350, min_max(1000, 2000));
        annotator()->hack_correlation_fpll(pll, *m_table, cga_current_interface());
        expect_min_max(stored(pll, REFERENCE, OUT_4350), 1000.0f - row.adjustment, 2000.0f - row.adjustment);
    }
    // Without the die's graph the place is unknown: the jitter rule's stop.
    CDB_ATOM_NODE* pll = make_pll(526, m_core);
    dygr_test_reset();
    EXPECT_FATAL_INTERNAL_ERROR(annotator()->hack_correlation_fpll(pll, *m_table, cga_current_interface()),
                                "dygr_die_info != 0", "TIS");
    // The die is still absent at this point, yet the expected stop names the model node, so the
    // lookup of the node comes before the lookup of the place.
    dmgr_test_set_dtm_root_node(TIS_TEST_HARD_BLOCK::MODEL, new DTM_NODE(static_cast<DTM_NODE_ENUM>(1)));
    EXPECT_FATAL_INTERNAL_ERROR(annotator()->hack_correlation_fpll(pll, *m_table, cga_current_interface()),
                                "dtm_node_fpll", "TIS");
}

// The two chain settings give 10 + 20 = 30 ps. The chain step alone multiplies this by the scale
// of 2 and adds it to the seeded 20 and 40, giving 80 and 100. For types 579 and 638 the full pass
// drops that result and uses the model's 400 and 500 plus the plain 30. Type 936 keeps the scaled
// sum.
TEST_F(TisJvFfpllTest, LvdsChainsAndTheModelReplacementOfTwoSets)
{
    const struct
    {
        int type;
        bool through_hacks;  // else the chains alone
        float min_ps;
        float max_ps;
    } rows[] = {
        {579, true, 400 + 30, 500 + 30},  // the model's delay plus the unscaled chain
        {638, true, 400 + 30, 500 + 30},
        {638, false, 20 + 60, 40 + 60},   // the chains: scaled by 2, in front
        {936, true, 20 + 60, 40 + 60},    // the third set keeps the scaled chains
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.type) + (row.through_hacks ? " hacks" : " chains"));
        DTM_NODE* root = model_root();
        root->add_node_float(2.0, static_cast<DTM_ENUM>(674), static_cast<DTM_NODE_ENUM>(916));
        dmgr_test_set_dtm_root_node(TIS_TEST_HARD_BLOCK::MODEL, root);
        // Here the sink counter serves only to make the atom's name unique for each row; no sink
        // input is created.
        CDB_ATOM_NODE* lvds = m_world->add_atom(row.type, "top|lvds" + std::to_string(id(m_sink) + m_sink_inputs++), {});
        B::set_time_setting(lvds, 9, BIG_TIME(10, BIG_TIME::TU_PS));
        B::set_time_setting(lvds, 16, BIG_TIME(20, BIG_TIME::TU_PS));
        seed(lvds, tis_test_port(0, 3311), tis_test_port(1, 4359), min_max(20, 40));
        if (row.through_hacks)
            hacks({lvds});
        else
            annotator()->annotate_lvds_output_atom_delay_hacks(lvds, *m_table, cga_current_interface());
        expect_min_max(stored(lvds, tis_test_port(0, 3311), tis_test_port(1, 4359)), row.min_ps, row.max_ps);
        TAPI_TIMING_EDGE_DELAYS d;
        int unateness = 0;
        // Only the seeded arc may be present: the pass must not add one for the other pin pair,
        // which was never seeded.
        EXPECT_FALSE(m_table->get_delay(id(lvds), tis_test_port(0, 3311, 1), tis_test_port(1, 4379), &d, &unateness));
    }
    // The replacement needs the model's LVDS node.
    dmgr_test_set_dtm_root_node(TIS_TEST_HARD_BLOCK::MODEL, new DTM_NODE(static_cast<DTM_NODE_ENUM>(1)));
    CDB_ATOM_NODE* lvds = m_world->add_atom(579, "top|lvds", {});
    EXPECT_FATAL_INTERNAL_ERROR(annotator()->hack_jv_zv_lvds_output(lvds, *m_table, cga_current_interface()),
                                "dtm_node_fpll", "TIS");
}

// Counter chains of 7 + 8 = 15 ps are added to both ends of the arc, so 100 and 200 become 115 and
// 215. External clock arcs are widened instead: the jitter is taken from the minimum and added to
// the maximum. With 50 ps, 20 and 200 become -30 and 250, so the minimum isn't held at zero.
TEST_F(TisJvFfpllTest, OutputCounterChainsAndExternalClockWidening)
{
    DTM_NODE* root = model_root();
    root->add_node_float(-2147483647.0, static_cast<DTM_ENUM>(674), static_cast<DTM_NODE_ENUM>(916));  // missing: 1
    dmgr_test_set_dtm_root_node(TIS_TEST_HARD_BLOCK::MODEL, root);
    std::vector<CDB_ATOM_NODE*> counters;
    for (int type : {580, 937})
    {
        CDB_ATOM_NODE* counter = m_world->add_atom(type, "top|ccnt" + std::to_string(type), {});
        B::set_time_setting(counter, 22, BIG_TIME(7, BIG_TIME::TU_PS));
        B::set_time_setting(counter, 23, BIG_TIME(8, BIG_TIME::TU_PS));
        CDB_ATOM_ITERM* in = B::add_iterm(counter, static_cast<DB_INPUT_PORT_TYPE>(10), 1);
        B::set_flags(in, 0x40u);
        // Input index 1 and output index 2 differ on purpose from 0 and from each other, and the
        // seeded arc uses the same indices, so a result written to the wrong pin would leave this
        // arc at 100 and 200.
        B::connect(B::add_oterm(counter, static_cast<DB_OUTPUT_PORT_TYPE>(4427), 2), sink_input());
        seed(counter, tis_test_port(0, 10, 1), tis_test_port(1, 4427, 2), min_max(100, 200));
        counters.push_back(counter);
    }
    CDB_ATOM_NODE* counter = counters[0];

    const struct
    {
        int type;
        float jitter_ps;
    } extclk_rows[] = {{578, 50}, {637, 50}, {935, 0}};  // the third set: rewritten unchanged
    // Counters come first and the external clocks are appended in row order; the index arithmetic
    // after the run relies on this.
    std::vector<CDB_ATOM_NODE*> atoms = counters;
    for (const auto& row : extclk_rows)
    {
        CDB_ATOM_NODE* extclk = m_world->add_atom(row.type, "top|extclk" + std::to_string(row.type), {});
        CDB_ATOM_ITERM* clock = B::add_iterm(extclk, static_cast<DB_INPUT_PORT_TYPE>(30));
        B::set_flags(clock, 0x40u);
        B::connect(B::add_oterm(extclk, static_cast<DB_OUTPUT_PORT_TYPE>(4439)), sink_input());
        seed(extclk, tis_test_port(0, 30), tis_test_port(1, 4439), min_max(20, 200));
        atoms.push_back(extclk);
    }
    hacks(atoms);
    for (CDB_ATOM_NODE* c : counters)
        expect_min_max(stored(c, tis_test_port(0, 10, 1), tis_test_port(1, 4427, 2)), 115, 215);
    const std::size_t first_extclk = counters.size();
    for (std::size_t k = 0; k < std::size(extclk_rows); ++k)
    {
        SCOPED_TRACE(extclk_rows[k].type);
        expect_min_max(stored(atoms[first_extclk + k], tis_test_port(0, 30), tis_test_port(1, 4439)),
                       20 - extclk_rows[k].jitter_ps, 200 + extclk_rows[k].jitter_ps);
    }

    // Without legal maxima the widening stops, with a jitter of 0 too; a counter chain in
    // another unit stops.
    for (std::size_t k : {std::size_t{1}, std::size_t{2}})
    {
        CDB_ATOM_NODE* extclk = atoms[first_extclk + k];
        // Replaces the good arc with one that has a single legal minimum and no maximum. Index 1
        // is type 637 with 50 ps of jitter and index 2 is type 935 with none, so both cases are
        // covered.
        seed(extclk, tis_test_port(0, 30), tis_test_port(1, 4439), tis_test_delays({{TAPI_DELAY_MIN_RR, 1 * PS}}));
        EXPECT_FATAL_INTERNAL_ERROR(hacks({extclk}), "cell_dly.get_max_delay() != DTM_ILLEGAL_FLOAT_DELAY", "TIS");
    }
    B::set_time_setting(counter, 23, BIG_TIME(8, BIG_TIME::TU_NS));
    EXPECT_FATAL_INTERNAL_ERROR(hacks({counter}), "wrong delay unit", "TIS");
}

// Types 576, 641, 933 and 939 pass through the run without any settings or arcs, so nothing is
// demanded of them. Type 581 is not recognised and stops the run even though the two atoms before
// it were accepted.
TEST_F(TisJvFfpllTest, UnknownAtomStopsAfterHandledOnesAndUnmappedArcsAreDropped)
{
    dmgr_test_set_dtm_root_node(TIS_TEST_HARD_BLOCK::MODEL, model_root());
    CDB_ATOM_NODE* dll = m_world->add_atom(576, "top|dll", {});
    CDB_ATOM_NODE* select = m_world->add_atom(641, "top|refclk", {});
    CDB_ATOM_NODE* other = m_world->add_atom(581, "top|other", {});
    hacks({dll, select, m_world->add_atom(933, "top|dll3", {}), m_world->add_atom(939, "top|refclk3", {})});
    EXPECT_FATAL_INTERNAL_ERROR(hacks({dll, select, other}), "Unknown atom type", "TIS");
    // The call must report success with no atom and with empty lookup and port maps, so an arc
    // that can't be mapped doesn't count as an error.
    EXPECT_TRUE(annotator()->process_unknown_arcs(nullptr, TIS_ATOM_LOOKUP(), B2T_PORT_MAP_DATA(),
                                                  {tis_test_arc(1, 2, 10 * PS)}, *m_table));
}
}  // namespace
