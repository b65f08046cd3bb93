/*
 * Tests the names in both directions, the edges of the number ranges and the texts of enumeration
 * values. Unsigned settings are taken from number to name and back over their whole range, and a
 * table of rows adds names that must or must not be found. Hard-block types are checked for
 * distinct names. The last test changes the shared value texts and resets them, so that later
 * tests see the built-in ones.
 */
#include "astr_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{

TEST(AstrNames, NamesRoundTripAndUnnamedNumbersAreNamedByNumber)
{
    EXPECT_STREQ(astr_get_debug_string(CGA_UINT_TCO_DELAY_CHAIN), "CGA_UINT_TCO_DELAY_CHAIN");
    EXPECT_STREQ(astr_get_user_string(static_cast<CGA_INT_DATA_ENUM>(146)), "CGA_INT_DATA_ENUM(146)");
    EXPECT_STREQ(astr_get_debug_string(CGA_ENUM_A_RB_FIFO_MODE), "CGA_ENUM_A_RB_FIFO_MODE");
    EXPECT_STREQ(astr_get_debug_string(CGA_BOOL_DATA_MAX), "");
    EXPECT_STREQ(astr_get_debug_string(static_cast<CGA_TIME_DATA_ENUM>(-1)), "");
    EXPECT_STREQ(astr_get_debug_string(static_cast<TIS_PLL_BLOCK_TYPE_ENUM>(0)), "TIS_PLL_BLOCK_TYPE_NONE");
    EXPECT_STREQ(astr_get_debug_string(static_cast<TIS_PLL_BLOCK_TYPE_ENUM>(7)), "TIS_PLL_BLOCK_TYPE_ENUM(7)");
    EXPECT_STREQ(astr_get_debug_string(static_cast<TIS_PLL_BLOCK_TYPE_ENUM>(8)), "");
    // Fails if two settings ever share a name, as the lookup could then return just one of their
    // numbers.
    for (int v = 0; v < CGA_UINT_DATA_MAX; ++v)
    {
        const char* name = astr_get_debug_string(static_cast<CGA_UINT_DATA_ENUM>(v));
        ASSERT_TRUE(astr_exists_cga_uint_data_enum_by_string(name)) << name;
        ASSERT_EQ(astr_get_cga_uint_data_enum_by_string(name), v) << name;
    }
    // The rows cover a lower-case name, the last number (1023) and the first one past it (1024), a
    // trailing blank, a name from another enumeration, and null.
    const struct
    {
        const char* name;
        int expected;  // CGA_UINT_DATA_MAX: none
    } rows[] = {
        {"cga_uint_t4_delay_chain", CGA_UINT_T4_DELAY_CHAIN},
        {"CGA_UINT_DATA_ENUM(1023)", 1023},
        {"CGA_UINT_DATA_ENUM(1024)", CGA_UINT_DATA_MAX},
        {"CGA_UINT_TCO_DELAY_CHAIN ", CGA_UINT_DATA_MAX},
        {"", CGA_UINT_DATA_MAX},
        {"CGA_BOOL_IS_DQS", CGA_UINT_DATA_MAX},
        {nullptr, CGA_UINT_DATA_MAX},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name != nullptr ? row.name : "(null)");
        EXPECT_EQ(astr_exists_cga_uint_data_enum_by_string(row.name), row.expected != CGA_UINT_DATA_MAX);
        EXPECT_EQ(astr_get_cga_uint_data_enum_by_string(row.name), row.expected);
    }
}

TEST(AstrNames, NetlistTypesHaveDistinctIpNames)
{
    EXPECT_STREQ(astr_get_debug_string(static_cast<TINFO_NETLIST_ENUM>(65)), "WOLMERKV_VBCM_LUTRAM_LA_MLAB");
    EXPECT_STREQ(astr_get_debug_string(static_cast<TINFO_NETLIST_ENUM>(343)), "TINFO_NETLIST_ENUM(343)");
    EXPECT_STREQ(astr_get_debug_string(static_cast<TINFO_NETLIST_ENUM>(344)), "");
    EXPECT_STREQ(astr_get_debug_string(static_cast<TINFO_NETLIST_ENUM>(-1)), "");
    // Holds strings rather than pointers, so the names are compared by content; 344 entries mean
    // that none repeats.
    std::set<std::string> names;
    for (int type = 0; type < 344; ++type)
        names.insert(astr_get_debug_string(static_cast<TINFO_NETLIST_ENUM>(type)));
    EXPECT_EQ(names.size(), 344u);
}

}  // namespace

TEST(AstrNames, EnumerationValuesHaveTheirTexts)
{
    const struct
    {
        int setting;
        int value;
        const char* text;
    } rows[] = {{192, 0, "M_CNT"}, {192, 1, "FB_1"}, {199, 0, "GLB"}, {199, 1, "ZBD"}, {199, 2, "LVDS"},
                {199, 3, "FBCLK_FPLL"}, {192, 2, ""}, {199, -1, ""}, {198, 0, ""}};
    for (const auto& row : rows)
    {
        // Filled beforehand to show that a miss clears the text: setting 192 with value 2 must
        // give false and "".
        std::string text = "stale";
        EXPECT_EQ(astr_get_enum_data_debug_string(static_cast<CGA_ENUM_DATA_ENUM>(row.setting), row.value, text),
                  *row.text != 0);
        EXPECT_EQ(text, row.text);
    }
    // One call replaces a built-in text and the other adds a pair that had none, since the reset
    // has to undo both kinds of change.
    astr_test_set_enum_data_debug_string(static_cast<CGA_ENUM_DATA_ENUM>(199), 1, "ZDB");
    astr_test_set_enum_data_debug_string(static_cast<CGA_ENUM_DATA_ENUM>(7), 4, "ANY");
    std::string text;
    EXPECT_TRUE(astr_get_enum_data_debug_string(static_cast<CGA_ENUM_DATA_ENUM>(199), 1, text));
    EXPECT_EQ(text, "ZDB");
    EXPECT_TRUE(astr_get_enum_data_debug_string(static_cast<CGA_ENUM_DATA_ENUM>(7), 4, text));
    EXPECT_EQ(text, "ANY");
    astr_test_reset_enum_data_debug_strings();
    // The added pair is gone again, while setting 199 with value 1 returns to "ZBD".
    EXPECT_FALSE(astr_get_enum_data_debug_string(static_cast<CGA_ENUM_DATA_ENUM>(7), 4, text));
    EXPECT_TRUE(astr_get_enum_data_debug_string(static_cast<CGA_ENUM_DATA_ENUM>(199), 1, text));
    EXPECT_EQ(text, "ZBD");
}
