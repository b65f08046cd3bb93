// The lcell_comb utils of group B: LUT arcs from the configuration's variant subtree, feedback
// and cascade values, the LUT-AB slowdown and the chain arcs from their crossing variants.
#include "tis_gorse_lcell_comb_util.h"

#include <string>
#include <typeinfo>
#include <utility>

#include "dbs_translator.h"
#include "dstr_translator_enums_auto.h"
#include "ombrel_internal_error.h"
#include "tis_common_util.h"
#include "tis_gorse_le_words.h"
#include "tis_manager_impl.h"
#include "tis_util_bodies.h"

namespace
{
// These port numbers are turned into typed ports by tis_in and tis_out at each use. The LUT data
// inputs have no names here and appear as literals, 12 for DATAA up to 18 for DATAG.
constexpr int COMBOUT = 9;
constexpr int SUMOUT = 8;
constexpr int CHAIN_OUT = 0;
constexpr int SECOND_CHAIN_OUT = 252;
constexpr int CHAIN_IN = 2;
constexpr int SECOND_CHAIN_IN = 273;
// Compared with the id of the util's own node in adjust_lut_delay, where a match leaves the
// slowdown out.
constexpr int GORSE_LCELL_COMB_UTIL_MIN_SUBTREE = 170;
constexpr int BLE1_SUBTREE = 237;
constexpr int MEMORY_LAB = 236;
constexpr int MEMORY_LAB_ELEMENT = 606;
constexpr int PLAIN_LAB_ELEMENT = 605;
constexpr int FAST_MODEL = 1;

// Pairs a word accepted after OUTPUT_CHAIN_MODE with the DTM_ENUM number that selects the chain
// arcs.
struct CHAIN_MODE_WORD
{
    const char* word;
    int mode;
};
// BASE carries 638, the same mode the constructor sets, so giving that word restores the default.
constexpr CHAIN_MODE_WORD CHAIN_MODE_WORDS[] = {
    {"BASE", 638},        {"LCB_BOT", 799},     {"LCB_TOP", 800},    {"LAB_BOT", 801},
    {"LAB_TOP", 802},     {"LAB_BOT_RED", 803}, {"LAB_TOP_RED", 804}, {"LAB_EE", 805},
    {"LAB_LE", 806},      {"LAB_EE_RED", 807},  {"LAB_LE_RED", 808},
};

// The variant subtree of an lcell_comb node; the model must hold it.
DTM_NODE* lcell_subtree(const DTM_NODE* node, int kind)
{
    // For variants that the configuration demands: absence is an internal error. Variants that may
    // be absent are looked up with get_node directly and tested for null.
    DTM_NODE* subtree = node->get_node(tis_node_enum(kind));
    if (subtree == nullptr)
    {
        const std::string text = "Can't find the LCELL_COMB subtree " + std::to_string(kind);
        TIS_INTERNAL_ERROR(text.c_str());
    }
    return subtree;
}

// DTM_ILLEGAL_DELAY marks a delay the model does not have. Test for it before any arithmetic,
// because the marker plus an offset would no longer equal the marker and would pass as a real
// delay.
bool gorse_lcell_comb_util_legal(int delay)
{
    return delay != DTM_ILLEGAL_DELAY;
}
}  // namespace

// --- Construction ------------------------------------------------------------------------------

TIS_GORSE_LCELL_COMB_UTIL::TIS_GORSE_LCELL_COMB_UTIL()
    : m_is_fractured_mode(false),
      m_is_datad_reg_feedback(false),
      m_is_datae_reg_feedback(false),
      m_is_datad_lut_cascade(false),
      m_output_chain_mode(tis_dtm_enum(638)),
      m_extended_lut(false),
      m_speed(tis_node_enum(161)),
      m_rise_or_fall_input(tis_node_enum(406)),
      m_rise_or_fall_output(tis_node_enum(406)),
      m_dev_element(static_cast<DEV_ELEMENT_ENUM>(PLAIN_LAB_ELEMENT)),
      m_mux_loading(2),
      m_ble_index(0),
      m_lutab_slowdown(false)
{
}

// Delegates first so that every configuration field has its default before the node and index are
// stored. A null node is accepted: calc_util then does nothing, and push_string_set picks a block
// on its first call.
TIS_GORSE_LCELL_COMB_UTIL::TIS_GORSE_LCELL_COMB_UTIL(DTM_NODE* node, short index) : TIS_GORSE_LCELL_COMB_UTIL()
{
    m_dtm_node = node;
    m_index = index;
}

TIS_UTIL_DESTRUCTOR(TIS_GORSE_LCELL_COMB_UTIL)

TIS_GGX_LCELL_COMB_UTIL::TIS_GGX_LCELL_COMB_UTIL() = default;

TIS_UTIL_DESTRUCTOR(TIS_GGX_LCELL_COMB_UTIL)

// --- Delays ------------------------------------------------------------------------------------

void TIS_GORSE_LCELL_COMB_UTIL::calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition)
{
    // Both transitions must be stored before the adjust steps, which take no arguments and read
    // them from these fields.
    m_rise_or_fall_input = input_transition;
    m_rise_or_fall_output = output_transition;
    if (m_dtm_node == nullptr)
        return;
    // The LUT step goes first. It can write the arc from input 15 to SUMOUT, which the TIS_GGX
    // chain step also reads and writes.
    adjust_lut_delay();
    adjust_chain_delay();
}

// Gathers the seven LUT arcs in d[] from the selected variant, overrides single entries for memory
// LAB, feedback and cascade, then writes them out once. Two nodes are in play: s narrows to the
// variant subtree, while n stays the util's own node and supplies the feedback, cascade and
// slowdown values.
void TIS_GORSE_LCELL_COMB_UTIL::adjust_lut_delay()
{
    DTM_NODE* const n = m_dtm_node;
    const DTM_NODE_ENUM in = m_rise_or_fall_input;
    const DTM_NODE_ENUM out = m_rise_or_fall_output;
    const DTM_NODE* s = n;
    bool changed = false;
    // The BLE choice comes first because the mode subtree below is looked up inside its result.
    // With m_ble_index 1 and m_extended_lut set, the path is node, 237, 239.
    if (m_ble_index == 1)
    {
        s = lcell_subtree(s, BLE1_SUBTREE);
        changed = true;
    }
    // At most one mode subtree applies: fractured beats extended, and extended beats light mux
    // loading. The default loading of 2 selects none, so s stays where the BLE step left it.
    if (m_is_fractured_mode)
        s = lcell_subtree(s, 238);
    else if (m_extended_lut)
        s = lcell_subtree(s, 239);
    else if (m_mux_loading <= 1)
        s = lcell_subtree(s, 34);
    changed = changed || m_is_fractured_mode || m_extended_lut || m_mux_loading <= 1;

    int d[7];  // DATAA .. DATAG to COMBOUT
    // Index i stands for input port 12 + i, so d[2] is port 14 (DATAC), d[3] is port 15 (DATAD)
    // and d[6] is port 18 (DATAG). The overrides below rely on this mapping.
    for (int i = 0; i < 7; ++i)
        d[i] = s->get_p2p_node_delay(tis_in(12 + i), tis_out(COMBOUT), DTM_NONE, in, out);
    // Looked up under s, so the memory LAB arcs belong to the BLE and mode already chosen. The
    // subtree is optional, and without it both values are DTM_ILLEGAL_DELAY.
    const DTM_NODE* memory_lab = s->get_node(tis_node_enum(MEMORY_LAB));
    const int m14 = memory_lab != nullptr
                        ? memory_lab->get_p2p_node_delay(tis_in(14), tis_out(COMBOUT), DTM_NONE, in, out)
                        : DTM_ILLEGAL_DELAY;
    const int m15 = memory_lab != nullptr
                        ? memory_lab->get_p2p_node_delay(tis_in(15), tis_out(COMBOUT), DTM_NONE, in, out)
                        : DTM_ILLEGAL_DELAY;
    if (m_dev_element == MEMORY_LAB_ELEMENT)
    {
        d[2] = m14;
        d[3] = m15;
        changed = true;
    }
    int sumout = DTM_ILLEGAL_DELAY;
    // Outside fractured mode, DATAE feedback and DATAD cascade touch different entries and can
    // both apply. In fractured mode DATAD feedback wins over cascade, DATAE feedback has no
    // effect, and the DATAD arc to SUMOUT gets its own value. These overrides come after the
    // memory LAB ones, so they win for d[3].
    if (!m_is_fractured_mode)
    {
        if (m_is_datae_reg_feedback)
        {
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
    // For BLE 1 of an extended LUT the DATAC and DATAG delays trade places. The swap follows the
    // overrides, so a memory LAB value put in d[2] ends up on DATAG.
    if (m_extended_lut && m_ble_index == 1)
        std::swap(d[2], d[6]);

    // With no variant or override chosen, d[] holds just what was read from the node itself, so
    // there is nothing to write. Any new override above must set changed, or its value is dropped
    // here.
    if (changed)
    {
        for (int i = 0; i < 7; ++i)
            replace_p2p_delay(d[i], tis_in(12 + i), tis_out(COMBOUT), in, out);
        replace_p2p_delay(sumout, tis_in(15), tis_out(SUMOUT), in, out);
    }

    // The slowdown belongs to the maximum delays only, and never to the fast model.
    const bool fast_model = m_manager != nullptr && m_manager->get_timing_model() == FAST_MODEL;
    if (!m_lutab_slowdown || fast_model || n->get_id() == GORSE_LCELL_COMB_UTIL_MIN_SUBTREE)
        return;
    // Read from the util's own node, not from the variant; a model without this value gets no
    // slowdown.
    const int slowdown = n->get_node_delay(tis_dtm_enum(1040), in, out);
    if (!gorse_lcell_comb_util_legal(slowdown))
        return;
    // Only DATAA and DATAB are slowed. Their arcs are read again from the node instead of taken
    // from d[], and an illegal arc is skipped so that the marker is never summed. The sum is
    // formed in long long to keep it from overflowing int before tis_hulm_delay.
    for (int input : {12, 13})
    {
        const int arc = n->get_p2p_node_delay(tis_in(input), tis_out(COMBOUT), DTM_NONE, in, out);
        if (gorse_lcell_comb_util_legal(arc))
            replace_p2p_delay(tis_hulm_delay(static_cast<long long>(arc) + slowdown), tis_in(input), tis_out(COMBOUT),
                              in, out);
    }
}

// Copies the arcs of the current chain mode onto the plain arcs, correcting the DATAD ones for
// register feedback. The correction is value 615 minus value 614: with 300 and 250, each DATAD
// chain arc is offset by 50. If either value is illegal the offset is illegal too, and
// add_base_offset then leaves the DATAD arcs as they are.
void TIS_GORSE_LCELL_COMB_UTIL::adjust_chain_delay()
{
    const int a = m_dtm_node->get_node_delay(tis_dtm_enum(615), m_rise_or_fall_input, m_rise_or_fall_output);
    const int b = m_dtm_node->get_node_delay(tis_dtm_enum(614), m_rise_or_fall_input, m_rise_or_fall_output);
    int offset = 0;
    if (m_is_datad_reg_feedback)
        offset = gorse_lcell_comb_util_legal(a) && gorse_lcell_comb_util_legal(b) ? tis_hulm_delay(static_cast<long long>(a) - b) : DTM_ILLEGAL_DELAY;
    const DTM_ENUM mode = m_output_chain_mode;
    // An offset of 0 still matters: the call carries the mode's delay over to the plain arc. Only
    // input 15 takes the feedback offset.
    for (int input : {12, 13, 14, 15, 17, CHAIN_IN, SECOND_CHAIN_IN})
        add_base_offset(input == 15 ? offset : 0, tis_in(input), tis_out(CHAIN_OUT), mode);
    for (int input : {12, 13, 14, 15})
        add_base_offset(input == 15 ? offset : 0, tis_in(input), tis_out(SECOND_CHAIN_OUT), mode);
}

// Stores base plus offset without a chain mode, for instance 120 + 50 = 170. If the set call
// returns false, the delay is added under DTM_NONE, but only where a legal plain arc already
// exists; otherwise nothing is written.
void TIS_GORSE_LCELL_COMB_UTIL::write_chain_arc(int base, int offset, DB_INPUT_PORT_TYPE input,
                                                DB_OUTPUT_PORT_TYPE output)
{
    const int delay = tis_hulm_delay(static_cast<long long>(base) + offset);
    if (!m_dtm_node->set_p2p_node_delay(delay, input, output, m_rise_or_fall_input, m_rise_or_fall_output) &&
        gorse_lcell_comb_util_legal(m_dtm_node->get_p2p_node_delay(input, output, DTM_NONE, m_rise_or_fall_input, m_rise_or_fall_output)))
        m_dtm_node->add_p2p_node_delay(delay, input, output, DTM_NONE, m_rise_or_fall_input, m_rise_or_fall_output);
}

void TIS_GORSE_LCELL_COMB_UTIL::add_base_offset(int offset, DB_INPUT_PORT_TYPE input, DB_OUTPUT_PORT_TYPE output,
                                                DTM_ENUM chain_mode)
{
    const int base =
        m_dtm_node->get_p2p_node_delay(input, output, chain_mode, m_rise_or_fall_input, m_rise_or_fall_output);
    // The base is checked before the offset, so a missing chain arc is an internal error even when
    // the offset is illegal and nothing would be written.
    if (!gorse_lcell_comb_util_legal(base))
        TIS_INTERNAL_ERROR("Bad IE!");
    if (!gorse_lcell_comb_util_legal(offset))
        return;
    write_chain_arc(base, offset, input, output);
}

// Uses the same feedback offset as the TIS_GORSE version but also handles SUMOUT, and its arcs go
// through the TIS_GGX add_base_offset, which looks in the variant subtrees first.
void TIS_GGX_LCELL_COMB_UTIL::adjust_chain_delay()
{
    const int a = m_dtm_node->get_node_delay(tis_dtm_enum(615), m_rise_or_fall_input, m_rise_or_fall_output);
    const int b = m_dtm_node->get_node_delay(tis_dtm_enum(614), m_rise_or_fall_input, m_rise_or_fall_output);
    int offset = 0;
    if (m_is_datad_reg_feedback)
        offset = gorse_lcell_comb_util_legal(a) && gorse_lcell_comb_util_legal(b) ? tis_hulm_delay(static_cast<long long>(a) - b) : DTM_ILLEGAL_DELAY;
    const DTM_ENUM mode = m_output_chain_mode;
    for (int input : {12, 13, 14, 15, 17, CHAIN_IN, SECOND_CHAIN_IN})
        add_base_offset(input == 15 ? offset : 0, tis_in(input), tis_out(CHAIN_OUT), mode);
    // SUMOUT arcs are read under DTM_NONE, not the chain mode, and take no feedback offset, DATAD
    // included.
    for (int input : {12, 13, 14, 15, 17, CHAIN_IN, SECOND_CHAIN_IN})
        add_base_offset(0, tis_in(input), tis_out(SUMOUT), DTM_NONE);
    for (int input : {12, 13, 14, 15})
        add_base_offset(input == 15 ? offset : 0, tis_in(input), tis_out(SECOND_CHAIN_OUT), mode);
}

// Finds the base delay by trying the most specific variant first and falling back to the node's
// own arc. Only when all candidates are illegal is it an internal error. For example, on a memory
// LAB with BLE 1, if the nested BLE arc is illegal and the memory LAB arc is 140, the base is 140.
void TIS_GGX_LCELL_COMB_UTIL::add_base_offset(int offset, DB_INPUT_PORT_TYPE input, DB_OUTPUT_PORT_TYPE output,
                                              DTM_ENUM chain_mode)
{
    const DTM_NODE_ENUM in = m_rise_or_fall_input;
    const DTM_NODE_ENUM out = m_rise_or_fall_output;
    // The arc of a variant subtree; illegal when the model has no such variant.
    auto variant_arc = [&](const DTM_NODE* variant) {
        return variant != nullptr ? variant->get_p2p_node_delay(input, output, chain_mode, in, out)
                                  : DTM_ILLEGAL_DELAY;
    };
    const int own = variant_arc(m_dtm_node);
    int base = DTM_ILLEGAL_DELAY;
    if (m_dev_element != MEMORY_LAB_ELEMENT)
    {
        if (m_ble_index == 1)
            base = variant_arc(m_dtm_node->get_node(tis_node_enum(BLE1_SUBTREE)));
    }
    else
    {
        // The BLE 1 variant is sought together with the memory LAB level beneath it. A plain BLE 1
        // arc is not tried for a memory LAB; the next candidate is the memory LAB subtree directly
        // under the node.
        if (m_ble_index == 1)
            base = variant_arc(m_dtm_node->get_node(tis_node_enum(BLE1_SUBTREE), tis_node_enum(MEMORY_LAB)));
        if (!gorse_lcell_comb_util_legal(base))
            base = variant_arc(m_dtm_node->get_node(tis_node_enum(MEMORY_LAB)));
    }
    if (!gorse_lcell_comb_util_legal(base))
        base = own;
    if (!gorse_lcell_comb_util_legal(base))
        TIS_INTERNAL_ERROR("Bad IE!");
    if (!gorse_lcell_comb_util_legal(offset))
        return;
    write_chain_arc(base, offset, input, output);
}

// --- Equality, dump and the analyser's words ---------------------------------------------------

bool TIS_GORSE_LCELL_COMB_UTIL::util_equals(const TIS_UTIL* util) const
{
    if (util == nullptr)
        TIS_INTERNAL_ERROR("util != 0");
    // Compared with every registered util of its kind on each visit: the class test is exact,
    // so a cheap type comparison stands for the cast.
    if (typeid(*util) != typeid(*this))
        return false;
    const auto* other = static_cast<const TIS_GORSE_LCELL_COMB_UTIL*>(util);
    // Compares the configuration only. The node, the index and the two transitions are left out,
    // the transitions being overwritten by each calc_util call. A new field that influences the
    // delays must be added here, or utils with different delays would compare equal.
    return other->m_mux_loading == m_mux_loading && other->m_is_fractured_mode == m_is_fractured_mode &&
           other->m_is_datad_reg_feedback == m_is_datad_reg_feedback &&
           other->m_is_datae_reg_feedback == m_is_datae_reg_feedback &&
           other->m_is_datad_lut_cascade == m_is_datad_lut_cascade &&
           other->m_output_chain_mode == m_output_chain_mode && other->m_extended_lut == m_extended_lut &&
           other->m_speed == m_speed && other->m_dev_element == m_dev_element && other->m_ble_index == m_ble_index &&
           other->m_lutab_slowdown == m_lutab_slowdown;
}

void TIS_GORSE_LCELL_COMB_UTIL::dump_util(std::ostream& out)
{
    // May be null, which is why it is replaced by an empty string below: streaming a null char
    // pointer is undefined behaviour.
    const char* element = dstr_get_debug_string(m_dev_element);
    out << "\n" << get_index() << " : TIS_GORSE_LCELL_COMB_UTIL\n";
    out << "\tm_is_fractured_mode = " << (m_is_fractured_mode ? 1 : 0) << "\n";
    out << "\tm_is_datad_reg_feedback = " << (m_is_datad_reg_feedback ? 1 : 0) << "\n";
    out << "\tm_is_datae_reg_feedback = " << (m_is_datae_reg_feedback ? 1 : 0) << "\n";
    out << "\tm_is_datad_lut_cascade = " << (m_is_datad_lut_cascade ? 1 : 0) << "\n";
    out << "\tm_output_chain_mode = " << DBS_TRANSLATOR::get_debug_string_name(m_output_chain_mode) << "\n";
    out << "\tm_extended_lut = " << (m_extended_lut ? 1 : 0) << "\n";
    out << "\tm_dev_element = " << (element != nullptr ? element : "") << "\n";
    out << "\tm_mux_loading = " << m_mux_loading << "\n";
    out << "\tm_ble_index = " << m_ble_index << "\n";
    out << "\tm_lutab_slowdown = " << (m_lutab_slowdown ? "TRUE\n" : "FALSE\n");
    out << "\tm_speed = " << tis_gorse_speed_text(m_speed);
}

// Takes one action per call, the first string naming it and the second giving its argument where
// one is needed. Settings accumulate in the fields over successive calls until DONE runs the
// calculation, so they have to be given before DONE.
bool TIS_GORSE_LCELL_COMB_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                                DTM_NODE* node)
{
    TIS_ASSERT((report != 0) && (str_vector != 0) && (node != 0));
    const DTM_NODE_ENUM lcell = tis_node_enum(96);
    // A util without a node starts on the 161 block, so DONE has a node to work on even if SPEED
    // was never given. This happens before the action word is examined.
    if (m_dtm_node == nullptr)
    {
        DTM_NODE* block = node->get_node(tis_node_enum(161), lcell);
        if (block == nullptr)
            return tis_gorse_refuse_missing_node(report);
        m_dtm_node = block;
        m_speed = tis_node_enum(161);
    }
    const std::string* first = tis_hulm_word(*str_vector, 0);
    const std::string* second = tis_hulm_word(*str_vector, 1);
    if (first == nullptr)
        return tis_gorse_refuse_word(report, "Unknown action ", "");
    const std::string& action = *first;
    if (action == "SPEED")
    {
        if (second == nullptr)
            return tis_hulm_refuse(report, "Please supply the 2nd string for speed\n");
        const DTM_NODE_ENUM speed = tis_gorse_speed_of_word(*second);
        if (speed == DTM_NODE_NONE)
            return tis_gorse_refuse_word(report, "Unknown SPEED ", *second);
        // The block is looked up before either field changes, so a refused SPEED keeps the
        // previous speed and node together. The flags and the chain mode survive a change of
        // speed.
        DTM_NODE* block = node->get_node(speed, lcell);
        if (block == nullptr)
            return tis_gorse_refuse_missing_node(report);
        m_speed = speed;
        m_dtm_node = block;
        return true;
    }
    if (action == "DONE")
    {
        TIS_COMMON_UTIL::calc_util_all_transitions(this);
        return true;
    }
    // Each of these words can only switch its flag on, and a second string is ignored. No action
    // here clears a flag.
    const std::pair<const char*, bool TIS_GORSE_LCELL_COMB_UTIL::*> flags[] = {
        {"IS_FRACTURED_MODE", &TIS_GORSE_LCELL_COMB_UTIL::m_is_fractured_mode},
        {"IS_DATAD_REG_FEEDBACK", &TIS_GORSE_LCELL_COMB_UTIL::m_is_datad_reg_feedback},
        {"IS_DATAE_REG_FEEDBACK", &TIS_GORSE_LCELL_COMB_UTIL::m_is_datae_reg_feedback},
        {"IS_DATAD_LUT_CASCADE", &TIS_GORSE_LCELL_COMB_UTIL::m_is_datad_lut_cascade},
        {"EXTENDED_LUT", &TIS_GORSE_LCELL_COMB_UTIL::m_extended_lut},
    };
    for (const auto& flag : flags)
    {
        if (action == flag.first)
        {
            this->*flag.second = true;
            return true;
        }
    }
    if (action == "OUTPUT_CHAIN_MODE")
    {
        if (second == nullptr)
            return tis_hulm_refuse(report, "Please supply the 2nd string for output chain mode\n");
        // The match is exact and case-sensitive: LAB_TOP gives 802, while lab_top is refused and
        // the mode stays as it was.
        for (const CHAIN_MODE_WORD& word : CHAIN_MODE_WORDS)
        {
            if (*second == word.word)
            {
                m_output_chain_mode = tis_dtm_enum(word.mode);
                return true;
            }
        }
        return tis_gorse_refuse_word(report, "Unknown OUTPUT_CHAIN_MODE ", *second);
    }
    return tis_gorse_refuse_word(report, "Unknown action ", action);
}
