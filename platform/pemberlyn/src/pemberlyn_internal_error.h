// Internal errors of the fitter framework's main environment (module "PEMBERLYN").
#pragma once

#include "suite_internal_error.h"

#define PEMBERLYN_INTERNAL_ERROR(text) SUITE_INTERNAL_ERROR("PEMBERLYN", text)
#define PEMBERLYN_ASSERT(condition) SUITE_ASSERT_TEXT("PEMBERLYN", condition, #condition)
