// Making and copying devices: the one way into the private parts of the device
// classes, used by the device data store and the test builder.
#pragma once

#include "dev_device.h"

#include <memory>
#include <string>

class DEV_DEVICE_EDITOR
{
public:
    static std::unique_ptr<DEV_DEVICE> create_device();
    static DEV_BASIC_INFO* create_basic_info(DEV_DEVICE* device, DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM device_enum,
                                             int part);
    static DEV_PAD_INFO* create_pad_info(DEV_DEVICE* device);
    static DEV_PKG_INFO* create_pkg_info(DEV_DEVICE* device, DEV_PKG_ENUM package);
    static DEV_MIGRATION_INFO* create_migration_info(DEV_DEVICE* device);
    static DEV_DIE_INFO* create_die_info(DEV_DEVICE* device);
    static DEV_ROUTING_SWITCH_INFO* create_routing_switch_info(DEV_DEVICE* device);

    // Die sites and descriptions, made when missing.
    static void set_die_site(DEV_DIE_INFO* info, unsigned gid, DEV_ELEMENT_ENUM element, const std::string& name,
                             const DEV_LOCATION& location);
    static bool set_die_int(DEV_DIE_INFO* info, unsigned gid, int item, int value);
    // A string item (names: false) or a name at a naming level (names: true) of a site.
    static bool set_die_text(DEV_DIE_INFO* info, unsigned gid, bool names, int key, const std::string& value);
    static DEV_DATA_RECORD& element_desc_data(DEV_DIE_INFO* info, DEV_ELEMENT_ENUM element);
    static void set_routing_switch_string(DEV_ROUTING_SWITCH_INFO* info, int routing_switch, int item,
                                          std::string value);
    static DEV_DATA_RECORD& io_standard_desc_data(DEV_PAD* pad, DEV_IO_STANDARD_ENUM standard);
    static DEV_DATA_RECORD& default_io_standard_desc_data(DEV_PAD_INFO* info, DEV_IO_STANDARD_ENUM standard);
    static void set_parasitic(DEV_PKG_INFO* info, const std::string& name, const std::string& pad_name, double value);

    static DEV_DATA_RECORD& data(DEV_BASIC_INFO* info) { return info->m_data; }
    static DEV_DATA_RECORD& data(DEV_PAD_INFO* info) { return info->m_data; }
    static DEV_DATA_RECORD& data(DEV_PAD* pad) { return pad->m_data; }
    static DEV_DATA_RECORD& data(DEV_PKG_INFO* info) { return info->m_data; }

    // The pad of an id, made when missing.
    static DEV_PAD* get_or_add_pad(DEV_PAD_INFO* info, int pad_id);
    // Appends a pin; answers its index.
    static int add_pin(DEV_PKG_INFO* info, const std::vector<int>& pad_ids);
    static DEV_DATA_RECORD& pin_data(DEV_PKG_INFO* info, int pin) { return info->m_pins.at(static_cast<size_t>(pin)).data; }
    static void add_migratable_part(DEV_MIGRATION_INFO* info, int part) { info->m_parts.push_back(part); }
    static void set_part(DEV_BASIC_INFO* info, int part) { info->m_part = part; }
    static void add_element(DEV_BASIC_INFO* info, DEV_ELEMENT_ENUM element);

    // Rebuilds the global-id index of the pads; called once the pad data is complete.
    static void index_pads(DEV_PAD_INFO* info);
    // A deep copy.
    static std::unique_ptr<DEV_DEVICE> copy(const DEV_DEVICE& device);
};
