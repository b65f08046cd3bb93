// Internal-error reports of the programming-file library, module tag "PGMIO" (see
// suite_internal_error.h for the forms and how the source file is named).  The tag is also
// the library's memory tag and the module of its persistent-class records.
#pragma once

#include "suite_internal_error.h"

#define PGMIO_MODULE_TAG "PGMIO"

#define PGMIO_INTERNAL_ERROR(text) SUITE_INTERNAL_ERROR(PGMIO_MODULE_TAG, text)
#define PGMIO_INTERNAL_ERROR_NON_FATAL(text) SUITE_INTERNAL_ERROR_NON_FATAL(PGMIO_MODULE_TAG, text)
#define PGMIO_ASSERT(condition) SUITE_ASSERT_TEXT(PGMIO_MODULE_TAG, condition, #condition)
#define PGMIO_CHECK(condition) SUITE_CHECK_TEXT(PGMIO_MODULE_TAG, condition, #condition)
