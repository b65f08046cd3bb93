// Delay propagation along delay trees: to-destination delays in both path modes with their
// trace, loops, nodes reached twice, cell arcs; the from-source step with the delay
// modification (threshold, non-positive factor, an earlier factor) and the recovery.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dbs_translator.h"
#include "dtm.h"
#include "msg_test.h"
#include "tis_manager_impl.h"
#include "tis_re_atom_node.h"
#include "tis_test_tree.h"
#include "tis_test_enums.h"

namespace
{

// Runs the two delay passes over small hand-built trees that are joined by atoms: a leaf enters an
// atom, and the atom leads on to the root of the tree it drives. The to-destination pass goes down
// from a register, adds delays up on the way back and collects children before parents; the
// from-source step then needs the reverse order. Both read node delays from the shared store_impl,
// which the tests fill beforehand, and find cell arcs there by atom id. Roots and single nodes
// belong to m_nodes, leaves to their parent.
class DelayPropagation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        msg_test_start_capture();
        tis_test_tree_setup();
        manager = std::make_unique<TIS_TEST_TREE_MANAGER>();
    }
    void TearDown() override
    {
        manager.reset();
        tis_test_tree_reset();
        msg_test_stop_capture();
    }

    // m_nodes keeps the ownership, so the returned pointer is good until m_nodes is cleared. A
    // node that is later added as a child must be released from m_nodes, or it would have two
    // owners.
    TIS_RE_DELAY_TREE_NODE* node(unsigned gid, int type = 3)
    {
        m_nodes.push_back(tis_test_node(manager.get(), gid, type));
        return m_nodes.back().get();
    }
    // A destination of `parent` entering port 4 of `atom`.
    TIS_RE_DELAY_TREE_NODE* leaf(TIS_RE_DELAY_TREE_NODE* parent, unsigned gid, TIS_RE_ATOM_NODE* atom)
    {
        // The leaf is released at once because add_child below hands it to the parent; it must not
        // be put into m_nodes as well.
        TIS_RE_DELAY_TREE_NODE* n = tis_test_node(manager.get(), gid, 501).release();
        n->set_as_dest();
        // The cell arcs in these tests start at this same port 4, so the port set here decides
        // whether an arc is found when the path crosses the atom.
        n->set_iterm_type(in(4));
        n->set_atom_node(atom);
        parent->add_child(n);
        return n;
    }
    // With `ends` true the atom acts as a register: a walk may start there and stops on reaching
    // it. With false the walk goes on into the tree under out_node. An atom that only ends paths
    // needs no out_node.
    TIS_RE_ATOM_NODE* atom(unsigned id, bool ends, TIS_RE_DELAY_TREE_NODE* out_node = nullptr)
    {
        m_atoms.push_back(std::make_unique<TIS_RE_ATOM_NODE>(out_node, ends, 1000 + id, re(500), atom_type(1), id));
        return m_atoms.back().get();
    }
    // Writes the delay into the first two of the four values and half of it into the other two,
    // followed by the modification factor: 1 ns is stored as 1, 1, 0.5, 0.5 ns and factor 1. The
    // key is taken from the node's gid and input terminal, so those must be set before storing.
    void store(const TIS_RE_DELAY_TREE_NODE* n, float delay, float factor = 1.0f)
    {
        store_impl.set_re_delay_value_and_modification_factor_by_gid(n->get_gid(), n->get_iterm_type(), 0,
                                                                      n->get_iterm_literal_idx(), TIS_BASE_DELAY,
                                                                      delay, delay, delay / 2, delay / 2, factor);
    }
    // Returns the values in the order store() writes them, so v[0] is the first delay and v[4] the
    // modification factor.
    std::vector<float> stored(const TIS_RE_DELAY_TREE_NODE* n)
    {
        std::vector<float> v(5);
        store_impl.get_re_delay_value_and_modification_factor_by_gid(n->get_gid(), n->get_iterm_type(), 0,
                                                                      n->get_iterm_literal_idx(), TIS_BASE_DELAY, &v[0],
                                                                      &v[1], &v[2], &v[3], &v[4]);
        return v;
    }

    std::unique_ptr<TIS_TEST_TREE_MANAGER> manager;
    TIS_MANAGER_IMPL store_impl{1};
    std::vector<std::unique_ptr<TIS_RE_DELAY_TREE_NODE>> m_nodes;
    std::vector<std::unique_ptr<TIS_RE_ATOM_NODE>> m_atoms;
};

TEST_F(DelayPropagation, WorstAndBestPathWithTrace)
{
    for (bool shortest : {false, true})
    {
        SCOPED_TRACE(shortest);
        // Each mode gets new nodes, because to-destination values stay in a node once computed and
        // a later walk takes them over instead of computing again.
        m_nodes.clear();
        m_atoms.clear();
        TIS_RE_DELAY_TREE_NODE* root = node(150, 500);
        root->set_as_src();
        TIS_RE_ATOM_NODE* r = atom(0, true, root);
        TIS_RE_DELAY_TREE_NODE* a = leaf(root, 110, atom(1, true));
        TIS_RE_DELAY_TREE_NODE* b = leaf(root, 111, atom(2, true));
        store(a, 1e-9f);
        store(b, 2e-9f);
        std::ostringstream trace;
        std::vector<TIS_RE_DELAY_TREE_NODE*> collected;
        r->compute_to_destination_delays(&trace, true, &store_impl, &collected, shortest);
        EXPECT_EQ(root->get_to_destination_delay(), shortest ? 1e-9f : 2e-9f);
        // Leaves come in the order they were added and the root last, so every child is ready
        // before its parent.
        EXPECT_EQ(collected, (std::vector<TIS_RE_DELAY_TREE_NODE*>{a, b, root}));
        // The trace text is compared for the worst path only.
        if (shortest)
            continue;
        const std::string re501 = DBS_TRANSLATOR::get_debug_string_name(re(501));
        const std::string re500 = DBS_TRANSLATOR::get_debug_string_name(re(500));
        const std::string at = DBS_TRANSLATOR::get_debug_string_name(atom_type(1));
        // The walk opens leaf 111 before 110 but closes them as 110, 111, root, which is the order
        // of the collected list. The number in B_RE_1 or E_RE_1 is the depth, with the root at 0.
        // In an E_RE line the total comes first and the node's own delay in parentheses; the root
        // has none stored and shows 0.
        const std::string expected =
            "\nStart computing to-destination delays (TYPE: " + at + ", ID: 0):\n"
            "B_RE_0, TYPE: " + re500 + ", GID: 150\n"
            "B_RE_1, TYPE: " + re501 + ", GID: 111\n"
            "B_AT_1, TYPE: " + at + ", ATOM_ID: 2\n"
            "Finished traversing at the register node.\n"
            "E_AT_1, DELAY: 0, TYPE: " + at + ", ATOM_ID: 2\n"
            "B_RE_1, TYPE: " + re501 + ", GID: 110\n"
            "B_AT_1, TYPE: " + at + ", ATOM_ID: 1\n"
            "Finished traversing at the register node.\n"
            "E_AT_1, DELAY: 0, TYPE: " + at + ", ATOM_ID: 1\n"
            "E_RE_1, DELAY: 1e-09(1e-09), TYPE: " + re501 + ", GID: 110\n"
            "E_RE_1, DELAY: 2e-09(2e-09), TYPE: " + re501 + ", GID: 111\n"
            "E_RE_0, DELAY: 2e-09(0), TYPE: " + re500 + ", GID: 150\n";
        EXPECT_EQ(trace.str(), expected);
    }
}

TEST_F(DelayPropagation, LoopsSharedNodesAndCellArcs)
{
    // Register R drives combinational atom X (through leaf x_in); X drives a leaf back into
    // itself (a loop) and a leaf into register Q.  Register S drives X too.
    TIS_RE_DELAY_TREE_NODE* r_root = node(150, 500);
    TIS_RE_DELAY_TREE_NODE* s_root = node(151, 500);
    TIS_RE_DELAY_TREE_NODE* x_root = node(160, 501);
    TIS_RE_ATOM_NODE* r = atom(0, true, r_root);
    TIS_RE_ATOM_NODE* s = atom(1, true, s_root);
    // X is not an end, so a walk that enters it through a leaf continues in the tree under x_root.
    TIS_RE_ATOM_NODE* x = atom(2, false, x_root);
    TIS_RE_ATOM_NODE* q = atom(3, true);
    TIS_RE_DELAY_TREE_NODE* x_in = leaf(r_root, 110, x);
    TIS_RE_DELAY_TREE_NODE* x_in_from_s = leaf(s_root, 111, x);
    TIS_RE_DELAY_TREE_NODE* to_q = leaf(x_root, 112, q);
    TIS_RE_DELAY_TREE_NODE* back = leaf(x_root, 113, x);
    // This leaf closes the loop from X to X. It gets no stored delay, so any value it had would
    // have to come from walking the loop.
    to_q->set_oterm_type(out(7));
    back->set_oterm_type(out(8));
    store(to_q, 3e-9f);
    store(x_in, 1e-9f);
    // X's arc from port 4 to output 7 takes 500 ps.
    auto* cell = new DTM_NODE();
    ASSERT_TRUE(cell->add_p2p_node_delay(500, in(4), out(7)));
    // The cell is filed under 2, the id X was created with, which is how the walk finds the arc
    // when it crosses X.
    store_impl.add_dtm_node(cell, 2, nullptr);

    // Both walks below append to this one list, so its growth shows which nodes the second walk
    // computed.
    std::vector<TIS_RE_DELAY_TREE_NODE*> collected;
    std::ostringstream trace;
    r->compute_to_destination_delays(&trace, true, &store_impl, &collected, false);
    EXPECT_NE(trace.str().find("Warning: Combinational loop.\n"), std::string::npos);
    // to_q: 3 ns; back: the loop contributes 0; at X: max(3 + 0.5, 0) = 3.5 ns; x_in adds 1 ns.
    EXPECT_FLOAT_EQ(to_q->get_to_destination_delay(), 3e-9f);
    EXPECT_FLOAT_EQ(x_in->get_to_destination_delay(), 4.5e-9f);
    EXPECT_FLOAT_EQ(r_root->get_to_destination_delay(), 4.5e-9f);
    const std::size_t after_r = collected.size();
    EXPECT_EQ(after_r, 4u);  // to_q, back, x_in, r_root: each once

    s->compute_to_destination_delays(&trace, false, &store_impl, &collected, false);
    // X's tree was computed from R: S's walk takes the stored values and collects them not again.
    EXPECT_EQ(collected.size(), after_r + 2);
    // No delay was stored for S's leaf, so S gets exactly the 3.5 ns at X. The two new entries are
    // that leaf and s_root.
    EXPECT_FLOAT_EQ(s_root->get_to_destination_delay(), 3.5e-9f);
    EXPECT_FLOAT_EQ(x_in_from_s->get_to_destination_delay(), 3.5e-9f);

    // X was created with `ends` false, and a walk may not start at such an atom.
    EXPECT_FATAL_INTERNAL_ERROR(x->compute_to_destination_delays(&trace, false, &store_impl, &collected, false),
                                "Traversal needs to start from register", "TIS");
    // Tracing without a stream is an internal error; a null stream is accepted when the trace flag
    // is false, as other tests here do.
    EXPECT_FATAL_INTERNAL_ERROR(r->compute_to_destination_delays(nullptr, true, &store_impl, &collected, false),
                                "out_file", "TIS");
}

// A cell without an arc to one of its outputs passes the path on with a cell delay of 0 in both
// passes, so that on the worst path from-source plus to-destination is the whole path.
TEST_F(DelayPropagation, BothPassesGoOnThroughACellOutputWithoutAnArc)
{
    // Register R drives combinational atom X (leaf x_in, 1 ns); X drives register Q from output 7
    // (arc 500 ps, leaf 3 ns) and register S from output 8 (no arc, leaf 4 ns).
    TIS_RE_DELAY_TREE_NODE* r_root = node(150, 500);
    TIS_RE_DELAY_TREE_NODE* x_root = node(160, 501);
    TIS_RE_ATOM_NODE* r = atom(0, true, r_root);
    TIS_RE_ATOM_NODE* x = atom(1, false, x_root);
    TIS_RE_DELAY_TREE_NODE* x_in = leaf(r_root, 110, x);
    TIS_RE_DELAY_TREE_NODE* to_q = leaf(x_root, 112, atom(2, true));
    TIS_RE_DELAY_TREE_NODE* to_s = leaf(x_root, 113, atom(3, true));
    to_q->set_oterm_type(out(7));
    // The arcless output carries the longer path on purpose. If it were passed over, X would give
    // 3 + 0.5 = 3.5 ns and the root 4.5 ns instead of 5 ns.
    to_s->set_oterm_type(out(8));
    store(x_in, 1e-9f);
    store(to_q, 3e-9f);
    store(to_s, 4e-9f);
    auto* cell = new DTM_NODE();
    ASSERT_TRUE(cell->add_p2p_node_delay(500, in(4), out(7)));
    store_impl.add_dtm_node(cell, 1, nullptr);

    std::vector<TIS_RE_DELAY_TREE_NODE*> collected;
    r->compute_to_destination_delays(nullptr, false, &store_impl, &collected, false);
    // At X: max(3 + 0.5, 4 + 0) = 4 ns; x_in adds its 1 ns.
    EXPECT_FLOAT_EQ(r_root->get_to_destination_delay(), 5e-9f);
    // The list holds children before parents, so it is walked backwards: a node's from-source
    // delay builds on what lies upstream of it. The threshold of 1e9 ns is far above any path
    // here, so no delay is modified.
    for (auto it = collected.rbegin(); it != collected.rend(); ++it)
        (*it)->compute_from_source_delays_and_modify_re_delays(nullptr, false, &store_impl, false, 0.0f, 0.0f, 1e9f);
    // The from-source delay leaves out the node's own delay: to_q gets 1 ns from x_in plus the 500
    // ps arc. On the worst path to_s gets 1 + 0 = 1 ns, and its own 4 ns completes the 5 ns seen
    // at the root.
    EXPECT_FLOAT_EQ(to_q->get_from_source_delay(), 1.5e-9f);
    EXPECT_FLOAT_EQ(to_s->get_from_source_delay(), 1e-9f);
    EXPECT_FLOAT_EQ(to_s->get_from_source_delay() + to_s->get_to_destination_delay(),
                    r_root->get_to_destination_delay());
}

TEST_F(DelayPropagation, FromSourceModificationAndRecovery)
{
    // One row is a stored delay with the factor it already carries, the base and threshold handed
    // to the from-source step, and the delay, factor and trace text expected after it.
    struct CASE
    {
        const char* what;
        float earlier_factor;
        float base;
        float threshold_ns;
        float expected_rise;
        float expected_factor;
        const char* trace_part;
    };
    // The new factor in these rows is 1 - base: 0.1 gives 0.9, and 1.5 gives -0.5, which is
    // refused with a warning and leaves the delay alone. A 1 ns delay at a threshold of exactly 1
    // ns is not modified either. In the last row 0.5 ns with factor 0.5 is first taken back to 1
    // ns and then becomes 0.9 ns.
    const CASE cases[] = {
        {"modified", 1.0f, 0.1f, 0.5f, 0.9e-9f, 0.9f, ", 0.9), RE_TYPE: "},
        {"not above the threshold", 1.0f, 0.1f, 1.0f, 1e-9f, 1.0f, ", 1), RE_TYPE: "},
        {"factor not positive", 1.0f, 1.5f, 0.5f, 1e-9f, 1.0f, "Warning: Delay modification factor,-0.5, is non positive number\n"},
        {"earlier factor undone first", 0.5f, 0.1f, 0.25f, 0.9e-9f, 0.9f,
         "Warning: Delay for this RE node has already been modified.(RE_TYPE: "},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_nodes.clear();
        TIS_RE_DELAY_TREE_NODE* n = node(7);
        // The child must be the last node created, since the release below takes the back entry of
        // m_nodes.
        TIS_RE_DELAY_TREE_NODE* child = node(8);
        n->add_child(child);
        m_nodes.back().release();  // owned by n now
        // The delay is stored already scaled by the earlier factor, so the unmodified delay is 1
        // ns in every row.
        store(n, 1e-9f * c.earlier_factor, c.earlier_factor);
        std::vector<TIS_RE_DELAY_TREE_NODE*> collected;
        n->compute_to_destination_delays(nullptr, false, &store_impl, &collected, false);
        std::ostringstream trace;
        n->compute_from_source_delays_and_modify_re_delays(&trace, true, &store_impl, false, c.base, 0.0f,
                                                           c.threshold_ns);
        const std::vector<float> v = stored(n);
        EXPECT_FLOAT_EQ(v[0], c.expected_rise);
        EXPECT_FLOAT_EQ(v[4], c.expected_factor);
        EXPECT_NE(trace.str().find(c.trace_part), std::string::npos) << trace.str();
        // The child sees the parent's delay as it was stored before the modification: 1 ns in the
        // first row, not 0.9 ns, and 0.5 ns in the last.
        EXPECT_FLOAT_EQ(child->get_from_source_delay(), 1e-9f * c.earlier_factor);

        std::ostringstream recovery;
        n->recover_original_re_delay(&recovery, true, &store_impl);
        // Recovery divides the factor out again, 0.9 ns / 0.9 = 1 ns. The last row also returns to
        // 1 ns and not to 0.5 ns, because its earlier factor was replaced and not multiplied in.
        EXPECT_FLOAT_EQ(stored(n)[0], c.expected_factor == 1.0f ? c.expected_rise : 1e-9f);
        EXPECT_EQ(stored(n)[4], 1.0f);
        // Recovery writes to the trace only when there is a factor other than 1 to undo.
        EXPECT_EQ(recovery.str().empty(), c.expected_factor == 1.0f);
    }

    TIS_RE_DELAY_TREE_NODE* n = node(9);
    store(n, 1e-9f);
    // The list of collected nodes is optional; null is passed here because nothing is walked
    // afterwards.
    n->compute_to_destination_delays(nullptr, false, &store_impl, nullptr, false);
    std::ostringstream trace;
    // The value 1.0 stands where the calls above pass 0.0, and it alone makes the step stop with
    // an internal error.
    EXPECT_FATAL_INTERNAL_ERROR(
        n->compute_from_source_delays_and_modify_re_delays(&trace, false, &store_impl, false, 0.0f, 1.0f, 0.0f),
        "Delay reduction factor for statistical local variation must be greater or equal to 0", "TIS");
}
}  // namespace
