// Test interface of the fitter framework: the script of the driver's invoke_fitter.  Scripted refusals of the
// director and results of recorded calls go through pemberlyn_test.h under the class
// "FITCC_PLACEMENT_DIRECTOR" (operations "may_add_location_constraint",
// "add_location_constraint", "remove_all_snapshots_and_refresh_constraints_from_netlist"):
// a scripted value other than 0 is a refusal with that FITCC_FAIL_REASON_ENUM for the first
// two, and the refresh's result for the last.  Not for library code.
#pragma once

#include "fitcc_env.h"
#include "fitcc_env_builder.h"
#include "pemberlyn_test.h"

#include <memory>
#include <string>
#include <vector>

// The tests build their fits with the installed builder.
using FITCC_TEST_ENV_BUILDER = FITCC_ENV_BUILDER;

// One step of the driver's script.
struct FITCC_TEST_INVOKE_STEP
{
    enum KIND
    {
        SLOT,                      // call the family expert's slot `slot` (2 .. 12; 1 sets the result)
        PLACE,                     // apply the director's constraints and place the design (fitcc_env.h)
        REPLACE_DELAY_CHAIN_UTIL,  // delete the delay-chain utility, install a framework one
        REPLACE_CLOCK_SKEW_UTIL,   // the same for the clock-skew utility
        DROP_VPR_FACADE            // delete the VPR facade and clear it
    };
    KIND kind;
    int slot = 0;
};

// The script of the next invoke_fitter calls (empty: the default flow).
HALVARDT_EXPORT void fitcc_test_set_invoke_script(const std::vector<FITCC_TEST_INVOKE_STEP>& script);
