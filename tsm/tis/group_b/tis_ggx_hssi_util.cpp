// The transceiver utils of group B.
#include "tis_ggx_hssi_util.h"

#include "ombrel_internal_error.h"
#include "tis_hulm_util_common.h"
#include "tis_util_bodies.h"

// Generates the body of a util that has nothing to configure: util_equals answers true without
// looking at its argument, and push_string_set accepts any words and ignores them. #NAME turns the
// class name into the dumped text, so renaming a class changes the dump.
#define TIS_GGX_HSSI_FIXED_UTIL_BODY(NAME)                                                              \
    NAME::NAME() = default;                                                                             \
    TIS_UTIL_DESTRUCTOR(NAME)                                                                            \
    void NAME::dump_util(std::ostream& out)                                                             \
    {                                                                                                   \
        out << "\n" << get_index() << " : " #NAME "\n";                                                 \
    }                                                                                                   \
    bool NAME::util_equals(const TIS_UTIL*) const                                                       \
    {                                                                                                   \
        return true;                                                                                    \
    }                                                                                                   \
    bool NAME::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)            \
    {                                                                                                   \
        return true;                                                                                    \
    }
TIS_GGX_HSSI_FIXED_UTIL_BODY(TIS_GGX_HSSI_TX_PCS_UTIL)
TIS_GGX_HSSI_FIXED_UTIL_BODY(TIS_GGX_HSSI_CMU_UTIL)
TIS_GGX_HSSI_FIXED_UTIL_BODY(TIS_GGX_HSSI_PCIE_HIP_UTIL)
TIS_GGX_HSSI_FIXED_UTIL_BODY(TIS_GGX_HSSI_RX_PMA_UTIL)
TIS_GGX_HSSI_FIXED_UTIL_BODY(TIS_GGX_HSSI_PLL_UTIL)
#undef TIS_GGX_HSSI_FIXED_UTIL_BODY

// --- Transmit PMA ------------------------------------------------------------------------------

TIS_GGX_HSSI_TX_PMA_UTIL::TIS_GGX_HSSI_TX_PMA_UTIL()
    : m_rise_or_fall_input(tis_node_enum(406)), m_rise_or_fall_output(tis_node_enum(406)), m_is_delay_link_enabled(false)
{
}

// Delegates to the default constructor so that the transitions and the flag have their defaults. A
// delegating constructor can have no other initialisers, which is why the node and index are
// assigned in the body.
TIS_GGX_HSSI_TX_PMA_UTIL::TIS_GGX_HSSI_TX_PMA_UTIL(DTM_NODE* node, short index) : TIS_GGX_HSSI_TX_PMA_UTIL()
{
    m_dtm_node = node;
    m_index = index;
}

TIS_UTIL_DESTRUCTOR(TIS_GGX_HSSI_TX_PMA_UTIL)

void TIS_GGX_HSSI_TX_PMA_UTIL::calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition)
{
    // Stored before the early returns, so the members hold the transitions of the last call even
    // when no offset is added.
    m_rise_or_fall_input = input_transition;
    m_rise_or_fall_output = output_transition;
    // The flag starts out false, so a util that nobody has configured leaves the delays as they
    // are.
    if (m_dtm_node == nullptr || !m_is_delay_link_enabled)
        return;
    // A model without the delay-link value for this pair adds nothing.
    const int link = m_dtm_node->get_node_delay(tis_dtm_enum(598), input_transition, output_transition);
    if (link == DTM_ILLEGAL_DELAY)
        return;
    // The one link delay is added to each pairing of inputs 788 and 481 with buried port 129 and
    // output 22. A link of 40 is therefore passed as an offset of 40 four times, for this
    // transition pair only.
    add_offset(link, tis_in(788), tis_buried(129), input_transition, output_transition);
    add_offset(link, tis_in(788), tis_out(22), input_transition, output_transition);
    add_offset(link, tis_in(481), tis_buried(129), input_transition, output_transition);
    add_offset(link, tis_in(481), tis_out(22), input_transition, output_transition);
}

void TIS_GGX_HSSI_TX_PMA_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " :TIS_GGX_HSSI_TX_PMA_UTIL\n";
    out << "\tm_is_delay_link_enabled = " << (m_is_delay_link_enabled ? 1 : 0) << "\n";
}

bool TIS_GGX_HSSI_TX_PMA_UTIL::util_equals(const TIS_UTIL* util) const
{
    // A null util is a broken invariant and raises an error, whereas a util of another class
    // simply compares unequal.
    if (util == nullptr)
        TIS_INTERNAL_ERROR("util != 0");
    const auto* other = dynamic_cast<const TIS_GGX_HSSI_TX_PMA_UTIL*>(util);
    // Only the flag decides: node, index and transitions take no part, so utils on two different
    // nodes are equal when their flags match.
    return other != nullptr && other->m_is_delay_link_enabled == m_is_delay_link_enabled;
}

// Reports success for any words and changes nothing, so the delay link cannot be switched on
// through this call.
bool TIS_GGX_HSSI_TX_PMA_UTIL::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)
{
    return true;
}

// --- Receive PCS -------------------------------------------------------------------------------

TIS_GGX_HSSI_RX_PCS_UTIL::TIS_GGX_HSSI_RX_PCS_UTIL()
    : m_rise_or_fall_input(tis_node_enum(406)), m_rise_or_fall_output(tis_node_enum(406)), m_is_ggx_reva_part(false)
{
}

TIS_GGX_HSSI_RX_PCS_UTIL::TIS_GGX_HSSI_RX_PCS_UTIL(DTM_NODE* node, short index) : TIS_GGX_HSSI_RX_PCS_UTIL()
{
    m_dtm_node = node;
    m_index = index;
}

TIS_UTIL_DESTRUCTOR(TIS_GGX_HSSI_RX_PCS_UTIL)

void TIS_GGX_HSSI_RX_PCS_UTIL::calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition)
{
    m_rise_or_fall_input = input_transition;
    m_rise_or_fall_output = output_transition;
    // Without the flag the delays stay as they are, since the alternative values below are meant
    // to take their place only when it is set.
    if (m_dtm_node == nullptr || !m_is_ggx_reva_part)
        return;
    const DTM_ENUM alternative = tis_dtm_enum(862);
    const int inputs[] = {28, 491, 457};
    // All three alternatives are read before the first replacement, so the lookups cannot depend
    // on what the replacements change.
    int delays[3];
    for (int i = 0; i < 3; ++i)
        delays[i] = m_dtm_node->get_p2p_node_delay(tis_in(inputs[i]), tis_out(22), alternative, input_transition,
                                                   output_transition);
    // Replaces the delay where the transmit PMA util adds an offset: the value read under 862
    // takes the place of the delay from inputs 28, 491 and 457 to output 22.
    for (int i = 0; i < 3; ++i)
        replace_p2p_delay(delays[i], tis_in(inputs[i]), tis_out(22), input_transition, output_transition);
}

void TIS_GGX_HSSI_RX_PCS_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " :TIS_GGX_HSSI_RX_PCS_UTIL\n";
    out << "\tm_is_ggx_reva_part = " << (m_is_ggx_reva_part ? 1 : 0) << "\n";
}

bool TIS_GGX_HSSI_RX_PCS_UTIL::util_equals(const TIS_UTIL* util) const
{
    if (util == nullptr)
        TIS_INTERNAL_ERROR("util != 0");
    const auto* other = dynamic_cast<const TIS_GGX_HSSI_RX_PCS_UTIL*>(util);
    // As in the transmit PMA util, equality rests on the flag alone and ignores the node and the
    // transitions of the last calculation.
    return other != nullptr && other->m_is_ggx_reva_part == m_is_ggx_reva_part;
}

bool TIS_GGX_HSSI_RX_PCS_UTIL::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)
{
    return true;
}
