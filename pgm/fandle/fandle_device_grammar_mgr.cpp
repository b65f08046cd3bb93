/*
 * Answers device-name questions from five constant maps. A full ordering code leads to a package
 * name, that to a programming name, and that to a pair of PCF part and PCF family; a die name
 * reaches such a pair in one step, and a PCF part leads to a family word. Lookups trim and
 * upper-case the caller's own string first, except for a name handed over as a package name, so
 * map keys must already be trimmed and upper case to be found. No lookup may run before the maps
 * are built.
 */
#include "fandle_device_grammar_mgr.h"

#include "fandle_device_grammar_rows.h"

#include "gen.h"
#include "stl.h"

// The five maps are built in this order while the library loads and freed in reverse
// order when it unloads. None of the builders reads another map.
const FANDLE_DEVICE_GRAMMAR_MGR::NAME_MAP FANDLE_DEVICE_GRAMMAR_MGR::m_package_name_table =
    fandle_build_name_map(FANDLE_PACKAGE_NAME_ROWS, FANDLE_PACKAGE_NAME_ROW_COUNT);
const FANDLE_DEVICE_GRAMMAR_MGR::NAME_MAP FANDLE_DEVICE_GRAMMAR_MGR::m_pgm_name_table =
    fandle_build_name_map(FANDLE_PGM_NAME_ROWS, FANDLE_PGM_NAME_ROW_COUNT);
const FANDLE_DEVICE_GRAMMAR_MGR::PCF_MAP FANDLE_DEVICE_GRAMMAR_MGR::m_pgm_pcf_table =
    fandle_build_pcf_map(FANDLE_PGM_PCF_ROWS, FANDLE_PGM_PCF_ROW_COUNT);
const FANDLE_DEVICE_GRAMMAR_MGR::PCF_MAP FANDLE_DEVICE_GRAMMAR_MGR::m_dev_pcf_table =
    fandle_build_pcf_map(FANDLE_DEV_PCF_ROWS, FANDLE_DEV_PCF_ROW_COUNT);
const FANDLE_DEVICE_GRAMMAR_MGR::NAME_MAP FANDLE_DEVICE_GRAMMAR_MGR::m_pcf_family_table =
    fandle_build_name_map(FANDLE_PCF_FAMILY_ROWS, FANDLE_PCF_FAMILY_ROW_COUNT);

namespace
{
// The lookups standardise the caller's own string: the constness of the parameter
// is cast away on purpose.
std::string& writable(const std::string& name)
{
    // The string behind the reference must not be a const object, because writing to one through
    // this cast is undefined.
    return const_cast<std::string&>(name);
}
}  // namespace

// The maps are static and const, so there is nothing to copy between two objects.
FANDLE_DEVICE_GRAMMAR_MGR& FANDLE_DEVICE_GRAMMAR_MGR::operator=(const FANDLE_DEVICE_GRAMMAR_MGR&)
{
    return *this;
}

void FANDLE_DEVICE_GRAMMAR_MGR::standardize_name(std::string& name)
{
    name = gen_remove_leading_and_trailing_white_spaces(name);
    stl_toupper(name);
}

// With empty_if_missing false an unknown name comes back in its standardised form, which lets a
// caller pass a name that already is a package name.
std::string FANDLE_DEVICE_GRAMMAR_MGR::get_package_name(const std::string& name, bool empty_if_missing)
{
    standardize_name(writable(name));
    std::string result = name;
    auto it = m_package_name_table.find(result);
    if (it != m_package_name_table.end())
        result = it->second;
    else if (empty_if_missing)
        result.clear();
    return result;
}

std::string FANDLE_DEVICE_GRAMMAR_MGR::get_pgm_name(const std::string& name, bool is_package_name,
                                                    bool empty_if_missing)
{
    // A package name is used exactly as given, so it must already be standardised. Any other name
    // goes through the package map first and passes unchanged if it has no row there.
    std::string key = is_package_name ? name : get_package_name(name, false);
    auto it = m_pgm_name_table.find(key);
    if (it != m_pgm_name_table.end())
        return it->second;
    if (empty_if_missing)
        return std::string();
    return key;
}

void FANDLE_DEVICE_GRAMMAR_MGR::get_pgm_pcfs(const std::string& name, std::string& pcf_part, std::string& pcf_family)
{
    // Resolved before the outputs are cleared, so name may even be the same string as one of them.
    const std::string pgm_name = get_pgm_name(name, false, false);
    pcf_part.clear();
    pcf_family.clear();
    auto it = m_pgm_pcf_table.find(pgm_name);
    if (it != m_pgm_pcf_table.end())
    {
        pcf_part = it->second.first;
        pcf_family = it->second.second;
    }
}

std::string FANDLE_DEVICE_GRAMMAR_MGR::get_pgm_part_pcf(const std::string& name)
{
    std::string pcf_part;
    std::string pcf_family;
    get_pgm_pcfs(name, pcf_part, pcf_family);
    return pcf_part;
}

std::string FANDLE_DEVICE_GRAMMAR_MGR::get_pgm_family_pcf(const std::string& name)
{
    std::string pcf_part;
    std::string pcf_family;
    get_pgm_pcfs(name, pcf_part, pcf_family);
    return pcf_family;
}

void FANDLE_DEVICE_GRAMMAR_MGR::get_dev_pcfs(const std::string& name, std::string& pcf_part, std::string& pcf_family)
{
    // The outputs are cleared before name is read, so here name must not be one of them.
    pcf_part.clear();
    pcf_family.clear();
    standardize_name(writable(name));
    auto it = m_dev_pcf_table.find(name);
    if (it != m_dev_pcf_table.end())
    {
        pcf_part = it->second.first;
        pcf_family = it->second.second;
    }
}

std::string FANDLE_DEVICE_GRAMMAR_MGR::get_dev_part_pcf(const std::string& name)
{
    std::string pcf_part;
    std::string pcf_family;
    get_dev_pcfs(name, pcf_part, pcf_family);
    return pcf_part;
}

std::string FANDLE_DEVICE_GRAMMAR_MGR::get_dev_family_pcf(const std::string& name)
{
    std::string pcf_part;
    std::string pcf_family;
    get_dev_pcfs(name, pcf_part, pcf_family);
    return pcf_family;
}

std::string FANDLE_DEVICE_GRAMMAR_MGR::get_pcf_device(const std::string& name)
{
    standardize_name(writable(name));
    // The map is keyed by die name, so a search by PCF part walks all rows. If several dies share
    // a part, the first in key order wins.
    for (const auto& row : m_dev_pcf_table)
    {
        if (row.second.first == name)
            return row.first;
    }
    return std::string();
}

std::string FANDLE_DEVICE_GRAMMAR_MGR::get_pcf_family_pcf(const std::string& name)
{
    standardize_name(writable(name));
    for (const auto& row : m_dev_pcf_table)
    {
        if (row.second.first == name)
            return row.second.second;
    }
    return std::string();
}

// Tries the name as a PCF part first, then as an ordering, package or programming name, and last
// as a die name. The PCF part found on the way is then looked up in the same family map.
std::string FANDLE_DEVICE_GRAMMAR_MGR::get_family(const std::string& name)
{
    standardize_name(writable(name));
    auto it = m_pcf_family_table.find(name);
    if (it != m_pcf_family_table.end())
        return it->second;

    std::string pcf_part = get_pgm_part_pcf(name);
    if (pcf_part.empty())
        pcf_part = get_dev_part_pcf(name);
    if (pcf_part.empty())
        return std::string();

    it = m_pcf_family_table.find(pcf_part);
    if (it != m_pcf_family_table.end())
        return it->second;
    return std::string();
}

// True when the name maps to itself in both the package map and the programming map. The
// comparison sees the standardised name, since the first lookup has already changed it in place.
bool FANDLE_DEVICE_GRAMMAR_MGR::use_full_name(const std::string& name)
{
    // Not const: the second lookup standardises it in place.
    std::string package_name = get_package_name(name, true);
    std::string pgm_name;
    if (!package_name.empty())
        pgm_name = get_pgm_name(package_name, false, true);
    // Without the first test an empty name with no row would count as a match, as all three
    // strings would be empty.
    return !name.empty() && name == package_name && package_name == pgm_name;
}

bool FANDLE_DEVICE_GRAMMAR_MGR::use_package_name(const std::string& name)
{
    std::string package_name = get_package_name(name, false);
    // A package name with no programming row gives an empty string here, so a non-empty one then
    // compares unequal.
    const std::string pgm_name = get_pgm_name(package_name, true, true);
    return package_name == pgm_name;
}
