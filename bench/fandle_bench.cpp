// Load-time cost of the catalogue's name maps, and lookups per second of the ordering-code
// lookup beside a std::unordered_map holding the same keys.
#include "fandle_device_grammar_mgr.h"
#include "fandle_device_grammar_rows.h"

#include "gen.h"
#include "stl.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
// Every ordering code once, in a fixed shuffled order.
const std::vector<std::string>& codes()
{
    static const std::vector<std::string> list = [] {
        std::vector<std::string> v;
        for (std::size_t i = 0; i < FANDLE_PACKAGE_NAME_ROW_COUNT; ++i)
            v.emplace_back(FANDLE_PACKAGE_NAME_ROWS[i].key);
        std::shuffle(v.begin(), v.end(), std::mt19937(7));
        return v;
    }();
    return list;
}

// The five maps, built as the library builds them when it loads.
void BM_BuildNameMaps(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto packages = fandle_build_name_map(FANDLE_PACKAGE_NAME_ROWS, FANDLE_PACKAGE_NAME_ROW_COUNT);
        auto pgm_names = fandle_build_name_map(FANDLE_PGM_NAME_ROWS, FANDLE_PGM_NAME_ROW_COUNT);
        auto pgm_pcfs = fandle_build_pcf_map(FANDLE_PGM_PCF_ROWS, FANDLE_PGM_PCF_ROW_COUNT);
        auto dev_pcfs = fandle_build_pcf_map(FANDLE_DEV_PCF_ROWS, FANDLE_DEV_PCF_ROW_COUNT);
        auto families = fandle_build_name_map(FANDLE_PCF_FAMILY_ROWS, FANDLE_PCF_FAMILY_ROW_COUNT);
        benchmark::DoNotOptimize(packages.size() + pgm_names.size() + pgm_pcfs.size() + dev_pcfs.size() +
                                 families.size());
    }
    state.counters["entries"] =
        static_cast<double>(FANDLE_PACKAGE_NAME_ROW_COUNT + FANDLE_PGM_NAME_ROW_COUNT + FANDLE_PGM_PCF_ROW_COUNT +
                            FANDLE_DEV_PCF_ROW_COUNT + FANDLE_PCF_FAMILY_ROW_COUNT);
}
BENCHMARK(BM_BuildNameMaps)->Unit(benchmark::kMillisecond);

// Baseline: the same rows of all five lists into five hash maps (first row of a key stays, as in
// the library's maps).
std::unordered_map<std::string, std::string> fandle_bench_hash_names(const FANDLE_NAME_ROW* rows, std::size_t count)
{
    std::unordered_map<std::string, std::string> map;
    map.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        map.emplace(rows[i].key, rows[i].value);
    return map;
}

std::unordered_map<std::string, std::pair<std::string, std::string>> fandle_bench_hash_pcfs(const FANDLE_PCF_ROW* rows,
                                                                                           std::size_t count)
{
    std::unordered_map<std::string, std::pair<std::string, std::string>> map;
    map.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        map.emplace(std::piecewise_construct, std::forward_as_tuple(rows[i].key),
                    std::forward_as_tuple(rows[i].pcf_part, rows[i].pcf_family));
    return map;
}

void BM_BuildUnorderedMap(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto packages = fandle_bench_hash_names(FANDLE_PACKAGE_NAME_ROWS, FANDLE_PACKAGE_NAME_ROW_COUNT);
        auto pgm_names = fandle_bench_hash_names(FANDLE_PGM_NAME_ROWS, FANDLE_PGM_NAME_ROW_COUNT);
        auto pgm_pcfs = fandle_bench_hash_pcfs(FANDLE_PGM_PCF_ROWS, FANDLE_PGM_PCF_ROW_COUNT);
        auto dev_pcfs = fandle_bench_hash_pcfs(FANDLE_DEV_PCF_ROWS, FANDLE_DEV_PCF_ROW_COUNT);
        auto families = fandle_bench_hash_names(FANDLE_PCF_FAMILY_ROWS, FANDLE_PCF_FAMILY_ROW_COUNT);
        benchmark::DoNotOptimize(packages.size() + pgm_names.size() + pgm_pcfs.size() + dev_pcfs.size() +
                                 families.size());
    }
}
BENCHMARK(BM_BuildUnorderedMap)->Unit(benchmark::kMillisecond);

// The exported lookup: standardise the name, then search the ordered map.
void BM_GetPackageName(benchmark::State& state)
{
    const auto& keys = codes();
    std::size_t i = 0;
    std::string name;
    for (auto _ : state)
    {
        name = keys[i];
        benchmark::DoNotOptimize(FANDLE_DEVICE_GRAMMAR_MGR::get_package_name(name, false));
        i = i + 1 == keys.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetPackageName);

// Ordering code to programming name: two lookups.
void BM_GetPgmName(benchmark::State& state)
{
    const auto& keys = codes();
    std::size_t i = 0;
    std::string name;
    for (auto _ : state)
    {
        name = keys[i];
        benchmark::DoNotOptimize(FANDLE_DEVICE_GRAMMAR_MGR::get_pgm_name(name, false, false));
        i = i + 1 == keys.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetPgmName);

// Baseline: the same keys in a hash map, with the same copies of name and result and the same
// standardisation (trimmed, upper-cased) of the name before the search.
void BM_UnorderedMapLookup(benchmark::State& state)
{
    std::unordered_map<std::string, std::string> map;
    for (std::size_t i = 0; i < FANDLE_PACKAGE_NAME_ROW_COUNT; ++i)
        map.emplace(FANDLE_PACKAGE_NAME_ROWS[i].key, FANDLE_PACKAGE_NAME_ROWS[i].value);
    const auto& keys = codes();
    std::size_t i = 0;
    std::string name;
    for (auto _ : state)
    {
        name = keys[i];
        name = gen_remove_leading_and_trailing_white_spaces(name);
        stl_toupper(name);
        auto it = map.find(name);
        std::string result = it != map.end() ? it->second : name;
        benchmark::DoNotOptimize(result);
        i = i + 1 == keys.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMapLookup);
}  // namespace
