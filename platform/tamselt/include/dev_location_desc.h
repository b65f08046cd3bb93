// Descriptions of the location components of a device's die (X, Y, Z, ...): numbered integer
// items per component, item 1 being the component's extent (the number of its values, so that
// X runs from 0 to extent - 1).
//
// The descriptions are device data: they belong to a device (DEV_DEVICE_ENUM) and are read
// through the basic information of any device made of it.  They are installed with the device
// data (in tests: dev_test_set_location_desc_int) and do not change while they are read; any
// thread may read them.
#pragma once

#include "tamselt_export.h"
#include "dev_data_record.h"
#include "dstr_enums.h"

class DEV_BASIC_INFO;

enum DEV_LOCATION_DESC_INT_DATA_ENUM : int
{
    DEV_LOCATION_DESC_INT_MAX = 8
};

// The description of one location component: numbered integer items; an item outside the
// enumeration, or one the description does not carry, is not valid (DEV_ILLEGAL_INT_DATA).
class TAMSELT_EXPORT DEV_LOCATION_DESC
{
public:
    explicit DEV_LOCATION_DESC(DEV_LOCATION_ENUM component) : m_component(component) {}
    DEV_LOCATION_ENUM get_location_enum() const { return m_component; }
    bool is_valid_int_enum(DEV_LOCATION_DESC_INT_DATA_ENUM item) const { return m_data.is_valid_int(item); }
    int get_int_data(DEV_LOCATION_DESC_INT_DATA_ENUM item) const { return m_data.get_int(item); }
    // Installing (see the file comment).
    void set_int_data(DEV_LOCATION_DESC_INT_DATA_ENUM item, int value) { m_data.set_int(item, value); }

private:
    DEV_LOCATION_ENUM m_component;
    DEV_DATA_RECORD m_data;
};

// The description of a location component of the device of `basic_info`; null when the device
// has none for it (or for null information).
TAMSELT_EXPORT const DEV_LOCATION_DESC* dev_get_location_desc_by_enum(const DEV_BASIC_INFO* basic_info,
                                                                      DEV_LOCATION_ENUM component);

// Test interface: an integer item of a location component's description of `device` (a
// component or item outside its enumeration is a broken test), and removing every description.
TAMSELT_EXPORT void dev_test_set_location_desc_int(DEV_DEVICE_ENUM device, DEV_LOCATION_ENUM component,
                                                   DEV_LOCATION_DESC_INT_DATA_ENUM item, int value);
TAMSELT_EXPORT void dev_test_clear_location_descs();
