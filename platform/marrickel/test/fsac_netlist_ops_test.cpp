/*
 * Tests the operations that work on the atom netlist, and the managers with their create and
 * destroy calls. The netlist tests add atoms with a builder, install an environment over it, run
 * an operation and then read back the netlist, the design's location constraints or the captured
 * messages. The manager tests rely on state shared by the whole process: scripted results, a log
 * of calls and counts of live objects, which the fixture resets around each test.
 */
#include "fsac_managers.h"
#include "halvardt_test.h"
#include "msg_test.h"

#include "cdb_atom_test.h"
#include "fiomgr_io_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr auto COMBOUT = static_cast<DB_OUTPUT_PORT_TYPE>(9);
constexpr auto DATAA = static_cast<DB_INPUT_PORT_TYPE>(12);
// The source under which the user's locations are added to the design and the propagated ones are
// read back.
const FMAIN_CONSTRAINT_SOURCE USER(0x2000);

class MarrickelFixture : public ::testing::Test
{
protected:
    void SetUp() override { fmain_test_reset(); }
    void TearDown() override { fmain_test_reset(); }
    // Called once the test has added the atoms and locations it wants the environment to start
    // with.
    FITCC_ENV* install()
    {
        m_builder.set_netlist(m_netlist.get_netlist()).set_family(static_cast<DEV_FAMILY_ENUM>(14));
        return m_builder.install();
    }

    // A second netlist that is never installed, the place to get atoms that don't belong to the
    // design.
    CDB_TEST_NETLIST_BUILDER m_foreign{static_cast<DEV_FAMILY_ENUM>(14)};
    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(14)};
    FITCC_TEST_ENV_BUILDER m_builder;
};

using FsacGndLcellManager = MarrickelFixture;

TEST_F(FsacGndLcellManager, MakesOneRealCellAndSweepsItWhenUnused)
{
    CDB_ATOM_NODE* user = m_netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, "reg");
    FITCC_ENV* env = install();
    CDB_ATOM_NETLIST* netlist = m_netlist.get_netlist();
    {
        // The inner scope ends the manager's life, and its destructor does the sweep that is
        // checked after the brace.
        FSAC_GND_LCELL_MANAGER manager(env);
        EXPECT_EQ(manager.get_gnd_lcell(0), nullptr);
        manager.find_or_create_gnd_lcell();
        // The second call must find the first one's cell: the netlist then holds two atoms, the
        // register and one ground cell.
        manager.find_or_create_gnd_lcell();
        CDB_ATOM_NODE* cell = manager.get_gnd_lcell(user->get_id());
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(netlist->get_num_atoms(), 2);
        EXPECT_TRUE(cell->is_lcell_comb());
        EXPECT_NE(cell->get_output_term_by_type(COMBOUT), nullptr);
    }
    EXPECT_EQ(netlist->get_atom_node(1), nullptr);  // unused: deleted with the manager

    FSAC_GND_LCELL_MANAGER* manager = new FSAC_GND_LCELL_MANAGER(env);
    manager->find_or_create_gnd_lcell();
    CDB_ATOM_NODE* cell = manager->get_gnd_lcell(0);
    // Gives the ground cell a fan-out, the one difference from the first half of the test.
    CDB_TEST_NETLIST_BUILDER::connect(cell, COMBOUT, user, DATAA);
    delete manager;
    EXPECT_EQ(netlist->get_atom_node(cell->get_id()), cell);  // it drives the register: kept
}

// Chains from a table: atom id -> next atom id.
class TABLE_CHAIN_OP : public FSAC_CHAIN_LOC_PROPAGATE_OP
{
public:
    TABLE_CHAIN_OP(FITCC_ENV* env, std::map<int, int> next, std::set<int> starts)
        : FSAC_CHAIN_LOC_PROPAGATE_OP(env), m_next(std::move(next)), m_starts(std::move(starts))
    {
    }
    bool is_chain_start(CDB_ATOM_NODE* atom) override { return m_starts.count(atom->get_id()) != 0; }
    CDB_ATOM_NODE* get_next_chain_atom(CDB_ATOM_NODE* atom) override
    {
        // Counts the calls that return null as well, so `steps` bounds the whole work of the walks
        // and shows that a loop does not run on.
        ++steps;
        const auto found = m_next.find(atom->get_id());
        // An atom missing from the table ends its chain.
        return found == m_next.end() ? nullptr : m_env->get_design()->get_cdb_atom_node(found->second);
    }
    int steps = 0;

private:
    std::map<int, int> m_next;
    std::set<int> m_starts;
};

using FsacChainLocPropagateOp = MarrickelFixture;

TEST_F(FsacChainLocPropagateOp, SpreadsTheUserLocationAndStopsOnALoop)
{
    for (int i = 0; i < 5; ++i)
        m_netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "c" + std::to_string(i));
    // The located atom is in the middle of the chain, so the location has to travel back to the
    // start, atom 0, as well as on to atom 2.
    m_builder.assign_location(1, FMAIN_LOCKED_CONSTRAINT(4, 6, 3));
    FITCC_ENV* env = install();
    const FITCC_DESIGN* design = env->get_design();

    // 0 -> 1 -> 2 -> 1 ... : a loop behind the start; atom 4 is alone.
    TABLE_CHAIN_OP op(env, {{0, 1}, {1, 2}, {2, 1}}, {0, 4});
    EXPECT_TRUE(op.work());
    // The table would lead 0, 1, 2, 1, 2 and so on without end; the walk has to stop within the
    // number of atoms.
    EXPECT_LE(op.steps, 5);
    // The carried location is the LAB alone, X4_Y6: the N3 belongs to atom 1, and two cells can't
    // share that place.
    for (const int id : {0, 2}) {
        const FMAIN_LOCKED_CONSTRAINT* locked = design->get_atom_location_constraint(id)->get_locked_constraint(USER);
        ASSERT_NE(locked, nullptr) << id;
        EXPECT_EQ(locked->get_descriptive_string(), "X4_Y6") << id;
    }
    EXPECT_EQ(design->get_atom_location_constraint(1)->get_descriptive_location_string(), "X4_Y6_N3");
    // Atom 3 is on no chain. Atom 4 is a start with no successor and no location, so there is
    // nothing to carry to it.
    EXPECT_TRUE(design->get_atom_location_constraint(3)->is_floating());
    EXPECT_TRUE(design->get_atom_location_constraint(4)->is_floating());
    // Another source's location refused for a carried one names the atom the user located.
    {
        const FMAIN_CONSTRAINT_SOURCE other(0x1);
        const FMAIN_LOCATION_CONSTRAINT elsewhere(FMAIN_LOCKED_CONSTRAINT(5, 6, 0), other);
        MSG_TEST_CAPTURE capture;
        EXPECT_FALSE(env->get_design()->add_atom_location_constraint(0, &elsewhere, &other));
        ASSERT_EQ(capture.messages().size(), 1u);
        EXPECT_EQ(capture.messages()[0].id, 298005u);
        EXPECT_EQ(capture.messages()[0].text, "Location X5_Y6_N0 of source 0x1 for node \"c0\" is ignored: the user "
                                              "assigned node \"c1\" location X4_Y6_N3, which puts the node at X4_Y6");
    }

    // A loop of starts only: every walk ends after at most as many steps as atoms.
    TABLE_CHAIN_OP ring(env, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}}, {0, 1, 2, 3, 4});
    EXPECT_TRUE(ring.work());
    // Five starts with at most five steps each.
    EXPECT_LE(ring.steps, 25);
}

// User locations added through the design bind the chain: ones no layout holds together fail
// the propagation naming the cell and the location it cannot share a layout with.  The
// builder's locations are preferences: never refused, and overridden by binding ones.
TEST_F(FsacChainLocPropagateOp, ConflictingBindingAssignmentsFail)
{
    using LOCATIONS = std::vector<std::pair<int, FMAIN_LOCKED_CONSTRAINT>>;
    // One row of the table: locations given through the builder, locations added through the
    // design, and the outcome expected from the two together.
    struct CASE
    {
        const char* name;
        LOCATIONS builders;
        LOCATIONS added;
        std::string error;           // "": the propagation succeeds
        std::string first_cell = "";  // then the first cell's user location
    };
    // The layout behind the rows: a LAB has room for two chain cells, at N0 and N2, and the chain
    // runs on into the LAB below. With c0 at X1_Y2_N0, c1 is at X1_Y2_N2 and c2 at X1_Y1_N0, so c2
    // at X1_Y1_N2 is one place off. In the third row, c0 to c2 would need three places in one LAB.
    // In the last, c2 at X1_Y1_N2 puts c1 at X1_Y1_N0 and c0 at X1_Y2_N2, overriding the builder's
    // N0.
    const CASE cases[] = {
        {"the builder's locations off the layout", {{0, FMAIN_LOCKED_CONSTRAINT(1, 2, 0)}, {2, FMAIN_LOCKED_CONSTRAINT(1, 1, 2)}},
         {}, "", "X1_Y2_N0"},
        {"added locations off the layout", {}, {{0, FMAIN_LOCKED_CONSTRAINT(1, 2, 0)}, {2, FMAIN_LOCKED_CONSTRAINT(1, 1, 2)}},
         "Carry chain atom c2 has a location assignment, X1_Y1_N2, that differs from the rest of its chain (X1_Y2_N0 of "
         "atom c0)"},
        {"two cells in a LAB too small for both", {}, {{0, FMAIN_LOCKED_CONSTRAINT(1, 2)}, {2, FMAIN_LOCKED_CONSTRAINT(1, 2)}},
         "Carry chain atom c2 has a location assignment, X1_Y2, that no layout of its chain holds together with "
         "location X1_Y2 of atom c0"},
        {"an added location on the last cell carried over the builder's on the first",
         {{0, FMAIN_LOCKED_CONSTRAINT(1, 2, 0)}}, {{2, FMAIN_LOCKED_CONSTRAINT(1, 1, 2)}}, "", "X1_Y2_N2"},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows need a device and locations of their own, so this loop uses local builders and
        // leaves the fixture's alone.
        fmain_test_reset();
        CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(14));
        for (int i = 0; i < 3; ++i)
            netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "c" + std::to_string(i));
        FITCC_TEST_ENV_BUILDER builder;
        // Two LABs of two logic elements, X1_Y2 above X1_Y1.
        for (const int y : {2, 1})
            for (int z = 0; z < 4; ++z)
                builder.device().add_location(1, y, z, static_cast<DEV_ELEMENT_ENUM>(z % 2 == 0 ? 516 : 517));
        // Ties the chain cells to element 516, which sits at z 0 and 2; the places at z 1 and 3
        // are of another type and cannot take them.
        builder.device().set_element_of_type(CDB_ATOM_HULM_LCELL_COMB_ENUM, static_cast<DEV_ELEMENT_ENUM>(516));
        // These go in before install(). The binding ones below need the design, which exists only
        // afterwards.
        for (const auto& [atom, locked] : c.builders)
            builder.assign_location(atom, locked);
        FITCC_ENV* env = builder.set_netlist(netlist.get_netlist()).set_family(static_cast<DEV_FAMILY_ENUM>(14)).install();
        ASSERT_NE(env, nullptr);
        for (const auto& [atom, locked] : c.added) {
            const FMAIN_LOCATION_CONSTRAINT constraint(locked, USER);
            // Adding succeeds even for the rows that conflict, since locations are taken one atom
            // at a time; the clash comes out in work().
            EXPECT_TRUE(env->get_design()->add_atom_location_constraint(atom, &constraint, &USER));
        }
        TABLE_CHAIN_OP op(env, {{0, 1}, {1, 2}}, {0});
        // Opened after the locations are added, so it holds the messages of the propagation alone.
        MSG_TEST_CAPTURE capture;
        EXPECT_EQ(op.work(), c.error.empty());
        std::vector<std::string> errors;
        for (const MSG_TEST_RECORD& record : capture.messages())
            errors.push_back(std::to_string(record.id) + " " + record.text);
        // Compares the whole list: a failing row gives exactly one error, and a passing row gives
        // no message at all.
        EXPECT_EQ(errors, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{"299001 " + c.error});
        // The failing rows leave this empty, and no location is expected of them.
        if (!c.first_cell.empty()) {
            const FMAIN_LOCKED_CONSTRAINT* first = env->get_design()->get_atom_location_constraint(0)->get_locked_constraint(USER);
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->get_descriptive_string(), c.first_cell);
        }
    }
}

using FsacNetlistCheckOp = MarrickelFixture;

TEST_F(FsacNetlistCheckOp, FindsConnectionsThatLeaveTheNetlist)
{
    CDB_ATOM_NODE* comb = m_netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "comb");
    CDB_ATOM_NODE* reg = m_netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, "reg");
    // Both ends lie in the installed netlist, so the first check has to pass.
    CDB_TEST_NETLIST_BUILDER::connect(comb, COMBOUT, reg, static_cast<DB_INPUT_PORT_TYPE>(20));
    FITCC_ENV* env = install();
    MSG_TEST_CAPTURE capture;
    EXPECT_TRUE(FSAC_NETLIST_CHECK_OP(env).netlist_is_ok());

    CDB_ATOM_NODE* stranger = m_foreign.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "stranger");
    // Joins an atom of the other netlist to an input of `reg`. The register itself is still in the
    // design, which is why the message names it and the input.
    CDB_TEST_NETLIST_BUILDER::connect(stranger, COMBOUT, reg, DATAA);
    EXPECT_FALSE(FSAC_NETLIST_CHECK_OP(env).netlist_is_ok());
    // The capture has been open since before the first check, so a single message also shows that
    // the good netlist was passed in silence.
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0].id, 299002u);
    EXPECT_EQ(capture.messages()[0].text, "Input " + std::to_string(static_cast<int>(DATAA)) +
                                              " of atom reg has an inconsistent connection");
}

using FsacManagers = MarrickelFixture;

TEST_F(FsacManagers, LiveFromCreateToDestroy)
{
    FITCC_ENV* env = install();
    // The baseline for the last line: whatever is created in between must be gone by then.
    const auto before = fmain_test_live_objects();
    EXPECT_TRUE(FSAC_IO_MANAGER::create_manager(env));
    EXPECT_NE(FIOMGR_IO_MANAGER::get_manager(), nullptr);
    EXPECT_FALSE(FSAC_IO_MANAGER::create_manager(env));  // one exists
    FSAC_PLL_MGR::create_manager(env);
    FSAC_CLOCK_MANAGER::create(env);
    // Drops the implementation but keeps the manager itself, so get_manager() can still be called
    // on the next line.
    FSAC_CLOCK_MANAGER::destroy_impl();
    EXPECT_FALSE(FSAC_CLOCK_MANAGER::get_manager()->has_impl());
    FSAC_CLOCK_REGION_CHECKER_MANAGER::create(env);
    // One scripted result serves one call: the first create_manager() fails and returns null, the
    // second finds the script used up and succeeds.
    fmain_test_script_results("FSAC_LVDS_MGR", "create_manager", {0});
    EXPECT_EQ(FSAC_LVDS_MGR::create_manager(env, nullptr), nullptr);
    EXPECT_NE(FSAC_LVDS_MGR::create_manager(env, nullptr), nullptr);
    FSAC_COMPOSITE_IO_MGR* cio = FSAC_COMPOSITE_IO_MGR::create(env);
    // The mode set here is what the call log shows as the argument of legality_work().
    cio->set_post_prefit_mode();
    EXPECT_TRUE(cio->legality_work(nullptr));
    EXPECT_EQ(fmain_test_get_calls("FSAC_COMPOSITE_IO_MGR").back().arguments, "post-prefit");

    FSAC_IO_MANAGER::destroy_manager();
    FSAC_PLL_MGR::destroy_manager();
    FSAC_CLOCK_MANAGER::destroy();
    FSAC_CLOCK_REGION_CHECKER_MANAGER::destroy();
    // The return value tells whether there was a manager to destroy, so a repeated call is
    // harmless and answers false.
    EXPECT_TRUE(FSAC_LVDS_MGR::destroy_manager());
    EXPECT_FALSE(FSAC_LVDS_MGR::destroy_manager());
    FSAC_COMPOSITE_IO_MGR::destroy();
    EXPECT_EQ(fmain_test_live_objects(), before);
}

// Covers two separate things: the answer to "may this be added", which the script can turn to no,
// and the list of temporary constraints, which lasts until usage is loaded.
TEST_F(FsacManagers, ClockRegionCheckerRefusesByScriptAndKeepsTemporaryConstraints)
{
    CDB_ATOM_NODE* reg = m_netlist.add_atom(CDB_ATOM_HULM_FF_ENUM, "reg");
    FITCC_ENV* env = install();
    // The environment owns the checker, so it is both made and freed through it.
    env->alloc_and_load_clock_region_checker();
    FSAC_CLOCK_REGION_CHECKER* checker = env->get_clock_region_checker();
    ASSERT_NE(checker, nullptr);
    const FMAIN_CONSTRAINT_SOURCE placer(0x20000000);
    const FMAIN_LOCATION_CONSTRAINT location(FMAIN_LOCKED_CONSTRAINT(3, 3, 1), placer);
    fmain_test_script_results("FSAC_CLOCK_REGION_CHECKER", "may_add_atom_location_constraint", {0});
    EXPECT_FALSE(checker->may_add_atom_location_constraint(reg, location, placer));
    EXPECT_TRUE(checker->may_add_atom_location_constraint(reg, location, placer));
    // The earlier question stored nothing; the constraint is kept from this call on.
    checker->add_temporary_atom_location_constraint(reg, location, placer);
    EXPECT_EQ(checker->get_temporary_constraints().at(0).get_descriptive_location_string(), "X3_Y3_N1");
    // Loading the usage drops the temporary constraints.
    checker->load_usage_for_all_iterms_on_atom(reg);
    EXPECT_TRUE(checker->get_temporary_constraints().empty());
    env->free_clock_region_checker();
    EXPECT_EQ(env->get_clock_region_checker(), nullptr);
    EXPECT_EQ(fmain_test_live_objects().count("FSAC_CLOCK_REGION_CHECKER"), 0u);
}

TEST_F(FsacManagers, RecordedOperationsLogTheirArguments)
{
    FITCC_ENV* env = install();
    // Makes the first work() fail; the second has no scripted result left and succeeds.
    fmain_test_script_results("FSAC_DELAY_CHAIN_OP", "work", {0});
    FSAC_DELAY_CHAIN_OP delay_chain(env);
    EXPECT_FALSE(delay_chain.work(READ_USER_INFO_NO_MSG));
    EXPECT_TRUE(delay_chain.work(VALIDATE_CHAIN_INFO));
    FSAC_MAC_LOCATION_CHECK check(env, "post_check");
    check.set_do_check_only(true);
    EXPECT_TRUE(check.work());
    // The log holds the mode as a number, and the location check's name followed by its flags, of
    // which the one set above is the first. Comparing the whole list also catches extra calls and
    // a changed order, and shows that the failed call was logged too.
    EXPECT_EQ(fmain_test_get_calls(),
              (std::vector<FMAIN_TEST_CALL>{{"FSAC_DELAY_CHAIN_OP", "work", "0"},
                                            {"FSAC_DELAY_CHAIN_OP", "work", "2"},
                                            {"FSAC_MAC_LOCATION_CHECK", "work", "post_check, true, false, false"}}));
}

}  // namespace
