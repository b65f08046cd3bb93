/*
 * Exercises the placement director: which locations an atom may take, what reason comes back with
 * a refusal, and how snapshots, refresh, permanent application and dumping treat the placement.
 * The fixture builds four pads, gives pad 3 a region, installs the environment and then creates
 * the director that its tests reach through m_director. Locations are either added or merely asked
 * about, and the outcome is read back as text such as X1_Y0_N0. Some refusals come from the state
 * a test has built up, others from results scripted per class and method name. fmain_test_reset
 * runs before and after each test, so one test's setup is not carried into the next.
 */
#include "halvardt_test.h"
#include "msg_test.h"
#include "test_folder.h"

#include "cdb_atom_test.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// The source under which the tests place atoms by default; the dump test expects it back as
// 0x20000000.
const FMAIN_CONSTRAINT_SOURCE PLACER(0x20000000);

// Builds an exact location whose source is already PLACER, so it matches the source that add and
// may_add pass beside it.
FMAIN_LOCATION_CONSTRAINT at(int x, int y, int z) { return FMAIN_LOCATION_CONSTRAINT(FMAIN_LOCKED_CONSTRAINT(x, y, z), PLACER); }

// A manager that refuses one location and counts what it was asked.
class REFUSING_MANAGER : public FITCC_PLACEMENT_MANAGER
{
public:
    explicit REFUSING_MANAGER(std::vector<std::string>& order, const char* name) : m_order(order), m_name(name) {}
    // The name is logged before the decision, so a manager that refuses still appears in the
    // order. Locations are compared by their descriptive text: at(5, 5, 0) reads X5_Y5_N0.
    bool is_legal_location(int, const FMAIN_LOCATION_CONSTRAINT* constraint, FITCC_FAIL_REASON_ENUM* reason,
                           FITCC_MSGR*) override
    {
        m_order.push_back(m_name);
        if (constraint->get_descriptive_location_string() != m_refused)
            return true;
        *reason = FITCC_FAIL_REASON_ILLEGAL_LOCATION;
        return false;
    }
    // Records the atoms whose constraints were really added; being asked through is_legal_location
    // leaves no trace here.
    void location_constraint_added(int atom_id, const FMAIN_LOCATION_CONSTRAINT*) override { added.push_back(atom_id); }
    std::string m_refused;
    std::vector<int> added;

private:
    // A reference, so several managers can append to one list and show their relative order. The
    // list must outlive the managers.
    std::vector<std::string>& m_order;
    const char* m_name;
};

class FitccPlacementDirector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: reset first, then fill the netlist, install the environment around
        // it, and create the director from what install returns.
        fmain_test_reset();
        for (int i = 0; i < 4; ++i)
            m_netlist.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "pad" + std::to_string(i));
        // Atom 3 starts with the region X0_Y0_TO_X1_Y1, so a test may place it only at x and y of
        // 0 or 1. The other three pads start floating.
        m_env.set_netlist(m_netlist.get_netlist()).assign_location(3, FMAIN_LOCKED_CONSTRAINT::make_region(0, 0, 1, 1));
        FITCC_PLACEMENT_DIRECTOR::create_director(m_env.install());
        m_director = FITCC_PLACEMENT_DIRECTOR::get_director();
    }
    void TearDown() override { fmain_test_reset(); }

    // Changes the placement. The reason and messenger are null, so a test that checks either calls
    // the director directly.
    bool add(int atom_id, const FMAIN_LOCATION_CONSTRAINT& constraint)
    {
        return m_director->add_location_constraint(atom_id, &constraint, &PLACER, nullptr, nullptr);
    }
    // Asks the same question as add but leaves the placement alone, so one atom can be offered
    // several locations in a row.
    bool may_add(int atom_id, const FMAIN_LOCATION_CONSTRAINT& constraint)
    {
        return m_director->may_add_location_constraint(atom_id, &constraint, &PLACER, nullptr, nullptr);
    }

    // Declared before m_env, which is given this builder's netlist, so it is destroyed after
    // m_env.
    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(61)};
    FITCC_TEST_ENV_BUILDER m_env;
    FITCC_PLACEMENT_DIRECTOR* m_director = nullptr;
};

// Each table row meets a different obstacle and must report the matching reason. Atom 0 is placed
// first so that the second row finds its location occupied.
TEST_F(FitccPlacementDirector, EachRefusalNamesItsCauseAndChangesNothing)
{
    std::vector<std::string> order;
    REFUSING_MANAGER first(order, "first");
    REFUSING_MANAGER second(order, "second");
    second.m_refused = "X5_Y5_N0";
    m_director->add_placement_manager(&first);
    m_director->add_placement_manager(&second);
    ASSERT_TRUE(add(0, at(2, 2, 0)));
    EXPECT_EQ(first.added, std::vector<int>{0});
    // One scripted result serves one call, so it falls to the first table row. That row offers a
    // location nothing else in the test objects to; moving the row would give the refusal to
    // another case.
    fmain_test_script_results("FITCC_PLACEMENT_DIRECTOR", "may_add_location_constraint", {FITCC_FAIL_REASON_ILLEGAL_LOCATION});

    struct CASE
    {
        int atom;
        FMAIN_LOCATION_CONSTRAINT constraint;
        FITCC_FAIL_REASON_ENUM reason;
    };
    const CASE cases[] = {
        {1, at(7, 7, 7), FITCC_FAIL_REASON_ILLEGAL_LOCATION},              // scripted
        {1, at(2, 2, 0), FITCC_FAIL_REASON_LOCATION_TAKEN},                // atom 0 holds it
        {3, at(2, 2, 1), FITCC_FAIL_REASON_CONTRADICTS_USER_ASSIGNMENT},   // outside the user's region
        {1, at(5, 5, 0), FITCC_FAIL_REASON_ILLEGAL_LOCATION},              // the second manager refuses
        {9, at(6, 6, 0), FITCC_FAIL_REASON_ILLEGAL_LOCATION},              // no such atom
    };
    for (const CASE& c : cases) {
        // Reset for each row, so a reason left by the previous refusal cannot satisfy the check.
        FITCC_FAIL_REASON_ENUM reason = FITCC_FAIL_REASON_NONE;
        EXPECT_FALSE(m_director->may_add_location_constraint(c.atom, &c.constraint, &PLACER, &reason, nullptr))
            << c.constraint.get_descriptive_location_string();
        EXPECT_EQ(reason, c.reason) << c.constraint.get_descriptive_location_string();
        // Atom 1 is the one offered in three of the rows and must stay floating throughout; atom 3
        // is checked after the loop.
        EXPECT_TRUE(m_director->get_location_constraint(1)->is_floating());
    }
    EXPECT_EQ(m_director->get_location_constraint(3)->get_descriptive_location_string(), "X0_Y0_TO_X1_Y1");
    // Both managers are asked, in registration order, until one refuses.
    order.clear();
    // The loop has already filled the list, hence the clear. (1, 1) lies inside atom 3's region,
    // so the question gets as far as the managers, and neither refuses it.
    EXPECT_TRUE(may_add(3, at(1, 1, 3)));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    // Five table rows plus the may_add just above make 6; the add that placed atom 0 is not among
    // them.
    EXPECT_EQ(fmain_test_call_count("FITCC_PLACEMENT_DIRECTOR", "may_add_location_constraint"), 6);
    // An atom may be offered its own location again.
    EXPECT_TRUE(may_add(0, at(2, 2, 0)));
    EXPECT_STREQ(fitcc_get_fail_reason_string(FITCC_FAIL_REASON_LOCATION_TAKEN), "the location is taken by another atom");
    // A value outside the known reasons yields a fallback text.
    EXPECT_STREQ(fitcc_get_fail_reason_string(static_cast<FITCC_FAIL_REASON_ENUM>(99)), "unknown reason");
}

// An exact location one placement gave an atom stays: another source may keep the atom there
// (the same location, a partial location or a region around it) but not move it; the source
// that placed it may.
TEST_F(FitccPlacementDirector, AnotherSourceDoesNotMoveAnAtomFromItsExactLocation)
{
    const FMAIN_CONSTRAINT_SOURCE other(0x100000);
    ASSERT_TRUE(add(0, at(2, 2, 0)));
    struct CASE
    {
        const char* name;
        FMAIN_LOCKED_CONSTRAINT wanted;
        // Used both inside the constraint and as the source argument, so the two agree in each
        // row.
        const FMAIN_CONSTRAINT_SOURCE* source;
        bool accepted;
    };
    // Atom 0 sits at (2, 2, 0). The region 1 to 3 contains it and is accepted; the region 3 to 4
    // does not and is refused. The last row also moves the atom, but under PLACER, which placed
    // it.
    const CASE cases[] = {
        {"the same location", FMAIN_LOCKED_CONSTRAINT(2, 2, 0), &other, true},
        {"a partial location around it", FMAIN_LOCKED_CONSTRAINT(2, 2), &other, true},
        {"a region around it", FMAIN_LOCKED_CONSTRAINT::make_region(1, 1, 3, 3), &other, true},
        {"an unbounded region", FMAIN_LOCKED_CONSTRAINT::make_region(-1, -1, -1, -1), &other, true},
        {"another sub-location", FMAIN_LOCKED_CONSTRAINT(2, 2, 1), &other, false},
        {"a region beside it", FMAIN_LOCKED_CONSTRAINT::make_region(3, 3, 4, 4), &other, false},
        {"another location by the source that placed it", FMAIN_LOCKED_CONSTRAINT(4, 4, 0), &PLACER, true},
    };
    // The rows only ask, so atom 0 stays at X2_Y2_N0 and no row affects the next.
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const FMAIN_LOCATION_CONSTRAINT constraint(c.wanted, *c.source);
        FITCC_FAIL_REASON_ENUM reason = FITCC_FAIL_REASON_NONE;
        EXPECT_EQ(m_director->may_add_location_constraint(0, &constraint, c.source, &reason, nullptr), c.accepted);
        // An accepted question leaves the caller's reason untouched.
        EXPECT_EQ(reason, c.accepted ? FITCC_FAIL_REASON_NONE : FITCC_FAIL_REASON_ILLEGAL_LOCATION);
    }
    EXPECT_EQ(m_director->get_location_constraint(0)->get_descriptive_location_string(), "X2_Y2_N0");
}

// A scripted refusal must return false, deliver its reason and messages, and leave the atom
// floating. Only one result is scripted, so repeating the identical call at the end succeeds.
TEST_F(FitccPlacementDirector, ScriptedAddRefusalAddsItsMessages)
{
    fmain_test_script_results("FITCC_PLACEMENT_DIRECTOR", "add_location_constraint", {FITCC_FAIL_REASON_LOCATION_TAKEN});
    fmain_test_script_messages("FITCC_PLACEMENT_DIRECTOR", "add_location_constraint",
                               {{MSG_POST_TYPE_ERROR, 170200, "no room"}});
    FITCC_MSGR msgr(FITCC_ENV::get_env());
    FITCC_FAIL_REASON_ENUM reason = FITCC_FAIL_REASON_NONE;
    const FMAIN_LOCATION_CONSTRAINT location = at(4, 4, 0);
    EXPECT_FALSE(m_director->add_location_constraint(1, &location, &PLACER, &reason, &msgr));
    EXPECT_EQ(reason, FITCC_FAIL_REASON_LOCATION_TAKEN);
    EXPECT_TRUE(m_director->get_location_constraint(1)->is_floating());
    ASSERT_EQ(msgr.get_msg_count(), 1);
    EXPECT_EQ(msgr.get_messages()[0]->get_text(), "no room");
    EXPECT_TRUE(m_director->add_location_constraint(1, &location, &PLACER, &reason, &msgr));
}

// Snapshots form a stack: restore returns to the top snapshot's state and leaves it there, while
// pop drops it and keeps the current state.
TEST_F(FitccPlacementDirector, SnapshotsNestLastInFirstOut)
{
    const int outer = m_director->save_snapshot_onto_stack();
    ASSERT_TRUE(add(0, at(1, 0, 0)));
    const int inner = m_director->save_snapshot_onto_stack();
    ASSERT_TRUE(add(1, at(1, 0, 1)));
    EXPECT_EQ(m_director->get_snapshot_depth(), 2);

    // Misuse: only the top snapshot may be named.
    EXPECT_FATAL_INTERNAL_ERROR(m_director->restore_snapshot_from_stack(outer),
                                "!m_snapshots.empty() && m_snapshots.back().handle == snapshot", "HALVARDT");
    EXPECT_FATAL_INTERNAL_ERROR(m_director->pop_snapshot_from_stack(outer),
                                "!m_snapshots.empty() && m_snapshots.back().handle == snapshot", "HALVARDT");

    // Restore then pop: back to the inner state, the snapshot stays until popped.
    m_director->restore_snapshot_from_stack(inner);
    // Atom 1 was placed after inner was saved and is undone; atom 0 was placed before it and
    // stays.
    EXPECT_TRUE(m_director->get_location_constraint(1)->is_floating());
    EXPECT_EQ(m_director->get_location_constraint(0)->get_descriptive_location_string(), "X1_Y0_N0");
    EXPECT_EQ(m_director->get_snapshot_depth(), 2);
    m_director->pop_snapshot_from_stack(inner);
    EXPECT_EQ(m_director->get_snapshot_depth(), 1);

    // Pop alone keeps the state.
    ASSERT_TRUE(add(2, at(1, 0, 2)));
    m_director->pop_snapshot_from_stack(outer);
    EXPECT_EQ(m_director->get_snapshot_depth(), 0);
    EXPECT_EQ(m_director->get_location_constraint(2)->get_descriptive_location_string(), "X1_Y0_N2");
    // The same condition now fails in its other half, because the stack is empty.
    EXPECT_FATAL_INTERNAL_ERROR(m_director->pop_snapshot_from_stack(outer),
                                "!m_snapshots.empty() && m_snapshots.back().handle == snapshot", "HALVARDT");
}

// Popping inner must not lose what it recorded: outer still has to undo changes made while inner
// was on top, in both the atoms' constraints and the occupied places.
TEST_F(FitccPlacementDirector, RestoringAnOuterSnapshotUndoesWhatPoppedInnerOnesChanged)
{
    ASSERT_TRUE(add(3, at(1, 0, 3)));
    const int outer = m_director->save_snapshot_onto_stack();
    ASSERT_TRUE(add(0, at(1, 0, 0)));
    const int inner = m_director->save_snapshot_onto_stack();
    // Atom 0 moves on, atom 1 takes its old place, atom 3 leaves its place.
    ASSERT_TRUE(add(0, at(1, 0, 1)));
    ASSERT_TRUE(add(1, at(1, 0, 0)));
    ASSERT_TRUE(add(3, at(1, 0, 2)));
    m_director->pop_snapshot_from_stack(inner);
    // Atom 0 now holds this place, and popping the snapshot did not release it.
    EXPECT_FALSE(may_add(2, at(1, 0, 1)));

    m_director->restore_snapshot_from_stack(outer);
    EXPECT_TRUE(m_director->get_location_constraint(0)->is_floating());
    EXPECT_TRUE(m_director->get_location_constraint(1)->is_floating());
    EXPECT_EQ(m_director->get_location_constraint(3)->get_descriptive_location_string(), "X1_Y0_N3");
    // The places follow: those freed are free again, the one given back is taken.
    EXPECT_TRUE(may_add(2, at(1, 0, 0)));
    EXPECT_TRUE(may_add(2, at(1, 0, 1)));
    EXPECT_TRUE(may_add(2, at(1, 0, 2)));
    EXPECT_FALSE(may_add(2, at(1, 0, 3)));
    // Restoring again changes nothing more.
    m_director->restore_snapshot_from_stack(outer);
    EXPECT_EQ(m_director->get_location_constraint(3)->get_descriptive_location_string(), "X1_Y0_N3");
    m_director->pop_snapshot_from_stack(outer);
}

// The director works on its own copy of the constraints: an add does not reach the design until it
// is applied permanently, and a refresh discards it.
TEST_F(FitccPlacementDirector, RefreshReadsTheDesignAndPermanentApplicationWritesIt)
{
    ASSERT_TRUE(add(0, at(1, 0, 0)));
    // The handle is not kept, since the refresh drops all snapshots and no pop follows.
    m_director->save_snapshot_onto_stack();
    FITCC_MSGR msgr(FITCC_ENV::get_env());
    EXPECT_TRUE(m_director->remove_all_snapshots_and_refresh_constraints_from_netlist(nullptr, &msgr));
    EXPECT_EQ(m_director->get_snapshot_depth(), 0);
    // The design held no constraint for atom 0, so reading it again leaves the atom floating.
    EXPECT_TRUE(m_director->get_location_constraint(0)->is_floating());

    // A scripted 0 makes this call return false. The count of 1 below also shows that the
    // successful refresh before it added no message.
    fmain_test_script_results("FITCC_PLACEMENT_DIRECTOR", "remove_all_snapshots_and_refresh_constraints_from_netlist", {0});
    fmain_test_script_messages("FITCC_PLACEMENT_DIRECTOR", "remove_all_snapshots_and_refresh_constraints_from_netlist",
                               {{MSG_POST_TYPE_ERROR, 170201, "refresh failed"}});
    EXPECT_FALSE(m_director->remove_all_snapshots_and_refresh_constraints_from_netlist(nullptr, &msgr));
    EXPECT_EQ(msgr.get_msg_count(), 1);

    ASSERT_TRUE(add(0, at(1, 0, 0)));
    m_director->apply_current_constraints_to_atoms_permanently();
    const FITCC_DESIGN* design = FITCC_ENV::get_env()->get_design();
    EXPECT_EQ(design->get_atom_location_constraint(0)->get_descriptive_location_string(), "X1_Y0_N0");
    // Applying the placement keeps atom 3's original region under its own source.
    EXPECT_TRUE(design->get_atom_location_constraint(3)->has_locked_constraint(FMAIN_CONSTRAINT_SOURCE(0x2000)));
}

// A manager that refuses new atoms.
class NEW_ATOM_MANAGER : public FITCC_PLACEMENT_MANAGER
{
public:
    // Refuses without writing a reason, so the ILLEGAL_FOR_MANAGER the test sees is supplied by
    // the director.
    bool is_legal_new_atom(int atom_id, FITCC_FAIL_REASON_ENUM*, FITCC_MSGR*) override
    {
        asked.push_back(atom_id);
        return false;
    }
    std::vector<int> asked;
};

// An atom inserted into the design after the director was created is floating there, even with a
// design constraint, until the director is told of it.
TEST_F(FitccPlacementDirector, NewAtomsJoinWithTheirDesignConstraint)
{
    FITCC_DESIGN* design = FITCC_ENV::get_env()->get_design();
    CDB_ATOM_NODE* atom = design->insert_atom(CDB_ATOM_FACTORY::create_node(CDB_ATOM_HULM_IO_PAD_ENUM, true), false);
    const FMAIN_CONSTRAINT_SOURCE adc(16);
    const FMAIN_LOCATION_CONSTRAINT location(FMAIN_LOCKED_CONSTRAINT(6, 0, 0), adc);
    ASSERT_TRUE(design->add_atom_location_constraint(atom->get_id(), &location, &adc));
    EXPECT_TRUE(m_director->get_location_constraint(atom->get_id())->is_floating());
    EXPECT_TRUE(m_director->indicate_atom_was_added_to_netlist(atom->get_id(), nullptr, nullptr));
    EXPECT_EQ(m_director->get_location_constraint(atom->get_id())->get_descriptive_location_string(), "X6_Y0_N0");

    NEW_ATOM_MANAGER manager;
    m_director->add_placement_manager(&manager);
    FITCC_FAIL_REASON_ENUM reason = FITCC_FAIL_REASON_NONE;
    // The same atom is announced again, now with a manager registered. It was asked once, because
    // the first announcement came before it was registered.
    EXPECT_FALSE(m_director->indicate_atom_was_added_to_netlist(atom->get_id(), &reason, nullptr));
    EXPECT_EQ(reason, FITCC_FAIL_REASON_ILLEGAL_FOR_MANAGER);
    EXPECT_EQ(manager.asked, std::vector<int>{atom->get_id()});
    m_director->remove_all_placement_managers();
    EXPECT_TRUE(m_director->get_placement_managers().empty());
}

// Each line holds atom id, name, location and source, separated by tabs. Atoms 0 and 2 are
// floating and get no line.
TEST_F(FitccPlacementDirector, DumpWritesTheWholePlacement)
{
    TEST_FOLDER folder;
    fitcc_set_dump_folder(folder.path());
    ASSERT_TRUE(add(1, at(1, 0, 0)));
    ASSERT_TRUE(m_director->dump_placement("after_refresh"));
    std::ifstream file(folder.path() + "/after_refresh.placement.txt");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "1\tpad1\tX1_Y0_N0\t0x20000000\n3\tpad3\tX0_Y0_TO_X1_Y1\t0x2000\n");
    // A name that would lead out of the dump folder is refused.
    EXPECT_FALSE(m_director->dump_placement("../escape"));
    fitcc_set_dump_folder("");
}

}  // namespace

// A location of another source than the user's, held on a site of the device that the holder
// cannot take (a site of another element, such as a hard block's), holds nothing: the atom the
// site is for may still take it.  On a site the holder can take, or one the device lacks, the
// holder keeps it, and a user's location stays the user's wherever it is.
TEST(FitccPlacementDirectorSites, ALocationOnASiteItsAtomCannotTakeHoldsNothing)
{
    // This test does not use the fixture, so it resets and builds its environment itself. Ids
    // follow the order of adding: 0 is the LUT, 1 and 2 are the pads.
    fmain_test_reset();
    CDB_TEST_NETLIST_BUILDER netlist{static_cast<DEV_FAMILY_ENUM>(61)};
    netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM, "lut");
    netlist.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "pad");
    netlist.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "other_pad");
    FITCC_TEST_ENV_BUILDER env;
    env.device().add_location(1, 1, 0, static_cast<DEV_ELEMENT_ENUM>(610));
    // Only the pad type is allowed on (1, 1, 0), which makes it a site the LUT cannot take.
    env.device().allow(CDB_ATOM_HULM_IO_PAD_ENUM, -1, 1, 1, 0);
    env.set_netlist(netlist.get_netlist());
    FITCC_PLACEMENT_DIRECTOR::create_director(env.install());
    FITCC_PLACEMENT_DIRECTOR* director = FITCC_PLACEMENT_DIRECTOR::get_director();
    const FMAIN_CONSTRAINT_SOURCE other(0x40);
    // Really adds the constraint, so each call below depends on the places left by the earlier
    // ones.
    const auto offer = [&](int atom, int x, int y, int z, const FMAIN_CONSTRAINT_SOURCE& source) {
        const FMAIN_LOCATION_CONSTRAINT constraint(FMAIN_LOCKED_CONSTRAINT(x, y, z), source);
        return director->add_location_constraint(atom, &constraint, &source, nullptr, nullptr);
    };
    ASSERT_TRUE(offer(0, 1, 1, 0, other));  // the LUT's location of another source on the pad site
    EXPECT_TRUE(offer(1, 1, 1, 0, PLACER));   // the pad takes its site
    EXPECT_FALSE(offer(2, 1, 1, 0, PLACER));  // which the other pad cannot take from it
    // The user's location of the LUT on the site holds it.
    const FMAIN_CONSTRAINT_SOURCE user(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT);
    // The first pad moves away so that the site is free for the LUT. The final offer can then fail
    // only because of the LUT's user location, whereas the LUT's location from the other source
    // did not stop a pad.
    ASSERT_TRUE(offer(1, 2, 2, 0, PLACER));
    ASSERT_TRUE(offer(0, 1, 1, 0, user));
    EXPECT_FALSE(offer(2, 1, 1, 0, PLACER));
    fmain_test_reset();
}
