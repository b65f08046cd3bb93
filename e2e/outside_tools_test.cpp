// Every outside program that a check compares with is installed.  A check whose program is
// missing is reported skipped; this test fails for that program instead, so that a run of the
// whole suite (as CI runs it, after setup.sh installed them all) fails on any such skip.
#include "test_outside_tools.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// A case's parameter is printed as the tool's name.
inline void PrintTo(const OUTSIDE_TOOL_INFO& info, std::ostream* os)
{
    *os << info.name;
}

namespace
{
class OutsideTools : public ::testing::TestWithParam<OUTSIDE_TOOL_INFO>
{
};

TEST_P(OutsideTools, Installed)
{
    const OUTSIDE_TOOL_INFO& info = GetParam();
    EXPECT_EQ(outside_tool_path(info.tool), info.path)
        << info.name << " is not installed (" << info.path << (info.module != nullptr ? " importing " : "")
        << (info.module != nullptr ? info.module : "") << "): the checks that compare with it are skipped; setup.sh "
        << "installs it from package " << info.package;
}

INSTANTIATE_TEST_SUITE_P(, OutsideTools, ::testing::ValuesIn(OUTSIDE_TOOLS),
                         [](const ::testing::TestParamInfo<OUTSIDE_TOOL_INFO>& p) {
                             std::string name = p.param.name;
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });
}  // namespace
