// Races in tests: many threads that start the same work at the same moment.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

// Runs body(0) ... body(threads - 1), each on a thread of its own. Every thread waits until all
// of them are running before it calls its body, so the bodies start as close together as the
// scheduler allows; returns once every body has returned.
template <class F>
void test_run_together(int threads, const F& body)
{
    std::atomic<int> waiting{threads};
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t)
    {
        pool.emplace_back([&waiting, &body, t] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            body(t);
        });
    }
    for (std::thread& thread : pool)
        thread.join();
}
