// The whole conversion of the 64 Mbit catalogue device TK2ZVSE1200 through the exported
// headers: its SOF read into a chain element, the bitstream built and every output written (RBF,
// TTF, HEX, and the JTAG files JAM, JBC and SVF of the one-device chain), then each output alone;
// beside each, fwrite of the same bytes to the same folder (BM_Fwrite/<output>).  Bytes
// processed are the configuration data's, so the rates compare with the goal of 200 MB of
// configuration data a second; the text outputs (TTF, JAM, SVF) are set beside fwrite of their
// own text.  BM_FrontEnd times the SOF read that every conversion row includes, and
// BM_JtagStage the JAM and JBC files alone, from a setup read outside the timed part.
#include "fio.h"
#include "pgm_chain_element.h"
#include "pgm_pcf_container.h"
#include "pgmio_bitfield.h"
#include "pgmio_ccf.h"
#include "pgmio_command_line_interface.h"
#include "pgmio_f2p.h"
#include "pgmio_options.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pofio.h"
#include "zur_uroice.h"
#include "zur_uroice_index.h"

#include "vessick_bench_folder.h"

#include <benchmark/benchmark.h>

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

// The conversion's front end: the setup, with the SOF read into its chain element.
struct FRONT_END
{
    PGMIO_FILE_OPTIONS options;
    std::unique_ptr<PGMIO_CCF> setup;
    bool ok = false;

    FRONT_END(const DESIGN& design, int outputs)
    {
        options.set_mode(PGMIO_CONFIG_SCHEME(0));
        options.set_create_pof_file(false);
        options.set_create_rbf_file(wants(outputs, RBF));
        options.set_create_ttf_file(wants(outputs, TTF));
        options.set_create_hex_file(wants(outputs, HEX));
        options.set_hex_address_count_up(true);  // from address 0 up
        setup = std::make_unique<PGMIO_CCF>(FIO_PATH(design.path(HEX)), "NONE", &options, 1, 1);
        auto* element = new PGM_CHAIN_ELEMENT();
        element->set_path(FIO_PATH(design.sof));
        FIO_PATH search(design.folder.path);
        if (!PGM_CHAIN_ELEMENT::create_chain_element(element, false, &search, true, PGMIO_CONFIG_SCHEME(0), false,
                                                     false))
        {
            delete element;
            return;
        }
        setup->add_chain_element(element, 0xFFFFFFFFu, 0, 0);
        ok = true;
    }
};

// The JAM or JBC file of the setup's one-device chain.
bool write_jtag_file(const DESIGN& design, PGMIO_CCF& setup, int output)
{
    std::vector<PGM_CHAIN_ELEMENT*> chain = setup.get_device_chain(0, 0);
    PGMIO_CMD_LN_INTERFACE jtag;
    return jtag.create_output_file(&chain, FIO_PATH(design.path(output)));
}

bool convert(const DESIGN& design, int outputs)
{
    FRONT_END front(design, outputs);
    if (!front.ok)
        return false;
    PGMIO_CCF& setup = *front.setup;
    bool ok = true;
    if (wants(outputs, RBF) || wants(outputs, TTF) || wants(outputs, HEX))
        ok = PGMIO_F2P::convert_sram_files(setup);
    std::vector<PGM_CHAIN_ELEMENT*> chain = setup.get_device_chain(0, 0);
    PGMIO_CMD_LN_INTERFACE jtag;
    for (int output : {JAM, JBC})
        if (ok && wants(outputs, output))
            ok = write_jtag_file(design, setup, output);
    if (ok && wants(outputs, SVF))
        ok = jtag.create_output_file(&chain, "10MHz", "3.3v", FIO_PATH(design.path(SVF)), false, 0);
    return ok;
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

void BM_Conversion(benchmark::State& state)
{
    const DESIGN& d = design();
    const int outputs = static_cast<int>(state.range(0));
    if (!ready(state, d, outputs))
        return;
    for (auto _ : state)
        if (!convert(d, outputs))
        {
            state.SkipWithError("conversion failed");
            return;
        }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d.image_bytes));
}
BENCHMARK(BM_Conversion)->DenseRange(ALL, N_OUTPUTS - 1)->Unit(benchmark::kMillisecond);

// The front end alone (the SOF read into a chain element), the part of every BM_Conversion row
// that is not an output's own.
void BM_FrontEnd(benchmark::State& state)
{
    const DESIGN& d = design();
    state.SetLabel("front end");
    if (!d.ok)
    {
        state.SkipWithError("the 64 Mbit device or its data files are missing");
        return;
    }
    for (auto _ : state)
        if (!FRONT_END(d, JAM).ok)
        {
            state.SkipWithError("the SOF could not be read");
            return;
        }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d.image_bytes));
}
BENCHMARK(BM_FrontEnd)->Unit(benchmark::kMillisecond);

// A JTAG output's own stage: the JAM or JBC file (bitstream, arrays, and for JBC the byte code)
// written from a setup whose SOF was read outside the timed part.  The rate is configuration
// data a second, against the goal of 200 MB/s (JBC; JAM is text, set beside BM_Fwrite/4).
void BM_JtagStage(benchmark::State& state)
{
    const DESIGN& d = design();
    const int output = static_cast<int>(state.range(0));
    if (!ready(state, d, output))
        return;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto front = std::make_unique<FRONT_END>(d, output);
        state.ResumeTiming();
        if (!front->ok || !write_jtag_file(d, *front->setup, output))
        {
            state.SkipWithError("conversion failed");
            return;
        }
        state.PauseTiming();
        front.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d.image_bytes));
}
BENCHMARK(BM_JtagStage)->Arg(JAM)->Arg(JBC)->Unit(benchmark::kMillisecond);

// The baseline: the SOF's bytes read and the outputs' bytes written with fwrite, each file
// synced as the library's whole-file writes are.
void BM_Fwrite(benchmark::State& state)
{
    const DESIGN& d = design();
    const int outputs = static_cast<int>(state.range(0));
    if (!ready(state, d, outputs))
        return;
    const std::string path = d.folder.path + "/plain.out";
    for (auto _ : state)
    {
        const std::string sof = read_bytes(d.sof);
        benchmark::DoNotOptimize(sof.data());
        bool ok = true;
        for (int output = RBF; output < N_OUTPUTS; ++output)
            if (wants(outputs, output))
            {
                const std::string& bytes = d.files[output];
                ok = bench_fwrite_file(path, bytes.data(), bytes.size(), bytes.size(), true) && ok;
            }
        if (!ok)
        {
            state.SkipWithError("fwrite failed");
            return;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(d.image_bytes));
}
BENCHMARK(BM_Fwrite)->DenseRange(ALL, N_OUTPUTS - 1)->Unit(benchmark::kMillisecond);
}  // namespace
