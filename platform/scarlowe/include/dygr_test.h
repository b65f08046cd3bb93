// Test interface of the routing and placement graph: a builder for a die description, checked
// when built, and the die installed for the device.  Not for library code.
#pragma once

#include "dygr_die_builder.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// The builder and the installation of a die are the installed interface (dygr_die_builder.h);
// tests name them by their earlier names too.
using DYGR_TEST_DIE_BUILDER = DYGR_DIE_BUILDER;
inline DYGR_DIE_INFO* dygr_test_install_die(std::shared_ptr<const DYGR_DIE_DESCRIPTION> description)
{
    return dygr_install_die(std::move(description));
}

// The die installed for the device, or null.
SCARLOWE_EXPORT DYGR_DIE_INFO* dygr_test_get_installed_die();
// How often each set was loaded into the installed die since it was installed.
SCARLOWE_EXPORT int dygr_test_get_load_count(int data_set);
SCARLOWE_EXPORT void dygr_test_reset();
