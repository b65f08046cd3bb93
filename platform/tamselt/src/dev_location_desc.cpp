/*
 * Holds location descriptions by device and then by component, in one process-wide table behind a
 * mutex. The test setter builds entries up one integer item at a time, and the query finds the
 * entry for the device named in the basic information.
 */
#include "dev_location_desc.h"

#include "dev_device.h"
#include "msg.h"

#include <map>
#include <mutex>

namespace
{

constexpr const char* TAG = "TAMSELT";

// The installed descriptions: per device, per component.  Entries are never moved once made,
// so the pointers handed out stay valid until the descriptions are removed.
struct LOCATION_DESCS
{
    std::mutex mutex;
    std::map<int, std::map<int, DEV_LOCATION_DESC>> by_device;
};

LOCATION_DESCS& installed()
{
    static LOCATION_DESCS descs;
    return descs;
}

}  // namespace

// Null when there is no basic information, or when nothing was set for the device or the
// component. The lookup uses find, so a query does not create entries.
const DEV_LOCATION_DESC* dev_get_location_desc_by_enum(const DEV_BASIC_INFO* basic_info, DEV_LOCATION_ENUM component)
{
    if (basic_info == nullptr)
        return nullptr;
    LOCATION_DESCS& descs = installed();
    std::lock_guard<std::mutex> lock(descs.mutex);
    auto device = descs.by_device.find(static_cast<int>(basic_info->get_device_enum()));
    if (device == descs.by_device.end())
        return nullptr;
    auto desc = device->second.find(static_cast<int>(component));
    return desc != device->second.end() ? &desc->second : nullptr;
}

void dev_test_set_location_desc_int(DEV_DEVICE_ENUM device, DEV_LOCATION_ENUM component,
                                    DEV_LOCATION_DESC_INT_DATA_ENUM item, int value)
{
    if (!DEV_LOCATION::is_valid_component(component))
        MSG_INTERNAL_ERROR::report("DEV_LOCATION::is_valid_component(component)", TAG, __FILE__, __LINE__);
    if (!(item >= 0 && item < DEV_LOCATION_DESC_INT_MAX))
        MSG_INTERNAL_ERROR::report("item >= 0 && item < DEV_LOCATION_DESC_INT_MAX", TAG, __FILE__, __LINE__);
    LOCATION_DESCS& descs = installed();
    std::lock_guard<std::mutex> lock(descs.mutex);
    auto& by_component = descs.by_device[static_cast<int>(device)];
    // The description is constructed from its component on the first call only; later calls for
    // the same pair add items to it or overwrite them.
    by_component.try_emplace(static_cast<int>(component), component).first->second.set_int_data(item, value);
}

// Pointers obtained from dev_get_location_desc_by_enum must no longer be in use when this runs.
void dev_test_clear_location_descs()
{
    LOCATION_DESCS& descs = installed();
    std::lock_guard<std::mutex> lock(descs.mutex);
    descs.by_device.clear();
}
