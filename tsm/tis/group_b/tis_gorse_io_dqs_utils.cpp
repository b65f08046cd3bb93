// The group-B DQS, DLL and delay-chain utils.
#include <string>

#include "dbs_translator.h"
#include "ombrel_internal_error.h"
#include "tis_family_classes.h"
#include "tis_gorse_io_util.h"
#include "tis_gorse_io_util_common.h"
#include "tis_util_bodies.h"

namespace
{
// The delay of a chain setting of the strobe pad: 0 when absent or negative; a setting the model
// has no delay for is a fatal internal error.
int strobe_chain_delay(const TIS_UTIL_WITH_DELAY_CHAIN_INFO* util, const DTM_NODE* node, int key, int kind,
                       const char* name, DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    // The last argument is left at its default of 0, so an unset chain adds nothing to the
    // caller's sum. Only a stored setting of 0 or more reaches the model lookup and can come back
    // as DTM_ILLEGAL_DELAY.
    const int delay = tis_gorse_io_chain_delay(util, node, key, kind, in, out);
    if (delay == DTM_ILLEGAL_DELAY)
    {
        // The text is held in a named string so that the pointer from c_str() stays valid while
        // the error is raised. The setting is read again because the lookup returned only the
        // failed delay.
        const std::string text =
            tis_gorse_io_invalid_chain(name, util->get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(key)));
        TIS_INTERNAL_ERROR(text.c_str());
    }
    return delay;
}
}  // namespace

// --- DQS delay chain -------------------------------------------------------------------------------

TIS_GORSE_DQS_DELAY_CHAIN_UTIL::TIS_GORSE_DQS_DELAY_CHAIN_UTIL() : m_dtm_io_type(DTM_NODE_NONE) {}

// The base class gets no further data here. The delay chain settings are filled in later, and an
// absent setting counts as zero delay in calc_util.
TIS_GORSE_DQS_DELAY_CHAIN_UTIL::TIS_GORSE_DQS_DELAY_CHAIN_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL_WITH_DELAY_CHAIN_INFO(node, index, nullptr, 0), m_dtm_io_type(DTM_NODE_NONE)
{
}

TIS_UTIL_DESTRUCTOR(TIS_GORSE_DQS_DELAY_CHAIN_UTIL)

void TIS_GORSE_DQS_DELAY_CHAIN_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    // The node must be set before the calculation. The calculator's visit sets it twice, first to
    // the MIN tree and then to the whole clone, and calculates once for each.
    TIS_ASSERT(m_dtm_node != 0);
    // Keys 149 and 304 are the ones set_dqs_delay_chain_state stores. The numbers 831 and 1043
    // name the chain nodes in which the stored settings are looked up.
    const int t7 = strobe_chain_delay(this, m_dtm_node, 149, 831, "T7", in, out);
    const int t7_fine = strobe_chain_delay(this, m_dtm_node, 304, 1043, "T7_FINE", in, out);
    // The arc is looked up first under the util's own I/O type as its condition. A model that has
    // no such conditional arc is asked again with DTM_NONE.
    int dqsin_to_dqsbusout =
        m_dtm_node->get_p2p_node_delay(tis_in(558), tis_out(260), static_cast<DTM_ENUM>(m_dtm_io_type), in, out);
    if (dqsin_to_dqsbusout == DTM_ILLEGAL_DELAY)
        dqsin_to_dqsbusout = m_dtm_node->get_p2p_node_delay(tis_in(558), tis_out(260), DTM_NONE, in, out);
    // The check comes after both lookups. DTM_ILLEGAL_DELAY is a marker and not a delay, so
    // letting it into the sum below would store a plausible but false number.
    TIS_ASSERT(dqsin_to_dqsbusout != DTM_ILLEGAL_DELAY);
    // The first operand is widened to long long, so the whole sum is formed in 64 bits before
    // tis_hulm_delay turns it into the stored delay. With a coarse chain of 120, a fine chain of
    // 15 and a base arc of 300, the arc becomes 435. The sum goes back to the pins the base was
    // read from, so each clone is to be calculated once for a transition pair.
    tis_gorse_io_store_arc(m_dtm_node, tis_hulm_delay(static_cast<long long>(t7_fine) + dqsin_to_dqsbusout + t7),
                           tis_in(558), tis_out(260), in, out);
}

void TIS_GORSE_DQS_DELAY_CHAIN_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_GORSE_DQS_DELAY_CHAIN_UTIL\n";
    out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";
    dump_delay_chain_info(out);
}

// Two utils may share one timing node only when both inputs of calc_util agree: the I/O type used
// as the arc condition and the chain settings. The cast is unchecked, so the caller must pass a
// util of this same type.
bool TIS_GORSE_DQS_DELAY_CHAIN_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    return static_cast<const TIS_GORSE_DQS_DELAY_CHAIN_UTIL*>(util)->m_dtm_io_type == m_dtm_io_type &&
           util_delay_chains_equals(util);
}

// --- DQS enable ------------------------------------------------------------------------------------

TIS_GORSE_DQS_ENABLE_UTIL::TIS_GORSE_DQS_ENABLE_UTIL() = default;

TIS_GORSE_DQS_ENABLE_UTIL::TIS_GORSE_DQS_ENABLE_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL_WITH_DELAY_CHAIN_INFO(node, index, nullptr, 0)
{
}

TIS_UTIL_DESTRUCTOR(TIS_GORSE_DQS_ENABLE_UTIL)

void TIS_GORSE_DQS_ENABLE_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    TIS_ASSERT(m_dtm_node != 0);
    // Keys 156 and 302 are filled by set_dqs_enable_state. When the strobe pad was not found both
    // are absent, and the stored arc equals the base delay.
    const int t11 = strobe_chain_delay(this, m_dtm_node, 156, 835, "T11", in, out);
    const int t11_fine = strobe_chain_delay(this, m_dtm_node, 302, 1046, "T11_FINE", in, out);
    // This arc has no I/O type condition, so one lookup with DTM_NONE is enough and a missing arc
    // is fatal at once.
    const int dqsenable_to_ff = m_dtm_node->get_p2p_node_delay(tis_in(560), tis_buried(28), DTM_NONE, in, out);
    TIS_ASSERT(dqsenable_to_ff != DTM_ILLEGAL_DELAY);
    // The sum is formed in 64 bits as for the strobe delay chain and replaces the delay between
    // the same two pins. A coarse chain of 80, a fine chain of 5 and a base of 200 give 285.
    tis_gorse_io_store_arc(m_dtm_node, tis_hulm_delay(static_cast<long long>(t11_fine) + dqsenable_to_ff + t11),
                           tis_in(560), tis_buried(28), in, out);
}

void TIS_GORSE_DQS_ENABLE_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_GORSE_DQS_ENABLE_UTIL\n";
    dump_delay_chain_info(out);
}

bool TIS_GORSE_DQS_ENABLE_UTIL::util_equals(const TIS_UTIL* util) const
{
    // The chain settings are the only state of the util that calc_util reads besides its node, so
    // they alone decide whether two utils are equal.
    return util_delay_chains_equals(util);
}

// --- DQS enable control and I/O clock divider ------------------------------------------------------

#define TIS_GORSE_SIDE_BLOCK_UTIL_BODY(NAME)                                                  \
    NAME::NAME() = default;                                                                   \
    NAME::NAME(DTM_NODE* node, short index) : TIS_UTIL_WITH_IO_TYPE(node, index, nullptr, 0) \
    {                                                                                         \
    }                                                                                         \
    TIS_UTIL_DESTRUCTOR(NAME)                                                                  \
    void NAME::dump_util(std::ostream& out)                                                   \
    {                                                                                         \
        out << "\n" << get_index() << " : " #NAME "\n";                                       \
        dump_io_type(out);                                                                    \
    }                                                                                         \
    bool NAME::util_equals(const TIS_UTIL* util) const                                        \
    {                                                                                         \
        TIS_ASSERT(util != 0);                                                                \
        return util_io_type_equals(util);                                                     \
    }                                                                                         \
    bool NAME::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)  \
    {                                                                                         \
        return true;                                                                          \
    }
// For both blocks the side is the whole state: it is what the dump shows and what equality
// compares, so atoms on the same side can share a util. Scripted words are accepted without being
// read.
TIS_GORSE_SIDE_BLOCK_UTIL_BODY(TIS_GORSE_DQS_ENABLE_CTRL_UTIL)
TIS_GORSE_SIDE_BLOCK_UTIL_BODY(TIS_GORSE_IO_CLOCK_DIVIDER_UTIL)
#undef TIS_GORSE_SIDE_BLOCK_UTIL_BODY

// --- Blocks that share one node ----------------------------------------------------------------------

#define TIS_GORSE_SHARED_BLOCK_UTIL_BODY(NAME, ACCEPT)                                       \
    NAME::NAME() = default;                                                                  \
    TIS_UTIL_DESTRUCTOR(NAME)                                                                 \
    void NAME::dump_util(std::ostream& out)                                                  \
    {                                                                                        \
        out << "\n" << get_index() << " : " #NAME "\n";                                      \
    }                                                                                        \
    bool NAME::util_equals(const TIS_UTIL*) const                                            \
    {                                                                                        \
        return true;                                                                         \
    }                                                                                        \
    bool NAME::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*) \
    {                                                                                        \
        return ACCEPT;                                                                       \
    }
TIS_GORSE_SHARED_BLOCK_UTIL_BODY(TIS_GORSE_DLL_UTIL, false)
TIS_GORSE_SHARED_BLOCK_UTIL_BODY(TIS_GORSE_DLL_OFFSET_CTRL_UTIL, false)
TIS_GORSE_SHARED_BLOCK_UTIL_BODY(TIS_GORSE_DELAY_CHAIN_UTIL, true)
TIS_GORSE_SHARED_BLOCK_UTIL_BODY(TIS_GORSE_IO_CONFIG_UTIL, true)
TIS_GORSE_SHARED_BLOCK_UTIL_BODY(TIS_GORSE_DQS_CONFIG_UTIL, true)
#undef TIS_GORSE_SHARED_BLOCK_UTIL_BODY
