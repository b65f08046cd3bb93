/*
 * Answers switch reads from one process-wide state guarded by a shared mutex. The first read loads
 * the INI file into memory; later reads look in the program's overrides, then in the file's
 * values, and a miss in both yields the caller's default. Text is stored as given and turned into
 * a flag or a number at each read. The once variants sit above this and pin the first answer per
 * key. Keys are lowered before they are stored or searched, and the warning about an unreadable
 * file is posted after the lock is released.
 */
#include "cfg.h"
#include "cfg_test.h"
#include "msg.h"
#include "suite_file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>

namespace {

constexpr size_t MAX_FILE_SIZE = 16u << 20;
constexpr size_t MAX_LINE_SIZE = 64u << 10;

// Switch names are looked up as string views (no copy per lookup).
struct KEY_HASH
{
    using is_transparent = void;
    // The transparent hash, together with equal_to<>, lets find take a string_view; this relies on
    // a view and a string of the same text hashing alike.
    size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
};
typedef std::unordered_map<std::string, std::string, KEY_HASH, std::equal_to<>> VALUES;

struct CFG_STATE
{
    std::shared_mutex mutex;
    // Set by a load even when it fails, so a missing file is not tried again at each read.
    bool loaded = false;
    bool has_test_path = false;
    std::string test_path;
    VALUES file_values;
    VALUES overrides;
    // The switches read once per process (cfg_is_on_once, cfg_get_int_value_once): the text each
    // had at that read (none: not set then), which answers every later such read.
    std::map<std::string, std::optional<std::string>> held;
};

// Never destroyed: static objects of other libraries read switches while unloading.
CFG_STATE& state()
{
    static CFG_STATE* s = new CFG_STATE;
    return *s;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lower(std::string_view key)
{
    std::string out(key);
    for (char& c : out)
        c = lower(c);
    return out;
}

// A name in lower case: in place for names of usual length, else on the heap.
class LOWER_KEY
{
public:
    explicit LOWER_KEY(std::string_view key)
    {
        // A key of 128 characters still fits in m_small and one of 129 goes to the heap; the view
        // carries the length, so no terminator is stored.
        if (key.size() <= sizeof m_small)
        {
            for (size_t i = 0; i < key.size(); ++i)
                m_small[i] = lower(key[i]);
            m_view = std::string_view(m_small, key.size());
        }
        else
        {
            m_large = lower(key);
            m_view = m_large;
        }
    }
    // m_view points into this object, so a copy would keep viewing the original's characters.
    LOWER_KEY(const LOWER_KEY&) = delete;
    LOWER_KEY& operator=(const LOWER_KEY&) = delete;
    std::string_view view() const { return m_view; }

private:
    char m_small[128];
    std::string m_large;
    std::string_view m_view;
};

// The carriage return counts as a blank so that lines ending in CRLF lose it when trimmed.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Adds the line's key and value to the map, or leaves the map as it was. The length is tested
// before trimming, so outer blanks count toward the limit.
void parse_line(std::string_view line, VALUES& values)
{
    if (line.size() > MAX_LINE_SIZE)
        return;
    line = trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[')
        return;
    for (char c : line)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
            return;
    // The first = splits the line, so a=b=c gives the key a and the value b=c.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return;
    const std::string_view key = trim(line.substr(0, eq));
    if (key.empty())
        return;
    for (char c : key)
        if (is_blank(c))
            return;
    values[lower(key)] = std::string(trim(line.substr(eq + 1)));
}

// The environment is consulted at each load and not at each read, so a changed TORVANE_INI takes
// effect at the next load.
std::string ini_path(const CFG_STATE& s)
{
    if (s.has_test_path)
        return s.test_path;
    const char* env = std::getenv("TORVANE_INI");
    if (env != nullptr && env[0] != '\0')
        return env;
    return "torvane.ini";
}

// Whether the INI file is the one that TORVANE_INI names.
bool named_by_environment(const CFG_STATE& s)
{
    const char* env = std::getenv("TORVANE_INI");
    return !s.has_test_path && env != nullptr && env[0] != '\0';
}

constexpr unsigned int WCFG_INI_FILE_NOT_READ = 297000;

// Says once per process that the file TORVANE_INI names cannot be read; called without the
// lock held, since whoever receives the message may read switches.
void warn_unreadable(const std::string& path)
{
    static std::atomic<bool> warned{false};
    // An empty path means there is nothing to report and leaves the flag alone; exchange lets a
    // single thread through when several arrive together.
    if (path.empty() || warned.exchange(true) || MSG_INDEX::get_default_index()->is_suppressed(WCFG_INI_FILE_NOT_READ))
        return;
    MSG_W msg;
    msg.fill_args("Can't read INI file %1!s! named by TORVANE_INI: its switches are not set/WCFG_INI_FILE_NOT_READ",
                  path);
    msg.set_id(WCFG_INI_FILE_NOT_READ);
    msg.post();
}

// Reads the file into s.file_values; the caller holds the lock for writing.  A file named by
// TORVANE_INI that cannot be read whole is given back in `unreadable`, for warn_unreadable.
bool load(CFG_STATE& s, std::string& unreadable)
{
    s.file_values.clear();
    s.loaded = true;
    const std::string path = ini_path(s);
    const bool named = named_by_environment(s);
    // Only a regular file is read: a named pipe cannot hold the open up.
    FILE* f = suite_file_fopen_read(path.c_str());
    if (f == nullptr)
    {
        const bool missing = errno == ENOENT;
        if (named)
            unreadable = path;
        return missing && !s.has_test_path && std::getenv("TORVANE_INI") == nullptr;
    }
    std::string data;
    char buf[65536];
    bool ok = true;
    // The last request shrinks to what is left, so data cannot grow past the limit. A short read
    // means end of file or an error, and ferror tells which.
    while (data.size() < MAX_FILE_SIZE)
    {
        const size_t want = std::min(sizeof buf, MAX_FILE_SIZE - data.size());
        const size_t n = std::fread(buf, 1, want, f);
        data.append(buf, n);
        if (n < want)
        {
            ok = std::ferror(f) == 0;
            break;
        }
    }
    // A file longer than the limit, or one whose read fails, sets none of its switches: the
    // warning says so, and a part of the file would set a switch set the file does not hold.
    if (ok && data.size() == MAX_FILE_SIZE && std::fgetc(f) != EOF)
        ok = false;
    std::fclose(f);
    if (!ok)
    {
        data.clear();
        if (named)
            unreadable = path;
    }
    // After a failed read data is empty, so no line is parsed. A last line without a line break
    // ends at data.size().
    size_t start = 0;
    while (start < data.size())
    {
        size_t end = data.find('\n', start);
        if (end == std::string::npos)
            end = data.size();
        parse_line(std::string_view(data).substr(start, end - start), s.file_values);
        start = end + 1;
    }
    return ok;
}

// The usual path takes a shared lock, tries overrides before file values and copies the text while
// the lock is held. Reads that find nothing loaded yet go on to the exclusive lock below.
std::optional<std::string> lookup(const char* key)
{
    if (key == nullptr)
        return std::nullopt;
    CFG_STATE& s = state();
    const LOWER_KEY lowered(key);
    const std::string_view k = lowered.view();
    {
        std::shared_lock<std::shared_mutex> lock(s.mutex);
        if (s.loaded)
        {
            if (auto it = s.overrides.find(k); it != s.overrides.end())
                return it->second;
            if (auto it = s.file_values.find(k); it != s.file_values.end())
                return it->second;
            return std::nullopt;
        }
    }
    std::optional<std::string> value;
    std::string unreadable;
    {
        std::unique_lock<std::shared_mutex> lock(s.mutex);
        // Tested again because another thread may have loaded the file between the two locks.
        if (!s.loaded)
            load(s, unreadable);
        if (auto it = s.overrides.find(k); it != s.overrides.end())
            value = it->second;
        else if (auto it = s.file_values.find(k); it != s.file_values.end())
            value = it->second;
    }
    warn_unreadable(unreadable);
    return value;
}

// Gives no value for other text, so that the caller can tell it from off and use its default.
// Blanks are not trimmed here, so a value the program set with a blank around it is not
// recognised.
std::optional<bool> parse_on_off(const std::string& value)
{
    const std::string v = lower(value);
    if (v == "on" || v == "1" || v == "true" || v == "yes")
        return true;
    if (v == "off" || v == "0" || v == "false" || v == "no")
        return false;
    return std::nullopt;
}

std::optional<int> parse_int(const std::string& value)
{
    std::string_view v(value);
    bool negative = false;
    if (!v.empty() && (v[0] == '+' || v[0] == '-'))
    {
        negative = v[0] == '-';
        v.remove_prefix(1);
    }
    int base = 10;
    // A bare 0x is too short for the prefix test, so it is read as decimal and fails at the x.
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X'))
    {
        base = 16;
        v.remove_prefix(2);
    }
    if (v.empty() || v.size() > 20)
        return std::nullopt;
    long long magnitude = 0;
    for (char c : v)
    {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        magnitude = magnitude * base + digit;
        // One more than INT_MAX is let through because -2147483648 needs that magnitude; the range
        // test after the sign refuses a positive 2147483648. Checking after each digit also keeps
        // the next multiplication within long long.
        if (magnitude > static_cast<long long>(INT_MAX) + 1)
            return std::nullopt;
    }
    const long long result = negative ? -magnitude : magnitude;
    if (result < INT_MIN || result > INT_MAX)
        return std::nullopt;
    return static_cast<int>(result);
}

std::string user_key(int number) { return "USER_INI_" + std::to_string(number); }

}  // namespace

std::vector<std::pair<std::string, std::string>> cfg_get_switch_set()
{
    CFG_STATE& s = state();
    std::vector<std::pair<std::string, std::string>> set;
    std::string unreadable;
    {
        std::unique_lock<std::shared_mutex> lock(s.mutex);
        if (!s.loaded)
            load(s, unreadable);
        set.reserve(s.overrides.size() + s.file_values.size());
        for (const auto& entry : s.overrides)
            set.push_back(entry);
        // A key in both maps is taken from overrides alone, so keys stay unique in the set.
        for (const auto& entry : s.file_values)
            if (s.overrides.find(entry.first) == s.overrides.end())
                set.push_back(entry);
    }
    warn_unreadable(unreadable);
    {
        // A switch read once answers with what it had then, whatever it has now.
        std::shared_lock<std::shared_mutex> lock(s.mutex);
        // With a=2 set now and a=1 held, the a=2 entry goes and a=1 is added; a key held without a
        // value is just removed.
        for (const auto& held : s.held)
        {
            const std::string& key = held.first;
            set.erase(std::remove_if(set.begin(), set.end(), [&key](const auto& entry) { return entry.first == key; }),
                      set.end());
            if (held.second.has_value())
                set.emplace_back(key, *held.second);
        }
    }
    // The hash maps have no fixed order and held entries were appended. Keys are unique, so
    // sorting the pairs sorts by key.
    std::sort(set.begin(), set.end());
    return set;
}

namespace
{
// The text a switch read once per process had at its first such read.
std::optional<std::string> held_value(const char* key)
{
    if (key == nullptr)
        return std::nullopt;
    CFG_STATE& s = state();
    const std::string k = lower(std::string_view(key));
    {
        std::shared_lock<std::shared_mutex> lock(s.mutex);
        if (auto it = s.held.find(k); it != s.held.end())
            return it->second;
    }
    // lookup locks the mutex itself, so no lock may be held here: one thread must not lock a
    // std::shared_mutex twice.
    const std::optional<std::string> now = lookup(key);
    // emplace leaves an existing entry alone. A switch that was not set is stored as well, so
    // setting it later does not change the answer.
    std::unique_lock<std::shared_mutex> lock(s.mutex);
    // Another thread's first read may have come first: its value holds.
    return s.held.emplace(k, now).first->second;
}
}  // namespace

bool cfg_is_on_once(const char* key, bool default_value)
{
    const auto value = held_value(key);
    if (!value)
        return default_value;
    return parse_on_off(*value).value_or(default_value);
}

// The text is held and not the number, so both once functions share one entry per key and each
// parses it in its own way.
int cfg_get_int_value_once(const char* key, int default_value)
{
    const auto value = held_value(key);
    if (!value)
        return default_value;
    return parse_int(*value).value_or(default_value);
}

bool cfg_is_on(const char* key, bool default_value)
{
    const auto value = lookup(key);
    if (!value)
        return default_value;
    return parse_on_off(*value).value_or(default_value);
}

bool cfg_is_on(const std::string& key, bool default_value) { return cfg_is_on(key.c_str(), default_value); }

int cfg_get_int_value(const char* key, int default_value)
{
    const auto value = lookup(key);
    if (!value)
        return default_value;
    return parse_int(*value).value_or(default_value);
}

int cfg_get_int_value(const std::string& key, int default_value)
{
    return cfg_get_int_value(key.c_str(), default_value);
}

std::string cfg_get_value(const char* key, const char* default_value)
{
    const auto value = lookup(key);
    if (value)
        return *value;
    return default_value != nullptr ? default_value : "";
}

std::string cfg_get_value(const std::string& key, const char* default_value)
{
    return cfg_get_value(key.c_str(), default_value);
}

bool cfg_user_ini_is_on(int number, bool default_value)
{
    // Numbers 0 to 255 pass, so 78 reads the key USER_INI_78, while 256 gives the default without
    // a lookup.
    if (number < CFG_USER_INI_FIRST || number >= CFG_USER_INI_MAX)
        return default_value;
    return cfg_is_on(user_key(number), default_value);
}

int cfg_get_user_ini_int_value(int number, int default_value)
{
    if (number < CFG_USER_INI_FIRST || number >= CFG_USER_INI_MAX)
        return default_value;
    return cfg_get_int_value(user_key(number), default_value);
}

void cfg_set_value(const char* key, const char* value)
{
    if (key == nullptr || key[0] == '\0')
        return;
    CFG_STATE& s = state();
    std::unique_lock<std::shared_mutex> lock(s.mutex);
    // This works before the first load too, as loading leaves overrides alone. A null value still
    // counts as set, so cfg_get_value then returns empty text and not the default.
    s.overrides[lower(key)] = value != nullptr ? value : "";
}

void cfg_set_on(const char* key, bool on) { cfg_set_value(key, on ? "on" : "off"); }

bool cfg_reload()
{
    CFG_STATE& s = state();
    std::string unreadable;
    bool ok;
    {
        // Clearing and loading under one lock keeps readers from seeing the old file values
        // without the overrides. Values held by the once functions stay.
        std::unique_lock<std::shared_mutex> lock(s.mutex);
        // Values set by the program live in the switch set only: a re-read drops them.
        s.overrides.clear();
        ok = load(s, unreadable);
    }
    warn_unreadable(unreadable);
    return ok;
}

void cfg_test_set_ini_file(const char* path)
{
    CFG_STATE& s = state();
    std::string unreadable;
    {
        std::unique_lock<std::shared_mutex> lock(s.mutex);
        s.has_test_path = path != nullptr;
        s.test_path = path != nullptr ? path : "";
        load(s, unreadable);
    }
    warn_unreadable(unreadable);
}

void cfg_test_clear_override(const char* key)
{
    if (key == nullptr)
        return;
    CFG_STATE& s = state();
    std::unique_lock<std::shared_mutex> lock(s.mutex);
    // The file's value shows again without a new read of the file; a key with no override changes
    // nothing.
    s.overrides.erase(lower(key));
}

void cfg_test_clear_overrides()
{
    CFG_STATE& s = state();
    std::unique_lock<std::shared_mutex> lock(s.mutex);
    s.overrides.clear();
}
