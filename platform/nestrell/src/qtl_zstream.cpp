// gzip-aware file streams.
#include "qtl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

std::ios_base::openmode qtl_to_openmode(int flags)
{
    std::ios_base::openmode m{};
    if (flags & QTL_IOS_IN) {
        m |= std::ios::in;
    }
    if (flags & QTL_IOS_OUT) {
        m |= std::ios::out;
    }
    if (flags & QTL_IOS_ATE) {
        m |= std::ios::ate;
    }
    if (flags & QTL_IOS_APP) {
        m |= std::ios::app;
    }
    if (flags & QTL_IOS_TRUNC) {
        m |= std::ios::trunc;
    }
    if (flags & QTL_IOS_BINARY) {
        m |= std::ios::binary;
    }
    return m;
}

namespace {

bool write_all(int fd, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

mode_t default_file_mode(const std::string& target)
{
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        return st.st_mode & 07777;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------------------

class QTL_ZOSTREAMBUF : public std::streambuf
{
public:
    QTL_ZOSTREAMBUF() = default;
    ~QTL_ZOSTREAMBUF() override { discard(); }

    bool open(const char* name, std::ios_base::openmode mode, bool gzip, const char* member_name, int buffer_kb,
              int level, bool replace_whole_file)
    {
        if (m_fd >= 0 || name == nullptr || name[0] == '\0') {
            return false;
        }
        m_target = name;
        m_failed = false;
        m_written = 0;
        const bool append = (mode & std::ios::app) != 0;
        if (append || !replace_whole_file) {
            const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
            m_fd = ::open(name, flags, 0666);
            m_temp.clear();
        } else {
            // A new file beside the target, renamed into place by close().
            const std::string::size_type slash = m_target.rfind('/');
            const std::string dir = slash == std::string::npos ? std::string() : m_target.substr(0, slash + 1);
            const std::string file = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
            std::string pattern = dir + "." + file + ".XXXXXX";
            std::vector<char> buf(pattern.begin(), pattern.end());
            buf.push_back('\0');
            m_file_mode = default_file_mode(m_target);
            m_fd = ::mkostemp(buf.data(), O_CLOEXEC);
            m_temp = m_fd >= 0 ? std::string(buf.data()) : std::string();
        }
        if (m_fd < 0) {
            m_target.clear();
            return false;
        }
        if (buffer_kb < 1 || buffer_kb > 4096) {
            buffer_kb = 16;
        }
        m_buffer.assign(static_cast<std::size_t>(buffer_kb) * 1024u, '\0');
        setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
        m_gzip = gzip;
        if (m_gzip) {
            std::memset(&m_zs, 0, sizeof(m_zs));
            if (level < -1 || level > 9) {
                level = Z_DEFAULT_COMPRESSION;
            }
            // Window bits 15 + 16: a gzip wrapper around the deflate stream.
            if (deflateInit2(&m_zs, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
                abandon_file();
                return false;
            }
            m_z_open = true;
            if (member_name != nullptr && member_name[0] != '\0') {
                m_member_name.assign(member_name);
                std::memset(&m_header, 0, sizeof(m_header));
                m_header.name = reinterpret_cast<Bytef*>(m_member_name.data());
                m_header.os = 3;  // Unix
                deflateSetHeader(&m_zs, &m_header);
            }
            m_zbuffer.assign(m_buffer.size() < 65536 ? 65536 : m_buffer.size(), 0);
        }
        return true;
    }

    bool is_open() const { return m_fd >= 0; }
    bool is_gzip() const { return m_fd >= 0 && m_gzip; }
    bool failed() const { return m_failed; }

    // Finishes and commits. True when everything reached its place.
    bool close()
    {
        if (m_fd < 0) {
            return true;
        }
        bool ok = !m_failed && drain(true);
        if (m_z_open) {
            deflateEnd(&m_zs);
            m_z_open = false;
        }
        if (ok && !m_temp.empty()) {
            ok = ::fchmod(m_fd, m_file_mode) == 0;
        }
        if (::close(m_fd) != 0) {
            ok = false;
        }
        m_fd = -1;
        if (!m_temp.empty()) {
            if (ok && ::rename(m_temp.c_str(), m_target.c_str()) != 0) {
                ok = false;
            }
            if (!ok) {
                ::unlink(m_temp.c_str());
            }
            m_temp.clear();
        }
        reset_area();
        m_failed = !ok;
        return ok;
    }

    void discard()
    {
        if (m_fd < 0) {
            return;
        }
        if (m_z_open) {
            deflateEnd(&m_zs);
            m_z_open = false;
        }
        abandon_file();
    }

protected:
    int_type overflow(int_type ch) override
    {
        if (m_fd < 0 || m_failed) {
            return traits_type::eof();
        }
        if (!drain(false)) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        if (m_fd < 0 || m_failed) {
            return 0;
        }
        std::streamsize done = 0;
        while (done < n) {
            std::streamsize room = epptr() - pptr();
            if (room == 0) {
                if (!drain(false)) {
                    return done;
                }
                room = epptr() - pptr();
            }
            const std::streamsize chunk = (n - done) < room ? (n - done) : room;
            std::memcpy(pptr(), s + done, static_cast<std::size_t>(chunk));
            pbump(static_cast<int>(chunk));
            done += chunk;
        }
        return done;
    }

    int sync() override
    {
        if (m_fd < 0) {
            return 0;
        }
        return (!m_failed && drain(false)) ? 0 : -1;
    }

    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        if (m_fd < 0 || !(which & std::ios::out)) {
            return pos_type(off_type(-1));
        }
        const std::uint64_t here = m_written + static_cast<std::uint64_t>(pptr() - pbase());
        if (off == 0 && dir == std::ios::cur) {
            return pos_type(static_cast<off_type>(here));
        }
        // Moving is possible only in a plain file.
        if (m_gzip || m_failed || !drain(false)) {
            return pos_type(off_type(-1));
        }
        const int whence = dir == std::ios::beg ? SEEK_SET : (dir == std::ios::cur ? SEEK_CUR : SEEK_END);
        const off_t at = ::lseek(m_fd, static_cast<off_t>(off), whence);
        if (at < 0) {
            return pos_type(off_type(-1));
        }
        m_written = static_cast<std::uint64_t>(at);
        return pos_type(static_cast<off_type>(at));
    }

    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
    {
        return seekoff(off_type(pos), std::ios::beg, which);
    }

private:
    // Writes out the buffered bytes (compressing them when gzip); `finish` ends the gzip stream.
    bool drain(bool finish)
    {
        const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
        bool ok = true;
        if (!m_gzip) {
            ok = write_all(m_fd, reinterpret_cast<const unsigned char*>(pbase()), pending);
        } else {
            m_zs.next_in = reinterpret_cast<Bytef*>(pbase());
            m_zs.avail_in = static_cast<uInt>(pending);
            const int flush = finish ? Z_FINISH : Z_NO_FLUSH;
            for (;;) {
                m_zs.next_out = m_zbuffer.data();
                m_zs.avail_out = static_cast<uInt>(m_zbuffer.size());
                const int ret = deflate(&m_zs, flush);
                if (ret == Z_STREAM_ERROR) {
                    ok = false;
                    break;
                }
                const std::size_t produced = m_zbuffer.size() - m_zs.avail_out;
                if (produced > 0 && !write_all(m_fd, m_zbuffer.data(), produced)) {
                    ok = false;
                    break;
                }
                if (finish ? ret == Z_STREAM_END : (m_zs.avail_in == 0 && m_zs.avail_out != 0)) {
                    break;
                }
            }
        }
        m_written += pending;
        setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
        if (!ok) {
            m_failed = true;
        }
        return ok;
    }

    void abandon_file()
    {
        ::close(m_fd);
        m_fd = -1;
        if (!m_temp.empty()) {
            ::unlink(m_temp.c_str());
            m_temp.clear();
        }
        reset_area();
    }

    void reset_area()
    {
        setp(nullptr, nullptr);
        m_buffer.clear();
        m_buffer.shrink_to_fit();
        m_zbuffer.clear();
        m_zbuffer.shrink_to_fit();
        m_gzip = false;
    }

    int m_fd = -1;
    bool m_gzip = false;
    bool m_failed = false;
    bool m_z_open = false;
    std::uint64_t m_written = 0;
    mode_t m_file_mode = 0644;
    std::string m_target;
    std::string m_temp;
    std::string m_member_name;
    std::vector<char> m_buffer;
    std::vector<unsigned char> m_zbuffer;
    z_stream m_zs{};
    gz_header m_header{};
};

QTL_ZOFSTREAM::QTL_ZOFSTREAM() : std::ostream(nullptr), m_buf(new QTL_ZOSTREAMBUF)
{
    rdbuf(m_buf.get());
}

QTL_ZOFSTREAM::QTL_ZOFSTREAM(const char* name, std::ios_base::openmode mode, bool gzip) : QTL_ZOFSTREAM()
{
    if (name != nullptr) {
        open(name, mode, gzip);
    }
}

QTL_ZOFSTREAM::QTL_ZOFSTREAM(const char* name, int flags, bool gzip)
    : QTL_ZOFSTREAM(name, qtl_to_openmode(flags | QTL_IOS_OUT), gzip)
{
}

QTL_ZOFSTREAM::~QTL_ZOFSTREAM()
{
    // Commits a still-good file, as a plain file stream would keep what it wrote.
    if (m_buf->is_open()) {
        if (good()) {
            close();
        } else {
            discard();
        }
    }
}

bool QTL_ZOFSTREAM::open(const char* name, std::ios_base::openmode mode, bool gzip, const char* gzip_member_name,
                         int buffer_kb, int level, bool replace_whole_file)
{
    if (m_buf->is_open()) {
        setstate(std::ios::failbit);
        return false;
    }
    clear();
    if (!m_buf->open(name, mode, gzip, gzip_member_name, buffer_kb, level, replace_whole_file)) {
        m_name.clear();
        setstate(std::ios::failbit);
        return false;
    }
    m_name = name;
    return true;
}

bool QTL_ZOFSTREAM::open(const char* name, int flags, bool gzip, const char* gzip_member_name, int buffer_kb,
                         int level, bool replace_whole_file)
{
    return open(name, qtl_to_openmode(flags | QTL_IOS_OUT), gzip, gzip_member_name, buffer_kb, level,
                replace_whole_file);
}

bool QTL_ZOFSTREAM::is_open() const
{
    return m_buf->is_open();
}

bool QTL_ZOFSTREAM::is_gzip() const
{
    return m_buf->is_gzip();
}

bool QTL_ZOFSTREAM::close()
{
    if (!m_buf->is_open()) {
        return !bad();
    }
    // A stream that already failed must not replace the target.
    if (bad() || fail()) {
        m_buf->discard();
        setstate(std::ios::badbit);
        return false;
    }
    if (!m_buf->close()) {
        setstate(std::ios::badbit);
        return false;
    }
    return true;
}

void QTL_ZOFSTREAM::discard()
{
    m_buf->discard();
}

// ---------------------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------------------

class QTL_ZISTREAMBUF : public std::streambuf
{
public:
    QTL_ZISTREAMBUF() = default;
    ~QTL_ZISTREAMBUF() override { close(); }

    bool open(const char* name)
    {
        if (m_gz != nullptr || name == nullptr) {
            return false;
        }
        // Opened without blocking, so that a named pipe cannot hold the open up; only
        // files and devices are read.
        const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            return false;
        }
        struct stat st;
        if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) ||
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
            ::close(fd);
            return false;
        }
        m_gz = gzdopen(fd, "rb");
        if (m_gz == nullptr) {
            ::close(fd);
            return false;
        }
        // zlib's buffers (its input buffer and twice that for output) follow the file's size
        // between 8 KiB and 128 KiB, so that a small file costs no 384 KiB of buffers.
        const std::uint64_t size = S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
        gzbuffer(m_gz, static_cast<unsigned>(std::clamp<std::uint64_t>(size, 8 * 1024, 128 * 1024)));
        m_error = false;
        m_buffer.reset(new char[BUFFER_SIZE]);  // filled by gzread before it is read
        setg(m_buffer.get(), m_buffer.get(), m_buffer.get());
        return true;
    }

    bool is_open() const { return m_gz != nullptr; }
    bool has_error() const { return m_error; }
    bool is_gzip()
    {
        if (m_gz == nullptr) {
            return false;
        }
        // gzdirect() decides once the first bytes were looked at.
        if (gptr() == egptr() && gztell(m_gz) == 0) {
            underflow();
        }
        return gzdirect(m_gz) == 0;
    }

    void close()
    {
        if (m_gz != nullptr) {
            gzclose_r(m_gz);
            m_gz = nullptr;
        }
        setg(nullptr, nullptr, nullptr);
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        if (m_gz == nullptr || m_error) {
            return traits_type::eof();
        }
        const int n = gzread(m_gz, m_buffer.get(), static_cast<unsigned>(BUFFER_SIZE));
        if (n <= 0) {
            int errnum = Z_OK;
            gzerror(m_gz, &errnum);
            // Z_BUF_ERROR here means the compressed data ended early.
            if (n < 0 || (errnum != Z_OK && errnum != Z_STREAM_END)) {
                m_error = true;
            }
            setg(m_buffer.get(), m_buffer.get(), m_buffer.get());
            return traits_type::eof();
        }
        setg(m_buffer.get(), m_buffer.get(), m_buffer.get() + n);
        return traits_type::to_int_type(*gptr());
    }

    std::streamsize xsgetn(char* s, std::streamsize n) override
    {
        std::streamsize done = 0;
        while (done < n) {
            std::streamsize avail = egptr() - gptr();
            if (avail == 0) {
                if (traits_type::eq_int_type(underflow(), traits_type::eof())) {
                    break;
                }
                avail = egptr() - gptr();
            }
            const std::streamsize chunk = (n - done) < avail ? (n - done) : avail;
            std::memcpy(s + done, gptr(), static_cast<std::size_t>(chunk));
            gbump(static_cast<int>(chunk));
            done += chunk;
        }
        return done;
    }

    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        if (m_gz == nullptr || !(which & std::ios::in)) {
            return pos_type(off_type(-1));
        }
        const z_off_t raw = gztell(m_gz);
        if (raw < 0) {
            return pos_type(off_type(-1));
        }
        const off_type here = static_cast<off_type>(raw) - static_cast<off_type>(egptr() - gptr());
        off_type target;
        if (dir == std::ios::beg) {
            target = off;
        } else if (dir == std::ios::cur) {
            target = here + off;
        } else {
            return pos_type(off_type(-1));  // the end of a gzip stream is unknown
        }
        if (target == here) {
            return pos_type(here);
        }
        if (target < 0) {
            return pos_type(off_type(-1));
        }
        setg(m_buffer.get(), m_buffer.get(), m_buffer.get());
        const z_off_t at = gzseek(m_gz, static_cast<z_off_t>(target), SEEK_SET);
        if (at < 0) {
            m_error = true;
            return pos_type(off_type(-1));
        }
        m_error = false;
        return pos_type(static_cast<off_type>(at));
    }

    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
    {
        return seekoff(off_type(pos), std::ios::beg, which);
    }

private:
    gzFile m_gz = nullptr;
    bool m_error = false;
    static constexpr std::size_t BUFFER_SIZE = 64 * 1024;
    std::unique_ptr<char[]> m_buffer;
};

QTL_ZIFSTREAM::QTL_ZIFSTREAM() : std::istream(nullptr), m_buf(new QTL_ZISTREAMBUF)
{
    rdbuf(m_buf.get());
}

QTL_ZIFSTREAM::QTL_ZIFSTREAM(const char* name, std::ios_base::openmode mode) : QTL_ZIFSTREAM()
{
    if (name != nullptr) {
        open(name, mode);
    }
}

QTL_ZIFSTREAM::QTL_ZIFSTREAM(const char* name, int flags) : QTL_ZIFSTREAM(name, qtl_to_openmode(flags)) {}

QTL_ZIFSTREAM::~QTL_ZIFSTREAM() = default;

bool QTL_ZIFSTREAM::open(const char* name, std::ios_base::openmode)
{
    if (m_buf->is_open()) {
        setstate(std::ios::failbit);
        return false;
    }
    clear();
    if (!m_buf->open(name)) {
        setstate(std::ios::failbit);
        return false;
    }
    return true;
}

bool QTL_ZIFSTREAM::open(const char* name, int flags)
{
    return open(name, qtl_to_openmode(flags));
}

bool QTL_ZIFSTREAM::is_open() const
{
    return m_buf->is_open();
}

bool QTL_ZIFSTREAM::is_gzip() const
{
    return m_buf->is_gzip();
}

bool QTL_ZIFSTREAM::has_error() const
{
    return m_buf->has_error();
}

void QTL_ZIFSTREAM::close()
{
    m_buf->close();
}
