// Reads of a timing-model tree and the light hash table, each beside std::unordered_map
// holding the same keys, in the same run.
//
// The tree: a root with 100 children of 100 children each (10,101 nodes); every leaf holds
// four arcs and four values. A read goes from the root: the value read walks the two leading
// qualifiers down to the leaf, the arc read looks the leaf up first. The baseline maps the
// whole key (both node ids and the datum's key) to the value in one unordered_map.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "dtm.h"
#include "qtl_hash_lite.h"

namespace
{
constexpr int k_fanout = 100;
constexpr int k_reads = 1 << 16;

DTM_NODE_ENUM n(int v)
{
    return static_cast<DTM_NODE_ENUM>(v);
}

struct TREE_KEY
{
    int a, b, kind, e0, e1;
    bool operator==(const TREE_KEY&) const = default;
};
struct TREE_KEY_HASH
{
    std::size_t operator()(const TREE_KEY& k) const
    {
        std::uint64_t h = 1469598103934665603ull;
        for (int v : {k.a, k.b, k.kind, k.e0, k.e1})
            h = (h ^ static_cast<std::uint32_t>(v)) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};

std::uint64_t splitmix(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

struct FIXTURE
{
    std::unique_ptr<DTM_NODE> root{new DTM_NODE(n(0))};
    std::unordered_map<TREE_KEY, int, TREE_KEY_HASH> flat;
    std::vector<TREE_KEY> reads;

    FIXTURE()
    {
        for (int a = 1; a <= k_fanout; ++a)
        {
            DTM_NODE* mid = new DTM_NODE(n(a));
            root->add_node(mid);
            for (int b = 1; b <= k_fanout; ++b)
            {
                DTM_NODE* leaf = new DTM_NODE(n(b));
                mid->add_node(leaf);
                for (int t = 0; t < 4; ++t)
                {
                    const int e0 = t < 2 ? 61 : 60, e1 = t % 2 == 0 ? 61 : 60;
                    const int v = a * 1000 + b * 10 + t;
                    leaf->add_node_delay(v, static_cast<DTM_ENUM>(263), n(e0), n(e1));
                    leaf->add_p2p_node_delay(v, static_cast<DB_INPUT_PORT_TYPE>(7), static_cast<DB_OUTPUT_PORT_TYPE>(3),
                                             DTM_NONE, n(e0), n(e1));
                    flat[TREE_KEY{a, b, 263, e0, e1}] = v;
                    flat[TREE_KEY{a, b, -7003, e0, e1}] = v;
                }
            }
        }
        std::uint64_t s = 42;
        for (int i = 0; i < k_reads; ++i)
        {
            const std::uint64_t r = splitmix(s);
            reads.push_back(TREE_KEY{static_cast<int>(r % k_fanout) + 1, static_cast<int>((r >> 16) % k_fanout) + 1,
                                     263, (r >> 32) & 1 ? 61 : 60, (r >> 33) & 1 ? 61 : 60});
        }
    }
};

FIXTURE& fixture()
{
    static FIXTURE f;
    return f;
}

void BM_DtmValueRead(benchmark::State& state)
{
    FIXTURE& f = fixture();
    std::int64_t sum = 0;
    for (auto _ : state)
        for (const TREE_KEY& k : f.reads)
            sum += f.root->get_node_delay(static_cast<DTM_ENUM>(k.kind), n(k.a), n(k.b), n(k.e0), n(k.e1));
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * k_reads);
}
BENCHMARK(BM_DtmValueRead);

void BM_DtmArcRead(benchmark::State& state)
{
    FIXTURE& f = fixture();
    std::int64_t sum = 0;
    for (auto _ : state)
        for (const TREE_KEY& k : f.reads)
            sum += f.root->get_node(n(k.a), n(k.b))
                       ->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(7), static_cast<DB_OUTPUT_PORT_TYPE>(3),
                                            DTM_NONE, n(k.e0), n(k.e1));
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * k_reads);
}
BENCHMARK(BM_DtmArcRead);

void BM_UnorderedMapTreeKeyRead(benchmark::State& state)
{
    FIXTURE& f = fixture();
    std::int64_t sum = 0;
    for (auto _ : state)
        for (const TREE_KEY& k : f.reads)
            sum += f.flat.find(k)->second;
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * k_reads);
}
BENCHMARK(BM_UnorderedMapTreeKeyRead);

// --- Light hash table --------------------------------------------------------------------

constexpr std::size_t k_keys = 1'000'000;

// The timing store's bucket function of a 64-bit key.
struct DELAY_KEY_BUCKET
{
    std::uint32_t operator()(std::uint64_t k) const
    {
        return static_cast<std::uint32_t>(k) * 2u ^ static_cast<std::uint32_t>(k >> 33);
    }
};

const std::vector<std::uint64_t>& keys()
{
    static const std::vector<std::uint64_t> k = [] {
        std::vector<std::uint64_t> v(k_keys);
        std::uint64_t s = 7;
        for (auto& x : v)
            x = splitmix(s);
        return v;
    }();
    return k;
}

void BM_QtlHashLiteInsertFind(benchmark::State& state)
{
    const auto& k = keys();
    for (auto _ : state)
    {
        QTL_HASH_LITE<std::uint64_t, std::uint64_t, DELAY_KEY_BUCKET> table;
        for (std::uint64_t x : k)
            table[x] = x;
        std::uint64_t sum = 0;
        for (std::uint64_t x : k)
            sum += *table.find(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(k_keys));
}
BENCHMARK(BM_QtlHashLiteInsertFind)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapInsertFind(benchmark::State& state)
{
    const auto& k = keys();
    for (auto _ : state)
    {
        std::unordered_map<std::uint64_t, std::uint64_t> table;
        for (std::uint64_t x : k)
            table[x] = x;
        std::uint64_t sum = 0;
        for (std::uint64_t x : k)
            sum += table.find(x)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(k_keys));
}
BENCHMARK(BM_UnorderedMapInsertFind)->Unit(benchmark::kMillisecond);
}  // namespace
namespace {
void BM_DtmNodeOnly(benchmark::State& state)
{
    FIXTURE& f = fixture();
    std::int64_t sum = 0;
    for (auto _ : state)
        for (const TREE_KEY& k : f.reads)
            sum += f.root->get_node(n(k.a), n(k.b))->get_id();
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * k_reads);
}
BENCHMARK(BM_DtmNodeOnly);
}
