// The fitter framework's placement under the plug-in's LAB rule, on devices and designs made from
// the input, against the reference of the placement tests (fitcc_placement_reference.h), which
// decides by a count of the LABs clock domains need, a layout it builds and reads legal, or an
// exact search of its own within a bound of work: one LAB of sixteen logic elements,
// a column of two, or up to six small LABs whole or with gaps, some with register sites of their
// own element; up to ten units (LUT/register pairs, carry chains with registers on all, some or
// none of their cells, lone LUTs and registers, DDIO register groups of one to four registers),
// registers on up to three clocks and three control pins (enables, clears, loads), the users'
// locations (exact, partial, regions; through the builder and through the design) and other
// sources' locations.
//
// Byte 0, bit 0: fit the design twice on one world (the refit starts from the user's locations
// again and must answer as the first fit did); bits 1 and 2, the shape: 0 and 1 the small sets
// above, 2 clock domains of pairs in one rectangular region of as many LABs as they need, one
// fewer or one more (up to eight domains of up to sixteen pairs; now and then filling the region
// exactly, three domains of nine or ten pairs over two LABs, and now and then beside pairs without
// a location on a clock of their own), 3 pairs in loose regions of 4 x 4 or 3 x 3 LABs around a
// tight layout, alike or each at offsets of its own (a grid of up to 4 x 4 LABs, now and then
// filled to its last logic element on three clocks).  Every later byte is one choice of the
// generator (the byte modulo the number of choices; 0 once the input is used up).
//
// The plug-in's rule (FHULM_LAB_RULE) is registered as the plug-in registers it for a fit.  Each
// input: where the reference decides, the fit succeeds exactly when it finds a layout; a fit that
// succeeds places every atom and pin, each inside its binding locations, in a layout of its unit
// (the chain layout, groups in one LAB), one atom a site and within every LAB-wide limit (the
// reference's own reading), and passes the plug-in's post-fit checks (check_labs_are_legal,
// check_carry_chains); a refusal posts an error naming a unit, and no fit ends in an internal
// error, nor in an abandoned search (298006), whether the reference decides or not.  Anything
// else traps.
#include "fitcc_placement_family_fit.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace
{

[[noreturn]] void fail(const char* what, const FITCC_REF_PROBLEM& problem, const FITCC_REF_FAMILY_FIT& run)
{
    std::fprintf(stderr, "%s\n%s%s%s\n", fitcc_ref_describe(problem).c_str(), what, run.fault.empty() ? "" : ": ", run.fault.c_str());
    for (const std::string& text : run.errors)
        std::fprintf(stderr, "  %s\n", text.c_str());
    __builtin_trap();
}

void pellory_placement_fuzz_run(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 1;
    const auto next = [&](int n) { return n <= 1 || at >= size ? 0 : static_cast<int>(data[at++] % static_cast<unsigned>(n)); };
    const int shape = (data[0] >> 1) & 3;
    const FITCC_REF_PROBLEM problem = shape == 2   ? fitcc_ref_draw_domains_problem(next, 8)
                                      : shape == 3 ? fitcc_ref_draw_loose_problem(next, 4)
                                                   : fitcc_ref_draw_family_problem(next);
    const FITCC_REF_VERDICT verdict = FITCC_REF_RULES(problem).decide();
    std::string error;
    const std::vector<FITCC_REF_FAMILY_FIT> runs = fitcc_ref_family_fits(problem, 14, (data[0] & 1) != 0 ? 2 : 1, &error);
    if (runs.empty()) {
        std::fprintf(stderr, "the world was not installed: %s\n", error.c_str());
        __builtin_trap();
    }
    for (const FITCC_REF_FAMILY_FIT& run : runs) {
        if (run.internal_error)
            fail("an internal error", problem, run);
        if (verdict != FITCC_REF_UNKNOWN && run.fits != (verdict == FITCC_REF_LAYOUT))
            fail(run.fits ? "the fit succeeded, the reference proves no layout" : "the fit failed, the reference finds a layout", problem, run);
        if (run.fits && !run.fault.empty())
            fail("the fit is not legal", problem, run);
        if (!run.fits && !fitcc_ref_names_a_unit(run, problem))
            fail("a refusal that names no unit", problem, run);
        if (!run.fits && fitcc_ref_abandoned(run))
            fail("an abandoned search", problem, run);
        if (run.fits != runs.front().fits)
            fail("the refit answers otherwise", problem, run);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 1024)
        return 0;
    pellory_placement_fuzz_run(data, size);
    return 0;
}
