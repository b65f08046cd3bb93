// What a store's record vouches for beside the design: the content of every outside input a
// computation reads.  The rows change one input each through the interface that installs it; the
// record's digest moves and a saved store is refused, and the same content installed anew (another
// object, the same data) is the same record.  The import table accounts for every function that
// the built library imports from the stand-ins: each is read through a row here, or listed with
// why it cannot change an answer.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cxxabi.h>
#include <spawn.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "acf_project_setup.h"
#include "acf_test.h"
#include "bcm_timing_data.h"
#include "bcm_timing_test.h"
#include "cdb_atom_test.h"
#include "cfg.h"
#include "cfg_test.h"
#include "dev_device_builder.h"
#include "dmgr_test.h"
#include "dtm_tree_builder.h"
#include "dygr_die_builder.h"
#include "dygr_test.h"
#include "gen.h"
#include "kelmarsk_test.h"
#include "msg_test.h"
#include "nlspc.h"
#include "sin.h"
#include "sin_test.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"
#include "test_outside_tools.h"
#include "tis_db_manager_impl.h"
#include "tis_manager.h"
#include "tis_test_store.h"

extern char** environ;

// Named: the unity build joins this file with others that have their own CORNER, SLOW, ...
namespace tis_record_inputs
{
const DEV_TIMING_MODEL_ENUM CORNER = static_cast<DEV_TIMING_MODEL_ENUM>(6);
const dat_timing_models SLOW = static_cast<dat_timing_models>(0);
const DEV_FAMILY_ENUM FAMILY = static_cast<DEV_FAMILY_ENUM>(7);
const TINFO_NETLIST_ENUM BLOCK_TYPE = static_cast<TINFO_NETLIST_ENUM>(3);
const std::vector<double> INPUT_RESULT = {0, 0, 0, 0, 510e-12, 520e-12};

// A tree whose one value is `delay`.
DTM_NODE* tree_of(int delay)
{
    DTM_TREE_BUILDER tree;
    tree.at({DTM_MT_LCELL_COMB}).value(DTM_FF_TH, {}, delay);
    return tree.take();
}

// A die of one routing element of that resistance per micron, installed.
void install_die(double r_per_um)
{
    DYGR_DIE_BUILDER die;
    die.set_grid(1, 1);
    const unsigned gid = die.add_element(static_cast<DEV_ELEMENT_ENUM>(1), 0, 0, 0, 0);
    die.set_timing(gid, r_per_um, 0.2e-15, 10, {});
    std::string error;
    const std::shared_ptr<const DYGR_DIE_DESCRIPTION> built = die.build(&error);
    ASSERT_NE(built, nullptr) << error;
    ASSERT_NE(dygr_install_die(built), nullptr);
}

// The family of the current device, as the hard-block flow and the default timing data take it.
DEV_FAMILY_ENUM device_family()
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    return device != nullptr ? device->get_basic_info()->get_family_enum() : FAMILY;
}

BCM_CORNER block_corner()
{
    return {static_cast<DEV_DEVICE_ENUM>(1), static_cast<DEV_SPEED_ENUM>(1), static_cast<DEV_VOLTAGE_ENUM>(0), 85,
            static_cast<DEV_GRADE_REVISION_ENUM>(0)};
}

BCM_TIMING_ARC block_arc(std::uint64_t from, float seconds)
{
    BCM_TIMING_ARC arc;
    arc.m_source = from;
    arc.m_destination = 9;
    for (float& d : arc.m_delays.m_delays)
        d = seconds;
    return arc;
}

// The world of a computation beside its design: a device of the family current, the slow
// model's tree installed and loaded, the routing's corner factor, an I/O buffer's simulation
// result, a hard block's arc and a project assignment.
void install_world()
{
    dmgr_test_reset();
    sin_test_reset();
    bcm_test_reset();
    acf_test_reset();
    dygr_test_reset();
    cfg_test_clear_overrides();
    DEV_DEVICE_BUILDER device;
    device.create_basic_info(FAMILY, static_cast<DEV_DEVICE_ENUM>(1), DEV_PART_GENERIC);
    dmgr_test_set_current_device(device.build());
    install_die(0.5);
    dmgr_install_timing_info(SLOW, tree_of(100));
    ASSERT_TRUE(DMGR_UTILITY::load_timing_info_for_model(SLOW));
    ASSERT_TRUE(nlspc_set_corner_factor(SLOW, 1.0));
    sin_install_process_model(SLOW, CORNER);
    sin_install_simulation_result(SIN_SIMULATION_INPUT, SLOW, CORNER, INPUT_RESULT);
    bcm_add_family(device_family());
    bcm_add_arc(device_family(), BLOCK_TYPE, block_corner(), block_arc(1, 100e-12f));
    acf_open_project();
    ASSERT_TRUE(acf_add_assignment(7, "pin_1", "ON"));
}

// The device database folder holding the family's slow tree of that delay.
std::string database_of(const TEST_FOLDER& folder, const char* name, int delay)
{
    const std::string path = folder.path() + "/" + name;
    DTM_NODE* tree = tree_of(delay);
    EXPECT_TRUE(dmgr_write_timing_data(path, device_family(), SLOW, tree));
    delete tree;
    return path;
}

// One input of a computation: a change of its content through the interface that installs it,
// and, where one can be made, the same content installed anew (under which the store is valid).
struct RECORD_INPUT_ROW
{
    const char* name;
    std::function<void(const TEST_FOLDER&)> change;
    std::function<void(const TEST_FOLDER&)> same_content;
};

std::vector<RECORD_INPUT_ROW> record_input_rows()
{
    const auto reload = [](DTM_NODE* tree) {
        dmgr_install_timing_info(SLOW, tree);
        dmgr_unload_timing_info(SLOW);
        EXPECT_TRUE(DMGR_UTILITY::load_timing_info_for_model(SLOW));
    };
    const auto archive = [](const TEST_FOLDER& folder, const char* name, int delay) {
        dmgr_install_timing_info(SLOW, nullptr);
        dmgr_unload_timing_info(SLOW);
        gen_set_device_db_fullpath(database_of(folder, name, delay));
    };
    return {
        {"the model's timing tree installed and loaded anew",
         [reload](const TEST_FOLDER&) { reload(tree_of(101)); }, [reload](const TEST_FOLDER&) { reload(tree_of(100)); }},
        {"the model's tree in the default archive of another device database",
         [archive](const TEST_FOLDER& f) { archive(f, "other_db", 102); },
         [archive](const TEST_FOLDER& f) { archive(f, "same_db", 100); }},
        {"the die installed anew", [](const TEST_FOLDER&) { install_die(0.6); }, [](const TEST_FOLDER&) { install_die(0.5); }},
        {"the routing's corner factor", [](const TEST_FOLDER&) { nlspc_set_corner_factor(SLOW, 2.0); },
         [](const TEST_FOLDER&) { nlspc_set_corner_factor(SLOW, 1.0); }},
        {"one more arc of a timed hard-block type",
         [](const TEST_FOLDER&) { bcm_add_arc(device_family(), BLOCK_TYPE, block_corner(), block_arc(2, 100e-12f)); }, nullptr},
        {"the I/O buffers' simulation results installed otherwise",
         [](const TEST_FOLDER&) {
             sin_install_simulation_result(SIN_SIMULATION_INPUT, SLOW, CORNER, {0, 0, 0, 0, 900e-12, 910e-12});
         },
         [](const TEST_FOLDER&) { sin_install_simulation_result(SIN_SIMULATION_INPUT, SLOW, CORNER, INPUT_RESULT); }},
        {"the simulation results of the world before dropped by a new world",
         [](const TEST_FOLDER&) { sin_clear_installed_data(); },
         [](const TEST_FOLDER&) { sin_install_simulation_result(SIN_SIMULATION_INPUT, SLOW, CORNER, INPUT_RESULT); }},
        {"an output buffer simulated where none was", [](const TEST_FOLDER&) {
             sin_install_simulation_result(SIN_SIMULATION_OUTPUT, SLOW, CORNER, {360e-12, 360e-12, 0, 0}); }, nullptr},
        {"a project assignment", [](const TEST_FOLDER&) { acf_add_assignment(7, "pin_2", "ON"); }, nullptr},
        {"a switch set by the program", [](const TEST_FOLDER&) { cfg_set_on("TIS_IGNORE_IORATE", true); },
         [](const TEST_FOLDER&) { cfg_test_clear_overrides(); }},
    };
}

class TisRecordInputsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cdb_test_reset();
        gen_set_project_dir_path(folder.path());
        cdb_test_open_revision("rev");
        netlist.add_atom(CDB_ATOM_GORSE_LUTRAM_ENUM, "atom");
        CDB_TEST_CHIP_ENTRY chip;
        chip.part = DEV_PART_GENERIC;
        chip.atom_netlist = netlist.get_netlist();
        cdb_test_set_chip_entry(chip);
    }
    void TearDown() override
    {
        tis_release_db_manager_instance();
        gen_set_device_db_fullpath("");
        dmgr_test_reset();
        sin_test_reset();
        bcm_test_reset();
        acf_test_reset();
        dygr_test_reset();
    }

    TIS_DB_MANAGER_IMPL& db() { return *static_cast<TIS_DB_MANAGER_IMPL*>(TIS_DB_MANAGER::get_instance("rev")); }

    // The digest that a store of the slow model computed now would be recorded with.
    static std::vector<std::uint64_t> record_now()
    {
        std::uint64_t design[2] = {0, 0}, pair[2] = {0, 0};
        EXPECT_TRUE(tis_open_design_digest(design));
        tis_pair_digest(design, SLOW, CORNER, pair);
        return {pair[0], pair[1]};
    }

    // A store of the slow model filled, then computed for the open design in the world of
    // install_world (the filling makes a die and device of its own), declared valid, saved and
    // dropped from memory.
    void save_computed()
    {
        db().create_tis_manager(1, SLOW);
        TIS_MANAGER* store = db().get_tis_manager(SLOW);
        tis_test_fill_store(store, CORNER);
        install_world();
        store->get_tis_manager_impl()->note_computed();
        db().set_valid_in_memory(SLOW, CORNER);
        db().write_tis_manager(SLOW);
        db().delete_tis_manager(SLOW);
    }

    // How many refusals of a read name another design, switches or inputs.
    std::size_t refused_reads()
    {
        MSG_TEST_CAPTURE capture;
        db().read_tis_manager(SLOW, CORNER);
        std::size_t refused = 0;
        for (const MSG_TEST_RECORD& m : capture.messages())
            refused += m.id == 337010 && m.text.find("computed for another design") != std::string::npos;
        return refused;
    }

    TEST_FOLDER folder;
    CDB_TEST_NETLIST_BUILDER netlist{FAMILY};
};

// A store computed with other timing data, I/O simulation results, hard-block arcs, project
// assignments or switches than a reader has is not read as valid; the same content installed
// anew (another tree of the same values, the same results again) reads it.
TEST_F(TisRecordInputsTest, StoreOfOtherContentOfAnInputIsRefusedAndOfTheSameContentRead)
{
    for (const RECORD_INPUT_ROW& row : record_input_rows())
    {
        SCOPED_TRACE(row.name);
        tis_release_db_manager_instance();
        gen_set_device_db_fullpath("");
        save_computed();
        ASSERT_TRUE(db().is_tis_manager_valid_on_disk(SLOW, CORNER));
        const std::vector<std::uint64_t> saved = record_now();
        row.change(folder);
        EXPECT_NE(record_now(), saved);
        EXPECT_FALSE(db().is_tis_manager_valid_on_disk(SLOW, CORNER));
        EXPECT_EQ(refused_reads(), 1u);
        EXPECT_EQ(db().get_tis_manager(SLOW), nullptr);
        if (row.same_content)
        {
            row.same_content(folder);
            EXPECT_EQ(record_now(), saved);
            EXPECT_TRUE(db().is_tis_manager_valid_on_disk(SLOW, CORNER));
        }
    }
}

// A switch the library reads once per process (TIS_IGNORE_IORATE) is recorded with the value
// that read gave: a process that read it off, then had its INI file say on and read again,
// saves stores of off, which a reader under on refuses and one under off reads.
TEST_F(TisRecordInputsTest, SwitchReadOncePerProcessIsRecordedWithTheValueThatReadGave)
{
    const std::string ini = folder.path() + "/torvane.ini";
    const auto say = [&ini](const char* value) {
        ASSERT_TRUE(test_write_file(ini, std::string("TIS_IGNORE_IORATE=") + value + "\n"));
        ASSERT_TRUE(cfg_reload());
    };
    ASSERT_EQ(::setenv("TORVANE_INI", ini.c_str(), 1), 0);
    say("off");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The computing process: the calculators' once-per-process read, then the file changed
        // and read again, then a computation and a save.
        const bool first = cfg_is_on_once("TIS_IGNORE_IORATE", false);
        say("on");
        const bool later = cfg_is_on_once("TIS_IGNORE_IORATE", false);
        save_computed();
        const bool valid = db().is_tis_manager_valid_on_disk(SLOW, CORNER);
        tis_release_db_manager_instance();
        ::_exit(!first && !later && valid ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The reading process: the world the child computed in, the switch never read once.
    install_world();
    say("on");
    EXPECT_FALSE(db().is_tis_manager_valid_on_disk(SLOW, CORNER));
    EXPECT_EQ(refused_reads(), 1u);
    tis_release_db_manager_instance();
    say("off");
    EXPECT_TRUE(db().is_tis_manager_valid_on_disk(SLOW, CORNER));
    ::unsetenv("TORVANE_INI");
    cfg_reload();
}

// ---- The library's imports -----------------------------------------------------------------

// Runs nm with `option` on a library; false when it cannot run.
bool nm_listing(const std::string& library, const char* option, std::string& listing)
{
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    std::string arg0 = "nm", arg1 = "-D", arg2 = option, file = library;
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), file.data(), nullptr};
    pid_t pid = 0;
    const std::string nm = outside_tool_path(OUTSIDE_TOOL::NM);
    const int spawned = posix_spawn(&pid, nm.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    if (spawned != 0)
    {
        ::close(pipe_ends[0]);
        return false;
    }
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0)
        listing.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The symbol names of a listing (the last field of each line).
std::set<std::string> symbols_of(const std::string& listing)
{
    std::set<std::string> names;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line))
    {
        const std::size_t last = line.find_last_of(' ');
        if (last != std::string::npos && last + 1 < line.size())
            names.insert(line.substr(last + 1));
    }
    return names;
}

// The name of a function or object as the table keys it: demangled, without its arguments.
std::string plain_name(const std::string& symbol)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status);
    std::string name = demangled != nullptr ? demangled : symbol;
    std::free(demangled);
    const std::size_t open = name.find('(');
    return open == std::string::npos ? name : name.substr(0, open);
}

// An import and what accounts for it: a row of record_input_rows (or of the design's: the netlists,
// the chip and the switches, whose rows are the design digest's own) that changes what it reads,
// or why it cannot change an answer.  Keyed by the start of the name (a class, or a function).
struct IMPORT_ROW
{
    const char* name;
    const char* row;     // a read: the row whose change moves the record
    const char* reason;  // no read of an answer
};

const IMPORT_ROW IMPORT_ROWS[] = {
    // Reads of the design and its compilation.
    {"CDB_ATOM_", "an atom moved", nullptr},
    {"CDB_RE_", "an atom moved", nullptr},
    {"CDB_LUTMASK::", "an atom moved", nullptr},
    {"cdb_is_connected", "an atom moved", nullptr},
    {"cdb_design_change_count", nullptr, "the record's own bookkeeping: when to digest the netlists anew"},
    {"cdb_writable_settings_fingerprint", nullptr, "the record's own bookkeeping: when to digest the netlists anew"},
    {"cdb_get_atom_type_debug_string", nullptr, "messages: the name of an atom type"},
    {"CGA_INTERFACE::", "an atom moved", nullptr},
    {"cga_", "an atom moved", nullptr},
    {"CUT_", "an atom moved", nullptr},
    {"cut_get_unateness", "an atom moved", nullptr},
    {"CDB_CHIP_DB_ENTRY::", "the chip's part", nullptr},
    {"CDB_CMP_ENTRY::", "the chip's part", nullptr},
    {"CDB_DB_ENTRIES::", "the chip's part", nullptr},
    {"HDB_NAME_MGR::", "the chip's part", nullptr},
    {"hdb_get_current_name_mgr", "the chip's part", nullptr},
    {"DBMUI_MANAGER::", "the chip's part", nullptr},
    {"HDB_CHIP::get_name", nullptr, "the chip's name: where the project's assignments are looked up, and messages"},
    {"CDB_PWR_TILE_SETTING_INFO::", "the chip's part", nullptr},
    {"cdb_mgr_get_default_tile_setting", "the chip's part", nullptr},
    {"HDB_DERIVED_OPTION::", "a project assignment", nullptr},
    {"ACF_MANAGER::", "a project assignment", nullptr},
    {"acf_read_bool_value", nullptr, "reads a text it is given: no outside state"},
    {"CMP_FACADE::", nullptr, "the compiler's progress display"},
    {"QCU_FACADE_UTIL::", nullptr, "the compiler's progress display"},
    // The device and its die.
    {"DEV_", "the chip's part", nullptr},
    {"DYGR_", "the die installed anew", nullptr},
    {"dygr_", "the die installed anew", nullptr},
    {"DMGR_UTILITY::get_current_device", "the chip's part", nullptr},
    {"DMGR_UTILITY::get_timing_corner_for_operating_conditions", nullptr,
     "names the corner of a model: the store of that corner is another pair, whose record holds its corner"},
    {"DMGR_UTILITY::get_speed_grade_timing_model_string", nullptr, "names files and messages"},
    {"DMGR_UTILITY::get_loaded_tree_serial", nullptr, "whether a lent tree is still loaded: refuses, answers nothing"},
    // The timing data.
    {"DMGR_UTILITY::", "the model's timing tree installed and loaded anew", nullptr},
    {"DTM_NODE::", "the model's timing tree installed and loaded anew", nullptr},
    {"DTM_STRING::", nullptr, "a fixed translation of names to node numbers"},
    {"nlspc_get_corner_factor", "the routing's corner factor", nullptr},
    {"nlspc_get_min_run_factor", "the routing's corner factor", nullptr},
    {"nlspc_get_switch_electricals", nullptr, "the simulator's fixed switch table (only its test interface sets it)"},
    {"nlspc_get_segment_um", nullptr, "a fixed rule of the simulator"},
    {"NLSPC_", "the routing's corner factor", nullptr},
    {"SIN_", "the I/O buffers' simulation results installed otherwise", nullptr},
    {"sin_", "the I/O buffers' simulation results installed otherwise", nullptr},
    {"BCM_", "one more arc of a timed hard-block type", nullptr},
    {"B2T_", "one more arc of a timed hard-block type", nullptr},
    {"U2B_", "an atom moved", nullptr},
    // The switches.
    {"cfg_", "a switch set by the program", nullptr},
    // No answer: messages, memory, threads, names, the record's and the store's own I/O.
    {"MSG_", nullptr, "messages"},
    {"msg_", nullptr, "messages"},
    {"MEM_", nullptr, "memory"},
    {"QTL_NODE_POOL::", nullptr, "memory"},
    {"qtl_hash_", nullptr, "memory of hash tables"},
    {"QTL_MD5::", nullptr, "the record's own digest"},
    {"QTL_ZOFSTREAM::", nullptr, "writes: the store's dumps"},
    {"PDB_", nullptr, "the store's and the record's own files"},
    {"pdb_", nullptr, "the store's and the record's own files"},
    {"typeinfo for ", nullptr, "a type's identity (casts and exceptions)"},
    {"vtable for ", nullptr, "a type's dispatch table: what it calls is imported, and accounted, by name"},
    {"bcm_get_data_digest", nullptr, "the record's own digest of the arcs (their row reads them)"},
    {"acf_get_project_digest", nullptr, "the record's own digest of the assignments (their row reads them)"},
    {"FIO_FILE_SYSTEM::", nullptr, "the store's own files"},
    {"gen_generate_pdb_filename", nullptr, "names the store's files"},
    {"gen_get_is_main_program", nullptr, "where the revision's namespace comes from (the chip's row reads it)"},
    {"gen_stricmp", nullptr, "compares texts it is given"},
    {"gen_tolower", nullptr, "converts a text it is given"},
    {"GEN_STOPWATCH::", nullptr, "timing of the run for messages"},
    {"thr_", nullptr, "threads"},
    {"PUT_", nullptr, "threads"},
    {"BIG_TIME::", nullptr, "arithmetic on values it is given"},
    {"astr_", nullptr, "a fixed translation of names"},
    {"DBS_TRANSLATOR::", nullptr, "a fixed translation of names"},
    {"DB_INPUT_PORT_TYPE_STRING", nullptr, "a fixed translation of names"},
    {"DB_OUTPUT_PORT_TYPE_STRING", nullptr, "a fixed translation of names"},
};

// The start of the name that accounts for an import: the longest that matches.
const IMPORT_ROW* row_of_import(const std::string& name)
{
    const IMPORT_ROW* found = nullptr;
    std::size_t longest = 0;
    for (const IMPORT_ROW& row : IMPORT_ROWS)
    {
        const std::size_t length = std::char_traits<char>::length(row.name);
        if (name.compare(0, length, row.name) == 0 && length > longest)
        {
            found = &row;
            longest = length;
        }
    }
    return found;
}

// The changes of the design that the import table names beside record_input_rows: the netlists and the chip.
std::map<std::string, std::function<void(CDB_TEST_NETLIST_BUILDER&)>> design_rows()
{
    return {
        {"an atom moved",
         [](CDB_TEST_NETLIST_BUILDER& n) { n.get_netlist()->get_atom_node(0)->set_location(8, static_cast<DEV_ELEMENT_ENUM>(1)); }},
        {"the chip's part",
         [](CDB_TEST_NETLIST_BUILDER& n) {
             CDB_TEST_CHIP_ENTRY chip;
             chip.part = DEV_PART_GENERIC + 1;
             chip.atom_netlist = n.get_netlist();
             cdb_test_set_chip_entry(chip);
         }},
    };
}

// Every function the built timing library imports from a stand-in (its undefined symbols that a
// stand-in library of the build defines) is a read whose row here moves the record, or listed with
// why it cannot change an answer.  Each named row is run: its change moves the digest.
TEST_F(TisRecordInputsTest, EveryImportFromTheStandInsIsARecordedReadOrChangesNoAnswer)
{
    if (!outside_tool_installed(OUTSIDE_TOOL::NM, "the library's imports are not listed"))
        return;
    std::string listing;
    ASSERT_TRUE(nm_listing(OMBREL_LIBRARY_FILE, "--undefined-only", listing));
    const std::set<std::string> imports = symbols_of(listing);
    // The stand-ins: every library built beside this one that is none of the suite's own.
    const std::set<std::string> deliverables = {"libsorbice.so", "libfandle.so", "libvessick.so", "libombrel.so",
                                                "libquessa.so",  "libpellory.so", "libnandrel.so"};
    std::set<std::string> defined;
    std::size_t stand_ins = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(OMBREL_LIBRARY_FILE).parent_path()))
    {
        const std::string file = entry.path().filename().string();
        if (file.rfind("lib", 0) != 0 || !file.ends_with(".so") || deliverables.count(file) != 0)
            continue;
        std::string symbols;
        ASSERT_TRUE(nm_listing(entry.path().string(), "--defined-only", symbols)) << file;
        const std::set<std::string> names = symbols_of(symbols);
        defined.insert(names.begin(), names.end());
        ++stand_ins;
    }
    std::set<std::string> named_rows;
    std::size_t accounted = 0;
    for (const std::string& symbol : imports)
    {
        if (defined.count(symbol) == 0)
            continue;
        const std::string name = plain_name(symbol);
        const IMPORT_ROW* row = row_of_import(name);
        EXPECT_NE(row, nullptr) << name << " is imported from a stand-in, but no row reads it and no reason says it changes no answer";
        if (row == nullptr)
            continue;
        ++accounted;
        if (row->row != nullptr)
            named_rows.insert(row->row);
    }
    EXPECT_GT(stand_ins, 20u) << "the stand-in libraries are not found beside the library";
    EXPECT_GT(accounted, 300u) << "the library's imports are not read";

    // Each row the table names is a change that moves the record.
    std::map<std::string, std::function<void(const TEST_FOLDER&)>> input_rows;
    for (const RECORD_INPUT_ROW& row : record_input_rows())
        input_rows[row.name] = row.change;
    const auto designs = design_rows();
    for (const std::string& name : named_rows)
    {
        SCOPED_TRACE(name);
        const bool known = input_rows.count(name) != 0 || designs.count(name) != 0;
        ASSERT_TRUE(known) << "the table names a row that does not exist";
        cdb_test_reset();
        cdb_test_open_revision("rev");
        CDB_TEST_NETLIST_BUILDER design(FAMILY);
        design.add_atom(CDB_ATOM_GORSE_LUTRAM_ENUM, "atom");
        CDB_TEST_CHIP_ENTRY chip;
        chip.part = DEV_PART_GENERIC;
        chip.atom_netlist = design.get_netlist();
        cdb_test_set_chip_entry(chip);
        gen_set_device_db_fullpath("");
        install_world();
        const std::vector<std::uint64_t> before = record_now();
        if (input_rows.count(name) != 0)
            input_rows[name](folder);
        else
            designs.at(name)(design);
        EXPECT_NE(record_now(), before);
    }
}
}  // namespace tis_record_inputs
