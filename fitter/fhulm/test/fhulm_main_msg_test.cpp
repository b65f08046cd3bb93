// The plug-in's messages: texts with their placeholders, ids, kinds, severity levels,
// suppression and the registered ids.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "fhulm_main_msg.h"
#include "msg_test.h"

namespace
{

// Table-driven checks of the message factories: each row holds a deferred factory call and the
// values the built message must report. The tests take ownership of the returned pointer and query
// it through the message base class. Suppression is state kept outside the message objects, so one
// test sets it and the fixture clears it after every test. The last test builds no messages and
// asks the default index about ids instead.
struct FHULM_MSG_CASE
{
    const char* label;
    // Runs only when the loop calls it, so each message is built, checked and freed within its own
    // row. The caller owns the raw pointer it returns.
    std::function<MSG_POST*()> make;
    unsigned int id;
    MSG_POST_TYPE kind;
    const char* text;
    const char* name;
};

class FhulmMsgTest : public ::testing::Test
{
protected:
    // Runs even if a test body returned early on a failed ASSERT. Without it, the timing warning
    // suppressed in one test could reach the severity test as a null message when both run in one
    // process.
    void TearDown() override { msg_test_clear_suppressions(); }
};

TEST_F(FhulmMsgTest, FactoriesFillTheirPlaceholdersInOrderAndSetIdAndKind)
{
    // The rows cover different ways of filling a text. With (3, 9, 2) the 9 is used twice, giving
    // "3 x9" and then "2 x9". The count 5000000000 is above 4294967295, so a 32-bit path would
    // lose it, and -2 must keep its sign. The trailing blank and the escaped brackets must come
    // through unchanged.
    const FHULM_MSG_CASE cases[] = {
        {"two texts", [] { return FHULM_DQ_PIN_DQ_GROUP_CONFLICT_INFO("dq[3]", "X0_Y4"); }, 12973, MSG_POST_TYPE_INFO,
         "DQ pin \"dq[3]\" is assigned to \"X0_Y4\"", "IFHULM_DQ_PIN_DQ_GROUP_CONFLICT_INFO"},
        {"integer before text", [] { return FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_DQS_DESIGN_INFO(8, "dqs0"); },
         165055, MSG_POST_TYPE_INFO, "The design contains a DQ group with 8 DQ pins and the following DQS pin \"dqs0\"",
         "IFHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_DQS_DESIGN_INFO"},
        {"second value in two places", [] { return FHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_ERROR(3, 9, 2); }, 165053,
         MSG_POST_TYPE_ERROR, "There are 3 x9 DQ groups in the design, but only 2 x9 DQ groups in the device",
         "EFHULM_DEVICE_SUPPORTS_DQ_GROUPS_IN_DESIGN_ERROR"},
        {"64-bit count",
         [] { return FHULM_FHULM_MIGRATION_PIN_CANNOT_BE_USED_AS(std::uint64_t{5000000000ULL}, "LVDS"); }, 165059,
         MSG_POST_TYPE_INFO, "Selected device migration path cannot use 5000000000 pins as LVDS I/Os",
         "IFHULM_FHULM_MIGRATION_PIN_CANNOT_BE_USED_AS"},
        {"trailing blank", [] { return FHULM_IO_SMART_RECOMPILE_ASSIGNMENTS(); }, 165000, MSG_POST_TYPE_INFO,
         "io_smart_recompile option processes the following assignments only: ",
         "IFHULM_IO_SMART_RECOMPILE_ASSIGNMENTS"},
        {"escaped angle brackets", [] { return FHULM_MISSING_DQ_GROUP_ASSIGNMENT(); }, 16669, MSG_POST_TYPE_ERROR,
         "Your design contains an I/O clock divider node, which requires that the design also contain the DQ group "
         "logic option assignment. Turn on the DQ Group logic option in the Assignment Editor, or if your design uses "
         "a memory interface with WexPHY IP core, run the &lt;variation name&gt;_pin_assignments.tcl file.",
         "EFHULM_MISSING_DQ_GROUP_ASSIGNMENT"},
        {"four values", [] { return FHULM_FHULM_UNVM_BLOCK_HAS_INCOMPATIBLE_CONSTRAINTS("ufm", 1, -2, 3); }, 12838,
         MSG_POST_TYPE_ERROR, "Can't place UFM block \"ufm\" in location (1, -2, 3)",
         "EFHULM_FHULM_UNVM_BLOCK_HAS_INCOMPATIBLE_CONSTRAINTS"},
        {"warning", [] { return FHULM_DQ_PIN_NO_CONNECTED_TO_DDIO("p", "DQ", "DDIO"); }, 12982, MSG_POST_TYPE_WARNING,
         "DQS/DQ/DM Pin \"p\" is a \"DQ\" pin but is not connected to any \"DDIO\" node.",
         "WFHULM_DQ_PIN_NO_CONNECTED_TO_DDIO"},
        {"same location", [] { return FHULM_FHULM_ATOMS_SAME_LOC_CANT_PLACE("X1_Y2_N3"); }, 165002, MSG_POST_TYPE_ERROR,
         "Cannot place nodes assigned to location X1_Y2_N3 -- multiple nodes assigned to same location",
         "EFHULM_FHULM_ATOMS_SAME_LOC_CANT_PLACE"},
    };
    for (const FHULM_MSG_CASE& c : cases) {
        SCOPED_TRACE(c.label);
        std::unique_ptr<MSG_POST> msg(c.make());
        // A null pointer ends the whole test here, because the lines below dereference it; the
        // EXPECT checks let the remaining rows run.
        ASSERT_NE(msg, nullptr);
        // A non-null pointer is not enough, since a suppressed message is also a real object, one
        // that reports itself as null.
        EXPECT_FALSE(msg->is_null());
        EXPECT_EQ(msg->get_id(), c.id);
        EXPECT_EQ(msg->get_type(), c.kind);
        EXPECT_EQ(msg->get_text(), c.text);
        EXPECT_EQ(msg->get_name(), c.name);
    }
}

TEST_F(FhulmMsgTest, SixMessagesCarryTheirSeverityLevelAndTheOthersTheDefault)
{
    // The first six rows have their own level, 1, 2 or 0; the last two sample the default.
    const std::pair<std::function<MSG_POST*()>, int> cases[] = {
        {[] { return FHULM_DQ_PLACEMENT_DQS_PIN_FREQUENCY_WARNING("a", "b", "c"); }, 1},
        {[] { return FHULM_DQ_PLACEMENT_OP_CRITICAL_WARNING(); }, 1},
        {[] { return FHULM_FHULM_SPS_DEVICE_POWER_LIMITATION(); }, 1},
        {[] { return FHULM_FHULM_MIGRATION_PIN_CANNOT_BE_USED_AS(std::uint64_t{1}, "x"); }, 2},
        {[] { return FHULM_FHULM_MIGRATION_PIN_NAME_SUB("p"); }, 2},
        {[] { return FHULM_FHULM_MISSING_TIMING_INFO(); }, 0},
        {[] { return FHULM_DQ_PLACEMENT_OP_WARNING(); }, MSG_BASE::DEFAULT_SEVERITY_LEVEL},
        {[] { return FHULM_DQ_PLACEMENT_OP_ERROR(); }, MSG_BASE::DEFAULT_SEVERITY_LEVEL},
    };
    for (const auto& [make, level] : cases) {
        std::unique_ptr<MSG_POST> msg(make());
        // Rows have no label here, so the message name identifies the failing one.
        EXPECT_EQ(msg->get_severity_level(), level) << msg->get_name();
    }
}

TEST_F(FhulmMsgTest, SuppressedInformationOrWarningIsANullMessageButAnErrorIsNeverSuppressed)
{
    msg_test_suppress_id(165003);
    msg_test_suppress_id(165062);
    // This id belongs to an error. Suppressing it too shows that the request is ignored for
    // errors, not merely absent.
    msg_test_suppress_id(165002);

    std::unique_ptr<MSG_I> info(FHULM_FHULM_DECLARE_COMB_LOCATION_ASSIGNMENT("n", "X1_Y1_N0"));
    EXPECT_TRUE(info->is_null());
    // The cast checks the concrete class, so the factory must return the information kind's own
    // null object; the warning below has a separate one.
    EXPECT_NE(dynamic_cast<MSG_I_NULL*>(info.get()), nullptr);
    EXPECT_EQ(info->get_id(), 0u);
    EXPECT_EQ(info->get_text(), "");

    std::unique_ptr<MSG_W> warning(FHULM_FHULM_MISSING_TIMING_INFO());
    EXPECT_NE(dynamic_cast<MSG_W_NULL*>(warning.get()), nullptr);
    EXPECT_EQ(warning->get_id(), 0u);

    std::unique_ptr<MSG_E> error(FHULM_FHULM_ATOMS_SAME_LOC_CANT_PLACE("X1_Y1_N0"));
    EXPECT_FALSE(error->is_null());
    // The error keeps its real id, whereas the suppressed messages above report 0.
    EXPECT_EQ(error->get_id(), 165002u);

    // Another information id stays built in full.
    std::unique_ptr<MSG_I> other(FHULM_FHULM_DECLARE_FF_LOCATION_ASSIGNMENT("n", "X1_Y1_N1"));
    EXPECT_FALSE(other->is_null());
}

TEST_F(FhulmMsgTest, EveryIdIsRegisteredWithItsKindAlsoThoseWithoutText)
{
    // Written out by hand, so these kinds are checked independently of the plug-in's own arrays.
    // 12839 also lies outside the block 165000 to 165063 tested at the end.
    const std::pair<unsigned, MSG_POST_TYPE> textless[] = {
        {165001, MSG_POST_TYPE_INFO},  {165007, MSG_POST_TYPE_WARNING}, {165022, MSG_POST_TYPE_ERROR},
        {165032, MSG_POST_TYPE_INFO},  {165061, MSG_POST_TYPE_INFO},    {12839, MSG_POST_TYPE_ERROR},
    };
    for (const auto& [id, kind] : textless) {
        // Gives the comparison a defined value even if the lookup fails, because EXPECT_TRUE does
        // not stop the loop.
        MSG_POST_TYPE registered = MSG_POST_TYPE_ERROR;
        EXPECT_TRUE(MSG_INDEX::get_default_index()->is_registered(id, &registered)) << id;
        EXPECT_EQ(registered, kind) << id;
    }
    // Ids and kinds are parallel arrays: entry i of one describes entry i of the other, so both
    // need at least this many entries in the same order.
    for (std::size_t i = 0; i < FHULM_MSG_REGISTERED_COUNT; ++i) {
        MSG_POST_TYPE registered = MSG_POST_TYPE_ERROR;
        EXPECT_TRUE(MSG_INDEX::get_default_index()->is_registered(FHULM_MSG_REGISTERED_IDS[i], &registered));
        EXPECT_EQ(registered, FHULM_MSG_REGISTERED_KINDS[i]) << FHULM_MSG_REGISTERED_IDS[i];
    }
    // The plug-in's own block is whole.
    for (unsigned id = 165000; id <= 165063; ++id)
        EXPECT_TRUE(MSG_INDEX::get_default_index()->is_registered(id)) << id;
}

}  // namespace
