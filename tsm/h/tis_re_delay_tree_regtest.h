// Regression-test bins of routing delays: the smallest and largest delay seen per
// routing-element type during a run, written to a file so that regression tests can compare
// the spread of routing delays between builds.  All members are static; for one thread.
#pragma once

#include "ombrel_export.h"

enum CDB_RE_TYPE : int;

class OMBREL_EXPORT TIS_RE_DELAY_TREE_REGTEST
{
public:
    // Empties every bin.
    static void initialize();
    static bool is_initialized() { return m_initialized; }
    // Widens the type's bin to the delay (fatal for a type outside 0 .. 2688).
    static void add_delay_to_bin(CDB_RE_TYPE type, double delay);
    // One line "name min max" per type that has a delay; a file that cannot be opened gets
    // nothing (the debug lines are still written).
    static void dump_regtest_info_to_file(const char* path);
    static void report_zero_delay(const char* from, unsigned from_id, const char* to, unsigned to_id);

    static constexpr int NUM_BINS = 2689;
    static double m_min[NUM_BINS];
    static double m_max[NUM_BINS];
    static bool m_initialized;
};
