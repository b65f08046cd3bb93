// Opening a named file to read it, without ever waiting on what the name turns out to be.
//
// A FIFO that nobody writes holds a plain open() for reading until a writer comes, which may be
// never; a terminal or another device may never end.  The readers of the suite's libraries and
// of their stand-ins open every named input through this helper, so that what is not a regular
// file is refused at once, as a missing file is.
//
// suite_file_open_read(path, info, extra_flags):
//  - opens `path` with O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK and the caller's
//    `extra_flags` (O_NOFOLLOW, for one), so that the open itself returns at once whatever the
//    name is;
//  - asks the descriptor what it opened (fstat): the check is made on the file opened, never on
//    the path looked up again;
//  - refuses anything but a regular file: the descriptor is closed and the answer is -1 with
//    errno EISDIR for a folder and EINVAL for anything else (a FIFO, a socket, a device);
//  - clears O_NONBLOCK again, so that the caller reads as from any regular file;
//  - answers the descriptor, which the caller closes, and fills `info`, when given, with what
//    fstat said of it (its size for one).
// A name that cannot be opened answers -1 with the errno of open() (ENOENT for a missing file,
// EACCES, ELOOP with O_NOFOLLOW on a link, ...).  Nothing is posted or logged: the caller gives
// its own message, the one it gives a missing file where it gives one.  Thread-safe; nothing
// is allocated but the stdio stream of suite_file_fopen_read.
//
// suite_file_fopen_read(path, info, extra_flags): the same, handed over as a stdio stream
// opened "rb" (fclose closes the descriptor); null with errno on any refusal.
#pragma once

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

inline int suite_file_open_read(const char* path, struct stat* info = nullptr, int extra_flags = 0)
{
    if (path == nullptr)
    {
        errno = EINVAL;
        return -1;
    }
    int fd = -1;
    do
        fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extra_flags);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st;
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    else
    {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            error = errno;
    }
    if (error != 0)
    {
        ::close(fd);
        errno = error;
        return -1;
    }
    if (info != nullptr)
        *info = st;
    return fd;
}

inline std::FILE* suite_file_fopen_read(const char* path, struct stat* info = nullptr, int extra_flags = 0)
{
    const int fd = suite_file_open_read(path, info, extra_flags);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr)
    {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}
