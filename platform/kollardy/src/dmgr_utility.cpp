#include "dmgr_utility.h"

#include "dev_part_manager.h"
#include "dmgr_test.h"
#include "msg.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace
{

constexpr unsigned int EDMGR_ILLEGAL_PART_ID = 240001;
constexpr unsigned int EDMGR_DEVICE_DATA_NOT_INSTALLED_ID = 240002;

const unsigned int s_msg_ids[] = {EDMGR_ILLEGAL_PART_ID, EDMGR_DEVICE_DATA_NOT_INSTALLED_ID};
const MSG_POST_TYPE s_msg_kinds[] = {MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR};
const MSG_ID_REGISTRAR s_msg_registrar(s_msg_ids, s_msg_kinds, sizeof(s_msg_ids) / sizeof(s_msg_ids[0]));

// The devices the manager holds: the host's current device (may be null) and, above
// it, the devices that create_device made, the last one being current.
struct DEVICES
{
    std::mutex mutex;
    std::unique_ptr<DEV_DEVICE> host;
    std::vector<std::unique_ptr<DEV_DEVICE>> created;
    std::atomic<DEV_DEVICE*> current{nullptr};
    std::atomic<bool> load_fdi{true};

    void update_current()
    {
        current.store(created.empty() ? host.get() : created.back().get(), std::memory_order_release);
    }
};

DEVICES& devices()
{
    static DEVICES d;
    return d;
}

void post_error(const char* text, unsigned int id, int part)
{
    MSG_E msg;
    msg.fill_args(text, part);
    msg.set_id(id);
    msg.post();
}

void post_error(const char* text, unsigned int id, const char* name)
{
    MSG_E msg;
    msg.fill_args(text, name);
    msg.set_id(id);
    msg.post();
}

}  // namespace

DEV_DEVICE* DMGR_UTILITY::get_current_device()
{
    return devices().current.load(std::memory_order_acquire);
}

bool DMGR_UTILITY::create_device(int part)
{
    if (part == DEV_PART_GENERIC || DEV_PART_MANAGER::get_device_of(part) == DEV_DEVICE_INVALID)
    {
        post_error("%1!d! is not a part number of the device database/EDMGR_ILLEGAL_PART", EDMGR_ILLEGAL_PART_ID,
                   part);
        return false;
    }
    std::unique_ptr<DEV_DEVICE> device(DEV_DEVICE_LOADER::load_device(part));
    if (!device)
    {
        post_error("Device data of part %1!s! is not installed -- can't create its device"
                   "/EDMGR_DEVICE_DATA_NOT_INSTALLED",
                   EDMGR_DEVICE_DATA_NOT_INSTALLED_ID, DEV_PART_MANAGER::get_user_string_name(part));
        return false;
    }
    DEVICES& d = devices();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.created.push_back(std::move(device));
    d.update_current();
    return true;
}

bool DMGR_UTILITY::destroy_device()
{
    DEVICES& d = devices();
    std::unique_ptr<DEV_DEVICE> gone;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        if (d.created.empty())
            return false;
        gone = std::move(d.created.back());
        d.created.pop_back();
        d.update_current();
    }
    return true;
}

void DMGR_UTILITY::set_load_fdi_when_creating_device(bool load)
{
    devices().load_fdi.store(load);
}

bool DMGR_UTILITY::get_load_fdi_when_creating_device()
{
    return devices().load_fdi.load();
}

void dmgr_test_set_current_device(DEV_DEVICE* device)
{
    DEVICES& d = devices();
    std::unique_ptr<DEV_DEVICE> adopted(device);
    std::unique_ptr<DEV_DEVICE> old_host;
    std::vector<std::unique_ptr<DEV_DEVICE>> old_created;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        if (adopted.get() == d.host.get())
            (void)adopted.release();  // already the host's device
        else
            old_host = std::move(d.host);
        old_created.swap(d.created);
        if (adopted)
            d.host = std::move(adopted);
        d.update_current();
    }
}

void dmgr_test_reset()
{
    dmgr_test_set_current_device(nullptr);
    devices().load_fdi.store(true);
}
