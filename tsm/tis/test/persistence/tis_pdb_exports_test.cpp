// The built library exports the records of its persistent classes, save the fourteen that stay
// inside it.
#include "test_outside_tool_skip.h"

#include <gtest/gtest.h>

#include <cxxabi.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

extern char** environ;

namespace
{
// The dynamic symbols that the library defines, as nm lists them; false when nm cannot run.
bool pdb_exports_defined_symbols(const char* library, std::string& listing)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    char arg0[] = "nm";
    char arg1[] = "-D";
    char arg2[] = "--defined-only";
    std::string file(library);
    char* argv[] = {arg0, arg1, arg2, file.data(), nullptr};
    pid_t pid = 0;
    const std::string nm = outside_tool_path(OUTSIDE_TOOL::NM);
    const int spawned = posix_spawn(&pid, nm.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    if (spawned != 0)
    {
        close(pipe_ends[0]);
        return false;
    }
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(pipe_ends[0], buffer, sizeof buffer)) > 0)
        listing.append(buffer, static_cast<std::size_t>(n));
    close(pipe_ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The classes whose record s_thunk the listing shows, demangled.
std::set<std::string> pdb_exports_record_classes(const std::string& listing)
{
    std::set<std::string> classes;
    std::istringstream lines(listing);
    std::string address, kind, symbol;
    while (lines >> address >> kind >> symbol)
    {
        int status = 0;
        char* name = abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status);
        if (name == nullptr)
            continue;
        const std::string demangled(name);
        std::free(name);
        const std::string suffix = "::s_thunk";
        if (demangled.size() > suffix.size() && demangled.ends_with(suffix))
            classes.insert(demangled.substr(0, demangled.size() - suffix.size()));
    }
    return classes;
}
}  // namespace

TEST(TisPdbExportsTest, LibraryExportsTheRecordsOfItsPublicClasses)
{
    if (!outside_tool_installed(OUTSIDE_TOOL::NM, "the library's symbols are not listed"))
        return;
    std::string listing;
    ASSERT_TRUE(pdb_exports_defined_symbols(OMBREL_LIBRARY_FILE, listing));
    const std::set<std::string> exported = pdb_exports_record_classes(listing);
    const char* const hidden[] = {"CDB_ATOM_SYNTH_DATA",
                                  "TIS_DELAY_WRAPPER",
                                  "TIS_POWER_INFO_WRAPPER",
                                  "TAPI_RE_DELAY_TREE_NODE",
                                  "TIS_DB_MANAGER_PERSISTENT_INFO::MANAGER_ENTRY_MAP_PAYLOAD",
                                  "TIS_DB_MANAGER_PERSISTENT_INFO",
                                  "TIS_STORE_DESIGN_INFO",
                                  "DB_PORT_ID",
                                  "TAPI_TIMING_EDGE_DELAYS",
                                  "TAPI_TIMING_EDGE_ARC",
                                  "TIS_LOGICAL_ATOM_PORT_KEY",
                                  "TIS_TIMING_CELL_ARCS",
                                  "TIS_PHYSICAL_TIMING_DELAY_CACHE",
                                  "TIS_PHYSICAL_TIMING_API"};
    for (const char* name : hidden)
        EXPECT_EQ(exported.count(name), 0u) << name;
    for (const char* name : {"TIS_UTIL", "TIS_RE_DELAY_TREE_NETLIST", "TIS_GENERAL_INTERCONNECT_ENABLED_BIT_SET",
                             "TIS_ADVANCED_PARASITIC_DATA", "TIS_WOLMERKV_OSC_UTIL", "TIS_RE_MAP_NODE"})
        EXPECT_EQ(exported.count(name), 1u) << name;
    EXPECT_EQ(exported.size(), 171u);
}
