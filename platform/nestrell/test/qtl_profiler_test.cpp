/*
 * Checks that a QTL_PROFILER object adds an opening event when constructed and a closing event
 * when destroyed, but only between the start and stop calls of the test record.
 */
#include "qtl_test.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(QtlProfiler, SectionsAreRecordedInOrderOnlyWhileRecording)
{
    {
        QTL_PROFILER before("before");
    }
    qtl_test_start_profile_record();
    {
        std::string label = "FHSSI_LEGALITY::are_hssi_atoms_legal()";
        QTL_PROFILER outer(label.c_str(), "FHULM", 2);
        label = "changed";  // the section keeps its label
        // Declared last, inner closes first. Its null label and group are recorded as empty
        // strings, and a disabled section still leaves both events.
        QTL_PROFILER inner(nullptr, nullptr, 0xFFFFFFFFu, false);
    }
    qtl_test_stop_profile_record();
    {
        QTL_PROFILER after("after");
    }

    const std::vector<QTL_TEST_PROFILE_EVENT> record = qtl_test_get_profile_record();
    ASSERT_EQ(record.size(), 4u);
    // Closing events carry just the label: group is empty, level 0 and enabled false.
    struct
    {
        bool open;
        const char* label;
        const char* group;
        unsigned level;
        bool enabled;
    } expected[] = {
        {true, "FHSSI_LEGALITY::are_hssi_atoms_legal()", "FHULM", 2, true},
        {true, "", "", 0xFFFFFFFFu, false},
        {false, "", "", 0, false},
        {false, "FHSSI_LEGALITY::are_hssi_atoms_legal()", "", 0, false},
    };
    for (size_t i = 0; i < record.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(record[i].open, expected[i].open);
        EXPECT_EQ(record[i].label, expected[i].label);
        EXPECT_EQ(record[i].group, expected[i].group);
        EXPECT_EQ(record[i].level, expected[i].level);
        EXPECT_EQ(record[i].enabled, expected[i].enabled);
    }
    // Starting a record again discards the events of the previous one.
    qtl_test_start_profile_record();
    EXPECT_TRUE(qtl_test_get_profile_record().empty());
    qtl_test_stop_profile_record();
}

}  // namespace
