// The group-B DDIO register utils: input (gorse and marbeck atoms), output and output enable.
#include <functional>
#include <string>

#include "cfg.h"
#include "dbs_translator.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_common_util.h"
#include "tis_family_classes.h"
#include "tis_gorse_io_util.h"
#include "tis_gorse_io_util_common.h"
#include "tis_util_bodies.h"

namespace
{
// This is the same input port that the marbeck and output arc lists write as a bare 7 through
// tis_in, so a change here has to be matched there.
constexpr DB_INPUT_PORT_TYPE DB_CLOCK = static_cast<DB_INPUT_PORT_TYPE>(7);
// Used as the condition of a lookup, never of a store: the delay found under it is written back
// through tis_gorse_io_store_arc, which is given no condition, so that the later unconditional
// reads pick it up.
constexpr DTM_ENUM HALF_RATE_CONDITION = static_cast<DTM_ENUM>(958);

// The no-transition pair of the pad chains, which do not depend on the transition.
constexpr DTM_NODE_ENUM NO_TRANSITION = DTM_NODE_NONE;

// Reads an arc, adds `adder` and writes it back (set, else add); a missing arc and a failed add
// are fatal internal errors with the given texts.
template <class IN, class OUT>
void lengthen_arc(DTM_NODE* node, IN from, OUT to, long long adder, DTM_NODE_ENUM in, DTM_NODE_ENUM out,
                  const char* missing, const char* add_failed)
{
    // The read is unconditional, so it sees whatever calc_util stored for the same arc a moment
    // earlier. Any replacement of an arc therefore has to happen before this call. Calling it
    // twice for one arc adds twice: 300 with an adder of 50 becomes 350, then 400.
    const int p2p_delay = node->get_p2p_node_delay(from, to, DTM_NONE, in, out);
    // The test has to precede the addition, because the illegal marker plus an adder would look
    // like an ordinary delay.
    if (p2p_delay == DTM_ILLEGAL_DELAY)
        TIS_INTERNAL_ERROR(missing);
    // The adder is a long long, so the sum is formed in the wider type and tis_hulm_delay receives
    // it before it is narrowed to a delay.
    if (!tis_gorse_io_store_arc(node, tis_hulm_delay(p2p_delay + adder), from, to, in, out))
        TIS_INTERNAL_ERROR(add_failed);
}

// With the clock from the DQS bus the DQS-bus clock arcs (377) become the clock's.
void copy_dqs_clock_arcs(DTM_NODE* node, DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    // These are the end points that the clock arcs of the input utils lead to. The gorse util
    // lengthens 28, 158 and 159 afterwards, as does the marbeck one; 160 is copied but gets no
    // chain delay in either.
    for (int dest : {28, 158, 159, 160})
    {
        const int p2p_delay = node->get_p2p_node_delay(tis_in(377), tis_buried(dest), DTM_NONE, in, out);
        // A model without this DQS arc is accepted: the clock keeps its own arc to that
        // destination, and the remaining destinations are still tried.
        if (p2p_delay == DTM_ILLEGAL_DELAY)
            continue;
        if (!tis_gorse_io_store_arc(node, p2p_delay, DB_CLOCK, tis_buried(dest), in, out))
            TIS_INTERNAL_ERROR("m_dtm_node->add_p2p_node_delay(p2p_delay, DB_CLOCK, dest[i], DTM_NONE, dtm_rise_or_fall_input, dtm_rise_or_fall_output) == true");
    }
}

// The delay of the output chain (lookup 1016, setting 306); DTM_ILLEGAL_DELAY when the setting is
// absent or negative or the model has no delay for it.
int output_chain_delay(const TIS_UTIL_WITH_DELAY_CHAIN_INFO* util, const DTM_NODE* node, DTM_NODE_ENUM in,
                       DTM_NODE_ENUM out)
{
    // The illegal value is passed as the fallback, so both callers can tell "no chain" from a
    // chain of zero delay and return before touching the clock arcs.
    return tis_gorse_io_chain_delay(util, node, 306, 1016, in, out, DTM_ILLEGAL_DELAY);
}

// The pad chain of a setting, read without transitions; an absent setting reads index -1.
int pad_chain_delay(const TIS_UTIL_WITH_DELAY_CHAIN_INFO* util, const DTM_NODE* node, int key, int kind)
{
    const int setting = util->get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(key));
    // Because no transition enters the lookup, the check made at "DONE" holds for whichever
    // transition pair calc_util is later run with.
    return node->get_delay_chain_node_delay(tis_dtm_enum(kind), setting, NO_TRANSITION, NO_TRANSITION);
}

// The set-up of the four registers: "DONE" (refused without a node or with a chain the model
// lacks, as `invalid_chain` tells), "PADTYPE <node kind>" (the node (172, block) below the given
// node), "DELAYCHAIN..." to the base.
bool push_ddio(TIS_UTIL_WITH_DELAY_CHAIN_INFO* util, DTM_NODE_ENUM* io_type, DTM_TCL_REPORT* report,
               const std::vector<std::string*>* str_vector, DTM_NODE* node, int block,
               const std::function<std::string()>& invalid_chain)
{
    // The arguments are checked before str_vector is dereferenced below.
    tis_hulm_check_push_arguments(report, str_vector, node);
    const std::string* first = tis_hulm_word(*str_vector, 0);
    // Without a first word the push fails, and no refusal text is added at this point.
    if (first == nullptr)
        return false;
    if (*first == "DONE")
    {
        // This comes before invalid_chain because the chain checks of the input utils look up
        // delays through the node.
        if (util->get_dtm_timing_node() == nullptr)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        // The output and output enable utils pass an empty function, and calling an empty
        // std::function throws, hence the test. An empty text means that nothing was found to
        // refuse.
        const std::string text = invalid_chain ? invalid_chain() : std::string();
        if (!text.empty())
            return tis_hulm_refuse(report, text);
        // The computation starts after the checks, since calc_util of the input utils asserts on
        // the same chains that invalid_chain reports. A bad setting thus ends as a refusal with a
        // text instead of a failed assertion.
        TIS_COMMON_UTIL::calc_util_all_transitions(util);
        return true;
    }
    const std::string* second = tis_hulm_word(*str_vector, 1);
    // "PADTYPE" without a second word does not enter this branch. It does not match "DELAYCHAIN"
    // either, so it ends in the refusal at the bottom.
    if (*first == "PADTYPE" && second != nullptr)
    {
        // The kind is resolved before the node is taken, so an unknown word leaves both the util
        // and its io type as they were.
        const DTM_NODE_ENUM type = tis_gorse_io_node_kind(*second);
        if (type == DTM_NODE_NONE)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        // The io type is written after the node has been accepted; if taking the node fails, the
        // previous type stays.
        if (!tis_gorse_io_take_node(util, report, node->get_node(tis_node_enum(172), tis_node_enum(block))))
            return false;
        *io_type = type;
        return true;
    }
    // This compares the first 10 characters, the length of "DELAYCHAIN", so longer words with that
    // prefix match as well, while a shorter word simply compares unequal. The base class is named
    // explicitly because a plain virtual call would land in the override, which calls push_ddio
    // again, and would recurse without end.
    if (first->compare(0, 10, "DELAYCHAIN") == 0)
        return util->TIS_UTIL_WITH_DELAY_CHAIN_INFO::push_string_set(report, str_vector, node);
    return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
}

bool ddio_delay_chain_assertion_disabled()
{
    // The switch is read on the first call and kept for the rest of the process, so the check at
    // "DONE" and the later calc_util act on the same answer.
    static const bool value = cfg_is_on_once("tis_disable_ddio_delay_chain_assertion", true);
    return value;
}
}  // namespace

// --- DDIO input ----------------------------------------------------------------------------------

TIS_GORSE_DDIO_IN_UTIL::TIS_GORSE_DDIO_IN_UTIL() : m_dtm_io_type(DTM_NODE_NONE), m_is_clk_from_dqs(false) {}

TIS_GORSE_DDIO_IN_UTIL::TIS_GORSE_DDIO_IN_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL_WITH_DELAY_CHAIN_INFO(node, index, nullptr, 0), m_dtm_io_type(DTM_NODE_NONE), m_is_clk_from_dqs(false)
{
}

TIS_UTIL_DESTRUCTOR(TIS_GORSE_DDIO_IN_UTIL)

void TIS_GORSE_DDIO_IN_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    TIS_ASSERT(m_dtm_node != 0);
    // The copy has to come first, so that the chain delays are added to the copied arcs. With 400
    // from port 377 to 28 and a t8_1 delay of 30, the clock arc to 28 ends at 430; in the other
    // order the copy would overwrite the sum and leave 400.
    if (m_is_clk_from_dqs)
        copy_dqs_clock_arcs(m_dtm_node, in, out);
    // Setting 150 delays the arcs into 158 and 159, setting 151 those into 28. Both are looked up
    // in the same chain kind, 832, which has to agree with the kind checked in push_string_set.
    const int t8_0_delay = pad_chain_delay(this, m_dtm_node, 150, 832);
    const int t8_1_delay = pad_chain_delay(this, m_dtm_node, 151, 832);
    // The "DONE" branch has already refused a setting for which either lookup is illegal, so these
    // hold when the computation is started from there.
    TIS_ASSERT(t8_0_delay != DTM_ILLEGAL_DELAY);
    TIS_ASSERT(t8_1_delay != DTM_ILLEGAL_DELAY);
    const struct
    {
        DB_INPUT_PORT_TYPE from;
        int to;
        int adder;
    } arcs[] = {{DB_CLOCK, 28, t8_1_delay}, {DB_CLOCK, 158, t8_0_delay}, {DB_CLOCK, 159, t8_0_delay},
                {tis_in(552), 28, t8_1_delay}};
    // Each listed arc must exist in the model, because lengthen_arc treats a missing one as fatal.
    // Ports 7 and 552 both reach 28 and receive the same t8_1 delay there.
    for (const auto& arc : arcs)
        lengthen_arc(m_dtm_node, arc.from, tis_buried(arc.to), arc.adder, in, out, "p2p_delay != DTM_ILLEGAL_DELAY",
                     "m_dtm_node->add_p2p_node_delay(p2p_delay+dc_delay[i], src[i], dest[i], DTM_NONE, dtm_rise_or_fall_input, dtm_rise_or_fall_output) == true");
}

void TIS_GORSE_DDIO_IN_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " :TIS_GORSE_DDIO_IN_UTIL\n";
    out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";
    out << "\tm_is_clk_from_dqs = " << (m_is_clk_from_dqs ? 1 : 0) << "\n";
    dump_delay_chain_info(out);
}

bool TIS_GORSE_DDIO_IN_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    // The cast is unchecked: the caller must pass a util of this same class. The node and the
    // index take no part in the comparison written here.
    const auto* other = static_cast<const TIS_GORSE_DDIO_IN_UTIL*>(util);
    return m_dtm_io_type == other->m_dtm_io_type && m_is_clk_from_dqs == other->m_is_clk_from_dqs &&
           util_delay_chains_equals(util);
}

bool TIS_GORSE_DDIO_IN_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                             DTM_NODE* node)
{
    // The lambda reads m_dtm_node when it is called, not when it is created, so it sees the node
    // that an earlier "PADTYPE" has put in place.
    return push_ddio(this, &m_dtm_io_type, report, str_vector, node, 165, [this] {
        for (const auto& [key, name] : {std::pair<int, const char*>{150, "t8_0"}, std::pair<int, const char*>{151, "t8_1"}})
        {
            // The first illegal chain ends the check, so if both are missing the refusal names
            // t8_0.
            if (pad_chain_delay(this, m_dtm_node, key, 832) == DTM_ILLEGAL_DELAY)
                return tis_gorse_io_invalid_chain(name, get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(key)));
        }
        return std::string();
    });
}

// --- Marbeck DDIO input ------------------------------------------------------------------------------

TIS_MARBECK_DDIO_IN_UTIL::TIS_MARBECK_DDIO_IN_UTIL()
    : m_dtm_io_type(DTM_NODE_NONE), m_is_clk_from_dqs(false), m_is_regout_driving_resync_ff_only(false)
{
}

TIS_MARBECK_DDIO_IN_UTIL::TIS_MARBECK_DDIO_IN_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL_WITH_DELAY_CHAIN_INFO(node, index, nullptr, 0),
      m_dtm_io_type(DTM_NODE_NONE),
      m_is_clk_from_dqs(false),
      m_is_regout_driving_resync_ff_only(false)
{
}

TIS_UTIL_DESTRUCTOR(TIS_MARBECK_DDIO_IN_UTIL)

namespace
{
// The four pad chains of the marbeck DDIO input, in the order they are read.
struct MARBECK_CHAIN
{
    // The number of the setting that holds the chain's index.
    int key;
    // The chain kind in which that index is looked up. The two data chains share kind 277 and
    // differ in their setting; the two clock chains differ in both.
    int kind;
    // Printed by calc_util when the chain is missing and the assertion is disabled.
    const char* trace;
    // The name given to the refusal text at "DONE".
    const char* name;
};
constexpr MARBECK_CHAIN MARBECK_DATAHI{294, 277, "Cannot find PAD_TO_INPUT_REG_DELAY_CHAIN for DATAHI", "DATAHI"};
constexpr MARBECK_CHAIN MARBECK_DATALO{296, 277, "Cannot find PAD_TO_INPUT_REG_DELAY_CHAIN for DATALO", "DATALO"};
constexpr MARBECK_CHAIN MARBECK_CLKLO{18, 286, "Cannot find NDQS_LOCAL_CLOCK for CLKLO", "CLKLO"};
constexpr MARBECK_CHAIN MARBECK_CLKHI{17, 285, "Cannot find DQS_LOCAL_CLOCK for CLKHI", "CLKHI"};
}  // namespace

void TIS_MARBECK_DDIO_IN_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    TIS_ASSERT(m_dtm_node != 0);
    // The arcs from the registers to the output ports exist under two conditions, and the flag
    // decides which variant becomes the unconditional one.
    const DTM_ENUM condition = m_is_regout_driving_resync_ff_only ? HALF_RATE_CONDITION : static_cast<DTM_ENUM>(957);
    const int regouthi_delay =
        m_dtm_node->get_p2p_node_delay(tis_buried(158), tis_out(510), condition, in, out);
    const int regoutlo_delay =
        m_dtm_node->get_p2p_node_delay(tis_buried(159), tis_out(509), condition, in, out);
    // The two delays are replaced together or not at all. If the model has just one of them under
    // this condition, both outputs keep their present arcs, so the high and low paths do not mix
    // variants.
    if (regouthi_delay != DTM_ILLEGAL_DELAY && regoutlo_delay != DTM_ILLEGAL_DELAY)
    {
        if (!tis_gorse_io_store_arc(m_dtm_node, regouthi_delay, tis_buried(158), tis_out(510), in, out))
            TIS_INTERNAL_ERROR("m_dtm_node->add_p2p_node_delay(regouthi_delay, ::DB_HIGH_DFF, ::DB_REG_OUT_HIGH, DTM_NONE, dtm_rise_or_fall_input, dtm_rise_or_fall_output) == true");
        if (!tis_gorse_io_store_arc(m_dtm_node, regoutlo_delay, tis_buried(159), tis_out(509), in, out))
            TIS_INTERNAL_ERROR("m_dtm_node->add_p2p_node_delay(regoutlo_delay, ::DB_LOW_DFF, ::DB_REG_OUT_LOW, DTM_NONE, dtm_rise_or_fall_input, dtm_rise_or_fall_output) == true");
    }
    // As in the gorse util, this must precede the lengthening below, which reads the clock arcs
    // again and adds clkhi or clklo to them.
    if (m_is_clk_from_dqs)
        copy_dqs_clock_arcs(m_dtm_node, in, out);

    auto chain = [this](const MARBECK_CHAIN& c) {
        const int delay = pad_chain_delay(this, m_dtm_node, c.key, c.kind);
        // With the assertion disabled a missing chain counts as 0, so its arcs are still read and
        // stored but keep their length. Otherwise the illegal value is passed on for the
        // assertions below to catch.
        if (delay == DTM_ILLEGAL_DELAY && ddio_delay_chain_assertion_disabled())
        {
            tis_debug_printf("%s", c.trace);
            return 0;
        }
        return delay;
    };
    const int datahi_delay = chain(MARBECK_DATAHI);
    const int datalo_delay = chain(MARBECK_DATALO);
    const int clklo_delay = chain(MARBECK_CLKLO);
    const int clkhi_delay = chain(MARBECK_CLKHI);
    // With the assertion disabled these cannot fail, because the lambda has already turned each
    // illegal value into 0.
    TIS_ASSERT(datahi_delay != DTM_ILLEGAL_DELAY);
    TIS_ASSERT(datalo_delay != DTM_ILLEGAL_DELAY);
    TIS_ASSERT(clkhi_delay != DTM_ILLEGAL_DELAY);
    TIS_ASSERT(clklo_delay != DTM_ILLEGAL_DELAY);
    // The data port 20 takes the high chain into 158 and the low chain into 28. Ports 7 and 552
    // are treated alike: clkhi into 158 and 159, clklo into 28. For example, with clkhi 25 an arc
    // of 200 from 7 to 159 becomes 225.
    const struct
    {
        int from;
        int to;
        int adder;
    } arcs[] = {{20, 158, datahi_delay},  {20, 28, datalo_delay},   {7, 158, clkhi_delay},
                {7, 159, clkhi_delay},    {7, 28, clklo_delay},     {552, 158, clkhi_delay},
                {552, 159, clkhi_delay},  {552, 28, clklo_delay}};
    for (const auto& arc : arcs)
        lengthen_arc(m_dtm_node, tis_in(arc.from), tis_buried(arc.to), arc.adder, in, out,
                     "p2p_delay != DTM_ILLEGAL_DELAY",
                     "m_dtm_node->add_p2p_node_delay(p2p_delay+dc_delay[i], src[i], dest[i], DTM_NONE, dtm_rise_or_fall_input, dtm_rise_or_fall_output) == true");
}

void TIS_MARBECK_DDIO_IN_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " :TIS_MARBECK_DDIO_IN_UTIL\n";
    out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";
    out << "\tm_is_clk_from_dqs = " << (m_is_clk_from_dqs ? 1 : 0) << "\n";
    out << "\tm_is_regout_driving_resync_ff_only" << (m_is_regout_driving_resync_ff_only ? 1 : 0) << "\n";
    dump_delay_chain_info(out);
}

bool TIS_MARBECK_DDIO_IN_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_MARBECK_DDIO_IN_UTIL*>(util);
    return m_dtm_io_type == other->m_dtm_io_type && m_is_clk_from_dqs == other->m_is_clk_from_dqs &&
           m_is_regout_driving_resync_ff_only == other->m_is_regout_driving_resync_ff_only &&
           util_delay_chains_equals(util);
}

bool TIS_MARBECK_DDIO_IN_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                               DTM_NODE* node)
{
    return push_ddio(this, &m_dtm_io_type, report, str_vector, node, 165, [this] {
        // Nothing is refused here in that mode because calc_util then accepts missing chains as 0.
        // The two places must test the same switch, or a setting accepted here would fail the
        // assertions there.
        if (ddio_delay_chain_assertion_disabled())
            return std::string();
        // The order decides which name is reported when several chains are missing. The kind and
        // setting come from the same constants that calc_util uses, so the check and the
        // computation cannot drift apart.
        for (const MARBECK_CHAIN& c : {MARBECK_DATAHI, MARBECK_DATALO, MARBECK_CLKHI, MARBECK_CLKLO})
        {
            if (pad_chain_delay(this, m_dtm_node, c.key, c.kind) == DTM_ILLEGAL_DELAY)
                return tis_gorse_io_invalid_chain(c.name, get_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(c.key)));
        }
        return std::string();
    });
}

// --- DDIO output -------------------------------------------------------------------------------------

TIS_GORSE_DDIO_OUT_UTIL::TIS_GORSE_DDIO_OUT_UTIL()
    : m_dtm_io_type(DTM_NODE_NONE), m_dtm_ddio_out_type(DTM_NODE_NONE), m_is_datain_driven_by_half_rate_ddio_out(false)
{
}

TIS_GORSE_DDIO_OUT_UTIL::TIS_GORSE_DDIO_OUT_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL_WITH_DELAY_CHAIN_INFO(node, index, nullptr, 0),
      m_dtm_io_type(DTM_NODE_NONE),
      m_dtm_ddio_out_type(DTM_NODE_NONE),
      m_is_datain_driven_by_half_rate_ddio_out(false)
{
}

TIS_UTIL_DESTRUCTOR(TIS_GORSE_DDIO_OUT_UTIL)

void TIS_GORSE_DDIO_OUT_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    TIS_ASSERT(m_dtm_node != 0);
    // This replaces the data arcs into 158 and 159 by their half-rate variants. It stands before
    // the chain lookup because that may return early, and the replacement must take effect even
    // without an output chain.
    if (m_is_datain_driven_by_half_rate_ddio_out)
    {
        const int ddio_hi_delay =
            m_dtm_node->get_p2p_node_delay(tis_in(551), tis_buried(158), HALF_RATE_CONDITION, in, out);
        // Here a missing half-rate arc is fatal, unlike in the output enable util, which goes on
        // with the arc it has.
        if (ddio_hi_delay == DTM_ILLEGAL_DELAY)
            TIS_INTERNAL_ERROR("Cannot find DATAINHI DDIO delay");
        if (!tis_gorse_io_store_arc(m_dtm_node, ddio_hi_delay, tis_in(551), tis_buried(158), in, out))
            TIS_INTERNAL_ERROR("m_dtm_node->add_p2p_node_delay(ddio_hi_delay, DB_DDIO_DATAIN_HIGH, DB_HIGH_DFF, DTM_NONE, dtm_rise_or_fall_input, dtm_rise_or_fall_output)");
        const int ddio_lo_delay =
            m_dtm_node->get_p2p_node_delay(tis_in(550), tis_buried(159), HALF_RATE_CONDITION, in, out);
        if (ddio_lo_delay == DTM_ILLEGAL_DELAY)
            TIS_INTERNAL_ERROR("Cannot find DATAINLO DDIO delay");
        if (!tis_gorse_io_store_arc(m_dtm_node, ddio_lo_delay, tis_in(550), tis_buried(159), in, out))
            TIS_INTERNAL_ERROR("m_dtm_node->add_p2p_node_delay(ddio_lo_delay, DB_DDIO_DATAIN_LOW, DB_LOW_DFF, DTM_NONE, dtm_rise_or_fall_input, dtm_rise_or_fall_output)");
    }
    const int dc_delay = output_chain_delay(this, m_dtm_node, in, out);
    // No usable chain means there is nothing to add, and the clock arcs are left as they are. A
    // chain with a legal delay of 0 does go on, and then each arc below must exist.
    if (dc_delay == DTM_ILLEGAL_DELAY)
        return;
    // Each register has two clock arcs, one from its own port (581 for 158, 582 for 159) and one
    // from the shared port 7. Both get the full chain delay: with a chain of 40, an arc of 210
    // becomes 250. The data arcs from 551 and 550 are not lengthened.
    for (const auto& [from, to] : {std::pair<int, int>{581, 158}, {7, 158}, {582, 159}, {7, 159}})
        lengthen_arc(m_dtm_node, tis_in(from), tis_buried(to), dc_delay, in, out,
                     "Cannot find one of the clock delays of DDIO_OUT",
                     "m_dtm_node->add_p2p_node_delay(clk_delay+dc_delay, iport[i], bport[i], DTM_NONE, dtm_rise_or_fall_input, dtm_rise_or_fall_output)");
    // The arcs that go straight to output port 3 are lengthened by the same amount, so they stay
    // in step with the clock arcs into the registers. They need a separate loop because the
    // destination is an output port rather than a buried node.
    for (int from : {583, 7})
        lengthen_arc(m_dtm_node, tis_in(from), tis_out(3), dc_delay, in, out,
                     "Cannot find one of the clock delays of DDIO_OUT",
                     "m_dtm_node->add_p2p_node_delay(clk_delay+dc_delay, iport2[i], oport[i], DTM_NONE, dtm_rise_or_fall_input, dtm_rise_or_fall_output)");
}

void TIS_GORSE_DDIO_OUT_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " :TIS_GORSE_DDIO_OUT_UTIL\n";
    out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";
    out << "\tm_dtm_ddio_out_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_ddio_out_type) << "\n";
    out << "\tm_is_datain_driven_by_half_rate_ddio_out = " << (m_is_datain_driven_by_half_rate_ddio_out ? 1 : 0)
        << "\n";
}

bool TIS_GORSE_DDIO_OUT_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_GORSE_DDIO_OUT_UTIL*>(util);
    return m_dtm_io_type == other->m_dtm_io_type && m_dtm_ddio_out_type == other->m_dtm_ddio_out_type &&
           m_is_datain_driven_by_half_rate_ddio_out == other->m_is_datain_driven_by_half_rate_ddio_out;
}

bool TIS_GORSE_DDIO_OUT_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                              DTM_NODE* node)
{
    // A chain the model lacks adds nothing: no setting refuses the computation.
    return push_ddio(this, &m_dtm_io_type, report, str_vector, node, 166, {});
}

// --- DDIO output enable --------------------------------------------------------------------------------

TIS_GORSE_DDIO_OE_UTIL::TIS_GORSE_DDIO_OE_UTIL()
    : m_dtm_io_type(DTM_NODE_NONE), m_is_datain_driven_by_half_rate_ddio_out(false)
{
}

TIS_GORSE_DDIO_OE_UTIL::TIS_GORSE_DDIO_OE_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL_WITH_DELAY_CHAIN_INFO(node, index, nullptr, 0),
      m_dtm_io_type(DTM_NODE_NONE),
      m_is_datain_driven_by_half_rate_ddio_out(false)
{
}

TIS_UTIL_DESTRUCTOR(TIS_GORSE_DDIO_OE_UTIL)

void TIS_GORSE_DDIO_OE_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    TIS_ASSERT(m_dtm_node != 0);
    if (m_is_datain_driven_by_half_rate_ddio_out)
    {
        // A model without the half-rate arc keeps the arc's own delay.
        const int ddio_delay =
            m_dtm_node->get_p2p_node_delay(tis_in(22), tis_buried(158), HALF_RATE_CONDITION, in, out);
        // The first test guards the second: an illegal delay is never stored, and the error is
        // raised just when a found delay could not be written.
        if (ddio_delay != DTM_ILLEGAL_DELAY &&
            !tis_gorse_io_store_arc(m_dtm_node, ddio_delay, tis_in(22), tis_buried(158), in, out))
            TIS_INTERNAL_ERROR("m_dtm_node->add_p2p_node_delay(ddio_delay, DB_OUTPUT_ENABLE, DB_HIGH_DFF, DTM_NONE, dtm_rise_or_fall_input, dtm_rise_or_fall_output)");
    }
    // Unlike the pad chains of the input utils, this delay is looked up with the transition pair,
    // so it may differ from one calc_util call to the next.
    const int dc_delay = output_chain_delay(this, m_dtm_node, in, out);
    if (dc_delay == DTM_ILLEGAL_DELAY)
        return;
    // All three arcs start at the clock, and a missing one is fatal once a chain delay exists. The
    // data arc from port 22 into 158, replaced above, is not changed here.
    for (int to : {158, 159, 160})
        lengthen_arc(m_dtm_node, DB_CLOCK, tis_buried(to), dc_delay, in, out,
                     "Cannot find one of the clock delays of DDIO_OE",
                     "m_dtm_node->add_p2p_node_delay(clk_delay+dc_delay, iport[i], bport[i], DTM_NONE, dtm_rise_or_fall_input, dtm_rise_or_fall_output)");
}

void TIS_GORSE_DDIO_OE_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " :TIS_GORSE_DDIO_OE_UTIL\n";
    out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";
    out << "\tm_is_datain_driven_by_half_rate_ddio_out = " << (m_is_datain_driven_by_half_rate_ddio_out ? 1 : 0)
        << "\n";
}

bool TIS_GORSE_DDIO_OE_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_GORSE_DDIO_OE_UTIL*>(util);
    return m_dtm_io_type == other->m_dtm_io_type &&
           m_is_datain_driven_by_half_rate_ddio_out == other->m_is_datain_driven_by_half_rate_ddio_out;
}

bool TIS_GORSE_DDIO_OE_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                             DTM_NODE* node)
{
    // Block 167 selects the output enable node. No chain check is passed, because calc_util
    // returns before the clock arcs when the model has no delay for the setting, so a missing
    // chain is no reason to refuse "DONE".
    return push_ddio(this, &m_dtm_io_type, report, str_vector, node, 167, {});
}
