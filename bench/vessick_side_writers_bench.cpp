// Side-format writers: nibble compression of 64 MB of bitstream-like data (zero nibbles with
// runs) beside zlib level 1 of the same bytes; the HEX writer on 64 MB beside fwrite of a text
// of the same size (argument 1 adds the fsync that a whole-file write does).
#include "fio.h"
#include "pgmio_bitfield.h"
#include "pgmio_hex_writer.h"
#include "pgmio_nibble_compress.h"
#include "pgmio_options.h"
#include "vessick_bench_folder.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Times four ways of turning data into a side format or a file, each row sized by the same 64 MB.
// The two compression rows read the bytes that source() builds once and report a ratio of output
// size to input size, so a smaller ratio is better. The two file rows write into a BENCH_FOLDER of
// their own, and an empty folder path ends the row with an error. Throughput is counted in input
// bytes in all four rows, which keeps their rates comparable.
constexpr std::size_t DATA_BYTES = std::size_t(64) << 20;

// Configuration-like bytes: long zero runs, sparse set nibbles, some dense stretches.
const std::vector<unsigned char>& source()
{
    // Built on the first call and shared by later ones; the fixed seed gives the same bytes on
    // every run.
    static const std::vector<unsigned char> data = [] {
        std::vector<unsigned char> out(DATA_BYTES, 0);
        std::mt19937 rng(11);
        for (std::size_t i = 0; i < out.size();)
        {
            // A run is 16 to 527 bytes and may carry i past the end, so the inner loop tests i
            // again before it writes.
            const std::size_t run = 16 + rng() % 512;
            i += run;  // zeros
            const std::size_t busy = rng() % 64;
            for (std::size_t k = 0; k < busy && i < out.size(); ++k, ++i)
                out[i] = static_cast<unsigned char>(rng() % 3 == 0 ? rng() : rng() & 0x0F);
        }
        return out;
    }();
    return data;
}

void BM_nibble_compress_64MB(benchmark::State& state)
{
    PGMIO_BITFIELD input("bench", 8 * DATA_BYTES);
    std::copy(source().begin(), source().end(), input.get_base_address());
    std::uint64_t out_bits = 0;
    for (auto _ : state)
    {
        PGMIO_BITFIELD* result = nullptr;
        unsigned last = 0;
        pgmio_nibble_compress_bitfield(&input, 0, &result, &last, 4, 0, false, true, false);
        out_bits = result->get_bit_size();
        // The result belongs to the caller, so each pass frees its own before the next.
        delete result;
    }
    state.counters["ratio"] = double(out_bits) / double(8 * DATA_BYTES);
    state.SetBytesProcessed(state.iterations() * std::int64_t(DATA_BYTES));
}
BENCHMARK(BM_nibble_compress_64MB)->Unit(benchmark::kMillisecond);

void BM_zlib_level1_64MB(benchmark::State& state)
{
    // compressBound gives the worst-case size, so incompressible input would fit too.
    std::vector<unsigned char> out(compressBound(uLong(DATA_BYTES)));
    uLongf n = 0;
    for (auto _ : state)
    {
        // compress2 reads n as the capacity and overwrites it with the compressed length, so it is
        // reset on each pass.
        n = uLongf(out.size());
        if (compress2(out.data(), &n, source().data(), uLong(DATA_BYTES), 1) != Z_OK)
        {
            state.SkipWithError("zlib failed");
            break;
        }
    }
    state.counters["ratio"] = double(n) / double(DATA_BYTES);
    state.SetBytesProcessed(state.iterations() * std::int64_t(DATA_BYTES));
}
BENCHMARK(BM_zlib_level1_64MB)->Unit(benchmark::kMillisecond);

void BM_write_hex_file_64MB(benchmark::State& state)
{
    BENCH_FOLDER folder;
    PGMIO_FILE_OPTIONS options;
    options.set_hex_address_count_up(true);
    const FIO_PATH path(folder.path + "/image.hex");
    for (auto _ : state)
        if (folder.path.empty() ||
            !pgmio_write_hex_file(path, source().data(), unsigned(8 * DATA_BYTES), &options, false, true, false))
        {
            state.SkipWithError("the HEX file was not written");
            break;
        }
    state.SetBytesProcessed(state.iterations() * std::int64_t(DATA_BYTES));
}
BENCHMARK(BM_write_hex_file_64MB)->Unit(benchmark::kMillisecond);

// A HEX text of 64 MB: 128 data bytes a record (11 + 256 + 1 characters) and an extended
// address record every 64 KB.
std::size_t hex_text_bytes()
{
    // 524288 records of 268 characters, 1024 address records of 16 and an end record of 12 make
    // 140525580 bytes.
    return DATA_BYTES / 128 * (11 + 256 + 1) + DATA_BYTES / 0x10000 * 16 + 12;
}

void BM_fwrite_hex_text_size(benchmark::State& state)
{
    const std::string chunk(0x10000, 'A');
    const std::size_t total = hex_text_bytes();
    BENCH_FOLDER folder;
    const std::string path = folder.path + "/plain.hex";
    const bool sync = state.range(0) != 0;
    for (auto _ : state)
    {
        if (folder.path.empty() || !bench_fwrite_file(path, chunk.data(), chunk.size(), total, sync))
        {
            state.SkipWithError("the write failed");
            break;
        }
    }
    state.counters["text_bytes"] = double(total);
    // Counts the 64 MB of binary data, not the longer text, to match the HEX writer's row.
    state.SetBytesProcessed(state.iterations() * std::int64_t(DATA_BYTES));
}
BENCHMARK(BM_fwrite_hex_text_size)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
