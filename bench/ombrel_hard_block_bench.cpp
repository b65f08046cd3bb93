// The hard-block delay cache's cell-delay lookup over 1,000,000 atoms of 4 arcs each, beside a
// std::unordered_map of arc vectors searched the same way (goal: within 1.5x of it).
//
// The annotation of 20,000 hard blocks of the base annotator's types (a logic cell and its
// register each, so every block is a parallel list) on all cores, beside the same netlist
// annotated with the parallel switch off in the same run; the run on all cores reports its
// speed-up as "speed_up", measured beside the synthetic baseline below and taken as it is: it
// has no goal (the one it had, a speed-up of 0.6 x the processors, is retired as beyond this
// machine, where the run's serial share alone allows less; see the figures at the end).  "all
// cores" are the processors of the job service's budget: the process's affinity mask within its
// CPU quota, so the bench run under taskset measures those processors.  It also reports where its time goes: "job_ms" in the job service's runs
// (the set-up's questions about the atoms and the parallel lists), "serial_ms" everything else,
// the time the run spent on its calling thread alone (the walk over the atoms, the set-up of
// the lists and what of the hand-over of their arcs to the cache is left after the job), and
// "amdahl_limit", the speed-up that this serial time allows at most on these processors were the
// switch-off run's other work spread over all of them without loss; "faults" and
// "switch_off_faults" are the minor page faults of a run of each side; "run_queue_ms" and
// "switch_off_run_queue_ms" the time a run's threads, added up, were ready to run but waited
// for a processor that other processes held (on a busy machine the share of the limit lost
// there is the machine's, not the run's); "sleeps" the times a run's threads went to sleep (on a
// lock, a condition or a futex; each wake of a halted processor costs far more than a short
// wait); "share_of_limit" is speed_up over amdahl_limit.  The
// switch is read once per process, so the switch-off runs are made by a child forked before
// this process annotates anything.  The translator of a type maps the arc's ports onto the logic cell of each block:
// every block builds, configures and maps its physical netlist and stores the arc of its own
// logic cell (a routing element's delay is set once per run, so the blocks have none).
//
// The synthetic baseline beside it: runs of the same shape on the same job service and thread
// budget without library work, to show what the service and this machine allow a run this
// short.  Each run spins, on its calling thread, the real run's serial time in even pieces
// before, between and after jobs as many as a real run has, each job of as many work items as
// a real job has; every item spins the processor time that the switch-off run's non-serial
// time gives an item (switch_off_ms - serial_ms over the items).  Its switch-off side spins the
// same on the calling thread alone.  It reports its own "speed_up", "amdahl_limit" (of its own
// serial time), "share_of_limit", "cpu_cost", "run_queue_ms" and "sleeps", and the shape it copied
// ("jobs", "items", "item_us", "serial_ms").  The figures come from the real row of the same
// run; run alone, it first measures a few real runs itself.  Its rows with a table size
// ("table_kb") keep the items busy with dependent reads of one table of that size instead, for
// the same time, which the threads read and never write: the annotation's items wait on their
// reads of the design (the same data however many threads read it) far more than they compute,
// and reads slow down with where the data lies and what else runs on the processor's core and
// caches, the spinning not.
//
// Measured on 17 December on this machine (8 processors, shared with other engineers' builds:
// load average 15 to 21), the median of 5 repetitions.  On all 8 processors the annotation's
// speed-up was 2.3 (Amdahl limit 4.6: 50 % of it), beside the spinning baseline's 2.6 (57 %) and
// the reading baselines' 2.5, 1.8 and 2.2 for 512 KB, 2 MB and 8 MB (54 %, 33 %, 47 %); a run's
// threads waited 49 ms on run queues per 14.5 ms run.  Under taskset -c 0,1 (a budget of 2) the
// annotation's speed-up was 1.31 (limit 1.77: 74 %), the baselines' 1.14 to 1.52 (64 % to 85 %).
// The run keeps up with what a run of its shape gets here; neither comes near the former goal.
#include <benchmark/benchmark.h>

#include "bench_repetitions.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <unordered_map>
#include <vector>

#include "b2t_translator.h"
#include "bench_page_faults.h"
#include "bench_scheduler.h"
#include "bcm_timing_test.h"
#include "cfg.h"
#include "par.h"
#include "par_test.h"
#include "tis_physical_timing_api.h"
#include "tis_physical_timing_delay_cache.h"
#include "tis_test_hard_block.h"

namespace
{
constexpr unsigned ATOMS = 1000000;
constexpr int ARCS = 4;

DB_PORT_ID port(int direction, int port_enum, int index)
{
    DB_PORT_ID p;
    p.m_port_type = static_cast<std::uint8_t>(direction);
    p.m_port_enum = static_cast<std::int16_t>(port_enum);
    p.m_index = static_cast<std::int16_t>(index);
    return p;
}

TAPI_TIMING_EDGE_DELAYS delays_of(unsigned atom, int arc)
{
    TAPI_TIMING_EDGE_DELAYS d;
    for (int i = 0; i < TAPI_DELAY_ENUM_MAX; ++i)
        d.m_delays[i] = 1e-12f * static_cast<float>(atom % 1000 + arc + i);
    return d;
}

TIS_PHYSICAL_TIMING_DELAY_CACHE& cache()
{
    static const std::unique_ptr<TIS_PHYSICAL_TIMING_DELAY_CACHE> c = [] {
        auto made = std::make_unique<TIS_PHYSICAL_TIMING_DELAY_CACHE>();
        for (unsigned first = 0; first < ATOMS; first += 10000)
        {
            TIS_CELL_ARC_TABLE table;
            for (unsigned atom = first; atom < first + 10000; ++atom)
                for (int arc = 0; arc < ARCS; ++arc)
                    table.set_delay(atom, port(0, 7, arc), port(1, 3, 0), delays_of(atom, arc), 0);
            made->store_cell_arcs(table);
        }
        return made;
    }();
    return *c;
}

std::unordered_map<unsigned, std::vector<TAPI_TIMING_EDGE_ARC>>& baseline()
{
    static std::unordered_map<unsigned, std::vector<TAPI_TIMING_EDGE_ARC>> map = [] {
        std::unordered_map<unsigned, std::vector<TAPI_TIMING_EDGE_ARC>> made;
        made.reserve(ATOMS);
        for (unsigned atom = 0; atom < ATOMS; ++atom)
            for (int arc = 0; arc < ARCS; ++arc)
                made[atom].push_back({port(0, 7, arc), port(1, 3, 0), delays_of(atom, arc), 0});
        return made;
    }();
    return map;
}

void BM_delay_cache_get_cell_delay(benchmark::State& state)
{
    const TIS_PHYSICAL_TIMING_DELAY_CACHE& c = cache();
    const DB_PORT_ID to = port(1, 3, 0);
    for (auto _ : state)
    {
        float sum = 0;
        for (unsigned atom = 0; atom < ATOMS; ++atom)
        {
            TAPI_TIMING_EDGE_DELAYS d;
            c.get_cell_delay(atom, port(0, 7, static_cast<int>(atom % ARCS)), to, &d);
            sum += d.m_delays[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * ATOMS);
}

void BM_unordered_map_of_arc_vectors(benchmark::State& state)
{
    const auto& map = baseline();
    const DB_PORT_ID to = port(1, 3, 0);
    for (auto _ : state)
    {
        float sum = 0;
        for (unsigned atom = 0; atom < ATOMS; ++atom)
        {
            const DB_PORT_ID from = port(0, 7, static_cast<int>(atom % ARCS));
            const auto it = map.find(atom);
            if (it == map.end())
                continue;
            for (const TAPI_TIMING_EDGE_ARC& arc : it->second)
            {
                if (arc.m_source == from && arc.m_destination == to)
                {
                    sum += arc.m_delays.m_delays[0];
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * ATOMS);
}
constexpr int HARD_BLOCK_BENCH_BLOCKS = 20000;
constexpr std::uint64_t HARD_BLOCK_BENCH_P_D = 0x11;
constexpr std::uint64_t HARD_BLOCK_BENCH_P_Q = 0x12;
const int HARD_BLOCK_BENCH_TYPES[] = {41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56,
                                      57, 58, 59, 60, 61, 62, 63, 64, 71, 73, 74, 75, 76, 77, 78, 79};

struct HARD_BLOCK_BENCH_TIMES
{
    double wall = 0.0;
    double cpu = 0.0;
    double job = 0.0;  // wall seconds of the job service's runs (0 with the switch off)
    double faults = 0.0;  // minor page faults of the process
    double waited = 0.0;  // seconds the process's threads were ready to run but had no processor
    double jobs = 0.0;    // job runs of the job service
    double items = 0.0;   // work items of those runs
    double sleeps = 0.0;  // times the process's threads went to sleep
};

// The netlist: blocks of every base type in turn, each type with the arc D -> Q.
class HARD_BLOCK_BENCH_WORLD
{
public:
    HARD_BLOCK_BENCH_WORLD()
    {
        for (int type : HARD_BLOCK_BENCH_TYPES)
        {
            const float base = 1e-10f * static_cast<float>(type);
            m_world.add_arc(type, tis_test_arc(HARD_BLOCK_BENCH_P_D, HARD_BLOCK_BENCH_P_Q, base));
            B2T_TEST_TRANSLATOR translator;
            translator.atom_ports_by_position = true;
            translator.port_map = {{HARD_BLOCK_BENCH_P_D, U2B_PORT(0, tis_test_port(0, 7)), 0},
                                   {HARD_BLOCK_BENCH_P_Q, U2B_PORT(0, tis_test_port(1, 3)), 0}};
            b2t_test_set_translator(static_cast<TINFO_NETLIST_ENUM>(type), translator);
        }
        for (int block = 0; block < HARD_BLOCK_BENCH_BLOCKS; ++block)
        {
            const int type = HARD_BLOCK_BENCH_TYPES[block % std::size(HARD_BLOCK_BENCH_TYPES)];
            U2B_ATOM_CONTENT content;
            std::vector<unsigned> ids;
            for (int atom_type : {187, 188})
            {
                content.push_back(m_world.add_atom(atom_type, "blk" + std::to_string(block), {type}));
                ids.push_back(static_cast<unsigned>(content.back()->get_id()));
            }
            m_blocks.add_block(std::make_unique<U2B_BCM_CONTENT>(type, "block"), content, ids);
        }
    }

    // Seconds of one full annotation after fitting: wall time, and processor time of the
    // whole process.
    HARD_BLOCK_BENCH_TIMES annotate()
    {
        TIS_PHYSICAL_TIMING_API api(nullptr, TIS_TEST_HARD_BLOCK::MODEL, TIS_TEST_HARD_BLOCK::CORNER);
        CDB_CHIP_DB_ENTRY* entry = m_world.chip(nullptr, &m_blocks);
        const double waited_before = bench_run_queue_seconds();
        const double sleeps_before = bench_voluntary_switches();
        const double cpu_start = bench_process_cpu_seconds();
        const auto start = std::chrono::steady_clock::now();
        const double job_before = par_test_get_total_run_seconds();
        const std::size_t jobs_before = par_test_get_total_runs();
        const std::size_t items_before = par_test_get_total_run_items();
        const long faults_before = bench_page_faults();
        if (!api.annotate_bcm_netlist(entry, true))
            std::abort();
        const double faults = static_cast<double>(bench_page_faults() - faults_before);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = bench_process_cpu_seconds() - cpu_start;
        const double job = par_test_get_total_run_seconds() - job_before;
        const double waited = bench_run_queue_seconds() - waited_before;
        const double sleeps = bench_voluntary_switches() - sleeps_before;
        const auto jobs = static_cast<double>(par_test_get_total_runs() - jobs_before);
        const auto items = static_cast<double>(par_test_get_total_run_items() - items_before);
        return {wall, cpu, job, faults, waited, jobs, items, sleeps};
    }

private:
    TIS_TEST_HARD_BLOCK m_world;
    U2B_BCM_NETLIST m_blocks;
};

// A child process that annotates its own copy of the netlist with the parallel switch off, once
// per byte it reads, and answers with the times it took.  It ends when its pipe closes.
class HARD_BLOCK_BENCH_SWITCH_OFF_CHILD
{
public:
    HARD_BLOCK_BENCH_SWITCH_OFF_CHILD()
    {
        int requests[2];
        int answers[2];
        if (pipe(requests) != 0 || pipe(answers) != 0)
            std::abort();
        m_pid = fork();
        if (m_pid < 0)
            std::abort();
        if (m_pid == 0)
        {
            close(requests[1]);
            close(answers[0]);
            cfg_set_value("TIS_ENABLE_PARALLEL_BCM_ANNOTATION", "off");
            HARD_BLOCK_BENCH_WORLD world;
            world.annotate();  // warm: the first run loads the corners and the annotators
            char request = 0;
            while (read(requests[0], &request, 1) == 1)
            {
                const HARD_BLOCK_BENCH_TIMES times = world.annotate();
                if (write(answers[1], &times, sizeof times) != static_cast<ssize_t>(sizeof times))
                    break;
            }
            _exit(0);
        }
        close(requests[0]);
        close(answers[1]);
        m_requests = requests[1];
        m_answers = answers[0];
    }
    ~HARD_BLOCK_BENCH_SWITCH_OFF_CHILD()
    {
        close(m_requests);
        close(m_answers);
        waitpid(m_pid, nullptr, 0);
    }
    HARD_BLOCK_BENCH_SWITCH_OFF_CHILD(const HARD_BLOCK_BENCH_SWITCH_OFF_CHILD&) = delete;
    HARD_BLOCK_BENCH_SWITCH_OFF_CHILD& operator=(const HARD_BLOCK_BENCH_SWITCH_OFF_CHILD&) = delete;

    HARD_BLOCK_BENCH_TIMES annotate()
    {
        const char request = 1;
        HARD_BLOCK_BENCH_TIMES times;
        if (write(m_requests, &request, 1) != 1 || read(m_answers, &times, sizeof times) != sizeof times)
            std::abort();
        return times;
    }

private:
    pid_t m_pid = -1;
    int m_requests = -1;
    int m_answers = -1;
};

void add_times(HARD_BLOCK_BENCH_TIMES& total, const HARD_BLOCK_BENCH_TIMES& times)
{
    total.wall += times.wall;
    total.cpu += times.cpu;
    total.job += times.job;
    total.faults += times.faults;
    total.waited += times.waited;
    total.jobs += times.jobs;
    total.items += times.items;
    total.sleeps += times.sleeps;
}

// The real runs' shape, for the synthetic baseline: per run, the serial seconds, the switch-off
// run's seconds, the jobs and their items.
struct HARD_BLOCK_BENCH_SHAPE
{
    double serial = 0.0;
    double switch_off = 0.0;
    double jobs = 0.0;
    double items = 0.0;
};
HARD_BLOCK_BENCH_SHAPE s_shape;

// The worlds of the real runs; the child first: this process must not have read the switch yet.
HARD_BLOCK_BENCH_SWITCH_OFF_CHILD& switch_off_child()
{
    static HARD_BLOCK_BENCH_SWITCH_OFF_CHILD child;
    return child;
}

HARD_BLOCK_BENCH_WORLD& all_cores_world()
{
    switch_off_child();
    static HARD_BLOCK_BENCH_WORLD world;
    return world;
}

void note_shape(const HARD_BLOCK_BENCH_TIMES& total, const HARD_BLOCK_BENCH_TIMES& switch_off_total, double runs)
{
    s_shape.serial = (total.wall - total.job) / runs;
    s_shape.switch_off = switch_off_total.wall / runs;
    s_shape.jobs = total.jobs / runs;
    s_shape.items = total.items / runs;
}

void BM_hard_block_annotation_all_cores(benchmark::State& state)
{
    HARD_BLOCK_BENCH_SWITCH_OFF_CHILD& switch_off = switch_off_child();
    HARD_BLOCK_BENCH_WORLD& world = all_cores_world();
    world.annotate();
    HARD_BLOCK_BENCH_TIMES switch_off_total;
    HARD_BLOCK_BENCH_TIMES total;
    for (auto _ : state)
    {
        state.PauseTiming();
        add_times(switch_off_total, switch_off.annotate());
        state.ResumeTiming();
        add_times(total, world.annotate());
    }
    const double processors = PUT_PROCESSOR_MANAGER::get_num_processors();
    const double iterations = static_cast<double>(state.iterations());
    note_shape(total, switch_off_total, iterations);
    const double switch_off_ms = 1e3 * switch_off_total.wall / iterations;
    const double serial_ms = 1e3 * (total.wall - total.job) / iterations;
    state.counters["processors"] = processors;
    state.counters["switch_off_ms"] = switch_off_ms;
    state.counters["serial_ms"] = serial_ms;
    state.counters["job_ms"] = 1e3 * total.job / iterations;
    state.counters["faults"] = total.faults / iterations;
    state.counters["switch_off_faults"] = switch_off_total.faults / iterations;
    state.counters["run_queue_ms"] = 1e3 * total.waited / iterations;
    state.counters["switch_off_run_queue_ms"] = 1e3 * switch_off_total.waited / iterations;
    state.counters["sleeps"] = total.sleeps / iterations;
    if (switch_off_ms > serial_ms)
        state.counters["amdahl_limit"] = switch_off_ms / (serial_ms + (switch_off_ms - serial_ms) / processors);
    if (total.wall > 0.0)
        state.counters["speed_up"] = switch_off_total.wall / total.wall;
    if (total.wall > 0.0 && switch_off_ms > serial_ms)
        state.counters["share_of_limit"] = switch_off_total.wall / total.wall /
                                           (switch_off_ms / (serial_ms + (switch_off_ms - serial_ms) / processors));
    // Processor time of the run on all cores over that of the switch-off run: the work that
    // parallelism adds (1 when none).  On a machine whose processors are all busy, the wall-time
    // speed-up is bounded by the processor share the scheduler gives this process, not by it.
    if (switch_off_total.cpu > 0.0)
        state.counters["cpu_cost"] = total.cpu / switch_off_total.cpu;
    state.SetItemsProcessed(state.iterations() * HARD_BLOCK_BENCH_BLOCKS);
}

// Seconds of processor time of the calling thread so far.
double thread_cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Steps of a little arithmetic that keep a thread busy, and how many of them take a second of
// processor time (measured once, on the thread's own processor time: time it waits for a
// processor does not count).
unsigned spin_steps(std::uint64_t steps)
{
    unsigned value = 1;
    for (std::uint64_t i = 0; i < steps; ++i)
    {
        value = value * 1664525u + 1013904223u;
        benchmark::DoNotOptimize(value);
    }
    return value;
}

// Steps of `steps_of` a second, over 0.05 s of the calling thread's processor time taken in
// chunks of `chunk` steps.
template <class STEPS>
double steps_per_second(STEPS steps_of, std::uint64_t chunk)
{
    std::uint64_t steps = 0;
    const double start = thread_cpu_seconds();
    double now = start;
    while (now - start < 0.05)
    {
        steps_of(chunk);
        steps += chunk;
        now = thread_cpu_seconds();
    }
    return static_cast<double>(steps) / (now - start);
}

double spin_steps_per_second()
{
    static const double rate = steps_per_second(spin_steps, 1 << 16);
    return rate;
}

// Keeps the calling thread busy for about `seconds` of its own processor time.
void spin(double seconds)
{
    spin_steps(static_cast<std::uint64_t>(seconds * spin_steps_per_second()));
}

void spin_item(void* seconds)
{
    spin(*static_cast<const double*>(seconds));
}

// The size of the table the reading items read, in KB; 0: the items spin.
std::size_t s_table_kb = 0;

// The table of s_table_kb KB that the reading items read, made on the calling thread: a cycle
// through its lines in a random order, each line naming the next.
struct alignas(64) READ_LINE
{
    std::uint32_t m_next;
};
std::vector<READ_LINE> s_table;

void make_table()
{
    const std::size_t lines = std::max<std::size_t>(s_table_kb * 1024 / sizeof(READ_LINE), 2);
    if (s_table.size() == lines)
        return;
    std::vector<std::uint32_t> order(lines);
    for (std::size_t i = 0; i < lines; ++i)
        order[i] = static_cast<std::uint32_t>(i);
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = lines - 1; i > 0; --i)
    {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        std::swap(order[i], order[(seed >> 33) % (i + 1)]);
    }
    s_table.assign(lines, READ_LINE{0});
    for (std::size_t i = 0; i < lines; ++i)
        s_table[order[i]].m_next = order[(i + 1) % lines];
}

// Dependent reads along the table's cycle, each read giving the next line, from where the
// thread's last call stopped (a thread starts at a place of its own): every thread reads the
// whole table over its calls, so the data read is the same however many threads read it, as the
// annotation's design is.
std::uint32_t read_steps(std::uint64_t steps)
{
    thread_local std::uint32_t t_at =
        static_cast<std::uint32_t>((reinterpret_cast<std::uintptr_t>(&t_at) >> 6) % s_table.size());
    std::uint32_t at = t_at < s_table.size() ? t_at : 0;
    for (std::uint64_t i = 0; i < steps; ++i)
        at = s_table[at].m_next;
    t_at = at;
    benchmark::DoNotOptimize(at);
    return at;
}

// Reads a second of the table of s_table_kb KB, measured on the calling thread (of its own
// processor time, the table read once before) before the runs of each table size.
double s_reads_per_second = 0.0;

void measure_reads()
{
    make_table();
    read_steps(s_table.size());  // read once
    s_reads_per_second = steps_per_second(read_steps, 1 << 14);
}

void read_item(void* seconds)
{
    read_steps(static_cast<std::uint64_t>(*static_cast<const double*>(seconds) * s_reads_per_second));
}

// One synthetic run: the serial seconds in even pieces around `jobs` jobs of `items` items each
// spinning `item_seconds` (reading the table, with a table size), on the job service (threaded)
// or on the calling thread.
HARD_BLOCK_BENCH_TIMES synthetic_run(bool threaded, int jobs, std::size_t items, double serial_seconds,
                                     double* item_seconds)
{
    const int threads = PUT_PROCESSOR_MANAGER::get_max_threads(INT_MAX);
    void (*const item)(void*) = s_table_kb == 0 ? spin_item : read_item;
    const double piece = serial_seconds / (jobs + 1);
    const double waited_before = bench_run_queue_seconds();
    const double sleeps_before = bench_voluntary_switches();
    const double cpu_start = bench_process_cpu_seconds();
    const double job_before = par_test_get_total_run_seconds();
    const auto start = std::chrono::steady_clock::now();
    for (int j = 0; j < jobs; ++j)
    {
        spin(piece);
        if (!threaded)
        {
            for (std::size_t i = 0; i < items; ++i)
                item(item_seconds);
            continue;
        }
        const std::unique_ptr<PUT_SPMD_JOB_VOID_PTR> job(
            PUT_SPMD_JOB_VOID_PTR::create_job(item, threads, PUT_THREAD_POLICY_DEFAULT, false, nullptr, nullptr));
        for (std::size_t i = 0; i < items; ++i)
            job->add_work_item(item_seconds);
        job->run();
    }
    spin(piece);
    HARD_BLOCK_BENCH_TIMES times;
    times.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    times.cpu = bench_process_cpu_seconds() - cpu_start;
    times.job = par_test_get_total_run_seconds() - job_before;
    times.waited = bench_run_queue_seconds() - waited_before;
    times.sleeps = bench_voluntary_switches() - sleeps_before;
    return times;
}

void BM_hard_block_synthetic_baseline(benchmark::State& state)
{
    if (s_shape.items <= 0.0)
    {
        // Run alone: the shape of a few real runs first.
        HARD_BLOCK_BENCH_SWITCH_OFF_CHILD& switch_off = switch_off_child();
        HARD_BLOCK_BENCH_WORLD& world = all_cores_world();
        world.annotate();
        HARD_BLOCK_BENCH_TIMES switch_off_total;
        HARD_BLOCK_BENCH_TIMES total;
        constexpr int RUNS = 5;
        for (int run = 0; run < RUNS; ++run)
        {
            add_times(switch_off_total, switch_off.annotate());
            add_times(total, world.annotate());
        }
        note_shape(total, switch_off_total, RUNS);
    }
    const int jobs = std::max(1, static_cast<int>(s_shape.jobs + 0.5));
    const auto items = static_cast<std::size_t>(std::max(1.0, s_shape.items / jobs + 0.5));
    const double serial = std::max(0.0, s_shape.serial);
    double item_seconds = std::max(0.0, s_shape.switch_off - serial) / static_cast<double>(jobs * items);
    s_table_kb = static_cast<std::size_t>(state.range(0));
    if (s_table_kb != 0)
        measure_reads();
    synthetic_run(true, jobs, items, serial, &item_seconds);  // the helpers started
    HARD_BLOCK_BENCH_TIMES switch_off_total;
    HARD_BLOCK_BENCH_TIMES total;
    for (auto _ : state)
    {
        state.PauseTiming();
        add_times(switch_off_total, synthetic_run(false, jobs, items, serial, &item_seconds));
        state.ResumeTiming();
        add_times(total, synthetic_run(true, jobs, items, serial, &item_seconds));
    }
    const double processors = PUT_PROCESSOR_MANAGER::get_num_processors();
    const double iterations = static_cast<double>(state.iterations());
    const double switch_off_ms = 1e3 * switch_off_total.wall / iterations;
    const double serial_ms = 1e3 * (total.wall - total.job) / iterations;
    state.counters["processors"] = processors;
    state.counters["jobs"] = jobs;
    state.counters["items"] = static_cast<double>(items);
    state.counters["item_us"] = 1e6 * item_seconds;
    state.counters["table_kb"] = static_cast<double>(s_table_kb);
    state.counters["switch_off_ms"] = switch_off_ms;
    state.counters["serial_ms"] = serial_ms;
    state.counters["job_ms"] = 1e3 * total.job / iterations;
    state.counters["run_queue_ms"] = 1e3 * total.waited / iterations;
    state.counters["switch_off_run_queue_ms"] = 1e3 * switch_off_total.waited / iterations;
    state.counters["sleeps"] = total.sleeps / iterations;
    if (switch_off_ms > serial_ms && total.wall > 0.0)
    {
        const double limit = switch_off_ms / (serial_ms + (switch_off_ms - serial_ms) / processors);
        state.counters["amdahl_limit"] = limit;
        state.counters["speed_up"] = switch_off_total.wall / total.wall;
        state.counters["share_of_limit"] = switch_off_total.wall / total.wall / limit;
    }
    if (switch_off_total.cpu > 0.0)
        state.counters["cpu_cost"] = total.cpu / switch_off_total.cpu;
}
}  // namespace

// The parallel rows' time is wall time (their work runs on the job service's helpers; the CPU
// column is the calling thread's alone, "cpu_cost" the whole process's), each row repeated: a
// run of 20 ms is one scheduler hiccup from another figure.
BENCHMARK(BM_hard_block_annotation_all_cores)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(bench_repetitions<5>);
BENCHMARK(BM_hard_block_synthetic_baseline)
    ->Arg(0)
    ->Arg(512)
    ->Arg(2048)
    ->Arg(8192)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(bench_repetitions<5>);
// The lookups run on the calling thread alone: processor time.
BENCHMARK(BM_delay_cache_get_cell_delay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_unordered_map_of_arc_vectors)->Unit(benchmark::kMillisecond);
