// The catalogue store: its input files, the JTAG server's user devices, user devices added,
// edited and removed, active-serial placeholders and the no-POF answers.
#include "zur_uroice_index_store.h"

#include "asherbyl.h"
#include "cfg.h"
#include "dev_part_manager.h"
#include "dstr_enums.h"
#include "fandle_device_grammar_mgr.h"
#include "fio.h"
#include "gen.h"
#include "jsrv.h"
#include "pgm_pcf_container.h"
#include "pgmio_decimal.h"
#include "pgmio_dev_info_manager.h"
#include "pgmio_jtag_info.h"
#include "pgmio_msg.h"
#include "suite_file_read.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"
#include "zur_uroice_provider.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>

#include <unistd.h>

namespace
{
// Created on the first call of instance() and reset to null by delete_instance(), so a later
// instance() builds a fresh store and reads the files again.
ZUR_UROICE_INDEX_STORE* s_store = nullptr;

// The store goes with the library.
struct ZUR_UROICE_INDEX_STORE_RELEASE
{
    // The destructor of this static object runs when the library's statics are torn down. If
    // delete_instance() was called earlier, the pointer is already null and the second delete does
    // nothing.
    ~ZUR_UROICE_INDEX_STORE_RELEASE() { ZUR_UROICE_INDEX_STORE::delete_instance(); }
} s_store_release;

// Bits of the information word.
constexpr unsigned ZUR_UROICE_EXTRA_INFO_TOTAL_BITS = 80;
// Rounds up to whole bytes: (80 + 7) / 8 = 10. The parts file reader refuses an information token
// that does not convert to exactly this many bytes.
constexpr unsigned ZUR_UROICE_INFO_BYTES = (ZUR_UROICE_EXTRA_INFO_TOTAL_BITS + 7) / 8;
// The longest information token looked at: "0x", 20 digits and room for '_' separators.
constexpr std::size_t ZUR_UROICE_INFO_TOKEN_MAX = 64;
// IR lengths of catalogue and user devices.
constexpr std::uint32_t ZUR_UROICE_IR_LENGTH_MAX = 255;
// Input files are read whole; larger ones are refused.
constexpr std::uint64_t ZUR_UROICE_FILE_MAX = 64u << 20;

constexpr DEV_DEVICE_ENUM ZUR_UROICE_BOOLEAN5_DIE = static_cast<DEV_DEVICE_ENUM>(510);
// Lies just above the 1 to 19 package range that is_dev_no_pof() accepts for filtering, so a
// device with this package is looked up with package "ANY".
constexpr DEV_PKG_ENUM ZUR_UROICE_GENERIC_PKG = static_cast<DEV_PKG_ENUM>(20);

void post_crc_error(const std::string& path, unsigned line, const char* reason)
{
    std::unique_ptr<MSG_E> message(
        msg_EPGMIO_CRC_ERROR(path + ", line " + std::to_string(line) + " (" + reason + ")"));
    message->post();
}

void post_file_io_error(const std::string& path)
{
    std::unique_ptr<MSG_E> message(msg_EPGMIO_FILE_IO_ERROR(path));
    message->post();
}

// Whitespace-separated tokens of a text, with the line of the last token read. Line ends
// separate tokens like any other white space: a record may span lines.
class ZUR_UROICE_TOKENS
{
public:
    // Keeps pointers into the caller's text and copies nothing, so that buffer must outlive this
    // object. No terminating zero is needed, because every scan is bounded by the end pointer.
    ZUR_UROICE_TOKENS(const char* begin, const char* end) : m_pos(begin), m_end(end) {}

    // Returns false only when nothing but white space is left, and then leaves `token` as it was.
    // A newline is counted when it is skipped ahead of a token, never right after one, so line()
    // still names the line of the token just returned.
    bool next(std::string& token)
    {
        // The cast to unsigned char matters: isspace() is undefined for negative values, which
        // bytes above 127 would give where char is signed.
        while (m_pos < m_end && std::isspace(static_cast<unsigned char>(*m_pos)))
        {
            if (*m_pos == '\n')
                ++m_line;
            ++m_pos;
        }
        if (m_pos == m_end)
            return false;
        const char* start = m_pos;
        while (m_pos < m_end && !std::isspace(static_cast<unsigned char>(*m_pos)))
            ++m_pos;
        token.assign(start, m_pos);
        return true;
    }

    // Skips the rest of the current line, whatever its length.
    void skip_line()
    {
        const void* nl = std::memchr(m_pos, '\n', static_cast<std::size_t>(m_end - m_pos));
        // Stops on the newline rather than after it, so that the following next() skips and counts
        // it. Stepping over it here would make later line numbers too small by one for each
        // comment line.
        m_pos = nl != nullptr ? static_cast<const char*>(nl) : m_end;
    }

    unsigned line() const { return m_line; }

private:
    const char* m_pos;
    const char* m_end;
    unsigned m_line = 1;
};

// An unsigned decimal number of 32 bits, nothing else.
int zur_uroice_hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // A negative result marks a character that is no hexadecimal digit; callers must test for it
    // before using the value.
    return -1;
}

// 1 to 8 hexadecimal digits, with an optional "0x".
bool zur_uroice_hex32(const std::string& text, std::uint32_t& value)
{
    std::size_t first = 0;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        first = 2;
    // Refuses a text with no digits, such as "" or "0x". The limit of 8 digits is 32 bits, so the
    // shift below never pushes a digit out. Leading zeros count as digits: "0x012345678" has nine
    // and is refused.
    if (text.size() == first || text.size() - first > 8)
        return false;
    std::uint32_t v = 0;
    for (std::size_t i = first; i < text.size(); ++i)
    {
        const int d = zur_uroice_hex_digit(text[i]);
        if (d < 0)
            return false;
        // Each digit makes room for the next by moving up four bits: "1A" gives 1, then (1 << 4) |
        // 10 = 26.
        v = (v << 4) | std::uint32_t(d);
    }
    // Written only once the whole text has been accepted, so a caller's variable keeps its old
    // value on failure.
    value = v;
    return true;
}

// The IR capture token: value, optionally '/' and mask, each hexadecimal.
bool zur_uroice_ir_capture(const std::string& text, std::uint32_t& value, std::uint32_t& mask)
{
    // "0A/0F" gives value 0x0A and mask 0x0F; "0A" alone gives value 0x0A and mask 0.
    const std::size_t slash = text.find('/');
    mask = 0;
    if (slash == std::string::npos)
        return zur_uroice_hex32("0x" + text, value);
    // The "0x" put in front means the token's parts must be bare digits: a part that brings its
    // own prefix becomes "0x0x..." and fails on the second 'x'. An empty part, as in "0A/", fails
    // too, having no digits.
    return zur_uroice_hex32("0x" + text.substr(0, slash), value) &&
           zur_uroice_hex32("0x" + text.substr(slash + 1), mask);
}

// A whole input file, or false (nothing read) when it cannot be opened or is too large.
bool zur_uroice_read_text(const std::string& path, std::string& text, bool& too_large)
{
    // Set apart from the return value so that the caller can tell a file over the limit from one
    // that could not be opened or read.
    too_large = false;
    SUITE_FILE_ISTREAM in(path);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg() gives -1 when the seek failed. This must be tested before the cast below, which
    // would turn -1 into a huge unsigned size.
    if (size < 0)
        return false;
    if (std::uint64_t(size) > ZUR_UROICE_FILE_MAX)
    {
        too_large = true;
        return false;
    }
    in.seekg(0, std::ios::beg);
    text.resize(std::size_t(size));
    in.read(text.data(), size);
    // The file must deliver as many bytes as were measured; a short read, for example when the
    // file shrank in between, counts as a failure.
    return in.gcount() == size;
}

bool zur_uroice_is_none(const std::string& text)
{
    // The comparison ignores case, so "none" and "None" count as well.
    return gen_stricmp(text.c_str(), "NONE") == 0;
}

// Moves `device` from where it is in `from` to the end of `to`; false when `from`
// does not hold it.
template <typename FROM, typename TO>
bool zur_uroice_move_device(FROM& from, TO& to, const ZUR_UROICE* device)
{
    // Compares addresses, not names: the caller must pass the very object the store holds.
    const auto it = std::find(from.begin(), from.end(), device);
    if (it == from.end())
        return false;
    // A device is in one list at a time. The store's destructor deletes the contents of both
    // lists, so an object present in both would be deleted twice.
    from.erase(it);
    to.push_back(device);
    return true;
}
}  // namespace

std::string zur_uroice_upper(std::string text)
{
    // Takes its text by value and changes the copy. The cast keeps negative char values away from
    // toupper(), whose behaviour is undefined for them.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string zur_uroice_lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// ---------------------------------------------------------------------------
// Life of the store
// ---------------------------------------------------------------------------

ZUR_UROICE_INDEX_STORE* ZUR_UROICE_INDEX_STORE::instance()
{
    if (s_store == nullptr)
    {
        // The pointer is set before the files are read, so code reached during the reading that
        // asks for instance() gets this object, still partly filled, instead of starting a second
        // one.
        s_store = new ZUR_UROICE_INDEX_STORE();
        // The parts file is looked for in the folder of the module itself. It is read before the
        // user device file, so catalogue devices come first in the list, and the generic family
        // record it fetches is reused for the user devices.
        s_store->read_parts_file(FIO_PATH(FIO_PATH(gen_get_module_fullpath()).full_directory() + "pgm_parts.txt"));
        const std::string user_file = cfg_get_value("user_defined_device_file");
        if (!user_file.empty())
            s_store->read_user_device_file(user_file);
    }
    return s_store;
}

void ZUR_UROICE_INDEX_STORE::delete_instance()
{
    // Deletes every device of the store, retired ones included, so device pointers obtained from
    // it must not be used afterwards.
    delete s_store;
    s_store = nullptr;
}

ZUR_UROICE_INDEX_STORE::ZUR_UROICE_INDEX_STORE() = default;

ZUR_UROICE_INDEX_STORE::~ZUR_UROICE_INDEX_STORE()
{
    for (const ZUR_UROICE* device : m_devices)
        delete device;
    // Retired devices are kept until now, so that pointers handed out before an edit or removal
    // remain valid as long as the store exists.
    for (const ZUR_UROICE* device : m_retired)
        delete device;
}

// ---------------------------------------------------------------------------
// The parts file
// ---------------------------------------------------------------------------

void ZUR_UROICE_INDEX_STORE::read_parts_file(const FIO_PATH& path)
{
    const std::string& full = path.fullpath();
    // What is not there, or is not a regular file (a folder, a FIFO, a device), is refused at
    // once with the one message of a missing file.
    const int probe = suite_file_open_read(full.c_str());
    // This descriptor serves only as a test and is closed at once; the content is read separately
    // through ASHERBYL::read_pgm_parts().
    if (probe < 0)
    {
        post_file_io_error(full);
        return;
    }
    ::close(probe);
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> buffer(ASHERBYL::read_pgm_parts(full, size));
    if (buffer == nullptr)
    {
        post_file_io_error(full);
        return;
    }
    const char* text = reinterpret_cast<const char*>(buffer.get());
    ZUR_UROICE_TOKENS tokens(text, text + size);
    // One manager serves the whole file, so the device-information database is not opened again
    // for each record.
    PGMIO_DEV_INFO_MANAGER info_manager(false, 0);
    // A missing or unreadable device-information database has had its message from the
    // manager; without it no device can be described, so the catalogue stays empty.
    if (info_manager.get_device_database() == nullptr)
        return;
    // User devices take the generic family's record of this same read.
    if (m_generic_info == nullptr)
        m_generic_info.reset(info_manager.get_db_by_family(DEV_FAMILY_GENERIC));
    // Being static, the setting is read once per process; a store built again later uses the same
    // answer.
    static const bool s_boolean5 = ASHERBYL_INI::get_boolean(5, false);

    std::string name;
    while (tokens.next(name))
    {
        // A '#' starts a comment only where a device name is expected, that is between records.
        // Inside a record it is an ordinary character of a field. A token is never empty, so
        // name[0] exists.
        if (name[0] == '#')
        {
            tokens.skip_line();
            continue;
        }
        // Every field must be there and read whole; the first that does not ends the file. The
        // message names the line where the record starts, which is where its name stands.
        const unsigned record_line = tokens.line();
        std::string token;
        const char* failure = nullptr;
        // Notes which field failed and returns false, so that it can end a chain of || and &&
        // conditions in one expression.
        auto bad = [&](const char* what) -> bool {
            failure = what;
            return false;
        };
        auto field = [&](const char* what) -> bool { return tokens.next(token) || bad(what); };
        // Accepts a decimal token from 0 to `max` inclusive. The enum fields pass their MAX value
        // less one, so the casts to enum types further down stay below it.
        auto number = [&](const char* what, std::uint32_t& value, std::uint32_t max) -> bool {
            if (!field(what))
                return false;
            if (pgmio_decimal(token, value) && value <= max)
                return true;
            failure = what;
            return false;
        };
        std::uint32_t die = 0, family = 0, user_family = 0, pkg = 0, n_pins = 0, microprocessor = 0, flags = 0;
        std::uint32_t ir_length = 0, allow_none = 0, n_idcodes = 0, jsrv_flags = 0, ir_capture = 0;
        std::uint32_t ir_capture_mask = 0, n_swids = 0;
        std::string pcf, family_pcf;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> idcodes;
        std::vector<std::uint32_t> swids;
        const std::uint32_t u32_max = std::numeric_limits<std::uint32_t>::max();

        // The && chain reads the fields in file order and stops at the first bad one; changing the
        // order of the operands changes the file format. A die of 0 is a readable number but
        // refused, and as number() then records no failure, the name "die" is filled in
        // afterwards.
        bool ok = number("die", die, std::uint32_t(DEV_DEVICE_MAX) - 1) && die != 0 &&
                  number("family", family, std::uint32_t(DEV_FAMILY_MAX) - 1) &&
                  number("user family", user_family, std::uint32_t(DEV_FAMILY_MAX) - 1) &&
                  number("package", pkg, std::uint32_t(DEV_PKG_MAX) - 1) && number("pin count", n_pins, u32_max) &&
                  field("PCF names");
        if (ok)
        {
            // "a:b" gives the device PCF name "a" and the family PCF name "b". Without a colon the
            // whole token is the device name and the family name becomes "NONE", which leaves the
            // FBGEN flow off below.
            const std::size_t colon = token.find(':');
            pcf = token.substr(0, colon);
            family_pcf = colon == std::string::npos ? std::string("NONE") : token.substr(colon + 1);
            ok = number("microprocessor", microprocessor, u32_max) && number("flags", flags, u32_max) &&
                 number("IR length", ir_length, ZUR_UROICE_IR_LENGTH_MAX) &&
                 number("allow none", allow_none, u32_max) && number("IDCODE count", n_idcodes, u32_max);
        }
        else if (failure == nullptr)
            failure = "die";
        // The count is not used to reserve memory. A count larger than the file can supply runs
        // out of tokens, fails as "IDCODE" and ends the reading.
        for (std::uint32_t i = 0; ok && i < n_idcodes; ++i)
        {
            std::uint32_t idcode = 0, mask = 0;
            ok = field("IDCODE") && (zur_uroice_hex32(token, idcode) || bad("IDCODE")) && field("IDCODE mask") &&
                 (zur_uroice_hex32(token, mask) || bad("IDCODE mask"));
            idcodes.emplace_back(idcode, mask);
        }
        if (ok)
        {
            bool converted = false;
            ok = field("server flags");
            if (ok)
            {
                jsrv_flags = ASHERBYL::convert_string_to_dword(token, true, &converted);
                ok = converted;
                if (!ok)
                    failure = "server flags";
            }
        }
        if (ok)
        {
            // field() has already named the failure when the token is missing; the test below
            // covers a token that is there but malformed.
            ok = field("IR capture") && zur_uroice_ir_capture(token, ir_capture, ir_capture_mask);
            if (!ok && failure == nullptr)
                failure = "IR capture";
        }
        ok = ok && number("SWID count", n_swids, u32_max);
        // SWIDs are decimal, unlike the IDCODEs and masks above, which are hexadecimal.
        for (std::uint32_t i = 0; ok && i < n_swids; ++i)
        {
            std::uint32_t swid = 0;
            ok = number("SWID", swid, u32_max);
            swids.push_back(swid);
        }
        std::unique_ptr<unsigned char[]> info_bytes;
        if (ok)
        {
            ok = field("information");
            if (ok)
            {
                unsigned n_bytes = 0;
                bool converted = false;
                // The length is checked before the conversion: the token needs a lower-case "0x"
                // and at least one more character. `converted` stays false when the conversion is
                // not tried, so the check below refuses the record.
                if (token.size() > 2 && token.size() <= ZUR_UROICE_INFO_TOKEN_MAX && token.compare(0, 2, "0x") == 0)
                    info_bytes.reset(ASHERBYL::convert_hex_string_to_byte_array(token, 0, &n_bytes, true, &converted));
                ok = converted && info_bytes != nullptr && n_bytes == ZUR_UROICE_INFO_BYTES;
                if (!ok)
                    failure = "information";
            }
        }
        if (!ok)
        {
            // Only this record and what follows it are lost; devices from earlier records are
            // already in the list and stay there.
            post_crc_error(full, record_line, failure != nullptr ? failure : "record");
            return;
        }

        // Every catalogue device has a device-information record.
        PGMIO_DEVICE_INFO* info = info_manager.get_db_by_device(static_cast<DEV_DEVICE_ENUM>(die));
        if (info == nullptr)
        {
            PGMIO_INTERNAL_ERROR_NON_FATAL("device_info != NULL");
            return;
        }

        // Without a family PCF name the flow stays off. With one, a device whose information has
        // ini_fbgen_flow set uses it only if PGM_FORCE_USE_FBGEN_FLOW is on, while any other
        // device uses it unless PGM_FORCE_USE_F2P_FLOW is on.
        bool fbgen_flow = false;
        if (!family_pcf.empty() && !zur_uroice_is_none(family_pcf))
            fbgen_flow = info->ini_fbgen_flow ? cfg_is_on("PGM_FORCE_USE_FBGEN_FLOW", false)
                                              : !cfg_is_on("PGM_FORCE_USE_F2P_FLOW", false);

        // Fields of several bytes have their low byte first: bytes 0x34, 0x12 give 0x1234. The ten
        // bytes are split 2, 1, 3, 2 and 2, and the exact length test above is what makes b[9]
        // valid.
        const unsigned char* b = info_bytes.get();
        const std::uint16_t pof_id = std::uint16_t(b[0] | (b[1] << 8));
        const std::uint8_t part_traits = b[2];
        const std::uint32_t device_traits = std::uint32_t(b[3]) | (std::uint32_t(b[4]) << 8) |
                                            (std::uint32_t(b[5]) << 16);
        const std::uint16_t family_traits = std::uint16_t(b[6] | (b[7] << 8));
        const std::uint16_t family_variant = std::uint16_t(b[8] | (b[9] << 8));

        // The two low bits of `flags` become separate booleans: 1 sets the first, 2 the second, 3
        // both. Higher bits are accepted and ignored.
        ZUR_UROICE* device = ZUR_UROICE_FACTORY::create_device(
            name, static_cast<DEV_DEVICE_ENUM>(die), static_cast<DEV_FAMILY_ENUM>(family),
            static_cast<DEV_FAMILY_ENUM>(user_family), static_cast<DEV_PKG_ENUM>(pkg), n_pins, pcf, family_pcf,
            microprocessor != 0, (flags & 1u) != 0, (flags & 2u) != 0, true, fbgen_flow, info, pof_id, family_variant,
            part_traits, device_traits, family_traits);
        device->m_jtag_info = new PGM_JTAG_INFO(ir_length, allow_none != 0, ir_capture, ir_capture_mask, jsrv_flags);
        for (const auto& pair : idcodes)
            device->m_jtag_info->add_idcode(pair.first, pair.second);
        device->m_pcf_info = new PGM_PCF_CONTAINER();
        for (std::uint32_t swid : swids)
            device->add_swid(swid);
        // Takes the user family, which the file gives separately from the family, so the two can
        // differ for one device.
        pgmio_set_jtag_instr_table(*device->m_jtag_info, device->get_user_family_type());
        if (s_boolean5 && device->get_die_type() == ZUR_UROICE_BOOLEAN5_DIE)
        {
            device->m_jtag_info->add_front_idcode(0x028140DDu, 0xFFFFFFFFu);
            device->add_front_swid(20);
        }
        // Added last, when its JTAG data, IDCODEs and SWIDs are complete, so the list holds no
        // half-read device.
        m_devices.push_back(device);
    }
}

// ---------------------------------------------------------------------------
// User devices
// ---------------------------------------------------------------------------

ZUR_UROICE* ZUR_UROICE_INDEX_STORE::make_user_device(const std::string& name, PGM_JTAG_INFO* jtag_info)
{
    // Normally filled while the parts file is read. When that ended early the record is fetched
    // here, and once found it is kept for the next user device.
    if (m_generic_info == nullptr)
    {
        PGMIO_DEV_INFO_MANAGER info_manager(false, 0);
        m_generic_info.reset(info_manager.get_db_by_family(DEV_FAMILY_GENERIC));
    }
    if (m_generic_info == nullptr)
    {
        PGMIO_INTERNAL_ERROR_NON_FATAL("m_info != NULL");
        // This function takes over `jtag_info` in every case: it goes to the new device or, on
        // failure, is deleted here. Callers must not use or delete it after a null result.
        delete jtag_info;
        return nullptr;
    }
    // Each user device gets a copy of its own, because the shared record belongs to the store and
    // serves for further devices.
    auto* info = new PGMIO_DEVICE_INFO(*m_generic_info);
    ZUR_UROICE* device = ZUR_UROICE_FACTORY::create_device(
        name, DEV_DEVICE_GENERIC, DEV_FAMILY_GENERIC, DEV_FAMILY_GENERIC, ZUR_UROICE_GENERIC_PKG, 0, "", "", false,
        false, false, false, false, info, 0, 0, 0, 0, 0);
    device->m_jtag_info = jtag_info;
    device->m_pcf_info = new PGM_PCF_CONTAINER();
    return device;
}

void ZUR_UROICE_INDEX_STORE::read_user_device_file(const std::string& path)
{
    std::string text;
    bool too_large = false;
    // A user device file that cannot be opened or read is passed over without a message; only one
    // above the size limit is reported.
    if (!zur_uroice_read_text(path, text, too_large))
    {
        if (too_large)
            post_file_io_error(path);
        return;
    }
    ZUR_UROICE_TOKENS tokens(text.data(), text.data() + text.size());
    std::string name, token;
    while (tokens.next(name))
    {
        const unsigned record_line = tokens.line();
        std::uint32_t ir_length = 0, allow_none = 1, count = 0;
        const char* failure = nullptr;
        // Each condition reads one token, so the order of the tests is the order of the fields.
        // The else-if chain stops reading at the first failure and keeps that field's name for the
        // message.
        if (!tokens.next(token) || !pgmio_decimal(token, ir_length) || ir_length > ZUR_UROICE_IR_LENGTH_MAX)
            failure = "IR length";
        else if (!tokens.next(token) || !pgmio_decimal(token, allow_none))
            failure = "allow none";
        else if (!tokens.next(token) || !pgmio_decimal(token, count))
            failure = "IDCODE count";
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
        for (std::uint32_t i = 0; failure == nullptr && i < count; ++i)
        {
            std::uint32_t idcode = 0, mask = 0;
            if (!tokens.next(token) || !zur_uroice_hex32(token, idcode))
                failure = "IDCODE";
            else if (!tokens.next(token) || !zur_uroice_hex32(token, mask))
                failure = "IDCODE mask";
            pairs.emplace_back(idcode, mask);
        }
        if (failure != nullptr)
        {
            // One bad record ends the file, since without its fields the start of the next record
            // cannot be found. User devices read before it stay.
            post_crc_error(path, record_line, failure);
            return;
        }
        auto* jtag_info = new PGM_JTAG_INFO(ir_length, allow_none != 0, 0, 0, 0);
        for (const auto& pair : pairs)
            jtag_info->add_idcode(pair.first, pair.second);
        // Names are stored in upper case, the same form add_user_jtag_device() gives to names
        // added at run time.
        add_user_device(zur_uroice_upper(name), jtag_info);
    }
}

bool ZUR_UROICE_INDEX_STORE::add_user_device(const std::string& name, PGM_JTAG_INFO* jtag_info)
{
    // Ownership of `jtag_info` passes on here whatever the outcome, so there is nothing to free
    // when this fails.
    ZUR_UROICE* device = make_user_device(name, jtag_info);
    if (device == nullptr)
        return false;
    m_devices.push_back(device);
    return true;
}

bool ZUR_UROICE_INDEX_STORE::add_user_jtag_device(std::string* name, unsigned char ir_length, unsigned count,
                                                  unsigned* idcodes, unsigned* masks, const ZUR_UROICE** added)
{
    PGMIO_ASSERT(name != nullptr);
    // Cleared first, so that after a duplicate name, which returns true, the caller can tell from
    // the null that no device was added.
    if (added != nullptr)
        *added = nullptr;
    *name = zur_uroice_upper(*name);
    if (zur_uroice_user_name_taken(*name))
    {
        std::unique_ptr<MSG_O> prompt(msg_OPGMIO_DUPLICATE_DEVICE(*name));
        prompt->prompt();
        return true;
    }
    PGM_JTAG_INFO* jtag_info = nullptr;
    if (count > 0)
    {
        if (idcodes == nullptr)
            PGMIO_INTERNAL_ERROR("idcodes != NULL");
        if (masks == nullptr)
            PGMIO_INTERNAL_ERROR("mask != NULL");
        // The first pair goes in through the constructor, which is why the loop below adds pairs
        // to the device only from index 1 on, while it defines all of them in the server.
        jtag_info = new PGM_JTAG_INFO(ir_length, idcodes[0], masks[0], 0, 0, 0);
    }
    else
        jtag_info = new PGM_JTAG_INFO(ir_length, true, 0, 0, 0);
    // Held by a unique_ptr until the server has accepted every pair; an early return then frees
    // the device, and the list has not been touched.
    std::unique_ptr<ZUR_UROICE> device(make_user_device(*name, jtag_info));
    if (device == nullptr)
        return false;
    for (unsigned i = 0; i < count; ++i)
    {
        JSRV_DEVICE record{};
        record.idcode = idcodes[i];
        // The server's mask is the complement of the catalogue's: 0x0FFFFFFF here is sent as
        // 0xF0000000. Undefining a pair must use the same inverted value, and
        // load_jtag_server_devices() inverts it back.
        record.mask = ~masks[i];
        record.ir_length = ir_length;
        record.name = name->c_str();
        const int error = jsrv_define_device(&record);
        if (error != 0)
        {
            // The pairs defined before this one are taken back: the server keeps nothing of a
            // device the catalogue does not add.
            for (unsigned j = 0; j < i; ++j)
                jsrv_undefine_device(idcodes[j], ~masks[j]);
            std::unique_ptr<MSG_O> prompt(msg_OPGMIO_PGMIO_JTAG_DEFINE_DEVICE_ERROR(error));
            prompt->prompt();
            return false;
        }
        if (i > 0)
            device->m_jtag_info->add_idcode(idcodes[i], masks[i]);
    }
    if (added != nullptr)
        *added = device.get();
    // The store owns the device from here on; the pointer given through `added` is only a view of
    // it.
    m_devices.push_back(device.release());
    return true;
}

void ZUR_UROICE_INDEX_STORE::load_jtag_server_devices()
{
    if (m_loaded)
        return;
    // Set before the server is asked, so a failed attempt is not repeated either: the server's
    // devices are asked for once in the life of a store.
    m_loaded = true;
    unsigned count = 0;
    std::vector<JSRV_DEVICE> records;
    // The first call passes no buffer and only learns the count, the "too small" answer being the
    // expected one when there are devices. An answer of 0 leaves `records` empty, and the count is
    // then cut to 0.
    int answer = jsrv_get_defined_devices(&count, nullptr);
    if (answer == JSRV_ERROR_BUFFER_TOO_SMALL)
    {
        // The server's table holds at most JSRV_MAX_DEFINED_DEVICES; a larger count is refused.
        if (count == 0 || count > JSRV_MAX_DEFINED_DEVICES)
            return;
        records.resize(count);
        answer = jsrv_get_defined_devices(&count, records.data());
    }
    if (answer != 0)
        return;
    // Only the records actually handed over are read, whatever count the server claims.
    count = std::min<unsigned>(count, unsigned(records.size()));

    // Marks where the devices of this load begin. Only those may collect further IDCODEs from the
    // server's records; devices already in the list are left alone.
    const std::size_t first_new = m_devices.size();
    for (unsigned i = 0; i < count; ++i)
    {
        const JSRV_DEVICE& record = records[i];
        if (record.name == nullptr)
            continue;
        // The search for the terminating zero is bounded. A name without one inside the limit
        // yields JSRV_MAX_NAME_LENGTH + 1 and is skipped, as is an empty name.
        const std::size_t length = ::strnlen(record.name, JSRV_MAX_NAME_LENGTH + 1);
        if (length == 0 || length > JSRV_MAX_NAME_LENGTH)
            continue;
        const std::string name(record.name, length);
        ZUR_UROICE* same = nullptr;
        for (std::size_t d = first_new; d < m_devices.size(); ++d)
            if (m_devices[d]->get_name() == name)
            {
                same = const_cast<ZUR_UROICE*>(m_devices[d]);
                break;
            }
        if (same != nullptr)
        {
            // The server keeps one record per IDCODE, so three records with one name become a
            // single device with three IDCODEs. This test must come before the name-taken test,
            // which could otherwise drop the second and third.
            same->m_jtag_info->add_idcode(record.idcode, ~record.mask);
            continue;
        }
        // A user device added in this run defined its IDCODEs in the server: it is already here.
        if (zur_uroice_user_name_taken(name))
            continue;
        // Fails only when the generic family record cannot be had. That would hold for the
        // remaining records too, so the load ends.
        if (!add_user_device(name, new PGM_JTAG_INFO(record.ir_length, record.idcode, ~record.mask, 0, 0, 0)))
            return;
    }
}

ZUR_UROICE* ZUR_UROICE_INDEX_STORE::create_asc_device(const std::string& name) const
{
    if (name.empty())
        PGMIO_INTERNAL_ERROR("!device_name.empty()");
    PGMIO_DEV_INFO_MANAGER info_manager(false, 0);
    PGMIO_DEVICE_INFO* info = info_manager.get_db_by_family(DEV_FAMILY_GENERIC);
    // The placeholder is not put in the store's lists, so the store's destructor does not delete
    // it, and lookups in those lists do not find it.
    ZUR_UROICE* device = ZUR_UROICE_FACTORY::create_device(name, DEV_DEVICE_GENERIC, DEV_FAMILY_ASC, DEV_FAMILY_ASC,
                                                           ZUR_UROICE_GENERIC_PKG, 0, "", "", false, false, false,
                                                           false, false, info, 0, 0, 0, 0, 0);
    device->m_jtag_info = new PGM_JTAG_INFO(0, false, 0, 0, 0);
    device->m_pcf_info = new PGM_PCF_CONTAINER();
    return device;
}

bool ZUR_UROICE_INDEX_STORE::retire(const ZUR_UROICE* device)
{
    if (!zur_uroice_move_device(m_devices, m_retired, device))
        return false;
    // The answers are keyed by device address. Dropping the entry means that a device restored
    // later has its answer worked out anew.
    m_no_pof.erase(device);
    return true;
}

void ZUR_UROICE_INDEX_STORE::edit_user_device(const ZUR_UROICE* device, const std::string& name,
                                              PGM_JTAG_INFO* jtag_info)
{
    if (device == nullptr || device->get_family_type() != DEV_FAMILY_GENERIC)
        PGMIO_INTERNAL_ERROR("device->get_family_type() == DEV_FAMILY_GENERIC");
    // The replacement takes over `jtag_info` at once, so if the old device turns out not to be in
    // the list, both are freed on return and the list is unchanged.
    std::unique_ptr<ZUR_UROICE> replacement(make_user_device(name, jtag_info));
    // The old device is retired rather than deleted, so pointers to it held elsewhere still point
    // at a live object. The replacement goes to the end of the list, not to the old position.
    if (!retire(device))
    {
        PGMIO_INTERNAL_ERROR_NON_FATAL("found_device");
        return;
    }
    if (replacement != nullptr)
        m_devices.push_back(replacement.release());
}

void ZUR_UROICE_INDEX_STORE::remove_user_device(const ZUR_UROICE* device)
{
    if (device == nullptr || device->get_family_type() != DEV_FAMILY_GENERIC)
        PGMIO_INTERNAL_ERROR("device->get_family_type() == DEV_FAMILY_GENERIC");
    if (!retire(device))
        PGMIO_INTERNAL_ERROR_NON_FATAL("found_device");
}

bool ZUR_UROICE_INDEX_STORE::restore_user_device(const ZUR_UROICE* device)
{
    // The device returns to the end of the list, not its former place. False means it was not
    // among the retired ones.
    return zur_uroice_move_device(m_retired, m_devices, device);
}

// ---------------------------------------------------------------------------
// No-POF answers
// ---------------------------------------------------------------------------

bool ZUR_UROICE_INDEX_STORE::is_dev_no_pof(const ZUR_UROICE* device)
{
    PGMIO_ASSERT(device != nullptr);
    // A reference into the map: the assignment at the end stores the answer, and later calls for
    // the same device return it without searching the part list again.
    int& state = m_no_pof[device];
    if (state != PGMIO_DEV_NO_POF_MAP_UNSET)
        return state == PGMIO_DEV_NO_POF;

    bool has_pof = false;
    const DEV_FAMILY_ENUM family = device->get_user_family_type();
    const int family_value = static_cast<int>(family);
    // A family that has trait 4, or whose number lies outside 1 to 61, skips the part search and
    // is answered as having no POF.
    if (!DEV_FAMILY_MANAGER::test_trait_of(family, static_cast<DEV_FAMILY_TRAIT_ENUM>(4)) && family_value >= 1 &&
        family_value <= 61)
    {
        // The package narrows the search only if its number is 1 to 19 and the pin count is known.
        // A user device, with package 20 and 0 pins, is searched with "ANY" for both.
        const int pkg = static_cast<int>(device->get_pkg_type());
        const std::string package = pkg >= 1 && pkg <= 19 && device->get_n_pins() != 0
                                        ? std::string(dstr_get_user_string(device->get_pkg_type()))
                                        : std::string("ANY");
        // A pin count of 0 is unknown: it filters nothing, as it does for the package.
        const std::string pins = device->get_n_pins() != 0 ? std::to_string(device->get_n_pins()) : "ANY";
        std::vector<int> parts;
        if (DEV_PART_MANAGER::filter_part_list(dstr_get_user_string(family), package.c_str(), pins.c_str(), "ANY",
                                               true, false, parts))
        {
            for (int part : parts)
                if (DEV_PART_MANAGER::get_device_of(part) == device->get_die_type() &&
                    !DEV_PART_MANAGER::test_part_trait_of(part, static_cast<DEV_PART_TRAIT_ENUM>(4)))
                {
                    has_pof = true;
                    break;
                }
        }
    }
    state = has_pof ? PGMIO_DEV_HAS_POF : PGMIO_DEV_NO_POF;
    return !has_pof;
}

// ---------------------------------------------------------------------------
// Chain naming records
// ---------------------------------------------------------------------------

void ZUR_UROICE_NAME_RECORD::add(const std::string& name)
{
    // Keeps names in the order they were first added and ignores repeats, so a name appears once
    // in the joined text.
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

namespace
{
// The last run of digits of a name, saturating; 0 (reported) for a name without one.
std::uint64_t zur_uroice_name_number(const std::string& name)
{
    std::size_t end = name.size();
    // Steps back over whatever follows the last digit: "AB12C34X" ends its search after "34", and
    // the number is 34, not 12.
    while (end > 0 && !std::isdigit(static_cast<unsigned char>(name[end - 1])))
        --end;
    if (end == 0)
    {
        PGMIO_INTERNAL_ERROR_NON_FATAL("pos != STL_STRING::npos");
        return 0;
    }
    std::size_t begin = end;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(name[begin - 1])))
        --begin;
    std::uint64_t value = 0;
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t i = begin; i < end; ++i)
    {
        const std::uint64_t digit = std::uint64_t(name[i] - '0');
        // Tests before multiplying, since unsigned overflow would wrap silently to a small number.
        // With 1844674407370955161 so far, a digit 5 still fits and gives exactly the maximum,
        // while a digit 6 returns the maximum as the saturated result.
        if (value > (max - digit) / 10)
            return max;
        value = value * 10 + digit;
    }
    return value;
}
}  // namespace

std::string ZUR_UROICE_NAME_RECORD::display_name()
{
    // One or two names keep the order in which they were added. From three on they are sorted once
    // by number, and `sorted` spares later calls the work.
    if (names.size() >= 3 && !sorted)
    {
        std::vector<std::pair<std::uint64_t, std::string>> keyed;
        keyed.reserve(names.size());
        for (const std::string& name : names)
            keyed.emplace_back(zur_uroice_name_number(name), name);
        // Largest number first: "X10", "X40", "X20" become "X40/X20/X10". The stable sort keeps
        // names with equal numbers in the order they were added, and a name without digits counts
        // as 0.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (std::size_t i = 0; i < names.size(); ++i)
            names[i] = keyed[i].second;
        sorted = true;
    }
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        if (i > 0)
            joined += '/';
        joined += names[i];
        // Joining stops once the limit is reached. The last name may have run past it, so the text
        // is then cut to 255 characters, possibly in the middle of a name.
        if (joined.size() >= 255)
            break;
    }
    if (joined.size() > 255)
        joined.resize(255);
    return joined;
}

std::map<std::uint32_t, ZUR_UROICE_NAME_RECORD> zur_uroice_name_records(const std::deque<const ZUR_UROICE*>& devices)
{
    std::map<std::uint32_t, ZUR_UROICE_NAME_RECORD> records;
    for (const ZUR_UROICE* device : devices)
    {
        // A device without JTAG data has no IDCODE to file it under and is left out.
        if (device->jtag_info() == nullptr)
            continue;
        // Devices are grouped by the value of their first IDCODE alone, without its mask or
        // further IDCODEs. Those that share it collect their names in one record, where add()
        // drops equal ones.
        const std::uint32_t key = device->jtag_info()->idcode(0).m_idcode;
        std::string name = device->get_name();
        records[key].add(FANDLE_DEVICE_GRAMMAR_MGR::get_pgm_name(name, false, false));
    }
    return records;
}
