// Test interface of the message library: capture of what is posted, scripted
// prompt answers, suppressed ids and the debug level.  Not for library code.
#pragma once

#include "msg.h"

#include <cstddef>
#include <string>
#include <vector>

enum MSG_TEST_KIND
{
    MSG_TEST_ERROR,
    MSG_TEST_WARNING,
    MSG_TEST_INFO,
    MSG_TEST_PROMPT,           // MSG_O
    MSG_TEST_YN_PROMPT,        // MSG_YN
    MSG_TEST_INTERNAL_ERROR,   // report_non_fatal, and report before it throws
    MSG_TEST_DEBUG             // msg_local_vdebug traces that were enabled
};

// One delivered message.  Sub-messages follow their parent, depth = parent's + 1.
struct MSG_TEST_RECORD
{
    MSG_TEST_KIND kind;
    unsigned int id;      // 0 for internal errors and debug traces
    std::string text;     // formatted body (internal error: its text; debug: the trace)
    std::string name;     // "<KIND><NAME>" suffix of the stored text; module tag for debug
    int severity_level;   // debug: the trace's level
    int depth;
    // internal errors only
    std::string tag;
    std::string file;
    int line;
    bool fatal;
    // prompts only: the answer given
    MSG_PROMPT::MSG_VALUE answer;
};

// Starts capturing (clears the record list); while capturing nothing goes to
// standard error.
MOLTARN_EXPORT void msg_test_start_capture();
MOLTARN_EXPORT void msg_test_stop_capture();
MOLTARN_EXPORT std::vector<MSG_TEST_RECORD> msg_test_get_messages();
MOLTARN_EXPORT void msg_test_clear_messages();
// Number of captured records of this kind (any id), or of this kind and id.
MOLTARN_EXPORT size_t msg_test_count(MSG_TEST_KIND kind);
MOLTARN_EXPORT size_t msg_test_count(MSG_TEST_KIND kind, unsigned int id);

// Answers for the next prompts, first in first out.
MOLTARN_EXPORT void msg_test_push_prompt_answer(MSG_PROMPT::MSG_VALUE answer);
MOLTARN_EXPORT void msg_test_clear_prompt_answers();

// Marks an id suppressed (or not) in the default index.
MOLTARN_EXPORT void msg_test_suppress_id(unsigned int id, bool suppressed = true);
MOLTARN_EXPORT void msg_test_clear_suppressions();

// Traces with a level up to this one are written; 0 turns the channel off.
MOLTARN_EXPORT void msg_test_set_debug_level(int level);

// RAII capture for a test body.
class MSG_TEST_CAPTURE
{
public:
    MSG_TEST_CAPTURE() { msg_test_start_capture(); }
    ~MSG_TEST_CAPTURE() { msg_test_stop_capture(); }
    MSG_TEST_CAPTURE(const MSG_TEST_CAPTURE&) = delete;
    MSG_TEST_CAPTURE& operator=(const MSG_TEST_CAPTURE&) = delete;
    std::vector<MSG_TEST_RECORD> messages() const { return msg_test_get_messages(); }
};

// Expects the statement to report the fatal internal error with this text and module tag
// (MSG_INTERNAL_ERROR::report, which throws MSG_FATAL_INTERNAL_ERROR).  The test fails when the
// statement returns normally or reports another text or tag.  For GoogleTest bodies; the
// including test source includes <gtest/gtest.h>.
#define EXPECT_FATAL_INTERNAL_ERROR(statement, expected_text, expected_tag) \
    EXPECT_FATAL_INTERNAL_ERROR_IN(statement, expected_text, expected_tag, "")

// The same, and the report names a source file whose path contains expected_file
// (a path in the tree such as "pgm/pgmio/pgmio_jtag_info.cpp"; "" matches any file).
#define EXPECT_FATAL_INTERNAL_ERROR_IN(statement, expected_text, expected_tag, expected_file)          \
    do                                                                                                 \
    {                                                                                                  \
        bool msg_test_reported_ = false;                                                               \
        try                                                                                            \
        {                                                                                              \
            statement;                                                                                 \
        }                                                                                              \
        catch (const MSG_FATAL_INTERNAL_ERROR& msg_test_error_)                                        \
        {                                                                                              \
            msg_test_reported_ = true;                                                                 \
            EXPECT_EQ(msg_test_error_.text(), std::string(expected_text));                             \
            EXPECT_EQ(msg_test_error_.tag(), std::string(expected_tag));                               \
            EXPECT_NE(msg_test_error_.file().find(expected_file), std::string::npos)                   \
                << "reported from " << msg_test_error_.file();                                         \
        }                                                                                              \
        if (!msg_test_reported_)                                                                       \
            ADD_FAILURE() << "no fatal internal error from: " #statement;                              \
    } while (false)
