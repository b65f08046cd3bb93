#include "suite_file_replace.h"
#include "suite_file_read.h"

#include "suite_file_replace_calls.h"
#include "suite_path_walk.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

// ---- The system calls ---------------------------------------------------------------------

int SUITE_FILE_REPLACE_CALLS::create_temporary(int folder, char* name)
{
    std::string made = name;
    const int fd = suite_folder_create_temporary(folder, made);
    if (fd >= 0)
        std::memcpy(name, made.data(), made.size());
    return fd;
}

ssize_t SUITE_FILE_REPLACE_CALLS::write(int fd, const void* data, std::size_t size)
{
    return ::write(fd, data, size);
}

int SUITE_FILE_REPLACE_CALLS::set_mode(int fd, mode_t mode)
{
    return ::fchmod(fd, mode);
}

int SUITE_FILE_REPLACE_CALLS::sync_file(int fd)
{
    return ::fsync(fd);
}

int SUITE_FILE_REPLACE_CALLS::close(int fd)
{
    return ::close(fd);
}

int SUITE_FILE_REPLACE_CALLS::open_folder(int folder)
{
    return ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int SUITE_FILE_REPLACE_CALLS::rename(int folder, const char* from, const char* to)
{
    return ::renameat(folder, from, folder, to);
}

int SUITE_FILE_REPLACE_CALLS::sync_folder(int fd)
{
    return ::fsync(fd);
}

namespace
{
std::atomic<SUITE_FILE_REPLACE_CALLS*> s_calls{nullptr};

// The real calls, except that the step named by TORVANE_FILE_REPLACE_FAIL fails with EIO.
class ENVIRONMENT_STEERED_CALLS : public SUITE_FILE_REPLACE_CALLS
{
public:
    explicit ENVIRONMENT_STEERED_CALLS(SUITE_FILE_REPLACE::STEP step) : m_step(step) {}

    int sync_file(int fd) override { return fails(SUITE_FILE_REPLACE::STEP_SYNC_FILE) ? -1 : ::fsync(fd); }
    int rename(int folder, const char* from, const char* to) override
    {
        return fails(SUITE_FILE_REPLACE::STEP_RENAME) ? -1 : SUITE_FILE_REPLACE_CALLS::rename(folder, from, to);
    }

private:
    bool fails(SUITE_FILE_REPLACE::STEP step) const
    {
        if (step != m_step)
            return false;
        errno = EIO;
        return true;
    }

    SUITE_FILE_REPLACE::STEP m_step;
};

// The calls of one replacement: a registered provider, else the real calls, steered by the
// environment when it asks for a failure.
SUITE_FILE_REPLACE_CALLS& calls()
{
    static SUITE_FILE_REPLACE_CALLS real;
    static ENVIRONMENT_STEERED_CALLS sync_fails(SUITE_FILE_REPLACE::STEP_SYNC_FILE);
    static ENVIRONMENT_STEERED_CALLS rename_fails(SUITE_FILE_REPLACE::STEP_RENAME);
    SUITE_FILE_REPLACE_CALLS* provider = s_calls.load(std::memory_order_acquire);
    if (provider != nullptr)
        return *provider;
    const char* steered = std::getenv("TORVANE_FILE_REPLACE_FAIL");
    if (steered == nullptr)
        return real;
    if (std::strcmp(steered, "sync") == 0)
        return sync_fails;
    if (std::strcmp(steered, "rename") == 0)
        return rename_fails;
    return real;
}

// One write call hands over at most this much (the kernel moves less than 2 GiB at a time).
constexpr std::size_t MAX_WRITE = std::size_t(1) << 30;

// The process's umask. /proc/self/status tells it without changing it; without that, it is
// set to 0777 and back (files created by other threads meanwhile come out narrower, never
// wider), under a lock so that two such reads cannot see each other's 0777.
mode_t current_umask()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
    {
        char text[4096];
        std::size_t size = 0;
        while (size < sizeof text - 1)
        {
            const ssize_t got = ::read(fd, text + size, sizeof text - 1 - size);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            size += static_cast<std::size_t>(got);
        }
        ::close(fd);
        text[size] = '\0';
        for (const char* line = text; line != nullptr && *line != '\0';)
        {
            if (std::strncmp(line, "Umask:", 6) == 0)
            {
                char* end = nullptr;
                const unsigned long mask = std::strtoul(line + 6, &end, 8);
                if (end != line + 6 && mask <= 0777)
                    return static_cast<mode_t>(mask);
                break;
            }
            line = std::strchr(line, '\n');
            if (line != nullptr)
                ++line;
        }
    }
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    const mode_t mask = ::umask(0777);
    ::umask(mask);
    return mask;
}

const char* step_text(SUITE_FILE_REPLACE::STEP step)
{
    switch (step)
    {
    case SUITE_FILE_REPLACE::STEP_NONE:
        break;
    case SUITE_FILE_REPLACE::STEP_CREATE:
        return "creating the temporary file";
    case SUITE_FILE_REPLACE::STEP_WRITE:
        return "writing";
    case SUITE_FILE_REPLACE::STEP_PERMISSIONS:
        return "setting the permissions";
    case SUITE_FILE_REPLACE::STEP_SYNC_FILE:
        return "syncing the file";
    case SUITE_FILE_REPLACE::STEP_CLOSE:
        return "closing";
    case SUITE_FILE_REPLACE::STEP_RENAME:
        return "renaming into place";
    case SUITE_FILE_REPLACE::STEP_SYNC_FOLDER:
        return "syncing the folder";
    }
    return "";
}
}  // namespace

mode_t suite_file_umask()
{
    return current_umask();
}

void suite_file_replace_set_calls(SUITE_FILE_REPLACE_CALLS* provider)
{
    s_calls.store(provider, std::memory_order_release);
}

// ---- SUITE_FILE_REPLACE ---------------------------------------------------------------------

SUITE_FILE_REPLACE::SUITE_FILE_REPLACE(std::string target, SUITE_FILE_PERMISSIONS permissions)
    : m_target(std::move(target)), m_permissions(permissions)
{
}

SUITE_FILE_REPLACE::SUITE_FILE_REPLACE(int folder, const std::string& name, const std::string& shown,
                                       SUITE_FILE_PERMISSIONS permissions)
    : m_target(shown.empty() || shown == "." ? name : shown == "/" ? "/" + name : shown + "/" + name),
      m_permissions(permissions)
{
    m_given_folder = folder >= 0 ? ::fcntl(folder, F_DUPFD_CLOEXEC, 0) : -1;
    m_given_name = name;
}

SUITE_FILE_REPLACE::~SUITE_FILE_REPLACE()
{
    if (m_given_folder >= 0)
        ::close(m_given_folder);
    remove_temporary();
    if (m_folder >= 0)
        ::close(m_folder);
    if (m_existing_fd >= 0)
        ::close(m_existing_fd);
}

bool SUITE_FILE_REPLACE::fail(STEP step, int error)
{
    remove_temporary();
    if (m_failed_step == STEP_NONE)
    {
        m_failed_step = step;
        m_failed_errno = error;
    }
    return false;
}

void SUITE_FILE_REPLACE::remove_temporary()
{
    if (m_fd >= 0)
    {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty())
    {
        ::unlinkat(m_folder, suite_path_name(m_temporary).c_str(), 0);
        m_temporary.clear();
    }
}

void SUITE_FILE_REPLACE::abandon()
{
    remove_temporary();
}

bool SUITE_FILE_REPLACE::open()
{
    if (m_failed_step != STEP_NONE)
        return false;
    if (m_opened)
        return fail(STEP_CREATE, EBADF);
    m_opened = true;
    std::string name;
    if (!m_given_name.empty() || m_given_folder >= 0)
    {
        // The caller's folder, walked once by the caller: nothing is walked again.
        if (m_given_folder < 0)
            return fail(STEP_CREATE, EBADF);
        if (m_given_name.empty() || m_given_name == "." || m_given_name == ".." ||
            m_given_name.find('/') != std::string::npos)
            return fail(STEP_CREATE, EINVAL);
        m_folder = std::exchange(m_given_folder, -1);
        m_resolved = m_target;
        name = m_given_name;
    }
    else
    {
        if (m_target.empty())
            return fail(STEP_CREATE, ENOENT);
        if (m_target.back() == '/')
            return fail(STEP_CREATE, EISDIR);
        // Every later step works in the folder the walk opened: nothing is looked up by its path
        // again.
        SUITE_PATH_WALK walk;
        if (const int error = walk.to_file(m_target); error != 0)
        {
            m_refused = walk.refused();
            return fail(STEP_CREATE, error);
        }
        m_resolved = walk.path();
        m_folder = walk.release_folder();
        name = walk.name();
    }
    // What is replaced: the file there now, never a link put in its place later.  It is kept open
    // (O_PATH) until commit, which reads its mode then.
    struct stat existing;
    const int found = ::openat(m_folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (found >= 0 && ::fstat(found, &existing) != 0)
    {
        const int error = errno;
        ::close(found);
        return fail(STEP_CREATE, error);
    }
    if (found >= 0)
    {
        m_existing_fd = found;
        if (S_ISLNK(existing.st_mode))
            return fail(STEP_CREATE, ELOOP);  // only the caller's folder can show one: a walk follows it
        if (!S_ISREG(existing.st_mode))
            return fail(STEP_CREATE, S_ISDIR(existing.st_mode) ? EISDIR : EEXIST);
        if (m_refused = suite_path_walk_entry(m_folder, existing, m_resolved); !m_refused.empty())
            return fail(STEP_CREATE, EACCES);
        m_existing = existing;
        m_replaces = true;
    }
    else if (errno != ENOENT)
    {
        return fail(STEP_CREATE, errno);
    }

    std::string temporary = name + ".tmp.XXXXXX";
    const int fd = calls().create_temporary(m_folder, temporary.data());
    if (fd < 0)
        return fail(STEP_CREATE, errno);
    m_fd = fd;
    m_temporary = m_resolved.substr(0, m_resolved.size() - suite_path_name(m_resolved).size()) + temporary;
    return true;
}

bool SUITE_FILE_REPLACE::write(const void* data, std::size_t size)
{
    if (m_failed_step != STEP_NONE)
        return false;
    if (m_fd < 0)
        return fail(STEP_WRITE, EBADF);
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t put = calls().write(m_fd, bytes, std::min(size, MAX_WRITE));
        if (put < 0)
        {
            if (errno == EINTR)
                continue;
            return fail(STEP_WRITE, errno);
        }
        // No progress on a regular file means no room for it.
        if (put == 0)
            return fail(STEP_WRITE, ENOSPC);
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool SUITE_FILE_REPLACE::commit()
{
    if (m_failed_step != STEP_NONE)
        return false;
    if (m_fd < 0)
        return fail(STEP_PERMISSIONS, EBADF);

    // The mode comes from the file that open() found there (held open since), never from another
    // file the path names now: read when the temporary is made ready, again after its sync, right
    // before the rename, and once more after it, so that a chmod of the replaced file made while
    // this was written, synced or renamed is the new file's mode.
    const bool keep = m_permissions.keep_existing && m_replaces;
    const auto existing_mode = [this]() {
        struct stat now;
        return (m_existing_fd >= 0 && ::fstat(m_existing_fd, &now) == 0 ? now.st_mode : m_existing.st_mode) & 0777;
    };
    mode_t mode = keep ? existing_mode() : m_permissions.mode & 07777 & ~current_umask();
    if (calls().set_mode(m_fd, mode) != 0)
        return fail(STEP_PERMISSIONS, errno);
    if (!m_permissions.acl.empty())
        if (const int error = suite_file_set_acl(m_fd, m_permissions.acl); error != 0)
            return fail(STEP_PERMISSIONS, error);
    if (calls().sync_file(m_fd) != 0)
        return fail(STEP_SYNC_FILE, errno);
    // Kept open past the close, which reports what the file system could not write, to give the
    // new file a mode changed after this point.
    // Kept too to sync, after the rename, the file system of a folder that cannot be opened to
    // sync it (below).
    const int placed = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    // The descriptor is gone whatever close answers.
    const int fd = m_fd;
    m_fd = -1;
    const auto done = [this, placed]() {
        if (placed >= 0)
            ::close(placed);
        if (m_existing_fd >= 0)
            ::close(m_existing_fd);
        m_existing_fd = -1;
    };
    if (calls().close(fd) != 0)
    {
        const int error = errno;
        done();
        return fail(STEP_CLOSE, error);
    }
    // A mode changed since it was read, given to the new file; false when it cannot be.
    const auto follow_mode = [&]() {
        if (!keep || placed < 0)
            return true;
        const mode_t now = existing_mode();
        if (now == mode)
            return true;
        mode = now;
        return calls().set_mode(placed, mode) == 0;
    };
    if ((keep && placed < 0) || !follow_mode())
    {
        const int error = errno;
        done();
        return fail(STEP_PERMISSIONS, error);
    }

    // The folder is opened first, so that one that cannot be synced fails before anything is
    // replaced.
    int folder = calls().open_folder(m_folder);
    // A folder its user may write and enter but not read cannot be opened to be synced: the
    // rename is made durable by syncing the file system, through the new file.
    const bool by_file_system = folder < 0 && errno == EACCES && placed >= 0;
    if (by_file_system)
        folder = ::fcntl(placed, F_DUPFD_CLOEXEC, 0);
    if (folder < 0)
    {
        const int error = errno;
        done();
        return fail(STEP_SYNC_FOLDER, error);
    }
    if (std::string why; m_check && !m_check(why))
    {
        ::close(folder);
        done();
        m_stopped = why;
        return fail(STEP_RENAME, ECANCELED);
    }
    if (SUITE_FILE_REPLACE_BATCH* batch = SUITE_FILE_REPLACE_BATCH::s_open; batch != nullptr)
    {
        // Held back: the batch renames it with the others, in the same folder.
        ::close(folder);
        const int held = ::fcntl(m_folder, F_DUPFD_CLOEXEC, 0);
        if (held < 0)
        {
            const int error = errno;
            done();
            return fail(STEP_SYNC_FOLDER, error);
        }
        batch->hold(m_target, m_resolved, m_temporary, held);
        m_temporary.clear();
        done();
        return true;
    }
    if (calls().rename(m_folder, suite_path_name(m_temporary).c_str(), suite_path_name(m_resolved).c_str()) != 0)
    {
        const int error = errno;
        ::close(folder);
        done();
        return fail(STEP_RENAME, error);
    }
    m_temporary.clear();
    // The file is in place; a mode it fails to follow now leaves it with the one read last.
    follow_mode();
    done();
    const int synced = by_file_system ? ::syncfs(folder) : calls().sync_folder(folder);
    const int error = errno;
    ::close(folder);
    // EINVAL: the file system cannot sync a folder; its renames are as durable as it makes them.
    if (synced != 0 && error != EINVAL)
        return fail(STEP_SYNC_FOLDER, error);
    return true;
}

std::string SUITE_FILE_REPLACE::failure_text() const
{
    if (m_failed_step == STEP_NONE)
        return std::string();
    if (!m_refused.empty() || !m_stopped.empty())
        return std::string(step_text(m_failed_step)) + ": " + (m_refused.empty() ? m_stopped : m_refused);
    char buffer[256];
    return std::string(step_text(m_failed_step)) + ": " + ::strerror_r(m_failed_errno, buffer, sizeof buffer);
}

bool suite_replace_file(const std::string& target, const void* data, std::size_t size,
                        SUITE_FILE_PERMISSIONS permissions, std::string* failure, std::string* refused)
{
    SUITE_FILE_REPLACE file(target, permissions);
    const bool written = file.open() && file.write(data, size) && file.commit();
    if (refused != nullptr)
        *refused = file.refused();
    if (!written && failure != nullptr)
        *failure = file.failure_text();
    return written;
}

// ---- SUITE_FILE_REPLACE_BATCH -------------------------------------------------------------------

thread_local SUITE_FILE_REPLACE_BATCH* SUITE_FILE_REPLACE_BATCH::s_open = nullptr;

SUITE_FILE_REPLACE_BATCH::SUITE_FILE_REPLACE_BATCH() : m_joined(s_open != nullptr)
{
    if (!m_joined)
        s_open = this;
}

SUITE_FILE_REPLACE_BATCH::~SUITE_FILE_REPLACE_BATCH()
{
    if (m_joined)
        return;
    if (s_open == this)
        s_open = nullptr;
    drop_held(0);
}

void SUITE_FILE_REPLACE_BATCH::drop_held(std::size_t from)
{
    for (std::size_t i = from; i < m_held.size(); ++i)
        ::unlinkat(m_held[i].folder, suite_path_name(m_held[i].temporary).c_str(), 0);
    for (const HELD& held : m_held)
        ::close(held.folder);
    m_held.clear();
}

SUITE_FILE_REPLACE_BATCH::WORKER::WORKER(SUITE_FILE_REPLACE_BATCH* batch)
{
    if (batch == nullptr || s_open != nullptr)
        return;
    m_batch = batch;
    m_batch->m_workers.fetch_add(1, std::memory_order_relaxed);
    s_open = batch;
}

SUITE_FILE_REPLACE_BATCH::WORKER::~WORKER()
{
    if (m_batch == nullptr)
        return;
    s_open = nullptr;
    m_batch->m_workers.fetch_sub(1, std::memory_order_release);
}

void SUITE_FILE_REPLACE_BATCH::hold(const std::string& target, const std::string& resolved,
                                    const std::string& temporary, int folder)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    for (HELD& held : m_held)
        if (held.resolved == resolved)
        {
            // Written twice: the later content is the one that lands.
            ::unlinkat(held.folder, suite_path_name(held.temporary).c_str(), 0);
            ::close(held.folder);
            held.target = target;
            held.temporary = temporary;
            held.folder = folder;
            return;
        }
    m_held.push_back(HELD{target, resolved, temporary, folder});
}

std::string SUITE_FILE_REPLACE_BATCH::current_file(const std::string& target)
{
    if (s_open == nullptr)
        return target;
    const std::lock_guard<std::mutex> guard(s_open->m_lock);
    for (const HELD& held : s_open->m_held)
        if (held.target == target || held.resolved == target)
            return held.temporary;
    return target;
}

bool SUITE_FILE_REPLACE_BATCH::fail(const std::string& target, SUITE_FILE_REPLACE::STEP step, int error)
{
    m_failed_target = target;
    m_failed_step = step;
    m_failed_errno = error;
    return false;
}

bool SUITE_FILE_REPLACE_BATCH::commit()
{
    if (m_joined)
        return true;
    if (s_open == this)
        s_open = nullptr;
    if (m_committed)
        return fail(std::string(), SUITE_FILE_REPLACE::STEP_RENAME, EBADF);
    m_committed = true;
    if (m_workers.load(std::memory_order_acquire) != 0)
    {
        // A worker may still be writing: nothing can land as a whole.
        drop_held(0);
        return fail(std::string(), SUITE_FILE_REPLACE::STEP_RENAME, EBUSY);
    }

    struct PLACED
    {
        std::string backup;  // a second name of the file it replaced, "" when there was none
        int folder = -1;
    };
    std::vector<PLACED> placed;
    placed.reserve(m_held.size());
    bool ok = true;
    for (const HELD& held : m_held)
    {
        PLACED place;
        struct stat st;
        const std::string name = suite_path_name(held.resolved);
        if (::fstatat(held.folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        {
            // The old file keeps a second name until every file is in place, so that a failure
            // midway can put it back.
            place.backup = suite_path_name(held.temporary) + ".old";
            if (::linkat(held.folder, name.c_str(), held.folder, place.backup.c_str(), 0) != 0)
                place.backup.clear();
        }
        place.folder = calls().open_folder(held.folder);
        if (place.folder < 0)
        {
            ok = fail(held.target, SUITE_FILE_REPLACE::STEP_SYNC_FOLDER, errno);
        }
        else if (calls().rename(held.folder, suite_path_name(held.temporary).c_str(), name.c_str()) != 0)
        {
            ok = fail(held.target, SUITE_FILE_REPLACE::STEP_RENAME, errno);
            ::close(place.folder);
            place.folder = -1;
        }
        if (!ok)
        {
            if (!place.backup.empty())
                ::unlinkat(held.folder, place.backup.c_str(), 0);
            break;
        }
        placed.push_back(place);
    }

    if (!ok)
    {
        // Back as it was: each file this batch put in place gives way to the one it replaced,
        // or goes when there was none; the files not yet placed are dropped.
        for (std::size_t i = placed.size(); i-- > 0;)
        {
            const int in = m_held[i].folder;
            const std::string name = suite_path_name(m_held[i].resolved);
            if (placed[i].backup.empty() || ::renameat(in, placed[i].backup.c_str(), in, name.c_str()) != 0)
                ::unlinkat(in, name.c_str(), 0);
            if (placed[i].folder >= 0)
            {
                ::fsync(placed[i].folder);
                ::close(placed[i].folder);
            }
        }
        drop_held(placed.size());
        return false;
    }

    for (std::size_t i = 0; i < placed.size(); ++i)
    {
        if (!placed[i].backup.empty())
            ::unlinkat(m_held[i].folder, placed[i].backup.c_str(), 0);
        const int synced = calls().sync_folder(placed[i].folder);
        const int error = errno;
        ::close(placed[i].folder);
        if (synced != 0 && error != EINVAL && ok)
            ok = fail(m_held[i].target, SUITE_FILE_REPLACE::STEP_SYNC_FOLDER, error);
    }
    drop_held(m_held.size());
    return ok;
}

std::string SUITE_FILE_REPLACE_BATCH::failure_text() const
{
    if (m_failed_step == SUITE_FILE_REPLACE::STEP_NONE)
        return std::string();
    char buffer[256];
    return std::string(step_text(m_failed_step)) + ": " + ::strerror_r(m_failed_errno, buffer, sizeof buffer);
}
