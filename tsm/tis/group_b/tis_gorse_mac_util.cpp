// The DSP utils of group B: the minimum period into the registers, and the loopback and
// rounding arcs.
#include "tis_gorse_mac_util.h"

#include "dbs_translator.h"
#include "ombrel_internal_error.h"
#include "tis_common_util.h"
#include "tis_hulm_util_common.h"
#include "tis_util_bodies.h"

namespace
{
constexpr int GORSE_MAC_UTIL_MULTIPLIER_BLOCK = 1;
constexpr int GORSE_MAC_UTIL_OUTPUT_STAGE_BLOCK = 2;
constexpr int PLAIN_MODE = 71;

// The register delay of kind 24 becomes `value` for each register.
void write_min_period(DTM_NODE* node, int value, std::initializer_list<int> registers, DTM_NODE_ENUM in,
                      DTM_NODE_ENUM out)
{
    // Written for the given transition pair only; the callers read a single value and rely on one
    // call per pair to cover the rest.
    for (int reg : registers)
        tis_hulm_write_register_value(node, value, tis_buried(reg), tis_dtm_enum(24), in, out);
}

// The shared words of the two DSP utils; `mode` is the util's mode member.
bool push_mac_words(TIS_UTIL* util, DTM_NODE_ENUM& mode, int block, const char* kind_hint, DTM_TCL_REPORT* report,
                    const std::vector<std::string*>* str_vector, DTM_NODE* node)
{
    TIS_ASSERT((report != 0) && (str_vector != 0) && (node != 0));
    // A util without a node gets the block's own node and the plain mode together. Setting both
    // matters, because without a mode the multiplier's calc_util does nothing and the output
    // stage's asserts; with both, DONE can be the very first word.
    if (util->get_dtm_timing_node() == nullptr)
    {
        DTM_NODE* m_dtm_node = node->get_node(tis_node_enum(block));
        if (m_dtm_node == nullptr)
            return tis_hulm_refuse(report, "m_dtm_node != 0\n");
        util->set_dtm_timing_node(m_dtm_node);
        mode = tis_node_enum(PLAIN_MODE);
    }
    const std::string* first = tis_hulm_word(*str_vector, 0);
    const std::string* second = tis_hulm_word(*str_vector, 1);
    // An empty command is turned down without a text in the report, though a node attached just
    // above stays attached.
    if (str_vector->empty())
        return false;
    if (first != nullptr && *first == "DONE")
    {
        // The analyser's node may lack the minimum period: refuse rather than stop on it.
        if (util->get_dtm_timing_node()->get_node_delay(tis_dtm_enum(770)) == DTM_ILLEGAL_DELAY)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        TIS_COMMON_UTIL::calc_util_all_transitions(util);
        return true;
    }
    // MODE without a second word does not match here and falls through to the general refusals
    // below.
    if (first != nullptr && *first == "MODE" && second != nullptr)
    {
        const DTM_NODE_ENUM named = DTM_STRING::get_dtm_node_enum(second->c_str());
        // A name that does not translate and a name whose mode the block lacks end in the same
        // refusal. Both are settled before the mode or node is changed, so the former pair stays
        // in use, and the two are then replaced together.
        DTM_NODE* mode_node = named != DTM_NODE_NONE ? node->get_node(tis_node_enum(block), named) : nullptr;
        if (mode_node == nullptr)
            return tis_hulm_refuse(report, std::string("Unknown MODE \"") + *second + "\"\n");
        mode = named;
        util->set_dtm_timing_node(mode_node);
        return true;
    }
    // The hint below is for a util that came with a node but has no mode yet, as one built from a
    // node and an index does. A util that was given its node above already has the plain mode and
    // so gets this shorter text.
    if (mode != DTM_NODE_NONE)
        return tis_hulm_refuse(report, "Could not perform requested action - may not be supported yet.\n");
    return tis_hulm_refuse(report, std::string("Could not perform requested action.\n") + kind_hint +
                                       "Example:  set_timing_variable MODE ONE_LEVEL_ADDER\n");
}
}  // namespace

// --- Multiplier --------------------------------------------------------------------------------

TIS_GORSE_MAC_MULT_UTIL::TIS_GORSE_MAC_MULT_UTIL()
    : m_mac_mode_enum(DTM_NODE_NONE), m_multiplier_z_coordinate(0), m_datab_driven_from_loopback(false)
{
}

// The mode stays DTM_NODE_NONE here, so calc_util does nothing until a mode has been set.
TIS_GORSE_MAC_MULT_UTIL::TIS_GORSE_MAC_MULT_UTIL(DTM_NODE* node, short index) : TIS_GORSE_MAC_MULT_UTIL()
{
    m_dtm_node = node;
    m_index = index;
}

TIS_UTIL_DESTRUCTOR(TIS_GORSE_MAC_MULT_UTIL)

void TIS_GORSE_MAC_MULT_UTIL::calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition)
{
    // A missing mode is tolerated and simply leaves the node as it is, unlike in the output stage,
    // which asserts.
    if (m_mac_mode_enum == DTM_NODE_NONE || m_dtm_node == nullptr)
        return;
    // The lookup takes no transitions: the value depends on the mode through the node itself,
    // which push_mac_words exchanges whenever the mode changes. The same period goes to six
    // registers.
    const int mode_dependent_tmin = m_dtm_node->get_node_delay(tis_dtm_enum(770));
    TIS_ASSERT(mode_dependent_tmin != DTM_ILLEGAL_DELAY);
    write_min_period(m_dtm_node, mode_dependent_tmin, {160, 0, 1, 2, 3, 101}, input_transition, output_transition);
    if (!m_datab_driven_from_loopback)
        return;
    // With the loopback in use, the delays tagged 865 stand in for the ordinary ones between the
    // same ends: the 865 delay from input 13 to output 3 is handed on for the arc 13 to 3 with no
    // tag. Without the loopback the ordinary arcs stay as they were.
    const DTM_ENUM loopback = tis_dtm_enum(865);
    const DTM_NODE_ENUM in = input_transition;
    const DTM_NODE_ENUM out = output_transition;
    // All five delays are read before the first replacement, so no read can pick up a value that
    // this call has just changed.
    const int b_to_out = m_dtm_node->get_p2p_node_delay(tis_in(13), tis_out(3), loopback, in, out);
    const int b_to_reg = m_dtm_node->get_p2p_node_delay(tis_in(13), tis_buried(1), loopback, in, out);
    const int a_to_out = m_dtm_node->get_p2p_node_delay(tis_in(12), tis_out(3), loopback, in, out);
    const int a_reg_to_out = m_dtm_node->get_p2p_node_delay(tis_buried(0), tis_out(3), loopback, in, out);
    const int b_reg_to_out = m_dtm_node->get_p2p_node_delay(tis_buried(1), tis_out(3), loopback, in, out);
    // The values are passed on without a test for DTM_ILLEGAL_DELAY, so an arc with no 865 delay
    // reaches replace_p2p_delay as that marker.
    replace_p2p_delay(b_to_out, tis_in(13), tis_out(3), in, out);
    replace_p2p_delay(b_to_reg, tis_in(13), tis_buried(1), in, out);
    replace_p2p_delay(a_to_out, tis_in(12), tis_out(3), in, out);
    replace_p2p_delay(a_reg_to_out, tis_buried(0), tis_out(3), in, out);
    replace_p2p_delay(b_reg_to_out, tis_buried(1), tis_out(3), in, out);
}

void TIS_GORSE_MAC_MULT_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_GORSE_MAC_MULT_UTIL\n";
    out << "\tm_mac_mode_enum = " << DBS_TRANSLATOR::get_debug_string_name(m_mac_mode_enum) << "\n";
    out << "\tm_multiplier_z_coordinate = " << m_multiplier_z_coordinate << "\n";
    out << "\tm_datab_driven_from_loopback = " << (m_datab_driven_from_loopback ? 1 : 0) << "\n";
}

bool TIS_GORSE_MAC_MULT_UTIL::util_equals(const TIS_UTIL* util) const
{
    if (util == nullptr)
        TIS_INTERNAL_ERROR("util != 0");
    // Multipliers in the same mode but at different z coordinates are unequal, although calc_util
    // does not read the coordinate. The node and index play no part.
    const auto* other = dynamic_cast<const TIS_GORSE_MAC_MULT_UTIL*>(util);
    return other != nullptr && other->m_mac_mode_enum == m_mac_mode_enum &&
           other->m_multiplier_z_coordinate == m_multiplier_z_coordinate &&
           other->m_datab_driven_from_loopback == m_datab_driven_from_loopback;
}

bool TIS_GORSE_MAC_MULT_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                              DTM_NODE* node)
{
    // The mode member goes in by reference, so the shared word handling changes it directly and
    // keeps it in step with the node.
    return push_mac_words(this, m_mac_mode_enum, GORSE_MAC_UTIL_MULTIPLIER_BLOCK,
                          "Please specify MAC_MULT mode (OUTPUT_ONLY, OUTPUT_ONLY_12B, etc).\n", report, str_vector,
                          node);
}

// --- Output stage ------------------------------------------------------------------------------

TIS_GORSE_MAC_OUT_UTIL::TIS_GORSE_MAC_OUT_UTIL() : m_mac_out_mode_enum(DTM_NODE_NONE), m_round_saturation_used(false) {}

// Leaves the mode at DTM_NODE_NONE, so a mode must be set before calc_util is called.
TIS_GORSE_MAC_OUT_UTIL::TIS_GORSE_MAC_OUT_UTIL(DTM_NODE* node, short index) : TIS_GORSE_MAC_OUT_UTIL()
{
    m_dtm_node = node;
    m_index = index;
}

TIS_UTIL_DESTRUCTOR(TIS_GORSE_MAC_OUT_UTIL)

void TIS_GORSE_MAC_OUT_UTIL::calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition)
{
    // The mode is tested before the node, so it is required even of a util that has no node and
    // would have nothing to calculate.
    TIS_ASSERT(m_mac_out_mode_enum != DTM_NODE_NONE);
    if (m_dtm_node == nullptr)
        return;
    const int tmin = m_dtm_node->get_node_delay(tis_dtm_enum(770));
    TIS_ASSERT(tmin != DTM_ILLEGAL_DELAY);
    // One period goes to 34 registers. The numbers do not form a plain range, as 176, 180 and 185
    // are missing between 170 and 191, so a counting loop could not replace the list.
    write_min_period(m_dtm_node, tmin,
                     {160, 0,   192, 21,  189, 190, 55,  56,  45,  46,  47,  48,  69,  70,  80,  81,  170,
                      171, 172, 173, 174, 175, 50,  191, 177, 178, 179, 181, 182, 183, 184, 186, 187, 188},
                     input_transition, output_transition);
    // The minimum periods are written in either case; the flag adds the arc replacements on top.
    if (m_round_saturation_used)
        modify_data_delays_for_round_and_saturation_signals(input_transition, output_transition);
}

void TIS_GORSE_MAC_OUT_UTIL::modify_data_delays_for_round_and_saturation_signals(DTM_NODE_ENUM in,
                                                                                  DTM_NODE_ENUM out)
{
    // Four inputs and two registers each have a delay tagged 862 to output 3 and another to
    // register 21, which makes (4 + 2) * 2 = 12 arcs. Each one replaces the untagged arc between
    // the same ends.
    const DTM_ENUM rounding = tis_dtm_enum(862);
    const int inputs[] = {12, 13, 14, 15};
    const int registers[] = {0, 192};
    // The arrays run in step with the port lists above: to_out[2] belongs to input 14, and
    // reg_to_internal[1] to the arc from register 192 to 21. Reordering a list is harmless only
    // while the reads and the replacements both use it.
    int to_out[4], reg_to_out[2], to_internal[4], reg_to_internal[2];
    for (int i = 0; i < 4; ++i)
        to_out[i] = m_dtm_node->get_p2p_node_delay(tis_in(inputs[i]), tis_out(3), rounding, in, out);
    for (int i = 0; i < 2; ++i)
        reg_to_out[i] = m_dtm_node->get_p2p_node_delay(tis_buried(registers[i]), tis_out(3), rounding, in, out);
    for (int i = 0; i < 4; ++i)
        to_internal[i] = m_dtm_node->get_p2p_node_delay(tis_in(inputs[i]), tis_buried(21), rounding, in, out);
    for (int i = 0; i < 2; ++i)
        reg_to_internal[i] = m_dtm_node->get_p2p_node_delay(tis_buried(registers[i]), tis_buried(21), rounding, in, out);
    // Replacing begins only after all twelve reads, so no delay is taken from an arc already
    // changed here. Absent delays are passed on unfiltered.
    for (int i = 0; i < 4; ++i)
        replace_p2p_delay(to_out[i], tis_in(inputs[i]), tis_out(3), in, out);
    for (int i = 0; i < 2; ++i)
        replace_p2p_delay(reg_to_out[i], tis_buried(registers[i]), tis_out(3), in, out);
    for (int i = 0; i < 4; ++i)
        replace_p2p_delay(to_internal[i], tis_in(inputs[i]), tis_buried(21), in, out);
    for (int i = 0; i < 2; ++i)
        replace_p2p_delay(reg_to_internal[i], tis_buried(registers[i]), tis_buried(21), in, out);
}

void TIS_GORSE_MAC_OUT_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_GORSE_MAC_OUT_UTIL\n";
    out << "\tm_mac_out_mode_enum = " << DBS_TRANSLATOR::get_debug_string_name(m_mac_out_mode_enum) << "\n";
    out << "\tm_round_saturation_used = " << (m_round_saturation_used ? 1 : 0) << "\n";
}

bool TIS_GORSE_MAC_OUT_UTIL::util_equals(const TIS_UTIL* util) const
{
    if (util == nullptr)
        TIS_INTERNAL_ERROR("util != 0");
    // Compares the two settings that steer calc_util, the mode and the rounding flag, and not the
    // node they are applied to.
    const auto* other = dynamic_cast<const TIS_GORSE_MAC_OUT_UTIL*>(util);
    return other != nullptr && other->m_mac_out_mode_enum == m_mac_out_mode_enum &&
           other->m_round_saturation_used == m_round_saturation_used;
}

bool TIS_GORSE_MAC_OUT_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                             DTM_NODE* node)
{
    // Shares its word handling with the multiplier; the block number decides which subtree the
    // mode names are looked up in.
    return push_mac_words(this, m_mac_out_mode_enum, GORSE_MAC_UTIL_OUTPUT_STAGE_BLOCK,
                          "Please specify MAC_OUT mode (OUTPUT_ONLY, 36_BIT_MULTIPLY, ONE_LEVEL_ADDER, etc).\n",
                          report, str_vector, node);
}
