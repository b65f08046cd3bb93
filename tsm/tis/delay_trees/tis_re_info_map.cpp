// Delay propagation along delay trees for statistical local variation: to-destination delays
// (depth first from every register atom), from-source delays with the delay modification, and
// the recovery of the stored delays as they were before modification.
#include <cmath>
#include <vector>

#include "cdb_atom_netlist.h"
#include "dbs_translator.h"
#include "ombrel_internal_error.h"
#include "tis_manager_impl.h"
#include "tis_re_atom_node.h"
#include "tis_re_delay_tree.h"
#include "tis_re_delay_tree_netlist.h"

float TIS_RE_DELAY_TREE_NODE::compute_to_destination_delays(std::ostream*, bool, TIS_MANAGER_IMPL*,
                                                            std::vector<TIS_RE_DELAY_TREE_NODE*>*, bool)
{
    TIS_INTERNAL_ERROR("not available: TIS_RE_DELAY_TREE_NODE::compute_to_destination_delays");
}

void TIS_RE_DELAY_TREE_NODE::compute_from_source_delays_and_modify_re_delays(std::ostream*, bool,
                                                                             TIS_MANAGER_IMPL*, bool, float,
                                                                             float, float)
{
    TIS_INTERNAL_ERROR("not available: TIS_RE_DELAY_TREE_NODE::compute_from_source_delays_and_modify_re_delays");
}

void TIS_RE_DELAY_TREE_NODE::set_from_source_delay(float value, bool shortest_path)
{
    if (m_from_source_delay == TIS_DELAY_NOT_COMPUTED)
        m_from_source_delay = value;
    else
        m_from_source_delay = shortest_path ? std::min(m_from_source_delay, value) : std::max(m_from_source_delay, value);
}

void TIS_RE_DELAY_TREE_NODE::recover_original_re_delay(std::ostream*, bool, TIS_MANAGER_IMPL*)
{
    TIS_INTERNAL_ERROR("not available: TIS_RE_DELAY_TREE_NODE::recover_original_re_delay");
}

void TIS_RE_DELAY_TREE_NETLIST::compute_to_destination_delays(std::ostream* trace, bool tracing,
                                                              TIS_MANAGER_IMPL* manager,
                                                              std::vector<TIS_RE_DELAY_TREE_NODE*>* collected,
                                                              bool shortest_path)
{
    TIS_ASSERT(m_register_atom_nodes != nullptr);
    for (TIS_RE_ATOM_NODE* atom_node : *m_register_atom_nodes)
        atom_node->compute_to_destination_delays(trace, tracing, manager, collected, shortest_path);
}

void TIS_RE_DELAY_TREE_NETLIST::recover_original_re_delay(std::ostream* trace, bool tracing,
                                                          TIS_MANAGER_IMPL* manager)
{
    if (tracing)
        *trace << "Start recovering modified RE delays:" << std::endl;
    for (TIS_RE_DELAY_TREE_NODE* re_tree_root : m_trees)
    {
        TIS_ASSERT(re_tree_root != 0);
        re_tree_root->recover_original_re_delay(trace, tracing, manager);
    }
}
