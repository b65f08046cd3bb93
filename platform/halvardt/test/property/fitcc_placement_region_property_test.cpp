// The fitter framework's placement under the family's LAB rule against the reference of the
// placement tests (fitcc_placement_reference.h) on the shapes users write with several clocks in
// a region: clock domains of pairs bound to one rectangular region of as many LABs as they need
// (now and then filling it exactly, three domains over two LABs), one fewer or one more, now and
// then beside pairs without a location, and pairs each bound to a loose region of 4 x 4 or 3 x 3
// LABs around the LAB of a tight layout (now and then a grid filled full on three clocks).  Each
// set is decided: it fits when the reference builds a layout, is refused when the reference's
// count proves that none exists, and is never abandoned (298006), whatever the reference answers;
// a fit is legal by the reference's reading and the family's post-fit checks, and a refit answers
// as the first fit.  RC_PARAMS="max_success=..." runs more sets, "max_size=..." larger ones: up to 12
// domains and loose grids of up to 4 x 4 LABs by default, past a size of 100 up to a domain for
// every eight of the size and grids of a twentieth of it a side.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include "fitcc_placement_family_fit.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace
{

std::string fitcc_region_describe_run(const FITCC_REF_FAMILY_FIT& run)
{
    std::string text = run.fits ? "fits" : "refused";
    if (!run.fault.empty())
        text += " (" + run.fault + ")";
    for (const std::string& error : run.errors)
        text += "\n  " + error;
    return text;
}

void fitcc_region_check(const FITCC_REF_PROBLEM& problem, int family)
{
    RC_LOG() << "family " << family << ": " << fitcc_ref_describe(problem) << "\n";
    const FITCC_REF_VERDICT verdict = FITCC_REF_RULES(problem).decide();
    RC_CLASSIFY(verdict == FITCC_REF_LAYOUT, "a layout");
    RC_CLASSIFY(verdict == FITCC_REF_NO_LAYOUT, "no layout");
    RC_CLASSIFY(verdict == FITCC_REF_UNKNOWN, "undecided");
    std::string error;
    const std::vector<FITCC_REF_FAMILY_FIT> runs = fitcc_ref_family_fits(problem, family, 2, &error);
    RC_ASSERT(runs.size() == 2u);
    for (const FITCC_REF_FAMILY_FIT& run : runs) {
        RC_LOG() << fitcc_region_describe_run(run) << "\n";
        RC_ASSERT(!run.internal_error);
        RC_ASSERT(!fitcc_ref_abandoned(run));
        if (verdict != FITCC_REF_UNKNOWN)
            RC_ASSERT(run.fits == (verdict == FITCC_REF_LAYOUT));
        if (run.fits)
            RC_ASSERT(run.fault == "");
        else
            RC_ASSERT(fitcc_ref_names_a_unit(run, problem));
        RC_ASSERT(run.fits == runs.front().fits);
    }
}

// RapidCheck's size of the case (0 .. max_size - 1).
int fitcc_region_size()
{
    return *rc::gen::withSize([](int size) { return rc::gen::just(size); });
}

std::function<int(int)> fitcc_region_source(const std::vector<int>& choices, std::size_t& at)
{
    return [&choices, &at](int n) { return n <= 1 || at >= choices.size() ? 0 : choices[at++] % n; };
}

// The reference's count and construction on the shapes whose answer is known by hand: seven
// domains of nine pairs need five LABs, five need four, thirty need twenty, a hundred need 67 and
// three hundred 200
// (the best split of the domains into parts of two or three over as many LABs less one); one LAB
// fewer is refused, the LABs needed fit; a loose region around a tight layout fits.
TEST(FitccPlacementRegionReference, CountsTheLabsClockDomainsNeed)
{
    struct CASE
    {
        int domains;
        int pairs;
        int need;
    };
    for (const CASE& c : {CASE{7, 9, 5}, CASE{5, 9, 4}, CASE{30, 9, 20}, CASE{100, 9, 67}, CASE{300, 9, 200}, CASE{2, 16, 2}, CASE{3, 1, 2},
                          CASE{4, 12, 3}, CASE{9, 5, 5}}) {
        SCOPED_TRACE(std::to_string(c.domains) + " domains of " + std::to_string(c.pairs));
        FITCC_REF_DOMAINS_SHAPE shape;
        shape.domains = c.domains;
        shape.pairs = c.pairs;
        shape.last = c.pairs;
        EXPECT_EQ(fitcc_ref_domains_need(shape), c.need);
        for (const bool by_enable : {false, true}) {
            shape.by_enable = by_enable;
            shape.labs = c.need - 1;
            shape.right = 1;
            EXPECT_EQ(FITCC_REF_RULES(fitcc_ref_domains_problem(shape)).decide(), FITCC_REF_NO_LAYOUT);
            shape.labs = c.need;
            EXPECT_EQ(FITCC_REF_RULES(fitcc_ref_domains_problem(shape)).decide(), FITCC_REF_LAYOUT);
        }
    }
    // Seven domains of nine on three clocks and enables of their own alike are seven domains.
    FITCC_REF_DOMAINS_SHAPE shape;
    shape.labs = 4;
    shape.width = 2;
    FITCC_REF_PROBLEM problem = fitcc_ref_domains_problem(shape);
    for (FITCC_REF_UNIT& unit : problem.units) {
        unit.control.enable = unit.clock;
        unit.clock %= 3;
    }
    problem.controls = 7;
    EXPECT_EQ(FITCC_REF_RULES(problem).decide(), FITCC_REF_NO_LAYOUT);
    // A pair without a clock or an enable counts for no domain: 4 x 9 pairs on four clocks and
    // nine on none fit three LABs only by its count of logic elements, so no count refuses them.
    shape = {};
    shape.domains = 5;
    shape.labs = 3;
    problem = fitcc_ref_domains_problem(shape);
    for (std::size_t u = 36; u < problem.units.size(); ++u)
        problem.units[u].clock = -1;
    EXPECT_FALSE(FITCC_REF_RULES(problem).domains_lack_labs());
    EXPECT_EQ(FITCC_REF_RULES(problem).decide(), FITCC_REF_LAYOUT);
    for (const int clocks : {0, 1, 3}) {
        FITCC_REF_LOOSE_SHAPE loose;
        loose.columns = 6;
        loose.rows = 5;
        loose.clocks = clocks;
        loose.pairs = 30 * 16;
        EXPECT_EQ(FITCC_REF_RULES(fitcc_ref_loose_problem(loose)).decide(), FITCC_REF_LAYOUT);
    }
}

// On small domain sets the count and the construction agree with the reference's exact search
// wherever the search decides.
RC_GTEST_PROP(FitccPlacementRegionProperty, TheCountAgreesWithTheExactSearch, ())
{
    const std::vector<int> choices = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 256));
    std::size_t at = 0;
    const FITCC_REF_PROBLEM problem = fitcc_ref_draw_domains_problem(fitcc_region_source(choices, at), 4, 6, true);
    RC_LOG() << fitcc_ref_describe(problem) << "\n";
    const FITCC_REF_RULES rules(problem);
    const FITCC_REF_VERDICT searched = rules.decide_by_search(20000);
    RC_CLASSIFY(searched == FITCC_REF_UNKNOWN, "the search undecided");
    if (searched != FITCC_REF_UNKNOWN)
        RC_ASSERT(rules.decide() == searched);
}

RC_GTEST_PROP(FitccPlacementRegionProperty, ClockDomainsInOneRegionAreDecided, ())
{
    const int family = *rc::gen::element(14, 15, 17, 47, 53, 61);
    const std::vector<int> choices = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 256));
    std::size_t at = 0;
    fitcc_region_check(fitcc_ref_draw_domains_problem(fitcc_region_source(choices, at), std::max(12, fitcc_region_size() / 8)), family);
}

RC_GTEST_PROP(FitccPlacementRegionProperty, LooseRegionsAroundATightLayoutFit, ())
{
    const int family = *rc::gen::element(14, 15, 17, 47, 53, 61);
    const std::vector<int> choices = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 256));
    std::size_t at = 0;
    fitcc_region_check(fitcc_ref_draw_loose_problem(fitcc_region_source(choices, at), std::max(4, fitcc_region_size() / 20)), family);
}

}  // namespace
