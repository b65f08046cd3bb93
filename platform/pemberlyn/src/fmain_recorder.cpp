/*
 * Keeps one process-wide record of calls, scripts and live objects, which the recorder writes and
 * the test interface reads and prepares. A recorded call is logged if logging is on, then counted,
 * then gives out its scripted messages, and last takes its answer. Scripted results are used up
 * call by call, whereas scripted messages stay until they are replaced or reset. Live objects are
 * counted apart from the calls and survive a reset.
 */
#include "fmain_recorder.h"
#include "pemberlyn_test.h"

#include <deque>
#include <functional>
#include <map>
#include <string_view>
#include <utility>

namespace {

using KEY = std::pair<std::string, std::string>;
using KEY_VIEW = std::pair<std::string_view, std::string_view>;

// Orders keys and views of keys alike, so that a call finds its entries without copying its
// names.
struct KEY_LESS
{
    using is_transparent = void;
    // Compares the class name first, then the operation. The views last only for the comparison,
    // so no string is copied.
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const
    {
        return KEY_VIEW(a.first, a.second) < KEY_VIEW(b.first, b.second);
    }
};

struct RECORD
{
    std::vector<FMAIN_TEST_CALL> calls;
    std::map<KEY, std::deque<int>, KEY_LESS> results;
    std::map<KEY, std::vector<FMAIN_TEST_MESSAGE>, KEY_LESS> messages;
    // Counted whether or not the log is on.
    std::map<KEY, int, KEY_LESS> counts;
    std::map<std::string, int, std::less<>> live;
    // The log of calls is kept once the test interface has started it: a caller's fits keep
    // none, so that a long-running process does not grow with every call.
    bool logging = false;
};

// Built on first use, so a static object that counts itself during start-up finds the record
// ready.
RECORD& record_state()
{
    static RECORD state;
    return state;
}

}  // namespace

int FMAIN_CALL_RECORDER::record(const char* class_name, const char* operation, const std::string& arguments,
                                int default_result, std::vector<std::unique_ptr<MSG_POST>>* messages)
{
    RECORD& state = record_state();
    if (state.logging)
        state.calls.push_back({class_name, operation, arguments});
    // Strings are built only when a key is first counted; later calls find it through the view.
    const KEY_VIEW key(class_name, operation);
    const auto counted = state.counts.find(key);
    if (counted != state.counts.end())
        ++counted->second;
    else
        state.counts.emplace(KEY(class_name, operation), 1);
    const auto scripted = state.messages.find(key);
    if (scripted != state.messages.end()) {
        for (const FMAIN_TEST_MESSAGE& message : scripted->second) {
            // Made anew for each call, because the caller's vector takes ownership while the
            // script stays for later calls.
            std::unique_ptr<MSG_POST> made = fmain_test_make_message(message);
            if (messages != nullptr)
                messages->push_back(std::move(made));
            else
                made->post();
        }
    }
    const auto results = state.results.find(key);
    // A used-up queue stays in the map, so empty counts the same as absent. With results 0, 0 and
    // a default of 1, the calls answer 0, 0, 1, 1.
    if (results == state.results.end() || results->second.empty())
        return default_result;
    const int result = results->second.front();
    results->second.pop_front();
    return result;
}

bool FMAIN_CALL_RECORDER::is_logging()
{
    return record_state().logging;
}

std::string FMAIN_CALL_RECORDER::args(std::initializer_list<std::string> values)
{
    std::string text;
    for (const std::string& value : values) {
        // The separator goes in only once there is text: "7" and "true" give "7, true", and a
        // leading empty value adds nothing.
        if (!text.empty())
            text += ", ";
        text += value;
    }
    return text;
}

void FMAIN_CALL_RECORDER::count_object(const char* class_name, int delta)
{
    // Looked up by the name as it is: a class seen before costs no copy of it.
    std::map<std::string, int, std::less<>>& live = record_state().live;
    // Matches by the text of the name, not its address. An entry stays at zero after the last
    // object dies.
    const auto found = live.find(std::string_view(class_name));
    if (found != live.end())
        found->second += delta;
    else
        live.emplace(class_name, delta);
}

// The live counts must stay: an object made before the reset still subtracts one when it dies,
// which would take a cleared count to -1.
void fmain_test_reset()
{
    RECORD& state = record_state();
    state.logging = true;
    state.calls.clear();
    state.results.clear();
    state.messages.clear();
    state.counts.clear();
}

void fmain_test_script_results(const std::string& class_name, const std::string& operation,
                               const std::vector<int>& results)
{
    // Appends behind results not yet used, so scripting 0 and then 1 answers 0, 1.
    std::deque<int>& queue = record_state().results[KEY(class_name, operation)];
    queue.insert(queue.end(), results.begin(), results.end());
}

void fmain_test_script_messages(const std::string& class_name, const std::string& operation,
                                const std::vector<FMAIN_TEST_MESSAGE>& messages)
{
    // Replaces the earlier messages of this key, unlike the results; an empty list silences it.
    record_state().messages[KEY(class_name, operation)] = messages;
}

std::vector<FMAIN_TEST_CALL> fmain_test_get_calls() { return record_state().calls; }

std::vector<FMAIN_TEST_CALL> fmain_test_get_calls(const std::string& class_name)
{
    std::vector<FMAIN_TEST_CALL> calls;
    for (const FMAIN_TEST_CALL& call : record_state().calls)
        if (call.class_name == class_name)
            calls.push_back(call);
    return calls;
}

int fmain_test_call_count(const std::string& class_name, const std::string& operation)
{
    const auto& counts = record_state().counts;
    // Uses find, so asking about an operation that never ran adds no entry.
    const auto found = counts.find(KEY(class_name, operation));
    return found == counts.end() ? 0 : found->second;
}

std::vector<std::string> fmain_test_get_call_names()
{
    std::vector<std::string> names;
    for (const FMAIN_TEST_CALL& call : record_state().calls)
        names.push_back(call.class_name + "::" + call.operation);
    return names;
}

std::map<std::string, int> fmain_test_live_objects()
{
    std::map<std::string, int> live;
    for (const auto& [name, count] : record_state().live)
        if (count != 0)
            live[name] = count;
    return live;
}

std::unique_ptr<MSG_POST> fmain_test_make_message(const FMAIN_TEST_MESSAGE& message)
{
    std::unique_ptr<MSG_POST> made;
    switch (message.kind) {
    case MSG_POST_TYPE_ERROR:
        made = std::make_unique<MSG_E>();
        break;
    case MSG_POST_TYPE_WARNING:
        made = std::make_unique<MSG_W>();
        break;
    // Any kind other than error or warning becomes a MSG_I.
    default:
        made = std::make_unique<MSG_I>();
        break;
    }
    made->set_id(message.id);
    made->fill_args(message.text.c_str());
    return made;
}
