/*
 * Drives BIG_TIME through its public interface, mostly with tables whose rows pair a text with the
 * expected result and name that text on failure. The cases concentrate on limits: the ends of 64
 * bits and of int, rounding at the smallest unit, the sentinel delay and mixed kinds. Parsing is
 * checked first by value and unit, and the later tests then use parsed texts as inputs for
 * conversion, addition and ordering.
 */
#include "big_time.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace
{

using TU = BIG_TIME::TIME_UNIT;

TEST(BigTime, ParsesGoodTextExactly)
{
    struct CASE
    {
        const char* text;
        TU default_unit;
        std::int64_t value;
        TU unit;
    };
    // Value and unit are both checked, because the unit shows how far parse moved down: "0.0000001
    // s" has seven decimals, so it passes ms and us and ends as 100 ns. The row with 43 digits
    // passes only because its leading zeros are not counted.
    const CASE cases[] = {
        {"10 MHz", BIG_TIME::TU_NONE, 10, BIG_TIME::TU_MHZ},
        {"100kHz", BIG_TIME::TU_NONE, 100, BIG_TIME::TU_KHZ},
        {"1.5 GHz", BIG_TIME::TU_NONE, 1500, BIG_TIME::TU_MHZ},
        {"2.5 ns", BIG_TIME::TU_NONE, 2500, BIG_TIME::TU_PS},
        {"10 ps", BIG_TIME::TU_NONE, 10, BIG_TIME::TU_PS},
        {"1 us", BIG_TIME::TU_NONE, 1, BIG_TIME::TU_US},
        {"800 ps", BIG_TIME::TU_NONE, 800, BIG_TIME::TU_PS},
        {"  33.333 mhz ", BIG_TIME::TU_NONE, 33333, BIG_TIME::TU_KHZ},
        {"0.0000001 s", BIG_TIME::TU_NONE, 100, BIG_TIME::TU_NS},
        {"2.500000 ns", BIG_TIME::TU_NONE, 2500, BIG_TIME::TU_PS},  // trailing zeros change nothing
        {"1.0004 fs", BIG_TIME::TU_NONE, 1, BIG_TIME::TU_FS},        // rounded below the smallest unit
        {"0.5 Hz", BIG_TIME::TU_NONE, 1, BIG_TIME::TU_HZ},
        {"-125", BIG_TIME::TU_PS, -125, BIG_TIME::TU_PS},
        {"+7", BIG_TIME::TU_MHZ, 7, BIG_TIME::TU_MHZ},
        {"5 ns", BIG_TIME::TU_PS, 5, BIG_TIME::TU_NS},               // a unit in the text wins
        {".5 ms", BIG_TIME::TU_NONE, 500, BIG_TIME::TU_US},
        {"3. GHz", BIG_TIME::TU_NONE, 3, BIG_TIME::TU_GHZ},
        {"0000000000000000000000000000000000000000042 ps", BIG_TIME::TU_NONE, 42, BIG_TIME::TU_PS},
        {"9223372036854775807 fs", BIG_TIME::TU_NONE, INT64_MAX, BIG_TIME::TU_FS},
        {"9223372036854775807 ps", BIG_TIME::TU_NONE, INT64_MAX, BIG_TIME::TU_PS},
        {"10000000 s", BIG_TIME::TU_NONE, 10000000, BIG_TIME::TU_S},
        {"9223372036854775.807 ps", BIG_TIME::TU_NONE, INT64_MAX, BIG_TIME::TU_FS},
    };
    for (const CASE& c : cases)
    {
        const BIG_TIME t(c.text, c.default_unit, true);
        // Stops the test at the first illegal value, since the value and unit checked next would
        // then mean nothing.
        ASSERT_TRUE(t.is_legal()) << c.text;
        EXPECT_EQ(t.get_value(), c.value) << c.text;
        EXPECT_EQ(t.get_unit(), c.unit) << c.text;
    }
}

TEST(BigTime, BadTextAndOverflowGiveAnIllegalValue)
{
    // Far more digits than parse keeps, so it must give up at the limit before the 128-bit
    // mantissa can overflow.
    const std::string long_digits(5000, '7');
    // The closing 1 turns the run of zeros into significant digits, so the digit count rejects the
    // text; without that 1 the zeros would be ignored and the text would be legal.
    const std::string long_zeros = "1." + std::string(100000, '0') + "1 s";
    // The rows fail at different points: "+ 5 ps" finds no digit after the sign, "1,5 GHz" stops
    // at the comma with neither letters nor a default unit, "1e9 Hz" reads "e" as a unit, and "10
    // ns 5" fails only because of strict.
    const char* cases[] = {
        "", "   ", "MHz", "10", "ten ns", "10 mhzz", "10 Mz", "1e9 Hz", "1,5 GHz", "--5 ps", "+ 5 ps",
        ".", "- ps", "10 ns garbage", "10 ns 5", "5 µs", "0x10 ps",
        "9223372036854775808 fs",        // one past 64 bits
        "-9223372036854775809 ps",
        "9223372036854775.8075 ps",      // rounds past 64 bits at the smallest unit
        long_digits.c_str(), long_zeros.c_str(),
    };
    for (const char* text : cases)
    {
        const BIG_TIME t(text, true);
        EXPECT_FALSE(t.is_legal()) << text;
        // An illegal value must also be visible to callers that skip is_legal, through the
        // sentinel and the empty text.
        EXPECT_EQ(t.convert_to_tsm_delay(), BIG_ILLEGAL_TSM_DELAY) << text;
        EXPECT_EQ(t.to_string(BIG_TIME::TU_PS), "") << text;
    }
    // A null text is illegal even with a usable default unit.
    EXPECT_FALSE(BIG_TIME(nullptr, BIG_TIME::TU_PS, true).is_legal());
    EXPECT_FALSE(BIG_TIME(5, BIG_TIME::TU_NONE).is_legal());
    // 15: a value the enumeration holds (its range is 0 to 15) that names no unit.
    EXPECT_FALSE(BIG_TIME(5, static_cast<TU>(15)).is_legal());

    // Without `strict` the rest of the text after the unit is ignored.
    const BIG_TIME loose("10 ns, min", false);
    EXPECT_TRUE(loose.is_legal());
    EXPECT_EQ(loose.get_value(), 10);
}

TEST(BigTime, ConvertsToPicosecondsAndBetweenTimeAndFrequency)
{
    struct CASE
    {
        const char* text;
        int ps;
    };
    // The period of 1.5 GHz is 10^6 / 1500 = 666.67 ps, rounded to 667. Both 1 s and 1 Hz come to
    // 10^12 ps, beyond int, while 0 Hz has no period at all.
    const CASE cases[] = {
        {"800 ps", 800}, {"2.5 ns", 2500}, {"1 us", 1000000}, {"100 MHz", 10000}, {"1.5 GHz", 667},
        {"3 GHz", 333}, {"1499 fs", 1}, {"-1500 fs", -2}, {"0 ps", 0}, {"0 Hz", BIG_ILLEGAL_TSM_DELAY},
        {"2147483647 ps", INT_MAX}, {"2147483648 ps", BIG_ILLEGAL_TSM_DELAY},
        {"-2147483647 ps", BIG_ILLEGAL_TSM_DELAY},  // the sentinel itself
        {"1 s", BIG_ILLEGAL_TSM_DELAY}, {"1 Hz", BIG_ILLEGAL_TSM_DELAY},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(BIG_TIME(c.text, true).convert_to_tsm_delay(), c.ps) << c.text;

    EXPECT_EQ(BIG_TIME("10 MHz", true).to_string_without_unit(BIG_TIME::TU_MHZ, 2, true), "10.00");
    // Crosses from time to frequency: 100 ns gives 10^3 / 100 = 10 MHz.
    EXPECT_EQ(BIG_TIME("100 ns", true).to_string_without_unit(BIG_TIME::TU_MHZ, 2, true), "10.00");
    EXPECT_EQ(BIG_TIME("1.5 GHz", true).to_string(BIG_TIME::TU_MHZ, 2, true), "1500.00 MHz");
    EXPECT_EQ(BIG_TIME("2500", BIG_TIME::TU_PS, true).to_string(BIG_TIME::TU_NS), "2.5 ns");
    EXPECT_EQ(BIG_TIME("2500", BIG_TIME::TU_PS, true).to_string(BIG_TIME::TU_MHZ, 2, true), "400.00 MHz");
    EXPECT_EQ(BIG_TIME("3 GHz", true).to_string(BIG_TIME::TU_PS, 3), "333.333 ps");
    EXPECT_EQ(BIG_TIME("-125", BIG_TIME::TU_PS, true).to_string(BIG_TIME::TU_PS), "-125 ps");
    // -0.000001 ns at two decimals prints as "-0.00"; trimming and the sign rule reduce it to "0".
    EXPECT_EQ(BIG_TIME("-1 fs", true).to_string(BIG_TIME::TU_NS, 2), "0 ns");
    // TU_NONE asks for the value in its own unit, and the text must still carry that unit's name.
    EXPECT_EQ(BIG_TIME("7 kHz", true).to_string(BIG_TIME::TU_NONE), "7 kHz");
    EXPECT_EQ(BIG_TIME("0 ps", true).to_string(BIG_TIME::TU_MHZ), "");  // no finite frequency
}

TEST(BigTime, AdditionKeepsExactnessAndDetectsOverflow)
{
    BIG_TIME sum = BIG_TIME("1 ns", true) + BIG_TIME(50, BIG_TIME::TU_PS);
    EXPECT_EQ(sum.get_value(), 1050);
    EXPECT_EQ(sum.get_unit(), BIG_TIME::TU_PS);
    // "0.5 ps" is held as 500 fs, so the sum moves to the smaller unit: 1050 * 1000 + 500 =
    // 1050500 fs.
    sum += BIG_TIME("0.5 ps", true);
    EXPECT_EQ(sum.get_value(), 1050500);
    EXPECT_EQ(sum.get_unit(), BIG_TIME::TU_FS);

    EXPECT_FALSE((BIG_TIME("1 ns", true) + BIG_TIME("1 MHz", true)).is_legal());
    EXPECT_FALSE((BIG_TIME("1 ns", true) + BIG_TIME("bad", true)).is_legal());
    // Equal units need no scaling, so here the addition itself overflows.
    EXPECT_FALSE((BIG_TIME(INT64_MAX, BIG_TIME::TU_PS) + BIG_TIME(1, BIG_TIME::TU_PS)).is_legal());
    // Here the overflow comes earlier, when the picoseconds are multiplied by 1000 to reach
    // femtoseconds.
    EXPECT_FALSE((BIG_TIME(1, BIG_TIME::TU_FS) + BIG_TIME(INT64_MAX / 10, BIG_TIME::TU_PS)).is_legal());
    // A default value is a legal zero, so it can start a running sum; an illegal one would spoil
    // every addition after it.
    EXPECT_TRUE(BIG_TIME().is_legal());
    EXPECT_EQ(BIG_TIME().convert_to_tsm_delay(), 0);
}

TEST(BigTime, DataRatesReadConvertAndOrderOnlyAmongThemselves)
{
    const BIG_TIME rate("2.5 Gbps", true);
    ASSERT_TRUE(rate.is_data_rate());
    // The fraction moves the unit down one step, so 2.5 Gbps is held as 2500 Mbps.
    EXPECT_EQ(rate.get_unit(), BIG_TIME::TU_MBPS);
    EXPECT_EQ(rate.get_value(), 2500);
    EXPECT_EQ(BIG_TIME("640 KBPS", true).get_unit(), BIG_TIME::TU_KBPS);
    EXPECT_EQ(rate.to_string(BIG_TIME::TU_BPS), "2500000000 bps");
    EXPECT_EQ(rate.to_string(BIG_TIME::TU_NONE), "2500 Mbps");
    EXPECT_EQ(rate.to_string(BIG_TIME::TU_PS), "");  // no time of a data rate
    EXPECT_EQ(rate.to_string(BIG_TIME::TU_MHZ), "");
    EXPECT_EQ(rate.convert_to_tsm_delay(), BIG_ILLEGAL_TSM_DELAY);
    // Data rates and frequencies share the same powers of ten, yet adding them must fail because
    // their kinds differ.
    EXPECT_FALSE((rate + BIG_TIME("1 GHz", true)).is_legal());
    // 2500 Mbps scales to 2500000 kbps before the 1 is added.
    EXPECT_EQ((rate + BIG_TIME(1, BIG_TIME::TU_KBPS)).to_string(BIG_TIME::TU_KBPS), "2500001 kbps");

    // Each row gives the three basic relations; the others are derived from them in the loop. The
    // row with INT64_MAX Gbps overflows 64 bits once scaled to bps, so it needs the 128-bit
    // comparison.
    struct
    {
        const char* a;
        const char* b;
        bool less, greater, equal;
    } rows[] = {
        {"2500 Mbps", "2.5 Gbps", false, false, true},
        {"2500000001 bps", "2.5 Gbps", false, true, false},
        {"3 Gbps", "2500 Mbps", false, true, false},
        {"999 kbps", "1 Mbps", true, false, false},
        {"1 ns", "1001 ps", true, false, false},
        {"100 MHz", "0.1 GHz", false, false, true},
        {"9223372036854775807 Gbps", "9223372036854775807 bps", false, true, false},
        // Different kinds, or an illegal value: no order at all.
        {"1 Gbps", "1 GHz", false, false, false},
        {"1 ns", "1 GHz", false, false, false},
        {"1 Gbps", "bad", false, false, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(row.a) + " ? " + row.b);
        const BIG_TIME a(row.a, true), b(row.b, true);
        EXPECT_EQ(a < b, row.less);
        EXPECT_EQ(a > b, row.greater);
        EXPECT_EQ(a == b, row.equal);
        // For values without an order both sides are false, so <= must not be written as the
        // negation of >.
        EXPECT_EQ(a <= b, row.less || row.equal);
        EXPECT_EQ(a >= b, row.greater || row.equal);
        // Comparable values satisfy exactly one of the three relations and others none, so their
        // disjunction is the expected answer.
        EXPECT_EQ(a.is_comparable_to(b), row.less || row.greater || row.equal);
    }
}

}  // namespace
