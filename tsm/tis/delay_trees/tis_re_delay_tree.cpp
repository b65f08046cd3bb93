/*
 * Implements what delay tree nodes share: creation and destruction, child links, range-checked
 * fields, comparison, validation, dumping and reordering. Children form a singly linked list, and
 * a node owns both its first child and its next sibling, so destroying a node also destroys its
 * later siblings and everything below them. create_node makes nodes of the FPGA class from the
 * heap or from a chunk allocator, and each must be released in the matching way. Destruction and
 * dumping use explicit stacks, while comparison and validation recurse with the depth of the tree.
 */
#include "tis_re_delay_tree.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "cdb_atom_netlist.h"
#include "cga_interface.h"
#include "dbs_translator.h"
#include "tis_re_delay_tree_transient_node.h"
#include "dev_device.h"
#include "dev_die_info.h"
#include "dmgr_utility.h"
#include "dygr.h"
#include "mem.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_dump_file.h"
#include "tis_family_info_manager.h"
#include "tis_fpga_re_delay_tree.h"

namespace
{
// Gid and element type of a default-constructed node, until initialize gives it real ones.
constexpr unsigned EMPTY_GID = ~0u;
constexpr int ILLEGAL_RE_TYPE = 2689;

// Holds the node class's mutex for a scope; a fatal internal error leaves through it.
class NODE_LOCK
{
public:
    NODE_LOCK() { thr_mutex_lock(TIS_RE_DELAY_TREE_NODE::m_mutex); }
    ~NODE_LOCK() { thr_mutex_unlock(TIS_RE_DELAY_TREE_NODE::m_mutex); }
    // A copy would unlock the mutex a second time.
    NODE_LOCK(const NODE_LOCK&) = delete;
    NODE_LOCK& operator=(const NODE_LOCK&) = delete;
};

// create_node raises an internal error for a family that is not listed, so a new family has to be
// added here before trees can be built for it.
bool is_supported_family(int family)
{
    switch (family)
    {
    case 7: case 8: case 9: case 12: case 14: case 15: case 17: case 18:
    case 44: case 45: case 47: case 51: case 53: case 54: case 55: case 61:
        return true;
    default:
        return false;
    }
}

// Whether the current device's routing graph has a routing element of the gid.
bool is_routing_element(unsigned gid)
{
    // With no device, die or routing graph the answer is false for every gid, and is_node_valid
    // then rejects inner nodes.
    DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    DEV_DIE_INFO* die_info = device != nullptr ? device->get_die_info() : nullptr;
    DYGR_DIE_INFO* dygr = die_info != nullptr ? die_info->get_dygr_die_info() : nullptr;
    return dygr != nullptr && dygr->is_route_element(gid);
}
}  // namespace

// --- Creation and destruction -------------------------------------------------------------

TIS_RE_DELAY_TREE_NODE::TIS_RE_DELAY_TREE_NODE()
    : m_first_child(nullptr),
      m_next_sibling(nullptr),
      m_gid(EMPTY_GID),
      m_re_type(ILLEGAL_RE_TYPE),
      m_iterm_type(static_cast<unsigned short>(get_default_iterm_type())),
      m_oterm_type(static_cast<unsigned short>(get_default_oterm_type())),
      m_is_src(0),
      m_is_dest(0),
      m_iterm_literal_idx(0),
      m_sub_loc(-1),
      m_physical_port(0),
      m_re_atom_node(nullptr),
      m_to_destination_delay(TIS_DELAY_NOT_COMPUTED),
      m_from_source_delay(TIS_DELAY_NOT_COMPUTED)
{
}

TIS_RE_DELAY_TREE_NODE::TIS_RE_DELAY_TREE_NODE(unsigned gid, CDB_RE_TYPE type, TIS_FAMILY_INFO_MANAGER* manager,
                                               CDB_ATOM_NODE* atom)
    : TIS_RE_DELAY_TREE_NODE()
{
    // The node starts as neither source nor destination; create_tree and create_children mark it
    // afterwards.
    initialize(gid, type, manager, atom, false, false, 0);
}

// A node made with an allocator has to be released through free_non_chunk_data, and one made
// without it through delete, because only the latter owns a heap block.
TIS_RE_DELAY_TREE_NODE* TIS_RE_DELAY_TREE_NODE::create_node(MEM_UTILS_CHUNK_ALLOC* alloc, unsigned gid,
                                                            CDB_RE_TYPE type, TIS_FAMILY_INFO_MANAGER* manager,
                                                            CDB_ATOM_NODE* atom)
{
    // Tested before allocation, so a refused call has no memory to give back.
    if (manager == nullptr || !is_supported_family(manager->get_family_enum()))
        TIS_INTERNAL_ERROR("Unsupported device family.");
    // Has to be the size of the class constructed below; the two must change together.
    constexpr std::size_t size = sizeof(TIS_FPGA_RE_DELAY_TREE_NODE);
    void* memory = nullptr;
    if (alloc != nullptr)
    {
        // The allocator's chunks alone are shared: the parallel build's workers make their nodes
        // at once, and the heap and the node's set-up (its atom's settings among them) need no
        // lock.
        NODE_LOCK lock;
        memory = alloc->chunk_malloc(size, 8);
    }
    else
        memory = ::operator new(size);
    std::memset(memory, 0, size);
    return new (memory) TIS_FPGA_RE_DELAY_TREE_NODE(gid, type, manager, atom);
}

void TIS_RE_DELAY_TREE_NODE::initialize(unsigned gid, CDB_RE_TYPE type, TIS_FAMILY_INFO_MANAGER*,
                                        CDB_ATOM_NODE* atom, bool is_src, bool is_dest,
                                        unsigned short literal_idx)
{
    set_gid(gid);
    set_re_type(type);
    set_sub_loc(-1);
    if (is_src)
        set_as_src();
    if (is_dest)
        set_as_dest();
    // The links are overwritten, not followed: initializing a node that already has children would
    // lose them.
    m_first_child = nullptr;
    m_next_sibling = nullptr;
    m_re_atom_node = nullptr;
    m_to_destination_delay = TIS_DELAY_NOT_COMPUTED;
    m_from_source_delay = TIS_DELAY_NOT_COMPUTED;
    set_iterm_type(get_default_iterm_type());
    set_oterm_type(get_default_oterm_type());
    set_iterm_literal_idx(literal_idx);
    int port = 0;
    // A negative port is turned into 0xffff so that set_physical_port rejects it. A bare cast
    // could let one through: -65536 would become 0. An atom without the setting, or no atom, gives
    // port 0.
    if (atom != nullptr && cga_current_interface()->get_enum_data(atom, CGA_ENUM_PHYSICAL_PORT, &port))
        set_physical_port(static_cast<unsigned short>(port < 0 ? 0xffff : port));
    else
        set_physical_port(0);
}

namespace
{
// Pushes the links of `node` and clears them, so that destroying it reaches nothing more.
void detach_links(TIS_RE_DELAY_TREE_NODE* node, std::vector<TIS_RE_DELAY_TREE_NODE*>& stack)
{
    // The callers null both links right after this returns, having the pointers on the stack by
    // then. The child is pushed last and so is handled before the sibling.
    if (TIS_RE_DELAY_TREE_NODE* sibling = node->get_next_sibling())
        stack.push_back(sibling);
    if (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child())
        stack.push_back(child);
}
}  // namespace

// Takes the tree apart with a stack instead of letting destructors call each other down the links,
// which could exhaust the call stack on a deep tree or a long child list.
TIS_RE_DELAY_TREE_NODE::~TIS_RE_DELAY_TREE_NODE()
{
    // This return also ends the nested destructor calls made by the loop below, since each node is
    // deleted with both links already null.
    if (m_first_child == nullptr && m_next_sibling == nullptr)
        return;
    std::vector<TIS_RE_DELAY_TREE_NODE*> stack;
    detach_links(this, stack);
    m_first_child = nullptr;
    m_next_sibling = nullptr;
    while (!stack.empty())
    {
        TIS_RE_DELAY_TREE_NODE* node = stack.back();
        stack.pop_back();
        // The links must be saved before the delete, as they cannot be read afterwards.
        detach_links(node, stack);
        node->m_first_child = nullptr;
        node->m_next_sibling = nullptr;
        delete node;
    }
}

// Counterpart of the destructor for trees in chunk memory: it runs the destructor of every node
// reached but leaves the memory to the allocator. It must not be used on heap nodes, whose blocks
// would stay allocated.
void TIS_RE_DELAY_TREE_NODE::free_non_chunk_data()
{
    std::vector<TIS_RE_DELAY_TREE_NODE*> stack;
    detach_links(this, stack);
    m_first_child = nullptr;
    m_next_sibling = nullptr;
    while (!stack.empty())
    {
        TIS_RE_DELAY_TREE_NODE* node = stack.back();
        stack.pop_back();
        detach_links(node, stack);
        node->m_first_child = nullptr;
        node->m_next_sibling = nullptr;
        node->~TIS_RE_DELAY_TREE_NODE();
    }
    // This node ends here too, so the caller must not use it after the call.
    this->~TIS_RE_DELAY_TREE_NODE();
}

// --- Child list ---------------------------------------------------------------------------

void TIS_RE_DELAY_TREE_NODE::add_child(TAPI_RE_DELAY_TREE_NODE* child)
{
    // Null and a failed cast both reach the assertion as a null node.
    TIS_RE_DELAY_TREE_NODE* node = child != nullptr ? child->cast_to_tis_re_delay_tree_node() : nullptr;
    TIS_ASSERT(node != nullptr);
    // Prepends, so children stand in reverse order of adding: A, B, C are listed as C, B, A. The
    // child's own sibling link is overwritten, so it must not already be part of another list.
    node->m_next_sibling = m_first_child;
    m_first_child = node;
}

// No count is stored; each call walks the whole list.
int TIS_RE_DELAY_TREE_NODE::get_num_children() const
{
    int count = 0;
    for (const TIS_RE_DELAY_TREE_NODE* child = m_first_child; child != nullptr; child = child->m_next_sibling)
        ++count;
    return count;
}

TIS_RE_DELAY_TREE_NODE* TIS_RE_DELAY_TREE_NODE::find_child_with_gid(unsigned gid)
{
    // If several children share the gid, the first in list order is returned.
    for (TIS_RE_DELAY_TREE_NODE* child = m_first_child; child != nullptr; child = child->m_next_sibling)
        if (child->get_gid() == gid)
            return child;
    return nullptr;
}

TIS_RE_DELAY_TREE_NODE* TIS_RE_DELAY_TREE_NODE::find_child_with_gid_and_iterm_type(unsigned gid,
                                                                                   DB_INPUT_PORT_TYPE type)
{
    // Tells apart children that share a gid but enter it through different input ports.
    for (TIS_RE_DELAY_TREE_NODE* child = m_first_child; child != nullptr; child = child->m_next_sibling)
        if (child->get_gid() == gid && child->get_iterm_type() == type)
            return child;
    return nullptr;
}

// --- Fields -------------------------------------------------------------------------------

DB_INPUT_PORT_TYPE TIS_RE_DELAY_TREE_NODE::get_default_iterm_type()
{
    // Marks a node without an input port; is_node_valid and the dump test against it. The value
    // has to pass the limit in set_iterm_type.
    return static_cast<DB_INPUT_PORT_TYPE>(14177);
}

DB_OUTPUT_PORT_TYPE TIS_RE_DELAY_TREE_NODE::get_default_oterm_type()
{
    // Marks a node without an output port. It has to stay within the 16383 that set_oterm_type
    // accepts, as initialize passes it through that check.
    return static_cast<DB_OUTPUT_PORT_TYPE>(15141);
}

void TIS_RE_DELAY_TREE_NODE::set_re_type(CDB_RE_TYPE type)
{
    // The cast to unsigned lets one test catch negative values too: -1 becomes 4294967295, far
    // above the limit of 16383.
    if (static_cast<unsigned>(type) > 16383)
        TIS_INTERNAL_ERROR("INT value of RE type is too large for TIS_RE_DELAY_TREE_NODE");
    m_re_type = static_cast<unsigned short>(type);
}

void TIS_RE_DELAY_TREE_NODE::set_iterm_type(DB_INPUT_PORT_TYPE type)
{
    if (static_cast<unsigned>(type) > 65535)
        TIS_INTERNAL_ERROR("INT value of input port too large for TIS_RE_DELAY_TREE_NODE");
    m_iterm_type = static_cast<unsigned short>(type);
}

void TIS_RE_DELAY_TREE_NODE::set_oterm_type(DB_OUTPUT_PORT_TYPE type)
{
    if (static_cast<unsigned>(type) > 16383)
        TIS_INTERNAL_ERROR("INT value of output port too large for TIS_RE_DELAY_TREE_NODE");
    m_oterm_type = static_cast<unsigned short>(type) & 0x3fffu;
}

void TIS_RE_DELAY_TREE_NODE::set_sub_loc(int sub_loc)
{
    // The field is 12 bits wide: a value below -2048 would not read back either.
    if (sub_loc >= 2048 || sub_loc < -2048)
        TIS_INTERNAL_ERROR("Sub-location is too large to be stored in TIS_RE_DELAY_TREE_NODE");
    m_sub_loc = sub_loc;
}

void TIS_RE_DELAY_TREE_NODE::set_physical_port(unsigned short port)
{
    // Accepts 0 to 3 only; the 0xffff that initialize passes for a negative port fails here.
    if (port > 3)
        TIS_INTERNAL_ERROR("Physical port number is too large to be stored in TIS_RE_DELAY_TREE_NODE");
    m_physical_port = port;
}

void TIS_RE_DELAY_TREE_NODE::set_iterm(CDB_ATOM_ITERM* iterm)
{
    if (iterm == nullptr)
        TIS_INTERNAL_ERROR("iterm");
    // Marked as a destination together with the port, because is_node_valid accepts an input port
    // only on a destination.
    set_as_dest();
    set_iterm_type(iterm->get_port_type());
    set_iterm_literal_idx(static_cast<unsigned short>(iterm->get_literal_index()));
}

void TIS_RE_DELAY_TREE_NODE::set_oterm(CDB_ATOM_OTERM* oterm)
{
    if (oterm == nullptr)
        TIS_INTERNAL_ERROR("oterm");
    set_as_src();
    set_oterm_type(oterm->get_port_type());
}

// --- Child arrays and tree comparison -----------------------------------------------------

TIS_RE_DELAY_TREE_NODE** TIS_RE_DELAY_TREE_NODE::sort_children_into_array(int& count,
                                                                         TIS_RE_NODE_COMPARE_ENUM order)
{
    // A count of 0 asks for the children to be counted, and the result is handed back through the
    // reference. Any other count must match the list exactly: too large or too small raises an
    // internal error. The linked list keeps its order, and the caller releases the array with
    // delete[].
    if (count == 0)
        count = get_num_children();
    TIS_RE_DELAY_TREE_NODE** children = new TIS_RE_DELAY_TREE_NODE*[count > 0 ? count : 1];
    TIS_RE_DELAY_TREE_NODE* child = m_first_child;
    for (int i = 0; i < count; ++i)
    {
        if (child == nullptr)
        {
            // Released first because the internal error does not come back to this point.
            delete[] children;
            TIS_INTERNAL_ERROR("child != NULL");
        }
        children[i] = child;
        child = child->m_next_sibling;
    }
    if (child != nullptr)
    {
        delete[] children;
        TIS_INTERNAL_ERROR("child == NULL");
    }
    if (order != TIS_RE_NODE_COMPARE_BY_KEY)
    {
        delete[] children;
        TIS_INTERNAL_ERROR("Invalid TIS_RE_NODE_COMPARE_ENUM");
    }
    // Children that compare as 0 keep their list order.
    std::stable_sort(children, children + count,
                     [](TIS_RE_DELAY_TREE_NODE* a, TIS_RE_DELAY_TREE_NODE* b) { return a->compare_node(b) < 0; });
    return children;
}

bool TIS_RE_DELAY_TREE_NODE::equal_tree(TIS_RE_DELAY_TREE_NODE* other, bool dump, std::ostream& stream)
{
    // Checks this pair of nodes first, so the subtrees are looked at only below nodes that match.
    if (!equal_node(other, dump, stream))
        return false;
    // Two destinations are equal once their nodes match; nothing below them is compared.
    if (is_dest() && other->is_dest())
        return true;
    if (is_dest() != other->is_dest())
    {
        if (dump)
            stream << "One of them is destination but not the other one\n";
        return false;
    }
    int count = get_num_children();
    int other_count = other->get_num_children();
    if (count != other_count)
    {
        if (dump)
            stream << count << " fanout(s)\t" << other_count << " fanout(s)\n";
        return false;
    }
    if (count == 0)
        return true;
    if (count == 1)
    {
        // One child each: no order to establish.
        if (m_first_child->equal_tree(other->m_first_child, dump, stream))
            return true;
        // Printed while the recursion unwinds, so the dump shows the deepest difference first and
        // then the child position and gid at each level above it.
        if (dump)
            stream << 0 << "," << m_first_child->get_gid() << "\t" << 0 << "," << other->m_first_child->get_gid()
                   << "\n";
        return false;
    }
    // Sorting both sides makes the result independent of the order in which children were added:
    // gids 7, 3 and 3, 7 are both compared as 3, 7. Both counts are nonzero here, so neither call
    // counts again.
    TIS_RE_DELAY_TREE_NODE** mine = sort_children_into_array(count, TIS_RE_NODE_COMPARE_BY_KEY);
    TIS_RE_DELAY_TREE_NODE** theirs = other->sort_children_into_array(other_count, TIS_RE_NODE_COMPARE_BY_KEY);
    bool equal = true;
    // Stops at the first pair that differs; both arrays are still released below.
    for (int i = 0; i < count && equal; ++i)
    {
        if (!mine[i]->equal_tree(theirs[i], dump, stream))
        {
            equal = false;
            if (dump)
                stream << i << "," << mine[i]->get_gid() << "\t" << i << "," << theirs[i]->get_gid() << "\n";
        }
    }
    delete[] mine;
    delete[] theirs;
    return equal;
}

// --- Validity -----------------------------------------------------------------------------

bool TIS_RE_DELAY_TREE_NODE::is_tree_valid()
{
    // The null parent is what marks this node as the root for the checks.
    return is_node_valid(nullptr);
}

bool TIS_RE_DELAY_TREE_NODE::is_node_valid(TIS_RE_DELAY_TREE_NODE* parent)
{
    bool valid = true;
    // Records the failure without returning, so several broken rules of one node are all reported.
    auto broken = [&valid](const char* line) {
        tis_debug_printf("%s", line);
        valid = false;
    };
    if (parent != nullptr && is_src())
        broken("A non-root node has node_is_src == true");
    if (parent == nullptr && !is_src())
        broken("The root node has node_is_src != true");
    if (has_children() && is_dest())
        broken("A non-leaf node has node_is_dest == true");
    if (!has_children() && !is_src() && !is_dest())
        broken("A leaf node has node_is_dest != true");
    const bool routing_element = is_routing_element(get_gid());
    // Both ends of a net belong to atoms, so their gids must not be routing elements, while every
    // node in between must be one.
    if ((is_src() || is_dest()) && routing_element)
        broken("A leaf or root node is a routing element.");
    if (!is_src() && !is_dest() && !routing_element)
        broken("A non-leaf and non-root node is not a routing element.");
    // create_children sets the output port only on the first level below the source, so it is
    // required there and refused elsewhere.
    const bool child_of_root = parent != nullptr && parent->is_src();
    const bool has_oterm = get_oterm_type() != get_default_oterm_type();
    if (has_oterm && !child_of_root)
        broken("oterm type set on node which is not a child of the root.");
    if (!has_oterm && child_of_root)
        broken("Child of the root does not have an oterm type set.");
    const bool has_iterm = get_iterm_type() != get_default_iterm_type();
    if (has_iterm && !is_dest())
        broken("iterm type set on node which is not a leaf.");
    // A destination without an input port makes the tree invalid too, though no message is printed
    // for it.
    if (!has_iterm && is_dest())
        valid = false;
    // Children are checked only below a valid node, and the first bad child ends the walk, so
    // faults further on go unreported.
    if (!valid)
        return false;
    for (TIS_RE_DELAY_TREE_NODE* child = m_first_child; child != nullptr; child = child->m_next_sibling)
        if (!child->is_node_valid(this))
            return false;
    return true;
}

// --- Text dump ----------------------------------------------------------------------------

void TIS_RE_DELAY_TREE_NODE::dump_to_file(const char* path)
{
    // The text is built in memory and handed over in one call; append_to_file differs only in the
    // last argument.
    std::ostringstream stream;
    dump_subtree_to_file(stream, 0);
    stream << "\n\n";
    tis_write_dump_file(path, stream.str(), false);
}

void TIS_RE_DELAY_TREE_NODE::append_to_file(const char* path)
{
    std::ostringstream stream;
    dump_subtree_to_file(stream, 0);
    stream << "\n\n";
    tis_write_dump_file(path, stream.str(), true);
}

void TIS_RE_DELAY_TREE_NODE::dump_subtree_to_file(std::ostream& stream, int depth)
{
    // An explicit stack keeps deep trees off the call stack; children come in list order.
    std::vector<std::pair<TIS_RE_DELAY_TREE_NODE*, int>> stack{{this, depth}};
    while (!stack.empty())
    {
        auto [node, level] = stack.back();
        stack.pop_back();
        node->dump_node_to_file(stream, level);
        std::vector<TIS_RE_DELAY_TREE_NODE*> children;
        for (TIS_RE_DELAY_TREE_NODE* child = node->m_first_child; child != nullptr; child = child->m_next_sibling)
            children.push_back(child);
        // Pushed in reverse because the stack returns the last entry first: for children A, B the
        // push order is B, A, so A and its whole subtree are written before B.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.emplace_back(*it, level + 1);
    }
}

void TIS_RE_DELAY_TREE_NODE::dump_node_to_file(std::ostream& stream, int depth)
{
    if (depth < 0)
        TIS_INTERNAL_ERROR("There is a problem with the delay tree dump method");
    // Two spaces for each level, so a node at depth 3 is indented by six.
    for (int i = 0; i < depth; ++i)
        stream << "  ";
    if (is_src())
        stream << "SRC: ";
    else if (is_dest())
        stream << "DEST: ";
    // Ports appear only when set. A destination directly below the source reads like "DEST:
    // OUT->TYPE(42).IN", and an inner node deeper down like "TYPE(42)".
    if (get_oterm_type() != get_default_oterm_type())
        stream << DBS_TRANSLATOR::get_debug_string_name(get_oterm_type()) << "->";
    stream << DBS_TRANSLATOR::get_debug_string_name(get_re_type()) << "(" << get_gid() << ")";
    if (get_iterm_type() != get_default_iterm_type())
        stream << "." << DBS_TRANSLATOR::get_debug_string_name(get_iterm_type());
}

// --- Working records of the RC simulation -------------------------------------------------

void TIS_RE_DELAY_TREE_NODE::sort_child_nodes_by_load_index(TIS_RE_DELAY_TREE_TRANSIENT_NODE** nodes)
{
    // The array must hold one record for each child. Both the array and the child list end up in
    // ascending load index; with fewer than two children there is nothing to reorder, and the
    // array is not read.
    const int count = get_num_children();
    if (count < 2)
        return;
    // The records follow their children: slot i stays the record of child i.
    std::stable_sort(nodes, nodes + count,
                     [](const TIS_RE_DELAY_TREE_TRANSIENT_NODE* a, const TIS_RE_DELAY_TREE_TRANSIENT_NODE* b) {
                         // Records with equal load indexes keep their relative order.
                         return a->get_load_index() < b->get_load_index();
                     });
    // Every record is checked before the first link changes, so a missing node is found while the
    // list is still whole.
    for (int i = 0; i < count; ++i)
        TIS_ASSERT(nodes[i]->get_node() != 0);
    // Rebuilds the list from the sorted records. Children A, B, C with load indexes 3, 1, 2 become
    // B, C, A.
    m_first_child = nodes[0]->get_node();
    for (int i = 0; i + 1 < count; ++i)
        nodes[i]->get_node()->m_next_sibling = nodes[i + 1]->get_node();
    // The new last child may still point to its old sibling. In the example above A would lead
    // back to B, and every walk over the list would run forever.
    nodes[count - 1]->get_node()->m_next_sibling = nullptr;
}
