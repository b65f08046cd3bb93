/*
 * Exercises the test recorder that stands behind FMAIN calls: scripted results and messages, the
 * log of calls, and the count of live objects. Scripts are set first, calls made through
 * FMAIN_CALL_RECORDER use them, and the fmain_test_ functions read back what happened. This state
 * outlives a single call, so the fixture resets it around each test.
 */
#include "fmain_env.h"
#include "msg_test.h"
#include "pemberlyn_test.h"

#include <gtest/gtest.h>

namespace {

class FmainRecorder : public ::testing::Test
{
protected:
    void SetUp() override { fmain_test_reset(); }
    void TearDown() override { fmain_test_reset(); }
};

TEST_F(FmainRecorder, ScriptsAnswerInOrderThenTheDefault)
{
    fmain_test_script_results("FSAC_X_OP", "work", {0, 1, 0});
    std::vector<bool> answers;
    for (int i = 0; i < 5; ++i)
        answers.push_back(FMAIN_CALL_RECORDER::record_bool("FSAC_X_OP", "work", FMAIN_CALL_RECORDER::arg(i)));
    // Calls 0 to 2 use up the script; calls 3 and 4 get the default, true.
    EXPECT_EQ(answers, (std::vector<bool>{false, true, false, true, true}));
    // Nothing is scripted for this call, so the last argument comes back as the answer.
    EXPECT_EQ(FMAIN_CALL_RECORDER::record("FSAC_Y_OP", "count", "", 42), 42);

    EXPECT_EQ(fmain_test_call_count("FSAC_X_OP", "work"), 5);
    EXPECT_EQ(fmain_test_call_count("FSAC_X_OP", "other"), 0);
    const std::vector<FMAIN_TEST_CALL> calls = fmain_test_get_calls("FSAC_X_OP");
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[3], (FMAIN_TEST_CALL{"FSAC_X_OP", "work", "3"}));
    EXPECT_EQ(fmain_test_get_call_names().back(), "FSAC_Y_OP::count");

    fmain_test_reset();
    EXPECT_TRUE(fmain_test_get_calls().empty());
    EXPECT_TRUE(FMAIN_CALL_RECORDER::record_bool("FSAC_X_OP", "work", ""));
}

TEST_F(FmainRecorder, ScriptedMessagesGoToTheCallerOrArePosted)
{
    fmain_test_script_messages("FSAC_X_OP", "work", {{MSG_POST_TYPE_WARNING, 170001, "late clock"}});
    std::vector<std::unique_ptr<MSG_POST>> messages;
    // With a list passed in, the message is handed to the caller as an object.
    FMAIN_CALL_RECORDER::record_bool("FSAC_X_OP", "work", "", &messages);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->get_id(), 170001u);
    EXPECT_EQ(messages[0]->get_text(), "late clock");
    EXPECT_EQ(messages[0]->get_type(), MSG_POST_TYPE_WARNING);

    // The capture must exist before the call, which has no list and so posts its message. The
    // script was set once, so it serves this second call too.
    MSG_TEST_CAPTURE capture;
    FMAIN_CALL_RECORDER::record_bool("FSAC_X_OP", "work", "");
    EXPECT_EQ(msg_test_count(MSG_TEST_WARNING, 170001), 1u);
}

TEST_F(FmainRecorder, LiveObjectsShowUntilFreed)
{
    // Counts are compared with this snapshot, since objects may be alive before the test starts.
    const auto before = fmain_test_live_objects();
    FMAIN_ENV::set_vpr20k_facade();
    EXPECT_EQ(fmain_test_live_objects()["VPR20K_FACADE"], before.count("VPR20K_FACADE") ? before.at("VPR20K_FACADE") + 1 : 1);
    EXPECT_FATAL_INTERNAL_ERROR(FMAIN_ENV::set_vpr20k_facade(), "s_vpr_facade == nullptr", "PEMBERLYN");
    // Delete comes before clear, because the getter returns null afterwards.
    delete FMAIN_ENV::get_vpr_facade();
    FMAIN_ENV::clear_vpr_facade();
    EXPECT_EQ(FMAIN_ENV::get_vpr_facade(), nullptr);
    EXPECT_EQ(fmain_test_live_objects(), before);
}

}  // namespace
