#include "pgmio_cdf_ifile.h"

#include "fio.h"
#include "pgmio_cdf_internal.h"
#include "pgmio_decimal.h"
#include "suite_file_read.h"

#include <cctype>
#include <cerrno>
#include <cstdint>

#include <sys/stat.h>
#include <unistd.h>

PGMIO_CDF_IFILE::PGMIO_CDF_IFILE(const FIO_PATH& path, int kind) : m_kind(kind)
{
    // Only a regular file of at most MAX_FILE_SIZE bytes is read: a device or a pipe may never
    // end (or never begin), and no chain file is that large.
    struct stat st;
    m_fd = suite_file_open_read(path.fullpath().c_str(), &st);
    if (m_fd < 0)
        m_missing = errno == ENOENT || errno == ENOTDIR;
    else if (std::uint64_t(st.st_size) > MAX_FILE_SIZE)
    {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_fd < 0)
    {
        m_end = true;
        return;
    }
    // A block never larger than the file (and one byte more, so that the first read meets its
    // end): chain files are small, and a full block for each would be most of a read's work.
    const bool small = std::uint64_t(st.st_size) < BUFFER_SIZE;
    m_buffer.assign(small ? std::size_t(st.st_size) + 1 : std::size_t(BUFFER_SIZE), 0);
}

PGMIO_CDF_IFILE::~PGMIO_CDF_IFILE()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool PGMIO_CDF_IFILE::is_word_char(int kind, int c)
{
    if (c < 0)
        return false;
    if (std::isalnum(static_cast<unsigned char>(c)) != 0 && c < 0x80)
        return true;
    if (c == '-' || c == '_')
        return true;
    if (kind == KIND_JCF || kind == KIND_FCF)
        return c == '.' || c == '/' || c == ':' || c == '\\';
    return false;
}

int PGMIO_CDF_IFILE::get_raw_char()
{
    if (m_end)
        return -1;
    if (m_pos >= m_held)
    {
        ssize_t got = 0;
        do
            got = ::read(m_fd, m_buffer.data(), m_buffer.size());
        while (got < 0 && errno == EINTR);
        if (got < 0)
        {
            // A read error is no end of the file: the reader fails.
            m_failed = true;
            m_end = true;
            return -1;
        }
        m_held = static_cast<std::size_t>(got);
        m_pos = 0;
        m_total += m_held;
        if (m_held == 0)
        {
            m_end = true;
            return -1;
        }
        if (m_total > MAX_FILE_SIZE)
        {
            // The file grew while it was read.
            m_failed = true;
            m_end = true;
            return -1;
        }
    }
    const int c = static_cast<unsigned char>(m_buffer[m_pos++]);
    if (c == '\n')
        ++m_line_count;
    if (c == 0)
    {
        // No text file holds a NUL byte: the read fails on its line.
        m_failed = true;
        m_end = true;
        return -1;
    }
    return c;
}

int PGMIO_CDF_IFILE::get_char()
{
    for (;;)
    {
        int c;
        if (m_pushed)
        {
            m_pushed = false;
            c = m_pushed_char;
        }
        else
            c = get_raw_char();
        if (c < 0)
            return -1;
        if (!m_in_comment)
        {
            if (c != '/')
                return c;
            const int d = get_raw_char();
            if (d == '*')
            {
                m_in_comment = true;
                return ' ';
            }
            if (d >= 0)
            {
                m_pushed = true;
                m_pushed_char = d;
            }
            return '/';
        }
        // Inside a comment: drop everything up to "*/".
        if (c == '*')
        {
            const int d = get_raw_char();
            if (d == '/')
                m_in_comment = false;
            else if (d >= 0)
            {
                m_pushed = true;
                m_pushed_char = d;
            }
        }
    }
}

bool PGMIO_CDF_IFILE::read_token(std::string& token)
{
    token.clear();
    if (m_failed)
        return false;
    int c = get_char();
    while (c >= 0 && c != '"' && !is_word_char(m_kind, c))
        c = get_char();
    if (c < 0)
        return true;
    if (c == '"')
    {
        for (c = get_char(); c >= 0 && c != '"'; c = get_char())
        {
            if (token.size() >= MAX_TOKEN)
            {
                m_failed = true;
                return false;
            }
            token.push_back(static_cast<char>(c));
        }
        return true;
    }
    for (; is_word_char(m_kind, c); c = get_char())
    {
        if (token.size() >= MAX_TOKEN)
        {
            m_failed = true;
            return false;
        }
        token.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return true;
}

bool PGMIO_CDF_IFILE::read_number(std::uint32_t& value)
{
    value = 0;
    if (m_failed)
        return false;
    int c = get_char();
    while (c >= 0 && !is_word_char(m_kind, c))
        c = get_char();
    std::string word;
    for (; is_word_char(m_kind, c) && word.size() <= 10; c = get_char())
        word.push_back(static_cast<char>(c));
    return pgmio_decimal(word, value);
}
