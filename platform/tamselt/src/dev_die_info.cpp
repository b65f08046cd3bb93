/*
 * Answers questions about the sites of a die, about elements and about routing switches. A site
 * query turns the global id into a dense site index through site_of, then reads m_sites or
 * m_site_cores at that index. add_site keeps those two arrays in step and records the id either in
 * a table indexed by gid or, for far ids, in a hash. The element queries go through per-element
 * lists of global ids, and a failed lookup answers false, null, -1, zero or an empty string
 * instead of raising an error.
 */
#include "dev_die_info.h"

#include "dev_device.h"
#include "dev_test.h"

#include <algorithm>
#include <atomic>

namespace
{

// The routing graph of the device's die; its owner (scarlowe's installer) clears it before
// it goes away.
std::atomic<DYGR_DIE_INFO*> s_dygr_die_info{nullptr};

}  // namespace

// The pointer is shared by all DEV_DIE_INFO objects, so the answer does not depend on which one is
// asked. It is null until one is set.
DYGR_DIE_INFO* DEV_DIE_INFO::get_dygr_die_info() const { return s_dygr_die_info.load(); }

void dev_test_set_dygr_die_info(DYGR_DIE_INFO* die) { s_dygr_die_info.store(die); }

// A new location has zero in each component, which is distinct from the DEV_ILLEGAL_INT_DATA that
// get_data answers for an invalid component.
DEV_LOCATION::DEV_LOCATION()
{
    for (int& component : m_data)
        component = 0;
}

int DEV_LOCATION::get_data(DEV_LOCATION_ENUM component) const
{
    return is_valid_component(component) ? m_data[component] : DEV_ILLEGAL_INT_DATA;
}

bool DEV_LOCATION::set_data(DEV_LOCATION_ENUM component, int value)
{
    if (!is_valid_component(component))
        return false;
    m_data[component] = value;
    return true;
}

// The element description keeps its values in a DEV_DATA_RECORD; these accessors only pass the
// item on to it.
bool DEV_ELEMENT_DESC::is_valid_int_enum(DEV_ELEMENT_DESC_INT_DATA_ENUM item) const { return m_data.is_valid_int(item); }
int DEV_ELEMENT_DESC::get_int_data(DEV_ELEMENT_DESC_INT_DATA_ENUM item) const { return m_data.get_int(item); }
bool DEV_ELEMENT_DESC::is_valid_bool_enum(DEV_ELEMENT_DESC_BOOL_DATA_ENUM item) const
{
    return m_data.is_valid_bool(item);
}
bool DEV_ELEMENT_DESC::get_bool_data(DEV_ELEMENT_DESC_BOOL_DATA_ENUM item) const { return m_data.get_bool(item); }
bool DEV_ELEMENT_DESC::is_valid_string_enum(DEV_ELEMENT_DESC_STRING_DATA_ENUM item) const
{
    return m_data.is_valid_string(item);
}
const std::string& DEV_ELEMENT_DESC::get_string_data(DEV_ELEMENT_DESC_STRING_DATA_ENUM item) const
{
    return m_data.get_string(item);
}

// Answers the site index and whether it was made by this call. A gid that already has a site gets
// its old index back with false, and nothing is changed.
std::pair<std::uint32_t, bool> DEV_DIE_INFO::add_site(unsigned gid)
{
    const std::uint32_t existing = site_of(gid);
    if (existing != NO_SITE)
        return {existing, false};
    // The index is the size before the append. Both arrays must grow by one together, because the
    // same index is used for m_sites and m_site_cores.
    const auto site = static_cast<std::uint32_t>(m_sites.size());
    m_sites.emplace_back();
    SITE_CORE core{};
    core.element = static_cast<DEV_ELEMENT_ENUM>(0);
    m_site_cores.push_back(core);
    // The table by gid grows to cover a gid while it stays within a few entries per site; the
    // ids beyond go to the hash, and move into the table when it grows past them.
    const std::size_t room = 4 * (m_sites.size() + 1) + 65536;
    // For the first site the room is 4 * (1 + 1) + 65536 = 65544, so gid 65543 gets a table slot
    // while gid 65544 goes to the hash. This keeps one huge gid from forcing a huge table.
    if (gid >= m_site_by_gid.size() && static_cast<std::size_t>(gid) < room)
    {
        // Growth is at least to gid + 1 and otherwise doubles, capped at the room, so rising ids
        // do not cause a resize each time. With 100 slots and gid 100 the table grows to 200. The
        // new slots hold NO_SITE until filled.
        m_site_by_gid.resize(std::max<std::size_t>(static_cast<std::size_t>(gid) + 1,
                                                   std::min(room, 2 * m_site_by_gid.size())),
                             NO_SITE);
        // Ids that the larger table now covers leave the hash, so an id is not held in both
        // places. The erase call hands back the next iterator, which is why the loop advances by
        // hand.
        for (auto it = m_far_sites.begin(); it != m_far_sites.end();)
            if (it->first < m_site_by_gid.size())
            {
                m_site_by_gid[it->first] = it->second;
                it = m_far_sites.erase(it);
            }
            else
                ++it;
    }
    if (gid < m_site_by_gid.size())
        m_site_by_gid[gid] = site;
    else
        m_far_sites.emplace(gid, site);
    return {site, true};
}

bool DEV_DIE_INFO::get_location(unsigned gid, DEV_LOCATION& location) const
{
    const std::uint32_t site = site_of(gid);
    if (site == NO_SITE)
        return false;
    location = m_sites[site].location;
    return true;
}

// False means an unknown gid, an item out of range or an item that was not set for the site;
// `value` is then left as it was.
bool DEV_DIE_INFO::get_int_data(unsigned gid, DEV_DIE_INFO_INT_DATA_ENUM item, int* value) const
{
    const std::uint32_t site = site_of(gid);
    if (site == NO_SITE || item < 0 || item >= DEV_DIE_INFO_INT_MAX)
        return false;
    const SITE_CORE& core = m_site_cores[site];
    // One bit per item tells a set value from an unset one, so a stored zero still counts as data.
    // Item 3, for example, is tested with mask 8.
    if ((core.int_set & (1u << item)) == 0)
        return false;
    *value = core.ints[item];
    return true;
}

namespace
{

// The text of `key` in one of a site's text tables; false, `value` untouched, when missing.
bool read_site_text(const std::map<int, std::string>& texts, int key, std::string& value)
{
    auto it = texts.find(key);
    if (it == texts.end())
        return false;
    value = it->second;
    return true;
}

}  // namespace

// An unknown site and a missing text both give false, with `value` untouched.
bool DEV_DIE_INFO::get_string_data(unsigned gid, DEV_DIE_INFO_STRING_DATA_ENUM item, std::string& value) const
{
    const std::uint32_t site = site_of(gid);
    return site != NO_SITE && read_site_text(m_sites[site].strings, item, value);
}

bool DEV_DIE_INFO::get_location_name(unsigned gid, DEV_LOCATION_NAME_LEVEL level, std::string& name) const
{
    const std::uint32_t site = site_of(gid);
    return site != NO_SITE && read_site_text(m_sites[site].names, level, name);
}

// Element 0 is the answer for an unknown gid and also the initial element of a new site, so it
// does not prove that the site is missing.
DEV_ELEMENT_ENUM DEV_DIE_INFO::get_element_enum(unsigned gid) const
{
    const std::uint32_t site = site_of(gid);
    return site != NO_SITE ? m_site_cores[site].element : static_cast<DEV_ELEMENT_ENUM>(0);
}

const std::string& DEV_DIE_INFO::get_element_name(unsigned gid) const
{
    // A static empty string gives the returned reference something to refer to when there is no
    // site.
    static const std::string none;
    const std::uint32_t site = site_of(gid);
    return site != NO_SITE ? m_sites[site].name : none;
}

// Null when the gid has no site or when its element has no description.
const DEV_ELEMENT_DESC* DEV_DIE_INFO::get_element_desc(unsigned gid) const
{
    const std::uint32_t site = site_of(gid);
    return site != NO_SITE ? get_element_desc_by_enum(m_site_cores[site].element) : nullptr;
}

const DEV_ELEMENT_DESC* DEV_DIE_INFO::get_element_desc_by_enum(DEV_ELEMENT_ENUM element) const
{
    auto it = m_descs.find(element);
    return it != m_descs.end() ? &it->second : nullptr;
}

// The position of a gid in this list is the element's internal index, which
// get_global_id_of_element and get_internal_index translate in either direction.
const std::vector<unsigned>* DEV_DIE_INFO::elements_of(DEV_ELEMENT_ENUM element) const
{
    auto it = m_gids_by_element.find(element);
    return it != m_gids_by_element.end() ? &it->second : nullptr;
}

int DEV_DIE_INFO::get_num_elements(DEV_ELEMENT_ENUM element) const
{
    const std::vector<unsigned>* gids = elements_of(element);
    return gids != nullptr ? static_cast<int>(gids->size()) : 0;
}

int DEV_DIE_INFO::get_global_id_of_element(DEV_ELEMENT_ENUM element, int index) const
{
    const std::vector<unsigned>* gids = elements_of(element);
    if (gids == nullptr || index < 0 || static_cast<std::size_t>(index) >= gids->size())
        return -1;
    return static_cast<int>((*gids)[static_cast<std::size_t>(index)]);
}

// The inverse of get_global_id_of_element: finds the element of the gid, then its position among
// the gids of that element. Answers -1 when any step fails.
int DEV_DIE_INFO::get_internal_index(unsigned gid) const
{
    const std::uint32_t site = site_of(gid);
    if (site == NO_SITE)
        return -1;
    const std::vector<unsigned>* gids = elements_of(m_site_cores[site].element);
    if (gids == nullptr)
        return -1;
    // The binary search needs the list in ascending order. In 10, 20, 30 the gid 20 gives index 1,
    // while 25 stops at 30 and is rejected by the comparison below.
    auto it = std::lower_bound(gids->begin(), gids->end(), gid);
    if (it == gids->end() || *it != gid)
        return -1;
    return static_cast<int>(it - gids->begin());
}

bool DEV_ROUTING_SWITCH_DESC::is_valid_string_enum(DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM item) const
{
    return m_strings.count(item) != 0;
}

const std::string& DEV_ROUTING_SWITCH_DESC::get_string_data(DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM item) const
{
    static const std::string none;
    auto it = m_strings.find(item);
    return it != m_strings.end() ? it->second : none;
}

// Loads nothing: it only checks that the basic information, when given, is for the same device.
bool DEV_ROUTING_SWITCH_INFO::load_data(DEV_DEVICE_ENUM device, const DEV_BASIC_INFO* basic_info) const
{
    return basic_info == nullptr || basic_info->get_device_enum() == device;
}

std::vector<std::vector<std::string>> DEV_ROUTING_SWITCH_INFO::get_all_string_lists() const
{
    // Indexed by item first and routing switch second. The full size is allocated up front, so a
    // text that is not present reads as an empty string.
    std::vector<std::vector<std::string>> lists(DEV_ROUTING_SWITCH_DESC_STRING_MAX,
                                                std::vector<std::string>(DEV_ROUTING_SWITCH_END));
    for (const auto& [routing_switch, desc] : m_switches)
        for (const auto& [item, text] : desc.m_strings)
            lists[static_cast<std::size_t>(item)][static_cast<std::size_t>(routing_switch)] = text;
    return lists;
}

const DEV_ROUTING_SWITCH_DESC* DEV_ROUTING_SWITCH_INFO::get_routing_switch_by_enum(
    DEV_ROUTING_SWITCH_ENUM routing_switch) const
{
    if (routing_switch < 0 || routing_switch >= DEV_ROUTING_SWITCH_END)
        return nullptr;
    auto it = m_switches.find(routing_switch);
    return it != m_switches.end() ? &it->second : nullptr;
}
