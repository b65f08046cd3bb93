/*
 * Checks the I/O process model library from both sides: data is put in through the installers and
 * the test setters, then read back through the managers, value functions, DAG reader and legality
 * checker. The tests share the library's one process-wide source, so each starts from defaults
 * only because a reset runs after or around it. Process models are given back and results freed
 * within each test, before that reset. Misses get as much attention as hits, since null and -1 are
 * part of the interface.
 */
#include "sin.h"
#include "sin_test.h"

#include "cdb_atom_test.h"

#include <gtest/gtest.h>

#include <vector>

#include <memory>

namespace
{

// One timing model with two corners is enough to show that answers are kept apart by corner.
constexpr dat_timing_models SLOW = DAT_TIMING_MODEL_SLOW;
constexpr DEV_TIMING_MODEL_ENUM CORNER = DEV_TIMING_MODEL_TT85C;
constexpr DEV_TIMING_MODEL_ENUM OTHER = DEV_TIMING_MODEL_5;

// The reset after each test drops what it installed, also when an assertion ended it early. It
// destroys the simulation managers too, so no manager pointer may outlive its test.
class SinTest : public ::testing::Test
{
protected:
    void TearDown() override { sin_test_reset(); }
};

// Only which atom is which matters here.
const CDB_ATOM_NODE* atom(int i)
{
    return cdb_test_distinct_atom(i);
}

// Goes through the life of process models: refused without an entry, allocated with and without a
// manager, loaded, unloaded and given back.
TEST_F(SinTest, ManagersAndProcessModelsExistOnlyWhereTheSourceSaysSo)
{
    ASSERT_NE(sin_get_db_manager(nullptr, false), nullptr);
    sin_test_set_db_manager_available(false);
    EXPECT_EQ(sin_get_db_manager(nullptr, false), nullptr);
    // Must be restored before the next line, which needs the manager for the rest of the test.
    sin_test_set_db_manager_available(true);
    SIN_DB_MANAGER* db = sin_get_db_manager(nullptr, false);

    // Nothing has been added yet, so this is null and must not raise the live count, which is
    // checked as 2 after two real allocations.
    EXPECT_EQ(sin_allocate_process_model(SLOW, CORNER), nullptr);
    sin_test_add_process_model(SLOW, CORNER);
    sin_test_add_process_model(SLOW, OTHER, false);  // a process model without a manager
    SIN_PROCESS_MODEL* pm = sin_allocate_process_model(SLOW, CORNER);
    SIN_PROCESS_MODEL* bare = sin_allocate_process_model(SLOW, OTHER);
    ASSERT_NE(pm, nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(sin_test_get_live_process_models(), 2);
    // The entry exists but holds a null manager, which is told apart from a missing entry only by
    // the allocation having worked.
    EXPECT_EQ(db->get_simulation_manager(bare), nullptr);
    SIN_SIMULATION_MANAGER* manager = db->get_simulation_manager(pm);
    ASSERT_NE(manager, nullptr);

    // Load and unload counts: an unload of a manager that is not loaded counts nothing.
    sin_unload_manager(pm);
    EXPECT_EQ(sin_test_get_unload_count(SLOW, CORNER), 0);
    EXPECT_TRUE(manager->load());
    EXPECT_TRUE(manager->is_loaded());
    sin_unload_manager(pm);
    sin_unload_manager(pm);
    // One load and three unload calls give 1 and 1: the unload before the load and the second one
    // after it found the manager not loaded.
    EXPECT_EQ(sin_test_get_load_count(SLOW, CORNER), 1);
    EXPECT_EQ(sin_test_get_unload_count(SLOW, CORNER), 1);
    EXPECT_FALSE(manager->is_loaded());

    // The two ways to give a model back lower the same live count, so using one of each must bring
    // it to 0.
    db->release_process_model(bare);
    SIN_FACTORY::destroy(pm);
    EXPECT_EQ(sin_test_get_live_process_models(), 0);
}

// A repeated install must leave the entry alone, because callers may hold its manager. The same
// pointer and a loaded flag still set show that no new manager was made.
TEST_F(SinTest, InstalledProcessModelHasAManagerAndAnInstallAgainKeepsItsState)
{
    SIN_DB_MANAGER* db = sin_get_db_manager(nullptr, false);
    sin_install_process_model(SLOW, CORNER);
    SIN_PROCESS_MODEL* pm = sin_allocate_process_model(SLOW, CORNER);
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(sin_allocate_process_model(SLOW, OTHER), nullptr);
    SIN_SIMULATION_MANAGER* manager = db->get_simulation_manager(pm);
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->load());
    sin_install_process_model(SLOW, CORNER);
    EXPECT_EQ(db->get_simulation_manager(pm), manager);
    EXPECT_TRUE(manager->is_loaded());
    db->release_process_model(pm);
}

// Covers the order of lookup: the atom's own result, then the installed values of the kind, model
// and corner, then null.
TEST_F(SinTest, InstalledIoResultsAnswerEveryBufferOfTheirModelAndCornerUnlessItHasItsOwn)
{
    sin_install_process_model(SLOW, CORNER);
    sin_install_process_model(SLOW, OTHER);
    // An input simulation has its rise and fall delays at 4 and 5, so the first four values only
    // fill the places before them. 4e-10 s reads back as 400 ps.
    sin_install_simulation_result(SIN_SIMULATION_INPUT, SLOW, CORNER, {0, 0, 0, 0, 4e-10, 5e-10});
    sin_install_simulation_result(SIN_SIMULATION_OUTPUT, SLOW, CORNER, {1e-10});
    sin_install_simulation_result(SIN_SIMULATION_OUTPUT, SLOW, CORNER, {2e-10, 3e-10});  // replaces
    // A failed result for atom 1 alone, although the installed input values would succeed.
    sin_test_set_result(SIN_TEST_INPUT, atom(1), SLOW, CORNER, false, {});
    SIN_PROCESS_MODEL* pm = sin_allocate_process_model(SLOW, CORNER);
    SIN_PROCESS_MODEL* other = sin_allocate_process_model(SLOW, OTHER);
    SIN_SIMULATION_MANAGER* manager = sin_get_db_manager(nullptr, false)->get_simulation_manager(pm);
    SIN_SIMULATION_MANAGER* other_manager = sin_get_db_manager(nullptr, false)->get_simulation_manager(other);
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(other_manager, nullptr);
    // Atoms 0 and 2 have no result of their own and must both get the installed values; atom 1 is
    // checked after the loop.
    for (int i : {0, 2})
    {
        SCOPED_TRACE(i);
        std::unique_ptr<SIN_SIMULATION_RESULTS> in(manager->simulate_input(atom(i)));
        ASSERT_NE(in, nullptr);
        EXPECT_TRUE(in->get_simulation_success());
        EXPECT_EQ(in->get_int_value(4), 400);
        EXPECT_EQ(in->get_int_value(5), 500);
        std::unique_ptr<SIN_SIMULATION_RESULTS> out(manager->simulate_output(atom(i)));
        ASSERT_NE(out, nullptr);
        // 3e-10 s is 300 ps and comes from the second install. The first held a single value, so
        // value 1 would be -1 if it had stayed.
        EXPECT_EQ(out->get_int_value(1), 300);
    }
    // A buffer's own result wins; nothing installed for a simulation, a corner or a netlist.
    std::unique_ptr<SIN_SIMULATION_RESULTS> own(manager->simulate_input(atom(1)));
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(own->get_simulation_success());
    // The temporary unique_ptr frees the result if one is returned against expectation.
    EXPECT_EQ(std::unique_ptr<SIN_SIMULATION_RESULTS>(manager->simulate_output_enable(atom(0))), nullptr);
    EXPECT_EQ(std::unique_ptr<SIN_SIMULATION_RESULTS>(other_manager->simulate_input(atom(0))), nullptr);
    EXPECT_EQ(std::unique_ptr<SIN_SIMULATION_RESULTS>(manager->simulate_netlist(nullptr)), nullptr);
    SIN_FACTORY::destroy(pm);
    SIN_FACTORY::destroy(other);
}

// The keys are installed in falling order, {3, 1} before {1, 2}, so both are found only if reading
// the DAG sorts them for the binary search.
TEST_F(SinTest, InstalledDagIsReadByItsNameAndFamilyWithItsValues)
{
    const auto family = static_cast<DEV_FAMILY_ENUM>(8);
    sin_install_micro_tnodes_dag("ddb_e2e", family, {{{3, 1}, 7.5f}, {{1, 2}, 2.5f}});
    // A null name must be ignored without disturbing the DAG installed above.
    sin_install_micro_tnodes_dag(nullptr, family, {});
    std::unique_ptr<SIN_MICRO_TNODES_DAG> dag(SIN_MICRO_TNODES_DAG::read_dag_from_pdb("ddb_e2e", family));
    ASSERT_NE(dag, nullptr);
    ASSERT_NE(dag->get_micro_tree(), nullptr);
    // The first argument is the number of keys that follow, here two.
    EXPECT_FLOAT_EQ(dag->get_micro_tree()->get_data(2, 3, 1), 7.5f);
    EXPECT_FLOAT_EQ(dag->get_micro_tree()->get_data(2, 1, 2), 2.5f);
    // {2, 1} lies between the two stored keys, so the search stops at {3, 1} and must reject it as
    // unequal.
    EXPECT_FALSE(dag->get_micro_tree()->data_exists(2, 2, 1));
    EXPECT_EQ(std::unique_ptr<SIN_MICRO_TNODES_DAG>(
                  SIN_MICRO_TNODES_DAG::read_dag_from_pdb("ddb_e2e", static_cast<DEV_FAMILY_ENUM>(9))),
              nullptr);
}

// Results set for one atom answer only for the exact kind, atom, model and corner; with nothing
// installed, every other question gives null.
TEST_F(SinTest, SimulationsHitAndMissByKindAtomAndCorner)
{
    sin_test_add_process_model(SLOW, CORNER);
    sin_test_add_process_model(SLOW, OTHER);
    sin_test_set_result(SIN_TEST_OUTPUT, atom(0), SLOW, CORNER, true, {1.5e-10, 2.25e-10, -1.0});
    sin_test_set_result(SIN_TEST_INPUT, atom(1), SLOW, CORNER, false, {});
    // A null netlist is a usable key here, because the source compares the address without
    // following it.
    sin_test_set_result(SIN_TEST_NETLIST, nullptr, SLOW, CORNER, true, {});
    SIN_PROCESS_MODEL* pm = sin_allocate_process_model(SLOW, CORNER);
    SIN_PROCESS_MODEL* other = sin_allocate_process_model(SLOW, OTHER);
    SIN_SIMULATION_MANAGER* manager = sin_get_db_manager(nullptr, false)->get_simulation_manager(pm);
    SIN_SIMULATION_MANAGER* other_manager = sin_get_db_manager(nullptr, false)->get_simulation_manager(other);

    SIN_SIMULATION_RESULTS* r = manager->simulate_output(atom(0));
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->get_simulation_success());
    EXPECT_EQ(r->get_num_values(), 3);
    EXPECT_DOUBLE_EQ(r->get_value(1), 2.25e-10);
    // 1.5e-10 s * 1e12 is 150 ps.
    EXPECT_EQ(r->get_int_value(0), 150);
    EXPECT_EQ(r->get_int_value(1), 225);
    // Only values 0 to 2 exist, so number 3 is the first one past the end and gives the -1 of a
    // missing value.
    EXPECT_EQ(r->get_value(3), -1.0);
    EXPECT_EQ(r->get_int_value(-1), -1);
    manager->release_results(r);

    SIN_SIMULATION_RESULTS* failed = manager->simulate_input(atom(1));
    // A failed simulation still returns an object, to be released like any other; null means that
    // no result is held.
    ASSERT_NE(failed, nullptr);
    EXPECT_FALSE(failed->get_simulation_success());
    manager->release_results(failed);
    SIN_SIMULATION_RESULTS* whole = manager->simulate_netlist(nullptr);
    EXPECT_NE(whole, nullptr);
    manager->release_results(whole);

    // Misses: another kind, another atom, another corner.
    EXPECT_EQ(manager->simulate_output_enable(atom(0)), nullptr);
    EXPECT_EQ(manager->simulate_output(atom(1)), nullptr);
    // This corner has a process model and a manager of its own, so the null comes from the result
    // key and not from a missing manager.
    EXPECT_EQ(other_manager->simulate_output(atom(0)), nullptr);
    SIN_FACTORY::destroy(pm);
    SIN_FACTORY::destroy(other);
}

// Each value function is asked once for something that was set and, for most of them, once for
// something that was not, to show the fallback.
TEST_F(SinTest, ValueUtilsAnswerFromTheSourceElseMinusOne)
{
    sin_test_set_io_voltage(DEV_IO_STANDARD_TTL, 3300);
    // The two flags differ, so answering one question with the other's flag would fail.
    sin_test_set_differential(DEV_IO_STANDARD_TTL, true, false);
    sin_test_set_pad(atom(2), 10.0, 5.0, 487);
    EXPECT_EQ(SIN_VALUE_UTILS::get_io_voltage(DEV_IO_STANDARD_TTL), 3300);
    EXPECT_EQ(SIN_VALUE_UTILS::get_io_voltage(DEV_IO_STANDARD_NONE), -1);
    EXPECT_TRUE(SIN_VALUE_UTILS::is_differential(DEV_IO_STANDARD_TTL));
    EXPECT_FALSE(SIN_VALUE_UTILS::is_true_differential(DEV_IO_STANDARD_TTL));
    EXPECT_FALSE(SIN_VALUE_UTILS::is_differential(DEV_IO_STANDARD_NONE));
    EXPECT_EQ(SIN_VALUE_UTILS::get_io_output_load(atom(2)), 10.0);
    EXPECT_EQ(SIN_VALUE_UTILS::get_io_output_load_for_fmax_derating(atom(2)), 5.0);
    // The end point is stored as a plain int and must come back unchanged as the enum value.
    EXPECT_EQ(SIN_VALUE_UTILS::get_output_io_timing_endpoint(atom(2)), 487);
    EXPECT_EQ(SIN_VALUE_UTILS::get_io_output_load(atom(3)), -1.0);
    EXPECT_EQ(SIN_VALUE_UTILS::get_output_io_timing_endpoint(atom(3)), ACF_ENUM_VALUE_NONE);
}

// Reads a DAG through the variadic and the vector forms of the key functions. The key {7} is set
// last although it sorts first, which again depends on the sort while reading.
TEST_F(SinTest, MicroTnodesDagAnswersByKey)
{
    sin_test_set_dag("die_a", DEV_FAMILY_ENUM(51), {{{595, 435, 221, 5}, 120.5f}, {{595, 435, 221, 6}, 98.0f}, {{7}, 1.0f}});
    sin_test_set_dag("die_b", DEV_FAMILY_ENUM(51), {}, false);
    sin_test_set_micro_tnodes_enum("io_re_no_hmc_mux_enum", 595);
    EXPECT_EQ(SIN_MICRO_TNODES_DAG::read_dag_from_pdb("die_a", DEV_FAMILY_ENUM(8)), nullptr);
    EXPECT_EQ(SIN_MICRO_TNODES_DAG::read_dag_from_pdb(nullptr, DEV_FAMILY_ENUM(51)), nullptr);
    // A DAG without a tree is still returned as an object; only its tree pointer is null, so
    // callers must test both.
    std::unique_ptr<SIN_MICRO_TNODES_DAG> no_tree(SIN_MICRO_TNODES_DAG::read_dag_from_pdb("die_b", DEV_FAMILY_ENUM(51)));
    ASSERT_NE(no_tree, nullptr);
    EXPECT_EQ(no_tree->get_micro_tree(), nullptr);

    std::unique_ptr<SIN_MICRO_TNODES_DAG> dag(SIN_MICRO_TNODES_DAG::read_dag_from_pdb("die_a", DEV_FAMILY_ENUM(51)));
    ASSERT_NE(dag, nullptr);
    const SIN_MICRO_TNODES_TREE* tree = dag->get_micro_tree();
    ASSERT_NE(tree, nullptr);
    // The name was set to 595, the first number of the longer keys above, so a looked-up name can
    // serve as part of a key.
    const int key = sin_get_sin_micro_tnodes_enum_by_string("io_re_no_hmc_mux_enum");
    EXPECT_TRUE(tree->data_exists(4, key, 435, 221, 5));
    EXPECT_FLOAT_EQ(tree->get_data(4, key, 435, 221, 6), 98.0f);
    EXPECT_TRUE(tree->data_exists(1, 7));
    struct ROW
    {
        const char* name;
        std::vector<int> key;
    };
    // Near misses around the stored keys. The prefix lands on {595, 435, 221, 5} and the longer
    // key on {595, 435, 221, 6}, both rejected as unequal; 1562 runs past the last entry, and the
    // empty key is refused before any search.
    const ROW misses[] = {
        {"other transition", {595, 435, 221, 1562}},
        {"prefix of a key", {595, 435, 221}},
        {"longer key", {595, 435, 221, 5, 0}},
        {"no keys", {}},
    };
    for (const ROW& row : misses) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(tree->data_exists(row.key));
        EXPECT_EQ(tree->get_data(row.key), -1.0f);
    }
    EXPECT_FALSE(tree->data_exists(0));
    // 17 is one more than the largest key length, so the arguments are not read and the answer is
    // that nothing exists.
    EXPECT_FALSE(tree->data_exists(17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(sin_get_sin_micro_tnodes_enum_by_string("unknown"), SIN_MICRO_TNODES_INVALID);
}

}  // namespace

namespace {

// Does not use the SinTest fixture, so it resets the source itself at both ends.
TEST(SinLegalityChecker, AnswersTheResultSourceForANetlist)
{
    sin_test_reset();
    CDB_TEST_NETLIST_BUILDER builder(static_cast<DEV_FAMILY_ENUM>(61));
    EXPECT_FALSE(sin_test_legality_checker_exists());
    SIN_LEGALITY_CHECKER* checker = SIN_LEGALITY_CHECKER::create_utility();
    EXPECT_EQ(SIN_LEGALITY_CHECKER::create_utility(), checker);
    // Legal is the default after a reset, so nothing has to be set for this answer.
    EXPECT_TRUE(checker->work(builder.get_netlist()));
    EXPECT_FALSE(checker->work(nullptr));
    sin_test_set_legality_result(false);
    EXPECT_FALSE(checker->work(builder.get_netlist()));
    // Three calls of work were made, and the one with the null netlist counts as well.
    EXPECT_EQ(sin_test_get_legality_checks(), 3);
    // Needed besides the reset, which does not remove the checker; left alive, it would still
    // exist for later tests.
    SIN_LEGALITY_CHECKER::destroy_utility();
    EXPECT_FALSE(sin_test_legality_checker_exists());
    sin_test_reset();
}

}  // namespace
