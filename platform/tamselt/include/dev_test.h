// Test interface of the device database: trait overrides, part renames, the removal of
// installed device data and the routing graph that die information answers.  The device builder
// is the installed interface (dev_device_builder.h); tests name it by its earlier name too.  Not
// for library code.
#pragma once

#include "dev_device_builder.h"

#include <string>

using DEV_TEST_DEVICE_BUILDER = DEV_DEVICE_BUILDER;

// Trait overrides for this process: the trait of that part, device or family answers `value`
// whatever the catalogue says (DEV_PART_MANAGER::test_part_trait_of, test_device_trait_of,
// DEV_FAMILY_MANAGER::test_trait_of), until the overrides are cleared.  Only values that are
// a part, device or family of the catalogue, and traits inside their enumeration, can be
// overridden (anything else is a broken test); queries of other values still answer false.
TAMSELT_EXPORT void dev_test_override_part_trait(int part, DEV_PART_TRAIT_ENUM trait, bool value);
TAMSELT_EXPORT void dev_test_override_device_trait(DEV_DEVICE_ENUM device, DEV_DEVICE_TRAIT_ENUM trait, bool value);
TAMSELT_EXPORT void dev_test_override_family_trait(DEV_FAMILY_ENUM family, DEV_FAMILY_TRAIT_ENUM trait, bool value);
TAMSELT_EXPORT void dev_test_clear_trait_overrides();

// The user name of a catalogue part for this process (DEV_PART_MANAGER::get_user_string_name),
// any bytes up to a NUL, until the renames are cleared, which ends the life of the texts handed
// out for them.  Another value than a catalogue part is a broken test.  Looking a part up by
// name still goes by its catalogue names.
TAMSELT_EXPORT void dev_test_rename_part(int part, const std::string& user_name);
TAMSELT_EXPORT void dev_test_clear_part_renames();

// Removes all installed device data.
TAMSELT_EXPORT void dev_test_clear_device_data();

// The routing and placement graph that every die information answers (get_dygr_die_info),
// or null; the caller keeps it alive until it sets another one.  Routing-graph installers
// (dygr_test_install_die) call this.
TAMSELT_EXPORT void dev_test_set_dygr_die_info(DYGR_DIE_INFO* die);
