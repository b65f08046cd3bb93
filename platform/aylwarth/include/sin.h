// The I/O process models: simulations of I/O buffers per timing model and corner, I/O
// standard values, and the IP-to-IP delay data of a die (micro-tnodes DAG).
//
// Everything this library answers comes from its result source, which a test fills through
// sin_test.h; an answer the source does not hold is a null result, a failed simulation, a
// missing manager or process model, or -1.
//
// Ownership: sin_allocate_process_model and the simulations give new objects that the caller
// releases (SIN_FACTORY::destroy, SIN_SIMULATION_MANAGER::release_results); a DAG from
// read_dag_from_pdb belongs to the caller.  The database manager is a single instance.
// Threads: one thread at a time.
#pragma once

#include "acf_manager.h"
#include "cdb_atom_netlist.h"
#include "dat_timing_models.h"
#include "dstr_translator_enums_auto.h"

#include <cstdint>
#include <vector>

#define AYLWARTH_EXPORT __attribute__((visibility("default")))

enum SIN_MICRO_TNODES_ENUM : int
{
    SIN_MICRO_TNODES_INVALID = -1
};

class AYLWARTH_EXPORT SIN_PROCESS_MODEL
{
public:
    SIN_PROCESS_MODEL(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner) : m_model(model), m_corner(corner) {}
    dat_timing_models get_timing_model() const { return m_model; }
    DEV_TIMING_MODEL_ENUM get_timing_corner() const { return m_corner; }

private:
    dat_timing_models m_model;
    DEV_TIMING_MODEL_ENUM m_corner;
};

class AYLWARTH_EXPORT SIN_FACTORY
{
public:
    static void destroy(SIN_PROCESS_MODEL* model);
};

// The result of one simulation: success and numbered values in seconds.
class AYLWARTH_EXPORT SIN_SIMULATION_RESULTS
{
public:
    SIN_SIMULATION_RESULTS(bool success, std::vector<double> values) : m_success(success), m_values(std::move(values)) {}
    bool get_simulation_success() const { return m_success; }
    int get_num_values() const { return static_cast<int>(m_values.size()); }
    // Value i in seconds; -1 for a number the result does not hold.
    double get_value(int i) const;
    // Value i in whole picoseconds (rounded); -1 for a number the result does not hold.
    int get_int_value(int i) const;

private:
    bool m_success;
    std::vector<double> m_values;
};

class AYLWARTH_EXPORT SIN_SIMULATION_MANAGER
{
public:
    SIN_SIMULATION_MANAGER(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner) : m_model(model), m_corner(corner) {}
    // Loads the manager's simulation data; true.
    bool load();
    bool is_loaded() const { return m_loaded; }
    // Simulations: a new result object, or null when the source holds none.
    SIN_SIMULATION_RESULTS* simulate_netlist(const CDB_ATOM_NETLIST* netlist);
    SIN_SIMULATION_RESULTS* simulate_output(const CDB_ATOM_NODE* obuf);
    SIN_SIMULATION_RESULTS* simulate_output_enable(const CDB_ATOM_NODE* obuf);
    SIN_SIMULATION_RESULTS* simulate_input(const CDB_ATOM_NODE* ibuf);
    void release_results(SIN_SIMULATION_RESULTS* results);

private:
    friend void sin_unload_manager(SIN_PROCESS_MODEL*);
    SIN_SIMULATION_RESULTS* lookup(int kind, const void* atom) const;
    dat_timing_models m_model;
    DEV_TIMING_MODEL_ENUM m_corner;
    bool m_loaded = false;
};

class AYLWARTH_EXPORT SIN_DB_MANAGER
{
public:
    // The simulation manager of a process model (owned by the database manager), or null.
    SIN_SIMULATION_MANAGER* get_simulation_manager(const SIN_PROCESS_MODEL* model);
    // Hands a process model back (deletes it).
    void release_process_model(SIN_PROCESS_MODEL* model);
};

AYLWARTH_EXPORT SIN_DB_MANAGER* sin_get_db_manager(const char* name, bool create);
AYLWARTH_EXPORT SIN_PROCESS_MODEL* sin_allocate_process_model(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner);
// Unloads the simulation manager of a process model.
AYLWARTH_EXPORT void sin_unload_manager(SIN_PROCESS_MODEL* model);
// The installed I/O data of a caller's world: the process model of a timing model and corner
// exists from now on, with its simulation manager (which answers no simulation until results are
// given).  A model and corner that already have a process model keep it as it is.
AYLWARTH_EXPORT void sin_install_process_model(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner);

// What a simulation simulates.
enum SIN_SIMULATION_KIND : int
{
    SIN_SIMULATION_NETLIST = 0,
    SIN_SIMULATION_OUTPUT = 1,         // values 0 .. 3: rise and fall delay, then the same at the pin's end point
    SIN_SIMULATION_OUTPUT_ENABLE = 2,  // values 4 .. 7: tzh, tzl, thz, tlz; 8 .. 11 the same at the end point
    SIN_SIMULATION_INPUT = 3           // values 4, 5: rise and fall delay
};
// The installed simulation data of a caller's world: from now on every simulation of `kind` for
// the model and corner that has no result of its own for its buffer (or netlist) succeeds with
// `values` (seconds).  An install again replaces the values.
AYLWARTH_EXPORT void sin_install_simulation_result(SIN_SIMULATION_KIND kind, dat_timing_models model,
                                                   DEV_TIMING_MODEL_ENUM corner, const std::vector<double>& values);
// A new world: every simulation result and IP-to-IP DAG installed so far is dropped (process
// models and their managers stay, as callers may hold them); install the new world's results
// after it.
AYLWARTH_EXPORT void sin_clear_installed_data();
// The digest of everything the simulations and values answer now (process models, installed and
// per-buffer results, I/O standard values, pads, DAGs, micro-tnode names): kept, and taken anew
// at the first question after a change.  The same installed data gives the same digest in every
// process; what the test interface keys by a buffer's address holds in its process only.
AYLWARTH_EXPORT void sin_get_data_digest(std::uint64_t (&digest)[2]);

class AYLWARTH_EXPORT SIN_VALUE_UTILS
{
public:
    // Millivolts; -1 for a standard the source does not know.
    static int get_io_voltage(DEV_IO_STANDARD_ENUM standard);
    // Output loads assigned to a pad, in picofarads; -1 when none.
    static double get_io_output_load(const CDB_ATOM_NODE* pad);
    static double get_io_output_load_for_fmax_derating(const CDB_ATOM_NODE* pad);
    // The output timing end point of a pad; ACF_ENUM_VALUE_NONE when none.
    static ACF_ENUM_VALUE_ENUM get_output_io_timing_endpoint(const CDB_ATOM_NODE* pad);
    static bool is_differential(DEV_IO_STANDARD_ENUM standard);
    static bool is_true_differential(DEV_IO_STANDARD_ENUM standard);
};

// The micro-tnodes tree: values in picoseconds by a key of n integers.
class AYLWARTH_EXPORT SIN_MICRO_TNODES_TREE
{
public:
    // data_exists(n, k1, ..., kn) and get_data(n, k1, ..., kn) take n int keys; n must be 1..16
    // (else no data).  get_data of a missing key is -1.
    bool data_exists(int n, ...) const;
    float get_data(int n, ...) const;
    bool data_exists(const std::vector<int>& key) const;
    float get_data(const std::vector<int>& key) const;

    std::vector<std::pair<std::vector<int>, float>> m_values;  // sorted by key
};

class AYLWARTH_EXPORT SIN_MICRO_TNODES_DAG
{
public:
    // The DAG of a die's IP-to-IP database name and family, or null.  The caller owns it.
    static SIN_MICRO_TNODES_DAG* read_dag_from_pdb(const char* name, DEV_FAMILY_ENUM family);
    const SIN_MICRO_TNODES_TREE* get_micro_tree() const { return m_has_tree ? &m_tree : nullptr; }

    SIN_MICRO_TNODES_TREE m_tree;
    bool m_has_tree = true;
};

// The installed IP-to-IP delay database of a caller's world: from now on read_dag_from_pdb gives,
// for the name and family, a DAG whose tree holds `values` (keys of 1 .. 16 integers, picoseconds).
// A later call for the same name and family replaces the values.
AYLWARTH_EXPORT void sin_install_micro_tnodes_dag(const char* name, DEV_FAMILY_ENUM family,
                                                  const std::vector<std::pair<std::vector<int>, float>>& values);

// The key of a block or port name; SIN_MICRO_TNODES_INVALID when unknown.
AYLWARTH_EXPORT SIN_MICRO_TNODES_ENUM sin_get_sin_micro_tnodes_enum_by_string(const char* name);

// The legality check of the I/O buffers' simulation settings of a netlist.  One checker at a
// time exists in the process, between create_utility and destroy_utility.  Its answer comes
// from the result source (sin_test.h; legal unless set otherwise); a null netlist is not legal.
class AYLWARTH_EXPORT SIN_LEGALITY_CHECKER
{
public:
    // The checker, made on the first call.
    static SIN_LEGALITY_CHECKER* create_utility();
    static void destroy_utility();
    bool work(const CDB_ATOM_NETLIST* netlist) const;

private:
    SIN_LEGALITY_CHECKER() = default;
};

