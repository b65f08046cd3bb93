// Whole-file writes of the stand-ins: the text goes to an exclusive temporary file (mkstemp,
// mode 0600) beside the target, is synced and renamed into place, and the folder is synced
// after the rename so that the new file survives a crash.  The folder is opened before the
// rename: one that cannot be opened fails with the old file untouched.  Any failure up to
// and including the rename removes the temporary file and leaves the target as it was.
// Without the syncs (PLATFORM_WRITE_NOT_DURABLE, for a file its reader takes at once and
// deletes, as a tool's output in a temporary folder) the file is still written whole and
// renamed into place, but the folder is neither opened nor synced.
//
// A durable write that is not asked to fail goes through the suite's whole-file write
// (h/suite_file_replace.h), so that it takes part in what steers that write (its injected
// failures); a step that fails there before the folder sync is PLATFORM_WRITE_NOT_WRITTEN, a
// failed folder sync PLATFORM_WRITE_NOT_SYNCED.
//
// Header-only, for the stand-ins' own use (target platform_support, which links the suite's
// helper); the deliverables write through h/suite_file_replace.h.
#pragma once

#include "suite_file_replace.h"

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

enum PLATFORM_WRITE_RESULT : int
{
    PLATFORM_WRITE_OK = 0,
    PLATFORM_WRITE_NOT_CREATED,  // no temporary file could be made; nothing changed
    PLATFORM_WRITE_NOT_WRITTEN,  // a step up to the rename failed; the target is as it was
    PLATFORM_WRITE_NOT_SYNCED    // the new file is in place, but the folder sync failed
};

enum PLATFORM_WRITE_DURABILITY : int
{
    PLATFORM_WRITE_DURABLE = 0,  // file and folder synced
    PLATFORM_WRITE_NOT_DURABLE   // no sync
};

// `fail_folder_sync` makes the last step fail, for the tests of a stand-in's callers.
// The bytes are `size` bytes at `data`, or the whole of `text`.
inline PLATFORM_WRITE_RESULT platform_replace_file(const std::string& path, const void* data, std::size_t size,
                                                   bool fail_folder_sync, PLATFORM_WRITE_DURABILITY durability)
{
    const char* const bytes = static_cast<const char*>(data);
    const bool durable = durability == PLATFORM_WRITE_DURABLE;
    if (durable && !fail_folder_sync) {
        SUITE_FILE_REPLACE file(path, SUITE_FILE_PERMISSIONS{0600, false});
        if (!file.open())
            return PLATFORM_WRITE_NOT_CREATED;
        if (file.write(bytes, size) && file.commit())
            return PLATFORM_WRITE_OK;
        return file.failed_step() == SUITE_FILE_REPLACE::STEP_SYNC_FOLDER ? PLATFORM_WRITE_NOT_SYNCED
                                                                          : PLATFORM_WRITE_NOT_WRITTEN;
    }
    const std::string tmpl = path + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return PLATFORM_WRITE_NOT_CREATED;
    bool ok = ::fchmod(fd, 0600) == 0;
    std::size_t done = 0;
    while (ok && done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    ok = ok && (!durable || ::fsync(fd) == 0);
    ok = (::close(fd) == 0) && ok;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int dir = ok && durable ? ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    ok = ok && (dir >= 0 || !durable) && ::rename(name.data(), path.c_str()) == 0;
    if (!ok) {
        if (dir >= 0)
            ::close(dir);
        ::unlink(name.data());
        return PLATFORM_WRITE_NOT_WRITTEN;
    }
    if (!durable)
        return PLATFORM_WRITE_OK;
    // EINVAL: a file system that cannot sync folders at all.
    const bool synced = !fail_folder_sync && (::fsync(dir) == 0 || errno == EINVAL);
    ::close(dir);
    return synced ? PLATFORM_WRITE_OK : PLATFORM_WRITE_NOT_SYNCED;
}
inline PLATFORM_WRITE_RESULT platform_replace_file(const std::string& path, const std::string& text,
                                                   bool fail_folder_sync = false,
                                                   PLATFORM_WRITE_DURABILITY durability = PLATFORM_WRITE_DURABLE)
{
    return platform_replace_file(path, text.data(), text.size(), fail_folder_sync, durability);
}
