// The serial bitstream form of synthetic 28 nm devices (32-bit bus, images of 1 to 256 MB):
// the whole bitstream (placement, start and pad words, EDCRC, frame CRC, option and CFF frames,
// postamble) beside a plain bit-by-bit placement loop over the same image (one bit copy per
// image bit into the same frame positions: what the code must beat, not a limit) and memcpy of
// the image (the floor).
#include "bench_page_faults.h"
#include "pgm_chain_element.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_f2p.h"
#include "pgmio_f2p_form_test_world.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr std::uint32_t k_frames_per_mb = 2648;  // frames of 3168 bits: 2648 to a megabyte

// One device per image size: 1, 4, 16, 64 and 256 MB, so that a step away from linear shows.  A
// size's device is made before its first timed iteration and dropped when the next size is asked
// for, so that one is resident at a time.
struct FORM_BENCH
{
    explicit FORM_BENCH(int megabytes) : mb(megabytes)
    {
        PGMIO_TEST_F2P_SET geometry = pgmio_test_family_f2p_geometry(9, 32);
        geometry.n_frames = k_frames_per_mb * std::uint32_t(megabytes);
        geometry.eram = {PGMIO_ERAM_LOCATIONS(60000, 0, 0, 0, 0, 0, 0, 0, 0, 0, true, PGMIO_MEMORY_TYPE_ENUM(0))};
        device = world.add_geometry(9, geometry);
        element = std::make_unique<F2P_FORM_ELEMENT>(device, 0x300);
        f2p = std::make_unique<PGMIO_F2P>(device, "bench");
    }
    int mb;
    F2P_FORM_WORLD world;
    const ZUR_UROICE* device = nullptr;
    std::unique_ptr<F2P_FORM_ELEMENT> element;
    std::unique_ptr<PGMIO_F2P> f2p;
};

FORM_BENCH& bench(const benchmark::State& state)
{
    static std::unique_ptr<FORM_BENCH> b;
    const int mb = int(state.range(0));
    if (b == nullptr || b->mb != mb)
    {
        b.reset();
        b = std::make_unique<FORM_BENCH>(mb);
    }
    return *b;
}

void form_bench_sizes(benchmark::internal::Benchmark* b)
{
    for (int mb : {1, 4, 16, 64, 256})
        b->Arg(mb);
    b->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3);
}

void BM_create_serial_bitstream(benchmark::State& state)
{
    FORM_BENCH& b = bench(state);
    PGM_CHAIN_ELEMENT& element = b.element->element;
    const long faults = bench_page_faults();
    for (auto _ : state)
    {
        element.init_bv_list();
        b.f2p->create_serial_bitstream(&element, nullptr);
        benchmark::DoNotOptimize(element.get_bv_list()->size());
    }
    bench_count_faults(state, faults);
    bench_count_ms_per_mb(state, element.get_bitfield()->get_byte_size());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * element.get_bitfield()->get_byte_size());
}
BENCHMARK(BM_create_serial_bitstream)->Apply(form_bench_sizes);

// The same placement as the 28 nm form, one bit copy per image bit.
void BM_plain_bit_placement(benchmark::State& state)
{
    FORM_BENCH& b = bench(state);
    const PGMIO_F2P& f2p = *b.f2p;
    const unsigned char* image = b.element->element.get_bitfield()->get_base_address();
    const std::uint32_t W = 32, P = f2p.get_parallel_frame_size(), M = f2p.get_n_frames();
    const std::uint32_t E = f2p.get_num_edcrc_bits(), T = f2p.get_frame_start_pad_words(false);
    const std::uint64_t frame_bytes = (std::uint64_t(f2p.get_frame_padding_bits()) + f2p.get_frame_bits() + T * W + 7) / 8;
    std::vector<unsigned char> frames(frame_bytes * M);
    for (auto _ : state)
    {
        std::memset(frames.data(), 0, frames.size());
        for (std::uint32_t f = 0; f < M; ++f)
        {
            unsigned char* frame = frames.data() + f * frame_bytes;
            std::uint64_t s = 0;
            for (std::uint32_t i = W; i-- > 0;)
            {
                const std::uint32_t ph = f2p.get_parallel_padding_bits(i);
                for (std::uint32_t k = 0; k < P - ph; ++k)
                    PGMIO_BIT_VECTOR::bit_copy(image, f + std::uint64_t(M) * (E + s + k), frame,
                                               i + (std::uint64_t(T) + ph + k + 1) * W, 1, true);
                s += P - ph;
            }
        }
        benchmark::DoNotOptimize(frames.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * b.element->element.get_bitfield()->get_byte_size());
}
BENCHMARK(BM_plain_bit_placement)->Apply(form_bench_sizes);

// The floor, memory reused, and the linearity reference of the rows of several sizes.
void BM_memcpy_image(benchmark::State& state)
{
    const PGMIO_BITFIELD* image = bench(state).element->element.get_bitfield();
    bench_reused_buffer_memcpy(state, image->get_base_address(), image->get_byte_size());
}
BENCHMARK(BM_memcpy_image)->Apply(form_bench_sizes);
}  // namespace
