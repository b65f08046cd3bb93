// Timing-model nodes: tree, values, arcs, register values, copies and links.
#include "dtm.h"

#include "dtm_data_table.h"
#include "pewthorn_internal.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_set>
#include <vector>

// Keeps timing data in a tree of nodes, where each node owns its children and holds hash tables of
// integers, floats, arcs and register values. Value calls first walk leading qualifiers down to a
// child and use the rest as the key, while arc and register calls stay on the node they are made
// on. A change gives one fresh stamp to the changed node and its ancestors. Deletion runs through
// a list per thread that the outermost destructor empties, and a link can keep its target alive
// until the last holder lets go.
const DTM_NODE_ENUM DTM_NODE::m_condition[M_CONDITION_ARRAY_SIZE] = {static_cast<DTM_NODE_ENUM>(61),
                                                                     static_cast<DTM_NODE_ENUM>(60), DTM_NODE_NONE};
// Read together with m_output_condition at the same index: the pairs are 61/61, 61/60, 60/61 and
// 60/60, then DTM_NODE_NONE in both. Reordering one array alone would change the pairs.
const DTM_NODE_ENUM DTM_NODE::m_input_condition[M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE] = {
    static_cast<DTM_NODE_ENUM>(61), static_cast<DTM_NODE_ENUM>(61), static_cast<DTM_NODE_ENUM>(60),
    static_cast<DTM_NODE_ENUM>(60), DTM_NODE_NONE};
const DTM_NODE_ENUM DTM_NODE::m_output_condition[M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE] = {
    static_cast<DTM_NODE_ENUM>(61), static_cast<DTM_NODE_ENUM>(60), static_cast<DTM_NODE_ENUM>(61),
    static_cast<DTM_NODE_ENUM>(60), DTM_NODE_NONE};

namespace
{
// Part of the arc key and also the index into pair_names in dump_lines, so the numbers must stay
// dense from 0 and in step with DTM_ARC_KIND.
enum : int
{
    PAIR_INPUT_OUTPUT = 0,
    PAIR_INPUT_BURIED = 1,
    PAIR_BURIED_OUTPUT = 2,
    PAIR_BURIED_BURIED = 3,
};

// target takes every entry of source that root lacks or holds with another value.
template <class KEY, class VALUE, std::size_t INLINE>
void diff_entries(const DTM_NODE::DATA_TABLE<KEY, VALUE, INLINE>& root,
                  const DTM_NODE::DATA_TABLE<KEY, VALUE, INLINE>& source, DTM_NODE::DATA_TABLE<KEY, VALUE, INLINE>& target)
{
    // Collected first: target may be source or root.
    std::vector<DTM_NODE::ENTRY<KEY, VALUE>> changed;
    // With root {A=5, B=7} and source {A=5, B=9, C=1}, B=9 and C=1 are collected. An entry that
    // only root holds is not looked at, so nothing is ever removed from target.
    source.for_each([&](const DTM_NODE::ENTRY<KEY, VALUE>& e) {
        const VALUE* r = root.find(e.m_key);
        if (r == nullptr || !(*r == e.m_value))
        {
            changed.push_back(e);
        }
    });
    for (const auto& e : changed)
    {
        target.put(e.m_key, e.m_value, true);
    }
}

// Stamps of get_version: each thread takes blocks of stamps from one process-wide counter, so
// that no two changes share a stamp and threads changing their own trees do not contend.
std::atomic<std::uint64_t> dtm_version_blocks{0};
constexpr std::uint64_t DTM_VERSION_BLOCK = 4096;

// Both thread-local bounds start at 0, so the first call on a thread fetches a block. Block 0
// covers stamps 1 to 4096 and block 1 covers 4097 to 8192. Relaxed order is enough because only
// the uniqueness of the block number matters. Stamps of different threads say nothing about which
// change came first.
std::uint64_t dtm_next_version()
{
    thread_local std::uint64_t next = 0;
    thread_local std::uint64_t end = 0;
    if (next == end)
    {
        next = dtm_version_blocks.fetch_add(1, std::memory_order_relaxed) * DTM_VERSION_BLOCK + 1;
        end = next + DTM_VERSION_BLOCK;
    }
    return next++;
}

// Nodes bound to be deleted: a node deletes its children and the nodes that only its link kept
// through this list, one after another, so that a deep tree or a long chain of links does not
// nest one destructor in the next. The outermost deletion empties it.
// The nodes a deletion of this thread deletes after the one it is in.  Trees that a static
// object deletes when the process ends may go after the thread's own list is gone: their nodes
// are then deleted at once.
thread_local bool dtm_doomed_gone = false;
// Its destructor raises dtm_doomed_gone, a plain bool that needs no destruction itself and so can
// still be read after the list is gone.
struct DTM_DOOMED_LIST
{
    std::vector<DTM_NODE*> nodes;
    ~DTM_DOOMED_LIST() { dtm_doomed_gone = true; }
};
thread_local DTM_DOOMED_LIST dtm_doomed_list;
// True while a destructor of this thread is emptying the list. Destructors that run inside that
// loop see it and only append their nodes.
thread_local bool dtm_deleting = false;

// The path as one array, initialised in place and read element by element.
#define DTM_PATH const int path[DTM_NODE::MAX_PATH_LENGTH] = {e0, e1, e2, e3, e4, e5, e6, e7, e8, e9}

// The first qualifier is a parameter because the overloads name and type it differently; the
// others must be called q1 to q10 in the calling method.
#define DTM_QUALIFIERS(first) \
    const int q[DTM_NODE::MAX_QUALIFIERS] = {first, q1, q2, q3, q4, q5, q6, q7, q8, q9, q10}
}  // namespace

// A new node draws a stamp of its own, so it does not share a version with an earlier node that
// lived at the same address.
DTM_NODE::DTM_NODE(DTM_NODE_ENUM id)
    : m_id(id), m_version(dtm_next_version()), m_clone_flag(false), m_shared_by_links(false), m_link_holds(false), m_read_done(false), m_dying(false),
      m_indexed(0), m_parent(nullptr), m_link(nullptr), m_read_up(nullptr)
{
    dtm_count_node(1);
}

// Frees the node's children and lets go of its links in both directions, then empties the doomed
// list if no other destructor of this thread is already doing so. Children are queued rather than
// deleted here, which keeps the stack flat however deep the tree is.
DTM_NODE::~DTM_NODE()
{
    // Set before anything else: from here on drop_link will not queue this node again, and
    // children see that they need not detach from it.
    m_dying = true;
    if (m_parent != nullptr && !m_parent->m_dying)
    {
        // Deleted while hanging in a tree (only a read graph whose root hangs below one of its
        // own nodes does that): the parent must not delete it again.
        const auto position = std::find(m_parent->m_children.begin(), m_parent->m_children.end(), this);
        m_parent->detach(static_cast<int>(position - m_parent->m_children.begin()));
    }
    for (DTM_NODE* child : m_children)
    {
        // A queued child may be deleted after this node's memory is gone, so the pointer back to
        // it must not survive.
        child->m_parent = nullptr;
        child->m_shared_by_links = false;
        delete_later(child);
    }
    m_children.clear();
    m_child_index.clear();
    m_indexed = 0;
    // This can queue the link's target too, so it has to come before the list is emptied below.
    drop_link();
    // The holders' fields are cleared directly instead of through drop_link, which would erase
    // from the very list this loop walks. With m_link_holds false, their own later drop_link
    // returns early.
    for (DTM_NODE* holder : m_link_holders)
    {
        holder->m_link = nullptr;
        holder->m_link_holds = false;
    }
    dtm_count_node(-1);
    if (!dtm_deleting && !dtm_doomed_gone)
    {
        std::vector<DTM_NODE*>& dtm_doomed = dtm_doomed_list.nodes;
        dtm_deleting = true;
        // Each delete can append more nodes, so the end of the list is read afresh on every turn.
        // The node is popped before its deletion, because an append may move the vector's storage.
        while (!dtm_doomed.empty())
        {
            DTM_NODE* const node = dtm_doomed.back();
            dtm_doomed.pop_back();
            delete node;
        }
        // Popping does not shrink a vector. After a very large tree the swap returns the memory
        // instead of keeping it for the rest of the thread's life.
        if (dtm_doomed.capacity() > 4096)
        {
            std::vector<DTM_NODE*>().swap(dtm_doomed);
        }
        dtm_deleting = false;
    }
}

// One stamp is shared by the node and all its ancestors, so comparing the version of the root is
// enough to notice a change anywhere below it. The nodes that link to this one are not stamped.
void DTM_NODE::touch()
{
    const std::uint64_t stamp = dtm_next_version();
    for (DTM_NODE* node = this; node != nullptr; node = node->m_parent)
    {
        node->m_version = stamp;
    }
}

// Follows m_read_up to the node that has none, then points every node on the way straight at it.
// For a chain a, b, c, d a call on a leaves a, b and c all pointing to d, so the next call takes
// one step.
DTM_NODE* DTM_NODE::read_top()
{
    DTM_NODE* top = this;
    while (top->m_read_up != nullptr)
    {
        top = top->m_read_up;
    }
    for (DTM_NODE* node = this; node != top;)
    {
        // The old pointer is saved before it is overwritten; otherwise the loop would jump to the
        // top and leave the rest of the chain uncompressed.
        DTM_NODE* const up = node->m_read_up;
        node->m_read_up = top;
        node = up;
    }
    return top;
}

// Clears the link and, when it was a holding one, takes this node off the target's holder list. A
// link that does not hold is merely forgotten, and its target is not touched.
void DTM_NODE::drop_link()
{
    DTM_NODE* target = m_link;
    m_link = nullptr;
    if (target == nullptr || !m_link_holds)
    {
        return;
    }
    m_link_holds = false;
    auto& holders = target->m_link_holders;
    holders.erase(std::find(holders.begin(), holders.end(), this));
    // The target goes only if it lives for links alone, hangs in no tree, is not already being
    // deleted and no remaining holder leads back to a node of the caller. The erase above must
    // come first, or this node would still count as a holder.
    if (target->m_shared_by_links && target->m_parent == nullptr && !target->m_dying && !target->held_by_caller())
    {
        delete_later(target);
    }
}

// Marking the node as dying at once keeps a second drop_link from queueing it twice while it
// waits. The caller must have cleared its parent pointer.
void DTM_NODE::delete_later(DTM_NODE* node)
{
    node->m_dying = true;
    if (dtm_doomed_gone)
    {
        delete node;
        return;
    }
    dtm_doomed_list.nodes.push_back(node);
}

// Answers whether the node must stay alive. The direct holders are tried first without allocating;
// only when none of them settles it does the search over holders of holders begin.
bool DTM_NODE::held_by_caller() const
{
    // A holder keeps the node when the top of its tree is the caller's (it does not live for
    // links), or is being deleted (its holders drop their links as it goes, and are asked then).
    const auto top_of = [](const DTM_NODE* node) {
        while (node->m_parent != nullptr)
        {
            node = node->m_parent;
        }
        return node;
    };
    const auto keeps = [](const DTM_NODE* top) { return !top->m_shared_by_links || top->m_dying; };
    for (const DTM_NODE* holder : m_link_holders)
    {
        if (keeps(top_of(holder)))
        {
            return true;
        }
    }
    // Else the holders hang in nodes that live for links themselves: follow those, and free the
    // node only when none of them is reached from the caller's nodes (links that close a ring).
    std::vector<const DTM_NODE*> tops{this};
    // Starting with this node in the set makes the search end on a ring: if A and B hold only each
    // other, B is added once, A is already seen, and the answer is false.
    std::unordered_set<const DTM_NODE*> seen{this};
    for (std::size_t i = 0; i < tops.size(); ++i)
    {
        for (const DTM_NODE* holder : tops[i]->m_link_holders)
        {
            const DTM_NODE* top = top_of(holder);
            if (keeps(top))
            {
                return true;
            }
            if (seen.insert(top).second)
            {
                tops.push_back(top);
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Tree

namespace
{
// Home slot of an id in an index of `mask + 1` slots.
inline std::size_t home_slot(int id, std::size_t mask)
{
    // The unsigned product wraps, so negative ids are fine too, and the shift drops its weakest
    // low bits. With four slots id 1 lands in slot 3, while ids 2 and 3 both land in slot 2 and
    // the later one moves on to slot 3.
    return static_cast<std::size_t>((static_cast<std::uint32_t>(id) * 0x9E3779B1u) >> 7) & mask;
}
}  // namespace

// Probes from the home slot until the id or a free slot turns up. The loop has no bound of its
// own: it ends because index_child keeps at least half of the slots free. A free slot is known by
// its null node, not by its id.
DTM_NODE* DTM_NODE::find_child(int id) const
{
    if (m_child_index.empty())
    {
        return nullptr;
    }
    const std::size_t mask = m_child_index.size() - 1;
    for (std::size_t slot = home_slot(id, mask);; slot = (slot + 1) & mask)
    {
        const CHILD_INDEX& c = m_child_index[slot];
        if (c.m_node == nullptr)
        {
            return nullptr;
        }
        if (c.m_id == id)
        {
            return c.m_node;
        }
    }
}

// A 0 ends the path early, so {5, 7, 0} goes to child 7 of child 5. An empty path gives null
// rather than this node, and so does a missing step.
DTM_NODE* DTM_NODE::walk(const int* path, int length) const
{
    if (length <= 0 || path[0] == 0)
    {
        return nullptr;
    }
    const DTM_NODE* node = this;
    for (int i = 0; i < length && path[i] != 0; ++i)
    {
        node = node->find_child(path[i]);
        if (node == nullptr)
        {
            return nullptr;
        }
    }
    return const_cast<DTM_NODE*>(node);
}

DTM_NODE* DTM_NODE::get_node(DTM_NODE_ENUM e0, DTM_NODE_ENUM e1, DTM_NODE_ENUM e2, DTM_NODE_ENUM e3,
                             DTM_NODE_ENUM e4, DTM_NODE_ENUM e5, DTM_NODE_ENUM e6, DTM_NODE_ENUM e7,
                             DTM_NODE_ENUM e8, DTM_NODE_ENUM e9) const
{
    DTM_PATH;
    return walk(path, MAX_PATH_LENGTH);
}

// Positions follow the order of attachment and shift down when an earlier child is detached.
DTM_NODE* DTM_NODE::get_child(int i) const
{
    DTM_ASSERT(i >= 0 && i < static_cast<int>(m_children.size()));
    return m_children[static_cast<std::size_t>(i)];
}

// True for the node itself as well. The callers rely on that to refuse making a node its own child
// or moving children onto their own parent.
bool DTM_NODE::is_at_or_below(const DTM_NODE* node) const
{
    for (const DTM_NODE* n = this; n != nullptr; n = n->m_parent)
    {
        if (n == node)
        {
            return true;
        }
    }
    return false;
}

// Grows before inserting: the first child makes 4 slots, the third would pass half of them and
// makes 8, the fifth makes 16. Every entry is placed again, since the home slot depends on the
// size.
void DTM_NODE::index_child(DTM_NODE* child)
{
    // Open addressing with linear probing, at most half full.
    if ((m_indexed + 1) * 2 > m_child_index.size())
    {
        std::vector<CHILD_INDEX> old;
        old.swap(m_child_index);
        m_child_index.assign(old.empty() ? 4 : old.size() * 2, CHILD_INDEX{0, nullptr});
        // put_index counts each entry it places, so the count restarts here.
        m_indexed = 0;
        for (const CHILD_INDEX& c : old)
        {
            if (c.m_node != nullptr)
            {
                put_index(c.m_id, c.m_node);
            }
        }
    }
    put_index(child->m_id, child);
}

// Needs at least one free slot, which index_child provides. It does not look for an equal id:
// keeping ids unique among siblings is up to the callers.
void DTM_NODE::put_index(int id, DTM_NODE* node)
{
    const std::size_t mask = m_child_index.size() - 1;
    std::size_t slot = home_slot(id, mask);
    while (m_child_index[slot].m_node != nullptr)
    {
        slot = (slot + 1) & mask;
    }
    m_child_index[slot] = CHILD_INDEX{id, node};
    ++m_indexed;
}

// Takes over a child that has no parent. From now on the tree owns it, so it no longer lives for
// links and drop_link will not delete it.
void DTM_NODE::attach(DTM_NODE* child)
{
    child->m_parent = this;
    child->m_shared_by_links = false;
    m_children.push_back(child);
    index_child(child);
    touch();
}

// Takes the child out without deleting it; the caller then owns it. The order of the remaining
// children is kept.
void DTM_NODE::detach(int position)
{
    DTM_NODE* child = m_children[static_cast<std::size_t>(position)];
    m_children.erase(m_children.begin() + position);
    // Removal is rare: the index is built anew from the children that stay.
    m_child_index.clear();
    // The growth test uses this count, so it must restart along with the emptied index.
    m_indexed = 0;
    for (DTM_NODE* stay : m_children)
    {
        index_child(stay);
    }
    child->m_parent = nullptr;
    touch();
}

// Hangs child below the node at the path, making missing path nodes. The tree owns child only
// after true; after false it is still the caller's and the tree is unchanged.
bool DTM_NODE::add_node(DTM_NODE* child, DTM_NODE_ENUM e0, DTM_NODE_ENUM e1, DTM_NODE_ENUM e2, DTM_NODE_ENUM e3,
                        DTM_NODE_ENUM e4, DTM_NODE_ENUM e5, DTM_NODE_ENUM e6, DTM_NODE_ENUM e7, DTM_NODE_ENUM e8,
                        DTM_NODE_ENUM e9)
{
    DTM_ASSERT(child != nullptr);
    DTM_ASSERT(child->m_parent == nullptr);
    // Otherwise a node would become its own ancestor, and walks up the parents, such as touch,
    // would not end.
    DTM_ASSERT(!is_at_or_below(child));
    if (dtm_take_failure(2))
    {
        return false;
    }
    DTM_PATH;
    // Find the parent first: a refused child leaves no new path nodes behind.
    DTM_NODE* parent = this;
    int depth = 0;
    for (; depth < MAX_PATH_LENGTH && path[depth] != 0; ++depth)
    {
        DTM_NODE* next = parent->find_child(path[depth]);
        if (next == nullptr)
        {
            break;
        }
        parent = next;
    }
    // Only a path that exists in full can already hold a child with this id. With path {5, 7} and
    // only 5 present, the search stops at depth 1, node 7 is made empty, and there is nothing to
    // clash with.
    const bool complete = depth == MAX_PATH_LENGTH || path[depth] == 0;
    if (complete && parent->find_child(child->m_id) != nullptr)
    {
        return false;
    }
    for (; depth < MAX_PATH_LENGTH && path[depth] != 0; ++depth)
    {
        DTM_NODE* made = new DTM_NODE(static_cast<DTM_NODE_ENUM>(path[depth]));
        parent->attach(made);
        parent = made;
    }
    parent->attach(child);
    return true;
}

// Hands the child and everything below it to the caller, or gives null when there is no such
// child.
DTM_NODE* DTM_NODE::remove_node(DTM_NODE_ENUM id)
{
    DTM_NODE* child = find_child(id);
    if (child == nullptr)
    {
        return nullptr;
    }
    const auto position = std::find(m_children.begin(), m_children.end(), child) - m_children.begin();
    detach(static_cast<int>(position));
    return child;
}

// Moves all children to dest. Where dest already has a child with the same id, the whole old
// subtree is deleted and replaced, not merged; pointers into it become invalid.
void DTM_NODE::move_children(DTM_NODE* dest)
{
    DTM_ASSERT(dest != nullptr);
    DTM_ASSERT(!dest->is_at_or_below(this));
    for (const DTM_NODE* child : m_children)
    {
        // If this node is itself a child of dest, say with id 5, and has a child 5, the
        // replacement would delete this node in the middle of the loop.
        DTM_ASSERT(dest->find_child(child->m_id) != this);
    }
    std::vector<DTM_NODE*> moving;
    moving.swap(m_children);
    m_child_index.clear();
    m_indexed = 0;
    for (DTM_NODE* child : moving)
    {
        child->m_parent = nullptr;
        DTM_NODE* old = dest->find_child(child->m_id);
        if (old == nullptr)
        {
            dest->attach(child);
            continue;
        }
        // The moved child takes the old one's place.
        auto slot = std::find(dest->m_children.begin(), dest->m_children.end(), old);
        *slot = child;
        // Only the pointer changes. The ids are equal, so the slot is still on the right probe
        // path and no entry has to move.
        for (CHILD_INDEX& c : dest->m_child_index)
        {
            if (c.m_node == old)
            {
                c.m_node = child;
            }
        }
        child->m_parent = dest;
        // The old child is no longer in dest's list, so its destructor must not try to find and
        // detach itself there.
        old->m_parent = nullptr;
        delete old;
    }
    touch();
    dest->touch();
}

// ---------------------------------------------------------------------------
// Copies and links

DTM_NODE* DTM_NODE::copy_subtree(bool deep, bool flag) const
{
    if (dtm_take_failure(0))
    {
        return nullptr;
    }
    DTM_NODE* copy = new DTM_NODE(m_id);
    copy->m_clone_flag = flag;
    // All four tables are copied by value. The link is not: the copy starts with none, and it
    // carries a version stamp of its own.
    copy->m_data = m_data;
    if (deep)
    {
        for (const DTM_NODE* child : m_children)
        {
            DTM_NODE* child_copy = child->copy_subtree(true, flag);
            if (child_copy == nullptr)
            {
                // Deleting the partial copy also frees the children attached to it so far, so a
                // failure at any depth leaves nothing behind and reaches the caller as null.
                delete copy;
                return nullptr;
            }
            copy->attach(child_copy);
        }
    }
    return copy;
}

DTM_NODE* DTM_NODE::clone(MEM_SEGMENT* segment, bool deep, bool flag) const
{
    // Every segment of this library is the process heap; the segment names where the caller
    // wants the copy and changes nothing here.
    (void)segment;
    return copy_subtree(deep, flag);
}

bool DTM_NODE::link_clone(DTM_NODE* source)
{
    // A node has at most one link, and a second call is refused rather than replacing the first.
    // The injected failure is tested last, so a call refused for other reasons does not use it up.
    if (source == nullptr || m_link != nullptr || dtm_take_failure(1))
    {
        return false;
    }
    m_link = source;
    // Without the holding mark, drop_link does not search the source's holder list, where this
    // node was not entered.
    m_link_holds = false;
    return true;
}

void DTM_NODE::diff_clone_node_data(DTM_NODE* root, DTM_NODE* source, DTM_NODE* target)
{
    DTM_ASSERT(root != nullptr && source != nullptr && target != nullptr);
    // The four tables are compared separately. Children are not visited, so a caller that wants a
    // whole tree has to pair the nodes itself.
    diff_entries(root->m_data.m_ints, source->m_data.m_ints, target->m_data.m_ints);
    diff_entries(root->m_data.m_floats, source->m_data.m_floats, target->m_data.m_floats);
    diff_entries(root->m_data.m_arcs, source->m_data.m_arcs, target->m_data.m_arcs);
    diff_entries(root->m_data.m_registers, source->m_data.m_registers, target->m_data.m_registers);
    target->touch();
}

void DTM_NODE::resync_source_with_root(DTM_NODE* root, DTM_NODE* source)
{
    DTM_ASSERT(root != nullptr && source != nullptr);
    // Replaces all of source's own data, so entries that only source had are lost. Children and
    // links stay as they are.
    if (root != source)
    {
        source->m_data = root->m_data;
    }
    source->touch();
}

// ---------------------------------------------------------------------------
// Values

const DTM_NODE* DTM_NODE::key_value(DTM_ENUM kind, const int* qualifiers, VALUE_KEY& key) const
{
    // Leading qualifiers that name children are used up as steps down. With {5, 7, 9} and a child
    // 5 that has no child 7, the result is node 5 and the key {7, 9}. Reads and writes resolve
    // against the tree as it stands, so a value stored under {5} before child 5 exists is looked
    // for in child 5 afterwards.
    const DTM_NODE* node = this;
    int i = 0;
    while (i < MAX_QUALIFIERS && qualifiers[i] != 0)
    {
        const DTM_NODE* child = node->find_child(qualifiers[i]);
        if (child == nullptr)
        {
            break;
        }
        node = child;
        ++i;
    }
    // The key is cleared first because the hash reads every qualifier; the places left free by the
    // steps down must be 0.
    key = VALUE_KEY{};
    key.m_kind = kind;
    // Everything from the first unused qualifier is copied, including what follows a 0, so {0, 7}
    // and {7} are different keys.
    for (int k = 0; i < MAX_QUALIFIERS; ++i, ++k)
    {
        key.m_qualifiers[k] = qualifiers[i];
    }
    return node;
}

int DTM_NODE::read_int(DTM_ENUM kind, const int* qualifiers) const
{
    VALUE_KEY key;
    const DTM_NODE* node = key_value(kind, qualifiers, key);
    const int* value = node->m_data.m_ints.find(key);
    // A missing entry is reported by this value alone, so a stored DTM_ILLEGAL_DELAY looks the
    // same as none. The link is not followed.
    return value != nullptr ? *value : DTM_ILLEGAL_DELAY;
}

bool DTM_NODE::write_int(int value, DTM_ENUM kind, const int* qualifiers, bool add)
{
    // Only adds can be made to fail by a test. With add set, put inserts or overwrites; without
    // it, only an existing entry changes and a missing one gives false.
    if (add && dtm_take_failure(3))
    {
        return false;
    }
    VALUE_KEY key;
    DTM_NODE* node = const_cast<DTM_NODE*>(key_value(kind, qualifiers, key));
    // The node that gets the value is stamped, which may be a descendant of this one; touch then
    // reaches this node on its way up. The stamp moves even if put finds nothing to set.
    node->touch();
    return node->m_data.m_ints.put(key, value, add);
}

bool DTM_NODE::write_float(double value, DTM_ENUM kind, const int* qualifiers, bool add)
{
    if (add && dtm_take_failure(3))
    {
        return false;
    }
    VALUE_KEY key;
    DTM_NODE* node = const_cast<DTM_NODE*>(key_value(kind, qualifiers, key));
    node->touch();
    return node->m_data.m_floats.put(key, value, add);
}

int DTM_NODE::get_node_delay(DTM_ENUM kind, DTM_NODE_ENUM q0, DTM_NODE_ENUM q1, DTM_NODE_ENUM q2,
                             DTM_NODE_ENUM q3, DTM_NODE_ENUM q4, DTM_NODE_ENUM q5, DTM_NODE_ENUM q6,
                             DTM_NODE_ENUM q7, DTM_NODE_ENUM q8, DTM_NODE_ENUM q9, DTM_NODE_ENUM q10) const
{
    DTM_QUALIFIERS(q0);
    return read_int(kind, q);
}

int DTM_NODE::get_node_delay(DTM_ENUM kind, DTM_ENUM first, DTM_NODE_ENUM q1, DTM_NODE_ENUM q2, DTM_NODE_ENUM q3,
                             DTM_NODE_ENUM q4, DTM_NODE_ENUM q5, DTM_NODE_ENUM q6, DTM_NODE_ENUM q7,
                             DTM_NODE_ENUM q8, DTM_NODE_ENUM q9, DTM_NODE_ENUM q10) const
{
    DTM_QUALIFIERS(first);
    return read_int(kind, q);
}

int DTM_NODE::get_node_delay(DEV_IO_STANDARD_ENUM standard, DTM_NODE_ENUM q0, DTM_NODE_ENUM q1, DTM_NODE_ENUM q2,
                             DTM_NODE_ENUM q3, DTM_NODE_ENUM q4, DTM_NODE_ENUM q5, DTM_NODE_ENUM q6,
                             DTM_NODE_ENUM q7, DTM_NODE_ENUM q8, DTM_NODE_ENUM q9, DTM_NODE_ENUM q10) const
{
    DTM_QUALIFIERS(q0);
    // The translated standard serves as the kind of the key, not as a qualifier. An unknown
    // standard becomes DTM_NONE and is looked up like any other kind.
    return read_int(get_io_standard_dtm_enum_from_dev_enum(standard), q);
}

int DTM_NODE::get_delay_chain_delay(DTM_ENUM kind, DTM_ENUM setting, DTM_NODE_ENUM q1, DTM_NODE_ENUM q2,
                                    DTM_NODE_ENUM q3, DTM_NODE_ENUM q4, DTM_NODE_ENUM q5, DTM_NODE_ENUM q6,
                                    DTM_NODE_ENUM q7, DTM_NODE_ENUM q8, DTM_NODE_ENUM q9, DTM_NODE_ENUM q10) const
{
    DTM_QUALIFIERS(setting);
    return read_int(kind, q);
}

int DTM_NODE::get_delay_chain_node_delay(DTM_ENUM kind, int index, DTM_NODE_ENUM q1, DTM_NODE_ENUM q2,
                                         DTM_NODE_ENUM q3, DTM_NODE_ENUM q4, DTM_NODE_ENUM q5, DTM_NODE_ENUM q6,
                                         DTM_NODE_ENUM q7, DTM_NODE_ENUM q8, DTM_NODE_ENUM q9,
                                         DTM_NODE_ENUM q10) const
{
    // The index is turned into an enumeration first: 3 becomes DTM_INDEX_ENUM_BASE + 3 and takes
    // the place of the first qualifier, so it can also name a child to step into.
    DTM_QUALIFIERS(get_dtm_enum_for_index(index));
    return read_int(kind, q);
}

bool DTM_NODE::set_node_delay(int value, DTM_ENUM kind, DTM_NODE_ENUM q0, DTM_NODE_ENUM q1, DTM_NODE_ENUM q2,
                              DTM_NODE_ENUM q3, DTM_NODE_ENUM q4, DTM_NODE_ENUM q5, DTM_NODE_ENUM q6,
                              DTM_NODE_ENUM q7, DTM_NODE_ENUM q8, DTM_NODE_ENUM q9, DTM_NODE_ENUM q10)
{
    DTM_QUALIFIERS(q0);
    return write_int(value, kind, q, false);
}

bool DTM_NODE::add_node_delay(int value, DTM_ENUM kind, DTM_NODE_ENUM q0, DTM_NODE_ENUM q1, DTM_NODE_ENUM q2,
                              DTM_NODE_ENUM q3, DTM_NODE_ENUM q4, DTM_NODE_ENUM q5, DTM_NODE_ENUM q6,
                              DTM_NODE_ENUM q7, DTM_NODE_ENUM q8, DTM_NODE_ENUM q9, DTM_NODE_ENUM q10)
{
    DTM_QUALIFIERS(q0);
    return write_int(value, kind, q, true);
}

double DTM_NODE::get_node_float(DTM_ENUM kind, DTM_NODE_ENUM q0, DTM_NODE_ENUM q1, DTM_NODE_ENUM q2,
                                DTM_NODE_ENUM q3, DTM_NODE_ENUM q4, DTM_NODE_ENUM q5, DTM_NODE_ENUM q6,
                                DTM_NODE_ENUM q7, DTM_NODE_ENUM q8, DTM_NODE_ENUM q9, DTM_NODE_ENUM q10) const
{
    DTM_QUALIFIERS(q0);
    VALUE_KEY key;
    const DTM_NODE* node = key_value(kind, q, key);
    const double* value = node->m_data.m_floats.find(key);
    return value != nullptr ? *value : DTM_ILLEGAL_FLOAT;
}

bool DTM_NODE::set_node_float(double value, DTM_ENUM kind, DTM_NODE_ENUM q0, DTM_NODE_ENUM q1, DTM_NODE_ENUM q2,
                              DTM_NODE_ENUM q3, DTM_NODE_ENUM q4, DTM_NODE_ENUM q5, DTM_NODE_ENUM q6,
                              DTM_NODE_ENUM q7, DTM_NODE_ENUM q8, DTM_NODE_ENUM q9, DTM_NODE_ENUM q10)
{
    DTM_QUALIFIERS(q0);
    return write_float(value, kind, q, false);
}

bool DTM_NODE::add_node_float(double value, DTM_ENUM kind, DTM_NODE_ENUM q0, DTM_NODE_ENUM q1, DTM_NODE_ENUM q2,
                              DTM_NODE_ENUM q3, DTM_NODE_ENUM q4, DTM_NODE_ENUM q5, DTM_NODE_ENUM q6,
                              DTM_NODE_ENUM q7, DTM_NODE_ENUM q8, DTM_NODE_ENUM q9, DTM_NODE_ENUM q10)
{
    DTM_QUALIFIERS(q0);
    return write_float(value, kind, q, true);
}

// ---------------------------------------------------------------------------
// Arcs and register values

int DTM_NODE::read_arc(int pair, int from, int to, int condition, int e0, int e1) const
{
    // All six fields must match, and no child is searched. An arc stored under one condition is
    // not found under another or under DTM_NONE.
    const int* delay = m_data.m_arcs.find(ARC_KEY{pair, from, to, condition, e0, e1});
    return delay != nullptr ? *delay : DTM_ILLEGAL_DELAY;
}

bool DTM_NODE::write_arc(int delay, int pair, int from, int to, int condition, int e0, int e1, bool add)
{
    if (add && dtm_take_failure(3))
    {
        return false;
    }
    // Arcs belong to the node itself, so the stamp starts here and not at a child, unlike in
    // write_int.
    touch();
    return m_data.m_arcs.put(ARC_KEY{pair, from, to, condition, e0, e1}, delay, add);
}

// Makes the get, set and add methods for one pair of port kinds. The overloads differ only in
// parameter types, and PAIR keeps equal port numbers of different kinds apart in the shared table.
// The set form without a condition addresses the arc stored under DTM_NONE.
#define DTM_ARC_FORMS(FROM, TO, PAIR)                                                                            \
    int DTM_NODE::get_p2p_node_delay(FROM from, TO to, DTM_ENUM condition, DTM_NODE_ENUM e0, DTM_NODE_ENUM e1) \
        const                                                                                                  \
    {                                                                                                          \
        return read_arc(PAIR, from, to, condition, e0, e1);                                                    \
    }                                                                                                          \
    bool DTM_NODE::set_p2p_node_delay(int delay, FROM from, TO to, DTM_NODE_ENUM e0, DTM_NODE_ENUM e1)         \
    {                                                                                                          \
        return write_arc(delay, PAIR, from, to, DTM_NONE, e0, e1, false);                                      \
    }                                                                                                          \
    bool DTM_NODE::set_p2p_node_delay(int delay, FROM from, TO to, DTM_ENUM condition, DTM_NODE_ENUM e0,       \
                                      DTM_NODE_ENUM e1)                                                        \
    {                                                                                                          \
        return write_arc(delay, PAIR, from, to, condition, e0, e1, false);                                     \
    }                                                                                                          \
    bool DTM_NODE::add_p2p_node_delay(int delay, FROM from, TO to, DTM_ENUM condition, DTM_NODE_ENUM e0,       \
                                      DTM_NODE_ENUM e1)                                                        \
    {                                                                                                          \
        return write_arc(delay, PAIR, from, to, condition, e0, e1, true);                                      \
    }

// A new pair of kinds needs a constant above and a name in pair_names as well as a line here.
DTM_ARC_FORMS(DB_INPUT_PORT_TYPE, DB_OUTPUT_PORT_TYPE, PAIR_INPUT_OUTPUT)
DTM_ARC_FORMS(DB_INPUT_PORT_TYPE, DB_BURIED_PORT_TYPE, PAIR_INPUT_BURIED)
DTM_ARC_FORMS(DB_BURIED_PORT_TYPE, DB_OUTPUT_PORT_TYPE, PAIR_BURIED_OUTPUT)
DTM_ARC_FORMS(DB_BURIED_PORT_TYPE, DB_BURIED_PORT_TYPE, PAIR_BURIED_BURIED)

int DTM_NODE::get_ff_node_delay(DB_BURIED_PORT_TYPE reg, DTM_ENUM kind, DTM_NODE_ENUM e0, DTM_NODE_ENUM e1) const
{
    const int* delay = m_data.m_registers.find(REGISTER_KEY{reg, kind, e0, e1});
    return delay != nullptr ? *delay : DTM_ILLEGAL_DELAY;
}

bool DTM_NODE::set_ff_node_delay(int delay, DB_BURIED_PORT_TYPE reg, DTM_ENUM kind, DTM_NODE_ENUM e0,
                                 DTM_NODE_ENUM e1)
{
    // As with values, the version changes even when no such register entry exists and false is
    // returned.
    touch();
    return m_data.m_registers.put(REGISTER_KEY{reg, kind, e0, e1}, delay, false);
}

bool DTM_NODE::add_ff_node_delay(int delay, DB_BURIED_PORT_TYPE reg, DTM_ENUM kind, DTM_NODE_ENUM e0,
                                 DTM_NODE_ENUM e1)
{
    // Operation 3 is shared by the adds of values, floats, arcs and register values, so a pending
    // failure hits whichever of them comes next.
    if (dtm_take_failure(3))
    {
        return false;
    }
    touch();
    return m_data.m_registers.put(REGISTER_KEY{reg, kind, e0, e1}, delay, true);
}

// ---------------------------------------------------------------------------
// Dump

void DTM_NODE::dump(std::ostream& out, int indent, double int_scale, double float_scale) const
{
    // A negative indent becomes 0, since its conversion to an unsigned size would ask for a huge
    // string of blanks.
    dump_lines(out, 0, indent < 0 ? 0 : indent, int_scale, float_scale);
}

namespace
{
void dump_qualifiers(std::ostream& out, const int* q)
{
    // Trailing zeros are left out but inner ones are printed: {0, 7, 0, 0} gives " 0 7", which
    // keeps it distinct from {7}.
    int last = DTM_NODE::MAX_QUALIFIERS;
    while (last > 0 && q[last - 1] == 0)
    {
        --last;
    }
    for (int i = 0; i < last; ++i)
    {
        out << ' ' << q[i];
    }
}
}  // namespace

void DTM_NODE::dump_lines(std::ostream& out, int depth, int indent, double int_scale, double float_scale) const
{
    // At depth 2 with indent 4 the NODE line starts after 8 blanks and its data lines after 12.
    const std::string pad(static_cast<std::size_t>(depth) * static_cast<std::size_t>(indent), ' ');
    const std::string inner = pad + std::string(static_cast<std::size_t>(indent), ' ');
    out << pad << "NODE " << m_id;
    if (m_clone_flag)
    {
        out << " FLAG";
    }
    // Only the target's id is printed. Its content is not followed, so links that form a ring
    // cannot make the dump endless.
    if (m_link != nullptr)
    {
        out << " LINK " << m_link->m_id;
    }
    out << '\n';
    // Slot order depends on the hashes and on how the table grew. Sorting by key makes nodes with
    // equal data print the same lines.
    for (const auto& e : m_data.m_ints.sorted())
    {
        out << inner << "VALUE " << e.m_key.m_kind;
        dump_qualifiers(out, e.m_key.m_qualifiers);
        out << " = " << e.m_value * int_scale << '\n';
    }
    for (const auto& e : m_data.m_floats.sorted())
    {
        out << inner << "FLOAT " << e.m_key.m_kind;
        dump_qualifiers(out, e.m_key.m_qualifiers);
        out << " = " << e.m_value * float_scale << '\n';
    }
    // Indexed by the PAIR_ constants, so the order must match theirs.
    static const char* const pair_names[] = {"INPUT-OUTPUT", "INPUT-BURIED", "BURIED-OUTPUT", "BURIED-BURIED"};
    for (const auto& e : m_data.m_arcs.sorted())
    {
        out << inner << "ARC " << pair_names[e.m_key.m_pair] << ' ' << e.m_key.m_from << ' ' << e.m_key.m_to << ' '
            << e.m_key.m_condition << ' ' << e.m_key.m_e0 << ' ' << e.m_key.m_e1 << " = " << e.m_value * int_scale
            << '\n';
    }
    for (const auto& e : m_data.m_registers.sorted())
    {
        out << inner << "REGISTER " << e.m_key.m_register << ' ' << e.m_key.m_kind << ' ' << e.m_key.m_e0 << ' '
            << e.m_key.m_e1 << " = " << e.m_value * int_scale << '\n';
    }
    // Children come in the order they are stored, not sorted by id, so two trees built in a
    // different order can print differently.
    for (const DTM_NODE* child : m_children)
    {
        child->dump_lines(out, depth + 1, indent, int_scale, float_scale);
    }
}

#undef DTM_PATH
#undef DTM_QUALIFIERS
#undef DTM_ARC_FORMS
