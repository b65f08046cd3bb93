// Regression-test delay bins: widening, the type range, the file and its debug lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "cdb_re_netlist.h"
#include "dbs_translator.h"
#include "msg_test.h"
#include "tis_re_delay_tree_regtest.h"

namespace
{
// A file that cannot be opened reads as an empty string, just as an empty file does.
std::string read_file(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Counts from the start of the capture, so the numbers expected below are running totals.
size_t debug_count()
{
    return msg_test_count(MSG_TEST_DEBUG);
}

TEST(TisReDelayTreeRegtest, BinsAndDump)
{
    msg_test_start_capture();
    msg_test_set_debug_level(2);
    const std::string path = ::testing::TempDir() + "regtest_bins.txt";
    // The bins are static, so this holds only as long as no earlier test in the same process has
    // initialized them.
    EXPECT_FALSE(TIS_RE_DELAY_TREE_REGTEST::is_initialized());
    TIS_RE_DELAY_TREE_REGTEST::initialize();
    EXPECT_TRUE(TIS_RE_DELAY_TREE_REGTEST::is_initialized());

    TIS_RE_DELAY_TREE_REGTEST::dump_regtest_info_to_file(path.c_str());
    EXPECT_EQ(read_file(path), "");
    EXPECT_EQ(debug_count(), 0u);

    const CDB_RE_TYPE type = static_cast<CDB_RE_TYPE>(12);
    // The larger delay goes in first, so the second call has to lower the minimum and leave the
    // maximum alone.
    TIS_RE_DELAY_TREE_REGTEST::add_delay_to_bin(type, 3.0);
    TIS_RE_DELAY_TREE_REGTEST::add_delay_to_bin(type, 1.0);
    // 2688 is the last type accepted, as 2689 is refused below. A single negative delay must
    // become both minimum and maximum.
    TIS_RE_DELAY_TREE_REGTEST::add_delay_to_bin(static_cast<CDB_RE_TYPE>(2688), -5.0);
    EXPECT_EQ(TIS_RE_DELAY_TREE_REGTEST::m_min[12], 1.0);
    EXPECT_EQ(TIS_RE_DELAY_TREE_REGTEST::m_max[12], 3.0);
    EXPECT_FATAL_INTERNAL_ERROR(TIS_RE_DELAY_TREE_REGTEST::add_delay_to_bin(static_cast<CDB_RE_TYPE>(2689), 1.0),
                                "bin<CDB_RE_ILLEGAL_TYPE && bin>=0", "TIS");
    EXPECT_FATAL_INTERNAL_ERROR(TIS_RE_DELAY_TREE_REGTEST::add_delay_to_bin(static_cast<CDB_RE_TYPE>(-1), 1.0),
                                "bin<CDB_RE_ILLEGAL_TYPE && bin>=0", "TIS");

    TIS_RE_DELAY_TREE_REGTEST::dump_regtest_info_to_file(path.c_str());
    // One line for each bin that has received a delay, in type order: the name, the minimum and
    // the maximum.
    EXPECT_EQ(read_file(path), DBS_TRANSLATOR::get_debug_string_name(type) + " 1 3\n" +
                                   DBS_TRANSLATOR::get_debug_string_name(static_cast<CDB_RE_TYPE>(2688)) +
                                   " -5 -5\n");
    EXPECT_EQ(debug_count(), 2u);

    // A file that cannot be opened: no file, the debug lines still, and one that says so.
    TIS_RE_DELAY_TREE_REGTEST::dump_regtest_info_to_file("/nonexistent-folder/bins.txt");
    // The two lines so far, the two bins again, and one for the failed open make 5.
    EXPECT_EQ(debug_count(), 5u);
    const auto messages = msg_test_get_messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const MSG_TEST_RECORD& m) {
        return m.text == "Cannot open /nonexistent-folder/bins.txt";
    }));

    // The arguments alternate between name and number, while the message puts both names first.
    TIS_RE_DELAY_TREE_REGTEST::report_zero_delay("a", 1, "b", 2);
    EXPECT_EQ(msg_test_get_messages().back().text, "ZERO_DELAY a to b, 1 to 2");
    std::remove(path.c_str());
    msg_test_stop_capture();
}
}  // namespace
