// The entry of the fitter plug-in: the suite's fitter loads the plug-in and calls fhulm_execute
// once per fitter run with the compiler facade of the running compile.  The plug-in installs its
// family expert and utilities into the fitter framework, runs the fitter, removes them again
// and answers the fitter's result.  A call without the fitter's environment (FITCC_ENV) or
// without a current device (DMGR_UTILITY) installs nothing, posts a non-fatal internal error
// naming what is missing and answers false.
#pragma once

#include "pellory_export.h"

class CMP_FACADE;

extern "C" PELLORY_EXPORT bool fhulm_execute(CMP_FACADE* facade);
