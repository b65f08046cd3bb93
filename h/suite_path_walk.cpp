#include "suite_path_walk.h"

#include "suite_file_read.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace
{
// Links followed before a chain counts as a loop (the kernel's own limit).
constexpr int MAX_LINKS = 40;
// Parts met in one walk, links' parts included, before it is given up.
constexpr std::size_t MAX_STEPS = 4096;
// Tries at a free random name for a temporary file or folder.
constexpr int MAX_NAME_TRIES = 100;

std::string joined(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string mode_of(const struct stat& st)
{
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return mode;
}

// Who controls `st` beside the superuser: "" when no one.
std::string controlled_by(const struct stat& st)
{
    if (st.st_uid != 0)
        return "belongs to " + suite_user_name(st.st_uid);
    if (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) == 0 && (st.st_mode & 022) != 0)
        return "may be written by other users than the superuser (mode " + mode_of(st) + ")";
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

// True when nothing but "" and "." is left: the part before is the last that names something.
bool only_here_left(const std::deque<std::string>& parts)
{
    return std::all_of(parts.begin(), parts.end(), [](const std::string& part) { return part.empty() || part == "."; });
}

bool one_part(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The superuser's rule for what is at `name` in `folder` now (nothing there passes): "" or why not.
std::string entry_refused(int folder, const std::string& name, const std::string& shown)
{
    if (!suite_path_walk_superuser())
        return std::string();
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::string();
    return suite_path_walk_entry(folder, st, shown.empty() ? name : shown);
}

// `name` with its "XXXXXX" (before the last `suffix` characters) made random; false when there
// is no such place in it or no randomness.
bool randomise(std::string& name, std::size_t suffix)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    if (name.size() < 6 + suffix || name.compare(name.size() - suffix - 6, 6, "XXXXXX") != 0)
    {
        errno = EINVAL;
        return false;
    }
    unsigned char random[6];
    if (::getentropy(random, sizeof random) != 0)
        return false;
    for (std::size_t i = 0; i < 6; ++i)
        name[name.size() - suffix - 6 + i] = letters[random[i] % (sizeof letters - 1)];
    return true;
}
}  // namespace

// What one walk carries from step to step.
struct SUITE_PATH_WALK::STEPS
{
    const std::string& path;
    std::deque<std::string> parts;
    END end;
    mode_t make;
    mode_t parents;
    bool* made;
    bool follow;  // links followed (else refused)
    int links = 0;
    // While parts of a link's target are walked: how many parts follow the link (else npos).
    // Nothing is made there: a folder made through a link would be made where the link leads.
    std::size_t link_rest = std::string::npos;
    int made_retries = 0;
    // The folder this walk made last, in the folder it stands in, while it has not been entered.
    bool just_made = false;
    bool done = false;
};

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

std::string suite_path_walk_file(const struct stat& st, const std::string& place, bool code)
{
    if (!suite_path_walk_superuser())
        return std::string();
    if (st.st_uid != 0)
        return "the file " + place + " belongs to " + suite_user_name(st.st_uid) +
               ": a run as the superuser writes into, runs and loads only files of its own; run as " +
               suite_user_name(st.st_uid) + " instead";
    if (code && (st.st_mode & 022) != 0)
        return "the file " + place + " may be written by other users than the superuser (mode " + mode_of(st) +
               "): a run as the superuser runs and loads only what no other user controls";
    return std::string();
}

std::string suite_path_in_folder(const std::string& folder, const std::string& name)
{
    std::size_t at = 0;
    while (at <= name.size())
    {
        const std::size_t end = std::min(name.find('/', at), name.size());
        if (!one_part(name.substr(at, end - at)))
            return std::string();
        at = end + 1;
    }
    SUITE_PATH_WALK walk;
    if (!folder.empty() && walk.to_folder(folder) == 0)
        return joined(walk.path(), name);
    std::string kept = folder;
    while (kept.size() > 1 && kept.back() == '/')
        kept.pop_back();
    return joined(kept, name);
}

std::string suite_path_folder(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string suite_path_name(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// ---- SUITE_PATH_WALK ----------------------------------------------------------------------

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

int SUITE_PATH_WALK::fail(int error)
{
    reset();
    return error;
}

void SUITE_PATH_WALK::enter(int fd, const std::string& place)
{
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = fd;
    m_shown = place;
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
    return walk(path, at, shown, END::FILE, 0, 0, nullptr);
}

int SUITE_PATH_WALK::to_entry(const std::string& path, int at, const std::string& shown)
{
    m_refused.clear();
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::string last = suite_path_name(trimmed);
    if (trimmed.empty())
        return fail(ENOENT);
    if (last.empty() || last == "." || last == "..")
        return fail(EINVAL);
    return walk(trimmed, at, shown, END::ENTRY, 0, 0, nullptr);
}

int SUITE_PATH_WALK::to_folder(const std::string& path, mode_t make, bool* made, mode_t parents)
{
    return walk(path, -1, std::string(), END::FOLDER, make, parents, made);
}

int SUITE_PATH_WALK::to_file_in(const std::string& folder, const std::string& name)
{
    m_refused.clear();
    if (!one_part(name))
        return fail(EINVAL);
    if (const int error = to_folder(folder); error != 0)
        return error;
    m_name = name;
    return 0;
}

int SUITE_PATH_WALK::to_folder_unfollowed(const std::string& path, mode_t make, bool* made, int at,
                                          const std::string& shown)
{
    return walk(path, at, shown, END::FOLDER, make, 0, made, false);
}

int SUITE_PATH_WALK::to_folder_inside(const std::string& path, int outer, const std::string& outer_shown, mode_t make,
                                      bool* made)
{
    if (outer < 0)
        return fail(EBADF);
    m_outer = outer;
    m_outer_shown = outer_shown;
    int error = walk(path, -1, std::string(), END::FOLDER, make, 0, made, false);
    if (error == 0)
    {
        if (std::string why = outside(m_folder, this->path(), true); !why.empty())
        {
            m_refused = why;
            error = fail(EINVAL);
        }
    }
    m_outer = -1;
    m_outer_shown.clear();
    return error;
}

std::string SUITE_PATH_WALK::outside(int fd, const std::string& place, bool below)
{
    const std::string named = "the folder " + for_message(place);
    const std::string in = " inside the folder " + m_outer_shown;
    const std::string why = ": only a folder inside it is emptied or made there";
    struct stat st, outer;
    if (::fstat(fd, &st) != 0 || ::fstat(m_outer, &outer) != 0)
        return named + " cannot be placed: " + std::strerror(errno);
    if (below && st.st_dev == outer.st_dev && st.st_ino == outer.st_ino)
        return named + " does not lie" + in + " but is that folder itself" + why;
    int from = fd;
    if (below && (from = ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC)) < 0)
        return named + " cannot be placed: the folder above it cannot be opened: " + std::strerror(errno);
    errno = 0;
    const bool inside = suite_folder_lies_in(from, m_outer);
    const int error = errno;
    if (from != fd)
        ::close(from);
    if (inside)
        return std::string();
    if (error != 0)
        return named + " cannot be placed: a folder above it cannot be opened: " + std::strerror(error);
    return named + " does not lie" + in + why;
}

bool suite_folder_lies_in(int folder, int outer)
{
    struct stat target;
    if (::fstat(outer, &target) != 0)
        return false;
    int at = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (at < 0)
        return false;
    for (std::size_t steps = 0; steps < MAX_STEPS; ++steps)
    {
        struct stat st, above;
        if (::fstat(at, &st) != 0)
            break;
        if (st.st_dev == target.st_dev && st.st_ino == target.st_ino)
        {
            ::close(at);
            return true;
        }
        const int parent = ::openat(at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (parent < 0)
            break;
        const bool root = ::fstat(parent, &above) == 0 && above.st_dev == st.st_dev && above.st_ino == st.st_ino;
        ::close(at);
        at = parent;
        if (root)
        {
            errno = 0;
            break;
        }
    }
    const int error = errno;
    ::close(at);
    errno = error;
    return false;
}

// True when the rule allows the folder or link `st`, reached as `place`; else refused() says why.
bool SUITE_PATH_WALK::allowed(const struct stat& st, const std::string& place)
{
    if (!m_superuser)
        return true;
    const std::string why = controlled_by(st);
    if (why.empty())
        return true;
    m_refused = refusal(st, for_message(place), why);
    return false;
}

// The root, opened and checked: where an absolute path or link starts.
int SUITE_PATH_WALK::start_at_root()
{
    const int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    enter(fd, "/");
    struct stat st;
    if (m_superuser && ::fstat(fd, &st) != 0)
        return errno;
    if (m_superuser && !allowed(st, "/"))
        return EACCES;
    return 0;
}

// For the superuser: the current folder `fd` and each one above it, up to the root.
int SUITE_PATH_WALK::check_current_folders(int fd)
{
    // Where the walk starts, for messages only: "." and ".." say nothing to the reader.
    char here[4096];
    if (::getcwd(here, sizeof here) != nullptr)
        m_base = here;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return errno;
    std::string place = ".";
    int up = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (up < 0)
        return errno;
    int error = 0;
    for (std::size_t steps = 0; steps < MAX_STEPS; ++steps)
    {
        if (!allowed(st, place))
        {
            error = EACCES;
            break;
        }
        const int parent = ::openat(up, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat above;
        if (parent < 0 || ::fstat(parent, &above) != 0)
        {
            error = errno;
            if (parent >= 0)
                ::close(parent);
            break;
        }
        ::close(up);
        up = parent;
        if (above.st_dev == st.st_dev && above.st_ino == st.st_ino)
            break;  // the root is its own parent
        st = above;
        place = place == "." ? ".." : place + "/..";
    }
    ::close(up);
    return error;
}

// Opens where the walk starts: the root, `at`, or the current folder (checked up to the root
// for the superuser).
int SUITE_PATH_WALK::start(const std::string& path, int at, const std::string& shown)
{
    if (path[0] == '/')
        return start_at_root();
    const int fd = at >= 0 ? ::fcntl(at, F_DUPFD_CLOEXEC, 0) : ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    enter(fd, at >= 0 ? shown : std::string());
    return at < 0 && m_superuser ? check_current_folders(fd) : 0;
}

int SUITE_PATH_WALK::walk(const std::string& path, int at, const std::string& shown, END end, mode_t make,
                          mode_t parents, bool* made, bool follow)
{
    reset();
    m_refused.clear();
    m_base.clear();
    m_superuser = suite_path_walk_superuser();
    if (made != nullptr)
        *made = false;
    if (path.empty())
        return ENOENT;
    if (const int error = start(path, at, shown); error != 0)
        return fail(error);
    STEPS steps{path, {}, end, make, parents, made, follow};
    push_parts(steps.parts, path);
    for (std::size_t count = 0; !steps.parts.empty() && !steps.done; ++count)
    {
        if (count >= MAX_STEPS)
            return fail(ELOOP);
        if (const int error = step(steps); error != 0)
            return fail(error);
    }
    if (!steps.done && end != END::FOLDER)
        return fail(EISDIR);
    return 0;
}

// A part that does not exist: the end of a walk to a file or entry, else a folder to make.
int SUITE_PATH_WALK::step_missing(STEPS& steps, const std::string& part, const std::string& place)
{
    if (steps.parts.empty() && steps.end != END::FOLDER)
    {
        m_name = part;
        steps.done = true;
        return 0;
    }
    // A folder removed again each time it is made is given up after a few tries.
    if (steps.make == 0 || steps.made_retries > 8)
        return ENOENT;
    // A link that leads nowhere (or through a folder that does not exist) is left as it is, as
    // mkdir leaves it: no folder is made where it leads.
    if (steps.link_rest != std::string::npos)
    {
        m_refused = "the folder " + for_message(place) +
                    " is where a symbolic link leads and does not exist: no folder is made through a link";
        return EEXIST;
    }
    // A ".." after a folder that does not exist would climb out of a folder this walk makes,
    // while any later walk of the same path finds the folder missing: the path would name one
    // place now and none later.  Refused before anything is made.
    if (std::find(steps.parts.begin(), steps.parts.end(), std::string("..")) != steps.parts.end())
    {
        m_refused = "the path " + for_message(steps.path) + " climbs with \"..\" out of the folder " +
                    for_message(place) + ", which does not exist";
        return ENOENT;
    }
    const bool last_made = only_here_left(steps.parts);
    // Made in the folder the walk stands in, then walked into as if it had been there.  The
    // superuser's are never open to others' writes, whatever the mode and umask: a folder of
    // its own is then one its rule lets it use.
    mode_t mode = last_made ? steps.make : steps.parents;
    if (mode == 0)
        return ENOENT;
    if (m_superuser)
        mode &= ~mode_t(022);
    // A folder that must lie inside another is made only there.
    if (last_made && m_outer >= 0)
    {
        if (std::string why = outside(m_folder, place, false); !why.empty())
        {
            m_refused = why;
            return EINVAL;
        }
    }
    const bool ours = ::mkdirat(m_folder, part.c_str(), mode) == 0;
    if (!ours && errno != EEXIST)
        return errno;
    if (last_made && steps.made != nullptr)
        *steps.made = true;
    steps.just_made = ours;
    ++steps.made_retries;
    steps.parts.push_front(part);
    return 0;
}

// A symbolic link met on the way (or at the end of a walk that follows it): its target is
// walked in its place.
int SUITE_PATH_WALK::step_link(STEPS& steps, int fd, const struct stat& st, const std::string& place)
{
    // The folder a walk that does not follow ends at is entered as itself, never through a link
    // (a trailing "/" or "." after the link changes nothing); links on the way are followed under
    // the rule as in any walk.
    if (!steps.follow && only_here_left(steps.parts))
    {
        m_refused = "the symbolic link " + for_message(place) +
                    " is not followed: a folder that is changed as a whole is entered as itself, never through a link";
        return ELOOP;
    }
    if (!allowed(st, place))
        return EACCES;
    char target[4096];
    const ssize_t length = ::readlinkat(fd, "", target, sizeof target);
    if (length < 0)
        return errno;
    if (static_cast<std::size_t>(length) >= sizeof target)
        return ENAMETOOLONG;
    if (length == 0)
        return ENOENT;
    if (++steps.links > MAX_LINKS)
        return ELOOP;
    const std::string text(target, static_cast<std::size_t>(length));
    steps.link_rest = std::min(steps.link_rest, steps.parts.size());
    push_parts(steps.parts, text);
    return text[0] == '/' ? start_at_root() : 0;
}

// One part of the path, from the folder the walk stands in.
int SUITE_PATH_WALK::step(STEPS& steps)
{
    const std::string part = steps.parts.front();
    steps.parts.pop_front();
    if (steps.parts.size() < steps.link_rest)
        steps.link_rest = std::string::npos;
    const bool last = steps.parts.empty();
    if (part.empty() || part == ".")
        return last && steps.end == END::FILE ? EISDIR : 0;
    // A folder's place as reached: ".." names the folder above, never "<folder>/..".
    const std::string place =
        part == ".." ? lexically_normal(joined(m_shown.empty() ? "." : m_shown, "..")) : joined(m_shown, part);
    const bool at_end = last && steps.end != END::FOLDER;
    // Where a folder is expected, it is asked for: a folder opened so needs no fstat to say what
    // it is, and only the superuser's rule reads its owner and mode.  A link or a file there
    // answers ENOTDIR and is opened again as what it is.
    int fd = at_end ? -1 : ::openat(m_folder, part.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    const bool opened_as_folder = fd >= 0;
    if (fd < 0 && (at_end || errno == ENOTDIR || errno == ELOOP))
        fd = ::openat(m_folder, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? step_missing(steps, part, place) : errno;
    steps.made_retries = 0;
    struct stat st;
    const bool known_folder = opened_as_folder && !m_superuser;
    if (!known_folder && ::fstat(fd, &st) != 0)
    {
        const int error = errno;
        ::close(fd);
        return error;
    }
    if (known_folder ? false : S_ISLNK(st.st_mode))
    {
        if (at_end && steps.end == END::ENTRY)
        {
            ::close(fd);
            return end_entry(steps, st, part, place);
        }
        const int error = step_link(steps, fd, st, place);
        ::close(fd);
        return error;
    }
    if (known_folder || S_ISDIR(st.st_mode))
    {
        if (at_end)
        {
            ::close(fd);
            if (steps.end == END::ENTRY)
                return end_entry(steps, st, part, place);
            return EISDIR;
        }
        if (!known_folder && !allowed(st, place))
        {
            ::close(fd);
            // A folder this walk made and may not use (a file system that gives it to another
            // owner) is not left behind.
            if (steps.just_made)
                ::unlinkat(m_folder, part.c_str(), AT_REMOVEDIR);
            return EACCES;
        }
        steps.just_made = false;
        enter(fd, place);
        return 0;
    }
    // Anything else ends the walk: only as its last part, and only for a file or an entry.
    ::close(fd);
    if (!at_end)
        return ENOTDIR;
    return end_entry(steps, st, part, place);
}

// The last part, found: the entry the walk ends at, held by its folder and name.
int SUITE_PATH_WALK::end_entry(STEPS& steps, const struct stat& st, const std::string& part, const std::string& place)
{
    if (m_superuser)
    {
        if (std::string why = suite_path_walk_entry(m_folder, st, for_message(place)); !why.empty())
        {
            m_refused = why;
            return EACCES;
        }
    }
    m_name = part;
    steps.done = true;
    return 0;
}

// ---- Changes in an open folder ------------------------------------------------------------

namespace
{

// The file `fd` just opened as the entry `name` of `folder` (what `st` says of it), checked for
// the superuser's rule: what was opened, not what the name held before (it may have been
// swapped).  `fd`, or -1 with it closed (EACCES, *refused naming why).
int opened_entry(int folder, int fd, const struct stat& st, const std::string& name, std::string* refused,
                 const std::string& shown, struct stat* info, bool written = false)
{
    const std::string& place = shown.empty() ? name : shown;
    std::string why = suite_path_walk_entry(folder, st, place);
    if (why.empty() && written)
        why = suite_path_walk_file(st, place);
    if (!why.empty())
    {
        ::close(fd);
        if (refused != nullptr)
            *refused = why;
        errno = EACCES;
        return -1;
    }
    if (info != nullptr)
        *info = st;
    return fd;
}

}  // namespace

int suite_folder_open(int folder, const std::string& name, int flags, mode_t mode, std::string* refused,
                      const std::string& shown, struct stat* info)
{
    if (!one_part(name))
    {
        errno = EINVAL;
        return -1;
    }
    // The superuser's file is checked before it is emptied: a file it may not write into keeps
    // what it holds.
    const bool written = (flags & O_ACCMODE) != O_RDONLY;
    const bool truncate = written && (flags & O_TRUNC) != 0 && suite_path_walk_superuser();
    struct stat st;
    int fd = suite_file_openat_regular(folder, name.c_str(), (flags & ~(truncate ? O_TRUNC : 0)) | O_NOFOLLOW, &st, mode);
    if (fd < 0)
        return -1;
    fd = opened_entry(folder, fd, st, name, refused, shown, info, written);
    if (fd >= 0 && truncate && st.st_size != 0 && ::ftruncate(fd, 0) != 0)
    {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (fd >= 0 && truncate && info != nullptr)
        info->st_size = 0;
    return fd;
}

int suite_folder_open_path(int folder, const std::string& name, std::string* refused, const std::string& shown,
                           struct stat* info)
{
    if (!one_part(name))
    {
        errno = EINVAL;
        return -1;
    }
    const int fd = ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    int error = ::fstat(fd, &st) != 0 ? errno : 0;
    if (error == 0 && !S_ISREG(st.st_mode))
        error = S_ISDIR(st.st_mode) ? EISDIR : S_ISLNK(st.st_mode) ? ELOOP : EINVAL;
    if (error != 0)
    {
        ::close(fd);
        errno = error;
        return -1;
    }
    return opened_entry(folder, fd, st, name, refused, shown, info);
}

int suite_folder_create_temporary(int folder, std::string& name, std::size_t suffix, mode_t mode)
{
    if (name.find('/') != std::string::npos)
    {
        errno = EINVAL;
        return -1;
    }
    for (int attempt = 0; attempt < MAX_NAME_TRIES; ++attempt)
    {
        if (!randomise(name, suffix))
            return -1;
        const int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

int suite_folder_make_temporary(int folder, std::string& name)
{
    if (name.find('/') != std::string::npos)
    {
        errno = EINVAL;
        return -1;
    }
    for (int attempt = 0; attempt < MAX_NAME_TRIES; ++attempt)
    {
        if (!randomise(name, 0))
            return -1;
        if (::mkdirat(folder, name.c_str(), 0700) == 0)
        {
            const int fd = ::openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
            {
                const int error = errno;
                ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
                errno = error;
            }
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

int suite_folder_make(int folder, const std::string& name, mode_t mode)
{
    if (!one_part(name))
        return EINVAL;
    return ::mkdirat(folder, name.c_str(), mode) == 0 ? 0 : errno;
}

int suite_folder_remove(int folder, const std::string& name, bool folder_too, std::string* refused,
                        const std::string& shown)
{
    if (!one_part(name))
        return EINVAL;
    if (std::string why = entry_refused(folder, name, shown); !why.empty())
    {
        if (refused != nullptr)
            *refused = why;
        return EACCES;
    }
    if (::unlinkat(folder, name.c_str(), 0) == 0)
        return 0;
    const int error = errno;
    // unlinkat answers EISDIR on Linux (EPERM elsewhere) for a folder.
    if (folder_too && (error == EISDIR || error == EPERM))
        return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
    return error;
}

int suite_folder_rename(int from_folder, const std::string& from, int to_folder, const std::string& to,
                        std::string* refused, const std::string& shown)
{
    if (!one_part(from) || !one_part(to))
        return EINVAL;
    std::string why = entry_refused(from_folder, from, shown);
    if (why.empty())
        why = entry_refused(to_folder, to, shown);
    if (!why.empty())
    {
        if (refused != nullptr)
            *refused = why;
        return EACCES;
    }
    return ::renameat(from_folder, from.c_str(), to_folder, to.c_str()) == 0 ? 0 : errno;
}

int suite_folder_rename_new(int folder, const std::string& from, const std::string& to, std::string* refused,
                            const std::string& shown)
{
    if (!one_part(from) || !one_part(to))
        return EINVAL;
    std::string why = entry_refused(folder, from, shown);
    if (why.empty())
        why = entry_refused(folder, to, shown);
    if (!why.empty())
    {
        if (refused != nullptr)
            *refused = why;
        return EACCES;
    }
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0)
        return errno;
    ::unlinkat(folder, from.c_str(), 0);
    return 0;
}

int suite_folder_list(int folder, std::vector<std::string>& names)
{
    names.clear();
    // An O_PATH descriptor lists nothing: the folder is opened again, relative to itself.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return errno;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr)
    {
        const int error = errno;
        ::close(listing);
        return error;
    }
    int error = 0;
    for (;;)
    {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr)
        {
            error = errno;
            break;
        }
        if (one_part(entry->d_name))
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return error;
}

namespace
{
// The kernel's form of an access ACL in its extended attribute: a version, then entries of a
// 16-bit tag, 16-bit permissions and a 32-bit id, little-endian.
constexpr const char* ACL_ATTRIBUTE = "system.posix_acl_access";
constexpr unsigned ACL_VERSION = 2;
constexpr std::size_t ACL_MAX_ENTRIES = 1024;

unsigned little(const unsigned char* at, int bytes)
{
    unsigned value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

// `read` answers as fgetxattr does for the attribute's bytes.
int acl_of(const std::function<ssize_t(void*, std::size_t)>& read, const struct stat& st,
           std::vector<SUITE_ACL_ENTRY>& entries)
{
    entries.clear();
    std::vector<unsigned char> bytes(4 + 8 * ACL_MAX_ENTRIES);
    const ssize_t length = read(bytes.data(), bytes.size());
    if (length < 0 && errno != ENODATA && errno != ENOTSUP)
        return errno;
    if (length < 0)
    {
        // Only the mode bits.
        const unsigned mode = st.st_mode & 0777;
        entries = {{SUITE_ACL_USER_OBJ, mode >> 6, 0}, {SUITE_ACL_GROUP_OBJ, (mode >> 3) & 7, 0}, {SUITE_ACL_OTHER, mode & 7, 0}};
        return 0;
    }
    if (length < 4 || (length - 4) % 8 != 0 || little(bytes.data(), 4) != ACL_VERSION)
        return EINVAL;
    for (ssize_t at = 4; at < length; at += 8)
    {
        const unsigned char* entry = bytes.data() + at;
        const unsigned tag = little(entry, 2);
        entries.push_back({tag, little(entry + 2, 2) & 7, tag == SUITE_ACL_USER || tag == SUITE_ACL_GROUP ? little(entry + 4, 4) : 0});
    }
    return 0;
}
}  // namespace

int suite_file_acl(int fd, std::vector<SUITE_ACL_ENTRY>& entries)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return errno;
    return acl_of([fd](void* bytes, std::size_t size) { return ::fgetxattr(fd, ACL_ATTRIBUTE, bytes, size); }, st,
                  entries);
}

int suite_folder_acl(int folder, std::vector<SUITE_ACL_ENTRY>& entries)
{
    // An O_PATH descriptor has no attributes to read: the folder is opened again, relative to itself.
    const int opened = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0 && errno == EACCES)
    {
        // One its user may write and enter but not read: its attribute is read through the
        // kernel's link to the descriptor held, which leads to that folder and no other.
        struct stat st;
        if (::fstat(folder, &st) != 0)
            return errno;
        const std::string held = "/proc/self/fd/" + std::to_string(folder);
        return acl_of([&held](void* bytes, std::size_t size) { return ::getxattr(held.c_str(), ACL_ATTRIBUTE, bytes, size); },
                      st, entries);
    }
    if (opened < 0)
        return errno;
    const int error = suite_file_acl(opened, entries);
    ::close(opened);
    return error;
}

int suite_file_set_acl(int fd, const std::vector<SUITE_ACL_ENTRY>& entries)
{
    if (entries.size() > ACL_MAX_ENTRIES)
        return EINVAL;
    std::vector<unsigned char> bytes;
    const auto put = [&bytes](unsigned value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    put(ACL_VERSION, 4);
    for (const SUITE_ACL_ENTRY& entry : entries)
    {
        put(entry.tag, 2);
        put(entry.perm, 2);
        put(entry.tag == SUITE_ACL_USER || entry.tag == SUITE_ACL_GROUP ? entry.id : 0xFFFFFFFFu, 4);
    }
    return ::fsetxattr(fd, ACL_ATTRIBUTE, bytes.data(), bytes.size(), 0) == 0 ? 0 : errno;
}

namespace
{
// Folders below the one cleared that are entered, at most: each holds a descriptor meanwhile.
constexpr int MAX_CLEAR_DEPTH = 256;

std::string in_folder(const std::string& shown, const std::string& name)
{
    return (shown.empty() || shown.back() == '/' ? shown : shown + "/") + name;
}

std::string mode_text(const struct stat& st)
{
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return mode;
}

int refuse(std::string* refused, int error, const std::string& why)
{
    if (refused != nullptr)
        *refused = why;
    return error;
}

// The kernel's rule of a sticky folder, for a run as another user than the superuser: the entry
// `st` of `folder` is removed only by its owner or the folder's.
bool sticky_refuses(int folder, const struct stat& st)
{
    const uid_t user = ::geteuid();
    struct stat in;
    return user != 0 && st.st_uid != user && ::fstat(folder, &in) == 0 && (in.st_mode & S_ISVTX) != 0 &&
           in.st_uid != user;
}

// The sub-folder `name` of `folder`, opened without following a link (-1 with errno), and what
// it is (`opened`).
int open_sub_folder(int folder, const std::string& name, struct stat& opened)
{
    const int sub = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0 && ::fstat(sub, &opened) != 0)
    {
        const int error = errno;
        ::close(sub);
        errno = error;
        return -1;
    }
    return sub;
}

// The entry `name` of the open folder `folder` (shown as `path`), not followed if a link, looked at
// for a clearing: 0 with `st` filled, ENOENT when it is gone, else the errno with *refused saying
// why (the superuser's rule for what lies there included).
int look_at_entry(int folder, const std::string& name, const std::string& path, struct stat& st, std::string* refused)
{
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    {
        const int error = errno;
        return error == ENOENT ? ENOENT : refuse(refused, error, path + " cannot be looked at: " + std::strerror(error));
    }
    if (std::string why = suite_path_walk_entry(folder, st, path); !why.empty())
        return refuse(refused, EACCES, why);
    return 0;
}

// The first look of a clearing: the whole tree below `folder`, through descriptors and without
// following a link, with every check the removal makes (the superuser's rule for each entry and
// each sub-folder, the depth, a folder that holds entries and may not be written).  0, or the
// errno of the first thing that would stop the removal, with *refused naming it; nothing is
// removed, and no mode changed: a sub-folder of the user's own that it may not write passes with
// `force`, since the removal gives it the owner's bits first.
int look_at_folder(int folder, bool force, const std::string& shown, std::string* refused, int depth)
{
    if (depth > MAX_CLEAR_DEPTH)
        return refuse(refused, ENAMETOOLONG,
                      "the folder " + shown + " lies deeper than " + std::to_string(MAX_CLEAR_DEPTH) +
                          " folders below the one cleared");
    std::vector<std::string> names;
    if (const int error = suite_folder_list(folder, names); error != 0)
        return refuse(refused, error, "the folder " + shown + " cannot be listed: " + std::strerror(error));
    if (!names.empty() && ::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0)
    {
        const int error = errno;
        struct stat st;
        const bool known = ::fstat(folder, &st) == 0;
        // A sub-folder of the user's own that `force` makes writable in the removal passes: the
        // look only looks, and changes no mode.
        if (!(force && depth > 0 && error == EACCES && known && st.st_uid == ::geteuid()))
            return refuse(refused, error,
                          "the folder " + shown + " may not be changed" +
                              (known ? " (mode " + mode_text(st) + ")" : std::string()) + ": " + std::strerror(error));
    }
    for (const std::string& name : names)
    {
        const std::string path = in_folder(shown, name);
        struct stat st;
        if (const int error = look_at_entry(folder, name, path, st, refused); error != 0)
        {
            if (error == ENOENT)
                continue;  // gone meanwhile
            return error;
        }
        if (sticky_refuses(folder, st))
            return refuse(refused, EPERM,
                          path + " belongs to " + suite_user_name(st.st_uid) +
                              " in a sticky folder: only its owner or the folder's may remove it");
        if (!S_ISDIR(st.st_mode))
            continue;
        struct stat opened;
        const int sub = open_sub_folder(folder, name, opened);
        if (sub < 0)
        {
            const int error = errno;
            return refuse(refused, error, "the folder " + path + " cannot be opened: " + std::strerror(error));
        }
        int error = 0;
        if (suite_path_walk_superuser() && !controlled_by(opened).empty())
        {
            error = refuse(refused, EACCES, refusal(opened, path, controlled_by(opened)));
        }
        else
        {
            error = look_at_folder(sub, force, path, refused, depth + 1);
        }
        ::close(sub);
        if (error != 0)
            return error;
    }
    return 0;
}

int clear_folder(int folder, bool force, const std::string& shown, std::string* refused,
                 const SUITE_FOLDER_CLEARED& each, int depth)
{
    if (depth > MAX_CLEAR_DEPTH)
        return refuse(refused, ENAMETOOLONG,
                      "the folder " + shown + " lies deeper than " + std::to_string(MAX_CLEAR_DEPTH) +
                          " folders below the one cleared");
    std::vector<std::string> names;
    if (const int error = suite_folder_list(folder, names); error != 0)
        return refuse(refused, error, "the folder " + shown + " cannot be listed: " + std::strerror(error));
    for (const std::string& name : names)
    {
        const std::string path = in_folder(shown, name);
        struct stat st;
        // What changed since the first look is checked again as it is removed.
        if (const int error = look_at_entry(folder, name, path, st, refused); error != 0)
        {
            if (error == ENOENT)
                continue;  // gone meanwhile
            return error;
        }
        const bool is_folder = S_ISDIR(st.st_mode);
        int error = 0;
        if (is_folder)
        {
            // Entered through what is opened, never through a link put there meanwhile.
            struct stat opened;
            const int sub = open_sub_folder(folder, name, opened);
            if (sub < 0)
            {
                error = errno;
                refuse(refused, error, "the folder " + path + " cannot be opened: " + std::strerror(error));
            }
            else if (suite_path_walk_superuser() && !controlled_by(opened).empty())
            {
                error = refuse(refused, EACCES, refusal(opened, path, controlled_by(opened)));
            }
            else
            {
                if (force && (opened.st_mode & 0700) != 0700)
                    ::fchmod(sub, (opened.st_mode & 07777) | 0700);
                error = clear_folder(sub, force, path, refused, each, depth + 1);
            }
            if (sub >= 0)
                ::close(sub);
            if (error == 0 && ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0)
            {
                error = errno;
                refuse(refused, error, "the folder " + path + " cannot be removed: " + std::strerror(error));
            }
        }
        else if (::unlinkat(folder, name.c_str(), 0) != 0)
        {
            error = errno;
            refuse(refused, error, path + " cannot be removed: " + std::strerror(error));
        }
        if (each)
            each(path, is_folder, error == 0);
        if (error != 0)
            return error;
    }
    return 0;
}
}  // namespace

int suite_folder_clear(int folder, bool force, const std::string& shown, std::string* refused,
                       const SUITE_FOLDER_CLEARED& each)
{
    if (const int error = look_at_folder(folder, force, shown, refused, 0); error != 0)
        return error;
    return clear_folder(folder, force, shown, refused, each, 0);
}

// ---- The same by path -----------------------------------------------------------------------

int suite_clear_folder(const std::string& path, bool force, mode_t make, bool* made, std::string* refused,
                       const SUITE_FOLDER_CLEARED& each, int at, const std::string& shown)
{
    SUITE_PATH_WALK walk;
    if (const int error = walk.to_folder_unfollowed(path, make, made, at, shown); error != 0)
    {
        if (refused != nullptr)
            *refused = walk.refused();
        return error;
    }
    return suite_folder_clear(walk.folder(), force, walk.path(), refused, each);
}

int suite_clear_folder_inside(int outer, const std::string& outer_shown, const std::string& path, bool force,
                              mode_t make, bool* made, std::string* refused, const SUITE_FOLDER_CLEARED& each)
{
    SUITE_PATH_WALK walk;
    if (const int error = walk.to_folder_inside(path, outer, outer_shown, make, made); error != 0)
    {
        if (refused != nullptr)
            *refused = walk.refused();
        return error;
    }
    return suite_folder_clear(walk.folder(), force, walk.path(), refused, each);
}

int suite_list_folder(const std::string& path, std::vector<std::string>& names, std::string* refused)
{
    names.clear();
    SUITE_PATH_WALK walk;
    if (const int error = walk.to_folder(path); error != 0)
    {
        if (refused != nullptr)
            *refused = walk.refused();
        return error;
    }
    return suite_folder_list(walk.folder(), names);
}

int suite_open_file(const std::string& path, int flags, mode_t mode, std::string* refused, struct stat* info,
                    std::string* reached)
{
    SUITE_PATH_WALK walk;
    if (const int error = walk.to_file(path); error != 0)
    {
        if (refused != nullptr)
            *refused = walk.refused();
        errno = error;
        return -1;
    }
    const int fd = suite_folder_open(walk.folder(), walk.name(), flags, mode, refused, walk.path(), info);
    if (fd >= 0 && reached != nullptr)
        *reached = walk.path();
    return fd;
}

int suite_open_regular_file(const std::string& path, std::string* refused, struct stat* info, std::string* reached)
{
    return suite_open_file(path, O_RDONLY, 0, refused, info, reached);
}

int suite_read_file(const std::string& path, std::size_t limit, std::string& bytes, std::string* refused,
                    struct stat* info, std::string* reached)
{
    return suite_file_read_opened(suite_open_regular_file(path, refused, info, reached), limit, bytes);
}

int suite_remove_file(const std::string& path, bool folder_too, std::string* refused)
{
    SUITE_PATH_WALK walk;
    int error = walk.to_entry(path);
    if (error == 0)
        error = suite_folder_remove(walk.folder(), walk.name(), folder_too, refused, walk.path());
    else if (refused != nullptr)
        *refused = walk.refused();
    return error;
}

int suite_rename_file(const std::string& from, const std::string& to, std::string* refused)
{
    SUITE_PATH_WALK source, target;
    int error = source.to_entry(from);
    if (error == 0)
        error = target.to_entry(to);
    if (error != 0)
    {
        if (refused != nullptr)
            *refused = !source.refused().empty() ? source.refused() : target.refused();
        return error;
    }
    return suite_folder_rename(source.folder(), source.name(), target.folder(), target.name(), refused, source.path());
}

// ---- SUITE_TEMPORARY_FOLDER -------------------------------------------------------------------

int SUITE_TEMPORARY_FOLDER::make(const std::string& in, const std::string& prefix)
{
    clear();
    m_refused.clear();
    if (prefix.find('/') != std::string::npos)
        return EINVAL;
    SUITE_PATH_WALK walk;
    if (const int error = walk.to_folder(in); error != 0)
    {
        m_refused = walk.refused();
        return error;
    }
    std::string name = prefix + "XXXXXX";
    const int fd = suite_folder_make_temporary(walk.folder(), name);
    if (fd < 0)
        return errno;
    m_folder = fd;
    m_parent = walk.release_folder();
    m_name = name;
    m_path = walk.path() == "/" ? "/" + name : walk.path() + "/" + name;
    return 0;
}

int SUITE_TEMPORARY_FOLDER::create(const std::string& name)
{
    if (m_folder < 0)
    {
        errno = EBADF;
        return -1;
    }
    if (!one_part(name))
    {
        errno = EINVAL;
        return -1;
    }
    return ::openat(m_folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int SUITE_TEMPORARY_FOLDER::remove(const std::string& name)
{
    if (m_folder < 0)
        return EBADF;
    return suite_folder_remove(m_folder, name);
}

void SUITE_TEMPORARY_FOLDER::clear()
{
    if (m_folder < 0)
        return;
    // What is in it now goes, sub-folders the tool made too (entered without following a link).
    suite_folder_clear(m_folder, true, m_path);
    ::unlinkat(m_parent, m_name.c_str(), AT_REMOVEDIR);
    ::close(m_folder);
    ::close(m_parent);
    m_folder = m_parent = -1;
    m_name.clear();
    m_path.clear();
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
