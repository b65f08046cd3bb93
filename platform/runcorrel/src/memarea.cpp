// Sparse memory images and their S-record files.
#include "memarea.h"

#include "msg.h"
#include "runcorrel_board.h"
#include "runcorrel_target.h"
#include "suite_file_read.h"
#include "suite_file_replace.h"
#include "suite_path_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

enum RUNCORREL_MSG_ID : unsigned int
{
    RUNCORREL_MSG_FILE_OPEN_ERROR = 296000,
    RUNCORREL_MSG_SREC_SYNTAX_ERROR = 296001,
    RUNCORREL_MSG_FILE_WRITE_ERROR = 296002,
    RUNCORREL_MSG_SREC_AFTER_END = 296004,
    RUNCORREL_MSG_SREC_NOT_A_RECORD = 296005,
};

const unsigned int s_ids[] = {RUNCORREL_MSG_FILE_OPEN_ERROR, RUNCORREL_MSG_SREC_SYNTAX_ERROR,
                              RUNCORREL_MSG_FILE_WRITE_ERROR, RUNCORREL_MSG_SREC_AFTER_END,
                              RUNCORREL_MSG_SREC_NOT_A_RECORD};
const MSG_POST_TYPE s_kinds[] = {MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR,
                                 MSG_POST_TYPE_WARNING, MSG_POST_TYPE_WARNING};
const MSG_ID_REGISTRAR s_registrar(s_ids, s_kinds, 5);

template <class MSG, class... ARGS>
void post(RUNCORREL_MSG_ID id, const char* text, const ARGS&... args)
{
    MSG msg;
    msg.fill_args(text, args...);
    msg.set_id(id);
    msg.post();
}

template <class... ARGS>
void post_error(RUNCORREL_MSG_ID id, const char* text, const ARGS&... args)
{
    post<MSG_E>(id, text, args...);
}

// Lines that store no byte (blank lines, headers, counts, end records, data records without
// data, lines that are no records) that a file may hold beyond one for each data record.  Every
// data record's bytes count towards the most data a run reads (repeated ones too), so a file's
// lines are bounded by what a flash can hold, however short its lines.
constexpr std::uint64_t MAX_LINES_WITHOUT_DATA = 4096;

// The longest record: "S", type, 255 bytes as hexadecimal, and a line end.
constexpr std::size_t MAX_LINE = 2 + 2 * 255 + 2;

// Values of the hexadecimal digits (either case); -1 for every other character.
struct HEX_DIGITS
{
    signed char value[256];
    constexpr HEX_DIGITS() : value()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = c >= '0' && c <= '9' ? static_cast<signed char>(c - '0')
                     : c >= 'A' && c <= 'F' ? static_cast<signed char>(c - 'A' + 10)
                     : c >= 'a' && c <= 'f' ? static_cast<signed char>(c - 'a' + 10)
                                            : -1;
    }
};
constexpr HEX_DIGITS HEX_DIGIT;

const unsigned ADDRESS_BYTES[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

}  // namespace

// Reads one file's records into `image`; on a malformed line posts its error and fails.
struct MEMAREA::SREC_READER
{
    // `earlier`: what earlier files stored, which this one may not repeat.
    SREC_READER(const char* path, MEMAREA& image, const MEMAREA& earlier)
        : m_path(path), m_image(image), m_earlier(earlier)
    {
        for (const RUN& run : earlier)
            m_data_bytes += run.get_length();
    }

    // 0, 2 or 3.
    int read()
    {
        // Opened through a walk of its path (a run as the superuser reads nothing through a place
        // another user controls), without waiting for a writer (a pipe nobody writes would hang
        // the run), and read only when it is a regular file.
        struct stat info;
        std::string refused;
        const int fd = suite_open_regular_file(m_path, &refused, &info);
        if (fd < 0) {
            post_error(RUNCORREL_MSG_FILE_OPEN_ERROR, "Can't open S-record file %1!s!: %2!s!/ERUNCORREL_FILE_OPEN_ERROR",
                       m_path,
                       !refused.empty()  ? refused.c_str()
                       : errno == EINVAL ? "it is not a regular file (a pipe or a device)"
                                         : std::strerror(errno));
            return 2;
        }
        m_unread = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
        // Chunks of up to 1 MiB, no larger than the file (plus one byte to see its end at once);
        // at least one longest line when the size is not known.
        const std::size_t chunk_size = static_cast<std::size_t>(
            std::clamp<std::uint64_t>(m_unread + 1, MAX_LINE + 1, std::uint64_t(1) << 20));
        const std::unique_ptr<char[]> chunk(new char[chunk_size]);
        std::string line;
        int result = 0;
        for (;;) {
            const ssize_t got = ::read(fd, chunk.get(), chunk_size);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                post_error(RUNCORREL_MSG_FILE_OPEN_ERROR, "Can't open S-record file %1!s!: %2!s!/ERUNCORREL_FILE_OPEN_ERROR",
                           m_path, std::strerror(errno));
                result = 2;
                break;
            }
            m_unread -= std::min<std::uint64_t>(m_unread, static_cast<std::uint64_t>(got));
            if (got == 0) {
                if (!line.empty())
                    result = finish_line(line.data(), line.size(), false);
                // Lines that are no records are skipped, but a file of nothing else is none.
                if (result == 0 && m_skipped_line != 0 && !m_any_record)
                    result = fail("the file holds no record, only lines that do not start with S");
                break;
            }
            const char* p = chunk.get();
            const char* end = p + got;
            while (p < end && result == 0) {
                const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
                const char* stop = eol ? eol : end;
                if (eol != nullptr && line.empty()) {
                    // The whole line is in this chunk.
                    const std::size_t n = static_cast<std::size_t>(eol - p);
                    result = n > MAX_LINE ? finish_line(nullptr, 0, true) : finish_line(p, n, false);
                    p = eol + 1;
                    continue;
                }
                // A line is refused as soon as it passes the longest record: the input may never end.
                if (line.size() + static_cast<std::size_t>(stop - p) > MAX_LINE) {
                    result = finish_line(nullptr, 0, true);
                    break;
                }
                line.append(p, stop);
                if (eol == nullptr) {
                    p = end;
                    break;
                }
                result = finish_line(line.data(), line.size(), false);
                line.clear();
                p = eol + 1;
            }
            if (result != 0)
                break;
        }
        ::close(fd);
        return result;
    }

    int fail(const char* what)
    {
        post_error(RUNCORREL_MSG_SREC_SYNTAX_ERROR,
                   "Line %1!llu! of S-record file %2!s! is not a valid record: %3!s!/ERUNCORREL_SREC_SYNTAX_ERROR",
                   m_line, m_path, what);
        return 3;
    }

    int finish_line(const char* line, std::size_t size, bool too_long)
    {
        ++m_line;
        if (too_long)
            return fail("the line is longer than any record");
        while (size > 0 && (line[size - 1] == '\r' || line[size - 1] == ' ' || line[size - 1] == '\t'))
            --size;
        const std::uint64_t records = m_records;
        const int result = size == 0 ? 0 : record(line, size);
        if (result == 0 && m_records == records && ++m_lines_without_data > m_records + MAX_LINES_WITHOUT_DATA)
            return fail("the file holds more lines without data than any flash image needs");
        return result;
    }

    int record(const char* line, std::size_t size)
    {
        if (line[0] != 'S') {
            // Not a record (a lower-case "s1" neither): skipped, said once.
            if (m_skipped_line == 0) {
                m_skipped_line = m_line;
                post<MSG_W>(RUNCORREL_MSG_SREC_NOT_A_RECORD,
                            "Line %1!llu! of S-record file %2!s! does not start with S: the lines that do not are "
                            "skipped/WRUNCORREL_SREC_NOT_A_RECORD",
                            m_line, m_path);
            }
            return 0;
        }
        m_any_record = true;
        if (size < 4 || line[1] < '0' || line[1] > '9')
            return fail("it does not start with S and a record type");
        const int type = line[1] - '0';
        if (type == 4)
            return fail("record type S4 is not defined");
        std::uint8_t bytes[256];
        const std::size_t digits = size - 2;
        if (digits % 2 != 0)
            return fail("it holds an odd number of hexadecimal digits");
        for (std::size_t i = 0; i < digits / 2; ++i) {
            const int hi = HEX_DIGIT.value[static_cast<unsigned char>(line[2 + 2 * i])];
            const int lo = HEX_DIGIT.value[static_cast<unsigned char>(line[3 + 2 * i])];
            if (hi < 0 || lo < 0)
                return fail("it holds a character that is not a hexadecimal digit");
            bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
        }
        const unsigned count = bytes[0];
        if (digits / 2 != count + 1u)
            return fail("its byte count does not match its length");
        const unsigned address_bytes = ADDRESS_BYTES[type];
        if (count < address_bytes + 1)
            return fail("it is too short for its address");
        unsigned sum = 0;
        for (unsigned i = 0; i <= count; ++i)
            sum += bytes[i];
        if ((sum & 0xFF) != 0xFF)
            return fail("its checksum is wrong");
        std::uint32_t address = 0;
        for (unsigned i = 0; i < address_bytes; ++i)
            address = (address << 8) | bytes[1 + i];
        const std::uint32_t length = count - address_bytes - 1;
        const std::uint8_t* data = bytes + 1 + address_bytes;
        switch (type) {
        case 1:
        case 2:
        case 3:
            after_end();
            ++m_data_records;
            if (length == 0)
                break;
            if (std::uint64_t(address) + length > (std::uint64_t(1) << 32))
                return fail("its data runs past address 0xFFFFFFFF");
            ++m_records;
            // No run programs more than a board's flash holds: input that never ends is refused
            // here rather than read into memory up to 2^32.
            m_data_bytes += length;
            if (m_data_bytes > RUNCORREL_MAX_BOARD_FLASH_BYTES)
                return fail(("the data read passes " + std::to_string(RUNCORREL_MAX_BOARD_FLASH_BYTES) +
                             " bytes, more than the flash of any board holds")
                                .c_str());
            // Data repeated at an address is read when it is the same data, and refused when not.
            if (!same_data(m_earlier, address, data, length))
                return fail("its data repeats an address of an earlier file with other data");
            if (!m_image.m_runs.empty()) {
                // Data that continues the highest run cannot repeat an address.
                std::vector<std::uint8_t>& tail = std::prev(m_image.m_runs.end())->second.m_bytes;
                if (std::uint64_t(std::prev(m_image.m_runs.end())->first) + tail.size() == address) {
                    if (tail.capacity() - tail.size() < length)
                        tail.reserve(std::min<std::uint64_t>(
                            std::max<std::uint64_t>(2 * tail.capacity(), tail.size() + length + m_unread / 2),
                            RUNCORREL_MAX_BOARD_FLASH_BYTES));
                    tail.insert(tail.end(), data, data + length);
                    break;
                }
            }
            if (!same_data(m_image, address, data, length))
                return fail("its data repeats an address of an earlier record with other data");
            m_image.insert_data(address, data, length);
            break;
        case 5:
        case 6:
            // The count keeps the low 16 (S5) or 24 (S6) bits of the number of data records.
            if (address != (m_data_records & (type == 5 ? 0xFFFFu : 0xFFFFFFu)))
                return fail("its record count differs from the number of data records");
            break;
        case 7:
        case 8:
        case 9:
            if (m_end_line == 0)
                m_end_line = m_line;
            break;
        default:
            break;
        }
        return 0;
    }

    // Whether `image` holds, of [address, address + length), only bytes equal to `data`.
    static bool same_data(const MEMAREA& image, std::uint32_t address, const std::uint8_t* data, std::uint32_t length)
    {
        const std::uint64_t end = std::uint64_t(address) + length;
        std::uint64_t cursor = address;
        std::uint32_t run_address = 0, run_length = 0;
        const std::uint8_t* run = nullptr;
        while (cursor < end &&
               image.extract_data(static_cast<std::uint32_t>(cursor), static_cast<std::uint32_t>(end - cursor),
                                  run_address, run_length, run)) {
            if (std::memcmp(run, data + (run_address - address), run_length) != 0)
                return false;
            cursor = std::uint64_t(run_address) + run_length;
        }
        return true;
    }

    // Data after an end record is read, as a concatenation of files is, and said once.
    void after_end()
    {
        if (m_end_line == 0 || m_warned)
            return;
        m_warned = true;
        post<MSG_W>(RUNCORREL_MSG_SREC_AFTER_END,
                    "Line %1!llu! of S-record file %2!s! holds data after the end record of line %3!llu!: the "
                    "records after it are read too/WRUNCORREL_SREC_AFTER_END",
                    m_line, m_path, m_end_line);
    }

    const char* m_path;
    MEMAREA& m_image;
    const MEMAREA& m_earlier;
    std::uint64_t m_unread = 0;  // bytes of the file not read yet
    unsigned long long m_line = 0;
    std::uint64_t m_records = 0;  // data records that stored bytes, from the first line on
    std::uint64_t m_data_records = 0;  // data records, with or without bytes: what a count counts
    unsigned long long m_skipped_line = 0;  // the first line that is no record; 0 before it
    bool m_any_record = false;
    std::uint64_t m_data_bytes = 0;  // bytes of the image, and data bytes of this file read so far
    std::uint64_t m_lines_without_data = 0;
    unsigned long long m_end_line = 0;  // the first end record's line; 0 before it
    bool m_warned = false;
};

namespace {

const char HEX[] = "0123456789ABCDEF";

void put_record(std::string& out, char type, std::uint32_t address, unsigned address_bytes, const std::uint8_t* data,
                unsigned length)
{
    const unsigned count = address_bytes + length + 1;
    unsigned sum = count;
    out += 'S';
    out += type;
    const auto put = [&out](unsigned byte) {
        out += HEX[(byte >> 4) & 15];
        out += HEX[byte & 15];
    };
    put(count);
    for (unsigned i = address_bytes; i-- > 0;) {
        const unsigned byte = (address >> (8 * i)) & 0xFF;
        sum += byte;
        put(byte);
    }
    for (unsigned i = 0; i < length; ++i) {
        sum += data[i];
        put(data[i]);
    }
    put(~sum & 0xFF);
    out += '\n';
}

}  // namespace

MEMAREA::MEMAREA() = default;
MEMAREA::~MEMAREA() = default;

bool MEMAREA::insert_data(std::uint32_t address, const void* data, std::uint32_t length)
{
    if (length == 0)
        return true;
    const std::uint64_t end = std::uint64_t(address) + length;
    if (data == nullptr || end > (std::uint64_t(1) << 32))
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The run before the new bytes, when it touches them, and the runs they reach.
    auto first = m_runs.upper_bound(address);
    if (first != m_runs.begin()) {
        auto before = std::prev(first);
        if (std::uint64_t(before->first) + before->second.m_bytes.size() >= address)
            first = before;
    }
    auto last = first;
    while (last != m_runs.end() && last->first <= end)
        ++last;
    if (first == last) {
        RUN run;
        run.m_address = address;
        run.m_bytes.assign(bytes, bytes + length);
        m_runs.emplace_hint(last, address, std::move(run));
        return true;
    }
    RUN& head = first->second;
    const std::uint32_t start = std::min(head.m_address, address);
    std::uint64_t stop = end;
    for (auto it = first; it != last; ++it)
        stop = std::max<std::uint64_t>(stop, std::uint64_t(it->first) + it->second.m_bytes.size());
    if (std::next(first) == last && std::uint64_t(head.m_address) + head.m_bytes.size() == address) {
        head.m_bytes.insert(head.m_bytes.end(), bytes, bytes + length);  // data arriving in address order
        return true;
    }
    if (head.m_address <= address) {
        // Grow the first run in place.
        head.m_bytes.resize(static_cast<std::size_t>(stop - start), 0);
        for (auto it = std::next(first); it != last; ++it)
            std::copy(it->second.m_bytes.begin(), it->second.m_bytes.end(),
                      head.m_bytes.begin() + (it->first - start));
        std::copy(bytes, bytes + length, head.m_bytes.begin() + (address - start));
        m_runs.erase(std::next(first), last);
        return true;
    }
    RUN run;
    run.m_address = start;
    run.m_bytes.assign(static_cast<std::size_t>(stop - start), 0);
    for (auto it = first; it != last; ++it)
        std::copy(it->second.m_bytes.begin(), it->second.m_bytes.end(), run.m_bytes.begin() + (it->first - start));
    std::copy(bytes, bytes + length, run.m_bytes.begin() + (address - start));
    const auto hint = m_runs.erase(first, last);
    m_runs.emplace_hint(hint, start, std::move(run));
    return true;
}

bool MEMAREA::extract_data(std::uint32_t address, std::uint32_t length, std::uint32_t& run_address,
                           std::uint32_t& run_length, const std::uint8_t*& data) const
{
    const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t(address) + length, std::uint64_t(1) << 32);
    if (length == 0 || m_runs.empty())
        return false;
    auto it = m_runs.upper_bound(address);
    if (it != m_runs.begin()) {
        auto before = std::prev(it);
        if (std::uint64_t(before->first) + before->second.m_bytes.size() > address)
            it = before;
    }
    if (it == m_runs.end() || it->first >= end)
        return false;
    const RUN& run = it->second;
    const std::uint32_t from = std::max(run.m_address, address);
    const std::uint64_t to = std::min<std::uint64_t>(std::uint64_t(run.m_address) + run.m_bytes.size(), end);
    run_address = from;
    run_length = static_cast<std::uint32_t>(to - from);
    data = run.m_bytes.data() + (from - run.m_address);
    return true;
}

int MEMAREA::read_file(const char* path)
{
    if (path == nullptr) {
        post_error(RUNCORREL_MSG_FILE_OPEN_ERROR, "Can't open S-record file %1!s!/ERUNCORREL_FILE_OPEN_ERROR", path);
        return 2;
    }
    try {
        MEMAREA file;
        SREC_READER reader(path, file, *this);
        const int result = reader.read();
        if (result != 0)
            return result;
        if (m_runs.empty()) {
            m_runs.swap(file.m_runs);
            return 0;
        }
        for (const RUN& run : file)
            insert_data(run.get_address(), run.get_data(), run.get_length());
        return 0;
    } catch (const std::bad_alloc&) {
        post_error(RUNCORREL_MSG_FILE_OPEN_ERROR, "Can't open S-record file %1!s!: %2!s!/ERUNCORREL_FILE_OPEN_ERROR",
                   path, "there is not enough memory to read it");
        return 2;
    }
}

int MEMAREA::write_file(const char* path) const
{
    if (path == nullptr) {
        post_error(RUNCORREL_MSG_FILE_WRITE_ERROR, "Can't write S-record file %1!s!/ERUNCORREL_FILE_WRITE_ERROR", path);
        return 1;
    }
    std::string text;
    try {
        std::uint64_t total = 0;
        for (const RUN& run : *this)
            total += run.get_length();
        text.reserve(static_cast<std::size_t>(total / 32 * 80 + 64));
        put_record(text, '0', 0, 2, nullptr, 0);
        std::uint64_t records = 0;
        for (const RUN& run : *this)
            for (std::uint32_t at = 0; at < run.get_length(); at += 32) {
                const unsigned n = std::min<std::uint32_t>(32, run.get_length() - at);
                put_record(text, '3', run.get_address() + at, 4, run.get_data() + at, n);
                ++records;
            }
        if (records <= 0xFFFF)
            put_record(text, '5', static_cast<std::uint32_t>(records), 2, nullptr, 0);
        else if (records <= 0xFFFFFF)
            put_record(text, '6', static_cast<std::uint32_t>(records), 3, nullptr, 0);
        put_record(text, '7', 0, 4, nullptr, 0);
    } catch (const std::bad_alloc&) {
        post_error(RUNCORREL_MSG_FILE_WRITE_ERROR, "Can't write S-record file %1!s!: %2!s!/ERUNCORREL_FILE_WRITE_ERROR",
                   path, "there is not enough memory to write it");
        return 1;
    }
    // An ordinary output of the caller: the umask decides its mode, a file it replaces keeps its own.
    // Never one of the files of the board in use: it would be lost.
    std::string failure;
    if (runcorrel_board_file(path, failure)) {
        post_error(RUNCORREL_MSG_FILE_WRITE_ERROR, "Can't write S-record file %1!s!: %2!s!/ERUNCORREL_FILE_WRITE_ERROR",
                   path, failure);
        return 1;
    }
    if (!suite_replace_file(path, text.data(), text.size(), SUITE_FILE_PERMISSIONS{0666, true}, &failure)) {
        struct stat st;
        if (::stat(path, &st) == 0 && !S_ISREG(st.st_mode))
            failure = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file (a pipe or a device)";
        post_error(RUNCORREL_MSG_FILE_WRITE_ERROR, "Can't write S-record file %1!s!: %2!s!/ERUNCORREL_FILE_WRITE_ERROR",
                   path, failure);
        return 1;
    }
    return 0;
}
