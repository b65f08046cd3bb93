#include "ver.h"

#include <gtest/gtest.h>

// The texts go into file headers and notes, so they must be single-line and stable.
TEST(Ver, TextsAreSingleLineAndConsistent)
{
    for (const std::string& s : {ver_get_dovrel_product_name(), ver_get_version(), ver_get_full_version(false),
                                 ver_get_full_version(true), ver_get_copyright_string()})
    {
        EXPECT_FALSE(s.empty());
        EXPECT_EQ(s.find_first_of("\r\n\"\t"), std::string::npos) << s;
    }
    EXPECT_NE(ver_get_full_version(false).find(ver_get_version()), std::string::npos);
    EXPECT_EQ(ver_get_full_version(true).rfind(ver_get_full_version(false), 0), 0u);
    EXPECT_GT(ver_get_full_version(true).size(), ver_get_full_version(false).size());
}
