// Output-file options: option values, the clock and its divisor, frequency texts.
#include "pgmio_options.h"

#include "msg_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Checks option values, the container that stores them by number, and the clock settings built on
// top of it. A value carries its own bit width, and the container returns the last value stored
// under a number. The clock tests set the clock source first, then a frequency as a number or
// text, then a divisor, and read back both the plain getters and the raw option codes. The tables
// pair each input with its expected result, and each row starts from a new options object so that
// nothing carries over.
PGMIO_PCF_OPTIONS_ENUM id(int value)
{
    return PGMIO_PCF_OPTIONS_ENUM(value);
}

unsigned long value_of(const PGMIO_FILE_OPTIONS& options, int option)
{
    return static_cast<unsigned long>(options.get_option_value(id(option)));
}
}  // namespace

TEST(PgmioOption, ValuesAndConversions)
{
    // The value is cut to the given width: 0x1F5 ends in the bits 0101, so four bits keep 5.
    const PGMIO_OPTION narrow(id(3), 0x1F5ul, 4);
    EXPECT_EQ(narrow.n_bits(), 4u);
    EXPECT_EQ(static_cast<unsigned long>(narrow), 0x5ul);
    EXPECT_TRUE(static_cast<bool>(narrow));
    EXPECT_FALSE(static_cast<bool>(!narrow));

    // Byte 4 holds 0x10, so the one bit set is bit 36. The numeric conversion sees only bits 0 to
    // 31 and gives 0, while the bool conversion looks at all 40 bits.
    const unsigned char data[5] = {0, 0, 0, 0, 0x10};
    const PGMIO_OPTION wide(id(4), data, 40);
    EXPECT_EQ(static_cast<unsigned long>(wide), 0ul);  // the low 32 bits
    EXPECT_TRUE(static_cast<bool>(wide));              // any bit
    EXPECT_TRUE(static_cast<bool>(!wide));

    // Assignment replaces the width together with the value: one bit becomes 32 for a number, and
    // goes back to one for a bool.
    PGMIO_OPTION changed(id(5), true, 1);
    changed = 0x12345678ul;
    EXPECT_EQ(changed.n_bits(), 32u);
    EXPECT_EQ(static_cast<unsigned long>(changed), 0x12345678ul);
    changed = false;
    EXPECT_EQ(changed.n_bits(), 1u);
    EXPECT_FALSE(static_cast<bool>(changed));

    // The numeric constructor takes at most 32 bits, unlike the byte constructor above that took
    // 40. The bool constructor accepts a width of exactly one.
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_OPTION(id(1), 0ul, 33), "n_bits <= (8 * sizeof(DWORD))", "PGMIO");
    EXPECT_FATAL_INTERNAL_ERROR(PGMIO_OPTION(id(1), true, 2), "n_bits == 1", "PGMIO");
}

TEST(PgmioFileOptions, OptionValuesAreSetAndReplaced)
{
    PGMIO_FILE_OPTIONS options;
    // Asking for a number that was never set is not an error. It gives an option with id 0 and
    // value 0, so the id is what tells "unset" from "set to zero".
    const PGMIO_OPTION unset = options.get_option_value(id(77));
    EXPECT_EQ(unset.get_option(), id(0));
    EXPECT_FALSE(static_cast<bool>(unset));
    EXPECT_EQ(static_cast<unsigned long>(unset), 0ul);

    options.set_use_internal_clock(true);
    EXPECT_EQ(options.get_option_value(id(5)).n_bits(), 1u);
    // Option 5 already exists as a one-bit flag. Setting it again must replace the width too, or
    // 0x300 would be cut down to its lowest bit, which is 0.
    options.set_option_value(id(5), 0x300ul);
    const PGMIO_OPTION replaced = options.get_option_value(id(5));
    EXPECT_EQ(replaced.n_bits(), 32u);
    EXPECT_EQ(static_cast<unsigned long>(replaced), 0x300ul);

    // Each row pairs one setter with the option number it must write. The lambdas capture nothing,
    // which is what lets them convert to a plain function pointer.
    struct ROW
    {
        void (*set)(PGMIO_FILE_OPTIONS&);
        int option;
        unsigned long value;
    };
    const ROW rows[] = {
        {[](PGMIO_FILE_OPTIONS& o) { o.set_data_width(16); }, 1, 16},
        {[](PGMIO_FILE_OPTIONS& o) { o.set_prog_res(true); }, 2, 1},
        {[](PGMIO_FILE_OPTIONS& o) { o.set_use_external_clock(true); }, 6, 1},
        {[](PGMIO_FILE_OPTIONS& o) { o.set_eprom_jtag_code(0xABCDEF01ul); }, 10, 0xABCDEF01ul},
        {[](PGMIO_FILE_OPTIONS& o) { o.set_low_voltage(true); }, 15, 1},
        {[](PGMIO_FILE_OPTIONS& o) { o.set_use_compression(true); }, 28, 1},
        {[](PGMIO_FILE_OPTIONS& o) { o.set_clock_frequency_bits(3); }, 29, 3},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.option);
        PGMIO_FILE_OPTIONS fresh;
        row.set(fresh);
        EXPECT_EQ(value_of(fresh, row.option), row.value);
    }

    const PGMIO_FILE_OPTIONS defaults;
    EXPECT_FALSE(defaults.create_pof_file() || defaults.create_sof_file() || defaults.create_rbf_file() ||
                 defaults.create_jam_file() || defaults.create_signature_file());
    EXPECT_EQ(defaults.get_n_pof_files(), 1u);
    // The text and the number differ on purpose: 10 MHz is a nominal setting whose stored
    // frequency is 12.
    EXPECT_EQ(defaults.get_clock_freq_string(), "10 MHz");
    EXPECT_EQ(defaults.get_clock_frequency(), 12.0);
    EXPECT_FALSE(defaults.get_internal_configuration_option()->m_isp_source);
    EXPECT_TRUE(defaults.get_internal_configuration_option()->m_disable_test);
}

TEST(PgmioFileOptions, ClockFrequencyWithAndWithoutExternalClock)
{
    struct ROW
    {
        bool external;
        double set;
        double stored;
        unsigned long code;
    };
    // With the internal clock the nominal settings 10, 33, 50 and 66 are stored as 12, 50, 66.7
    // and 88, with codes 0 to 3 in option 29. Another value such as 20 is stored as given with
    // code 0, and so is every frequency under the external clock, even 33.
    const ROW rows[] = {
        {false, 10.0, 12.0, 0}, {false, 33.0, 50.0, 1}, {false, 50.0, 66.7, 2}, {false, 66.0, 88.0, 3},
        {false, 20.0, 20.0, 0}, {true, 33.0, 33.0, 0},  {true, 10.0, 10.0, 0},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.set << (row.external ? " external" : ""));
        PGMIO_FILE_OPTIONS options;
        // Starts from code 7, which no row expects, so an expected 0 must have been written by a
        // later call and cannot be a leftover.
        options.set_clock_frequency_bits(7);
        // The clock source has to be chosen before the frequency, because the same 33 is stored as
        // 50 or as 33 depending on it.
        if (row.external)
            options.set_use_external_clock(true);
        options.set_clock_frequency(row.set);
        EXPECT_EQ(options.get_clock_frequency(), row.stored);
        EXPECT_EQ(value_of(options, 29), row.code);
    }
}

TEST(PgmioFileOptions, FrequencyTextsParseOrChangeNothing)
{
    struct ROW
    {
        const char* text;
        bool accepted;
        double mhz;
    };
    // Units are converted to megahertz and rounded to two decimals, so 12.3456 gives 12.35, and
    // then the nominal settings are mapped. A refused text leaves the default of 12 in place.
    const ROW rows[] = {
        {"33 MHz", true, 50.0},  // a nominal setting
        {"25000 kHz", true, 25.0},
        {"1.5 GHz", true, 1500.0},
        {"100 ns", true, 12.0},  // a period of 10 MHz, the nominal setting that runs at 12
        {"12.3456 MHz", true, 12.35},
        {"", true, 12.0},  // nothing to change
        {"fast", false, 12.0},
        {"10", false, 12.0},
        {"10 MHz and more", false, 12.0},
        {"99999999999999999999 MHz", false, 12.0},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(row.text);
        PGMIO_FILE_OPTIONS options;
        EXPECT_EQ(options.set_clock_frequency(std::string(row.text)), row.accepted);
        EXPECT_NEAR(options.get_clock_frequency(), row.mhz, 1e-9);
        // An accepted text is kept word for word, so "33 MHz" stays although the frequency reads
        // 50. The empty text is accepted too, but leaves the default "10 MHz".
        EXPECT_EQ(options.get_clock_freq_string(), row.accepted && *row.text != '\0' ? row.text : "10 MHz");
    }
    // 2 kHz is 0.002 MHz and rounds to 0.00, whereas 20 kHz is 0.02 MHz and survives the rounding.
    EXPECT_EQ(PGMIO_FREQUENCY("2 kHz").get_freq_in_khz(), 0.0);  // two decimals of a megahertz
    EXPECT_DOUBLE_EQ(PGMIO_FREQUENCY("20 kHz").get_freq_in_khz(), 20.0);
    EXPECT_TRUE(PGMIO_FREQUENCY("10 MHz").check_valid_freq(10.0));
    // 10.01 still differs from 10 after rounding to two decimals, so it does not match.
    EXPECT_FALSE(PGMIO_FREQUENCY("10.01 MHz").check_valid_freq(10.0));
    EXPECT_FALSE(PGMIO_FREQUENCY("bad").check_valid_freq(10.0));
}

TEST(PgmioFileOptions, ClockDivisorsSetTheirOptionsOrAreRefused)
{
    struct ROW
    {
        double clock;
        double divisor;
        bool div15;
        bool div25;
        unsigned long cclkdiv;
        unsigned long sclkdiv;
    };
    // The divisors 1.5 and 2.5 have flags of their own, options 26 and 27, and leave cclkdiv at 0.
    // A whole divisor is stored less one, so 4 gives 3. In every row sclkdiv equals the divided
    // clock over 10, rounded up, less one: 100 / 4 = 25 gives 3 - 1 = 2, and 100 / 0.25 = 400
    // gives 39.
    const ROW rows[] = {
        {12.0, 2.5, false, true, 0, 0},
        {12.0, 1.5, true, false, 0, 0},
        {100.0, 4.0, false, false, 3, 2},
        {100.0, 1.0, false, false, 0, 9},
        {100.0, 0.25, false, false, 0, 39},
    };
    for (const ROW& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.clock << " / " << row.divisor);
        PGMIO_FILE_OPTIONS options;
        // The external clock keeps the row's frequency as given, so the expected divider codes can
        // be worked out from it directly.
        options.set_use_external_clock(true);
        options.set_clock_frequency(row.clock);
        ASSERT_TRUE(options.set_clock_divisor(row.divisor));
        EXPECT_EQ(static_cast<bool>(options.get_option_value(id(26))), row.div15);
        EXPECT_EQ(static_cast<bool>(options.get_option_value(id(27))), row.div25);
        EXPECT_EQ(value_of(options, 24), row.cclkdiv);
        EXPECT_EQ(value_of(options, 22), row.sclkdiv);
        EXPECT_EQ(options.get_clock_divisor(), row.divisor);
    }

    // Besides zero, negative and non-finite divisors, two finite ones are refused for their size:
    // 1e12 and 1e-12.
    const double refused[] = {0.0, -2.0, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), 1e12, 1e-12};
    for (double divisor : refused)
    {
        SCOPED_TRACE(divisor);
        PGMIO_FILE_OPTIONS options;
        options.set_use_external_clock(true);
        options.set_clock_frequency(100.0);
        EXPECT_FALSE(options.set_clock_divisor(divisor));
        // A refusal must leave no trace: the divisor still reads 1, and option 24 was not even
        // created with a zero value.
        EXPECT_EQ(options.get_clock_divisor(), 1.0);
        EXPECT_EQ(options.get_option_value(id(24)).get_option(), id(0));  // never set
    }
}
