#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "cdb_atom_test.h"
#include "cdb_re_netlist_builder.h"
#include "cfg.h"
#include "cfg_test.h"
#include "dstr_translator_enums_auto.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "fio.h"
#include "gen.h"
#include "kelmarsk_test.h"
#include "msg_test.h"
#include "pdb.h"
#include "pdb_test.h"
#include "pdb_test_util.h"
#include "platform_file_lock.h"
#include "test_folder.h"
#include "test_outside_tool_skip.h"
#include "tis_advanced_parasitic_data.h"
#include "tis_gorse_device.h"
#include "tis_gorse_io_util.h"
#include "tis_gorse_lutram_util.h"
#include "tis_db_manager_impl.h"
#include "tis_manager.h"
#include "tis_test_debug_info.h"
#include "tis_test_die.h"
#include "tis_test_store.h"
#include "tis_util.h"

namespace
{
const DEV_TIMING_MODEL_ENUM CORNER_A = static_cast<DEV_TIMING_MODEL_ENUM>(6);
const DEV_TIMING_MODEL_ENUM CORNER_B = static_cast<DEV_TIMING_MODEL_ENUM>(1);
const dat_timing_models SLOW = static_cast<dat_timing_models>(0);
const dat_timing_models FAST = static_cast<dat_timing_models>(1);

// Binds a socket of the local domain at `path` and closes it: the socket's name stays.
bool test_bind_socket(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

class TisDbManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cdb_test_reset();
        gen_set_project_dir_path(folder.path());
        open_design(design, "atom");
    }
    // The database writes its list when it ends: while the folder is still there.
    void TearDown() override { tis_release_db_manager_instance(); }

    TIS_DB_MANAGER_IMPL& db() { return *static_cast<TIS_DB_MANAGER_IMPL*>(TIS_DB_MANAGER::get_instance("rev")); }

    std::string store_file(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner)
    {
        return db().segment_file_name(TIS_DB_MANAGER_IMPL::get_tis_manager_type_name(model, corner));
    }

    // Opens the netlist (with a LUT RAM named `atom` added, when given) as the design of the
    // revision "rev".
    static void open_design(CDB_TEST_NETLIST_BUILDER& netlist, const char* atom, CDB_RE_NETLIST* routing = nullptr)
    {
        cdb_test_open_revision("rev");
        if (atom != nullptr)
            netlist.add_atom(CDB_ATOM_GORSE_LUTRAM_ENUM, atom);
        CDB_TEST_CHIP_ENTRY chip;
        chip.part = DEV_PART_GENERIC;
        chip.atom_netlist = netlist.get_netlist();
        chip.re_netlist = routing;
        cdb_test_set_chip_entry(chip);
    }

    // A store with a node, a util, records of every kind (one also keyed by routing element)
    // and a parasitic bit set, computed for the design open now.
    static void fill(TIS_MANAGER* manager, DEV_TIMING_MODEL_ENUM corner)
    {
        tis_test_fill_store(manager, corner);
        manager->set_re_delay_value_by_re_id(9, 5e-9f, 6e-9f, 7e-9f, 8e-9f);
        manager->get_tis_manager_impl()->note_computed();
    }

    // Saves a filled store of the pair, marked valid, and drops it from memory.
    void save_filled(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner)
    {
        db().create_tis_manager(1, model);
        fill(db().get_tis_manager(model), corner);
        db().set_valid_in_memory(model, corner);
        db().write_tis_manager(model);
        db().delete_tis_manager(model);
    }

    static std::string dump(const TIS_MANAGER* manager)
    {
        std::ostringstream out;
        manager->dump_manager(out, nullptr, 0);
        return out.str();
    }

    TEST_FOLDER folder;
    // The design of one atom open in the revision "rev".
    CDB_TEST_NETLIST_BUILDER design{static_cast<DEV_FAMILY_ENUM>(7)};
};

TEST_F(TisDbManagerTest, StoreRoundTripsThroughItsFile)
{
    db().create_tis_manager(4, SLOW);
    TIS_MANAGER* written = db().get_tis_manager(SLOW);
    fill(written, CORNER_A);
    db().set_valid_in_memory(SLOW, CORNER_A);
    const std::string before = dump(written);
    // What a list write killed before its rename left: removed by the next list write, under the
    // list's lock; files of other names stay, among them a store's temporary, which another
    // process's save may be writing.
    const std::string store = store_file(SLOW, CORNER_A);
    const std::string list = folder.path() + "/rev.tis_db_list";
    const std::vector<std::string> left = {list + ".tmp.q7R8s9", list + ".tmp.000000"};
    const std::vector<std::string> others = {list + ".tmp.q7R8s9d", list + ".tmp.a1-2c3", store + ".tmp.a1B2c3",
                                             folder.path() + "/other.tmp.a1B2c3"};
    for (const std::string& file : left)
        std::ofstream(file) << "left";
    for (const std::string& file : others)
        std::ofstream(file) << "kept";
    ASSERT_TRUE(db().write_tis_manager(SLOW));
    EXPECT_TRUE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
    for (const std::string& file : left)
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    for (const std::string& file : others)
        EXPECT_TRUE(std::filesystem::exists(file)) << file;

    db().delete_tis_manager(SLOW);
    ASSERT_EQ(db().get_tis_manager(SLOW), nullptr);
    EXPECT_TRUE(db().read_tis_manager(SLOW, CORNER_A));
    TIS_MANAGER* read = db().get_tis_manager(SLOW);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(dump(read), before);
    EXPECT_EQ(read->get_temperature(), 85);
    EXPECT_NE(read->get_dtm_node(42), nullptr);
    EXPECT_GT(db().get_time_stamp(SLOW), 0);
    TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET* set =
        read->get_tis_advanced_parasitic_data()->get_general_interconnect_enabled_bit_set();
    EXPECT_TRUE(set->special_test_sram_bit(0, 2, 1, 3));
    EXPECT_FALSE(set->special_test_sram_bit(0, 2, 1, 2));
    EXPECT_EQ(set->get_special_sram_start(2), 30);
    EXPECT_EQ(set->get_bit_array_size(), 10);
    EXPECT_EQ(set->get_special_bit_array_size(), 42);
}

// A change of a design through one of the netlists' exported members (`member`, none for a
// change beside the netlists): what the digest of the design must follow.  The design: atoms a
// (0) and b (1), a logic cell (2), a register (3) and a LUT RAM of another family (4); a drives b
// through two routing elements (routing_of_test: gids 100 and 101).
using DESIGN_CHANGE = std::function<void(CDB_TEST_NETLIST_BUILDER&, CDB_ATOM_NODE*, CDB_ATOM_NODE*)>;
struct DESIGN_CHANGE_ROW
{
    const char* name;
    const char* member;
    DESIGN_CHANGE change;
    bool undone;  // the change is undone after the question, and the store is valid again
};

CDB_RE_NETLIST_BUILDER*& routing_of_test()
{
    static CDB_RE_NETLIST_BUILDER* routing = nullptr;
    return routing;
}

std::vector<DESIGN_CHANGE_ROW> design_change_rows(std::unique_ptr<CDB_RE_NETLIST>& rerouted)
{
    constexpr DB_OUTPUT_PORT_TYPE out = static_cast<DB_OUTPUT_PORT_TYPE>(1);
    constexpr DB_INPUT_PORT_TYPE in = static_cast<DB_INPUT_PORT_TYPE>(2);
    return {
        {"atom moved", "CDB_ATOM_NODE::set_location", [](auto&, CDB_ATOM_NODE* a, auto*) { a->set_location(8, static_cast<DEV_ELEMENT_ENUM>(1)); }, true},
        {"atom placed by the builder", "CDB_ATOM_NETLIST_BUILDER::set_location",
         [](auto&, CDB_ATOM_NODE* a, auto*) { CDB_TEST_NETLIST_BUILDER::set_location(a, 9, static_cast<DEV_ELEMENT_ENUM>(1)); },
         true},
        {"physical implementation by the builder", "CDB_ATOM_NETLIST_BUILDER::set_physical_implementation",
         [](auto&, CDB_ATOM_NODE* a, auto*) {
             CDB_TEST_NETLIST_BUILDER::set_physical_implementation(a, static_cast<DEV_PHYS_IMPL_ENUM>(2)); }, false},
        {"physical implementation", "CDB_ATOM_NODE::set_mode", [](auto&, CDB_ATOM_NODE* a, auto*) { a->set_mode(static_cast<DEV_PHYS_IMPL_ENUM>(3)); },
         true},
        {"atom renamed", "CDB_ATOM_NODE::set_instance_name",
         [](auto&, CDB_ATOM_NODE* a, auto*) {
             if (!a->has_atom_info())
                 a->create_atom_info();
             a->set_instance_name(HDB_INSTANCE_NAME("renamed"));
         },
         false},
        {"input disconnected", "CDB_ATOM_ITERM::set_connect_state",
         [](auto&, auto*, CDB_ATOM_NODE* b) { b->get_input_term_by_type(in, 0)->set_connect_state(CDB_ATOM_ITERM::DISCONNECT); },
         false},
        {"input given another port", "CDB_ATOM_ITERM::set_port_type", [](auto&, auto*, CDB_ATOM_NODE* b) {
             b->get_input_term_by_type(in, 0)->set_port_type(static_cast<DB_INPUT_PORT_TYPE>(3)); }, true},
        {"input added", "CDB_ATOM_NODE::create_iterm_if_necessary", [](auto&, auto*, CDB_ATOM_NODE* b) { b->create_iterm_if_necessary(static_cast<DB_INPUT_PORT_TYPE>(5)); },
         false},
        // What the stored delays of an input are keyed by or computed from.
        {"input given another usage", "CDB_ATOM_ITERM::set_usage", [](auto&, auto*, CDB_ATOM_NODE* b) {
             b->get_input_term_by_type(in, 0)->set_usage(static_cast<DB_INPUT_PORT_TYPE>(15)); }, false},
        {"input's usages cleared", "", [](auto&, auto*, CDB_ATOM_NODE* b) { b->get_input_term_by_type(in, 0)->clear_usages(); },
         false},
        {"input's usage set by the builder", "CDB_ATOM_NETLIST_BUILDER::set_usage", [](auto&, auto*, CDB_ATOM_NODE* b) {
             CDB_TEST_NETLIST_BUILDER::set_usage(b->get_input_term_by_type(in, 0), static_cast<DB_INPUT_PORT_TYPE>(15)); },
         false},
        {"input inverted", "CDB_ATOM_ITERM::set_inverted", [](auto&, auto*, CDB_ATOM_NODE* b) { b->get_input_term_by_type(in, 0)->invert(); }, false},
        {"input inverted by the builder", "CDB_ATOM_NETLIST_BUILDER::set_inverted", [](auto&, auto*, CDB_ATOM_NODE* b) {
             CDB_TEST_NETLIST_BUILDER::set_inverted(b->get_input_term_by_type(in, 0), true); }, false},
        {"input's flags", "CDB_ATOM_NETLIST_BUILDER::set_flags", [](auto&, auto*, CDB_ATOM_NODE* b) {
             CDB_TEST_NETLIST_BUILDER::set_flags(b->get_input_term_by_type(in, 0), CDB_ATOM_ITERM_ROUTED); }, false},
        {"input's global clock", "CDB_ATOM_ITERM::set_global", [](auto&, auto*, CDB_ATOM_NODE* b) { b->get_input_term_by_type(in, 0)->set_global(2); },
         false},
        {"input on a pad-to-core delay chain", "CDB_ATOM_ITERM::set_connected_to_delay_chain", [](auto&, auto*, CDB_ATOM_NODE* b) {
             b->get_input_term_by_type(in, 0)->set_connected_to_delay_chain(8, true); }, false},
        {"input's delay chain index", "CDB_ATOM_ITERM::set_delay_chain_index", [](auto&, auto*, CDB_ATOM_NODE* b) {
             b->get_input_term_by_type(in, 0)->set_delay_chain_index(8, 1); }, false},
        {"input tied the other way", "", [](auto&, auto*, CDB_ATOM_NODE* b) {
             b->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(4), 0)->set_gnd(); }, false},
        {"output renamed", "CDB_ATOM_OTERM::set_instance_name", [](auto&, CDB_ATOM_NODE* a, auto*) {
             a->get_output_term_by_type(out)->set_instance_name(HDB_INSTANCE_NAME("renamed_output")); }, false},
        {"output's usage set by the builder", "", [](auto&, CDB_ATOM_NODE* a, auto*) {
             CDB_TEST_NETLIST_BUILDER::set_usage(a->get_output_term_by_type(out), static_cast<DB_OUTPUT_PORT_TYPE>(9)); },
         false},
        {"atom added", "CDB_ATOM_NETLIST_BUILDER::add_atom", [](CDB_TEST_NETLIST_BUILDER& n, auto*, auto*) { n.add_atom(CDB_ATOM_GORSE_LUTRAM_ENUM, "more"); }, false},
        {"atom removed", "CDB_ATOM_NETLIST::delete_node", [](CDB_TEST_NETLIST_BUILDER& n, CDB_ATOM_NODE* a, auto*) { n.get_netlist()->delete_node(a); },
         false},
        {"input routed again", "CDB_RE_NETLIST_BUILDER::connect",
         [&rerouted](auto&, CDB_ATOM_NODE* a, CDB_ATOM_NODE* b) {
             CDB_RE_NETLIST_BUILDER routing;
             CDB_RE_OBJECT* from =
                 routing.add_single_output(routing.add_node(200, CDB_RE_LOCAL_LINE_ENUM, a), static_cast<DB_OUTPUT_PORT_TYPE>(1));
             routing.connect(from, routing.add_node(201, CDB_RE_LOCAL_LINE_ENUM, b, true), in, 0,
                             b->get_input_term_by_type(in, 0));
             rerouted = routing.release();
         },
         false},

        // Everything else an atom carries: the settings and attributes that calculators read.
        {"attribute", "CDB_ATOM_NETLIST_BUILDER::set_attribute",
         [](auto&, CDB_ATOM_NODE* a, auto*) { CDB_TEST_NETLIST_BUILDER::set_attribute(a, 7, 1); }, false},
        {"attribute set on the atom", "CDB_ATOM_NODE::set_attribute", [](auto&, CDB_ATOM_NODE* a, auto*) { a->set_attribute(7, 1); },
         false},
        {"uint setting", "CDB_ATOM_NETLIST_BUILDER::set_uint_setting",
         [](auto&, CDB_ATOM_NODE* a, auto*) { CDB_TEST_NETLIST_BUILDER::set_uint_setting(a, 150, 4); }, false},
        {"int setting", "CDB_ATOM_NETLIST_BUILDER::set_int_setting",
         [](auto&, CDB_ATOM_NODE* a, auto*) { CDB_TEST_NETLIST_BUILDER::set_int_setting(a, 146, 1); }, false},
        {"bool setting", "CDB_ATOM_NETLIST_BUILDER::set_bool_setting",
         [](auto&, CDB_ATOM_NODE* a, auto*) { CDB_TEST_NETLIST_BUILDER::set_bool_setting(a, 3, true); }, false},
        {"enum setting", "CDB_ATOM_NETLIST_BUILDER::set_enum_setting",
         [](auto&, CDB_ATOM_NODE* a, auto*) { CDB_TEST_NETLIST_BUILDER::set_enum_setting(a, 3, 2); }, false},
        {"boolean parameter", "CDB_ATOM_NETLIST_BUILDER::set_bool_param",
         [](auto&, CDB_ATOM_NODE* a, auto*) { CDB_TEST_NETLIST_BUILDER::set_bool_param(a, 3, true); }, false},
        {"time setting", "CDB_ATOM_NETLIST_BUILDER::set_time_setting",
         [](auto&, CDB_ATOM_NODE* a, auto*) { CDB_TEST_NETLIST_BUILDER::set_time_setting(a, 3, BIG_TIME(5, BIG_TIME::TU_PS)); }, false},
        {"string setting", "CDB_ATOM_NETLIST_BUILDER::set_string_setting",
         [](auto&, CDB_ATOM_NODE* a, auto*) { CDB_TEST_NETLIST_BUILDER::set_string_setting(a, 3, "x"); }, false},
        {"setting written through the configuration interface", "CDB_ATOM_NODE::get_settings",
         [](auto&, CDB_ATOM_NODE* a, auto*) { a->get_settings().strings[4] = "y"; }, false},
        {"scalar setting written through the configuration interface", "CDB_ATOM_SETTINGS::set",
         [](auto&, CDB_ATOM_NODE* a, auto*) { a->get_settings().set(CDB_ATOM_SETTING_UINT, 481, 1); }, false},
        {"bit-vector setting written through the configuration interface", "CDB_ATOM_NODE::get_settings",
         [](auto&, CDB_ATOM_NODE* a, auto*) { a->get_settings().bit_vectors[{2, 1}] = {true, false}; }, false},
        // More than the atom itself has room for: the table moves to the heap.
        {"settings beyond the atom's own room", "CDB_ATOM_SETTINGS::set",
         [](auto&, CDB_ATOM_NODE* a, auto*) {
             for (int number = 500; number < 508; ++number)
                 a->get_settings().set(CDB_ATOM_SETTING_INT, number, 1);
         },
         false},
        {"kind added", "CDB_ATOM_NETLIST_BUILDER::add_kind",
         [](auto&, CDB_ATOM_NODE* a, auto*) { CDB_TEST_NETLIST_BUILDER::add_kind(a, CDB_ATOM_KIND_PLL); }, false},
        {"kind removed", "CDB_ATOM_NETLIST_BUILDER::remove_kind",
         [](auto& n, auto*, auto*) { CDB_TEST_NETLIST_BUILDER::remove_kind(n.get_netlist()->get_atom_node(2), CDB_ATOM_KIND_LCELL_COMB); }, false},
        {"bit", "CDB_ATOM_NETLIST_BUILDER::set_bit", [](auto&, CDB_ATOM_NODE* a, auto*) { CDB_TEST_NETLIST_BUILDER::set_bit(a, 5); },
         false},
        {"bit set on the atom", "CDB_ATOM_NODE::set_bit", [](auto&, CDB_ATOM_NODE* a, auto*) { a->set_bit(6); }, false},
        {"illegal bit", "CDB_ATOM_NETLIST_BUILDER::set_bit_illegal",
         [](auto&, CDB_ATOM_NODE* a, auto*) { CDB_TEST_NETLIST_BUILDER::set_bit_illegal(a, 9); }, false},
        {"short index", "CDB_ATOM_NETLIST_BUILDER::set_short_index",
         [](auto&, CDB_ATOM_NODE* a, auto*) { CDB_TEST_NETLIST_BUILDER::set_short_index(a, 77); }, false},
        {"port polarity", "CDB_ATOM_NETLIST_BUILDER::set_active_high",
         [](auto&, auto*, CDB_ATOM_NODE* b) { CDB_TEST_NETLIST_BUILDER::set_active_high(b, in, false); }, false},
        {"port floats high", "CDB_ATOM_NETLIST_BUILDER::set_floats_high",
         [](auto&, auto*, CDB_ATOM_NODE* b) { CDB_TEST_NETLIST_BUILDER::set_floats_high(b, in, true); }, false},
        {"power-up high", "CDB_ATOM_NETLIST_BUILDER::set_powers_up",
         [](auto&, CDB_ATOM_NODE* a, auto*) { CDB_TEST_NETLIST_BUILDER::set_powers_up(a, true); }, false},
        {"register port polarity in an implementation", "CDB_ATOM_NETLIST_BUILDER::set_port_active_high_in",
         [](auto& n, auto*, auto*) {
             CDB_TEST_NETLIST_BUILDER::set_port_active_high_in(static_cast<CDB_ATOM_HULM_FF*>(n.get_netlist()->get_atom_node(3)), in,
                                                              static_cast<DEV_PHYS_IMPL_ENUM>(1), false); }, false},
        {"LUT RAM slice", "CDB_ATOM_NETLIST_BUILDER::set_lutram_slice",
         [](auto& n, auto*, auto*) {
             CDB_TEST_NETLIST_BUILDER::set_lutram_slice(static_cast<CDB_ATOM_WOLMERKV_LUTRAM*>(n.get_netlist()->get_atom_node(4)),
                                                       CDB_RAM_SLICE_INFO(32), true); }, false},
        {"LUT mask", "CDB_ATOM_HULM_LCELL_COMB::set_lutmask",
         [](auto& n, auto*, auto*) { n.get_netlist()->get_atom_node(2)->cast_to_hulm_lcell_comb()->set_lutmask(CDB_LUTMASK(0x6996)); },
         false},
        {"sum LUT mask", "CDB_ATOM_HULM_LCELL_COMB::set_sum_lutmask",
         [](auto& n, auto*, auto*) { n.get_netlist()->get_atom_node(2)->cast_to_hulm_lcell_comb()->set_sum_lutmask(CDB_LUTMASK(0x1), true); },
         false},
        {"alternating carry", "CDB_ATOM_HULM_LCELL_COMB::set_alternating_carry",
         [](auto& n, auto*, auto*) { n.get_netlist()->get_atom_node(2)->cast_to_hulm_lcell_comb()->set_alternating_carry(true); }, false},
        {"inverted LUT inputs folded into the masks", "CDB_ATOM_HULM_LCELL_COMB::process_inverted_lut_inputs",
         [](auto& n, auto*, auto*) {
             CDB_ATOM_HULM_LCELL_COMB* cell = n.get_netlist()->get_atom_node(2)->cast_to_hulm_lcell_comb();
             CDB_TEST_NETLIST_BUILDER::set_inverted(CDB_TEST_NETLIST_BUILDER::add_iterm(cell, static_cast<DB_INPUT_PORT_TYPE>(12)), true);
             const std::uint64_t before = cdb_design_change_count();
             cell->process_inverted_lut_inputs();
             EXPECT_GT(cdb_design_change_count(), before); }, false},
        {"hierarchy", "CDB_ATOM_NODE::set_hierarchy",
         [](auto&, CDB_ATOM_NODE* a, auto*) {
             if (!a->has_atom_info())
                 a->create_atom_info();
             a->set_hierarchy(HDB_INSTANCE_NAME("top|sub")); }, false},
        {"atom info made", "CDB_ATOM_NODE::create_atom_info", [](auto&, CDB_ATOM_NODE* a, auto*) { a->create_atom_info(); }, false},
        {"output added", "CDB_ATOM_NODE::create_oterm_if_necessary",
         [](auto&, CDB_ATOM_NODE* a, auto*) { a->create_oterm_if_necessary(static_cast<DB_OUTPUT_PORT_TYPE>(5)); }, false},
        {"unordered fan-in added", "CDB_ATOM_NODE::create_unordered_fanin",
         [](auto&, auto*, CDB_ATOM_NODE* b) { b->create_unordered_fanin(in); }, false},
        {"input added by the builder", "CDB_ATOM_NETLIST_BUILDER::add_iterm",
         [](auto&, CDB_ATOM_NODE* a, auto*) { CDB_TEST_NETLIST_BUILDER::add_iterm(a, static_cast<DB_INPUT_PORT_TYPE>(6)); }, false},
        {"output added by the builder", "CDB_ATOM_NETLIST_BUILDER::add_oterm",
         [](auto&, CDB_ATOM_NODE* a, auto*) { CDB_TEST_NETLIST_BUILDER::add_oterm(a, static_cast<DB_OUTPUT_PORT_TYPE>(6)); }, false},
        {"connected by the builder", "CDB_ATOM_NETLIST_BUILDER::connect",
         [](auto&, CDB_ATOM_NODE* a, CDB_ATOM_NODE* b) { CDB_TEST_NETLIST_BUILDER::connect(a, out, b, static_cast<DB_INPUT_PORT_TYPE>(7)); },
         false},
        {"tied by the builder", "CDB_ATOM_NETLIST_BUILDER::tie",
         [](auto&, CDB_ATOM_NODE* a, auto*) { CDB_TEST_NETLIST_BUILDER::tie(CDB_TEST_NETLIST_BUILDER::add_iterm(a, static_cast<DB_INPUT_PORT_TYPE>(8)), false); },
         false},
        {"fan-out inserted", "CDB_ATOM_OTERM::insert_fanout",
         [](auto&, CDB_ATOM_NODE* a, CDB_ATOM_NODE* b) {
             a->get_output_term_by_type(out)->insert_fanout(b->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(4), 0)); }, false},
        {"input cloned", "CDB_ATOM_ITERM::initialize_clone",
         [](auto&, CDB_ATOM_NODE* a, CDB_ATOM_NODE* b) {
             CDB_ATOM_ITERM* clone = CDB_TEST_NETLIST_BUILDER::add_iterm(a, static_cast<DB_INPUT_PORT_TYPE>(9));
             CDB_TEST_NETLIST_BUILDER::set_inverted(b->get_input_term_by_type(in, 0), true);
             const std::uint64_t before = cdb_design_change_count();
             clone->initialize_clone(*b->get_input_term_by_type(in, 0));
             EXPECT_GT(cdb_design_change_count(), before); }, false},
        {"atom added to the netlist", "CDB_ATOM_NETLIST::add_node",
         [](CDB_TEST_NETLIST_BUILDER& n, auto*, auto*) { n.get_netlist()->add_node(CDB_ATOM_FACTORY::create_node(657, true), false); }, false},
        {"black box added", "CDB_ATOM_NETLIST_BUILDER::add_black_box",
         [](CDB_TEST_NETLIST_BUILDER& n, auto*, auto*) {
             CDB_TEST_NETLIST_BUILDER child(static_cast<DEV_FAMILY_ENUM>(7));
             n.add_black_box(CDB_ATOM_GORSE_LUTRAM_ENUM, "box", child); }, false},
        // The routing's own marks and names.
        {"routing element's literals", "CDB_RE_NETLIST_BUILDER::set_declares_literals",
         [](auto&, auto*, auto*) { routing_of_test()->set_declares_literals(routing_of_test()->get_netlist()->get_re_node(100), true); }, false},
        {"routing model", "CDB_RE_NETLIST_BUILDER::set_routing_model",
         [](auto&, auto*, auto*) { routing_of_test()->set_routing_model(routing_of_test()->get_netlist()->get_re_node(100), 3); }, false},
        {"routing element a source", "CDB_RE_NETLIST_BUILDER::set_src_or_dest",
         [](auto&, auto*, auto*) { routing_of_test()->set_src_or_dest(routing_of_test()->get_netlist()->get_re_node(100)); }, false},
        {"routing element of the core", "CDB_RE_NETLIST_BUILDER::set_core",
         [](auto&, auto*, auto*) { routing_of_test()->set_core(routing_of_test()->get_netlist()->get_re_node(100)); }, false},
        {"routing element passed through", "CDB_RE_NETLIST_BUILDER::set_pass_through",
         [](auto&, auto*, auto*) { routing_of_test()->set_pass_through(routing_of_test()->get_netlist()->get_re_node(100)); }, false},
        {"routing element's index", "CDB_RE_NETLIST_BUILDER::set_index",
         [](auto&, auto*, auto*) { routing_of_test()->set_index(routing_of_test()->get_netlist()->get_re_node(100), 2); }, false},
        {"routing element's names", "CDB_RE_NETLIST_BUILDER::set_blc_names",
         [](auto&, auto*, auto*) {
             routing_of_test()->set_blc_names(routing_of_test()->get_netlist()->get_re_node(100), static_cast<DEV_ELEMENT_ENUM>(1), "n", "l", 0); },
         false},
        {"LEIM number", "CDB_RE_NETLIST_BUILDER::set_leim_number",
         [](auto&, auto*, CDB_ATOM_NODE* b) { routing_of_test()->set_leim_number(b->get_input_term_by_type(in, 0), 3); }, false},
        {"connection kind", "CDB_RE_NETLIST_BUILDER::set_connection_kind",
         [](auto&, auto*, CDB_ATOM_NODE* b) {
             routing_of_test()->set_connection_kind(b->get_input_term_by_type(in, 0), CDB_RE_CONNECTION_BLOCK_LOCAL); }, false},
        {"routing element added", "CDB_RE_NETLIST_BUILDER::add_node",
         [](auto&, auto*, auto*) { routing_of_test()->add_node(300, CDB_RE_LOCAL_LINE_ENUM); }, false},
        {"routing output added", "CDB_RE_NETLIST_BUILDER::add_output",
         [](auto&, auto*, auto*) { routing_of_test()->add_output(routing_of_test()->add_node(301, CDB_RE_LOCAL_LINE_ENUM), static_cast<DB_OUTPUT_PORT_TYPE>(1)); }, false},
        {"routing single output added", "CDB_RE_NETLIST_BUILDER::add_single_output",
         [](auto&, auto*, auto*) { routing_of_test()->add_single_output(routing_of_test()->get_netlist()->get_re_node(101), static_cast<DB_OUTPUT_PORT_TYPE>(1)); }, false},
        {"routing output left absent", "CDB_RE_NETLIST_BUILDER::add_absent_output",
         [](auto&, auto*, auto*) { routing_of_test()->add_absent_output(routing_of_test()->add_node(302, CDB_RE_LOCAL_LINE_ENUM)); }, false},
        {"routing input added", "CDB_RE_NETLIST_BUILDER::add_input",
         [](auto&, auto*, auto*) { routing_of_test()->add_input(routing_of_test()->get_netlist()->get_re_node(100), static_cast<DB_INPUT_PORT_TYPE>(1)); }, false},
        {"atom linked to another routing element", "CDB_RE_LINK::set_routing_element",
         [](auto&, CDB_ATOM_NODE* a, auto*) { CDB_RE_LINK::set_routing_element(a, routing_of_test()->add_node(303, CDB_RE_LOCAL_LINE_ENUM)); }, false},
        {"input linked to another routing object", "CDB_RE_LINK::set_equivalent_re_iterm",
         [](auto&, auto*, CDB_ATOM_NODE* b) { CDB_RE_LINK::set_equivalent_re_iterm(b->get_input_term_by_type(in, 0), nullptr); }, false},
        {"output linked to another routing object", "CDB_RE_LINK::set_equivalent_re_oterm",
         [](auto&, CDB_ATOM_NODE* a, auto*) { CDB_RE_LINK::set_equivalent_re_oterm(a->get_output_term_by_type(out), nullptr); }, false},
        // Beside the netlists: a switch the timing service reads, set in the INI file or by the program.
        {"switch set by the program", "", [](auto&, auto*, auto*) { cfg_set_on("TIS_IGNORE_IORATE", true); }, false},
    };
}

// The open design's digest is kept between questions, and every change of the design (of
// anything its netlists hold), of a switch or of the chip gives a new one: a store saved for the
// design is no longer valid on disk once it changed, and valid again once the design is as it
// was.
TEST_F(TisDbManagerTest, ValidOnDiskFollowsEveryChangeOfTheDesign)
{
    constexpr DB_OUTPUT_PORT_TYPE out = static_cast<DB_OUTPUT_PORT_TYPE>(1);
    constexpr DB_INPUT_PORT_TYPE in = static_cast<DB_INPUT_PORT_TYPE>(2);
    // The routing made again, kept while its atoms are.
    std::unique_ptr<CDB_RE_NETLIST> rerouted;
    const std::vector<DESIGN_CHANGE_ROW> rows = design_change_rows(rerouted);
    for (const DESIGN_CHANGE_ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        tis_release_db_manager_instance();
        cdb_test_reset();
        cfg_test_clear_overrides();
        // Two placed atoms, the first driving the second through two routing elements.
        CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(7));
        CDB_ATOM_NODE* a = netlist.add_atom(CDB_ATOM_GORSE_LUTRAM_ENUM, "a");
        CDB_ATOM_NODE* b = netlist.add_atom(CDB_ATOM_GORSE_LUTRAM_ENUM, "b");
        CDB_TEST_NETLIST_BUILDER::set_location(a, 1, static_cast<DEV_ELEMENT_ENUM>(1));
        CDB_TEST_NETLIST_BUILDER::set_location(b, 2, static_cast<DEV_ELEMENT_ENUM>(1));
        CDB_TEST_NETLIST_BUILDER::connect(a, out, b, in);
        CDB_TEST_NETLIST_BUILDER::tie(CDB_TEST_NETLIST_BUILDER::add_iterm(b, static_cast<DB_INPUT_PORT_TYPE>(4)), true);
        netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "cell");
        netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, "reg");
        netlist.add_atom(CDB_ATOM_WOLMERKV_LUTRAM_ENUM, "ram");
        CDB_RE_NETLIST_BUILDER routing;
        routing_of_test() = &routing;
        CDB_RE_OBJECT* from = routing.add_single_output(routing.add_node(100, CDB_RE_LOCAL_LINE_ENUM, a), out);
        routing.connect(from, routing.add_node(101, CDB_RE_LOCAL_LINE_ENUM, b, true), in, 0,
                        b->get_input_term_by_type(in, 0));
        open_design(netlist, nullptr, routing.get_netlist());
        save_filled(SLOW, CORNER_A);
        ASSERT_TRUE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
        ASSERT_TRUE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
        std::uint64_t kept[2] = {0, 0}, moved[2] = {0, 0};
        ASSERT_TRUE(tis_open_design_digest(kept));
        const std::uint64_t count = cdb_design_change_count();
        row.change(netlist, a, b);
        // Every change of a netlist raises the design change count.
        if (*row.member != '\0')
        {
            EXPECT_GT(cdb_design_change_count(), count);
        }
        // The kept digest moves, and the store saved for the design as it was is refused.
        ASSERT_TRUE(tis_open_design_digest(moved));
        EXPECT_TRUE(kept[0] != moved[0] || kept[1] != moved[1]);
        EXPECT_FALSE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
        {
            MSG_TEST_CAPTURE capture;
            db().read_tis_manager(SLOW, CORNER_A);
            EXPECT_EQ(db().get_tis_manager(SLOW), nullptr);
            std::size_t refused = 0;
            for (const MSG_TEST_RECORD& m : capture.messages())
                refused += m.id == 337010 && m.text.find("computed for another design") != std::string::npos;
            EXPECT_EQ(refused, 1u);
        }
        if (row.undone)
        {
            a->set_location(1, static_cast<DEV_ELEMENT_ENUM>(1));
            a->set_mode(static_cast<DEV_PHYS_IMPL_ENUM>(0));
            if (CDB_ATOM_ITERM* moved = b->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(3), 0))
                moved->set_port_type(in);
            EXPECT_TRUE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
        }
        tis_release_db_manager_instance();
        rerouted.reset();
    }
    // The same netlist in a chip of another part.
    cdb_test_reset();
    open_design(design, nullptr);
    save_filled(SLOW, CORNER_A);
    ASSERT_TRUE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
    CDB_TEST_CHIP_ENTRY chip;
    chip.part = DEV_PART_GENERIC + 1;
    chip.atom_netlist = design.get_netlist();
    cdb_test_set_chip_entry(chip);
    EXPECT_FALSE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
}

// Settings handed out for writing before the question stay writable through the caller's
// reference: a write there after the store was taken as valid is seen by the next question.
TEST_F(TisDbManagerTest, AWriteThroughSettingsHandedOutEarlierIsSeen)
{
    tis_release_db_manager_instance();
    cdb_test_reset();
    CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(7));
    CDB_ATOM_NODE* a = netlist.add_atom(CDB_ATOM_GORSE_LUTRAM_ENUM, "a");
    CDB_TEST_NETLIST_BUILDER::set_location(a, 1, static_cast<DEV_ELEMENT_ENUM>(1));
    CDB_ATOM_SETTINGS& kept = a->get_settings();
    open_design(netlist, nullptr);
    save_filled(SLOW, CORNER_A);
    ASSERT_TRUE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
    kept.strings[5] = "x";
    EXPECT_FALSE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
    kept.strings.erase(5);
    EXPECT_TRUE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
    kept.times[3] = BIG_TIME(5, BIG_TIME::TU_PS);
    EXPECT_FALSE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
    tis_release_db_manager_instance();
}

// A store answers for the switches and operating conditions it was computed under: a reader
// under a switch set otherwise (in its INI file or by the program) or whose store in memory has
// another temperature or voltage than the saved store does not take it as valid, and a read
// under other switches is refused, naming the cause; the same switches and conditions read it.
TEST_F(TisDbManagerTest, StoreOfOtherSwitchesOrConditionsIsNotValid)
{
    enum READER
    {
        SAME,
        INI_SWITCH,        // TIS_IGNORE_IORATE=on in the file TORVANE_INI names
        PROGRAM_SWITCH,    // the same switch set by the program
        STORE_COOLER,      // a store in memory at the corner's 0 degrees C, the saved one at 85
        READ_THEN_COOLED,  // the saved store read, then set to 0 degrees C
        STORE_OTHER_VOLTAGE,
    };
    const struct
    {
        const char* name;
        READER reader;
        const char* refusal;  // of the read, when it is refused
    } rows[] = {
        {"same switches and conditions", SAME, nullptr},
        {"switch in the reader's INI file", INI_SWITCH, "computed for another design, routing, device or switch settings"},
        {"switch set by the reader", PROGRAM_SWITCH, "computed for another design, routing, device or switch settings"},
        {"store in memory cooler", STORE_COOLER, nullptr},
        {"store read, then cooled", READ_THEN_COOLED, nullptr},
        {"store in memory at another voltage", STORE_OTHER_VOLTAGE, nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        tis_release_db_manager_instance();
        ::unsetenv("TORVANE_INI");
        cfg_test_clear_overrides();
        cfg_reload();
        save_filled(SLOW, CORNER_A);
        tis_release_db_manager_instance();
        if (row.reader == INI_SWITCH)
        {
            const std::string ini = folder.path() + "/torvane.ini";
            ASSERT_TRUE(test_write_file(ini, std::string("TIS_IGNORE_IORATE=on\n")));
            ASSERT_EQ(::setenv("TORVANE_INI", ini.c_str(), 1), 0);
            ASSERT_TRUE(cfg_reload());
        }
        if (row.reader == PROGRAM_SWITCH)
            cfg_set_on("TIS_IGNORE_IORATE", true);
        if (row.reader == STORE_COOLER || row.reader == STORE_OTHER_VOLTAGE)
        {
            db().create_tis_manager(1, SLOW);
            TIS_MANAGER* store = db().get_tis_manager(SLOW);
            store->set_timing_corner(CORNER_A);
            store->set_voltage(row.reader == STORE_OTHER_VOLTAGE ? 1000 : 1100);
            store->set_temperature(row.reader == STORE_COOLER ? 0 : 85);
        }
        const bool valid = row.reader == SAME || row.reader == READ_THEN_COOLED;
        EXPECT_EQ(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A), valid);
        if (row.reader != STORE_COOLER && row.reader != STORE_OTHER_VOLTAGE)
        {
            MSG_TEST_CAPTURE capture;
            db().read_tis_manager(SLOW, CORNER_A);
            EXPECT_EQ(db().get_tis_manager(SLOW) != nullptr, row.refusal == nullptr);
            std::size_t refused = 0;
            for (const MSG_TEST_RECORD& m : capture.messages())
                refused += m.id == 337010 && row.refusal != nullptr && m.text.find(row.refusal) != std::string::npos;
            EXPECT_EQ(refused, row.refusal != nullptr ? 1u : 0u);
        }
        if (row.reader == READ_THEN_COOLED)
        {
            ASSERT_NE(db().get_tis_manager(SLOW), nullptr);
            db().get_tis_manager(SLOW)->set_temperature(0);
            EXPECT_FALSE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
            // Declared and saved so, without computing again: its answers are of 85 degrees C,
            // and it is not saved as valid.
            db().set_valid_in_memory(SLOW, CORNER_A);
            db().write_tis_manager(SLOW);
            tis_release_db_manager_instance();
            EXPECT_FALSE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
        }
    }
    ::unsetenv("TORVANE_INI");
    cfg_test_clear_overrides();
    cfg_reload();
}

// The netlists' classes as the built libraries' debug information describes them: every data
// member and every member function, inline and hidden ones too.  False, with the test skipped,
// when readelf is missing or the libraries keep no type descriptions.
bool netlist_classes(const std::set<std::string>& prefixes, TIS_TEST_DEBUG_INFO& info)
{
    if (!outside_tool_installed(OUTSIDE_TOOL::READELF, "the netlists' members are not listed"))
        return false;
    for (const char* library : {ARDWYNNE_LIBRARY_FILE, RYELANDOR_LIBRARY_FILE})
    {
        TIS_TEST_DEBUG_INFO one;
        EXPECT_TRUE(tis_test_read_debug_info(library, prefixes, one)) << library;
        if (!one.has_types)
        {
            [&] { GTEST_SKIP() << library << " keeps no type descriptions: the netlists' members are not listed"; }();
            return false;
        }
        for (const auto& [name, members] : one.classes)
        {
            TIS_TEST_CLASS_MEMBERS& all = info.classes[name];
            all.data.insert(members.data.begin(), members.data.end());
            all.functions.insert(members.functions.begin(), members.functions.end());
            all.mutators.insert(members.mutators.begin(), members.mutators.end());
        }
    }
    // The classes the rows below are about are described.
    for (const char* name : {"CDB_ATOM_NODE", "CDB_ATOM_ITERM", "CDB_ATOM_OTERM", "CDB_ATOM_NETLIST", "CDB_RE_NODE"})
        EXPECT_FALSE(info.classes[name].data.empty()) << name << " is not described";
    return !::testing::Test::HasFailure();
}

// Every member function of the netlists' classes that may change a design (every one that is
// not const, inline ones too, as the built libraries' debug information lists them) is either
// shown by a row of design_change_rows to move the digest, or changes no design content, for the
// reason given here.
TEST(TisDesignDigestMembersTest, EveryNonConstMemberOfTheNetlistsMovesTheDigestOrChangesNoContent)
{
    TIS_TEST_DEBUG_INFO info;
    if (!netlist_classes({"CDB_ATOM_", "CDB_RE_"}, info))
        return;
    const std::map<std::string, const char*> no_content = {
        {"accept", "a visit: calls the visitor's member for the atom's type"},
        {"operator=", "deleted or a walk's own"},
        {"CDB_ATOM_NODE::CDB_ATOM_NODE", "an atom in no netlist yet: adding it is the change (add_node, add_atom)"},
        {"CDB_ATOM_NODE::~CDB_ATOM_NODE", "an atom goes with delete_node or its netlist, which count"},
        {"CDB_ATOM_HULM_FF::CDB_ATOM_HULM_FF", "an atom in no netlist yet"},
        {"CDB_ATOM_HULM_LCELL_COMB::CDB_ATOM_HULM_LCELL_COMB", "an atom in no netlist yet"},
        {"CDB_ATOM_HULM_FF::location_set", "the listener hook of set_location, which counts"},
        {"CDB_ATOM_NODE::location_set", "the listener hook of set_location, which counts"},
        {"CDB_ATOM_FACTORY::create_node", "an atom in no netlist yet"},
        {"CDB_ATOM_NODE::append_iterm", "private: reached through add_iterm and create_iterm_if_necessary"},
        {"CDB_ATOM_NODE::append_oterm", "private: reached through add_oterm and create_oterm_if_necessary"},
        {"CDB_ATOM_NODE::room_for", "private: memory for the terms"},
        {"CDB_ATOM_NODE::rare", "private: room for what few atoms carry, reached through the setters that count"},
        {"CDB_ATOM_NODE::iterm_key", "static: the key of a port and literal"},
        {"CDB_ATOM_NODE::reset_next_id", "the id the next atom made gets: no atom's content"},
        {"CDB_ATOM_NODE::cast_to_hulm_lcell_comb", "a cast: changes nothing"},
        {"CDB_ATOM_NODE::set_chip_db_entry",
         "the chip entry is the compilation's, not the design's: the digest reads the open chip's part and conditions"},
        {"CDB_ATOM_NETLIST_BUILDER::set_chip_db_entry", "as CDB_ATOM_NODE::set_chip_db_entry"},
        {"CDB_ATOM_NETLIST::CDB_ATOM_NETLIST", "a netlist made: counts, and is no design until a chip holds it"},
        {"CDB_ATOM_NETLIST::~CDB_ATOM_NETLIST", "a netlist destroyed: counts"},
        {"CDB_ATOM_NETLIST::add_atom", "private: reached through CDB_ATOM_NETLIST_BUILDER::add_atom"},
        {"CDB_ATOM_NETLIST::STORAGE::allocate", "memory for the atoms"},
        {"CDB_ATOM_NETLIST::STORAGE::STORAGE", "memory for the atoms"},
        {"CDB_ATOM_NETLIST::ATOM_DELETE::operator()", "an atom freed with its netlist or by delete_node, which count"},
        {"CDB_ATOM_NETLIST_BUILDER::CDB_ATOM_NETLIST_BUILDER", "makes an empty netlist"},
        {"CDB_ATOM_NETLIST_BUILDER::~CDB_ATOM_NETLIST_BUILDER", "destroys what it still holds (counted by the netlist)"},
        {"CDB_ATOM_NETLIST_BUILDER::release", "hands the netlist over unchanged"},
        {"CDB_ATOM_NODE_ITERATOR::operator++", "a walk"},
        {"CDB_ATOM_NODE_ITERATOR::settle", "a walk"},
        {"CDB_ATOM_NODE_ITERATOR::CDB_ATOM_NODE_ITERATOR", "a walk"},
        {"CDB_ATOM_OTERM_ITERATOR::operator++", "a walk"},
        {"CDB_ATOM_OTERM_ITERATOR::CDB_ATOM_OTERM_ITERATOR", "a walk"},
        {"CDB_ATOM_VISITOR::~CDB_ATOM_VISITOR", "a visitor"},
        {"CDB_ATOM_VISITOR::refuses_visit", "a visitor's own question"},
        {"CDB_ATOM_VISITOR::default_visit", "a visitor's own"},
        {"CDB_ATOM_ITERM::leave_source", "private: reached through set_connect_state and insert_fanout"},
        {"CDB_ATOM_ITERM::CDB_ATOM_ITERM", "private: a term is made by the atom's create and add calls, which count"},
        {"CDB_ATOM_OTERM::CDB_ATOM_OTERM", "private: a term is made by the atom's create and add calls, which count"},
        {"CDB_ATOM_ITERM::set_vcc", "set_connect_state, which counts"},
        {"CDB_ATOM_ITERM::set_gnd", "set_connect_state, which counts"},
        {"CDB_ATOM_ITERM::disconnect", "set_connect_state, which counts"},
        {"CDB_ATOM_ITERM::clear_usages", "set_usage, which counts"},
        {"CDB_ATOM_ITERM::invert", "set_inverted, which counts"},
        {"CDB_RE_NETLIST::~CDB_RE_NETLIST", "a routing netlist destroyed: counts"},
        {"CDB_RE_NETLIST::append_links", "a reading of the atoms' links (static, hence not const)"},
        {"CDB_RE_NETLIST_BUILDER::CDB_RE_NETLIST_BUILDER", "makes an empty routing netlist: counts"},
        {"CDB_RE_NETLIST_BUILDER::~CDB_RE_NETLIST_BUILDER", "destroys what it still holds (counted by the netlist)"},
        {"CDB_RE_NETLIST_BUILDER::release", "hands the netlist over unchanged"},
        {"CDB_RE_NETLIST_BUILDER::reserve", "room for elements: no content"},
        {"CDB_RE_NETLIST_BUILDER::new_object", "private: reached through add_output, add_input and connect"},
        {"CDB_RE_OBJECT_SEQUENCE::ITERATOR::operator++", "a walk"},
        {"CDB_RE_OBJECT_SEQUENCE::ITERATOR::ITERATOR", "a walk"},
        {"CDB_ATOM_HULM_FF::set_location_listener", "the hook that set_location calls: no content"},
        {"CDB_ATOM_HULM_FF::get_location_listener", "hands out the hook"},
        {"CDB_ATOM_VISITOR::*", "a visitor's visits"},
        {"CDB_RE_NETLIST::POOL<CDB_RE_NODE>::*", "memory for the elements"},
        {"CDB_RE_NETLIST::POOL<CDB_RE_OBJECT>::*", "memory for the objects"},
    };
    // Making or destroying an object changes no netlist by itself: an atom, a term or a routing
    // element is in no netlist until it is added (which counts), and a netlist made or destroyed
    // counts.
    const auto plain_of = [](const std::string& class_name) {
        const std::size_t last = class_name.rfind("::");
        return last == std::string::npos ? class_name : class_name.substr(last + 2);
    };
    const auto made_or_destroyed = [&info, &plain_of](const std::string& class_name, const std::string& function) {
        const std::string plain = plain_of(class_name);
        if (function == plain || function == "~" + plain)
            return true;
        // A constructor a class takes from its base (`using BASE::BASE`) is described by the base's name.
        for (const auto& [other, members] : info.classes)
            if (function == plain_of(other))
                return true;
        return false;
    };
    std::unique_ptr<CDB_RE_NETLIST> rerouted;
    std::set<std::string> moving;
    for (const DESIGN_CHANGE_ROW& row : design_change_rows(rerouted))
        moving.insert(row.member);
    std::set<std::string> described;
    for (const auto& [name, members] : info.classes)
    {
        for (const std::string& function : members.functions)
            described.insert(name + "::" + function);
        for (const std::string& function : members.mutators)
        {
            const std::string member = name + "::" + function;
            EXPECT_TRUE(moving.count(member) != 0 || no_content.count(member) != 0 || no_content.count(function) != 0 ||
                        no_content.count(name + "::*") != 0 || made_or_destroyed(name, function))
                << member << " changes a netlist, but no row shows it moving the digest nor is it listed as changing "
                             "no content";
        }
    }
    // The rows and the list name members the netlists have.
    for (const std::string& member : moving)
        EXPECT_TRUE(member.empty() || described.count(member) != 0) << member << " is not a member of the netlists";
    for (const auto& [member, why] : no_content)
        EXPECT_TRUE(member.find("::") == std::string::npos || member.ends_with("::*") || described.count(member) != 0)
            << member << " is listed but is not a member of the netlists";
}

// Every data member of the netlists' classes (as the built libraries' debug information lists
// them) is written by the netlists' content (CDB_ATOM_NETLIST::append_content,
// CDB_RE_NETLIST::append_content), which the row of design_change_rows named for it shows moving
// the digest, or is no design content, for the reason given here.  A member added to a class
// and to neither list fails, whatever sets it (an inline setter, a friend, an existing setter).
TEST(TisDesignDigestMembersTest, EveryDataMemberOfTheNetlistsIsWrittenByTheirContentOrListed)
{
    TIS_TEST_DEBUG_INFO info;
    // With the values an atom holds.
    if (!netlist_classes({"CDB_ATOM_", "CDB_RE_", "CDB_RAM_SLICE_INFO", "CDB_LUTMASK"}, info))
        return;
    const std::map<std::string, const char*> written = {
        // Members fixed when their object is made are written with it (no row changes them).
        {"CDB_ATOM_NETLIST::m_atoms", "atom added"},
        {"CDB_ATOM_NETLIST::m_family", ""},
        {"CDB_ATOM_NODE::m_id", "atom added"},
        {"CDB_ATOM_NODE::m_type", "atom added"},
        {"CDB_ATOM_NODE::m_kinds", "kind added"},
        {"CDB_ATOM_NODE::m_location_index", "atom moved"},
        {"CDB_ATOM_NODE::m_location_element", "atom moved"},
        {"CDB_ATOM_NODE::m_physical_implementation", "physical implementation"},
        {"CDB_ATOM_NODE::m_has_info", "atom info made"},
        {"CDB_ATOM_NODE::m_synthesized", "atom added to the netlist"},
        {"CDB_ATOM_NODE::m_powers_up", "power-up high"},
        {"CDB_ATOM_NODE::m_short_index", "short index"},
        {"CDB_ATOM_NODE::m_bits", "bit"},
        {"CDB_ATOM_NODE::m_instance_name", "atom renamed"},
        {"CDB_ATOM_NODE::m_hierarchy", "hierarchy"},
        {"CDB_ATOM_NODE::m_settings", "uint setting"},
        {"CDB_ATOM_NODE::m_rare", "attribute"},
        {"CDB_ATOM_NODE::RARE::illegal_bits", "illegal bit"},
        {"CDB_ATOM_NODE::RARE::attributes", "attribute"},
        {"CDB_ATOM_NODE::RARE::active_high", "port polarity"},
        {"CDB_ATOM_NODE::RARE::floats_high", "port floats high"},
        {"CDB_ATOM_NODE::m_iterms", "input added"},
        {"CDB_ATOM_NODE::m_oterms", "output added"},
        {"CDB_ATOM_NODE::m_child", "black box added"},
        {"CDB_ATOM_NODE::m_routing_element", "atom linked to another routing element"},
        {"CDB_ATOM_SETTINGS::m_count", "uint setting"},
        {"CDB_ATOM_SETTINGS::m_inline", "uint setting"},
        {"CDB_ATOM_SETTINGS::m_heap", "settings beyond the atom's own room"},
        {"CDB_ATOM_SETTINGS::SCALAR::kind", "bool setting"},
        {"CDB_ATOM_SETTINGS::SCALAR::number", "int setting"},
        {"CDB_ATOM_SETTINGS::SCALAR::value", "enum setting"},
        {"CDB_ATOM_SETTINGS::times", "time setting"},
        {"CDB_ATOM_SETTINGS::strings", "string setting"},
        {"CDB_ATOM_SETTINGS::bit_vectors", "bit-vector setting written through the configuration interface"},
        {"CDB_ATOM_ITERM::m_port", "input given another port"},
        {"CDB_ATOM_ITERM::m_literal", ""},
        {"CDB_ATOM_ITERM::m_usage", "input given another usage"},
        {"CDB_ATOM_ITERM::m_flags", "input's flags"},
        {"CDB_ATOM_ITERM::m_inverted", "input inverted"},
        {"CDB_ATOM_ITERM::m_tie", "input tied the other way"},
        {"CDB_ATOM_ITERM::m_source", "input disconnected"},
        {"CDB_ATOM_ITERM::m_re_iterm", "input linked to another routing object"},
        {"CDB_ATOM_ITERM::m_delay_chain_index", "input's delay chain index"},
        {"CDB_ATOM_ITERM::m_delay_chain_connected", "input on a pad-to-core delay chain"},
        {"CDB_ATOM_OTERM::m_port", ""},
        {"CDB_ATOM_OTERM::m_literal", ""},
        {"CDB_ATOM_OTERM::m_usage", "output's usage set by the builder"},
        {"CDB_ATOM_OTERM::m_named", "output renamed"},
        {"CDB_ATOM_OTERM::m_name", "output renamed"},
        {"CDB_ATOM_OTERM::m_fanouts", "fan-out inserted"},
        {"CDB_ATOM_OTERM::m_re_oterm", "output linked to another routing object"},
        {"CDB_ATOM_HULM_FF::m_active_high_in", "register port polarity in an implementation"},
        {"CDB_ATOM_HULM_LCELL_COMB::m_alternating_carry", "alternating carry"},
        {"CDB_ATOM_HULM_LCELL_COMB::m_lutmasks", "LUT mask"},
        {"CDB_ATOM_WOLMERKV_LUTRAM::m_slice_info", "LUT RAM slice"},
        {"CDB_ATOM_WOLMERKV_LUTRAM::m_supports_16_bit_deep_mode", "LUT RAM slice"},
        {"CDB_RAM_SLICE_INFO::m_logical_depth", "LUT RAM slice"},
        {"CDB_LUTMASK::m_bits", "LUT mask"},
        {"CDB_RE_NETLIST::m_node_pool", "routing element added"},
        {"CDB_RE_NETLIST::m_leim_numbers", "LEIM number"},
        {"CDB_RE_NETLIST::m_connection_kinds", "connection kind"},
        {"CDB_RE_NETLIST::POOL<CDB_RE_NODE>::m_items", "routing element added"},
        {"CDB_RE_NODE::m_gid", "routing element added"},
        {"CDB_RE_NODE::m_type", "routing element added"},
        {"CDB_RE_NODE::m_atom", "input routed again"},
        {"CDB_RE_NODE::m_sink", "input routed again"},
        {"CDB_RE_NODE::m_declares_literals", "routing element's literals"},
        {"CDB_RE_NODE::m_src_or_dest", "routing element a source"},
        {"CDB_RE_NODE::m_core", "routing element of the core"},
        {"CDB_RE_NODE::m_pass_through", "routing element passed through"},
        {"CDB_RE_NODE::m_model", "routing model"},
        {"CDB_RE_NODE::m_index", "routing element's index"},
        {"CDB_RE_NODE::m_blc_names", "routing element's names"},
        {"CDB_RE_NODE::m_outputs", "routing output added"},
        {"CDB_RE_NODE::m_inputs", "routing input added"},
        {"CDB_RE_BLC_NAMES::element", "routing element's names"},
        {"CDB_RE_BLC_NAMES::name", "routing element's names"},
        {"CDB_RE_BLC_NAMES::line_name", "routing element's names"},
        {"CDB_RE_BLC_NAMES::block_index", "routing element's names"},
        {"CDB_RE_MODEL_ELEMENT::m_re_id", "routing model"},
        {"CDB_RE_OBJECT_SEQUENCE::m_objects", "routing output added"},
        {"CDB_RE_OBJECT_SEQUENCE::m_single", "routing single output added"},
        {"CDB_RE_OBJECT::m_output", ""},
        {"CDB_RE_OBJECT::m_port", "routing input added"},
        {"CDB_RE_OBJECT::m_literal", "routing input added"},
        {"CDB_RE_OBJECT::m_fanouts", "input routed again"},
        {"CDB_RE_OBJECT::m_source", "input routed again"},
        {"CDB_RE_FANOUT::next", "input routed again"},
        {"CDB_RE_FANOUT::port", "input routed again"},
        {"CDB_RE_FANOUT::literal", "input routed again"},
        {"CDB_RE_FANOUT::sink_term", "input routed again"},
    };
    const std::map<std::string, const char*> not_written = {
        {"CDB_ATOM_NETLIST::m_chip",
         "the chip entry is the compilation's, not the design's: the digest reads the open chip's part and conditions"},
        {"CDB_ATOM_NODE::m_chip", "as CDB_ATOM_NETLIST::m_chip (whether an atom has one of its own is written)"},
        {"CDB_ATOM_NETLIST::m_parent", "the black-box atom above: written as that atom's netlist below it"},
        {"CDB_ATOM_NETLIST::m_has_child_netlists",
         "whether a walk descends: follows from the atoms' netlists below them, which are written"},
        {"CDB_ATOM_NETLIST::m_storage", "memory for the atoms"},
        {"CDB_ATOM_NETLIST::STORAGE::m_slabs", "memory for the atoms"},
        {"CDB_ATOM_NETLIST::STORAGE::m_next", "memory for the atoms"},
        {"CDB_ATOM_NETLIST::STORAGE::m_left", "memory for the atoms"},
        {"CDB_ATOM_NETLIST::STORAGE::m_slab_size", "memory for the atoms"},
        {"CDB_ATOM_NETLIST_BUILDER::m_netlist", "the netlist being built, written as itself"},
        {"CDB_ATOM_NODE::m_netlist", "the netlist that holds the atom, written as the netlist"},
        {"CDB_ATOM_NODE::m_stored", "where the atom's memory lies"},
        {"CDB_ATOM_NODE::m_settings_handed_out",
         "whether the settings are in the fingerprint of settings handed out for writing"},
        {"CDB_ATOM_NODE::m_iterm_index", "a look-up index of the terms, which are written"},
        {"CDB_ATOM_NODE::m_iterm_room", "room of the look-up index"},
        {"CDB_ATOM_NODE::ITERM_KEY::key", "a look-up index of the terms, which are written"},
        {"CDB_ATOM_NODE::ITERM_KEY::term", "a look-up index of the terms, which are written"},
        {"CDB_ATOM_ITERM::m_node", "the atom that holds the term, written as the atom"},
        {"CDB_ATOM_ITERM::m_fanout_index", "its place among its source's fan-outs, written in the source's order"},
        {"CDB_ATOM_OTERM::m_node", "the atom that holds the term, written as the atom"},
        {"CDB_ATOM_NODE_ITERATOR::m_levels", "a walk"},
        {"CDB_ATOM_NODE_ITERATOR::m_descend", "a walk"},
        {"CDB_ATOM_NODE_ITERATOR::LEVEL::netlist", "a walk"},
        {"CDB_ATOM_NODE_ITERATOR::LEVEL::index", "a walk"},
        {"CDB_ATOM_OTERM_ITERATOR::m_it", "a walk"},
        {"CDB_RE_NETLIST::m_nodes", "the elements by gid, a look-up of the elements, which are written"},
        {"CDB_RE_NETLIST::m_object_pool", "memory for the objects, which are written with their elements"},
        {"CDB_RE_NETLIST::POOL<CDB_RE_NODE>::m_blocks", "memory for the elements"},
        {"CDB_RE_NETLIST::POOL<CDB_RE_NODE>::m_used", "memory for the elements"},
        {"CDB_RE_NETLIST::POOL<CDB_RE_NODE>::SLOT::bytes", "memory for the elements"},
        {"CDB_RE_NETLIST::POOL<CDB_RE_OBJECT>::m_blocks", "memory for the objects"},
        {"CDB_RE_NETLIST::POOL<CDB_RE_OBJECT>::m_items", "the objects, written with their elements"},
        {"CDB_RE_NETLIST::POOL<CDB_RE_OBJECT>::m_used", "memory for the objects"},
        {"CDB_RE_NETLIST::POOL<CDB_RE_OBJECT>::SLOT::bytes", "memory for the objects"},
        {"CDB_RE_NETLIST_BUILDER::m_netlist", "the routing netlist being built, written as itself"},
        {"CDB_RE_OBJECT::m_node", "the element that holds the object, written as the element"},
        {"CDB_RE_OBJECT_SEQUENCE::ITERATOR::m_sequence", "a walk"},
        {"CDB_RE_OBJECT_SEQUENCE::ITERATOR::m_index", "a walk"},
        {"CDB_RE_MODEL_RESULT::tag", "an answer of the routing model, handed out"},
        {"CDB_RE_MODEL_RESULT::element", "an answer of the routing model, handed out"},
    };
    std::unique_ptr<CDB_RE_NETLIST> rerouted;
    std::set<std::string> rows;
    for (const DESIGN_CHANGE_ROW& row : design_change_rows(rerouted))
        rows.insert(row.name);
    std::set<std::string> described;
    for (const auto& [name, members] : info.classes)
        for (const std::string& data : members.data)
        {
            const std::string member = name + "::" + data;
            described.insert(member);
            EXPECT_TRUE(written.count(member) != 0 || not_written.count(member) != 0)
                << member << " is neither written by the netlists' content nor listed with the reason it is no content";
        }
    for (const auto& [member, row] : written)
    {
        EXPECT_TRUE(described.count(member) != 0) << member << " is not a data member of the netlists";
        EXPECT_TRUE(*row == '\0' || rows.count(row) != 0) << member << ": no row \"" << row << "\" shows it moving the digest";
        EXPECT_EQ(not_written.count(member), 0u) << member << " is listed twice";
    }
    for (const auto& [member, why] : not_written)
        EXPECT_TRUE(described.count(member) != 0) << member << " is not a data member of the netlists";
}

// Every value of the domain that `known` accepts, 0 (not set) first, and the first value past
// them that it refuses.
template <class E>
std::vector<int> translator_values(bool (*known)(E), int* past)
{
    std::vector<int> values{0};
    int v = 1;
    for (; v < (1 << 16); ++v)
        if (known(static_cast<E>(v)))
            values.push_back(v);
        else if (v > values.back() + 64)
            break;
    *past = values.back() + 1;
    return values;
}

// What a store writes, it reads back: every value that an enumeration of the design's or the
// caller's kept in a store can take (an I/O standard, a current strength, an on-chip
// termination, a LUT RAM feed-through mode, the store's corner) is saved and read back as it
// was; a value outside them is refused where it enters (a corner) or never saved as valid (the
// save fails, naming the store), so no saved store is one that its reader refuses.
TEST_F(TisDbManagerTest, EveryValueOfAStoredEnumerationIsReadBackAndNoOtherIsSaved)
{
    int past_standard = 0, past_strength = 0, past_oct = 0, past_corner = 0;
    const std::vector<int> standards = translator_values(&dstr_is_valid_dev_io_standard_enum, &past_standard);
    const std::vector<int> strengths = translator_values(&dstr_is_valid_dev_current_strength_enum, &past_strength);
    const std::vector<int> octs = translator_values(&dstr_is_valid_dev_oct_impedance_matching_enum, &past_oct);
    const std::vector<int> corners = translator_values(&dstr_is_valid_dev_timing_model_enum, &past_corner);
    const std::vector<int> feed_modes = {CDB_RAM_FEED_THROUGH_MODE_0, CDB_RAM_FEED_THROUGH_MODE_1,
                                         CDB_RAM_FEED_THROUGH_MODE_2};
    ASSERT_GT(standards.size(), 2u);
    ASSERT_GT(strengths.size(), 2u);
    ASSERT_GT(octs.size(), 2u);
    ASSERT_EQ(past_corner, DEV_TIMING_MODEL_GENERIC);

    // One output buffer per value (the three enumerations side by side) and one LUT RAM per mode.
    struct VALUES
    {
        int standard, strength, oct, feed_mode;
    };
    auto save = [&](const std::vector<VALUES>& utils, DEV_TIMING_MODEL_ENUM corner) {
        db().create_tis_manager(1, SLOW);
        TIS_MANAGER* manager = db().get_tis_manager(SLOW);
        manager->set_timing_corner(corner);
        auto* device = new TIS_GORSE_DEVICE(1);
        for (const VALUES& v : utils)
        {
            auto* obuf = new TIS_GORSE_IO_OBUF_UTIL();
            obuf->set_io_standard(static_cast<DEV_IO_STANDARD_ENUM>(v.standard));
            obuf->set_drive_strength(static_cast<DEV_CURRENT_STRENGTH_ENUM>(v.strength));
            obuf->set_oct(static_cast<DEV_OCT_IMPEDANCE_MATCHING_ENUM>(v.oct));
            device->add_util(TIS_GORSE_IO_OBUF_UTIL_ENUM, obuf);
            auto* lutram = new TIS_GORSE_LUTRAM_UTIL();
            lutram->set_ram_feed_mode(static_cast<CDB_RAM_FEED_THROUGH_MODE_ENUM>(v.feed_mode));
            device->add_util(TIS_GORSE_LUTRAM_UTIL_ENUM, lutram);
        }
        manager->set_device(device);
        manager->get_tis_manager_impl()->note_computed();
        db().set_valid_in_memory(SLOW, corner);
        db().write_tis_manager(SLOW);
        db().delete_tis_manager(SLOW);
        return db().is_tis_manager_valid_on_disk(SLOW, corner);
    };
    std::vector<VALUES> every;
    const std::size_t count = std::max({standards.size(), strengths.size(), octs.size()});
    for (std::size_t i = 0; i < count; ++i)
        every.push_back({standards[i % standards.size()], strengths[i % strengths.size()], octs[i % octs.size()],
                         feed_modes[i % feed_modes.size()]});
    ASSERT_TRUE(save(every, CORNER_A));
    ASSERT_TRUE(db().read_tis_manager(SLOW, CORNER_A));
    ASSERT_NE(db().get_tis_manager(SLOW), nullptr);
    const auto* device = static_cast<const TIS_GORSE_DEVICE*>(db().get_tis_manager(SLOW)->get_device());
    ASSERT_EQ(device->get_num_utils(TIS_GORSE_IO_OBUF_UTIL_ENUM), static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto* obuf = static_cast<const TIS_GORSE_IO_OBUF_UTIL*>(
            device->get_util(TIS_GORSE_IO_OBUF_UTIL_ENUM, static_cast<int>(i)));
        const auto* lutram = static_cast<const TIS_GORSE_LUTRAM_UTIL*>(
            device->get_util(TIS_GORSE_LUTRAM_UTIL_ENUM, static_cast<int>(i)));
        EXPECT_EQ(obuf->get_io_standard(), every[i].standard);
        EXPECT_EQ(obuf->get_drive_strength(), every[i].strength);
        EXPECT_EQ(obuf->get_oct(), every[i].oct);
        EXPECT_EQ(lutram->get_ram_feed_mode(), every[i].feed_mode);
    }
    db().delete_tis_manager(SLOW);

    // Every corner (0, none, names no store): a store of it, and its entry in the list that the
    // next database reads.
    ASSERT_EQ(corners.front(), 0);
    for (int corner : std::vector<int>(corners.begin() + 1, corners.end()))
    {
        SCOPED_TRACE(corner);
        ASSERT_TRUE(save({}, static_cast<DEV_TIMING_MODEL_ENUM>(corner)));
    }
    tis_release_db_manager_instance();
    for (int corner : std::vector<int>(corners.begin() + 1, corners.end()))
    {
        SCOPED_TRACE(corner);
        const auto c = static_cast<DEV_TIMING_MODEL_ENUM>(corner);
        ASSERT_TRUE(db().is_tis_manager_valid_on_disk(SLOW, c));
        db().read_tis_manager(SLOW, c);
        ASSERT_NE(db().get_tis_manager(SLOW), nullptr);
        EXPECT_EQ(db().get_tis_manager(SLOW)->get_timing_corner(), c);
        db().delete_tis_manager(SLOW);
    }

    // Values outside: none is saved as valid, and what was saved before still reads.
    const struct
    {
        const char* name;
        VALUES values;
    } outside[] = {
        {"I/O standard past the last", {past_standard, 0, 0, 0}},
        {"I/O standard negative", {-1, 0, 0, 0}},
        {"current strength past the last", {0, past_strength, 0, 0}},
        {"on-chip termination past the last", {0, 0, past_oct, 0}},
        {"feed-through mode 3", {0, 0, 0, 3}},
        {"feed-through mode negative", {0, 0, 0, -1}},
    };
    for (const auto& row : outside)
    {
        SCOPED_TRACE(row.name);
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(save({row.values}, CORNER_B));
        bool told = false;
        for (const MSG_TEST_RECORD& m : capture.messages())
            told = told || (m.id == 337009 && m.text.find("tiscmp.slow_") != std::string::npos);
        EXPECT_TRUE(told);
    }
    // A corner outside is refused where it enters: the store keeps the corner it had.
    for (int corner : {past_corner, -1})
    {
        SCOPED_TRACE(corner);
        MSG_TEST_CAPTURE capture;
        db().create_tis_manager(1, SLOW);
        db().get_tis_manager(SLOW)->set_timing_corner(CORNER_A);
        db().get_tis_manager(SLOW)->set_timing_corner(static_cast<DEV_TIMING_MODEL_ENUM>(corner));
        EXPECT_EQ(db().get_tis_manager(SLOW)->get_timing_corner(), CORNER_A);
        ASSERT_EQ(capture.messages().size(), 1u);
        EXPECT_EQ(capture.messages()[0].id, 337020u);
        db().delete_tis_manager(SLOW);
    }
}

// A corner that is no corner of the timing models is refused by each request that takes one,
// with an error naming it; the list gains no entry of it, so the next database reads the list
// and the stores saved in it.
TEST_F(TisDbManagerTest, CornerThatIsNoTimingCornerIsRefusedWhereItEnters)
{
    save_filled(SLOW, CORNER_A);
    const struct
    {
        const char* request;
        std::function<void(DEV_TIMING_MODEL_ENUM)> call;
    } requests[] = {
        {"set_valid_in_memory", [&](DEV_TIMING_MODEL_ENUM c) { db().set_valid_in_memory(FAST, c); }},
        {"is_tis_manager_valid_on_disk",
         [&](DEV_TIMING_MODEL_ENUM c) { EXPECT_FALSE(db().is_tis_manager_valid_on_disk(FAST, c)); }},
        {"read_tis_manager", [&](DEV_TIMING_MODEL_ENUM c) { EXPECT_FALSE(db().read_tis_manager(FAST, c)); }},
        {"load_tis_manager", [&](DEV_TIMING_MODEL_ENUM c) { EXPECT_FALSE(db().load_tis_manager(FAST, c)); }},
        {"delete_tis_manager_from_disk", [&](DEV_TIMING_MODEL_ENUM c) { db().delete_tis_manager_from_disk(FAST, c); }},
    };
    for (const auto& request : requests)
        for (int corner : {static_cast<int>(DEV_TIMING_MODEL_GENERIC), -1, 0})
        {
            SCOPED_TRACE(std::string(request.request) + " " + std::to_string(corner));
            MSG_TEST_CAPTURE capture;
            request.call(static_cast<DEV_TIMING_MODEL_ENUM>(corner));
            ASSERT_EQ(capture.messages().size(), 1u);
            EXPECT_EQ(capture.messages()[0].id, 337020u);
            EXPECT_EQ(capture.messages()[0].text, "Timing corner " + std::to_string(corner) +
                                                      " is not a corner of the timing models: " + request.request +
                                                      " is refused");
        }
    for (const auto& item : db().get_persistent_info()->m_manager_map)
        EXPECT_TRUE(TIS_DB_MANAGER_PERSISTENT_INFO::is_store_key(item.first)) << item.first.second;
    tis_release_db_manager_instance();

    MSG_TEST_CAPTURE capture;
    EXPECT_TRUE(db().read_tis_manager(SLOW, CORNER_A));
    EXPECT_NE(db().get_tis_manager(SLOW), nullptr);
    for (const MSG_TEST_RECORD& m : capture.messages())
        EXPECT_NE(m.kind, MSG_TEST_ERROR) << m.text;
}

// A store without a corner names no file: its save is refused with one error naming it, and
// neither the save, the invalidation, the deletion nor the database's end lists it (an entry of
// no corner would stop the list's next write).  The next database reads the list.
// A store that cannot be written whole is not saved, with an error naming why, and the list keeps
// what it said: one without a corner, and one whose timing-model tree, lent by set_dat_run, the
// device manager deleted since (the model unloaded, or another tree loaded in its place as
// installing a design does).
TEST_F(TisDbManagerTest, StoreThatCannotBeWrittenIsNotSavedAndLeavesTheListAlone)
{
    auto lend_tree = [](TIS_MANAGER* store) {
        tis_test_fill_store(store, CORNER_A);
        dmgr_test_set_dtm_root_node(SLOW, DTM_TEST_TREE_BUILDER().take());
        store->set_dat_run(DMGR_UTILITY::retrieve_dtm_root_node_for_model(SLOW));
    };
    const struct
    {
        const char* name;
        std::function<void(TIS_MANAGER*)> prepare;
        const char* reason;
    } rows[] = {
        {"no corner", [](TIS_MANAGER* store) { store->set_timing_corner(static_cast<DEV_TIMING_MODEL_ENUM>(0)); },
         "has no timing corner"},
        {"lent tree unloaded",
         [&](TIS_MANAGER* store) {
             lend_tree(store);
             dmgr_unload_timing_info(SLOW);
         },
         "was deleted by the device manager"},
        {"lent tree replaced",
         [&](TIS_MANAGER* store) {
             lend_tree(store);
             dmgr_test_set_dtm_root_node(SLOW, DTM_TEST_TREE_BUILDER().take());
         },
         "was deleted by the device manager"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        save_filled(FAST, CORNER_B);
        db().create_tis_manager(1, SLOW);
        row.prepare(db().get_tis_manager(SLOW));
        db().set_valid_in_memory(SLOW, CORNER_A);
        {
            MSG_TEST_CAPTURE capture;
            EXPECT_TRUE(db().write_tis_manager(SLOW));
            EXPECT_FALSE(std::filesystem::exists(store_file(SLOW, CORNER_A)));
            db().invalidate_all_tis_managers();
            db().delete_tis_manager(SLOW);
            for (const auto& item : db().get_persistent_info()->m_manager_map)
                EXPECT_TRUE(TIS_DB_MANAGER_PERSISTENT_INFO::is_store_key(item.first)) << item.first.second;
            tis_release_db_manager_instance();
            std::vector<MSG_TEST_RECORD> errors;
            for (const MSG_TEST_RECORD& m : capture.messages())
                if (m.kind != MSG_TEST_INFO && m.kind != MSG_TEST_DEBUG)
                    errors.push_back(m);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0].id, 337009u);
            EXPECT_NE(errors[0].text.find(" is not saved: "), std::string::npos) << errors[0].text;
            EXPECT_NE(errors[0].text.find(row.reason), std::string::npos) << errors[0].text;
        }
        MSG_TEST_CAPTURE capture;
        db().read_tis_manager(FAST, CORNER_B);
        for (const MSG_TEST_RECORD& m : capture.messages())
            EXPECT_NE(m.kind, MSG_TEST_ERROR) << m.text;
        db().delete_tis_manager(FAST);
        dmgr_unload_timing_info(SLOW);
    }
}

TEST_F(TisDbManagerTest, ListFlagsFollowWritesFailuresAndRemovals)
{
    db().create_tis_manager(1, FAST);
    db().get_tis_manager(FAST)->set_timing_corner(CORNER_B);
    db().get_tis_manager_impl(FAST)->note_computed();
    db().set_valid_in_memory(FAST, CORNER_B);

    // A list that cannot record the file as not valid stops the save before the file: one error,
    // for the list.
    {
        MSG_TEST_CAPTURE capture;
        pdb_test_fail_writes(true);
        db().write_tis_manager(static_cast<dat_timing_models>(5));
        pdb_test_fail_writes(false);
        std::vector<std::string> errors;
        for (const MSG_TEST_RECORD& m : capture.messages())
            if (m.kind == MSG_TEST_ERROR)
                errors.push_back(m.text);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("tis_db_list"), std::string::npos) << errors[0];
    }
    EXPECT_FALSE(db().is_tis_manager_valid_on_disk(FAST, CORNER_B));
    EXPECT_FALSE(FIO_FILE_SYSTEM::exists(store_file(FAST, CORNER_B)));

    db().write_tis_manager(static_cast<dat_timing_models>(5));
    EXPECT_TRUE(db().is_tis_manager_valid_on_disk(FAST, CORNER_B));
    EXPECT_TRUE(FIO_FILE_SYSTEM::exists(store_file(FAST, CORNER_B)));

    db().invalidate_all_tis_managers();
    EXPECT_FALSE(db().is_tis_manager_valid_on_disk(FAST, CORNER_B));
    EXPECT_TRUE(db().get_persistent_info()->entry(FAST, CORNER_B).m_exists_on_disk);

    db().delete_all_tis_managers_from_disk(FAST);
    EXPECT_FALSE(db().get_persistent_info()->entry(FAST, CORNER_B).m_exists_on_disk);
    EXPECT_FALSE(FIO_FILE_SYSTEM::exists(store_file(FAST, CORNER_B)));

    db().delete_tis_manager(static_cast<dat_timing_models>(5));
    EXPECT_EQ(db().get_tis_manager(FAST), nullptr);
    EXPECT_FALSE(db().get_persistent_info()->entry(FAST, CORNER_B).m_is_valid_in_memory);
}

// A store saved before it was marked valid is written whole, answered true, and not read back;
// a message says why.  So it is over an earlier valid save of another process, also when that
// process's list write comes last (it writes its entry only while its record is still there, and
// the record vouches only for the bytes it saved), and when a process
// that read the list as valid earlier ends after the list was cut, removed or zeroed (it writes
// only the entries it changed, and a list it cannot read vouches for none of the others).
TEST_F(TisDbManagerTest, StoreSavedBeforeItWasMarkedValidIsNotReadBack)
{
    enum LIST_THEN
    {
        KEPT,
        CUT,
        REMOVED,
        ZEROED
    };
    const struct ROW
    {
        const char* name;
        bool over_a_valid_save;
        bool earlier_list_write_last;  // the valid save's list write comes after the part-way save
        LIST_THEN list_then;           // done to the list before a process that read it ends
        bool earlier_saves_fast;       // that process saves the fast store before it ends
    } rows[] = {
        {"into an empty folder", false, false, KEPT, false},
        {"over a valid save", true, false, KEPT, false},
        {"over a valid save whose list write comes last", true, true, KEPT, false},
        {"list cut, then a process that only read ends", true, false, CUT, false},
        {"list removed, then a process that only read ends", true, false, REMOVED, false},
        {"list zeroed, then a process that only read ends", true, false, ZEROED, false},
        {"list cut, then a process that saved another store ends", true, false, CUT, true},
        {"list removed, then a process that saved another store ends", true, false, REMOVED, true},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string list = gen_generate_pdb_filename("rev", "tis_db_list", "");
        const std::string record = store_file(SLOW, CORNER_A) + ".design";
        // The part-way save of this process.
        auto save_part_way = [&] {
            db().create_tis_manager(1, SLOW);
            fill(db().get_tis_manager(SLOW), CORNER_A);
            EXPECT_TRUE(db().write_tis_manager(SLOW));
        };
        // Another process, which saves the complete store, or read the list where it is valid.
        std::optional<TIS_DB_MANAGER_IMPL> earlier;
        if (row.over_a_valid_save)
        {
            earlier.emplace("rev");
            earlier->create_tis_manager(1, SLOW);
            fill(earlier->get_tis_manager(SLOW), CORNER_A);
            earlier->set_valid_in_memory(SLOW, CORNER_A);
            bool saved_meanwhile = false;
            if (row.earlier_list_write_last)
                pdb_test_after_file([&](const std::string& file, bool read) {
                    if (!read && file == record && !saved_meanwhile)
                    {
                        saved_meanwhile = true;
                        save_part_way();
                    }
                });
            earlier->write_tis_manager(SLOW);
            pdb_test_after_file({});
            EXPECT_EQ(saved_meanwhile, row.earlier_list_write_last);
            if (!row.earlier_list_write_last)
            {
                // Ends with the store in memory; another one has read the list where it is valid.
                earlier.emplace("rev");
                EXPECT_TRUE(earlier->is_tis_manager_valid_on_disk(SLOW, CORNER_A));
            }
        }
        if (!row.earlier_list_write_last)
            save_part_way();
        EXPECT_TRUE(FIO_FILE_SYSTEM::exists(store_file(SLOW, CORNER_A)));
        EXPECT_FALSE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
        tis_release_db_manager_instance();
        if (row.list_then == CUT)
            std::filesystem::resize_file(list, 20);
        if (row.list_then == REMOVED)
            std::filesystem::remove(list);
        if (row.list_then == ZEROED)
        {
            ASSERT_TRUE(test_write_file(list, std::vector<unsigned char>(std::filesystem::file_size(list), 0)));
        }
        if (earlier.has_value() && row.earlier_saves_fast)
        {
            earlier->create_tis_manager(1, FAST);
            fill(earlier->get_tis_manager(FAST), CORNER_B);
            earlier->set_valid_in_memory(FAST, CORNER_B);
            earlier->write_tis_manager(FAST);
        }
        earlier.reset();

        MSG_TEST_CAPTURE capture;
        // Not the list's word either: a list write that comes last gives way to the save whose
        // record replaced its own.
        EXPECT_FALSE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
        db().read_tis_manager(SLOW, CORNER_A);
        EXPECT_EQ(db().get_tis_manager(SLOW), nullptr);
        EXPECT_EQ(db().is_tis_manager_valid_on_disk(FAST, CORNER_B), row.earlier_saves_fast);
        std::size_t told = 0;
        for (const MSG_TEST_RECORD& m : capture.messages())
            told += m.kind == MSG_TEST_INFO && m.text.find(store_file(SLOW, CORNER_A)) != std::string::npos &&
                    m.text.find("it was saved before the store was marked valid") != std::string::npos;
        EXPECT_EQ(told, row.list_then == KEPT ? 1u : 0u);
        tis_release_db_manager_instance();
        for (const auto& file : std::filesystem::directory_iterator(folder.path()))
            std::filesystem::remove(file.path());
    }
}

// Two processes saving into one folder: each writes into the list, as it is on disk then, only
// the entries it changed, so one that read the list earlier loses no save of the other.  One
// that only read writes nothing: not the list, and no error where it cannot take the list's lock.
TEST_F(TisDbManagerTest, ListKeepsTheSavesOfAProcessThatEndedMeanwhile)
{
    for (const bool reader_saves : {false, true})
    {
        SCOPED_TRACE(reader_saves ? "the earlier process saves a store too" : "the earlier process only read");
        std::optional<TIS_DB_MANAGER_IMPL> earlier;
        earlier.emplace("rev");
        EXPECT_FALSE(earlier->read_tis_manager(SLOW, CORNER_A));
        save_filled(SLOW, CORNER_A);
        tis_release_db_manager_instance();
        if (reader_saves)
        {
            earlier->create_tis_manager(1, FAST);
            fill(earlier->get_tis_manager(FAST), CORNER_B);
            earlier->set_valid_in_memory(FAST, CORNER_B);
            earlier->write_tis_manager(FAST);
        }
        const std::string list = gen_generate_pdb_filename("rev", "tis_db_list", "");
        struct stat before = {};
        ASSERT_EQ(::stat(list.c_str(), &before), 0);
        if (!reader_saves)
        {
            std::filesystem::remove(list + ".lock");
            std::filesystem::create_directory(list + ".lock");
        }
        {
            MSG_TEST_CAPTURE capture;
            earlier.reset();
            EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 0u);
        }
        struct stat after = {};
        ASSERT_EQ(::stat(list.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the list was written again at the end";
        std::filesystem::remove(list + ".lock");
        EXPECT_TRUE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
        EXPECT_TRUE(db().read_tis_manager(SLOW, CORNER_A));
        EXPECT_NE(db().get_tis_manager(SLOW), nullptr);
        EXPECT_EQ(db().is_tis_manager_valid_on_disk(FAST, CORNER_B), reader_saves);
        db().delete_all_tis_managers_from_disk(SLOW);
        db().delete_all_tis_managers_from_disk(FAST);
        tis_release_db_manager_instance();
    }
}

// A process that runs long decides each read, load and question on the list as it is on disk
// then: another process's later save (declared valid or not) is what it finds, whatever it
// asked or read before; a load that finds nothing says so.
TEST_F(TisDbManagerTest, LongRunningProcessSeesAnotherProcesssLaterSaves)
{
    enum SAVE
    {
        NONE,
        NOT_DECLARED,
        DECLARED
    };
    const struct ROW
    {
        const char* name;
        SAVE before;  // what the other process saved before this one first asked
        SAVE later;   // ... and what it saved after
        bool load;    // this process loads (else reads)
        bool read;    // a store is read
        unsigned told;  // the id of the message the read or load posts (0: none)
    } rows[] = {
        {"no entry, then saved declared: read", NONE, DECLARED, false, true, 0},
        {"no entry, then saved declared: load", NONE, DECLARED, true, true, 0},
        {"not valid, then saved declared: read", NOT_DECLARED, DECLARED, false, true, 0},
        {"valid, then saved not declared: read", DECLARED, NOT_DECLARED, false, false, 337008},
        {"valid, then saved not declared: load", DECLARED, NOT_DECLARED, true, true, 0},
        {"nothing saved: load", NONE, NONE, true, false, 337010},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        tis_release_db_manager_instance();
        for (const auto& file : std::filesystem::directory_iterator(folder.path()))
            std::filesystem::remove_all(file.path());
        std::optional<TIS_DB_MANAGER_IMPL> other;
        other.emplace("rev");
        const auto save = [&](SAVE kind) {
            if (kind == NONE)
                return;
            other->create_tis_manager(1, SLOW);
            fill(other->get_tis_manager(SLOW), CORNER_A);
            if (kind == DECLARED)
                other->set_valid_in_memory(SLOW, CORNER_A);
            other->write_tis_manager(SLOW);
            other->delete_tis_manager(SLOW);
        };
        save(row.before);
        EXPECT_EQ(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A), row.before == DECLARED);
        db().read_tis_manager(SLOW, CORNER_A);
        db().delete_tis_manager(SLOW);
        save(row.later);
        EXPECT_EQ(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A), row.later == DECLARED);
        MSG_TEST_CAPTURE capture;
        const bool answered = row.load ? db().load_tis_manager(SLOW, CORNER_A) : db().read_tis_manager(SLOW, CORNER_A);
        EXPECT_EQ(answered, row.load || row.read);
        EXPECT_EQ(db().get_tis_manager(SLOW) != nullptr, row.read);
        std::vector<unsigned> told;
        for (const MSG_TEST_RECORD& m : capture.messages())
            if (m.kind != MSG_TEST_DEBUG)
                told.push_back(m.id);
        EXPECT_EQ(told, row.told != 0 ? std::vector<unsigned>{row.told} : std::vector<unsigned>{});
        other.reset();
    }
}

// A save in one process while another holds the list's lock: it says that it waits, waits, and
// then writes its entry into the list that the other process wrote meanwhile.
TEST_F(TisDbManagerTest, SaveBehindAnotherProcesssListLockSaysItWaitsAndKeepsThatList)
{
    const std::string list = gen_generate_pdb_filename("rev", "tis_db_list", "");
    // The list that the lock holder writes: the fast store saved valid.
    save_filled(FAST, CORNER_B);
    tis_release_db_manager_instance();
    const std::vector<unsigned char> holders_list = test_read_file<std::vector<unsigned char>>(list);
    for (const auto& file : std::filesystem::directory_iterator(folder.path()))
        std::filesystem::remove(file.path());

    PLATFORM_FILE_LOCK lock;
    std::string why;
    ASSERT_EQ(lock.resolve(list), 0);
    ASSERT_EQ(lock.take(PLATFORM_LOCK_WAIT_FOR_IT, why), PLATFORM_LOCK_TAKEN) << why;
    int said[2];
    ASSERT_EQ(::pipe(said), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The saving process: what it posts goes to the pipe.
        ::close(said[0]);
        ::dup2(said[1], 2);
        // Its copy of the holder's lock file, which would keep the lock after the holder lets go.
        ::close(lock.detach());
        save_filled(SLOW, CORNER_A);
        const bool valid = db().is_tis_manager_valid_on_disk(SLOW, CORNER_A);
        tis_release_db_manager_instance();
        ::_exit(valid ? 0 : 1);
    }
    ::close(said[1]);
    // Until the child says that it waits for the lock (or ends, or a minute passes: a failure).
    std::string posted;
    const std::string waits = "is being written by another process: waiting for its lock " + lock.path();
    while (posted.find(waits) == std::string::npos)
    {
        pollfd in{said[0], POLLIN, 0};
        char buffer[512];
        const ssize_t got = ::poll(&in, 1, 60000) == 1 ? ::read(said[0], buffer, sizeof(buffer)) : 0;
        if (got <= 0)
            break;
        posted.append(buffer, static_cast<std::size_t>(got));
    }
    EXPECT_NE(posted.find(waits), std::string::npos) << posted;
    EXPECT_NE(posted.find(list), std::string::npos) << posted;
    // Written under the lock, as the holder's save does.
    ASSERT_TRUE(test_write_file(list, holders_list));
    lock.release();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(said[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    EXPECT_TRUE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
    // The holder's entry stands (its files are gone: no store there is valid for the design).
    EXPECT_TRUE(db().get_persistent_info()->entry(FAST, CORNER_B).m_is_valid_on_disk);
    db().read_tis_manager(SLOW, CORNER_A);
    EXPECT_NE(db().get_tis_manager(SLOW), nullptr);
}

// A list write whose lock was lost meanwhile does not go ahead: another process may have taken
// a new lock file in its place and changed the list, and the list merged before would put back
// what that process changed.  The saving process says so, naming the lock, and saves no store
// that a list it could not write would have to vouch for.  What the list did not get is written
// later (by a later save, or when the process ends) only as far as this process did it: a save
// that was not made leaves the entry of the store there as it was, and an entry whose files
// another process saved since is that process's.
TEST_F(TisDbManagerTest, ListWriteAfterItsLockWasLostDoesNotGoAhead)
{
    enum OPERATION
    {
        SAVE_VALID,      // the slow store, marked valid
        SAVE_NOT_VALID,  // the slow store, not marked valid
        INVALIDATE,      // invalidate_all_tis_managers
    };
    enum THEN
    {
        OTHER_INVALIDATED,  // once the lock is lost, another process invalidated every store
        NOTHING,
        SAVES_FAST,        // this process then saves the fast store
        OTHER_SAVES_SLOW,  // another process then saves a slow store of its own, valid
        OTHER_SAVES_SAME,  // another process then saves the slow store anew, valid, with the same bytes
    };
    const struct ROW
    {
        const char* name;
        bool replaced;  // a new lock file put in place of the held one, else the held one removed
        OPERATION operation;
        int lost_at;  // the list write (1, 2) of the operation whose lock is lost
        THEN then;
    } rows[] = {
        {"lock file removed, then another process takes a new one", false, SAVE_VALID, 1, OTHER_INVALIDATED},
        {"lock file replaced by another", true, SAVE_VALID, 1, OTHER_INVALIDATED},
        {"save not made, then the process ends", false, SAVE_VALID, 1, NOTHING},
        {"save not made, then another store saved", true, SAVE_VALID, 1, SAVES_FAST},
        {"store saved, its list write lost, then another process saves it", false, SAVE_NOT_VALID, 2,
         OTHER_SAVES_SLOW},
        {"invalidation not written, then another process saves a store", true, INVALIDATE, 1, OTHER_SAVES_SLOW},
        {"invalidation not written, then another process saves the same bytes", true, INVALIDATE, 1,
         OTHER_SAVES_SAME},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::string list = gen_generate_pdb_filename("rev", "tis_db_list", "");
        save_filled(SLOW, CORNER_A);
        save_filled(FAST, CORNER_B);
        tis_release_db_manager_instance();

        // The list as the other process left it is read before the lock goes.
        ASSERT_TRUE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
        if (row.operation != INVALIDATE)
        {
            db().create_tis_manager(1, SLOW);
            fill(db().get_tis_manager(SLOW), CORNER_A);
            // Computed again at another temperature: other bytes.
            db().get_tis_manager(SLOW)->set_temperature(0);
            db().get_tis_manager(SLOW)->get_tis_manager_impl()->note_computed();
            if (row.operation == SAVE_VALID)
                db().set_valid_in_memory(SLOW, CORNER_A);
        }
        // Once this process has read the list under its lock: the lock file goes (and another
        // process may invalidate every store under a lock of its own and end).
        int reads = 0;
        pdb_test_after_file([&](const std::string& file, bool read) {
            if (!read || file.find("tis_db_list") == std::string::npos || ++reads != row.lost_at)
                return;
            std::filesystem::remove(list + ".lock");
            if (row.replaced)
            {
                ASSERT_TRUE(test_write_file(list + ".lock", std::string()));
            }
            if (row.then == OTHER_INVALIDATED)
            {
                TIS_DB_MANAGER_IMPL other("rev");
                other.invalidate_all_tis_managers();
            }
        });
        MSG_TEST_CAPTURE capture;
        if (row.operation == INVALIDATE)
            db().invalidate_all_tis_managers();
        else
            db().write_tis_manager(SLOW);
        pdb_test_after_file({});
        EXPECT_GE(reads, row.lost_at);
        std::size_t told = 0;
        for (const MSG_TEST_RECORD& m : capture.messages())
            told += m.kind == MSG_TEST_ERROR && m.text.find(list + ".lock") != std::string::npos;
        EXPECT_EQ(told, 1u) << "the lost lock is not told once, naming it";
        if (row.then == SAVES_FAST)
            save_filled(FAST, CORNER_B);
        if (row.then == OTHER_SAVES_SLOW || row.then == OTHER_SAVES_SAME)
        {
            TIS_DB_MANAGER_IMPL other("rev");
            other.create_tis_manager(1, SLOW);
            fill(other.get_tis_manager(SLOW), CORNER_A);
            if (row.then == OTHER_SAVES_SLOW)
            {
                other.get_tis_manager(SLOW)->set_temperature(-40);
                other.get_tis_manager(SLOW)->get_tis_manager_impl()->note_computed();
            }
            other.set_valid_in_memory(SLOW, CORNER_A);
            other.write_tis_manager(SLOW);
        }
        tis_release_db_manager_instance();

        // The store that a reader finds valid: the first process's, the other's, or none.
        const int valid_temperature = row.then == OTHER_INVALIDATED ? 1 : row.then == OTHER_SAVES_SLOW ? -40 : 85;
        TIS_DB_MANAGER_IMPL reader("rev");
        // An invalidation made stands, written when the process ends.
        EXPECT_EQ(reader.is_tis_manager_valid_on_disk(FAST, CORNER_B),
                  row.then != OTHER_INVALIDATED && row.operation != INVALIDATE)
            << "the invalidation is undone";
        EXPECT_EQ(reader.is_tis_manager_valid_on_disk(SLOW, CORNER_A), valid_temperature != 1);
        reader.read_tis_manager(SLOW, CORNER_A);
        if (valid_temperature == 1)
            EXPECT_EQ(reader.get_tis_manager(SLOW), nullptr);
        else if (reader.get_tis_manager(SLOW) == nullptr)
            ADD_FAILURE() << "the valid slow store is not read";
        else
            EXPECT_EQ(reader.get_tis_manager(SLOW)->get_temperature(), valid_temperature);
        for (const auto& file : std::filesystem::directory_iterator(folder.path()))
            std::filesystem::remove(file.path());
    }
}

TEST_F(TisDbManagerTest, NeverWrittenPairReadsNothing)
{
    EXPECT_FALSE(db().read_tis_manager(SLOW, CORNER_A));
    const auto& entry = db().get_persistent_info()->m_manager_map.at({SLOW, CORNER_A});
    EXPECT_FALSE(entry.m_exists_on_disk || entry.m_is_valid_on_disk || entry.m_is_valid_in_memory);
}

// Stale, foreign or damaged files count as nothing read; the caller creates the store.
TEST_F(TisDbManagerTest, BadStoreFilesReadAsNothing)
{
    save_filled(SLOW, CORNER_A);
    const std::string good_file = store_file(SLOW, CORNER_A);
    std::string good;
    {
        std::ifstream in(good_file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(good.empty());

    // The file of another corner copied under this pair's name.
    const std::string other_file = store_file(SLOW, CORNER_B);
    std::ofstream(other_file, std::ios::binary) << good;
    db().get_persistent_info()->entry(SLOW, CORNER_B).m_exists_on_disk = true;
    db().get_persistent_info()->entry(SLOW, CORNER_B).m_is_valid_on_disk = true;
    EXPECT_TRUE(db().load_tis_manager(SLOW, CORNER_B));
    EXPECT_EQ(db().get_tis_manager(SLOW), nullptr);

    // A good file that the list on disk does not record.
    const std::string list = gen_generate_pdb_filename("rev", "tis_db_list", "");
    const std::string listed = test_read_file<std::string>(list);
    std::filesystem::remove(list);
    db().load_tis_manager(SLOW, CORNER_A);
    EXPECT_EQ(db().get_tis_manager(SLOW), nullptr);
    std::ofstream(list, std::ios::binary) << listed;

    for (std::size_t cut : {std::size_t(0), good.size() / 3, good.size() - 1})
    {
        SCOPED_TRACE(cut);
        std::ofstream(good_file, std::ios::binary | std::ios::trunc) << good.substr(0, cut);
        db().load_tis_manager(SLOW, CORNER_A);
        EXPECT_EQ(db().get_tis_manager(SLOW), nullptr);
    }
    std::ofstream(good_file, std::ios::binary | std::ios::trunc) << good;
    db().load_tis_manager(SLOW, CORNER_A);
    EXPECT_NE(db().get_tis_manager(SLOW), nullptr);
}

TEST_F(TisDbManagerTest, NoFileModeLeavesFilesAloneButStillReads)
{
    db().create_tis_manager(1, SLOW);
    fill(db().get_tis_manager(SLOW), CORNER_A);
    db().write_tis_manager(SLOW);
    db().delete_tis_manager(SLOW);
    const std::string file = store_file(SLOW, CORNER_A);
    ASSERT_TRUE(FIO_FILE_SYSTEM::exists(file));

    cdb_test_set_facade(true, true, QCU_MODE_NO_TIMING_FILES);
    db().delete_tis_manager_from_disk(SLOW, CORNER_A);
    EXPECT_TRUE(FIO_FILE_SYSTEM::exists(file));
    db().load_tis_manager(SLOW, CORNER_A);
    ASSERT_NE(db().get_tis_manager(SLOW), nullptr);
    const auto mtime_before = db().get_time_stamp(SLOW);
    std::remove(file.c_str());
    db().write_tis_manager(SLOW);
    EXPECT_FALSE(FIO_FILE_SYSTEM::exists(file));
    EXPECT_GT(mtime_before, 0);
}

TEST_F(TisDbManagerTest, CreatedStoreSurvivesLoadOfItsOwnCorner)
{
    db().create_tis_manager(1, SLOW);
    TIS_MANAGER* created = db().get_tis_manager(SLOW);
    created->set_timing_corner(CORNER_A);
    EXPECT_TRUE(db().load_tis_manager(SLOW, CORNER_A));
    EXPECT_EQ(db().get_tis_manager(SLOW), created);
}

// The database owns the stores it holds and frees them when it ends, with the roots they own; a
// root lent by set_dat_run stays its lender's, and a detached store its caller's.
TEST_F(TisDbManagerTest, EndingTheDatabaseFreesItsStoresButNoLentTreeOrDetachedStore)
{
    const auto tree = [] {
        DTM_NODE* root = new DTM_NODE();
        root->add_node(new DTM_NODE(static_cast<DTM_NODE_ENUM>(97)));
        return root;
    };
    const int before = dtm_test_live_node_count();
    db().create_tis_manager(1, SLOW);
    db().get_tis_manager_impl(SLOW)->set_dtm_persistent_root_node(tree());
    DTM_NODE* lent = tree();
    db().create_tis_manager(1, FAST);
    db().get_tis_manager_impl(FAST)->set_dat_run(lent);
    TIS_MANAGER* detached = db().create_detached_tis_manager(1, SLOW);
    detached->get_tis_manager_impl()->set_dtm_persistent_root_node(tree());
    EXPECT_EQ(dtm_test_live_node_count(), before + 6);
    tis_release_db_manager_instance();
    EXPECT_EQ(dtm_test_live_node_count(), before + 4);
    EXPECT_EQ(lent->get_child_count(), 1);
    EXPECT_EQ(detached->get_tis_manager_impl()->get_dtm_persistent_root_node()->get_child_count(), 1);
    delete detached;
    delete lent;
    EXPECT_EQ(dtm_test_live_node_count(), before);
}

TEST_F(TisDbManagerTest, InstanceNameFollowsTheRevision)
{
    cdb_test_reset();
    TIS_DB_MANAGER_IMPL& first = *static_cast<TIS_DB_MANAGER_IMPL*>(TIS_DB_MANAGER::get_instance(nullptr));
    EXPECT_EQ(first.get_rev_name(), "no_rev");
    cdb_test_open_revision("top");
    TIS_DB_MANAGER::get_instance(nullptr);
    EXPECT_EQ(first.get_rev_name(), "top");
    cdb_test_close_revision();
    TIS_DB_MANAGER::get_instance("NO_REV");
    EXPECT_EQ(first.get_rev_name(), "top");
    EXPECT_EQ(TIS_DB_MANAGER_IMPL::get_default_timing_corner(SLOW), CORNER_A);
}

TEST_F(TisDbManagerTest, RevisionNameLeavingTheFolderNamesNoFile)
{
    TIS_DB_MANAGER_IMPL& base = db();
    base.set_rev_name("../escape");
    base.create_tis_manager(1, SLOW);
    fill(base.get_tis_manager(SLOW), CORNER_A);
    base.set_valid_in_memory(SLOW, CORNER_A);
    MSG_TEST_CAPTURE capture;
    base.write_tis_manager(SLOW);
    EXPECT_FALSE(base.is_tis_manager_valid_on_disk(SLOW, CORNER_A));
    EXPECT_TRUE(base.segment_file_name("tiscmp.slow_nominal").empty());
    base.delete_tis_manager(SLOW);
    base.load_tis_manager(SLOW, CORNER_A);
    EXPECT_EQ(base.get_tis_manager(SLOW), nullptr);
    tis_release_db_manager_instance();
    // One error of the save and one of the load that found nothing, naming the store by its
    // revision and type names.
    std::vector<std::string> errors;
    for (const MSG_TEST_RECORD& m : capture.messages())
        if (m.kind == MSG_TEST_ERROR)
            errors.push_back(m.text);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], "Timing store ../escape.tiscmp.slow_nominal is not read: there is no saved store of it");
    EXPECT_EQ(errors[0].find("Timing store ../escape.tiscmp.slow_nominal is not saved: ../escape.tis_db_list cannot be "
                             "used: "),
              0u)
        << errors[0];
}

// One load of the slow model, from a store in memory (none, created in memory, or read from
// corner A's file), after a change on disk or of the revision.
TEST_F(TisDbManagerTest, LoadKeepsRereadsOrDropsTheStoreInMemory)
{
    enum START { NONE, CREATED, READ };
    enum RESULT { EMPTY, SAME, FRESH_A, FRESH_B };
    using CHANGE = std::function<void()>;
    const CHANGE nothing = [] {};
    const CHANGE remove_a = [this] { std::remove(store_file(SLOW, CORNER_A).c_str()); };
    const CHANGE newer_a = [this] {
        const std::filesystem::path file = store_file(SLOW, CORNER_A);
        std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(100));
    };
    const CHANGE a_copied_over_b = [this] {
        std::filesystem::copy_file(store_file(SLOW, CORNER_A), store_file(SLOW, CORNER_B),
                                   std::filesystem::copy_options::overwrite_existing);
    };
    const CHANGE other_revision = [] { cdb_test_open_revision("other"); };
    struct ROW
    {
        const char* name;
        START start;
        CHANGE change;
        DEV_TIMING_MODEL_ENUM corner;
        RESULT result;
    } rows[] = {
        {"nothing on disk", NONE, remove_a, CORNER_A, EMPTY},
        {"nothing in memory", NONE, nothing, CORNER_A, FRESH_A},
        {"zero time stamp", CREATED, nothing, CORNER_A, SAME},
        {"zero time stamp, other corner", CREATED, nothing, CORNER_B, FRESH_B},
        {"up to date", READ, nothing, CORNER_A, SAME},
        {"newer file", READ, newer_a, CORNER_A, FRESH_A},
        {"file gone", READ, remove_a, CORNER_A, EMPTY},
        {"other corner", READ, nothing, CORNER_B, FRESH_B},
        {"stale file of the other corner", READ, a_copied_over_b, CORNER_B, EMPTY},
        {"revision change", READ, other_revision, CORNER_A, EMPTY},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        tis_release_db_manager_instance();
        open_design(design, nullptr);
        for (DEV_TIMING_MODEL_ENUM corner : {CORNER_A, CORNER_B})
        {
            db().create_tis_manager(1, SLOW);
            fill(db().get_tis_manager(SLOW), corner);
            db().set_valid_in_memory(SLOW, corner);
            db().write_tis_manager(SLOW);
            db().delete_tis_manager(SLOW);
        }
        if (row.start == CREATED)
        {
            db().create_tis_manager(1, SLOW);
            db().get_tis_manager(SLOW)->set_timing_corner(CORNER_A);
        }
        else if (row.start == READ)
            db().load_tis_manager(SLOW, CORNER_A);
        TIS_MANAGER* before = db().get_tis_manager(SLOW);
        ASSERT_EQ(before != nullptr, row.start != NONE);
        // Marks the store in memory: a store read again has the voltage of its file.
        if (before != nullptr)
            before->set_voltage(1);
        row.change();

        EXPECT_TRUE(db().load_tis_manager(SLOW, row.corner));
        TIS_MANAGER* after = db().get_tis_manager(SLOW);
        switch (row.result)
        {
        case EMPTY:
            EXPECT_EQ(after, nullptr);
            break;
        case SAME:
            ASSERT_NE(after, nullptr);
            EXPECT_EQ(after, before);
            EXPECT_EQ(after->get_voltage(), 1);
            break;
        case FRESH_A:
        case FRESH_B:
            ASSERT_NE(after, nullptr);
            EXPECT_EQ(after->get_voltage(), 1100);
            EXPECT_EQ(after->get_timing_corner(), row.result == FRESH_A ? CORNER_A : CORNER_B);
            EXPECT_GT(db().get_time_stamp(SLOW), 0);
            break;
        }
    }
    EXPECT_EQ(db().get_rev_name(), "other");
}

TEST_F(TisDbManagerTest, NoFileModeNeitherReadsNorWritesTheList)
{
    const std::string list = gen_generate_pdb_filename("rev", "tis_db_list", "");
    save_filled(SLOW, CORNER_A);
    tis_release_db_manager_instance();
    ASSERT_TRUE(FIO_FILE_SYSTEM::exists(list));
    EXPECT_TRUE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
    tis_release_db_manager_instance();

    cdb_test_set_facade(true, true, QCU_MODE_NO_TIMING_FILES);
    EXPECT_FALSE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
    std::remove(list.c_str());
    tis_release_db_manager_instance();
    EXPECT_FALSE(FIO_FILE_SYSTEM::exists(list));
}

TEST_F(TisDbManagerTest, DefaultCornerFollowsThePartsOperatingConditions)
{
    const DEV_TIMING_MODEL_ENUM nominal = static_cast<DEV_TIMING_MODEL_ENUM>(6);
    const DEV_TIMING_MODEL_ENUM hot = static_cast<DEV_TIMING_MODEL_ENUM>(3);
    dmgr_test_add_timing_corner(7, FAST, 900, 0, 100, hot);
    EXPECT_EQ(TIS_DB_MANAGER_IMPL::get_default_timing_corner(FAST), nominal);
    cdb_test_open_revision("rev");
    CDB_TEST_CHIP_ENTRY chip;
    chip.part = DEV_PART_GENERIC;
    chip.nominal_core_voltage = 900;
    chip.max_junction_temperature = 100;
    cdb_test_set_chip_entry(chip);
    EXPECT_EQ(TIS_DB_MANAGER_IMPL::get_default_timing_corner(FAST), nominal);
    chip.part = 7;
    cdb_test_set_chip_entry(chip);
    EXPECT_EQ(TIS_DB_MANAGER_IMPL::get_default_timing_corner(FAST), hot);
    EXPECT_FATAL_INTERNAL_ERROR(TIS_DB_MANAGER_IMPL::get_default_timing_corner(DAT_INVALID_MODEL),
                                "type != DAT_INVALID_MODEL", "TIS");
}

// A store that would free a timing-model node twice is refused; the writer's own store is
// made safe to delete the same way.
TEST_F(TisDbManagerTest, StoreFreeingANodeTwiceIsNotRead)
{
    enum LAYOUT
    {
        ROOT_LISTED,
        PARENT_LISTED_FIRST,
        CHILD_LISTED_FIRST,
        ROOT_BELOW_LISTED,
        GRANDPARENT_LISTED_FIRST,
        CHAIN_LISTED_FROM_BELOW,
        CHAIN_LISTED_FROM_THE_MIDDLE
    };
    struct ROW
    {
        const char* name;
        LAYOUT layout;
        bool sound;
    } rows[] = {{"root listed", ROOT_LISTED, false},
                {"parent listed before its child", PARENT_LISTED_FIRST, false},
                {"child listed before its parent", CHILD_LISTED_FIRST, true},
                {"root below a listed node", ROOT_BELOW_LISTED, false},
                {"grandparent listed before its grandchild", GRANDPARENT_LISTED_FIRST, false},
                {"grandchild, child, grandparent", CHAIN_LISTED_FROM_BELOW, true},
                {"child, grandchild, grandparent", CHAIN_LISTED_FROM_THE_MIDDLE, false}};
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        db().create_tis_manager(2, SLOW);
        TIS_MANAGER* manager = db().get_tis_manager(SLOW);
        manager->set_timing_corner(CORNER_A);
        auto* parent = new DTM_NODE(DTM_MT_LCELL_COMB);
        auto* child = new DTM_NODE(static_cast<DTM_NODE_ENUM>(7));
        auto* grandchild = new DTM_NODE(static_cast<DTM_NODE_ENUM>(8));
        parent->add_node(child);
        child->add_node(grandchild);
        std::size_t listed = 2;
        switch (row.layout)
        {
        case ROOT_LISTED:
            manager->set_dat_run(parent);  // lent: the store in memory does not free it again
            manager->add_dtm_node(parent, 1, nullptr);
            break;
        case PARENT_LISTED_FIRST:
            manager->add_dtm_node(parent, 1, nullptr);
            manager->add_dtm_node(child, 2, nullptr);
            break;
        case CHILD_LISTED_FIRST:
            manager->add_dtm_node(child, 2, nullptr);
            manager->add_dtm_node(parent, 1, nullptr);
            break;
        case ROOT_BELOW_LISTED:
            manager->set_dat_run(child);
            manager->add_dtm_node(parent, 1, nullptr);
            break;
        case GRANDPARENT_LISTED_FIRST:
            manager->add_dtm_node(parent, 1, nullptr);
            manager->add_dtm_node(grandchild, 3, nullptr);
            break;
        case CHAIN_LISTED_FROM_BELOW:
            manager->add_dtm_node(grandchild, 3, nullptr);
            manager->add_dtm_node(child, 2, nullptr);
            manager->add_dtm_node(parent, 1, nullptr);
            listed = 3;
            break;
        case CHAIN_LISTED_FROM_THE_MIDDLE:
            manager->add_dtm_node(child, 2, nullptr);
            manager->add_dtm_node(grandchild, 3, nullptr);
            manager->add_dtm_node(parent, 1, nullptr);
            listed = 3;
            break;
        }
        db().set_valid_in_memory(SLOW, CORNER_A);
        db().write_tis_manager(SLOW);
        EXPECT_EQ(manager->check_read_node_ownership(), row.sound);
        if (!row.sound)
        {
            EXPECT_EQ(manager->get_dtm_nodes_size(), 0u);
        }
        db().delete_tis_manager(SLOW);
        if (!row.sound)
            delete parent;

        db().load_tis_manager(SLOW, CORNER_A);
        TIS_MANAGER* read = db().get_tis_manager(SLOW);
        EXPECT_EQ(read != nullptr, row.sound);
        if (read != nullptr)
        {
            EXPECT_EQ(read->get_dtm_nodes_size(), listed);
        }
        db().delete_tis_manager(SLOW);
    }
}
// A store file or list that cannot be saved or read is told once, by one error with an id that
// names what was not saved or read and why; nothing else is posted for the same cause, also
// when the database ends.  Files under a project "folder" that is a file, or in a folder where
// every write fails (as in one that is not writable, which root writes anyway), cannot be saved;
// a list that cannot be read (the folder unreadable, or, for root who reads it anyway, a folder
// in its place) is named and not overwritten at the end; a truncated store is named and not
// read, though read_tis_manager answers true.  A store's record vouches only for the bytes
// that were written and read: another save's file put in place between a store's rename and
// its record, or between the read of a store and that of its record, is not taken.  A list,
// store or record larger than a file of its kind holds (a sparse 100 GB file) is named and
// refused before it is read.  A FIFO or folder at a store's name is named at the save and at the
// next read.  A store read for a design that changed since is saved as not valid, and its reader
// is told that it was computed for another design.  is_tis_manager_valid_on_disk says nothing
// and does not vouch for a store whose record a read refuses.
TEST_F(TisDbManagerTest, FileThatIsNotSavedOrReadIsToldOnceByAnErrorNamingIt)
{
    enum CASE
    {
        FOLDER_IS_A_FILE,
        WRITES_FAIL,
        WRITE_ALLOCATION_FAILS,
        STORE_IS_A_FIFO,   // a FIFO where the store is saved
        LIST_IS_A_FOLDER,  // a folder where the list is saved
        LIST_IS_A_FIFO_WHEN_SAVED,
        LIST_IS_A_FIFO_WHEN_READ,
        LIST_IS_A_LINK_TO_A_FIFO_WHEN_SAVED,
        LIST_IS_A_SOCKET_WHEN_READ,
        LIST_IS_A_DEVICE_WHEN_READ,  // a link to the null device
        LOCK_IS_A_FIFO,              // a FIFO at the list's lock file's name when saved
        RECORD_IS_A_FIFO,            // a FIFO at the store's record's name when read
        LIST_UNREADABLE,
        STORE_TRUNCATED,
        LIST_ENTRY_OF_NO_STORE,    // the list also holds an entry of corner 125: that entry alone is lost
        STORES_SWAPPED,            // the slow and fast stores' files (and records) swapped
        STORE_OF_ANOTHER_DESIGN,   // saved for one design, read while another is open
        STORE_NOT_OF_ITS_RECORD,   // an earlier file of the pair put back beside the newer record
        STORE_REPLACED_AFTER_ITS_RENAME,  // by another save's, before the record is written
        STORE_REPLACED_WHILE_READ,        // store and record by another save's, after the store's read
        LIST_OVERSIZED,
        STORE_OVERSIZED,
        RECORD_OVERSIZED,
        LIST_INFLATES_PAST_ITS_KIND,     // a compressed list whose contents are over 64 KiB
        STORE_INFLATES_PAST_ITS_DESIGN,  // a compressed store of 24 MiB, read for a design of one atom
        STORE_KEPT_OVER_A_DESIGN_CHANGE,  // read, the design changed, the fast store alone computed again, all saved
        STORE_KEPT_READ_BY_ITS_DESIGN,    // read, the design changed, all saved; read with the changed design
                                          // open, then with the one it was computed for
        CREATED_BEFORE_A_DESIGN,          // created with no design open, computed for one, read by another
        INCREMENTAL_THEN_DECLARED,        // saved, the design changed, the slow store computed again and
                                          // declared valid, saved; read by the first design, then the changed one
        FIFO_AT_A_SAVED_STORE,            // a FIFO put at a saved store's name, which the next save meets
        FOLDER_AT_A_SAVED_STORE,          // the same with a folder
    };
    const struct ROW
    {
        const char* name;
        CASE kind;
        unsigned id;
        const char* text;
        bool read;  // the slow store is read back all the same
        MSG_TEST_KIND told = MSG_TEST_ERROR;
    } rows[] = {
        {"folder is a file", FOLDER_IS_A_FILE, 337009, " is not saved: ", false},
        {"writes fail", WRITES_FAIL, 337009, " is not saved: ", false},
        {"allocation fails while written", WRITE_ALLOCATION_FAILS, 337009,
         ".tis_db_list cannot be used: there is not enough memory to write it", false},
        {"store is a FIFO", STORE_IS_A_FIFO, 337009, ".tiscmp.slow_nominal cannot be used: it is a FIFO, not a file", false},
        {"list is a folder", LIST_IS_A_FOLDER, 337009, ".tis_db_list cannot be used: it is a folder, not a file", false},
        {"list is a FIFO when saved", LIST_IS_A_FIFO_WHEN_SAVED, 337009,
         ".tis_db_list cannot be used: it is a FIFO, not a file", false},
        {"list is a FIFO when read", LIST_IS_A_FIFO_WHEN_READ, 337012,
         ".tis_db_list is not read: it is a FIFO, not a file", false},
        // Named as the link leads.
        {"list is a link to a FIFO when saved", LIST_IS_A_LINK_TO_A_FIFO_WHEN_SAVED, 337009,
         "/fifo cannot be used: it is a FIFO, not a file", false},
        {"list is a socket when read", LIST_IS_A_SOCKET_WHEN_READ, 337012,
         ".tis_db_list is not read: it is a socket, not a file", false},
        {"list is a device when read", LIST_IS_A_DEVICE_WHEN_READ, 337012,
         ".tis_db_list is not read: it is a device, not a file", false},
        {"lock is a FIFO", LOCK_IS_A_FIFO, 337009, ".tis_db_list.lock: it is a FIFO, not a file", false},
        {"record is a FIFO", RECORD_IS_A_FIFO, 337010,
         ".slow_nominal.design, cannot be read: it is a FIFO, not a file", false},
        {"list unreadable", LIST_UNREADABLE, 337012, " is not read: ", false},
        {"store truncated", STORE_TRUNCATED, 337010, " is not read: ", false},
        {"list entry of no store", LIST_ENTRY_OF_NO_STORE, 337021,
         " has an entry of timing model 1 and corner 125, which names no timing store: the entry is skipped", true},
        {"stores swapped", STORES_SWAPPED, 337010,
         " is not read: it holds the store of timing model fast at corner ", false},
        {"store of another design", STORE_OF_ANOTHER_DESIGN, 337010,
         " is not read: it was computed for another design, routing, device or switch settings than the open one", false},
        {"store not of its record", STORE_NOT_OF_ITS_RECORD, 337010,
         " is not read: it is not the file that the record of its design beside it was saved with", false},
        {"store replaced after its rename", STORE_REPLACED_AFTER_ITS_RENAME, 337010,
         " is not read: it is not the file that the record of its design beside it was saved with", false},
        {"store replaced while read", STORE_REPLACED_WHILE_READ, 337010,
         " is not read: it is not the file that the record of its design beside it was saved with", false},
        {"list of 100 GB", LIST_OVERSIZED, 337012,
         " is not read: the file is 107374182400 bytes, more than the 65536 bytes that a file of its kind holds",
         false},
        {"store of 100 GB", STORE_OVERSIZED, 337010,
         " is not read: the file is 107374182400 bytes, more than the 8589934592 bytes that a file of its kind holds",
         false},
        {"record of 100 GB", RECORD_OVERSIZED, 337010,
         ".design, cannot be read: the file is 107374182400 bytes, more than the 4096 bytes that a file of its kind "
         "holds",
         false},
        {"list inflating past a list's size", LIST_INFLATES_PAST_ITS_KIND, 337012,
         " is not read: its contents are 1048576 bytes, more than the 65536 bytes that a file of its kind holds",
         false},
        {"store inflating past what its design makes", STORE_INFLATES_PAST_ITS_DESIGN, 337010,
         " is not read: its contents are 25165824 bytes, more than the 16793600 bytes that a file of its kind holds",
         false},
        {"store kept over a design change", STORE_KEPT_OVER_A_DESIGN_CHANGE, 337010,
         " is not read: it was computed for another design, routing, device or switch settings than the open one", false},
        {"store read valid, saved after a design change", STORE_KEPT_READ_BY_ITS_DESIGN, 337010,
         " is not read: it was computed for another design, routing, device or switch settings than the open one", false},
        {"store created before its design was open", CREATED_BEFORE_A_DESIGN, 337010,
         " is not read: it was computed for another design, routing, device or switch settings than the open one", false},
        {"store computed again and declared valid", INCREMENTAL_THEN_DECLARED, 337010,
         " is not read: it was computed for another design, routing, device or switch settings than the open one", false},
        {"FIFO at a saved store's name", FIFO_AT_A_SAVED_STORE, 337010, " is not read: it is a FIFO, not a file", false},
        {"folder at a saved store's name", FOLDER_AT_A_SAVED_STORE, 337010, " is not read: it is a folder, not a file",
         false},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        // No design of an earlier row is open: its netlist is gone.
        cdb_test_reset();
        TEST_FOLDER project;
        std::string folder = project.path();
        if (row.kind == FOLDER_IS_A_FILE)
        {
            folder += "/project";
            std::ofstream(folder) << "a file where the project folder should be";
        }
        gen_set_project_dir_path(folder);
        const bool saves = row.kind == FOLDER_IS_A_FILE || row.kind == WRITES_FAIL || row.kind == WRITE_ALLOCATION_FAILS ||
                           row.kind == STORE_IS_A_FIFO || row.kind == LIST_IS_A_FOLDER ||
                           row.kind == LIST_IS_A_FIFO_WHEN_SAVED || row.kind == LIST_IS_A_LINK_TO_A_FIFO_WHEN_SAVED ||
                           row.kind == LOCK_IS_A_FIFO;
        // A design of one atom, named as given, open in the revision "rev", that the stores are
        // computed for.
        CDB_TEST_NETLIST_BUILDER design(static_cast<DEV_FAMILY_ENUM>(7));
        // Another design, of two atoms, that some rows move to.
        CDB_TEST_NETLIST_BUILDER moved(static_cast<DEV_FAMILY_ENUM>(7));
        const bool kept_over_a_change =
            row.kind == STORE_KEPT_OVER_A_DESIGN_CHANGE || row.kind == STORE_KEPT_READ_BY_ITS_DESIGN;
        // Read by two designs: the row's error is the first's, and the second reads the store.
        const bool two_readers = row.kind == STORE_KEPT_READ_BY_ITS_DESIGN || row.kind == INCREMENTAL_THEN_DECLARED;
        auto open_netlist = [&](CDB_TEST_NETLIST_BUILDER& netlist, const char* atom) { open_design(netlist, atom); };
        auto open_design = [&](const char* atom) { open_netlist(design, atom); };
        auto open_moved = [&] {
            const bool first = moved.get_netlist()->get_num_atoms() == 0;
            if (first)
                moved.add_atom(CDB_ATOM_GORSE_LUTRAM_ENUM, "saved");
            open_netlist(moved, first ? "moved" : nullptr);
        };
        if (row.kind != CREATED_BEFORE_A_DESIGN)
            open_design("saved");
        const std::string list = folder + "/rev.tis_db_list";
        const std::string store = folder + "/rev.tiscmp.slow_nominal";
        const std::string record = store + ".design";
        // Another process's save of a file: written beside it and renamed into place.
        auto put_as_another_save = [&](const std::string& file, const std::vector<unsigned char>& bytes) {
            ASSERT_TRUE(test_write_file(folder + "/another", bytes));
            std::filesystem::rename(folder + "/another", file);
        };
        bool replaced = false;
        std::vector<unsigned char> earlier_store;
        std::vector<unsigned char> earlier_record;
        if (!saves)
        {
            if (row.kind == CREATED_BEFORE_A_DESIGN)
            {
                for (dat_timing_models model : {SLOW, FAST})
                    db().create_tis_manager(1, model);
                open_design("saved");
            }
            for (dat_timing_models model : {SLOW, FAST})
            {
                if (row.kind != CREATED_BEFORE_A_DESIGN)
                    db().create_tis_manager(1, model);
                fill(db().get_tis_manager(model), CORNER_A);
                db().set_valid_in_memory(model, CORNER_A);
                db().write_tis_manager(model);
                ASSERT_TRUE(db().is_tis_manager_valid_on_disk(model, CORNER_A));
            }
            if (row.kind == STORE_NOT_OF_ITS_RECORD || row.kind == STORE_REPLACED_AFTER_ITS_RENAME ||
                row.kind == STORE_REPLACED_WHILE_READ)
            {
                earlier_store = test_read_file<std::vector<unsigned char>>(store);
                earlier_record = test_read_file<std::vector<unsigned char>>(record);
                // Computed again at another temperature and declared: other bytes, saved valid.
                db().get_tis_manager(SLOW)->set_temperature(-40);
                db().get_tis_manager(SLOW)->get_tis_manager_impl()->note_computed();
                db().set_valid_in_memory(SLOW, CORNER_A);
                if (row.kind == STORE_REPLACED_AFTER_ITS_RENAME)
                    pdb_test_after_file([&](const std::string& file, bool read) {
                        if (!read && file == store && !replaced)
                        {
                            replaced = true;
                            put_as_another_save(store, earlier_store);
                        }
                    });
                db().write_tis_manager(SLOW);
                pdb_test_after_file({});
                EXPECT_EQ(replaced, row.kind == STORE_REPLACED_AFTER_ITS_RENAME);
            }
            if (row.kind == LIST_ENTRY_OF_NO_STORE)
                db().delete_tis_manager_from_disk(FAST, CORNER_B);
            if (kept_over_a_change || row.kind == INCREMENTAL_THEN_DECLARED)
            {
                if (kept_over_a_change)
                {
                    // Read as valid for the design they were computed for.
                    tis_release_db_manager_instance();
                    for (dat_timing_models model : {SLOW, FAST})
                    {
                        db().read_tis_manager(model, CORNER_A);
                        ASSERT_NE(db().get_tis_manager(model), nullptr);
                    }
                }
                open_moved();
                if (row.kind == STORE_KEPT_OVER_A_DESIGN_CHANGE)
                {
                    db().create_tis_manager(1, FAST);
                    fill(db().get_tis_manager(FAST), CORNER_A);
                    db().set_valid_in_memory(FAST, CORNER_A);
                }
                if (row.kind == INCREMENTAL_THEN_DECLARED)
                {
                    // Brought up to date for the changed design where it is, then declared.
                    db().get_tis_manager(SLOW)->set_re_delay_value_by_re_id(9, 1e-9f, 2e-9f, 3e-9f, 4e-9f);
                    db().get_tis_manager_impl(SLOW)->note_computed();
                    db().set_valid_in_memory(SLOW, CORNER_A);
                }
                // Every store declared valid is saved valid for the design it was computed or read
                // for: nothing to tell.
                MSG_TEST_CAPTURE saving;
                db().write_tis_manager(static_cast<dat_timing_models>(5));
                EXPECT_EQ(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A), row.kind == INCREMENTAL_THEN_DECLARED);
                std::string told;
                for (const MSG_TEST_RECORD& m : saving.messages())
                    if (m.kind != MSG_TEST_DEBUG)
                        told += std::to_string(m.id) + ": " + m.text + "\n";
                EXPECT_EQ(told, "");
                // The first reader: of the other design than the slow store's.
                if (row.kind == INCREMENTAL_THEN_DECLARED)
                    open_design(nullptr);
            }
            if (row.kind == FIFO_AT_A_SAVED_STORE || row.kind == FOLDER_AT_A_SAVED_STORE)
            {
                std::filesystem::remove(store);
                ASSERT_EQ(row.kind == FIFO_AT_A_SAVED_STORE ? ::mkfifo(store.c_str(), 0600) : ::mkdir(store.c_str(), 0700),
                          0);
                db().write_tis_manager(SLOW);
            }
            tis_release_db_manager_instance();
        }
        std::string list_before;
        // Sparse: no disk is used.
        if (row.kind == LIST_OVERSIZED)
            std::filesystem::resize_file(list, std::uint64_t(100) << 30);
        if (row.kind == STORE_OVERSIZED)
            std::filesystem::resize_file(store, std::uint64_t(100) << 30);
        if (row.kind == RECORD_OVERSIZED)
            std::filesystem::resize_file(record, std::uint64_t(100) << 30);
        if (row.kind == STORE_TRUNCATED)
            std::filesystem::resize_file(store, std::filesystem::file_size(store) / 2);
        // Zeros compress a thousandfold: the file is a few kilobytes.
        if (row.kind == LIST_INFLATES_PAST_ITS_KIND)
        {
            ASSERT_TRUE(test_write_file(list, test_segment_file(std::vector<unsigned char>(1u << 20, 0), true)));
        }
        if (row.kind == STORE_INFLATES_PAST_ITS_DESIGN)
        {
            ASSERT_TRUE(test_write_file(store, test_segment_file(std::vector<unsigned char>(24u << 20, 0), true)));
        }
        if (row.kind == LIST_ENTRY_OF_NO_STORE)
        {
            // The entry (fast, corner B) becomes (fast, 125) in the list's bytes.
            std::vector<unsigned char> bytes = test_read_file<std::vector<unsigned char>>(list);
            const std::vector<unsigned char> key = {0xB1, 1, 0, 0, 0, static_cast<unsigned char>(CORNER_B), 0, 0, 0, 0xE1};
            auto at = std::search(bytes.begin() + TEST_HEADER_SIZE, bytes.end(), key.begin(), key.end());
            ASSERT_NE(at, bytes.end());
            ASSERT_EQ(std::search(at + 1, bytes.end(), key.begin(), key.end()), bytes.end());
            at[5] = static_cast<unsigned char>(DEV_TIMING_MODEL_GENERIC);
            test_fix_header(bytes, bytes.size() - TEST_HEADER_SIZE);
            ASSERT_TRUE(test_write_file(list, bytes));
        }
        if (row.kind == STORES_SWAPPED)
            for (const char* record : {"", ".design"})
            {
                const std::string fast = folder + "/rev.tiscmp.fast_nominal" + record;
                std::filesystem::rename(store + record, folder + "/swapped");
                std::filesystem::rename(fast, store + record);
                std::filesystem::rename(folder + "/swapped", fast);
            }
        if (row.kind == STORE_OF_ANOTHER_DESIGN || row.kind == CREATED_BEFORE_A_DESIGN)
            open_design("open");
        if (row.kind == STORE_NOT_OF_ITS_RECORD)
        {
            ASSERT_TRUE(test_write_file(store, earlier_store));
        }
        const bool as_root = ::geteuid() == 0;
        if (row.kind == LIST_UNREADABLE && as_root)
        {
            list_before = "(a folder)";
            std::filesystem::remove(list);
            std::filesystem::create_directory(list);
        }
        else if (row.kind == LIST_UNREADABLE)
        {
            std::ifstream in(list, std::ios::binary);
            list_before.assign(std::istreambuf_iterator<char>(in), {});
            ASSERT_EQ(::chmod(folder.c_str(), 0), 0);
        }

        if (row.kind == STORE_IS_A_FIFO)
        {
            ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0);
        }
        if (row.kind == LIST_IS_A_FIFO_WHEN_READ || row.kind == LIST_IS_A_SOCKET_WHEN_READ ||
            row.kind == LIST_IS_A_DEVICE_WHEN_READ)
            std::filesystem::remove(list);
        if (row.kind == LIST_IS_A_FIFO_WHEN_READ)
        {
            ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);
        }
        if (row.kind == LIST_IS_A_SOCKET_WHEN_READ)
        {
            ASSERT_TRUE(test_bind_socket(list));
        }
        if (row.kind == LIST_IS_A_DEVICE_WHEN_READ)
        {
            std::filesystem::create_symlink("/dev/null", list);
        }
        if (row.kind == RECORD_IS_A_FIFO)
        {
            std::filesystem::remove(record);
            ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
        }
        MSG_TEST_CAPTURE capture;
        pdb_test_fail_writes(row.kind == WRITES_FAIL);
        pdb_test_fail_write_allocation(row.kind == WRITE_ALLOCATION_FAILS);
        if (saves)
        {
            db().create_tis_manager(1, SLOW);
            fill(db().get_tis_manager(SLOW), CORNER_A);
            db().set_valid_in_memory(SLOW, CORNER_A);
            // After the list was looked for: only the save meets the folder.
            if (row.kind == LIST_IS_A_FOLDER)
            {
                ASSERT_TRUE(std::filesystem::create_directory(list));
            }
            if (row.kind == LIST_IS_A_FIFO_WHEN_SAVED)
            {
                ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);
            }
            if (row.kind == LIST_IS_A_LINK_TO_A_FIFO_WHEN_SAVED)
            {
                ASSERT_EQ(::mkfifo((folder + "/fifo").c_str(), 0600), 0);
                std::filesystem::create_symlink("fifo", list);
            }
            if (row.kind == LOCK_IS_A_FIFO)
            {
                ASSERT_EQ(::mkfifo((list + ".lock").c_str(), 0600), 0);
            }
            db().write_tis_manager(SLOW);
            EXPECT_FALSE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
        }
        else
        {
            if (row.kind == STORE_REPLACED_WHILE_READ)
                pdb_test_after_file([&](const std::string& file, bool read) {
                    if (read && file == store && !replaced)
                    {
                        replaced = true;
                        put_as_another_save(store, earlier_store);
                        put_as_another_save(record, earlier_record);
                    }
                });
            // Only a read that found a store's file listed as valid answers true, whether it read it
            // or not.
            const bool list_refused = row.kind == LIST_UNREADABLE || row.kind == LIST_OVERSIZED ||
                                      row.kind == LIST_INFLATES_PAST_ITS_KIND || row.kind == LIST_IS_A_FIFO_WHEN_READ ||
                                      row.kind == LIST_IS_A_SOCKET_WHEN_READ || row.kind == LIST_IS_A_DEVICE_WHEN_READ;
            const bool listed_not_valid = row.kind == FIFO_AT_A_SAVED_STORE || row.kind == FOLDER_AT_A_SAVED_STORE;
            // Valid on disk as the list says, but not where the record beside the store has a read
            // refuse it: what the question cannot tell without reading the store is the read's.
            // A record names the pair it was saved for: swapped files are refused by it.
            const bool record_refuses = row.kind == STORE_OF_ANOTHER_DESIGN || row.kind == RECORD_IS_A_FIFO ||
                                        row.kind == STORES_SWAPPED ||
                                        row.kind == RECORD_OVERSIZED || row.kind == CREATED_BEFORE_A_DESIGN ||
                                        kept_over_a_change || row.kind == INCREMENTAL_THEN_DECLARED;
            EXPECT_EQ(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A),
                      !list_refused && !listed_not_valid && !record_refuses);
            EXPECT_EQ(db().read_tis_manager(SLOW, CORNER_A), !list_refused && !listed_not_valid);
            // The store computed again after the design changed is read.
            if (row.kind == STORE_KEPT_OVER_A_DESIGN_CHANGE)
            {
                db().read_tis_manager(FAST, CORNER_A);
                EXPECT_NE(db().get_tis_manager(FAST), nullptr);
            }
            EXPECT_EQ(db().get_tis_manager(SLOW) != nullptr, row.read);
            if (two_readers)
            {
                // The design the slow store was computed or read for reads it as valid.
                tis_release_db_manager_instance();
                if (row.kind == INCREMENTAL_THEN_DECLARED)
                    open_moved();
                else
                    open_design(nullptr);
                EXPECT_TRUE(db().is_tis_manager_valid_on_disk(SLOW, CORNER_A));
                EXPECT_TRUE(db().read_tis_manager(SLOW, CORNER_A));
                EXPECT_NE(db().get_tis_manager(SLOW), nullptr);
            }
            pdb_test_after_file({});
            EXPECT_EQ(replaced, row.kind == STORE_REPLACED_WHILE_READ || row.kind == STORE_REPLACED_AFTER_ITS_RENAME);
        }
        tis_release_db_manager_instance();
        pdb_test_fail_writes(false);
        pdb_test_fail_write_allocation(false);
        if (row.kind == LIST_UNREADABLE && !as_root)
            ::chmod(folder.c_str(), 0700);

        std::vector<MSG_TEST_RECORD> errors;
        for (const MSG_TEST_RECORD& m : capture.messages())
            if (m.kind == MSG_TEST_ERROR || m.kind == MSG_TEST_INTERNAL_ERROR || (m.kind == row.told && m.id == row.id) ||
                (m.kind == MSG_TEST_INFO && m.id == 337008))
                errors.push_back(m);
        EXPECT_EQ(errors.size(), 1u) << (errors.size() < 2 ? "" : errors[1].text);
        if (errors.size() != 1)
            continue;
        EXPECT_EQ(errors[0].kind, row.told);
        EXPECT_EQ(errors[0].id, row.id);
        const std::string& text = errors[0].text;
        EXPECT_NE(text.find(row.text), std::string::npos) << text;
        switch (row.kind)
        {
        case FOLDER_IS_A_FILE:
        case WRITES_FAIL:
        case WRITE_ALLOCATION_FAILS:
            EXPECT_EQ(text.find("Timing store " + store + " is not saved: " + list + " cannot be used: "), 0u) << text;
            EXPECT_FALSE(std::filesystem::exists(store));
            [[fallthrough]];
        case STORE_IS_A_FIFO:
        case LIST_IS_A_FOLDER:
        case LIST_IS_A_FIFO_WHEN_SAVED:
        case LIST_IS_A_LINK_TO_A_FIFO_WHEN_SAVED:
        case LOCK_IS_A_FIFO:
            if (row.kind != FOLDER_IS_A_FILE)
            {
                for (const auto& file : std::filesystem::directory_iterator(folder))
                {
                    EXPECT_EQ(file.path().filename().string().find(".tmp"), std::string::npos) << file.path();
                }
            }
            break;
        case LIST_OVERSIZED:
            EXPECT_EQ(text.find("List of saved timing stores " + list + " is not read: "), 0u) << text;
            EXPECT_EQ(std::filesystem::file_size(list), std::uint64_t(100) << 30) << "the list was overwritten";
            break;
        case LIST_INFLATES_PAST_ITS_KIND:
        case LIST_IS_A_FIFO_WHEN_READ:
        case LIST_IS_A_SOCKET_WHEN_READ:
        case LIST_IS_A_DEVICE_WHEN_READ:
            EXPECT_EQ(text.find("List of saved timing stores " + list + " is not read: "), 0u) << text;
            break;
        case LIST_UNREADABLE:
            EXPECT_EQ(text.find("List of saved timing stores " + list + " is not read: "), 0u) << text;
            if (as_root)
            {
                EXPECT_TRUE(std::filesystem::is_directory(list));
            }
            else
            {
                std::ifstream in(list, std::ios::binary);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), list_before) << "the list was overwritten";
            }
            break;
        case STORE_TRUNCATED:
        case STORES_SWAPPED:
        case STORE_OF_ANOTHER_DESIGN:
        case STORE_NOT_OF_ITS_RECORD:
        case STORE_REPLACED_AFTER_ITS_RENAME:
        case STORE_REPLACED_WHILE_READ:
        case STORE_OVERSIZED:
        case RECORD_OVERSIZED:
        case STORE_INFLATES_PAST_ITS_DESIGN:
        case STORE_KEPT_OVER_A_DESIGN_CHANGE:
        case STORE_KEPT_READ_BY_ITS_DESIGN:
        case CREATED_BEFORE_A_DESIGN:
        case INCREMENTAL_THEN_DECLARED:
        case FIFO_AT_A_SAVED_STORE:
        case FOLDER_AT_A_SAVED_STORE:
        case RECORD_IS_A_FIFO:
            EXPECT_EQ(text.find("Timing store " + store + " is not read: "), 0u) << text;
            break;
        case LIST_ENTRY_OF_NO_STORE:
            EXPECT_EQ(text.find("List of saved timing stores " + list + " has an entry "), 0u) << text;
            break;
        }
        if (row.kind == LIST_UNREADABLE && as_root)
            std::filesystem::remove(list);
    }
}
}  // namespace
