// Tests on a device name as the user or a file gives it: its family, whether it is an
// engineering sample, whether it is a configuration device of the ZPD or ZPDE series,
// and the name without its engineering-sample suffix.  Every test looks the name up in
// the device catalogue and then reads only the catalogue device; a name that the
// catalogue does not know fails every test.
#pragma once

#include "dstr_enums_fwd.h"
#include "vessick_export.h"

#include <string>

class VESSICK_EXPORT PGM_NAME_INFO
{
public:
    PGM_NAME_INFO& operator=(const PGM_NAME_INFO&) { return *this; }

    // The device's user family is family.
    static bool IS_FAMILY(const std::string& name, DEV_FAMILY_ENUM family);
    // ... and the device is an engineering sample.
    static bool IS_FAMILY_ANY_ES(const std::string& name, DEV_FAMILY_ENUM family);
    // ... and the device is not an engineering sample.
    static bool IS_FAMILY_ANY_PROD(const std::string& name, DEV_FAMILY_ENUM family);

    // The device is an engineering sample.  Each output given is first set to 0; when the
    // device exists it receives the user family and the die, whatever the answer.
    static bool IS_ANY_ES(const std::string& name, DEV_FAMILY_ENUM* family_out, DEV_DEVICE_ENUM* device_out);
    // The device is not an engineering sample.  When the device exists, each output given
    // receives the user family and the die; otherwise the outputs are left as they were.
    static bool IS_ANY_PROD(const std::string& name, DEV_FAMILY_ENUM* family_out, DEV_DEVICE_ENUM* device_out);

    // A device of the configuration-device family whose name, as given, does not begin
    // (IS_ANY_ZPD) or does begin (IS_ANY_ZPDE) with "ZPDE".
    static bool IS_ANY_ZPD(const std::string& name);
    static bool IS_ANY_ZPDE(const std::string& name);
    // A device of one of the PLOV 10K families.
    static bool IS_ANY_PLOV10K(const std::string& name);

    // The name without a trailing "ES" when the catalogue knows both spellings within one
    // family; otherwise the name as given.
    static std::string remove_es_syntax(std::string name);
};
