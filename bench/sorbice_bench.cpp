// The device string translator: the first-use build of the all-in-one translator and of the 43
// per-enumeration translators (in a fresh process, and at steady state), and their lookups, each
// beside std::unordered_map with the same keys.
#include "dstr_enums.h"
#include "dstr_translator_auto.h"
#include "dstr_translator_internals.h"
#include "qtl_enum_translator.h"
#include "test/dstr_qtl_enum_cases_auto.h"

#include "gen.h"

#include "bench_fresh_process.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>


namespace {

// Every key of the part hash (user and debug strings, upper-cased) and a query mix: the
// strings as stored, in lower case, and names that are no part.
struct PART_DATA
{
    std::vector<std::string> keys;
    std::vector<std::string> queries;
    std::unordered_map<std::string, int> map;
    std::vector<const char*> table;
    std::unordered_map<int, const char*> by_value;
};

std::string upper(std::string s)
{
    gen_toupper(s);
    return s;
}

const PART_DATA& part_data()
{
    static const PART_DATA data = [] {
        PART_DATA d;
        d.table.push_back("");
        for (int v = 1; v < DEV_PART_GENERIC; ++v)
        {
            std::string user = dstr_get_user_string(v);
            std::string debug = dstr_get_debug_string(v);
            d.keys.push_back(upper(user));
            d.keys.push_back(upper(debug));
            d.map.emplace(upper(user), v);
            d.map.emplace(upper(debug), v);
            d.table.push_back(dstr_get_debug_string(v));
            d.by_value.emplace(v, dstr_get_debug_string(v));
            d.queries.push_back(user);
            std::string low = debug;
            for (char& c : low)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            d.queries.push_back(low);
            if (v % 8 == 0)
                d.queries.push_back(user + "_NOT_A_PART");
        }
        return d;
    }();
    return data;
}

// First use in a fresh process.  The translators are built once per process, so each timed
// iteration starts this program again with SORBICE_BENCH_FIRST_USE naming what to time; the
// child times that first use alone, prints the nanoseconds and ends before the benchmarks run.
enum class FIRST_USE
{
    enum_translators,  // the 43 per-enumeration translators
    translator,        // the all-in-one translator
    hash_map           // baseline: the keys of the four largest tables (taken from the tables and
                       // upper-cased in the timer) into a std::unordered_map
};
const char* const k_first_use_names[] = {"enum_translators", "translator", "hash_map"};

std::int64_t sorbice_bench_time_first_use(FIRST_USE what)
{
    const std::vector<DSTR_TRANSLATOR_INTERNALS::STRING_TABLE> tables =
        DSTR_TRANSLATOR_INTERNALS::largest_string_tables();
    const auto start = std::chrono::steady_clock::now();
    switch (what)
    {
    case FIRST_USE::enum_translators:
#define DSTR_QTL_FIRST_USE(TYPE, lower, count, has_user) benchmark::DoNotOptimize(qtl_get_translator(TYPE{}));
        DSTR_QTL_ENUMS(DSTR_QTL_FIRST_USE)
#undef DSTR_QTL_FIRST_USE
        break;
    case FIRST_USE::translator:
        benchmark::DoNotOptimize(DSTR_TRANSLATOR::get_instance());
        break;
    case FIRST_USE::hash_map:
    {
        // Each key taken from its table and upper-cased, as the translator's build does.
        std::unordered_map<std::string, int> map;
        for (const auto& table : tables)
            for (int v = 1; v <= table.count; ++v)
            {
                std::string key(table.strings[v]);
                gen_toupper(key);
                map.emplace(std::move(key), v);
            }
        benchmark::DoNotOptimize(map.size());
        break;
    }
    }
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

// In the child: time what the environment names and leave before main.
const bool k_first_use_child = [] {
    const char* what = std::getenv("SORBICE_BENCH_FIRST_USE");
    if (what == nullptr)
        return false;
    for (int i = 0; i < 3; ++i)
        if (std::strcmp(what, k_first_use_names[i]) == 0)
        {
            std::printf("%lld\n", static_cast<long long>(sorbice_bench_time_first_use(static_cast<FIRST_USE>(i))));
            std::fflush(stdout);
            std::_Exit(0);
        }
    std::_Exit(2);
}();

// In the parent: one fresh child per iteration, its own figure as the iteration's time.
void BM_first_use_in_fresh_process(benchmark::State& state)
{
    const char* name = k_first_use_names[state.range(0)];
    bench_time_in_fresh_process(state, "SORBICE_BENCH_FIRST_USE", name);
    state.SetLabel(name);
}
BENCHMARK(BM_first_use_in_fresh_process)
    ->DenseRange(0, 2)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Baseline: one std::unordered_map per enumeration, filled with the same keys (debug and
// user strings, upper-cased).
void BM_unordered_map_build_enum_keys(benchmark::State& state)
{
    std::vector<std::vector<std::pair<std::string, int>>> tables;
#define DSTR_QTL_KEYS(TYPE, lower, count, has_user)                                        \
    {                                                                                      \
        const QTL_ENUM_TRANSLATOR* t = qtl_get_translator(TYPE{});                         \
        std::vector<std::pair<std::string, int>> keys;                                     \
        for (int v = 0; v < static_cast<int>(count); ++v)                                  \
        {                                                                                  \
            keys.emplace_back(upper(t->get_debug_string(v)), v);                           \
            if (const char* user = t->get_user_string(v))                                  \
                keys.emplace_back(upper(user), v);                                         \
        }                                                                                  \
        tables.push_back(std::move(keys));                                                 \
    }
    DSTR_QTL_ENUMS(DSTR_QTL_KEYS)
#undef DSTR_QTL_KEYS
    for (auto _ : state)
    {
        for (const auto& keys : tables)
        {
            std::unordered_map<std::string, int> map;
            for (const auto& [key, value] : keys)
                map.emplace(key, value);
            benchmark::DoNotOptimize(map.size());
        }
    }
}
BENCHMARK(BM_unordered_map_build_enum_keys)->Unit(benchmark::kMicrosecond);

void BM_translator_first_use_build(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::unique_ptr<DSTR_TRANSLATOR> t = DSTR_TRANSLATOR_INTERNALS::build();
        benchmark::DoNotOptimize(t.get());
    }
}
BENCHMARK(BM_translator_first_use_build)->Unit(benchmark::kMillisecond);

// The keys taken from the four largest tables and upper-cased, as the translator's build takes
// them, into a std::unordered_map.
void BM_unordered_map_build_same_keys(benchmark::State& state)
{
    const std::vector<DSTR_TRANSLATOR_INTERNALS::STRING_TABLE> tables =
        DSTR_TRANSLATOR_INTERNALS::largest_string_tables();
    std::size_t n_keys = 0;
    for (auto _ : state)
    {
        std::unordered_map<std::string, int> map;
        for (const auto& table : tables)
            for (int v = 1; v <= table.count; ++v)
            {
                std::string key(table.strings[v]);
                gen_toupper(key);
                map.emplace(std::move(key), v);
            }
        n_keys = map.size();
        benchmark::DoNotOptimize(map.size());
    }
    state.counters["keys"] = static_cast<double>(n_keys);
}
BENCHMARK(BM_unordered_map_build_same_keys)->Unit(benchmark::kMillisecond);

const int kThreads = static_cast<int>(std::thread::hardware_concurrency() ? std::thread::hardware_concurrency() : 2);

void BM_part_text_to_value(benchmark::State& state)
{
    const PART_DATA& d = part_data();
    size_t i = static_cast<size_t>(state.thread_index()) * 7919;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(dstr_get_dev_part_enum_by_string(d.queries[i % d.queries.size()].c_str()));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_part_text_to_value)->Threads(1)->ThreadRange(kThreads, kThreads)->UseRealTime();

// The same work on std::unordered_map: copy, upper-case, find.
void BM_unordered_map_text_to_value(benchmark::State& state)
{
    const PART_DATA& d = part_data();
    size_t i = static_cast<size_t>(state.thread_index()) * 7919;
    for (auto _ : state)
    {
        std::string key(d.queries[i % d.queries.size()]);
        gen_toupper(key);
        auto it = d.map.find(key);
        benchmark::DoNotOptimize(it == d.map.end() ? DEV_PART_GENERIC : it->second);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_unordered_map_text_to_value)->Threads(1)->ThreadRange(kThreads, kThreads)->UseRealTime();

void BM_part_value_to_text(benchmark::State& state)
{
    int v = 1 + state.thread_index() * 101;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(dstr_get_debug_string(v));
        v = v == DEV_PART_GENERIC - 1 ? 1 : v + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_part_value_to_text)->Threads(1)->ThreadRange(kThreads, kThreads)->UseRealTime();

void BM_unordered_map_value_to_text(benchmark::State& state)
{
    const PART_DATA& d = part_data();
    int v = 1 + state.thread_index() * 101;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(d.by_value.find(v)->second);
        v = v == DEV_PART_GENERIC - 1 ? 1 : v + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_unordered_map_value_to_text)->Threads(1)->ThreadRange(kThreads, kThreads)->UseRealTime();

// The physical limit of a value-to-text lookup: one array read.
void BM_plain_table_value_to_text(benchmark::State& state)
{
    const PART_DATA& d = part_data();
    int v = 1 + state.thread_index() * 101;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(d.table[static_cast<size_t>(v)]);
        v = v == DEV_PART_GENERIC - 1 ? 1 : v + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_plain_table_value_to_text)->Threads(1)->ThreadRange(kThreads, kThreads)->UseRealTime();

// The per-enumeration translators: routing-switch names, as stored and in lower case, through the
// exported lookup, beside std::unordered_map holding the upper-cased names (copy, upper-case,
// find), and one value-to-text lookup beside the plain table read above.
struct ROUTING_DATA
{
    std::vector<std::string> queries;
    std::unordered_map<std::string, int> map;
};

const ROUTING_DATA& routing_data()
{
    static const ROUTING_DATA data = [] {
        ROUTING_DATA d;
        const QTL_ENUM_TRANSLATOR* t = qtl_get_translator(DEV_ROUTING_SWITCH_ENUM{});
        for (int v = 0; v < DEV_ROUTING_SWITCH_END; ++v)
        {
            std::string debug = t->get_debug_string(v);
            d.map.emplace(upper(debug), v);
            d.queries.push_back(debug);
            std::string low = debug;
            for (char& c : low)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            d.queries.push_back(low);
        }
        return d;
    }();
    return data;
}

void BM_routing_switch_text_to_value(benchmark::State& state)
{
    const ROUTING_DATA& d = routing_data();
    size_t i = static_cast<size_t>(state.thread_index()) * 131;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(dstr_get_dev_routing_switch_enum_by_string(d.queries[i % d.queries.size()].c_str()));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_routing_switch_text_to_value)->Threads(1)->ThreadRange(kThreads, kThreads)->UseRealTime();

void BM_unordered_map_routing_switch_text_to_value(benchmark::State& state)
{
    const ROUTING_DATA& d = routing_data();
    size_t i = static_cast<size_t>(state.thread_index()) * 131;
    for (auto _ : state)
    {
        std::string key(d.queries[i % d.queries.size()]);
        gen_toupper(key);
        auto it = d.map.find(key);
        benchmark::DoNotOptimize(it == d.map.end() ? -1 : it->second);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_unordered_map_routing_switch_text_to_value)->Threads(1)->ThreadRange(kThreads, kThreads)->UseRealTime();

void BM_routing_switch_value_to_text(benchmark::State& state)
{
    int v = state.thread_index() * 7;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(dstr_get_debug_string(static_cast<DEV_ROUTING_SWITCH_ENUM>(v)));
        v = v == DEV_ROUTING_SWITCH_END - 1 ? 0 : v + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_routing_switch_value_to_text)->Threads(1)->ThreadRange(kThreads, kThreads)->UseRealTime();

}  // namespace
