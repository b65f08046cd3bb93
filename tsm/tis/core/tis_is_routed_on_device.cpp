#include "tis_is_routed_on_device.h"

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

bool tis_is_routed_on_device(CDB_CHIP_DB_ENTRY* chip)
{
    CDB_ATOM_NETLIST* netlist = chip != nullptr ? chip->get_atom_netlist() : nullptr;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_DIE_INFO* die_info = device != nullptr ? device->get_die_info() : nullptr;
    const DYGR_DIE_INFO* die = die_info != nullptr ? die_info->get_dygr_die_info() : nullptr;
    if (netlist == nullptr || die == nullptr)
        return true;
    // Outputs already walked, over all nets: a net is walked from its driver only.
    std::unordered_set<const CDB_RE_OBJECT*> walked;
    std::vector<const CDB_RE_OBJECT*> outputs;
    for (int id = 0; id <= netlist->get_max_atom_id(); ++id)
    {
        const CDB_ATOM_NODE* atom = netlist->get_atom_node(id);
        const CDB_RE_NODE* root = atom != nullptr ? atom->get_routing_element() : nullptr;
        if (root == nullptr)
            continue;
        for (const CDB_RE_OBJECT* output : root->get_outputs())
            if (output != nullptr && walked.insert(output).second)
                outputs.push_back(output);
        while (!outputs.empty())
        {
            const CDB_RE_OBJECT* output = outputs.back();
            outputs.pop_back();
            for (const CDB_RE_FANOUT& edge : output->get_fanouts())
            {
                // A sink is the element of the atom that the net enters, not a wire of the die.
                if (edge.next == nullptr || edge.next->is_sink())
                    continue;
                if (!die->is_route_element(edge.next->get_global_id()))
                {
                    MSG_E* msg = tis_create_routing_element_not_on_device_msg(edge.next->get_global_id(),
                                                                              atom->get_string_hpath());
                    msg->post();
                    delete msg;
                    return false;
                }
                const CDB_RE_OBJECT* next = edge.next->get_single_oterm();
                if (next != nullptr && walked.insert(next).second)
                    outputs.push_back(next);
            }
        }
    }
    return true;
}
