#include "dtm.h"
#include "dtm_test.h"

#include "dstr_enums.h"
#include "msg_test.h"
#include "pdb.h"
#include "pdb_test_classes.h"
#include "pdb_test_util.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
DTM_NODE_ENUM n(int v)
{
    return static_cast<DTM_NODE_ENUM>(v);
}
DTM_ENUM k(int v)
{
    return static_cast<DTM_ENUM>(v);
}
DB_INPUT_PORT_TYPE in(int v)
{
    return static_cast<DB_INPUT_PORT_TYPE>(v);
}
DB_OUTPUT_PORT_TYPE out(int v)
{
    return static_cast<DB_OUTPUT_PORT_TYPE>(v);
}
DB_BURIED_PORT_TYPE bur(int v)
{
    return static_cast<DB_BURIED_PORT_TYPE>(v);
}

std::string dump_of(const DTM_NODE* node)
{
    std::ostringstream text;
    node->dump(text, 2, 1.0, 1.0);
    return text.str();
}

// Every test starts without pending failures and ends with no node left alive.
class DtmNode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dtm_test_clear_failures();
        m_live = dtm_test_live_node_count();
    }
    void TearDown() override { EXPECT_EQ(dtm_test_live_node_count(), m_live); }

    int m_live = 0;
};

// root(1): 8 -> {46 -> {165}, 47}, 170 -> {8}
std::unique_ptr<DTM_NODE> small_tree()
{
    DTM_TEST_TREE_BUILDER b(1);
    b.at({8, 46, 165}).at({8, 47}).at({170, 8});
    return std::unique_ptr<DTM_NODE>(b.take());
}
}  // namespace

TEST_F(DtmNode, PathReadsWalkChildrenAndStopAtZero)
{
    const auto root = small_tree();
    const DTM_NODE* r = root.get();
    const DTM_NODE* n8 = r->get_child(0);
    const DTM_NODE* n46 = n8->get_child(0);
    struct ROW
    {
        std::vector<int> path;
        const DTM_NODE* node;
    };
    const ROW rows[] = {
        {{8}, n8},
        {{8, 46}, n46},
        {{8, 46, 165}, n46->get_child(0)},
        {{8, 0, 47}, n8},  // 0 ends the path
        {{170, 8}, r->get_child(1)->get_child(0)},
        {{0, 8}, nullptr},  // a path that starts with 0 reaches nothing
        {{9}, nullptr},
        {{8, 48}, nullptr},
        {{8, 46, 165, 1}, nullptr},
        {{46}, nullptr},  // only children count, not grandchildren
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(::testing::PrintToString(row.path));
        int p[10] = {};
        for (std::size_t i = 0; i < row.path.size(); ++i)
            p[i] = row.path[i];
        EXPECT_EQ(r->get_node(n(p[0]), n(p[1]), n(p[2]), n(p[3]), n(p[4]), n(p[5]), n(p[6]), n(p[7]), n(p[8]),
                              n(p[9])),
                  row.node);
    }
    EXPECT_EQ(r->get_node(n(8), n(46), n(165))->get_id(), 165);
    EXPECT_EQ(n46->get_parent(), n8);
}

TEST_F(DtmNode, ValueReadsWalkLeadingQualifiersThenKeyWithTheRest)
{
    DTM_TEST_TREE_BUILDER b(1);
    const int io4 = DTM_NODE::get_io_standard_dtm_enum_from_dev_enum(static_cast<DEV_IO_STANDARD_ENUM>(4));
    const int chain5 = DTM_NODE::get_dtm_enum_for_index(5);
    b.at({}).value(100, {61, 60}, 5).value(io4, {263, 9, 47, 101}, 42).value(832, {chain5, 61, 61}, 12);
    b.at({8}).value(100, {61, 60}, 7);
    b.at({8, 47}).value(100, {}, 9).value(100, {101}, 11).float_value(674, {362}, 1.5);
    // A qualifier that names a child walks, so the value above sits on node (8, 47).
    ASSERT_EQ(b.root()->get_node(n(8), n(47))->get_node_delay(k(100), n(101)), 11);
    const DTM_NODE* r = b.root();

    struct ROW
    {
        int kind;
        std::vector<int> q;
        int expected;
    };
    const ROW rows[] = {
        {100, {61, 60}, 5},
        {100, {8, 61, 60}, 7},
        {100, {8, 47}, 9},
        {100, {8, 47, 101}, 11},
        {100, {8, 47, 102}, DTM_ILLEGAL_DELAY},
        {100, {8}, DTM_ILLEGAL_DELAY},
        {101, {61, 60}, DTM_ILLEGAL_DELAY},
        {100, {0, 8, 47}, DTM_ILLEGAL_DELAY},  // the walk stops at 0
        {100, {61, 60, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 5},
        {io4, {263, 9, 47, 101}, 42},
        {832, {chain5, 61, 61}, 12},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(::testing::PrintToString(row.q));
        int q[11] = {};
        for (std::size_t i = 0; i < row.q.size(); ++i)
            q[i] = row.q[i];
        EXPECT_EQ(r->get_node_delay(k(row.kind), n(q[0]), n(q[1]), n(q[2]), n(q[3]), n(q[4]), n(q[5]), n(q[6]),
                                    n(q[7]), n(q[8]), n(q[9]), n(q[10])),
                  row.expected);
    }
    // The I/O-standard, setting and indexed forms reach the same values.
    EXPECT_EQ(r->get_node_delay(static_cast<DEV_IO_STANDARD_ENUM>(4), n(263), n(9), n(47), n(101)), 42);
    EXPECT_EQ(r->get_node_delay(static_cast<DEV_IO_STANDARD_ENUM>(5), n(263), n(9), n(47), n(101)),
              DTM_ILLEGAL_DELAY);
    EXPECT_EQ(r->get_node_delay(k(832), DTM_NODE::get_dtm_enum_for_index(5), n(61), n(61)), 12);
    EXPECT_EQ(r->get_delay_chain_node_delay(k(832), 5, n(61), n(61)), 12);
    EXPECT_EQ(r->get_delay_chain_delay(k(832), DTM_NODE::get_dtm_enum_for_index(5), n(61), n(61)), 12);
    EXPECT_EQ(r->get_delay_chain_delay(k(832), DTM_NODE::get_dtm_enum_for_index(6), n(61), n(61)), DTM_ILLEGAL_DELAY);
    EXPECT_EQ(r->get_delay_chain_node_delay(k(832), -1, n(61), n(61)), DTM_ILLEGAL_DELAY);

    EXPECT_EQ(r->get_node_float(k(674), n(8), n(47), n(362)), 1.5);
    EXPECT_EQ(r->get_node_float(k(674), n(362)), DTM_ILLEGAL_FLOAT);
    EXPECT_EQ(r->get_node_delay(k(674), n(8), n(47), n(362)), DTM_ILLEGAL_DELAY);  // floats are apart
}

TEST_F(DtmNode, SetNeedsAnExistingDatumAndAddAddsOrOverwrites)
{
    DTM_NODE node(n(96));
    // Arcs: the four port-kind pairs, the condition and the transitions are all part of the key.
    EXPECT_FALSE(node.set_p2p_node_delay(100, in(7), out(3)));
    EXPECT_EQ(node.get_p2p_node_delay(in(7), out(3)), DTM_ILLEGAL_DELAY);
    EXPECT_TRUE(node.add_p2p_node_delay(100, in(7), out(3), DTM_NONE, n(61), n(60)));
    EXPECT_EQ(node.get_p2p_node_delay(in(7), out(3), DTM_NONE, n(61), n(60)), 100);
    EXPECT_EQ(node.get_p2p_node_delay(in(7), out(3)), DTM_ILLEGAL_DELAY);
    EXPECT_EQ(node.get_p2p_node_delay(bur(7), out(3), DTM_NONE, n(61), n(60)), DTM_ILLEGAL_DELAY);
    EXPECT_EQ(node.get_p2p_node_delay(in(7), bur(3), DTM_NONE, n(61), n(60)), DTM_ILLEGAL_DELAY);
    EXPECT_EQ(node.get_p2p_node_delay(in(7), out(3), k(958), n(61), n(60)), DTM_ILLEGAL_DELAY);

    EXPECT_TRUE(node.set_p2p_node_delay(110, in(7), out(3), n(61), n(60)));
    EXPECT_EQ(node.get_p2p_node_delay(in(7), out(3), DTM_NONE, n(61), n(60)), 110);
    EXPECT_FALSE(node.set_p2p_node_delay(120, in(7), out(3), k(958), n(61), n(60)));
    EXPECT_TRUE(node.add_p2p_node_delay(120, in(7), out(3), k(958), n(61), n(60)));
    EXPECT_TRUE(node.set_p2p_node_delay(125, in(7), out(3), k(958), n(61), n(60)));
    EXPECT_TRUE(node.add_p2p_node_delay(130, in(7), out(3), DTM_NONE, n(61), n(60)));  // overwrites
    EXPECT_EQ(node.get_p2p_node_delay(in(7), out(3), DTM_NONE, n(61), n(60)), 130);
    EXPECT_EQ(node.get_p2p_node_delay(in(7), out(3), k(958), n(61), n(60)), 125);

    EXPECT_TRUE(node.add_p2p_node_delay(1, bur(28), bur(160)));
    EXPECT_TRUE(node.add_p2p_node_delay(2, bur(28), out(10)));
    EXPECT_TRUE(node.add_p2p_node_delay(3, in(20), bur(28)));
    EXPECT_EQ(node.get_p2p_node_delay(bur(28), bur(160)), 1);
    EXPECT_EQ(node.get_p2p_node_delay(bur(28), out(10)), 2);
    EXPECT_EQ(node.get_p2p_node_delay(in(20), bur(28)), 3);
    EXPECT_TRUE(node.set_p2p_node_delay(4, bur(28), bur(160)));
    EXPECT_EQ(node.get_p2p_node_delay(bur(28), bur(160)), 4);

    // Values and register values.
    EXPECT_FALSE(node.set_node_delay(5, k(770)));
    EXPECT_TRUE(node.add_node_delay(5, k(770)));
    EXPECT_TRUE(node.set_node_delay(6, k(770)));
    EXPECT_EQ(node.get_node_delay(k(770)), 6);
    EXPECT_FALSE(node.set_node_float(2.5, k(770)));
    EXPECT_TRUE(node.add_node_float(2.5, k(770)));
    EXPECT_EQ(node.get_node_float(k(770)), 2.5);

    EXPECT_FALSE(node.set_ff_node_delay(7, bur(28), DTM_FF_TH, n(61), n(61)));
    EXPECT_EQ(node.get_ff_node_delay(bur(28), DTM_FF_TH, n(61), n(61)), DTM_ILLEGAL_DELAY);
    EXPECT_TRUE(node.add_ff_node_delay(7, bur(28), DTM_FF_TH, n(61), n(61)));
    EXPECT_TRUE(node.set_ff_node_delay(8, bur(28), DTM_FF_TH, n(61), n(61)));
    EXPECT_EQ(node.get_ff_node_delay(bur(28), DTM_FF_TH, n(61), n(61)), 8);
    EXPECT_EQ(node.get_ff_node_delay(bur(28), k(24), n(61), n(61)), DTM_ILLEGAL_DELAY);
}

TEST_F(DtmNode, CloneCopiesTheSubtreeOnlyWithTheFirstFlagAndKeepsTheSecond)
{
    DTM_TEST_TREE_BUILDER b(96);
    b.at({}).value(1, {}, 10).arc(DTM_TEST_INPUT_OUTPUT, 12, 9, 300);
    b.at({170}).value(2, {}, 20);
    b.at({170, 61}).reg(28, 24, 30);
    const DTM_NODE* source = b.root();

    std::unique_ptr<DTM_NODE> shallow(source->clone(MEM_MANAGER::get_default_segment(), false, true));
    ASSERT_NE(shallow, nullptr);
    EXPECT_EQ(shallow->get_id(), 96);
    EXPECT_EQ(shallow->get_child_count(), 0);
    EXPECT_TRUE(shallow->get_clone_flag());
    EXPECT_EQ(shallow->get_link(), nullptr);
    EXPECT_EQ(shallow->get_node_delay(k(1)), 10);
    EXPECT_EQ(shallow->get_p2p_node_delay(in(12), out(9)), 300);

    std::unique_ptr<DTM_NODE> deep(source->clone(nullptr, true, false));
    ASSERT_NE(deep, nullptr);
    EXPECT_FALSE(deep->get_clone_flag());
    EXPECT_EQ(dump_of(deep.get()), dump_of(source));
    EXPECT_EQ(deep->get_node(n(170), n(61))->get_ff_node_delay(bur(28), k(24)), 30);
    // The copy is apart from its source.
    EXPECT_TRUE(deep->get_node(n(170))->set_node_delay(21, k(2)));
    EXPECT_EQ(source->get_node(n(170))->get_node_delay(k(2)), 20);

    std::unique_ptr<DTM_NODE> flagged(source->clone(nullptr, true, true));
    EXPECT_TRUE(flagged->get_node(n(170), n(61))->get_clone_flag());
}

TEST_F(DtmNode, LinkAndAddRefusals)
{
    auto root = small_tree();
    DTM_NODE* source = root->get_node(n(8), n(46));
    std::unique_ptr<DTM_NODE> copy(source->clone(nullptr, false, false));
    EXPECT_FALSE(copy->link_clone(nullptr));
    EXPECT_TRUE(copy->link_clone(source));
    EXPECT_EQ(copy->get_link(), source);
    EXPECT_FALSE(copy->link_clone(root.get()));
    EXPECT_EQ(copy->get_link(), source);

    // A parent that has a child of the id already refuses, and the child stays the caller's.
    DTM_NODE* clash = new DTM_NODE(n(46));
    EXPECT_FALSE(root->add_node(clash, n(8)));
    EXPECT_EQ(clash->get_parent(), nullptr);
    EXPECT_EQ(root->get_node(n(8), n(46)), source);
    delete clash;

    // Missing path nodes are made; no path hangs the child right below.
    DTM_NODE* deep = new DTM_NODE(n(50));
    EXPECT_TRUE(root->add_node(deep, n(172), n(46), n(166)));
    EXPECT_EQ(root->get_node(n(172), n(46), n(166), n(50)), deep);
    DTM_NODE* direct = new DTM_NODE(n(50));
    EXPECT_TRUE(root->add_node(direct));
    EXPECT_EQ(root->get_node(n(50)), direct);
    EXPECT_EQ(root->get_child(root->get_child_count() - 1), direct);

    // Removal by id hands the child back.
    DTM_NODE* removed = root->remove_node(n(50));
    EXPECT_EQ(removed, direct);
    EXPECT_EQ(root->get_node(n(50)), nullptr);
    EXPECT_EQ(removed->get_parent(), nullptr);
    EXPECT_EQ(root->remove_node(n(50)), nullptr);
    delete removed;

    // Bad calls.
    EXPECT_FATAL_INTERNAL_ERROR(root->add_node(nullptr), "child != nullptr", "DTM");
    EXPECT_FATAL_INTERNAL_ERROR(root->add_node(source), "child->m_parent == nullptr", "DTM");
    EXPECT_FATAL_INTERNAL_ERROR(source->add_node(root.get()), "!is_at_or_below(child)", "DTM");
    EXPECT_FATAL_INTERNAL_ERROR(root->get_child(-1), "i >= 0 && i < static_cast<int>(m_children.size())", "DTM");
    EXPECT_FATAL_INTERNAL_ERROR(root->get_child(root->get_child_count()),
                                "i >= 0 && i < static_cast<int>(m_children.size())", "DTM");
}

TEST_F(DtmNode, MovedChildrenReplaceTheDestinationsChildrenOfTheSameId)
{
    DTM_TEST_TREE_BUILDER from(264);
    from.at({1}).value(1, {}, 11).at({2}).value(1, {}, 22);
    DTM_TEST_TREE_BUILDER to(0);
    to.at({2}).value(1, {}, 99).at({3});
    const int live = dtm_test_live_node_count();

    from.root()->move_children(to.root());
    EXPECT_EQ(from.root()->get_child_count(), 0);
    const DTM_NODE* dest = to.root();
    ASSERT_EQ(dest->get_child_count(), 3);
    EXPECT_EQ(dest->get_child(0)->get_id(), 2);
    EXPECT_EQ(dest->get_child(0)->get_node_delay(k(1)), 22);
    EXPECT_EQ(dest->get_child(1)->get_id(), 3);
    EXPECT_EQ(dest->get_child(2)->get_id(), 1);
    EXPECT_EQ(dest->get_node(n(2)), dest->get_child(0));
    EXPECT_EQ(dest->get_child(0)->get_parent(), dest);
    EXPECT_EQ(dtm_test_live_node_count(), live - 1);  // the replaced child is gone

    EXPECT_FATAL_INTERNAL_ERROR(to.root()->move_children(to.root()->get_child(0)), "!dest->is_at_or_below(this)",
                                "DTM");
    EXPECT_FATAL_INTERNAL_ERROR(to.root()->move_children(nullptr), "dest != nullptr", "DTM");

    // Children lifted into the parent: one of the mover's own id would replace the mover.
    DTM_TEST_TREE_BUILDER lift(0);
    lift.at({264, 1}).at({264, 264});
    DTM_NODE* mover = lift.root()->get_node(n(264));
    EXPECT_FATAL_INTERNAL_ERROR(mover->move_children(lift.root()), "dest->find_child(child->m_id) != this", "DTM");
    EXPECT_EQ(mover->get_child_count(), 2);  // refused before anything moved
    EXPECT_EQ(lift.root()->get_child_count(), 1);
}

TEST_F(DtmNode, ANodeDeletedInATreeLeavesItsParent)
{
    DTM_TEST_TREE_BUILDER b(0);
    b.at({8, 46}).at({8, 47}).at({8, 48});
    DTM_NODE* n8 = b.root()->get_node(n(8));
    delete n8->get_node(n(47));
    ASSERT_EQ(n8->get_child_count(), 2);
    EXPECT_EQ(n8->get_child(0)->get_id(), 46);
    EXPECT_EQ(n8->get_child(1)->get_id(), 48);
    EXPECT_EQ(n8->get_node(n(47)), nullptr);
    EXPECT_EQ(n8->get_node(n(48)), n8->get_child(1));
}

TEST_F(DtmNode, DiffTakesWhatTheSourceChangedAndResyncRestoresTheRoot)
{
    DTM_TEST_TREE_BUILDER b(0);
    b.at({1}).value(1, {}, 10).value(2, {}, 20).arc(DTM_TEST_INPUT_OUTPUT, 7, 3, 100).reg(28, 9, 5);
    b.at({2}).at({3});
    DTM_NODE* root = b.root()->get_node(n(1));
    DTM_NODE* source = b.root()->get_node(n(2));
    DTM_NODE* target = b.root()->get_node(n(3));

    source->resync_source_with_root(root, source);
    EXPECT_EQ(source->get_node_delay(k(2)), 20);
    ASSERT_TRUE(source->set_node_delay(21, k(2)));
    ASSERT_TRUE(source->add_node_delay(30, k(3)));
    ASSERT_TRUE(source->add_node_float(0.5, k(4)));
    ASSERT_TRUE(source->add_p2p_node_delay(200, in(8), out(3)));
    ASSERT_TRUE(source->set_ff_node_delay(6, bur(28), k(9)));

    source->diff_clone_node_data(root, source, target);
    EXPECT_EQ(target->get_node_delay(k(1)), DTM_ILLEGAL_DELAY);  // unchanged in source
    EXPECT_EQ(target->get_node_delay(k(2)), 21);
    EXPECT_EQ(target->get_node_delay(k(3)), 30);
    EXPECT_EQ(target->get_node_float(k(4)), 0.5);
    EXPECT_EQ(target->get_p2p_node_delay(in(7), out(3)), DTM_ILLEGAL_DELAY);
    EXPECT_EQ(target->get_p2p_node_delay(in(8), out(3)), 200);
    EXPECT_EQ(target->get_ff_node_delay(bur(28), k(9)), 6);

    source->resync_source_with_root(root, source);
    EXPECT_EQ(dump_of(source).substr(dump_of(source).find('\n')), dump_of(root).substr(dump_of(root).find('\n')));
    EXPECT_EQ(source->get_node_delay(k(3)), DTM_ILLEGAL_DELAY);
    EXPECT_EQ(source->get_node_float(k(4)), DTM_ILLEGAL_FLOAT);
    // The target keeps what it took.
    EXPECT_EQ(target->get_node_delay(k(2)), 21);
}

namespace
{
DTM_NODE* round_trip(const std::string& path, DTM_NODE* node)
{
    PDB_ARCHIVE archive(path.c_str());
    void* p = node;
    EXPECT_TRUE(pdb_write_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &test_root<DTM_NODE>, &p, -1, CLW_COMPRESSION_NONE));
    void* back = nullptr;
    EXPECT_TRUE(pdb_read_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &test_root<DTM_NODE>, &back, nullptr, __FILE__,
                             __LINE__, "DTM"));
    archive.close();
    return static_cast<DTM_NODE*>(back);
}
}  // namespace

TEST_F(DtmNode, ASavedLinkedCloneComesBackWholeWithItsLink)
{
    TEST_FOLDER folder;
    DTM_TEST_TREE_BUILDER b(0);
    b.at({8, 46}).value(263, {101}, 40).float_value(674, {}, 0.25).arc(DTM_TEST_BURIED_OUTPUT, 28, 10, 70, 957, 61, 60);
    b.at({8, 46, 170}).reg(28, 9, 3, 61, 61);
    DTM_NODE* source = b.root()->get_node(n(8), n(46));
    DTM_NODE* copy = source->clone(nullptr, true, true);
    ASSERT_TRUE(copy->link_clone(source));
    const int live = dtm_test_live_node_count();

    // Alone: the read makes the linked node, and the copy's deletion takes it along.
    DTM_NODE* back = round_trip(folder.file("alone"), copy);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(dump_of(back), dump_of(copy));
    ASSERT_NE(back->get_link(), nullptr);
    EXPECT_NE(back->get_link(), source);
    EXPECT_EQ(dump_of(back->get_link()), dump_of(source));
    EXPECT_TRUE(back->get_clone_flag());
    EXPECT_TRUE(back->get_node(n(170))->get_clone_flag());
    EXPECT_EQ(back->get_node(n(170))->get_ff_node_delay(bur(28), k(9), n(61), n(61)), 3);
    EXPECT_EQ(back->get_p2p_node_delay(bur(28), out(10), k(957), n(61), n(60)), 70);
    EXPECT_EQ(back->get_node_float(k(674)), 0.25);
    delete back;
    EXPECT_EQ(dtm_test_live_node_count(), live);

    // In the tree it links into: the link reaches the read tree's own node.
    ASSERT_TRUE(b.root()->add_node(copy, n(172)));
    const int live_with_copy = dtm_test_live_node_count();
    DTM_NODE* tree = round_trip(folder.file("tree"), b.root());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(dump_of(tree), dump_of(b.root()));
    EXPECT_EQ(tree->get_node(n(172), n(46))->get_link(), tree->get_node(n(8), n(46)));
    delete tree;
    EXPECT_EQ(dtm_test_live_node_count(), live_with_copy);
}

// Read nodes that live for their links and link to one another in a ring go with the last node of
// the caller's that reaches them; while one does, they stay.
TEST_F(DtmNode, NodesLinkedInARingGoWithTheCallersLastNodeThatReachesThem)
{
    struct ROW
    {
        const char* name;
        int ring;            // nodes in the ring: each links to the next, the last to the first
        bool through_child;  // the caller's tree reaches the ring through a child of the root
    };
    const ROW rows[] = {
        {"a node linked to itself", 1, false},
        {"two nodes linked to each other", 2, false},
        {"three nodes in a ring, reached from a child", 3, true},
    };
    TEST_FOLDER folder;
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.name);
        const int live = dtm_test_live_node_count();
        {
            DTM_NODE root(n(1));
            std::vector<std::unique_ptr<DTM_NODE>> ring;
            for (int i = 0; i < row.ring; ++i)
                ring.push_back(std::make_unique<DTM_NODE>(n(8 + i)));
            for (int i = 0; i < row.ring; ++i)
                ASSERT_TRUE(ring[i]->link_clone(ring[(i + 1) % row.ring].get()));
            DTM_NODE* holder = &root;
            if (row.through_child)
            {
                // Two children reach the ring: either keeps it.
                for (int id : {171, 170})
                {
                    holder = new DTM_NODE(n(id));
                    ASSERT_TRUE(root.add_node(holder));
                    ASSERT_TRUE(holder->link_clone(ring[0].get()));
                }
            }
            else
            {
                ASSERT_TRUE(holder->link_clone(ring[0].get()));
            }

            DTM_NODE* back = round_trip(folder.file(row.name), &root);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(dump_of(back), dump_of(&root));
            const DTM_NODE* back_holder = row.through_child ? back->get_node(n(170)) : back;
            const DTM_NODE* first = back_holder->get_link();
            ASSERT_NE(first, nullptr);
            const DTM_NODE* node = first;
            for (int i = 0; i < row.ring; ++i)
            {
                EXPECT_EQ(node->get_id(), 8 + i);
                node = node->get_link();
                ASSERT_NE(node, nullptr);
            }
            EXPECT_EQ(node, first);
            const int with_copy = dtm_test_live_node_count();
            if (row.through_child)
            {
                // The other child keeps the ring while the first one goes.
                delete back->remove_node(n(170));
                EXPECT_EQ(dtm_test_live_node_count(), with_copy - 1);
                EXPECT_EQ(back->get_node(n(171))->get_link(), first);
                EXPECT_EQ(first->get_link()->get_id(), row.ring > 1 ? 9 : 8);
            }
            delete back;
            EXPECT_EQ(dtm_test_live_node_count(), with_copy - 1 - row.ring - (row.through_child ? 2 : 0));
        }
        EXPECT_EQ(dtm_test_live_node_count(), live);
    }
}

// A deep tree is deleted without nesting a destructor per level: on a thread whose stack holds
// far fewer frames than the tree has levels.
TEST_F(DtmNode, ATreeDeletedAtThreadExitAfterTheLibrarysOwnObjectsIsDeletedWhole)
{
    // A thread's objects die in the reverse order of their making: the holder, made before the
    // thread first deletes a node, deletes its tree after the library's thread objects are gone
    // (as static trees do at process exit).
    struct HOLDER
    {
        std::unique_ptr<DTM_NODE> tree;
    };
    const int live = dtm_test_live_node_count();
    std::thread thread([] {
        thread_local HOLDER holder;
        holder.tree.reset();
        small_tree().reset();
        holder.tree = small_tree();
        DTM_NODE* node = holder.tree.get();
        for (int i = 0; i < 5000; ++i)
        {
            auto* child = new DTM_NODE(n(9));
            ASSERT_TRUE(node->add_node(child));
            node = child;
        }
    });
    thread.join();
    EXPECT_EQ(dtm_test_live_node_count(), live);
}

TEST_F(DtmNode, ADeepTreeIsDeletedWhole)
{
    const int live = dtm_test_live_node_count();
    auto* root = new DTM_NODE(n(1));
    DTM_NODE* node = root;
    for (int i = 0; i < 5000; ++i)
    {
        auto* child = new DTM_NODE(n(8));
        ASSERT_TRUE(node->add_node(child));
        node = child;
    }
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 64 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* tree) -> void* {
                      delete static_cast<DTM_NODE*>(tree);
                      return nullptr;
                  },
                  root),
              0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(dtm_test_live_node_count(), live);
}

// A tree that an object of the thread's own storage owns, made before the thread first deleted
// a node: the thread's end destroys the thread's storage in the reverse order, so the tree goes
// after everything the deletion of nodes keeps per thread (as a tree that a static object owns
// goes at the process's exit).
struct TREE_OWNER
{
    DTM_NODE* tree = nullptr;
    ~TREE_OWNER() { delete tree; }
};

TEST_F(DtmNode, ATreeDeletedAtTheEndOfItsThreadGoesWhole)
{
    const int live = dtm_test_live_node_count();
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, nullptr,
                  [](void*) -> void* {
                      thread_local TREE_OWNER owner;
                      owner.tree = new DTM_NODE(static_cast<DTM_NODE_ENUM>(1));
                      DTM_NODE* node = owner.tree;
                      for (int i = 0; i < 100; ++i)
                      {
                          auto* child = new DTM_NODE(static_cast<DTM_NODE_ENUM>(8));
                          node->add_node(child);
                          node->add_node(new DTM_NODE(static_cast<DTM_NODE_ENUM>(9)));
                          node = child;
                      }
                      // A first deletion of the thread, after the owner.
                      auto* other = new DTM_NODE(static_cast<DTM_NODE_ENUM>(1));
                      other->add_node(new DTM_NODE(static_cast<DTM_NODE_ENUM>(8)));
                      delete other;
                      return nullptr;
                  },
                  nullptr),
              0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    EXPECT_EQ(dtm_test_live_node_count(), live);
}

namespace
{
// A node's data as plain ordered maps: the reference for the node's own tables. The keys
// order as the node's keys do (field by field), which is the order of dumps and archives.
struct REFERENCE
{
    std::map<std::array<int, 12>, int> ints;
    std::map<std::array<int, 12>, double> floats;
    std::map<std::array<int, 6>, int> arcs;
    std::map<std::array<int, 4>, int> registers;
};

int read_arc(const DTM_NODE* node, const std::array<int, 6>& a)
{
    const DTM_ENUM c = k(a[3]);
    switch (a[0])
    {
    case DTM_TEST_INPUT_OUTPUT:
        return node->get_p2p_node_delay(in(a[1]), out(a[2]), c, n(a[4]), n(a[5]));
    case DTM_TEST_INPUT_BURIED:
        return node->get_p2p_node_delay(in(a[1]), bur(a[2]), c, n(a[4]), n(a[5]));
    case DTM_TEST_BURIED_OUTPUT:
        return node->get_p2p_node_delay(bur(a[1]), out(a[2]), c, n(a[4]), n(a[5]));
    default:
        return node->get_p2p_node_delay(bur(a[1]), bur(a[2]), c, n(a[4]), n(a[5]));
    }
}

int read_int(const DTM_NODE* node, const std::array<int, 12>& v)
{
    return node->get_node_delay(k(v[0]), n(v[1]), n(v[2]), n(v[3]), n(v[4]), n(v[5]), n(v[6]), n(v[7]), n(v[8]),
                                n(v[9]), n(v[10]), n(v[11]));
}

double read_float(const DTM_NODE* node, const std::array<int, 12>& v)
{
    return node->get_node_float(k(v[0]), n(v[1]), n(v[2]), n(v[3]), n(v[4]), n(v[5]), n(v[6]), n(v[7]), n(v[8]),
                                n(v[9]), n(v[10]), n(v[11]));
}

// Every datum of the reference reads back, and keys next to them read as missing.
void expect_data(const DTM_NODE* node, const REFERENCE& ref)
{
    for (const auto& [key, value] : ref.ints)
    {
        EXPECT_EQ(read_int(node, key), value) << ::testing::PrintToString(key);
        auto other = key;
        other[0] = 499;
        EXPECT_EQ(read_int(node, other), DTM_ILLEGAL_DELAY) << ::testing::PrintToString(other);
    }
    for (const auto& [key, value] : ref.floats)
        EXPECT_EQ(read_float(node, key), value) << ::testing::PrintToString(key);
    for (const auto& [key, value] : ref.arcs)
    {
        EXPECT_EQ(read_arc(node, key), value) << ::testing::PrintToString(key);
        auto other = key;
        other[3] = 1;
        EXPECT_EQ(read_arc(node, other), DTM_ILLEGAL_DELAY) << ::testing::PrintToString(other);
    }
    for (const auto& [r, value] : ref.registers)
        EXPECT_EQ(node->get_ff_node_delay(bur(r[0]), k(r[1]), n(r[2]), n(r[3])), value);
}

// The dump that the reference makes: data in ascending key order, trailing 0 qualifiers left out.
std::string dump_of(int id, const REFERENCE& ref)
{
    std::ostringstream text;
    text << "NODE " << id << '\n';
    auto qualifiers = [&](const std::array<int, 12>& key) {
        int last = 12;
        while (last > 1 && key[last - 1] == 0)
            --last;
        for (int i = 1; i < last; ++i)
            text << ' ' << key[i];
    };
    for (const auto& [key, value] : ref.ints)
    {
        text << "  VALUE " << key[0];
        qualifiers(key);
        text << " = " << value * 1.0 << '\n';
    }
    for (const auto& [key, value] : ref.floats)
    {
        text << "  FLOAT " << key[0];
        qualifiers(key);
        text << " = " << value << '\n';
    }
    static const char* const pairs[] = {"INPUT-OUTPUT", "INPUT-BURIED", "BURIED-OUTPUT", "BURIED-BURIED"};
    for (const auto& [a, value] : ref.arcs)
        text << "  ARC " << pairs[a[0]] << ' ' << a[1] << ' ' << a[2] << ' ' << a[3] << ' ' << a[4] << ' ' << a[5]
             << " = " << value * 1.0 << '\n';
    for (const auto& [r, value] : ref.registers)
        text << "  REGISTER " << r[0] << ' ' << r[1] << ' ' << r[2] << ' ' << r[3] << " = " << value * 1.0 << '\n';
    return text.str();
}
}  // namespace

// From none to many data of each kind, past the few that a node keeps inline: every datum
// reads back after adds and overwrites, in a deep copy and after a save and a read, and
// dumps list them in key order.
TEST_F(DtmNode, DataOfEveryKindReadBackAsAPlainMapHoldsThem)
{
    TEST_FOLDER folder;
    for (int count : {0, 1, 4, 5, 7, 40})
    {
        SCOPED_TRACE(count);
        DTM_TEST_TREE_BUILDER b(96);
        REFERENCE ref;
        for (int i = 0; i < count; ++i)
        {
            // Keys that differ in one field only, in the last qualifier among them.
            std::array<int, 12> v{500 + i % 3, i / 3, 0, -i, 0, 0, 0, 0, 0, 0, 0, i % 2 ? INT_MIN : INT_MAX};
            b.value(v[0], {v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]}, i);
            ref.ints[v] = i;
            v[0] = 674 + i % 2;
            b.float_value(v[0], {v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]}, i + 0.5);
            ref.floats[v] = i + 0.5;
            const std::array<int, 6> a{i % 4, i / 4, -i, i % 2 ? 958 : 0, 61, 60 + i % 2};
            b.arc(static_cast<DTM_TEST_ARC_KIND>(a[0]), a[1], a[2], i, a[3], a[4], a[5]);
            ref.arcs[a] = i;
            const std::array<int, 4> r{28 + i / 2, 9, i % 2 ? 61 : 0, 0};
            b.reg(r[0], r[1], i, r[2], r[3]);
            ref.registers[r] = i;
        }
        DTM_NODE* node = b.root();
        // Overwrites: set on every other datum, add on the arcs.
        for (auto& [v, value] : ref.ints)
        {
            if (value % 2 == 0)
            {
                value += 1000;
                ASSERT_TRUE(node->set_node_delay(value, k(v[0]), n(v[1]), n(v[2]), n(v[3]), n(v[4]), n(v[5]), n(v[6]),
                                                 n(v[7]), n(v[8]), n(v[9]), n(v[10]), n(v[11])));
            }
        }
        for (auto& [a, value] : ref.arcs)
        {
            value += 1000;
            b.arc(static_cast<DTM_TEST_ARC_KIND>(a[0]), a[1], a[2], value, a[3], a[4], a[5]);
        }

        expect_data(node, ref);
        EXPECT_EQ(dump_of(node), dump_of(96, ref));
        std::unique_ptr<DTM_NODE> copy(node->clone(nullptr, false, false));
        expect_data(copy.get(), ref);
        std::unique_ptr<DTM_NODE> back(round_trip(folder.file("data" + std::to_string(count)), node));
        ASSERT_NE(back, nullptr);
        expect_data(back.get(), ref);
        EXPECT_EQ(dump_of(back.get()), dump_of(96, ref));
    }
}

TEST_F(DtmNode, InjectedFailuresLeaveNothingBehind)
{
    DTM_TEST_TREE_BUILDER b(0);
    b.at({1, 2, 3}).at({1, 4});
    DTM_NODE* root = b.root();
    const int live = dtm_test_live_node_count();

    // The third node copy of a deep clone fails: the copies made before it go.
    dtm_test_fail_next(DTM_TEST_FAIL_CLONE, 2);
    EXPECT_EQ(root->clone(nullptr, true, false), nullptr);
    EXPECT_EQ(dtm_test_live_node_count(), live);
    std::unique_ptr<DTM_NODE> copy(root->clone(nullptr, true, false));  // the failure was taken
    ASSERT_NE(copy, nullptr);

    dtm_test_fail_next(DTM_TEST_FAIL_LINK);
    EXPECT_FALSE(copy->link_clone(root));
    EXPECT_EQ(copy->get_link(), nullptr);
    EXPECT_TRUE(copy->link_clone(root));

    DTM_NODE* child = new DTM_NODE(n(9));
    dtm_test_fail_next(DTM_TEST_FAIL_ADD_NODE);
    EXPECT_FALSE(root->add_node(child, n(7), n(8)));
    EXPECT_EQ(root->get_node(n(7)), nullptr);  // no path node made
    EXPECT_EQ(child->get_parent(), nullptr);
    EXPECT_TRUE(root->add_node(child, n(7), n(8)));

    struct ADD
    {
        const char* name;
        bool (*add)(DTM_NODE*);
        bool (*present)(const DTM_NODE*);
    };
    const ADD adds[] = {
        {"arc", [](DTM_NODE* x) { return x->add_p2p_node_delay(1, in(7), bur(28)); },
         [](const DTM_NODE* x) { return x->get_p2p_node_delay(in(7), bur(28)) != DTM_ILLEGAL_DELAY; }},
        {"value", [](DTM_NODE* x) { return x->add_node_delay(1, k(5)); },
         [](const DTM_NODE* x) { return x->get_node_delay(k(5)) != DTM_ILLEGAL_DELAY; }},
        {"float", [](DTM_NODE* x) { return x->add_node_float(1.0, k(5)); },
         [](const DTM_NODE* x) { return x->get_node_float(k(5)) != DTM_ILLEGAL_FLOAT; }},
        {"register", [](DTM_NODE* x) { return x->add_ff_node_delay(1, bur(28), k(9)); },
         [](const DTM_NODE* x) { return x->get_ff_node_delay(bur(28), k(9)) != DTM_ILLEGAL_DELAY; }},
    };
    for (const ADD& a : adds)
    {
        SCOPED_TRACE(a.name);
        dtm_test_fail_next(DTM_TEST_FAIL_ADD_DELAY);
        EXPECT_FALSE(a.add(root));
        EXPECT_FALSE(a.present(root));
        EXPECT_TRUE(a.add(root));
        EXPECT_TRUE(a.present(root));
    }
}

TEST(DtmConstants, SentinelsHaveTheirBitPatterns)
{
    EXPECT_EQ(static_cast<std::uint32_t>(DTM_ILLEGAL_DELAY), 0x80000001u);
    EXPECT_EQ(DTM_ILLEGAL_DELAY, INT_MIN + 1);
    const float illegal_float = static_cast<float>(DTM_ILLEGAL_FLOAT);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(illegal_float), 0xCCEB79A3u);
    EXPECT_EQ(illegal_float, -123456792.0f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(DTM_ILLEGAL_FLOAT_DELAY), 0xFF61B1E6u);
}

TEST(DtmConstants, TranslationsStayInTheirOwnRangesAndGiveZeroOutside)
{
    // The ranges' sizes are the device enumerations' counts.
    EXPECT_EQ(DTM_NODE::DTM_IO_STANDARD_COUNT, DEV_IO_STANDARD_MAX);
    EXPECT_EQ(DTM_NODE::DTM_CURRENT_STRENGTH_COUNT, DEV_CURRENT_STRENGTH_MAX);
    EXPECT_EQ(DTM_NODE::DTM_OCT_COUNT, DEV_OCT_IMPEDANCE_MATCHING_MAX);

    std::set<int> seen;
    auto take = [&](int v) {
        EXPECT_NE(v, 0);
        EXPECT_GE(v, DTM_NODE::DTM_INDEX_ENUM_BASE);
        EXPECT_TRUE(seen.insert(v).second) << v;
    };
    for (int i = 0; i <= 144; ++i)
        take(DTM_NODE::get_dtm_enum_for_index(i));
    for (int i = 0; i < 10; ++i)
        take(DTM_NODE::get_dtm_point_enum_for_index(i));
    for (int i = 1; i < DEV_IO_STANDARD_MAX; ++i)
        take(DTM_NODE::get_io_standard_dtm_enum_from_dev_enum(static_cast<DEV_IO_STANDARD_ENUM>(i)));
    for (int i = 1; i < DEV_CURRENT_STRENGTH_MAX; ++i)
        take(DTM_NODE::get_current_strength_dtm_enum_from_dev_enum(static_cast<DEV_CURRENT_STRENGTH_ENUM>(i)));
    for (int i = 1; i < DEV_OCT_IMPEDANCE_MATCHING_MAX; ++i)
        take(DTM_NODE::get_oct_dtm_enum_from_dev_enum(static_cast<DEV_OCT_IMPEDANCE_MATCHING_ENUM>(i)));

    for (int bad : {-1, INT_MIN, 145, INT_MAX})
        EXPECT_EQ(DTM_NODE::get_dtm_enum_for_index(bad), DTM_NONE) << bad;
    for (int bad : {-1, 10})
        EXPECT_EQ(DTM_NODE::get_dtm_point_enum_for_index(bad), DTM_NONE) << bad;
    for (int bad : {-1, 0, static_cast<int>(DEV_IO_STANDARD_MAX)})
        EXPECT_EQ(DTM_NODE::get_io_standard_dtm_enum_from_dev_enum(static_cast<DEV_IO_STANDARD_ENUM>(bad)), DTM_NONE);
    for (int bad : {-1, 0, static_cast<int>(DEV_CURRENT_STRENGTH_MAX)})
        EXPECT_EQ(
            DTM_NODE::get_current_strength_dtm_enum_from_dev_enum(static_cast<DEV_CURRENT_STRENGTH_ENUM>(bad)),
            DTM_NODE_NONE);
    for (int bad : {-1, 0, static_cast<int>(DEV_OCT_IMPEDANCE_MATCHING_MAX)})
        EXPECT_EQ(DTM_NODE::get_oct_dtm_enum_from_dev_enum(static_cast<DEV_OCT_IMPEDANCE_MATCHING_ENUM>(bad)),
                  DTM_NODE_NONE);
}

TEST(DtmConstants, ConditionTablesNamesAndReports)
{
    const int conditions[] = {61, 60, 0};
    const int inputs[] = {61, 61, 60, 60, 0};
    const int outputs[] = {61, 60, 61, 60, 0};
    for (int i = 0; i < DTM_NODE::M_CONDITION_ARRAY_SIZE; ++i)
        EXPECT_EQ(DTM_NODE::m_condition[i], conditions[i]) << i;
    for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
    {
        EXPECT_EQ(DTM_NODE::m_input_condition[i], inputs[i]) << i;
        EXPECT_EQ(DTM_NODE::m_output_condition[i], outputs[i]) << i;
    }

    struct NAME
    {
        const char* text;
        int value;
    };
    const NAME names[] = {{"HPAD", 46}, {"VPAD", 47}, {"CLKPAD", 48}, {"HIGH_SPEED", 161}, {"LOW_SPEED", 162},
                          {"hpad", 0},  {"HPAD ", 0}, {"", 0},        {"NO_SUCH", 0}};
    for (const NAME& name : names)
        EXPECT_EQ(DTM_STRING::get_dtm_node_enum(name.text), name.value) << name.text;
    EXPECT_EQ(DTM_STRING::get_dtm_node_enum(nullptr), DTM_NODE_NONE);

    DTM_TCL_REPORT report;
    EXPECT_EQ(report.get_status(), 0);
    report.set_msg("Could not perform requested action.\n");
    EXPECT_EQ(report.get_msg(), "Could not perform requested action.\n");
    EXPECT_EQ(report.get_status(), 3);
}

namespace
{
using BYTES = std::vector<unsigned char>;

// Replaces the `occurrence`-th little-endian 32-bit `from` of the file's payload by `to` and
// mends the header's lengths and checksums, so that only the node reader can object.
BYTES patched(BYTES file, std::uint32_t from, std::uint32_t to, int occurrence = 0, std::ptrdiff_t shift = 0)
{
    for (std::size_t at = TEST_HEADER_SIZE; at + 4 <= file.size(); ++at)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(file[at + i]) << (8 * i);
        if (v == from && occurrence-- == 0)
        {
            test_put32(file, static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + shift), to);
            test_fix_header(file, file.size() - TEST_HEADER_SIZE);
            return file;
        }
    }
    ADD_FAILURE() << "no value " << from << " in the archive";
    return file;
}

// Reads the archive at `base` from these bytes: true when a node came back (deleted again).
// A refusal's detail goes to `detail`.
bool reads(const std::string& base, const BYTES& bytes, std::string* detail = nullptr)
{
    EXPECT_TRUE(test_write_file(base + PDB_DDB_SEG_BASE::extension(), std::span<const unsigned char>(bytes)));
    PDB_ARCHIVE archive(base.c_str());
    void* back = nullptr;
    bool ok = false;
    try
    {
        ok = pdb_read_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &test_root<DTM_NODE>, &back, nullptr, __FILE__, __LINE__,
                          "DTM");
    }
    catch (const PDB_DATABASE_EXCEPTION& e)
    {
        ok = false;
        if (detail != nullptr)
            *detail = e.get_detail();
    }
    archive.close();
    if (ok)
        delete static_cast<DTM_NODE*>(back);
    return ok && back != nullptr;
}
}  // namespace

// Saved nodes come from outside: every cut of a good archive and archives whose nodes break the
// tree's rules are refused, never trusted, and a refusal after nodes were read (children,
// links, data) deletes each of them once: the fixture finds no node left alive.
TEST_F(DtmNode, DamagedArchivesAreRefusedAndLeaveNoNodeAlive)
{
    TEST_FOLDER folder;
    constexpr std::uint32_t child_a = 0x13572461, child_b = 0x13572462;
    constexpr std::uint32_t kind_a = 0x2468ACE1, kind_b = 0x2468ACE2, arc_from = 0x35791BD1;
    DTM_TEST_TREE_BUILDER b(0);
    b.at({static_cast<int>(child_a)})
        .value(static_cast<int>(kind_a), {}, 1)
        .value(static_cast<int>(kind_b), {}, 2)
        .arc(DTM_TEST_INPUT_OUTPUT, static_cast<int>(arc_from), 3, 4);
    b.at({static_cast<int>(child_b)});
    DTM_NODE* copy = b.root()->get_node(n(child_a))->clone(nullptr, true, false);
    ASSERT_TRUE(copy->link_clone(b.root()->get_node(n(child_a))));
    ASSERT_TRUE(b.root()->add_node(copy, n(child_b)));

    const std::string base = folder.file("tree");
    {
        PDB_ARCHIVE archive(base.c_str());
        void* p = b.root();
        ASSERT_TRUE(pdb_write_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &test_root<DTM_NODE>, &p, -1, CLW_COMPRESSION_NONE));
        archive.close();
    }
    const BYTES good = test_read_file<BYTES>(base + PDB_DDB_SEG_BASE::extension());
    ASSERT_GT(good.size(), TEST_HEADER_SIZE);
    // The control: a mended header alone changes nothing.
    BYTES mended = good;
    test_fix_header(mended, mended.size() - TEST_HEADER_SIZE);
    ASSERT_TRUE(reads(base, mended));

    for (std::size_t size = 0; size < good.size(); ++size)
    {
        SCOPED_TRACE(size);
        EXPECT_FALSE(reads(base, BYTES(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size))));
    }

    struct CASE
    {
        BYTES file;
        const char* refusal;
    };
    const CASE cases[] = {
        {patched(good, child_b, child_a), "two children of a timing node have the id"},
        {patched(good, kind_b, kind_a - 1), "the entries of m_ints are not in ascending key order"},
        {patched(good, arc_from, 7, 0, -4), "an arc of a timing node has the port-kind pair 7"},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.refusal);
        std::string detail;
        EXPECT_FALSE(reads(base, c.file, &detail));
        EXPECT_NE(detail.find(c.refusal), std::string::npos) << detail;
    }
}

namespace
{
// A change of the tree of dtm_version_tree(), made through the node it is given
// (root 0 -> 1 -> 2 -> 170, and 0 -> 3 beside them).
struct DTM_VERSION_CASE
{
    const char* m_name;
    // The node the change is made at, as a path from the root.
    std::vector<int> m_at;
    void (*m_change)(DTM_NODE* root, DTM_NODE* at);
};

void dtm_version_tree(DTM_TEST_TREE_BUILDER& b)
{
    b.at({1, 2}).value(5, {}, 50).float_value(6, {}, 0.5).arc(DTM_TEST_INPUT_OUTPUT, 12, 9, 100, 0, 61, 61).reg(28, 9, 3);
    b.at({1, 2, 170}).value(5, {}, 40).arc(DTM_TEST_INPUT_OUTPUT, 12, 9, 90, 0, 61, 61);
    b.at({3}).value(5, {}, 7).at({3, 4});
}
}  // namespace

// The stamp of a node changes with every change of its own data or of a node below it, also
// when a write keeps the value, and stays while the subtree is only read; the stamps of the
// nodes above change along, those beside them do not.
TEST_F(DtmNode, TheStampOfASubtreeMovesWithEveryChangeBelowIt)
{
    const DTM_VERSION_CASE cases[] = {
        {"value set", {1, 2}, [](DTM_NODE*, DTM_NODE* at) { EXPECT_TRUE(at->set_node_delay(51, k(5))); }},
        {"value set to what it was", {1, 2}, [](DTM_NODE*, DTM_NODE* at) { EXPECT_TRUE(at->set_node_delay(50, k(5))); }},
        {"value added", {1, 2, 170}, [](DTM_NODE*, DTM_NODE* at) { EXPECT_TRUE(at->add_node_delay(1, k(8))); }},
        {"value through a path", {1}, [](DTM_NODE*, DTM_NODE* at) { EXPECT_TRUE(at->set_node_delay(41, k(5), n(2), n(170))); }},
        {"float set", {1, 2}, [](DTM_NODE*, DTM_NODE* at) { EXPECT_TRUE(at->set_node_float(0.75, k(6))); }},
        {"float added", {1, 2}, [](DTM_NODE*, DTM_NODE* at) { EXPECT_TRUE(at->add_node_float(0.25, k(7))); }},
        {"arc set", {1, 2, 170},
         [](DTM_NODE*, DTM_NODE* at) { EXPECT_TRUE(at->set_p2p_node_delay(91, in(12), out(9), n(61), n(61))); }},
        {"arc added", {1, 2},
         [](DTM_NODE*, DTM_NODE* at) { EXPECT_TRUE(at->add_p2p_node_delay(80, in(13), out(9), DTM_NONE, n(61), n(60))); }},
        {"register set", {1, 2}, [](DTM_NODE*, DTM_NODE* at) { EXPECT_TRUE(at->set_ff_node_delay(4, bur(28), k(9))); }},
        {"register added", {1, 2}, [](DTM_NODE*, DTM_NODE* at) { EXPECT_TRUE(at->add_ff_node_delay(4, bur(29), k(9))); }},
        {"child added", {1, 2, 170}, [](DTM_NODE*, DTM_NODE* at) { EXPECT_TRUE(at->add_node(new DTM_NODE(n(9)))); }},
        {"child removed", {1, 2}, [](DTM_NODE*, DTM_NODE* at) { delete at->remove_node(n(170)); }},
        {"children moved in", {1, 2, 170},
         [](DTM_NODE* root, DTM_NODE* at) { root->get_node(n(3))->move_children(at); }},
        {"children moved out", {1, 2},
         [](DTM_NODE* root, DTM_NODE* at) { at->move_children(root->get_node(n(3))); }},
        {"diff taken", {1, 2, 170},
         [](DTM_NODE* root, DTM_NODE* at) { at->diff_clone_node_data(at, root->get_node(n(3)), at); }},
        {"resynced", {1, 2},
         [](DTM_NODE* root, DTM_NODE* at) { at->resync_source_with_root(root->get_node(n(3)), at); }},
    };
    for (const DTM_VERSION_CASE& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        DTM_TEST_TREE_BUILDER b(0);
        dtm_version_tree(b);
        DTM_NODE* root = b.root();
        DTM_NODE* at = root;
        for (int id : c.m_at)
            at = at->get_node(n(id));
        ASSERT_NE(at, nullptr);
        const DTM_NODE* const beside = root->get_node(n(3), n(4));
        const std::uint64_t at_before = at->get_version();
        const std::uint64_t root_before = root->get_version();
        const std::uint64_t beside_before = beside->get_version();

        // Reads and copies change nothing.
        EXPECT_EQ(root->get_node_delay(k(5), n(1), n(2), n(170)), 40);
        (void)at->get_p2p_node_delay(in(12), out(9), DTM_NONE, n(61), n(61));
        delete root->get_node(n(1))->clone(nullptr, true, false);
        (void)dump_of(root);
        EXPECT_EQ(at->get_version(), at_before);
        EXPECT_EQ(root->get_version(), root_before);

        c.m_change(root, at);
        EXPECT_NE(at->get_version(), at_before);
        EXPECT_NE(root->get_version(), root_before);
        EXPECT_EQ(beside->get_version(), beside_before);
    }
}

// No two nodes share a stamp: a node made where another was deleted does not take its stamp.
TEST_F(DtmNode, NoTwoNodesShareAStamp)
{
    std::set<std::uint64_t> seen;
    for (int i = 0; i < 100; ++i)
    {
        auto node = std::make_unique<DTM_NODE>(n(1));
        EXPECT_TRUE(seen.insert(node->get_version()).second);
        ASSERT_TRUE(node->add_node_delay(i, k(5)));
        EXPECT_TRUE(seen.insert(node->get_version()).second);
    }
}


namespace
{
// The archive of `root` (a tree of its own) as bytes.
BYTES archive_of(const std::string& base, DTM_NODE* root)
{
    PDB_ARCHIVE archive(base.c_str());
    void* p = root;
    EXPECT_TRUE(pdb_write_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &test_root<DTM_NODE>, &p, -1, CLW_COMPRESSION_NONE));
    archive.close();
    return test_read_file<BYTES>(base + PDB_DDB_SEG_BASE::extension());
}

// The bytes with the first child of the node `id` made the object `object` (a node record
// holds its id, clone flag, link, child count, then the children as object numbers; each
// number here fits one byte).
BYTES with_first_child(BYTES file, std::uint32_t id, unsigned char object)
{
    const BYTES id_bytes = {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                            static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
    const auto at = std::search(file.begin() + TEST_HEADER_SIZE, file.end(), id_bytes.begin(), id_bytes.end());
    const auto child = static_cast<std::size_t>(at - file.begin()) + 11;
    if (at == file.end() || child >= file.size() || file[child] == 0)
    {
        ADD_FAILURE() << "no node " << id << " with a child in the archive";
        return file;
    }
    file[child] = object;
    test_fix_header(file, file.size() - TEST_HEADER_SIZE);
    return file;
}
}  // namespace

// Trees that a read builds stay trees: a node that names the top of its own tree, or itself,
// as a child is refused however the read reached it, while a node with children that the read
// made through a link before its parent named it takes its place below that parent.
TEST_F(DtmNode, ANodeHangingBelowItselfIsRefusedAndOneReadEarlierTakesItsPlace)
{
    TEST_FOLDER folder;
    const std::string base = folder.file("tree");
    // Objects: the root 1, then each node as a pointer first names it (depth first).
    constexpr std::uint32_t top = 0x13572400, upper = 0x13572401, lower = 0x13572402, leaf = 0x13572403;
    DTM_TEST_TREE_BUILDER chain(static_cast<int>(top));
    chain.at({static_cast<int>(upper), static_cast<int>(lower), static_cast<int>(leaf)});
    const BYTES good = archive_of(base, chain.root());
    ASSERT_TRUE(reads(base, good));
    const struct
    {
        const char* name;
        BYTES file;
    } cases[] = {
        {"the top names itself", with_first_child(good, top, 1)},
        {"a node two levels down names the top", with_first_child(good, lower, 1)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string detail;
        EXPECT_FALSE(reads(base, c.file, &detail));
        EXPECT_NE(detail.find("a timing node hangs below itself"), std::string::npos) << detail;
    }

    // root -> a, b; b -> c -> x -> z, and a links to x: the read makes x (and z below it) before
    // c names it as its child.
    DTM_TEST_TREE_BUILDER b(0);
    b.at({1}).at({2, 3, 4, 5});
    DTM_NODE* x = b.root()->get_node(n(2), n(3), n(4));
    ASSERT_TRUE(b.root()->get_node(n(1))->link_clone(x));
    const std::unique_ptr<DTM_NODE> back(round_trip(folder.file("linked"), b.root()));
    ASSERT_NE(back, nullptr);
    DTM_NODE* x_back = back->get_node(n(2), n(3), n(4));
    ASSERT_NE(x_back, nullptr);
    EXPECT_EQ(x_back->get_parent(), back->get_node(n(2), n(3)));
    EXPECT_EQ(back->get_node(n(1))->get_link(), x_back);
    EXPECT_NE(x_back->get_node(n(5)), nullptr);
}

// A read builds a tree as deep as the one saved, each node with a stamp of its own that no node
// had before.
TEST_F(DtmNode, ADeepTreeComesBackWholeWithNewStamps)
{
    TEST_FOLDER folder;
    constexpr int depth = 3000;
    auto* root = new DTM_NODE(n(1));
    std::set<std::uint64_t> stamps{root->get_version()};
    DTM_NODE* node = root;
    for (int i = 0; i < depth; ++i)
    {
        auto* child = new DTM_NODE(n(8 + i % 2));
        ASSERT_TRUE(node->add_node(child));
        node = child;
    }
    for (const DTM_NODE* at = node; at != nullptr; at = at->get_parent())
        stamps.insert(at->get_version());
    const std::unique_ptr<DTM_NODE> back(round_trip(folder.file("deep"), root));
    delete root;
    ASSERT_NE(back, nullptr);
    int levels = 0;
    for (const DTM_NODE* at = back.get(); at != nullptr; at = at->get_child_count() != 0 ? at->get_child(0) : nullptr)
    {
        EXPECT_EQ(at->get_id(), levels == 0 ? n(1) : n(8 + (levels - 1) % 2)) << levels;
        EXPECT_TRUE(stamps.insert(at->get_version()).second) << levels;
        ++levels;
    }
    EXPECT_EQ(levels, depth + 1);
}
