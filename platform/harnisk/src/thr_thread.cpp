#include "thr.h"
#include "thr_test.h"

#include <pthread.h>

#include <atomic>
#include <climits>
#include <mutex>
#include <unordered_map>

namespace
{

struct THREAD_RECORD
{
    THR_THREAD_FUNC m_entry;
    void* m_arg;
    int m_result = 0;
    pthread_t m_handle{};
};

// Threads started and not yet waited for, by id.
std::mutex s_threads_mutex;
std::unordered_map<THR_THREAD_ID, THREAD_RECORD*> s_threads;
THR_THREAD_ID s_last_id = 0;
// Thread creations still to fail (test interface).
std::atomic<int> s_failures_to_inject{0};

void* thread_trampoline(void* data)
{
    THREAD_RECORD* record = static_cast<THREAD_RECORD*>(data);
    record->m_result = record->m_entry(record->m_arg);
    return nullptr;
}

// Next free positive id; called with s_threads_mutex held.
THR_THREAD_ID next_thread_id()
{
    do
    {
        s_last_id = (s_last_id == INT_MAX) ? 1 : s_last_id + 1;
    } while (s_threads.count(s_last_id) != 0);
    return s_last_id;
}

}  // namespace

THR_THREAD_ID thr_thread_create(THR_THREAD_FUNC entry, void* arg, std::size_t stack_size)
{
    if (entry == nullptr)
        return 0;
    for (int left = s_failures_to_inject.load(); left > 0;)
        if (s_failures_to_inject.compare_exchange_weak(left, left - 1))
            return 0;

    THREAD_RECORD* record = new THREAD_RECORD{entry, arg};

    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
    {
        delete record;
        return 0;
    }
    bool ok = true;
    if (stack_size != 0)
    {
        const std::size_t min_stack = PTHREAD_STACK_MIN;
        ok = pthread_attr_setstacksize(&attr, stack_size < min_stack ? min_stack : stack_size) == 0;
    }

    // The id is registered before the thread starts so that a wait from any
    // thread finds it as soon as the id is known.
    std::lock_guard<std::mutex> lock(s_threads_mutex);
    THR_THREAD_ID id = 0;
    if (ok && pthread_create(&record->m_handle, &attr, thread_trampoline, record) == 0)
    {
        id = next_thread_id();
        s_threads.emplace(id, record);
    }
    else
    {
        delete record;
    }
    pthread_attr_destroy(&attr);
    return id;
}

bool thr_thread_wait(THR_THREAD_ID thread, int* result)
{
    THREAD_RECORD* record = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_threads_mutex);
        auto it = s_threads.find(thread);
        if (it == s_threads.end())
            return false;
        // A thread cannot wait for its own end.
        if (pthread_equal(it->second->m_handle, pthread_self()))
            return false;
        record = it->second;
        s_threads.erase(it);
    }
    pthread_join(record->m_handle, nullptr);
    if (result != nullptr)
        *result = record->m_result;
    delete record;
    return true;
}

void thr_test_fail_next_thread_creations(int count)
{
    s_failures_to_inject.store(count > 0 ? count : 0);
}
