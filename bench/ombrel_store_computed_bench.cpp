// The timing stores of a computed design (a generated design of 100,000 atoms of part 5786,
// every model computed as a caller computes it, e2e/ombrel_e2e_run.cpp):
//
// BM_store_first_ask/first: the first is_tis_manager_valid_on_disk of a fresh process that made
//   the same design and loaded its timing models (the record of the open design taken: the
//   netlists digested, the timing data's kept digests read), in a child process per iteration
//   (goal: 0.15 s at its worst); /again: the second question of such a process, its baseline.
// BM_store_save_computed: write_tis_manager of the computed slow store (its file and record, and
//   the list), beside BM_store_save_same_bytes: the same bytes written as a whole file is, to a
//   temporary, synced and renamed into place, the folder synced (goal: within 1.5x).
//
// OMBREL_STORE_BENCH_ATOMS (a whole number) asks for another size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_file_write.h"
#include "bench_fresh_process.h"
#include "dmgr_utility.h"
#include "gen.h"
#include "msg_test.h"
#include "ombrel_e2e_run.h"
#include "tis_db_manager.h"
#include "tis_manager.h"

namespace
{
constexpr int PART = 5786;
const char* const REVISION = "e2e";
const dat_timing_models SLOW = static_cast<dat_timing_models>(0);

std::int64_t atoms_asked()
{
    const char* asked = std::getenv("OMBREL_STORE_BENCH_ATOMS");
    char* end = nullptr;
    const long long atoms = asked != nullptr ? std::strtoll(asked, &end, 10) : 0;
    return asked != nullptr && end != asked && *end == '\0' && atoms > 0 && atoms <= 2000000 ? atoms : 100000;
}

std::string read_whole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The design computed and saved, every model, in a folder of its own; its stores stay in memory.
struct COMPUTED
{
    OMBREL_E2E_DESIGN made;
    std::string folder;
    std::string error;
    DEV_TIMING_MODEL_ENUM corner = DEV_TIMING_MODEL_INVALID;
    std::vector<std::string> files;  // the slow store's file and record

    COMPUTED()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "ombrel_store_computed_XXXXXX").string();
        if (mkdtemp(templ.data()) == nullptr)
        {
            error = "no folder";
            return;
        }
        folder = templ;
        made = ombrel_e2e_make_design(PART, atoms_asked());
        if (made.design == nullptr)
        {
            error = made.error;
            return;
        }
        gen_set_project_dir_path(folder);
        MSG_TEST_CAPTURE quiet;
        if (!ombrel_e2e_annotate_all(*made.design, false, true, &error))
        {
            made.design.reset();
            return;
        }
        corner = ombrel_e2e_store(SLOW)->get_timing_corner();
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            const std::string name = entry.path().filename().string();
            if (name.find("tiscmp.slow_") != std::string::npos)
                files.push_back(entry.path().string());
        }
    }
    ~COMPUTED()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
};

COMPUTED& computed()
{
    static COMPUTED c;
    return c;
}

// The child of BM_store_first_ask: OMBREL_STORE_BENCH_ASK is "<first|again> <project folder>".
const bool k_first_ask_child = [] {
    const char* what = std::getenv("OMBREL_STORE_BENCH_ASK");
    if (what == nullptr)
        return false;
    const std::string text(what);
    const std::size_t space = text.find(' ');
    if (space == std::string::npos)
        std::_Exit(2);
    const bool again = text.compare(0, space, "again") == 0;
    OMBREL_E2E_DESIGN made = ombrel_e2e_make_design(PART, atoms_asked());
    if (made.design == nullptr || ombrel_e2e_models().empty())
        std::_Exit(3);
    gen_set_project_dir_path(text.substr(space + 1));
    TIS_DB_MANAGER* db = TIS_DB_MANAGER::get_instance(REVISION);
    const DEV_TIMING_MODEL_ENUM corner = DMGR_UTILITY::get_loaded_timing_model_enum(SLOW);
    if (again && !db->is_tis_manager_valid_on_disk(SLOW, corner))
        std::_Exit(4);
    const auto start = std::chrono::steady_clock::now();
    const bool valid = db->is_tis_manager_valid_on_disk(SLOW, corner);
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    if (!valid)
        std::_Exit(4);
    std::printf("%lld\n", static_cast<long long>(ns));
    std::fflush(stdout);
    std::_Exit(0);
}();

void BM_store_first_ask(benchmark::State& state)
{
    COMPUTED& c = computed();
    if (c.made.design == nullptr)
    {
        state.SkipWithError(c.error.c_str());
        return;
    }
    const std::string value = std::string(state.range(0) == 0 ? "first " : "again ") + c.folder;
    double worst = 0;
    bench_time_in_fresh_process(state, "OMBREL_STORE_BENCH_ASK", value.c_str(), &worst);
    state.SetLabel(state.range(0) == 0 ? "first" : "again");
    state.counters["worst_ms"] = worst * 1e3;
    state.counters["atoms"] = static_cast<double>(atoms_asked());
}

void BM_store_save_computed(benchmark::State& state)
{
    COMPUTED& c = computed();
    if (c.made.design == nullptr)
    {
        state.SkipWithError(c.error.c_str());
        return;
    }
    TIS_DB_MANAGER* db = TIS_DB_MANAGER::get_instance(REVISION);
    for (auto _ : state)
    {
        db->write_tis_manager(SLOW);
        if (!db->is_tis_manager_valid_on_disk(SLOW, c.corner))
        {
            state.SkipWithError("the store was not saved valid");
            return;
        }
    }
    std::uint64_t bytes = 0;
    for (const std::string& file : c.files)
        bytes += std::filesystem::file_size(file);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["atoms"] = static_cast<double>(atoms_asked());
}

// Its baseline: the bytes of the saved store file and record, each written whole.
void BM_store_save_same_bytes(benchmark::State& state)
{
    COMPUTED& c = computed();
    if (c.made.design == nullptr)
    {
        state.SkipWithError(c.error.c_str());
        return;
    }
    std::vector<std::pair<std::string, std::string>> copies;
    std::uint64_t bytes = 0;
    for (const std::string& file : c.files)
    {
        copies.emplace_back(c.folder + "/baseline_" + std::filesystem::path(file).filename().string(), read_whole(file));
        bytes += copies.back().second.size();
    }
    for (auto _ : state)
        for (const auto& [target, content] : copies)
        {
            BENCH_REPLACE_FILE out(target);
            if (out.file() == nullptr || std::fwrite(content.data(), 1, content.size(), out.file()) != content.size() ||
                !out.commit())
            {
                state.SkipWithError("the baseline could not be written");
                return;
            }
        }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
}  // namespace

BENCHMARK(BM_store_first_ask)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(12);
BENCHMARK(BM_store_save_computed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_store_save_same_bytes)->Unit(benchmark::kMillisecond)->UseRealTime();
