/*
 * Answers questions about parts, devices and families from the generated-index catalogue tables,
 * where the enum value is the row number. Trait queries check their ranges, read a bit from the
 * row and then let a test override replace it; part names can be replaced in the same way. Both
 * kinds of replacement share one mutex, and each has an atomic flag that lets queries skip the
 * lock while nothing is replaced.
 */
#include "dev_part_manager.h"

#include "dev_catalogue.h"
#include "dev_device.h"
#include "dev_test.h"
#include "msg.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <strings.h>
#include <tuple>

namespace
{

// Trait overrides of the test interface, keyed by (table, value, trait): table 0 parts,
// 1 devices, 2 families.  `s_any_override` keeps the queries free of the lock while there
// are none.
std::mutex s_override_mutex;
std::map<std::tuple<int, int, int>, bool> s_trait_overrides;
std::atomic<bool> s_any_override{false};

// The override of a trait, or `catalogue` when there is none.
bool with_override(int table, int value, int trait, bool catalogue)
{
    // The acquire load pairs with the release store in set_override, so a thread that sees the
    // flag also goes on to look in the map.
    if (!s_any_override.load(std::memory_order_acquire))
        return catalogue;
    std::lock_guard<std::mutex> lock(s_override_mutex);
    auto it = s_trait_overrides.find({table, value, trait});
    // A missing entry is normal here: the flag covers the whole map, and the overrides may have
    // been cleared after it was read.
    return it != s_trait_overrides.end() ? it->second : catalogue;
}

void set_override(int table, int value, int trait, bool on, bool valid)
{
    if (!valid)
        MSG_INTERNAL_ERROR::report("trait override of a value or trait outside the catalogue", "TAMSELT",
                                   __FILE__, __LINE__);
    std::lock_guard<std::mutex> lock(s_override_mutex);
    s_trait_overrides[{table, value, trait}] = on;
    // Set after the entry is in the map and while the lock is still held, so the flag and the map
    // change together for other writers.
    s_any_override.store(true, std::memory_order_release);
}

// User names that the test interface gave catalogue parts; the texts stay in place until the
// renames are cleared.
std::map<int, std::string> s_part_renames;
std::atomic<bool> s_any_rename{false};

// Null for part 0 and below as well as past the end; callers use this as their range check.
const DEV_CATALOGUE_PART* part_row(int part)
{
    if (part <= 0 || static_cast<size_t>(part) >= g_dev_catalogue_part_count)
        return nullptr;
    return &g_dev_catalogue_parts[part];
}

const DEV_CATALOGUE_DEVICE* device_row(int device)
{
    if (device <= 0 || static_cast<size_t>(device) >= g_dev_catalogue_device_count)
        return nullptr;
    return &g_dev_catalogue_devices[device];
}

// Ignores case, so "any" works as well as "ANY".
bool is_any(const char* text)
{
    return strcasecmp(text, "ANY") == 0;
}

// A pin count criterion: "ANY" (-1) or up to six decimal digits.
bool parse_pin_count(const char* text, int* pins)
{
    if (is_any(text))
    {
        *pins = -1;
        return true;
    }
    // Six digits give at most 999999, so the sum below cannot overflow an int. An empty text is
    // refused.
    size_t n = strlen(text);
    if (n == 0 || n > 6)
        return false;
    int value = 0;
    for (size_t i = 0; i < n; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    *pins = value;
    return true;
}

}  // namespace

// A null name means the generic part.
int DEV_PART_MANAGER::get_part_enum_by_string(const char* name)
{
    if (name == nullptr)
        return DEV_PART_GENERIC;
    return dstr_get_dev_part_enum_by_string(name);
}

// A test rename comes before the catalogue name. A part outside the catalogue gives an empty
// string, not null.
const char* DEV_PART_MANAGER::get_user_string_name(int part)
{
    if (part_row(part) == nullptr)
        return "";
    if (s_any_rename.load(std::memory_order_acquire))
    {
        std::lock_guard<std::mutex> lock(s_override_mutex);
        auto it = s_part_renames.find(part);
        // The text outlives the lock because map nodes do not move. The pointer is good until this
        // part is renamed again or the renames are cleared.
        if (it != s_part_renames.end())
            return it->second.c_str();
    }
    return dstr_get_user_string(part);
}

DEV_DEVICE_ENUM DEV_PART_MANAGER::get_device_of(int part)
{
    // The generic part is answered before the catalogue lookup, so it needs no row of its own;
    // get_family_of treats the generic device alike.
    if (part == DEV_PART_GENERIC)
        return DEV_DEVICE_GENERIC;
    const DEV_CATALOGUE_PART* row = part_row(part);
    return row != nullptr ? static_cast<DEV_DEVICE_ENUM>(row->device) : DEV_DEVICE_INVALID;
}

DEV_FAMILY_ENUM DEV_PART_MANAGER::get_family_of(DEV_DEVICE_ENUM device)
{
    if (device == DEV_DEVICE_GENERIC)
        return DEV_FAMILY_GENERIC;
    const DEV_CATALOGUE_DEVICE* row = device_row(device);
    return row != nullptr ? static_cast<DEV_FAMILY_ENUM>(row->family) : DEV_FAMILY_INVALID;
}

DEV_SPEED_ENUM DEV_PART_MANAGER::get_speed_of(int part)
{
    const DEV_CATALOGUE_PART* row = part_row(part);
    return row != nullptr ? static_cast<DEV_SPEED_ENUM>(row->speed) : DEV_SPEED_INVALID;
}

DEV_PKG_ENUM DEV_PART_MANAGER::get_package_of(int part)
{
    const DEV_CATALOGUE_PART* row = part_row(part);
    // Package 0 stands in when the part has no row, as the pin count does in get_pin_count_of.
    return static_cast<DEV_PKG_ENUM>(row != nullptr ? row->package : 0);
}

int DEV_PART_MANAGER::get_pin_count_of(int part)
{
    const DEV_CATALOGUE_PART* row = part_row(part);
    return row != nullptr ? row->pins : 0;
}

DEV_DEVICE_ENUM DEV_PART_MANAGER::get_base_device_of(DEV_DEVICE_ENUM device)
{
    const DEV_CATALOGUE_DEVICE* row = device_row(device);
    return row != nullptr ? static_cast<DEV_DEVICE_ENUM>(row->base_device) : DEV_DEVICE_INVALID;
}

bool DEV_PART_MANAGER::test_part_trait_of(int part, DEV_PART_TRAIT_ENUM trait)
{
    const DEV_CATALOGUE_PART* row = part_row(part);
    // The trait must lie strictly between the two marker values and below 64, since it is used as
    // a shift count on the row's trait word. An out-of-range query is false and does not reach the
    // overrides.
    if (row == nullptr || trait <= DEV_PART_TRAIT_INVALID || trait >= DEV_PART_TRAIT_GENERIC || trait >= 64)
        return false;
    return with_override(0, part, trait, (row->traits >> trait) & 1u);
}

bool DEV_PART_MANAGER::test_device_trait_of(DEV_DEVICE_ENUM device, DEV_DEVICE_TRAIT_ENUM trait)
{
    const DEV_CATALOGUE_DEVICE* row = device_row(device);
    // Device traits are limited to 32 bits, unlike the 64 of parts.
    if (row == nullptr || trait <= DEV_DEVICE_TRAIT_INVALID || trait >= DEV_DEVICE_TRAIT_GENERIC || trait >= 32)
        return false;
    return with_override(1, device, trait, (row->traits >> trait) & 1u);
}

// Needs both a catalogue row and an installed description; the device store is asked only when the
// row exists.
bool DEV_PART_MANAGER::device_pgm_basic_info_exist(DEV_DEVICE_ENUM device)
{
    return device_row(device) != nullptr && DEV_DEVICE_LOADER::has_device_data(device);
}

// Collects the parts that meet all the criteria, in ascending part order. `parts` is emptied
// first, so it is also empty after a null or unrecognised criterion. False therefore covers both a
// bad criterion and a search without matches. Traits are read straight from the rows, so test
// overrides have no effect here.
bool DEV_PART_MANAGER::filter_part_list(const char* family, const char* package, const char* pin_count,
                                        const char* speed, bool listed_only, bool exclude_programmer_only,
                                        std::vector<int>& parts)
{
    parts.clear();
    if (family == nullptr || package == nullptr || pin_count == nullptr || speed == nullptr)
        return false;

    // Here and for the other criteria, -1 means no restriction, and the loop below tests only
    // values of zero or more. A named value must resolve to something strictly between the invalid
    // and generic markers.
    int want_family = -1;
    if (!is_any(family))
    {
        want_family = dstr_get_dev_family_enum_by_string(family);
        if (want_family <= DEV_FAMILY_INVALID || want_family >= DEV_FAMILY_GENERIC)
            return false;
    }
    int want_package = -1;
    if (!is_any(package))
    {
        want_package = dstr_get_dev_pkg_enum_by_string(package);
        if (want_package <= DEV_PKG_INVALID || want_package >= DEV_PKG_GENERIC)
            return false;
    }
    int want_pins = -1;
    if (!parse_pin_count(pin_count, &want_pins))
        return false;
    int want_speed = -1;
    if (!is_any(speed))
    {
        want_speed = dstr_get_dev_speed_enum_by_string(speed);
        if (want_speed <= DEV_SPEED_INVALID || want_speed >= DEV_SPEED_GENERIC)
            return false;
    }

    // Builds one mask of unwanted traits, so a part is dropped when it has at least one of them.
    // With both options off the mask is 0 and drops nothing.
    const uint64_t excluded = (listed_only ? uint64_t(1) << DEV_PART_TRAIT_NOT_LISTED : 0) |
                              (exclude_programmer_only ? uint64_t(1) << DEV_PART_TRAIT_PROGRAMMER_ONLY : 0);
    // Starts at 1 because value 0 is not a valid part, as in part_row.
    for (size_t part = 1; part < g_dev_catalogue_part_count; ++part)
    {
        const DEV_CATALOGUE_PART& row = g_dev_catalogue_parts[part];
        if (want_package >= 0 && row.package != want_package)
            continue;
        if (want_pins >= 0 && row.pins != want_pins)
            continue;
        if (want_speed >= 0 && row.speed != want_speed)
            continue;
        if ((row.traits & excluded) != 0)
            continue;
        // A part row has no family of its own, so it is found through the device. A part whose
        // device has no row cannot match a named family.
        if (want_family >= 0)
        {
            const DEV_CATALOGUE_DEVICE* device = device_row(row.device);
            if (device == nullptr || device->family != want_family)
                continue;
        }
        parts.push_back(static_cast<int>(part));
    }
    return !parts.empty();
}

bool DEV_FAMILY_MANAGER::test_trait_of(DEV_FAMILY_ENUM family, DEV_FAMILY_TRAIT_ENUM trait)
{
    if (family <= DEV_FAMILY_INVALID || static_cast<size_t>(family) >= g_dev_catalogue_family_count)
        return false;
    // Four words of 64 bits hold the family traits, hence the limit of 256.
    if (trait <= DEV_FAMILY_TRAIT_INVALID || trait >= DEV_FAMILY_TRAIT_GENERIC || trait >= 256)
        return false;
    // Trait 70, for example, is in word 70 / 64 = 1 at bit 70 % 64 = 6.
    const uint64_t word = g_dev_catalogue_families[family].traits[trait / 64];
    return with_override(2, family, trait, (word >> (trait % 64)) & 1u);
}

void dev_test_override_part_trait(int part, DEV_PART_TRAIT_ENUM trait, bool value)
{
    // The validity test repeats the range checks of test_part_trait_of, so a valid override is one
    // that the query can reach. Keep the two in step; the device and family versions follow the
    // same pattern.
    set_override(0, part, trait, value,
                 part_row(part) != nullptr && trait > DEV_PART_TRAIT_INVALID && trait < DEV_PART_TRAIT_GENERIC &&
                     trait < 64);
}

void dev_test_override_device_trait(DEV_DEVICE_ENUM device, DEV_DEVICE_TRAIT_ENUM trait, bool value)
{
    set_override(1, device, trait, value,
                 device_row(device) != nullptr && trait > DEV_DEVICE_TRAIT_INVALID &&
                     trait < DEV_DEVICE_TRAIT_GENERIC && trait < 32);
}

void dev_test_override_family_trait(DEV_FAMILY_ENUM family, DEV_FAMILY_TRAIT_ENUM trait, bool value)
{
    set_override(2, family, trait, value,
                 family > DEV_FAMILY_INVALID && static_cast<size_t>(family) < g_dev_catalogue_family_count &&
                     trait > DEV_FAMILY_TRAIT_INVALID && trait < DEV_FAMILY_TRAIT_GENERIC && trait < 256);
}

void dev_test_rename_part(int part, const std::string& user_name)
{
    if (part_row(part) == nullptr)
        MSG_INTERNAL_ERROR::report("rename of a value outside the catalogue", "TAMSELT", __FILE__, __LINE__);
    std::lock_guard<std::mutex> lock(s_override_mutex);
    // A second rename of the same part replaces the first.
    s_part_renames[part] = user_name;
    s_any_rename.store(true, std::memory_order_release);
}

// Names fetched earlier for renamed parts must no longer be in use, since their texts are
// destroyed here.
void dev_test_clear_part_renames()
{
    std::lock_guard<std::mutex> lock(s_override_mutex);
    s_part_renames.clear();
    s_any_rename.store(false, std::memory_order_release);
}

void dev_test_clear_trait_overrides()
{
    std::lock_guard<std::mutex> lock(s_override_mutex);
    s_trait_overrides.clear();
    // Lowering the flag puts trait queries back on the path without the lock, answering from the
    // catalogue alone.
    s_any_override.store(false, std::memory_order_release);
}
