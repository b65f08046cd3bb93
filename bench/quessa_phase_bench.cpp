// One assembler phase over a synthetic base-family-51 design of 1,000 general-purpose I/Os of
// four atoms each (pad, input buffer, output buffer, DDIO input), which the pin model has taken
// in: one setting object per architecture-group type that asmio_search_for_arch_groups creates
// (the types whose objects accept the design), each asked for every atom.  The baseline is the same phase with as
// many objects whose process_atom only resolves the group's index; the goal is within 2 times
// its time.
//
// The warm rows repeat the phase over the same objects, after the set-up has already run each
// object once (to find the types that accept the design): their figure is a phase whose objects,
// tables and memory are in use already.  The cold rows (..._cold_in_fresh_process) time the
// first phase of a fresh process instead: each iteration starts this program again, which
// builds the design and the objects of the same types without running any of them, and times
// their one phase.  All rows are timed by the wall clock (the phase runs on the calling thread
// alone, so its processor time is the same but for waits); the cold rows take the child's figure
// as the iteration's time.
#include "asmio_pin_model_test_compile.h"
#include "asmio_search.h"

#include "bench_fresh_process.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int PHASE_IO_COUNT = 1000;
constexpr int PHASE_BLOCK = 132;
constexpr int PHASE_LAST_TYPE = 5000;

// The object of the baseline: it resolves the group's index and writes nothing.
class PHASE_INDEX_ONLY : public ASM_ARCH_GROUP
{
public:
    using ASM_ARCH_GROUP::ASM_ARCH_GROUP;
    void process_atom(CDB_ATOM_NODE*, ASMDB_SETTING_STREAMS&) override
    {
        benchmark::DoNotOptimize(resolve_io_index_for_block());
    }
    int query_atom() override { return 1; }
};

struct PHASE_ATOM
{
    CDB_ATOM_NODE* atom;
    long io_index;
};

// The design, the objects of every type the entry creates for it, and as many baseline objects.
// With `types`, the objects of those types, none of them run; without, the types are found by
// running each type's object over the design once.
struct PHASE_DESIGN
{
    explicit PHASE_DESIGN(const std::vector<int>* types = nullptr)
    {
        std::vector<std::uint32_t> locations;
        for (int i = 0; i < PHASE_IO_COUNT; ++i)
        {
            locations.push_back(200000u + static_cast<std::uint32_t>(i));
            compile.pad(i, locations.back(), true);
        }
        compile.gid_map(PHASE_BLOCK, locations);
        for (int i = 0; i < PHASE_IO_COUNT; ++i)
        {
            atoms.push_back({compile.atom(CDB_ATOM_KIND_IO_PAD, DEV_ELEMENT_IO_PAD, DEV_PHYS_IMPL_DEFAULT), i});
            atoms.push_back({compile.atom(CDB_ATOM_KIND_IO_IBUF, DEV_ELEMENT_IO_INPUT_BUFFER, DEV_PHYS_IMPL_DEFAULT), i});
            atoms.push_back({compile.atom(CDB_ATOM_KIND_IO_OBUF, DEV_ELEMENT_IO_OUTPUT_BUFFER, DEV_PHYS_IMPL_DEFAULT), i});
            atoms.push_back({compile.atom(CDB_ATOM_KIND_DDIO_IN, DEV_ELEMENT_MP_DDIO_IN, DEV_PHYS_IMPL_DEFAULT), i});
        }
        compile.m_chip.base_family = 51;
        compile.m_chip.user_family = 51;
        model = compile.build(14);
        compile.set_families(51, 51);
        for (int i = 0; i < PHASE_IO_COUNT; ++i)
            model->m_conversion_map_cache[PHASE_BLOCK][52][i] = i / 12;
        // The pin model takes in the atoms once, before the setting objects' phase.
        ASMDB_SETTING_STREAMS pin_streams;
        for (const PHASE_ATOM& a : atoms)
        {
            place(a);
            model->process_atom(a.atom, pin_streams);
        }
        place({nullptr, -1});

        // Every type the entry has an object for, kept when the object takes a phase over the
        // design without a broken invariant.
        std::vector<int> all;
        if (types == nullptr)
            for (int type = 0; type <= PHASE_LAST_TYPE; ++type)
                all.push_back(type);
        for (int type : types != nullptr ? *types : all)
        {
            auto group = std::make_unique<ASMDB_ARCH_GROUP_BASE>(static_cast<ASMDB_ARCH_GROUP_TYPE>(type), 0,
                                                                 static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(PHASE_BLOCK));
            std::unique_ptr<ASM_ARCH_GROUP> object;
            try
            {
                object.reset(asmio_search_for_arch_groups(group.get(), COMPILE::chip(), nullptr));
                if (object == nullptr)
                    continue;
                if (types == nullptr)
                {
                    ASMDB_SETTING_STREAMS streams;
                    run_phase({object.get()}, atoms.size(), streams);
                }
            }
            catch (...)
            {
                continue;
            }
            kept_types.push_back(type);
            baseline.push_back(std::make_unique<PHASE_INDEX_ONLY>(group.get()));
            objects.push_back(std::move(object));
            groups.push_back(std::move(group));
        }
        for (const auto& object : objects)
            object_models.push_back(object.get());
        for (const auto& object : baseline)
            baseline_models.push_back(object.get());
    }

    // The index statics of an atom's I/O.
    static void place(const PHASE_ATOM& a)
    {
        ASM_MODEL::s_hsio_index = a.io_index;
        ASM_MODEL::s_gpio_index = a.io_index;
    }

    // One phase over the first `atom_count` atoms: each atom goes to every model that wants
    // atoms; then the end of the phase.
    void run_phase(const std::vector<ASM_ARCH_GROUP*>& models, std::size_t atom_count, ASMDB_SETTING_STREAMS& streams)
    {
        for (std::size_t a = 0; a < atom_count; ++a)
        {
            place(atoms[a]);
            for (ASM_ARCH_GROUP* m : models)
                if (m->query_atom() != 0)
                    m->process_atom(atoms[a].atom, streams);
        }
        place({nullptr, -1});
        for (ASM_ARCH_GROUP* m : models)
            if (m->query_end_of_phase() != 0)
                m->process_end_of_phase(streams);
    }

    COMPILE compile;
    std::unique_ptr<TEST_PIN_MODEL> model;
    std::vector<PHASE_ATOM> atoms;
    std::vector<int> kept_types;
    std::vector<std::unique_ptr<ASMDB_ARCH_GROUP_BASE>> groups;
    std::vector<std::unique_ptr<ASM_ARCH_GROUP>> objects;
    std::vector<std::unique_ptr<ASM_ARCH_GROUP>> baseline;
    std::vector<ASM_ARCH_GROUP*> object_models;
    std::vector<ASM_ARCH_GROUP*> baseline_models;
};

PHASE_DESIGN& phase_design()
{
    static PHASE_DESIGN design;
    return design;
}

void run_bench(benchmark::State& state, const std::vector<ASM_ARCH_GROUP*>& models)
{
    PHASE_DESIGN& d = phase_design();
    ASMDB_SETTING_STREAMS streams;
    for (auto _ : state)
    {
        streams.clear();
        d.run_phase(models, d.atoms.size(), streams);
        benchmark::DoNotOptimize(streams);
    }
    state.counters["objects"] = static_cast<double>(models.size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(d.atoms.size()));
}

void BM_phase_setting_objects(benchmark::State& state) { run_bench(state, phase_design().object_models); }
BENCHMARK(BM_phase_setting_objects)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_phase_index_only(benchmark::State& state) { run_bench(state, phase_design().baseline_models); }
BENCHMARK(BM_phase_index_only)->Unit(benchmark::kMillisecond)->UseRealTime();

// The child of a cold row: "objects:<types>" or "index_only:<types>" (the types as decimal
// numbers, each followed by a comma) names what to run.  It builds the design with the objects
// of those types, times their first phase and prints the nanoseconds.
const char* const PHASE_COLD_VARIABLE = "QUESSA_BENCH_COLD_PHASE";

const bool phase_cold_child = [] {
    const char* what = std::getenv(PHASE_COLD_VARIABLE);
    if (what == nullptr)
        return false;
    const std::string text = what;
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        std::_Exit(2);
    std::vector<int> types;
    for (std::size_t at = colon + 1, comma; (comma = text.find(',', at)) != std::string::npos; at = comma + 1)
        types.push_back(std::atoi(text.substr(at, comma - at).c_str()));
    PHASE_DESIGN d(&types);
    const bool index_only = text.compare(0, colon, "index_only") == 0;
    ASMDB_SETTING_STREAMS streams;
    const auto start = std::chrono::steady_clock::now();
    d.run_phase(index_only ? d.baseline_models : d.object_models, d.atoms.size(), streams);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    benchmark::DoNotOptimize(streams);
    std::printf("%lld\n", static_cast<long long>(ns.count()));
    std::fflush(stdout);
    std::_Exit(0);
}();

// In the parent: one fresh child per iteration over the types this process's design kept.
void run_cold(benchmark::State& state, const char* models)
{
    const PHASE_DESIGN& d = phase_design();
    std::string value = std::string(models) + ":";
    for (int type : d.kept_types)
        value += std::to_string(type) + ",";
    bench_time_in_fresh_process(state, PHASE_COLD_VARIABLE, value.c_str());
    state.counters["objects"] = static_cast<double>(d.kept_types.size());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(d.atoms.size()));
}

void BM_phase_setting_objects_cold_in_fresh_process(benchmark::State& state) { run_cold(state, "objects"); }
BENCHMARK(BM_phase_setting_objects_cold_in_fresh_process)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

void BM_phase_index_only_cold_in_fresh_process(benchmark::State& state) { run_cold(state, "index_only"); }
BENCHMARK(BM_phase_index_only_cold_in_fresh_process)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

}  // namespace
