// External ("3rd party") flash entries: the dialogue that writes one, the switch that carries
// it, and the loading of it as record 0 of the serial-flash database.
//
// Entry text: "@" and each of the 31 field values followed by "@"; numbers as signed decimal
// text, booleans "1"/"0".  A line is one or more entries, each followed by ";".  The switch value
// is the line compressed with zlib, written 6 bits per character (least significant bits of the
// stream first) in the alphabet "0"-"9", "A"-"Z", "a"-"z", "-", "_" (values 0 to 63).
#include "pgmio_flash_manager.h"

#include "cfg.h"
#include "gristowe.h"
#include "pgmio_debug_print.h"
#include "pgmio_flash_manager_fields.h"
#include "vessick_internal_error.h"

#include <cctype>
#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
// The position of a character is its value, so the order must agree with pgmio_sfl_alphabet_value.
// Changing either makes switch values already handed out unreadable.
const char PGMIO_SFL_ALPHABET[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
// Longest answer kept from standard input; anything longer is refused by every rule.
constexpr std::size_t PGMIO_SFL_MAX_ANSWER = 64;

// Inverse of the table above: "B" gives 11 and "a" gives 36. A character outside the alphabet
// gives -1.
int pgmio_sfl_alphabet_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return 10 + (c - 'A');
    if (c >= 'a' && c <= 'z')
        return 36 + (c - 'a');
    if (c == '-')
        return 62;
    if (c == '_')
        return 63;
    return -1;
}

std::string pgmio_sfl_upper(std::string text)
{
    // The cast matters: std::toupper is undefined for negative values, which a plain char above
    // 127 may have.
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// One whitespace-delimited word of standard input, upper-cased; at most PGMIO_SFL_MAX_ANSWER + 1
// characters are kept.  Empty at the end of input.
std::string pgmio_sfl_read_word()
{
    // The blank that ends the word is consumed with it, so the next call starts behind it.
    std::string word;
    int c = std::cin.get();
    while (c != EOF && std::isspace(c))
        c = std::cin.get();
    while (c != EOF && !std::isspace(c))
    {
        // Keeping one character over the limit lets a too long answer still look too long. The
        // rest is read and dropped, so it cannot be taken as the answer to the next prompt.
        if (word.size() <= PGMIO_SFL_MAX_ANSWER)
            word.push_back(char(c));
        c = std::cin.get();
    }
    return pgmio_sfl_upper(word);
}
}  // namespace

// ---------------------------------------------------------------------------
// Small helpers
// ---------------------------------------------------------------------------

std::string PGMIO_FLASH_MANAGER::to_string(unsigned long value, bool byte_minus_one)
{
    // With byte_minus_one set, 255 is written as "-1" too. Such text does not pass assign_ini for
    // a byte field, whose limit is 255.
    if (value == 0xFFFFFFFFul || (byte_minus_one && value == 255))
        return "-1";
    // Values from 2^31 up come out negative, so 0x80000000 becomes "-2147483648";
    // pgmio_sfl_decimal wraps that text back to the same value.
    return std::to_string(std::int32_t(std::uint32_t(value)));
}

// The limit is applied after negative text has wrapped: "-1" is FFFFFFFF, which fails for max 255
// and passes for max FFFFFFFF. A number over the limit is still returned, so valid must be
// consulted.
unsigned long PGMIO_FLASH_MANAGER::get_number_from_string(const std::string& text, unsigned long max, bool& valid)
{
    std::uint32_t value = 0;
    valid = pgmio_sfl_decimal(text, value) && value <= max;
    return value;
}

// Any text other than "1" and "0" returns false with valid cleared.
bool PGMIO_FLASH_MANAGER::get_boolean_from_string(const std::string& text, bool& valid)
{
    valid = text == "1" || text == "0";
    return text == "1";
}

bool PGMIO_FLASH_MANAGER::is_power_of_two(unsigned long value)
{
    // Clearing the lowest set bit leaves nothing for a power of two: 8 & 7 is 0, but 6 & 5 is 4.
    // Zero would pass that test and is excluded first.
    return value != 0 && (value & (value - 1)) == 0;
}

// The database array must be allocated before this call. Record 0 is overwritten even if no
// external entry was loaded, in which case it takes what null_info_database left.
void PGMIO_FLASH_MANAGER::copy_ini_database()
{
    PGMIO_ASSERT(m_flash_database != nullptr);
    m_flash_database[0] = m_ini_database;
}

void PGMIO_FLASH_MANAGER::print_ini_database() const
{
    // The type of a field must agree with the alternative held in its member variant, as std::get
    // throws on a mismatch. Numbers are printed in hexadecimal, unlike the decimal entry text.
    for (const PGMIO_SFL_FIELD& field : PGMIO_SFL_FIELDS)
    {
        if (field.type == PGMIO_MANAGER_STRING)
            pgmio_debug_print("3rd party SPI support - %s : %s", field.key,
                              (m_ini_database.*std::get<std::string PGMIO_SFL_FLASH_INFO::*>(field.member)).c_str());
        else
            pgmio_debug_print("3rd party SPI support - %s : %X", field.key,
                              unsigned(pgmio_sfl_field_number(field, m_ini_database)));
    }
}

// ---------------------------------------------------------------------------
// Encoding
// ---------------------------------------------------------------------------

std::string PGMIO_FLASH_MANAGER::encode_ini(const std::string& line)
{
    // Twice the length is ample for an entry, which has at least 32 "@". A text of one or two
    // bytes would not hold zlib's header and checksum and would end in the failure branch.
    unsigned long room = 2 * line.size();
    std::vector<unsigned char> compressed(room + 1);
    if (line.empty() || zlib_compress(compressed.data(), &room, line.data(), line.size()) != ZLIB_OK)
    {
        std::cout << "Fail to generate INI because of compression failure\n";
        return std::string();
    }
    std::string encoded;
    // room now holds the compressed length, so the unused end of the buffer is not encoded.
    const std::size_t bits = 8 * std::size_t(room);
    for (std::size_t first = 0; first < bits; first += 6)
    {
        unsigned value = 0;
        // Bits are taken from the low end of each byte and may span two bytes. The bytes 78 9C
        // give first 0x78 & 63 = 56, "u", then the two top bits of 78 (1) plus the low four of 9C
        // shifted by two (48), 49, "n". Missing bits of the last character stay 0.
        for (unsigned b = 0; b < 6 && first + b < bits; ++b)
            value |= unsigned((compressed[(first + b) / 8] >> ((first + b) % 8)) & 1u) << b;
        encoded.push_back(PGMIO_SFL_ALPHABET[value]);
    }
    return encoded;
}

std::string PGMIO_FLASH_MANAGER::decode_ini(const std::string& value)
{
    // The encoder wrote whole bytes; a partial byte at the end is padding.
    const std::size_t count = 6 * value.size() / 8;
    // The padding bits of the last character may fall into the byte after the last whole one; the
    // extra element gives them a place inside the buffer.
    std::vector<unsigned char> bytes(count + 1, 0);
    for (std::size_t i = 0; i < value.size(); ++i)
    {
        const int v = pgmio_sfl_alphabet_value(value[i]);
        // One foreign character, a blank included, rejects the whole value.
        if (v < 0)
        {
            std::cout << "Invalid INI decoding\n";
            return std::string();
        }
        for (unsigned b = 0; b < 6; ++b)
            if ((v >> b) & 1)
            {
                // Mirrors the encoder: bit b of character i is bit 6 * i + b of the stream.
                const std::size_t bit = 6 * i + b;
                bytes[bit / 8] |= static_cast<unsigned char>(1u << (bit % 8));
            }
    }
    // Text that shrank more than twentyfold does not fit and is reported as a decompression
    // failure. This also bounds the memory that a switch value can claim.
    unsigned long size = 20 * (unsigned long)count;
    std::vector<char> text(size + 1, 0);
    if (count == 0 || zlib_uncompress(text.data(), &size, bytes.data(), count) != ZLIB_OK)
    {
        std::cout << "Fail to generate INI because of decompression failure\n";
        return std::string();
    }
    std::string result(text.data(), size);
    // The text ends at the first zero byte, if there is one; otherwise the whole of it is
    // returned.
    return result.substr(0, result.find('\0'));
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

bool PGMIO_FLASH_MANAGER::get_string_from_ini(const std::string& text, std::string* field,
                                              unsigned long long& position)
{
    PGMIO_ASSERT(field != nullptr);
    // The position is clamped to the text length, so a position beyond the end simply finds
    // nothing. If either "@" is missing, field and position stay unchanged.
    const std::size_t open = text.find('@', std::size_t(std::min<unsigned long long>(position, text.size())));
    if (open == std::string::npos)
        return false;
    const std::size_t close = text.find('@', open + 1);
    if (close == std::string::npos)
        return false;
    *field = pgmio_sfl_upper(text.substr(open + 1, close - open - 1));
    // Left on the closing "@", which also opens the next value. In "@A@B@" the first call yields
    // "A" and position 2, the second "B" and position 4, and a third fails. An empty value, "@@",
    // is a success.
    position = close;
    return true;
}

// Converts the 31 texts, which must be in column order, into a local record and copies it to
// m_ini_database once all are valid. A failure therefore leaves the member untouched. Ranges
// beyond the width of the type are left to is_sound_ini_entry.
bool PGMIO_FLASH_MANAGER::assign_ini(const std::string* fields)
{
    PGMIO_ASSERT(fields != nullptr);
    PGMIO_SFL_FLASH_INFO info;
    for (unsigned i = 0; i < TOTAL_DATABASE_MEMBER; ++i)
    {
        const PGMIO_SFL_FIELD& field = PGMIO_SFL_FIELDS[i];
        const std::string& text = fields[i];
        bool valid = false;
        if (field.type == PGMIO_MANAGER_STRING)
        {
            info.*std::get<std::string PGMIO_SFL_FLASH_INFO::*>(field.member) = text;
            // Strings are taken as they are, even when empty.
            valid = true;
        }
        else if (field.type == PGMIO_MANAGER_BOOL)
            info.*std::get<bool PGMIO_SFL_FLASH_INFO::*>(field.member) = get_boolean_from_string(text, valid);
        else if (field.type == PGMIO_MANAGER_BYTE)
        {
            // The protection fields and the other bytes alike: at most 255.
            const unsigned long value = get_number_from_string(text, 255, valid);
            info.*std::get<std::uint8_t PGMIO_SFL_FLASH_INFO::*>(field.member) = std::uint8_t(value);
        }
        else
        {
            // WORD and DWORD columns share this branch, and negative text is accepted as its two's
            // complement.
            const unsigned long value = get_number_from_string(text, 0xFFFFFFFFul, valid);
            info.*std::get<std::uint32_t PGMIO_SFL_FLASH_INFO::*>(field.member) = std::uint32_t(value);
        }
        if (!valid)
            return false;
    }
    m_ini_database = info;
    return true;
}

// Checks limits and relations between fields that assign_ini does not know. Both
// parse_ext_flash_info and the dialogue use it, so an entry the dialogue prints has met the same
// rules as one that is loaded.
bool PGMIO_FLASH_MANAGER::is_sound_ini_entry(const PGMIO_SFL_FLASH_INFO& info)
{
    static const std::uint8_t dovrel_ids[] = {0x10, 0x12, 0x14, 0x15, 0x16, 0x18, 0x19, 0x20};
    bool dovrel = false;
    for (std::uint8_t id : dovrel_ids)
        dovrel = dovrel || info.dovrel_id == id;
    // An index of FF, written as "-1" in the dialogue, is accepted as it is; any other must be 0
    // to 2 and differ from the memory ID index.
    const bool type_ok = info.memory_type_index == 0xFF ||
                         (info.memory_type_index < 3 && info.memory_type_index != info.memory_id_index);
    // The same rule, but the index must also differ from the memory type index unless that one is
    // FF. Memory ID 0, type 1 and manufacturer 2 pass; 0, 1 and 1 do not.
    const bool mfc_ok = info.mfc_id_index == 0xFF ||
                        (info.mfc_id_index < 3 && info.mfc_id_index != info.memory_id_index &&
                         (info.memory_type_index == 0xFF || info.mfc_id_index != info.memory_type_index));
    // Sizes are in scaled units here: bits in multiples of 1048576 and sector bytes in multiples
    // of 1024. The time limits are inclusive.
    return info.memory_id != 0 && info.memory_id_index < 3 && type_ok && mfc_ok && dovrel && info.die_count != 0 &&
           info.device_bit_size != 0 && info.device_bit_size % 0x100000 == 0 && info.device_sector_byte != 0 &&
           info.device_sector_byte % 1024 == 0 && info.bulk_erase_time >= 1 && info.bulk_erase_time <= 900 &&
           info.sec_erase_time >= 1 && info.sec_erase_time <= 60 && info.program_utime >= 1000 &&
           info.program_utime <= 1000000 && (info.protection_division <= 31 || info.protection_division == 0xFF);
}

// Runs from switch value through decode_ini and get_string_from_ini to assign_ini. It reads the
// first 31 values, so further entries on the line are not loaded. No failure is returned: an
// unusable switch leaves the blank entry.
void PGMIO_FLASH_MANAGER::parse_ext_flash_info()
{
    // Done first, so that each early return below leaves a blank entry rather than one from an
    // earlier call.
    null_info_database(&m_ini_database);
    const std::string name = get_ext_flash_switch_name();
    const std::string value = cfg_get_value(name);
    if (value.empty())
        return;
    const std::string text = decode_ini(value);
    if (text.empty())
        return;
    // A companion switch with the suffix "_DEBUG" turns on the trace of this parsing; m_debug
    // separately controls the print of the accepted entry.
    const bool debug = cfg_is_on(name + "_DEBUG", false);
    if (debug)
        std::cout << text << "\n";

    std::string fields[TOTAL_DATABASE_MEMBER];
    // Carried from call to call, so the values must be fetched in column order.
    unsigned long long position = 0;
    for (unsigned i = 0; i < TOTAL_DATABASE_MEMBER; ++i)
    {
        const bool ok = get_string_from_ini(text, &fields[i], position);
        if (debug)
            std::cout << "Status " << i << " : " << (ok ? 1 : 0) << "\n";
        if (!ok)
            return;
    }
    // The order matters: assign_ini fills m_ini_database, which is then judged.
    if (!assign_ini(fields) || !is_sound_ini_entry(m_ini_database))
    {
        if (debug)
            std::cout << "Fail to check the validity of the INI\n";
        // assign_ini may already have stored an entry that then failed the check, so it has to be
        // wiped.
        null_info_database(&m_ini_database);
        return;
    }
    if (m_debug)
        print_ini_database();
}

// ---------------------------------------------------------------------------
// Dialogue
// ---------------------------------------------------------------------------

namespace
{
enum PGMIO_SFL_ANSWER
{
    PGMIO_SFL_ANSWER_NAME,
    // Typed without a "0x" prefix; the dialogue adds it.
    PGMIO_SFL_ANSWER_HEX,
    PGMIO_SFL_ANSWER_HEX_MINUS_ONE,  // "-1" stands for FFFFFFFF
    // Converted by get_dword_from_string, so a shift such as "1<<4" is accepted as well.
    PGMIO_SFL_ANSWER_DECIMAL,
    PGMIO_SFL_ANSWER_YES_NO,
    // Not asked; the value comes from the table or from an earlier answer.
    PGMIO_SFL_ANSWER_FIXED
};

struct PGMIO_SFL_PROMPT
{
    const char* text;  // for fixed fields: the value text written
    PGMIO_SFL_ANSWER answer;
    // Inclusive bounds of the number as typed, before it is scaled to bits, bytes or a bit mask.
    // For a name, high is the greatest length; yes/no and fixed fields do not use the bounds.
    std::uint32_t low;
    std::uint32_t high;
    bool allow_all_ones;  // FFFFFFFF is accepted as well
};

// In column order; the fixed fields stand in their places.
const PGMIO_SFL_PROMPT PGMIO_SFL_PROMPTS[PGMIO_FLASH_MANAGER::TOTAL_DATABASE_MEMBER] = {
    {"Manufacture Name : ", PGMIO_SFL_ANSWER_NAME, 1, 19, false},
    {"Device Name : ", PGMIO_SFL_ANSWER_NAME, 1, 19, false},
    {"0", PGMIO_SFL_ANSWER_FIXED, 0, 0, false},
    {"Memory ID (hex) [1 - FE] : ", PGMIO_SFL_ANSWER_HEX, 0x01, 0xFE, false},
    {"Memory ID Index [0/1/2] : ", PGMIO_SFL_ANSWER_HEX, 0, 2, false},
    {"Memory Type (hex) [0 - FF] : ", PGMIO_SFL_ANSWER_HEX, 0x00, 0xFF, true},
    {"Memory Type Index [-1/0/1/2] : ", PGMIO_SFL_ANSWER_HEX_MINUS_ONE, 0, 2, true},
    {"Manufacturer ID (hex) [1 - FE] : ", PGMIO_SFL_ANSWER_HEX, 0x01, 0xFE, false},
    {"Manufacturer ID Index [0/1/2] : ", PGMIO_SFL_ANSWER_HEX, 0, 2, false},
    {"32", PGMIO_SFL_ANSWER_FIXED, 0, 0, false},
    {"1", PGMIO_SFL_ANSWER_FIXED, 0, 0, false},
    {"NONE", PGMIO_SFL_ANSWER_FIXED, 0, 0, false},
    {"Support Extended Mode [Y/N] : ", PGMIO_SFL_ANSWER_YES_NO, 0, 1, false},
    {"Micron flow [Y/N] : ", PGMIO_SFL_ANSWER_YES_NO, 0, 1, false},
    {"Spansion flow [Y/N] : ", PGMIO_SFL_ANSWER_YES_NO, 0, 1, false},
    {"Protected after power-up [Y/N] : ", PGMIO_SFL_ANSWER_YES_NO, 0, 1, false},
    {"Is AAI mode [Y/N] : ", PGMIO_SFL_ANSWER_YES_NO, 0, 1, false},
    {"Read flag status [Y/N] : ", PGMIO_SFL_ANSWER_YES_NO, 0, 1, false},
    {"Die count [1/2] : ", PGMIO_SFL_ANSWER_HEX, 1, 2, false},
    {"Memory Density [1 - 2048 Mbit] : ", PGMIO_SFL_ANSWER_DECIMAL, 1, 2048, false},
    {"Sector Size [1 - 1024 Kbyte] : ", PGMIO_SFL_ANSWER_DECIMAL, 1, 1024, false},
    {"0", PGMIO_SFL_ANSWER_FIXED, 0, 0, false},
    {"", PGMIO_SFL_ANSWER_FIXED, 0, 0, false},  // byte4_addressing, from the density
    {"Bulk Erase time [1 - 900 seconds] : ", PGMIO_SFL_ANSWER_DECIMAL, 1, 900, false},
    {"Sector Erase Time [1 - 60 seconds] : ", PGMIO_SFL_ANSWER_DECIMAL, 1, 60, false},
    {"Page Program Time [1000 - 1000000 microseconds] : ", PGMIO_SFL_ANSWER_DECIMAL, 1000, 1000000, false},
    {"Protection Mask (hex) [0 - FF] : ", PGMIO_SFL_ANSWER_HEX, 0x00, 0xFF, true},
    {"Protection Value (hex) [0 - FF] : ", PGMIO_SFL_ANSWER_HEX, 0x00, 0xFF, true},
    {"Unprotect Value (hex) [0 - FF] : ", PGMIO_SFL_ANSWER_HEX, 0x00, 0xFF, true},
    {"Protection Divisor (hex) [-1/3 - 20] : ", PGMIO_SFL_ANSWER_HEX_MINUS_ONE, 0x03, 0x20, true},
    {"Bottom Value (bit location) [-1/0 - 7] : ", PGMIO_SFL_ANSWER_HEX_MINUS_ONE, 0, 7, true},
};

// Positions in PGMIO_SFL_PROMPTS that need special handling. They must follow any change of the
// column order.
constexpr unsigned PGMIO_SFL_COLUMN_MEMORY_ID_INDEX = 4;
constexpr unsigned PGMIO_SFL_COLUMN_MEMORY_TYPE_INDEX = 6;
constexpr unsigned PGMIO_SFL_COLUMN_MFC_ID_INDEX = 8;
constexpr unsigned PGMIO_SFL_COLUMN_DEVICE_BIT_SIZE = 19;
constexpr unsigned PGMIO_SFL_COLUMN_DEVICE_SECTOR_BYTE = 20;
constexpr unsigned PGMIO_SFL_COLUMN_BYTE4_ADDRESSING = 22;
constexpr unsigned PGMIO_SFL_COLUMN_BOTTOM_VALUE = 30;
}  // namespace

// Asks for one flash, turning each answer into the field text that assign_ini reads. The first bad
// answer ends the dialogue without a second try, and entry is then empty.
bool PGMIO_FLASH_MANAGER::prompt_flash_info(std::string& entry)
{
    entry.clear();
    std::string fields[TOTAL_DATABASE_MEMBER];
    std::uint32_t density = 0;
    for (unsigned column = 0; column < TOTAL_DATABASE_MEMBER; ++column)
    {
        const PGMIO_SFL_PROMPT& prompt = PGMIO_SFL_PROMPTS[column];
        if (prompt.answer == PGMIO_SFL_ANSWER_FIXED)
        {
            // The density column stands before this one, so density is already set. The limit is
            // 128 Mbit: 128 << 20 equals 0x8000000 and gives "0", while 256 Mbit gives "1".
            fields[column] = column == PGMIO_SFL_COLUMN_BYTE4_ADDRESSING ? (density > 0x8000000u ? "1" : "0")
                                                                         : prompt.text;
            continue;
        }
        std::cout << prompt.text;
        std::cout.flush();
        std::string word = pgmio_sfl_read_word();
        if (prompt.answer == PGMIO_SFL_ANSWER_NAME)
        {
            if (word.empty() || word.size() > prompt.high)
            {
                std::cout << "Empty name or name too long\n" << "Invalid input\n";
                return false;
            }
            fields[column] = word;
            continue;
        }

        bool valid = true;
        std::uint32_t value = 0;
        if (prompt.answer == PGMIO_SFL_ANSWER_YES_NO)
        {
            valid = word == "Y" || word == "N";
            value = word == "Y" ? 1 : 0;
        }
        else if (prompt.answer == PGMIO_SFL_ANSWER_DECIMAL)
        {
            // Relies on valid being preset to true, since a decimal number leaves the flag as it
            // is.
            value = get_dword_from_string(word, &valid);
            valid = valid && value >= prompt.low && value <= prompt.high;
            if (column == PGMIO_SFL_COLUMN_DEVICE_BIT_SIZE || column == PGMIO_SFL_COLUMN_DEVICE_SECTOR_BYTE)
                valid = valid && is_power_of_two(value);
            // Scaled after the range check, in Mbit. The largest answer, 2048 << 20, is 2^31 and
            // still fits 32 bits.
            if (column == PGMIO_SFL_COLUMN_DEVICE_BIT_SIZE)
                density = value = value << 20;
            else if (column == PGMIO_SFL_COLUMN_DEVICE_SECTOR_BYTE)
                value <<= 10;
        }
        else
        {
            // After this "-1" runs through the same hex conversion as any other answer and is
            // recognised below as all ones.
            if (prompt.answer == PGMIO_SFL_ANSWER_HEX_MINUS_ONE && word == "-1")
                word = "FFFFFFFF";
            valid = false;
            // The word is upper-cased, so a prefix typed by the user becomes "0X", whose "X" is no
            // hex digit, and the answer is refused.
            value = get_dword_from_string("0x" + word, &valid);
            // All ones is mapped to a value that fits a byte: 255, or 0 for the bottom value,
            // which is a bit mask and then has no bit set.
            if (valid && prompt.allow_all_ones && value == 0xFFFFFFFFu)
                value = column == PGMIO_SFL_COLUMN_BOTTOM_VALUE ? 0 : 255;
            else
            {
                valid = valid && value >= prompt.low && value <= prompt.high;
                // The answer is a bit position and the field holds the mask: 3 becomes 1 << 3 = 8,
                // and 7 becomes 128.
                if (valid && column == PGMIO_SFL_COLUMN_BOTTOM_VALUE)
                    value = 1u << value;
            }
        }
        if (!valid)
        {
            std::cout << "Invalid input\n";
            return false;
        }
        // False keeps 255 as "255"; as "-1" it would exceed the byte limit when the entry is read.
        // A density of 2048 Mbit is written as "-2147483648" and reads back unchanged.
        fields[column] = to_string(value, false);
    }

    // Catches the case of all three being equal, with a message of its own. Two equal indexes are
    // left to is_sound_ini_entry, which refuses them below.
    if (fields[PGMIO_SFL_COLUMN_MEMORY_ID_INDEX] == fields[PGMIO_SFL_COLUMN_MEMORY_TYPE_INDEX] &&
        fields[PGMIO_SFL_COLUMN_MEMORY_ID_INDEX] == fields[PGMIO_SFL_COLUMN_MFC_ID_INDEX])
    {
        std::cout << "Memory ID, Memory Type and Manufacturer ID index cannot be at the same location";
        return false;
    }

    // An entry that loading would drop is refused here already.
    const PGMIO_SFL_FLASH_INFO saved = m_ini_database;
    const bool sound = assign_ini(fields) && is_sound_ini_entry(m_ini_database);
    // assign_ini works on the member itself, so the entry held before the dialogue is put back
    // whatever the outcome.
    m_ini_database = saved;
    if (!sound)
    {
        std::cout << "Invalid input\n";
        return false;
    }

    // Each value brings its leading "@" and the last one is closed after the loop, which makes 32
    // "@" for 31 values.
    for (const std::string& field : fields)
        entry += "@" + field;
    entry += "@";
    std::cout << entry << "\n";
    return true;
}

// Collects one to three entries into a line, encodes it and prints the switch value. One failed
// entry ends the whole dialogue, and the entries already answered are not encoded.
void PGMIO_FLASH_MANAGER::gen_flash_ini()
{
    std::cout << "Number of 3rd party flash to define (max 3) : ";
    std::cout.flush();
    bool valid = true;
    const std::uint32_t count = get_dword_from_string(pgmio_sfl_read_word(), &valid);
    // The flag is tested along with the range; end of input gives an empty word, which is refused
    // as a number.
    if (!valid || count < 1 || count > 3)
    {
        std::cout << "Invalid input or too many flash to define\n";
        return;
    }
    std::string line;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        std::string entry;
        if (!prompt_flash_info(entry))
            return;
        line += entry + ";";
    }
    const std::string encoded = encode_ini(line);
    if (encoded.empty())
        return;
    // The value is decoded again before it is shown, because decode_ini has limits the encoder
    // does not check, such as the twentyfold size. Both functions print their own message on
    // failure, so an empty result just returns.
    const std::string decoded = decode_ini(encoded);
    if (decoded.empty())
        return;
    if (decoded == line)
        std::cout << "INI : " << encoded << "\n";
    else
        std::cout << "Fail to generate INI because fail to counter-check cmp-encode-decode-decmp\n";
}
