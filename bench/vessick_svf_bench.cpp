// A 100-Mbit SDR with TDI, TDO and MASK through PGMIO_SVF::create_statement beside its peer, a
// chunked hex writer of the same bytes; both write to /dev/null through a file buffer.
#include "pgmio_svf.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr unsigned BITS = 100u * 1000u * 1000u;
constexpr std::size_t BYTES = BITS / 8;

const std::vector<unsigned char>& data()
{
    static const std::vector<unsigned char> bytes = [] {
        std::mt19937 rng(9);
        std::vector<unsigned char> v(BYTES);
        for (auto& b : v)
            b = static_cast<unsigned char>(rng());
        return v;
    }();
    return bytes;
}

void BM_SvfSdrStatement(benchmark::State& state)
{
    const char* bytes = reinterpret_cast<const char*>(data().data());
    PGMIO_SVF svf(0, false, 10000000, 4, false);
    svf.m_reuse_sdr_mask = false;
    std::filebuf file;
    file.open("/dev/null", std::ios::out);
    svf.m_svf_file.rdbuf(&file);
    for (auto _ : state)
        svf.create_statement(SVF_SDR, BITS, bytes, bytes, bytes, nullptr, nullptr);
    svf.m_svf_file.rdbuf(nullptr);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 3 * std::int64_t(BYTES));
}
BENCHMARK(BM_SvfSdrStatement)->Unit(benchmark::kMillisecond);

// The peer: a chunked hex writer, every byte as two hexadecimal digits (last byte first, as an
// SDR clause holds them) formatted into one reused 64 KB buffer and written to the same stream,
// once for each of the three clauses.
void BM_ChunkedHexWriter(benchmark::State& state)
{
    static const char digits[] = "0123456789ABCDEF";
    const std::vector<unsigned char>& bytes = data();
    std::ofstream out("/dev/null");
    char chunk[0x10000];
    for (auto _ : state)
    {
        for (int clause = 0; clause < 3; ++clause)
        {
            std::size_t used = 0;
            for (std::size_t i = BYTES; i-- > 0;)
            {
                chunk[used] = digits[bytes[i] >> 4];
                chunk[used + 1] = digits[bytes[i] & 0xF];
                used += 2;
                if (used == sizeof chunk || i == 0)
                {
                    out.write(chunk, std::streamsize(used));
                    used = 0;
                }
            }
            out << '\n';
        }
        benchmark::DoNotOptimize(chunk);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 3 * std::int64_t(BYTES));
}
BENCHMARK(BM_ChunkedHexWriter)->Unit(benchmark::kMillisecond);

}  // namespace
