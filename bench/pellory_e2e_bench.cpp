// The fitter plug-in's whole flow as the suite's fitter runs it (the module loaded, fhulm_execute
// called with the compile's facade: pre-fit flow, placement managers, DQ/DQS and DDIO placement,
// packing, RAM enable conversion, the framework's placement, post-fit checks) on generated
// designs of 1 k, 10 k and 100 k I/O and logic atoms, each on a device just large enough.  The
// design is generated and installed outside the timed part of an iteration.
//
// Counters: "ns/atom", the fit's time per I/O and logic atom (the goal: within 1.5 times from the
// smallest design to the largest); "peak_MB", the process's peak resident memory while the fit
// ran (the kernel's high-water mark, reset right before each fit, so it is the generated world
// and the fit at their largest, not what stayed after the fit); "fit_peak_MB", that peak less
// the resident memory right before the fit (what earlier fits freed handed back to the system
// first): what the fit itself held at most.  Both are the largest over the row's fits.  Beside each size, BM_AtomPass is the baseline: one plain pass
// over the same generated atoms that reads each atom's location and the source of each input,
// the least any whole-netlist step costs, and BM_BuildDesign the making of the same design
// (generated and installed, as each fit's iteration does before its timed part), so that a fit's
// time per atom at each size stands beside work of the same design that has no fixed part of the
// fit in it.
//
// Both rows are timed by the wall clock (Time and ns/atom), since the fit runs on the job
// service's threads besides the calling one; the calling thread's processor time (CPU) is not
// the fit's.  Each row runs five repetitions and reports their mean, median, spread and
// coefficient of variation (unless the run asks for another count with --benchmark_repetitions);
// a fit row runs 30 fits of 1 k atoms, 10 of 10 k or 3 of 100 k in each repetition (a fresh design
// each), so that every size's figure, the largest's too, rests on at least fifteen fits.
#include <benchmark/benchmark.h>

#include "bench_repetitions.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "cdb_atom_netlist.h"
#include "design_gen_fitter.h"
#include "fitcc_fitter_plugin.h"

namespace
{

std::unique_ptr<DESIGN_GEN_FIT> pellory_e2e_design(int atoms, std::string& error)
{
    DESIGN_GEN_FIT_REQUEST request;
    request.family = 14;
    request.io_logic_atoms = atoms;
    // The memory interfaces, DDIO inputs and RAMs grow with the design.
    request.dq_groups_per_width = atoms >= 100000 ? 8 : atoms >= 10000 ? 2 : 1;
    request.device_groups_per_width = request.dq_groups_per_width + 1;
    request.ddio_inputs = atoms / 1000 < 2 ? 2 : atoms / 1000 > 64 ? 64 : atoms / 1000;
    request.rams = atoms / 500;
    request.carry_chain_length = 40;
    request.packed_registers = atoms / 8;
    std::unique_ptr<DESIGN_GEN_FIT> design = DESIGN_GEN_FIT::generate(request, &error);
    if (design != nullptr && !design->install(&error))
        design.reset();
    return design;
}

using PELLORY_E2E_CLOCK = std::chrono::steady_clock;

double pellory_e2e_ns(PELLORY_E2E_CLOCK::time_point start)
{
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(PELLORY_E2E_CLOCK::now() - start).count());
}

void pellory_e2e_counters(benchmark::State& state, int atoms, double total_ns)
{
    state.counters["atoms"] = atoms;
    state.counters["ns/atom"] =
        atoms > 0 && state.iterations() > 0 ? total_ns / double(state.iterations()) / double(atoms) : 0.0;
}

// Resident memory now, from /proc/self/statm (0 when it cannot be read).
double pellory_e2e_rss_mb()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return 0;
    long size = 0;
    long resident = 0;
    const int read = std::fscanf(statm, "%ld %ld", &size, &resident);
    std::fclose(statm);
    return read == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Resets the kernel's high-water mark of this process's resident memory to what is resident now;
// false when the system does not let it.
bool pellory_e2e_reset_peak()
{
    const int fd = open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = write(fd, "5", 1) == 1;
    close(fd);
    return ok;
}

// The high-water mark of this process's resident memory since it was last reset (VmHWM of
// /proc/self/status), or 0 when it cannot be read.
double pellory_e2e_high_water_mb()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    std::fclose(status);
    return double(kb) / 1024.0;
}

void BM_Fit(benchmark::State& state)
{
    int atoms = 0;
    double total_ns = 0;
    double peak_mb = 0;
    double fit_peak_mb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string error;
        std::unique_ptr<DESIGN_GEN_FIT> design = pellory_e2e_design(static_cast<int>(state.range(0)), error);
        if (design == nullptr) {
            state.SkipWithError(error.c_str());
            break;
        }
        atoms = design->io_logic_atom_count();
        // What earlier iterations freed goes back to the system first, so that the resident
        // memory before the fit is what is in use and the fit's peak is its own.
        malloc_trim(0);
        if (!pellory_e2e_reset_peak()) {
            state.SkipWithError("the peak of the resident memory cannot be reset here (/proc/self/clear_refs)");
            break;
        }
        const double before_mb = pellory_e2e_rss_mb();
        state.ResumeTiming();
        const PELLORY_E2E_CLOCK::time_point start = PELLORY_E2E_CLOCK::now();
        const FITCC_PLUGIN_RUN run = fitcc_run_fitter_plugin(PELLORY_E2E_MODULE, design->facade());
        total_ns += pellory_e2e_ns(start);
        state.PauseTiming();
        const double high_water_mb = pellory_e2e_high_water_mb();
        peak_mb = std::max(peak_mb, high_water_mb);
        fit_peak_mb = std::max(fit_peak_mb, high_water_mb - before_mb);
        if (!run.called || !run.result) {
            state.SkipWithError(("the fit failed: " + run.error).c_str());
            break;
        }
        design.reset();
        state.ResumeTiming();
    }
    pellory_e2e_counters(state, atoms, total_ns);
    state.counters["peak_MB"] = peak_mb;
    state.counters["fit_peak_MB"] = fit_peak_mb;
}

void BM_AtomPass(benchmark::State& state)
{
    std::string error;
    std::unique_ptr<DESIGN_GEN_FIT> design = pellory_e2e_design(static_cast<int>(state.range(0)), error);
    if (design == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    const CDB_ATOM_NETLIST* netlist = design->netlist();
    double total_ns = 0;
    for (auto _ : state) {
        const PELLORY_E2E_CLOCK::time_point start = PELLORY_E2E_CLOCK::now();
        long sum = 0;
        for (int id = 0; id <= netlist->get_max_atom_id(false); ++id) {
            const CDB_ATOM_NODE* atom = netlist->get_atom_node(id);
            if (atom == nullptr)
                continue;
            sum += atom->get_location_index();
            for (const auto& iterm : atom->get_iterms())
                sum += iterm->get_source() != nullptr ? 1 : 0;
        }
        benchmark::DoNotOptimize(sum);
        total_ns += pellory_e2e_ns(start);
    }
    pellory_e2e_counters(state, design->io_logic_atom_count(), total_ns);
}

void BM_BuildDesign(benchmark::State& state)
{
    int atoms = 0;
    double total_ns = 0;
    for (auto _ : state) {
        const PELLORY_E2E_CLOCK::time_point start = PELLORY_E2E_CLOCK::now();
        std::string error;
        std::unique_ptr<DESIGN_GEN_FIT> design = pellory_e2e_design(static_cast<int>(state.range(0)), error);
        total_ns += pellory_e2e_ns(start);
        if (design == nullptr) {
            state.SkipWithError(error.c_str());
            break;
        }
        atoms = design->io_logic_atom_count();
        state.PauseTiming();
        design.reset();
        state.ResumeTiming();
    }
    pellory_e2e_counters(state, atoms, total_ns);
}

}  // namespace

// The smaller the design, the more fits a repetition makes: a 1 k fit takes a few milliseconds,
// which a scheduler's hiccup on a shared machine doubles, so three of them spread their
// repetitions by half their time; thirty spread them little.
const bool pellory_e2e_fit_rows = [] {
    for (const auto& [atoms, fits] : {std::pair{1000, 30}, std::pair{10000, 10}, std::pair{100000, 3}})
        for (const auto& [name, row] : {std::pair<const char*, void (*)(benchmark::State&)>{"BM_Fit", BM_Fit},
                                        std::pair<const char*, void (*)(benchmark::State&)>{"BM_BuildDesign", BM_BuildDesign}})
            benchmark::RegisterBenchmark(name, row)
                ->Arg(atoms)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(fits)
                ->Apply(bench_repetitions<5>)
                ->ReportAggregatesOnly(true);
    return true;
}();
BENCHMARK(BM_AtomPass)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Apply(bench_repetitions<5>)
    ->ReportAggregatesOnly(true);
