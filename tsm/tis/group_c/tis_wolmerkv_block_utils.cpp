// The group-C block utils whose computation is empty or small: control blocks, clock buffer and
// select, the blocks without data, LVDS, SERDES and pseudo-differential outputs, and the DQS,
// alignment and memory-interface blocks.
#include "tis_wolmerkv_util.h"

#include <string>

#include "dbs_translator.h"
#include "ombrel_internal_error.h"
#include "tis_common_util.h"
#include "tis_family_classes.h"
#include "tis_util_bodies.h"
#include "tis_wolmerkv_util_common.h"

// --- Control blocks ----------------------------------------------------------------------------

#define TIS_WOLMERKV_CONTROL_BLOCK_UTIL_BODY(NAME, KIND) \
    TIS_STATELESS_BLOCK_UTIL_BODY(NAME, tis_wolmerkv_push_done(this, report, str_vector, node, tis_node_enum(KIND)))
// The second argument is the node kind that the util's set-up hands to tis_wolmerkv_push_done, so
// the JTAG util passes 23 and the oscillator util 206. The macro names this, report, str_vector
// and node as bare tokens that only resolve inside the body TIS_STATELESS_BLOCK_UTIL_BODY
// generates, so the parameter names there have to stay in step with the ones used here.
TIS_WOLMERKV_CONTROL_BLOCK_UTIL_BODY(TIS_WOLMERKV_JTAG_UTIL, 23)
TIS_WOLMERKV_CONTROL_BLOCK_UTIL_BODY(TIS_WOLMERKV_CRCBLOCK_UTIL, 168)
TIS_WOLMERKV_CONTROL_BLOCK_UTIL_BODY(TIS_WOLMERKV_RUBLOCK_UTIL, 95)
TIS_WOLMERKV_CONTROL_BLOCK_UTIL_BODY(TIS_WOLMERKV_TSDBLOCK_UTIL, 203)
TIS_WOLMERKV_CONTROL_BLOCK_UTIL_BODY(TIS_WOLMERKV_BIAS_BLOCK_UTIL, 204)
TIS_WOLMERKV_CONTROL_BLOCK_UTIL_BODY(TIS_WOLMERKV_TERMINATION_UTIL, 83)
TIS_WOLMERKV_CONTROL_BLOCK_UTIL_BODY(TIS_WOLMERKV_OSC_UTIL, 206)

// --- Blocks without data or computation ---------------------------------------------------------

namespace
{
// What the set-up of a block without data answers.
enum PLAIN_PUSH
{
    PLAIN_PUSH_REFUSE,  // TIS_UTIL's: false, nothing else
    PLAIN_PUSH_ACCEPT,  // true, nothing changes
};
}  // namespace

// Writes all the members of a util that holds no data of its own. Equality ignores its argument
// and is true, as there is no field in which two such utils could differ. The set-up ignores all
// three arguments, so a refusal leaves no message in the report, and an acceptance neither keeps
// the node nor starts a recompute. PUSH must be one of the PLAIN_PUSH values, and #NAME makes the
// dumped name follow the class name.
#define TIS_WOLMERKV_PLAIN_UTIL_BODY(NAME, PUSH)                                                     \
    NAME::NAME() = default;                                                                         \
    TIS_UTIL_DESTRUCTOR(NAME)                                                                    \
    void NAME::dump_util(std::ostream& out)                                                         \
    {                                                                                               \
        out << "\n" << get_index() << " : " #NAME "\n";                                             \
    }                                                                                               \
    bool NAME::util_equals(const TIS_UTIL*) const                                                   \
    {                                                                                               \
        return true;                                                                                \
    }                                                                                               \
    bool NAME::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)        \
    {                                                                                               \
        return (PUSH) == PLAIN_PUSH_ACCEPT;                                                         \
    }
// The first five utils refuse a scripted set-up and the other eight accept it. Switching a util
// from one group to the other changes only the bool its push_string_set returns.
TIS_WOLMERKV_PLAIN_UTIL_BODY(TIS_WOLMERKV_TERMINATION_LOGIC_UTIL, PLAIN_PUSH_REFUSE)
TIS_WOLMERKV_PLAIN_UTIL_BODY(TIS_WOLMERKV_SPIBLOCK_UTIL, PLAIN_PUSH_REFUSE)
TIS_WOLMERKV_PLAIN_UTIL_BODY(TIS_WOLMERKV_IO_PAD_UTIL, PLAIN_PUSH_REFUSE)
TIS_WOLMERKV_PLAIN_UTIL_BODY(TIS_WOLMERKV_DLL_UTIL, PLAIN_PUSH_REFUSE)
TIS_WOLMERKV_PLAIN_UTIL_BODY(TIS_WOLMERKV_DLL_OFFSET_CTRL_UTIL, PLAIN_PUSH_REFUSE)
TIS_WOLMERKV_PLAIN_UTIL_BODY(TIS_WOLMERKV_DELAY_CHAIN_UTIL, PLAIN_PUSH_ACCEPT)
TIS_WOLMERKV_PLAIN_UTIL_BODY(TIS_WOLMERKV_IO_CONFIG_UTIL, PLAIN_PUSH_ACCEPT)
TIS_WOLMERKV_PLAIN_UTIL_BODY(TIS_WOLMERKV_DQS_CONFIG_UTIL, PLAIN_PUSH_ACCEPT)
TIS_WOLMERKV_PLAIN_UTIL_BODY(TIS_WOLMERKV_LEVELING_DELAY_CHAIN_UTIL, PLAIN_PUSH_ACCEPT)
TIS_WOLMERKV_PLAIN_UTIL_BODY(TIS_WOLMERKV_CLK_PHASE_SELECT_UTIL, PLAIN_PUSH_ACCEPT)
TIS_WOLMERKV_PLAIN_UTIL_BODY(TIS_WOLMERKV_DUTY_CYCLE_ADJUSTMENT_UTIL, PLAIN_PUSH_ACCEPT)
TIS_WOLMERKV_PLAIN_UTIL_BODY(TIS_WOLMERKV_READ_FIFO_UTIL, PLAIN_PUSH_ACCEPT)
TIS_WOLMERKV_PLAIN_UTIL_BODY(TIS_WOLMERKV_READ_FIFO_READ_ENABLE_UTIL, PLAIN_PUSH_ACCEPT)

// --- Clock buffer and clock select ----------------------------------------------------------------

TIS_WOLMERKV_CLKBUF_UTIL::TIS_WOLMERKV_CLKBUF_UTIL() : m_dtm_clock_type(DTM_NODE_NONE) {}

// The clock type starts at DTM_NODE_NONE here as in the default constructor, so two utils that
// were never given one agree on this field whichever way they were built.
TIS_WOLMERKV_CLKBUF_UTIL::TIS_WOLMERKV_CLKBUF_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL_WITH_IO_TYPE(node, index, nullptr, 0), m_dtm_clock_type(DTM_NODE_NONE)
{
}

TIS_UTIL_DESTRUCTOR(TIS_WOLMERKV_CLKBUF_UTIL)

void TIS_WOLMERKV_CLKBUF_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_WOLMERKV_CLKBUF_UTIL\n";
    dump_io_type(out);
    out << "\tm_dtm_clock_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_clock_type) << "\n";
}

bool TIS_WOLMERKV_CLKBUF_UTIL::util_equals(const TIS_UTIL* util) const
{
    // The I/O type is compared first, and the clock type is read only when that matches. The cast
    // is not checked at run time, so the caller must pass a util of this same class.
    return util_io_type_equals(util) &&
           static_cast<const TIS_WOLMERKV_CLKBUF_UTIL*>(util)->m_dtm_clock_type == m_dtm_clock_type;
}

TIS_WOLMERKV_CLKSELECT_UTIL::TIS_WOLMERKV_CLKSELECT_UTIL() = default;
TIS_UTIL_DESTRUCTOR(TIS_WOLMERKV_CLKSELECT_UTIL)

void TIS_WOLMERKV_CLKSELECT_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_WOLMERKV_CLKSELECT_UTIL\n";
    dump_io_type(out);
}

bool TIS_WOLMERKV_CLKSELECT_UTIL::util_equals(const TIS_UTIL* util) const
{
    // The I/O type is the whole identity of a clock select util; there is no clock type to compare
    // as there is in the clock buffer util.
    return util_io_type_equals(util);
}

// --- LVDS ------------------------------------------------------------------------------------------

namespace
{
// The set-up of the LVDS utils: as the recomputing blocks, and from an accepted "DONE" on the
// arcs are overwritten rather than added.
bool push_lvds(TIS_UTIL* util, bool* tcl_flow, DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
               DTM_NODE* node, int kind)
{
    // The check has to come first, because the next line dereferences str_vector.
    tis_hulm_check_push_arguments(report, str_vector, node);
    // Only the first word is looked at, and further words are ignored. When there is none the
    // set-up fails without this function adding a message, whereas a wrong word goes through
    // tis_hulm_refuse with the report.
    const std::string* first = tis_hulm_word(*str_vector, 0);
    if (first == nullptr)
        return false;
    // The match is exact, including case: "DONE" goes on, while "done" or "DONE " is refused.
    if (*first != "DONE")
        return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
    // Taking the node comes before the recompute because both LVDS calc_util methods assert that
    // m_dtm_node is set. If it fails, the flow flag keeps its former value and no arc is touched.
    if (!tis_wolmerkv_take_child_node(util, report, node, tis_node_enum(kind)))
        return false;
    *tcl_flow = true;
    // The scripted flag is already true at this point, so arcs rewritten in this pass are set and
    // not added. Nothing in this set-up clears the flag again, so later calculations of the same
    // util stay on the overwriting path as well.
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    return true;
}

// The new value of an arc the LVDS utils rewrite: set in the scripted flow, else added.
template <class IN, class OUT>
void write_lvds_arc(DTM_NODE* node, bool tcl_flow, int delay, IN from, OUT to, DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    // Both branches get the same finished delay and the same arc; only the way of storing it
    // differs. IN and OUT are template parameters because the ends differ in type between callers:
    // RX goes from an input to a buried port, TX from a buried port or an input to an output.
    if (tcl_flow)
        node->set_p2p_node_delay(delay, from, to, in, out);
    else
        tis_wolmerkv_add_else_set_arc(node, delay, from, to, in, out);
}

std::string chain_delay_missing(const char* block, int setting)
{
    // With "LVDS_RX" and 3 this gives "Cannot find delay for the LVDS_RX delay chain setting 3".
    // The string is returned by value, so a caller's c_str() pointer is valid only within the
    // expression that makes the call.
    return std::string("Cannot find delay for the ") + block + " delay chain setting " + std::to_string(setting);
}
}  // namespace

// Writes what the receiver and transmitter utils share; each class still defines its own
// calc_util, since the arcs differ. Equality looks at the delay chain setting alone. The scripted
// flag is neither compared nor dumped, so two utils with setting 2 are equal even if one of them
// overwrites its arcs and the other adds to them. The argument must not be null and must be of the
// same class.
#define TIS_WOLMERKV_LVDS_UTIL_COMMON(NAME, KIND)                                                   \
    NAME::NAME() : m_tcl_flow(false), m_delay_chain_setting(0) {}                                   \
    NAME::NAME(DTM_NODE* node, short index)                                                         \
        : TIS_UTIL(node, index, nullptr, 0), m_tcl_flow(false), m_delay_chain_setting(0)            \
    {                                                                                               \
    }                                                                                               \
    TIS_UTIL_DESTRUCTOR(NAME)                                                                    \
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
// The number is the node kind that push_lvds asks for when it takes the child node: 14 for the
// receiver and 15 for the transmitter.
TIS_WOLMERKV_LVDS_UTIL_COMMON(TIS_WOLMERKV_LVDS_RX_UTIL, 14)
TIS_WOLMERKV_LVDS_UTIL_COMMON(TIS_WOLMERKV_LVDS_TX_UTIL, 15)

void TIS_WOLMERKV_LVDS_RX_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    TIS_ASSERT(m_dtm_node != 0);
    // The chain delay depends on the setting and the transition pair but not on the arc, so one
    // lookup serves both arcs below.
    const int chain = tis_wolmerkv_chain_delay(m_dtm_node, 601, m_delay_chain_setting, in, out);
    // DTM_ILLEGAL_DELAY marks a setting with no delay. It must be caught before the additions, or
    // the marker itself would be summed as if it were a delay.
    if (chain == DTM_ILLEGAL_DELAY)
        TIS_INTERNAL_ERROR(chain_delay_missing("LVDS_RX", m_delay_chain_setting).c_str());
    for (int buried : {161, 162})
    {
        // The base delay is read under DTM_NONE, that is, without a condition. Both arcs from
        // input 20 must exist for this transition pair, since a missing one trips the assertion.
        const int p2p_delay = m_dtm_node->get_p2p_node_delay(tis_in(20), tis_buried(buried), DTM_NONE, in, out);
        TIS_ASSERT(p2p_delay != DTM_ILLEGAL_DELAY);
        // A chain delay of 120 and an arc delay of 300 give a new arc delay of 420. The sum is
        // formed in long long because two ints can exceed the int range: 2000000000 + 2000000000
        // is 4000000000, which a 32-bit int cannot hold. tis_hulm_delay then turns the sum into
        // the delay that is stored.
        write_lvds_arc(m_dtm_node, m_tcl_flow, tis_hulm_delay(static_cast<long long>(chain) + p2p_delay), tis_in(20),
                       tis_buried(buried), in, out);
    }
}

void TIS_WOLMERKV_LVDS_TX_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    TIS_ASSERT(m_dtm_node != 0);
    // Works as in the receiver util but with chain 602, and the arcs end at output 3 instead of
    // starting at one input.
    const int chain = tis_wolmerkv_chain_delay(m_dtm_node, 602, m_delay_chain_setting, in, out);
    if (chain == DTM_ILLEGAL_DELAY)
        TIS_INTERNAL_ERROR(chain_delay_missing("LVDS_TX", m_delay_chain_setting).c_str());
    // Buried port 21 is handled last, and its arc is read once more after the loop.
    for (int buried : {96, 21})
    {
        const int p2p_delay = m_dtm_node->get_p2p_node_delay(tis_buried(buried), tis_out(3), DTM_NONE, in, out);
        TIS_ASSERT(p2p_delay != DTM_ILLEGAL_DELAY);
        write_lvds_arc(m_dtm_node, m_tcl_flow, tis_hulm_delay(static_cast<long long>(chain) + p2p_delay),
                       tis_buried(buried), tis_out(3), in, out);
    }
    // The arc from input 35 takes its base from another arc, the one from buried port 21 to output
    // 3. This read follows the loop's own write to that arc, so keep the order: moving it above
    // the loop could change the delay that input 35 gets.
    const int p2p_delay = m_dtm_node->get_p2p_node_delay(tis_buried(21), tis_out(3), DTM_NONE, in, out);
    TIS_ASSERT(p2p_delay != DTM_ILLEGAL_DELAY);
    write_lvds_arc(m_dtm_node, m_tcl_flow, tis_hulm_delay(static_cast<long long>(chain) + p2p_delay), tis_in(35),
                   tis_out(3), in, out);
}

// --- Pseudo-differential output ------------------------------------------------------------------

TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL::TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL() : m_dtm_io_type(DTM_NODE_NONE) {}
TIS_UTIL_DESTRUCTOR(TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL)

void TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL\n";
    out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";
}

bool TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL::util_equals(const TIS_UTIL* util) const
{
    // The pointer is dereferenced below, so null is ruled out first. The type is not checked: the
    // caller must pass a util of this class.
    TIS_ASSERT(util != 0);
    return static_cast<const TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL*>(util)->m_dtm_io_type == m_dtm_io_type;
}

bool TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)
{
    // Accepts any words without reading them, does not keep the node and recomputes nothing.
    return true;
}

// --- SERDES and its FIFO ---------------------------------------------------------------------------

TIS_JEBROV_SERDES_DPA_UTIL::TIS_JEBROV_SERDES_DPA_UTIL() : m_rx_delay_chain_setting(0), m_tx_delay_chain_setting(0)
{
}

// Both chain settings start at 0, and calc_util treats 0 as a setting like any other: it looks up
// a delay for it and raises an internal error if there is none. Zero therefore does not mean that
// there is no chain.
TIS_JEBROV_SERDES_DPA_UTIL::TIS_JEBROV_SERDES_DPA_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL(node, index, nullptr, 0), m_rx_delay_chain_setting(0), m_tx_delay_chain_setting(0)
{
}

TIS_UTIL_DESTRUCTOR(TIS_JEBROV_SERDES_DPA_UTIL)

void TIS_JEBROV_SERDES_DPA_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    TIS_ASSERT(m_dtm_node != 0);
    // The receiver half uses the same chain number and buried ports as the LVDS receiver util, but
    // starts from input 3377. This class has no scripted flag, so its arcs go through
    // tis_wolmerkv_add_else_set_arc in either flow.
    const int rx_chain = tis_wolmerkv_chain_delay(m_dtm_node, 601, m_rx_delay_chain_setting, in, out);
    if (rx_chain == DTM_ILLEGAL_DELAY)
        TIS_INTERNAL_ERROR(chain_delay_missing("LVDS_RX", m_rx_delay_chain_setting).c_str());
    for (int buried : {161, 162})
    {
        const int p2p_delay = m_dtm_node->get_p2p_node_delay(tis_in(3377), tis_buried(buried), DTM_NONE, in, out);
        TIS_ASSERT(p2p_delay != DTM_ILLEGAL_DELAY);
        tis_wolmerkv_add_else_set_arc(m_dtm_node, tis_hulm_delay(static_cast<long long>(rx_chain) + p2p_delay),
                                      tis_in(3377), tis_buried(buried), in, out);
    }

    // The transmitter half has its own setting, so a util can have a delay for one direction and
    // fail on the other. The receiver arcs above are already written when that happens.
    const int tx_chain = tis_wolmerkv_chain_delay(m_dtm_node, 602, m_tx_delay_chain_setting, in, out);
    if (tx_chain == DTM_ILLEGAL_DELAY)
        TIS_INTERNAL_ERROR(chain_delay_missing("LVDS_TX", m_tx_delay_chain_setting).c_str());
    // Both base delays are read and checked before either transmitter arc is written. A missing
    // arc is thus caught while the two are still untouched, and the first write cannot influence
    // the second base.
    const int b2o_delay = m_dtm_node->get_p2p_node_delay(tis_buried(22), tis_out(4631), DTM_NONE, in, out);
    TIS_ASSERT(b2o_delay != DTM_ILLEGAL_DELAY);
    const int i2o_delay = m_dtm_node->get_p2p_node_delay(tis_in(3376), tis_out(4631), DTM_NONE, in, out);
    TIS_ASSERT(i2o_delay != DTM_ILLEGAL_DELAY);
    // With a chain delay of 50 and bases of 200 and 260, the arc from buried port 22 is given 250
    // and the one from input 3376 is given 310.
    tis_wolmerkv_add_else_set_arc(m_dtm_node, tis_hulm_delay(static_cast<long long>(tx_chain) + b2o_delay),
                                  tis_buried(22), tis_out(4631), in, out);
    tis_wolmerkv_add_else_set_arc(m_dtm_node, tis_hulm_delay(static_cast<long long>(tx_chain) + i2o_delay),
                                  tis_in(3376), tis_out(4631), in, out);

    // Input 3368 borrows its base from the arc between buried port 22 and output 4631. The arc is
    // read afresh after the write above instead of reusing b2o_delay, so the two values are not
    // interchangeable.
    const int p2p_delay = m_dtm_node->get_p2p_node_delay(tis_buried(22), tis_out(4631), DTM_NONE, in, out);
    TIS_ASSERT(p2p_delay != DTM_ILLEGAL_DELAY);
    tis_wolmerkv_add_else_set_arc(m_dtm_node, tis_hulm_delay(static_cast<long long>(tx_chain) + p2p_delay),
                                  tis_in(3368), tis_out(4631), in, out);
}

void TIS_JEBROV_SERDES_DPA_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " :TIS_JEBROV_SERDES_DPA_UTIL\n";
    out << "\tm_rx_delay_chain_setting = " << m_rx_delay_chain_setting << "\n";
    out << "\tm_tx_delay_chain_setting = " << m_tx_delay_chain_setting << "\n";
}

bool TIS_JEBROV_SERDES_DPA_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    // Both settings count: utils that agree on the receiver chain but not on the transmitter chain
    // are different.
    const auto* other = static_cast<const TIS_JEBROV_SERDES_DPA_UTIL*>(util);
    return other->m_rx_delay_chain_setting == m_rx_delay_chain_setting &&
           other->m_tx_delay_chain_setting == m_tx_delay_chain_setting;
}

bool TIS_JEBROV_SERDES_DPA_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                                 DTM_NODE* node)
{
    // Uses node kind 16. Unlike the LVDS utils, no flow flag is recorded here, so a scripted
    // set-up does not change how calc_util writes its arcs.
    return tis_wolmerkv_push_done(this, report, str_vector, node, tis_node_enum(16));
}

TIS_JEBROV_IR_FIFO_USERDES_UTIL::TIS_JEBROV_IR_FIFO_USERDES_UTIL() = default;
TIS_JEBROV_IR_FIFO_USERDES_UTIL::TIS_JEBROV_IR_FIFO_USERDES_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL(node, index, nullptr, 0)
{
}
TIS_UTIL_DESTRUCTOR(TIS_JEBROV_IR_FIFO_USERDES_UTIL)

void TIS_JEBROV_IR_FIFO_USERDES_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " :TIS_JEBROV_IR_FIFO_USERDES_UTIL\n";
}

bool TIS_JEBROV_IR_FIFO_USERDES_UTIL::util_equals(const TIS_UTIL*) const
{
    // The FIFO util has no settings, so the argument is not even looked at and any two of them are
    // equal.
    return true;
}

bool TIS_JEBROV_IR_FIFO_USERDES_UTIL::push_string_set(DTM_TCL_REPORT* report,
                                                      const std::vector<std::string*>* str_vector, DTM_NODE* node)
{
    // Although the util has no data, its set-up is not the plain accept: the words and the node go
    // to tis_wolmerkv_push_done with kind 17, which decides the result.
    return tis_wolmerkv_push_done(this, report, str_vector, node, tis_node_enum(17));
}

// --- DQS delay chain ----------------------------------------------------------------------------------

TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL::TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL() : m_dtm_io_type(DTM_NODE_NONE) {}

TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL::TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL_WITH_DELAY_CHAIN_INFO(node, index, nullptr, 0), m_dtm_io_type(DTM_NODE_NONE)
{
}

TIS_UTIL_DESTRUCTOR(TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL)

void TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    // For families without a minimum period this is a no-op: the bus arc keeps its delay, and the
    // node is not even required to be set.
    if (!tis_wolmerkv_has_min_period_family())
        return;
    TIS_ASSERT(m_dtm_node != 0);
    int t7 = 0;
    // A negative setting means that no chain delay applies. The lookup is then skipped and t7
    // stays 0, yet the arc is still written below, with its base delay alone. Setting 0 is a real
    // setting and is looked up.
    const int setting = get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(149));
    if (setting >= 0)
    {
        t7 = tis_wolmerkv_chain_delay(m_dtm_node, 831, setting, in, out);
        // A setting was given but has no delay, so falling back to 0 would hide the error. For
        // setting 5 the text reads "Invalid delay chain. Chain: T7", a tab, then "Setting: 5".
        if (t7 == DTM_ILLEGAL_DELAY)
            TIS_INTERNAL_ERROR(("Invalid delay chain. Chain: T7\tSetting: " + std::to_string(setting)).c_str());
    }
    // The DQS bus arc qualified by the util's side first, then the plain one.
    int dqsin_to_dqsbusout = DTM_ILLEGAL_DELAY;
    if (m_dtm_io_type != DTM_NODE_NONE)
        dqsin_to_dqsbusout =
            m_dtm_node->get_p2p_node_delay(tis_in(558), tis_out(260), tis_dtm_enum(m_dtm_io_type), in, out);
    // Reached with the marker still in place in two cases: the util has no I/O type, or it has one
    // but the node has no arc for it. One of the two lookups must succeed, or the assertion below
    // trips.
    if (dqsin_to_dqsbusout == DTM_ILLEGAL_DELAY)
        dqsin_to_dqsbusout = m_dtm_node->get_p2p_node_delay(tis_in(558), tis_out(260), DTM_NONE, in, out);
    TIS_ASSERT(dqsin_to_dqsbusout != DTM_ILLEGAL_DELAY);
    // With a chain delay of 75 and a base of 200 the arc becomes 275. The write carries no I/O
    // type, so even a base found on the qualified arc ends up on the plain one.
    tis_wolmerkv_write_arc(m_dtm_node, tis_hulm_delay(static_cast<long long>(t7) + dqsin_to_dqsbusout), tis_in(558),
                           tis_out(260), in, out);
}

void TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL\n";
    out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";
    dump_delay_chain_info(out);
}

bool TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    // The I/O type is compared as well as the delay chains because calc_util uses it to choose the
    // base arc: two utils with equal chains can still compute different delays.
    return static_cast<const TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL*>(util)->m_dtm_io_type == m_dtm_io_type &&
           util_delay_chains_equals(util);
}

// --- Output alignment -----------------------------------------------------------------------------------

TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL::TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL()
    : m_dtm_io_type(DTM_NODE_NONE), m_mode_enum(DTM_NODE_NONE), m_driver_enum(DTM_NONE), m_input_ff_clk_enum(DTM_NONE)
{
}

// With both condition fields at DTM_NONE, calc_util does nothing. A new util therefore leaves the
// node's arcs alone until a driver or an input flip-flop clock is filled in.
TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL::TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL_WITH_DELAY_CHAIN_INFO(node, index, nullptr, 0),
      m_dtm_io_type(DTM_NODE_NONE),
      m_mode_enum(DTM_NODE_NONE),
      m_driver_enum(DTM_NONE),
      m_input_ff_clk_enum(DTM_NONE)
{
}

TIS_UTIL_DESTRUCTOR(TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL)

namespace
{
// Reads the arc under the condition and, when it exists, writes it as the plain arc.
template <class IN, class OUT>
void copy_conditioned_arc(DTM_NODE* node, DTM_ENUM condition, IN from, OUT to, DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    // An arc missing under the condition is normal here, so it is skipped without an error and the
    // plain arc keeps its value. This differs from the utils above, which assert that their arcs
    // exist. The delay is copied unchanged, with no chain delay added.
    const int delay = node->get_p2p_node_delay(from, to, condition, in, out);
    if (delay != DTM_ILLEGAL_DELAY)
        tis_wolmerkv_write_arc(node, delay, from, to, in, out);
}
}  // namespace

void TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    // The driver and the input clock are independent conditions, and either, both or neither may
    // be set. Their order does not matter: this block writes arcs from input 20 and the next one
    // arcs from input 7, so they never write the same arc even though both reach buried ports 18
    // and 166.
    if (m_driver_enum != DTM_NONE)
    {
        TIS_ASSERT(m_dtm_node != 0);
        for (int buried : {18, 166})
            copy_conditioned_arc(m_dtm_node, m_driver_enum, tis_in(20), tis_buried(buried), in, out);
        copy_conditioned_arc(m_dtm_node, m_driver_enum, tis_in(20), tis_out(3), in, out);
    }
    if (m_input_ff_clk_enum != DTM_NONE)
    {
        TIS_ASSERT(m_dtm_node != 0);
        // The 20 in this list is a buried port and has nothing to do with input 20 in the block
        // above; tis_in and tis_buried keep the two numberings apart.
        for (int buried : {18, 19, 20, 166})
            copy_conditioned_arc(m_dtm_node, m_input_ff_clk_enum, tis_in(7), tis_buried(buried), in, out);
    }
}

void TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL\n";
    out << "\tm_mode_enum = " << DBS_TRANSLATOR::get_debug_string_name(m_mode_enum) << "\n";
    out << "\tm_driver_enum = " << DBS_TRANSLATOR::get_debug_string_name(m_driver_enum) << "\n";
    out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";
    out << "\tm_input_ff_clk_enum = " << DBS_TRANSLATOR::get_debug_string_name(m_input_ff_clk_enum) << "\n";
    dump_delay_chain_info(out);
}

bool TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL*>(util);
    // The mode and the I/O type are compared although calc_util in this class reads neither, so
    // utils that produce the same arcs can still count as different.
    return other->m_dtm_io_type == m_dtm_io_type && other->m_input_ff_clk_enum == m_input_ff_clk_enum &&
           other->m_driver_enum == m_driver_enum && other->m_mode_enum == m_mode_enum &&
           util_delay_chains_equals(util);
}

bool TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)
{
    // Accepts without reading the words or the node and without calling calc_util, so a scripted
    // set-up leaves the arcs as they are.
    return true;
}

// --- DQS enable control, I/O clock divider ---------------------------------------------------------------

#define TIS_WOLMERKV_IO_TYPE_UTIL_BODY(NAME)                                                        \
    NAME::NAME() = default;                                                                         \
    NAME::NAME(DTM_NODE* node, short index) : TIS_UTIL_WITH_IO_TYPE(node, index, nullptr, 0) {}    \
    TIS_UTIL_DESTRUCTOR(NAME)                                                                    \
    void NAME::dump_util(std::ostream& out)                                                         \
    {                                                                                               \
        out << "\n" << get_index() << " : " #NAME "\n";                                             \
        dump_io_type(out);                                                                          \
    }                                                                                               \
    bool NAME::util_equals(const TIS_UTIL* util) const                                              \
    {                                                                                               \
        return util_io_type_equals(util);                                                           \
    }                                                                                               \
    bool NAME::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)        \
    {                                                                                               \
        return true;                                                                                \
    }
// These two utils carry only the I/O type kept by their base class, which alone decides equality.
// Their set-up accepts any input and changes nothing.
TIS_WOLMERKV_IO_TYPE_UTIL_BODY(TIS_WOLMERKV_DQS_ENABLE_CTRL_UTIL)
TIS_WOLMERKV_IO_TYPE_UTIL_BODY(TIS_WOLMERKV_IO_CLOCK_DIVIDER_UTIL)

// --- Input phase alignment, half-rate input --------------------------------------------------------------

#define TIS_WOLMERKV_SIDE_UTIL_BODY(NAME)                                                           \
    NAME::NAME() : m_dtm_io_type(DTM_NODE_NONE) {}                                                  \
    TIS_UTIL_DESTRUCTOR(NAME)                                                                    \
    void NAME::dump_util(std::ostream& out)                                                         \
    {                                                                                               \
        out << "\n" << get_index() << " : " #NAME "\n";                                             \
        out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n"; \
    }                                                                                               \
    bool NAME::util_equals(const TIS_UTIL* util) const                                              \
    {                                                                                               \
        TIS_ASSERT(util != 0);                                                                      \
        return static_cast<const NAME*>(util)->m_dtm_io_type == m_dtm_io_type;                      \
    }                                                                                               \
    bool NAME::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)        \
    {                                                                                               \
        return true;                                                                                \
    }
TIS_WOLMERKV_SIDE_UTIL_BODY(TIS_WOLMERKV_INPUT_PHASE_ALIGNMENT_UTIL)
TIS_WOLMERKV_SIDE_UTIL_BODY(TIS_WOLMERKV_HALF_RATE_INPUT_UTIL)

#undef TIS_WOLMERKV_CONTROL_BLOCK_UTIL_BODY
#undef TIS_WOLMERKV_PLAIN_UTIL_BODY
#undef TIS_WOLMERKV_LVDS_UTIL_COMMON
#undef TIS_WOLMERKV_IO_TYPE_UTIL_BODY
#undef TIS_WOLMERKV_SIDE_UTIL_BODY
