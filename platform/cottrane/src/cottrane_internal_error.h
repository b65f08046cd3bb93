// Internal errors of the fitter framework's I/O managers (module "COTTRANE").
#pragma once

#include "suite_internal_error.h"

#define COTTRANE_ASSERT(condition) SUITE_ASSERT_TEXT("COTTRANE", condition, #condition)
