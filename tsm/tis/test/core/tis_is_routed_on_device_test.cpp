// A chip entry whose routed netlist leaves the device's routing graph, loops or rejoins itself,
// goes through an element without exactly one output or ends in a sink without its atom's input,
// on every way a caller gets a family information manager made for it that reads the netlist's
// wires: the factory's manager (with which the caller then builds the delay trees), one made
// before the routing was there (the tree build then refuses the net), and the factory's delay
// engine and the RC simulation when they make their own (a refused RC simulation, which the
// caller holds all the same, refuses every later call).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cdb_atom_test.h"
#include "cdb_re_test.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "gen.h"
#include "kelmarsk_test.h"
#include "msg_test.h"
#include "test_folder.h"
#include "tim_delay_tree.h"
#include "tis_advanced_spice_rc_export.h"
#include "tis_advanced_spice_rc_interface.h"
#include "tis_factory.h"
#include "tis_re_delay_tree_netlist.h"

namespace
{
constexpr DEV_FAMILY_ENUM ROUTED_FAMILY = static_cast<DEV_FAMILY_ENUM>(55);
constexpr unsigned ROUTED_PIN_GID = 0x80000000u;
constexpr dat_timing_models ROUTED_MODEL = static_cast<dat_timing_models>(0);

// How the wires of a net run between its driver and its sink.
enum ROUTED_SHAPE
{
    STRAIGHT,         // one after the other
    LOOPS_BACK,       // the last wire also drives the first one again
    REJOINS,          // the first wire also drives the last one
    LAST_NO_OUTPUT,   // the last wire is a branch without an output
    LAST_TWO_OUTPUTS,  // the last wire has two outputs, the first of which drives the sink
    SINK_NO_INPUT      // the sink's edge names no input of the sink's atom
};

// One net from a driver through the listed wires into a sink, in the given shape.
struct ROUTED_CHIP
{
    ROUTED_CHIP(const std::vector<unsigned>& wires, ROUTED_SHAPE shape) : atoms(ROUTED_FAMILY)
    {
        driver = atoms.add_atom(CDB_ATOM_GORSE_SPIBLOCK_ENUM, "driver");
        CDB_ATOM_NODE* sink = atoms.add_atom(CDB_ATOM_GORSE_SPIBLOCK_ENUM, "sink");
        CDB_ATOM_OTERM* out = CDB_TEST_NETLIST_BUILDER::add_oterm(driver, static_cast<DB_OUTPUT_PORT_TYPE>(3));
        CDB_ATOM_ITERM* in = CDB_TEST_NETLIST_BUILDER::add_iterm(sink, static_cast<DB_INPUT_PORT_TYPE>(5));
        CDB_TEST_NETLIST_BUILDER::connect(out, in);
        CDB_RE_NODE* source = routing.add_node(ROUTED_PIN_GID | 7000u, static_cast<CDB_RE_TYPE>(1), driver);
        CDB_RE_OBJECT* last = routing.add_single_output(source, static_cast<DB_OUTPUT_PORT_TYPE>(3));
        std::vector<CDB_RE_NODE*> chain;
        CDB_RE_OBJECT* first_output = nullptr;
        const auto port = static_cast<DB_OUTPUT_PORT_TYPE>(3);
        for (const unsigned gid : wires)
        {
            CDB_RE_NODE* wire = routing.add_node(gid, static_cast<CDB_RE_TYPE>(12));
            routing.connect(last, wire, static_cast<DB_INPUT_PORT_TYPE>(14177));
            chain.push_back(wire);
            const bool odd = chain.size() == wires.size();
            if (odd && shape == LAST_NO_OUTPUT)
                break;
            last = odd && shape == LAST_TWO_OUTPUTS ? routing.add_output(wire, port)
                                                    : routing.add_single_output(wire, port);
            if (first_output == nullptr)
                first_output = last;
        }
        if (shape == LAST_TWO_OUTPUTS)
            routing.add_output(chain.back(), static_cast<DB_OUTPUT_PORT_TYPE>(4));
        if (shape == LOOPS_BACK)
            routing.connect(last, chain.front(), static_cast<DB_INPUT_PORT_TYPE>(14177));
        if (shape == REJOINS)
            routing.connect(first_output, chain.back(), static_cast<DB_INPUT_PORT_TYPE>(14177));
        CDB_RE_NODE* pin = routing.add_node(ROUTED_PIN_GID | 7001u, static_cast<CDB_RE_TYPE>(1), sink, true);
        routing.connect(last, pin, static_cast<DB_INPUT_PORT_TYPE>(5), 0, shape == SINK_NO_INPUT ? nullptr : in);
        routing.add_node(ROUTED_PIN_GID | 7002u, static_cast<CDB_RE_TYPE>(1), sink);

        cdb_test_open_revision("top");
        CDB_TEST_CHIP_ENTRY entry;
        entry.chip_name = "top";
        entry.atom_netlist = atoms.get_netlist();
        entry.re_netlist = routing.get_netlist();
        cdb_test_set_chip_entry(entry);
        chip = hdb_get_current_name_mgr()->get_cmp_entry()->get_db_entries()->get_chip_db_entry();
        atoms.set_chip_db_entry(chip);
    }
    ~ROUTED_CHIP() { cdb_test_reset(); }

    CDB_TEST_NETLIST_BUILDER atoms;
    CDB_TEST_RE_NETLIST_BUILDER routing;
    CDB_ATOM_NODE* driver = nullptr;
    CDB_CHIP_DB_ENTRY* chip = nullptr;
};

// Runs each use of a refused object in turn (in a child: a crash or an internal error fails it);
// each must post one error 337017 and nothing else, and answer true where it answers.  The exit
// status: 0 when every use was refused so.
int uses_refused(const std::vector<std::function<bool()>>& uses)
{
    alarm(20);
    MSG_TEST_CAPTURE capture;
    std::size_t refused = 0;
    for (const auto& use : uses)
    {
        const std::size_t before = capture.messages().size();
        const bool answered = use();
        const std::vector<MSG_TEST_RECORD> posted = capture.messages();
        refused += answered && posted.size() == before + 1 && posted.back().kind == MSG_TEST_ERROR &&
                   posted.back().id == 337017;
    }
    std::fprintf(stderr, "%zu of %zu uses refused\n", refused, uses.size());
    return refused == uses.size() ? 0 : 1;
}

// Wraps a use that answers nothing.
template <class USE>
std::function<bool()> use(USE u)
{
    return [u] {
        u();
        return true;
    };
}

// Each way answers whether it made what the caller asked for.
struct MANAGER_PATH
{
    const char* name;
    std::function<bool(const TIS_FACTORY&, CDB_CHIP_DB_ENTRY*)> make;
};

const std::vector<MANAGER_PATH>& manager_paths()
{
    static const std::vector<MANAGER_PATH> paths = {
        {"factory's information manager and the delay trees built with it",
         [](const TIS_FACTORY& factory, CDB_CHIP_DB_ENTRY* chip) {
             TIS_FAMILY_INFO_MANAGER* manager = factory.create_family_info_manager(chip, ROUTED_MODEL);
             if (manager == nullptr)
                 return false;
             // The caller's next step.  A net that the builder cannot make into a tree hangs or
             // crashes it: it runs in a child that a hang or a crash fails.
             EXPECT_EXIT(
                 {
                     alarm(20);
                     const TIS_RE_DELAY_TREE_NETLIST trees(chip->get_atom_netlist(), manager, false, nullptr);
                     std::fprintf(stderr, "%d trees\n", trees.get_num_trees());
                     std::exit(trees.get_num_trees() == 2 ? 0 : 1);
                 },
                 ::testing::ExitedWithCode(0), "");
             factory.delete_family_info_manager(manager);
             return true;
         }},
        {"delay trees built with a manager made before the net was routed",
         [](const TIS_FACTORY& factory, CDB_CHIP_DB_ENTRY* chip) {
             // Made without the chip entry, the manager has seen no routing: the tree build is
             // the one to refuse the net, counting it.
             TIS_FAMILY_INFO_MANAGER* manager = factory.create_family_info_manager(nullptr, ROUTED_MODEL);
             if (manager == nullptr)
                 return false;
             int refused = -1;
             {
                 const TIS_RE_DELAY_TREE_NETLIST trees(chip->get_atom_netlist(), manager, false, nullptr);
                 EXPECT_EQ(trees.get_num_trees(), 2);
                 refused = trees.get_num_refused_nets();
             }
             factory.delete_family_info_manager(manager);
             EXPECT_LE(refused, 1);
             return refused == 0;
         }},
        {"factory's delay engine with a manager of its own",
         [](const TIS_FACTORY& factory, CDB_CHIP_DB_ENTRY* chip) {
             // Made, it would build its trees over its own manager, and stop in it on the wire
             // that is not on the die.
             const std::unique_ptr<TIS_ADVANCED_SPICE_RC_INTERFACE> engine(
                 factory.create_tis_advanced_spice_rc_interface(false, chip, nullptr, ROUTED_MODEL, nullptr, false,
                                                                nullptr, false, false, nullptr));
             return engine != nullptr;
         }},
        {"RC simulation with a manager of its own",
         [](const TIS_FACTORY&, CDB_CHIP_DB_ENTRY* chip) {
             TIS_ADVANCED_SPICE_RC rc(ROUTED_FAMILY, 1, chip, nullptr, ROUTED_MODEL, true, nullptr);
             if (rc.get_info_manager() != nullptr)
                 return true;
             // The refused holder is the caller's all the same, as the fitter uses it for single
             // nets: each later call is refused with one error and leaves it sound.  A crash or
             // an internal error fails the child.
             EXPECT_EXIT(std::exit(uses_refused({
                             use([&rc] { rc.set_fdi_body_info(); }),
                             use([&rc] {
                                 s_tim_delay_tree_node pin{};
                                 rc.annotate_vpr_delay_tree(&pin);
                             }),
                             use([&rc] { rc.annotate_delay_tree(nullptr, nullptr, nullptr, nullptr, nullptr); }),
                             use([&rc] { rc.set_body_info(nullptr, 1.0f, 1.0f, 1.0f, false); }),
                             use([&rc] { rc.set_load_dumping_info(false, nullptr); }),
                             [&rc] { return rc.get_waveform_free_list() == nullptr; },
                             [&rc] { return rc.get_c2p_p2c_delay(1, 2) == -1.0; },
                             [&rc] {
                                 return rc.get_index_for_gap_delay(static_cast<CDB_RE_TYPE>(1), 0,
                                                                   static_cast<CDB_RE_TYPE>(2), 0) == -1;
                             },
                             [&rc] { return rc.get_dtm_enum_for_index(3) == DTM_NONE; },
                             use([&rc] { rc.clear_fdi_body_info(); }),
                             use([&rc] { rc.unload_nlspc_engine(); }),
                         })),
                         ::testing::ExitedWithCode(0), "");
             return false;
         }},
        {"delay engine made by the caller with a manager of its own",
         [](const TIS_FACTORY&, CDB_CHIP_DB_ENTRY* chip) {
             TIS_ADVANCED_SPICE_RC_INTERFACE engine(ROUTED_FAMILY, false, chip, nullptr, ROUTED_MODEL, nullptr, false,
                                                    nullptr, false, false);
             if (engine.get_spice_rc()->get_info_manager() != nullptr)
                 return true;
             // Each run of the refused engine fails with one error and computes nothing.
             EXPECT_EXIT(std::exit(uses_refused({
                             [&engine, chip] {
                                 return !engine.start_compute_delay_on_cdb_netlist(chip->get_atom_netlist(), false,
                                                                                   true);
                             },
                             [&engine, chip] {
                                 return !engine.run_statistical_local_variation(chip->get_atom_netlist());
                             },
                         })),
                         ::testing::ExitedWithCode(0), "");
             return false;
         }},
    };
    return paths;
}

// The errors and internal errors posted since `capture` began.
std::vector<MSG_TEST_RECORD> errors_of(const MSG_TEST_CAPTURE& capture)
{
    std::vector<MSG_TEST_RECORD> errors;
    for (const MSG_TEST_RECORD& m : capture.messages())
        if (m.kind == MSG_TEST_ERROR || m.kind == MSG_TEST_INTERNAL_ERROR)
            errors.push_back(m);
    return errors;
}

// Wires on the die, one after the other, are made into a manager and trees; a wire the die does
// not have, one that the net reaches twice, one without exactly one output, or a sink without its
// atom's input is refused with one error naming it and the net's driver, and the call fails.
TEST(TisIsRoutedOnDevice, EveryWayToAManagerRefusesANetThatIsNoTreeOnTheDevice)
{
    TEST_FOLDER folder;
    gen_set_project_dir_path(folder.path());
    DEV_TEST_DEVICE_BUILDER b;
    b.create_basic_info(ROUTED_FAMILY, DEV_DEVICE_HULM6, DEV_PART_GENERIC);
    b.create_die_info();
    b.create_routing_switch_info();
    dmgr_test_set_current_device(b.build());
    DYGR_TEST_DIE_BUILDER die;
    die.set_grid(4, 4);
    const unsigned on_die = die.add_element(static_cast<DEV_ELEMENT_ENUM>(1), 1, 1, 0, 0);
    const unsigned also_on_die = die.add_element(static_cast<DEV_ELEMENT_ENUM>(1), 2, 1, 0, 0);
    const unsigned third_on_die = die.add_element(static_cast<DEV_ELEMENT_ENUM>(1), 3, 1, 0, 0);
    const unsigned off_die = on_die + 1000;
    for (const unsigned gid : {on_die, also_on_die, third_on_die})
        die.set_timing(gid, 0.1, 0.2, 100, {});
    std::string error;
    ASSERT_NE(dygr_test_install_die(die.build(&error)), nullptr) << error;
    DTM_TEST_TREE_BUILDER tree;
    dmgr_test_set_dtm_root_node(ROUTED_MODEL, tree.take());
    const TIS_FACTORY factory(ROUTED_FAMILY);

    struct ROUTING
    {
        const char* name;
        std::vector<unsigned> wires;
        ROUTED_SHAPE shape;
        unsigned refused_with;  // the message id; 0: made
        unsigned named;         // the element the message names
    };
    const ROUTING routings[] = {
        {"on the die", {on_die}, STRAIGHT, 0, 0},
        {"through three wires on the die", {on_die, also_on_die, third_on_die}, STRAIGHT, 0, 0},
        {"one wire off the die", {off_die}, STRAIGHT, 337013, off_die},
        {"off the die after a wire on it", {on_die, off_die}, STRAIGHT, 337013, off_die},
        {"looping back on the die", {on_die, also_on_die}, LOOPS_BACK, 337014, on_die},
        {"looping back off the die", {on_die, also_on_die, off_die}, LOOPS_BACK, 337013, off_die},
        {"rejoining itself", {on_die, also_on_die, third_on_die}, REJOINS, 337014, third_on_die},
        {"through a wire without an output", {on_die, also_on_die}, LAST_NO_OUTPUT, 337015, also_on_die},
        {"through a wire with two outputs", {on_die, also_on_die}, LAST_TWO_OUTPUTS, 337015, also_on_die},
        {"into a sink without its atom's input", {on_die}, SINK_NO_INPUT, 337016, ROUTED_PIN_GID | 7001u},
    };
    for (const MANAGER_PATH& path : manager_paths())
    {
        SCOPED_TRACE(path.name);
        for (const ROUTING& routing : routings)
        {
            SCOPED_TRACE(routing.name);
            const ROUTED_CHIP routed(routing.wires, routing.shape);
            MSG_TEST_CAPTURE capture;
            const bool made = path.make(factory, routed.chip);
            const std::vector<MSG_TEST_RECORD> errors = errors_of(capture);
            if (routing.refused_with == 0)
            {
                EXPECT_TRUE(made);
                EXPECT_TRUE(errors.empty()) << errors.front().text;
                continue;
            }
            EXPECT_FALSE(made);
            EXPECT_EQ(errors.size(), 1u);
            if (errors.size() != 1u)
                continue;
            EXPECT_EQ(errors[0].kind, MSG_TEST_ERROR);
            EXPECT_EQ(errors[0].id, routing.refused_with);
            const std::string named = "Routing element " + std::to_string(routing.named) + " of the net driven by " +
                                      routed.driver->get_string_hpath() + " ";
            EXPECT_EQ(errors[0].text.substr(0, named.size()), named);
        }
    }
    dygr_test_reset();
    dmgr_test_reset();
}
}  // namespace
