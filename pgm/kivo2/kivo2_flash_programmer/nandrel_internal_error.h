// Internal-error reports of the soft-processor flash programmer, module tag "KIVO2" (see
// suite_internal_error.h for the forms and how the source file is named).
#pragma once

#include "suite_internal_error.h"

#define KIVO2_MODULE_TAG "KIVO2"

#define KIVO2_INTERNAL_ERROR(text) SUITE_INTERNAL_ERROR(KIVO2_MODULE_TAG, text)
#define KIVO2_INTERNAL_ERROR_NON_FATAL(text) SUITE_INTERNAL_ERROR_NON_FATAL(KIVO2_MODULE_TAG, text)
#define KIVO2_ASSERT(condition) SUITE_ASSERT_TEXT(KIVO2_MODULE_TAG, condition, #condition)
#define KIVO2_CHECK(condition) SUITE_CHECK_TEXT(KIVO2_MODULE_TAG, condition, #condition)
