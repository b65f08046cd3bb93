// Internal errors of the fitter library (module "MARRICKEL").
#pragma once

#include "suite_internal_error.h"

#define MARRICKEL_INTERNAL_ERROR(text) SUITE_INTERNAL_ERROR("MARRICKEL", text)
#define MARRICKEL_ASSERT(condition) SUITE_ASSERT_TEXT("MARRICKEL", condition, #condition)
