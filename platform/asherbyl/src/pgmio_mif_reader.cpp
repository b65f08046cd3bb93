// Reader of memory initialisation files.
#include "pgmio_mif_reader.h"
#include "asherbyl_messages.h"

#include "fio.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

namespace {

// Upper limit handed to both file-reading calls in can_read_mif_file.
constexpr std::size_t MAX_MIF_FILE_BYTES = 512ull * 1024 * 1024;
// This caps WIDTH times DEPTH, so the packed image takes at most 2^30 / 8 bytes, which is 128 MiB.
constexpr std::uint64_t MAX_MIF_BITS = 1ull << 30;
// With the depth held to 2^30 as well, WIDTH times DEPTH stays at or below 2^46 and cannot
// overflow 64 bits.
constexpr unsigned MAX_MIF_WIDTH = 65536;
// Values read and words written over the whole file, in bits: a bound on the work that a
// file of overlapping entries can ask for.
constexpr std::uint64_t MAX_MIF_WORK_BITS = 4 * MAX_MIF_BITS;

enum TOKEN_KIND { T_WORD, T_EQUAL, T_SEMI, T_COLON, T_LBRACKET, T_RBRACKET, T_DOTDOT, T_END_OF_TEXT, T_BAD };

// For T_BAD the text is the wording of the error, not source text, and MIF_PARSER::unexpected
// posts it as it stands.
struct TOKEN
{
    TOKEN_KIND kind;
    std::string text;  // words: as written
    int line;
};

// Hands out one token per call with no way to push one back, so the parser must decide on each
// token as it gets it. The text is borrowed, need not end in a null character and must outlive the
// lexer.
class LEXER
{
public:
    LEXER(const char* text, std::size_t size) : m_p(text), m_n(size) {}

    int line() const { return m_line; }

    // The next token; T_BAD for a '%' comment that is never closed or a stray character.
    TOKEN next()
    {
        skip_space_and_comments();
        // An unclosed comment also leaves m_i at the end of the text, so this test must come
        // before the end test or the error would be reported as a truncated file.
        if (m_bad_comment)
            return {T_BAD, "an unterminated % comment", m_line};
        if (m_i >= m_n)
            return {T_END_OF_TEXT, "", m_line};
        const char c = m_p[m_i];
        const int line = m_line;
        // A minus sign belongs to a word only when a word character follows directly: "-5" is one
        // word, while "- 5" ends in T_BAD. A double minus never gets here, because it was skipped
        // as a comment.
        if (is_word_char(c) || (c == '-' && m_i + 1 < m_n && is_word_char(m_p[m_i + 1]))) {
            const std::size_t from = m_i++;
            while (m_i < m_n && is_word_char(m_p[m_i]))
                ++m_i;
            return {T_WORD, std::string(m_p + from, m_i - from), line};
        }
        ++m_i;
        switch (c) {
        case '=': return {T_EQUAL, "=", line};
        case ';': return {T_SEMI, ";", line};
        case ':': return {T_COLON, ":", line};
        case '[': return {T_LBRACKET, "[", line};
        case ']': return {T_RBRACKET, "]", line};
        case '.':
            // Word characters exclude the dot, so "0..F" splits into a word, T_DOTDOT and a word
            // without any spaces. A single dot falls through to T_BAD.
            if (m_i < m_n && m_p[m_i] == '.') {
                ++m_i;
                return {T_DOTDOT, "..", line};
            }
            break;
        default: break;
        }
        return {T_BAD, std::string("an unexpected character"), line};
    }

private:
    // The cast matters because std::isalnum is undefined for negative values, which a plain char
    // above 127 can have.
    static bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

    void skip_space_and_comments()
    {
        while (m_i < m_n) {
            const char c = m_p[m_i];
            if (c == '\n') {
                ++m_line;
                ++m_i;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
                ++m_i;
            } else if (c == '-' && m_i + 1 < m_n && m_p[m_i + 1] == '-') {
                // Stops on the newline without consuming it, so that the newline branch above
                // counts the line.
                while (m_i < m_n && m_p[m_i] != '\n')
                    ++m_i;
            } else if (c == '%') {
                ++m_i;
                while (m_i < m_n && m_p[m_i] != '%') {
                    // Newlines inside the comment are counted too, or every later error would name
                    // too low a line.
                    if (m_p[m_i] == '\n')
                        ++m_line;
                    ++m_i;
                }
                if (m_i >= m_n) {
                    // The flag is never reset and m_i stays at the end, so further calls to next()
                    // keep answering T_BAD.
                    m_bad_comment = true;
                    return;
                }
                ++m_i;
            } else {
                return;
            }
        }
    }

    const char* m_p;
    std::size_t m_n;
    std::size_t m_i = 0;
    int m_line = 1;
    bool m_bad_comment = false;
};

// Only the first argument is folded to upper case, so b must be written in capitals or nothing
// containing letters will match.
bool iequals(const std::string& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != b[i])
            return false;
    // Both strings must end together; otherwise "WID" would pass for "WIDTH".
    return i == a.size() && b[i] == '\0';
}

// The values double as the number base, except R_UNS: 11 is only a tag that keeps it apart from
// R_DEC, and parse_unsigned turns it into base 10.
enum RADIX { R_BIN = 2, R_OCT = 8, R_DEC = 10, R_UNS = 11, R_HEX = 16 };

// On an unknown word *radix keeps its previous value.
bool parse_radix(const std::string& word, RADIX* radix)
{
    if (iequals(word, "BIN")) *radix = R_BIN;
    else if (iequals(word, "OCT")) *radix = R_OCT;
    else if (iequals(word, "DEC")) *radix = R_DEC;
    else if (iequals(word, "UNS")) *radix = R_UNS;
    else if (iequals(word, "HEX")) *radix = R_HEX;
    else return false;
    return true;
}

// An unsigned number (addresses, WIDTH, DEPTH) in a radix; false when malformed or above 2^64 - 1.
bool parse_unsigned(const std::string& word, RADIX radix, std::uint64_t* value)
{
    const unsigned base = radix == R_UNS ? 10 : static_cast<unsigned>(radix);
    if (word.empty())
        return false;
    std::uint64_t v = 0;
    for (char c : word) {
        // Underscores only group digits: "12_34" reads as 1234.
        if (c == '_')
            continue;
        const int d = asherbyl_hex_digit(c);
        if (d < 0 || static_cast<unsigned>(d) >= base)
            return false;
        // Tests for overflow before multiplying, since the product itself would wrap. In base 10
        // with v = 1844674407370955161, a next digit of 5 gives exactly 2^64 - 1 and passes, while
        // 6 is refused.
        if (v > (UINT64_MAX - static_cast<unsigned>(d)) / base)
            return false;
        v = v * base + static_cast<unsigned>(d);
    }
    *value = v;
    return true;
}

// A data value of `width` bits as (width + 7) / 8 bytes, least significant first; null, or
// the error's text.  The time taken follows the length of the text and the width.
const char* parse_value(const std::string& word, RADIX radix, unsigned width, std::vector<unsigned char>* out)
{
    const std::size_t n_bytes = (width + 7) / 8;
    // The caller reuses one vector for all values, so old bits must be cleared here; the digit
    // loop at the end only ever sets bits.
    out->assign(n_bytes, 0);
    if (radix == R_DEC || radix == R_UNS) {
        bool negative = false;
        std::string digits = word;
        if (!digits.empty() && digits[0] == '-') {
            if (radix == R_UNS)
                return "a negative value in an unsigned radix";
            negative = true;
            digits.erase(0, 1);
        }
        std::uint64_t magnitude = 0;
        if (!parse_unsigned(digits, R_DEC, &magnitude))
            return "a value that is not a decimal number of at most 64 bits";
        std::uint64_t value = magnitude;
        // A negative value may reach the two's complement minimum, so width 8 takes -128 but not
        // -129. A positive one is checked as unsigned even in DEC, so width 8 takes 255 and
        // refuses 256. The width tests also keep the shift counts below 64.
        if (negative) {
            const std::uint64_t limit = width >= 64 ? (1ull << 63) : (1ull << (width - 1));
            if (magnitude > limit)
                return "a value wider than the memory's width";
            // Two's complement negation in 64 bits: a magnitude of 3 becomes 0xFFFFFFFFFFFFFFFD.
            value = ~magnitude + 1;
        } else if (width < 64 && magnitude >> width) {
            return "a value wider than the memory's width";
        }
        // Bytes past the eighth repeat the sign, so -1 fills a 100-bit word with ones. The k < 8
        // test also keeps the shift below 64.
        for (std::size_t k = 0; k < n_bytes; ++k)
            (*out)[k] = k < 8 ? static_cast<unsigned char>(value >> (8 * k)) : (negative ? 0xFF : 0x00);
        // Clears the bits above the width in the top byte: -1 at width 12 gives FF FF and then FF
        // 0F.
        if (width % 8)
            (*out)[n_bytes - 1] &= static_cast<unsigned char>((1u << (width % 8)) - 1);
        return nullptr;
    }
    const unsigned bits_per_digit = radix == R_BIN ? 1 : radix == R_OCT ? 3 : 4;
    std::string digits;
    for (char c : word) {
        if (c == '_')
            continue;
        const int d = asherbyl_hex_digit(c);
        if (d < 0 || static_cast<unsigned>(d) >= static_cast<unsigned>(radix))
            return "a digit outside the data radix";
        // Leading zeros are dropped so that "00FF" still fits 8 bits. What is kept is the digit's
        // value from 0 to 15, not its character.
        if (!digits.empty() || d != 0)
            digits.push_back(static_cast<char>(d));
    }
    if (word.empty() || word == "_")
        return "a value without digits";
    // The bytes are already zero, and returning here guarantees that digits[0] exists and is not
    // 0, as __builtin_clz is undefined for 0.
    if (digits.empty())
        return nullptr;  // zero
    // The leading digit counts only up to its highest set bit. Hex "1F" has 1 bit for the 1 and 4
    // for the F, so it needs 5 bits and fits a width of 5.
    const unsigned lead_bits = 32 - static_cast<unsigned>(__builtin_clz(static_cast<unsigned>(digits[0])));
    const std::uint64_t significant = static_cast<std::uint64_t>(digits.size() - 1) * bits_per_digit + lead_bits;
    if (significant > width)
        return "a value wider than the memory's width";
    // From the least significant digit up; every set bit lies below `significant`.
    std::uint64_t bit = 0;
    // An octal digit can straddle two bytes, which is why each bit works out its own byte: the
    // third digit from the right covers bits 6 to 8.
    for (std::size_t i = digits.size(); i-- > 0; bit += bits_per_digit)
        for (unsigned b = 0; b < bits_per_digit; ++b)
            if ((static_cast<unsigned>(digits[i]) >> b) & 1u)
                (*out)[(bit + b) / 8] |= static_cast<unsigned char>(1u << ((bit + b) % 8));
    return nullptr;
}

inline unsigned get_bit(const unsigned char* p, std::uint64_t k)
{
    return (p[k / 8] >> (k % 8)) & 1u;
}

// The other seven bits of the byte are kept, which matters where two words share a byte.
inline void put_bit(unsigned char* p, std::uint64_t k, unsigned b)
{
    const auto mask = static_cast<unsigned char>(1u << (k % 8));
    p[k / 8] = static_cast<unsigned char>(b ? (p[k / 8] | mask) : (p[k / 8] & ~mask));
}

// Copies n bits from bit s of src to bit d of dst (least significant bit first); the two
// ranges do not overlap.  Whole bytes are moved a byte at a time.
void copy_bits(unsigned char* dst, std::uint64_t d, const unsigned char* src, std::uint64_t s, std::uint64_t n)
{
    // Single bits first, until the destination sits on a byte boundary. With d = 12 and n = 12,
    // four bits bring d to 16 and leave exactly one whole byte.
    for (; n > 0 && d % 8 != 0; --n)
        put_bit(dst, d++, get_bit(src, s++));
    const std::uint64_t whole = n / 8;
    // The source position has moved along with the loop above, so its alignment can only be judged
    // now.
    if (s % 8 == 0) {
        std::memcpy(dst + d / 8, src + s / 8, static_cast<std::size_t>(whole));
    } else {
        // Bits s .. s + 7 lie in bytes s / 8 and s / 8 + 1, both inside the source range.
        const unsigned shift = static_cast<unsigned>(s % 8);
        const unsigned char* p = src + s / 8;
        unsigned char* q = dst + d / 8;
        // With shift 3, bits 3 to 7 of p[0] become the low five bits of the result and bits 0 to 2
        // of p[1] its top three.
        for (std::uint64_t k = 0; k < whole; ++k, ++p)
            q[k] = static_cast<unsigned char>((p[0] >> shift) | (p[1] << (8 - shift)));
    }
    d += 8 * whole;
    s += 8 * whole;
    // The last bits, at most seven, go singly so that whatever follows them in the destination
    // byte is left alone.
    for (n %= 8; n > 0; --n)
        put_bit(dst, d++, get_bit(src, s++));
}

}  // namespace

namespace {

// Parses one text in a single pass: the header fixes the geometry, parse() then sizes the image,
// and the content is stored straight into it. Each step returns false on the first error, which
// has been posted by then if m_report is set, and callers just pass the false on.
class MIF_PARSER
{
public:
    MIF_PARSER(const char* text, std::size_t size, const std::string& name, bool report)
        : m_lexer(text, size), m_name(name), m_report(report)
    {
    }

    // On failure *data may hold a partly filled image while *width and *depth are untouched, so
    // the caller must discard the data.
    bool parse(std::vector<unsigned char>* data, unsigned* width, std::uint64_t* depth)
    {
        if (!parse_header())
            return false;
        // Words are packed with no padding between them: width 12 and depth 3 make 36 bits, held
        // in 5 bytes. The zero fill is what addresses never named in the content read as.
        const std::uint64_t bits = static_cast<std::uint64_t>(m_width) * m_depth;
        data->assign(static_cast<std::size_t>((bits + 7) / 8), 0);
        m_data = data;
        if (!parse_content())
            return false;
        *width = m_width;
        *depth = m_depth;
        return true;
    }

private:
    void syntax(int line, const char* what)
    {
        if (m_report)
            asherbyl_post_error(ASHERBYL_MSG_MIF_SYNTAX_ERROR, line, m_name, what);
    }

    // Reports the lexer's end of text or bad token; false in every case.
    bool unexpected(const TOKEN& t, const char* what)
    {
        // The lexer's own findings take precedence over the caller's wording, so a stray character
        // is reported as such and not as a missing symbol.
        if (t.kind == T_END_OF_TEXT) {
            if (m_report)
                asherbyl_post_error(ASHERBYL_MSG_MIF_TRUNCATED, m_name);
        } else if (t.kind == T_BAD) {
            syntax(t.line, t.text.c_str());
        } else {
            syntax(t.line, what);
        }
        return false;
    }

    // The token is consumed whether it matches or not; that is harmless because a mismatch ends
    // the parse.
    bool expect(TOKEN_KIND kind, const char* what)
    {
        const TOKEN t = m_lexer.next();
        return t.kind == kind ? true : unexpected(t, what);
    }

    // Statements may come in any order, and a repeated one replaces the earlier value. Returns
    // true only once CONTENT BEGIN has been consumed, leaving the lexer at the first entry.
    bool parse_header()
    {
        bool have_width = false, have_depth = false;
        for (;;) {
            const TOKEN key = m_lexer.next();
            if (key.kind != T_WORD)
                return unexpected(key, "a header statement or CONTENT was expected");
            if (iequals(key.text, "CONTENT")) {
                if (!have_width || !have_depth) {
                    syntax(key.line, "WIDTH and DEPTH must be given before CONTENT");
                    return false;
                }
                const TOKEN begin = m_lexer.next();
                if (begin.kind != T_WORD || !iequals(begin.text, "BEGIN"))
                    return unexpected(begin, "BEGIN was expected after CONTENT");
                return true;
            }
            if (!expect(T_EQUAL, "'=' was expected"))
                return false;
            const TOKEN value = m_lexer.next();
            if (value.kind != T_WORD)
                return unexpected(value, "a value was expected");
            std::uint64_t number = 0;
            if (iequals(key.text, "WIDTH")) {
                // WIDTH and DEPTH are read as decimal whatever radix the file declares; the two
                // radix statements affect the content only.
                if (!parse_unsigned(value.text, R_DEC, &number) || number == 0 || number > MAX_MIF_WIDTH) {
                    syntax(value.line, "WIDTH must be a decimal number from 1 to 65536");
                    return false;
                }
                m_width = static_cast<unsigned>(number);
                have_width = true;
            } else if (iequals(key.text, "DEPTH")) {
                // No upper limit is tested here, because it depends on a width that may not have
                // been read yet.
                if (!parse_unsigned(value.text, R_DEC, &number) || number == 0) {
                    syntax(value.line, "DEPTH must be a decimal number above 0");
                    return false;
                }
                m_depth = number;
                have_depth = true;
            } else if (iequals(key.text, "ADDRESS_RADIX")) {
                if (!parse_radix(value.text, &m_address_radix)) {
                    syntax(value.line, "the address radix must be BIN, OCT, DEC, UNS or HEX");
                    return false;
                }
            } else if (iequals(key.text, "DATA_RADIX")) {
                if (!parse_radix(value.text, &m_data_radix)) {
                    syntax(value.line, "the data radix must be BIN, OCT, DEC, UNS or HEX");
                    return false;
                }
            } else {
                syntax(key.line, "the header statement is unknown");
                return false;
            }
            if (!expect(T_SEMI, "';' was expected after the header statement"))
                return false;
            // Runs after each statement, so it works whichever of the two comes last. The depth is
            // tested alone first, so the product is only formed when it cannot overflow. At width
            // 8 a depth of 134217728 gives exactly 2^30 bits and passes.
            if (have_width && have_depth && (m_depth > MAX_MIF_BITS || m_width * m_depth > MAX_MIF_BITS)) {
                if (m_report)
                    asherbyl_post_error(ASHERBYL_MSG_MIF_TOO_LARGE, m_name,
                                        static_cast<unsigned long long>(m_depth) * m_width,
                                        static_cast<unsigned long long>(MAX_MIF_BITS));
                return false;
            }
        }
    }

    bool parse_address(const TOKEN& t, std::uint64_t* address)
    {
        if (t.kind != T_WORD)
            return unexpected(t, "an address was expected");
        if (!parse_unsigned(t.text, m_address_radix, address)) {
            syntax(t.line, "the address is not a number of the address radix");
            return false;
        }
        // The last valid address is m_depth - 1: with a depth of 256, hex FF passes and 100 is
        // refused. Later subtractions from m_depth rely on this.
        if (*address >= m_depth) {
            if (m_report)
                asherbyl_post_error(ASHERBYL_MSG_MIF_ADDRESS_RANGE, t.line, m_name,
                                    static_cast<unsigned long long>(*address),
                                    static_cast<unsigned long long>(m_depth));
            return false;
        }
        return true;
    }

    // The address must already be below m_depth, as nothing is checked here. At width 12, word 1
    // starts at bit 12, in the middle of byte 1.
    void store(std::uint64_t address, const std::vector<unsigned char>& value)
    {
        copy_bits(m_data->data(), address * m_width, value.data(), 0, m_width);
    }

    // Counts `bits` more bits of work (values read, words written); false, with the error
    // posted, once the file asks for more than the reader does for any file.
    bool account(std::uint64_t bits, int line)
    {
        // The sum runs over the whole file, not per entry. A single call adds at most 2^30 and
        // parsing stops at the first refusal, so it cannot wrap.
        m_work_bits += bits;
        if (m_work_bits <= MAX_MIF_WORK_BITS)
            return true;
        if (m_report)
            asherbyl_post_error(ASHERBYL_MSG_MIF_TOO_MUCH_DATA, line, m_name,
                                static_cast<unsigned long long>(MAX_MIF_WORK_BITS));
        return false;
    }

    // Each turn of the loop handles one entry, an address or a range followed by its values.
    // Entries may overlap, and the later one wins.
    bool parse_content()
    {
        std::vector<unsigned char> value;
        for (;;) {
            TOKEN t = m_lexer.next();
            // END can be tested before the address because N is not a digit in any of the radixes.
            if (t.kind == T_WORD && iequals(t.text, "END")) {
                // The closing ';' is optional.
                const TOKEN semi = m_lexer.next();
                if (semi.kind == T_SEMI || semi.kind == T_END_OF_TEXT)
                    return true;
                return unexpected(semi, "';' was expected after END");
            }
            std::uint64_t first = 0, last = 0;
            bool range = false;
            if (t.kind == T_LBRACKET) {
                range = true;
                // The calls must run in this order, since each takes the next token; || guarantees
                // that and stops at the first failure.
                if (!parse_address(m_lexer.next(), &first) || !expect(T_DOTDOT, "'..' was expected") ||
                    !parse_address(m_lexer.next(), &last) || !expect(T_RBRACKET, "']' was expected"))
                    return false;
                if (last < first) {
                    syntax(t.line, "the address range is reversed");
                    return false;
                }
            } else if (!parse_address(t, &first)) {
                return false;
            }
            if (!expect(T_COLON, "':' was expected after the address"))
                return false;
            // Values go to consecutive words from `first`; over a range they repeat up to
            // `last`, and values beyond the range are not used.
            std::uint64_t n_values = 0;
            // n_values is the index of the value being read, and after the break the number of
            // values read.
            for (;; ++n_values) {
                const TOKEN v = m_lexer.next();
                if (v.kind == T_SEMI)
                    break;
                if (v.kind != T_WORD)
                    return unexpected(v, "a value or ';' was expected");
                // Charged before the value is parsed, and also for values beyond the range,
                // because parsing takes time even when nothing is stored.
                if (!account(m_width, v.line))
                    return false;
                if (const char* error = parse_value(v.text, m_data_radix, m_width, &value)) {
                    syntax(v.line, error);
                    return false;
                }
                // Written as a subtraction so that nothing can wrap; first is below m_depth. With
                // depth 16 and first 14 the limit is 1, so two values are stored and the third is
                // refused.
                if (!range && n_values > m_depth - 1 - first) {
                    if (m_report)
                        asherbyl_post_error(ASHERBYL_MSG_MIF_ADDRESS_RANGE, v.line, m_name,
                                            static_cast<unsigned long long>(first + n_values),
                                            static_cast<unsigned long long>(m_depth));
                    return false;
                }
                if (!range || n_values <= last - first)
                    store(first + n_values, value);
            }
            if (n_values == 0) {
                syntax(t.line, "the entry holds no value");
                return false;
            }
            if (range && n_values <= last - first) {
                // Repeat the words written so far until the range is full, doubling the copy.
                const std::uint64_t start = first * m_width;
                const std::uint64_t total = (last - first + 1) * m_width;
                // Only the words still to be filled are charged here, as the values read have been
                // charged already.
                if (!account(total - n_values * m_width, t.line))
                    return false;
                // Source and destination never overlap because n is at most `have`. For [0..6] at
                // width 8 with values A B, the copies are 16 and then 24 bits, giving A B A B A B
                // A.
                for (std::uint64_t have = n_values * m_width; have < total;) {
                    const std::uint64_t n = std::min(have, total - have);
                    copy_bits(m_data->data(), start + have, m_data->data(), start, n);
                    have += n;
                }
            }
        }
    }

    LEXER m_lexer;
    // A reference, so the caller's string must outlive the parser.
    const std::string& m_name;
    bool m_report;
    unsigned m_width = 0;
    std::uint64_t m_depth = 0;
    // Hexadecimal applies to addresses and data when the header names no radix.
    RADIX m_address_radix = R_HEX;
    RADIX m_data_radix = R_HEX;
    // Belongs to the caller; set by parse() once the header is known and before store() can run.
    std::vector<unsigned char>* m_data = nullptr;
    std::uint64_t m_work_bits = 0;
};

}  // namespace

PGMIO_MIF_READER::PGMIO_MIF_READER() : m_width(0), m_depth(0), m_valid(false) {}

PGMIO_MIF_READER::~PGMIO_MIF_READER() = default;

// Only the path changes. Results of an earlier read stay in place until the next read or clear().
void PGMIO_MIF_READER::set_file(const char* path)
{
    m_path = path != nullptr ? path : "";
}

void PGMIO_MIF_READER::set_file(const std::string& path)
{
    m_path = path;
}

void PGMIO_MIF_READER::set_file(const FIO_PATH& path)
{
    m_path = path.fullpath();
}

// The path is kept, which can_read_mif_file depends on: it clears first and then opens m_path.
void PGMIO_MIF_READER::clear()
{
    m_data.clear();
    m_width = 0;
    m_depth = 0;
    m_valid = false;
}

bool PGMIO_MIF_READER::read_mif_file()
{
    return can_read_mif_file(true);
}

// More than a test: on success the parsed image, width and depth stay in the reader. show_errors
// selects the file call as well as the parser's reporting.
bool PGMIO_MIF_READER::can_read_mif_file(bool show_errors)
{
    clear();
    std::string text;
    if (show_errors) {
        if (!asherbyl_read_input_file(m_path, MAX_MIF_FILE_BYTES, &text))
            return false;
    } else if (asherbyl_read_whole_file(m_path, MAX_MIF_FILE_BYTES, &text) != ASHERBYL_READ_OK) {
        return false;
    }
    return read_mif_text(text.data(), text.size(), m_path, show_errors);
}

// The name serves only for messages. After a failure the reader is empty, because the old content
// is cleared first and new content is set only at the end.
bool PGMIO_MIF_READER::read_mif_text(const char* text, std::size_t size, const std::string& name, bool show_errors)
{
    clear();
    // A null text of size 0 goes on to the parser, which never dereferences it and treats it as a
    // truncated file.
    if (text == nullptr && size != 0)
        return false;
    // Parsing into locals keeps a partly filled image out of the members.
    std::vector<unsigned char> data;
    unsigned width = 0;
    std::uint64_t depth = 0;
    MIF_PARSER parser(text, size, name, show_errors);
    if (!parser.parse(&data, &width, &depth))
        return false;
    m_data = std::move(data);
    m_width = width;
    m_depth = depth;
    m_valid = true;
    return true;
}
