/*
 * Keeps one project record for the whole process and answers look-ups on it; the manager object
 * itself holds no state. The set-up and test calls fill the record, and assignment queries descend
 * its tables by number, then target, then source, handing out either copies or pointers into the
 * tables. Assignment queries test the open flag first, and boolean variables also need the read
 * lock, which can only be taken once the project is open. Changes to what the digest covers go
 * through one accessor that drops the kept digest, so the next request works it out again.
 */
#include "acf_manager.h"

#include "acf_project_setup.h"
#include "acf_test.h"
#include "platform_content_digest.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <algorithm>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace
{

// Names hashed as views, so that a look-up by a view neither copies the name nor compares it
// with more than the names of its bucket.
struct ACF_NAME_HASH
{
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};

// Both the hash and std::equal_to<> must be transparent for find to accept a view; with either one
// plain, a look-up would have to build a std::string first.
template <class VALUE>
using ACF_BY_NAME = std::unordered_map<std::string, VALUE, ACF_NAME_HASH, std::equal_to<>>;

using ACF_TEXTS_BY_NAME = ACF_BY_NAME<std::vector<std::string>>;
// The sources of one target: mostly one, so a tree (a node each, no bucket array).
using ACF_TEXTS_BY_SOURCE = std::map<std::string, std::vector<std::string>, std::less<>>;

// The default member values are the reset state: opening, closing and resetting all forget the
// past by assigning a fresh PROJECT. A new field therefore needs a default that suits all three.
struct PROJECT
{
    bool manager_present = true;
    bool open = false;
    // A flag, not a count: taking the lock twice and releasing it once leaves it free.
    bool locked = false;
    bool lock_refused = false;
    std::map<int, std::string> variables;
    std::map<std::pair<int, int>, std::string> defaults;
    // Assignment number, then target (then source): names are looked up as views, not copied.
    std::map<int, ACF_TEXTS_BY_NAME> assignments;
    // An entry at any level is made only on the way to storing a text under it, so finding a
    // target here proves that it has a source with at least one text.
    std::map<int, ACF_BY_NAME<ACF_TEXTS_BY_SOURCE>> assignments_from;
    // The digest of what the manager answers (acf_get_project_digest), taken anew at the first
    // question after a change.
    bool digest_kept = false;
    std::uint64_t digest[2] = {0, 0};
};

template <class BY_NAME>
const std::vector<std::string>* texts_of(const BY_NAME& by_name, std::string_view name)
{
    const auto it = by_name.find(name);
    return it != by_name.end() ? &it->second : nullptr;
}

PROJECT& project()
{
    static PROJECT p;
    return p;
}

// The project, for a change of what it answers.
PROJECT& changed_project()
{
    // To be used for a change to anything digest_project reads; a write through project() alone
    // would leave the old digest being handed out.
    PROJECT& p = project();
    p.digest_kept = false;
    return p;
}

// The names of a table in order (its own order is a hash's).
template <class BY_NAME>
std::vector<const typename BY_NAME::value_type*> in_order(const BY_NAME& by_name)
{
    std::vector<const typename BY_NAME::value_type*> entries;
    for (const auto& entry : by_name)
        entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    return entries;
}

void digest_texts(PLATFORM_CONTENT_DIGEST& d, const std::vector<std::string>& texts)
{
    // The count goes first so that neighbouring lists cannot run together. Target a with x, and b
    // with y and z, would otherwise give the same run of texts as a with x and b, and y with z: a
    // x b y z. The counts 1, 2 and 2, 1 tell them apart.
    d.add_int(static_cast<std::int64_t>(texts.size()));
    for (const std::string& text : texts)
        d.add_text(text);
}

// Feeds the record in an order fixed by its content alone: the std::map levels are already sorted,
// and the hashed targets go through in_order first. Without that sort, equal projects could give
// different digests.
void digest_project(const PROJECT& p, std::uint64_t (&digest)[2])
{
    PLATFORM_CONTENT_DIGEST d;
    // The lock and its refusal are not fed, which is why read_lock, read_unlock and
    // acf_test_set_read_lock_refused leave the kept digest alone.
    d.add_int(p.manager_present);
    d.add_int(p.open);
    d.add_int(static_cast<std::int64_t>(p.variables.size()));
    for (const auto& [variable, text] : p.variables)
    {
        d.add_int(variable);
        d.add_text(text);
    }
    d.add_int(static_cast<std::int64_t>(p.defaults.size()));
    for (const auto& [key, text] : p.defaults)
    {
        d.add_int(key.first);
        d.add_int(key.second);
        d.add_text(text);
    }
    d.add_int(static_cast<std::int64_t>(p.assignments.size()));
    for (const auto& [assignment, targets] : p.assignments)
    {
        d.add_int(assignment);
        d.add_int(static_cast<std::int64_t>(targets.size()));
        for (const auto* target : in_order(targets))
        {
            d.add_text(target->first);
            digest_texts(d, target->second);
        }
    }
    d.add_int(static_cast<std::int64_t>(p.assignments_from.size()));
    for (const auto& [assignment, targets] : p.assignments_from)
    {
        d.add_int(assignment);
        d.add_int(static_cast<std::int64_t>(targets.size()));
        for (const auto* target : in_order(targets))
        {
            d.add_text(target->first);
            d.add_int(static_cast<std::int64_t>(target->second.size()));
            for (const auto& [source, texts] : target->second)
            {
                d.add_text(source);
                digest_texts(d, texts);
            }
        }
    }
    d.finish(digest);
}

ACF_MANAGER s_manager;

std::string trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// Both strings have to end at the same index. For ONN against ON the loop stops at i = 2, where b
// has ended but a has a character left, so they differ. ON followed by a NUL fails likewise,
// because the length of a comes from size().
bool equals_ignoring_case(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
    {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

}  // namespace

bool acf_read_int_value(const std::string& text, int* value)
{
    const std::string t = trimmed(text);
    if (t.empty() || t.find('\0') != std::string::npos)
        return false;
    size_t i = (t[0] == '+' || t[0] == '-') ? 1 : 0;
    if (i == t.size())
        return false;
    // strtoll stops quietly at the first character it cannot use and would read 12abc as 12, so
    // each character after the sign must prove to be a digit first.
    for (size_t k = i; k < t.size(); ++k)
    {
        if (!std::isdigit(static_cast<unsigned char>(t[k])))
            return false;
    }
    // strtoll sets errno on overflow but does not clear it on success, so a leftover ERANGE would
    // refuse a good number.
    errno = 0;
    const long long v = std::strtoll(t.c_str(), nullptr, 10);
    // Two limits are tested: a very long run of nines overflows long long and gives ERANGE, while
    // 2147483648 converts well and is then refused for being above INT_MAX. On refusal the
    // caller's value is not written.
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    *value = static_cast<int>(v);
    return true;
}

bool acf_read_bool_value(const std::string& text, bool* value)
{
    const std::string t = trimmed(text);
    if (equals_ignoring_case(t, "ON") || equals_ignoring_case(t, "TRUE") || t == "1")
    {
        *value = true;
        return true;
    }
    if (equals_ignoring_case(t, "OFF") || equals_ignoring_case(t, "FALSE") || t == "0")
    {
        *value = false;
        return true;
    }
    return false;
}

ACF_MANAGER* ACF_MANAGER::get_acf_manager()
{
    return project().manager_present ? &s_manager : nullptr;
}

bool ACF_MANAGER::is_project_open() const { return project().open; }
bool ACF_MANAGER::is_read_locked() const { return project().locked; }

bool ACF_MANAGER::read_lock()
{
    PROJECT& p = project();
    if (!p.open || p.lock_refused)
        return false;
    p.locked = true;
    return true;
}

void ACF_MANAGER::read_unlock() { project().locked = false; }

bool ACF_MANAGER::get_bool_value(const ACF_MGR_INPUT_PARAMETERS& parameters) const
{
    const PROJECT& p = project();
    if (!p.open || !p.locked)
        return false;
    auto it = p.variables.find(parameters.get_variable_type());
    bool value = false;
    // The order matters: the iterator is followed only when the variable has a text, and value
    // counts only once that text has been read as a switch.
    return it != p.variables.end() && acf_read_bool_value(it->second, &value) && value;
}

std::vector<std::string> ACF_MANAGER::get_assignment_texts(int assignment, const std::string& target) const
{
    const std::vector<std::string>* texts = find_assignment_texts(assignment, target);
    return texts != nullptr ? *texts : std::vector<std::string>();
}

const std::vector<std::string>* ACF_MANAGER::find_assignment_texts(int assignment, std::string_view target) const
{
    const PROJECT& p = project();
    // A project closed with acf_test_set_project_open keeps its tables, so the flag has to be
    // tested here; the tables being empty cannot be relied on.
    if (!p.open)
        return nullptr;
    const auto it = p.assignments.find(assignment);
    return it != p.assignments.end() ? texts_of(it->second, target) : nullptr;
}

bool ACF_MANAGER::get_default_value_text(ACF_VARIABLE_TYPE_ENUM variable, const char* entity, bool for_entity,
                                         int family, std::string& text) const
{
    // The table holds no entity's own defaults: those fall back on the family's.
    (void)entity;
    (void)for_entity;
    // Unlike the assignment queries, this looks at neither the open flag nor the lock.
    // acf_open_project and acf_close_project still drop the defaults, since they replace the whole
    // record.
    const auto found = project().defaults.find({static_cast<int>(variable), family});
    if (found == project().defaults.end())
        return false;
    text = found->second;
    return true;
}

bool ACF_MANAGER::get_assignment_text(int assignment, const std::string& target, std::string& text) const
{
    std::vector<std::string> texts = get_assignment_texts(assignment, target);
    if (texts.empty())
        return false;
    text = texts.front();
    return true;
}

std::vector<std::string> ACF_MANAGER::get_assignment_texts_from(int assignment, const std::string& source,
                                                                const std::string& target) const
{
    const std::vector<std::string>* texts = find_assignment_texts_from(assignment, source, target);
    return texts != nullptr ? *texts : std::vector<std::string>();
}

namespace
{

// The sources from which assignment `assignment` is made to `target`; null when there is none or
// no project is open.
const ACF_TEXTS_BY_SOURCE* sources_to(int assignment, std::string_view target)
{
    const PROJECT& p = project();
    if (!p.open)
        return nullptr;
    const auto by_assignment = p.assignments_from.find(assignment);
    if (by_assignment == p.assignments_from.end())
        return nullptr;
    const auto by_target = by_assignment->second.find(target);
    return by_target != by_assignment->second.end() ? &by_target->second : nullptr;
}

}  // namespace

bool ACF_MANAGER::has_assignments_from_to(int assignment, std::string_view target) const
{
    return sources_to(assignment, target) != nullptr;
}

std::vector<std::pair<std::string_view, const std::vector<std::string>*>>
ACF_MANAGER::find_assignment_sources_to(int assignment, std::string_view target) const
{
    std::vector<std::pair<std::string_view, const std::vector<std::string>*>> sources;
    if (const ACF_TEXTS_BY_SOURCE* by_source = sources_to(assignment, target))
    {
        sources.reserve(by_source->size());
        // Binding by reference matters: the views and pointers handed out lead to the names and
        // texts in the table, not to copies that end with the loop.
        for (const auto& [source, texts] : *by_source)
            sources.emplace_back(source, &texts);
    }
    return sources;
}

const std::vector<std::string>* ACF_MANAGER::find_assignment_texts_from(int assignment, std::string_view source,
                                                                       std::string_view target) const
{
    const ACF_TEXTS_BY_SOURCE* by_source = sources_to(assignment, target);
    return by_source != nullptr ? texts_of(*by_source, source) : nullptr;
}

namespace
{

bool acf_refuse(std::string* error, const std::string& reason)
{
    if (error != nullptr)
        *error = reason;
    return false;
}

// Why a name of an assignment cannot be taken ("" when it can).
std::string acf_name_fault(const char* what, const std::string& name)
{
    if (name.empty())
        return std::string("the assignment's ") + what + " is empty";
    if (name.find('\0') != std::string::npos)
        return std::string("the assignment's ") + what + " holds a NUL byte";
    return "";
}

// Why an assignment cannot be added ("" when it can).
std::string acf_assignment_fault(int assignment, const std::string& target)
{
    // The order of the tests decides which reason is given when several apply: with no project
    // open, a negative number or an empty target goes unmentioned.
    if (!project().open)
        return "no project is open";
    if (assignment < 0)
        return "assignment number " + std::to_string(assignment) + " is negative";
    return acf_name_fault("target", target);
}

}  // namespace

void acf_open_project()
{
    // Replaces the whole record, so the manager is present again, a refused lock is lifted, and
    // pointers from earlier find calls no longer hold.
    project() = PROJECT();
    changed_project().open = true;
}

bool acf_add_assignment(int assignment, const std::string& target, const std::string& text, std::string* error)
{
    const std::string fault = acf_assignment_fault(assignment, target);
    if (!fault.empty())
        return acf_refuse(error, fault);
    acf_test_add_assignment(assignment, target, text);
    return true;
}

bool acf_add_assignment_from(int assignment, const std::string& source, const std::string& target,
                             const std::string& text, std::string* error)
{
    std::string fault = acf_assignment_fault(assignment, target);
    if (fault.empty())
        fault = acf_name_fault("source", source);
    if (!fault.empty())
        return acf_refuse(error, fault);
    acf_test_add_assignment_from(assignment, source, target, text);
    return true;
}

void acf_close_project() { project() = PROJECT(); }

void acf_test_set_manager_present(bool present) { changed_project().manager_present = present; }

// Unlike acf_close_project, this keeps assignments, variables and defaults: closing only hides the
// assignments, and opening again shows them.
void acf_test_set_project_open(bool open)
{
    changed_project().open = open;
    if (!open)
        project().locked = false;
}

void acf_test_set_read_lock_refused(bool refused) { project().lock_refused = refused; }

void acf_test_set_variable(ACF_VARIABLE_TYPE_ENUM variable, const std::string& text)
{
    changed_project().variables[variable] = text;
}

void acf_test_set_default_value(ACF_VARIABLE_TYPE_ENUM variable, int family, const std::string& text)
{
    changed_project().defaults[{variable, family}] = text;
}

void acf_test_add_assignment(int assignment, const std::string& target, const std::string& text)
{
    changed_project().assignments[assignment][target].push_back(text);
}

void acf_test_add_assignment_from(int assignment, const std::string& source, const std::string& target,
                                  const std::string& text)
{
    changed_project().assignments_from[assignment][target][source].push_back(text);
}

void acf_test_reset() { project() = PROJECT(); }

void acf_get_project_digest(std::uint64_t (&digest)[2])
{
    PROJECT& p = project();
    // Questions may come from several threads at once (one per timing model): the first after a
    // change digests, the others wait for it.
    static std::mutex* const digesting = new std::mutex;  // never destroyed: usable at exit
    // The lock holds off other digest requests only. The setters do not take it, so no change may
    // run beside a request.
    const std::lock_guard<std::mutex> hold(*digesting);
    if (!p.digest_kept)
    {
        digest_project(p, p.digest);
        p.digest_kept = true;
    }
    digest[0] = p.digest[0];
    digest[1] = p.digest[1];
}
