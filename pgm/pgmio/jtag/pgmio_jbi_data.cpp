// Loading and checking of STAPL byte-code files added to a JTAG chain.
#include "pgmio_jbi_data.h"
#include "pgmio_jbi_internal.h"

#include "asherbyl.h"
#include "cfg.h"
#include "fio.h"
#include "gen.h"
#include "mem.h"
#include "msg.h"
#include "pgmio_bitfield.h"
#include "pgmio_jtag_info.h"
#include "pgmio_msg.h"
#include "suite_file_read.h"
#include "vessick_internal_error.h"
#include "zur_uroice_index.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string.h>
#include <vector>

namespace
{
constexpr const char* JBI_FILE_KIND = "Jam STAPL Byte Code 2.0";
// Longest note value read; longer values are cut.
constexpr int JBI_NOTE_CAPACITY = 10241;
// A file of this size or more would not fit the image's 32-bit bit count.
constexpr std::uint64_t JBI_MAX_FILE_BYTES = 512ull << 20;

void post_invalid_file(const std::string& path)
{
    // The message belongs to this function and is freed after it has been posted.
    std::unique_ptr<MSG_E> message(msg_EPGMIO_INVALID_FILE(path, JBI_FILE_KIND));
    message->post();
}

void post_file_io_error(const std::string& path)
{
    std::unique_ptr<MSG_E> message(msg_EPGMIO_FILE_IO_ERROR(path));
    message->post();
}

// Value of a hexadecimal text read as "%x" does: leading blanks, an optional "0x", the
// digits up to the first other character; false without digits.  Wraps at 32 bits.
bool parse_hex(const char* text, std::uint32_t* value)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    // The prefix is skipped only if a digit follows it, so "0xg" still reads as 0 instead of
    // failing.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && std::isxdigit(static_cast<unsigned char>(text[2])))
        text += 2;
    std::uint32_t v = 0;
    bool any = false;
    for (; std::isxdigit(static_cast<unsigned char>(*text)); ++text, any = true)
    {
        const char c = *text;
        // Setting bit 0x20 turns capital letters into small ones: 'B' becomes 'b' and gives 11.
        const unsigned digit = c <= '9' ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10);
        v = (v << 4) | digit;
    }
    // Without digits *value keeps what the caller had in it; check_jam_file relies on this for a
    // checksum that stays 0.
    if (any)
        *value = v;
    return any;
}

// Decimal value of a text's leading digits, saturated at 32 bits.
std::uint32_t parse_decimal(const char* text)
{
    std::uint64_t v = 0;
    // Capping after each digit keeps the next product far inside 64 bits. "4294967296" gives
    // 4294967295, "10.5" gives 10, and text that does not start with a digit gives 0.
    for (; *text >= '0' && *text <= '9'; ++text)
        v = std::min<std::uint64_t>(v * 10 + unsigned(*text - '0'), 0xFFFFFFFFull);
    return static_cast<std::uint32_t>(v);
}

bool same_text(const std::string& a, const char* b)
{
    return jbi_stricmp(a.c_str(), b) == 0;
}

// What jbi_get_data answers about one symbol.
struct JBI_SYMBOL
{
    bool found = false;
    bool is_integer = false;
    unsigned long size = 0;
    std::vector<std::uint32_t> words;

    // A symbol that was not found is none of the three kinds. Booleans are split by size: one
    // element is a flag, more are a data array.
    bool boolean_scalar() const { return found && !is_integer && size == 1; }
    bool data_array() const { return found && !is_integer && size > 1; }
    bool integer_scalar() const { return found && is_integer && size == 1; }

    // Bits 0 .. size - 1 packed into bytes, bit k into bit k mod 8 of byte k / 8.
    unsigned char* packed_bytes() const
    {
        // The caller owns the returned array. A size of 12 gives two bytes, and words {0xABC}
        // become BC, 0A. At least one byte is allocated, even for size 0.
        const std::size_t n = (size + 7) / 8;
        unsigned char* bytes = new unsigned char[std::max<std::size_t>(n, 1)]();
        // Bytes past the end of `words` keep the zeros they were allocated with.
        for (std::size_t i = 0; i < n && i / 4 < words.size(); ++i)
            bytes[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
        // Clears the unused high bits of the last byte: for size 12 it is masked with 0x0F.
        if (size % 8 != 0)
            bytes[n - 1] &= static_cast<unsigned char>((1u << (size % 8)) - 1);
        return bytes;
    }
    // The words may be key data, so they are wiped before the vector frees them. Declaring this
    // destructor also means no implicit move, so a symbol that is not built in place is copied,
    // and each copy wipes its own words.
    ~JBI_SYMBOL()
    {
        if (!words.empty())
            explicit_bzero(words.data(), words.size() * sizeof(words[0]));
    }
};

class JBI_FILE
{
public:
    // Stores only pointers, so the jtag object and the file's bytes must outlive this one. Nothing
    // is cached either: each query goes back to the byte code.
    JBI_FILE(PGMIO_JBI_JTAG* jtag, const unsigned char* data, unsigned long length)
        : m_jtag(jtag), m_data(reinterpret_cast<const char*>(data)), m_length(length)
    {
    }

    JBI_SYMBOL symbol(const char* name) const
    {
        JBI_SYMBOL s;
        int is_integer = 0;
        unsigned long size = 0;
        unsigned long* values = nullptr;
        unsigned long count = 0;
        // Any nonzero result counts as "not found", and the returned symbol then answers false to
        // all three kind tests.
        if (pgmio_jbi_get_words(m_data, m_length, name, &is_integer, &size, &values, &count) != 0)
            return s;
        s.found = true;
        s.is_integer = is_integer != 0;
        s.size = size;
        s.words.assign(values, values + count);
        // The array came from the interpreter, so it is wiped after the copy and given back
        // through jbi_free rather than delete.
        explicit_bzero(values, count * sizeof(values[0]));
        PGMIO_JBI_JTAG::jbi_free(values);
        return s;
    }
    bool data_array(const char* name) const { return symbol(name).data_array(); }
    bool any_data_array(std::initializer_list<const char*> names) const
    {
        // Stops at the first name that is a data array.
        return std::any_of(names.begin(), names.end(), [&](const char* n) { return data_array(n); });
    }

    bool note(const char* key, std::string* value) const
    {
        // A note's text lies inside the file, so a buffer one byte longer than the file holds
        // any of them whole; a short file needs no buffer of the full capacity.
        const int capacity = static_cast<int>(std::min<unsigned long>(JBI_NOTE_CAPACITY, m_length + 1));
        std::vector<char> buffer(static_cast<std::size_t>(capacity));
        // When the note is missing, *value is left alone. The caller therefore sees its old text,
        // not an empty one.
        if (PGMIO_JBI_JTAG::jbi_get_note(m_data, m_length, nullptr, const_cast<char*>(key), buffer.data(),
                                         capacity) != 0)
            return false;
        // A null `value` asks only whether the note exists. The text ends at the first zero byte.
        if (value != nullptr)
            *value = buffer.data();
        // Notes can carry recovery data, so the buffer is wiped before it is released.
        explicit_bzero(buffer.data(), buffer.size());
        return true;
    }
    bool action(const char* name) const
    {
        // A zero result means that the file has the action.
        return m_jtag->jbi_get_action(m_data, m_length, nullptr, const_cast<char*>(name), 0) == 0;
    }

    // The engineering-sample rule: "ES" is added to the device name of a file that holds
    // engineering-sample data.
    bool needs_es_suffix(const std::string& name) const
    {
        if (!data_array("A99"))
            return false;
        const JBI_SYMBOL a12 = symbol("A12");
        const JBI_SYMBOL a13 = symbol("A13");
        // The order of the tests matters: words[0] is read only after the symbol has proved to be
        // an integer scalar.
        if (!a12.integer_scalar() || a12.words[0] != 34 || !a13.integer_scalar() || (a13.words[0] & 0x1000) != 0)
            return false;
        // The tests that follow look at the last two characters, so shorter names leave here.
        if (name.size() < 2)
            return false;
        return jbi_toupper(name[name.size() - 2]) != 'E' && jbi_toupper(name[name.size() - 1]) != 'S' &&
               !same_text(name, "6Q1270Y");
    }

private:
    PGMIO_JBI_JTAG* m_jtag;
    const char* m_data;
    unsigned long m_length;
};

// True when the text names several devices: after the first letter or digit, a blank, ","
// or ";" followed later by another letter or digit.
bool names_several_devices(const std::string& text)
{
    // "AB1, AB2" gives true. "AB1 " gives false because nothing follows the separator, and blanks
    // before the first name do not count. Other characters, such as '-', neither separate nor
    // start a name.
    bool seen_name = false;
    bool seen_separator = false;
    for (const char c : text)
    {
        const bool alnum = std::isalnum(static_cast<unsigned char>(c)) != 0;
        if (alnum && seen_separator)
            return true;
        if (alnum)
            seen_name = true;
        else if (seen_name && (c == ' ' || c == ',' || c == ';'))
            seen_separator = true;
    }
    return false;
}

bool read_checksum_switch()
{
    return cfg_is_on("jam_read_checksum", false);
}

// The on-chip-flash recovery notes: all three or none, each of its length and hexadecimal.
// False for a malformed set (nothing stored then).
bool read_icb_notes(const JBI_FILE& jbi, PGMIO_BITFIELD* image)
{
    static const char* const keys[3] = {"QX_ICB_DATA", "QX_ICB_BACKUP_DATA", "QX_ICB_BACKUP_ADDRESS"};
    static const std::size_t lengths[3] = {256, 32, 6};
    std::unique_ptr<unsigned char[]> bytes[3];
    int present = 0;
    // Afterwards `present` is the number of notes read before the first missing one, which the
    // tests below the loop use.
    for (; present < 3; ++present)
    {
        std::string text;
        if (!jbi.note(keys[present], &text))
            break;
        // Lengths count hexadecimal digits, so 256, 32 and 6 digits become 128, 16 and 3 bytes.
        bool ok = text.size() == lengths[present] && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
        unsigned n_bytes = 0;
        if (ok)
            bytes[present].reset(ASHERBYL::convert_hex_string_to_byte_array(text, 0, &n_bytes, true, &ok));
        // Wiped before the result is tested, so that the text is cleared on the failing path too.
        explicit_bzero(text.data(), text.size());
        if (!ok || bytes[present] == nullptr || n_bytes != lengths[present] / 2)
            return false;
    }
    if (present == 0)
        return true;
    if (present != 3)
        return false;
    // Only once all three are converted does the image get any of them. Until then the unique_ptrs
    // free the arrays on an early return.
    image->set_qx_ekp_icb_data(bytes[0].release());
    image->set_qx_ekp_backup_data(bytes[1].release());
    image->set_qx_ekp_backup_address(bytes[2].release());
    return true;
}
}  // namespace

PGMIO_JBI_DATA::PGMIO_JBI_DATA()
    : m_jbi_jtag(new PGMIO_JBI_JTAG()), m_file_data(nullptr), m_byte_count(0), m_reserved(0), m_jam_checksum(0),
      m_checked(false), m_jam_device_type(0), m_checksum_action(false)
{
}

// The copy gets an interpreter object of its own, because each destructor deletes its own. The
// file bytes are not duplicated: both objects point to the same buffer, which must outlive them.
PGMIO_JBI_DATA::PGMIO_JBI_DATA(const PGMIO_JBI_DATA& other)
    : m_jbi_jtag(new PGMIO_JBI_JTAG()), m_file_data(other.m_file_data), m_byte_count(other.m_byte_count),
      m_reserved(other.m_reserved), m_file_path(other.m_file_path), m_jam_checksum(other.m_jam_checksum),
      m_checked(other.m_checked), m_jam_device_type(other.m_jam_device_type), m_device_name(other.m_device_name),
      m_checksum_action(other.m_checksum_action)
{
}

PGMIO_JBI_DATA& PGMIO_JBI_DATA::operator=(const PGMIO_JBI_DATA& other)
{
    if (this == &other)
        return *this;
    // The interpreter object is not assigned; each side keeps the one it was built with.
    m_file_data = other.m_file_data;
    m_byte_count = other.m_byte_count;
    m_reserved = other.m_reserved;
    m_file_path = other.m_file_path;
    m_jam_checksum = other.m_jam_checksum;
    m_checked = other.m_checked;
    m_jam_device_type = other.m_jam_device_type;
    m_device_name = other.m_device_name;
    m_checksum_action = other.m_checksum_action;
    return *this;
}

PGMIO_JBI_DATA::~PGMIO_JBI_DATA()
{
    // m_file_data is not freed here, because the buffer belongs to the PGMIO_BITFIELD made in
    // load_jam_file.
    delete m_jbi_jtag;
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------
bool PGMIO_JBI_DATA::load_jam_file(std::string path, long long* time, PGMIO_BITFIELD** image)
{
    // Cleared before anything can fail, so a failed load does not leave the previous file's bytes,
    // type or checksum behind.
    m_file_data = nullptr;
    m_byte_count = 0;
    m_jam_device_type = 0;
    m_checked = false;
    m_jam_checksum = 0;

    // Opened once and asked what it is: what is not a regular file (a pipe could block, a
    // folder has no bytes) is refused as a missing file is.
    struct stat status;
    FILE* file = suite_file_fopen_read(path.c_str(), &status);
    if (file == nullptr)
    {
        post_file_io_error(path);
        return false;
    }
    // 512 MiB times 8 is exactly 2^32 bits, one more than 32 bits can count, so the limit itself
    // is refused too.
    if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) >= JBI_MAX_FILE_BYTES)
    {
        std::fclose(file);
        post_invalid_file(path);
        return false;
    }
    const unsigned long size = static_cast<unsigned long>(status.st_size);
    std::unique_ptr<PGMIO_BITFIELD> bitfield(new PGMIO_BITFIELD("JAM", size * 8));
    // An empty file skips the read and passes the size test; check_jam_file then refuses it for
    // its byte count of 0.
    const std::size_t read = size == 0 ? 0 : std::fread(bitfield->get_jam_buffer(), 1, size, file);
    std::fclose(file);
    if (read != size)
    {
        post_invalid_file(path);
        return false;
    }

    // Ownership goes to the caller through *image, while m_file_data keeps pointing into the same
    // buffer. The image must therefore live as long as this object uses its bytes.
    PGMIO_BITFIELD* result = bitfield.release();
    if (image != nullptr)
        *image = result;
    m_file_data = result->get_jam_buffer();
    // The size limit above keeps the count below 2^29, so it fits a signed 32-bit value.
    m_byte_count = static_cast<std::int32_t>(read);

    const std::size_t dot = path.find_last_of('.');
    if (time != nullptr && dot != std::string::npos)
    {
        // Takes the dot and up to three characters after it, in lower case. The time is set only
        // when this matches the byte-code extension; otherwise *time stays as it was.
        std::string extension = path.substr(dot, 4);
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension == FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_JBC_EXT))
            *time = static_cast<long long>(status.st_mtime);
    }

    // A failed check does not fail the load: true means that the bytes were read. m_checked and a
    // nonzero device type show that the check passed as well.
    if (check_jam_file(path, result))
    {
        result->set_jam_device_type(m_jam_device_type);
        result->set_jam_checksum(m_jam_checksum);
        result->set_checksum_action(m_checksum_action);
        m_checked = true;
        m_file_path = path;
    }
    else
        m_jam_device_type = 0;
    return true;
}

// ---------------------------------------------------------------------------
// Check
// ---------------------------------------------------------------------------
bool PGMIO_JBI_DATA::check_jam_file(std::string path, PGMIO_BITFIELD* image)
{
    if (m_file_data == nullptr || m_byte_count <= 0 || image == nullptr)
    {
        post_invalid_file(path);
        return false;
    }
    // Results of an earlier check are cleared first, so a return halfway leaves device type 0.
    m_reserved = 0;
    m_jam_device_type = 0;
    m_checksum_action = false;
    const unsigned long length = static_cast<unsigned long>(m_byte_count);
    const char* data = reinterpret_cast<const char*>(m_file_data);
    const JBI_FILE jbi(m_jbi_jtag, m_file_data, length);

    // 1. CRC
    unsigned short stored = 0, computed = 0;
    const int crc = m_jbi_jtag->jbi_check_crc(data, length, &stored, &computed);
    // Result 9 is a CRC mismatch. With a user interface the user may accept the file all the same;
    // other processes refuse it without a message.
    if (crc == 9)
    {
        if (!gen_get_is_ui_process())
            return false;
        std::unique_ptr<MSG_YN> question(msg_YNPGMIO_CRC_MISMATCH(stored, computed));
        if (question->prompt() != MSG_PROMPT::MSG_YES)
            return false;
    }
    else if (crc != 0)
    {
        post_invalid_file(path);
        return false;
    }
    // The computed value is kept, not the stored one, so after an accepted mismatch the image
    // carries the CRC of its actual contents.
    image->set_crc_value(computed);

    // 2. Creator
    std::string text;
    if (jbi.note("CREATOR", &text))
        image->set_read_file_creator(text);

    // 3. Device
    std::uint32_t flags = 0;
    // Without a device name the file is accepted for programming at once, and none of the later
    // steps run. m_device_name then keeps its earlier value.
    if (!jbi.note("DEVICE", &m_device_name))
    {
        m_jam_device_type = PGMIO_JBI_ACCEPTED | PGMIO_JBI_CAN_PROGRAM;
        return true;
    }
    const bool single = !names_several_devices(m_device_name);
    if (single)
    {
        // A user code is read only when the file names one device; with several, the single value
        // could not be tied to one of them.
        flags |= PGMIO_JBI_SINGLE_DEVICE;
        std::uint32_t user_code = 0;
        if (jbi.note("USERCODE", &text) && parse_hex(text.c_str(), &user_code))
            image->set_jtag_user_code(user_code);
    }
    if (jbi.note("CHECKSUM", &text))
        parse_hex(text.c_str(), &m_jam_checksum);

    // 4, 5. What the file can do
    const bool program_capable = (jbi.symbol("DO_ERASE").boolean_scalar() &&
                                  jbi.symbol("DO_BLANKCHECK").boolean_scalar() &&
                                  jbi.symbol("DO_PROGRAM").boolean_scalar() && jbi.symbol("DO_VERIFY").boolean_scalar()) ||
                                 jbi.action("PROGRAM") || jbi.action("KEY_PROGRAM");
    // Any one of the three is enough here, whereas the older DO_ flags for programming must all
    // four be present.
    const bool configure_capable =
        jbi.symbol("DO_CONFIGURE").boolean_scalar() || jbi.action("CONFIGURE") || jbi.action("KEY_CONFIGURE");

    // 6. Checksum action
    m_checksum_action = jbi.action("READ_CHECKSUM") && read_checksum_switch();

    // 7. Data
    const bool program_data = jbi.any_data_array({"A21", "A23", "A53", "A62", "A50", "A99", "A103", "A172"});
    const bool configure_data = jbi.any_data_array({"A42", "J2"});

    // 8. Engineering sample
    if (single && jbi.needs_es_suffix(m_device_name))
        m_device_name += "ES";

    // 9, 10. Key data
    bool key_file = false;    // S
    bool key_for_configure = false;  // F
    // Lets a file that ends up with no usable flag still be accepted as a plain programming file
    // in step 12.
    bool fallback = false;
    bool secure = false;
    bool read_details = false;
    const JBI_SYMBOL key = jbi.symbol("key_data");
    if (key.data_array())
    {
        image->set_n_key_bits(static_cast<std::uint32_t>(key.size));
        // The packed array is handed over and not freed here.
        image->set_key_data_base_address(key.packed_bytes());
        // Key data beside design data is only stored. Without design data the file is a key file,
        // and its fuse, IV and detail data are read as well.
        if (!jbi.any_data_array({"A21", "A23", "A53", "A62", "A50", "A99", "A103", "A42", "J2"}))
        {
            key_file = key_for_configure = true;
            const JBI_SYMBOL fuse = jbi.symbol("fuse_data");
            if (fuse.data_array())
            {
                // Fuse data rules out configuring with the key: such a file can only program it,
                // while one without fuses may do either.
                key_for_configure = false;
                image->set_n_fuse_bits(static_cast<std::uint32_t>(fuse.size));
                image->set_fuse_data_base_address(fuse.packed_bytes());
            }
            const JBI_SYMBOL init_iv = jbi.symbol("init_iv_data");
            if (init_iv.data_array())
            {
                image->set_n_iv_bits(static_cast<std::uint32_t>(init_iv.size));
                // Unlike the key bytes, these stay owned here, and are wiped and freed right after
                // the call.
                std::unique_ptr<unsigned char[]> bytes(init_iv.packed_bytes());
                image->set_init_iv_data_base_address(bytes.get());
                explicit_bzero(bytes.get(), (init_iv.size + 7) / 8);
            }
            const JBI_SYMBOL swizzled = jbi.symbol("swizzled_iv_data");
            if (swizzled.data_array())
            {
                // Both IVs must have the same number of bits. The initial IV has to be read first,
                // because the image's count comes from it.
                if (swizzled.size != image->get_n_iv_bits())
                {
                    post_invalid_file(path);
                    return false;
                }
                std::unique_ptr<unsigned char[]> bytes(swizzled.packed_bytes());
                image->set_swizzled_iv_data_base_address(bytes.get());
                explicit_bzero(bytes.get(), (swizzled.size + 7) / 8);
            }
            read_details = true;
        }
    }
    // The second form of key file, tried only if key_data did not already make this one. A108 has
    // the part that fuse_data has above.
    if (!read_details && jbi.data_array("A110"))
    {
        key_file = key_for_configure = true;
        if (jbi.data_array("A108"))
            key_for_configure = false;
        read_details = true;
    }

    // 11. Key-file details
    if (read_details)
    {
        std::string max_frequency, min_frequency, nominal;
        const bool all_frequencies = jbi.note("MAX_FREQUENCY", &max_frequency) &&
                                     jbi.note("MIN_FREQUENCY", &min_frequency) && jbi.note("NOM_FREQUENCY", &nominal);
        std::uint32_t frequency = 0;
        if (all_frequencies)
        {
            // Only the nominal frequency is used, but all three notes must be present.
            frequency = parse_decimal(nominal.c_str());
            image->set_tck_freq(frequency);
        }
        // Without a usable frequency the key cannot be programmed. A file with fuse data then has
        // no key use left and relies on the fallback; one without keeps key_for_configure and gets
        // no fallback.
        if (!all_frequencies || frequency == 0)
        {
            key_file = false;
            fallback = !key_for_configure;
        }
        else
        {
            secure = jbi.note("KEY_SECURE", &text) && same_text(text, "ENABLED");
            // The recovery data may be set only once per image. If any is there already, the error
            // is reported, the existing data stays, both key uses are dropped and the fallback
            // takes over.
            if (image->get_qx_ekp_icb_data() != nullptr || image->get_qx_ekp_backup_data() != nullptr ||
                image->get_qx_ekp_backup_address() != nullptr)
            {
                PGMIO_INTERNAL_ERROR_NON_FATAL(
                    "bitfield->get_qx_ekp_icb_data() == NULL && bitfield->get_qx_ekp_backup_data() == NULL && "
                    "bitfield->get_qx_ekp_backup_address() == NULL");
                key_file = key_for_configure = false;
                fallback = true;
            }
            else if (!read_icb_notes(jbi, image))
            {
                post_invalid_file(path);
                return false;
            }
        }
    }

    // 12. Flags
    if (program_capable && program_data)
        flags |= PGMIO_JBI_CAN_PROGRAM;
    // A capability counts only together with matching data: an action without its arrays, or
    // arrays without an action, sets no flag.
    if (configure_capable && configure_data)
        flags |= PGMIO_JBI_CAN_CONFIGURE;
    if (program_capable && key_file)
        flags |= PGMIO_JBI_PROGRAM_KEY;
    if (program_capable && secure)
        flags |= PGMIO_JBI_KEY_SECURE;
    if (configure_capable && key_for_configure)
        flags |= PGMIO_JBI_CONFIGURE_KEY;
    // The single-device and secure-key flags are left out, because neither makes a file usable by
    // itself.
    const std::uint32_t usable =
        PGMIO_JBI_CAN_PROGRAM | PGMIO_JBI_CAN_CONFIGURE | PGMIO_JBI_PROGRAM_KEY | PGMIO_JBI_CONFIGURE_KEY;
    if ((flags & usable) == 0)
    {
        // Refused without a message here, unlike the malformed-file cases above.
        if (!fallback)
            return false;
        flags |= PGMIO_JBI_ACCEPTED | PGMIO_JBI_CAN_PROGRAM;
    }
    m_jam_device_type = flags;
    return true;
}

// ---------------------------------------------------------------------------
// Device names
// ---------------------------------------------------------------------------
bool PGMIO_JBI_DATA::precheck_jam_file(std::string* device_name) const
{
    if (m_file_data == nullptr || m_byte_count <= 0)
        return false;
    // Reads the bytes already loaded, without a CRC check, and works on a local name so that
    // m_device_name does not change.
    const JBI_FILE jbi(m_jbi_jtag, m_file_data, static_cast<unsigned long>(m_byte_count));
    std::string name;
    if (!jbi.note("DEVICE", &name))
        return false;
    // Only a blank marks several devices here, whereas check_jam_file also counts ',' and ';'. The
    // list is replaced by one common name.
    if (name.find(' ') != std::string::npos)
    {
        name = "MULTIPLE";
        // The common name is registered only if the index does not know it yet, so repeated calls
        // add it once.
        if (!ZUR_UROICE_INDEX::check_for_duplicate_name(name))
            ZUR_UROICE_INDEX::add_user_device(name, new PGM_JTAG_INFO(10, true, 0, 0, 0));
    }
    else if (jbi.needs_es_suffix(name))
        name += "ES";
    // A null pointer is allowed when only the presence of a name matters.
    if (device_name != nullptr)
        *device_name = name;
    return true;
}

bool PGMIO_JBI_DATA::get_device_list(const char* file, std::string* names)
{
    if (file == nullptr)
        return false;
    std::vector<char> buffer(JBI_NOTE_CAPACITY);
    // A writable array, because jbi_get_note takes its key as a non-const char pointer.
    char key[] = "DEVICE";
    if (PGMIO_JBI_JTAG::jbi_get_note(file, 100, nullptr, key, buffer.data(), JBI_NOTE_CAPACITY) != 0)
        return false;
    // *names is written only on success, so after false it still holds the caller's text.
    if (names != nullptr)
        *names = buffer.data();
    return true;
}
