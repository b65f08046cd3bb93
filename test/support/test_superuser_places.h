// Places of another user for tests run as the superuser: a folder of the test's own (0755)
// holding a folder of another user (`user`, uid and gid 65534), a folder only the superuser may
// enter (`system`, 0700) and the other user's symbolic link to it (`link`).  A run as the
// superuser must make, read and write nothing through `user` or `link`.
#pragma once

#include "test_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

struct TEST_SUPERUSER_PLACES
{
    explicit TEST_SUPERUSER_PLACES(const std::string& prefix) : folder(prefix) {}

    // False (with errno) when a place could not be made as described.
    bool make()
    {
        return ::chmod(folder.path().c_str(), 0755) == 0 && ::mkdir(user.c_str(), 0755) == 0 &&
               ::chown(user.c_str(), 65534, 65534) == 0 && ::mkdir(system.c_str(), 0700) == 0 &&
               ::symlink(system.c_str(), link.c_str()) == 0 && ::lchown(link.c_str(), 65534, 65534) == 0;
    }

    TEST_FOLDER folder;
    const std::string user = folder.file("user");
    const std::string system = folder.file("system");
    const std::string link = folder.file("link");
};

// Runs `check` in a child process of another user (nobody, uid and gid 65534); an expectation
// that failed there fails the test here.  False when this process is not the superuser and so
// cannot make another user's child (the caller then skips visibly).
inline bool as_another_user(const std::function<void()>& check)
{
    if (::geteuid() != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0)
    {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        check();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the check as another user " << (WIFEXITED(status) && WEXITSTATUS(status) == 2 ? "could not start" : "failed");
    return true;
}
