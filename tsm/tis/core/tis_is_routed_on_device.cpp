#include "tis_is_routed_on_device.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cdb_atom_netlist.h"
#include "cdb_chip_db_entry.h"
#include "cdb_re_netlist.h"
#include "dev_device.h"
#include "dev_die_info.h"
#include "dmgr_utility.h"
#include "dygr.h"
#include "tis_msg.h"

namespace
{
// The net (its root element) that last reached each element: a net reaches an element twice
// when the element's entry already names it.  An entry of another net is taken over.
using REACHED = std::unordered_map<const CDB_RE_NODE*, const CDB_RE_NODE*>;

bool refuse(MSG_E* msg)
{
    tis_post_msg(msg);
    return false;
}

// Walks the net that `root` drives as the delay tree builder does: every fan-out edge into an
// element that is not a sink goes on through that element's one output; a sink enters an atom's
// input.
bool is_net_routed_on_device(const CDB_RE_NODE* root, const CDB_ATOM_NODE* driver, const DYGR_DIE_INFO* die,
                             REACHED& reached)
{
    reached[root] = root;
    std::vector<const CDB_RE_OBJECT*> outputs;
    for (const CDB_RE_OBJECT* output : root->get_outputs())
        if (output != nullptr)
            outputs.push_back(output);
    while (!outputs.empty())
    {
        const CDB_RE_OBJECT* output = outputs.back();
        outputs.pop_back();
        for (const CDB_RE_FANOUT& edge : output->get_fanouts())
        {
            if (edge.next == nullptr)
                continue;
            const unsigned gid = edge.next->get_global_id();
            // A sink is the element of the atom that the net enters, not a wire of the die.
            if (edge.next->is_sink())
            {
                if (edge.sink_term == nullptr || edge.next->get_atom_node() == nullptr)
                    return refuse(tis_create_routing_element_without_atom_input_msg(gid, tis_atom_msg_name(driver)));
                continue;
            }
            if (!die->is_route_element(gid))
                return refuse(tis_create_routing_element_not_on_device_msg(gid, tis_atom_msg_name(driver)));
            const auto [entry, first] = reached.try_emplace(edge.next, root);
            if (!first && entry->second == root)
                return refuse(tis_create_routing_element_reached_twice_msg(gid, tis_atom_msg_name(driver)));
            entry->second = root;
            const CDB_RE_OBJECT* next = edge.next->get_single_oterm();
            if (next == nullptr)
                return refuse(tis_create_routing_element_without_one_output_msg(gid, tis_atom_msg_name(driver)));
            outputs.push_back(next);
        }
    }
    return true;
}
}  // namespace

bool tis_is_routed_on_device(CDB_CHIP_DB_ENTRY* chip)
{
    CDB_ATOM_NETLIST* netlist = chip != nullptr ? chip->get_atom_netlist() : nullptr;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_DIE_INFO* die_info = device != nullptr ? device->get_die_info() : nullptr;
    const DYGR_DIE_INFO* die = die_info != nullptr ? die_info->get_dygr_die_info() : nullptr;
    if (netlist == nullptr || die == nullptr)
        return true;
    // Atoms that share a routing element drive one net: it is walked once.
    std::unordered_set<const CDB_RE_NODE*> roots;
    REACHED reached;
    for (int id = 0; id <= netlist->get_max_atom_id(); ++id)
    {
        const CDB_ATOM_NODE* atom = netlist->get_atom_node(id);
        const CDB_RE_NODE* root = atom != nullptr ? atom->get_routing_element() : nullptr;
        if (root == nullptr || !roots.insert(root).second)
            continue;
        if (!is_net_routed_on_device(root, atom, die, reached))
            return false;
    }
    return true;
}
