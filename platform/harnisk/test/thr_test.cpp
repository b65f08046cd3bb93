#include "thr.h"
#include "thr_test.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{

// ---------------------------------------------------------------- mutexes

struct COUNTER_RECORD
{
    THR_MUTEX_OBJ mutex = nullptr;
    long counter = 0;       // guarded by mutex, deliberately not atomic
    int inside = 0;         // threads inside the critical section
    bool overlap = false;   // two threads were inside at once
};

int count_worker(void* arg)
{
    COUNTER_RECORD* record = static_cast<COUNTER_RECORD*>(arg);
    for (int i = 0; i < 20000; ++i)
    {
        thr_mutex_lock(record->mutex);
        if (++record->inside != 1)
            record->overlap = true;
        ++record->counter;
        --record->inside;
        thr_mutex_unlock(record->mutex);
    }
    return 0;
}

TEST(ThrMutex, ExcludesOtherThreadsAndReentersOnOwner)
{
    COUNTER_RECORD record;
    record.mutex = thr_mutex_create();
    ASSERT_NE(record.mutex, nullptr);

    // The owner may lock again; another thread gets in only after both unlocks.
    thr_mutex_lock(record.mutex);
    thr_mutex_lock(record.mutex);
    std::vector<THR_THREAD_ID> threads;
    for (int i = 0; i < 4; ++i)
        threads.push_back(thr_thread_create(count_worker, &record, 0));
    thr_mutex_unlock(record.mutex);
    EXPECT_EQ(record.counter, 0);  // still held once: nobody got in
    thr_mutex_unlock(record.mutex);

    for (THR_THREAD_ID id : threads)
        ASSERT_TRUE(thr_thread_wait(id));
    EXPECT_EQ(record.counter, 4 * 20000);
    EXPECT_FALSE(record.overlap);
    thr_mutex_destroy(record.mutex);
}

// ---------------------------------------------------------------- events

// The start barrier of a parallel pass: the last worker to arrive posts the
// event, every other waits for it.
struct BARRIER_RECORD
{
    THR_MUTEX_OBJ mutex = nullptr;
    THR_EVENT_OBJ start = nullptr;
    int waiting = 0;
    std::atomic<int> arrived{0};
    std::atomic<bool> early{false};  // someone passed before all had arrived
};

int barrier_worker(void* arg)
{
    BARRIER_RECORD* record = static_cast<BARRIER_RECORD*>(arg);
    ++record->arrived;
    thr_mutex_lock(record->mutex);
    const bool last = --record->waiting == 0;
    thr_mutex_unlock(record->mutex);
    if (last)
        thr_event_post(record->start);
    else
        thr_event_wait(record->start);
    if (record->arrived.load() != 6)
        record->early = true;
    return 7;
}

TEST(ThrEvent, ReleasesAllWaitersOnlyAfterPost)
{
    BARRIER_RECORD record;
    record.mutex = thr_mutex_create();
    record.start = thr_event_create();
    record.waiting = 6;

    EXPECT_FALSE(thr_event_wait(record.start, 30));  // not posted: times out

    std::vector<THR_THREAD_ID> threads;
    for (int i = 0; i < 6; ++i)
        threads.push_back(thr_thread_create(barrier_worker, &record, 0));
    for (THR_THREAD_ID id : threads)
    {
        int result = 0;
        ASSERT_TRUE(thr_thread_wait(id, &result));
        EXPECT_EQ(result, 7);
    }
    EXPECT_FALSE(record.early);
    EXPECT_TRUE(thr_event_wait(record.start, 0));  // stays signalled
    EXPECT_TRUE(thr_event_wait(record.start));

    EXPECT_FALSE(thr_event_wait(nullptr, 0));
    thr_event_destroy(record.start);
    thr_mutex_destroy(record.mutex);
}

int post_later(void* arg)
{
    usleep(50 * 1000);
    thr_event_post(static_cast<THR_EVENT_OBJ>(arg));
    return 0;
}

TEST(ThrEvent, VeryLongTimeoutsWaitForThePost)
{
    // Time limits far beyond any clock's range wait like an unlimited one.
    for (unsigned long timeout : {THR_WAIT_INFINITE - 1, 10000000000000UL, 1UL << 62})
    {
        THR_EVENT_OBJ event = thr_event_create();
        const THR_THREAD_ID poster = thr_thread_create(post_later, event, 0);
        ASSERT_NE(poster, 0);
        EXPECT_TRUE(thr_event_wait(event, timeout)) << timeout;
        ASSERT_TRUE(thr_thread_wait(poster));
        thr_event_destroy(event);
    }
}

// ---------------------------------------------------------------- threads

int return_arg(void* arg)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(arg));
}

TEST(ThrThread, IdsResultsAndBadWaits)
{
    std::set<THR_THREAD_ID> ids;
    std::vector<THR_THREAD_ID> order;
    for (std::intptr_t i = 0; i < 8; ++i)
    {
        const THR_THREAD_ID id = thr_thread_create(return_arg, reinterpret_cast<void*>(i * 3), i == 0 ? 256 * 1024 : 0);
        ASSERT_GT(id, 0);
        ids.insert(id);
        order.push_back(id);
    }
    EXPECT_EQ(ids.size(), 8u);
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        int result = -1;
        ASSERT_TRUE(thr_thread_wait(order[i], &result));
        EXPECT_EQ(result, static_cast<int>(i * 3));
    }
    EXPECT_FALSE(thr_thread_wait(order[0]));  // already waited for
    EXPECT_FALSE(thr_thread_wait(0));
    EXPECT_FALSE(thr_thread_wait(-5));
    EXPECT_EQ(thr_thread_create(nullptr, nullptr, 0), 0);
}

TEST(ThrThread, InjectedFailuresStartNoThread)
{
    std::atomic<int> runs{0};
    auto run = [](void* arg) {
        ++*static_cast<std::atomic<int>*>(arg);
        return 0;
    };
    thr_test_fail_next_thread_creations(2);
    EXPECT_EQ(thr_thread_create(run, &runs, 0), 0);
    EXPECT_EQ(thr_thread_create(run, &runs, 0), 0);
    const THR_THREAD_ID third = thr_thread_create(run, &runs, 0);
    ASSERT_GT(third, 0);
    EXPECT_TRUE(thr_thread_wait(third));
    EXPECT_EQ(runs.load(), 1);

    thr_test_fail_next_thread_creations(5);
    thr_test_fail_next_thread_creations(0);  // ends the injection
    const THR_THREAD_ID again = thr_thread_create(run, &runs, 0);
    ASSERT_GT(again, 0);
    EXPECT_TRUE(thr_thread_wait(again));
    EXPECT_EQ(runs.load(), 2);
}

// ---------------------------------------------------------------- child processes

const std::string k_child = HARNISK_TEST_CHILD;

std::string last_part(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

TEST(ThrRun, PassesEachArgumentUnchangedAndReturnsStatus)
{
    struct CASE
    {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const std::vector<CASE> cases = {
        {{"0"}, 0, ""},
        {{"3", "a b", "c"}, 3, "a b|c|"},
        {{"0", "", "  lead and trail  "}, 0, "|  lead and trail  |"},
        {{"42", "it's", "\"quoted\"", "back\\slash"}, 42, "it's|\"quoted\"|back\\slash|"},
        {{"0", "$(touch /tmp/x)", "; rm -rf /", "`id`", "*"}, 0, "$(touch /tmp/x)|; rm -rf /|`id`|*|"},
        {{"255", "--keyfile=/tmp/k y", "-b"}, 255, "--keyfile=/tmp/k y|-b|"},
    };
    for (const CASE& c : cases)
    {
        THR_RUN_OUTPUT output;
        EXPECT_EQ(thr_run(k_child, c.args, &output), c.status) << c.out;
        EXPECT_EQ(output.out, c.out);
        EXPECT_EQ(output.err, "err");
        EXPECT_FALSE(output.truncated);
    }
    // Without capture only the status comes back.
    EXPECT_EQ(thr_run(k_child, {"9"}), 9);
}

TEST(ThrRun, RefusesWhatCannotBeStarted)
{
    EXPECT_EQ(thr_run("", {}), -1);
    EXPECT_EQ(thr_run("harnisk_test_child", {"0"}), -1);      // not absolute
    EXPECT_EQ(thr_run("./harnisk_test_child", {"0"}), -1);
    EXPECT_EQ(thr_run("/nonexistent/program", {"0"}), -1);
    EXPECT_EQ(thr_run(std::string("/bin/true\0x", 11), {}), -1);
    // An argument with a NUL in it cannot be passed whole: nothing is started.
    EXPECT_EQ(thr_run(k_child, {"0", std::string("--keyname=a\0b", 14)}), -1);
    THR_RUN_OUTPUT output;
    output.out = "stale";
    EXPECT_EQ(thr_run("/nonexistent/program", {}, &output), -1);
    EXPECT_EQ(output.out, "");
}

// The program runs from what was opened: a script (read by its interpreter through the
// descriptor) as well as a binary.  A run as the superuser runs nothing another user controls:
// a program in another user's folder, or one another user owns or may write, is refused with
// why, and nothing runs.
TEST(ThrRun, RunsWhatWasOpenedAndTheSuperuserOnlyWhatNoOtherUserControls)
{
    TEST_FOLDER folder("thr_run_");
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    const std::string script = folder.file("script");
    ASSERT_TRUE(test_write_file(script, std::string("#!/bin/sh\necho \"$1\"\nexit 7\n")));
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    THR_RUN_OUTPUT output;
    EXPECT_EQ(thr_run(script, {"from a script"}, &output), 7) << output.refused;
    EXPECT_EQ(output.out, "from a script\n");
    EXPECT_EQ(output.refused, "");

    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no other user's program to be refused";
    const std::string users = folder.file("users");
    ASSERT_EQ(::mkdir(users.c_str(), 0755), 0);
    ASSERT_EQ(::chown(users.c_str(), 4242, 4242), 0);
    std::filesystem::copy_file(k_child, users + "/child");
    std::filesystem::copy_file(k_child, folder.file("owned"));
    ASSERT_EQ(::chown(folder.file("owned").c_str(), 4242, 4242), 0);
    std::filesystem::copy_file(k_child, folder.file("writable"));
    ASSERT_EQ(::chmod(folder.file("writable").c_str(), 0777), 0);
    std::filesystem::copy_file(k_child, folder.file("own"));
    struct ROW
    {
        std::string program;
        int status;
        std::string refused;  // held by the refusal, "" for a run
    };
    const ROW rows[] = {
        {users + "/child", -1, "the folder " + users + " belongs to user 4242"},
        {folder.file("owned"), -1, "the file " + folder.file("owned") + " belongs to user 4242"},
        {folder.file("writable"), -1, "may be written by other users than the superuser (mode 0777)"},
        {folder.file("own"), 3, ""},
    };
    for (const ROW& row : rows) {
        SCOPED_TRACE(row.program);
        THR_RUN_OUTPUT captured;
        EXPECT_EQ(thr_run(row.program, {"3"}, &captured), row.status);
        if (row.refused.empty()) {
            EXPECT_EQ(captured.refused, "");
        } else {
            EXPECT_NE(captured.refused.find(row.refused), std::string::npos) << captured.refused;
            EXPECT_NE(captured.refused.find("run as"), std::string::npos) << captured.refused;
            EXPECT_EQ(captured.out, "");
        }
    }
    // A program its users may execute but not read (the superuser's, 0711) runs for them: it is
    // opened only to be run.
    std::filesystem::copy_file(k_child, folder.file("execute_only"));
    ASSERT_EQ(::chmod(folder.file("execute_only").c_str(), 0711), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(4242) != 0 || ::setuid(4242) != 0)
            ::_exit(100);
        ::_exit(thr_run(folder.file("execute_only"), {"3"}) == 3 ? 0 : 101);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// `program` copied to `to` (mode 0755) with the placeholder it was built with replaced by `text`.
bool copy_with(const std::string& program, const std::string& placeholder, const std::string& text,
               const std::string& to)
{
    std::string bytes = test_read_file(program);
    const std::size_t at = bytes.find(placeholder);
    if (at == std::string::npos || text.size() > placeholder.size())
        return false;
    bytes.replace(at, placeholder.size(), text + std::string(placeholder.size() - text.size(), '\0'));
    return test_write_file(to, bytes) && ::chmod(to.c_str(), 0755) == 0;
}

// A run as the superuser runs nothing whose interpreter another user controls, as the kernel
// opens it by name: a script of its own whose "#!" names another user's interpreter (also through
// a script of its own in between), a program of its own whose ELF interpreter is another user's
// copy of the loader.  Nothing of it runs, and the refusal names the place; the same with
// interpreters of its own runs.
TEST(ThrRun, TheSuperuserRunsNothingWhoseInterpreterAnotherUserControls)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no other user's interpreter to be refused";
    TEST_FOLDER folder("thr_run_interpreter_");
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    const std::string own = folder.file("own");
    const std::string user = folder.file("user");
    ASSERT_EQ(::mkdir(own.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(user.c_str(), 0755), 0);
    char loader[4096] = {};
    ASSERT_NE(::realpath("/lib64/ld-linux-x86-64.so.2", loader), nullptr) << "no system loader where it is expected";
    for (const std::string& in : {own, user})
    {
        std::filesystem::copy_file("/bin/sh", in + "/sh");
        std::filesystem::copy_file(loader, in + "/ld.so");
        ASSERT_TRUE(copy_with(HARNISK_TEST_CHILD_INTERPRETED, HARNISK_TEST_INTERPRETER_PLACEHOLDER, in + "/ld.so",
                              own + "/tool_on_" + last_part(in)));
    }
    for (const char* name : {"", "/sh", "/ld.so"})
        ASSERT_EQ(::chown((user + name).c_str(), 65534, 65534), 0);
    const auto script = [&own](const std::string& name, const std::string& interpreter) {
        const std::string path = own + "/" + name;
        return test_write_file(path, "#!" + interpreter + "\necho ran\nexit 7\n") && ::chmod(path.c_str(), 0755) == 0;
    };
    ASSERT_TRUE(script("script_on_user", user + "/sh"));
    ASSERT_TRUE(script("script_on_own", own + "/sh"));
    ASSERT_TRUE(script("script_on_script", own + "/script_on_user"));
    // Nor one that the caller's environment leads to another user's code: a "#!/usr/bin/env sh"
    // with the user's folder first in PATH, a shell's start-up file, a loader's search path.
    ASSERT_TRUE(test_write_file(own + "/script_on_path",
                                "#!/usr/bin/env sh\necho \"$PATH|${BASH_ENV-}|${ENV-}|${LD_LIBRARY_PATH-}|${TMPDIR-}|"
                                "$HOME|$LANG|$LC_TIME\"\nexit 7\n"));
    ASSERT_EQ(::chmod((own + "/script_on_path").c_str(), 0755), 0);
    const char* const names[] = {"PATH", "BASH_ENV", "ENV", "LD_LIBRARY_PATH", "TMPDIR", "HOME", "LANG", "LC_TIME"};
    std::vector<std::pair<const char*, const char*>> saved;
    for (const char* name : names)
        saved.emplace_back(name, std::getenv(name) != nullptr ? ::strdup(std::getenv(name)) : nullptr);
    const std::string caller_path = saved[0].second != nullptr ? saved[0].second : "/usr/bin:/bin";
    ASSERT_EQ(::setenv("PATH", (user + ":" + caller_path).c_str(), 1), 0);
    for (const char* name : {"BASH_ENV", "ENV"})
        ASSERT_EQ(::setenv(name, (user + "/env.sh").c_str(), 1), 0);
    ASSERT_EQ(::setenv("LD_LIBRARY_PATH", user.c_str(), 1), 0);
    ASSERT_EQ(::setenv("TMPDIR", user.c_str(), 1), 0);
    ASSERT_EQ(::setenv("HOME", own.c_str(), 1), 0);
    ASSERT_EQ(::setenv("LANG", "C", 1), 0);
    ASSERT_EQ(::setenv("LC_TIME", "C", 1), 0);
    struct ROW
    {
        std::string program;
        int status;
        std::string out;
    };
    const ROW rows[] = {
        {own + "/script_on_user", -1, ""},
        {own + "/script_on_script", -1, ""},
        {own + "/tool_on_user", -1, ""},
        {own + "/script_on_own", 7, "ran\n"},
        {own + "/tool_on_own", 3, ""},
        {own + "/script_on_path", 7,
         "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin|||||" + own + "|C|C\n"},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.program);
        THR_RUN_OUTPUT output;
        EXPECT_EQ(thr_run(row.program, {"3"}, &output), row.status) << output.refused;
        EXPECT_EQ(output.out, row.out);
        if (row.status < 0)
            EXPECT_NE(output.refused.find("the folder " + user + " belongs to nobody"), std::string::npos)
                << output.refused;
        else
            EXPECT_EQ(output.refused, "");
    }
    for (const auto& [name, value] : saved)
    {
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
        std::free(const_cast<char*>(value));
    }
}

TEST(ThrRun, SignalAndStandardInput)
{
    EXPECT_EQ(thr_run(k_child, {"kill"}), 128 + SIGTERM);
    EXPECT_EQ(thr_run(k_child, {"stdin"}), 0);  // reads end of file at once
}

TEST(ThrRun, CaptureOfLargeOutputIsBoundedAndDoesNotBlock)
{
    THR_RUN_OUTPUT output;
    EXPECT_EQ(thr_run(k_child, {"flood"}, &output), 0);
    EXPECT_EQ(output.out.size(), THR_RUN_MAX_OUTPUT);
    EXPECT_EQ(output.err.size(), 1024u * 1024u);
    EXPECT_TRUE(output.truncated);
}

}  // namespace
