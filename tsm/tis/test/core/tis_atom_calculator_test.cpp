// Base atom calculator: scrap tree, conditional copies, derating, MIN moves, offsets,
// uncertainties, placement and the traps.
#include <gtest/gtest.h>

#include <vector>

#include "cdb_atom_test.h"
#include "dtm_test.h"
#include "msg_test.h"
#include "sin_test.h"
#include "tis_atom_calculator_export.h"
#include "tis_manager_impl.h"

namespace
{
// Node kinds are plain numbers in the builder paths; this turns one into the enum that get_node
// and the calculator take.
DTM_NODE_ENUM ne(int v)
{
    return static_cast<DTM_NODE_ENUM>(v);
}

// Makes members of the base class public, so that a test can run one step of the calculator by
// itself on a small hand-made tree. scrap() gives the root of the scrap tree, which is null when
// there was no MIN subtree to copy.
class CALC : public TIS_ATOM_CALCULATOR
{
public:
    CALC(DTM_NODE* root, TIS_MANAGER_IMPL* manager) : TIS_ATOM_CALCULATOR(root, manager) {}
    using TIS_ATOM_CALCULATOR::add_offset;
    using TIS_ATOM_CALCULATOR::construct_dtm_scrap_tree;
    using TIS_ATOM_CALCULATOR::default_visit;
    using TIS_ATOM_CALCULATOR::get_conditional_dtm_timing_node;
    using TIS_ATOM_CALCULATOR::move_min_iostd_subtrees_to_pad_root;
    using TIS_ATOM_CALCULATOR::move_min_mac_out_subtrees_to_mac_root;
    using TIS_ATOM_CALCULATOR::set_uncertainty_by_iterm;
    using TIS_ATOM_CALCULATOR::set_uncertainty_by_oterm;
    using TIS_ATOM_CALCULATOR::vt_derating_of_dtm_root_tree;
    DTM_NODE* scrap() const { return m_dtm_scrap_root_node; }
};

// A logic cell with the conditional arcs 56, 58, 50 under every input/output condition pair,
// and the same below its MIN subtree when `with_min`.
void add_lcell(DTM_TEST_TREE_BUILDER& b, bool with_min)
{
    // Base 0 hangs the arcs below node 96, base 1 below 96 / 170, which is the MIN subtree.
    for (int base : {0, 1})
    {
        if (base == 1 && !with_min)
            break;
        for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
        {
            // The two condition arrays are parallel: index i names an input condition and the
            // output condition that goes with it.
            const int ci = DTM_NODE::m_input_condition[i];
            const int co = DTM_NODE::m_output_condition[i];
            for (int kind : {56, 58, 50})
            {
                std::vector<int> path = {96};
                if (base == 1)
                    path.push_back(170);
                // The pair (0, 0) means unconditional, so its arcs sit directly under the cell.
                // Another pair puts two nodes in between, which gives 96 / 170 / ci / co / 58 in
                // the MIN case.
                if (ci != 0 || co != 0)
                {
                    path.push_back(ci);
                    path.push_back(co);
                }
                path.push_back(kind);
                DTM_NODE* node = b.root();
                // Follows the path from the root and creates what is missing. Existing nodes have
                // to be reused because the arcs share their upper path; a new node 96 for each arc
                // would spread the one cell over many subtrees.
                for (std::size_t k = 0; k < path.size(); ++k)
                {
                    DTM_NODE* child = node->get_node(ne(path[k]));
                    if (child == nullptr)
                    {
                        child = new DTM_NODE(ne(path[k]));
                        node->add_node(child);
                    }
                    node = child;
                }
                // The delay tells kind and condition pair apart: kind 58 with i = 3 gives 5803.
                // The MIN subtree gets the same numbers, so the value alone does not show which
                // subtree an arc came from.
                node->add_p2p_node_delay(100 * kind + i, static_cast<DB_INPUT_PORT_TYPE>(1),
                                         static_cast<DB_OUTPUT_PORT_TYPE>(2));
            }
        }
    }
}

// Covers three outcomes: a cell with a MIN subtree gets a scrap tree, a cell without one leaves
// the scrap root null and raises no error, and a tree without the cell stops.
TEST(TisAtomCalculator, ScrapTreeWithAndWithoutMin)
{
    TIS_MANAGER_IMPL manager(0);
    {
        // Declared before the calculator, which works on this tree, so that the tree is destroyed
        // after it.
        DTM_TEST_TREE_BUILDER b;
        add_lcell(b, true);
        CALC calc(b.root(), &manager);
        calc.construct_dtm_scrap_tree();
        ASSERT_NE(calc.scrap(), nullptr);
        for (int base : {0, 1})
        {
            // The scrap tree repeats the nesting of the real one, so the same path leads to the
            // cell in both.
            DTM_NODE* scrap_cell = base == 0 ? calc.scrap()->get_node(ne(96)) : calc.scrap()->get_node(ne(96), ne(170));
            DTM_NODE* root_cell = base == 0 ? b.root()->get_node(ne(96)) : b.root()->get_node(ne(96), ne(170));
            ASSERT_NE(scrap_cell, nullptr);
            for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
            {
                DTM_NODE* copy = calc.get_conditional_dtm_timing_node(scrap_cell, ne(58), i, false);
                ASSERT_NE(copy, nullptr);
                // Normal and MIN arcs have equal delays, so the link is what proves that a copy
                // belongs to the node of the same subtree and condition pair.
                EXPECT_EQ(copy->get_link(), calc.get_conditional_dtm_timing_node(root_cell, ne(58), i, false));
                EXPECT_EQ(copy->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(1),
                                                   static_cast<DB_OUTPUT_PORT_TYPE>(2)),
                          5800 + i);
            }
        }
    }
    {
        DTM_TEST_TREE_BUILDER b;
        add_lcell(b, false);
        CALC calc(b.root(), &manager);
        calc.construct_dtm_scrap_tree();
        EXPECT_EQ(calc.scrap(), nullptr);
    }
    DTM_TEST_TREE_BUILDER empty;
    CALC calc(empty.root(), &manager);
    EXPECT_FATAL_INTERNAL_ERROR(calc.construct_dtm_scrap_tree(), "Can't find root copy of the LCELL_COMB timing node",
                                "TIS");
}

TEST(TisAtomCalculator, ConditionIndexBounds)
{
    TIS_MANAGER_IMPL manager(0);
    DTM_NODE root;
    CALC calc(&root, &manager);
    // The last argument picks the table that bounds the index: true allows 0 to 2, false allows 0
    // to 4. A valid index whose node is missing gives null, as in this empty tree, so callers have
    // to check the result; an index past the table stops.
    EXPECT_EQ(calc.get_conditional_dtm_timing_node(&root, ne(56), 2, true), nullptr);
    EXPECT_FATAL_INTERNAL_ERROR(calc.get_conditional_dtm_timing_node(&root, ne(56), 3, true),
                                "condition_idx < DTM_NODE::M_CONDITION_ARRAY_SIZE", "TIS");
    EXPECT_EQ(calc.get_conditional_dtm_timing_node(&root, ne(56), 4, false), nullptr);
    EXPECT_FATAL_INTERNAL_ERROR(calc.get_conditional_dtm_timing_node(&root, ne(56), 5, false),
                                "condition_idx < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE", "TIS");
}

TEST(TisAtomCalculator, DeratingMergesOnlyWhatIsPresent)
{
    TIS_MANAGER_IMPL manager(0);
    for (bool with_264 : {false, true})
        for (bool with_265 : {false, true})
        {
            // Trace values run from 0 to 3: node 264 counts 2 and node 265 counts 1.
            SCOPED_TRACE(with_264 * 2 + with_265);
            DTM_TEST_TREE_BUILDER b;
            // Node 5 lies outside both derating nodes and has to survive the merge in each
            // combination.
            b.at({5});
            if (with_264)
                b.at({264, 11});
            if (with_265)
                b.at({265, 12});
            CALC calc(b.root(), &manager);
            calc.vt_derating_of_dtm_root_tree();
            // Nodes 264 and 265 are dissolved: their children 11 and 12 move up to the root beside
            // node 5. When one of them was absent, its child must not turn up either.
            EXPECT_EQ(b.root()->get_node(ne(264)), nullptr);
            EXPECT_EQ(b.root()->get_node(ne(265)), nullptr);
            EXPECT_NE(b.root()->get_node(ne(5)), nullptr);
            EXPECT_EQ(b.root()->get_node(ne(11)) != nullptr, with_264);
            EXPECT_EQ(b.root()->get_node(ne(12)) != nullptr, with_265);
        }
    DTM_NODE root;
    // The constructor accepts a null manager; derating is the step that needs one and stops.
    CALC no_store(&root, nullptr);
    EXPECT_FATAL_INTERNAL_ERROR(no_store.vt_derating_of_dtm_root_tree(),
                                "Timing manager doesn't exist.  Please rerun delay annotation (thru FIT or TAN)", "TIS");
}

TEST(TisAtomCalculator, MinSubtreesMoveBelowTheBlockRoot)
{
    TIS_MANAGER_IMPL manager(0);
    DTM_TEST_TREE_BUILDER b;
    // Node 170 starts below 2 / 71 and has to end directly below 2, with 71 repeated beneath it: 2
    // / 71 / 170 / 40 becomes 2 / 170 / 71 / 40. The arc with delay 7 shows whether delays travel
    // along.
    b.at({2, 71, 170, 40}).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, 7);
    // There is no 170 below this node, so it has to stay where it is.
    b.at({2, 74});
    // The block root is one level deeper here: 170 moves up to 8 / 47 and not to 8, which gives 8
    // / 47 / 170 / 100 / 41.
    b.at({8, 47, 100, 170, 41});
    CALC calc(b.root(), &manager);
    calc.move_min_mac_out_subtrees_to_mac_root();
    calc.move_min_iostd_subtrees_to_pad_root();
    // The old place must be empty, since a copy left behind would hold the MIN delays a second
    // time.
    EXPECT_EQ(b.root()->get_node(ne(2), ne(71), ne(170)), nullptr);
    DTM_NODE* moved = b.root()->get_node(ne(2), ne(170), ne(71), ne(40));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(1), static_cast<DB_OUTPUT_PORT_TYPE>(2)), 7);
    EXPECT_NE(b.root()->get_node(ne(2), ne(74)), nullptr);
    EXPECT_NE(b.root()->get_node(ne(8), ne(47), ne(170), ne(100), ne(41)), nullptr);
    EXPECT_EQ(b.root()->get_node(ne(8), ne(47), ne(100), ne(170)), nullptr);
}

TEST(TisAtomCalculator, OffsetsAndTraps)
{
    TIS_MANAGER_IMPL manager(0);
    DTM_NODE node;
    node.add_p2p_node_delay(100, static_cast<DB_INPUT_PORT_TYPE>(3), static_cast<DB_OUTPUT_PORT_TYPE>(4));
    CALC calc(&node, &manager);
    // An offset of 0 leaves the delay as it is, so the two calls make 100 + 0 + 25 = 125.
    calc.add_offset(0, &node, static_cast<DB_INPUT_PORT_TYPE>(3), static_cast<DB_OUTPUT_PORT_TYPE>(4));
    calc.add_offset(25, &node, static_cast<DB_INPUT_PORT_TYPE>(3), static_cast<DB_OUTPUT_PORT_TYPE>(4));
    EXPECT_EQ(node.get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(3), static_cast<DB_OUTPUT_PORT_TYPE>(4)), 125);
    // The numbers are the same, but the source is a buried port. Ports are told apart by their
    // enum type, so this arc does not exist, its delay reads as DTM_ILLEGAL_DELAY, and adding to
    // it is refused.
    EXPECT_FATAL_INTERNAL_ERROR(
        calc.add_offset(1, &node, static_cast<DB_BURIED_PORT_TYPE>(3), static_cast<DB_OUTPUT_PORT_TYPE>(4)),
        "base != DTM_ILLEGAL_DELAY", "TIS");
    // The base class handles no atom by itself, so its default_visit and LE mux calls stop. The
    // _IN form also checks which file reports the error, here the header that holds these bodies.
    EXPECT_FATAL_INTERNAL_ERROR_IN(calc.default_visit(nullptr), "unknown atom for this family", "TIS",
                                   "tsm/h/tis_atom_calculator_export.h");
    EXPECT_FATAL_INTERNAL_ERROR_IN(calc.add_le_mux_loading(nullptr), "Need to be called only for GORSE_LCELL_COMB.",
                                   "TIS", "tsm/h/tis_atom_calculator_export.h");
    EXPECT_FATAL_INTERNAL_ERROR(calc.initialize_le_mux_loading_count(), "Need to be called only for GORSE_LCELL_COMB.",
                                "TIS");
    EXPECT_FALSE(calc.support_le_mux_dependent_timing_model());
    calc.increment_hash_conflict_counter();
    EXPECT_EQ(calc.get_hash_conflict_count(), 1);
}

TEST(TisAtomCalculator, UncertaintiesGoThroughTheTerms)
{
    TIS_MANAGER_IMPL manager(0);
    DTM_NODE root;
    CALC calc(&root, &manager);
    CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(14));
    CDB_ATOM_NODE* atom = netlist.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    // Setting 27 gives the atom its physical port, here 2. The setters read it from the atom and
    // file the record under it, so it has to be set before they are called.
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(atom, 27, 2);
    CDB_ATOM_ITERM* iterm = CDB_TEST_NETLIST_BUILDER::add_iterm(atom, static_cast<DB_INPUT_PORT_TYPE>(7), 3);
    CDB_ATOM_OTERM* oterm = CDB_TEST_NETLIST_BUILDER::add_oterm(atom, static_cast<DB_OUTPUT_PORT_TYPE>(9), 1);
    const auto adder = static_cast<tis_delay_adder_types>(1);
    calc.set_uncertainty_by_iterm(iterm, adder, 10, 20, 30, 40);
    calc.set_uncertainty_by_oterm(oterm, adder, 1, 2, 3, 4);
    int r = 0, f = 0, mr = 0, mf = 0;
    // Reading takes no term, just the full key: atom id, port, physical port 2, port index 3 and
    // adder type.
    ASSERT_TRUE(manager.get_uncertainty_by_gid(atom->get_id(), static_cast<DB_INPUT_PORT_TYPE>(7), 2, 3, adder, &r, &f,
                                               &mr, &mf));
    // 10 + 20 + 30 + 40 = 100 shows that the four numbers arrived; their order is checked on the
    // output term below.
    EXPECT_EQ(r + f + mr + mf, 100);
    // The output term's record lies under its output port, at the same physical port.
    ASSERT_TRUE(manager.get_uncertainty_by_gid(atom->get_id(), static_cast<DB_OUTPUT_PORT_TYPE>(9), 2, 1, adder, &r,
                                               &f, &mr, &mf));
    EXPECT_EQ((std::vector<int>{r, f, mr, mf}), (std::vector<int>{1, 2, 3, 4}));
    // Number 9 was stored as an output port. An input port of the same number is a different key,
    // so nothing is found.
    EXPECT_FALSE(manager.get_uncertainty_by_gid(atom->get_id(), static_cast<DB_INPUT_PORT_TYPE>(9), 2, 1, adder, &r,
                                                &f, &mr, &mf));
    // Without the physical-port setting the record lies at physical port 0.
    CDB_ATOM_NODE* plain = netlist.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    calc.set_uncertainty_by_iterm(CDB_TEST_NETLIST_BUILDER::add_iterm(plain, static_cast<DB_INPUT_PORT_TYPE>(7), 0),
                                  adder, 5, 5, 5, 5);
    EXPECT_TRUE(manager.get_uncertainty_by_gid(plain->get_id(), static_cast<DB_INPUT_PORT_TYPE>(7), 0, 0, adder, &r,
                                               &f, &mr, &mf));
    EXPECT_FATAL_INTERNAL_ERROR(calc.set_uncertainty_by_oterm(nullptr, adder, 0, 0, 0, 0),
                                "Oterm cannot be NULL for get_uncertainty_by_oterm()", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(calc.set_uncertainty_by_iterm(nullptr, adder, 0, 0, 0, 0),
                                "Iterm cannot be NULL for get_uncertainty_by_iterm()", "TIS");
}

TEST(TisAtomCalculator, PlacementLooksIntoBlackBoxes)
{
    TIS_MANAGER_IMPL manager(0);
    DTM_NODE root;
    CALC calc(&root, &manager);
    CDB_TEST_NETLIST_BUILDER top(static_cast<DEV_FAMILY_ENUM>(14));
    CDB_TEST_NETLIST_BUILDER child(static_cast<DEV_FAMILY_ENUM>(14));
    CDB_ATOM_NODE* inner = child.add_atom(static_cast<CDB_ATOM_TYPE>(500));
    // A location of 0 or more, such as 4 here, counts as placed; -1 further down means unplaced.
    CDB_TEST_NETLIST_BUILDER::set_location(inner, 4, static_cast<DEV_ELEMENT_ENUM>(1));
    // The box refers to the child's atoms and holds no snapshot: moving the inner atom later
    // changes the answer for the top netlist.
    CDB_ATOM_NODE* box = top.add_black_box(static_cast<CDB_ATOM_TYPE>(500), "box", child);
    CDB_TEST_NETLIST_BUILDER::set_location(box, 3, static_cast<DEV_ELEMENT_ENUM>(1));
    EXPECT_TRUE(calc.set_is_design_fully_placed(top.get_netlist()));
    // The box itself stays placed at 3, so the false result can come from the atom inside it
    // alone.
    CDB_TEST_NETLIST_BUILDER::set_location(inner, -1, static_cast<DEV_ELEMENT_ENUM>(1));
    EXPECT_FALSE(calc.set_is_design_fully_placed(top.get_netlist()));
    // The calculator keeps the answer of the latest check, so the check has to be repeated after a
    // placement change.
    EXPECT_FALSE(calc.is_design_fully_placed());
}
// The store's model and corner are checked before its process model loads, so a store without
// them is reported as such; a good store loads once, simulates and hands the model back.
TEST(TisAtomCalculator, AdvancedIoSimulation)
{
    sin_test_reset();
    const auto corner = static_cast<DEV_TIMING_MODEL_ENUM>(2);
    // One process model is registered, for the fast model at corner 2; another pair finds nothing
    // to load.
    sin_test_add_process_model(DAT_TIMING_MODEL_FAST, corner);
    CDB_TEST_NETLIST_BUILDER n(static_cast<DEV_FAMILY_ENUM>(14));
    DTM_NODE root;
    // Each row breaks one thing: the corner is invalid, the model is invalid, or both are valid
    // but no process model is registered for them. The third row therefore passes the first two
    // checks and stops at the missing process model.
    const struct
    {
        dat_timing_models model;
        DEV_TIMING_MODEL_ENUM corner;
        const char* fatal;
    } rows[] = {
        {DAT_TIMING_MODEL_FAST, static_cast<DEV_TIMING_MODEL_ENUM>(0), "timing_corner != DEV_TIMING_MODEL_INVALID"},
        {static_cast<dat_timing_models>(-1), corner, "timing_model != DAT_INVALID_MODEL"},
        {DAT_TIMING_MODEL_FAST, static_cast<DEV_TIMING_MODEL_ENUM>(3), "process_model != NULL"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.fatal);
        TIS_MANAGER_IMPL manager(0);
        manager.set_timing_model(row.model);
        manager.set_timing_corner(row.corner);
        CALC calc(&root, &manager);
        EXPECT_FATAL_INTERNAL_ERROR(calc.conduct_aiot_simulations(n.get_netlist()), row.fatal, "TIS");
        // A run that stops must not count as a load, and this includes the third row, where the
        // lookup was tried and found nothing.
        EXPECT_EQ(sin_test_get_load_count(row.model, row.corner), 0);
    }

    TIS_MANAGER_IMPL manager(0);
    manager.set_timing_model(DAT_TIMING_MODEL_FAST);
    manager.set_timing_corner(corner);
    CALC calc(&root, &manager);
    EXPECT_FATAL_INTERNAL_ERROR(calc.conduct_aiot_simulations(nullptr), "netlist != NULL", "TIS");
    calc.conduct_aiot_simulations(n.get_netlist());
    calc.conduct_aiot_simulations(n.get_netlist());
    // One load serves both runs, and no process model is still held after them.
    EXPECT_EQ(sin_test_get_load_count(DAT_TIMING_MODEL_FAST, corner), 1);
    EXPECT_EQ(sin_test_get_live_process_models(), 0);
    // The database manager is needed again on each run, so losing it stops even a calculator that
    // has worked before.
    sin_test_set_db_manager_available(false);
    EXPECT_FATAL_INTERNAL_ERROR(calc.conduct_aiot_simulations(n.get_netlist()), "sin_db_manager != NULL", "TIS");
    // Availability was switched off through a free function, so no destructor here would undo it
    // for the tests that follow.
    sin_test_reset();
}
}  // namespace

#include "cdb_re_test.h"

namespace
{
// Routing behind an input: sink S (type 3) <- line L (type 2) <- driver D, where D is either a
// plain element without input (type 1) or the output element of an atom (type 9).
TEST(TisAtomCalculator, DrivingRoutingElementTypesOfAnInput)
{
    TIS_MANAGER_IMPL manager(0);
    DTM_NODE root;
    CALC calc(&root, &manager);
    // Read backwards from the sink, the route has types 3, 2, 1. The call succeeds when it gathers
    // n types. If the route ends early it returns false but keeps what it found, as with n = 4.
    // The output element of an atom ends the route before its own type is added, so 9 does not
    // appear and n = 3 yields {3, 2}. A count of 0 or less fails with nothing gathered.
    const struct
    {
        const char* name;
        bool atom_output;
        int n;
        bool result;
        std::vector<int> types;
    } cases[] = {
        {"three asked of a three-element route", false, 3, true, {3, 2, 1}},
        {"four asked of a three-element route", false, 4, false, {3, 2, 1}},
        {"two asked", false, 2, true, {3, 2}},
        {"the atom's output ends the route", true, 3, false, {3, 2}},
        {"none asked", false, 0, false, {}},
        {"a negative count", false, -1, false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(14));
        CDB_ATOM_NODE* source = netlist.add_atom(CDB_ATOM_HULM_FF_ENUM);
        CDB_ATOM_NODE* load = netlist.add_atom(CDB_ATOM_HULM_FF_ENUM);
        CDB_ATOM_ITERM* term = CDB_TEST_NETLIST_BUILDER::add_iterm(load, static_cast<DB_INPUT_PORT_TYPE>(7));
        CDB_TEST_RE_NETLIST_BUILDER routing;
        // The atom's output element is tied to the source atom. The plain element has no atom and
        // no input, so the route ends behind it for lack of a driver.
        CDB_RE_NODE* driver = routing.add_node(1, static_cast<CDB_RE_TYPE>(c.atom_output ? 9 : 1),
                                               c.atom_output ? source : nullptr);
        CDB_RE_NODE* line = routing.add_node(2, static_cast<CDB_RE_TYPE>(2));
        CDB_RE_NODE* sink = routing.add_node(3, static_cast<CDB_RE_TYPE>(3), load, true);
        routing.connect(routing.add_single_output(driver, static_cast<DB_OUTPUT_PORT_TYPE>(0)), line,
                        static_cast<DB_INPUT_PORT_TYPE>(0));
        // Passing the term ties the sink's input to the load atom's input, which is where the
        // search starts. The connection before it joins two routing elements and needs no term.
        routing.connect(routing.add_single_output(line, static_cast<DB_OUTPUT_PORT_TYPE>(0)), sink,
                        static_cast<DB_INPUT_PORT_TYPE>(7), 0, term);
        // A new vector for each case, so types gathered by an earlier case cannot affect the
        // compare.
        std::vector<CDB_RE_TYPE> types;
        EXPECT_EQ(calc.get_driving_re_types_from_iterm(term, c.n, &types), c.result);
        EXPECT_EQ(std::vector<int>(types.begin(), types.end()), c.types);
    }
    std::vector<CDB_RE_TYPE> types;
    CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(14));
    CDB_ATOM_NODE* unrouted = netlist.add_atom(CDB_ATOM_HULM_FF_ENUM);
    // An input with no routing behind it is a normal case and not an error: the call returns false
    // and the list stays empty.
    EXPECT_FALSE(calc.get_driving_re_types_from_iterm(
        CDB_TEST_NETLIST_BUILDER::add_iterm(unrouted, static_cast<DB_INPUT_PORT_TYPE>(7)), 3, &types));
    EXPECT_TRUE(types.empty());
}
}  // namespace
