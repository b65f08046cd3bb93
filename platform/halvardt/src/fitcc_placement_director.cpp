#include "fitcc_placement_director.h"
#include "fitcc_env.h"
#include "halvardt_internal_error.h"
#include "halvardt_state.h"

#include "platform_file_write.h"

#include <cstdio>
#include <memory>

namespace {

FITCC_PLACEMENT_DIRECTOR* s_director = nullptr;

const char* const REASON_TEXTS[FITCC_FAIL_REASON_MAX] = {
    "no failure",
    "the location is taken by another atom",
    "the location contradicts the user's location assignment",
    "a placement manager does not allow the location",
    "the location cannot take the atom",
};

std::string describe(int atom_id, const FMAIN_LOCATION_CONSTRAINT* constraint, const FMAIN_CONSTRAINT_SOURCE* source)
{
    char kind[16];
    std::snprintf(kind, sizeof kind, "0x%x", source == nullptr ? 0u : source->get_kind());
    return FMAIN_CALL_RECORDER::args({FMAIN_CALL_RECORDER::arg(atom_id),
                                      constraint == nullptr ? std::string("null") : FMAIN_CALL_RECORDER::arg(*constraint),
                                      kind});
}

}  // namespace

const char* fitcc_get_fail_reason_string(FITCC_FAIL_REASON_ENUM reason)
{
    const int value = static_cast<int>(reason);
    return value >= 0 && value < FITCC_FAIL_REASON_MAX ? REASON_TEXTS[value] : "unknown reason";
}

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

void FITCC_PLACEMENT_DIRECTOR::create_director(FITCC_ENV* env)
{
    HALVARDT_ASSERT(env != nullptr);
    HALVARDT_ASSERT(s_director == nullptr);
    s_director = new FITCC_PLACEMENT_DIRECTOR(env);
}

void FITCC_PLACEMENT_DIRECTOR::destroy_director()
{
    delete s_director;
    s_director = nullptr;
}

FITCC_PLACEMENT_DIRECTOR* FITCC_PLACEMENT_DIRECTOR::get_director() { return s_director; }

FITCC_PLACEMENT_DIRECTOR::FITCC_PLACEMENT_DIRECTOR(FITCC_ENV* env) : m_env(env) { load_from_design(); }

FITCC_PLACEMENT_DIRECTOR::~FITCC_PLACEMENT_DIRECTOR() = default;

void FITCC_PLACEMENT_DIRECTOR::load_from_design()
{
    m_constraints.clear();
    const FITCC_DESIGN* design = m_env->get_design();
    for (int id = 0; id <= design->get_max_atom_id(false); ++id) {
        const FMAIN_LOCATION_CONSTRAINT* constraint = design->get_atom_location_constraint(id);
        if (design->get_cdb_atom_node(id) != nullptr && !constraint->is_floating())
            m_constraints[id] = *constraint;
    }
}

void FITCC_PLACEMENT_DIRECTOR::add_placement_manager(FITCC_PLACEMENT_MANAGER* manager)
{
    HALVARDT_ASSERT(manager != nullptr);
    m_managers.push_back(manager);
}

void FITCC_PLACEMENT_DIRECTOR::remove_all_placement_managers() { m_managers.clear(); }

const FMAIN_LOCATION_CONSTRAINT* FITCC_PLACEMENT_DIRECTOR::get_location_constraint(int atom_id) const
{
    static const FMAIN_LOCATION_CONSTRAINT floating;
    const auto found = m_constraints.find(atom_id);
    return found == m_constraints.end() ? &floating : &found->second;
}

bool FITCC_PLACEMENT_DIRECTOR::refuse(FITCC_FAIL_REASON_ENUM reason, FITCC_FAIL_REASON_ENUM* fail_reason) const
{
    if (fail_reason != nullptr)
        *fail_reason = reason;
    return false;
}

bool FITCC_PLACEMENT_DIRECTOR::check(const char* operation, int atom_id, const FMAIN_LOCATION_CONSTRAINT* constraint,
                                     const FMAIN_CONSTRAINT_SOURCE* source, FITCC_FAIL_REASON_ENUM* fail_reason,
                                     FITCC_MSGR* msgr)
{
    HALVARDT_ASSERT(constraint != nullptr && source != nullptr);
    const int scripted =
        fitcc_record_call("FITCC_PLACEMENT_DIRECTOR", operation, describe(atom_id, constraint, source), msgr, 0);
    if (scripted != 0)
        return refuse(static_cast<FITCC_FAIL_REASON_ENUM>(scripted), fail_reason);
    if (m_env->get_design()->get_cdb_atom_node(atom_id) == nullptr)
        return refuse(FITCC_FAIL_REASON_ILLEGAL_LOCATION, fail_reason);

    const FMAIN_LOCKED_CONSTRAINT* wanted = constraint->get_effective_locked_constraint();
    if (wanted != nullptr && wanted->is_specified_exactly()) {
        for (const auto& [other, current] : m_constraints) {
            const FMAIN_LOCKED_CONSTRAINT* held = current.get_effective_locked_constraint();
            if (other != atom_id && held != nullptr && held->is_specified_exactly() && *held == *wanted)
                return refuse(FITCC_FAIL_REASON_LOCATION_TAKEN, fail_reason);
        }
    }
    if (!get_location_constraint(atom_id)->check_constraint(*constraint, *source, fail_reason, msgr))
        return refuse(FITCC_FAIL_REASON_CONTRADICTS_USER_ASSIGNMENT, fail_reason);
    for (FITCC_PLACEMENT_MANAGER* manager : m_managers) {
        FITCC_FAIL_REASON_ENUM reason = FITCC_FAIL_REASON_NONE;
        if (!manager->is_legal_location(atom_id, constraint, &reason, msgr))
            return refuse(reason == FITCC_FAIL_REASON_NONE ? FITCC_FAIL_REASON_ILLEGAL_FOR_MANAGER : reason,
                          fail_reason);
    }
    return true;
}

bool FITCC_PLACEMENT_DIRECTOR::may_add_location_constraint(int atom_id, const FMAIN_LOCATION_CONSTRAINT* constraint,
                                                           const FMAIN_CONSTRAINT_SOURCE* source,
                                                           FITCC_FAIL_REASON_ENUM* fail_reason, FITCC_MSGR* msgr)
{
    return check("may_add_location_constraint", atom_id, constraint, source, fail_reason, msgr);
}

bool FITCC_PLACEMENT_DIRECTOR::add_location_constraint(int atom_id, const FMAIN_LOCATION_CONSTRAINT* constraint,
                                                       const FMAIN_CONSTRAINT_SOURCE* source,
                                                       FITCC_FAIL_REASON_ENUM* fail_reason, FITCC_MSGR* msgr)
{
    if (!check("add_location_constraint", atom_id, constraint, source, fail_reason, msgr))
        return false;
    const FMAIN_LOCKED_CONSTRAINT* locked = constraint->get_effective_locked_constraint();
    if (locked == nullptr)
        m_constraints[atom_id].remove_locked_constraint(*source);
    else
        m_constraints[atom_id].set_locked_constraint(*locked, *source);
    for (FITCC_PLACEMENT_MANAGER* manager : m_managers)
        manager->location_constraint_added(atom_id, &m_constraints[atom_id]);
    return true;
}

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
        m_constraints[atom_id] = *constraint;
    for (FITCC_PLACEMENT_MANAGER* manager : m_managers) {
        FITCC_FAIL_REASON_ENUM reason = FITCC_FAIL_REASON_NONE;
        if (!manager->is_legal_new_atom(atom_id, &reason, msgr))
            return refuse(reason == FITCC_FAIL_REASON_NONE ? FITCC_FAIL_REASON_ILLEGAL_FOR_MANAGER : reason,
                          fail_reason);
    }
    return true;
}

int FITCC_PLACEMENT_DIRECTOR::save_snapshot_onto_stack()
{
    m_snapshots.push_back({m_next_snapshot, m_constraints});
    return m_next_snapshot++;
}

void FITCC_PLACEMENT_DIRECTOR::restore_snapshot_from_stack(int snapshot)
{
    HALVARDT_ASSERT(!m_snapshots.empty() && m_snapshots.back().handle == snapshot);
    m_constraints = m_snapshots.back().constraints;
    for (FITCC_PLACEMENT_MANAGER* manager : m_managers)
        manager->snapshot_restored();
}

void FITCC_PLACEMENT_DIRECTOR::pop_snapshot_from_stack(int snapshot)
{
    HALVARDT_ASSERT(!m_snapshots.empty() && m_snapshots.back().handle == snapshot);
    m_snapshots.pop_back();
}

bool FITCC_PLACEMENT_DIRECTOR::remove_all_snapshots_and_refresh_constraints_from_netlist(
    FITCC_FAIL_REASON_ENUM* fail_reason, FITCC_MSGR* msgr)
{
    const bool scripted = fitcc_record_call("FITCC_PLACEMENT_DIRECTOR",
                                            "remove_all_snapshots_and_refresh_constraints_from_netlist", "", msgr) != 0;
    m_snapshots.clear();
    load_from_design();
    if (!scripted)
        return refuse(FITCC_FAIL_REASON_ILLEGAL_LOCATION, fail_reason);
    for (FITCC_PLACEMENT_MANAGER* manager : m_managers)
        if (!manager->are_refreshed_constraints_legal(msgr))
            return refuse(FITCC_FAIL_REASON_ILLEGAL_FOR_MANAGER, fail_reason);
    return true;
}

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
        text += std::to_string(atom_id) + "\t" + design->get_atom_name(atom) + "\t" +
                constraint.get_descriptive_location_string() + "\t" + source + "\n";
    }
    const std::string& folder = halvardt_dump_folder();
    const std::string path = (folder.empty() ? std::string() : folder + "/") + file_name + ".placement.txt";
    return platform_replace_file(path, text) == PLATFORM_WRITE_OK;
}
