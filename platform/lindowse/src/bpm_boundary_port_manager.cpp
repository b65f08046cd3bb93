/*
 * Keeps one process-wide record of boundary port ids, with one map for atoms, one for input terms,
 * and a log of moved inputs. Callers create the instance, set or pass on ids as they edit, and
 * lose all of it when the instance is destroyed. Logging a source change does not alter the ids.
 */
#include "bpm_boundary_port_manager.h"

#include <memory>

namespace
{

std::unique_ptr<BPM_BOUNDARY_PORT_MANAGER> s_instance;

int driver_id(const CDB_ATOM_OTERM* source) { return source != nullptr ? source->get_my_node()->get_id() : -1; }

}  // namespace

BPM_BOUNDARY_PORT_MANAGER* BPM_BOUNDARY_PORT_MANAGER::get_instance() { return s_instance.get(); }

BPM_BOUNDARY_PORT_MANAGER* BPM_BOUNDARY_PORT_MANAGER::create_instance()
{
    if (!s_instance)
        s_instance = std::make_unique<BPM_BOUNDARY_PORT_MANAGER>();
    return s_instance.get();
}

void BPM_BOUNDARY_PORT_MANAGER::destroy_instance() { s_instance.reset(); }

BPM_BOUNDARY_PORT_MANAGER::TERM_KEY BPM_BOUNDARY_PORT_MANAGER::key_of(const CDB_ATOM_ITERM* iterm)
{
    return TERM_KEY(iterm->get_my_node()->get_id(), iterm->get_port_type(), iterm->get_literal_index());
}

// emplace does nothing for an atom already known, so adding it again keeps its id.
void BPM_BOUNDARY_PORT_MANAGER::add_atom(int atom_id) { m_atoms.emplace(atom_id, BPM_OPEN); }

int BPM_BOUNDARY_PORT_MANAGER::get_boundary_port_id(int atom_id) const
{
    auto it = m_atoms.find(atom_id);
    return it == m_atoms.end() ? BPM_OPEN : it->second;
}

void BPM_BOUNDARY_PORT_MANAGER::set_boundary_port_id(int atom_id, int id) { m_atoms[atom_id] = id; }

int BPM_BOUNDARY_PORT_MANAGER::get_boundary_port_id(const CDB_ATOM_ITERM* iterm) const
{
    if (iterm == nullptr)
        return BPM_OPEN;
    auto it = m_terms.find(key_of(iterm));
    return it == m_terms.end() ? BPM_OPEN : it->second;
}

void BPM_BOUNDARY_PORT_MANAGER::set_boundary_port_id(const CDB_ATOM_ITERM* iterm, int id)
{
    if (iterm == nullptr)
        return;
    // Open terms are erased rather than stored, since a missing entry already reads as BPM_OPEN.
    if (id == BPM_OPEN)
        m_terms.erase(key_of(iterm));
    else
        m_terms[key_of(iterm)] = id;
}

void BPM_BOUNDARY_PORT_MANAGER::pass_on_boundary_port_id(const CDB_ATOM_ITERM* from, const CDB_ATOM_ITERM* to)
{
    const int id = get_boundary_port_id(from);
    if (id == BPM_OPEN || to == nullptr || from == to)
        return;
    // Opening `from` comes first: if both terms had the same key, the other order would erase the
    // id just set. An id that `to` already had is overwritten.
    set_boundary_port_id(from, BPM_OPEN);
    set_boundary_port_id(to, id);
}

void BPM_BOUNDARY_PORT_MANAGER::notify_source_changed(const CDB_ATOM_ITERM* iterm, const CDB_ATOM_OTERM* old_source,
                                                      const CDB_ATOM_OTERM* new_source)
{
    if (iterm == nullptr)
        return;
    m_changes.push_back(SOURCE_CHANGE{iterm->get_my_node()->get_id(), iterm->get_port_type(), iterm->get_literal_index(),
                                      driver_id(old_source), driver_id(new_source)});
}
