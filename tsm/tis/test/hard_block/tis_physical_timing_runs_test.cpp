#include "tis_physical_timing_api.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <set>
#include <sstream>

#include "bcm_timing_test.h"
#include "pdb.h"
#include "cfg.h"
#include "cga_interface.h"
#include "msg_test.h"
#include "par_test.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"
#include "thr.h"
#include "tis_manager_impl.h"
#include "tis_pdb_io.h"
#include "tis_test_hard_block.h"

namespace
{
constexpr std::uint64_t RUNS_P_D = 0x11;
constexpr std::uint64_t RUNS_P_Q = 0x12;
constexpr std::uint64_t RUNS_P_RE = 0x13;
const DB_PORT_ID RUNS_D = tis_test_port(0, 7);
const DB_PORT_ID RUNS_Q = tis_test_port(1, 3);

// The types of the base annotator that are annotated by default, also before fitting.
const int BASE_TYPES[] = {41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56,
                          57, 58, 59, 60, 61, 62, 63, 64, 71, 73, 74, 75, 76, 77, 78, 79};

// A world whose blocks are listed in a hard-block netlist; each block type has a translator.
class RUN_WORLD
{
public:
    explicit RUN_WORLD(int family = 51) : world(family) {}

    // A block of `type` over atoms of these atom types; every atom has the block's type.  With
    // `arcs`, the first atom has the arc D -> Q and Q reaches routing element `gid`.
    std::vector<CDB_ATOM_NODE*> add_block(int type, const std::vector<int>& atom_types, bool arcs = false,
                                          unsigned gid = 0, const std::string& name = "")
    {
        std::vector<CDB_ATOM_NODE*> atoms;
        U2B_ATOM_CONTENT content;
        std::vector<unsigned> ids;
        for (int atom_type : atom_types)
        {
            atoms.push_back(world.add_atom(atom_type, name.empty() ? "blk" + std::to_string(type) : name, {type}));
            content.push_back(atoms.back());
            ids.push_back(static_cast<unsigned>(atoms.back()->get_id()));
        }
        blocks.add_block(std::make_unique<U2B_BCM_CONTENT>(type, "block"), content, ids);
        B2T_TEST_TRANSLATOR translator;
        if (arcs)
        {
            const unsigned atom = ids.front();
            translator.port_map = {{RUNS_P_D, U2B_PORT(atom, RUNS_D), 0},
                                   {RUNS_P_Q, U2B_PORT(atom, RUNS_Q), 0},
                                   {RUNS_P_RE, U2B_PORT::make_re_port(gid, static_cast<DEV_ELEMENT_ENUM>(3), 0), 1}};
            world.add_arc(type, tis_test_arc(RUNS_P_D, RUNS_P_Q, 1e-10f * static_cast<float>(type)));
            world.add_arc(type, tis_test_arc(RUNS_P_Q, RUNS_P_RE, 1e-11f * static_cast<float>(type)));
        }
        else
        {
            bcm_test_set_settings(static_cast<DEV_FAMILY_ENUM>(world.family()), static_cast<TINFO_NETLIST_ENUM>(type),
                                  {"none"});
        }
        b2t_test_set_translator(static_cast<TINFO_NETLIST_ENUM>(type), translator);
        return atoms;
    }

    CDB_CHIP_DB_ENTRY* chip(U2B_CONFIG_DB* configs = nullptr) { return world.chip(configs, &blocks); }

    TIS_TEST_HARD_BLOCK world;
    U2B_BCM_NETLIST blocks;
};

// The run's trace of its list counts.
std::string list_counts(const MSG_TEST_CAPTURE& capture)
{
    std::string found;
    for (const MSG_TEST_RECORD& r : capture.messages())
        if (r.kind == MSG_TEST_DEBUG && r.text.rfind("BCM annotation processing ", 0) == 0)
            found = r.text;
    return found;
}

std::vector<int> block_types(const TIS_TEST_ANNOTATOR_PROVIDER& provider)
{
    std::vector<int> types;
    for (const auto& block : provider.blocks())
        types.push_back(block.netlist_type);
    std::sort(types.begin(), types.end());
    return types;
}

TEST(TisAnnotationRuns, LogicBlockIsAnnotatedOnceAndControllerBlocksRunSerially)
{
    // Atom ids close together, and far apart (the second block's atoms made after a jump of the
    // id counter), which the set-up keeps apart.
    for (const unsigned id_gap : {0u, 50000000u})
    {
        SCOPED_TRACE(id_gap);
        TIS_TEST_ANNOTATOR_PROVIDER provider;
        RUN_WORLD w;
        w.add_block(41, {187, 188});  // a logic cell and its register: one parallel list
        CDB_ATOM_NODE::reset_next_id(CDB_ATOM_NODE::s_next_id + id_gap);
        w.add_block(42, {187, 528});  // with a memory controller: serial
        TIS_PHYSICAL_TIMING_API api(nullptr, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER);
        MSG_TEST_CAPTURE capture;
        msg_test_set_debug_level(2);
        EXPECT_TRUE(api.annotate_bcm_netlist(w.chip(), true));
        // The controller is not marked handled: it starts a list of its own.
        EXPECT_EQ(list_counts(capture), "BCM annotation processing 2 serial tasks and 1 parallel tasks");
        EXPECT_EQ(block_types(provider), (std::vector<int>{41, 42, 42}));
        for (const auto& block : provider.blocks())
        {
            EXPECT_EQ(block.atom_ids.size(), 2u);
            EXPECT_FALSE(block.incremental);
            EXPECT_TRUE(block.post_fit);
            if (block.netlist_type == 42)
            {
                EXPECT_TRUE(block.on_calling_thread);
            }
        }
        EXPECT_EQ(cga_test_get_init_family(), static_cast<DEV_FAMILY_ENUM>(51));
    }
}

TEST(TisAnnotationRuns, IncrementalListsAnnotateEachBlockOnceWhicheverAtomsTheyName)
{
    // A logic block over a cell and its register, a lone cell and a block with a controller;
    // the lists name some of their atoms, in any order, and a block's atoms that a list does
    // not name may have ids beyond the listed ones.
    TIS_TEST_ANNOTATOR_PROVIDER provider;
    RUN_WORLD w;
    const std::vector<CDB_ATOM_NODE*> lab = w.add_block(41, {187, 188});
    const std::vector<CDB_ATOM_NODE*> lone = w.add_block(43, {187});
    const std::vector<CDB_ATOM_NODE*> controller = w.add_block(42, {187, 528});
    struct ROW
    {
        std::list<CDB_ATOM_NODE*> atoms;
        const char* counts;
        std::vector<int> types;
    };
    const ROW rows[] = {
        {{lab[0]}, "BCM annotation processing 0 serial tasks and 1 parallel tasks", {41}},
        {{lab[1]}, "BCM annotation processing 0 serial tasks and 1 parallel tasks", {41}},
        {{lab[1], lab[0]}, "BCM annotation processing 0 serial tasks and 1 parallel tasks", {41}},
        {{lone[0], lab[0], lab[1]}, "BCM annotation processing 0 serial tasks and 2 parallel tasks", {41, 43}},
        {{controller[0], lab[1]}, "BCM annotation processing 1 serial tasks and 1 parallel tasks", {41, 42}},
        {{controller[1], lone[0]}, "BCM annotation processing 1 serial tasks and 1 parallel tasks", {42, 43}},
    };
    TIS_PHYSICAL_TIMING_API api(nullptr, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER);
    for (std::size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(i);
        const std::size_t before = provider.blocks().size();
        TIS_U2B_PROXY proxy(w.chip(), true);
        MSG_TEST_CAPTURE capture;
        msg_test_set_debug_level(2);
        EXPECT_TRUE(api.incremental_annotate_timing(&proxy, rows[i].atoms.begin(), rows[i].atoms.end(), 0));
        EXPECT_EQ(list_counts(capture), rows[i].counts);
        std::vector<int> types;
        for (std::size_t b = before; b < provider.blocks().size(); ++b)
            types.push_back(provider.blocks()[b].netlist_type);
        std::sort(types.begin(), types.end());
        EXPECT_EQ(types, rows[i].types);
    }
}

TEST(TisAnnotationRuns, DisabledTypesAndPreFitDisabledTasksGetNoList)
{
    TIS_TEST_ANNOTATOR_PROVIDER provider;
    RUN_WORLD w;
    w.add_block(68, {187});  // disabled
    w.add_block(69, {187});  // after fitting only
    w.add_block(41, {187});
    TIS_PHYSICAL_TIMING_API api(nullptr, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER);
    MSG_TEST_CAPTURE capture;
    msg_test_set_debug_level(2);
    EXPECT_TRUE(api.annotate_bcm_netlist(w.chip(), false));
    EXPECT_EQ(list_counts(capture), "BCM annotation processing 0 serial tasks and 1 parallel tasks");
    EXPECT_EQ(block_types(provider), (std::vector<int>{41}));

    EXPECT_TRUE(api.annotate_bcm_netlist(w.chip(), true));  // after fitting 69 runs too
    EXPECT_EQ(block_types(provider), (std::vector<int>{41, 41, 69}));
}

TEST(TisAnnotationRuns, UnconfiguredDqsBlockIsDroppedBeforeFittingAndStopsAfter)
{
    TIS_TEST_ANNOTATOR_PROVIDER provider;
    RUN_WORLD w;
    const auto dqs = w.add_block(119, {300});
    TIS_PHYSICAL_TIMING_API api(nullptr, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER);
    EXPECT_TRUE(api.annotate_bcm_netlist(w.chip(), false));
    EXPECT_TRUE(provider.blocks().empty());
    EXPECT_FATAL_INTERNAL_ERROR(api.annotate_bcm_netlist(w.chip(), true), "!u2b_proxy->is_post_fit()", "TIS");

    U2B_CONFIG_DB configs;
    auto config = std::make_unique<U2B_CONFIG>();
    config->add_atom(dqs[0]);
    configs.add_config(std::move(config));
    EXPECT_TRUE(api.annotate_bcm_netlist(w.chip(&configs), true));
    EXPECT_EQ(block_types(provider), (std::vector<int>{119}));
}

TEST(TisAnnotationRuns, ParallelSwitchOffRunsEveryListOnTheCallingThread)
{
    cfg_set_value("TIS_ENABLE_PARALLEL_BCM_ANNOTATION", "off");
    TIS_TEST_ANNOTATOR_PROVIDER provider;
    RUN_WORLD w;
    w.add_block(41, {187});
    w.add_block(42, {188});
    TIS_PHYSICAL_TIMING_API api(nullptr, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER);
    MSG_TEST_CAPTURE capture;
    msg_test_set_debug_level(2);
    EXPECT_TRUE(api.annotate_bcm_netlist(w.chip(), true));
    EXPECT_EQ(list_counts(capture), "BCM annotation processing 2 serial tasks and 0 parallel tasks");
    for (const auto& block : provider.blocks())
        EXPECT_TRUE(block.on_calling_thread);
}

TEST(TisAnnotationRuns, ThreadSwitchAsksForExactlyThatManyThreads)
{
    cfg_set_value("TIS_NUM_THREADS_FOR_PARALLEL_CELL_DAT", "4");
    par_test_set_num_processors(1);
    TIS_TEST_ANNOTATOR_PROVIDER provider;
    RUN_WORLD w;
    for (int type : BASE_TYPES)
        w.add_block(type, {187});
    TIS_PHYSICAL_TIMING_API api(nullptr, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER);
    EXPECT_TRUE(api.annotate_bcm_netlist(w.chip(), true));
    ASSERT_EQ(provider.blocks().size(), std::size(BASE_TYPES));
    for (const auto& block : provider.blocks())
        EXPECT_EQ(block.claimed_threads, 4);  // granted although the budget has one processor
    par_test_set_num_processors(0);
}

TEST(TisAnnotationRuns, ThreadCountZeroRunsTheParallelListsOnTheCallingThread)
{
    cfg_set_value("TIS_NUM_THREADS_FOR_PARALLEL_CELL_DAT", "0");
    TIS_TEST_ANNOTATOR_PROVIDER provider;
    RUN_WORLD w;
    for (int type : BASE_TYPES)
        w.add_block(type, {187});
    TIS_PHYSICAL_TIMING_API api(nullptr, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER);
    EXPECT_TRUE(api.annotate_bcm_netlist(w.chip(), true));
    ASSERT_EQ(provider.blocks().size(), std::size(BASE_TYPES));
    for (const auto& block : provider.blocks())
        EXPECT_TRUE(block.on_calling_thread);
}

TEST(TisAnnotationRuns, IncrementalRunReplacesArcsOfItsAtomsAndOverwritesRoutingDelays)
{
    RUN_WORLD w;
    CDB_ATOM_NODE* a = w.add_block(41, {187}, true, 900)[0];
    CDB_ATOM_NODE* b = w.add_block(42, {187}, true, 901)[0];
    TIS_MANAGER_IMPL store;
    TIS_PHYSICAL_TIMING_API api(&store, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER);
    EXPECT_TRUE(api.annotate_bcm_netlist(w.chip(), true));
    TIS_CELL_ARC_TABLE extra;
    for (const unsigned atom : {static_cast<unsigned>(a->get_id()), static_cast<unsigned>(b->get_id()), 77u})
        for (int i = 1; i <= 3; ++i)
            extra.set_delay(atom, tis_test_port(0, 9, i), RUNS_Q, TAPI_TIMING_EDGE_DELAYS(), 0);
    api.get_delay_cache()->store_cell_arcs(extra);

    TIS_U2B_PROXY proxy(w.chip(), true);
    const std::list<CDB_ATOM_NODE*> atoms{a};
    EXPECT_TRUE(api.incremental_annotate_timing(&proxy, atoms.begin(), atoms.end(), 0));
    std::vector<TAPI_TIMING_EDGE_ARC> arcs;
    ASSERT_TRUE(api.get_delay_cache()->get_cell_arcs(static_cast<unsigned>(a->get_id()), arcs));
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_TRUE(arcs[0].m_source == RUNS_D && arcs[0].m_destination == RUNS_Q);
    ASSERT_TRUE(api.get_delay_cache()->get_cell_arcs(static_cast<unsigned>(b->get_id()), arcs));
    EXPECT_EQ(arcs.size(), 3u);  // not in the list: kept
    TAPI_TIMING_EDGE_DELAYS d;
    EXPECT_TRUE(api.get_delay_cache()->get_re_delay(900, &d));

    // A full run starts from an empty cache.
    EXPECT_TRUE(api.annotate_bcm_netlist(w.chip(), true));
    EXPECT_FALSE(api.get_delay_cache()->get_cell_arcs(77, arcs));
    ASSERT_TRUE(api.get_delay_cache()->get_cell_arcs(static_cast<unsigned>(b->get_id()), arcs));
    EXPECT_EQ(arcs.size(), 1u);
}

TEST(TisAnnotationRuns, DotFileShowsArcsAndRoutingEdgesWithEscapedPaths)
{
    cfg_set_on("TIS_DUMP_DEBUG_DOT");
    cfg_set_on("TIS_DUMP_DEBUG_INFO");
    RUN_WORLD w;
    CDB_ATOM_NODE* a = w.add_block(41, {187}, true, 900, "top|a\"b\\c\nd")[0];
    CDB_ATOM_NODE* b = w.world.add_atom(188, "top|b", {});
    CDB_TEST_NETLIST_BUILDER::add_iterm(a, static_cast<DB_INPUT_PORT_TYPE>(7));
    CDB_TEST_NETLIST_BUILDER::connect(a, static_cast<DB_OUTPUT_PORT_TYPE>(3), b, static_cast<DB_INPUT_PORT_TYPE>(7), 1);
    TEST_FOLDER folder;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    TIS_PHYSICAL_TIMING_API api(nullptr, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER);
    EXPECT_TRUE(api.annotate_bcm_netlist(w.chip(), true));
    ASSERT_EQ(chdir(here), 0);

    const std::string in = DB_INPUT_PORT_TYPE_STRING[7];
    const std::string out = DB_OUTPUT_PORT_TYPE_STRING[3];
    const std::string expected =
        "digraph drc {\ncenter = true\nsize=\"7.5,10\"\nfontsize=30\n"
        "\"top|a\\\"b\\\\c?d~" + in + "[0]\" -> \"top|a\\\"b\\\\c?d~" + out +
        "[0]\"[label=\"max(rr=4104.000000, rf=4105.000000, fr=4106.000000, ff=4107.000000)\\n "
        "min(rr=4100.000000, rf=4101.000000, fr=4102.000000, ff=4102.999512)\"];\n"
        "\"top|a\\\"b\\\\c?d~" + out + "[0]\" -> \"top|b~" + in + "[1]\"[label=\" RE \"];\n"
        "}\n";
    EXPECT_EQ(test_read_file(folder.file("tis_physical_timing6_slow_1100mv_85c.dot")), expected);
    EXPECT_NE(test_read_file(folder.file("tis_physical_timing6_slow_1100mv_85c.info")).find("netlist 0 type 41"),
              std::string::npos);

    // Graphviz reads it back: two edges, labels as written.
    if (outside_tool_installed(OUTSIDE_TOOL::DOT, "the graph is not read by graphviz"))
    {
        THR_RUN_OUTPUT output;
        ASSERT_EQ(thr_run(outside_tool_path(OUTSIDE_TOOL::DOT),
                          {"-Tplain", folder.file("tis_physical_timing6_slow_1100mv_85c.dot")}, &output),
                  0)
            << output.err;
        std::istringstream lines(output.out);
        std::string line;
        int edges = 0;
        std::set<std::string> nodes;
        while (std::getline(lines, line))
        {
            std::istringstream fields(line);
            std::string kind;
            fields >> kind;
            edges += kind == "edge" ? 1 : 0;
            if (kind == "node")
                nodes.insert(line);
        }
        EXPECT_EQ(edges, 2);
        EXPECT_EQ(nodes.size(), 3u);
        EXPECT_NE(output.out.find("\"top|a\\\"b\\\\c?d~" + in + "[0]\""), std::string::npos) << output.out;
        EXPECT_NE(output.out.find("min(rr=4100.000000"), std::string::npos);
    }
}

TEST(TisAnnotationRuns, UnwritableDotFileIsATraceAndTheRunSucceeds)
{
    cfg_set_on("TIS_DUMP_DEBUG_DOT");
    RUN_WORLD w;
    w.add_block(41, {187}, true, 900);
    TEST_FOLDER folder;
    std::filesystem::create_directory(folder.file("tis_physical_timing6_slow_1100mv_85c.dot"));
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    MSG_TEST_CAPTURE capture;
    msg_test_set_debug_level(2);
    TIS_PHYSICAL_TIMING_API api(nullptr, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER);
    EXPECT_TRUE(api.annotate_bcm_netlist(w.chip(), true));
    ASSERT_EQ(chdir(here), 0);
    bool traced = false;
    for (const MSG_TEST_RECORD& r : capture.messages())
        traced = traced || r.text.rfind("Cannot write the DOT file tis_physical_timing6_slow_1100mv_85c.dot", 0) == 0;
    EXPECT_TRUE(traced);
}

// The cache a full run leaves, as text.
std::string cache_text(const TIS_PHYSICAL_TIMING_API& api, const std::vector<unsigned>& atoms, unsigned gids)
{
    std::ostringstream text;
    for (unsigned atom : atoms)
    {
        std::vector<TAPI_TIMING_EDGE_ARC> arcs;
        if (!api.get_delay_cache()->get_cell_arcs(atom, arcs))
            continue;
        for (const TAPI_TIMING_EDGE_ARC& arc : arcs)
        {
            text << atom << ":" << arc.m_source.m_port_enum << ">" << arc.m_destination.m_port_enum;
            for (float v : arc.m_delays.m_delays)
                text << " " << v;
            text << "\n";
        }
    }
    for (unsigned gid = 1000; gid < 1000 + gids; ++gid)
    {
        TAPI_TIMING_EDGE_DELAYS d;
        if (api.get_delay_cache()->get_re_delay(gid, &d))
            text << "re " << gid << " " << d.m_delays[0] << " " << d.m_delays[7] << "\n";
    }
    return text.str();
}

TEST(TisAnnotationRuns, ConcurrentRunsFillTheSameCacheOnOneAndFourThreads)
{
    RUN_WORLD w;
    std::vector<unsigned> atoms;
    unsigned gid = 1000;
    for (int type : BASE_TYPES)
        for (CDB_ATOM_NODE* atom : w.add_block(type, {187, 188}, true, gid++))
            atoms.push_back(static_cast<unsigned>(atom->get_id()));
    std::string texts[2];
    const int processors[2] = {1, 4};
    for (int i = 0; i < 2; ++i)
    {
        par_test_set_num_processors(processors[i]);
        TIS_PHYSICAL_TIMING_API api(nullptr, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER);
        EXPECT_TRUE(api.annotate_bcm_netlist(w.chip(), true));
        texts[i] = cache_text(api, atoms, static_cast<unsigned>(std::size(BASE_TYPES)));
    }
    par_test_set_num_processors(0);
    EXPECT_EQ(std::count(texts[0].begin(), texts[0].end(), '\n'), 2 * static_cast<long>(std::size(BASE_TYPES)));
    EXPECT_EQ(texts[0], texts[1]);
}
void runs_test_store_root(PDB_BASE_SEGMENT& seg, void*& root)
{
    auto& s = static_cast<TIS_PDB_SEGMENT&>(seg);
    s.m_member_name = "ptr";
    s.m_line = 151;
    s.value_ptr(&root, &TIS_PHYSICAL_TIMING_DELAY_CACHE::s_thunk);
}

// The bytes of a store file of the cache.
std::string saved_cache(const TEST_FOLDER& folder, TIS_PHYSICAL_TIMING_DELAY_CACHE* cache)
{
    const std::string path = folder.path() + "/cache";
    {
        PDB_ARCHIVE archive(path.c_str());
        void* root = cache;
        EXPECT_TRUE(pdb_write_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &runs_test_store_root, &root, -1,
                                  CLW_COMPRESSION_NONE));
    }
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The saved cache keeps its entries in the order the lists store them one after another, also
// when four threads annotate them: blocks of two arcs each, so many that atoms share chains.
TEST(TisAnnotationRuns, FullRunSavesTheSameCacheOnOneAndFourThreads)
{
    constexpr std::uint64_t P_E = 0x14;
    TIS_TEST_HARD_BLOCK world(51);
    U2B_BCM_NETLIST blocks;
    for (int type : BASE_TYPES)
    {
        world.add_arc(type, tis_test_arc(RUNS_P_D, RUNS_P_Q, 1e-10f * static_cast<float>(type)));
        world.add_arc(type, tis_test_arc(P_E, RUNS_P_Q, 2e-10f * static_cast<float>(type)));
        B2T_TEST_TRANSLATOR translator;
        translator.atom_ports_by_position = true;
        translator.port_map = {{RUNS_P_D, U2B_PORT(0, RUNS_D), 0},
                               {P_E, U2B_PORT(0, tis_test_port(0, 9)), 0},
                               {RUNS_P_Q, U2B_PORT(0, RUNS_Q), 0}};
        b2t_test_set_translator(static_cast<TINFO_NETLIST_ENUM>(type), translator);
    }
    for (int block = 0; block < 600; ++block)
    {
        const int type = BASE_TYPES[static_cast<std::size_t>(block) % std::size(BASE_TYPES)];
        U2B_ATOM_CONTENT content;
        std::vector<unsigned> ids;
        for (int atom_type : {187, 188})
        {
            content.push_back(world.add_atom(atom_type, "blk" + std::to_string(block), {type}));
            ids.push_back(static_cast<unsigned>(content.back()->get_id()));
        }
        blocks.add_block(std::make_unique<U2B_BCM_CONTENT>(type, "block"), content, ids);
    }
    TEST_FOLDER folder;
    std::string saved[2];
    const int processors[2] = {1, 4};
    for (int i = 0; i < 2; ++i)
    {
        par_test_set_num_processors(processors[i]);
        TIS_PHYSICAL_TIMING_API api(nullptr, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER);
        EXPECT_TRUE(api.annotate_bcm_netlist(world.chip(nullptr, &blocks), true));
        std::vector<TAPI_TIMING_EDGE_ARC> arcs;
        ASSERT_TRUE(api.get_delay_cache()->get_cell_arcs(static_cast<unsigned>(blocks.get_atom_info()[599][0]->get_id()), arcs));
        EXPECT_EQ(arcs.size(), 2u);
        saved[i] = saved_cache(folder, api.get_delay_cache());
    }
    par_test_set_num_processors(0);
    EXPECT_GT(saved[0].size(), 600u * 2 * 32);
    EXPECT_TRUE(saved[0] == saved[1]);
}
}  // namespace

namespace
{
// Each type's netlist has the arc D -> Q, which its translator maps onto the block's first atom.
template <std::size_t N>
void add_logic_cell_types(TIS_TEST_HARD_BLOCK& world, const int (&types)[N])
{
    for (int type : types)
    {
        world.add_arc(type, tis_test_arc(RUNS_P_D, RUNS_P_Q, 1e-10f * static_cast<float>(type)));
        B2T_TEST_TRANSLATOR translator;
        translator.atom_ports_by_position = true;
        translator.port_map = {{RUNS_P_D, U2B_PORT(0, RUNS_D), 0}, {RUNS_P_Q, U2B_PORT(0, RUNS_Q), 0}};
        b2t_test_set_translator(static_cast<TINFO_NETLIST_ENUM>(type), translator);
    }
}

// What a full run after fitting leaves: its trace, its list counts and the saved cache.
struct SET_UP_RUN
{
    std::vector<std::string> trace;
    std::string counts;
    std::string saved;
};

// Full runs of the netlist on one processor and on four.
std::array<SET_UP_RUN, 2> run_on_one_and_four_threads(TIS_TEST_HARD_BLOCK& world, U2B_BCM_NETLIST& blocks)
{
    std::array<SET_UP_RUN, 2> runs;
    TEST_FOLDER folder;
    const int processors[2] = {1, 4};
    for (std::size_t i = 0; i < runs.size(); ++i)
    {
        par_test_set_num_processors(processors[i]);
        MSG_TEST_CAPTURE capture;
        msg_test_set_debug_level(2);
        TIS_PHYSICAL_TIMING_API api(nullptr, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER);
        EXPECT_TRUE(api.annotate_bcm_netlist(world.chip(nullptr, &blocks), true));
        for (const MSG_TEST_RECORD& r : capture.messages())
            runs[i].trace.push_back(r.text);
        runs[i].counts = list_counts(capture);
        runs[i].saved = saved_cache(folder, api.get_delay_cache());
    }
    par_test_set_num_processors(0);
    return runs;
}

// The set-up asks its questions of the range part by part, beside each other on several
// threads: the lists it makes from the answers, and so the cache, are those of one thread.  The
// range spans many parts and mixes logic blocks, blocks with a controller (serial lists, the
// controller a list of its own), blocks with an atom of another kind (serial, handled), atoms
// of two types and atoms of no listed block.
TEST(TisAnnotationRuns, ConcurrentSetUpMakesTheListsOfOneThread)
{
    TIS_TEST_HARD_BLOCK world(51);
    U2B_BCM_NETLIST blocks;
    add_logic_cell_types(world, BASE_TYPES);
    const std::vector<int> block_atoms[] = {{187, 188}, {187, 528}, {188, 187, 190}, {187, 100}, {374}};
    for (int block = 0; block < 300; ++block)
    {
        const int type = BASE_TYPES[static_cast<std::size_t>(block) % std::size(BASE_TYPES)];
        const int other = BASE_TYPES[static_cast<std::size_t>(block + 5) % std::size(BASE_TYPES)];
        U2B_ATOM_CONTENT content;
        std::vector<unsigned> ids;
        for (int atom_type : block_atoms[block % std::size(block_atoms)])
        {
            std::vector<int> types = block % 7 == 3 ? std::vector<int>{type, other} : std::vector<int>{type};
            // A first atom without netlist type makes no list: the next atom's list marks it.
            if (block % 13 == 6 && content.empty())
                types.clear();
            content.push_back(world.add_atom(atom_type, "blk" + std::to_string(block), types));
            ids.push_back(static_cast<unsigned>(content.back()->get_id()));
        }
        blocks.add_block(std::make_unique<U2B_BCM_CONTENT>(type, "block"), content, ids);
        if (block % 11 == 4)
            world.add_atom(187, "free" + std::to_string(block), {type});
    }
    const std::array<SET_UP_RUN, 2> runs = run_on_one_and_four_threads(world, blocks);
    EXPECT_EQ(runs[0].counts, "BCM annotation processing 175 serial tasks and 202 parallel tasks");
    EXPECT_EQ(runs[1].counts, runs[0].counts);
    EXPECT_GT(runs[0].saved.size(), 300u * 32);
    EXPECT_TRUE(runs[0].saved == runs[1].saved);
}
}  // namespace

namespace
{
// Blocks of three atoms after one of two, over parts of 32: a block that starts at the end of
// one part holds the first atoms of the next, whose own lists would annotate the block again;
// they are marked by the list of the part before.  The second and the fifth part start with a
// block and end in one that reaches into the next part.  The types repeat, so every part after
// the first has its types looked up before it; the atoms of two blocks, in the first and the
// fifth part, also have a disabled type, which makes no task.  The lists, the trace and the
// cache are those of one thread.
TEST(TisAnnotationRuns, ConcurrentSetUpListsBlocksOverPartEdgesOnce)
{
    const int types[] = {41, 42};
    TIS_TEST_HARD_BLOCK world(51);
    U2B_BCM_NETLIST blocks;
    add_logic_cell_types(world, types);
    for (int block = 0; block < 61; ++block)
    {
        const int type = types[block % 2];
        U2B_ATOM_CONTENT content;
        std::vector<unsigned> ids;
        // Every fifth block has a controller: a serial list, and one of the controller's own.
        std::vector<int> atom_types = {187, 188, block % 5 == 2 ? 528 : 187};
        if (block == 0)
            atom_types.pop_back();
        for (int atom_type : atom_types)
        {
            content.push_back(world.add_atom(atom_type, "blk" + std::to_string(block),
                                             block == 1 || block == 44 ? std::vector<int>{type, 68}
                                                                       : std::vector<int>{type}));
            ids.push_back(static_cast<unsigned>(content.back()->get_id()));
        }
        blocks.add_block(std::make_unique<U2B_BCM_CONTENT>(type, "block"), content, ids);
    }
    const std::array<SET_UP_RUN, 2> runs = run_on_one_and_four_threads(world, blocks);
    EXPECT_EQ(runs[0].counts, "BCM annotation processing 24 serial tasks and 49 parallel tasks");
    EXPECT_EQ(runs[1].trace, runs[0].trace);
    EXPECT_TRUE(runs[0].saved == runs[1].saved);
}
}  // namespace

namespace
{
// Blocks of more atoms than a part holds (one of more than two parts): each block makes one
// list (its first atom's), its other atoms are marked handled in every part they reach; the
// lists and the cache are those of one thread.
TEST(TisAnnotationRuns, ConcurrentSetUpMarksBlocksLargerThanAPart)
{
    const int types[] = {41, 42};
    TIS_TEST_HARD_BLOCK world(51);
    U2B_BCM_NETLIST blocks;
    add_logic_cell_types(world, types);
    const std::size_t sizes[] = {2, 70, 3, 130, 2, 65, 2};
    for (std::size_t block = 0; block < std::size(sizes); ++block)
    {
        const int type = types[block % 2];
        U2B_ATOM_CONTENT content;
        std::vector<unsigned> ids;
        for (std::size_t atom = 0; atom < sizes[block]; ++atom)
        {
            content.push_back(world.add_atom(atom % 2 == 0 ? 187 : 188, "blk" + std::to_string(block), {type}));
            ids.push_back(static_cast<unsigned>(content.back()->get_id()));
        }
        blocks.add_block(std::make_unique<U2B_BCM_CONTENT>(type, "block"), content, ids);
    }
    const std::array<SET_UP_RUN, 2> runs = run_on_one_and_four_threads(world, blocks);
    EXPECT_EQ(runs[0].counts, "BCM annotation processing 0 serial tasks and 7 parallel tasks");
    EXPECT_EQ(runs[1].counts, runs[0].counts);
    EXPECT_EQ(runs[1].trace, runs[0].trace);
    EXPECT_TRUE(runs[0].saved == runs[1].saved);
}
}  // namespace

namespace
{
TAPI_TIMING_EDGE_ARC hand_over_arc(float delay)
{
    TAPI_TIMING_EDGE_ARC arc;
    arc.m_source = RUNS_D;
    arc.m_destination = RUNS_Q;
    for (float& d : arc.m_delays.m_delays)
        d = delay;
    return arc;
}

// The delay of the atom's cached D -> Q arc; 0 when the cache has none.
float cached_delay(const TIS_PHYSICAL_TIMING_DELAY_CACHE& cache, unsigned atom_id)
{
    TAPI_TIMING_EDGE_DELAYS delays;
    return cache.get_cell_delay(atom_id, RUNS_D, RUNS_Q, &delays) ? delays.m_delays[0] : 0.0f;
}

// Items that finish out of order reach the cache in the order of the items, the earliest one
// not handed over first: an atom stored by two items keeps the later item's arcs.
TEST(TisAnnotationHandOver, ItemsFinishedOutOfOrderReachTheCacheInItemOrder)
{
    TIS_PHYSICAL_TIMING_DELAY_CACHE cache;
    // Item k stores atom 7 with delay k + 1, and atom 10 + k with delay 100 + k.
    std::array<TIS_ANNOTATION_JOB, 3> items{};
    TIS_ANNOTATION_SHARE share;
    TIS_ANNOTATION_HAND_OVER hand_over(&cache, items.size());
    for (std::size_t k = 0; k < items.size(); ++k)
    {
        const auto f = static_cast<float>(k);
        share.store_arcs(items[k], 7u, {hand_over_arc(f + 1)});
        share.store_arcs(items[k], static_cast<unsigned>(10 + k), {hand_over_arc(100 + f)});
        hand_over.add_item(&items[k]);
        EXPECT_EQ(items[k].m_index, k);
    }
    struct STEP
    {
        int done;  // the item that finishes, -1: finish()
        float atom_7;
        float atom_10, atom_11, atom_12;
    };
    const STEP steps[] = {
        {2, 0, 0, 0, 0},      // item 0 not done: nothing is handed over
        {0, 1, 100, 0, 0},    // item 0 goes, item 1 is not done: item 2 waits
        {1, 3, 100, 101, 102},  // items 1 and 2 go, in that order
        {-1, 3, 100, 101, 102},  // nothing is left
    };
    for (const STEP& step : steps)
    {
        SCOPED_TRACE(step.done);
        if (step.done < 0)
            hand_over.finish();
        else
            hand_over.item_done(static_cast<std::size_t>(step.done));
        EXPECT_EQ(cached_delay(cache, 7), step.atom_7);
        EXPECT_EQ(cached_delay(cache, 10), step.atom_10);
        EXPECT_EQ(cached_delay(cache, 11), step.atom_11);
        EXPECT_EQ(cached_delay(cache, 12), step.atom_12);
    }
}

TEST(TisAnnotationHandOver, FinishHandsOverItemsNeverReportedDone)
{
    TIS_PHYSICAL_TIMING_DELAY_CACHE cache;
    std::array<TIS_ANNOTATION_JOB, 2> items{};
    TIS_ANNOTATION_SHARE share;
    TIS_ANNOTATION_HAND_OVER hand_over(&cache, items.size());
    share.store_arcs(items[0], 7u, {hand_over_arc(1)});
    share.store_arcs(items[1], 7u, {hand_over_arc(2)});
    for (TIS_ANNOTATION_JOB& item : items)
        hand_over.add_item(&item);
    hand_over.item_done(1);
    EXPECT_EQ(cached_delay(cache, 7), 0.0f);
    hand_over.finish();
    EXPECT_EQ(cached_delay(cache, 7), 2.0f);
}
}  // namespace

namespace
{
// A share keeps what its thread stored across the blocks it fills: the cache gets every atom's
// arcs in item order (an atom stored twice keeps the later arcs, the earlier ones go with the
// share, which a leak check sees).
TEST(TisAnnotationHandOver, StoredArcsAcrossBlocksReachTheCache)
{
    struct ROW
    {
        unsigned atom_id;
        std::size_t arcs;
    };
    // More atoms than a pooled block holds records, atoms without arcs and a large one.
    std::vector<ROW> rows = {{1, 0}, {2, 1500}, {3, 1}};
    for (unsigned a = 0; a < 4000; ++a)
        rows.push_back({100 + a, 2});
    rows.push_back({3, 4});
    rows.push_back({5, 2});

    TIS_PHYSICAL_TIMING_DELAY_CACHE cache;
    std::array<TIS_ANNOTATION_JOB, 2> items{};
    {
        TIS_ANNOTATION_SHARE share;
        TIS_ANNOTATION_HAND_OVER hand_over(&cache, items.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
        {
            std::vector<TAPI_TIMING_EDGE_ARC> arcs;
            for (std::size_t k = 0; k < rows[r].arcs; ++k)
                arcs.push_back(hand_over_arc(static_cast<float>(rows[r].atom_id * 10000 + k)));
            share.store_arcs(items[r < rows.size() / 2 ? 0 : 1], rows[r].atom_id, arcs);
        }
        for (TIS_ANNOTATION_JOB& item : items)
            hand_over.add_item(&item);
        hand_over.finish();
        share.hand_blocks_to(cache);  // the arcs the cache was lent stay with it
    }
    rows.erase(rows.begin() + 2);  // atom 3's first arcs were replaced
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.atom_id);
        std::vector<TAPI_TIMING_EDGE_ARC> arcs;
        ASSERT_TRUE(cache.get_cell_arcs(row.atom_id, arcs));
        ASSERT_EQ(arcs.size(), row.arcs);
        for (std::size_t k = 0; k < row.arcs; ++k)
            ASSERT_EQ(arcs[k].m_delays.m_delays[7], static_cast<float>(row.atom_id * 10000 + k)) << k;
    }
}
}  // namespace
