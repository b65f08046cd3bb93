// File-system operations.
#include "fio.h"
#include "suite_file_read.h"
#include "suite_path_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

bool valid(const char* path)
{
    return path != nullptr && path[0] != '\0';
}

bool write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool FIO_FILE_SYSTEM::exists(const char* path)
{
    struct stat st;
    return valid(path) && ::stat(path, &st) == 0;
}

bool FIO_FILE_SYSTEM::is_directory(const char* path)
{
    struct stat st;
    return valid(path) && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool FIO_FILE_SYSTEM::status(const char* path, FIO_STAT* info)
{
    struct stat st;
    if (!valid(path) || info == nullptr || ::stat(path, &st) != 0) {
        return false;
    }
    info->size = static_cast<std::uint64_t>(st.st_size);
    info->mtime = static_cast<std::int64_t>(st.st_mtime);
    info->is_directory = S_ISDIR(st.st_mode);
    info->is_regular = S_ISREG(st.st_mode);
    return true;
}

bool FIO_FILE_SYSTEM::remove(const char* path)
{
    return valid(path) && ::remove(path) == 0;
}

bool FIO_FILE_SYSTEM::remove_if_exists(const char* path)
{
    if (!valid(path)) {
        return false;
    }
    struct stat st;
    if (::lstat(path, &st) != 0) {
        return errno == ENOENT;
    }
    return ::remove(path) == 0;
}

bool FIO_FILE_SYSTEM::rename(const char* from, const char* to)
{
    if (!valid(from) || !valid(to)) {
        return false;
    }
    if (::rename(from, to) == 0) {
        return true;
    }
    // Another file system: copy, then remove the original.
    if (errno == EXDEV && copy(from, to, true)) {
        return ::unlink(from) == 0;
    }
    return false;
}

bool FIO_FILE_SYSTEM::copy(const char* from, const char* to, bool overwrite)
{
    if (!valid(from) || !valid(to)) {
        return false;
    }
    if (!overwrite && exists(to)) {
        return false;
    }
    struct stat st;
    const int in = suite_file_open_read(from, &st);
    if (in < 0) {
        return false;
    }
    const std::string target(to);
    const auto slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string pattern = dir + "." + name + ".XXXXXX";
    std::vector<char> tmp(pattern.begin(), pattern.end());
    tmp.push_back('\0');
    const int out = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    std::vector<char> buf(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) {
            break;
        }
        if (!write_all(out, buf.data(), static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    if (ok && ::fchmod(out, st.st_mode & 0777) != 0) {
        ok = false;
    }
    if (::close(out) != 0) {
        ok = false;
    }
    if (ok && ::rename(tmp.data(), to) != 0) {
        ok = false;
    }
    if (!ok) {
        ::unlink(tmp.data());
    }
    return ok;
}

bool FIO_FILE_SYSTEM::make_directory(const char* path, bool parents)
{
    if (!valid(path)) {
        return false;
    }
    // Made through a walk of the path, each folder in the one opened before it: a run as the
    // superuser makes none where another user controls the way (the walk refuses it).
    SUITE_PATH_WALK walk;
    if (parents) {
        return walk.to_folder(path, 0777) == 0;
    }
    if (walk.to_folder(path) == 0) {
        return true;
    }
    // Only the last folder is made: its parent must be there already.
    std::string whole(path);
    while (whole.size() > 1 && whole.back() == '/') {
        whole.pop_back();
    }
    const std::size_t slash = whole.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : whole.substr(0, slash);
    const std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
    if (walk.to_folder(parent) != 0) {
        return false;
    }
    if (::mkdirat(walk.folder(), name.c_str(), 0777) == 0) {
        return true;
    }
    return errno == EEXIST && walk.to_folder(path) == 0;
}

bool FIO_FILE_SYSTEM::list_directory(const char* path, std::vector<std::string>& names)
{
    names.clear();
    if (!valid(path)) {
        return false;
    }
    DIR* dir = ::opendir(path);
    if (dir == nullptr) {
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return true;
}
