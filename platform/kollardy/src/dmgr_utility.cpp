#include "dmgr_utility.h"

#include "dev_part_manager.h"
#include "dmgr_test.h"
#include "dtm.h"
#include "msg.h"

#include <atomic>
#include <map>
#include <tuple>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace
{

constexpr unsigned int EDMGR_ILLEGAL_PART_ID = 240001;
constexpr unsigned int EDMGR_DEVICE_DATA_NOT_INSTALLED_ID = 240002;
constexpr unsigned int EDMGR_NO_TIMING_CORNER_ID = 240003;

const unsigned int s_msg_ids[] = {EDMGR_ILLEGAL_PART_ID, EDMGR_DEVICE_DATA_NOT_INSTALLED_ID, EDMGR_NO_TIMING_CORNER_ID};
const MSG_POST_TYPE s_msg_kinds[] = {MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR, MSG_POST_TYPE_ERROR};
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

// The timing models' data.
struct TIMING_MODELS
{
    std::mutex mutex;
    std::map<int, std::unique_ptr<DTM_NODE>> roots;
    std::map<int, DEV_SPEED_ENUM> speeds;
    std::map<std::tuple<int, int, int, int, int>, DEV_OPERATING_CONDITIONS_ENUM> corners;
};

TIMING_MODELS& timing_models()
{
    static TIMING_MODELS t;
    return t;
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

DTM_NODE* DMGR_UTILITY::retrieve_dtm_root_node_for_model(int timing_model)
{
    TIMING_MODELS& t = timing_models();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.roots.find(timing_model);
    return it != t.roots.end() ? it->second.get() : nullptr;
}

DEV_SPEED_ENUM DMGR_UTILITY::get_speed_enum_for_model(int timing_model)
{
    TIMING_MODELS& t = timing_models();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.speeds.find(timing_model);
    return it != t.speeds.end() ? it->second : DEV_SPEED_INVALID;
}

DEV_OPERATING_CONDITIONS_ENUM DMGR_UTILITY::get_timing_corner_for_operating_conditions(int part, int timing_model,
                                                                                       int core_voltage,
                                                                                       int min_temperature,
                                                                                       int max_temperature,
                                                                                       bool quiet)
{
    {
        TIMING_MODELS& t = timing_models();
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.corners.find({part, timing_model, core_voltage, min_temperature, max_temperature});
        if (it != t.corners.end())
            return it->second;
    }
    if (!quiet)
    {
        MSG_E msg;
        msg.fill_args("No timing corner of timing model %1!d! for %2!d! mV and junction temperatures %3!d! to "
                      "%4!d! C/EDMGR_NO_TIMING_CORNER",
                      timing_model, core_voltage, min_temperature, max_temperature);
        msg.set_id(EDMGR_NO_TIMING_CORNER_ID);
        msg.post();
    }
    return DEV_OPERATING_CONDITIONS_INVALID;
}

void dmgr_test_set_dtm_root_node(int timing_model, DTM_NODE* root)
{
    std::unique_ptr<DTM_NODE> adopted(root);
    std::unique_ptr<DTM_NODE> old;
    TIMING_MODELS& t = timing_models();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::unique_ptr<DTM_NODE>& slot = t.roots[timing_model];
    if (slot.get() == root)
        (void)adopted.release();
    else
        old = std::exchange(slot, std::move(adopted));
}

void dmgr_test_set_speed_enum_for_model(int timing_model, DEV_SPEED_ENUM speed)
{
    TIMING_MODELS& t = timing_models();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.speeds[timing_model] = speed;
}

void dmgr_test_add_timing_corner(int part, int timing_model, int core_voltage, int min_temperature,
                                 int max_temperature, DEV_OPERATING_CONDITIONS_ENUM corner)
{
    TIMING_MODELS& t = timing_models();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.corners[{part, timing_model, core_voltage, min_temperature, max_temperature}] = corner;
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
    std::map<int, std::unique_ptr<DTM_NODE>> old_roots;
    TIMING_MODELS& t = timing_models();
    std::lock_guard<std::mutex> lock(t.mutex);
    old_roots.swap(t.roots);
    t.speeds.clear();
    t.corners.clear();
}
