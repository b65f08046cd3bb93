/*
 * Checks that the expert's answers follow each method's script, fall back to the defaults, and
 * that its lifetime shows in the live-object count.
 */
#include "fsyn_expert_interface.h"
#include "pemberlyn_test.h"

#include <gtest/gtest.h>

namespace {

TEST(FsynExpertInterface, AnswersByScriptAndRecordsTheStage)
{
    fmain_test_reset();
    {
        FSYN_EXPERT_INTERFACE fsyn;
        EXPECT_FALSE(fsyn.is_physical_synthesis_needed(2));
        fmain_test_script_results("FSYN_EXPERT_INTERFACE", "is_physical_synthesis_needed", {1});
        fmain_test_script_results("FSYN_EXPERT_INTERFACE", "do_physical_synthesis", {0});
        EXPECT_TRUE(fsyn.is_physical_synthesis_needed(2));
        EXPECT_FALSE(fsyn.do_physical_synthesis(2));
        // The one scripted 0 was used up by stage 2, so stage 3 gets the default true.
        EXPECT_TRUE(fsyn.do_physical_synthesis(3));
        EXPECT_EQ(fmain_test_get_calls("FSYN_EXPERT_INTERFACE").back(),
                  (FMAIN_TEST_CALL{"FSYN_EXPERT_INTERFACE", "do_physical_synthesis", "3"}));
        EXPECT_EQ(fmain_test_live_objects().count("FSYN_EXPERT_INTERFACE"), 1u);
    }
    // The scope has closed, so the destructor must have removed the entry.
    EXPECT_EQ(fmain_test_live_objects().count("FSYN_EXPERT_INTERFACE"), 0u);
    fmain_test_reset();
}

}  // namespace
