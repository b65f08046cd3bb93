// POF-family files of a device with a 256 MB CRAM image: the writer (uncompressed, CRC and
// temporary file included) and the reader (CRC, checks and the image built) beside memcpy of
// the same bytes and fwrite of them to a file in the same folder.
#include "fio.h"
#include "pgmio_bitfield.h"
#include "pgmio_pof_test_world.h"
#include "pgmio_pofio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr std::uint32_t IMAGE_BYTES = 256u << 20;

struct BENCH_WORLD
{
    POF_TEST_WORLD world;
    const ZUR_UROICE* device = nullptr;
    std::unique_ptr<PGMIO_BITFIELD> image;
    std::string folder;

    BENCH_WORLD()
    {
        POF_TEST_DEVICE d;
        d.name = "BENCH256";
        d.family = 20;
        d.bits = IMAGE_BYTES * 8;
        d.option_bits = 32;
        d.tags["pof"] = {1, 2, 3, 17, 18, 19, 8};
        device = world.add(d);
        image = std::make_unique<PGMIO_BITFIELD>("bench", d.bits);
        std::mt19937_64 rng(5);
        unsigned char* p = image->get_base_address();
        for (std::uint32_t i = 0; i < IMAGE_BYTES; i += 8)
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

BENCH_WORLD& bench()
{
    static BENCH_WORLD world;
    return world;
}

bool write_pof()
{
    BENCH_WORLD& b = bench();
    PGMIO_POFIO pofio(b.device, "pof");
    return pofio.write_pof_file(FIO_PATH(b.pof()), b.image.get(), b.device->get_name(), nullptr, nullptr, nullptr,
                                nullptr, 0, false, false, 0);
}

void BM_pof_write_256MB(benchmark::State& state)
{
    for (auto _ : state)
        if (!write_pof())
            state.SkipWithError("write failed");
    state.SetBytesProcessed(state.iterations() * int64_t(IMAGE_BYTES));
}
BENCHMARK(BM_pof_write_256MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_pof_read_256MB(benchmark::State& state)
{
    BENCH_WORLD& b = bench();
    if (!write_pof())
        state.SkipWithError("write failed");
    PGMIO_POFIO pofio(b.device, "pof");
    for (auto _ : state)
    {
        PGMIO_BITFIELD* image = nullptr;
        if (!pofio.read_pof_file(FIO_PATH(b.pof()), &image, nullptr, nullptr, nullptr))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(image);
        delete image;
    }
    state.SetBytesProcessed(state.iterations() * int64_t(IMAGE_BYTES));
}
BENCHMARK(BM_pof_read_256MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_memcpy_256MB(benchmark::State& state)
{
    const unsigned char* src = bench().image->get_base_address();
    std::vector<unsigned char> dst(IMAGE_BYTES);
    for (auto _ : state)
    {
        std::memcpy(dst.data(), src, IMAGE_BYTES);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(IMAGE_BYTES));
}
BENCHMARK(BM_memcpy_256MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_fwrite_256MB(benchmark::State& state)
{
    BENCH_WORLD& b = bench();
    const std::string path = b.folder + "/plain.bin";
    for (auto _ : state)
    {
        FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr || std::fwrite(b.image->get_base_address(), 1, IMAGE_BYTES, out) != IMAGE_BYTES ||
            std::fclose(out) != 0)
            state.SkipWithError("fwrite failed");
    }
    state.SetBytesProcessed(state.iterations() * int64_t(IMAGE_BYTES));
}
BENCHMARK(BM_fwrite_256MB)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
