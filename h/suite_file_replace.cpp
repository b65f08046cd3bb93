#include "suite_file_replace.h"

#include "suite_file_replace_calls.h"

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

int SUITE_FILE_REPLACE_CALLS::create_temporary(char* name)
{
    return ::mkostemp(name, O_CLOEXEC);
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

int SUITE_FILE_REPLACE_CALLS::open_folder(const char* path)
{
    return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int SUITE_FILE_REPLACE_CALLS::rename(const char* from, const char* to)
{
    return ::rename(from, to);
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
    int rename(const char* from, const char* to) override
    {
        return fails(SUITE_FILE_REPLACE::STEP_RENAME) ? -1 : ::rename(from, to);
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

// Links followed before a chain counts as a loop (the kernel's own limit).
constexpr int MAX_LINKS = 40;
// One write call hands over at most this much (the kernel moves less than 2 GiB at a time).
constexpr std::size_t MAX_WRITE = std::size_t(1) << 30;

// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Follows the chain of symbolic links that starts at `path`. On success `resolved` is the path
// of the file at its end and `type` that file's type bits (0 when it does not exist); else the
// errno of the failure.
int resolve_links(const std::string& path, std::string& resolved, mode_t& type)
{
    std::string current = path;
    for (int links = 0;; ++links)
    {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0)
        {
            if (errno != ENOENT)
                return errno;
            resolved = current;
            type = 0;
            return 0;
        }
        if (!S_ISLNK(st.st_mode))
        {
            resolved = current;
            type = st.st_mode & S_IFMT;
            return 0;
        }
        if (links == MAX_LINKS)
            return ELOOP;
        char buffer[4096];
        const ssize_t length = ::readlink(current.c_str(), buffer, sizeof buffer);
        if (length < 0)
            return errno;
        if (static_cast<std::size_t>(length) >= sizeof buffer)
            return ENAMETOOLONG;
        if (length == 0)
            return ENOENT;
        const std::string link(buffer, static_cast<std::size_t>(length));
        if (link[0] == '/' || current.find('/') == std::string::npos)
            current = link;
        else
            current = folder_of(current) + "/" + link;
    }
}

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

void suite_file_replace_set_calls(SUITE_FILE_REPLACE_CALLS* provider)
{
    s_calls.store(provider, std::memory_order_release);
}

// ---- SUITE_FILE_REPLACE ---------------------------------------------------------------------

SUITE_FILE_REPLACE::SUITE_FILE_REPLACE(std::string target, SUITE_FILE_PERMISSIONS permissions)
    : m_target(std::move(target)), m_permissions(permissions)
{
}

SUITE_FILE_REPLACE::~SUITE_FILE_REPLACE()
{
    remove_temporary();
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
        ::unlink(m_temporary.c_str());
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
    if (m_target.empty())
        return fail(STEP_CREATE, ENOENT);
    if (m_target.back() == '/')
        return fail(STEP_CREATE, EISDIR);

    mode_t type = 0;
    if (const int error = resolve_links(m_target, m_resolved, type); error != 0)
        return fail(STEP_CREATE, error);
    if (type != 0 && !S_ISREG(type))
        return fail(STEP_CREATE, S_ISDIR(type) ? EISDIR : EEXIST);

    std::string name = m_resolved + ".tmp.XXXXXX";
    const int fd = calls().create_temporary(name.data());
    if (fd < 0)
        return fail(STEP_CREATE, errno);
    m_fd = fd;
    m_temporary = name;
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

bool SUITE_FILE_REPLACE::take_temporary()
{
    if (m_failed_step != STEP_NONE)
        return false;
    if (m_fd < 0)
        return fail(STEP_WRITE, EBADF);
    const int fd = ::open(m_temporary.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return fail(STEP_WRITE, errno);
    ::close(m_fd);
    m_fd = fd;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return fail(STEP_WRITE, errno);
    if (!S_ISREG(st.st_mode))
        return fail(STEP_WRITE, EEXIST);
    return true;
}

bool SUITE_FILE_REPLACE::commit()
{
    if (m_failed_step != STEP_NONE)
        return false;
    if (m_fd < 0)
        return fail(STEP_PERMISSIONS, EBADF);

    struct stat existing;
    const bool keep = m_permissions.keep_existing && ::stat(m_resolved.c_str(), &existing) == 0 &&
                      S_ISREG(existing.st_mode);
    // The superuser replacing another user's file leaves it theirs, not its own (which that user
    // could then no longer replace).  Where the owner cannot be set, the file stays the writer's.
    if (keep && ::geteuid() == 0 && (existing.st_uid != 0 || existing.st_gid != ::getegid())) {
        const int owned = ::fchown(m_fd, existing.st_uid, existing.st_gid);
        static_cast<void>(owned);
    }
    const mode_t mode = keep ? (existing.st_mode & 0777) : (m_permissions.mode & 07777 & ~current_umask());
    if (calls().set_mode(m_fd, mode) != 0)
        return fail(STEP_PERMISSIONS, errno);
    if (calls().sync_file(m_fd) != 0)
        return fail(STEP_SYNC_FILE, errno);
    // The descriptor is gone whatever close answers.
    const int fd = m_fd;
    m_fd = -1;
    if (calls().close(fd) != 0)
        return fail(STEP_CLOSE, errno);

    // The folder is opened first, so that one that cannot be synced fails before anything is
    // replaced.
    const int folder = calls().open_folder(folder_of(m_resolved).c_str());
    if (folder < 0)
        return fail(STEP_SYNC_FOLDER, errno);
    if (SUITE_FILE_REPLACE_BATCH* batch = SUITE_FILE_REPLACE_BATCH::s_open; batch != nullptr)
    {
        // Held back: the batch renames it with the others.
        ::close(folder);
        batch->hold(m_target, m_resolved, m_temporary);
        m_temporary.clear();
        return true;
    }
    if (calls().rename(m_temporary.c_str(), m_resolved.c_str()) != 0)
    {
        const int error = errno;
        ::close(folder);
        return fail(STEP_RENAME, error);
    }
    m_temporary.clear();
    const int synced = calls().sync_folder(folder);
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
    char buffer[256];
    return std::string(step_text(m_failed_step)) + ": " + ::strerror_r(m_failed_errno, buffer, sizeof buffer);
}

int suite_resolve_target(const std::string& target, std::string& resolved)
{
    mode_t type = 0;
    return resolve_links(target, resolved, type);
}

bool suite_replace_file(const std::string& target, const void* data, std::size_t size,
                        SUITE_FILE_PERMISSIONS permissions, std::string* failure)
{
    SUITE_FILE_REPLACE file(target, permissions);
    if (file.open() && file.write(data, size) && file.commit())
        return true;
    if (failure != nullptr)
        *failure = file.failure_text();
    return false;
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
    for (const HELD& held : m_held)
        ::unlink(held.temporary.c_str());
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
                                    const std::string& temporary)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    for (HELD& held : m_held)
        if (held.resolved == resolved)
        {
            // Written twice: the later content is the one that lands.
            ::unlink(held.temporary.c_str());
            held.target = target;
            held.temporary = temporary;
            return;
        }
    m_held.push_back(HELD{target, resolved, temporary});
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
        for (const HELD& held : m_held)
            ::unlink(held.temporary.c_str());
        m_held.clear();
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
        if (::lstat(held.resolved.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        {
            // The old file keeps a second name until every file is in place, so that a failure
            // midway can put it back.
            place.backup = held.temporary + ".old";
            if (::link(held.resolved.c_str(), place.backup.c_str()) != 0)
                place.backup.clear();
        }
        place.folder = calls().open_folder(folder_of(held.resolved).c_str());
        if (place.folder < 0)
        {
            ok = fail(held.target, SUITE_FILE_REPLACE::STEP_SYNC_FOLDER, errno);
        }
        else if (calls().rename(held.temporary.c_str(), held.resolved.c_str()) != 0)
        {
            ok = fail(held.target, SUITE_FILE_REPLACE::STEP_RENAME, errno);
            ::close(place.folder);
            place.folder = -1;
        }
        if (!ok)
        {
            if (!place.backup.empty())
                ::unlink(place.backup.c_str());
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
            const std::string& resolved = m_held[i].resolved;
            if (placed[i].backup.empty() || ::rename(placed[i].backup.c_str(), resolved.c_str()) != 0)
                ::unlink(resolved.c_str());
            if (placed[i].folder >= 0)
            {
                ::fsync(placed[i].folder);
                ::close(placed[i].folder);
            }
        }
        for (std::size_t i = placed.size(); i < m_held.size(); ++i)
            ::unlink(m_held[i].temporary.c_str());
        m_held.clear();
        return false;
    }

    for (std::size_t i = 0; i < placed.size(); ++i)
    {
        if (!placed[i].backup.empty())
            ::unlink(placed[i].backup.c_str());
        const int synced = calls().sync_folder(placed[i].folder);
        const int error = errno;
        ::close(placed[i].folder);
        if (synced != 0 && error != EINVAL && ok)
            ok = fail(m_held[i].target, SUITE_FILE_REPLACE::STEP_SYNC_FOLDER, error);
    }
    m_held.clear();
    return ok;
}

std::string SUITE_FILE_REPLACE_BATCH::failure_text() const
{
    if (m_failed_step == SUITE_FILE_REPLACE::STEP_NONE)
        return std::string();
    char buffer[256];
    return std::string(step_text(m_failed_step)) + ": " + ::strerror_r(m_failed_errno, buffer, sizeof buffer);
}
