// Test interface of the I/O process models: the result source and what was loaded.  Not for
// library code.
#pragma once

#include "sin.h"

#include <string>
#include <vector>

enum SIN_TEST_SIMULATION : int
{
    SIN_TEST_NETLIST = SIN_SIMULATION_NETLIST,
    SIN_TEST_OUTPUT = SIN_SIMULATION_OUTPUT,
    SIN_TEST_OUTPUT_ENABLE = SIN_SIMULATION_OUTPUT_ENABLE,
    SIN_TEST_INPUT = SIN_SIMULATION_INPUT
};

// Whether sin_get_db_manager gives the manager (default true).
AYLWARTH_EXPORT void sin_test_set_db_manager_available(bool available);
// A process model (and its simulation manager, unless `with_manager` is false) for a timing
// model and corner.  Without this call neither exists.
AYLWARTH_EXPORT void sin_test_add_process_model(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner,
                                                bool with_manager = true);
// The result of a simulation of `atom` (or of a netlist) for a model and corner.
AYLWARTH_EXPORT void sin_test_set_result(SIN_TEST_SIMULATION kind, const void* atom, dat_timing_models model,
                                         DEV_TIMING_MODEL_ENUM corner, bool success, const std::vector<double>& values);
AYLWARTH_EXPORT void sin_test_set_io_voltage(DEV_IO_STANDARD_ENUM standard, int millivolts);
AYLWARTH_EXPORT void sin_test_set_differential(DEV_IO_STANDARD_ENUM standard, bool differential, bool true_differential);
AYLWARTH_EXPORT void sin_test_set_pad(const CDB_ATOM_NODE* pad, double output_load, double fmax_load, int endpoint);
// The DAG of a name and family: its values (no tree when `has_tree` is false).
AYLWARTH_EXPORT void sin_test_set_dag(const std::string& name, DEV_FAMILY_ENUM family,
                                      const std::vector<std::pair<std::vector<int>, float>>& values, bool has_tree = true);
AYLWARTH_EXPORT void sin_test_set_micro_tnodes_enum(const std::string& name, int value);

// Loads and unloads of the simulation manager of a model and corner; process models alive.
AYLWARTH_EXPORT int sin_test_get_load_count(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner);
AYLWARTH_EXPORT int sin_test_get_unload_count(dat_timing_models model, DEV_TIMING_MODEL_ENUM corner);
AYLWARTH_EXPORT int sin_test_get_live_process_models();
AYLWARTH_EXPORT void sin_test_reset();
// The answer of SIN_LEGALITY_CHECKER::work for a netlist (default true), the checks run and
// whether a checker exists.  sin_test_reset restores the default and the count.
AYLWARTH_EXPORT void sin_test_set_legality_result(bool legal);
AYLWARTH_EXPORT int sin_test_get_legality_checks();
AYLWARTH_EXPORT bool sin_test_legality_checker_exists();
