// The device catalogue: the static interface through which the programming code finds a
// catalogue device (ZUR_UROICE).  Lookups post no message; a lookup that finds nothing
// answers null and the caller decides what to report.
#pragma once

#include "vessick_export.h"

#include <string>

class ZUR_UROICE;

class VESSICK_EXPORT ZUR_UROICE_INDEX
{
public:
    // The device of a catalogue or ordering name, or null.  *is_nand, when given, is set
    // to true when the name was a NAND flash name (it is never set to false).
    static const ZUR_UROICE* lookup_device(const std::string& name, bool* is_nand = nullptr);

    // Whether the name is a configuration device of the ZPDE series.
    static bool is_hlr_brannow_device(const std::string& name);
};
