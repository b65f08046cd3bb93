// Test interface of the fitter framework's call record: the log of recorded calls, result
// and message scripts by (class, operation), and the live objects.  Not for library code.
#pragma once

#include "fmain_recorder.h"

#include <map>
#include <string>
#include <vector>

struct FMAIN_TEST_CALL
{
    std::string class_name;
    std::string operation;
    std::string arguments;
    bool operator==(const FMAIN_TEST_CALL& other) const
    {
        return class_name == other.class_name && operation == other.operation && arguments == other.arguments;
    }
};

struct FMAIN_TEST_MESSAGE
{
    MSG_POST_TYPE kind;
    unsigned id;
    std::string text;
};

// Forgets the log, the scripts and the per-operation counts (live objects stay counted), and
// starts the log of calls (a process that never calls this keeps no log).
PEMBERLYN_EXPORT void fmain_test_reset();
// The next calls of (class, operation) answer these values, in order; later calls answer the
// operation's default again.  Values of a truth-valued operation: 0 false, anything else true.
PEMBERLYN_EXPORT void fmain_test_script_results(const std::string& class_name, const std::string& operation,
                                                const std::vector<int>& results);
// Every later call of (class, operation) adds these messages to its messenger (or posts them).
PEMBERLYN_EXPORT void fmain_test_script_messages(const std::string& class_name, const std::string& operation,
                                                 const std::vector<FMAIN_TEST_MESSAGE>& messages);
// The recorded calls in order; the calls of one class only; how often (class, operation) ran.
PEMBERLYN_EXPORT std::vector<FMAIN_TEST_CALL> fmain_test_get_calls();
PEMBERLYN_EXPORT std::vector<FMAIN_TEST_CALL> fmain_test_get_calls(const std::string& class_name);
PEMBERLYN_EXPORT int fmain_test_call_count(const std::string& class_name, const std::string& operation);
// "CLASS::operation" of every call, in order: a short form for comparing flows.
PEMBERLYN_EXPORT std::vector<std::string> fmain_test_get_call_names();
// Live objects by class, only classes with a count other than zero.
PEMBERLYN_EXPORT std::map<std::string, int> fmain_test_live_objects();
// Builds the message of a script entry (also used by the framework's own scripts).
PEMBERLYN_EXPORT std::unique_ptr<MSG_POST> fmain_test_make_message(const FMAIN_TEST_MESSAGE& message);
