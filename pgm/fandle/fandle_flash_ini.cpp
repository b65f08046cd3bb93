/*
 * Keeps user-defined flash parameters in one binary file, pgm_flash.ini in the module's folder,
 * and converts single parameters to and from bytes and text. The file is a magic, a section count,
 * a table of offset and length per section, and then the section bytes, with numbers in
 * little-endian order. Reading checks the whole layout before it hands out a copy of one section;
 * writing reads the other sections back and rebuilds the complete file. To pack a section, a
 * caller sums the field sizes, fills a zeroed buffer of that size and passes it to the writer;
 * unpacking walks the same fields in the same order.
 */
#include "fandle_flash_ini.h"

#include "fandle_internal_error.h"
#include "fandle_user_rows.h"

#include "suite_file_read.h"
#include "suite_file_replace.h"

#include "fio.h"
#include "gen.h"
#include "mem.h"
#include "msg.h"
#include "stl.h"
#include "suite_path_walk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

static const MEM_INITIALIZER s_fandle_flash_ini_mem_initializer(FANDLE_MODULE_TAG);

// Exactly 16 characters, matching MAGIC_SIZE; the terminating zero is not stored in the file.
const char FANDLE_FLASH_INI_MAGIC[] = "FANDLE_FLASH_INI";
const char* const FANDLE_FLASH_INI_SECTION_NAME[FANDLE_FLASH_INI_SECTION_COUNT] = {"SFL FLASH", "HPS SPI",
                                                                                    "HPS NAND"};

namespace
{
constexpr std::uint32_t MAGIC_SIZE = 16;
constexpr std::uint32_t HEADER_SIZE = MAGIC_SIZE + 4;  // magic and section count
constexpr std::uint32_t TABLE_ENTRY_SIZE = 8;           // offset and length
// End of the table in a file written here: with three sections 20 + 8 * 3 = 44, which is also the
// offset of the first section present.
constexpr std::uint32_t WRITTEN_TABLE_END = HEADER_SIZE + TABLE_ENTRY_SIZE * FANDLE_FLASH_INI_SECTION_COUNT;

// The file holds a handful of user-defined devices. Anything larger than this is not a
// file this library wrote and is read as damaged, and the writer never makes one.
constexpr std::uint64_t MAX_FILE_SIZE = 16u * 1024u * 1024u;

std::string flash_ini_path()
{
    return suite_path_in_folder(gen_get_module_path(), "pgm_flash.ini");
}

// Assembles the value byte by byte, so neither the alignment of p nor the byte order of the host
// matters.
std::uint32_t get_u32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void put_u32(unsigned char* p, std::uint32_t value)
{
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value >> 16);
    p[3] = static_cast<unsigned char>(value >> 24);
}

std::uint64_t get_le(const unsigned char* p, unsigned size)
{
    std::uint64_t value = 0;
    // Starts at the last byte, the most significant one: the bytes 34 12 give 0x12, then 0x1234.
    for (unsigned i = size; i > 0; --i)
        value = (value << 8) | p[i - 1];
    return value;
}

void put_le(unsigned char* p, std::uint64_t value, unsigned size)
{
    for (unsigned i = 0; i < size; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Reads the whole file into `bytes`; false when it cannot be read or is no regular file of
// a plausible size. Never blocks on a special file.
bool read_whole_file(const std::string& path, std::vector<unsigned char>& bytes)
{
    struct stat st;
    const int fd = suite_file_open_read(path.c_str(), &st);
    if (fd < 0)
        return false;
    // More than MAGIC_SIZE bytes are required, so the caller can compare the magic without a
    // length check of its own.
    if (st.st_size < 0 ||
        static_cast<std::uint64_t>(st.st_size) > MAX_FILE_SIZE ||
        static_cast<std::uint64_t>(st.st_size) <= MAGIC_SIZE)
    {
        ::close(fd);
        return false;
    }

    // A file that shrinks while it is read leaves zeros behind what was read.
    bytes.assign(static_cast<std::size_t>(st.st_size), 0);
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        // A read interrupted by a signal is repeated. End of file or another error ends the loop.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return true;
}

// The suite's id of "Can't save or open file": the programming tools post the same message.
constexpr unsigned int FANDLE_FILE_IO_ERROR_ID = 210006;

// An id of 0 means that none is set on the message.
void post_error(const char* text, const std::string& arg1, const std::string& arg2 = std::string(),
                unsigned int id = 0)
{
    MSG_E msg;
    msg.fill_args(text, arg1, arg2);
    if (id != 0)
        msg.set_id(id);
    msg.post();
}
}  // namespace

FANDLE_FLASH_INI& FANDLE_FLASH_INI::operator=(const FANDLE_FLASH_INI&)
{
    return *this;
}

// Returns a new[] array that the caller must release with delete[], and its size in length. Null
// with length 0 stands for a missing or damaged file as well as for an absent section, so a caller
// can't tell these apart.
unsigned char* FANDLE_FLASH_INI::read_flash_ini_data(FANDLE_FLASH_INI_ENUM section, std::uint32_t& length)
{
    length = 0;
    const std::string path = flash_ini_path();

    std::vector<unsigned char> file;
    if (!read_whole_file(path, file))
        return nullptr;
    const std::uint64_t size = file.size();

    if (std::memcmp(file.data(), FANDLE_FLASH_INI_MAGIC, MAGIC_SIZE) != 0)
        return nullptr;
    // The section count occupies bytes 16 to 19 and must be inside the file before it is read.
    if (size <= HEADER_SIZE)
        return nullptr;

    // Held in 64 bits so that the table size can't wrap: even a count of 0xFFFFFFFF gives a table
    // end far above the file size and is refused below.
    const std::uint64_t count = get_u32(file.data() + MAGIC_SIZE);
    const std::uint64_t table_end = HEADER_SIZE + TABLE_ENTRY_SIZE * count;
    // The count is the file's own, so files with fewer or more sections than this library writes
    // can be read. A file that ends with its table holds no data and gives null, which is also the
    // right answer when every section is absent.
    if (static_cast<std::uint64_t>(section) >= count || table_end >= size)
        return nullptr;

    // The sections follow the table back to back, absent ones (0, 0) skipped, and fill the
    // file exactly.
    std::uint64_t expected = table_end;
    std::uint64_t total = table_end;
    // Every entry is checked, not just the requested one, so damage anywhere makes the whole file
    // unreadable. Example with three sections and 60 bytes: (44, 10), (0, 0), (54, 6) moves
    // expected from 44 to 54 and then to 60, the file size.
    for (std::uint64_t j = 0; j < count; ++j)
    {
        const unsigned char* entry = file.data() + HEADER_SIZE + TABLE_ENTRY_SIZE * j;
        const std::uint64_t offset = get_u32(entry);
        const std::uint64_t entry_length = get_u32(entry + 4);
        if (offset == 0)
        {
            if (entry_length != 0)
                return nullptr;
            continue;
        }
        // A present section has at least one byte and starts where the previous one ended, which
        // rules out gaps, overlaps and another order.
        if (entry_length == 0 || offset != expected)
            return nullptr;
        expected += entry_length;
        total += entry_length;
        if (expected > size)
            return nullptr;
    }
    // Bytes left over after the last section also make the file invalid.
    if (expected != size || total != size)
        return nullptr;

    const unsigned char* entry = file.data() + HEADER_SIZE + TABLE_ENTRY_SIZE * static_cast<std::uint64_t>(section);
    const std::uint64_t offset = get_u32(entry);
    const std::uint64_t entry_length = get_u32(entry + 4);
    // The loop has already proved the bounds of present entries; an offset of 0 marks the
    // requested section as absent.
    if (offset == 0 || offset < table_end || offset + entry_length > size)
        return nullptr;

    unsigned char* data = new unsigned char[entry_length];
    std::memcpy(data, file.data() + offset, entry_length);
    length = static_cast<std::uint32_t>(entry_length);
    return data;
}

// Replaces one section and keeps the others. Null data with length 0 removes the section; the two
// must go together. False means the file was not replaced, and apart from an unknown section a
// message has been posted.
bool FANDLE_FLASH_INI::write_flash_ini_data(FANDLE_FLASH_INI_ENUM section, unsigned char* data, std::uint32_t length)
{
    if (section != FANDLE_FLASH_INI_SFL_FLASH && section != FANDLE_FLASH_INI_HPS_SPI &&
        section != FANDLE_FLASH_INI_HPS_NAND)
        return false;
    if (length != 0 && data == nullptr)
        FANDLE_INTERNAL_ERROR("data != NULL");
    if (length == 0 && data != nullptr)
        FANDLE_INTERNAL_ERROR("data == NULL");

    // A user row whose identifier or mask matches every device would be taken for any
    // part the programmer meets: it is never stored.
    std::string device;
    if (!fandle_user_rows_are_valid(section, data, length, device))
    {
        post_error("Can't store flash device %1!s! in section %2!s! of the flash parameter file: its ID or ID mask "
                   "would match every device/EFANDLE_FLASH_INI_INVALID_ID",
                   device, FANDLE_FLASH_INI_SECTION_NAME[section]);
        return false;
    }

    // Owns the copies of the stored sections until the function returns, since section_bytes
    // points into them while the new file is put together.
    struct CURRENT
    {
        std::unique_ptr<unsigned char[]> bytes;
        std::uint32_t length = 0;
    } current[FANDLE_FLASH_INI_SECTION_COUNT];
    // If the file is missing or damaged, each read gives null and the new file holds just the
    // section being written.
    for (std::uint32_t i = 0; i < FANDLE_FLASH_INI_SECTION_COUNT; ++i)
        current[i].bytes.reset(read_flash_ini_data(static_cast<FANDLE_FLASH_INI_ENUM>(i), current[i].length));

    const unsigned char* section_bytes[FANDLE_FLASH_INI_SECTION_COUNT];
    std::uint32_t section_lengths[FANDLE_FLASH_INI_SECTION_COUNT];
    // Summed in 64 bits, because three 32-bit lengths could wrap and slip under the size limit.
    std::uint64_t file_size64 = WRITTEN_TABLE_END;
    for (std::uint32_t i = 0; i < FANDLE_FLASH_INI_SECTION_COUNT; ++i)
    {
        if (i == section)
        {
            section_bytes[i] = length != 0 ? data : nullptr;
            section_lengths[i] = length;
        }
        else
        {
            section_bytes[i] = current[i].bytes.get();
            section_lengths[i] = current[i].bytes ? current[i].length : 0;
        }
        file_size64 += section_lengths[i];
    }
    const std::string path = flash_ini_path();
    if (file_size64 > MAX_FILE_SIZE)
    {
        post_error("Can't write flash parameter file %1!s!: the sections hold too much data/EFANDLE_FLASH_INI_TOO_LARGE",
                   path);
        return false;
    }
    const std::uint32_t file_size = static_cast<std::uint32_t>(file_size64);

    std::vector<unsigned char> file(file_size, 0);
    std::uint32_t file_index = 0;
    std::memcpy(file.data(), FANDLE_FLASH_INI_MAGIC, MAGIC_SIZE);
    file_index += MAGIC_SIZE;
    put_u32(file.data() + file_index, FANDLE_FLASH_INI_SECTION_COUNT);
    file_index += 4;

    // Running offset of the next present section. Absent ones get (0, 0) and take no space, which
    // is the layout the reader insists on.
    std::uint32_t offset = WRITTEN_TABLE_END;
    for (std::uint32_t i = 0; i < FANDLE_FLASH_INI_SECTION_COUNT; ++i)
    {
        if (!(file_index < file_size))
            FANDLE_INTERNAL_ERROR("file_index < file_size");
        const bool present = section_bytes[i] != nullptr;
        put_u32(file.data() + file_index, present ? offset : 0);
        put_u32(file.data() + file_index + 4, present ? section_lengths[i] : 0);
        file_index += TABLE_ENTRY_SIZE;
        if (present)
            offset += section_lengths[i];
    }
    // Equality is allowed here: with every section absent the file ends right after its table.
    if (!(file_index <= file_size))
        FANDLE_INTERNAL_ERROR("file_index <= file_size");

    // Must follow the order of the table loop, or the offsets written there would point at the
    // wrong bytes.
    for (std::uint32_t i = 0; i < FANDLE_FLASH_INI_SECTION_COUNT; ++i)
    {
        if (section_bytes[i] == nullptr)
            continue;
        // Strictly less, because a present section is never empty.
        if (!(file_index < file_size))
            FANDLE_INTERNAL_ERROR("file_index < file_size");
        std::memcpy(file.data() + file_index, section_bytes[i], section_lengths[i]);
        file_index += section_lengths[i];
    }
    if (!(file_index == file_size))
        FANDLE_INTERNAL_ERROR("file_index == file_size");

    // Through a temporary file beside it, synced and renamed into place; the target is
    // untouched on failure. The file keeps the permissions of the one it replaces; a new one is
    // readable by every user of the library (it holds no secret), less the umask.
    if (!suite_replace_file(path, file.data(), file.size(), SUITE_FILE_PERMISSIONS{0644, true}))
    {
        post_error("Can't save or open file %1!s!/EFANDLE_FLASH_INI_FILE_IO_ERROR", path, std::string(),
                   FANDLE_FILE_IO_ERROR_ID);
        return false;
    }
    return true;
}

// Unpacks count fields from buffer, starting at position and never reading at or beyond length.
// Each targets[i] must point to an object of the C++ type that belongs to types[i]. True means all
// fields were read; after false the fields before the failing one have already been assigned.
bool FANDLE_FLASH_INI::assign_flash_ini_data(const unsigned char* buffer, std::uint32_t& position,
                                             std::uint32_t length, std::uint32_t count,
                                             const FANDLE_PARAM_TYPE* types, void** targets)
{
    bool ok = true;
    std::uint32_t i = 0;
    for (; i < count && ok; ++i)
    {
        // Running out of data before the last field leaves i below count, which the return value
        // reports as failure.
        if (position >= length)
            break;
        const std::uint64_t end = length;
        const std::uint64_t pos = position;
        switch (types[i])
        {
        case FANDLE_PARAM_STRING:
        {
            // The search is limited to the remaining bytes, so a string without a terminator fails
            // and its target keeps its old value.
            const void* zero = std::memchr(buffer + pos, 0, static_cast<std::size_t>(end - pos));
            if (zero == nullptr)
            {
                ok = false;
                break;
            }
            const unsigned char* stop = static_cast<const unsigned char*>(zero);
            static_cast<std::string*>(targets[i])
                ->assign(reinterpret_cast<const char*>(buffer + pos), static_cast<std::size_t>(stop - (buffer + pos)));
            // Left on the terminator, not behind it: each case stops on the last byte of its field
            // and the common step after the switch adds one. A DWORD at 8 thus goes to 11 and then
            // 12.
            position = static_cast<std::uint32_t>(stop - buffer);
            break;
        }
        case FANDLE_PARAM_BOOL:
            *static_cast<bool*>(targets[i]) = buffer[pos] != 0;
            break;
        case FANDLE_PARAM_BYTE:
            *static_cast<std::uint8_t*>(targets[i]) = buffer[pos];
            break;
        case FANDLE_PARAM_WORD:
            if (pos + 2 > end)
            {
                ok = false;
                break;
            }
            *static_cast<std::uint16_t*>(targets[i]) = static_cast<std::uint16_t>(get_le(buffer + pos, 2));
            position += 1;
            break;
        case FANDLE_PARAM_DWORD:
            // The sum is 64 bits wide, so a position near the 32-bit limit can't wrap past this
            // test.
            if (pos + 4 > end)
            {
                ok = false;
                break;
            }
            *static_cast<std::uint32_t*>(targets[i]) = static_cast<std::uint32_t>(get_le(buffer + pos, 4));
            position += 3;
            break;
        case FANDLE_PARAM_QWORD:
            if (pos + 8 > end)
            {
                ok = false;
                break;
            }
            *static_cast<std::uint64_t*>(targets[i]) = get_le(buffer + pos, 8);
            position += 7;
            break;
        default:
            ok = false;
            break;
        }
        // Every field, also a failing one, moves on by its last byte.
        position += 1;
    }
    // Both tests are needed: a failure in the last field still raises i to count, and running out
    // of data leaves ok true.
    return ok && i == count;
}

// Packs one value at position and moves position behind it. There is no bounds check: the buffer
// must be as large as calculate_flash_ini_data_size gives for the same fields.
void FANDLE_FLASH_INI::fillup_flash_ini_data(unsigned char* buffer, std::uint32_t& position, FANDLE_PARAM_TYPE type,
                                             void* value)
{
    switch (type)
    {
    case FANDLE_PARAM_STRING:
    {
        // The terminator's place is skipped, not written: the buffer is zero-filled.
        const std::string& text = *static_cast<const std::string*>(value);
        // The text must not contain a zero byte, because unpacking would end the string there and
        // read the following fields from the wrong place.
        std::memcpy(buffer + position, text.data(), text.size());
        position += static_cast<std::uint32_t>(text.size()) + 1;
        break;
    }
    case FANDLE_PARAM_BOOL:
        buffer[position] = *static_cast<const bool*>(value) ? 1 : 0;
        position += 1;
        break;
    case FANDLE_PARAM_BYTE:
        buffer[position] = *static_cast<const std::uint8_t*>(value);
        position += 1;
        break;
    case FANDLE_PARAM_WORD:
        put_le(buffer + position, *static_cast<const std::uint16_t*>(value), 2);
        position += 2;
        break;
    case FANDLE_PARAM_DWORD:
        put_le(buffer + position, *static_cast<const std::uint32_t*>(value), 4);
        position += 4;
        break;
    case FANDLE_PARAM_QWORD:
        put_le(buffer + position, *static_cast<const std::uint64_t*>(value), 8);
        position += 8;
        break;
    default:
        FANDLE_INTERNAL_ERROR("Unsupport param type");
    }
}

// Adds to size, so the caller sets the starting value and calls this once per field. The amounts
// must equal the steps of fillup_flash_ini_data: the string "AB", a WORD and a BOOL take 3 + 2 + 1
// = 6 bytes.
void FANDLE_FLASH_INI::calculate_flash_ini_data_size(std::uint32_t& size, FANDLE_PARAM_TYPE type, void* value)
{
    switch (type)
    {
    case FANDLE_PARAM_STRING:
        size += static_cast<std::uint32_t>(static_cast<const std::string*>(value)->size()) + 1;
        break;
    case FANDLE_PARAM_BOOL:
    case FANDLE_PARAM_BYTE:
        size += 1;
        break;
    case FANDLE_PARAM_WORD:
        size += 2;
        break;
    case FANDLE_PARAM_DWORD:
        size += 4;
        break;
    case FANDLE_PARAM_QWORD:
        size += 8;
        break;
    default:
        FANDLE_INTERNAL_ERROR("Unsupport param type");
    }
}

// Gives exactly count digits, the highest first. Short values are padded with zeros and higher
// digits are dropped: 0x1234 becomes "001234" with count 6 and "34" with count 2.
std::string FANDLE_FLASH_INI::convert_qword_to_hex_string(std::uint64_t value, std::uint32_t count, bool prefix)
{
    // Above 16 digits the shift below would reach 64 bits, which is undefined for a 64-bit value.
    if (!(count != 0 && count <= 16))
    {
        FANDLE_INTERNAL_ERROR_NON_FATAL("count != 0 && count <= 16");
        return std::string();
    }
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string text = prefix ? "0x" : "";
    for (std::uint32_t i = count; i > 0; --i)
        text += DIGITS[(value >> (4 * (i - 1))) & 0xF];
    return text;
}

std::string FANDLE_FLASH_INI::convert_dword_to_hex_string(std::uint32_t value, std::uint32_t count, bool prefix)
{
    // A 32-bit value has no more than 8 hexadecimal digits.
    if (!(count != 0 && count <= 8))
    {
        FANDLE_INTERNAL_ERROR_NON_FATAL("count != 0 && count <= 8");
        return std::string();
    }
    return convert_qword_to_hex_string(value, count, prefix);
}

std::string FANDLE_FLASH_INI::convert_qword_to_string(std::uint64_t value)
{
    std::string text;
    // The cast makes the argument match %llu on platforms where std::uint64_t is unsigned long.
    stl_sprintf(&text, "%llu", static_cast<unsigned long long>(value));
    return text;
}

// Strings and booleans ignore hex. Numbers in hex get two digits per byte of their type, so a BYTE
// of 10 prints as "0x0A", or as "10" in decimal.
std::string FANDLE_FLASH_INI::print_flash_ini_data(FANDLE_PARAM_TYPE type, bool hex, void* value)
{
    switch (type)
    {
    case FANDLE_PARAM_STRING:
        return *static_cast<const std::string*>(value);
    case FANDLE_PARAM_BOOL:
        return *static_cast<const bool*>(value) ? "True" : "False";
    case FANDLE_PARAM_BYTE:
    {
        const std::uint8_t v = *static_cast<const std::uint8_t*>(value);
        return hex ? convert_dword_to_hex_string(v, 2, true) : convert_qword_to_string(v);
    }
    case FANDLE_PARAM_WORD:
    {
        const std::uint16_t v = *static_cast<const std::uint16_t*>(value);
        return hex ? convert_dword_to_hex_string(v, 4, true) : convert_qword_to_string(v);
    }
    case FANDLE_PARAM_DWORD:
    {
        const std::uint32_t v = *static_cast<const std::uint32_t*>(value);
        return hex ? convert_dword_to_hex_string(v, 8, true) : convert_qword_to_string(v);
    }
    case FANDLE_PARAM_QWORD:
    {
        const std::uint64_t v = *static_cast<const std::uint64_t*>(value);
        return hex ? convert_qword_to_hex_string(v, 16, true) : convert_qword_to_string(v);
    }
    default:
        FANDLE_INTERNAL_ERROR_NON_FATAL("Unsupport param type");
        return std::string();
    }
}

namespace
{
enum DIGITS_CHECK
{
    DIGITS_VALID,
    DIGITS_INVALID,
    DIGITS_TOO_LARGE  // valid digits of a number beyond 64 bits
};

// Validates `text` (already stripped of a "0x" prefix) and tells whether it fits 64 bits.
DIGITS_CHECK check_digits(const std::string& text, bool hex)
{
    std::uint64_t value = 0;
    bool too_large = false;
    for (const char c : text)
    {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (hex && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else if (hex && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else
            return DIGITS_INVALID;
        // The scan goes on after an overflow, so a bad character further on still makes the text
        // invalid instead of too large. From then on value has wrapped and is no longer used.
        if (__builtin_mul_overflow(value, hex ? 16u : 10u, &value) || __builtin_add_overflow(value, digit, &value))
            too_large = true;
    }
    return too_large ? DIGITS_TOO_LARGE : DIGITS_VALID;
}

// Splits off a "0x" prefix; the hexadecimal rest is upper-cased.
bool strip_hex_prefix(std::string& text)
{
    // Just the lower-case prefix counts. "0X1F" is taken as decimal and fails the digit check at
    // the X.
    if (text.compare(0, 2, "0x") != 0)
        return false;
    text.erase(0, 2);
    stl_toupper(text);
    return true;
}
}  // namespace

// The "0x" prefix alone selects base 16. A caller that passes no ok must be sure of its text,
// since invalid text is then an internal error; with ok the result is 0 and *ok is false.
std::uint64_t FANDLE_FLASH_INI::convert_string_to_qword(std::string text, bool no_empty, bool* ok)
{
    if (no_empty && text.empty())
        FANDLE_INTERNAL_ERROR("!no_empty || !string.empty()");

    const bool hex = strip_hex_prefix(text);
    // A number beyond 64 bits is no valid number: it would come back cut or saturated.
    if (check_digits(text, hex) != DIGITS_VALID)
    {
        if (ok == nullptr)
            FANDLE_INTERNAL_ERROR("Invalid string to integer conversion");
        *ok = false;
        return 0;
    }
    if (ok != nullptr)
        *ok = true;
    // The digits have been checked and the prefix is gone, so the base is given explicitly and no
    // end pointer is needed.
    return gen_local_strtoQWORD(text.c_str(), nullptr, hex ? 16 : 10);
}

// Turns user input into a value of the given type. The power-of-2, range and forbidden checks
// apply to the number as entered; exponent or multiple then scales it, and the type limit is
// tested again. On false, error holds the reason and value must not be used.
bool FANDLE_FLASH_INI::convert_string_to_qword(FANDLE_PARAM_TYPE type, std::uint64_t& value, bool hex,
                                               std::string text, bool power_of_2, const std::uint32_t* ranges,
                                               const std::uint32_t* forbidden, bool exponent, std::uint32_t multiple,
                                               std::string& error)
{
    value = 0;
    error.clear();

    std::uint64_t max;
    unsigned bits;
    switch (type)
    {
    case FANDLE_PARAM_BYTE:
        max = 0xFF;
        bits = 8;
        break;
    case FANDLE_PARAM_WORD:
        max = 0xFFFF;
        bits = 16;
        break;
    case FANDLE_PARAM_DWORD:
        max = 0xFFFFFFFFu;
        bits = 32;
        break;
    case FANDLE_PARAM_QWORD:
        max = std::numeric_limits<std::uint64_t>::max();
        bits = 64;
        break;
    default:
        // Types that are not numbers succeed with value 0, whatever the text.
        return true;
    }
    // The bounds and masks in the tables are 32 bits wide; this cuts them to the width of the
    // type. For a QWORD all 32 bits stay.
    const std::uint32_t mask = static_cast<std::uint32_t>(max);

    // "-1" stands for all bits set, such as 0xFF for a BYTE. It skips parsing, but the later
    // checks still apply.
    if (text == "-1")
        value = max;
    else
    {
        // The parser picks its base by the prefix, so "1F" has to become "0x1F" when hexadecimal
        // input is expected.
        if (hex && text.compare(0, 2, "0x") != 0)
            text = "0x" + text;
        std::string digits = text;
        const bool is_hex = strip_hex_prefix(digits);
        // Checked on a copy first, because the parser reports bad characters and oversized numbers
        // alike, while the user should see different messages.
        if (check_digits(digits, is_hex) == DIGITS_TOO_LARGE)
        {
            error = "Conversion overflow compare to type";
            return false;
        }
        bool ok = false;
        value = convert_string_to_qword(text, false, &ok);
        if (!ok)
        {
            value = 0;
            error = "Invalid QWORD conversion";
            return false;
        }
        if (value > max)
        {
            error = "Conversion overflow compare to type";
            return false;
        }
    }

    if (power_of_2)
    {
        // A shift by 64 is undefined, so a QWORD skips the mask. Exactly one bit must be set: 16
        // passes, while 12 with two bits and 0 with none fail.
        const std::uint64_t low_bits = bits == 64 ? value : (value & ((std::uint64_t(1) << bits) - 1));
        if (__builtin_popcountll(low_bits) != 1)
        {
            error = "Input must be power of 2";
            return false;
        }
    }

    if (ranges != nullptr)
    {
        // The whole value is compared: bits above the 32 of the bounds put it out of range.
        bool in_range = false;
        // The first element is the number of pairs, followed by low and high bounds, both
        // inclusive. {2, 1, 4, 8, 8} accepts 1 to 4 and 8; a count of 0 accepts nothing.
        const std::uint32_t pairs = ranges[0];
        for (std::uint32_t i = 0; i < pairs && !in_range; ++i)
        {
            const std::uint64_t low = ranges[1 + 2 * i] & mask;
            const std::uint64_t high = ranges[2 + 2 * i] & mask;
            in_range = low <= value && value <= high;
        }
        if (!in_range)
        {
            error = "Input is out of range";
            return false;
        }
    }

    if (forbidden != nullptr)
    {
        const std::uint32_t pairs = forbidden[0];
        for (std::uint32_t i = 0; i < pairs; ++i)
        {
            const std::uint64_t hit_mask = forbidden[1 + 2 * i] & mask;
            const std::uint64_t pattern = forbidden[2 + 2 * i] & mask;
            // Each pair is a mask and a pattern. With 0x0F and 0x0F the input 0x1F is refused, as
            // its masked bits equal the pattern, while 0x1E passes.
            if ((hit_mask & value) == pattern)
            {
                error = "Input is invalid (hit)";
                return false;
            }
        }
    }

    // The input is an exponent here: 12 gives 4096, and multiple is not applied. All bits set is
    // kept out of the shift and takes the other branch. The remainder keeps the shift count below
    // 64.
    if (exponent && value != max)
        value = std::uint64_t(1) << (value % 64);
    else
    {
        if (multiple == 0)
            FANDLE_INTERNAL_ERROR("multiple != 0");
        std::uint64_t product;
        // Catches products beyond 64 bits, which would wrap and could then pass the type limit
        // below.
        if (__builtin_mul_overflow(value, static_cast<std::uint64_t>(multiple), &product))
        {
            error = "Calculation overflow compare to type";
            return false;
        }
        value = product;
    }

    // Scaling can leave the type even if the input fitted: a BYTE exponent of 8 gives 256, and a
    // WORD of 100 with multiple 1024 gives 102400.
    if (value > max)
    {
        error = "Calculation overflow compare to type";
        return false;
    }
    return true;
}
