// Generation of the serial-flash database from its CSV table.
//
// After trimming, empty lines are skipped and the rest numbered from 0: line 0 names the type of
// each of the 31 columns, line 1 their keys (any case), lines 2, 3 and 7 are free, lines 4-6
// hold 31 tokens that are not used, and lines 8 on are the flashes, one per line.  Tokens are
// separated by space, tab or comma.  The whole table is checked and encoded before anything is
// written; the first fault names its line (counted from 1 in the file) and column.
#include "pgmio_flash_manager.h"

#include "fio.h"
#include "gen.h"
#include "gristowe.h"
#include "pgmio_flash_manager_fields.h"
#include "pgmio_msg.h"
#include "pgmio_output_file.h"
#include "qtl.h"
#include "suite_file_read.h"
#include "suite_file_replace.h"
#include "vessick_internal_error.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
// Measured on the raw line, before trimming, so trailing blanks count towards it.
constexpr std::size_t PGMIO_SFL_MAX_LINE = 65536;
// A record stores the text length in one byte, so this cannot be raised without changing the
// format.
constexpr std::size_t PGMIO_SFL_MAX_STRING = 255;
constexpr unsigned PGMIO_SFL_FIRST_DATA_LINE = 8;

const char* pgmio_sfl_type_keyword(PGMIO_MANAGER_TYPE type)
{
    switch (type)
    {
    case PGMIO_MANAGER_STRING: return "STL_STRING";
    case PGMIO_MANAGER_BOOL: return "bool";
    case PGMIO_MANAGER_BYTE: return "BYTE";
    case PGMIO_MANAGER_WORD: return "WORD";
    default: return "DWORD";
    }
}

// Column 0 means that the fault concerns the whole line, and the column part is then left out of
// the text. The message object is owned here and freed after posting.
void pgmio_sfl_post_table_error(const std::string& path, unsigned long line, unsigned long column,
                                const std::string& reason)
{
    std::string where = path + ", line " + std::to_string(line);
    if (column != 0)
        where += ", column " + std::to_string(column);
    std::unique_ptr<MSG_E> message(msg_EPGMIO_INVALID_FILE(where + " (" + reason + ")", "serial flash database table"));
    message->post();
}

// Appends the value lowest byte first whatever the host byte order: 0x01020304 becomes 04 03 02
// 01.
void pgmio_sfl_put_u32(std::vector<unsigned char>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace

// On failure value keeps its old content, so callers must test the result or preset value, as
// get_number_from_string does. Leading zeros are accepted, and "-0" gives 0.
bool pgmio_sfl_decimal(const std::string& text, std::uint32_t& value)
{
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++i;
    // Catches both the empty text and a lone "-".
    if (i >= text.size())
        return false;
    std::uint64_t number = 0;
    for (; i < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        number = number * 10 + std::uint64_t(text[i] - '0');
        // Tested after each digit, so number stays below 2^32 before the next multiplication and
        // the 64-bit sum cannot overflow however long the text is.
        if (number > 0xFFFFFFFFull)
            return false;
    }
    // The magnitude 2147483648 is still accepted with a sign and gives 0x80000000; 2147483649 is
    // refused.
    if (negative && number > 0x80000000ull)
        return false;
    // The subtraction is unsigned and therefore well defined: "-1" becomes 0 - 1 = 0xFFFFFFFF, the
    // same value as "4294967295".
    value = negative ? std::uint32_t(0u - std::uint32_t(number)) : std::uint32_t(number);
    return true;
}

// Accepts "-1", "0x" with 1 to 8 hex digits, "a<<b" and plain decimal, tried in that order. A
// refusal returns 0 and clears *valid if it is given. Of the successful forms, the hex one alone
// sets *valid to true; the others leave it untouched, so a caller must preset it to true unless it
// passes hex text.
std::uint32_t PGMIO_FLASH_MANAGER::get_dword_from_string(const std::string& token, bool* valid)
{
    auto refuse = [valid]() -> std::uint32_t {
        if (valid != nullptr)
            *valid = false;
        return 0;
    };
    if (token == "-1")
        return 0xFFFFFFFFu;

    // Searched anywhere in the token so that text such as "10x2" or "-0x1" is refused here for its
    // position. The "x" must be lower case; "0X1F" falls through to the decimal rule and fails
    // there.
    const std::size_t hex = token.find("0x");
    if (hex != std::string::npos)
    {
        const std::size_t digits = token.size() - 2;
        if (hex != 0 || digits == 0 || digits > 8)
            return refuse();
        std::uint32_t value = 0;
        for (std::size_t i = 2; i < token.size(); ++i)
        {
            const unsigned char c = static_cast<unsigned char>(token[i]);
            if (!std::isxdigit(c))
                return refuse();
            // Setting bit 0x20 folds "A"-"F" onto "a"-"f", so "1F" gives 1 * 16 + 15 = 31. With at
            // most 8 digits the value fits 32 bits.
            value = value * 16 + std::uint32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        if (valid != nullptr)
            *valid = true;
        return value;
    }

    // Both sides are decimal texts, so "1<<20" gives 1048576, while "1<<2<<3" is refused because
    // "2<<3" is not a number.
    const std::size_t shift = token.find("<<");
    if (shift != std::string::npos)
    {
        std::uint32_t left = 0, right = 0;
        if (shift == 0 || !pgmio_sfl_decimal(token.substr(0, shift), left) ||
            !pgmio_sfl_decimal(token.substr(shift + 2), right))
            return refuse();
        // The count is reduced modulo 32, so "1<<33" equals "1<<1". A 32-bit value moved by at
        // most 31 places fits 64 bits, so no bit is lost before the range test: "16<<28" is 2^32
        // and is refused.
        const std::uint64_t value = std::uint64_t(left) << (right % 32);
        if (value > 0xFFFFFFFFull)
            return refuse();
        return std::uint32_t(value);
    }

    std::uint32_t value = 0;
    if (!pgmio_sfl_decimal(token, value))
        return refuse();
    return value;
}

// Walks the table once, checking and encoding each flash line into records, and builds the payload
// after the last line has passed. On failure size is 0 and image empty, but device_count may hold
// the flashes seen so far.
bool PGMIO_FLASH_MANAGER::check_flash_file(const FIO_PATH& csv, unsigned long& device_count, unsigned long& size,
                                           std::string& image) const
{
    device_count = 0;
    size = 0;
    image.clear();
    const std::string& path = csv.fullpath();
    SUITE_FILE_ISTREAM input(path);
    // On some platforms a directory opens as a stream without an error, hence the separate test.
    if (!input.good() || FIO_FILE_SYSTEM::is_directory(path))
    {
        std::unique_ptr<MSG_E> message(msg_EPGMIO_FILE_IO_ERROR(path));
        message->post();
        return false;
    }

    const QTL_TOKENIZER tokenizer(" \t\n,");
    std::vector<unsigned char> records;
    std::vector<std::string> tokens;
    std::string line;
    unsigned long file_line = 0;
    unsigned long number = 0;
    while (std::getline(input, line))
    {
        // Counts blank lines too, so that messages give the position an editor shows, while number
        // below counts the lines that have a role.
        ++file_line;
        if (line.size() > PGMIO_SFL_MAX_LINE)
            return pgmio_sfl_post_table_error(path, file_line, 0, "line too long"), false;
        line = gen_remove_leading_and_trailing_white_spaces(line);
        if (line.empty())
            continue;
        const unsigned long role = number++;
        if (role == 2 || role == 3 || role == 7)
            continue;
        tokenizer.tokenize(line, tokens);
        if (tokens.size() != TOTAL_DATABASE_MEMBER)
            return pgmio_sfl_post_table_error(path, file_line, 0,
                                              std::to_string(tokens.size()) + " fields instead of 31"),
                   false;
        for (unsigned i = 0; i < TOTAL_DATABASE_MEMBER; ++i)
        {
            const PGMIO_SFL_FIELD& field = PGMIO_SFL_FIELDS[i];
            const std::string& token = tokens[i];
            if (role == 0 && token != pgmio_sfl_type_keyword(field.type))
                return pgmio_sfl_post_table_error(path, file_line, i + 1,
                                                  std::string("type ") + pgmio_sfl_type_keyword(field.type) +
                                                      " expected"),
                       false;
            if (role == 1)
            {
                // The key is lowered before the comparison, so the names in m_name_list have to be
                // lower case to match.
                std::string key = token;
                for (char& c : key)
                    c = char(std::tolower(static_cast<unsigned char>(c)));
                if (key != m_name_list[i])
                    return pgmio_sfl_post_table_error(path, file_line, i + 1,
                                                      std::string("key ") + m_name_list[i] + " expected"),
                           false;
            }
            if (role < PGMIO_SFL_FIRST_DATA_LINE)
                continue;

            // Each value is preceded by its type byte, in column order.
            records.push_back(field.type);
            if (field.type == PGMIO_MANAGER_STRING)
            {
                if (token.empty() || token.size() > PGMIO_SFL_MAX_STRING)
                    return pgmio_sfl_post_table_error(path, file_line, i + 1, "text of 1 to 255 bytes expected"),
                           false;
                // The text follows its length without a terminator: "ABC" is stored as 3, 'A',
                // 'B', 'C' after the type byte.
                records.push_back(static_cast<unsigned char>(token.size()));
                records.insert(records.end(), token.begin(), token.end());
            }
            else if (field.type == PGMIO_MANAGER_BOOL)
            {
                if (token != "TRUE" && token != "FALSE")
                    return pgmio_sfl_post_table_error(path, file_line, i + 1, "TRUE or FALSE expected"), false;
                records.push_back(token == "TRUE" ? 1 : 0);
            }
            else
            {
                // Preset because get_dword_from_string leaves the flag alone for most accepted
                // forms.
                bool valid = true;
                const std::uint32_t value = get_dword_from_string(token, &valid);
                if (!valid)
                    return pgmio_sfl_post_table_error(path, file_line, i + 1, "32-bit number expected"), false;
                // A BYTE column keeps the low 8 bits, so "-1" (FFFFFFFF) is stored as FF. WORD
                // columns take four bytes just like DWORD, lowest byte first.
                const int width = field.type == PGMIO_MANAGER_BYTE ? 1 : 4;
                for (int b = 0; b < width; ++b)
                    records.push_back(static_cast<unsigned char>(value >> (8 * b)));
            }
        }
        if (role >= PGMIO_SFL_FIRST_DATA_LINE)
        {
            records.insert(records.end(), {'E', 'N', 'D', '1'});
            ++device_count;
        }
    }
    // The loop ends on a read error as well as at the end of the file; without this test a
    // half-read table would be encoded as if complete.
    if (input.bad())
    {
        std::unique_ptr<MSG_E> message(msg_EPGMIO_FILE_IO_ERROR(path));
        message->post();
        return false;
    }
    if (device_count == 0)
        return pgmio_sfl_post_table_error(path, file_line, 0, "no flash line"), false;

    // The device count precedes the records but is known only now, which is why they were
    // collected separately. The frame adds 12 bytes before and 4 after them, so size is the record
    // bytes plus 16.
    std::vector<unsigned char> payload;
    pgmio_sfl_put_u32(payload, 1);
    pgmio_sfl_put_u32(payload, std::uint32_t(device_count));
    pgmio_sfl_put_u32(payload, TOTAL_DATABASE_MEMBER);
    payload.insert(payload.end(), records.begin(), records.end());
    payload.insert(payload.end(), {'E', 'N', 'D', '2'});
    size = payload.size();
    image.assign(payload.begin(), payload.end());
    return true;
}

// Copies the first offset bytes unchanged and compresses the rest behind them. The caller owns the
// result and must free it with delete[]; a zlib failure gives null and new_count 0.
unsigned char* PGMIO_FLASH_MANAGER::compress_data(const unsigned char* data, unsigned long offset,
                                                   unsigned long count, unsigned long& new_count)
{
    // At least one byte must remain to be compressed.
    PGMIO_ASSERT(offset < count);
    // zlib's worst case is a few bytes over the input per 16 KB block.
    unsigned long room = (count - offset) + (count - offset) / 1000 + 64;
    // For 10000 bytes to compress, room is 10000 + 10 + 64 = 10074. The zlib call then replaces
    // room with the length really used.
    std::unique_ptr<unsigned char[]> result(new unsigned char[offset + room]);
    std::memcpy(result.get(), data, offset);
    if (zlib_compress(result.get() + offset, &room, data + offset, count - offset) != ZLIB_OK)
        return new_count = 0, nullptr;
    new_count = offset + room;
    return result.release();
}

// The table is checked before the output is touched, so a faulty table leaves an existing database
// as it was.
bool PGMIO_FLASH_MANAGER::generate_flash_database(const FIO_PATH& csv, const FIO_PATH& output)
{
    unsigned long device_count = 0, size = 0;
    std::string payload;
    if (!check_flash_file(csv, device_count, size, payload))
        return false;

    std::vector<unsigned char> plain;
    plain.insert(plain.end(), {'P', 'G', 'M', 'I', 'O', '_', 'F', 'M'});
    // The compressed part starts at the fixed offset PGMIO_SFL_HEADER_SIZE, which counts on
    // exactly 32 bytes here; another length would move the boundary into the size field or the
    // payload.
    PGMIO_ASSERT(PGMIO_FLASH_INFO_CSV_MD5.size() == 32);
    plain.insert(plain.end(), PGMIO_FLASH_INFO_CSV_MD5.begin(), PGMIO_FLASH_INFO_CSV_MD5.end());
    // This is the payload length before compression, stored outside the compressed part.
    pgmio_sfl_put_u32(plain, std::uint32_t(size));
    plain.insert(plain.end(), payload.begin(), payload.end());

    unsigned long file_size = 0;
    std::unique_ptr<unsigned char[]> compressed(
        compress_data(plain.data(), PGMIO_SFL_HEADER_SIZE, (unsigned long)plain.size(), file_size));
    PGMIO_ASSERT(compressed != nullptr);
    std::vector<unsigned char> file(compressed.get(), compressed.get() + file_size);
    // The two closing bytes lie behind the zlib stream and are not counted in the size field.
    file.push_back(0);
    file.push_back(0);
    std::string refused;
    if (!pgmio_replace_file(output.fullpath(), file.data(), file.size(), {}, &refused))
    {
        std::unique_ptr<MSG_E> message(msg_EPGMIO_FILE_IO_ERROR(pgmio_file_in_message(output.fullpath(), refused)));
        message->post();
        return false;
    }
    return true;
}
