// The delay-tree netlist: the parallel build (the same netlist for every thread count), atom
// nodes for statistical local variation, atoms sharing a routing element, the serial build's
// order, the thread-safe view, and the difference of two netlists with its dump.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cdb_atom_test.h"
#include "cdb_re_test.h"
#include "cfg.h"
#include "dygr_test.h"
#include "msg_test.h"
#include "par_test.h"
#include "tis_re_atom_node.h"
#include "tis_re_delay_tree_creation_provider.h"
#include "tis_re_delay_tree_netlist.h"
#include "tis_test_tree.h"
#include "tis_test_enums.h"

namespace
{

// A design of `drivers` register atoms (RE type 500), each driving `fanout` sink atoms (RE type
// 501) through wire 0; every atom has a routing element of its own.
struct DESIGN
{
    CDB_TEST_NETLIST_BUILDER atoms{static_cast<DEV_FAMILY_ENUM>(12)};
    CDB_TEST_RE_NETLIST_BUILDER routing;
    // Elements of atoms take gids from 1000 up in creation order, so the first driver is 1000 and
    // its first sink 1001. The tests name these gids directly, so a change in creation order
    // changes their expected values.
    unsigned next_gid = 1000;
    // Sink input elements take their gids from a second series, which would run into the first
    // after 900 routed connections. The largest design here routes 180.
    unsigned next_sink_gid = 100;

    // The new atom is bound to an element of its own at once, because route() reads the driver's
    // element and would have nothing to start from otherwise.
    CDB_ATOM_NODE* add_atom(int re_type, int type = 1)
    {
        CDB_ATOM_NODE* atom = atoms.add_atom(atom_type(type));
        routing.add_node(next_gid++, re(re_type), atom);
        return atom;
    }
    // A routed connection from `driver` to a new input of `sink` (port 4 + its index).
    void route(CDB_ATOM_NODE* driver, CDB_ATOM_NODE* sink)
    {
        CDB_RE_NODE* source = driver->get_routing_element();
        // The first route of a driver creates its output and later ones reuse it, so the sinks of
        // one driver hang off a single output as one net.
        CDB_RE_OBJECT* output = source->get_outputs().size() == 0 ? routing.add_single_output(source, out(7))
                                                                  : *source->get_outputs().begin();
        // The port comes from the inputs the sink has before this one is added: the first gets 4,
        // the second 5.
        CDB_ATOM_ITERM* pin = CDB_TEST_NETLIST_BUILDER::add_iterm(sink, in(4 + static_cast<int>(sink->get_iterms().size())));
        // The atom netlist must show the same connection as the routing, so the driver's output
        // terminal is also made once and then shared.
        CDB_TEST_NETLIST_BUILDER::connect(driver->get_oterms().empty()
                                              ? CDB_TEST_NETLIST_BUILDER::add_oterm(driver, out(7))
                                              : driver->get_oterms().front().get(),
                                          pin);
        // The leaf of the tree is this input element, not the element of the sink atom. With one
        // driver and one sink, the sink atom has gid 1001 and its input element gid 100.
        routing.connect(output, routing.add_node(next_sink_gid++, re(501), sink, true), pin->get_port_type(), 0, pin);
    }
};

// Atoms are laid out driver by driver, each followed by its sinks, which gives drivers * (fanout +
// 1) atoms. With fan-out 2 the drivers are atoms 0, 3, 6 and so on, and the second driver has gid
// 1003.
void build_fanout_design(DESIGN& d, int drivers, int fanout)
{
    for (int i = 0; i < drivers; ++i)
    {
        CDB_ATOM_NODE* driver = d.add_atom(500);
        for (int k = 0; k < fanout; ++k)
            d.route(driver, d.add_atom(501));
    }
}

void write_tree(std::ostream& text, TIS_RE_DELAY_TREE_NODE* node, int depth)
{
    // One line per node, indented by its depth. A sink 100 on port 4 directly under the root comes
    // out as " 100D:4".
    text << std::string(static_cast<std::size_t>(depth), ' ') << node->get_gid() << (node->is_src() ? "S" : "")
         << (node->is_dest() ? "D" : "") << ":" << node->get_iterm_type() << "\n";
    // Children are written in list order and not sorted, so two trees with the same nodes in a
    // different child order give different texts.
    for (auto* child = node->get_first_child(); child != nullptr; child = child->get_next_sibling())
        write_tree(text, child, depth + 1);
}

// Trees are written in index order, so equal texts mean equal trees at equal indices and not just
// the same set of trees.
std::string netlist_text(const TIS_RE_DELAY_TREE_NETLIST& netlist)
{
    std::ostringstream text;
    for (int i = 0; i < netlist.get_num_trees(); ++i)
        write_tree(text, netlist.get_tree(i), 0);
    return text.str();
}

class DelayTreeNetlist : public ::testing::Test
{
protected:
    void SetUp() override
    {
        msg_test_start_capture();
        tis_test_tree_setup();
        manager = std::make_unique<TIS_TEST_TREE_MANAGER>();
    }
    // Takes things down in the reverse order of SetUp, so the manager is gone before the tree
    // fixture it was created on is reset.
    void TearDown() override
    {
        // A provider registered by a test is a local of the test body and is already destroyed
        // here. Leaving it registered would give the next test a dangling pointer.
        tis_register_re_delay_tree_creation_provider(nullptr);
        // The concurrent tests change the processor count, and without this the next test would
        // start with the count they left.
        par_test_set_num_processors(0);
        manager.reset();
        tis_test_tree_reset();
        msg_test_stop_capture();
    }
    std::unique_ptr<TIS_TEST_TREE_MANAGER> manager;
};

// The netlist holds a tree for each atom, not for each net: the two sinks drive nothing and still
// get a lone source root.
TEST_F(DelayTreeNetlist, OneDriverTwoSinksGivesThreeTrees)
{
    DESIGN d;
    build_fanout_design(d, 1, 2);
    TIS_RE_DELAY_TREE_NETLIST netlist(d.atoms.get_netlist(), manager.get(), true, nullptr);
    ASSERT_EQ(netlist.get_num_trees(), 3);
    EXPECT_EQ(netlist.get_tree(0)->get_gid(), 1000u);
    EXPECT_EQ(netlist.get_tree(0)->get_num_children(), 2);
    for (int i : {1, 2})
    {
        EXPECT_TRUE(netlist.get_tree(i)->is_src());
        EXPECT_FALSE(netlist.get_tree(i)->has_children());
    }
    // Three trees have the indices 0 to 2, so 3 is the first one outside. A negative index ends
    // with the same message.
    EXPECT_FATAL_INTERNAL_ERROR(netlist.get_tree(3), "Index is larger than the number of TIS trees", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(netlist.get_tree(-1), "Index is larger than the number of TIS trees", "TIS");

    // Atom nodes: one per atom, the register first in the register list, trees and sinks tied.
    ASSERT_TRUE(netlist.support_statistical_local_variation());
    const auto& map = *netlist.get_atom_node_map();
    // The map is keyed by the gid of the atom's element, here 1000, 1001 and 1002. The input
    // elements 100 and 101 have no entry.
    ASSERT_EQ(map.size(), 3u);
    // Driver and sinks share atom type 1 and differ in their RE type. The one of type 500 is
    // listed.
    ASSERT_EQ(netlist.get_register_atom_nodes()->size(), 1u);
    TIS_RE_ATOM_NODE* reg = netlist.get_register_atom_nodes()->front();
    EXPECT_EQ(reg->get_gid(), 1000u);
    EXPECT_TRUE(reg->is_traversal_end());
    // The atom node points to the very tree that the netlist hands out, not to a copy of it.
    EXPECT_EQ(reg->get_out_node(), netlist.get_tree(0));
    EXPECT_EQ(map.at(1001)->get_out_node(), netlist.get_tree(1));
    EXPECT_FALSE(map.at(1001)->is_traversal_end());
}

TEST_F(DelayTreeNetlist, StatisticalLocalVariationSwitchedOff)
{
    cfg_set_on("tis_disable_statistical_local_variation", true);
    DESIGN d;
    build_fanout_design(d, 1, 2);
    TIS_RE_DELAY_TREE_NETLIST netlist(d.atoms.get_netlist(), manager.get(), true, nullptr);
    EXPECT_EQ(netlist.get_num_trees(), 3);
    EXPECT_FALSE(netlist.support_statistical_local_variation());
    // With the option on, both accessors return null instead of an empty container, so a caller
    // has to ask support_statistical_local_variation() before using them. The trees themselves are
    // built as before.
    EXPECT_EQ(netlist.get_atom_node_map(), nullptr);
    EXPECT_EQ(netlist.get_register_atom_nodes(), nullptr);
}

TEST_F(DelayTreeNetlist, ConcurrentBuildIsTheSameForEveryThreadCount)
{
    DESIGN d;
    build_fanout_design(d, 60, 3);
    // Holds the text of the one-thread run as the reference. Empty means not yet set, which works
    // because a netlist of 240 trees cannot give an empty text.
    std::string first;
    for (int threads : {1, 2, 8})
    {
        SCOPED_TRACE(threads);
        // The count has to be set before the constructor, since the trees are built there.
        par_test_set_num_processors(threads);
        TIS_RE_DELAY_TREE_NETLIST netlist(d.atoms.get_netlist(), manager.get(), true, nullptr);
        EXPECT_EQ(netlist.get_num_trees(), 240);
        const std::string text = netlist_text(netlist);
        if (first.empty())
            first = text;
        // The first pass compares the text with itself; the runs with 2 and 8 threads are the real
        // comparison.
        EXPECT_EQ(text, first);
        // Every sink's atom node is reached from its driver's tree.
        for (auto& entry : *netlist.get_atom_node_map())
            EXPECT_NE(entry.second->get_out_node(), nullptr);
    }
}

TEST_F(DelayTreeNetlist, ConcurrentBuildWithSharedRoutingElements)
{
    DESIGN d;
    build_fanout_design(d, 20, 2);
    // Every driver gets a twin atom on the same routing element.
    std::vector<CDB_ATOM_NODE*> twins;
    // With fan-out 2, atom i * 3 is driver i, from 0 to 57. The twins are appended behind the 60
    // atoms, so adding them does not shift these indices.
    for (int i = 0; i < 20; ++i)
    {
        CDB_ATOM_NODE* twin = d.atoms.add_atom(atom_type(1));
        CDB_RE_LINK::set_routing_element(twin, d.atoms.get_netlist()->get_atom_node(i * 3)->get_routing_element());
        twins.push_back(twin);
    }
    par_test_set_num_processors(4);
    TIS_RE_DELAY_TREE_NETLIST netlist(d.atoms.get_netlist(), manager.get(), true, nullptr);
    EXPECT_EQ(netlist.get_num_trees(), 60);  // one tree per element
    // The set drops duplicates, so 60 trees with 60 different gids mean that no shared element was
    // built twice, even when its two atoms went to different workers.
    std::set<unsigned> gids;
    for (int i = 0; i < netlist.get_num_trees(); ++i)
        gids.insert(netlist.get_tree(i)->get_gid());
    EXPECT_EQ(gids.size(), 60u);
    // There are 80 atoms but 60 entries, because twins have the same gid as key and so share one
    // atom node.
    EXPECT_EQ(netlist.get_atom_node_map()->size(), 60u);
}

// Nets that loop back on a wire or run through a wire with two outputs, among good ones, built on
// several workers from the heap and from a chunk allocator: each bad branch ends with one error,
// every atom still has its tree, and the netlist is the same for every thread count.
TEST_F(DelayTreeNetlist, ConcurrentBuildEndsTheBranchesThatAreNoTree)
{
    DESIGN d;
    build_fanout_design(d, 20, 2);
    // Even nets loop back and odd ones get two outputs, so 8 nets give 4 of each kind.
    constexpr unsigned BAD_NETS = 8;
    // The bad nets' wires are on the die: only the shape of their routing is wrong.
    DYGR_TEST_DIE_BUILDER die;
    std::vector<unsigned> wires;
    for (unsigned i = 0; i < 3 + BAD_NETS; ++i)
        wires.push_back(die.add_element(DEV_ELEMENT_HHL, 0, static_cast<int>(i), 0, 0));
    // The elements stand at 0 to 10 along the second coordinate, so the grid needs 11 places
    // there. It is set after the loop, when their number is known.
    die.set_grid(1, static_cast<int>(wires.size()));
    std::string error;
    auto description = die.build(&error);
    ASSERT_TRUE(description) << error;
    dygr_test_reset();
    dygr_test_install_die(description)->load_data(DYGR_DATA_LOCATIONS | DYGR_DATA_ROUTE, "");
    for (unsigned k = 0; k < BAD_NETS; ++k)
    {
        CDB_ATOM_NODE* driver = d.add_atom(500);
        d.route(driver, d.add_atom(501));  // the driver's output and its good branch
        CDB_RE_NODE* wire = d.routing.add_node(wires[3 + k], re(3));
        // The bad wire becomes a second branch of the output that already feeds the good sink, so
        // the tree has something to keep when this branch is cut.
        d.routing.connect(*driver->get_routing_element()->get_outputs().begin(), wire, in(1));
        // An even net feeds the wire's output back into the wire itself. An odd net gives the wire
        // two outputs, neither of which leads anywhere.
        if (k % 2 == 0)
        {
            d.routing.connect(d.routing.add_single_output(wire, out(2)), wire, in(1));
        }
        else
        {
            d.routing.add_output(wire, out(2));
            d.routing.add_output(wire, out(3));
        }
    }
    // The 20 good nets have 60 atoms and the 8 bad ones 16, so 76 trees are expected; a cut branch
    // costs no tree.
    const int atoms = 20 * 3 + static_cast<int>(BAD_NETS) * 2;
    std::string first;
    for (const bool chunks : {false, true})
        for (const int threads : {1, 8})
        {
            SCOPED_TRACE(std::to_string(threads) + (chunks ? " threads, chunks" : " threads, heap"));
            par_test_set_num_processors(threads);
            // The design is built four times over, and without clearing the messages the second
            // build would count 16 errors instead of 8.
            msg_test_clear_messages();
            // Declared before the netlist so that it is destroyed after it: the trees must still
            // have their memory when the netlist releases them.
            MEM_UTILS_CHUNK_ALLOC alloc;
            TIS_RE_DELAY_TREE_NETLIST netlist(d.atoms.get_netlist(), manager.get(), true, chunks ? &alloc : nullptr);
            EXPECT_EQ(netlist.get_num_trees(), atoms);
            // A multiset keeps repeated ids, so the size check below also catches an error with an
            // id that is not expected at all.
            std::multiset<unsigned> refused;
            for (const MSG_TEST_RECORD& record : msg_test_get_messages())
                if (record.kind == MSG_TEST_ERROR || record.kind == MSG_TEST_INTERNAL_ERROR)
                    refused.insert(record.id);
            EXPECT_EQ(refused.count(337014), BAD_NETS / 2);
            EXPECT_EQ(refused.count(337015), BAD_NETS / 2);
            EXPECT_EQ(refused.size(), BAD_NETS);
            const std::string text = netlist_text(netlist);
            if (first.empty())
                first = text;
            EXPECT_EQ(text, first);
        }
    for (unsigned k = 0; k < BAD_NETS; ++k)  // no bad wire stays in a tree
        EXPECT_EQ(first.find(std::to_string(2000 + k)), std::string::npos);
}

TEST_F(DelayTreeNetlist, ChunkAllocatedNetlist)
{
    DESIGN d;
    build_fanout_design(d, 10, 2);
    MEM_UTILS_CHUNK_ALLOC alloc;
    {
        TIS_RE_DELAY_TREE_NETLIST netlist(d.atoms.get_netlist(), manager.get(), false, &alloc);
        EXPECT_EQ(netlist.get_num_trees(), 30);
        // Shows that the trees really came from the chunk allocator and not from the heap.
        EXPECT_GT(alloc.get_allocated_bytes(), 0u);
    }  // the trees are released in place; the allocator frees the memory
}

// Records the order in which the netlist asks for trees; the trees it hands back are lone
// roots of a family that builds nodes.
class RECORDER : public TIS_RE_DELAY_TREE_CREATION_PROVIDER
{
public:
    explicit RECORDER(TIS_FAMILY_INFO_MANAGER* manager) : m_manager(manager) {}
    TIS_RE_DELAY_TREE_NODE* create_tree(MEM_UTILS_CHUNK_ALLOC*, CDB_RE_NODE* element, TIS_FAMILY_INFO_MANAGER*,
                                        std::map<unsigned, TIS_RE_ATOM_NODE*>*) override
    {
        asked.push_back(element->get_global_id());
        // The raw pointer passes ownership to the netlist. The node is made with the recorder's
        // own manager, not with the one the netlist passes in, which belongs to another family.
        return tis_test_node(m_manager, element->get_global_id()).release();
    }
    std::vector<unsigned> asked;

private:
    TIS_FAMILY_INFO_MANAGER* m_manager;
};

std::vector<unsigned> tree_gids(const TIS_RE_DELAY_TREE_NETLIST& netlist)
{
    std::vector<unsigned> gids;
    for (int i = 0; i < netlist.get_num_trees(); ++i)
        gids.push_back(netlist.get_tree(i)->get_gid());
    return gids;
}

TEST_F(DelayTreeNetlist, SerialBuildPutsDriversFirst)
{
    RECORDER recorder(manager.get());
    // From here on the netlist gets its trees from the recorder, so the order of the trees is the
    // order of the requests.
    tis_register_re_delay_tree_creation_provider(&recorder);
    TIS_TEST_TREE_MANAGER serial_family(33);
    struct CASE
    {
        int middle_type;
        std::vector<unsigned> expected;
    };
    const CASE cases[] = {
        {1, {1000, 1001, 1002}},   // A drives B drives C
        {40, {1002, 1000, 1001}},  // B starts an ITT: made when reached; C reached from the outer loop
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.middle_type);
        // A fresh design in each case restarts the gids, so A is 1000, B 1001 and C 1002 both
        // times.
        DESIGN d;
        CDB_ATOM_NODE* a = d.add_atom(500);
        CDB_ATOM_NODE* b = d.add_atom(501, c.middle_type);
        CDB_ATOM_NODE* cc = d.add_atom(501);
        // The atoms are connected in the atom netlist alone. No routing is needed, because the
        // recorder makes its trees without looking at any.
        CDB_TEST_NETLIST_BUILDER::connect(a, out(1), b, in(1));
        CDB_TEST_NETLIST_BUILDER::connect(b, out(1), cc, in(1));
        TIS_RE_DELAY_TREE_NETLIST netlist(d.atoms.get_netlist(), &serial_family, false, nullptr);
        EXPECT_EQ(tree_gids(netlist), c.expected);
    }
}

TEST_F(DelayTreeNetlist, ThreadSafeView)
{
    TIS_RE_DELAY_TREE_NETLIST netlist(true);
    for (unsigned gid = 100; gid < 105; ++gid)
        netlist.add_tree(tis_test_node(manager.get(), gid).release());
    TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST view(&netlist);
    EXPECT_EQ(view.get_total(), 5);
    for (unsigned gid = 100; gid < 105; ++gid)
        EXPECT_EQ(view.get_node_and_incr()->get_gid(), gid);
    // Null marks the end, so a worker can loop until it gets null without asking for the total
    // first.
    EXPECT_EQ(view.get_node_and_incr(), nullptr);
    // Progress is counted apart from the cursor: five nodes have been handed out, yet it stands at
    // 1 after this one call.
    view.incr_progress();
    EXPECT_EQ(view.get_progress(), 1);

    // A view has its own cursor, so this second one starts at tree 0 although the first has
    // reached the end.
    TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST chunks(&netlist);
    std::vector<int> starts;
    // Five trees in chunks of two start at 0, 2 and 4, and then the total 5 says that nothing is
    // left. The chunk at 4 holds one tree, so its end 4 + 2 has to be cut to 5 before get_tree()
    // is called.
    for (int i = 0; i < 4; ++i)
        starts.push_back(chunks.get_chunk_start_index(2));
    EXPECT_EQ(starts, (std::vector<int>{0, 2, 4, 5}));
    EXPECT_FATAL_INTERNAL_ERROR(chunks.get_tree(5), "Index is larger than the number of TIS trees", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST{nullptr}, "tis_re_netlist != 0", "TIS");
}

// --- Difference ---------------------------------------------------------------------------

// A tree: root `gid` with one leaf (gid + 1000, iterm 4, the literal index given).
TIS_RE_DELAY_TREE_NODE* net(TIS_FAMILY_INFO_MANAGER* manager, unsigned gid, int literal = 0)
{
    TIS_RE_DELAY_TREE_NODE* root = tis_test_node(manager, gid).release();
    root->set_as_src();
    TIS_RE_DELAY_TREE_NODE* leaf = tis_test_node(manager, gid + 1000).release();
    leaf->set_as_dest();
    leaf->set_iterm_type(in(4));
    leaf->set_iterm_literal_idx(static_cast<unsigned short>(literal));
    // The root owns the leaf from here on, and the caller owns the root until add_tree() takes it.
    root->add_child(leaf);
    return root;
}

// The sets are ordered by address, which differs from run to run, so the tests compare gids
// instead.
std::set<unsigned> gids_of(const std::set<TIS_RE_DELAY_TREE_NODE*>& trees)
{
    std::set<unsigned> gids;
    for (auto* tree : trees)
        gids.insert(tree->get_gid());
    return gids;
}

TEST_F(DelayTreeNetlist, Difference)
{
    TIS_RE_DELAY_TREE_NETLIST old_netlist(true);
    TIS_RE_DELAY_TREE_NETLIST new_netlist(true);
    for (unsigned gid : {3u, 1u, 2u, 5u})
        old_netlist.add_tree(net(manager.get(), gid));
    for (unsigned gid : {2u, 6u, 1u})
        new_netlist.add_tree(net(manager.get(), gid));
    new_netlist.add_tree(net(manager.get(), 3, 1));  // its sink moved from literal 0 to 1
    std::set<TIS_RE_DELAY_TREE_NODE*> first;
    std::set<TIS_RE_DELAY_TREE_NODE*> second;
    // The first set receives trees of the netlist the call is made on, the second those of the
    // argument. A changed tree such as 3 appears in both, once in each version.
    old_netlist.netlist_differ(&new_netlist, &first, &second);
    EXPECT_EQ(gids_of(first), (std::set<unsigned>{3, 5}));   // changed, disappeared
    EXPECT_EQ(gids_of(second), (std::set<unsigned>{3, 6}));  // changed, new
    // The comparison leaves both netlists sorted by root gid: 3, 1, 2, 5 has become 1, 2, 3, 5. An
    // index taken before the call may name another tree afterwards.
    EXPECT_EQ(tree_gids(old_netlist), (std::vector<unsigned>{1, 2, 3, 5}));
    EXPECT_EQ(tree_gids(new_netlist), (std::vector<unsigned>{1, 2, 3, 6}));

    std::vector<TIS_RE_DELAY_TREE_NODE*> old_first;
    std::vector<TIS_RE_DELAY_TREE_NODE*> old_second;
    old_netlist.netlist_differ_old(&new_netlist, &old_first, &old_second);
    EXPECT_EQ(old_first.size(), 2u);
    EXPECT_EQ(old_second.size(), 2u);

    // The same trees in another order differ in nothing.
    TIS_RE_DELAY_TREE_NETLIST again(true);
    for (unsigned gid : {6u, 3u, 2u, 1u})
        again.add_tree(net(manager.get(), gid, gid == 3 ? 1 : 0));
    // Both sets still hold the trees of the first comparison and would not be empty below.
    first.clear();
    second.clear();
    new_netlist.netlist_differ(&again, &first, &second);
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(second.empty());
    EXPECT_EQ(tree_gids(again), tree_gids(new_netlist));
}

TEST_F(DelayTreeNetlist, DifferenceDump)
{
    // mkdtemp() writes the folder's name over the X characters, so this must be a writable array
    // and not a pointer to a literal.
    char folder_template[] = "/tmp/tis_differ_XXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    // The dump goes to a fixed name in the working folder, so the test moves into a folder of its
    // own and has to find its way back.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(folder_template), 0);
    cfg_set_on("TIS_DUMP_NETLIST_DIFFERENCE", true);
    {
        TIS_RE_DELAY_TREE_NETLIST old_netlist(true);
        TIS_RE_DELAY_TREE_NETLIST new_netlist(true);
        TIS_RE_DELAY_TREE_NETLIST empty(true);
        // Tree 2 is in the old netlist alone, 3 in the new one alone, and 4 in both with a
        // different literal index. Tree 1 is equal and must not show up in the dump.
        for (unsigned gid : {1u, 2u, 4u})
            old_netlist.add_tree(net(manager.get(), gid));
        for (unsigned gid : {1u, 3u, 4u})
            new_netlist.add_tree(net(manager.get(), gid, gid == 4 ? 1 : 0));
        std::set<TIS_RE_DELAY_TREE_NODE*> first;
        std::set<TIS_RE_DELAY_TREE_NODE*> second;
        empty.netlist_differ(&new_netlist, &first, &second);  // leftovers are not written
        EXPECT_EQ(second.size(), 3u);
        old_netlist.netlist_differ(&new_netlist, &first, &second);
    }
    const std::string rule(60, '-');
    std::ifstream file("tis_netlist_differ.dump");
    std::stringstream text;
    text << file.rdbuf();
    // A pair is an index and a gid: tree 2 has index 1 in the old netlist, and tree 3 has index 1
    // in the new one, moved to the right column by tabs. For tree 4 the differing leaf comes first
    // as gid, iterm, literal and LEIM index, then its place 0 under the root, then the root itself
    // at index 2.
    EXPECT_EQ(text.str(), "1,2\n" + rule + "\n\t\t\t\t1,3\n" + rule +
                              "\n(1004,4,0,-1)\t(1004,4,1,-1)\n0,1004\t0,1004\n2,4\t2,4\n" + rule + "\n");
    // rmdir() removes empty folders only, so the dump has to go first.
    std::remove("tis_netlist_differ.dump");
    ASSERT_EQ(chdir(previous), 0);
    rmdir(folder_template);
}
}  // namespace
