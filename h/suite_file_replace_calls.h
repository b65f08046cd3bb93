// The system calls that SUITE_FILE_REPLACE makes at each of its steps, as an interface that a
// provider may replace (to make a step fail as a full disk or a broken device would).  The
// base class makes the real calls; a provider overrides the ones it steers.  Each call answers
// as the system call does: -1 (or a short count) with errno set on failure.
//
// Internal to the libraries that link the helper; never exported.  The provider is registered
// for the whole process and must outlive every write that uses it; register it before any
// thread writes (the pointer itself is read atomically).
#pragma once

#include <cstddef>
#include <sys/types.h>

class SUITE_FILE_REPLACE_CALLS
{
public:
    virtual ~SUITE_FILE_REPLACE_CALLS() = default;

    // Every call works inside the target's folder, opened once (`folder`, an O_PATH descriptor),
    // so that no path is resolved twice.
    // A new file `name` in `folder` (O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode 0600): name
    // ends in "XXXXXX", which is filled in with letters and digits, as mkostemp does.
    virtual int create_temporary(int folder, char* name);
    virtual ssize_t write(int fd, const void* data, std::size_t size);
    virtual int set_mode(int fd, mode_t mode);  // fchmod
    virtual int sync_file(int fd);              // fsync of the temporary
    virtual int close(int fd);
    virtual int open_folder(int folder);  // openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
    virtual int rename(int folder, const char* from, const char* to);  // renameat within folder
    virtual int sync_folder(int fd);            // fsync of the target's folder
};

// Uses `calls` from now on; null restores the real calls.
void suite_file_replace_set_calls(SUITE_FILE_REPLACE_CALLS* calls);
