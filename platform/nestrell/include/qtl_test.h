// Test interface of the profiling sections (QTL_PROFILER): the sections opened and closed
// while recording is on, in order.  Not for library code.
#ifndef QTL_TEST_H
#define QTL_TEST_H

#include "qtl.h"

#include <string>
#include <vector>

struct QTL_TEST_PROFILE_EVENT
{
    bool open;
    std::string label;  // a null text is recorded as ""
    std::string group;  // "" for a close
    unsigned level;     // 0 for a close
    bool enabled;       // false for a close
};

// Starting clears the record; recording is off at first.
NESTRELL_EXPORT void qtl_test_start_profile_record();
NESTRELL_EXPORT void qtl_test_stop_profile_record();
NESTRELL_EXPORT std::vector<QTL_TEST_PROFILE_EVENT> qtl_test_get_profile_record();

#endif  // QTL_TEST_H
