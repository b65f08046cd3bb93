// Helpers that the group-B I/O utils share: the scripted set-up's refusals and node choices, arc
// writes, chain lookups and the debug names of device values.
#pragma once

#include <string>
#include <vector>

#include "dstr_enums_fwd.h"
#include "dtm.h"
#include "tis_hulm_util_common.h"

class TIS_UTIL;
class TIS_UTIL_WITH_DELAY_CHAIN_INFO;

// "Could not perform requested action - may not be supported yet.\n"
extern const char* const TIS_GORSE_IO_NOT_SUPPORTED_YET;
// The refusal of a buffer set-up before its side is known.
extern const char* const TIS_GORSE_IO_PADTYPE_FIRST;

// The node kind a word names; DTM_NODE_NONE for a word that names none.
DTM_NODE_ENUM tis_gorse_io_node_kind(const std::string& word);
// The util takes the node's child at the path; false (refused, status 3) when there is none.
bool tis_gorse_io_take_node(TIS_UTIL* util, DTM_TCL_REPORT* report, DTM_NODE* child);

// Debug names of values a user may have set: a value without a name shows as its number.
std::string tis_gorse_io_standard_name(DEV_IO_STANDARD_ENUM standard);
std::string tis_gorse_io_strength_name(DEV_CURRENT_STRENGTH_ENUM strength);
std::string tis_gorse_io_oct_name(DEV_OCT_IMPEDANCE_MATCHING_ENUM oct);
// A standard or strength typed by the user; 0 when the word names none.
DEV_IO_STANDARD_ENUM tis_gorse_io_standard_of(const std::string& word);
DEV_CURRENT_STRENGTH_ENUM tis_gorse_io_strength_of(const std::string& word);

// "Invalid delay chain. Chain: <chain>\tSetting: <setting>"
std::string tis_gorse_io_invalid_chain(const char* chain, int setting);
// The delay of the util's stored setting `key` under the chain node `kind` (the setting's index
// enumeration) with the transitions; `absent` when the setting is absent or negative.
// DTM_ILLEGAL_DELAY when the model has none.
int tis_gorse_io_chain_delay(const TIS_UTIL_WITH_DELAY_CHAIN_INFO* util, const DTM_NODE* node, int key, int kind,
                             DTM_NODE_ENUM in, DTM_NODE_ENUM out, int absent = 0);

// Sets the arc and, when it is missing, adds it (condition DTM_NONE); the add's result.
template <class IN, class OUT>
bool tis_gorse_io_store_arc(DTM_NODE* node, int delay, IN from, OUT to, DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    if (node->set_p2p_node_delay(delay, from, to, in, out))
        return true;
    return node->add_p2p_node_delay(delay, from, to, DTM_NONE, in, out);
}

// The family of the current device; a missing device is a fatal internal error.
int tis_gorse_io_family();
