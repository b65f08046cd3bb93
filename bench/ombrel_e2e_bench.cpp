// The timing service's whole run as a caller makes it (every timing model of the device: cell
// delays, interconnect delays with the RC simulation, hard blocks) over generated designs of group
// B's device of 10,000, 100,000 and 1,000,000 atoms, on one thread and on every thread the
// processor budget grants (BM_Annotate/<atoms>/<threads: 1 or 0 for all>).  Each run is made in a
// child process of its own, so that its peak memory is its own: the counters are "ns/atom" (the
// annotation's wall time per atom), "bytes/atom" (the child's peak resident size less that of the
// design alone, per atom), "peak_bytes/atom" (the child's whole peak, design included, per atom),
// "threads" and "vs_10k" (ns/atom over that of the 10,000-atom run on as many threads; "threads" of
// the all-threads run is the budget the library read in the run's process, its affinity mask within
// its CPU quota, so a run under taskset or a quota gets its limit and goal from the processors it
// had).  The one-thread run also reports "serial_share": the share of its time in the steps that
// run on one thread whatever the budget (the calculator over the atoms and the stores' set-up; the
// delay trees, the delay engine and the hard blocks run on the budget's threads).  The all-threads
// run reports "speed_up" (the one-thread run's time over its own), "amdahl_limit" (1 / (s + (1 - s)
// / threads), s the serial share) and "goal_speed_up" (80 % of the limit); every run reports
// "busy_threads" (its processor time over its wall time), which shows what the machine's other load
// left it.  Goals: ns/atom within 1.5x from 10,000 to 1,000,000 atoms; all threads' speed-up at
// least 80 % of what the serial share allows.  The RC simulation's work in the run: "sims/atom"
// (circuits simulated per atom, each at the maximum and the minimum factor), "nodes/sim",
// "steps/run", "factor/run" (matrix factorisations per run), "node_steps/atom" (steps times the
// nodes each solved, per atom) and "cpu_ns/node_step" (the annotation's processor time per node
// step): where the time per atom grows while the time per node step stays flat, what grew is the
// design's own RC work (longer wires, slower edges), not the library's cost.  "cpu_ns/atom" is the
// annotation's processor time per atom, all threads: on a shared machine it moves less than the
// wall time.
//
// Beside them, per routed net: BM_RcSimulation runs a sample of 100 RC networks that the
// annotation of the 10,000-atom design simulated (read back from the simulator's cache file,
// removed once read) once more on the simulator, BM_Ngspice/<points> runs the same networks on
// ngspice (skipped when it is not installed) like for like: the simulator's own wire cut, both
// runs of every net, ngspice's default tolerances with a time step of at most the window over
// <points>, all nets in one ngspice session whose time without nets is taken off.  The counter
// "error_%" is the largest disagreement with the annotation's delays, "vs_simulator" ngspice's
// time per net over the simulator's, measured in the same iterations.  Goal: the simulator at
// least 100x ngspice's time per net at 1 % agreement.  A run leaves nothing in the temporary
// folder: what it writes there lies in one folder of its own, removed as the run ends.
#include "design_gen.h"
#include "gen.h"
#include "nlspc.h"
#include "nlspc_test.h"
#include "ombrel_e2e_run.h"
#include "ombrel_e2e_spice.h"
#include "par.h"
#include "par_test.h"

#include <benchmark/benchmark.h>

#include "bench_repetitions.h"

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
#include <limits>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <utility>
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

// The run's own folder under the temporary folder, made once (exclusively) and removed with
// everything in it when the run ends; empty when it could not be made.  A forked child leaves
// it to the parent.
class BENCH_TEMP_FOLDER
{
public:
    static const std::string& get()
    {
        static BENCH_TEMP_FOLDER folder;
        return folder.m_path;
    }
    ~BENCH_TEMP_FOLDER()
    {
        std::error_code ignored;
        if (!m_path.empty() && ::getpid() == m_owner)
            fs::remove_all(m_path, ignored);
    }

private:
    BENCH_TEMP_FOLDER()
    {
        std::error_code error;
        std::string path = (fs::temp_directory_path(error) / "ombrel_e2e_bench_XXXXXX").string();
        if (!error && ::mkdtemp(path.data()) != nullptr)
            m_path = path;
    }
    std::string m_path;
    const pid_t m_owner = ::getpid();
};

// A new, empty folder `name` in the run's folder; empty when there is none.
std::string bench_folder(const std::string& name)
{
    if (BENCH_TEMP_FOLDER::get().empty())
        return {};
    const fs::path folder = fs::path(BENCH_TEMP_FOLDER::get()) / name;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder, ignored);
    return folder.string();
}

// Removes a folder bench_folder made, with what a row left in it.
void remove_bench_folder(const std::string& folder)
{
    std::error_code ignored;
    if (!folder.empty())
        fs::remove_all(folder, ignored);
}

// The median of runs' values (the mean of the middle two of an even count); 0 for none.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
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
    int processors = 0;  // the processor budget the annotation ran with, as the library read it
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
            result.processors = PUT_PROCESSOR_MANAGER::get_num_processors();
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
    if (folder.empty())
    {
        state.SkipWithError("no folder for the run");
        return;
    }
    CHILD_RESULT last;
    for (auto _ : state)
    {
        last = annotate_in_child(part, atoms, threads, folder);
        if (last.seconds < 0.0)
        {
            remove_bench_folder(folder);
            state.SkipWithError("the annotation failed");
            return;
        }
        state.SetIterationTime(last.seconds);
    }
    const double ns_per_atom = last.seconds * 1e9 / static_cast<double>(atoms);
    // The threads the library had: its budget as it read it in the run's process (the
    // process's affinity mask and CPU quota), not the machine's processors.
    const double granted = threads == 0 ? static_cast<double>(last.processors) : threads;
    state.counters["ns/atom"] = ns_per_atom;
    // Processor time per atom, all threads: what the machine's other load changes least.
    state.counters["cpu_ns/atom"] = last.cpu * 1e9 / static_cast<double>(atoms);
    state.counters["bytes/atom"] = (last.peak_kb - last.design_kb) * 1024.0 / static_cast<double>(atoms);
    state.counters["peak_bytes/atom"] = last.peak_kb * 1024.0 / static_cast<double>(atoms);
    state.counters["threads"] = granted;
    // The threads that were busy on average: on a loaded machine the speed-up stays below it.
    state.counters["busy_threads"] = last.cpu / last.seconds;
    // The 10,000-atom runs of as many threads, and the one-thread runs of this size, come first;
    // each repetition of theirs adds a run that the later rows take the median of, as the
    // report's aggregates do: one slow run among the repetitions moves a mean, not a median.
    static std::map<int, std::vector<double>> small;  // threads -> ns/atom at 10,000
    struct ONE_THREAD
    {
        std::vector<double> seconds, share;
    };
    static std::map<std::int64_t, ONE_THREAD> serial;  // atoms -> one-thread seconds, serial share
    if (atoms == 10000)
        small[threads].push_back(ns_per_atom);
    else if (small.count(threads) == 0)
    {
        // A larger row run without its reference (a filter that leaves the 10,000-atom rows
        // out) makes the reference's runs itself, in this process, as many as the row's
        // repetitions would be by default.
        for (int k = 0; k < 3; ++k)
        {
            const CHILD_RESULT reference = annotate_in_child(part, 10000, threads, folder);
            if (reference.seconds >= 0.0)
                small[threads].push_back(reference.seconds * 1e9 / 10000.0);
        }
    }
    if (!small[threads].empty())
        state.counters["vs_10k"] = ns_per_atom / median(small[threads]);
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
        serial[atoms].seconds.push_back(last.seconds);
        serial[atoms].share.push_back(one_thread_steps / all_steps);
        state.counters["serial_share"] = one_thread_steps / all_steps;
    }
    if (threads == 0 && serial.count(atoms) != 0)
    {
        const ONE_THREAD& one_thread = serial[atoms];
        const double share = median(one_thread.share);
        const double limit = 1.0 / (share + (1.0 - share) / granted);
        state.counters["speed_up"] = median(one_thread.seconds) / last.seconds;
        state.counters["amdahl_limit"] = limit;
        state.counters["goal_speed_up"] = 0.8 * limit;
    }
    remove_bench_folder(folder);
}
// Each row's time is the annotation's wall time in its child process (manual time), one run a
// repetition, each row repeated and reported with its mean, median and spread; the larger
// designs are repeated less unless the run asks for a count with --benchmark_repetitions (on
// this machine a one-thread run of 10,000 atoms takes about 40 s, of 100,000 about 8 minutes
// and of 1,000,000 over an hour: pick rows with --benchmark_filter; a larger row whose
// 10,000-atom rows the filter leaves out runs three 10,000-atom annotations of its own for
// "vs_10k").  "speed_up" and "vs_10k" take the median of the runs they compare with.  The CPU column is this process's, which only waits, and means nothing:
// "cpu_ns/atom" is the child's processor time, all threads.
const bool annotate_rows_registered = [] {
    for (const auto& [atoms, repetitions] : {std::pair{10000, 5}, std::pair{100000, 3}, std::pair{1000000, 2}})
        bench_default_repetitions(benchmark::RegisterBenchmark("BM_Annotate", BM_Annotate)
                                      ->Args({atoms, 1})
                                      ->Args({atoms, 0})
                                      ->ArgNames({"atoms", "threads"})
                                      ->UseManualTime()
                                      ->Iterations(1)
                                      ->Unit(benchmark::kMillisecond),
                                  repetitions);
    return true;
}();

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
        remove_bench_folder(folder);  // the cache is large
        // A sample spread over the circuits.
        std::vector<E2E_RC_CIRCUIT> sample;
        const std::size_t count = std::min<std::size_t>(100, read.size());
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
    const auto start = CLOCK::now();
    for (auto _ : state)
        for (const E2E_RC_CIRCUIT& c : circuits)
        {
            load_circuit(c, &circuit, &input, &free);
            // The settings the annotation simulates with.
            benchmark::DoNotOptimize(engine->simulate(20.0, 200.0, 0.1, &free, &circuit, false));
            ++nets;
        }
    const double seconds = std::chrono::duration<double>(CLOCK::now() - start).count();
    state.counters["nets"] = static_cast<double>(circuits.size());
    // A plain number of microseconds: a rate counter would print its value with a unit of its own.
    if (nets > 0)
        state.counters["us/net"] = 1e6 * seconds / static_cast<double>(nets);
}
// Wall time of the calling thread, the only one the simulator runs on here, over as many
// iterations as fill Google Benchmark's minimum time.
BENCHMARK(BM_RcSimulation)->Unit(benchmark::kMillisecond)->UseRealTime();

// ngspice beside the simulator, like for like: the same wire cut as the simulator's, both the
// maximum and the minimum run of every net (the simulator's simulate() makes both), ngspice's
// default tolerances with its time step at most the window over `points`, and all nets in one
// ngspice session whose start-up and own script are measured alone and taken off.

// The deck of run `run` of a circuit in that form; empty when the deck is not of the form
// expected (its ".tran" line).
std::string like_for_like_deck(const E2E_RC_CIRCUIT& circuit, int run, int points)
{
    // An endless section: the deck cuts the wire where the simulator does.
    const std::string deck =
        e2e_spice_deck(circuit, run, 0.9, [](int) { return NLSPC_TEST_SWITCH_ELECTRICALS{}; },
                       std::numeric_limits<double>::infinity());
    std::istringstream lines(deck);
    std::ostringstream out;
    std::string line;
    bool timed = false;
    while (std::getline(lines, line))
    {
        if (line.rfind(".options", 0) == 0)
            continue;  // ngspice's defaults
        if (line.rfind(".tran ", 0) == 0)
        {
            std::istringstream fields(line.substr(6));
            std::string step, stop_text;
            char* end = nullptr;
            const double stop = fields >> step >> stop_text ? std::strtod(stop_text.c_str(), &end) : 0.0;
            if (end == nullptr || *end != '\0' || !(stop > 0.0))
                return {};
            const double max_step = stop / points;
            out << ".tran " << max_step << " " << stop << " 0 " << max_step << "\n";
            timed = true;
            continue;
        }
        out << line << "\n";
    }
    return timed ? out.str() : std::string();
}

// Runs ngspice in batch mode on `deck_path` (an absolute program path, no shell) with its
// output in `listing`; its wall seconds, negative when it could not be run.
double time_ngspice(const std::string& ngspice, const std::string& deck_path, const std::string& listing)
{
    const auto start = CLOCK::now();
    if (!e2e_spawn_ngspice(ngspice, deck_path, listing))
        return -1.0;
    return std::chrono::duration<double>(CLOCK::now() - start).count();
}

// The session's script: each deck of `decks` sourced and run after a line "@@<index>", then
// its circuit and results let go (each kept would slow every later run), or no deck at all.
std::string session_script(const std::vector<std::string>& decks)
{
    std::ostringstream script;
    script << "* all nets in one session\n.control\n";
    for (std::size_t k = 0; k < decks.size(); ++k)
        script << "echo @@" << k << "\nsource " << decks[k] << "\nrun\nremcirc\ndestroy all\n";
    script << ".endc\n.end\n";
    return script.str();
}

// The measured delays of the session's listing: for each deck, its points "d<j>" (-1 where
// ngspice gave none).
std::vector<std::vector<double>> session_delays(const std::string& listing, std::size_t decks, std::size_t points)
{
    std::vector<std::vector<double>> delays(decks, std::vector<double>(points, -1.0));
    std::istringstream lines(listing);
    std::string line;
    std::size_t deck = decks;
    while (std::getline(lines, line))
    {
        if (line.rfind("@@", 0) == 0)
        {
            deck = static_cast<std::size_t>(std::strtoul(line.c_str() + 2, nullptr, 10));
            continue;
        }
        std::size_t j = 0;
        char name[32] = {};
        double value = 0.0;
        if (deck < decks && std::sscanf(line.c_str(), " d%zu %31s %lf", &j, name, &value) == 3 &&
            std::string(name) == "=" && j < points)
            delays[deck][j] = value;
    }
    return delays;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void BM_Ngspice(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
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
    if (folder.empty())
    {
        state.SkipWithError("no folder for the run");
        return;
    }
    // Deck 2i is net i's maximum run, deck 2i + 1 its minimum run.
    std::vector<std::string> decks;
    std::size_t most_points = 0;
    for (std::size_t i = 0; i < circuits.size(); ++i)
    {
        most_points = std::max(most_points, circuits[i].measures.size());
        for (int run = 0; run < 2; ++run)
        {
            const std::string text = like_for_like_deck(circuits[i], run, points);
            if (text.empty())
            {
                remove_bench_folder(folder);
                state.SkipWithError("a deck not of the form expected");
                return;
            }
            decks.push_back(folder + "/net" + std::to_string(i) + "_" + std::to_string(run) + ".cir");
            std::ofstream(decks.back()) << text;
        }
    }
    const std::string session = folder + "/session.cir";
    const std::string empty_session = folder + "/empty.cir";
    std::ofstream(session) << session_script(decks);
    std::ofstream(empty_session) << session_script({});

    // The simulator on the same nets, in the same run, on this thread alone.
    NLSPC_ENGINE* engine = NLSPC_ENGINE::get_nlspc_engine(DAT_TIMING_MODEL_SLOW);
    NLSPC_CIRCUIT circuit;
    circuit.set_engine(engine);
    NLSPC_WAVE_POINT_LIST input, free;
    double ngspice_seconds = 0.0;
    double startup_seconds = 0.0;
    double simulator_seconds = 0.0;
    std::size_t simulator_nets = 0;
    std::string listing;
    for (auto _ : state)
    {
        const double empty = time_ngspice(ngspice, empty_session, folder + "/empty.log");
        const double all = time_ngspice(ngspice, session, folder + "/session.log");
        if (empty < 0.0 || all < 0.0)
        {
            remove_bench_folder(folder);
            state.SkipWithError("ngspice did not run");
            return;
        }
        state.SetIterationTime(std::max(0.0, all - empty));
        ngspice_seconds += all - empty;
        startup_seconds += empty;
        const auto start = CLOCK::now();
        for (int k = 0; k < 20; ++k)
            for (const E2E_RC_CIRCUIT& c : circuits)
            {
                load_circuit(c, &circuit, &input, &free);
                // The settings the annotation simulates with.
                benchmark::DoNotOptimize(engine->simulate(20.0, 200.0, 0.1, &free, &circuit, false));
                ++simulator_nets;
            }
        simulator_seconds += std::chrono::duration<double>(CLOCK::now() - start).count();
    }
    listing = read_file(folder + "/session.log");
    remove_bench_folder(folder);

    // The largest disagreement with the delays of the annotation's own runs, and the nets whose
    // points ngspice measured.
    const std::vector<std::vector<double>> delays = session_delays(listing, decks.size(), most_points);
    double worst = 0.0;
    std::size_t compared = 0;
    for (std::size_t i = 0; i < circuits.size(); ++i)
        for (int run = 0; run < 2; ++run)
            for (std::size_t j = 0; j < circuits[i].measures.size(); ++j)
            {
                const double delay = delays[2 * i + static_cast<std::size_t>(run)][j];
                if (circuits[i].measures[j].crossed[run] && delay > 0.0)
                {
                    worst = std::max(worst, std::fabs(circuits[i].measures[j].delay[run] / delay - 1.0));
                    ++compared;
                }
            }
    const double iterations = static_cast<double>(state.iterations());
    const double ngspice_us = 1e6 * ngspice_seconds / iterations / static_cast<double>(circuits.size());
    const double simulator_us = 1e6 * simulator_seconds / static_cast<double>(simulator_nets);
    state.counters["nets"] = static_cast<double>(circuits.size());
    state.counters["points"] = points;
    state.counters["compared"] = static_cast<double>(compared);
    state.counters["error_%"] = worst * 100.0;
    state.counters["us/net"] = ngspice_us;
    state.counters["startup_ms"] = 1e3 * startup_seconds / iterations;
    state.counters["simulator_us/net"] = simulator_us;
    if (simulator_us > 0.0)
        state.counters["vs_simulator"] = ngspice_us / simulator_us;
}
// The time of a row is the wall time of ngspice's session less that of the same session without
// nets (manual time: ngspice runs in processes of its own, whose processor time this process
// does not see); "us/net" is that per net, "simulator_us/net" the simulator's wall time per net
// on the same nets in the same iterations, "vs_simulator" their ratio, at the agreement
// "error_%" of the row's time step.  Measured on 17 December on this machine (shared, load
// average about 20; the median of 3 repetitions): 206x at 1.67 % (250 points), 548x at 0.79 %
// (1,000) and 989x at 0.80 % (2,000: a finer step no longer brings ngspice closer, the rest of
// the disagreement is the simulator's).
// Every row runs five sessions a repetition: at 1,000 and 2,000 points one session outlasts the
// minimum time, so a minimum time would leave those rows a single session each.
BENCHMARK(BM_Ngspice)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(2000)
    ->ArgName("points")
    ->UseManualTime()
    ->Iterations(5)
    ->Apply(bench_repetitions<3>)
    ->Unit(benchmark::kMillisecond);
}  // namespace
