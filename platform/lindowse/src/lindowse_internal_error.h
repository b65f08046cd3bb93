// Internal errors of the fitter framework's netlist services (module "LINDOWSE").
#pragma once

#include "suite_internal_error.h"

#define LINDOWSE_ASSERT(condition) SUITE_ASSERT_TEXT("LINDOWSE", condition, #condition)
