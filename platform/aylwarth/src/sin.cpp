/*
 * Answers the I/O simulation, I/O standard, pad, delay tree and legality questions by looking them
 * up in one process-wide SOURCE record; nothing is computed from a netlist. Installers and test
 * setters write into that record, and the simulation results and DAGs handed out are copies that
 * the caller owns. Writes that change a digested answer go through changed_source, which drops the
 * kept digest so that the next question takes it anew. To simulate, a process model must first be
 * installed or added, then allocated, and then exchanged for its manager.
 */
#include "sin.h"
#include "sin_test.h"

#include "platform_content_digest.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <map>
#include <mutex>
#include <memory>
#include <tuple>

namespace
{

using MODEL_KEY = std::pair<int, int>;  // timing model, corner

// What was set for one pad, kept under the pad's address. A pad without an entry is answered with
// -1 for both loads and ACF_ENUM_VALUE_NONE for the end point.
struct PAD
{
    double load;
    double fmax_load;
    int endpoint;
};

// The state behind the answers, replaced as a whole by sin_test_reset. The maps are ordered, so
// the digest walks their entries by key, whatever the order of the installs. The load, unload and
// live counts and the legality fields are bookkeeping or test answers that the digest leaves out.
struct SOURCE
{
    bool legality_result = true;
    int legality_checks = 0;
    bool db_available = true;
    std::map<MODEL_KEY, std::unique_ptr<SIN_SIMULATION_MANAGER>> managers;  // null: model without manager
    // By kind, atom or netlist address, model and corner; holds success and the values in seconds.
    // The address only serves as a key and is not followed, so null is a valid key too.
    std::map<std::tuple<int, const void*, int, int>, std::pair<bool, std::vector<double>>> results;
    std::map<std::tuple<int, int, int>, std::vector<double>> installed;  // by kind, model, corner
    std::map<int, int> voltages;
    // First is the answer of is_differential, second that of is_true_differential.
    std::map<int, std::pair<bool, bool>> differential;
    std::map<const void*, PAD> pads;
    // By name and family; the bool tells whether the DAG has a tree.
    std::map<std::pair<std::string, int>, std::pair<std::vector<std::pair<std::vector<int>, float>>, bool>> dags;
    std::map<std::string, int> enums;
    std::map<MODEL_KEY, int> loads;
    std::map<MODEL_KEY, int> unloads;
    // Raised by sin_allocate_process_model and lowered by SIN_FACTORY::destroy.
    int live_models = 0;
    // The digest of what the simulations and values answer (sin_get_data_digest), taken anew at
    // the first question after a change (every installer and test setter clears `digest_kept`).
    bool digest_kept = false;
    std::uint64_t digest[2] = {0, 0};
};

// lookup searches `results`, keyed with the test numbers, and `installed`, keyed with the library
// numbers, by the same int kind. If the enums drifted apart, a simulation would pick up the data
// of another kind.
static_assert(static_cast<int>(SIN_TEST_OUTPUT) == SIN_SIMULATION_OUTPUT &&
                  static_cast<int>(SIN_TEST_OUTPUT_ENABLE) == SIN_SIMULATION_OUTPUT_ENABLE &&
                  static_cast<int>(SIN_TEST_INPUT) == SIN_SIMULATION_INPUT,
              "the installed and the test simulations share their numbers");

SOURCE& source()
{
    static SOURCE* s = new SOURCE;  // never destroyed: usable from any static destructor
    return *s;
}

// The source, for a change of what it answers.
SOURCE& changed_source()
{
    SOURCE& s = source();
    // Cleared before the caller writes through the returned reference. A change must therefore not
    // overlap a digest question in another thread, or a digest of the old data would be kept as
    // current.
    s.digest_kept = false;
    return s;
}

// A buffer's place in the digest: its address (the test interface's results and pads are keyed
// by the atom or netlist object, which may be gone by the question; they hold in this process).
std::int64_t atom_key(int, const void* atom)
{
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(atom));
}

// Adds the count before the values, so that neighbouring lists cannot run together: {1}, {2} and
// {1, 2}, {} hold the same numbers but digest differently.
void digest_values(PLATFORM_CONTENT_DIGEST& d, const std::vector<double>& values)
{
    d.add_int(static_cast<std::int64_t>(values.size()));
    for (double v : values)
        d.add_double(v);
}

// Digests every map as its size followed by its entries in key order. A new SOURCE field that
// changes an answer must be added here, and its setter must use changed_source, or two different
// worlds would share a digest.
void digest_source(const SOURCE& s, std::uint64_t (&digest)[2])
{
    PLATFORM_CONTENT_DIGEST d;
    d.add_int(s.db_available);
    d.add_int(static_cast<std::int64_t>(s.managers.size()));
    for (const auto& [key, manager] : s.managers)
    {
        d.add_int(key.first);
        d.add_int(key.second);
        // Only the presence of a manager counts. Its loaded flag changes no simulation answer, so
        // load and unload leave the digest as it is.
        d.add_int(manager != nullptr);
    }
    d.add_int(static_cast<std::int64_t>(s.results.size()));
    for (const auto& [key, result] : s.results)
    {
        d.add_int(std::get<0>(key));
        d.add_int(atom_key(std::get<0>(key), std::get<1>(key)));
        d.add_int(std::get<2>(key));
        d.add_int(std::get<3>(key));
        d.add_int(result.first);
        digest_values(d, result.second);
    }
    d.add_int(static_cast<std::int64_t>(s.installed.size()));
    for (const auto& [key, values] : s.installed)
    {
        d.add_int(std::get<0>(key));
        d.add_int(std::get<1>(key));
        d.add_int(std::get<2>(key));
        digest_values(d, values);
    }
    d.add_int(static_cast<std::int64_t>(s.voltages.size()));
    for (const auto& [standard, millivolts] : s.voltages)
    {
        d.add_int(standard);
        d.add_int(millivolts);
    }
    d.add_int(static_cast<std::int64_t>(s.differential.size()));
    for (const auto& [standard, kinds] : s.differential)
    {
        d.add_int(standard);
        d.add_int(kinds.first);
        d.add_int(kinds.second);
    }
    d.add_int(static_cast<std::int64_t>(s.pads.size()));
    for (const auto& [pad, values] : s.pads)
    {
        d.add_int(atom_key(SIN_SIMULATION_OUTPUT, pad));
        d.add_double(values.load);
        d.add_double(values.fmax_load);
        d.add_int(values.endpoint);
    }
    d.add_int(static_cast<std::int64_t>(s.dags.size()));
    for (const auto& [key, dag] : s.dags)
    {
        d.add_text(key.first);
        d.add_int(key.second);
        d.add_int(dag.second);
        d.add_int(static_cast<std::int64_t>(dag.first.size()));
        for (const auto& [path, value] : dag.first)
        {
            d.add_int(static_cast<std::int64_t>(path.size()));
            for (int k : path)
                d.add_int(k);
            d.add_double(value);
        }
    }
    d.add_int(static_cast<std::int64_t>(s.enums.size()));
    for (const auto& [name, value] : s.enums)
    {
        d.add_text(name);
        d.add_int(value);
    }
    d.finish(digest);
}

SIN_DB_MANAGER s_db_manager;

MODEL_KEY key_of(const SIN_PROCESS_MODEL* m)
{
    return {m->get_timing_model(), m->get_timing_corner()};
}

}  // namespace

double SIN_SIMULATION_RESULTS::get_value(int i) const
{
    return i >= 0 && i < get_num_values() ? m_values[static_cast<std::size_t>(i)] : -1.0;
}

// Converts seconds to picoseconds: 2.25e-10 * 1e12 rounds to 225. The 2e9 limit keeps the result
// inside an int, whose maximum is 2147483647; NaN, infinity and larger magnitudes give -1. A
// stored -1.0 second becomes -1e12 ps and so gives -1 as well.
int SIN_SIMULATION_RESULTS::get_int_value(int i) const
{
    if (i < 0 || i >= get_num_values())
        return -1;
    const double ps = m_values[static_cast<std::size_t>(i)] * 1e12;
    return std::isfinite(ps) && std::fabs(ps) < 2e9 ? static_cast<int>(std::lround(ps)) : -1;
}

// Null is accepted and leaves the count alone. Deleting a model directly instead would leave it
// counted as alive.
void SIN_FACTORY::destroy(SIN_PROCESS_MODEL* model)
{
    if (model != nullptr)
        --source().live_models;
    delete model;
}

// Counts every call, also when the manager is already loaded, whereas sin_unload_manager counts
// only a change from loaded to unloaded.
bool SIN_SIMULATION_MANAGER::load()
{
    m_loaded = true;
    ++source().loads[{m_model, m_corner}];
    return true;
}

// Takes the atom's own result first, then the installed values of the kind, model and corner, then
// null. An own result that records a failure still wins over installed values. The loaded flag is
// not consulted, so a simulation answers before load as well.
SIN_SIMULATION_RESULTS* SIN_SIMULATION_MANAGER::lookup(int kind, const void* atom) const
{
    const auto& results = source().results;
    const auto it = results.find({kind, atom, m_model, m_corner});
    if (it != results.end())
        return new SIN_SIMULATION_RESULTS(it->second.first, it->second.second);
    const auto installed = source().installed.find({kind, m_model, m_corner});
    if (installed == source().installed.end())
        return nullptr;
    // Installed data carries no success flag; having it means success.
    return new SIN_SIMULATION_RESULTS(true, installed->second);
}

SIN_SIMULATION_RESULTS* SIN_SIMULATION_MANAGER::simulate_netlist(const CDB_ATOM_NETLIST* netlist)
{
    return lookup(SIN_TEST_NETLIST, netlist);
}

SIN_SIMULATION_RESULTS* SIN_SIMULATION_MANAGER::simulate_output(const CDB_ATOM_NODE* obuf)
{
    return lookup(SIN_TEST_OUTPUT, obuf);
}

SIN_SIMULATION_RESULTS* SIN_SIMULATION_MANAGER::simulate_output_enable(const CDB_ATOM_NODE* obuf)
{
    return lookup(SIN_TEST_OUTPUT_ENABLE, obuf);
}

SIN_SIMULATION_RESULTS* SIN_SIMULATION_MANAGER::simulate_input(const CDB_ATOM_NODE* ibuf)
{
    return lookup(SIN_TEST_INPUT, ibuf);
}

void SIN_SIMULATION_MANAGER::release_results(SIN_SIMULATION_RESULTS* results)
{
    delete results;
}

// Gives null for a null model, for a model and corner without an entry, and for an entry added
// without a manager. The manager belongs to the source, so the caller must not delete it.
SIN_SIMULATION_MANAGER* SIN_DB_MANAGER::get_simulation_manager(const SIN_PROCESS_MODEL* model)
{
    if (model == nullptr)
        return nullptr;
    const auto it = source().managers.find(key_of(model));
    return it != source().managers.end() ? it->second.get() : nullptr;
}

void SIN_DB_MANAGER::release_process_model(SIN_PROCESS_MODEL* model)
{
    SIN_FACTORY::destroy(model);
}

// Both arguments are ignored: there is one manager object, and only db_available decides whether
// it is given. The object holds no data of its own.
SIN_DB_MANAGER* sin_get_db_manager(const char* /*name*/, bool /*create*/)
{
    return source().db_available ? &s_db_manager : nullptr;
}

// Asks only whether the entry exists, so a model added without a manager can be allocated too.
// Nothing is counted when the answer is null.
SIN_PROCESS_MODEL* sin_allocate_process_model(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner)
{
    if (source().managers.count({model, corner}) == 0)
        return nullptr;
    ++source().live_models;
    return new SIN_PROCESS_MODEL(model, corner);
}

// Adds an entry only where none exists. Replacing one would destroy a manager that callers may
// still point to, along with its loaded flag. An entry whose manager is null also counts as
// existing and stays null.
void sin_install_process_model(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner)
{
    if (changed_source().managers.count({model, corner}) == 0)
        source().managers[{model, corner}] = std::make_unique<SIN_SIMULATION_MANAGER>(model, corner);
}

void sin_install_simulation_result(SIN_SIMULATION_KIND kind, dat_timing_models model, DEV_TIMING_MODEL_ENUM corner,
                                   const std::vector<double>& values)
{
    changed_source().installed[{kind, model, corner}] = values;
}

// Drops the installed values and all DAGs. The managers, the results set for single atoms, the
// voltages, pads and enum names stay.
void sin_clear_installed_data()
{
    SOURCE& s = changed_source();
    s.installed.clear();
    s.dags.clear();
}

void sin_get_data_digest(std::uint64_t (&digest)[2])
{
    SOURCE& s = source();
    // Questions may come from several threads at once (one per timing model): the first after a
    // change digests, the others wait for it.
    static std::mutex* const digesting = new std::mutex;  // never destroyed: usable at exit
    // Held over both the test of digest_kept and the copy out, so a thread sees either no digest
    // and takes it, or a finished one.
    const std::lock_guard<std::mutex> hold(*digesting);
    if (!s.digest_kept)
    {
        digest_source(s, s.digest);
        s.digest_kept = true;
    }
    digest[0] = s.digest[0];
    digest[1] = s.digest[1];
}

// Does nothing for a null model, a missing manager or one that is not loaded, so a second unload
// in a row is not counted. The manager object itself stays and can be loaded again.
void sin_unload_manager(SIN_PROCESS_MODEL* model)
{
    SIN_SIMULATION_MANAGER* manager = s_db_manager.get_simulation_manager(model);
    if (manager == nullptr || !manager->m_loaded)
        return;
    manager->m_loaded = false;
    ++source().unloads[key_of(model)];
}

int SIN_VALUE_UTILS::get_io_voltage(DEV_IO_STANDARD_ENUM standard)
{
    const auto it = source().voltages.find(standard);
    return it != source().voltages.end() ? it->second : -1;
}

double SIN_VALUE_UTILS::get_io_output_load(const CDB_ATOM_NODE* pad)
{
    const auto it = source().pads.find(pad);
    return it != source().pads.end() ? it->second.load : -1.0;
}

double SIN_VALUE_UTILS::get_io_output_load_for_fmax_derating(const CDB_ATOM_NODE* pad)
{
    const auto it = source().pads.find(pad);
    return it != source().pads.end() ? it->second.fmax_load : -1.0;
}

ACF_ENUM_VALUE_ENUM SIN_VALUE_UTILS::get_output_io_timing_endpoint(const CDB_ATOM_NODE* pad)
{
    const auto it = source().pads.find(pad);
    return it != source().pads.end() ? static_cast<ACF_ENUM_VALUE_ENUM>(it->second.endpoint) : ACF_ENUM_VALUE_NONE;
}

bool SIN_VALUE_UTILS::is_differential(DEV_IO_STANDARD_ENUM standard)
{
    const auto it = source().differential.find(standard);
    return it != source().differential.end() && it->second.first;
}

bool SIN_VALUE_UTILS::is_true_differential(DEV_IO_STANDARD_ENUM standard)
{
    const auto it = source().differential.find(standard);
    return it != source().differential.end() && it->second.second;
}

namespace
{
constexpr int MAX_KEYS = 16;

// Reads n ints from the argument list. For n outside 1..16 it reads none and returns an empty key,
// which find_value treats as missing. The caller keeps va_start and va_end, and must not read from
// `args` after this call.
std::vector<int> collect(int n, va_list args)
{
    std::vector<int> key;
    if (n < 1 || n > MAX_KEYS)
        return key;
    for (int i = 0; i < n; ++i)
        key.push_back(va_arg(args, int));
    return key;
}

// Binary search, so m_values must be sorted by key. lower_bound gives the first entry not below
// the key, which may be another one: {595, 435, 221} lands on {595, 435, 221, 5}, and the equality
// test rejects it. The pointer holds until m_values changes.
const std::pair<std::vector<int>, float>* find_value(const SIN_MICRO_TNODES_TREE& tree, const std::vector<int>& key)
{
    if (key.empty())
        return nullptr;
    const auto it = std::lower_bound(tree.m_values.begin(), tree.m_values.end(), key,
                                     [](const auto& entry, const std::vector<int>& k) { return entry.first < k; });
    return it != tree.m_values.end() && it->first == key ? &*it : nullptr;
}
}  // namespace

bool SIN_MICRO_TNODES_TREE::data_exists(const std::vector<int>& key) const
{
    return find_value(*this, key) != nullptr;
}

float SIN_MICRO_TNODES_TREE::get_data(const std::vector<int>& key) const
{
    const auto* entry = find_value(*this, key);
    return entry != nullptr ? entry->second : -1.0f;
}

bool SIN_MICRO_TNODES_TREE::data_exists(int n, ...) const
{
    va_list args;
    va_start(args, n);
    const std::vector<int> key = collect(n, args);
    va_end(args);
    return data_exists(key);
}

float SIN_MICRO_TNODES_TREE::get_data(int n, ...) const
{
    va_list args;
    va_start(args, n);
    const std::vector<int> key = collect(n, args);
    va_end(args);
    return get_data(key);
}

// Copies the stored values into a new DAG, so later installs do not alter a DAG already read. Null
// for a null name or an unknown name and family.
SIN_MICRO_TNODES_DAG* SIN_MICRO_TNODES_DAG::read_dag_from_pdb(const char* name, DEV_FAMILY_ENUM family)
{
    if (name == nullptr)
        return nullptr;
    const auto it = source().dags.find({name, family});
    if (it == source().dags.end())
        return nullptr;
    auto* dag = new SIN_MICRO_TNODES_DAG();
    dag->m_tree.m_values = it->second.first;
    // Installed values may come in any order, but find_value needs them sorted. Pairs compare by
    // key and then by value, so of two entries with the same key the smaller value is the one
    // found.
    std::sort(dag->m_tree.m_values.begin(), dag->m_tree.m_values.end());
    dag->m_has_tree = it->second.second;
    return dag;
}

void sin_install_micro_tnodes_dag(const char* name, DEV_FAMILY_ENUM family,
                                  const std::vector<std::pair<std::vector<int>, float>>& values)
{
    // A null name cannot become a std::string key, so the call is ignored and the kept digest
    // stays.
    if (name != nullptr)
        changed_source().dags[{name, family}] = {values, true};
}

SIN_MICRO_TNODES_ENUM sin_get_sin_micro_tnodes_enum_by_string(const char* name)
{
    if (name == nullptr)
        return SIN_MICRO_TNODES_INVALID;
    const auto it = source().enums.find(name);
    return it != source().enums.end() ? static_cast<SIN_MICRO_TNODES_ENUM>(it->second) : SIN_MICRO_TNODES_INVALID;
}

// ---- Test interface -------------------------------------------------------------------------

void sin_test_set_db_manager_available(bool available)
{
    changed_source().db_available = available;
}

// Unlike sin_install_process_model, this replaces an existing entry and destroys its manager, so
// pointers to that manager end here.
void sin_test_add_process_model(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner, bool with_manager)
{
    changed_source().managers[{model, corner}] = with_manager ? std::make_unique<SIN_SIMULATION_MANAGER>(model, corner) : nullptr;
}

void sin_test_set_result(SIN_TEST_SIMULATION kind, const void* atom, dat_timing_models model,
                         DEV_TIMING_MODEL_ENUM corner, bool success, const std::vector<double>& values)
{
    changed_source().results[{kind, atom, model, corner}] = {success, values};
}

void sin_test_set_io_voltage(DEV_IO_STANDARD_ENUM standard, int millivolts)
{
    changed_source().voltages[standard] = millivolts;
}

void sin_test_set_differential(DEV_IO_STANDARD_ENUM standard, bool differential, bool true_differential)
{
    changed_source().differential[standard] = {differential, true_differential};
}

void sin_test_set_pad(const CDB_ATOM_NODE* pad, double output_load, double fmax_load, int endpoint)
{
    changed_source().pads[pad] = {output_load, fmax_load, endpoint};
}

void sin_test_set_dag(const std::string& name, DEV_FAMILY_ENUM family,
                      const std::vector<std::pair<std::vector<int>, float>>& values, bool has_tree)
{
    changed_source().dags[{name, family}] = {values, has_tree};
}

void sin_test_set_micro_tnodes_enum(const std::string& name, int value)
{
    changed_source().enums[name] = value;
}

int sin_test_get_load_count(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner)
{
    const auto it = source().loads.find({model, corner});
    return it != source().loads.end() ? it->second : 0;
}

int sin_test_get_unload_count(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner)
{
    const auto it = source().unloads.find({model, corner});
    return it != source().unloads.end() ? it->second : 0;
}

int sin_test_get_live_process_models()
{
    return source().live_models;
}

// Assigns a fresh SOURCE into the same object. This destroys all simulation managers and sets the
// live count to 0, so process models should be given back before it. The legality checker lives
// outside the source and stays.
void sin_test_reset()
{
    source() = SOURCE();
}

namespace {

std::unique_ptr<SIN_LEGALITY_CHECKER> s_legality_checker;

}  // namespace

// Later calls return the same object until destroy_utility, which ends every pointer given out
// before. The constructor is private, so the object is made with new here and not with
// std::make_unique.
SIN_LEGALITY_CHECKER* SIN_LEGALITY_CHECKER::create_utility()
{
    if (s_legality_checker == nullptr)
        s_legality_checker.reset(new SIN_LEGALITY_CHECKER());
    return s_legality_checker.get();
}

void SIN_LEGALITY_CHECKER::destroy_utility() { s_legality_checker.reset(); }

// Counts every check, also that of a null netlist, which is not legal whatever the set answer is.
bool SIN_LEGALITY_CHECKER::work(const CDB_ATOM_NETLIST* netlist) const
{
    ++source().legality_checks;
    return netlist != nullptr && source().legality_result;
}

void sin_test_set_legality_result(bool legal) { source().legality_result = legal; }
int sin_test_get_legality_checks() { return source().legality_checks; }
bool sin_test_legality_checker_exists() { return s_legality_checker != nullptr; }
