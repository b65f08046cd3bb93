// The group-C embedded-RAM and DSP utils.
#include "tis_wolmerkv_util.h"

#include <cmath>
#include <string>

#include "dbs_translator.h"
#include "ombrel_internal_error.h"
#include "tis_common_util.h"
#include "tis_family_classes.h"
#include "tis_util_bodies.h"
#include "tis_wolmerkv_util_common.h"

// --- RAM -------------------------------------------------------------------------------------------

namespace
{
// The registers of the block, in the order their delays are written.
constexpr int RAM_REGISTERS[] = {88, 87, 86, 89, 90, 93, 92, 91, 94, 95, 157};
}  // namespace

// The mode, port and write mode start at their ILLEGAL values, which the selectors below do not
// reject: an unset mode is read like simple dual port, and with it an unset write mode ends at
// output 878. calc_util overwrites the two transition members before anything it calls reads them.
TIS_WOLMERKV_RAM_UTIL::TIS_WOLMERKV_RAM_UTIL()
    : m_physical_port(TIS_RAM_ILLEGAL_PORT),
      m_mode(TIS_RAM_ILLEGAL_MODE),
      m_write_mode(TIS_RAM_ILLEGAL_WRITE_MODE),
      m_ecc(false),
      m_ecc_pipeline_stage_enabled(false),
      m_rise_or_fall_input(tis_node_enum(406)),
      m_rise_or_fall_output(tis_node_enum(406))
{
}

TIS_WOLMERKV_RAM_UTIL::TIS_WOLMERKV_RAM_UTIL(DTM_NODE* node, short index) : TIS_WOLMERKV_RAM_UTIL()
{
    // Set in the body because a constructor that delegates cannot initialize other members in its
    // list.
    m_dtm_node = node;
    m_index = index;
}

TIS_UTIL_DESTRUCTOR(TIS_WOLMERKV_RAM_UTIL)

DTM_ENUM TIS_WOLMERKV_RAM_UTIL::get_mode_dtm_enum(TIS_RAM_MODE mode)
{
    // Simple dual port has no case of its own; it shares 581 with the illegal mode and with values
    // outside the enumeration.
    switch (mode)
    {
    case TIS_RAM_SINGLE_PORT:
        return tis_dtm_enum(580);
    case TIS_RAM_TRUE_DUAL_PORT:
        return tis_dtm_enum(582);
    case TIS_RAM_READ_ONLY:
        return tis_dtm_enum(579);
    default:
        return tis_dtm_enum(581);
    }
}

// Gives the start of the minimum-period arc, while get_write_mode_output_type gives its end.
// calc_util and model_has_arcs_for must ask for the same pair, or DONE would test one arc and then
// compute from another.
DB_INPUT_PORT_TYPE TIS_WOLMERKV_RAM_UTIL::get_mode_input_type() const
{
    switch (m_mode)
    {
    case TIS_RAM_SINGLE_PORT:
        return tis_in(897);
    case TIS_RAM_TRUE_DUAL_PORT:
        return tis_in(899);
    case TIS_RAM_READ_ONLY:
        return tis_in(896);
    default:
        return tis_in(898);
    }
}

// The tests run in order of precedence: read-only looks at the port alone, ECC then hides the
// write mode, and the write mode decides only when neither applies. A single-port util with ECC
// and READ_BEFORE_WRITE therefore yields 513 or 419, not 876.
DB_OUTPUT_PORT_TYPE TIS_WOLMERKV_RAM_UTIL::get_write_mode_output_type() const
{
    // A port other than B, an unset one included, takes output 41.
    if (m_mode == TIS_RAM_READ_ONLY)
        return tis_out(m_physical_port == TIS_RAM_PORT_B ? 42 : 41);
    if (m_ecc)
        return tis_out(m_ecc_pipeline_stage_enabled ? 419 : 513);
    if (m_write_mode == TIS_RAM_READ_BEFORE_WRITE || m_write_mode == TIS_RAM_DELAYED_WRITE)
        return tis_out(876);
    return tis_out(878);
}

// The delay goes out under the transition pair held in the members, so calc_util has to store that
// pair first.
void TIS_WOLMERKV_RAM_UTIL::set_ff_node_delay_of_all_ram_registers(int delay, DTM_ENUM kind)
{
    for (int reg : RAM_REGISTERS)
        m_dtm_node->set_ff_node_delay(delay, tis_buried(reg), kind, m_rise_or_fall_input, m_rise_or_fall_output);
}

// The port-A counterpart of adjust_ram_portb_tco: registers 88, 86 and 89 are shifted towards both
// register 90 and output 41.
void TIS_WOLMERKV_RAM_UTIL::adjust_ram_porta_tco(int offset)
{
    for (int reg : {88, 86, 89})
        add_offset(offset, tis_buried(reg), tis_buried(90), m_rise_or_fall_input, m_rise_or_fall_output);
    for (int reg : {88, 86, 89})
        add_offset(offset, tis_buried(reg), tis_out(41), m_rise_or_fall_input, m_rise_or_fall_output);
}

// Shifts six arcs by the same offset: registers 93, 91 and 94, each to register 95 and to output
// 42. model_has_arcs_for tests these six before DONE is accepted, so a register added here must be
// added there too.
void TIS_WOLMERKV_RAM_UTIL::adjust_ram_portb_tco(int offset)
{
    for (int reg : {93, 91, 94})
        add_offset(offset, tis_buried(reg), tis_buried(95), m_rise_or_fall_input, m_rise_or_fall_output);
    for (int reg : {93, 91, 94})
        add_offset(offset, tis_buried(reg), tis_out(42), m_rise_or_fall_input, m_rise_or_fall_output);
}

// Works on one transition pair per call. It first shifts the port-B arcs for ECC, then looks up
// the minimum period for the current configuration, copies it to the block's registers, and
// derives the node values 540, 770 and 769 from it.
void TIS_WOLMERKV_RAM_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    TIS_ASSERT(m_dtm_node != 0);
    m_rise_or_fall_input = in;
    m_rise_or_fall_output = out;

    // The correction applies to simple dual port only; in the other modes the ECC flag affects
    // just the choice of output type.
    if (m_mode == TIS_RAM_SIMPLE_DUAL_PORT && m_ecc)
    {
        const int with_ecc = m_dtm_node->get_node_delay(tis_dtm_enum(809), in, out);
        const int without_ecc = m_dtm_node->get_node_delay(tis_dtm_enum(774), in, out);
        int offset = 0;
        // The offset stays 0 when either delay is absent, which keeps the illegal-delay marker out
        // of the subtraction. With 900 for ECC and 650 without it, the port-B arcs move by 250.
        if (with_ecc != DTM_ILLEGAL_DELAY && without_ecc != DTM_ILLEGAL_DELAY)
            offset = with_ecc - without_ecc;
        adjust_ram_portb_tco(offset);
    }

    const int tmin = m_dtm_node->get_p2p_node_delay(get_mode_input_type(), get_write_mode_output_type());
    // A typed configuration without this arc is refused by model_has_arcs_for before it gets here,
    // so the asserts catch errors in the program rather than in user input.
    TIS_ASSERT(tmin != DTM_ILLEGAL_DELAY);
    // tmin is the divisor below.
    TIS_ASSERT(tmin != 0);

    set_ff_node_delay_of_all_ram_registers(tmin, tis_dtm_enum(24));
    tis_hulm_write_node_value(m_dtm_node, tmin, tis_dtm_enum(540));
    // Integer division drops the remainder: a tmin of 2500 gives 400 and one of 3000 gives 333.
    tis_hulm_write_node_value(m_dtm_node, 1000000 / tmin, tis_dtm_enum(770));
    // The write pulse needs both parts of the port-A input path.
    const int tsu = m_dtm_node->get_ff_node_delay(tis_buried(88), tis_dtm_enum(7), in, out);
    const int data_in = m_dtm_node->get_p2p_node_delay(tis_in(35), tis_buried(88), DTM_NONE, in, out);
    // If either part is absent, value 769 is not written at all. With tmin 2500, tsu 300 and
    // data_in 450 it becomes 1750. The subtraction runs in long long so that it cannot overflow an
    // int before tis_hulm_delay receives it.
    if (tsu != DTM_ILLEGAL_DELAY && data_in != DTM_ILLEGAL_DELAY)
        tis_hulm_write_node_value(m_dtm_node,
                                  tis_hulm_delay(static_cast<long long>(tmin) - tsu - static_cast<long long>(data_in)),
                                  tis_dtm_enum(769));
}

void TIS_WOLMERKV_RAM_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " :TIS_WOLMERKV_RAM_UTIL\n";
    // The default arm in each of these switches keeps a line in the dump even for a value outside
    // the enumerators.
    switch (m_mode)
    {
    case TIS_RAM_ILLEGAL_MODE:
        out << "\tm_mode = ILLEGAL\n";
        break;
    case TIS_RAM_SINGLE_PORT:
        out << "\tm_mode = SINGLE PORT\n";
        break;
    case TIS_RAM_SIMPLE_DUAL_PORT:
        out << "\tm_mode = SIMPLE DUAL PORT\n";
        break;
    case TIS_RAM_TRUE_DUAL_PORT:
        out << "\tm_mode = TRUE DUAL PORT\n";
        break;
    case TIS_RAM_READ_ONLY:
        out << "\tm_mode = READ ONLY\n";
        break;
    default:
        out << "\tm_mode = Unknown\n";
        break;
    }
    switch (m_physical_port)
    {
    case TIS_RAM_ILLEGAL_PORT:
        out << "\tm_physical_port = ILLEGAL\n";
        break;
    case TIS_RAM_PORT_A:
        out << "\tm_physical_port = PORT A\n";
        break;
    case TIS_RAM_PORT_B:
        out << "\tm_physical_port = PORT B\n";
        break;
    default:
        out << "\tm_physical_port = Unknown\n";
        break;
    }
    switch (m_write_mode)
    {
    case TIS_RAM_ILLEGAL_WRITE_MODE:
        out << "\tm_write_mode = ILLEGAL\n";
        break;
    case TIS_RAM_READ_BEFORE_WRITE:
        out << "\tm_write_mode = READ_BEFORE_WRITE\n";
        break;
    case TIS_RAM_DELAYED_WRITE:
        out << "\tm_write_mode = DELAYED_WRITE\n";
        break;
    case TIS_RAM_FAST_WRITE:
        out << "\tm_write_mode = FAST_WRITE\n";
        break;
    default:
        out << "\tm_write_mode = Unknown\n";
        break;
    }
    out << (m_ecc ? "\tm_ecc = TRUE\n" : "\tm_ecc = FALSE\n");
    out << (m_ecc_pipeline_stage_enabled ? "\tm_ecc_pipeline_stage_enabled = TRUE\n"
                                         : "\tm_ecc_pipeline_stage_enabled = FALSE\n");
}

// Compares the configuration only; node, index and transition pair play no part. The cast is
// unchecked, so the caller must pass a util of this same class.
bool TIS_WOLMERKV_RAM_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_WOLMERKV_RAM_UTIL*>(util);
    return other->m_physical_port == m_physical_port && other->m_mode == m_mode &&
           other->m_write_mode == m_write_mode && other->m_ecc == m_ecc &&
           other->m_ecc_pipeline_stage_enabled == m_ecc_pipeline_stage_enabled;
}

// Tells in advance whether calc_util can run on the node with the current settings, by testing the
// arcs it asserts on or shifts. It changes nothing, so DONE can still be refused with the util
// untouched.
bool TIS_WOLMERKV_RAM_UTIL::model_has_arcs_for(const DTM_NODE* node) const
{
    const int tmin = node->get_p2p_node_delay(get_mode_input_type(), get_write_mode_output_type());
    if (tmin == DTM_ILLEGAL_DELAY || tmin == 0)
        return false;
    // Only simple dual port with ECC shifts the port-B arcs, so other configurations need no more
    // than the minimum-period arc.
    if (m_mode != TIS_RAM_SIMPLE_DUAL_PORT || !m_ecc)
        return true;
    // The two condition arrays are read in parallel: entry i of both forms one transition pair,
    // and a single missing arc under one pair is enough to fail.
    for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
    {
        const DTM_NODE_ENUM in = DTM_NODE::m_input_condition[i];
        const DTM_NODE_ENUM out = DTM_NODE::m_output_condition[i];
        for (int reg : {93, 91, 94})
        {
            if (node->get_p2p_node_delay(tis_buried(reg), tis_buried(95), DTM_NONE, in, out) == DTM_ILLEGAL_DELAY ||
                node->get_p2p_node_delay(tis_buried(reg), tis_out(42), DTM_NONE, in, out) == DTM_ILLEGAL_DELAY)
                return false;
        }
    }
    return true;
}

// Takes one command per call: MEAB selects another node, MODE and ECC record settings, and DONE
// runs the calculation with what earlier calls recorded. Members are assigned only after the
// checks for that command have passed.
bool TIS_WOLMERKV_RAM_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                            DTM_NODE* node)
{
    tis_hulm_check_push_arguments(report, str_vector, node);
    const std::string* first = tis_hulm_word(*str_vector, 0);
    if (first == nullptr)
        return false;
    const std::string* second = tis_hulm_word(*str_vector, 1);

    // The MEAB node replaces whatever node the util had, and later commands keep it because they
    // look up a node only when none is set.
    if (*first == "MEAB")
    {
        DTM_NODE* meab = node->get_node(tis_node_enum(6), tis_node_enum(79));
        if (meab == nullptr)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        m_dtm_node = meab;
        return true;
    }

    // The new mode is kept in a local until the node lookup below has succeeded, so a refused MODE
    // command leaves m_mode as it was.
    TIS_RAM_MODE mode = m_mode;
    if (*first == "MODE")
    {
        if (second == nullptr)
            return tis_hulm_refuse(report, "Please supply the 2nd string for mode\n");
        if (*second == "SINGLE_PORT")
            mode = TIS_RAM_SINGLE_PORT;
        else if (*second == "SIMPLE_DUAL_PORT")
            mode = TIS_RAM_SIMPLE_DUAL_PORT;
        else if (*second == "TRUE_DUAL_PORT")
            mode = TIS_RAM_TRUE_DUAL_PORT;
        else if (*second == "ROM")
            mode = TIS_RAM_READ_ONLY;
        else
            return tis_hulm_refuse(report, "Unknown MODE \"" + *second + "\"\n");
    }
    else if (*first != "DONE" && *first != "ECC")
    {
        return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
    }

    DTM_NODE* dtm_node = m_dtm_node != nullptr ? m_dtm_node : node->get_node(tis_node_enum(6));
    if (dtm_node == nullptr)
        return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
    // A configuration typed by the user may name a cycle arc the model does not hold.
    if (*first == "DONE" && !model_has_arcs_for(dtm_node))
        return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
    // Stored before the calculation because calc_util works on m_dtm_node and asserts that it is
    // set.
    m_dtm_node = dtm_node;
    if (*first == "DONE")
        TIS_COMMON_UTIL::calc_util_all_transitions(this);
    else if (*first == "ECC")
        m_ecc = true;
    else
        m_mode = mode;
    return true;
}

// --- DSP -------------------------------------------------------------------------------------------

namespace
{
// The input registers whose clock arcs the fitter's estimate rescales.
constexpr int DSP_INPUT_REGISTER_TYPES[] = {240, 241, 242, 243, 244, 245, 246, 247, 248,
                                            249, 250, 251, 253, 254, 255, 160, 230};
constexpr int DB_FF = 28;
constexpr int DB_CLOCK = 7;
constexpr int DSP_BLOCK = 1;
// The mode given to a util that has no node yet when DONE arrives.
constexpr int DSP_DEFAULT_MODE = 71;
}  // namespace

TIS_WOLMERKV_MAC_UTIL::TIS_WOLMERKV_MAC_UTIL() : m_is_for_fitter(false)
{
    initialize();
}

TIS_WOLMERKV_MAC_UTIL::TIS_WOLMERKV_MAC_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL(node, index, nullptr, 0), m_is_for_fitter(false)
{
    initialize();
}

TIS_UTIL_DESTRUCTOR(TIS_WOLMERKV_MAC_UTIL)

void TIS_WOLMERKV_MAC_UTIL::initialize()
{
    // m_is_for_fitter is left out here because both constructors set it themselves.
    m_mac_mode_enum = DTM_NODE_NONE;
    m_sub_location = DTM_NODE_NONE;
    m_preadder_coeff_mode = DTM_NODE_NONE;
    m_acc_chain_mode = DTM_NODE_NONE;
    m_cascade_mode = DTM_NODE_NONE;
}

// Because the factor is negative, subtracting the product adds to the delay, giving 75 plus about
// 1.1 times the input. A delay of 105 has the product -115.5, truncated to -115, and returns 190;
// a delay of 0 returns 75.
int TIS_WOLMERKV_MAC_UTIL::scale_for_fitter(int delay)
{
    // The product in single precision, truncated toward zero, as the fitter's estimate has it.
    const float product = static_cast<float>(delay) * -1.1f;
    return tis_hulm_delay(75 - static_cast<long long>(std::trunc(product)));
}

// Has two independent parts: with a mode set, the register period is taken from the most specific
// node found and written to the util's own node; with the fitter flag set, the clock arcs of the
// input registers are rescaled.
void TIS_WOLMERKV_MAC_UTIL::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    TIS_ASSERT(m_dtm_node != 0);
    if (m_mac_mode_enum != DTM_NODE_NONE)
    {
        const DTM_NODE* mode_dependent_dtm_node = m_dtm_node->get_node(m_mac_mode_enum);
        TIS_ASSERT(mode_dependent_dtm_node != 0);
        // Each narrowing keeps the node it has when the model lacks the child.
        const auto narrow = [&](int child) {
            if (const DTM_NODE* narrowed = mode_dependent_dtm_node->get_node(tis_node_enum(child)))
                mode_dependent_dtm_node = narrowed;
        };
        // Three settings share child 363. The order of the narrowings matters, since each lookup
        // starts from the node the previous one reached: cascade child 271 is sought below 363
        // when that exists, otherwise below the mode node.
        if (m_preadder_coeff_mode == 361 || m_preadder_coeff_mode == 362 || m_preadder_coeff_mode == 363)
            narrow(363);
        if (m_cascade_mode == 271)
            narrow(271);
        if (m_acc_chain_mode == 176)
            narrow(176);
        const int tmin_period = mode_dependent_dtm_node->get_ff_node_delay(tis_buried(DB_FF), tis_dtm_enum(24), in, out);
        TIS_ASSERT(tmin_period != DTM_ILLEGAL_DELAY);
        // The period is read from the narrowed node but written to m_dtm_node, so the mode nodes
        // keep their own values.
        tis_hulm_write_register_value(m_dtm_node, tmin_period, tis_buried(DB_FF), tis_dtm_enum(24), in, out);
    }

    // The fitter's estimate on the maximum tree only: its MIN subtree keeps the model's delays.
    if (m_is_for_fitter && m_dtm_node->get_node(DTM_MT_MIN) != nullptr)
    {
        for (int reg : DSP_INPUT_REGISTER_TYPES)
        {
            // Each listed register must have a clock arc for this pair; a missing one is an
            // internal error, not a skipped entry.
            const int delay = m_dtm_node->get_p2p_node_delay(tis_in(DB_CLOCK), tis_buried(reg), DTM_NONE, in, out);
            if (delay == DTM_ILLEGAL_DELAY)
                TIS_INTERNAL_ERROR("new_p2p_delay != DTM_ILLEGAL_DELAY");
            if (!tis_wolmerkv_write_arc(m_dtm_node, scale_for_fitter(delay), tis_in(DB_CLOCK), tis_buried(reg), in, out))
                TIS_INTERNAL_ERROR("m_dtm_node->add_p2p_node_delay(new_p2p_delay, ::DB_CLOCK, dsp_input_register_types[i], "
                                   "DTM_NONE, dtm_rise_or_fall_input, dtm_rise_or_fall_output) == true");
        }
    }
}

void TIS_WOLMERKV_MAC_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_WOLMERKV_MAC_UTIL\n";
    out << (m_is_for_fitter ? "\tm_is_for_fitter = true\n" : "\tm_is_for_fitter = false\n");
    out << "\tm_mac_mode_enum = " << DBS_TRANSLATOR::get_debug_string_name(m_mac_mode_enum) << "\n";
    out << "\tm_sub_location = " << DBS_TRANSLATOR::get_debug_string_name(m_sub_location) << "\n";
    out << "\tm_preadder_coeff_mode = " << DBS_TRANSLATOR::get_debug_string_name(m_preadder_coeff_mode) << "\n";
    out << "\tm_acc_chain_mode = " << DBS_TRANSLATOR::get_debug_string_name(m_acc_chain_mode) << "\n";
    out << "\tm_cascade_mode = " << DBS_TRANSLATOR::get_debug_string_name(m_cascade_mode) << "\n";
}

// Compares the fitter flag and the five settings, but not the node. As in the RAM util, the caller
// must guarantee the class of the argument.
bool TIS_WOLMERKV_MAC_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_WOLMERKV_MAC_UTIL*>(util);
    return other->m_is_for_fitter == m_is_for_fitter && other->m_mac_mode_enum == m_mac_mode_enum &&
           other->m_sub_location == m_sub_location && other->m_preadder_coeff_mode == m_preadder_coeff_mode &&
           other->m_acc_chain_mode == m_acc_chain_mode && other->m_cascade_mode == m_cascade_mode;
}

// MODE picks a mode node and DONE runs the calculation. Other words, and MODE without a second
// word, fall through to the refusals at the end.
bool TIS_WOLMERKV_MAC_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                            DTM_NODE* node)
{
    tis_hulm_check_push_arguments(report, str_vector, node);
    // A util without node takes the block's node in the default mode; it does so only for a
    // command it accepts, so that a refused one leaves it as it was.
    DTM_NODE* dtm_node = m_dtm_node;
    DTM_NODE_ENUM mode = m_mac_mode_enum;
    if (dtm_node == nullptr)
    {
        dtm_node = node->get_node(tis_node_enum(DSP_BLOCK));
        if (dtm_node == nullptr)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        mode = tis_node_enum(DSP_DEFAULT_MODE);
    }
    const std::string* first = tis_hulm_word(*str_vector, 0);
    if (first == nullptr)
        return false;
    const std::string* second = tis_hulm_word(*str_vector, 1);
    if (*first == "DONE")
    {
        // A mode typed by the user may name no mode node below the block's node.
        if (mode != DTM_NODE_NONE && dtm_node->get_node(mode) == nullptr)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        // Both members must be in place before the calculation, which reads the node and the mode
        // from the util, not from these locals.
        m_dtm_node = dtm_node;
        m_mac_mode_enum = mode;
        TIS_COMMON_UTIL::calc_util_all_transitions(this);
        return true;
    }
    if (*first == "MODE" && second != nullptr)
    {
        // The lookup starts from the node passed in rather than from m_dtm_node, so a mode can be
        // changed after an earlier one was chosen.
        const DTM_NODE_ENUM new_mode = DTM_STRING::get_dtm_node_enum(second->c_str());
        DTM_NODE* mode_node =
            new_mode == DTM_NODE_NONE ? nullptr : node->get_node(tis_node_enum(DSP_BLOCK), new_mode);
        if (mode_node != nullptr)
        {
            // Mode and node change together, and only once the node is found, so an unknown name
            // leaves the previous choice in force.
            m_mac_mode_enum = new_mode;
            m_dtm_node = mode_node;
            return true;
        }
    }
    // A util with a mode in force gets the short message; one that had a node but no mode gets the
    // hint on how to choose one.
    if (mode != DTM_NODE_NONE)
        return tis_hulm_refuse(report, "Could not perform requested action - may not be supported yet.\n");
    return tis_hulm_refuse(report, std::string(TIS_HULM_ACTION_REFUSED) +
                                       "Please specify MAC_MULT mode (OUTPUT_ONLY, OUTPUT_ONLY_12B, etc).\n"
                                       "Example:  set_timing_variable MODE ONE_LEVEL_ADDER\n");
}
