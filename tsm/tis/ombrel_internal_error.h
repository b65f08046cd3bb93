// Internal-error reports of the timing service, module tag "TIS" (see suite_internal_error.h for
// the forms and how the source file is named).  The tag is also the library's memory tag and
// the component of its debug traces.
#pragma once

#include "suite_internal_error.h"

#define TIS_MODULE_TAG "TIS"

#define TIS_INTERNAL_ERROR(text) SUITE_INTERNAL_ERROR(TIS_MODULE_TAG, text)
#define TIS_INTERNAL_ERROR_NON_FATAL(text) SUITE_INTERNAL_ERROR_NON_FATAL(TIS_MODULE_TAG, text)
#define TIS_ASSERT(condition) SUITE_ASSERT_TEXT(TIS_MODULE_TAG, condition, #condition)
#define TIS_CHECK(condition) SUITE_CHECK_TEXT(TIS_MODULE_TAG, condition, #condition)
