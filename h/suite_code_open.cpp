// Programs and modules opened through the walk: see suite_code_open.h.
#include "suite_code_open.h"

#include "suite_code_closure.h"
#include "suite_path_walk.h"

#include <cerrno>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{

void close_fd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// For a run as the superuser: "" when the file `fd` (the entry `name` of the walked `folder`,
// reached as `path`) and everything the kernel or the loader opens for it lie where no other user
// controls them, else why.  The file is read through a descriptor of its own, opened in the same
// folder and checked to be the file that `fd` holds.
std::string closure_refused(int folder, const std::string& name, const std::string& path, const struct stat& st,
                            SUITE_CODE_KIND kind)
{
    if (const std::string why = suite_path_walk_file(st, path, true); !why.empty())
        return why;
    std::string refused;
    struct stat opened;
    int fd = suite_folder_open(folder, name, O_RDONLY, 0, &refused, path, &opened);
    if (fd < 0)
        return !refused.empty() ? refused : path + " cannot be read: " + std::strerror(errno);
    std::string why;
    if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
        why = path + " was replaced while it was opened";
    else
        why = suite_code_closure_refused(path, fd, kind);
    close_fd(fd);
    return why;
}

// suite_open_code() in `walk`, which then holds the folder of the file opened and its name there.
int open_code(SUITE_PATH_WALK& walk, const std::string& path, SUITE_CODE_KIND kind, std::string* refused,
              struct stat* info)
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
        if (const std::string why = closure_refused(walk.folder(), walk.name(), walk.path(), st, kind); !why.empty())
        {
            close_fd(fd);
            if (refused != nullptr)
                *refused = why;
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
    return open_code(walk, path, SUITE_CODE_KIND::PROGRAM, refused, info);
}

void* suite_load_module(const std::string& path, int flags, std::string* error)
{
    std::string refused;
    struct stat st;
    SUITE_PATH_WALK walk;
    int fd = open_code(walk, path, SUITE_CODE_KIND::MODULE, &refused, &st);
    if (fd < 0)
    {
        if (error != nullptr)
            *error = path + ": " + (refused.empty() ? std::string(std::strerror(errno)) : refused);
        return nullptr;
    }
    // Loaded by the path the walk reached it by, its links followed: for the superuser every
    // folder on it is one no other user may change (and what the module needs was walked above),
    // for any other user the kernel's permissions decide as for any path.  The loader, $ORIGIN,
    // dladdr and whatever is derived from the module's name see the real folders.
    close_fd(fd);
    const std::string real = walk.path();
    void* module = ::dlopen(real.c_str(), flags);
    if (module == nullptr && error != nullptr)
    {
        const char* reason = ::dlerror();
        std::string why = reason != nullptr ? reason : "cannot be loaded";
        if (why.compare(0, real.size() + 2, real + ": ") == 0)
            why.erase(0, real.size() + 2);
        *error = path + ": " + why;
    }
    return module;
}
