// Helpers that the group-A utils share: the words of a scripted set-up, refusals, 64-bit sums
// written back as 32-bit delays, and the current device.
#pragma once

#include <string>
#include <vector>

#include "dstr_enums_fwd.h"
#include "dtm.h"

// "Could not perform requested action.\n"
extern const char* const TIS_HULM_ACTION_REFUSED;

// Null arguments of push_string_set are a broken invariant of the scripting command.
void tis_hulm_check_push_arguments(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                   DTM_NODE* node);
// Word i, or null when the list is shorter.
const std::string* tis_hulm_word(const std::vector<std::string*>& words, std::size_t i);
// Status 3 and the message; false.
bool tis_hulm_refuse(DTM_TCL_REPORT* report, const std::string& message);

// The sum as a delay: DTM_ILLEGAL_DELAY when it does not fit 32 bits.
int tis_hulm_delay(long long sum);
// Seconds to whole picoseconds (the integer part of v x 10^12 + 0.5); DTM_ILLEGAL_DELAY for a
// value that is not a number or does not fit 32 bits.
int tis_hulm_ps_from_seconds(double seconds);

// Sets the node value, and adds it when the set fails.
void tis_hulm_write_node_value(DTM_NODE* node, int value, DTM_ENUM kind, DTM_NODE_ENUM q0 = DTM_NODE_NONE,
                               DTM_NODE_ENUM q1 = DTM_NODE_NONE);
// Sets the register value, and adds it when the set fails.
void tis_hulm_write_register_value(DTM_NODE* node, int value, DB_BURIED_PORT_TYPE reg, DTM_ENUM kind,
                                   DTM_NODE_ENUM e0, DTM_NODE_ENUM e1);

// The family of the current device; a missing device is a fatal internal error.
DEV_FAMILY_ENUM tis_hulm_current_family();
// Family 61 and a device with device trait 20: the regulated parts, which read data enumeration
// 1076 where the others read 770.
bool tis_hulm_is_regulated_part();

// The ports and node enumerations of the group-A utils, from their numbers.
inline DB_INPUT_PORT_TYPE tis_in(int port)
{
    return static_cast<DB_INPUT_PORT_TYPE>(port);
}
inline DB_OUTPUT_PORT_TYPE tis_out(int port)
{
    return static_cast<DB_OUTPUT_PORT_TYPE>(port);
}
inline DB_BURIED_PORT_TYPE tis_buried(int port)
{
    return static_cast<DB_BURIED_PORT_TYPE>(port);
}
inline DTM_NODE_ENUM tis_node_enum(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}
inline DTM_ENUM tis_dtm_enum(int value)
{
    return static_cast<DTM_ENUM>(value);
}
