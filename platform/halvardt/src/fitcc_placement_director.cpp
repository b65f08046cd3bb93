/*
 * Keeps location constraints of atoms apart from the design while they are placed, and decides
 * whether a new one may be added. m_constraints holds them by atom, and m_holders mirrors those
 * with an exact location as sorted (key, atom) pairs, so that a taken location is found by binary
 * search. Single edits go through change, which keeps both in step and notes the old value in the
 * newest snapshot; a reload rebuilds the index. check applies the director's own rules, then asks
 * the registered managers. The design is written only by
 * apply_current_constraints_to_atoms_permanently.
 */
#include "fitcc_placement_director.h"
#include "fitcc_env.h"
#include "fitcc_location_check.h"
#include "halvardt_internal_error.h"
#include "halvardt_state.h"

#include "platform_file_write.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

namespace {

// Owned here: set by create_director, deleted by destroy_director, and null outside that span.
FITCC_PLACEMENT_DIRECTOR* s_director = nullptr;

// Indexed by the enum's value, so the texts must stand in the order of the enumerators. A reason
// added to the enum without a text here would leave a null pointer in the table.
const char* const REASON_TEXTS[FITCC_FAIL_REASON_MAX] = {
    "no failure",
    "the location is taken by another atom",
    "the location contradicts the user's location assignment",
    "a placement manager does not allow the location",
    "the location cannot take the atom",
};

std::string describe(int atom_id, const FMAIN_LOCATION_CONSTRAINT* constraint, const FMAIN_CONSTRAINT_SOURCE* source)
{
    // Sixteen characters hold the 0x, eight hexadecimal digits and the terminator.
    char kind[16];
    std::snprintf(kind, sizeof kind, "0x%x", source == nullptr ? 0u : source->get_kind());
    return FMAIN_CALL_RECORDER::args({FMAIN_CALL_RECORDER::arg(atom_id),
                                      constraint == nullptr ? std::string("null") : FMAIN_CALL_RECORDER::arg(*constraint),
                                      kind});
}

}  // namespace

const char* fitcc_get_fail_reason_string(FITCC_FAIL_REASON_ENUM reason)
{
    // check can pass on a scripted number as a reason, so the value need not be one of the
    // enumerators; the range test keeps such a number from indexing outside the table.
    const int value = static_cast<int>(reason);
    return value >= 0 && value < FITCC_FAIL_REASON_MAX ? REASON_TEXTS[value] : "unknown reason";
}

// The base manager never refuses: its questions are answered with true, and its notices are
// ignored or only recorded.
FITCC_PLACEMENT_MANAGER::FITCC_PLACEMENT_MANAGER() = default;
FITCC_PLACEMENT_MANAGER::~FITCC_PLACEMENT_MANAGER() = default;

bool FITCC_PLACEMENT_MANAGER::is_legal_location(int, const FMAIN_LOCATION_CONSTRAINT*, FITCC_FAIL_REASON_ENUM*,
                                                FITCC_MSGR*)
{
    return true;
}

bool FITCC_PLACEMENT_MANAGER::is_legal_new_atom(int, FITCC_FAIL_REASON_ENUM*, FITCC_MSGR*) { return true; }
bool FITCC_PLACEMENT_MANAGER::are_refreshed_constraints_legal(FITCC_MSGR*) { return true; }

void FITCC_PLACEMENT_MANAGER::unplace_atom(int atom_id)
{
    FMAIN_CALL_RECORDER::record_void("FITCC_PLACEMENT_MANAGER", "unplace_atom", FMAIN_CALL_RECORDER::arg(atom_id));
}

void FITCC_PLACEMENT_MANAGER::location_constraint_added(int, const FMAIN_LOCATION_CONSTRAINT*) {}
void FITCC_PLACEMENT_MANAGER::snapshot_restored() {}
bool FITCC_PLACEMENT_MANAGER::may_apply_constraints_permanently() { return true; }

void FITCC_PLACEMENT_MANAGER::merge_fanouts(int atom_id)
{
    FMAIN_CALL_RECORDER::record_void("FITCC_PLACEMENT_MANAGER", "merge_fanouts", FMAIN_CALL_RECORDER::arg(atom_id));
}

void FITCC_PLACEMENT_MANAGER::unmerge_fanouts(int atom_id)
{
    FMAIN_CALL_RECORDER::record_void("FITCC_PLACEMENT_MANAGER", "unmerge_fanouts", FMAIN_CALL_RECORDER::arg(atom_id));
}

// A second call needs destroy_director first, since replacing a live director would leak it. The
// director keeps the env pointer and reads the design and device through it on later calls, so the
// env must outlive it.
void FITCC_PLACEMENT_DIRECTOR::create_director(FITCC_ENV* env)
{
    HALVARDT_ASSERT(env != nullptr);
    HALVARDT_ASSERT(s_director == nullptr);
    s_director = new FITCC_PLACEMENT_DIRECTOR(env);
}

void FITCC_PLACEMENT_DIRECTOR::destroy_director()
{
    // Deleting null does nothing, so a call without a director has no effect; clearing the pointer
    // lets create_director pass its assertion again.
    delete s_director;
    s_director = nullptr;
}

FITCC_PLACEMENT_DIRECTOR* FITCC_PLACEMENT_DIRECTOR::get_director() { return s_director; }

FITCC_PLACEMENT_DIRECTOR::FITCC_PLACEMENT_DIRECTOR(FITCC_ENV* env) : m_env(env) { load_from_design(); }

FITCC_PLACEMENT_DIRECTOR::~FITCC_PLACEMENT_DIRECTOR() = default;

// Replaces the whole map with the design's constraints, so edits made here and not yet applied are
// lost. Open snapshots are not touched, and their old values would belong to the former map; the
// refresh therefore clears them before it calls this.
void FITCC_PLACEMENT_DIRECTOR::load_from_design()
{
    m_constraints.clear();
    const FITCC_DESIGN* design = m_env->get_design();
    // The bound is inclusive, because it is the last id and not a count. Ids without a node are
    // skipped.
    for (int id = 0; id <= design->get_max_atom_id(false); ++id) {
        const FMAIN_LOCATION_CONSTRAINT* constraint = design->get_atom_location_constraint(id);
        // A floating constraint gets no entry, since get_location_constraint reads a missing entry
        // as floating.
        if (design->get_cdb_atom_node(id) != nullptr && !constraint->is_floating())
            m_constraints[id] = *constraint;
    }
    rebuild_index();
}

namespace {

// The exact location a constraint names, as one key; false when it names none.
bool exact_key(const FMAIN_LOCATION_CONSTRAINT& constraint, std::uint64_t& key)
{
    const FMAIN_LOCKED_CONSTRAINT* held = constraint.get_effective_locked_constraint();
    if (held == nullptr || !held->is_specified_exactly())
        return false;
    // The fields start 21 bits apart: x 1, y 2, sub-location 3 gives 2^42 + 2 * 2^21 + 3 =
    // 4398050705411. A value of 2^21 or more spills into the next field, so two locations can
    // share a key, and a match has to be confirmed by comparing the constraints, as check does.
    key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(held->get_x())) << 42) ^
          (static_cast<std::uint64_t>(static_cast<std::uint32_t>(held->get_y())) << 21) ^
          static_cast<std::uint64_t>(static_cast<std::uint32_t>(held->get_sub_location()));
    return true;
}

}  // namespace

// Finds the atom's pair through the constraint still in m_constraints, so it must run before that
// entry is changed or erased. Afterwards the old key could no longer be worked out and a stale
// pair would keep the location taken.
void FITCC_PLACEMENT_DIRECTOR::unindex(int atom_id)
{
    const auto found = m_constraints.find(atom_id);
    std::uint64_t key = 0;
    if (found == m_constraints.end() || !exact_key(found->second, key))
        return;
    const std::pair<std::uint64_t, int> entry(key, atom_id);
    const auto at = std::lower_bound(m_holders.begin(), m_holders.end(), entry);
    // A miss means that the map was changed without the index.
    HALVARDT_ASSERT(at != m_holders.end() && *at == entry);
    m_holders.erase(at);
}

// Runs after the map has its new value. Inserting at the lower bound keeps the order that the
// binary searches need; atoms that share a key stand side by side in the order of their ids.
void FITCC_PLACEMENT_DIRECTOR::index(int atom_id)
{
    const auto found = m_constraints.find(atom_id);
    std::uint64_t key = 0;
    if (found == m_constraints.end() || !exact_key(found->second, key))
        return;
    const std::pair<std::uint64_t, int> entry(key, atom_id);
    m_holders.insert(std::lower_bound(m_holders.begin(), m_holders.end(), entry), entry);
}

// Collects the pairs unsorted and sorts once, which avoids shifting the vector for each atom as
// index does.
void FITCC_PLACEMENT_DIRECTOR::rebuild_index()
{
    m_holders.clear();
    m_holders.reserve(m_constraints.size());
    std::uint64_t key = 0;
    for (const auto& [atom_id, constraint] : m_constraints)
        if (exact_key(constraint, key))
            m_holders.emplace_back(key, atom_id);
    std::sort(m_holders.begin(), m_holders.end());
}

namespace {

bool before_less(const std::pair<int, std::optional<FMAIN_LOCATION_CONSTRAINT>>& entry, int atom_id)
{
    return entry.first < atom_id;
}

}  // namespace

// Sets the atom's constraint, or erases its entry when given nullopt. Edits of a single atom must
// come through here, or neither the index nor a restore would know of them.
void FITCC_PLACEMENT_DIRECTOR::change(int atom_id, const std::optional<FMAIN_LOCATION_CONSTRAINT>& constraint)
{
    if (!m_snapshots.empty()) {
        std::vector<BEFORE>& before = m_snapshots.back().before;
        const auto at = std::lower_bound(before.begin(), before.end(), atom_id, before_less);
        // Only the first change since the newest snapshot is noted. If an atom goes from A to B to
        // C, the note stays A, which is what a restore has to bring back; nullopt notes that the
        // atom had no entry.
        if (at == before.end() || at->first != atom_id) {
            const auto found = m_constraints.find(atom_id);
            before.emplace(at, atom_id,
                           found == m_constraints.end() ? std::nullopt
                                                        : std::optional<FMAIN_LOCATION_CONSTRAINT>(found->second));
        }
    }
    unindex(atom_id);
    if (constraint.has_value())
        m_constraints[atom_id] = *constraint;
    else
        m_constraints.erase(atom_id);
    index(atom_id);
}

// The director does not own its managers: removing them only empties the list. A manager must
// therefore live as long as it is registered. They are asked in the order in which they were
// added.
void FITCC_PLACEMENT_DIRECTOR::add_placement_manager(FITCC_PLACEMENT_MANAGER* manager)
{
    HALVARDT_ASSERT(manager != nullptr);
    m_managers.push_back(manager);
}

void FITCC_PLACEMENT_DIRECTOR::remove_all_placement_managers() { m_managers.clear(); }

// Never returns null. A pointer to an entry of the map shows later edits of that atom, and must
// not be kept across a restore or a reload, which can remove the entry.
const FMAIN_LOCATION_CONSTRAINT* FITCC_PLACEMENT_DIRECTOR::get_location_constraint(int atom_id) const
{
    static const FMAIN_LOCATION_CONSTRAINT floating;
    const auto found = m_constraints.find(atom_id);
    return found == m_constraints.end() ? &floating : &found->second;
}

// Always returns false, so that a caller can store the reason and fail in one return statement.
// fail_reason may be null.
bool FITCC_PLACEMENT_DIRECTOR::refuse(FITCC_FAIL_REASON_ENUM reason, FITCC_FAIL_REASON_ENUM* fail_reason) const
{
    if (fail_reason != nullptr)
        *fail_reason = reason;
    return false;
}

// Decides without changing a constraint, and the first refusal ends it. The cheap and general
// rules come first, the managers last, so a manager is asked only about a location that the
// director itself accepts.
bool FITCC_PLACEMENT_DIRECTOR::check(const char* operation, int atom_id, const FMAIN_LOCATION_CONSTRAINT* constraint,
                                     const FMAIN_CONSTRAINT_SOURCE* source, FITCC_FAIL_REASON_ENUM* fail_reason,
                                     FITCC_MSGR* msgr)
{
    HALVARDT_ASSERT(constraint != nullptr && source != nullptr);
    // A nonzero answer is taken as the fail reason itself and skips the rules below. The arguments
    // are formatted only while logging is on.
    const int scripted = fitcc_record_call("FITCC_PLACEMENT_DIRECTOR", operation,
                                           FMAIN_CALL_RECORDER::is_logging() ? describe(atom_id, constraint, source)
                                                                            : std::string(),
                                           msgr, 0);
    if (scripted != 0)
        return refuse(static_cast<FITCC_FAIL_REASON_ENUM>(scripted), fail_reason);
    if (m_env->get_design()->get_cdb_atom_node(atom_id) == nullptr)
        return refuse(FITCC_FAIL_REASON_ILLEGAL_LOCATION, fail_reason);

    const FMAIN_LOCKED_CONSTRAINT* wanted = constraint->get_effective_locked_constraint();
    std::uint64_t key = 0;
    // Only an exact location is looked up among the holders; a partial location or a region passes
    // on to the later rules.
    if (wanted != nullptr && exact_key(*constraint, key)) {
        // INT_MIN sorts before every other atom id, so the search lands on the first pair with
        // this key and the loop visits each atom that has it.
        for (auto at = std::lower_bound(m_holders.begin(), m_holders.end(), std::pair<std::uint64_t, int>(key, INT_MIN));
             at != m_holders.end() && at->first == key; ++at) {
            const int other = at->second;
            const FMAIN_LOCKED_CONSTRAINT* held = m_constraints.at(other).get_effective_locked_constraint();
            // An atom may ask again for the location it already holds, and a pair that shares only
            // the key is passed over.
            if (other == atom_id || *held != *wanted)
                continue;
            // A site of the device that the other atom cannot take (one of another element, such
            // as a hard block's) is not held by a location of another source than the user's
            // there (the user's stays the user's, and fails on its own).
            const FITCC_DEVICE* device = m_env->get_device();
            // Without a device, a node for the holder or a location known to the device, this
            // exemption does not apply and the location counts as taken.
            const CDB_ATOM_NODE* holder = m_env->get_design()->get_cdb_atom_node(other);
            if (device != nullptr && holder != nullptr &&
                !m_constraints.at(other).get_source().is_source(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT) &&
                device->get_location_index(wanted->get_x(), wanted->get_y(), wanted->get_sub_location()) >= 0 &&
                !device->can_atom_type_be_placed_at_location(holder->get_atom_type(), wanted->get_x(), wanted->get_y(),
                                                             wanted->get_sub_location()))
                continue;
            // A location that the user gave another atom stays that atom's: the messenger learns
            // which atom the placement could not put there.
            const FMAIN_LOCATION_CONSTRAINT& taker = m_constraints.at(other);
            if (msgr != nullptr && taker.get_source().is_source(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT)) {
                const FITCC_DESIGN& design = *m_env->get_design();
                msgr->add_msg(fitcc_location_taken_message(design, *design.get_cdb_atom_node(atom_id), *wanted,
                                                           *design.get_cdb_atom_node(other)));
            }
            return refuse(FITCC_FAIL_REASON_LOCATION_TAKEN, fail_reason);
        }
    }
    const FMAIN_LOCATION_CONSTRAINT* current = get_location_constraint(atom_id);
    // Whatever reason the atom's own constraint stores is replaced by the one given to refuse.
    if (!current->check_constraint(*constraint, *source, fail_reason, msgr))
        return refuse(FITCC_FAIL_REASON_CONTRADICTS_USER_ASSIGNMENT, fail_reason);
    // A later placement does not move an atom away from the one location an earlier placement
    // (of another source) gave it; one that keeps it there (that location, or a partial location
    // or region around it) may be added.
    const FMAIN_LOCKED_CONSTRAINT* placed = current->get_effective_locked_constraint();
    // For example, an atom that another source put at exactly (3, 4, 1) may get a region
    // containing that site, but not (3, 4, 2). A constraint without a locked part passes as well.
    if (placed != nullptr && placed->is_specified_exactly() && current->get_source() != *source &&
        !current->get_source().is_source(FMAIN_CONSTRAINT_SOURCE::USER_ASSIGNMENT) &&
        wanted != nullptr && !wanted->contains(*placed))
        return refuse(FITCC_FAIL_REASON_ILLEGAL_LOCATION, fail_reason);
    for (FITCC_PLACEMENT_MANAGER* manager : m_managers) {
        // Starts afresh for each manager. A refusal that leaves it at none is reported as illegal
        // for the manager, so the caller does not get false together with "no failure".
        FITCC_FAIL_REASON_ENUM reason = FITCC_FAIL_REASON_NONE;
        if (!manager->is_legal_location(atom_id, constraint, &reason, msgr))
            return refuse(reason == FITCC_FAIL_REASON_NONE ? FITCC_FAIL_REASON_ILLEGAL_FOR_MANAGER : reason,
                          fail_reason);
    }
    return true;
}

// Asks what add_location_constraint asks, without the change. The answer holds only until the
// constraints or managers change.
bool FITCC_PLACEMENT_DIRECTOR::may_add_location_constraint(int atom_id, const FMAIN_LOCATION_CONSTRAINT* constraint,
                                                           const FMAIN_CONSTRAINT_SOURCE* source,
                                                           FITCC_FAIL_REASON_ENUM* fail_reason, FITCC_MSGR* msgr)
{
    return check("may_add_location_constraint", atom_id, constraint, source, fail_reason, msgr);
}

// Runs the check itself, so no earlier call of may_add_location_constraint is needed. A refusal
// leaves the constraints as they were.
bool FITCC_PLACEMENT_DIRECTOR::add_location_constraint(int atom_id, const FMAIN_LOCATION_CONSTRAINT* constraint,
                                                       const FMAIN_CONSTRAINT_SOURCE* source,
                                                       FITCC_FAIL_REASON_ENUM* fail_reason, FITCC_MSGR* msgr)
{
    if (!check("add_location_constraint", atom_id, constraint, source, fail_reason, msgr))
        return false;
    const FMAIN_LOCKED_CONSTRAINT* locked = constraint->get_effective_locked_constraint();
    // The new part is merged into a copy, because change still needs the old entry for the
    // snapshot and the index.
    FMAIN_LOCATION_CONSTRAINT changed = *get_location_constraint(atom_id);
    // A constraint without a locked part withdraws what this source had set.
    if (locked == nullptr)
        changed.remove_locked_constraint(*source);
    else
        changed.set_locked_constraint(*locked, *source);
    change(atom_id, changed);
    // The managers hear of it once the map holds the merged result, and they get that result, not
    // the argument.
    for (FITCC_PLACEMENT_MANAGER* manager : m_managers)
        manager->location_constraint_added(atom_id, &m_constraints[atom_id]);
    return true;
}

// Takes over the constraint of an atom that came into the design after the load. It goes through
// change, so restoring an open snapshot undoes it; a manager's refusal alone does not.
bool FITCC_PLACEMENT_DIRECTOR::indicate_atom_was_added_to_netlist(int atom_id, FITCC_FAIL_REASON_ENUM* fail_reason,
                                                                  FITCC_MSGR* msgr)
{
    FMAIN_CALL_RECORDER::record_void("FITCC_PLACEMENT_DIRECTOR", "indicate_atom_was_added_to_netlist",
                                     FMAIN_CALL_RECORDER::arg(atom_id));
    const FITCC_DESIGN* design = m_env->get_design();
    if (design->get_cdb_atom_node(atom_id) == nullptr)
        return refuse(FITCC_FAIL_REASON_ILLEGAL_LOCATION, fail_reason);
    const FMAIN_LOCATION_CONSTRAINT* constraint = design->get_atom_location_constraint(atom_id);
    if (!constraint->is_floating())
        change(atom_id, *constraint);
    for (FITCC_PLACEMENT_MANAGER* manager : m_managers) {
        FITCC_FAIL_REASON_ENUM reason = FITCC_FAIL_REASON_NONE;
        if (!manager->is_legal_new_atom(atom_id, &reason, msgr))
            return refuse(reason == FITCC_FAIL_REASON_NONE ? FITCC_FAIL_REASON_ILLEGAL_FOR_MANAGER : reason,
                          fail_reason);
    }
    return true;
}

// A snapshot starts empty and gathers old values as change meets them, so saving copies no
// constraints. Handles count up and are not given out again after a pop.
int FITCC_PLACEMENT_DIRECTOR::save_snapshot_onto_stack()
{
    m_snapshots.push_back({m_next_snapshot, {}});
    return m_next_snapshot++;
}

// Undoes the changes since the newest snapshot, the only one accepted. The snapshot stays on the
// stack and can be restored again until it is popped.
void FITCC_PLACEMENT_DIRECTOR::restore_snapshot_from_stack(int snapshot)
{
    HALVARDT_ASSERT(!m_snapshots.empty() && m_snapshots.back().handle == snapshot);
    std::vector<BEFORE> before;
    // The notes are taken out first, because change records the values being undone in the same
    // snapshot; those records are dropped below.
    before.swap(m_snapshots.back().before);
    for (const auto& [atom_id, constraint] : before)
        change(atom_id, constraint);
    // Back at the snapshot: nothing changed since it (its storage is kept for what comes).
    before.clear();
    m_snapshots.back().before.swap(before);
    for (FITCC_PLACEMENT_MANAGER* manager : m_managers)
        manager->snapshot_restored();
}

// Gives up the newest snapshot but keeps the constraints as they are. When it was the last one,
// its changes can no longer be undone.
void FITCC_PLACEMENT_DIRECTOR::pop_snapshot_from_stack(int snapshot)
{
    HALVARDT_ASSERT(!m_snapshots.empty() && m_snapshots.back().handle == snapshot);
    // What changed since this snapshot changed since the one below it too: the older value
    // of an atom is the one the snapshot below keeps.
    std::vector<BEFORE> before;
    before.swap(m_snapshots.back().before);
    m_snapshots.pop_back();
    if (m_snapshots.empty() || before.empty())
        return;
    std::vector<BEFORE>& below = m_snapshots.back().before;
    std::vector<BEFORE> merged;
    merged.reserve(below.size() + before.size());
    auto older = below.begin();
    // Both lists are sorted by atom id and are merged in one pass. With 3:A and 7:B below and 3:C
    // and 5:D here, the result is 3:A, 5:D, 7:B; C is dropped because A is older.
    for (BEFORE& entry : before) {
        for (; older != below.end() && older->first < entry.first; ++older)
            merged.push_back(std::move(*older));
        if (older == below.end() || older->first != entry.first)
            merged.push_back(std::move(entry));
    }
    for (; older != below.end(); ++older)
        merged.push_back(std::move(*older));
    below.swap(merged);
}

bool FITCC_PLACEMENT_DIRECTOR::remove_all_snapshots_and_refresh_constraints_from_netlist(
    FITCC_FAIL_REASON_ENUM* fail_reason, FITCC_MSGR* msgr)
{
    // Nonzero means yes here, unlike in check, where it is a reason to refuse.
    const bool scripted = fitcc_record_call("FITCC_PLACEMENT_DIRECTOR",
                                            "remove_all_snapshots_and_refresh_constraints_from_netlist", "", msgr) != 0;
    // The snapshots go before the reload, and both happen even when the call then returns false.
    m_snapshots.clear();
    load_from_design();
    if (!scripted)
        return refuse(FITCC_FAIL_REASON_ILLEGAL_LOCATION, fail_reason);
    for (FITCC_PLACEMENT_MANAGER* manager : m_managers)
        if (!manager->are_refreshed_constraints_legal(msgr))
            return refuse(FITCC_FAIL_REASON_ILLEGAL_FOR_MANAGER, fail_reason);
    return true;
}

// Entries whose atom has left the design are skipped, and atoms without an entry keep what the
// design has for them.
void FITCC_PLACEMENT_DIRECTOR::apply_current_constraints_to_atoms_permanently()
{
    FMAIN_CALL_RECORDER::record_void("FITCC_PLACEMENT_DIRECTOR", "apply_current_constraints_to_atoms_permanently", "");
    FITCC_DESIGN* design = m_env->get_design();
    for (const auto& [atom_id, constraint] : m_constraints)
        if (design->get_cdb_atom_node(atom_id) != nullptr)
            design->set_atom_location_constraint(atom_id, constraint);
}

bool FITCC_PLACEMENT_DIRECTOR::dump_placement(const char* name) const
{
    HALVARDT_ASSERT(name != nullptr);
    FMAIN_CALL_RECORDER::record_void("FITCC_PLACEMENT_DIRECTOR", "dump_placement", name);
    // A name, not a path: the dump stays in its folder.
    const std::string file_name(name);
    if (file_name.empty() || file_name.find('/') != std::string::npos || file_name == "." || file_name == "..")
        return false;
    std::string text;
    const FITCC_DESIGN* design = m_env->get_design();
    for (const auto& [atom_id, constraint] : m_constraints) {
        const CDB_ATOM_NODE* atom = design->get_cdb_atom_node(atom_id);
        if (atom == nullptr)
            continue;
        char source[16];
        std::snprintf(source, sizeof source, "0x%x", constraint.get_source().get_kind());
        // One line for each atom still in the design: id, name, location and source kind,
        // separated by tabs.
        text += std::to_string(atom_id) + "\t" + design->get_atom_name(atom) + "\t" +
                constraint.get_descriptive_location_string() + "\t" + source + "\n";
    }
    const std::string& folder = halvardt_dump_folder();
    // With the folder "out" and the name "run1" this is out/run1.placement.txt; an empty folder
    // leaves a bare file name, relative to the working directory.
    const std::string path = (folder.empty() ? std::string() : folder + "/") + file_name + ".placement.txt";
    return platform_replace_file(path, text) == PLATFORM_WRITE_OK;
}
