#include "thr.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

struct THR_EVENT_IMPL
{
    std::mutex m_mutex;
    std::condition_variable m_signalled_cv;
    bool m_signalled = false;
};

THR_EVENT_OBJ thr_event_create()
{
    return new THR_EVENT_IMPL;
}

void thr_event_post(THR_EVENT_OBJ event)
{
    if (event == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(event->m_mutex);
        event->m_signalled = true;
    }
    event->m_signalled_cv.notify_all();
}

bool thr_event_wait(THR_EVENT_OBJ event, unsigned long timeout_ms)
{
    if (event == nullptr)
        return false;
    // Beyond a century the deadline would not fit the clock's range: such a wait has no
    // practical limit.
    constexpr unsigned long longest_limited_wait_ms = 100UL * 366 * 24 * 3600 * 1000;
    std::unique_lock<std::mutex> lock(event->m_mutex);
    if (timeout_ms == THR_WAIT_INFINITE || timeout_ms > longest_limited_wait_ms)
    {
        event->m_signalled_cv.wait(lock, [event] { return event->m_signalled; });
        return true;
    }
    return event->m_signalled_cv.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                          [event] { return event->m_signalled; });
}

void thr_event_destroy(THR_EVENT_OBJ event)
{
    delete event;
}
