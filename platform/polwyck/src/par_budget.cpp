#include "par.h"
#include "par_test.h"
#include "par_internal.h"

#include <sched.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <optional>
#include <thread>

#include <oneapi/tbb/global_control.h>

namespace
{

std::mutex s_budget_mutex;
int s_num_processors_override = 0;  // guarded by s_budget_mutex
int s_max_grant = 0;                // guarded by s_budget_mutex
int s_claimed = 0;                  // guarded by s_budget_mutex

int machine_processors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
    {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return count;
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// Called with s_budget_mutex held.
int num_processors_locked()
{
    if (s_num_processors_override > 0)
        return s_num_processors_override;
    static const int machine = machine_processors();
    return machine;
}

}  // namespace

int par_grant_threads(int max_threads, PUT_THREAD_POLICY policy)
{
    std::lock_guard<std::mutex> lock(s_budget_mutex);
    int grant = std::max(1, max_threads);
    if (policy != PUT_THREAD_POLICY_EXACT)
        grant = std::min(grant, std::max(1, num_processors_locked() - s_claimed));
    if (s_max_grant > 0)
        grant = std::min(grant, s_max_grant);
    s_claimed = (s_claimed > INT_MAX - grant) ? INT_MAX : s_claimed + grant;
    return grant;
}

void par_release_threads(int granted)
{
    std::lock_guard<std::mutex> lock(s_budget_mutex);
    s_claimed = std::max(0, s_claimed - granted);
}

int PUT_PROCESSOR_MANAGER::get_num_processors()
{
    std::lock_guard<std::mutex> lock(s_budget_mutex);
    return num_processors_locked();
}

int PUT_PROCESSOR_MANAGER::get_max_threads(int requested)
{
    return std::max(1, std::min(requested, get_num_processors()));
}

// ---------------------------------------------------------------- claims

struct PUT_SCOPED_PARALLEL_CLAIM::IMPL
{
    IMPL(int max_threads, PUT_THREAD_POLICY policy) : m_max_threads(max_threads), m_policy(policy) {}

    int m_max_threads;
    PUT_THREAD_POLICY m_policy;
    int m_granted = 0;
    std::optional<tbb::global_control> m_limit;
};

PUT_SCOPED_PARALLEL_CLAIM::PUT_SCOPED_PARALLEL_CLAIM(bool deferred_start, int max_threads, PUT_THREAD_POLICY policy)
    : m_impl(new IMPL(max_threads, policy))
{
    if (!deferred_start)
        start();
}

PUT_SCOPED_PARALLEL_CLAIM::~PUT_SCOPED_PARALLEL_CLAIM()
{
    stop();
}

void PUT_SCOPED_PARALLEL_CLAIM::start()
{
    if (m_impl->m_granted > 0)
        return;
    m_impl->m_granted = par_grant_threads(m_impl->m_max_threads, m_impl->m_policy);
    m_impl->m_limit.emplace(tbb::global_control::max_allowed_parallelism,
                            static_cast<std::size_t>(m_impl->m_granted));
}

void PUT_SCOPED_PARALLEL_CLAIM::stop()
{
    if (m_impl->m_granted == 0)
        return;
    m_impl->m_limit.reset();
    par_release_threads(m_impl->m_granted);
    m_impl->m_granted = 0;
}

bool PUT_SCOPED_PARALLEL_CLAIM::is_started() const
{
    return m_impl->m_granted > 0;
}

int PUT_SCOPED_PARALLEL_CLAIM::get_num_threads() const
{
    return m_impl->m_granted;
}

// ---------------------------------------------------------------- test interface

void par_test_set_num_processors(int num_processors)
{
    std::lock_guard<std::mutex> lock(s_budget_mutex);
    s_num_processors_override = std::max(0, num_processors);
}

void par_test_set_max_grant(int max_grant)
{
    std::lock_guard<std::mutex> lock(s_budget_mutex);
    s_max_grant = std::max(0, max_grant);
}

int par_test_get_num_claimed_threads()
{
    std::lock_guard<std::mutex> lock(s_budget_mutex);
    return s_claimed;
}
