// Programmer object files and their relatives (POF, SOF, MSF, PMSF, PSM, JIC): which of a
// device's constant trees describes a file kind.
#pragma once

#include "dstr_enums_fwd.h"
#include "vessick_export.h"

#include <string>

// Index of the PCF file-information entry of a device of `family` that describes files of
// `kind` ("pof", "sof", ...; compared case-sensitively): 1 for SRAM object files of families 41
// and 57 and for programmer object files of family 61, 0 otherwise.  Thread-safe.
VESSICK_EXPORT unsigned char pgmio_select_pcf_tree(DEV_FAMILY_ENUM family, const std::string& kind);
