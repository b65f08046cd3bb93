#include "par.h"
#include "par_test.h"
#include "par_internal.h"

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
// Where the quota is read from: the list of the process's groups, and the folder of the
// unified group hierarchy (empty: where the system mounted it).  Guarded by s_budget_mutex.
std::string s_cgroup_list = "/proc/self/cgroup";
std::string s_cgroup_root;

// The text of a small system file, at most `limit` bytes of it; empty when it cannot be read.
std::string read_small_file(const std::string& path, std::size_t limit)
{
    std::string text;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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

// The folder the unified group hierarchy is mounted on, from the mount table; empty when it is
// not mounted.
std::string cgroup2_mount()
{
    std::istringstream mounts(read_small_file("/proc/self/mounts", 1 << 20));
    std::string line;
    while (std::getline(mounts, line))
    {
        std::istringstream fields(line);
        std::string device, folder, type;
        if (fields >> device >> folder >> type && type == "cgroup2")
            return folder;
    }
    return {};
}

// The processors that a group's "cpu.max" text allows ("<quota> <period>" in microseconds,
// or "max <period>" for no limit): the quota over the period rounded up, at least 1; 0 for no
// limit or a text not of that form.
int processors_of_cpu_max(const std::string& text)
{
    std::istringstream fields(text);
    std::string quota_text;
    long long period = 0;
    if (!(fields >> quota_text >> period) || period <= 0 || quota_text == "max")
        return 0;
    char* end = nullptr;
    errno = 0;
    const long long quota = std::strtoll(quota_text.c_str(), &end, 10);
    if (errno != 0 || end == quota_text.c_str() || *end != '\0' || quota <= 0)
        return 0;
    const long long processors = quota / period + (quota % period != 0 ? 1 : 0);
    return static_cast<int>(std::clamp<long long>(processors, 1, INT_MAX));
}

// The "cpu.max" files of the process's group and of the groups above it, from the group's own
// up; none where the groups cannot be read.
std::vector<std::string> quota_files_locked()
{
    // The unified hierarchy's line of the list is "0::<path of the group>".
    std::istringstream list(read_small_file(s_cgroup_list, 1 << 16));
    std::string line;
    std::string group;
    bool found = false;
    while (!found && std::getline(list, line))
        if (line.rfind("0::", 0) == 0)
        {
            group = line.substr(3);
            found = true;
        }
    if (!found || group.empty() || group.front() != '/' || group.find("/..") != std::string::npos)
        return {};
    const std::string root = s_cgroup_root.empty() ? cgroup2_mount() : s_cgroup_root;
    if (root.empty())
        return {};
    std::vector<std::string> files;
    for (;;)
    {
        files.push_back(root + group + (group == "/" ? "" : "/") + "cpu.max");
        if (group == "/")
            break;
        const std::size_t slash = group.find_last_of('/');
        group = slash == 0 ? "/" : group.substr(0, slash);
    }
    return files;
}

// The files are found once (a process stays in the group it started in, as a rule; finding
// them costs far more than reading them), the quotas read at every call.
std::optional<std::vector<std::string>> s_quota_files;  // guarded by s_budget_mutex

// The processors the CPU quotas of the process's group and of the groups above it allow (the
// smallest of them); 0 where none is set or the groups cannot be read.  Called with
// s_budget_mutex held.
int cgroup_quota_processors_locked()
{
    if (!s_quota_files)
        s_quota_files = quota_files_locked();
    int allowed = 0;
    for (const std::string& file : *s_quota_files)
    {
        const int here = processors_of_cpu_max(read_small_file(file, 256));
        if (here > 0)
            allowed = allowed == 0 ? here : std::min(allowed, here);
    }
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

void par_test_set_cgroup_files(const char* cgroup_list, const char* cgroup_root)
{
    std::lock_guard<std::mutex> lock(s_budget_mutex);
    s_cgroup_list = cgroup_list != nullptr ? cgroup_list : "/proc/self/cgroup";
    s_cgroup_root = cgroup_root != nullptr ? cgroup_root : "";
    s_quota_files.reset();
}
