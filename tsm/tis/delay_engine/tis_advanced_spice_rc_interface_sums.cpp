// Routing-delay sums: the delays of the routing elements along the routing from each driving
// atom output to each atom input it reaches, over the routing netlist (graph walk) or over the
// delay trees (tree walk), and the clock min/max equalisation before them.  A sum carries each
// routing element's own delay (adder 0) and its pad-to-core delay-chain adder (adder 2).
#include <algorithm>
#include <iterator>

#include "cdb_atom_netlist.h"
#include "cdb_re_netlist.h"
#include "cfg.h"
#include "cga_interface.h"
#include "ombrel_internal_error.h"
#include "tis_advanced_spice_rc_interface.h"
#include "tis_delay_engine_common.h"
#include "tis_manager_impl.h"
#include "tis_re_delay_tree_netlist.h"

namespace
{
// Port part of the key for an atom input that has no usage; iterm_key puts it where a real usage
// would go.
constexpr unsigned NO_PARTICULAR_PORT = 14177;

// Must stay in ascending order: membership is tested by binary search, and an entry out of place
// could be missed, leaving its clock routing unequalised.
const int CLOCK_ROUTING_TYPES[] = {
    4, 19, 37, 38, 39, 40, 41, 42, 53, 54, 55, 76, 83, 97, 117, 118, 119, 120, 121, 122, 123, 126, 141, 142,
    180, 181, 215, 216, 217, 218, 219, 220, 221, 222, 223, 224, 225, 226, 229, 230, 235, 243, 246, 257, 259,
    260, 261, 263, 264, 274, 275, 282, 291, 295, 299, 305, 306, 307, 308, 309, 310, 311, 312, 313, 314, 315,
    316, 317, 318, 319, 320, 321, 323, 328, 342, 351, 356, 358, 366, 372, 377, 391, 392, 395, 400, 401, 402,
    403, 404, 405, 418, 428, 429, 430, 431, 432, 436, 437, 439, 440, 450, 451, 452, 453, 454, 455, 456, 457,
    458, 460, 461, 462, 479, 480, 486, 487, 488, 489, 494, 495, 496, 497, 498, 499, 500, 501, 502, 505, 511,
    512, 513, 519, 520, 524, 525, 526, 527, 528, 529, 530, 535, 536, 541, 545, 546, 547, 553, 554, 555, 556,
    557, 1788, 1789, 1810, 1811, 1812, 1916, 1917, 1922, 1926, 2006, 2007, 2025, 2029, 2035, 2058, 2067, 2074,
    2075, 2088, 2089, 2090, 2091, 2092, 2093, 2108, 2109
};

// A sum component: a missing delay (the marker) stays missing below; adding it to a real
// value would give a huge negative delay, and two of them minus infinity.
float add_delay(float sum, float delay)
{
    // Both operands are tested, because the marker may come from an earlier element in the sum or
    // from the element being added.
    if (sum == DTM_ILLEGAL_FLOAT_DELAY || delay == DTM_ILLEGAL_FLOAT_DELAY)
        return DTM_ILLEGAL_FLOAT_DELAY;
    return sum + delay;
}

// The running delays from a driving output to the current point. The four components add up
// independently, so a missing rise leaves fall usable. Each branch of a walk gets its own copy, so
// siblings do not disturb each other.
struct SUM
{
    float rise;
    float fall;
    float min_rise;
    float min_fall;
};

// Address of one entry in the delay maps. All four parts take part in a lookup, so a reader has to
// build the key the same way as the writer did.
struct RE_KEY
{
    unsigned gid;
    unsigned port;
    unsigned short physical_port;
    unsigned short literal;
};

// Gives 0 both for a plain routing element, which has no atom, and for an atom that carries no
// physical port setting.
unsigned short physical_port_of(const CDB_ATOM_NODE* atom)
{
    int port = 0;
    if (atom == nullptr || !cga_current_interface()->get_enum_data(atom, CGA_ENUM_PHYSICAL_PORT, &port))
        return 0;
    return static_cast<unsigned short>(port);
}

// Key of the delay on the edge into the next element. For a plain routing element, physical port
// and literal are both 0. The equalisation and the graph walk both use this function, so the sums
// read the very entries that were equalised.
RE_KEY fanout_key(const CDB_RE_FANOUT& edge)
{
    const CDB_ATOM_NODE* atom = edge.next->get_atom_node();
    return {edge.next->get_global_id(), static_cast<unsigned>(edge.port), physical_port_of(atom),
            static_cast<unsigned short>(atom != nullptr ? edge.literal : 0)};
}

// Key under which an atom input's finished sum is stored. It uses the atom's own id and the
// input's usage, unlike fanout_key, which uses the global id and the edge's port. The input must
// have a node, as it is dereferenced here.
RE_KEY iterm_key(const CDB_ATOM_ITERM* term)
{
    const CDB_ATOM_NODE* atom = term->get_my_node();
    return {static_cast<unsigned>(atom->get_id()),
            term->has_usage() ? static_cast<unsigned>(term->get_any_usage_as()) : NO_PARTICULAR_PORT,
            physical_port_of(atom), static_cast<unsigned short>(term->get_literal_index())};
}

// The sum after one more routing element: its own delay, then its delay-chain adder where set.
SUM add_re(const TIS_DELAY_MAP& re_delays, const SUM& sum, unsigned gid, unsigned port, unsigned short physical_port,
           unsigned short literal)
{
    TIS_DELAY_WRAPPER own;
    re_delays.get_delay_by_gid(gid, port, physical_port, literal, TIS_BASE_DELAY, own);
    SUM next{add_delay(sum.rise, own.m_rise_delay), add_delay(sum.fall, own.m_fall_delay),
             add_delay(sum.min_rise, own.m_min_rise_delay), add_delay(sum.min_fall, own.m_min_fall_delay)};
    TIS_DELAY_WRAPPER chain;
    // The chain adder is optional: without an entry the sum holds the element's own delay only.
    // With rise 1.0 so far, own rise 0.5 and chain rise 0.25, the result is 1.75.
    if (re_delays.get_delay_by_gid(gid, port, physical_port, literal, TIS_PAD_TO_CORE_ADDER, chain))
    {
        // An unset adder is skipped rather than added, since add_delay would turn the whole sum
        // into a missing delay. The max value decides for its min partner too.
        if (chain.m_rise_delay != DTM_ILLEGAL_FLOAT_DELAY)
        {
            next.rise = add_delay(next.rise, chain.m_rise_delay);
            next.min_rise = add_delay(next.min_rise, chain.m_min_rise_delay);
        }
        // Fall is tested apart from rise, so an adder set for one transition only still counts for
        // that one.
        if (chain.m_fall_delay != DTM_ILLEGAL_FLOAT_DELAY)
        {
            next.fall = add_delay(next.fall, chain.m_fall_delay);
            next.min_fall = add_delay(next.min_fall, chain.m_min_fall_delay);
        }
    }
    return next;
}

TIS_DELAY_WRAPPER to_wrapper(const SUM& sum)
{
    TIS_DELAY_WRAPPER w;
    w.m_rise_delay = sum.rise;
    w.m_fall_delay = sum.fall;
    w.m_min_rise_delay = sum.min_rise;
    w.m_min_fall_delay = sum.min_fall;
    w.m_delay_modification_factor = 1.0f;
    return w;
}
}  // namespace

// --- Graph walk ----------------------------------------------------------------------------------

void TIS_ADVANCED_SPICE_RC_INTERFACE::propagate_and_sum_re_delays_to_atom_iterms_and_tis_manager(
    CDB_ATOM_NETLIST* netlist)
{
    TIS_ASSERT(netlist != 0);
    for (CDB_ATOM_NODE_ITERATOR it = netlist->begin_node_list(1); it != netlist->end_node_list(); ++it)
    {
        CDB_RE_NODE* element = (*it)->get_routing_element();
        TIS_ASSERT(element != 0);
        // Sums start at zero at the element's outputs. The walk adds delays only for the elements
        // it enters, so the driving element's own delay is not part of the sum.
        propagate_and_sum_re_delays_to_atom_iterms_and_tis_manager(element, 0.0f, 0.0f, 0.0f, 0.0f);
    }
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::propagate_and_sum_re_delays_to_atom_iterms_and_tis_manager(
    std::vector<CDB_ATOM_OTERM*>& oterms)
{
    for (CDB_ATOM_OTERM* oterm : oterms)
    {
        CDB_RE_OBJECT* source_re_oterm = oterm != nullptr ? oterm->get_equivalent_re_oterm() : nullptr;
        // Null outputs and outputs without a counterpart in the routing netlist have no routing to
        // follow and are skipped.
        if (source_re_oterm != nullptr)
            propagate_and_sum_re_delays_to_atom_iterms_and_tis_manager(source_re_oterm, 0.0f, 0.0f, 0.0f, 0.0f);
    }
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::propagate_and_sum_re_delays_to_atom_iterms_and_tis_manager(
    CDB_RE_NODE* node, float rise, float fall, float min_rise, float min_fall)
{
    // Every output continues from the same incoming sums, as the delay up to this element is
    // common to all of them.
    for (CDB_RE_OBJECT* output : node->get_outputs())
        if (output != nullptr)
            propagate_and_sum_re_delays_to_atom_iterms_and_tis_manager(output, rise, fall, min_rise, min_fall);
}

// Depth-first walk over the fan-outs, which ends at atoms. It keeps no visited marks: an element
// reached over two paths is walked once for each, and the routing must be free of loops for the
// recursion to end.
void TIS_ADVANCED_SPICE_RC_INTERFACE::propagate_and_sum_re_delays_to_atom_iterms_and_tis_manager(
    CDB_RE_OBJECT* source_re_oterm, float rise, float fall, float min_rise, float min_fall)
{
    TIS_ASSERT(source_re_oterm != 0);
    TIS_MANAGER_IMPL* impl = store();
    const SUM sum{rise, fall, min_rise, min_fall};
    for (const CDB_RE_FANOUT& edge : source_re_oterm->get_fanouts())
    {
        const RE_KEY key = fanout_key(edge);
        // Added before the test for an atom, so that the last hop into the atom input is counted
        // as well.
        const SUM next = add_re(impl->m_re_delays, sum, key.gid, key.port, key.physical_port, key.literal);
        if (edge.next->get_atom_node() == nullptr)
        {
            propagate_and_sum_re_delays_to_atom_iterms_and_tis_manager(edge.next, next.rise, next.fall, next.min_rise,
                                                                       next.min_fall);
            continue;
        }
        CDB_ATOM_ITERM* term = edge.sink_term;
        const CDB_ATOM_NODE* atom = term != nullptr ? term->get_my_node() : nullptr;
        // Checked before iterm_key, which dereferences the atom.
        TIS_ASSERT(atom != 0);
        // The delay was looked up under the edge's key, but the sum is stored under the input's
        // key.
        const RE_KEY at = iterm_key(term);
        impl->m_iterm_delays.insert_delay_by_gid(at.gid, at.port, at.physical_port, at.literal, TIS_BASE_DELAY,
                                                 to_wrapper(next));
    }
}

// --- Tree walk -----------------------------------------------------------------------------------

void TIS_ADVANCED_SPICE_RC_INTERFACE::propagate_and_sum_re_delays_to_tis_manager(TIS_RE_DELAY_TREE_NETLIST* netlist)
{
    TIS_ASSERT(netlist != 0);
    for (int i = 0; i < netlist->get_num_trees(); ++i)
    {
        TIS_RE_DELAY_TREE_NODE* root = netlist->get_tree(i);
        // The root's own delay is never added, because delays are added for children only; a root
        // that is not a source would therefore lose its delay.
        if (!root->is_src())
            TIS_INTERNAL_ERROR("RE tree root node is not marked as a source node");
        propagate_and_sum_re_delays_to_tis_manager(root, 0.0f, 0.0f, 0.0f, 0.0f);
    }
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::propagate_and_sum_re_delays_to_tis_manager(TIS_RE_DELAY_TREE_NODE* node,
                                                                                 float rise, float fall,
                                                                                 float min_rise, float min_fall)
{
    TIS_MANAGER_IMPL* impl = store();
    const SUM sum{rise, fall, min_rise, min_fall};
    // The parent has already added this node's delay before descending, so the sum is complete
    // here and is stored unchanged.
    if (node->is_dest())
    {
        // The walk returns at a destination, so children below it would silently get no sums.
        if (node->has_children())
            TIS_INTERNAL_ERROR("RE node is marked as a leaf but has children");
        tis_set_node_delay(impl->m_iterm_delays, node, TIS_BASE_DELAY, to_wrapper(sum));
        return;
    }
    // A node that is neither a destination nor has children ends its branch without storing
    // anything.
    for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr; child = child->get_next_sibling())
    {
        const SUM next = add_re(impl->m_re_delays, sum, child->get_gid(), child->get_iterm_type(),
                                child->get_physical_port(), child->get_iterm_literal_idx());
        propagate_and_sum_re_delays_to_tis_manager(child, next.rise, next.fall, next.min_rise, next.min_fall);
    }
}

// --- Clock equalisation --------------------------------------------------------------------------

bool TIS_ADVANCED_SPICE_RC_INTERFACE::equalize_minmax_clock_delays_in_tis_manager(CDB_RE_TYPE type)
{
    // This overload only answers whether a type is clock routing; it changes no delays.
    return std::binary_search(std::begin(CLOCK_ROUTING_TYPES), std::end(CLOCK_ROUTING_TYPES), static_cast<int>(type));
}

void TIS_ADVANCED_SPICE_RC_INTERFACE::equalize_minmax_clock_delays_in_tis_manager(CDB_ATOM_NETLIST* netlist)
{
    // Read once, on the first call, and kept for the rest of the process. When on, the min delays
    // stay as they were annotated.
    static const bool keep_min_max = cfg_is_on_once("tdb_enable_minmax_clock_delays", true);
    if (keep_min_max)
        return;
    TIS_ASSERT(netlist != 0);
    for (CDB_ATOM_NODE_ITERATOR it = netlist->begin_node_list(1); it != netlist->end_node_list(); ++it)
    {
        CDB_RE_NODE* element = (*it)->get_routing_element();
        TIS_ASSERT(element != 0);
        equalize_minmax_clock_delays_in_tis_manager(element, false);
    }
}

// Sets min equal to max on clock routing. It must run before the sums are formed, as they read the
// same entries. Visiting an edge twice is harmless, since the second pass writes the same values.
void TIS_ADVANCED_SPICE_RC_INTERFACE::equalize_minmax_clock_delays_in_tis_manager(CDB_RE_NODE* node, bool in_clock)
{
    // Once set, the flag holds for everything downstream, whatever its type. Type 4 is in the
    // table and 5 is not, yet edges leaving a type 5 element behind a type 4 one are equalised.
    // The edge into the first clock element is not, because the flag describes the driving
    // element.
    if (!in_clock)
        in_clock = equalize_minmax_clock_delays_in_tis_manager(node->get_re_type());
    TIS_MANAGER_IMPL* impl = store();
    for (CDB_RE_OBJECT* output : node->get_outputs())
    {
        if (output == nullptr)
            continue;
        for (const CDB_RE_FANOUT& edge : output->get_fanouts())
        {
            if (in_clock)
            {
                const RE_KEY key = fanout_key(edge);
                TIS_DELAY_WRAPPER own;
                impl->m_re_delays.get_delay_by_gid(key.gid, key.port, key.physical_port, key.literal, TIS_BASE_DELAY,
                                                   own);
                // Min is raised to max: a rise of 0.8 with a min rise of 0.6 becomes 0.8 for both.
                // A missing max makes the min missing too.
                own.m_min_rise_delay = own.m_rise_delay;
                own.m_min_fall_delay = own.m_fall_delay;
                own.m_delay_modification_factor = 1.0f;
                impl->m_re_delays.insert_delay_by_gid(key.gid, key.port, key.physical_port, key.literal,
                                                      TIS_BASE_DELAY, own);
                // The adder goes into the min sums as well, so it needs the same treatment;
                // otherwise they would differ again by the chain's spread. It is rewritten only
                // when both rise and fall are set.
                TIS_DELAY_WRAPPER chain;
                if (impl->m_re_delays.get_delay_by_gid(key.gid, key.port, key.physical_port, key.literal,
                                                       TIS_PAD_TO_CORE_ADDER, chain) &&
                    chain.m_rise_delay != DTM_ILLEGAL_FLOAT_DELAY && chain.m_fall_delay != DTM_ILLEGAL_FLOAT_DELAY)
                {
                    chain.m_min_rise_delay = chain.m_rise_delay;
                    chain.m_min_fall_delay = chain.m_fall_delay;
                    chain.m_delay_modification_factor = 1.0f;
                    impl->m_re_delays.insert_delay_by_gid(key.gid, key.port, key.physical_port, key.literal,
                                                          TIS_PAD_TO_CORE_ADDER, chain);
                }
            }
            // The walk stops at an atom, after the edge into it has been handled. Routing behind
            // that atom is reached from the atom's own element, starting outside the clock again.
            if (edge.next->get_atom_node() == nullptr)
                equalize_minmax_clock_delays_in_tis_manager(edge.next, in_clock);
        }
    }
}
