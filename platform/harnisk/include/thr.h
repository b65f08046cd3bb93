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

// ---------------------------------------------------------------------------
// Events: an opaque handle of pointer width. An event starts unsignalled;
// once posted it stays signalled, and every waiter, present or later, passes.
// ---------------------------------------------------------------------------
struct THR_EVENT_IMPL;
typedef THR_EVENT_IMPL* THR_EVENT_OBJ;

// Wait without a time limit.
constexpr unsigned long THR_WAIT_INFINITE = ~0UL;

// Creates an unsignalled event. Never returns null.
HARNISK_EXPORT THR_EVENT_OBJ thr_event_create();
// Signals the event and releases every waiter. A null handle is ignored.
HARNISK_EXPORT void thr_event_post(THR_EVENT_OBJ event);
// Waits until the event is signalled or `timeout_ms` milliseconds have passed.
// True when the event is signalled; false on time-out or a null handle.
HARNISK_EXPORT bool thr_event_wait(THR_EVENT_OBJ event, unsigned long timeout_ms = THR_WAIT_INFINITE);
// Destroys an event that nobody waits for. A null handle is ignored.
HARNISK_EXPORT void thr_event_destroy(THR_EVENT_OBJ event);

// ---------------------------------------------------------------------------
// Threads: identified by a positive number, unique among the threads that
// have not been waited for.
// ---------------------------------------------------------------------------
typedef int THR_THREAD_ID;
typedef int (*THR_THREAD_FUNC)(void* arg);

// Starts `entry(arg)` on a new thread. `stack_size` in bytes, 0 for the
// default. Returns the thread's id, or 0 when no thread could be started.
HARNISK_EXPORT THR_THREAD_ID thr_thread_create(THR_THREAD_FUNC entry, void* arg, std::size_t stack_size);
// Waits until the thread has ended and releases it; `result` (optional) gets
// the value its entry returned. False for an id that names no running or
// ended thread (unknown, or already waited for).
HARNISK_EXPORT bool thr_thread_wait(THR_THREAD_ID thread, int* result = nullptr);

// ---------------------------------------------------------------------------
// Child processes: a program given by its absolute path, started with an
// argument vector (no shell). The child reads end-of-file on its standard
// input and inherits no other open file of the caller.
// ---------------------------------------------------------------------------
struct THR_RUN_OUTPUT
{
    std::string out;         // what the child wrote to its standard output
    std::string err;         // what the child wrote to its standard error
    bool truncated = false;  // more than THR_RUN_MAX_OUTPUT bytes came on a stream; the rest was dropped
    std::string refused;     // why the program was not started ("" when it ran): the cause, or the refusal naming the place
};

// Bytes kept of each captured stream.
constexpr std::size_t THR_RUN_MAX_OUTPUT = 16u * 1024u * 1024u;

// Runs `program` (an absolute path) with `args` as argv[1..] (argv[0] is the
// program path) and waits for it to end.  The program is opened once through
// the walk (suite_code_open.h: a run as the superuser runs only a program
// that lies where no other user controls, and that no other user may change)
// and the child runs what was opened (execveat of the descriptor), whatever
// its name holds by then. With `output`, its standard output
// and standard error are captured there; without, they go to the caller's.
// Returns the child's exit status (0 to 255), 128 plus the signal number
// when a signal ended it, or -1 when it could not be started (path not
// absolute, refused, not executable, no resources; with `output`, its
// `refused` tells why).
HARNISK_EXPORT int thr_run(const std::string& program, const std::vector<std::string>& args,
                           THR_RUN_OUTPUT* output = nullptr);
