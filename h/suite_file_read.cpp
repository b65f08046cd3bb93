// Opening a named file to read it: see suite_file_read.h.  Compiled once, into suite_common, so
// that the opens by name of the libraries and their stand-ins are all made here and in the walk.
#include "suite_file_read.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Opens by name all end in this first function, which judges the descriptor it got rather than the
// name. The readers then loop over read() into the caller's string, bounded by a limit. An open
// answers -1 with errno set, while a read returns the error number itself; suite_file_read_whole
// leaves the descriptor open and suite_file_read_opened closes it.
int suite_file_openat_regular(int folder, const char* name, int flags, struct stat* info, mode_t mode)
{
    if (name == nullptr)
    {
        errno = EINVAL;
        return -1;
    }
    int fd = -1;
    do
        fd = ::openat(folder, name, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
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
        // Only O_NONBLOCK is taken out of the current flags, so others the caller passed, such as
        // O_APPEND, stay set.
        const int now = ::fcntl(fd, F_GETFL);
        if (now == -1 || ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0)
            error = errno;
    }
    if (error != 0)
    {
        ::close(fd);
        // Set after close(), which may overwrite errno.
        errno = error;
        return -1;
    }
    if (info != nullptr)
        *info = st;
    return fd;
}

int suite_file_openat_read(int folder, const char* name, struct stat* info, int extra_flags)
{
    return suite_file_openat_regular(folder, name, O_RDONLY | extra_flags, info);
}

int suite_file_open_read(const char* path, struct stat* info, int extra_flags)
{
    return suite_file_openat_read(AT_FDCWD, path, info, extra_flags);
}

int suite_file_read_whole(int fd, std::size_t limit, std::string& bytes)
{
    bytes.clear();
    struct stat st;
    // A stated size above the limit reserves nothing, and a failed fstat only loses the hint.
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && static_cast<unsigned long long>(st.st_size) <= limit)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[64 * 1024];
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        // The subtraction cannot wrap, since bytes never grows past limit. With limit 10 and 8
        // bytes held, reading 2 more fits, but 3 gives EFBIG.
        if (static_cast<std::size_t>(got) > limit - bytes.size())
            return EFBIG;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

// The answer of an open (a descriptor, or -1 with errno) read whole and closed: 0 or the errno.
int suite_file_read_opened(int fd, std::size_t limit, std::string& bytes)
{
    bytes.clear();
    // The errno of the caller's open must still stand here, so nothing that may change it can come
    // between.
    if (fd < 0)
        return errno;
    const int error = suite_file_read_whole(fd, limit, bytes);
    ::close(fd);
    return error;
}

int suite_file_readat_whole(int folder, const char* name, std::size_t limit, std::string& bytes, struct stat* info)
{
    return suite_file_read_opened(suite_file_openat_read(folder, name, info, O_NOFOLLOW), limit, bytes);
}

std::FILE* suite_file_fopen_read(const char* path, struct stat* info, int extra_flags)
{
    const int fd = suite_file_open_read(path, info, extra_flags);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr)
    {
        // A failed fdopen leaves the descriptor open, so it is closed here.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

