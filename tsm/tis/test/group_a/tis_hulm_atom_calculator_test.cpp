// Group-A atom calculator: shared nodes, the keyed search, the default visit, special blocks and
// the flash region of the Quillstoke devices.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cdb_atom_test.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "msg_test.h"
#include "tis_hulm_atom_calculator.h"
#include "tis_hulm_device.h"
#include "tis_hulm_util.h"
#include "tis_manager_impl.h"

namespace
{
// Drives TIS_HULM_ATOM_CALCULATOR with small timing trees built by hand: a test builds a root,
// puts a calculator over it and the fixture's store, then lets atoms accept the calculator or
// calls its search directly. Results are read back in two places, the store, which maps an atom id
// to its timing node, and the store's device, which keeps the utils by type. The current device,
// the die and the message capture are global state that SetUp installs and TearDown resets. The
// root has to exist before its calculator, whose constructor refuses a null one.
DTM_NODE_ENUM hulm_atom_calculator_ne(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}

// The using-declarations give two inherited members public access so that the flash test can call
// them without going through a visit. The inherited constructors keep the base's arguments: root,
// store and a flag.
class CALCULATOR : public TIS_HULM_ATOM_CALCULATOR
{
public:
    using TIS_HULM_ATOM_CALCULATOR::TIS_HULM_ATOM_CALCULATOR;
    using TIS_HULM_ATOM_CALCULATOR::get_io_enum_to_use_considering_flash;
    using TIS_HULM_ATOM_CALCULATOR::is_io_across_from_flash_region;
};

// Places of the die: location index i is PLACES[i].
constexpr int PLACES[][2] = {{10, 8}, {3, 7}, {10, 17}, {11, 7}, {10, 16}, {0, 7}};

// Google Test builds a new fixture object for each test, so the store and the netlist start
// without atoms from an earlier test.
class HulmAtomCalculator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        msg_test_start_capture();
        // Family 14 is the starting point for each test; the flash test calls set_device again to
        // replace it halfway through.
        set_device(14, DEV_DEVICE_HULM6);
        DYGR_TEST_DIE_BUILDER die;
        for (const auto& place : PLACES)
            die.add_location(place[0], place[1], 0);
        die.set_grid(60, 60);
        std::string error;
        auto description = die.build(&error);
        // A fatal failure here leaves SetUp at once, and Google Test then skips the test body, so
        // no test runs without a die.
        ASSERT_TRUE(description) << error;
        dygr_test_install_die(description);
        // Visits look for a TIS_HULM_DEVICE in the store. MissingBlockNodes shows the error that a
        // store without one leads to.
        m_store.set_device(new TIS_HULM_DEVICE(4));
    }
    // Google Test calls this after a failed SetUp too, so the global device, die and capture do
    // not leak into the next test.
    void TearDown() override
    {
        dygr_test_reset();
        dmgr_test_reset();
        msg_test_stop_capture();
    }

    static void set_device(int family, DEV_DEVICE_ENUM device)
    {
        DEV_TEST_DEVICE_BUILDER b;
        b.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), device, DEV_PART_GENERIC);
        b.create_die_info();
        dmgr_test_set_current_device(b.build());
    }

    // The cast gives null when the store holds another kind of device or none, so the tests rely
    // on SetUp having run.
    TIS_HULM_DEVICE* device() { return dynamic_cast<TIS_HULM_DEVICE*>(m_store.get_device()); }
    // Gives null for an atom that was visited but got no timing node, which several tests check
    // for.
    DTM_NODE* node_of(const CDB_ATOM_NODE* atom) { return m_store.get_dtm_node(static_cast<unsigned>(atom->get_id())); }

    TIS_MANAGER_IMPL m_store{0};
    // The netlist stays in family 14 even after set_device has made a family 61 device current.
    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(14)};
};

// A logic cell with its MIN subtree and the conditional arcs 56, 58, 50 under every condition
// pair, as the working copies need.
void add_lcell(DTM_TEST_TREE_BUILDER& tree)
{
    // The first pass hangs the arcs directly below 96, the second below 96, 170, so both subtrees
    // get the same shape.
    for (bool min : {false, true})
    {
        // One index reads both condition arrays, so the conditions are taken as pairs and not as a
        // cross product.
        for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
        {
            const int ci = DTM_NODE::m_input_condition[i];
            const int co = DTM_NODE::m_output_condition[i];
            for (int kind : {56, 58, 50})
            {
                std::vector<int> path = {96};
                if (min)
                    path.push_back(170);
                // The pair 0, 0 means no condition and adds no nodes: its kinds hang directly
                // below 96 or 170. With the pair 61, 61, kind 58 in the MIN pass ends at 96, 170,
                // 61, 61, 58.
                if (ci != 0 || co != 0)
                {
                    path.push_back(ci);
                    path.push_back(co);
                }
                path.push_back(kind);
                // Walks down from the root and creates a node only where the step is missing. The
                // three kinds of one pair therefore end up under the same condition nodes instead
                // of under duplicates.
                DTM_NODE* node = tree.root();
                for (int e : path)
                {
                    DTM_NODE* child = node->get_node(hulm_atom_calculator_ne(e));
                    if (child == nullptr)
                    {
                        child = new DTM_NODE(hulm_atom_calculator_ne(e));
                        node->add_node(child);
                    }
                    node = child;
                }
                // The delay tells kind and pair apart: kind 58 at index 2 gives 582, kind 50 at
                // index 2 gives 502.
                node->add_p2p_node_delay(10 * kind + i, static_cast<DB_INPUT_PORT_TYPE>(1),
                                         static_cast<DB_OUTPUT_PORT_TYPE>(2));
            }
        }
    }
}

// A block node with its MIN subtree and one arc in each, beside a logic cell.
DTM_NODE* block_root(int block, bool with_min = true)
{
    DTM_TEST_TREE_BUILDER tree;
    add_lcell(tree);
    // The delays differ, 100 here and 60 in the MIN subtree, so the two arcs can be told apart.
    tree.at({block}).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, 100);
    if (with_min)
        tree.at({block, 170}).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, 60);
    tree.at({83}).value(5, {}, 1);  // the termination's node
    // The callers put the result in a unique_ptr, so the tree belongs to the test and not to the
    // calculator.
    return tree.take();
}

TEST_F(HulmAtomCalculator, EqualUtilsShareOneClonedNode)
{
    // Declared before the calculator, the root is destroyed after it, so the calculator's pointer
    // stays valid for its whole life.
    std::unique_ptr<DTM_NODE> root(block_root(23));
    CALCULATOR calc(root.get(), &m_store, false);
    CDB_ATOM_NODE* first = m_netlist.add_atom(CDB_ATOM_HULM_JTAG_ENUM);
    // A different atom type on purpose: both JTAG forms lead to the same util type, so the second
    // visit finds the first one's util.
    CDB_ATOM_NODE* second = m_netlist.add_atom(CDB_ATOM_LARKSPUR_JTAG_ENUM);
    first->accept(&calc);
    second->accept(&calc);
    EXPECT_EQ(device()->get_num_utils(TIS_HULM_JTAG_UTIL_ENUM), 1);
    DTM_NODE* shared = node_of(first);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(node_of(second), shared);
    // The shared node is a copy and not the node of the root itself; its link still leads back to
    // the node it was copied from.
    EXPECT_NE(shared, root->get_node(hulm_atom_calculator_ne(23)));
    EXPECT_EQ(shared->get_link(), root->get_node(hulm_atom_calculator_ne(23)));
    ASSERT_NE(shared->get_node(hulm_atom_calculator_ne(170)), nullptr);
    EXPECT_EQ(device()->get_util(TIS_HULM_JTAG_UTIL_ENUM, 0)->get_dtm_timing_node(), shared);
}

TEST_F(HulmAtomCalculator, FirstVisitSizesTheStoreForTheNetlistsAtoms)
{
    std::unique_ptr<DTM_NODE> root(block_root(23));
    CALCULATOR calc(root.get(), &m_store, false);
    CDB_ATOM_NODE* first = m_netlist.add_atom(CDB_ATOM_HULM_JTAG_ENUM);
    // Together with the first atom this makes 1000 atoms in the netlist, of which one is visited.
    for (int i = 0; i < 999; ++i)
        m_netlist.add_atom(CDB_ATOM_HULM_JTAG_ENUM);
    first->accept(&calc);
    const QTL_HASH<unsigned, int>& atoms = m_store.get_tis_director().get_hash();
    const unsigned buckets = atoms.get_bucket_count();
    // For 1000 atoms the bound is 1000 / 4 * 5 = 1250 buckets, a quarter more than there are
    // atoms.
    EXPECT_GE(buckets, (1000u / 4) * 5);
    EXPECT_NE(node_of(first), nullptr);
    // Sizing adds room but no entries: the 999 atoms that were not visited are absent from the
    // hash.
    EXPECT_EQ(atoms.get_entry_count(), 1u);
}

TEST_F(HulmAtomCalculator, MissingBlockNodes)
{
    CDB_ATOM_NODE* osc = m_netlist.add_atom(CDB_ATOM_HULM_OSCILLATOR_ENUM);
    {
        // This root has block 23 but no 206, so the search for the oscillator's node itself fails.
        std::unique_ptr<DTM_NODE> root(block_root(23));
        CALCULATOR calc(root.get(), &m_store, false);
        EXPECT_FATAL_INTERNAL_ERROR(osc->accept(&calc), "Can't find the OSC timing node", "TIS");
    }
    {
        // Here 206 exists without its 170 child, so the first check passes and the one for the MIN
        // tree fails.
        std::unique_ptr<DTM_NODE> root(block_root(206, false));
        CALCULATOR calc(root.get(), &m_store, false);
        EXPECT_FATAL_INTERNAL_ERROR(osc->accept(&calc), "Can't find the OSC MIN timing tree", "TIS");
    }
    EXPECT_FATAL_INTERNAL_ERROR(CALCULATOR(nullptr, &m_store, false), "m_dtm_root_node != 0", "TIS");
    std::unique_ptr<DTM_NODE> root(block_root(23));
    CALCULATOR calc(root.get(), &m_store, false);
    // The visit is called directly because a null atom has no accept to go through.
    EXPECT_FATAL_INTERNAL_ERROR(calc.visit_atom_hulm_style_jtag(nullptr),
                                "(node != 0) && (m_dtm_root_node != 0) && (m_manager != 0)", "TIS");
    TIS_MANAGER_IMPL without_device(0);
    // The root has no 206 either, yet the error names the device, so the device is looked up
    // before the timing node.
    CALCULATOR lost(root.get(), &without_device, false);
    EXPECT_FATAL_INTERNAL_ERROR(osc->accept(&lost), "Can't find TIS_HULM_DEVICE", "TIS");
}

TEST_F(HulmAtomCalculator, AtomsWithoutAVisitOfTheirOwnGetAPlainUtil)
{
    std::unique_ptr<DTM_NODE> root(block_root(23));
    CALCULATOR calc(root.get(), &m_store, false);
    MSG_TEST_CAPTURE capture;
    // Set before the atoms are visited, since the warning looked for below is traced during the
    // visit.
    msg_test_set_debug_level(2);
    CDB_ATOM_NODE* classless = m_netlist.add_atom(static_cast<CDB_ATOM_TYPE>(1));
    CDB_ATOM_NODE* left_to_base = m_netlist.add_atom(CDB_ATOM_JEBROV_IR_FIFO_USERDES_ENUM);
    CDB_ATOM_NODE* calibration = m_netlist.add_atom(CDB_ATOM_LARKSPUR_HSSI_CALIBRATION_BLOCK_ENUM);
    for (CDB_ATOM_NODE* atom : {classless, left_to_base, calibration})
        atom->accept(&calc);
    EXPECT_EQ(device()->get_num_utils(TIS_HULM_DEFAULT_UTIL_ENUM), 3);
    // The two atoms without a visit are refused, each type once; the calibration block is not.
    EXPECT_EQ(calc.get_unknown_atom_count(), 2);
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR), 2u);
    for (CDB_ATOM_NODE* atom : {classless, left_to_base, calibration})
    {
        SCOPED_TRACE(atom->get_id());
        EXPECT_EQ(node_of(atom), nullptr);
    }
    // Other messages may be captured as well, so the loop looks for the exact text at any
    // position.
    bool traced = false;
    for (const auto& m : capture.messages())
        traced = traced || m.text == "Warning: TIS Default Visitor is used for unsupported block CDB_ATOM_TYPE(1)";
    EXPECT_TRUE(traced);
}

TEST_F(HulmAtomCalculator, DefaultVisitTable)
{
    std::unique_ptr<DTM_NODE> root(block_root(23));
    CALCULATOR calc(root.get(), &m_store, false);
    const struct
    {
        CDB_ATOM_TYPE type;
        TIS_HULM_UTIL_TYPE util_type;
        int utils_after_two;  // pads share one util, terminations never do
        bool has_node;
    } cases[] = {
        {CDB_ATOM_HULM_IO_PAD_ENUM, TIS_HULM_IO_PAD_UTIL_ENUM, 1, false},
        {CDB_ATOM_HULM_TERMINATION_ENUM, TIS_HULM_TERMINATION_UTIL_ENUM, 2, true},
        {CDB_ATOM_QUILLSTOKE_UNVM_ENUM, TIS_QUILLSTOKE_UNVM_UTIL_ENUM, 1, false},
        {CDB_ATOM_LARKSPUR_HSSI_CMU_ENUM, TIS_LARKSPUR_HSSI_CMU_UTIL_ENUM, 1, false},
    };
    // The rows share one calculator and device, which works because each row has its own util type
    // and the counts are kept by type.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        CDB_ATOM_NODE* a = m_netlist.add_atom(c.type);
        CDB_ATOM_NODE* b = m_netlist.add_atom(c.type);
        a->accept(&calc);
        b->accept(&calc);
        EXPECT_EQ(device()->get_num_utils(c.util_type), c.utils_after_two);
        // A util without a node is a valid result: for pads, UNVM and CMU atoms both lookups give
        // null, which the comparison in the else branch accepts as equal.
        EXPECT_EQ(node_of(a) != nullptr, c.has_node);
        if (c.has_node)
        {
            EXPECT_NE(node_of(a), node_of(b));
            // The value 1 is the one block_root stored under node 83 for kind 5, so the
            // termination's node carries the tree's data.
            EXPECT_EQ(node_of(a)->get_node_delay(static_cast<DTM_ENUM>(5)), 1);
        }
        else
            EXPECT_EQ(node_of(a), node_of(b));
    }
}

TEST_F(HulmAtomCalculator, KeyedSearchCountsConflicts)
{
    std::unique_ptr<DTM_NODE> root(block_root(23));
    CALCULATOR calc(root.get(), &m_store, false);
    // The key picks the candidates and the feedback flag takes part in the comparison, so the two
    // arguments can produce a miss, a conflict or a hit.
    auto lcell = [](unsigned key, bool feedback) {
        auto* util = new TIS_HULM_LCELL_COMB_UTIL();
        util->set_key(key);
        util->set_is_reg_feedback(feedback);
        return util;
    };
    CDB_ATOM_NODE* atom = m_netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM);
    // The stored util is passed as a bare pointer, while the probes below stay in unique_ptrs
    // because a search does not take them over.
    calc.add_hash_util_and_timing_node(lcell(7, false), TIS_HULM_LCELL_COMB_UTIL_ENUM, new DTM_NODE(), atom);
    TIS_UTIL* found = nullptr;

    std::unique_ptr<TIS_UTIL> other_key(lcell(8, false));
    // Key 8 has no candidates, so nothing is compared and the conflict count stays 0.
    EXPECT_FALSE(calc.hash_util_exist(other_key.get(), TIS_HULM_LCELL_COMB_UTIL_ENUM, &found));
    EXPECT_EQ(calc.get_hash_conflict_count(), 0);

    std::unique_ptr<TIS_UTIL> unequal(lcell(7, true));
    // Key 7 finds the stored util, but the feedback flags differ: a candidate that proves unequal
    // is what raises the count to 1.
    EXPECT_FALSE(calc.hash_util_exist(unequal.get(), TIS_HULM_LCELL_COMB_UTIL_ENUM, &found));
    EXPECT_EQ(calc.get_hash_conflict_count(), 1);

    std::unique_ptr<TIS_UTIL> equal(lcell(7, false));
    EXPECT_TRUE(calc.hash_util_exist(equal.get(), TIS_HULM_LCELL_COMB_UTIL_ENUM, &found));
    // The search hands back the util kept by the device and not the probe, so a caller can drop
    // its own copy.
    EXPECT_EQ(found, device()->get_hash_util_range(TIS_HULM_LCELL_COMB_UTIL_ENUM, 7).first->second);
    EXPECT_EQ(calc.get_hash_conflict_count(), 1);

    EXPECT_FATAL_INTERNAL_ERROR(calc.hash_util_exist(equal.get(), TIS_HULM_FF_UTIL_ENUM, &found),
                                "util_enum == TIS_HULM_LCELL_COMB_UTIL_ENUM", "TIS");
}

TEST_F(HulmAtomCalculator, FlashRegionOfTheQuillstokeDevices)
{
    std::unique_ptr<DTM_NODE> root(block_root(23));
    CALCULATOR calc(root.get(), &m_store, false);
    CDB_ATOM_NODE* at[6];
    // Atom i sits at location index i and thus at PLACES[i]; changing the order of that table
    // would change the expected results below.
    for (int i = 0; i < 6; ++i)
    {
        at[i] = m_netlist.add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM);
        CDB_TEST_NETLIST_BUILDER::set_location(at[i], i, static_cast<DEV_ELEMENT_ENUM>(163));
    }
    CDB_ATOM_NODE* unplaced = m_netlist.add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM);

    // Family 14: never across.
    EXPECT_FALSE(calc.is_io_across_from_flash_region(at[0]));
    EXPECT_EQ(calc.get_io_enum_to_use_considering_flash(at[0], hulm_atom_calculator_ne(172)), 172);

    // The same calculator gives other answers after this call, so the flash region follows the
    // current device at the time of the question.
    set_device(61, static_cast<DEV_DEVICE_ENUM>(701));
    // The rows probe the edges of the region: (10, 16) is in and (10, 17) out, (10, 8) is in and
    // (11, 7) out, (3, 7) is in and (0, 7) out. An atom without a location counts as not across.
    const struct
    {
        const CDB_ATOM_NODE* atom;
        bool across;
    } cases[] = {{at[0], true}, {at[1], true}, {at[2], false}, {at[3], false}, {at[4], true}, {at[5], false},
                 {unplaced, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.atom->get_id());
        EXPECT_EQ(calc.is_io_across_from_flash_region(c.atom), c.across);
        // Across the region 8 becomes 403 and 172 becomes 404; elsewhere the value comes back
        // unchanged.
        EXPECT_EQ(calc.get_io_enum_to_use_considering_flash(c.atom, hulm_atom_calculator_ne(8)), c.across ? 403 : 8);
        EXPECT_EQ(calc.get_io_enum_to_use_considering_flash(c.atom, hulm_atom_calculator_ne(172)), c.across ? 404 : 172);
    }
    EXPECT_FATAL_INTERNAL_ERROR(calc.get_io_enum_to_use_considering_flash(at[0], hulm_atom_calculator_ne(7)), "Unsupported DTM_NODE_ENUM 7",
                                "TIS");
    // Family 61 alone is not enough: a device of that family without a known region is an error
    // and not a plain false.
    set_device(61, DEV_DEVICE_HULM6);
    EXPECT_FATAL_INTERNAL_ERROR(
        calc.is_io_across_from_flash_region(at[0]),
        "Encountered Quillstoke Base Device that was not expected. Flash region needs to be defined", "TIS");
}

TEST_F(HulmAtomCalculator, MessagesWithNothingCollectedPostNothing)
{
    std::unique_ptr<DTM_NODE> root(block_root(23));
    CALCULATOR calc(root.get(), &m_store, false);
    // Drops what the constructor may have posted, so the capture sees nothing but the output of
    // post_all_messages.
    msg_test_clear_messages();
    MSG_TEST_CAPTURE capture;
    calc.post_all_messages();
    EXPECT_TRUE(capture.messages().empty());
}
}  // namespace
