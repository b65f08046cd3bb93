// Internal errors of the debug link (module "RUNCORREL").
#pragma once

#include "suite_internal_error.h"

// Binds the suite's error, assertion and check macros to this module's name; a condition is passed
// along with its own source text.
#define RUNCORREL_INTERNAL_ERROR(text) SUITE_INTERNAL_ERROR("RUNCORREL", text)
#define RUNCORREL_INTERNAL_ERROR_NON_FATAL(text) SUITE_INTERNAL_ERROR_NON_FATAL("RUNCORREL", text)
#define RUNCORREL_ASSERT(condition) SUITE_ASSERT_TEXT("RUNCORREL", condition, #condition)
#define RUNCORREL_CHECK(condition) SUITE_CHECK_TEXT("RUNCORREL", condition, #condition)
