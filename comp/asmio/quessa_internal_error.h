// Internal-error reports of the assembler I/O library, module tag "ASMIO" (see
// suite_internal_error.h for the forms and how the source file is named).  The tag is also the
// library's memory tag and the module name of its debug traces.
#pragma once

#include "suite_internal_error.h"

#define ASMIO_MODULE_TAG "ASMIO"

#define ASMIO_INTERNAL_ERROR(text) SUITE_INTERNAL_ERROR(ASMIO_MODULE_TAG, text)
#define ASMIO_INTERNAL_ERROR_NON_FATAL(text) SUITE_INTERNAL_ERROR_NON_FATAL(ASMIO_MODULE_TAG, text)
#define ASMIO_ASSERT(condition) SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, condition, #condition)
#define ASMIO_CHECK(condition) SUITE_CHECK_TEXT(ASMIO_MODULE_TAG, condition, #condition)
