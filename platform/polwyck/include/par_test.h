// Test interface of the processor budget: steer what claims are granted.
#pragma once

#include "par.h"

#include <cstddef>

// Sets the processor count of the budget; 0 or less restores the machine's.
POLWYCK_EXPORT void par_test_set_num_processors(int num_processors);
// Reads the CPU quotas from the groups that `cgroup_list` names (in the form of
// /proc/self/cgroup), in the group hierarchies where `mount_table` (in the form of
// /proc/self/mountinfo) says they are mounted, in place of the system's; null for either
// restores the system's.
POLWYCK_EXPORT void par_test_set_cgroup_files(const char* cgroup_list, const char* mount_table);
// Caps every grant (both policies) at `max_grant` threads, as on a busy
// machine; 0 or less removes the cap.
POLWYCK_EXPORT void par_test_set_max_grant(int max_grant);
// The threads held by all claims now.
POLWYCK_EXPORT int par_test_get_num_claimed_threads();
// Wall seconds of the job run (PUT_SPMD_JOB_VOID_PTR::run) that ended last in this process; 0
// before the first.
POLWYCK_EXPORT double par_test_get_last_run_seconds();
// Wall seconds of all job runs that ended so far in this process, added up (a caller takes the
// difference over a stretch of its own work: the time its jobs ran in parallel there).
POLWYCK_EXPORT double par_test_get_total_run_seconds();
// Job runs (PUT_SPMD_JOB_VOID_PTR::run) that ended so far in this process, and the work items
// they ran, added up (a caller takes the differences over a stretch of its own work: how many
// jobs it ran there and how many items they held).
POLWYCK_EXPORT std::size_t par_test_get_total_runs();
POLWYCK_EXPORT std::size_t par_test_get_total_run_items();
