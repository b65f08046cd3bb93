// Operating conditions of the device database's timing corners.
//
// A timing corner (DEV_TIMING_MODEL_ENUM) from value 7 on is named "<supply>_<temperature>"
// by its debug string: the supply in millivolts ("1100MV") or a voltage-identification level
// ("VID3A"), the junction temperature in degrees Celsius, "N" for minus ("N40C").  The
// corners before it (the process corners and "NOMINAL") name no supply.  The answers come
// from the names alone, so they hold for every device and any thread may ask.
#pragma once

#include "dstr_enums.h"
#include "tamselt_export.h"

class TAMSELT_EXPORT DEV_OPERATING_CONDITIONS
{
public:
    // The supply voltage and the junction temperature of a timing corner.  False, and both
    // outputs untouched, for a value that is no voltage-temperature corner.
    static bool get_vt_from_timing_model_enum(DEV_TIMING_MODEL_ENUM timing_corner, DEV_VOLTAGE_ENUM* voltage,
                                              int* temperature);
};
