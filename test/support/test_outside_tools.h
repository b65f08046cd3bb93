// The outside programs that tests and benchmarks compare results with, each at the absolute
// path where setup.sh installs it from its Debian package (no search of PATH).  One table for
// every check: the test OutsideTools.Installed fails for each of its tools that is missing, so
// that a run of the whole suite in which any check was skipped for want of a tool fails.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <mutex>
#include <string>

extern char** environ;

enum class OUTSIDE_TOOL
{
    SREC_CAT,
    OPENOCD,
    XMLLINT,
    ZCAT,
    NGSPICE,
    PYTHON3,
    PYTHON3_CRCMOD,  // python3 that can import crcmod (the independent POF/SOF reader's CRCs)
    MD5SUM,
    OPENSSL,
    DD,
    OBJCOPY,
    NM,
    READELF,
    DOT,
    VALGRIND,
    CTAGS,
};

struct OUTSIDE_TOOL_INFO
{
    OUTSIDE_TOOL tool;
    const char* name;     // as a skip line names it
    const char* path;     // the program
    const char* module;   // a python module the program must import, or null
    const char* package;  // the Debian package that setup.sh installs it from
};

inline constexpr OUTSIDE_TOOL_INFO OUTSIDE_TOOLS[] = {
    {OUTSIDE_TOOL::SREC_CAT, "srec_cat", "/usr/bin/srec_cat", nullptr, "srecord"},
    {OUTSIDE_TOOL::OPENOCD, "openocd", "/usr/bin/openocd", nullptr, "openocd"},
    {OUTSIDE_TOOL::XMLLINT, "xmllint", "/usr/bin/xmllint", nullptr, "libxml2-utils"},
    {OUTSIDE_TOOL::ZCAT, "zcat", "/usr/bin/zcat", nullptr, "gzip"},
    {OUTSIDE_TOOL::NGSPICE, "ngspice", "/usr/bin/ngspice", nullptr, "ngspice"},
    {OUTSIDE_TOOL::PYTHON3, "python3", "/usr/bin/python3", nullptr, "python3"},
    {OUTSIDE_TOOL::PYTHON3_CRCMOD, "python3 with crcmod", "/usr/bin/python3", "crcmod", "python3-crcmod"},
    {OUTSIDE_TOOL::MD5SUM, "md5sum", "/usr/bin/md5sum", nullptr, "coreutils"},
    {OUTSIDE_TOOL::OPENSSL, "openssl", "/usr/bin/openssl", nullptr, "openssl"},
    {OUTSIDE_TOOL::DD, "dd", "/usr/bin/dd", nullptr, "coreutils"},
    {OUTSIDE_TOOL::OBJCOPY, "objcopy", "/usr/bin/objcopy", nullptr, "binutils"},
    {OUTSIDE_TOOL::NM, "nm", "/usr/bin/nm", nullptr, "binutils"},
    {OUTSIDE_TOOL::READELF, "readelf", "/usr/bin/readelf", nullptr, "binutils"},
    {OUTSIDE_TOOL::DOT, "dot", "/usr/bin/dot", nullptr, "graphviz"},
    {OUTSIDE_TOOL::VALGRIND, "valgrind", "/usr/bin/valgrind", nullptr, "valgrind"},
    {OUTSIDE_TOOL::CTAGS, "ctags", "/usr/bin/ctags", nullptr, "universal-ctags"},
};

inline const OUTSIDE_TOOL_INFO& outside_tool_info(OUTSIDE_TOOL tool)
{
    return OUTSIDE_TOOLS[static_cast<std::size_t>(tool)];
}

// The program of `tool` when it is installed here (and imports its module), else empty.  Looked
// at once per process.
inline std::string outside_tool_path(OUTSIDE_TOOL tool)
{
    constexpr std::size_t n = sizeof OUTSIDE_TOOLS / sizeof OUTSIDE_TOOLS[0];
    static std::once_flag looked[n];
    static bool installed[n];
    const std::size_t i = static_cast<std::size_t>(tool);
    const OUTSIDE_TOOL_INFO& info = outside_tool_info(tool);
    std::call_once(looked[i], [&] {
        installed[i] = ::access(info.path, X_OK) == 0;
        if (!installed[i] || info.module == nullptr)
            return;
        // The module is there when the program imports it: run with an argument vector, its
        // output thrown away.
        const std::string import = std::string("import ") + info.module;
        char* argv[] = {const_cast<char*>(info.path), const_cast<char*>("-c"), const_cast<char*>(import.c_str()),
                        nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        int status = 0;
        installed[i] = ::posix_spawn(&pid, info.path, &actions, nullptr, argv, environ) == 0 &&
                       ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        posix_spawn_file_actions_destroy(&actions);
    });
    return installed[i] ? info.path : std::string();
}
