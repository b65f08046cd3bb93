// Reader of hexadecimal (Ulvek-format) files.
#include "pgmio_hex_reader.h"
#include "asherbyl_messages.h"

#include "fio.h"

#include <algorithm>
#include <utility>

namespace {

// Parses hexadecimal record text into address ranges and keeps them as a record list. Each line is
// checked on its own; a valid record then adds data, sets the base address for later lines or ends
// the file. Checks that need the whole file, and the optional byte swap, run only after the end
// record. Ranges grow in a local list that moves into the reader last, so a failed read leaves the
// reader empty and invalid. Reading from a file needs the path set first, while text in memory
// brings its own name for messages.
constexpr std::size_t MAX_HEX_FILE_BYTES = 512ull * 1024 * 1024;

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Carries the state that lasts from line to line, except the base address and end flag, which the
// caller owns. It refers to the caller's name and range list, so both must outlive it.
struct PARSER
{
    const std::string& name;
    std::vector<PGMIO_HEX_RECORD>& ranges;
    // The caller raises this before each line, blank ones included, so messages count from 1.
    int line_number = 0;
    bool segmented = false;  // the base comes from an extended segment address record

    void syntax(const char* what) const
    {
        asherbyl_post_error(ASHERBYL_MSG_HEX_SYNTAX_ERROR, line_number, name, what);
    }

    // One line without its line end; false on an error (posted).  *end set on the
    // end-of-file record.
    bool parse_line(const char* p, std::size_t n, std::uint32_t* base, bool* end)
    {
        // Also drops the carriage return of a CRLF line end, which would otherwise count as a
        // digit.
        while (n > 0 && is_blank(p[n - 1]))
            --n;
        std::size_t i = 0;
        while (i < n && is_blank(p[i]))
            ++i;
        if (i == n)
            return true;  // blank line
        if (p[i] != ':') {
            syntax("the record does not begin with ':'");
            return false;
        }
        ++i;
        const std::size_t n_digits = n - i;
        if (n_digits % 2 != 0) {
            syntax("the record has an odd number of digits");
            return false;
        }
        // Ten digits are the five bytes each record has: length, two address bytes, type and
        // checksum. The end record :00000001FF is exactly that long.
        if (n_digits < 10) {
            syntax("the record is too short");
            return false;
        }
        unsigned char bytes[5 + 255];
        const std::size_t n_bytes = n_digits / 2;
        // Must precede decoding, which writes into the fixed array of 260 bytes.
        if (n_bytes > sizeof bytes) {
            syntax("the record is too long");
            return false;
        }
        for (std::size_t k = 0; k < n_bytes; ++k) {
            const int hi = asherbyl_hex_digit(p[i + 2 * k]);
            const int lo = asherbyl_hex_digit(p[i + 2 * k + 1]);
            if (hi < 0 || lo < 0) {
                syntax("the record holds a character that is not a hexadecimal digit");
                return false;
            }
            bytes[k] = static_cast<unsigned char>(hi * 16 + lo);
        }
        const unsigned length = bytes[0];
        if (length + 5u != n_bytes) {
            syntax("the record's length does not match its data");
            return false;
        }
        unsigned sum = 0;
        for (std::size_t k = 0; k + 1 < n_bytes; ++k)
            sum += bytes[k];
        // The checksum brings the byte sum to 0 modulo 256. For :00000001FF the sum is 1, so 0xFF
        // is expected; the outer mask turns 0x100 into 0 when the sum is 0.
        const unsigned expected = (0x100u - (sum & 0xFFu)) & 0xFFu;
        if (expected != bytes[n_bytes - 1]) {
            asherbyl_post_error(ASHERBYL_MSG_HEX_CHECKSUM_ERROR, line_number, name,
                                static_cast<unsigned>(bytes[n_bytes - 1]), expected);
            return false;
        }
        const unsigned offset = (static_cast<unsigned>(bytes[1]) << 8) | bytes[2];
        const unsigned type = bytes[3];
        const unsigned char* data = bytes + 4;
        switch (type) {
        case 0x00:
            return add_data(*base, offset, data, length);
        case 0x01:
            if (length != 0) {
                syntax("the end-of-file record carries data");
                return false;
            }
            *end = true;
            return true;
        // Data bytes 12 34 give base 0x12340 for type 02 and 0x12340000 for type 04. The base
        // stays in force until the next such record.
        case 0x02:
        case 0x04:
            if (length != 2) {
                syntax("the extended address record does not hold 2 bytes");
                return false;
            }
            *base = ((static_cast<std::uint32_t>(data[0]) << 8) | data[1]) << (type == 0x02 ? 4 : 16);
            segmented = type == 0x02;
            return true;
        // Start addresses are checked for length and then ignored.
        case 0x03:
        case 0x05:
            if (length != 4) {
                syntax("the start address record does not hold 4 bytes");
                return false;
            }
            return true;
        default:
            syntax("the record type is unknown");
            return false;
        }
    }

    bool add_data(std::uint32_t base, unsigned offset, const unsigned char* data, unsigned length)
    {
        if (length == 0)
            return true;
        // 64-bit sums keep an address past 0xFFFFFFFF visible instead of letting it wrap to 0.
        const std::uint64_t first = static_cast<std::uint64_t>(base) + offset;
        const std::uint64_t last = first + length - 1;
        // Linear addresses run on across 64 KiB boundaries; segmented ones would wrap
        // inside their segment, which is refused.
        if ((segmented && offset + length > 0x10000u) || last > 0xFFFFFFFFull) {
            asherbyl_post_error(ASHERBYL_MSG_HEX_ADDRESS_RANGE, line_number, name);
            return false;
        }
        if (!ranges.empty()) {
            PGMIO_HEX_RECORD& r = ranges.back();
            const std::uint64_t next = static_cast<std::uint64_t>(r.get_end_address()) + 1;
            // Only the latest range is tried, so data that arrives out of order starts a new one.
            // The end stays relative to the range's own base: a range with base 0x10000 that grows
            // to address 0x2000F gets m_end 0x1000F.
            if (next == first) {
                r.m_data.insert(r.m_data.end(), data, data + length);
                r.m_end = static_cast<std::uint32_t>(last - r.m_base_address);
                return true;
            }
        }
        PGMIO_HEX_RECORD r;
        r.m_base_address = base;
        r.m_start = offset;
        r.m_end = offset + length - 1;
        r.m_data.assign(data, data + length);
        ranges.push_back(std::move(r));
        return true;
    }
};

// Sorts ranges by address and joins those that touch (they never overlap here).
void join_ranges(std::vector<PGMIO_HEX_RECORD>& ranges)
{
    // Sorting puts touching ranges side by side, so comparing each with the last joined one is
    // enough.
    std::stable_sort(ranges.begin(), ranges.end(), [](const PGMIO_HEX_RECORD& a, const PGMIO_HEX_RECORD& b) {
        return a.get_start_address() < b.get_start_address();
    });
    std::vector<PGMIO_HEX_RECORD> joined;
    for (auto& r : ranges) {
        if (!joined.empty() &&
            static_cast<std::uint64_t>(joined.back().get_end_address()) + 1 == r.get_start_address()) {
            PGMIO_HEX_RECORD& j = joined.back();
            j.m_data.insert(j.m_data.end(), r.m_data.begin(), r.m_data.end());
            j.m_end = r.get_end_address() - j.m_base_address;
        } else {
            joined.push_back(std::move(r));
        }
    }
    ranges = std::move(joined);
}

// Widens the range to whole 16-bit words with 0xFF, then swaps each byte pair. AA BB CC at 0x101
// becomes FF AA BB CC at 0x100, then AA FF CC BB. The start offset can't drop below 0: bases are
// multiples of 16, so an odd address means an odd offset.
void swap_words(PGMIO_HEX_RECORD& r)
{
    if (r.get_start_address() % 2 != 0) {
        r.m_data.insert(r.m_data.begin(), 0xFF);
        --r.m_start;
    }
    if (r.get_end_address() % 2 == 0) {
        r.m_data.push_back(0xFF);
        ++r.m_end;
    }
    for (std::size_t k = 0; k + 1 < r.m_data.size(); k += 2)
        std::swap(r.m_data[k], r.m_data[k + 1]);
}

}  // namespace

PGMIO_HEX_READER::PGMIO_HEX_READER() : m_total_bytes(0), m_valid(false) {}

PGMIO_HEX_READER::~PGMIO_HEX_READER() = default;

void PGMIO_HEX_READER::set_file(const char* path)
{
    m_path = path != nullptr ? path : "";
}

void PGMIO_HEX_READER::set_file(const std::string& path)
{
    m_path = path;
}

void PGMIO_HEX_READER::set_file(const FIO_PATH& path)
{
    m_path = path.fullpath();
}

void PGMIO_HEX_READER::clear()
{
    m_records.clear();
    m_total_bytes = 0;
    m_valid = false;
}

std::vector<PGMIO_HEX_RECORD> PGMIO_HEX_READER::release_hex_list()
{
    std::vector<PGMIO_HEX_RECORD> out = std::move(m_records);
    // Resets the byte count and valid flag too, so the reader doesn't describe records it has
    // given away.
    clear();
    return out;
}

bool PGMIO_HEX_READER::get_address_span(std::uint32_t* first, std::uint32_t* last) const
{
    // On false the outputs are left untouched; either pointer may be null.
    if (!m_valid || m_records.empty())
        return false;
    std::uint32_t lo = 0xFFFFFFFFu, hi = 0;
    for (const auto& r : m_records) {
        lo = std::min(lo, r.get_start_address());
        hi = std::max(hi, r.get_end_address());
    }
    if (first != nullptr)
        *first = lo;
    if (last != nullptr)
        *last = hi;
    return true;
}

bool PGMIO_HEX_READER::read_hex_file(bool swap, bool allow_overlap)
{
    clear();
    std::string text;
    if (!asherbyl_read_input_file(m_path, MAX_HEX_FILE_BYTES, &text))
        return false;
    return read_hex_text(text.data(), text.size(), m_path, swap, allow_overlap);
}

bool PGMIO_HEX_READER::read_hex_text(const char* text, std::size_t size, const std::string& name, bool swap,
                                     bool allow_overlap)
{
    clear();
    // A null text of size 0 passes and then fails as truncated, like any text without an end
    // record.
    if (text == nullptr && size != 0)
        return false;
    std::vector<PGMIO_HEX_RECORD> ranges;
    PARSER parser{name, ranges};
    std::uint32_t base = 0;
    bool end = false;
    std::size_t at = 0;
    // Stops at the end record, so whatever follows it is never parsed.
    while (at < size && !end) {
        std::size_t eol = at;
        while (eol < size && text[eol] != '\n')
            ++eol;
        ++parser.line_number;
        if (!parser.parse_line(text + at, eol - at, &base, &end))
            return false;
        at = eol + 1;
    }
    if (!end) {
        asherbyl_post_error(ASHERBYL_MSG_HEX_TRUNCATED, name);
        return false;
    }
    if (!allow_overlap) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
        spans.reserve(ranges.size());
        for (const auto& r : ranges)
            spans.emplace_back(r.get_start_address(), r.get_end_address());
        // Once sorted, a range that starts at or before its predecessor's end shares an address
        // with it. Ranges 0x10-0x1F and 0x18-0x2F are reported at 0x18.
        std::sort(spans.begin(), spans.end());
        for (std::size_t k = 1; k < spans.size(); ++k) {
            if (spans[k].first <= spans[k - 1].second) {
                asherbyl_post_error(ASHERBYL_MSG_HEX_OVERLAP, name, spans[k].first);
                return false;
            }
            spans[k].second = std::max(spans[k].second, spans[k - 1].second);
        }
    }
    if (swap) {
        // A word split between two ranges must be joined before swapping, or each half would be
        // padded with 0xFF. When overlap is allowed the ranges stay separate and in file order.
        if (!allow_overlap)
            join_ranges(ranges);
        for (auto& r : ranges)
            swap_words(r);
    }
    m_records = std::move(ranges);
    // Counted after the swap, so padding bytes are included.
    for (const auto& r : m_records)
        m_total_bytes += r.m_data.size();
    m_valid = true;
    return true;
}
