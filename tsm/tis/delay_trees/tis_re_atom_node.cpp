/*
 * Ties an atom's id and types to the tree node held as its out node, and starts the to-destination
 * delay computation there.
 */
#include "tis_re_atom_node.h"

#include "cdb_atom_netlist.h"
#include "dbs_translator.h"
#include "ombrel_internal_error.h"
#include "tis_re_delay_tree.h"

TIS_RE_ATOM_NODE::TIS_RE_ATOM_NODE(TIS_RE_DELAY_TREE_NODE* out_node, bool is_traversal_end, unsigned gid,
                                   CDB_RE_TYPE re_type, CDB_ATOM_TYPE atom_type, unsigned atom_id)
    : m_out_node(out_node),
      m_is_traversal_end(is_traversal_end),
      m_gid(gid),
      m_re_type(re_type),
      m_atom_type(atom_type),
      m_atom_id(atom_id)
{
}

void TIS_RE_ATOM_NODE::compute_to_destination_delays(std::ostream* trace, bool tracing, TIS_MANAGER_IMPL* manager,
                                                     std::vector<TIS_RE_DELAY_TREE_NODE*>* collected,
                                                     bool shortest_path)
{
    // Checked before anything is traced, so a node that is no traversal end leaves no output.
    if (!m_is_traversal_end)
        TIS_INTERNAL_ERROR("Traversal needs to start from register");
    if (tracing)
    {
        std::ostream* out_file = trace;
        // The stream is needed only while tracing.
        TIS_ASSERT(out_file);
        *out_file << "\nStart computing to-destination delays (TYPE: "
                  << DBS_TRANSLATOR::get_debug_string_name(get_atom_type()) << ", ID: " << m_atom_id << "):"
                  << std::endl;
    }
    // Without an out node there is no tree to compute; create_tree sets it when the root's gid is
    // in its map.
    if (m_out_node != nullptr)
        m_out_node->compute_to_destination_delays(trace, tracing, manager, collected, shortest_path);
}
