// The builder of device data: a caller describes a device exactly (basic information, pads,
// package pins and parasitics, migration path, die sites and element descriptions, routing
// switches, I/O-standard descriptions, every numbered item and its validity), then takes a new
// device or installs the description as the device data of its device, package kind and pin
// count, from which the device database makes devices (DEV_DEVICE_LOADER::load_device,
// DMGR_UTILITY::create_device).
//
// Misuse of the builder (an item number outside its enumeration, a negative or huge pad id,
// data for an information that was not created) is a broken program and ends in the fatal
// internal error of the base library: check what comes from outside before it reaches the
// builder.
//
// Threads: a builder belongs to one thread; installing device data belongs to one thread while
// no device is being made.
#pragma once

#include "dev_device.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TAMSELT_EXPORT DEV_DEVICE_BUILDER
{
public:
    DEV_DEVICE_BUILDER();
    ~DEV_DEVICE_BUILDER();
    DEV_DEVICE_BUILDER(const DEV_DEVICE_BUILDER&) = delete;
    DEV_DEVICE_BUILDER& operator=(const DEV_DEVICE_BUILDER&) = delete;

    // Each information exists once it is created; creating it again starts it afresh.
    void create_basic_info(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM device, int part);
    void create_pad_info();
    void create_pkg_info(DEV_PKG_ENUM package);
    void create_migration_info();

    void set_basic_int(DEV_BASIC_INFO_INT_DATA_ENUM item, int value);
    void set_basic_bool(DEV_BASIC_INFO_BOOL_DATA_ENUM item, bool value);
    void set_basic_string(DEV_BASIC_INFO_STRING_DATA_ENUM item, const std::string& value);

    void set_pad_info_int(DEV_PAD_INFO_INT_DATA_ENUM item, int value);
    void set_pad_info_bool(DEV_PAD_INFO_BOOL_DATA_ENUM item, bool value);
    void set_pad_info_string(DEV_PAD_INFO_STRING_DATA_ENUM item, const std::string& value);

    // Pads: ids 0 .. 1,048,575; a pad exists once it is added or given an item.
    void add_pad(int pad_id);
    void set_pad_int(int pad_id, DEV_PAD_INT_DATA_ENUM item, int value);
    void set_pad_bool(int pad_id, DEV_PAD_BOOL_DATA_ENUM item, bool value);
    void set_pad_string(int pad_id, DEV_PAD_STRING_DATA_ENUM item, const std::string& value);
    void clear_pad_int(int pad_id, DEV_PAD_INT_DATA_ENUM item);
    void clear_pad_bool(int pad_id, DEV_PAD_BOOL_DATA_ENUM item);
    void clear_pad_string(int pad_id, DEV_PAD_STRING_DATA_ENUM item);

    // Pins: appended in index order with the ids of their pads (any ids, pads or not).
    int add_pin(const std::vector<int>& pad_ids);
    // A pin with its name (pin string item DEV_PIN_STRING_NAME).
    int add_pin(const std::string& name, const std::vector<int>& pad_ids);
    void set_pin_int(int pin, DEV_PIN_INT_DATA_ENUM item, int value);
    void set_pin_bool(int pin, DEV_PIN_BOOL_DATA_ENUM item, bool value);
    void set_pin_string(int pin, DEV_PIN_STRING_DATA_ENUM item, const std::string& value);
    // Items of the package itself.
    void set_pkg_int(DEV_PKG_INT_DATA_ENUM item, int value);
    void set_pkg_bool(DEV_PKG_BOOL_DATA_ENUM item, bool value);
    void set_pkg_string(DEV_PKG_STRING_DATA_ENUM item, const std::string& value);

    void add_migratable_part(int part);

    // The device has an element of this kind (DEV_BASIC_INFO::get_element_by_enum; basic
    // information must exist).
    void add_element(DEV_ELEMENT_ENUM element);

    // Die: a site per global id (its element kind, name and location components), integer
    // items of a site (the site must exist), and the descriptions of element kinds.
    void create_die_info();
    void add_die_site(unsigned gid, DEV_ELEMENT_ENUM element, const std::string& name,
                      std::initializer_list<std::pair<DEV_LOCATION_ENUM, int>> components);
    void set_die_int(unsigned gid, DEV_DIE_INFO_INT_DATA_ENUM item, int value);
    void set_die_string(unsigned gid, DEV_DIE_INFO_STRING_DATA_ENUM item, const std::string& value);
    void set_die_location_name(unsigned gid, DEV_LOCATION_NAME_LEVEL level, const std::string& name);
    void set_element_desc_int(DEV_ELEMENT_ENUM element, DEV_ELEMENT_DESC_INT_DATA_ENUM item, int value);
    void set_element_desc_bool(DEV_ELEMENT_ENUM element, DEV_ELEMENT_DESC_BOOL_DATA_ENUM item, bool value);
    void set_element_desc_string(DEV_ELEMENT_ENUM element, DEV_ELEMENT_DESC_STRING_DATA_ENUM item,
                                 const std::string& value);

    // Routing switches 0 .. DEV_ROUTING_SWITCH_END - 1 and their string items.
    void create_routing_switch_info();
    void set_routing_switch_string(DEV_ROUTING_SWITCH_ENUM routing_switch,
                                   DEV_ROUTING_SWITCH_DESC_STRING_DATA_ENUM item, const std::string& value);

    // I/O-standard descriptions: the pads' default (pad information must exist) and a pad's own.
    void set_default_io_standard_int(DEV_IO_STANDARD_ENUM standard, DEV_IO_STANDARD_DESC_INT_DATA_ENUM item,
                                     int value);
    void set_pad_io_standard_int(int pad_id, DEV_IO_STANDARD_ENUM standard, DEV_IO_STANDARD_DESC_INT_DATA_ENUM item,
                                 int value);
    void set_pad_io_standard_bool(int pad_id, DEV_IO_STANDARD_ENUM standard,
                                  DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM item, bool value);

    // A parasitic value of the package (package information must exist) for a pad name; the
    // first one gives the package its parasitics.
    void set_parasitic(const std::string& name, const std::string& pad_name, double value);

    // A new device holding what was described; the caller deletes it (or hands it to
    // the device manager).
    DEV_DEVICE* build() const;
    // Installs what was described as the device data of its device, package kind and
    // pin count (basic and package information must exist); a device of any part with
    // that device, package kind and pin count can then be created
    // (DEV_DEVICE_LOADER::load_device, DMGR_UTILITY::create_device).  Data described for
    // a part (create_basic_info with a part of the catalogue) must be of the part's device,
    // package kind and pin count: otherwise nothing is installed and the answer is false,
    // with what differs (both pin counts, say) in `error`.
    bool install(std::string* error = nullptr) const;

private:
    std::unique_ptr<DEV_DEVICE> m_device;
};
