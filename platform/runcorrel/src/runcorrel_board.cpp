// Simulated boards: the description reader, the board's target, its contents file.
#include "runcorrel_board.h"

#include "runcorrel_internal_error.h"
#include "runcorrel_target.h"
#include "runcorrel_test.h"

#include "gen.h"
#include "msg.h"
#include "platform_file_lock.h"
#include "suite_file_replace.h"
#include "suite_file_replace_calls.h"
#include "suite_file_read.h"
#include "suite_home_folder.h"
#include "suite_path_walk.h"
#include "tarrocky_test.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace {

enum RUNCORREL_BOARD_MSG_ID : unsigned int
{
    RUNCORREL_MSG_BOARD_ERROR = 296003,
};
const unsigned int s_board_ids[] = {RUNCORREL_MSG_BOARD_ERROR};
const MSG_POST_TYPE s_board_kinds[] = {MSG_POST_TYPE_ERROR};
const MSG_ID_REGISTRAR s_board_registrar(s_board_ids, s_board_kinds, 1);

void post_board_error(const std::string& text)
{
    MSG_E msg;
    msg.fill_args("%1!s!/ERUNCORREL_BOARD_ERROR", text);
    msg.set_id(RUNCORREL_MSG_BOARD_ERROR);
    msg.post();
}

constexpr std::size_t MAX_DESCRIPTION_BYTES = 64 * 1024;
constexpr std::size_t MAX_BOARD_LINE = 256;
constexpr std::size_t MAX_NAME = 32;
constexpr std::size_t MAX_DEVICES = 16;
constexpr std::size_t MAX_CHAIN = 16;
constexpr std::uint64_t MAX_RAM_BYTES = std::uint64_t(16) << 20;
constexpr std::uint64_t MAX_TIME_US = 1000000000;
constexpr std::size_t MAX_CABLE_NAME = 4096;
// Contents files: the first form carries no identity and is still read; every save writes the
// second, which names the board it belongs to.
const char CONTENTS_MAGIC_1[] = "RUNCORREL BOARD CONTENTS 1\n";
const char CONTENTS_MAGIC[] = "RUNCORREL BOARD CONTENTS 2\n";
constexpr std::size_t MAGIC_BYTES = sizeof(CONTENTS_MAGIC) - 1;
// The longest header of the second form: the magic, "board ", the length, a blank, the
// identity and its line end.
constexpr std::size_t MAX_CONTENTS_HEADER = MAGIC_BYTES + 6 + 4 + 1 + MAX_CABLE_NAME + 1;

std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool parse_number(const std::string& text, std::uint64_t max, std::uint64_t& value)
{
    if (text.empty() || text.size() > 20)
        return false;
    std::uint64_t v = 0;
    std::size_t at = 0;
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        at = 2;
    }
    for (; at < text.size(); ++at) {
        const char c = text[at];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        if (digit > max || v > (max - digit) / base)
            return false;
        v = v * base + digit;
    }
    value = v;
    return true;
}

std::vector<std::string> split_list(const std::string& text)
{
    std::vector<std::string> items;
    std::string item;
    for (const char c : text + " ") {
        if (c == ' ' || c == '\t' || c == ',') {
            if (!item.empty())
                items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    return items;
}

bool valid_name(const std::string& name)
{
    if (name.empty() || name.size() > MAX_NAME)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// The reader of one description: line by line, each value checked as it is read; the checks
// across devices run at the end.
class BOARD_READER
{
public:
    BOARD_READER(RUNCORREL_BOARD& board, std::string& error) : m_board(board), m_error(error) {}

    bool read(const char* text, std::size_t length)
    {
        if (text == nullptr && length > 0)
            return fail("no text");
        if (length > MAX_DESCRIPTION_BYTES)
            return fail("the description is longer than 64 KiB");
        m_board = RUNCORREL_BOARD();
        std::size_t at = 0;
        while (at < length) {
            ++m_line;
            const void* found = std::memchr(text + at, '\n', length - at);
            const std::size_t end = found ? static_cast<std::size_t>(static_cast<const char*>(found) - text) : length;
            if (end - at > MAX_BOARD_LINE)
                return fail("the line is longer than 256 characters");
            std::string line(text + at, end - at);
            at = end + 1;
            if (line.find('\0') != std::string::npos)
                return fail("the line holds a NUL character");
            const auto hash = line.find('#');
            if (hash != std::string::npos)
                line.erase(hash);
            line = trim(line);
            if (line.empty())
                continue;
            if (!(line.front() == '[' ? section(line) : key_value(line)))
                return false;
        }
        m_line = 0;
        if (!m_seen_board)
            return fail("the description has no [board] section");
        return check_board();
    }

private:
    bool fail(const std::string& what)
    {
        m_error = m_line > 0 ? "line " + std::to_string(m_line) + ": " + what : what;
        return false;
    }

    bool section(const std::string& line)
    {
        if (line.back() != ']')
            return fail("a section header must end with ']'");
        const std::vector<std::string> words = split_list(line.substr(1, line.size() - 2));
        m_keys.clear();
        if (words.size() == 1 && words[0] == "board") {
            if (m_seen_board)
                return fail("a second [board] section");
            m_seen_board = true;
            m_device = nullptr;
            return true;
        }
        if (!m_seen_board)
            return fail("the [board] section must come first");
        static const std::map<std::string, RUNCORREL_BOARD_KIND> kinds = {
            {"ram", RUNCORREL_BOARD_RAM},   {"sysid", RUNCORREL_BOARD_SYSID}, {"cfi", RUNCORREL_BOARD_CFI},
            {"zpds", RUNCORREL_BOARD_ZPDS}, {"zpdq", RUNCORREL_BOARD_ZPDQ},   {"onchip", RUNCORREL_BOARD_ONCHIP}};
        const auto kind = words.size() == 2 ? kinds.find(words[0]) : kinds.end();
        if (kind == kinds.end())
            return fail("unknown section [" + line.substr(1, line.size() - 2) + "]");
        if (!valid_name(words[1]))
            return fail("a device name is 1 to 32 letters, digits, '_' or '-'");
        for (const RUNCORREL_BOARD_DEVICE& d : m_board.devices)
            if (d.name == words[1])
                return fail("a second device named " + words[1]);
        if (m_board.devices.size() >= MAX_DEVICES)
            return fail("more than 16 devices");
        m_board.devices.emplace_back();
        m_device = &m_board.devices.back();
        m_device->kind = kind->second;
        m_device->name = words[1];
        if (m_device->kind == RUNCORREL_BOARD_CFI) {
            m_device->cfi.blocks = {{8, 8192}, {7, 65536}};
            m_cfi_top_boot.push_back(false);
            m_cfi_query.push_back(true);
        }
        return true;
    }

    bool number(const std::string& value, std::uint64_t min, std::uint64_t max, std::uint64_t& out)
    {
        if (!parse_number(value, max, out) || out < min)
            return fail("the value of " + m_key + " must be a number from " + std::to_string(min) + " to " +
                        std::to_string(max));
        return true;
    }
    template <class T>
    bool number_to(const std::string& value, std::uint64_t min, std::uint64_t max, T& out)
    {
        std::uint64_t v = 0;
        if (!number(value, min, max, v))
            return false;
        out = static_cast<T>(v);
        return true;
    }
    bool yes_no(const std::string& value, bool& out)
    {
        if (value != "yes" && value != "no")
            return fail("the value of " + m_key + " must be yes or no");
        out = value == "yes";
        return true;
    }

    bool key_value(const std::string& line)
    {
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            return fail("a line must be a section header or key = value");
        if (!m_seen_board)
            return fail("the [board] section must come first");
        m_key = trim(line.substr(0, equals));
        const std::string value = trim(line.substr(equals + 1));
        if (!m_keys.insert(m_key).second)
            return fail("a second " + m_key + " in the section");
        if (m_device == nullptr)
            return board_key(value);
        RUNCORREL_BOARD_DEVICE& d = *m_device;
        const std::uint64_t u32 = 0xFFFFFFFFu;
        if (m_key == "program_us" || m_key == "erase_us") {
            RUNCORREL_FLASH_TIMING* timing = d.kind == RUNCORREL_BOARD_CFI      ? &d.cfi.timing
                                             : d.kind == RUNCORREL_BOARD_ONCHIP ? &d.onchip.timing
                                             : d.kind == RUNCORREL_BOARD_ZPDS || d.kind == RUNCORREL_BOARD_ZPDQ
                                                 ? &d.serial.timing
                                                 : nullptr;
            if (timing != nullptr)
                return number_to(value, 0, MAX_TIME_US, m_key == "program_us" ? timing->program_us : timing->erase_us);
        }
        switch (d.kind) {
        case RUNCORREL_BOARD_RAM:
            if (m_key == "base")
                return number_to(value, 0, u32, d.base);
            if (m_key == "bytes")
                return number_to(value, 1, MAX_RAM_BYTES, d.bytes);
            break;
        case RUNCORREL_BOARD_SYSID:
            if (m_key == "base")
                return number_to(value, 0, u32, d.base);
            if (m_key == "id")
                return number_to(value, 0, u32, d.id);
            if (m_key == "timestamp")
                return number_to(value, 0, u32, d.timestamp);
            break;
        case RUNCORREL_BOARD_CFI:
            return cfi_key(d.cfi, value);
        case RUNCORREL_BOARD_ZPDS:
            if (m_key == "registers")
                return number_to(value, 0, u32, d.base);
            if (m_key == "select_bits")
                return number_to(value, 1, 32, d.select_bits);
            return serial_key(d.serial, value);
        case RUNCORREL_BOARD_ZPDQ:
            if (m_key == "csr")
                return number_to(value, 0, u32, d.base);
            if (m_key == "window")
                return number_to(value, 0, u32, d.window);
            return serial_key(d.serial, value);
        case RUNCORREL_BOARD_ONCHIP:
            if (m_key == "csr")
                return number_to(value, 0, u32, d.base);
            if (m_key == "window")
                return number_to(value, 0, u32, d.window);
            if (m_key == "page_bytes")
                return number_to(value, 4, 1u << 20, d.onchip.page_bytes);
            if (m_key == "read_only")
                return number_to(value, 0, 31, d.onchip.read_only);
            if (m_key == "sectors") {
                const std::vector<std::string> sizes = split_list(value);
                if (sizes.size() != 5)
                    return fail("sectors must give five sizes");
                for (int i = 0; i < 5; ++i)
                    if (!number_to(sizes[i], 0, 4u << 20, d.onchip.sector_bytes[i]))
                        return false;
                return true;
            }
            break;
        }
        return fail("unknown key " + m_key);
    }

    bool board_key(const std::string& value)
    {
        RUNCORREL_BOARD& b = m_board;
        if (m_key == "processor") {
            if (value != "little-endian" && value != "big-endian")
                return fail("the processor is little-endian or big-endian");
            b.big_endian = value == "big-endian";
            return true;
        }
        if (m_key == "data_width") {
            unsigned width = 0;
            if (!number_to(value, 8, 32, width) || (width != 8 && width != 16 && width != 32))
                return fail("data_width is 8, 16 or 32");
            b.log2_dwidth = width == 8 ? 3 : (width == 16 ? 4 : 5);
            return true;
        }
        if (m_key == "reset_vector")
            return number_to(value, 0, 0xFFFFFFFFu, b.reset_vector);
        if (m_key == "device")
            return number_to(value, 1, 255, b.device_index);
        if (m_key == "instance")
            return number_to(value, 0, 255, b.instance);
        if (m_key == "chain") {
            const std::vector<std::string> codes = split_list(value);
            if (codes.size() > MAX_CHAIN)
                return fail("a chain of more than 16 devices");
            b.chain.clear();
            for (const std::string& code : codes) {
                std::uint32_t idcode = 0;
                if (!number_to(code, 0, 0xFFFFFFFFu, idcode))
                    return false;
                b.chain.push_back(idcode);
            }
            return true;
        }
        if (m_key == "access_us")
            return number_to(value, 0, MAX_TIME_US, b.timings.access_us);
        if (m_key == "word_us")
            return number_to(value, 0, MAX_TIME_US, b.timings.word_us);
        if (m_key == "command_us")
            return number_to(value, 0, MAX_TIME_US, b.timings.command_us);
        if (m_key == "loops_per_second")
            return number_to(value, 1, MAX_TIME_US, b.timings.loops_per_second);
        if (m_key == "stall_command")
            return number_to(value, 0, 1u << 30, b.stall_command);
        if (m_key == "interrupt_at_operation")
            return number_to(value, 0, 1u << 30, b.interrupt_at_operation);
        return fail("unknown key " + m_key);
    }

    bool cfi_key(RUNCORREL_CFI& f, const std::string& value)
    {
        if (m_key == "base")
            return number_to(value, 0, 0xFFFFFFFFu, m_device->base);
        if (m_key == "part_bits") {
            if (!number_to(value, 8, 32, f.part_bits) || (f.part_bits != 8 && f.part_bits != 16 && f.part_bits != 32))
                return fail("part_bits is 8, 16 or 32");
            return true;
        }
        if (m_key == "paired_x16")
            return yes_no(value, f.paired_x16);
        if (m_key == "command_set")
            return number_to(value, 1, 2, f.command_set);
        if (m_key == "write_buffer") {
            if (!number_to(value, 0, 32768, f.write_buffer_bytes) ||
                (f.write_buffer_bytes & (f.write_buffer_bytes - 1)) != 0)
                return fail("write_buffer is 0 or a power of two up to 32768");
            return true;
        }
        if (m_key == "manufacturer")
            return number_to(value, 0, 0xFFFFFFFFu, f.manufacturer);
        if (m_key == "device")
            return number_to(value, 0, 0xFFFFFFFFu, f.device);
        if (m_key == "top_boot") {
            bool top = false;
            if (!yes_no(value, top))
                return false;
            m_cfi_top_boot.back() = top;
            return true;
        }
        if (m_key == "query") {
            bool query = false;
            if (!yes_no(value, query))
                return false;
            m_cfi_query.back() = query;
            return true;
        }
        if (m_key == "blocks") {
            const std::vector<std::string> regions = split_list(value);
            if (regions.empty() || regions.size() > 4)
                return fail("blocks gives one to four regions");
            f.blocks.clear();
            for (const std::string& region : regions) {
                const auto x = region.find('x', region.compare(0, 2, "0x") == 0 ? 2 : 0);
                std::uint32_t count = 0;
                std::uint32_t bytes = 0;
                if (x == std::string::npos)
                    return fail("a region of blocks is <count>x<bytes>");
                if (!number_to(region.substr(0, x), 1, 65536, count) ||
                    !number_to(region.substr(x + 1), 256, 16u << 20, bytes))
                    return false;
                if (bytes % 256 != 0)
                    return fail("a block's bytes are a multiple of 256");
                f.blocks.emplace_back(count, bytes);
            }
            return true;
        }
        return fail("unknown key " + m_key);
    }

    bool serial_key(RUNCORREL_SERIAL_FLASH& f, const std::string& value)
    {
        if (m_key == "identifier")
            return number_to(value, 0, 0xFFFFFF, f.identifier);
        if (m_key == "signature")
            return number_to(value, 0, 0xFF, f.signature);
        if (m_key == "sector_bytes") {
            if (!number_to(value, 256, 1u << 26, f.sector_bytes) || f.sector_bytes % 256 != 0)
                return fail("sector_bytes is a multiple of 256 up to 64 MiB");
            return true;
        }
        if (m_key == "sector_count")
            return number_to(value, 1, 65536, f.sector_count);
        return fail("unknown key " + m_key);
    }

    // The checks across keys and devices: sizes, alignment, overlaps, the total of flash.
    bool check_board()
    {
        struct RANGE
        {
            std::uint64_t base;
            std::uint64_t size;
            const std::string* name;
        };
        std::vector<RANGE> ranges;
        std::uint64_t flash = 0;
        std::size_t cfi_index = 0;
        for (RUNCORREL_BOARD_DEVICE& d : m_board.devices) {
            const std::string at = "device " + d.name + ": ";
            const auto aligned = [](std::uint64_t address, std::uint64_t unit) { return address % unit == 0; };
            switch (d.kind) {
            case RUNCORREL_BOARD_RAM:
                if (d.bytes == 0)
                    d.bytes = 0x10000;
                if (!aligned(d.base, 4))
                    return fail(at + "the base is not a multiple of 4");
                ranges.push_back({d.base, (std::uint64_t(d.bytes) + 3) & ~std::uint64_t(3), &d.name});
                break;
            case RUNCORREL_BOARD_SYSID:
                if (!aligned(d.base, 4))
                    return fail(at + "the base is not a multiple of 4");
                ranges.push_back({d.base, 8, &d.name});
                break;
            case RUNCORREL_BOARD_CFI: {
                RUNCORREL_CFI& f = d.cfi;
                if (f.paired_x16 && f.part_bits != 16)
                    return fail(at + "paired parts are x16 parts");
                if (f.write_buffer_bytes != 0 && f.command_set != 2)
                    return fail(at + "a write buffer needs command set 2");
                if (f.write_buffer_bytes != 0 && f.write_buffer_bytes < unsigned(f.part_bits / 8))
                    return fail(at + "the write buffer is smaller than a bus word");
                std::uint64_t size = 0;
                for (const auto& [count, bytes] : f.blocks)
                    size += std::uint64_t(count) * bytes;
                if (size > RUNCORREL_MAX_BOARD_FLASH_BYTES)
                    return fail(at + "the part is larger than 256 MiB");
                const bool top_boot = m_cfi_top_boot[cfi_index];
                const bool query = m_cfi_query[cfi_index];
                ++cfi_index;
                f.query = query ? runcorrel_test_cfi_table(f, top_boot) : std::vector<std::uint8_t>();
                const std::uint64_t bus = f.paired_x16 ? 4 : unsigned(f.part_bits / 8);
                if (!aligned(d.base, bus))
                    return fail(at + "the base is not a multiple of the bus width");
                const std::uint64_t total = f.paired_x16 ? 2 * size : size;
                flash += total;
                ranges.push_back({d.base, total, &d.name});
                break;
            }
            case RUNCORREL_BOARD_ZPDS:
            case RUNCORREL_BOARD_ZPDQ: {
                const std::uint64_t size = std::uint64_t(d.serial.sector_bytes) * d.serial.sector_count;
                if (size > RUNCORREL_MAX_BOARD_FLASH_BYTES)
                    return fail(at + "the flash is larger than 256 MiB");
                if (!aligned(d.base, 4) || !aligned(d.window, 4))
                    return fail(at + "the registers and the window are multiples of 4");
                flash += size;
                ranges.push_back({d.base, 32, &d.name});
                if (d.kind == RUNCORREL_BOARD_ZPDQ)
                    ranges.push_back({d.window, size, &d.name});
                break;
            }
            case RUNCORREL_BOARD_ONCHIP: {
                const RUNCORREL_ONCHIP& f = d.onchip;
                if (f.page_bytes % 4 != 0)
                    return fail(at + "page_bytes is a multiple of 4");
                std::uint64_t size = 0;
                for (std::uint32_t bytes : f.sector_bytes) {
                    if (bytes % f.page_bytes != 0)
                        return fail(at + "a sector is not a whole number of pages");
                    size += bytes;
                }
                if (size == 0 || size > 0x400000)
                    return fail(at + "the sectors hold 1 byte to 4 MiB");
                if (!aligned(d.base, 4) || !aligned(d.window, 4))
                    return fail(at + "the CSR and the window are multiples of 4");
                flash += size;
                ranges.push_back({d.base, 8, &d.name});
                ranges.push_back({d.window, size, &d.name});
                break;
            }
            }
        }
        if (flash > RUNCORREL_MAX_BOARD_FLASH_BYTES)
            return fail("the board holds more than 256 MiB of flash");
        std::sort(ranges.begin(), ranges.end(), [](const RANGE& a, const RANGE& b) { return a.base < b.base; });
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            if (ranges[i].base + ranges[i].size > (std::uint64_t(1) << 32))
                return fail("device " + *ranges[i].name + " runs past 2^32");
            if (i > 0 && ranges[i - 1].base + ranges[i - 1].size > ranges[i].base)
                return fail("devices " + *ranges[i - 1].name + " and " + *ranges[i].name + " overlap");
        }
        return true;
    }

    RUNCORREL_BOARD& m_board;
    std::string& m_error;
    std::size_t m_line = 0;
    bool m_seen_board = false;
    RUNCORREL_BOARD_DEVICE* m_device = nullptr;
    std::vector<bool> m_cfi_top_boot;
    std::vector<bool> m_cfi_query;
    std::string m_key;
    std::set<std::string> m_keys;
};

// Reads `size` bytes at `offset` of `fd` whole; false with `why`.
bool read_at(int fd, void* data, std::size_t size, std::uint64_t offset, std::string& why)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, static_cast<char*>(data) + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            why = got < 0 ? std::strerror(errno) : "shorter than its size";
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool is_flash(RUNCORREL_BOARD_KIND kind)
{
    return kind == RUNCORREL_BOARD_CFI || kind == RUNCORREL_BOARD_ZPDS || kind == RUNCORREL_BOARD_ZPDQ ||
           kind == RUNCORREL_BOARD_ONCHIP;
}

std::string contents_path(const std::string& description)
{
    const std::string extension = ".board";
    const std::size_t slash = description.rfind('/');
    std::string base = description;
    if (base.size() > extension.size() && base.compare(base.size() - extension.size(), extension.size(), extension) == 0 &&
        (slash == std::string::npos || slash + 1 < base.size() - extension.size()))
        base.erase(base.size() - extension.size());
    return base + ".contents";
}

// The folder where boards chosen by name keep their contents: TORVANE_BOARD_STATE, else
// "torvane/boards" in $XDG_STATE_HOME or ~/.local/state; walked and made (the last folder 0700)
// when missing.  The folder opened, with `folder` its path; -1 with `why` when there is none, it
// cannot be made, or a run as the superuser meets a place another user controls on its way.
int state_folder(std::string& folder, std::string& why)
{
    const auto absolute = [](const char* value) { return value != nullptr && value[0] == '/'; };
    if (const char* named = std::getenv("TORVANE_BOARD_STATE"); named != nullptr && named[0] != '\0') {
        folder = named;
    } else if (const char* xdg = std::getenv("XDG_STATE_HOME"); absolute(xdg)) {
        folder = suite_path_in_folder(xdg, "torvane/boards");
    } else if (bool relative = false; !(folder = suite_home_folder(relative)).empty() && !relative) {
        // The home as the registry finds it: HOME, else the password database's.
        folder += "/.local/state/torvane/boards";
    } else {
        why = relative ? "no folder for board state: HOME is not an absolute path (set TORVANE_BOARD_STATE)"
                       : "no folder for board state: no home folder (set TORVANE_BOARD_STATE)";
        return -1;
    }
    if (folder.size() > MAX_CABLE_NAME) {
        why = "the folder for board state is named by more than 4096 characters";
        return -1;
    }
    SUITE_PATH_WALK walk;
    if (const int error = walk.to_folder(folder, 0700); error != 0) {
        why = walk.refused().empty() ? "folder " + folder + ": " + std::strerror(error)
              : error == EACCES      ? walk.refused() + ", or point TORVANE_BOARD_STATE at a folder of the superuser's"
                                     : walk.refused();
        return -1;
    }
    return walk.release_folder();
}

// The description file a cable name names, or "" when it names none; `missing` then tells which
// file was looked for and why it is not there (nothing for a name that is no file name).
std::string board_path(const std::string& cable, std::string& missing)
{
    if (cable.empty() || cable.size() > MAX_CABLE_NAME || cable.find('\0') != std::string::npos)
        return std::string();
    const bool named_alone = cable.find('/') == std::string::npos;
    std::string path;
    if (!named_alone) {
        path = cable;
    } else {
        if (cable == "." || cable == "..")
            return std::string();
        path = suite_path_in_folder(gen_get_device_db_fullpath(), "boards/" + cable + ".board");
    }
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return path;
    // A board named by its path is named once; one named alone is told where it was looked for.
    missing = named_alone ? path + ": " + std::strerror(errno) : std::string(std::strerror(errno));
    if (named_alone && ::stat(cable.c_str(), &st) == 0)
        missing += " (a board file of the working folder is named by its path, as ./" + cable + ")";
    return std::string();
}

// `path` for a message: a relative one named from the root ("." and ".." say nothing).
std::string shown_path(const std::string& path)
{
    char here[4096];
    if (path.empty() || path[0] == '/' || ::getcwd(here, sizeof here) == nullptr)
        return path;
    std::string shown = std::filesystem::path(std::string(here) + "/" + path).lexically_normal().string();
    if (shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    return shown;
}

// Why the contents file, found a symbolic link when it is read, is not read through it: whose
// link it is and what to do, as for any link refused on the way to a board's files.
std::string link_in_place(const RUNCORREL_TARGET& target)
{
    struct stat st;
    if (::fstatat(target.board_folder, target.board_kept_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(st.st_mode))
        return "it is a symbolic link";
    if (std::string refused = suite_path_walk_entry(target.board_folder, st, target.board_kept); !refused.empty())
        return refused;
    if (st.st_uid == ::geteuid())
        return "it is a symbolic link, put in its place after this session took the board: name the file it "
               "leads to instead";
    const std::string owner = suite_user_name(st.st_uid);
    return "it is a symbolic link of " + owner + ", put in its place after this session took the board: run as " +
           owner + ", or keep the board's files in a folder of your own";
}

// Takes the board for this process.  The contents path is walked one step at a time (from the
// state folder `at` for a board chosen by name), its links followed to the file a save replaces,
// and the lock guards that file, so that every path to one contents file meets one lock:
// "<resolved contents>.lock", kept.  It is opened read-only where it cannot be written (a lock
// needs no write access), and once locked it must still be the file at its name.  The folder the
// walk opened is kept: the lock, the contents read and the save all work in it.  A run as the
// superuser is refused where another user controls a folder on the way or a link followed.  The
// save will need to write a temporary file in the contents' folder and rename it over the
// contents: checked here, before anything is touched.  0; -6 when another process holds the
// board; -7 when the contents are no regular file (board_kept names them); -1 with `why` naming
// the file and the cause.
int lock_board(RUNCORREL_TARGET& target, int at, const std::string& shown, std::string& why)
{
    PLATFORM_FILE_LOCK lock;
    const int error = at >= 0 ? lock.resolve(suite_path_name(target.board_contents), at, shown)
                              : lock.resolve(target.board_contents);
    if (error != 0) {
        why = lock.refused().empty() ? std::string(std::strerror(error))
              : at >= 0              ? lock.refused() + ", or point TORVANE_BOARD_STATE at a folder of the superuser's"
                                     : lock.refused();
        return -1;
    }
    const std::string resolved = lock.guarded();
    const std::string folder = shown_path(suite_path_folder(resolved));
    // What is at the name, looked at once for the checks below.  It comes first, before the lock
    // file beside it is made and before its folder is asked about: a board whose contents are no
    // regular file (a link to a device among them) is refused as such, with nothing left behind.
    struct stat at_name;
    const bool exists = ::fstatat(lock.folder(), lock.name().c_str(), &at_name, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && !S_ISREG(at_name.st_mode) && !S_ISLNK(at_name.st_mode)) {
        why = "not a regular file";
        target.board_kept = resolved;
        return -7;
    }
    if (::faccessat(lock.folder(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
        why = "folder " + folder + ": " + std::strerror(errno);
        return -1;
    }
    struct stat dir;
    if (::fstat(lock.folder(), &dir) != 0) {
        why = "folder " + folder + ": " + std::strerror(errno);
        return -1;
    }
    // In a sticky folder only the owner of a file, of the folder or the superuser replaces it.
    const uid_t user = ::geteuid();
    if ((dir.st_mode & S_ISVTX) != 0 && user != 0 && dir.st_uid != user && exists && at_name.st_uid != user) {
        const std::string owner = suite_user_name(at_name.st_uid);
        why = (resolved == target.board_contents ? std::string("it") : "the file it leads to, " + resolved + ",") +
              " belongs to " + owner + " in the sticky folder " + folder +
              ", where only its owner may replace it: run as " + owner + ", or " +
              (at >= 0 ? "point TORVANE_BOARD_STATE at a folder of your own"
                       : "copy the board's description to a folder of your own and name that copy");
        return -1;
    }
    switch (lock.take(PLATFORM_LOCK_DO_NOT_WAIT, why)) {
    case PLATFORM_LOCK_TAKEN:
        break;
    case PLATFORM_LOCK_BUSY:
        return -6;
    case PLATFORM_LOCK_FAILED:
        return -1;
    }
    const int opened = ::fcntl(lock.folder(), F_DUPFD_CLOEXEC, 0);
    if (opened < 0) {
        why = "folder " + folder + ": " + std::strerror(errno);
        return -1;
    }
    if (target.board_folder >= 0)
        ::close(target.board_folder);
    target.board_folder = opened;
    target.board_lock = lock.detach();
    target.board_kept = resolved;
    target.board_kept_name = lock.name();
    return 0;
}

// True while the lock file at its name is still the one the board holds: one removed or
// replaced meanwhile may have let another process take the board.
bool holds_lock_file(const RUNCORREL_TARGET& target)
{
    return platform_lock_held(target.board_lock, target.board_folder, target.board_kept_name + ".lock");
}

// The header of a contents file that belongs to the board `identity`.
std::string contents_header(const std::string& identity)
{
    return CONTENTS_MAGIC + std::string("board ") + std::to_string(identity.size()) + " " + identity + "\n";
}

// Keeps `fd` open as the contents file a save may replace (-1: none), letting go of the one kept.
void remember_kept(RUNCORREL_TARGET& target, int fd)
{
    if (target.board_kept_file >= 0)
        ::close(target.board_kept_file);
    target.board_kept_file = fd;
}

// True when `path` contains a control character (a line end among them).
bool has_control_character(const std::string& path)
{
    return std::any_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// `path` with its control characters shown as '?', for a message.
std::string printable(std::string path)
{
    for (char& c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return path;
}

// Where the flash bytes of a contents file of `size` bytes start, after its header (the file's
// first bytes, at least MAX_CONTENTS_HEADER of them where it has them); false with `why`.  A
// file of the first form carries no identity and is taken for any board of its size.  One of
// the second form belongs to this board when it names this board's description: the same path,
// a path that leads to the same file (`described`, the description read; its folder renamed and
// a link left at the old name), or a description of the same file name that is no longer there
// (the board's folder was moved, or the package installed elsewhere): its state goes with it,
// and the next save names the description where it is now.  Whose it is comes before its size, so that a refusal of another
// board's contents names both descriptions.
bool contents_start(const std::string& head, std::uint64_t size, const std::string& identity,
                    const RUNCORREL_TARGET& described, std::uint64_t flash_total, std::size_t& at, std::string& why)
{
    std::string recorded;
    if (head.compare(0, sizeof(CONTENTS_MAGIC_1) - 1, CONTENTS_MAGIC_1) == 0) {
        at = sizeof(CONTENTS_MAGIC_1) - 1;
    } else {
        const std::size_t space = head.find(' ', MAGIC_BYTES + 6);
        std::uint64_t length = 0;
        if (head.compare(0, MAGIC_BYTES, CONTENTS_MAGIC) != 0 || head.compare(MAGIC_BYTES, 6, "board ") != 0 ||
            space == std::string::npos ||
            !parse_number(head.substr(MAGIC_BYTES + 6, space - MAGIC_BYTES - 6), MAX_CABLE_NAME, length) ||
            head.size() < space + length + 2 || head[space + 1 + length] != '\n') {
            why = "it is no contents file";
            return false;
        }
        const std::string owner = head.substr(space + 1, length);
        struct stat st;
        const bool named = !owner.empty() && owner[0] == '/';
        const bool same = named && ::stat(owner.c_str(), &st) == 0 && st.st_dev == described.board_description_device &&
                          st.st_ino == described.board_description_inode;
        const bool moved = named && suite_path_name(owner) == suite_path_name(identity) &&
                           ::lstat(owner.c_str(), &st) != 0 && errno == ENOENT;
        if (owner != identity && !same && !moved) {
            why = "it belongs to the board described by " + printable(owner) + ", not to the board described by " +
                  identity + " (another board's state: name this board's contents elsewhere, or remove them)";
            return false;
        }
        at = space + length + 2;
        recorded = ", contents of the board described by " + printable(owner);
    }
    if (size < at || size - at != flash_total) {
        why = std::to_string(size) + " bytes where the board holds " + std::to_string(at + flash_total) + recorded;
        return false;
    }
    return true;
}

int open_board(const std::string& cable, const std::string& path, const std::string& reached,
               const struct stat& described, const RUNCORREL_BOARD& board, std::shared_ptr<RUNCORREL_TARGET>& opened);

}  // namespace

bool runcorrel_parse_board(const char* text, std::size_t length, RUNCORREL_BOARD& board, std::string& error)
{
    return BOARD_READER(board, error).read(text, length);
}

std::vector<std::uint64_t> runcorrel_board_flash_sizes(const RUNCORREL_BOARD& board)
{
    std::vector<std::uint64_t> sizes;
    for (const RUNCORREL_BOARD_DEVICE& d : board.devices) {
        if (d.kind == RUNCORREL_BOARD_CFI)
            sizes.push_back(runcorrel_cfi_bus_bytes_total(d.cfi));
        else if (d.kind == RUNCORREL_BOARD_ZPDS || d.kind == RUNCORREL_BOARD_ZPDQ)
            sizes.push_back(std::uint64_t(d.serial.sector_bytes) * d.serial.sector_count);
        else if (d.kind == RUNCORREL_BOARD_ONCHIP)
            sizes.push_back(runcorrel_onchip_size(d.onchip));
    }
    return sizes;
}

// ---------------------------------------------------------------------------------------------
int runcorrel_open_board(const std::string& cable, std::shared_ptr<RUNCORREL_TARGET>& opened)
{
    std::string missing;
    const std::string path = board_path(cable, missing);
    if (path.empty()) {
        if (!missing.empty())
            post_board_error("No board " + cable + ": " + missing);
        return 37;
    }
    std::shared_ptr<RUNCORREL_TARGET>& current = runcorrel_target();
    if (current && current->board_description == path && current->holder != nullptr) {
        opened = current;  // the session that holds it answers for it
        return 0;
    }
    std::string text;
    std::string why;
    struct stat described;
    std::string reached;
    std::string refused;
    if (const int error = suite_read_file(path, MAX_DESCRIPTION_BYTES, text, &refused, &described, &reached);
        error != 0) {
        why = !refused.empty()                     ? refused
              : error == EISDIR || error == EINVAL ? "not a regular file"
              : error == EFBIG                     ? "larger than " + std::to_string(MAX_DESCRIPTION_BYTES) + " bytes"
                                                   : std::string(std::strerror(error));
        post_board_error("Can't read board description " + path + ": " + why);
        return -1;
    }
    RUNCORREL_BOARD board;
    if (!runcorrel_parse_board(text.data(), text.size(), board, why)) {
        post_board_error("Board description " + path + ", " + why);
        return -1;
    }
    // The flash cells and what the board kept take memory in proportion to the flash: running
    // out of it refuses the board (the lock goes with the target).
    try {
        return open_board(cable, path, reached, described, board, opened);
    } catch (const std::bad_alloc&) {
        post_board_error("Can't open board " + cable + ": there is not enough memory for its flash");
        return -12;
    }
}

namespace {

// The rest of runcorrel_open_board, from a description read (`reached`: the path the walk read it
// by, its links followed): the target built and locked, what the board kept loaded.
int open_board(const std::string& cable, const std::string& path, const std::string& reached,
               const struct stat& described, const RUNCORREL_BOARD& board, std::shared_ptr<RUNCORREL_TARGET>& opened)
{
    std::shared_ptr<RUNCORREL_TARGET>& current = runcorrel_target();
    std::string why;
    auto target = std::make_shared<RUNCORREL_TARGET>();
    target->big_endian = board.big_endian;
    target->log2_dwidth = board.log2_dwidth;
    target->reset_vector = board.reset_vector;
    target->cable_name = cable;
    target->device_index = board.device_index;
    target->instance = board.instance;
    target->timings = board.timings;
    target->command_latency_us = board.timings.command_us;
    target->board_description = path;
    target->board_description_device = described.st_dev;
    target->board_description_inode = described.st_ino;
    std::error_code error;
    target->board_identity = std::filesystem::canonical(path, error).string();
    if (error)
        target->board_identity = path;
    // The identity is a line of the contents file: a path holding a line end would write a line
    // of the path's choosing there.
    if (has_control_character(target->board_identity)) {
        post_board_error("Board description " + printable(target->board_identity) +
                         ": its path holds a control character (a line end among them); rename its folder");
        return -1;
    }
    std::string folder;
    int state = -1;
    if (cable.find('/') != std::string::npos) {
        // Named after the description itself, not after the name given for it: every path to
        // one board (a link to its description among them) meets one contents file and one lock.
        target->board_contents = contents_path(reached.empty() ? path : reached);
    } else {
        state = state_folder(folder, why);
        if (state < 0) {
            post_board_error("Can't write board contents for board " + cable + ": " + why);
            return -1;
        }
        target->board_contents = suite_path_in_folder(folder, cable + ".contents");
    }
    const int locked = lock_board(*target, state, folder, why);
    if (state >= 0)
        ::close(state);
    if (locked != 0) {
        if (locked == -7)
            post_board_error("Can't read board contents " + target->board_kept + ": " + why);
        else if (locked == -1)
            post_board_error("Can't write board contents " + target->board_contents + ": " + why);
        else
            post_board_error("Board " + cable + " is held by another process: " + why);
        return locked == -7 ? -1 : locked;
    }
    const std::vector<std::uint64_t> flash_sizes = runcorrel_board_flash_sizes(board);
    std::uint64_t flash_total = 0;
    for (const std::uint64_t size : flash_sizes)
        flash_total += size;
    for (const RUNCORREL_BOARD_DEVICE& d : board.devices) {
        std::unique_ptr<RUNCORREL_MODEL> model;
        switch (d.kind) {
        case RUNCORREL_BOARD_RAM:
            model = runcorrel_make_ram(*target, d.bytes);
            target->add_port(d.base, (std::uint64_t(d.bytes) + 3) & ~std::uint64_t(3), 4, model.get(), 0);
            break;
        case RUNCORREL_BOARD_SYSID:
            model = runcorrel_make_sysid(*target, d.id, d.timestamp);
            target->add_port(d.base, 8, 4, model.get(), 0);
            break;
        case RUNCORREL_BOARD_CFI:
            model = runcorrel_make_cfi(*target, d.cfi);
            target->add_port(d.base, runcorrel_cfi_bus_bytes_total(d.cfi), runcorrel_cfi_bus_bytes(d.cfi), model.get(), 0);
            break;
        case RUNCORREL_BOARD_ZPDS:
            model = runcorrel_make_spi(*target, d.select_bits, d.serial);
            target->add_port(d.base, 32, 4, model.get(), 0);
            break;
        case RUNCORREL_BOARD_ZPDQ:
            model = runcorrel_make_zpdq(*target, d.serial);
            target->add_port(d.base, 32, 4, model.get(), 0);
            target->add_port(d.window, runcorrel_serial_size(d.serial), 4, model.get(), 1);
            break;
        case RUNCORREL_BOARD_ONCHIP:
            model = runcorrel_make_onchip(*target, d.onchip);
            target->add_port(d.base, 8, 4, model.get(), 0);
            target->add_port(d.window, runcorrel_onchip_size(d.onchip), 4, model.get(), 1);
            break;
        }
        target->models[d.name] = std::move(model);
        if (is_flash(d.kind))
            target->board_flashes.push_back(d.name);
    }

    // What the board kept from earlier sessions, in the file the lock guards (in the folder
    // checked when the board was taken, never through a link put there since).
    // It stays open until the board is let go: the save replaces this file, or none.
    struct stat st;
    const int fd = suite_file_openat_read(target->board_folder, target->board_kept_name.c_str(), &st, O_NOFOLLOW);
    if (fd >= 0 || errno != ENOENT) {
        const auto refuse = [&](const std::string& cause) {
            post_board_error("Can't read board contents " + target->board_kept + ": " + cause);
            return -1;
        };
        if (fd < 0 && errno == ELOOP)
            return refuse(link_in_place(*target));
        if (fd < 0)
            return refuse(errno == EISDIR || errno == EINVAL ? "not a regular file" : std::strerror(errno));
        remember_kept(*target, fd);
        if (const std::string refused = suite_path_walk_entry(target->board_folder, st, target->board_kept);
            !refused.empty())
            return refuse(refused);
        const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
        std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(size, MAX_CONTENTS_HEADER)), '\0');
        std::size_t at = 0;
        if (!read_at(fd, head.data(), head.size(), 0, why) ||
            !contents_start(head, size, target->board_identity, *target, flash_total, at, why))
            return refuse(why);
        for (std::size_t i = 0; i < target->board_flashes.size(); ++i) {
            RUNCORREL_MODEL& model = *target->models[target->board_flashes[i]];
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(flash_sizes[i]));
            if (!read_at(fd, bytes.data(), bytes.size(), at, why))
                return refuse(why);
            at += bytes.size();
            model.fill(0, bytes);
        }
    }

    if (!board.chain.empty()) {
        std::vector<TARROCKY_CHAIN_DEVICE> chain;
        for (std::uint32_t idcode : board.chain)
            chain.push_back({idcode, 10});
        tarrocky_test_add_cable(cable, chain);
    }
    target->hanging_from = board.stall_command;
    if (board.interrupt_at_operation > 0) {
        target->hook_at = board.interrupt_at_operation;
        target->hook = [] { std::raise(SIGINT); };
    }
    current = target;
    opened = target;
    return 0;
}

}  // namespace

namespace {

// What a save that refuses leaves to do.
constexpr const char* NOT_SAVED =
    ": what this session programmed is not saved; once no other process uses the board, program it again";

// "" while the contents file in the board's folder is the one kept open since the board was
// taken (or last saved), or none was and none is, else what became of it.  Device and inode say
// it: the kept file is open, so its inode is not reused, and a change of its metadata (mode,
// times, links) leaves it the same file.
std::string kept_changed(const RUNCORREL_TARGET& target)
{
    struct stat st, kept;
    if (::fstatat(target.board_folder, target.board_kept_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? std::string() : std::string(std::strerror(errno));  // removed: written anew
    }
    if (S_ISLNK(st.st_mode))
        return target.board_kept + " became a symbolic link after this session took the board" + NOT_SAVED;
    if (target.board_kept_file >= 0 && ::fstat(target.board_kept_file, &kept) == 0 && st.st_dev == kept.st_dev &&
        st.st_ino == kept.st_ino)
        return std::string();
    return target.board_kept + " was replaced after this session took the board" + NOT_SAVED;
}

std::function<void()>& save_hook()
{
    static std::function<void()> hook;
    return hook;
}

// The writer's calls for a save with a hook at the sync of its temporary file.
class SYNC_HOOK_CALLS : public SUITE_FILE_REPLACE_CALLS
{
public:
    explicit SYNC_HOOK_CALLS(std::function<void()> hook) : m_hook(std::move(hook))
    {
        suite_file_replace_set_calls(this);
    }
    ~SYNC_HOOK_CALLS() override { suite_file_replace_set_calls(nullptr); }
    int sync_file(int fd) override
    {
        if (m_hook)
            std::exchange(m_hook, nullptr)();
        return SUITE_FILE_REPLACE_CALLS::sync_file(fd);
    }

private:
    std::function<void()> m_hook;
};

std::function<void()>& save_sync_hook()
{
    static std::function<void()> hook;
    return hook;
}

}  // namespace

void runcorrel_test_save_hook(std::function<void()> hook)
{
    save_hook() = std::move(hook);
}

void runcorrel_test_save_sync_hook(std::function<void()> hook)
{
    save_sync_hook() = std::move(hook);
}

int runcorrel_close_board(RUNCORREL_TARGET& target)
{
    int result = 0;
    if (!target.board_description.empty() && target.flash_operations != target.board_saved_operations) {
        const auto refuse = [&](const std::string& why) {
            post_board_error("Can't write board contents " + target.board_contents + ": " + why);
            result = -1;
        };
        // The save replaces the file the session locked, in the folder its walk opened, never what
        // the contents path leads to now (a link re-pointed meanwhile leads to a file another
        // process may hold): the path is walked again, without making anything, so that a folder
        // or link put in its place meanwhile gets not even a temporary file; the write itself is
        // made in the folder the session holds.
        SUITE_FILE_REPLACE file(target.board_folder, target.board_kept_name, suite_path_folder(target.board_kept),
                                SUITE_FILE_PERMISSIONS{0666, true});
        const auto elsewhere = [&](int folder, const std::string& resolved) {
            struct stat opened, checked;
            if (::fstat(folder, &opened) == 0 && ::fstat(target.board_folder, &checked) == 0 &&
                opened.st_dev == checked.st_dev && opened.st_ino == checked.st_ino &&
                suite_path_name(resolved) == target.board_kept_name)
                return std::string();
            return resolved != target.board_kept ? "it leads to " + resolved + " now, not to " + target.board_kept +
                                                       ", the file this session locked"
                                                 : "its folder " + shown_path(suite_path_folder(target.board_kept)) +
                                                       " was replaced while this session held the board";
        };
        // The board is still this session's: its lock file, the contents file it took and the
        // folder its path leads to.  Asked before the temporary file is made, and again right
        // before the rename, after the write and the sync.
        const auto still_ours = [&](std::string& why) {
            SUITE_PATH_WALK now;
            if (!holds_lock_file(target)) {
                why = "its lock file " + target.board_kept +
                      ".lock was removed or replaced while this session held the board, so another process may "
                      "have taken the board meanwhile" +
                      NOT_SAVED;
            } else if (const std::string changed = kept_changed(target); !changed.empty()) {
                why = changed;
            } else if (const int error = now.to_file(target.board_contents); error != 0) {
                why = !now.refused().empty() ? now.refused()
                                             : "its links cannot be followed now (" + std::string(std::strerror(error)) +
                                                   "), not to " + target.board_kept + ", the file this session locked";
            } else {
                why = elsewhere(now.folder(), now.path());
            }
            return why.empty();
        };
        if (std::string why; !still_ours(why)) {
            refuse(why);
        } else if (!file.open()) {
            refuse(file.failed_errno() == ELOOP ? link_in_place(target) : file.failure_text());
        } else {
            const std::string header = contents_header(target.board_identity);
            bool written = file.write(header.data(), header.size());
            try {
                for (std::size_t i = 0; written && i < target.board_flashes.size(); ++i) {
                    const std::vector<std::uint8_t> contents = target.models[target.board_flashes[i]]->contents();
                    written = file.write(contents.data(), contents.size());
                }
            } catch (const std::bad_alloc&) {
                file.abandon();
                refuse("there is not enough memory to write them");
                written = false;
            }
            if (written && save_hook())
                std::exchange(save_hook(), nullptr)();
            // Checked again as late as it can be: the rename replaces the file found, or none,
            // under the lock this session holds, in the folder it took.
            file.check_before_rename(still_ours);
            // What is put in place is kept open in turn, for the next save of this session.
            const int saved = written ? ::fcntl(file.descriptor(), F_DUPFD_CLOEXEC, 0) : -1;
            std::unique_ptr<SYNC_HOOK_CALLS> sync_hook;
            if (written && save_sync_hook())
                sync_hook = std::make_unique<SYNC_HOOK_CALLS>(std::exchange(save_sync_hook(), nullptr));
            if (written && saved >= 0 && file.commit()) {
                target.board_saved_operations = target.flash_operations;
                remember_kept(target, saved);
            } else {
                if (saved >= 0)
                    ::close(saved);
                if (result == 0)
                    refuse(!file.stopped().empty() ? file.stopped()
                           : file.failed_step() != SUITE_FILE_REPLACE::STEP_NONE ? file.failure_text()
                                                                                 : std::string(std::strerror(errno)));
            }
        }
    }
    runcorrel_release_board(target);
    return result;
}

void runcorrel_release_board(RUNCORREL_TARGET& target)
{
    if (target.board_lock >= 0)
        ::close(target.board_lock);
    target.board_lock = -1;
    if (target.board_folder >= 0)
        ::close(target.board_folder);
    target.board_folder = -1;
    remember_kept(target, -1);
}

bool runcorrel_board_file(const std::string& path, std::string& which)
{
    const std::shared_ptr<RUNCORREL_TARGET>& target = runcorrel_target();
    if (!target || target->board_description.empty() || target->board_lock < 0)
        return false;
    // Where `path` leads, walked as a write of it would be: a file that does not exist yet is
    // known by its folder and its name.  A path the walk cannot follow is written nowhere.
    SUITE_PATH_WALK walk;
    struct stat folder, board_folder, st, lock;
    if (walk.to_file(path) != 0 || ::fstat(walk.folder(), &folder) != 0 ||
        ::fstat(target->board_folder, &board_folder) != 0)
        return false;
    const bool exists = ::fstatat(walk.folder(), walk.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    const bool in_board_folder = folder.st_dev == board_folder.st_dev && folder.st_ino == board_folder.st_ino;
    const auto same = [&](std::uint64_t device, std::uint64_t inode) {
        return exists && st.st_dev == device && st.st_ino == inode;
    };
    struct stat kept;
    const bool kept_open = target->board_kept_file >= 0 && ::fstat(target->board_kept_file, &kept) == 0;
    if (same(target->board_description_device, target->board_description_inode)) {
        which = "it is the board's description " + target->board_description;
    } else if ((kept_open && same(kept.st_dev, kept.st_ino)) ||
               (in_board_folder && walk.name() == target->board_kept_name)) {
        which = "it is the board's contents file " + target->board_kept;
    } else if ((::fstat(target->board_lock, &lock) == 0 && same(lock.st_dev, lock.st_ino)) ||
               (in_board_folder && walk.name() == target->board_kept_name + ".lock")) {
        which = "it is the board's lock file " + target->board_kept + ".lock";
    } else {
        return false;
    }
    return true;
}
