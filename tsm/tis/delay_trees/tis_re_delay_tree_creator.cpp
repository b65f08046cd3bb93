// Building the delay tree of one routed net from the routing netlist.
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>

#include "cdb_atom_netlist.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_netlist.h"
#include "cfg.h"
#include "cut_atom_io.h"
#include "dev_device.h"
#include "dev_die_info.h"
#include "dmgr_utility.h"
#include "dygr.h"
#include "ombrel_internal_error.h"
#include "tis_family_info_manager.h"
#include "tis_fpga_re_delay_tree.h"
#include "tis_re_atom_node.h"
#include "tis_re_delay_tree.h"
#include "tis_re_delay_tree_creation_provider.h"
#include "tis_msg.h"

namespace
{
constexpr unsigned NO_BUFFER = ~0u;

bool count_ioclkmux_fanout()
{
    static const bool on = cfg_is_on_once("TIS_DO_IOCLKMUX_FANOUT_DEPENDENT_DELAY", true);
    return on;
}

bool dump_ioclkmux_fanout()
{
    static const bool on = cfg_is_on_once("TIS_DUMP_IOCLKMUX_FANOUT", false);
    return on;
}

// The atom node registered under the gid; the map is only read (several trees are built at
// once from one map), so a gid without an entry has none.
TIS_RE_ATOM_NODE* find_atom_node(std::map<unsigned, TIS_RE_ATOM_NODE*>* atom_nodes, unsigned gid)
{
    if (atom_nodes == nullptr)
        return nullptr;
    auto it = atom_nodes->find(gid);
    return it != atom_nodes->end() ? it->second : nullptr;
}

// The sub-location of a sink: its location's component that the device names for it; -1 when
// the device has no location for the gid.
int sink_sub_location(unsigned gid)
{
    DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr || device->get_die_info() == nullptr || device->get_basic_info() == nullptr)
        return -1;
    DEV_LOCATION location;
    if (!device->get_die_info()->get_location(gid, location))
        return -1;
    const int component = device->get_basic_info()->get_int_data(DEV_BASIC_INFO_INT_SUB_LOCATION_COMPONENT);
    if (!DEV_LOCATION::is_valid_component(component))
        return -1;
    return location.get_data(static_cast<DEV_LOCATION_ENUM>(component));
}

// The tree being built on this thread: the elements it has reached and the element whose net it
// is.  The routing netlist is the caller's: an element reached again (the routing loops or rejoins
// itself) is not followed, so that a tree has a node per element and its build ends.
struct TREE_WALK
{
    std::unordered_set<const CDB_RE_NODE*> reached;
    const CDB_RE_NODE* root;
    // The current device's routing graph; none: nothing to check the elements against.
    const DYGR_DIE_INFO* die = nullptr;
    unsigned refusals = 0;
};
thread_local TREE_WALK* t_tree_walk = nullptr;
// Trees built on this thread whose net was refused (an error posted for it).
thread_local unsigned t_refused_trees = 0;

// Makes `root`'s walk the thread's walk for a scope, unless one is under way (create_children
// called from create_children).  A fatal internal error leaves through it.
class SCOPED_TREE_WALK
{
public:
    explicit SCOPED_TREE_WALK(const CDB_RE_NODE* root) : m_outer(t_tree_walk)
    {
        if (m_outer != nullptr)
            return;
        m_walk.root = root;
        m_walk.reached.insert(root);
        const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
        const DEV_DIE_INFO* die_info = device != nullptr ? device->get_die_info() : nullptr;
        m_walk.die = die_info != nullptr ? die_info->get_dygr_die_info() : nullptr;
        t_tree_walk = &m_walk;
    }
    ~SCOPED_TREE_WALK() { t_tree_walk = m_outer; }
    SCOPED_TREE_WALK(const SCOPED_TREE_WALK&) = delete;
    SCOPED_TREE_WALK& operator=(const SCOPED_TREE_WALK&) = delete;

private:
    TREE_WALK m_walk;
    TREE_WALK* m_outer;
};

// The name of the atom that drives the net of the walk, for a message.
std::string driver_name(const TREE_WALK& walk)
{
    const CDB_ATOM_NODE* driver = walk.root->get_atom_node();
    return driver != nullptr ? tis_atom_msg_name(driver) : std::to_string(walk.root->get_global_id());
}

void post_refusal(TREE_WALK& walk, MSG_E* msg)
{
    tis_post_msg(msg);
    ++walk.refusals;
}

// A node that is dropped before it is linked into a tree.
void discard_node(TIS_RE_DELAY_TREE_NODE* node, MEM_UTILS_CHUNK_ALLOC* alloc)
{
    if (alloc != nullptr)
        node->free_non_chunk_data();
    else
        delete node;
}

int leim_number(CDB_ATOM_NODE* atom, CDB_ATOM_ITERM* iterm)
{
    CDB_CHIP_DB_ENTRY* chip = atom->get_netlist() != nullptr ? atom->get_netlist()->get_chip_db_entry() : nullptr;
    CDB_RE_NETLIST* re_netlist = chip != nullptr ? chip->get_re_netlist() : nullptr;
    return re_netlist != nullptr ? re_netlist->get_leim_number_for_iterm(iterm) : -1;
}
}  // namespace

TIS_RE_DELAY_TREE_NODE* TIS_RE_DELAY_TREE_NODE::create_tree(MEM_UTILS_CHUNK_ALLOC* alloc, CDB_RE_NODE* re_node,
                                                            TIS_FAMILY_INFO_MANAGER* manager,
                                                            std::map<unsigned, TIS_RE_ATOM_NODE*>* atom_nodes)
{
    const SCOPED_TREE_WALK walk(re_node);
    TIS_RE_DELAY_TREE_NODE* root =
        create_node(alloc, re_node->get_global_id(), re_node->get_re_type(), manager, re_node->get_atom_node());
    root->set_as_src();
    if (TIS_RE_ATOM_NODE* atom_node = find_atom_node(atom_nodes, root->get_gid()))
        atom_node->set_out_node(root);
    for (CDB_RE_OBJECT* output : re_node->get_outputs())
        if (output != nullptr)
            root->create_children(output, true, manager, atom_nodes, alloc);
    if (t_tree_walk->root == re_node && t_tree_walk->refusals != 0)
        ++t_refused_trees;
    return root;
}

unsigned tis_re_delay_trees_refused_on_this_thread()
{
    return t_refused_trees;
}

void TIS_RE_DELAY_TREE_NODE::create_children(CDB_RE_OBJECT* output, bool first_level,
                                             TIS_FAMILY_INFO_MANAGER* manager,
                                             std::map<unsigned, TIS_RE_ATOM_NODE*>* atom_nodes,
                                             MEM_UTILS_CHUNK_ALLOC* alloc)
{
    const SCOPED_TREE_WALK scoped_walk(output->get_re_node());
    TREE_WALK& walk = *t_tree_walk;
    const bool counting = output->get_re_node()->get_re_type() == 225 && count_ioclkmux_fanout();
    std::set<unsigned> buffers;
    for (const CDB_RE_FANOUT& edge : output->get_fanouts())
    {
        CDB_RE_NODE* next = edge.next;
        // The routing goes on from an element that is no sink through its one output; an element
        // without one, or one reached before, ends this branch of the tree.
        CDB_RE_OBJECT* next_output = nullptr;
        if (!next->is_sink())
        {
            // The manager may have been made before the routing changed: an element that the
            // device does not have has no wire to simulate.
            if (walk.die != nullptr && !walk.die->is_route_element(next->get_global_id()))
            {
                post_refusal(walk,
                             tis_create_routing_element_not_on_device_msg(next->get_global_id(), driver_name(walk)));
                continue;
            }
            if (!walk.reached.insert(next).second)
            {
                post_refusal(walk,
                             tis_create_routing_element_reached_twice_msg(next->get_global_id(), driver_name(walk)));
                continue;
            }
            next_output = next->get_single_oterm();
            if (next_output == nullptr)
            {
                post_refusal(walk, tis_create_routing_element_without_one_output_msg(next->get_global_id(),
                                                                                     driver_name(walk)));
                continue;
            }
        }
        else if (edge.sink_term == nullptr || next->get_atom_node() == nullptr)
        {
            // A sink ends the net in the input of its atom; one without either is no destination.
            post_refusal(walk,
                         tis_create_routing_element_without_atom_input_msg(next->get_global_id(), driver_name(walk)));
            continue;
        }
        TIS_RE_DELAY_TREE_NODE* child =
            create_node(alloc, next->get_global_id(), next->get_re_type(), manager, next->get_atom_node());
        if (child == nullptr)
            TIS_INTERNAL_ERROR("Delay tree node not created properly");
        if (first_level)
            child->set_oterm_type(static_cast<DB_OUTPUT_PORT_TYPE>(output->get_port_type()));
        if (!next->is_sink())
        {
            // A branch that a refusal left without a destination is dropped: every leaf of a
            // tree is a destination.
            const unsigned refusals = walk.refusals;
            child->create_children(next_output, false, manager, atom_nodes, alloc);
            if (walk.refusals != refusals && !child->has_children())
                discard_node(child, alloc);
            else
                add_child(child);
            continue;
        }
        add_child(child);
        child->set_iterm_type(edge.port);
        child->set_sub_loc(sink_sub_location(child->get_gid()));
        child->set_as_dest();
        child->set_atom_node(find_atom_node(atom_nodes, child->get_gid()));
        CDB_ATOM_NODE* next_atom_node = next->get_atom_node();
        if (counting)
        {
            const unsigned buffer = child->get_buffer_gid_from_node(next_atom_node);
            if (buffer != NO_BUFFER)
                buffers.insert(buffer);
        }
        CDB_ATOM_ITERM* next_atom_iterm = edge.sink_term;
        child->cast_to_fpga_re_delay_tree_node()->set_leim_idx(leim_number(next_atom_node, next_atom_iterm));
        child->set_iterm_literal_idx(static_cast<unsigned short>(edge.literal));
    }
    if (!counting)
        return;
    cast_to_fpga_re_delay_tree_node()->set_num_ioclkmux_fanout(static_cast<unsigned>(buffers.size()));
    if (!dump_ioclkmux_fanout())
        return;
    std::printf("IOCLKMUX: BLK_CLK_BUF: GID=%u\n", get_gid());
    int position = 0;
    for (unsigned buffer : buffers)
        std::printf("IOCLKMUX: \t%d: GID=%u\n", ++position, buffer);
}

unsigned TIS_RE_DELAY_TREE_NODE::get_buffer_gid_from_node(CDB_ATOM_NODE* io_atom)
{
    TIS_ASSERT(io_atom != 0);
    std::unique_ptr<CUT_ATOM_IO> io(CUT_ATOM_IO::create_util(io_atom->get_device_family()));
    CDB_ATOM_NODE* buffer = nullptr;
    if (io_atom->is_ddio_out() || io_atom->is_ddio_oe())
    {
        buffer = io->get_output_buffer(io->get_pad_from_ddio(io_atom, true));
    }
    else if (io_atom->is_ddio_in())
    {
        buffer = io->get_input_buffer(io->get_pad_from_ddio(io_atom, true));
    }
    else if (io_atom->is_io_reg())
    {
        CDB_ATOM_NODE* pad = io->get_pad_from_io_ff(io_atom, true);
        switch (static_cast<int>(io_atom->get_atom_type()))
        {
        case 396:
        case 556:
            buffer = io->get_input_buffer(pad);
            break;
        case 397:
        case 398:
        case 399:
            buffer = io->get_output_buffer(pad);
            break;
        default:
            break;
        }
    }
    if (buffer == nullptr)
        return NO_BUFFER;
    return static_cast<unsigned>(buffer->get_location_index());
}
