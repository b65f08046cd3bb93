// The CFI flash driver: probing for the query table, the autoselect codes and override data,
// the tables' interpretation, and the debug dumps.
#include "flashprog_cfi.h"

#include "kivo2_override.h"
#include "kivo2_programmer_engine.h"
#include "kivo2_state.h"
#include "kivo2flash.h"
#include "mem.h"
#include "nandrel_internal_error.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Finds out what parallel flash sits at a base address and then reads, checks, erases and programs
// it. identify drives the work: it resets the flash, probes for a CFI query table at several
// addresses and access widths, lets override data patch the stored table, interprets the result
// into regions and timeouts, and configures the programming algorithm. The table copies, their
// lengths, the data width and the device size carry results from one step to the next, and the
// paired-x16 flag is kept outside the driver. The block operations then delegate to helpers and
// rely on identify having succeeded.
const MEM_INITIALIZER s_flashprog_cfi_mem_initializer(KIVO2_MODULE_TAG);

// Matches the array size that probe_cfi_table and apply_cfi_override take by reference, and covers
// the 64 bytes that the widest autoselect comparison needs.
constexpr std::uint32_t BEFORE_BYTES = 80;
// Three addresses times three widths: the dumps of the queries without unlock cycles. Those of the
// later, unlocked queries are not kept.
constexpr unsigned HELD_DUMPS = 9;
// The largest device the 32-bit offsets of the programmer can address as a whole.
constexpr std::uint64_t MAX_DEVICE_SIZE = std::uint64_t(1) << 31;

struct QUERY_ADDRESS
{
    std::uint32_t offset;
    bool unlock;  // preceded by 0xAA at the address and 0x55 at twice the address
};
// Tried in this order, plain queries before unlocked ones. 0xAA and 0x154 are 0x55 times 2 and
// times 4, the byte addresses of word 0x55 on a 16-bit and on a 32-bit bus.
constexpr QUERY_ADDRESS QUERY_ADDRESSES[] = {{0xAA, false}, {0x55, false}, {0x154, false}, {0xAAAA, true},
                                             {0xAA, true}};

// The caller makes sure that at + 1 still lies inside the table.
std::uint32_t u16(const std::uint8_t* table, unsigned at)
{
    return std::uint32_t(table[at]) | std::uint32_t(table[at + 1]) << 8;
}

bool has_letters(const std::uint8_t* table, unsigned at, const char* letters)
{
    return table[at] == letters[0] && table[at + 1] == letters[1] && table[at + 2] == letters[2];
}

// 2^exponent microseconds times the factor, saturating at the largest 32-bit value.
std::uint32_t saturated_power(std::uint32_t exponent, std::uint64_t factor)
{
    // Handled apart because table bytes can add up to 510, far beyond a valid shift. Below 32 the
    // product fits 64 bits: 1000 << 14 is 16384000, while 1000 << 23 exceeds 32 bits and is
    // clamped.
    if (exponent >= 32)
        return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(factor << exponent, 0xFFFFFFFFu));
}

// "8", "16 and 32", "8, 16 and 32": the widths whose bits are set.
std::string width_list(std::uint32_t bits)
{
    std::vector<const char*> names;
    for (unsigned i = 0; i < 3; ++i)
        if (bits & (1u << i))
            names.push_back(i == 0 ? "8" : (i == 1 ? "16" : "32"));
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i != 0)
            out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

// Divides without rounding, so 1500000 microseconds are shown as 1s.
void trace_timeout(const char* what, std::uint32_t microseconds)
{
    if (microseconds < 1000)
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("%s timeout is %d%s", what, static_cast<int>(microseconds), "us");
    else if (microseconds < 1000000)
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("%s timeout is %d%s", what, static_cast<int>(microseconds / 1000),
                                                 "ms");
    else
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("%s timeout is %d%s", what,
                                                 static_cast<int>(microseconds / 1000000), "s");
}

// Keeps the whole dump although just its first 80 bytes are printed, because two dumps count as
// the same only when all their bytes agree.
struct HELD_DUMP
{
    std::uint32_t offset;
    std::uint32_t log2_width;
    std::vector<std::uint8_t> bytes;
};

void print_probe_header(const char* lead, const HELD_DUMP& dump, std::uint32_t base)
{
    // Hex digits of the access width: 2, 4 or 8 for log2 widths 3, 4 and 5.
    const int digits = 2 << (dump.log2_width - 3);
    char format[96];
    // Builds the real format first, where %% leaves a single % for the second call. A 16-bit probe
    // yields four padding spaces and 0x%04X, so the command shows as 0x0098 and the lines of
    // different widths align.
    std::snprintf(format, sizeof(format), "%8s after writing %%%ds0x%%0%dX to address 0x%%08X:\n", lead, 8 - digits,
                  digits);
    std::printf(format, "", 0x98u, base + dump.offset);
}
}  // namespace

void dump_bytes(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t first)
{
    for (std::uint32_t line = 0; line < length; line += 16) {
        char text[128];
        int used = std::snprintf(text, sizeof(text), " %3X:", static_cast<unsigned>(first + line));
        const std::uint32_t n = std::min<std::uint32_t>(16, length - line);
        for (std::uint32_t i = 0; i < n; ++i)
            used += std::snprintf(text + used, sizeof(text) - used, " %s%02X", i == 8 ? " " : "", bytes[line + i]);
        // Sixteen bytes take 5 + 48 + 1 = 54 characters, so the text column starts at 56 for short
        // last lines as well.
        while (used < 56)
            text[used++] = ' ';
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint8_t c = bytes[line + i];
            text[used++] = c >= 32 && c <= 126 ? static_cast<char>(c) : '.';
        }
        text[used] = '\0';
        std::printf("%s\n", text);
    }
}

// m_data_width holds the base-2 logarithm of the width in bits: 3, 4 or 5. A data_width other than
// 8, 16 or 32 becomes 0, meaning that the width has to be found by probing.
FLASHPROG_CFI::FLASHPROG_CFI(KIVO2FLASH* session, KIVO2_PROGRAMMER_ENGINE* engine, std::uint32_t base,
                             int data_width)
    : FLASHPROG(session, engine),
      m_data_width(data_width == 8 ? 3 : (data_width == 16 ? 4 : (data_width == 32 ? 5 : 0))),
      m_base_address(base)
{
    // Remembered separately because probing and override data fill m_data_width later, and a given
    // width must not be replaced by a probed one.
    m_width_given = m_data_width != 0;
    clear_tables();
}

// Lengths of 0 mean that no table is known, which identify tests. The 0xFF filling is what bytes
// not set by override data keep, and a device size of 0 removes the address mask of write_command.
void FLASHPROG_CFI::clear_tables()
{
    std::memset(m_query, 0xFF, sizeof(m_query));
    std::memcpy(m_query + 0x10, "QRY", 3);
    std::memset(m_extended, 0xFF, sizeof(m_extended));
    m_query_length = 0;
    m_extended_length = 0;
    m_device_size = 0;
}

bool FLASHPROG_CFI::read_flash(std::uint32_t offset, std::uint8_t* buffer, std::uint32_t length)
{
    std::uint32_t done = 0;
    // A short transfer counts as a failure, so callers never interpret a partly filled buffer.
    return m_session->read_memory(m_base_address + offset, buffer, length, done, 0) == 0 && done == length;
}

void FLASHPROG_CFI::write_command(std::uint32_t offset, std::uint32_t value, std::uint32_t log2_width)
{
    KIVO2_ASSERT(log2_width >= 3 && log2_width <= 5);
    const std::uint32_t bytes = 1u << (log2_width - 3);
    // Works as a mask because the size is a power of two; it wraps command addresses into the
    // device. With 32 KByte, 0xAAAA becomes 0x2AAA. While the size is unknown the offset passes
    // unchanged.
    const std::uint32_t mask = m_device_size != 0 ? m_device_size - 1 : 0xFFFFFFFFu;
    // The byte goes onto the flash's low data lines: the bus is byte-addressed, so they carry
    // the access's first byte in memory order, whatever the processor's byte order (the probe
    // reads the query table there too).  A 32-bit access carries it in both halves, so that two
    // x16 devices side by side take it both.
    std::uint8_t access[4] = {};
    access[0] = static_cast<std::uint8_t>(value);
    if (bytes == 4)
        access[2] = static_cast<std::uint8_t>(value);
    // The address is aligned down to the access width: 0x5555 goes out as 0x5554 at 16 bits, and
    // 0xAAAA as 0xAAA8 at 32 bits.
    m_session->write_memory(m_base_address + (offset & mask & ~(bytes - 1)), access, bytes, 0);
}

// In a 32-bit bus word the first device supplies byte 0 and the second byte 2, so the two "QRY"
// marks are looked for from dump offsets 0x40 and 0x42. The answer goes into the shared flag that
// parse_cfi_table, interpret_cfi_table and identify read, and each new dump overwrites it.
bool FLASHPROG_CFI::check_paired_x16(const std::uint8_t (&dump)[CFI_DUMP_BYTES])
{
    std::uint8_t first[64];
    std::uint8_t second[64];
    for (unsigned i = 0; i < 64; ++i) {
        first[i] = dump[4 * i];
        second[i] = dump[4 * i + 2];
    }
    const bool paired = has_letters(first, 0x10, "QRY") && has_letters(second, 0x10, "QRY");
    kivo2_set_paired_x16(paired);
    return paired;
}

// Tries to read the dump as a table spaced for one access width (index 0, 1 or 2 for 8, 16 or 32
// bits) and returns the log2 data width, or 0 when it is no acceptable table. Members are written
// after the last check, so a rejected candidate leaves the driver's state as it was.
unsigned FLASHPROG_CFI::parse_cfi_table(const std::uint8_t (&dump)[CFI_DUMP_BYTES], unsigned width_index)
{
    KIVO2_ASSERT(width_index <= 2);
    // Two x16 devices side by side: the table of the first device, in byte 0 of each bus word,
    // checked as the 16-bit device it is.
    const bool paired = width_index == 2 && kivo2_paired_x16();
    // Table byte n sits at dump[n * stride], so at 16 bits the "Q" of entry 0x10 is at 0x20. For a
    // pair the stride is 4 but just 2 bytes of each word are checked below, as the other two
    // belong to the second device.
    const unsigned stride = paired ? 4 : 1u << width_index;
    const unsigned word_bytes = paired ? 2 : stride;

    std::uint8_t table[256];
    for (unsigned n = 0; n < 256; ++n)
        table[n] = dump[n * stride];
    if (!has_letters(table, 0x10, "QRY"))
        return 0;
    const std::uint32_t primary = u16(table, 0x15);
    // Offsets 1 to 22 would put the extended table on top of the query header, up to and including
    // this pointer at 0x15 and 0x16. 0 means that there is no extended table.
    if (primary >= 1 && primary <= 22)
        return 0;
    for (unsigned at = 0x10; at <= 0x2C; ++at)
        for (unsigned b = 1; b < word_bytes; ++b) {
            // The other bytes of a bus word have to be 0 or repeat the first one: 51 00 and 51 51
            // pass, 51 52 does not. This rejects memory that happens to contain the three letters.
            const std::uint8_t other = dump[at * stride + b];
            if (other != 0 && other != dump[at * stride])
                return 0;
        }

    std::uint8_t extended[64];
    if (primary != 0) {
        std::vector<std::uint8_t> bytes(64 * stride);
        // Goes back to the flash, which must still be in query mode; the caller therefore parses
        // before it sends any reset. An extended table at 0x40 read at 16 bits is fetched from
        // offset 0x80, 128 bytes long.
        if (!read_flash(primary * stride, bytes.data(), static_cast<std::uint32_t>(bytes.size())))
            return 0;
        for (unsigned n = 0; n < 64; ++n)
            extended[n] = bytes[n * stride];
        if (!has_letters(extended, 0, "PRI"))
            return 0;
    }

    // The bytes beside the "Q" tell the data width. Read at 16 bits, 51 00 is a 16-bit table (4)
    // and 51 51 an 8-bit one (3); read at 32 bits, 51 00 00 00 gives 5.
    unsigned code = 3;
    if (paired)
        code = 5;
    else if (width_index == 1)
        code = dump[0x21] == 0 ? 4 : 3;
    else if (width_index == 2)
        code = dump[66] == 0 ? 5 : (dump[65] == 0 ? 4 : 3);

    // Widths the interface supports: bit 0 8, bit 1 16, bit 2 32.  A pair serves 32 bits only.
    const std::uint32_t supported = paired ? 4u : (u16(table, 0x28) + 1) & 7u;
    // Both the width used for reading and the width deduced from the bytes must be offered by the
    // interface. An interface code of 2 gives (2 + 1) & 7 = 3, so 8 and 16 bits pass and a 32-bit
    // reading is refused.
    const unsigned read_bit = paired ? 4u : 1u << width_index;
    if (!(supported & read_bit) || !(supported & (1u << (code - 3))))
        return 0;
    // A width from the command line filters tables that do not offer it and overrides the deduced
    // one: a 16-bit table whose interface code is 2 is used at 8 bits when the user asked for 8.
    if (m_width_given) {
        if (!(supported & (1u << (m_data_width - 3)))) {
            std::printf("Ignored CFI table which claims support for %s because command line includes \"--width %d\"\n",
                        width_list(supported).c_str(), 8 << (m_data_width - 3));
            return 0;
        }
        if (m_data_width != code) {
            std::printf("Found %d bit CFI table but user provided \"--width %d\" so using that instead\n",
                        8 << (code - 3), 8 << (m_data_width - 3));
            code = m_data_width;
        }
    }

    // A provisional size that makes write_command wrap its addresses from now on: 0x17 gives 8
    // MByte. For a pair it is the size of one device; interpret_cfi_table sets the final value.
    m_device_size = table[0x27] < 32 ? 1u << table[0x27] : 0;
    std::memcpy(m_query, table, sizeof(m_query));
    std::memset(m_extended, 0xFF, sizeof(m_extended));
    if (primary != 0) {
        // The query table ends where the extended one begins. With the latter at 0x40 there is
        // room for four region records, since 0x2D + 4 * 4 = 61 fits in 64 and a fifth does not.
        m_query_length = std::min<std::uint32_t>(primary, 256);
        std::memcpy(m_extended, extended, sizeof(m_extended));
        m_extended_length = 64;
    } else {
        m_query_length = 256;
        // The bare mark with length 0 gives override data a table to fill in, while the length
        // still says that the device had none.
        std::memcpy(m_extended, "PRI", 3);
        m_extended_length = 0;
    }
    return code;
}

// Walks the query addresses and access widths until parse_cfi_table accepts a dump, and returns
// its log2 width or 0. The flash is sent back to array reads after each address, also when a table
// was found. What follows the loop is debug output and does not change the result.
unsigned FLASHPROG_CFI::probe_cfi_table(const std::uint8_t (&before)[80])
{
    kivo2_set_paired_x16(false);
    std::vector<HELD_DUMP> held;
    std::uint8_t dump[CFI_DUMP_BYTES];
    unsigned code = 0;
    unsigned found_index = 0;
    for (const QUERY_ADDRESS& query : QUERY_ADDRESSES) {
        if (code != 0)
            break;
        const auto send_query = [&](std::uint32_t width) {
            if (query.unlock) {
                write_command(query.offset, 0xAA, width);
                write_command(2 * query.offset, 0x55, width);
            }
            write_command(query.offset, 0x98, width);
        };
        for (std::uint32_t width = 3; width <= 5 && code == 0; ++width) {
            // The other two widths are sent first so that the width being tried is the last
            // command the flash sees before the read.
            for (std::uint32_t other = 3; other <= 5; ++other)
                if (other != width)
                    send_query(other);
            send_query(width);
            // All 0xFF contains no "QRY", so a failed read simply counts as no table at this
            // width.
            if (!read_flash(0, dump, CFI_DUMP_BYTES))
                std::memset(dump, 0xFF, sizeof(dump));
            if (held.size() < HELD_DUMPS)
                held.push_back({query.offset, width, std::vector<std::uint8_t>(dump, dump + CFI_DUMP_BYTES)});
            if (check_paired_x16(dump)) {
                code = parse_cfi_table(dump, 2);
                found_index = 2;
                // A pair is parsed in its own layout alone. The loop condition ends the search if
                // that succeeded; otherwise the next width is tried.
                continue;
            }
            // Starts with the spacing that matches the access and then rotates through the other
            // two: width 4 tries index 1, 2, 0.
            for (unsigned index : {width - 3, (width - 2) % 3, (width - 1) % 3}) {
                code = parse_cfi_table(dump, index);
                if (code != 0) {
                    found_index = index;
                    break;
                }
            }
        }
        for (std::uint32_t width = 3; width <= 5; ++width)
            write_command(query.offset, 0xAA, width);
        // 0xF0 and 0xFF are the resets of the two common command sets; both are sent because it is
        // not yet known which one the flash understands.
        write_command(0, 0xF0, 3);
        write_command(0, 0xFF, 3);
    }

    if (!kivo2_debug())
        return code;
    if (code == 0) {
        std::printf("Original contents (after writing 0x%02X and 0x%02X to address 0x%08X):\n", 0xF0u, 0xFFu,
                    m_base_address);
        dump_bytes(before, BEFORE_BYTES);
        for (std::size_t i = 0; i < held.size(); ++i) {
            const auto same = [&](std::size_t j) { return held[j].bytes == held[i].bytes; };
            bool shown = false;
            // Equal dumps are printed once: if dumps 0, 2 and 5 agree, 0 is printed with two
            // "Same" headers, and 2 and 5 are skipped here.
            for (std::size_t j = 0; j < i && !shown; ++j)
                shown = same(j);
            if (shown)
                continue;
            print_probe_header("Contents", held[i], m_base_address);
            for (std::size_t j = i + 1; j < held.size(); ++j)
                if (same(j))
                    print_probe_header("Same", held[j], m_base_address);
            dump_bytes(held[i].bytes.data(), BEFORE_BYTES);
        }
        return code;
    }
    const bool paired = kivo2_paired_x16();
    if (paired)
        std::printf("Found CFI table in %d bit x16||x16 mode\n", 32);
    else
        std::printf("Found CFI table in %d bit mode\n", 8 << found_index);
    std::printf("Raw CFI query table read from device:\n");
    // `dump` still holds the accepted read, since both loops stop at the first table found.
    dump_bytes(dump, BEFORE_BYTES);
    std::printf("CFI query table read from device:\n");
    const std::uint32_t end = paired ? std::max<std::uint32_t>(0x10, m_query_length / 4) : m_query_length;
    dump_bytes(m_query + 0x10, end - 0x10, 0x10);
    if (m_extended_length != 0) {
        std::printf("CFI extended table read from device:\n");
        dump_bytes(m_extended, m_extended_length);
    } else {
        std::printf("CFI extended table not present in device\n");
    }
    return code;
}

// Patches the stored tables from pairs such as CFI[39] = 23. A pair with another prefix, an index
// outside its table or a value that is no byte changes nothing and is traced as ignored.
void FLASHPROG_CFI::apply_override_keys(const OVERRIDE_SECTION& section)
{
    for (const auto& [key, value] : section.pairs) {
        const bool cfi = key.compare(0, 4, "CFI[") == 0;
        const bool pri = key.compare(0, 4, "PRI[") == 0;
        int index = 0;
        int byte = 0;
        bool applied = (cfi || pri) && key.size() <= 15 && key.back() == ']';
        if (applied) {
            // Takes what stands between the brackets. The prefix check and the closing bracket
            // guarantee at least 5 characters, so the subtraction cannot wrap.
            const std::string number = key.substr(4, key.size() - 5);
            applied = KIVO2_PROGRAMMER_ENGINE::decode_int_option(index, number.c_str(), 0, cfi ? 255 : 63) &&
                      KIVO2_PROGRAMMER_ENGINE::decode_int_option(byte, value.c_str(), 0, 255);
        }
        if (applied) {
            std::uint8_t* table = cfi ? m_query : m_extended;
            std::uint32_t& length = cfi ? m_query_length : m_extended_length;
            table[index] = static_cast<std::uint8_t>(byte);
            // The length grows to cover the highest index set, so CFI[39] on an empty table makes
            // it 40 bytes long. In this way override data can stand in for a missing query table,
            // which identify checks afterwards.
            length = std::max<std::uint32_t>(length, static_cast<std::uint32_t>(index) + 1);
        }
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("%s override %s = %s", applied ? "Applied" : "Ignored", key.c_str(),
                                                 value.c_str());
    }
}

// Asks the flash for its manufacturer and device codes and applies the override section named
// after them. A known width is tried alone; otherwise 8, 16 and 32 bits are tried in turn, and the
// first one whose section exists also settles the data width.
void FLASHPROG_CFI::apply_cfi_override(const std::uint8_t (&before)[80])
{
    const std::uint32_t known = m_data_width;
    for (std::uint32_t width = known != 0 ? known : 3; width <= (known != 0 ? known : 5); ++width) {
        write_command(0xAAAA, 0xAA, width);
        write_command(0x5555, 0x55, width);
        write_command(0xAAAA, 0x90, width);
        const std::uint32_t bytes = 1u << (width - 3);
        std::uint8_t words[64];
        // `before` was read in array mode, so identical contents mean that the flash did not react
        // to this width.
        if (!read_flash(0, words, 16 * bytes) || std::memcmp(words, before, 16 * bytes) == 0)
            continue;  // the command had no effect
        const auto word = [&](unsigned i) {
            std::uint32_t value = 0;
            for (std::uint32_t b = 0; b < bytes; ++b)
                value |= std::uint32_t(words[i * bytes + b]) << (8 * b);
            return value;
        };
        const std::uint32_t manufacturer = word(0);
        // The device code is in word 1, which byte accesses find at byte address 2.
        const std::uint32_t device = word(bytes == 1 ? 2 : 1);
        char codes_format[32];
        // Two digits per byte of width, so codes 1 and 0x227E read at 16 bits look up
        // FLASH-0001-227E.
        std::snprintf(codes_format, sizeof(codes_format), "%%0%dX-%%0%dX", 2 * bytes, 2 * bytes);
        char codes[24];
        std::snprintf(codes, sizeof(codes), codes_format, manufacturer, device);
        const std::string name = std::string("FLASH-") + codes;
        OVERRIDE_CURSOR cursor;
        const bool found = find_override_section(cursor, name.c_str());
        // With the width still unknown, the changed contents alone are not enough to accept it; a
        // matching section has to confirm the guess. With a known width the codes are recorded
        // either way.
        if (known == 0 && !found) {
            KIVO2_PROGRAMMER_ENGINE::print_debug_msg(
                "Ignored possible autoselect code %s as no override data present in section [%s]", codes, name.c_str());
            continue;
        }
        if (kivo2_debug())
            std::printf("Read autoselect code %s (in %d bit mode)\n", codes, 8 << (width - 3));
        if (m_data_width == 0)
            m_data_width = width;
        m_manufacturer = manufacturer;
        m_device_code = device;
        if (found) {
            KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Processing CFI override data from [%s]", name.c_str());
            if (cursor.get_source() == nullptr)
                KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Override data for this device is built in");
            else
                KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Override data came from %s", cursor.get_source());
            apply_override_keys(*cursor.get_section());
        } else {
            KIVO2_PROGRAMMER_ENGINE::print_debug_msg("No CFI override data for [%s]", name.c_str());
        }
        break;
    }
}

// Turns the query bytes into size, timeouts and erase regions. A misaligned base or a missing
// extended table is posted and makes the result false, but the work goes on so that later problems
// are reported too. Regions that do not add up end it at once with a device size of 0.
bool FLASHPROG_CFI::interpret_cfi_table()
{
    bool ok = true;
    const bool paired = kivo2_paired_x16();
    m_algorithm = u16(m_query, 0x13);
    // In 64 bits, so that no byte of the table can make a shift or a product overflow.
    std::uint64_t size = std::uint64_t(1) << std::min<unsigned>(m_query[0x27], 40);
    // The stored table describes one of the two devices, so the size doubles, and so does the byte
    // unit of the block sizes below (512 instead of 256).
    if (paired)
        size *= 2;
    if (m_base_address % size != 0) {
        m_engine->post_msg(true, "Base address not aligned on size of device");
        ok = false;
    }

    // The two exponents add up, typical time and maximum factor: 4 and 5 give 2^9 = 512
    // microseconds. If either is 0 the default of 100 ms applies, and bytes left at 0xFF saturate.
    m_word_program_timeout =
        m_query[0x1F] != 0 && m_query[0x23] != 0 ? saturated_power(m_query[0x1F] + m_query[0x23], 1) : 100000;
    m_buffer_program_timeout =
        m_query[0x20] != 0 && m_query[0x24] != 0 ? saturated_power(m_query[0x20] + m_query[0x24], 1) : 100000;
    // The table counts erase times in milliseconds, hence the factor 1000: exponents 10 and 4 give
    // 16384000 microseconds. The default is 20 seconds.
    m_erase_timeout =
        m_query[0x21] != 0 && m_query[0x25] != 0 ? saturated_power(m_query[0x21] + m_query[0x25], 1000) : 20000000;

    const unsigned count = m_query[0x2C];
    // Checked before any record is read, so that a large count cannot lead u16 past the table: 255
    // regions would need 1065 bytes.
    bool fits = 0x2Du + 4 * count <= m_query_length;
    m_regions.clear();
    if (fits) {
        // A record stores the number of blocks less one and the block size in units of 256 bytes:
        // 07 00 20 00 is 8 blocks of 8 KByte.
        for (unsigned i = 0; i < count; ++i)
            m_regions.push_back(ERASE_REGION{0, u16(m_query, 0x2D + 4 * i) + 1,
                                             u16(m_query, 0x2F + 4 * i) * (paired ? 512u : 256u)});
        // For this algorithm a 3 in extended byte 15 marks a device with its boot blocks at the
        // top, whose regions apply in reverse: 8 x 8K, 127 x 64K becomes 127 x 64K, 8 x 8K. With
        // one region the order makes no difference.
        if (m_algorithm == 2 && count > 1) {
            if (m_extended_length < 15) {
                m_engine->post_msg(true, "Extended query table missing or too small");
                ok = false;
            } else if (m_extended[15] == 3) {
                std::reverse(m_regions.begin(), m_regions.end());
            }
        }
        // No regions means that the device erases as a whole. The size limit keeps the conversion
        // to 32 bits from cutting off bits.
        if (count == 0 && size <= MAX_DEVICE_SIZE)
            m_regions.push_back(ERASE_REGION{0, 1, static_cast<std::uint32_t>(size)});
    }
    if (m_dual_die) {
        size *= 2;
        std::printf("Setting die to dualdie\n");
        // A separate copy, because inserting a vector's own elements into itself would use
        // iterators that the growth invalidates. Regions A, B become A, B, B, A.
        const std::vector<ERASE_REGION> mirrored(m_regions.rbegin(), m_regions.rend());
        m_regions.insert(m_regions.end(), mirrored.begin(), mirrored.end());
    }

    std::uint64_t total = 0;
    for (const ERASE_REGION& region : m_regions)
        total += std::uint64_t(region.count) * region.size;
    // The blocks must cover the device exactly, and the buffer exponent must be a valid shift for
    // trace_layout. A table built from override data alone therefore has to set CFI[42], as its
    // 0xFF filling fails here.
    fits = fits && size <= MAX_DEVICE_SIZE && total == size && m_query[0x2A] < 32;
    if (!fits) {
        m_engine->post_msg(true, "CFI erase region definitions don't match device size");
        m_device_size = 0;
        return false;
    }
    // Offsets are assigned last, since reversing and mirroring change the order and copy records
    // whose offset is still 0.
    m_device_size = layout_regions();
    m_write_buffer = m_query[0x2A];
    return ok;
}

void FLASHPROG_CFI::trace_layout() const
{
    if (m_device_size < 1024 * 1024)
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Device size is %dKByte", static_cast<int>(m_device_size / 1024));
    else
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Device size is %dMByte", static_cast<int>(m_device_size >> 20));
    KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Erase regions are:");
    for (const ERASE_REGION& region : m_regions) {
        // Blocks below 1 KByte are shown in bytes, as the division would print them as 0K.
        if (region.size > 1023)
            KIVO2_PROGRAMMER_ENGINE::print_debug_msg("  offset %8X: %3d x %dK", region.offset,
                                                     static_cast<int>(region.count),
                                                     static_cast<int>(region.size / 1024));
        else
            KIVO2_PROGRAMMER_ENGINE::print_debug_msg("  offset %8X: %3d x %d", region.offset,
                                                     static_cast<int>(region.count), static_cast<int>(region.size));
    }
    if (m_algorithm == 1 || m_algorithm == 3)
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Device supports Ulvek style programming algorithm");
    else if (m_algorithm == 2)
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Device supports AMD style programming algorithm");
    else
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Device supports unknown programming algorithm 0x%04X",
                                                 m_algorithm);
    // The member is an exponent: 5 stands for 32 bytes, and 0 for a device without a write buffer.
    if (m_write_buffer != 0)
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Multi-byte programming with %d byte buffer",
                                                 static_cast<int>(1u << m_write_buffer));
    else
        KIVO2_PROGRAMMER_ENGINE::print_debug_msg("Multi-byte programming not supported");
    if (kivo2_debug()) {
        trace_timeout("Sector erase", m_erase_timeout);
        trace_timeout("Word program", m_word_program_timeout);
        if (m_write_buffer != 0)
            trace_timeout("Buffer program", m_buffer_program_timeout);
    }
}

// Must succeed before the block operations are used. The order matters: reset, take the baseline,
// probe, apply overrides, reset again, interpret, configure. Returns 8 when the device cannot be
// described or its algorithm is not supported.
int FLASHPROG_CFI::identify()
{
    clear_tables();
    write_command(0, 0xF0, 3);
    write_command(0, 0xFF, 3);
    std::uint8_t before[BEFORE_BYTES];
    // The baseline that apply_cfi_override compares with, so it has to be read after the resets
    // and before the first query.
    if (!read_flash(0, before, BEFORE_BYTES))
        std::memset(before, 0xFF, sizeof(before));

    const unsigned code = probe_cfi_table(before);
    if (!m_width_given && code != 0)
        m_data_width = code;
    // Taken before the override step, which can raise the length; comparing the two moments tells
    // a device described by override data from one that nothing describes.
    const bool no_table = m_query_length == 0;
    std::fflush(stdout);

    apply_cfi_override(before);
    // Without a table the device may still be described by override data: then the line is
    // information; when nothing describes it, it is the failure's own error line.
    if (no_table) {
        if (m_query_length != 0)
            std::printf("No CFI table found at address 0x%08X\n", m_base_address);
        else
            m_engine->post_msg(true, "No CFI table found at address 0x%08X", m_base_address);
        std::fflush(stdout);
    }
    // The autoselect commands may have left the flash showing its codes instead of its contents.
    write_command(0, 0xF0, 3);
    write_command(0, 0xFF, 3);
    // A byte reaches the first of two parts side by side only: the second takes the commands
    // in a 32-bit access, which carries them in both halves.
    if (kivo2_paired_x16()) {
        write_command(0, 0xF0, 5);
        write_command(0, 0xFF, 5);
    }

    // The width is tested first, so no table is interpreted while the width is still unknown.
    if (m_data_width == 0 || !interpret_cfi_table() || m_algorithm == 0xFFFFFFFF) {
        std::fflush(stdout);
        return 8;
    }
    // Needs the values that interpret_cfi_table has just set. erase_block and program pass neither
    // algorithm nor width later on, so this call has to come before them.
    if (!configure_cfi_algorithm(m_session, m_base_address, m_algorithm, m_data_width, m_write_buffer,
                                 m_device_size, m_word_program_timeout, m_buffer_program_timeout)) {
        m_engine->post_msg(true, "No support for CFI algorithm %d on %d bit flash", static_cast<int>(m_algorithm),
                           8 << (m_data_width - 3));
        std::fflush(stdout);
        return 8;
    }
    trace_layout();
    return 0;
}

int FLASHPROG_CFI::read(std::uint32_t offset, std::uint8_t* buffer, std::uint32_t length)
{
    return read_in_pieces(m_session, m_base_address + offset, buffer, length);
}

// Replaces the base class's loop of reads and compares with one call to compare_on_target, which
// takes base and offset separately.
int FLASHPROG_CFI::verify(std::uint32_t offset, const std::uint8_t* data, std::uint32_t length)
{
    return compare_on_target(m_session, m_base_address, offset, data, length);
}

int FLASHPROG_CFI::checksum_blocks(std::vector<FLASH_BLOCK>& blocks)
{
    // One flat list for a single request: a block's own range, then its segments. Blocks with two
    // segments and none give four ranges, and the loop that reads the results must walk in the
    // same order.
    std::vector<KIVO2_CHECKSUM_RANGE> ranges;
    for (const FLASH_BLOCK& block : blocks) {
        ranges.push_back({block.offset, block.size});
        for (const FLASH_SEGMENT& segment : block.segments)
            ranges.push_back({block.offset + segment.offset, segment.length});
    }
    std::vector<KIVO2_CHECKSUM_RESULT> results(ranges.size());
    const int result = checksum_ranges(m_session, m_base_address, ranges.data(), results.data(),
                                       static_cast<unsigned>(ranges.size()));
    if (result != 0)
        return result;  // the flags stay unfilled
    std::size_t r = 0;
    for (FLASH_BLOCK& block : blocks) {
        block.blank = results[r++].blank;
        // Starts true and a differing segment clears it, so a block without segments counts as
        // matching. Of the block's own range just the blank flag is used.
        block.contents_match = true;
        for (FLASH_SEGMENT& segment : block.segments) {
            segment.blank = results[r].blank;
            block.contents_match = block.contents_match && results[r].checksum == segment.checksum;
            ++r;
        }
    }
    return 0;
}

int FLASHPROG_CFI::erase_block(std::uint32_t offset)
{
    return erase_cfi_block(m_session, m_base_address, offset);
}

int FLASHPROG_CFI::program(std::uint32_t block_offset, std::uint32_t offset, const std::uint8_t* data,
                           std::uint32_t length)
{
    return program_cfi(m_session, m_base_address, block_offset, offset, data, length);
}
