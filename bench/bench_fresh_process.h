// Timing what a fresh process does first.  A benchmark that uses this starts its own program
// again for each iteration, with one environment variable naming what to time; the program's
// child hook (a static initializer that reads the variable) times that one thing, prints the
// nanoseconds on its standard output and ends before the benchmarks run.  The parent takes the
// child's figure as the iteration's time, so the benchmark is registered with UseManualTime.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the iterations of `state`, each in a child of this program whose environment is this
// one's with `variable` set to `value`; skips the run with an error when a child cannot be
// started or does not report.  With `worst`, the longest child's figure (seconds) goes there.
inline void bench_time_in_fresh_process(benchmark::State& state, const char* variable, const char* value,
                                        double* worst = nullptr)
{
    const std::string prefix = std::string(variable) + "=";
    const std::string setting = prefix + value;
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0)
            env.push_back(*e);
    env.push_back(const_cast<char*>(setting.c_str()));
    env.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char* argv[] = {program, nullptr};
    for (auto _ : state)
    {
        int out[2];
        if (pipe(out) != 0)
        {
            state.SkipWithError("no pipe");
            break;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        pid_t child = -1;
        const int spawned = posix_spawn(&child, program, &actions, nullptr, argv, env.data());
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        std::string text;
        char buffer[64];
        for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        close(out[0]);
        int status = 0;
        if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            text.empty())
        {
            state.SkipWithError("the child did not report");
            break;
        }
        const double seconds = std::strtod(text.c_str(), nullptr) * 1e-9;
        state.SetIterationTime(seconds);
        if (worst != nullptr && seconds > *worst)
            *worst = seconds;
    }
}
