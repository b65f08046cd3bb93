// The placement director of the fitter: the current location constraint of every atom during
// the pre-fit placements, the placement managers that judge each new constraint, and a stack
// of snapshots that undo trial placements.
//
// A new constraint for an atom is refused (and nothing changes) when
//   - its exact location is the exact location of another atom (FITCC_FAIL_REASON_LOCATION_TAKEN),
//   - it lies outside the atom's user assignment (source 0x2000) (..._CONTRADICTS_USER_ASSIGNMENT),
//   - the atom's current constraint names one exact location, of another source than the user's
//     and the new one's, and the new one names another: a later placement does not move an atom
//     an earlier one placed (..._ILLEGAL_LOCATION),
//   - a registered manager's is_legal_location refuses it (the manager's reason, or
//     ..._ILLEGAL_FOR_MANAGER when it gave none),
//   - a test scripted a refusal (halvardt_test.h; the scripted reason).
// Accepted, it becomes the atom's locked constraint under its source.
//
// Snapshots nest last in, first out: restore_snapshot_from_stack returns to the state of the
// snapshot and keeps it on the stack, pop_snapshot_from_stack drops it and keeps the state.
// Naming any snapshot but the top one is a fatal internal error.
#pragma once

#include "fitcc_msgr.h"
#include "fmain_constraint.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

enum FITCC_FAIL_REASON_ENUM : int
{
    FITCC_FAIL_REASON_NONE = 0,
    FITCC_FAIL_REASON_LOCATION_TAKEN = 1,
    FITCC_FAIL_REASON_CONTRADICTS_USER_ASSIGNMENT = 2,
    FITCC_FAIL_REASON_ILLEGAL_FOR_MANAGER = 3,
    FITCC_FAIL_REASON_ILLEGAL_LOCATION = 4,
    FITCC_FAIL_REASON_MAX = 5
};

// The text of a reason; "unknown reason" for a value outside the enumeration.
HALVARDT_EXPORT const char* fitcc_get_fail_reason_string(FITCC_FAIL_REASON_ENUM reason);

class FITCC_ENV;

// Base of the family's placement managers.  Virtual operations in slot order; the defaults
// answer true, do nothing, and (slots 4, 8, 9) are recorded calls.
class HALVARDT_EXPORT FITCC_PLACEMENT_MANAGER
{
public:
    FITCC_PLACEMENT_MANAGER();
    // Slot 0.
    virtual ~FITCC_PLACEMENT_MANAGER();
    // Slot 1: asked for every location constraint the director is offered.
    virtual bool is_legal_location(int atom_id, const FMAIN_LOCATION_CONSTRAINT* constraint,
                                   FITCC_FAIL_REASON_ENUM* fail_reason, FITCC_MSGR* msgr);
    // Slot 2: whether an atom that was added to the netlist may stay (asked by
    // indicate_atom_was_added_to_netlist).
    virtual bool is_legal_new_atom(int atom_id, FITCC_FAIL_REASON_ENUM* fail_reason, FITCC_MSGR* msgr);
    // Slot 3: whether the constraints reloaded by a refresh are legal together.
    virtual bool are_refreshed_constraints_legal(FITCC_MSGR* msgr);
    // Slot 4: the atom loses its placement.
    virtual void unplace_atom(int atom_id);
    // Slot 5: notice that a constraint was applied.
    virtual void location_constraint_added(int atom_id, const FMAIN_LOCATION_CONSTRAINT* constraint);
    // Slot 6: notice that the director returned to a snapshot.
    virtual void snapshot_restored();
    // Slot 7: whether the constraints may be applied to the atoms permanently.
    virtual bool may_apply_constraints_permanently();
    // Slot 8, slot 9.
    virtual void merge_fanouts(int atom_id);
    virtual void unmerge_fanouts(int atom_id);

    FITCC_PLACEMENT_MANAGER(const FITCC_PLACEMENT_MANAGER&) = delete;
    FITCC_PLACEMENT_MANAGER& operator=(const FITCC_PLACEMENT_MANAGER&) = delete;
};

class HALVARDT_EXPORT FITCC_PLACEMENT_DIRECTOR
{
public:
    // The director of the fit: made once by create_director (a second one is an internal
    // error), read from the design's constraints.
    static void create_director(FITCC_ENV* env);
    static void destroy_director();
    static FITCC_PLACEMENT_DIRECTOR* get_director();

    // Managers are asked in the order they were added; the director does not own them.
    void add_placement_manager(FITCC_PLACEMENT_MANAGER* manager);
    void remove_all_placement_managers();
    const std::vector<FITCC_PLACEMENT_MANAGER*>& get_placement_managers() const { return m_managers; }

    // The atom's current constraint (floating when it has none).
    const FMAIN_LOCATION_CONSTRAINT* get_location_constraint(int atom_id) const;
    bool may_add_location_constraint(int atom_id, const FMAIN_LOCATION_CONSTRAINT* constraint,
                                     const FMAIN_CONSTRAINT_SOURCE* source, FITCC_FAIL_REASON_ENUM* fail_reason,
                                     FITCC_MSGR* msgr);
    bool add_location_constraint(int atom_id, const FMAIN_LOCATION_CONSTRAINT* constraint,
                                 const FMAIN_CONSTRAINT_SOURCE* source, FITCC_FAIL_REASON_ENUM* fail_reason,
                                 FITCC_MSGR* msgr);
    // A new atom joins the placement: its design constraint becomes its current one, and
    // every manager's slot 2 is asked.
    bool indicate_atom_was_added_to_netlist(int atom_id, FITCC_FAIL_REASON_ENUM* fail_reason, FITCC_MSGR* msgr);

    int save_snapshot_onto_stack();
    void restore_snapshot_from_stack(int snapshot);
    void pop_snapshot_from_stack(int snapshot);
    int get_snapshot_depth() const { return static_cast<int>(m_snapshots.size()); }

    // Drops every snapshot and reads the constraints from the design again; the managers'
    // slot 3 decides the result.  Scripted messages go to `msgr`.
    bool remove_all_snapshots_and_refresh_constraints_from_netlist(FITCC_FAIL_REASON_ENUM* fail_reason,
                                                                  FITCC_MSGR* msgr);
    // Every current constraint becomes the design's constraint of its atom.
    void apply_current_constraints_to_atoms_permanently();
    // Writes the current constraints, one atom a line, to "<name>.placement.txt" in the dump
    // folder (fitcc_set_dump_folder; the working folder by default).
    bool dump_placement(const char* name) const;

private:
    explicit FITCC_PLACEMENT_DIRECTOR(FITCC_ENV* env);
    ~FITCC_PLACEMENT_DIRECTOR();
    void load_from_design();
    bool refuse(FITCC_FAIL_REASON_ENUM reason, FITCC_FAIL_REASON_ENUM* fail_reason) const;
    bool check(const char* operation, int atom_id, const FMAIN_LOCATION_CONSTRAINT* constraint,
               const FMAIN_CONSTRAINT_SOURCE* source, FITCC_FAIL_REASON_ENUM* fail_reason, FITCC_MSGR* msgr);

    // Every change of an atom's constraint goes through here: the snapshot on top remembers
    // the atom's constraint before its first change, and the index of exact locations follows.
    void change(int atom_id, const std::optional<FMAIN_LOCATION_CONSTRAINT>& constraint);
    // Take the atom out of the index / put it in, by its current constraint (so unindex runs
    // before that constraint changes).
    void unindex(int atom_id);
    void index(int atom_id);
    void rebuild_index();

    // An atom's constraint before the changes a snapshot keeps (none: the atom had none).
    using BEFORE = std::pair<int, std::optional<FMAIN_LOCATION_CONSTRAINT>>;
    // A snapshot keeps what changed after it was taken: each such atom's constraint before,
    // sorted by atom id, one entry an atom, so that returning to it costs what changed since.
    struct SNAPSHOT
    {
        int handle;
        std::vector<BEFORE> before;
    };

    FITCC_ENV* m_env;
    std::map<int, FMAIN_LOCATION_CONSTRAINT> m_constraints;
    // The atoms whose current constraint names one exact location: (that location's key,
    // atom id), sorted.
    std::vector<std::pair<std::uint64_t, int>> m_holders;
    std::vector<FITCC_PLACEMENT_MANAGER*> m_managers;
    std::vector<SNAPSHOT> m_snapshots;
    int m_next_snapshot = 1;
    FMAIN_LIVE_OBJECT m_live{"FITCC_PLACEMENT_DIRECTOR"};
};
