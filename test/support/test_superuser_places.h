// Places of another user for tests run as the superuser: a folder of the test's own (0755)
// holding a folder of another user (`user`, uid and gid 65534), a folder only the superuser may
// enter (`system`, 0700) and the other user's symbolic link to it (`link`).  A run as the
// superuser must make, read and write nothing through `user` or `link`.
#pragma once

#include "test_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <cerrno>

#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// Gives the folder `path` the access ACL user::rwx, user:<second>:rwx, group::r-x, mask::rwx,
// other::r-x (the folder's owner and a second user may write it, its mode bits 0755 apart from
// the mask): 0, or the errno (a file system that keeps no ACL: the caller skips visibly).
inline int test_give_folder_access_acl(const std::string& path, uid_t second)
{
    // The kernel's form: a version, then (tag | perm << 16, id) for each entry.
    const auto entry = [](unsigned tag, unsigned perm, unsigned id) {
        std::string bytes;
        for (unsigned value : {tag | (perm << 16), id})
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        return bytes;
    };
    const std::string acl = std::string("\x02\0\0\0", 4) + entry(0x01, 7, ~0u) + entry(0x02, 7, second) +
                            entry(0x04, 5, ~0u) + entry(0x10, 7, ~0u) + entry(0x20, 5, ~0u);
    return ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0 ? 0 : errno;
}
