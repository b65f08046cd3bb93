// Saving and loading a timing store's util registry and delay trees: a group-B device holding
// 100,000 utils of all its classes and a netlist of 100,000 delay-tree nodes, beside the
// persistence framework's test record (three members and a list of words) stored as the same
// number of objects, each behind its own pointer, in as many archives of the same bytes: each
// baseline archive is as long as the store's archive it stands beside, its records' word lists
// filling what the store's objects hold beyond three members (goal: within 1.5x).  Each load row
// reads and frees its objects inside the timing; "faults" counts the page faults of a load,
// "bytes" what a save writes (the baseline's within a few bytes of the store's).
// Whether a saved store is valid on disk for the open design of 100,000 atoms (the generator's
// placed and routed design of its first part), asked again and again of an unchanged design,
// beside the least such an answer reads: the store's record file read whole.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench_page_faults.h"
#include "cdb_atom_netlist_builder.h"
#include "design_gen.h"
#include "gen.h"
#include "pdb.h"
#include "pdb_bench_records.h"
#include "pdb_test_classes.h"
#include "tis_fpga_re_delay_tree.h"
#include "tis_gorse_device.h"
#include "tis_pdb_io.h"
#include "tis_db_manager_impl.h"
#include "tis_manager.h"
#include "tis_manager_impl.h"
#include "tis_re_delay_tree_netlist.h"
#include "tis_util.h"

namespace
{
constexpr std::size_t STORE_UTILS = 100'000;
constexpr std::size_t STORE_NODES = 100'000;
constexpr std::size_t STORE_TREE_SIZE = 100;

// Both rows load into memory that the previous iteration freed.  Left to adapt, the C library's
// thresholds follow the largest block freed so far, so whether a teardown gave its memory back to
// the system (to be faulted in again by the next load) came from the rows' order and from the
// sizes of unrelated blocks: one row paid thousands of faults a load, the other none.
const bool g_store_bench_heap_kept = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return true;
}();

template <class T>
void store_bench_root(PDB_BASE_SEGMENT& seg, void*& root)
{
    auto& s = static_cast<TIS_PDB_SEGMENT&>(seg);
    s.m_member_name = "ptr";
    s.m_line = 151;
    s.value_ptr(&root, &T::s_thunk);
}

struct STORE_BENCH_FIXTURE
{
    std::string dir;
    std::unique_ptr<TIS_GORSE_DEVICE> device = std::make_unique<TIS_GORSE_DEVICE>(1);
    std::unique_ptr<TIS_RE_DELAY_TREE_NETLIST> netlist = std::make_unique<TIS_RE_DELAY_TREE_NETLIST>(true);
    // The points as two archives, as the store is saved as two (the device with its utils, the
    // trees): same number of files, opens, syncs and bytes.
    PDB_BENCH_WORDS_POINTERS points[2];
    std::uintmax_t store_bytes = 0;
    std::uintmax_t points_bytes = 0;

    STORE_BENCH_FIXTURE()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "tisstorebenchXXXXXX").string();
        if (mkdtemp(templ.data()) == nullptr)
            std::abort();
        dir = templ;
        std::vector<int> types;
        for (int type = 0; type < TIS_GORSE_UTIL_TYPE_MAX; ++type)
            if (TIS_PDB_GORSE_UTIL_CLASSES[type] != nullptr)
                types.push_back(type);
        for (std::size_t i = 0; i < STORE_UTILS; ++i)
        {
            const int type = types[i % types.size()];
            const PDB_THUNK_INFO* record = TIS_PDB_GORSE_UTIL_CLASSES[type];
            void* storage = record->allocate_object(nullptr);
            record->construct(storage);
            auto* util = dynamic_cast<TIS_UTIL*>(record->get_to_virtual()(storage));
            util->set_index(static_cast<int>(i));
            device->add_util(static_cast<TIS_GORSE_UTIL_TYPE>(type), util);
        }
        for (std::size_t tree = 0; tree < STORE_NODES / STORE_TREE_SIZE; ++tree)
        {
            auto* root = new TIS_FPGA_RE_DELAY_TREE_NODE();
            root->set_gid(static_cast<unsigned>(tree));
            root->set_re_type(static_cast<CDB_RE_TYPE>(tree % 2689));
            for (std::size_t k = 1; k < STORE_TREE_SIZE; ++k)
            {
                auto* node = new TIS_FPGA_RE_DELAY_TREE_NODE();
                node->set_gid(static_cast<unsigned>(tree * STORE_TREE_SIZE + k));
                node->set_sub_loc(static_cast<int>(k % 64) - 32);
                node->set_re_type(static_cast<CDB_RE_TYPE>(k));
                root->add_child(node);
            }
            netlist->add_tree(root);
        }
        std::uint32_t x = 2463534242u;
        for (std::size_t i = 0; i < STORE_UTILS + STORE_NODES; ++i)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            auto* point = new PDB_BENCH_WORDS_POINT;
            point->m_point = TEST_POINT{static_cast<int>(x % 100000), static_cast<short>(x >> 20),
                                        static_cast<float>(x & 0xFFF) * 0.25f};
            point->m_words.push_back(static_cast<int>(x));
            points[i < STORE_UTILS ? 0 : 1].m_records.push_back(point);
        }
        fill_points();
    }
    // Gives each half's records as many words as make its archive as long as the store's
    // archive beside it: the bytes one more word a record adds, measured, spread over the
    // records.
    void fill_points();
    ~STORE_BENCH_FIXTURE()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string path(const char* name) const { return dir + "/" + name; }
};

STORE_BENCH_FIXTURE& store_bench_fixture()
{
    static STORE_BENCH_FIXTURE f;
    return f;
}

template <class T, class ROOT>
void store_bench_write(const std::string& path, T* root, void (*root_fn)(PDB_BASE_SEGMENT&, void*&))
{
    PDB_ARCHIVE archive(path.c_str());
    void* p = static_cast<ROOT*>(root);
    if (!pdb_write_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), root_fn, &p, 1, CLW_COMPRESSION_NONE))
        std::abort();
}

std::uintmax_t store_bench_file_bytes(const std::string& path)
{
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
    if (ec)
        std::abort();
    return bytes;
}

void STORE_BENCH_FIXTURE::fill_points()
{
    const auto points_archive = [this](int half) {
        const std::string file = path(half == 0 ? "points0" : "points1");
        store_bench_write<PDB_BENCH_WORDS_POINTERS, PDB_BENCH_WORDS_POINTERS>(
            file, &points[half], &store_bench_root<PDB_BENCH_WORDS_POINTERS>);
        return store_bench_file_bytes(file);
    };
    store_bench_write<TIS_GORSE_DEVICE, TIS_DEVICE>(path("device"), device.get(), &store_bench_root<TIS_DEVICE>);
    store_bench_write<TIS_RE_DELAY_TREE_NETLIST, TIS_RE_DELAY_TREE_NETLIST>(
        path("trees"), netlist.get(), &store_bench_root<TIS_RE_DELAY_TREE_NETLIST>);
    store_bytes = 0;
    points_bytes = 0;
    for (int half = 0; half < 2; ++half)
    {
        const std::uintmax_t target = store_bench_file_bytes(path(half == 0 ? "device" : "trees"));
        std::vector<PDB_BENCH_WORDS_POINT*>& records = points[half].m_records;
        const std::uintmax_t one = points_archive(half);
        records.front()->m_words.push_back(0x5A5A5A5A);
        const std::uintmax_t word = points_archive(half) - one;
        records.front()->m_words.pop_back();
        if (target > one && word > 0)
        {
            std::uintmax_t words = (target - one) / word;
            for (std::size_t i = 0; words > 0; i = (i + 1) % records.size(), --words)
                records[i]->m_words.push_back(0x5A5A5A5A);
        }
        store_bytes += target;
        points_bytes += points_archive(half);
    }
}

void* store_bench_read(const std::string& path, void (*root_fn)(PDB_BASE_SEGMENT&, void*&))
{
    PDB_ARCHIVE archive(path.c_str());
    void* p = nullptr;
    if (!pdb_read_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), root_fn, &p, nullptr, __FILE__, __LINE__, "BENCH"))
        std::abort();
    return p;
}

void store_bench_items(benchmark::State& state, std::uintmax_t bytes)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (STORE_UTILS + STORE_NODES)));
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_tis_store_save(benchmark::State& state)
{
    STORE_BENCH_FIXTURE& f = store_bench_fixture();
    for (auto _ : state)
    {
        store_bench_write<TIS_GORSE_DEVICE, TIS_DEVICE>(f.path("device"), f.device.get(),
                                                        &store_bench_root<TIS_DEVICE>);
        store_bench_write<TIS_RE_DELAY_TREE_NETLIST, TIS_RE_DELAY_TREE_NETLIST>(
            f.path("trees"), f.netlist.get(), &store_bench_root<TIS_RE_DELAY_TREE_NETLIST>);
    }
    store_bench_items(state, f.store_bytes);
}

void BM_tis_store_load(benchmark::State& state)
{
    STORE_BENCH_FIXTURE& f = store_bench_fixture();
    store_bench_write<TIS_GORSE_DEVICE, TIS_DEVICE>(f.path("device"), f.device.get(), &store_bench_root<TIS_DEVICE>);
    store_bench_write<TIS_RE_DELAY_TREE_NETLIST, TIS_RE_DELAY_TREE_NETLIST>(
        f.path("trees"), f.netlist.get(), &store_bench_root<TIS_RE_DELAY_TREE_NETLIST>);
    const long faults = bench_page_faults();
    for (auto _ : state)
    {
        std::unique_ptr<TIS_DEVICE> device(
            static_cast<TIS_DEVICE*>(store_bench_read(f.path("device"), &store_bench_root<TIS_DEVICE>)));
        std::unique_ptr<TIS_RE_DELAY_TREE_NETLIST> netlist(static_cast<TIS_RE_DELAY_TREE_NETLIST*>(
            store_bench_read(f.path("trees"), &store_bench_root<TIS_RE_DELAY_TREE_NETLIST>)));
        benchmark::DoNotOptimize(netlist->get_num_trees());
    }
    bench_count_faults(state, faults);
    store_bench_items(state, f.store_bytes);
}

void BM_test_points_save_same_count(benchmark::State& state)
{
    STORE_BENCH_FIXTURE& f = store_bench_fixture();
    for (auto _ : state)
    {
        store_bench_write<PDB_BENCH_WORDS_POINTERS, PDB_BENCH_WORDS_POINTERS>(f.path("points0"), &f.points[0],
                                                                  &store_bench_root<PDB_BENCH_WORDS_POINTERS>);
        store_bench_write<PDB_BENCH_WORDS_POINTERS, PDB_BENCH_WORDS_POINTERS>(f.path("points1"), &f.points[1],
                                                                  &store_bench_root<PDB_BENCH_WORDS_POINTERS>);
    }
    store_bench_items(state, f.points_bytes);
}

// A design of 100,000 atoms installed, with the slow store of the database computed for it (as
// a computation stamps it) and saved valid in a folder of its own; null with `error` when the
// generator cannot make it.
constexpr std::int64_t VALID_ON_DISK_ATOMS = 100'000;
const DEV_TIMING_MODEL_ENUM VALID_ON_DISK_CORNER = static_cast<DEV_TIMING_MODEL_ENUM>(6);

struct VALID_ON_DISK_FIXTURE
{
    std::unique_ptr<DESIGN_GEN_DESIGN> design;
    std::string error;
    std::string record;

    VALID_ON_DISK_FIXTURE()
    {
        const std::vector<int> parts = design_gen_parts();
        DESIGN_GEN_REQUEST request;
        if (parts.empty() || !design_gen_request_for_size(parts.front(), VALID_ON_DISK_ATOMS, &request, &error))
        {
            error = parts.empty() ? "the generator has no part" : error;
            return;
        }
        design = design_gen_build(request, &error);
        if (design == nullptr || !design->install(&error))
        {
            design.reset();
            return;
        }
        gen_set_project_dir_path(store_bench_fixture().dir);
        const dat_timing_models slow = static_cast<dat_timing_models>(0);
        TIS_DB_MANAGER* db = TIS_DB_MANAGER::get_instance("bench");
        db->create_tis_manager(1, slow);
        db->get_tis_manager(slow)->set_timing_corner(VALID_ON_DISK_CORNER);
        db->get_tis_manager_impl(slow)->note_computed();
        db->set_valid_in_memory(slow, VALID_ON_DISK_CORNER);
        db->write_tis_manager(slow);
        record = static_cast<TIS_DB_MANAGER_IMPL*>(db)->segment_file_name(
                     TIS_DB_MANAGER_IMPL::get_tis_manager_type_name(slow, VALID_ON_DISK_CORNER)) +
                 ".design";
        if (!db->is_tis_manager_valid_on_disk(slow, VALID_ON_DISK_CORNER))
        {
            error = "the saved store is not valid on disk";
            design.reset();
        }
    }
};

VALID_ON_DISK_FIXTURE& valid_on_disk_fixture()
{
    static VALID_ON_DISK_FIXTURE f;
    return f;
}

void BM_tis_store_valid_on_disk(benchmark::State& state)
{
    VALID_ON_DISK_FIXTURE& f = valid_on_disk_fixture();
    if (f.design == nullptr)
    {
        state.SkipWithError(f.error.c_str());
        return;
    }
    TIS_DB_MANAGER* db = TIS_DB_MANAGER::get_instance("bench");
    for (auto _ : state)
        if (!db->is_tis_manager_valid_on_disk(static_cast<dat_timing_models>(0), VALID_ON_DISK_CORNER))
            std::abort();
    state.counters["atoms"] = static_cast<double>(VALID_ON_DISK_ATOMS);
}

// The first question after the design changed: the design's whole content serialized and
// digested again.  Each pass changes a bit of the first atom and puts it back (the store stays
// valid for the design), then asks.
void BM_tis_store_valid_on_disk_cold(benchmark::State& state)
{
    VALID_ON_DISK_FIXTURE& f = valid_on_disk_fixture();
    if (f.design == nullptr)
    {
        state.SkipWithError(f.error.c_str());
        return;
    }
    TIS_DB_MANAGER* db = TIS_DB_MANAGER::get_instance("bench");
    CDB_ATOM_NODE* atom = f.design->get_atom_netlist()->get_atom_node(0);
    for (auto _ : state)
    {
        const bool bit = atom->test_bit(0);
        CDB_ATOM_NETLIST_BUILDER::set_bit(atom, 0, !bit);
        CDB_ATOM_NETLIST_BUILDER::set_bit(atom, 0, bit);
        if (!db->is_tis_manager_valid_on_disk(static_cast<dat_timing_models>(0), VALID_ON_DISK_CORNER))
            std::abort();
    }
    state.counters["atoms"] = static_cast<double>(VALID_ON_DISK_ATOMS);
}

// Its baseline: as many bytes as the design's content copied once (memcpy), what writing the
// serialization cannot beat.
void BM_design_content_memcpy(benchmark::State& state)
{
    VALID_ON_DISK_FIXTURE& f = valid_on_disk_fixture();
    if (f.design == nullptr)
    {
        state.SkipWithError(f.error.c_str());
        return;
    }
    std::string content;
    {
        CDB_CONTENT_WRITER out(content);
        tis_append_netlists(f.design->get_atom_netlist()->get_chip_db_entry(), out);
    }
    std::string copy(content.size(), '\0');
    for (auto _ : state)
    {
        std::memcpy(copy.data(), content.data(), content.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["atoms"] = static_cast<double>(VALID_ON_DISK_ATOMS);
    state.counters["bytes"] = static_cast<double>(content.size());
}

void BM_store_record_read_whole(benchmark::State& state)
{
    VALID_ON_DISK_FIXTURE& f = valid_on_disk_fixture();
    if (f.design == nullptr)
    {
        state.SkipWithError(f.error.c_str());
        return;
    }
    for (auto _ : state)
    {
        std::ifstream in(f.record, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (bytes.empty())
            std::abort();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["atoms"] = static_cast<double>(VALID_ON_DISK_ATOMS);
}

void BM_test_points_load_same_count(benchmark::State& state)
{
    STORE_BENCH_FIXTURE& f = store_bench_fixture();
    for (int half = 0; half < 2; ++half)
        store_bench_write<PDB_BENCH_WORDS_POINTERS, PDB_BENCH_WORDS_POINTERS>(f.path(half == 0 ? "points0" : "points1"),
                                                                  &f.points[half], &store_bench_root<PDB_BENCH_WORDS_POINTERS>);
    const long faults = bench_page_faults();
    for (auto _ : state)
    {
        std::unique_ptr<PDB_BENCH_WORDS_POINTERS> first(static_cast<PDB_BENCH_WORDS_POINTERS*>(
            store_bench_read(f.path("points0"), &store_bench_root<PDB_BENCH_WORDS_POINTERS>)));
        std::unique_ptr<PDB_BENCH_WORDS_POINTERS> second(static_cast<PDB_BENCH_WORDS_POINTERS*>(
            store_bench_read(f.path("points1"), &store_bench_root<PDB_BENCH_WORDS_POINTERS>)));
        benchmark::DoNotOptimize(first->m_records.data());
        benchmark::DoNotOptimize(second->m_records.data());
    }
    bench_count_faults(state, faults);
    store_bench_items(state, f.points_bytes);
}
}  // namespace

BENCHMARK(BM_tis_store_save)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_test_points_save_same_count)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_tis_store_load)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_test_points_load_same_count)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_tis_store_valid_on_disk)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_tis_store_valid_on_disk_cold)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_design_content_memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_store_record_read_whole)->Unit(benchmark::kMicrosecond)->UseRealTime();
