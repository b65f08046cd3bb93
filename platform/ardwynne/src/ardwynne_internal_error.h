// Internal errors of the atom netlist (module "ARDWYNNE").
#pragma once

#include "suite_internal_error.h"

#define ARDWYNNE_INTERNAL_ERROR(text) SUITE_INTERNAL_ERROR("ARDWYNNE", text)
#define ARDWYNNE_INTERNAL_ERROR_NON_FATAL(text) SUITE_INTERNAL_ERROR_NON_FATAL("ARDWYNNE", text)
#define ARDWYNNE_ASSERT(condition) SUITE_ASSERT("ARDWYNNE", condition)
#define ARDWYNNE_CHECK(condition) SUITE_CHECK("ARDWYNNE", condition)
