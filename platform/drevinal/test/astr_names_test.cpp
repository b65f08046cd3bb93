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
    for (int v = 0; v < CGA_UINT_DATA_MAX; ++v)
    {
        const char* name = astr_get_debug_string(static_cast<CGA_UINT_DATA_ENUM>(v));
        ASSERT_TRUE(astr_exists_cga_uint_data_enum_by_string(name)) << name;
        ASSERT_EQ(astr_get_cga_uint_data_enum_by_string(name), v) << name;
    }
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
    std::set<std::string> names;
    for (int type = 0; type < 344; ++type)
        names.insert(astr_get_debug_string(static_cast<TINFO_NETLIST_ENUM>(type)));
    EXPECT_EQ(names.size(), 344u);
}

}  // namespace
