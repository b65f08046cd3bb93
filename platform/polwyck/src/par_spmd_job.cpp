#include "par.h"

#include <atomic>
#include <vector>

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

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

    // One thread's share of a run: items taken one at a time from `next`.
    void run_thread(int thread_index, std::atomic<std::size_t>& next) const
    {
        if (m_thread_start != nullptr)
            m_thread_start(thread_index);
        for (std::size_t i = next.fetch_add(1); i < m_items.size(); i = next.fetch_add(1))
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
    tbb::task_arena arena(threads);
    arena.execute([&impl, &next, threads] {
        tbb::task_group group;
        for (int t = 0; t < threads; ++t)
            group.run([&impl, &next, t] { impl.run_thread(t, next); });
        group.wait();
    });
}
