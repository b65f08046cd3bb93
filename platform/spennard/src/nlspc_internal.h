// Internal helpers of the circuit simulator.
#pragma once

#include "msg.h"

#define NLSPC_INTERNAL_ERROR(text) MSG_INTERNAL_ERROR::report((text), "NLSPC", __FILE__, __LINE__)
#define NLSPC_ASSERT(condition) ((condition) ? static_cast<void>(0) : NLSPC_INTERNAL_ERROR(#condition))
