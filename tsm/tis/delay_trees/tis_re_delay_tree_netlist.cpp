/*
 * Builds the list of delay tree roots for an atom netlist, hands the finished roots out to
 * threads, and compares two such lists. The main constructor creates the trees either serially, by
 * walking fan-outs from atoms not visited yet, or as items of a parallel job that appends under a
 * mutex and is sorted by key afterwards. Both ways go through tis_create_re_delay_tree, which
 * prefers a registered provider. The comparison sorts both lists by the same key and merges them,
 * so it changes the order of both. The thread-safe view only reads a finished netlist and shares
 * one index among its callers.
 */
#include "tis_re_delay_tree_netlist.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "cdb_atom_netlist.h"
#include "cdb_re_netlist.h"
#include "cfg.h"
#include "dev_device.h"
#include "dev_die_info.h"
#include "dmgr_utility.h"
#include "dygr.h"
#include "gen.h"
#include "ombrel_internal_error.h"
#include "par.h"
#include "thr.h"
#include "tis_dump_file.h"
#include "tis_family_info_manager.h"
#include "tis_re_atom_node.h"
#include "tis_fpga_re_delay_tree.h"
#include "tis_re_delay_tree.h"
#include "tis_re_delay_tree_creation_provider.h"

namespace
{
// Read without a lock by the workers of the parallel build, so it has to be set before a netlist
// is constructed. Null selects TIS_RE_DELAY_TREE_NODE::create_tree.
TIS_RE_DELAY_TREE_CREATION_PROVIDER* g_creation_provider = nullptr;

// Holds a mutex for a scope; a fatal internal error leaves through it.
class SCOPED_LOCK
{
public:
    explicit SCOPED_LOCK(THR_MUTEX_OBJ mutex) : m_mutex(mutex) { thr_mutex_lock(m_mutex); }
    ~SCOPED_LOCK() { thr_mutex_unlock(m_mutex); }
    // A copy would unlock the same mutex a second time.
    SCOPED_LOCK(const SCOPED_LOCK&) = delete;
    SCOPED_LOCK& operator=(const SCOPED_LOCK&) = delete;

private:
    THR_MUTEX_OBJ m_mutex;
};

// One tree of the parallel build: a work item of the base library's parallel job.
struct TREE_BUILD_ITEM
{
    // The three pointers are borrowed: the constructor that fills the items stays alive until the
    // job's run has returned.
    TIS_RE_DELAY_TREE_NETLIST* netlist;
    TIS_FAMILY_INFO_MANAGER* manager;
    CDB_RE_NODE* element;
};

// The job passes its items as untyped pointers, hence the cast back. The finished tree goes
// straight into the netlist, not back into the item.
void build_tree_item(void* item)
{
    const TREE_BUILD_ITEM& build = *static_cast<const TREE_BUILD_ITEM*>(item);
    build.netlist->populate_delay_tree_netlist_and_push_back(build.element, build.manager);
}

// Raises an internal error instead of returning null, so the callers use the element without a
// test.
CDB_RE_NODE* routing_element_of(CDB_ATOM_NODE* atom)
{
    CDB_RE_NODE* element = atom->get_routing_element();
    if (element == nullptr)
        TIS_INTERNAL_ERROR("No routing element for post-fit delay annotation");
    return element;
}

// The workers only read the die: its locations are loaded before they start.
void load_die_locations()
{
    DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    // Each link of the chain may be null; then nothing is loaded here and the build goes on.
    DEV_DIE_INFO* die_info = device != nullptr ? device->get_die_info() : nullptr;
    DYGR_DIE_INFO* die = die_info != nullptr ? die_info->get_dygr_die_info() : nullptr;
    if (die != nullptr && !die->is_data_loaded(DYGR_DATA_LOCATIONS))
        die->load_data(DYGR_DATA_LOCATIONS, "");
}

bool key_less(TIS_RE_DELAY_TREE_NODE* a, TIS_RE_DELAY_TREE_NODE* b)
{
    return a->compare_node(b) < 0;
}

// A root's key packed for sorting: gid, input port type and literal index, then the LEIM index
// (biased to compare unsigned), and the root's position before the sort.
struct KEYED
{
    std::uint64_t key;
    std::uint32_t leim;
    std::uint32_t index;
};

// A function object, so that the sorts inline the comparison.
struct KEYED_LESS
{
    // The index takes no part in the order: roots with equal keys are equivalent, and only a
    // stable sort keeps their former sequence.
    bool operator()(const KEYED& a, const KEYED& b) const { return a.key != b.key ? a.key < b.key : a.leim < b.leim; }
};
constexpr KEYED_LESS keyed_less{};

// The packed keys of the roots; false when a root is not of the FPGA node class (whose key
// order compare_node gives), which then leaves the sort to compare_node.
bool pack_keys(const std::vector<TIS_RE_DELAY_TREE_NODE*>& trees, std::vector<KEYED>& keyed)
{
    keyed.clear();
    keyed.reserve(trees.size());
    constexpr std::size_t AHEAD = 16;  // roots lie anywhere in memory: fetch them early
    for (std::size_t i = 0; i < trees.size() && i < AHEAD; ++i)
        __builtin_prefetch(trees[i]);
    for (std::size_t i = 0; i < trees.size(); ++i)
    {
        if (i + AHEAD < trees.size())
            __builtin_prefetch(trees[i + AHEAD]);
        TIS_FPGA_RE_DELAY_TREE_NODE* node = trees[i]->cast_to_fpga_re_delay_tree_node();
        // One root of another class is enough to give up, because a single sort cannot mix the two
        // kinds of comparison. The keys packed so far stay in the vector, so the caller has to
        // clear it.
        if (node == nullptr)
            return false;
        // Gid 5, port type 3 and literal index 2 pack to 0x0000000500030002, so one integer
        // comparison ranks the gid first. The cast to 16 bits keeps the port type out of the gid
        // bits; the literal index has to fit into the low 16 bits to stay clear of the port type.
        const std::uint64_t key = (static_cast<std::uint64_t>(node->get_gid()) << 32) |
                                  (static_cast<std::uint64_t>(static_cast<std::uint16_t>(node->get_iterm_type())) << 16) |
                                  node->get_iterm_literal_idx();
        // The bias turns a LEIM index of -1 into 4095 and 0 into 4096, so negative indexes down to
        // -4096 still sort ahead of zero.
        keyed.push_back({key, static_cast<std::uint32_t>(node->get_leim_idx() + 4096), static_cast<std::uint32_t>(i)});
    }
    return true;
}

// Sorts roots by key; `keyed` receives the packed keys in the new order, or stays empty when the
// roots are sorted through compare_node.
void sort_by_key(std::vector<TIS_RE_DELAY_TREE_NODE*>& trees, bool stable, std::vector<KEYED>& keyed)
{
    if (!pack_keys(trees, keyed))
    {
        // Drops the keys gathered before the root that could not be packed; netlist_differ takes
        // an empty vector as the sign that it has to use compare_node.
        keyed.clear();
        if (stable)
            std::stable_sort(trees.begin(), trees.end(), key_less);
        else
            std::sort(trees.begin(), trees.end(), key_less);
        return;
    }
    if (stable)
        std::stable_sort(keyed.begin(), keyed.end(), keyed_less);
    else
        std::sort(keyed.begin(), keyed.end(), keyed_less);
    // Applies the new order to the pointers: sorted indexes 2, 0, 1 give trees[2], trees[0],
    // trees[1]. A second vector is needed, since writing in place would overwrite roots that are
    // still to be read.
    std::vector<TIS_RE_DELAY_TREE_NODE*> sorted(trees.size());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        sorted[i] = trees[keyed[i].index];
    trees.swap(sorted);
}

void sort_by_key(std::vector<TIS_RE_DELAY_TREE_NODE*>& trees, bool stable)
{
    std::vector<KEYED> keyed;
    sort_by_key(trees, stable, keyed);
}
}  // namespace

// Takes no ownership: the provider has to outlive the netlist constructions that use it. Null goes
// back to the built-in creation.
void tis_register_re_delay_tree_creation_provider(TIS_RE_DELAY_TREE_CREATION_PROVIDER* provider)
{
    g_creation_provider = provider;
}

// Learns of a refusal by comparing a per-thread counter before and after the creation, so both
// readings must be made on the thread that creates the tree. A counter that goes from 4 to 6 sets
// `refused` to true once; the root is returned in either case.
TIS_RE_DELAY_TREE_NODE* tis_create_re_delay_tree(MEM_UTILS_CHUNK_ALLOC* alloc, CDB_RE_NODE* element,
                                                 TIS_FAMILY_INFO_MANAGER* manager,
                                                 std::map<unsigned, TIS_RE_ATOM_NODE*>* atom_nodes, bool* refused)
{
    const unsigned refused_before = tis_re_delay_trees_refused_on_this_thread();
    TIS_RE_DELAY_TREE_NODE* root = g_creation_provider != nullptr
                                       ? g_creation_provider->create_tree(alloc, element, manager, atom_nodes)
                                       : TIS_RE_DELAY_TREE_NODE::create_tree(alloc, element, manager, atom_nodes);
    *refused = tis_re_delay_trees_refused_on_this_thread() != refused_before;
    return root;
}

// --- Construction -------------------------------------------------------------------------

TIS_RE_DELAY_TREE_NETLIST::TIS_RE_DELAY_TREE_NETLIST(bool owns_trees)
    : m_chunk_alloc(nullptr),
      m_dump_difference(false),
      m_trees_owned_by_this(owns_trees),
      m_register_atom_nodes(nullptr),
      m_atom_node_map(nullptr),
      m_support_statistical_local_variation(false),
      m_refused_nets(0)
{
    // This netlist starts without trees and without a chunk allocator, so the destructor deletes
    // the roots one by one if it owns them.
    open_differ_dump();
}

// Builds all the trees before it returns. The atom node map is filled first, because tree creation
// receives it. The allocator is borrowed and must still hold the nodes when the destructor runs.
TIS_RE_DELAY_TREE_NETLIST::TIS_RE_DELAY_TREE_NETLIST(CDB_ATOM_NETLIST* netlist, TIS_FAMILY_INFO_MANAGER* manager,
                                                     bool statistical_local_variation, MEM_UTILS_CHUNK_ALLOC* alloc)
    : m_chunk_alloc(nullptr),
      m_dump_difference(false),
      m_trees_owned_by_this(true),
      m_register_atom_nodes(nullptr),
      m_atom_node_map(nullptr),
      m_support_statistical_local_variation(false),
      m_refused_nets(0)
{
    if (netlist == nullptr)
        TIS_INTERNAL_ERROR("Atom netlist should not be empty");
    TIS_ASSERT(manager != nullptr);
    // The caller, the family and the settings must all agree. Otherwise the register list and the
    // atom node map stay null, and compute_to_destination_delays asserts on the missing list.
    m_support_statistical_local_variation = statistical_local_variation &&
                                            manager->does_it_support_statistical_local_variation() &&
                                            !cfg_is_on("tis_disable_statistical_local_variation", false);

    // A flat copy gives the count for the reserves below and one fixed order for the passes that
    // follow.
    std::vector<CDB_ATOM_NODE*> atoms;
    for (auto it = netlist->begin_node_list(); it != netlist->end_node_list(); ++it)
        atoms.push_back(*it);

    if (m_support_statistical_local_variation)
    {
        m_register_atom_nodes = new std::vector<TIS_RE_ATOM_NODE*>();
        m_atom_node_map = new std::map<unsigned, TIS_RE_ATOM_NODE*>();
        for (CDB_ATOM_NODE* atom : atoms)
        {
            CDB_RE_NODE* element = routing_element_of(atom);
            const unsigned gid = element->get_global_id();
            const CDB_RE_TYPE re_type = element->get_re_type();
            const bool is_register = manager->is_it_considered_as_register_by_statistical_local_variation(re_type);
            const bool ends_traversal = manager->is_it_traversal_termination_node(re_type);
            // Atoms that share an element share its gid: the first in netlist order supplies the
            // atom type and id, and the later ones are skipped.
            if (m_atom_node_map->count(gid) != 0)
                continue;
            // Registers and termination types both end a traversal, but only registers become
            // starting points below.
            TIS_RE_ATOM_NODE* atom_node = new TIS_RE_ATOM_NODE(nullptr, is_register || ends_traversal, gid, re_type,
                                                               atom->get_atom_type(),
                                                               static_cast<unsigned>(atom->get_id()));
            (*m_atom_node_map)[gid] = atom_node;
            // The list only borrows the pointer; the map owns the atom node.
            if (is_register)
                m_register_atom_nodes->push_back(atom_node);
        }
    }

    // Must be set before the first tree is created, since the serial build and the workers both
    // read it.
    m_chunk_alloc = alloc;
    const int num_atoms = static_cast<int>(atoms.size());
    m_trees.reserve(atoms.size());
    // Sizes the table once for 1.25 times the atom count, rounded up: 10 atoms ask for (50 + 3) /
    // 4 = 13 and 1000 atoms for 1250.
    if (static_cast<int>(m_visited_atoms.get_threshold()) < num_atoms)
        m_visited_atoms.rehash(qtl_hash_lite_get_next_prime((5 * num_atoms + 3) / 4));

    const int family = manager->get_family_enum();
    // The two branches give different lists: the serial one holds a tree per atom in walk order,
    // the parallel one a tree per distinct element in key order.
    if (family == 33 || (family == 32 && cfg_is_on("tapi_use_bfx_routing_model", false)))
    {
        // A walk covers only what its first atom reaches, so each atom still unvisited starts
        // another one.
        for (CDB_ATOM_NODE* atom : atoms)
            if (!is_visited(atom))
                traverse_netlist_in_topological_order(atom, manager);
        // The walk appends an atom after its fan-outs. Where A drives B and B drives C, it leaves
        // C, B, A, and the reversal gives A, B, C. Loops and starting point atoms can break this
        // order.
        std::reverse(m_trees.begin(), m_trees.end());
        const int num_trees = get_num_trees();
        // Each atom is marked once and yields one tree, so the counts agree unless a fan-out leads
        // to an atom that the node list does not hold.
        TIS_ASSERT(num_trees == num_atoms);
    }
    else
    {
        // One tree per routing element: where atoms share one, the first in netlist order
        // builds it (two trees of one element would write the same store keys and atom node).
        std::vector<CDB_RE_NODE*> elements;
        elements.reserve(atoms.size());
        // Asked for membership only; `elements` keeps the netlist order, which a set ordered by
        // pointers would lose.
        std::set<CDB_RE_NODE*> seen;
        for (CDB_ATOM_NODE* atom : atoms)
        {
            CDB_RE_NODE* element = routing_element_of(atom);
            if (seen.insert(element).second)
                elements.push_back(element);
        }
        load_die_locations();
        // A job of the processor budget (its run claims the processors): each tree is a work
        // item, and the run returns when every tree is built (a worker's internal error goes on
        // to this thread).
        std::vector<TREE_BUILD_ITEM> items;
        items.reserve(elements.size());
        // The items are complete before the job is given their addresses, because a later
        // push_back could move them.
        for (CDB_RE_NODE* element : elements)
            items.push_back({this, manager, element});
        const std::unique_ptr<PUT_SPMD_JOB_VOID_PTR> job(PUT_SPMD_JOB_VOID_PTR::create_job(
            &build_tree_item, PUT_PROCESSOR_MANAGER::get_num_processors(), PUT_THREAD_POLICY_DEFAULT, false, nullptr,
            nullptr));
        for (TREE_BUILD_ITEM& item : items)
            job->add_work_item(&item);
        GEN_PROFILER profiler(TIS_MODULE_TAG, "Parallel create delay tree", 2);
        job->run();
        // The workers' order depends on the scheduling: key order makes the netlist the same
        // for every thread count.
        sort_by_key(m_trees, true);
    }
    open_differ_dump();
}

TIS_RE_DELAY_TREE_NETLIST::~TIS_RE_DELAY_TREE_NETLIST()
{
    if (m_trees_owned_by_this)
    {
        for (TIS_RE_DELAY_TREE_NODE*& root : m_trees)
        {
            if (root == nullptr)
                continue;
            // The nodes' own memory belongs to the chunk allocator, so only what they hold outside
            // it is freed. Without an allocator each root is deleted.
            if (m_chunk_alloc != nullptr)
                root->free_non_chunk_data();
            else
                delete root;
            root = nullptr;
        }
    }
    // The list holds pointers that are also in the map, so the atom nodes are deleted through the
    // map alone.
    delete m_register_atom_nodes;
    if (m_atom_node_map != nullptr)
        for (auto& entry : *m_atom_node_map)
            delete entry.second;
    delete m_atom_node_map;
}

// Saving the still empty buffer at once writes the dump file even if no comparison follows.
void TIS_RE_DELAY_TREE_NETLIST::open_differ_dump()
{
    m_dump_difference = cfg_is_on("TIS_DUMP_NETLIST_DIFFERENCE", false);
    if (m_dump_difference)
    {
        m_differ_dump.str(std::string());
        save_differ_dump();
    }
}

// Writes the whole buffer each time. The comparisons do not clear it, so a second one on the same
// netlist saves both reports.
void TIS_RE_DELAY_TREE_NETLIST::save_differ_dump()
{
    if (m_dump_difference)
        tis_write_dump_file("tis_netlist_differ.dump", m_differ_dump.str(), false);
}

// --- Trees --------------------------------------------------------------------------------

void TIS_RE_DELAY_TREE_NETLIST::add_tree_to_front(TIS_RE_DELAY_TREE_NODE* root)
{
    // Moves every root up by one place, so indexes taken earlier no longer fit, and the cost grows
    // with the number of trees.
    m_trees.insert(m_trees.begin(), root);
}

// An index stays valid only until the next sort or insertion at the front; netlist_differ sorts
// too.
TIS_RE_DELAY_TREE_NODE* TIS_RE_DELAY_TREE_NETLIST::get_tree(int index) const
{
    if (index < 0 || index >= get_num_trees())
        TIS_INTERNAL_ERROR("Index is larger than the number of TIS trees");
    return m_trees[static_cast<std::size_t>(index)];
}

void TIS_RE_DELAY_TREE_NETLIST::sort_trees_by_key()
{
    // Not stable: roots with equal keys may end up in any order among themselves, unlike in the
    // constructor's sort.
    sort_by_key(m_trees, false);
}

// Runs on several workers at once. The tree is created outside the lock, so the workers wait for
// each other only while they append; the roots therefore arrive in the order in which they are
// finished.
void TIS_RE_DELAY_TREE_NETLIST::populate_delay_tree_netlist_and_push_back(CDB_RE_NODE* element,
                                                                          TIS_FAMILY_INFO_MANAGER* manager)
{
    bool refused = false;
    TIS_RE_DELAY_TREE_NODE* root = tis_create_re_delay_tree(m_chunk_alloc, element, manager, m_atom_node_map, &refused);
    // Guards both the vector, which may reallocate, and the count of refusals.
    SCOPED_LOCK lock(m_mutex);
    m_trees.push_back(root);
    m_refused_nets += refused;
}

// --- The serial build ---------------------------------------------------------------------

bool TIS_RE_DELAY_TREE_NETLIST::is_visited(CDB_ATOM_NODE* atom_node) const
{
    TIS_ASSERT(atom_node != NULL);
    // Visits are kept by atom id, so ids have to be unique within the netlist.
    return m_visited_atoms.find(static_cast<unsigned>(atom_node->get_id())) != nullptr;
}

// Tests and marks in one step: true only for the first call with an atom, which lets the walk push
// each atom once.
bool TIS_RE_DELAY_TREE_NETLIST::set_as_visited(CDB_ATOM_NODE* atom_node)
{
    TIS_ASSERT(atom_node != NULL);
    const unsigned id = static_cast<unsigned>(atom_node->get_id());
    if (m_visited_atoms.find(id) != nullptr)
        return false;
    // The stored 1 has no meaning of its own; only the presence of the id is tested.
    m_visited_atoms.find_or_insert(id) = 1;
    return true;
}

// The walk gives atoms of these types their tree at once and does not go through their outputs.
// What they drive is reached from other atoms or by the constructor's outer loop.
bool TIS_RE_DELAY_TREE_NETLIST::is_itt_starting_point(CDB_ATOM_NODE* atom_node) const
{
    TIS_ASSERT(atom_node != NULL);
    const int type = atom_node->get_atom_type();
    return type == 40 || type == 41 || type == 83;
}

// Serial counterpart of populate_delay_tree_netlist_and_push_back; it takes no lock, as one thread
// does the whole walk. Atoms that share an element each get a tree here.
void TIS_RE_DELAY_TREE_NETLIST::create_and_add_tree(CDB_ATOM_NODE* atom, TIS_FAMILY_INFO_MANAGER* manager)
{
    bool refused = false;
    m_trees.push_back(
        tis_create_re_delay_tree(m_chunk_alloc, routing_element_of(atom), manager, m_atom_node_map, &refused));
    m_refused_nets += refused;
}

// Depth first on an explicit stack, so long chains need no deep call stack. An atom gets its tree
// once its fan-outs are done: A driving B and C gives B, C, A.
void TIS_RE_DELAY_TREE_NETLIST::traverse_netlist_in_topological_order(CDB_ATOM_NODE* source_atom_node,
                                                                      TIS_FAMILY_INFO_MANAGER* family_info_manager)
{
    TIS_ASSERT(source_atom_node != NULL);
    TIS_ASSERT(family_info_manager != NULL);

    // An atom, the output being walked and the position in that output's fan-outs.
    struct ENTRY
    {
        CDB_ATOM_NODE* atom;
        std::size_t output;
        std::size_t fanout;  // past the end: no current pin
    };
    auto current_pin = [](const ENTRY& entry) -> CDB_ATOM_ITERM* {
        const auto& oterms = entry.atom->get_oterms();
        if (entry.output >= oterms.size())
            return nullptr;
        const auto& fanouts = oterms[entry.output]->get_fanouts();
        return entry.fanout < fanouts.size() ? fanouts[entry.fanout] : nullptr;
    };

    // The result is not tested here: the caller has to pass an atom that is not visited yet, or it
    // gets a second tree.
    set_as_visited(source_atom_node);
    std::vector<ENTRY> stack{{source_atom_node, 0, 0}};
    while (!stack.empty())
    {
        // Taken as a copy, because a push below may move the stack's storage. An unfinished atom
        // is pushed back with its new position.
        ENTRY entry = stack.back();
        stack.pop_back();
        if (is_itt_starting_point(entry.atom))
        {
            create_and_add_tree(entry.atom, family_info_manager);
            continue;
        }
        if (CDB_ATOM_ITERM* pin = current_pin(entry))
        {
            // Advanced before the push, so that the walk resumes at the next fan-out. The atom
            // lies under its successor, which is therefore finished first.
            ++entry.fanout;
            stack.push_back(entry);
            CDB_ATOM_NODE* next = pin->get_my_node();
            // Marked when pushed, not when popped: an atom reached by two paths or through a loop
            // is on the stack only once.
            if (next != nullptr && set_as_visited(next))
                stack.push_back({next, 0, 0});
            continue;
        }
        // The next output that has fan-outs; the atom is finished when there is none.
        const auto& oterms = entry.atom->get_oterms();
        // Outputs with 2, 0 and 1 fan-outs lead from output 0 straight to output 2.
        std::size_t output = entry.output + 1;
        while (output < oterms.size() && oterms[output]->get_fanouts().empty())
            ++output;
        if (output >= oterms.size())
        {
            create_and_add_tree(entry.atom, family_info_manager);
            continue;
        }
        stack.push_back({entry.atom, output, 0});
    }
}

// --- Thread-safe view ---------------------------------------------------------------------

TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST::TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST(TIS_RE_DELAY_TREE_NETLIST* tis_re_netlist)
    : m_mutex(nullptr), m_netlist(tis_re_netlist), m_index(0), m_progress(0), m_total(0)
{
    TIS_ASSERT(tis_re_netlist != 0);
    // Read once: trees added to the netlist later are not handed out by this view.
    m_total = tis_re_netlist->get_num_trees();
    m_mutex = thr_mutex_create();
}

TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST::~TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST()
{
    // The netlist is borrowed and stays. No thread may still be using the view at this point.
    thr_mutex_destroy(m_mutex);
}

// Gives each tree to one caller only, as the index is read and advanced under the same lock; null
// means that none are left.
TIS_RE_DELAY_TREE_NODE* TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST::get_node_and_incr()
{
    SCOPED_LOCK lock(m_mutex);
    if (m_index == m_total)
        return nullptr;
    TIS_RE_DELAY_TREE_NODE* tree = m_netlist->get_tree(m_index);
    if (tree == nullptr)
        TIS_INTERNAL_ERROR("There is a NULL routing tree in the netlist.");
    ++m_index;
    return tree;
}

int TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST::get_chunk_start_index(int chunk)
{
    SCOPED_LOCK lock(m_mutex);
    if (m_index >= m_total)
        return m_total;
    const int start = m_index;
    // The index may pass the total. With 10 trees and chunks of 4 the starts are 0, 4, 8 and then
    // 10, so the caller has to cut the last chunk at the total.
    m_index += chunk;
    return start;
}

// Counted apart from the index, which tells how many trees were handed out, not how many were
// reported as done.
void TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST::incr_progress()
{
    SCOPED_LOCK lock(m_mutex);
    ++m_progress;
}

int TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST::get_progress()
{
    SCOPED_LOCK lock(m_mutex);
    return m_progress;
}

int TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST::get_index()
{
    SCOPED_LOCK lock(m_mutex);
    return m_index;
}

// Takes no lock, so the netlist must not be sorted or extended while threads read it.
TIS_RE_DELAY_TREE_NODE* TIS_RE_DELAY_TREE_THREAD_SAFE_NETLIST::get_tree(int index) const
{
    return m_netlist->get_tree(index);
}

// --- Difference ---------------------------------------------------------------------------

void TIS_RE_DELAY_TREE_NETLIST::netlist_differ(TIS_RE_DELAY_TREE_NETLIST* other,
                                               std::set<TIS_RE_DELAY_TREE_NODE*>* first,
                                               std::set<TIS_RE_DELAY_TREE_NODE*>* second)
{
    // Both netlists are sorted in place; the positions written to the dump refer to the new order.
    std::vector<KEYED> my_keys;
    std::vector<KEYED> other_keys;
    sort_by_key(m_trees, false, my_keys);
    sort_by_key(other->m_trees, false, other_keys);
    // Keys are compared only if both sides were packed. Otherwise compare_node decides, which
    // works because packed keys follow its order. An empty netlist also counts as unpacked, but
    // then the merge loop does not run.
    const bool packed = !my_keys.empty() && !other_keys.empty();
    const std::string rule(60, '-');
    std::size_t i = 0;
    std::size_t j = 0;
    constexpr std::size_t AHEAD = 8;  // the walk meets roots in key order, anywhere in memory
    // Merge of two sorted lists: keys 1, 3, 4 against 1, 2, 4 compare the two trees of 1, put 2
    // into `second` and 3 into `first`, then compare the trees of 4.
    while (i < m_trees.size() && j < other->m_trees.size())
    {
        if (i + AHEAD < m_trees.size())
            __builtin_prefetch(m_trees[i + AHEAD]);
        if (j + AHEAD < other->m_trees.size())
            __builtin_prefetch(other->m_trees[j + AHEAD]);
        // Finding the first child reads the root itself, so this runs at half the distance, when
        // the root has already been requested.
        if (i + AHEAD / 2 < m_trees.size())
            __builtin_prefetch(m_trees[i + AHEAD / 2]->get_first_child());
        if (j + AHEAD / 2 < other->m_trees.size())
            __builtin_prefetch(other->m_trees[j + AHEAD / 2]->get_first_child());
        TIS_RE_DELAY_TREE_NODE* mine = m_trees[i];
        TIS_RE_DELAY_TREE_NODE* theirs = other->m_trees[j];
        const int order = packed ? (keyed_less(my_keys[i], other_keys[j]) ? -1 : (keyed_less(other_keys[j], my_keys[i]) ? 1 : 0))
                                 : mine->compare_node(theirs);
        if (order < 0)
        {
            first->insert(mine);
            if (m_dump_difference)
                m_differ_dump << i << "," << mine->get_gid() << "\n" << rule << "\n";
            ++i;
        }
        else if (order > 0)
        {
            second->insert(theirs);
            if (m_dump_difference)
                m_differ_dump << "\t\t\t\t" << j << "," << theirs->get_gid() << "\n" << rule << "\n";
            ++j;
        }
        else
        {
            // Equal keys say only that the roots correspond; the trees below may differ, and then
            // both roots are reported.
            if (!mine->equal_tree(theirs, m_dump_difference, m_differ_dump))
            {
                first->insert(mine);
                second->insert(theirs);
                if (m_dump_difference)
                    m_differ_dump << i << "," << mine->get_gid() << "\t" << j << "," << theirs->get_gid() << "\n"
                                  << rule << "\n";
            }
            ++i;
            ++j;
        }
    }
    // At most one of these two loops has work: what remains on one side has no partner. These
    // roots go into the sets but not into the dump.
    for (; i < m_trees.size(); ++i)
        first->insert(m_trees[i]);
    for (; j < other->m_trees.size(); ++j)
        second->insert(other->m_trees[j]);
    save_differ_dump();
}

// Compares every root with the other side's roots until one matches, so the time grows with the
// product of both sizes, but neither netlist is reordered. Unlike in netlist_differ, either result
// may be null.
void TIS_RE_DELAY_TREE_NETLIST::netlist_differ_old(TIS_RE_DELAY_TREE_NETLIST* other,
                                                   std::vector<TIS_RE_DELAY_TREE_NODE*>* first,
                                                   std::vector<TIS_RE_DELAY_TREE_NODE*>* second)
{
    for (TIS_RE_DELAY_TREE_NODE* mine : m_trees)
    {
        TIS_RE_DELAY_TREE_NODE* match = nullptr;
        for (TIS_RE_DELAY_TREE_NODE* theirs : other->m_trees)
            if (mine->equal_node(theirs, m_dump_difference, m_differ_dump))
            {
                match = theirs;
                break;
            }
        if (match == nullptr)
        {
            if (first != nullptr)
                first->push_back(mine);
        }
        else if (!mine->equal_tree(match, m_dump_difference, m_differ_dump))
        {
            if (first != nullptr)
                first->push_back(mine);
            // If several roots here match the same root of `other` and differ from it, that root
            // is appended each time.
            if (second != nullptr)
                second->push_back(match);
        }
    }
    // Looks only for roots without any counterpart; matched pairs with different trees were
    // reported by the first pass.
    for (TIS_RE_DELAY_TREE_NODE* theirs : other->m_trees)
    {
        bool found = false;
        for (TIS_RE_DELAY_TREE_NODE* mine : m_trees)
            if (theirs->equal_node(mine, m_dump_difference, m_differ_dump))
            {
                found = true;
                break;
            }
        if (!found && second != nullptr)
            second->push_back(theirs);
    }
    save_differ_dump();
}
