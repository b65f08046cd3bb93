/*
 * Derives a LAB-clock offset from the root timing tree and folds it into a node's register clock
 * arcs. The offset step can decline, so a caller goes on to the lumping step only when it returned
 * true. The lumping step reads each arc, adds the offset and stores the sum through the arc
 * writer. Both writer overloads work alike, trying a set first and an add second, and differ in
 * the kinds of port at the two ends.
 */
#include "tis_gorse_le_timing.h"

#include <algorithm>

#include "ombrel_internal_error.h"
#include "tis_hulm_util_common.h"

bool tis_gorse_lab_clock_offset(const DTM_NODE* root, const DTM_NODE* node, DTM_NODE_ENUM speed,
                                DTM_NODE_ENUM input_transition, int* offset)
{
    const bool min_tree = node->get_id() == 170;
    const DTM_NODE* at = min_tree ? root->get_node(speed, tis_node_enum(170)) : root->get_node(speed);
    if (at == nullptr)
        return false;
    const int h1 = at->get_p2p_node_delay(tis_in(225), tis_buried(432), DTM_NONE, input_transition);
    const int h2 = at->get_p2p_node_delay(tis_in(284), tis_buried(432), DTM_NONE, input_transition);
    // Both arcs must exist before they are compared, because DTM_ILLEGAL_DELAY is a marker and
    // must not enter the min or max as if it were a delay.
    if (h1 == DTM_ILLEGAL_DELAY || h2 == DTM_ILLEGAL_DELAY)
        return false;
    *offset = min_tree ? std::min(h1, h2) : std::max(h1, h2);
    return true;
}

void tis_gorse_lump_lab_clock(DTM_NODE* node, int offset, std::initializer_list<int> registers,
                              DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition)
{
    for (int reg : registers)
    {
        const int p2p_delay =
            node->get_p2p_node_delay(tis_in(7), tis_buried(reg), DTM_NONE, input_transition, output_transition);
        if (p2p_delay == DTM_ILLEGAL_DELAY)
            TIS_INTERNAL_ERROR("p2p_delay != DTM_ILLEGAL_DELAY");
        // The sum is formed in long long so that it cannot overflow int before tis_hulm_delay
        // turns it back into a delay. It replaces the arc it was read from, so a second call on
        // the same node adds the offset again.
        tis_gorse_write_arc(node, tis_hulm_delay(static_cast<long long>(p2p_delay) + offset), tis_in(7),
                            tis_buried(reg), input_transition, output_transition,
                            "m_dtm_node->add_p2p_node_delay(p2p_delay+lumped_offset, ::DB_CLOCK, i_bport, DTM_NONE, "
                            "m_rise_or_fall_input, m_rise_or_fall_output) == true");
    }
}

void tis_gorse_write_arc(DTM_NODE* node, int delay, DB_INPUT_PORT_TYPE from, DB_BURIED_PORT_TYPE to,
                         DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition, const char* add_text)
{
    if (node->set_p2p_node_delay(delay, from, to, input_transition, output_transition))
        return;
    if (!node->add_p2p_node_delay(delay, from, to, DTM_NONE, input_transition, output_transition))
        TIS_INTERNAL_ERROR(add_text);
}

void tis_gorse_write_arc(DTM_NODE* node, int delay, DB_BURIED_PORT_TYPE from, DB_OUTPUT_PORT_TYPE to,
                         DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition, const char* add_text)
{
    if (node->set_p2p_node_delay(delay, from, to, input_transition, output_transition))
        return;
    if (!node->add_p2p_node_delay(delay, from, to, DTM_NONE, input_transition, output_transition))
        TIS_INTERNAL_ERROR(add_text);
}
