// I/O timing queries for the suite's callers: output loads, pads, current strengths and the
// maximum output frequency of I/O atoms, answered from the current device and the slow timing
// model.  No state; every operation is const.
//
// Bad calls (no current device, a device without pad information, a current strength without
// drive-strength value, a model without I/O timing node) are fatal internal errors.
// my_atoi reads text that may come from outside: it never overflows.
#pragma once

#include "dstr_enums_fwd.h"
#include "dtm.h"
#include "ombrel_export.h"

class CDB_ATOM_NODE;
class CUT_ATOM_IO;
class DEV_PAD;

class OMBREL_EXPORT TIS_EXPORT_UTIL
{
public:
    TIS_EXPORT_UTIL() = default;

    // The decimal number at the start of the text when it starts with a digit 0 .. 9; -1 for
    // any other text, and for a number that does not fit 32 bits.
    int my_atoi(const char* text) const;
    int get_io_output_load(CDB_ATOM_NODE* atom) const;
    // Integer item 23 of the standard's default description; 10 without one.
    int get_io_std_reporting_default_output_load(DEV_IO_STANDARD_ENUM standard) const;
    // Integer item 22 of the standard's default description; 0 without one.
    int get_io_std_measurement_default_output_load(DEV_IO_STANDARD_ENUM standard) const;
    // The current device's pad whose global id is the atom's location index.
    DEV_PAD* get_io_pad(CDB_ATOM_NODE* atom) const;
    DEV_CURRENT_STRENGTH_ENUM translate_current_strength_type(DEV_IO_STANDARD_ENUM standard,
                                                              DEV_CURRENT_STRENGTH_ENUM strength, const DEV_PAD* pad,
                                                              CUT_ATOM_IO* util) const;
    DEV_CURRENT_STRENGTH_ENUM get_io_current_strength(CDB_ATOM_NODE* atom, CUT_ATOM_IO* util) const;
    DTM_ENUM get_drive_strength_dtm_enum_from_dev_enum(DEV_CURRENT_STRENGTH_ENUM strength) const;
    int get_output_fmax_from_cdb_atom_node(CDB_ATOM_NODE* atom, DTM_NODE_ENUM node_enum) const;
};
