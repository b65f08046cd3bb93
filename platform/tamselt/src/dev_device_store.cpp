/*
 * Keeps one master description per device, package kind and pin count in a mutex-guarded map and
 * gives out copies of it. Installing takes the key from the description itself; loading derives
 * the same key from the part's catalogue row, copies the match and then stamps the part number on
 * the copy.
 */
#include "dev_device_store.h"

#include "dev_catalogue.h"
#include "dev_device_editor.h"
#include "dev_part_manager.h"

#include <map>
#include <mutex>
#include <tuple>
#include <utility>

namespace
{

using KEY = std::tuple<int, int, int>;  // device, package kind, pin count

struct STORE
{
    std::mutex mutex;
    std::map<KEY, std::unique_ptr<DEV_DEVICE>> descriptions;
};

STORE& store()
{
    static STORE s;
    return s;
}

}  // namespace

void dev_device_store_install(std::unique_ptr<DEV_DEVICE> description)
{
    // Read the key before the move below empties `description`.
    const KEY key(description->get_basic_info()->get_device_enum(), description->get_pkg_info()->get_package_enum(),
                  description->get_pkg_info()->get_number_of_pins());
    STORE& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.descriptions[key] = std::move(description);
}

void dev_device_store_clear()
{
    STORE& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.descriptions.clear();
}

bool DEV_DEVICE_LOADER::has_device_data(DEV_DEVICE_ENUM device)
{
    STORE& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Tuples compare the device first, so the search lands on that device's first entry, whatever
    // its package and pin count.
    auto it = s.descriptions.lower_bound(KEY(device, 0, 0));
    return it != s.descriptions.end() && std::get<0>(it->first) == device;
}

DEV_DEVICE* DEV_DEVICE_LOADER::load_device(int part)
{
    if (part <= 0 || static_cast<size_t>(part) >= g_dev_catalogue_part_count)
        return nullptr;
    const DEV_CATALOGUE_PART& row = g_dev_catalogue_parts[part];
    const KEY key(row.device, row.package, row.pins);
    std::unique_ptr<DEV_DEVICE> made;
    {
        STORE& s = store();
        std::lock_guard<std::mutex> lock(s.mutex);
        auto it = s.descriptions.find(key);
        if (it == s.descriptions.end())
            return nullptr;
        // Copied under the lock, since a concurrent install or clear could destroy the master.
        made = DEV_DEVICE_EDITOR::copy(*it->second);
    }
    DEV_DEVICE_EDITOR::set_part(made->get_basic_info(), part);
    return made.release();
}
