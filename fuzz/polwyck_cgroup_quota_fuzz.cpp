// Feeds arbitrary bytes as the CPU quota files of the process's control groups, in both group
// hierarchies, and as the list of the process's groups, to the processor budget through its test
// interface.  The input is cut at each "\n--\n" into up to five parts: the unified hierarchy's
// "cpu.max" of the process's group and of its parent, the older cpu controller's
// "cpu.cfs_quota_us" and "cpu.cfs_period_us" of the process's group, and the list of groups (a
// missing or empty part leaves its file out; without a list the groups are "/fuzz/job" in both
// hierarchies).  The mount table mounts both hierarchies in the target's private folder.  The
// budget must answer between 1 and the processors of the affinity mask.
#include "fuzz_scratch_folder.h"
#include "par.h"
#include "par_test.h"

#include <sched.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace
{
void write_file(const std::string& path, std::string_view text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out)
        std::abort();
}

void remove_file(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string& folder = fuzz_scratch_folder("cgroup_quota_fuzz");
    static const bool made = [] {
        for (const char* group : {"/unified/fuzz/job", "/cpu/fuzz/job"})
            std::filesystem::create_directories(folder + group);
        write_file(folder + "/mountinfo", "30 25 0:26 / " + folder +
                                              "/cpu rw,nosuid shared:3 - cgroup cgroup rw,cpu,cpuacct\n"
                                              "41 25 0:38 / " + folder + "/unified rw shared:5 - cgroup2 cgroup2 rw\n");
        return true;
    }();
    (void)made;

    std::vector<std::string_view> parts;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (std::size_t start = 0; parts.size() < 5;)
    {
        const std::size_t cut = parts.size() < 4 ? input.find("\n--\n", start) : std::string_view::npos;
        parts.push_back(input.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
        if (cut == std::string_view::npos)
            break;
        start = cut + 4;
    }
    parts.resize(5);
    const std::string files[] = {folder + "/unified/fuzz/job/cpu.max", folder + "/unified/fuzz/cpu.max",
                                 folder + "/cpu/fuzz/job/cpu.cfs_quota_us", folder + "/cpu/fuzz/job/cpu.cfs_period_us",
                                 folder + "/cgroup"};
    for (std::size_t i = 0; i < 5; ++i)
    {
        if (!parts[i].empty())
            write_file(files[i], parts[i]);
        else if (i < 4)
            remove_file(files[i]);
        else
            write_file(files[i], "5:cpu,cpuacct:/fuzz/job\n0::/fuzz/job\n");
    }

    par_test_set_cgroup_files((folder + "/cgroup").c_str(), (folder + "/mountinfo").c_str());
    const int processors = PUT_PROCESSOR_MANAGER::get_num_processors();
    cpu_set_t set;
    CPU_ZERO(&set);
    const int affinity = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    if (processors < 1 || (affinity > 0 && processors > affinity))
        std::abort();
    par_test_set_cgroup_files(nullptr, nullptr);
    return 0;
}
