// Programmer common services: conversions, parts file, DAT dump, switches, notifications.
#include "asherbyl.h"
#include "asherbyl_test.h"
#include "asherbyl_messages.h"

#include "cfg.h"
#include "msg.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>

namespace {

// Shared helpers that turn numbers and hexadecimal texts into values and byte arrays and back,
// load a parts file, dump bytes as DAT lines, queue notifications and read configuration switches.
// The numbered switch getters all work the same way: asherbyl_test_switch_name() turns a kind and
// a number into a configuration name, decoding it from a table for every kind but the plain
// boolean, and an empty name makes the getter return the caller's default without a configuration
// lookup. The notification list and its mutex are the only state here that changes between calls.
constexpr int N_BOOLEANS = 16;
// Sizes the four name tables below and bounds the index in asherbyl_test_switch_name(). Raising it
// without adding strings would leave null entries that pass the range check and are then turned
// into std::string, which is undefined behaviour.
constexpr int N_HIDDEN = 8;
constexpr unsigned long MAX_PARTS_FILE_BYTES = 64ul * 1024 * 1024;

// Names of the hidden switches, encoded (ASHERBYL_SECURITY).
const char* const s_hidden_booleans[N_HIDDEN] = {
    "2C04072E1016E2E9F1F5FDCBDFD8D2A0ADBD85D1",
    "2C04072E1016E2E9F1F5FDCBDFD8D2A0ADBD85D0",
    "2C04072E1016E2E9F1F5FDCBDFD8D2A0ADBD85D3",
    "2C04072E1016E2E9F1F5FDCBDFD8D2A0ADBD85D2",
    "2C04072E1016E2E9F1F5FDCBDFD8D2A0ADBD85D5",
    "2C04072E1016E2E9F1F5FDCBDFD8D2A0ADBD85D4",
    "2C04072E1016E2E9F1F5FDCBDFD8D2A0ADBD85D7",
    "2C04072E1016E2E9F1F5FDCBDFD8D2A0ADBD85D6",
};
const char* const s_hidden_integers[N_HIDDEN] = {
    "2C04072E1016E2E9F1F5FDC0DEC3DBA2A9A185D1",
    "2C04072E1016E2E9F1F5FDC0DEC3DBA2A9A185D0",
    "2C04072E1016E2E9F1F5FDC0DEC3DBA2A9A185D3",
    "2C04072E1016E2E9F1F5FDC0DEC3DBA2A9A185D2",
    "2C04072E1016E2E9F1F5FDC0DEC3DBA2A9A185D5",
    "2C04072E1016E2E9F1F5FDC0DEC3DBA2A9A185D4",
    "2C04072E1016E2E9F1F5FDC0DEC3DBA2A9A185D7",
    "2C04072E1016E2E9F1F5FDC0DEC3DBA2A9A185D6",
};
const char* const s_timed_booleans[N_HIDDEN] = {
    "2C04072E0C16EBE8F0C4D1DED9C3DDAD93E3",
    "2C04072E0C16EBE8F0C4D1DED9C3DDAD93E2",
    "2C04072E0C16EBE8F0C4D1DED9C3DDAD93E1",
    "2C04072E0C16EBE8F0C4D1DED9C3DDAD93E0",
    "2C04072E0C16EBE8F0C4D1DED9C3DDAD93E7",
    "2C04072E0C16EBE8F0C4D1DED9C3DDAD93E6",
    "2C04072E0C16EBE8F0C4D1DED9C3DDAD93E5",
    "2C04072E0C16EBE8F0C4D1DED9C3DDAD93E4",
};
// Second set of names for the timed switches, chosen by alternate_name in
// get_encrypted_timing_boolean(). Number n selects entry n in either table, so the order of
// entries matters.
const char* const s_timed_booleans_alt[N_HIDDEN] = {
    "2C04072E0C16EBE8F0C4D1DED9C3DDAD93E38580849B",
    "2C04072E0C16EBE8F0C4D1DED9C3DDAD93E28580849B",
    "2C04072E0C16EBE8F0C4D1DED9C3DDAD93E18580849B",
    "2C04072E0C16EBE8F0C4D1DED9C3DDAD93E08580849B",
    "2C04072E0C16EBE8F0C4D1DED9C3DDAD93E78580849B",
    "2C04072E0C16EBE8F0C4D1DED9C3DDAD93E68580849B",
    "2C04072E0C16EBE8F0C4D1DED9C3DDAD93E58580849B",
    "2C04072E0C16EBE8F0C4D1DED9C3DDAD93E48580849B",
};

// Guards s_notifications; hold it for every read or write of the list.
std::mutex s_notification_mutex;
std::vector<ASHERBYL_NOTIFICATION> s_notifications;

// On/off text of a switch: 1 on, 0 off, -1 neither.
int parse_on_off(std::string text)
{
    // The text is taken by value so it can be lowered in place. The cast to unsigned char is
    // needed because std::tolower is undefined for negative values other than EOF.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text == "on" || text == "1" || text == "true" || text == "yes")
        return 1;
    if (text == "off" || text == "0" || text == "false" || text == "no")
        return 0;
    return -1;
}

std::string trim(const std::string& s)
{
    const char* ws = " \t\r\n\v\f";
    const auto b = s.find_first_not_of(ws);
    // Blank or empty input must leave here, because the substr below would otherwise start at npos
    // and throw.
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long days_from_civil(int y, unsigned m, unsigned d)
{
    // January and February count as the end of the previous year, so a leap day is the last day of
    // the counting year and needs no special case below.
    y -= m <= 2;
    // Integer division truncates toward zero; subtracting 399 first makes it round down for
    // negative years, which keeps yoe within 0 to 399.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months are renumbered from March = 0 to February = 11, and (153 * month + 2) / 5 gives the
    // days before each one: 0 for March, 31 for April, 306 for January.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days, and 719468 moves the origin from 0000-03-01 to 1970-01-01.
    // For 1970-01-01 itself, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080, so 584388 +
    // 135080 - 719468 = 0.
    return era * 146097 + static_cast<long>(doe) - 719468;
}

// Accepts exactly eight digits, year, month and day, such as 20240229. *day is written only on
// success. The length and digit checks come first so that std::stoi cannot throw.
bool parse_date(const std::string& text, long* day)
{
    if (text.size() != 8)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    const int y = std::stoi(text.substr(0, 4));
    const unsigned m = static_cast<unsigned>(std::stoi(text.substr(4, 2)));
    const unsigned d = static_cast<unsigned>(std::stoi(text.substr(6, 2)));
    // February is listed with 29 days; the leap test below then turns down 29 February in ordinary
    // years, so 20240229 passes and 20230229 does not.
    static const unsigned month_days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12 || d < 1 || d > month_days[m - 1])
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (m == 2 && d == 29 && !leap)
        return false;
    *day = days_from_civil(y, m, d);
    return true;
}

long today()
{
    // Uses the local calendar date, so a timed switch changes state at local midnight rather than
    // at midnight UTC.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return days_from_civil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                           static_cast<unsigned>(local.tm_mday));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Numbers and hexadecimal texts
// ---------------------------------------------------------------------------------------

std::uint32_t ASHERBYL::convert_string_to_dword(const std::string& text, bool no_empty, bool* ok)
{
    // Empty text counts as 0 and is an error only with no_empty. A 0x or 0X prefix selects base
    // 16, anything else is decimal: "10" gives 10 and "0x10" gives 16. Signs and blanks are
    // refused.
    bool valid = true;
    std::uint64_t value = 0;
    if (text.empty()) {
        valid = !no_empty;
    } else {
        const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        const std::size_t first = hex ? 2 : 0;
        const unsigned base = hex ? 16 : 10;
        for (std::size_t i = first; i < text.size() && valid; ++i) {
            const int v = asherbyl_hex_digit(text[i]);
            // The digit helper also accepts A to F, so the comparison with base is what refuses
            // them in decimal text.
            if (v < 0 || static_cast<unsigned>(v) >= base) {
                valid = false;
                break;
            }
            value = value * base + static_cast<unsigned>(v);
            // Checked after every digit, so value is at most 0xFFFFFFFF before the next step and
            // the 64-bit product cannot wrap. "4294967295" passes and "4294967296" fails.
            if (value > 0xFFFFFFFFull)
                valid = false;
        }
    }
    if (ok != nullptr)
        *ok = valid;
    if (!valid) {
        // The error is posted only when the caller gave no ok pointer; a caller that passes one
        // gets a silent failure and has to look at *ok, since 0 is also a valid result.
        if (ok == nullptr)
            asherbyl_post_error(ASHERBYL_MSG_INVALID_NUMBER, text);
        return 0;
    }
    return static_cast<std::uint32_t>(value);
}

std::string ASHERBYL::convert_dword_to_hex_string(std::uint32_t value, std::uint32_t count, bool prefix)
{
    // A count outside 1 to 8 gives an empty string, without even the prefix. Digits above count
    // are dropped: 0x1234 gives "34" for count 2 and "001234" for count 6.
    if (count == 0 || count > 8)
        return {};
    static const char digits[] = "0123456789ABCDEF";
    std::string out(count, '0');
    for (std::uint32_t i = 0; i < count; ++i)
        out[count - 1 - i] = digits[(value >> (4 * i)) & 0xFu];
    return prefix ? "0x" + out : out;
}

unsigned char* ASHERBYL::convert_hex_string_to_byte_array(const std::string& text, unsigned min_bits,
                                                          unsigned* n_bytes, bool little_endian, bool* ok)
{
    // Both outputs are set to their failure values first, so each early return below leaves a
    // count of 0 and *ok false next to the null pointer.
    if (n_bytes != nullptr)
        *n_bytes = 0;
    if (ok != nullptr)
        *ok = false;
    std::size_t first = 0;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        first = 2;
    std::string digits;
    digits.reserve(text.size());
    for (std::size_t i = first; i < text.size(); ++i) {
        // Underscores may separate digits anywhere after the prefix; other characters that are not
        // hexadecimal digits fail the whole conversion.
        if (text[i] == '_')
            continue;
        if (asherbyl_hex_digit(text[i]) < 0)
            return nullptr;
        digits.push_back(text[i]);
    }
    if (digits.empty() || digits.size() / 2 > 0x10000000u)
        return nullptr;
    // A leading zero completes an odd digit count without changing the value, so "123" becomes 01
    // 23.
    if (digits.size() % 2)
        digits.insert(digits.begin(), '0');
    const std::size_t n_digit_bytes = digits.size() / 2;
    const std::size_t n_min = (static_cast<std::size_t>(min_bits) + 7) / 8;
    const std::size_t n = n_digit_bytes > n_min ? n_digit_bytes : n_min;
    // The array is zero-filled, which supplies the padding when min_bits asks for more bytes than
    // the digits give. The caller owns it and must release it with delete[].
    auto* out = new unsigned char[n]();
    // Pair p (counted from the most significant) is byte (n_digit_bytes - 1 - p) of the
    // little-endian number.
    for (std::size_t p = 0; p < n_digit_bytes; ++p) {
        const auto v =
            static_cast<unsigned char>(asherbyl_hex_digit(digits[2 * p]) * 16 + asherbyl_hex_digit(digits[2 * p + 1]));
        const std::size_t le_index = n_digit_bytes - 1 - p;
        // Padding goes at the most significant end in both orders. "123" with min_bits 32 yields
        // 23 01 00 00 in little-endian order and 00 00 01 23 otherwise.
        out[little_endian ? le_index : n - 1 - le_index] = v;
    }
    if (n_bytes != nullptr)
        *n_bytes = static_cast<unsigned>(n);
    if (ok != nullptr)
        *ok = true;
    return out;
}

std::string ASHERBYL::convert_byte_array_to_hex_string(const unsigned char* data, unsigned n_bytes,
                                                       bool most_significant_first, bool prefix)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out = prefix ? "0x" : "";
    // Null data yields just the prefix, or an empty string without one, whatever n_bytes says.
    if (data == nullptr)
        return out;
    out.reserve(out.size() + 2ull * n_bytes);
    for (unsigned i = 0; i < n_bytes; ++i) {
        // With most_significant_first the array is read from its last byte, so the bytes 23 01
        // print as "0123"; otherwise they print as "2301".
        const unsigned char b = data[most_significant_first ? n_bytes - 1 - i : i];
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0xF]);
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------

unsigned char* ASHERBYL::read_pgm_parts(const std::string& path, unsigned long& size)
{
    // On failure size stays 0 and the result is null. An empty file that reads successfully also
    // has size 0 but a non-null result, so test the pointer.
    size = 0;
    std::string contents;
    if (!asherbyl_read_input_file(path, MAX_PARTS_FILE_BYTES, &contents))
        return nullptr;
    // The extra byte holds a terminating zero so the contents can be used as a C string; it is not
    // counted in size. The caller releases the array with delete[].
    auto* out = new unsigned char[contents.size() + 1];
    std::memcpy(out, contents.data(), contents.size());
    out[contents.size()] = 0;
    size = static_cast<unsigned long>(contents.size());
    return out;
}

bool ASHERBYL::print_dat_file(FILE* file, const unsigned char* data, unsigned n_bytes, unsigned bytes_per_line,
                              const char* title)
{
    if (file == nullptr || (data == nullptr && n_bytes != 0))
        return false;
    // Any other width falls back to 2 instead of failing. The limit of 16 also protects line,
    // which has room for 32 digits and the newline.
    if (bytes_per_line != 1 && bytes_per_line != 2 && bytes_per_line != 4 && bytes_per_line != 8 &&
        bytes_per_line != 16)
        bytes_per_line = 2;
    bool good = std::fprintf(file, "# %s\n", title != nullptr ? title : "") >= 0;
    static const char digits[] = "0123456789ABCDEF";
    char line[2 * 16 + 2];
    for (unsigned at = 0; at < n_bytes && good; at += bytes_per_line) {
        const unsigned group = (n_bytes - at < bytes_per_line) ? n_bytes - at : bytes_per_line;
        unsigned pos = 0;
        for (unsigned i = 0; i < group; ++i) {
            // Each line prints its group last byte first, so a group reads as one little-endian
            // number. Bytes 01 02 03 at two per line give "0201" and then "03", the short last
            // line being left unpadded.
            const unsigned char b = data[at + group - 1 - i];
            line[pos++] = digits[b >> 4];
            line[pos++] = digits[b & 0xF];
        }
        line[pos++] = '\n';
        good = std::fwrite(line, 1, pos, file) == pos;
    }
    return good && !std::ferror(file);
}

// ---------------------------------------------------------------------------------------
// Notifications
// ---------------------------------------------------------------------------------------

bool ASHERBYL::send_auto_email_file(const std::vector<ASHERBYL_INI_EMAIL_ADDR_ENUM>& recipients,
                                    const std::string& subject, const std::string& body, bool urgent,
                                    const std::string& reply_to, const std::vector<std::string>& attachments)
{
    // An empty recipient list is the only case that returns false. A notification whose recipients
    // resolve to no address is still recorded and returns true.
    if (recipients.empty())
        return false;
    ASHERBYL_NOTIFICATION n;
    for (ASHERBYL_INI_EMAIL_ADDR_ENUM kind : recipients) {
        // Kinds outside the enumeration add no addresses, though they remain in the recipients
        // stored with the notification.
        if (kind < 0 || kind >= ASHERBYL_INI_EMAIL_ADDR_MAX)
            continue;
        const std::string list = cfg_get_value("pgm_auto_email_" + std::to_string(static_cast<int>(kind)), "");
        std::size_t from = 0;
        // A separator at the very end leaves from equal to list.size(), which substr accepts; the
        // empty piece is then dropped. " a; b," therefore gives "a" and "b".
        while (from <= list.size()) {
            const std::size_t to = list.find_first_of(",;", from);
            const std::string one = trim(list.substr(from, to == std::string::npos ? std::string::npos : to - from));
            if (!one.empty())
                n.addresses.push_back(one);
            if (to == std::string::npos)
                break;
            from = to + 1;
        }
    }
    n.recipients = recipients;
    n.subject = subject;
    n.body = body;
    n.urgent = urgent;
    n.reply_to = reply_to;
    n.attachments = attachments;
    msg_local_debug("ASHERBYL", 1, "notification \"%s\" to %zu address(es)", subject.c_str(), n.addresses.size());
    // The lock is taken only after the configuration lookups and the debug message, so it covers
    // nothing but the append.
    std::lock_guard<std::mutex> lock(s_notification_mutex);
    s_notifications.push_back(std::move(n));
    return true;
}

std::vector<ASHERBYL_NOTIFICATION> asherbyl_test_get_notifications()
{
    // The returned copy is built before the guard is destroyed, so later sends or clears do not
    // affect it.
    std::lock_guard<std::mutex> lock(s_notification_mutex);
    return s_notifications;
}

void asherbyl_test_clear_notifications()
{
    std::lock_guard<std::mutex> lock(s_notification_mutex);
    s_notifications.clear();
}

// ---------------------------------------------------------------------------------------
// Switches
// ---------------------------------------------------------------------------------------

std::string asherbyl_test_switch_name(ASHERBYL_SWITCH_KIND kind, int number)
{
    // A negative number, one past the end of its table or an unknown kind gives an empty name,
    // which the getters treat as "use the default".
    if (number < 0)
        return {};
    switch (kind) {
    case ASHERBYL_SWITCH_BOOLEAN:
        return number < N_BOOLEANS ? "PGM_INI_BOOLEAN_" + std::to_string(number) : std::string();
    case ASHERBYL_SWITCH_HIDDEN_BOOLEAN:
        return number < N_HIDDEN ? ASHERBYL_SECURITY::decode_string_data_string(s_hidden_booleans[number])
                                 : std::string();
    case ASHERBYL_SWITCH_HIDDEN_INTEGER:
        return number < N_HIDDEN ? ASHERBYL_SECURITY::decode_string_data_string(s_hidden_integers[number])
                                 : std::string();
    case ASHERBYL_SWITCH_TIMED_BOOLEAN:
        return number < N_HIDDEN ? ASHERBYL_SECURITY::decode_string_data_string(s_timed_booleans[number])
                                 : std::string();
    case ASHERBYL_SWITCH_TIMED_BOOLEAN_ALTERNATE:
        return number < N_HIDDEN ? ASHERBYL_SECURITY::decode_string_data_string(s_timed_booleans_alt[number])
                                 : std::string();
    }
    return {};
}

bool ASHERBYL_INI::get_boolean(int number, bool default_value)
{
    const std::string name = asherbyl_test_switch_name(ASHERBYL_SWITCH_BOOLEAN, number);
    return name.empty() ? default_value : cfg_is_on(name, default_value);
}

bool ASHERBYL_INI::get_encrypted_boolean(int number, bool default_value)
{
    const std::string name = asherbyl_test_switch_name(ASHERBYL_SWITCH_HIDDEN_BOOLEAN, number);
    return name.empty() ? default_value : cfg_is_on(name, default_value);
}

int ASHERBYL_INI::get_encrypted_integer(int number, int default_value)
{
    const std::string name = asherbyl_test_switch_name(ASHERBYL_SWITCH_HIDDEN_INTEGER, number);
    return name.empty() ? default_value : cfg_get_int_value(name, default_value);
}

bool ASHERBYL_INI::get_encrypted_timing_boolean(int number, bool default_value, bool report_expiry,
                                                bool alternate_name, bool* expired, int* days_left)
{
    // Outputs start as not expired with -1 days, and -1 remains whenever no end date was applied:
    // switch unset, value not understood, or no date given.
    if (expired != nullptr)
        *expired = false;
    if (days_left != nullptr)
        *days_left = -1;
    const std::string name = asherbyl_test_switch_name(
        alternate_name ? ASHERBYL_SWITCH_TIMED_BOOLEAN_ALTERNATE : ASHERBYL_SWITCH_TIMED_BOOLEAN, number);
    if (name.empty())
        return default_value;
    const std::string text = trim(cfg_get_value(name, ""));
    if (text.empty())
        return default_value;
    const std::size_t at = text.find('@');
    // The value is an on/off word, optionally followed by '@' and the last valid day, as in
    // "on@20240229". Without '@', at is npos and substr takes the whole text.
    const int on = parse_on_off(trim(text.substr(0, at)));
    if (on < 0)
        return default_value;
    if (at == std::string::npos)
        return on == 1;
    long last_day = 0;
    if (!parse_date(trim(text.substr(at + 1)), &last_day))
        return default_value;
    // The last day itself still counts: left is 1 on that day and 0 on the next, when the switch
    // is expired.
    const long left = last_day - today() + 1;
    if (left <= 0) {
        if (expired != nullptr)
            *expired = true;
        if (days_left != nullptr)
            *days_left = 0;
        // Only a switch that was on is worth a warning; one that was off has the same result after
        // its date.
        if (report_expiry && on == 1)
            asherbyl_post_warning(ASHERBYL_MSG_SWITCH_EXPIRED, number);
        // An expired switch is false even when default_value is true.
        return false;
    }
    if (days_left != nullptr)
        *days_left = static_cast<int>(left);
    return on == 1;
}

std::string ASHERBYL_INI::get_general_ini(const std::string& key, bool key_is_encoded, bool to_upper)
{
    // An encoded key that does not decode gives an empty name, and the result is then an empty
    // string with no lookup.
    const std::string name = key_is_encoded ? ASHERBYL_SECURITY::decode_string_data_string(key) : key;
    if (name.empty())
        return {};
    std::string text = cfg_get_value(name, "");
    if (to_upper)
        for (char& c : text)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// ---------------------------------------------------------------------------------------
// Encoded texts
// ---------------------------------------------------------------------------------------

std::string ASHERBYL_SECURITY::decode_string_data_string(const std::string& encoded)
{
    if (encoded.size() % 2)
        return {};
    std::string out;
    out.reserve(encoded.size() / 2);
    for (std::size_t i = 0; i < encoded.size() / 2; ++i) {
        const int hi = asherbyl_hex_digit(encoded[2 * i]);
        const int lo = asherbyl_hex_digit(encoded[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return {};
        // Character i is XORed with the low byte of 0x5C + 7 * i, the same operation
        // encode_string_data_string() applies, so each function undoes the other. "AA" encodes as
        // "1D22": 0x41 ^ 0x5C = 0x1D, then 0x41 ^ 0x63 = 0x22.
        const auto c = static_cast<char>((hi * 16 + lo) ^ ((0x5C + 7 * i) & 0xFF));
        // A zero character rejects the whole text, so a string with an embedded zero can be
        // encoded but does not decode back.
        if (c == '\0')
            return {};
        out.push_back(c);
    }
    return out;
}

std::string ASHERBYL_SECURITY::encode_string_data_string(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(2 * text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The inner cast keeps characters above 0x7F from being sign-extended before the XOR.
        const auto v = static_cast<unsigned char>(static_cast<unsigned char>(text[i]) ^ ((0x5C + 7 * i) & 0xFF));
        out.push_back(digits[v >> 4]);
        out.push_back(digits[v & 0xF]);
    }
    return out;
}
