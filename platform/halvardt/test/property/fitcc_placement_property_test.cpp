// The fitter framework's placement under the family's LAB rule against the reference of the
// placement tests (fitcc_placement_reference.h), on small generated sets: the fit succeeds when
// the reference finds a layout and is refused when it proves that none exists (a set the
// reference leaves undecided within its bound gives no verdict); a refusal names a unit of the
// set and is not an abandoned search (298006); no fit succeeds with an atom unplaced or a layout
// the reference's own reading or the family's post-fit checks find illegal, a refit included.
// A failing set shrinks with the list of choices it was drawn from.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "fitcc_placement_family_fit.h"

#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

namespace
{

// A problem drawn from a list of choices (each taken modulo the number of choices; 0 after the
// list ends), so that a shorter list or smaller numbers draw a smaller problem.
FITCC_REF_PROBLEM fitcc_ref_problem_of(const std::vector<int>& choices, bool other_register_sites)
{
    std::size_t at = 0;
    return fitcc_ref_draw_family_problem(
        [&](int n) { return n <= 1 || at >= choices.size() ? 0 : choices[at++] % n; }, other_register_sites);
}

std::string describe(const FITCC_REF_FAMILY_FIT& run)
{
    std::string text = run.fits ? "fits" : "refused";
    if (!run.fault.empty())
        text += " (" + run.fault + ")";
    for (const std::string& error : run.errors)
        text += "\n  " + error;
    return text;
}

void check_fits_of(const std::vector<int>& choices, int family, bool other_register_sites = false)
{
    const FITCC_REF_PROBLEM problem = fitcc_ref_problem_of(choices, other_register_sites);
    RC_LOG() << fitcc_ref_describe(problem) << "\n";
    const FITCC_REF_VERDICT verdict = FITCC_REF_RULES(problem).decide();
    RC_CLASSIFY(verdict == FITCC_REF_LAYOUT, "a layout");
    RC_CLASSIFY(verdict == FITCC_REF_NO_LAYOUT, "no layout");
    RC_CLASSIFY(verdict == FITCC_REF_UNKNOWN, "undecided");
    std::string error;
    const std::vector<FITCC_REF_FAMILY_FIT> runs = fitcc_ref_family_fits(problem, family, 2, &error);
    RC_ASSERT(runs.size() == 2u);
    for (const FITCC_REF_FAMILY_FIT& run : runs) {
        RC_LOG() << describe(run) << "\n";
        RC_ASSERT(!run.internal_error);
        if (verdict != FITCC_REF_UNKNOWN)
            RC_ASSERT(run.fits == (verdict == FITCC_REF_LAYOUT));
        if (run.fits) {
            RC_ASSERT(run.fault == "");
        } else {
            RC_ASSERT(fitcc_ref_names_a_unit(run, problem));
            RC_ASSERT(!fitcc_ref_abandoned(run));
        }
        RC_ASSERT(run.fits == runs.front().fits);
    }
}

// One LAB column (x 1, from `top` down to Y 1) of `elements` logic elements each.
std::vector<FITCC_REF_LAB> column(int top, int elements)
{
    return fitcc_ref_column(1, top, 1, elements);
}

// A unit whose registers take the signals given.
FITCC_REF_UNIT unit_of(FITCC_REF_KIND kind, int size, FITCC_REF_SIGNALS signals = {})
{
    FITCC_REF_UNIT unit = fitcc_ref_unit(kind, size, signals.clock);
    unit.control = signals;
    return unit;
}

// The reference itself, on sets whose answer the family's rules give: the chain layout (Z + 2,
// after Z 30 the LAB below at Z 0, no layout over a gap or past a short LAB), every LAB-wide limit
// (a register without clock but with an enable counting the GND clock), groups in one LAB; and
// larger sets stay within its bound, answering right or not at all.
TEST(FitccPlacementReference, DecidesByTheFamilysRules)
{
    struct CASE
    {
        const char* name;
        FITCC_REF_PROBLEM problem;
        FITCC_REF_VERDICT verdict;
        bool or_unknown = false;
    };
    std::vector<CASE> cases;
    const auto registers = [](std::vector<FITCC_REF_SIGNALS> signals, int labs, int clocks, int controls) {
        FITCC_REF_PROBLEM problem{column(labs, 16), clocks, {}, controls};
        for (const FITCC_REF_SIGNALS& s : signals)
            problem.units.push_back(unit_of(FITCC_REF_REG, 1, s));
        return problem;
    };
    cases.push_back({"a 17-cell chain over two LABs", {column(2, 16), 0, {unit_of(FITCC_REF_CHAIN, 17)}}, FITCC_REF_LAYOUT});
    cases.push_back({"a 17-cell chain in one LAB", {column(1, 16), 0, {unit_of(FITCC_REF_CHAIN, 17)}}, FITCC_REF_NO_LAYOUT});
    cases.push_back({"a 3-cell chain over LABs of two elements", {column(2, 2), 0, {unit_of(FITCC_REF_CHAIN, 3)}}, FITCC_REF_NO_LAYOUT});
    cases.push_back({"a 3-cell chain over a gap", {{{1, 1, {0, 1, 3, 4}}}, 0, {unit_of(FITCC_REF_CHAIN, 3)}}, FITCC_REF_NO_LAYOUT});
    cases.push_back({"a 2-cell chain beside a gap", {{{1, 1, {0, 1, 3, 4}}}, 0, {unit_of(FITCC_REF_CHAIN, 2)}}, FITCC_REF_LAYOUT});
    cases.push_back({"three clocks in one LAB", registers({{0}, {1}, {2}}, 1, 3, 0), FITCC_REF_NO_LAYOUT});
    cases.push_back({"three clocks in two LABs", registers({{0}, {1}, {2}}, 2, 3, 0), FITCC_REF_LAYOUT});
    cases.push_back({"one clock, three enables", registers({{0, 0}, {0, 1}, {0, 2}}, 1, 1, 3), FITCC_REF_NO_LAYOUT});
    cases.push_back({"one clock, two enables", registers({{0, 0}, {0, 1}, {0, 1}}, 1, 1, 3), FITCC_REF_LAYOUT});
    cases.push_back({"an enable without a clock is a third clock", registers({{0}, {1}, {-1, 0}}, 1, 2, 1), FITCC_REF_NO_LAYOUT});
    cases.push_back({"no clock and no enable add nothing", registers({{0}, {1}, {-1, -1, 0}}, 1, 2, 1), FITCC_REF_LAYOUT});
    cases.push_back({"three clears", registers({{-1, -1, 0}, {-1, -1, 1}, {-1, -1, 2}}, 1, 0, 3), FITCC_REF_NO_LAYOUT});
    cases.push_back({"two clears", registers({{-1, -1, 0}, {-1, -1, 1}, {-1, -1, 1}}, 1, 0, 3), FITCC_REF_LAYOUT});
    cases.push_back({"two synchronous clears", registers({{-1, -1, -1, 0}, {-1, -1, -1, 1}}, 1, 0, 2), FITCC_REF_NO_LAYOUT});
    cases.push_back({"a clear and a load", registers({{-1, -1, -1, 0}, {-1, -1, -1, -1, 0}}, 1, 0, 1), FITCC_REF_NO_LAYOUT});
    cases.push_back({"one clear/load pair", registers({{-1, -1, -1, 0, 1}, {-1, -1, -1, 0, 1}}, 1, 0, 2), FITCC_REF_LAYOUT});
    {
        FITCC_REF_PROBLEM problem{column(2, 2), 0, {unit_of(FITCC_REF_GROUP, 3)}};
        cases.push_back({"a group of three in LABs of two registers", problem, FITCC_REF_NO_LAYOUT});
        problem = {column(1, 16), 0, {unit_of(FITCC_REF_GROUP, 2, {-1, -1, -1, 0})}, 2};
        problem.units[0].member_signals[1] = {-1, -1, -1, 1};
        cases.push_back({"a group on two synchronous clears", problem, FITCC_REF_NO_LAYOUT});
        problem = {column(1, 1), 0, {unit_of(FITCC_REF_GROUP, 1), unit_of(FITCC_REF_PAIR, 1)}};
        problem.labs[0].register_element = FITCC_REF_OTHER_REGISTER_ELEMENT;
        cases.push_back({"a group and a pair in one logic element", problem, FITCC_REF_NO_LAYOUT});
        problem.labs = column(2, 1);
        problem.labs[1].register_element = FITCC_REF_OTHER_REGISTER_ELEMENT;
        cases.push_back({"register sites of their own element hold a group", problem, FITCC_REF_LAYOUT});
        // The builder's location binds a unit of one atom, a group of one register too.
        problem = {column(2, 16), 0, {unit_of(FITCC_REF_GROUP, 1), unit_of(FITCC_REF_PAIR, 1)}};
        problem.units[0].builder.insert_or_assign(0, FMAIN_LOCKED_CONSTRAINT(1, 1, 1));
        problem.units[1].binding.insert_or_assign(0, FMAIN_LOCKED_CONSTRAINT(1, 1, 0));
        cases.push_back({"a group of one register at the builder's site of a pair's register", problem, FITCC_REF_NO_LAYOUT});
        problem.units[0].builder.insert_or_assign(0, FMAIN_LOCKED_CONSTRAINT(1, 1, 3));
        cases.push_back({"a group of one register at the builder's site beside a pair", problem, FITCC_REF_LAYOUT});
        problem = {column(1, 16), 1, {unit_of(FITCC_REF_GROUP, 1, {0}), unit_of(FITCC_REF_CHAIN, 15, {0})}};
        problem.units[0].builder.insert_or_assign(0, FMAIN_LOCKED_CONSTRAINT(1, 1, 3));
        cases.push_back({"a group of one register at the builder's site a 15-cell chain needs", problem, FITCC_REF_NO_LAYOUT});
        problem = {column(1, 16), 0, {unit_of(FITCC_REF_CHAIN, 2), unit_of(FITCC_REF_CHAIN, 2)}};
        problem.units[0].binding.insert_or_assign(0, FMAIN_LOCKED_CONSTRAINT(1, 1, 2));
        problem.units[1].binding.insert_or_assign(2, FMAIN_LOCKED_CONSTRAINT(1, 1, 4));
        cases.push_back({"two chains on one site", problem, FITCC_REF_NO_LAYOUT});
        problem.units[1].binding.insert_or_assign(2, FMAIN_LOCKED_CONSTRAINT(1, 1, 8));
        cases.push_back({"two chains side by side", problem, FITCC_REF_LAYOUT});
    }
    {
        // 32 pairs on three clocks filling two LABs (11, 11, 10 a clock): one LAB takes the
        // first clock and part of the third, the other the rest.
        FITCC_REF_PROBLEM problem{column(2, 16), 3, {}};
        for (int i = 0; i < 32; ++i)
            problem.units.push_back(unit_of(FITCC_REF_PAIR, 1, {i % 3}));
        cases.push_back({"32 pairs on three clocks in two LABs", problem, FITCC_REF_LAYOUT, true});
        // 33 pairs on three clocks: one too many.
        problem.units.push_back(unit_of(FITCC_REF_PAIR, 1, {0}));
        cases.push_back({"33 pairs on three clocks in two LABs", problem, FITCC_REF_NO_LAYOUT, true});
        // Three LABs and pairs on six clocks, each LAB able to hold two: a layout exists only
        // when each LAB takes the pairs of two clocks whole.
        problem = {column(3, 16), 6, {}};
        for (int i = 0; i < 48; ++i)
            problem.units.push_back(unit_of(FITCC_REF_PAIR, 1, {i % 6}));
        cases.push_back({"48 pairs on six clocks in three LABs", problem, FITCC_REF_LAYOUT, true});
        problem.units.back() = unit_of(FITCC_REF_PAIR, 1, {-1, 0});
        problem.controls = 1;
        cases.push_back({"47 pairs on six clocks and one with an enable only", problem, FITCC_REF_NO_LAYOUT, true});
    }
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const FITCC_REF_VERDICT verdict = FITCC_REF_RULES(c.problem).decide();
        if (c.or_unknown && verdict == FITCC_REF_UNKNOWN)
            continue;
        EXPECT_EQ(verdict, c.verdict);
    }
}

// Small sets of the generator's shape that the family's fit once abandoned (298006) or decided
// only after seconds of trying every way to fill two LABs: each is refused, naming a unit, not
// abandoned, and the same twice.
TEST(FitccPlacementFamilyFit, DecidesSmallSetsThatFillTwoLabs)
{
    struct CASE
    {
        const char* name;
        int family;
        FITCC_REF_PROBLEM problem;
        FITCC_REF_VERDICT verdict;  // the reference's (UNKNOWN: left to the fit)
        std::string named;
    };
    std::vector<CASE> cases;
    {
        // A DDIO group on a clear/load pair of its own, a 13-cell chain and four pairs on
        // another: the chain and the pairs need one LAB (17 logic elements), the group the other.
        FITCC_REF_PROBLEM problem{column(2, 16), 0, {}, 2};
        problem.units.push_back(unit_of(FITCC_REF_LUT, 1));
        problem.units.back().builder.insert_or_assign(0, FMAIN_LOCKED_CONSTRAINT(1, 1));
        problem.units.back().preferred.insert_or_assign(0, FMAIN_LOCKED_CONSTRAINT::make_region(1, 2, 1, 2));
        problem.units.push_back(unit_of(FITCC_REF_GROUP, 2, {-1, -1, 1, 1, 1}));
        problem.units.push_back(unit_of(FITCC_REF_CHAIN, 13, {-1, 1, -1, 0, 0}));
        problem.units.back().unregistered = 584;
        for (int i = 0; i < 4; ++i)
            problem.units.push_back(unit_of(FITCC_REF_PAIR, 1, {-1, 0, 0, 0, 0}));
        cases.push_back({"a group, a chain and pairs on two clear/load pairs", 14, problem, FITCC_REF_NO_LAYOUT, "\"u"});
    }
    {
        // A group on a clear of its own, a 12-cell chain and seven pairs on another clear/load
        // pair: the chain's registered cells at both ends put that pair in each LAB it spans.
        FITCC_REF_PROBLEM problem{column(2, 16), 0, {}, 3};
        problem.units.push_back(unit_of(FITCC_REF_GROUP, 1, {-1, -1, -1, 2, -1}));
        problem.units.push_back(unit_of(FITCC_REF_CHAIN, 12, {-1, -1, 1, 0, 0}));
        problem.units.back().unregistered = 500;
        for (int i = 0; i < 7; ++i)
            problem.units.push_back(unit_of(FITCC_REF_PAIR, 1, {-1, 0, 0, 0, 0}));
        cases.push_back({"a group, a chain spanning two LABs and pairs", 53, problem, FITCC_REF_NO_LAYOUT, "\"u"});
    }
    {
        // Five pairs and registers on three clocks, their clock/enable and clear/load pairs
        // such that no split of them over two LABs keeps every LAB's limits.
        FITCC_REF_PROBLEM problem{column(2, 16), 3, {}, 1};
        problem.units.push_back(unit_of(FITCC_REF_REG, 1, {2, 0, -1, 0, -1}));
        problem.units.push_back(unit_of(FITCC_REF_PAIR, 1, {1, 0, 0, -1, -1}));
        problem.units.push_back(unit_of(FITCC_REF_PAIR, 1, {1, -1, 0, 0, -1}));
        problem.units.back().builder.insert_or_assign(1, FMAIN_LOCKED_CONSTRAINT(1, 2));
        problem.units.push_back(unit_of(FITCC_REF_PAIR, 1, {2, 0, -1, 0, 0}));
        problem.units.back().builder.insert_or_assign(0, FMAIN_LOCKED_CONSTRAINT(1, 1, 0));
        problem.units.push_back(unit_of(FITCC_REF_PAIR, 1, {0, 0, 0, 0, 0}));
        cases.push_back({"pairs on three clocks no split over two LABs holds", 15, problem, FITCC_REF_UNKNOWN, "\"u"});
    }
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.verdict != FITCC_REF_UNKNOWN) {
            EXPECT_EQ(FITCC_REF_RULES(c.problem).decide(), c.verdict);
        }
        const std::vector<FITCC_REF_FAMILY_FIT> runs = fitcc_ref_family_fits(c.problem, c.family, 2);
        ASSERT_EQ(runs.size(), 2u);
        for (const FITCC_REF_FAMILY_FIT& run : runs) {
            SCOPED_TRACE(describe(run));
            EXPECT_FALSE(run.fits);
            EXPECT_FALSE(run.internal_error);
            EXPECT_FALSE(fitcc_ref_abandoned(run));
            EXPECT_TRUE(fitcc_ref_names_a_unit(run, c.problem));
            EXPECT_EQ(run.errors, runs.front().errors);
        }
    }
}

// A grid of LABs of sixteen logic elements, X x_min .. x_max by Y y_min .. y_max.
std::vector<FITCC_REF_LAB> grid(int x_min, int x_max, int y_min, int y_max)
{
    std::vector<FITCC_REF_LAB> labs;
    for (int x = x_min; x <= x_max; ++x)
        for (const FITCC_REF_LAB& lab : fitcc_ref_column(x, y_max, y_min, 16))
            labs.push_back(lab);
    return labs;
}

// `domains` clock domains of nine pairs each (their registers on one clock, or with
// `enables` on one clock and an enable of the domain's own), every pair's cell bound to the
// region.
FITCC_REF_PROBLEM domains_in_region(std::vector<FITCC_REF_LAB> labs, int domains, const FMAIN_LOCKED_CONSTRAINT& region,
                                    bool enables = false)
{
    FITCC_REF_PROBLEM problem{std::move(labs), enables ? 1 : domains, {}, enables ? domains : 0};
    for (int d = 0; d < domains; ++d)
        for (int i = 0; i < 9; ++i) {
            problem.units.push_back(enables ? unit_of(FITCC_REF_PAIR, 1, {0, d}) : unit_of(FITCC_REF_PAIR, 1, {d}));
            problem.units.back().binding.insert_or_assign(0, region);
        }
    return problem;
}

// `pairs` pairs laid out tightly over a grid of 16 columns of LABs (sixteen pairs a LAB, column
// by column), the pairs of a LAB on one of four clocks, each pair's cell bound to the region of
// 4 by 4 LABs around the LAB of that layout: the layout lies inside every region.
FITCC_REF_PROBLEM loose_pairs(int pairs)
{
    const int rows = std::max(4, (pairs + 255) / 256);
    FITCC_REF_PROBLEM problem{grid(1, 16, 1, rows), 4, {}};
    for (int i = 0; i < pairs; ++i) {
        const int lab = i / 16;
        const int x = 1 + lab / rows;
        const int y = 1 + lab % rows;
        const int x_min = std::clamp(x - 1, 1, 13);
        const int y_min = std::clamp(y - 1, 1, rows - 3);
        problem.units.push_back(unit_of(FITCC_REF_PAIR, 1, {(x + 2 * y) % 4}));
        problem.units.back().binding.insert_or_assign(0, FMAIN_LOCKED_CONSTRAINT::make_region(x_min, y_min, x_min + 3, y_min + 3));
    }
    return problem;
}

// The sets users write with several clocks in one region, decided (never abandoned): a region
// short of the LABs its clock domains need is refused with the LABs counted (two clocks a LAB:
// a connected group of v domains over e LABs needs e >= v - 1 besides the logic elements), the
// same domains fit with the room they need (exactly that room too, beside pairs without a
// location), and loose regions around a layout and grids filled full fit as the tight layout does.
// Pairs laid out over a grid of `side` x `side` LABs, each LAB holding two runs of consecutive
// pairs on one clock each (one to nine pairs, sixteen at most together), the clocks taken in
// turn from `clocks`; each pair bound to a region of 2 x 2 LABs holding its LAB, at offsets
// drawn from `seed`.  The layout lies inside every region; the regions of a clock overlap those
// of the others everywhere.
FITCC_REF_PROBLEM clock_runs(int side, int clocks, std::uint64_t seed)
{
    FITCC_REF_PROBLEM problem{grid(1, side, 1, side), clocks, {}};
    const auto next = [&](int n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((seed >> 33) % static_cast<std::uint64_t>(n));
    };
    int run = 0;
    for (int x = 1; x <= side; ++x)
        for (int y = 1; y <= side; ++y) {
            const int first = 1 + next(9);
            const int second = 1 + next(std::min(9, 16 - first));
            const int x_min = std::clamp(x - next(2), 1, side - 1);
            const int y_min = std::clamp(y - next(2), 1, side - 1);
            for (const int pairs : {first, second}) {
                for (int i = 0; i < pairs; ++i) {
                    problem.units.push_back(unit_of(FITCC_REF_PAIR, 1, {run % clocks}));
                    problem.units.back().binding.insert_or_assign(
                        0, FMAIN_LOCKED_CONSTRAINT::make_region(x_min, y_min, x_min + 1, y_min + 1));
                }
                ++run;
            }
        }
    return problem;
}

TEST(FitccPlacementFamilyFit, DecidesClockDomainsInOneRegion)
{
    struct CASE
    {
        const char* name;
        int family;
        FITCC_REF_PROBLEM problem;
        unsigned refusal;     // 0: fits
        const char* counted;  // in the refusal
        bool or_fits = false;  // a layout is right too (the refusal is only "not found in time")
    };
    const auto in = [](int x_min, int y_min, int x_max, int y_max) {
        return FMAIN_LOCKED_CONSTRAINT::make_region(x_min, y_min, x_max, y_max);
    };
    const auto unlocated = [](FITCC_REF_PROBLEM problem) {
        for (FITCC_REF_UNIT& unit : problem.units)
            unit.binding.clear();
        return problem;
    };
    const std::vector<FITCC_REF_LAB> wide = grid(20, 40, 4, 13);
    std::vector<CASE> cases;
    cases.push_back({"7 domains in 4 LABs", 14, domains_in_region(grid(1, 3, 1, 3), 7, in(1, 1, 2, 2)), 298003,
                     "need at least 5 LABs for the clk signals they bring (at most 2 in a LAB), but there are 4"});
    cases.push_back({"7 domains in 4 LABs, family 61", 61, domains_in_region(grid(1, 3, 1, 3), 7, in(1, 1, 2, 2)), 298003,
                     "need at least 5 LABs"});
    cases.push_back({"7 domains without a location on a device of 4 LABs", 14,
                     unlocated(domains_in_region(grid(1, 1, 1, 4), 7, in(1, 1, 1, 4))), 298008, "need at least 5 LABs"});
    cases.push_back({"5 domains in 3 LABs", 14, domains_in_region(grid(1, 2, 1, 3), 5, in(1, 1, 1, 3)), 298003,
                     "need at least 4 LABs"});
    cases.push_back({"5 domains in 3 LABs, family 47", 47, domains_in_region(grid(1, 2, 1, 3), 5, in(1, 1, 1, 3)), 298003,
                     "need at least 4 LABs"});
    cases.push_back({"5 domains in 3 LABs, family 61", 61, domains_in_region(grid(1, 2, 1, 3), 5, in(1, 1, 1, 3)), 298003,
                     "need at least 4 LABs"});
    cases.push_back({"5 enables of one clock in 3 LABs", 14, domains_in_region(grid(1, 2, 1, 3), 5, in(1, 1, 1, 3), true),
                     298003, "need at least 4 LABs"});
    cases.push_back({"2 domains in 1 LAB, short of its logic elements", 14, domains_in_region(grid(1, 2, 1, 3), 2, in(1, 1, 1, 1)),
                     298003, "need at least 2 LABs for the 18 atoms their LABs' limits count (at most 16 in a LAB), but there are 1"});
    {
        // Twelve LABs asked to hold domains of 10, 7, 7 and 21 x 8 pairs, every element of them:
        // the domain of ten has no partner of six or fewer, so no layout holds them (counted by
        // their sizes, not rounded).
        FITCC_REF_PROBLEM uneven{grid(1, 5, 1, 4), 24, {}, 0};
        for (int d = 0; d < 24; ++d)
            for (int i = 0; i < (d == 0 ? 10 : d < 3 ? 7 : 8); ++i) {
                uneven.units.push_back(unit_of(FITCC_REF_PAIR, 1, {d}));
                uneven.units.back().binding.insert_or_assign(0, in(1, 1, 4, 3));
            }
        cases.push_back({"domains of 10, 7, 7 and 21 x 8 pairs filling 12 LABs", 14, uneven, 298003,
                         "need at least 13 LABs for the clk signals they bring (at most 2 in a LAB), but there are 12"});
    }
    cases.push_back({"5 domains in the 4 LABs they need", 14, domains_in_region(grid(1, 2, 1, 4), 5, in(1, 1, 1, 4)), 0, ""});
    cases.push_back({"100 domains in 60 LABs", 14, domains_in_region(wide, 100, in(22, 6, 31, 11)), 298003,
                     "need at least 67 LABs"});
    cases.push_back({"100 domains in 66 LABs", 14, domains_in_region(wide, 100, in(22, 6, 32, 11)), 298003,
                     "need at least 67 LABs"});
    cases.push_back({"100 domains in 68 LABs", 14, domains_in_region(wide, 100, in(22, 8, 38, 11)), 0, ""});
    cases.push_back({"30 domains in the 20 LABs they need", 14, domains_in_region(grid(1, 6, 1, 5), 30, in(1, 1, 5, 4)), 0, ""});
    cases.push_back({"4,000 pairs in loose regions", 14, loose_pairs(4000), 0, ""});
    cases.push_back({"5,000 pairs in loose regions, family 61", 61, loose_pairs(5000), 0, ""});
    {
        // Every LAB of a grid filled, each pair bound to a region of 4 x 4 LABs (3 x 4 on a grid
        // of three columns) reaching three rows below its LAB: first fit in the order of the
        // candidates leaves the lowest pairs without a place, and long chains of moves make room.
        FITCC_REF_LOOSE_SHAPE full;
        full.columns = 3;
        full.rows = 10;
        full.pairs = 480;
        full.dy = 3;
        cases.push_back({"480 pairs filling 3 x 10 LABs in loose regions", 14, fitcc_ref_loose_problem(full), 0, ""});
        full = {5, 10, 800, 16, 0, 1, 3, 0};
        cases.push_back({"800 pairs filling 5 x 10 LABs in loose regions", 14, fitcc_ref_loose_problem(full), 0, ""});
    }
    {
        // Domains filling a region exactly to their need (three domains over two LABs: 9 + 7 and
        // 2 + 9 logic elements), beside the rest of a design: pairs without a location on a clock
        // of their own, more than the LABs outside the region need.  The pairs left outside
        // must not take the room the domains need.
        const auto exact = [](int domains, int width, int margin, int free_pairs, bool by_enable) {
            FITCC_REF_DOMAINS_SHAPE shape;
            shape.domains = domains;
            shape.labs = fitcc_ref_domains_need(shape);
            shape.width = width;
            shape.right = margin;
            shape.above = margin;
            shape.free_pairs = free_pairs;
            shape.by_enable = by_enable;
            return fitcc_ref_domains_problem(shape);
        };
        cases.push_back({"150 domains filling 10 x 10 LABs, beside 1,650 pairs", 14, exact(150, 10, 9, 1650, false), 0, ""});
        cases.push_back({"60 enables of one clock filling 10 x 4 LABs, beside 1,200 pairs", 14, exact(60, 10, 8, 1200, true), 0, ""});
        cases.push_back({"60 domains filling 10 x 4 LABs, beside 1,200 pairs, family 61", 61, exact(60, 10, 8, 1200, false), 0, ""});
        // A region of 16 x 16 LABs filled full, with room around it for the rest.
        FITCC_REF_DOMAINS_SHAPE one;
        one.domains = 1;
        one.pairs = one.last = 256 * 16;
        one.labs = 256;
        one.width = 16;
        one.right = one.above = 6;
        one.free_pairs = 64;
        cases.push_back({"4,096 pairs filling a region of 16 x 16 LABs", 14, fitcc_ref_domains_problem(one), 0, ""});
        // Loose regions of 3 x 3 LABs, each pair's own around its LAB of a layout filling all but
        // a few LABs of the grid, on one clock.
        FITCC_REF_LOOSE_SHAPE loose;
        loose.columns = 10;
        loose.rows = 32;
        loose.pairs = 5000;
        loose.clocks = 1;
        loose.side = 3;
        loose.scatter = 1;
        cases.push_back({"5,000 pairs in loose regions of 3 x 3 LABs on one clock", 14, fitcc_ref_loose_problem(loose), 0, ""});
        // A grid filled to its last logic element, pairs on three clocks in regions reaching three
        // columns left and a row below.
        cases.push_back({"400 pairs on three clocks filling 5 x 5 LABs, family 47", 47,
                         fitcc_ref_loose_problem(FITCC_REF_LOOSE_SHAPE{5, 5, 400, 16, 3, 3, 1, 0}), 0, ""});
        // Runs of pairs on six clocks in regions of 2 x 2 LABs: a LAB the pass filled with two
        // clocks early must give one of them up to a later unit whose LABs all hold two.
        cases.push_back({"689 pairs in runs on six clocks over 8 x 8 LABs in regions of 2 x 2", 14, clock_runs(8, 6, 1), 0, ""});
    }
    {
        // Carry chains without a location, each preferring a LAB of eight logic elements (their
        // cells fill it; a chain goes past no LAB that short) that the pair bound to it and to
        // the LAB of one element beside it takes first: the pass over the units without a
        // location finds no place for any chain, and each round that makes one of them a unit of
        // the search makes room for that one alone.  More chains than rounds: when the rounds
        // run out with a layout there (each pair beside, each chain in its LAB), what is left
        // was not found in time, not shown to have no place.
        FITCC_REF_PROBLEM problem;
        constexpr int COLUMNS = 5;
        constexpr int ROWS = 13;
        for (int x = 1; x <= 2 * COLUMNS; ++x)
            for (const FITCC_REF_LAB& lab : fitcc_ref_column(x, ROWS, 1, x % 2 == 1 ? 8 : 1))
                problem.labs.push_back(lab);
        for (int x = 1; x <= 2 * COLUMNS; x += 2)
            for (int y = 1; y <= ROWS; ++y) {
                problem.units.push_back(unit_of(FITCC_REF_PAIR, 1));
                problem.units.back().binding.insert_or_assign(0, in(x, y, x + 1, y));
            }
        for (int x = 1; x <= 2 * COLUMNS; x += 2)
            for (int y = 1; y <= ROWS; ++y) {
                problem.units.push_back(unit_of(FITCC_REF_CHAIN, 8));
                problem.units.back().unregistered = ~std::uint64_t{0};
                problem.units.back().preferred.insert_or_assign(0, FMAIN_LOCKED_CONSTRAINT(x, y, 0));
            }
        cases.push_back({"65 chains without a location, each in a LAB a pair takes first", 14, problem, 298006,
                         "was abandoned when its work ran out", true});
    }
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<FITCC_REF_FAMILY_FIT> runs = fitcc_ref_family_fits(c.problem, c.family, 1);
        ASSERT_EQ(runs.size(), 1u);
        const FITCC_REF_FAMILY_FIT& run = runs.front();
        SCOPED_TRACE(describe(run).substr(0, 600) + "\n  after " + std::to_string(run.cpu_seconds) + " s of CPU");
        EXPECT_FALSE(run.internal_error);
        if (!c.or_fits || !run.fits) {
            EXPECT_EQ(run.fits, c.refusal == 0);
        }
        EXPECT_EQ(run.fault, "");
        if (c.refusal != 0 && !run.fits) {
            EXPECT_EQ(run.error_ids, std::vector<unsigned>{c.refusal});
            EXPECT_TRUE(fitcc_ref_names_a_unit(run, c.problem));
            EXPECT_NE(run.errors.empty() ? std::string::npos : run.errors.front().find(c.counted), std::string::npos);
        }
    }
}

RC_GTEST_PROP(FitccPlacementProperty, TheFitAgreesWithTheReferenceOnSmallSets, ())
{
    const std::vector<int> choices = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 256));
    check_fits_of(choices, 14);
}

// The same on the other families of the plug-in, fewer sets each.
RC_GTEST_PROP(FitccPlacementProperty, TheFitAgreesWithTheReferenceOnEveryFamily, ())
{
    const int family = *rc::gen::element(15, 17, 47, 53, 61);
    const std::vector<int> choices = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 256));
    check_fits_of(choices, family);
}

// LABs whose register sites are of an element of their own (those beside the pins), which the
// device lets registers take: they hold lone registers, the registers of pairs, chains and
// groups as any other LAB does, and count for the LAB's limits.
RC_GTEST_PROP(FitccPlacementProperty, RegisterSitesOfTheirOwnElementHoldRegisters, ())
{
    const std::vector<int> choices = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 256));
    check_fits_of(choices, 14, true);
}

}  // namespace
