// The fitter framework's placement under the plug-in's LAB rule on the small sets the placement's
// property test draws (one or two columns of LABs, pairs, carry chains with cells left without
// their registers, DDIO groups, lone atoms, clocks, enables, clears and loads from a few pins,
// the builder's, the user's and other sources' locations), on the six families.
// BM_DecideGeneratedSets: 1,000 sets, each decided by one fit of the plug-in's rule; the counters:
// the worst fit's time (the goal: 2 s), the fits, the refusals, those of an abandoned search
// (298006, the goal: none).  Beside it BM_BuildGeneratedSets: the same sets' worlds built and
// installed, not fitted.  With PELLORY_PLACEMENT_SETS_BENCH_SAY set, the sets slower than 0.5 s
// and the abandoned ones go to the standard error.
//
// And the shapes users write with several clocks in one region, on family 14:
// BM_DecideClockDomains/<v>: v domains of nine pairs whose registers share the domain's clock,
// every pair's LUT bound to one rectangular region of the LABs the domains need (two domains a
// LAB, three domains over two LABs at best: 5 for 7, 20 for 30, 67 for 100, 200 for 300), one
// fewer (refused) and one more (both fit), three fits an iteration; BM_DecideClockDomainsBeside/<v>:
// the same beside the rest of a design, eleven pairs a domain without a location on a clock of
// their own, on a grid of twice the region's width and height; BM_DecideFullRegion/<side>: a
// region of side x side LABs filled to its last logic element by pairs of one clock, beside 64
// pairs without a location, with six columns and rows around it, every pair also at the
// builder's location of a layout over a square one LAB wider and higher than the region (fits);
// BM_DecideLooseRegions/<n>: n pairs on three clocks laid out sixteen to a LAB over sixteen rows
// of LABs, each pair's LUT bound to the region of 4 x 4 LABs around its LAB of that layout
// (fits); BM_DecideLooseRegionsOneClock/<n> and BM_DecideLooseRegionsThreeClocks/<n>: the same
// with each pair's region placed around its LAB at offsets of its own, 3 x 3 LABs on one clock
// over 32 rows and 4 x 4 LABs on three clocks over 16 rows; BM_DecideLooseRegions...Built/<n>:
// those two on a square grid, each pair also at the builder's location of a layout row by row
// over the least square that holds them (one LAB narrower and lower than the grid).  Counters: worst_cpu_s, the most
// processor time one fit of the row took (the fit alone: the goal 2 s); us_per_pair, that fit's
// time per pair, and growth, that figure over the smallest row's of the kind (near-linear: near
// 1); wrong, the fits that answered otherwise; abandoned, the refusals of a search that ran out of work (298006, the
// goal: none).  Beside each, BM_Build... of the same name and argument builds and installs the
// same sets' worlds without a fit (worst_cpu_s: the slowest).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <time.h>

#include <algorithm>
#include <map>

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

// A set of a region shape and the answer it must get.
struct PELLORY_PLACEMENT_SHAPE_SET
{
    FITCC_REF_PROBLEM problem;
    bool fits;
    int pairs;
};

// v domains of nine pairs in regions of the LABs they need, one fewer and one more, each region
// as near square as its LABs allow (a width that divides them); with `beside`, eleven pairs a
// domain without a location on a grid of twice the region's width and height.
std::vector<PELLORY_PLACEMENT_SHAPE_SET> pellory_placement_domain_sets(int domains, bool beside = false)
{
    std::vector<PELLORY_PLACEMENT_SHAPE_SET> sets;
    FITCC_REF_DOMAINS_SHAPE shape;
    shape.domains = domains;
    shape.pairs = 9;
    shape.last = 9;
    const int need = fitcc_ref_domains_need(shape);
    for (const int labs : {need - 1, need, need + 1}) {
        shape.labs = labs;
        shape.width = 1;
        for (int w = 1; w * w <= labs; ++w)
            if (labs % w == 0)
                shape.width = w;
        shape.right = beside ? shape.width : 1;
        shape.above = beside ? labs / shape.width : 1;
        shape.free_pairs = beside ? 11 * domains : 0;
        sets.push_back({fitcc_ref_domains_problem(shape), labs >= need, domains * 9 + shape.free_pairs});
    }
    return sets;
}

// A region of side x side LABs filled full by pairs of one clock, beside 64 pairs without a
// location, every pair also at the builder's location of a layout over a square one LAB wider
// and higher than the region.
std::vector<PELLORY_PLACEMENT_SHAPE_SET> pellory_placement_full_sets(int side)
{
    FITCC_REF_DOMAINS_SHAPE shape;
    shape.domains = 1;
    shape.pairs = shape.last = side * side * FITCC_REF_LE_MAX;
    shape.labs = side * side;
    shape.width = side;
    shape.right = shape.above = 6;
    shape.free_pairs = 64;
    shape.builder_side = side + 1;
    return {{fitcc_ref_domains_problem(shape), true, shape.pairs + shape.free_pairs}};
}

// n pairs in loose regions around their tight layout over `rows` rows of LABs: regions of
// `side` x `side` LABs, at offsets of their own (`scatter`) or all alike.
std::vector<PELLORY_PLACEMENT_SHAPE_SET> pellory_placement_loose_sets(int pairs, int clocks = 3, int side = 4, int rows = 16,
                                                                      unsigned scatter = 0)
{
    FITCC_REF_LOOSE_SHAPE shape;
    shape.rows = rows;
    shape.columns = std::max(side, (pairs + rows * FITCC_REF_LE_MAX - 1) / (rows * FITCC_REF_LE_MAX));
    shape.pairs = pairs;
    shape.clocks = clocks;
    shape.side = side;
    shape.scatter = scatter;
    return {{fitcc_ref_loose_problem(shape), true, pairs}};
}

std::vector<PELLORY_PLACEMENT_SHAPE_SET> pellory_placement_loose_one_clock_sets(int pairs)
{
    return pellory_placement_loose_sets(pairs, 1, 3, 32, 1);
}

std::vector<PELLORY_PLACEMENT_SHAPE_SET> pellory_placement_loose_three_clock_sets(int pairs)
{
    return pellory_placement_loose_sets(pairs, 3, 4, 16, 1);
}

// The same on a square grid one LAB wider and higher than the builder's layout of the pairs,
// row by row over the least square that holds them.
std::vector<PELLORY_PLACEMENT_SHAPE_SET> pellory_placement_loose_built_sets(int pairs, int clocks, int side)
{
    int core = 1;
    while (core * core * FITCC_REF_LE_MAX < pairs)
        ++core;
    FITCC_REF_LOOSE_SHAPE shape;
    shape.rows = shape.columns = core + 1;
    shape.pairs = pairs;
    shape.clocks = clocks;
    shape.side = side;
    shape.scatter = 1;
    shape.builder_side = core;
    return {{fitcc_ref_loose_problem(shape), true, pairs}};
}

double pellory_placement_cpu_now()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The first row's time per pair of each kind, for the growth counter.
std::map<std::string, double>& pellory_placement_first_per_pair()
{
    static std::map<std::string, double> first;
    return first;
}

void pellory_placement_decide_shapes(benchmark::State& state, const std::string& kind,
                                     const std::vector<PELLORY_PLACEMENT_SHAPE_SET>& sets)
{
    const bool say = std::getenv("PELLORY_PLACEMENT_SETS_BENCH_SAY") != nullptr;
    double worst = 0;
    double per_pair = 0;
    int wrong = 0;
    int abandoned = 0;
    for (auto _ : state) {
        for (const PELLORY_PLACEMENT_SHAPE_SET& set : sets) {
            const std::vector<FITCC_REF_FAMILY_FIT> runs = fitcc_ref_family_fits(set.problem, 14, 1);
            if (runs.empty()) {
                state.SkipWithError("the world was not installed");
                return;
            }
            const FITCC_REF_FAMILY_FIT& run = runs.front();
            if (run.cpu_seconds > worst) {
                worst = run.cpu_seconds;
                per_pair = 1e6 * run.cpu_seconds / set.pairs;
            }
            const bool right = run.fits == set.fits && run.fault.empty() && !run.internal_error;
            wrong += right ? 0 : 1;
            abandoned += fitcc_ref_abandoned(run) ? 1 : 0;
            if (say && (!right || run.cpu_seconds > 0.5))
                std::fprintf(stderr, "%s, %d pairs, %s: %.3f s of CPU%s %s\n", kind.c_str(), set.pairs,
                             set.fits ? "fits" : "no layout", run.cpu_seconds, right ? "" : ", answered otherwise",
                             run.errors.empty() ? run.fault.c_str() : run.errors.front().substr(0, 300).c_str());
        }
    }
    double& first = pellory_placement_first_per_pair()[kind];
    if (first == 0)
        first = per_pair;
    state.counters["worst_cpu_s"] = worst;
    state.counters["us_per_pair"] = per_pair;
    state.counters["growth"] = first > 0 ? per_pair / first : 0;
    state.counters["wrong"] = wrong;
    state.counters["abandoned"] = abandoned;
}

void pellory_placement_build_shapes(benchmark::State& state, const std::vector<PELLORY_PLACEMENT_SHAPE_SET>& sets)
{
    double worst = 0;
    int installed = 0;
    for (auto _ : state) {
        for (const PELLORY_PLACEMENT_SHAPE_SET& set : sets) {
            const double start = pellory_placement_cpu_now();
            fmain_test_reset();
            {
                FITCC_REF_WORLD world(set.problem, 14);
                installed += world.installed ? 1 : 0;
            }
            fmain_test_reset();
            worst = std::max(worst, pellory_placement_cpu_now() - start);
        }
    }
    state.counters["worst_cpu_s"] = worst;
    state.counters["installed"] = installed;
}

std::vector<PELLORY_PLACEMENT_SHAPE_SET> pellory_placement_domain_sets_alone(int domains)
{
    return pellory_placement_domain_sets(domains, false);
}

std::vector<PELLORY_PLACEMENT_SHAPE_SET> pellory_placement_domain_sets_beside(int domains)
{
    return pellory_placement_domain_sets(domains, true);
}

// The shape rows: by name, the kind its growth is counted in, its sets and arguments; each
// argument's decide row is registered beside its build row.
struct PELLORY_PLACEMENT_SHAPE_ROW
{
    const char* name;
    const char* kind;
    std::vector<PELLORY_PLACEMENT_SHAPE_SET> (*sets)(int);
    std::vector<int> arguments;
};

const bool pellory_placement_shape_rows_registered = [] {
    const PELLORY_PLACEMENT_SHAPE_ROW rows[] = {
        {"ClockDomains", "domains", pellory_placement_domain_sets_alone, {7, 30, 100, 150, 300}},
        {"ClockDomainsBeside", "domains beside", pellory_placement_domain_sets_beside, {7, 30, 60, 150, 300}},
        {"FullRegion", "full", pellory_placement_full_sets, {4, 8, 16}},
        {"LooseRegions", "loose", [](int pairs) { return pellory_placement_loose_sets(pairs); }, {1000, 2000, 5000, 10000, 20000}},
        {"LooseRegionsOneClock", "loose one clock", pellory_placement_loose_one_clock_sets, {1000, 2000, 5000, 10000, 20000}},
        {"LooseRegionsThreeClocks", "loose three clocks", pellory_placement_loose_three_clock_sets,
         {1000, 2000, 5000, 10000, 20000}},
        {"LooseRegionsOneClockBuilt", "loose one clock, built",
         [](int pairs) { return pellory_placement_loose_built_sets(pairs, 1, 3); }, {1000, 2000, 5000, 10000, 20000}},
        {"LooseRegionsThreeClocksBuilt", "loose three clocks, built",
         [](int pairs) { return pellory_placement_loose_built_sets(pairs, 3, 4); }, {1000, 2000, 5000, 10000, 20000}},
    };
    for (const PELLORY_PLACEMENT_SHAPE_ROW& row : rows)
        for (const int argument : row.arguments) {
            const std::string suffix = std::string(row.name) + "/" + std::to_string(argument);
            const std::string kind = row.kind;
            const auto sets = row.sets;
            benchmark::RegisterBenchmark(("BM_Decide" + suffix).c_str(),
                                         [kind, sets, argument](benchmark::State& state) {
                                             pellory_placement_decide_shapes(state, kind, sets(argument));
                                         })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
            benchmark::RegisterBenchmark(("BM_Build" + suffix).c_str(),
                                         [sets, argument](benchmark::State& state) {
                                             pellory_placement_build_shapes(state, sets(argument));
                                         })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    return true;
}();

}  // namespace
