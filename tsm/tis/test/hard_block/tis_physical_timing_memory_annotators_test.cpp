/*
 * Runs block annotators, picked by netlist type number, on small test netlists and checks the
 * stored arcs and clock uncertainties, the messages sent and the dump file written. In the fixture
 * a test adds arcs and names the physical ports. annotate() then hands the translator over, loads
 * the arcs into a timing netlist and fills a new arc table, which stored() reads for the arc D to
 * Q. Many cases turn on port names alone, because an arc end without logical port is tolerated or
 * refused by its name. The uncertainty tests skip the fixture and read the values back from the
 * store. The current device and the registered arcs are global state, so a test has to set them
 * before it calls an annotator.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "bcm_timing_test.h"
#include "cdb_re_test.h"
#include "cfg.h"
#include "cga_interface.h"
#include "cut_attributes.h"
#include "dev_operating_conditions.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "msg_test.h"
#include "test_folder.h"
#include "tis_manager_impl.h"
#include "tis_physical_timing_api.h"
#include "tis_physical_timing_block_annotators.h"
#include "tis_test_hard_block.h"

namespace
{
using B = CDB_TEST_NETLIST_BUILDER;

// Physical ports of the block.
constexpr std::uint64_t MEM_P_D = 0x11;  // atom input D (port 7)
constexpr std::uint64_t MEM_P_Q = 0x12;  // atom output Q (port 3)
constexpr std::uint64_t P_SRC = 0x20;    // mapped to the atom's second input: an arc from it reaches no port
constexpr std::uint64_t P_DEST = 0x21;   // mapped to nothing
constexpr std::uint64_t P_OTHER = 0x22;  // mapped to nothing

// The first argument is 0 for an input and 1 for an output, the second the port number. An
// optional third is the literal index, which is how P_SRC reaches index 1 of the same port 7.
const DB_PORT_ID MEM_D = tis_test_port(0, 7);
const DB_PORT_ID MEM_Q = tis_test_port(1, 3);

// The errors (337029) that arcs without logical port got, of those the capture holds.
std::size_t arc_refusals(const MSG_TEST_CAPTURE& capture)
{
    std::size_t count = 0;
    // Kind and id must both match, so debug traces and other errors in the same capture do not
    // disturb the count.
    for (const MSG_TEST_RECORD& m : capture.messages())
        count += m.kind == MSG_TEST_ERROR && m.id == 337029;
    return count;
}

// Replaces the current device of the whole process with one that has basic information and no die
// information. Both arguments are raw enum numbers; the uncertainty rules choose their value by
// them.
void make_current_device(int device, int family)
{
    DEV_TEST_DEVICE_BUILDER builder;
    builder.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), static_cast<DEV_DEVICE_ENUM>(device), 1);
    dmgr_test_set_current_device(builder.build());
}

// One block of one atom, annotated by the annotator class of a netlist type.
class TisMemoryAnnotatorTest : public ::testing::Test
{
protected:
    // The atom comes first because the port map needs its id. P_SRC is mapped while P_DEST and
    // P_OTHER are not, so an arc from P_SRC to P_DEST still leads to the atom at its source, and
    // one from P_OTHER leads to no atom at all.
    void SetUp() override
    {
        m_atom = m_world.add_atom(187, "top|blk", {});
        m_atoms.push_back(m_atom);
        m_api.initialize_transient_info(m_world.chip(), {});
        const unsigned id = static_cast<unsigned>(m_atom->get_id());
        m_translator.port_map = {
            {MEM_P_D, U2B_PORT(id, MEM_D), 0},
            {MEM_P_Q, U2B_PORT(id, MEM_Q), 0},
            {P_SRC, U2B_PORT(id, tis_test_port(0, 7, 1)), 0},
        };
    }

    // Replaces the whole name table. Call it before annotate(), which passes m_translator on. An
    // unlisted arc usually starts at P_SRC or P_OTHER, so its source name goes into `src` or
    // `other`, not into the first two arguments.
    void name_ports(const std::string& d, const std::string& q, const std::string& src, const std::string& dest,
                    const std::string& other = "other")
    {
        m_translator.port_names = {{MEM_P_D, d}, {MEM_P_Q, q}, {P_SRC, src}, {P_DEST, dest}, {P_OTHER, other}};
    }

    // Annotates the block whose arcs were added with the annotator of `type`.
    bool annotate(int type, bool debug = false)
    {
        // The same netlist type must be given to the atom, the translator and the generated
        // netlist; the steps below all use this one value.
        const TINFO_NETLIST_ENUM netlist_type = static_cast<TINFO_NETLIST_ENUM>(type);
        b2t_test_set_atom_types(m_atom, {netlist_type});
        b2t_test_set_translator(netlist_type, m_translator);
        B2T_GENERIC_TRANSLATOR_MANAGER* translators = B2T_GENERIC_TRANSLATOR_MANAGER::get_translator_manager();
        translators->load_atom_translator(netlist_type);
        m_annotator.reset(tis_create_block_annotator(type, translators->get_atom_translator(netlist_type), &m_api,
                                                     debug, false, true, nullptr));
        // A new manager for each call, so that the arcs registered since the last call are the
        // ones loaded. Family 51 has to be registered by then, which reset_arcs() does again after
        // clearing.
        m_netlists = std::make_unique<BCM_TIMING_NETLIST_MANAGER>(static_cast<DEV_FAMILY_ENUM>(51));
        m_netlists->load_timing_db(static_cast<DEV_FAMILY_ENUM>(51));
        DEV_VOLTAGE_ENUM voltage = DEV_VOLTAGE_INVALID;
        int temperature = 0;
        // Voltage and temperature are derived from the corner that m_api was built with, so the
        // loaded timing corner and the annotator's corner agree.
        DEV_OPERATING_CONDITIONS::get_vt_from_timing_model_enum(TIS_TEST_HARD_BLOCK::CORNER, &voltage, &temperature);
        m_netlists->load_timing_corner(static_cast<DEV_DEVICE_ENUM>(1), DEV_SPEED_6, voltage, temperature,
                                       DEV_GRADE_REVISION_REVB, {netlist_type});
        m_netlist = m_netlists->generate_netlist(netlist_type, debug);
        // A fresh table for each run: an arc stored by an earlier row of a test cannot make
        // stored() succeed for a later one.
        m_table = std::make_unique<TIS_CELL_ARC_TABLE>();
        return m_annotator->annotate_block_netlist(m_atoms, nullptr, m_netlist, true, *m_table, false);
    }

    // Starts a new block: no arcs, an empty table.
    void reset_arcs()
    {
        // The reset also takes away the family registration, so family 51 is added again before
        // new arcs come in. Port names, port map and atom attributes are kept; a test that loops
        // over rows must rewrite those itself.
        bcm_test_reset();
        bcm_test_add_family(static_cast<DEV_FAMILY_ENUM>(51));
    }

    // Looks up the arc D to Q and nothing else. m_table is null until annotate() has run, so call
    // that first. The unateness is read because the interface returns it, then dropped.
    bool stored(TAPI_TIMING_EDGE_DELAYS* d) const
    {
        int unateness = 0;
        return m_table->get_delay(static_cast<unsigned>(m_atom->get_id()), MEM_D, MEM_Q, d, &unateness);
    }

    // Declaration order matters here: m_api takes the address of m_store, and members are
    // destroyed from the last to the first, so the annotator goes before the api, the store and
    // the world it was made with.
    TIS_TEST_HARD_BLOCK m_world;
    TIS_MANAGER_IMPL m_store;
    TIS_PHYSICAL_TIMING_API m_api{&m_store, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER};
    CDB_ATOM_NODE* m_atom = nullptr;
    U2B_ATOM_CONTENT m_atoms;
    B2T_TEST_TRANSLATOR m_translator;
    std::unique_ptr<BCM_TIMING_NETLIST_MANAGER> m_netlists;
    BCM_TIMING_NETLIST* m_netlist = nullptr;
    std::unique_ptr<TIS_PHYSICAL_TIMING_ANNOTATOR> m_annotator;
    std::unique_ptr<TIS_CELL_ARC_TABLE> m_table;
};

// The debug traces of a capture, without the base mapping's traces of ports that map to nothing.
std::vector<std::string> debug_traces(const MSG_TEST_CAPTURE& capture)
{
    std::vector<std::string> traces;
    // rfind with position 0 can match at the start of the text only, which makes this a prefix
    // test.
    for (const MSG_TEST_RECORD& r : capture.messages())
        if (r.kind == MSG_TEST_DEBUG && r.text.rfind("Physical port ", 0) != 0)
            traces.push_back(r.text);
    return traces;
}

// Runs `statement` in a fresh folder; true when it wrote the netlist dump there.
template <class F>
bool writes_dump(F statement)
{
    // The dump is written to the working directory, so the process changes into an empty folder
    // for the run. The directory belongs to the whole process, hence the old one is saved first.
    TEST_FOLDER folder;
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr || chdir(folder.path().c_str()) != 0)
        return false;
    statement();
    // The listing must be exactly this one file: a second file, or a dump named after another
    // corner, gives false.
    const bool written = folder.names() == std::vector<std::string>{"tis_physical_timing6_slow_1100mv_85c.info"};
    // chdir is the left operand, so the old directory is restored even when nothing was written.
    // It also happens before `folder` is destroyed, which would otherwise still be the working
    // directory.
    return chdir(here) == 0 && written;
}

// An arc without destination port is tolerated when everything fits together: a routing element on
// the atom, RAM mode 1 or 4, flag 32 on port 0 or 1, the write enable's name at the source and a
// listed name at the destination. Each refused row spoils one of these. The first row shows that
// text may stand before and after the source name, and the last that case counts.
TEST_F(TisMemoryAnnotatorTest, M10kToleratesWriteEnableArcsOnlyInItsRamModes)
{
    CDB_TEST_RE_NETLIST_BUILDER routing;
    const struct
    {
        const char* name;
        bool routed;
        int ram_mode;
        int flag_port;  // -1: no flag 32
        const char* source;
        const char* destination;
        bool tolerated;
    } rows[] = {
        {"mode 4, flag on port 1", true, 4, 1, "x|mm_m10k/xcore_mux/xcore/xbotctl_xa_we_xreg_2", "y|mm_m10k/douta_7", true},
        {"mode 1, flag on port 0", true, 1, 0, "mm_m10k/xcore_mux/xcore/xbotctl_xa_we_xreg_",
         "mm_m10k/xcore_mux/xcore/xdioa_x19_xdout_xff_3", true},
        {"mode 2", true, 2, 1, "mm_m10k/xcore_mux/xcore/xbotctl_xa_we_xreg_", "mm_m10k/douta_7", false},
        {"no routing element", false, 4, 1, "mm_m10k/xcore_mux/xcore/xbotctl_xa_we_xreg_", "mm_m10k/douta_7", false},
        {"no flag 32", true, 4, -1, "mm_m10k/xcore_mux/xcore/xbotctl_xa_we_xreg_", "mm_m10k/douta_7", false},
        {"other source", true, 4, 0, "mm_m10k/xcore_mux/xcore/xbotctl_xb_we_xreg_", "mm_m10k/douta_7", false},
        {"destination past the list", true, 4, 0, "mm_m10k/xcore_mux/xcore/xbotctl_xa_we_xreg_",
         "mm_m10k/dout_20", false},
        {"destination case", true, 4, 0, "mm_m10k/xcore_mux/xcore/xbotctl_xa_we_xreg_", "MM_M10K/DOUTA_7", false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        reset_arcs();
        // The rows share one atom, so each row writes its settings in full. The flag is set to 0
        // on the port a row does not name; without that, port 1 would keep the flag of the first
        // row.
        B::set_attribute(m_atom, CUT_ATTR_RAM_MODE, row.ram_mode);
        for (int port : {0, 1})
            B::set_attribute(m_atom, cut_ram_flag_key(port, 32), port == row.flag_port ? 1 : 0);
        // The row's index makes the node id unique: the first row gets 900, the fifth 904. A row
        // without routing clears the link, since the atom would otherwise keep the element of the
        // row before.
        CDB_RE_LINK::set_routing_element(m_atom, row.routed ? routing.add_node(900u + static_cast<unsigned>(&row - rows), static_cast<CDB_RE_TYPE>(1), m_atom)
                                                            : nullptr);
        name_ports("D", "Q", row.source, row.destination);
        // An ordinary arc beside the doubtful one, to show that tolerating the second does not
        // cost the block its good arcs.
        m_world.add_arc(127, tis_test_arc(MEM_P_D, MEM_P_Q, 1e-10f));
        // P_SRC belongs to the atom, so the annotator can find the atom whose mode, flags and
        // routing element decide.
        m_world.add_arc(127, tis_test_arc(P_SRC, P_DEST, 2e-10f));
        if (row.tolerated)
        {
            // Two checks in one: the inner one wants the annotation to succeed, the outer one
            // wants no dump left behind.
            EXPECT_FALSE(writes_dump([&] { EXPECT_TRUE(annotate(127)); }));
            TAPI_TIMING_EDGE_DELAYS d;
            EXPECT_TRUE(stored(&d));
        }
        else
        {
            MSG_TEST_CAPTURE capture;
            // The lines describing an unknown arc are debug messages, so the level is raised
            // before the run.
            msg_test_set_debug_level(2);
            EXPECT_TRUE(writes_dump([&] { annotate(127); }));
            EXPECT_EQ(arc_refusals(capture), 1u);
            const std::vector<std::string> traces = debug_traces(capture);
            // An assertion rather than an expectation, because the lines below index into the
            // vector.
            ASSERT_EQ(traces.size(), 4u) << ::testing::PrintToString(traces);
            EXPECT_EQ(traces[0], "Unknown arcs:");
            EXPECT_EQ(traces[1], std::string("   src pin = ") + row.source);
            EXPECT_EQ(traces[2], std::string("   dest pin = ") + row.destination);
            // The prefix is 11 characters long; the delay values after it are left unchecked.
            EXPECT_EQ(traces[3].substr(0, 11), "   delay = ");
        }
    }
}

// Both names used here appear in the tolerated rows of the test above, so it is not the names that
// get these arcs refused. What is missing is a source atom within the block.
TEST_F(TisMemoryAnnotatorTest, M10kArcWithoutAtomPortOrOutsideTheBlockStops)
{
    // A source without atom port names no atom: the arc is not expected.
    name_ports("D", "Q", "src", "mm_m10k/douta_7", "mm_m10k/xcore_mux/xcore/xbotctl_xa_we_xreg_");
    m_world.add_arc(154, tis_test_arc(P_OTHER, P_DEST, 2e-10f));
    {
        // The capture lives in its own scope, so the second half starts its count from zero.
        MSG_TEST_CAPTURE capture;
        EXPECT_TRUE(writes_dump([&] { annotate(154); }));
        EXPECT_EQ(arc_refusals(capture), 1u);
    }

    // A source port of an atom that is not in the block.
    reset_arcs();
    // reset_arcs() leaves the port map alone, so this entry is added to the three from SetUp().
    // P_OTHER now resolves to a port, but atom 4242 is not among m_atoms.
    m_translator.port_map.push_back({P_OTHER, U2B_PORT(4242u, MEM_D), 0});
    m_world.add_arc(154, tis_test_arc(P_OTHER, P_DEST, 2e-10f));
    {
        MSG_TEST_CAPTURE capture;
        EXPECT_TRUE(writes_dump([&] { annotate(154); }));
        EXPECT_EQ(arc_refusals(capture), 1u);
    }
}

// These types decide by names alone: the source P_OTHER has no atom, yet the arc can pass. One
// listed end is enough, but source and destination have separate lists, so a destination name at
// the source is refused. A refusal gives the error 337029 but no dump, unlike for the M10K types.
// The near miss is one letter short: low_df for low_dff.
TEST_F(TisMemoryAnnotatorTest, DqsRegistersAndProcessorTolerateTheirListsWithoutDump)
{
    const struct
    {
        const char* name;
        int type;
        const char* source;
        const char* destination;
        bool tolerated;
    } rows[] = {
        {"DQS source list, first entry", 119, "a|/x1/xir_oreg/fake_oreg_hrate_clk", "z", true},
        {"DQS source list, last entry", 149, "ir_ioregdqs16_h_z5/phyct_short_in_clk_6~", "z", true},
        {"DQS destination list", 120, "a", "b/x0/x0/x5/xir_dqs_path/xir_pstamble_reg/neg_input_dff", true},
        {"DQS destination list, last entry", 148, "a", "ir_ioregdqs16_h_z5/fake_connectivity_out", true},
        {"DQS near miss", 119, "ir_ioregdqs16/aclr", "/x1/xir_oreg/low_df", false},
        {"DQS destination name as source", 119, "/x1/xir_oreg/low_dff", "z", false},
        {"processor destination", 145, "a", "top|hs_hps/spi_m_clk-0", true},
        {"processor destination name as source", 146, "hs_hps/spi_m_clk-", "z", false},
        {"processor qspi clock", 146, "a", "hs_hps/gen_qspi_clk-", true},
    };
    make_current_device(1, 8);  // the DQS registers' uncertainty needs a family with a rule
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        reset_arcs();
        // Mind the order: the row's destination names P_DEST and its source goes last, to P_OTHER.
        // P_SRC has no arc in this test.
        name_ports("D", "Q", "s", row.destination, row.source);
        m_world.add_arc(row.type, tis_test_arc(MEM_P_D, MEM_P_Q, 1e-10f));
        m_world.add_arc(row.type, tis_test_arc(P_OTHER, P_DEST, 2e-10f));
        if (row.tolerated)
        {
            EXPECT_FALSE(writes_dump([&] { EXPECT_TRUE(annotate(row.type)); }));
            TAPI_TIMING_EDGE_DELAYS d;
            EXPECT_TRUE(stored(&d));
        }
        else
        {
            MSG_TEST_CAPTURE capture;
            // The result of annotate() is left unchecked; the refusal shows in the error count
            // below and in the empty folder.
            EXPECT_FALSE(writes_dump([&] { annotate(row.type); }));
            EXPECT_EQ(arc_refusals(capture), 1u);
        }
    }
}

// The order of the arcs must not matter: a listed arc must not excuse an unlisted one, whether it
// comes before or after it.
TEST_F(TisMemoryAnnotatorTest, OneUnlistedDqsArcStopsTheBlockWhereverItStands)
{
    make_current_device(1, 8);
    for (const bool unlisted_last : {false, true})
    {
        SCOPED_TRACE(unlisted_last);
        reset_arcs();
        name_ports("D", "Q", "ir_ioregdqs16/sclr_", "plain", "plain");
        const BCM_TIMING_ARC tolerated = tis_test_arc(P_SRC, P_DEST, 2e-10f);  // "ir_ioregdqs16/sclr_" -> plain
        const BCM_TIMING_ARC unlisted = tis_test_arc(P_OTHER, P_DEST, 3e-10f);  // plain -> plain
        // The two calls swap the order: with unlisted_last false the unlisted arc is registered
        // first, otherwise last.
        m_world.add_arc(119, unlisted_last ? tolerated : unlisted);
        m_world.add_arc(119, unlisted_last ? unlisted : tolerated);
        MSG_TEST_CAPTURE capture;
        msg_test_set_debug_level(2);
        EXPECT_FALSE(writes_dump([&] { annotate(119); }));
        EXPECT_EQ(arc_refusals(capture), 1u);
        const std::vector<std::string> traces = debug_traces(capture);
        // Comparing the whole vector also proves that the tolerated arc left no trace. There is no
        // delay line here, in contrast to the M10K traces.
        EXPECT_EQ(traces, (std::vector<std::string>{"Unknown arcs:", "   src pin = plain", "   dest pin = plain"}));
    }
}

// For this type no name is needed to get past: both arcs lack a destination port, one also lacks a
// source atom, and the annotation still succeeds.
TEST_F(TisMemoryAnnotatorTest, MemoryPhyDropsEveryUnmappedArc)
{
    name_ports("D", "Q", "s", "d", "o");
    m_world.add_arc(150, tis_test_arc(MEM_P_D, MEM_P_Q, 1e-10f));
    m_world.add_arc(150, tis_test_arc(P_OTHER, P_DEST, 2e-10f));
    m_world.add_arc(150, tis_test_arc(P_SRC, P_DEST, 3e-10f));
    MSG_TEST_CAPTURE capture;
    msg_test_set_debug_level(2);
    EXPECT_TRUE(annotate(150));
    TAPI_TIMING_EDGE_DELAYS d;
    EXPECT_TRUE(stored(&d));
    const std::vector<std::string> traces = debug_traces(capture);
    // Three lines for each dropped arc, in the order the arcs were added, so two arcs give six.
    EXPECT_EQ(traces, (std::vector<std::string>{"Unknown arcs in IR_MEM_PHY_32:", "   src pin = o", "   dest pin = d",
                                                "Unknown arcs in IR_MEM_PHY_32:", "   src pin = s", "   dest pin = d"}));
}

// Both ends of the arc have logical ports here, so without the rule it would be stored. It is left
// out only when source and destination names both fit; the refused rows change one end or the
// case, such as nleoux for nleout.
TEST_F(TisMemoryAnnotatorTest, LutramSkipsInternalOutputsToLocalOutputs)
{
    const struct
    {
        const char* name;
        const char* source;
        const char* destination;
        bool skipped;
    } rows[] = {
        {"internal output to a local output", "lab|leimouta", "lab|nleout3", true},
        {"clock to a local output", "lab|labclkd", "lab|nlocalout0", true},
        {"not a local output", "lab|leimouta", "lab|nleoux", false},
        {"another source", "lab|leimoutg", "lab|nleout3", false},
        {"case", "lab|LEIMOUTA", "lab|nleout3", false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        reset_arcs();
        name_ports(row.source, row.destination, "s", "d");  // the rule reads the arc D -> Q
        m_world.add_arc(65, tis_test_arc(MEM_P_D, MEM_P_Q, 1e-10f));
        ASSERT_TRUE(annotate(65, true));
        TAPI_TIMING_EDGE_DELAYS d;
        EXPECT_EQ(stored(&d), !row.skipped);
        std::size_t physical = 0;
        // The netlist was generated with debug on and keeps a record for each physical arc. A
        // skipped arc must be missing there as well as from the table.
        for (const auto& record : bcm_test_get_debug_records(*m_netlist))
            physical += record[0] == "{ARCS=PHYSICAL}" ? 1 : 0;
        EXPECT_EQ(physical, row.skipped ? 0u : 1u);
    }
}

// Arc ids follow the position in the loaded netlist and are not closed up after a skip. The
// skipped arc had number 0, so the one that remains is still number 1.
TEST_F(TisMemoryAnnotatorTest, LutramArcAfterASkippedOneKeepsItsNumber)
{
    name_ports("D", "Q", "leimoute0", "nleout", "o");
    m_world.add_arc(65, tis_test_arc(P_SRC, P_DEST, 2e-10f));  // skipped
    m_world.add_arc(65, tis_test_arc(MEM_P_D, MEM_P_Q, 1e-10f));
    ASSERT_TRUE(annotate(65, true));
    TAPI_TIMING_EDGE_DELAYS d;
    EXPECT_TRUE(stored(&d));
    std::vector<std::string> physical;
    for (const auto& record : bcm_test_get_debug_records(*m_netlist))
        if (record[0] == "{ARCS=PHYSICAL}")
            physical.push_back(record[1]);
    ASSERT_EQ(physical.size(), 1u);
    // 26 characters cover the id, the arc type and the start of the next field; the rest of the
    // record is not compared.
    EXPECT_EQ(physical[0].substr(0, 26), "{ARC_ID=1}{ARC_TYPE=P2P}{S");
}

TEST_F(TisMemoryAnnotatorTest, PhyClockType80TakesRisingDelaysForEveryEdge)
{
    name_ports("D", "Q", "s", "d");
    // Created with zero delay because the next statement replaces the delays. The edges are given
    // different values so that a copy from the wrong edge would show.
    BCM_TIMING_ARC arc = tis_test_arc(MEM_P_D, MEM_P_Q, 0.0f);
    arc.m_delays = tis_test_delays({{TAPI_DELAY_MAX_RR, 1e-10f}, {TAPI_DELAY_MAX_FF, 2e-10f}, {TAPI_DELAY_MAX_RF, 3e-10f},
                                    {TAPI_DELAY_MIN_RR, 5e-11f}, {TAPI_DELAY_MIN_FR, 7e-11f}});
    // With this switch on, the stored delays equal the ones in the arc. The dump test below runs
    // without it and sees 104.0 for an arc of 1e-10.
    cfg_set_on("TIS_BCM_SKIP_DTM_DATA");
    for (const int type : {80, 81, 82, 109})
    {
        SCOPED_TRACE(type);
        reset_arcs();
        m_world.add_arc(type, arc);
        ASSERT_TRUE(annotate(type));
        TAPI_TIMING_EDGE_DELAYS d;
        ASSERT_TRUE(stored(&d));
        if (type == 80)
        {
            // The rising value spreads over all four edges: FF falls from 2e-10 to 1e-10, RF from
            // 3e-10 to 1e-10, and FR, which the arc did not set, gets 1e-10 as well. The minimum
            // delays do the same with 5e-11.
            for (int i : {TAPI_DELAY_MAX_RR, TAPI_DELAY_MAX_RF, TAPI_DELAY_MAX_FR, TAPI_DELAY_MAX_FF})
                EXPECT_FLOAT_EQ(d.m_delays[i], 1e-10f) << i;
            for (int i : {TAPI_DELAY_MIN_RR, TAPI_DELAY_MIN_RF, TAPI_DELAY_MIN_FR, TAPI_DELAY_MIN_FF})
                EXPECT_FLOAT_EQ(d.m_delays[i], 5e-11f) << i;
        }
        else
        {
            // The other three types keep each edge as it was given.
            EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MAX_FF], 2e-10f);
            EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MIN_FR], 7e-11f);
        }
    }
}

// The switch is read once per process: this test needs a process of its own (ctest runs each
// test alone).
TEST_F(TisMemoryAnnotatorTest, PhyClockDumpSwitchTracesBeforeAndAfter)
{
    // Must come before the first annotate() of the process, since later changes to the switch
    // would go unnoticed.
    cfg_set_on("dump_wolmerkv_phyclk_modifications");
    name_ports("D", "Q", "s", "d");
    m_world.add_arc(80, tis_test_arc(MEM_P_D, MEM_P_Q, 1e-10f));
    MSG_TEST_CAPTURE capture;
    msg_test_set_debug_level(2);
    ASSERT_TRUE(annotate(80));
    const std::vector<std::string> traces = debug_traces(capture);
    // The highest index read below is 8, so nine traces are the least needed; further ones are
    // allowed.
    ASSERT_GE(traces.size(), 9u);
    EXPECT_EQ(traces[0], "***************MODIFYING PHYCLK RISE/FALL DELAYS***************");
    EXPECT_EQ(traces[1], "SOURCE: D");
    EXPECT_EQ(traces[2], "DESTINATION: Q");
    EXPECT_EQ(traces[3], "BEFORE MODIFICATION:");
    // Entries 4 and 5 hold the values before the change and are not compared. The text after this
    // heading starts at entry 7, with the delays in entry 8.
    EXPECT_EQ(traces[6], "AFTER MODIFICATION:");
    // The first three values must be equal, as expected once the rising delay has been copied to
    // the other edges.
    EXPECT_EQ(traces[8].substr(0, 28), "DELAY = 104.0, 104.0, 104.0,");
}

// --- Clock uncertainties ---------------------------------------------------------------------

// The four values stored for an input term (by its usage) or an output term (by its port) under an
// adder type; empty when none.
std::vector<int> uncertainty(TIS_MANAGER_IMPL& store, const CDB_ATOM_ITERM* iterm, int adder)
{
    int v[4] = {};
    // The key is the usage of the input, not its port number: an input on port 11 used as 6908 is
    // found under 6908.
    if (!store.get_uncertainty_by_gid(static_cast<unsigned>(iterm->get_my_node()->get_id()), iterm->get_any_usage_as(), 0,
                                      static_cast<unsigned short>(iterm->get_literal_index()),
                                      static_cast<tis_delay_adder_types>(adder), &v[0], &v[1], &v[2], &v[3]))
        return {};
    return std::vector<int>(v, v + 4);
}

std::vector<int> uncertainty(TIS_MANAGER_IMPL& store, const CDB_ATOM_OTERM* oterm, int adder)
{
    int v[4] = {};
    // Outputs are keyed by their port type, so a usage set on the term plays no part in this
    // lookup.
    if (!store.get_uncertainty_by_gid(static_cast<unsigned>(oterm->get_my_node()->get_id()), oterm->get_port_type(), 0,
                                      static_cast<unsigned short>(oterm->get_literal_index()),
                                      static_cast<tis_delay_adder_types>(adder), &v[0], &v[1], &v[2], &v[3]))
        return {};
    return std::vector<int>(v, v + 4);
}

// Adds an input whose port and usage differ, so a test can tell which of the two a rule goes by.
CDB_ATOM_ITERM* used_input(CDB_ATOM_NODE* atom, int port, int usage, bool used, int literal = 0)
{
    B::set_enum_setting(atom, CGA_ENUM_PHYSICAL_PORT, 0);
    CDB_ATOM_ITERM* iterm = B::add_iterm(atom, static_cast<DB_INPUT_PORT_TYPE>(port), literal);
    B::set_usage(iterm, static_cast<DB_INPUT_PORT_TYPE>(usage));
    // Bit 0x40 marks the input as used. The unused case sets all six bits below it instead of 0,
    // so a check for any flag at all would be caught.
    B::set_flags(iterm, used ? 0x40u : 0x3fu);
    return iterm;
}

// The base device is looked at first and the family only when no device rule fits: device 251 with
// family 8 gives 80, whereas device 1 with family 8 gives 15. Family 51 has no rule and ends in a
// fatal error.
TEST(TisDqsUncertainty, ReadFifoClocksTakeTheUncertaintyOfTheBaseDeviceOrFamily)
{
    const struct
    {
        int device;
        int family;
        int c;  // 0: "Unsupported family"
    } rows[] = {
        {77, 12, 30},  {78, 18, 30},   // base device 77 whatever the family
        {251, 8, 80},  {252, 8, 80},   // base device 251
        {271, 12, 80}, {269, 18, 80},  // base device 271: itself, and the die that has it as base
        {1, 8, 15},    {1, 18, 40},    {1, 12, 40},  {1, 51, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.device) + "/" + std::to_string(row.family));
        TIS_TEST_HARD_BLOCK world;
        CDB_ATOM_NODE* fifo = world.add_atom(573, "top|fifo", {});
        CDB_ATOM_NODE* other = world.add_atom(574, "top|other", {});
        CDB_ATOM_ITERM* clock = used_input(fifo, 11, 6908, true, 1);
        // This input and the next two each miss one condition: the used flag, usage 6908, or an
        // atom of type 573.
        CDB_ATOM_ITERM* unused = used_input(fifo, 12, 6908, false);
        CDB_ATOM_ITERM* other_usage = used_input(fifo, 13, 6907, true);
        CDB_ATOM_ITERM* other_atom = used_input(other, 11, 6908, true);
        make_current_device(row.device, row.family);
        TIS_MANAGER_IMPL store;
        TIS_PHYSICAL_TIMING_API api(&store, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER);
        TIS_JV_IR_IOREGDQS16_TIMING_ANNOTATOR annotator(nullptr, &api, false, false, false);
        TIS_CELL_ARC_TABLE table;
        U2B_ATOM_CONTENT atoms;
        // The atom of the other type comes first, so the annotator has to go past it to reach the
        // FIFO.
        atoms.push_back(other);
        atoms.push_back(fifo);
        if (row.c == 0)
        {
            EXPECT_FATAL_INTERNAL_ERROR(annotator.annotate_clock_uncertainty(atoms, table), "Unsupported family", "TIS");
            continue;
        }
        annotator.annotate_clock_uncertainty(atoms, table);
        // The expected four values are the row's figure twice positive and twice negative, such as
        // 30, 30, -30, -30 for device 77.
        EXPECT_EQ(uncertainty(store, clock, 5), (std::vector<int>{row.c, row.c, -row.c, -row.c}));
        for (const CDB_ATOM_ITERM* left : {unused, other_usage, other_atom})
            EXPECT_TRUE(uncertainty(store, left, 5).empty());
    }
}

// The atom list is empty, yet both calls fail: the device is checked before any atom is looked at.
TEST(TisDqsUncertainty, NeedsACurrentDeviceWithBasicInformationEvenWithoutFifos)
{
    TIS_TEST_HARD_BLOCK world;
    TIS_MANAGER_IMPL store;
    TIS_PHYSICAL_TIMING_API api(&store, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER);
    TIS_JV_IR_IOREGDQS16_TIMING_ANNOTATOR annotator(nullptr, &api, false, false, false);
    TIS_CELL_ARC_TABLE table;
    // A device built without create_basic_info(), which gets past the check for a device and fails
    // at the next one.
    dmgr_test_set_current_device(DEV_TEST_DEVICE_BUILDER().build());
    EXPECT_FATAL_INTERNAL_ERROR(annotator.annotate_clock_uncertainty(U2B_ATOM_CONTENT(), table), "device_basic_info != NULL", "TIS");
    dmgr_test_set_current_device(nullptr);
    EXPECT_FATAL_INTERNAL_ERROR(annotator.annotate_clock_uncertainty(U2B_ATOM_CONTENT(), table), "device != NULL", "TIS");
}

// Four type numbers share one rule. An input needs usage 71 and the used flag and is stored under
// adder type 3; an output needs usage 22 and a connection and is stored under adder type 5.
TEST(TisPhyClockUncertainty, UsedClockInputsAndConnectedClockOutputsOfEveryClass)
{
    for (const int type : {80, 81, 82, 109})
    {
        SCOPED_TRACE(type);
        TIS_TEST_HARD_BLOCK world;
        CDB_ATOM_NODE* tree = world.add_atom(300, "top|phyclk", {});
        CDB_ATOM_NODE* sink = world.add_atom(301, "top|sink", {});
        CDB_ATOM_ITERM* in = used_input(tree, 5, 71, true);
        CDB_ATOM_ITERM* unused = used_input(tree, 6, 71, false, 2);
        CDB_ATOM_ITERM* other_usage = used_input(tree, 7, 70, true);
        // Port 8 with usage 22: the annotator chooses the output by its usage, while the stored
        // value is found under port 8.
        CDB_ATOM_OTERM* out = B::add_oterm(tree, static_cast<DB_OUTPUT_PORT_TYPE>(8));
        B::set_usage(out, static_cast<DB_OUTPUT_PORT_TYPE>(22));
        B::connect(out, B::add_iterm(sink, static_cast<DB_INPUT_PORT_TYPE>(1)));
        // Has the right usage but no sink, so it must stay without a value.
        CDB_ATOM_OTERM* unconnected = B::add_oterm(tree, static_cast<DB_OUTPUT_PORT_TYPE>(9));
        B::set_usage(unconnected, static_cast<DB_OUTPUT_PORT_TYPE>(22));
        // The counterpart: connected, but without the usage set, so a connection alone is not
        // enough.
        CDB_ATOM_OTERM* other_out = B::add_oterm(tree, static_cast<DB_OUTPUT_PORT_TYPE>(10));
        B::connect(other_out, B::add_iterm(sink, static_cast<DB_INPUT_PORT_TYPE>(2)));
        TIS_MANAGER_IMPL store;
        TIS_PHYSICAL_TIMING_API api(&store, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER);
        std::unique_ptr<TIS_PHYSICAL_TIMING_ANNOTATOR> annotator(
            tis_create_block_annotator(type, nullptr, &api, false, false, false, nullptr));
        TIS_CELL_ARC_TABLE table;
        U2B_ATOM_CONTENT atoms;
        atoms.push_back(tree);
        annotator->annotate_clock_uncertainty(atoms, table);
        EXPECT_EQ(uncertainty(store, in, 3), (std::vector<int>{20, 20, -20, -20}));
        EXPECT_EQ(uncertainty(store, out, 5), (std::vector<int>{20, 20, -20, -20}));
        EXPECT_TRUE(uncertainty(store, unused, 3).empty());
        EXPECT_TRUE(uncertainty(store, other_usage, 3).empty());
        EXPECT_TRUE(uncertainty(store, unconnected, 5).empty());
        EXPECT_TRUE(uncertainty(store, other_out, 5).empty());
    }
}
}  // namespace
