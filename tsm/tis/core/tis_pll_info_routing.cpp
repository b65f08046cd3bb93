/*
 * Computes PLL routing delays from two sources: the values of a model node and the worst term
 * delays held by the timing manager. The estimate turns a missing value into 0, whereas the
 * measured input delay passes DTM_ILLEGAL_DELAY on for its caller to test. The clock buffer
 * extension starts from a delay already known and adds just the parts it can find.
 */
#include "tis_pll_info_routing.h"

#include "cut_pll_util.h"
#include "tis_common_util.h"
#include "tis_hulm_util_common.h"
#include "tis_manager_impl.h"

int tis_pll_estimated_input_routing_delay(const DTM_NODE* model, CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port,
                                          TIS_PLL_BLOCK_TYPE_ENUM block_type)
{
    int value = 0;
    if (port == 7 && block_type == 1)
        value = model->get_node_delay(tis_dtm_enum(215), tis_node_enum(259), tis_node_enum(397));
    else if (port == 7 && block_type == 2)
    {
        int x = 0, y = 0, sub_location = 0, nx = 0, ny = 0;
        const bool placed = TIS_COMMON_UTIL::get_atom_location(atom, &x, &y, &sub_location, &nx, &ny);
        // The die is split at its quarters: with ny = 100, y from 25 to 75 is inner, while 24 and
        // 76 are outer. An unplaced atom is handled as inner.
        if (placed && (y < ny / 4 || y > (3 * ny) / 4))
            value = model->get_node_delay(tis_dtm_enum(232), tis_node_enum(259));
        else
            value = model->get_node_delay(tis_dtm_enum(215), tis_node_enum(259), tis_node_enum(396));
    }
    else if (port == 57)
        value = model->get_node_delay(tis_dtm_enum(242), tis_node_enum(260));
    return value == DTM_ILLEGAL_DELAY ? 0 : value;
}

int tis_pll_measured_input_routing_delay(TIS_MANAGER_IMPL* manager, CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port)
{
    if (atom == nullptr)
        return DTM_ILLEGAL_DELAY;
    const int literal = port == 7 ? CUT_PLL_UTIL::get_primary_clock(atom) : 0;
    const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(port, literal);
    if (term == nullptr)
        return DTM_ILLEGAL_DELAY;
    return manager->get_worst_iterm_delay(term);
}

int tis_pll_output_routing_through_clock_buffer(TIS_MANAGER_IMPL* manager, int routing, const CDB_ATOM_NODE* buffer)
{
    // Summed as long long, so that three int delays cannot overflow before the conversion at the
    // end.
    long long sum = routing;
    const DTM_NODE* node = manager->get_dtm_node(static_cast<unsigned>(buffer->get_id()));
    const int cell = node != nullptr ? node->get_p2p_node_delay(tis_in(71), tis_out(22)) : DTM_ILLEGAL_DELAY;
    if (cell != DTM_ILLEGAL_DELAY)
        sum += cell;
    const CDB_ATOM_ITERM* buffer_input = buffer->get_input_term_by_type(tis_in(71), 0);
    const int input = buffer_input != nullptr ? manager->get_worst_iterm_delay(buffer_input) : DTM_ILLEGAL_DELAY;
    if (input != DTM_ILLEGAL_DELAY)
        sum += input;
    return tis_hulm_delay(sum);
}
