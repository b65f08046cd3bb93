// The fitter framework's placement under the plug-in's LAB rule, on devices and designs made from
// the input, against the plain reference of the placement tests (fitcc_placement_reference.h),
// which tries every layout: LABs in one or two columns, whole or with gaps (logic elements
// missing), LUT/register pairs, carry chains, lone LUTs and registers, DDIO register groups,
// registers on up to three clocks, the users' locations (exact, partial, regions; through the
// builder and through the design) and other sources' locations.
//
// Byte 0, bit 0: LABs of sixteen logic elements (one column of one or two, up to four units);
// clear: up to six LABs of up to four logic elements and up to six units.  Every later byte is one
// choice of the generator (the byte modulo the number of choices; 0 once the input is used up).
// Sizes stay within what the reference decides in milliseconds.
//
// The plug-in's rule (FHULM_LAB_RULE) is registered as the plug-in registers it for a fit.  Each
// input: the fit succeeds exactly when the reference finds a layout; a fit places every atom,
// each inside its binding locations, in a layout of its unit, one atom a site and within the
// LAB-wide limit (the reference's own reading), and passes the plug-in's LAB check
// (FHULM_POST_FIT_CHECKER::check_labs_are_legal); a refusal posts an error.  Anything else traps.
#include "fhulm_main_post_fit_checker.h"
#include "fitcc_lab_rule.h"
#include "fitcc_placement_reference.h"
#include "msg.h"
#include "msg_test.h"
#include "pemberlyn_test.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace
{

void pellory_placement_fuzz_run(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 1;
    const auto next = [&](int n) { return n <= 1 || at >= size ? 0 : static_cast<int>(data[at++] % static_cast<unsigned>(n)); };
    const FITCC_REF_PROBLEM problem = fitcc_ref_draw_problem(next, (data[0] & 1) != 0);
    const bool some_layout = FITCC_REF_RULES(problem).some_layout_holds();

    fmain_test_reset();
    FITCC_REF_WORLD world(problem, 14);
    if (!world.installed) {
        std::fprintf(stderr, "the world was not installed: %s\n", world.error.c_str());
        __builtin_trap();
    }
    FITCC_REF_EXPERT expert(world.groups);
    FITCC_ENV::set_family_expert(&expert);
    FITCC_LAB_RULE::register_rule(&FHULM_LAB_RULE::instance());
    MSG_TEST_CAPTURE capture;
    const bool fits = FITCC_EXPERT(nullptr, 0).invoke_fitter();
    FITCC_LAB_RULE::register_rule(nullptr);
    FITCC_ENV::set_family_expert(nullptr);
    int errors = 0;
    for (const MSG_TEST_RECORD& record : capture.messages())
        errors += record.kind == MSG_TEST_ERROR ? 1 : 0;
    if (fits != some_layout) {
        std::fprintf(stderr, "the fit %s, the reference finds %s\n", fits ? "succeeded" : "failed",
                     some_layout ? "a layout" : "none");
        for (const MSG_TEST_RECORD& record : capture.messages())
            std::fprintf(stderr, "  %u %s\n", record.id, record.text.c_str());
        __builtin_trap();
    }
    if (!fits) {
        if (errors == 0)
            __builtin_trap();  // a refusal that says nothing
    } else {
        const std::string fault = FITCC_REF_RULES(problem).fault_of(world.placement());
        if (!fault.empty() || !world.clock_pins_placed()) {
            std::fprintf(stderr, "%s\n", fault.empty() ? "a clock pin is not placed" : fault.c_str());
            __builtin_trap();
        }
        FHULM_POST_FIT_CHECKER(world.env.get_env()).check_labs_are_legal();  // a violation throws
    }
    fmain_test_reset();
    msg_test_clear_messages();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 1024)
        return 0;
    try {
        pellory_placement_fuzz_run(data, size);
    } catch (const MSG_FATAL_INTERNAL_ERROR& error) {
        std::fprintf(stderr, "%s\n", error.what());
        __builtin_trap();  // a placement the search took failed the LAB check, or the search stopped
    }
    return 0;
}
