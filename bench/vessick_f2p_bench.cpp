// Bitstream CRCs over the frames of a 64 Mbit synthetic device.  memcpy of the same bytes is a
// floor (no CRC can be faster than reading the bytes), not a peer; the peer of every CRC here is
// zlib's crc32 over the same bytes.  The frame and 8-bit CRCs run beside both (byte-aligned
// frames and frames at bit offset 3); the lane-major CRC-32 of 32-bit parallel frames and the
// CRAM CRC of 8-bit frames run beside zlib's crc32 and beside a plain bit-by-bit loop over the
// same bits, which is what the code must beat, not a limit.
#include "pgmio_f2p.h"

#include "dstr_enums.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_image_sources.h"
#include "pgmio_pcf_info_export.h"
#include "zur_uroice.h"
#include "zur_uroice_provider.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr std::size_t DEVICE_BYTES = 8u << 20;  // 64 Mbit

// Devices with one constant set each, served to the library.
class BENCH_WORLD final : public PGMIO_PCF_SOURCE
{
public:
    BENCH_WORLD() { pgmio_register_pcf_source(this); }
    const ZUR_UROICE* add(int family, std::uint32_t width, std::uint32_t frame_bits, std::uint32_t frame_size,
                          std::uint32_t pad)
    {
        m_devices.emplace_back(ZUR_UROICE_FACTORY::create_device(
            "BENCH" + std::to_string(m_devices.size()), DEV_DEVICE_ENUM(1), DEV_FAMILY_ENUM(family),
            DEV_FAMILY_ENUM(family), DEV_PKG_ENUM(0), 0, "p:bench", "bench", false, false, false, true, false,
            new PGMIO_DEVICE_INFO(), 0, 0, 0, 0, 0));
        ZUR_UROICE* device = m_devices.back().get();
        ZUR_UROICE_FACTORY::add_swid(device, 0x1234);
        auto* info = new PGMIO_PCF_FILE_INFO();
        PGMIO_F2P_CONSTANTS f2p(frame_bits, 0x1234, frame_size, "ZPDS16", 100, frame_bits * 100, width);
        for (std::uint32_t i = 0; i < width; ++i)
            f2p.set_parallel_padding_data(i, pad);
        info->set_f2p_constants(&f2p);
        auto* options = new std::vector<PGMIO_PCF_OPTIONS*>;
        for (int option : {117, 118, 150})
            options->push_back(new PGMIO_PCF_OPTIONS(PGMIO_PCF_OPTIONS_ENUM(option), 0, 1, true, 0xFF, 0));
        info->set_options_list(options);
        m_sets[device].push_back(info);
        return device;
    }
    bool has_pcf_info(const ZUR_UROICE& device) const override { return m_sets.count(&device) != 0; }
    const std::vector<PGMIO_PCF_FILE_INFO*>* get_pcf_file_info(const ZUR_UROICE& device) const override
    {
        auto it = m_sets.find(&device);
        return it != m_sets.end() ? &it->second : nullptr;
    }

private:
    std::vector<std::unique_ptr<ZUR_UROICE>> m_devices;
    std::map<const ZUR_UROICE*, std::vector<PGMIO_PCF_FILE_INFO*>> m_sets;
};

BENCH_WORLD& world()
{
    static BENCH_WORLD w;
    return w;
}

const std::vector<unsigned char>& device_bytes()
{
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> made(DEVICE_BYTES + 64);
        std::mt19937_64 rng(5);
        for (unsigned char& b : made)
            b = static_cast<unsigned char>(rng());
        return made;
    }();
    return bytes;
}

// GORSE-like frames at W = 8: 600 words, 5 phantom bits a line; 4840 bits a frame.
const PGMIO_F2P& crc16_converter()
{
    static const PGMIO_F2P f2p(world().add(55, 8, 4776, 600, 5), "bench");
    return f2p;
}
const PGMIO_F2P& crc8_converter()
{
    static const PGMIO_F2P f2p(world().add(26, 8, 4832, 640, 0), "bench");
    return f2p;
}
// 28 nm frames at W = 32: 100 words, 2 phantom bits a line.
const PGMIO_F2P& crc32_converter()
{
    static const PGMIO_F2P f2p(world().add(8, 32, 3168, 100, 2), "bench");
    return f2p;
}
// DORLIN frames at W = 8: 600 words, 3 phantom bits a line.
const PGMIO_F2P& cram_converter()
{
    static const PGMIO_F2P f2p(world().add(60, 8, 4776, 600, 3), "bench");
    return f2p;
}

constexpr std::uint32_t FRAME_BITS = 4840;

void BM_memcpy_64Mbit(benchmark::State& state)
{
    const std::vector<unsigned char>& src = device_bytes();
    std::vector<unsigned char> dst(DEVICE_BYTES);
    for (auto _ : state)
    {
        std::memcpy(dst.data(), src.data(), DEVICE_BYTES);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(DEVICE_BYTES));
}
BENCHMARK(BM_memcpy_64Mbit)->Unit(benchmark::kMillisecond);

// The peer: zlib's crc32 over the same bytes.
void BM_zlib_crc32_64Mbit(benchmark::State& state)
{
    const std::vector<unsigned char>& src = device_bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0L, src.data(), uInt(src.size())));
    state.SetBytesProcessed(state.iterations() * int64_t(DEVICE_BYTES));
}
BENCHMARK(BM_zlib_crc32_64Mbit)->Unit(benchmark::kMillisecond);

void frame_crcs(benchmark::State& state, const PGMIO_F2P& f2p, std::uint32_t offset)
{
    const unsigned char* data = device_bytes().data();
    const std::uint64_t n_frames = std::uint64_t(DEVICE_BYTES) * 8 / FRAME_BITS;
    for (auto _ : state)
    {
        std::uint32_t sum = 0;
        for (std::uint64_t f = 0; f < n_frames; ++f)
            sum ^= f2p.calculate_crc(data, static_cast<std::uint32_t>(f * FRAME_BITS + offset), FRAME_BITS,
                                     PGMIO_CRC_FRAME);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(n_frames * FRAME_BITS / 8));
}
void BM_calculate_crc16_frames(benchmark::State& state)
{
    frame_crcs(state, crc16_converter(), 0);
}
void BM_calculate_crc16_frames_offset3(benchmark::State& state)
{
    frame_crcs(state, crc16_converter(), 3);
}
void BM_calculate_crc8_frames(benchmark::State& state)
{
    frame_crcs(state, crc8_converter(), 0);
}
void BM_calculate_crc8_frames_offset3(benchmark::State& state)
{
    frame_crcs(state, crc8_converter(), 3);
}
BENCHMARK(BM_calculate_crc16_frames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_calculate_crc16_frames_offset3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_calculate_crc8_frames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_calculate_crc8_frames_offset3)->Unit(benchmark::kMillisecond);

inline std::uint32_t feed(std::uint32_t reg, unsigned bit, std::uint32_t polynomial)
{
    return ((reg ^ bit) & 1) ? (reg >> 1) ^ polynomial : reg >> 1;
}

// Lane-major CRC-32 of the 32-bit parallel frames: the converter, then the plain loop.
constexpr std::uint32_t WIDE_FRAME_BYTES = 100 * 4;

void BM_calculate_crc32_reverse_frames(benchmark::State& state)
{
    const PGMIO_F2P& f2p = crc32_converter();
    const unsigned char* data = device_bytes().data();
    const std::uint64_t n_frames = DEVICE_BYTES / WIDE_FRAME_BYTES;
    for (auto _ : state)
    {
        std::uint32_t sum = 0;
        for (std::uint64_t f = 0; f < n_frames; ++f)
            sum ^= f2p.calculate_crc32_reverse(data, static_cast<std::uint32_t>(f * WIDE_FRAME_BYTES * 8), 0,
                                               0x80000000);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(n_frames * WIDE_FRAME_BYTES));
}
BENCHMARK(BM_calculate_crc32_reverse_frames)->Unit(benchmark::kMillisecond);

void BM_bit_loop_crc32_reverse_frames(benchmark::State& state)
{
    const unsigned char* data = device_bytes().data();
    const std::uint64_t n_frames = DEVICE_BYTES / WIDE_FRAME_BYTES;
    for (auto _ : state)
    {
        std::uint32_t sum = 0;
        for (std::uint64_t f = 0; f < n_frames; ++f)
        {
            const unsigned char* frame = data + f * WIDE_FRAME_BYTES;
            std::uint32_t reg = 0x80000000;
            for (unsigned lane = 32; lane-- > 0;)
                for (unsigned w = 0; w < 100; ++w)
                    reg = feed(reg, (frame[w * 4 + lane / 8] >> (lane % 8)) & 1, 0xC8DF352F);
            sum ^= reg;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(n_frames * WIDE_FRAME_BYTES));
}
BENCHMARK(BM_bit_loop_crc32_reverse_frames)->Unit(benchmark::kMillisecond);

// CRAM CRC of the 8-bit parallel frames (605 bytes a frame): the converter, then the plain loop.
constexpr std::uint32_t CRAM_FRAME_BYTES = 605;

void BM_calculate_dln_cram_crc_frames(benchmark::State& state)
{
    const PGMIO_F2P& f2p = cram_converter();
    const unsigned char* data = device_bytes().data();
    const std::uint64_t n_frames = DEVICE_BYTES / CRAM_FRAME_BYTES - 1;
    for (auto _ : state)
    {
        std::uint32_t crc = 0xFFFFFFFF;
        for (std::uint64_t f = 0; f < n_frames; ++f)
            f2p.calculate_dln_cram_crc(data, static_cast<std::uint32_t>(f * CRAM_FRAME_BYTES * 8), 0, 4800, &crc);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(n_frames * CRAM_FRAME_BYTES));
}
BENCHMARK(BM_calculate_dln_cram_crc_frames)->Unit(benchmark::kMillisecond);

void BM_bit_loop_dln_cram_crc_frames(benchmark::State& state)
{
    const unsigned char* data = device_bytes().data();
    const std::uint64_t n_frames = DEVICE_BYTES / CRAM_FRAME_BYTES - 1;
    for (auto _ : state)
    {
        std::uint32_t crc = 0xFFFFFFFF;
        for (std::uint64_t f = 0; f < n_frames; ++f)
        {
            const std::uint64_t first = f * CRAM_FRAME_BYTES * 8;
            for (std::uint32_t j = 0; j < 600; ++j)
                for (unsigned k = 0; k < 8; ++k)
                {
                    const std::uint64_t bit = first + 8 * (j + 3) + k;
                    const unsigned value = j == 599 ? 0 : (data[bit / 8] >> (bit % 8)) & 1;
                    crc = feed(crc, value, 0xEDB88320);
                }
        }
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(n_frames * CRAM_FRAME_BYTES));
}
BENCHMARK(BM_bit_loop_dln_cram_crc_frames)->Unit(benchmark::kMillisecond);
}  // namespace
