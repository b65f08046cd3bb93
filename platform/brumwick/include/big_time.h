// Time and frequency values of the suite's base library.
#pragma once

#include <cstdint>
#include <string>

#ifndef BRUMWICK_EXPORT
#define BRUMWICK_EXPORT __attribute__((visibility("default")))
#endif

// The integer picosecond value that stands for "no legal delay".
constexpr int BIG_ILLEGAL_TSM_DELAY = static_cast<int>(0x80000001u);

// A time, a frequency or a data rate: a 64-bit integer count of a unit. A
// value that could not be made (bad text, overflow, no unit) is illegal;
// every conversion of an illegal value fails. Data rates convert only among
// themselves.
class BRUMWICK_EXPORT BIG_TIME
{
public:
    enum TIME_UNIT
    {
        TU_NONE = 0,  // no unit: a text without unit and without default unit is illegal
        TU_FS = 1,
        TU_PS = 2,
        TU_NS = 3,
        TU_US = 4,
        TU_MS = 5,
        TU_S = 6,
        TU_HZ = 7,
        TU_KHZ = 8,
        TU_MHZ = 9,
        TU_GHZ = 10,
        TU_BPS = 11,
        TU_KBPS = 12,
        TU_MBPS = 13,
        TU_GBPS = 14,
    };

    // 0 ps.
    BIG_TIME();
    // `value` units; illegal for TU_NONE or a number that is no unit.
    BIG_TIME(std::int64_t value, TIME_UNIT unit);
    // Reads a decimal number with an optional sign, fraction and unit, as in
    // "10 MHz", "100kHz", "1.5 GHz", "2.5 ns", "-125 ps" (units: fs ps ns us
    // ms s Hz kHz MHz GHz bps kbps Mbps Gbps, any letter case; blanks around the number and the
    // unit are allowed). A text without unit takes `default_unit`. With
    // `strict`, nothing but blanks may follow the unit; without, the rest of
    // the text is ignored. A fraction is kept exactly by moving to a smaller
    // unit (1.5 GHz is 1500 MHz); below fs or Hz it is rounded to the nearest.
    // Bad text or a value beyond 64 bits gives an illegal value.
    BIG_TIME(const char* text, bool strict);
    BIG_TIME(const char* text, TIME_UNIT default_unit, bool strict);

    bool is_legal() const { return m_unit != TU_NONE; }
    bool is_time() const { return m_unit >= TU_FS && m_unit <= TU_S; }
    bool is_frequency() const { return m_unit >= TU_HZ && m_unit <= TU_GHZ; }
    bool is_data_rate() const { return m_unit >= TU_BPS && m_unit <= TU_GBPS; }
    std::int64_t get_value() const { return m_value; }
    TIME_UNIT get_unit() const { return m_unit; }

    // Whole picoseconds (rounded to the nearest): of a time, or of the period
    // of a frequency. BIG_ILLEGAL_TSM_DELAY when the value is illegal, a zero
    // frequency, or out of the range of int.
    int convert_to_tsm_delay() const;

    // The value in `unit` (TU_NONE: its own unit), converting between time and
    // frequency (period = 1 / frequency), with up to `decimals` decimals
    // (0 to 18) and the unit after a blank, as "10.00 MHz". With
    // `fixed_decimals` exactly `decimals` decimals are written; without,
    // trailing zeros and a trailing point are dropped. Empty for an illegal
    // value or a conversion that has no finite result.
    std::string to_string(TIME_UNIT unit, int decimals = 3, bool fixed_decimals = false) const;
    // The same without the blank and the unit.
    std::string to_string_without_unit(TIME_UNIT unit, int decimals = 3, bool fixed_decimals = false) const;

    // The sum of two times, two frequencies or two data rates, in the smaller
    // of their units; illegal when either is illegal, the kinds differ, or it
    // overflows.
    BIG_TIME operator+(const BIG_TIME& other) const;
    BIG_TIME& operator+=(const BIG_TIME& other);

    // Order within a kind, exactly ("2.5 Gbps" is equal to "2500 Mbps"). Two
    // values of different kinds, or an illegal one, are neither less,
    // greater nor equal; is_comparable_to tells them apart.
    bool is_comparable_to(const BIG_TIME& other) const;
    bool operator<(const BIG_TIME& other) const;
    bool operator>(const BIG_TIME& other) const { return other < *this; }
    bool operator<=(const BIG_TIME& other) const { return is_comparable_to(other) && !(other < *this); }
    bool operator>=(const BIG_TIME& other) const { return is_comparable_to(other) && !(*this < other); }
    bool operator==(const BIG_TIME& other) const { return *this <= other && other <= *this; }

    // "fs", "ps", ..., "GHz", "bps", ..., "Gbps"; "" for TU_NONE.
    static const char* get_unit_string(TIME_UNIT unit);

private:
    std::int64_t m_value = 0;
    TIME_UNIT m_unit = TU_PS;
};
