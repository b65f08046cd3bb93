// The group-C DDIO input, output and output-enable register utils.
#include "tis_wolmerkv_util.h"

#include <string>

#include "dbs_translator.h"
#include "ombrel_internal_error.h"
#include "tis_common_util.h"
#include "tis_family_classes.h"
#include "tis_util_bodies.h"
#include "tis_wolmerkv_util_common.h"

namespace
{
// The block's minimum period (value (129, 24)), written as value 24 on the registers.
void write_min_period(DTM_NODE* node, std::initializer_list<int> registers, DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    // One value is read for the whole block and this pair of transitions, and it must exist:
    // callers run this just for the families that have a minimum period.
    const int tmin_period = node->get_node_delay(tis_dtm_enum(129), tis_dtm_enum(24), in, out);
    TIS_ASSERT(tmin_period != DTM_ILLEGAL_DELAY);
    for (int reg : registers)
    {
        // set_ff_node_delay changes an entry and reports false when it could not, in which case
        // the entry is added.
        if (!node->set_ff_node_delay(tmin_period, tis_buried(reg), tis_dtm_enum(24), in, out))
            node->add_ff_node_delay(tmin_period, tis_buried(reg), tis_dtm_enum(24), in, out);
    }
}

// Reads the arc and writes it back increased by `adder`; a missing arc reports `missing`.
template <class IN, class OUT>
void add_to_arc(DTM_NODE* node, int adder, IN from, OUT to, DTM_NODE_ENUM in, DTM_NODE_ENUM out, const char* missing,
                const char* add_failed)
{
    // The arc is changed in place, so each call adds once more: a delay of 100 with an adder of 20
    // becomes 120, and a second call would make it 140. Callers must name an arc once per
    // calculation.
    const int delay = node->get_p2p_node_delay(from, to, DTM_NONE, in, out);
    if (delay == DTM_ILLEGAL_DELAY)
        TIS_INTERNAL_ERROR(missing);
    // The sum is formed in long long, so it cannot overflow an int before tis_hulm_delay takes it.
    if (!tis_wolmerkv_write_arc(node, tis_hulm_delay(static_cast<long long>(delay) + adder), from, to, in, out))
        TIS_INTERNAL_ERROR(add_failed);
}

// The delay of the output chain (lookup 1016, setting 306); DTM_ILLEGAL_DELAY when the setting
// is absent or negative or the model has no delay for it.
int output_chain_delay(const TIS_UTIL_WITH_DELAY_CHAIN_INFO* util, const DTM_NODE* node, DTM_NODE_ENUM in,
                       DTM_NODE_ENUM out)
{
    // A negative setting means that no chain is in use, and the callers treat the illegal delay as
    // nothing to add, not as an error.
    const int setting = util->get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(306));
    if (setting < 0)
        return DTM_ILLEGAL_DELAY;
    return tis_wolmerkv_chain_delay(node, 1016, setting, in, out);
}

// The set-up of the three registers: "DONE", "PADTYPE <node kind>" (the node (172, block) below
// the given node), "DELAYCHAIN..." to the base.
bool push_ddio(TIS_UTIL_WITH_DELAY_CHAIN_INFO* util, DTM_NODE_ENUM* io_type, DTM_TCL_REPORT* report,
               const std::vector<std::string*>* str_vector, DTM_NODE* node, int block)
{
    tis_hulm_check_push_arguments(report, str_vector, node);
    const std::string* first = tis_hulm_word(*str_vector, 0);
    // An empty line gives false without a refusal in the report, unlike the other failures below.
    if (first == nullptr)
        return false;
    if (*first == "DONE")
    {
        // DONE needs a timing node, which PADTYPE supplies unless the constructor did. Delay-chain
        // lines must come before DONE too, as the calculation reads the settings at this point.
        if (util->get_dtm_timing_node() == nullptr)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        TIS_COMMON_UTIL::calc_util_all_transitions(util);
        return true;
    }
    const std::string* second = tis_hulm_word(*str_vector, 1);
    if (*first == "PADTYPE" && second != nullptr)
    {
        // Both lookups are tested before anything is stored, so a refused line leaves the util as
        // it was.
        const DTM_NODE_ENUM type = DTM_STRING::get_dtm_node_enum(second->c_str());
        DTM_NODE* block_node = node->get_node(tis_node_enum(172), tis_node_enum(block));
        if (type == DTM_NODE_NONE || block_node == nullptr)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        // Points into the tree that was passed in and not at a clone, so the arcs that calc_util
        // writes after DONE land in that tree.
        util->set_dtm_timing_node(block_node);
        *io_type = type;
        return true;
    }
    // Compares the first ten characters, the length of the word, so longer words with this
    // beginning match too. The call names the base class outright because the virtual one would
    // come back to this function through the override.
    if (first->compare(0, 10, "DELAYCHAIN") == 0)
        return util->TIS_UTIL_WITH_DELAY_CHAIN_INFO::push_string_set(report, str_vector, node);
    return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
}
}  // namespace

// --- DDIO input --------------------------------------------------------------------------------

TIS_WOLMERKV_DDIO_IN_UTIL::TIS_WOLMERKV_DDIO_IN_UTIL() : m_dtm_io_type(DTM_NODE_NONE), m_is_clk_from_dqs(false) {}

TIS_WOLMERKV_DDIO_IN_UTIL::TIS_WOLMERKV_DDIO_IN_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL_WITH_DELAY_CHAIN_INFO(node, index, nullptr, 0), m_dtm_io_type(DTM_NODE_NONE), m_is_clk_from_dqs(false)
{
}

TIS_UTIL_DESTRUCTOR(TIS_WOLMERKV_DDIO_IN_UTIL)

void TIS_WOLMERKV_DDIO_IN_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    // Rewrites the arcs in place for one pair of transitions. The DQS step comes first because the
    // chain step reads the clock arcs again and adds to them.
    TIS_ASSERT(m_dtm_node != 0);
    if (m_is_clk_from_dqs)
    {
        // The clock comes from the DQS bus: the DQS-bus clock arcs are the clock's.
        for (int dest : {28, 158, 159, 160})
        {
            const int p2p_delay = m_dtm_node->get_p2p_node_delay(tis_in(377), tis_buried(dest), DTM_NONE, in, out);
            // Not fatal: the ordinary clock arc stays in force for a register without a DQS arc.
            // If 377 to 158 is 90, then 7 to 158 becomes 90 and the chain delay below is added to
            // that.
            if (p2p_delay == DTM_ILLEGAL_DELAY)
                continue;
            if (!tis_wolmerkv_write_arc(m_dtm_node, p2p_delay, tis_in(7), tis_buried(dest), in, out))
                TIS_INTERNAL_ERROR("m_dtm_node->add_p2p_node_delay(p2p_delay, DB_CLOCK, dest[i], DTM_NONE, "
                                   "dtm_rise_or_fall_input, dtm_rise_or_fall_output) == true");
        }
        // Uses the registers 158, 159 and 28; register 160 gets a DQS arc above but no minimum
        // period.
        if (tis_wolmerkv_has_min_period_family())
            write_min_period(m_dtm_node, {158, 159, 28}, in, out);
    }

    const DTM_NODE_ENUM none = DTM_NODE_NONE;
    // Both chains are looked up without transitions, so the same delay is added for each pair this
    // method is called with. Setting 150 belongs to t8_0 and setting 151 to t8_1.
    int t8_0_delay =
        tis_wolmerkv_chain_delay(m_dtm_node, 832, get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(150)), none, none);
    int t8_1_delay =
        tis_wolmerkv_chain_delay(m_dtm_node, 832, get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(151)), none, none);
    if (tis_wolmerkv_is_family_8_12_18())
    {
        // These families have no t8 chains: the clock arcs keep their own delays.
        TIS_ASSERT(t8_0_delay == DTM_ILLEGAL_DELAY);
        // Zero replaces the illegal marker so that the loop below can serve these families too: it
        // writes their arcs back with nothing added.
        TIS_ASSERT(t8_1_delay == DTM_ILLEGAL_DELAY);
        t8_0_delay = 0;
        t8_1_delay = 0;
    }
    else
    {
        // Outside these families both chains must have a delay, otherwise the illegal marker would
        // be added to the arcs as if it were a time.
        TIS_ASSERT(t8_0_delay != DTM_ILLEGAL_DELAY);
        TIS_ASSERT(t8_1_delay != DTM_ILLEGAL_DELAY);
    }

    // The three arrays are read side by side. Both arcs into register 28, from inputs 7 and 552,
    // get t8_1, and the arcs from 7 into 158 and 159 get t8_0. With a t8_0 of 40, an arc 7 to 158
    // of 100 becomes 140.
    const int src[] = {7, 7, 7, 552};
    const int dest[] = {28, 158, 159, 28};
    const int dc_delay[] = {t8_1_delay, t8_0_delay, t8_0_delay, t8_1_delay};
    for (int i = 0; i < 4; ++i)
    {
        const int p2p_delay = m_dtm_node->get_p2p_node_delay(tis_in(src[i]), tis_buried(dest[i]), DTM_NONE, in, out);
        // These four arcs are mandatory, in contrast to the DQS arcs above, which may be missing.
        TIS_ASSERT(p2p_delay != DTM_ILLEGAL_DELAY);
        if (!tis_wolmerkv_write_arc(m_dtm_node, tis_hulm_delay(static_cast<long long>(p2p_delay) + dc_delay[i]),
                                    tis_in(src[i]), tis_buried(dest[i]), in, out))
            TIS_INTERNAL_ERROR("m_dtm_node->add_p2p_node_delay(p2p_delay+dc_delay[i], src[i], dest[i], DTM_NONE, "
                               "dtm_rise_or_fall_input, dtm_rise_or_fall_output) == true");
    }
}

void TIS_WOLMERKV_DDIO_IN_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " :TIS_WOLMERKV_DDIO_IN_UTIL\n";
    out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";
    out << "\tm_is_clk_from_dqs = " << (m_is_clk_from_dqs ? 1 : 0) << "\n";
    dump_delay_chain_info(out);
}

bool TIS_WOLMERKV_DDIO_IN_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    // Just null is checked, not the type, so the caller must compare utils of the same class.
    const auto* other = static_cast<const TIS_WOLMERKV_DDIO_IN_UTIL*>(util);
    // The delay chains take part because their settings change the clock arcs that calc_util
    // writes.
    return other->m_dtm_io_type == m_dtm_io_type && other->m_is_clk_from_dqs == m_is_clk_from_dqs &&
           util_delay_chains_equals(util);
}

bool TIS_WOLMERKV_DDIO_IN_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                                DTM_NODE* node)
{
    // Block 165 is the input register below node 172; the output and output-enable utils pass 166
    // and 167.
    return push_ddio(this, &m_dtm_io_type, report, str_vector, node, 165);
}

// --- DDIO output ---------------------------------------------------------------------------------

TIS_WOLMERKV_DDIO_OUT_UTIL::TIS_WOLMERKV_DDIO_OUT_UTIL()
    : m_dtm_io_type(DTM_NODE_NONE),
      m_dtm_ddio_out_type(DTM_NODE_NONE),
      m_is_datain_driven_by_half_rate_ddio_out(false),
      m_is_clk_port_driven_by_phy_clkbuf(false)
{
}

TIS_WOLMERKV_DDIO_OUT_UTIL::TIS_WOLMERKV_DDIO_OUT_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL_WITH_DELAY_CHAIN_INFO(node, index, nullptr, 0),
      m_dtm_io_type(DTM_NODE_NONE),
      m_dtm_ddio_out_type(DTM_NODE_NONE),
      m_is_datain_driven_by_half_rate_ddio_out(false),
      m_is_clk_port_driven_by_phy_clkbuf(false)
{
}

TIS_UTIL_DESTRUCTOR(TIS_WOLMERKV_DDIO_OUT_UTIL)

void TIS_WOLMERKV_DDIO_OUT_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    // Three independent adjustments: half-rate data arcs, the output chain on the clock arcs, and
    // the minimum period for a PHY clock.
    TIS_ASSERT(m_dtm_node != 0);
    if (m_is_datain_driven_by_half_rate_ddio_out)
    {
        // Reads the variant of the arc stored under 958 and writes it as the plain arc, so that
        // later readers get the half-rate delay without knowing of it. A model without it is an
        // internal error here.
        const int ddio_hi_delay = m_dtm_node->get_p2p_node_delay(tis_in(551), tis_buried(158), tis_dtm_enum(958), in, out);
        if (ddio_hi_delay == DTM_ILLEGAL_DELAY)
            TIS_INTERNAL_ERROR("Cannot find DATAINHI DDIO delay");
        if (!tis_wolmerkv_write_arc(m_dtm_node, ddio_hi_delay, tis_in(551), tis_buried(158), in, out))
            TIS_INTERNAL_ERROR("m_dtm_node->add_p2p_node_delay(ddio_hi_delay, DB_DDIO_DATAIN_HIGH, DB_HIGH_DFF, "
                               "DTM_NONE, dtm_rise_or_fall_input, dtm_rise_or_fall_output)");
        // Same step for the low half, from input 550 to register 159.
        const int ddio_lo_delay = m_dtm_node->get_p2p_node_delay(tis_in(550), tis_buried(159), tis_dtm_enum(958), in, out);
        if (ddio_lo_delay == DTM_ILLEGAL_DELAY)
            TIS_INTERNAL_ERROR("Cannot find DATAINLO DDIO delay");
        if (!tis_wolmerkv_write_arc(m_dtm_node, ddio_lo_delay, tis_in(550), tis_buried(159), in, out))
            TIS_INTERNAL_ERROR("m_dtm_node->add_p2p_node_delay(ddio_lo_delay, DB_DDIO_DATAIN_LOW, DB_LOW_DFF, "
                               "DTM_NONE, dtm_rise_or_fall_input, dtm_rise_or_fall_output)");
    }

    const int dc_delay = output_chain_delay(this, m_dtm_node, in, out);
    // An illegal delay means that there is no chain to count, and the clock arcs keep their
    // values.
    if (dc_delay != DTM_ILLEGAL_DELAY)
    {
        // The arrays pair up as 581 to 158, 7 to 158, 582 to 159 and 7 to 159. No pair occurs
        // twice, so the chain delay is added once to each arc.
        const int iport[] = {581, 7, 582, 7};
        const int bport[] = {158, 158, 159, 159};
        for (int i = 0; i < 4; ++i)
            add_to_arc(m_dtm_node, dc_delay, tis_in(iport[i]), tis_buried(bport[i]), in, out,
                       "Cannot find one of the clock delays of DDIO_OUT",
                       "m_dtm_node->add_p2p_node_delay(clk_delay+dc_delay, iport[i], bport[i], DTM_NONE, "
                       "dtm_rise_or_fall_input, dtm_rise_or_fall_output)");
        // The chain also delays the paths from clocks 583 and 7 to output 3, which do not end at a
        // register.
        for (int iport2 : {583, 7})
            add_to_arc(m_dtm_node, dc_delay, tis_in(iport2), tis_out(3), in, out,
                       "Cannot find one of the clock delays of DDIO_OUT",
                       "m_dtm_node->add_p2p_node_delay(clk_delay+dc_delay, iport2[i], oport[i], DTM_NONE, "
                       "dtm_rise_or_fall_input, dtm_rise_or_fall_output)");
    }

    // Both conditions are needed, since write_min_period asserts that the model has the value.
    if (m_is_clk_port_driven_by_phy_clkbuf && tis_wolmerkv_has_min_period_family())
        write_min_period(m_dtm_node, {158, 159}, in, out);
}

void TIS_WOLMERKV_DDIO_OUT_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " :TIS_WOLMERKV_DDIO_OUT_UTIL\n";
    out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";
    out << "\tm_dtm_ddio_out_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_ddio_out_type) << "\n";
    out << "\tm_is_datain_driven_by_half_rate_ddio_out = " << (m_is_datain_driven_by_half_rate_ddio_out ? 1 : 0)
        << "\n";
    out << "\tm_is_clk_port_driven_by_phy_clkbuf = " << (m_is_clk_port_driven_by_phy_clkbuf ? 1 : 0) << "\n";
}

bool TIS_WOLMERKV_DDIO_OUT_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_WOLMERKV_DDIO_OUT_UTIL*>(util);
    // The two flags count as state because they change what calc_util writes: outputs with the
    // same pad type but a different clock source may need different minimum periods.
    return other->m_dtm_io_type == m_dtm_io_type && other->m_dtm_ddio_out_type == m_dtm_ddio_out_type &&
           other->m_is_datain_driven_by_half_rate_ddio_out == m_is_datain_driven_by_half_rate_ddio_out &&
           other->m_is_clk_port_driven_by_phy_clkbuf == m_is_clk_port_driven_by_phy_clkbuf;
}

bool TIS_WOLMERKV_DDIO_OUT_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                                 DTM_NODE* node)
{
    return push_ddio(this, &m_dtm_io_type, report, str_vector, node, 166);
}

// --- DDIO output enable ------------------------------------------------------------------------------

TIS_WOLMERKV_DDIO_OE_UTIL::TIS_WOLMERKV_DDIO_OE_UTIL()
    : m_dtm_io_type(DTM_NODE_NONE), m_is_datain_driven_by_half_rate_ddio_out(false), m_is_clk_port_driven_by_phy_clkbuf(false)
{
}

TIS_WOLMERKV_DDIO_OE_UTIL::TIS_WOLMERKV_DDIO_OE_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL_WITH_DELAY_CHAIN_INFO(node, index, nullptr, 0),
      m_dtm_io_type(DTM_NODE_NONE),
      m_is_datain_driven_by_half_rate_ddio_out(false),
      m_is_clk_port_driven_by_phy_clkbuf(false)
{
}

TIS_UTIL_DESTRUCTOR(TIS_WOLMERKV_DDIO_OE_UTIL)

void TIS_WOLMERKV_DDIO_OE_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    // Follows the same three steps as the output register, but with a single data arc and one
    // clock input.
    TIS_ASSERT(m_dtm_node != 0);
    if (m_is_datain_driven_by_half_rate_ddio_out)
    {
        // A model without the half-rate arc keeps its plain one.
        const int ddio_delay = m_dtm_node->get_p2p_node_delay(tis_in(22), tis_buried(158), tis_dtm_enum(958), in, out);
        if (ddio_delay != DTM_ILLEGAL_DELAY &&
            !tis_wolmerkv_write_arc(m_dtm_node, ddio_delay, tis_in(22), tis_buried(158), in, out))
            TIS_INTERNAL_ERROR("m_dtm_node->add_p2p_node_delay(ddio_delay, DB_OUTPUT_ENABLE, DB_HIGH_DFF, DTM_NONE, "
                               "dtm_rise_or_fall_input, dtm_rise_or_fall_output)");
    }

    const int dc_delay = output_chain_delay(this, m_dtm_node, in, out);
    if (dc_delay != DTM_ILLEGAL_DELAY)
    {
        // With a chain in use, all three clock arcs must exist. Register 160 gets the chain delay
        // here but is not in the minimum-period list below.
        for (int bport : {158, 159, 160})
            add_to_arc(m_dtm_node, dc_delay, tis_in(7), tis_buried(bport), in, out,
                       "Cannot find one of the clock delays of DDIO_OE",
                       "m_dtm_node->add_p2p_node_delay(clk_delay+dc_delay, iport[i], bport[i], DTM_NONE, "
                       "dtm_rise_or_fall_input, dtm_rise_or_fall_output)");
    }

    if (m_is_clk_port_driven_by_phy_clkbuf && tis_wolmerkv_has_min_period_family())
        write_min_period(m_dtm_node, {158, 159}, in, out);
}

void TIS_WOLMERKV_DDIO_OE_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " :TIS_WOLMERKV_DDIO_OE_UTIL\n";
    out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";
    out << "\tm_is_datain_driven_by_half_rate_ddio_out = " << (m_is_datain_driven_by_half_rate_ddio_out ? 1 : 0)
        << "\n";
    out << "\tm_is_clk_port_driven_by_phy_clkbuf = " << (m_is_clk_port_driven_by_phy_clkbuf ? 1 : 0) << "\n";
}

bool TIS_WOLMERKV_DDIO_OE_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_WOLMERKV_DDIO_OE_UTIL*>(util);
    // Both flags are compared because each one switches a step of calc_util on or off.
    return other->m_dtm_io_type == m_dtm_io_type &&
           other->m_is_datain_driven_by_half_rate_ddio_out == m_is_datain_driven_by_half_rate_ddio_out &&
           other->m_is_clk_port_driven_by_phy_clkbuf == m_is_clk_port_driven_by_phy_clkbuf;
}

bool TIS_WOLMERKV_DDIO_OE_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                                DTM_NODE* node)
{
    return push_ddio(this, &m_dtm_io_type, report, str_vector, node, 167);
}
