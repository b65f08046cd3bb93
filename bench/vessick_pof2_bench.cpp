// SOF files of the packet container with a CRAM section of 1 to 256 MB: reading one with the
// I/O reader (CRC, checks, the image built) beside the floor of the reader's new section, a fresh
// buffer and memcpy, at each size so that a step away from linear shows.  At 256 MB: copying one
// through the packet writer (parse, CRC both ways, temporary file and rename), beside memcpy of
// the same bytes into a reused buffer and fwrite of them to a file in the same folder, written as
// a whole-file write (temporary, syncs, rename).  The world
// of a size is made before its first timed iteration; the rows take a warm-up run that is not
// reported, and the read reports its first call apart ("first_use_ms").  "faults" counts the page faults per read
// and per floor copy: what fresh memory costs each of them.  The copy of the section into a
// reused buffer of each size is the linearity reference: the read is linear when its "ms/MB"
// rises over the sizes no more than this copy's own (the caches and memory), with no fault step.
#include "bench_file_write.h"
#include "bench_page_faults.h"
#include "fio.h"
#include "pgmio_pof2_sys.h"
#include "pgmio_pof2_test_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr std::uint32_t CRAM_BYTES = 256u << 20;

struct BENCH_WORLD
{
    std::uint32_t bytes;
    std::unique_ptr<PGMIO_IPOF2_IO> io{pgmio_pof2_get_factory()->create_io()};
    std::unique_ptr<PGMIO_IPOF2_METADATA> metadata;
    std::unique_ptr<PGMIO_IPOF2_DATA> data;
    POF2_TEST_LEGACY legacy;  // the user code without a checksum: the file is what is measured
    std::string folder;

    explicit BENCH_WORLD(std::uint32_t cram_bytes)
        : bytes(cram_bytes),
          metadata(pof2_test_metadata(*io, "BENCH" + std::to_string(cram_bytes >> 20), false)),
          data(pof2_test_data(*io, cram_bytes * 8))
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/pof2_bench_XXXXXX";
        if (mkdtemp(name.data()) == nullptr)
            std::abort();
        folder = name;
        if (!io->write_sof(FIO_PATH(sof()), *metadata, *data, &legacy))
            std::abort();
    }
    ~BENCH_WORLD()
    {
        for (const char* file : {"/bench.sof", "/copy.sof", "/plain.bin"})
            unlink((folder + file).c_str());
        rmdir(folder.c_str());
    }
    std::string sof() const { return folder + "/bench.sof"; }
    const unsigned char* cram() const { return data->get_bitsref(PGMIO_IPOF2_BITSDESC::CRAM).get_data(); }
};

// One world per size, kept for the other benchmarks of that size; a size's world is dropped when
// the next size is asked for, so that at most one is resident.
BENCH_WORLD& bench(std::uint32_t bytes)
{
    static std::unique_ptr<BENCH_WORLD> world;
    if (world == nullptr || world->bytes != bytes)
    {
        world.reset();
        world = std::make_unique<BENCH_WORLD>(bytes);
    }
    return *world;
}

BENCH_WORLD& bench(const benchmark::State& state)
{
    return bench(std::uint32_t(state.range(0)) << 20);
}

void pof2_bench_sizes(benchmark::internal::Benchmark* b)
{
    for (int mb : {1, 4, 16, 64, 256})
        b->Arg(mb);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.3);
}

void BM_pof2_read_sof(benchmark::State& state)
{
    BENCH_WORLD& b = bench(state);
    BENCH_FIRST_USE first_use(state, "pof2_read/" + std::to_string(state.range(0)));
    const long faults = bench_page_faults();
    for (auto _ : state)
    {
        first_use.start();
        std::unique_ptr<PGMIO_IPOF2_METADATA> metadata(b.io->create_metadata());
        std::unique_ptr<PGMIO_IPOF2_DATA> data(b.io->create_data());
        if (!b.io->read_sof(FIO_PATH(b.sof()), *metadata, *data, nullptr))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(data.get());
        first_use.stop();
    }
    bench_count_faults(state, faults);
    bench_count_ms_per_mb(state, b.bytes);
    state.SetBytesProcessed(state.iterations() * int64_t(b.bytes));
}
BENCHMARK(BM_pof2_read_sof)->Apply(pof2_bench_sizes);

// The floor of the reader's new CRAM section: a fresh buffer, its pages faulted in by the copy.
void BM_pof2_fresh_buffer_memcpy(benchmark::State& state)
{
    BENCH_WORLD& b = bench(state);
    bench_fresh_buffer_memcpy(state, b.cram(), b.bytes);
}
BENCHMARK(BM_pof2_fresh_buffer_memcpy)->Apply(pof2_bench_sizes);

// The linearity reference: the CRAM section copied into a buffer reused across iterations.
void BM_pof2_reused_buffer_memcpy(benchmark::State& state)
{
    BENCH_WORLD& b = bench(state);
    bench_reused_buffer_memcpy(state, b.cram(), b.bytes);
}
BENCHMARK(BM_pof2_reused_buffer_memcpy)->Apply(pof2_bench_sizes);

void BM_pof2_copy_sof_256MB(benchmark::State& state)
{
    BENCH_WORLD& b = bench(CRAM_BYTES);
    for (auto _ : state)
    {
        std::unique_ptr<PGMIO_IPOF2_LISTENER> writer(
            b.io->get_parser().create_writer(FIO_PATH(b.folder + "/copy.sof"), false));
        if (!b.io->get_parser().parse(FIO_PATH(b.sof()), writer.get(), nullptr))
            state.SkipWithError("copy failed");
    }
    state.SetBytesProcessed(state.iterations() * int64_t(CRAM_BYTES));
}
BENCHMARK(BM_pof2_copy_sof_256MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.3);

void BM_pof2_memcpy_256MB(benchmark::State& state)
{
    const unsigned char* src = bench(CRAM_BYTES).cram();
    std::vector<unsigned char> dst(CRAM_BYTES);
    for (auto _ : state)
    {
        std::memcpy(dst.data(), src, CRAM_BYTES);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(CRAM_BYTES));
}
BENCHMARK(BM_pof2_memcpy_256MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.3);

void BM_pof2_fwrite_256MB(benchmark::State& state)
{
    BENCH_WORLD& b = bench(CRAM_BYTES);
    const std::string path = b.folder + "/plain.bin";
    for (auto _ : state)
        if (!bench_fwrite_file(path, reinterpret_cast<const char*>(b.cram()), CRAM_BYTES, CRAM_BYTES, true))
            state.SkipWithError("fwrite failed");
    state.SetBytesProcessed(state.iterations() * int64_t(CRAM_BYTES));
}
BENCHMARK(BM_pof2_fwrite_256MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.3);
}  // namespace
