/*
 * Keeps a quantity as a 64-bit count and a unit whose number gives both its kind and its scale,
 * neighbours within a kind being a factor of 1000 apart. Text goes through parse, which works on a
 * 128-bit mantissa and a count of decimals and yields either a legal pair or a failure stored as
 * TU_NONE. Text output and rounded picoseconds go through convert in long double, while sums,
 * ordering and picoseconds of coarser time units stay in integers and so are exact. Failure
 * travels as a value: an illegal BIG_TIME, an empty string or BIG_ILLEGAL_TSM_DELAY.
 */
#include "big_time.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

struct UNIT_NAME
{
    const char* text;
    BIG_TIME::TIME_UNIT unit;
};

// Serves both directions: find_unit ignores case when reading, and get_unit_string returns exactly
// the spelling given here. No two names may differ only in case, or the earlier one would win.
const UNIT_NAME k_units[] = {
    {"fs", BIG_TIME::TU_FS},   {"ps", BIG_TIME::TU_PS},   {"ns", BIG_TIME::TU_NS},   {"us", BIG_TIME::TU_US},
    {"ms", BIG_TIME::TU_MS},   {"s", BIG_TIME::TU_S},     {"Hz", BIG_TIME::TU_HZ},   {"kHz", BIG_TIME::TU_KHZ},
    {"MHz", BIG_TIME::TU_MHZ}, {"GHz", BIG_TIME::TU_GHZ}, {"bps", BIG_TIME::TU_BPS}, {"kbps", BIG_TIME::TU_KBPS},
    {"Mbps", BIG_TIME::TU_MBPS}, {"Gbps", BIG_TIME::TU_GBPS},
};

// The three range tests rely on the enumerators of a kind being consecutive and ordered from
// smallest to largest; the scaling loops step through units on the same assumption.
bool is_time_unit(BIG_TIME::TIME_UNIT unit)
{
    return unit >= BIG_TIME::TU_FS && unit <= BIG_TIME::TU_S;
}

bool is_frequency_unit(BIG_TIME::TIME_UNIT unit)
{
    return unit >= BIG_TIME::TU_HZ && unit <= BIG_TIME::TU_GHZ;
}

bool is_data_rate_unit(BIG_TIME::TIME_UNIT unit)
{
    return unit >= BIG_TIME::TU_BPS && unit <= BIG_TIME::TU_GBPS;
}

// 0 time, 1 frequency, 2 data rate, -1 none.
int kind_of(BIG_TIME::TIME_UNIT unit)
{
    return is_time_unit(unit) ? 0 : is_frequency_unit(unit) ? 1 : is_data_rate_unit(unit) ? 2 : -1;
}

// A fixed set of characters, so the result does not depend on the locale as std::isspace does.
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The smallest unit of the kind of `unit`.
BIG_TIME::TIME_UNIT smallest_of_kind(BIG_TIME::TIME_UNIT unit)
{
    return is_time_unit(unit) ? BIG_TIME::TU_FS : is_frequency_unit(unit) ? BIG_TIME::TU_HZ : BIG_TIME::TU_BPS;
}

// Exponent of ten of one `unit` in seconds or in hertz.
int unit_exponent(BIG_TIME::TIME_UNIT unit)
{
    // Each step in the enumeration is three powers of ten: TU_FS gives 3 * (1 - 6) = -15 and
    // TU_GHZ gives 3 * (10 - 7) = 9.
    if (is_time_unit(unit))
        return 3 * (static_cast<int>(unit) - BIG_TIME::TU_S);
    return is_frequency_unit(unit) ? 3 * (static_cast<int>(unit) - BIG_TIME::TU_HZ)
                                   : 3 * (static_cast<int>(unit) - BIG_TIME::TU_BPS);
}

// Matches `letters` (length `n`, any case) against the unit names.
BIG_TIME::TIME_UNIT find_unit(const char* letters, std::size_t n)
{
    for (const UNIT_NAME& u : k_units)
    {
        // Equal length is required first, so "s" cannot match the start of a longer name and the
        // loop below stays inside both texts.
        if (std::strlen(u.text) != n)
            continue;
        bool same = true;
        for (std::size_t i = 0; i < n && same; ++i)
            same = std::tolower(static_cast<unsigned char>(letters[i])) ==
                   std::tolower(static_cast<unsigned char>(u.text[i]));
        if (same)
            return u.unit;
    }
    return BIG_TIME::TU_NONE;
}

// Significant digits kept of a number; more cannot fit 64 bits in any unit.
constexpr int k_max_digits = 36;

// Reads the text; false when it is malformed or the value does not fit.
bool parse(const char* text, BIG_TIME::TIME_UNIT default_unit, bool strict, std::int64_t& value,
           BIG_TIME::TIME_UNIT& unit)
{
    if (text == nullptr)
        return false;
    const char* p = text;
    while (is_blank(*p))
        ++p;

    bool negative = false;
    // Takes one sign at most and steps past it either way; a second sign or a blank after it then
    // fails the digit check.
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';

    // The number is mantissa * 10^-fraction_digits.
    __int128 mantissa = 0;
    int digits = 0;                  // significant digits in mantissa
    long long fraction_digits = 0;   // decimals applied to mantissa
    long long pending_zeros = 0;     // zero decimals not applied yet
    bool any_digit = false;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
    {
        any_digit = true;
        // Leading zeros are not counted as digits, so a long run of them before 42 does not reach
        // the limit.
        if (mantissa == 0 && *p == '0')
            continue;
        if (++digits > k_max_digits)
            return false;
        mantissa = mantissa * 10 + (*p - '0');
    }
    if (*p == '.')
    {
        for (++p; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        {
            any_digit = true;
            if (*p == '0')
            {
                // Zeros are held back until a nonzero digit follows, so trailing ones never force
                // a smaller unit: "2.500000 ns" becomes 2500 ps, not 2500000 fs.
                ++pending_zeros;
                continue;
            }
            if (mantissa != 0)
            {
                // The held zeros now count, plus the new digit: for "1.05" digits goes from 1 to
                // 3. Capping the zeros keeps the int sum from overflowing, and the limit is
                // checked before the mantissa is multiplied.
                digits += static_cast<int>(pending_zeros > k_max_digits ? k_max_digits + 1 : pending_zeros) + 1;
                if (digits > k_max_digits)
                    return false;
                for (long long i = 0; i < pending_zeros; ++i)
                    mantissa *= 10;
            }
            else
            {
                // Zeros before the first significant digit only move the point: "0.0000001" gives
                // mantissa 1 with seven decimals.
                digits = 1;
            }
            mantissa = mantissa * 10 + (*p - '0');
            fraction_digits += pending_zeros + 1;
            pending_zeros = 0;
            if (fraction_digits > 1000000)
                return false;
        }
    }
    if (!any_digit)
        return false;

    while (is_blank(*p))
        ++p;
    const char* letters = p;
    while (std::isalpha(static_cast<unsigned char>(*p)))
        ++p;
    // The default applies only when no letters follow the number; letters that match no name make
    // the text illegal even if a default was given.
    unit = default_unit;
    if (p != letters)
        unit = find_unit(letters, static_cast<std::size_t>(p - letters));
    if (kind_of(unit) < 0)
        return false;
    if (strict)
    {
        while (is_blank(*p))
            ++p;
        if (*p != '\0')
            return false;
    }

    // Keep a fraction exactly by moving to smaller units.
    const BIG_TIME::TIME_UNIT smallest = smallest_of_kind(unit);
    // Each unit step absorbs three decimals, and may overshoot: "1.5 GHz" is 15 with one decimal,
    // becomes MHz with -2, and the next loop multiplies by 100 to give 1500.
    while (fraction_digits > 0 && unit != smallest)
    {
        unit = static_cast<BIG_TIME::TIME_UNIT>(unit - 1);
        fraction_digits -= 3;
    }
    for (; fraction_digits < 0; ++fraction_digits)
        mantissa *= 10;  // at most 100 times 36 digits: fits 127 bits
    if (fraction_digits > 0)
    {
        // A mantissa of at most 36 digits over 10^39 or more rounds to zero, and 10^38 is the
        // largest power of ten a signed 128-bit divisor can hold.
        if (fraction_digits > 38)
        {
            mantissa = 0;
        }
        else
        {
            __int128 divisor = 1;
            for (long long i = 0; i < fraction_digits; ++i)
                divisor *= 10;
            // Adding half the divisor rounds to the nearest. The sign is applied later, so halves
            // move away from zero: "0.5 Hz" gives 1 and "-0.5 Hz" gives -1.
            mantissa = (mantissa + divisor / 2) / divisor;
        }
    }
    // Checked after rounding, since rounding up can itself pass the limit, as
    // 9223372036854775.8075 ps does in fs.
    if (mantissa > static_cast<__int128>(INT64_MAX))
        return false;
    value = static_cast<std::int64_t>(negative ? -mantissa : mantissa);
    return true;
}

// The value of `value` units of `from` in units of `to`, converting between
// time and frequency; false when there is no finite result.
bool convert(std::int64_t value, BIG_TIME::TIME_UNIT from, BIG_TIME::TIME_UNIT to, long double& result)
{
    if (to == BIG_TIME::TU_NONE)
        to = from;
    if (kind_of(to) < 0 || kind_of(from) < 0)
        return false;
    // Past this check, two differing kinds can only be a time and a frequency, which is what the
    // reciprocal branch assumes.
    if (is_data_rate_unit(from) != is_data_rate_unit(to))
        return false;
    const long double v = static_cast<long double>(value);
    if (kind_of(from) == kind_of(to))
    {
        result = v * powl(10.0L, unit_exponent(from) - unit_exponent(to));
    }
    else
    {
        // A zero time has no frequency and a zero frequency no period; dividing would give
        // infinity.
        if (value == 0)
            return false;
        // x [from] = v * 10^e(from) seconds (or hertz); its inverse in hertz
        // (or seconds) is 10^-e(from) / v, and in `to` 10^(-e(from) - e(to)) / v.
        result = powl(10.0L, -unit_exponent(from) - unit_exponent(to)) / v;
    }
    return std::isfinite(result);
}

std::string format(long double number, int decimals, bool fixed_decimals)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 18)
        decimals = 18;
    char buffer[128];
    // The return value is the full length wanted, so a text that would have been cut is dropped
    // rather than returned with digits missing.
    const int n = std::snprintf(buffer, sizeof buffer, "%.*Lf", decimals, number);
    if (n < 0 || n >= static_cast<int>(sizeof buffer))
        return std::string();
    std::string text(buffer, static_cast<std::size_t>(n));
    // Zeros are trimmed only behind a point; without this test "100" written with no decimals
    // would shrink to "1".
    if (!fixed_decimals && text.find('.') != std::string::npos)
    {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    // No sign on a value that rounds to zero.
    if (text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
    return text;
}

}  // namespace

BIG_TIME::BIG_TIME() = default;

BIG_TIME::BIG_TIME(std::int64_t value, TIME_UNIT unit)
{
    // A number outside the known units is stored as TU_NONE with the value left at 0, so m_unit
    // holds either TU_NONE or a unit of some kind.
    if (kind_of(unit) >= 0)
    {
        m_value = value;
        m_unit = unit;
    }
    else
    {
        m_unit = TU_NONE;
    }
}

// With TU_NONE as the default, a text must name its own unit.
BIG_TIME::BIG_TIME(const char* text, bool strict) : BIG_TIME(text, TU_NONE, strict) {}

BIG_TIME::BIG_TIME(const char* text, TIME_UNIT default_unit, bool strict)
{
    std::int64_t value = 0;
    TIME_UNIT unit = TU_NONE;
    if (parse(text, default_unit, strict, value, unit))
    {
        m_value = value;
        m_unit = unit;
    }
    else
    {
        m_value = 0;
        m_unit = TU_NONE;
    }
}

int BIG_TIME::convert_to_tsm_delay() const
{
    if (!is_legal())
        return BIG_ILLEGAL_TSM_DELAY;
    long double ps = 0;
    // Picoseconds and coarser need no rounding. Femtoseconds and frequencies go on to convert,
    // which also refuses data rates.
    if (is_time() && m_unit >= TU_PS)
    {
        // Exact in integers: at most 4 steps of 1000.
        __int128 exact = m_value;
        for (int u = m_unit; u > TU_PS; --u)
            exact *= 1000;
        // The lower bound is inclusive because -2147483647 is the sentinel itself and cannot also
        // be a real delay.
        if (exact > INT_MAX || exact <= BIG_ILLEGAL_TSM_DELAY)
            return BIG_ILLEGAL_TSM_DELAY;
        return static_cast<int>(exact);
    }
    if (!convert(m_value, m_unit, TU_PS, ps))
        return BIG_ILLEGAL_TSM_DELAY;
    // roundl takes halves away from zero, so -1500 fs gives -2. The range is tested before the
    // cast because converting an out-of-range floating value to int is undefined.
    ps = roundl(ps);
    if (ps > static_cast<long double>(INT_MAX) || ps <= static_cast<long double>(BIG_ILLEGAL_TSM_DELAY))
        return BIG_ILLEGAL_TSM_DELAY;
    return static_cast<int>(ps);
}

std::string BIG_TIME::to_string_without_unit(TIME_UNIT unit, int decimals, bool fixed_decimals) const
{
    long double number = 0;
    if (!is_legal() || !convert(m_value, m_unit, unit, number))
        return std::string();
    return format(number, decimals, fixed_decimals);
}

std::string BIG_TIME::to_string(TIME_UNIT unit, int decimals, bool fixed_decimals) const
{
    std::string text = to_string_without_unit(unit, decimals, fixed_decimals);
    // An empty number stays empty, so a caller never sees a bare unit after a failed conversion.
    if (!text.empty())
        text.append(" ").append(get_unit_string(unit == TU_NONE ? m_unit : unit));
    return text;
}

BIG_TIME BIG_TIME::operator+(const BIG_TIME& other) const
{
    BIG_TIME illegal(0, TU_NONE);
    if (!is_comparable_to(other))
        return illegal;
    // Within one kind the lower enumerator is the smaller unit. For 1 ns + 50 ps the nanosecond is
    // scaled to 1000 and the sum is 1050 ps.
    const BIG_TIME& small = (m_unit <= other.m_unit) ? *this : other;
    const BIG_TIME& large = (m_unit <= other.m_unit) ? other : *this;
    std::int64_t scaled = large.m_value;
    for (int u = large.m_unit; u > small.m_unit; --u)
    {
        if (__builtin_mul_overflow(scaled, std::int64_t{1000}, &scaled))
            return illegal;
    }
    std::int64_t sum = 0;
    if (__builtin_add_overflow(small.m_value, scaled, &sum))
        return illegal;
    return BIG_TIME(sum, small.m_unit);
}

bool BIG_TIME::is_comparable_to(const BIG_TIME& other) const
{
    return is_legal() && other.is_legal() && kind_of(m_unit) == kind_of(other.m_unit);
}

bool BIG_TIME::operator<(const BIG_TIME& other) const
{
    if (!is_comparable_to(other))
        return false;
    // Both in the smaller unit: at most five steps of 1000 on 63 bits fit 127 bits.
    __int128 mine = m_value;
    __int128 theirs = other.m_value;
    // At most one of these loops runs, the one for the operand in the larger unit.
    for (int u = m_unit; u > other.m_unit; --u)
        mine *= 1000;
    for (int u = other.m_unit; u > m_unit; --u)
        theirs *= 1000;
    return mine < theirs;
}

// A failed addition leaves this value illegal, and it stays so through later additions.
BIG_TIME& BIG_TIME::operator+=(const BIG_TIME& other)
{
    *this = *this + other;
    return *this;
}

const char* BIG_TIME::get_unit_string(TIME_UNIT unit)
{
    for (const UNIT_NAME& u : k_units)
    {
        if (u.unit == unit)
            return u.text;
    }
    return "";
}
