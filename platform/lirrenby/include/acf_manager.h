// The project's assignment database: whether a project is open, the revision manager's read
// lock, boolean project variables, and assignments by number on named targets.
//
// Assignment values are user input: any text may be stored, and every reader treats a text
// it cannot read (empty, not a number, out of range, any bytes) as "no value".  Nothing here
// posts a message or fails otherwise.  One thread at a time; a caller that plays the compiler
// fills the project through acf_project_setup.h, the tests through acf_test.h.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#define LIRRENBY_EXPORT __attribute__((visibility("default")))

// Project variables with a boolean value (the ones the timing code asks for).
enum ACF_VARIABLE_TYPE_ENUM : int
{
    ACF_VARIABLE_TYPE_MAX = 4096
};

// Values of enumerated assignments, by number (ACF_ENUM_VALUE_NONE: no value).
enum ACF_ENUM_VALUE_ENUM : int
{
    ACF_ENUM_VALUE_NONE = -1
};

// What a value query asks for.
class LIRRENBY_EXPORT ACF_MGR_INPUT_PARAMETERS
{
public:
    explicit ACF_MGR_INPUT_PARAMETERS(ACF_VARIABLE_TYPE_ENUM variable) : m_variable(variable) {}
    ACF_VARIABLE_TYPE_ENUM get_variable_type() const { return m_variable; }

private:
    ACF_VARIABLE_TYPE_ENUM m_variable;
};

class LIRRENBY_EXPORT ACF_MANAGER
{
public:
    // The manager of the running tool; null when the tool has none.
    static ACF_MANAGER* get_acf_manager();

    bool is_project_open() const;

    // The revision manager's read lock.  Taking it fails (false) when no project is open.
    bool is_read_locked() const;
    bool read_lock();
    void read_unlock();

    // The boolean value of a project variable: false unless a project is open, the revision
    // manager is read-locked and the variable's text reads as on ("ON", "TRUE" or "1", any
    // case, blanks around allowed).
    bool get_bool_value(const ACF_MGR_INPUT_PARAMETERS& parameters) const;

    // The text of a variable's default value for a family, as the tool's option table gives
    // it; `entity` (null or empty: none) and `for_entity` narrow it to an entity's own default,
    // which the table never overrides.  False, `text` untouched, when the table gives none.
    // No project needs to be open.
    bool get_default_value_text(ACF_VARIABLE_TYPE_ENUM variable, const char* entity, bool for_entity, int family,
                                std::string& text) const;

    // The texts of assignment `assignment` on `target` (an instance's hierarchy path), in the
    // order they were made; empty when there is none or no project is open.
    std::vector<std::string> get_assignment_texts(int assignment, const std::string& target) const;
    // The first of those, or false.
    bool get_assignment_text(int assignment, const std::string& target, std::string& text) const;
    // The texts of assignment `assignment` made from `source` to `target` (both hierarchy
    // paths), in the order they were made.  An assignment made on the target alone has no
    // source and is not among them.
    std::vector<std::string> get_assignment_texts_from(int assignment, const std::string& source,
                                                       const std::string& target) const;

    // The same texts without copying them or the names: null where the copying forms above
    // answer empty.  The vector stays valid until an assignment is added or the project is
    // opened, closed or reset.
    const std::vector<std::string>* find_assignment_texts(int assignment, std::string_view target) const;
    const std::vector<std::string>* find_assignment_texts_from(int assignment, std::string_view source,
                                                               std::string_view target) const;
    // Whether assignment `assignment` is made to `target` from any source (false when no
    // project is open): one look-up that spares a caller a look-up per possible source.
    bool has_assignments_from_to(int assignment, std::string_view target) const;
    // The sources from which assignment `assignment` is made to `target`, each with its texts
    // (as find_assignment_texts_from answers them), in no particular order; empty when there is
    // none or no project is open.  The names stay valid as those texts do.
    std::vector<std::pair<std::string_view, const std::vector<std::string>*>>
    find_assignment_sources_to(int assignment, std::string_view target) const;
};

// Reads an assignment text as a decimal integer (optional sign, blanks around); false for any
// other text, and for a number beyond the range of int.
LIRRENBY_EXPORT bool acf_read_int_value(const std::string& text, int* value);
// Reads an assignment text as on/off: "ON", "TRUE", "1" and "OFF", "FALSE", "0" (any case,
// blanks around); false for any other text.
LIRRENBY_EXPORT bool acf_read_bool_value(const std::string& text, bool* value);
