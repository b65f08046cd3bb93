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
// access to take it.  A write replaces that file by a rename in its folder, so who may replace it
// is who may write (and enter) that folder: its owner class may always read and write the lock
// file, and the folder's group and others may exactly when the folder lets them write it (flock
// needs no more than a read).  Where the folder has an access ACL, the kernel lets more users and
// groups write it than its mode bits show: the lock then gets an ACL that gives exactly those
// the folder's ACL lets write and enter it read and write access (each user and group it names,
// its owner too, with an entry of its own, granting or not; others as its others), and no one
// else.  In a sticky folder only a file's owner (and the folder's, and the
// superuser) may replace it, so there its lock is its owner's alone; the superuser's locks, in
// places no other user controls, are so never open to another user.  A lock file open to a
// group belongs to the folder's group (a folder with the set-group-ID bit gives it so; else its
// group is set to the folder's where this process may, and where it may not the group gets no
// access), so that members of another group never hold it.  The lock file gets exactly that
// mode, whatever the umask: one made, or found wider or narrower (the folder's mode changed
// since, or an older run or a hand left it so), is set to it when this process may change its
// mode (its owner, or the superuser); another user's is left to its owner.  A board shared in a
// group folder so keeps a lock file that group may open, whoever of the group made it, and a
// member who may replace the contents is never locked out by another member's lock.  It must be
// a regular file (and, for the superuser, one of its own in a sticky folder others write).  Once
// locked it must still be the file at its name in the folder: one removed or replaced while this
// process waited (or between its open and its flock) may be locked by another process through
// the new file, so it is opened again, a bounded number of times.  A holder checks with
// still_held() before a write that the lock file is still the one it holds: one removed or
// replaced meanwhile may have let another process in, and the write must then not go ahead.
//
// Header-only, for the stand-ins' own use (target platform_support).  One object is used by
// one thread at a time; flock locks conflict between open files, so two objects of one
// process exclude each other as two processes do.
#pragma once

#include "suite_file_read.h"
#include "suite_file_replace.h"
#include "suite_path_walk.h"

#include <cerrno>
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

    // Takes the lock of the resolved file.  On failure `why` reads "lock file <path>: <cause>"
    // (or "lock file <path> is locked" for PLATFORM_LOCK_BUSY) and error() holds the errno of
    // the failed step (ENOENT: the folder is missing).
    PLATFORM_LOCK_RESULT take(PLATFORM_LOCK_WAIT wait, std::string& why)
    {
        release();
        const std::string lock = path();
        const std::string name = m_walk.name() + ".lock";
        const int in = m_walk.folder();
        if (in < 0) {
            m_error = EBADF;
            why = "lock file " + lock + ": its folder is not open";
            return PLATFORM_LOCK_FAILED;
        }
        const int how = wait == PLATFORM_LOCK_WAIT_FOR_IT ? LOCK_EX : LOCK_EX | LOCK_NB;
        struct stat dir;
        if (::fstat(in, &dir) != 0) {
            m_error = errno;
            why = "lock file " + lock + ": " + std::strerror(m_error);
            return PLATFORM_LOCK_FAILED;
        }
        // A folder with an access ACL lets users and groups write it beside its mode bits: the
        // lock then gets an ACL of its own that gives exactly them its access (set once the
        // lock file is open, so it is made private first).
        std::vector<SUITE_ACL_ENTRY> folder_acl;
        const bool by_acl = (dir.st_mode & S_ISVTX) == 0 && suite_folder_acl(in, folder_acl) == 0 &&
                            folder_acl.size() > 3;
        const mode_t wanted = by_acl ? 0600 : lock_mode(dir);
        for (int attempt = 0; attempt < MAX_ATTEMPTS; ++attempt) {
            mode_t allowed = wanted;
            // A FIFO in its place is refused at once, never waited on for a writer.
            struct stat st;
            int fd = suite_file_openat_regular(in, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, &st, allowed);
            // Why it could not be made: a folder the user may not write says so, not the missing
            // file that the read-only open below then meets.
            const int not_made = fd < 0 ? errno : 0;
            if (fd < 0 && errno == EEXIST)
                fd = suite_file_openat_regular(in, name.c_str(), O_RDWR | O_NOFOLLOW, &st);
            if (fd < 0 && errno == EACCES)
                fd = suite_file_openat_regular(in, name.c_str(), O_RDONLY | O_NOFOLLOW, &st);
            if (fd < 0 && errno == ENOENT && not_made != EEXIST)
                errno = not_made;
            if (fd < 0 && (errno == EISDIR || errno == EINVAL)) {
                m_error = EEXIST;
                why = "lock file " + lock + ": not a regular file";
                return PLATFORM_LOCK_FAILED;
            }
            if (fd < 0) {
                m_error = errno;
                why = "lock file " + lock + ": " +
                      (m_error == ELOOP   ? "it is a symbolic link, which is never followed to a lock: remove the link "
                                            "(the lock file is made anew)"
                       : m_error == EACCES && not_made == EEXIST ? std::string(std::strerror(m_error)) +
                                                 " (it cannot be opened: remove it, or have its owner remove it; the "
                                                 "lock file is made anew)"
                                           : std::strerror(m_error));
                return PLATFORM_LOCK_FAILED;
            }
            if (const std::string refused = suite_path_walk_entry(in, st, lock); !refused.empty()) {
                m_error = EACCES;
                why = refused;
                ::close(fd);
                return PLATFORM_LOCK_FAILED;
            }
            const uid_t user = ::geteuid();
            if (by_acl) {
                if (!grant_by_acl(fd, st, dir, folder_acl, user, why)) {
                    ::close(fd);
                    return PLATFORM_LOCK_FAILED;
                }
            }
            // Open to the group only as the folder's group: its own where this process may give
            // it that group, else closed to its group.
            if (!by_acl && (allowed & 0060) != 0 && st.st_gid != dir.st_gid &&
                (!(st.st_uid == user || user == 0) || ::fchown(fd, static_cast<uid_t>(-1), dir.st_gid) != 0))
                allowed &= ~static_cast<mode_t>(0070);
            // A lock given an ACL while its folder had one loses it with the folder's.
            std::vector<SUITE_ACL_ENTRY> now;
            if (!by_acl && (st.st_uid == user || user == 0) && suite_file_acl(fd, now) == 0 && now.size() > 3 &&
                suite_file_set_acl(fd, {{SUITE_ACL_USER_OBJ, (allowed >> 6) & 7u, 0},
                                        {SUITE_ACL_GROUP_OBJ, (allowed >> 3) & 7u, 0},
                                        {SUITE_ACL_OTHER, allowed & 7u, 0}}) == 0)
                ::fstat(fd, &st);
            // Its mode is set to what the folder allows where it differs: one the umask
            // narrowed when it was made, one an older run or a hand left wider or narrower.
            if (!by_acl && (st.st_mode & 0777) != allowed && (st.st_uid == user || user == 0) && ::fchmod(fd, allowed) != 0 &&
                (st.st_mode & 0777 & ~allowed) != 0) {
                m_error = errno;
                why = "lock file " + lock + ": it may be opened by more users than may replace " + m_guarded +
                      ", and cannot be narrowed: " + std::strerror(m_error);
                ::close(fd);
                return PLATFORM_LOCK_FAILED;
            }
            int locked;
            while ((locked = ::flock(fd, how)) != 0 && errno == EINTR) {
            }
            if (locked != 0) {
                m_error = errno;
                ::close(fd);
                if (m_error == EWOULDBLOCK) {
                    why = "lock file " + lock + " is locked";
                    return PLATFORM_LOCK_BUSY;
                }
                why = "lock file " + lock + ": " + std::strerror(m_error);
                return PLATFORM_LOCK_FAILED;
            }
            if (platform_lock_held(fd, in, name)) {
                m_fd = fd;
                m_error = 0;
                return PLATFORM_LOCK_TAKEN;
            }
            ::close(fd);
        }
        m_error = ESTALE;
        why = "lock file " + lock +
              ": it is removed or replaced again and again; stop whatever removes it, then run again";
        return PLATFORM_LOCK_FAILED;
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
    // For a folder `dir` with the access ACL `folder_acl`: gives the open lock file `fd` (what
    // `st` says of it) an ACL that lets exactly those read and write it whom the folder's ACL
    // lets write and enter the folder (the lock's owner always), as the kernel decides it: each
    // user the folder names (its owner too) gets an entry of its own, granting or not, each group
    // likewise (the lock's owning group is the folder's where this process may give it that
    // group), and others as the folder's others.  Done where this process may (the lock's owner
    // or the superuser); another user's lock is left as it is.  False with `why` and m_error set
    // when the ACL cannot be set.
    bool grant_by_acl(int fd, struct stat& st, const struct stat& dir, const std::vector<SUITE_ACL_ENTRY>& folder_acl,
                      uid_t user, std::string& why)
    {
        if (!(st.st_uid == user || user == 0))
            return true;
        if (st.st_gid != dir.st_gid && ::fchown(fd, static_cast<uid_t>(-1), dir.st_gid) == 0)
            st.st_gid = dir.st_gid;
        unsigned mask = 7;
        for (const SUITE_ACL_ENTRY& entry : folder_acl)
            if (entry.tag == SUITE_ACL_MASK)
                mask = entry.perm;
        const auto lock_perm = [](unsigned perm) { return (perm & 3) == 3 ? 6u : 0u; };
        std::map<unsigned, unsigned> users, groups;
        unsigned owning_group = 0, others = 0;
        for (const SUITE_ACL_ENTRY& entry : folder_acl) {
            switch (entry.tag) {
            case SUITE_ACL_USER_OBJ:
                if (dir.st_uid != st.st_uid)
                    users[dir.st_uid] = lock_perm(entry.perm);
                break;
            case SUITE_ACL_USER:
                // The folder's owner is judged by the owner's entry alone.
                if (entry.id != st.st_uid && entry.id != dir.st_uid)
                    users[entry.id] = lock_perm(entry.perm & mask);
                break;
            case SUITE_ACL_GROUP_OBJ:
            case SUITE_ACL_GROUP: {
                const unsigned id = entry.tag == SUITE_ACL_GROUP ? entry.id : static_cast<unsigned>(dir.st_gid);
                const unsigned perm = lock_perm(entry.perm & mask);
                if (id == st.st_gid) {
                    owning_group |= perm;
                } else {
                    groups[id] |= perm;
                }
                break;
            }
            case SUITE_ACL_OTHER:
                others = lock_perm(entry.perm);
                break;
            default:
                break;
            }
        }
        std::vector<SUITE_ACL_ENTRY> wanted{{SUITE_ACL_USER_OBJ, 6, 0}};
        unsigned group_class = owning_group;
        for (const auto& [id, perm] : users) {
            wanted.push_back({SUITE_ACL_USER, perm, id});
            group_class |= perm;
        }
        wanted.push_back({SUITE_ACL_GROUP_OBJ, owning_group, 0});
        for (const auto& [id, perm] : groups) {
            wanted.push_back({SUITE_ACL_GROUP, perm, id});
            group_class |= perm;
        }
        // A lock that needs no more than the mode bits keeps no ACL (the kernel keeps none then).
        if (wanted.size() > 2)
            wanted.push_back({SUITE_ACL_MASK, group_class, 0});
        wanted.push_back({SUITE_ACL_OTHER, others, 0});
        std::vector<SUITE_ACL_ENTRY> now;
        if (suite_file_acl(fd, now) == 0 && now == wanted)
            return true;
        if (const int error = suite_file_set_acl(fd, wanted); error != 0) {
            m_error = error;
            why = "lock file " + path() + ": its access cannot be given to those who may replace " + m_guarded + ": " +
                  std::strerror(error);
            return false;
        }
        struct stat set;
        if (::fstat(fd, &set) == 0)
            st = set;
        return true;
    }

    // The mode of the lock file: read and write for its owner, and for the group and others
    // where the guarded file's folder `dir` lets them replace it (write and enter it, and no
    // sticky bit).
    static mode_t lock_mode(const struct stat& dir)
    {
        if ((dir.st_mode & S_ISVTX) != 0)
            return 0600;
        mode_t mode = 0600;
        if ((dir.st_mode & 0030) == 0030)
            mode |= 0060;
        if ((dir.st_mode & 0003) == 0003)
            mode |= 0006;
        return mode;
    }

    // Tries at taking a lock file that others keep removing or replacing.
    static constexpr int MAX_ATTEMPTS = 16;

    SUITE_PATH_WALK m_walk;
    std::string m_guarded;
    int m_fd = -1;
    int m_error = 0;
};
