// The device manager: the current device of the running tool, devices made for a part from
// the device data of the device database (tamselt), and the timing models loaded for it
// (their timing-model trees, speed grades and timing corners).
//
// The current device is the device that the tool works on.  create_device makes a
// device for a part and makes it the current device; destroy_device deletes that
// device again, and the device that was current before becomes current again.  Any
// thread may ask for the current device and the timing-model data; creating and destroying devices belongs to
// one thread at a time, and no thread may keep using a device after it is destroyed.
#pragma once

#include "dev_device.h"

class DTM_NODE;

#define KOLLARDY_EXPORT __attribute__((visibility("default")))

class KOLLARDY_EXPORT DMGR_UTILITY
{
public:
    // The current device, or null when there is none.
    static DEV_DEVICE* get_current_device();

    // Makes the device of a part from the installed device data and makes it the
    // current device.  On failure (the value is no part, or the data of its device,
    // package kind and pin count is not installed) an error is posted, the current
    // device stays as it was and the answer is false.
    static bool create_device(int part);
    // Deletes the device that the last successful create_device made, if it is still
    // there, and makes the device current that was current before it.  False when
    // there is no such device.
    static bool destroy_device();

    // Whether create_device loads the floorplan (die) data of a device; on by default.
    // Devices of this database carry no floorplan data yet, so the setting only keeps
    // the caller's choice.
    static void set_load_fdi_when_creating_device(bool load);
    static bool get_load_fdi_when_creating_device();

    // Timing models are numbered 0 (slow), 1 (fast), 2 (fastest slow), ...  The root of the
    // timing-model tree loaded for a model; null when none is loaded.  The manager owns it.
    static DTM_NODE* retrieve_dtm_root_node_for_model(int timing_model);
    // The speed grade whose timing a model describes; DEV_SPEED_INVALID when the model is
    // unknown.
    static DEV_SPEED_ENUM get_speed_enum_for_model(int timing_model);
    // The timing corner that the device database gives a part's model under the operating
    // conditions (core voltage in millivolts, junction temperatures in degrees Celsius).
    // When it gives none: DEV_OPERATING_CONDITIONS_INVALID and, unless `quiet`, an error.
    static DEV_OPERATING_CONDITIONS_ENUM get_timing_corner_for_operating_conditions(int part, int timing_model,
                                                                                    int core_voltage,
                                                                                    int min_temperature,
                                                                                    int max_temperature,
                                                                                    bool quiet);
};
