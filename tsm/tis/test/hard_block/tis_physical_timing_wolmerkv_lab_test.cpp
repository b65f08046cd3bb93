/*
 * Tests how logic block timing arcs are annotated, adjusted and checked, using tiny hand-built
 * netlists instead of a real device. The first fixtures record physical arcs and a physical-to-DB
 * port map, run the whole annotation once, then read the resulting delays from a cell arc table.
 * The hold adder tests extend that path with a placed fan-out, while the jitter and validation
 * tests write the table themselves and call a single annotator step. Arcs, port map and placement
 * must be in place before annotation, because the netlist is generated from them on each run.
 * Expected failures are matched by the text of the internal error.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "bcm_timing_test.h"
#include "cfg.h"
#include "dev_operating_conditions.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dygr_test.h"
#include "msg_test.h"
#include "test_folder.h"
#include "tis_manager_impl.h"
#include "tis_physical_timing_api.h"
#include "tis_physical_timing_block_annotators.h"
#include "tis_test_hard_block.h"

namespace
{
using B = CDB_TEST_NETLIST_BUILDER;

// One picosecond in seconds. Delays are floats in seconds, so expected values are written as a
// count times this constant, such as 30 * LAB_PS.
constexpr float LAB_PS = 1e-12f;

// Physical ports of the register's block.
constexpr std::uint64_t P_CE = 0x31;
constexpr std::uint64_t P_CLK = 0x32;
constexpr std::uint64_t P_FF = 0x33;
constexpr std::uint64_t P_CLR = 0x34;
constexpr std::uint64_t P_SLOAD = 0x35;
constexpr std::uint64_t P_DATA = 0x36;
constexpr std::uint64_t LAB_P_Q = 0x37;
constexpr std::uint64_t P_LUT = 0x38;

// The first argument separates block inputs (0), combinational outputs (1) and the register (2).
// The second is the port type, the same number the tests cast to DB_INPUT_PORT_TYPE when they add
// a terminal, as with 7 for the clock.
const DB_PORT_ID CE = tis_test_port(0, 8);
const DB_PORT_ID CLK = tis_test_port(0, 7);
const DB_PORT_ID CLR = tis_test_port(0, 6);
const DB_PORT_ID SLOAD = tis_test_port(0, 33);
const DB_PORT_ID DATA = tis_test_port(0, 20);
const DB_PORT_ID PHYSICAL_TIMING_WOLMERKV_LAB_FF = tis_test_port(2, 28);
const DB_PORT_ID PHYSICAL_TIMING_WOLMERKV_LAB_COMBOUT = tis_test_port(1, 9);

// Keeps the debug messages in the order they were issued, so callers can index them or look for a
// consecutive run. Lines starting with "Physical port " are dropped because they would shift those
// positions.
std::vector<std::string> lab_debug_traces(const MSG_TEST_CAPTURE& capture)
{
    std::vector<std::string> traces;
    for (const MSG_TEST_RECORD& r : capture.messages())
        if (r.kind == MSG_TEST_DEBUG && r.text.rfind("Physical port ", 0) != 0)
            traces.push_back(r.text);
    return traces;
}

// A logic block of one register, annotated through the annotator of netlist type 69.
class TisLabAnnotatorTest : public ::testing::Test
{
protected:
    // Leaves exactly six entries in port_map, a count the hold adder test relies on when it cuts
    // the map back. LAB_P_Q and P_LUT get names here but no mapping; place() adds theirs when a
    // test needs the feedback arc.
    void SetUp() override
    {
        m_ff = m_world.add_atom(188, "top|lab|ff", {});
        B::add_kind(m_ff, CDB_ATOM_KIND_FF);
        m_atoms.push_back(m_ff);
        m_api.initialize_transient_info(m_world.chip(), {});
        map(P_CE, CE);
        map(P_CLK, CLK);
        // The register is entered by raw port type 28 and index 0. Index 1 of the same type is
        // used later as the start of the feedback arc, so the two must stay distinct.
        m_translator.port_map.push_back({P_FF, U2B_PORT(id(), 28, 0), 0});
        map(P_CLR, CLR);
        map(P_SLOAD, SLOAD);
        map(P_DATA, DATA);
        m_translator.port_names = {{P_CE, "lab|ena"},   {P_CLK, "lab|clk"},     {P_FF, "lab|ff"},
                                   {P_CLR, "lab|clr"},  {P_SLOAD, "lab|sload"}, {P_DATA, "lab|d"},
                                   {LAB_P_Q, "lab|xjl_xpas0__regout"}, {P_LUT, "lab/xlut/nlutout"}};
    }

    unsigned id() const { return static_cast<unsigned>(m_ff->get_id()); }
    // Appends without looking for an earlier entry, so mapping a physical port twice gives it two
    // DB ports. One test uses this on purpose to make the clock pin ambiguous.
    void map(std::uint64_t physical, const DB_PORT_ID& port) { m_translator.port_map.push_back({physical, U2B_PORT(id(), port), 0}); }

    // Runs the full path: translator, annotator, timing netlist, then the arc table that stored()
    // reads. Everything is rebuilt on each call, so a test can change arcs or mappings and call it
    // again in the same body.
    bool annotate(bool debug = false)
    {
        // Must be the same number the tests pass to add_arc, since the netlist is generated for
        // this type alone.
        const TINFO_NETLIST_ENUM type = static_cast<TINFO_NETLIST_ENUM>(69);
        b2t_test_set_atom_types(m_ff, {type});
        // The translator has to be registered before load_atom_translator, because the annotator
        // below is created with whatever the manager then returns for this type.
        b2t_test_set_translator(type, m_translator);
        B2T_GENERIC_TRANSLATOR_MANAGER* translators = B2T_GENERIC_TRANSLATOR_MANAGER::get_translator_manager();
        translators->load_atom_translator(type);
        m_annotator.reset(
            tis_create_block_annotator(69, translators->get_atom_translator(type), &m_api, debug, false, true, nullptr));
        m_netlists = std::make_unique<BCM_TIMING_NETLIST_MANAGER>(static_cast<DEV_FAMILY_ENUM>(51));
        m_netlists->load_timing_db(static_cast<DEV_FAMILY_ENUM>(51));
        DEV_VOLTAGE_ENUM voltage = DEV_VOLTAGE_INVALID;
        int temperature = 0;
        // Voltage and temperature are derived from the same corner that m_api was built with, so
        // the loaded delays and the API describe one corner.
        DEV_OPERATING_CONDITIONS::get_vt_from_timing_model_enum(TIS_TEST_HARD_BLOCK::CORNER, &voltage, &temperature);
        m_netlists->load_timing_corner(static_cast<DEV_DEVICE_ENUM>(1), DEV_SPEED_6, voltage, temperature,
                                       DEV_GRADE_REVISION_REVB, {type});
        m_netlist = m_netlists->generate_netlist(type, debug);
        // A new table per run keeps arcs of an earlier annotate() from satisfying a later stored()
        // check.
        m_table = std::make_unique<TIS_CELL_ARC_TABLE>();
        return m_annotator->annotate_block_netlist(m_atoms, nullptr, m_netlist, true, *m_table, false);
    }

    // Forgets the arcs recorded so far. The family has to be registered again straight away,
    // because annotate() loads the timing database of family 51.
    void reset_arcs()
    {
        bcm_test_reset();
        bcm_test_add_family(static_cast<DEV_FAMILY_ENUM>(51));
    }

    // Returns false when the table holds no such arc, which is how tests check that none was made.
    // annotate() must have run first, as m_table is null until then. The unateness is read only
    // because the call needs somewhere to put it.
    bool stored(const DB_PORT_ID& from, const DB_PORT_ID& to, TAPI_TIMING_EDGE_DELAYS* d) const
    {
        int unateness = 0;
        return m_table->get_delay(id(), from, to, d, &unateness);
    }

    TIS_TEST_HARD_BLOCK m_world;
    TIS_MANAGER_IMPL m_store;
    // Holds the address of m_store, so m_store must stay declared above it: members are
    // constructed in declaration order and destroyed in reverse.
    TIS_PHYSICAL_TIMING_API m_api{&m_store, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER};
    CDB_ATOM_NODE* m_ff = nullptr;
    U2B_ATOM_CONTENT m_atoms;
    B2T_TEST_TRANSLATOR m_translator;
    std::unique_ptr<BCM_TIMING_NETLIST_MANAGER> m_netlists;
    BCM_TIMING_NETLIST* m_netlist = nullptr;
    std::unique_ptr<TIS_PHYSICAL_TIMING_ANNOTATOR> m_annotator;
    std::unique_ptr<TIS_CELL_ARC_TABLE> m_table;
};

// Compares every edge and min/max entry, not just one, so an arc with a single wrong transition is
// noticed. The float comparison allows for rounding in summed delays.
void expect_lab_delays(const TAPI_TIMING_EDGE_DELAYS& got, const TAPI_TIMING_EDGE_DELAYS& want)
{
    for (int k = 0; k < TAPI_DELAY_ENUM_MAX; ++k)
        EXPECT_FLOAT_EQ(got.m_delays[k], want.m_delays[k]) << "delay " << k;
}

// The two physical arcs CE to clock and clock to register are expected to come out as one CE to
// register arc whose delays are added entry by entry: 30 ps + 100 ps gives 130 ps for the minimum
// rise-rise delay.
TEST_F(TisLabAnnotatorTest, ClockEnableIntoTheClockBecomesAnEnableToRegisterArc)
{
    const BCM_TIMING_ARC enable = tis_test_arc(P_CE, P_CLK, 30 * LAB_PS);
    const BCM_TIMING_ARC clock = tis_test_arc(P_CLK, P_FF, 100 * LAB_PS);
    m_world.add_arc(69, enable);
    m_world.add_arc(69, clock);
    ASSERT_TRUE(annotate());
    TAPI_TIMING_EDGE_DELAYS got;
    ASSERT_TRUE(stored(CE, PHYSICAL_TIMING_WOLMERKV_LAB_FF, &got));
    expect_lab_delays(got, tis_add_edge_delays_in_series(enable.m_delays, clock.m_delays));
    EXPECT_EQ(got.m_delays[TAPI_DELAY_MIN_RR], 130 * LAB_PS);

    // Without a clock path in the block the arc is left out, and traced in debug mode.
    reset_arcs();
    // Only the enable arc is put back, so there is no clock to register delay to add to it.
    // Annotation still succeeds; it just stores no arc.
    m_world.add_arc(69, enable);
    MSG_TEST_CAPTURE capture;
    msg_test_set_debug_level(2);
    ASSERT_TRUE(annotate(true));
    EXPECT_FALSE(stored(CE, PHYSICAL_TIMING_WOLMERKV_LAB_FF, &got));
    const std::vector<std::string> traces = lab_debug_traces(capture);
    // The message is spread over four consecutive traces, with the DB ports of each physical port
    // on their own indented line. std::search therefore asks for the whole run in order, wherever
    // it starts.
    const std::vector<std::string> want = {
        "Could not create cell arcs between: lab|ena {", "\t" + std::to_string(id()) + "-" + tis_get_port_type_name(CE),
        "} and lab|clk {", "\t" + std::to_string(id()) + "-" + tis_get_port_type_name(CLK)};
    EXPECT_NE(std::search(traces.begin(), traces.end(), want.begin(), want.end()), traces.end())
        << ::testing::PrintToString(traces);
}

// Unlike the clock case, no arc starting at CE is made here. The enable delay is added to the arc
// of the input it gates, so clear to register becomes 30 ps + 100 ps = 130 ps, and the same holds
// for the synchronous load.
TEST_F(TisLabAnnotatorTest, ClockEnableIntoClearOrLoadGoesInFrontOfTheirRegisterArcs)
{
    const struct
    {
        std::uint64_t pin;
        DB_PORT_ID port;
        // The input that the enable does not reach in this row. Its own 70 ps arc shows whether
        // the enable delay leaked into the wrong arc.
        DB_PORT_ID other;
    } rows[] = {{P_CLR, CLR, SLOAD}, {P_SLOAD, SLOAD, CLR}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.port.m_port_enum);
        // Both rows share one fixture, so the arcs of the clear row must go before the load row
        // records its own.
        reset_arcs();
        const BCM_TIMING_ARC enable = tis_test_arc(P_CE, row.pin, 30 * LAB_PS);
        const BCM_TIMING_ARC gated = tis_test_arc(row.pin, P_FF, 100 * LAB_PS);
        m_world.add_arc(69, enable);
        m_world.add_arc(69, gated);
        m_world.add_arc(69, tis_test_arc(row.pin == P_CLR ? P_SLOAD : P_CLR, P_FF, 70 * LAB_PS));
        ASSERT_TRUE(annotate());
        TAPI_TIMING_EDGE_DELAYS got;
        EXPECT_FALSE(stored(CE, PHYSICAL_TIMING_WOLMERKV_LAB_FF, &got));
        ASSERT_TRUE(stored(row.port, PHYSICAL_TIMING_WOLMERKV_LAB_FF, &got));
        expect_lab_delays(got, tis_add_edge_delays_in_series(enable.m_delays, gated.m_delays));
        ASSERT_TRUE(stored(row.other, PHYSICAL_TIMING_WOLMERKV_LAB_FF, &got));
        EXPECT_FLOAT_EQ(got.m_delays[TAPI_DELAY_MIN_RR], 70 * LAB_PS);  // the other input keeps its arc
    }

    // The gated input without register arc: nothing to fold into, nothing made.
    reset_arcs();
    // The clear is gated but has no arc to the register, so the 30 ps has nowhere to go.
    // Annotation must succeed without inventing a clear to register arc.
    m_world.add_arc(69, tis_test_arc(P_CE, P_CLR, 30 * LAB_PS));
    ASSERT_TRUE(annotate());
    TAPI_TIMING_EDGE_DELAYS got;
    EXPECT_FALSE(stored(CLR, PHYSICAL_TIMING_WOLMERKV_LAB_FF, &got));
}

TEST_F(TisLabAnnotatorTest, ClockEnableIntoAnotherInputOrTwoPortsStops)
{
    // Clock, clear and synchronous load are the only accepted destinations of a clock enable. Data
    // is a mapped port of the same atom and is still refused.
    m_world.add_arc(69, tis_test_arc(P_CE, P_DATA, 30 * LAB_PS));
    EXPECT_FATAL_INTERNAL_ERROR(annotate(), "output == DB_CLOCK || output == DB_CLEAR || output == DB_SYNCH_LOAD",
                                "TIS");

    // The clock pin also stands for the clear of the same atom.
    reset_arcs();
    map(P_CLK, CLR);
    m_world.add_arc(69, tis_test_arc(P_CE, P_CLK, 30 * LAB_PS));
    MSG_TEST_CAPTURE capture;
    msg_test_set_debug_level(2);
    EXPECT_FATAL_INTERNAL_ERROR(annotate(), "Multiple ENABLE DB destinations", "TIS");
    const std::vector<std::string> traces = lab_debug_traces(capture);
    // Stops the test before the indexed reads below if too few traces came out. The destination is
    // checked by its prefix only, so the test does not depend on whether clock or clear is listed
    // first.
    ASSERT_GE(traces.size(), 4u);
    EXPECT_EQ(traces[0], "Invalid clock enable arc: lab|ena to lab|clk, for atom GID=" + std::to_string(id()));
    EXPECT_EQ(traces[1], "DB Source: GID=" + std::to_string(id()) + ", " + tis_get_port_type_name(CE) + "[0]");
    EXPECT_EQ(traces[2].rfind("DB Destination: GID=", 0), 0u);
}

// --- Hold adder --------------------------------------------------------------------------------

// The register at sub-location 0 of (1, 1) feeds an atom at `fanout_sub` of (1, `fanout_y`).
class TisLabHoldAdderTest : public TisLabAnnotatorTest
{
protected:
    // Builds and installs a 4 by 4 die with two locations, puts the register on the first and a
    // new LUT fan-out on the second, then records a 10 ps feedback arc. It must run before
    // feedback(), and a repeated call needs the port map cut back and the arcs reset first.
    void place(int fanout_y, int fanout_sub)
    {
        DYGR_TEST_DIE_BUILDER die;
        die.set_grid(4, 4);
        const int here = die.add_location(1, 1, 0);
        const int there = die.add_location(1, fanout_y, fanout_sub);
        std::string error;
        auto description = die.build(&error);
        ASSERT_TRUE(description) << error;
        DEV_TEST_DEVICE_BUILDER device;
        device.create_basic_info(static_cast<DEV_FAMILY_ENUM>(51), static_cast<DEV_DEVICE_ENUM>(1), 1);
        device.set_basic_int(static_cast<DEV_BASIC_INFO_INT_DATA_ENUM>(52), 1);
        device.create_die_info();
        // The current device is set before the die is installed, and both come before the atoms
        // are given locations on that die.
        dmgr_test_set_current_device(device.build());
        dygr_test_install_die(description);
        B::set_location(m_ff, here, static_cast<DEV_ELEMENT_ENUM>(0));
        CDB_ATOM_NODE* fanout = m_world.add_atom(189, "top|lab|lut", {});
        B::set_location(fanout, there, static_cast<DEV_ELEMENT_ENUM>(0));
        // On a repeated call the register already has this output, so it is reused and the new LUT
        // joins the fan-outs of earlier calls.
        CDB_ATOM_OTERM* q = m_ff->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(10));
        if (q == nullptr)
            q = B::add_oterm(m_ff, static_cast<DB_OUTPUT_PORT_TYPE>(10));
        // Every fan-out sits at the second location of the newest die.
        B::connect(q, B::add_iterm(fanout, static_cast<DB_INPUT_PORT_TYPE>(21)));
        // The feedback arc: the register to the LUT output of the same atom.
        m_translator.port_map.push_back({LAB_P_Q, U2B_PORT(id(), 28, 1), 0});
        map(P_LUT, PHYSICAL_TIMING_WOLMERKV_LAB_COMBOUT);
        m_world.add_arc(69, tis_test_arc(LAB_P_Q, P_LUT, 10 * LAB_PS));
    }
    // The die is installed globally rather than owned by the fixture, so it is removed here to
    // keep it out of the next test.
    void TearDown() override { dygr_test_reset(); }

    // The feedback arc's delays after annotation.
    TAPI_TIMING_EDGE_DELAYS feedback()
    {
        EXPECT_TRUE(annotate());
        TAPI_TIMING_EDGE_DELAYS got;
        EXPECT_TRUE(stored(tis_test_port(2, 28, 1), PHYSICAL_TIMING_WOLMERKV_LAB_COMBOUT, &got));
        return got;
    }
};

// The register is at sub-location 0 of (1, 1). Fan-outs at sub-locations 1 and 2 of the same
// position count as adjacent; sub-location 3, another row, and the register's own sub-location do
// not.
TEST_F(TisLabHoldAdderTest, AdderSlowsOnlyTheMinimumDelaysOfAdjacentFeedback)
{
    cfg_set_value("tis_wolmerkv_qfbk_min_delay_adder", "30");
    const struct
    {
        int y;
        int sub;
        bool slowed;
    } rows[] = {{1, 1, true}, {1, 2, true}, {1, 3, false}, {2, 1, false}, {1, 0, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.y) + "/" + std::to_string(row.sub));
        reset_arcs();
        // Removes the two entries place() appended in the previous row and keeps the six from
        // SetUp. Otherwise the feedback ports would be mapped again with each row.
        m_translator.port_map.resize(6);
        place(row.y, row.sub);
        MSG_TEST_CAPTURE capture;
        msg_test_set_debug_level(2);
        const TAPI_TIMING_EDGE_DELAYS got = feedback();
        // With the 30 ps adder, the minimum rise-rise delay goes from 10 to 40 ps and fall-fall
        // from 13 to 43 ps. The maximum stays at 14 ps in every row, as the adder is meant for
        // minimum delays alone.
        EXPECT_FLOAT_EQ(got.m_delays[TAPI_DELAY_MIN_RR], (row.slowed ? 40 : 10) * LAB_PS);
        EXPECT_FLOAT_EQ(got.m_delays[TAPI_DELAY_MIN_FF], (row.slowed ? 43 : 13) * LAB_PS);
        EXPECT_FLOAT_EQ(got.m_delays[TAPI_DELAY_MAX_RR], 14 * LAB_PS);
        // The banner comes once per process, with the first block.
        const std::vector<std::string> traces = lab_debug_traces(capture);
        const bool banner = std::find(traces.begin(), traces.end(), "****** HACK WARNING ******") != traces.end();
        // True for the first row only. The comparison works because row is a reference into the
        // array; a copy would have a different address.
        EXPECT_EQ(banner, &row == rows);
        if (banner)
        {
            EXPECT_NE(std::find(traces.begin(), traces.end(),
                                "\ttsm/tis/tis_physical_timing_wolmerkv_lab(680) contains a hack by TIS and is "
                                "tracked by case 30325"),
                      traces.end());
        }
    }
}

// The fan-out at row 3 would normally get no adder; the second setting applies it regardless of
// placement. The adder is the lowest 32-bit integer, so negative values and the far end of the
// range are covered as well.
TEST_F(TisLabHoldAdderTest, AlwaysSwitchSlowsFeedbackWithoutAdjacentFanout)
{
    cfg_set_value("tis_wolmerkv_qfbk_min_delay_adder", "-2147483648");
    cfg_set_value("tis_wolmerkv_qfbk_use_delay_adder_always", "on");
    place(3, 0);
    // Any 32-bit adder is applied in float.
    EXPECT_FLOAT_EQ(feedback().m_delays[TAPI_DELAY_MIN_RR], 10 * LAB_PS - 2147483648.0f * LAB_PS);
}

// Same adjacent placement that is raised to 40 ps when the adder is 30. With no adder set, the 10
// ps must come through unchanged.
TEST_F(TisLabHoldAdderTest, WithoutAdderFeedbackStaysAsItIs)
{
    place(1, 1);
    EXPECT_FLOAT_EQ(feedback().m_delays[TAPI_DELAY_MIN_RR], 10 * LAB_PS);
}

// --- Local routed clock jitter -----------------------------------------------------------------

// A register at a logic-element register location, clocked by `driver_type`, with a clock arc
// of 30 ps minimum and 100 ps maximum.
struct TisLabJitterBlock
{
    // Sets up everything the jitter needs: a register at element 392, and a used clock input (flag
    // 0x40) with a driver that is not a clock buffer by default. Tests then alter one condition at
    // a time.
    explicit TisLabJitterBlock(int family, int driver_type = 189) : world(family)
    {
        ff = world.add_atom(188, "top|ff", {});
        B::add_kind(ff, CDB_ATOM_KIND_FF);
        B::set_location(ff, 0, static_cast<DEV_ELEMENT_ENUM>(392));
        CDB_ATOM_NODE* driver = world.add_atom(driver_type, "top|clk", {});
        CDB_ATOM_ITERM* clock = B::add_iterm(ff, static_cast<DB_INPUT_PORT_TYPE>(7));
        B::set_flags(clock, 0x40u);
        B::connect(B::add_oterm(driver, static_cast<DB_OUTPUT_PORT_TYPE>(1)), clock);
        // The arc is written straight into the table because annotate() below runs only the delay
        // adjustment, without a translator or netlist. Entries not listed here keep
        // DTM_ILLEGAL_FLOAT_DELAY, which the first jitter test checks.
        table.set_delay(static_cast<unsigned>(ff->get_id()), CLK, PHYSICAL_TIMING_WOLMERKV_LAB_FF,
                        tis_test_delays({{TAPI_DELAY_MIN_RR, 30 * LAB_PS},
                                         {TAPI_DELAY_MIN_FR, -5 * LAB_PS},
                                         {TAPI_DELAY_MAX_RR, 100 * LAB_PS}}),
                        1);
        atoms.push_back(ff);
    }
    // Adjusts the table in place and returns the clock arc. Each test block is annotated once, so
    // the expected values contain the jitter a single time. The annotator is declared after the
    // store and API it uses and so is destroyed before them.
    TAPI_TIMING_EDGE_DELAYS annotate()
    {
        TIS_MANAGER_IMPL store;
        TIS_PHYSICAL_TIMING_API api(&store, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER);
        std::unique_ptr<TIS_PHYSICAL_TIMING_ANNOTATOR> lab(
            tis_create_block_annotator(155, nullptr, &api, false, false, false, nullptr));
        lab->annotate_atom_delay_hacks(atoms, table);
        TAPI_TIMING_EDGE_DELAYS got;
        int unateness = -1;
        EXPECT_TRUE(table.get_delay(static_cast<unsigned>(ff->get_id()), CLK, PHYSICAL_TIMING_WOLMERKV_LAB_FF, &got, &unateness));
        return got;
    }

    TIS_TEST_HARD_BLOCK world;
    CDB_ATOM_NODE* ff;
    U2B_ATOM_CONTENT atoms;
    TIS_CELL_ARC_TABLE table;
};

// Jitter is taken off minimum delays and added to maximum ones. For family 51 with 40 ps, the
// maximum goes from 100 to 140 ps, while the minimum of 30 ps would become -10 ps and is held at
// 0.
TEST(TisLabJitter, LocallyRoutedClockWidensByFamilyAndClampsAtZero)
{
    const struct
    {
        int family;
        float jitter_ps;
    } rows[] = {{51, 40}, {9, 40}, {8, 50}, {18, 60}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.family);
        TisLabJitterBlock block(row.family);
        const TAPI_TIMING_EDGE_DELAYS got = block.annotate();
        EXPECT_EQ(got.m_delays[TAPI_DELAY_MIN_RR], 0.0f);                           // would be negative
        // The clamp applies only to a delay that was not negative beforehand: -5 ps less 40 ps is
        // kept as -45 ps.
        EXPECT_FLOAT_EQ(got.m_delays[TAPI_DELAY_MIN_FR], (-5 - row.jitter_ps) * LAB_PS);  // was negative already
        // An entry with no valid delay keeps its marker; subtracting jitter would turn it into a
        // number that looks like a real delay.
        EXPECT_EQ(got.m_delays[TAPI_DELAY_MIN_FF], DTM_ILLEGAL_FLOAT_DELAY);
        EXPECT_FLOAT_EQ(got.m_delays[TAPI_DELAY_MAX_RR], (100 + row.jitter_ps) * LAB_PS);
    }
    // Family 12 has no jitter value, and annotation stops instead of assuming zero.
    TisLabJitterBlock other(12);
    EXPECT_FATAL_INTERNAL_ERROR(other.annotate(), "Unsupported family", "TIS");
}

// Family 8 would add 50 ps, so a maximum still at 100 ps rather than 150 ps proves the jitter was
// skipped, either for the driver type or for the location.
TEST(TisLabJitter, ClockBuffersAndOtherLocationsGetNoJitter)
{
    for (int buffer : {192, 377})
    {
        TisLabJitterBlock block(8, buffer);
        EXPECT_FLOAT_EQ(block.annotate().m_delays[TAPI_DELAY_MAX_RR], 100 * LAB_PS);
    }
    TisLabJitterBlock elsewhere(8);
    // Overrides element 392 from the constructor. The rest of the block still qualifies, so the
    // location alone decides the result.
    B::set_location(elsewhere.ff, 0, static_cast<DEV_ELEMENT_ENUM>(391));
    EXPECT_FLOAT_EQ(elsewhere.annotate().m_delays[TAPI_DELAY_MAX_RR], 100 * LAB_PS);

}

// The block is the default one for family 8, which would reach 150 ps. Only the setting keeps it
// at 100 ps.
TEST(TisLabJitter, SkipSwitchLeavesTheClockArc)
{
    cfg_set_value("TIS_SKIP_LOCAL_ROUTED_CLOCK_JITTER", "on");
    TisLabJitterBlock block(8);
    EXPECT_FLOAT_EQ(block.annotate().m_delays[TAPI_DELAY_MAX_RR], 100 * LAB_PS);
}

// Adds one condition at a time to a bare atom. Null and non-register atoms are errors, whereas a
// register whose clock is absent, unused or undriven simply gives false. The complete block at the
// end gives true.
TEST(TisLabJitter, LocalRoutedClockNeedsAUsedDrivenClock)
{
    TisLabJitterBlock block(8);
    CDB_ATOM_NODE* unclocked = block.world.add_atom(188, "top|unclocked", {});
    EXPECT_FATAL_INTERNAL_ERROR(LAB_TIMING_ANNOTATOR::tis_lab_ff_has_local_routed_clock(unclocked), "node->is_ff()",
                                "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(LAB_TIMING_ANNOTATOR::tis_lab_ff_has_local_routed_clock(nullptr), "node != NULL", "TIS");
    B::add_kind(unclocked, CDB_ATOM_KIND_FF);
    EXPECT_FALSE(LAB_TIMING_ANNOTATOR::tis_lab_ff_has_local_routed_clock(unclocked));
    CDB_ATOM_ITERM* clock = B::add_iterm(unclocked, static_cast<DB_INPUT_PORT_TYPE>(7));
    EXPECT_FALSE(LAB_TIMING_ANNOTATOR::tis_lab_ff_has_local_routed_clock(unclocked));  // not used
    B::set_flags(clock, 0x40u);
    EXPECT_FALSE(LAB_TIMING_ANNOTATOR::tis_lab_ff_has_local_routed_clock(unclocked));  // no driver
    EXPECT_TRUE(LAB_TIMING_ANNOTATOR::tis_lab_ff_has_local_routed_clock(block.ff));
}

// --- Validation --------------------------------------------------------------------------------

// Runs `statement` in a fresh folder; true when it wrote the netlist dump there.
template <class F>
bool lab_writes_dump(F statement)
{
    // Lives until the function returns, so the working directory must be moved back out before
    // then.
    TEST_FOLDER folder;
    char here[4096];
    // The dump is looked for in the current directory, so the whole process is moved into the
    // empty folder. The old path is saved first, and if either step fails the statement is never
    // run.
    if (getcwd(here, sizeof here) == nullptr || chdir(folder.path().c_str()) != 0)
        return false;
    statement();
    // Compares the complete folder listing, so an additional file fails the check just as a
    // missing dump does.
    const bool written = folder.names() == std::vector<std::string>{"tis_physical_timing6_slow_1100mv_85c.info"};
    // The change back comes first in the condition on purpose. With the operands swapped, a
    // missing dump would skip it and leave the process in the temporary folder.
    return chdir(here) == 0 && written;
}

// A LUT (inputs 21 and 273 and the carry in, driving COMBOUT and COUT) and a register (clock,
// data and synchronous load, driving REG_OUT); every input but the load is used and driven.
class TisLabValidationTest : public ::testing::Test
{
protected:
    struct ARC
    {
        const CDB_ATOM_NODE* atom;
        DB_PORT_ID from;
        DB_PORT_ID to;
    };

    void SetUp() override
    {
        m_api.initialize_transient_info(m_world.chip(), {});
        m_lut = m_world.add_atom(188, "top|lut", {});
        m_ff = m_world.add_atom(188, "top|ff", {});
        m_source = m_world.add_atom(189, "top|src", {});
        CDB_ATOM_NODE* sink = m_world.add_atom(189, "top|sink", {});
        // Each output goes to the sink input numbered one higher, which gives the three outputs
        // separate inputs 10, 1 and 11.
        for (const auto& [atom, port] : {std::pair{m_lut, 9}, std::pair{m_lut, 0}, std::pair{m_ff, 10}})
            B::connect(B::add_oterm(atom, static_cast<DB_OUTPUT_PORT_TYPE>(port)),
                       B::add_iterm(sink, static_cast<DB_INPUT_PORT_TYPE>(port + 1)));
        for (const auto& [atom, port] : {std::pair{m_lut, 21}, std::pair{m_lut, 273}, std::pair{m_lut, 2},
                                         std::pair{m_ff, 7}, std::pair{m_ff, 20}})
            drive(B::add_iterm(atom, static_cast<DB_INPUT_PORT_TYPE>(port)));
        // Used but left undriven. Tests either drive it, making it an ordinary input, or tie it to
        // a constant.
        m_load = B::add_iterm(m_ff, static_cast<DB_INPUT_PORT_TYPE>(33));
        B::set_flags(m_load, 0x40u);
        m_atoms.push_back(m_lut);
        m_atoms.push_back(m_ff);
    }

    // Takes the source's current output count as the next port number, so each call gets its own
    // output: 0 to 4 in SetUp, then 5 for the load. m_source must exist before the first call.
    void drive(CDB_ATOM_ITERM* iterm)
    {
        B::set_flags(iterm, 0x40u);
        B::connect(B::add_oterm(m_source, static_cast<DB_OUTPUT_PORT_TYPE>(m_source->get_oterms().size())), iterm);
    }

    // Every arc the block needs (none from input 273), but `skip`, with a 50 ps maximum.
    std::vector<ARC> arcs() const
    {
        // The positions matter: fill() and the test rows pick the arc to leave out by index, for
        // example 2 for data and 4 for the carry. A new arc belongs at the end.
        return {{m_lut, tis_test_port(0, 21), PHYSICAL_TIMING_WOLMERKV_LAB_COMBOUT}, {m_ff, CLK, PHYSICAL_TIMING_WOLMERKV_LAB_FF}, {m_ff, DATA, PHYSICAL_TIMING_WOLMERKV_LAB_FF}, {m_ff, SLOAD, PHYSICAL_TIMING_WOLMERKV_LAB_FF},
                {m_lut, tis_test_port(0, 2), tis_test_port(1, 0)}};
    }
    // Starts from an empty table, so neither a skipped arc nor an overwritten delay carries over.
    // The default of -1 matches no index and therefore fills in every arc.
    void fill(int skip = -1)
    {
        m_table = std::make_unique<TIS_CELL_ARC_TABLE>();
        const std::vector<ARC> all = arcs();
        for (int k = 0; k < static_cast<int>(all.size()); ++k)
            if (k != skip)
                m_table->set_delay(static_cast<unsigned>(all[k].atom->get_id()), all[k].from, all[k].to,
                                   tis_test_delays({{TAPI_DELAY_MAX_RR, 50 * LAB_PS}}), 0);
    }

    // Works only on the atoms and the prepared table, which is why the translator may be null. A
    // complete block simply returns; a bad one raises an internal error.
    void validate()
    {
        std::unique_ptr<TIS_PHYSICAL_TIMING_ANNOTATOR> lab(
            tis_create_block_annotator(68, nullptr, &m_api, false, false, false, nullptr));
        lab->validate_block_delays(m_atoms, *m_table);
    }

    TIS_TEST_HARD_BLOCK m_world;
    TIS_MANAGER_IMPL m_store;
    TIS_PHYSICAL_TIMING_API m_api{&m_store, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER};
    CDB_ATOM_NODE* m_lut = nullptr;
    CDB_ATOM_NODE* m_ff = nullptr;
    CDB_ATOM_NODE* m_source = nullptr;
    CDB_ATOM_ITERM* m_load = nullptr;
    U2B_ATOM_CONTENT m_atoms;
    std::unique_ptr<TIS_CELL_ARC_TABLE> m_table;
};

TEST_F(TisLabValidationTest, CompleteBlockPassesAndEachMissingArcStopsWithDump)
{
    // Without a driver the load would not count as an ordinary input, and the row that removes its
    // arc relies on that arc being required.
    drive(m_load);
    fill();
    validate();
    const auto at = [](const CDB_ATOM_NODE* atom) {
        // No atom in this fixture is given a location, so the trace reports -1 for all three
        // coordinates.
        return " for atom GID=" + std::to_string(atom->get_id()) + " at location X=-1, Y=-1, SUB=-1";
    };
    const std::string lut = tis_get_port_type_name(tis_test_port(0, 21));
    const std::string load = tis_get_port_type_name(SLOAD);
    const struct
    {
        int arc;
        std::string message;
        std::string trace;
    } rows[] = {
        {0, "Missing timing arc between " + lut + "->COMBOUT", "Missing timing arc between " + lut + "->COMBOUT" + at(m_lut)},
        {3, "Missing timing arc between " + load + "->FF", "Missing timing arc between " + load + "->FF" + at(m_ff)},
        {4, "Missing timing arc between CIN->COUT", "Missing timing arc between CIN->COUT" + at(m_lut)},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.message);
        fill(row.arc);
        MSG_TEST_CAPTURE capture;
        msg_test_set_debug_level(2);
        // The expected error is caught inside the lambda, so control returns to lab_writes_dump,
        // which can then check for the file and restore the directory.
        EXPECT_TRUE(lab_writes_dump([&] { EXPECT_FATAL_INTERNAL_ERROR(validate(), row.message.c_str(), "TIS"); }));
        const std::vector<std::string> traces = lab_debug_traces(capture);
        EXPECT_NE(std::find(traces.begin(), traces.end(), row.trace), traces.end()) << ::testing::PrintToString(traces);
    }

    // A maximum of exactly 1 ps, or none at all, is too small.
    fill();
    // The comparison is strict, so 1 ps fails where the usual 50 ps passes. The arc itself exists,
    // and the error is therefore about its delay and not about a missing arc.
    m_table->set_delay(static_cast<unsigned>(m_ff->get_id()), DATA, PHYSICAL_TIMING_WOLMERKV_LAB_FF, tis_test_delays({{TAPI_DELAY_MAX_RR, 1e-12f}}), 0);
    EXPECT_FATAL_INTERNAL_ERROR(validate(), "delays.get_max_delay() > 1e-12", "TIS");
    fill();
    // Default-constructed delays hold no valid value. The entry is present in the table, yet it
    // fails the same check as a delay that is too small.
    m_table->set_delay(static_cast<unsigned>(m_lut->get_id()), tis_test_port(0, 21), PHYSICAL_TIMING_WOLMERKV_LAB_COMBOUT, TAPI_TIMING_EDGE_DELAYS{}, 0);
    EXPECT_FATAL_INTERNAL_ERROR(validate(), "delays.get_max_delay() > 1e-12", "TIS");
}

// A load that is permanently active means the data input is never taken, so its arc is not
// required. Whether it is active depends on both the tied value and the polarity: high with active
// high, or low with active low.
TEST_F(TisLabValidationTest, SynchronousLoadTiedActiveNeedsNoDataArc)
{
    fill(2);  // no data-to-register arc
    B::tie(m_load, true);  // active high by default: loads on every clock
    validate();

    // The tie stays high and only the polarity changes. The load is now permanently off, the
    // register takes its data input again, and the arc left out by fill(2) is missed.
    B::set_active_high(m_ff, static_cast<DB_INPUT_PORT_TYPE>(33), false);  // tied inactive
    EXPECT_FATAL_INTERNAL_ERROR(validate(), ("Missing timing arc between " + tis_get_port_type_name(DATA) + "->FF").c_str(),
                                "TIS");
    B::tie(m_load, false);  // active low, tied low: active again
    validate();
}

TEST(TisLabValidation, SwitchTurnsTheChecksOff)
{
    // With this setting on, validation accepts the empty table below; with it off, the same call
    // stops on the carry arc.
    cfg_set_value("vpr_validate_delays_cells", "on");
    TIS_TEST_HARD_BLOCK world;
    CDB_ATOM_NODE* cell = world.add_atom(188, "top|cell", {});
    CDB_ATOM_NODE* sink = world.add_atom(189, "top|sink", {});
    B::connect(B::add_oterm(cell, static_cast<DB_OUTPUT_PORT_TYPE>(0)), B::add_iterm(sink, static_cast<DB_INPUT_PORT_TYPE>(1)));
    CDB_ATOM_ITERM* cin = B::add_iterm(cell, static_cast<DB_INPUT_PORT_TYPE>(2));
    B::set_flags(cin, 0x40u);
    // The carry input is both used and driven, and the carry output has a fan-out, so the pair
    // needs an arc that the table does not have.
    B::connect(B::add_oterm(sink, static_cast<DB_OUTPUT_PORT_TYPE>(5)), cin);
    U2B_ATOM_CONTENT atoms;
    atoms.push_back(cell);
    TIS_MANAGER_IMPL store;
    TIS_PHYSICAL_TIMING_API api(&store, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER);
    std::unique_ptr<TIS_PHYSICAL_TIMING_ANNOTATOR> lab(
        tis_create_block_annotator(131, nullptr, &api, false, false, false, nullptr));
    TIS_CELL_ARC_TABLE table;
    // Passes by returning without an internal error, even though the table is empty.
    lab->validate_block_delays(atoms, table);
    cfg_set_value("vpr_validate_delays_cells", "off");  // read on every call
    EXPECT_FATAL_INTERNAL_ERROR(lab->validate_block_delays(atoms, table), "Missing timing arc between CIN->COUT", "TIS");
}
}  // namespace
