/*
 * Builds numbered messages from stored text and arguments and delivers them to a test capture or
 * to standard error. Filling a message splits off its name and formats the body; posting flattens
 * it and its sub messages into records, and deliver() hands on the whole batch. Prompts, internal
 * errors and debug lines make one record each and take the same path. One process-wide state
 * behind a single mutex holds what they share. Posting doesn't look at suppression: a caller asks
 * the index first and builds a null message instead.
 */
#include "msg.h"
#include "msg_test.h"

#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>

namespace {

// ---------------------------------------------------------------------------
// Process-wide state.  Built on first use and never destroyed, so that static
// objects of other libraries may use it while they are being torn down.

struct MSG_STATE
{
    // Guards the fields below. It isn't recursive, so a function that holds it must let go before
    // calling deliver(), which locks it again.
    std::mutex mutex;
    bool capturing = false;
    std::vector<MSG_TEST_RECORD> records;
    std::deque<MSG_PROMPT::MSG_VALUE> answers;
    std::set<unsigned int> suppressed;
    // No vector in here stays empty: the registrar erases the entry along with its last kind. The
    // index relies on that when it calls back() without a check.
    std::map<unsigned int, std::vector<MSG_POST_TYPE>> registered;  // newest last
    // Highest level still shown. With the starting value 0, a debug line of level 0 appears and
    // one of level 1 doesn't.
    int debug_level = 0;
};

MSG_STATE& state()
{
    static MSG_STATE* s = new MSG_STATE;
    return *s;
}

MSG_TEST_RECORD make_record(MSG_TEST_KIND kind, unsigned int id, std::string text, std::string name,
                            int level, int depth)
{
    MSG_TEST_RECORD r;
    r.kind = kind;
    r.id = id;
    r.text = std::move(text);
    r.name = std::move(name);
    r.severity_level = level;
    r.depth = depth;
    r.line = 0;
    r.fatal = false;
    r.answer = MSG_PROMPT::MSG_NONE;
    return r;
}

// Delivers records in order: to the capture, or one line each to standard error.
void deliver(std::vector<MSG_TEST_RECORD>&& batch)
{
    MSG_STATE& s = state();
    // Held for the whole batch, so that a message and its sub messages stay together when several
    // threads post.
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.capturing)
    {
        for (auto& r : batch)
            s.records.push_back(std::move(r));
        return;
    }
    for (const auto& r : batch)
    {
        std::string line(static_cast<size_t>(r.depth) * 4, ' ');
        switch (r.kind)
        {
        case MSG_TEST_ERROR: line += "Error (" + std::to_string(r.id) + "): " + r.text; break;
        case MSG_TEST_WARNING: line += "Warning (" + std::to_string(r.id) + "): " + r.text; break;
        case MSG_TEST_INFO: line += "Info (" + std::to_string(r.id) + "): " + r.text; break;
        case MSG_TEST_PROMPT:
        case MSG_TEST_YN_PROMPT:
            line += "Prompt (" + std::to_string(r.id) + "): " + r.text + " [answer " +
                    std::to_string(static_cast<int>(r.answer)) + "]";
            break;
        case MSG_TEST_INTERNAL_ERROR:
            line += "Internal Error (" + r.tag + ", " +
                    r.file + ":" + std::to_string(r.line) + "): " + r.text;
            break;
        case MSG_TEST_DEBUG: line += r.name + ": " + r.text; break;
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    std::fflush(stderr);
}

MSG_TEST_KIND kind_of(MSG_POST_TYPE type)
{
    switch (type)
    {
    case MSG_POST_TYPE_ERROR: return MSG_TEST_ERROR;
    case MSG_POST_TYPE_WARNING: return MSG_TEST_WARNING;
    default: return MSG_TEST_INFO;
    }
}

// Walks the tree depth first, the parent before its sub messages, so the order of the records and
// their depths are enough to rebuild the nesting. A null message drops out along with everything
// below it.
void collect(const MSG_POST& msg, int depth, std::vector<MSG_TEST_RECORD>& out)
{
    if (msg.is_null())
        return;
    out.push_back(make_record(kind_of(msg.get_type()), msg.get_id(), msg.get_text(), msg.get_name(),
                              msg.get_severity_level(), depth));
    for (const MSG_POST* sub : msg.get_sub_msgs())
        collect(*sub, depth + 1, out);
}

// Splits "<body>/<KIND><NAME>" into body and name; the name must be E, W, I, O or
// YN followed by an upper-case identifier.
void split_stored_text(const char* text, std::string_view& body, std::string& name)
{
    const std::string_view all(text);
    // The early returns below leave this fallback standing: the whole text is the body and the
    // name is empty.
    body = all;
    name.clear();
    // The last slash counts, so a body may hold slashes of its own: "a/b only/IX" gives the body
    // "a/b only" and the name "IX".
    const size_t slash = all.rfind('/');
    if (slash == std::string_view::npos)
        return;
    const std::string_view tail = all.substr(slash + 1);
    size_t kind_len = 0;
    if (tail.starts_with("YN"))
        kind_len = 2;
    else if (!tail.empty() && (tail[0] == 'E' || tail[0] == 'W' || tail[0] == 'I' || tail[0] == 'O'))
        kind_len = 1;
    if (kind_len == 0 || tail.size() <= kind_len)
        return;
    const std::string_view ident = tail.substr(kind_len);
    if (!(ident[0] >= 'A' && ident[0] <= 'Z'))
        return;
    for (char c : ident)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return;
    // The body is a view into text and lives no longer than that buffer. The name keeps its kind
    // letters.
    body = all.substr(0, slash);
    name.assign(tail);
}

std::string vformat(const char* format, va_list args)
{
    if (format == nullptr)
        return std::string();
    va_list copy;
    // The first pass reads a copy, because a va_list can't be read twice and a long text needs
    // args for the second pass.
    va_copy(copy, args);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    // vsnprintf returns the length without the terminator, so 511 characters still fit and 512
    // take the second pass.
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

// The width is a minimum, filled up with zeros: 0xabc with width 8 gives 00000abc, while a longer
// value keeps all its digits.
std::string hex(unsigned long long v, bool upper, int width)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, upper ? "%0*llX" : "%0*llx", width, v);
    return buf;
}

}  // namespace

// ---------------------------------------------------------------------------
// Formatting

std::string msg_format_text(std::string_view body, const MSG_ARG* args, size_t count)
{
    static constexpr std::string_view conversions[] = {"s", "d", "x", "X", "08X", "llu"};
    std::string out;
    out.reserve(body.size() + 32);
    size_t i = 0;
    while (i < body.size())
    {
        const char c = body[i];
        if (c != '%')
        {
            // Plain text up to the next '%' in one piece.
            const size_t next = body.find('%', i);
            const size_t end = next == std::string_view::npos ? body.size() : next;
            out.append(body.substr(i, end - i));
            i = end;
            continue;
        }
        // "%<n>!<conv>!"
        size_t j = i + 1;
        unsigned long n = 0;
        // Reads at most four digits, which keeps n small; the check below then accepts no more
        // than three. For "%12!d!" the loop stops at the first '!' with n = 12.
        while (j < body.size() && j - i <= 4 && body[j] >= '0' && body[j] <= '9')
            n = n * 10 + static_cast<unsigned long>(body[j++] - '0');
        std::string_view conv;
        bool ok = j > i + 1 && j - i <= 4 && n > 0 && j < body.size() && body[j] == '!';
        if (ok)
        {
            const size_t close = body.find('!', j + 1);
            ok = close != std::string_view::npos;
            if (ok)
            {
                conv = body.substr(j + 1, close - j - 1);
                ok = false;
                for (std::string_view known : conversions)
                    ok = ok || conv == known;
                j = close + 1;
            }
        }
        // Copies just the '%' and resumes right behind it, so a real placeholder later on is still
        // found: in "100% %1!s!" the first '%' stays and the second one is replaced.
        if (!ok)
        {
            out += c;
            ++i;
            continue;
        }
        // Kept so that a well-formed placeholder whose argument is missing or of the wrong sort
        // can go out unchanged and show the gap.
        const std::string_view placeholder = body.substr(i, j - i);
        i = j;
        if (n > count || args == nullptr)
        {
            out.append(placeholder);
            continue;
        }
        const MSG_ARG& a = args[n - 1];
        // Inserted text goes to out and is not scanned again, so a "%2!s!" inside an argument
        // stays as it is.
        if (conv == "s")
        {
            if (a.kind != MSG_ARG::TEXT)
                out.append(placeholder);
            else
                out += a.text != nullptr ? a.text : "(null)";
            continue;
        }
        if (a.kind == MSG_ARG::TEXT)
        {
            out.append(placeholder);
            continue;
        }
        // Cuts the 64-bit value to the width of the argument's own type, so a negative value of
        // size 4 prints eight hex digits, not sixteen: (1 << 32) - 1 is 0xFFFFFFFF. Full width has
        // its own branch because shifting a 64-bit value by 64 is undefined.
        const unsigned long long mask =
            a.size >= sizeof(unsigned long long) ? ~0ULL : ((1ULL << (8 * a.size)) - 1);
        if (conv == "d")
            out += a.kind == MSG_ARG::SIGNED ? std::to_string(static_cast<long long>(a.value))
                                             : std::to_string(a.value);
        else if (conv == "llu")
            out += std::to_string(a.value);
        else if (conv == "x")
            out += hex(a.value & mask, false, 0);
        else if (conv == "X")
            out += hex(a.value & mask, true, 0);
        else
            out += hex(a.value & mask, true, 8);
    }
    return out;
}

// ---------------------------------------------------------------------------
// MSG_BASE

MSG_BASE::MSG_BASE(MSG_REPORT* report)
    : m_report(report), m_id(0), m_severity_level(DEFAULT_SEVERITY_LEVEL)
{
}

MSG_BASE::~MSG_BASE() = default;

// Leaves id and severity alone, so their setters may be called before or after. Null text empties
// both strings.
void MSG_BASE::fill_arg_list(const char* text, const MSG_ARG* args, size_t count)
{
    if (text == nullptr)
    {
        m_text.clear();
        m_name.clear();
        return;
    }
    std::string_view body;
    split_stored_text(text, body, m_name);
    m_text = msg_format_text(body, args, count);
}

void MSG_BASE::set_severity_level(int level) { m_severity_level = level; }
int MSG_BASE::get_severity_level() const { return m_severity_level; }
void MSG_BASE::set_id(unsigned int id) { m_id = id; }
unsigned int MSG_BASE::get_id() const { return m_id; }
const std::string& MSG_BASE::get_text() const { return m_text; }
const std::string& MSG_BASE::get_name() const { return m_name; }
bool MSG_BASE::is_null() const { return false; }

// ---------------------------------------------------------------------------
// Posted messages

MSG_POST::MSG_POST(MSG_POST_TYPE type, MSG_REPORT* report) : MSG_BASE(report), m_type(type) {}

// This message owns its sub messages, so each must come from new and be added once, to one parent.
MSG_POST::~MSG_POST()
{
    for (MSG_POST* sub : m_sub_msgs)
        delete sub;
}

MSG_POST_TYPE MSG_POST::get_type() const { return m_type; }

void MSG_POST::post()
{
    std::vector<MSG_TEST_RECORD> batch;
    collect(*this, 0, batch);
    if (!batch.empty())
        deliver(std::move(batch));
}

// Null and the message itself are quietly ignored; a message below itself would send collect()
// round without end and be deleted by its own destructor.
void MSG_POST::add_msg(MSG_POST* sub)
{
    if (sub != nullptr && sub != this)
        m_sub_msgs.push_back(sub);
}

const std::vector<MSG_POST*>& MSG_POST::get_sub_msgs() const { return m_sub_msgs; }

MSG_E::MSG_E(MSG_REPORT* report) : MSG_POST(MSG_POST_TYPE_ERROR, report) {}
MSG_E::~MSG_E() = default;
MSG_W::MSG_W(MSG_REPORT* report) : MSG_POST(MSG_POST_TYPE_WARNING, report) {}
MSG_W::~MSG_W() = default;
MSG_I::MSG_I(MSG_REPORT* report) : MSG_POST(MSG_POST_TYPE_INFO, report) {}
MSG_I::~MSG_I() = default;

// Takes the place of a suppressed warning: the caller fills and posts it as usual and nothing
// comes of it. Under another message, is_null() makes collect() pass over it.
MSG_W_NULL::MSG_W_NULL() : MSG_W(nullptr) {}
MSG_W_NULL::~MSG_W_NULL() = default;
void MSG_W_NULL::fill_arg_list(const char*, const MSG_ARG*, size_t) {}
void MSG_W_NULL::post() {}
bool MSG_W_NULL::is_null() const { return true; }

MSG_I_NULL::MSG_I_NULL() : MSG_I(nullptr) {}
MSG_I_NULL::~MSG_I_NULL() = default;
void MSG_I_NULL::fill_arg_list(const char*, const MSG_ARG*, size_t) {}
void MSG_I_NULL::post() {}
bool MSG_I_NULL::is_null() const { return true; }

// ---------------------------------------------------------------------------
// Prompts

MSG_PROMPT::MSG_PROMPT(MSG_REPORT* report) : MSG_BASE(report) {}
MSG_PROMPT::~MSG_PROMPT() = default;

// The report argument isn't used. A scripted answer wins over the derived class's default and
// isn't checked against the kind of prompt that takes it.
MSG_PROMPT::MSG_VALUE MSG_PROMPT::prompt(MSG_REPORT*)
{
    MSG_VALUE answer = get_default_answer();
    {
        MSG_STATE& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.answers.empty())
        {
            answer = s.answers.front();
            s.answers.pop_front();
        }
    }
    MSG_TEST_RECORD r = make_record(is_yes_no() ? MSG_TEST_YN_PROMPT : MSG_TEST_PROMPT, m_id, m_text,
                                    m_name, m_severity_level, 0);
    r.answer = answer;
    std::vector<MSG_TEST_RECORD> batch;
    batch.push_back(std::move(r));
    deliver(std::move(batch));
    return answer;
}

MSG_O::MSG_O(MSG_REPORT* report) : MSG_PROMPT(report) {}
MSG_O::~MSG_O() = default;
MSG_PROMPT::MSG_VALUE MSG_O::prompt(MSG_REPORT* report) { return MSG_PROMPT::prompt(report); }
MSG_PROMPT::MSG_VALUE MSG_O::get_default_answer() const { return MSG_OK; }
bool MSG_O::is_yes_no() const { return false; }

MSG_YN::MSG_YN(MSG_REPORT* report) : MSG_PROMPT(report) {}
MSG_YN::~MSG_YN() = default;
MSG_PROMPT::MSG_VALUE MSG_YN::prompt(MSG_REPORT* report) { return MSG_PROMPT::prompt(report); }
MSG_PROMPT::MSG_VALUE MSG_YN::get_default_answer() const { return MSG_NO; }
bool MSG_YN::is_yes_no() const { return true; }

// ---------------------------------------------------------------------------
// Id registration and the index

MSG_ID_REGISTRAR::MSG_ID_REGISTRAR(const unsigned int* ids, const MSG_POST_TYPE* kinds, size_t count)
{
    if (ids == nullptr || kinds == nullptr)
        count = 0;
    m_ids.assign(ids, ids + count);
    m_kinds.assign(kinds, kinds + count);
    MSG_STATE& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (size_t i = 0; i < count; ++i)
        s.registered[m_ids[i]].push_back(m_kinds[i]);
}

MSG_ID_REGISTRAR::~MSG_ID_REGISTRAR()
{
    MSG_STATE& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (size_t i = 0; i < m_ids.size(); ++i)
    {
        auto it = s.registered.find(m_ids[i]);
        if (it == s.registered.end())
            continue;
        auto& kinds = it->second;
        // Removes a single entry, the newest of this kind, so that other registrars of the same id
        // keep theirs. If an id was registered as info and then as error, back() is info again
        // once the error's registrar goes.
        for (auto k = kinds.end(); k != kinds.begin();)
        {
            --k;
            if (*k == m_kinds[i])
            {
                kinds.erase(k);
                break;
            }
        }
        if (kinds.empty())
            s.registered.erase(it);
    }
}

MSG_INDEX* MSG_INDEX::get_default_index()
{
    static MSG_INDEX* index = new MSG_INDEX;
    return index;
}

bool MSG_INDEX::is_suppressed(unsigned int id) const
{
    MSG_STATE& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.suppressed.count(id) == 0)
        return false;
    // An id on the suppressed list still shows while its newest registration is an error. Without
    // a registration there is no such exception, and it stays suppressed.
    auto it = s.registered.find(id);
    return it == s.registered.end() || it->second.back() != MSG_POST_TYPE_ERROR;
}

bool MSG_INDEX::is_registered(unsigned int id, MSG_POST_TYPE* kind) const
{
    MSG_STATE& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.registered.find(id);
    if (it == s.registered.end())
        return false;
    if (kind != nullptr)
        *kind = it->second.back();
    return true;
}

// ---------------------------------------------------------------------------
// Internal errors

MSG_FATAL_INTERNAL_ERROR::MSG_FATAL_INTERNAL_ERROR(std::string text, std::string tag, std::string file,
                                                   int line)
    : m_text(std::move(text)), m_tag(std::move(tag)), m_file(std::move(file)), m_line(line)
{
    // Built from the members because the parameters have been moved from. The result looks like
    // "Internal Error: x (T, a.cpp:5)".
    m_what = "Internal Error: " + m_text + " (" + m_tag + ", " + m_file + ":" + std::to_string(m_line) + ")";
}

MSG_FATAL_INTERNAL_ERROR::~MSG_FATAL_INTERNAL_ERROR() = default;

const char* MSG_FATAL_INTERNAL_ERROR::what() const noexcept { return m_what.c_str(); }

namespace {

// Null strings become empty ones, since building a std::string from null is undefined.
void deliver_internal_error(const char* text, const char* tag, const char* file, int line, bool fatal)
{
    MSG_TEST_RECORD r = make_record(MSG_TEST_INTERNAL_ERROR, 0, text != nullptr ? text : "", "",
                                    MSG_BASE::DEFAULT_SEVERITY_LEVEL, 0);
    r.tag = tag != nullptr ? tag : "";
    r.file = file != nullptr ? file : "";
    r.line = line;
    r.fatal = fatal;
    std::vector<MSG_TEST_RECORD> batch;
    batch.push_back(std::move(r));
    deliver(std::move(batch));
}

}  // namespace

void MSG_INTERNAL_ERROR::report(const char* text, const char* tag, const char* file, int line)
{
    // Delivered ahead of the throw, so the error is on record even when a caller catches the
    // exception and goes on.
    deliver_internal_error(text, tag, file, line, true);
    throw MSG_FATAL_INTERNAL_ERROR(text != nullptr ? text : "", tag != nullptr ? tag : "",
                                   file != nullptr ? file : "", line);
}

void MSG_INTERNAL_ERROR::report_non_fatal(const char* text, const char* tag, const char* file, int line)
{
    deliver_internal_error(text, tag, file, line, false);
}

// ---------------------------------------------------------------------------
// Debug channel

bool msg_local_vdebug(const char* module, int level, const char* format, va_list args)
{
    {
        MSG_STATE& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        // Tested before formatting, so a line that is switched off costs little more than the
        // lock.
        if (level > s.debug_level)
            return false;
    }
    std::string text = vformat(format, args);
    // deliver() ends the line itself, so newlines left at the end would give blank lines in the
    // output.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::vector<MSG_TEST_RECORD> batch;
    batch.push_back(make_record(MSG_TEST_DEBUG, 0, std::move(text), module != nullptr ? module : "", level, 0));
    deliver(std::move(batch));
    return true;
}

bool msg_local_debug(const char* module, int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool shown = msg_local_vdebug(module, level, format, args);
    va_end(args);
    return shown;
}

// ---------------------------------------------------------------------------
// Test interface

void msg_test_start_capture()
{
    MSG_STATE& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.capturing = true;
    // Records of an earlier capture would otherwise be counted in this one, because stopping a
    // capture leaves them in place.
    s.records.clear();
}

void msg_test_stop_capture()
{
    MSG_STATE& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.capturing = false;
}

// Returns a copy made under the lock, so the caller can walk it while other threads keep posting.
std::vector<MSG_TEST_RECORD> msg_test_get_messages()
{
    MSG_STATE& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.records;
}

void msg_test_clear_messages()
{
    MSG_STATE& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.records.clear();
}

size_t msg_test_count(MSG_TEST_KIND kind)
{
    MSG_STATE& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    size_t n = 0;
    for (const auto& r : s.records)
        n += r.kind == kind ? 1 : 0;
    return n;
}

size_t msg_test_count(MSG_TEST_KIND kind, unsigned int id)
{
    MSG_STATE& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    size_t n = 0;
    for (const auto& r : s.records)
        n += (r.kind == kind && r.id == id) ? 1 : 0;
    return n;
}

void msg_test_push_prompt_answer(MSG_PROMPT::MSG_VALUE answer)
{
    MSG_STATE& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.answers.push_back(answer);
}

void msg_test_clear_prompt_answers()
{
    MSG_STATE& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.answers.clear();
}

void msg_test_suppress_id(unsigned int id, bool suppressed)
{
    MSG_STATE& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (suppressed)
        s.suppressed.insert(id);
    else
        s.suppressed.erase(id);
}

void msg_test_clear_suppressions()
{
    MSG_STATE& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.suppressed.clear();
}

void msg_test_set_debug_level(int level)
{
    MSG_STATE& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A negative level turns off lines of level 0 too.
    s.debug_level = level;
}
