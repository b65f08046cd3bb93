// The flash programmer through its exported engine on the committed simulated boards: a 16 MB
// image programmed and verified on the serial configuration flash of kivo2_zpds16, a 64 KB image
// on the user sectors of kivo2_onchip's on-chip flash, each from an erased flash (first) and
// again on the programmed flash (unchanged: nothing to erase or program).
//
// Time is the board's: the simulated clock of the debug link, which moves by every link
// transfer and every flash operation as the board models them (nothing sleeps).  Beside each
// board, BM_Bound/<board> is its own lower bound for the same bytes, from the timings of its
// committed description: the flash's busy time (every sector or page the image touches erased
// once, every page programmed once), plus moving the image to the flash once to program it and
// back once for the verification, where the flash cannot be busy: over the link (the board's
// word_us a word) or, for the serial flash, through the SPI controller (the monitor shifts a
// byte a microsecond), whichever is slower.  The goals: first within 1.5x of the bound, unchanged at least
// 10x faster than first.  The host's own time of each run (the simulation and the engine) is
// the counter host_s.
#include "kivo2_programmer_engine.h"
#include "memarea.h"
#include "msg_test.h"
#include "runcorrel_board.h"
#include "runcorrel_test.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

struct BOARD
{
    const char* name;
    bool zpds;  // else on-chip flash
    std::uint32_t image_bytes;
};
const BOARD k_boards[] = {
    {"kivo2_zpds16", true, 16u << 20},
    {"kivo2_onchip", false, 64u << 10},
};

// What the bound takes from the board's description: the link's time a word, the flash's unit
// of erasing (a sector of the serial flash, a page of the on-chip flash) and its times.  The
// unit of programming is the flash model's: a 256-byte page of the serial flash, a 32-bit word
// of the on-chip flash; the monitor behind the older SPI controller shifts a byte a
// microsecond.
struct TIMINGS
{
    bool ok = false;
    double word_us = 0;
    std::uint32_t program_bytes = 0;
    std::uint32_t erase_bytes = 0;
    double program_us = 0;
    double erase_us = 0;
    double spi_byte_us = 0;  // 0: the flash is in the processor's address space
};

TIMINGS board_timings(const BOARD& b)
{
    TIMINGS t;
    std::ifstream in(std::string(BENCH_BOARD_DIR) + "/" + b.name + ".board", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RUNCORREL_BOARD board;
    std::string error;
    if (text.empty() || !runcorrel_parse_board(text.data(), text.size(), board, error))
        return t;
    const RUNCORREL_BOARD_KIND kind = b.zpds ? RUNCORREL_BOARD_ZPDS : RUNCORREL_BOARD_ONCHIP;
    const auto flash = std::find_if(board.devices.begin(), board.devices.end(),
                                    [kind](const RUNCORREL_BOARD_DEVICE& d) { return d.kind == kind; });
    if (flash == board.devices.end())
        return t;
    const RUNCORREL_FLASH_TIMING& timing = b.zpds ? flash->serial.timing : flash->onchip.timing;
    t.word_us = static_cast<double>(board.timings.word_us);
    t.program_bytes = b.zpds ? 256 : 4;
    t.erase_bytes = b.zpds ? flash->serial.sector_bytes : flash->onchip.page_bytes;
    t.program_us = static_cast<double>(timing.program_us);
    t.erase_us = static_cast<double>(timing.erase_us);
    t.spi_byte_us = b.zpds ? 1 : 0;
    t.ok = t.erase_bytes != 0;
    return t;
}

// The board's lower bound in seconds.
double bound_seconds(const BOARD& b, const TIMINGS& t)
{
    const double move = std::max(b.image_bytes / 4.0 * t.word_us, b.image_bytes * t.spi_byte_us);
    const double flash =
        (b.image_bytes / t.erase_bytes) * t.erase_us + (b.image_bytes / t.program_bytes) * t.program_us;
    return (flash + 2 * move) / 1e6;
}

// A private copy of the board and its image, made once per board.
struct SETUP
{
    std::string folder, description, image;
    bool ok = false;
    explicit SETUP(const BOARD& b)
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/nandrel_bench_XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        folder = pattern;
        description = folder + "/" + b.name + ".board";
        std::error_code error;
        fs::copy_file(std::string(BENCH_BOARD_DIR) + "/" + b.name + ".board", description, error);
        std::vector<std::uint8_t> bytes(b.image_bytes);
        std::uint32_t x = 0x119u;
        for (std::uint8_t& c : bytes)
        {
            x = x * 1103515245u + 12345u;
            c = static_cast<std::uint8_t>(x >> 16);
        }
        MEMAREA area;
        area.insert_data(0, bytes.data(), b.image_bytes);
        image = folder + "/image.srec";
        ok = !error && area.write_file(image.c_str()) == 0;
    }
    ~SETUP()
    {
        std::error_code ignored;
        if (!folder.empty())
            fs::remove_all(folder, ignored);
    }
    void erase() const
    {
        std::error_code ignored;
        fs::remove(folder + "/" + fs::path(description).stem().string() + ".contents", ignored);
    }
};

// One run of the engine as a front end makes it; its result, the board's time and the host's.
int run(const BOARD& b, const SETUP& s, double& board_s, double& host_s)
{
    KIVO2_PROGRAMMER_ENGINE engine;
    engine.arguments_parser(s.description.c_str(), nullptr, nullptr, b.zpds ? 0x00030000ul : 0x00100000ul,
                            b.zpds ? 0xFFFFFFFFul : 0x00030000ul, 0, 0, 0, 0, 0xFFFFFFFFul, 0, 0, -1, -1, 0, false,
                            b.zpds, !b.zpds, false, false, false, false, true, true, true, false, false, false, false,
                            false, false, false, true, false, false);
    const auto start = std::chrono::steady_clock::now();
    int result = engine.process_file_input(s.image.c_str());
    if (result == 0)
        result = engine.execute();
    host_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    board_s = runcorrel_test_now() / 1e6;
    return result;
}

void BM_Program(benchmark::State& state, const BOARD& b, bool unchanged)
{
    msg_test_start_capture();
    const SETUP setup(b);
    const TIMINGS timings = board_timings(b);
    if (!setup.ok || !timings.ok)
    {
        state.SkipWithError("no board or image");
        msg_test_stop_capture();
        return;
    }
    double board_s = 0;
    double host_s = 0;
    double host_total = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        setup.erase();
        if (unchanged && run(b, setup, board_s, host_s) != 0)
        {
            state.SkipWithError("the first run failed");
            break;
        }
        state.ResumeTiming();
        if (run(b, setup, board_s, host_s) != 0)
        {
            state.SkipWithError("the run failed");
            break;
        }
        state.SetIterationTime(board_s);
        host_total += host_s;
    }
    state.counters["host_s"] = benchmark::Counter(host_total, benchmark::Counter::kAvgIterations);
    state.counters["x_bound"] = board_s / bound_seconds(b, timings);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * b.image_bytes);
    msg_test_stop_capture();
}

void BM_Bound(benchmark::State& state, const BOARD& b)
{
    const TIMINGS timings = board_timings(b);
    if (!timings.ok)
    {
        state.SkipWithError("the board's description cannot be read");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(bound_seconds(b, timings));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * b.image_bytes);
}

const int k_registered = [] {
    for (const BOARD& b : k_boards)
    {
        benchmark::RegisterBenchmark((std::string("BM_Bound/") + b.name).c_str(), BM_Bound, b)
            ->UseManualTime()
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark((std::string("BM_Program/") + b.name + "/first").c_str(), BM_Program, b, false)
            ->UseManualTime()
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark((std::string("BM_Program/") + b.name + "/unchanged").c_str(), BM_Program, b, true)
            ->UseManualTime()
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
    }
    return 0;
}();
}  // namespace
