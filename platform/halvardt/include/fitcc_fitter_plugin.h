// Running a family's fitter plug-in as the suite's fitter does: the module is loaded once per
// path (kept loaded for the life of the process, as the fitter keeps its plug-ins) and its entry
// "fhulm_execute" is called with the compiler facade of the running compile.  The module is
// opened through the walk and loaded from what was opened (suite_code_open.h): a run as the
// superuser loads one only from a place no other user controls, and refuses the rest with why.  The
// environment of the fit must be current (fitcc_env_builder.h).
//
// A fatal internal error that ends the fit is caught here, as the fitter catches it: the run
// answers false and names the error.  A module that cannot be loaded, or has no entry, or a
// call without a current environment, is refused with the reason and nothing is called.
#pragma once

#include "fitcc_msgr.h"

#include <string>

class CMP_FACADE;

struct FITCC_PLUGIN_RUN
{
    bool called = false;          // the entry ran (to its end or to an internal error)
    bool result = false;          // what it answered; false after an internal error
    bool internal_error = false;  // a fatal internal error ended it
    std::string error;            // why it was not called, or the internal error's text
};

HALVARDT_EXPORT FITCC_PLUGIN_RUN fitcc_run_fitter_plugin(const std::string& module_path, CMP_FACADE* facade);
