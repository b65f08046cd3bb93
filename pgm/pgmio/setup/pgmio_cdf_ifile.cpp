#include "pgmio_cdf_ifile.h"

#include "fio.h"
#include "pgmio_cdf_internal.h"
#include "pgmio_decimal.h"

#include <cctype>
#include <cstdint>

#include <sys/stat.h>

PGMIO_CDF_IFILE::PGMIO_CDF_IFILE(const FIO_PATH& path, int kind) : m_kind(kind)
{
    // Only a regular file of at most MAX_FILE_SIZE bytes is read: a device or a pipe may never
    // end, and no chain file is that large.
    struct stat st;
    if (::stat(path.fullpath().c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        std::uint64_t(st.st_size) <= MAX_FILE_SIZE)
        m_in.open(path.fullpath(), std::ios::in | std::ios::binary);
    m_open = m_in.is_open();
    if (!m_open)
    {
        m_end = true;
        return;
    }
    // A block never larger than the file (and one byte more, so that the first read meets its
    // end): chain files are small, and a full block for each would be most of a read's work.
    m_in.seekg(0, std::ios::end);
    const std::streamoff size = m_in.tellg();
    m_in.seekg(0, std::ios::beg);
    m_in.clear();  // a stream that cannot seek is read from where it is
    const bool small = size >= 0 && std::uint64_t(size) < BUFFER_SIZE;
    m_buffer.assign(small ? std::size_t(size) + 1 : std::size_t(BUFFER_SIZE), 0);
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
        m_in.read(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
        m_held = static_cast<std::size_t>(m_in.gcount());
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
