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
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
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

// The threads of a run that met, and how many are awaited.
std::vector<std::thread::id> s_met;
std::size_t s_awaited = 0;

// A thread's first item of a run waits (a second at most) until all the run's threads have
// come, so that each takes part wherever it runs; then it notes its place.
void meet_then_note_place(void* item)
{
    bool first = false;
    {
        const std::lock_guard<std::mutex> lock(s_places_mutex);
        if (std::find(s_met.begin(), s_met.end(), std::this_thread::get_id()) == s_met.end())
        {
            s_met.push_back(std::this_thread::get_id());
            first = true;
        }
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (first && std::chrono::steady_clock::now() < until)
    {
        const std::lock_guard<std::mutex> lock(s_places_mutex);
        if (s_met.size() >= s_awaited)
            break;
    }
    note_place(item);
}

// Runs a job as wide as `processors` whose items note where they ran (each thread's first item
// waits for the others when `meet`); returns the places.
std::vector<PLACE> run_placed_job(int processors, bool meet = false)
{
    s_places.clear();
    s_met.clear();
    s_awaited = static_cast<std::size_t>(processors);
    std::unique_ptr<PUT_SPMD_JOB_VOID_PTR> job(PUT_SPMD_JOB_VOID_PTR::create_job(
        meet ? meet_then_note_place : note_place, processors, PUT_THREAD_POLICY_EXACT, false, nullptr, nullptr));
    int items[200] = {};
    for (int& item : items)
        job->add_work_item(&item);
    job->run();
    return s_places;
}

// Whether this system keeps a thread to one processor of `set` when asked.
bool keeps_to_processor(const cpu_set_t& set)
{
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
    return can_keep;
}

// Whether this process's helpers can each keep to a processor of their own: `set` gets the
// processors this thread may use, `why` the reason when they cannot.
bool helpers_keep_to_processors_here(cpu_set_t& set, std::string& why)
{
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        why = "the processors this thread may use are not known";
    else if (CPU_COUNT(&set) < 2)
        why = "one processor: no helper";
    else if (sched_getcpu() < 0)
        why = "this system does not say which processor a thread runs on";
    else if (!keeps_to_processor(set))
        why = "this system keeps no thread to a processor";
    return why.empty();
}

// The processor each helper of one run ran its items on (the caller's items left out); a
// helper on two processors, or two helpers on one, fails the test.
std::vector<PLACE> helper_places(const std::vector<PLACE>& places, std::thread::id caller)
{
    std::vector<PLACE> helpers;
    for (const PLACE& place : places)
    {
        if (place.thread == caller)
            continue;
        const auto seen = std::find_if(helpers.begin(), helpers.end(),
                                       [&place](const PLACE& helper) { return helper.thread == place.thread; });
        if (seen == helpers.end())
            helpers.push_back(place);
        else
            EXPECT_EQ(place.processor, seen->processor);  // all its items on one
    }
    std::vector<int> taken;
    for (const PLACE& helper : helpers)
        taken.push_back(helper.processor);
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(std::adjacent_find(taken.begin(), taken.end()), taken.end());  // one each
    return helpers;
}

// Runs `body` with the processors this thread may use in a forked child, whose job
// service starts helpers of its own, as many as the processors allow and each kept to one (a
// job of an earlier test may have asked this process's service for more threads than
// processors, and helpers beyond them run anywhere).  Fails when the body failed there; skips
// where helpers cannot keep to processors of their own, or the body skipped.
template <class BODY>
void with_kept_helpers(BODY body)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        par_test_set_num_processors(0);  // the machine's count
        cpu_set_t set;
        std::string why;
        if (helpers_keep_to_processors_here(set, why))
            body(set);
        else
            std::fprintf(stderr, "%s\n", why.c_str());
        _exit(!why.empty() ? 2 : ::testing::Test::HasFailure() ? 1 : ::testing::Test::IsSkipped() ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "skipped in the child (see its output for why)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed in the child (see its output)";
}

// No helper runs on the processor the job service found the caller on as a run started; the
// helpers keep theirs from run to run while it found the caller on the same one.
void helpers_keep_to_processors_of_their_own_body(const cpu_set_t& set)
{
    const int processors = CPU_COUNT(&set);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<PLACE> before;  // each helper's place in the run before
    int caller_before = -1;     // where the run before found the caller
    for (int run = 0; run < 3; ++run)
    {
        SCOPED_TRACE(run);
        const std::vector<PLACE> helpers = helper_places(run_placed_job(processors), caller);
        const int caller_here = par_test_get_last_run_caller_processor();
        for (const PLACE& helper : helpers)
        {
            EXPECT_NE(helper.processor, caller_here);
            const auto seen = std::find_if(before.begin(), before.end(),
                                           [&helper](const PLACE& place) { return place.thread == helper.thread; });
            if (caller_here == caller_before && seen != before.end())
            {
                EXPECT_EQ(helper.processor, seen->processor);  // the same, run after run
            }
        }
        before = helpers;
        caller_before = caller_here;
    }
}

void helpers_leave_to_the_caller_the_processor_it_moved_to_body(const cpu_set_t& set)
{
    const int processors = CPU_COUNT(&set);
    const std::thread::id caller = std::this_thread::get_id();
    const std::vector<PLACE> helpers = helper_places(run_placed_job(processors), caller);
    ASSERT_FALSE(helpers.empty());
    // The caller goes to a helper's processor (kept there for a moment, then free again, as
    // a thread the system woke there), and runs the next job from it.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        SCOPED_TRACE(attempt);
        const int moved_to = helpers[static_cast<std::size_t>(attempt) % helpers.size()].processor;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the helpers are asleep
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(moved_to, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
        // Every thread takes part: a helper kept to the caller's processor would run there.
        const std::vector<PLACE> places = run_placed_job(processors, true);
        if (par_test_get_last_run_caller_processor() != moved_to)
            continue;  // the system moved the caller again before the run started
        for (const PLACE& helper : helper_places(places, caller))
            EXPECT_NE(helper.processor, moved_to);
        return;
    }
    GTEST_SKIP() << "the system moved the caller off the processor every time";
}

TEST(PutSpmdJob, HelpersKeepToProcessorsOfTheirOwn)
{
    with_kept_helpers(helpers_keep_to_processors_of_their_own_body);
}

TEST(PutSpmdJob, HelpersLeaveToTheCallerTheProcessorItMovedTo)
{
    with_kept_helpers(helpers_leave_to_the_caller_the_processor_it_moved_to_body);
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
