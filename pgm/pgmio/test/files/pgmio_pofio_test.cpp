/*
 * Checks pgmio_select_pcf_tree against a table of family and file-kind pairs: three pairs expect
 * 1, the others 0.
 */
#include "pgmio_pofio.h"

#include "dstr_enums.h"

#include <gtest/gtest.h>

TEST(PgmioSelectPcfTree, SecondTreeOnlyForItsFamiliesAndKinds)
{
    struct Row
    {
        int family;
        const char* kind;
        unsigned expected;
    };
    // Upper-case kinds expect 0 even for families whose lower-case kind gives 1.
    const Row rows[] = {
        {41, "sof", 1}, {57, "sof", 1}, {61, "pof", 1}, {41, "pof", 0}, {61, "sof", 0},
        {57, "SOF", 0}, {61, "POF", 0}, {20, "sof", 0}, {20, "pof", 0}, {41, "", 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.family) + " " + row.kind);
        EXPECT_EQ(pgmio_select_pcf_tree(static_cast<DEV_FAMILY_ENUM>(row.family), row.kind), row.expected);
    }
}
