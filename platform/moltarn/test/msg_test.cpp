/*
 * Checks the message library from formatting to delivery, through the capture interface and once
 * through real standard error. A table drives the placeholder rules; the remaining tests cover
 * nested posts, suppression by id, scripted prompts, internal errors and the debug channel. The
 * tests work on one process-wide state, so suppressed ids, queued answers and the debug level set
 * in one place can reach code that runs later. Those that inspect records create the capture
 * object before they post.
 */
#include "msg.h"
#include "msg_test.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace {

// The fill step is a callable because each row passes its own number and types of arguments, which
// a table of plain values couldn't hold.
struct FORMAT_CASE
{
    const char* label;
    std::function<void(MSG_BASE&)> fill;
    const char* expected_text;
    const char* expected_name;
};

}  // namespace

TEST(MsgFormat, PlaceholderTable)
{
    const std::string name = "a.pof";
    // In the hex row the int -1 comes out as ffffffff, eight digits for its four bytes. The
    // full-word row shows that 08X sets a minimum: all 15 digits come through.
    const FORMAT_CASE cases[] = {
        {"string from std::string", [&](MSG_BASE& m) { m.fill_args("Can't save or open file %1!s!/EPGMIO_FILE_IO_ERROR", name); },
         "Can't save or open file a.pof", "EPGMIO_FILE_IO_ERROR"},
        {"string from C string", [](MSG_BASE& m) { m.fill_args("Device %1!s! is not supported/EPGMIO_UNSUPPORTED_DEVICE", "QX1"); },
         "Device QX1 is not supported", "EPGMIO_UNSUPPORTED_DEVICE"},
        {"signed decimal", [](MSG_BASE& m) { m.fill_args("n=%1!d! m=%2!d!/IX", -5, INT_MIN); }, "n=-5 m=-2147483648", "IX"},
        {"hex forms", [](MSG_BASE& m) { m.fill_args("%1!x! %1!X! %1!08X! %2!x!/WX_Y", 0xabcU, -1); },
         "abc ABC 00000ABC ffffffff", "WX_Y"},
        {"08X of a full word", [](MSG_BASE& m) { m.fill_args("%1!08X!/EX", 0x12345678ABCDEF0ULL); },
         "12345678ABCDEF0", "EX"},
        {"unsigned 64-bit", [](MSG_BASE& m) { m.fill_args("%1!llu! pins/IX", 18446744073709551615ULL); },
         "18446744073709551615 pins", "IX"},
        {"repeated and out of order",
         [](MSG_BASE& m) { m.fill_args("Configuration device %2!s! cannot configure device %1!s! (%2!s!)/EPGMIO_X", "DEV", "CFG"); },
         "Configuration device CFG cannot configure device DEV (CFG)", "EPGMIO_X"},
        {"missing argument stays as placeholder", [](MSG_BASE& m) { m.fill_args("%1!s! in %2!s! %3!d!/EPGMIO_MISSING_FILE", "f"); },
         "f in %2!s! %3!d!", "EPGMIO_MISSING_FILE"},
        {"no arguments at all", [](MSG_BASE& m) { m.fill_args("File %1!s! is corrupted/EPGMIO_CRC_ERROR"); },
         "File %1!s! is corrupted", "EPGMIO_CRC_ERROR"},
        {"extra arguments ignored", [](MSG_BASE& m) { m.fill_args("only %1!d!/IX", 1, "spare", 3); }, "only 1", "IX"},
        {"wrong sort stays as placeholder", [](MSG_BASE& m) { m.fill_args("%1!s! %2!d!/IX", 7, "seven"); }, "%1!s! %2!d!", "IX"},
        {"null C string", [](MSG_BASE& m) { m.fill_args("[%1!s!]/IX", static_cast<const char*>(nullptr)); }, "[(null)]", "IX"},
        {"not placeholders are copied", [](MSG_BASE& m) { m.fill_args("100% %0!s! %1!q! %1 %1!s/IX", "a"); },
         "100% %0!s! %1!q! %1 %1!s", "IX"},
        {"argument text is not re-parsed", [](MSG_BASE& m) { m.fill_args("%1!s! %2!s!/IX", "%2!s!/EZ", "b"); }, "%2!s!/EZ b", "IX"},
        {"yes/no and prompt suffixes", [](MSG_BASE& m) { m.fill_args("Go on?/YNPGMIO_CRC_MISMATCH"); }, "Go on?", "YNPGMIO_CRC_MISMATCH"},
        {"body keeps its slashes and trailing blank",
         [](MSG_BASE& m) { m.fill_args("a/b assignments only: /IFHULM_IO_SMART_RECOMPILE_ASSIGNMENTS"); },
         "a/b assignments only: ", "IFHULM_IO_SMART_RECOMPILE_ASSIGNMENTS"},
        {"no suffix: text used whole", [](MSG_BASE& m) { m.fill_args("path /tmp/x and/or y"); }, "path /tmp/x and/or y", ""},
        {"escapes kept", [](MSG_BASE& m) { m.fill_args("a\n\t%1!d!/IX", 2); }, "a\n\t2", "IX"},
    };
    for (const auto& c : cases)
    {
        // A new message for each row, so nothing is left over from the one before. MSG_E serves
        // for names of other kinds too, since formatting doesn't compare the kind letter with the
        // class.
        MSG_E msg(nullptr);
        c.fill(msg);
        EXPECT_EQ(msg.get_text(), c.expected_text) << c.label;
        EXPECT_EQ(msg.get_name(), c.expected_name) << c.label;
    }
}

TEST(MsgPost, CaptureHoldsKindIdTextAndSubMessages)
{
    MSG_TEST_CAPTURE capture;
    MSG_I* parent = new MSG_I(nullptr);
    parent->fill_args("Total %1!d!/IPGMIO_TOTAL", 3);
    parent->set_id(210100);
    // Made with new because the parent deletes its sub messages.
    MSG_I* sub = new MSG_I(nullptr);
    sub->fill_args("Region %1!d!/IPGMIO_REGION", 1);
    sub->set_id(210101);
    parent->add_msg(sub);
    // Leaves no record, which is why the count below is four: total, region, warning and the
    // separate error.
    parent->add_msg(new MSG_I_NULL());
    MSG_W* warning = new MSG_W(nullptr);
    warning->fill_args("careful/WX");
    warning->set_severity_level(1);
    warning->set_id(7);
    parent->add_msg(warning);
    parent->post();
    // The captured records hold their own strings, so they can still be read once the tree is
    // gone.
    delete parent;

    MSG_E error(nullptr);
    error.fill_args("Can't save or open file %1!s!/EPGMIO_FILE_IO_ERROR", "x.sof");
    error.set_id(210006);
    error.post();

    const auto records = capture.messages();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].kind, MSG_TEST_INFO);
    EXPECT_EQ(records[0].id, 210100u);
    EXPECT_EQ(records[0].text, "Total 3");
    EXPECT_EQ(records[0].depth, 0);
    EXPECT_EQ(records[0].severity_level, MSG_BASE::DEFAULT_SEVERITY_LEVEL);
    EXPECT_EQ(records[1].text, "Region 1");
    EXPECT_EQ(records[1].depth, 1);
    EXPECT_EQ(records[2].kind, MSG_TEST_WARNING);
    EXPECT_EQ(records[2].severity_level, 1);
    EXPECT_EQ(records[2].depth, 1);
    EXPECT_EQ(records[3].kind, MSG_TEST_ERROR);
    EXPECT_EQ(records[3].text, "Can't save or open file x.sof");
    EXPECT_EQ(msg_test_count(MSG_TEST_ERROR, 210006), 1u);
}

TEST(MsgPost, DefaultSinkIsStandardError)
{
    // No capture object here: with capturing on, deliver() would store the records and write
    // nothing.
    testing::internal::CaptureStderr();
    MSG_W w(nullptr);
    w.fill_args("Watch %1!s!/WPGMIO_X", "it");
    w.set_id(42);
    w.post();
    MSG_I i(nullptr);
    i.fill_args("Note/IPGMIO_Y");
    i.set_id(43);
    MSG_E* sub = new MSG_E(nullptr);
    sub->fill_args("Bad/EPGMIO_Z");
    sub->set_id(44);
    i.add_msg(sub);
    i.post();
    // One nesting level gives the four blanks, and the sub message keeps its own Error label under
    // an info parent.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning (42): Watch it\nInfo (43): Note\n    Error (44): Bad\n");
}

TEST(MsgIndex, SuppressionGivesNullMessagesButNeverForErrors)
{
    static const unsigned int ids[] = {500, 501, 502};
    static const MSG_POST_TYPE kinds[] = {MSG_POST_TYPE_ERROR, MSG_POST_TYPE_INFO, MSG_POST_TYPE_WARNING};
    MSG_INDEX* index = MSG_INDEX::get_default_index();
    ASSERT_NE(index, nullptr);
    {
        MSG_ID_REGISTRAR registrar(ids, kinds, 3);
        // Starts with a value other than the expected one, so the check below proves that
        // is_registered() wrote it.
        MSG_POST_TYPE kind = MSG_POST_TYPE_ERROR;
        ASSERT_TRUE(index->is_registered(502, &kind));
        EXPECT_EQ(kind, MSG_POST_TYPE_WARNING);
        for (unsigned int id : ids)
            msg_test_suppress_id(id);
        // All three ids are on the suppressed list, yet 500 is registered as an error and so still
        // shows.
        EXPECT_FALSE(index->is_suppressed(500));
        EXPECT_TRUE(index->is_suppressed(501));
        EXPECT_TRUE(index->is_suppressed(502));
        EXPECT_FALSE(index->is_suppressed(503));
    }
    EXPECT_FALSE(index->is_registered(501));

    // A caller builds the null class for a suppressed id; it shows nothing.
    MSG_TEST_CAPTURE capture;
    // The registrar is gone by now, but 501 is still on the suppressed list, which is enough for
    // the index to answer true.
    MSG_POST* msg = index->is_suppressed(501) ? static_cast<MSG_POST*>(new MSG_I_NULL()) : new MSG_I(nullptr);
    EXPECT_TRUE(msg->is_null());
    msg->fill_args("ignored %1!d!/IX", 1);
    // A real error under a null message must not come out either: the null class's post() doesn't
    // look at sub messages.
    msg->add_msg(new MSG_E(nullptr));
    msg->post();
    delete msg;
    MSG_W_NULL w;
    w.post();
    EXPECT_TRUE(capture.messages().empty());

    msg_test_suppress_id(501, false);
    EXPECT_FALSE(index->is_suppressed(501));
}

TEST(MsgPrompt, ScriptedAnswersThenDefaults)
{
    MSG_TEST_CAPTURE capture;
    // Both prompt classes draw on this one queue: yn takes YES, o takes CANCEL, and the two calls
    // after that find it empty and fall back to NO and OK.
    msg_test_push_prompt_answer(MSG_PROMPT::MSG_YES);
    msg_test_push_prompt_answer(MSG_PROMPT::MSG_CANCEL);
    MSG_YN yn(nullptr);
    yn.fill_args("CRC %1!x! does not match %2!x!. Ignore?/YNPGMIO_CRC_MISMATCH", 0x1234, 0xbeef);
    yn.set_id(210003);
    // The bare 6 pins down the numeric value of MSG_YES, not just the name.
    EXPECT_EQ(yn.prompt(nullptr), 6);
    MSG_O o(nullptr);
    o.fill_args("Configuration device %1!s! has been discontinued./OPGMIO_DISCONTINUED_DEVICE", "ZPDS1");
    EXPECT_EQ(o.prompt(nullptr), MSG_PROMPT::MSG_CANCEL);
    EXPECT_EQ(yn.prompt(nullptr), MSG_PROMPT::MSG_NO);
    EXPECT_EQ(o.prompt(nullptr), MSG_PROMPT::MSG_OK);

    const auto records = capture.messages();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].kind, MSG_TEST_YN_PROMPT);
    EXPECT_EQ(records[0].text, "CRC 1234 does not match beef. Ignore?");
    EXPECT_EQ(records[0].answer, MSG_PROMPT::MSG_YES);
    EXPECT_EQ(records[1].kind, MSG_TEST_PROMPT);
    EXPECT_EQ(records[1].text, "Configuration device ZPDS1 has been discontinued.");
    EXPECT_EQ(records[3].answer, MSG_PROMPT::MSG_OK);
}

TEST(MsgInternalError, FatalFormThrowsAndDoesNotReturn)
{
    MSG_TEST_CAPTURE capture;
    // Stays false only if report() leaves by the exception and the statement after it isn't
    // reached.
    bool returned = false;
    auto fail = [&] {
        MSG_INTERNAL_ERROR::report("size >= 0", "TIS", "tsm/tis/tis_manager.cpp", 120);
        returned = true;
    };
    EXPECT_THROW(fail(), MSG_FATAL_INTERNAL_ERROR);
    EXPECT_FALSE(returned);
    // Throws a second time to look at the exception's fields, which EXPECT_THROW doesn't hand
    // over.
    try
    {
        MSG_INTERNAL_ERROR::report("m_info != NULL", "PGMIO", "pgm/pgmio/pgmio_devices.cpp", 77);
    }
    catch (const MSG_FATAL_INTERNAL_ERROR& e)
    {
        EXPECT_EQ(e.text(), "m_info != NULL");
        EXPECT_EQ(e.tag(), "PGMIO");
        EXPECT_EQ(e.file(), "pgm/pgmio/pgmio_devices.cpp");
        EXPECT_EQ(e.line(), 77);
        EXPECT_NE(std::string(e.what()).find("m_info != NULL"), std::string::npos);
    }
    // Both errors were delivered ahead of their throw, so catching the exceptions takes nothing
    // back.
    EXPECT_EQ(msg_test_count(MSG_TEST_INTERNAL_ERROR), 2u);
    EXPECT_TRUE(capture.messages().at(0).fatal);
}

TEST(MsgInternalError, NonFatalFormReturnsAndIsCaptured)
{
    MSG_TEST_CAPTURE capture;
    MSG_INTERNAL_ERROR::report_non_fatal("status", "DSTR", "h/dstr_translator_auto.cpp", 12);
    const auto records = capture.messages();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, MSG_TEST_INTERNAL_ERROR);
    EXPECT_FALSE(records[0].fatal);
    EXPECT_EQ(records[0].text, "status");
    EXPECT_EQ(records[0].tag, "DSTR");
    EXPECT_EQ(records[0].file, "h/dstr_translator_auto.cpp");
    EXPECT_EQ(records[0].line, 12);
}

namespace {
// Lets the compiler check the values against the format: parameter 1 is the format and the values
// start at 2. The attribute sits on a separate declaration because GCC refuses it in this position
// on a definition.
bool module_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool module_trace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // A variadic function can't pass its own "..." on, so the wrapper hands over a va_list.
    const bool shown = msg_local_vdebug("PGMIO", 2, format, args);
    va_end(args);
    return shown;
}
}  // namespace

TEST(MsgDebug, OffUntilEnabledThenFormatted)
{
    MSG_TEST_CAPTURE capture;
    // Relies on the threshold still being 0: level 2 lies above it, so the call returns false.
    EXPECT_FALSE(module_trace("delay %d us", 20000));
    EXPECT_TRUE(capture.messages().empty());
    msg_test_set_debug_level(2);
    EXPECT_TRUE(module_trace("delay %d us in %s\n", 20000, "SVF"));
    // Level 3 is above the threshold of 2, so this adds no record and the count below stays at
    // two.
    EXPECT_FALSE(msg_local_debug("TIS", 3, "too detailed"));
    // Too long for the 512-byte buffer of the first formatting pass, so the second pass has to
    // produce it.
    const std::string big(2000, 'q');
    EXPECT_TRUE(msg_local_debug("FHULM", 1, "%s", big.c_str()));
    const auto records = capture.messages();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, MSG_TEST_DEBUG);
    EXPECT_EQ(records[0].name, "PGMIO");
    EXPECT_EQ(records[0].text, "delay 20000 us in SVF");
    EXPECT_EQ(records[1].text, big);
}
