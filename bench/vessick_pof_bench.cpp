// POF-family files of a device with a CRAM image of 1 to 256 MB: the writer (uncompressed, CRC,
// temporary file, syncs) beside fwrite of the same bytes to a file of the same folder with the
// same syncs; the reader (CRC, checks and a new image built) beside the floor of a new image, a
// fresh buffer and memcpy.  memcpy into a reused buffer (BM_memcpy) is the floor once memory is
// reused and the linearity reference: a path is linear when its "ms/MB" rises over the sizes no
// more than this copy's own (the caches and memory), with no step in "faults".
// Benchmarks of one size run one after the other; a short warm-up keeps the first file write
// and page-cache fill out of the repetitions, and the read reports its first call apart
// ("first_use_ms": the first read of a process).
#include "bench_file_write.h"
#include "bench_page_faults.h"
#include "fio.h"
#include "pgmio_bitfield.h"
#include "pgmio_pof_test_world.h"
#include "pgmio_pofio.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{
// One device and image per size: 1, 4, 16, 64 and 256 MB, so that a step away from linear shows.
struct BENCH_WORLD
{
    POF_TEST_WORLD world;
    const ZUR_UROICE* device = nullptr;
    std::unique_ptr<PGMIO_BITFIELD> image;
    std::uint32_t bytes = 0;
    std::string folder;

    explicit BENCH_WORLD(std::uint32_t image_bytes) : bytes(image_bytes)
    {
        POF_TEST_DEVICE d;
        d.name = "BENCH" + std::to_string(image_bytes >> 20);
        d.family = 20;
        d.bits = image_bytes * 8;
        d.option_bits = 32;
        d.tags["pof"] = {1, 2, 3, 17, 18, 19, 8};
        device = world.add(d);
        image = std::make_unique<PGMIO_BITFIELD>("bench", d.bits);
        std::mt19937_64 rng(5);
        unsigned char* p = image->get_base_address();
        for (std::uint32_t i = 0; i < image_bytes; i += 8)
        {
            const std::uint64_t v = rng();
            std::memcpy(p + i, &v, 8);
        }
        // The folder of TMPDIR (else /tmp): both the files and their fwrite baseline go there.
        const char* tmp = std::getenv("TMPDIR");
        std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/pof_bench_XXXXXX";
        if (mkdtemp(name.data()) == nullptr)
            std::abort();
        folder = name;
    }
    ~BENCH_WORLD()
    {
        unlink((folder + "/bench.pof").c_str());
        unlink((folder + "/plain.bin").c_str());
        rmdir(folder.c_str());
    }
    std::string pof() const { return folder + "/bench.pof"; }
};

// Made before the first timed iteration of a size, kept for the other benchmarks of that size;
// a size's world is dropped when the next size is asked for, so that at most one is resident.
BENCH_WORLD& bench(const benchmark::State& state)
{
    static std::unique_ptr<BENCH_WORLD> world;
    const std::uint32_t bytes = std::uint32_t(state.range(0)) << 20;
    if (world == nullptr || world->bytes != bytes)
    {
        world.reset();
        world = std::make_unique<BENCH_WORLD>(bytes);
    }
    return *world;
}

bool write_pof(BENCH_WORLD& b)
{
    PGMIO_POFIO pofio(b.device, "pof");
    return pofio.write_pof_file(FIO_PATH(b.pof()), b.image.get(), b.device->get_name(), nullptr, nullptr, nullptr,
                                nullptr, 0, false, false, 0);
}

void pof_bench_sizes(benchmark::internal::Benchmark* b)
{
    for (int mb : {1, 4, 16, 64, 256})
        b->Arg(mb);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.3);
}

void BM_pof_write(benchmark::State& state)
{
    BENCH_WORLD& b = bench(state);
    const long faults = bench_page_faults();
    for (auto _ : state)
        if (!write_pof(b))
            state.SkipWithError("write failed");
    bench_count_faults(state, faults);
    bench_count_ms_per_mb(state, b.bytes);
    state.SetBytesProcessed(state.iterations() * int64_t(b.bytes));
}
BENCHMARK(BM_pof_write)->Apply(pof_bench_sizes);

// The reader builds a new image each time: the peer is the floor of any new image, a fresh
// buffer of the image's size with the bytes copied in.
void BM_pof_read(benchmark::State& state)
{
    BENCH_WORLD& b = bench(state);
    if (!write_pof(b))
        state.SkipWithError("write failed");
    PGMIO_POFIO pofio(b.device, "pof");
    BENCH_FIRST_USE first_use(state, "pof_read/" + std::to_string(state.range(0)));
    const long faults = bench_page_faults();
    for (auto _ : state)
    {
        first_use.start();
        PGMIO_BITFIELD* image = nullptr;
        if (!pofio.read_pof_file(FIO_PATH(b.pof()), &image, nullptr, nullptr, nullptr))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(image);
        delete image;
        first_use.stop();
    }
    bench_count_faults(state, faults);
    bench_count_ms_per_mb(state, b.bytes);
    state.SetBytesProcessed(state.iterations() * int64_t(b.bytes));
}
BENCHMARK(BM_pof_read)->Apply(pof_bench_sizes);

// Floor of a new image: a fresh buffer (its pages faulted in by the copy) and memcpy.
void BM_fresh_buffer_memcpy(benchmark::State& state)
{
    BENCH_WORLD& b = bench(state);
    bench_fresh_buffer_memcpy(state, b.image->get_base_address(), b.bytes);
}
BENCHMARK(BM_fresh_buffer_memcpy)->Apply(pof_bench_sizes);

// The same floor with the fresh buffer asked for in transparent huge pages before the copy, as
// the library asks for its new images.
void BM_fresh_huge_buffer_memcpy(benchmark::State& state)
{
    BENCH_WORLD& b = bench(state);
    const unsigned char* src = b.image->get_base_address();
    const long faults = bench_page_faults();
    for (auto _ : state)
    {
        const BENCH_FRESH_BUFFER dst(b.bytes, true);
        if (dst.data() == nullptr)
        {
            state.SkipWithError("no memory");
            break;
        }
        std::memcpy(dst.data(), src, b.bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    bench_count_faults(state, faults);
    state.SetBytesProcessed(state.iterations() * int64_t(b.bytes));
}
BENCHMARK(BM_fresh_huge_buffer_memcpy)->Apply(pof_bench_sizes);

// Floor with memory reused: memcpy into one buffer kept across iterations.
void BM_memcpy(benchmark::State& state)
{
    BENCH_WORLD& b = bench(state);
    bench_reused_buffer_memcpy(state, b.image->get_base_address(), b.bytes);
}
BENCHMARK(BM_memcpy)->Apply(pof_bench_sizes);

// Peer of the writer: the image bytes written by fwrite to a file of the same folder as a
// whole-file write (temporary, syncs, rename), as the POF file is.
void BM_fwrite(benchmark::State& state)
{
    BENCH_WORLD& b = bench(state);
    const std::string path = b.folder + "/plain.bin";
    for (auto _ : state)
    {
        BENCH_REPLACE_FILE out(path);
        if (out.file() == nullptr ||
            std::fwrite(b.image->get_base_address(), 1, b.bytes, out.file()) != b.bytes || !out.commit())
            state.SkipWithError("fwrite failed");
    }
    state.SetBytesProcessed(state.iterations() * int64_t(b.bytes));
}
BENCHMARK(BM_fwrite)->Apply(pof_bench_sizes);
}  // namespace
