// Reads of a timing-model tree and the light hash table, each beside std::unordered_map
// holding the same keys, in the same run.
//
// The tree: a root with 100 children of 100 children each (10,101 nodes); every leaf holds
// four arcs and four values. A read goes from the root: the value read walks the two leading
// qualifiers down to the leaf, the arc read looks the leaf up first.
//
// The baselines hold the same data flat, one map per kind of datum, each keyed by everything
// its tree read is given: a value by its kind and its eleven qualifiers (the path included), an
// arc by the path and the arc's six key fields. Both sides hash their keys with the same
// function (key_hash, the mixing of the tree's own tables), so a read does the same hashing
// work on either side and the figures compare storage with storage.
//
// Archive reads: a tree of 10,001 nodes as one chain beside the same number of nodes two levels
// deep (a root, 100 children of 99 children each), read from archives written once: a read's
// cost per node must not grow with the depth of the tree.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dtm.h"
#include "pdb_test_classes.h"
#include "qtl_hash_lite.h"

namespace
{
constexpr int k_fanout = 100;
constexpr int k_reads = 1 << 16;
constexpr int k_value_kind = 263;
constexpr int k_arc_from = 7;
constexpr int k_arc_to = 3;

DTM_NODE_ENUM n(int v)
{
    return static_cast<DTM_NODE_ENUM>(v);
}

constexpr std::uint64_t splitmix(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The tree's key mixing: each 32-bit field multiplied by an odd constant of its own (the
// outputs of a splitmix64 sequence from 0), the products summed and the sum mixed.
constexpr std::size_t k_max_fields = 12;
constexpr std::array<std::uint64_t, k_max_fields> k_key_factors = [] {
    std::array<std::uint64_t, k_max_fields> f{};
    std::uint64_t state = 0;
    for (std::uint64_t& factor : f)
        factor = splitmix(state) | 1;
    return f;
}();

template <std::size_t N>
std::uint64_t key_hash(const int (&fields)[N])
{
    static_assert(N <= k_max_fields);
    std::uint64_t h = 0;
    for (std::size_t i = 0; i < N; ++i)
        h += static_cast<std::uint32_t>(fields[i]) * k_key_factors[i];
    h += N;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}

// kind and the eleven qualifiers, as get_node_delay takes them.
struct FLAT_VALUE_KEY
{
    int fields[12];
    bool operator==(const FLAT_VALUE_KEY& o) const { return std::memcmp(fields, o.fields, sizeof fields) == 0; }
};
// The path to the leaf, then port-kind pair, from, to, condition and the two transitions.
struct FLAT_ARC_KEY
{
    int fields[8];
    bool operator==(const FLAT_ARC_KEY& o) const { return std::memcmp(fields, o.fields, sizeof fields) == 0; }
};
struct FLAT_KEY_HASH
{
    template <class KEY>
    std::size_t operator()(const KEY& k) const
    {
        return static_cast<std::size_t>(key_hash(k.fields));
    }
};

FLAT_VALUE_KEY value_key(int a, int b, int e0, int e1)
{
    return FLAT_VALUE_KEY{{k_value_kind, a, b, e0, e1, 0, 0, 0, 0, 0, 0, 0}};
}
FLAT_ARC_KEY arc_key(int a, int b, int e0, int e1)
{
    return FLAT_ARC_KEY{{a, b, 0, k_arc_from, k_arc_to, DTM_NONE, e0, e1}};
}

struct READ
{
    int a, b, e0, e1;
};

struct FIXTURE
{
    std::unique_ptr<DTM_NODE> root{new DTM_NODE(n(0))};
    std::unordered_map<FLAT_VALUE_KEY, int, FLAT_KEY_HASH> flat_values;
    std::unordered_map<FLAT_ARC_KEY, int, FLAT_KEY_HASH> flat_arcs;
    std::vector<READ> reads;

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
                    leaf->add_node_delay(v, static_cast<DTM_ENUM>(k_value_kind), n(e0), n(e1));
                    leaf->add_p2p_node_delay(v, static_cast<DB_INPUT_PORT_TYPE>(k_arc_from),
                                             static_cast<DB_OUTPUT_PORT_TYPE>(k_arc_to), DTM_NONE, n(e0), n(e1));
                    flat_values[value_key(a, b, e0, e1)] = v;
                    flat_arcs[arc_key(a, b, e0, e1)] = v;
                }
            }
        }
        std::uint64_t s = 42;
        for (int i = 0; i < k_reads; ++i)
        {
            const std::uint64_t r = splitmix(s);
            reads.push_back(READ{static_cast<int>(r % k_fanout) + 1, static_cast<int>((r >> 16) % k_fanout) + 1,
                                 (r >> 32) & 1 ? 61 : 60, (r >> 33) & 1 ? 61 : 60});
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
        for (const READ& r : f.reads)
            sum += f.root->get_node_delay(static_cast<DTM_ENUM>(k_value_kind), n(r.a), n(r.b), n(r.e0), n(r.e1));
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * k_reads);
}
BENCHMARK(BM_DtmValueRead);

void BM_UnorderedMapValueRead(benchmark::State& state)
{
    FIXTURE& f = fixture();
    std::int64_t sum = 0;
    for (auto _ : state)
        for (const READ& r : f.reads)
            sum += f.flat_values.find(value_key(r.a, r.b, r.e0, r.e1))->second;
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * k_reads);
}
BENCHMARK(BM_UnorderedMapValueRead);

void BM_DtmArcRead(benchmark::State& state)
{
    FIXTURE& f = fixture();
    std::int64_t sum = 0;
    for (auto _ : state)
        for (const READ& r : f.reads)
            sum += f.root->get_node(n(r.a), n(r.b))
                       ->get_p2p_node_delay(static_cast<DB_INPUT_PORT_TYPE>(k_arc_from),
                                            static_cast<DB_OUTPUT_PORT_TYPE>(k_arc_to), DTM_NONE, n(r.e0), n(r.e1));
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * k_reads);
}
BENCHMARK(BM_DtmArcRead);

void BM_UnorderedMapArcRead(benchmark::State& state)
{
    FIXTURE& f = fixture();
    std::int64_t sum = 0;
    for (auto _ : state)
        for (const READ& r : f.reads)
            sum += f.flat_arcs.find(arc_key(r.a, r.b, r.e0, r.e1))->second;
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * k_reads);
}
BENCHMARK(BM_UnorderedMapArcRead);

// The walk alone: the leaf of a read, no datum.
void BM_DtmNodeRead(benchmark::State& state)
{
    FIXTURE& f = fixture();
    std::int64_t sum = 0;
    for (auto _ : state)
        for (const READ& r : f.reads)
            sum += f.root->get_node(n(r.a), n(r.b))->get_id();
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * k_reads);
}
BENCHMARK(BM_DtmNodeRead);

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
BENCHMARK(BM_QtlHashLiteInsertFind)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.1);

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
BENCHMARK(BM_UnorderedMapInsertFind)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.1);

// --- Archive reads -----------------------------------------------------------------------

constexpr int k_chain_nodes = 10'000;

// The two archives in a folder of their own, removed at exit.
struct ARCHIVE_FOLDER
{
    std::string dir;
    std::string chain;
    std::string wide;

    ARCHIVE_FOLDER()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "dtmbenchXXXXXX").string();
        if (mkdtemp(templ.data()) == nullptr)
            std::abort();
        dir = templ;
        chain = dir + "/chain";
        wide = dir + "/wide";
        const std::unique_ptr<DTM_NODE> deep(new DTM_NODE(n(1)));
        DTM_NODE* at = deep.get();
        for (int i = 0; i < k_chain_nodes; ++i)
        {
            auto* child = new DTM_NODE(n(8));
            if (!at->add_node(child))
                std::abort();
            at = child;
        }
        write(chain, deep.get());
        const std::unique_ptr<DTM_NODE> flat(new DTM_NODE(n(1)));
        for (int i = 0; i < 100; ++i)
        {
            auto* child = new DTM_NODE(n(i));
            for (int j = 0; j < 99; ++j)
                if (!child->add_node(new DTM_NODE(n(j))))
                    std::abort();
            if (!flat->add_node(child))
                std::abort();
        }
        write(wide, flat.get());
    }
    ~ARCHIVE_FOLDER()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    static void write(const std::string& base, DTM_NODE* root)
    {
        PDB_ARCHIVE archive(base.c_str());
        void* p = root;
        if (!pdb_write_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &test_root<DTM_NODE>, &p, -1, CLW_COMPRESSION_NONE))
            std::abort();
    }
};

const ARCHIVE_FOLDER& archive_folder()
{
    static const ARCHIVE_FOLDER folder;
    return folder;
}

void archive_read(benchmark::State& state, const std::string& base)
{
    for (auto _ : state)
    {
        PDB_ARCHIVE archive(base.c_str());
        void* p = nullptr;
        if (!pdb_read_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &test_root<DTM_NODE>, &p, nullptr, __FILE__, __LINE__,
                          "BENCH"))
            std::abort();
        delete static_cast<DTM_NODE*>(p);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(k_chain_nodes + 1));
}

void BM_DtmArchiveReadChain(benchmark::State& state)
{
    archive_read(state, archive_folder().chain);
}
BENCHMARK(BM_DtmArchiveReadChain)->Unit(benchmark::kMillisecond);

void BM_DtmArchiveReadTwoLevels(benchmark::State& state)
{
    archive_read(state, archive_folder().wide);
}
BENCHMARK(BM_DtmArchiveReadTwoLevels)->Unit(benchmark::kMillisecond);
}  // namespace
