// The logic-element utils of group A: the combinational part of a logic cell and the register.
#include <algorithm>
#include <iterator>

#include "cfg.h"
#include "dbs_translator.h"
#include "ombrel_internal_error.h"
#include "tis_common_util.h"
#include "tis_family_classes.h"
#include "tis_hulm_util.h"
#include "tis_hulm_lcell_lut_delays.h"
#include "tis_hulm_util_common.h"
#include "tis_lut_input_to_combout_index_delays.h"
#include "tis_manager_impl.h"

namespace
{
// The two start values are negatives of one another: -2147483612 here and 2147483612 in
// MIN_START_DELAY. A maximum search starts from this one and a minimum search from the other, so a
// real delay replaces the start value at once. This value has a second role as the delay of an arc
// that has no path, which remove_unused_paths looks for in a node.
constexpr int NO_PATH_DELAY = static_cast<int>(0x80000024u);
constexpr int MIN_START_DELAY = 0x7FFFFFDC;
constexpr DB_OUTPUT_PORT_TYPE COMBOUT = static_cast<DB_OUTPUT_PORT_TYPE>(9);

// The arc of a node, or of its MIN subtree; DTM_ILLEGAL_DELAY without a node.
int lut_arc(const DTM_NODE* node, DB_INPUT_PORT_TYPE input, DTM_NODE_ENUM in, DTM_NODE_ENUM out, bool min_subtree)
{
    // The step into the MIN subtree comes before the null test below because get_node may find no
    // such subtree. A missing node and a missing MIN subtree then give the same answer.
    if (node != nullptr && min_subtree)
        node = node->get_node(DTM_MT_MIN);
    if (node == nullptr)
        return DTM_ILLEGAL_DELAY;
    // The arc is asked for with the qualifier DTM_NONE, so arcs that belong to a chain mode are
    // not what the LUT comparisons and the key see.
    return node->get_p2p_node_delay(input, COMBOUT, DTM_NONE, in, out);
}

unsigned rotl(unsigned h, unsigned r)
{
    // The count is reduced to 0 to 31, and 0 is answered apart, because h >> 32 is undefined for a
    // 32-bit value. For example, 0x80000001 turned by 3 gives 0x8 | 0x4 = 0xC, and a turn by 32
    // returns h unchanged.
    r &= 31u;
    return r == 0 ? h : (h << r) | (h >> (32u - r));
}

// Whether bit `row` of `bits` matches a transition condition (61: set, 60: clear).
bool bit_matches(unsigned long long bits, int row, DTM_NODE_ENUM condition)
{
    // With bits 0xAAAA, row 1 is set and matches 61, while row 0 is clear and matches 60. A
    // condition other than these two is an internal error, so callers have to rule out the pair
    // without transitions first, as set_worst_case_lut_delay does.
    const bool set = ((bits >> row) & 1u) != 0;
    if (condition == 61)
        return set;
    if (condition == 60)
        return !set;
    TIS_INTERNAL_ERROR("Invalid input/output condition");
}
}  // namespace

// --- LUT-input delays ----------------------------------------------------------------------------

void tis_hulm_read_lut_delays(const DTM_NODE* node, TIS_HULM_LUT_DELAYS* delays)
{
    tis_hulm_read_lut_delays(node, delays->m_delays);
}

// Fills the array input by input, and within an input condition pair by condition pair, with the
// MIN subtree's delay in the even slot and the node's own in the odd slot after it. The second
// pair of the first input thus lands in slots 2 and 3. tis_hulm_lcell_comb_key reads the array in
// these twos, and the comparison of stored delays needs the same order on both sides.
void tis_hulm_read_lut_delays(const DTM_NODE* node, int (&delays)[TIS_HULM_LUT_DELAYS::COUNT])
{
    // The MIN subtree is found once for all the arcs: a missing one reads as an illegal delay for
    // every arc, as lut_arc would read it.
    const DTM_NODE* const min_node = node != nullptr ? node->get_node(DTM_MT_MIN) : nullptr;
    // The pointer runs on without a bound check, so COUNT has to equal two times the number of LUT
    // inputs times the number of condition pairs. A change to one of these sizes has to be
    // followed by the others.
    int* delay = delays;
    for (const DB_INPUT_PORT_TYPE input : TIS_HULM_LCELL_COMB_UTIL::m_lut_input)
    {
        for (int k = 0; k < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++k)
        {
            const DTM_NODE_ENUM in = DTM_NODE::m_input_condition[k];
            const DTM_NODE_ENUM out = DTM_NODE::m_output_condition[k];
            *delay++ = lut_arc(min_node, input, in, out, false);
            *delay++ = lut_arc(node, input, in, out, false);
        }
    }
}

// Folds the delays and the flags into one number. Just the low five bits of a delay take part, so
// 5 and 37 count the same and different utils can share a key; tis_hulm_lcell_comb_equals has to
// make the final decision. The key draws on nothing that the comparison leaves out, which gives
// equal utils equal keys. Keep it so when a field is added.
unsigned tis_hulm_lcell_comb_key(const TIS_HULM_LUT_DELAYS& delays, const TIS_HULM_LCELL_COMB_UTIL& util)
{
    unsigned h = 0;
    for (int i = 0; i < TIS_HULM_LUT_DELAYS::COUNT; i += 2)
    {
        const unsigned dmin = static_cast<unsigned>(delays.m_delays[i]);
        const unsigned dmax = static_cast<unsigned>(delays.m_delays[i + 1]);
        h = rotl(h, 3) ^ (dmin & 31u);
        h = rotl(h, 3) ^ (dmax & 31u);
        // The last turn depends on how the two delays differ, and equal low bits turn by 0.
        // Starting from h = 0 with the pair 1 and 2: h becomes 1, then 8 ^ 2 = 10, and the turn by
        // 1 ^ 2 = 3 makes it 80.
        h = rotl(h, (dmin ^ dmax) & 31u);
    }
    // The settings are mixed in after the loop, so they change the finished delay hash directly
    // and are not turned any further.
    h ^= static_cast<unsigned>(util.get_output_chain_mode());
    if (util.get_is_reg_feedback())
        h ^= 0xAF07u;
    if (util.get_is_inverting_carry())
        h ^= 0xE0F5u;
    return h;
}

// Compares a stored util with a candidate whose delays were already read. The array has to come
// from the candidate's own node, because the candidate's delays are not looked up here; the stored
// side uses its cached array.
bool tis_hulm_lcell_comb_equals(const TIS_HULM_LCELL_COMB_UTIL& stored, const TIS_HULM_LCELL_COMB_UTIL& util,
                                const TIS_HULM_LUT_DELAYS& delays)
{
    // The settings are tested before the delays are fetched, since get_lut_input_delays may have
    // to read the whole node again when its stamp has changed.
    if (stored.get_is_reg_feedback() != util.get_is_reg_feedback() ||
        stored.get_output_chain_mode() != util.get_output_chain_mode() ||
        stored.get_is_inverting_carry() != util.get_is_inverting_carry())
        return false;
    const int* const stored_delays = stored.get_lut_input_delays();
    // Slots are compared as plain numbers, so an arc that is missing on both sides counts as
    // equal, and one that is missing on one side makes the utils differ.
    return std::equal(stored_delays, stored_delays + TIS_HULM_LUT_DELAYS::COUNT, delays.m_delays);
}

// --- TIS_HULM_LCELL_COMB_UTIL ------------------------------------------------------------------

const DB_INPUT_PORT_TYPE TIS_HULM_LCELL_COMB_UTIL::m_lut_input[TIS_HULM_LCELL_COMB_UTIL::NUM_LUT_INPUTS] = {
    tis_in(12), tis_in(13), tis_in(14), tis_in(15)};

// The cache starts with no node and stamp 0. The first call of get_lut_input_delays therefore
// reads the delays, whether or not the util was given a node.
TIS_HULM_LCELL_COMB_UTIL::TIS_HULM_LCELL_COMB_UTIL(TIS_MANAGER_IMPL* manager, DTM_NODE* node, short index)
    : TIS_UTIL(node, index, manager, 0), m_is_reg_feedback(false), m_output_chain_mode(DTM_NONE),
      m_is_inverting_carry(false), m_mask(0), m_rise_or_fall_input(tis_node_enum(406)),
      m_rise_or_fall_output(tis_node_enum(406)), m_lut_delays_node(nullptr), m_lut_delays_version(0)
{
}

TIS_HULM_LCELL_COMB_UTIL::~TIS_HULM_LCELL_COMB_UTIL() = default;

// Returns the util's own array, filled on demand although the method is const. The pointer stays
// the same between calls, but a call after a change of the node or its stamp overwrites the
// contents, so a caller that needs the old values has to copy them. Without a node the array is
// filled with illegal delays on each call.
const int* TIS_HULM_LCELL_COMB_UTIL::get_lut_input_delays() const
{
    // A node's stamp is never given to another node, also not to one made later at the same
    // address: an unchanged pair of node and stamp means unchanged delays.
    if (m_dtm_node == nullptr || m_dtm_node != m_lut_delays_node || m_dtm_node->get_version() != m_lut_delays_version)
    {
        // All the delays are read before any is used: the reads do not wait on one another.
        tis_hulm_read_lut_delays(m_dtm_node, m_lut_delays);
        // Node and stamp are stored together because the test above needs both to match. The 0
        // stored without a node is just a filler: the null test forces a new read then.
        m_lut_delays_node = m_dtm_node;
        m_lut_delays_version = m_dtm_node != nullptr ? m_dtm_node->get_version() : 0;
    }
    return m_lut_delays;
}

unsigned TIS_HULM_LCELL_COMB_UTIL::generate_key() const
{
    // The delays go into a local array, so making a key neither uses nor changes the cached ones.
    // The key describes the node as it is at this moment, and a later calc_util can change it.
    TIS_HULM_LUT_DELAYS delays;
    tis_hulm_read_lut_delays(m_dtm_node, &delays);
    return tis_hulm_lcell_comb_key(delays, *this);
}

// Computes one transition pair. The order of the steps matters: the worst-case step writes the
// arcs of all four LUT inputs, and adjust_lut_delay then replaces the arc of input 14 when the
// register feeds back. The other way round, the feedback delay would be lost.
void TIS_HULM_LCELL_COMB_UTIL::calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition)
{
    // The setting is read at the first call and kept for the life of the program, for all utils of
    // this class. Changing the configuration afterwards has no effect.
    static const bool disable_aggressive = cfg_is_on_once("tis_hulm_disable_aggressive_lut_modeling", false);
    // The pair is stored before the test for a node because the steps below take the transitions
    // from these members and not from parameters.
    m_rise_or_fall_input = input_transition;
    m_rise_or_fall_output = output_transition;
    if (m_dtm_node == nullptr)
        return;
    if (!disable_aggressive)
    {
        for (const DB_INPUT_PORT_TYPE input : m_lut_input)
            set_worst_case_lut_delay(input);
    }
    adjust_lut_delay();
    adjust_chain_delay();
}

// The variant for scripted set-ups, run by DONE in push_string_set. It leaves out the worst-case
// step, which is the one that needs the LUT mask and the manager's table, so the LUT arcs keep the
// values the node already has, except input 14 with register feedback.
void TIS_HULM_LCELL_COMB_UTIL::calc_util_tcl(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition)
{
    m_rise_or_fall_input = input_transition;
    m_rise_or_fall_output = output_transition;
    if (m_dtm_node == nullptr)
        return;
    adjust_lut_delay();
    adjust_chain_delay();
}

void TIS_HULM_LCELL_COMB_UTIL::set_worst_case_lut_delay(DB_INPUT_PORT_TYPE input)
{
    int worst_case_lut_delay = DTM_ILLEGAL_DELAY;
    // The pair decides the source. Without transitions the delay is gathered from the node's own
    // arcs, and with both it comes from the mask and the manager's table. A pair with a transition
    // on one side alone has no meaning here and ends in the assertion.
    if (m_rise_or_fall_input == DTM_NODE_NONE && m_rise_or_fall_output == DTM_NODE_NONE)
        worst_case_lut_delay = get_worst_case_lut_delay_from_all_conditions(input);
    else if (m_rise_or_fall_input != DTM_NODE_NONE && m_rise_or_fall_output != DTM_NODE_NONE)
        worst_case_lut_delay = get_worst_case_lut_delay(input);
    else
        TIS_ASSERT(m_rise_or_fall_input != DTM_NODE_NONE && m_rise_or_fall_output != DTM_NODE_NONE);
    TIS_ASSERT(worst_case_lut_delay != DTM_ILLEGAL_DELAY);
    replace_p2p_delay(worst_case_lut_delay, input, COMBOUT, m_rise_or_fall_input, m_rise_or_fall_output);
}

// Looks for the worst delay among the rows of the LUT in which this input really decides the
// output. A row counts when the input and the output have the levels that the transitions ask for
// and when flipping the input alone changes the output. The worst is the smallest delay for a MIN
// node and the largest otherwise.
int TIS_HULM_LCELL_COMB_UTIL::get_worst_case_lut_delay(DB_INPUT_PORT_TYPE input) const
{
    static const bool use_minimum_max_delay =
        cfg_is_on_once("TIS_HULM_LUTMASK_MODELING_USE_MINIMUM_MAX_DELAY_FOR_INVALID_TRANSITION", true);
    const bool is_min = m_dtm_node->get_id() == DTM_MT_MIN;
    const DTM_NODE_ENUM min_max = is_min ? DTM_MT_MIN : DTM_MT_MAX;
    const int start = is_min ? MIN_START_DELAY : NO_PATH_DELAY;

    // Bit n of the pattern is the level of this input in row n, and toggle is the bit of the row
    // number that belongs to the input. Row 5 is binary 0101: 0xAAAA and 0xF0F0 have bit 5 set,
    // 0xCCCC and 0xFF00 do not. Flipping input 14 leads from row 5 to row 5 ^ 4 = 1.
    unsigned pattern = 0;
    int toggle = 0;
    switch (static_cast<int>(input))
    {
    case 12: pattern = 0xAAAA; toggle = 1; break;
    case 13: pattern = 0xCCCC; toggle = 2; break;
    case 14: pattern = 0xF0F0; toggle = 4; break;
    case 15: pattern = 0xFF00; toggle = 8; break;
    default: TIS_INTERNAL_ERROR("Invalid input for LUT");
    }
    // The LUT table is the store's: a util without a store cannot reach it.
    TIS_ASSERT(m_manager != 0);

    const int max_mask_bits = 1 << NUM_LUT_INPUTS;
    int result = start;
    for (int mask_bit = 0; mask_bit < max_mask_bits; ++mask_bit)
    {
        if (!bit_matches(pattern, mask_bit, m_rise_or_fall_input) ||
            !bit_matches(m_mask, mask_bit, m_rise_or_fall_output))
            continue;
        // Take the mask 0x8888, whose set rows are 3, 7, 11 and 15, and the pair 61 and 61. For
        // input 12, row 3 counts, since its partner row 2 is clear. For input 14, row 7 has the
        // partner row 3, which is set too, so no row is left and the fallback below is used.
        if (((m_mask >> mask_bit) & 1u) == ((m_mask >> (mask_bit ^ toggle)) & 1u))
            continue;
        const int f = m_manager->get_lut_input_to_combout_index_delay(input, mask_bit, min_max, m_rise_or_fall_input,
                                                                      m_rise_or_fall_output);
        if (f == DTM_ILLEGAL_DELAY)
            TIS_INTERNAL_ERROR("Cannot find indexed delay from input to output of LUT");
        result = is_min ? std::min(result, f) : std::max(result, f);
    }
    // The result is still at its start value when no row counted, that is, when the mask does not
    // let this input cause the transition. The table's general entry is taken instead; with the
    // setting on, its MAX side is used even for a MIN node.
    if (result == MIN_START_DELAY || result == NO_PATH_DELAY)
    {
        return m_manager->get_lut_input_to_combout_index_delay(
            input, TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS::TIS_MIN_MAX_DELAY,
            use_minimum_max_delay ? DTM_MT_MAX : min_max, m_rise_or_fall_input, m_rise_or_fall_output);
    }
    return result;
}

// Serves the pair without transitions, for which the mask says nothing. It takes the arcs as they
// stand in the node at the time of the call, so the result depends on which other pairs were
// written before.
int TIS_HULM_LCELL_COMB_UTIL::get_worst_case_lut_delay_from_all_conditions(DB_INPUT_PORT_TYPE input) const
{
    // The node's id and the timing model count just when there is a manager; without one the
    // largest delay is taken.
    const bool minimum = m_manager != nullptr && (m_manager->get_timing_model() == 1 || m_dtm_node->get_id() == DTM_MT_MIN);
    const int start = minimum ? MIN_START_DELAY : NO_PATH_DELAY;
    int result = start;
    // The pairs with a transition on both sides; the pair without transitions is the one written.
    for (int k = 0; k < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++k)
    {
        const DTM_NODE_ENUM in = DTM_NODE::m_input_condition[k];
        const DTM_NODE_ENUM out = DTM_NODE::m_output_condition[k];
        if (in == DTM_NODE_NONE || out == DTM_NODE_NONE)
            continue;
        const int delay = lut_arc(m_dtm_node, input, in, out, false);
        // Both markers have to be skipped, because as numbers they could win the search:
        // NO_PATH_DELAY is near the lowest int and would be the result of any minimum. From 120,
        // NO_PATH_DELAY and 95 the minimum is 95 and the maximum 120.
        if (delay == NO_PATH_DELAY || delay == DTM_ILLEGAL_DELAY)
            continue;
        result = minimum ? std::min(result, delay) : std::max(result, delay);
    }
    if (result == start)
        TIS_INTERNAL_ERROR("Worst case LUT delay does not exist");
    return result;
}

void TIS_HULM_LCELL_COMB_UTIL::adjust_lut_delay()
{
    if (!m_is_reg_feedback)
        return;
    // With register feedback, input 14 is driven by the register, so the node's value of kind 617
    // for the same transition pair takes the place of its LUT arc.
    const int a = m_dtm_node->get_node_delay(tis_dtm_enum(617), m_rise_or_fall_input, m_rise_or_fall_output);
    replace_p2p_delay(a, tis_in(14), COMBOUT, m_rise_or_fall_input, m_rise_or_fall_output);
}

// Brings the carry arcs in line with the cell's settings. The inverting part and the chain-mode
// part touch different inputs, 2 against 12 and 13, so neither overwrites the other.
void TIS_HULM_LCELL_COMB_UTIL::adjust_chain_delay()
{
    if (m_is_inverting_carry)
    {
        const int a = m_dtm_node->get_node_delay(tis_dtm_enum(75), m_output_chain_mode, tis_node_enum(61),
                                                 tis_node_enum(60));
        const int b = m_dtm_node->get_node_delay(tis_dtm_enum(75), m_output_chain_mode, tis_node_enum(60),
                                                 tis_node_enum(61));
        // Both crossing delays are needed for a mean. If one is missing the arc keeps its value,
        // which avoids averaging a real delay with the illegal marker.
        if (a != DTM_ILLEGAL_DELAY && b != DTM_ILLEGAL_DELAY)
        {
            // The sum is formed in 64 bits so that two large delays cannot overflow, and the
            // division drops the fraction: 101 and 104 give 102. The same mean is written whatever
            // pair is being computed.
            replace_p2p_delay(tis_hulm_delay((static_cast<long long>(a) + b) / 2), tis_in(2), tis_out(0),
                              m_rise_or_fall_input, m_rise_or_fall_output);
        }
    }
    // With the offset 0, the calls move the delay of the arc qualified by the chain mode onto the
    // plain arc between the same ports. With the mode DTM_NONE the arc read and the arc written
    // are the same.
    add_base_offset(0, tis_in(12), tis_out(0), m_output_chain_mode);
    add_base_offset(0, tis_in(13), tis_out(0), m_output_chain_mode);
}

void TIS_HULM_LCELL_COMB_UTIL::add_base_offset(int offset, DB_INPUT_PORT_TYPE input, DB_OUTPUT_PORT_TYPE output,
                                               DTM_ENUM qualifier)
{
    const int g = m_dtm_node->get_p2p_node_delay(input, output, qualifier, m_rise_or_fall_input, m_rise_or_fall_output);
    if (g == DTM_ILLEGAL_DELAY || offset == DTM_ILLEGAL_DELAY)
        return;
    const int h = tis_hulm_delay(static_cast<long long>(offset) + g);
    if (h == DTM_ILLEGAL_DELAY)
        return;
    // Only an unconditioned arc that exists takes the chain mode's delay.
    m_dtm_node->set_p2p_node_delay(h, input, output, m_rise_or_fall_input, m_rise_or_fall_output);
}

// Despite its name, this fills gaps: where the util's node says that there is no path, the delay
// is taken from the given node. Arcs with a real delay are left alone.
void TIS_HULM_LCELL_COMB_UTIL::remove_unused_paths(DTM_NODE* node)
{
    TIS_ASSERT(m_dtm_node != 0 && node != 0);
    for (const DB_INPUT_PORT_TYPE input : m_lut_input)
    {
        for (int k = 0; k < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++k)
        {
            const DTM_NODE_ENUM in = DTM_NODE::m_input_condition[k];
            const DTM_NODE_ENUM out = DTM_NODE::m_output_condition[k];
            const int target_delay = lut_arc(m_dtm_node, input, in, out, false);
            // A missing arc is not the same as an arc without a path. The util's node must already
            // hold an arc for each LUT input and condition pair.
            TIS_ASSERT(target_delay != DTM_ILLEGAL_DELAY);
            if (target_delay == NO_PATH_DELAY)
            {
                const int source_delay = lut_arc(node, input, in, out, false);
                // Setting is tried first, and an arc is added when there was none to set. When the
                // source has no such arc either, the marker for no path stays in place.
                if (source_delay != DTM_ILLEGAL_DELAY && !m_dtm_node->set_p2p_node_delay(source_delay, input, COMBOUT, in, out))
                    m_dtm_node->add_p2p_node_delay(source_delay, input, COMBOUT, DTM_NONE, in, out);
            }
        }
    }
}

// Compares a single arc, in the node itself and in its MIN subtree. Two utils that both lack the
// node or the subtree agree, as both read an illegal delay.
bool TIS_HULM_LCELL_COMB_UTIL::is_util_lut_input_to_combout_delay_equal(const TIS_HULM_LCELL_COMB_UTIL* target_util,
                                                                         DB_INPUT_PORT_TYPE input,
                                                                         DTM_NODE_ENUM input_condition,
                                                                         DTM_NODE_ENUM output_condition) const
{
    TIS_ASSERT(target_util != 0);
    const DTM_NODE* mine = m_dtm_node;
    const DTM_NODE* theirs = target_util->m_dtm_node;
    return lut_arc(mine, input, input_condition, output_condition, false) ==
               lut_arc(theirs, input, input_condition, output_condition, false) &&
           lut_arc(mine, input, input_condition, output_condition, true) ==
               lut_arc(theirs, input, input_condition, output_condition, true);
}

bool TIS_HULM_LCELL_COMB_UTIL::are_util_lut_input_to_combout_delays_equal(
    const TIS_HULM_LCELL_COMB_UTIL* target_util) const
{
    TIS_ASSERT(target_util != 0);
    // The MIN subtrees are found once for all the arcs: a missing one reads as an illegal delay
    // for every arc, as lut_arc would read it.
    const DTM_NODE* const mine[2] = {m_dtm_node, m_dtm_node != nullptr ? m_dtm_node->get_node(DTM_MT_MIN) : nullptr};
    const DTM_NODE* const theirs[2] = {target_util->m_dtm_node, target_util->m_dtm_node != nullptr
                                                                     ? target_util->m_dtm_node->get_node(DTM_MT_MIN)
                                                                     : nullptr};
    for (int k = 0; k < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++k)
    {
        const DTM_NODE_ENUM in = DTM_NODE::m_input_condition[k];
        const DTM_NODE_ENUM out = DTM_NODE::m_output_condition[k];
        for (const DB_INPUT_PORT_TYPE input : m_lut_input)
        {
            for (int subtree = 0; subtree < 2; ++subtree)
            {
                if (lut_arc(mine[subtree], input, in, out, false) != lut_arc(theirs[subtree], input, in, out, false))
                    return false;
            }
        }
    }
    return true;
}

// The cast is not checked, so the caller must compare utils of the same class. The mask and the
// last transitions are not compared: two cells with different masks are equal as soon as their
// settings and delays agree, just as in tis_hulm_lcell_comb_equals.
bool TIS_HULM_LCELL_COMB_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_HULM_LCELL_COMB_UTIL*>(util);
    // The flags first: they are cheap, and the delays are compared only when they agree.
    return m_is_reg_feedback == other->m_is_reg_feedback && m_output_chain_mode == other->m_output_chain_mode &&
           m_is_inverting_carry == other->m_is_inverting_carry && are_util_lut_input_to_combout_delays_equal(other);
}

void TIS_HULM_LCELL_COMB_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << ": TIS_HULM_LCELL_COMB_UTIL\n";
    out << "\tm_is_reg_feedback = " << (m_is_reg_feedback ? 1 : 0) << "\n";
    out << "\tm_output_chain_mode = " << DBS_TRANSLATOR::get_debug_string_name(m_output_chain_mode) << "\n";
    out << "\tm_is_inverting_carry = " << (m_is_inverting_carry ? 1 : 0) << "\n";
    out << "\tm_mask = " << m_mask << "\n";
}

// Takes one action per call and keeps its effect in the util, so a set-up is a series of calls
// that ends with DONE. No word clears a flag again, and settings given after a DONE need another
// DONE to reach the delays.
bool TIS_HULM_LCELL_COMB_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                               DTM_NODE* node)
{
    tis_hulm_check_push_arguments(report, str_vector, node);
    // The cell is looked up when the util has no node yet; later calls go on with the node found
    // first, whatever node they pass.
    if (m_dtm_node == nullptr)
    {
        DTM_NODE* lcell = node->get_node(DTM_MT_LCELL_COMB);
        if (lcell == nullptr)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        m_dtm_node = lcell;
    }
    const std::string* first = tis_hulm_word(*str_vector, 0);
    if (first == nullptr)
        return false;
    if (*first == "IS_REG_FEEDBACK")
    {
        m_is_reg_feedback = true;
        return true;
    }
    if (*first == "DONE")
    {
        for (int k = 0; k < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++k)
            calc_util_tcl(DTM_NODE::m_input_condition[k], DTM_NODE::m_output_condition[k]);
        return true;
    }
    if (*first == "OUTPUT_CHAIN_MODE")
    {
        const std::string* mode = tis_hulm_word(*str_vector, 1);
        if (mode == nullptr)
            return tis_hulm_refuse(report, "Please supply the 2nd string for output chain mode\n");
        if (*mode == "BASE")
            m_output_chain_mode = tis_dtm_enum(638);
        else if (*mode == "ACROSS_AR")
            m_output_chain_mode = tis_dtm_enum(798);
        else
            return tis_hulm_refuse(report, "Unknown OUTPUT_CHAIN_MODE \"" + *mode + "\"\n");
        return true;
    }
    if (*first == "INVERTING_CARRY")
    {
        m_is_inverting_carry = true;
        return true;
    }
    return tis_hulm_refuse(report, "Unknown action \"" + *first + "\"\n");
}

// --- TIS_HULM_FF_UTIL --------------------------------------------------------------------------

TIS_HULM_FF_UTIL::TIS_HULM_FF_UTIL()
    : m_input_mode(TIS_HULM_FF_INPUT_MODE_UNKNOWN), m_rise_or_fall_input(tis_node_enum(406)),
      m_rise_or_fall_output(tis_node_enum(406))
{
}

TIS_HULM_FF_UTIL::TIS_HULM_FF_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL_WITH_IO_TYPE(node, index, nullptr, 0), m_input_mode(TIS_HULM_FF_INPUT_MODE_UNKNOWN),
      m_rise_or_fall_input(tis_node_enum(406)), m_rise_or_fall_output(tis_node_enum(406))
{
}

TIS_HULM_FF_UTIL::~TIS_HULM_FF_UTIL() = default;

// Copies the delay that belongs to the selected input mode onto the register's data arc from input
// 20 to the buried port 28. Where the delay comes from depends on the mode alone; the target arc
// is the same for the four modes handled.
void TIS_HULM_FF_UTIL::calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition)
{
    m_rise_or_fall_input = input_transition;
    m_rise_or_fall_output = output_transition;
    if (m_dtm_node == nullptr)
        return;
    int v = DTM_ILLEGAL_DELAY;
    switch (m_input_mode)
    {
    case TIS_HULM_FF_INPUT_MODE_COMBOUT:
        v = m_dtm_node->get_node_delay(tis_dtm_enum(620), input_transition, output_transition);
        break;
    case TIS_HULM_FF_INPUT_MODE_SUMOUT:
        v = m_dtm_node->get_node_delay(tis_dtm_enum(621), input_transition, output_transition);
        break;
    case TIS_HULM_FF_INPUT_MODE_REGISTER_CASCADE:
        v = m_dtm_node->get_node_delay(tis_dtm_enum(618), input_transition, output_transition);
        break;
    case TIS_HULM_FF_INPUT_MODE_PACKED:
        // The packed mode has no node value of its own: it takes the delay of another arc of this
        // node that ends at the same buried port.
        v = m_dtm_node->get_p2p_node_delay(tis_in(32), tis_buried(28), DTM_NONE, input_transition, output_transition);
        break;
    default:
        // The node itself was chosen by the mode.
        return;
    }
    // A model without a value for this mode and pair leaves the data arc as it was.
    if (v == DTM_ILLEGAL_DELAY)
        return;
    // Only a data arc that exists takes the delay.
    m_dtm_node->set_p2p_node_delay(v, tis_in(20), tis_buried(28), input_transition, output_transition);
}

bool TIS_HULM_FF_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    return util_io_type_equals(util) && static_cast<const TIS_HULM_FF_UTIL*>(util)->m_input_mode == m_input_mode;
}

void TIS_HULM_FF_UTIL::dump_util(std::ostream& out)
{
    // The texts are picked by the number of the mode, so their order must follow the enumeration.
    // A number outside 0 to 7 prints the first text.
    static const char* const modes[] = {"Unknown input mode", "COMBOUT",   "SUMOUT", "PACKED",
                                        "REGISTER CASCADE",   "IO INPUT", "IO OUTPUT", "IO OE"};
    const int mode = static_cast<int>(m_input_mode);
    out << "\n" << get_index() << " : TIS_HULM_FF_UTIL\n";
    out << "\tm_input_mode = " << (mode >= 0 && mode < 8 ? modes[mode] : modes[0]) << "\n";
    dump_io_type(out);
}

bool TIS_HULM_FF_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                       DTM_NODE* node)
{
    tis_hulm_check_push_arguments(report, str_vector, node);
    if (m_dtm_node == nullptr)
    {
        DTM_NODE* ff = node->get_node(DTM_MT_LCELL_FF);
        if (ff == nullptr)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        m_dtm_node = ff;
    }
    const std::string* first = tis_hulm_word(*str_vector, 0);
    if (first == nullptr)
        return false;
    static const struct
    {
        const char* word;
        TIS_HULM_FF_INPUT_MODE mode;
    } plain_modes[] = {{"COMBOUT", TIS_HULM_FF_INPUT_MODE_COMBOUT},
                       {"SUMOUT", TIS_HULM_FF_INPUT_MODE_SUMOUT},
                       {"REG_CASC", TIS_HULM_FF_INPUT_MODE_REGISTER_CASCADE},
                       {"PACKED", TIS_HULM_FF_INPUT_MODE_PACKED}};
    // These words just record the mode. The delay is not moved until DONE, so of several such
    // words before it the last one counts.
    for (const auto& plain : plain_modes)
    {
        if (*first == plain.word)
        {
            m_input_mode = plain.mode;
            return true;
        }
    }
    // The second word may be absent. PHYS_IMPL without it falls through to the refusal at the end
    // instead of being read as an IO mode.
    const std::string* second = tis_hulm_word(*str_vector, 1);
    if (*first == "PHYS_IMPL" && second != nullptr)
    {
        static const struct
        {
            const char* word;
            TIS_HULM_FF_INPUT_MODE mode;
            int reg;
        } io_modes[] = {{"IO_IN", TIS_HULM_FF_INPUT_MODE_IO_INPUT, 165},
                        {"IO_OUT", TIS_HULM_FF_INPUT_MODE_IO_OUTPUT, 166},
                        {"IO_OE", TIS_HULM_FF_INPUT_MODE_IO_OE, 167}};
        for (const auto& io : io_modes)
        {
            if (*second != io.word)
                continue;
            // The register is searched for under the node passed in, not under the one the util
            // already holds. Mode and node are changed after the search succeeded, so a refusal
            // leaves the util as it was.
            DTM_NODE* reg = node->get_node(tis_node_enum(8), tis_node_enum(29), tis_node_enum(io.reg));
            if (reg == nullptr)
                return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
            m_input_mode = io.mode;
            m_dtm_node = reg;
            return true;
        }
        return false;
    }
    if (*first == "DONE")
    {
        // After an IO mode this writes no delay, because calc_util returns early for those modes
        // and the choice of the node was the whole setting.
        TIS_COMMON_UTIL::calc_util_all_transitions(this);
        return true;
    }
    return tis_hulm_refuse(report, "Unknown action \"" + *first + "\"\n");
}
