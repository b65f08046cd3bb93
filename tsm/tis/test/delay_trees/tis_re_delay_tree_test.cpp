// Delay-tree nodes: packed fields and their limits, power states, the child list and key order,
// destruction of deep chains; trees built from the routing netlist; comparison, validity and
// the text dump.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "cdb_atom_test.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_test.h"
#include "cfg_test.h"
#include "dbs_translator.h"
#include "kelmarsk_test.h"
#include "mem.h"
#include "msg_test.h"
#include "test_file_replace_failure.h"
#include "tis_re_atom_node.h"
#include "tis_test_tree.h"
#include "tis_test_enums.h"

namespace
{

// A node owns the subtree under it: a copy sharing its child links would delete them twice.
// That holds for a caller's class derived from the base, which declares no copy of its own.
struct CALLER_NODE : TIS_RE_DELAY_TREE_NODE
{
    // These four overrides have the smallest bodies that make the class concrete; their results
    // are not used.
    void set_is_fdim(bool) override {}
    int get_leim_idx() const override { return -1; }
    bool equal_node(TIS_RE_DELAY_TREE_NODE*, bool, std::ostream&) override { return false; }
    int compare_node(TIS_RE_DELAY_TREE_NODE*) override { return 0; }
};
// An abstract class counts as not copy constructible whatever it declares, so the check below
// would prove nothing about the base if this class were abstract.
static_assert(!std::is_abstract_v<CALLER_NODE>);
// Both ways of copying have to be ruled out, since assignment would share the child links just as
// construction would.
template <class NODE>
constexpr bool not_copyable = !std::is_copy_constructible_v<NODE> && !std::is_copy_assignable_v<NODE>;
static_assert(not_copyable<TIS_FPGA_RE_DELAY_TREE_NODE> && not_copyable<CALLER_NODE>);

// Keeps the debug messages alone, in the order they were captured, so that tests can compare the
// whole list and notice an extra line.
std::vector<std::string> debug_lines()
{
    std::vector<std::string> lines;
    for (const MSG_TEST_RECORD& record : msg_test_get_messages())
        if (record.kind == MSG_TEST_DEBUG)
            lines.push_back(record.text);
    return lines;
}

// A missing file gives an empty string and no failure of its own.
std::string read_tree_file(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class DelayTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        msg_test_start_capture();
        tis_test_tree_setup();
        manager = std::make_unique<TIS_TEST_TREE_MANAGER>();
    }
    // Undoes SetUp in reverse: the manager goes before the fixture it was created on, and the
    // capture stops last.
    void TearDown() override
    {
        manager.reset();
        tis_test_tree_reset();
        msg_test_stop_capture();
    }
    std::unique_ptr<TIS_TEST_TREE_MANAGER> manager;
};

// --- Node -----------------------------------------------------------------------------------

TEST_F(DelayTree, FieldLimits)
{
    // One node serves all the cases, so a setter that spilled into a neighbouring field would
    // leave traces for the checks at the end.
    auto node = tis_test_node(manager.get(), 7);
    struct CASE
    {
        const char* what;
        std::function<void()> set;
        std::function<int()> read;
        int expected;           // read back after set
        const char* fatal;      // or the fatal text
    };
    // The lambdas copy this plain pointer, while the unique pointer above stays the owner.
    TIS_RE_DELAY_TREE_NODE* n = node.get();
    // Each limit is tried on both sides. A signed field of 12 bits spans -2048 to 2047, and
    // unsigned ones of 2, 14 and 16 bits end at 3, 16383 and 65535. The fan-out count is the
    // exception: it reports nothing and drops the high bits, so 65 = 64 + 1 reads back as 1.
    const CASE cases[] = {
        {"sub-location -1", [n] { n->set_sub_loc(-1); }, [n] { return n->get_sub_loc(); }, -1, nullptr},
        {"sub-location -2048", [n] { n->set_sub_loc(-2048); }, [n] { return n->get_sub_loc(); }, -2048, nullptr},
        {"sub-location 2047", [n] { n->set_sub_loc(2047); }, [n] { return n->get_sub_loc(); }, 2047, nullptr},
        {"sub-location 2048", [n] { n->set_sub_loc(2048); }, nullptr, 0,
         "Sub-location is too large to be stored in TIS_RE_DELAY_TREE_NODE"},
        {"sub-location -2049", [n] { n->set_sub_loc(-2049); }, nullptr, 0,
         "Sub-location is too large to be stored in TIS_RE_DELAY_TREE_NODE"},
        {"LEIM -1", [n] { n->set_leim_idx(-1); }, [n] { return n->get_leim_idx(); }, -1, nullptr},
        {"LEIM 2047", [n] { n->set_leim_idx(2047); }, [n] { return n->get_leim_idx(); }, 2047, nullptr},
        {"LEIM 2048", [n] { n->set_leim_idx(2048); }, nullptr, 0,
         "LEIM index is too large to be stored in TIS_FPGA_RE_DELAY_TREE_NODE"},
        {"LEIM -2049", [n] { n->set_leim_idx(-2049); }, nullptr, 0,
         "LEIM index is too large to be stored in TIS_FPGA_RE_DELAY_TREE_NODE"},
        {"port 3", [n] { n->set_physical_port(3); }, [n] { return n->get_physical_port(); }, 3, nullptr},
        {"port 4", [n] { n->set_physical_port(4); }, nullptr, 0,
         "Physical port number is too large to be stored in TIS_RE_DELAY_TREE_NODE"},
        {"RE type 16383", [n] { n->set_re_type(re(16383)); }, [n] { return static_cast<int>(n->get_re_type()); },
         16383, nullptr},
        {"RE type 16384", [n] { n->set_re_type(re(16384)); }, nullptr, 0,
         "INT value of RE type is too large for TIS_RE_DELAY_TREE_NODE"},
        {"iterm 65535", [n] { n->set_iterm_type(in(65535)); }, [n] { return static_cast<int>(n->get_iterm_type()); },
         65535, nullptr},
        {"iterm 65536", [n] { n->set_iterm_type(in(65536)); }, nullptr, 0,
         "INT value of input port too large for TIS_RE_DELAY_TREE_NODE"},
        {"oterm 16383", [n] { n->set_oterm_type(out(16383)); },
         [n] { return static_cast<int>(n->get_oterm_type()); }, 16383, nullptr},
        {"oterm 16384", [n] { n->set_oterm_type(out(16384)); }, nullptr, 0,
         "INT value of output port too large for TIS_RE_DELAY_TREE_NODE"},
        {"fan-out count keeps six bits", [n] { n->set_num_ioclkmux_fanout(65); },
         [n] { return static_cast<int>(n->get_num_ioclkmux_fanout()); }, 1, nullptr},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Rows that expect a fatal error have no read function, and calling an empty std::function
        // throws, so they must not reach the read below.
        if (c.fatal != nullptr)
        {
            EXPECT_FATAL_INTERNAL_ERROR(c.set(), c.fatal, "TIS");
            continue;
        }
        c.set();
        EXPECT_EQ(c.read(), c.expected);
    }
    // Neighbouring fields in the packed units are untouched by the setters above.
    EXPECT_FALSE(n->is_src());
    EXPECT_FALSE(n->is_dest());
    EXPECT_EQ(n->get_gid(), 7u);
}

TEST_F(DelayTree, FreshNodeAndPowerStates)
{
    // The set is filled before the nodes are made, because a node gets its power state at
    // creation: gid 9 starts with 162 and gid 8 with 0.
    manager->low_power_gids = {9};
    auto plain = tis_test_node(manager.get(), 8);
    auto low_power = tis_test_node(manager.get(), 9);
    EXPECT_EQ(plain->get_power_state(), 0);
    EXPECT_EQ(low_power->get_power_state(), 162);
    EXPECT_EQ(plain->get_sub_loc(), -1);
    EXPECT_EQ(plain->get_leim_idx(), -1);
    // This and the next value are what a node holds before a port is set. Wires inside a routed
    // tree show the same two, as the branching test checks.
    EXPECT_EQ(plain->get_iterm_type(), 14177);
    EXPECT_EQ(plain->get_oterm_type(), 15141);
    // The value is stored as a float. Floats of this size are 2048 apart, so -2.1e10 becomes
    // -20999999488, and a comparison with the double literal fails. Code that looks for this value
    // has to compare with the float.
    EXPECT_EQ(plain->get_to_destination_delay(), -2.1e10f);
    EXPECT_NE(static_cast<double>(plain->get_to_destination_delay()), -2.1e10);

    // 161 and 162 are kept and other values read back as 0. The 5 follows 162, so the test also
    // shows that a refused state does not leave the earlier one in place.
    for (int state : {161, 162, 5, 0})
    {
        plain->set_power_state(static_cast<DTM_NODE_ENUM>(state));
        EXPECT_EQ(plain->get_power_state(), state == 161 || state == 162 ? state : 0) << state;
    }

    // A node made without create_node() has all gid bits set, and an RE type one past the largest
    // that the regression-test bins accept.
    TIS_FPGA_RE_DELAY_TREE_NODE empty;
    EXPECT_EQ(empty.get_gid(), ~0u);
    EXPECT_EQ(empty.get_re_type(), 2689);

    // Node 8 was made before its gid entered the set, so it can get 162 only from the update. Node
    // 10 is made after the change.
    manager->low_power_gids = {8, 10};
    plain->add_child(tis_test_node(manager.get(), 10).release());
    plain->cast_to_fpga_re_delay_tree_node()->update_power_state(manager.get(), true);
    EXPECT_EQ(plain->get_power_state(), 162);
    EXPECT_EQ(plain->get_first_child()->get_power_state(), 162);

    // The family is checked when a node is created, so the manager itself can be set up for family
    // 13 without an error.
    TIS_TEST_TREE_MANAGER other_family(13);
    EXPECT_FATAL_INTERNAL_ERROR(TIS_RE_DELAY_TREE_NODE::create_node(nullptr, 1, re(3), &other_family, nullptr),
                                "Unsupported device family.", "TIS");
}

TEST_F(DelayTree, ChildListAndKeyOrder)
{
    auto root = tis_test_node(manager.get(), 1);
    // add_child() puts the new child at the front of the list, so adding 11, 12 and 13 gives 13,
    // 12, 11. Code that needs a fixed order has to sort.
    for (unsigned gid : {11u, 12u, 13u})
        root->add_child(tis_test_node(manager.get(), gid).release());
    std::vector<unsigned> order;
    for (auto* child = root->get_first_child(); child != nullptr; child = child->get_next_sibling())
        order.push_back(child->get_gid());
    EXPECT_EQ(order, (std::vector<unsigned>{13, 12, 11}));
    EXPECT_EQ(root->get_num_children(), 3);
    EXPECT_EQ(root->find_child_with_gid(12)->get_gid(), 12u);
    EXPECT_EQ(root->find_child_with_gid(14), nullptr);

    int count = 0;
    // The number of children comes back through the first argument, and the array is a new one
    // holding pointers to the same nodes. The caller frees the array with delete[], while the
    // nodes still belong to the root.
    TIS_RE_DELAY_TREE_NODE** sorted = root->sort_children_into_array(count, TIS_RE_NODE_COMPARE_BY_KEY);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(sorted[0]->get_gid(), 11u);
    EXPECT_EQ(sorted[2]->get_gid(), 13u);
    delete[] sorted;
    // 0 is not one of the known orders and has to be refused instead of giving an unsorted array.
    int wrong = 0;
    EXPECT_FATAL_INTERNAL_ERROR(root->sort_children_into_array(wrong, static_cast<TIS_RE_NODE_COMPARE_ENUM>(0)),
                                "Invalid TIS_RE_NODE_COMPARE_ENUM", "TIS");

    // Key order: gid, iterm type, literal index, LEIM index (signed); port and fan-out count
    // take no part.
    auto a = tis_test_node(manager.get(), 5);
    // With equal gids, and ports and literal indices still untouched, the later keys have to
    // decide.
    auto b = tis_test_node(manager.get(), 5);
    a->set_leim_idx(-1);
    b->set_leim_idx(3);
    // -1 sorts before 3, so the LEIM index is compared as signed; as unsigned, -1 would be the
    // largest value.
    EXPECT_EQ(a->compare_node(b.get()), -1);
    EXPECT_EQ(b->compare_node(a.get()), 1);
    // Puts the LEIM indices level again, so that the port and the fan-out count are the only
    // differences left, and these must not matter.
    b->set_leim_idx(-1);
    b->set_physical_port(2);
    b->set_num_ioclkmux_fanout(4);
    EXPECT_EQ(a->compare_node(b.get()), 0);
    // The literal index is an earlier key than the LEIM index. Now a has 1 against 0 and sorts
    // last.
    a->set_iterm_literal_idx(1);
    EXPECT_EQ(a->compare_node(b.get()), 1);
    // Read as a signed number, this gid would be negative and sort before 5.
    auto big = tis_test_node(manager.get(), 0x80000005u);
    EXPECT_EQ(a->compare_node(big.get()), -1);  // gids compare unsigned
}

// A chain is the worst shape for a recursive destructor, which would need one stack frame for each
// of its 50001 nodes. The destructor therefore has to walk the tree without calling itself.
TEST_F(DelayTree, DeepChainIsDestroyedWithoutRecursion)
{
    TIS_RE_DELAY_TREE_NODE* root = tis_test_node(manager.get(), 0).release();
    TIS_RE_DELAY_TREE_NODE* tail = root;
    for (unsigned i = 1; i <= 50000; ++i)
    {
        TIS_RE_DELAY_TREE_NODE* next = tis_test_node(manager.get(), i).release();
        // The parent takes ownership of the released node, so the root alone owns the whole chain
        // and one delete is enough.
        tail->add_child(next);
        tail = next;
    }
    delete root;  // would exhaust the stack if it recursed
    SUCCEED();
}

TEST_F(DelayTree, ChunkAllocatedTreeIsReleasedInPlace)
{
    MEM_UTILS_CHUNK_ALLOC alloc;
    // With an allocator passed in, the memory belongs to the allocator, so this root must not be
    // deleted or put into a unique pointer.
    TIS_RE_DELAY_TREE_NODE* root =
        TIS_RE_DELAY_TREE_NODE::create_node(&alloc, 1, re(3), manager.get(), nullptr);
    for (unsigned gid = 2; gid < 200; ++gid)
        root->add_child(TIS_RE_DELAY_TREE_NODE::create_node(&alloc, gid, re(3), manager.get(), nullptr));
    // The root and the children 2 to 199 make 199 nodes. The bound is a lower one, as the
    // allocator may count more than the nodes themselves.
    EXPECT_GE(alloc.get_allocated_bytes(), 199 * sizeof(TIS_FPGA_RE_DELAY_TREE_NODE));
    root->free_non_chunk_data();  // frees nothing: the allocator does
}

// --- Creation from the routing netlist -------------------------------------------------------

struct TREE_TEST_DESIGN
{
    CDB_TEST_NETLIST_BUILDER atoms{static_cast<DEV_FAMILY_ENUM>(12)};
    CDB_TEST_RE_NETLIST_BUILDER routing;
};

TEST_F(DelayTree, OneDriverThreeSinks)
{
    TREE_TEST_DESIGN d;
    // The atom netlist takes its chip entry from the current revision, so the revision has to be
    // opened and the entry with the routing netlist set before the entry is fetched.
    cdb_test_open_revision("rev");
    CDB_TEST_CHIP_ENTRY chip;
    chip.re_netlist = d.routing.get_netlist();
    cdb_test_set_chip_entry(chip);
    d.atoms.set_chip_db_entry(hdb_get_current_name_mgr()->get_cmp_entry()->get_db_entries()->get_chip_db_entry());

    CDB_ATOM_NODE* driver = d.atoms.add_atom(static_cast<CDB_ATOM_TYPE>(1));
    CDB_RE_NODE* source = d.routing.add_node(150, re(500), driver);
    CDB_RE_OBJECT* output = d.routing.add_single_output(source, out(7));
    const int ports[] = {4, 5, 6};
    // Sink i differs from the others in every field: gid 110 + i, port 4 + i, literal i, LEIM 20 +
    // i. A value that ended up in the wrong field or on the wrong leaf would show.
    for (int i = 0; i < 3; ++i)
    {
        CDB_ATOM_NODE* sink_atom = d.atoms.add_atom(static_cast<CDB_ATOM_TYPE>(1));
        CDB_ATOM_ITERM* pin = CDB_TEST_NETLIST_BUILDER::add_iterm(sink_atom, in(ports[i]), i);
        CDB_RE_NODE* sink = d.routing.add_node(110 + i, re(501), sink_atom, true);
        d.routing.connect(output, sink, in(ports[i]), i, pin);
        d.routing.set_leim_number(pin, 20 + i);
    }
    // Without an allocator the nodes are on the heap, and the unique pointer frees the whole tree
    // through its root.
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root(
        TIS_RE_DELAY_TREE_NODE::create_tree(nullptr, source, manager.get(), nullptr));
    EXPECT_TRUE(root->is_src());
    EXPECT_EQ(root->get_gid(), 150u);
    std::vector<unsigned> gids;
    for (auto* leaf = root->get_first_child(); leaf != nullptr; leaf = leaf->get_next_sibling())
    {
        gids.push_back(leaf->get_gid());
        // The leaves do not come in the order they were connected, so the index of the sink is
        // worked out from its gid: 112 is sink 2.
        const int i = static_cast<int>(leaf->get_gid()) - 110;
        EXPECT_TRUE(leaf->is_dest());
        EXPECT_EQ(leaf->get_iterm_type(), ports[i]);
        EXPECT_EQ(leaf->get_iterm_literal_idx(), i);
        EXPECT_EQ(leaf->get_sub_loc(), 10 + i);
        EXPECT_EQ(leaf->get_leim_idx(), 20 + i);
        // This is the port of the driver's output, not one of the sink: the nodes right under the
        // root carry the port through which the net leaves the driver.
        EXPECT_EQ(leaf->get_oterm_type(), 7);
    }
    // The reverse of the order of connection, since each new child goes to the front of the list.
    EXPECT_EQ(gids, (std::vector<unsigned>{112, 111, 110}));
    EXPECT_TRUE(root->is_tree_valid());
}

TEST_F(DelayTree, BranchingRouteAndAtomNodes)
{
    TREE_TEST_DESIGN d;
    // The net runs from the driver 150 to wire 0 and splits there: one branch goes through wire 1
    // to sink 120, the other straight to sink 121.
    CDB_ATOM_NODE* driver = d.atoms.add_atom(static_cast<CDB_ATOM_TYPE>(1));
    CDB_ATOM_NODE* sink_atom = d.atoms.add_atom(static_cast<CDB_ATOM_TYPE>(1));
    CDB_ATOM_ITERM* pin_a = CDB_TEST_NETLIST_BUILDER::add_iterm(sink_atom, in(4));
    CDB_ATOM_ITERM* pin_b = CDB_TEST_NETLIST_BUILDER::add_iterm(sink_atom, in(5));
    CDB_RE_NODE* source = d.routing.add_node(150, re(500), driver);
    CDB_RE_NODE* wire = d.routing.add_node(TIS_TEST_WIRE_0, re(3));
    CDB_RE_NODE* branch_a = d.routing.add_node(TIS_TEST_WIRE_1, re(3));
    CDB_RE_NODE* sink_a = d.routing.add_node(120, re(501), sink_atom, true);
    CDB_RE_NODE* sink_b = d.routing.add_node(121, re(501), sink_atom, true);
    d.routing.connect(d.routing.add_single_output(source, out(7)), wire, in(1));
    // Both branches start from this one output. A split is a single output with several targets; a
    // wire with two outputs would not be accepted as part of a tree.
    CDB_RE_OBJECT* wire_out = d.routing.add_single_output(wire, out(2));
    d.routing.connect(wire_out, branch_a, in(1));
    d.routing.connect(wire_out, sink_b, in(5), 0, pin_b);
    d.routing.connect(d.routing.add_single_output(branch_a, out(2)), sink_a, in(4), 0, pin_a);

    TIS_RE_ATOM_NODE driver_node(nullptr, true, 150, re(500), static_cast<CDB_ATOM_TYPE>(1), 0);
    // Sink 120 has an atom node here and sink 121 does not, which lets the test see both outcomes
    // of the lookup.
    TIS_RE_ATOM_NODE sink_node(nullptr, false, 120, re(501), static_cast<CDB_ATOM_TYPE>(1), 1);
    std::map<unsigned, TIS_RE_ATOM_NODE*> map{{150, &driver_node}, {120, &sink_node}};
    // Declared after the map and the atom nodes, so the tree is destroyed first and its leaf does
    // not outlive the atom node it points to.
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root(TIS_RE_DELAY_TREE_NODE::create_tree(nullptr, source, manager.get(), &map));
    EXPECT_EQ(driver_node.get_out_node(), root.get());
    EXPECT_EQ(map.size(), 2u);  // only read: a sink gid without an entry adds none

    TIS_RE_DELAY_TREE_NODE* first = root->get_first_child();
    ASSERT_NE(first, nullptr);
    // Wire 0 is the root's only child and so carries the driver's output port.
    EXPECT_EQ(first->get_oterm_type(), 7);
    TIS_RE_DELAY_TREE_NODE* via_branch = first->find_child_with_gid(TIS_TEST_WIRE_1);
    ASSERT_NE(via_branch, nullptr);
    EXPECT_EQ(via_branch->get_oterm_type(), 15141);  // only the root's children carry one
    // The wire was connected through input 1, yet it keeps the value of a fresh node: the input
    // port is recorded on sinks, not on wires.
    EXPECT_EQ(via_branch->get_iterm_type(), 14177);
    EXPECT_EQ(via_branch->get_first_child()->get_atom_node(), &sink_node);
    // A sink whose gid is not in the map gets a null atom node, so users of the tree have to
    // expect null here.
    EXPECT_EQ(first->find_child_with_gid(121)->get_atom_node(), nullptr);
    EXPECT_TRUE(root->is_tree_valid());
}

// A routing that loops back, rejoins itself, or goes through an element without exactly one
// output: the branch ends at that element with one error naming it and the driver, and the tree
// is built.  Each case runs in a child that a hang or a crash fails.
TEST_F(DelayTree, RoutingThatIsNoTreeEndsItsBranchWithAnError)
{
    enum SHAPE
    {
        LOOPS_BACK,
        REJOINS,
        WITHOUT_OUTPUT,
        TWO_OUTPUTS,
        SINK_WITHOUT_INPUT,
        SINK_WITHOUT_ATOM
    };
    // The element is the one the error must name. For a net that rejoins itself this is wire 2,
    // reached both through wire 1 and directly from wire 0.
    struct CASE
    {
        const char* name;
        SHAPE shape;
        unsigned id;
        unsigned element;
    };
    // The ids group the cases by cause: 337014 for an element reached a second time, 337015 for
    // one without exactly one output, and 337016 for a sink that cannot be tied to an input of its
    // atom.
    const CASE cases[] = {
        {"loops back", LOOPS_BACK, 337014, TIS_TEST_WIRE_0},
        {"rejoins itself", REJOINS, 337014, TIS_TEST_WIRE_2},
        {"a wire without an output", WITHOUT_OUTPUT, 337015, TIS_TEST_WIRE_2},
        {"a wire with two outputs", TWO_OUTPUTS, 337015, TIS_TEST_WIRE_2},
        {"a sink without its atom's input", SINK_WITHOUT_INPUT, 337016, 120},
        {"a sink without its atom", SINK_WITHOUT_ATOM, 337016, 120},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.name);
        // driver -> wire 0 -> wire 1 -> wire 2 -> sink, with the case's odd edge or wire 2.
        TREE_TEST_DESIGN d;
        CDB_ATOM_NODE* driver = d.atoms.add_atom(static_cast<CDB_ATOM_TYPE>(1));
        CDB_ATOM_NODE* sink_atom = d.atoms.add_atom(static_cast<CDB_ATOM_TYPE>(1));
        CDB_ATOM_ITERM* pin = CDB_TEST_NETLIST_BUILDER::add_iterm(sink_atom, in(4));
        CDB_RE_NODE* source = d.routing.add_node(150, re(500), driver);
        CDB_RE_NODE* wires[3];
        CDB_RE_OBJECT* outputs[3];
        // Holds the output at the current end of the chain, from which the next element is
        // connected.
        CDB_RE_OBJECT* last = d.routing.add_single_output(source, out(7));
        for (unsigned i = 0; i < 3; ++i)
        {
            wires[i] = d.routing.add_node(TIS_TEST_WIRE_0 + i, re(3));
            d.routing.connect(last, wires[i], in(1));
            // Leaves the loop before wire 2 gets an output, so the last output is still that of
            // wire 1. The sink then hangs off wire 1, next to the dead end.
            if (i == 2 && c.shape == WITHOUT_OUTPUT)
                break;
            // The case with two outputs needs add_output() for the first of them as well; its
            // second one is added after the loop.
            last = outputs[i] = i == 2 && c.shape == TWO_OUTPUTS ? d.routing.add_output(wires[i], out(2))
                                                                 : d.routing.add_single_output(wires[i], out(2));
        }
        if (c.shape == TWO_OUTPUTS)
            d.routing.add_output(wires[2], out(3));
        // Wire 2 feeds wire 0 again and, below, the sink too. Following the net blindly would go
        // round forever.
        if (c.shape == LOOPS_BACK)
            d.routing.connect(last, wires[0], in(1));
        // No loop here, but wire 2 now has two parents, which a tree cannot have.
        if (c.shape == REJOINS)
            d.routing.connect(outputs[0], wires[2], in(1));
        // The sink is connected in all the cases. In the last two it lacks its atom or the atom's
        // input, while the wires before it are in order.
        d.routing.connect(last, d.routing.add_node(120, re(501), c.shape == SINK_WITHOUT_ATOM ? nullptr : sink_atom, true),
                          in(4), 0, c.shape == SINK_WITHOUT_INPUT ? nullptr : pin);

        // The statement runs in a child process, so its messages, its alarm and its exit do not
        // touch the parent, and the cases need no clearing in between. A hang is ended by the
        // alarm signal after 20 seconds, which is not an exit with code 0. The child exits with 0
        // only if there is exactly one error, with the right id and opening words, and the tree is
        // valid. Errors are printed so that a failing case can show them.
        EXPECT_EXIT(
            {
                alarm(20);
                std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root(
                    TIS_RE_DELAY_TREE_NODE::create_tree(nullptr, source, manager.get(), nullptr));
                std::vector<MSG_TEST_RECORD> errors;
                for (const MSG_TEST_RECORD& record : msg_test_get_messages())
                    if (record.kind == MSG_TEST_ERROR || record.kind == MSG_TEST_INTERNAL_ERROR)
                        errors.push_back(record);
                // The driver has no name: its id names it.
                const std::string named = "Routing element " + std::to_string(c.element) +
                                          " of the net driven by #" + std::to_string(driver->get_id()) + " ";
                const bool refused = errors.size() == 1 && errors[0].kind == MSG_TEST_ERROR &&
                                     errors[0].id == c.id && errors[0].text.rfind(named, 0) == 0;
                for (const MSG_TEST_RECORD& record : errors)
                    std::fprintf(stderr, "%u: %s\n", record.id, record.text.c_str());
                std::exit(refused && root->is_tree_valid() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// The count is of different output buffers behind the clocked registers, not of the registers.
// Five leaves with two buffers among them have to give 2.
TEST_F(DelayTree, IoClockMultiplexerCountsDistinctBuffers)
{
    {
        TREE_TEST_DESIGN d;
        CDB_ATOM_NODE* driver = d.atoms.add_atom(static_cast<CDB_ATOM_TYPE>(1));
        CDB_RE_NODE* mux = d.routing.add_node(160, re(225), driver);
        CDB_RE_OBJECT* output = d.routing.add_single_output(mux, out(3));
        unsigned gid = 130;
        // Each round makes a pad, the buffer that drives it, and two registers that feed the
        // buffer. This wiring is in the atom netlist alone; the routing holds just the clock net.
        for (int pad_index = 0; pad_index < 2; ++pad_index)
        {
            CDB_ATOM_NODE* pad = d.atoms.add_atom(static_cast<CDB_ATOM_TYPE>(1));
            CDB_TEST_NETLIST_BUILDER::add_kind(pad, CDB_ATOM_KIND_IO_PAD);
            CDB_ATOM_NODE* obuf = d.atoms.add_atom(static_cast<CDB_ATOM_TYPE>(1));
            CDB_TEST_NETLIST_BUILDER::add_kind(obuf, CDB_ATOM_KIND_IO_OBUF);
            // The two buffers get different locations, 40 and 41.
            CDB_TEST_NETLIST_BUILDER::set_location(obuf, 40 + pad_index, static_cast<DEV_ELEMENT_ENUM>(0));
            CDB_TEST_NETLIST_BUILDER::connect(obuf, out(1), pad, in(1));
            for (int r = 0; r < 2; ++r)
            {
                CDB_ATOM_NODE* reg = d.atoms.add_atom(static_cast<CDB_ATOM_TYPE>(397));
                CDB_TEST_NETLIST_BUILDER::add_kind(reg, CDB_ATOM_KIND_IO_REG);
                // The two registers feed different inputs of the same buffer, 20 and 22, so both
                // lead to one buffer and may add just one to the count.
                CDB_TEST_NETLIST_BUILDER::connect(reg, out(2), obuf, in(20 + 2 * r));
                CDB_ATOM_ITERM* clk = CDB_TEST_NETLIST_BUILDER::add_iterm(reg, in(9));
                // The multiplexer drives the register's clock input. The buffer is therefore not
                // on this net and has to be found from the leaf's atom through the register's
                // output.
                d.routing.connect(output, d.routing.add_node(gid++, re(501), reg, true), in(9), 0, clk);
            }
        }
        // A register of type 400 has no buffer.
        CDB_ATOM_NODE* other = d.atoms.add_atom(static_cast<CDB_ATOM_TYPE>(400));
        CDB_TEST_NETLIST_BUILDER::add_kind(other, CDB_ATOM_KIND_IO_REG);
        CDB_ATOM_ITERM* clk = CDB_TEST_NETLIST_BUILDER::add_iterm(other, in(9));
        d.routing.connect(output, d.routing.add_node(gid++, re(501), other, true), in(9), 0, clk);

        std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root(
            TIS_RE_DELAY_TREE_NODE::create_tree(nullptr, mux, manager.get(), nullptr));
        // Two pads with two registers each, and the one register without a buffer, make five
        // leaves.
        EXPECT_EQ(root->get_num_children(), 5);
        EXPECT_EQ(root->get_num_ioclkmux_fanout(), 2u);
    }
}

// The same wiring as in the counting test, cut down to one pad, one buffer and one register, so
// that a count of 0 has to come from the option. The option is set before the tree is created, as
// the count is part of the creation.
TEST_F(DelayTree, IoClockMultiplexerSwitchOff)
{
    cfg_set_on("TIS_DO_IOCLKMUX_FANOUT_DEPENDENT_DELAY", false);
    TREE_TEST_DESIGN d;
    CDB_ATOM_NODE* driver = d.atoms.add_atom(static_cast<CDB_ATOM_TYPE>(1));
    CDB_RE_NODE* mux = d.routing.add_node(160, re(225), driver);
    CDB_RE_OBJECT* output = d.routing.add_single_output(mux, out(3));
    CDB_ATOM_NODE* pad = d.atoms.add_atom(static_cast<CDB_ATOM_TYPE>(1));
    CDB_TEST_NETLIST_BUILDER::add_kind(pad, CDB_ATOM_KIND_IO_PAD);
    CDB_ATOM_NODE* obuf = d.atoms.add_atom(static_cast<CDB_ATOM_TYPE>(1));
    CDB_TEST_NETLIST_BUILDER::add_kind(obuf, CDB_ATOM_KIND_IO_OBUF);
    CDB_TEST_NETLIST_BUILDER::set_location(obuf, 40, static_cast<DEV_ELEMENT_ENUM>(0));
    CDB_TEST_NETLIST_BUILDER::connect(obuf, out(1), pad, in(1));
    CDB_ATOM_NODE* reg = d.atoms.add_atom(static_cast<CDB_ATOM_TYPE>(397));
    CDB_TEST_NETLIST_BUILDER::add_kind(reg, CDB_ATOM_KIND_IO_REG);
    CDB_TEST_NETLIST_BUILDER::connect(reg, out(2), obuf, in(20));
    CDB_ATOM_ITERM* clk = CDB_TEST_NETLIST_BUILDER::add_iterm(reg, in(9));
    d.routing.connect(output, d.routing.add_node(130, re(501), reg, true), in(9), 0, clk);
    std::unique_ptr<TIS_RE_DELAY_TREE_NODE> root(TIS_RE_DELAY_TREE_NODE::create_tree(nullptr, mux, manager.get(), nullptr));
    EXPECT_EQ(root->get_num_ioclkmux_fanout(), 0u);
}

// --- Comparison, validity and dump -----------------------------------------------------------

// A root with one leaf: the leaf carries the root's oterm type and an iterm type.
std::unique_ptr<TIS_RE_DELAY_TREE_NODE> single_leaf_tree(TIS_FAMILY_INFO_MANAGER* manager, unsigned leaf_gid)
{
    auto root = tis_test_node(manager, 150, 500);
    root->set_as_src();
    auto leaf = tis_test_node(manager, leaf_gid, 501);
    leaf->set_as_dest();
    // The port the root drives is kept on its child, in line with the rule that only children of
    // the root may have an oterm type.
    leaf->set_iterm_type(in(4));
    leaf->set_oterm_type(out(7));
    root->add_child(leaf.release());
    return root;
}

TEST_F(DelayTree, EqualTree)
{
    auto a = single_leaf_tree(manager.get(), 110);
    auto b = single_leaf_tree(manager.get(), 110);
    // This stream is never opened, so whatever is written to it goes nowhere. The calls that use
    // it ask for no report.
    std::ofstream none;
    // The port takes no part in the comparison, while the fan-out count set below does.
    // compare_node() ignores both, so two nodes can have equal keys and still not be equal here.
    b->get_first_child()->set_physical_port(2);
    EXPECT_TRUE(a->equal_tree(b.get(), false, none));
    b->get_first_child()->set_num_ioclkmux_fanout(1);
    EXPECT_FALSE(a->equal_tree(b.get(), false, none));

    const std::string path = ::testing::TempDir() + "equal_tree.txt";
    auto c = single_leaf_tree(manager.get(), 110);
    for (unsigned gid : {111u, 112u})
    {
        auto leaf = tis_test_node(manager.get(), gid, 501);
        leaf->set_as_dest();
        c->add_child(leaf.release());
    }
    {
        // The inner block closes the stream, so that the text is on disk before the file is read.
        std::ofstream stream(path);
        // Now a has the leaves 110 and 113 and c has 110, 111 and 112. The differing counts are
        // reported and nothing about single leaves follows.
        a->add_child(tis_test_node(manager.get(), 113, 501).release());
        EXPECT_FALSE(a->equal_tree(c.get(), true, stream));
    }
    EXPECT_EQ(read_tree_file(path), "2 fanout(s)\t3 fanout(s)\n");
    std::remove(path.c_str());
}

TEST_F(DelayTree, ValidityRules)
{
    auto good = single_leaf_tree(manager.get(), 110);
    EXPECT_TRUE(good->is_tree_valid());

    // A source without children is valid: an atom that drives nothing gets exactly such a tree.
    auto lone = tis_test_node(manager.get(), 150, 500);
    lone->set_as_src();
    EXPECT_TRUE(lone->is_tree_valid());

    // A leaf whose gid is a routing element of the die.
    auto on_die = single_leaf_tree(manager.get(), TIS_TEST_WIRE_2);
    // The debug level is raised and older messages are dropped, so that the list below holds the
    // reasons given by this one check.
    msg_test_set_debug_level(2);
    msg_test_clear_messages();
    EXPECT_FALSE(on_die->is_tree_valid());
    EXPECT_EQ(debug_lines(), std::vector<std::string>{"A leaf or root node is a routing element."});

    // An inner node with an oterm type: invalid, and its children and later siblings go
    // unchecked.
    auto tree = tis_test_node(manager.get(), 150, 500);
    tree->set_as_src();
    auto wire = tis_test_node(manager.get(), TIS_TEST_WIRE_0);
    // Allowed, because this node is a child of the root. The same call on the next node, one level
    // deeper, is what breaks the rule.
    wire->set_oterm_type(out(7));
    auto inner = tis_test_node(manager.get(), TIS_TEST_WIRE_1);
    inner->set_oterm_type(out(7));
    inner->add_child(tis_test_node(manager.get(), 999).release());  // a broken leaf, not reached
    // The tree is put together from the bottom up, since each release gives up the pointer through
    // which the node could still be changed.
    wire->add_child(inner.release());
    tree->add_child(wire.release());
    msg_test_clear_messages();
    EXPECT_FALSE(tree->is_tree_valid());
    // A single line also proves that the check stopped at the inner node: leaf 999 is not marked
    // as a sink and would have been reported as well.
    EXPECT_EQ(debug_lines(), std::vector<std::string>{"oterm type set on node which is not a child of the root."});
}

TEST_F(DelayTree, TextDump)
{
    const std::string path = ::testing::TempDir() + "tree_dump.txt";
    auto lone = tis_test_node(manager.get(), 5, 3);
    lone->dump_to_file(path.c_str());
    const std::string re_name = DBS_TRANSLATOR::get_debug_string_name(re(3));
    // A node that is neither source nor sink has no prefix. The blank line after it closes the
    // tree.
    EXPECT_EQ(read_tree_file(path), re_name + "(5)\n\n");

    auto tree = single_leaf_tree(manager.get(), 110);
    // Adds to the file and leaves the first dump in place, so the text read below holds both
    // trees.
    tree->append_to_file(path.c_str());
    const std::string text = read_tree_file(path);
    EXPECT_NE(text.find("SRC: "), std::string::npos);
    // The leaf is one level down and is indented by two spaces, while the source at the top has
    // none.
    EXPECT_NE(text.find("  DEST: "), std::string::npos);
    EXPECT_NE(text.find("->"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
    std::remove(path.c_str());

    std::ofstream stream;
    // A negative depth is refused before anything is written, so the unopened stream does no harm.
    EXPECT_FATAL_INTERNAL_ERROR(lone->dump_node_to_file(stream, -1), "There is a problem with the delay tree dump method",
                                "TIS");
    lone->dump_to_file("/nonexistent-folder/tree.txt");  // nothing written, no error
}

TEST_F(DelayTree, ADumpThatCannotBeSyncedOrPutInPlaceKeepsTheEarlierDump)
{
    auto lone = tis_test_node(manager.get(), 5, 3);
    const std::string path = ::testing::TempDir() + "tree_dump_kept.txt";
    // These are the two last steps of replacing a file. That the earlier dump survives a failure
    // of either means the new text is not written straight over it.
    for (const char* step : {"sync", "rename"})
    {
        SCOPED_TRACE(step);
        {
            // The temporary stream is closed at the end of the statement, so the earlier dump is
            // complete before the next one is tried.
            std::ofstream(path) << "an earlier dump\n";
        }
        msg_test_set_debug_level(2);
        msg_test_clear_messages();
        {
            // The failure is in force while this object lives. The block ends it before the file
            // is read back and before the next step is tried.
            const TEST_FILE_REPLACE_FAILURE failure(step);
            lone->dump_to_file(path.c_str());
        }
        EXPECT_EQ(read_tree_file(path), "an earlier dump\n");
        const std::vector<std::string> lines = debug_lines();
        // An assertion that stops the test, because the next line reads the first element and must
        // not do so on an empty list.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "Cannot write " + path);
    }
    std::remove(path.c_str());
}
}  // namespace
