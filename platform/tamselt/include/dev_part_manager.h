// The part catalogue of the device database: parts by name, the device, family, speed
// grade and base device of a part or device, part, device and family traits, and the
// part filter.
//
// The catalogue is constant data of the library; every query may be made from any
// thread.  Names are those of the device string translator (sorbice): a part's name
// is its user or debug string (or an alias of it), compared without regard to case.
// Nothing here posts a message: a query that finds nothing answers the generic or
// invalid value, false or an empty list, and the caller decides what to report.
#pragma once

#include "tamselt_export.h"
#include "dstr_enums.h"

#include <string>
#include <vector>

class TAMSELT_EXPORT DEV_PART_MANAGER
{
public:
    // The part of a name; DEV_PART_GENERIC for a name that is no part (or null).
    static int get_part_enum_by_string(const char* name);
    static int get_part_enum_by_string(const std::string& name) { return get_part_enum_by_string(name.c_str()); }
    // The user string of a part (its ordering code, as a rule); "" for a value that is no part.
    static const char* get_user_string_name(int part);

    // The device of a part: DEV_DEVICE_GENERIC for DEV_PART_GENERIC and for a part
    // without a device of its own, DEV_DEVICE_INVALID for a value that is no part.
    static DEV_DEVICE_ENUM get_device_of(int part);
    // The family of a device: DEV_FAMILY_GENERIC for DEV_DEVICE_GENERIC,
    // DEV_FAMILY_INVALID for a value that is no device.
    static DEV_FAMILY_ENUM get_family_of(DEV_DEVICE_ENUM device);
    // The speed grade of a part; DEV_SPEED_INVALID when it has none.
    static DEV_SPEED_ENUM get_speed_of(int part);
    // The package kind and pin count of a part's package; DEV_PKG_ENUM(0) and 0 when the
    // catalogue gives none (or the value is no part).
    static DEV_PKG_ENUM get_package_of(int part);
    static int get_pin_count_of(int part);
    // The base die of a device variant; DEV_DEVICE_INVALID when the device is a base die
    // itself (or no device).
    static DEV_DEVICE_ENUM get_base_device_of(DEV_DEVICE_ENUM device);

    // Traits; false for a value that is no part, device or trait.
    static bool test_part_trait_of(int part, DEV_PART_TRAIT_ENUM trait);
    static bool test_device_trait_of(DEV_DEVICE_ENUM device, DEV_DEVICE_TRAIT_ENUM trait);

    // True when the database holds the device data (basic, pad and package information)
    // of the device, so that a device of its parts can be created.
    static bool device_pgm_basic_info_exist(DEV_DEVICE_ENUM device);

    // The parts of a family, package kind, pin count and speed grade, in part order.
    // `family`, `package` and `speed` are user or debug strings of DEV_FAMILY_ENUM,
    // DEV_PKG_ENUM and DEV_SPEED_ENUM (any case), `pin_count` a decimal number; each of
    // them may be "ANY" (any case) to match every part.  With `listed_only` the parts
    // with the trait NOT_LISTED are left out; with `exclude_programmer_only` those with
    // the trait PROGRAMMER_ONLY.  `parts` is emptied first.  Answers false, with an empty
    // list, when a criterion names nothing (or is null) or no part matches.
    static bool filter_part_list(const char* family, const char* package, const char* pin_count, const char* speed,
                                 bool listed_only, bool exclude_programmer_only, std::vector<int>& parts);
};

class TAMSELT_EXPORT DEV_FAMILY_MANAGER
{
public:
    // False for a value that is no family (DEV_FAMILY_GENERIC included) or no trait.
    static bool test_trait_of(DEV_FAMILY_ENUM family, DEV_FAMILY_TRAIT_ENUM trait);
};
