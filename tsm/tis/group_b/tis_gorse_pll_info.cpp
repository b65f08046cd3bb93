/*
 * Answers delay queries for a PLL's atoms and for the routing around it, with each query choosing
 * between an estimated and a measured value. Estimates come from the base class, from the PLL's
 * own model node or from the shared routing helpers, while measured atom delays are read from the
 * atom's stored node, found through the manager by atom id. DTM_ILLEGAL_DELAY is the "no value"
 * result and must be tested before adding; only the estimated output routing turns it into 0.
 */
#include "tis_gorse_pll_info.h"

#include "cfg.h"
#include "cut_pll_util.h"
#include "ombrel_internal_error.h"
#include "tis_common_util.h"
#include "tis_hulm_util_common.h"
#include "tis_manager_impl.h"
#include "tis_pll_info_routing.h"

namespace
{
constexpr int CLOCK_BUFFER_ATOM_TYPE = 247;

int zero_if_illegal(int value)
{
    return value == DTM_ILLEGAL_DELAY ? 0 : value;
}
}  // namespace

TIS_GORSE_PLL_INFO::TIS_GORSE_PLL_INFO(const DTM_NODE* node, TIS_MANAGER_IMPL* manager) : TIS_PLL_INFO(node, manager)
{
}

TIS_GORSE_PLL_INFO::~TIS_GORSE_PLL_INFO() = default;

const DTM_NODE* TIS_GORSE_PLL_INFO::stored_node(const CDB_ATOM_NODE* atom) const
{
    // A null atom gives a null node, which the callers below turn into DTM_ILLEGAL_DELAY.
    if (atom == nullptr)
        return nullptr;
    return m_manager->get_dtm_node(static_cast<unsigned>(atom->get_id()));
}

int TIS_GORSE_PLL_INFO::get_atom_input_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type, bool estimated)
{
    return TIS_PLL_INFO::get_atom_input_delay(atom, block_type, estimated);
}

int TIS_GORSE_PLL_INFO::get_atom_output_delay(CDB_ATOM_NODE* atom, bool estimated)
{
    if (estimated)
        return TIS_PLL_INFO::get_atom_output_delay(atom, true);
    const DTM_NODE* node = stored_node(atom);
    if (node == nullptr)
        return DTM_ILLEGAL_DELAY;
    return node->get_p2p_node_delay(tis_in(9), tis_out(114));
}

int TIS_GORSE_PLL_INFO::get_input_routing_delay(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, bool estimated,
                                                TIS_PLL_BLOCK_TYPE_ENUM block_type)
{
    if (estimated)
        return tis_pll_estimated_input_routing_delay(m_dtm_node, atom, port, block_type);
    return tis_pll_measured_input_routing_delay(m_manager, atom, port);
}

int TIS_GORSE_PLL_INFO::get_output_routing_delay(const CDB_ATOM_ITERM* term, bool estimated)
{
    // Read once, at the first call. It only decides whether a missing term is an internal error or
    // an illegal delay.
    static const bool ie_when_no_clkbuf = cfg_is_on_once("TAPI_IE_WHEN_NO_CLKBUF", false);
    // The estimate does not use the term, so this branch comes before the null check and works
    // without one.
    if (estimated)
        return zero_if_illegal(m_dtm_node->get_node_delay(tis_dtm_enum(431), tis_node_enum(233)));
    if (term == nullptr)
    {
        if (ie_when_no_clkbuf)
            TIS_INTERNAL_ERROR("DAT get_output_routing_delay()'s iterm cannot be NULL");
        return DTM_ILLEGAL_DELAY;
    }
    // Without a routing delay into the term there is nothing to add the buffer's delays to.
    const int routing = m_manager->get_worst_iterm_delay(term);
    if (routing == DTM_ILLEGAL_DELAY)
        return DTM_ILLEGAL_DELAY;
    // A term with no source, or one driven by another kind of atom, keeps the plain routing delay.
    const CDB_ATOM_OTERM* source = term->get_source();
    const CDB_ATOM_NODE* buffer = source != nullptr ? source->get_my_node() : nullptr;
    if (buffer == nullptr || buffer->get_atom_type() != CLOCK_BUFFER_ATOM_TYPE)
        return routing;
    return tis_pll_output_routing_through_clock_buffer(m_manager, routing, buffer);
}

int TIS_GORSE_PLL_INFO::get_pad_to_inreg_delay_chain_delay(CDB_ATOM_NODE* atom)
{
    const DTM_NODE* node = stored_node(atom);
    if (node == nullptr)
        return DTM_ILLEGAL_DELAY;
    // One missing part makes the whole chain illegal, since a partial sum would look like a real
    // delay.
    long long sum = 0;
    for (int kind : {825, 826, 827})
    {
        const int value = node->get_node_delay(tis_dtm_enum(kind), tis_node_enum(396));
        if (value == DTM_ILLEGAL_DELAY)
            return DTM_ILLEGAL_DELAY;
        sum += value;
    }
    return tis_hulm_delay(sum);
}
