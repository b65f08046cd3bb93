// The group-A utils with block-specific computations: PLL, embedded memory, multiplier and
// clock buffer.
#include <algorithm>
#include <string>

#include "cfg.h"
#include "dbs_translator.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_common_util.h"
#include "tis_family_classes.h"
#include "tis_hulm_util.h"
#include "tis_hulm_util_common.h"

namespace
{
constexpr DB_INPUT_PORT_TYPE PLL_CLOCK_IN = static_cast<DB_INPUT_PORT_TYPE>(7);
constexpr DB_BURIED_PORT_TYPE PLL_COMPENSATED = static_cast<DB_BURIED_PORT_TYPE>(194);
constexpr DB_OUTPUT_PORT_TYPE DB_CLOCK_OUT = static_cast<DB_OUTPUT_PORT_TYPE>(22);

// A delay that is missing counts as 0 in a sum.
long long or_zero(int delay)
{
    // The result is 64 bits wide on purpose: a sum that contains it is carried out in 64 bits and
    // is narrowed just once, by tis_hulm_delay.
    return delay == DTM_ILLEGAL_DELAY ? 0 : delay;
}
}  // namespace

// --- TIS_HULM_PLL_UTIL -------------------------------------------------------------------------

TIS_HULM_PLL_UTIL::TIS_HULM_PLL_UTIL()
{
    initialize();
}

TIS_HULM_PLL_UTIL::TIS_HULM_PLL_UTIL(DTM_NODE* node, short index) : TIS_UTIL(node, index, nullptr, 0)
{
    initialize();
}

TIS_HULM_PLL_UTIL::~TIS_HULM_PLL_UTIL() = default;

// Gives both constructors the same start. The index value -1 lies outside the ranges that
// get_feedback_delay accepts, so an index that was never set leads to its default key, and the
// null feedback node makes calc_util fall back on the util's own node.
void TIS_HULM_PLL_UTIL::initialize()
{
    m_block_type = TIS_PLL_BLOCK_TYPE_NONE;
    m_operation_mode = TIS_PLL_MODE_NONE;
    std::fill(std::begin(m_eng_delay_chain_bit_setting), std::end(m_eng_delay_chain_bit_setting), 0);
    m_use_vco_post_divider = false;
    m_is_cpri_feedback = false;
    m_quad_index = -1;
    m_channel_index = -1;
    m_pll_index = -1;
    m_fb_dtm_node = nullptr;
    m_rise_or_fall_input = tis_node_enum(406);
    m_rise_or_fall_output = tis_node_enum(406);
}

void TIS_HULM_PLL_UTIL::set_eng_delay_chain_bit_setting(int index, short value)
{
    // The check covers both ends because callers pass a plain int, and the array has exactly
    // TIS_PLL_ENG_DELAY_CHAIN_MAX entries.
    if (index < 0 || index >= TIS_PLL_ENG_DELAY_CHAIN_MAX)
        TIS_INTERNAL_ERROR("PLL engineering delay chain index out of range");
    m_eng_delay_chain_bit_setting[index] = value;
}

short TIS_HULM_PLL_UTIL::get_eng_delay_chain_bit_setting(int index) const
{
    if (index < 0 || index >= TIS_PLL_ENG_DELAY_CHAIN_MAX)
        TIS_INTERNAL_ERROR("PLL engineering delay chain index out of range");
    return m_eng_delay_chain_bit_setting[index];
}

// Two PLLs are equal when their settings are. The nodes, the feedback node included, and the last
// transitions are not compared, and the caller must pass a util of this class because the cast is
// unchecked.
bool TIS_HULM_PLL_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_HULM_PLL_UTIL*>(util);
    return m_block_type == other->m_block_type && m_operation_mode == other->m_operation_mode &&
           std::equal(std::begin(m_eng_delay_chain_bit_setting), std::end(m_eng_delay_chain_bit_setting),
                      std::begin(other->m_eng_delay_chain_bit_setting)) &&
           m_pll_index == other->m_pll_index && m_channel_index == other->m_channel_index &&
           m_quad_index == other->m_quad_index && m_is_cpri_feedback == other->m_is_cpri_feedback &&
           m_use_vco_post_divider == other->m_use_vco_post_divider;
}

// Finds the delay of the feedback path for one transition pair. The CPRI flag is looked at first
// and overrides the operation mode. The feedback node is used without a null test: calc_util has
// to set it before the call. A delay that is missing ends in an internal error, so the caller can
// use the result without a test.
int TIS_HULM_PLL_UTIL::get_feedback_delay(DTM_NODE_ENUM in, DTM_NODE_ENUM out) const
{
    const DTM_NODE* fb = m_fb_dtm_node;
    if (m_is_cpri_feedback)
    {
        const bool known = m_pll_index >= 1 && m_pll_index <= 8 && m_quad_index >= 0 && m_quad_index <= 1 &&
                           m_channel_index >= 0 && m_channel_index <= 3;
        // The key has one decimal digit per index: PLL 2, quad 1 and channel 3 give 3 + 10 + 200 =
        // 213. If one index is out of range, the key is 100, which is also the key of PLL 1, quad
        // 0 and channel 0.
        const int key = known ? m_channel_index + 10 * m_quad_index + 100 * m_pll_index : 100;
        int delay = fb->get_delay_chain_node_delay(tis_dtm_enum(627), key, in, out);
        // The entry for the exact position is preferred, and the node's general value of the same
        // kind stands in when there is none. The error below is raised just when both are missing.
        if (delay == DTM_ILLEGAL_DELAY)
            delay = fb->get_node_delay(tis_dtm_enum(627), in, out);
        if (delay == DTM_ILLEGAL_DELAY)
            TIS_INTERNAL_ERROR("No CPRI FB delay");
        return delay;
    }
    struct MODE
    {
        int kind;
        const char* missing;
    };
    // Modes 1 and 5 share one kind of feedback delay. Each case names its own error text, so that
    // the message tells which delay the model lacks. A mode that was never set is an error as
    // well, provided its number is none of these.
    MODE mode{};
    switch (static_cast<int>(m_operation_mode))
    {
    case 1:
    case 5: mode = {625, "No global FB delay"}; break;
    case 2: mode = {628, "No ZDB FB delay"}; break;
    case 4: mode = {624, "No internal FB delay"}; break;
    default: TIS_INTERNAL_ERROR("Unknown PLL operation mode");
    }
    const int delay = fb->get_node_delay(tis_dtm_enum(mode.kind), in, out);
    if (delay == DTM_ILLEGAL_DELAY)
        TIS_INTERNAL_ERROR(mode.missing);
    return delay;
}

// Works out by how much the feedback loop shifts the clock and writes that as the compensation,
// then derives the arcs from the clock input to the outputs. The clock path is read from the
// util's own node and the loop's path from the feedback node, which may be a different one. The
// feedback delay must exist, or the calculation stops with an internal error.
void TIS_HULM_PLL_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    m_rise_or_fall_input = in;
    m_rise_or_fall_output = out;
    static const bool proper_feedback_minmax = cfg_is_on_once("TIS_ENABLE_PROPER_FEEDBACK_MINMAX", true);
    // The choice is stored in the member, so it holds for later calls and pairs too. With the
    // setting off, a feedback node given from outside is replaced by the util's own node.
    if (m_fb_dtm_node == nullptr || !proper_feedback_minmax)
        m_fb_dtm_node = m_dtm_node;
    if (m_dtm_node == nullptr)
        return;
    DTM_NODE* n = m_dtm_node;
    const DTM_NODE* b = m_fb_dtm_node;
    const short* s = m_eng_delay_chain_bit_setting;

    // The same kind of value is read twice, from the clock's node and from the feedback node. When
    // both are one node the two are equal, and this part cancels out of the arc computed further
    // down.
    const long long v = or_zero(n->get_node_delay(tis_dtm_enum(989), in, out));
    const long long vfb = or_zero(b->get_node_delay(tis_dtm_enum(989), in, out));
    const int fb = get_feedback_delay(in, out);

    // The settings of the five output counters are addressed as C0 plus k, so their positions in
    // the enumeration must stay next to one another and in order. Missing delays are kept as they
    // are here and count as 0 later.
    int output_delay[5];
    for (int k = 0; k < 5; ++k)
        output_delay[k] = n->get_delay_chain_node_delay(tis_dtm_enum(689), s[TIS_PLL_ENG_DELAY_CHAIN_C0_COUNTER + k], in, out);
    const int m = b->get_delay_chain_node_delay(tis_dtm_enum(689), s[TIS_PLL_ENG_DELAY_CHAIN_M_COUNTER], in, out);
    const int nc = n->get_delay_chain_node_delay(tis_dtm_enum(689), s[TIS_PLL_ENG_DELAY_CHAIN_N_COUNTER], in, out);
    const int fbcomp = b->get_delay_chain_node_delay(tis_dtm_enum(911), s[TIS_PLL_ENG_DELAY_CHAIN_FBCOMPIN], in, out);
    const int clkcomp = n->get_delay_chain_node_delay(tis_dtm_enum(910), s[TIS_PLL_ENG_DELAY_CHAIN_CLKCOMPIN], in, out);
    tis_debug_printf("PLL Compensation Calculation: PLL compensation %d = VCO Post Divider Adder FB %d + FBCOMPIN %d - "
                     "clkcompin %d + mcnt_delay %d - ncnt_delay %d",
                     fb, static_cast<int>(vfb), fbcomp, clkcomp, m, nc);
    // This is the one chain delay that has to exist. The others enter the sum through or_zero and
    // may be missing from the model.
    if (m == DTM_ILLEGAL_DELAY)
        TIS_INTERNAL_ERROR("Cannot find delay of one of the engineering delay chains");

    // What lies in the feedback loop is added, and what lies on the reference side is taken off.
    // With fb 1000, fbcomp 50, m 200, vfb 30, clkcomp 40 and nc 100 the compensation is 1280 - 140
    // = 1140. The first addition already has a 64-bit operand, so the whole sum is formed in 64
    // bits.
    const int compensation =
        tis_hulm_delay(fb + or_zero(fbcomp) + m + vfb - or_zero(clkcomp) - or_zero(nc));
    tis_hulm_write_node_value(n, compensation, tis_dtm_enum(533), in, out);
    tis_debug_printf("PLL compensation = %d", compensation);

    // The compensation is subtracted from the forward delay, so the arc is often negative: with v
    // = 30 and the 1140 above it is -1110. If the compensation has no legal value, the marker is
    // passed on and not calculated with.
    const int base = compensation == DTM_ILLEGAL_DELAY ? DTM_ILLEGAL_DELAY : tis_hulm_delay(v - compensation);
    n->add_p2p_node_delay(base, PLL_CLOCK_IN, PLL_COMPENSATED, DTM_NONE, in, out);
    for (int k = 0; k < 5; ++k)
    {
        const DTM_ENUM condition = tis_dtm_enum(396 + k);
        const long long ok = or_zero(output_delay[k]);
        // The direct arc and the way through the compensated port have to agree. With a counter
        // delay of 70 the direct arc is 70 - 1110 = -1040, and the two steps are -1110 and then
        // 70. The condition, 396 plus k, keeps the arcs of the five counters apart although they
        // share their ports.
        n->add_p2p_node_delay(base == DTM_ILLEGAL_DELAY ? DTM_ILLEGAL_DELAY : tis_hulm_delay(ok + base), PLL_CLOCK_IN,
                              DB_CLOCK_OUT, condition, in, out);
        n->add_p2p_node_delay(tis_hulm_delay(ok), PLL_COMPENSATED, DB_CLOCK_OUT, condition, in, out);
    }
    // This block type has one more output that no counter delays. The 0 from the compensated port
    // keeps both ways to it equal to base.
    if (m_block_type == 7)
    {
        n->add_p2p_node_delay(base, PLL_CLOCK_IN, tis_out(4142), DTM_NONE, in, out);
        n->add_p2p_node_delay(0, PLL_COMPENSATED, tis_out(4142), DTM_NONE, in, out);
    }

    static const bool partial_delay_hack = cfg_is_on_once("TIS_PARTIAL_DELAY_HACK", true);
    // This runs for the pair without transitions alone, since it spreads that pair's arc over
    // pairs with transitions. For input 182 the pair rise to rise is left out, and for input 73
    // the pair fall to fall, so these two keep what the node holds.
    if (partial_delay_hack && in == DTM_NODE_NONE && out == DTM_NODE_NONE)
    {
        const DTM_NODE_ENUM rise = tis_node_enum(61);
        const DTM_NODE_ENUM fall = tis_node_enum(60);
        const int x = n->get_p2p_node_delay(tis_in(182), tis_out(257), DTM_NONE, DTM_NODE_NONE, DTM_NODE_NONE);
        // A model without the plain arc gets no arcs for the transitions either; otherwise the
        // illegal marker would be stored as if it were a delay.
        if (x != DTM_ILLEGAL_DELAY)
        {
            n->add_p2p_node_delay(x, tis_in(182), tis_out(257), DTM_NONE, rise, fall);
            n->add_p2p_node_delay(x, tis_in(182), tis_out(257), DTM_NONE, fall, rise);
            n->add_p2p_node_delay(x, tis_in(182), tis_out(257), DTM_NONE, fall, fall);
        }
        const int y = n->get_p2p_node_delay(tis_in(73), tis_out(257), DTM_NONE, DTM_NODE_NONE, DTM_NODE_NONE);
        if (y != DTM_ILLEGAL_DELAY)
        {
            n->add_p2p_node_delay(y, tis_in(73), tis_out(257), DTM_NONE, rise, rise);
            n->add_p2p_node_delay(y, tis_in(73), tis_out(257), DTM_NONE, rise, fall);
            n->add_p2p_node_delay(y, tis_in(73), tis_out(257), DTM_NONE, fall, rise);
        }
    }
}

// The words are accepted and ignored, so a scripted set-up runs through without changing the util.
bool TIS_HULM_PLL_UTIL::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)
{
    return true;
}

void TIS_HULM_PLL_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_HULM_PLL_UTIL\n";
    out << "\tm_block_type = " << static_cast<int>(m_block_type) << "\n";
    out << "\tm_operation_mode = " << static_cast<int>(m_operation_mode) << "\n";
    out << "\tm_use_vco_post_divider = " << (m_use_vco_post_divider ? 1 : 0) << "\n";
    out << "\tm_is_cpri_feedback = " << (m_is_cpri_feedback ? 1 : 0) << "\n";
    out << "\tm_pll_index = " << m_pll_index << "\n";
    out << "\tm_quad_index = " << m_quad_index << "\n";
    out << "\tm_channel_index = " << m_channel_index << "\n";
    out << "\tm_eng_delay_chain_bit_setting:\n";
    for (int i = 0; i < TIS_PLL_ENG_DELAY_CHAIN_MAX; ++i)
        out << "\t\t" << i << ": " << m_eng_delay_chain_bit_setting[i] << "\n";
}

// --- TIS_HULM_EC_UTIL --------------------------------------------------------------------------

TIS_HULM_EC_UTIL::TIS_HULM_EC_UTIL()
    : m_block_type(TIS_EC_ILLEGAL_BLOCK), m_physical_port(TIS_EC_ILLEGAL_PORT), m_mode(TIS_EC_ILLEGAL_MODE),
      m_rise_or_fall_input(tis_node_enum(406)), m_rise_or_fall_output(tis_node_enum(406))
{
}

// The block type starts as illegal, which calc_util does not accept. It has to be set, for
// instance by the MEAB word, before a calculation.
TIS_HULM_EC_UTIL::TIS_HULM_EC_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL(node, index, nullptr, 0), m_block_type(TIS_EC_ILLEGAL_BLOCK), m_physical_port(TIS_EC_ILLEGAL_PORT),
      m_mode(TIS_EC_ILLEGAL_MODE), m_rise_or_fall_input(tis_node_enum(406)), m_rise_or_fall_output(tis_node_enum(406))
{
}

TIS_HULM_EC_UTIL::~TIS_HULM_EC_UTIL() = default;

DTM_ENUM TIS_HULM_EC_UTIL::get_mode_dtm_enum(TIS_EC_RAM_MODE mode)
{
    switch (mode)
    {
    case TIS_EC_SINGLE_PORT: return tis_dtm_enum(580);
    case TIS_EC_SIMPLE_DUAL_PORT: return tis_dtm_enum(581);
    case TIS_EC_TRUE_DUAL_PORT: return tis_dtm_enum(582);
    case TIS_EC_READ_ONLY: return tis_dtm_enum(579);
    // A mode that was not set, or that is not in the list, gives DTM_NONE instead of an error.
    default: return DTM_NONE;
    }
}

// The three settings decide alone; node and transitions play no part. The mode matters here and in
// the dump, but calc_util does not read it.
bool TIS_HULM_EC_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_HULM_EC_UTIL*>(util);
    return m_mode == other->m_mode && m_physical_port == other->m_physical_port && m_block_type == other->m_block_type;
}

// Computes two things for a pair: a remaining time inside the block, written when its three parts
// exist, and a minimum time that is given to all ten registers. The block type, the node and the
// minimum value are preconditions, which the DONE branch of push_string_set tests beforehand.
void TIS_HULM_EC_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    TIS_ASSERT(m_block_type == TIS_MEAB);
    m_rise_or_fall_input = in;
    m_rise_or_fall_output = out;
    TIS_ASSERT(m_dtm_node != 0);
    const int c = m_dtm_node->get_node_delay(tis_dtm_enum(540), in, out);
    const int d = m_dtm_node->get_ff_node_delay(tis_buried(88), tis_dtm_enum(7), in, out);
    const int e = m_dtm_node->get_p2p_node_delay(tis_in(35), tis_buried(88), DTM_NONE, in, out);
    // The parts at both ends are taken off the whole: c = 3000, e = 400 and d = 250 leave 2350. If
    // one part is missing nothing is written, since the marker must not enter the subtraction.
    if (c != DTM_ILLEGAL_DELAY && d != DTM_ILLEGAL_DELAY && e != DTM_ILLEGAL_DELAY)
        tis_hulm_write_node_value(m_dtm_node, tis_hulm_delay(static_cast<long long>(c) - e - d), tis_dtm_enum(769),
                                  in, out);
    // A regulated part has its minimum time under another kind. The same choice is made for the
    // test before DONE and must be kept the same in both places.
    const int tmin = m_dtm_node->get_node_delay(tis_dtm_enum(tis_hulm_is_regulated_part() ? 1076 : 770), in, out);
    TIS_ASSERT(tmin != DTM_ILLEGAL_DELAY);
    // The registers cannot run faster than the slower of the two limits: 2500 and 3000 give 3000.
    // The missing case is handled apart because the marker's number could otherwise win the
    // comparison.
    const int g = c == DTM_ILLEGAL_DELAY ? tmin : std::max(tmin, c);
    for (const int reg : {88, 87, 86, 89, 90, 93, 92, 91, 94, 95})
        tis_hulm_write_register_value(m_dtm_node, g, tis_buried(reg), tis_dtm_enum(24), in, out);
}

// Adds the adder to the arcs from the four registers of this port to its buried port 90 and its
// output 41. The transitions are those left by the last calc_util, so the call belongs directly
// after the calculation of the pair it is meant for and has to be repeated for other pairs.
void TIS_HULM_EC_UTIL::adjust_ec_porta_tco(int adder)
{
    for (const int reg : {88, 87, 86, 89})
        add_offset(adder, tis_buried(reg), tis_buried(90), m_rise_or_fall_input, m_rise_or_fall_output);
    for (const int reg : {88, 87, 86, 89})
        add_offset(adder, tis_buried(reg), tis_out(41), m_rise_or_fall_input, m_rise_or_fall_output);
}

// The counterpart for the other port, with its own registers, the buried port 95 and the output
// 42. It depends on the last calc_util in the same way.
void TIS_HULM_EC_UTIL::adjust_ec_portb_tco(int adder)
{
    for (const int reg : {93, 92, 91, 94})
        add_offset(adder, tis_buried(reg), tis_buried(95), m_rise_or_fall_input, m_rise_or_fall_output);
    for (const int reg : {93, 92, 91, 94})
        add_offset(adder, tis_buried(reg), tis_out(42), m_rise_or_fall_input, m_rise_or_fall_output);
}

bool TIS_HULM_EC_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                       DTM_NODE* node)
{
    tis_hulm_check_push_arguments(report, str_vector, node);
    // This general block is a first choice that lets the words be taken in; the MEAB word later
    // replaces it with the more exact node.
    if (m_dtm_node == nullptr)
    {
        DTM_NODE* block = node->get_node(tis_node_enum(6));
        if (block == nullptr)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        m_dtm_node = block;
    }
    const std::string* first = tis_hulm_word(*str_vector, 0);
    if (first == nullptr)
        return false;
    if (*first == "DONE")
    {
        // Only a memory block of a known kind computes, and only on a node that holds the
        // minimum time for every transition pair.
        if (m_block_type != TIS_MEAB)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        // The checks are made for all pairs before the first one is computed. A script with an
        // unsuitable node is thus refused with a message and no half-finished results, where
        // calc_util would stop at an assertion.
        const DTM_ENUM tmin_kind = tis_dtm_enum(tis_hulm_is_regulated_part() ? 1076 : 770);
        for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
            if (m_dtm_node->get_node_delay(tmin_kind, DTM_NODE::m_input_condition[i],
                                           DTM_NODE::m_output_condition[i]) == DTM_ILLEGAL_DELAY)
                return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        TIS_COMMON_UTIL::calc_util_all_transitions(this);
        return true;
    }
    if (*first == "MEAB")
    {
        // The search starts from the node passed in, even if the util already has one. Node and
        // type change together after a successful search, so a refusal leaves both as they were.
        DTM_NODE* meab = node->get_node(tis_node_enum(6), tis_node_enum(79));
        if (meab == nullptr)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        m_dtm_node = meab;
        m_block_type = TIS_MEAB;
        return true;
    }
    if (*first == "MODE")
    {
        const std::string* mode = tis_hulm_word(*str_vector, 1);
        if (mode == nullptr)
            return tis_hulm_refuse(report, "Please supply the 2nd string for mode\n");
        static const struct
        {
            const char* word;
            TIS_EC_RAM_MODE mode;
        } modes[] = {{"SINGLE_PORT", TIS_EC_SINGLE_PORT},
                     {"SIMPLE_DUAL_PORT", TIS_EC_SIMPLE_DUAL_PORT},
                     {"TRUE_DUAL_PORT", TIS_EC_TRUE_DUAL_PORT},
                     {"ROM", TIS_EC_READ_ONLY}};
        // The script's word ROM stands for the read-only mode; the other words match the names of
        // their modes. An unknown word leaves the earlier mode in place.
        for (const auto& known : modes)
        {
            if (*mode == known.word)
            {
                m_mode = known.mode;
                return true;
            }
        }
        return tis_hulm_refuse(report, "Unknown MODE \"" + *mode + "\"\n");
    }
    return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
}

void TIS_HULM_EC_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " :TIS_HULM_EC_UTIL\n";
    static const char* const block_types[] = {"ILLEGAL", "MEAB"};
    static const char* const modes[] = {"ILLEGAL", "SINGLE PORT", "SIMPLE DUAL PORT", "TRUE DUAL PORT", "READ ONLY"};
    static const char* const ports[] = {"ILLEGAL", "PORT A", "PORT B"};
    // The tables are indexed by the number of the enumeration value, so their order has to follow
    // the enumerations. The counts passed below must grow with the tables, or new entries print as
    // unknown.
    auto text = [](int value, const char* const* names, int count) {
        return value >= 0 && value < count ? names[value] : "Unknown";
    };
    out << "\tm_block_type = " << text(m_block_type, block_types, 2) << "\n";
    out << "\tm_mode = " << text(m_mode, modes, 5) << "\n";
    out << "\tm_physical_port = " << text(m_physical_port, ports, 3) << "\n";
}

// --- TIS_HULM_MAC_MULT_UTIL --------------------------------------------------------------------

namespace
{
// The values that the 9 x 9 bit mode writes to the arcs into the data output, in order.
const struct
{
    // The kind says which value of the node is read, and port together with buried says where the
    // arc starts: the row 215, 12, false takes value 215 to the arc from input 12. The name serves
    // the error text alone.
    int kind;
    int port;
    bool buried;
    const char* name;
} s_tis_hulm_mac_mult_rows[] = {{211, 0, true, "DB_DATA_A_DFF"}, {212, 1, true, "DB_DATA_B_DFF"},
                                {215, 12, false, "DB_DATA_A"},    {216, 13, false, "DB_DATA_B"},
                                {219, 2, true, "DB_SIGN_A_DFF"},  {220, 3, true, "DB_SIGN_B_DFF"},
                                {223, 171, false, "DB_SIGN_A"},   {224, 172, false, "DB_SIGN_B"}};

// The minimum time the registers take, for the multiplier's mode.
int tis_hulm_mac_mult_tmin(const DTM_NODE* node, bool is_9b_multiplier)
{
    // The mode picks the entry, 72 for 9 bits and 71 otherwise. The time does not depend on
    // transitions, so one lookup serves all pairs.
    const int kind = tis_hulm_is_regulated_part() ? 1076 : 770;
    return node->get_node_delay(tis_dtm_enum(kind), tis_node_enum(is_9b_multiplier ? 72 : 71));
}

// Whether the node holds every value the computation reads, for all transition pairs.  A scripted
// set-up may point the util at any model; only the calculator's own nodes must hold them all.
bool tis_hulm_mac_mult_values_present(const DTM_NODE* node, bool is_9b_multiplier)
{
    // This test has to mirror the reads in calc_util. If the calculation comes to need another
    // value, it must be added here too, or a scripted DONE can run into an assertion. Outside the
    // 9-bit mode the minimum time is the one value read, so the rows need no test.
    if (tis_hulm_mac_mult_tmin(node, is_9b_multiplier) == DTM_ILLEGAL_DELAY)
        return false;
    if (!is_9b_multiplier)
        return true;
    for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
        for (const auto& row : s_tis_hulm_mac_mult_rows)
            if (node->get_node_delay(tis_dtm_enum(row.kind), DTM_NODE::m_input_condition[i],
                                     DTM_NODE::m_output_condition[i]) == DTM_ILLEGAL_DELAY)
                return false;
    return true;
}
}  // namespace

TIS_HULM_MAC_MULT_UTIL::TIS_HULM_MAC_MULT_UTIL() : m_is_9b_multiplier(false) {}

TIS_HULM_MAC_MULT_UTIL::TIS_HULM_MAC_MULT_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL(node, index, nullptr, 0), m_is_9b_multiplier(false)
{
}

TIS_HULM_MAC_MULT_UTIL::~TIS_HULM_MAC_MULT_UTIL() = default;

bool TIS_HULM_MAC_MULT_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    return static_cast<const TIS_HULM_MAC_MULT_UTIL*>(util)->m_is_9b_multiplier == m_is_9b_multiplier;
}

// In 9-bit mode the eight arcs into the data output are written first; the register times follow
// in both modes. A missing node is an error in 9-bit mode, while in the other mode the method
// returns without doing anything.
void TIS_HULM_MAC_MULT_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    if (m_is_9b_multiplier)
    {
        if (m_dtm_node == nullptr)
            TIS_INTERNAL_ERROR("make sure that the DTM node exists");
        const DB_OUTPUT_PORT_TYPE data_out = tis_out(3);
        for (const auto& row : s_tis_hulm_mac_mult_rows)
        {
            const int delay = m_dtm_node->get_node_delay(tis_dtm_enum(row.kind), in, out);
            TIS_ASSERT(delay != DTM_ILLEGAL_DELAY);
            // Each alternative tries to overwrite the arc and adds it when that reports failure,
            // so running the calculation again does not add a second arc. The two alternatives
            // differ just in the type of the start port.
            const bool written =
                row.buried ? (m_dtm_node->set_p2p_node_delay(delay, tis_buried(row.port), data_out, in, out) ||
                              m_dtm_node->add_p2p_node_delay(delay, tis_buried(row.port), data_out, DTM_NONE, in, out))
                           : (m_dtm_node->set_p2p_node_delay(delay, tis_in(row.port), data_out, in, out) ||
                              m_dtm_node->add_p2p_node_delay(delay, tis_in(row.port), data_out, DTM_NONE, in, out));
            if (!written)
            {
                const std::string text = std::string("m_dtm_node->add_p2p_node_delay(delay, ") + row.name +
                                         ", DB_DATA_OUT, DTM_NONE, dtm_rise_or_fall_input, dtm_rise_or_fall_output)";
                TIS_INTERNAL_ERROR(text.c_str());
            }
        }
    }
    if (m_dtm_node == nullptr)
        return;
    const int tmin = tis_hulm_mac_mult_tmin(m_dtm_node, m_is_9b_multiplier);
    TIS_ASSERT(tmin != DTM_ILLEGAL_DELAY);
    // These are the same four buried ports that the rows of registered inputs start from. They get
    // one common time for the pair.
    for (const int reg : {0, 1, 2, 3})
        tis_hulm_write_register_value(m_dtm_node, tmin, tis_buried(reg), tis_dtm_enum(24), in, out);
}

bool TIS_HULM_MAC_MULT_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                             DTM_NODE* node)
{
    tis_hulm_check_push_arguments(report, str_vector, node);
    if (m_dtm_node == nullptr)
    {
        DTM_NODE* block = node->get_node(tis_node_enum(1));
        if (block == nullptr)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        m_dtm_node = block;
    }
    const std::string* first = tis_hulm_word(*str_vector, 0);
    if (first == nullptr)
        return false;
    // The flag has to be given before DONE, because it decides both what is tested and what is
    // computed. There is no word that takes it back.
    if (*first == "9B_MULTIPLIER")
    {
        m_is_9b_multiplier = true;
        return true;
    }
    if (*first == "DONE")
    {
        // An incomplete model is refused here with a message, since calc_util would treat the same
        // gap as an internal error.
        if (!tis_hulm_mac_mult_values_present(m_dtm_node, m_is_9b_multiplier))
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        TIS_COMMON_UTIL::calc_util_all_transitions(this);
        return true;
    }
    return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
}

void TIS_HULM_MAC_MULT_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_HULM_MAC_MULT_UTIL\n";
    out << (m_is_9b_multiplier ? "\tm_is_9b_multiplier = true (9x9 bit multiplication mode)\n"
                               : "\tm_is_9b_multiplier = false (18x18 bit multiplication mode)\n");
}

// --- TIS_HULM_CLK_BUF_UTIL ---------------------------------------------------------------------

TIS_HULM_CLK_BUF_UTIL::TIS_HULM_CLK_BUF_UTIL()
    : m_is_source_dqs_pci_pin(false), m_pci_delay_chain_setting(0), m_pin_index(0), m_pin_side(DTM_NONE)
{
}

TIS_HULM_CLK_BUF_UTIL::~TIS_HULM_CLK_BUF_UTIL() = default;

// All four settings count, also when the pin is not a source pin and calc_util would ignore the
// other three.
bool TIS_HULM_CLK_BUF_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_HULM_CLK_BUF_UTIL*>(util);
    return m_pin_side == other->m_pin_side && m_pin_index == other->m_pin_index &&
           m_pci_delay_chain_setting == other->m_pci_delay_chain_setting &&
           m_is_source_dqs_pci_pin == other->m_is_source_dqs_pci_pin;
}

// Combines the delay from the pin to the clock buffer with the adder of the delay chain, and
// writes the sum as the arc from input 71 to output 22. Other pins leave the node untouched.
void TIS_HULM_CLK_BUF_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    if (!m_is_source_dqs_pci_pin || m_dtm_node == nullptr)
        return;
    // Entries for pins with a delay chain in use lie ten places higher: pin 3 reads entry 3 with
    // the setting 0 and entry 13 with any other setting. Pin numbers must stay below 10, or the
    // two ranges would overlap.
    const int index = m_pci_delay_chain_setting != 0 ? m_pin_index + 10 : m_pin_index;
    // The side of the pin is itself the kind of chain that is asked for, so m_pin_side has to be
    // set before the calculation; its start value is DTM_NONE.
    const int p2p_delay = m_dtm_node->get_delay_chain_node_delay(m_pin_side, index, in, out);
    if (p2p_delay == DTM_ILLEGAL_DELAY)
        TIS_INTERNAL_ERROR("Cannot find P2P delay for DQS pin to CLKBUF");
    // The adder is required for the setting 0 as well, so the model needs an entry 0, even if its
    // delay is zero.
    const int pci_adder = m_dtm_node->get_delay_chain_node_delay(tis_dtm_enum(103), m_pci_delay_chain_setting, in, out);
    if (pci_adder == DTM_ILLEGAL_DELAY)
        TIS_INTERNAL_ERROR("Cannot find delay for the PCI delay chain setting");
    // For example, 800 for the pin and 150 for the chain give 950. The sum is formed in 64 bits
    // before it is turned into a delay.
    const int delay = tis_hulm_delay(static_cast<long long>(p2p_delay) + pci_adder);
    const DB_INPUT_PORT_TYPE in_clk = tis_in(71);
    const DB_OUTPUT_PORT_TYPE clock_out = tis_out(22);
    // An existing arc is overwritten and a missing one is added. The error is raised just when
    // both attempts fail.
    if (!m_dtm_node->set_p2p_node_delay(delay, in_clk, clock_out, in, out) &&
        !m_dtm_node->add_p2p_node_delay(delay, in_clk, clock_out, DTM_NONE, in, out))
        TIS_INTERNAL_ERROR("m_dtm_node->add_p2p_node_delay(p2p_delay+pci_adder, DB_IN_CLK, DB_CLOCK_OUT, DTM_NONE, dtm_rise_or_fall_input, dtm_rise_or_fall_output)");
}

// Scripted words are accepted without effect; the settings of this util have to be given in
// another way.
bool TIS_HULM_CLK_BUF_UTIL::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)
{
    return true;
}

void TIS_HULM_CLK_BUF_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_HULM_CLK_BUF_UTIL\n";
    out << "\tm_is_source_dqs_pci_pin = " << (m_is_source_dqs_pci_pin ? 1 : 0) << "\n";
    out << "\tm_pci_delay_chain_setting = " << m_pci_delay_chain_setting << "\n";
    out << "\tm_pin_index = " << m_pin_index << "\n";
    out << "\tm_pin_side = " << DBS_TRANSLATOR::get_debug_string_name(m_pin_side) << "\n";
}
