// String and number helpers of garrowy.
#include "gen.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>

namespace {

// Works on ASCII only and ignores the locale: bytes of 0x80 and above pass through unchanged.
inline char ascii_upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline char ascii_lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Value of a digit character in bases up to 36, or 99 when it is no digit.
inline int digit_value(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    return 99;
}

// Above 3 every prime is one below or one above a multiple of 6, so the loop tries only 5, 7, 11,
// 13 and so on, up to the square root.
bool is_prime(std::uint64_t n)
{
    if (n < 2) {
        return false;
    }
    if (n < 4) {
        return true;
    }
    if (n % 2 == 0 || n % 3 == 0) {
        return false;
    }
    for (std::uint64_t i = 5; i * i <= n; i += 6) {
        if (n % i == 0 || n % (i + 2) == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

void gen_toupper(std::string& text)
{
    for (auto& c : text) {
        c = ascii_upper(c);
    }
}

void gen_tolower(std::string& text)
{
    for (auto& c : text) {
        c = ascii_lower(c);
    }
}

// Null sorts before every string, even an empty one, and two nulls are equal. Bytes compare as
// unsigned, so those above 0x7F come after ASCII.
int gen_stricmp(const char* a, const char* b)
{
    if (a == b) {
        return 0;
    }
    if (a == nullptr) {
        return -1;
    }
    if (b == nullptr) {
        return 1;
    }
    for (;; ++a, ++b) {
        const unsigned char ca = static_cast<unsigned char>(ascii_lower(*a));
        const unsigned char cb = static_cast<unsigned char>(ascii_lower(*b));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
        if (ca == 0) {
            return 0;
        }
    }
}

std::size_t gen_strlen(const char* text)
{
    return text == nullptr ? 0 : std::strlen(text);
}

// `dst` needs room for max_chars + 1 bytes. The result is always terminated and isn't padded with
// zeros; a null source gives an empty string.
char* gen_strncpy(char* dst, const char* src, std::size_t max_chars)
{
    if (dst == nullptr) {
        return dst;
    }
    std::size_t n = 0;
    if (src != nullptr) {
        while (n < max_chars && src[n] != '\0') {
            dst[n] = src[n];
            ++n;
        }
    }
    dst[n] = '\0';
    return dst;
}

std::string gen_remove_leading_and_trailing_white_spaces(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && is_space(text[first])) {
        ++first;
    }
    // For text that is all white space `last` already equals `first`, and the result is empty.
    while (last > first && is_space(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

std::uint64_t gen_local_strtoQWORD(const char* text, char** end, int base)
{
    // Set first, so that each failing return reports that nothing was consumed. A minus sign isn't
    // accepted and ends up there too.
    if (end != nullptr) {
        *end = const_cast<char*>(text);
    }
    if (text == nullptr || base < 0 || base == 1 || base > 36) {
        return 0;
    }
    const char* p = text;
    while (is_space(*p)) {
        ++p;
    }
    if (*p == '+') {
        ++p;
    }
    // "0x" counts as a prefix only before a hex digit; otherwise the "0" alone is the number. The
    // short-circuit keeps p[2] from being read beyond the terminator.
    const bool hex_prefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_value(p[2]) < 16;
    if (base == 0) {
        if (hex_prefix) {
            base = 16;
            p += 2;
        } else if (p[0] == '0') {
            // The leading 0 is left in place as a digit, so that a plain "0" still parses. "017"
            // gives 15.
            base = 8;
        } else {
            base = 10;
        }
    } else if (base == 16 && hex_prefix) {
        p += 2;
    }
    std::uint64_t value = 0;
    bool overflow = false;
    const char* digits = p;
    for (; digit_value(*p) < base; ++p) {
        const std::uint64_t d = static_cast<std::uint64_t>(digit_value(*p));
        // Rearranged so that nothing wraps. For 18446744073709551616 the last step has value
        // 1844674407370955161 and d 6; the limit is 1844674407370955160, so it overflows.
        if (value > (UINT64_MAX - d) / static_cast<std::uint64_t>(base)) {
            // The loop goes on, so `end` still lands after the last digit.
            overflow = true;
        } else {
            value = value * static_cast<std::uint64_t>(base) + d;
        }
    }
    if (p == digits) {
        return 0;
    }
    if (end != nullptr) {
        *end = const_cast<char*>(p);
    }
    return overflow ? UINT64_MAX : value;
}

int gen_local_atoi(const char* text)
{
    if (text == nullptr) {
        return 0;
    }
    const char* p = text;
    while (is_space(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Once past 2^31 further digits are skipped, which keeps the long long from overflowing.
        // The clamps below then give INT_MAX or INT_MIN.
        if (value <= static_cast<long long>(INT_MAX) + 1) {
            value = value * 10 + (*p - '0');
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

double gen_local_atof(const char* text)
{
    if (text == nullptr) {
        return 0.0;
    }
    const char* p = text;
    while (is_space(*p)) {
        ++p;
    }
    // from_chars() takes neither white space nor a plus sign, so both are skipped here. "+-5"
    // keeps its plus and gives 0.
    if (*p == '+' && p[1] != '-' && p[1] != '+') {
        ++p;
    }
    const char* e = p + std::strlen(p);
    double value = 0.0;
    const auto result = std::from_chars(p, e, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) {
        return 0.0;
    }
    // Out of range: from_chars leaves the value alone; give the saturated value as strtod does.
    if (result.ec == std::errc::result_out_of_range) {
        errno = 0;
        // Only the matched characters are copied, which also gives strtod() the terminator it
        // needs.
        return std::strtod(std::string(p, result.ptr).c_str(), nullptr);
    }
    return value;
}

// Only radix 10 has a sign; other radixes show the 32-bit pattern, so -1 in 16 gives "FFFFFFFF".
// The buffer needs up to 33 bytes, for 32 binary digits and the terminator.
char* gen_itoa(int value, char* buffer, int radix)
{
    if (buffer == nullptr) {
        return buffer;
    }
    if (radix < 2 || radix > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    char tmp[40];
    int n = 0;
    bool negative = false;
    std::uint32_t u;
    if (radix == 10 && value < 0) {
        negative = true;
        // Widened before negating, because -INT_MIN doesn't fit an int.
        u = static_cast<std::uint32_t>(-(static_cast<long long>(value)));
    } else {
        u = static_cast<std::uint32_t>(value);
    }
    // Runs at least once, so 0 gives "0". The digits come out lowest first and are reversed below.
    do {
        tmp[n++] = digits[u % static_cast<std::uint32_t>(radix)];
        u /= static_cast<std::uint32_t>(radix);
    } while (u != 0);
    int out = 0;
    if (negative) {
        buffer[out++] = '-';
    }
    while (n > 0) {
        buffer[out++] = tmp[--n];
    }
    buffer[out] = '\0';
    return buffer;
}

std::uint64_t gen_hash_next_size(std::uint64_t requested)
{
    // Trial division stays cheap up to 2^40; beyond that any odd size not below the request
    // serves just as well.
    constexpr std::uint64_t prime_limit = std::uint64_t(1) << 40;
    if (requested <= 2) {
        return 2;
    }
    if (requested > prime_limit) {
        return (requested | 1u) == UINT64_MAX ? UINT64_MAX : (requested | 1u);
    }
    // Starts odd and steps by 2, passing over even numbers. A request that is itself prime is
    // returned unchanged.
    std::uint64_t n = requested | 1u;
    while (!is_prime(n)) {
        n += 2;
    }
    return n;
}
