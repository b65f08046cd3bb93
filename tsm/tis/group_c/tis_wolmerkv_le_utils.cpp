/*
 * Works out delays for three logic element blocks (LUT cell, register and LUT RAM) by rewriting
 * entries of the model node each util points at, so that the plain arcs reflect the util's
 * settings. Settings sit in members, which push_string_set can change one command per call; the
 * command DONE then runs calc_util for a fixed list of transition pairs. calc_util stores the pair
 * in members, and the adjusting methods read it from there together with the settings. Results go
 * back into the same node, so settings must be complete before DONE. Where a missing arc would
 * raise an internal error, DONE first checks for it and refuses the command instead.
 */
#include "tis_wolmerkv_le_util.h"

#include <ostream>
#include <string>
#include <utility>

#include "cfg.h"
#include "dbs_translator.h"
#include "dstr_translator_enums_auto.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_common_util.h"
#include "tis_gorse_le_timing.h"
#include "tis_gorse_le_words.h"
#include "tis_util_bodies.h"
#include "tis_wolmerkv_util_common.h"

namespace
{
// Same number as WOLMERKV_LE_UTILS_HIGH_SPEED, so a freshly initialized util reports HIGH_SPEED
// and matches the block that push_string_set picks when no node is set yet.
constexpr int DEFAULT_SPEED = 161;
constexpr int NO_TRANSITION = 406;
// Same value as the word BASE in CHAIN_MODE_WORDS, so "OUTPUT_CHAIN_MODE BASE" puts a LUT cell
// back to its initial chain mode.
constexpr int NO_OUTPUT_CHAIN = 638;
constexpr int DEFAULT_ELEMENT = 605;
// Must stay above 1: adjust_lut_delay treats a loading of 1 or less as a variant with its own
// subtree, and the default has to mean no variant.
constexpr int DEFAULT_MUX_LOADING = 2;

constexpr int WOLMERKV_LE_UTILS_LCELL_COMB_NODE = 96;
constexpr int WOLMERKV_LE_UTILS_LE_FF_NODE = 97;
constexpr int WOLMERKV_LE_UTILS_LUTRAM_NODE = 159;
constexpr int WOLMERKV_LE_UTILS_HIGH_SPEED = 161;
constexpr int LOW_SPEED = 162;

// Ports.
constexpr int CHAIN_IN = 2;
constexpr int SECOND_CHAIN_IN = 273;
constexpr int WOLMERKV_LE_UTILS_CLOCK = 7;
constexpr int WOLMERKV_LE_UTILS_DATA_IN = 20;
constexpr int WOLMERKV_LE_UTILS_SDATA = 32;
constexpr int WOLMERKV_LE_UTILS_CHAIN_OUT = 0;
constexpr int WOLMERKV_LE_UTILS_SUMOUT = 8;
constexpr int WOLMERKV_LE_UTILS_COMBOUT = 9;
constexpr int WOLMERKV_LE_UTILS_REG_OUT = 10;
constexpr int SECOND_CHAIN_OUT = 252;
constexpr int FF = 28;
// This and FF_TMIN are not ports. They go through tis_dtm_enum to select which register value is
// read or written, so the 9 here does not clash with COMBOUT's 9, which goes through tis_out.
constexpr int FF_TH = 9;
constexpr int FF_TMIN = 24;

// Variant subtrees of a LUT cell: the second BLE, and the memory-LAB element.
constexpr int BLE1_SUBTREE = 237;
constexpr int MEMORY_LAB_SUBTREE = 236;
constexpr int WOLMERKV_LE_UTILS_MEMORY_LAB_ELEMENT = 606;

// The chain settings of the I/O registers (CGA data enumerations).
constexpr int T8_CHAIN = 150;
constexpr int DQS_CLOCK_CHAIN = 17;
constexpr int DATA_IN_CHAIN = 294;
constexpr int OUTPUT_CLOCK_CHAIN = 306;

// The transition pairs of "DONE", in order.
constexpr int DONE_TRANSITIONS[][2] = {{61, 61}, {61, 60}, {60, 61}, {60, 60}, {0, 0}};

// The model answers a lookup it cannot satisfy with DTM_ILLEGAL_DELAY, an ordinary int. Every
// looked-up delay has to pass this test before arithmetic, or the marker would be added in as if
// it were a time.
bool legal(int delay)
{
    return delay != DTM_ILLEGAL_DELAY;
}

CGA_UINT_DATA_ENUM chain_setting(int setting)
{
    return static_cast<CGA_UINT_DATA_ENUM>(setting);
}

// Runs "DONE"'s five transition pairs.
void calc_done_transitions(TIS_UTIL* util)
{
    // Runs the pairs one after another on the same node, so whatever calc_util writes for one pair
    // is already in the model when the next pair is computed.
    for (const auto& pair : DONE_TRANSITIONS)
        util->calc_util(tis_node_enum(pair[0]), tis_node_enum(pair[1]));
}

// One row of a command vocabulary: the exact, case-sensitive word and the enumeration number it
// stands for. The tables are searched from the top and a word without a row is refused by the
// caller.
struct LE_WORD
{
    const char* word;
    int value;
};
constexpr LE_WORD CHAIN_MODE_WORDS[] = {
    {"BASE", 638},        {"LCB_BOT", 799},     {"LCB_TOP", 800},     {"LAB_BOT", 801},
    {"LAB_TOP", 802},     {"LAB_BOT_RED", 803}, {"LAB_TOP_RED", 804}, {"LAB_EE", 805},
    {"LAB_LE", 806},      {"LAB_EE_RED", 807},  {"LAB_LE_RED", 808},
};
constexpr LE_WORD PHYS_IMPL_WORDS[] = {
    {"LE_FF", 1}, {"IO_IN", 2}, {"IO_OUT", 3}, {"IO_OE", 4}, {"IO_RESYNC", 5}};
// These values are cast straight to TIS_WOLMERKV_FF_INPUT_MODE, so they must match its
// enumerators. The packed modes have no word here and cannot be chosen by a command.
constexpr LE_WORD INPUT_MODE_WORDS[] = {
    {"COMBOUT", 1}, {"SUMOUT", 2}, {"REG_CASC_NO_LCB", 3}, {"REG_CASC_THRU_LCB", 4}};

// The I/O register node kind of an implementation; DTM_NODE_NONE for the LE register.
int io_register_kind(TIS_WOLMERKV_FF_PHYS_IMPL impl)
{
    switch (impl)
    {
    case TIS_WOLMERKV_FF_PHYS_IO_IN:
        return 165;
    case TIS_WOLMERKV_FF_PHYS_IO_OUT:
        return 166;
    case TIS_WOLMERKV_FF_PHYS_IO_OE:
        return 167;
    case TIS_WOLMERKV_FF_PHYS_IO_RESYNC:
        return 259;
    default:
        return 0;
    }
}

// "SPEED <word>": the speed of the word and the block node below it; false (refused) for an
// unknown or missing word and for a node the model lacks.
bool take_speed_word(DTM_TCL_REPORT* report, const std::string* word, DTM_NODE* root, int block,
                     DTM_NODE_ENUM* speed, DTM_NODE** block_node)
{
    if (word == nullptr)
        return tis_hulm_refuse(report, "Please supply the 2nd string for speed\n");
    // The speed and node are written only once both lookups have succeeded, so a refused SPEED
    // leaves the util on its former speed and block. The search starts from the root passed in,
    // not from the util's present block, which lets SPEED be given repeatedly.
    const DTM_NODE_ENUM chosen = tis_gorse_speed_of_word(*word);
    if (chosen == DTM_NODE_NONE)
        return tis_gorse_refuse_word(report, "Unknown SPEED ", *word);
    DTM_NODE* node = root->get_node(chosen, tis_node_enum(block));
    if (node == nullptr)
        return tis_gorse_refuse_missing_node(report);
    *speed = chosen;
    *block_node = node;
    return true;
}

const char* wolmerkv_le_utils_speed_name(DTM_NODE_ENUM speed)
{
    switch (static_cast<int>(speed))
    {
    case 161:
        return "HIGH_SPEED";
    case 162:
        return "LOW_SPEED";
    default:
        return "Unknown";
    }
}
}  // namespace

// --- LUT cell ----------------------------------------------------------------------------------

TIS_WOLMERKV_LCELL_COMB_UTIL::TIS_WOLMERKV_LCELL_COMB_UTIL()
{
    initialize();
}

TIS_WOLMERKV_LCELL_COMB_UTIL::TIS_WOLMERKV_LCELL_COMB_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL(node, index, nullptr, 0)
{
    initialize();
}

TIS_UTIL_DESTRUCTOR(TIS_WOLMERKV_LCELL_COMB_UTIL)

void TIS_WOLMERKV_LCELL_COMB_UTIL::initialize()
{
    // Leaves m_dtm_node alone, so the node handed to the base constructor survives. With these
    // defaults adjust_lut_delay finds no variant to apply and returns without touching the COMBOUT
    // arcs.
    m_is_fractured_mode = false;
    m_is_datad_reg_feedback = false;
    m_is_datae_reg_feedback = false;
    m_is_datad_lut_cascade = false;
    m_output_chain_mode = static_cast<DTM_ENUM>(NO_OUTPUT_CHAIN);
    m_extended_lut = false;
    m_speed = static_cast<DTM_NODE_ENUM>(DEFAULT_SPEED);
    m_rise_or_fall_input = static_cast<DTM_NODE_ENUM>(NO_TRANSITION);
    m_rise_or_fall_output = static_cast<DTM_NODE_ENUM>(NO_TRANSITION);
    m_dev_element = static_cast<DEV_ELEMENT_ENUM>(DEFAULT_ELEMENT);
    m_mux_loading = DEFAULT_MUX_LOADING;
    m_ble_index = 0;
}

// Compares settings only. The stored transitions are working values of the last calc_util and are
// left out, so two utils with the same settings stay equal after different runs. The cast is
// unchecked: the caller must pass a util of this same class.
bool TIS_WOLMERKV_LCELL_COMB_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_WOLMERKV_LCELL_COMB_UTIL*>(util);
    return other->m_is_fractured_mode == m_is_fractured_mode &&
           other->m_is_datad_reg_feedback == m_is_datad_reg_feedback &&
           other->m_is_datae_reg_feedback == m_is_datae_reg_feedback &&
           other->m_is_datad_lut_cascade == m_is_datad_lut_cascade &&
           other->m_output_chain_mode == m_output_chain_mode && other->m_extended_lut == m_extended_lut &&
           other->m_speed == m_speed && other->m_dev_element == m_dev_element &&
           other->m_mux_loading == m_mux_loading && other->m_ble_index == m_ble_index;
}

// The two steps write different arcs. The first covers inputs 12 to 18 to COMBOUT and input 15 to
// SUMOUT; the second covers the chain outputs and the remaining SUMOUT arcs. Neither overwrites
// the other's result. Without a node only the transitions are stored.
void TIS_WOLMERKV_LCELL_COMB_UTIL::calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition)
{
    m_rise_or_fall_input = input_transition;
    m_rise_or_fall_output = output_transition;
    if (m_dtm_node == nullptr)
        return;
    adjust_lut_delay();
    adjust_chain_delay();
}

// Collects the seven COMBOUT delays from the subtree that fits the settings, replaces single
// inputs for feedback, cascade or the memory-LAB element, then writes all seven at once. The order
// of the replacements matters, since a later one wins over an earlier one for the same input.
void TIS_WOLMERKV_LCELL_COMB_UTIL::adjust_lut_delay()
{
    DTM_NODE* const n = m_dtm_node;
    const DTM_NODE_ENUM in = m_rise_or_fall_input;
    const DTM_NODE_ENUM out = m_rise_or_fall_output;
    // The lookup node walks into the variant subtrees that apply; a variant the model lacks
    // leaves it where it is.
    const DTM_NODE* lookup = n;
    // Steps add up along one path. For BLE index 1 in fractured mode the lookup goes from the
    // block node to 237 and from there to 238; if 237 is absent, 238 is looked for directly under
    // the block node.
    auto step_into = [&lookup](int kind) {
        if (const DTM_NODE* child = lookup->get_node(tis_node_enum(kind)))
            lookup = child;
    };
    // Follows the settings, not whether a subtree was found. It stays false only for a cell with
    // default behaviour, whose arcs in the block node are already right and need no rewrite.
    bool changed = false;
    if (m_ble_index == 1)
    {
        step_into(BLE1_SUBTREE);
        changed = true;
    }
    // At most one of these variants applies, with fractured mode ahead of extended LUT and both
    // ahead of light mux loading. A cell with fractured mode set and a loading of 1 therefore
    // reads 238 and never looks for 34.
    if (m_is_fractured_mode)
        step_into(238);
    else if (m_extended_lut)
        step_into(239);
    else if (m_mux_loading <= 1)
        step_into(34);
    changed = changed || m_is_fractured_mode || m_extended_lut || m_mux_loading <= 1;

    int d[7];  // inputs 12 .. 18 to COMBOUT
    // Index i stands for input port 12 + i, so d[2] is port 14, d[3] port 15, d[4] port 16 and
    // d[6] port 18. The replacements below depend on this mapping.
    for (int i = 0; i < 7; ++i)
        d[i] = lookup->get_p2p_node_delay(tis_in(12 + i), tis_out(WOLMERKV_LE_UTILS_COMBOUT), DTM_NONE, in, out);
    if (m_dev_element == WOLMERKV_LE_UTILS_MEMORY_LAB_ELEMENT)
    {
        // Unlike the steps above, a missing memory-LAB subtree does not fall back to the ordinary
        // delay: ports 14 and 15 get the illegal marker instead. It is looked up below the variant
        // already chosen, so it must run after the steps.
        const DTM_NODE* memory_lab = lookup->get_node(tis_node_enum(MEMORY_LAB_SUBTREE));
        for (int i : {2, 3})
            d[i] = memory_lab != nullptr
                       ? memory_lab->get_p2p_node_delay(tis_in(12 + i), tis_out(WOLMERKV_LE_UTILS_COMBOUT), DTM_NONE, in, out)
                       : DTM_ILLEGAL_DELAY;
        changed = true;
    }
    // Gets a looked-up delay only in the two fractured branches below; in every other case it
    // keeps the marker through to the final write.
    int sumout = DTM_ILLEGAL_DELAY;
    if (!m_is_fractured_mode)
    {
        if (m_is_datae_reg_feedback)
        {
            // The feedback and cascade delays are read from the block node n, not from the variant
            // subtree, and take the place of whatever the lookup gave for that input. In
            // unfractured mode the two tests are independent, because they concern different
            // inputs, ports 16 and 15.
            d[4] = n->get_node_delay(tis_dtm_enum(616), in, out);
            changed = true;
        }
        if (m_is_datad_lut_cascade)
        {
            d[3] = n->get_node_delay(tis_dtm_enum(812), in, out);
            changed = true;
        }
    }
    else if (m_is_datad_reg_feedback)
    {
        // In fractured mode register feedback and LUT cascade both concern port 15, so only one
        // can apply and feedback goes first. Each also brings its own delay from port 15 to
        // SUMOUT, which is why d[3] and sumout are set in pairs.
        d[3] = n->get_node_delay(tis_dtm_enum(615), in, out);
        sumout = n->get_node_delay(tis_dtm_enum(651), in, out);
        changed = true;
    }
    else if (m_is_datad_lut_cascade)
    {
        d[3] = n->get_node_delay(tis_dtm_enum(811), in, out);
        sumout = n->get_node_delay(tis_dtm_enum(813), in, out);
        changed = true;
    }
    // For the second BLE of an extended LUT, ports 14 and 18 trade delays. With d[2] = 80 and d[6]
    // = 55, port 14 ends up with 55 and port 18 with 80. This comes after the replacements so that
    // a memory-LAB delay in d[2] moves along with it.
    if (m_extended_lut && m_ble_index == 1)
        std::swap(d[2], d[6]);
    if (!changed)
        return;
    for (int i = 0; i < 7; ++i)
        replace_p2p_delay(d[i], tis_in(12 + i), tis_out(WOLMERKV_LE_UTILS_COMBOUT), in, out);
    replace_p2p_delay(sumout, tis_in(15), tis_out(WOLMERKV_LE_UTILS_SUMOUT), in, out);
}

// Gives the plain arcs into the chain and sum outputs the delay of the current chain mode, BLE and
// element. An offset of zero is not a no-op: add_base_offset then copies the selected variant's
// delay into the plain arc unchanged.
void TIS_WOLMERKV_LCELL_COMB_UTIL::adjust_chain_delay()
{
    const DTM_NODE_ENUM in = m_rise_or_fall_input;
    const DTM_NODE_ENUM out = m_rise_or_fall_output;
    int offset = 0;
    if (m_is_datad_reg_feedback)
    {
        const int a = m_dtm_node->get_node_delay(tis_dtm_enum(615), in, out);
        const int b = m_dtm_node->get_node_delay(tis_dtm_enum(614), in, out);
        // With register feedback, port 15 is slower or faster by the difference of two node
        // delays. For example 120 and 90 give an offset of 30, so a base of 200 becomes 230. If
        // either delay is missing the offset is illegal, and the port 15 arcs keep their present
        // values.
        offset = legal(a) && legal(b) ? tis_hulm_delay(static_cast<long long>(a) - b) : DTM_ILLEGAL_DELAY;
    }
    const DTM_ENUM mode = m_output_chain_mode;
    for (int from : {12, 13, 14, 15, 17, CHAIN_IN, SECOND_CHAIN_IN})
        add_base_offset(from == 15 ? offset : 0, tis_in(from), tis_out(WOLMERKV_LE_UTILS_CHAIN_OUT), mode);
    // Port 15 is absent because its SUMOUT arc is handled in adjust_lut_delay. These arcs are read
    // without a chain mode, unlike the ones into the two chain outputs.
    for (int from : {12, 13, 14, 17, CHAIN_IN, SECOND_CHAIN_IN})
        add_base_offset(0, tis_in(from), tis_out(WOLMERKV_LE_UTILS_SUMOUT), DTM_NONE);
    for (int from : {12, 13, 14, 15})
        add_base_offset(from == 15 ? offset : 0, tis_in(from), tis_out(SECOND_CHAIN_OUT), mode);
}

// Finds the delay an arc starts from, trying the most specific subtree first and falling back when
// it has no legal delay. It may return the illegal marker: add_base_offset treats that as an
// internal error, while has_chain_arcs uses it to refuse in advance.
int TIS_WOLMERKV_LCELL_COMB_UTIL::chain_base_delay(DB_INPUT_PORT_TYPE from, DB_OUTPUT_PORT_TYPE to,
                                                   DTM_ENUM chain_mode, DTM_NODE_ENUM in, DTM_NODE_ENUM out) const
{
    auto variant_arc = [&](const DTM_NODE* variant) {
        return variant != nullptr ? variant->get_p2p_node_delay(from, to, chain_mode, in, out) : DTM_ILLEGAL_DELAY;
    };
    const int own = variant_arc(m_dtm_node);
    int base = DTM_ILLEGAL_DELAY;
    if (m_dev_element != WOLMERKV_LE_UTILS_MEMORY_LAB_ELEMENT)
    {
        base = own;
        // For an ordinary element the second BLE's own arc is preferred, and the block node's arc
        // serves when that subtree or the arc is missing.
        if (m_ble_index == 1)
        {
            const int ble1 = variant_arc(m_dtm_node->get_node(tis_node_enum(BLE1_SUBTREE)));
            if (legal(ble1))
                base = ble1;
        }
        return base;
    }
    // For a memory-LAB element the search goes from the memory-LAB subtree under BLE1, to the one
    // directly under the block node, to the block node itself. The ordinary BLE1 arc is not tried,
    // so being a memory LAB outranks being the second BLE.
    if (m_ble_index == 1)
        base = variant_arc(m_dtm_node->get_node(tis_node_enum(BLE1_SUBTREE), tis_node_enum(MEMORY_LAB_SUBTREE)));
    if (!legal(base))
        base = variant_arc(m_dtm_node->get_node(tis_node_enum(MEMORY_LAB_SUBTREE)));
    if (!legal(base))
        base = own;
    return base;
}

void TIS_WOLMERKV_LCELL_COMB_UTIL::add_base_offset(int offset, DB_INPUT_PORT_TYPE from, DB_OUTPUT_PORT_TYPE to,
                                                   DTM_ENUM chain_mode)
{
    const DTM_NODE_ENUM in = m_rise_or_fall_input;
    const DTM_NODE_ENUM out = m_rise_or_fall_output;
    const int base = chain_base_delay(from, to, chain_mode, in, out);
    // The base is checked before the offset, so an arc with no base stops here even when the
    // offset is illegal and nothing would be written.
    if (!legal(base))
        TIS_INTERNAL_ERROR("Bad IE!");
    if (!legal(offset))
        return;
    // The sum is formed in long long, so it cannot overflow an int before tis_hulm_delay turns it
    // back into a delay.
    const int delay = tis_hulm_delay(static_cast<long long>(base) + offset);
    // The base may come from a subtree or a chain-mode arc, but the result goes to the block
    // node's plain arc. When the set returns false, the arc is added only if the node already
    // reports a legal plain delay for it; an arc the node does not have is not created.
    if (!m_dtm_node->set_p2p_node_delay(delay, from, to, in, out) &&
        legal(m_dtm_node->get_p2p_node_delay(from, to, DTM_NONE, in, out)))
        m_dtm_node->add_p2p_node_delay(delay, from, to, DTM_NONE, in, out);
}

// A dry run of adjust_chain_delay over all DONE transitions, without writing. The port lists here
// must match the ones there: an arc missing from this check could still raise the internal error
// in add_base_offset. Needs a block node, which push_string_set has set by then.
bool TIS_WOLMERKV_LCELL_COMB_UTIL::has_chain_arcs() const
{
    for (const auto& pair : DONE_TRANSITIONS)
    {
        const DTM_NODE_ENUM in = tis_node_enum(pair[0]);
        const DTM_NODE_ENUM out = tis_node_enum(pair[1]);
        auto has = [&](int from, int to, DTM_ENUM mode) {
            return legal(chain_base_delay(tis_in(from), tis_out(to), mode, in, out));
        };
        for (int from : {12, 13, 14, 15, 17, CHAIN_IN, SECOND_CHAIN_IN})
            if (!has(from, WOLMERKV_LE_UTILS_CHAIN_OUT, m_output_chain_mode))
                return false;
        for (int from : {12, 13, 14, 17, CHAIN_IN, SECOND_CHAIN_IN})
            if (!has(from, WOLMERKV_LE_UTILS_SUMOUT, DTM_NONE))
                return false;
        for (int from : {12, 13, 14, 15})
            if (!has(from, SECOND_CHAIN_OUT, m_output_chain_mode))
                return false;
    }
    return true;
}

void TIS_WOLMERKV_LCELL_COMB_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << static_cast<short>(get_index()) << " : TIS_WOLMERKV_LCELL_COMB_UTIL\n";
    out << "\tm_is_fractured_mode = " << int{m_is_fractured_mode} << "\n";
    out << "\tm_is_datad_reg_feedback = " << int{m_is_datad_reg_feedback} << "\n";
    out << "\tm_is_datae_reg_feedback = " << int{m_is_datae_reg_feedback} << "\n";
    out << "\tm_is_datad_lut_cascade = " << int{m_is_datad_lut_cascade} << "\n";
    out << "\tm_output_chain_mode = " << DBS_TRANSLATOR::get_debug_string_name(m_output_chain_mode) << "\n";
    out << "\tm_extended_lut = " << int{m_extended_lut} << "\n";
    out << "\tm_dev_element = " << dstr_get_debug_string(m_dev_element) << "\n";
    out << "\tm_mux_loading = " << m_mux_loading << "\n";
    out << "\tm_ble_index = " << m_ble_index << "\n";
    out << "\tm_speed = " << wolmerkv_le_utils_speed_name(m_speed) << "\n";
}

// Handles one command per call, with the action first and its argument second. The mux loading,
// BLE index and device element have no command and keep whatever they were set to elsewhere.
bool TIS_WOLMERKV_LCELL_COMB_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                                   DTM_NODE* node)
{
    TIS_ASSERT((report != 0) && (str_vector != 0) && (node != 0));
    // The first command on a util without a node binds it to the high-speed block before the
    // action is even read. A model without that block therefore refuses every command, including a
    // SPEED that asks for the other one.
    if (m_dtm_node == nullptr)
    {
        DTM_NODE* block = node->get_node(tis_node_enum(WOLMERKV_LE_UTILS_HIGH_SPEED), tis_node_enum(WOLMERKV_LE_UTILS_LCELL_COMB_NODE));
        if (block == nullptr)
            return tis_gorse_refuse_missing_node(report);
        m_dtm_node = block;
        m_speed = tis_node_enum(WOLMERKV_LE_UTILS_HIGH_SPEED);
    }
    const std::string* first = tis_hulm_word(*str_vector, 0);
    if (first == nullptr)
        return false;
    const std::string* second = tis_hulm_word(*str_vector, 1);
    const std::string& action = *first;
    if (action == "SPEED")
        return take_speed_word(report, second, node, WOLMERKV_LE_UTILS_LCELL_COMB_NODE, &m_speed, &m_dtm_node);
    // Pairs each flag word with a pointer to its member, so a new flag needs only a new row. The
    // words can only turn a flag on; no command turns it off again.
    const std::pair<const char*, bool TIS_WOLMERKV_LCELL_COMB_UTIL::*> flags[] = {
        {"IS_FRACTURED_MODE", &TIS_WOLMERKV_LCELL_COMB_UTIL::m_is_fractured_mode},
        {"IS_DATAD_REG_FEEDBACK", &TIS_WOLMERKV_LCELL_COMB_UTIL::m_is_datad_reg_feedback},
        {"IS_DATAE_REG_FEEDBACK", &TIS_WOLMERKV_LCELL_COMB_UTIL::m_is_datae_reg_feedback},
        {"IS_DATAD_LUT_CASCADE", &TIS_WOLMERKV_LCELL_COMB_UTIL::m_is_datad_lut_cascade},
        {"EXTENDED_LUT", &TIS_WOLMERKV_LCELL_COMB_UTIL::m_extended_lut},
    };
    for (const auto& flag : flags)
    {
        if (action == flag.first)
        {
            this->*flag.second = true;
            return true;
        }
    }
    if (action == "DONE")
    {
        // The chain mode is the analyser's word: a mode whose arcs the model lacks is refused
        // rather than stopping on the missing arc.
        if (!has_chain_arcs())
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        calc_done_transitions(this);
        return true;
    }
    if (action == "OUTPUT_CHAIN_MODE")
    {
        if (second == nullptr)
            return tis_hulm_refuse(report, "Please supply the 2nd string for output chain mode\n");
        for (const LE_WORD& word : CHAIN_MODE_WORDS)
        {
            if (*second == word.word)
            {
                m_output_chain_mode = tis_dtm_enum(word.value);
                return true;
            }
        }
        return tis_gorse_refuse_word(report, "Unknown OUTPUT_CHAIN_MODE ", *second);
    }
    return tis_gorse_refuse_word(report, "Unknown action ", action);
}

// --- Register ----------------------------------------------------------------------------------

TIS_WOLMERKV_FF_UTIL::TIS_WOLMERKV_FF_UTIL()
{
    initialize();
}

TIS_WOLMERKV_FF_UTIL::TIS_WOLMERKV_FF_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL_WITH_DELAY_CHAIN_INFO(node, index, nullptr, 0)
{
    initialize();
}

TIS_UTIL_DESTRUCTOR(TIS_WOLMERKV_FF_UTIL)

void TIS_WOLMERKV_FF_UTIL::initialize()
{
    m_root_dtm_node = nullptr;
    m_input_mode = TIS_WOLMERKV_FF_INPUT_MODE_NONE;
    m_phys_impl = TIS_WOLMERKV_FF_PHYS_IMPL_NONE;
    m_clock_inversion = DTM_NONE;
    m_speed = static_cast<DTM_NODE_ENUM>(DEFAULT_SPEED);
    m_rise_or_fall_input = static_cast<DTM_NODE_ENUM>(NO_TRANSITION);
    m_rise_or_fall_output = static_cast<DTM_NODE_ENUM>(NO_TRANSITION);
    m_dtm_io_type = DTM_NODE_NONE;
    m_is_datain_driven_by_half_rate_ddio_out = false;
    m_is_clk_port_driven_by_phy_clkbuf = false;
    m_is_set_from_report = false;
    m_is_regout_driving_resync_ff_only = false;
}

// Beyond the register's own settings, the delay chain settings held by the base class must match
// as well. Transitions and m_is_set_from_report are not compared, so a util filled by commands can
// equal one filled otherwise.
bool TIS_WOLMERKV_FF_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_WOLMERKV_FF_UTIL*>(util);
    return other->m_input_mode == m_input_mode && other->m_phys_impl == m_phys_impl &&
           other->m_clock_inversion == m_clock_inversion && other->m_speed == m_speed &&
           other->m_dtm_io_type == m_dtm_io_type &&
           other->m_is_datain_driven_by_half_rate_ddio_out == m_is_datain_driven_by_half_rate_ddio_out &&
           other->m_is_clk_port_driven_by_phy_clkbuf == m_is_clk_port_driven_by_phy_clkbuf &&
           other->m_is_regout_driving_resync_ff_only == m_is_regout_driving_resync_ff_only &&
           util_delay_chains_equals(util);
}

// The implementation selects one adjusting method; resync registers and an unset implementation
// have none. For an LE register the order is input mode and clock inversion first, then hold, then
// the LAB clock, so the last step works on arcs the first has already settled.
void TIS_WOLMERKV_FF_UTIL::calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition)
{
    m_rise_or_fall_input = input_transition;
    m_rise_or_fall_output = output_transition;
    if (m_dtm_node == nullptr)
        return;
    switch (m_phys_impl)
    {
    case TIS_WOLMERKV_FF_PHYS_LE_FF:
        adjust_le_ff();
        break;
    case TIS_WOLMERKV_FF_PHYS_IO_IN:
        adjust_io_input_ff();
        break;
    case TIS_WOLMERKV_FF_PHYS_IO_OUT:
    case TIS_WOLMERKV_FF_PHYS_IO_OE:
        adjust_io_output_ff();
        break;
    default:
        break;
    }
    // Both switches are read once, on first use.
    static const bool minmax_clock_delays = cfg_is_on_once("tdb_enable_minmax_clock_delays", true);
    // Skipped once any command has gone through push_string_set, because that sets
    // m_is_set_from_report. The same settings can therefore give a different hold value when they
    // arrive as commands.
    if (!m_is_set_from_report && minmax_clock_delays && m_phys_impl == TIS_WOLMERKV_FF_PHYS_LE_FF)
        apply_hold();
    if (tis_get_load_switches().lump_labclk_delay_to_ff && m_phys_impl == TIS_WOLMERKV_FF_PHYS_LE_FF &&
        m_root_dtm_node != nullptr)
        lump_lab_clock();
}

// Overwrites the plain DATA_IN arc with the delay of the selected input mode, then the plain CLOCK
// arc with the one for the clock inversion. Packed modes change the SDATA arc instead and leave
// kind at 0, so DATA_IN stays as it is.
void TIS_WOLMERKV_FF_UTIL::adjust_le_ff()
{
    const DTM_NODE_ENUM in = m_rise_or_fall_input;
    const DTM_NODE_ENUM out = m_rise_or_fall_output;
    int kind = 0;
    switch (m_input_mode)
    {
    case TIS_WOLMERKV_FF_INPUT_COMBOUT:
        kind = 620;
        break;
    case TIS_WOLMERKV_FF_INPUT_SUMOUT:
        kind = 621;
        break;
    case TIS_WOLMERKV_FF_INPUT_REG_CASC_NO_LCB:
        kind = 618;
        break;
    case TIS_WOLMERKV_FF_INPUT_REG_CASC_THRU_LCB:
        kind = 619;
        break;
    case TIS_WOLMERKV_FF_INPUT_PACKED_E0:
    case TIS_WOLMERKV_FF_INPUT_PACKED_E1:
    case TIS_WOLMERKV_FF_INPUT_PACKED_F0:
    case TIS_WOLMERKV_FF_INPUT_PACKED_F1:
        modify_sdata_delay();
        break;
    default:
        break;
    }
    if (kind != 0)
    {
        // A mode delay the model lacks is passed over quietly and the existing DATA_IN arc stands.
        // That differs from the clock arc below, where a missing delay for a chosen inversion is
        // an internal error.
        const int delay = m_dtm_node->get_node_delay(tis_dtm_enum(kind), in, out);
        if (legal(delay) && !m_dtm_node->set_p2p_node_delay(delay, tis_in(WOLMERKV_LE_UTILS_DATA_IN), tis_buried(FF), in, out) &&
            legal(m_dtm_node->get_p2p_node_delay(tis_in(WOLMERKV_LE_UTILS_DATA_IN), tis_buried(FF), DTM_NONE, in, out)))
            m_dtm_node->add_p2p_node_delay(delay, tis_in(WOLMERKV_LE_UTILS_DATA_IN), tis_buried(FF), DTM_NONE, in, out);
    }
    if (m_clock_inversion == DTM_NONE)
        return;
    const int new_p2p_delay = m_dtm_node->get_p2p_node_delay(tis_in(WOLMERKV_LE_UTILS_CLOCK), tis_buried(FF), m_clock_inversion, in, out);
    if (!legal(new_p2p_delay))
        TIS_INTERNAL_ERROR("new_p2p_delay != DTM_ILLEGAL_DELAY");
    tis_gorse_write_arc(m_dtm_node, new_p2p_delay, tis_in(WOLMERKV_LE_UTILS_CLOCK), tis_buried(FF), in, out,
                        "m_dtm_node->add_p2p_node_delay(new_p2p_delay, ::DB_CLOCK, ::DB_FF, DTM_NONE, "
                        "m_rise_or_fall_input, m_rise_or_fall_output) == true");
}

// Callable only in a packed mode; any other input mode is an internal error, since the condition
// number below is computed from the mode.
void TIS_WOLMERKV_FF_UTIL::modify_sdata_delay()
{
    if (m_input_mode < TIS_WOLMERKV_FF_INPUT_PACKED_E0 || m_input_mode > TIS_WOLMERKV_FF_INPUT_PACKED_F1)
        TIS_INTERNAL_ERROR("Invalid source input mode for packed register");
    // Relies on the packed enumerators being consecutive and in the same order as the condition
    // numbers: the first gives 1010 and one three places after it gives 1013. Inserting an
    // enumerator between them would select the wrong arcs.
    const DTM_ENUM condition = tis_dtm_enum(1010 + (m_input_mode - TIS_WOLMERKV_FF_INPUT_PACKED_E0));
    const DTM_NODE_ENUM in = m_rise_or_fall_input;
    const DTM_NODE_ENUM out = m_rise_or_fall_output;
    // Without the packed mode's arc the SDATA arc stays as it is.
    const int delay = m_dtm_node->get_p2p_node_delay(tis_in(WOLMERKV_LE_UTILS_SDATA), tis_buried(FF), condition, in, out);
    if (!legal(delay))
        return;
    if (!m_dtm_node->set_p2p_node_delay(delay, tis_in(WOLMERKV_LE_UTILS_SDATA), tis_buried(FF), condition, in, out))
        m_dtm_node->add_p2p_node_delay(delay, tis_in(WOLMERKV_LE_UTILS_SDATA), tis_buried(FF), DTM_NONE, in, out);
}

// Adds the delay chains in front of an input register to its clock and data arcs, then picks the
// register's output arc. The clock arc is read, raised and written twice, so both clock chains
// count. From a clock arc of 100, a first chain of 20 gives 120, and a second of 15 gives 135.
void TIS_WOLMERKV_FF_UTIL::adjust_io_input_ff()
{
    const DTM_NODE_ENUM in = m_rise_or_fall_input;
    const DTM_NODE_ENUM out = m_rise_or_fall_output;
    // A chain delay the model lacks adds nothing: the illegal-delay marker is no delay to add.
    auto or_zero = [](int delay) { return legal(delay) ? delay : 0; };
    const int t8_setting = get_delay_chain_setting(chain_setting(T8_CHAIN));
    // A setting of -1 means the chain is not set, and it must be caught here before it is used as
    // a lookup index.
    const int t8_0_delay =
        t8_setting == -1 ? 0 : or_zero(m_dtm_node->get_delay_chain_node_delay(tis_dtm_enum(832), t8_setting));
    const int p2p_delay = m_dtm_node->get_p2p_node_delay(tis_in(WOLMERKV_LE_UTILS_CLOCK), tis_buried(FF), DTM_NONE, in, out);
    if (!legal(p2p_delay))
        TIS_INTERNAL_ERROR("p2p_delay != DTM_ILLEGAL_DELAY");
    tis_gorse_write_arc(m_dtm_node, tis_hulm_delay(static_cast<long long>(p2p_delay) + t8_0_delay), tis_in(WOLMERKV_LE_UTILS_CLOCK),
                        tis_buried(FF), in, out,
                        "m_dtm_node->add_p2p_node_delay(p2p_delay+t8_0_delay, ::DB_CLOCK, ::DB_FF, DTM_NONE, "
                        "m_rise_or_fall_input, m_rise_or_fall_output) == true");

    // A chain setting's delay under its data enumeration; 0 without one.
    auto chain_delay = [&](int setting, int kind) {
        const DTM_ENUM index = DTM_NODE::get_dtm_enum_for_index(get_delay_chain_setting(chain_setting(setting)));
        return index == DTM_NONE ? 0 : or_zero(m_dtm_node->get_delay_chain_delay(tis_dtm_enum(kind), index));
    };
    const int dqsclk_delay = chain_delay(DQS_CLOCK_CHAIN, 285);
    // Must be read again after the write above; reusing p2p_delay here would lose the first
    // chain's delay.
    const int dqsclk_p2p_delay = m_dtm_node->get_p2p_node_delay(tis_in(WOLMERKV_LE_UTILS_CLOCK), tis_buried(FF), DTM_NONE, in, out);
    if (!legal(dqsclk_p2p_delay))
        TIS_INTERNAL_ERROR("dqsclk_p2p_delay != DTM_ILLEGAL_DELAY");
    tis_gorse_write_arc(m_dtm_node, tis_hulm_delay(static_cast<long long>(dqsclk_p2p_delay) + dqsclk_delay),
                        tis_in(WOLMERKV_LE_UTILS_CLOCK), tis_buried(FF), in, out,
                        "m_dtm_node->add_p2p_node_delay(dqsclk_p2p_delay+dqsclk_delay, ::DB_CLOCK, ::DB_FF, DTM_NONE, "
                        "m_rise_or_fall_input, m_rise_or_fall_output) == true");

    const int datain_delay = chain_delay(DATA_IN_CHAIN, 277);
    const int datain_p2p_delay = m_dtm_node->get_p2p_node_delay(tis_in(WOLMERKV_LE_UTILS_DATA_IN), tis_buried(FF), DTM_NONE, in, out);
    if (!legal(datain_p2p_delay))
        TIS_INTERNAL_ERROR("datain_p2p_delay != DTM_ILLEGAL_DELAY");
    tis_gorse_write_arc(m_dtm_node, tis_hulm_delay(static_cast<long long>(datain_p2p_delay) + datain_delay),
                        tis_in(WOLMERKV_LE_UTILS_DATA_IN), tis_buried(FF), in, out,
                        "m_dtm_node->add_p2p_node_delay(datain_p2p_delay+datain_delay, ::DB_DATA_IN, ::DB_FF, DTM_NONE, "
                        "m_rise_or_fall_input, m_rise_or_fall_output) == true");

    // The register's output delay depends on whether it feeds only resync registers. The matching
    // conditional arc is copied to the plain one, and if the model lacks it the plain arc stays
    // unchanged.
    const DTM_ENUM regout_condition = tis_dtm_enum(m_is_regout_driving_resync_ff_only ? 958 : 957);
    const int regout_delay =
        m_dtm_node->get_p2p_node_delay(tis_buried(FF), tis_out(WOLMERKV_LE_UTILS_REG_OUT), regout_condition, in, out);
    if (legal(regout_delay))
        tis_gorse_write_arc(m_dtm_node, regout_delay, tis_buried(FF), tis_out(WOLMERKV_LE_UTILS_REG_OUT), in, out,
                            "m_dtm_node->add_p2p_node_delay(regout_delay, ::DB_FF, ::DB_REG_OUT, DTM_NONE, "
                            "m_rise_or_fall_input, m_rise_or_fall_output) == true");
}

// Three independent adjustments for output and output-enable registers: the data arc for half-rate
// DDIO, the minimum period for a PHY clock buffer, and the clock arc for its delay chain. The last
// one leaves the method early, so a step added after it would run only when that chain is set and
// has a delay.
void TIS_WOLMERKV_FF_UTIL::adjust_io_output_ff()
{
    const DTM_NODE_ENUM in = m_rise_or_fall_input;
    const DTM_NODE_ENUM out = m_rise_or_fall_output;
    if (m_is_datain_driven_by_half_rate_ddio_out)
    {
        const int ddio_delay =
            m_dtm_node->get_p2p_node_delay(tis_in(WOLMERKV_LE_UTILS_DATA_IN), tis_buried(FF), tis_dtm_enum(958), in, out);
        if (!legal(ddio_delay))
            TIS_INTERNAL_ERROR("Cannot find DATAINHI DDIO delay");
        tis_gorse_write_arc(m_dtm_node, ddio_delay, tis_in(WOLMERKV_LE_UTILS_DATA_IN), tis_buried(FF), in, out,
                            "m_dtm_node->add_p2p_node_delay(ddio_delay, DB_DATA_IN, DB_FF, DTM_NONE, "
                            "dtm_rise_or_fall_input, dtm_rise_or_fall_output)");
    }
    if (m_is_clk_port_driven_by_phy_clkbuf && tis_wolmerkv_has_min_period_family())
    {
        // Takes the minimum period stored for buried port 129 and makes it the register's own.
        // Once this case applies, a missing value is an internal error, not a reason to skip.
        const int tmin_period = m_dtm_node->get_ff_node_delay(tis_buried(129), tis_dtm_enum(FF_TMIN), in, out);
        if (!legal(tmin_period))
            TIS_INTERNAL_ERROR("tmin_period != DTM_ILLEGAL_DELAY");
        if (!m_dtm_node->set_ff_node_delay(tmin_period, tis_buried(FF), tis_dtm_enum(FF_TMIN), in, out))
            m_dtm_node->add_ff_node_delay(tmin_period, tis_buried(FF), tis_dtm_enum(FF_TMIN), in, out);
    }
    const int setting = get_delay_chain_setting(chain_setting(OUTPUT_CLOCK_CHAIN));
    if (setting < 0)
        return;
    const int dc_delay = tis_wolmerkv_chain_delay(m_dtm_node, 1016, setting, in, out);
    if (!legal(dc_delay))
        return;
    // Reached only with a legal chain delay. has_arcs_to_compute is stricter and asks for the
    // clock arc whenever the setting is 0 or more, so this error cannot follow from a DONE it let
    // through.
    const int clk_delay = m_dtm_node->get_p2p_node_delay(tis_in(WOLMERKV_LE_UTILS_CLOCK), tis_buried(FF), DTM_NONE, in, out);
    if (!legal(clk_delay))
        TIS_INTERNAL_ERROR("Cannot find one of the clock delays of FF");
    tis_gorse_write_arc(m_dtm_node, tis_hulm_delay(static_cast<long long>(clk_delay) + dc_delay), tis_in(WOLMERKV_LE_UTILS_CLOCK),
                        tis_buried(FF), in, out,
                        "m_dtm_node->add_p2p_node_delay(clk_delay+dc_delay, iport[i], bport[i], DTM_NONE, "
                        "dtm_rise_or_fall_input, dtm_rise_or_fall_output)");
}

// Lowers the hold time by node delay 1000, for example from 50 to 38 when that delay is 12. If
// either value is missing, hold stays as it is. The result replaces the value it was computed
// from, so a second run for the same pair on the same node subtracts again.
void TIS_WOLMERKV_FF_UTIL::apply_hold()
{
    const DTM_NODE_ENUM in = m_rise_or_fall_input;
    const DTM_NODE_ENUM out = m_rise_or_fall_output;
    const int th_gb = m_dtm_node->get_node_delay(tis_dtm_enum(1000), in, out);
    if (!legal(th_gb))
        return;
    const int th_delay = m_dtm_node->get_ff_node_delay(tis_buried(FF), tis_dtm_enum(FF_TH), in, out);
    if (!legal(th_delay))
        return;
    const int held = tis_hulm_delay(static_cast<long long>(th_delay) - th_gb);
    if (!m_dtm_node->set_ff_node_delay(held, tis_buried(FF), tis_dtm_enum(FF_TH), in, out) &&
        !m_dtm_node->add_ff_node_delay(held, tis_buried(FF), tis_dtm_enum(FF_TH), in, out))
        TIS_INTERNAL_ERROR("m_dtm_node->add_ff_node_delay(th_delay - th_gb, DB_FF, DTM_FF_TH, m_rise_or_fall_input, "
                           "m_rise_or_fall_output) == true");
}

// Folds the LAB clock's delay into the block, for buried port FF and port 160, when an offset can
// be found from the root node. Only the input transition goes into finding the offset, while both
// transitions select what is changed.
void TIS_WOLMERKV_FF_UTIL::lump_lab_clock()
{
    int offset = 0;
    if (tis_gorse_lab_clock_offset(m_root_dtm_node, m_dtm_node, m_speed, m_rise_or_fall_input, &offset))
        tis_gorse_lump_lab_clock(m_dtm_node, offset, {FF, 160}, m_rise_or_fall_input, m_rise_or_fall_output);
}

// Looks up in advance the arcs whose absence would stop the I/O adjustments, for every DONE
// transition. Conditions here have to follow the ones in adjust_io_input_ff and
// adjust_io_output_ff. LE and resync registers have no case and pass without a lookup.
bool TIS_WOLMERKV_FF_UTIL::has_arcs_to_compute() const
{
    for (const auto& pair : DONE_TRANSITIONS)
    {
        const DTM_NODE_ENUM in = tis_node_enum(pair[0]);
        const DTM_NODE_ENUM out = tis_node_enum(pair[1]);
        auto has = [&](int from, DTM_ENUM condition) {
            return legal(m_dtm_node->get_p2p_node_delay(tis_in(from), tis_buried(FF), condition, in, out));
        };
        switch (m_phys_impl)
        {
        case TIS_WOLMERKV_FF_PHYS_IO_IN:
            if (!has(WOLMERKV_LE_UTILS_CLOCK, DTM_NONE) || !has(WOLMERKV_LE_UTILS_DATA_IN, DTM_NONE))
                return false;
            break;
        case TIS_WOLMERKV_FF_PHYS_IO_OUT:
        case TIS_WOLMERKV_FF_PHYS_IO_OE:
            if (m_is_datain_driven_by_half_rate_ddio_out && !has(WOLMERKV_LE_UTILS_DATA_IN, tis_dtm_enum(958)))
                return false;
            if (get_delay_chain_setting(chain_setting(OUTPUT_CLOCK_CHAIN)) >= 0 && !has(WOLMERKV_LE_UTILS_CLOCK, DTM_NONE))
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

void TIS_WOLMERKV_FF_UTIL::dump_util(std::ostream& out)
{
    // The names follow the enumerators in order, starting at 1 because 0 is the unset mode; hence
    // the range check and the minus one at printing. A new enumerator needs its name in the same
    // position.
    static const char* const input_modes[] = {"COMBOUT",
                                              "SUMOUT",
                                              "REGISTER CASCADE NO LCB",
                                              "REGISTER CASCADE THRU LCB",
                                              "REGISTER PACKED MODE THROUGH E0",
                                              "REGISTER PACKED MODE THROUGH E1",
                                              "REGISTER PACKED MODE THROUGH F0",
                                              "REGISTER PACKED MODE THROUGH F1"};
    static const char* const implementations[] = {"LE_FF", "IO INPUT REG", "IO OUTPUT REG", "IO OUTPUT ENABLE REG",
                                                  "IO RESYNC REG"};
    const int input_mode = static_cast<int>(m_input_mode);
    const int implementation = static_cast<int>(m_phys_impl);
    const char* inversion = "Unknown";
    switch (static_cast<int>(m_clock_inversion))
    {
    case 0:
        inversion = "DTM_NONE";
        break;
    case 995:
        inversion = "DTM_CLK_MX";
        break;
    case 996:
        inversion = "DTM_NCLK_MX";
        break;
    case 997:
        inversion = "DTM_NCLK0MX";
        break;
    case 998:
        inversion = "DTM_NCLK1MX";
        break;
    default:
        break;
    }
    out << "\n" << static_cast<short>(get_index()) << " : TIS_WOLMERKV_FF_UTIL\n";
    out << "\tm_input_mode = "
        << (input_mode >= 1 && input_mode <= 8 ? input_modes[input_mode - 1] : "Unknown input mode") << "\n";
    out << "\tm_phys_impl = "
        << (implementation >= 1 && implementation <= 5 ? implementations[implementation - 1] : "Unknown") << "\n";
    out << "\tm_clock_inversion = " << inversion << "\n";
    out << "\tm_speed = " << wolmerkv_le_utils_speed_name(m_speed) << "\n";
    out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";
    out << "\tm_is_regout_driving_resync_ff_only" << int{m_is_regout_driving_resync_ff_only} << "\n";
    dump_delay_chain_info(out);
}

bool TIS_WOLMERKV_FF_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                           DTM_NODE* node)
{
    TIS_ASSERT((report != 0) && (str_vector != 0) && (node != 0));
    // Set before anything is checked, so even a refused command marks the util, and from then on
    // calc_util leaves the hold time alone.
    m_is_set_from_report = true;
    if (m_dtm_node == nullptr)
    {
        DTM_NODE* block = node->get_node(tis_node_enum(WOLMERKV_LE_UTILS_HIGH_SPEED), tis_node_enum(WOLMERKV_LE_UTILS_LE_FF_NODE));
        if (block == nullptr)
            return tis_gorse_refuse_missing_node(report);
        m_dtm_node = block;
    }
    const std::string* first = tis_hulm_word(*str_vector, 0);
    if (first == nullptr)
        return false;
    const std::string* second = tis_hulm_word(*str_vector, 1);
    const std::string* third = tis_hulm_word(*str_vector, 2);
    const std::string& action = *first;
    // Moves the util to an LE register block whatever implementation is set, and leaves
    // m_phys_impl alone. SPEED therefore has to come before a PHYS_IMPL that selects an I/O
    // register, or the util would leave that register's node again.
    if (action == "SPEED")
        return take_speed_word(report, second, node, WOLMERKV_LE_UTILS_LE_FF_NODE, &m_speed, &m_dtm_node);
    if (action == "PHYS_IMPL")
    {
        if (second == nullptr)
            return tis_hulm_refuse(report, "Please supply the 3rd string for the physical implementation\n");
        // The pad type is optional and defaults to HPAD, 46. It is checked before the
        // implementation word, so an unknown pad word is refused even for LE_FF, which makes no
        // use of it.
        int pad = 46;
        if (third != nullptr)
        {
            if (*third == "VPAD")
                pad = 47;
            else if (*third != "HPAD")
                return tis_gorse_refuse_word(report, "Unknown PAD_TYPE ", *third);
        }
        for (const LE_WORD& word : PHYS_IMPL_WORDS)
        {
            if (*second != word.word)
                continue;
            const auto impl = static_cast<TIS_WOLMERKV_FF_PHYS_IMPL>(word.value);
            const int io_kind = io_register_kind(impl);
            // An I/O register lies on a path through the pad type: "PHYS_IMPL IO_OUT VPAD" looks
            // up 8, 47, 29, 166. The LE register depends on the speed instead, and any speed other
            // than LOW_SPEED takes the high-speed block.
            DTM_NODE* block =
                io_kind != 0
                    ? node->get_node(tis_node_enum(8), tis_node_enum(pad), tis_node_enum(29), tis_node_enum(io_kind))
                    : node->get_node(tis_node_enum(m_speed == LOW_SPEED ? LOW_SPEED : WOLMERKV_LE_UTILS_HIGH_SPEED),
                                     tis_node_enum(WOLMERKV_LE_UTILS_LE_FF_NODE));
            if (block == nullptr)
                return tis_gorse_refuse_missing_node(report);
            // Node and implementation change together, and only after the node was found, so
            // calc_util never runs an adjustment picked by a refused PHYS_IMPL.
            m_dtm_node = block;
            m_phys_impl = impl;
            return true;
        }
        return tis_gorse_refuse_word(report, "Unknown PHYS_IMPL ", *second);
    }
    for (const LE_WORD& word : INPUT_MODE_WORDS)
    {
        if (action == word.word)
        {
            m_input_mode = static_cast<TIS_WOLMERKV_FF_INPUT_MODE>(word.value);
            return true;
        }
    }
    // Matches on the first ten letters only, so every action starting with DELAYCHAIN goes to the
    // base class, which gets the whole word list including the action. compare also copes with
    // actions shorter than ten letters.
    if (action.compare(0, 10, "DELAYCHAIN") == 0)
        return TIS_UTIL_WITH_DELAY_CHAIN_INFO::push_string_set(report, str_vector, node);
    if (action == "DONE")
    {
        // The implementation and the chain settings are the analyser's words: a set-up whose
        // arcs the model lacks is refused rather than stopping on the missing arc.
        if (!has_arcs_to_compute())
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        calc_done_transitions(this);
        return true;
    }
    return tis_gorse_refuse_word(report, "Unknown action ", action);
}

// --- LUT RAM -----------------------------------------------------------------------------------

TIS_WOLMERKV_LUTRAM_UTIL::TIS_WOLMERKV_LUTRAM_UTIL()
{
    initialize();
}

TIS_WOLMERKV_LUTRAM_UTIL::TIS_WOLMERKV_LUTRAM_UTIL(DTM_NODE* node, short index) : TIS_UTIL(node, index, nullptr, 0)
{
    initialize();
}

TIS_UTIL_DESTRUCTOR(TIS_WOLMERKV_LUTRAM_UTIL)

void TIS_WOLMERKV_LUTRAM_UTIL::initialize()
{
    m_dtm_root_node = nullptr;
    m_mode = TIS_LUTRAM_MODE_NONE;
    m_speed = static_cast<DTM_NODE_ENUM>(DEFAULT_SPEED);
    m_rise_or_fall_input = static_cast<DTM_NODE_ENUM>(NO_TRANSITION);
    m_rise_or_fall_output = static_cast<DTM_NODE_ENUM>(NO_TRANSITION);
}

// Mode and speed are all that tell two LUT RAM utils apart. As in the other classes, the argument
// must really be of this type.
bool TIS_WOLMERKV_LUTRAM_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_WOLMERKV_LUTRAM_UTIL*>(util);
    return other->m_mode == m_mode && other->m_speed == m_speed;
}

namespace
{
// The minimum-period node value of a LUT RAM mode; 0 for no mode.
int lutram_min_period_kind(TIS_LUTRAM_MODE mode)
{
    switch (mode)
    {
    case TIS_LUTRAM_MODE_DUAL_PORT_X32_X64:
        return 843;
    case TIS_LUTRAM_MODE_DUAL_PORT_X16:
        return 842;
    case TIS_LUTRAM_MODE_READ_ONLY:
        return 844;
    case TIS_LUTRAM_MODE_WRITE_BEFORE_READ:
        return 839;
    case TIS_LUTRAM_MODE_FEED_THROUGH_DEFAULT:
        return 841;
    default:
        return 0;
    }
}
}  // namespace

// Copies the mode's single minimum period to six buried ports. The period is looked up without
// transitions, so it is the same for every pair and only the entries written differ. The mode is
// checked before the node, so an unset mode is an internal error even on a util that has no node.
void TIS_WOLMERKV_LUTRAM_UTIL::calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition)
{
    m_rise_or_fall_input = input_transition;
    m_rise_or_fall_output = output_transition;
    const int kind = lutram_min_period_kind(m_mode);
    if (kind == 0)
        TIS_INTERNAL_ERROR("m_mode != TIS_ILLEGAL_LUTRAM_MODE");
    if (m_dtm_node == nullptr)
        return;
    const int tmin = m_dtm_node->get_node_delay(tis_dtm_enum(kind));
    // A missing period is accepted and nothing is written, but a period of zero is an internal
    // error. DONE tests for zero in advance for that reason, while a missing period passes and
    // DONE still succeeds.
    if (!legal(tmin))
        return;
    if (tmin == 0)
        TIS_INTERNAL_ERROR("tmin != 0");
    for (int port : {87, 88, 89, 160, 145, 95})
        set_min_period(tis_buried(port), tmin);
}

void TIS_WOLMERKV_LUTRAM_UTIL::dump_util(std::ostream& out)
{
    // Indexed by the mode directly, unlike the register's name tables, because the unset mode 0
    // has a name of its own here.
    static const char* const mode_names[] = {"ILLEGAL",   "DUAL PORT X32/X64", "DUAL PORT X16", "READ ONLY",
                                             "JEBROV/ZENNOCKV WRITE BEFORE READ", "JEBROV/ZENNOCKV DEFAULT"};
    out << "\n" << static_cast<short>(get_index()) << " : TIS_WOLMERKV_LUTRAM_UTIL\n";
    out << "\tm_speed = " << wolmerkv_le_utils_speed_name(m_speed) << "\n";
    const int mode = static_cast<int>(m_mode);
    out << "\tm_mode = " << (mode >= 0 && mode <= 5 ? mode_names[mode] : "Unknown") << "\n";
}

bool TIS_WOLMERKV_LUTRAM_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                               DTM_NODE* node)
{
    TIS_ASSERT((report != 0) && (str_vector != 0) && (node != 0));
    if (m_dtm_node == nullptr)
    {
        DTM_NODE* block = node->get_node(tis_node_enum(WOLMERKV_LE_UTILS_HIGH_SPEED), tis_node_enum(WOLMERKV_LE_UTILS_LUTRAM_NODE));
        if (block == nullptr)
            return tis_gorse_refuse_missing_node(report);
        m_dtm_node = block;
    }
    const std::string* first = tis_hulm_word(*str_vector, 0);
    if (first == nullptr)
        return false;
    const std::string& action = *first;
    // Selects another LUT RAM block but does not carry over periods already written to the former
    // one; a new DONE is needed to fill the new block.
    if (action == "SPEED")
        return take_speed_word(report, tis_hulm_word(*str_vector, 1), node, WOLMERKV_LE_UTILS_LUTRAM_NODE, &m_speed, &m_dtm_node);
    if (action == "DONE")
    {
        // No command sets the mode: a util that no visit filled cannot compute.
        if (m_mode == TIS_LUTRAM_MODE_NONE)
            return tis_hulm_refuse(report, "m_mode != TIS_ILLEGAL_LUTRAM_MODE\n");
        if (m_dtm_node->get_node_delay(tis_dtm_enum(lutram_min_period_kind(m_mode))) == 0)
            return tis_hulm_refuse(report, "tmin != 0\n");
        calc_done_transitions(this);
        return true;
    }
    return tis_gorse_refuse_word(report, "Unknown action ", action);
}

// Writes one port's minimum period for the current transition pair, changing the entry if the node
// accepts that and adding it otherwise. It uses the stored transitions, so calc_util must have set
// them first.
void TIS_WOLMERKV_LUTRAM_UTIL::set_min_period(DB_BURIED_PORT_TYPE port, int period)
{
    if (!m_dtm_node->set_ff_node_delay(period, port, tis_dtm_enum(FF_TMIN), m_rise_or_fall_input,
                                       m_rise_or_fall_output))
        m_dtm_node->add_ff_node_delay(period, port, tis_dtm_enum(FF_TMIN), m_rise_or_fall_input,
                                      m_rise_or_fall_output);
}
