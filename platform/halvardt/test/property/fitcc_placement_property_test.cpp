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
