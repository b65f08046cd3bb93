// Internal-error reports of the fitter plug-in, module tag "FHULM" (see suite_internal_error.h
// for the forms and how the source file is named).  The tag is also the plug-in's memory tag
// and the module name of its debug traces.
#pragma once

#include "suite_internal_error.h"

#define FHULM_MODULE_TAG "FHULM"

#define FHULM_INTERNAL_ERROR(text) SUITE_INTERNAL_ERROR(FHULM_MODULE_TAG, text)
#define FHULM_INTERNAL_ERROR_NON_FATAL(text) SUITE_INTERNAL_ERROR_NON_FATAL(FHULM_MODULE_TAG, text)
#define FHULM_ASSERT(condition) SUITE_ASSERT_TEXT(FHULM_MODULE_TAG, condition, #condition)
#define FHULM_CHECK(condition) SUITE_CHECK_TEXT(FHULM_MODULE_TAG, condition, #condition)
