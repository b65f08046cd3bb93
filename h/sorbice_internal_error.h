// Internal-error reports of the device string translator, module tag "DSTR" (see
// suite_internal_error.h for the forms and how the source file is named).
#pragma once

#include "suite_internal_error.h"

#define DSTR_MODULE_TAG "DSTR"

#define DSTR_INTERNAL_ERROR(text) SUITE_INTERNAL_ERROR(DSTR_MODULE_TAG, text)
#define DSTR_INTERNAL_ERROR_NON_FATAL(text) SUITE_INTERNAL_ERROR_NON_FATAL(DSTR_MODULE_TAG, text)
#define DSTR_ASSERT(condition) SUITE_ASSERT_TEXT(DSTR_MODULE_TAG, condition, #condition)
#define DSTR_CHECK(condition) SUITE_CHECK_TEXT(DSTR_MODULE_TAG, condition, #condition)
