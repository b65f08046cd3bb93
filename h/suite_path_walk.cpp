#include "suite_path_walk.h"

#include "suite_file_read.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Links followed before a chain counts as a loop (the kernel's own limit).
constexpr int MAX_LINKS = 40;
// Parts met in one walk, links' parts included, before it is given up.
constexpr std::size_t MAX_STEPS = 4096;

std::string joined(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Who controls `st` beside the superuser: "" when no one.
std::string controlled_by(const struct stat& st)
{
    if (st.st_uid != 0)
        return "belongs to " + suite_user_name(st.st_uid);
    if (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) == 0 && (st.st_mode & 022) != 0)
    {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string("may be written by other users than the superuser (mode ") + mode + ")";
    }
    return std::string();
}

const char* kind_of(const struct stat& st)
{
    return S_ISDIR(st.st_mode) ? "the folder " : S_ISLNK(st.st_mode) ? "the symbolic link " : "the file ";
}

std::string refusal(const struct stat& st, const std::string& place, const std::string& why)
{
    return kind_of(st) + place + " " + why +
           ": a run as the superuser acts only in places no other user controls; run as " +
           (st.st_uid != 0 ? suite_user_name(st.st_uid) : std::string("the folder's users")) + " instead";
}

// `path` with "." and empty parts dropped and each ".." taking away the part before it, as far
// as there is one ("/" for the root itself).
std::string lexically_normal(const std::string& path)
{
    std::vector<std::string> kept;
    std::size_t at = 0;
    while (at <= path.size())
    {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == ".." && !kept.empty() && kept.back() != "..")
            kept.pop_back();
        else if (part != ".." || path[0] != '/')
            kept.push_back(part);
    }
    std::string text = path[0] == '/' ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i)
        text += (i == 0 ? "" : "/") + kept[i];
    return text.empty() ? "." : text;
}

// Every part of `text` in order ("" for each '/' in a row).
void push_parts(std::deque<std::string>& parts, const std::string& text)
{
    std::deque<std::string> own;
    std::size_t at = 0;
    while (at <= text.size())
    {
        const std::size_t end = std::min(text.find('/', at), text.size());
        own.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    parts.insert(parts.begin(), own.begin(), own.end());
}
}  // namespace

bool suite_path_walk_superuser()
{
    return ::geteuid() == 0;
}

std::string suite_path_walk_entry(int folder, const struct stat& st, const std::string& place)
{
    struct stat in;
    if (!suite_path_walk_superuser() || st.st_uid == 0)
        return std::string();
    if (::fstat(folder, &in) != 0)
        return "the folder of " + place + " cannot be checked";
    // Only a sticky folder that others write lets an entry of another user be of any weight:
    // elsewhere the folder's owner (the superuser) decides what stays in it.
    if ((in.st_mode & S_ISVTX) == 0 || (in.st_mode & 022) == 0)
        return std::string();
    return refusal(st, place, "belongs to " + suite_user_name(st.st_uid) + " in a folder that others write");
}

SUITE_PATH_WALK::~SUITE_PATH_WALK()
{
    reset();
}

std::string SUITE_PATH_WALK::for_message(const std::string& place) const
{
    if (m_base.empty() || (!place.empty() && place[0] == '/'))
        return place;
    return lexically_normal(joined(m_base, place));
}

void SUITE_PATH_WALK::reset()
{
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = -1;
    m_shown.clear();
    m_name.clear();
}

int SUITE_PATH_WALK::release_folder()
{
    const int fd = m_folder;
    m_folder = -1;
    return fd;
}

std::string SUITE_PATH_WALK::path() const
{
    if (m_name.empty())
        return m_shown.empty() ? "." : m_shown;
    return joined(m_shown, m_name);
}

int SUITE_PATH_WALK::to_file(const std::string& path, int at, const std::string& shown)
{
    return walk(path, at, shown, true, 0, nullptr);
}

int SUITE_PATH_WALK::to_folder(const std::string& path, mode_t make, bool* made)
{
    return walk(path, -1, std::string(), false, make, made);
}

// True when the rule allows the folder or link `st`, reached as `place`; else refused() says why.
bool SUITE_PATH_WALK::allowed(const struct stat& st, const std::string& place)
{
    if (!suite_path_walk_superuser())
        return true;
    const std::string why = controlled_by(st);
    if (why.empty())
        return true;
    m_refused = refusal(st, for_message(place), why);
    return false;
}

int SUITE_PATH_WALK::walk(const std::string& path, int at, const std::string& shown, bool to_file, mode_t make,
                          bool* made)
{
    reset();
    m_refused.clear();
    m_base.clear();
    if (made != nullptr)
        *made = false;
    if (path.empty())
        return ENOENT;
    const auto fail = [this](int error) {
        reset();
        return error;
    };
    const auto enter = [this](int fd, const std::string& place) {
        if (m_folder >= 0)
            ::close(m_folder);
        m_folder = fd;
        m_shown = place;
    };
    // The root, opened and checked: where an absolute path or link starts.
    const auto from_root = [&]() -> int {
        const int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0)
        {
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            return error;
        }
        enter(fd, "/");
        if (!allowed(st, "/"))
            return EACCES;
        return 0;
    };

    if (path[0] == '/')
    {
        if (const int error = from_root(); error != 0)
            return fail(error);
    }
    else if (at >= 0)
    {
        const int fd = ::fcntl(at, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            return fail(errno);
        enter(fd, shown);
    }
    else
    {
        const int fd = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return fail(errno);
        enter(fd, std::string());
        struct stat st;
        if (::fstat(fd, &st) != 0)
            return fail(errno);
        if (suite_path_walk_superuser())
        {
            // Where the walk starts, for messages only: "." and ".." say nothing to the reader.
            char here[4096];
            if (::getcwd(here, sizeof here) != nullptr)
                m_base = here;
            // The current folder and each one above it, up to the root.
            std::string place = ".";
            int up = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            for (std::size_t steps = 0; up >= 0 && steps < MAX_STEPS; ++steps)
            {
                const std::string why = controlled_by(st);
                if (!why.empty())
                {
                    m_refused = refusal(st, for_message(place), why);
                    ::close(up);
                    return fail(EACCES);
                }
                const int parent = ::openat(up, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
                struct stat above;
                if (parent < 0 || ::fstat(parent, &above) != 0)
                {
                    const int error = errno;
                    ::close(up);
                    if (parent >= 0)
                        ::close(parent);
                    return fail(error);
                }
                ::close(up);
                up = parent;
                if (above.st_dev == st.st_dev && above.st_ino == st.st_ino)
                    break;  // the root is its own parent
                st = above;
                place = place == "." ? ".." : place + "/..";
            }
            if (up >= 0)
                ::close(up);
        }
    }

    std::deque<std::string> parts;
    push_parts(parts, path);
    int links = 0;
    int made_retries = 0;
    // The folder this walk made last, in the folder it stands in, while it has not been entered.
    bool just_made = false;
    for (std::size_t steps = 0; !parts.empty(); ++steps)
    {
        if (steps >= MAX_STEPS)
            return fail(ELOOP);
        const std::string part = parts.front();
        parts.pop_front();
        const bool last = parts.empty();
        if (part.empty() || part == ".")
        {
            if (last && to_file)
                return fail(EISDIR);
            continue;
        }
        // A folder's place as reached: ".." names the folder above, never "<folder>/..".
        const std::string place =
            part == ".." ? lexically_normal(joined(m_shown.empty() ? "." : m_shown, "..")) : joined(m_shown, part);
        const int fd = ::openat(m_folder, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
        {
            const int error = errno;
            if (error != ENOENT)
                return fail(error);
            if (last && to_file)
            {
                m_name = part;
                return 0;
            }
            // A folder removed again each time it is made is given up after a few tries.
            if (make == 0 || made_retries > 8)
                return fail(ENOENT);
            // A ".." after a folder that does not exist would climb out of a folder this walk
            // makes, while any later walk of the same path finds the folder missing: the path
            // would name one place now and none later.  Refused before anything is made.
            if (std::find(parts.begin(), parts.end(), std::string("..")) != parts.end())
            {
                m_refused = "the path " + for_message(path) + " climbs with \"..\" out of the folder " +
                            for_message(place) + ", which does not exist";
                return fail(ENOENT);
            }
            const bool last_made = parts.empty();
            // Made in the folder the walk stands in, then walked into as if it had been there.
            // Never open to others' writes, whatever the umask: a folder of the superuser's is
            // then one the rule lets it use, and any user's way to its files (a state folder
            // among them) is not left for others to rename or fill.
            const bool ours = ::mkdirat(m_folder, part.c_str(), last_made ? (make & ~mode_t(022)) : 0755) == 0;
            if (!ours && errno != EEXIST)
                return fail(errno);
            if (last_made && made != nullptr)
                *made = true;
            just_made = ours;
            ++made_retries;
            parts.push_front(part);
            continue;
        }
        made_retries = 0;
        struct stat st;
        if (::fstat(fd, &st) != 0)
        {
            const int error = errno;
            ::close(fd);
            return fail(error);
        }
        if (S_ISLNK(st.st_mode))
        {
            char target[4096];
            const ssize_t length = allowed(st, place) ? ::readlinkat(fd, "", target, sizeof target) : -2;
            const int error = errno;
            ::close(fd);
            if (length == -2)
                return fail(EACCES);
            if (length < 0)
                return fail(error);
            if (static_cast<std::size_t>(length) >= sizeof target)
                return fail(ENAMETOOLONG);
            if (length == 0)
                return fail(ENOENT);
            if (++links > MAX_LINKS)
                return fail(ELOOP);
            const std::string text(target, static_cast<std::size_t>(length));
            push_parts(parts, text);
            if (text[0] == '/')
            {
                if (const int error2 = from_root(); error2 != 0)
                    return fail(error2);
            }
            continue;
        }
        if (S_ISDIR(st.st_mode))
        {
            if (last && to_file)
            {
                ::close(fd);
                return fail(EISDIR);
            }
            if (!allowed(st, place))
            {
                ::close(fd);
                // A folder this walk made and may not use (a file system that gives it to
                // another owner) is not left behind.
                if (just_made)
                    ::unlinkat(m_folder, part.c_str(), AT_REMOVEDIR);
                return fail(EACCES);
            }
            just_made = false;
            enter(fd, place);
            continue;
        }
        // Anything else ends the walk: only as its last part, and only for a file.
        ::close(fd);
        if (!last || !to_file)
            return fail(ENOTDIR);
        if (std::string why = suite_path_walk_entry(m_folder, st, for_message(place)); !why.empty())
        {
            m_refused = why;
            return fail(EACCES);
        }
        m_name = part;
        return 0;
    }
    if (to_file)
        return fail(EISDIR);
    return 0;
}

int suite_open_regular_file(const std::string& path, std::string* refused, struct stat* info, std::string* reached)
{
    SUITE_PATH_WALK walk;
    if (const int error = walk.to_file(path); error != 0)
    {
        if (refused != nullptr)
            *refused = walk.refused();
        errno = error;
        return -1;
    }
    struct stat st;
    const int fd = suite_file_openat_read(walk.folder(), walk.name().c_str(), &st, O_NOFOLLOW);
    if (fd < 0)
        return -1;
    // What was opened is checked too: the file may have been swapped since the walk looked.
    if (std::string why = suite_path_walk_entry(walk.folder(), st, walk.path()); !why.empty())
    {
        ::close(fd);
        if (refused != nullptr)
            *refused = why;
        errno = EACCES;
        return -1;
    }
    if (info != nullptr)
        *info = st;
    if (reached != nullptr)
        *reached = walk.path();
    return fd;
}

std::string suite_user_name(uid_t uid)
{
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return found->pw_name;
    return "user " + std::to_string(uid);
}
