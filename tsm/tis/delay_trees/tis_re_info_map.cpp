// Delay propagation along delay trees for statistical local variation: to-destination delays
// (depth first from every register atom), from-source delays with the delay modification, and
// the recovery of the stored delays as they were before modification.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cdb_atom_netlist.h"
#include "dbs_translator.h"
#include "ombrel_internal_error.h"
#include "tis_delay_map.h"
#include "tis_manager_impl.h"
#include "tis_re_atom_node.h"
#include "tis_re_delay_tree.h"
#include "tis_re_delay_tree_netlist.h"

namespace
{
constexpr int MAX_PORT = 14177 + 15141 + 1;  // DB_MAX_INPUT_PORT_TYPE + DB_MAX_OUTPUT_PORT_TYPE + 1

bool is_legal(float delay)
{
    return delay != DTM_ILLEGAL_FLOAT_DELAY;
}

// The worst-case combination: the larger value (shortest path: the smaller); the first value
// replaces the start value.
float worst(float current, float value, bool shortest_path)
{
    // The marker has to be tested first, or min and max would treat it as a delay. With 3 and 5
    // the result is 5, or 3 for the shortest path.
    if (current == TIS_DELAY_NO_VALUE_YET)
        return value;
    return shortest_path ? std::min(current, value) : std::max(current, value);
}

std::string re_type_name(const TIS_RE_DELAY_TREE_NODE* node)
{
    return DBS_TRANSLATOR::get_debug_string_name(node->get_re_type());
}

std::string atom_type_name(const TIS_RE_ATOM_NODE* atom)
{
    return DBS_TRANSLATOR::get_debug_string_name(atom->get_atom_type());
}

// The cell delay of the atom from an input port to an output port in seconds; false when the
// atom has no timing node or no such arc.
bool cell_delay(TIS_MANAGER_IMPL* manager, const TIS_RE_ATOM_NODE* atom, DB_INPUT_PORT_TYPE from,
                DB_OUTPUT_PORT_TYPE to, float* delay)
{
    DTM_NODE* node = manager->get_dtm_node(atom->get_atom_id());
    if (node == nullptr)
        return false;
    const int picoseconds = node->get_p2p_node_delay(from, to);
    // Tested before the conversion, which would turn the marker into an ordinary number. `*delay`
    // is left alone on failure, so callers preset it to 0; 250 ps become 2.5e-10 s.
    if (picoseconds == DTM_ILLEGAL_DELAY)
        return false;
    *delay = static_cast<float>(picoseconds * 1e-12);
    return true;
}
}  // namespace

// Finds the delay by gid, port, physical port and literal index. store_delay uses the same key, so
// the two have to change together.
bool TIS_RE_DELAY_TREE_NODE::get_stored_delay(TIS_MANAGER_IMPL* manager, const TIS_RE_DELAY_TREE_NODE* node,
                                              TIS_DELAY_WRAPPER* delays)
{
    const int port = node->get_iterm_type();
    if (!(port <= MAX_PORT))
        TIS_INTERNAL_ERROR("port<=DB_MAX_INPUT_PORT_TYPE + DB_MAX_OUTPUT_PORT_TYPE + 1");
    return manager->m_re_delays.get_delay_by_gid(node->get_gid(), static_cast<unsigned>(port),
                                                 node->get_physical_port(), node->get_iterm_literal_idx(),
                                                 TIS_BASE_DELAY, *delays);
}

void TIS_RE_DELAY_TREE_NODE::store_delay(TIS_MANAGER_IMPL* manager, const TIS_RE_DELAY_TREE_NODE* node,
                                         const TIS_DELAY_WRAPPER& delays)
{
    manager->m_re_delays.insert_delay_by_gid(node->get_gid(), static_cast<unsigned>(node->get_iterm_type()),
                                             node->get_physical_port(), node->get_iterm_literal_idx(),
                                             TIS_BASE_DELAY, delays);
}

// The mean of rise and fall: 2e-10 and 4e-10 give 3e-10. If nothing is stored or one of the two is
// illegal, the node counts as 0 and the path goes on through it.
float TIS_RE_DELAY_TREE_NODE::get_own_delay(TIS_MANAGER_IMPL* manager) const
{
    TIS_DELAY_WRAPPER delays;
    if (!get_stored_delay(manager, this, &delays) || !is_legal(delays.m_rise_delay) || !is_legal(delays.m_fall_delay))
        return 0.0f;
    return (delays.m_rise_delay + delays.m_fall_delay) / 2.0f;
}

// Returns the worst delay from this node or one of its following siblings to the end of a
// traversal. m_to_destination_delay also serves as the visit state: not computed, on the current
// path, or the result. A node is thus computed once, and the fields must be reset before a pass
// that is to give new values.
float TIS_RE_DELAY_TREE_NODE::compute_to_destination_delays(std::ostream* trace, bool tracing,
                                                            TIS_MANAGER_IMPL* manager,
                                                            std::vector<TIS_RE_DELAY_TREE_NODE*>* collected,
                                                            bool shortest_path)
{
    // The depth-first walk runs on an explicit stack of frames: paths through thousands of
    // nodes and atoms need no deep call stack.
    enum STATE
    {
        // Tells what a frame is waiting for: START has pushed nothing yet, the other states resume
        // when the frame above has left its value in `returned`.
        START,
        ATOM_CHILD_DONE,
        FIRST_CHILD_DONE,
        SIBLING_DONE
    };
    struct FRAME
    {
        TIS_RE_DELAY_TREE_NODE* node;
        int depth;
        // False for the children of an atom's output tree: the atom's frame steps through them
        // itself, since each needs its own cell delay before it is compared.
        bool walk_siblings;
        STATE state;
        // Stays false when the frame ends on a loop or a node computed earlier, so that such a
        // node is not collected again.
        bool computed;
        float own;
        // What the frame below receives. It may include the following siblings, while the node's
        // own field covers only the paths through the node.
        float result;
        float combined;
        TIS_RE_DELAY_TREE_NODE* atom_child;  // the child of the atom's output tree being walked
    };
    // A stream without a buffer discards its output, so a null `trace` needs no test at each
    // write.
    std::ostream no_trace(nullptr);
    std::ostream& out = trace != nullptr ? *trace : no_trace;
    std::vector<FRAME> stack;
    stack.push_back({this, 0, true, START, false, 0.0f, 0.0f, TIS_DELAY_NO_VALUE_YET, nullptr});
    float returned = 0.0f;

    // Ends the node's own computation: its delay from the children's result, then its siblings.
    auto children_done = [&](FRAME& f, float children_result) -> bool {
        // Children with 5e-10 and an own delay of 1e-10 give 6e-10.
        f.own = f.node->get_own_delay(manager);
        f.node->m_to_destination_delay = children_result + f.own;
        f.result = f.node->m_to_destination_delay;
        f.computed = true;
        if (f.walk_siblings && f.node->m_next_sibling != nullptr)
        {
            f.state = SIBLING_DONE;
            // The push may move the frames, so `f` must not be used after it. False tells the
            // caller that the frame still waits for the sibling.
            stack.push_back({f.node->m_next_sibling, f.depth, true, START, false, 0.0f, 0.0f, TIS_DELAY_NO_VALUE_YET,
                             nullptr});
            return false;
        }
        return true;
    };

    while (!stack.empty())
    {
        // An index stays valid when a push moves the frames; a reference would not.
        const std::size_t index = stack.size() - 1;
        bool finished = false;
        {
            FRAME& f = stack[index];
            TIS_RE_DELAY_TREE_NODE* n = f.node;
            switch (f.state)
            {
            case START:
            {
                if (tracing)
                    out << "B_RE_" << f.depth << ", TYPE: " << re_type_name(n) << ", GID: " << n->get_gid() << std::endl;
                // The path has come back to a node that is still being computed. It contributes 0,
                // and its mark stays, because the frame further down will write the real value.
                if (n->m_to_destination_delay == TIS_DELAY_ON_CURRENT_PATH)
                {
                    f.result = 0.0f;
                    if (tracing)
                        out << "Warning: Combinational loop." << std::endl;
                    finished = true;
                    break;
                }
                if (n->m_to_destination_delay != TIS_DELAY_NOT_COMPUTED)
                {
                    f.result = n->m_to_destination_delay;
                    if (tracing)
                        out << "Already visited node." << std::endl;
                    finished = true;
                    break;
                }
                // Set before anything is pushed, so that a path leading back here is recognized as
                // a loop.
                n->m_to_destination_delay = TIS_DELAY_ON_CURRENT_PATH;
                if (n->is_dest())
                {
                    // A destination node goes on through its atom into the atom's output tree, not
                    // through children of its own.
                    TIS_RE_ATOM_NODE* x = n->m_re_atom_node;
                    if (x == nullptr)
                        TIS_INTERNAL_ERROR("m_re_atom_node != 0");
                    if (tracing)
                        out << "B_AT_" << f.depth << ", TYPE: " << atom_type_name(x) << ", ATOM_ID: " << x->get_atom_id()
                            << std::endl;
                    TIS_RE_DELAY_TREE_NODE* out_node = x->get_out_node();
                    const bool ends = x->is_traversal_end();
                    // A traversal end, a missing output tree and an output tree without children
                    // all count as 0 behind this node, which then keeps just its own delay.
                    if (ends || out_node == nullptr || !out_node->has_children())
                    {
                        if (tracing)
                        {
                            if (ends)
                                out << "Finished traversing at the register node." << std::endl;
                            else
                                out << "Warning: Traversal ended on non-register node (ATOM_ID: " << x->get_atom_id()
                                    << ")." << std::endl;
                            out << "E_AT_" << f.depth << ", DELAY: " << 0 << ", TYPE: " << atom_type_name(x)
                                << ", ATOM_ID: " << x->get_atom_id() << std::endl;
                        }
                        finished = children_done(f, 0.0f);
                        break;
                    }
                    f.atom_child = out_node->m_first_child;
                    f.state = ATOM_CHILD_DONE;
                    // `f` may be invalid after this push, so its child and state are set before.
                    stack.push_back({f.atom_child, f.depth + 1, false, START, false, 0.0f, 0.0f,
                                     TIS_DELAY_NO_VALUE_YET, nullptr});
                    break;
                }
                if (n->m_first_child == nullptr)
                {
                    if (tracing)
                        out << "Warning: Traversal ended on non-register node." << std::endl;
                    // A node that is neither a destination nor has children ends the path too,
                    // with only its own delay.
                    finished = children_done(f, 0.0f);
                    break;
                }
                f.state = FIRST_CHILD_DONE;
                // This child walks its siblings as well, so the value that comes back is already
                // the worst over all the children.
                stack.push_back({n->m_first_child, f.depth + 1, true, START, false, 0.0f, 0.0f, TIS_DELAY_NO_VALUE_YET,
                                 nullptr});
                break;
            }
            case ATOM_CHILD_DONE:
            {
                // A child met again on the current path contributes 0 (its result), not its mark.
                TIS_RE_ATOM_NODE* x = n->m_re_atom_node;
                float delay = returned;
                float cell = 0.0f;
                // The arc runs from this node's input port to the child's output port. Children
                // with 4e-10 and 3e-10 behind cells of 1e-10 and 3e-10 give 5e-10 and 6e-10; the
                // longest path keeps 6e-10, the shortest 5e-10.
                if (cell_delay(manager, x, n->get_iterm_type(), f.atom_child->get_oterm_type(), &cell))
                    delay += cell;
                f.combined = worst(f.combined, delay, shortest_path);
                f.atom_child = f.atom_child->m_next_sibling;
                if (f.atom_child != nullptr)
                {
                    TIS_RE_DELAY_TREE_NODE* child = f.atom_child;
                    const int depth = f.depth + 1;
                    stack.push_back({child, depth, false, START, false, 0.0f, 0.0f, TIS_DELAY_NO_VALUE_YET, nullptr});
                    break;
                }
                if (tracing)
                    out << "E_AT_" << f.depth << ", DELAY: " << f.combined << ", TYPE: " << atom_type_name(x)
                        << ", ATOM_ID: " << x->get_atom_id() << std::endl;
                finished = children_done(f, f.combined);
                break;
            }
            case FIRST_CHILD_DONE:
                finished = children_done(f, returned);
                break;
            case SIBLING_DONE:
                // Only the value passed down to the parent takes in the siblings; the node's field
                // keeps its own delay.
                f.result = worst(n->m_to_destination_delay, returned, shortest_path);
                finished = true;
                break;
            }
        }
        if (!finished)
            continue;
        // A finished frame has pushed nothing in this round, so it is still the top one. It is
        // copied because the pop destroys it.
        FRAME f = stack[index];
        stack.pop_back();
        // Nodes are collected as their frames close, so a child computed in this walk comes before
        // its parent.
        if (f.computed && collected != nullptr)
            collected->push_back(f.node);
        if (tracing)
            out << "E_RE_" << f.depth << ", DELAY: " << f.node->m_to_destination_delay << "(" << (f.computed ? f.own : 0.0f)
                << "), TYPE: " << re_type_name(f.node) << ", GID: " << f.node->get_gid() << std::endl;
        returned = f.result;
    }
    return returned;
}

// Handles one node and passes its delay on to the next ones. The to-destination delays must be
// computed before, and what drives a node must be handled before the node itself, or its
// from-source delay is incomplete when it is used.
void TIS_RE_DELAY_TREE_NODE::compute_from_source_delays_and_modify_re_delays(std::ostream* trace, bool tracing,
                                                                             TIS_MANAGER_IMPL* manager,
                                                                             bool shortest_path, float reduction_base,
                                                                             float reduction_slope, float threshold_ns)
{
    std::ostream no_trace(nullptr);
    std::ostream& out = trace != nullptr ? *trace : no_trace;
    // No driver has passed a value to this node, so a path starts here.
    if (m_from_source_delay == TIS_DELAY_NOT_COMPUTED)
        m_from_source_delay = 0.0f;
    TIS_DELAY_WRAPPER stored;
    get_stored_delay(manager, this, &stored);  // none: four illegal values and factor 1
    const bool legal = is_legal(stored.m_rise_delay) && is_legal(stored.m_fall_delay);
    // Delay up to the far end of this node: 5e-10 before it and a mean of 1e-10 give 6e-10.
    const float through = m_from_source_delay + (legal ? (stored.m_rise_delay + stored.m_fall_delay) / 2.0f : 0.0f);

    bool has_cell_delay = false;
    float cell_worst = TIS_DELAY_NO_VALUE_YET;
    if (is_dest())
    {
        if (m_re_atom_node == nullptr)
            TIS_INTERNAL_ERROR("m_re_atom_node != 0");
        // Nothing is passed on behind a traversal end; the next path starts at the atom's outputs.
        if (!m_re_atom_node->is_traversal_end())
        {
            TIS_RE_DELAY_TREE_NODE* out_node = m_re_atom_node->get_out_node();
            TIS_ASSERT(out_node != 0);
            if (!out_node->has_children() && tracing)
                out << "Warning: Cannot propagate delay through the cell (ATOM_ID: " << m_re_atom_node->get_atom_id()
                    << ")." << std::endl;
            for (TIS_RE_DELAY_TREE_NODE* child = out_node->m_first_child; child != nullptr;
                 child = child->m_next_sibling)
            {
                // A child without an arc (or an atom without a timing node) goes on with a cell
                // delay of 0, as in the to-destination pass.
                float cell = 0.0f;
                if (cell_delay(manager, m_re_atom_node, get_iterm_type(), child->get_oterm_type(), &cell))
                {
                    // The worst cell delay serves only the factor below; each child is passed its
                    // own cell delay.
                    cell_worst = worst(cell_worst, cell, shortest_path);
                    has_cell_delay = true;
                }
                child->set_from_source_delay(through + cell, shortest_path);
            }
        }
    }
    else
    {
        if (m_first_child == nullptr && tracing)
            out << "Warning: Cannot propagate delay through the RE (GID: " << get_gid() << ")." << std::endl;
        for (TIS_RE_DELAY_TREE_NODE* child = m_first_child; child != nullptr; child = child->m_next_sibling)
            child->set_from_source_delay(through, shortest_path);
    }

    // The from-source part ends before this node and the to-destination part includes it, so the
    // node's delay counts once: 5e-10 and 3e-10 give 0.8 ns.
    const double path_ns = (static_cast<double>(m_from_source_delay) + m_to_destination_delay) * 1e9;
    double factor_written = 1.0;
    // Paths up to the threshold keep their delays. Positive values are required because rise +
    // fall is a divisor below.
    if (path_ns > threshold_ns && stored.m_rise_delay > 0.0f && stored.m_fall_delay > 0.0f)
    {
        // Divides out an earlier factor so that factors do not pile up: 0.8e-10 stored with factor
        // 0.8 goes back to 1e-10 before the new factor is applied.
        if (stored.m_delay_modification_factor != 1.0f)
        {
            const float previous = stored.m_delay_modification_factor;
            stored.m_rise_delay /= previous;
            stored.m_fall_delay /= previous;
            stored.m_min_rise_delay /= previous;
            stored.m_min_fall_delay /= previous;
            if (tracing)
                out << "Warning: Delay for this RE node has already been modified." << "(RE_TYPE: " << re_type_name(this)
                    << ", GID: " << get_gid() << ")" << std::endl;
        }
        // With base 0.2 and slope 0.1, a path of 4 ns gives 0.2 - 0.1 / 2 = 0.15; with a positive
        // slope, longer paths are reduced more. The threshold has to be at least 0 to keep the
        // root's argument positive.
        const double reduction = reduction_base - reduction_slope / std::sqrt(path_ns);
        if (reduction < 0.0)
            TIS_INTERNAL_ERROR("Delay reduction factor for statistical local variation must be greater or equal to 0");
        const double w = has_cell_delay ? cell_worst : 0.0;
        const double rise = stored.m_rise_delay;
        const double fall = stored.m_fall_delay;
        // Equal to 1 - reduction * (1 + 2w / (rise + fall)): the cell's share of the reduction is
        // taken from this node's delay too, as the cell delay itself is not changed. Rise, fall
        // and w of 1e-10 with a reduction of 0.1 give 0.8.
        const double factor = (rise - (rise + w) * reduction + fall - (fall + w) * reduction) / (rise + fall);
        factor_written = factor;
        // A factor of 0 or less leaves the store as it was; an earlier factor was divided out of
        // the local copy only.
        if (factor > 0.0)
        {
            const float k = static_cast<float>(factor);
            // The factor is stored along with the scaled delays, since recover_original_re_delay
            // needs it to undo them.
            manager->set_re_delay_value_and_modification_factor_by_gid(
                get_gid(), get_iterm_type(), get_physical_port(), get_iterm_literal_idx(), TIS_BASE_DELAY,
                stored.m_rise_delay * k, stored.m_fall_delay * k, stored.m_min_rise_delay * k,
                stored.m_min_fall_delay * k, k);
        }
        else if (tracing)
        {
            out << "Warning: Delay modification factor," << factor << ", is non positive number" << std::endl;
        }
    }
    if (tracing)
        out << "DELAY: " << path_ns << " ns (" << m_from_source_delay << ", " << m_to_destination_delay << ", "
            << factor_written << ")" << ", RE_TYPE: " << re_type_name(this) << ", GID: " << get_gid() << std::endl;
}

// Called once for each driver that reaches the node, in any order. The first value replaces the
// marker; after that 2e-10 and 3e-10 leave 3e-10, or 2e-10 for the shortest path.
void TIS_RE_DELAY_TREE_NODE::set_from_source_delay(float value, bool shortest_path)
{
    if (m_from_source_delay == TIS_DELAY_NOT_COMPUTED)
        m_from_source_delay = value;
    else
        m_from_source_delay = shortest_path ? std::min(m_from_source_delay, value) : std::max(m_from_source_delay, value);
}

// Undoes the modification by dividing by the stored factor: 0.8e-10 with factor 0.8 gives 1e-10,
// up to float rounding.
void TIS_RE_DELAY_TREE_NODE::recover_original_re_delay(std::ostream* trace, bool tracing, TIS_MANAGER_IMPL* manager)
{
    // This node, its subtree and its following siblings.
    std::vector<TIS_RE_DELAY_TREE_NODE*> stack{this};
    while (!stack.empty())
    {
        TIS_RE_DELAY_TREE_NODE* node = stack.back();
        stack.pop_back();
        // The sibling is pushed before the child, so the node's subtree is finished first. Both
        // are pushed before the test below, so a node that was not modified does not cut off what
        // follows it.
        if (node->m_next_sibling != nullptr)
            stack.push_back(node->m_next_sibling);
        if (node->m_first_child != nullptr)
            stack.push_back(node->m_first_child);
        TIS_DELAY_WRAPPER stored;
        if (!get_stored_delay(manager, node, &stored) || stored.m_delay_modification_factor == 1.0f)
            continue;
        const float factor = stored.m_delay_modification_factor;
        TIS_DELAY_WRAPPER original;
        original.m_rise_delay = stored.m_rise_delay / factor;
        original.m_fall_delay = stored.m_fall_delay / factor;
        original.m_min_rise_delay = stored.m_min_rise_delay / factor;
        original.m_min_fall_delay = stored.m_min_fall_delay / factor;
        // Factor 1 means not modified, so a second recovery skips this node.
        original.m_delay_modification_factor = 1.0f;
        store_delay(manager, node, original);
        if (tracing)
            *trace << "RECOVER_FACTOR: " << factor << ", TYPE: " << re_type_name(node) << ", GID: " << node->get_gid()
                   << std::endl;
    }
}

void TIS_RE_DELAY_TREE_NETLIST::compute_to_destination_delays(std::ostream* trace, bool tracing,
                                                              TIS_MANAGER_IMPL* manager,
                                                              std::vector<TIS_RE_DELAY_TREE_NODE*>* collected,
                                                              bool shortest_path)
{
    // The list exists only if the netlist was constructed with statistical local variation
    // supported and enabled.
    TIS_ASSERT(m_register_atom_nodes != nullptr);
    // The registers share the nodes' stored results: what one walk has computed, the next one
    // reuses instead of walking it again.
    for (TIS_RE_ATOM_NODE* atom_node : *m_register_atom_nodes)
        atom_node->compute_to_destination_delays(trace, tracing, manager, collected, shortest_path);
}

void TIS_RE_DELAY_TREE_NETLIST::recover_original_re_delay(std::ostream* trace, bool tracing,
                                                          TIS_MANAGER_IMPL* manager)
{
    // With `tracing` set, `trace` must not be null: the recovery writes to it directly, without a
    // substitute stream.
    if (tracing)
        *trace << "Start recovering modified RE delays:" << std::endl;
    // Goes through all the trees, not just those reached from registers, so the recovery does not
    // depend on which nodes a delay pass has visited.
    for (TIS_RE_DELAY_TREE_NODE* re_tree_root : m_trees)
    {
        TIS_ASSERT(re_tree_root != 0);
        re_tree_root->recover_original_re_delay(trace, tracing, manager);
    }
}
