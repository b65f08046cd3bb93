// Internal helpers of the timing model library.
#pragma once

#include "msg.h"

// Fatal internal errors of the library (module tag "DTM"); they do not return.
#define DTM_INTERNAL_ERROR(text) MSG_INTERNAL_ERROR::report((text), "DTM", __FILE__, __LINE__)
#define DTM_ASSERT(condition) ((condition) ? static_cast<void>(0) : DTM_INTERNAL_ERROR(#condition))

// True when a test made this call of the operation (a DTM_TEST_FAILURE) fail; takes the failure.
bool dtm_take_failure(int what);
// Adds delta to the count of live nodes.
void dtm_count_node(int delta);
