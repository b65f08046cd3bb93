// The lock that keeps other processes off a file the stand-ins replace whole (a store, a
// board's contents).  A lock guards a thing, not a name: it is taken on the file a write
// replaces, the end of the chain of symbolic links at the path it was named by, so that every
// path to one file meets one lock.  The lock is an exclusive flock on "<that file>.lock", which
// is kept (removing it would let a process that opened it meanwhile lock a file no one else can
// find).
//
// Finding it: resolve() walks the path one step at a time (SUITE_PATH_WALK), follows its links
// and keeps the guarded file's folder open; taking the lock, checking it and whatever the caller
// does next with the guarded file work relative to that folder (folder(), name()), never by the
// path again.  A run as the superuser keeps the walk's rule: it locks only where no other user
// controls the place, and resolve() refuses the rest (EACCES, refused() naming the place).
//
// Taking it: the lock file is opened in that folder without following a link (O_NOFOLLOW; a
// link there is refused); where it cannot be written it is opened read-only, since a lock needs
// no write access.  A lock file gives exactly those who may replace the file it guards the
// access to take it, and no one else.  A write replaces that file by a rename in its folder, so
// those are who may write and enter that folder, as the kernel answers it: a process the kernel
// does not let write and enter it takes no lock there (EACCES), and the lock file's access is
// the folder's read through that rule (platform_lock_access): each entry of the folder's access
// ACL (its mode bits where it has none) that grants writing and entering, less its mask, grants
// reading and writing the lock file, and one that does not grants nothing; the folder's owner,
// where it is not the lock's, gets an entry of its own.  The lock's group is the folder's (a
// folder with the set-group-ID bit gives it so; else it is set where this process may); where
// it is not, its group gets what the folder gives that group, which is nothing where the folder
// names it not, so that members of another group never hold it.  Where the kernel cannot say
// "exactly those" the lock is open to fewer: in a sticky folder, where only a file's owner (and
// the folder's, and the superuser) may replace it, its lock is its owner's alone; on a file
// system that keeps no ACL, a lock that would need one for the folder's owner is its owner's
// alone.  The lock's umask plays no part.  A lock file is made whole before others can see it:
// under a temporary name ("<lock>.tmp.XXXXXX") with its access given, then put at its name only
// where none is there yet, so that no one who may take it meets it half made; a lock made at
// once by another process is used instead.  One of this process's found with other access (the
// folder's changed since, or an older run left it so) is given it; another user's is left to its
// owner.  The superuser's locks, in places no other user controls, are so never open to another
// user.  It must be a regular file with one name (a lock file is made so: one with a hard link
// to it is taken by no one) and, for the superuser, one of its own wherever it lies.  Once locked it must still be
// the file at its name in the folder: one removed or replaced while this process waited (or
// between its open and its flock) may be locked by another process through the new file, so it
// is opened again, a bounded number of times.  A holder checks with still_held() before a write
// that the lock file is still the one it holds: one removed or replaced meanwhile may have let
// another process in, and the write must then not go ahead.
//
// Header-only, for the stand-ins' own use (target platform_support).  One object is used by
// one thread at a time; flock locks conflict between open files, so two objects of one
// process exclude each other as two processes do.
#pragma once

#include "suite_file_read.h"
#include "suite_file_replace.h"
#include "suite_path_walk.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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

// True while `fd`, an open lock file, is still the file `lock` (a name) in the open `folder`.
inline bool platform_lock_held(int fd, int folder, const std::string& lock)
{
    struct stat held, now;
    return fd >= 0 && folder >= 0 && ::fstat(fd, &held) == 0 &&
           ::fstatat(folder, lock.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == held.st_dev &&
           now.st_ino == held.st_ino;
}

// The access of a file owned by `owner` with the group `group` in the folder `dir` (fstat) whose
// access ACL is `folder_acl` (its mode bits where it has none) that gives exactly those the
// kernel lets write and enter the folder reading and writing: its entries in the kernel's order,
// three where the mode bits say it all.  Each user and group the folder's ACL names (its owner
// too, where not `owner`) gets an entry of its own, granting or not, as the folder's entry less
// its mask grants writing and entering; the owning group what the folder gives `group`; others
// what it gives others; `owner` always reading and writing.  In a sticky folder only `owner`.
inline std::vector<SUITE_ACL_ENTRY> platform_lock_access(const struct stat& dir,
                                                         const std::vector<SUITE_ACL_ENTRY>& folder_acl, uid_t owner,
                                                         gid_t group)
{
    if ((dir.st_mode & S_ISVTX) != 0)
        return {{SUITE_ACL_USER_OBJ, 6, 0}, {SUITE_ACL_GROUP_OBJ, 0, 0}, {SUITE_ACL_OTHER, 0, 0}};
    // The kernel reads a file's ACL only where its group bits (its mask) grant something: one
    // whose mask grants nothing is judged by its mode bits alone, its named users and groups as
    // others.
    const mode_t bits = dir.st_mode & 0777;
    const std::vector<SUITE_ACL_ENTRY> by_mode{
        {SUITE_ACL_USER_OBJ, bits >> 6, 0}, {SUITE_ACL_GROUP_OBJ, 0, 0}, {SUITE_ACL_OTHER, bits & 7, 0}};
    const std::vector<SUITE_ACL_ENTRY>& judged = (bits & 0070) == 0 ? by_mode : folder_acl;
    unsigned mask = 7;
    for (const SUITE_ACL_ENTRY& entry : judged)
        if (entry.tag == SUITE_ACL_MASK)
            mask = entry.perm;
    const auto grant = [](unsigned perm) { return (perm & 3) == 3 ? 6u : 0u; };
    std::map<unsigned, unsigned> users, groups;
    unsigned owning_group = 0, others = 0;
    for (const SUITE_ACL_ENTRY& entry : judged) {
        if (entry.tag == SUITE_ACL_USER_OBJ && dir.st_uid != owner)
            users[dir.st_uid] = grant(entry.perm);
        // The folder's owner is judged by the owner's entry alone.
        if (entry.tag == SUITE_ACL_USER && entry.id != owner && entry.id != dir.st_uid)
            users[entry.id] = grant(entry.perm & mask);
        if (entry.tag == SUITE_ACL_GROUP_OBJ || entry.tag == SUITE_ACL_GROUP) {
            const unsigned id = entry.tag == SUITE_ACL_GROUP ? entry.id : static_cast<unsigned>(dir.st_gid);
            (id == group ? owning_group : groups[id]) |= grant(entry.perm & mask);
        }
        if (entry.tag == SUITE_ACL_OTHER)
            others = grant(entry.perm);
    }
    std::vector<SUITE_ACL_ENTRY> access{{SUITE_ACL_USER_OBJ, 6, 0}};
    unsigned group_class = owning_group;
    for (const auto& [id, perm] : users) {
        access.push_back({SUITE_ACL_USER, perm, id});
        group_class |= perm;
    }
    access.push_back({SUITE_ACL_GROUP_OBJ, owning_group, 0});
    for (const auto& [id, perm] : groups) {
        access.push_back({SUITE_ACL_GROUP, perm, id});
        group_class |= perm;
    }
    // A mask that grants something, so that the kernel reads the entries that refuse (see above).
    if (access.size() > 2)
        access.push_back({SUITE_ACL_MASK, group_class != 0 ? group_class : 4u, 0});
    access.push_back({SUITE_ACL_OTHER, others, 0});
    return access;
}

// The mode bits that stand for `access` (platform_lock_access) on a file system that keeps no
// ACL: read and write for the owner, the owning group's and others' as it says, and nothing for
// them where an entry of its own refuses a user or group (who would else be judged as one of them).
inline mode_t platform_lock_mode(const std::vector<SUITE_ACL_ENTRY>& access)
{
    mode_t mode = 0600;
    bool refuses = false;
    for (const SUITE_ACL_ENTRY& entry : access) {
        if (entry.tag == SUITE_ACL_GROUP_OBJ)
            mode |= entry.perm << 3;
        if (entry.tag == SUITE_ACL_OTHER)
            mode |= entry.perm;
        refuses = refuses || ((entry.tag == SUITE_ACL_USER || entry.tag == SUITE_ACL_GROUP) && entry.perm == 0);
    }
    return refuses ? 0600 : mode;
}

// Gives the open file `fd` the access `access`: its ACL, or its mode bits alone where it needs no
// more or the file system keeps no ACL (platform_lock_mode).  0 or the errno.
inline int platform_lock_give_access(int fd, const std::vector<SUITE_ACL_ENTRY>& access)
{
    std::vector<SUITE_ACL_ENTRY> now;
    if (suite_file_acl(fd, now) == 0 && now == access)
        return 0;
    // Three entries set the mode bits alone (the kernel keeps no ACL then).
    const int error = suite_file_set_acl(fd, access);
    if (error != EOPNOTSUPP && error != ENOTSUP)
        return error;
    return ::fchmod(fd, platform_lock_mode(access)) == 0 ? 0 : errno;
}

// "" when the open lock file `st` (named `lock`) is one a lock may be taken on and given its
// access: one name only (a lock file as made), and for the superuser one of its own; else why not.
inline std::string platform_lock_refused(const struct stat& st, const std::string& lock)
{
    if (st.st_nlink != 1)
        return "lock file " + lock + ": it has " + std::to_string(st.st_nlink) +
               " names (a hard link), which no lock file is made with: remove it (the lock file is made anew)";
    return suite_path_walk_file(st, lock);
}

class PLATFORM_FILE_LOCK
{
public:
    PLATFORM_FILE_LOCK() = default;
    PLATFORM_FILE_LOCK(const PLATFORM_FILE_LOCK&) = delete;
    PLATFORM_FILE_LOCK& operator=(const PLATFORM_FILE_LOCK&) = delete;
    ~PLATFORM_FILE_LOCK() { release(); }

    // Walks `target` to the file the lock will guard: 0, or the errno of the failure (EACCES
    // with refused() set for the superuser's rule).  A file that does not exist yet stands for
    // itself; its folder must exist (ENOENT).  A relative target starts in `at` (an open folder
    // shown as `shown`) when given.
    int resolve(const std::string& target, int at = -1, const std::string& shown = std::string())
    {
        release();
        const int error = m_walk.to_file(target, at, shown);
        m_guarded = error == 0 ? m_walk.path() : target;
        return error;
    }
    // The file the lock guards (what a write of the target replaces), for messages, and its lock file.
    const std::string& guarded() const { return m_guarded; }
    std::string path() const { return m_guarded + ".lock"; }
    // The guarded file's folder (O_PATH, kept by this object; -1 before resolve()) and its name there.
    int folder() const { return m_walk.folder(); }
    const std::string& name() const { return m_walk.name(); }
    // Why resolve() refused a run as the superuser; "" otherwise.
    const std::string& refused() const { return m_walk.refused(); }

    // The access, by the lock's rule, of a file of `owner` and `group` in the guarded file's
    // folder (platform_lock_access): 0 or the errno.
    int access(uid_t owner, gid_t group, std::vector<SUITE_ACL_ENTRY>& entries) const
    {
        struct stat dir;
        if (m_walk.folder() < 0)
            return EBADF;
        if (::fstat(m_walk.folder(), &dir) != 0)
            return errno;
        std::vector<SUITE_ACL_ENTRY> folder_acl;
        if (const int error = suite_folder_acl(m_walk.folder(), folder_acl); error != 0)
            return error;
        entries = platform_lock_access(dir, folder_acl, owner, group);
        return 0;
    }

    // Takes the lock of the resolved file.  On failure `why` reads "lock file <path>: <cause>"
    // (or "lock file <path> is locked" for PLATFORM_LOCK_BUSY) and error() holds the errno of
    // the failed step (ENOENT: the folder is missing).
    PLATFORM_LOCK_RESULT take(PLATFORM_LOCK_WAIT wait, std::string& why)
    {
        release();
        const std::string lock = path();
        const std::string name = m_walk.name() + ".lock";
        const int in = m_walk.folder();
        if (in < 0)
            return failed(EBADF, "lock file " + lock + ": its folder is not open", why);
        // Who may not replace the guarded file takes no lock of it.
        if (::faccessat(in, ".", W_OK | X_OK, AT_EACCESS) != 0) {
            const int error = errno;
            return failed(error, "lock file " + lock + ": " + std::strerror(error) + " (its folder " +
                                     suite_path_folder(m_guarded) + " may not be written by you)",
                          why);
        }
        const int how = wait == PLATFORM_LOCK_WAIT_FOR_IT ? LOCK_EX : LOCK_EX | LOCK_NB;
        for (int attempt = 0; attempt < MAX_ATTEMPTS; ++attempt) {
            struct stat st;
            // A FIFO in its place is refused at once, never waited on for a writer.
            int fd = suite_file_openat_regular(in, name.c_str(), O_RDWR | O_NOFOLLOW, &st);
            if (fd < 0 && errno == EACCES)
                fd = suite_file_openat_regular(in, name.c_str(), O_RDONLY | O_NOFOLLOW, &st);
            if (fd < 0 && errno == ENOENT) {
                const int made = make(name, fd, st, why);
                if (made == EEXIST)
                    continue;  // made at once by another process: that one is used
                if (made != 0)
                    return PLATFORM_LOCK_FAILED;
            }
            if (fd < 0 && (errno == EISDIR || errno == EINVAL))
                return failed(EEXIST, "lock file " + lock + ": not a regular file", why);
            if (fd < 0 && errno == ELOOP)
                return failed(ELOOP,
                              "lock file " + lock +
                                  ": it is a symbolic link, which is never followed to a lock: remove the link "
                                  "(the lock file is made anew)",
                              why);
            if (fd < 0) {
                const int error = errno;
                struct stat there;
                const bool others = error == EACCES && ::fstatat(in, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
                return failed(error,
                              "lock file " + lock + ": " + std::strerror(error) +
                                  (!others ? std::string()
                                   : there.st_uid == ::geteuid()
                                       ? std::string(" (it is yours and not open to you: give it read and write "
                                                     "back, chmod u+rw)")
                                       : " (it is " + suite_user_name(there.st_uid) +
                                             "'s and not open to you: a run of its owner gives it the access its "
                                             "folder gives)"),
                              why);
            }
            if (const std::string refused = suite_path_walk_entry(in, st, lock); !refused.empty()) {
                ::close(fd);
                return failed(EACCES, refused, why);
            }
            // A lock file with another name too (a hard link) is none this lock made, whose making
            // leaves it one name: it is taken by no one, nothing of it changed.  The superuser's
            // lock is of its own only.  One removed since its open is opened again.
            if (st.st_nlink == 0) {
                ::close(fd);
                continue;
            }
            if (const std::string refused = platform_lock_refused(st, lock); !refused.empty()) {
                ::close(fd);
                return failed(st.st_nlink != 1 ? EMLINK : EACCES, refused, why);
            }
            // One of this process's, found with another access than its folder gives now, is given it.
            if (st.st_uid == ::geteuid()) {
                if (const int error = own_access(fd, st); error != 0) {
                    ::close(fd);
                    return failed(error,
                                  "lock file " + lock + ": its access cannot be given to those who may replace " +
                                      m_guarded + ": " + std::strerror(error),
                                  why);
                }
            }
            int locked;
            while ((locked = ::flock(fd, how)) != 0 && errno == EINTR) {
            }
            if (locked != 0) {
                const int error = errno;
                ::close(fd);
                if (error == EWOULDBLOCK) {
                    m_error = error;
                    why = "lock file " + lock + " is locked";
                    return PLATFORM_LOCK_BUSY;
                }
                return failed(error, "lock file " + lock + ": " + std::strerror(error), why);
            }
            if (platform_lock_held(fd, in, name)) {
                m_fd = fd;
                m_error = 0;
                return PLATFORM_LOCK_TAKEN;
            }
            ::close(fd);
        }
        return failed(ESTALE,
                      "lock file " + lock +
                          ": it is removed or replaced again and again; stop whatever removes it, then run again",
                      why);
    }
    int error() const { return m_error; }

    // True while the lock is held and its file is still the one at its path.
    // The lock file this object holds open (-1 when it holds none).
    int descriptor() const { return m_fd; }
    bool still_held() const { return platform_lock_held(m_fd, m_walk.folder(), m_walk.name() + ".lock"); }

    // Hands the open lock file to the caller, who keeps the lock until it closes it (and checks
    // it with platform_lock_held, in folder()).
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
    PLATFORM_LOCK_RESULT failed(int error, const std::string& text, std::string& why)
    {
        m_error = error;
        why = text;
        return PLATFORM_LOCK_FAILED;
    }

    // Gives the open lock file `fd` of this process (what `st` says of it) the folder's group
    // where it may and the access the lock's rule gives it (`st` then says so): 0 or the errno.
    int own_access(int fd, struct stat& st) const
    {
        struct stat dir;
        if (::fstat(m_walk.folder(), &dir) != 0)
            return errno;
        if ((dir.st_mode & S_ISVTX) == 0 && st.st_gid != dir.st_gid &&
            ::fchown(fd, static_cast<uid_t>(-1), dir.st_gid) == 0)
            st.st_gid = dir.st_gid;
        std::vector<SUITE_ACL_ENTRY> entries;
        if (const int error = access(st.st_uid, st.st_gid, entries); error != 0)
            return error;
        if (const int error = platform_lock_give_access(fd, entries); error != 0)
            return error;
        return ::fstat(fd, &st) == 0 ? 0 : errno;
    }

    // Makes the lock file `name` whole under a temporary name beside it, its access given, and
    // puts it at `name` where none is there yet: 0 with `fd` open on it (`st` what it is),
    // EEXIST when another process put one there meanwhile (nothing is left), else the errno,
    // with m_error and `why` set.
    int make(const std::string& name, int& fd, struct stat& st, std::string& why)
    {
        const int in = m_walk.folder();
        std::string temporary = name + ".tmp.XXXXXX";
        std::string refused;
        int error = 0;
        fd = suite_folder_create_temporary(in, temporary, 0, 0600);
        if (fd < 0)
            error = errno;
        else if (::fstat(fd, &st) != 0)
            error = errno;
        else
            error = own_access(fd, st);
        if (error == 0)
            error = suite_folder_rename_new(in, temporary, name, &refused, path());
        // Put at its name, the lock file has that one name (a rename, or a link whose temporary
        // name is then removed).
        if (error == 0 && ::fstat(fd, &st) != 0)
            error = errno;
        if (error == 0 && st.st_nlink != 1) {
            refused = platform_lock_refused(st, path());
            error = EMLINK;
        }
        if (error == 0)
            return 0;
        if (fd >= 0) {
            ::close(fd);
            suite_folder_remove(in, temporary);
        }
        fd = -1;
        if (error != EEXIST)
            failed(error, !refused.empty() ? refused : "lock file " + path() + ": " + std::strerror(error), why);
        return error;
    }

    // Tries at taking a lock file that others keep removing or replacing.
    static constexpr int MAX_ATTEMPTS = 16;

    SUITE_PATH_WALK m_walk;
    std::string m_guarded;
    int m_fd = -1;
    int m_error = 0;
};
