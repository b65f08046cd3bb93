/*
 * Tests hard-block timing on a small made-up chip in three stages: choosing an annotator per block
 * type, annotating and querying delays, and supplying block contents through a proxy. Arcs given
 * to the test chip pass through a translator into a TIS_MANAGER_IMPL, which is then asked by atom,
 * port pair or routing element. Switches, translators and the current device are set through free
 * functions instead of objects, so each test sets them before the step that reads them. Misuse is
 * checked by the text of the fatal internal error it raises.
 */
#include "tis_physical_timing_api.h"

#include <gtest/gtest.h>

#include "cfg.h"
#include "cga_interface.h"
#include "dmgr_test.h"
#include "msg_test.h"
#include "tis_manager_impl.h"
#include "tis_physical_timing_block_annotators.h"
#include "tis_test_hard_block.h"
#include "u2b_translator.h"

namespace
{
// The text must match in full and the record must be of the debug kind, so a message of another
// kind with the same words does not count.
bool traced(const MSG_TEST_CAPTURE& capture, const std::string& text)
{
    for (const MSG_TEST_RECORD& r : capture.messages())
        if (r.kind == MSG_TEST_DEBUG && r.text == text)
            return true;
    return false;
}

// --- Loader ----------------------------------------------------------------------------------

class TisLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        msg_test_set_debug_level(2);
        // These types get an empty translator, which is enough for loading. A type left out, such
        // as 120, has none and ends up without an annotator whatever its switches say.
        for (int type : {41, 50, 65, 66, 68, 69, 70, 98, 99, 102, 103, 104, 105, 106})
            b2t_test_set_translator(static_cast<TINFO_NETLIST_ENUM>(type), B2T_TEST_TRANSLATOR());
        // Transient data may be initialized once per interface object; a second call is a fatal
        // error. Tests of this fixture therefore start from here and do not repeat it.
        m_api.initialize_transient_info(m_world.chip(), {});
    }

    // Declaration order matters: m_api receives the address of m_store, so the store has to be
    // built before it and destroyed after it.
    TIS_TEST_HARD_BLOCK m_world;
    TIS_MANAGER_IMPL m_store;
    TIS_PHYSICAL_TIMING_API m_api{&m_store, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER};
};

// Expected outcome of loading one type. The prefit and debug columns are compared only when
// annotated is true; in the other rows they are fillers.
struct LOADER_ROW
{
    int type;
    bool annotated;
    bool prefit;
    bool debug;
};

// Loads a type and compares the annotator's flags. A failed ASSERT leaves only this helper, so the
// caller goes on with its next row, and the trace names the type that failed. A null annotator is
// a normal answer for a type that was loaded but not enabled.
void expect_loaded(TIS_PHYSICAL_TIMING_API& api, const LOADER_ROW& row, bool dmfs = false)
{
    SCOPED_TRACE(row.type);
    api.load_block_annotator(row.type);
    const TIS_PHYSICAL_TIMING_ANNOTATOR* annotator = api.get_block_annotator(row.type);
    ASSERT_EQ(annotator != nullptr, row.annotated);
    if (annotator != nullptr)
    {
        EXPECT_EQ(annotator->is_prefit_enabled(), row.prefit);
        EXPECT_EQ(annotator->is_debug(), row.debug);
        EXPECT_EQ(annotator->is_use_dmfs(), dmfs);
    }
}

TEST_F(TisLoaderTest, GroupsAndPerTypeSwitchesDecideOncePerType)
{
    TIS_TEST_ANNOTATOR_PROVIDER provider;
    MSG_TEST_CAPTURE capture;
    msg_test_set_debug_level(2);
    // A type's switch key ends in a name for type 65 and in the number in parentheses for 41, 50
    // and 99. All are set before the first load because a type's decision is final once made.
    cfg_set_value("TIS_ENABLE_BCM_IP_TINFO_NETLIST_ENUM(50)", "off");
    cfg_set_on("TIS_PREFIT_ENABLE_BCM_IP_WOLMERKV_VBCM_LUTRAM_LA_MLAB");
    cfg_set_on("TIS_DEBUG_BCM_IP_TINFO_NETLIST_ENUM(41)");
    cfg_set_on("TIS_ENABLE_BCM_IP_TINFO_NETLIST_ENUM(99)");
    // Without switches, group A types are on with prefit, group B types on without it and group C
    // types off. So 50 needs an "off" to lose its annotator, 99 an "on" to gain one, and 65
    // differs from 66 only by its prefit switch.
    const LOADER_ROW rows[] = {
        {41, true, true, true},     // group A, its own debug switch
        {50, false, false, false},  // group A, switched off
        {65, true, true, false},    // group B, its own prefit switch
        {66, true, false, false},   // group B
        {68, false, false, false},  // group C
        {69, true, false, false},   // group B
        {70, false, false, false},
        {98, false, false, false},  // PLLs
        {99, true, false, false},   // group C, switched on
        {102, false, false, false},
        {103, false, false, false},
        {104, true, true, false},  // fractional PLLs
        {105, true, true, false},
        {106, true, true, false},
        {120, false, false, false},  // no translator
    };
    for (const LOADER_ROW& row : rows)
        expect_loaded(m_api, row);
    // Both ways of being disabled leave the trace: 68 is off by default, 50 by its switch. Type
    // 120 also has no annotator, but for want of a translator, and must not be reported as
    // disabled.
    EXPECT_TRUE(traced(capture, "BCM Timing Disabled: TINFO_NETLIST_ENUM(68)"));
    EXPECT_TRUE(traced(capture, "BCM Timing Disabled: TINFO_NETLIST_ENUM(50)"));
    EXPECT_FALSE(traced(capture, "BCM Timing Disabled: TINFO_NETLIST_ENUM(120)"));

    // A second call reads no switch and changes nothing.
    const std::size_t created = provider.created_types().size();
    // Both switches now contradict what was decided: 68 was off and 69 on. Unchanged answers show
    // that the first decision is kept, and the equal count that no second annotator was created
    // for 69.
    cfg_set_on("TIS_ENABLE_BCM_IP_TINFO_NETLIST_ENUM(68)");
    cfg_set_value("TIS_ENABLE_BCM_IP_TINFO_NETLIST_ENUM(69)", "off");
    expect_loaded(m_api, {68, false, false, false});
    expect_loaded(m_api, {69, true, false, false});
    EXPECT_EQ(provider.created_types().size(), created);

    // The valid range is half open. 344 fails its upper test and -1 its lower one, for loading and
    // for asking alike.
    for (int type : {344, -1})
    {
        EXPECT_FATAL_INTERNAL_ERROR(
            m_api.load_block_annotator(type),
            "( netlist_type >= TINFO_NETLIST_BEGIN) && (netlist_type < TINFO_NETLIST_MAX )", "TIS");
        EXPECT_FATAL_INTERNAL_ERROR(
            m_api.get_block_annotator(type),
            "( netlist_type >= TINFO_NETLIST_BEGIN) && (netlist_type < TINFO_NETLIST_MAX )", "TIS");
    }
    // 200 lies in the range but was never loaded, which is an error in the caller. This differs
    // from 120 above, which was loaded and answers null.
    EXPECT_FATAL_INTERNAL_ERROR(m_api.get_block_annotator(200), "m_load_block_annotator[netlist_type]", "TIS");
}

TEST_F(TisLoaderTest, ProcessWideSwitchesSetTheDefaultsOfEveryType)
{
    TIS_TEST_ANNOTATOR_PROVIDER provider;
    // The fixture has already initialized the interface, so these keys take effect only if they
    // are read at the first load or later, not during initialization.
    for (const char* key : {"TIS_ENABLE_BCM_IP_ALL", "TIS_DEBUG_BCM_IP_ALL", "TIS_USE_DMFS_BCM_IP_ALL",
                            "TIS_PREFIT_ENABLE_BCM_IP_ALL"})
        cfg_set_on(key);
    // A type's own switch beats the process-wide one: 41 stays off although all types are enabled.
    cfg_set_value("TIS_ENABLE_BCM_IP_TINFO_NETLIST_ENUM(41)", "off");
    // Types 70 and 98 are off by default, and 66 has neither prefit nor debug by default, so their
    // rows show the process-wide values replacing the group defaults.
    const LOADER_ROW rows[] = {
        {41, false, false, false},
        {66, true, true, true},
        {70, true, true, true},
        {98, true, true, true},
    };
    for (const LOADER_ROW& row : rows)
        expect_loaded(m_api, row, true);
    // Read once: later changes do not count for types loaded later.
    cfg_set_value("TIS_ENABLE_BCM_IP_ALL", "off");
    expect_loaded(m_api, {68, true, true, true}, true);
}

TEST_F(TisLoaderTest, TypesPickTheirAnnotatorClass)
{
    expect_loaded(m_api, {50, true, true, false});  // the base class
    m_api.load_block_annotator(69);
    EXPECT_NE(dynamic_cast<LAB_TIMING_ANNOTATOR*>(m_api.get_block_annotator(69)), nullptr);
    m_api.load_block_annotator(104);
    EXPECT_NE(dynamic_cast<JV_FFPLL_TIMING_ANNOTATOR*>(m_api.get_block_annotator(104)), nullptr);
    // 103 is off unless switched on, so it is enabled first to let the load get as far as needing
    // the device that the next line takes away.
    cfg_set_on("TIS_ENABLE_BCM_IP_TINFO_NETLIST_ENUM(103)");
    dmgr_test_set_current_device(nullptr);
    EXPECT_FATAL_INTERNAL_ERROR(m_api.load_block_annotator(103), "m_device != 0", "TIS");
}

// --- Interface -------------------------------------------------------------------------------

constexpr std::uint64_t API_P_D = 0x11;
constexpr std::uint64_t API_P_Q = 0x12;
constexpr std::uint64_t API_P_RE = 0x13;
const DB_PORT_ID API_D = tis_test_port(0, 7);
const DB_PORT_ID API_Q = tis_test_port(1, 3);

// A chip of one register whose block (type 50) has the arc D -> Q (min_rr and max_rr missing)
// and Q -> routing element 500.
struct ONE_REGISTER
{
    explicit ONE_REGISTER(int family = 51) : world(family)
    {
        atom = world.add_atom(188, "top|q", {50});
        B2T_TEST_TRANSLATOR translator;
        // The map turns the three ids used by the arcs into ports: two of them belong to the atom,
        // the third is routing element 500. That makes the first arc below a cell arc of the atom
        // and the second one the delay of the element.
        translator.port_map = {{API_P_D, U2B_PORT(0, API_D), 0},
                               {API_P_Q, U2B_PORT(0, API_Q), 0},
                               {API_P_RE, U2B_PORT::make_re_port(500, static_cast<DEV_ELEMENT_ENUM>(3), 0), 1}};
        b2t_test_set_translator(static_cast<TINFO_NETLIST_ENUM>(50), translator);
        // Slot i of the delays holds the base plus i picoseconds, in the order min rr, rf, fr, ff,
        // then max rr, rf, fr, ff. With base 1e-10, max_fr in slot 6 is 106 ps. Dropping both rr
        // values forces a query to merge them from fr.
        BCM_TIMING_ARC arc = tis_test_arc(API_P_D, API_P_Q, 1e-10f);
        arc.m_delays.m_delays[TAPI_DELAY_MIN_RR] = DTM_ILLEGAL_FLOAT_DELAY;
        arc.m_delays.m_delays[TAPI_DELAY_MAX_RR] = DTM_ILLEGAL_FLOAT_DELAY;
        world.add_arc(50, arc);
        world.add_arc(50, tis_test_arc(API_P_Q, API_P_RE, 3e-10f));
    }
    TIS_TEST_HARD_BLOCK world;
    CDB_ATOM_NODE* atom;
};

TEST(TisPhysicalTimingApi, StoreGateRunsTheInterfaceAndAnswersFromItsCache)
{
    cfg_set_value("tis_use_zv_bcm_timing_flow", "off");
    // The runs column is the answer expected from all four calls below, so a family that is
    // refused must also report no support for the atom or the routing element.
    const struct
    {
        int family;
        bool post_fit;
        bool runs;
    } rows[] = {{51, false, true}, {8, true, true}, {18, false, false}, {12, true, false}, {7, true, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.family);
        ONE_REGISTER chip(row.family);
        TIS_MANAGER_IMPL store;
        // The store gets model and corner before annotating; the tests that build the interface
        // themselves pass the same two to its constructor.
        store.set_timing_model(TIS_TEST_HARD_BLOCK::MODEL);
        store.set_timing_corner(TIS_TEST_HARD_BLOCK::CORNER);
        EXPECT_EQ(store.annotate_bcm_netlist(chip.world.chip(), row.post_fit), row.runs);
        EXPECT_EQ(store.is_bcm_flow_supported(chip.atom), row.runs);
        EXPECT_EQ(store.is_re_bcm_flow_supported(500), row.runs);
        EXPECT_EQ(store.incremental_annotate_timing(chip.world.chip(), {chip.atom}, row.post_fit), row.runs);
        if (!row.runs)
            continue;
        // Support is answered per routing element: 500 was reached by an arc, 501 was not.
        EXPECT_FALSE(store.is_re_bcm_flow_supported(501));
        TAPI_TIMING_EDGE_DELAYS d;
        ASSERT_TRUE(store.get_cell_delay(&d, chip.atom, API_D, API_Q));
        EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MAX_RR], 106e-12f);  // merged from max_fr
        ASSERT_TRUE(store.get_re_delay(500, &d));
        // The second arc has base 300 ps and max_ff is slot 7, which gives 307 ps. Nothing was
        // removed from this arc, so no merging is involved.
        EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MAX_FF], 307e-12f);
        std::vector<TAPI_TIMING_EDGE_ARC> arcs;
        ASSERT_TRUE(store.get_cell_arcs(0, arcs));
        ASSERT_EQ(arcs.size(), 1u);
        EXPECT_EQ(arcs[0].m_delays.m_delays[TAPI_DELAY_MAX_RR], DTM_ILLEGAL_FLOAT_DELAY);  // cached as annotated
    }
}

TEST(TisPhysicalTimingApi, CellDelayQueries)
{
    ONE_REGISTER chip;
    TIS_MANAGER_IMPL store;
    TIS_PHYSICAL_TIMING_API api(&store, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER);
    TAPI_TIMING_EDGE_DELAYS d;
    EXPECT_FALSE(api.get_cell_delay(&d, chip.atom, API_D, API_Q));  // before any annotation
    EXPECT_TRUE(api.annotate_bcm_netlist(chip.world.chip(), true));
    EXPECT_FALSE(api.get_cell_delay(&d, nullptr, API_D, API_Q));

    // Arcs, but none between the ports: false, and the caller's values merged.
    d = tis_test_delays({{TAPI_DELAY_MIN_FR, 5.0f}, {TAPI_DELAY_MAX_FF, 6.0f}});
    // The arc runs from D to Q only, so the reversed pair is not found. The output is still
    // changed: min_rr takes 5 from min_fr and max_rf takes 6 from max_ff, as each pair shares an
    // output edge. min_ff stays missing because min_rf is missing too. A caller must not count on
    // its values surviving a false answer.
    EXPECT_FALSE(api.get_cell_delay(&d, chip.atom, API_Q, API_D));
    EXPECT_EQ(d.m_delays[TAPI_DELAY_MIN_RR], 5.0f);
    EXPECT_EQ(d.m_delays[TAPI_DELAY_MAX_RF], 6.0f);
    EXPECT_EQ(d.m_delays[TAPI_DELAY_MIN_FF], DTM_ILLEGAL_FLOAT_DELAY);

    ASSERT_TRUE(api.get_cell_delay(&d, chip.atom, API_D, API_Q));
    // min_rr was removed from the arc and is filled from min_fr in slot 2, 100 + 2 ps; max_ff is
    // read directly from slot 7.
    EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MIN_RR], 102e-12f);
    EXPECT_FLOAT_EQ(d.m_delays[TAPI_DELAY_MAX_FF], 107e-12f);
}

TEST(TisPhysicalTimingApi, FastestSlowModelTakesTheCornerOfTheOperatingConditions)
{
    for (const dat_timing_models model : {DAT_TIMING_MODEL_FASTEST_SLOW, DAT_TIMING_MODEL_SLOW})
    {
        SCOPED_TRACE(model);
        TIS_TEST_HARD_BLOCK world;
        dmgr_test_set_speed_enum_for_model(model, DEV_SPEED_6);
        // The corner is registered for the fastest slow model in both rounds. Only the round that
        // uses this model may pick it up; the plain slow model keeps the corner passed to the
        // constructor.
        dmgr_test_add_timing_corner(1, DAT_TIMING_MODEL_FASTEST_SLOW, 0, 0, 0, DEV_TIMING_MODEL_1200MV_N40C);
        // No store is needed here, since only the transient data is initialized and nothing is
        // annotated.
        TIS_PHYSICAL_TIMING_API api(nullptr, model, TIS_TEST_HARD_BLOCK::CORNER);
        api.initialize_transient_info(world.chip(), {});
        EXPECT_EQ(api.get_timing_corner(), model == DAT_TIMING_MODEL_FASTEST_SLOW ? DEV_TIMING_MODEL_1200MV_N40C
                                                                                  : TIS_TEST_HARD_BLOCK::CORNER);
        EXPECT_TRUE(api.is_transient_info_initialized());
        EXPECT_FATAL_INTERNAL_ERROR(api.initialize_transient_info(world.chip(), {}), "!m_transient_info_initialized",
                                    "TIS");
    }
    TIS_TEST_HARD_BLOCK world;
    // Without a current device there is no valid device enum, and initialization stops with a
    // fatal error.
    dmgr_test_set_current_device(nullptr);
    TIS_PHYSICAL_TIMING_API api;
    EXPECT_EQ(api.get_timing_model(), DAT_INVALID_MODEL);
    EXPECT_FATAL_INTERNAL_ERROR(api.initialize_transient_info(world.chip(), {}), "device_enum != DEV_DEVICE_INVALID",
                                "TIS");
}

TEST(TisPhysicalTimingApi, AtomWithoutLocationAndUncertainties)
{
    TIS_TEST_HARD_BLOCK world;
    CDB_ATOM_NODE* atom = world.add_atom(188, "top|q", {});
    CDB_ATOM_ITERM* d = CDB_TEST_NETLIST_BUILDER::add_iterm(atom, static_cast<DB_INPUT_PORT_TYPE>(7), 2);
    CDB_ATOM_OTERM* q = CDB_TEST_NETLIST_BUILDER::add_oterm(atom, static_cast<DB_OUTPUT_PORT_TYPE>(3), 1);
    // The lookups below take the atom id, the port type, this physical port number and the index
    // of the terminal. The output shows which is which: physical port 2, index 1.
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(atom, CGA_ENUM_PHYSICAL_PORT, 2);
    TIS_MANAGER_IMPL store;
    TIS_PHYSICAL_TIMING_API api(&store, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER);
    int x = 0, y = 0, sub = 0;
    EXPECT_FALSE(api.get_atom_location(atom, &x, &y, &sub));
    // The outputs started at 0, so -1 in all three proves that they are written even when the
    // answer is false.
    EXPECT_EQ(std::vector<int>({x, y, sub}), std::vector<int>({-1, -1, -1}));
    EXPECT_FATAL_INTERNAL_ERROR(api.get_atom_location(nullptr, &x, &y, &sub), "node != NULL", "TIS");

    api.set_uncertainty_by_iterm(d, static_cast<tis_delay_adder_types>(5), 1, 2, 3, 4);
    // Called without values, the output setter falls back on its defaults, which the last lookup
    // finds under adder type 5 as 20, 20, -20, -20.
    api.set_uncertainty_by_oterm(q);
    int values[4] = {};
    ASSERT_TRUE(store.get_uncertainty_by_gid(0, static_cast<DB_INPUT_PORT_TYPE>(7), 2, 2,
                                             static_cast<tis_delay_adder_types>(5), &values[0], &values[1],
                                             &values[2], &values[3]));
    EXPECT_EQ(std::vector<int>(values, values + 4), std::vector<int>({1, 2, 3, 4}));
    ASSERT_TRUE(store.get_uncertainty_by_gid(0, static_cast<DB_OUTPUT_PORT_TYPE>(3), 2, 1,
                                             static_cast<tis_delay_adder_types>(5), &values[0], &values[1],
                                             &values[2], &values[3]));
    EXPECT_EQ(std::vector<int>(values, values + 4), std::vector<int>({20, 20, -20, -20}));
    EXPECT_FATAL_INTERNAL_ERROR(api.set_uncertainty_by_oterm(nullptr),
                                "Oterm cannot be NULL for get_uncertainty_by_oterm()", "TIS");
}

// --- Proxy -----------------------------------------------------------------------------------

TEST(TisU2bProxy, BlockContentsComeFromTheNetlistOrATranslation)
{
    TIS_TEST_HARD_BLOCK world;
    CDB_ATOM_NODE* ram = world.add_atom(188, "ram", {});
    CDB_ATOM_NODE* mate = world.add_atom(188, "mate", {});
    CDB_ATOM_NODE* dqs = world.add_atom(188, "dqs", {});
    CDB_ATOM_NODE* lone = world.add_atom(188, "lone", {});
    CDB_ATOM_NODE* lutram = world.add_atom(190, "lutram", {});
    U2B_BCM_NETLIST blocks;
    U2B_ATOM_CONTENT ram_atoms;
    ram_atoms.push_back(ram);
    ram_atoms.push_back(mate);
    // The id lists follow the order in which the atoms were added above: ram 0, mate 1, dqs 2. An
    // atom inserted before them would shift these ids.
    blocks.add_block(std::make_unique<U2B_BCM_CONTENT>(50, "ram block"), ram_atoms, {0, 1});
    U2B_ATOM_CONTENT dqs_atoms;
    dqs_atoms.push_back(dqs);
    blocks.add_block(std::make_unique<U2B_BCM_CONTENT>(119, "dqs block"), dqs_atoms, {2});
    U2B_CONFIG_DB configs;
    auto config = std::make_unique<U2B_CONFIG>();
    // Only dqs gets a configuration in the database. That is why a type 129 request for lone fails
    // below, while type 50 is translated for it without one.
    config->add_atom(dqs);
    configs.add_config(std::move(config));
    u2b_test_set_translation(dqs, 119, "dqs translated");
    u2b_test_set_translation(lone, 129, "lone translated");
    u2b_test_set_translation(lutram, 190, "lutram translated", true);
    CDB_CHIP_DB_ENTRY* chip = world.chip(&configs, &blocks);

    // A known start value for the atom id counter, so that each block below can tell whether using
    // a proxy left it changed.
    CDB_ATOM_NODE::reset_next_id(1000);
    {
        TIS_U2B_PROXY proxy(chip, false);
        U2B_ATOM_CONTENT atoms;
        // Asking by mate finds the block that ram shares with it, and the output list receives
        // both atoms.
        U2B_BCM_CONTENT* content = proxy.get_bcm_content(mate, atoms, 50);
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->get_name(), "ram block");
        EXPECT_EQ(atoms.size(), 2u);
        EXPECT_EQ(proxy.get_bcm_content(lone, atoms, 129), nullptr);  // 129 needs a configuration
        // The list held two atoms from the previous call. It was emptied and now holds one, even
        // though no content was returned.
        EXPECT_EQ(atoms.size(), 1u);
    }
    EXPECT_EQ(CDB_ATOM_NODE::s_next_id, 1000u);  // the proxy made no content

    {
        TIS_U2B_PROXY proxy(chip, false);
        U2B_ATOM_CONTENT atoms;
        U2B_BCM_CONTENT* content = proxy.get_bcm_content(dqs, atoms, 119);
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->get_name(), "dqs translated");  // 119 translates although the netlist knows it
        content = proxy.get_bcm_content(lutram, atoms, 65);
        ASSERT_NE(content, nullptr);  // the LUTRAM's own slice configuration was at hand
        EXPECT_EQ(content->get_name(), "lutram translated");
        EXPECT_EQ(proxy.get_bcm_content(lone, atoms, 50)->get_name(), "lone translated");
        // As the last statement in the proxy's scope, this can only be undone by the proxy's
        // destructor. The check after the brace therefore proves that ids used up during
        // translation are given back, from 2000 to 1000.
        CDB_ATOM_NODE::reset_next_id(2000);  // atoms made while translating
    }
    EXPECT_EQ(CDB_ATOM_NODE::s_next_id, 1000u);
}

TEST(TisU2bProxy, ConfigurationDatabaseBySynchronisationAndFamily)
{
    {
        TIS_TEST_HARD_BLOCK world(8);
        U2B_CONFIG_DB configs;
        // With this flag set, the proxy uses the chip's own database instead of making one. It
        // synchronises kinds 0 and 1 once each and leaves kind 2 alone.
        configs.set_fpp_has_run(true);
        TIS_U2B_PROXY proxy(world.chip(&configs), true);
        EXPECT_EQ(proxy.get_u2b_config_db(), &configs);
        EXPECT_EQ(configs.get_synch_count(0), 1);
        EXPECT_EQ(configs.get_synch_count(1), 1);
        EXPECT_EQ(configs.get_synch_count(2), 0);
    }
    // Here the chip has no database. Families 51 and 12 get a new one after the fit, 51 gets none
    // before it, and 7 gets none even after it. Kind 2 is synchronised in each new one, kind 0
    // only for family 12.
    const struct
    {
        int family;
        bool post_fit;
        bool made;
        int ioreg_synchs;
    } rows[] = {{51, true, true, 0}, {12, true, true, 1}, {51, false, false, 0}, {7, true, false, 0}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.family);
        TIS_TEST_HARD_BLOCK world(row.family);
        TIS_U2B_PROXY proxy(world.chip(), row.post_fit);
        ASSERT_EQ(proxy.get_u2b_config_db() != nullptr, row.made);
        if (row.made)
        {
            EXPECT_EQ(proxy.get_u2b_config_db()->get_synch_count(0), row.ioreg_synchs);
            EXPECT_EQ(proxy.get_u2b_config_db()->get_synch_count(2), 1);
        }
    }
}
}  // namespace
