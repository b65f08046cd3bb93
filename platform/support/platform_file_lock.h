// The lock that keeps other processes off a file the stand-ins replace whole (a store, a
// board's contents).  A lock guards a thing, not a name: it is taken on the file a write
// replaces, the end of the chain of symbolic links at the path it was named by
// (suite_resolve_target), so that every path to one file meets one lock.  The lock is an
// exclusive flock on "<that file>.lock", which is kept (removing it would let a process that
// opened it meanwhile lock a file no one else can find).
//
// Taking it: the lock file is opened in the guarded file's folder (opened once, or the one the
// caller opened and checked) without following a link (O_NOFOLLOW; a link there is refused)
// and created with the caller's mode, and with the owner of that folder where the superuser
// creates it in another user's folder (suite_give_to_folder_owner); where it cannot be written
// it is opened read-only, since a lock needs no write access.  It must be a regular file.  Once locked it
// must still be the file at its path: one removed or replaced while this process waited (or
// between its open and its flock) may be locked by another process through the new file, so
// it is opened again, a bounded number of times.  A holder checks with still_held() before a
// write that the lock file at the path is still the one it holds: one removed or replaced
// meanwhile may have let another process in, and the write must then not go ahead.
//
// Header-only, for the stand-ins' own use (target platform_support).  One object is used by
// one thread at a time; flock locks conflict between open files, so two objects of one
// process exclude each other as two processes do.
#pragma once

#include "suite_file_replace.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

enum PLATFORM_LOCK_RESULT : int
{
    PLATFORM_LOCK_TAKEN = 0,
    PLATFORM_LOCK_BUSY,   // another open file holds it (only when asked not to wait)
    PLATFORM_LOCK_FAILED  // the lock file could not be opened, is no regular file, or kept changing
};

enum PLATFORM_LOCK_WAIT : int
{
    PLATFORM_LOCK_WAIT_FOR_IT = 0,  // block until the holder lets go
    PLATFORM_LOCK_DO_NOT_WAIT       // PLATFORM_LOCK_BUSY at once
};

// True while `fd`, an open lock file of `guarded`, is still the file at the lock's path.
inline bool platform_lock_held(int fd, const std::string& guarded)
{
    struct stat held, now;
    return fd >= 0 && ::fstat(fd, &held) == 0 && ::lstat((guarded + ".lock").c_str(), &now) == 0 &&
           now.st_dev == held.st_dev && now.st_ino == held.st_ino;
}

class PLATFORM_FILE_LOCK
{
public:
    PLATFORM_FILE_LOCK() = default;
    PLATFORM_FILE_LOCK(const PLATFORM_FILE_LOCK&) = delete;
    PLATFORM_FILE_LOCK& operator=(const PLATFORM_FILE_LOCK&) = delete;
    ~PLATFORM_FILE_LOCK() { release(); }

    // Follows the links at `target` to the file the lock will guard: 0, or the errno of the
    // failure.  A path that does not exist yet stands for itself.
    int resolve(const std::string& target) { return suite_resolve_target(target, m_guarded); }
    // The file the lock guards (what a write of the target replaces) and its lock file.
    const std::string& guarded() const { return m_guarded; }
    std::string path() const { return m_guarded + ".lock"; }

    // Takes the lock of the resolved file.  On failure `why` reads "lock file <path>: <cause>"
    // (or "lock file <path> is locked" for PLATFORM_LOCK_BUSY) and error() holds the errno of
    // the failed step (ENOENT: the folder is missing).
    // `folder`: the guarded file's folder, opened by the caller (or -1: opened here).
    PLATFORM_LOCK_RESULT take(mode_t mode, PLATFORM_LOCK_WAIT wait, std::string& why, int folder = -1)
    {
        release();
        const std::string lock = path();
        const std::string name = lock.substr(lock.rfind('/') + 1);
        const std::size_t slash = m_guarded.rfind('/');
        const int own_folder =
            folder >= 0 ? -1
                        : ::open(slash == std::string::npos ? "." : (slash == 0 ? "/" : m_guarded.substr(0, slash).c_str()),
                                 O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int in = folder >= 0 ? folder : own_folder;
        const auto done = [own_folder](PLATFORM_LOCK_RESULT result) {
            if (own_folder >= 0)
                ::close(own_folder);
            return result;
        };
        if (in < 0) {
            m_error = errno;
            why = "lock file " + lock + ": " + std::strerror(m_error);
            return PLATFORM_LOCK_FAILED;
        }
        const int how = wait == PLATFORM_LOCK_WAIT_FOR_IT ? LOCK_EX : LOCK_EX | LOCK_NB;
        for (int attempt = 0; attempt < MAX_ATTEMPTS; ++attempt) {
            // O_NONBLOCK: a FIFO in its place must not hold the open until a writer comes.
            const int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
            int fd = ::openat(in, name.c_str(), O_RDWR | O_CREAT | O_EXCL | flags, mode);
            if (fd >= 0)
                suite_give_to_folder_owner(fd, in);
            else if (errno == EEXIST)
                fd = ::openat(in, name.c_str(), O_RDWR | flags);
            if (fd < 0 && errno == EACCES)
                fd = ::openat(in, name.c_str(), O_RDONLY | flags);
            if (fd < 0) {
                m_error = errno;
                why = "lock file " + lock + ": " + (m_error == ELOOP ? "it is a symbolic link" : std::strerror(m_error));
                return done(PLATFORM_LOCK_FAILED);
            }
            struct stat st;
            if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                m_error = EEXIST;
                why = "lock file " + lock + ": not a regular file";
                ::close(fd);
                return done(PLATFORM_LOCK_FAILED);
            }
            int locked;
            while ((locked = ::flock(fd, how)) != 0 && errno == EINTR) {
            }
            if (locked != 0) {
                m_error = errno;
                ::close(fd);
                if (m_error == EWOULDBLOCK) {
                    why = "lock file " + lock + " is locked";
                    return done(PLATFORM_LOCK_BUSY);
                }
                why = "lock file " + lock + ": " + std::strerror(m_error);
                return done(PLATFORM_LOCK_FAILED);
            }
            if (platform_lock_held(fd, m_guarded)) {
                m_fd = fd;
                m_error = 0;
                return done(PLATFORM_LOCK_TAKEN);
            }
            ::close(fd);
        }
        m_error = ESTALE;
        why = "lock file " + lock + ": it is removed or replaced again and again";
        return done(PLATFORM_LOCK_FAILED);
    }
    int error() const { return m_error; }

    // True while the lock is held and its file is still the one at its path.
    bool still_held() const { return platform_lock_held(m_fd, m_guarded); }

    // Hands the open lock file to the caller, who keeps the lock until it closes it (and checks
    // it with platform_lock_held).
    int detach()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    // Tries at taking a lock file that others keep removing or replacing.
    static constexpr int MAX_ATTEMPTS = 16;

    std::string m_guarded;
    int m_fd = -1;
    int m_error = 0;
};
