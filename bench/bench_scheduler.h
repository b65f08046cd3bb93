// What the machine gave a benchmark's process: its processor time, and the time its threads
// were ready to run but waited on a run queue while every processor they may use ran something
// else.  On a busy machine a parallel run's wall time is bounded by the processors it is given,
// not by its own work: take both before and after a run, and report the waiting beside the
// speed-up (processor time over wall time is the processors the run had on average).
#pragma once

#include <dirent.h>

#include <cstdio>
#include <ctime>
#include <string>

// Seconds of processor time of the whole process so far.
inline double bench_process_cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The sum over the threads living now of what `read` takes from each one's file `name` under
// /proc/self/task (an open FILE, the thread's count back); 0 where the system has none.
template <class READ>
double bench_sum_over_threads(const char* name, READ read)
{
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return 0.0;
    double sum = 0.0;
    while (const dirent* task = readdir(tasks))
    {
        if (task->d_name[0] == '.')
            continue;
        const std::string path = std::string("/proc/self/task/") + task->d_name + "/" + name;
        if (FILE* file = std::fopen(path.c_str(), "r"))
        {
            sum += read(file);
            std::fclose(file);
        }
    }
    closedir(tasks);
    return sum;
}

// Seconds that the threads living now have waited on a run queue so far (the second field of
// each thread's schedstat); 0 where the system does not keep it.  A thread that ended since the
// last reading takes its waiting with it, so take both readings while the same threads live (a
// job service's helpers are kept for the life of the process).
inline double bench_run_queue_seconds()
{
    return bench_sum_over_threads("schedstat", [](FILE* file) {
        unsigned long long running = 0;
        unsigned long long waiting = 0;
        return std::fscanf(file, "%llu %llu", &running, &waiting) == 2 ? 1e-9 * static_cast<double>(waiting) : 0.0;
    });
}

// The times that the threads living now went to sleep so far (the voluntary context switches
// of each thread's status: a wait on a lock, a condition or a futex that did not return at
// once); 0 where the system does not keep it.  Take both readings while the same threads live.
inline double bench_voluntary_switches()
{
    return bench_sum_over_threads("status", [](FILE* file) {
        char line[256];
        unsigned long long count = 0;
        while (std::fgets(line, sizeof line, file) != nullptr)
            if (std::sscanf(line, "voluntary_ctxt_switches: %llu", &count) == 1)
                return static_cast<double>(count);
        return 0.0;
    });
}
