/*
 * Shared helpers for utils that accept a single DONE command, plus a delay-chain lookup and tests
 * on the current device family. On DONE, the util is first given a child of the passed node,
 * unless it already has one, and then calculated over the transitions. The family tests query the
 * family afresh on each call and keep no state.
 */
#include "tis_wolmerkv_util_common.h"

#include "tis_common_util.h"
#include "tis_util.h"

bool tis_wolmerkv_take_child_node(TIS_UTIL* util, DTM_TCL_REPORT* report, DTM_NODE* node, DTM_NODE_ENUM kind)
{
    // A node set earlier wins, and kind is then ignored.
    if (util->get_dtm_timing_node() != nullptr)
        return true;
    DTM_NODE* block = node->get_node(kind);
    if (block == nullptr)
        return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
    util->set_dtm_timing_node(block);
    return true;
}

bool tis_wolmerkv_push_done(TIS_UTIL* util, DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                            DTM_NODE* node, DTM_NODE_ENUM kind)
{
    tis_hulm_check_push_arguments(report, str_vector, node);
    const std::string* first = tis_hulm_word(*str_vector, 0);
    if (first == nullptr)
        return false;
    if (*first != "DONE")
        return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
    // Must precede the calculation, which needs a node on the util.
    if (!tis_wolmerkv_take_child_node(util, report, node, kind))
        return false;
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    return true;
}

int tis_wolmerkv_chain_delay(const DTM_NODE* node, int kind, int setting, DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    return node->get_delay_chain_node_delay(tis_dtm_enum(kind), setting, in, out);
}

DEV_FAMILY_ENUM tis_wolmerkv_current_family()
{
    return tis_hulm_current_family();
}

bool tis_wolmerkv_has_min_period_family()
{
    const int family = tis_wolmerkv_current_family();
    return family == 9 || family == 51;
}

bool tis_wolmerkv_is_family_8_12_18()
{
    const int family = tis_wolmerkv_current_family();
    return family == 8 || family == 12 || family == 18;
}
