/*
 * Stores the data of a device in separately owned sections (basic, pad, package, migration, die,
 * routing switch) and answers queries on them. Numbered items of the basic, pad and package data
 * sit in DEV_DATA_RECORDs, which keep a validity mark beside the value. DEV_DEVICE_EDITOR is the
 * writing side: it creates sections inside a DEV_DEVICE, fills their containers and copies whole
 * devices. Pads are found by global id through tables that index_pads derives from them, so it has
 * to run after the last change of a pad or global id. Nothing here locks, so writing must be over
 * before other threads read.
 */
#include "dev_device.h"

#include "dev_device_editor.h"

#include <algorithm>
#include <utility>

// ---------------------------------------------------------------------------
// DEV_DATA_RECORD

namespace
{

// Makes slot `item` exist and returns it. New slots between the old end and `item` are
// value-initialised to zero, which in the validity vectors means "not set": setting item 5 of an
// empty record leaves items 0 to 4 invalid. The caller guarantees a non-negative item. The
// reference holds until the same vector grows again.
template <class T>
T& grow_to(std::vector<T>& v, int item)
{
    if (static_cast<size_t>(item) >= v.size())
        v.resize(static_cast<size_t>(item) + 1);
    return v[static_cast<size_t>(item)];
}

}  // namespace

// Value and validity mark live in two vectors that grow together, so an index inside one is inside
// the other; a stored 0 therefore stays distinct from an item that was not set.
void DEV_DATA_RECORD::set_int(int item, int value)
{
    grow_to(m_ints, item) = value;
    grow_to(m_int_valid, item) = 1;
}

// One byte carries both the validity bit and the value bit, so an item set to false is still
// non-zero and differs from an unset one, whose byte is 0.
void DEV_DATA_RECORD::set_bool(int item, bool value)
{
    grow_to(m_bools, item) = static_cast<uint8_t>(BOOL_VALID | (value ? BOOL_TRUE : 0));
}

void DEV_DATA_RECORD::set_string(int item, std::string value)
{
    grow_to(m_strings, item) = std::move(value);
    grow_to(m_string_valid, item) = 1;
}

// An item beyond the stored range is already unset and is ignored, so clearing does not grow the
// record. Only the mark is reset; the old number stays in m_ints until the next set_int.
void DEV_DATA_RECORD::clear_int(int item)
{
    if (in_range(item, m_int_valid.size()))
        m_int_valid[static_cast<size_t>(item)] = 0;
}

// Zeroing the byte drops the validity bit and the value bit together.
void DEV_DATA_RECORD::clear_bool(int item)
{
    if (in_range(item, m_bools.size()))
        m_bools[static_cast<size_t>(item)] = 0;
}

// The range is tested on m_string_valid alone and then used for m_strings too, which relies on
// set_string growing both to the same length.
void DEV_DATA_RECORD::clear_string(int item)
{
    if (in_range(item, m_string_valid.size()))
    {
        m_string_valid[static_cast<size_t>(item)] = 0;
        m_strings[static_cast<size_t>(item)].clear();
    }
}

// ---------------------------------------------------------------------------
// DEV_BASIC_INFO

DEV_BASIC_INFO::DEV_BASIC_INFO(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM device, int part)
    : m_family(family), m_device(device), m_part(part)
{
}

DEV_FAMILY_ENUM DEV_BASIC_INFO::get_family_enum() const { return m_family; }
DEV_DEVICE_ENUM DEV_BASIC_INFO::get_device_enum() const { return m_device; }
int DEV_BASIC_INFO::get_part_enum() const { return m_part; }

// Null when the device has no such element. The result points into m_elements, so it lasts no
// longer than this basic information.
const DEV_ELEMENT_DESC* DEV_BASIC_INFO::get_element_by_enum(DEV_ELEMENT_ENUM element) const
{
    auto it = m_elements.find(element);
    return it != m_elements.end() ? &it->second : nullptr;
}

// try_emplace leaves an element that is already there untouched, so adding it a second time does
// not reset its description.
void DEV_DEVICE_EDITOR::add_element(DEV_BASIC_INFO* info, DEV_ELEMENT_ENUM element)
{
    info->m_elements.try_emplace(element, DEV_ELEMENT_DESC(element));
}

bool DEV_BASIC_INFO::is_valid_int_enum(DEV_BASIC_INFO_INT_DATA_ENUM item) const { return m_data.is_valid_int(item); }
int DEV_BASIC_INFO::get_int_data(DEV_BASIC_INFO_INT_DATA_ENUM item) const { return m_data.get_int(item); }
bool DEV_BASIC_INFO::is_valid_bool_enum(DEV_BASIC_INFO_BOOL_DATA_ENUM item) const { return m_data.is_valid_bool(item); }
bool DEV_BASIC_INFO::get_bool_data(DEV_BASIC_INFO_BOOL_DATA_ENUM item) const { return m_data.get_bool(item); }
bool DEV_BASIC_INFO::is_valid_string_enum(DEV_BASIC_INFO_STRING_DATA_ENUM item) const
{
    return m_data.is_valid_string(item);
}
const std::string& DEV_BASIC_INFO::get_string_data(DEV_BASIC_INFO_STRING_DATA_ENUM item) const
{
    return m_data.get_string(item);
}

// ---------------------------------------------------------------------------
// DEV_PAD

DEV_PAD::DEV_PAD(int id) : m_id(id) {}

int DEV_PAD::get_id() const { return m_id; }
bool DEV_PAD::is_valid_int_enum(DEV_PAD_INT_DATA_ENUM item) const { return m_data.is_valid_int(item); }
int DEV_PAD::get_int_data(DEV_PAD_INT_DATA_ENUM item) const { return m_data.get_int(item); }
bool DEV_PAD::is_valid_bool_enum(DEV_PAD_BOOL_DATA_ENUM item) const { return m_data.is_valid_bool(item); }
bool DEV_PAD::get_bool_data(DEV_PAD_BOOL_DATA_ENUM item) const { return m_data.get_bool(item); }
bool DEV_PAD::is_valid_string_enum(DEV_PAD_STRING_DATA_ENUM item) const { return m_data.is_valid_string(item); }
const std::string& DEV_PAD::get_string_data(DEV_PAD_STRING_DATA_ENUM item) const { return m_data.get_string(item); }

// Finds descriptions set for this very pad. Null does not fall back to the default of the pad
// information; a caller that wants that asks get_default_desc_for_io_standard.
const DEV_IO_STANDARD_DESC* DEV_PAD::get_io_standard_desc_by_enum(DEV_IO_STANDARD_ENUM standard) const
{
    auto it = m_io_standard_descs.find(standard);
    return it != m_io_standard_descs.end() ? &it->second : nullptr;
}

// ---------------------------------------------------------------------------
// DEV_PAD_INFO

DEV_PAD_INFO::DEV_PAD_INFO() = default;
DEV_PAD_INFO::~DEV_PAD_INFO() = default;

// This is the number of slots, one more than the highest pad id added, not a count of existing
// pads: with pads 0 and 5 alone it answers 6, and get_pad is null for 1 to 4.
int DEV_PAD_INFO::get_number_of_pads() const { return static_cast<int>(m_pads.size()); }

// The pad id is the index into m_pads. Null means an id out of range or an empty slot between
// added pads, so loops over the ids must test every result.
DEV_PAD* DEV_PAD_INFO::get_pad(int pad_id) const
{
    if (pad_id < 0 || static_cast<size_t>(pad_id) >= m_pads.size())
        return nullptr;
    return m_pads[static_cast<size_t>(pad_id)].get();
}

DEV_PAD* DEV_PAD_INFO::get_pad_by_global_id(int global_id) const
{
    return get_pad(get_pad_id_by_global_id(global_id));
}

// Two-stage lookup over what index_pads prepared. An id inside the near table is settled there,
// even when its entry is DEV_ILLEGAL_PAD_ID, because index_pads puts no id of that range into the
// map. Negative ids and those past the table go to the map. Pads changed since the last indexing
// are not reflected.
int DEV_PAD_INFO::get_pad_id_by_global_id(int global_id) const
{
    if (global_id >= 0 && static_cast<std::size_t>(global_id) < m_pad_id_by_near_global_id.size())
        return m_pad_id_by_near_global_id[static_cast<std::size_t>(global_id)];
    auto it = m_pad_id_by_global_id.find(global_id);
    return it != m_pad_id_by_global_id.end() ? it->second : DEV_ILLEGAL_PAD_ID;
}

bool DEV_PAD_INFO::is_valid_int_enum(DEV_PAD_INFO_INT_DATA_ENUM item) const { return m_data.is_valid_int(item); }
int DEV_PAD_INFO::get_int_data(DEV_PAD_INFO_INT_DATA_ENUM item) const { return m_data.get_int(item); }
bool DEV_PAD_INFO::is_valid_bool_enum(DEV_PAD_INFO_BOOL_DATA_ENUM item) const { return m_data.is_valid_bool(item); }
bool DEV_PAD_INFO::get_bool_data(DEV_PAD_INFO_BOOL_DATA_ENUM item) const { return m_data.get_bool(item); }
bool DEV_PAD_INFO::is_valid_string_enum(DEV_PAD_INFO_STRING_DATA_ENUM item) const
{
    return m_data.is_valid_string(item);
}
const std::string& DEV_PAD_INFO::get_string_data(DEV_PAD_INFO_STRING_DATA_ENUM item) const
{
    return m_data.get_string(item);
}

const DEV_IO_STANDARD_DESC* DEV_PAD_INFO::get_default_desc_for_io_standard(DEV_IO_STANDARD_ENUM standard) const
{
    auto it = m_default_descs.find(standard);
    return it != m_default_descs.end() ? &it->second : nullptr;
}

// ---------------------------------------------------------------------------
// DEV_PKG_INFO

DEV_PKG_INFO::DEV_PKG_INFO(DEV_PKG_ENUM package) : m_package(package) {}
DEV_PKG_INFO::~DEV_PKG_INFO() = default;

DEV_PKG_ENUM DEV_PKG_INFO::get_package_enum() const { return m_package; }
int DEV_PKG_INFO::get_number_of_pins() const { return static_cast<int>(m_pins.size()); }

// Common bounds check of the pin queries; pins are numbered from 0 in the order they were added.
// Null for an index outside that range.
const DEV_PKG_INFO::PIN* DEV_PKG_INFO::pin_at(int pin) const
{
    if (pin < 0 || static_cast<size_t>(pin) >= m_pins.size())
        return nullptr;
    return &m_pins[static_cast<size_t>(pin)];
}

// Returns a reference, so an unknown pin needs an object that outlives the call: the shared static
// empty list. The answer is the same as for a pin without pads.
const std::vector<int>& DEV_PKG_INFO::get_list_of_pad_ids(int pin) const
{
    static const std::vector<int> none;
    const PIN* p = pin_at(pin);
    return p != nullptr ? p->pad_ids : none;
}

bool DEV_PKG_INFO::is_valid_pin_int_enum(int pin, DEV_PIN_INT_DATA_ENUM item) const
{
    const PIN* p = pin_at(pin);
    return p != nullptr && p->data.is_valid_int(item);
}

// An unknown pin answers like an item without a value, so callers need not check the pin index
// first.
int DEV_PKG_INFO::get_pin_int_data(int pin, DEV_PIN_INT_DATA_ENUM item) const
{
    const PIN* p = pin_at(pin);
    return p != nullptr ? p->data.get_int(item) : DEV_ILLEGAL_INT_DATA;
}

bool DEV_PKG_INFO::is_valid_pin_bool_enum(int pin, DEV_PIN_BOOL_DATA_ENUM item) const
{
    const PIN* p = pin_at(pin);
    return p != nullptr && p->data.is_valid_bool(item);
}

// False stands for a stored false as well as for an unknown pin; is_valid_pin_bool_enum tells the
// two apart.
bool DEV_PKG_INFO::get_pin_bool_data(int pin, DEV_PIN_BOOL_DATA_ENUM item) const
{
    const PIN* p = pin_at(pin);
    return p != nullptr && p->data.get_bool(item);
}

bool DEV_PKG_INFO::is_valid_pin_string_enum(int pin, DEV_PIN_STRING_DATA_ENUM item) const
{
    const PIN* p = pin_at(pin);
    return p != nullptr && p->data.is_valid_string(item);
}

const std::string& DEV_PKG_INFO::get_pin_string_data(int pin, DEV_PIN_STRING_DATA_ENUM item) const
{
    static const std::string empty;
    const PIN* p = pin_at(pin);
    return p != nullptr ? p->data.get_string(item) : empty;
}

// Both names must match exactly, since the pair is the key. On a miss `value` is left as the
// caller had it.
bool DEV_PKG_PARASITIC::get_value(const std::string& name, const std::string& pad_name, double& value) const
{
    auto it = m_values.find({name, pad_name});
    if (it == m_values.end())
        return false;
    value = it->second;
    return true;
}

// The two unnamed strings take no part in the lookup. Without any parasitic data the flag ends the
// call before the table is searched, and `value` stays untouched.
bool DEV_PKG_INFO::get_parasitic_value(const std::string& name, double& value, const std::string& pad_name,
                                       const std::string&, const std::string&) const
{
    return m_has_parasitic && m_parasitic.get_value(name, pad_name, value);
}

// ---------------------------------------------------------------------------
// DEV_MIGRATION_INFO

DEV_MIGRATION_INFO::DEV_MIGRATION_INFO() = default;

int DEV_MIGRATION_INFO::get_number_of_migratable_parts() const { return static_cast<int>(m_parts.size()); }

// An index outside the list answers DEV_PART_INVALID instead of failing, so a caller may also walk
// the list until that value.
int DEV_MIGRATION_INFO::get_part_enum_of(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_parts.size())
        return DEV_PART_INVALID;
    return m_parts[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------------------
// DEV_DEVICE

DEV_DEVICE::DEV_DEVICE() = default;
DEV_DEVICE::~DEV_DEVICE() = default;

// Each section getter answers null until the editor has created that section. The device keeps
// ownership, so the pointers die with it or when the section is created anew.
DEV_BASIC_INFO* DEV_DEVICE::get_basic_info() const { return m_basic_info.get(); }
DEV_PAD_INFO* DEV_DEVICE::get_pad_info() const { return m_pad_info.get(); }
DEV_PKG_INFO* DEV_DEVICE::get_pkg_info() const { return m_pkg_info.get(); }
DEV_MIGRATION_INFO* DEV_DEVICE::get_migration_info() const { return m_migration_info.get(); }
DEV_DIE_INFO* DEV_DEVICE::get_die_info() const { return m_die_info.get(); }
DEV_ROUTING_SWITCH_INFO* DEV_DEVICE::get_routing_switch_info() const { return m_routing_switch_info.get(); }

// ---------------------------------------------------------------------------
// DEV_DEVICE_EDITOR

std::unique_ptr<DEV_DEVICE> DEV_DEVICE_EDITOR::create_device()
{
    return std::unique_ptr<DEV_DEVICE>(new DEV_DEVICE());
}

// Here and in the other create methods, reset destroys an earlier section of the same kind with
// all its data; pointers obtained from it before must not be used any more.
DEV_BASIC_INFO* DEV_DEVICE_EDITOR::create_basic_info(DEV_DEVICE* device, DEV_FAMILY_ENUM family,
                                                     DEV_DEVICE_ENUM device_enum, int part)
{
    device->m_basic_info.reset(new DEV_BASIC_INFO(family, device_enum, part));
    return device->m_basic_info.get();
}

DEV_PAD_INFO* DEV_DEVICE_EDITOR::create_pad_info(DEV_DEVICE* device)
{
    device->m_pad_info.reset(new DEV_PAD_INFO());
    return device->m_pad_info.get();
}

DEV_PKG_INFO* DEV_DEVICE_EDITOR::create_pkg_info(DEV_DEVICE* device, DEV_PKG_ENUM package)
{
    device->m_pkg_info.reset(new DEV_PKG_INFO(package));
    return device->m_pkg_info.get();
}

DEV_MIGRATION_INFO* DEV_DEVICE_EDITOR::create_migration_info(DEV_DEVICE* device)
{
    device->m_migration_info.reset(new DEV_MIGRATION_INFO());
    return device->m_migration_info.get();
}

DEV_DIE_INFO* DEV_DEVICE_EDITOR::create_die_info(DEV_DEVICE* device)
{
    device->m_die_info.reset(new DEV_DIE_INFO());
    return device->m_die_info.get();
}

DEV_ROUTING_SWITCH_INFO* DEV_DEVICE_EDITOR::create_routing_switch_info(DEV_DEVICE* device)
{
    device->m_routing_switch_info.reset(new DEV_ROUTING_SWITCH_INFO());
    return device->m_routing_switch_info.get();
}

// Adds a site at `gid`, or redefines the one already there. Integers, strings and location names
// set earlier for the site are not touched here; element, name and location are replaced.
void DEV_DEVICE_EDITOR::set_die_site(DEV_DIE_INFO* info, unsigned gid, DEV_ELEMENT_ENUM element,
                                     const std::string& name, const DEV_LOCATION& location)
{
    const auto [site, added] = info->add_site(gid);
    DEV_DIE_INFO::SITE_CORE& core = info->m_site_cores[site];
    // An existing site is still listed under its previous element, which core.element names until
    // it is overwritten below. Removing it first keeps a gid in one list: gid 7 changed from one
    // element to another leaves the first list and enters the second, and repeating the same
    // element makes no duplicate.
    if (!added)
    {
        std::vector<unsigned>& old_gids = info->m_gids_by_element[core.element];
        old_gids.erase(std::remove(old_gids.begin(), old_gids.end(), gid), old_gids.end());
    }
    std::vector<unsigned>& gids = info->m_gids_by_element[element];
    // Inserting at the lower bound keeps the gids of an element ascending whatever the order of
    // the calls: 3 put into 1, 5 lands between them.
    gids.insert(std::lower_bound(gids.begin(), gids.end(), gid), gid);
    core.element = element;
    info->m_sites[site].name = name;
    info->m_sites[site].location = location;
}

// False, with nothing written, when `gid` has no site or the item is out of range; the site must
// have been added before.
bool DEV_DEVICE_EDITOR::set_die_int(DEV_DIE_INFO* info, unsigned gid, int item, int value)
{
    const std::uint32_t site = info->site_of(gid);
    if (site == DEV_DIE_INFO::NO_SITE || item < 0 || item >= DEV_DIE_INFO_INT_MAX)
        return false;
    DEV_DIE_INFO::SITE_CORE& core = info->m_site_cores[site];
    core.ints[item] = value;
    // Bit `item` records that the value was set, so item 3 sets mask 8. The mask is built from an
    // unsigned int, which limits DEV_DIE_INFO_INT_MAX to 32 items.
    core.int_set |= 1u << item;
    return true;
}

// `names` selects the container: true for location names keyed by level, false for string items.
// The key is not checked here; the builder does that before calling.
bool DEV_DEVICE_EDITOR::set_die_text(DEV_DIE_INFO* info, unsigned gid, bool names, int key, const std::string& value)
{
    const std::uint32_t site = info->site_of(gid);
    if (site == DEV_DIE_INFO::NO_SITE)
        return false;
    (names ? info->m_sites[site].names : info->m_sites[site].strings)[key] = value;
    return true;
}

// Returns the writable record of an element's description, creating an empty description on first
// use, so a first write and a later one look alike to the caller. The description belongs to the
// die information, apart from the elements of the basic information.
DEV_DATA_RECORD& DEV_DEVICE_EDITOR::element_desc_data(DEV_DIE_INFO* info, DEV_ELEMENT_ENUM element)
{
    auto it = info->m_descs.find(element);
    if (it == info->m_descs.end())
        it = info->m_descs.emplace(element, DEV_ELEMENT_DESC(element)).first;
    return it->second.m_data;
}

void DEV_DEVICE_EDITOR::set_routing_switch_string(DEV_ROUTING_SWITCH_INFO* info, int routing_switch, int item,
                                                  std::string value)
{
    info->m_switches[routing_switch].m_strings[item] = std::move(value);
}

DEV_DATA_RECORD& DEV_DEVICE_EDITOR::io_standard_desc_data(DEV_PAD* pad, DEV_IO_STANDARD_ENUM standard)
{
    auto it = pad->m_io_standard_descs.find(standard);
    if (it == pad->m_io_standard_descs.end())
        it = pad->m_io_standard_descs.emplace(standard, DEV_IO_STANDARD_DESC(standard)).first;
    return it->second.m_data;
}

DEV_DATA_RECORD& DEV_DEVICE_EDITOR::default_io_standard_desc_data(DEV_PAD_INFO* info, DEV_IO_STANDARD_ENUM standard)
{
    auto it = info->m_default_descs.find(standard);
    if (it == info->m_default_descs.end())
        it = info->m_default_descs.emplace(standard, DEV_IO_STANDARD_DESC(standard)).first;
    return it->second.m_data;
}

// The flag has to be raised with the value, as get_parasitic_value does not look into the table
// without it. A second value for the same pair of names replaces the first.
void DEV_DEVICE_EDITOR::set_parasitic(DEV_PKG_INFO* info, const std::string& name, const std::string& pad_name,
                                      double value)
{
    info->m_has_parasitic = true;
    info->m_parasitic.m_values[{name, pad_name}] = value;
}

// Needs a non-negative id, which becomes the index. Growing the vector moves the owning pointers
// but not the pads, so DEV_PAD pointers handed out earlier stay good.
DEV_PAD* DEV_DEVICE_EDITOR::get_or_add_pad(DEV_PAD_INFO* info, int pad_id)
{
    if (static_cast<size_t>(pad_id) >= info->m_pads.size())
        info->m_pads.resize(static_cast<size_t>(pad_id) + 1);
    std::unique_ptr<DEV_PAD>& slot = info->m_pads[static_cast<size_t>(pad_id)];
    if (!slot)
        slot.reset(new DEV_PAD(pad_id));
    return slot.get();
}

// The returned index is the pin's number for all later calls. Growing the list may relocate
// earlier pins, so no PIN pointer or pin record should be held across this call.
int DEV_DEVICE_EDITOR::add_pin(DEV_PKG_INFO* info, const std::vector<int>& pad_ids)
{
    info->m_pins.push_back(DEV_PKG_INFO::PIN{pad_ids, DEV_DATA_RECORD()});
    return static_cast<int>(info->m_pins.size()) - 1;
}

// Rebuilds both lookup structures from scratch, so it may be run again after changes. Pads without
// a global id are left out.
void DEV_DEVICE_EDITOR::index_pads(DEV_PAD_INFO* info)
{
    info->m_pad_id_by_global_id.clear();
    info->m_pad_id_by_near_global_id.clear();
    // The table reaches the largest global id that lies within a few entries per pad.
    const std::size_t reach = 4 * info->m_pads.size() + 65536;
    // First pass: find the table size before filling it. A far outlier must not blow the table up:
    // with 3 pads at global ids 10, 12 and 5000000 the reach is 65548, so the table gets 13
    // entries and the last id goes to the map.
    std::size_t table = 0;
    for (const std::unique_ptr<DEV_PAD>& pad : info->m_pads)
        if (pad && pad->m_data.is_valid_int(DEV_PAD_INT_GLOBAL_ID))
        {
            const int gid = pad->m_data.get_int(DEV_PAD_INT_GLOBAL_ID);
            if (gid >= 0 && static_cast<std::size_t>(gid) < reach)
                table = std::max(table, static_cast<std::size_t>(gid) + 1);
        }
    info->m_pad_id_by_near_global_id.assign(table, DEV_ILLEGAL_PAD_ID);
    // Of two pads at one global id the first is found.
    for (const std::unique_ptr<DEV_PAD>& pad : info->m_pads)
    {
        if (!pad || !pad->m_data.is_valid_int(DEV_PAD_INT_GLOBAL_ID))
            continue;
        const int gid = pad->m_data.get_int(DEV_PAD_INT_GLOBAL_ID);
        // Any id at or above `table` is also at or beyond the reach, since the first pass
        // stretched the table over all nearer ones. This split is what lets the lookup trust an
        // illegal entry in the table.
        if (gid >= 0 && static_cast<std::size_t>(gid) < table)
        {
            int& id = info->m_pad_id_by_near_global_id[static_cast<std::size_t>(gid)];
            if (id == DEV_ILLEGAL_PAD_ID)
                id = pad->m_id;
        }
        else
            info->m_pad_id_by_global_id.emplace(gid, pad->m_id);
    }
}

// Copies section by section; a section the source lacks stays null in the result. Pad and package
// information are copied field by field, so a field added to either class must be added here too,
// while the other sections go through their copy constructors.
std::unique_ptr<DEV_DEVICE> DEV_DEVICE_EDITOR::copy(const DEV_DEVICE& device)
{
    std::unique_ptr<DEV_DEVICE> out = create_device();
    if (const DEV_BASIC_INFO* b = device.m_basic_info.get())
        out->m_basic_info.reset(new DEV_BASIC_INFO(*b));
    if (const DEV_PAD_INFO* p = device.m_pad_info.get())
    {
        DEV_PAD_INFO* info = create_pad_info(out.get());
        info->m_data = p->m_data;
        info->m_pad_id_by_global_id = p->m_pad_id_by_global_id;
        info->m_pad_id_by_near_global_id = p->m_pad_id_by_near_global_id;
        info->m_pads.resize(p->m_pads.size());
        // Pads are held by unique_ptr and must be cloned one at a time, so that the copy shares
        // none with the source. Empty slots stay empty, which keeps index and pad id equal.
        for (size_t i = 0; i < p->m_pads.size(); ++i)
        {
            if (p->m_pads[i])
                info->m_pads[i].reset(new DEV_PAD(*p->m_pads[i]));
        }
    }
    if (const DEV_PKG_INFO* k = device.m_pkg_info.get())
    {
        DEV_PKG_INFO* info = create_pkg_info(out.get(), k->m_package);
        info->m_pins = k->m_pins;
        info->m_data = k->m_data;
    }
    if (const DEV_MIGRATION_INFO* m = device.m_migration_info.get())
        out->m_migration_info.reset(new DEV_MIGRATION_INFO(*m));
    // This block and the next complete the pad and package sections; they rely on the blocks above
    // having created them in `out` under the same condition.
    if (const DEV_PAD_INFO* p = device.m_pad_info.get())
        out->m_pad_info->m_default_descs = p->m_default_descs;
    if (const DEV_PKG_INFO* k = device.m_pkg_info.get())
    {
        out->m_pkg_info->m_has_parasitic = k->m_has_parasitic;
        out->m_pkg_info->m_parasitic = k->m_parasitic;
    }
    if (const DEV_DIE_INFO* die = device.m_die_info.get())
        out->m_die_info.reset(new DEV_DIE_INFO(*die));
    if (const DEV_ROUTING_SWITCH_INFO* r = device.m_routing_switch_info.get())
        out->m_routing_switch_info.reset(new DEV_ROUTING_SWITCH_INFO(*r));
    return out;
}
