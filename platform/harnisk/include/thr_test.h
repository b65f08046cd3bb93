// Test interface of the threads: injected failures.  Not for library code.
#pragma once

#include "thr.h"

// The next `count` calls of thr_thread_create start no thread and return 0, as when the
// system has no resources for one; 0 or less ends the injection.
HARNISK_EXPORT void thr_test_fail_next_thread_creations(int count);
