/*
 * Makes a hard-block content from a list of atoms: the factory looks up the first atom in a
 * process-wide table filled by the test functions below, and hands the netlist type and name found
 * to a new translator, whose translate() passes them on to a new content.
 */
#include "u2b_translator.h"

#include <map>
#include <tuple>

namespace
{
std::map<const CDB_ATOM_NODE*, std::tuple<int, std::string, bool>>& translations()
{
    static std::map<const CDB_ATOM_NODE*, std::tuple<int, std::string, bool>> t;
    return t;
}
}  // namespace

U2B_TRANSLATOR::~U2B_TRANSLATOR() = default;

U2B_BCM_CONTENT* U2B_TRANSLATOR::translate() const
{
    return new U2B_BCM_CONTENT(m_netlist_type, m_name);
}

U2B_TRANSLATOR* U2B_TRANSLATOR_FACTORY::get_translator(const U2B_ATOM_CONTENT& atoms, const U2B_CONFIG* config)
{
    if (atoms.empty())
        return nullptr;
    const auto it = translations().find(atoms.front());
    // An entry that needs a configuration counts as not found without one.
    if (it == translations().end() || (std::get<2>(it->second) && config == nullptr))
        return nullptr;
    return new U2B_TRANSLATOR(std::get<0>(it->second), std::get<1>(it->second));
}

void u2b_test_set_translation(const CDB_ATOM_NODE* atom, int netlist_type, const std::string& name, bool needs_config)
{
    translations()[atom] = {netlist_type, name, needs_config};
}

void u2b_test_reset_translations()
{
    translations().clear();
}
