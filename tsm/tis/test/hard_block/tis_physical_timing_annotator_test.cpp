/*
 * Runs the physical timing annotator on small blocks of atoms and checks what it leaves behind. A
 * test adds physical arcs to the test world, shapes the fake translator that maps physical ports
 * to logical ones, and calls the fixture's annotate(), which builds the annotator and generates
 * the netlist. Results are then read from three places: the cell arc table for port pairs, the
 * API's delay cache for routing elements, and the netlist's debug records. The loaded netlists and
 * the arc table outlive a call, so a test that annotates repeatedly must reset whichever of them
 * would carry old arcs over. The last test uses an annotator subclass to look at the atom lookup
 * and port map from inside the arc hook.
 */
#include "tis_physical_timing_annotator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include <unistd.h>

#include "bcm_timing_test.h"
#include "cfg.h"
#include "cfg_test.h"
#include "dev_operating_conditions.h"
#include "dtm.h"
#include "msg_test.h"
#include "test_folder.h"
#include "tis_manager_impl.h"
#include "tis_physical_timing_api.h"
#include "tis_test_hard_block.h"

namespace
{
constexpr int TYPE = 50;  // a netlist type of the base annotator
// Key under which the delay cache is asked for the routing element's delay; two physical ports
// mapped to this id compete for one entry.
constexpr unsigned RE_GID = 500;

// Physical ports of the block.
constexpr std::uint64_t P_IN = 0x10;     // block input, no atom port
constexpr std::uint64_t P_IN2 = 0x15;    // another block input
constexpr std::uint64_t P_D = 0x11;      // atom input D (port 7)
constexpr std::uint64_t P_Q = 0x12;      // atom output Q (port 3)
constexpr std::uint64_t P_RE = 0x13;     // a routing element
constexpr std::uint64_t P_LOOSE = 0x14;  // mapped to nothing

// The port numbers 7 and 3 come back as the input and output port types of the timing model nodes,
// which is how a model delay is matched to the D to Q arc.
const DB_PORT_ID D = tis_test_port(0, 7);
const DB_PORT_ID Q = tis_test_port(1, 3);

// One block of one atom, annotated by a base annotator of TYPE.
class TisAnnotatorTest : public ::testing::Test
{
protected:
    // A switch a test sets holds for the process: the next test starts without it.
    void TearDown() override { cfg_test_clear_overrides(); }
    void SetUp() override
    {
        m_atom = m_world.add_atom(187, "top|reg", {TYPE});
        m_atoms.push_back(m_atom);
        m_api.initialize_transient_info(m_world.chip(), {});
        m_translator.port_names = {{P_IN, "IN"}, {P_IN2, "IN2"}, {P_D, "D"}, {P_Q, "Q"}, {P_RE, "RE"}, {P_LOOSE, "LOOSE"}};
        // P_IN, P_IN2 and P_LOOSE have names but no entry here. That absence makes an arc from
        // P_IN to D an input arc, and makes an arc between P_LOOSE and P_IN one the annotator
        // refuses.
        m_translator.port_map = {
            {P_D, U2B_PORT(static_cast<unsigned>(m_atom->get_id()), D), 0},
            {P_Q, U2B_PORT(static_cast<unsigned>(m_atom->get_id()), Q), 0},
            {P_RE, U2B_PORT::make_re_port(RE_GID, static_cast<DEV_ELEMENT_ENUM>(3), 0), 1},
        };
    }

    unsigned atom_id() const { return static_cast<unsigned>(m_atom->get_id()); }

    // Annotates the block whose arcs were added; true when the annotator did.
    bool annotate(bool debug = false, bool use_dmfs = false, bool incremental = false)
    {
        // The translator is registered and loaded again on every call, and a new annotator is
        // built on it, so changes a test makes to m_translator between two calls take effect.
        b2t_test_set_translator(static_cast<TINFO_NETLIST_ENUM>(TYPE), m_translator);
        B2T_GENERIC_TRANSLATOR_MANAGER* translators = B2T_GENERIC_TRANSLATOR_MANAGER::get_translator_manager();
        translators->load_atom_translator(static_cast<TINFO_NETLIST_ENUM>(TYPE));
        m_annotator = std::make_unique<TIS_PHYSICAL_TIMING_ANNOTATOR>(
            translators->get_atom_translator(static_cast<TINFO_NETLIST_ENUM>(TYPE)), &m_api, debug, use_dmfs, true);
        // The timing data is loaded once and then reused. A test that changes the world's arcs
        // after a first call has to reset m_netlists, or the netlist would still come from the old
        // data.
        if (m_netlists == nullptr)
        {
            m_netlists = std::make_unique<BCM_TIMING_NETLIST_MANAGER>(static_cast<DEV_FAMILY_ENUM>(51));
            m_netlists->load_timing_db(static_cast<DEV_FAMILY_ENUM>(51));
            DEV_VOLTAGE_ENUM voltage = DEV_VOLTAGE_INVALID;
            int temperature = 0;
            // Voltage and temperature are derived from the same corner constant that m_api is
            // built with, so the library delays and the API describe one corner.
            DEV_OPERATING_CONDITIONS::get_vt_from_timing_model_enum(TIS_TEST_HARD_BLOCK::CORNER, &voltage,
                                                                    &temperature);
            m_netlists->load_timing_corner(static_cast<DEV_DEVICE_ENUM>(1), DEV_SPEED_6, voltage, temperature,
                                           DEV_GRADE_REVISION_REVB, {static_cast<TINFO_NETLIST_ENUM>(TYPE)});
        }
        // The same debug flag goes to the netlist and to the annotator. The pointer is kept in the
        // fixture because records() reads this netlist after the call has returned.
        m_netlist = m_netlists->generate_netlist(static_cast<TINFO_NETLIST_ENUM>(TYPE), debug);
        // Arcs go into the fixture's current table, which still holds the arcs of earlier calls
        // unless the test has replaced it.
        return m_annotator->annotate_block_netlist(m_atoms, nullptr, m_netlist, true, *m_table, incremental);
    }

    // Returns false when the table has no arc for this ordered pair of ports; the outputs carry
    // meaning only after a true result.
    bool stored(const DB_PORT_ID& from, const DB_PORT_ID& to, TAPI_TIMING_EDGE_DELAYS* d, int* unateness) const
    {
        return m_table->get_delay(atom_id(), from, to, d, unateness);
    }

    // The debug records of the last netlist in a category.
    std::vector<std::vector<std::string>> records(const std::string& category) const
    {
        // Needs a preceding annotate(), since m_netlist is null until then. The first field of a
        // record is its category, so the payload starts at index 1, and the order of the records
        // is kept.
        std::vector<std::vector<std::string>> out;
        for (const auto& record : bcm_test_get_debug_records(*m_netlist))
            if (record[0] == category)
                out.push_back(record);
        return out;
    }

    TIS_TEST_HARD_BLOCK m_world;
    // Declared before m_api, which holds its address: members are destroyed in reverse order, so
    // the store outlives the API.
    TIS_MANAGER_IMPL m_store;
    TIS_PHYSICAL_TIMING_API m_api{&m_store, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER};
    CDB_ATOM_NODE* m_atom = nullptr;
    U2B_ATOM_CONTENT m_atoms;
    B2T_TEST_TRANSLATOR m_translator;
    // Null means that the next annotate() loads the timing data afresh.
    std::unique_ptr<BCM_TIMING_NETLIST_MANAGER> m_netlists;
    BCM_TIMING_NETLIST* m_netlist = nullptr;
    std::unique_ptr<TIS_PHYSICAL_TIMING_ANNOTATOR> m_annotator;
    // Held by pointer so that a test can swap in an empty table between two runs.
    std::unique_ptr<TIS_CELL_ARC_TABLE> m_table = std::make_unique<TIS_CELL_ARC_TABLE>();
};

// The port map fails in both rounds, once with failing and once with working settings. Neither may
// store the arc or mark its port, yet the atom record has to be there, with -1 for the coordinates
// of the unplaced atom.
TEST_F(TisAnnotatorTest, FailedTranslatorStoresNothingAndStillWritesAtomRecords)
{
    m_world.add_arc(TYPE, tis_test_arc(P_D, P_Q, 1e-10f));
    for (const bool settings_ok : {false, true})
    {
        SCOPED_TRACE(settings_ok);
        m_translator.settings_ok = settings_ok;
        m_translator.port_map_ok = false;
        EXPECT_FALSE(annotate(true));
        TAPI_TIMING_EDGE_DELAYS d;
        int unateness = 0;
        EXPECT_FALSE(stored(D, Q, &d, &unateness));
        EXPECT_FALSE(m_netlist->is_physical_port_marked(P_D));
        const auto atoms = records("ATOMS");
        ASSERT_EQ(atoms.size(), 1u);
        EXPECT_EQ(atoms[0], (std::vector<std::string>{"ATOMS", "top|reg", "LOCATION", "GID=0 X=-1 Y=-1 SUB=-1"}));
    }
}

TEST_F(TisAnnotatorTest, ArcsSortIntoInputPortToPortAndRoutingElementArcs)
{
    // Setting 0 is named and switched on, so the D to Q arc added under setting 0 below becomes
    // part of the netlist along with the unconditional ones.
    m_translator.setting_ids = {0};
    m_translator.setting_names = {"block/mode/fast"};
    bcm_test_set_settings(static_cast<DEV_FAMILY_ENUM>(51), static_cast<TINFO_NETLIST_ENUM>(TYPE), {"fast"});
    m_world.add_arc(TYPE, tis_test_arc(P_IN, P_D, 1e-11f));
    m_world.add_arc(TYPE, tis_test_arc(P_D, P_Q, 1e-10f), 0);  // only under the setting
    m_world.add_arc(TYPE, tis_test_arc(P_Q, P_RE, 3e-10f));
    ASSERT_TRUE(annotate(true));

    TAPI_TIMING_EDGE_DELAYS d;
    int unateness = -1;
    ASSERT_TRUE(stored(D, Q, &d, &unateness));
    EXPECT_EQ(unateness, 0);
    EXPECT_FALSE(stored(tis_test_port(3, -1, -1), D, &d, &unateness));
    TAPI_TIMING_EDGE_DELAYS re;
    // The arc ending at the routing element is not looked up by port pair: its delay is stored
    // under the element's id alone.
    ASSERT_TRUE(m_api.get_delay_cache()->get_re_delay(RE_GID, &re));
    EXPECT_FLOAT_EQ(re.m_delays[0], 3e-10f);
    for (std::uint64_t port : {P_D, P_Q, P_RE})
        EXPECT_TRUE(m_netlist->is_physical_port_marked(port));

    const auto physical = records("{ARCS=PHYSICAL}");
    ASSERT_EQ(physical.size(), 3u);
    // The 46 characters end just inside the first delay field, so the check covers the arc's id,
    // type and ports but not the formatted delays.
    EXPECT_EQ(physical[0][1].substr(0, 46), "{ARC_ID=0}{ARC_TYPE=INPUT}{SRC=IN}{DEST=D}{min");
    EXPECT_NE(physical[1][1].find("{ARC_ID=1}{ARC_TYPE=P2P}{SRC=D}{DEST=Q}"), std::string::npos);
    EXPECT_NE(physical[2][1].find("{ARC_TYPE=RE}"), std::string::npos);
    // One pin record for each mapped port of the arcs, D, Q and RE; the unmapped block input IN
    // gets none.
    const auto pins = records("PIN_DBG_INFO");
    ASSERT_EQ(pins.size(), 3u);
    EXPECT_EQ(pins[0][1], "D");
    EXPECT_EQ(pins[0][2], "ATOM_ID=0," + tis_get_port_type_name(D) + ",INDEX=0");
    EXPECT_EQ(pins[2][2].substr(0, 8), "GID=500,");
}

TEST_F(TisAnnotatorTest, InputArcIsPutInSeriesWithCombinedUnateness)
{
    // Unateness values combine like signs: two 1s cancel to 0, a single 1 gives 1, and a 2 paired
    // with 0 stays 2 whichever arc it comes from.
    const struct
    {
        int input;
        int p2p;
        int combined;
    } rows[] = {{0, 0, 0}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {2, 0, 2}, {0, 2, 2}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.input) + "," + std::to_string(row.p2p));
        // Arcs, loaded netlists and stored results of the previous row all have to go. Otherwise
        // the arcs would pile up and the lookup could return an older row's unateness.
        bcm_test_reset();
        bcm_test_add_family(static_cast<DEV_FAMILY_ENUM>(51));
        m_netlists.reset();
        m_table = std::make_unique<TIS_CELL_ARC_TABLE>();
        const BCM_TIMING_ARC input = tis_test_arc(P_IN, P_D, 1e-11f, row.input);
        const BCM_TIMING_ARC p2p = tis_test_arc(P_D, P_Q, 1e-10f, row.p2p);
        m_world.add_arc(TYPE, input);
        m_world.add_arc(TYPE, p2p);
        ASSERT_TRUE(annotate());
        TAPI_TIMING_EDGE_DELAYS d;
        int unateness = -1;
        ASSERT_TRUE(stored(D, Q, &d, &unateness));
        EXPECT_EQ(unateness, row.combined);
        // max_rr: larger of (104 + 14) and (105 + 16) ps; min_rr: smaller of (100 + 10) and (101 + 12) ps.
        EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MAX_RR], 121e-12f);
        EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MIN_RR], 110e-12f);
    }
}

// Two input arcs reach D, and the later one is put in series with D to Q: 50 ps + 100 ps gives the
// expected 150 ps minimum, where the first one would give 110 ps.
TEST_F(TisAnnotatorTest, LaterInputArcWinsAndLibraryRecordsNameIt)
{
    cfg_set_on("TIS_BCM_SKIP_DTM_DATA");
    m_world.add_arc(TYPE, tis_test_arc(P_IN, P_D, 1e-11f));
    m_world.add_arc(TYPE, tis_test_arc(P_IN2, P_D, 5e-11f));
    m_world.add_arc(TYPE, tis_test_arc(P_D, P_Q, 1e-10f));
    ASSERT_TRUE(annotate(true));
    TAPI_TIMING_EDGE_DELAYS d;
    int unateness = -1;
    ASSERT_TRUE(stored(D, Q, &d, &unateness));
    EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MIN_RR], 1.5e-10f);
    const auto lib = records("{ARCS=LIB}");
    ASSERT_EQ(lib.size(), 1u);
    // ARC_I and ARC_P2P are the positions of the combined arcs in the order they were added: 1 is
    // the IN2 arc and 2 is D to Q.
    EXPECT_EQ(lib[0][1].substr(0, 37), "{GID=0}{ARC_I=1}{ARC_P2P=2}{UTIL=-1}{");
    EXPECT_TRUE(records("{ARCS=DTM}").empty());
}

// In a debug run with a timing model present, the arc yields a library record, a model record and
// a relative error record, compared here by their max_rr fields.
TEST_F(TisAnnotatorTest, ComparisonRecordsShowTimingModelDelaysAndSettings)
{
    m_translator.setting_ids = {0};
    m_translator.setting_names = {"blk/ram/mode/fast"};
    bcm_test_set_settings(static_cast<DEV_FAMILY_ENUM>(51), static_cast<TINFO_NETLIST_ENUM>(TYPE), {"fast"});
    m_world.add_arc(TYPE, tis_test_arc(P_D, P_Q, 1e-10f), 0);
    auto* node = new DTM_NODE(static_cast<DTM_NODE_ENUM>(1));
    // Model delays are whole picoseconds, so this 50 shows up as 5.000e-11 in the model record.
    node->add_p2p_node_delay(50, static_cast<DB_INPUT_PORT_TYPE>(7), static_cast<DB_OUTPUT_PORT_TYPE>(3), DTM_NONE,
                             static_cast<DTM_NODE_ENUM>(61), static_cast<DTM_NODE_ENUM>(61));
    m_store.add_dtm_node(node, atom_id(), nullptr);
    ASSERT_TRUE(annotate(true));
    const auto lib = records("{ARCS=LIB}");
    const auto dtm = records("{ARCS=DTM}");
    const auto error = records("{ARCS=ERROR}");
    ASSERT_EQ(lib.size(), 1u);
    ASSERT_EQ(dtm.size(), 1u);
    ASSERT_EQ(error.size(), 1u);
    // The last two parts of the setting path are printed, with their leading slash:
    // blk/ram/mode/fast becomes /mode/fast.
    EXPECT_EQ(lib[0][1].substr(lib[0][1].size() - 20), "{setting=/mode/fast}");
    EXPECT_NE(lib[0][1].find("{UTIL=0}"), std::string::npos);
    EXPECT_NE(dtm[0][2].find("{max_rr=5.000e-11}"), std::string::npos);
    EXPECT_NE(dtm[0][2].find("{min_rr=-3.000e+38}"), std::string::npos);  // no minimum sub-tree
    // (1.04e-10 - 5e-11) / (5e-11 + 1e-13)
    EXPECT_NE(error[0][2].find("{max_rr=1.078e+00}"), std::string::npos);

    // A name without a slash has no second-last separator to cut at, which the annotator treats as
    // an internal error.
    m_translator.setting_names = {"fast"};
    // The arc is already in the old table, and a debug run stops on an arc it meets again. An
    // empty table lets the run get as far as the setting name.
    m_table = std::make_unique<TIS_CELL_ARC_TABLE>();
    EXPECT_FATAL_INTERNAL_ERROR(annotate(true), "second_last != STL_STRING::npos", "TIS");
}

// With use_dmfs on, delays come from the timing model while the unateness of 1 still comes from
// the library arc. A value the model lacks is stored as illegal and is not filled from the
// library.
TEST_F(TisAnnotatorTest, TimingModelDelaysReplaceLibraryDelaysAndMissingOnesStayMissing)
{
    m_world.add_arc(TYPE, tis_test_arc(P_D, P_Q, 1e-10f, 1));
    auto* node = new DTM_NODE(static_cast<DTM_NODE_ENUM>(1));
    // Minimum delays are read from this sub-tree and maximum delays from the node itself, so a
    // delay added to one of them says nothing about the other.
    auto* min = new DTM_NODE(DTM_MT_MIN);
    node->add_node(min);
    const auto in = static_cast<DB_INPUT_PORT_TYPE>(7);
    const auto out = static_cast<DB_OUTPUT_PORT_TYPE>(3);
    const auto rise = static_cast<DTM_NODE_ENUM>(61);
    const auto fall = static_cast<DTM_NODE_ENUM>(60);
    node->add_p2p_node_delay(120, in, out, DTM_NONE, rise, rise);
    // Here the entry exists but holds the illegal value; max_rf below has no entry at all. Both
    // must end as the illegal float.
    node->add_p2p_node_delay(DTM_ILLEGAL_DELAY, in, out, DTM_NONE, fall, fall);
    // Rise at the input and fall at the output makes this the min_rf value, the one minimum the
    // model supplies.
    min->add_p2p_node_delay(80, in, out, DTM_NONE, rise, fall);
    m_store.add_dtm_node(node, atom_id(), nullptr);
    ASSERT_TRUE(annotate(false, true));
    TAPI_TIMING_EDGE_DELAYS d;
    int unateness = -1;
    ASSERT_TRUE(stored(D, Q, &d, &unateness));
    EXPECT_EQ(unateness, 1);
    EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MAX_RR], 120e-12f);
    EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MIN_RF], 80e-12f);
    EXPECT_EQ(d.m_delays[TAPI_DELAY_MAX_FF], DTM_ILLEGAL_FLOAT_DELAY);  // the model's missing value
    EXPECT_EQ(d.m_delays[TAPI_DELAY_MAX_RF], DTM_ILLEGAL_FLOAT_DELAY);  // not in the model
    EXPECT_EQ(d.m_delays[TAPI_DELAY_MIN_RR], DTM_ILLEGAL_FLOAT_DELAY);
}

// Outside debug, the second D to Q arc overwrites the first and leaves a debug message; in a debug
// run the same message becomes a fatal error.
TEST_F(TisAnnotatorTest, SecondArcOfAPortPairReplacesTheFirstAndStopsADebugRun)
{
    m_world.add_arc(TYPE, tis_test_arc(P_D, P_Q, 1e-10f));
    m_world.add_arc(TYPE, tis_test_arc(P_D, P_Q, 2e-10f));
    MSG_TEST_CAPTURE capture;
    // Raised before annotating so that the message about the repeated arc reaches the capture.
    msg_test_set_debug_level(2);
    ASSERT_TRUE(annotate());
    TAPI_TIMING_EDGE_DELAYS d;
    int unateness = -1;
    ASSERT_TRUE(stored(D, Q, &d, &unateness));
    EXPECT_FLOAT_EQ(d.m_delays[0], 2e-10f);
    const std::string text = "Timing arc " + tis_get_port_type_name(D) + "->" + tis_get_port_type_name(Q) +
                             " already initialized";
    bool traced = false;
    for (const MSG_TEST_RECORD& r : capture.messages())
        traced = traced || (r.kind == MSG_TEST_DEBUG && r.text == text);
    EXPECT_TRUE(traced);
    // With the old table the first arc would already collide. An empty one makes the repetition
    // inside this run the cause of the stop.
    m_table = std::make_unique<TIS_CELL_ARC_TABLE>();
    EXPECT_FATAL_INTERNAL_ERROR(annotate(true), text.c_str(), "TIS");
}

TEST_F(TisAnnotatorTest, RoutingElementTwiceStopsAFullRunAndAnIncrementalRunOverwrites)
{
    // P_LOOSE now maps to the same routing element id as P_RE, so the two arcs below compete for
    // one cache entry.
    m_translator.port_map.push_back({P_LOOSE, U2B_PORT::make_re_port(RE_GID, static_cast<DEV_ELEMENT_ENUM>(3), 1), 1});
    m_world.add_arc(TYPE, tis_test_arc(P_Q, P_RE, 1e-10f));
    m_world.add_arc(TYPE, tis_test_arc(P_D, P_LOOSE, 2e-10f));
    EXPECT_FATAL_INTERNAL_ERROR(annotate(false, false, false), "result", "TIS");
    // The stopped run may have left the first delay in the cache. After clearing, the overwrite
    // seen next happens within the incremental run itself: 2e-10 replaces 1e-10.
    m_api.get_delay_cache()->clear();
    ASSERT_TRUE(annotate(false, false, true));
    TAPI_TIMING_EDGE_DELAYS re;
    ASSERT_TRUE(m_api.get_delay_cache()->get_re_delay(RE_GID, &re));
    EXPECT_FLOAT_EQ(re.m_delays[0], 2e-10f);
}

TEST_F(TisAnnotatorTest, UnmappedArcsStopTheRunAfterTheNetlistDump)
{
    // Having logical ports is not enough: Q and D are both mapped, but an arc from output to input
    // fits none of the accepted kinds.
    const struct
    {
        const char* name;
        BCM_TIMING_ARC arc;
    } rows[] = {
        {"from the atom's output to its own input", tis_test_arc(P_Q, P_D, 1e-10f)},
        {"between ports without logical port", tis_test_arc(P_LOOSE, P_IN, 1e-10f)},
    };
    TEST_FOLDER folder;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // The netlist dump is written to the working directory, so the test moves into a temporary
    // folder where the dump is the one file to be found.
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Drops the previous row's arc and the netlists loaded with it. Without this the second
        // row would report two refused arcs instead of one.
        bcm_test_reset();
        bcm_test_add_family(static_cast<DEV_FAMILY_ENUM>(51));
        m_netlists.reset();
        m_world.add_arc(TYPE, row.arc);
        MSG_TEST_CAPTURE capture;
        annotate();
        std::size_t refused = 0;
        for (const MSG_TEST_RECORD& m : capture.messages())
            refused += m.kind == MSG_TEST_ERROR && m.id == 337029;
        EXPECT_EQ(refused, 1u);
        // Both rows write the same file name, so the folder still lists one file after the second
        // row.
        EXPECT_EQ(folder.names(), std::vector<std::string>{"tis_physical_timing6_slow_1100mv_85c.info"});
    }
    // Goes back before the temporary folder object is destroyed, so the process is not left in a
    // directory that is about to go away.
    ASSERT_EQ(chdir(here), 0);
}

// An annotator whose arc hook notes which atoms of the netlist the block's lookup finds, and
// that may annotate another block from inside the hook (as a block type's rules may).
class LOOKUP_PROBE : public TIS_PHYSICAL_TIMING_ANNOTATOR
{
public:
    using TIS_PHYSICAL_TIMING_ANNOTATOR::TIS_PHYSICAL_TIMING_ANNOTATOR;

    // Runs once per annotated block. An inner block is annotated before the outer one records
    // anything, so the inner results come first in m_found and m_mapped.
    void modify_physical_arcs(BCM_TIMING_NETLIST*, const TIS_ATOM_LOOKUP& atom_lookup,
                              const B2T_PORT_MAP_DATA& port_map, std::vector<BCM_TIMING_ARC>&) override
    {
        if (m_inner != nullptr)
        {
            // The pointer is cleared before the nested call. The nested annotation enters this
            // same hook, and with the pointer still set it would recurse without end.
            const U2B_ATOM_CONTENT inner = *std::exchange(m_inner, nullptr);
            // The inner block gets a table of its own, so its arcs stay out of the caller's table.
            TIS_CELL_ARC_TABLE table;
            annotate_block_netlist(inner, nullptr, m_netlist, true, table, false);
        }
        // The atoms the block's port map names, looked at after any inner block too.
        std::vector<unsigned> mapped;
        for (const U2B_PORT& port : port_map.get_all_logical_ports())
            if (port.get_port_meta_type() == U2B_PORT_TYPE_ATOM_PORT)
                mapped.push_back(port.get_atom_id());
        // Sorted because the tests compare with sorted id lists; the order of ports in the map
        // plays no part.
        std::sort(mapped.begin(), mapped.end());
        m_mapped.push_back(mapped);
        // Looked at after any inner block: what it did must not show here.
        std::vector<unsigned> found;
        // Atoms outside the block are asked for as well, so an entry left over from another block
        // shows up as an extra id.
        for (const CDB_ATOM_NODE* atom : *m_every_atom)
        {
            const unsigned id = static_cast<unsigned>(atom->get_id());
            const CDB_ATOM_NODE* const* entry = atom_lookup.find(id);
            if (entry != nullptr)
                found.push_back(*entry == atom ? id : ~0u);  // ~0u: an entry naming another atom
        }
        std::sort(found.begin(), found.end());
        m_found.push_back(found);
    }

    // Must be set before the first annotation, because the hook dereferences it without a check.
    const U2B_ATOM_CONTENT* m_every_atom = nullptr;
    // Good for one annotation: the hook resets it to null as soon as it uses it.
    const U2B_ATOM_CONTENT* m_inner = nullptr;
    // The netlist for the inner block; it has to be set before m_inner is used.
    BCM_TIMING_NETLIST* m_netlist = nullptr;
    std::vector<std::vector<unsigned>> m_found;   // by look, the ids found
    std::vector<std::vector<unsigned>> m_mapped;  // by look, the atom ids of the port map
};

TEST_F(TisAnnotatorTest, BlockLookupAndPortMapHoldExactlyTheBlocksAtomsWhateverWasAnnotatedBefore)
{
    // Blocks annotated one after another on one thread, and one annotated inside another's hook.
    // The port map names the block's first two atoms by their place in the block.
    m_translator.atom_ports_by_position = true;
    // The atom ids 0 and 1 are positions here, to be turned into the ids of whichever block is
    // being annotated. A map kept from an earlier block would therefore name the wrong atoms.
    m_translator.port_map = {
        {P_D, U2B_PORT(0, D), 0},
        {P_Q, U2B_PORT(1, Q), 0},
        {P_RE, U2B_PORT::make_re_port(RE_GID, static_cast<DEV_ELEMENT_ENUM>(3), 0), 1},
    };
    // Starts with the fixture's atom and grows with each block made, so it ends up holding all
    // atoms the probe asks for.
    U2B_ATOM_CONTENT every = m_atoms;
    const auto atoms = [&](int count) {
        U2B_ATOM_CONTENT made;
        for (int i = 0; i < count; ++i)
        {
            // The current size of the list makes the names unique: the first atom made here is
            // top|a1, since the fixture's atom is already counted.
            made.push_back(m_world.add_atom(187, "top|a" + std::to_string(every.size()), {TYPE}));
            every.push_back(made.back());
        }
        return made;
    };
    const U2B_ATOM_CONTENT pair = atoms(2);
    const U2B_ATOM_CONTENT single = atoms(1);
    const U2B_ATOM_CONTENT large = atoms(600);  // past what a thread keeps
    const U2B_ATOM_CONTENT after_large = atoms(3);
    const auto ids = [](const U2B_ATOM_CONTENT& block) {
        std::vector<unsigned> out;
        for (const CDB_ATOM_NODE* atom : block)
            out.push_back(static_cast<unsigned>(atom->get_id()));
        std::sort(out.begin(), out.end());
        return out;
    };
    // A type with a setting and no arc: its netlists exist and map nothing.
    bcm_test_set_settings(static_cast<DEV_FAMILY_ENUM>(51), static_cast<TINFO_NETLIST_ENUM>(TYPE), {"fast"});
    ASSERT_TRUE(annotate());  // the translator and the netlist manager
    B2T_GENERIC_TRANSLATOR_MANAGER* translators = B2T_GENERIC_TRANSLATOR_MANAGER::get_translator_manager();
    LOOKUP_PROBE probe(translators->get_atom_translator(static_cast<TINFO_NETLIST_ENUM>(TYPE)), &m_api, false, false,
                       true);
    probe.m_every_atom = &every;
    probe.m_netlist = m_netlists->generate_netlist(static_cast<TINFO_NETLIST_ENUM>(TYPE), false);
    // What the hooks found in one annotation of `block` (with `inner` annotated inside its hook).
    const auto look = [&](const U2B_ATOM_CONTENT& block, const U2B_ATOM_CONTENT* inner = nullptr) {
        probe.m_found.clear();
        probe.m_mapped.clear();
        probe.m_inner = inner;
        TIS_CELL_ARC_TABLE table;
        probe.annotate_block_netlist(block, nullptr, probe.m_netlist, true, table, false);
        return probe.m_found;
    };
    // The expected port map content. A block of one atom has nothing at position 1, so one id is
    // expected for it.
    const auto first_two = [&](const U2B_ATOM_CONTENT& block) {
        U2B_ATOM_CONTENT first;
        for (std::size_t i = 0; i < std::min<std::size_t>(2, block.size()); ++i)
            first.push_back(block[i]);
        return ids(first);
    };
    // The order matters: a small block after a larger one would expose leftover entries, the
    // repeated pair checks a return to an earlier block, and the 600 atoms are followed by blocks
    // of 3 and 1.
    for (const U2B_ATOM_CONTENT* block : {&pair, &single, &pair, &large, &after_large, &single})
    {
        SCOPED_TRACE(block->size());
        EXPECT_EQ(look(*block), std::vector<std::vector<unsigned>>{ids(*block)});
        EXPECT_EQ(probe.m_mapped, std::vector<std::vector<unsigned>>{first_two(*block)});
    }
    // The single block annotated inside the pair's hook, then the pair's lookup looked at.
    EXPECT_EQ(look(pair, &single), (std::vector<std::vector<unsigned>>{ids(single), ids(pair)}));
    EXPECT_EQ(probe.m_mapped, (std::vector<std::vector<unsigned>>{first_two(single), first_two(pair)}));
    // One more plain run after the nested one, to show that nesting leaves nothing behind for the
    // next block.
    EXPECT_EQ(look(single), std::vector<std::vector<unsigned>>{ids(single)});
    EXPECT_EQ(probe.m_mapped, std::vector<std::vector<unsigned>>{first_two(single)});
}
}  // namespace
