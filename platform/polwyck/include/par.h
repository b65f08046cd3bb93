// Processor budget and parallel jobs of the suite's base library.
#pragma once

#include <cstddef>
#include <memory>

#ifndef POLWYCK_EXPORT
#define POLWYCK_EXPORT __attribute__((visibility("default")))
#endif

// How a thread count asked for is granted.
enum PUT_THREAD_POLICY
{
    // At most the count asked for, limited by the processors not claimed yet.
    PUT_THREAD_POLICY_DEFAULT = 0,
    // Exactly the count asked for (at least 1), whatever is claimed already.
    PUT_THREAD_POLICY_EXACT = 1,
};

// The process's processor budget.
class POLWYCK_EXPORT PUT_PROCESSOR_MANAGER
{
public:
    // The processors this process may run on now (at least 1): those of its affinity mask,
    // within the CPU quotas of its control groups and of the groups above them, the smallest
    // where any is set: "cpu.max" in the unified hierarchy, "cpu.cfs_quota_us" over
    // "cpu.cfs_period_us" in the older hierarchy's cpu controller, each rounded up to whole
    // processors.  The quotas are read at every call, the groups found at the first.
    static int get_num_processors();
    // The thread count for a caller that would use up to `requested` threads:
    // `requested` limited to the processors, and 1 for a count below 1.
    static int get_max_threads(int requested);
};

// A claim on processors of the budget, released at the latest when it is
// destroyed. While a claim is held, the threads of the parallel algorithms of
// the threading library are limited to its thread count.
class POLWYCK_EXPORT PUT_SCOPED_PARALLEL_CLAIM
{
public:
    // Claims at once unless `deferred_start`; then start() claims.
    PUT_SCOPED_PARALLEL_CLAIM(bool deferred_start, int max_threads,
                              PUT_THREAD_POLICY policy = PUT_THREAD_POLICY_DEFAULT);
    ~PUT_SCOPED_PARALLEL_CLAIM();
    PUT_SCOPED_PARALLEL_CLAIM(const PUT_SCOPED_PARALLEL_CLAIM&) = delete;
    PUT_SCOPED_PARALLEL_CLAIM& operator=(const PUT_SCOPED_PARALLEL_CLAIM&) = delete;

    // Claims the processors; nothing when the claim is held already.
    void start();
    // Releases the processors; nothing when the claim is not held.
    void stop();
    bool is_started() const;
    // The threads granted (1 or more) while the claim is held, else 0.
    int get_num_threads() const;

private:
    struct IMPL;
    std::unique_ptr<IMPL> m_impl;
};

// A job that runs one work function over many work items on several threads
// (the same function on every thread, each thread taking the next item).
class POLWYCK_EXPORT PUT_SPMD_JOB_VOID_PTR
{
public:
    typedef void (*WORK_FUNC)(void* work_item);
    // Called on a thread of the job before it takes its first item and after
    // its last one, with the thread's index from 0 to get_num_threads() - 1.
    typedef void (*THREAD_CALLBACK)(int thread_index);

    // A job of `num_threads` threads granted under `policy` when it runs (a
    // count below 1 runs on the calling thread alone). With `in_order`, the
    // items run one after another in the order they were added, on the
    // calling thread. Either callback may be null.
    static PUT_SPMD_JOB_VOID_PTR* create_job(WORK_FUNC work, int num_threads, PUT_THREAD_POLICY policy, bool in_order,
                                             THREAD_CALLBACK thread_start, THREAD_CALLBACK thread_end);
    ~PUT_SPMD_JOB_VOID_PTR();
    PUT_SPMD_JOB_VOID_PTR(const PUT_SPMD_JOB_VOID_PTR&) = delete;
    PUT_SPMD_JOB_VOID_PTR& operator=(const PUT_SPMD_JOB_VOID_PTR&) = delete;

    // Adds one work item; the job does not own it.
    void add_work_item(void* work_item);
    std::size_t get_num_work_items() const;
    // Runs the work function once for every item added and returns when all
    // calls have returned. The items stay in the job; a second run runs them again.
    void run();
    // The threads of the last run (0 before the first).
    int get_num_threads() const;

private:
    PUT_SPMD_JOB_VOID_PTR();
    struct IMPL;
    std::unique_ptr<IMPL> m_impl;
};
