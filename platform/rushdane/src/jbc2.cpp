// The STAPL compiler: tokens, one statement at a time, symbol and name checks, and the
// byte-code writer (format 2).
//
// Byte-code layout written here (32-bit big-endian fields): a 68-byte header
//   0 "JAM\1"  4 action table  8 procedure table  12 string table  16 note strings
//   20 note table  24 symbol table  28 data section  32 code section  36 debug section (0)
//   40 CRC offset  44 code size  48 action count  52 procedure count  56 reserved
//   60 note count  64 symbol count
// then the string table (symbol, action, procedure and data-block names), the note strings,
// the note table (key, value offsets), the action table (name offset, description offset or
// 0xFFFFFFFF, offset of its procedure list in the code section), the procedure table (name
// offset, code offset, 1 for a data block), the symbol table (attributes, name offset,
// value, size), the data section, the code section and the CRC-16/X.25 of everything before
// it.  The code section holds one record per statement: opcode, line (32 bits), text length
// (16 bits) and the statement's tokens as text.
#include "jbc2.h"
#include "jbc2_test.h"

#include "asherbyl_crc.h"
#include "platform_file_write.h"
#include "suite_file_read.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Limits on what the text may ask for: data written out and names.
constexpr std::uint64_t MAX_INITIALISED_BITS = 1ull << 28;
// The largest size that the 32-bit size field of the symbol table can hold. constant_size refuses
// more, so the cast in declaration loses nothing.
constexpr std::uint64_t MAX_ARRAY_SIZE = 0xFFFFFFFFull;
constexpr std::size_t MAX_NAME = 32;
// 512 MiB of source. read_source lets its buffer grow to one byte more than this, which tells a
// file over the limit from one exactly at it.
constexpr std::uint64_t MAX_SOURCE_BYTES = 512ull << 20;
// Bound on m_depth, a single count that expressions and IF statements share: a parenthesis inside
// three nested IFs is counted on top of those three.
constexpr int MAX_NESTING = 64;

// The first character settles the kind, except that a number turns into T_WORD at its first
// letter. So 1234 is a T_NUMBER, 12AB a T_WORD and AB12 a T_NAME, and crc_statement has to take
// all three as a CRC value.
enum TOKEN_KIND
{
    T_END,
    T_NAME,
    T_NUMBER,
    T_WORD,  // digits followed by letters (the CRC value)
    T_STRING,
    T_HEX,   // $...
    T_BIN,   // #...
    T_ACA,   // @...
    T_PUNCT
};

// Characters of a token's text kept: what a statement's record holds of it at most.
constexpr std::size_t TOKEN_TEXT_KEPT = 0xFFFF;

// The digits view points into the source text, so a compressed array's token must not outlive the
// buffer given to LEXER. For other kinds the view stays empty, and text holds the whole spelling
// without the leading sign or the quotes.
struct TOKEN
{
    TOKEN_KIND kind = T_END;
    std::string text;  // of a compressed array, its first TOKEN_TEXT_KEPT digits only
    int line = 0;
    std::size_t offset = 0;  // of its first character in the source
    // A compressed array's digits where they are in the source, from the first to the last
    // (the line breaks between them included), and how many there are: decoded from there,
    // never copied whole.
    std::string_view digits;
    std::size_t n_digits = 0;
};

// Thrown by the lexer and by COMPILER, and turned by compile_text into the ERROR message and
// result 2. The first one ends the compilation, so state changed halfway, such as m_depth, need
// not be put back.
struct COMPILE_ERROR
{
    int line;
    std::string what;
};

// Names are compared without regard to case: the keys of the name, variable, block and label
// tables pass through here, while messages keep the spelling of the source. The cast to unsigned
// char is needed because toupper is undefined for negative values.
std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Character classes of literal digits (those of the "C" locale), by character.
enum : unsigned char
{
    C_HEX = 1,  // 0-9, A-F, a-f
    C_BIN = 2,  // 0, 1
    C_ACA = 4   // letters, digits, '_', '@'
};
// Built at compile time. The classes are bits of one byte, so '1' holds 1 + 2 + 4 = 7, 'F' holds 5
// and 'g' holds 4, and a test costs one lookup and one AND.
struct CHAR_CLASSES
{
    unsigned char of[256] = {};
    unsigned char hex_value[256] = {};
    unsigned char six_bit_value[256] = {};  // of a compressed array's character
    constexpr CHAR_CLASSES()
    {
        // Start with 63 everywhere, then overwrite digits, letters and '_'. That leaves '@' as the
        // one legal character with the value 63; '0' is 0, 'A' 10, 'Z' 35, 'a' 36, 'z' 61 and '_'
        // 62.
        for (int c = 0; c < 256; ++c)
            six_bit_value[c] = 63;
        for (int c = 0; c < 10; ++c)
            six_bit_value['0' + c] = static_cast<unsigned char>(c);
        for (int c = 0; c < 26; ++c)
        {
            six_bit_value['A' + c] = static_cast<unsigned char>(10 + c);
            six_bit_value['a' + c] = static_cast<unsigned char>(36 + c);
        }
        six_bit_value[static_cast<unsigned char>('_')] = 62;
        for (int c = '0'; c <= '9'; ++c)
        {
            of[c] = C_HEX | C_ACA;
            hex_value[c] = static_cast<unsigned char>(c - '0');
        }
        of[static_cast<unsigned char>('0')] |= C_BIN;
        of[static_cast<unsigned char>('1')] |= C_BIN;
        // This loop assigns with = and so must come before the one that adds C_HEX to A-F and a-f;
        // in the other order the hex bit would be wiped out. The digits above follow the same
        // order for C_BIN.
        for (int c = 'A'; c <= 'Z'; ++c)
        {
            of[c] = C_ACA;
            of[c + 'a' - 'A'] = C_ACA;
        }
        for (int c = 0; c < 6; ++c)
        {
            of['A' + c] |= C_HEX;
            of['a' + c] |= C_HEX;
            hex_value['A' + c] = hex_value['a' + c] = static_cast<unsigned char>(10 + c);
        }
        of[static_cast<unsigned char>('_')] = C_ACA;
        of[static_cast<unsigned char>('@')] = C_ACA;
    }
};
constexpr CHAR_CLASSES k_char_classes;

// The same for two characters at once, indexed by the first plus 256 times the second: the
// classes both have, and the twelve bits of a compressed array's two characters.
struct CHAR_PAIRS
{
    unsigned char classes[65536];
    std::uint16_t six_bit_value[65536];
    CHAR_PAIRS()
    {
        for (unsigned v = 0; v < 65536; ++v)
        {
            // The AND keeps a class bit only when both characters have it, so one lookup answers
            // for two characters.
            classes[v] = k_char_classes.of[v & 255u] & k_char_classes.of[v >> 8];
            // The first character gives the low six bits: for "BC" this is 11 | 12 << 6 = 779.
            six_bit_value[v] =
                static_cast<std::uint16_t>(k_char_classes.six_bit_value[v & 255u] | k_char_classes.six_bit_value[v >> 8] << 6);
        }
    }
};
// The tables are filled on the first call and kept. A function-local static is initialised once
// even when several threads arrive together.
const CHAR_PAIRS& char_pairs()
{
    static const CHAR_PAIRS pairs;
    return pairs;
}
// Builds the index byte by byte, so it does not depend on the machine's byte order. On a
// little-endian machine it equals a 16-bit load, which compressed_data uses to take four pairs out
// of one 64-bit word. The caller must make sure that two characters are there.
unsigned pair_at(const char* text)
{
    return unsigned(static_cast<unsigned char>(text[0])) | unsigned(static_cast<unsigned char>(text[1])) << 8;
}

// ---------------------------------------------------------------------------
// Tokens
// ---------------------------------------------------------------------------
class LEXER
{
public:
    // Keeps a view and copies nothing, so the text must stay in place as long as the lexer and the
    // compressed tokens it has returned are used.
    explicit LEXER(std::string_view text) : m_text(text) {}

    // The next token; T_END at the end of the text, again on every further call.
    TOKEN next_token()
    {
        {
            // Line and offset are taken after blanks and comments are passed. An error therefore
            // names the token's own line, and the offset of a CRC statement is that of its first
            // letter, where the checksum stops.
            skip_blanks();
            TOKEN t;
            t.line = m_line;
            t.offset = m_pos;
            if (m_pos >= m_text.size())
                return t;
            const char c = m_text[m_pos];
            if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
            {
                t.kind = T_NAME;
                while (m_pos < m_text.size() &&
                       (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_'))
                    t.text += m_text[m_pos++];
                if (t.text.size() > MAX_NAME)
                    throw COMPILE_ERROR{t.line, "name longer than 32 characters"};
            }
            else if (std::isdigit(static_cast<unsigned char>(c)))
            {
                // Letters are read along with digits, so 12AB is one token and not a number
                // followed by a name. A T_WORD is refused by primary, so its one use is as a CRC
                // value.
                t.kind = T_NUMBER;
                while (m_pos < m_text.size() && std::isalnum(static_cast<unsigned char>(m_text[m_pos])))
                {
                    if (!std::isdigit(static_cast<unsigned char>(m_text[m_pos])))
                        t.kind = T_WORD;
                    t.text += m_text[m_pos++];
                }
            }
            else if (c == '"')
            {
                t.kind = T_STRING;
                ++m_pos;
                // There are no escape sequences. A line end stops the search too, so a missing
                // quote is reported on the line where the string starts and does not swallow the
                // lines after it.
                while (m_pos < m_text.size() && m_text[m_pos] != '"' && m_text[m_pos] != '\n')
                    t.text += m_text[m_pos++];
                if (m_pos >= m_text.size() || m_text[m_pos] != '"')
                    throw COMPILE_ERROR{t.line, "unterminated string"};
                ++m_pos;
            }
            else if (c == '$' || c == '#' || c == '@')
            {
                t.kind = c == '$' ? T_HEX : c == '#' ? T_BIN : T_ACA;
                ++m_pos;
                // When no digit follows the sign, literal leaves the text empty and the position
                // just past the sign; the test below turns that into an error.
                literal(&t, t.kind == T_HEX ? C_HEX : t.kind == T_BIN ? C_BIN : C_ACA);
                if (t.text.empty())
                    throw COMPILE_ERROR{t.line, std::string("no digits after '") + c + "'"};
            }
            else
            {
                t.kind = T_PUNCT;
                static const char* const pairs[] = {"==", "!=", "<=", ">=", "&&", "||", "<<", ">>", ".."};
                // Start with the single character and let a two-character operator replace it. The
                // entries all differ, so their order does not matter, and at the last character of
                // the text compare sees one character and matches none.
                t.text = std::string(1, c);
                for (const char* p : pairs)
                    if (m_text.compare(m_pos, 2, p) == 0)
                        t.text = p;
                if (std::string("=;,[]():+-*/%&|^~!<>.").find(c) == std::string::npos)
                    throw COMPILE_ERROR{t.line, std::string("unexpected character '") + c + "'"};
                m_pos += t.text.size();
            }
            return t;
        }
    }

private:
    // A single quote starts a comment that runs to the line end. The line end itself is left in
    // place, so that the first branch counts it and m_line stays right.
    void skip_blanks()
    {
        while (m_pos < m_text.size())
        {
            const char c = m_text[m_pos];
            if (c == '\n')
            {
                ++m_line;
                ++m_pos;
            }
            else if (c == '\'')
            {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
            }
            else if (std::isspace(static_cast<unsigned char>(c)))
                ++m_pos;
            else
                return;
        }
    }

    // Digits of a literal: blanks and line ends before the first; between digits only a
    // break that holds a line end (long literals are written over several lines).
    void literal(TOKEN* t, unsigned char digit_class)
    {
        const auto allowed = [digit_class](char ch) {
            return (k_char_classes.of[static_cast<unsigned char>(ch)] & digit_class) != 0;
        };
        // Looks ahead with p and a separate line count. m_pos and m_line move only once a digit is
        // known to follow; otherwise the blanks are left to skip_blanks, which would count the
        // same line ends a second time.
        std::size_t p = m_pos;
        int lines = 0;
        while (p < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[p])))
            lines += m_text[p++] == '\n';
        if (p >= m_text.size() || !allowed(m_text[p]))
            return;
        m_pos = p;
        m_line += lines;
        const char* const text = m_text.data();
        const std::size_t size = m_text.size();
        const bool compressed = t->kind == T_ACA;
        const std::size_t first_digit = m_pos;
        bool reserved = compressed;  // a compressed array's text is kept only in part
        for (;;)
        {
            const std::size_t from = m_pos;
            std::size_t at = m_pos;
            // Eight characters a step while all eight are digits, then one at a time.
            const unsigned char* const pairs = char_pairs().classes;
            const auto of = [text, pairs](std::size_t i) { return pairs[pair_at(text + i)]; };
            // The ANDed lookups cover characters at to at + 7, and the digit bit survives only if
            // all eight have it. The loop below finishes the run, so a literal of 19 digits takes
            // two steps of eight and then three single ones.
            while (size - at >= 8 && (of(at) & of(at + 2) & of(at + 4) & of(at + 6) & digit_class) != 0)
                at += 8;
            while (at < size && allowed(text[at]))
                ++at;
            m_pos = at;
            if (compressed)
            {
                // n_digits counts digits alone, while the view spans the breaks between them too.
                // For "@ab", a line end and "cd", n_digits is 4 and the view is five characters
                // long.
                t->n_digits += m_pos - from;
                if (t->text.size() < TOKEN_TEXT_KEPT)
                    t->text.append(text + from, std::min(m_pos - from, TOKEN_TEXT_KEPT - t->text.size()));
                t->digits = m_text.substr(first_digit, m_pos - first_digit);
            }
            else
                t->text.append(text + from, m_pos - from);
            p = m_pos;
            lines = 0;
            while (p < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[p])))
                lines += m_text[p++] == '\n';
            // A break without a line end finishes the literal: $12 and then 34 on the next line
            // give 1234, but "$12 34" on one line is the literal 12 followed by the number 34. The
            // blanks looked at are not consumed here.
            if (lines == 0 || p >= m_text.size() || !allowed(m_text[p]))
                return;
            // A literal over several lines: room for the rest of the text at most, taken once,
            // so that its digits are not copied again as the text grows.
            if (!reserved)
            {
                t->text.reserve(t->text.size() + (size - p));
                reserved = true;
            }
            m_pos = p;
            m_line += lines;
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
};

// ---------------------------------------------------------------------------
// Program
// ---------------------------------------------------------------------------
struct SYMBOL
{
    std::string name;
    // Bits set by declaration: 0x04 for an initial value, 0x08 for an array, 0x10 for INTEGER.
    // compressed_data adds 0x02.
    unsigned attributes;
    // The initial value of a scalar. For an array with data, write() puts the data's offset in the
    // data section into the table in its place.
    std::uint32_t value;
    // The number of elements, 1 for a scalar. For a compressed array it is the byte count of the
    // compressed data instead.
    std::uint32_t size;
    std::vector<unsigned char> data;
};

struct VARIABLE
{
    bool is_integer;
    bool is_array;
};

// Serves both PROCEDURE and DATA blocks. A DATA block's code stays empty, because statement
// refuses executable statements there, so its code offset is the same as that of the block after
// it.
struct PROCEDURE
{
    std::string name;
    bool is_data;
    std::vector<std::string> uses;
    int line;
    std::vector<unsigned char> code;
};

struct ACTION
{
    std::string name;
    std::string description;
    bool has_description;
    std::vector<std::string> procedures;
    // The procedure list as written to the code section: names joined by commas, with OPTIONAL or
    // RECOMMENDED after a blank.
    std::string list_text;
    int line;
};

// A use of a name that may be defined further down. Uses are collected while parsing and resolved
// by run() once the whole text is read, so the line is kept here for the error message.
struct REFERENCE
{
    std::string name;
    int line;
    enum
    {
        PROC,
        PROC_OR_DATA,
        LABEL
    } kind;
};

// These words cannot be names or labels, and render writes them in upper case. State and function
// names are not in the set, so a variable may be called IDLE or INT.
const std::set<std::string>& keywords()
{
    static const std::set<std::string> words = {
        "ACTION", "BOOLEAN", "CALL",   "CAPTURE", "COMPARE", "CRC",     "CYCLES",  "DATA",   "DRSCAN",  "DRSTOP",
        "ENDDATA", "ENDPROC", "EXIT",  "EXPORT",  "FOR",     "FREQUENCY", "GOTO", "IF",      "INTEGER", "IRSCAN",
        "IRSTOP", "LET",     "NEXT",   "NOTE",    "OPTIONAL", "POSTDR", "POSTIR", "PREDR",   "PREIR",   "PRINT",
        "PROCEDURE", "RECOMMENDED", "STATE", "STEP", "THEN",  "TO",      "USEC",   "USES",   "WAIT"};
    return words;
}

const std::set<std::string>& state_names()
{
    static const std::set<std::string> states = {
        "RESET",    "IDLE",    "DRSELECT", "DRCAPTURE", "DRSHIFT", "DREXIT1", "DRPAUSE", "DREXIT2", "DRUPDATE",
        "IRSELECT", "IRCAPTURE", "IRSHIFT", "IREXIT1",  "IRPAUSE", "IREXIT2", "IRUPDATE"};
    return states;
}

// Known as functions only when "(" follows; primary treats the bare word as a variable.
const std::set<std::string>& functions()
{
    static const std::set<std::string> names = {"INT", "LOG2", "SQRT", "CEIL", "FLOOR"};
    return names;
}

class COMPILER
{
public:
    explicit COMPILER(std::string_view text) : m_text(text), m_lexer(text) {}

    // Compiles; throws COMPILE_ERROR.  Fills the CRC facts.
    std::vector<unsigned char> run()
    {
        // Each pass takes one statement or one label. After the CRC statement any further token is
        // an error, while blanks and comments may follow since they give no token.
        while (peek().kind != T_END)
        {
            if (m_crc_seen)
                throw COMPILE_ERROR{peek().line, "statement after the CRC statement"};
            statement(false);
        }
        // The end of the text is on the line after its last line end.
        const int end_line = peek().line;
        m_last_line = m_text.empty() || m_text.back() == '\n' ? end_line - 1 : end_line;
        if (m_current != nullptr)
            throw COMPILE_ERROR{std::max(m_last_line, 1),
                                m_current->is_data ? "DATA block without ENDDATA" : "PROCEDURE without ENDPROC"};
        // Names can be checked only now, with all blocks and labels known. The first unresolved
        // use in the order of the text is the one reported.
        for (const REFERENCE& r : m_references)
        {
            const std::string key = upper(r.name);
            if (r.kind == REFERENCE::LABEL)
            {
                if (m_labels.count(key) == 0)
                    throw COMPILE_ERROR{r.line, "unknown label " + r.name};
                continue;
            }
            const auto it = m_blocks.find(key);
            // USES may name a DATA block or a procedure; CALL and an action's list need a real
            // procedure. m_blocks gives the index into m_procedures, which tells the two apart.
            if (it == m_blocks.end() ||
                (r.kind == REFERENCE::PROC && m_procedures[it->second].is_data))
                throw COMPILE_ERROR{r.line, "unknown procedure " + r.name};
        }
        return write();
    }

    // These facts are meaningful after run() has returned. compile_text uses them to compare the
    // stated checksum with the computed one.
    bool crc_seen() const { return m_crc_seen; }
    int crc_line() const { return m_crc_line; }
    std::uint16_t crc_stated() const { return m_crc_stated; }
    std::size_t crc_offset() const { return m_crc_offset; }
    int last_line() const { return m_last_line; }

private:
    // ---- token access
    // Tokens are read as the parser needs them (at most two ahead).
    const TOKEN& peek(std::size_t ahead = 0)
    {
        // The reference returned stays valid until next() takes that token: adding at the end of a
        // deque does not move its elements. A caller that needs the token after next() must copy
        // it first.
        while (m_ahead.size() <= ahead)
            m_ahead.push_back(m_lexer.next_token());
        return m_ahead[ahead];
    }
    // The one place where a token leaves the queue, and so where the statement's text grows;
    // tokens only peeked at are not in it yet. For example, "let x=a+1;" becomes "LET x = a + 1
    // ;".
    TOKEN next()
    {
        peek();
        TOKEN t = std::move(m_ahead.front());
        m_ahead.pop_front();
        // A statement's text is used up to its first k_statement_text_kept characters: a long
        // token (an array's data) is taken only that far.
        if (m_statement_text.size() < k_statement_text_kept)
        {
            if (!m_statement_text.empty())
                m_statement_text += ' ';
            if (t.text.size() <= k_statement_text_kept)
                m_statement_text += render(t);
            else
                m_statement_text += render(TOKEN{t.kind, t.text.substr(0, k_statement_text_kept), t.line, t.offset, {}, 0});
        }
        return t;
    }
    static constexpr std::size_t k_statement_text_kept = TOKEN_TEXT_KEPT;
    static std::string render(const TOKEN& t)
    {
        switch (t.kind)
        {
        case T_NAME:
            // Keywords are brought to upper case in the record, other names keep the spelling of
            // the source.
            return keywords().count(upper(t.text)) ? upper(t.text) : t.text;
        case T_STRING:
            return "\"" + t.text + "\"";
        case T_HEX:
            return "$" + t.text;
        case T_BIN:
            return "#" + t.text;
        case T_ACA:
            return "@" + t.text;
        default:
            return t.text;
        }
    }
    static bool is_word(const TOKEN& t, const char* word) { return t.kind == T_NAME && upper(t.text) == word; }
    static bool is_punct(const TOKEN& t, const char* p) { return t.kind == T_PUNCT && t.text == p; }
    // Reports the line of the next token not yet taken. Where the fault belongs to a token already
    // consumed, the code saves that token's line and throws COMPILE_ERROR itself.
    [[noreturn]] void fail(const std::string& what) { throw COMPILE_ERROR{peek().line, what}; }
    void expect_punct(const char* p)
    {
        if (!is_punct(peek(), p))
            fail(std::string("'") + p + "' expected");
        next();
    }
    void expect_word(const char* w)
    {
        if (!is_word(peek(), w))
            fail(std::string(w) + " expected");
        next();
    }
    // Returns the name as spelled in the source; callers apply upper() when they use it as a key.
    std::string name()
    {
        if (peek().kind != T_NAME)
            fail("name expected");
        if (keywords().count(upper(peek().text)) != 0)
            fail("reserved word " + upper(peek().text) + " used as a name");
        return next().text;
    }
    std::string string_literal()
    {
        if (peek().kind != T_STRING)
            fail("text in double quotes expected");
        return next().text;
    }
    void end_statement() { expect_punct(";"); }

    // ---- names
    void declare_name(const std::string& n, int line)
    {
        // Actions, blocks and variables share this one set for the whole text, so no two of them
        // may have the same name. Labels are kept apart in m_labels and may repeat such a name.
        if (!m_names.insert(upper(n)).second)
            throw COMPILE_ERROR{line, "name " + n + " declared twice"};
    }
    // The reference points into a map, where adding other variables later does not move the entry.
    const VARIABLE& variable(const std::string& n, int line) const
    {
        const auto it = m_variables.find(upper(n));
        if (it == m_variables.end())
            throw COMPILE_ERROR{line, "undeclared name " + n};
        return it->second;
    }

    // ---- expressions: the value when constant
    std::optional<std::int64_t> expression(int level = 0)
    {
        // Operators from weakest to strongest, an index per strength. Comparison binds tighter
        // than "&", so a & b == c is read as a & (b == c), as in C.
        static const std::vector<std::vector<std::string>> levels = {
            {"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="}, {"<", "<=", ">", ">="}, {"<<", ">>"}, {"+", "-"},
            {"*", "/", "%"}};
        if (level == static_cast<int>(levels.size()))
            return unary();
        // Each level reads its operands one level up and then loops over its own operators. That
        // gives precedence and grouping from the left: 1 + 2 * 3 is 7, and 10 - 4 - 3 is (10 - 4)
        // - 3 = 3.
        std::optional<std::int64_t> left = expression(level + 1);
        for (;;)
        {
            const TOKEN& t = peek();
            if (t.kind != T_PUNCT ||
                std::find(levels[level].begin(), levels[level].end(), t.text) == levels[level].end())
                return left;
            const std::string op = next().text;
            const std::optional<std::int64_t> right = expression(level + 1);
            // An operand that is not constant makes the whole result unknown, but parsing goes on
            // so that syntax and names in the rest are still checked.
            if (!left || !right)
            {
                left.reset();
                continue;
            }
            const std::int64_t a = *left, b = *right;
            if ((op == "/" || op == "%") && b == 0)
                fail("division by zero");
            // Sums, differences, products and left shifts are done unsigned, since signed overflow
            // is undefined; they wrap to 64 bits. For the same reason shift counts outside 0 to 63
            // give 0, and INT64_MIN divided by -1 is handled apart.
            const std::uint64_t ua = static_cast<std::uint64_t>(a), ub = static_cast<std::uint64_t>(b);
            std::int64_t v = 0;
            if (op == "||") v = (a != 0) || (b != 0);
            else if (op == "&&") v = (a != 0) && (b != 0);
            else if (op == "|") v = a | b;
            else if (op == "^") v = a ^ b;
            else if (op == "&") v = a & b;
            else if (op == "==") v = a == b;
            else if (op == "!=") v = a != b;
            else if (op == "<") v = a < b;
            else if (op == "<=") v = a <= b;
            else if (op == ">") v = a > b;
            else if (op == ">=") v = a >= b;
            else if (op == "<<") v = b < 0 || b > 63 ? 0 : static_cast<std::int64_t>(ua << b);
            else if (op == ">>") v = b < 0 || b > 63 ? 0 : a >> b;
            else if (op == "+") v = static_cast<std::int64_t>(ua + ub);
            else if (op == "-") v = static_cast<std::int64_t>(ua - ub);
            else if (op == "*") v = static_cast<std::int64_t>(ua * ub);
            else if (op == "/") v = (a == INT64_MIN && b == -1) ? a : a / b;
            else v = (a == INT64_MIN && b == -1) ? 0 : a % b;
            left = v;
        }
    }
    std::optional<std::int64_t> unary()
    {
        // Every nesting (a parenthesis, a sign) passes here; deep nesting would exhaust the stack.
        struct DEPTH
        {
            int& depth;
            explicit DEPTH(int& d) : depth(d) { ++depth; }
            // Gives the level back on every way out of unary, so operands side by side, as in (1)
            // + (2), do not add up; only real nesting counts.
            ~DEPTH() { --depth; }
        } depth(m_depth);
        if (m_depth > MAX_NESTING)
            fail("expression nested too deeply");
        if (is_punct(peek(), "-") || is_punct(peek(), "!") || is_punct(peek(), "~"))
        {
            const std::string op = next().text;
            // A sign applies to another unary, so "- - 5" is 5. Signs bind tighter than all binary
            // operators, because unary sits above the last level.
            const std::optional<std::int64_t> v = unary();
            if (!v)
                return v;
            if (op == "-")
                return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(*v));
            return op == "!" ? std::int64_t(*v == 0) : ~*v;
        }
        return primary();
    }
    std::optional<std::int64_t> primary()
    {
        // A copy, because next() below removes the token that peek() refers to.
        const TOKEN t = peek();
        if (t.kind == T_NUMBER)
        {
            next();
            // The length is tested first, so stoull sees ten digits at most and cannot go out of
            // range. 4294967295 is accepted, 4294967296 is not.
            if (t.text.size() > 10 || std::stoull(t.text) > 0xFFFFFFFFull)
                throw COMPILE_ERROR{t.line, "number too large: " + t.text};
            return static_cast<std::int64_t>(std::stoull(t.text));
        }
        if (t.kind == T_HEX || t.kind == T_BIN)
        {
            // The value of a $ or # literal is not worked out here, so it does not count as
            // constant: it cannot serve as an array size or a scalar's initial value. Array
            // contents written this way are taken by array_data before they reach this point.
            next();
            return std::nullopt;
        }
        if (is_punct(t, "("))
        {
            next();
            const std::optional<std::int64_t> v = expression();
            expect_punct(")");
            return v;
        }
        if (t.kind == T_NAME && is_punct(peek(1), "(") && functions().count(upper(t.text)) != 0)
        {
            next();
            next();
            // The argument is parsed for its syntax and names. The call counts as not constant
            // even when its argument is, so LOG2(8) cannot be an array size.
            expression();
            expect_punct(")");
            return std::nullopt;
        }
        if (t.kind == T_NAME)
        {
            reference_variable(true);
            return std::nullopt;
        }
        fail("expression expected");
    }
    // A variable, an element or a range of an array.
    void reference_variable(bool allow_range)
    {
        // The token is copied for its line before name() takes it, so that an undeclared name is
        // reported where it stands.
        const TOKEN t = peek();
        const std::string n = name();
        const VARIABLE& v = variable(n, t.line);
        if (is_punct(peek(), "["))
        {
            if (!v.is_array)
                fail(n + " is not an array");
            next();
            expression();
            if (is_punct(peek(), ".."))
            {
                // The caller decides whether a range fits. The result variable of COMPARE is the
                // place that refuses one.
                if (!allow_range)
                    fail("a range is not allowed here");
                next();
                expression();
            }
            expect_punct("]");
        }
    }

    // ---- statements
    void statement(bool nested)
    {
        // Called by run() for each statement and again, with nested set, for the one after THEN. A
        // nested statement may not be a label, a block, a declaration, a NOTE, an ACTION or the
        // CRC statement; those words then fall through to executable, which refuses them.
        const TOKEN first = peek();
        // A nested statement keeps adding to the text of its IF, so that the single record written
        // for the IF holds both.
        if (!nested)
            m_statement_text.clear();
        if (first.kind != T_NAME)
            fail("statement expected");
        const std::string word = upper(first.text);

        // Labels
        if (!nested && is_punct(peek(1), ":"))
        {
            // A label is complete at its colon and takes no semicolon; the statement behind it is
            // read by the next call from run(). Label names must be unique over the whole text,
            // not just within one procedure.
            if (keywords().count(word) != 0)
                fail("reserved word " + word + " used as a label");
            if (m_current == nullptr || m_current->is_data)
                fail("label outside a procedure");
            if (!m_labels.insert(word).second)
                fail("label " + first.text + " defined twice");
            next();
            next();
            return;
        }
        if (word == "CRC" && !nested)
        {
            crc_statement();
            return;
        }
        if (!nested && (word == "NOTE" || word == "ACTION"))
        {
            if (m_current != nullptr)
                fail(word + " inside a block");
            word == "NOTE" ? note() : action();
            return;
        }
        if (!nested && (word == "PROCEDURE" || word == "DATA"))
        {
            block(word == "DATA");
            return;
        }
        if (!nested && (word == "ENDPROC" || word == "ENDDATA"))
        {
            // ENDPROC closes only a procedure and ENDDATA only a DATA block. Open FOR loops are
            // refused here, so no loop can reach from one procedure into the next.
            if (m_current == nullptr || m_current->is_data != (word == "ENDDATA"))
                fail(word + " without its block");
            if (!m_loops.empty())
                fail("FOR without NEXT");
            next();
            end_statement();
            // The block stays in m_procedures; only the pointer to the open block is cleared.
            m_current = nullptr;
            return;
        }
        if (!nested && (word == "BOOLEAN" || word == "INTEGER"))
        {
            // Declarations are handled before the test for executable statements below, which lets
            // a DATA block hold declarations and nothing that runs.
            if (m_current == nullptr)
                fail("declaration outside a DATA block or procedure");
            declaration(word == "INTEGER");
            return;
        }
        if (m_current == nullptr || m_current->is_data)
            fail("statement outside a procedure");
        // The order matters: executable consumes the tokens, which builds the statement's text,
        // and emit then writes that text. The line recorded is that of the first token, even when
        // the statement runs over several lines.
        executable(nested);
        emit(first.line, nested);
    }

    void emit(int line, bool nested)
    {
        // The call for the outermost IF writes the record; one here as well would put the inner
        // statement in twice.
        if (nested)
            return;
        unsigned char opcode = 0x40;
        std::vector<unsigned char>& code = m_current->code;
        // The same opcode is written for each executable statement; what tells them apart is the
        // text in the record.
        code.push_back(opcode);
        for (int i = 3; i >= 0; --i)
            code.push_back(static_cast<unsigned char>(static_cast<std::uint32_t>(line) >> (8 * i)));
        // Cut so that the length fits the 16-bit field. next() may have gone past the limit,
        // because it tests the length before it adds a token and not after.
        const std::string text = m_statement_text.substr(0, k_statement_text_kept);
        code.push_back(static_cast<unsigned char>(text.size() >> 8));
        code.push_back(static_cast<unsigned char>(text.size()));
        code.insert(code.end(), text.begin(), text.end());
    }

    void crc_statement()
    {
        const TOKEN crc = next();
        const TOKEN value = peek();
        if (value.kind != T_NUMBER && value.kind != T_WORD && value.kind != T_NAME)
            fail("CRC value expected");
        // At most four hexadecimal digits, tested before the conversion, so stoul below can
        // neither fail nor give more than 16 bits.
        if (value.text.size() > 4 || value.text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            fail("CRC value must be four hexadecimal digits");
        next();
        end_statement();
        m_crc_seen = true;
        m_crc_line = crc.line;
        // The checksum covers the source up to this offset, so the CRC statement and what comes
        // after it are outside the sum.
        m_crc_offset = crc.offset;
        m_crc_stated = static_cast<std::uint16_t>(std::stoul(value.text, nullptr, 16));
    }

    void note()
    {
        next();
        const std::string key = string_literal();
        const std::string value = string_literal();
        end_statement();
        // Notes keep the order of the text, and a key that appears twice is written twice.
        m_notes.push_back({key, value});
    }

    void action()
    {
        const int line = next().line;
        ACTION a;
        a.line = line;
        a.name = name();
        declare_name(a.name, line);
        a.has_description = peek().kind == T_STRING;
        if (a.has_description)
            a.description = string_literal();
        expect_punct("=");
        for (;;)
        {
            const TOKEN p = peek();
            const std::string proc = name();
            a.procedures.push_back(proc);
            // For "= ERASE, VERIFY optional" the text becomes "ERASE,VERIFY OPTIONAL". The plain
            // names are also kept as references, since the procedures may be defined further down.
            a.list_text += (a.list_text.empty() ? "" : ",") + proc;
            m_references.push_back({proc, p.line, REFERENCE::PROC});
            if (is_word(peek(), "OPTIONAL") || is_word(peek(), "RECOMMENDED"))
                a.list_text += " " + upper(next().text);
            if (!is_punct(peek(), ","))
                break;
            next();
        }
        end_statement();
        m_actions.push_back(a);
    }

    void block(bool is_data)
    {
        // The line is that of the PROCEDURE or DATA keyword, and a name declared twice is reported
        // there.
        const int line = next().line;
        if (m_current != nullptr)
            fail("block inside a block");
        PROCEDURE p;
        p.is_data = is_data;
        p.line = line;
        p.name = name();
        declare_name(p.name, line);
        if (!is_data && is_word(peek(), "USES"))
        {
            next();
            for (;;)
            {
                const TOKEN u = peek();
                p.uses.push_back(name());
                // The USES list may name a DATA block or a procedure, in the text before this
                // block or after it.
                m_references.push_back({p.uses.back(), u.line, REFERENCE::PROC_OR_DATA});
                if (!is_punct(peek(), ","))
                    break;
                next();
            }
        }
        end_statement();
        // The index is taken before push_back, so it is that of the block about to be added. Names
        // are unique by then, because declare_name has refused duplicates.
        m_blocks[upper(p.name)] = m_procedures.size();
        m_procedures.push_back(p);
        m_current = &m_procedures.back();
        m_loops.clear();
    }

    std::uint64_t constant_size()
    {
        // Saved before expression() moves on, so the error names the line where the size begins.
        const int line = peek().line;
        const std::optional<std::int64_t> v = expression();
        if (!v || *v <= 0 || static_cast<std::uint64_t>(*v) > MAX_ARRAY_SIZE)
            throw COMPILE_ERROR{line, "array size must be a constant from 1 to 4294967295"};
        return static_cast<std::uint64_t>(*v);
    }

    void declaration(bool is_integer)
    {
        // The symbol is put together here and added to m_symbols after its semicolon. The order of
        // declaration is then the order of the symbol table and of the data section.
        const int line = next().line;
        SYMBOL s;
        s.name = name();
        declare_name(s.name, line);
        const bool is_array = is_punct(peek(), "[");
        std::uint64_t size = 1;
        if (is_array)
        {
            next();
            size = constant_size();
            expect_punct("]");
        }
        // "BOOLEAN a[8] = $FF" gives 0x08 here and 0x04 below for the initial value, 0x0C in all.
        s.attributes = (is_array ? 0x08 : 0) | (is_integer ? 0x10 : 0);
        s.value = 0;
        s.size = static_cast<std::uint32_t>(size);
        if (is_punct(peek(), "="))
        {
            next();
            s.attributes |= 0x04;
            if (!is_array)
            {
                const int at = peek().line;
                const std::optional<std::int64_t> v = expression();
                if (!v)
                    throw COMPILE_ERROR{at, "initial value must be a constant"};
                if (!is_integer && *v != 0 && *v != 1)
                    throw COMPILE_ERROR{at, "a BOOLEAN holds 0 or 1"};
                // Stored as 32 bits in two's complement: -1 becomes 0xFFFFFFFF.
                s.value = static_cast<std::uint32_t>(*v);
            }
            else
                array_data(&s, is_integer, size);
        }
        end_statement();
        // The name becomes usable only after its own initial value is parsed, so "INTEGER x = x;"
        // fails with an undeclared name.
        m_variables[upper(s.name)] = {is_integer, is_array};
        m_symbols.push_back(std::move(s));
    }

    void array_data(SYMBOL* s, bool is_integer, std::uint64_t size)
    {
        if (peek().kind == T_HEX || peek().kind == T_BIN || peek().kind == T_ACA)
        {
            if (is_integer)
                fail("an INTEGER array takes a list of numbers");
            const TOKEN t = next();
            if (t.kind == T_ACA)
            {
                // The limit on initialised bits below does not apply here: the memory used follows
                // the number of digits in the source, not the declared size.
                compressed_data(s, t, size);
                return;
            }
            // A short literal can declare a huge array, and literal_data allocates by the declared
            // size: $0 for 4294967295 elements would take 512 MiB. The limit of 2^28 bits keeps
            // this at 32 MiB.
            if (size > MAX_INITIALISED_BITS)
                throw COMPILE_ERROR{t.line, "array too large"};
            literal_data(s, t, size);
            return;
        }
        // A list of numbers, element 0 first.
        std::vector<std::uint32_t> values;
        for (;;)
        {
            const int at = peek().line;
            const std::optional<std::int64_t> v = expression();
            if (!v)
                throw COMPILE_ERROR{at, "array values must be constants"};
            if (!is_integer && *v != 0 && *v != 1)
                throw COMPILE_ERROR{at, "a BOOLEAN holds 0 or 1"};
            values.push_back(static_cast<std::uint32_t>(*v));
            // Tested inside the loop, so a list that is too long stops at its first extra value
            // instead of being collected to the end.
            if (values.size() > size)
                throw COMPILE_ERROR{at, "more values than the array's " + std::to_string(size) + " elements"};
            if (!is_punct(peek(), ","))
                break;
            next();
        }
        if (values.size() != size)
            fail("the array has " + std::to_string(size) + " elements but " + std::to_string(values.size()) +
                 " values");
        if (is_integer)
        {
            // INTEGER elements are stored high byte first, unlike the bit arrays below: 258
            // becomes 00 00 01 02.
            for (std::uint32_t v : values)
                for (int i = 3; i >= 0; --i)
                    s->data.push_back(static_cast<unsigned char>(v >> (8 * i)));
            return;
        }
        // Allocated only after the count of values is known to equal size, so its length is
        // bounded by the source. The values 1, 0, 1 set bits 0 and 2 of word 0, which is 5, stored
        // as 05 00 00 00.
        std::vector<std::uint32_t> words((size + 31) / 32, 0);
        for (std::size_t k = 0; k < values.size(); ++k)
            if (values[k] != 0)
                words[k / 32] |= 1u << (k % 32);
        for (std::uint32_t w : words)
            for (int i = 0; i < 4; ++i)
                s->data.push_back(static_cast<unsigned char>(w >> (8 * i)));
    }

    // The bits of a hex or binary literal: the last digit holds bits 0 and up, digits go
    // towards the first.  Stored as 32-bit words, each least significant byte first, which is
    // the bits in order, eight to a byte.  A set bit at or past `size` is refused.
    static void literal_data(SYMBOL* s, const TOKEN& t, std::uint64_t size)
    {
        // Rounded up to whole 32-bit words: 12 bits take 4 bytes and 33 bits take 8.
        const std::size_t n_bytes = static_cast<std::size_t>((size + 31) / 32 * 4);
        s->data.assign(n_bytes, 0);
        unsigned char* data = s->data.data();
        const char* digits = t.text.data();
        const std::size_t n_digits = t.text.size();
        bool past = false;  // a set bit past the data's bytes
        if (t.kind == T_HEX)
        {
            // The value of the k-th digit from the end.
            const auto from_end = [digits, n_digits](std::size_t k) -> unsigned {
                return k_char_classes.hex_value[static_cast<unsigned char>(digits[n_digits - 1 - k])];
            };
            // Two digits to a byte, the later one in the low half.
            const std::size_t whole = std::min(n_digits / 2, n_bytes);
            // For $1A5 in a 12-bit array, whole is 1 and byte 0 becomes 5 | 10 << 4 = 0xA5. The
            // odd digit 1 is left to the loop below, which puts it into byte 1, giving A5 01 00
            // 00.
            for (std::size_t j = 0; j < whole; ++j)
                data[j] = static_cast<unsigned char>(from_end(2 * j) | from_end(2 * j + 1) << 4);
            for (std::size_t k = 2 * whole; k < n_digits; ++k)
            {
                const unsigned v = from_end(k);
                if (k / 2 < n_bytes)
                    data[k / 2] |= static_cast<unsigned char>(v << (4 * (k % 2)));
                else
                    past = past || v != 0;
            }
        }
        else
            for (std::size_t k = 0; k < n_digits; ++k)
                if (digits[n_digits - 1 - k] == '1')
                {
                    if (k / 8 < n_bytes)
                        data[k / 8] |= static_cast<unsigned char>(1u << (k % 8));
                    else
                        past = true;
                }
        // Bits from `size` up to the end of the last word.
        const std::size_t first = static_cast<std::size_t>(size / 8);
        // With size 12, byte 1 may use its low four bits, so data[1] >> 4 must be 0. When size is
        // a multiple of 32, first equals n_bytes, and the test of size % 8 keeps data[first] from
        // being read past the end.
        bool beyond = past || (size % 8 != 0 && (data[first] >> (size % 8)) != 0);
        for (std::size_t j = first + (size % 8 != 0 ? 1 : 0); j < n_bytes && !beyond; ++j)
            beyond = data[j] != 0;
        if (beyond)
            throw COMPILE_ERROR{t.line, "more data than the array's " + std::to_string(size) + " bits"};
    }

    // Six bits per character, least significant first; the stream's first 32 bits give the
    // expanded byte count, which must be the array's.  Decoded line by line where the digits
    // are in the source (what lies between the lines is no digit).
    void compressed_data(SYMBOL* s, const TOKEN& t, std::uint64_t size)
    {
        // Rounded down: six digits hold 36 bits and give 4 bytes, with the last 4 bits dropped.
        std::vector<unsigned char> bytes(t.n_digits * 6 / 8, 0);
        // Whole bytes as they fill; the bits of a last partial byte are dropped.
        std::size_t out = 0;
        std::uint32_t acc = 0;
        unsigned n_acc = 0;
        std::size_t left = t.n_digits;  // digits not yet decoded
        // One character's six bits.
        const auto put = [&bytes, &out, &acc, &n_acc](char c) {
            // New bits go above those still waiting in acc. After one digit 6 bits wait, after two
            // a byte leaves and 4 remain, after three 2 remain, and after four none, so three
            // bytes come out of four digits.
            acc |= std::uint32_t(k_char_classes.six_bit_value[static_cast<unsigned char>(c)]) << n_acc;
            n_acc += 6;
            if (n_acc >= 8)
            {
                if (out < bytes.size())
                    bytes[out++] = static_cast<unsigned char>(acc);
                acc >>= 8;
                n_acc -= 8;
            }
        };
        const auto is_digit = [](char c) { return (k_char_classes.of[static_cast<unsigned char>(c)] & C_ACA) != 0; };
        const CHAR_PAIRS& pairs = char_pairs();
        const auto digits_at = [&pairs](const char* c) { return pairs.classes[pair_at(c)] & C_ACA; };
        const char* at = t.digits.data();
        const char* const end = at + t.digits.size();
        while (at < end)
        {
            // The block loops need a byte boundary, that is, no bits waiting. After a line of 66
            // digits 4 bits wait, so the next two digits go through put() before the blocks take
            // over again.
            if (n_acc == 0)
            {
                if constexpr (std::endian::native == std::endian::little)
                {
                    // Eight digits from one load make six bytes, stored as eight: the two beyond
                    // are written again by what follows (four digits at least remain).
                    while (end - at >= 8 && left >= 12 &&
                           (digits_at(at) & digits_at(at + 2) & digits_at(at + 4) & digits_at(at + 6)) != 0)
                    {
                        std::uint64_t w;
                        std::memcpy(&w, at, sizeof(w));
                        // Each table entry holds the 12 bits of two characters, so the four shifts
                        // fill 48 bits with the first character lowest. Taking pairs straight from
                        // the loaded word gives the same indexes as pair_at only in little-endian
                        // order, hence the test above.
                        const std::uint64_t v = std::uint64_t(pairs.six_bit_value[w & 0xFFFFu]) |
                                                std::uint64_t(pairs.six_bit_value[(w >> 16) & 0xFFFFu]) << 12 |
                                                std::uint64_t(pairs.six_bit_value[(w >> 32) & 0xFFFFu]) << 24 |
                                                std::uint64_t(pairs.six_bit_value[w >> 48]) << 36;
                        // Needs eight bytes of room at out. At least 12 digits were left before
                        // this step, which make 9 bytes, so the store stays within the array.
                        std::memcpy(bytes.data() + out, &v, sizeof(v));
                        at += 8;
                        out += 6;
                        left -= 8;
                    }
                }
                // Four digits make three whole bytes.
                while (end - at >= 4 && (digits_at(at) & digits_at(at + 2)) != 0)
                {
                    // Four characters give 24 bits, the first one lowest. This loop also does the
                    // whole job on big-endian machines, and takes what the eight-digit loop
                    // leaves.
                    const std::uint32_t v = std::uint32_t(pairs.six_bit_value[pair_at(at)]) |
                                            std::uint32_t(pairs.six_bit_value[pair_at(at + 2)]) << 12;
                    bytes[out] = static_cast<unsigned char>(v);
                    bytes[out + 1] = static_cast<unsigned char>(v >> 8);
                    bytes[out + 2] = static_cast<unsigned char>(v >> 16);
                    at += 4;
                    out += 3;
                    left -= 4;
                }
                if (at >= end)
                    break;
            }
            // One at a time at a line's end, and while a byte is part filled (a line that ended
            // inside one); what lies between the lines is passed over.
            if (is_digit(*at))
            {
                put(*at);
                --left;
            }
            // Moves on for a digit and for a blank or line end alike; the latter add no bits, so a
            // byte may be split across two lines.
            ++at;
        }
        if (bytes.size() < 4)
            throw COMPILE_ERROR{t.line, "compressed array too short"};
        // Read low byte first. It takes four bytes, so a literal of five digits, which gives
        // three, is refused above.
        const std::uint64_t stated = std::uint64_t(bytes[0]) | (std::uint64_t(bytes[1]) << 8) |
                                     (std::uint64_t(bytes[2]) << 16) | (std::uint64_t(bytes[3]) << 24);
        // The declared size in bits is rounded up to bytes: 12 elements need a stated length of 2.
        if (stated != (size + 7) / 8)
            throw COMPILE_ERROR{t.line, "compressed array of " + std::to_string(stated) + " bytes, declared " +
                                            std::to_string(size) + " bits"};
        // The data after the four length bytes bounds what it can expand to: at most 255 bytes for
        // each started group of ten bits. With 14 bytes in all, 80 bits remain, giving (80 + 9) /
        // 10 = 8 groups and a limit of 2040.
        if (stated > ((bytes.size() - 4) * 8 + 9) / 10 * 255)
            throw COMPILE_ERROR{t.line, "compressed array shorter than its stated length allows"};
        // The array and initial-value bits that declaration set, plus 0x02, which is set nowhere
        // else and so marks the data as compressed.
        s->attributes = 0x0E;
        s->size = static_cast<std::uint32_t>(bytes.size());
        s->data = std::move(bytes);
    }

    void executable(bool nested)
    {
        const TOKEN first = peek();
        const std::string word = upper(first.text);
        if (word == "CALL")
        {
            next();
            const TOKEN p = peek();
            // The braces evaluate from left to right, so name() takes the token after its line was
            // saved in p. The procedure itself is looked up at the end of run().
            m_references.push_back({name(), p.line, REFERENCE::PROC});
        }
        else if (word == "GOTO")
        {
            next();
            const TOKEN l = peek();
            // Tested by kind alone and not through name(), since a reserved word can never have
            // been defined as a label and is refused when run() resolves the references.
            if (l.kind != T_NAME)
                fail("label expected");
            m_references.push_back({next().text, l.line, REFERENCE::LABEL});
        }
        else if (word == "IF")
        {
            next();
            expression();
            expect_word("THEN");
            // Counted by hand, because IF recurses through statement and not through unary. Both
            // share m_depth, so the stack stays bounded for any mix of the two.
            if (++m_depth > MAX_NESTING)
                fail("IF nested too deeply");
            statement(true);
            --m_depth;
            // The nested statement has already consumed the semicolon, so end_statement below must
            // not run for the IF.
            return;
        }
        else if (word == "FOR")
        {
            if (nested)
                fail("FOR inside IF");
            next();
            const TOKEN v = peek();
            const std::string n = name();
            const VARIABLE& var = variable(n, v.line);
            if (!var.is_integer || var.is_array)
                fail("FOR needs an INTEGER variable");
            expect_punct("=");
            expression();
            expect_word("TO");
            expression();
            if (is_word(peek(), "STEP"))
            {
                next();
                expression();
            }
            // The open loops form a stack of variable names, and NEXT must name the innermost:
            // after FOR i and FOR j, NEXT i is refused until NEXT j has come.
            m_loops.push_back(upper(n));
        }
        else if (word == "NEXT")
        {
            if (nested)
                fail("NEXT inside IF");
            next();
            const std::string n = name();
            if (m_loops.empty() || m_loops.back() != upper(n))
                fail("NEXT " + n + " without its FOR");
            m_loops.pop_back();
        }
        else if (word == "IRSCAN" || word == "DRSCAN")
        {
            next();
            expression();
            // After the length come any number of parts: a data expression, CAPTURE with a target,
            // or COMPARE with two expressions and the variable for the result.
            while (is_punct(peek(), ","))
            {
                next();
                if (is_word(peek(), "CAPTURE"))
                {
                    next();
                    reference_variable(true);
                }
                else if (is_word(peek(), "COMPARE"))
                {
                    next();
                    expression();
                    expect_punct(",");
                    expression();
                    expect_punct(",");
                    reference_variable(false);
                }
                else
                    expression();
            }
        }
        else if (word == "WAIT")
        {
            next();
            for (;;)
            {
                // A state name is tested first, so in WAIT a name such as IDLE means the state
                // even if a variable has that name. Anything else is a count that must be followed
                // by CYCLES or USEC.
                if (peek().kind == T_NAME && state_names().count(upper(peek().text)) != 0)
                    next();
                else
                {
                    expression();
                    if (is_word(peek(), "CYCLES") || is_word(peek(), "USEC"))
                        next();
                    else
                        fail("CYCLES or USEC expected");
                }
                if (!is_punct(peek(), ","))
                    break;
                next();
            }
        }
        else if (word == "STATE" || word == "IRSTOP" || word == "DRSTOP")
        {
            next();
            // STATE takes a path of states separated by blanks, IRSTOP and DRSTOP exactly one. The
            // loop body runs first, so at least one state is required.
            do
            {
                if (peek().kind != T_NAME || state_names().count(upper(peek().text)) == 0)
                    fail("JTAG state expected");
                next();
            } while (word == "STATE" && peek().kind == T_NAME);
        }
        else if (word == "EXIT")
        {
            next();
            expression();
        }
        else if (word == "PRINT")
        {
            next();
            for (;;)
            {
                if (peek().kind == T_STRING)
                    next();
                else
                    expression();
                if (!is_punct(peek(), ","))
                    break;
                next();
            }
        }
        else if (word == "EXPORT")
        {
            next();
            string_literal();
            expect_punct(",");
            expression();
        }
        else if (word == "PREIR" || word == "PREDR" || word == "POSTIR" || word == "POSTDR" || word == "FREQUENCY")
        {
            next();
            // These statements may stand without values, as in "FREQUENCY;", or take a list of
            // them.
            if (!is_punct(peek(), ";"))
            {
                expression();
                while (is_punct(peek(), ","))
                {
                    next();
                    expression();
                }
            }
        }
        else
        {
            // LET is optional: what is left is an assignment, with or without the word. A reserved
            // word that matched no branch above is refused here, before it is taken for a
            // variable.
            if (word == "LET")
                next();
            else if (keywords().count(word) != 0)
                fail(word + " is not allowed here");
            reference_variable(true);
            expect_punct("=");
            expression();
        }
        end_statement();
    }

    // ---- output
    std::vector<unsigned char> write() const
    {
        std::vector<unsigned char> strings;
        // Returns where the string starts, counted from the start of the string table and not of
        // the file. Strings end in a zero byte, and equal ones are not merged.
        auto add_string = [&](const std::string& s) {
            const std::uint32_t at = static_cast<std::uint32_t>(strings.size());
            strings.insert(strings.end(), s.begin(), s.end());
            strings.push_back(0);
            return at;
        };
        auto be32 = [](std::vector<unsigned char>& out, std::uint32_t v) {
            for (int i = 3; i >= 0; --i)
                out.push_back(static_cast<unsigned char>(v >> (8 * i)));
        };

        // The data section is the symbols' data in symbol order, copied once into the output.
        std::vector<unsigned char> symbol_table;
        std::size_t data_size = 0;
        for (const SYMBOL& s : m_symbols)
        {
            symbol_table.push_back(static_cast<unsigned char>(s.attributes));
            be32(symbol_table, add_string(s.name));
            std::uint32_t value = s.value;
            // With data, the value field is the offset within the data section. The final loop
            // over m_symbols must go in the same order as this one, or the offsets would point at
            // other symbols' data.
            if (!s.data.empty())
            {
                value = static_cast<std::uint32_t>(data_size);
                data_size += s.data.size();
            }
            be32(symbol_table, value);
            be32(symbol_table, s.size);
        }
        std::vector<unsigned char> code, procedure_table;
        for (const PROCEDURE& p : m_procedures)
        {
            be32(procedure_table, add_string(p.name));
            be32(procedure_table, static_cast<std::uint32_t>(code.size()));
            be32(procedure_table, p.is_data ? 1 : 0);
            code.insert(code.end(), p.code.begin(), p.code.end());
        }
        std::vector<unsigned char> action_table;
        for (const ACTION& a : m_actions)
        {
            be32(action_table, add_string(a.name));
            be32(action_table, a.has_description ? add_string(a.description) : 0xFFFFFFFFu);
            // The lists of the actions follow the procedures' code, in records shaped like those
            // of emit but with opcode 0xA0. The offset is taken before the record is added, so the
            // code must already hold the procedures.
            be32(action_table, static_cast<std::uint32_t>(code.size()));
            code.push_back(0xA0);
            be32(code, static_cast<std::uint32_t>(a.line));
            const std::string text = a.list_text.substr(0, 0xFFFF);
            code.push_back(static_cast<unsigned char>(text.size() >> 8));
            code.push_back(static_cast<unsigned char>(text.size()));
            code.insert(code.end(), text.begin(), text.end());
        }
        std::vector<unsigned char> note_strings, note_table;
        for (const auto& [key, value] : m_notes)
        {
            // Note offsets count from the start of the note strings, which are kept apart from the
            // string table.
            be32(note_table, static_cast<std::uint32_t>(note_strings.size()));
            note_strings.insert(note_strings.end(), key.begin(), key.end());
            note_strings.push_back(0);
            be32(note_table, static_cast<std::uint32_t>(note_strings.size()));
            note_strings.insert(note_strings.end(), value.begin(), value.end());
            note_strings.push_back(0);
        }

        // Room for the header, 17 fields of 4 bytes, filled in at the end when the offsets are
        // known.
        std::vector<unsigned char> out(68, 0);
        out.reserve(out.size() + strings.size() + note_strings.size() + note_table.size() + action_table.size() +
                    procedure_table.size() + symbol_table.size() + data_size + code.size() + 2);
        std::uint32_t fields[17] = {};
        // Notes the current end of the output as the part's offset and then appends it, so the
        // order of these calls is the order in the file.
        auto place = [&](int field, const std::vector<unsigned char>& part) {
            fields[field] = static_cast<std::uint32_t>(out.size());
            out.insert(out.end(), part.begin(), part.end());
        };
        place(3, strings);
        place(4, note_strings);
        place(5, note_table);
        place(1, action_table);
        place(2, procedure_table);
        place(6, symbol_table);
        fields[7] = static_cast<std::uint32_t>(out.size());
        for (const SYMBOL& s : m_symbols)
            out.insert(out.end(), s.data.begin(), s.data.end());
        place(8, code);
        fields[9] = 0;
        // Taken before the checksum is added, so it is both the checksum's offset and the number
        // of bytes it covers.
        fields[10] = static_cast<std::uint32_t>(out.size());
        fields[11] = static_cast<std::uint32_t>(code.size());
        fields[12] = static_cast<std::uint32_t>(m_actions.size());
        fields[13] = static_cast<std::uint32_t>(m_procedures.size());
        fields[15] = static_cast<std::uint32_t>(m_notes.size());
        fields[16] = static_cast<std::uint32_t>(m_symbols.size());
        out[0] = 'J';
        out[1] = 'A';
        out[2] = 'M';
        out[3] = 1;
        // Starts at 1 to leave the four magic bytes alone. The header must be complete before the
        // checksum below, which covers it.
        for (int f = 1; f < 17; ++f)
            for (int i = 0; i < 4; ++i)
                out[4 * f + i] = static_cast<unsigned char>(fields[f] >> (24 - 8 * i));
        static const ASHERBYL_CRC_ENGINE engine(0x8408u);
        const std::uint16_t crc = static_cast<std::uint16_t>(~engine.update(0xFFFFu, out.data(), out.size()));
        out.push_back(static_cast<unsigned char>(crc >> 8));
        out.push_back(static_cast<unsigned char>(crc));
        return out;
    }

    std::string_view m_text;
    LEXER m_lexer;
    // Tokens read but not yet taken. The lexer may be ahead of the parser, so errors take their
    // line from a token, not from the lexer.
    std::deque<TOKEN> m_ahead;
    std::string m_statement_text;
    int m_last_line = 0;
    int m_depth = 0;

    std::vector<std::pair<std::string, std::string>> m_notes;
    std::vector<ACTION> m_actions;
    std::deque<PROCEDURE> m_procedures;  // a deque: m_current stays valid as blocks are added
    // Upper-case block name to its index in m_procedures, for the checks at the end of run().
    std::map<std::string, std::size_t> m_blocks;
    std::vector<SYMBOL> m_symbols;
    std::map<std::string, VARIABLE> m_variables;
    std::set<std::string> m_names;
    std::set<std::string> m_labels;
    std::vector<REFERENCE> m_references;
    std::vector<std::string> m_loops;
    // The open block, or null between blocks. It decides which statements are allowed and where
    // emit writes.
    PROCEDURE* m_current = nullptr;

    bool m_crc_seen = false;
    int m_crc_line = 0;
    std::uint16_t m_crc_stated = 0;
    std::size_t m_crc_offset = 0;
};

// Lower case without leading zeros, so 0x00A1 comes out as "a1".
std::string hex(unsigned v)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%x", v);
    return text;
}

// Results: 0 for text with a matching CRC, 1 when the CRC is missing or differs, 2 for an error.
// The byte code is handed over for 0 and 1; on 2 *bytes is left as it was.
int compile_text(std::string_view text, std::vector<unsigned char>* bytes, std::string* message)
{
    std::string local;
    std::string& out = message != nullptr ? *message : local;
    out.clear();
    COMPILER compiler(text);
    std::vector<unsigned char> code;
    try
    {
        code = compiler.run();
    }
    catch (const COMPILE_ERROR& e)
    {
        out = "ERROR," + std::to_string(e.line) + ",0,0," + e.what;
        return 2;
    }
    catch (const std::bad_alloc&)
    {
        out = "ERROR,0,0,0,out of memory";
        return 2;
    }
    *bytes = std::move(code);
    if (!compiler.crc_seen())
    {
        // No CRC statement: the line named is the one after the last, where it would stand, with
        // zeros for the stated and the computed value.
        out = "CRC," + std::to_string(compiler.last_line() + 1) + ",0,0";
        return 1;
    }
    static const ASHERBYL_CRC_ENGINE engine(0x8408u);
    // The same engine and conditions as for the byte code, here over the source from its start to
    // the CRC statement. A differing sum gives a message such as "CRC,120,1f3,a07b": line, stated
    // value, computed value.
    const std::uint16_t computed = static_cast<std::uint16_t>(
        ~engine.update(0xFFFFu, reinterpret_cast<const unsigned char*>(text.data()), compiler.crc_offset()));
    if (computed != compiler.crc_stated())
    {
        out = "CRC," + std::to_string(compiler.crc_line()) + "," + hex(compiler.crc_stated()) + "," + hex(computed);
        return 1;
    }
    return 0;
}
}  // namespace

namespace
{
// State for the whole process, set by jbc2_test_fail and used up by whichever of the two public
// entry points is called next.
int g_fail_result = 0;
std::string g_fail_message;
unsigned g_fail_times = 0;
}  // namespace

void jbc2_test_fail(int result, const std::string& message, unsigned times)
{
    g_fail_result = result;
    g_fail_message = message;
    g_fail_times = times;
}

namespace
{
// A failure planted by jbc2_test_fail for this call: its message in *out, its result in *result.
bool take_planted_failure(std::string* out, int* result)
{
    // Each call uses up one planted failure; at zero the entry points work as usual again.
    if (g_fail_times == 0)
        return false;
    --g_fail_times;
    *out = g_fail_message;
    *result = g_fail_result;
    return true;
}
}  // namespace

namespace
{
// The whole file `source` into *text (allocated here, not filled before it is read): the size
// it has now in one read, what it may have grown by since in further reads.  False with the
// message set when it cannot be opened or read or is larger than the compiler takes.
bool read_source(const char* source, std::unique_ptr<char, decltype(&std::free)>* text, std::size_t* size,
                 std::string* message)
{
    const int fd = suite_file_open_read(source);
    if (fd < 0)
    {
        *message = std::string("ERROR,0,0,0,cannot read ") + source;
        return false;
    }
    struct stat st = {};
    // Used when the size is unknown, zero or over the limit. The loop below depends on what read
    // returns, so a wrong or changing size costs further reads and no data.
    std::size_t capacity = 65536;
    if (::fstat(fd, &st) == 0 && st.st_size > 0 && static_cast<std::uint64_t>(st.st_size) <= MAX_SOURCE_BYTES)
        capacity = static_cast<std::size_t>(st.st_size) + 1;  // one more: the end is seen in the first read
    std::size_t done = 0;
    bool ok = true;
    bool too_large = false;
    text->reset(static_cast<char*>(std::malloc(capacity)));
    while (ok && text->get() != nullptr)
    {
        if (done == capacity)
        {
            // The buffer can be full beyond the limit only at the last capacity, MAX_SOURCE_BYTES
            // + 1, so this ends the reading of a file that has no end.
            if (done > MAX_SOURCE_BYTES)
            {
                too_large = true;
                break;
            }
            capacity = static_cast<std::size_t>(std::min<std::uint64_t>(2 * std::uint64_t(capacity), MAX_SOURCE_BYTES + 1));
            char* grown = static_cast<char*>(std::realloc(text->get(), capacity));
            // The old block is still owned by *text after a failed realloc and is freed with it.
            // Leaving here keeps done equal to capacity, which the test after the loop reports as
            // out of memory.
            if (grown == nullptr)
                break;
            // realloc has already disposed of the old block, so the pointer is released first;
            // reset alone would free it a second time.
            text->release();
            text->reset(grown);
        }
        const ssize_t n = ::read(fd, text->get() + done, capacity - done);
        // A read interrupted by a signal is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        ok = n >= 0;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (too_large || done > MAX_SOURCE_BYTES)
    {
        *message = std::string("ERROR,0,0,0,file too large: ") + source;
        return false;
    }
    if (!ok)
    {
        *message = std::string("ERROR,0,0,0,cannot read ") + source;
        return false;
    }
    // After a normal end of file done is below capacity, because a full buffer is grown before the
    // next read. Equality therefore means that growing it failed.
    if (text->get() == nullptr || done == capacity)
    {
        *message = "ERROR,0,0,0,out of memory";
        return false;
    }
    *size = done;
    return true;
}
}  // namespace

// Compiles the file source into the file target; the three unnamed arguments are ignored. Adds
// result 3, for files that cannot be read or written, to those of compile_text. With result 1 the
// byte code is still written, so the caller must look at the result and not at whether the file
// exists.
int jbc2_compile(const char* source, const char* target, int, int, int, std::string* message)
{
    std::string local;
    std::string& out = message != nullptr ? *message : local;
    out.clear();
    if (int planted = 0; take_planted_failure(&out, &planted))
        return planted;
    if (source == nullptr || target == nullptr)
    {
        out = "ERROR,0,0,0,no file named";
        return 3;
    }
    std::unique_ptr<char, decltype(&std::free)> text(nullptr, &std::free);
    std::size_t text_size = 0;
    if (!read_source(source, &text, &text_size, &out))
        return 3;
    std::vector<unsigned char> bytes;
    const int result = compile_text(std::string_view(text.get(), text_size), &bytes, &out);
    // The byte code holds its own copy of the data, so the source, which may be large, is freed
    // before the file is written.
    text.reset();
    if (result == 2)
        return result;
    // A compiler's output is taken by its caller at once: written whole, not synced.
    const PLATFORM_WRITE_RESULT written =
        platform_replace_file(target, bytes.data(), bytes.size(), false, PLATFORM_WRITE_NOT_DURABLE);
    if (written == PLATFORM_WRITE_NOT_CREATED || written == PLATFORM_WRITE_NOT_WRITTEN)
    {
        out = std::string("ERROR,0,0,0,cannot write ") + target;
        return 3;
    }
    return result;
}

int jbc2_compile_text(const char* text, std::size_t size, std::vector<unsigned char>* code, int, int, int,
                      std::string* message)
{
    std::string local;
    std::string& out = message != nullptr ? *message : local;
    out.clear();
    if (int planted = 0; take_planted_failure(&out, &planted))
        return planted;
    // A null text is accepted with size 0 and compiled as an empty program, which answers 1 for
    // the missing CRC.
    if ((text == nullptr && size != 0) || code == nullptr)
    {
        out = "ERROR,0,0,0,no text given";
        return 3;
    }
    if (size > MAX_SOURCE_BYTES)
    {
        out = "ERROR,0,0,0,text too large";
        return 3;
    }
    return compile_text(std::string_view(text, size), code, &out);
}

// Goes straight to compile_text, so failures planted by jbc2_test_fail neither affect this call
// nor are used up by it.
int jbc2_test_compile_text(const std::string& text, std::vector<unsigned char>* bytes, std::string* message)
{
    std::vector<unsigned char> local;
    return compile_text(text, bytes != nullptr ? bytes : &local, message);
}
