/*
 * Checks the lookup that turns a timing corner into a supply voltage and a temperature. One test
 * walks a table of chosen corners, some of which must be refused, and the other sweeps the corners
 * from 1 up to the generic one. Both preload the outputs, so a result that was not written can be
 * told from a real one.
 */
#include "dev_operating_conditions.h"

#include <gtest/gtest.h>

namespace
{

// A refused corner must leave the outputs alone, so the rows that expect no match expect these
// same values back.
constexpr DEV_VOLTAGE_ENUM UNTOUCHED_VOLTAGE = DEV_VOLTAGE_FAKE2;
constexpr int UNTOUCHED_TEMPERATURE = 12345;

}  // namespace

TEST(DevOperatingConditions, VoltageAndTemperatureOfATimingCorner)
{
    struct CASE
    {
        // An int rather than the enumeration, so that the table can hold -1; the cast happens at
        // the call.
        int corner;
        bool found;
        DEV_VOLTAGE_ENUM voltage;
        int temperature;
    };
    const CASE cases[] = {
        {DEV_TIMING_MODEL_1200MV_N40C, true, DEV_VOLTAGE_1_2_V, -40},
        {DEV_TIMING_MODEL_1125MV_125C, true, DEV_VOLTAGE_1_125_V, 125},
        {DEV_TIMING_MODEL_1100MV_85C, true, DEV_VOLTAGE_1_1_V, 85},
        {DEV_TIMING_MODEL_1000MV_85C, true, DEV_VOLTAGE_1_0_V, 85},
        {DEV_TIMING_MODEL_950MV_N40C, true, DEV_VOLTAGE_0_95_V, -40},
        {DEV_TIMING_MODEL_VID3A_0C, true, DEV_VOLTAGE_VID3A, 0},
        {DEV_TIMING_MODEL_800MV_N55C, true, DEV_VOLTAGE_0_8_V, -55},
        // Corners that name no supply, and values that are no corner.
        {DEV_TIMING_MODEL_TT85C, false, UNTOUCHED_VOLTAGE, UNTOUCHED_TEMPERATURE},
        {DEV_TIMING_MODEL_NOMINAL, false, UNTOUCHED_VOLTAGE, UNTOUCHED_TEMPERATURE},
        {DEV_TIMING_MODEL_INVALID, false, UNTOUCHED_VOLTAGE, UNTOUCHED_TEMPERATURE},
        {DEV_TIMING_MODEL_GENERIC, false, UNTOUCHED_VOLTAGE, UNTOUCHED_TEMPERATURE},
        {-1, false, UNTOUCHED_VOLTAGE, UNTOUCHED_TEMPERATURE},
    };
    for (const CASE& c : cases)
    {
        SCOPED_TRACE(c.corner);
        // Preloaded again for each row; otherwise a refused corner would show the answer of the
        // row before it.
        DEV_VOLTAGE_ENUM voltage = UNTOUCHED_VOLTAGE;
        int temperature = UNTOUCHED_TEMPERATURE;
        EXPECT_EQ(DEV_OPERATING_CONDITIONS::get_vt_from_timing_model_enum(static_cast<DEV_TIMING_MODEL_ENUM>(c.corner),
                                                                          &voltage, &temperature),
                  c.found);
        EXPECT_EQ(voltage, c.voltage);
        EXPECT_EQ(temperature, c.temperature);
    }
}

// Every voltage-temperature corner names a supply of the voltage enumeration, at one of the
// corner temperatures.
TEST(DevOperatingConditions, EveryVoltageTemperatureCornerIsKnown)
{
    for (int corner = 1; corner < DEV_TIMING_MODEL_GENERIC; ++corner)
    {
        SCOPED_TRACE(dstr_get_debug_string(static_cast<DEV_TIMING_MODEL_ENUM>(corner)));
        DEV_VOLTAGE_ENUM voltage = DEV_VOLTAGE_INVALID;
        // 12345 is none of the temperatures accepted below, so a found corner whose temperature is
        // not written fails.
        int temperature = UNTOUCHED_TEMPERATURE;
        const bool found = DEV_OPERATING_CONDITIONS::get_vt_from_timing_model_enum(
            static_cast<DEV_TIMING_MODEL_ENUM>(corner), &voltage, &temperature);
        // Corners 1 to 6 must be refused and those from 7 on found, so inserting a corner below 7
        // in the enumeration breaks this check.
        EXPECT_EQ(found, corner >= 7);
        if (!found)
            continue;
        EXPECT_TRUE(dstr_is_valid_dev_voltage_enum(voltage));
        EXPECT_TRUE(temperature == 125 || temperature == 110 || temperature == 100 || temperature == 85 ||
                    temperature == 0 || temperature == -40 || temperature == -55)
            << temperature;
    }
}
