// The PLL util of group B: compensation, counter arcs and the partial-delay arcs.
#include "tis_gorse_pll_util.h"

#include <algorithm>
#include <string>

#include "cfg.h"
#include "dbs_translator.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_hulm_util_common.h"
#include "tis_util_bodies.h"

namespace
{
constexpr DB_INPUT_PORT_TYPE PLL_CLOCK_IN = static_cast<DB_INPUT_PORT_TYPE>(7);
constexpr DB_BURIED_PORT_TYPE PLL_COMPENSATED = static_cast<DB_BURIED_PORT_TYPE>(194);
constexpr DB_OUTPUT_PORT_TYPE PLL_CLOCK_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(22);
// Serves both as the id the feedback node is compared with and as the subtree then looked up below
// a buffer's node.
constexpr int GORSE_PLL_UTIL_MIN_SUBTREE = 170;

// For delays that may be absent, where absent counts as 0. The wide result lets sums be formed in
// 64 bits before tis_hulm_delay narrows them.
long long pll_or_zero(int delay)
{
    return delay == DTM_ILLEGAL_DELAY ? 0 : delay;
}

// A value that must exist.
int pll_required(int delay, const char* missing)
{
    if (delay == DTM_ILLEGAL_DELAY)
        TIS_INTERNAL_ERROR(missing);
    return delay;
}
}  // namespace

TIS_GORSE_PLL_UTIL::TIS_GORSE_PLL_UTIL()
{
    initialize();
}

TIS_GORSE_PLL_UTIL::TIS_GORSE_PLL_UTIL(DTM_NODE* node, short index) : TIS_UTIL(node, index, nullptr, 0)
{
    initialize();
}

TIS_UTIL_DESTRUCTOR(TIS_GORSE_PLL_UTIL)

void TIS_GORSE_PLL_UTIL::initialize()
{
    // Delays start as DTM_ILLEGAL_DELAY and atom ids as -1, so that an unset value can be told
    // from a real 0.
    m_block_type = TIS_PLL_BLOCK_TYPE_NONE;
    m_operation_mode = TIS_PLL_MODE_NONE;
    m_compensation = TIS_PLL_COMPENSATION_NONE;
    m_output_compensation = DTM_ILLEGAL_DELAY;
    m_board_delay = DTM_ILLEGAL_DELAY;
    m_fbin_delay = DTM_ILLEGAL_DELAY;
    m_extclk_delay = DTM_ILLEGAL_DELAY;
    m_feedback_source = -1;
    // calc_util indexes this vector with every k below NUM_OUTPUT_COUNTERS and no bounds check, so
    // it must keep this size.
    m_num_extra_casc_counters.assign(NUM_OUTPUT_COUNTERS, 0);
    std::fill(std::begin(m_eng_delay_chain_bit_setting), std::end(m_eng_delay_chain_bit_setting), 0);
    m_is_corner_pll = false;
    m_use_vco_post_divider = false;
    m_is_fbin_driven_by_ibuf = false;
    m_fbin_ibuf_atom_id = -1;
    m_fbout_obuf_atom_id = -1;
    // Null is a valid state for these nodes: calc_util replaces a null feedback node with the
    // PLL's own node, and operation mode 3 falls back on the stored external clock and feedback
    // input delays when a buffer node is null.
    m_fb_dtm_node = nullptr;
    m_fb_fbin_dtm_node = nullptr;
    m_fb_fbout_dtm_node = nullptr;
    m_rise_or_fall_input = tis_node_enum(406);
    m_rise_or_fall_output = tis_node_enum(406);
}

short TIS_GORSE_PLL_UTIL::get_num_extra_casc_counters(int i) const
{
    // The limit is the vector's actual size, and the signed index is tested for negative values
    // before it is cast to size_t, where -1 would become a huge number.
    if (i < 0 || i >= static_cast<int>(m_num_extra_casc_counters.size()))
        TIS_INTERNAL_ERROR("invalid vector<T> subscript");
    return m_num_extra_casc_counters[static_cast<std::size_t>(i)];
}

void TIS_GORSE_PLL_UTIL::set_num_extra_casc_counters(int i, short count)
{
    if (i < 0 || i >= static_cast<int>(m_num_extra_casc_counters.size()))
        TIS_INTERNAL_ERROR("invalid vector<T> subscript");
    m_num_extra_casc_counters[static_cast<std::size_t>(i)] = count;
}

// One array holds the settings of several chains: calc_util reads entry 14 + k for output counter
// k, and get_eng_delay_chain_adjustment reads entries 0, 1, 6, 7 and 12.
short TIS_GORSE_PLL_UTIL::get_eng_delay_chain_bit_setting(int i) const
{
    if (i < 0 || i >= TIS_PLL_ENG_DELAY_CHAIN_MAX)
        TIS_INTERNAL_ERROR("PLL engineering delay chain index out of range");
    return m_eng_delay_chain_bit_setting[i];
}

void TIS_GORSE_PLL_UTIL::set_eng_delay_chain_bit_setting(int i, short setting)
{
    if (i < 0 || i >= TIS_PLL_ENG_DELAY_CHAIN_MAX)
        TIS_INTERNAL_ERROR("PLL engineering delay chain index out of range");
    m_eng_delay_chain_bit_setting[i] = setting;
}

// A null argument is an internal error, but a util of another type is merely unequal. The output
// compensation, the feedback source, the node pointers and the last rise or fall choice take no
// part in the comparison.
bool TIS_GORSE_PLL_UTIL::util_equals(const TIS_UTIL* util) const
{
    if (util == nullptr)
        TIS_INTERNAL_ERROR("util != 0");
    const auto* other = dynamic_cast<const TIS_GORSE_PLL_UTIL*>(util);
    // The counter vectors compare by content with ==, but the delay chain arrays need std::equal,
    // because == on two arrays would compare their addresses.
    return other != nullptr && m_block_type == other->m_block_type && m_board_delay == other->m_board_delay &&
           m_compensation == other->m_compensation &&
           m_num_extra_casc_counters == other->m_num_extra_casc_counters &&
           m_operation_mode == other->m_operation_mode && m_fbin_delay == other->m_fbin_delay &&
           m_extclk_delay == other->m_extclk_delay &&
           std::equal(std::begin(m_eng_delay_chain_bit_setting), std::end(m_eng_delay_chain_bit_setting),
                      std::begin(other->m_eng_delay_chain_bit_setting)) &&
           m_is_corner_pll == other->m_is_corner_pll && m_use_vco_post_divider == other->m_use_vco_post_divider &&
           m_is_fbin_driven_by_ibuf == other->m_is_fbin_driven_by_ibuf &&
           m_fbin_ibuf_atom_id == other->m_fbin_ibuf_atom_id && m_fbout_obuf_atom_id == other->m_fbout_obuf_atom_id;
}

// Reads the delay through one feedback buffer, from the given input port to output 114.
// m_fb_dtm_node must not be null when a buffer is passed; calc_util sees to that before it asks
// for the feedback delay.
int TIS_GORSE_PLL_UTIL::get_feedback_buffer_delay(const DTM_NODE* buffer, int from, DTM_NODE_ENUM in,
                                                  DTM_NODE_ENUM out) const
{
    // When the feedback values come from subtree 170, the buffer's values must come from its own
    // subtree 170, so that one sum does not mix two sets of values. A buffer without that subtree
    // ends up null and gives an illegal delay below.
    if (buffer != nullptr && m_fb_dtm_node->get_id() == tis_node_enum(GORSE_PLL_UTIL_MIN_SUBTREE))
        buffer = buffer->get_node(tis_node_enum(GORSE_PLL_UTIL_MIN_SUBTREE));
    return buffer != nullptr ? buffer->get_p2p_node_delay(tis_in(from), tis_out(114), DTM_NONE, in, out)
                             : DTM_ILLEGAL_DELAY;
}

// Picks the feedback share of the compensation by operation mode and, in modes 1 and 5, also by
// compensation kind. Values are read through m_fb_dtm_node, so calc_util must have set it. The
// result can still be DTM_ILLEGAL_DELAY when a sum does not fit, which is why calc_util tests it
// again.
int TIS_GORSE_PLL_UTIL::get_feedback_delay(DTM_NODE_ENUM in, DTM_NODE_ENUM out) const
{
    const DTM_NODE* fb = m_fb_dtm_node;
    auto value = [&](int kind) { return fb->get_node_delay(tis_dtm_enum(kind), in, out); };
    // The path through the feedback input and output buffers and the PLL's own part of it.
    auto buffer_path = [&]() {
        const int fbin = get_feedback_buffer_delay(m_fb_fbin_dtm_node, 10, in, out);
        const int fbout = get_feedback_buffer_delay(m_fb_fbout_dtm_node, 9, in, out);
        const int own = value(999);
        // All three parts are needed. A null buffer node also shows up here, as an illegal fbin or
        // fbout.
        if (fbin == DTM_ILLEGAL_DELAY || fbout == DTM_ILLEGAL_DELAY || own == DTM_ILLEGAL_DELAY)
            return DTM_ILLEGAL_DELAY;
        // The 1LL factor makes the addition 64 bits wide before narrowing. With fbin 300, fbout
        // 400 and own 50 the path is 750.
        return tis_hulm_delay(1LL * fbin + fbout + own);
    };
    switch (static_cast<int>(m_operation_mode))
    {
    case 1:
    case 5:
        switch (m_compensation)
        {
        case TIS_PLL_COMPENSATION_GLOBAL:
            // A corner PLL prefers its own global value 1053 and falls back on 629, the value that
            // local compensation uses for corner PLLs. Only when both are missing is it an error.
            if (m_is_corner_pll)
            {
                const int corner = value(1053);
                return pll_required(corner != DTM_ILLEGAL_DELAY ? corner : value(629), "No global feedback delay");
            }
            return pll_required(value(625), "No global feedback delay");
        case TIS_PLL_COMPENSATION_LOCAL:
            if (m_is_corner_pll)
                return pll_required(value(629), "No corner local feedback delay");
            return pll_required(value(626), "No local feedback delay");
        case TIS_PLL_COMPENSATION_LVDS: return pll_required(value(627), "No lvds feedback delay");
        default: TIS_INTERNAL_ERROR("Unknown feedback mode");
        }
    case 2:
        // With the feedback input driven by an input buffer, both buffer nodes must be set, since
        // a null one makes the path illegal and ends in the error.
        return pll_required(m_is_fbin_driven_by_ibuf ? buffer_path() : value(628), "No ZDB feedback delay");
    // The model path is used only when both buffer nodes are known; otherwise the stored external
    // clock and feedback input delays stand in for it. The board delay is added in both cases: 500
    // external, 300 feedback input and 200 board give 1000.
    case 3:
    {
        // The user's board delay and the estimated buffer delays are taken as they are.
        const long long path = m_fb_fbin_dtm_node != nullptr && m_fb_fbout_dtm_node != nullptr
                                   ? pll_required(buffer_path(), "No ZDB feedback delay")
                                   : 1LL * m_extclk_delay + m_fbin_delay;
        return tis_hulm_delay(path + m_board_delay);
    }
    case 4: return pll_required(value(624), "No internal feedback delay");
    default: TIS_INTERNAL_ERROR("Unknown PLL operation mode");
    }
}

// Combines the engineering delay chains into one signed correction, which calc_util adds to the
// feedback delay. The result may be negative.
int TIS_GORSE_PLL_UTIL::get_eng_delay_chain_adjustment(DTM_NODE_ENUM in, DTM_NODE_ENUM out) const
{
    const char* const missing = "Cannot find delay of one of the engineering delay chains";
    const short* s = m_eng_delay_chain_bit_setting;
    const DTM_ENUM chain_kind = tis_dtm_enum(689);
    // Chains 6 and 7 are read before the switch because both supported branches use them; each
    // branch then checks them along with its own chains.
    const int e6 = m_fb_dtm_node->get_delay_chain_node_delay(chain_kind, s[6], in, out);
    const int e7 = m_dtm_node->get_delay_chain_node_delay(chain_kind, s[7], in, out);
    switch (static_cast<int>(m_block_type))
    {
    case 1:
    case 2:
    {
        const int e0 = m_dtm_node->get_delay_chain_node_delay(tis_dtm_enum(910), s[0], in, out);
        const int e1 = m_fb_dtm_node->get_delay_chain_node_delay(tis_dtm_enum(911), s[1], in, out);
        if (e0 == DTM_ILLEGAL_DELAY || e1 == DTM_ILLEGAL_DELAY || e6 == DTM_ILLEGAL_DELAY || e7 == DTM_ILLEGAL_DELAY)
            TIS_INTERNAL_ERROR(missing);
        // The chains read from the feedback node are added and those from the PLL's own node
        // subtracted. With e6 = 100, e7 = 40, e0 = 30 and e1 = 20 the adjustment is 100 - 40 - 30
        // + 20 = 50.
        return tis_hulm_delay(1LL * e6 - e7 - e0 + e1);
    }
    case 3:
    {
        const int e12 = m_dtm_node->get_delay_chain_node_delay(chain_kind, s[12]);
        if (e6 == DTM_ILLEGAL_DELAY || e7 == DTM_ILLEGAL_DELAY || e12 == DTM_ILLEGAL_DELAY)
            TIS_INTERNAL_ERROR(missing);
        tis_debug_printf("LVDSFB delay chain: bit = %d, delay = %d", s[12], e12);
        // Here chain 12 is added although it is read from the PLL's own node, so the sign does not
        // follow from the node alone.
        return tis_hulm_delay(1LL * e12 - e7 + e6);
    }
    // The block type must be 1, 2 or 3 before calc_util runs, since any other value ends here.
    default:
        tis_debug_printf("Unsupported PLL type: %s", std::to_string(static_cast<int>(m_block_type)).c_str());
        TIS_INTERNAL_ERROR("Unsupported PLL type");
    }
}

// Computes the compensation for one pair of input and output edges and writes it to the model
// node, followed by the arcs from clock input to compensated point, from clock input to each
// counter output, and from compensated point to each counter output. The block type, operation
// mode, compensation kind and chain settings must be in place before the call.
void TIS_GORSE_PLL_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    m_rise_or_fall_input = in;
    m_rise_or_fall_output = out;
    static const bool proper_feedback_minmax = cfg_is_on_once("TIS_ENABLE_PROPER_FEEDBACK_MINMAX", true);
    // This overwrites the member, so once the PLL's own node has taken over as feedback node it
    // stays so for later calls.
    if (m_fb_dtm_node == nullptr || !proper_feedback_minmax)
        m_fb_dtm_node = m_dtm_node;
    if (m_dtm_node == nullptr)
        TIS_INTERNAL_ERROR("m_dtm_node != 0");
    DTM_NODE* n = m_dtm_node;

    // A model without this adder counts as 0. The feedback side has its own copy, which differs
    // only when the feedback node is a separate node.
    const long long vco_adder = pll_or_zero(n->get_node_delay(tis_dtm_enum(989), in, out));
    const long long vco_adder_fb = pll_or_zero(m_fb_dtm_node->get_node_delay(tis_dtm_enum(989), in, out));
    const int feedback = get_feedback_delay(in, out);
    // Only block types 1 and 2 need the cascade delay. For the others it is 0, so extra cascade
    // counters add nothing to their outputs.
    const int cascade = m_block_type == 1 || m_block_type == 2
                            ? pll_required(n->get_node_delay(tis_dtm_enum(649), in, out),
                                           "Cascade Counter Delay not found")
                            : 0;
    int counter_delay[NUM_OUTPUT_COUNTERS];
    // Counter k has its setting in entry 14 + k. A missing delay is kept as illegal here and skips
    // just that counter later on.
    for (int k = 0; k < NUM_OUTPUT_COUNTERS; ++k)
        counter_delay[k] = n->get_delay_chain_node_delay(tis_dtm_enum(689), m_eng_delay_chain_bit_setting[14 + k]);
    const int adjustment = get_eng_delay_chain_adjustment(in, out);

    // With feedback 900, adjustment 50 and a feedback adder of 20 the compensation is 970.
    const int compensation =
        feedback == DTM_ILLEGAL_DELAY ? DTM_ILLEGAL_DELAY : tis_hulm_delay(1LL * feedback + adjustment + vco_adder_fb);
    tis_hulm_write_node_value(n, compensation, tis_dtm_enum(533), in, out);
    tis_debug_printf("PLL compensation = %d for mode %s, %s", compensation,
                     DBS_TRANSLATOR::get_debug_string_name(in).c_str(), DBS_TRANSLATOR::get_debug_string_name(out).c_str());
    // A compensation past 32 bits (a board delay beyond any real one) leaves the arcs unwritten.
    if (compensation == DTM_ILLEGAL_DELAY)
        return;

    // The compensation is subtracted because it stands for delay the PLL takes out of the clock
    // path, so this arc is often negative: an adder of 30 and a compensation of 970 give -940.
    const long long base = vco_adder - compensation;
    n->add_p2p_node_delay(tis_hulm_delay(base), PLL_CLOCK_IN, PLL_COMPENSATED, DTM_NONE, in, out);
    for (int k = 0; k < NUM_OUTPUT_COUNTERS; ++k)
    {
        // A counter setting the model has no delay for gives the counter no arcs.
        if (counter_delay[k] == DTM_ILLEGAL_DELAY)
            continue;
        // Each extra cascade counter adds one cascade delay. Two of them at 100 plus a counter
        // delay of 60 give 260.
        const long long counter = 1LL * m_num_extra_casc_counters[static_cast<std::size_t>(k)] * cascade + counter_delay[k];
        const DTM_ENUM tag = DTM_NODE::get_dtm_enum_for_index(k);
        // The direct arc must equal the sum of the two arcs through the compensated point. With
        // base -940 and counter 260 it is -680, the same as -940 followed by 260.
        n->add_p2p_node_delay(tis_hulm_delay(base + counter), PLL_CLOCK_IN, PLL_CLOCK_OUT, tag, in, out);
        n->add_p2p_node_delay(tis_hulm_delay(counter), PLL_COMPENSATED, PLL_CLOCK_OUT, tag, in, out);
    }

    static const bool partial_delay_hack = cfg_is_on_once("TIS_PARTIAL_DELAY_HACK", true);
    // Runs only for the call without edges, whose values are then copied to single edge pairs.
    if (partial_delay_hack && in == DTM_NODE_NONE && out == DTM_NODE_NONE)
    {
        const DTM_NODE_ENUM rise = tis_node_enum(61);
        const DTM_NODE_ENUM fall = tis_node_enum(60);
        const int x = n->get_p2p_node_delay(tis_in(182), tis_out(257));
        if (x != DTM_ILLEGAL_DELAY)
        {
            // The value without edges goes to three of the four pairs; rise to rise is not written
            // here.
            n->add_p2p_node_delay(x, tis_in(182), tis_out(257), DTM_NONE, rise, fall);
            n->add_p2p_node_delay(x, tis_in(182), tis_out(257), DTM_NONE, fall, rise);
            n->add_p2p_node_delay(x, tis_in(182), tis_out(257), DTM_NONE, fall, fall);
        }
        const int y = n->get_p2p_node_delay(tis_in(73), tis_out(257));
        if (y != DTM_ILLEGAL_DELAY)
        {
            // From input 73 the pair left out is fall to fall.
            n->add_p2p_node_delay(y, tis_in(73), tis_out(257), DTM_NONE, rise, rise);
            n->add_p2p_node_delay(y, tis_in(73), tis_out(257), DTM_NONE, rise, fall);
            n->add_p2p_node_delay(y, tis_in(73), tis_out(257), DTM_NONE, fall, rise);
        }
    }
}

void TIS_GORSE_PLL_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_GORSE_PLL_UTIL\n";
    // Enums are cast to int so that the dump shows their raw numbers, the same ones the switches
    // above test.
    out << "\tm_block_type = " << static_cast<int>(m_block_type) << "\n";
    out << "\tm_operation_mode = " << static_cast<int>(m_operation_mode) << "\n";
    out << "\tm_compensation = " << static_cast<int>(m_compensation) << "\n";
    out << "\n\tm_output_compensation = " << m_output_compensation;
    out << "\n\tm_board_delay = " << m_board_delay;
    out << "\n\tm_fbin_delay = " << m_fbin_delay;
    out << "\n\tm_extclk_delay = " << m_extclk_delay;
    out << "\n\tm_num_extra_casc_counters:\n";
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
