// The STAPL byte-code reader.  Every field is read through FILE_VIEW, which answers false
// for anything outside the length the caller gave; the tables and names are checked before
// they are used.
#include "pgmio_jbi_data.h"
#include "pgmio_jbi_internal.h"

#include "asherbyl_crc.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

namespace
{
// Result codes of the readers below. Success is zero. A symbol whose record is found but whose
// data does not fit the file comes back as JBI_NOT_FOUND, while a broken header or table gives
// JBI_IO_ERROR.
constexpr int JBI_OK = 0;
constexpr int JBI_OUT_OF_MEMORY = 1;
constexpr int JBI_IO_ERROR = 2;
constexpr int JBI_NOTE_NOT_FOUND = 4;
constexpr int JBI_NOT_FOUND = 5;
constexpr int JBI_CRC_MISMATCH = 9;

// Failure value of jbi_uncompress, which otherwise returns a byte count. The symbol lookup caps
// its count at JBI_MAX_ARRAY_BYTES before it calls, so the two cannot be confused there.
constexpr unsigned long JBI_FAILED = 0xFFFFFFFFul;
// Arrays handed out hold at most this many bytes of 32-bit words.
constexpr std::uint64_t JBI_MAX_ARRAY_BYTES = 64ull << 20;

// Borrowed view of the caller's buffer: it copies and frees nothing, so the buffer must outlive
// the view and the pointers text() returns.
struct FILE_VIEW
{
    const unsigned char* data;
    std::uint64_t length;
    // One past the last NUL of the file (0 when it has none): a text starting before it ends
    // inside the file.  Found once, so that looking up a name never scans the rest of the
    // file again for each record.
    std::uint64_t text_end = 0;

    // A null file gets length 0 whatever the caller passed, so be32, be16 and text all refuse it
    // without a check of their own.
    FILE_VIEW(const char* file, unsigned long file_length)
        : data(reinterpret_cast<const unsigned char*>(file)), length(file == nullptr ? 0 : file_length)
    {
        // Walks back from the end and stops at the first NUL met, so the cost is the run of
        // non-NUL bytes at the tail. With the last NUL at 99, text_end is 100.
        for (std::uint64_t at = length; data != nullptr && at > 0; --at)
            if (data[at - 1] == 0)
            {
                text_end = at;
                break;
            }
    }

    bool be32(std::uint64_t offset, std::uint32_t* value) const
    {
        // Subtracting after the first test keeps a huge offset from wrapping the sum. With length
        // 10, offset 6 reads bytes 6 to 9, while offset 7 leaves 3 bytes and is refused. On
        // refusal *value keeps what it had.
        if (offset > length || length - offset < 4)
            return false;
        const unsigned char* p = data + offset;
        *value = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
        return true;
    }
    bool be16(std::uint64_t offset, std::uint32_t* value) const
    {
        if (offset > length || length - offset < 2)
            return false;
        *value = (std::uint32_t(data[offset]) << 8) | data[offset + 1];
        return true;
    }
    // Zero bytes at offset == length count as held, so an empty table at the very end of the file
    // passes.
    bool holds(std::uint64_t offset, std::uint64_t bytes) const { return offset <= length && bytes <= length - offset; }
    // The NUL-terminated text at `offset`, or null when it does not end inside the file.
    const char* text(std::uint64_t offset) const
    {
        return offset < text_end ? reinterpret_cast<const char*>(data + offset) : nullptr;
    }
};

// 0 for format 1, 1 for format 2, -1 for a bad magic or fewer than 4 bytes.
int jbi_format(const FILE_VIEW& view)
{
    // The result doubles as a multiplier: the readers add 8 * format to header offsets, so
    // changing these numbers would move every such field.
    std::uint32_t magic = 0;
    if (!view.be32(0, &magic))
        return -1;
    if (magic == 0x4A414D00u)
        return 0;
    if (magic == 0x4A414D01u)
        return 1;
    return -1;
}

// Copies `from` into `to` with a NUL inside `capacity`.
void copy_text(char* to, const char* from, int capacity)
{
    // A null target is skipped quietly, which lets a caller of jbi_get_note ask for just the key
    // or just the value.
    if (to == nullptr || capacity < 1)
        return;
    // One byte is kept back for the NUL: capacity 4 turns "ABCDE" into "ABC". Longer text is cut
    // without an error.
    const std::size_t n = strnlen(from, std::size_t(capacity) - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

// Ignores ASCII case. `a` must not be null; the callers test the requested name first.
bool same_name(const char* a, const char* b)
{
    return b != nullptr && jbi_stricmp(a, b) == 0;
}

// The process-wide packed-bit reader.
struct PACKED_READER
{
    // Index of the byte being read and how many of its bits are still unread; bits_left stays
    // between 1 and 8 between calls.
    unsigned long byte = 0;
    int bits_left = 8;
};
// One position serves all calls of jbi_read_packed, so a stream has to be finished before a reset
// starts another.
PACKED_READER s_packed;

// Stream reader of the expansion: a 64-bit window refilled a byte at a time.
class STREAM_BITS
{
public:
    // The data is borrowed and must stay valid while bits are read.
    STREAM_BITS(const unsigned char* data, std::uint64_t length) : m_data(data), m_length(length) {}

    // Takes the next n bits, lowest bit of each byte first, and returns them as a number. If the
    // stream holds fewer than n, nothing is consumed and *value is untouched. The shift needs n
    // below 64, and a refill guarantees at most 57 bits; the expansion asks for 14 at most.
    bool get(int n, std::uint32_t* value)
    {
        if (m_avail < n)
        {
            refill();
            if (m_avail < n)
                return false;
        }
        *value = std::uint32_t(m_buffer & ((1ull << n) - 1));
        m_buffer >>= n;
        m_avail -= n;
        return true;
    }

private:
    void refill()
    {
        // Loading eight bytes at once overwrites the window, so it is limited to an empty one;
        // otherwise unread bits would be lost.
        if (m_next + 8 <= m_length && m_avail <= 0)
        {
            std::uint64_t word = 0;
            for (int i = 0; i < 8; ++i)
                word |= std::uint64_t(m_data[m_next + i]) << (8 * i);
            m_buffer = word;
            m_avail = 64;
            m_next += 8;
            return;
        }
        // Up to 56 bits leave room for one more byte. The OR relies on the bits above m_avail
        // being zero, which the right shift in get() ensures.
        while (m_avail <= 56 && m_next < m_length)
        {
            m_buffer |= std::uint64_t(m_data[m_next++]) << m_avail;
            m_avail += 8;
        }
    }

    const unsigned char* m_data;
    std::uint64_t m_length;
    std::uint64_t m_next = 0;
    std::uint64_t m_buffer = 0;
    int m_avail = 0;
};

// The most bytes `in_length` bytes of stream can yield: the length word, then at most 255
// bytes per 10 bits (the shortest back-reference).
std::uint64_t max_expanded_bytes(std::uint64_t in_length)
{
    // Too short for the length word, so nothing can follow. For 8 bytes of input the formula below
    // gives (32 + 9) / 10 = 4 back-references, hence 1020 bytes.
    if (in_length < 4)
        return 0;
    return ((in_length - 4) * 8 + 9) / 10 * 255;
}

// Header checks shared by notes and symbols: more than 52 bytes, a valid magic, and the
// whole header of format 2.
int jbi_open(const FILE_VIEW& view, int* format)
{
    if (view.data == nullptr || view.length <= 52)
        return JBI_IO_ERROR;
    *format = jbi_format(view);
    // 68 bytes are needed because the symbol count of format 2 sits at 48 + 16 = 64 and takes four
    // bytes. In format 1 it ends at byte 52.
    if (*format < 0 || (*format == 1 && view.length < 68))
        return JBI_IO_ERROR;
    return JBI_OK;
}
}  // namespace

// ---------------------------------------------------------------------------
// CRC
// ---------------------------------------------------------------------------
int PGMIO_JBI_JTAG::jbi_check_crc(const char* file, unsigned long length, unsigned short* expected,
                                  unsigned short* actual)
{
    const FILE_VIEW view(file, length);
    if (file == nullptr || length < 53)
        return JBI_IO_ERROR;
    const int format = jbi_format(view);
    std::uint32_t crc_offset = 0;
    std::uint32_t stored = 0;
    // crc_offset is both where the stored value lies and how many bytes are summed. Once be16
    // succeeds there, the bytes before it are known to lie inside the file, so the sum below
    // cannot run past it.
    if (format < 0 || !view.be32(32 + 8 * format, &crc_offset) || !view.be16(crc_offset, &stored))
        return JBI_IO_ERROR;
    // Built on the first call and reused by later ones.
    static const ASHERBYL_CRC_ENGINE engine(0x8408u);
    const unsigned short computed = static_cast<unsigned short>(~engine.update(0xFFFFu, view.data, crc_offset));
    // Both values are reported on a mismatch as well as on a match, but left alone on
    // JBI_IO_ERROR. Either pointer may be null.
    if (expected != nullptr)
        *expected = static_cast<unsigned short>(stored);
    if (actual != nullptr)
        *actual = computed;
    return stored == computed ? JBI_OK : JBI_CRC_MISMATCH;
}

// ---------------------------------------------------------------------------
// Notes
// ---------------------------------------------------------------------------
int PGMIO_JBI_JTAG::jbi_get_note(const char* file, unsigned long length, unsigned long* index, char* key,
                                 char* value, int capacity)
{
    // Works in two ways. With an index it returns that note's key and value and steps the index
    // on, so repeated calls list the notes; without one, `key` is input and the matching value is
    // returned.
    const FILE_VIEW view(file, length);
    int format = 0;
    if (const int rc = jbi_open(view, &format); rc != JBI_OK)
        return rc;
    // Format 2 puts 8 extra bytes ahead of the offsets and 16 ahead of the counts: the note table
    // offset moves from 12 to 20, and the note count from 44 to 60.
    const int d = 8 * format;
    std::uint32_t strings = 0, table = 0, count = 0;
    if (!view.be32(8 + d, &strings) || !view.be32(12 + d, &table) || !view.be32(44 + 2 * d, &count))
        return JBI_IO_ERROR;
    if (count == 0)
        return JBI_NOTE_NOT_FOUND;
    // A record is two 32-bit offsets, key and value. The product is taken in 64 bits so a large
    // count cannot wrap, and passing this test is why the reads in note_texts ignore their
    // results.
    if (!view.holds(table, 8ull * count))
        return JBI_IO_ERROR;

    auto note_texts = [&](std::uint32_t i, const char** k, const char** v) {
        std::uint32_t key_offset = 0, value_offset = 0;
        view.be32(table + 8ull * i, &key_offset);
        view.be32(table + 8ull * i + 4, &value_offset);
        *k = view.text(std::uint64_t(strings) + key_offset);
        *v = view.text(std::uint64_t(strings) + value_offset);
        return *k != nullptr && *v != nullptr;
    };

    const char* note_key = nullptr;
    const char* note_value = nullptr;
    if (index != nullptr)
    {
        // An index equal to count is the normal end of a listing.
        if (*index >= count)
            return JBI_NOTE_NOT_FOUND;
        if (!note_texts(std::uint32_t(*index), &note_key, &note_value))
            return JBI_IO_ERROR;
        copy_text(key, note_key, capacity);
        copy_text(value, note_value, capacity);
        // Reached after both texts were found, so a damaged note leaves the index where it was.
        ++*index;
        return JBI_OK;
    }
    if (key == nullptr)
        return JBI_NOTE_NOT_FOUND;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // A damaged record ends the search even if a later one would match.
        if (!note_texts(i, &note_key, &note_value))
            return JBI_IO_ERROR;
        // The first match wins when keys repeat.
        if (same_name(key, note_key))
        {
            copy_text(value, note_value, capacity);
            return JBI_OK;
        }
    }
    return JBI_NOTE_NOT_FOUND;
}

// ---------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------
int PGMIO_JBI_JTAG::jbi_get_action(const char* file, unsigned long length, unsigned long* index, char* name,
                                   int capacity)
{
    // With an index, copies out that action's name and advances the index; without one, `name` is
    // input and the result says whether such an action exists.
    const FILE_VIEW view(file, length);
    if (file == nullptr || length < 57)
        return JBI_IO_ERROR;
    const int format = jbi_format(view);
    // Format 1 is answered before the 68-byte test, so a short file of that format reports no
    // actions instead of an error.
    if (format == 0)
        return JBI_NOT_FOUND;
    if (format < 0 || length < 68)
        return JBI_IO_ERROR;
    std::uint32_t table = 0, strings = 0, count = 0;
    // Fixed offsets suffice because format 2 alone gets this far.
    if (!view.be32(4, &table) || !view.be32(12, &strings) || !view.be32(48, &count))
        return JBI_IO_ERROR;
    if (count == 0)
        return JBI_NOT_FOUND;
    // Records are 12 bytes, of which the name offset in the first word is read here. The test
    // covers the whole table, so action_name need not check its read.
    if (!view.holds(table, 12ull * count))
        return JBI_IO_ERROR;

    auto action_name = [&](std::uint32_t i) {
        std::uint32_t name_offset = 0;
        view.be32(table + 12ull * i, &name_offset);
        return view.text(std::uint64_t(strings) + name_offset);
    };

    if (index != nullptr)
    {
        // Ends a listing, as in jbi_get_note.
        if (*index >= count)
            return JBI_NOT_FOUND;
        const char* text = action_name(std::uint32_t(*index));
        if (text == nullptr)
            return JBI_IO_ERROR;
        copy_text(name, text, capacity);
        ++*index;
        return JBI_OK;
    }
    if (name == nullptr)
        return JBI_NOT_FOUND;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const char* text = action_name(i);
        if (text == nullptr)
            return JBI_IO_ERROR;
        if (same_name(name, text))
            return JBI_OK;
    }
    return JBI_NOT_FOUND;
}

int PGMIO_JBI_JTAG::jbi_get_procedure(const char*, unsigned long, unsigned long*, char*, int)
{
    return JBI_NOT_FOUND;
}

// ---------------------------------------------------------------------------
// Symbols
// ---------------------------------------------------------------------------
namespace
{
// Shared body of jbi_get_data and pgmio_jbi_get_words. It finds the record by name, sorts it into
// a kind by its attribute bits, checks the data range, and then hands out either a pointer into
// the file or a new array. in_place is tested for null and not otherwise used. Outputs are written
// on JBI_OK alone, and each may be null.
int jbi_symbol_data(const char* file, unsigned long length, const char* in_place, const char* name, int* is_integer,
                    unsigned long* size, unsigned long** values, unsigned long* word_count)
{
    const FILE_VIEW view(file, length);
    int format = 0;
    if (const int rc = jbi_open(view, &format); rc != JBI_OK)
        return rc;
    const int d = 8 * format;
    std::uint32_t strings = 0, note_strings = 0, table = 0, data_section = 0, count = 0;
    if (!view.be32(4 + d, &strings) || !view.be32(8 + d, &note_strings) || !view.be32(16 + d, &table) ||
        !view.be32(20 + d, &data_section) || !view.be32(48 + 2 * d, &count))
        return JBI_IO_ERROR;
    // Names occupy the space between the two string offsets. Without this test the unsigned
    // subtraction would wrap to a huge area.
    if (note_strings < strings)
        return JBI_IO_ERROR;
    const std::uint32_t name_area = note_strings - strings;
    // One attribute byte, a name offset of 4 bytes (format 2) or 2 (format 1), then value and size
    // of 4 bytes each.
    const unsigned record = format == 1 ? 13 : 11;
    if (!view.holds(table, std::uint64_t(record) * count))
        return JBI_IO_ERROR;
    if (name == nullptr)
        return JBI_NOT_FOUND;

    // Find the record.
    std::uint64_t found = 0;
    bool have = false;
    // Stops at the first match, so a later symbol of the same name is hidden.
    for (std::uint32_t i = 0; i < count && !have; ++i)
    {
        const std::uint64_t at = table + std::uint64_t(record) * i;
        std::uint32_t name_offset = 0;
        if (format == 1)
            view.be32(at + 1, &name_offset);
        else
            view.be16(at + 1, &name_offset);
        // A name outside the area makes the record unmatchable, not the file unreadable; the
        // search goes on. An unterminated name, below, does end it.
        if (name_offset >= name_area)
            continue;
        const char* text = view.text(std::uint64_t(strings) + name_offset);
        if (text == nullptr)
            return JBI_IO_ERROR;
        if (same_name(name, text))
        {
            found = at;
            have = true;
        }
    }
    if (!have)
        return JBI_NOT_FOUND;

    const unsigned attributes = view.data[found];
    // In format 1 the value is at found + 3 and the size at found + 7. Both lie inside the record,
    // which the table check covered.
    const std::uint64_t fields = found + 1 + (format == 1 ? 4 : 2);
    std::uint32_t value = 0, stored_size = 0;
    view.be32(fields, &value);
    view.be32(fields + 4, &stored_size);
    const std::uint64_t data_at = std::uint64_t(data_section) + value;

    // Chosen from the attribute bits: 0x08 clear is a scalar; 0x0E is compressed; 0x08 and 0x0C
    // are bit arrays without and with data; 0x1C is an integer array; 0x18 is refused. Compressed
    // must be tested before the bit arrays, because 0x0E masked with 0x1C is also 0x0C.
    enum { SCALAR, COMPRESSED, BOOLEAN_DATA, BOOLEAN_ZERO, INTEGER_DATA } kind;
    std::uint64_t words = 0;
    std::uint64_t out_size = stored_size;
    std::vector<unsigned char> expanded;
    if ((attributes & 0x08) == 0)
    {
        kind = SCALAR;
        words = 1;
    }
    else if ((attributes & 0x1E) == 0x0E)
    {
        kind = COMPRESSED;
        // The expanded length is read from the first four bytes next, so they must exist.
        if (stored_size < 4 || !view.holds(data_at, stored_size))
            return JBI_NOT_FOUND;
        const std::uint64_t bytes = jbi_get_dword(file + data_at);
        // The declared length is tested against what the stream could yield before any memory is
        // taken for it.
        if (bytes > max_expanded_bytes(stored_size))
            return JBI_NOT_FOUND;
        if (bytes > JBI_MAX_ARRAY_BYTES)
            return JBI_OUT_OF_MEMORY;
        try
        {
            expanded.resize(std::max<std::uint64_t>(bytes, 1));
        }
        catch (const std::bad_alloc&)
        {
            return JBI_OUT_OF_MEMORY;
        }
        PGMIO_JBI_JTAG reader;
        // The version picks the window size. Anything but the full declared length counts as
        // damage.
        if (reader.jbi_uncompress(file + data_at, stored_size, reinterpret_cast<char*>(expanded.data()), bytes,
                           format + 1) != bytes)
            return JBI_NOT_FOUND;
        // Five bytes need (5 + 3) / 4 = 2 words, and the size is given as 40 bits.
        words = (bytes + 3) / 4;
        out_size = bytes * 8;
    }
    else if ((attributes & 0x1C) == 0x08 || (attributes & 0x1C) == 0x0C)
    {
        kind = (attributes & 0x04) != 0 ? BOOLEAN_DATA : BOOLEAN_ZERO;
        // Here stored_size counts bits: 33 bits need 2 words. Widening first keeps the + 31 from
        // wrapping.
        words = (std::uint64_t(stored_size) + 31) / 32;
    }
    else if ((attributes & 0x1C) == 0x1C)
    {
        kind = INTEGER_DATA;
        // Here stored_size counts elements, one 32-bit word each.
        words = stored_size;
    }
    else
        return JBI_NOT_FOUND;
    if (words == 0)
        return JBI_NOT_FOUND;
    // Data that does not lie inside the file is damage, whatever its size.
    if ((kind == BOOLEAN_DATA || kind == INTEGER_DATA) && !view.holds(data_at, words * 4))
        return JBI_NOT_FOUND;
    // Allows 16777216 words. The limit applies in place too, though nothing is copied then.
    if (words * 4 > JBI_MAX_ARRAY_BYTES)
        return JBI_OUT_OF_MEMORY;

    if (in_place != nullptr)
    {
        // This kind has no bytes in the file to point at.
        if (kind == BOOLEAN_ZERO)
            return JBI_NOT_FOUND;
        // The caller gets the file's own bytes: a scalar's value field, or the data as stored, in
        // file byte order and still packed if compressed. The pointer belongs to the file buffer
        // and must not go to jbi_free.
        const std::uint64_t at = kind == SCALAR ? fields : data_at;
        if (values != nullptr)
            *values = reinterpret_cast<unsigned long*>(const_cast<char*>(file + at));
    }
    else if (values != nullptr)
    {
        // The trailing () zeroes the array. BOOLEAN_ZERO needs no more than that, and the
        // compressed case ORs bytes into it. The caller owns the result and releases it with
        // jbi_free.
        unsigned long* out = new (std::nothrow) unsigned long[words]();
        if (out == nullptr)
            return JBI_OUT_OF_MEMORY;
        const unsigned char* base = view.data + data_at;
        switch (kind)
        {
        case SCALAR:
            out[0] = value;
            break;
        case COMPRESSED:
            // First byte goes lowest: 01 02 03 04 05 becomes 0x04030201 and 0x00000005. The extra
            // bounds stop inside the last, partly filled word.
            for (std::uint64_t w = 0; w < words; ++w)
                for (std::uint64_t b = 0; b < 4 && 4 * w + b < expanded.size() && 4 * w + b < out_size / 8; ++b)
                    out[w] |= static_cast<unsigned long>(expanded[4 * w + b]) << (8 * b);
            break;
        case BOOLEAN_DATA:
            // Bit arrays are stored low byte first, so 12 34 56 78 reads as 0x78563412.
            for (std::uint64_t w = 0; w < words; ++w)
                out[w] = jbi_get_dword(reinterpret_cast<const char*>(base + 4 * w));
            break;
        case BOOLEAN_ZERO:
            break;
        case INTEGER_DATA:
            // Integers are stored high byte first, so the same bytes read as 0x12345678. Swapping
            // the two readers would scramble the data.
            for (std::uint64_t w = 0; w < words; ++w)
            {
                std::uint32_t v = 0;
                view.be32(data_at + 4 * w, &v);
                out[w] = v;
            }
            break;
        }
        *values = out;
    }
    if (is_integer != nullptr)
        *is_integer = (attributes & 0x10) != 0 ? 1 : 0;
    // The unit depends on the kind: bits for bit arrays and compressed data, elements for integer
    // arrays, the stored field unchanged for a scalar.
    if (size != nullptr)
        *size = static_cast<unsigned long>(out_size);
    if (word_count != nullptr)
        *word_count = static_cast<unsigned long>(words);
    return JBI_OK;
}
}  // namespace

// The unnamed length argument is ignored, and the word count is not passed on.
int PGMIO_JBI_JTAG::jbi_get_data(const char* file, unsigned long length, const char* in_place, unsigned long,
                                 const char* name, int* is_integer, unsigned long* size, unsigned long** values)
{
    return jbi_symbol_data(file, length, in_place, name, is_integer, size, values, nullptr);
}

// Passing null for in_place means *values is a new array, to be released with jbi_free.
int pgmio_jbi_get_words(const char* file, unsigned long length, const char* name, int* is_integer,
                        unsigned long* size, unsigned long** values, unsigned long* count)
{
    return jbi_symbol_data(file, length, nullptr, name, is_integer, size, values, count);
}

// Matches the new[] in jbi_symbol_data; null is accepted.
void PGMIO_JBI_JTAG::jbi_free(unsigned long* values)
{
    delete[] values;
}

// ---------------------------------------------------------------------------
// Compressed arrays
// ---------------------------------------------------------------------------
unsigned long PGMIO_JBI_JTAG::jbi_uncompress(const char* in, unsigned long in_length, char* out,
                                             unsigned long out_length, int version)
{
    // Clearing first means that after a failure the bytes not yet produced read as zero.
    if (out != nullptr && out_length > 0)
        std::memset(out, 0, out_length);
    // Resets the shared position, so a jbi_read_packed sequence in progress starts over after this
    // call.
    jbi_read_packed(nullptr, 0, 0);
    if (in == nullptr || in_length < 4)
        return JBI_FAILED;
    const std::uint64_t total = jbi_get_dword(in);
    // Checked before the loop, which then relies on total fitting the output buffer.
    if (total > out_length || total > max_expanded_bytes(in_length) || (total > 0 && out == nullptr))
        return JBI_FAILED;
    const std::uint64_t window = version == 2 ? 8191 : 8192;
    unsigned char* dst = reinterpret_cast<unsigned char*>(out);
    STREAM_BITS bits(reinterpret_cast<const unsigned char*>(in) + 4, in_length - 4);
    std::uint64_t produced = 0;
    while (produced < total)
    {
        std::uint32_t flag = 0;
        if (!bits.get(1, &flag))
            return JBI_FAILED;
        if (flag == 0)
        {
            // A 0 flag brings three literal bytes, or fewer when the output is full: with total 4,
            // the second group carries one.
            for (int i = 0; i < 3 && produced < total; ++i)
            {
                std::uint32_t byte = 0;
                if (!bits.get(8, &byte))
                    return JBI_FAILED;
                dst[produced++] = static_cast<unsigned char>(byte);
            }
            continue;
        }
        const std::uint64_t reach = std::min(produced, window);
        // The offset field is as wide as the farthest reach needs: 2 bits after 3 bytes, 9 after
        // 300. It stops growing at 14 bits for the 8192 window and 13 for 8191. The width must be
        // computed before the read, or the rest of the stream is misaligned.
        const int offset_bits = reach == 0 ? 1 : std::bit_width(reach);
        std::uint32_t offset = 0, count = 0;
        if (!bits.get(offset_bits, &offset) || !bits.get(8, &count))
            return JBI_FAILED;
        // Offset 0 would copy a byte onto itself, and one beyond `produced` would read ahead of
        // the buffer. Before any output both possible values fail, so a stream has to begin with
        // literals.
        if (offset == 0 || offset > produced)
            return JBI_FAILED;
        // The last copy is cut to the space left. A count of 0 adds nothing but still uses up
        // bits, so the loop ends when the stream does.
        const std::uint64_t n = std::min<std::uint64_t>(count, total - produced);
        unsigned char* to = dst + produced;
        const unsigned char* from = to - offset;
        // memcpy requires separate ranges. When they overlap, the forward byte loop rereads what
        // it has just written: offset 1 with n 5 repeats the last byte five times.
        if (offset >= n)
            std::memcpy(to, from, n);
        else
            for (std::uint64_t i = 0; i < n; ++i)
                to[i] = from[i];
        produced += n;
    }
    return static_cast<unsigned long>(total);
}

// Reads the next bits from where the previous call stopped, lowest bit first: from 0xB5, three
// bits give 5 and the next five give 22. A null `in` resets the position, so do that before a new
// stream and pass the same buffer until it ends.
short PGMIO_JBI_JTAG::jbi_read_packed(const char* in, unsigned long in_length, int bits)
{
    if (in == nullptr)
    {
        s_packed = PACKED_READER();
        return static_cast<short>(0xFFFF);
    }
    // The result is a short, so 16 bits is the most it can carry. Zero bits return 0 without
    // moving.
    bits = std::clamp(bits, 0, 16);
    unsigned result = 0;
    for (int i = 0; i < bits; ++i)
    {
        // Running out returns the same pattern as sixteen 1 bits, and the bits taken before that
        // stay consumed.
        if (s_packed.byte >= in_length)
            return static_cast<short>(0xFFFF);
        const unsigned char byte = static_cast<unsigned char>(in[s_packed.byte]);
        result |= unsigned((byte >> (8 - s_packed.bits_left)) & 1u) << i;
        if (--s_packed.bits_left == 0)
        {
            s_packed.bits_left = 8;
            ++s_packed.byte;
        }
    }
    return static_cast<short>(result);
}

short PGMIO_JBI_JTAG::jbi_bits_required(short value)
{
    // Counted as unsigned, so a negative value needs 16 bits; 5 needs 3, and 0 still takes 1.
    const auto v = static_cast<unsigned short>(value);
    return static_cast<short>(v == 0 ? 1 : std::bit_width(v));
}

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------
unsigned long jbi_atol(const char* text)
{
    // Reads leading digits and stops at anything else, with no sign or blanks accepted: "12a"
    // gives 12; null or "-3" gives 0. Too large a number wraps.
    unsigned long value = 0;
    for (; text != nullptr && *text >= '0' && *text <= '9'; ++text)
        value = value * 10 + static_cast<unsigned long>(*text - '0');
    return value;
}

void jbi_ltoa(char* buffer, long value)
{
    char digits[24];
    int n = 0;
    // Negating in unsigned arithmetic also works for the smallest long, whose positive counterpart
    // does not fit a long.
    unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    // Runs at least once so that 0 yields "0". Digits come out lowest first and are reversed on
    // output.
    do
    {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *buffer++ = '-';
    while (n > 0)
        *buffer++ = digits[--n];
    *buffer = '\0';
}

char jbi_toupper(char ch)
{
    // Plain ASCII, independent of the locale.
    return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
}

int jbi_stricmp(const char* left, const char* right)
{
    // Testing `left` for its end is enough: if `right` ends first, its NUL differs and stops the
    // loop. Neither pointer may be null.
    while (*left != '\0' && jbi_toupper(*left) == jbi_toupper(*right))
    {
        ++left;
        ++right;
    }
    return jbi_toupper(*left) - jbi_toupper(*right);
}

int jbi_strlen(const char* text)
{
    return static_cast<int>(std::strlen(text));
}

void jbi_strncpy(char* to, const char* from, int n)
{
    // Stops after copying the NUL and does not pad. If `from` has n or more characters, `to` gets
    // no terminator.
    for (int i = 0; i < n; ++i)
        if ((to[i] = from[i]) == '\0')
            return;
}

void jbi_make_dword(char* buffer, unsigned long value)
{
    // Lowest byte first, the inverse of jbi_get_dword; bits above 32 are dropped.
    for (int i = 0; i < 4; ++i)
        buffer[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

unsigned long jbi_get_dword(const char* buffer)
{
    unsigned long value = 0;
    // The unsigned char cast keeps a byte such as 0x80 from being sign-extended over the higher
    // bytes. Four readable bytes are required.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<unsigned long>(static_cast<unsigned char>(buffer[i])) << (8 * i);
    return value;
}
