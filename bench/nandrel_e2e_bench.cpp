// The flash programmer through its exported engine on the committed simulated boards: a 16 MB
// image programmed and verified on the serial configuration flash of kivo2_zpds16, a 64 KB image
// on the user sectors of kivo2_onchip's on-chip flash, each from an erased flash (first) and
// again on the programmed flash (unchanged: nothing to erase or program).
//
// Time is the board's: the simulated clock of the debug link, which moves by every link
// transfer and every flash operation as the board models them (nothing sleeps).  Beside each
// run, BM_Floor/<board>/<run> is its own lower bound for the same bytes, from the timings of the
// board's committed description.
//
// The serial flash's floor is what the programmer's protocol must spend on it, each step at the
// board's cost: the serial driver cannot checksum on the target, so the first and the unchanged
// run both read the whole image back to compare it (in pieces of 512 bytes: the read command
// into the monitor's buffer, the monitor command, its latency, the command and the piece
// shifted through the SPI controller at a byte a microsecond, the piece back over the link);
// the first run then erases every sector (the command, write enable, the sector erase and one
// status read that sees it done), programs every 256-byte page (the page into the buffer, the
// monitor command, its latency, write enable and the page shifted, each page's program time
// overlapping only the next page's transfer and latency; a closing status command a block) and
// reads the image again to verify it.  The unchanged run finds the image in place by that
// first read and then verifies it, as asked, by a second.  "spi_read_s" is the bare shifting of the image's bytes through the
// controller, the bus's own limit that no protocol over this link reaches.
//
// The on-chip flash's floor: the flash's busy time (every page the image touches erased once,
// every word programmed once), plus moving the image over the link to program it and back once
// for the verification (the board's word_us a word), where the flash cannot be busy.  Its driver
// cannot checksum on the target either: the unchanged run moves the image back twice, once to
// find it in place and once to verify it.
//
// Goals: the serial flash's first run within 1.2x of its floor, its unchanged run within 1.2x of
// its two reads; the on-chip flash's first run within 1.5x of its floor, its unchanged run within
// 1.5x of its two reads.  The counter "x_floor" is a run's board time over its floor; the host's own time of
// each run (the simulation and the engine) is the counter host_s.
#include "kivo2_programmer_engine.h"
#include "memarea.h"
#include "msg_test.h"
#include "runcorrel_board.h"
#include "runcorrel_test.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

// What the floors take from the board's description: the link's costs, the flash's unit of
// erasing (a sector of the serial flash, a page of the on-chip flash) and its times.  The unit
// of programming is the flash model's: a 256-byte page of the serial flash, a 32-bit word of
// the on-chip flash.
struct TIMINGS
{
    bool ok = false;
    double access_us = 0;
    double word_us = 0;
    double command_us = 0;
    std::uint32_t program_bytes = 0;
    std::uint32_t erase_bytes = 0;
    double program_us = 0;
    double erase_us = 0;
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
    t.access_us = static_cast<double>(board.timings.access_us);
    t.word_us = static_cast<double>(board.timings.word_us);
    t.command_us = static_cast<double>(board.timings.command_us);
    t.program_bytes = b.zpds ? 256 : 4;
    t.erase_bytes = b.zpds ? flash->serial.sector_bytes : flash->onchip.page_bytes;
    t.program_us = static_cast<double>(timing.program_us);
    t.erase_us = static_cast<double>(timing.erase_us);
    t.ok = t.erase_bytes != 0 && (!b.zpds || std::uint64_t(flash->serial.sector_bytes) * flash->serial.sector_count <=
                                                  (std::uint64_t(1) << 24));  // 3-byte addresses
    return t;
}

// The serial flash's protocol, step by step, in microseconds (3-byte addresses).
namespace serial
{
constexpr double SPI_BYTE_US = 1;  // the monitor shifts a byte a microsecond
constexpr double READ_PIECE = 512;
constexpr double PAGE = 256;
constexpr double HEADER = 4;  // the command byte and a 3-byte address

// One SPI transfer through the monitor: the bytes to send into its buffer (one link call of
// whole words), the command (one link call of the register address and the command word), the
// monitor's latency and the bytes shifted, and what it received back (one link call).
double transfer_link_us(const TIMINGS& t, double sent, double received)
{
    const double words_out = std::ceil(sent / 4);
    double us = t.access_us + words_out * t.word_us + t.access_us + 2 * t.word_us + t.command_us;
    if (received > 0)
        us += t.access_us + std::ceil(received / 4) * t.word_us;
    return us;
}

double read_us(const TIMINGS& t, double bytes)
{
    const double pieces = std::ceil(bytes / READ_PIECE);
    return pieces * transfer_link_us(t, HEADER, READ_PIECE) + (pieces * HEADER + bytes) * SPI_BYTE_US;
}

double erase_us(const TIMINGS& t, double bytes)
{
    const double sectors = std::ceil(bytes / t.erase_bytes);
    // Write enable, the erase command, one status read (command and answer) once it is done.
    return sectors * (transfer_link_us(t, HEADER, 0) + (1 + HEADER + 2) * SPI_BYTE_US + t.erase_us);
}

double program_us(const TIMINGS& t, double bytes)
{
    const double pages = std::ceil(bytes / PAGE);
    const double blocks = std::ceil(bytes / t.erase_bytes);
    // A page's program time can hide behind the next page's transfer and the monitor's latency,
    // not behind its shifting, which needs the flash idle.
    const double link = transfer_link_us(t, HEADER + PAGE, 0);
    const double page = (1 + HEADER + PAGE) * SPI_BYTE_US + std::max(link, t.program_us);
    return pages * page + blocks * (transfer_link_us(t, 1, 0) + SPI_BYTE_US);
}
}  // namespace serial

// The run's floor in seconds.
double floor_seconds(const BOARD& b, const TIMINGS& t, bool unchanged)
{
    const double bytes = b.image_bytes;
    if (b.zpds)
    {
        const double read = serial::read_us(t, bytes);
        if (unchanged)
            return 2 * read / 1e6;
        return (read + serial::erase_us(t, bytes) + serial::program_us(t, bytes) + read) / 1e6;
    }
    const double move = bytes / 4.0 * t.word_us;
    if (unchanged)
        return 2 * move / 1e6;
    const double flash = (bytes / t.erase_bytes) * t.erase_us + (bytes / t.program_bytes) * t.program_us;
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
    state.counters["x_floor"] = board_s / floor_seconds(b, timings, unchanged);
    if (b.zpds)
        state.counters["spi_read_s"] = b.image_bytes * serial::SPI_BYTE_US / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * b.image_bytes);
    msg_test_stop_capture();
}

void BM_Floor(benchmark::State& state, const BOARD& b, bool unchanged)
{
    const TIMINGS timings = board_timings(b);
    if (!timings.ok)
    {
        state.SkipWithError("the board's description cannot be read");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(floor_seconds(b, timings, unchanged));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * b.image_bytes);
}

const int k_registered = [] {
    for (const BOARD& b : k_boards)
        for (const bool unchanged : {false, true})
        {
            const std::string run = b.name + std::string(unchanged ? "/unchanged" : "/first");
            benchmark::RegisterBenchmark(("BM_Floor/" + run).c_str(), BM_Floor, b, unchanged)
                ->UseManualTime()
                ->Unit(benchmark::kSecond)
                ->Iterations(1);
            benchmark::RegisterBenchmark(("BM_Program/" + run).c_str(), BM_Program, b, unchanged)
                ->UseManualTime()
                ->Unit(benchmark::kSecond)
                ->Iterations(1);
        }
    return 0;
}();
}  // namespace
