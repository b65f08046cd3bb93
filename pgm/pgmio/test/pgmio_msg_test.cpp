// The programming library's messages: texts, ids, kinds, arguments, suppression and the
// registration of their ids.
#include "pgmio_msg_cases.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace
{
// Posts a message (or asks a prompt) and deletes it.
void deliver(MSG_BASE* msg)
{
    // Takes ownership first, so the message is freed on each path, also when it is neither a post
    // nor a prompt.
    std::unique_ptr<MSG_BASE> owned(msg);
    if (auto* post = dynamic_cast<MSG_POST*>(msg))
        post->post();
    else if (auto* prompt = dynamic_cast<MSG_PROMPT*>(msg))
        prompt->prompt(nullptr);
}

bool is_suppressible(MSG_TEST_KIND kind)
{
    return kind == MSG_TEST_WARNING || kind == MSG_TEST_INFO;
}
}  // namespace

TEST(PgmioMsg, EveryConstructorPostsItsTextIdKindAndName)
{
    // Indexed by message kind, so it needs a slot for each value up to MSG_TEST_DEBUG.
    size_t counts[MSG_TEST_DEBUG + 1] = {};
    std::set<unsigned int> ids;
    for (const PGMIO_MSG_CASE& c : PGMIO_MSG_CASES)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case makes records[0] the message of this very case.
        MSG_TEST_CAPTURE capture;
        deliver(c.make());
        const std::vector<MSG_TEST_RECORD> records = capture.messages();
        // Has to be an ASSERT, because the lines below index records[0].
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].kind, c.kind);
        EXPECT_EQ(records[0].id, c.id);
        EXPECT_EQ(records[0].text, c.expected_text);
        EXPECT_EQ(records[0].name, c.name);
        ++counts[c.kind];
        EXPECT_TRUE(ids.insert(c.id).second) << "id used twice: " << c.id;
    }
    // These totals are tied to the case table: a message added to it or removed from it needs its
    // kind's number changed here.
    EXPECT_EQ(counts[MSG_TEST_ERROR], 73u);
    EXPECT_EQ(counts[MSG_TEST_WARNING], 26u);
    EXPECT_EQ(counts[MSG_TEST_INFO], 27u);
    EXPECT_EQ(counts[MSG_TEST_PROMPT], 59u);
    EXPECT_EQ(counts[MSG_TEST_YN_PROMPT], 1u);
}

TEST(PgmioMsg, ArgumentsGoByPlaceholderNumber)
{
    // The arguments are chosen so that a text filled in plain argument order would differ. The
    // first message takes DEV, CFG but names CFG first; the address message takes 0x10, 0x20, 3, 4
    // and shows them as 20, 4, 10, 3.
    MSG_TEST_CAPTURE capture;
    deliver(msg_EPGMIO_PGMIO_ASM_DEVICE_MISMATCH("DEV", "CFG"));
    deliver(msg_EPGMIO_PGMIO_BSR_DEV_PIN_MISSING("top.ips"));
    deliver(msg_OPGMIO_BAD_NRB_ADDRESS("0x100", "1", "0x0-0xFF", "option"));
    deliver(msg_OPGMIO_INVALID_ADDR_SPECIFIED(0x10, 0x20, 3, 4));
    deliver(msg_WPGMIO_ED_CLK_DIV_UPDATED(2, 8));
    deliver(msg_IPGMIO_ADV_SEU_DETECTION_REGION_SENSITIVITY_PERCENT(42, 3));
    deliver(msg_WPGMIO_DUAL_IMAGES_CONTAINS_DIFF_JTAG_USER_CODE(0x1A, 0xFFFFFFFFu));
    deliver(msg_OPGMIO_EXCEED_SUPPORTED_ADDRESS_RANGE("ZPDQ256", "256"));
    const std::vector<MSG_TEST_RECORD> r = capture.messages();
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r[0].text, "Configuration device CFG cannot configure device DEV");
    // The single argument appears twice, so one placeholder number may be used more than once.
    EXPECT_EQ(r[1].text, "Can't initialize or parse I/O Pin State File top.ips -- At least one bsr_cell element in "
                         "I/O Pin State File top.ips is missing pin name");
    EXPECT_EQ(r[2].text, "NAND flash reserved block address specified (0x100) overlaps with the option data in page 1 "
                         "(0x0-0xFF) of the flash device");
    EXPECT_EQ(r[3].text, "Page start address 20 and size 4 do not match original page start address 10 and size 3");
    EXPECT_EQ(r[4].text, "The CRC error detection clock divisor has been changed to 8, because the previous divisor 2 "
                         "is not supported by the current device.");
    EXPECT_EQ(r[5].text, "42% of device bits are critical for ASD region 3");
    // The user codes are padded to eight upper-case hexadecimal digits, so 0x1A reads 0x0000001A.
    // Just the end of the text is compared.
    EXPECT_NE(r[6].text.find("with different JTAG user codes 0x0000001A and 0xFFFFFFFF."), std::string::npos);
    EXPECT_EQ(r[7].text, "ZPDQ256 does not support address beyond 256Mb");
}

TEST(PgmioMsg, SuppressedWarningsAndInformationAreNullMessages)
{
    // The suppressions go in before any message is made, since the null state is checked on the
    // new object before it is posted.
    for (const PGMIO_MSG_CASE& c : PGMIO_MSG_CASES)
        msg_test_suppress_id(c.id);
    MSG_TEST_CAPTURE capture;
    for (const PGMIO_MSG_CASE& c : PGMIO_MSG_CASES)
    {
        SCOPED_TRACE(c.name);
        // These messages are made and freed but not posted, so the capture is still empty when the
        // deliveries below begin.
        std::unique_ptr<MSG_BASE> msg(c.make());
        EXPECT_EQ(msg->is_null(), is_suppressible(c.kind));
        if (is_suppressible(c.kind))
        {
            EXPECT_EQ(msg->get_id(), 0u);
            EXPECT_TRUE(msg->get_text().empty());
        }
    }
    // Errors are never suppressed; prompts are asked as usual.
    deliver(msg_EPGMIO_FILE_IO_ERROR("a.pof"));
    deliver(msg_WPGMIO_CANT_FIT_ASM());
    deliver(msg_IPGMIO_EKP_FILE_CREATED("k.ekp"));
    deliver(msg_YNPGMIO_CRC_MISMATCH(1, 2));
    const std::vector<MSG_TEST_RECORD> r = capture.messages();
    // Cleared before the assertions, because a failing ASSERT returns at once and would leave the
    // suppressions in force for later tests.
    msg_test_clear_suppressions();
    // Four messages were delivered; the warning and the information message leave no record, so
    // the error and the yes/no prompt remain.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].kind, MSG_TEST_ERROR);
    EXPECT_EQ(r[1].kind, MSG_TEST_YN_PROMPT);
}

TEST(PgmioMsg, SuppressedParentStillTakesItsRegionMessages)
{
    // Suppresses the parent's id alone. The region messages keep theirs, so the empty capture at
    // the end shows that children added to a null parent are not posted on their own.
    msg_test_suppress_id(11715);
    MSG_TEST_CAPTURE capture;
    MSG_POST* total = msg_IPGMIO_ADV_SEU_DETECTION_SENSITIVITY_PERCENT_TOTAL(12, 2);
    ASSERT_TRUE(total->is_null());
    total->add_msg(msg_IPGMIO_ADV_SEU_DETECTION_REGION_SENSITIVITY_PERCENT(5, 1));
    total->add_msg(msg_IPGMIO_ADV_SEU_DETECTION_REGION_SENSITIVITY_PERCENT(7, 2));
    total->post();
    delete total;
    msg_test_clear_suppressions();
    EXPECT_TRUE(capture.messages().empty());
}

TEST(PgmioMsg, OnlyTwoWarningsSetSeverityLevelOne)
{
    MSG_TEST_CAPTURE capture;
    for (const PGMIO_MSG_CASE& c : PGMIO_MSG_CASES)
        if (c.kind != MSG_TEST_PROMPT && c.kind != MSG_TEST_YN_PROMPT)
            deliver(c.make());
    // Collecting names and comparing the whole set catches both a missing level-one warning and an
    // unexpected one.
    std::set<std::string> level_one;
    for (const MSG_TEST_RECORD& r : capture.messages())
    {
        if (r.severity_level == 1)
            level_one.insert(r.name);
        else
            EXPECT_EQ(r.severity_level, MSG_BASE::DEFAULT_SEVERITY_LEVEL) << r.name;
    }
    EXPECT_EQ(level_one, (std::set<std::string>{"WPGMIO_CANT_FIT_ASM", "WPGMIO_DISABLE_UNSUPPORTED_FEATURE"}));
}

TEST(PgmioMsg, YesNoPromptIsYesOnlyForYes)
{
    MSG_TEST_CAPTURE capture;
    const MSG_PROMPT::MSG_VALUE answers[] = {MSG_PROMPT::MSG_YES, MSG_PROMPT::MSG_NO, MSG_PROMPT::MSG_OK};
    // All answers are queued before the first prompt, and each prompt uses up one in the same
    // order. MSG_OK has to come back unchanged too, not turned into yes or no.
    for (MSG_PROMPT::MSG_VALUE answer : answers)
        msg_test_push_prompt_answer(answer);
    for (MSG_PROMPT::MSG_VALUE answer : answers)
    {
        std::unique_ptr<MSG_YN> prompt(msg_YNPGMIO_CRC_MISMATCH(0xabcu, 0xdefu));
        EXPECT_EQ(prompt->prompt(nullptr), answer);
    }
    const std::vector<MSG_TEST_RECORD> r = capture.messages();
    ASSERT_EQ(r.size(), 3u);
    // The two codes are shown as lower-case hexadecimal without a prefix: 0xabc reads abc.
    EXPECT_NE(r[0].text.find("check code abc that does not match expected CRC code def."), std::string::npos);
}

TEST(PgmioMsg, RegistrationCoversErrorsWarningsAndInformationButNoPrompts)
{
    // The 73 errors, 26 warnings and 27 information messages of the case table make 126; the four
    // ids listed at the end of this test bring the count to 130.
    ASSERT_EQ(PGMIO_MSG_REGISTERED_COUNT, 130u);
    std::map<unsigned int, MSG_POST_TYPE> registered;
    for (size_t i = 0; i < PGMIO_MSG_REGISTERED_COUNT; ++i)
    {
        // emplace reports false for an id already in the map, so this also checks that the
        // registered ids are unique.
        EXPECT_TRUE(registered.emplace(PGMIO_MSG_REGISTERED_IDS[i], PGMIO_MSG_REGISTERED_KINDS[i]).second);
        MSG_POST_TYPE kind;
        // Stops the test when the id is unknown, because `kind` has no value of its own to
        // compare.
        ASSERT_TRUE(MSG_INDEX::get_default_index()->is_registered(PGMIO_MSG_REGISTERED_IDS[i], &kind));
        EXPECT_EQ(kind, PGMIO_MSG_REGISTERED_KINDS[i]);
    }
    for (const PGMIO_MSG_CASE& c : PGMIO_MSG_CASES)
    {
        SCOPED_TRACE(c.name);
        const auto it = registered.find(c.id);
        switch (c.kind)
        {
        case MSG_TEST_ERROR:
            ASSERT_NE(it, registered.end());
            EXPECT_EQ(it->second, MSG_POST_TYPE_ERROR);
            break;
        case MSG_TEST_WARNING:
            ASSERT_NE(it, registered.end());
            EXPECT_EQ(it->second, MSG_POST_TYPE_WARNING);
            break;
        case MSG_TEST_INFO:
            ASSERT_NE(it, registered.end());
            EXPECT_EQ(it->second, MSG_POST_TYPE_INFO);
            break;
        // Both prompt kinds end here: their ids must be absent from the library's list and from
        // the message index.
        default:
            EXPECT_EQ(it, registered.end());
            EXPECT_FALSE(MSG_INDEX::get_default_index()->is_registered(c.id));
        }
        // Each matched id is removed, so what is left after the loop is exactly the ids that no
        // case accounts for.
        if (it != registered.end())
            registered.erase(it);
    }
    // Ids registered without a message of their own.
    EXPECT_EQ(registered, (std::map<unsigned int, MSG_POST_TYPE>{{210051, MSG_POST_TYPE_INFO},
                                                                 {210108, MSG_POST_TYPE_ERROR},
                                                                 {210122, MSG_POST_TYPE_ERROR},
                                                                 {11807, MSG_POST_TYPE_ERROR}}));
}
