// gzip-aware file streams.
#include "qtl.h"

#include "suite_file_read.h"
#include "suite_file_replace.h"
#include "suite_path_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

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

}  // namespace

// ---------------------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------------------

class QTL_ZOSTREAMBUF : public std::streambuf
{
public:
    QTL_ZOSTREAMBUF() = default;
    ~QTL_ZOSTREAMBUF() override { discard(); }

    // Opens `name`; false with `why` (the walk's refusal or the system's error).
    bool open(const char* name, std::ios_base::openmode mode, bool gzip, const char* member_name, int buffer_kb,
              int level, bool replace_whole_file, std::string& why)
    {
        if (m_fd >= 0 || name == nullptr || name[0] == '\0') {
            why = std::strerror(m_fd >= 0 ? EBUSY : ENOENT);
            return false;
        }
        m_target = name;
        const bool append = (mode & std::ios::app) != 0;
        if (append || !replace_whole_file) {
            // In place: through the walk, the file opened in the folder it reached.
            std::string refused;
            m_fd = suite_open_file(m_target, O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0666, &refused);
            if (m_fd < 0) {
                why = refused.empty() ? std::strerror(errno) : refused;
            }
            m_sync_on_close = true;
        } else {
            // The suite's whole-file write: a temporary beside the target, written here through
            // its own descriptor and committed (synced, renamed into place, the folder synced) by
            // close().
            m_replace = std::make_unique<SUITE_FILE_REPLACE>(m_target, SUITE_FILE_PERMISSIONS{0666, true});
            if (m_replace->open()) {
                m_fd = ::fcntl(m_replace->descriptor(), F_DUPFD_CLOEXEC, 0);
            }
            if (m_fd < 0) {
                why = m_replace->failed_step() != SUITE_FILE_REPLACE::STEP_NONE ? m_replace->failure_text()
                                                                                  : std::strerror(errno);
                m_replace.reset();
            }
            m_sync_on_close = false;
        }
        if (m_fd < 0) {
            m_target.clear();
            return false;
        }
        return start(gzip, member_name, buffer_kb, level, why);
    }

    // Writes into a duplicate of the caller's open file `fd`; the caller syncs and closes its own.
    bool open_descriptor(int fd, bool gzip, const char* member_name, int buffer_kb, int level, std::string& why)
    {
        if (m_fd >= 0 || fd < 0) {
            why = std::strerror(m_fd >= 0 ? EBUSY : EBADF);
            return false;
        }
        m_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (m_fd < 0) {
            why = std::strerror(errno);
            return false;
        }
        m_sync_on_close = false;
        return start(gzip, member_name, buffer_kb, level, why);
    }

    // The buffer and the gzip stream of a file just opened.
    bool start(bool gzip, const char* member_name, int buffer_kb, int level, std::string& why)
    {
        m_failed = false;
        m_written = 0;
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
                why = "the gzip stream cannot be started";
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
        // A file written in place is synced before it counts as written; a whole file is
        // synced by its commit, a caller's file by the caller.
        if (ok && m_sync_on_close && ::fsync(m_fd) != 0) {
            ok = false;
        }
        if (::close(m_fd) != 0) {
            ok = false;
        }
        m_fd = -1;
        if (m_replace != nullptr) {
            ok = ok && m_replace->commit();
            m_replace.reset();  // an uncommitted temporary is removed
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
        m_replace.reset();  // removes the temporary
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
    bool m_sync_on_close = false;  // written in place: synced before it counts as written
    bool m_gzip = false;
    bool m_failed = false;
    bool m_z_open = false;
    std::uint64_t m_written = 0;
    std::string m_target;
    std::unique_ptr<SUITE_FILE_REPLACE> m_replace;  // a whole-file write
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
    m_open_failure.clear();
    if (!m_buf->open(name, mode, gzip, gzip_member_name, buffer_kb, level, replace_whole_file, m_open_failure)) {
        m_name.clear();
        setstate(std::ios::failbit);
        return false;
    }
    m_name = name;
    return true;
}

bool QTL_ZOFSTREAM::open_descriptor(int fd, bool gzip, const char* gzip_member_name, int buffer_kb, int level)
{
    if (m_buf->is_open()) {
        setstate(std::ios::failbit);
        return false;
    }
    clear();
    m_open_failure.clear();
    m_name.clear();
    if (!m_buf->open_descriptor(fd, gzip, gzip_member_name, buffer_kb, level, m_open_failure)) {
        setstate(std::ios::failbit);
        return false;
    }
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

// The reading side keeps the rules of zlib's own gzip file reader, step for step, so that a
// file gives the same bytes and the same errors at the same places as it did through gzread:
// a file whose first two bytes are the gzip magic is a series of gzip members (bytes after a
// member that do not start another one are ignored), any other file is read as it is; output
// is made in steps of twice the input buffer, and a step that meets damaged data is dropped.
// Unlike gzread, the buffers and the inflate state are not made per file: a closed stream
// leaves them to the next one opened on the same thread.

namespace {

// Buffers and inflate state of one read: input of `size` bytes, output of twice that, the
// stream's own get area of `get_size`.
struct QTL_ZREAD_KIT
{
    std::size_t size = 0;
    std::size_t get_size = 0;
    std::unique_ptr<unsigned char[]> in;
    std::unique_ptr<unsigned char[]> out;
    std::unique_ptr<char[]> get;
    z_stream strm{};
    bool inflating = false;  // inflateInit2 done

    QTL_ZREAD_KIT(std::size_t size, std::size_t get_size)
        : size(size), get_size(get_size), in(std::make_unique_for_overwrite<unsigned char[]>(size)),
          out(std::make_unique_for_overwrite<unsigned char[]>(2 * size)),
          get(std::make_unique_for_overwrite<char[]>(get_size))
    {
    }
    ~QTL_ZREAD_KIT()
    {
        if (inflating) {
            inflateEnd(&strm);
        }
    }
    QTL_ZREAD_KIT(const QTL_ZREAD_KIT&) = delete;
    QTL_ZREAD_KIT& operator=(const QTL_ZREAD_KIT&) = delete;
};

// The kits of short files are kept, one per thread (at most about 170 KiB with a window);
// the buffers of a longer file cost little beside reading it.
constexpr std::size_t KEPT_KIT_SIZE = 32 * 1024;

// The thread's spare kit.  The holder goes at thread exit; a stream closed after that frees
// its kit.
struct QTL_ZREAD_SPARE
{
    std::unique_ptr<QTL_ZREAD_KIT> kit;
    ~QTL_ZREAD_SPARE();
};
thread_local bool t_spare_gone = false;
thread_local QTL_ZREAD_SPARE t_spare;
QTL_ZREAD_SPARE::~QTL_ZREAD_SPARE()
{
    t_spare_gone = true;
}

std::unique_ptr<QTL_ZREAD_KIT> take_kit(std::size_t size, std::size_t get_size)
{
    if (!t_spare_gone && t_spare.kit != nullptr && t_spare.kit->size >= size && t_spare.kit->get_size >= get_size) {
        return std::move(t_spare.kit);
    }
    return std::make_unique<QTL_ZREAD_KIT>(size, get_size);
}

void give_back_kit(std::unique_ptr<QTL_ZREAD_KIT> kit)
{
    if (kit != nullptr && !t_spare_gone && kit->size <= KEPT_KIT_SIZE &&
        (t_spare.kit == nullptr || t_spare.kit->size < kit->size)) {
        t_spare.kit = std::move(kit);
    }
}

}  // namespace

class QTL_ZISTREAMBUF : public std::streambuf
{
public:
    QTL_ZISTREAMBUF() = default;
    ~QTL_ZISTREAMBUF() override { close(); }

    bool open(const char* name)
    {
        if (m_fd >= 0 || name == nullptr) {
            return false;
        }
        // Only a regular file is read: a named pipe nobody writes, or a device that never ends,
        // is refused at once.
        struct stat st;
        const int fd = suite_file_open_read(name, &st);
        if (fd < 0) {
            return false;
        }
        // Buffers of 128 KiB (three times that in all), a smaller power of two for a smaller
        // file: a read of a short file then maps and clears no large blocks.
        unsigned buffer = 128 * 1024;
        while (buffer > 8 * 1024 && static_cast<std::uint64_t>(st.st_size) <= buffer / 2) {
            buffer /= 2;
        }
        m_fd = fd;
        m_want = buffer;
        // Filled before anything reads it.
        m_size = buffer < 64 * 1024 ? buffer : 64 * 1024;
        m_kit = take_kit(m_want, m_size);
        m_start = ::lseek(fd, 0, SEEK_CUR);
        if (m_start == -1) {
            m_start = 0;
        }
        m_direct = true;
        reset();
        m_error = false;
        setg(m_kit->get.get(), m_kit->get.get(), m_kit->get.get());
        return true;
    }

    bool is_open() const { return m_fd >= 0; }
    bool has_error() const { return m_error; }
    bool is_gzip()
    {
        if (m_fd < 0) {
            return false;
        }
        // Decided once the first bytes were looked at.
        if (gptr() == egptr() && tell() == 0) {
            underflow();
        }
        if (m_how == LOOK && m_have == 0) {
            (void)look();
        }
        return !m_direct;
    }

    void close()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
            give_back_kit(std::move(m_kit));
        }
        setg(nullptr, nullptr, nullptr);
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        if (m_fd < 0 || m_error) {
            return traits_type::eof();
        }
        char* const get = m_kit->get.get();
        const long n = read(get, m_size);
        if (n <= 0) {
            // Z_BUF_ERROR here means the compressed data ended early.
            if (n < 0 || m_err != Z_OK) {
                m_error = true;
            }
            setg(get, get, get);
            return traits_type::eof();
        }
        setg(get, get, get + n);
        return traits_type::to_int_type(*gptr());
    }

    std::streamsize xsgetn(char* s, std::streamsize n) override
    {
        const bool large = n >= 2 * static_cast<std::streamsize>(m_want);
        std::streamsize done = 0;
        while (done < n) {
            std::streamsize avail = egptr() - gptr();
            if (avail == 0 && n - done >= static_cast<std::streamsize>(m_size) && m_fd >= 0 && !m_error) {
                // A request of at least the get area's size goes to the caller's memory, not
                // through the get area; one of at least the output buffer's size straight from
                // the file.
                const long got = read(s + done, static_cast<std::size_t>(n - done), large);
                if (got <= 0) {
                    if (got < 0 || m_err != Z_OK) {
                        m_error = true;
                    }
                    break;
                }
                done += got;
                continue;
            }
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
        if (m_fd < 0 || !(which & std::ios::in)) {
            return pos_type(off_type(-1));
        }
        const off_type here = static_cast<off_type>(tell()) - static_cast<off_type>(egptr() - gptr());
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
        char* const get = m_kit->get.get();
        setg(get, get, get);
        const std::int64_t at = seek(static_cast<std::int64_t>(target));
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
    enum HOW { LOOK, COPY, GZIP };

    bool serious_error() const { return m_err != Z_OK && m_err != Z_BUF_ERROR; }

    void set_error(int err)
    {
        if (err != Z_OK && err != Z_BUF_ERROR) {
            m_have = 0;
        }
        m_err = err;
    }

    void reset()
    {
        m_have = 0;
        m_eof = false;
        m_how = LOOK;
        m_seek = false;
        set_error(Z_OK);
        m_pos = 0;
        m_kit->strm.avail_in = 0;
    }

    // Reads up to `len` bytes into `buf` (stopping early only at the end of the file).
    int load(unsigned char* buf, unsigned len, unsigned& have)
    {
        const unsigned max = (static_cast<unsigned>(-1) >> 2) + 1;
        ssize_t ret = 0;
        have = 0;
        do {
            unsigned get = len - have;
            if (get > max) {
                get = max;
            }
            ret = ::read(m_fd, buf + have, get);
            if (ret <= 0) {
                break;
            }
            have += static_cast<unsigned>(ret);
        } while (have < len);
        if (ret < 0) {
            set_error(Z_ERRNO);
            return -1;
        }
        if (ret == 0) {
            m_eof = true;
        }
        return 0;
    }

    // Tops the input buffer up, its unread bytes moved to its start.
    int avail()
    {
        z_stream& strm = m_kit->strm;
        if (serious_error()) {
            return -1;
        }
        if (!m_eof) {
            unsigned char* const in = m_kit->in.get();
            if (strm.avail_in != 0) {
                std::memmove(in, strm.next_in, strm.avail_in);
            }
            unsigned got = 0;
            if (load(in + strm.avail_in, m_want - strm.avail_in, got) == -1) {
                return -1;
            }
            strm.avail_in += got;
            strm.next_in = in;
        }
        return 0;
    }

    // At the start of the file or after a member: another gzip member, plain bytes (only
    // while no member was met), or the end.
    int look()
    {
        z_stream& strm = m_kit->strm;
        if (strm.avail_in < 2) {
            if (avail() == -1) {
                return -1;
            }
            if (strm.avail_in == 0) {
                return 0;
            }
        }
        if (strm.avail_in > 1 && strm.next_in[0] == 31 && strm.next_in[1] == 139) {
            if (!m_kit->inflating) {
                // Window bits 15 + 16: a gzip wrapper only.
                const unsigned avail_in = strm.avail_in;
                const Bytef* const next_in = strm.next_in;
                strm.zalloc = Z_NULL;
                strm.zfree = Z_NULL;
                strm.opaque = Z_NULL;
                if (inflateInit2(&strm, 15 + 16) != Z_OK) {
                    set_error(Z_MEM_ERROR);
                    return -1;
                }
                m_kit->inflating = true;
                strm.avail_in = avail_in;
                strm.next_in = const_cast<Bytef*>(next_in);
            }
            inflateReset(&strm);
            m_how = GZIP;
            m_direct = false;
            return 0;
        }
        if (!m_direct) {
            // Bytes after a gzip member that do not start another: ignored.
            strm.avail_in = 0;
            m_eof = true;
            m_have = 0;
            return 0;
        }
        // A plain file: what was read is output.
        m_next = m_kit->out.get();
        std::memcpy(m_next, strm.next_in, strm.avail_in);
        m_have = strm.avail_in;
        strm.avail_in = 0;
        m_how = COPY;
        m_direct = true;
        return 0;
    }

    // Inflates into the output space given, up to its end or the end of the member.
    int decompress()
    {
        z_stream& strm = m_kit->strm;
        int ret = Z_OK;
        const unsigned had = strm.avail_out;
        do {
            if (strm.avail_in == 0 && avail() == -1) {
                return -1;
            }
            if (strm.avail_in == 0) {
                set_error(Z_BUF_ERROR);  // the data ends early
                break;
            }
            ret = inflate(&strm, Z_NO_FLUSH);
            if (ret == Z_STREAM_ERROR || ret == Z_NEED_DICT) {
                set_error(Z_STREAM_ERROR);
                return -1;
            }
            if (ret == Z_MEM_ERROR || ret == Z_DATA_ERROR) {
                set_error(ret);
                return -1;
            }
        } while (strm.avail_out != 0 && ret != Z_STREAM_END);
        m_have = had - strm.avail_out;
        m_next = strm.next_out - m_have;
        if (ret == Z_STREAM_END) {
            m_how = LOOK;
        }
        return 0;
    }

    // Fills the output buffer with at least one byte unless the file ends.
    int fetch()
    {
        z_stream& strm = m_kit->strm;
        do {
            switch (m_how) {
            case LOOK:
                if (look() == -1) {
                    return -1;
                }
                if (m_how == LOOK) {
                    return 0;
                }
                break;
            case COPY:
                if (load(m_kit->out.get(), 2 * m_want, m_have) == -1) {
                    return -1;
                }
                m_next = m_kit->out.get();
                return 0;
            case GZIP:
                strm.avail_out = 2 * m_want;
                strm.next_out = m_kit->out.get();
                if (decompress() == -1) {
                    return -1;
                }
                break;
            }
        } while (m_have == 0 && (!m_eof || strm.avail_in != 0));
        return 0;
    }

    // Passes over `len` bytes of output, or to the end.
    int skip(std::int64_t len)
    {
        while (len != 0) {
            if (m_have != 0) {
                const unsigned n = static_cast<std::int64_t>(m_have) > len ? static_cast<unsigned>(len) : m_have;
                m_have -= n;
                m_next += n;
                m_pos += n;
                len -= n;
            } else if (m_eof && m_kit->strm.avail_in == 0) {
                break;
            } else if (fetch() == -1) {
                return -1;
            }
        }
        return 0;
    }

    // Up to `len` bytes (at most the output buffer's size); 0 at the end, -1 on an error.
    // `straight`: after what the output buffer holds, a plain file's bytes go straight from
    // the file to `buf`.
    long read(char* buf, std::size_t len, bool straight = false)
    {
        if (serious_error()) {
            return -1;
        }
        long got = 0;
        if (len != 0) {
            got = -2;
            if (m_seek) {
                m_seek = false;
                if (skip(m_skip) == -1) {
                    got = 0;
                }
            }
            if (got == -2) {
                got = 0;
                while (len != 0) {
                    if (straight && m_have == 0 && m_how == COPY && !m_eof) {
                        const unsigned ask = len < (1u << 30) ? static_cast<unsigned>(len) : 1u << 30;
                        unsigned n = 0;
                        if (load(reinterpret_cast<unsigned char*>(buf), ask, n) == -1) {
                            got = 0;
                            break;
                        }
                        buf += n;
                        len -= n;
                        got += static_cast<long>(n);
                        m_pos += static_cast<std::int64_t>(n);
                    } else if (m_have != 0) {
                        const std::size_t n = m_have < len ? m_have : len;
                        std::memcpy(buf, m_next, n);
                        m_next += n;
                        m_have -= static_cast<unsigned>(n);
                        len -= n;
                        buf += n;
                        got += static_cast<long>(n);
                        m_pos += static_cast<std::int64_t>(n);
                    } else if (m_eof && m_kit->strm.avail_in == 0) {
                        break;
                    } else if (fetch() == -1) {
                        got = 0;
                        break;
                    }
                }
            }
        }
        if (got == 0 && serious_error()) {
            return -1;
        }
        return got;
    }

    std::int64_t tell() const { return m_pos + (m_seek ? m_skip : 0); }

    // To output position `target`: directly in a plain file, else by inflating from the
    // start (backwards) or on from here, when next read.
    std::int64_t seek(std::int64_t target)
    {
        if (serious_error()) {
            return -1;
        }
        std::int64_t offset = target - m_pos;
        m_seek = false;
        if (m_how == COPY && m_pos + offset >= 0) {
            if (::lseek(m_fd, offset - static_cast<std::int64_t>(m_have), SEEK_CUR) == -1) {
                return -1;
            }
            m_have = 0;
            m_eof = false;
            m_seek = false;
            set_error(Z_OK);
            m_kit->strm.avail_in = 0;
            m_pos += offset;
            return m_pos;
        }
        if (offset < 0) {
            offset += m_pos;
            if (offset < 0) {
                return -1;
            }
            if (::lseek(m_fd, m_start, SEEK_SET) == -1) {
                return -1;
            }
            reset();
        }
        const unsigned n = static_cast<std::int64_t>(m_have) > offset ? static_cast<unsigned>(offset) : m_have;
        m_have -= n;
        m_next += n;
        m_pos += n;
        offset -= n;
        if (offset != 0) {
            m_seek = true;
            m_skip = offset;
        }
        return m_pos + offset;
    }

    int m_fd = -1;
    bool m_error = false;
    std::unique_ptr<QTL_ZREAD_KIT> m_kit;
    std::size_t m_size = 0;  // bytes asked for per refill of the get area

    // The reader's state, as zlib keeps it for a gzip file.
    unsigned m_want = 0;       // input buffer size
    off_t m_start = 0;         // where the file was opened
    HOW m_how = LOOK;
    bool m_direct = true;      // plain bytes so far (no gzip member met)
    bool m_eof = false;        // the file was read to its end
    int m_err = Z_OK;
    unsigned m_have = 0;       // output ready at m_next
    unsigned char* m_next = nullptr;
    std::int64_t m_pos = 0;    // output position
    bool m_seek = false;       // a pass of m_skip bytes waits for the next read
    std::int64_t m_skip = 0;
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
