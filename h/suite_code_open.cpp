// Programs and modules opened through the walk: see suite_code_open.h.
#include "suite_code_open.h"

#include "suite_path_walk.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{

// For a run as the superuser: "" when the file `st` is one no other user may change, else why.
std::string file_controlled_by(const struct stat& st)
{
    if (st.st_uid != 0)
        return "belongs to " + suite_user_name(st.st_uid);
    if ((st.st_mode & 022) != 0)
    {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return std::string("may be written by other users than the superuser (mode ") + mode + ")";
    }
    return std::string();
}

void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// True when the module `handle` was mapped from the file `st`: the mapping that holds its dynamic
// section, as the kernel lists the process's mappings (device and inode of the file mapped).
bool loaded_from(void* handle, const struct stat& st)
{
    struct link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_ld == nullptr)
        return false;
    const auto address = reinterpret_cast<std::uintptr_t>(map->l_ld);
    std::string maps;
    if (suite_read_file("/proc/self/maps", std::size_t(64) << 20, maps) != 0)
        return false;
    std::size_t at = 0;
    while (at < maps.size())
    {
        std::size_t end = maps.find('\n', at);
        if (end == std::string::npos)
            end = maps.size();
        const std::string line = maps.substr(at, end - at);
        at = end + 1;
        std::uintmax_t from = 0, to = 0, offset = 0, inode = 0;
        unsigned major_number = 0, minor_number = 0;
        char permissions[8] = {};
        if (std::sscanf(line.c_str(), "%jx-%jx %7s %jx %x:%x %ju", &from, &to, permissions, &offset, &major_number,
                        &minor_number, &inode) != 7)
            continue;
        if (address < from || address >= to)
            continue;
        return inode == static_cast<std::uintmax_t>(st.st_ino) && major_number == major(st.st_dev) &&
               minor_number == minor(st.st_dev);
    }
    return false;
}

// suite_open_code() in `walk`, which then holds the folder of the file opened and its name there.
int open_code(SUITE_PATH_WALK& walk, const std::string& path, std::string* refused, struct stat* info)
{
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
    {
        errno = EINVAL;
        return -1;
    }
    if (const int error = walk.to_file(path); error != 0)
    {
        if (refused != nullptr)
            *refused = walk.refused();
        errno = error;
        return -1;
    }
    // Opened only to be run or loaded (O_PATH): a program its user may execute but not read runs.
    struct stat st;
    int fd = suite_folder_open_path(walk.folder(), walk.name(), refused, walk.path(), &st);
    if (fd < 0)
        return -1;
    if (suite_path_walk_superuser())
    {
        if (const std::string why = file_controlled_by(st); !why.empty())
        {
            close_fd(fd);
            if (refused != nullptr)
                *refused = "the file " + walk.path() + " " + why +
                           ": a run as the superuser runs and loads only what no other user controls; run as " +
                           (st.st_uid != 0 ? suite_user_name(st.st_uid) : std::string("its users")) + " instead";
            errno = EACCES;
            return -1;
        }
    }
    if (info != nullptr)
        *info = st;
    return fd;
}

}  // namespace

int suite_open_code(const std::string& path, std::string* refused, struct stat* info)
{
    SUITE_PATH_WALK walk;
    return open_code(walk, path, refused, info);
}

void* suite_load_module(const std::string& path, int flags, std::string* error)
{
    std::string refused;
    struct stat st;
    SUITE_PATH_WALK walk;
    int fd = open_code(walk, path, &refused, &st);
    if (fd < 0)
    {
        if (error != nullptr)
            *error = path + ": " + (refused.empty() ? std::string(std::strerror(errno)) : refused);
        return nullptr;
    }
    // Loaded by its name in the folder the walk opened, through that folder's descriptor: the
    // kernel enters the very folder the walk checked, and the module's $ORIGIN is that folder, so
    // the modules beside it that it names are found there.  What the loader mapped is then
    // checked to be the file that was opened; the loader keeps no descriptor, so both are closed
    // after it.
    const std::string opened = "/proc/self/fd/" + std::to_string(walk.folder()) + "/" + walk.name();
    std::string why;
    void* module = ::dlopen(opened.c_str(), flags);
    if (module == nullptr)
    {
        const char* reason = ::dlerror();
        why = reason != nullptr ? reason : "cannot be loaded";
        if (why.compare(0, opened.size() + 2, opened + ": ") == 0)
            why.erase(0, opened.size() + 2);
    }
    else if (!loaded_from(module, st))
    {
        ::dlclose(module);
        module = nullptr;
        why = "what was loaded is not the file that was opened (it was replaced meanwhile)";
    }
    if (module == nullptr && error != nullptr)
        *error = path + ": " + why;
    close_fd(fd);
    return module;
}
