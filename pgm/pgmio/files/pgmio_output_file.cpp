// Output files of the library: buffered side files and gzip-aware streams.
#include "pgmio_output_file.h"

#include "suite_file_replace.h"
#include "suite_path_walk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Gets bytes onto disk by two routes: a replacement file that takes the target's name only at
// commit, or an append to the target in place. PGMIO_OUTPUT_FILE gathers small writes in m_buffer,
// and flush() sends them to whichever of m_fd and m_replace is set; m_failed latches the first
// failure, so later calls stop early. PGMIO_OUTPUT_STREAM lets its base stream write through the
// replacement's descriptor, and close() finishes the stream, reads back, then commits. Both close
// functions take the failure cause from the replacement before they reset it.
bool pgmio_write_all(int fd, const void* bytes, std::size_t size)
{
    const char* data = static_cast<const char*>(bytes);
    while (size > 0)
    {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Zero bytes taken for a non-empty request would repeat forever, so it ends the loop, with
        // an errno set because the call itself left none.
        if (done == 0)
        {
            errno = ENOSPC;
            return false;
        }
        data += done;
        size -= std::size_t(done);
    }
    return true;
}

namespace
{
constexpr std::size_t BUFFER_BYTES = 32 * 1024;

// Every byte of the open file `fd` from its start, in pieces of at most 64 KiB.
bool read_back_file(int fd, const PGMIO_READ_BACK& read_back)
{
    std::vector<unsigned char> piece(64 * 1024);
    off_t offset = 0;
    for (;;)
    {
        // The explicit offset makes the read start at byte 0 wherever writing left the
        // descriptor's position.
        const ssize_t got = ::pread(fd, piece.data(), piece.size(), offset);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Zero marks the end of the file, so an empty file succeeds without one call of read_back.
        if (got == 0)
            return true;
        read_back(piece.data(), std::size_t(got));
        offset += got;
    }
}
} // namespace

PGMIO_OUTPUT_FILE::PGMIO_OUTPUT_FILE() = default;

PGMIO_OUTPUT_FILE::~PGMIO_OUTPUT_FILE()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // An uncommitted replacement removes its temporary on destruction.
}

bool PGMIO_OUTPUT_FILE::open(const std::string& path, bool append)
{
    // A failed replacement open leaves m_replace set, so close() has to run before this object can
    // be opened again.
    if (m_replace != nullptr || m_fd >= 0)
        return false;
    m_buffer.resize(BUFFER_BYTES);
    m_used = 0;
    m_refused.clear();
    if (append)
    {
        // Through the walk, as a whole-file write goes: a link is followed only where the
        // superuser's rule allows it, and the file itself is opened without following one.
        m_fd = suite_open_file(path, O_WRONLY | O_APPEND | O_CREAT, 0666, &m_refused);
        m_failed = m_fd < 0;
        if (m_failed && m_refused.empty())
            m_refused = pgmio_error_cause(errno);
    }
    else
    {
        m_replace = std::make_unique<SUITE_FILE_REPLACE>(path);
        m_failed = !m_replace->open();
        m_refused = pgmio_file_cause(*m_replace);
    }
    return !m_failed;
}

bool PGMIO_OUTPUT_FILE::flush()
{
    if (m_failed)
        return false;
    if (m_used == 0)
        return true;
    const bool ok = m_fd >= 0 ? pgmio_write_all(m_fd, m_buffer.data(), m_used)
                              : (m_replace != nullptr && m_replace->write(m_buffer.data(), m_used));
    // The buffer counts as empty even after a failure; its bytes are not tried again.
    m_used = 0;
    m_failed = !ok;
    return ok;
}

bool PGMIO_OUTPUT_FILE::write(const void* data, std::size_t size)
{
    if (m_failed)
        return false;
    const char* bytes = static_cast<const char*>(data);
    // With 32000 bytes held, a write of 1000 would reach 33000, past 32768, so the 32000 go out
    // first and the 1000 start a fresh buffer.
    if (m_used + size > m_buffer.size())
    {
        if (!flush())
            return false;
        // Data at least as large as the buffer skip it; the flush above has already sent the older
        // bytes, which keeps the order.
        if (size >= m_buffer.size())
        {
            const bool ok = m_fd >= 0 ? pgmio_write_all(m_fd, bytes, size) : m_replace->write(bytes, size);
            m_failed = !ok;
            return ok;
        }
    }
    std::memcpy(m_buffer.data() + m_used, bytes, size);
    m_used += size;
    return true;
}

bool PGMIO_OUTPUT_FILE::close()
{
    bool ok = flush();
    if (m_fd >= 0)
    {
        // Appended in place: on the disk before it counts as written.
        ok = ok && ::fsync(m_fd) == 0;
        // The close call stands first in the expression so that the descriptor is released even
        // when the flush or sync failed.
        ok = (::close(m_fd) == 0) && ok;
        m_fd = -1;
    }
    else if (m_replace != nullptr)
    {
        if (ok)
        {
            ok = m_replace->commit();
            if (!ok && m_refused.empty())
                m_refused = pgmio_file_cause(*m_replace);
        }
        else
            m_replace->abandon();
    }
    else
        ok = false;
    m_replace.reset();
    m_failed = true;
    return ok;
}

PGMIO_OUTPUT_STREAM::PGMIO_OUTPUT_STREAM() = default;

PGMIO_OUTPUT_STREAM::~PGMIO_OUTPUT_STREAM()
{
    discard();
}

bool PGMIO_OUTPUT_STREAM::open(const std::string& path, bool gzip, int buffer_kb)
{
    m_refused.clear();
    if (m_replace != nullptr)
    {
        setstate(std::ios::failbit);
        return false;
    }
    m_replace = std::make_unique<SUITE_FILE_REPLACE>(path);
    if (!m_replace->open())
    {
        m_refused = pgmio_file_cause(*m_replace);
        m_replace.reset();
        setstate(std::ios::failbit);
        return false;
    }
    // The stream writes the temporary through its descriptor; the replacement commits it.
    if (!QTL_ZOFSTREAM::open_descriptor(m_replace->descriptor(), gzip, nullptr, buffer_kb))
    {
        m_replace.reset();
        return false;
    }
    return true;
}

bool PGMIO_OUTPUT_STREAM::close(const PGMIO_READ_BACK& read_back)
{
    if (m_replace == nullptr)
        return QTL_ZOFSTREAM::close();
    // The stream must finish first, or bytes it still holds would be absent from both the
    // read-back and the commit.
    bool ok = QTL_ZOFSTREAM::close();
    ok = ok && (!read_back || read_back_file(m_replace->descriptor(), read_back)) && m_replace->commit();
    if (!ok && m_refused.empty())
        m_refused = pgmio_file_cause(*m_replace);
    m_replace.reset();
    if (!ok)
        setstate(std::ios::badbit);
    return ok;
}

void PGMIO_OUTPUT_STREAM::discard()
{
    // The stream lets go before the replacement whose descriptor it writes through is destroyed.
    QTL_ZOFSTREAM::discard();
    m_replace.reset();
}

std::string pgmio_file_in_message(const std::string& path, const std::string& refused)
{
    // With path "a.rbf" and cause "Permission denied" the result is "a.rbf: Permission denied".
    return refused.empty() ? path : path + ": " + refused;
}

std::string pgmio_error_cause(int error)
{
    char buffer[256];
    // The returned pointer need not be buffer; either way the text is copied into the string
    // before buffer goes out of scope.
    return ::strerror_r(error, buffer, sizeof buffer);
}

std::string pgmio_folder_cause(const std::string& folder, int error)
{
    // Walks to the folder again only to learn whether the way there is refused; a walk that fails
    // without a refusal falls back to the caller's errno.
    SUITE_PATH_WALK walk;
    if (walk.to_folder(folder) != 0 && !walk.refused().empty())
        return walk.refused();
    return pgmio_error_cause(error);
}

std::string pgmio_file_cause(const SUITE_FILE_REPLACE& file)
{
    if (file.failed_step() == SUITE_FILE_REPLACE::STEP_NONE)
        return std::string();
    if (!file.refused().empty())
        return file.refused();
    if (!file.stopped().empty())
        return file.stopped();
    return pgmio_error_cause(file.failed_errno());
}

bool pgmio_replace_file(const std::string& path, const void* data, std::size_t size,
                        SUITE_FILE_PERMISSIONS permissions, std::string* cause)
{
    SUITE_FILE_REPLACE file(path, permissions);
    const bool written = file.open() && file.write(data, size) && file.commit();
    if (cause != nullptr)
        *cause = written ? std::string() : pgmio_file_cause(file);
    return written;
}
