#include "thr.h"

#include <mutex>

struct THR_MUTEX_IMPL
{
    std::recursive_mutex m_mutex;
};

THR_MUTEX_OBJ thr_mutex_create()
{
    return new THR_MUTEX_IMPL;
}

void thr_mutex_lock(THR_MUTEX_OBJ mutex)
{
    if (mutex != nullptr)
        mutex->m_mutex.lock();
}

void thr_mutex_unlock(THR_MUTEX_OBJ mutex)
{
    if (mutex != nullptr)
        mutex->m_mutex.unlock();
}

void thr_mutex_destroy(THR_MUTEX_OBJ mutex)
{
    delete mutex;
}
