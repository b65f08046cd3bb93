#include "par.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

// The thread sanitizer's hand-off marks; present only in a process that runs under it.  Neither
// this library nor the threading library is built for the sanitizer, so the hand-offs of a run
// are marked here as they happen: the start of a run (what the caller did before it is seen by
// every share), the taking of an item (an acquire-release step on the shared counter) and the
// end of a share (what it did is seen by the caller after the run).
extern "C" void __tsan_acquire(void* address) __attribute__((weak));
extern "C" void __tsan_release(void* address) __attribute__((weak));

namespace
{
void mark_acquire(void* address)
{
    if (&__tsan_acquire != nullptr)
        __tsan_acquire(address);
}

void mark_release(void* address)
{
    if (&__tsan_release != nullptr)
        __tsan_release(address);
}

// The arena of the jobs of `threads` threads, made by the first such run and kept for the life
// of the process: its workers stay attached between runs, so that a run does not wait for the
// threading library to hand it workers (a fresh arena per run often got its first worker only
// after the calling thread had taken every item).  Never freed: an arena must not outlive the
// threading library, whose teardown at exit comes in no known order with this library's.
tbb::task_arena& arena_of(int threads)
{
    static std::mutex s_arenas_mutex;
    static auto* const s_arenas = new std::map<int, std::unique_ptr<tbb::task_arena>>;
    const std::lock_guard<std::mutex> lock(s_arenas_mutex);
    std::unique_ptr<tbb::task_arena>& arena = (*s_arenas)[threads];
    if (arena == nullptr)
        arena = std::make_unique<tbb::task_arena>(threads);
    return *arena;
}
}  // namespace

struct PUT_SPMD_JOB_VOID_PTR::IMPL
{
    WORK_FUNC m_work = nullptr;
    int m_requested_threads = 1;
    PUT_THREAD_POLICY m_policy = PUT_THREAD_POLICY_DEFAULT;
    bool m_in_order = false;
    THREAD_CALLBACK m_thread_start = nullptr;
    THREAD_CALLBACK m_thread_end = nullptr;
    std::vector<void*> m_items;
    int m_last_num_threads = 0;

    static std::size_t take(std::atomic<std::size_t>& next)
    {
        mark_release(&next);
        const std::size_t item = next.fetch_add(1);
        mark_acquire(&next);
        return item;
    }

    // One thread's share of a run: items taken one at a time from `next`.
    void run_thread(int thread_index, std::atomic<std::size_t>& next) const
    {
        if (m_thread_start != nullptr)
            m_thread_start(thread_index);
        for (std::size_t i = take(next); i < m_items.size(); i = take(next))
            m_work(m_items[i]);
        if (m_thread_end != nullptr)
            m_thread_end(thread_index);
    }
};

PUT_SPMD_JOB_VOID_PTR::PUT_SPMD_JOB_VOID_PTR() : m_impl(new IMPL) {}

PUT_SPMD_JOB_VOID_PTR::~PUT_SPMD_JOB_VOID_PTR() = default;

PUT_SPMD_JOB_VOID_PTR* PUT_SPMD_JOB_VOID_PTR::create_job(WORK_FUNC work, int num_threads, PUT_THREAD_POLICY policy,
                                                         bool in_order, THREAD_CALLBACK thread_start,
                                                         THREAD_CALLBACK thread_end)
{
    PUT_SPMD_JOB_VOID_PTR* job = new PUT_SPMD_JOB_VOID_PTR;
    job->m_impl->m_work = work;
    job->m_impl->m_requested_threads = num_threads < 1 ? 1 : num_threads;
    job->m_impl->m_policy = policy;
    job->m_impl->m_in_order = in_order;
    job->m_impl->m_thread_start = thread_start;
    job->m_impl->m_thread_end = thread_end;
    return job;
}

void PUT_SPMD_JOB_VOID_PTR::add_work_item(void* work_item)
{
    m_impl->m_items.push_back(work_item);
}

std::size_t PUT_SPMD_JOB_VOID_PTR::get_num_work_items() const
{
    return m_impl->m_items.size();
}

int PUT_SPMD_JOB_VOID_PTR::get_num_threads() const
{
    return m_impl->m_last_num_threads;
}

void PUT_SPMD_JOB_VOID_PTR::run()
{
    IMPL& impl = *m_impl;
    std::atomic<std::size_t> next{0};
    if (impl.m_work == nullptr)
        next = impl.m_items.size();  // nothing to call: the threads take no item

    if (impl.m_in_order)
    {
        impl.m_last_num_threads = 1;
        impl.run_thread(0, next);
        return;
    }

    PUT_SCOPED_PARALLEL_CLAIM claim(false, impl.m_requested_threads, impl.m_policy);
    const int threads = claim.get_num_threads();
    impl.m_last_num_threads = threads;
    if (threads == 1)
    {
        impl.run_thread(0, next);
        return;
    }
    char started = 0;
    char finished = 0;
    mark_release(&started);
    arena_of(threads).execute([&impl, &next, &started, &finished, threads] {
        tbb::task_group group;
        for (int t = 0; t < threads; ++t)
            group.run([&impl, &next, &started, &finished, t] {
                mark_acquire(&started);
                impl.run_thread(t, next);
                mark_release(&finished);
            });
        group.wait();
    });
    mark_acquire(&finished);
}
