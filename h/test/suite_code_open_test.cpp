#include "suite_code_open.h"

#include "suite_code_closure.h"

#include "test_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <link.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr const char* DEP_RAN = "SUITE_CODE_FIXTURE_DEP_RAN";

// `from` copied to `to` (mode 0755) with the placeholder it was built with replaced by `text`
// (none to replace: copied as it is).
bool copy_with(const std::string& from, const std::string& text, const std::string& to)
{
    std::string bytes = test_read_file(from);
    const std::string placeholder = SUITE_CODE_FIXTURE_PLACEHOLDER;
    if (const std::size_t at = bytes.find(placeholder); at != std::string::npos)
    {
        if (text.size() > placeholder.size())
            return false;
        bytes.replace(at, placeholder.size(), text + std::string(placeholder.size() - text.size(), '\0'));
    }
    return !bytes.empty() && test_write_file(to, bytes) && ::chmod(to.c_str(), 0755) == 0;
}

// The names the loader keeps for the objects of this process.
std::vector<std::string> loaded_names()
{
    std::vector<std::string> names;
    ::dl_iterate_phdr(
        [](struct dl_phdr_info* info, std::size_t, void* data) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    return names;
}
}  // namespace

// A module of the superuser's own, in a folder of its own, whose run path leads the loader to a
// library of another user (through $ORIGIN or by a whole path): refused before the loader runs
// anything, naming the other user's place.  The same module with the library in a folder of the
// superuser's own loads, and the library runs.
TEST(SuiteCodeOpen, TheSuperuserLoadsNoModuleThatNeedsAnotherUsersLibrary)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "not the superuser: no other user's library to be refused";
    TEST_FOLDER folder("suite_code_module_");
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    const std::string own = folder.file("own"), user = folder.file("user"), modules = folder.file("modules");
    for (const std::string& made : {own, user, modules})
        ASSERT_EQ(::mkdir(made.c_str(), 0755), 0);
    const std::string dep = std::filesystem::path(SUITE_CODE_FIXTURE_DEP).filename();
    ASSERT_TRUE(copy_with(SUITE_CODE_FIXTURE_DEP, "", own + "/" + dep));
    ASSERT_TRUE(copy_with(SUITE_CODE_FIXTURE_DEP, "", user + "/" + dep));
    ASSERT_EQ(::chown(user.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown((user + "/" + dep).c_str(), 65534, 65534), 0);
    ::unsetenv(DEP_RAN);
    struct ROW
    {
        std::string run_path;
        bool loads;
    };
    // The refused first: a library loaded once answers its name for every later module.
    const ROW rows[] = {
        {"$ORIGIN/../user", false},
        {user, false},
        {"/nonexistent:" + user, false},
        {"$ORIGIN/../own", true},
    };
    int count = 0;
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.run_path);
        const std::string module = modules + "/module" + std::to_string(++count) + ".so";
        ASSERT_TRUE(copy_with(SUITE_CODE_FIXTURE_MODULE, row.run_path, module));
        std::string error;
        void* handle = suite_load_module(module, RTLD_NOW | RTLD_LOCAL, &error);
        if (!row.loads)
        {
            EXPECT_EQ(handle, nullptr);
            EXPECT_NE(error.find("the folder " + user + " belongs to nobody"), std::string::npos) << error;
            EXPECT_NE(error.find(dep), std::string::npos) << error;
            EXPECT_EQ(std::getenv(DEP_RAN), nullptr) << "the other user's library ran";
            continue;
        }
        ASSERT_NE(handle, nullptr) << error;
        const auto entry = reinterpret_cast<int (*)()>(::dlsym(handle, "suite_code_fixture_entry"));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry(), 1);
        ASSERT_NE(std::getenv(DEP_RAN), nullptr);
        EXPECT_STREQ(std::getenv(DEP_RAN), "0");
        ::dlclose(handle);
    }
}

// A module is loaded by the real path the walk reached it by: the loader names it and what it
// brings through its run path ($ORIGIN, as an installed plug-in finds its libraries) by real
// folders, never by a descriptor's /proc name, and the suite's root, found from the module's
// libraries, is the folder above their folder whatever descriptors the process opens afterwards.
TEST(SuiteCodeOpen, AModuleAndWhatItBringsAreLoadedByRealNames)
{
    ::unsetenv("TORVANE_ROOTDIR");
    ::unsetenv("TORVANE_DEVICE_DB");
    TEST_FOLDER folder("suite_code_names_");
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    // The plug-in as installed: its libraries beside it, found through "$ORIGIN" (here links to
    // the built ones), and the folder reached through a link of its own.
    const std::filesystem::path plugin = SUITE_CODE_PLUGIN;
    const std::filesystem::path built = plugin.parent_path();
    const std::string lib = folder.file("lib");
    ASSERT_EQ(::mkdir(lib.c_str(), 0755), 0);
    for (const auto& entry : std::filesystem::directory_iterator(built))
        if (entry.path().extension() == ".so" && entry.path().filename() != plugin.filename())
            std::filesystem::create_symlink(entry.path(), lib + "/" + entry.path().filename().string());
    std::string bytes = test_read_file(plugin);
    std::size_t at = bytes.find(std::string(1, '\0') + built.string() + ":");
    if (at == std::string::npos)
        at = bytes.find(std::string(1, '\0') + built.string() + std::string(1, '\0'));
    ASSERT_NE(at, std::string::npos) << "the plug-in's run path is not its build folder";
    const std::size_t length = bytes.find('\0', at + 1) - at - 1;
    bytes.replace(at + 1, length, "$ORIGIN" + std::string(length - 7, '\0'));
    ASSERT_TRUE(test_write_file(lib + "/" + plugin.filename().string(), bytes));
    const std::string link = folder.file("installed");
    ASSERT_EQ(::symlink(lib.c_str(), link.c_str()), 0);

    // What the closure names, against the loader's own list of what the load added.
    const auto canonical = [](const std::string& path) {
        std::error_code failed;
        const std::filesystem::path real = std::filesystem::canonical(path, failed);
        return failed ? path : real.string();  // the kernel's own object has no file
    };
    std::set<std::string> before, walked;
    for (const std::string& name : loaded_names())
        before.insert(canonical(name));
    std::vector<std::string> opened;
    const int fd = ::open((lib + "/" + plugin.filename().string()).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(suite_code_closure_refused(lib + "/" + plugin.filename().string(), fd, SUITE_CODE_KIND::MODULE, &opened),
              "");
    ::close(fd);
    for (const std::string& path : opened)
        walked.insert(canonical(path));
    walked.insert(canonical(lib + "/" + plugin.filename().string()));

    std::string error;
    void* handle = suite_load_module(link + "/" + plugin.filename().string(), RTLD_NOW | RTLD_LOCAL, &error);
    ASSERT_NE(handle, nullptr) << error;
    std::size_t added = 0;
    for (const std::string& name : loaded_names())
    {
        EXPECT_NE(name.rfind("/proc/", 0), 0u) << name;
        EXPECT_NE(name.rfind(link + "/", 0), 0u) << name;
        if (name.rfind("/proc/", 0) == 0 || before.count(canonical(name)) != 0)
            continue;
        ++added;
        EXPECT_EQ(walked.count(canonical(name)), 1u) << name << " was loaded but not walked";
    }
    EXPECT_GT(added, 1u);  // the plug-in and the libraries it brings
    // Other folders take the low descriptors now.
    std::vector<int> others;
    for (int i = 0; i < 16; ++i)
        others.push_back(::open(folder.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    using TEXT = std::string (*)();
    const auto root = reinterpret_cast<TEXT>(::dlsym(handle, "_Z20gen_get_torvane_pathB5cxx11v"));
    const auto devices = reinterpret_cast<TEXT>(::dlsym(handle, "_Z26gen_get_device_db_fullpathB5cxx11v"));
    ASSERT_NE(root, nullptr);
    ASSERT_NE(devices, nullptr);
    const std::string expected = std::filesystem::canonical(built).parent_path().string();
    EXPECT_EQ(root(), expected);
    EXPECT_EQ(devices(), expected + "/devices");
    for (int other : others)
        ::close(other);
}
