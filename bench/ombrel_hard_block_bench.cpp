// The hard-block delay cache's cell-delay lookup over 1,000,000 atoms of 4 arcs each, beside a
// std::unordered_map of arc vectors searched the same way (goal: within 1.5x of it).
#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "tis_physical_timing_delay_cache.h"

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
}  // namespace

BENCHMARK(BM_delay_cache_get_cell_delay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_unordered_map_of_arc_vectors)->Unit(benchmark::kMillisecond);
