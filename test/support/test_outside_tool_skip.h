// A test's check with an outside program (test_outside_tools.h): where the program is missing,
// the test is reported skipped, never passed, with a line naming the program and what stays
// unchecked.  What the test checks besides still runs, and a failure there still fails it.
#pragma once

#include "test_outside_tools.h"

#include <gtest/gtest.h>

#include <string>

// True when `tool` is installed; else marks the running test skipped, saying that `unchecked`
// is not checked, and answers false.
inline bool outside_tool_installed(OUTSIDE_TOOL tool, const std::string& unchecked)
{
    if (!outside_tool_path(tool).empty())
        return true;
    const OUTSIDE_TOOL_INFO& info = outside_tool_info(tool);
    [&] {
        GTEST_SKIP() << info.name << " is not installed (" << info.path << ", package " << info.package
                     << "): " << unchecked;
    }();
    return false;
}
