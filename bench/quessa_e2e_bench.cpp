// The assembler's I/O phase as a caller runs it, on generated designs of 1,000, 10,000 and
// 100,000 I/O and logic atoms of a base-family-14 device (design_gen_io): the pin model built
// over the compile, one setting object per architecture group from asmio_search_for_arch_groups,
// the pin model's pass and the setting objects' pass over every atom.  Beside each size, the
// baseline of the same run without setting objects (the pin model's pass alone).  Counters:
// "time/atom" (the goal: within 1.5 times from the smallest size to the largest), "peak_MB",
// the process's peak resident memory after the size's runs (sizes run in ascending order, so it
// is the largest size's peak so far), and "faults", the minor page faults per iteration.
//
// Each iteration is one phase: the pin model built over the compile, the atoms handed to a new
// runner, the two passes, the objects deleted.  The setting streams are the assembler
// database's, there before the phase: one object for all iterations, emptied before each (its
// room kept, and a first phase of each size run before the timer), so that no size pays for
// first touching the database's memory and the sizes compare on the phase alone.  Rows are
// timed by the wall clock.
//
// BM_AssembleIo and its baseline run with the allocator as a caller gets it, and their figures
// are the phase's.  The rows "...KeptMemory" run the same with the allocator told to keep what a
// phase frees for the next one (no trimming, no separate mappings up to 32 MB), which a caller
// does not do: with its defaults, the sizes above a few thousand atoms hand memory back after
// each phase and fault it in again in the next (see "faults"), and the small ones do not; the
// two side by side show what that costs.  The allocator cannot be given back its defaults, so
// those rows come after all the others (benchmarks run in the order they are registered) and a
// row with the defaults refuses to run after them.
//
// The rows above repeat a warm phase.  BM_AssembleIoColdInFreshProcess times the first phase of
// a fresh process instead, as a caller's tool runs it once: each iteration starts this program
// again, which builds and installs the world of the size (not timed) and times its one phase
// with the allocator's defaults and nothing touched before; the child's figure is the
// iteration's time.
#include "asm_phase.h"
#include "bench_fresh_process.h"
#include "bench_page_faults.h"
#include "asmdb.h"
#include "asmio_pin_model.h"
#include "asmio_search.h"
#include "design_gen_io.h"
#include "dev_device.h"
#include "msg_test.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The installed world of a size, made when the size changes (the generator is not what is
// measured; one world is installed at a time, and the rows of a size run together).
DESIGN_GEN_IO_WORLD* world_of(std::int64_t atoms)
{
    static std::unique_ptr<DESIGN_GEN_IO_WORLD> world;
    static std::int64_t size = -1;
    if (size == atoms)
        return world.get();
    world.reset();
    size = atoms;
    DESIGN_GEN_IO_REQUEST request;
    std::string error;
    if (!design_gen_io_request_for_size(14, atoms, &request, &error))
        return nullptr;
    world = DESIGN_GEN_IO_WORLD::build(request, &error);
    if (world != nullptr && !world->install(&error))
        world.reset();
    return world.get();
}

// Whether the allocator was told to keep freed memory; `keep` tells it (once for the process).
bool allocator_keeps_memory(bool keep)
{
    static bool kept = false;
    if (keep && !kept)
        kept = mallopt(M_TRIM_THRESHOLD, 1 << 30) != 0 && mallopt(M_MMAP_THRESHOLD, 32 << 20) != 0;
    return kept;
}

double peak_mb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void run_phase(benchmark::State& state, bool with_groups, bool keep_memory)
{
    MSG_TEST_CAPTURE quiet;  // the phase posts nothing; a failure shows as an error below
    if (allocator_keeps_memory(keep_memory) != keep_memory)
    {
        state.SkipWithError(keep_memory ? "the allocator could not be told to keep freed memory"
                                        : "an earlier row told the allocator to keep freed memory");
        return;
    }
    const std::int64_t atoms = state.range(0);
    DESIGN_GEN_IO_WORLD* world = world_of(atoms);
    if (world == nullptr)
    {
        state.SkipWithError("the design could not be made");
        return;
    }
    const std::vector<ASMDB_ARCH_GROUP_BASE> none;
    const std::vector<ASMDB_ARCH_GROUP_BASE>& groups = with_groups ? world->groups() : none;
    std::size_t settings = 0;
    ASMDB_SETTING_STREAMS streams;
    // One phase: false when the pin model refuses a pad.
    const auto phase = [&]() {
        streams.clear();
        const DEV_DEVICE* device = world->device();
        ASMIO_MODULAR_IO_PIN_MODEL pin_model(world->chip(), device->get_die_info(), device->get_pad_info());
        ASM_PHASE_RUNNER runner;
        if (!world->add_atoms(runner))
            return false;
        runner.run_arch_groups(asmio_search_for_arch_groups, groups, streams);
        settings = streams.get_records().size();
        return true;
    };
    // A first phase outside the timer: the streams and the allocator get the room of this size.
    if (!phase())
    {
        state.SkipWithError("the pin model refused a pad");
        return;
    }
    const long faults = bench_page_faults();
    for (auto _ : state)
    {
        phase();
        benchmark::DoNotOptimize(settings);
    }
    // Seconds per atom, shown with its prefix (n: nanoseconds, u: microseconds).
    state.counters["time/atom"] = benchmark::Counter(double(world->atom_count()) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    bench_count_faults(state, faults);
    state.counters["settings"] = double(settings);
    state.counters["peak_MB"] = peak_mb();
}

// The child of a cold row: QUESSA_E2E_BENCH_COLD_PHASE names the size; the world of that size
// is built and its first phase timed, the nanoseconds printed.
const bool cold_phase_child = [] {
    const char* size = std::getenv("QUESSA_E2E_BENCH_COLD_PHASE");
    if (size == nullptr)
        return false;
    MSG_TEST_CAPTURE quiet;
    DESIGN_GEN_IO_WORLD* world = world_of(std::atoll(size));
    if (world == nullptr)
        std::_Exit(2);
    const auto start = std::chrono::steady_clock::now();
    ASMDB_SETTING_STREAMS streams;
    const DEV_DEVICE* device = world->device();
    {
        ASMIO_MODULAR_IO_PIN_MODEL pin_model(world->chip(), device->get_die_info(), device->get_pad_info());
        ASM_PHASE_RUNNER runner;
        if (!world->add_atoms(runner))
            std::_Exit(3);
        runner.run_arch_groups(asmio_search_for_arch_groups, world->groups(), streams);
    }
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    benchmark::DoNotOptimize(streams.get_records().size());
    std::printf("%lld\n", static_cast<long long>(ns.count()));
    std::fflush(stdout);
    std::_Exit(0);
}();

void BM_AssembleIoColdInFreshProcess(benchmark::State& state)
{
    bench_time_in_fresh_process(state, "QUESSA_E2E_BENCH_COLD_PHASE", std::to_string(state.range(0)).c_str());
    state.counters["time/atom"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_AssembleIo(benchmark::State& state) { run_phase(state, true, false); }
void BM_AssembleIoPinModelOnly(benchmark::State& state) { run_phase(state, false, false); }
void BM_AssembleIoKeptMemory(benchmark::State& state) { run_phase(state, true, true); }
void BM_AssembleIoPinModelOnlyKeptMemory(benchmark::State& state) { run_phase(state, false, true); }

// The phase and the pin model's pass alone at each size, timed by the wall clock.
void register_phase_rows(const char* phase, void (*phase_fn)(benchmark::State&), const char* pin_model,
                         void (*pin_model_fn)(benchmark::State&))
{
    for (const int atoms : {1000, 10000, 100000})
    {
        benchmark::RegisterBenchmark(phase, phase_fn)->Arg(atoms)->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(pin_model, pin_model_fn)->Arg(atoms)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
}

const bool rows_registered = [] {
    register_phase_rows("BM_AssembleIo", BM_AssembleIo, "BM_AssembleIoPinModelOnly", BM_AssembleIoPinModelOnly);
    benchmark::RegisterBenchmark("BM_AssembleIoColdInFreshProcess", BM_AssembleIoColdInFreshProcess)
        ->Arg(1000)
        ->Arg(10000)
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    // After every row above: the allocator keeps freed memory from here on.
    register_phase_rows("BM_AssembleIoKeptMemory", BM_AssembleIoKeptMemory, "BM_AssembleIoPinModelOnlyKeptMemory",
                        BM_AssembleIoPinModelOnlyKeptMemory);
    return true;
}();
}  // namespace
