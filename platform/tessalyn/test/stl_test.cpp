/*
 * Tests in-place upper-casing and the formatting helper, including a result too long for its
 * 256-byte stack buffer and arguments that point into the output string.
 */
#include "stl.h"

#include <gtest/gtest.h>

TEST(Stl, ToUpperChangesOnlyAsciiLetters)
{
    std::string s = "zpds16*2 mt25q-x_\xe9";
    std::string& r = stl_toupper(s);
    EXPECT_EQ(&r, &s);
    EXPECT_EQ(s, "ZPDS16*2 MT25Q-X_\xe9");
}

TEST(Stl, SprintfReplacesAndNeverTruncates)
{
    std::string s = "old text";
    EXPECT_EQ(stl_sprintf(&s, "%llu", 18446744073709551615ULL), 20);
    EXPECT_EQ(s, "18446744073709551615");

    const std::string big(5000, 'x');
    // The 14 extra characters are two brackets, two bars, the 2 of -3 and 8 hex digits.
    EXPECT_EQ(stl_sprintf(&s, "[%s|%d|%08X]", big.c_str(), -3, 0xabcu), 5000 + 14);
    EXPECT_EQ(s, "[" + big + "|-3|00000ABC]");

    // The string may be an argument of its own formatting.
    s = "abc";
    stl_sprintf(&s, "%s%s", s.c_str(), s.c_str());
    EXPECT_EQ(s, "abcabc");

    EXPECT_EQ(stl_sprintf(&s, "%s", ""), 0);
    EXPECT_EQ(s, "");
    EXPECT_EQ(stl_sprintf(nullptr, "%d", 1), -1);
}
