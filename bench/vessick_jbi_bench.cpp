// Expansion of a 16 MB compressed Boolean array (the stream of STAPL byte code: literal
// triples and back-references within 8191 bytes) beside zlib inflate of the same 16 MB.
// The data looks like programming data: runs of erased bytes, repeated frames with a few
// changed bytes, and stretches of random bytes.
#include "pgmio_jbi_data.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Builds one fixed 16 MB array, packs it once with the small compressor here and once with zlib,
// and times only the two expansions. compress() writes its tokens through BIT_WRITER, and the
// decoder must agree with it on bit order and field widths. That stream is expanded and compared
// with the source before timing, so a mismatch is reported instead of measured. Rates count
// expanded bytes.
constexpr std::size_t BENCH_BYTES = 16u << 20;
constexpr std::uint32_t WINDOW = 8191;

const std::vector<unsigned char>& plain()
{
    static const std::vector<unsigned char> data = [] {
        std::vector<unsigned char> v;
        v.reserve(BENCH_BYTES);
        std::mt19937 rng(11);
        std::vector<unsigned char> frame(768);
        for (auto& b : frame)
            b = static_cast<unsigned char>(rng());
        while (v.size() < BENCH_BYTES)
        {
            // About a quarter of the draws add 2000 to 7999 erased bytes, half add the 768-byte
            // frame with one byte redrawn, and the rest add 64 to 575 random bytes. Changes to the
            // frame stay, so it drifts from copy to copy.
            switch (rng() % 4)
            {
            case 0:
                v.insert(v.end(), 2000 + rng() % 6000, 0xFF);
                break;
            case 1:
            case 2:
                frame[rng() % frame.size()] = static_cast<unsigned char>(rng());
                v.insert(v.end(), frame.begin(), frame.end());
                break;
            default:
                for (unsigned i = 0, n = 64 + rng() % 512; i < n; ++i)
                    v.push_back(static_cast<unsigned char>(rng()));
            }
        }
        v.resize(BENCH_BYTES);
        return v;
    }();
    return data;
}

class BIT_WRITER
{
public:
    void put(std::uint32_t value, int n)
    {
        // Bits fill a byte from the lowest up: put(1, 1) then put(5, 3) leaves 1 + 5 * 2 = 11 in
        // m_acc. At most 7 bits wait between calls, so a 32-bit value needs 39 bits at most and
        // fits.
        m_acc |= std::uint64_t(value & ((1ull << n) - 1)) << m_used;
        m_used += n;
        while (m_used >= 8)
        {
            m_out.push_back(static_cast<unsigned char>(m_acc));
            m_acc >>= 8;
            m_used -= 8;
        }
    }
    std::vector<unsigned char> finish()
    {
        // The unused high bits of the last byte stay zero. The bytes are then moved out, which
        // ends the use of this writer.
        if (m_used > 0)
            m_out.push_back(static_cast<unsigned char>(m_acc));
        return std::move(m_out);
    }

private:
    std::vector<unsigned char> m_out;
    std::uint64_t m_acc = 0;
    int m_used = 0;
};

// Greedy compression with one candidate per 3-byte hash (the latest position).
std::vector<unsigned char> compress(const std::vector<unsigned char>& in)
{
    BIT_WRITER w;
    w.put(static_cast<std::uint32_t>(in.size()), 32);
    std::vector<std::int64_t> last(1 << 16, -1);
    auto hash = [&](std::size_t p) {
        return ((in[p] << 8) ^ (in[p + 1] << 4) ^ in[p + 2] ^ (in[p] >> 3)) & 0xFFFF;
    };
    std::size_t p = 0;
    while (p < in.size())
    {
        std::size_t best = 0, distance = 0;
        if (p + 3 <= in.size())
        {
            const std::int64_t q = last[hash(p)];
            if (q >= 0 && p - q < WINDOW)
            {
                std::size_t n = 0;
                // Comparing from the first byte weeds out hash collisions. A match may run past p
                // into the bytes it describes, as a run of 0xFF does at distance 1. The cap of 255
                // is the most the 8-bit length can hold.
                while (n < 255 && p + n < in.size() && in[q + n] == in[p + n])
                    ++n;
                best = n;
                distance = p - q;
            }
        }
        const std::size_t step = best >= 4 ? best : 3;
        // Positions are entered after the lookup, or p would find itself at distance 0. Those
        // inside a match are entered too, but not the last two of the input, which lack three
        // bytes to hash.
        for (std::size_t i = p; i < p + step && i + 3 <= in.size(); ++i)
            last[hash(i)] = static_cast<std::int64_t>(i);
        if (best >= 4)
        {
            // The distance field is just wide enough for the furthest reach at p: 10 bits at p =
            // 1000, 13 bits from p = 4096 on. The decoder has to derive the same width from its
            // output position.
            const std::uint32_t reach = static_cast<std::uint32_t>(p < WINDOW ? p : WINDOW);
            int bits = 0;
            while ((reach >> bits) != 0)
                ++bits;
            w.put(1, 1);
            w.put(static_cast<std::uint32_t>(distance), bits == 0 ? 1 : bits);
            w.put(static_cast<std::uint32_t>(best), 8);
        }
        else
        {
            w.put(0, 1);
            // A triple that passes the end is filled up with 0xFF; the length at the head of the
            // stream marks where the real data stops.
            for (int i = 0; i < 3; ++i)
                w.put(p + i < in.size() ? in[p + i] : 0xFF, 8);
        }
        p += step;
    }
    return w.finish();
}

void BM_jbi_uncompress_16MB(benchmark::State& state)
{
    const std::vector<unsigned char> stream = compress(plain());
    std::vector<char> out(BENCH_BYTES);
    PGMIO_JBI_JTAG jtag;
    if (jtag.jbi_uncompress(reinterpret_cast<const char*>(stream.data()), stream.size(), out.data(), out.size(), 2) !=
            BENCH_BYTES ||
        std::memcmp(out.data(), plain().data(), BENCH_BYTES) != 0)
    {
        state.SkipWithError("the stream does not expand to the data");
        return;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(
            jtag.jbi_uncompress(reinterpret_cast<const char*>(stream.data()), stream.size(), out.data(), out.size(), 2));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(BENCH_BYTES));
    state.counters["compressed_MB"] = double(stream.size()) / (1 << 20);
}
BENCHMARK(BM_jbi_uncompress_16MB)->Unit(benchmark::kMillisecond);

void BM_zlib_inflate_16MB_baseline(benchmark::State& state)
{
    const std::vector<unsigned char>& in = plain();
    uLongf packed_size = compressBound(in.size());
    std::vector<unsigned char> packed(packed_size);
    if (compress2(packed.data(), &packed_size, in.data(), in.size(), Z_DEFAULT_COMPRESSION) != Z_OK)
    {
        state.SkipWithError("zlib compression failed");
        return;
    }
    std::vector<unsigned char> out(BENCH_BYTES);
    for (auto _ : state)
    {
        // uncompress reads this as the room in out and overwrites it with the expanded length, so
        // it is set for each pass.
        uLongf out_size = out.size();
        benchmark::DoNotOptimize(uncompress(out.data(), &out_size, packed.data(), packed_size));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(BENCH_BYTES));
    state.counters["compressed_MB"] = double(packed_size) / (1 << 20);
}
BENCHMARK(BM_zlib_inflate_16MB_baseline)->Unit(benchmark::kMillisecond);
}  // namespace
