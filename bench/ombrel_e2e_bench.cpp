// The timing service's whole run as a caller makes it (every timing model of the device: cell
// delays, interconnect delays with the RC simulation, hard blocks) over generated designs of
// group B's device of 10,000, 100,000 and 1,000,000 atoms, on one thread and on every thread
// the processor budget grants (BM_Annotate/<atoms>/<threads: 1 or 0 for all>).  Each run is
// made in a child process of its own, so that its peak memory is its own: the counters are
// "ns/atom" (the annotation's wall time per atom), "bytes/atom" (the child's peak resident
// size less that of the design alone, per atom), "peak_bytes/atom" (the child's whole peak,
// design included, per atom), "threads" and "vs_10k" (ns/atom over that of the 10,000-atom run
// on as many threads).  The one-thread run also reports "serial_share": the share of its time
// in the steps that run on one thread whatever the budget (the calculator over the atoms and
// the stores' set-up; the delay trees, the delay engine and the hard blocks run on the
// budget's threads).  The all-threads run reports "speed_up" (the one-thread run's time over
// its own), "amdahl_limit" (1 / (s + (1 - s) / threads), s the serial share) and
// "goal_speed_up" (80 % of the limit); every run reports "busy_threads" (its processor time over
// its wall time), which shows what the machine's other load left it.  Goals: ns/atom within 1.5x from 10,000 to 1,000,000
// atoms; all threads' speed-up at least 80 % of what the serial share allows.  The RC
// simulation's work in the run: "sims/atom" (circuits simulated per atom, each at the maximum and
// the minimum factor), "nodes/sim", "steps/run", "factor/run" (matrix factorisations per run),
// "node_steps/atom" (steps times the nodes each solved, per atom) and "cpu_ns/node_step" (the
// annotation's processor time per node step): where the time per atom grows while the time per
// node step stays flat, what grew is the design's own RC work (longer wires, slower edges), not
// the library's cost.  "cpu_ns/atom" is the annotation's processor time per atom, all threads:
// on a shared machine it moves less than the wall time.
//
// Beside them, per routed net: BM_RcSimulation runs the RC networks that the annotation of the
// 10,000-atom design simulated (read back from the simulator's cache file) once more on the
// simulator, BM_Ngspice runs the same networks on ngspice (skipped when it is not installed);
// the counter "error_%" is their largest disagreement.  Goal: the simulator at least 100x
// ngspice's time per net at 1 % agreement.
#include "design_gen.h"
#include "gen.h"
#include "nlspc.h"
#include "nlspc_test.h"
#include "ombrel_e2e_run.h"
#include "ombrel_e2e_spice.h"
#include "par_test.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using CLOCK = std::chrono::steady_clock;

// The generator's part of the family OMBREL_E2E_BENCH_FAMILY names (default 55, of group B),
// else the first part; -1 when there is none.
int bench_part()
{
    const char* asked = std::getenv("OMBREL_E2E_BENCH_FAMILY");
    const int family = asked != nullptr && *asked != '\0' ? std::atoi(asked) : 55;
    const std::vector<int> parts = design_gen_parts();
    for (int part : parts)
    {
        DESIGN_GEN_REQUEST request;
        std::string error;
        if (!design_gen_request_for_size(part, 100, &request, &error))
            continue;
        const std::unique_ptr<DESIGN_GEN_DESIGN> design = design_gen_build(request, &error);
        if (design != nullptr && design->get_family() == static_cast<DEV_FAMILY_ENUM>(family))
            return part;
    }
    return parts.empty() ? -1 : parts.front();
}

std::string bench_folder(const std::string& name)
{
    const fs::path folder = fs::temp_directory_path() / ("ombrel_e2e_bench_" + std::to_string(::getpid())) / name;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    return folder.string();
}

// Processor seconds of every thread of the process so far.
double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

long peak_kb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct CHILD_RESULT
{
    double seconds = -1.0;
    double design_kb = 0.0;
    double peak_kb = 0.0;
    double cpu = 0.0;  // processor seconds of the annotation, all threads
    OMBREL_E2E_STEP_SECONDS steps;
    NLSPC_TEST_WORK work;  // the circuit simulator's work in the annotation
};

// Builds and annotates the design in a child process; its wall time of the annotation and its
// peak memory before and after it.
CHILD_RESULT annotate_in_child(int part, std::int64_t atoms, int threads, const std::string& folder)
{
    int out[2];
    if (pipe(out) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(out[0]);
        CHILD_RESULT result;
        OMBREL_E2E_DESIGN made = ombrel_e2e_make_design(part, atoms);
        if (made.design != nullptr)
        {
            if (threads > 0)
                par_test_set_num_processors(threads);
            gen_set_project_dir_path(folder);
            result.design_kb = static_cast<double>(peak_kb());
            std::string error;
            ombrel_e2e_step_seconds() = OMBREL_E2E_STEP_SECONDS{};
            const auto start = CLOCK::now();
            const double cpu_start = cpu_seconds();
            if (ombrel_e2e_annotate_all(*made.design, threads == 1, false, &error))
                result.seconds = std::chrono::duration<double>(CLOCK::now() - start).count();
            else
                std::fprintf(stderr, "annotation of %lld atoms failed: %s\n", static_cast<long long>(atoms),
                             error.c_str());
            result.cpu = cpu_seconds() - cpu_start;
            result.steps = ombrel_e2e_step_seconds();
            result.work = nlspc_test_get_work();
            result.peak_kb = static_cast<double>(peak_kb());
        }
        else
            std::fprintf(stderr, "design of %lld atoms: %s\n", static_cast<long long>(atoms), made.error.c_str());
        const ssize_t written = write(out[1], &result, sizeof result);
        _exit(written == static_cast<ssize_t>(sizeof result) ? 0 : 1);
    }
    close(out[1]);
    CHILD_RESULT result;
    const ssize_t got = pid > 0 ? read(out[0], &result, sizeof result) : -1;
    close(out[0]);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    return got == static_cast<ssize_t>(sizeof result) ? result : CHILD_RESULT{};
}

void BM_Annotate(benchmark::State& state)
{
    const std::int64_t atoms = state.range(0);
    const int threads = static_cast<int>(state.range(1));
    const int part = bench_part();
    if (part < 0)
    {
        state.SkipWithError("the generator has no part");
        return;
    }
    const std::string folder = bench_folder("annotate");
    CHILD_RESULT last;
    for (auto _ : state)
    {
        last = annotate_in_child(part, atoms, threads, folder);
        if (last.seconds < 0.0)
        {
            state.SkipWithError("the annotation failed");
            return;
        }
        state.SetIterationTime(last.seconds);
    }
    const double ns_per_atom = last.seconds * 1e9 / static_cast<double>(atoms);
    const double granted = threads == 0 ? static_cast<double>(std::thread::hardware_concurrency()) : threads;
    state.counters["ns/atom"] = ns_per_atom;
    // Processor time per atom, all threads: what the machine's other load changes least.
    state.counters["cpu_ns/atom"] = last.cpu * 1e9 / static_cast<double>(atoms);
    state.counters["bytes/atom"] = (last.peak_kb - last.design_kb) * 1024.0 / static_cast<double>(atoms);
    state.counters["peak_bytes/atom"] = last.peak_kb * 1024.0 / static_cast<double>(atoms);
    state.counters["threads"] = granted;
    // The threads that were busy on average: on a loaded machine the speed-up stays below it.
    state.counters["busy_threads"] = last.cpu / last.seconds;
    // The 10,000-atom run of as many threads, and the one-thread run of this size, come first.
    static std::map<int, double> small;                               // threads -> ns/atom at 10,000
    static std::map<std::int64_t, std::pair<double, double>> serial;  // atoms -> seconds, serial share
    if (atoms == 10000)
        small[threads] = ns_per_atom;
    if (small.count(threads) != 0)
        state.counters["vs_10k"] = ns_per_atom / small[threads];
    // The RC simulation's work per atom, and the run's time per unit of it: where the time per
    // atom grows while the time per node step stays flat, the design's nets grew.
    const NLSPC_TEST_WORK& work = last.work;
    if (work.simulations > 0 && work.runs > 0 && work.node_steps > 0)
    {
        state.counters["sims/atom"] = static_cast<double>(work.simulations) / static_cast<double>(atoms);
        state.counters["nodes/sim"] = static_cast<double>(work.nodes) / static_cast<double>(work.runs);
        state.counters["steps/run"] = static_cast<double>(work.steps) / static_cast<double>(work.runs);
        state.counters["factor/run"] = static_cast<double>(work.factorisations) / static_cast<double>(work.runs);
        state.counters["node_steps/atom"] = static_cast<double>(work.node_steps) / static_cast<double>(atoms);
        state.counters["cpu_ns/node_step"] = last.cpu * 1e9 / static_cast<double>(work.node_steps);
    }
    const OMBREL_E2E_STEP_SECONDS& steps = last.steps;
    state.counters["cells_s"] = steps.cells;
    state.counters["trees_s"] = steps.trees;
    state.counters["engine_s"] = steps.engine;
    state.counters["hard_blocks_s"] = steps.hard_blocks;
    state.counters["other_s"] = steps.other;
    const double one_thread_steps = steps.cells + steps.other;
    const double all_steps = one_thread_steps + steps.trees + steps.engine + steps.hard_blocks;
    if (threads == 1 && all_steps > 0.0)
    {
        serial[atoms] = {last.seconds, one_thread_steps / all_steps};
        state.counters["serial_share"] = one_thread_steps / all_steps;
    }
    if (threads == 0 && serial.count(atoms) != 0)
    {
        const auto [one_thread_seconds, share] = serial[atoms];
        const double limit = 1.0 / (share + (1.0 - share) / granted);
        state.counters["speed_up"] = one_thread_seconds / last.seconds;
        state.counters["amdahl_limit"] = limit;
        state.counters["goal_speed_up"] = 0.8 * limit;
    }
}
BENCHMARK(BM_Annotate)
    ->ArgsProduct({{10000, 100000, 1000000}, {1, 0}})
    ->ArgNames({"atoms", "threads"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The RC networks of the 10,000-atom design's slow-model annotation, from the simulator's cache.
const std::vector<E2E_RC_CIRCUIT>& rc_circuits()
{
    static const std::vector<E2E_RC_CIRCUIT> circuits = [] {
        std::vector<E2E_RC_CIRCUIT> read;
        const int part = bench_part();
        const std::string folder = bench_folder("rc");
        const std::string cache = folder + "/rc.cache";
        const pid_t pid = fork();
        if (pid == 0)
        {
            OMBREL_E2E_DESIGN made = ombrel_e2e_make_design(part, 10000);
            std::string error;
            nlspc_test_set_interp_cache_file(DAT_TIMING_MODEL_SLOW, cache);
            gen_set_project_dir_path(folder);
            _exit(made.design != nullptr &&
                          ombrel_e2e_annotate(*made.design, DAT_TIMING_MODEL_SLOW, true, &error)
                      ? 0
                      : 1);
        }
        int status = 0;
        if (pid > 0)
            waitpid(pid, &status, 0);
        std::ifstream in(cache);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!e2e_read_interp_cache(text, &read))
            read.clear();
        // A sample spread over the circuits.
        std::vector<E2E_RC_CIRCUIT> sample;
        const std::size_t count = std::min<std::size_t>(40, read.size());
        for (std::size_t k = 0; k < count; ++k)
            sample.push_back(read[k * read.size() / count]);
        return sample;
    }();
    return circuits;
}

// A circuit of the simulator made from a cache entry; the input's points come from `free`.
void load_circuit(const E2E_RC_CIRCUIT& c, NLSPC_CIRCUIT* circuit, NLSPC_WAVE_POINT_LIST* input,
                  NLSPC_WAVE_POINT_LIST* free)
{
    circuit->reset_circuit();
    circuit->set_driver_type(c.driver_type, false);
    circuit->m_driver_position = c.driver_position;
    circuit->m_wire_length = c.wire_length;
    circuit->m_wire_resistance = c.wire_resistance;
    circuit->m_wire_capacitance = c.wire_capacitance;
    circuit->set_num_loads(static_cast<int>(c.loads.size()));
    for (std::size_t i = 0; i < c.loads.size(); ++i)
        if (c.loads[i].set)
            circuit->set_iload_info(static_cast<int>(i), c.loads[i].switch_type, c.loads[i].mode, c.loads[i].position,
                                    c.loads[i].multiplicity, false, c.loads[i].capacitance);
    circuit->set_num_measuring_points(static_cast<int>(c.measures.size()));
    for (std::size_t j = 0; j < c.measures.size(); ++j)
        circuit->set_imeasure_info(static_cast<int>(j), c.measures[j].load_index, c.measures[j].threshold, nullptr);
    input->free_list(free);
    for (std::size_t i = 0; i < c.input_time.size(); ++i)
    {
        NLSPC_WAVE_POINT_WRAPPER* point = free->new_wrapper();
        point->set(c.input_time[i], c.input_voltage[i]);
        input->push_back_wrapper(point);
    }
    circuit->m_input_wave = input;
    circuit->m_vdd = c.vdd;
}

void BM_RcSimulation(benchmark::State& state)
{
    const std::vector<E2E_RC_CIRCUIT>& circuits = rc_circuits();
    if (circuits.empty())
    {
        state.SkipWithError("no RC networks");
        return;
    }
    NLSPC_ENGINE* engine = NLSPC_ENGINE::get_nlspc_engine(DAT_TIMING_MODEL_SLOW);
    NLSPC_CIRCUIT circuit;
    circuit.set_engine(engine);
    NLSPC_WAVE_POINT_LIST input, free;
    std::size_t nets = 0;
    for (auto _ : state)
        for (const E2E_RC_CIRCUIT& c : circuits)
        {
            load_circuit(c, &circuit, &input, &free);
            // The settings the annotation simulates with.
            benchmark::DoNotOptimize(engine->simulate(20.0, 200.0, 0.1, &free, &circuit, false));
            ++nets;
        }
    state.counters["nets"] = static_cast<double>(circuits.size());
    state.counters["us/net"] =
        benchmark::Counter(static_cast<double>(nets) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RcSimulation)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Ngspice(benchmark::State& state)
{
    const std::vector<E2E_RC_CIRCUIT>& circuits = rc_circuits();
    const std::string ngspice = e2e_find_ngspice();
    if (ngspice.empty())
    {
        state.SkipWithError("ngspice is not installed");
        return;
    }
    if (circuits.empty())
    {
        state.SkipWithError("no RC networks");
        return;
    }
    const std::string folder = bench_folder("ngspice");
    std::vector<std::string> decks;
    for (std::size_t i = 0; i < circuits.size(); ++i)
    {
        decks.push_back(folder + "/net" + std::to_string(i) + ".cir");
        std::ofstream(decks.back()) << e2e_spice_deck(circuits[i], 0, 0.9,
                                                      [](int) { return NLSPC_TEST_SWITCH_ELECTRICALS{}; }, 5.0);
    }
    double worst = 0.0;
    std::size_t nets = 0;
    for (auto _ : state)
        for (std::size_t i = 0; i < circuits.size(); ++i)
        {
            std::vector<double> delays;
            if (!e2e_run_ngspice(ngspice, decks[i], decks[i] + ".log", circuits[i], &delays))
            {
                state.SkipWithError("ngspice did not run");
                return;
            }
            for (std::size_t j = 0; j < delays.size(); ++j)
                if (circuits[i].measures[j].crossed[0] && delays[j] > 0.0)
                    worst = std::max(worst, std::fabs(circuits[i].measures[j].delay[0] / delays[j] - 1.0));
            ++nets;
        }
    state.counters["error_%"] = worst * 100.0;
    state.counters["us/net"] =
        benchmark::Counter(static_cast<double>(nets) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Wall time: ngspice runs in processes of its own, whose processor time this process does not see.
BENCHMARK(BM_Ngspice)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}  // namespace
