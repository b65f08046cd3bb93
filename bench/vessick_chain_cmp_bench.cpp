// On-chip compression stage of one device: PGMIO_F2P::compress_bitstream of a synthetic 64 Mbit
// device body (an option frame, then sparse data frames as real images have) beside zlib level 1
// of the same bytes in the same run.
#include "dstr_enums.h"
#include "pgmio_bit_vector.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_f2p.h"
#include "zur_uroice.h"
#include "zur_uroice_provider.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr std::uint32_t FRAME_BITS = 4096;
// 67,108,864 bits / 4096 = 16,384 frames of 512 bytes each, 8 MB in all.
constexpr std::uint32_t N_FRAMES = (64u << 20) / FRAME_BITS;

// Data frames: mostly zero, a few short busy stretches per frame.
const std::vector<unsigned char>& body()
{
    // Built once from a fixed seed, so both benchmarks compress identical bytes and their ratios
    // can be compared.
    static const std::vector<unsigned char> data = [] {
        std::vector<unsigned char> out(std::size_t(N_FRAMES) * FRAME_BITS / 8, 0);
        std::mt19937 rng(7);
        for (std::size_t f = 0; f < N_FRAMES; ++f)
        {
            unsigned char* frame = out.data() + f * FRAME_BITS / 8;
            // Gives 0 to 5 stretches, so some frames stay entirely zero; stretches may also
            // overlap.
            const unsigned busy = rng() % 6;
            for (unsigned b = 0; b < busy; ++b)
            {
                // The start is at most 495 and a stretch at most 15 bytes long, so the last byte
                // written is 509, inside the 512-byte frame.
                const std::size_t at = rng() % (FRAME_BITS / 8 - 16);
                // The bound is drawn again at every test, so a stretch has at least 8 bytes and
                // then ends at random, by 15 at the latest. Drawing it once up front would change
                // the generated data and with it the ratios.
                for (unsigned k = 0; k < 8 + rng() % 8; ++k)
                    frame[at + k] = static_cast<unsigned char>(rng());
            }
        }
        return out;
    }();
    return data;
}

const ZUR_UROICE* device()
{
    static const std::unique_ptr<ZUR_UROICE> d = [] {
        PGMIO_DEVICE_INFO info;
        info.cmp_end_padding_alignement = 32;
        info.cmp_end_pad_with_one = true;
        return std::unique_ptr<ZUR_UROICE>(ZUR_UROICE_FACTORY::create_device(
            "BENCHDEV", DEV_DEVICE_ENUM(1), DEV_FAMILY_ENUM(7), DEV_FAMILY_ENUM(7), DEV_PKG_ENUM(0), 0, "NONE", "NONE",
            false, false, false, true, false, new PGMIO_DEVICE_INFO(info), 0, 0, 0, 0, 0));
    }();
    return d.get();
}

void BM_compress_bitstream_64Mbit(benchmark::State& state)
{
    const std::vector<unsigned char>& data = body();
    const auto* target = device();  // made before the timing, not in its first iteration
    std::uint64_t out_bits = 0;
    for (auto _ : state)
    {
        // Building the frames is kept out of the timing. They are made anew each time because
        // compress_bitstream works on this deque and its result is read back from it.
        state.PauseTiming();
        std::deque<PGMIO_BIT_VECTOR*> frames;
        frames.push_back(new PGMIO_BIT_VECTOR(1024, true, PGMIO_OPTION_FRAME));
        for (std::uint32_t f = 0; f < N_FRAMES; ++f)
        {
            auto* frame = new PGMIO_BIT_VECTOR(FRAME_BITS, false, PGMIO_CORE_FRAME);
            std::copy_n(data.data() + std::size_t(f) * FRAME_BITS / 8, FRAME_BITS / 8, frame->get_base_address());
            frames.push_back(frame);
        }
        state.ResumeTiming();
        bool not_compressed = false;
        PGMIO_F2P::compress_bitstream(not_compressed, frames, target, false, PGMIO_CONFIG_SCHEME(7), false);
        // The size of the deque's last frame after the call is taken as the output size; it has to
        // be read before the frames are deleted below.
        out_bits = frames.back()->get_bit_size();
        state.PauseTiming();
        for (PGMIO_BIT_VECTOR* frame : frames)
            delete frame;
        state.ResumeTiming();
    }
    // Output bits over the bits of the data frames; the 1024-bit option frame is not counted in
    // the divisor.
    state.counters["ratio"] = double(out_bits) / double(data.size() * 8);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
}
BENCHMARK(BM_compress_bitstream_64Mbit)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3);

void BM_zlib_level1_64Mbit(benchmark::State& state)
{
    const std::vector<unsigned char>& data = body();
    std::vector<unsigned char> out(compressBound(uLong(data.size())));
    uLongf n = 0;
    for (auto _ : state)
    {
        // compress2 takes the buffer's capacity in n and overwrites it with the compressed size,
        // so the capacity must be restored before each call.
        n = uLongf(out.size());
        if (compress2(out.data(), &n, data.data(), uLong(data.size()), 1) != Z_OK)
            state.SkipWithError("zlib failed");
    }
    state.counters["ratio"] = double(n) / double(data.size());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
}
BENCHMARK(BM_zlib_level1_64Mbit)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3);
}  // namespace
