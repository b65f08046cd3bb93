// Messages of the suite: errors, warnings, information, prompts, internal errors
// and the module debug channel.
//
// Message texts.  A message is filled from its stored text, "<body>/<KIND><NAME>",
// e.g. "Can't save or open file %1!s!/EPGMIO_FILE_IO_ERROR".  The "/<KIND><NAME>"
// suffix (kind letters E, W, I, O or YN followed by the name) is split off before
// formatting: the posted text is the formatted body, the name is kept apart
// (get_name()).  A text without such a suffix is used whole.
//
// Placeholders.  "%<n>!<conv>!" with n counting from 1 and conv one of
//   s    the argument as text                       (const char*, std::string)
//   d    signed decimal                             (any integer)
//   x    lower-case hexadecimal                     (any integer)
//   X    upper-case hexadecimal                     (any integer)
//   08X  upper-case hexadecimal, 8 digits, 0-padded (any integer)
//   llu  unsigned decimal                           (any integer)
// Arguments are given in placeholder-number order, not in the order the
// placeholders appear; a number may be used more than once.  Hexadecimal forms
// show the argument's own width (an int of -1 is "ffffffff").
//
// fill_args is a variadic template: the number and the types of the arguments are
// known, so no placeholder ever reads past what the caller passed.
//   - a placeholder whose argument is missing stays as its placeholder text;
//   - a placeholder whose argument is of the wrong sort (a number for s, a text
//     for d/x/X/08X/llu) stays as its placeholder text;
//   - arguments beyond the highest number used are ignored;
//   - a null C string argument is shown as "(null)";
//   - anything that is not a well-formed placeholder is copied unchanged.
//
// Posting.  post() delivers the message and its sub-messages to the sink: by
// default standard error, one line each, "Error (<id>): <text>",
// "Warning (<id>): <text>", "Info (<id>): <text>", sub-messages indented by four
// spaces per level.  The test interface (msg_test.h) captures instead.
//
// Prompts.  Answers come from the host; this library never reads standard input.
// Answers scripted through msg_test.h are used first, in order.  With no scripted
// answer a prompt takes its default: MSG_O answers MSG_PROMPT::MSG_OK, MSG_YN
// answers MSG_PROMPT::MSG_NO.
//
// Suppression.  MSG_INDEX::get_default_index()->is_suppressed(id) answers true for
// an id that the host suppressed (msg_test.h) unless the id is registered as an
// error; suppressed information and warning messages are built as MSG_I_NULL and
// MSG_W_NULL by their callers, which post nothing.
//
// Internal errors.  MSG_INTERNAL_ERROR::report never returns: it delivers the
// internal error to the sink and throws MSG_FATAL_INTERNAL_ERROR, which the host
// tool catches.  report_non_fatal delivers it and returns.
//
// Debug channel.  msg_local_vdebug writes "<MODULE>: <text>" to the sink when the
// trace's level is not above the enabled debug level; the enabled level is 0
// (everything off) unless the host raises it (msg_test.h).
//
// All functions may be called from several threads.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#define MOLTARN_EXPORT __attribute__((visibility("default")))

class MSG_REPORT;  // a report collects messages of one run; callers always pass null

// Kinds of registered message ids.
enum MSG_POST_TYPE : int
{
    MSG_POST_TYPE_ERROR = 0,
    MSG_POST_TYPE_INFO = 1,
    MSG_POST_TYPE_WARNING = 2
};

// One argument of fill_args, as seen by the formatter.
struct MSG_ARG
{
    enum KIND { TEXT, SIGNED, UNSIGNED };
    KIND kind;
    const char* text;          // TEXT
    unsigned long long value;  // SIGNED (sign-extended) and UNSIGNED
    unsigned size;             // width of the integer in bytes
};

template <class T>
MSG_ARG msg_make_arg(const T& v)
{
    using U = std::remove_cv_t<std::remove_reference_t<T>>;
    if constexpr (std::is_same_v<U, std::string>)
        return {MSG_ARG::TEXT, v.c_str(), 0, 0};
    else if constexpr (std::is_array_v<U> || std::is_pointer_v<U>)
    {
        static_assert(std::is_same_v<std::remove_cv_t<std::remove_pointer_t<std::decay_t<U>>>, char>,
                      "message text arguments are C strings or std::string");
        return {MSG_ARG::TEXT, v, 0, 0};
    }
    else if constexpr (std::is_null_pointer_v<U>)
        return {MSG_ARG::TEXT, nullptr, 0, 0};
    else if constexpr (std::is_enum_v<U>)
        return msg_make_arg(static_cast<std::underlying_type_t<U>>(v));
    else
    {
        static_assert(std::is_integral_v<U>, "message arguments are texts or integers");
        if constexpr (std::is_signed_v<U>)
            return {MSG_ARG::SIGNED, nullptr, static_cast<unsigned long long>(static_cast<long long>(v)),
                    static_cast<unsigned>(sizeof(U))};
        else
            return {MSG_ARG::UNSIGNED, nullptr, static_cast<unsigned long long>(v),
                    static_cast<unsigned>(sizeof(U))};
    }
}

// Formats a message body: placeholders replaced by args[0..count).
MOLTARN_EXPORT std::string msg_format_text(std::string_view body, const MSG_ARG* args, size_t count);

class MOLTARN_EXPORT MSG_BASE
{
public:
    static constexpr int DEFAULT_SEVERITY_LEVEL = 3;

    explicit MSG_BASE(MSG_REPORT* report = nullptr);
    virtual ~MSG_BASE();
    MSG_BASE(const MSG_BASE&) = delete;
    MSG_BASE& operator=(const MSG_BASE&) = delete;

    // Sets the message's text from its stored text and the arguments.
    template <class... ARGS>
    void fill_args(const char* text, const ARGS&... args)
    {
        if constexpr (sizeof...(ARGS) == 0)
            fill_arg_list(text, nullptr, 0);
        else
        {
            const MSG_ARG list[] = {msg_make_arg(args)...};
            fill_arg_list(text, list, sizeof...(ARGS));
        }
    }
    virtual void fill_arg_list(const char* text, const MSG_ARG* args, size_t count);

    void set_severity_level(int level);
    int get_severity_level() const;
    void set_id(unsigned int id);
    unsigned int get_id() const;

    const std::string& get_text() const;  // the formatted body
    const std::string& get_name() const;  // "<KIND><NAME>" of the stored text, or empty
    virtual bool is_null() const;

protected:
    MSG_REPORT* m_report;
    std::string m_text;
    std::string m_name;
    unsigned int m_id;
    int m_severity_level;
};

class MOLTARN_EXPORT MSG_POST : public MSG_BASE
{
public:
    explicit MSG_POST(MSG_POST_TYPE type, MSG_REPORT* report = nullptr);
    ~MSG_POST() override;

    MSG_POST_TYPE get_type() const;

    // Delivers the message and its sub-messages.
    virtual void post();
    // Adopts sub as a sub-message (deleted with this message); null is ignored.
    void add_msg(MSG_POST* sub);
    const std::vector<MSG_POST*>& get_sub_msgs() const;

private:
    MSG_POST_TYPE m_type;
    std::vector<MSG_POST*> m_sub_msgs;
};

class MOLTARN_EXPORT MSG_E : public MSG_POST
{
public:
    explicit MSG_E(MSG_REPORT* report = nullptr);
    ~MSG_E() override;
};

class MOLTARN_EXPORT MSG_W : public MSG_POST
{
public:
    explicit MSG_W(MSG_REPORT* report = nullptr);
    ~MSG_W() override;
};

class MOLTARN_EXPORT MSG_I : public MSG_POST
{
public:
    explicit MSG_I(MSG_REPORT* report = nullptr);
    ~MSG_I() override;
};

// A suppressed warning: takes no text and posts nothing (its sub-messages neither).
class MOLTARN_EXPORT MSG_W_NULL : public MSG_W
{
public:
    MSG_W_NULL();
    ~MSG_W_NULL() override;
    void fill_arg_list(const char* text, const MSG_ARG* args, size_t count) override;
    void post() override;
    bool is_null() const override;
};

// A suppressed information message: takes no text and posts nothing.
class MOLTARN_EXPORT MSG_I_NULL : public MSG_I
{
public:
    MSG_I_NULL();
    ~MSG_I_NULL() override;
    void fill_arg_list(const char* text, const MSG_ARG* args, size_t count) override;
    void post() override;
    bool is_null() const override;
};

class MOLTARN_EXPORT MSG_PROMPT : public MSG_BASE
{
public:
    enum MSG_VALUE
    {
        MSG_NONE = 0,
        MSG_OK = 1,
        MSG_CANCEL = 2,
        MSG_ABORT = 3,
        MSG_RETRY = 4,
        MSG_IGNORE = 5,
        MSG_YES = 6,
        MSG_NO = 7
    };

    explicit MSG_PROMPT(MSG_REPORT* report = nullptr);
    ~MSG_PROMPT() override;

    // Asks the host; a scripted answer if there is one, else the default.
    virtual MSG_VALUE prompt(MSG_REPORT* report = nullptr);
    virtual MSG_VALUE get_default_answer() const = 0;

protected:
    virtual bool is_yes_no() const = 0;
};

class MOLTARN_EXPORT MSG_O : public MSG_PROMPT
{
public:
    explicit MSG_O(MSG_REPORT* report = nullptr);
    ~MSG_O() override;
    MSG_VALUE prompt(MSG_REPORT* report = nullptr) override;
    MSG_VALUE get_default_answer() const override;  // MSG_OK

protected:
    bool is_yes_no() const override;
};

class MOLTARN_EXPORT MSG_YN : public MSG_PROMPT
{
public:
    explicit MSG_YN(MSG_REPORT* report = nullptr);
    ~MSG_YN() override;
    MSG_VALUE prompt(MSG_REPORT* report = nullptr) override;
    MSG_VALUE get_default_answer() const override;  // MSG_NO

protected:
    bool is_yes_no() const override;
};

// Registers message ids with their kinds for the life of the object
// (one static object per library).
class MOLTARN_EXPORT MSG_ID_REGISTRAR
{
public:
    MSG_ID_REGISTRAR(const unsigned int* ids, const MSG_POST_TYPE* kinds, size_t count);
    ~MSG_ID_REGISTRAR();
    MSG_ID_REGISTRAR(const MSG_ID_REGISTRAR&) = delete;
    MSG_ID_REGISTRAR& operator=(const MSG_ID_REGISTRAR&) = delete;

private:
    std::vector<unsigned int> m_ids;
    std::vector<MSG_POST_TYPE> m_kinds;
};

// The index of registered message ids and their suppression.
class MOLTARN_EXPORT MSG_INDEX
{
public:
    static MSG_INDEX* get_default_index();

    // True when the message with this id is suppressed (never for a registered error).
    bool is_suppressed(unsigned int id) const;
    // True when the id is registered; its kind goes to *kind when kind is not null.
    bool is_registered(unsigned int id, MSG_POST_TYPE* kind = nullptr) const;

private:
    MSG_INDEX() = default;
};

class MOLTARN_EXPORT MSG_FATAL_INTERNAL_ERROR : public std::exception
{
public:
    MSG_FATAL_INTERNAL_ERROR(std::string text, std::string tag, std::string file, int line);
    ~MSG_FATAL_INTERNAL_ERROR() override;
    const char* what() const noexcept override;
    const std::string& text() const noexcept { return m_text; }
    const std::string& tag() const noexcept { return m_tag; }
    const std::string& file() const noexcept { return m_file; }
    int line() const noexcept { return m_line; }

private:
    std::string m_text;
    std::string m_tag;
    std::string m_file;
    int m_line;
    std::string m_what;
};

class MOLTARN_EXPORT MSG_INTERNAL_ERROR
{
public:
    // A broken invariant: delivered, then MSG_FATAL_INTERNAL_ERROR is thrown.
    [[noreturn]] static void report(const char* text, const char* tag, const char* file, int line);
    // Delivered as an internal error; returns to the caller.
    static void report_non_fatal(const char* text, const char* tag, const char* file, int line);
};

// Module debug channel.  Returns true when the trace was written.
MOLTARN_EXPORT bool msg_local_vdebug(const char* module, int level, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
MOLTARN_EXPORT bool msg_local_debug(const char* module, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
