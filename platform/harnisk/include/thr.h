// Threads, mutexes, events and child processes of the suite's base library.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#ifndef HARNISK_EXPORT
#define HARNISK_EXPORT __attribute__((visibility("default")))
#endif

// ---------------------------------------------------------------------------
// Mutexes: an opaque handle of pointer width. A mutex may be locked again by
// the thread that holds it; it is released after as many unlocks as locks.
// ---------------------------------------------------------------------------
struct THR_MUTEX_IMPL;
typedef THR_MUTEX_IMPL* THR_MUTEX_OBJ;

// Creates an unlocked mutex. Never returns null.
HARNISK_EXPORT THR_MUTEX_OBJ thr_mutex_create();
// Blocks until the calling thread holds the mutex. A null handle is ignored.
HARNISK_EXPORT void thr_mutex_lock(THR_MUTEX_OBJ mutex);
// Releases one lock held by the calling thread. A null handle is ignored.
HARNISK_EXPORT void thr_mutex_unlock(THR_MUTEX_OBJ mutex);
// Destroys a mutex that nobody holds. A null handle is ignored.
HARNISK_EXPORT void thr_mutex_destroy(THR_MUTEX_OBJ mutex);
