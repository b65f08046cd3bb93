// The override reader, the built-in sections and the lookups.
#include "kivo2_override.h"

#include "kivo2_state.h"
#include "mem.h"
#include "nandrel_internal_error.h"
#include "suite_file_read.h"
#include "suite_path_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>

namespace
{
const MEM_INITIALIZER s_kivo2_override_mem_initializer(KIVO2_MODULE_TAG);

// Longest line the reader takes; a longer one is a syntax error rather than a buffer that grows
// with whatever the file holds.
constexpr std::size_t MAX_LINE = 64 * 1024;
// Most bytes an override file may hold: the sections of every flash a run could meet fit many
// times over (the built-in ones take 2 KiB), and a file that never ends is refused.
constexpr std::uint64_t MAX_OVERRIDE_BYTES = 1024 * 1024;

struct BUILT_IN_SECTION
{
    const char* name;
    const char* keys[3][2];
};

const BUILT_IN_SECTION BUILT_IN_SECTIONS[] = {
    {"ZPDS-10", {{"sector_size", "32768"}, {"sector_count", "4"}}},
    {"ZPDS-202011", {{"sector_size", "32768"}, {"sector_count", "4"}}},
    {"ZPDS-12", {{"sector_size", "65536"}, {"sector_count", "8"}}},
    {"ZPDS-202013", {{"sector_size", "65536"}, {"sector_count", "8"}}},
    {"ZPDS-13", {{"sector_size", "65536"}, {"sector_count", "16"}}},
    {"ZPDS-202015", {{"sector_size", "65536"}, {"sector_count", "32"}}},
    {"ZPDS-EF3013", {{"sector_size", "65536"}, {"sector_count", "8"}}},
    {"ZPDS-20BA15", {{"sector_size", "65536"}, {"sector_count", "32"}}},
    {"ZPDS-EF4015", {{"sector_size", "65536"}, {"sector_count", "32"}}},
    {"ZPDS-20BA16", {{"sector_size", "65536"}, {"sector_count", "64"}}},
    {"ZPDS-EF4016", {{"sector_size", "65536"}, {"sector_count", "64"}}},
    {"ZPDS-202017", {{"sector_size", "65536"}, {"sector_count", "128"}}},
    {"ZPDS-20BA17", {{"sector_size", "65536"}, {"sector_count", "128"}}},
    {"ZPDS-EF4017", {{"sector_size", "65536"}, {"sector_count", "128"}}},
    {"ZPDS-202018", {{"sector_size", "262144"}, {"sector_count", "64"}}},
    {"ZPDS-20BA18", {{"sector_size", "65536"}, {"sector_count", "256"}}},
    {"ZPDS-EF4018", {{"sector_size", "65536"}, {"sector_count", "256"}}},
    {"ZPDS-20BA19", {{"sector_size", "65536"}, {"sector_count", "512"}}},
    {"ZPDS-20BA20", {{"sector_size", "65536"}, {"sector_count", "1024"}}},
    {"ZPDS-20BA21", {{"sector_size", "65536"}, {"sector_count", "2048"}}},
    {"ZPDS-20BB19", {{"sector_size", "65536"}, {"sector_count", "512"}}},
    {"ZPDS-20BB20", {{"sector_size", "65536"}, {"sector_count", "1024"}}},
    {"ZPDS-20BB21", {{"sector_size", "65536"}, {"sector_count", "2048"}}},
    {"FLASH-00BF-2789", {{"CFI[0x13]", "0x02"}, {"CFI[0x14]", "0x00"}, {"CFI[0x2C]", "0x01"}}},
    {"FLASH-00BF-2780", {{"CFI[0x13]", "0x02"}, {"CFI[0x14]", "0x00"}, {"CFI[0x2C]", "0x01"}}},
    {"FLASH-00BF-2781", {{"CFI[0x13]", "0x02"}, {"CFI[0x14]", "0x00"}, {"CFI[0x2C]", "0x01"}}},
    {"FLASH-20-7E", {{"CFI[0x2A]", "0x00"}, {"CFI[0x2B]", "0x00"}}},
    {"ZPDQ-13", {{"sector_count", "8"}}},
    {"ZPDQ-15", {{"sector_count", "32"}}},
    {"ZPDQ-16", {{"sector_count", "64"}}},
    {"ZPDQ-17", {{"sector_count", "128"}}},
    {"ZPDQ-18", {{"sector_count", "256"}}},
    {"ZPDQ-19", {{"sector_count", "512"}}},
    {"ZPDQ-20", {{"sector_count", "1024"}}},
    {"ZPDQ-21", {{"sector_count", "2048"}}},
};

const std::vector<OVERRIDE_SECTION>& built_in_sections()
{
    static const std::vector<OVERRIDE_SECTION> sections = [] {
        std::vector<OVERRIDE_SECTION> out;
        for (const BUILT_IN_SECTION& row : BUILT_IN_SECTIONS) {
            OVERRIDE_SECTION section{row.name, nullptr, {}};
            for (const auto& pair : row.keys)
                if (pair[0] != nullptr)
                    section.pairs.emplace_back(pair[0], pair[1]);
            out.push_back(std::move(section));
        }
        return out;
    }();
    return sections;
}

// Sections read from files; a deque, so that cursors stay valid while files are appended.
std::deque<OVERRIDE_SECTION>& section_list()
{
    static std::deque<OVERRIDE_SECTION> sections;
    return sections;
}

bool is_space(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// One line without its end; false at the end of the file.  `too_long` when the line passed
// MAX_LINE (the rest of it is not kept); `ended` when a line end followed it (the last line of a
// file may have none).
bool read_line(std::FILE* file, std::string& line, bool& too_long, bool& ended)
{
    line.clear();
    too_long = false;
    ended = false;
    int c = std::getc(file);
    if (c == EOF)
        return false;
    for (; c != EOF && c != '\n'; c = std::getc(file)) {
        if (line.size() == MAX_LINE) {
            too_long = true;
            return true;
        }
        line.push_back(static_cast<char>(c));
    }
    ended = c == '\n';
    return true;
}

// Applies one line; false on a syntax error.
bool apply_line(std::string line, const std::shared_ptr<const std::string>& source, OVERRIDE_SECTION*& current)
{
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos)
        line.erase(hash);
    while (!line.empty() && is_space(line.back()))
        line.pop_back();
    if (line.empty())
        return true;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
        section_list().push_back({line.substr(1, line.size() - 2), source, {}});
        current = &section_list().back();
        return true;
    }
    const std::size_t equals = line.find('=');
    if (current == nullptr || !std::isalpha(static_cast<unsigned char>(line.front())) || equals == std::string::npos)
        return false;
    std::string key = line.substr(0, equals);
    while (!key.empty() && is_space(key.back()))
        key.pop_back();
    std::size_t value_start = equals + 1;
    while (value_start < line.size() && is_space(line[value_start]))
        ++value_start;
    current->pairs.emplace_back(std::move(key), line.substr(value_start));
    return true;
}

// `why` (when not empty) says why a walk to it was refused.
bool unable_to_open(const char* path, const std::string& why = std::string())
{
    std::fprintf(stderr, "Unable to open override file \"%s\"\n", path != nullptr ? path : "");
    if (!why.empty())
        std::fprintf(stderr, "%s\n", why.c_str());
    return false;
}
}  // namespace

bool read_override_file(const char* path)
{
    // Opened through a walk of its path (a run as the superuser reads nothing through a place
    // another user controls), and read only when it is a regular file: a pipe nobody writes is
    // refused at once.
    if (path == nullptr)
        return unable_to_open(path);
    std::string refused;
    const int fd = suite_open_regular_file(path, &refused);
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "rb");
    if (file == nullptr) {
        if (fd >= 0)
            ::close(fd);
        return unable_to_open(path, refused);
    }
    // Read through a buffer of our own (the file is closed before it goes) rather than one
    // the stream allocates for every file.
    char buffer[4096];
    std::setvbuf(file, buffer, _IOFBF, sizeof(buffer));
    if (kivo2_debug())
        std::printf("Reading override file \"%s\"\n", path);
    const auto source = std::make_shared<const std::string>(path);
    OVERRIDE_SECTION* current = nullptr;
    std::string line;
    bool too_long = false;
    bool ended = false;
    bool ok = true;
    std::uint64_t bytes = 0;
    for (int number = 1; ok && read_line(file, line, too_long, ended); ++number) {
        bytes += line.size() + (ended ? 1 : 0);
        if (bytes > MAX_OVERRIDE_BYTES) {
            std::printf("Override file \"%s\" is longer than %llu bytes (line %d)\n", path,
                        static_cast<unsigned long long>(MAX_OVERRIDE_BYTES), number);
            ok = false;
        } else if (too_long || !apply_line(line, source, current)) {
            std::printf("Syntax error in override file (line %d)\n", number);
            ok = false;
        }
    }
    // A file that opens but cannot be read reads as if empty: it is refused as one that cannot be
    // opened, not taken for a file without sections.
    const bool unreadable = ok && std::ferror(file) != 0;
    std::fclose(file);
    return unreadable ? unable_to_open(path) : ok;
}

bool read_kit_override_file(const char* /*folder*/, const char* /*name*/)
{
    return true;
}

bool find_override_section(OVERRIDE_CURSOR& cursor, const char* name)
{
    cursor = OVERRIDE_CURSOR();
    if (name == nullptr)
        return false;
    for (const OVERRIDE_SECTION& section : section_list())
        if (section.name == name) {
            cursor.m_section = &section;
            return true;
        }
    for (const OVERRIDE_SECTION& section : built_in_sections())
        if (section.name == name) {
            cursor.m_section = &section;
            return true;
        }
    return false;
}

const char* find_override_value(const OVERRIDE_CURSOR& cursor, const char* key)
{
    const OVERRIDE_SECTION* section = cursor.get_section();
    if (section == nullptr || key == nullptr)
        return nullptr;
    for (const auto& pair : section->pairs)
        if (pair.first == key)
            return pair.second.c_str();
    return nullptr;
}

const char* next_override_key(OVERRIDE_CURSOR& cursor, bool first)
{
    if (cursor.m_section == nullptr)
        return nullptr;
    if (first)
        cursor.m_position = 0;
    else if (cursor.m_position < cursor.m_section->pairs.size())
        ++cursor.m_position;
    return cursor.m_position < cursor.m_section->pairs.size() ? cursor.m_section->pairs[cursor.m_position].first.c_str()
                                                               : nullptr;
}

void kivo2_test_forget_override_sections()
{
    section_list().clear();
}

bool override_decimal(const char* text, std::uint32_t& value)
{
    if (text == nullptr || *text == '\0')
        return false;
    std::uint64_t number = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        number = number * 10 + static_cast<unsigned>(*p - '0');
        if (number > 0xFFFFFFFFu)
            return false;
    }
    value = static_cast<std::uint32_t>(number);
    return true;
}
