#include "par.h"
#include "par_test.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <oneapi/tbb/global_control.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// A folder of its own under the temporary folder, removed with everything in it.
struct TEMP_FOLDER
{
    std::string path;
    TEMP_FOLDER()
    {
        std::string name = (std::filesystem::temp_directory_path() / "par_test_XXXXXX").string();
        if (mkdtemp(name.data()) != nullptr)
            path = name;
    }
    ~TEMP_FOLDER()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    void write(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path file = std::filesystem::path(path) / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
};

int affinity_count()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : -1;
}

TEST(PutProcessorManager, CpuQuotaOfTheProcessGroupsLimitsTheProcessors)
{
    const int affinity = affinity_count();
    ASSERT_GE(affinity, 1);
    if (affinity < 2)
        GTEST_SKIP() << "one processor: no quota would show";
    // Both hierarchies are mounted: the unified one on "unified", the older one's cpu controller
    // on "cpu,cpuacct group" (a space, which the mount table escapes).  A case's quotas are in
    // the groups of one of them.
    struct CASE
    {
        const char* list;      // the process's groups
        int version;           // 2: "cpu.max" of the unified hierarchy; 1: "<cpu.cfs_quota_us> <cpu.cfs_period_us>"
        const char* inner;     // the quota of the group a/b, null for none
        const char* outer;     // of the group a
        const char* top;       // of the hierarchy's top group
        int quota;             // processors the quota allows, 0 for none
        const char* root = "/";  // the group of the hierarchy that its mount shows
    };
    const CASE cases[] = {
        {"0::/a/b\n", 2, "150000 100000\n", "max 100000\n", nullptr, 2},  // rounded up
        {"0::/a/b\n", 2, "100000 100000\n", nullptr, nullptr, 1},
        {"0::/a/b\n", 2, "max 100000\n", "50000 100000\n", nullptr, 1},  // the group above, at least 1
        {"0::/a/b\n", 2, "400000 100000\n", "250000 100000\n", "max 100000\n", 3},  // the smallest
        {"4:memory:/x\n0::/\n", 2, nullptr, nullptr, "200000 100000\n", 2},  // the top folder's own
        {"0::/a/b\n", 2, "99999999999999999 1\n", nullptr, nullptr, INT_MAX},
        {"0::/a/b\n", 2, "max 100000\n", "max 100000\n", "max 100000\n", 0},
        {"4:memory:/a/b\n", 2, "100000 100000\n", nullptr, nullptr, 0},  // no group of the unified hierarchy
        {"0::/a/b\n", 2, "abc 100000\n", "100000 0\n", "-100000 100000\n", 0},
        {"0::/a/b\n", 2, "100000x 100000\n", "100000\n", "", 0},
        {"0::/a/../b\n", 2, nullptr, nullptr, "100000 100000\n", 0},
        {"0::a/b\n", 2, nullptr, nullptr, "100000 100000\n", 0},
        {"", 2, nullptr, nullptr, "100000 100000\n", 0},
        {"0::/a/b\n", 2, "150000 100000\n", nullptr, nullptr, 2, "/a"},  // a mount that shows the group a
        // The older hierarchy, beside a unified one without a cpu controller (as on a hybrid host).
        {"3:cpu,cpuacct:/a/b\n0::/\n", 1, "150000 100000\n", "-1 100000\n", nullptr, 2},  // rounded up
        {"3:cpuacct,cpu:/a/b\n", 1, "-1 100000\n", "50000 100000\n", nullptr, 1},  // the group above
        {"3:cpu,cpuacct:/a/b\n", 1, "400000 100000\n", "250000 100000\n", "300000 100000\n", 3},  // the smallest
        {"3:cpu,cpuacct:/\n", 1, nullptr, nullptr, "200000 100000\n", 2},
        {"3:cpu,cpuacct:/a/b\n", 1, "-1 100000\n", "-1 100000\n", "-1 100000\n", 0},
        {"3:cpuset:/a/b\n0::/a/b\n", 1, "100000 100000\n", nullptr, nullptr, 0},  // no group of the cpu controller
        {"3:cpu,cpuacct:/a/b\n", 1, "abc 100000\n", "100000 0\n", "100000\n", 0},  // the top has no period file
        {"3:cpu,cpuacct:/a/b\n", 1, "100000 100000 5\n", nullptr, nullptr, 0},
        {"3:cpu,cpuacct:/a/../b\n", 1, nullptr, nullptr, "100000 100000\n", 0},
        {"3:cpu,cpuacct:/a/b\n", 1, "150000 100000\n", "100000 100000\n", nullptr, 2, "/a/b"},  // a mount of a/b alone
        {"3:cpu,cpuacct:/c\n", 1, nullptr, "100000 100000\n", nullptr, 0, "/a"},  // a group the mount does not show
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(std::string(c.list) + "|" + std::to_string(c.version) + "|" + (c.inner ? c.inner : "-") + "|" +
                     (c.outer ? c.outer : "-") + "|" + (c.top ? c.top : "-") + "|" + c.root);
        const TEMP_FOLDER folder;
        ASSERT_FALSE(folder.path.empty());
        folder.write("cgroup", c.list);
        const std::string unified_root = c.version == 2 ? c.root : "/";
        const std::string cpu_root = c.version == 1 ? c.root : "/";
        folder.write("mountinfo", "25 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                  "31 25 0:28 / " + folder.path + "/sys rw,nosuid shared:2 - tmpfs tmpfs rw,mode=755\n"
                                  "32 31 0:29 " + cpu_root + " " + folder.path + "/cpu,cpuacct\\040group rw,nosuid "
                                  "shared:3 - cgroup cgroup rw,cpu,cpuacct\n"
                                  "33 31 0:30 / " + folder.path + "/cpuset rw shared:4 - cgroup cgroup rw,cpuset\n"
                                  "41 31 0:38 " + unified_root + " " + folder.path + "/unified rw shared:5 - cgroup2 "
                                  "cgroup2 rw\n");
        const std::string mount = folder.path + (c.version == 2 ? "/unified" : "/cpu,cpuacct group");
        const std::string root = c.root;
        const std::pair<const char*, const char*> groups[] = {{"/a/b", c.inner}, {"/a", c.outer}, {"/", c.top}};
        for (const auto& [group, text] : groups)
        {
            const std::string path = group;
            // Only the groups the mount shows have folders.
            const bool shown = root == "/" || path == root || path.rfind(root + "/", 0) == 0;
            if (text == nullptr || !shown)
                continue;
            const std::string at = mount + (root == "/" ? (path == "/" ? "" : path) : path.substr(root.size()));
            if (c.version == 2)
                folder.write(at.substr(folder.path.size() + 1) + "/cpu.max", text);
            else
            {
                // "<quota> <period>": each in a file of its own; a text of one word leaves the period out.
                const std::string quota_period = text;
                const std::size_t space = quota_period.find(' ');
                folder.write(at.substr(folder.path.size() + 1) + "/cpu.cfs_quota_us",
                             quota_period.substr(0, space) + "\n");
                if (space != std::string::npos)
                    folder.write(at.substr(folder.path.size() + 1) + "/cpu.cfs_period_us",
                                 quota_period.substr(space + 1));
            }
        }
        folder.write("cpuset/a/b/cpu.cfs_quota_us", "100000\n");  // no cpu controller here
        folder.write("cpuset/a/b/cpu.cfs_period_us", "100000\n");
        par_test_set_cgroup_files((folder.path + "/cgroup").c_str(), (folder.path + "/mountinfo").c_str());
        EXPECT_EQ(PUT_PROCESSOR_MANAGER::get_num_processors(), c.quota > 0 ? std::min(affinity, c.quota) : affinity);
    }
    // A process whose groups cannot be read is held by its affinity mask alone; a FIFO nobody
    // writes in place of the lists is refused at once, as a missing list is.
    par_test_set_cgroup_files("/nonexistent/cgroup", "/nonexistent/mountinfo");
    EXPECT_EQ(PUT_PROCESSOR_MANAGER::get_num_processors(), affinity);
    const TEMP_FOLDER folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string fifo = folder.path + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    par_test_set_cgroup_files(fifo.c_str(), fifo.c_str());
    ::alarm(10);  // a reader that waits for a writer ends the test here
    EXPECT_EQ(PUT_PROCESSOR_MANAGER::get_num_processors(), affinity);
    ::alarm(0);
    par_test_set_cgroup_files(nullptr, nullptr);
    EXPECT_GE(PUT_PROCESSOR_MANAGER::get_num_processors(), 1);
    EXPECT_LE(PUT_PROCESSOR_MANAGER::get_num_processors(), affinity);
}

// Restricts every thread of this process to `set`, as the system's tools restrict a running
// process; false when the system refused it for one.
bool restrict_process(const cpu_set_t& set)
{
    bool all = true;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        all = sched_setaffinity(std::atoi(task.path().filename().c_str()), sizeof set, &set) == 0 && all;
    return all;
}

std::mutex s_cpus_mutex;
std::vector<int> s_cpus;  // the processors the items of a job ran on

void note_cpu(void*)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
    while (std::chrono::steady_clock::now() < until)
    {
    }
    const std::lock_guard<std::mutex> lock(s_cpus_mutex);
    s_cpus.push_back(sched_getcpu());
}

// Runs a job of `threads` threads under `policy` whose items note where they ran; the threads
// it had.
int run_noting_cpus(int threads, PUT_THREAD_POLICY policy)
{
    s_cpus.clear();
    std::unique_ptr<PUT_SPMD_JOB_VOID_PTR> job(
        PUT_SPMD_JOB_VOID_PTR::create_job(note_cpu, threads, policy, false, nullptr, nullptr));
    int items[400] = {};
    for (int& item : items)
        job->add_work_item(&item);
    job->run();
    return job->get_num_threads();
}

// The body of the test below, in a child process of its own: returns a reason to skip, or
// empty.
std::string processors_follow_the_affinity_mask_body()
{
    par_test_set_cgroup_files("/nonexistent/cgroup", "/nonexistent/mountinfo");  // no quota
    cpu_set_t whole;
    CPU_ZERO(&whole);
    if (sched_getaffinity(0, sizeof whole, &whole) != 0 || CPU_COUNT(&whole) < 2)
        return "fewer than two processors to restrict the process to";
    if (sched_getcpu() < 0)
        return "this system does not say which processor a thread runs on";
    const int all = CPU_COUNT(&whole);
    EXPECT_EQ(PUT_PROCESSOR_MANAGER::get_num_processors(), all);
    EXPECT_EQ(run_noting_cpus(2, PUT_THREAD_POLICY_EXACT), 2);  // the first helper starts

    // The first half of the processors, the helpers that exist already included.
    cpu_set_t part;
    CPU_ZERO(&part);
    const int kept = all / 2;
    for (int processor = 0, taken = 0; processor < CPU_SETSIZE && taken < kept; ++processor)
        if (CPU_ISSET(processor, &whole))
        {
            CPU_SET(processor, &part);
            ++taken;
        }
    if (!restrict_process(part))
        return "this system does not restrict the process to fewer processors";
    EXPECT_EQ(PUT_PROCESSOR_MANAGER::get_num_processors(), kept);
    EXPECT_EQ(run_noting_cpus(INT_MAX, PUT_THREAD_POLICY_DEFAULT), kept);
    // New helpers start within the restriction too.
    EXPECT_EQ(run_noting_cpus(all, PUT_THREAD_POLICY_EXACT), all);
    for (int cpu : s_cpus)
        EXPECT_TRUE(CPU_ISSET(cpu, &part)) << "an item ran on processor " << cpu;

    if (!restrict_process(whole))
        return "this system does not give the process its processors back";
    EXPECT_EQ(PUT_PROCESSOR_MANAGER::get_num_processors(), all);
    return {};
}

TEST(PutProcessorManager, ProcessorsAndHelpersFollowTheAffinityMaskOfTheProcessAtEachRun)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const std::string why = processors_follow_the_affinity_mask_body();
        if (!why.empty())
            std::fprintf(stderr, "%s\n", why.c_str());
        _exit(!why.empty() ? 2 : ::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "skipped in the child (see its output for why)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed in the child (see its output)";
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
