// Makes every whole-file write of the process fail at one step, as a broken disk would, while
// the object lives: "sync" (syncing the written file) or "rename" (putting it in place).  It
// steers the suite's whole-file write through its environment variable, which each write reads
// at every step; a test case runs in its own process.
#pragma once

#include <cstdlib>

class TEST_FILE_REPLACE_FAILURE
{
public:
    explicit TEST_FILE_REPLACE_FAILURE(const char* step) { ::setenv("TORVANE_FILE_REPLACE_FAIL", step, 1); }
    ~TEST_FILE_REPLACE_FAILURE() { ::unsetenv("TORVANE_FILE_REPLACE_FAIL"); }
    TEST_FILE_REPLACE_FAILURE(const TEST_FILE_REPLACE_FAILURE&) = delete;
    TEST_FILE_REPLACE_FAILURE& operator=(const TEST_FILE_REPLACE_FAILURE&) = delete;
};
