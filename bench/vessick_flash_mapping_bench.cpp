// Flash mappings beside their physical limits: the serial-flash image of a 512-Mbit flash
// holding one full page beside memcpy of the same 64 MB (and beside a fresh erased buffer
// with the copy, the floor of any new image), and the HEX text of a 64 MB image
// written whole beside fwrite of a text of the same size (with and without the fsync that a
// whole-file write includes).
#include "bench_page_faults.h"
#include "pgm_chain_element.h"
#include "pgm_chain_element_doubles.h"
#include "pgmio_asc_mapping.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_options.h"
#include "vessick_bench_folder.h"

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
constexpr std::uint32_t IMAGE_BYTES = 64u << 20;

const std::vector<unsigned char>& source()
{
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> made(IMAGE_BYTES);
        std::mt19937_64 rng(5);
        for (std::size_t i = 0; i < made.size(); i += 8)
        {
            const std::uint64_t v = rng();
            std::memcpy(made.data() + i, &v, 8);
        }
        return made;
    }();
    return bytes;
}

void BM_memcpy_64MB(benchmark::State& state)
{
    const std::vector<unsigned char>& src = source();
    std::vector<unsigned char> dst(IMAGE_BYTES);
    for (auto _ : state)
    {
        std::memcpy(dst.data(), src.data(), IMAGE_BYTES);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(IMAGE_BYTES));
}
BENCHMARK(BM_memcpy_64MB)->Unit(benchmark::kMillisecond);

// The floor of a new image: a fresh 64 MB buffer filled with 0xFF and the bytes copied in.
void BM_fresh_erased_buffer_memcpy_64MB(benchmark::State& state)
{
    const std::vector<unsigned char>& src = source();
    for (auto _ : state)
    {
        const BENCH_FRESH_BUFFER dst(IMAGE_BYTES);
        if (dst.data() == nullptr)
        {
            state.SkipWithError("no memory");
            break;
        }
        std::memset(dst.data(), 0xFF, IMAGE_BYTES);
        std::memcpy(dst.data(), src.data(), IMAGE_BYTES);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(IMAGE_BYTES));
}
BENCHMARK(BM_fresh_erased_buffer_memcpy_64MB)->Unit(benchmark::kMillisecond);

// One 512-Mbit serial flash, one page filling it: a fresh erased image, the page copied in,
// the block descriptions and the overlap check.
void BM_asc_create_flash_image_512Mbit(benchmark::State& state)
{
    CHAIN_TEST_WORLD world;
    CHAIN_TEST_DEVICE flash;
    flash.name = "ZPDQ512";
    flash.user_family = 10;
    const PGMIO_PCF_FILE_INFO* info = world.give(world.add(flash), IMAGE_BYTES * 8u);
    const ZUR_UROICE* fpga = world.add("TKFPGA", 7);
    PGMIO_FILE_OPTIONS options;
    options.set_mode(PGMIO_CONFIG_SCHEME(7));
    PGMIO_CCF setup(FIO_PATH("/tmp/out/design.pof"), "ZPDQ512", &options, 1, 1);
    auto* element = new PGM_CHAIN_ELEMENT(fpga);
    element->set_bitfield(new PGMIO_BITFIELD("t", 64));
    setup.add_chain_element(element, 0xFFFFFFFFu, 0, 0);

    PGMIO_ASC_MAPPING mapping(info);
    mapping.add_block(PGMIO_FLASH_MAPPING::PGMIO_MAIN_BLOCK,
                      new PGMIO_LOGICAL_ADDR_DATA(0, 0xFFFFFFFFu, source().data(), IMAGE_BYTES * 8u,
                                                  IMAGE_BYTES * 8u, "Page_0", 0, 0, false, false, false));
    for (auto _ : state)
    {
        std::vector<PGMIO_BITFIELD*> images;
        bool cant_fit = false;
        if (!mapping.create_flash_image(images, &setup, &cant_fit, nullptr, false, nullptr, nullptr) ||
            images.size() != 1)
        {
            state.SkipWithError("the image was not made");
            break;
        }
        benchmark::DoNotOptimize(images[0]->get_base_address());
        for (auto* image : images)
            delete image;
    }
    state.SetBytesProcessed(state.iterations() * int64_t(IMAGE_BYTES));
}
BENCHMARK(BM_asc_create_flash_image_512Mbit)->Unit(benchmark::kMillisecond);

void BM_write_cfi_hex_file_64MB(benchmark::State& state)
{
    BENCH_FOLDER folder;
    const std::string path = folder.path + "/image.hex";
    for (auto _ : state)
        if (folder.path.empty() || !PGMIO_FLASH_MAPPING::write_cfi_hex_file(source().data(), IMAGE_BYTES, path))
        {
            state.SkipWithError("the HEX file was not written");
            break;
        }
    state.SetBytesProcessed(state.iterations() * int64_t(IMAGE_BYTES));
}
BENCHMARK(BM_write_cfi_hex_file_64MB)->Unit(benchmark::kMillisecond);

// The same number of text bytes as the HEX file of 64 MB, written by fwrite in 64 KB pieces;
// argument 1 adds the fsync that a whole-file write does.
void BM_fwrite_hex_text_size(benchmark::State& state)
{
    std::string text;
    for (std::uint32_t segment = 0; segment < IMAGE_BYTES / 0x10000u; ++segment)
    {
        const std::size_t before = text.size();
        PGMIO_FLASH_MAPPING::append_hex_block_text(text, source().data() + std::size_t(segment) * 0x10000u,
                                                   segment * 0x10000u, 0x10000u);
        if (segment == 0)
            text.reserve((text.size() - before) * (IMAGE_BYTES / 0x10000u) + 64);
    }
    BENCH_FOLDER folder;
    const std::string path = folder.path + "/plain.hex";
    const bool sync = state.range(0) != 0;
    for (auto _ : state)
    {
        if (folder.path.empty() || !bench_fwrite_file(path, text.data(), text.size(), text.size(), sync))
        {
            state.SkipWithError("the write failed");
            break;
        }
    }
    state.counters["text_bytes"] = double(text.size());
    state.SetBytesProcessed(state.iterations() * int64_t(IMAGE_BYTES));
}
BENCHMARK(BM_fwrite_hex_text_size)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}  // namespace
