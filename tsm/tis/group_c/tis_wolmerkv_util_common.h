// Helpers that the group-C utils share: the scripted set-up's node and "DONE", arc writes that
// set an arc and add it when it is missing, the chain-setting lookup and the current family.
#pragma once

#include <string>
#include <vector>

#include "dstr_enums_fwd.h"
#include "dtm.h"
#include "tis_hulm_util_common.h"

class TIS_UTIL;

// A util without node takes the node's child `kind`; false (refused, status 3) when there is none.
bool tis_wolmerkv_take_child_node(TIS_UTIL* util, DTM_TCL_REPORT* report, DTM_NODE* node, DTM_NODE_ENUM kind);

// The set-up of a block that only recomputes: null arguments are fatal; a util without node takes
// the node's child `kind`; "DONE" runs the five transition pairs; an empty list answers false;
// any other first word is refused.
bool tis_wolmerkv_push_done(TIS_UTIL* util, DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                            DTM_NODE* node, DTM_NODE_ENUM kind);

// Sets the arc and, when it is missing, adds it (condition DTM_NONE); the add's result.
template <class IN, class OUT>
bool tis_wolmerkv_write_arc(DTM_NODE* node, int delay, IN from, OUT to, DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    if (node->set_p2p_node_delay(delay, from, to, in, out))
        return true;
    return node->add_p2p_node_delay(delay, from, to, DTM_NONE, in, out);
}

// Adds the arc (condition DTM_NONE) and, when the add fails, sets it.
template <class IN, class OUT>
void tis_wolmerkv_add_else_set_arc(DTM_NODE* node, int delay, IN from, OUT to, DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    if (!node->add_p2p_node_delay(delay, from, to, DTM_NONE, in, out))
        node->set_p2p_node_delay(delay, from, to, in, out);
}

// The delay of chain setting `setting` under the chain node `kind` of the node, with the
// transitions; DTM_ILLEGAL_DELAY when the model has none.
int tis_wolmerkv_chain_delay(const DTM_NODE* node, int kind, int setting, DTM_NODE_ENUM in, DTM_NODE_ENUM out);

// The family of the current device; a missing device is a fatal internal error.
DEV_FAMILY_ENUM tis_wolmerkv_current_family();
// Families 9 and 51, which carry minimum-period values on their DDIO and DQS blocks.
bool tis_wolmerkv_has_min_period_family();
// Families 8, 12 and 18.
bool tis_wolmerkv_is_family_8_12_18();
