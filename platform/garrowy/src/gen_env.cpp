// Folders, modules, temporary files, time, random numbers, legal text and the stopwatch of
// garrowy, with the test overrides of gen_test.h.
#include "gen.h"
#include "gen_test.h"

#include "suite_path_walk.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Process-wide overrides behind one lock. An empty string, an empty vector or an optional without
// a value means "not set", and the getters then fall back to the environment or the system.
struct GEN_SETTINGS
{
    // Guards every other field and isn't recursive: code holding it must not call a getter that
    // takes it again. The getters therefore hold it only in a short inner scope.
    std::mutex lock;
    std::string device_db_path;
    std::string project_dir_path;
    std::string temp_path;
    std::string module_dir;
    // Seconds since the epoch. An optional, not a sentinel, so that 0 can be injected too.
    std::optional<std::int64_t> current_time;
    std::optional<std::uint64_t> hires_ticks;
    // User time first, kernel time second, both in microseconds.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> usec_user_kernel;
    std::vector<std::uint32_t> rand_values;
    // Index of the next injected value, shared by all GEN_RAND objects. It stays below
    // rand_values.size() while a sequence is set.
    std::size_t rand_next = 0;
};

GEN_SETTINGS& settings()
{
    static GEN_SETTINGS* s = new GEN_SETTINGS;  // never destroyed: usable from any static destructor
    return *s;
}

// Atomic flags kept outside GEN_SETTINGS, so they are read without the settings lock.
std::atomic<bool> s_is_ui_process{false};
std::atomic<bool> s_is_main_program{false};

std::string strip_trailing_slashes(std::string path)
{
    // The size test keeps the root: "/a/b//" becomes "/a/b", but "///" stops at "/".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Purely textual, without touching the disk: "/a/b" gives "/a", "/name" gives "/" and "name" gives
// ".".
std::string directory_of(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

std::string file_name_of(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// stat() follows symbolic links, so a link to a folder counts as a folder.
bool is_directory(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An unset variable and a blank one look the same to callers: both give an empty string, which
// they treat as "go on to the next source".
std::string env_value(const char* name)
{
    const char* v = std::getenv(name);
    if (v == nullptr) {
        return std::string();
    }
    return gen_remove_leading_and_trailing_white_spaces(v);
}

std::string executable_path()
{
    char buf[PATH_MAX];
    // readlink() writes no terminator, so one byte of the buffer is held back for it.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) {
        return std::string();
    }
    buf[n] = '\0';
    return buf;
}

// Path of the loaded module that contains `address`, found through the dynamic linker's link map.
// The result is empty when no module contains it or when its name can't be tied to a folder.
std::string module_file_of(const void* address)
{
    Dl_info info;
    link_map* map = nullptr;
    // dladdr1() returns 0 when the address lies in no loaded object; `map` is meaningful only
    // after a nonzero result.
    if (address == nullptr ||
        ::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) {
        return std::string();
    }
    // The main program's link map has an empty name.
    if (map == nullptr || map->l_name == nullptr || map->l_name[0] == '\0') {
        return executable_path();
    }
    // A module loaded through a descriptor's /proc name has no folder of its own: that name leads
    // wherever the descriptor, or one opened later under its number, leads.
    const std::string name = map->l_name;
    // Tested on the raw name, before realpath(), which would follow the link and hide that the
    // name was a descriptor's.
    if (name.compare(0, 6, "/proc/") == 0 || name.compare(0, 8, "/dev/fd/") == 0) {
        return std::string();
    }
    char resolved[PATH_MAX];
    // If the path can't be resolved, for instance because the file is gone, the name as loaded is
    // returned instead.
    if (::realpath(map->l_name, resolved) != nullptr) {
        return resolved;
    }
    return name;
}

// True for a single path component that can be joined to a folder without leading out of it. A NUL
// is refused because a std::string can hold one, while a system call would end the name there.
bool name_is_plain(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// A new file "<prefix>XXXXXX<suffix>" made exclusively (mode 0600) in `dir` (empty: the
// temporary folder), through a walk of the folder: its descriptor, with `folder` the walked
// folder, `name` its name there and `path` its path; -1 with errno.
int make_temp(const std::string& dir, const std::string& prefix, std::string suffix, int& folder, std::string& name,
              std::string& path)
{
    // Checked before any folder is opened, so a prefix such as "../x" fails with EINVAL and
    // creates nothing.
    if (prefix.find('/') != std::string::npos || prefix.find('\0') != std::string::npos ||
        suffix.find('/') != std::string::npos || suffix.find('\0') != std::string::npos) {
        errno = EINVAL;
        return -1;
    }
    // The dot is optional for callers: "jam" becomes ".jam", and an empty suffix stays empty.
    if (!suffix.empty() && suffix[0] != '.') {
        suffix.insert(suffix.begin(), '.');
    }
    SUITE_PATH_WALK walk;
    // to_folder() returns its error number, so it is copied to errno to keep this function's -1
    // with errno contract.
    if (const int error = walk.to_folder(dir.empty() ? gen_get_temp_path() : dir); error != 0) {
        errno = error;
        return -1;
    }
    name = prefix + "XXXXXX" + suffix;
    // The suffix length tells where the XXXXXX ends: 4 for "JAMXXXXXX.jam". `path` is built only
    // after this call, when `name` is final.
    const int fd = suite_folder_create_temporary(walk.folder(), name, suffix.size());
    if (fd < 0) {
        return -1;
    }
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    const std::string shown = walk.path();
    path = shown == "/" ? "/" + name : shown + "/" + name;
    // `folder` is written on success only, and from here the caller owns both descriptors:
    // make_temp_path closes them, GEN_TEMP_FILE keeps them.
    folder = walk.release_folder();
    return fd;
}

// Keeps only the path: both descriptors are closed and the file stays on disk for the caller to
// delete. Any failure gives an empty string.
std::string make_temp_path(const std::string& dir, const std::string& prefix, const std::string& suffix)
{
    int folder = -1;
    std::string name, path;
    const int fd = make_temp(dir, prefix, suffix, folder, name, path);
    if (fd < 0) {
        return std::string();
    }
    ::close(fd);
    ::close(folder);
    return path;
}

}  // namespace

// --- modules and folders ---------------------------------------------------------------

std::string gen_get_module_fullpath_of(const void* address)
{
    // Reports the real location and ignores the module folder override, unlike the two functions
    // below.
    return module_file_of(address);
}

std::string gen_get_module_fullpath_resolved(const void* anchor)
{
    const std::string real = module_file_of(anchor);
    std::string override_dir;
    {
        std::lock_guard<std::mutex> g(settings().lock);
        override_dir = settings().module_dir;
    }
    if (!override_dir.empty()) {
        // The override replaces only the folder. With "/opt/suite/bin" set, "/usr/lib/libx.so" is
        // reported as "/opt/suite/bin/libx.so".
        return suite_path_in_folder(override_dir, file_name_of(real));
    }
    return real;
}

std::string gen_get_module_path_resolved(const void* anchor)
{
    {
        std::lock_guard<std::mutex> g(settings().lock);
        // An override answers at once, whatever the anchor is.
        if (!settings().module_dir.empty()) {
            return settings().module_dir;
        }
    }
    const std::string real = module_file_of(anchor);
    // directory_of("") would give ".", so an unknown module is kept apart as an empty string.
    return real.empty() ? std::string() : directory_of(real);
}

std::string gen_get_torvane_path()
{
    const std::string env = env_value("TORVANE_ROOTDIR");
    if (!env.empty()) {
        return strip_trailing_slashes(env);
    }
    // The address of a static object of this file leads to the module this code is linked into,
    // not to the caller's.
    static const char anchor = 0;
    const std::string own = module_file_of(&anchor);
    if (own.empty()) {
        return std::string();
    }
    // Drops the file name and then one folder: "/opt/torvane/bin/libx.so" gives "/opt/torvane".
    return directory_of(directory_of(own));
}

// The first source that is set wins: the explicit setting, TORVANE_DEVICE_DB, then "devices" under
// the root folder. Without a root the result is the relative path "devices".
std::string gen_get_device_db_fullpath()
{
    {
        std::lock_guard<std::mutex> g(settings().lock);
        if (!settings().device_db_path.empty()) {
            return settings().device_db_path;
        }
    }
    const std::string env = env_value("TORVANE_DEVICE_DB");
    if (!env.empty()) {
        return strip_trailing_slashes(env);
    }
    const std::string root = gen_get_torvane_path();
    return root.empty() ? std::string("devices") : suite_path_in_folder(root, "devices");
}

void gen_set_device_db_fullpath(const std::string& path)
{
    std::lock_guard<std::mutex> g(settings().lock);
    // An empty path drops the setting, so the environment applies again.
    settings().device_db_path = path.empty() ? path : strip_trailing_slashes(path);
}

std::string gen_get_project_dir_path()
{
    {
        std::lock_guard<std::mutex> g(settings().lock);
        if (!settings().project_dir_path.empty()) {
            return settings().project_dir_path;
        }
    }
    // Without a setting the working directory is read on each call, so the result follows a
    // chdir().
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof(buf)) == nullptr) {
        return ".";
    }
    return buf;
}

void gen_set_project_dir_path(const std::string& path)
{
    std::lock_guard<std::mutex> g(settings().lock);
    settings().project_dir_path = path.empty() ? path : strip_trailing_slashes(path);
}

std::string gen_generate_pdb_filename(const std::string& revision, const std::string& type,
                                      const std::string& extension)
{
    // The extension may be empty, so it gets only the slash and NUL tests. It is appended as it
    // stands and must bring its own dot: "top", "tis_db_list" and ".ddb" give
    // "top.tis_db_list.ddb".
    if (!name_is_plain(revision) || !name_is_plain(type) || extension.find('/') != std::string::npos ||
        extension.find('\0') != std::string::npos) {
        return std::string();
    }
    const std::string dir = gen_get_project_dir_path();
    // The root already ends in a slash, so none is added after it.
    return dir + (dir == "/" ? "" : "/") + revision + "." + type + extension;
}

std::string gen_get_temp_path()
{
    {
        std::lock_guard<std::mutex> g(settings().lock);
        if (!settings().temp_path.empty()) {
            return settings().temp_path;
        }
    }
    const std::string env = env_value("TMPDIR");
    // TMPDIR counts only if it is absolute and names an existing folder; otherwise "/tmp" is used.
    // The override above is returned without these tests.
    if (!env.empty() && env[0] == '/' && is_directory(env)) {
        return strip_trailing_slashes(env);
    }
    return "/tmp";
}

std::string gen_create_temp_file(const std::string& dir, const std::string& prefix)
{
    return make_temp_path(dir, prefix, std::string());
}

std::string gen_create_temp_file_with_extension(const std::string& dir, const std::string& prefix,
                                                const std::string& extension)
{
    return make_temp_path(dir, prefix, extension);
}

GEN_TEMP_FILE::~GEN_TEMP_FILE()
{
    // The result is dropped: a destructor has no way to report a file that couldn't be deleted.
    remove();
}

// The source is left with no path and with -1 descriptors, so its destructor neither deletes the
// file nor closes descriptors that now belong here.
GEN_TEMP_FILE::GEN_TEMP_FILE(GEN_TEMP_FILE&& other) noexcept
    : m_path(std::exchange(other.m_path, std::string())), m_folder(std::exchange(other.m_folder, -1)),
      m_name(std::exchange(other.m_name, std::string())), m_fd(std::exchange(other.m_fd, -1))
{
}

GEN_TEMP_FILE& GEN_TEMP_FILE::operator=(GEN_TEMP_FILE&& other) noexcept
{
    // Without this test a self-assignment would delete the very file it is meant to keep.
    if (this != &other) {
        // The file held so far is deleted first; overwriting the members would leave it on disk
        // and leak its descriptors.
        remove();
        m_path = std::exchange(other.m_path, std::string());
        m_folder = std::exchange(other.m_folder, -1);
        m_name = std::exchange(other.m_name, std::string());
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

// Unlike the gen_create_temp_file functions, this keeps the file and its folder open. On failure
// the object has an empty path and -1 descriptors, and errno comes from make_temp.
GEN_TEMP_FILE GEN_TEMP_FILE::create(const std::string& dir, const std::string& prefix, const std::string& extension)
{
    GEN_TEMP_FILE file;
    file.m_fd = make_temp(dir, prefix, extension, file.m_folder, file.m_name, file.m_path);
    return file;
}

void GEN_TEMP_FILE::close_held()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    if (m_folder >= 0) {
        ::close(m_folder);
    }
    // Resetting to -1 lets this run repeatedly without closing a number that has since been
    // reused. m_path is left alone, because release() still has to hand it out.
    m_fd = m_folder = -1;
    m_name.clear();
}

// True when nothing was held or the file had already gone; false only when a deletion failed.
bool GEN_TEMP_FILE::remove()
{
    if (m_path.empty()) {
        close_held();
        return true;
    }
    // With a held folder the file is removed by name inside that folder, even if the folder has
    // been renamed since. An adopted path has no descriptor and is removed by path. This must
    // precede close_held(), which closes m_folder and clears m_name.
    const int error = m_folder >= 0 ? suite_folder_remove(m_folder, m_name) : suite_remove_file(m_path);
    close_held();
    // Cleared even after a failed deletion, so the destructor doesn't try again.
    m_path.clear();
    return error == 0 || error == ENOENT;
}

// Gives up ownership: the file stays on disk and the caller has to delete it.
std::string GEN_TEMP_FILE::release()
{
    close_held();
    return std::exchange(m_path, std::string());
}

// Deletes the current file, then adopts `path` without any descriptors. The parameter is a copy,
// so clearing m_path in remove() can't affect it.
void GEN_TEMP_FILE::reset(std::string path)
{
    remove();
    m_path = std::move(path);
}

bool gen_get_is_ui_process()
{
    return s_is_ui_process.load();
}

void gen_set_is_ui_process(bool value)
{
    s_is_ui_process.store(value);
}

bool gen_get_is_main_program()
{
    return s_is_main_program.load();
}

void gen_set_is_main_program(bool value)
{
    s_is_main_program.store(value);
}

// --- time ------------------------------------------------------------------------------

std::int64_t gen_get_current_time_seconds()
{
    {
        std::lock_guard<std::mutex> g(settings().lock);
        if (settings().current_time) {
            return *settings().current_time;
        }
    }
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::string gen_get_current_date_and_time()
{
    std::optional<std::int64_t> fixed;
    {
        std::lock_guard<std::mutex> g(settings().lock);
        fixed = settings().current_time;
    }
    const std::time_t t = fixed ? static_cast<std::time_t>(*fixed) : std::time(nullptr);
    std::tm parts{};
    // An injected time is formatted in UTC, so the text doesn't depend on the machine's time zone:
    // 1700000000 gives "Tue Nov 14 22:13:20 2023". The real time is shown in local time.
    if ((fixed ? ::gmtime_r(&t, &parts) : ::localtime_r(&t, &parts)) == nullptr) {
        return std::string();
    }
    char buf[64];
    const std::size_t n = std::strftime(buf, sizeof(buf), "%a %b %d %H:%M:%S %Y", &parts);
    return std::string(buf, n);
}

std::uint64_t gen_get_hires_ticks()
{
    {
        std::lock_guard<std::mutex> g(settings().lock);
        if (settings().hires_ticks) {
            return *settings().hires_ticks;
        }
    }
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Nanoseconds of a clock that setting the wall clock doesn't move: 3 s and 5 ns give
    // 3000000005.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

// Either pointer may be null. If the system call fails, the result is false and both values are 0.
bool gen_get_usec_user_and_kernel(std::uint64_t* user_usec, std::uint64_t* kernel_usec)
{
    std::uint64_t u = 0;
    std::uint64_t k = 0;
    bool ok = true;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> fixed;
    {
        std::lock_guard<std::mutex> g(settings().lock);
        fixed = settings().usec_user_kernel;
    }
    if (fixed) {
        u = fixed->first;
        k = fixed->second;
    } else {
        rusage ru{};
        if (::getrusage(RUSAGE_SELF, &ru) == 0) {
            // Seconds and microseconds are joined into one count: 2 s and 500 us give 2000500.
            u = static_cast<std::uint64_t>(ru.ru_utime.tv_sec) * 1000000ull + static_cast<std::uint64_t>(ru.ru_utime.tv_usec);
            k = static_cast<std::uint64_t>(ru.ru_stime.tv_sec) * 1000000ull + static_cast<std::uint64_t>(ru.ru_stime.tv_usec);
        } else {
            ok = false;
        }
    }
    if (user_usec != nullptr) {
        *user_usec = u;
    }
    if (kernel_usec != nullptr) {
        *kernel_usec = k;
    }
    return ok;
}

// --- random numbers --------------------------------------------------------------------

GEN_RAND::GEN_RAND(std::uint32_t seed) : m_state(seed) {}

void GEN_RAND::set_seed(std::uint32_t seed)
{
    m_state = seed;
}

// An injected sequence replaces the generator for every GEN_RAND object, and m_state stands still
// meanwhile.
std::uint32_t GEN_RAND::get_rand()
{
    {
        std::lock_guard<std::mutex> g(settings().lock);
        auto& s = settings();
        if (!s.rand_values.empty()) {
            const std::uint32_t v = s.rand_values[s.rand_next % s.rand_values.size()];
            // Wraps at the end: after {7, 8} the next value is 7 again, whichever object asks.
            s.rand_next = (s.rand_next + 1) % s.rand_values.size();
            return v;
        }
    }
    // 32-bit linear congruential step; the upper bits are the better ones.
    m_state = m_state * 1103515245u + 12345u;
    // The lowest bit of this generator merely alternates, so it is shifted out. The result is 0 to
    // 0x7FFFFFFF; seed 0 steps to 12345 and returns 6172.
    return (m_state >> 1) & 0x7FFFFFFFu;
}

// --- legal notice ----------------------------------------------------------------------

const char* const GEN_LEGAL_BANNER_ARRAY[] = {
    "Copyright (C) Dovrel Corporation. All rights reserved.",
    "Your use of this software and of the files it produces is subject to",
    "the terms and conditions of the license agreement under which the",
    "software was provided to you.",
};
const int GEN_LEGAL_BANNER_ARRAY_SIZE =
    static_cast<int>(sizeof(GEN_LEGAL_BANNER_ARRAY) / sizeof(GEN_LEGAL_BANNER_ARRAY[0]));

// Every banner line gets the prefix and a newline, including the last. A null prefix counts as
// empty.
std::string gen_get_legal_text(const char* comment_prefix)
{
    const std::string prefix = comment_prefix == nullptr ? std::string() : std::string(comment_prefix);
    std::string text;
    for (int i = 0; i < GEN_LEGAL_BANNER_ARRAY_SIZE; ++i) {
        const std::string line = GEN_LEGAL_BANNER_ARRAY[i];
        text += prefix;
        // The space is added only between a prefix and some text, so neither an empty line nor an
        // empty prefix leaves a stray blank.
        if (!line.empty()) {
            if (!prefix.empty()) {
                text += ' ';
            }
            text += line;
        }
        text += '\n';
    }
    return text;
}

std::string gen_get_version_text()
{
    return "Version 1.0 Build 1";
}

// --- stopwatch -------------------------------------------------------------------------

GEN_STOPWATCH::GEN_STOPWATCH(bool start_stopped, int precision)
    : m_started(0), m_accumulated(0), m_running(false), m_precision(precision < 0 ? 0 : (precision > 9 ? 9 : precision))
{
    // Runs after the initialisers, because start() reads m_running.
    if (!start_stopped) {
        start();
    }
}

namespace {
// Same clock as gen_get_hires_ticks, but without the override or its lock: injected ticks don't
// affect a stopwatch.
std::uint64_t monotonic_ns()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}
}  // namespace

void GEN_STOPWATCH::start()
{
    // Starting a running stopwatch changes nothing, so the time already running isn't lost.
    if (!m_running) {
        m_started = monotonic_ns();
        m_running = true;
    }
}

void GEN_STOPWATCH::stop()
{
    if (m_running) {
        // Runs add up: 2 s, a pause and then 3 s give 5 s.
        m_accumulated += monotonic_ns() - m_started;
        m_running = false;
    }
}

double GEN_STOPWATCH::elapsed_seconds() const
{
    std::uint64_t ns = m_accumulated;
    // A run in progress is included without being stopped.
    if (m_running) {
        ns += monotonic_ns() - m_started;
    }
    return static_cast<double>(ns) / 1e9;
}

// Formats the total so far and neither stops nor restarts anything. A negative precision selects
// the constructor's, and values above 9 count as 9: 1.5 s with precision 2 gives "1.50 s".
std::string GEN_STOPWATCH::lap(int precision) const
{
    int p = precision < 0 ? m_precision : precision;
    if (p > 9) {
        p = 9;
    }
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%.*f s", p, elapsed_seconds());
    return buf;
}

// --- test interface --------------------------------------------------------------------

void gen_test_set_current_time(std::int64_t seconds)
{
    std::lock_guard<std::mutex> g(settings().lock);
    settings().current_time = seconds;
}

void gen_test_set_hires_ticks(std::uint64_t ticks)
{
    std::lock_guard<std::mutex> g(settings().lock);
    settings().hires_ticks = ticks;
}

void gen_test_set_usec_user_and_kernel(std::uint64_t user_usec, std::uint64_t kernel_usec)
{
    std::lock_guard<std::mutex> g(settings().lock);
    settings().usec_user_kernel = std::make_pair(user_usec, kernel_usec);
}

// A new sequence starts at its first value; an empty one brings the seeded generator back.
void gen_test_set_rand_sequence(const std::vector<std::uint32_t>& values)
{
    std::lock_guard<std::mutex> g(settings().lock);
    settings().rand_values = values;
    settings().rand_next = 0;
}

void gen_test_set_temp_path(const std::string& path)
{
    std::lock_guard<std::mutex> g(settings().lock);
    settings().temp_path = path.empty() ? path : strip_trailing_slashes(path);
}

void gen_test_set_module_path(const std::string& directory)
{
    std::lock_guard<std::mutex> g(settings().lock);
    settings().module_dir = directory.empty() ? directory : strip_trailing_slashes(directory);
}

// Also clears the device database and project folders set through the ordinary setters, not just
// the test overrides. Environment variables are left as they are.
void gen_test_reset()
{
    {
        // Released before gen_test_stop_profile_record() takes the profile lock, so the two are
        // not held together here.
        std::lock_guard<std::mutex> g(settings().lock);
        auto& s = settings();
        s.device_db_path.clear();
        s.project_dir_path.clear();
        s.temp_path.clear();
        s.module_dir.clear();
        s.current_time.reset();
        s.hires_ticks.reset();
        s.usec_user_kernel.reset();
        s.rand_values.clear();
        s.rand_next = 0;
    }
    s_is_ui_process.store(false);
    s_is_main_program.store(false);
    // Stops recording but keeps the events, which stay readable until the next start.
    gen_test_stop_profile_record();
}

// ---------------------------------------------------------------------------
// Profile bins

namespace
{

// Guards the flag and the record below, independently of the settings lock.
std::mutex s_profile_mutex;
bool s_profile_recording = false;
std::vector<GEN_TEST_PROFILE_EVENT> s_profile_record;

void record_profile_event(GEN_TEST_PROFILE_EVENT event)
{
    // The flag is tested under the same lock as the append, so no event is added once a stop has
    // returned.
    std::lock_guard<std::mutex> lock(s_profile_mutex);
    if (s_profile_recording)
        s_profile_record.push_back(std::move(event));
}

// Building a std::string from a null pointer is undefined, so null becomes empty text.
std::string text_of(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

void GEN_PROFILE_BINS::open_with_tag(const char* tag, const char* label, unsigned level, const char*)
{
    record_profile_event(GEN_TEST_PROFILE_EVENT{true, text_of(tag), text_of(label), level});
}

void GEN_PROFILE_BINS::close(const char* label)
{
    // A closing event carries only its label; tag and level are filled with "" and 0.
    record_profile_event(GEN_TEST_PROFILE_EVENT{false, "", text_of(label), 0});
}

void gen_test_start_profile_record()
{
    std::lock_guard<std::mutex> lock(s_profile_mutex);
    // Each start discards the events of the recording before it.
    s_profile_record.clear();
    s_profile_recording = true;
}

void gen_test_stop_profile_record()
{
    std::lock_guard<std::mutex> lock(s_profile_mutex);
    s_profile_recording = false;
}

std::vector<GEN_TEST_PROFILE_EVENT> gen_test_get_profile_record()
{
    std::lock_guard<std::mutex> lock(s_profile_mutex);
    // Returns a copy made under the lock, so later events don't change what the caller holds.
    return s_profile_record;
}
