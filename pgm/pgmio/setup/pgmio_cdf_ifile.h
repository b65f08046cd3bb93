// The token reader of the chain description files and the user parts file (PGMIO_CDF_IFILE).
//
// Words are runs of "a"-"z", "A"-"Z", "0"-"9", "-" and "_" (for the JCF and FCF kinds also
// ".", "/", ":" and "\"), lower-cased as read; a quoted token runs to the next double quote and
// keeps its case.  Every other character separates tokens; "/*" to "*/" is one separator (no
// nesting, an open comment runs to the end of the file).
//
// The input is distrusted: only a regular file of at most MAX_FILE_SIZE bytes is read, and
// anything else is refused at once without waiting on it (a FIFO nobody writes); a NUL
// byte, a token longer than MAX_TOKEN bytes, or a number that is not all digits or does not fit
// 32 bits, fails the call and marks the reader failed; the file is read
// in blocks of BUFFER_SIZE bytes (or of its own size and one byte when that is less), never
// whole.  Internal to the library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FIO_PATH;

class PGMIO_CDF_IFILE
{
public:
    enum KIND
    {
        KIND_CDF = 0,
        KIND_JCF = 1,
        KIND_FCF = 2,
        KIND_USER_PARTS = 3
    };
    static constexpr std::uint32_t BUFFER_SIZE = 500000;
    static constexpr std::size_t MAX_TOKEN = 32 * 1024;
    static constexpr std::uint64_t MAX_FILE_SIZE = 64ull * 1024 * 1024;

    PGMIO_CDF_IFILE(const FIO_PATH& path, int kind);
    ~PGMIO_CDF_IFILE();
    PGMIO_CDF_IFILE(const PGMIO_CDF_IFILE&) = delete;
    PGMIO_CDF_IFILE& operator=(const PGMIO_CDF_IFILE&) = delete;

    bool is_open() const { return m_fd >= 0; }
    // Whether a reader that did not open found no file at all (rather than one it refused).
    bool missing() const { return m_missing; }
    // True once a read found no more input.
    bool at_end() const { return m_end && !m_pushed; }
    // The number of line feeds read so far.
    unsigned line_count() const { return m_line_count; }
    bool failed() const { return m_failed; }

    // The next token ("" at the end); false (and failed) for an over-long token.
    bool read_token(std::string& token);
    std::string next() { std::string t; read_token(t); return t; }
    // The next word as a decimal number; false for anything but 1 to 10 digits of a 32-bit value.
    bool read_number(std::uint32_t& value);

    static bool is_word_char(int kind, int c);

private:
    // The next byte, or -1 at the end.
    int get_raw_char();
    // The next character with comments folded to one space, or -1 at the end.
    int get_char();

    int m_kind;
    int m_fd = -1;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_held = 0;
    std::uint64_t m_total = 0;
    unsigned m_line_count = 0;
    bool m_missing = false;
    bool m_end = false;
    bool m_in_comment = false;
    bool m_pushed = false;
    int m_pushed_char = 0;
    bool m_failed = false;
};
