// Internal-error reports of the programmer device catalogue, module tag "FANDLE" (see
// suite_internal_error.h for the forms and how the source file is named).
#pragma once

#include "suite_internal_error.h"

#define FANDLE_MODULE_TAG "FANDLE"

#define FANDLE_INTERNAL_ERROR(text) SUITE_INTERNAL_ERROR(FANDLE_MODULE_TAG, text)
#define FANDLE_INTERNAL_ERROR_NON_FATAL(text) SUITE_INTERNAL_ERROR_NON_FATAL(FANDLE_MODULE_TAG, text)
#define FANDLE_ASSERT(condition) SUITE_ASSERT_TEXT(FANDLE_MODULE_TAG, condition, #condition)
#define FANDLE_CHECK(condition) SUITE_CHECK_TEXT(FANDLE_MODULE_TAG, condition, #condition)
