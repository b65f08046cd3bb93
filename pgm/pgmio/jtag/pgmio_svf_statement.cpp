// The SVF statement formatter, the TCK frequency choice and the wait-to-TCK conversion.
#include "pgmio_svf.h"

#include "cfg.h"
#include "pgmio_hex_digits.h"
#include "pgmio_jam_internal.h"
#include "pgmio_msg.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

namespace {

// Formats SVF statements as text, writes them to the SVF file and turns waits in microseconds into
// TCK counts. Each create_statement overload accepts its own statement kinds and raises an
// internal error for others; scans stream through a fixed chunk, the rest are built as one string.
// The object remembers the last MASK, run state and end state so that unchanged ones can be left
// out, which makes the text depend on the order of calls. The conversions read the frequency that
// check_tck_frequency stores, so that choice comes first.
constexpr unsigned SVF_LINE_LIMIT = 256;
constexpr std::uint64_t SVF_MAX_RUNTEST = 2147483647u;

// Appends the comment (" !" and its text) and clears it; a line break first when the comment
// would pass the line limit.
void append_comment(std::string& line, unsigned column, char* comment)
{
    if (comment == nullptr || comment[0] == '\0')
        return;
    const std::size_t length = std::strlen(comment);
    // Signed arithmetic handles a comment longer than the limit: 300 characters give 256 - 300 =
    // -44 and the break is taken, where an unsigned difference would wrap to a huge limit.
    if (std::int64_t(column) + 1 > std::int64_t(SVF_LINE_LIMIT) - std::int64_t(length))
        line += "\n\t";
    line += " !";
    line += comment;
    // The caller's buffer must be writable. Once emptied, it adds nothing to a second statement
    // given the same buffer, such as the RUNTEST that load_ir writes after its SIR.
    comment[0] = '\0';
}

// A chunk of output in front of a stream: text is gathered here and written a chunk at a time.
class SVF_CHUNK_OUT
{
public:
    // The stream is held by reference and must outlive this object. No destructor flushes, so text
    // still in the chunk is lost unless the owner calls flush() last.
    explicit SVF_CHUNK_OUT(std::ostream& out) : m_out(out) {}
    SVF_CHUNK_OUT(const SVF_CHUNK_OUT&) = delete;
    SVF_CHUNK_OUT& operator=(const SVF_CHUNK_OUT&) = delete;

    void put(char c)
    {
        if (m_used == sizeof m_chunk)
            flush();
        m_chunk[m_used++] = c;
    }
    void put(const char* text, std::size_t n)
    {
        while (n > 0)
        {
            if (m_used == sizeof m_chunk)
                flush();
            const std::size_t step = std::min(n, sizeof m_chunk - m_used);
            std::memcpy(m_chunk + m_used, text, step);
            m_used += step;
            text += step;
            n -= step;
        }
    }
    // The n bytes at `data` as two hexadecimal digits each, the last byte first.
    void put_hex_reversed(const unsigned char* data, std::size_t n)
    {
        while (n > 0)
        {
            // A digit pair is not split across chunks: with 16383 characters held, the chunk is
            // flushed one short.
            if (m_used + 2 > sizeof m_chunk)
                flush();
            const std::size_t step = std::min(n, (sizeof m_chunk - m_used) / 2);
            char* at = m_chunk + m_used;
            // The highest remaining byte goes first, and lowering n afterwards drops the bytes
            // just written: {0x34, 0x12} comes out as 1234.
            for (std::size_t i = 0; i < step; ++i)
                PGMIO_HEX_DIGIT_PAIRS.put(at + 2 * i, data[n - 1 - i]);
            m_used += 2 * step;
            n -= step;
        }
    }
    // Slices of less than 1 KB, which a file stream copies into its own buffer (a larger
    // piece would be written at once, with what the buffer holds), so that the file is
    // written as seldom as its buffer allows.
    void flush()
    {
        constexpr std::size_t slice = 1023;
        for (std::size_t at = 0; at < m_used; at += slice)
            m_out.write(m_chunk + at, std::streamsize(std::min(slice, m_used - at)));
        m_used = 0;
    }

private:
    std::ostream& m_out;
    char m_chunk[1u << 14];
    std::size_t m_used = 0;
};

}  // namespace

void PGMIO_SVF::create_statement(SVFE_STATEMENT kind, unsigned count, const char** states, char* comment)
{
    if (kind != SVF_STATE || count == 0 || states == nullptr)
        PGMIO_INTERNAL_ERROR("wrong create statement function");
    std::string line = "STATE";
    for (unsigned i = 0; i < count; ++i)
    {
        line += ' ';
        line += states[i] ? states[i] : "";
    }
    line += ';';
    append_comment(line, unsigned(line.size()), comment);
    line += '\n';
    m_svf_file << line;
}

// Writes a scan with a clause for each non-null pointer, in the order TDI, TDO, MASK, SMASK. Each
// must point to `length` bits packed low bit first, and the highest byte is printed first: length
// 12 with bytes BC 0A and only TDI gives SDR 12 TDI (ABC);
void PGMIO_SVF::create_statement(SVFE_STATEMENT kind, unsigned length, const char* tdi, const char* tdo,
                                 const char* mask, const char* smask, char* comment)
{
    // Indexed by the enum value itself, so HDR to TIR must stay 3 to 8; the empty entries belong
    // to kinds the check below rejects.
    static const char* const keywords[] = {"", "", "", "HDR", "HIR", "SDR", "SIR", "TDR", "TIR"};
    if (kind < SVF_HDR || kind > SVF_TIR)
        PGMIO_INTERNAL_ERROR("wrong create statement function");
    if (length == 0)
    {
        // Players refuse an empty scan; the statement shifts nothing anyway.
        if (comment != nullptr && comment[0] != '\0')
            create_statement(SVF_COMMENT, comment);
        return;
    }
    const std::size_t n_bytes = (std::size_t(length) + 7) / 8;

    // MASK reuse: a scan without MASK keeps the previous MASK of the same length.
    if (kind == SVF_SDR && m_reuse_sdr_mask)
    {
        if (mask != nullptr)
        {
            // Whole bytes are compared, so a difference in the unused bits of the last byte merely
            // causes the MASK to be written again.
            if (length == m_last_sdr_mask_bits && m_last_sdr_mask != nullptr &&
                std::memcmp(mask, m_last_sdr_mask, n_bytes) == 0)
            {
                mask = nullptr;
            }
            else
            {
                if (m_last_sdr_mask_bytes < n_bytes)
                {
                    delete[] m_last_sdr_mask;
                    m_last_sdr_mask = new unsigned char[n_bytes];
                    m_last_sdr_mask_bytes = unsigned(n_bytes);
                }
                std::memcpy(m_last_sdr_mask, mask, n_bytes);
                m_last_sdr_mask_bits = length;
            }
        }
        else if (length != m_last_sdr_mask_bits)
        {
            // A scan of another length without MASK ends the reuse. Were the old mask kept, a
            // later scan of the old length would omit a MASK that the reader of the file no longer
            // holds.
            delete[] m_last_sdr_mask;
            m_last_sdr_mask = nullptr;
            m_last_sdr_mask_bits = 0;
            m_last_sdr_mask_bytes = 0;
        }
    }

    // The statement goes straight into one chunk that is written out whenever it fills: a scan
    // of many megabits needs no buffer of its own size.
    SVF_CHUNK_OUT out(m_svf_file);
    std::string head = keywords[kind];
    head += ' ';
    head += std::to_string(length);
    out.put(head.data(), head.size());
    unsigned column = unsigned(head.size());
    auto new_line = [&]() {
        out.put("\n\t", 2);
        column = 1;
    };
    const unsigned top_bits = length % 8;
    auto clause = [&](const char* opener, const unsigned char* data) {
        const unsigned opener_length = unsigned(std::strlen(opener));
        // The longest opener has 8 characters, so the subtraction cannot wrap. The six of the TDI
        // opener move to a new line from column 251 on.
        if (column > SVF_LINE_LIMIT - opener_length)
            new_line();
        out.put(opener, opener_length);
        column += opener_length;
        std::size_t byte = n_bytes;
        if (top_bits != 0)
        {
            --byte;
            // Bits above the scan length are masked off, so leftovers in the caller's last byte do
            // not reach the file. For length 10, two bits remain and print as one digit.
            const unsigned value = data[byte] & ((1u << top_bits) - 1);
            const unsigned width = top_bits <= 4 ? 1 : 2;
            if (column > SVF_LINE_LIMIT - width)
                new_line();
            if (width == 2)
                out.put(PGMIO_HEX_DIGIT_PAIRS.digit(value >> 4));
            out.put(PGMIO_HEX_DIGIT_PAIRS.digit(value));
            column += width;
        }
        // Whole bytes, last first, as many as the line takes at a time.
        while (byte > 0)
        {
            if (column > SVF_LINE_LIMIT - 2)
                new_line();
            // The check above keeps column at 254 or less, so this does not wrap and yields at
            // least one byte. At column 12 it gives 242 / 2 + 1 = 122 bytes, which fill the line
            // to 256.
            const std::size_t fit = std::min<std::size_t>(byte, (SVF_LINE_LIMIT - 2 - column) / 2 + 1);
            out.put_hex_reversed(data + byte - fit, fit);
            byte -= fit;
            column += unsigned(2 * fit);
        }
        if (column >= SVF_LINE_LIMIT)
            new_line();
        out.put(')');
        ++column;
    };
    if (tdi != nullptr)
        clause(" TDI (", reinterpret_cast<const unsigned char*>(tdi));
    if (tdo != nullptr)
        clause(" TDO (", reinterpret_cast<const unsigned char*>(tdo));
    if (mask != nullptr)
        clause(" MASK (", reinterpret_cast<const unsigned char*>(mask));
    if (smask != nullptr)
        clause(" SMASK (", reinterpret_cast<const unsigned char*>(smask));
    if (column >= SVF_LINE_LIMIT)
        new_line();
    std::string tail = ";";
    ++column;
    // column already counts the semicolon, so the comment is measured against the real line and
    // not against this short tail.
    append_comment(tail, column, comment);
    tail += '\n';
    out.put(tail.data(), tail.size());
    out.flush();
}

void PGMIO_SVF::create_statement(SVFE_STATEMENT kind, char* comment)
{
    if (kind != SVF_COMMENT)
        PGMIO_INTERNAL_ERROR("wrong create statement function");
    std::string line = "!";
    if (comment != nullptr && comment[0] != '\0')
    {
        line += comment;
        comment[0] = '\0';
    }
    line += '\n';
    m_svf_file << line;
}

// Writes a wait counted in TCKs, not microseconds; both kinds give the same RUNTEST text. A state
// name appears when it differs from the last one written, as an SVF reader keeps the old one
// otherwise.
void PGMIO_SVF::create_statement(SVFE_STATEMENT kind, const char* run_state, std::uint64_t tck_count,
                                 const char* end_state, char* comment)
{
    if (kind != SVF_RUNTEST && kind != SVF_WAIT)
        PGMIO_INTERNAL_ERROR("wrong create statement function");
    do
    {
        // A count of 5000000000 becomes 2147483647, 2147483647 and 705032706. The loop tests at
        // its end, so a count of 0 still writes one statement.
        const std::uint64_t count = tck_count > SVF_MAX_RUNTEST ? SVF_MAX_RUNTEST : tck_count;
        tck_count -= count;
        std::string line = "RUNTEST";
        if (run_state != nullptr && std::strcmp(run_state, m_run_state) != 0)
        {
            line += ' ';
            line += run_state;
            std::snprintf(m_run_state, sizeof m_run_state, "%s", run_state);
        }
        line += ' ';
        line += std::to_string(count);
        line += " TCK";
        if (end_state != nullptr && m_end_state != nullptr && std::strcmp(end_state, m_end_state) != 0)
        {
            line += " ENDSTATE ";
            line += end_state;
            std::snprintf(m_end_state, 257, "%s", end_state);
        }
        line += ';';
        if (comment != nullptr && comment[0] != '\0')
        {
            line += " !";
            line += comment;
            comment[0] = '\0';
        }
        line += '\n';
        m_svf_file << line;
    } while (tck_count > 0);
}

void PGMIO_SVF::create_statement(SVFE_STATEMENT kind, const char* value, char* comment)
{
    // Indexed by the kind, so ENDDR, ENDIR and TRST must stay 0 to 2. The remembered m_end_state
    // is not updated by these statements.
    static const char* const keywords[] = {"ENDDR ", "ENDIR ", "TRST "};
    if (kind < SVF_ENDDR || kind > SVF_TRST)
        PGMIO_INTERNAL_ERROR("wrong create statement function");
    if (value == nullptr)
        PGMIO_INTERNAL_ERROR("create statement type 1");
    std::string line = keywords[kind];
    line += value;
    line += ';';
    append_comment(line, unsigned(line.size()), comment);
    line += '\n';
    m_svf_file << line;
}

void PGMIO_SVF::advance_dr(unsigned length, unsigned use_ones, char* comment)
{
    // m_chain_tdi is expected to hold all ones between scans; swap_dr, which overwrites it, puts
    // them back.
    const unsigned char* pattern = use_ones ? m_chain_tdi : m_chain_zeros;
    PGMIO_ASSERT(pattern != nullptr && length <= m_total_dr_length);
    create_statement(SVF_SDR, length, reinterpret_cast<const char*>(pattern), nullptr, nullptr, nullptr, comment);
}

// ---------------------------------------------------------------------------
// TCK frequency
// ---------------------------------------------------------------------------

unsigned pgmio_parse_tck_frequency(std::string text)
{
    // Reads an integer, an optional fraction and a unit of MHz, kHz or Hz in either letter case,
    // and returns hertz. Each failure returns 0, so a frequency of zero looks the same as
    // unreadable text.
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t at = 0;
    while (at < text.size() && is_blank(text[at]))
        ++at;
    text.erase(0, at);
    if (text.empty() || std::strchr("-.123456789", text[0]) == nullptr)
        return 0;

    // Integer part, as atol reads it; a negative value or one beyond 32 bits is invalid.
    std::uint64_t v = 0;
    {
        std::size_t i = 0;
        const bool negative = text[0] == '-';
        if (negative)
            ++i;
        for (; i < text.size() && is_digit(text[i]); ++i)
        {
            v = v * 10 + unsigned(text[i] - '0');
            // Checked after each digit, so v is below 2^32 before the next multiplication and
            // cannot overflow 64 bits.
            if (v > 0xFFFFFFFFull)
                return 0;
        }
        if (negative && v != 0)
            return 0;
    }
    at = 0;
    while (at < text.size() && std::strchr("-0123456789", text[at]) != nullptr)
        ++at;
    std::string rest = text.substr(at);

    // Fraction.
    std::string fraction;
    std::size_t z = std::string::npos;
    if (rest.find('.') != std::string::npos)
    {
        if (rest.size() < 2 || rest[0] != '.' || !is_digit(rest[1]))
            return 0;
        rest.erase(0, 1);
        std::size_t digits = 0;
        while (digits < rest.size() && is_digit(rest[digits]))
            ++digits;
        // The first non-zero fraction digit; without one, the end of the digit run.
        const std::size_t first_nonzero = rest.find_first_of("123456789");
        // The number of zeros that lead the fraction, which tells the scaling loop how many tens
        // to apply before it adds digits; 1.05 gives 1.
        z = first_nonzero != std::string::npos && first_nonzero < digits ? first_nonzero : digits;
        std::size_t zeros = 0;
        while (zeros < rest.size() && rest[zeros] == '0')
            ++zeros;
        // The unit text still follows the digits here, so the scaling loop has to stop at the
        // first non-digit.
        fraction = rest.substr(zeros);
        rest.erase(0, digits);
        if (rest.find('.') != std::string::npos)
            return 0;
    }

    // Unit.
    for (char c : rest)
        if (!is_blank(c) && std::strchr("MmKkHhZz", c) == nullptr)
            return 0;
    at = 0;
    while (at < rest.size() && is_blank(rest[at]))
        ++at;
    auto upper = [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); };
    auto starts_with = [&](const char* unit) {
        const std::size_t n = std::strlen(unit);
        if (rest.size() - at < n)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (upper(rest[at + i]) != unit[i])
                return false;
        return true;
    };
    unsigned exponent;
    if (starts_with("MHZ"))
    {
        exponent = 6;
        at += 3;
    }
    else if (starts_with("KHZ"))
    {
        exponent = 3;
        at += 3;
    }
    else if (starts_with("HZ"))
    {
        exponent = 0;
        at += 2;
    }
    else
        return 0;
    for (; at < rest.size(); ++at)
        if (!is_blank(rest[at]))
            return 0;

    bool adding = true;
    for (unsigned i = 0; i < exponent; ++i)
    {
        // Each round multiplies by ten and takes in one fraction digit. 12.5 MHz goes from 12 to
        // 125 and then through five more tens to 12500000. Digits past the unit's exponent are
        // dropped: 1.2345 kHz gives 1234.
        v *= 10;
        if (z != std::string::npos && i >= z && adding)
        {
            const std::size_t k = i - z;
            if (k < fraction.size() && is_digit(fraction[k]))
                v += unsigned(fraction[k] - '0');
            else
                adding = false;
        }
        if (v > 0xFFFFFFFFull)
            return 0;
    }
    return static_cast<unsigned>(v);
}

bool PGMIO_SVF::check_tck_frequency(std::string requested, std::string maximum)
{
    const unsigned a = pgmio_parse_tck_frequency(requested);
    const unsigned b = pgmio_parse_tck_frequency(maximum);
    const std::string override_text = cfg_get_value("pgm_svf_tck");
    const unsigned o = pgmio_parse_tck_frequency(override_text);
    // A readable configuration value wins outright and is not compared with the maximum.
    if (o != 0)
    {
        m_tck_frequency = o;
        std::unique_ptr<MSG_POST> message(msg_IPGMIO_USING_INI_SPECIFIED_TCK_FREQUENCY(override_text, requested));
        if (message)
            message->post();
        return true;
    }
    // An unreadable maximum parses to 0 and so fails this test too; the messages below tell that
    // case from a bad request. On failure the stored frequency stays as it was.
    if (a != 0 && a <= b)
    {
        m_tck_frequency = a;
        return true;
    }
    if (b != 0)
        pgmio_post_message(msg_EPGMIO_INVALID_FREQUENCY(requested, maximum));
    else
        pgmio_post_message(msg_EPGMIO_MIXED_FIXED_FREQUENCY());
    return false;
}

std::uint64_t PGMIO_SVF::compute_n_tcks(unsigned microseconds)
{
    const std::uint64_t t = microseconds;
    const std::uint64_t f = m_tck_frequency;
    // Rounded up: 1 microsecond at 1500000 Hz takes 2 TCKs. Both factors are below 2^32, so the
    // product plus 999999 still fits in 64 bits.
    if (cfg_is_on("PGMIO_USE_NEW_TCK_EQN", true))
        return (t * f + 999999) / 1000000;
    // The older form reduces the frequency first; in 64 bits it gives the same rounded-up count.
    std::uint64_t b = f;
    std::uint64_t d = 1000000;
    if (f % 1000000 == 0)
    {
        b = f / 1000000;
        d = 1;
    }
    else if (f % 1000 == 0)
    {
        b = f / 1000;
        d = 1000;
    }
    // Whole multiples of d and the remainder are scaled apart, and just the remainder is rounded.
    // For 2001 microseconds at 1500000 Hz, b is 1500 and d is 1000: 3000 + (1500 + 999) / 1000 =
    // 3002.
    return b * (t / d) + (b * (t % d) + d - 1) / d;
}

std::uint64_t PGMIO_SVF::compute_qword_n_tcks(std::uint64_t microseconds)
{
    // A 64-bit time multiplied by the frequency can need more than 64 bits; a result too large for
    // the return type is held at its maximum.
    const unsigned __int128 n = (static_cast<unsigned __int128>(microseconds) * m_tck_frequency + 999999) / 1000000;
    return n > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                         : static_cast<std::uint64_t>(n);
}
