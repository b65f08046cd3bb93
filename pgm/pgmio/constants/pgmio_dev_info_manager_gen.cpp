// Generation of the device-information database from its source table and the parts list.
//
// The source table is a text file: a type row (the source type of each of the 78 columns), a
// key row (the column keys, any case) and exactly 68 data rows.  Fields are separated by
// space, tab or comma, each separator ending one field, so two commas in a row leave an empty
// field.  The first pass reads and checks the whole table into records; nothing is written
// unless every line is good.
#include "pgmio_dev_info_manager.h"

#include "asherbyl.h"
#include "dev_part_manager.h"
#include "dstr_enums.h"
#include "fio.h"
#include "gen.h"
#include "gristowe.h"
#include "pgmio_dev_info_fields.h"
#include "pgmio_output_file.h"
#include "suite_file_read.h"
#include "vessick_internal_error.h"
#include "pgmio_msg.h"
#include "suite_file_replace.h"
#include "suite_path_walk.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

namespace
{
// Longest line of the source table and of the parts list.
constexpr std::size_t PGMIO_DEV_INFO_MAX_LINE = 10239;

void pgmio_dev_info_post_bad_line(const std::string& path, unsigned long line, const std::string& reason)
{
    std::unique_ptr<MSG_E> message(
        msg_EPGMIO_CRC_ERROR(path + (line != 0 ? ", line " + std::to_string(line) : std::string()) + " (" + reason +
                             ")"));
    message->post();
}

void pgmio_dev_info_post_io_error(const std::string& path)
{
    std::unique_ptr<MSG_E> message(msg_EPGMIO_FILE_IO_ERROR(path));
    message->post();
}

// Reads one line of at most `max` characters; a longer line sets `too_long`.  False at the end
// of the stream.
bool pgmio_dev_info_read_line(std::istream& in, std::string& line, bool& too_long)
{
    // The output line is cleared before the first character is read, so at the end of the stream
    // the caller gets an empty line and not the previous one again. False comes back both at the
    // end and after a read error, so both callers test input.bad() once their loop is over.
    line.clear();
    too_long = false;
    int c = in.get();
    // Only an end of file met before any character ends the reading. A last line without a newline
    // leaves the loop below through its EOF test and is still returned as a line.
    if (c == EOF)
        return false;
    while (c != EOF && c != '\n')
    {
        // Characters past the limit are dropped but still consumed up to the newline, so memory
        // stays bounded and the next call starts on the next line. A line of 10239 characters
        // passes; one of 10240 sets `too_long`.
        if (line.size() < PGMIO_DEV_INFO_MAX_LINE)
            line.push_back(char(c));
        else
            too_long = true;
        c = in.get();
    }
    return true;
}

// Every space, tab, newline or comma ends a field.
std::vector<std::string> pgmio_dev_info_split(const std::string& line)
{
    // Separators are not merged: "A,,B" gives "A", "" and "B", and a trailing comma gives a last
    // empty field. The number of fields is thus the number of separators plus one, which is what
    // the reserve below asks for, and an empty line still gives one empty field.
    const auto is_end = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == ','; };
    std::vector<std::string> fields;
    fields.reserve(1 + std::size_t(std::count_if(line.begin(), line.end(), is_end)));
    fields.emplace_back();
    for (char c : line)
    {
        if (is_end(c))
            fields.emplace_back();
        else
            fields.back().push_back(c);
    }
    return fields;
}

// The values of the enumeration columns.
struct PGMIO_DEV_INFO_ENUM_ROW
{
    // The text must match a cell exactly, case included; the value is what goes into the record
    // and from there into the payload as 32 bits.
    const char* text;
    std::uint32_t value;
};
const PGMIO_DEV_INFO_ENUM_ROW PGMIO_DEV_INFO_ENUM_VALUES[] = {
    {"DEV_FAMILY_WICKENDER", 6},  {"DEV_FAMILY_GORSE", 55},        {"DEV_FAMILY_WOLMERKV", 51},
    {"PGMIO_BNST_X8", 20},        {"DEV_FAMILY_JOSTLEMAR", 44},    {"NPCF_BLOCK_CRAM", 37},
    {"NPCF_BLOCK_ERAM", 38},      {"NPCF_BLOCK_CB_HEADER2", 6},    {"DEV_FAMILY_MARBECK", 45},
    {"DEV_FAMILY_SOLLAN", 53},    {"DEV_FAMILY_QUILLSTOKE", 61},   {"NPCF_BLOCK_POSTAMBLE", 39},
    {"", 0xFFFFFFFFu},
};

// An enumerated value by its column: the family names, "GENERIC" or empty for devices and
// parts, the enumeration values for ENUM columns.
bool pgmio_dev_info_enum_value(const char* key, PGMIO_DEV_INFO_SOURCE source, const std::string& text,
                               std::uint32_t& value)
{
    // ENUM columns are settled by the table alone. The branches below serve the DEVID_ENUM
    // columns, where the key chooses between the family rules, the device rules and, for any other
    // key, the part rules.
    if (source == PGMIO_DEV_INFO_SRC_ENUM)
    {
        for (const PGMIO_DEV_INFO_ENUM_ROW& row : PGMIO_DEV_INFO_ENUM_VALUES)
            if (text == row.text)
                return value = row.value, true;
        return false;
    }
    if (std::strcmp(key, "family") == 0)
    {
        if (text.empty())
            return value = 0, true;
        if (text == "GENERIC")
            return value = std::uint32_t(DEV_FAMILY_GENERIC), true;
        // The loop covers the values from 1 up to, but not including, DEV_FAMILY_GENERIC; the
        // empty name (0) and "GENERIC" were answered above. Names are compared with the debug
        // strings, so a family renamed there must be renamed in the source table too.
        for (int f = 1; f < DEV_FAMILY_GENERIC; ++f)
            if (text == dstr_get_debug_string(static_cast<DEV_FAMILY_ENUM>(f)))
                return value = std::uint32_t(f), true;
        return false;
    }
    const bool device = std::strcmp(key, "device") == 0;
    if (text.empty())
        return value = device ? std::uint32_t(DEV_DEVICE_INVALID) : std::uint32_t(DEV_PART_INVALID), true;
    if (text == "GENERIC")
        return value = device ? std::uint32_t(DEV_DEVICE_GENERIC) : std::uint32_t(DEV_PART_GENERIC), true;
    // Devices and parts are accepted only as empty or "GENERIC"; a row that names a particular
    // device or part in these columns is refused as an unknown name.
    return false;
}

// Payload writer over a buffer of the exact size the first pass computed.
class PGMIO_DEV_INFO_WRITER
{
public:
    // Only references are held, so the buffer and the index must outlive the writer. Since the
    // position belongs to the caller, print_table can make its own writer on the same index and
    // carry on exactly where generate_device_database stopped.
    PGMIO_DEV_INFO_WRITER(std::vector<unsigned char>& buffer, std::size_t& index) : m_buffer(buffer), m_index(index) {}

    void u8(std::uint8_t value)
    {
        // Every write of this class ends here one byte at a time, so this is the single bounds
        // check. It fires when the sizes computed beforehand are smaller than what is really
        // written.
        PGMIO_ASSERT(m_index < m_buffer.size());
        m_buffer[m_index++] = value;
    }
    void u16(std::uint16_t value)
    {
        // Low byte first, whatever the byte order of the machine: 0x1234 is stored as 34 12.
        // PGMIO_PAYLOAD_READER puts the bytes together in the same order.
        u8(std::uint8_t(value));
        u8(std::uint8_t(value >> 8));
    }
    void u32(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            u8(std::uint8_t(value >> (8 * i)));
    }
    void text(const std::string& value)
    {
        // Neither a length nor a terminator is written. value() puts the length byte in front
        // itself, and the END1 and END2 marks need none because their length is fixed.
        for (char c : value)
            u8(std::uint8_t(c));
    }
    void value(const PGMIO_DEV_INFO_FIELD& field, const PGMIO_DEVICE_INFO& record)
    {
        // The field holds a variant of member pointers; visiting it picks the record member and,
        // at compile time, the branch for its type. Each value is a tag byte followed by its data,
        // so any change of the layout here must be matched in the reader and in
        // pgmio_dev_info_record_size.
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(record.*member)>;
                const auto& v = record.*member;
                if constexpr (std::is_same_v<T, std::string>)
                {
                    // The length is stored in one byte, so a longer text would be cut to its low
                    // eight bits and the reader would lose its place. "AB" takes four bytes: the
                    // tag, 2, 'A' and 'B'.
                    PGMIO_ASSERT(v.size() <= PGMIO_DEV_INFO_MAX_STRING);
                    u8(field.source == PGMIO_DEV_INFO_SRC_DEVID_STR ? PGMIO_MANAGER_DEVID_STR : PGMIO_MANAGER_STRING);
                    u8(std::uint8_t(v.size()));
                    text(v);
                }
                else if constexpr (std::is_same_v<T, bool>)
                {
                    u8(PGMIO_MANAGER_BOOL);
                    u8(v ? 1 : 0);
                }
                else if constexpr (std::is_same_v<T, std::uint8_t>)
                {
                    u8(PGMIO_MANAGER_BYTE);
                    u8(v);
                }
                else if constexpr (std::is_same_v<T, std::uint16_t>)
                {
                    u8(PGMIO_MANAGER_WORD);
                    u16(v);
                }
                else
                {
                    // What is left are the 32-bit members. DWORD and enumeration columns share the
                    // C++ type, so only the source type of the column can tell which tag to write.
                    u8(field.source == PGMIO_DEV_INFO_SRC_DWORD ? PGMIO_MANAGER_DWORD : PGMIO_MANAGER_ENUM);
                    u32(v);
                }
            },
            field.member);
    }

private:
    std::vector<unsigned char>& m_buffer;
    std::size_t& m_index;
};
}  // namespace

// ---------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------

bool PGMIO_DEV_INFO_MANAGER::get_dword_from_string(const std::string& text, std::uint32_t& value)
{
    // Four forms are tried in turn: empty (0), "-1" (all bits set), "0x" hexadecimal and "<<"
    // shifts, with plain decimal as the rest. False means that the text has no 32-bit value; the
    // caller must then ignore `value`.
    value = 0;
    if (text.empty())
        return true;
    if (text == "-1")
        return value = 0xFFFFFFFFu, true;

    // Signed decimal at the start of `s` as scanf("%d") would read it; false when it does not
    // fit 32 bits.  No digit gives 0.
    auto decimal = [](const std::string& s, std::int64_t& out) {
        out = 0;
        std::size_t i = 0;
        bool negative = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+'))
            negative = s[i++] == '-';
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        {
            // The limit is tested after each digit, so the 64-bit sum never comes near overflow
            // however long the text is. Reading stops at the first character that is not a digit:
            // "12abc" gives 12.
            out = out * 10 + (s[i] - '0');
            if (out > 0xFFFFFFFFLL)
                return false;
        }
        if (negative)
            out = -out;
        // The accepted range runs from -2147483648 to 4294967295, signed and unsigned 32-bit
        // numbers together. The digits alone are held to the upper bound in the loop; this line
        // adds the lower bound once the sign is applied.
        return out >= -0x80000000LL;
    };

    const std::size_t hex = text.find("0x");
    if (hex != std::string::npos)
    {
        // The prefix must open the text and have something behind it, so "0x" alone and "10x5" are
        // both refused.
        if (text.size() <= 2 || hex != 0)
            return false;
        std::uint64_t number = 0;
        for (std::size_t i = 2; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i)
        {
            const char c = text[i];
            // Digits sort below letters in ASCII, so `c <= '9'` separates them, and OR with 0x20
            // turns 'A' to 'F' into lower case. For "0x1F" the number goes 1, then 1 * 16 + 15 =
            // 31. A character that is no hex digit ends the number.
            number = number * 16 + std::uint64_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
            if (number > 0xFFFFFFFFull)
                return false;
        }
        return value = std::uint32_t(number), true;
    }

    const std::size_t shift = text.find("<<");
    if (shift != std::string::npos)
    {
        // A number on each side.
        if (shift == 0 || shift + 2 >= text.size())
            return false;
        std::int64_t left = 0, right = 0;
        if (!decimal(text.substr(0, shift), left) || !decimal(text.substr(shift + 2), right))
            return false;
        // The shift count is taken modulo 32 and the result cut to 32 bits, so a count can never
        // reach the width of the 64-bit operand, for which C++ defines no result. "1<<4" gives 16,
        // and "1<<33" shifts by 1 and gives 2.
        value = std::uint32_t(std::uint64_t(left) << (std::uint64_t(right) % 32));
        return true;
    }

    std::int64_t number = 0;
    if (!decimal(text, number))
        return false;
    value = std::uint32_t(number);
    return true;
}

// ---------------------------------------------------------------------------
// First pass: the source table
// ---------------------------------------------------------------------------

unsigned long PGMIO_DEV_INFO_MANAGER::check_device_file(const FIO_PATH& source, unsigned long& count)
{
    // A return of 0 means failure with a message already posted; a good table can't give 0 because
    // 16 is added at the end. Rows collected before a failure stay in m_source_rows until the next
    // call clears them, so only a non-zero return makes them usable.
    const std::string& path = source.fullpath();
    count = 0;
    m_source_rows.clear();
    SUITE_FILE_ISTREAM input(path);
    if (!input.good())
    {
        pgmio_dev_info_post_io_error(path);
        return 0;
    }

    unsigned long size = 0;
    // `line_number` counts every physical line and serves the messages; `n_lines` counts the
    // non-blank ones and tells the type row (1) and the key row (2) from data. Blank lines can
    // thus stand anywhere without shifting either the roles or the reported position.
    unsigned long line_number = 0;
    unsigned long n_lines = 0;
    std::string line;
    bool too_long = false;
    while (pgmio_dev_info_read_line(input, line, too_long))
    {
        ++line_number;
        if (too_long)
        {
            pgmio_dev_info_post_bad_line(path, line_number, "line longer than 10239 characters");
            return 0;
        }
        line = gen_remove_leading_and_trailing_white_spaces(line);
        if (line.empty())
            continue;
        // The split follows the trimming, so a comma at either end still yields its empty field,
        // while blanks at the ends yield none. A row whose first or last cells are empty therefore
        // needs commas there to reach 78 fields.
        const std::vector<std::string> fields = pgmio_dev_info_split(line);
        if (fields.size() != TOTAL_DEVICE_DATABASE_MEMBER)
        {
            pgmio_dev_info_post_bad_line(path, line_number,
                                         std::to_string(fields.size()) + " fields, 78 expected");
            return 0;
        }
        ++n_lines;
        if (n_lines == 1)
        {
            for (std::size_t i = 0; i < TOTAL_DEVICE_DATABASE_MEMBER; ++i)
            {
                const char* expected = pgmio_dev_info_source_name(PGMIO_DEV_INFO_FIELDS[i].source);
                // The type names are compared as written, whereas the keys in the next row are put
                // into lower case first. Both rows must follow the order of PGMIO_DEV_INFO_FIELDS,
                // because data cells are later matched to members by position only.
                if (fields[i] != expected)
                {
                    pgmio_dev_info_post_bad_line(path, line_number,
                                                 "column " + std::to_string(i + 1) + " must be of type " + expected);
                    return 0;
                }
            }
            continue;
        }
        if (n_lines == 2)
        {
            for (std::size_t i = 0; i < TOTAL_DEVICE_DATABASE_MEMBER; ++i)
            {
                std::string key = fields[i];
                gen_tolower(key);
                if (key != PGMIO_DEV_INFO_FIELDS[i].key)
                {
                    pgmio_dev_info_post_bad_line(path, line_number,
                                                 "column " + std::to_string(i + 1) + " must be " +
                                                     PGMIO_DEV_INFO_FIELDS[i].key);
                    return 0;
                }
            }
            continue;
        }
        // The test stands before the row is parsed, so row 69 is refused for being there at all,
        // whatever it contains. Too few rows can only be seen after the loop.
        if (count == TOTAL_DATABASE_DEVICE)
        {
            pgmio_dev_info_post_bad_line(path, line_number, "more than 68 data rows");
            return 0;
        }

        PGMIO_DEVICE_INFO record;
        for (std::size_t i = 0; i < TOTAL_DEVICE_DATABASE_MEMBER; ++i)
        {
            const PGMIO_DEV_INFO_FIELD& field = PGMIO_DEV_INFO_FIELDS[i];
            const std::string& text = fields[i];
            // Each case either stores into the record or sets `error`, and the one test after the
            // switch turns an error into the message. std::get asks for the exact member type and
            // throws for any other, so a field's source type and its member type in the field
            // table must agree.
            std::string error;
            switch (field.source)
            {
            case PGMIO_DEV_INFO_SRC_DEVID_ENUM:
            case PGMIO_DEV_INFO_SRC_ENUM:
            {
                std::uint32_t value = 0;
                if (!pgmio_dev_info_enum_value(field.key, field.source, text, value))
                    error = "unknown name";
                else
                    record.*std::get<std::uint32_t PGMIO_DEVICE_INFO::*>(field.member) = value;
                break;
            }
            case PGMIO_DEV_INFO_SRC_DEVID_STR:
            case PGMIO_DEV_INFO_SRC_STL_STRING:
                if (text.size() > PGMIO_DEV_INFO_MAX_STRING)
                    error = "text longer than 255 bytes";
                else if (std::strcmp(field.key, "cfg_dev") == 0 && text.size() > 16)
                    error = "configuration device name longer than 16 characters";
                else
                    record.*std::get<std::string PGMIO_DEVICE_INFO::*>(field.member) = text;
                break;
            case PGMIO_DEV_INFO_SRC_BOOL:
                if (!text.empty() && text != "FALSE" && text != "TRUE")
                    error = "not empty, FALSE or TRUE";
                else
                    record.*std::get<bool PGMIO_DEVICE_INFO::*>(field.member) = text == "TRUE";
                break;
            case PGMIO_DEV_INFO_SRC_BYTE:
            case PGMIO_DEV_INFO_SRC_WORD:
            case PGMIO_DEV_INFO_SRC_DWORD:
            {
                std::uint32_t value = 0;
                if (!get_dword_from_string(text, value))
                    error = "not a 32-bit number";
                else if (field.source == PGMIO_DEV_INFO_SRC_BYTE)
                    record.*std::get<std::uint8_t PGMIO_DEVICE_INFO::*>(field.member) = std::uint8_t(value);
                else if (field.source == PGMIO_DEV_INFO_SRC_WORD)
                    record.*std::get<std::uint16_t PGMIO_DEVICE_INFO::*>(field.member) = std::uint16_t(value);
                else
                    record.*std::get<std::uint32_t PGMIO_DEVICE_INFO::*>(field.member) = value;
                break;
            }
            }
            if (!error.empty())
            {
                pgmio_dev_info_post_bad_line(path, line_number,
                                             std::string(field.key) + " \"" + text.substr(0, 64) + "\": " + error);
                return 0;
            }
        }
        // The first four columns are the ways a row can be identified. The raw cells are counted,
        // not the converted values, since an empty cell has also been given a value of its own by
        // now.
        const int n_ids = int(!fields[0].empty()) + int(!fields[1].empty()) + int(!fields[2].empty()) +
                          int(!fields[3].empty());
        if (n_ids != 1)
        {
            pgmio_dev_info_post_bad_line(path, line_number, "exactly one of family, pcf, device and part must be given");
            return 0;
        }
        // Adding up the sizes here lets the buffer be allocated at its exact length. The size of a
        // record has to include its END1 mark, or the final index check in
        // generate_device_database would not hold.
        size += pgmio_dev_info_record_size(record);
        m_source_rows.push_back(record);
        ++count;
    }
    if (input.bad())
    {
        pgmio_dev_info_post_io_error(path);
        return 0;
    }
    if (n_lines < 2 || count != TOTAL_DATABASE_DEVICE)
    {
        pgmio_dev_info_post_bad_line(path, 0, std::to_string(count) + " data rows, 68 expected");
        return 0;
    }
    // The payload head (12 bytes) and "END2".
    return size + 16;
}

// ---------------------------------------------------------------------------
// The parts list
// ---------------------------------------------------------------------------

bool PGMIO_DEV_INFO_MANAGER::parse_pgm_parts()
{
    m_pgm_parts.clear();
    const std::string path = suite_path_in_folder(gen_get_torvane_path(), "h/pgm_parts.txt");
    // The list is optional: without the file the call succeeds with no entries, and print_table
    // then gives devices without a row of their own the record of their family.
    if (!FIO_FILE_SYSTEM::exists(path))
        return true;
    SUITE_FILE_ISTREAM input(path);
    if (!input.good())
    {
        pgmio_dev_info_post_io_error(path);
        return false;
    }
    std::string line;
    bool too_long = false;
    unsigned long line_number = 0;
    while (pgmio_dev_info_read_line(input, line, too_long))
    {
        ++line_number;
        if (too_long)
        {
            pgmio_dev_info_post_bad_line(path, line_number, "line longer than 10239 characters");
            return false;
        }
        line = gen_remove_leading_and_trailing_white_spaces(line);
        if (line.empty() || line.compare(0, 2, "//") == 0)
            continue;
        const std::vector<std::string> fields = pgmio_dev_info_split(line);
        // Only the first, second and seventh fields are used: part, device and the pcf name.
        // Fields after the seventh are ignored, but a line with fewer than seven ends the
        // generation.
        if (fields.size() < 7)
        {
            pgmio_dev_info_post_bad_line(path, line_number, std::to_string(fields.size()) + " fields, 7 needed");
            return false;
        }
        // The names are checked for existence before they are converted, so that an unknown one is
        // reported with its line and does not enter the list as some enumeration value.
        if (!dstr_exists_dev_part_enum_by_string(fields[0].c_str()))
        {
            pgmio_dev_info_post_bad_line(path, line_number, "unknown part " + fields[0].substr(0, 64));
            return false;
        }
        if (!dstr_exists_dev_device_enum_by_string(fields[1].c_str()))
        {
            pgmio_dev_info_post_bad_line(path, line_number, "unknown device " + fields[1].substr(0, 64));
            return false;
        }
        m_pgm_parts.push_back({std::uint32_t(dstr_get_dev_part_enum_by_string(fields[0].c_str())),
                               std::uint32_t(dstr_get_dev_device_enum_by_string(fields[1].c_str())), fields[6]});
    }
    if (input.bad())
    {
        pgmio_dev_info_post_io_error(path);
        return false;
    }
    return true;
}

// Finds the record of a device through the pcf name that the parts list gives it, leaving its
// number in m_index. The index is reset first, so a failed search can't leave the result of an
// earlier one behind. A missing database or an out-of-range device is an internal error; the
// invalid device simply has no record.
bool PGMIO_DEV_INFO_MANAGER::search_pcf_for_device(std::uint32_t device)
{
    m_index = NO_RECORD;
    if (!(m_device_database != NULL && device < std::uint32_t(DEV_DEVICE_MAX)))
    {
        PGMIO_INTERNAL_ERROR_NON_FATAL("m_device_database != NULL && device < DEV_DEVICE_MAX");
        return false;
    }
    if (device == std::uint32_t(DEV_DEVICE_INVALID))
        return false;
    return search_pcf_by_parts_list(&PGM_PART::device, device);
}

// The same search with the part as the key and the same rules: the database must be loaded, the
// value must be below DEV_PART_MAX, and m_index is NO_RECORD after any false return.
bool PGMIO_DEV_INFO_MANAGER::search_pcf_for_part(std::uint32_t part)
{
    m_index = NO_RECORD;
    if (!(m_device_database != NULL && part < std::uint32_t(DEV_PART_MAX)))
    {
        PGMIO_INTERNAL_ERROR_NON_FATAL("m_device_database != NULL && part < DEV_PART_MAX");
        return false;
    }
    if (part == std::uint32_t(DEV_PART_INVALID))
        return false;
    return search_pcf_by_parts_list(&PGM_PART::part, part);
}

// The pointer to member chooses the column to compare, so one loop serves devices and parts. The
// first entry with the value decides: if its pcf name is empty or matches no record, the search
// ends there, even when a later entry for the same device has a usable name.
bool PGMIO_DEV_INFO_MANAGER::search_pcf_by_parts_list(std::uint32_t PGM_PART::*key, std::uint32_t value)
{
    m_index = NO_RECORD;
    for (const PGM_PART& entry : m_pgm_parts)
    {
        if (entry.*key != value)
            continue;
        if (entry.pcf.empty())
            return false;
        for (std::uint32_t i = 0; i < TOTAL_DATABASE_DEVICE; ++i)
        {
            // Case is ignored because neither the source table nor the parts list changes the case
            // of its pcf names when reading them.
            if (gen_stricmp(m_device_database[i].pcf.c_str(), entry.pcf.c_str()) == 0)
            {
                m_index = i;
                return true;
            }
        }
        return false;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The look-up tables
// ---------------------------------------------------------------------------

bool PGMIO_DEV_INFO_MANAGER::print_table(std::vector<unsigned char>& buffer, std::size_t& index,
                                         const std::string& source)
{
    // The three tables must be filled in this order, since devices fall back on m_family_table and
    // parts on m_device_table. Nothing is written to the buffer until all three are complete, so a
    // failure leaves the payload and `index` as they were.
    PGMIO_ASSERT(m_device_database != NULL);
    PGMIO_DEV_INFO_WRITER writer(buffer, index);
    // Each table has one slot for every enumeration value and starts as NO_RECORD, so a look-up by
    // value needs no search. The slot of the invalid value normally keeps NO_RECORD; any other
    // value without a record must get one by fallback or stop the generation.
    m_family_table.assign(DEV_FAMILY_MAX, NO_RECORD);
    m_device_table.assign(DEV_DEVICE_MAX, NO_RECORD);
    m_part_table.assign(std::size_t(DEV_PART_MAX), NO_RECORD);

    // Families: their own record; a family without one takes the generic family's record
    // and is reported.
    for (int f = 0; f < DEV_FAMILY_MAX; ++f)
    {
        std::uint32_t entry = NO_RECORD;
        if (search_family(std::uint32_t(f), true))
            entry = m_index;
        else if (f != DEV_FAMILY_INVALID)
        {
            // The first test keeps the generic family from falling back on itself. The second
            // search also puts the generic row's number into m_index, which is read just below.
            if (f == DEV_FAMILY_GENERIC || !search_family(std::uint32_t(DEV_FAMILY_GENERIC), true))
            {
                pgmio_dev_info_post_bad_line(source, 0, "no row for family GENERIC");
                return false;
            }
            entry = m_index;
            char name[256];
            std::snprintf(name, sizeof(name), "%s (%d)", dstr_get_user_string(static_cast<DEV_FAMILY_ENUM>(f)), f);
            std::string family_text = name;
            gen_toupper(family_text);
            const std::string body = "Missing family " + family_text + " from Dev Info CSV.\n\n" +
                                     "Forcing this family to use Generic database.\n\n" +
                                     "Please add the family support as soon as possible.\n";
            // A missing family does not stop the generation; one mail goes out for each such
            // family, and the family shares the generic record.
            ASHERBYL::send_auto_email_file({ASHERBYL_INI_EMAIL_ADDR_DEVELOPERS}, "PGMIO Dev Info Manager notification",
                                           body, false, std::string(), {});
        }
        m_family_table[std::size_t(f)] = entry;
    }

    // Devices: their own record, else the record of their constant-set name in the parts
    // list, else their family's.
    for (int d = 0; d < DEV_DEVICE_MAX; ++d)
    {
        std::uint32_t entry = NO_RECORD;
        if (search_device(std::uint32_t(d), true))
            entry = m_index;
        else if (d != DEV_DEVICE_INVALID)
        {
            // A hit in the parts list goes before the family's record, so a device can share a row
            // with another device that has the same pcf name. Example: no row for device d, but
            // its list entry names the pcf of row 5; the slot gets 5.
            if (search_pcf_for_device(std::uint32_t(d)))
                entry = m_index;
            else
            {
                const DEV_FAMILY_ENUM family = DEV_PART_MANAGER::get_family_of(static_cast<DEV_DEVICE_ENUM>(d));
                // The family is used as an index into m_family_table next, so both ends of its
                // range are tested, and the invalid family is refused because it has no record to
                // give.
                if (family == DEV_FAMILY_INVALID || static_cast<int>(family) >= DEV_FAMILY_MAX ||
                    static_cast<int>(family) < 0)
                {
                    pgmio_dev_info_post_bad_line(source, 0, "device " + std::to_string(d) + " has no family");
                    return false;
                }
                entry = m_family_table[std::size_t(family)];
            }
        }
        m_device_table[std::size_t(d)] = entry;
    }

    // Parts: their own record, else their device's.
    for (int p = 0; p < DEV_PART_MAX; ++p)
    {
        std::uint32_t entry = NO_RECORD;
        if (search_part(std::uint32_t(p), true))
            entry = m_index;
        else if (p != DEV_PART_INVALID)
        {
            const DEV_DEVICE_ENUM device = DEV_PART_MANAGER::get_device_of(p);
            if (device == DEV_DEVICE_INVALID || static_cast<int>(device) >= DEV_DEVICE_MAX ||
                static_cast<int>(device) < 0)
            {
                pgmio_dev_info_post_bad_line(source, 0, "part " + std::to_string(p) + " has no device");
                return false;
            }
            // The device's slot is already resolved, so a part inherits whatever its device ended
            // up with: its own row, the one from the parts list or the family's.
            entry = m_device_table[std::size_t(device)];
            if (entry == NO_RECORD)
            {
                pgmio_dev_info_post_bad_line(source, 0, "part " + std::to_string(p) + " has no record");
                return false;
            }
        }
        m_part_table[std::size_t(p)] = entry;
    }

    // Each table is a tag byte, a 32-bit count and one 32-bit record number per slot. A table of n
    // entries takes 5 + 4 * n bytes, and get_table_size must add up to the same for the three
    // together.
    writer.u8(PGMIO_MANAGER_FAMILY_TBL);
    writer.u32(std::uint32_t(m_family_table.size()));
    for (std::uint32_t entry : m_family_table)
        writer.u32(entry);
    writer.u8(PGMIO_MANAGER_DEVICE_TBL);
    writer.u32(std::uint32_t(m_device_table.size()));
    for (std::uint32_t entry : m_device_table)
        writer.u32(entry);
    writer.u8(PGMIO_MANAGER_PART_TBL);
    writer.u32(std::uint32_t(m_part_table.size()));
    for (std::uint32_t entry : m_part_table)
        writer.u32(entry);
    return true;
}

// ---------------------------------------------------------------------------
// Generation
// ---------------------------------------------------------------------------

bool PGMIO_DEV_INFO_MANAGER::generate_device_database(const FIO_PATH& source, const FIO_PATH& output)
{
    // The manager must not hold a database yet, because the one parsed below from the new payload
    // becomes its database. The output file is touched only by the last step, so every earlier
    // failure leaves an existing file as it was.
    PGMIO_ASSERT(m_device_database == NULL);
    unsigned long count = 0;
    const unsigned long pure_memory_size = check_device_file(source, count);
    if (pure_memory_size == 0)
        return false;

    // The payload is the records plus the look-up tables; the 44 added for the buffer are the
    // header: 8 bytes of mark, 32 of checksum text and 4 for the payload size.
    const std::size_t memory_size = pure_memory_size + get_table_size();
    std::vector<unsigned char> buffer(memory_size + 44, 0);
    std::memcpy(buffer.data(), "PGMIO_DM", 8);
    // The constant is 32 characters and a terminator. The terminator is not copied, so the text
    // fills bytes 8 to 39 and the index goes on at 40.
    static_assert(sizeof(PGMIO_DEV_INFO_CSV_MD5) == 33);
    std::memcpy(buffer.data() + 8, PGMIO_DEV_INFO_CSV_MD5, 32);
    std::size_t index = 40;
    PGMIO_DEV_INFO_WRITER writer(buffer, index);
    // This size is that of the uncompressed payload, tables included, and it stays readable in the
    // header after the payload is compressed. The next three values are the 12-byte payload head
    // that check_device_file counted.
    writer.u32(std::uint32_t(memory_size));
    writer.u32(1);
    writer.u32(std::uint32_t(count));
    writer.u32(TOTAL_DEVICE_DATABASE_MEMBER);
    for (const PGMIO_DEVICE_INFO& record : m_source_rows)
    {
        for (const PGMIO_DEV_INFO_FIELD& field : PGMIO_DEV_INFO_FIELDS)
            writer.value(field, record);
        writer.text("END1");
    }
    writer.text("END2");
    m_source_rows.clear();

    // The records as the reader will see them.
    m_csv_memory_size = std::uint32_t(index - 44);
    PGMIO_ASSERT(parse_database(buffer.data() + 44, index - 44, true));
    PGMIO_ASSERT(m_device_database != NULL);

    if (!parse_pgm_parts() || !print_table(buffer, index, source.fullpath()))
        return false;
    // The buffer must be filled to the last byte. A mismatch means that the size functions and the
    // writers disagree, and unwritten zeros would otherwise be compressed into the file.
    PGMIO_ASSERT(index == memory_size + 44);

    // Header as it is, then the payload compressed, then two zero bytes.
    unsigned long compressed_size = 10 * (buffer.size() - 44) + 64;
    std::vector<unsigned char> file(44 + compressed_size + 2);
    std::memcpy(file.data(), buffer.data(), 44);
    if (zlib_compress(file.data() + 44, &compressed_size, buffer.data() + 44, buffer.size() - 44) != ZLIB_OK)
        PGMIO_INTERNAL_ERROR("zlib_compress(new_data, &new_memory_count, &data[offset], count - offset) == ZLIB_OK");
    file.resize(44 + compressed_size + 2);
    file[file.size() - 2] = 0;
    file[file.size() - 1] = 0;

    std::string refused;
    if (!pgmio_replace_file(output.fullpath(), file.data(), file.size(), {}, &refused))
    {
        pgmio_dev_info_post_io_error(pgmio_file_in_message(output.fullpath(), refused));
        return false;
    }
    return true;
}
