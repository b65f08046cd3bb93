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
// is allocated but the stdio stream of suite_file_fopen_read.  The opens are compiled once, into
// suite_common (suite_file_read.cpp), so that no other object makes them.
//
// suite_file_openat_read(folder, name, info, extra_flags): the same for `name` relative to the
// open folder `folder` (openat; AT_FDCWD for the current folder), for a caller that works
// relative to a folder it opened once.
//
// suite_file_openat_regular(folder, name, flags, info, mode): the same open with the caller's
// access mode and flags (O_RDWR | O_CREAT, for one, and `mode` for a file it makes): what is
// not a regular file is refused at once whatever the flags, and the answer is as above.
// suite_file_open_read and suite_file_openat_read are this open with O_RDONLY.
//
// suite_file_read_whole(fd, limit, bytes): every byte of the open file `fd` from where it stands
// to its end, into `bytes` (replaced): 0, EFBIG when there are more than `limit` (what a reader
// distrusting its input bounds it by; the bytes are then unspecified), or the errno of a failed
// read.  The size the file says it has only reserves room: a file that grows or shrinks while
// read is read as it is.
//
// suite_file_readat_whole(folder, name, limit, bytes, info): the regular file `name` of the open
// folder `folder` opened as suite_file_openat_read does with O_NOFOLLOW (a link there: ELOOP),
// read whole: 0 or the errno (of the open, as above, or of the read).
//
// suite_file_fopen_read(path, info, extra_flags): the same, handed over as a stdio stream
// opened "rb" (fclose closes the descriptor); null with errno on any refusal.
//
// SUITE_FILE_ISTREAM: the same, as an input stream in place of std::ifstream (binary: no
// translation of line ends).  A refused open leaves the stream failed (!is_open(), failbit) and
// error() holds its errno; reads and seeks go to the descriptor, which the stream owns.  A read
// error ends the input as the end of the file does.  One thread at a time per stream.
#pragma once

#include <cerrno>
#include <cstdio>
#include <istream>
#include <streambuf>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int suite_file_openat_regular(int folder, const char* name, int flags, struct stat* info = nullptr, mode_t mode = 0);
int suite_file_openat_read(int folder, const char* name, struct stat* info = nullptr, int extra_flags = 0);
int suite_file_open_read(const char* path, struct stat* info = nullptr, int extra_flags = 0);
int suite_file_read_whole(int fd, std::size_t limit, std::string& bytes);
// The answer of an open (a descriptor, or -1 with errno) read whole and closed: 0 or the errno.
int suite_file_read_opened(int fd, std::size_t limit, std::string& bytes);
int suite_file_readat_whole(int folder, const char* name, std::size_t limit, std::string& bytes,
                            struct stat* info = nullptr);
std::FILE* suite_file_fopen_read(const char* path, struct stat* info = nullptr, int extra_flags = 0);

class SUITE_FILE_ISTREAM_BUF final : public std::streambuf
{
public:
    SUITE_FILE_ISTREAM_BUF() = default;
    ~SUITE_FILE_ISTREAM_BUF() override { close(); }
    SUITE_FILE_ISTREAM_BUF(const SUITE_FILE_ISTREAM_BUF&) = delete;
    SUITE_FILE_ISTREAM_BUF& operator=(const SUITE_FILE_ISTREAM_BUF&) = delete;

    void attach(int fd)
    {
        close();
        m_fd = fd;
    }
    bool is_open() const { return m_fd >= 0; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        setg(m_buffer, m_buffer, m_buffer);
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (m_fd < 0)
            return traits_type::eof();
        ssize_t got = 0;
        do
            got = ::read(m_fd, m_buffer, sizeof m_buffer);
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            return traits_type::eof();
        setg(m_buffer, m_buffer, m_buffer + got);
        return traits_type::to_int_type(*gptr());
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        if (m_fd < 0 || (which & std::ios_base::in) == 0)
            return pos_type(off_type(-1));
        // The descriptor stands past what the buffer still holds.
        if (dir == std::ios_base::cur)
            offset -= egptr() - gptr();
        const int whence = dir == std::ios_base::beg ? SEEK_SET : dir == std::ios_base::cur ? SEEK_CUR : SEEK_END;
        const off_t at = ::lseek(m_fd, static_cast<off_t>(offset), whence);
        if (at < 0)
            return pos_type(off_type(-1));
        setg(m_buffer, m_buffer, m_buffer);
        return pos_type(off_type(at));
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    int m_fd = -1;
    char m_buffer[16 * 1024];
};

class SUITE_FILE_ISTREAM final : public std::istream
{
public:
    SUITE_FILE_ISTREAM() : std::istream(nullptr) { rdbuf(&m_buf); setstate(std::ios_base::failbit); }
    explicit SUITE_FILE_ISTREAM(const std::string& path, struct stat* info = nullptr, int extra_flags = 0)
        : SUITE_FILE_ISTREAM()
    {
        open(path, info, extra_flags);
    }
    SUITE_FILE_ISTREAM(const SUITE_FILE_ISTREAM&) = delete;
    SUITE_FILE_ISTREAM& operator=(const SUITE_FILE_ISTREAM&) = delete;

    bool open(const std::string& path, struct stat* info = nullptr, int extra_flags = 0)
    {
        m_buf.close();
        const int fd = suite_file_open_read(path.c_str(), info, extra_flags);
        return take(fd, fd < 0 ? errno : 0);
    }
    // The regular file `name` (one part) of the open folder `folder` (a walk's folder()), a link
    // there not followed.
    bool open_at(int folder, const std::string& name, struct stat* info = nullptr)
    {
        m_buf.close();
        const bool plain = !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
        const int fd = plain ? suite_file_openat_read(folder, name.c_str(), info, O_NOFOLLOW) : -1;
        return take(fd, plain ? (fd < 0 ? errno : 0) : EINVAL);
    }
    bool is_open() const { return m_buf.is_open(); }
    void close() { m_buf.close(); }
    // The errno of the last refused open (ENOENT for a missing file, EISDIR, EINVAL, ...), else 0.
    int error() const { return m_error; }

private:
    // The stream reads from `fd`, or (fd < 0) is failed with `error`.
    bool take(int fd, int error)
    {
        m_error = error;
        if (fd < 0)
        {
            setstate(std::ios_base::failbit);
            return false;
        }
        m_buf.attach(fd);
        clear();
        return true;
    }

    SUITE_FILE_ISTREAM_BUF m_buf;
    int m_error = 0;
};
