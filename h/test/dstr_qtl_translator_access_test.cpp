// The access layer of the per-enumeration translators (a header-only template), on a
// translator of the test's own with the mutex calls counted.  This test builds without the
// library: it brings its own definitions of the mutex calls, counting the locks.
#include "dstr_qtl_translator_access.h"

#include "test_threads.h"
#include "thr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

namespace
{
// Nothing here resets these counters or m_instance between tests, so expectations such as exactly
// one construction hold only when each test starts with fresh statics, for example in a process of
// its own.
std::atomic<int> s_lock_count{0};
std::atomic<int> s_construction_count{0};
// Counts down the constructor calls that still have to fail: with 1, the first build throws and
// the next one succeeds.
std::atomic<int> s_failures_left{0};

struct COUNTING_TRANSLATOR
{
    COUNTING_TRANSLATOR() : m_value(7)
    {
        // This check comes before the construction is counted, so a build that throws never shows
        // up in s_construction_count.
        if (s_failures_left.load() > 0)
        {
            s_failures_left.fetch_sub(1);
            throw std::bad_alloc();
        }
        s_construction_count.fetch_add(1);
        // Widen the window in which other threads may come for the object.
        std::this_thread::yield();
    }
    int m_value;

    static THR_MUTEX_IMPL* m_mutex;
    static COUNTING_TRANSLATOR* m_instance;
    static DSTR_QTL_READY_FLAG m_ready;
};
THR_MUTEX_IMPL* COUNTING_TRANSLATOR::m_mutex = nullptr;
COUNTING_TRANSLATOR* COUNTING_TRANSLATOR::m_instance = nullptr;
DSTR_QTL_READY_FLAG COUNTING_TRANSLATOR::m_ready;

using ACCESS = DSTR_QTL_TRANSLATOR_ACCESS<COUNTING_TRANSLATOR>;
}  // namespace

THR_MUTEX_IMPL* dstr_qtl_mutex_create()
{
    return thr_mutex_create();
}
void dstr_qtl_mutex_lock(THR_MUTEX_IMPL* mutex)
{
    // The count rises before the lock is taken, so it includes callers that are still waiting for
    // the mutex.
    s_lock_count.fetch_add(1);
    thr_mutex_lock(mutex);
}
void dstr_qtl_mutex_unlock(THR_MUTEX_IMPL* mutex)
{
    thr_mutex_unlock(mutex);
}
void dstr_qtl_mutex_destroy(THR_MUTEX_IMPL* mutex)
{
    thr_mutex_destroy(mutex);
}

TEST(DstrQtlAccess, FirstCallBuildsSecondSetsReadyLaterOnesTakeNoLock)
{
    ACCESS lifetime;
    ASSERT_NE(COUNTING_TRANSLATOR::m_mutex, nullptr);

    // The first call takes the lock and builds, but leaves the flag unset. The second call locks
    // once more, finds the object and sets the flag. From then on the lock count stays at 2.
    COUNTING_TRANSLATOR* first = ACCESS::get_instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_value, 7);
    EXPECT_EQ(s_lock_count.load(), 1);
    EXPECT_FALSE(COUNTING_TRANSLATOR::m_ready.is_set());

    EXPECT_EQ(ACCESS::get_instance(), first);
    EXPECT_EQ(s_lock_count.load(), 2);
    EXPECT_TRUE(COUNTING_TRANSLATOR::m_ready.is_set());

    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(ACCESS::get_instance(), first);
    }
    EXPECT_EQ(s_lock_count.load(), 2);
    EXPECT_EQ(s_construction_count.load(), 1);
}

TEST(DstrQtlAccess, FailedConstructionLeavesNothingAndReleasesTheMutex)
{
    ACCESS lifetime;
    s_failures_left = 1;
    EXPECT_THROW(ACCESS::get_instance(), std::bad_alloc);
    EXPECT_EQ(COUNTING_TRANSLATOR::m_instance, nullptr);
    EXPECT_FALSE(COUNTING_TRANSLATOR::m_ready.is_set());

    // Another thread must not wait on a mutex left locked; the next call builds anew.
    COUNTING_TRANSLATOR* built = nullptr;
    // Had the exception left the mutex locked, this thread would block and the join would never
    // return, so a hang here is a failure too.
    std::thread other([&] { built = ACCESS::get_instance(); });
    other.join();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(s_construction_count.load(), 1);
    EXPECT_EQ(ACCESS::get_instance(), built);
}

TEST(DstrQtlAccess, ConcurrentFirstCallsConstructOnce)
{
    ACCESS lifetime;
    constexpr int THREADS = 16;
    std::vector<COUNTING_TRANSLATOR*> got(THREADS, nullptr);
    std::vector<int> values(THREADS, 0);
    // Each thread writes only its own slots of the two vectors, so they need no lock; they are
    // compared after the run.
    test_run_together(THREADS, [&](int t) {
        for (int i = 0; i < 100; ++i)
        {
            got[t] = ACCESS::get_instance();
            values[t] = got[t]->m_value;
        }
    });
    EXPECT_EQ(s_construction_count.load(), 1);
    for (int t = 0; t < THREADS; ++t)
    {
        EXPECT_EQ(got[t], got[0]);
        EXPECT_EQ(values[t], 7);
    }
    EXPECT_TRUE(COUNTING_TRANSLATOR::m_ready.is_set());
}

TEST(DstrQtlAccess, UnloadDestroysTheMutexOnly)
{
    COUNTING_TRANSLATOR* built = nullptr;
    {
        ACCESS lifetime;
        built = ACCESS::get_instance();
    }
    // The end of the lifetime object clears the mutex pointer but leaves the instance alive, so
    // pointers handed out earlier can still be read.
    EXPECT_EQ(COUNTING_TRANSLATOR::m_mutex, nullptr);
    EXPECT_EQ(COUNTING_TRANSLATOR::m_instance, built);
    EXPECT_EQ(built->m_value, 7);
}
