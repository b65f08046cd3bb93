// A fit of a reference problem (fitcc_placement_reference.h) under the family's LAB rule, as the
// family's plug-in registers it, followed by every check of its result: the reference's own
// reading of the placement (every atom placed, sites, chain layouts, groups in one LAB, binding
// locations, the LAB-wide limits), every pin placed, and the family's post-fit checks
// (check_labs_are_legal, check_carry_chains) on a current device whose die has the grid's sites.
// The family's checks stop with a fatal internal error on a violation; it is caught and kept as
// the fit's fault.  Shared by the placement's property test and its fuzz target (links the
// plug-in's objects and the device stand-ins' test interfaces; no GoogleTest here).
#pragma once

#include "dev_test.h"
#include "dmgr_test.h"
#include "fhulm_main_post_fit_checker.h"
#include "fitcc_lab_rule.h"
#include "fitcc_placement_reference.h"
#include "msg.h"
#include "msg_test.h"
#include "pemberlyn_test.h"

#include <time.h>

#include <string>
#include <vector>

// One fit of the world: its answer, its errors ("<id> <text>", internal errors too), and what
// is wrong with the result ("" when nothing is; only a fit that succeeded is read).
struct FITCC_REF_FAMILY_FIT
{
    bool fits = false;
    std::vector<unsigned> error_ids;
    std::vector<std::string> errors;
    bool internal_error = false;
    std::string fault;
    double cpu_seconds = 0;  // the process's processor time in the fit alone
};

// `fits` fits of the problem, one after the other on one world (a refit starts from the user's
// locations again); empty when the world could not be installed (the reason in `error`).
inline std::vector<FITCC_REF_FAMILY_FIT> fitcc_ref_family_fits(const FITCC_REF_PROBLEM& problem, int family, int fits,
                                                                std::string* error = nullptr)
{
    std::vector<FITCC_REF_FAMILY_FIT> runs;
    fmain_test_reset();
    {
        FITCC_REF_WORLD world(problem, family);
        if (!world.installed) {
            if (error != nullptr)
                *error = world.error;
            fmain_test_reset();
            return runs;
        }
        // The die of the current device: one site per location of the grid, by its index.
        DEV_TEST_DEVICE_BUILDER die;
        die.create_basic_info(static_cast<DEV_FAMILY_ENUM>(family), static_cast<DEV_DEVICE_ENUM>(1), 1);
        die.create_die_info();
        const FITCC_DEVICE* device = world.env.get_env()->get_device();
        for (std::size_t index = 0; index < device->get_location_count(); ++index) {
            int x = 0;
            int y = 0;
            int z = 0;
            if (device->get_location(static_cast<int>(index), x, y, z))
                die.add_die_site(static_cast<unsigned>(index), device->get_sub_location_type(x, y, z), "LE",
                                 {{static_cast<DEV_LOCATION_ENUM>(13), x},
                                  {static_cast<DEV_LOCATION_ENUM>(14), y},
                                  {static_cast<DEV_LOCATION_ENUM>(15), z}});
        }
        dmgr_test_set_current_device(die.build());
        FITCC_REF_EXPERT expert(world.groups);
        FITCC_ENV::set_family_expert(&expert);
        FITCC_LAB_RULE::register_rule(&FHULM_LAB_RULE::instance());
        const FITCC_REF_RULES rules(problem);
        for (int f = 0; f < fits; ++f) {
            FITCC_REF_FAMILY_FIT run;
            MSG_TEST_CAPTURE capture;
            try {
                const auto cpu = [] {
                    timespec now{};
                    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
                    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
                };
                const double start = cpu();
                run.fits = FITCC_EXPERT(nullptr, 0).invoke_fitter();
                run.cpu_seconds = cpu() - start;
                if (run.fits) {
                    run.fault = rules.fault_of(world.placement());
                    if (run.fault.empty() && !world.clock_pins_placed())
                        run.fault = "a pin is not placed";
                    FHULM_POST_FIT_CHECKER checker(world.env.get_env());
                    checker.check_labs_are_legal();
                    checker.check_carry_chains();
                }
            } catch (const MSG_FATAL_INTERNAL_ERROR& fatal) {
                run.internal_error = true;
                run.fault = std::string("fatal internal error: ") + fatal.what();
            }
            for (const MSG_TEST_RECORD& record : capture.messages())
                if (record.kind == MSG_TEST_ERROR || record.kind == MSG_TEST_INTERNAL_ERROR) {
                    run.internal_error = run.internal_error || record.kind == MSG_TEST_INTERNAL_ERROR;
                    run.error_ids.push_back(record.id);
                    run.errors.push_back(std::to_string(record.id) + " " + record.text);
                }
            runs.push_back(run);
        }
        FITCC_LAB_RULE::register_rule(nullptr);
        FITCC_ENV::set_family_expert(nullptr);
    }
    dmgr_test_reset();
    fmain_test_reset();
    msg_test_clear_messages();
    return runs;
}

// Whether a refusal's text names an atom of one of the problem's units ("u<n>|...").
inline bool fitcc_ref_names_a_unit(const FITCC_REF_FAMILY_FIT& run, const FITCC_REF_PROBLEM& problem)
{
    for (const std::string& text : run.errors)
        for (std::size_t u = 0; u < problem.units.size(); ++u)
            if (text.find("\"u" + std::to_string(u) + "|") != std::string::npos)
                return true;
    return false;
}

// Whether the fit was refused because its search's work ran out (298006).
inline bool fitcc_ref_abandoned(const FITCC_REF_FAMILY_FIT& run)
{
    for (const unsigned id : run.error_ids)
        if (id == 298006)
            return true;
    return false;
}
