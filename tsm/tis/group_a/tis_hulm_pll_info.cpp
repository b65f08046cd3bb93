/*
 * Answers delay queries about the paths around a PLL as integer delays, with DTM_ILLEGAL_DELAY
 * standing for no answer. Estimated queries read values stored on the PLL's own node or go to the
 * base class. The others find an atom's node through the manager, or ask the manager for the worst
 * delay of an input terminal. Estimated routing queries turn an illegal value into 0, while the
 * others hand it back, so a caller has to check for it.
 */
#include "tis_hulm_pll_info.h"

#include "cfg.h"
#include "cut_pll_util.h"
#include "ombrel_internal_error.h"
#include "tis_hulm_util_common.h"
#include "tis_manager_impl.h"

namespace
{
constexpr int CLKBUF_ATOM_TYPE = 277;

int zero_if_illegal(int value)
{
    return value == DTM_ILLEGAL_DELAY ? 0 : value;
}
}  // namespace

TIS_HULM_PLL_INFO::TIS_HULM_PLL_INFO(const DTM_NODE* node, TIS_MANAGER_IMPL* manager) : TIS_PLL_INFO(node, manager) {}

TIS_HULM_PLL_INFO::~TIS_HULM_PLL_INFO() = default;

const DTM_NODE* TIS_HULM_PLL_INFO::stored_node(const CDB_ATOM_NODE* atom) const
{
    if (atom == nullptr)
        return nullptr;
    return m_manager->get_dtm_node(static_cast<unsigned>(atom->get_id()));
}

int TIS_HULM_PLL_INFO::get_atom_input_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type, bool estimated)
{
    return TIS_PLL_INFO::get_atom_input_delay(atom, block_type, estimated);
}

int TIS_HULM_PLL_INFO::get_atom_output_delay(CDB_ATOM_NODE* atom, bool estimated)
{
    // The estimate (LVTTL output buffer plus the output register's data arc) is the base's.
    if (estimated)
        return TIS_PLL_INFO::get_atom_output_delay(atom, true);
    const DTM_NODE* node = stored_node(atom);
    if (node == nullptr)
        return DTM_ILLEGAL_DELAY;
    return node->get_p2p_node_delay(tis_in(9), tis_out(114));
}

int TIS_HULM_PLL_INFO::get_input_routing_delay(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, bool estimated,
                                               TIS_PLL_BLOCK_TYPE_ENUM)
{
    if (estimated)
    {
        int value = 0;
        // Ports other than 7 and 57 keep the initial 0, so their estimate is 0 and not an illegal
        // delay.
        if (port == 7)
            value = m_dtm_node->get_node_delay(tis_dtm_enum(215), tis_node_enum(259), tis_node_enum(397));
        else if (port == 57)
            value = m_dtm_node->get_node_delay(tis_dtm_enum(50), tis_node_enum(57));
        return zero_if_illegal(value);
    }
    if (atom == nullptr)
        return DTM_ILLEGAL_DELAY;
    // Port 7 takes the terminal numbered by the atom's primary clock; any other port takes its
    // terminal 0.
    const int literal = port == 7 ? CUT_PLL_UTIL::get_primary_clock(atom) : 0;
    const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(port, literal);
    if (term == nullptr)
        return DTM_ILLEGAL_DELAY;
    return m_manager->get_worst_iterm_delay(term);
}

int TIS_HULM_PLL_INFO::get_output_routing_delay(const CDB_ATOM_ITERM* term, bool estimated)
{
    // Read on the first call and kept from then on, so a later change of the setting has no effect
    // here.
    static const bool ie_when_no_clkbuf = cfg_is_on_once("TAPI_IE_WHEN_NO_CLKBUF", false);
    if (estimated)
        return zero_if_illegal(m_dtm_node->get_node_delay(tis_dtm_enum(431), tis_node_enum(233)));
    if (term == nullptr)
    {
        if (ie_when_no_clkbuf)
            TIS_INTERNAL_ERROR("DAT get_output_routing_delay()'s iterm cannot be NULL");
        return DTM_ILLEGAL_DELAY;
    }
    const int r = m_manager->get_worst_iterm_delay(term);
    if (r == DTM_ILLEGAL_DELAY)
        return DTM_ILLEGAL_DELAY;
    const CDB_ATOM_OTERM* source = term->get_source();
    const CDB_ATOM_NODE* buffer = source != nullptr ? source->get_my_node() : nullptr;
    // Only a terminal driven by an atom of type 277 goes on to the sum; for any other driver, or
    // none, the routing delay is the whole answer.
    if (buffer == nullptr || buffer->get_atom_type() != CLKBUF_ATOM_TYPE)
        return r;
    // Summed in 64 bits so that three int delays cannot overflow; a total outside the int range
    // becomes DTM_ILLEGAL_DELAY at the end. With r = 300, e = 120 and f = 80 the result is 500. An
    // illegal e or f is left out, so without e it is 380.
    long long sum = r;
    const DTM_NODE* node = stored_node(buffer);
    const int e = node != nullptr ? node->get_p2p_node_delay(tis_in(71), tis_out(22)) : DTM_ILLEGAL_DELAY;
    if (e != DTM_ILLEGAL_DELAY)
        sum += e;
    // The route into the buffer is part of the path as well, so the delay of the buffer's own
    // input terminal is added to the delay through it.
    const CDB_ATOM_ITERM* buffer_input = buffer->get_input_term_by_type(tis_in(71), 0);
    const int f = buffer_input != nullptr ? m_manager->get_worst_iterm_delay(buffer_input) : DTM_ILLEGAL_DELAY;
    if (f != DTM_ILLEGAL_DELAY)
        sum += f;
    return tis_hulm_delay(sum);
}

int TIS_HULM_PLL_INFO::get_pad_to_inreg_delay_chain_delay(CDB_ATOM_NODE* atom)
{
    const DTM_NODE* node = stored_node(atom);
    if (node == nullptr)
        return DTM_ILLEGAL_DELAY;
    return node->get_node_delay(tis_dtm_enum(277), tis_node_enum(396));
}
