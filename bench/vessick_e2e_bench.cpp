// The whole conversion of the 64 Mbit catalogue device TK2ZVSE1200 through the exported
// headers: its SOF read into a chain element, the bitstream built and every output written (RBF,
// TTF, HEX, and the JTAG files JAM, JBC and SVF of the one-device chain), then each output alone;
// beside each, fwrite of the same bytes to the same folder (BM_Fwrite/<output>).  Bytes
// processed are the configuration data's, so the rates compare with the goal of 200 MB of
// configuration data a second; the text outputs (TTF, JAM, SVF) are set beside fwrite of their
// own text.
//
// A single-output conversion is mostly its front end, so the front end and each output's own
// stage are measured apart as well:
// - BM_FrontEnd/sof: the SOF read into the chain element, shared by every output;
//   BM_FrontEnd/bitstream: that read and the single bitstream that RBF, TTF and HEX are written
//   from, built as the conversion builds it (the bench checks that its outputs match);
// - BM_Stage/<output>: what the output adds given the front end: RBF, TTF and HEX written from
//   the built bitstream, JAM, JBC and SVF from the chain element already read (they make their
//   own JTAG bitstream, which is their stage's);
// - BM_StageFwrite/<output>: the peer of a stage, fwrite of the output's bytes as a whole-file
//   write (a temporary synced, renamed onto the target, the folder synced).
// Every row takes a warm-up run that is not reported (the design made, the first files written).
// Every row is timed by the wall clock (Time, and the rates taken from it): a conversion's work
// runs on the job service's threads as well as the caller's and waits on file syncs, neither of
// which the calling thread's processor time (CPU) counts.  Every row runs five repetitions of
// at least half a second each and reports their mean, median, spread and coefficient of
// variation, so that no row, however slow, rests on one timed run.
// A conversion and a stage row report "x_floor": its time over that of its write-and-sync floor,
// the same bytes written whole by fwrite (a conversion's with the SOF read, as BM_Fwrite does),
// timed in the same row right after it.  A stage row also reports the processor time of the
// whole process per run ("cpu_ms", the job service's threads included), the processors it had on
// average ("processors_used") and the time its threads waited for a processor that other
// processes held ("run_queue_ms"): on a busy machine a stage that runs side by side is bounded
// by those, not by its own work.
#include "fio.h"
#include "pgm_chain_element.h"
#include "pgm_pcf_container.h"
#include "pgmio_bit_vector.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_command_line_interface.h"
#include "pgmio_f2p.h"
#include "pgmio_hex_writer.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pofio.h"
#include "pgmio_raw_writers.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include "bench_scheduler.h"
#include "vessick_bench_folder.h"

#include <benchmark/benchmark.h>

#include "bench_repetitions.h"

#include <chrono>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
const char* const k_device = "TK2ZVSE1200";

enum OUTPUTS
{
    ALL = 0,
    RBF,
    TTF,
    HEX,
    JAM,
    JBC,
    SVF,
    N_OUTPUTS
};
const char* const k_names[N_OUTPUTS] = {"all", "rbf", "ttf", "hex", "jam", "jbc", "svf"};

// The design, made once: its SOF in a private folder, the configuration bytes and the bytes of
// each output that a first conversion wrote.
struct DESIGN
{
    BENCH_FOLDER folder;
    const ZUR_UROICE* device = nullptr;
    std::string sof;
    std::size_t image_bytes = 0;
    std::string files[N_OUTPUTS];  // by output; ALL unused
    bool ok = false;
    bool stages_ok = false;  // each stage wrote what the whole conversion wrote

    std::string path(int output) const { return folder.path + "/design." + k_names[output]; }
};

std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool wants(int outputs, int output)
{
    return outputs == ALL || outputs == output;
}

void set_outputs(PGMIO_FILE_OPTIONS& options, int outputs)
{
    options.set_mode(PGMIO_CONFIG_SCHEME(0));
    options.set_create_pof_file(false);
    options.set_create_rbf_file(wants(outputs, RBF));
    options.set_create_ttf_file(wants(outputs, TTF));
    options.set_create_hex_file(wants(outputs, HEX));
    options.set_hex_address_count_up(true);  // from address 0 up
}

// The SOF read into a chain element of `setup`.
bool read_sof(const DESIGN& design, PGMIO_CCF& setup)
{
    auto* element = new PGM_CHAIN_ELEMENT();
    element->set_path(FIO_PATH(design.sof));
    FIO_PATH search(design.folder.path);
    if (!PGM_CHAIN_ELEMENT::create_chain_element(element, false, &search, true, PGMIO_CONFIG_SCHEME(0), false, false))
    {
        delete element;
        return false;
    }
    setup.add_chain_element(element, 0xFFFFFFFFu, 0, 0);
    return true;
}

// The JTAG outputs of the chain.
bool write_jtag_outputs(const DESIGN& design, PGMIO_CCF& setup, int outputs)
{
    std::vector<PGM_CHAIN_ELEMENT*> chain = setup.get_device_chain(0, 0);
    PGMIO_CMD_LN_INTERFACE jtag;
    bool ok = true;
    for (int output : {JAM, JBC})
        if (ok && wants(outputs, output))
            ok = jtag.create_output_file(&chain, FIO_PATH(design.path(output)));
    if (ok && wants(outputs, SVF))
        ok = jtag.create_output_file(&chain, "10MHz", "3.3v", FIO_PATH(design.path(SVF)), false, 0);
    return ok;
}

bool convert(const DESIGN& design, int outputs)
{
    PGMIO_FILE_OPTIONS options;
    set_outputs(options, outputs);
    PGMIO_CCF setup(FIO_PATH(design.path(HEX)), "NONE", &options, 1, 1);
    if (!read_sof(design, setup))
        return false;
    bool ok = true;
    if (wants(outputs, RBF) || wants(outputs, TTF) || wants(outputs, HEX))
        ok = PGMIO_F2P::convert_sram_files(setup);
    return ok && write_jtag_outputs(design, setup, outputs);
}

// The front end of a conversion of every output: the SOF read and, when asked, the single
// bitstream of the chain's frames, last frame first, as the conversion stitches it.
struct FRONT_END
{
    PGMIO_FILE_OPTIONS options;
    std::unique_ptr<PGMIO_CCF> setup;
    std::unique_ptr<PGMIO_BIT_VECTOR> stream;
    bool ok = false;

    FRONT_END(const DESIGN& design, bool with_bitstream)
    {
        set_outputs(options, ALL);
        setup = std::make_unique<PGMIO_CCF>(FIO_PATH(design.path(HEX)), "NONE", &options, 1, 1);
        ok = read_sof(design, *setup);
        if (!ok || !with_bitstream)
            return;
        std::vector<PGM_CHAIN_ELEMENT*> chain = setup->get_device_chain(0, 0);
        std::deque<PGMIO_BIT_VECTOR*> frames;
        ok = PGMIO_F2P::create_concatenated_bitstream(&chain, frames, false, false, PGMIO_CONFIG_SCHEME(0),
                                                      setup.get());
        if (ok)
            stream.reset(PGMIO_BIT_VECTOR::reverse_byte_stitch(frames, false));
        for (PGMIO_BIT_VECTOR* frame : frames)
            delete frame;
        ok = ok && stream != nullptr;
    }
};

std::string stage_path(const DESIGN& design, int output)
{
    return design.folder.path + "/stage." + k_names[output];
}

// One output written given the front end.
bool write_stage(const DESIGN& design, FRONT_END& front, int output)
{
    const FIO_PATH path(stage_path(design, output));
    switch (output)
    {
    case RBF:
        return pgmio_write_rbf_file(path, front.stream.get(), false, 0, 16);
    case TTF:
        return pgmio_write_ttf_file(path, front.stream.get());
    case HEX:
        return pgmio_write_bitstream_hex_file(path, front.stream.get(), &front.options);
    default:
    {
        std::vector<PGM_CHAIN_ELEMENT*> chain = front.setup->get_device_chain(0, 0);
        PGMIO_CMD_LN_INTERFACE jtag;
        if (output == SVF)
            return jtag.create_output_file(&chain, "10MHz", "3.3v", path, false, 0);
        return jtag.create_output_file(&chain, path);
    }
    }
}

const DESIGN& design()
{
    // Destroyed at exit, which removes the folder and its files.
    static const std::unique_ptr<DESIGN> made([] {
        auto* d = new DESIGN;
        d->device = ZUR_UROICE_INDEX::lookup_device(k_device);
        if (d->folder.path.empty() || d->device == nullptr || d->device->get_pcf_info() == nullptr)
            return d;
        const std::vector<PGMIO_PCF_FILE_INFO*>* sets = d->device->get_pcf_info()->get_pcf_file_info("tk2zvse1200");
        if (sets == nullptr || sets->empty() || sets->front()->get_f2p_constants() == nullptr)
            return d;
        const PGMIO_F2P_CONSTANTS& f2p = *sets->front()->get_f2p_constants();
        PGMIO_BITFIELD image("bench", f2p.m_frame_bits * f2p.m_n_frames, false, 0, false, 0, false,
                             sets->front()->get_n_options_bits());
        std::uint32_t x = 12345;
        for (std::uint32_t i = 0; i < image.get_byte_size(); ++i)
        {
            x = x * 1664525u + 1013904223u;
            image.get_base_address()[i] = static_cast<unsigned char>(x >> 24);
        }
        image.set_option_reg(0x100u);
        d->image_bytes = image.get_byte_size();
        d->sof = d->folder.path + "/design.sof";
        d->ok = PGMIO_POFIO(d->device, "sof").write_pof_file(FIO_PATH(d->sof), &image, d->device->get_name(), nullptr,
                                                             nullptr, nullptr, nullptr, 0, false, false, 0) &&
                convert(*d, ALL);
        for (int output = RBF; output < N_OUTPUTS; ++output)
        {
            d->files[output] = read_bytes(d->path(output));
            d->ok = d->ok && !d->files[output].empty();
        }
        FRONT_END front(*d, true);
        d->stages_ok = d->ok && front.ok;
        for (int output = RBF; output < N_OUTPUTS && d->stages_ok; ++output)
            d->stages_ok = write_stage(*d, front, output) && read_bytes(stage_path(*d, output)) == d->files[output];
        return d;
    }());
    return *made;
}

// Labels the run with its outputs; false (the run skipped) when the design could not be made.
bool ready(benchmark::State& state, const DESIGN& d, int outputs)
{
    state.SetLabel(k_names[outputs]);
    if (!d.ok)
        state.SkipWithError("the 64 Mbit device or its data files are missing");
    return d.ok;
}

// Every row: wall-clock time, a warm-up run, five repetitions reported by their statistics.
void bench_rows(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.1)->MinTime(0.5)->ReportAggregatesOnly(true);
    bench_default_repetitions(b, 5);
}

// The write-and-sync floor of `outputs`: the SOF's bytes read (with `with_sof`) and each
// output's bytes written with fwrite, each file written as the library's whole-file writes are
// (temporary, syncs, rename).  False when a write fails.
bool write_floor(const DESIGN& d, int outputs, bool with_sof)
{
    if (with_sof)
    {
        const std::string sof = read_bytes(d.sof);
        benchmark::DoNotOptimize(sof.data());
    }
    const std::string path = d.folder.path + "/plain.out";
    bool ok = true;
    for (int output = RBF; output < N_OUTPUTS; ++output)
        if (wants(outputs, output))
        {
            const std::string& bytes = d.files[output];
            ok = bench_fwrite_file(path, bytes.data(), bytes.size(), bytes.size(), true) && ok;
        }
    return ok;
}

// Sets "x_floor": `seconds_per_run` over the mean wall time of five runs of the floor, timed now.
void report_floor_ratio(benchmark::State& state, const DESIGN& d, int outputs, bool with_sof, double seconds_per_run)
{
    constexpr int runs = 5;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        if (!write_floor(d, outputs, with_sof))
            return;
    const double floor = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
    if (floor > 0.0)
        state.counters["x_floor"] = seconds_per_run / floor;
}

void BM_Conversion(benchmark::State& state)
{
    const DESIGN& d = design();
    const int outputs = static_cast<int>(state.range(0));
    if (!ready(state, d, outputs))
        return;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (!convert(d, outputs))
        {
            state.SkipWithError("conversion failed");
            return;
        }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    report_floor_ratio(state, d, outputs, true, wall / static_cast<double>(state.iterations()));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d.image_bytes));
}
BENCHMARK(BM_Conversion)->DenseRange(ALL, N_OUTPUTS - 1)->Apply(bench_rows);

// The baseline: the SOF's bytes read and the outputs' bytes written with fwrite.
void BM_Fwrite(benchmark::State& state)
{
    const DESIGN& d = design();
    const int outputs = static_cast<int>(state.range(0));
    if (!ready(state, d, outputs))
        return;
    for (auto _ : state)
        if (!write_floor(d, outputs, true))
        {
            state.SkipWithError("fwrite failed");
            return;
        }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d.image_bytes));
}
BENCHMARK(BM_Fwrite)->DenseRange(ALL, N_OUTPUTS - 1)->Apply(bench_rows);

// The shared front end: 0 the SOF read, 1 the SOF read and the bitstream.
void BM_FrontEnd(benchmark::State& state)
{
    const DESIGN& d = design();
    const bool with_bitstream = state.range(0) != 0;
    state.SetLabel(with_bitstream ? "bitstream" : "sof");
    if (!d.stages_ok)
    {
        state.SkipWithError("the design could not be made or a stage wrote other bytes than the conversion");
        return;
    }
    for (auto _ : state)
    {
        FRONT_END front(d, with_bitstream);
        if (!front.ok)
        {
            state.SkipWithError("front end failed");
            return;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d.image_bytes));
}
BENCHMARK(BM_FrontEnd)->DenseRange(0, 1)->Apply(bench_rows);

void BM_Stage(benchmark::State& state)
{
    const DESIGN& d = design();
    const int output = static_cast<int>(state.range(0));
    state.SetLabel(k_names[output]);
    if (!d.stages_ok)
    {
        state.SkipWithError("the design could not be made or a stage wrote other bytes than the conversion");
        return;
    }
    FRONT_END front(d, output == RBF || output == TTF || output == HEX);
    const double cpu_before = bench_process_cpu_seconds();
    const double waited_before = bench_run_queue_seconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        if (!front.ok || !write_stage(d, front, output))
        {
            state.SkipWithError("stage failed");
            return;
        }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double iterations = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = 1e3 * (bench_process_cpu_seconds() - cpu_before) / iterations;
    state.counters["run_queue_ms"] = 1e3 * (bench_run_queue_seconds() - waited_before) / iterations;
    if (wall > 0.0)
        state.counters["processors_used"] = (bench_process_cpu_seconds() - cpu_before) / wall;
    report_floor_ratio(state, d, output, false, wall / iterations);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d.image_bytes));
}
BENCHMARK(BM_Stage)->DenseRange(RBF, N_OUTPUTS - 1)->Apply(bench_rows);

// A stage's peer: the output's bytes written with fwrite and synced.
void BM_StageFwrite(benchmark::State& state)
{
    const DESIGN& d = design();
    const int output = static_cast<int>(state.range(0));
    if (!ready(state, d, output))
        return;
    const std::string path = d.folder.path + "/plain.out";
    const std::string& bytes = d.files[output];
    for (auto _ : state)
        if (!bench_fwrite_file(path, bytes.data(), bytes.size(), bytes.size(), true))
        {
            state.SkipWithError("fwrite failed");
            return;
        }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d.image_bytes));
}
BENCHMARK(BM_StageFwrite)->DenseRange(RBF, N_OUTPUTS - 1)->Apply(bench_rows);
}  // namespace
