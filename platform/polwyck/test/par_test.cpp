#include "par.h"
#include "par_test.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <oneapi/tbb/global_control.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{

TEST(PutProcessorManager, MaxThreadsIsTheAskLimitedToTheProcessors)
{
    par_test_set_num_processors(8);
    EXPECT_EQ(PUT_PROCESSOR_MANAGER::get_num_processors(), 8);
    const int cases[][2] = {{16, 8}, {8, 8}, {3, 3}, {1, 1}, {0, 1}, {-1, 1}, {INT_MIN, 1}, {INT_MAX, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(PUT_PROCESSOR_MANAGER::get_max_threads(c[0]), c[1]) << c[0];

    par_test_set_num_processors(0);  // back to the machine's count
    EXPECT_GE(PUT_PROCESSOR_MANAGER::get_num_processors(), 1);
}

TEST(PutScopedParallelClaim, ClaimsShareTheBudgetAndGiveItBack)
{
    par_test_set_num_processors(8);
    {
        PUT_SCOPED_PARALLEL_CLAIM a(false, 5);
        EXPECT_EQ(a.get_num_threads(), 5);
        PUT_SCOPED_PARALLEL_CLAIM b(false, 16);
        EXPECT_EQ(b.get_num_threads(), 3);  // what is left
        PUT_SCOPED_PARALLEL_CLAIM c(false, 4);
        EXPECT_EQ(c.get_num_threads(), 1);  // nothing left: the caller's own thread
        PUT_SCOPED_PARALLEL_CLAIM exact(false, 4, PUT_THREAD_POLICY_EXACT);
        EXPECT_EQ(exact.get_num_threads(), 4);
        EXPECT_EQ(par_test_get_num_claimed_threads(), 13);

        a.stop();
        a.stop();
        EXPECT_FALSE(a.is_started());
        EXPECT_EQ(a.get_num_threads(), 0);
        EXPECT_EQ(par_test_get_num_claimed_threads(), 8);

        PUT_SCOPED_PARALLEL_CLAIM deferred(true, 2);
        EXPECT_FALSE(deferred.is_started());
        EXPECT_EQ(deferred.get_num_threads(), 0);
        EXPECT_EQ(par_test_get_num_claimed_threads(), 8);
        deferred.start();
        deferred.start();
        EXPECT_EQ(deferred.get_num_threads(), 1);
    }
    EXPECT_EQ(par_test_get_num_claimed_threads(), 0);
}

TEST(PutScopedParallelClaim, InjectedGrantGivesFewerThreadsThanAsked)
{
    par_test_set_num_processors(16);
    par_test_set_max_grant(1);
    {
        PUT_SCOPED_PARALLEL_CLAIM claim(false, 16);
        EXPECT_EQ(claim.get_num_threads(), 1);
        PUT_SCOPED_PARALLEL_CLAIM exact(false, 4, PUT_THREAD_POLICY_EXACT);
        EXPECT_EQ(exact.get_num_threads(), 1);
    }
    par_test_set_max_grant(3);
    PUT_SCOPED_PARALLEL_CLAIM claim(false, 16);
    EXPECT_EQ(claim.get_num_threads(), 3);
    // The threading library's algorithms keep within the claim.
    EXPECT_LE(tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism), 3u);
    claim.stop();
    par_test_set_max_grant(0);
    PUT_SCOPED_PARALLEL_CLAIM full(false, 16);
    EXPECT_EQ(full.get_num_threads(), 16);
}

// ---------------------------------------------------------------- jobs

std::mutex s_log_mutex;
std::vector<int> s_started;  // thread indices, guarded by s_log_mutex
std::vector<int> s_ended;
std::vector<int> s_order;    // items in the order they ran

void count_item(void* item)
{
    static_cast<std::atomic<int>*>(item)->fetch_add(1);
}

void log_item(void* item)
{
    std::lock_guard<std::mutex> lock(s_log_mutex);
    s_order.push_back(*static_cast<int*>(item));
}

void on_start(int index)
{
    std::lock_guard<std::mutex> lock(s_log_mutex);
    s_started.push_back(index);
}

void on_end(int index)
{
    std::lock_guard<std::mutex> lock(s_log_mutex);
    s_ended.push_back(index);
}

TEST(PutSpmdJob, RunsEveryItemOnceOnTheGrantedThreads)
{
    par_test_set_num_processors(8);
    struct CASE
    {
        int threads;
        PUT_THREAD_POLICY policy;
        int max_grant;
        int expected_threads;
    };
    const CASE cases[] = {
        {4, PUT_THREAD_POLICY_EXACT, 0, 4},
        {32, PUT_THREAD_POLICY_DEFAULT, 0, 8},
        {8, PUT_THREAD_POLICY_DEFAULT, 2, 2},
        {0, PUT_THREAD_POLICY_EXACT, 0, 1},
        {-7, PUT_THREAD_POLICY_DEFAULT, 0, 1},
    };
    for (const CASE& c : cases)
    {
        par_test_set_max_grant(c.max_grant);
        s_started.clear();
        s_ended.clear();
        std::vector<std::atomic<int>> counts(1000);
        std::unique_ptr<PUT_SPMD_JOB_VOID_PTR> job(
            PUT_SPMD_JOB_VOID_PTR::create_job(count_item, c.threads, c.policy, false, on_start, on_end));
        for (auto& count : counts)
            job->add_work_item(&count);
        EXPECT_EQ(job->get_num_threads(), 0);
        job->run();
        EXPECT_EQ(job->get_num_threads(), c.expected_threads) << c.threads;
        for (const auto& count : counts)
            ASSERT_EQ(count.load(), 1);
        std::sort(s_started.begin(), s_started.end());
        std::sort(s_ended.begin(), s_ended.end());
        std::vector<int> all(static_cast<std::size_t>(c.expected_threads));
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = static_cast<int>(i);
        EXPECT_EQ(s_started, all);
        EXPECT_EQ(s_ended, all);
        EXPECT_EQ(par_test_get_num_claimed_threads(), 0);
    }
}

// Where each item of a job ran: its thread and processor.
struct PLACE
{
    std::thread::id thread;
    int processor;
};
std::mutex s_places_mutex;
std::vector<PLACE> s_places;

void note_place(void*)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    while (std::chrono::steady_clock::now() < until)
    {
    }
    const std::lock_guard<std::mutex> lock(s_places_mutex);
    s_places.push_back({std::this_thread::get_id(), sched_getcpu()});
}

TEST(PutSpmdJob, HelpersKeepToProcessorsOfTheirOwn)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const int processors = CPU_COUNT(&set);
    if (processors < 2)
        GTEST_SKIP() << "one processor: no helper";
    bool can_keep = false;
    std::thread([&set, &can_keep] {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int processor = 0; processor < CPU_SETSIZE; ++processor)
            if (CPU_ISSET(processor, &set))
            {
                CPU_SET(processor, &one);
                break;
            }
        can_keep = sched_setaffinity(0, sizeof one, &one) == 0;
    }).join();
    if (!can_keep)
        GTEST_SKIP() << "this system keeps no thread to a processor";
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<PLACE> helpers;  // each helper's first place
    for (int run = 0; run < 3; ++run)
    {
        SCOPED_TRACE(run);
        s_places.clear();
        std::unique_ptr<PUT_SPMD_JOB_VOID_PTR> job(PUT_SPMD_JOB_VOID_PTR::create_job(
            note_place, processors, PUT_THREAD_POLICY_EXACT, false, nullptr, nullptr));
        int items[200] = {};
        for (int& item : items)
            job->add_work_item(&item);
        job->run();
        for (const PLACE& place : s_places)
        {
            if (place.thread == caller)
                continue;
            const auto seen = std::find_if(helpers.begin(), helpers.end(),
                                           [&place](const PLACE& helper) { return helper.thread == place.thread; });
            if (seen == helpers.end())
                helpers.push_back(place);
            else
                ASSERT_EQ(place.processor, seen->processor);  // the same, run after run
        }
    }
    std::vector<int> taken;
    for (const PLACE& helper : helpers)
        taken.push_back(helper.processor);
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(std::adjacent_find(taken.begin(), taken.end()), taken.end());  // one each
}

TEST(PutSpmdJob, InOrderRunsOnTheCallerAndEmptyJobsRun)
{
    int values[] = {5, 3, 9, 1};
    std::unique_ptr<PUT_SPMD_JOB_VOID_PTR> job(
        PUT_SPMD_JOB_VOID_PTR::create_job(log_item, 8, PUT_THREAD_POLICY_EXACT, true, nullptr, nullptr));
    for (int& v : values)
        job->add_work_item(&v);
    job->run();
    job->run();  // the items stay: they run again
    EXPECT_EQ(s_order, (std::vector<int>{5, 3, 9, 1, 5, 3, 9, 1}));
    EXPECT_EQ(job->get_num_threads(), 1);

    std::unique_ptr<PUT_SPMD_JOB_VOID_PTR> empty(
        PUT_SPMD_JOB_VOID_PTR::create_job(log_item, 4, PUT_THREAD_POLICY_DEFAULT, false, nullptr, nullptr));
    empty->run();
    EXPECT_EQ(empty->get_num_work_items(), 0u);
    EXPECT_EQ(s_order.size(), 8u);
}

TEST(PutSpmdJob, TotalRunTimeRunsAndItemsAddUpEveryRunAlsoInOrderOnes)
{
    std::atomic<int> calls{0};
    double runs = 0.0;
    const double before = par_test_get_total_run_seconds();
    const std::size_t runs_before = par_test_get_total_runs();
    const std::size_t items_before = par_test_get_total_run_items();
    for (const bool in_order : {false, true})
    {
        std::unique_ptr<PUT_SPMD_JOB_VOID_PTR> job(
            PUT_SPMD_JOB_VOID_PTR::create_job(count_item, 4, PUT_THREAD_POLICY_EXACT, in_order, nullptr, nullptr));
        for (int i = 0; i < 3; ++i)
            job->add_work_item(&calls);
        job->run();
        runs += par_test_get_last_run_seconds();
    }
    EXPECT_EQ(calls.load(), 6);
    EXPECT_GT(par_test_get_total_run_seconds(), before);
    EXPECT_NEAR(par_test_get_total_run_seconds() - before, runs, 1e-9);
    EXPECT_EQ(par_test_get_total_runs() - runs_before, 2u);
    EXPECT_EQ(par_test_get_total_run_items() - items_before, 6u);
}


// ---------------------------------------------------------------- the pool behind the jobs

std::atomic<int> s_par_calls_in_flight{0};

void par_failing_item(void* item)
{
    s_par_calls_in_flight.fetch_add(1);
    const int value = *static_cast<int*>(item);
    s_par_calls_in_flight.fetch_sub(1);
    if (value == 7)
        throw std::runtime_error("item 7");
}

TEST(PutSpmdJob, AFailingItemReachesTheCallerAfterEveryShareReturned)
{
    std::vector<int> values(2000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int>(i % 1000);
    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<PUT_SPMD_JOB_VOID_PTR> job(PUT_SPMD_JOB_VOID_PTR::create_job(
            par_failing_item, 4, PUT_THREAD_POLICY_EXACT, false, nullptr, nullptr));
        for (int& v : values)
            job->add_work_item(&v);
        EXPECT_THROW(job->run(), std::runtime_error);
        EXPECT_EQ(s_par_calls_in_flight.load(), 0);
        EXPECT_EQ(par_test_get_num_claimed_threads(), 0);
    }
    // The helpers serve later jobs as before.
    std::vector<std::atomic<int>> counts(500);
    std::unique_ptr<PUT_SPMD_JOB_VOID_PTR> job(
        PUT_SPMD_JOB_VOID_PTR::create_job(count_item, 4, PUT_THREAD_POLICY_EXACT, false, nullptr, nullptr));
    for (auto& count : counts)
        job->add_work_item(&count);
    job->run();
    for (const auto& count : counts)
        ASSERT_EQ(count.load(), 1);
}

// An item of the outer jobs runs a job of its own over the inner counts it points to.
struct PAR_NESTED_ITEM
{
    std::atomic<int> m_count{0};
    std::vector<std::atomic<int>> m_inner = std::vector<std::atomic<int>>(20);
};

void par_nested_item(void* item)
{
    PAR_NESTED_ITEM& nested = *static_cast<PAR_NESTED_ITEM*>(item);
    nested.m_count.fetch_add(1);
    std::unique_ptr<PUT_SPMD_JOB_VOID_PTR> job(
        PUT_SPMD_JOB_VOID_PTR::create_job(count_item, 3, PUT_THREAD_POLICY_EXACT, false, nullptr, nullptr));
    for (auto& count : nested.m_inner)
        job->add_work_item(&count);
    job->run();
}

TEST(PutSpmdJob, JobsOfSeveralCallersAndJobsInsideItemsRunEveryItemOnce)
{
    constexpr int CALLERS = 3;
    std::vector<std::vector<PAR_NESTED_ITEM>> items(CALLERS);
    for (auto& list : items)
        list = std::vector<PAR_NESTED_ITEM>(60);
    std::vector<std::thread> callers;
    for (int c = 0; c < CALLERS; ++c)
        callers.emplace_back([&list = items[static_cast<std::size_t>(c)]] {
            std::unique_ptr<PUT_SPMD_JOB_VOID_PTR> job(PUT_SPMD_JOB_VOID_PTR::create_job(
                par_nested_item, 4, PUT_THREAD_POLICY_EXACT, false, nullptr, nullptr));
            for (PAR_NESTED_ITEM& item : list)
                job->add_work_item(&item);
            job->run();
        });
    for (std::thread& caller : callers)
        caller.join();
    for (const auto& list : items)
        for (const PAR_NESTED_ITEM& item : list)
        {
            ASSERT_EQ(item.m_count.load(), 1);
            for (const auto& count : item.m_inner)
                ASSERT_EQ(count.load(), 1);
        }
}

TEST(PutSpmdJob, AForkedChildRunsJobsWithHelpersOfItsOwn)
{
    std::vector<std::atomic<int>> counts(300);
    auto run_job = [&counts] {
        std::unique_ptr<PUT_SPMD_JOB_VOID_PTR> job(
            PUT_SPMD_JOB_VOID_PTR::create_job(count_item, 4, PUT_THREAD_POLICY_EXACT, false, on_start, on_end));
        for (auto& count : counts)
            job->add_work_item(&count);
        job->run();
    };
    run_job();  // the parent's helpers exist now
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        s_started.clear();
        run_job();
        bool ok = s_started.size() == 4;
        for (const auto& count : counts)
            ok = ok && count.load() == 2;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
