// A device of the device database: its basic information, its pads, its package, its
// migration path, its die (dev_die_info.h) and its routing switches.
//
// A DEV_DEVICE is made by the device manager (DMGR_UTILITY of kollardy, from the device
// data of a part) or by the test builder (dev_test.h); its data never changes
// afterwards, so any thread may read it.  Every information object belongs to its
// device; the pointers that the getters hand out stay valid as long as the device.
//
// Numbered data.  Basic information, pad information, pads and package pins carry
// integer, boolean and string items numbered by their own enumerations.  An item is
// present only when it is valid (is_valid_*_enum); reading an item that is not valid
// gives DEV_ILLEGAL_INT_DATA, false or the empty string.  An item number outside
// 0 .. <enumeration>_MAX - 1 is never valid.  Items without an enumerator name of their
// own are named by their number, e.g. DEV_PAD_BOOL_DATA_ENUM(66).
#pragma once

#include "tamselt_export.h"
#include "dev_data_record.h"
#include "dev_die_info.h"
#include "dstr_enums.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

enum DEV_BASIC_INFO_INT_DATA_ENUM : int
{
    DEV_BASIC_INFO_INT_SUB_LOCATION_COMPONENT = 52,  // the DEV_LOCATION_ENUM of a sink's sub-location
    DEV_BASIC_INFO_INT_DEFAULT_PWR_TILE_SETTING = 56,  // the default power-tile setting, when tiles have one
    DEV_BASIC_INFO_INT_MAX = 64
};

enum DEV_BASIC_INFO_BOOL_DATA_ENUM : int
{
    DEV_BASIC_INFO_BOOL_MAX = 192
};

enum DEV_BASIC_INFO_STRING_DATA_ENUM : int
{
    DEV_BASIC_INFO_STRING_MAX = 32
};

enum DEV_PAD_INFO_INT_DATA_ENUM : int
{
    DEV_PAD_INFO_INT_MAX = 16
};

enum DEV_PAD_INFO_BOOL_DATA_ENUM : int
{
    DEV_PAD_INFO_BOOL_MAX = 16
};

enum DEV_PAD_INFO_STRING_DATA_ENUM : int
{
    DEV_PAD_INFO_STRING_MAX = 16
};

// Items of an I/O standard's description (on a pad, or the pads' default).
enum DEV_IO_STANDARD_DESC_INT_DATA_ENUM : int
{
    DEV_IO_STANDARD_DESC_INT_DEFAULT_CURRENT_STRENGTH = 9,  // what the default strength means
    DEV_IO_STANDARD_DESC_INT_MIN_CURRENT_STRENGTH = 10,     // ... the minimum strength
    DEV_IO_STANDARD_DESC_INT_MAX_CURRENT_STRENGTH = 11,     // ... the maximum strength
    DEV_IO_STANDARD_DESC_INT_MEASUREMENT_OUTPUT_LOAD = 22,  // picofarads
    DEV_IO_STANDARD_DESC_INT_REPORTING_OUTPUT_LOAD = 23,    // picofarads
    DEV_IO_STANDARD_DESC_INT_MAX = 32
};

enum DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM : int
{
    DEV_IO_STANDARD_DESC_BOOL_IS_DIFFERENTIAL = 12,
    DEV_IO_STANDARD_DESC_BOOL_IS_HSSI_ONLY = 20,  // only transceiver pins use the standard
    DEV_IO_STANDARD_DESC_BOOL_MAX = 64
};

// The description of an I/O standard: numbered integer and boolean items.
class TAMSELT_EXPORT DEV_IO_STANDARD_DESC
{
public:
    DEV_IO_STANDARD_ENUM get_io_standard_enum() const { return m_standard; }
    bool is_valid_int_enum(DEV_IO_STANDARD_DESC_INT_DATA_ENUM item) const { return m_data.is_valid_int(item); }
    int get_int_data(DEV_IO_STANDARD_DESC_INT_DATA_ENUM item) const { return m_data.get_int(item); }
    bool is_valid_bool_enum(DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM item) const { return m_data.is_valid_bool(item); }
    bool get_bool_data(DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM item) const { return m_data.get_bool(item); }

private:
    friend class DEV_DEVICE_EDITOR;
    explicit DEV_IO_STANDARD_DESC(DEV_IO_STANDARD_ENUM standard) : m_standard(standard) {}

    DEV_IO_STANDARD_ENUM m_standard;
    DEV_DATA_RECORD m_data;
};

// The package's parasitics: named values per pad name (e.g. "TRACE_D", the trace delay).
class TAMSELT_EXPORT DEV_PKG_PARASITIC
{
public:
    // False, `value` untouched, when the pad has no value of that name.
    bool get_value(const std::string& name, const std::string& pad_name, double& value) const;

private:
    friend class DEV_DEVICE_EDITOR;
    std::map<std::pair<std::string, std::string>, double> m_values;
};

enum DEV_PAD_INT_DATA_ENUM : int
{
    DEV_PAD_INT_GLOBAL_ID = 0,  // the location (global id) of the pad
    DEV_PAD_INT_MAX = 64
};

enum DEV_PAD_BOOL_DATA_ENUM : int
{
    DEV_PAD_BOOL_IS_BONDED = 0,
    DEV_PAD_BOOL_IS_DQS_PAD = 24,
    DEV_PAD_BOOL_IS_OCTRUP_PAD = 39,
    DEV_PAD_BOOL_IS_OCTRDN_PAD = 40,
    DEV_PAD_BOOL_HAS_TRUE_DIFFERENTIAL_IN_BUFFER = 130,
    DEV_PAD_BOOL_HAS_TRUE_DIFFERENTIAL_OUT_BUFFER = 131,
    DEV_PAD_BOOL_MAX = 192
};

enum DEV_PAD_STRING_DATA_ENUM : int
{
    DEV_PAD_STRING_MAX = 16
};

enum DEV_PIN_INT_DATA_ENUM : int
{
    DEV_PIN_INT_TRACE_DELAY = 9,  // the board trace delay of the pin, picoseconds
    DEV_PIN_INT_MAX = 32
};

enum DEV_PIN_BOOL_DATA_ENUM : int
{
    DEV_PIN_BOOL_MAX = 32
};

// Items of the package as a whole.
enum DEV_PKG_INT_DATA_ENUM : int
{
    DEV_PKG_INT_MAX = 32
};

enum DEV_PKG_BOOL_DATA_ENUM : int
{
    DEV_PKG_BOOL_MAX = 32
};

enum DEV_PKG_STRING_DATA_ENUM : int
{
    DEV_PKG_STRING_MAX = 16
};

enum DEV_PIN_STRING_DATA_ENUM : int
{
    DEV_PIN_STRING_NAME = 0,  // the pin's name in its package
    DEV_PIN_STRING_MAX = 16
};

class DEV_DEVICE_EDITOR;

class TAMSELT_EXPORT DEV_BASIC_INFO
{
public:
    DEV_FAMILY_ENUM get_family_enum() const;
    DEV_DEVICE_ENUM get_device_enum() const;
    int get_part_enum() const;  // DEV_PART_GENERIC for a device made without a part

    bool is_valid_int_enum(DEV_BASIC_INFO_INT_DATA_ENUM item) const;
    int get_int_data(DEV_BASIC_INFO_INT_DATA_ENUM item) const;
    bool is_valid_bool_enum(DEV_BASIC_INFO_BOOL_DATA_ENUM item) const;
    bool get_bool_data(DEV_BASIC_INFO_BOOL_DATA_ENUM item) const;
    bool is_valid_string_enum(DEV_BASIC_INFO_STRING_DATA_ENUM item) const;
    const std::string& get_string_data(DEV_BASIC_INFO_STRING_DATA_ENUM item) const;
    // The device's element of a kind; null when the device has no element of that kind.
    const DEV_ELEMENT_DESC* get_element_by_enum(DEV_ELEMENT_ENUM element) const;

private:
    friend class DEV_DEVICE_EDITOR;
    DEV_BASIC_INFO(DEV_FAMILY_ENUM family, DEV_DEVICE_ENUM device, int part);

    DEV_FAMILY_ENUM m_family;
    DEV_DEVICE_ENUM m_device;
    int m_part;
    DEV_DATA_RECORD m_data;
    std::map<int, DEV_ELEMENT_DESC> m_elements;
};

class TAMSELT_EXPORT DEV_PAD
{
public:
    int get_id() const;

    bool is_valid_int_enum(DEV_PAD_INT_DATA_ENUM item) const;
    int get_int_data(DEV_PAD_INT_DATA_ENUM item) const;
    bool is_valid_bool_enum(DEV_PAD_BOOL_DATA_ENUM item) const;
    bool get_bool_data(DEV_PAD_BOOL_DATA_ENUM item) const;
    bool is_valid_string_enum(DEV_PAD_STRING_DATA_ENUM item) const;
    const std::string& get_string_data(DEV_PAD_STRING_DATA_ENUM item) const;
    // The pad's own description of an I/O standard; null when it has none.
    const DEV_IO_STANDARD_DESC* get_io_standard_desc_by_enum(DEV_IO_STANDARD_ENUM standard) const;

private:
    friend class DEV_DEVICE_EDITOR;
    explicit DEV_PAD(int id);

    int m_id;
    DEV_DATA_RECORD m_data;
    std::map<int, DEV_IO_STANDARD_DESC> m_io_standard_descs;
};

class TAMSELT_EXPORT DEV_PAD_INFO
{
public:
    ~DEV_PAD_INFO();
    DEV_PAD_INFO(const DEV_PAD_INFO&) = delete;
    DEV_PAD_INFO& operator=(const DEV_PAD_INFO&) = delete;

    // Pads have the ids 0 .. get_number_of_pads() - 1; an id without a pad answers null.
    int get_number_of_pads() const;
    DEV_PAD* get_pad(int pad_id) const;
    // The pad whose integer item DEV_PAD_INT_GLOBAL_ID is `global_id` (the lowest pad id
    // when several are); null, or DEV_ILLEGAL_PAD_ID, when there is none.
    DEV_PAD* get_pad_by_global_id(int global_id) const;
    int get_pad_id_by_global_id(int global_id) const;

    bool is_valid_int_enum(DEV_PAD_INFO_INT_DATA_ENUM item) const;
    int get_int_data(DEV_PAD_INFO_INT_DATA_ENUM item) const;
    bool is_valid_bool_enum(DEV_PAD_INFO_BOOL_DATA_ENUM item) const;
    bool get_bool_data(DEV_PAD_INFO_BOOL_DATA_ENUM item) const;
    bool is_valid_string_enum(DEV_PAD_INFO_STRING_DATA_ENUM item) const;
    const std::string& get_string_data(DEV_PAD_INFO_STRING_DATA_ENUM item) const;
    // The description of an I/O standard that the device's pads have by default; null when
    // there is none.
    const DEV_IO_STANDARD_DESC* get_default_desc_for_io_standard(DEV_IO_STANDARD_ENUM standard) const;

private:
    friend class DEV_DEVICE_EDITOR;
    DEV_PAD_INFO();

    std::vector<std::unique_ptr<DEV_PAD>> m_pads;  // by id
    // Pad ids by global id: a table indexed by global id up to a few entries per pad (the ids
    // of a die's pads run from 0), a hash for the ids beyond it and the negative ones.
    std::vector<int> m_pad_id_by_near_global_id;  // DEV_ILLEGAL_PAD_ID where no pad is
    std::unordered_map<int, int> m_pad_id_by_global_id;
    DEV_DATA_RECORD m_data;
    std::map<int, DEV_IO_STANDARD_DESC> m_default_descs;
};

class TAMSELT_EXPORT DEV_PKG_INFO
{
public:
    ~DEV_PKG_INFO();
    DEV_PKG_INFO(const DEV_PKG_INFO&) = delete;
    DEV_PKG_INFO& operator=(const DEV_PKG_INFO&) = delete;

    DEV_PKG_ENUM get_package_enum() const;
    // Pins have the indexes 0 .. get_number_of_pins() - 1; any other index has no pads
    // and no valid item.
    int get_number_of_pins() const;
    const std::vector<int>& get_list_of_pad_ids(int pin) const;

    bool is_valid_pin_int_enum(int pin, DEV_PIN_INT_DATA_ENUM item) const;
    int get_pin_int_data(int pin, DEV_PIN_INT_DATA_ENUM item) const;
    bool is_valid_pin_bool_enum(int pin, DEV_PIN_BOOL_DATA_ENUM item) const;
    bool get_pin_bool_data(int pin, DEV_PIN_BOOL_DATA_ENUM item) const;
    bool is_valid_pin_string_enum(int pin, DEV_PIN_STRING_DATA_ENUM item) const;
    const std::string& get_pin_string_data(int pin, DEV_PIN_STRING_DATA_ENUM item) const;

    // Items of the package itself (an invalid item reads DEV_ILLEGAL_INT_DATA, false, "").
    bool is_valid_pkg_int_enum(DEV_PKG_INT_DATA_ENUM item) const { return m_data.is_valid_int(item); }
    int get_pkg_int_data(DEV_PKG_INT_DATA_ENUM item) const { return m_data.get_int(item); }
    bool is_valid_pkg_bool_enum(DEV_PKG_BOOL_DATA_ENUM item) const { return m_data.is_valid_bool(item); }
    bool get_pkg_bool_data(DEV_PKG_BOOL_DATA_ENUM item) const { return m_data.get_bool(item); }
    bool is_valid_pkg_string_enum(DEV_PKG_STRING_DATA_ENUM item) const { return m_data.is_valid_string(item); }
    const std::string& get_pkg_string_data(DEV_PKG_STRING_DATA_ENUM item) const { return m_data.get_string(item); }

    // The package's parasitics; null when the package carries none.
    const DEV_PKG_PARASITIC* get_parasitic() const { return m_has_parasitic ? &m_parasitic : nullptr; }
    // The parasitic `name` of the pad named `pad_name` into `value`; false, `value` untouched,
    // when the package has no such value.  The two further names (a pin and a bank, for
    // packages that key their values so) are not used by this database's packages.
    bool get_parasitic_value(const std::string& name, double& value, const std::string& pad_name,
                             const std::string& pin_name, const std::string& bank_name) const;

private:
    friend class DEV_DEVICE_EDITOR;
    struct PIN
    {
        std::vector<int> pad_ids;
        DEV_DATA_RECORD data;
    };
    explicit DEV_PKG_INFO(DEV_PKG_ENUM package);
    const PIN* pin_at(int pin) const;

    DEV_PKG_ENUM m_package;
    std::vector<PIN> m_pins;
    DEV_DATA_RECORD m_data;
    bool m_has_parasitic = false;
    DEV_PKG_PARASITIC m_parasitic;
};

// The parts that a design of this device's part may migrate to, in migration order
// (the part itself among them).
class TAMSELT_EXPORT DEV_MIGRATION_INFO
{
public:
    int get_number_of_migratable_parts() const;
    int get_part_enum_of(int index) const;  // DEV_PART_INVALID outside 0 .. count - 1

private:
    friend class DEV_DEVICE_EDITOR;
    DEV_MIGRATION_INFO();

    std::vector<int> m_parts;
};

class TAMSELT_EXPORT DEV_DEVICE
{
public:
    ~DEV_DEVICE();
    DEV_DEVICE(const DEV_DEVICE&) = delete;
    DEV_DEVICE& operator=(const DEV_DEVICE&) = delete;

    // Each is null when the device carries no such information.
    DEV_BASIC_INFO* get_basic_info() const;
    DEV_PAD_INFO* get_pad_info() const;
    DEV_PKG_INFO* get_pkg_info() const;
    DEV_MIGRATION_INFO* get_migration_info() const;
    DEV_DIE_INFO* get_die_info() const;
    DEV_ROUTING_SWITCH_INFO* get_routing_switch_info() const;

private:
    friend class DEV_DEVICE_EDITOR;
    DEV_DEVICE();

    std::unique_ptr<DEV_BASIC_INFO> m_basic_info;
    std::unique_ptr<DEV_PAD_INFO> m_pad_info;
    std::unique_ptr<DEV_PKG_INFO> m_pkg_info;
    std::unique_ptr<DEV_MIGRATION_INFO> m_migration_info;
    std::unique_ptr<DEV_DIE_INFO> m_die_info;
    std::unique_ptr<DEV_ROUTING_SWITCH_INFO> m_routing_switch_info;
};

// Where devices come from: the device data installed in the database.
class TAMSELT_EXPORT DEV_DEVICE_LOADER
{
public:
    // True when device data of this device is installed (for any package).
    static bool has_device_data(DEV_DEVICE_ENUM device);
    // A new device for the part, made from the installed data of the part's device, package
    // and pin count; its basic information names the part.  Null when the part is not a
    // part of the catalogue or that data is not installed.  The caller deletes the device.
    static DEV_DEVICE* load_device(int part);
};
