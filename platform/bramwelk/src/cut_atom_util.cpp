#include "cut_atom_util.h"

#include <string>
#include <string_view>
#include <vector>

CDB_ATOM_NODE* CUT_ATOM_UTIL::get_atom_via_atom_iterm(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, int literal)
{
    const CDB_ATOM_ITERM* iterm = atom != nullptr ? atom->get_input_term_by_type(port, literal) : nullptr;
    const CDB_ATOM_OTERM* source = iterm != nullptr ? iterm->get_source() : nullptr;
    return source != nullptr ? source->get_my_node() : nullptr;
}

CDB_ATOM_NODE* CUT_ATOM_UTIL::get_atom_via_atom_oterm(const CDB_ATOM_NODE* atom, DB_OUTPUT_PORT_TYPE port,
                                                      int literal)
{
    const CDB_ATOM_OTERM* oterm = atom != nullptr ? atom->get_output_term_by_type(port, literal) : nullptr;
    const CDB_ATOM_ITERM* fanout = oterm != nullptr ? oterm->get_first_fanout() : nullptr;
    return fanout != nullptr ? fanout->get_my_node() : nullptr;
}

CDB_ATOM_NODE* CUT_ATOM_UTIL::get_atom_via_iterm_oterm(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE in_port,
                                                       DB_OUTPUT_PORT_TYPE out_port)
{
    const CDB_ATOM_ITERM* iterm = atom != nullptr ? atom->get_input_term_by_type(in_port) : nullptr;
    const CDB_ATOM_OTERM* source = iterm != nullptr ? iterm->get_source() : nullptr;
    return source != nullptr && source->get_port_type() == out_port ? source->get_my_node() : nullptr;
}

CDB_ATOM_NODE* CUT_ATOM_UTIL::get_atom_via_iterm_oterm(const CDB_ATOM_ITERM* iterm, DB_OUTPUT_PORT_TYPE out_port)
{
    const CDB_ATOM_OTERM* source = iterm != nullptr ? iterm->get_source() : nullptr;
    return source != nullptr && source->get_port_type() == out_port ? source->get_my_node() : nullptr;
}

CDB_ATOM_NODE* CUT_ATOM_UTIL::get_atom_via_oterm_iterm(const CDB_ATOM_OTERM* oterm, DB_INPUT_PORT_TYPE in_port,
                                                       ATOM_FILTER filter)
{
    if (oterm == nullptr)
        return nullptr;
    for (const CDB_ATOM_ITERM* fanout : oterm->get_fanouts())
    {
        if (fanout->get_port_type() == in_port && (filter == nullptr || filter(fanout->get_my_node())))
            return fanout->get_my_node();
    }
    return nullptr;
}

void cut_modal_update_mode_on_location_set(CDB_ATOM_NODE* atom)
{
    constexpr int LAB_REGISTER_ELEMENT = 604;
    constexpr int LAB_MODE = 392;
    if (atom != nullptr && atom->is_modal() && atom->get_location_index() >= 0 &&
        atom->get_location_element() == LAB_REGISTER_ELEMENT)
        atom->set_mode(static_cast<DEV_PHYS_IMPL_ENUM>(LAB_MODE));
}

namespace
{

CDB_UNATENESS_ENUM unateness(const CDB_ATOM_NODE* atom, CUT_UNATENESS_FORM form, int from, int to)
{
    if (atom == nullptr)
        return CDB_NON_UNATE;
    int value = CDB_POSITIVE_UNATE;
    const int key = cut_unateness_key(form, from, to);
    if (key < 0 || !atom->get_attribute(key, &value))
        return CDB_POSITIVE_UNATE;
    return value == CDB_POSITIVE_UNATE || value == CDB_NEGATIVE_UNATE ? static_cast<CDB_UNATENESS_ENUM>(value)
                                                                      : CDB_NON_UNATE;
}

// An assignment text as a value: a decimal integer, or on/off as 1/0.
bool read_value(const std::string& text, int* value)
{
    bool on = false;
    if (acf_read_int_value(text, value))
        return true;
    if (!acf_read_bool_value(text, &on))
        return false;
    *value = on ? 1 : 0;
    return true;
}

// The texts of the assignments on `target`, or with `inherit` those of the nearest enclosing
// instance that has any; null when there are none.
template <class READ>
const std::vector<std::string>* texts_up_the_hierarchy(std::string_view target, bool inherit, READ read)
{
    for (;;)
    {
        const std::vector<std::string>* texts = read(target);
        if ((texts != nullptr && !texts->empty()) || !inherit)
            return texts;
        const size_t bar = target.rfind('|');
        if (bar == std::string_view::npos)
            return nullptr;
        target = target.substr(0, bar);
    }
}

// The levels of `target` (itself, then with `inherit` each enclosing instance) to which any
// source makes assignment `variable`, nearest first, in `levels` (emptied first).
void levels_assigned_from(const ACF_MANAGER& acf, int variable, std::string_view target, bool inherit,
                          std::vector<std::string_view>& levels)
{
    levels.clear();
    for (;;)
    {
        if (acf.has_assignments_from_to(variable, target))
            levels.push_back(target);
        const size_t bar = target.rfind('|');
        if (!inherit || bar == std::string_view::npos)
            return;
        target = target.substr(0, bar);
    }
}

}  // namespace

CDB_UNATENESS_ENUM cut_get_unateness(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE from, DB_OUTPUT_PORT_TYPE to)
{
    return unateness(atom, CUT_UNATENESS_INPUT_OUTPUT, from, to);
}

CDB_UNATENESS_ENUM cut_get_unateness(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE from, DB_BURIED_PORT_TYPE to)
{
    return unateness(atom, CUT_UNATENESS_INPUT_BURIED, from, to);
}

CDB_UNATENESS_ENUM cut_get_unateness(const CDB_ATOM_NODE* atom, DB_BURIED_PORT_TYPE from, DB_OUTPUT_PORT_TYPE to)
{
    return unateness(atom, CUT_UNATENESS_BURIED_OUTPUT, from, to);
}

CDB_UNATENESS_ENUM cut_get_unateness(const CDB_ATOM_NODE* atom, DB_BURIED_PORT_TYPE from, DB_BURIED_PORT_TYPE to)
{
    return unateness(atom, CUT_UNATENESS_BURIED_BURIED, from, to);
}

namespace
{

// An assignment text as a time: the text whole, with its unit; any other text (no unit, bytes
// after it, a NUL inside) is an illegal time.
BIG_TIME read_time(const std::string& text)
{
    if (text.find('\0') != std::string::npos)
        return BIG_TIME(0, BIG_TIME::TU_NONE);
    return BIG_TIME(text.c_str(), true);
}

// Appends the pairs that `convert` makes of the texts (see get_acf_assignments).
template <class VALUE, class CONVERT>
bool collect_assignments(ACF_VARIABLE_TYPE_ENUM variable, bool exact, const std::vector<CDB_ATOM_OTERM*>& candidates,
                         const CDB_ATOM_OTERM* term, std::vector<std::pair<CDB_ATOM_OTERM*, VALUE>>* pairs,
                         CONVERT convert)
{
    const ACF_MANAGER* acf = ACF_MANAGER::get_acf_manager();
    if (term == nullptr || pairs == nullptr || acf == nullptr || !acf->is_project_open())
        return false;
    const std::string& target = term->get_my_node()->get_instance_name().get_hierarchy_path();
    const size_t before = pairs->size();
    auto append = [pairs, &convert](CDB_ATOM_OTERM* source, const std::vector<std::string>* texts) {
        if (texts == nullptr)
            return;
        for (const std::string& text : *texts)
        {
            VALUE value{};
            if (convert(text, &value))
                pairs->emplace_back(source, value);
        }
    };
    if (candidates.empty())
    {
        append(nullptr, texts_up_the_hierarchy(target, !exact, [&](std::string_view t) {
                   return acf->find_assignment_texts(variable, t);
               }));
    }
    // Sources are asked for only at the levels that some source assigns to, so a term that no
    // assignment reaches costs a look-up per level rather than one per level and candidate.
    if (candidates.empty())
        return pairs->size() > before;
    // The levels and their sources are kept from call to call (nothing here calls back in).
    thread_local std::vector<std::string_view> levels;
    levels_assigned_from(*acf, variable, target, !exact, levels);
    if (levels.empty())
        return pairs->size() > before;
    // A level that few sources assign to is searched by the candidates' names in the list of
    // its sources, rather than looked up once per candidate (a term is surveyed against every
    // pin of the design).
    constexpr std::size_t FEW_SOURCES = 4;
    using SOURCES = std::vector<std::pair<std::string_view, const std::vector<std::string>*>>;
    thread_local std::vector<SOURCES> sources_at;
    if (sources_at.size() < levels.size())
        sources_at.resize(levels.size());
    for (std::size_t index = 0; index < levels.size(); ++index)
    {
        SOURCES found = acf->find_assignment_sources_to(variable, levels[index]);
        if (found.size() > FEW_SOURCES)
            found.clear();
        sources_at[index].swap(found);
    }
    const auto texts_at = [&](std::size_t index, std::string_view source) -> const std::vector<std::string>* {
        if (sources_at[index].empty())
            return acf->find_assignment_texts_from(variable, source, levels[index]);
        for (const auto& [name, texts] : sources_at[index])
            if (name == source)
                return texts;
        return nullptr;
    };
    for (CDB_ATOM_OTERM* candidate : candidates)
    {
        if (candidate == nullptr)
            continue;
        const std::string& source = candidate->get_my_node()->get_instance_name().get_hierarchy_path();
        for (std::size_t index = 0; index < levels.size(); ++index)
        {
            const std::vector<std::string>* texts = texts_at(index, source);
            if (texts != nullptr && !texts->empty())
            {
                append(candidate, texts);
                break;
            }
        }
    }
    return pairs->size() > before;
}

}  // namespace

bool CUT_ACF_ASSIGNMENT_UTIL::get_acf_assignments(ACF_VARIABLE_TYPE_ENUM variable, bool exact,
                                                  const std::vector<CDB_ATOM_OTERM*>& candidates,
                                                  const CDB_ATOM_OTERM* term,
                                                  std::vector<CUT_ACF_ASSIGNMENT_PAIR>* pairs)
{
    return collect_assignments(variable, exact, candidates, term, pairs, read_value);
}

bool CUT_ACF_ASSIGNMENT_UTIL::get_acf_assignments(ACF_VARIABLE_TYPE_ENUM variable, bool exact,
                                                  const std::vector<CDB_ATOM_OTERM*>& candidates,
                                                  const CDB_ATOM_OTERM* term,
                                                  std::vector<CUT_ACF_TIME_ASSIGNMENT_PAIR>* pairs)
{
    return collect_assignments(variable, exact, candidates, term, pairs, [](const std::string& text, BIG_TIME* value) {
        *value = read_time(text);
        return true;
    });
}
