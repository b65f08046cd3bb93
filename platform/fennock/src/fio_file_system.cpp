// File-system operations.
#include "fio.h"
#include "suite_file_read.h"
#include "suite_file_replace.h"
#include "suite_path_walk.h"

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

// Every change below is made through a walk of its path, relative to the folder the walk opened:
// a run as the superuser changes nothing where another user controls the way.

bool FIO_FILE_SYSTEM::remove(const char* path)
{
    return valid(path) && suite_remove_file(path, true) == 0;
}

bool FIO_FILE_SYSTEM::remove_if_exists(const char* path)
{
    if (!valid(path)) {
        return false;
    }
    const int error = suite_remove_file(path, true);
    return error == 0 || error == ENOENT;
}

namespace {

// The open file `in` written whole (the suite's whole-file write: a temporary beside the target,
// renamed into place when whole) as `out`.
bool copy_into(int in, SUITE_FILE_REPLACE& out)
{
    bool ok = out.open();
    std::vector<char> buf(1 << 16);
    while (ok) {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = out.write(buf.data(), static_cast<std::size_t>(n));
    }
    return ok && out.commit();
}

SUITE_FILE_PERMISSIONS permissions_of(const struct stat& st)
{
    return SUITE_FILE_PERMISSIONS{static_cast<mode_t>(st.st_mode & 0777), false};
}

// Nothing is at `name` of the open folder `folder` (not even a link).
bool nothing_at(int folder, const std::string& name)
{
    struct stat st;
    return ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

}  // namespace

bool FIO_FILE_SYSTEM::rename(const char* from, const char* to)
{
    if (!valid(from) || !valid(to)) {
        return false;
    }
    SUITE_PATH_WALK source, target;
    if (source.to_entry(from) != 0 || target.to_entry(to) != 0) {
        return false;
    }
    const int error = suite_folder_rename(source.folder(), source.name(), target.folder(), target.name());
    if (error != EXDEV) {
        return error == 0;
    }
    // Another file system: the file the walk found is opened (a link or a folder there is not
    // copied), copied into the target's walked folder, and removed from its own walked folder
    // when the name still holds that file.
    struct stat st;
    const int in = suite_folder_open(source.folder(), source.name(), O_RDONLY, 0, nullptr, source.path(), &st);
    if (in < 0) {
        return false;
    }
    SUITE_FILE_REPLACE out(target.folder(), target.name(), target.shown(), permissions_of(st));
    const bool copied = copy_into(in, out);
    ::close(in);
    struct stat now;
    if (!copied || ::fstatat(source.folder(), source.name().c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
        return false;
    }
    return suite_folder_remove(source.folder(), source.name()) == 0;
}

namespace {

// The file `from` copied as the entry the walk `target` holds.
bool copy_to(const char* from, const SUITE_PATH_WALK& target, bool overwrite)
{
    if (!overwrite && !nothing_at(target.folder(), target.name())) {
        return false;
    }
    struct stat st;
    const int in = suite_open_regular_file(from, nullptr, &st);
    if (in < 0) {
        return false;
    }
    SUITE_FILE_REPLACE out(target.folder(), target.name(), target.shown(), permissions_of(st));
    if (!overwrite) {
        // Asked once more as late as the write allows: a file made there meanwhile stays.
        const int folder = target.folder();
        const std::string name = target.name();
        out.check_before_rename([folder, name](std::string& why) {
            why = "a file was made at the target meanwhile";
            return nothing_at(folder, name);
        });
    }
    const bool ok = copy_into(in, out);
    ::close(in);
    return ok;
}

}  // namespace

bool FIO_FILE_SYSTEM::copy(const char* from, const char* to, bool overwrite)
{
    if (!valid(from) || !valid(to)) {
        return false;
    }
    // `to` is walked once (its links followed, as the whole-file write follows them); whether
    // something is there is asked in the folder walked, and the copy lands in that folder.
    SUITE_PATH_WALK target;
    return target.to_file(to) == 0 && copy_to(from, target, overwrite);
}

bool FIO_FILE_SYSTEM::copy_into_folder(const std::string& from, const std::string& folder, const std::string& name,
                                       bool overwrite, std::string* copied)
{
    SUITE_PATH_WALK target;
    if (!valid(from.c_str()) || target.to_file_in(folder, name) != 0 || !copy_to(from.c_str(), target, overwrite)) {
        return false;
    }
    if (copied != nullptr) {
        *copied = target.path();
    }
    return true;
}

bool FIO_FILE_SYSTEM::exists_in_folder(const std::string& folder, const std::string& name)
{
    SUITE_PATH_WALK walk;
    struct stat st;
    return walk.to_file_in(folder, name) == 0 &&
           ::fstatat(walk.folder(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool FIO_FILE_SYSTEM::make_directory(const char* path, bool parents)
{
    if (!valid(path)) {
        return false;
    }
    // Made through a walk of the path, each folder in the one opened before it, with 0777 less
    // the umask as mkdir makes them (the superuser's never open to others' writes).
    SUITE_PATH_WALK walk;
    if (parents) {
        return walk.to_folder(path, 0777, nullptr, 0777) == 0;
    }
    if (walk.to_folder(path) == 0) {
        return true;
    }
    // Only the last folder is made: its parent must be there already.
    std::string whole(path);
    while (whole.size() > 1 && whole.back() == '/') {
        whole.pop_back();
    }
    if (walk.to_folder(suite_path_folder(whole)) != 0) {
        return false;
    }
    const int error = suite_folder_make(walk.folder(), suite_path_name(whole), suite_path_walk_superuser() ? 0755 : 0777);
    return error == 0 || (error == EEXIST && walk.to_folder(path) == 0);
}

bool FIO_FILE_SYSTEM::list_directory(const char* path, std::vector<std::string>& names)
{
    names.clear();
    if (!valid(path)) {
        return false;
    }
    if (suite_list_folder(path, names) != 0) {
        names.clear();
        return false;
    }
    std::sort(names.begin(), names.end());
    return true;
}
