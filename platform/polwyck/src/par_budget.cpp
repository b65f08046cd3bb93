#include "par.h"
#include "par_test.h"
#include "par_internal.h"
#include "suite_file_read.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <oneapi/tbb/global_control.h>

namespace
{

std::mutex s_budget_mutex;
int s_num_processors_override = 0;  // guarded by s_budget_mutex
int s_max_grant = 0;                // guarded by s_budget_mutex
int s_claimed = 0;                  // guarded by s_budget_mutex
// Where the quotas are read from: the list of the process's groups and the table of mounts that
// says where each group hierarchy is.  Guarded by s_budget_mutex.
std::string s_cgroup_list = "/proc/self/cgroup";
std::string s_mount_table = "/proc/self/mountinfo";

// The text of a small system file, at most `limit` bytes of it; empty when it cannot be read.
std::string read_small_file(const std::string& path, std::size_t limit)
{
    std::string text;
    const int file = suite_file_open_read(path.c_str());
    if (file < 0)
        return text;
    char buffer[4096];
    while (text.size() < limit)
    {
        const ssize_t got = ::read(file, buffer, std::min(sizeof buffer, limit - text.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(file);
    return text;
}

// The processors that a quota of `quota` microseconds in every `period` allows: the quota over
// the period rounded up, at least 1; 0 for no quota (a quota or period of 0 or less).
int processors_of_quota(long long quota, long long period)
{
    if (quota <= 0 || period <= 0)
        return 0;
    const long long processors = quota / period + (quota % period != 0 ? 1 : 0);
    return static_cast<int>(std::clamp<long long>(processors, 1, INT_MAX));
}

// The numbers of a quota file's text, when it holds exactly `count` whitespace-separated
// decimal numbers ("max", or anything else, gives none).
std::optional<std::vector<long long>> quota_numbers(const std::string& text, std::size_t count)
{
    std::istringstream fields(text);
    std::vector<long long> numbers;
    std::string word;
    while (fields >> word)
    {
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(word.c_str(), &end, 10);
        if (errno != 0 || end == word.c_str() || *end != '\0' || numbers.size() == count)
            return std::nullopt;
        numbers.push_back(value);
    }
    if (numbers.size() != count)
        return std::nullopt;
    return numbers;
}

// The processors that a group of the unified hierarchy allows by its "cpu.max" ("<quota>
// <period>" in microseconds, or "max <period>" for no limit); 0 for no limit or a text not of
// that form.
int processors_of_cpu_max(const std::string& text)
{
    const auto numbers = quota_numbers(text, 2);
    return numbers ? processors_of_quota((*numbers)[0], (*numbers)[1]) : 0;
}

// The processors that a group of the older hierarchy's cpu controller allows by its
// "cpu.cfs_quota_us" and "cpu.cfs_period_us" (a number each in microseconds, a quota of -1 for
// no limit); 0 for no limit or texts not of that form.
int processors_of_cfs_quota(const std::string& quota_text, const std::string& period_text)
{
    const auto quota = quota_numbers(quota_text, 1);
    const auto period = quota_numbers(period_text, 1);
    return quota && period ? processors_of_quota(quota->front(), period->front()) : 0;
}

// A field of the mount table with its escapes ("\040" for a space, and so on) undone.
std::string unescape_mount_field(const std::string& field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i)
    {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7')
        {
            text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        }
        else
            text += field[i];
    }
    return text;
}

// True when the comma-separated `list` holds `word`.
bool list_holds(const std::string& list, const std::string& word)
{
    std::istringstream items(list);
    std::string item;
    while (std::getline(items, item, ','))
        if (item == word)
            return true;
    return false;
}

// A group hierarchy as the process sees it: the process's group in it, and where the
// hierarchy is mounted (the folder, and the group of the hierarchy that folder shows).
struct CGROUP_HIERARCHY
{
    std::string group;
    std::string mount_folder;
    std::string mount_root;
};

// The folders of `hierarchy`'s groups that hold the process, from its own group up to the top
// of what the mount shows; none when the group is not a clean absolute path or lies outside
// the mount.
std::vector<std::string> group_folders(const CGROUP_HIERARCHY& hierarchy)
{
    std::string group = hierarchy.group;
    const std::string& root = hierarchy.mount_root;
    if (group.empty() || group.front() != '/' || group.find("/..") != std::string::npos || root.empty() ||
        root.front() != '/' || hierarchy.mount_folder.empty())
        return {};
    // The path of the group below the mount's root: "" for the root itself.
    const auto below_root = [&root](const std::string& path) -> std::optional<std::string> {
        if (root == "/")
            return path == "/" ? std::string() : path;
        if (path == root)
            return std::string();
        if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/')
            return path.substr(root.size());
        return std::nullopt;
    };
    std::vector<std::string> folders;
    for (std::optional<std::string> below = below_root(group); below; below = below_root(group))
    {
        folders.push_back(hierarchy.mount_folder + *below);
        if (below->empty())
            break;
        const std::size_t slash = group.find_last_of('/');
        group = slash == 0 ? "/" : group.substr(0, slash);
    }
    return folders;
}

// Where the quotas of the process's groups are: the folders of the unified hierarchy's groups
// ("cpu.max") and of the older hierarchy's cpu controller ("cpu.cfs_quota_us" and
// "cpu.cfs_period_us"), each from the process's own group up.
struct QUOTA_FOLDERS
{
    std::vector<std::string> unified;
    std::vector<std::string> cpu_controller;
};

// Finds the folders from the list of the process's groups and the mount table; none of a
// hierarchy that the list or the table does not name.
QUOTA_FOLDERS quota_folders_locked()
{
    // The list's lines are "<id>:<controllers>:<group>": id 0 with no controllers for the
    // unified hierarchy, the controllers comma-separated for the older ones.
    CGROUP_HIERARCHY unified, cpu_controller;
    std::istringstream list(read_small_file(s_cgroup_list, 1 << 16));
    std::string line;
    while (std::getline(list, line))
    {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        if (line.compare(0, first, "0") == 0 && controllers.empty())
            unified.group = line.substr(second + 1);
        else if (list_holds(controllers, "cpu"))
            cpu_controller.group = line.substr(second + 1);
    }
    // The table's lines are "<id> <parent> <device> <root> <folder> <options> [<tags>...] -
    // <type> <source> <super options>".
    std::istringstream mounts(read_small_file(s_mount_table, 1 << 22));
    while (std::getline(mounts, line))
    {
        std::istringstream fields(line);
        std::string id, parent, device, root, folder, word;
        if (!(fields >> id >> parent >> device >> root >> folder))
            continue;
        while (fields >> word && word != "-")
        {
        }
        std::string type, source, options;
        if (word != "-" || !(fields >> type >> source >> options))
            continue;
        CGROUP_HIERARCHY* hierarchy = type == "cgroup2"                                   ? &unified
                                      : type == "cgroup" && list_holds(options, "cpu") ? &cpu_controller
                                                                                       : nullptr;
        if (hierarchy != nullptr && hierarchy->mount_folder.empty())
        {
            hierarchy->mount_root = unescape_mount_field(root);
            hierarchy->mount_folder = unescape_mount_field(folder);
            if (hierarchy->mount_folder == "/")
                hierarchy->mount_folder.clear();
        }
    }
    return {group_folders(unified), group_folders(cpu_controller)};
}

// The folders are found once (a process stays in the group it started in, as a rule; finding
// them costs far more than reading them), the quotas read at every call.
std::optional<QUOTA_FOLDERS> s_quota_folders;  // guarded by s_budget_mutex

// The processors the CPU quotas of the process's groups and of the groups above them allow, in
// either hierarchy (the smallest of them); 0 where none is set or the groups cannot be read.
// Called with s_budget_mutex held.
int cgroup_quota_processors_locked()
{
    if (!s_quota_folders)
        s_quota_folders = quota_folders_locked();
    int allowed = 0;
    const auto take = [&allowed](int here) {
        if (here > 0)
            allowed = allowed == 0 ? here : std::min(allowed, here);
    };
    for (const std::string& folder : s_quota_folders->unified)
        take(processors_of_cpu_max(read_small_file(folder + "/cpu.max", 256)));
    for (const std::string& folder : s_quota_folders->cpu_controller)
        take(processors_of_cfs_quota(read_small_file(folder + "/cpu.cfs_quota_us", 256),
                                     read_small_file(folder + "/cpu.cfs_period_us", 256)));
    return allowed;
}

// The processors this process may use now: those of the calling thread's affinity mask (the
// whole process's, unless a caller restricted its own thread), within the CPU quota of its
// groups.  Read at every call: the process may be restricted while it runs.  Called with
// s_budget_mutex held.
int machine_processors_locked()
{
    int processors = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        processors = CPU_COUNT(&set);
    if (processors <= 0)
        processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int quota = cgroup_quota_processors_locked();
    return quota > 0 ? std::min(processors, quota) : processors;
}

// Called with s_budget_mutex held.
int num_processors_locked()
{
    if (s_num_processors_override > 0)
        return s_num_processors_override;
    return machine_processors_locked();
}

}  // namespace

int par_grant_threads(int max_threads, PUT_THREAD_POLICY policy)
{
    std::lock_guard<std::mutex> lock(s_budget_mutex);
    int grant = std::max(1, max_threads);
    if (policy != PUT_THREAD_POLICY_EXACT)
        grant = std::min(grant, std::max(1, num_processors_locked() - s_claimed));
    if (s_max_grant > 0)
        grant = std::min(grant, s_max_grant);
    s_claimed = (s_claimed > INT_MAX - grant) ? INT_MAX : s_claimed + grant;
    return grant;
}

void par_release_threads(int granted)
{
    std::lock_guard<std::mutex> lock(s_budget_mutex);
    s_claimed = std::max(0, s_claimed - granted);
}

int PUT_PROCESSOR_MANAGER::get_num_processors()
{
    std::lock_guard<std::mutex> lock(s_budget_mutex);
    return num_processors_locked();
}

int PUT_PROCESSOR_MANAGER::get_max_threads(int requested)
{
    return std::max(1, std::min(requested, get_num_processors()));
}

// ---------------------------------------------------------------- claims

struct PUT_SCOPED_PARALLEL_CLAIM::IMPL
{
    IMPL(int max_threads, PUT_THREAD_POLICY policy) : m_max_threads(max_threads), m_policy(policy) {}

    int m_max_threads;
    PUT_THREAD_POLICY m_policy;
    int m_granted = 0;
    std::optional<tbb::global_control> m_limit;
};

PUT_SCOPED_PARALLEL_CLAIM::PUT_SCOPED_PARALLEL_CLAIM(bool deferred_start, int max_threads, PUT_THREAD_POLICY policy)
    : m_impl(new IMPL(max_threads, policy))
{
    if (!deferred_start)
        start();
}

PUT_SCOPED_PARALLEL_CLAIM::~PUT_SCOPED_PARALLEL_CLAIM()
{
    stop();
}

void PUT_SCOPED_PARALLEL_CLAIM::start()
{
    if (m_impl->m_granted > 0)
        return;
    m_impl->m_granted = par_grant_threads(m_impl->m_max_threads, m_impl->m_policy);
    m_impl->m_limit.emplace(tbb::global_control::max_allowed_parallelism,
                            static_cast<std::size_t>(m_impl->m_granted));
}

void PUT_SCOPED_PARALLEL_CLAIM::stop()
{
    if (m_impl->m_granted == 0)
        return;
    m_impl->m_limit.reset();
    par_release_threads(m_impl->m_granted);
    m_impl->m_granted = 0;
}

bool PUT_SCOPED_PARALLEL_CLAIM::is_started() const
{
    return m_impl->m_granted > 0;
}

int PUT_SCOPED_PARALLEL_CLAIM::get_num_threads() const
{
    return m_impl->m_granted;
}

// ---------------------------------------------------------------- test interface

void par_test_set_num_processors(int num_processors)
{
    std::lock_guard<std::mutex> lock(s_budget_mutex);
    s_num_processors_override = std::max(0, num_processors);
}

void par_test_set_max_grant(int max_grant)
{
    std::lock_guard<std::mutex> lock(s_budget_mutex);
    s_max_grant = std::max(0, max_grant);
}

int par_test_get_num_claimed_threads()
{
    std::lock_guard<std::mutex> lock(s_budget_mutex);
    return s_claimed;
}

void par_test_set_cgroup_files(const char* cgroup_list, const char* mount_table)
{
    std::lock_guard<std::mutex> lock(s_budget_mutex);
    s_cgroup_list = cgroup_list != nullptr ? cgroup_list : "/proc/self/cgroup";
    s_mount_table = mount_table != nullptr ? mount_table : "/proc/self/mountinfo";
    s_quota_folders.reset();
}
