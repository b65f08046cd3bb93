// Test interface of the circuit simulator: switch electricals, minimum-run factors, the cache
// file and what the engines did.  Not for library code.  Call it while no simulation runs.
#pragma once

#include "nlspc.h"

#include <cstdint>
#include <string>

// The electricals of a routing switch (nlspc.h) under the name the tests have used.
using NLSPC_TEST_SWITCH_ELECTRICALS = NLSPC_SWITCH_ELECTRICALS;

// Electricals of one switch number; every other number uses the default.
SPENNARD_EXPORT void nlspc_test_set_switch_electricals(int switch_type, const NLSPC_TEST_SWITCH_ELECTRICALS& values);
SPENNARD_EXPORT void nlspc_test_set_default_switch_electricals(const NLSPC_TEST_SWITCH_ELECTRICALS& values);
// Factor by which the minimum run of a timing model scales every resistance and capacitance
// (default 0.9).  Must be positive.
SPENNARD_EXPORT void nlspc_test_set_min_run_factor(dat_timing_models model, double factor);
// Names the interpolation cache file of a timing model (empty: none, the default).  While a
// file is named the engine also answers a circuit it already simulated from the cache.
SPENNARD_EXPORT void nlspc_test_set_interp_cache_file(dat_timing_models model, const std::string& path);

// How often alloc_and_load_data succeeded on the model's engines since the last reset.
SPENNARD_EXPORT int nlspc_test_get_load_count(dat_timing_models model);
// Cache look-ups of the calling thread on an engine (its own statistics when it registered
// them, else the engine's shared ones).
SPENNARD_EXPORT void nlspc_test_get_interp_cache_stats(NLSPC_ENGINE* engine, std::uint64_t* hits,
                                                       std::uint64_t* misses);

// What the simulators did since the process started or the last reset, summed over every
// engine and thread: circuits simulated (each one run at the maximum and one at the minimum
// factor), runs, the nodes of every run's circuit, steps taken (rejected ones included),
// steps times the nodes they solved, and matrix factorisations.
struct NLSPC_TEST_WORK
{
    std::uint64_t simulations = 0;
    std::uint64_t runs = 0;
    std::uint64_t nodes = 0;
    std::uint64_t steps = 0;
    std::uint64_t node_steps = 0;
    std::uint64_t factorisations = 0;
};
SPENNARD_EXPORT NLSPC_TEST_WORK nlspc_test_get_work();

// Deletes every engine and restores every default above and the installed drive factors.
SPENNARD_EXPORT void nlspc_test_reset();
