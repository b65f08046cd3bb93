// The call record of the fitter framework's stand-ins.  Every operation of the framework that
// only has to be called (not to behave) is counted here, logs itself as (class, operation,
// arguments) once a test has started the log, and takes its answer from the result scripts
// that a test set (pemberlyn_test.h): the next scripted value of its (class, operation), else
// the operation's default (success).  A script may also hand the operation messages to add to
// its messenger.
//
// Objects that the framework hands out and takes back count themselves here while they live
// (FMAIN_LIVE_OBJECT), so that a test sees a leaked object.
//
// One thread at a time, like the fitter.
#pragma once

#include "fmain_constraint.h"
#include "msg.h"

#include <memory>
#include <string>
#include <vector>

class PEMBERLYN_EXPORT FMAIN_CALL_RECORDER
{
public:
    // Logs the call and gives its answer: the next scripted value, else `default_result`.
    // The scripted messages of the call are appended to `messages` (owned by the caller then);
    // with `messages` null they are posted at once.
    static int record(const char* class_name, const char* operation, const std::string& arguments,
                      int default_result, std::vector<std::unique_ptr<MSG_POST>>* messages = nullptr);
    static bool record_bool(const char* class_name, const char* operation, const std::string& arguments,
                            std::vector<std::unique_ptr<MSG_POST>>* messages = nullptr)
    {
        return record(class_name, operation, arguments, 1, messages) != 0;
    }
    static void record_void(const char* class_name, const char* operation, const std::string& arguments)
    {
        record(class_name, operation, arguments, 0, nullptr);
    }
    // Whether calls are being logged (a test started the log): a caller whose arguments cost
    // time to describe may pass "" instead while it is not.
    static bool is_logging();
    // Arguments in the log's form: "7", "true", "X3_Y7_N2", comma-separated.
    static std::string args(std::initializer_list<std::string> values);
    static std::string arg(int value) { return std::to_string(value); }
    static std::string arg(bool value) { return value ? "true" : "false"; }
    static std::string arg(const FMAIN_LOCATION_CONSTRAINT& constraint)
    {
        return constraint.get_descriptive_location_string();
    }

    // Live-object accounting of FMAIN_LIVE_OBJECT.
    static void count_object(const char* class_name, int delta);
};

// A member (or base) that counts its owner as a live object of `class_name` for as long as
// it lives.  `class_name` must be a string literal.
class FMAIN_LIVE_OBJECT
{
public:
    explicit FMAIN_LIVE_OBJECT(const char* class_name) : m_class(class_name) { FMAIN_CALL_RECORDER::count_object(m_class, 1); }
    FMAIN_LIVE_OBJECT(const FMAIN_LIVE_OBJECT& other) : m_class(other.m_class) { FMAIN_CALL_RECORDER::count_object(m_class, 1); }
    FMAIN_LIVE_OBJECT& operator=(const FMAIN_LIVE_OBJECT&) { return *this; }
    ~FMAIN_LIVE_OBJECT() { FMAIN_CALL_RECORDER::count_object(m_class, -1); }

private:
    const char* m_class;
};
