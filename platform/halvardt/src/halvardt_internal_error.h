// Internal errors of the fitter framework (module "HALVARDT").
#pragma once

#include "suite_internal_error.h"

#define HALVARDT_INTERNAL_ERROR(text) SUITE_INTERNAL_ERROR("HALVARDT", text)
#define HALVARDT_ASSERT(condition) SUITE_ASSERT_TEXT("HALVARDT", condition, #condition)
