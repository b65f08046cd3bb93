// The group-B LVDS, pseudo-differential output and phase-alignment utils.
#include <string>

#include "dbs_translator.h"
#include "ombrel_internal_error.h"
#include "tis_common_util.h"
#include "tis_family_classes.h"
#include "tis_gorse_io_util.h"
#include "tis_gorse_io_util_common.h"
#include "tis_util_bodies.h"

// --- LVDS ------------------------------------------------------------------------------------------

namespace
{
// The set-up of the LVDS utils: a util without node takes the node's child `kind`; "DONE"
// recomputes, and from then on the arcs are overwritten rather than added.
bool push_lvds(TIS_UTIL* util, bool* tcl_flow, DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
               DTM_NODE* node, int kind)
{
    tis_hulm_check_push_arguments(report, str_vector, node);
    *tcl_flow = true;
    // A node the util already has is kept, and the child of `node` is fetched only when there is
    // none. The flow flag was set just before this, so a push that fails from here on still leaves
    // the util overwriting arcs.
    if (util->get_dtm_timing_node() == nullptr &&
        !tis_gorse_io_take_node(util, report, node->get_node(tis_node_enum(kind))))
        return false;
    // An empty command has no first word and ends the push without a recalculation.
    const std::string* first = tis_hulm_word(*str_vector, 0);
    if (first == nullptr)
        return false;
    // "DONE" is the one word accepted, compared exactly and with regard to case; another word is
    // refused through the report, and the arcs stay as they are.
    if (*first != "DONE")
        return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    return true;
}

// The new value of an arc the LVDS utils rewrite: set in the scripted flow, else added (and set
// when the add fails).
template <class IN, class OUT>
void write_lvds_arc(DTM_NODE* node, bool tcl_flow, int delay, IN from, OUT to, DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    // Outside the scripted flow the add is tried first, and the set runs only when the add returns
    // false, so an arc that cannot be added still ends up with the new delay. Both paths write the
    // plain arc, without a condition.
    if (tcl_flow)
        node->set_p2p_node_delay(delay, from, to, in, out);
    else if (!node->add_p2p_node_delay(delay, from, to, DTM_NONE, in, out))
        node->set_p2p_node_delay(delay, from, to, in, out);
}

// The delay of an LVDS chain setting; a setting the model lacks is a fatal internal error.
int lvds_chain_delay(const DTM_NODE* node, int kind, const char* block, int setting, DTM_NODE_ENUM in,
                     DTM_NODE_ENUM out)
{
    const int delay = node->get_delay_chain_node_delay(tis_dtm_enum(kind), setting, in, out);
    // The illegal value must be caught before the callers add it to an arc delay, because the sum
    // would look like an ordinary number. For setting 3 of the receiver the error reads "Cannot
    // find delay for the LVDS_RX delay chain setting 3".
    if (delay == DTM_ILLEGAL_DELAY)
    {
        const std::string text =
            std::string("Cannot find delay for the ") + block + " delay chain setting " + std::to_string(setting);
        TIS_INTERNAL_ERROR(text.c_str());
    }
    return delay;
}
}  // namespace

// Generates what the receiver and transmitter utils have in common; they differ here only in class
// name and in the kind of child node that push_lvds fetches. Two utils are equal when their chain
// settings match, and the flow flag is left out of the comparison. The cast in util_equals is
// unchecked, so the caller must pass a util of the same class. Each class has its own calc_util
// below.
#define TIS_GORSE_LVDS_UTIL_COMMON(NAME, KIND)                                                      \
    NAME::NAME() : m_tcl_flow(false), m_delay_chain_setting(0) {}                                   \
    NAME::NAME(DTM_NODE* node, short index)                                                         \
        : TIS_UTIL(node, index, nullptr, 0), m_tcl_flow(false), m_delay_chain_setting(0)            \
    {                                                                                               \
    }                                                                                               \
    TIS_UTIL_DESTRUCTOR(NAME)                                                                        \
    void NAME::dump_util(std::ostream& out)                                                         \
    {                                                                                               \
        out << "\n" << get_index() << " :" #NAME "\n";                                              \
        out << "\tm_delay_chain_setting = " << m_delay_chain_setting << "\n";                       \
    }                                                                                               \
    bool NAME::util_equals(const TIS_UTIL* util) const                                              \
    {                                                                                               \
        TIS_ASSERT(util != 0);                                                                      \
        return static_cast<const NAME*>(util)->m_delay_chain_setting == m_delay_chain_setting;      \
    }                                                                                               \
    bool NAME::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector, \
                               DTM_NODE* node)                                                      \
    {                                                                                               \
        return push_lvds(this, &m_tcl_flow, report, str_vector, node, KIND);                        \
    }
// The numbers are the child kinds, 14 for the receiver and 15 for the transmitter, used when a
// push reaches a util that has no node yet.
TIS_GORSE_LVDS_UTIL_COMMON(TIS_GORSE_LVDS_RX_UTIL, 14)
TIS_GORSE_LVDS_UTIL_COMMON(TIS_GORSE_LVDS_TX_UTIL, 15)
#undef TIS_GORSE_LVDS_UTIL_COMMON

void TIS_GORSE_LVDS_RX_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    // Works on one pair of input and output transitions, so each pair gets its own chain delay and
    // its own arcs. The chain delay is read once and added to the arcs from input port 20 to
    // buried ports 161 and 162: a chain of 120 and an arc of 300 give 420.
    TIS_ASSERT(m_dtm_node != 0);
    const int chain = lvds_chain_delay(m_dtm_node, 601, "LVDS_RX", m_delay_chain_setting, in, out);
    for (int buried : {161, 162})
    {
        const int p2p_delay = m_dtm_node->get_p2p_node_delay(tis_in(20), tis_buried(buried), DTM_NONE, in, out);
        // Both arcs must already be in the model, since the chain delay is added to an existing
        // value and never stands alone.
        TIS_ASSERT(p2p_delay != DTM_ILLEGAL_DELAY);
        // The sum is formed in long long, so two large int delays cannot overflow before
        // tis_hulm_delay turns the result back into a delay.
        write_lvds_arc(m_dtm_node, m_tcl_flow, tis_hulm_delay(static_cast<long long>(chain) + p2p_delay), tis_in(20),
                       tis_buried(buried), in, out);
    }
}

void TIS_GORSE_LVDS_TX_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    // Mirrors the receiver at the other end of the path: the arcs run from buried ports 96 and 21
    // to output port 3, and the delay comes from chain 602 instead of 601.
    TIS_ASSERT(m_dtm_node != 0);
    const int chain = lvds_chain_delay(m_dtm_node, 602, "LVDS_TX", m_delay_chain_setting, in, out);
    for (int buried : {96, 21})
    {
        const int p2p_delay = m_dtm_node->get_p2p_node_delay(tis_buried(buried), tis_out(3), DTM_NONE, in, out);
        TIS_ASSERT(p2p_delay != DTM_ILLEGAL_DELAY);
        write_lvds_arc(m_dtm_node, m_tcl_flow, tis_hulm_delay(static_cast<long long>(chain) + p2p_delay),
                       tis_buried(buried), tis_out(3), in, out);
    }
    // The arc from input port 35 has no base delay of its own in this calculation; it is derived
    // from the arc of buried port 21. The lookup comes after the loop, so the order of these two
    // steps affects the value read.
    const int p2p_delay = m_dtm_node->get_p2p_node_delay(tis_buried(21), tis_out(3), DTM_NONE, in, out);
    TIS_ASSERT(p2p_delay != DTM_ILLEGAL_DELAY);
    write_lvds_arc(m_dtm_node, m_tcl_flow, tis_hulm_delay(static_cast<long long>(chain) + p2p_delay), tis_in(35),
                   tis_out(3), in, out);
}

// --- Pseudo-differential output ------------------------------------------------------------------

TIS_GORSE_PSEUDO_DIFF_OUT_UTIL::TIS_GORSE_PSEUDO_DIFF_OUT_UTIL() : m_dtm_io_type(DTM_NODE_NONE) {}
TIS_UTIL_DESTRUCTOR(TIS_GORSE_PSEUDO_DIFF_OUT_UTIL)

void TIS_GORSE_PSEUDO_DIFF_OUT_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_GORSE_PSEUDO_DIFF_OUT_UTIL\n";
    out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";
}

// The I/O type alone decides equality. The assertion covers just a null pointer; the cast relies
// on the caller comparing utils of the same class.
bool TIS_GORSE_PSEUDO_DIFF_OUT_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    return static_cast<const TIS_GORSE_PSEUDO_DIFF_OUT_UTIL*>(util)->m_dtm_io_type == m_dtm_io_type;
}

// A scripted push is accepted whatever its words are, and it changes neither the util nor the
// node.
bool TIS_GORSE_PSEUDO_DIFF_OUT_UTIL::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)
{
    return true;
}

// --- Output phase alignment ----------------------------------------------------------------------

TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL::TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL()
    : m_dtm_io_type(DTM_NODE_NONE),
      m_mode_enum(DTM_NODE_NONE),
      m_driver_enum(DTM_NONE),
      m_input_ff_clk_enum(DTM_NONE),
      m_output_ff_clk_enum(DTM_NONE)
{
}

// The enums start as none, and calc_util leaves out the register arcs of a group whose enum is
// still none. They must therefore be filled in before the calculation for a driver or clock choice
// to have an effect.
TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL::TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL_WITH_DELAY_CHAIN_INFO(node, index, nullptr, 0),
      m_dtm_io_type(DTM_NODE_NONE),
      m_mode_enum(DTM_NODE_NONE),
      m_driver_enum(DTM_NONE),
      m_input_ff_clk_enum(DTM_NONE),
      m_output_ff_clk_enum(DTM_NONE)
{
}

TIS_UTIL_DESTRUCTOR(TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL)

void TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL\n";
    out << "\tm_mode_enum = " << DBS_TRANSLATOR::get_debug_string_name(m_mode_enum) << "\n";
    out << "\tm_driver_enum = " << DBS_TRANSLATOR::get_debug_string_name(m_driver_enum) << "\n";
    out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";
    out << "\tm_input_ff_clk_enum = " << DBS_TRANSLATOR::get_debug_string_name(m_input_ff_clk_enum) << "\n";
    out << "\tm_output_ff_clk_enum = " << DBS_TRANSLATOR::get_debug_string_name(m_output_ff_clk_enum) << "\n";
    // The chain settings are held by the base class, which prints them itself after the enums.
    dump_delay_chain_info(out);
}

// Equality takes in the five enums and the delay chains of the base class. A new field that
// influences calc_util has to be added here as well, or utils with different delays would compare
// equal.
bool TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL*>(util);
    return m_dtm_io_type == other->m_dtm_io_type && m_mode_enum == other->m_mode_enum &&
           m_driver_enum == other->m_driver_enum && m_input_ff_clk_enum == other->m_input_ff_clk_enum &&
           m_output_ff_clk_enum == other->m_output_ff_clk_enum && util_delay_chains_equals(util);
}

bool TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*,
                                                            DTM_NODE*)
{
    // Nothing can be changed by script here, yet the push reports success, so a caller cannot tell
    // from the result that its words were ignored.
    return true;
}

namespace
{
// Copies the conditional arc into the plain one (set, else add) when the model has it.
template <class OUT>
void copy_conditional_arc(DTM_NODE* node, DB_INPUT_PORT_TYPE from, OUT to, DTM_ENUM condition, DTM_NODE_ENUM in,
                          DTM_NODE_ENUM out)
{
    // A model without the conditional arc leaves the plain arc as it was, so the absence of a
    // variant is not an error.
    const int delay = node->get_p2p_node_delay(from, to, condition, in, out);
    if (delay != DTM_ILLEGAL_DELAY)
        tis_gorse_io_store_arc(node, delay, from, to, in, out);
}
}  // namespace

// Works in two stages whose order matters. First the arcs that belong to the chosen driver and
// clocks are copied over the plain, unconditional ones; then the delay chain is added to the plain
// clock arcs. Reversed, the copies would overwrite the sums and the chain delay would be lost.
void TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    TIS_ASSERT(m_dtm_node != 0);
    const DB_INPUT_PORT_TYPE clock = tis_in(7);
    const DB_OUTPUT_PORT_TYPE data_out = tis_out(3);
    // The driver choice affects the arcs from input port 20 to all five buried registers, while
    // the clock choices below split the same registers into two groups.
    if (m_driver_enum != DTM_NONE)
    {
        for (int reg : {18, 19, 166, 22, 23})
            copy_conditional_arc(m_dtm_node, tis_in(20), tis_buried(reg), m_driver_enum, in, out);
    }
    // Registers 18, 19 and 166 follow the input clock choice.
    if (m_input_ff_clk_enum != DTM_NONE)
    {
        for (int reg : {18, 19, 166})
            copy_conditional_arc(m_dtm_node, clock, tis_buried(reg), m_input_ff_clk_enum, in, out);
    }
    // Registers 22 and 23 follow the output clock choice, and they are also the ones that receive
    // the chain delay further down.
    if (m_output_ff_clk_enum != DTM_NONE)
    {
        for (int reg : {22, 23})
            copy_conditional_arc(m_dtm_node, clock, tis_buried(reg), m_output_ff_clk_enum, in, out);
    }
    // Not guarded like the groups above: with no output clock chosen, the condition is DTM_NONE,
    // so the plain arc is read and its own value stored back.
    copy_conditional_arc(m_dtm_node, clock, data_out, m_output_ff_clk_enum, in, out);

    // A negative setting means that no chain is in use, and the arcs keep the values selected
    // above.
    const int setting = get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(306));
    if (setting < 0)
        return;
    const int dc_delay = m_dtm_node->get_delay_chain_node_delay(tis_dtm_enum(1016), setting, in, out);
    // A chain delay that the model lacks ends the calculation quietly, unlike in the LVDS utils,
    // where it is a fatal error.
    if (dc_delay == DTM_ILLEGAL_DELAY)
        return;
    for (int reg : {22, 23})
    {
        // Reads the plain arc, which by now holds the variant for the chosen output clock. With
        // 250 there and a chain of 40, the arc becomes 290.
        const int clk_delay = m_dtm_node->get_p2p_node_delay(clock, tis_buried(reg), DTM_NONE, in, out);
        // Once a chain delay exists, the clock arcs it applies to are required, so a missing one
        // is an internal error rather than a skipped step.
        if (clk_delay == DTM_ILLEGAL_DELAY)
            TIS_INTERNAL_ERROR("Cannot find one of the clock delays of OUTPUT_PHASE_ALIGNMENT");
        if (!tis_gorse_io_store_arc(m_dtm_node, tis_hulm_delay(static_cast<long long>(clk_delay) + dc_delay), clock,
                                    tis_buried(reg), in, out))
            TIS_INTERNAL_ERROR("m_dtm_node->add_p2p_node_delay(clk_delay+dc_delay, iport[i], bport[i], DTM_NONE, dtm_rise_or_fall_input, dtm_rise_or_fall_output)");
    }
    // Only this mode delays the direct arc from clock to data output as well; in other modes that
    // arc keeps the value copied above. The 166 here is a mode value and has nothing to do with
    // the buried port 166 in the loops.
    if (m_mode_enum != 166)
        return;
    const int clk_delay = m_dtm_node->get_p2p_node_delay(clock, data_out, DTM_NONE, in, out);
    if (clk_delay == DTM_ILLEGAL_DELAY)
        TIS_INTERNAL_ERROR("Cannot find one of the clock delays of OUTPUT_PHASE_ALIGNMENT");
    // Stored the same way as the register arcs, with the sum widened first and a failed store
    // treated as fatal.
    if (!tis_gorse_io_store_arc(m_dtm_node, tis_hulm_delay(static_cast<long long>(clk_delay) + dc_delay), clock,
                                data_out, in, out))
        TIS_INTERNAL_ERROR("m_dtm_node->add_p2p_node_delay(clk_delay+dc_delay, DB_CLOCK, DB_DATA_OUT, DTM_NONE, dtm_rise_or_fall_input, dtm_rise_or_fall_output)");
}

// --- Input phase alignment and half-rate input ------------------------------------------------------

#define TIS_GORSE_SIDE_ONLY_UTIL_BODY(NAME)                                                           \
    NAME::NAME() : m_dtm_io_type(DTM_NODE_NONE) {}                                                    \
    TIS_UTIL_DESTRUCTOR(NAME)                                                                          \
    void NAME::dump_util(std::ostream& out)                                                           \
    {                                                                                                 \
        out << "\n" << get_index() << " : " #NAME "\n";                                               \
        out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";  \
    }                                                                                                 \
    bool NAME::util_equals(const TIS_UTIL* util) const                                                \
    {                                                                                                 \
        TIS_ASSERT(util != 0);                                                                        \
        return static_cast<const NAME*>(util)->m_dtm_io_type == m_dtm_io_type;                        \
    }                                                                                                 \
    bool NAME::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)          \
    {                                                                                                 \
        return true;                                                                                  \
    }
// Both classes get identical bodies and carry just an I/O type, by which they are dumped and
// compared. As in the other utils, the comparison casts without a check and needs an argument of
// the same class, and a scripted push succeeds without any effect.
TIS_GORSE_SIDE_ONLY_UTIL_BODY(TIS_GORSE_INPUT_PHASE_ALIGNMENT_UTIL)
TIS_GORSE_SIDE_ONLY_UTIL_BODY(TIS_GORSE_HALF_RATE_INPUT_UTIL)
#undef TIS_GORSE_SIDE_ONLY_UTIL_BODY
