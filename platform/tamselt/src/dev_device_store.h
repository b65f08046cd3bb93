// The device data installed in the database: one device description per device,
// package kind and pin count.
#pragma once

#include "dev_device.h"

#include <memory>

// Adds (or replaces) the description of its device, package and pin count.  The
// description has basic and package information.
void dev_device_store_install(std::unique_ptr<DEV_DEVICE> description);
void dev_device_store_clear();
