// Folders shared by users and groups, for tests run as the superuser: a folder's owner, group,
// mode and ACLs set as the kernel keeps them (its extended attributes, written here byte by byte,
// with no help of the code under test), and a member's attempt run as a child process with that
// member's user, group, supplementary groups and umask.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <cerrno>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

// One ACL entry as acl(5) tells it: a tag (1 user::, 2 user:<id>, 4 group::, 8 group:<id>, 16
// mask::, 32 other::), permission bits (4 r, 2 w, 1 x) and the id of a named user or group.
struct TEST_ACL_ENTRY
{
    unsigned tag;
    unsigned perm;
    unsigned id = 0;
};

// Sets the access ACL (`default_acl`: the default ACL) of the folder `path`: 0 or the errno.
inline int test_set_acl(const std::string& path, const std::vector<TEST_ACL_ENTRY>& entries, bool default_acl = false)
{
    std::string bytes("\x02\0\0\0", 4);
    for (const TEST_ACL_ENTRY& entry : entries) {
        const unsigned id = entry.tag == 2 || entry.tag == 8 ? entry.id : ~0u;
        for (unsigned value : {entry.tag | (entry.perm << 16), id})
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
    const char* name = default_acl ? "system.posix_acl_default" : "system.posix_acl_access";
    return ::setxattr(path.c_str(), name, bytes.data(), bytes.size(), 0) == 0 ? 0 : errno;
}

// A member: user, primary group, supplementary groups and umask.
struct TEST_MEMBER
{
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
    mode_t umask = 022;
};

// Runs `attempt` in a child process as `member`: its answer (0 to 99) is the child's exit code,
// 100 when the child could not become the member, 101 when it ended otherwise.
inline int test_as_member(const TEST_MEMBER& member, const std::function<int()>& attempt)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(member.groups.size(), member.groups.data()) != 0 || ::setgid(member.gid) != 0 ||
            ::setuid(member.uid) != 0)
            ::_exit(100);
        ::umask(member.umask);
        const int answer = attempt();
        ::_exit(answer >= 0 && answer < 100 ? answer : 99);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return 101;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

// The kernel's own answer to whether the calling process may write and enter the folder `path`.
inline bool test_may_write_and_enter(const std::string& path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Whether the calling process may open the file `path` with `flags` (O_RDONLY, O_WRONLY).
inline bool test_opens(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}
