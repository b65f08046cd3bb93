// The PLL utils of group C: the compensation models of the non-fractional and the fractional
// PLL, the LVDS-output and output-counter delays, and the PLL blocks without data.
#include "tis_wolmerkv_pll_util.h"

#include <climits>

#include "astr_names.h"
#include "cfg.h"
#include "dbs_translator.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_family_classes.h"
#include "tis_hulm_util_common.h"
#include "tis_wolmerkv_util_common.h"

namespace
{
// Node id of the MIN subtree, compared against the feedback tree in pll_io_node() and used there
// to fetch the matching subtree of a buffer node.
constexpr int PLL_MIN_SUBTREE = 170;
// Raw ids of the rise and fall edges; they pass through tis_node_enum() before use and serve only
// the arc copies at the end of TIS_WOLMERKV_PLL_UTIL::calc_util().
constexpr int PLL_RISE = 61;
constexpr int PLL_FALL = 60;

// A sum kept inside the delay range; never DTM_ILLEGAL_DELAY.
int pll_saturated(long long sum)
{
    // The callers add up in long long, so an overflow of int is still visible here and is cut to
    // INT_MAX instead of wrapping.
    if (sum > INT_MAX)
        return INT_MAX;
    // A computed sum that lands on or below the marker is moved to DTM_ILLEGAL_DELAY + 1.
    // Otherwise a real result could later be taken for "no delay found" by pll_legal().
    if (sum <= static_cast<long long>(DTM_ILLEGAL_DELAY))
        return DTM_ILLEGAL_DELAY + 1;
    return static_cast<int>(sum);
}

// DTM_ILLEGAL_DELAY doubles as "the model has no such value" and "not set", so a lookup result has
// to pass this test before it enters a sum. Zero and negative delays are legal.
bool pll_legal(int value)
{
    return value != DTM_ILLEGAL_DELAY;
}

// Shared by the bounds-checked accessors of both PLL utils. The loops and calc_util() methods
// index the array directly, with indices fixed in the code.
void pll_check_eng_index(int index)
{
    if (index < 0 || index >= TIS_PLL_ENG_DELAY_CHAIN_MAX)
        TIS_INTERNAL_ERROR("PLL engineering delay chain index out of range");
}

// The result may be DTM_ILLEGAL_DELAY when the node lacks the value for this edge pair; each
// caller decides whether that is an error, a zero or a reason to try another kind.
int pll_value(const DTM_NODE* node, int kind, DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    return node->get_node_delay(tis_dtm_enum(kind), in, out);
}

// Returns a std::string by value; a caller that takes c_str() of the result may use it only until
// the end of the same full expression, as the debug print in calc_util() does.
std::string pll_node_name(DTM_NODE_ENUM value)
{
    return DBS_TRANSLATOR::get_debug_string_name(value);
}

// The node itself, or its MIN subtree when `feedback` is a MIN tree.
const DTM_NODE* pll_io_node(const DTM_NODE* node, const DTM_NODE* feedback)
{
    // The null test comes first, so a missing buffer node is handed back as null before the
    // feedback tree is looked at. Matching the subtree to the feedback tree keeps MIN delays from
    // being summed with delays of the other kind.
    if (node == nullptr || feedback->get_id() != tis_node_enum(PLL_MIN_SUBTREE))
        return node;
    return node->get_node(tis_node_enum(PLL_MIN_SUBTREE));
}

// The feedback path through the IO buffers: fbin's arc 10 -> 114 plus fbout's 9 -> 114 plus
// the feedback tree's value 999; DTM_ILLEGAL_DELAY when any of them is missing.
long long pll_io_feedback_delay(const DTM_NODE* feedback, const DTM_NODE* fbin, const DTM_NODE* fbout,
                                DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    // Both buffers go through the same MIN choice as the feedback tree, so the three addends come
    // from the same kind of model. Either result may be null, which the lookups below turn into
    // DTM_ILLEGAL_DELAY.
    const DTM_NODE* in_node = pll_io_node(fbin, feedback);
    const DTM_NODE* out_node = pll_io_node(fbout, feedback);
    const int a = in_node != nullptr ? in_node->get_p2p_node_delay(tis_in(10), tis_out(114), DTM_NONE, in, out)
                                     : DTM_ILLEGAL_DELAY;
    const int b = out_node != nullptr ? out_node->get_p2p_node_delay(tis_in(9), tis_out(114), DTM_NONE, in, out)
                                      : DTM_ILLEGAL_DELAY;
    const int c = pll_value(feedback, 999, in, out);
    // One missing part makes the whole path unknown. Adding the marker as if it were a number
    // would give a large bogus delay that no longer equals DTM_ILLEGAL_DELAY.
    if (!pll_legal(a) || !pll_legal(b) || !pll_legal(c))
        return DTM_ILLEGAL_DELAY;
    // The cast of the first operand makes the whole addition 64-bit. With 300 for fbin, 200 for
    // fbout and -50 for the tree the path is 450; narrowing to int is left to pll_saturated() in
    // the callers.
    return static_cast<long long>(a) + b + c;
}

// Common answer of the push_string_set() overrides in this group: every string set is accepted and
// none of the arguments is read.
bool pll_push_accepts()
{
    return true;
}
}  // namespace

// --- TIS_WOLMERKV_PLL_UTIL -------------------------------------------------------------------------

TIS_WOLMERKV_PLL_UTIL::TIS_WOLMERKV_PLL_UTIL()
{
    initialize();
}

TIS_WOLMERKV_PLL_UTIL::TIS_WOLMERKV_PLL_UTIL(DTM_NODE* node, short index) : TIS_UTIL(node, index, nullptr, 0)
{
    initialize();
}

TIS_WOLMERKV_PLL_UTIL::~TIS_WOLMERKV_PLL_UTIL() = default;

// Called from both constructors, so a util starts in the same state with or without a node. The
// values are mostly "unset" markers: DTM_ILLEGAL_DELAY for delays, -1 for ids and null for the
// feedback nodes.
void TIS_WOLMERKV_PLL_UTIL::initialize()
{
    m_block_type = TIS_PLL_BLOCK_TYPE_NONE;
    m_operation_mode = TIS_PLL_MODE_NONE;
    m_compensation = TIS_PLL_COMPENSATION_NONE;
    m_output_compensation = DTM_ILLEGAL_DELAY;
    m_board_delay = DTM_ILLEGAL_DELAY;
    m_fbin_delay = DTM_ILLEGAL_DELAY;
    m_extclk_delay = DTM_ILLEGAL_DELAY;
    m_feedback_source = -1;
    // Also gives the vector its size. The accessors check against size(), so before this line no
    // index would be valid; zero means that an output has no extra cascaded counters.
    m_num_extra_casc_counters.assign(TIS_WOLMERKV_PLL_CLOCK_OUTPUTS, 0);
    for (short& setting : m_eng_delay_chain_bit_setting)
        setting = 0;
    m_is_corner_pll = false;
    m_use_vco_post_divider = false;
    m_is_fbin_driven_by_ibuf = false;
    m_fbin_ibuf_atom_id = -1;
    m_fbout_obuf_atom_id = -1;
    m_fb_dtm_node = nullptr;
    m_fb_fbin_dtm_node = nullptr;
    m_fb_fbout_dtm_node = nullptr;
    // The edge pair is working state: calc_util() overwrites it on each call, and feedback_delay()
    // reads it from here instead of taking it as parameters.
    m_rise_or_fall_input = DTM_NODE_NONE;
    m_rise_or_fall_output = DTM_NODE_NONE;
}

void TIS_WOLMERKV_PLL_UTIL::set_num_extra_casc_counters(int index, short value)
{
    // The sign is tested before the cast, because a negative int turned into std::size_t becomes a
    // huge value. Valid indices run from 0 to TIS_WOLMERKV_PLL_CLOCK_OUTPUTS - 1.
    if (index < 0 || static_cast<std::size_t>(index) >= m_num_extra_casc_counters.size())
        TIS_INTERNAL_ERROR("invalid vector<T> subscript");
    m_num_extra_casc_counters[static_cast<std::size_t>(index)] = value;
}

short TIS_WOLMERKV_PLL_UTIL::get_num_extra_casc_counters(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_num_extra_casc_counters.size())
        TIS_INTERNAL_ERROR("invalid vector<T> subscript");
    return m_num_extra_casc_counters[static_cast<std::size_t>(index)];
}

void TIS_WOLMERKV_PLL_UTIL::set_eng_delay_chain_bit_setting(int index, short value)
{
    pll_check_eng_index(index);
    m_eng_delay_chain_bit_setting[index] = value;
}

short TIS_WOLMERKV_PLL_UTIL::get_eng_delay_chain_bit_setting(int index) const
{
    pll_check_eng_index(index);
    return m_eng_delay_chain_bit_setting[index];
}

// Enums are printed as plain integers and flags as 0 or 1. A delay that was never set shows up as
// the numeric value of DTM_ILLEGAL_DELAY.
void TIS_WOLMERKV_PLL_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_WOLMERKV_PLL_UTIL\n";
    out << "\tm_block_type = " << static_cast<int>(m_block_type) << "\n";
    out << "\tm_operation_mode = " << static_cast<int>(m_operation_mode) << "\n";
    out << "\tm_compensation = " << static_cast<int>(m_compensation) << "\n";
    out << "\tm_output_compensation = " << m_output_compensation << "\n";
    out << "\tm_board_delay = " << m_board_delay << "\n";
    out << "\tm_fbin_delay = " << m_fbin_delay << "\n";
    out << "\tm_extclk_delay = " << m_extclk_delay << "\n";
    out << "\tm_num_extra_casc_counters:\n";
    for (std::size_t i = 0; i < m_num_extra_casc_counters.size(); ++i)
        out << "\t\t" << i << ": " << m_num_extra_casc_counters[i] << "\n";
    out << "\tm_eng_delay_chain_bit_setting:\n";
    for (int i = 0; i < TIS_PLL_ENG_DELAY_CHAIN_MAX; ++i)
        out << "\t\t" << i << ": " << m_eng_delay_chain_bit_setting[i] << "\n";
    out << "\tm_is_corner_pll = " << (m_is_corner_pll ? 1 : 0) << "\n";
    out << "\tm_feedback_source = " << m_feedback_source << "\n";
    out << "\tm_is_fbin_driven_by_ibuf = " << (m_is_fbin_driven_by_ibuf ? 1 : 0) << "\n";
    out << "\tm_fbin_ibuf_atom_id = " << m_fbin_ibuf_atom_id << "\n";
    out << "\tm_fbout_obuf_atom_id = " << m_fbout_obuf_atom_id << "\n";
}

bool TIS_WOLMERKV_PLL_UTIL::util_equals(const TIS_UTIL* util) const
{
    // The cast yields null for a null pointer as well as for a util of another class, so both
    // compare as unequal and the member accesses below are reached only with a matching object.
    const auto* other = dynamic_cast<const TIS_WOLMERKV_PLL_UTIL*>(util);
    if (other == nullptr)
        return false;
    for (int i = 0; i < TIS_WOLMERKV_PLL_CLOCK_OUTPUTS; ++i)
        if (get_num_extra_casc_counters(i) != other->get_num_extra_casc_counters(i))
            return false;
    for (int i = 0; i < TIS_PLL_ENG_DELAY_CHAIN_MAX; ++i)
        if (m_eng_delay_chain_bit_setting[i] != other->m_eng_delay_chain_bit_setting[i])
            return false;
    // Configuration alone is compared. The feedback node pointers and the edge pair of the last
    // calculation stay out, so utils attached to different nodes can still be equal.
    return m_block_type == other->m_block_type && m_board_delay == other->m_board_delay &&
           m_compensation == other->m_compensation && m_operation_mode == other->m_operation_mode &&
           m_fbin_delay == other->m_fbin_delay && m_extclk_delay == other->m_extclk_delay &&
           m_is_corner_pll == other->m_is_corner_pll && m_use_vco_post_divider == other->m_use_vco_post_divider &&
           m_is_fbin_driven_by_ibuf == other->m_is_fbin_driven_by_ibuf &&
           m_fbin_ibuf_atom_id == other->m_fbin_ibuf_atom_id && m_fbout_obuf_atom_id == other->m_fbout_obuf_atom_id;
}

bool TIS_WOLMERKV_PLL_UTIL::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)
{
    return pll_push_accepts();
}

// Picks the feedback delay by operation mode, and in modes 1 and 5 also by compensation. It needs
// m_rise_or_fall_input and m_rise_or_fall_output set by calc_util() beforehand. An unknown mode or
// a missing model value raises an internal error, so the caller adds the result without testing
// it.
int TIS_WOLMERKV_PLL_UTIL::feedback_delay(const DTM_NODE* feedback) const
{
    const DTM_NODE_ENUM in = m_rise_or_fall_input;
    const DTM_NODE_ENUM out = m_rise_or_fall_output;
    switch (static_cast<int>(m_operation_mode))
    {
    // Modes 1 and 5 share the handling below, where the compensation setting selects which value
    // of the feedback tree applies.
    case 1:
    case 5:
        switch (static_cast<int>(m_compensation))
        {
        case TIS_PLL_COMPENSATION_GLOBAL:
        {
            // A corner PLL asks for value 1053 first and, if the tree lacks it, takes 629, the
            // same value that local compensation uses for corner PLLs. Other PLLs have just 625
            // and no fallback.
            int delay = m_is_corner_pll ? pll_value(feedback, 1053, in, out) : pll_value(feedback, 625, in, out);
            if (m_is_corner_pll && !pll_legal(delay))
                delay = pll_value(feedback, 629, in, out);
            if (!pll_legal(delay))
                TIS_INTERNAL_ERROR("No global feedback delay");
            return delay;
        }
        case TIS_PLL_COMPENSATION_LOCAL:
        {
            // The corner flag selects 629 or 626 with no second try, so the error text names which
            // of the two was missing.
            const int delay = pll_value(feedback, m_is_corner_pll ? 629 : 626, in, out);
            if (!pll_legal(delay))
                TIS_INTERNAL_ERROR(m_is_corner_pll ? "No corner local feedback delay" : "No local feedback delay");
            return delay;
        }
        case TIS_PLL_COMPENSATION_LVDS:
        {
            const int delay = pll_value(feedback, 627, in, out);
            if (!pll_legal(delay))
                TIS_INTERNAL_ERROR("No lvds feedback delay");
            return delay;
        }
        // Control must not come back from TIS_INTERNAL_ERROR here: there is no break or return
        // after it, and case 2 follows directly.
        default:
            TIS_INTERNAL_ERROR("Unknown feedback mode");
        }
    case 2:
    {
        // A feedback buffer that has no node yet (visited after the PLL) leaves the path unknown.
        const long long delay =
            m_is_fbin_driven_by_ibuf
                ? pll_io_feedback_delay(feedback, m_fb_fbin_dtm_node, m_fb_fbout_dtm_node, in, out)
                : pll_value(feedback, 628, in, out);
        // Covers both sources, the sum over the IO buffers and the single value 628. It has to
        // precede pll_saturated(), which would turn the marker into an ordinary delay.
        if (delay == DTM_ILLEGAL_DELAY)
            TIS_INTERNAL_ERROR("No ZDB feedback delay");
        return pll_saturated(delay);
    }
    case 3:
        // No model value is read in mode 3; the delay is the sum of three stored members, for
        // example 100 + 200 + 50 = 350. All three must be set before calc_util() runs, since
        // initialize() leaves them at DTM_ILLEGAL_DELAY. The first cast keeps the addition from
        // overflowing int.
        return pll_saturated(static_cast<long long>(m_extclk_delay) + m_fbin_delay + m_board_delay);
    case 4:
    {
        const int delay = pll_value(feedback, 624, in, out);
        if (!pll_legal(delay))
            TIS_INTERNAL_ERROR("No internal feedback delay");
        return delay;
    }
    default:
        TIS_INTERNAL_ERROR("Unknown PLL operation mode");
    }
}

// Computes one compensation value for an edge pair and writes it into the node, first as a node
// delay and then as arcs from port 7. Terms taken from the feedback node raise the compensation;
// the chains with settings 0 and 7, taken from the PLL's own node, lower it. Each call handles a
// single edge pair, and the caller repeats it for others.
void TIS_WOLMERKV_PLL_UTIL::calc_util(DTM_NODE_ENUM input, DTM_NODE_ENUM output)
{
    // Function-local statics are initialised on the first call and shared by all objects, so a
    // configuration change later in the process has no effect on them.
    static const bool proper_feedback_minmax = cfg_is_on_once("TIS_ENABLE_PROPER_FEEDBACK_MINMAX", true);
    static const bool partial_delay_hack = cfg_is_on_once("TIS_PARTIAL_DELAY_HACK", true);
    // Must be stored before feedback_delay() is called below, which reads the edges from these
    // members; otherwise it would look up the pair of the previous call.
    m_rise_or_fall_input = input;
    m_rise_or_fall_output = output;
    DTM_NODE* node = get_dtm_timing_node();
    if (node == nullptr)
        return;
    // With no separate feedback node, or with the option switched off, the PLL's own node serves
    // as the feedback tree. The choice is written to the member, so it also holds for later calls.
    if (m_fb_dtm_node == nullptr || !proper_feedback_minmax)
        m_fb_dtm_node = node;
    const DTM_NODE* feedback = m_fb_dtm_node;

    // Value 989 is read from both nodes and counts as zero when absent, in contrast to the
    // feedback delay, which is mandatory. The one from the PLL's own node goes into the arcs, the
    // one from the feedback node into the compensation.
    const int e_value = pll_value(node, 989, input, output);
    const int f_value = pll_value(feedback, 989, input, output);
    const long long e = pll_legal(e_value) ? e_value : 0;
    const long long f = pll_legal(f_value) ? f_value : 0;
    // Held as long long like its neighbours, so the sums below are formed in 64 bits and cut to
    // int only by pll_saturated().
    const long long l = feedback_delay(feedback);

    const int block_type = static_cast<int>(m_block_type);
    long long m = 0;
    // The cascade delay is demanded for block types 1 and 2 only. For type 3 it stays zero, so
    // extra cascaded counters add nothing to its outputs.
    if (block_type == 1 || block_type == 2)
    {
        const int cascade = pll_value(node, 649, input, output);
        if (!pll_legal(cascade))
            TIS_INTERNAL_ERROR("Cascade Counter Delay not found");
        m = cascade;
    }
    // An output counter whose setting the model lacks adds nothing.
    long long counter[TIS_WOLMERKV_PLL_CLOCK_OUTPUTS] = {};
    for (int i = 0; i < TIS_WOLMERKV_PLL_CLOCK_OUTPUTS; ++i)
    {
        // Output i uses chain setting 14 + i, so m_eng_delay_chain_bit_setting must hold at least
        // 14 + TIS_WOLMERKV_PLL_CLOCK_OUTPUTS entries. The lookup uses DTM_NODE_NONE for both
        // edges whatever pair is being calculated.
        const int delay = tis_wolmerkv_chain_delay(node, 689, m_eng_delay_chain_bit_setting[14 + i], DTM_NODE_NONE,
                                                   DTM_NODE_NONE);
        counter[i] = pll_legal(delay) ? delay : 0;
    }

    // Settings 0 and 7 are looked up in the PLL's own node, settings 1 and 6 in the feedback node.
    // All four are fetched here, but legality is tested per block type, because type 3 does not
    // need t and b.
    const int t = tis_wolmerkv_chain_delay(node, 910, m_eng_delay_chain_bit_setting[0], input, output);
    const int b = tis_wolmerkv_chain_delay(feedback, 911, m_eng_delay_chain_bit_setting[1], input, output);
    const int a = tis_wolmerkv_chain_delay(feedback, 689, m_eng_delay_chain_bit_setting[6], input, output);
    const int n = tis_wolmerkv_chain_delay(node, 689, m_eng_delay_chain_bit_setting[7], input, output);
    long long c = 0;
    if (block_type == 1 || block_type == 2)
    {
        if (!pll_legal(a) || !pll_legal(n) || !pll_legal(b) || !pll_legal(t))
            TIS_INTERNAL_ERROR("Cannot find delay of one of the engineering delay chains");
        // Feedback-side chains count positive, own-node chains negative. With a = 120, n = 100, t
        // = 30 and b = 40 the offset is 120 - 100 - 30 + 40 = 30.
        c = static_cast<long long>(a) - n - t + b;
    }
    else if (block_type == 3)
    {
        // Block type 3 replaces the pair t and b by the chain of setting 12, looked up in the
        // PLL's own node without regard to the edges.
        const int g = tis_wolmerkv_chain_delay(node, 689, m_eng_delay_chain_bit_setting[12], DTM_NODE_NONE,
                                               DTM_NODE_NONE);
        if (!pll_legal(a) || !pll_legal(n) || !pll_legal(g))
            TIS_INTERNAL_ERROR("Cannot find delay of one of the engineering delay chains");
        tis_debug_printf("LVDSFB delay chain: bit = %d, delay = %d", m_eng_delay_chain_bit_setting[12], g);
        // With g = 25, n = 100 and a = 120 the offset is 45. Here g is added although it comes
        // from the PLL's own node.
        c = static_cast<long long>(g) - n + a;
    }
    else
    {
        tis_debug_printf("Unsupported PLL type: %s", astr_get_debug_string(m_block_type));
        // Reached for every block type other than 1, 2 and 3, including a util whose type was
        // never set. No compensation is written in that case.
        TIS_INTERNAL_ERROR("Unsupported PLL type");
    }

    // Continuing the numbers for types 1 and 2: a feedback delay of 1000, an offset of 30 and a
    // 989 value of 20 give a compensation of 1050. It is saturated before use, so the stored node
    // delay and the arcs below rest on the same number.
    const int compensation = pll_saturated(l + c + f);
    // add_node_delay() runs only when set_node_delay() reports that it could not set the value, so
    // a delay that was already there is not added a second time.
    if (!node->set_node_delay(compensation, tis_dtm_enum(533), input, output))
        node->add_node_delay(compensation, tis_dtm_enum(533), input, output);
    tis_debug_printf("PLL compensation = %d for mode %s, %s", compensation, pll_node_name(input).c_str(),
                     pll_node_name(output).c_str());
    // The compensation is subtracted, so this arc is often negative: with e = 50 and a
    // compensation of 1050 it becomes -1000.
    node->add_p2p_node_delay(pll_saturated(e - compensation), tis_in(7), tis_buried(194), DTM_NONE, input, output);
    for (int i = 0; i < TIS_WOLMERKV_PLL_CLOCK_OUTPUTS; ++i)
    {
        // Multiplying by the long long m keeps the product out of int range trouble. Two extra
        // counters at a cascade delay of 80 and an output chain of 15 give v = 175.
        const int v = pll_saturated(get_num_extra_casc_counters(i) * m + counter[i]);
        const DTM_ENUM condition = DTM_NODE::get_dtm_enum_for_index(i);
        // The direct arc equals the way through node 194 unless a value was saturated: 175 + 50 -
        // 1050 = -825, which is also -1000 + 175. A change to one of the three arcs has to keep
        // the other two in step. The condition made from i separates the outputs, which share the
        // same ports.
        node->add_p2p_node_delay(pll_saturated(v + e - compensation), tis_in(7), tis_out(22), condition, input,
                                 output);
        node->add_p2p_node_delay(v, tis_buried(194), tis_out(22), condition, input, output);
    }

    // Done only in the call without edges. It spreads an edge-less arc delay over explicit edge
    // pairs, so lookups by edge find the same number.
    if (partial_delay_hack && input == DTM_NODE_NONE && output == DTM_NODE_NONE)
    {
        const DTM_NODE_ENUM rise = tis_node_enum(PLL_RISE);
        const DTM_NODE_ENUM fall = tis_node_enum(PLL_FALL);
        const int p = node->get_p2p_node_delay(tis_in(182), tis_out(257));
        // Copied to every pair except rise to rise. If the model has no such arc, nothing is
        // added.
        if (pll_legal(p))
            for (auto [in, out] : {std::pair{rise, fall}, std::pair{fall, rise}, std::pair{fall, fall}})
                node->add_p2p_node_delay(p, tis_in(182), tis_out(257), DTM_NONE, in, out);
        const int q = node->get_p2p_node_delay(tis_in(73), tis_out(257));
        // Here the pair left out is fall to fall; apart from that the copy works as for the arc
        // from port 182.
        if (pll_legal(q))
            for (auto [in, out] : {std::pair{rise, rise}, std::pair{rise, fall}, std::pair{fall, rise}})
                node->add_p2p_node_delay(q, tis_in(73), tis_out(257), DTM_NONE, in, out);
    }
}

// --- TIS_WOLMERKV_FRACTIONAL_PLL_UTIL ---------------------------------------------------------------

TIS_WOLMERKV_FRACTIONAL_PLL_UTIL::TIS_WOLMERKV_FRACTIONAL_PLL_UTIL()
{
    initialize();
}

TIS_WOLMERKV_FRACTIONAL_PLL_UTIL::TIS_WOLMERKV_FRACTIONAL_PLL_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL(node, index, nullptr, 0)
{
    initialize();
}

TIS_WOLMERKV_FRACTIONAL_PLL_UTIL::~TIS_WOLMERKV_FRACTIONAL_PLL_UTIL() = default;

// Leaves both mux settings at -1, which matches none of the supported values. A util used in that
// state takes the direct branch of calc_util(), since -1 is not 0, and logs the setting as
// unsupported.
void TIS_WOLMERKV_FRACTIONAL_PLL_UTIL::initialize()
{
    m_rise_or_fall_input = DTM_NODE_NONE;
    m_rise_or_fall_output = DTM_NODE_NONE;
    m_fbclk_mux_1 = -1;
    m_fbclk_mux_2 = -1;
    m_compensation_clk_type = -1;
    // Unlike in TIS_WOLMERKV_PLL_UTIL an unset board delay is tolerated: feedback_delay() leaves
    // it out of the sum.
    m_board_delay = DTM_ILLEGAL_DELAY;
    for (short& setting : m_eng_delay_chain_bit_setting)
        setting = 0;
    m_fbin_ibuf_atom_id = -1;
    m_fbout_obuf_atom_id = -1;
    m_fb_dtm_node = nullptr;
    m_fb_fbin_dtm_node = nullptr;
    m_fb_fbout_dtm_node = nullptr;
    m_location_type = TIS_WOLMERKV_FRACTIONAL_PLL_LOCATION_NONE;
}

void TIS_WOLMERKV_FRACTIONAL_PLL_UTIL::set_eng_delay_chain_bit_setting(int index, short value)
{
    pll_check_eng_index(index);
    m_eng_delay_chain_bit_setting[index] = value;
}

short TIS_WOLMERKV_FRACTIONAL_PLL_UTIL::get_eng_delay_chain_bit_setting(int index) const
{
    pll_check_eng_index(index);
    return m_eng_delay_chain_bit_setting[index];
}

void TIS_WOLMERKV_FRACTIONAL_PLL_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_WOLMERKV_FRACTIONAL_PLL_UTIL\n";
    out << "\tm_fbclk_mux_1 = " << m_fbclk_mux_1 << "\n";
    out << "\tm_fbclk_mux_2 = " << m_fbclk_mux_2 << "\n";
    out << "\tm_compensation_clk_type = " << m_compensation_clk_type << "\n";
    out << "\tm_board_delay = " << m_board_delay << "\n";
    out << "\tm_eng_delay_chain_bit_setting:\n";
    for (int i = 0; i < TIS_PLL_ENG_DELAY_CHAIN_MAX; ++i)
        out << "\t\t" << i << ": " << m_eng_delay_chain_bit_setting[i] << "\n";
    out << "\tm_fbin_ibuf_atom_id = " << m_fbin_ibuf_atom_id << "\n";
    out << "\tm_fbout_obuf_atom_id = " << m_fbout_obuf_atom_id << "\n";
}

// Settings are compared, working state is not: neither the feedback nodes nor the last edge pair
// influence the result. Null or a util of another class is unequal.
bool TIS_WOLMERKV_FRACTIONAL_PLL_UTIL::util_equals(const TIS_UTIL* util) const
{
    const auto* other = dynamic_cast<const TIS_WOLMERKV_FRACTIONAL_PLL_UTIL*>(util);
    if (other == nullptr)
        return false;
    for (int i = 0; i < TIS_PLL_ENG_DELAY_CHAIN_MAX; ++i)
        if (m_eng_delay_chain_bit_setting[i] != other->m_eng_delay_chain_bit_setting[i])
            return false;
    return m_board_delay == other->m_board_delay && m_compensation_clk_type == other->m_compensation_clk_type &&
           m_fbin_ibuf_atom_id == other->m_fbin_ibuf_atom_id && m_fbout_obuf_atom_id == other->m_fbout_obuf_atom_id &&
           m_fbclk_mux_1 == other->m_fbclk_mux_1 && m_fbclk_mux_2 == other->m_fbclk_mux_2;
}

bool TIS_WOLMERKV_FRACTIONAL_PLL_UTIL::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)
{
    return pll_push_accepts();
}

// Looks up the feedback delay selected by m_fbclk_mux_1, for the edge pair that calc_util() has
// stored. In contrast to the method of the same name above, it returns DTM_ILLEGAL_DELAY for a
// missing value and leaves the reaction to calc_util(). It dereferences m_fb_dtm_node, which
// calc_util() has checked.
int TIS_WOLMERKV_FRACTIONAL_PLL_UTIL::feedback_delay() const
{
    const DTM_NODE* feedback = m_fb_dtm_node;
    const DTM_NODE_ENUM in = m_rise_or_fall_input;
    const DTM_NODE_ENUM out = m_rise_or_fall_output;
    switch (m_fbclk_mux_1)
    {
    case 0:
        // Clock type 2 selects value 626; every other type, also the unset -1, selects 625.
        return pll_value(feedback, m_compensation_clk_type == 2 ? 626 : 625, in, out);
    case 1:
    {
        long long delay = pll_io_feedback_delay(feedback, m_fb_fbin_dtm_node, m_fb_fbout_dtm_node, in, out);
        // Must come before the board delay is added, since marker plus board delay would look like
        // a legal value to the caller.
        if (delay == DTM_ILLEGAL_DELAY)
            return DTM_ILLEGAL_DELAY;
        // An unset board delay counts as zero. With an IO path of 450 and a board delay of 50 the
        // result is 500.
        if (pll_legal(m_board_delay))
            delay += m_board_delay;
        return pll_saturated(delay);
    }
    case 2:
        return pll_value(feedback, 627, in, out);
    case 3:
        // Logged, then treated like an unknown setting: both use value 624, the same one as the
        // direct feedback in calc_util().
        tis_debug_printf("HACK: CPRI FB not supported yet");
        return pll_value(feedback, 624, in, out);
    default:
        tis_debug_printf("Unsupported PLL_FBCLK_MUX_1 settings: %d", m_fbclk_mux_1);
        return pll_value(feedback, 624, in, out);
    }
}

// Works out the compensation with the opposite sign to the non-fractional PLL: delays of the PLL's
// own node count positive, those of the feedback node negative. The result is therefore used as
// the arc delay itself and is not subtracted again. Missing model values are logged and lead to a
// compensation of zero instead of an internal error.
void TIS_WOLMERKV_FRACTIONAL_PLL_UTIL::calc_util(DTM_NODE_ENUM input, DTM_NODE_ENUM output)
{
    DTM_NODE* node = get_dtm_timing_node();
    // A feedback node is mandatory here, with no fallback to the PLL's own node. The test stands
    // before the one for the timing node, so a util without either still raises the error.
    if (m_fb_dtm_node == nullptr)
        TIS_INTERNAL_ERROR("m_fb_dtm_node");
    m_rise_or_fall_input = input;
    m_rise_or_fall_output = output;
    if (node == nullptr)
        return;
    const DTM_NODE* feedback = m_fb_dtm_node;
    // Same settings and node split as in the non-fractional PLL: 0 and 7 from the PLL's own node,
    // 1 and 6 from the feedback node.
    const int r = tis_wolmerkv_chain_delay(node, 910, m_eng_delay_chain_bit_setting[0], input, output);
    const int q = tis_wolmerkv_chain_delay(feedback, 911, m_eng_delay_chain_bit_setting[1], input, output);
    const int m = tis_wolmerkv_chain_delay(feedback, 689, m_eng_delay_chain_bit_setting[6], input, output);
    const int n = tis_wolmerkv_chain_delay(node, 689, m_eng_delay_chain_bit_setting[7], input, output);
    long long c = 0;
    // Any value but 0 takes the direct feedback; a value other than 1 is logged first and then
    // handled the same way.
    if (m_fbclk_mux_2 != 0)
    {
        if (m_fbclk_mux_2 != 1)
            tis_debug_printf("Unsupported PLL_FBCLK_MUX_2 settings: %d", m_fbclk_mux_2);
        const int fb = pll_value(feedback, 624, input, output);
        // q is neither tested nor used here, because the chain of setting 1 is not part of the
        // direct path. With r = 30, n = 100, fb = 1000 and m = 120 the result is -990.
        if (pll_legal(fb) && pll_legal(m) && pll_legal(n) && pll_legal(r))
            c = static_cast<long long>(r) + n - fb - m;
        else
        {
            tis_debug_printf("BAD Direct FB delay");
            tis_debug_printf("   fb_delay = %d", fb);
            tis_debug_printf("   mcnt_delay = %d", m);
            tis_debug_printf("   ncnt_delay = %d", n);
            tis_debug_printf("   clkcompin_delay = %d", r);
        }
    }
    else
    {
        // Reads the edge pair stored at the top of this method, so it has to stay behind those
        // assignments.
        const int fb = feedback_delay();
        // All five parts must exist. The numbers of the direct case with q = 40 in addition give
        // 30 + 100 - 1000 - 120 - 40 = -1030. If one is missing, c remains zero and the debug
        // lines show which one.
        if (pll_legal(fb) && pll_legal(m) && pll_legal(n) && pll_legal(r) && pll_legal(q))
            c = static_cast<long long>(r) + n - fb - m - q;
        else
        {
            tis_debug_printf("BAD FB delay");
            tis_debug_printf("   fb_delay = %d", fb);
            tis_debug_printf("   mcnt_delay = %d", m);
            tis_debug_printf("   ncnt_delay = %d", n);
            tis_debug_printf("   fbcompin_delay = %d", q);
            tis_debug_printf("   clkcompin_delay = %d", r);
        }
    }
    const int compensation = pll_saturated(c);
    // Zero when the chain is missing, so the marker never enters the second arc.
    const long long m_term = pll_legal(m) ? m : 0;
    // Both arcs are written even after a failed lookup, then with a compensation of zero. The
    // second adds the chain of setting 6 back: -1030 + 120 = -910.
    tis_wolmerkv_add_else_set_arc(node, compensation, tis_in(3261), tis_out(4350), input, output);
    tis_wolmerkv_add_else_set_arc(node, pll_saturated(compensation + m_term), tis_in(3261), tis_out(4516), input,
                                  output);
}

// --- PLL outputs ------------------------------------------------------------------------------------

// Adds the chain delay of `setting` (DTM enum 689) to the arc when the model has it.
#define TIS_WOLMERKV_PLL_CHAIN_OFFSET(SETTING, FROM, TO, IN, OUT)                                       \
    do                                                                                                  \
    {                                                                                                   \
        const int chain_delay = tis_wolmerkv_chain_delay(get_dtm_timing_node(), 689, (SETTING), IN, OUT); \
        if (pll_legal(chain_delay))                                                                     \
            add_offset(chain_delay, tis_in(FROM), tis_out(TO), IN, OUT);                                \
    } while (false)

// Supplies the constructors, the destructor and push_string_set() for the output utils below;
// dump_util(), util_equals() and calc_util() are written out per class. INIT is pasted into both
// constructors, so the members start alike with or without a node.
#define TIS_WOLMERKV_PLL_OUTPUT_UTIL_FRAME(NAME, INIT)                                                \
    NAME::NAME() : m_rise_or_fall_input(DTM_NODE_NONE), m_rise_or_fall_output(DTM_NODE_NONE), INIT {} \
    NAME::NAME(DTM_NODE* node, short index)                                                         \
        : TIS_UTIL(node, index, nullptr, 0),                                                        \
          m_rise_or_fall_input(DTM_NODE_NONE),                                                      \
          m_rise_or_fall_output(DTM_NODE_NONE),                                                     \
          INIT                                                                                      \
    {                                                                                               \
    }                                                                                               \
    NAME::~NAME() = default;                                                                        \
    bool NAME::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)        \
    {                                                                                               \
        return pll_push_accepts();                                                                  \
    }

// The initialiser list sits in a macro of its own because its comma would otherwise split it into
// two arguments. Passed by name, it is expanded only after the arguments have been separated.
#define TIS_WOLMERKV_PLL_LVDS_INIT m_loaden_delay(0), m_lvdsclk_delay(0)
TIS_WOLMERKV_PLL_OUTPUT_UTIL_FRAME(TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL, TIS_WOLMERKV_PLL_LVDS_INIT)
#define TIS_JEBROV_PLL_LVDS_INIT m_loaden_delay(0), m_lvdsclk_delay(0), m_is_corner_pll(false)
TIS_WOLMERKV_PLL_OUTPUT_UTIL_FRAME(TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL, TIS_JEBROV_PLL_LVDS_INIT)
#define TIS_WOLMERKV_PLL_COUNTER_INIT m_cnt_delay(0)
TIS_WOLMERKV_PLL_OUTPUT_UTIL_FRAME(TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL, TIS_WOLMERKV_PLL_COUNTER_INIT)
#undef TIS_WOLMERKV_PLL_LVDS_INIT
#undef TIS_JEBROV_PLL_LVDS_INIT
#undef TIS_WOLMERKV_PLL_COUNTER_INIT
#undef TIS_WOLMERKV_PLL_OUTPUT_UTIL_FRAME

void TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL\n";
    out << "\tm_loaden_delay = " << m_loaden_delay << "\n";
    out << "\tm_lvdsclk_delay = " << m_lvdsclk_delay << "\n";
}

// The null test comes first in the chain of &&, so a null pointer or a util of another class ends
// the comparison before a member is read.
bool TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL::util_equals(const TIS_UTIL* util) const
{
    const auto* other = dynamic_cast<const TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL*>(util);
    return other != nullptr && other->m_loaden_delay == m_loaden_delay && other->m_lvdsclk_delay == m_lvdsclk_delay;
}

void TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL::calc_util(DTM_NODE_ENUM input, DTM_NODE_ENUM output)
{
    m_rise_or_fall_input = input;
    m_rise_or_fall_output = output;
    // The macro below looks the chain up in the timing node, so without a node there is nothing to
    // offset.
    if (get_dtm_timing_node() == nullptr)
        return;
    // Each setting has its own output port, 4359 for the lvdsclk chain and 4379 for the loaden
    // chain. They are independent: when the model lacks one chain, the other arc still gets its
    // offset.
    TIS_WOLMERKV_PLL_CHAIN_OFFSET(m_lvdsclk_delay, 3311, 4359, input, output);
    TIS_WOLMERKV_PLL_CHAIN_OFFSET(m_loaden_delay, 3311, 4379, input, output);
}

void TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL\n";
    out << "\tm_loaden_delay = " << m_loaden_delay << "\n";
    out << "\tm_lvdsclk_delay = " << m_lvdsclk_delay << "\n";
    out << "\tm_is_corner_pll = " << (m_is_corner_pll ? 1 : 0) << "\n";
}

// The corner flag belongs to the comparison because it decides which arc calc_util() changes;
// equal delay settings alone would not give equal timing.
bool TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL::util_equals(const TIS_UTIL* util) const
{
    const auto* other = dynamic_cast<const TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL*>(util);
    return other != nullptr && other->m_is_corner_pll == m_is_corner_pll &&
           other->m_loaden_delay == m_loaden_delay && other->m_lvdsclk_delay == m_lvdsclk_delay;
}

void TIS_JEBROV_PLL_LVDS_OUTPUT_UTIL::calc_util(DTM_NODE_ENUM input, DTM_NODE_ENUM output)
{
    m_rise_or_fall_input = input;
    m_rise_or_fall_output = output;
    if (get_dtm_timing_node() == nullptr)
        return;
    // The corner flag selects the output port, and both chains then offset the same arc. In
    // TIS_WOLMERKV_PLL_LVDS_OUTPUT_UTIL the two ports are used side by side, one per setting.
    const int to = m_is_corner_pll ? 4379 : 4359;
    TIS_WOLMERKV_PLL_CHAIN_OFFSET(m_lvdsclk_delay, 3311, to, input, output);
    TIS_WOLMERKV_PLL_CHAIN_OFFSET(m_loaden_delay, 3311, to, input, output);
}

void TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL\n";
    out << "\tm_cnt_delay = " << m_cnt_delay << "\n";
}

// The single counter setting determines the offsets for a given node, so nothing else needs
// comparing.
bool TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL::util_equals(const TIS_UTIL* util) const
{
    const auto* other = dynamic_cast<const TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL*>(util);
    return other != nullptr && other->m_cnt_delay == m_cnt_delay;
}

void TIS_WOLMERKV_PLL_OUTPUT_COUNTER_UTIL::calc_util(DTM_NODE_ENUM input, DTM_NODE_ENUM output)
{
    m_rise_or_fall_input = input;
    m_rise_or_fall_output = output;
    if (get_dtm_timing_node() == nullptr)
        return;
    // The same chain delay goes on the arcs from all three input ports to 4427, so the output
    // counter is delayed alike whichever input is used. A missing chain leaves all three arcs as
    // they were.
    for (int from : {834, 7007, 7008})
        TIS_WOLMERKV_PLL_CHAIN_OFFSET(m_cnt_delay, from, 4427, input, output);
}

#undef TIS_WOLMERKV_PLL_CHAIN_OFFSET

// --- PLL blocks without data -------------------------------------------------------------------------

#define TIS_WOLMERKV_PLL_PLAIN_UTIL_BODY(NAME)                                                   \
    NAME::NAME() = default;                                                                      \
    NAME::~NAME() = default;                                                                     \
    void NAME::dump_util(std::ostream& out)                                                      \
    {                                                                                            \
        out << "\n" << get_index() << " : " #NAME "\n";                                          \
    }                                                                                            \
    bool NAME::util_equals(const TIS_UTIL*) const                                                \
    {                                                                                            \
        return true;                                                                             \
    }                                                                                            \
    bool NAME::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)     \
    {                                                                                            \
        return pll_push_accepts();                                                               \
    }
// The macro turns the class name into the text that dump_util() prints. As these classes hold no
// data, util_equals() returns true without looking at its argument, not even at its class, so a
// caller that mixes util classes has to tell them apart itself.
TIS_WOLMERKV_PLL_PLAIN_UTIL_BODY(TIS_WOLMERKV_GENERIC_PLL_UTIL)
TIS_WOLMERKV_PLL_PLAIN_UTIL_BODY(TIS_WOLMERKV_PLL_DLL_OUTPUT_UTIL)
TIS_WOLMERKV_PLL_PLAIN_UTIL_BODY(TIS_WOLMERKV_PLL_DPA_OUTPUT_UTIL)
TIS_WOLMERKV_PLL_PLAIN_UTIL_BODY(TIS_WOLMERKV_PLL_EXTCLK_OUTPUT_UTIL)
TIS_WOLMERKV_PLL_PLAIN_UTIL_BODY(TIS_WOLMERKV_PLL_RECONFIG_UTIL)
TIS_WOLMERKV_PLL_PLAIN_UTIL_BODY(TIS_WOLMERKV_PLL_REFCLK_SELECT_UTIL)
#undef TIS_WOLMERKV_PLL_PLAIN_UTIL_BODY
