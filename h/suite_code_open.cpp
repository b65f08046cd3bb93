// Programs and modules opened through the walk: see suite_code_open.h.
#include "suite_code_open.h"

#include "suite_path_walk.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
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

}  // namespace

int suite_open_code(const std::string& path, std::string* refused, struct stat* info)
{
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
    {
        errno = EINVAL;
        return -1;
    }
    struct stat st;
    std::string reached;
    const int fd = suite_open_file(path, O_RDONLY | O_CLOEXEC, 0, refused, &st, &reached);
    if (fd < 0)
        return -1;
    if (suite_path_walk_superuser())
    {
        if (const std::string why = file_controlled_by(st); !why.empty())
        {
            ::close(fd);
            if (refused != nullptr)
                *refused = "the file " + reached + " " + why +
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

void* suite_load_module(const std::string& path, int flags, std::string* error)
{
    std::string refused;
    const int fd = suite_open_code(path, &refused);
    if (fd < 0)
    {
        if (error != nullptr)
            *error = path + ": " + (refused.empty() ? std::string(std::strerror(errno)) : refused);
        return nullptr;
    }
    // The descriptor's own name: the kernel opens the file the descriptor holds, whatever the
    // path names by now.  The loader keeps no descriptor, so this one is closed after it.
    const std::string opened = "/proc/self/fd/" + std::to_string(fd);
    void* module = ::dlopen(opened.c_str(), flags);
    const char* reason = module == nullptr ? ::dlerror() : nullptr;
    if (module == nullptr && error != nullptr)
    {
        std::string why = reason != nullptr ? reason : "cannot be loaded";
        if (why.compare(0, opened.size() + 2, opened + ": ") == 0)
            why.erase(0, opened.size() + 2);
        *error = path + ": " + why;
    }
    ::close(fd);
    return module;
}
