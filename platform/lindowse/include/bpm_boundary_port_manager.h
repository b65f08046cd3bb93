// The boundary port manager: the id of the design partition's boundary port that an atom, or
// one input term of an atom, stands for.  The fitter keeps the ids right while it rewires the
// netlist: a new atom takes over the id of the atom it replaces, a moved input passes its id
// on.  Terms are keyed by (atom id, port type, literal index), which stay the term's own while
// the atom lives (atom ids are never given twice).
//
// One manager at most exists in the process (create_instance, get_instance); it belongs to the
// one thread that edits the netlist.
#pragma once

#include "cdb_atom_netlist.h"

#include <map>
#include <tuple>
#include <vector>

#define LINDOWSE_EXPORT __attribute__((visibility("default")))

// No boundary port.
constexpr int BPM_OPEN = -1;

class LINDOWSE_EXPORT BPM_BOUNDARY_PORT_MANAGER
{
public:
    // The manager of the process: null until create_instance; create_instance answers the one
    // that exists when there is one.
    static BPM_BOUNDARY_PORT_MANAGER* get_instance();
    static BPM_BOUNDARY_PORT_MANAGER* create_instance();
    static void destroy_instance();

    // Makes the atom known (with BPM_OPEN when it has no id yet).
    void add_atom(int atom_id);
    bool knows_atom(int atom_id) const { return m_atoms.count(atom_id) != 0; }
    // BPM_OPEN for an atom or term without one.  A null term reads BPM_OPEN and is not set.
    int get_boundary_port_id(int atom_id) const;
    void set_boundary_port_id(int atom_id, int id);
    int get_boundary_port_id(const CDB_ATOM_ITERM* iterm) const;
    void set_boundary_port_id(const CDB_ATOM_ITERM* iterm, int id);
    // `to` takes the id of `from`, which is left open; nothing happens when `from` has none.
    void pass_on_boundary_port_id(const CDB_ATOM_ITERM* from, const CDB_ATOM_ITERM* to);

    // An input that the fitter moved from one driving output to another.
    struct SOURCE_CHANGE
    {
        int atom_id;
        int port;
        int literal;
        int old_driver_id;  // -1: none
        int new_driver_id;
    };
    void notify_source_changed(const CDB_ATOM_ITERM* iterm, const CDB_ATOM_OTERM* old_source,
                               const CDB_ATOM_OTERM* new_source);
    const std::vector<SOURCE_CHANGE>& get_source_changes() const { return m_changes; }

private:
    using TERM_KEY = std::tuple<int, int, int>;
    static TERM_KEY key_of(const CDB_ATOM_ITERM* iterm);

    std::map<int, int> m_atoms;
    std::map<TERM_KEY, int> m_terms;
    std::vector<SOURCE_CHANGE> m_changes;
};
