// Group-A atom visits: logic cells and registers, memory blocks, clock buffers, I/O buffers,
// DDIO registers and PLLs, each through the atom's accept as the netlist walk calls them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "acf_test.h"
#include "cdb_atom_test.h"
#include "cdb_re_test.h"
#include "cga_interface.h"
#include "cut_atom_io.h"
#include "cut_attributes.h"
#include "dev_part_manager.h"
#include "dev_test.h"
#include "dmgr_test.h"
#include "dtm_test.h"
#include "dygr_test.h"
#include "msg_test.h"
#include "sin_test.h"
#include "tis_hulm_atom_calculator.h"
#include "tis_hulm_device.h"
#include "tis_hulm_util.h"
#include "tis_manager_impl.h"

namespace
{
// Runs the calculator's visits for logic cells, registers, buffers, memory, DDIO registers and
// PLLs over hand-built timing trees. A test first builds the tree with the helpers below, then the
// calculator, then the atoms with their settings and connections, and lets each atom accept the
// calculator. The outcome is checked in the store, which gives nodes and uncertainties by atom id,
// in the utils of its device, and in the messages posted at the end. Device, die, assignments and
// I/O standards are global test state that must be set before the visit that reads them.
DTM_NODE_ENUM visits_ne(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}
DB_INPUT_PORT_TYPE visit_in(int port)
{
    return static_cast<DB_INPUT_PORT_TYPE>(port);
}
DB_OUTPUT_PORT_TYPE visit_out(int port)
{
    return static_cast<DB_OUTPUT_PORT_TYPE>(port);
}

// Opens get_lutmask to the tests and adds a view of the scrap root, under which the calculator
// keeps its working copies.
class VISITS_CALCULATOR : public TIS_HULM_ATOM_CALCULATOR
{
public:
    using TIS_HULM_ATOM_CALCULATOR::TIS_HULM_ATOM_CALCULATOR;
    using TIS_HULM_ATOM_CALCULATOR::get_lutmask;
    // The pointer gives access to the calculator's own tree, so a test can spoil or detach a
    // working copy and watch how the next visit reacts.
    DTM_NODE* scrap() const { return m_dtm_scrap_root_node; }
};

constexpr auto VISIT_STANDARD = static_cast<DEV_IO_STANDARD_ENUM>(3);
constexpr auto VISIT_DIFFERENTIAL = static_cast<DEV_IO_STANDARD_ENUM>(4);
// SetUp gives this standard no voltage, which the last row of the input slew test depends on.
constexpr auto VISIT_NO_VOLTAGE = static_cast<DEV_IO_STANDARD_ENUM>(5);

// Places of the die: location index i is VISITS_PLACES[i]; pads 0 .. 7 sit at the same indexes.
// Location 8 lies across the flash region of the Quillstoke device.
constexpr int VISITS_PLACES[][2] = {{1, 1}, {1, 1}, {2, 1}, {0, 5}, {0, 6}, {0, 7}, {0, 8}, {0, 9}, {3, 7}};
// One less than the number of places: location 8 has no pad and serves just the test across the
// flash region.
constexpr int PADS = 8;
constexpr auto QUILLSTOKE_DEVICE = static_cast<DEV_DEVICE_ENUM>(701);
// The part must belong to QUILLSTOKE_DEVICE, or a trait set for that device would not apply to it;
// the jitter test asserts this.
constexpr int QUILLSTOKE_PART = 16816;

// A logic cell with its MIN subtree and the conditional arcs 56, 58, 50 under every condition
// pair, as the working copies need.
void visits_add_lcell(DTM_TEST_TREE_BUILDER& tree, bool with_min = true)
{
    for (bool min : {false, true})
    {
        // Without MIN the second pass is skipped, and no 170 node is made below 96.
        if (min && !with_min)
            continue;
        // One index reads both condition arrays, so an input condition meets just its own partner.
        for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
        {
            const int ci = DTM_NODE::m_input_condition[i];
            const int co = DTM_NODE::m_output_condition[i];
            for (int kind : {56, 58, 50})
            {
                std::vector<int> path = {96};
                if (min)
                    path.push_back(170);
                // The unconditional pair 0, 0 adds no nodes to the path. The pair 60, 61 with kind
                // 50 gives 96, 60, 61, 50, or 96, 170, 60, 61, 50 in the MIN pass.
                if (ci != 0 || co != 0)
                {
                    path.push_back(ci);
                    path.push_back(co);
                }
                path.push_back(kind);
                // Reuses the nodes that are there and creates the missing ones, so the kinds of a
                // pair share their condition nodes and nothing is added twice.
                DTM_NODE* node = tree.root();
                for (int e : path)
                {
                    DTM_NODE* child = node->get_node(visits_ne(e));
                    if (child == nullptr)
                    {
                        child = new DTM_NODE(visits_ne(e));
                        node->add_node(child);
                    }
                    node = child;
                }
                node->add_p2p_node_delay(10 * kind + i, visit_in(1), visit_out(2));
            }
        }
    }
    // The LUT rows of every input and edge pair, from which the store's LUT table is filled.
    for (int port = 12; port <= 15; ++port)
        for (int row = 0; row < 16; ++row)
            for (int k = 0; k < 4; ++k)
            {
                // Four ports, 16 rows and the first four condition pairs make 4 * 16 * 4 = 256
                // arcs for each subtree.
                const int index = DTM_NODE::get_dtm_enum_for_index(row);
                const int e0 = DTM_NODE::m_input_condition[k];
                const int e1 = DTM_NODE::m_output_condition[k];
                // The row can be read off the delay: row 5 gives 105 here and 15 in the MIN
                // subtree.
                tree.at({96}).arc(DTM_TEST_INPUT_OUTPUT, port, 9, 100 + row, index, e0, e1);
                if (with_min)
                    tree.at({96, 170}).arc(DTM_TEST_INPUT_OUTPUT, port, 9, 10 + row, index, e0, e1);
            }
}

int io_kind(DEV_IO_STANDARD_ENUM standard)
{
    // The tree is keyed by the timing enum of a standard and not by its device enum, so the
    // helpers translate with the same function for each standard.
    return DTM_NODE::get_io_standard_dtm_enum_from_dev_enum(standard);
}

// The I/O buffer values of the standards at the node and its MIN subtree.
void add_io_values(DTM_TEST_TREE_BUILDER& tree, std::vector<int> path)
{
    // Strength 1 is the one drive strength these trees have values for.
    const int s = DTM_NODE::get_current_strength_dtm_enum_from_dev_enum(static_cast<DEV_CURRENT_STRENGTH_ENUM>(1));
    for (bool min : {false, true})
    {
        std::vector<int> at = path;
        if (min)
            at.push_back(170);
        // The path is created on the way down where it is missing, so this helper, unlike
        // add_pair_values, needs no earlier add_block.
        DTM_NODE* node = tree.root();
        for (int e : at)
        {
            DTM_NODE* child = node->get_node(visits_ne(e));
            if (child == nullptr)
            {
                child = new DTM_NODE(visits_ne(e));
                node->add_node(child);
            }
            node = child;
        }
        // All three standards get the same numbers, so a difference between them in a test comes
        // from their voltage and differential settings and not from the tree.
        for (DEV_IO_STANDARD_ENUM standard : {VISIT_STANDARD, VISIT_DIFFERENTIAL, VISIT_NO_VOLTAGE})
        {
            const auto k = static_cast<DTM_ENUM>(io_kind(standard));
            // The transition values are stored for the first five condition pairs, the same five
            // that add_pair_values fills.
            for (int p = 0; p < 5; ++p)
            {
                const DTM_NODE_ENUM ci = DTM_NODE::m_input_condition[p];
                const DTM_NODE_ENUM co = DTM_NODE::m_output_condition[p];
                node->add_node_delay(100, k, visits_ne(986), visits_ne(219), ci, co);
                node->add_node_delay(50, k, visits_ne(987), visits_ne(219), ci, co);
                node->add_node_delay(25, k, visits_ne(988), visits_ne(219), ci, co);
                node->add_node_delay(400, k, visits_ne(234), visits_ne(100), ci, co);
                node->add_node_delay(500, k, visits_ne(s), visits_ne(101), ci, co);
                node->add_node_delay(40, k, visits_ne(s), visits_ne(32), ci, co);
                node->add_node_delay(25, k, visits_ne(s), visits_ne(33), ci, co);
            }
            for (int p = 0; p < 5; ++p)
                node->add_node_delay(11, static_cast<DTM_ENUM>(275), visits_ne(DTM_NODE::get_dtm_enum_for_index(0)),
                                     DTM_NODE::m_input_condition[p], DTM_NODE::m_output_condition[p]);
            // These three entries are stored without a condition pair, unlike the ones in the
            // loops above.
            node->add_node_delay(77, k, visits_ne(241), visits_ne(86));
            node->add_node_delay(2, k, visits_ne(s), visits_ne(102));
            node->add_node_delay(300, k, visits_ne(s), visits_ne(86));
        }
    }
}

// A block node at the path with its MIN subtree and one arc in each.
void add_block(DTM_TEST_TREE_BUILDER& tree, std::initializer_list<int> path)
{
    // Creates the nodes of the path as well, which the walk down below then takes for granted.
    tree.at(path).arc(DTM_TEST_INPUT_OUTPUT, 1, 2, 100);
    std::vector<int> min(path);
    min.push_back(170);
    DTM_NODE* node = tree.root();
    for (int e : path)
        node = node->get_node(visits_ne(e));
    // Adds a new 170 node without looking for an existing one, so a path should be passed here
    // once for each tree.
    auto* min_node = new DTM_NODE(visits_ne(170));
    node->add_node(min_node);
    // The MIN delay of 60 differs from the 100 of the block itself, so the two arcs stay
    // distinguishable.
    min_node->add_p2p_node_delay(60, visit_in(1), visit_out(2));
}

// A value of every transition pair at the node and its MIN subtree; `first` (when not 0) comes
// before the pair.
void add_pair_values(DTM_TEST_TREE_BUILDER& tree, std::vector<int> path, int kind, int value, int first = 0)
{
    // Covers the node and its 170 child with the same value, so the caller needs one call for both
    // subtrees.
    for (bool min : {false, true})
    {
        std::vector<int> at = path;
        if (min)
            at.push_back(170);
        DTM_NODE* node = tree.root();
        // Nothing is created on this walk: the path and its 170 child must exist already, which is
        // why the tests call add_block for the path first.
        for (int e : at)
            node = node->get_node(visits_ne(e));
        for (int p = 0; p < 5; ++p)
        {
            const DTM_NODE_ENUM ci = DTM_NODE::m_input_condition[p];
            const DTM_NODE_ENUM co = DTM_NODE::m_output_condition[p];
            // With a first value the key gets one more step. For PLL chains and clock pins that
            // step is the enum of an index, so one kind holds a value for each index.
            if (first != 0)
                node->add_node_delay(value, static_cast<DTM_ENUM>(kind), visits_ne(first), ci, co);
            else
                node->add_node_delay(value, static_cast<DTM_ENUM>(kind), ci, co);
        }
    }
}

// The fixture keeps one store and one netlist for each test. Tests that run a table of cases
// mostly make a store of their own for each row, since utils found in a shared store would be
// reused across rows.
class HulmAtomVisits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        msg_test_start_capture();
        // Family 14 without pad texts; a test that needs family 61 or texts calls set_device again
        // before its visits.
        set_device(14);
        DYGR_TEST_DIE_BUILDER die;
        for (const auto& place : VISITS_PLACES)
            die.add_location(place[0], place[1], 0);
        die.set_grid(20, 20);
        std::string error;
        auto description = die.build(&error);
        // If the die cannot be built, SetUp ends here and Google Test does not run the test body.
        ASSERT_TRUE(description) << error;
        dygr_test_install_die(description);
        // The input and output buffer tests add assignments to this project. acf_test_reset is
        // followed by the same call where a test starts over with its assignments.
        acf_test_set_project_open(true);
        sin_test_set_io_voltage(VISIT_STANDARD, 3300);
        sin_test_set_io_voltage(VISIT_DIFFERENTIAL, 2500);
        // Marks just the second standard as differential, which makes the slew test expect message
        // 337005 instead of 337004.
        sin_test_set_differential(VISIT_DIFFERENTIAL, true, true);
        m_store.set_device(new TIS_HULM_DEVICE(4));
    }
    // Resets the stubs that SetUp filled. Device trait overrides are not among them, so the tests
    // that set one clear it themselves.
    void TearDown() override
    {
        acf_test_reset();
        sin_test_reset();
        dygr_test_reset();
        dmgr_test_reset();
        msg_test_stop_capture();
    }

    // The device of the family with pads 0 .. 7; pad texts (string datum 4) by pad.
    void set_device(int family, const std::vector<std::string>& pad_texts = {})
    {
        DEV_TEST_DEVICE_BUILDER b;
        // The Quillstoke device is one of a known flash region, with a part of the catalogue.
        b.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), family == 61 ? QUILLSTOKE_DEVICE : DEV_DEVICE_HULM6,
                            family == 61 ? QUILLSTOKE_PART : DEV_PART_GENERIC);
        b.create_die_info();
        b.create_pad_info();
        b.create_pkg_info(static_cast<DEV_PKG_ENUM>(0));
        // Pad number and global id are equal, so a test can use one number for the pad, its id and
        // its location.
        for (int pad = 0; pad < PADS; ++pad)
            b.set_pad_int(pad, DEV_PAD_INT_GLOBAL_ID, pad);
        // The list may be shorter than the number of pads: with one text pad 0 gets it and the
        // others keep none.
        for (std::size_t pad = 0; pad < pad_texts.size(); ++pad)
            b.set_pad_string(static_cast<int>(pad), static_cast<DEV_PAD_STRING_DATA_ENUM>(4), pad_texts[pad]);
        dmgr_test_set_current_device(b.build());
    }

    TIS_HULM_DEVICE* device() { return dynamic_cast<TIS_HULM_DEVICE*>(m_store.get_device()); }
    DTM_NODE* node_of(const CDB_ATOM_NODE* atom) { return m_store.get_dtm_node(static_cast<unsigned>(atom->get_id())); }
    template <class UTIL>
    UTIL* util(TIS_HULM_UTIL_TYPE type, int i)
    {
        // A util of another class gives null through the cast, so callers assert the pointer
        // before they read from it.
        return dynamic_cast<UTIL*>(device()->get_util(type, static_cast<short>(i)));
    }

    // A pad atom at pad `pad` with the I/O standard and the settings a pad of a pin has.
    CDB_ATOM_NODE* add_pad(int pad, DEV_IO_STANDARD_ENUM standard = VISIT_STANDARD)
    {
        // The name matters: assignments are made by pin name, so pad 0 is reached through "pin0".
        CDB_ATOM_NODE* atom = m_netlist.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "pin" + std::to_string(pad));
        CDB_TEST_NETLIST_BUILDER::set_location(atom, pad, static_cast<DEV_ELEMENT_ENUM>(163));
        CDB_TEST_NETLIST_BUILDER::set_enum_setting(atom, CGA_ENUM_IO_STANDARD, standard);
        // Both output delay chains are set to 0 explicitly; the output buffer test reads the TCO
        // value back from the util.
        CDB_TEST_NETLIST_BUILDER::set_uint_setting(atom, CGA_UINT_TCO_DELAY_CHAIN, 0);
        CDB_TEST_NETLIST_BUILDER::set_uint_setting(atom, CGA_UINT_TCOE_DELAY_CHAIN, 0);
        return atom;
    }
    CDB_ATOM_NODE* add_ibuf(CDB_ATOM_NODE* pad, CDB_ATOM_TYPE type = CDB_ATOM_HULM_IO_IBUF_ENUM)
    {
        CDB_ATOM_NODE* ibuf = m_netlist.add_atom(type);
        // The signal runs from the pad's output 1 to the buffer's input 9. Output 114 is added
        // without a load, ready for a clock buffer to be connected.
        CDB_TEST_NETLIST_BUILDER::connect(pad, visit_out(1), ibuf, visit_in(9));
        CDB_TEST_NETLIST_BUILDER::add_oterm(ibuf, visit_out(114));
        return ibuf;
    }
    CDB_ATOM_NODE* add_obuf(CDB_ATOM_NODE* pad)
    {
        CDB_ATOM_NODE* obuf = m_netlist.add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM);
        // The direction is the reverse of an input buffer: the buffer drives the pad, and the
        // visit finds the pad through this fan-out.
        CDB_TEST_NETLIST_BUILDER::connect(obuf, visit_out(114), pad, visit_in(1));
        return obuf;
    }
    CDB_ATOM_NODE* add_lcell_atom(bool alternating_carry = false)
    {
        CDB_ATOM_NODE* atom = m_netlist.add_atom(CDB_ATOM_HULM_LCELL_COMB_ENUM);
        // The carry flag is a way to make a cell that differs from the others, since equal cells
        // would share a util.
        atom->cast_to_hulm_lcell_comb()->set_alternating_carry(alternating_carry);
        return atom;
    }

    TIS_MANAGER_IMPL m_store{0};
    CDB_TEST_NETLIST_BUILDER m_netlist{static_cast<DEV_FAMILY_ENUM>(14)};
};

// --- Logic cells ---------------------------------------------------------------------------------

TEST_F(HulmAtomVisits, EqualLogicCellsShareANodeAndTheWorkingCopiesReturnToTheRoot)
{
    DTM_TEST_TREE_BUILDER tree;
    visits_add_lcell(tree);
    std::unique_ptr<DTM_NODE> root(tree.take());
    VISITS_CALCULATOR calc(root.get(), &m_store, false);
    ASSERT_NE(calc.scrap(), nullptr);

    // A value left in a working copy by an earlier computation is put back after the visit.
    DTM_NODE* working = calc.scrap()->get_node(visits_ne(96), visits_ne(61), visits_ne(61), visits_ne(58));
    ASSERT_NE(working, nullptr);
    // Stands for a leftover of an earlier computation; a visit that did not restore the copy would
    // leave 12345 in place.
    working->set_p2p_node_delay(12345, visit_in(1), visit_out(2));

    CDB_ATOM_NODE* first = add_lcell_atom();
    CDB_ATOM_NODE* second = add_lcell_atom();
    // Differs from the first two cells in its alternating carry alone, which is enough to get a
    // node of its own.
    CDB_ATOM_NODE* carry = add_lcell_atom(true);
    for (CDB_ATOM_NODE* atom : {first, second, carry})
        atom->accept(&calc);

    ASSERT_NE(node_of(first), nullptr);
    EXPECT_EQ(node_of(second), node_of(first));
    EXPECT_NE(node_of(carry), node_of(first));
    // The atom's node is a copy, so work on it leaves the tree that was passed in alone.
    EXPECT_NE(node_of(first), root->get_node(visits_ne(96)));
    EXPECT_NE(node_of(first)->get_node(visits_ne(170)), nullptr);
    // Compared with the root's value instead of a fixed number, since the rule is that the working
    // copy equals the root after a visit.
    EXPECT_EQ(working->get_p2p_node_delay(visit_in(1), visit_out(2)),
              root->get_node(visits_ne(96), visits_ne(61), visits_ne(61), visits_ne(58))->get_p2p_node_delay(visit_in(1), visit_out(2)));
    // The copy of the cell carries the conditional arcs of the root.
    DTM_NODE* copied = node_of(first)->get_node(visits_ne(170), visits_ne(60), visits_ne(61), visits_ne(50));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->get_p2p_node_delay(visit_in(1), visit_out(2)),
              root->get_node(visits_ne(96), visits_ne(170), visits_ne(60), visits_ne(61), visits_ne(50))->get_p2p_node_delay(visit_in(1), visit_out(2)));

    // Between later visits, a change of the working copy is put back again, and a change of the
    // root reaches the working copy (also in the MIN subtree).
    DTM_NODE* root_kind = root->get_node(visits_ne(96), visits_ne(61), visits_ne(61), visits_ne(58));
    DTM_NODE* root_min_kind = root->get_node(visits_ne(96), visits_ne(170), visits_ne(60), visits_ne(61), visits_ne(50));
    DTM_NODE* working_min_kind =
        calc.scrap()->get_node(visits_ne(96), visits_ne(170), visits_ne(60), visits_ne(61), visits_ne(50));
    ASSERT_NE(working_min_kind, nullptr);
    // Read before the copy is spoiled a second time, as the value the copy has to return to.
    const int root_delay = root_kind->get_p2p_node_delay(visit_in(1), visit_out(2));
    working->set_p2p_node_delay(23456, visit_in(1), visit_out(2));
    add_lcell_atom()->accept(&calc);
    EXPECT_EQ(working->get_p2p_node_delay(visit_in(1), visit_out(2)), root_delay);
    // Port 3 has no arc of this kind so far, so this tests that a new arc reaches the copy, not
    // just that changed delays are put back.
    ASSERT_TRUE(root_kind->add_p2p_node_delay(777, visit_in(3), visit_out(2)));
    ASSERT_TRUE(root_min_kind->add_p2p_node_delay(666, visit_in(3), visit_out(2)));
    add_lcell_atom()->accept(&calc);
    EXPECT_EQ(working->get_p2p_node_delay(visit_in(3), visit_out(2)), 777);
    // The MIN subtree is followed separately: 666 was added below 170, and it must not be mixed up
    // with the 777 of the other subtree.
    EXPECT_EQ(working_min_kind->get_p2p_node_delay(visit_in(3), visit_out(2)), 666);
}

TEST_F(HulmAtomVisits, LutMaskOfTheCombinationalOutput)
{
    DTM_TEST_TREE_BUILDER tree;
    visits_add_lcell(tree);
    std::unique_ptr<DTM_NODE> root(tree.take());
    VISITS_CALCULATOR calc(root.get(), &m_store, false);
    // The mask 0x6996 survives if the output has a fan-out, or if setting 96 keeps it; otherwise
    // get_lutmask answers 0.
    const struct
    {
        const char* what;
        bool output, fanout, keep;
        unsigned long long mask;
    } cases[] = {
        {"no fan-out", true, false, false, 0},
        {"no output", false, false, false, 0},
        {"no fan-out, kept by setting 96", true, false, true, 0x6996},
        {"fan-out", true, true, false, 0x6996},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* atom = add_lcell_atom()->cast_to_hulm_lcell_comb();
        atom->set_lutmask(CDB_LUTMASK(0x6996));
        // Adds the output term without a load. In the last row connect then gives that output a
        // register as its fan-out.
        if (c.output)
            CDB_TEST_NETLIST_BUILDER::add_oterm(atom, visit_out(9));
        if (c.fanout)
            CDB_TEST_NETLIST_BUILDER::connect(atom, visit_out(9), m_netlist.add_atom(CDB_ATOM_HULM_FF_ENUM), visit_in(20));
        CDB_TEST_NETLIST_BUILDER::set_bool_setting(atom, 96, c.keep);
        // get_lutmask is called directly and not through a visit, so the cells of earlier rows
        // cannot influence the result.
        EXPECT_EQ(calc.get_lutmask(atom), c.mask);
    }
}

TEST_F(HulmAtomVisits, LogicCellWithoutWorkingCopies)
{
    CDB_ATOM_NODE* atom = add_lcell_atom();
    DTM_TEST_TREE_BUILDER tree;
    visits_add_lcell(tree);
    std::unique_ptr<DTM_NODE> root(tree.take());
    VISITS_CALCULATOR calc(root.get(), &m_store, false);
    // remove_node detaches the node and returns it, so the test has to own it; the calculator is
    // left without its copy.
    std::unique_ptr<DTM_NODE> working(calc.scrap()->remove_node(visits_ne(96)));
    EXPECT_FATAL_INTERNAL_ERROR(atom->accept(&calc), "Can't find working copy of the LCELL_COMB timing node", "TIS");
    // The working copy is still missing, yet the error now names the node of the root, so that one
    // is looked up first.
    std::unique_ptr<DTM_NODE> lcell(root->remove_node(visits_ne(96)));
    EXPECT_FATAL_INTERNAL_ERROR(atom->accept(&calc), "Can't find the LCELL_COMB timing node", "TIS");
}

// --- Registers -----------------------------------------------------------------------------------

TEST_F(HulmAtomVisits, RegistersShareNodesButQuillstokeIoRegisters)
{
    // Implementation 392 takes its data from node 97 and 397 from the I/O node. Just the
    // combination of family 61 and 397 gives each register a node of its own.
    const struct
    {
        int family;
        int implementation;
        bool shared;
    } cases[] = {{14, 392, true}, {61, 392, true}, {14, 397, true}, {61, 397, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.family << " " << c.implementation);
        set_device(c.family);
        DTM_TEST_TREE_BUILDER tree;
        visits_add_lcell(tree);
        add_block(tree, {97});
        add_block(tree, {8, 29, 166});  // the I/O output register of every side
        std::unique_ptr<DTM_NODE> root(tree.take());
        // A store for each row keeps the sharing check honest: a util left from the row before
        // would otherwise be found again.
        TIS_MANAGER_IMPL store(0);
        store.set_device(new TIS_HULM_DEVICE(4));
        VISITS_CALCULATOR calc(root.get(), &store, false);
        CDB_ATOM_NODE* regs[2];
        for (auto& reg : regs)
        {
            reg = m_netlist.add_atom(CDB_ATOM_HULM_FF_ENUM);
            // Must be set before accept, because the visit chooses the block node by it and
            // refuses an unknown value.
            CDB_TEST_NETLIST_BUILDER::set_physical_implementation(reg,
                                                                  static_cast<DEV_PHYS_IMPL_ENUM>(c.implementation));
            reg->accept(&calc);
        }
        DTM_NODE* a = store.get_dtm_node(static_cast<unsigned>(regs[0]->get_id()));
        ASSERT_NE(a, nullptr);
        // The link names the node that was copied, so it shows which branch of the tree the visit
        // took.
        EXPECT_EQ(a->get_link(),
                  c.implementation == 392 ? root->get_node(visits_ne(97)) : root->get_node(visits_ne(8), visits_ne(29), visits_ne(166)));
        // Both registers are built alike, so a different node for the second one means that
        // sharing was refused and not that the utils differed.
        EXPECT_EQ(store.get_dtm_node(static_cast<unsigned>(regs[1]->get_id())) == a, c.shared);
        auto* ff = dynamic_cast<TIS_HULM_FF_UTIL*>(
            dynamic_cast<TIS_HULM_DEVICE*>(store.get_device())->get_util(TIS_HULM_FF_UTIL_ENUM, 0));
        ASSERT_NE(ff, nullptr);
        // An I/O register without a pad counts as a side I/O.
        EXPECT_EQ(ff->get_io_type(), c.implementation == 392 ? DTM_NODE_NONE : visits_ne(46));
        EXPECT_EQ(ff->get_input_mode(), c.implementation == 392 ? TIS_HULM_FF_INPUT_MODE_COMBOUT
                                                                : TIS_HULM_FF_INPUT_MODE_IO_OUTPUT);
    }
}

TEST_F(HulmAtomVisits, RegisterCascadesStayInTheirLab)
{
    DTM_TEST_TREE_BUILDER tree;
    visits_add_lcell(tree);
    add_block(tree, {97});
    std::unique_ptr<DTM_NODE> root(tree.take());
    VISITS_CALCULATOR calc(root.get(), &m_store, false);
    CDB_TEST_RE_NETLIST_BUILDER routing;
    // Registers at locations 0 and 1 share a LAB; location 2 is the next one.
    auto cascade = [&](int source_location, int sink_location, int id) {
        CDB_ATOM_NODE* source = m_netlist.add_atom(CDB_ATOM_HULM_FF_ENUM);
        CDB_ATOM_NODE* sink = m_netlist.add_atom(CDB_ATOM_HULM_FF_ENUM);
        for (CDB_ATOM_NODE* reg : {source, sink})
            CDB_TEST_NETLIST_BUILDER::set_physical_implementation(reg, static_cast<DEV_PHYS_IMPL_ENUM>(392));
        // Places 0 and 1 are both (1, 1) and place 2 is (2, 1), so the location index decides
        // whether the two registers share a LAB.
        CDB_TEST_NETLIST_BUILDER::set_location(source, source_location, static_cast<DEV_ELEMENT_ENUM>(1));
        CDB_TEST_NETLIST_BUILDER::set_location(sink, sink_location, static_cast<DEV_ELEMENT_ENUM>(1));
        CDB_TEST_NETLIST_BUILDER::connect(source, visit_out(12), sink, visit_in(20));
        // The flag sits on the input term, which exists only once connect has made it, so this has
        // to follow the connection.
        CDB_TEST_NETLIST_BUILDER::set_flags(sink->get_input_term_by_type(visit_in(20)), 0x40);
        // Builds the route in the routing netlist as well as in the atom netlist. Each cascade
        // uses three ids, from 1 to 3 and from 4 to 6, so the two calls do not collide.
        CDB_RE_NODE* source_re = routing.add_node(id, static_cast<CDB_RE_TYPE>(5), source);
        routing.add_node(id + 1, static_cast<CDB_RE_TYPE>(7), sink);
        CDB_RE_NODE* sink_re = routing.add_node(id + 2, static_cast<CDB_RE_TYPE>(8), sink, true);
        routing.connect(routing.add_single_output(source_re, visit_out(12)), sink_re, visit_in(20), 0,
                        sink->get_input_term_by_type(visit_in(20)));
        return sink;
    };
    CDB_ATOM_NODE* same_lab = cascade(0, 1, 1);
    same_lab->accept(&calc);
    auto* ff = util<TIS_HULM_FF_UTIL>(TIS_HULM_FF_UTIL_ENUM, 0);
    ASSERT_NE(ff, nullptr);
    // The routed connection from a register in the same LAB turns the input mode into a cascade.
    EXPECT_EQ(ff->get_input_mode(), TIS_HULM_FF_INPUT_MODE_REGISTER_CASCADE);
    // The same construction with the sink one LAB further on is refused by the visit instead of
    // being timed.
    EXPECT_FATAL_INTERNAL_ERROR(cascade(0, 2, 4)->accept(&calc), "Inter LAB Register cascade is not supported", "TIS");

    CDB_ATOM_NODE* odd = m_netlist.add_atom(CDB_ATOM_HULM_FF_ENUM);
    // 5 is neither of the two implementations used in the table above, and the visit reports it as
    // an error.
    CDB_TEST_NETLIST_BUILDER::set_physical_implementation(odd, static_cast<DEV_PHYS_IMPL_ENUM>(5));
    EXPECT_FATAL_INTERNAL_ERROR(odd->accept(&calc), "Invalid Physical Implementation of the HULM_FF atom", "TIS");
}

// --- Input buffers -------------------------------------------------------------------------------

TEST_F(HulmAtomVisits, InputSlewsFromTheAssignedTransitionTimes)
{
    // The limit follows from the numbers: 264 ps is accepted as slew 10, and 10 * 264 = 2640,
    // which is also the default time at slew 1. 2640 is 0.8 times the 3300 set for the standard.
    // Shorter times fall back to slew 1 with a message.
    const struct
    {
        const char* what;
        DEV_IO_STANDARD_ENUM standard;
        const char* rise_time;  // null: no assignment
        float slew;
        unsigned message;  // 0: none
        const char* text;
    } cases[] = {
        {"0 ps", VISIT_STANDARD, "0", 1.0f, 337004,
         "minimum value of input transition time for the current I/O standard is \"264\" ps. Using the default "
         "input transition time, \"2640\" ps"},
        {"200 ps: too steep", VISIT_STANDARD, "200", 1.0f, 337004, "\"200\" ps on \"pin0\""},
        {"264 ps: the limit", VISIT_STANDARD, "264", 10.0f, 0, nullptr},
        {"none", VISIT_STANDARD, nullptr, 1.0f, 0, nullptr},
        {"true differential", VISIT_DIFFERENTIAL, "500", 1.0f, 337005, "for IO standard"},
        {"standard without voltage", VISIT_NO_VOLTAGE, "500", 1.0f, 337004, "\"500\" ps on \"pin0\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        DTM_TEST_TREE_BUILDER tree;
        visits_add_lcell(tree);
        add_io_values(tree, {8, 47});
        // Below 216, 61 holds the rise value and 60 the fall value: 7 and 8 here, 3 and 4 in the
        // MIN subtree of the next line.
        tree.at({}).value(965, {8, 165, 216, 61}, 7).value(965, {8, 165, 216, 60}, 8);
        tree.at({}).value(965, {8, 165, 216, 170, 61}, 3).value(965, {8, 165, 216, 170, 60}, 4);
        std::unique_ptr<DTM_NODE> root(tree.take());
        TIS_MANAGER_IMPL store(0);
        store.set_device(new TIS_HULM_DEVICE(4));
        VISITS_CALCULATOR calc(root.get(), &store, false);
        // Drops the assignment of the row before. The reset also undoes the open project of SetUp,
        // so the project is opened again after it.
        acf_test_reset();
        acf_test_set_project_open(true);
        // A null time makes no assignment at all, which must differ from "0": the first stays
        // silent, the second is reported as too steep.
        if (c.rise_time != nullptr)
            acf_test_add_assignment(641, "pin0", c.rise_time);
        // A netlist for each row, so that the name "pin0" belongs to a single pad.
        CDB_TEST_NETLIST_BUILDER netlist(static_cast<DEV_FAMILY_ENUM>(14));
        CDB_ATOM_NODE* pad = netlist.add_atom(CDB_ATOM_HULM_IO_PAD_ENUM, "pin0");
        CDB_TEST_NETLIST_BUILDER::set_location(pad, 0, static_cast<DEV_ELEMENT_ENUM>(163));
        CDB_TEST_NETLIST_BUILDER::set_enum_setting(pad, CGA_ENUM_IO_STANDARD, c.standard);
        CDB_ATOM_NODE* ibuf = netlist.add_atom(CDB_ATOM_HULM_IO_IBUF_ENUM);
        CDB_TEST_NETLIST_BUILDER::connect(pad, visit_out(1), ibuf, visit_in(9));
        CDB_ATOM_OTERM* buffer_out = CDB_TEST_NETLIST_BUILDER::add_oterm(ibuf, visit_out(114));
        // Declares output 114 as used. The uncertainty is read back at this output below.
        CDB_TEST_NETLIST_BUILDER::set_usage(buffer_out, visit_out(114));
        ibuf->accept(&calc);

        auto* ibuf_util = dynamic_cast<TIS_HULM_IO_IBUF_UTIL*>(
            dynamic_cast<TIS_HULM_DEVICE*>(store.get_device())->get_util(TIS_HULM_IO_IBUF_UTIL_ENUM, 0));
        ASSERT_NE(ibuf_util, nullptr);
        EXPECT_FLOAT_EQ(ibuf_util->get_rise_input_slew_rate(), c.slew);
        // The rise time alone was assigned, so the fall slew keeps its default of 1 in each row.
        EXPECT_FLOAT_EQ(ibuf_util->get_fall_input_slew_rate(), 1.0f);
        int rise = 0, fall = 0, min_rise = 0, min_fall = 0;
        // The uncertainty is stored by atom id and port, apart from the util, and it is present
        // whatever happened to the slew.
        ASSERT_TRUE(store.get_uncertainty_by_gid(static_cast<unsigned>(ibuf->get_id()), visit_out(114), 0, 0,
                                                 static_cast<tis_delay_adder_types>(3), &rise, &fall, &min_rise,
                                                 &min_fall));
        EXPECT_EQ(rise, 7);
        EXPECT_EQ(min_fall, 4);

        // The visit only collects its complaints; clearing first makes sure that the messages read
        // below come from post_all_messages.
        msg_test_clear_messages();
        calc.post_all_messages();
        const auto messages = msg_test_get_messages();
        if (c.message == 0)
        {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        // A heading, 337003, comes first and is followed by one message for the single bad pin.
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].id, 337003u);
        EXPECT_EQ(messages[1].id, c.message);
        EXPECT_NE(messages[1].text.find(c.text), std::string::npos) << messages[1].text;
    }
}

// --- Output buffers ------------------------------------------------------------------------------

TEST_F(HulmAtomVisits, OutputLoadAssignmentsAreReportedAlsoOnReusedUtils)
{
    DTM_TEST_TREE_BUILDER tree;
    visits_add_lcell(tree);
    add_io_values(tree, {8, 47});
    std::unique_ptr<DTM_NODE> root(tree.take());
    // The process model is registered for the store's model and corner before the first output
    // buffer is visited.
    sin_test_add_process_model(m_store.get_timing_model(), m_store.get_timing_corner());
    VISITS_CALCULATOR calc(root.get(), &m_store, false);
    CDB_ATOM_NODE* obufs[3];
    for (int i = 0; i < 3; ++i)
    {
        obufs[i] = add_obuf(add_pad(i));
        // The assignment is made before accept, since the visit is what reads the load of the pin.
        acf_test_add_assignment(640, "pin" + std::to_string(i), "5");
        obufs[i]->accept(&calc);
    }
    // Three pins but one util: the reports may not depend on a util being new, or pins 1 and 2
    // would go missing.
    EXPECT_EQ(device()->get_num_utils(TIS_HULM_IO_OBUF_UTIL_ENUM), 1);
    EXPECT_EQ(node_of(obufs[2]), node_of(obufs[0]));
    auto* obuf = util<TIS_HULM_IO_OBUF_UTIL>(TIS_HULM_IO_OBUF_UTIL_ENUM, 0);
    ASSERT_NE(obuf, nullptr);
    EXPECT_EQ(obuf->get_delay_chain_setting(CGA_UINT_TCO_DELAY_CHAIN), 0);

    msg_test_clear_messages();
    calc.post_all_messages();
    const auto messages = msg_test_get_messages();
    // One heading with the count of 3 and then one message for each pin.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].id, 337001u);
    EXPECT_NE(messages[0].text.find("Following 3 output pins"), std::string::npos) << messages[0].text;
    // Message 0 is the heading, so message i belongs to pin i - 1, in the order of the visits.
    for (int i = 1; i < 4; ++i)
    {
        EXPECT_EQ(messages[i].id, 337002u);
        EXPECT_NE(messages[i].text.find("\"pin" + std::to_string(i - 1) + "\""), std::string::npos);
    }
    msg_test_clear_messages();
    // Posting empties the collection, so a second call has nothing left to report.
    calc.post_all_messages();
    EXPECT_TRUE(msg_test_get_messages().empty());

    // An output buffer that drives nothing has no pad.
    CDB_ATOM_NODE* lonely = m_netlist.add_atom(CDB_ATOM_HULM_IO_OBUF_ENUM);
    // The buffer has no fan-out, so there is no pad to read a standard from, and the visit stops.
    EXPECT_FATAL_INTERNAL_ERROR(lonely->accept(&calc), "Invalid connectivity of the IO_OBUF", "TIS");
}

// --- Clock buffers -------------------------------------------------------------------------------

TEST_F(HulmAtomVisits, ClockBufferSourcePinFromThePadText)
{
    // Family 14 looks for "DQS" and family 61 for "DPCLK"; the text of the other family gives -1
    // and side 0. The index is the digit after the match: "DIFFIO_DQS3T" gives 3, then T gives
    // side 849. In "DQS7T" the index 7 is refused while the side is still read.
    const struct
    {
        int family;
        const char* text;
        short index;
        int side;
        bool dqs;
    } cases[] = {
        {14, "DIFFIO_DQS3T", 3, 849, true},
        {14, "DQS7T", -1, 849, false},
        {14, "DQS5", 5, 0, false},   // the side would lie past the end of the text
        {14, "IO_DQS", -1, 0, false},  // so would the index
        {14, "DPCLK3............L", -1, 0, false},
        {61, "DPCLK3............L", 3, 682, true},  // the side 18 places after the match
        {61, "xDPCLK2............B", 2, 850, true},
        {61, "DPCLK4", 4, 0, false},
        {61, "DQS3T", -1, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The text goes to pad 0, the one pad this test connects.
        set_device(c.family, {c.text});
        DTM_TEST_TREE_BUILDER tree;
        visits_add_lcell(tree);
        add_block(tree, {111});
        // Fills four sides with six indexes each, so that an accepted pin finds its value: index 3
        // is stored as 13.
        for (int side : {682, 683, 849, 850})
            for (int index = 0; index < 6; ++index)
                add_pair_values(tree, {111}, side, 10 + index, DTM_NODE::get_dtm_enum_for_index(index));
        add_pair_values(tree, {111}, 103, 1, DTM_NODE::get_dtm_enum_for_index(0));
        std::unique_ptr<DTM_NODE> root(tree.take());
        TIS_MANAGER_IMPL store(0);
        store.set_device(new TIS_HULM_DEVICE(4));
        VISITS_CALCULATOR calc(root.get(), &store, false);
        CDB_ATOM_NODE* pad = add_pad(0);
        // Set to 0 explicitly because the util takes this setting over from the source pad, as the
        // last check shows.
        CDB_TEST_NETLIST_BUILDER::set_uint_setting(pad, CGA_UINT_PCI_CLOCK_DELAY_CHAIN, 0);
        CDB_ATOM_NODE* ibuf = add_ibuf(pad);
        CDB_ATOM_NODE* clkbuf = m_netlist.add_atom(CDB_ATOM_HULM_CLKBUF_ENUM);
        // Completes the chain from pad to input buffer to clock buffer, along which the visit goes
        // back to find the pad's text.
        CDB_TEST_NETLIST_BUILDER::connect(ibuf, visit_out(114), clkbuf, visit_in(71));
        clkbuf->accept(&calc);
        auto* util = dynamic_cast<TIS_HULM_CLK_BUF_UTIL*>(
            dynamic_cast<TIS_HULM_DEVICE*>(store.get_device())->get_util(TIS_HULM_CLK_BUF_UTIL_ENUM, 0));
        ASSERT_NE(util, nullptr);
        EXPECT_EQ(util->get_pin_index(), c.index);
        EXPECT_EQ(util->get_pin_side(), c.side);
        // A source counts as a DQS or PCI pin only with both a valid index and a side: "DQS5" has
        // index 5 but no side and gives false.
        EXPECT_EQ(util->get_is_source_dqs_pci_pin(), c.dqs);
        EXPECT_EQ(util->get_pci_delay_chain_setting(), 0);
    }
}

TEST_F(HulmAtomVisits, ClockBuffersSharingAUtilBothGetTheirUncertainty)
{
    // Regulated Quillstoke parts read their values under 162 as well.
    for (bool regulated : {false, true})
    {
        SCOPED_TRACE(regulated);
        set_device(regulated ? 61 : 14);
        // Clears what the previous pass or an earlier test may have overridden, so that the first
        // pass runs without the trait.
        dev_test_clear_trait_overrides();
        if (regulated)
            dev_test_override_device_trait(QUILLSTOKE_DEVICE, static_cast<DEV_DEVICE_TRAIT_ENUM>(20), true);
        DTM_TEST_TREE_BUILDER tree;
        visits_add_lcell(tree);
        add_block(tree, {111});
        // The fall value of the MIN subtree is left out here on purpose, to check what is written
        // for a missing entry.
        tree.at({}).value(965, {111, 216, 61}, 21).value(965, {111, 216, 60}, 22).value(965, {111, 216, 170, 61}, 23);
        // A second set with other numbers below 162, all four present. The numbers read back show
        // which branch was used: 21 to 23 or 31 to 34.
        tree.at({}).value(965, {111, 162, 216, 61}, 31).value(965, {111, 162, 216, 60}, 32);
        tree.at({}).value(965, {111, 162, 216, 170, 61}, 33).value(965, {111, 162, 216, 170, 60}, 34);
        std::unique_ptr<DTM_NODE> root(tree.take());
        TIS_MANAGER_IMPL store(0);
        store.set_device(new TIS_HULM_DEVICE(4));
        VISITS_CALCULATOR calc(root.get(), &store, false);
        CDB_ATOM_NODE* clkbufs[2];
        for (auto& clkbuf : clkbufs)
        {
            clkbuf = m_netlist.add_atom(CDB_ATOM_HULM_CLKBUF_ENUM);
            // The output term has to exist and be marked as used; it is the port the uncertainty
            // is read back from.
            CDB_TEST_NETLIST_BUILDER::set_usage(CDB_TEST_NETLIST_BUILDER::add_oterm(clkbuf, visit_out(22)), visit_out(22));
            clkbuf->accept(&calc);
        }
        // The second buffer finds an equal util and shares its node, yet the loop below expects
        // uncertainties for both, because they are kept by atom.
        EXPECT_EQ(dynamic_cast<TIS_HULM_DEVICE*>(store.get_device())->get_num_utils(TIS_HULM_CLK_BUF_UTIL_ENUM), 1);
        EXPECT_EQ(store.get_dtm_node(static_cast<unsigned>(clkbufs[0]->get_id())),
                  store.get_dtm_node(static_cast<unsigned>(clkbufs[1]->get_id())));
        // The order is rise, fall, MIN rise, MIN fall. Without the trait the last one has no entry
        // in the tree and comes back as DTM_ILLEGAL_DELAY.
        const int expected[4] = {regulated ? 31 : 21, regulated ? 32 : 22, regulated ? 33 : 23,
                                 regulated ? 34 : DTM_ILLEGAL_DELAY};
        for (CDB_ATOM_NODE* clkbuf : clkbufs)
        {
            int v[4] = {};
            ASSERT_TRUE(store.get_uncertainty_by_gid(static_cast<unsigned>(clkbuf->get_id()), visit_out(22), 0, 0,
                                                     static_cast<tis_delay_adder_types>(3), &v[0], &v[1], &v[2],
                                                     &v[3]));
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(v[i], expected[i]) << i;
        }
    }
    // TearDown does not clear overrides, so without this call the trait would still hold in later
    // tests.
    dev_test_clear_trait_overrides();
}

// --- Memory blocks and DDIO registers ------------------------------------------------------------

TEST_F(HulmAtomVisits, BlockNodesOfMemoryAndDdioRegisters)
{
    // The calculator is built for a family 61 device, since the flash region concerns that family
    // alone.
    set_device(61);
    DTM_TEST_TREE_BUILDER tree;
    visits_add_lcell(tree);
    add_block(tree, {6, 79});
    // The memory block gets pair values on top of its arc; add_block for the same path has to come
    // first.
    add_pair_values(tree, {6, 79}, 770, 5);
    add_block(tree, {172, 46, 166});  // DDIO output of a pad at the side
    add_block(tree, {404, 166});      // DDIO output across the flash region
    add_block(tree, {172, 167});
    add_block(tree, {165});
    std::unique_ptr<DTM_NODE> root(tree.take());
    VISITS_CALCULATOR calc(root.get(), &m_store, false);
    // The three Hulm forms share a node between equal atoms, the three Quillstoke forms do not,
    // even where both read the same path.
    const struct
    {
        CDB_ATOM_TYPE type;
        std::vector<int> path;
        bool shared;
    } cases[] = {
        {CDB_ATOM_HULM_EC_ENUM, {6, 79}, true},
        {CDB_ATOM_HULM_DDIO_OUT_ENUM, {172, 46, 166}, true},
        {CDB_ATOM_HULM_DDIO_OE_ENUM, {172, 167}, true},
        {CDB_ATOM_QUILLSTOKE_DDIO_OUT_ENUM, {172, 46, 166}, false},
        {CDB_ATOM_QUILLSTOKE_DDIO_OE_ENUM, {172, 167}, false},
        {CDB_ATOM_QUILLSTOKE_DDIO_IN_ENUM, {165}, false},
    };
    // Unplaced: a family-61 device but not across the flash region.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        CDB_ATOM_NODE* a = m_netlist.add_atom(c.type);
        CDB_ATOM_NODE* b = m_netlist.add_atom(c.type);
        a->accept(&calc);
        b->accept(&calc);
        // Follows the row's path from the root to the node that the atom's copy should link to.
        DTM_NODE* expected = root.get();
        for (int e : c.path)
            expected = expected->get_node(visits_ne(e));
        ASSERT_NE(node_of(a), nullptr);
        EXPECT_EQ(node_of(a)->get_link(), expected);
        EXPECT_EQ(node_of(a) == node_of(b), c.shared);
    }
    // Across the flash region the DDIO output is looked up under 404, the Quillstoke form
    // always under 172.
    for (CDB_ATOM_TYPE type : {CDB_ATOM_HULM_DDIO_OUT_ENUM, CDB_ATOM_QUILLSTOKE_DDIO_OUT_ENUM})
    {
        SCOPED_TRACE(type);
        // With a new store the atom cannot pick up a util made by the unplaced atoms above, so the
        // lookup of the block node really takes place.
        TIS_MANAGER_IMPL store(0);
        store.set_device(new TIS_HULM_DEVICE(4));
        VISITS_CALCULATOR fresh(root.get(), &store, false);
        CDB_ATOM_NODE* across = m_netlist.add_atom(type);
        // Location 8 is the place (3, 7), which lies across the flash region of the device.
        CDB_TEST_NETLIST_BUILDER::set_location(across, 8, static_cast<DEV_ELEMENT_ENUM>(163));
        across->accept(&fresh);
        DTM_NODE* node = store.get_dtm_node(static_cast<unsigned>(across->get_id()));
        ASSERT_NE(node, nullptr);
        // Just the Hulm form changes from 172 to 404. The path below 404 has no side step, so it
        // goes on directly with 166.
        EXPECT_EQ(node->get_link(), type == CDB_ATOM_HULM_DDIO_OUT_ENUM
                                                   ? root->get_node(visits_ne(404), visits_ne(166))
                                                   : root->get_node(visits_ne(172), visits_ne(46), visits_ne(166)));
    }
}

TEST_F(HulmAtomVisits, QuillstokeDdioInputHalfCycleByTheRouteOfItsData)
{
    DTM_TEST_TREE_BUILDER tree;
    visits_add_lcell(tree);
    add_block(tree, {165});
    std::unique_ptr<DTM_NODE> root(tree.take());
    VISITS_CALCULATOR calc(root.get(), &m_store, false);
    // The DDIO input decides by the routing netlist, so the test builds one next to the atom
    // netlist.
    CDB_TEST_RE_NETLIST_BUILDER routing;
    int id = 1;
    // The data input reached through three routing elements, nearest first.
    auto ddio_in = [&](std::vector<int> types) {
        CDB_ATOM_NODE* atom = m_netlist.add_atom(CDB_ATOM_QUILLSTOKE_DDIO_IN_ENUM);
        CDB_ATOM_ITERM* term = CDB_TEST_NETLIST_BUILDER::add_iterm(atom, visit_in(7));
        routing.add_node(id++, static_cast<CDB_RE_TYPE>(1), atom);
        // The types are listed from the sink back, so the last one is the driver at the far end,
        // and the elements are created in signal order.
        CDB_RE_NODE* driver = routing.add_node(id++, static_cast<CDB_RE_TYPE>(types[2]));
        CDB_RE_NODE* line = routing.add_node(id++, static_cast<CDB_RE_TYPE>(types[1]));
        CDB_RE_NODE* sink = routing.add_node(id++, static_cast<CDB_RE_TYPE>(types[0]), atom, true);
        routing.connect(routing.add_single_output(driver, visit_out(0)), line, visit_in(0));
        // The last connection names the atom's input term, which ties the route to the data input
        // that the visit starts from.
        routing.connect(routing.add_single_output(line, visit_out(0)), sink, visit_in(7), 0, term);
        return atom;
    };
    // The two routes hold the same three types, with the last two swapped: 810 next to the sink
    // means half cycle, 2225 in that position does not. The order along the route decides and not
    // the mere presence of a type.
    CDB_ATOM_NODE* half = ddio_in({547, 810, 2225});
    CDB_ATOM_NODE* full = ddio_in({547, 2225, 810});
    for (CDB_ATOM_NODE* atom : {half, full})
        atom->accept(&calc);
    ASSERT_EQ(device()->get_num_utils(TIS_QUILLSTOKE_DDIO_IN_UTIL_ENUM), 2);
    EXPECT_TRUE(util<TIS_QUILLSTOKE_DDIO_IN_UTIL>(TIS_QUILLSTOKE_DDIO_IN_UTIL_ENUM, 0)
                    ->is_ddio_in_set_for_half_cycle_transfer());
    EXPECT_FALSE(util<TIS_QUILLSTOKE_DDIO_IN_UTIL>(TIS_QUILLSTOKE_DDIO_IN_UTIL_ENUM, 1)
                     ->is_ddio_in_set_for_half_cycle_transfer());
    // The half-cycle setting is part of what makes two inputs differ, so there are two utils and
    // two nodes.
    EXPECT_NE(node_of(half), node_of(full));
}
// --- PLLs ----------------------------------------------------------------------------------------

// The PLL node with its feedback delays and M-counter delay chain.
void add_pll_block(DTM_TEST_TREE_BUILDER& tree)
{
    // Has to come first, since add_pair_values walks an existing path and creates nothing.
    add_block(tree, {24, 28});
    add_pair_values(tree, {24, 28}, 625, 40);
    add_pair_values(tree, {24, 28}, 627, 50);
    // The value equals the index, so a delay read from the chain directly names the setting it
    // came from.
    for (int index = 0; index < 8; ++index)
        add_pair_values(tree, {24, 28}, 689, index, DTM_NODE::get_dtm_enum_for_index(index));
}

// A PLL of counter total N (the M counter) and nominal VCO period P with two input clocks, the
// first one connected; its delay-chain settings set already.
CDB_ATOM_NODE* add_pll(CDB_TEST_NETLIST_BUILDER& netlist, CDB_ATOM_TYPE type, int n, int period)
{
    CDB_ATOM_NODE* pll = netlist.add_atom(type);
    // Two input clocks are declared, which the two terms created below have to match.
    CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_NUM_OF_INCLK, 2);
    CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_TYPE, 1);
    CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_COUNTER_TOTAL_COUNT_BASE + 20, n);
    // A period of 0 leaves the attribute out altogether, so the table can test a missing period
    // apart from a negative one.
    if (period != 0)
        CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_NOMINAL_VCO_PERIOD, period);
    CDB_TEST_NETLIST_BUILDER::set_int_setting(pll, 146, 0);
    CDB_TEST_NETLIST_BUILDER::set_int_setting(pll, 147, 0);
    CDB_ATOM_NODE* source = netlist.add_atom(CDB_ATOM_HULM_IO_IBUF_ENUM);
    // Input clock 0 gets a real source.
    CDB_TEST_NETLIST_BUILDER::connect(source, visit_out(114), pll, visit_in(7), 0);
    CDB_TEST_NETLIST_BUILDER::add_iterm(pll, visit_in(7), 1);
    // Both clock terms are marked as used, so a missing jitter at clock 1 comes from the missing
    // source and not from the usage.
    for (int i = 0; i < 2; ++i)
        CDB_TEST_NETLIST_BUILDER::set_usage(pll->get_input_term_by_type(visit_in(7), i), visit_in(7));
    return pll;
}

TEST_F(HulmAtomVisits, PllInputClockJitter)
{
    // The same N and period give 35 on a plain part and 115 on a regulated one. A missing or
    // negative period and an N of 200 write no uncertainty at all, which is different from writing
    // 0.
    const struct
    {
        const char* what;
        int n, period;
        bool regulated;
        int jitter;  // 0: none written
    } cases[] = {
        {"N 10, period 1000", 10, 1000, false, 35},
        {"regulated part", 10, 1000, true, 115},
        {"no nominal VCO period", 10, 0, false, 0},
        {"negative period", 10, -1000, false, 0},
        {"N 200 gives no jitter", 200, 1000, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        set_device(c.regulated ? 61 : 14);
        dev_test_clear_trait_overrides();
        if (c.regulated)
        {
            // Without this match the trait would be set for a device other than the one the
            // current part belongs to, and the regulated row would test nothing.
            ASSERT_EQ(DEV_PART_MANAGER::get_device_of(QUILLSTOKE_PART), QUILLSTOKE_DEVICE);
            dev_test_override_device_trait(QUILLSTOKE_DEVICE, static_cast<DEV_DEVICE_TRAIT_ENUM>(20), true);
        }
        DTM_TEST_TREE_BUILDER tree;
        visits_add_lcell(tree);
        add_pll_block(tree);
        std::unique_ptr<DTM_NODE> root(tree.take());
        TIS_MANAGER_IMPL store(0);
        store.set_device(new TIS_HULM_DEVICE(4));
        VISITS_CALCULATOR calc(root.get(), &store, false);
        CDB_ATOM_NODE* plls[2];
        // Two equal PLLs: they share one node, while the jitter must be written for each of them.
        for (auto& pll : plls)
        {
            pll = add_pll(m_netlist, CDB_ATOM_HULM_PLL_ENUM, c.n, c.period);
            pll->accept(&calc);
        }
        EXPECT_EQ(store.get_dtm_node(static_cast<unsigned>(plls[1]->get_id())),
                  store.get_dtm_node(static_cast<unsigned>(plls[0]->get_id())));
        for (CDB_ATOM_NODE* pll : plls)
        {
            // Filled only if the lookup finds an entry, so the values are compared just in the
            // rows that expect a jitter.
            int v[4] = {};
            const bool written = store.get_uncertainty_by_gid(static_cast<unsigned>(pll->get_id()), visit_in(7), 0, 0,
                                                              static_cast<tis_delay_adder_types>(3), &v[0], &v[1],
                                                              &v[2], &v[3]);
            EXPECT_EQ(written, c.jitter != 0);
            if (written)
            {
                // The jitter widens the window on both sides: 35 is added for the maximum values
                // and -35 stands for the minimum ones.
                EXPECT_EQ(v[0], c.jitter);
                EXPECT_EQ(v[1], c.jitter);
                EXPECT_EQ(v[2], -c.jitter);
                EXPECT_EQ(v[3], -c.jitter);
            }
            // The second input clock is not connected.
            EXPECT_FALSE(store.get_uncertainty_by_gid(static_cast<unsigned>(pll->get_id()), visit_in(7), 0, 1,
                                                      static_cast<tis_delay_adder_types>(3), &v[0], &v[1], &v[2],
                                                      &v[3]));
        }
    }
    // Removes the trait of the regulated row, which would otherwise outlive this test.
    dev_test_clear_trait_overrides();
}

TEST_F(HulmAtomVisits, PllDelayChainsAndCpriFeedback)
{
    DTM_TEST_TREE_BUILDER tree;
    visits_add_lcell(tree);
    add_pll_block(tree);
    std::unique_ptr<DTM_NODE> root(tree.take());
    VISITS_CALCULATOR calc(root.get(), &m_store, false);

    // Clock output 2 driven by counter 12 reads setting 166 into entry 16.
    CDB_ATOM_NODE* pll = add_pll(m_netlist, CDB_ATOM_HULM_PLL_ENUM, 10, 1000);
    // The attributes form one block of CUT_PLL_CLK_LITERAL_MAX entries for each literal, so 22
    // picks the block and 2 the clock output within it.
    CDB_TEST_NETLIST_BUILDER::set_attribute(pll, CUT_ATTR_PLL_CLK_COUNTER_BASE + 22 * CUT_PLL_CLK_LITERAL_MAX + 2, 12);
    // 7 and, in the next line, 3 are different values, so the checks below can tell which setting
    // reached which entry.
    CDB_TEST_NETLIST_BUILDER::set_int_setting(pll, 166, 7);
    CDB_TEST_NETLIST_BUILDER::set_int_setting(pll, 162, 3);
    pll->accept(&calc);
    auto* util = dynamic_cast<TIS_HULM_PLL_UTIL*>(device()->get_util(TIS_HULM_PLL_UTIL_ENUM, 0));
    ASSERT_NE(util, nullptr);
    EXPECT_EQ(util->get_block_type(), 2);
    EXPECT_EQ(util->get_eng_delay_chain_bit_setting(16), 7);
    // An entry that no setting of this test gives another value than 0, as a check that 7 was not
    // written to a neighbour.
    EXPECT_EQ(util->get_eng_delay_chain_bit_setting(14), 0);
    // Setting 162 ends up in entry 6, read as the 3 set above.
    EXPECT_EQ(util->get_eng_delay_chain_bit_setting(6), 3);

    // Larkspur: without CPRI feedback the indexes keep their constructed value.
    CDB_ATOM_NODE* plain = add_pll(m_netlist, CDB_ATOM_LARKSPUR_PLL_ENUM, 11, 1000);
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(plain, 34, 16);
    plain->accept(&calc);
    util = dynamic_cast<TIS_HULM_PLL_UTIL*>(device()->get_util(TIS_HULM_PLL_UTIL_ENUM, 1));
    ASSERT_NE(util, nullptr);
    EXPECT_FALSE(util->get_is_cpri_feedback());
    // -1 marks an index that was not determined, which keeps it apart from the real channel or
    // quad 0 checked further down.
    EXPECT_EQ(util->get_pll_index(), -1);
    EXPECT_EQ(util->get_channel_index(), -1);
    EXPECT_EQ(util->get_quad_index(), -1);

    // With it, an unplaced PLL is number 1, and the feedback source without a location gives
    // channel and quad 0.
    CDB_ATOM_NODE* cpri = add_pll(m_netlist, CDB_ATOM_LARKSPUR_PLL_ENUM, 12, 1000);
    // Setting 34 makes the difference: 16 above leaves the CPRI feedback off, 17 turns it on.
    CDB_TEST_NETLIST_BUILDER::set_enum_setting(cpri, 34, 17);
    // The feedback source at input 57 is what channel and quad are derived from, so the atom needs
    // this connection before its visit.
    CDB_TEST_NETLIST_BUILDER::connect(m_netlist.add_atom(CDB_ATOM_HULM_IO_IBUF_ENUM), visit_out(114), cpri, visit_in(57));
    cpri->accept(&calc);
    util = dynamic_cast<TIS_HULM_PLL_UTIL*>(device()->get_util(TIS_HULM_PLL_UTIL_ENUM, 2));
    ASSERT_NE(util, nullptr);
    EXPECT_TRUE(util->get_is_cpri_feedback());
    EXPECT_EQ(util->get_pll_index(), 1);
    EXPECT_EQ(util->get_channel_index(), 0);
    EXPECT_EQ(util->get_quad_index(), 0);
}
}  // namespace
