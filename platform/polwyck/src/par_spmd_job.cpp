#include "par.h"
#include "par_test.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

// The thread sanitizer's hand-off marks; present only in a process that runs under it.  This
// library is not built for the sanitizer, so the hand-offs of a run that go through plain atomics
// are marked here as they happen: the taking of items (an acquire-release step on the shared
// counter).  The start and the end of every share go through the pool's mutex, which the
// sanitizer sees by itself.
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

// A hint to the processor that the thread waits in a loop.
inline void cpu_relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// How long a thread that found nothing to do looks again before it sleeps: a wake costs a
// sleeping thread, on a virtual machine whose idle processor halted, one to a few hundred
// microseconds, while a run's helpers find the next share or run, and its calling thread its
// last helper's end, within tens of microseconds.  An idle process pays this once per helper
// and run: at most SHORT_WAIT of processor time a helper.
constexpr std::chrono::microseconds SHORT_WAIT{100};

// Looks at `ready` until it holds or SHORT_WAIT has passed; whether it held.
template <class READY>
bool wait_shortly(READY ready)
{
    if (ready())
        return true;
    const auto until = std::chrono::steady_clock::now() + SHORT_WAIT;
    for (;;)
    {
        for (int k = 0; k < 16; ++k)
        {
            cpu_relax();
            if (ready())
                return true;
        }
        if (std::chrono::steady_clock::now() >= until)
            return false;
    }
}

std::atomic<double> s_last_run_seconds{0.0};
std::atomic<double> s_total_run_seconds{0.0};
std::atomic<std::size_t> s_total_runs{0};
std::atomic<std::size_t> s_total_run_items{0};

// The most threads the pool keeps; the shares of a larger job that find no helper run on the
// job's calling thread.
constexpr std::size_t PAR_POOL_MAX_HELPERS = 256;

// One run of a job as the pool sees it: shares 1 to m_shares - 1 are handed to helpers (share 0
// is the calling thread's own), each taken once, by a helper or, when none came in time, by the
// calling thread after its own share.
struct PAR_RUN
{
    void (*m_share)(const void* context, int share) = nullptr;
    const void* m_context = nullptr;
    int m_shares = 1;
    int m_taken = 1;    // shares handed out so far (share 0 at once); guarded by the pool's mutex
    // Shares that helpers are running; changed under the pool's mutex, read without it by the
    // calling thread's short wait for the last ones.
    std::atomic<int> m_running{0};
    std::exception_ptr m_failure;  // the first exception a share ended with; guarded likewise
};

// The helper threads of every job of the process, started when a job first needs them and kept
// for the life of the process, asleep while there is no share to take (after a short look for
// one, SHORT_WAIT: a run that follows soon finds them awake).  A run wakes them all at
// once (not one after another, each woken helper waking the next: on a busy machine the last
// ones would come after the work is done), and never waits for a helper that has not started a
// share.  The helpers sleep on a counter of the runs started, not on a condition of the pool's
// mutex: woken together, they would else queue asleep for the mutex and wake one after another
// again; a woken helper takes the mutex for the few instructions of taking a share, trying a
// little before it sleeps for it.  The helpers keep to no processor: the system places them,
// within the process's affinity mask, beside whatever else the machine runs.  Never freed: a
// helper may still be waiting when the process ends.  A forked child makes a pool of its own
// (the parent's helpers do not exist there).
class PAR_POOL
{
public:
    static PAR_POOL& get()
    {
        static std::mutex s_pool_mutex;
        static PAR_POOL* s_pool = nullptr;
        const std::lock_guard<std::mutex> lock(s_pool_mutex);
        const pid_t pid = getpid();
        if (s_pool == nullptr || s_pool->m_pid != pid)
            s_pool = new PAR_POOL(pid);
        return *s_pool;
    }

    // Runs every share of `run`: share 0 on the calling thread, the others on helpers that are
    // free, the rest on the calling thread after its own; returns when every share has returned.
    void run(PAR_RUN& run)
    {
        const int helpers_wanted = run.m_shares - 1;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            const std::size_t wanted = std::min<std::size_t>(static_cast<std::size_t>(helpers_wanted),
                                                             PAR_POOL_MAX_HELPERS);
            while (m_helpers < wanted)
            {
                std::thread(&PAR_POOL::serve, this).detach();
                ++m_helpers;
            }
            m_runs.push_back(&run);
        }
        m_started.fetch_add(1, std::memory_order_release);
        m_started.notify_all();

        std::exception_ptr failure = run_share(run, 0);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_runs.remove(&run);  // no helper starts a share of it from now on
        while (run.m_taken < run.m_shares)
        {
            const int share = run.m_taken++;
            lock.unlock();
            std::exception_ptr share_failure = run_share(run, share);
            lock.lock();
            if (failure == nullptr)
                failure = share_failure;
        }
        if (run.m_running.load(std::memory_order_acquire) != 0)
        {
            // The helpers end their last items about now: look for a while before sleeping.
            lock.unlock();
            wait_shortly([&run] { return run.m_running.load(std::memory_order_acquire) == 0; });
            lock.lock();
        }
        m_done.wait(lock, [&run] { return run.m_running.load(std::memory_order_relaxed) == 0; });
        if (failure == nullptr)
            failure = run.m_failure;
        lock.unlock();
        // Every share has returned: the run may go, and a failure goes on to the caller.
        if (failure != nullptr)
            std::rethrow_exception(failure);
    }

private:
    explicit PAR_POOL(pid_t pid) : m_pid(pid) {}

    static std::exception_ptr run_share(const PAR_RUN& run, int share)
    {
        try
        {
            run.m_share(run.m_context, share);
        }
        catch (...)
        {
            return std::current_exception();
        }
        return nullptr;
    }

    // Takes the pool's mutex, trying a little before it sleeps for it (it is held for a few
    // instructions at a time).
    void lock_briefly_trying(std::unique_lock<std::mutex>& lock)
    {
        for (int attempt = 0; attempt < 64; ++attempt)
        {
            if (lock.try_lock())
                return;
            cpu_relax();
        }
        lock.lock();
    }

    // A helper: takes the next share of any run that has one left, runs it, and sleeps until
    // the next run starts when there is none.
    void serve()
    {
        std::unique_lock<std::mutex> lock(m_mutex, std::defer_lock);
        for (;;)
        {
            // Read before the runs are looked at: a run started after the look changes it.
            const std::uint32_t started = m_started.load(std::memory_order_acquire);
            lock_briefly_trying(lock);
            PAR_RUN* run = nullptr;
            for (PAR_RUN* r : m_runs)
                if (r->m_taken < r->m_shares)
                {
                    run = r;
                    break;
                }
            if (run == nullptr)
            {
                lock.unlock();
                // A run started soon after (the next of a caller's runs) finds this helper
                // awake.
                if (!wait_shortly([this, started] { return m_started.load(std::memory_order_acquire) != started; }))
                    m_started.wait(started, std::memory_order_acquire);
                continue;
            }
            const int share = run->m_taken++;
            ++run->m_running;
            lock.unlock();
            std::exception_ptr failure = run_share(*run, share);
            lock_briefly_trying(lock);
            if (run->m_failure == nullptr)
                run->m_failure = failure;
            if (run->m_running.fetch_sub(1, std::memory_order_acq_rel) == 1)
                m_done.notify_all();
            lock.unlock();
        }
    }

    const pid_t m_pid;
    std::mutex m_mutex;
    std::atomic<std::uint32_t> m_started{0};  // runs started; the helpers wait on it
    std::condition_variable m_done;           // a helper finished a share
    std::list<PAR_RUN*> m_runs;      // runs that may still hand out shares
    std::size_t m_helpers = 0;
};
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

    // The items of one run, taken by the threads in blocks from a shared counter: a block is an
    // even part of what is left, at most MAX_BLOCK items (so that a thread the system holds back
    // keeps few items from the others, and items of unequal cost still spread: the threads end
    // within an item or so of each other) and at least one.
    static constexpr std::size_t MAX_BLOCK = 4;
    struct SHARED
    {
        const IMPL* m_impl;
        int m_threads;
        std::atomic<std::size_t> m_next{0};
    };

    // The first item of the next block in [*first, *end), false when none is left.
    bool take(SHARED& shared, std::size_t* first, std::size_t* end) const
    {
        const std::size_t count = m_items.size();
        const std::size_t parts = 4 * static_cast<std::size_t>(shared.m_threads);
        mark_release(&shared.m_next);
        std::size_t next = shared.m_next.load(std::memory_order_relaxed);
        std::size_t block = 1;
        do
        {
            if (next >= count)
            {
                mark_acquire(&shared.m_next);
                return false;
            }
            block = std::clamp<std::size_t>((count - next) / parts, 1, MAX_BLOCK);
        } while (!shared.m_next.compare_exchange_weak(next, next + block, std::memory_order_acq_rel));
        mark_acquire(&shared.m_next);
        *first = next;
        *end = next + block;
        return true;
    }

    // One thread's share of a run.
    void run_thread(int thread_index, SHARED& shared) const
    {
        if (m_thread_start != nullptr)
            m_thread_start(thread_index);
        std::size_t first = 0;
        std::size_t end = 0;
        try
        {
            while (m_work != nullptr && take(shared, &first, &end))
                for (std::size_t i = first; i < end; ++i)
                    m_work(m_items[i]);
        }
        catch (...)
        {
            shared.m_next.store(m_items.size());  // the other threads take no further item
            throw;
        }
        if (m_thread_end != nullptr)
            m_thread_end(thread_index);
    }

    static void run_share(const void* context, int share)
    {
        SHARED& shared = *static_cast<SHARED*>(const_cast<void*>(context));
        shared.m_impl->run_thread(share, shared);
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
    // Times the run for the test interface, also when a share fails.
    struct TIMER
    {
        const std::size_t m_items;
        const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
        ~TIMER()
        {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
            s_last_run_seconds.store(seconds);
            s_total_run_seconds.fetch_add(seconds);
            s_total_runs.fetch_add(1);
            s_total_run_items.fetch_add(m_items);
        }
    } timer{m_impl->m_items.size()};
    IMPL& impl = *m_impl;
    IMPL::SHARED shared{&impl, 1};

    if (impl.m_in_order)
    {
        impl.m_last_num_threads = 1;
        impl.run_thread(0, shared);
        return;
    }

    PUT_SCOPED_PARALLEL_CLAIM claim(false, impl.m_requested_threads, impl.m_policy);
    const int threads = claim.get_num_threads();
    impl.m_last_num_threads = threads;
    shared.m_threads = threads;
    if (threads == 1)
    {
        impl.run_thread(0, shared);
        return;
    }
    PAR_RUN run;
    run.m_share = &IMPL::run_share;
    run.m_context = &shared;
    run.m_shares = threads;
    PAR_POOL::get().run(run);
}

double par_test_get_last_run_seconds()
{
    return s_last_run_seconds.load();
}

double par_test_get_total_run_seconds()
{
    return s_total_run_seconds.load();
}

std::size_t par_test_get_total_runs()
{
    return s_total_runs.load();
}

std::size_t par_test_get_total_run_items()
{
    return s_total_run_items.load();
}
