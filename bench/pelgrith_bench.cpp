// Saving and loading 5 million small records (three members each, held by value in
// one collection) through a persistence archive, plain and zlib level 1, beside the
// same archive bytes written with fwrite and read with fread into a reused buffer (each
// write a temporary synced, renamed into place and its folder synced, as the archive
// writer does), and compressed by zlib level 1 and written the same way, or read back
// and expanded.
// A further pair stores one million records each behind its own pointer, the cost
// of the object table.  Every row takes a warm-up run that is not reported (the fixture
// made, the first file written); the save reports its first call apart ("first_use_ms").
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_file_write.h"
#include "bench_page_faults.h"
#include "pdb.h"
#include "pdb_bench_records.h"
#include "pdb_test_classes.h"

namespace {

constexpr std::size_t RECORDS = 5'000'000;
constexpr std::size_t POINTED_RECORDS = 1'000'000;

struct BENCH_TABLE
{
    std::vector<TEST_POINT> m_records;

    void operator<<(TEST_SEG& seg)
    {
        seg.begin_object(&s_thunk, this);
        seg.m_member_name = "m_records";
        test_vector(seg, m_records, [](TEST_SEG& s, TEST_POINT& p) { p << s; });
        seg.end_object();
    }
    static PDB_CLASS_THUNK<BENCH_TABLE> s_thunk;
};
PDB_CLASS_THUNK<BENCH_TABLE> BENCH_TABLE::s_thunk(0x5BE0C001, "BENCH", "pelgrith_bench", 1);

TEST_POINT record(std::uint32_t& x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return TEST_POINT{static_cast<int>(x % 100000), static_cast<short>(x >> 20), static_cast<float>(x & 0xFFF) * 0.25f};
}

struct FIXTURE
{
    std::string dir;
    BENCH_TABLE table;
    PDB_BENCH_POINTERS pointers;

    FIXTURE()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "pdbbenchXXXXXX").string();
        if (mkdtemp(templ.data()) == nullptr)
            std::abort();
        dir = templ;
        std::uint32_t x = 2463534242u;
        table.m_records.reserve(RECORDS);
        for (std::size_t i = 0; i < RECORDS; ++i)
            table.m_records.push_back(record(x));
        pointers.m_records.reserve(POINTED_RECORDS);
        for (std::size_t i = 0; i < POINTED_RECORDS; ++i)
            pointers.m_records.push_back(new TEST_POINT(record(x)));
    }
    ~FIXTURE()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string path(const char* name) const { return dir + "/" + name; }
};

FIXTURE& fixture()
{
    static FIXTURE f;
    return f;
}

template <class T>
void write(const std::string& path, T* root, CLW_COMPRESSION_TYPE compression)
{
    PDB_ARCHIVE archive(path.c_str());
    void* p = root;
    if (!pdb_write_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &test_root<T>, &p, 1, compression))
        std::abort();
}

template <class T>
T* read(const std::string& path)
{
    PDB_ARCHIVE archive(path.c_str());
    void* p = nullptr;
    if (!pdb_read_ptr(&archive, "", PDB_DDB_SEG_BASE::extension(), &test_root<T>, &p, nullptr, __FILE__, __LINE__,
                      "BENCH"))
        std::abort();
    return static_cast<T*>(p);
}

std::vector<char> file_bytes(const std::string& path)
{
    std::vector<char> bytes(std::filesystem::file_size(path));
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
        std::abort();
    std::fclose(f);
    return bytes;
}

void set_counters(benchmark::State& state, std::size_t records, std::size_t bytes)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * records));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// ---------------------------------------------------------------------------

void BM_pdb_save(benchmark::State& state)
{
    FIXTURE& f = fixture();
    const auto compression = static_cast<CLW_COMPRESSION_TYPE>(state.range(0));
    const std::string path = f.path(compression == CLW_COMPRESSION_ZLIB ? "zlib" : "plain");
    BENCH_FIRST_USE first_use(state, "pdb_save/" + std::to_string(state.range(0)));
    for (auto _ : state) {
        first_use.start();
        write(path, &f.table, compression);
        first_use.stop();
    }
    set_counters(state, RECORDS, std::filesystem::file_size(path));
}

void BM_pdb_load(benchmark::State& state)
{
    FIXTURE& f = fixture();
    const auto compression = static_cast<CLW_COMPRESSION_TYPE>(state.range(0));
    const std::string path = f.path(compression == CLW_COMPRESSION_ZLIB ? "zlib" : "plain");
    write(path, &f.table, compression);
    for (auto _ : state) {
        std::unique_ptr<BENCH_TABLE> t(read<BENCH_TABLE>(path));
        benchmark::DoNotOptimize(t->m_records.data());
    }
    set_counters(state, RECORDS, std::filesystem::file_size(path));
}

// The archive's own bytes, written with fwrite as a whole-file write, and read back with fread.
void BM_fwrite_same_bytes(benchmark::State& state)
{
    FIXTURE& f = fixture();
    write(f.path("plain"), &f.table, CLW_COMPRESSION_NONE);
    const std::vector<char> bytes = file_bytes(f.path("plain"));
    const std::string path = f.path("fwrite");
    for (auto _ : state) {
        BENCH_REPLACE_FILE out(path);
        if (out.file() == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out.file()) != bytes.size() ||
            !out.commit())
            std::abort();
    }
    set_counters(state, RECORDS, bytes.size());
}

void BM_fread_same_bytes(benchmark::State& state)
{
    FIXTURE& f = fixture();
    write(f.path("plain"), &f.table, CLW_COMPRESSION_NONE);
    const std::size_t size = std::filesystem::file_size(f.path("plain"));
    const std::string path = f.path("plain");
    // One buffer for every repetition: the archive reader fills no fresh buffer of the file's size.
    std::vector<char> bytes(size);
    for (auto _ : state) {
        FILE* in = std::fopen(path.c_str(), "rb");
        if (in == nullptr || std::fread(bytes.data(), 1, size, in) != size)
            std::abort();
        std::fclose(in);
        benchmark::DoNotOptimize(bytes.data());
    }
    set_counters(state, RECORDS, size);
}

// zlib level 1 over the same (uncompressed archive) bytes, the result written as a whole-file
// write as the zlib archive is; and the compressed file read back and expanded.
void BM_zlib1_compress_same_bytes(benchmark::State& state)
{
    FIXTURE& f = fixture();
    write(f.path("plain"), &f.table, CLW_COMPRESSION_NONE);
    const std::vector<char> src = file_bytes(f.path("plain"));
    std::vector<Bytef> dst(compressBound(src.size()));
    const std::string path = f.path("zlib1");
    for (auto _ : state) {
        uLongf n = dst.size();
        if (compress2(dst.data(), &n, reinterpret_cast<const Bytef*>(src.data()), src.size(), 1) != Z_OK)
            std::abort();
        BENCH_REPLACE_FILE out(path);
        if (out.file() == nullptr || std::fwrite(dst.data(), 1, n, out.file()) != n || !out.commit())
            std::abort();
    }
    set_counters(state, RECORDS, src.size());
}

void BM_zlib1_uncompress_same_bytes(benchmark::State& state)
{
    FIXTURE& f = fixture();
    write(f.path("plain"), &f.table, CLW_COMPRESSION_NONE);
    const std::vector<char> src = file_bytes(f.path("plain"));
    std::vector<Bytef> packed(compressBound(src.size()));
    uLongf packed_size = packed.size();
    compress2(packed.data(), &packed_size, reinterpret_cast<const Bytef*>(src.data()), src.size(), 1);
    const std::string path = f.path("zlib1");
    {
        FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr || std::fwrite(packed.data(), 1, packed_size, out) != packed_size || std::fclose(out) != 0)
            std::abort();
    }
    std::vector<Bytef> dst(src.size());
    for (auto _ : state) {
        FILE* in = std::fopen(path.c_str(), "rb");
        if (in == nullptr || std::fread(packed.data(), 1, packed_size, in) != packed_size)
            std::abort();
        std::fclose(in);
        uLongf n = dst.size();
        if (uncompress(dst.data(), &n, packed.data(), packed_size) != Z_OK)
            std::abort();
        benchmark::DoNotOptimize(dst.data());
    }
    set_counters(state, RECORDS, src.size());
}

// One million records, each an object of its own reached by one pointer.
void BM_pdb_save_pointed(benchmark::State& state)
{
    FIXTURE& f = fixture();
    for (auto _ : state)
        write(f.path("pointed"), &f.pointers, CLW_COMPRESSION_NONE);
    set_counters(state, POINTED_RECORDS, std::filesystem::file_size(f.path("pointed")));
}

void BM_pdb_load_pointed(benchmark::State& state)
{
    FIXTURE& f = fixture();
    write(f.path("pointed"), &f.pointers, CLW_COMPRESSION_NONE);
    for (auto _ : state) {
        std::unique_ptr<PDB_BENCH_POINTERS> t(read<PDB_BENCH_POINTERS>(f.path("pointed")));
        benchmark::DoNotOptimize(t->m_records.data());
    }
    set_counters(state, POINTED_RECORDS, std::filesystem::file_size(f.path("pointed")));
}

}  // namespace

BENCHMARK(BM_pdb_save)
    ->Arg(CLW_COMPRESSION_NONE)
    ->Arg(CLW_COMPRESSION_ZLIB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinWarmUpTime(0.1);
BENCHMARK(BM_pdb_load)
    ->Arg(CLW_COMPRESSION_NONE)
    ->Arg(CLW_COMPRESSION_ZLIB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinWarmUpTime(0.1);
BENCHMARK(BM_fwrite_same_bytes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);
BENCHMARK(BM_fread_same_bytes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);
BENCHMARK(BM_zlib1_compress_same_bytes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);
BENCHMARK(BM_zlib1_uncompress_same_bytes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);
BENCHMARK(BM_pdb_save_pointed)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);
BENCHMARK(BM_pdb_load_pointed)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1);
