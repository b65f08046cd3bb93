// The fitter framework's placement under the plug-in's LAB rule on the small sets the placement's
// property test draws (one or two columns of LABs, pairs, carry chains with cells left without
// their registers, DDIO groups, lone atoms, clocks, enables, clears and loads from a few pins,
// the builder's, the user's and other sources' locations), on the six families.
// BM_DecideGeneratedSets: 1,000 sets, each decided by one fit of the plug-in's rule; the counters:
// the worst fit's time (the goal: 2 s), the fits, the refusals, those of an abandoned search
// (298006, the goal: none).  Beside it BM_BuildGeneratedSets: the same sets' worlds built and
// installed, not fitted.  With PELLORY_PLACEMENT_SETS_BENCH_SAY set, the sets slower than 0.5 s
// and the abandoned ones go to the standard error.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fitcc_placement_family_fit.h"

namespace
{

constexpr int SETS = 1000;
const int FAMILIES[] = {14, 15, 17, 47, 53, 61};

// The sets, drawn as the property test draws them: a list of up to 100 choices below 256 (0
// after its end), from a fixed seed.
std::vector<std::pair<int, FITCC_REF_PROBLEM>> pellory_placement_sets()
{
    std::vector<std::pair<int, FITCC_REF_PROBLEM>> sets;
    std::uint64_t seed = 2248;
    const auto random = [&](int n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(n));
    };
    for (int set = 0; set < SETS; ++set) {
        std::vector<int> choices(static_cast<std::size_t>(random(101)));
        for (int& choice : choices)
            choice = random(256);
        std::size_t at = 0;
        FITCC_REF_PROBLEM problem = fitcc_ref_draw_family_problem(
            [&](int n) { return n <= 1 || at >= choices.size() ? 0 : choices[at++] % n; }, set % 2 == 1);
        sets.emplace_back(FAMILIES[set % 6], std::move(problem));
    }
    return sets;
}

void BM_DecideGeneratedSets(benchmark::State& state)
{
    const std::vector<std::pair<int, FITCC_REF_PROBLEM>> sets = pellory_placement_sets();
    const bool say = std::getenv("PELLORY_PLACEMENT_SETS_BENCH_SAY") != nullptr;
    double worst = 0;
    int fitted = 0;
    int refused = 0;
    int abandoned = 0;
    for (auto _ : state) {
        for (std::size_t s = 0; s < sets.size(); ++s) {
            const auto start = std::chrono::steady_clock::now();
            const std::vector<FITCC_REF_FAMILY_FIT> runs = fitcc_ref_family_fits(sets[s].second, sets[s].first, 1);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            worst = std::max(worst, seconds);
            const bool fits = !runs.empty() && runs.front().fits;
            const bool gave_up = !runs.empty() && fitcc_ref_abandoned(runs.front());
            (fits ? fitted : refused) += 1;
            abandoned += gave_up ? 1 : 0;
            if (say && (seconds > 0.5 || gave_up))
                std::fprintf(stderr, "set %zu, family %d: %.3f s%s\n%s", s, sets[s].first, seconds, gave_up ? ", abandoned" : "",
                             fitcc_ref_describe(sets[s].second).c_str());
        }
    }
    state.counters["worst_s"] = worst;
    state.counters["fitted"] = fitted;
    state.counters["refused"] = refused;
    state.counters["abandoned"] = abandoned;
}
BENCHMARK(BM_DecideGeneratedSets)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BuildGeneratedSets(benchmark::State& state)
{
    const std::vector<std::pair<int, FITCC_REF_PROBLEM>> sets = pellory_placement_sets();
    int installed = 0;
    for (auto _ : state) {
        for (const auto& [family, problem] : sets) {
            fmain_test_reset();
            {
                FITCC_REF_WORLD world(problem, family);
                installed += world.installed ? 1 : 0;
            }
            fmain_test_reset();
        }
    }
    state.counters["installed"] = installed;
}
BENCHMARK(BM_BuildGeneratedSets)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
